// The font module: the font library, the fonts folders, the installed-font table and
// the presets.
#include <algorithm>
#include <cctype>
#include <thread>

#include "graphics/QuickFont.h"
#include "os/MessageBox.h"
#include "os/ShellFolders.h"
#include "platform/HostPaths.h"
#include "vcl/Registry.h"
#include "windows/QuickDispMetrics.h"

namespace graphics {

namespace {

// The module's whole state in one heap object. Presets holds owning raw pointers that deleting the
// state would not free, so FreePresets has to run first.
struct TModuleState {
  TFontLibrary Library;
  std::vector<String> Folders;
  std::vector<TQuickFont*> Presets;
  std::vector<TInstalledFont> Installed;
  int32_t Processors = 1;
  bool Started = false;
};

// Module start and end run outside the library's static lifetime (the end after its
// destructors): the state is made on first use and freed by the module's end.
TModuleState* ModuleState = nullptr;
// Each accessor that comes through here creates the state when there is none, also after
// EndQuickFonts; the new one is empty and not started.
TModuleState& State() {
  if (!ModuleState) ModuleState = new TModuleState;
  return *ModuleState;
}

// Works byte by byte. The cast to unsigned char is needed because std::tolower is undefined for
// negative values, which UTF-8 bytes would give where char is signed.
String Lower(String Text) {
  for (char& c : Text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return Text;
}

// Text of blanks only returns early, so the search for the last character below always finds one.
String Trim(const String& Text) {
  const size_t first = Text.find_first_not_of(" \t");
  if (first == String::npos) return {};
  return Text.substr(first, Text.find_last_not_of(" \t") - first + 1);
}

// Removes the first occurrence of Part; true when there was one.
bool RemoveFirst(String& Text, const String& Part) {
  const size_t at = Text.find(Part);
  if (at == String::npos) return false;
  Text.erase(at, Part.size());
  return true;
}

// An entry the library does not export comes back as null, which callers have to test, as
// TQuickFont::Acquire does.
template <class F>
F Bind(os::HMODULE Library, const char* Name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(os::GetProcAddress(Library, Name)));
}

void LoadFontLibrary(const String& Name) {
  TFontLibrary& library = State().Library;
  // Emptied first, so after a failed load the entry points are null and fonts simply get no
  // object; the start goes on after the message.
  library = TFontLibrary{};
  library.Handle = platform::LoadSharedLibrary(Name, false);
  if (!library.Handle) {
    os::MessageBoxA(0, SFontLibraryMissing, SFontLibraryCaption, os::MB_OK);
    return;
  }
  library.AcquireFont = Bind<fontlib::TAcquireFont>(library.Handle, "FontCache_AcquireFont");
  library.CleanUp = Bind<fontlib::TCleanUp>(library.Handle, "FontCache_CleanUp");
  library.GetStats = Bind<fontlib::TGetStats>(library.Handle, "FontCache_GetStats");
  library.AcquireSharedThreadBank = Bind<fontlib::TAcquireThreadBank>(library.Handle, "AcquireSharedThreadBank");
  library.AcquireSharedAnimTimer = os::GetProcAddress(library.Handle, "AcquireSharedAnimTimer");
}

void BuildFolders() {
  std::vector<String>& folders = State().Folders;
  // The list may already have been built on demand before the start, so it is rebuilt rather than
  // appended to.
  folders.clear();
  // The system folder must stay at index 0: ResolveFontFile puts it before bare names and the
  // presets look there for the Segoe files.
  folders.push_back(vcl::IncludeTrailingPathDelimiter(SystemFontsFolder()));
  // The shared DLL folder as stored, without the engine folder in its place.
  const String shared = platform::ReadHostPath("Shared DLLs");
  if (!shared.empty())
    folders.push_back(vcl::IncludeTrailingPathDelimiter(vcl::IncludeTrailingPathDelimiter(shared) + "Artwork" +
                                                        vcl::PathDelim + "Fonts"));
}

// One row of the preset table.
struct TPresetRow {
  const char* Name;
  // Has to name an earlier row, because BuildPresets looks it up among the presets registered so
  // far; otherwise SetName would take it for a face or file name.
  const char* CopyOf;  // starts as that preset
  float Height;        // 0: the copy's
  // Runs after the copy and the height, so it has the last word on the parameters; Segoe tells
  // whether segoeui.ttf is in the system folder.
  void (*Apply)(TQuickFont& Font, bool Segoe);
};

// Sets the file without SetName, which would also change Name.
void ResolveInto(TQuickFont& Font, const String& File) {
  Font.FileName = ResolveFontFile(File);
  Font.Changed();
}

String UIFile(bool Segoe) { return Segoe ? "segoeui" : "OpenSans-Regular"; }

// Built from top to bottom. File names without an extension get ".ttf" in ResolveFontFile, while
// names such as "WebSymbols-Regular.otf" keep theirs.
const TPresetRow PresetRows[] = {
    {"P_SmallBold", nullptr, 9,
     [](TQuickFont& f, bool s) {
       ResolveInto(f, UIFile(s));
       f.SetWeight(0.65f), f.SetXSpacing(0.65);
     }},
    {"P_Small", nullptr, 9,
     [](TQuickFont& f, bool s) {
       ResolveInto(f, UIFile(s));
       f.SetWeight(0.1f), f.SetXSpacing(s ? 0.1 : 0.3);
     }},
    {"P_Tiny", nullptr, 7,
     [](TQuickFont& f, bool s) {
       ResolveInto(f, s ? "segoeui" : "tahoma");
       f.SetSharpness(1.5f), f.SetAspect(0.8f);
       f.SetWeight(s ? 1.0f : 0.7f), f.SetXSpacing(s ? 2.0 : 1.7);
     }},
    {"P_Tiny2", "P_Tiny", 0, [](TQuickFont& f, bool) { f.SetAspect(0.9f); }},
    {"P_Normal", nullptr, 11,
     [](TQuickFont& f, bool s) {
       ResolveInto(f, UIFile(s));
       if (!s) f.SetWeight(-0.075f), f.SetAspect(0.92f);
     }},
    {"P_NormalLight", "P_Normal", 0,
     [](TQuickFont& f, bool) {
       if (vcl::FileExists(FontsFolders()[0] + "segoeuisl.ttf"))
         ResolveInto(f, "segoeuisl");
       else
         f.SetWeight(-0.2f);
       // The spacing follows whichever weight applies: the one copied from P_Normal when
       // segoeuisl.ttf exists, else -0.2, which draws the letters closer together.
       f.SetXSpacing(f.Params.Weight);
     }},
    {"P_NormalBold", nullptr, 11,
     [](TQuickFont& f, bool s) {
       ResolveInto(f, UIFile(s));
       f.SetWeight(0.5f), f.SetXSpacing(0.5);
       if (!s) f.SetAspect(0.96f);
     }},
    {"P_Large", "P_Normal", 13, [](TQuickFont&, bool) {}},
    {"P_LargeBold", "P_NormalBold", 13, [](TQuickFont&, bool) {}},
    {"P_TitleBar", nullptr, 11,
     [](TQuickFont& f, bool s) {
       ResolveInto(f, UIFile(s));
       f.SetWeight(0.5f), f.SetXSpacing(0.5);
       if (!s) f.SetAspect(0.96f);
     }},
    {"P_LargeTitleBar", "P_TitleBar", 13, [](TQuickFont&, bool) {}},
    {"P_DigitWheel", nullptr, 18,
     [](TQuickFont& f, bool) {
       ResolveInto(f, "OpenSans-CondLight");
       f.SetWeight(0.2f), f.SetXSpacing(0.2);
     }},
    {"P_Monospaced", nullptr, 11, [](TQuickFont& f, bool s) { ResolveInto(f, s ? "consola" : "lucon"); }},
    {"P_LmfGlyphs", nullptr, 16,
     [](TQuickFont& f, bool) {
       ResolveInto(f, "LmfGlyphsEx.lmffont");
       f.SetFontFlags(f.Params.FontFlags | 0x20), f.SetFilter(QFF_Sharper), f.SetHinting(QFH_Internal);
     }},
    {"P_WebSymbols", nullptr, 16,
     [](TQuickFont& f, bool) {
       ResolveInto(f, "WebSymbols-Regular.otf");
       f.SetFontFlags(f.Params.FontFlags | 0x120), f.SetFilter(QFF_Sharper), f.SetHinting(QFH_Internal);
     }},
};

void BuildPresets() {
  const bool segoe = vcl::FileExists(FontsFolders()[0] + "segoeui.ttf");
  for (const TPresetRow& row : PresetRows) {
    auto* font = new TQuickFont;
    // Copies the other preset's file, parameters, spacings and also its name, which is why the
    // row's own name is set afterwards. P_Large thus becomes P_Normal with its height raised from
    // 11 to 13.
    if (row.CopyOf) font->SetName(row.CopyOf);
    font->Name = row.Name;
    if (row.Height > 0) font->SetHeight(row.Height);
    row.Apply(*font, segoe);
    // Set again after Apply, so the preset is registered under the row's name even if Apply
    // changes it.
    font->Name = row.Name;
    RegisterPreset(font);
  }
}

void FreePresets() {
  for (TQuickFont* font : State().Presets) delete font;
  State().Presets.clear();
}

}  // namespace

String SystemFontsFolder() {
  char path[os::MAX_PATH];
  return os::SHGetFolderPathA(0, os::CSIDL_FONTS, nullptr, os::SHGFP_TYPE_CURRENT, path) == os::S_OK ? String(path)
                                                                                                     : String();
}

// Built on first use, because a TQuickFont constructor asks for the folders even before the module
// start. BuildFolders adds at least the system entry, so index 0 is valid for callers.
const std::vector<String>& FontsFolders() {
  if (State().Folders.empty()) BuildFolders();
  return State().Folders;
}

// The result is a path to try, not proof of a file. "tahoma" becomes "tahoma.ttf" in the system
// folder; if it is missing there, the Artwork folder is tried when there is one, then the system
// folder again.
String ResolveFontFile(const String& Name) {
  String file = vcl::ExtractFileExt(Name).empty() ? Name + ".ttf" : Name;
  const std::vector<String>& folders = FontsFolders();
  String path = vcl::ExtractFilePath(file).empty() ? folders[0] + file : file;
  if (vcl::FileExists(path)) return path;
  // A file that is not where it was named is looked for by its name in the fonts folders.
  file = vcl::ExtractFileName(file);
  // Going backwards lets a search without a hit end on the system folder's path, which is then
  // returned.
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    path = *it + file;
    if (vcl::FileExists(path)) break;
  }
  return path;
}

