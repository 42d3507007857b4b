#pragma once
// Toolkit fonts: a persistent font description drawn through the font library, the
// named presets, the installed-font table, the fonts folders, text drawing on a TDIB
// and the shared worker bank. Texts are UTF-8; the library receives UTF-16.
#include <cstdint>
#include <string>
#include <vector>

#include "fontlib/FontLibApi.h"
#include "graphics/DIBmp.h"
#include "os/Library.h"
#include "vcl/Classes.h"

namespace vcl {
class TFont;
}

namespace graphics {

using vcl::String;

enum TQFFilter : uint16_t {
  QFF_None,
  QFF_Default,
  QFF_Sharper,
  QFF_Smoother,
  QFF_Greyscale,
  QFF_Blur,
  QFF_LightShadow,
  QFF_StrongShadow,
  QFF_Glow,
  QFF_OutGlow
};
enum TQFHinting : uint16_t { QFH_None, QFH_Default, QFH_Light, QFH_Internal, QFH_LCD };

using TQuickFontParams = fontlib::TFontParams;
using TLayoutRequest = fontlib::TLayoutRequest;

// Flags the program sets or reads itself (the rest pass through, see fontlib/FontLibApi.h).
constexpr uint32_t QTF_MeasureMask = 0x300000;
constexpr uint32_t QTF_MeasureBox = 0x100000;
constexpr uint32_t QTF_MeasureFromTop = 0x200000;
constexpr uint32_t QTF_MeasureOnly = 0x80000;
constexpr uint32_t QTF_ClipToBox = 0x40000;
constexpr uint32_t QTF_MeasureClears = 0x2DFB;

// A layout box: (left, top, right, bottom).
struct TTextBox {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TQuickFont : public vcl::TPersistent {
  VCL_DECLARE_CLASS

 public:
  TQuickFont();
  ~TQuickFont() override;

  // Fields, in order.
  fontlib::TFontObject* Handle = nullptr;
  bool Dirty = true;
  String Name;
  String FileName;
  TQuickFontParams Params;
  double XSpacing = 0;
  double YSpacing = 1;
  double MaxXSpacing = 8;
  double YOffset = 0;
  vcl::TNotifyEvent OnChange;
  int32_t Color = -1;  // VCL colour; -1 not set

  void Reset();
  void SetName(const String& Value);
  float Height() const { return Params.Height; }
  void SetHeight(float Value);  // |Value| clamped to 1..1000
  double Size() const { return Params.Height / (4.0 / 3.0); }
  void SetSize(double Value);
  void SetAspect(float Value);
  void SetWeight(float Value);
  void SetWeightAspect(float Value);  // below 0 becomes 0
  void SetItalic(float Value);
  void SetSharpness(float Value);
  void SetFilter(TQFFilter Value);
  void SetHinting(TQFHinting Value);
  void SetFontFlags(uint32_t Value);
  void SetXSpacing(double Value);
  void SetYSpacing(double Value);
  void SetMaxXSpacing(double Value);
  void SetYOffset(double Value);  // what is no finite number becomes 0
  // Every length in pixels (height, weight, X spacings, offset) times M / D, the height
  // held as SetHeight holds it; the factors (aspect, slant, line spacing) stay.
  void Scale(int32_t M, int32_t D);
  // Fires OnChange; the cached font object stays.
  void SetColor(int32_t Value);

  void Changed();
  // A font object for FileName and Params (null without the library).
  void Acquire();
  // The font object, acquired first when dirty.
  fontlib::TFontObject* Object();
  void AssignParams(const TQuickFont* Source);
  void Assign(vcl::TPersistent* Source) override;

  double LineHeight();
  int32_t OddSize(double Factor);
  void MeasureF(const String& Text, uint32_t Flags, bool KeepLeft, double& Width, double& AHeight);
  void Measure(const String& Text, uint32_t Flags, int32_t& Width, int32_t& AHeight);
  // The box the text reports when laid out in Box with Flags (the report bits choose the
  // line box, the ink box or both; none: the line box); false without a font object.
  bool MeasureIn(const String& Text, uint32_t Flags, TTextBox& Box);
  // Form files store the parameter properties only for fonts that are not presets.
  bool IsHeightStored() const;
  // The nearest preset or font file for a framework font, its size, style and colour.
  void AssignFromVCLFont(const vcl::TFont* Font);
  // Follows the owner's font: all of it while no name is set, else only an unset colour.
  void SyncWithVCLFont(const vcl::TFont* Font);