// A replacement takes the slot of the old preset, so the order stays, but pointers to the old one
// obtained from FindPreset become invalid.
void RegisterPreset(TQuickFont* Font) {
  if (!Font) return;
  std::vector<TQuickFont*>& presets = State().Presets;
  const String name = Lower(Font->Name);
  for (TQuickFont*& preset : presets) {
    if (Lower(preset->Name) != name) continue;
    // Registering the same object twice must not free it.
    if (preset != Font) delete preset;
    preset = Font;
    return;
  }
  presets.push_back(Font);
}

TQuickFont* FindPreset(const String& Name) {
  const String name = Lower(Name);
  for (TQuickFont* preset : State().Presets)
    if (Lower(preset->Name) == name) return preset;
  return nullptr;
}

const std::vector<TQuickFont*>& Presets() { return State().Presets; }

// One value can describe several faces: "Cambria & Cambria Math (TrueType)" gives two records with
// the same file. "Arial Bold Italic (TrueType)" gives the face "Arial" with style 1 | 2 = 3.
std::vector<TInstalledFont> ParseInstalledFont(const String& ValueName, const String& Data) {
  std::vector<TInstalledFont> records;
  const String extension = Lower(vcl::ExtractFileExt(Data));
  if (extension != ".ttf" && extension != ".ttc" && extension != ".otf") return records;
  String name = ValueName;
  if (!RemoveFirst(name, "(TrueType)") && !RemoveFirst(name, "(OpenType)")) return records;
  size_t start = 0;
  for (;;) {
    const size_t amp = name.find('&', start);
    String part = Trim(name.substr(start, amp == String::npos ? String::npos : amp - start));
    TInstalledFont record;
    record.FileName = Data;
    // The order matches the bits fsBold to fsStrikeout, since the index becomes the shift. The
    // leading blank keeps a face that begins with such a word intact.
    const char* const styles[] = {" Bold", " Italic", " Underline", " Strikeout"};
    for (int bit = 0; bit < 4; ++bit)
      if (RemoveFirst(part, styles[bit])) record.Style = static_cast<uint8_t>(record.Style | (1 << bit));
    record.FaceName = Trim(part);
    records.push_back(record);
    if (amp == String::npos) break;
    start = amp + 1;
  }
  return records;
}

void ReadInstalledFonts() {
  std::vector<TInstalledFont>& table = State().Installed;
  // Emptied before the key is opened, so when that fails the table is empty and FindFontFile finds
  // nothing.
  table.clear();
  vcl::TRegistry registry(os::KEY_READ);
  registry.SetRootKey(os::HKEY_LOCAL_MACHINE);
  if (!registry.OpenKeyReadOnly(InstalledFontsKey)) return;
  for (const String& value : registry.GetValueNames()) {
    if (registry.GetDataType(value) != vcl::rdString && registry.GetDataType(value) != vcl::rdExpandString) continue;
    for (TInstalledFont& record : ParseInstalledFont(value, registry.ReadString(value)))
      table.push_back(std::move(record));
  }
}

const std::vector<TInstalledFont>& InstalledFonts() { return State().Installed; }

// Faces are compared exactly, including case, and FileName is left alone when 0 is returned. Asked
// for bold where only regular and italic exist, it takes italic, which also has one such bit.
// Asked for bold italic where only regular and bold exist, no count matches and regular wins,
// although bold is nearer.
int32_t FindFontFile(const String& Face, uint8_t Style, String& FileName) {
  const auto boldItalic = [](uint8_t S) { return (S & fsBold ? 1 : 0) + (S & fsItalic ? 1 : 0); };
  const int wanted = boldItalic(Style);
  const TInstalledFont* nearest = nullptr;
  const TInstalledFont* regular = nullptr;
  bool countMatched = false;
  for (const TInstalledFont& record : State().Installed) {
    if (record.FaceName != Face) continue;
    if (record.Style == Style) {
      FileName = record.FileName;
      return 1;
    }
    const int count = boldItalic(record.Style);
    if (!(record.Style & (fsBold | fsItalic)) && !regular) regular = &record;
    // The first record with the right count is kept; later ones do not replace it.
    if (count == wanted && !countMatched) nearest = &record, countMatched = true;
    if (!countMatched && (!nearest || std::abs(count - wanted) < std::abs(boldItalic(nearest->Style) - wanted)))
      nearest = &record;
  }
  // The nearest count decides only for a face without a regular record: asked for regular among
  // bold and bold italic, it gives bold.
  if (!countMatched && regular) nearest = regular;
  if (!nearest) return 0;
  FileName = nearest->FileName;
  return 2;
}