 private:
  bool MeasureBox(const String& Text, uint32_t Flags, TLayoutRequest& Request);
  bool Layout(const String& Text, uint32_t Flags, TLayoutRequest& Request);
};

// UTF-8 to the library's UTF-16 (invalid sequences become U+FFFD).
std::u16string ToUtf16(const String& Text);

// Adds Font to the presets (owned from then on), replacing and freeing one of the same
// name (compared without regard to case).
void RegisterPreset(TQuickFont* Font);
TQuickFont* FindPreset(const String& Name);
const std::vector<TQuickFont*>& Presets();

// The installed-font table from the machine's fonts key.
inline constexpr const char* InstalledFontsKey = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
constexpr uint8_t fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeout = 8;
struct TInstalledFont {
  String FaceName;
  String FileName;
  uint8_t Style = 0;
};
// The records of one registry value (none when it is not a TrueType or OpenType file).
std::vector<TInstalledFont> ParseInstalledFont(const String& ValueName, const String& Data);
const std::vector<TInstalledFont>& InstalledFonts();
void ReadInstalledFonts();
// 1: a record of exactly that style; 2: the nearest style (a regular record when none
// has the asked number of bold and italic bits); 0: no record. FileName is its file.
int32_t FindFontFile(const String& Face, uint8_t Style, String& FileName);

// The system fonts folder, then "Artwork/Fonts/" under the shared DLL folder; each ends
// with the path delimiter.
const std::vector<String>& FontsFolders();
String SystemFontsFolder();
// ".ttf" added to a name without extension, the first fonts folder to one without a
// folder, then the fonts folders from the last to the first until the file exists.
String ResolveFontFile(const String& Name);

// The font library and its entry points (null when it was not found).
struct TFontLibrary {
  os::HMODULE Handle = nullptr;
  fontlib::TAcquireFont AcquireFont = nullptr;
  fontlib::TCleanUp CleanUp = nullptr;
  fontlib::TGetStats GetStats = nullptr;
  fontlib::TAcquireThreadBank AcquireSharedThreadBank = nullptr;
  os::FARPROC AcquireSharedAnimTimer = nullptr;  // where the animation code looks for it
};
const TFontLibrary& FontLibrary();
inline constexpr const char* FontLibraryName = "VedodArevIzori.dll";
inline constexpr const char* SFontLibraryMissing = "VedodArevIzori DLL not found!";
inline constexpr const char* SFontLibraryCaption = "Failed to load VedodArevIzori";

// Module start (library, folders, installed fonts, presets) and end; start again after end.
void StartQuickFonts();
// The same with another library name (tests).
void StartQuickFontsWith(const String& LibraryName);
void EndQuickFonts();
bool QuickFontsStarted();
// Processors of the machine (at least 1), read at start-up.
int32_t ProcessorCount();

// Text on a surface. Box is (left, top, right, bottom) in surface coordinates; Color is
// a VCL colour (its top byte the alpha, 0 meaning opaque).
void DrawText(TDIB* Surface, TQuickFont* Font, const String& Text, int32_t Alpha, uint32_t Color, uint32_t Flags,
              TTextBox& Box);
void DrawTextRect(TDIB* Surface, TQuickFont* Font, const String& Text, int32_t Alpha, uint32_t Color, uint32_t Flags,
                  TRect& Rect);

// A job of the shared worker bank: Proc runs once per worker entry, on the bank's threads.
class TQuickBankJob {
 public:
  // Workers 0: as many as the bank has.
  TQuickBankJob(fontlib::TBankJobProc Proc, void* Context, int32_t Workers = 0, int32_t FirstIndex = 0);
  ~TQuickBankJob();
  TQuickBankJob(const TQuickBankJob&) = delete;
  TQuickBankJob& operator=(const TQuickBankJob&) = delete;

  bool Valid() const { return FBank && FRecord; }
  int32_t WorkerCount() const { return FRecord ? FRecord->WorkerCount : 0; }
  fontlib::TBankJob* Record() const { return FRecord; }
  // Starts the job on the bank and waits until every entry has run.
  void Run();

 private:
  fontlib::TThreadBank* FBank = nullptr;
  fontlib::TBankJob* FRecord = nullptr;
};

}  // namespace graphics