// Value is tried as a preset, then as an installed face, then as a file name. A preset brings all
// its parameters and its own spelling of the name; the other two change only file and name, so
// height, weight and spacings stay.
void TQuickFont::SetName(const String& Value) {
  if (TQuickFont* preset = FindPreset(Value)) {
    if (preset != this) AssignParams(preset);
    return;
  }
  String candidate;
  if (!FindFontFile(Value, 0, candidate)) candidate = Value;
  const String file = ResolveFontFile(candidate);
  if (file != FileName) {
    FileName = file;
    Changed();
  }
  Name = Value;
}

const TFontLibrary& FontLibrary() { return State().Library; }

namespace {
// The display services start the fonts and find the animation timer through these.
const bool Linked = (
    windows::GraphicsLink.StartFonts = StartQuickFonts,
    windows::GraphicsLink.AnimTimerEntry = [] { return FontLibrary().AcquireSharedAnimTimer; }, true);
}  // namespace
int32_t ProcessorCount() { return State().Processors; }
// Reads the pointer directly, so that asking does not create the state.
bool QuickFontsStarted() { return ModuleState && ModuleState->Started; }

void StartQuickFonts() { StartQuickFontsWith(FontLibraryName); }

void StartQuickFontsWith(const String& LibraryName) {
  TModuleState& state = State();
  if (state.Started) return;
  // Set before the work, so a nested call, for instance while the missing-library message is open,
  // returns at once.
  state.Started = true;
  // hardware_concurrency may return 0 when the count is unknown.
  state.Processors = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
  LoadFontLibrary(LibraryName);
  BuildFolders();
  // Needs the folders, which resolve the font files, but not the installed-font table: the copied
  // names are found among the presets. No font object is acquired yet; the presets are only marked
  // dirty.
  BuildPresets();
  ReadInstalledFonts();
}

void EndQuickFonts() {
  if (!ModuleState) return;
  // Must come before FreeLibrary, because deleting a preset releases its font object through the
  // library. Fonts owned elsewhere that hold an object have to be gone by then too.
  FreePresets();
  if (ModuleState->Library.Handle) os::FreeLibrary(ModuleState->Library.Handle);
  delete ModuleState;
  // Lets a second call return at once and a later start begin with a fresh state.
  ModuleState = nullptr;
}

}  // namespace graphics
