/*
 * Keeps an editable font description and turns it into a library font object only when one is
 * needed. Most setters pass through Store, which marks the font dirty and fires OnChange when a
 * value really changes; Object() then acquires again on the next use, so several changes in a row
 * can share one acquisition. Measuring fills a TLayoutRequest, hands it to the library through
 * Layout and reads the resulting box from the same request. Without a font object the measures
 * give zero or false.
 */
#include <algorithm>
#include <cmath>

#include "graphics/QuickFont.h"
#include "graphics/QuickFont/Internal.h"

namespace graphics {

using quickfont::RoundEven;

namespace {

// Callers clamp or convert first, so a value that ends up equal to the stored one neither drops
// the font object nor fires OnChange. Field and Value must have one type, hence the uint16_t casts
// for filter and hinting.
template <class T>
void Store(TQuickFont& Font, T& Field, T Value) {
  if (Field == Value) return;
  Field = Value;
  Font.Changed();
}

// -12 becomes 12, 0.25 becomes 1, 5000 becomes 1000, and infinity or NaN becomes 1.
float HeldHeight(float Value) { return std::clamp(std::isfinite(Value) ? std::fabs(Value) : 1.0f, 1.0f, 1000.0f); }

}  // namespace

TQuickFont::TQuickFont() { Reset(); }

// The release runs through the object's own entry table, so a font has to be destroyed while the
// library is still loaded.
TQuickFont::~TQuickFont() {
  if (Handle) Handle->Entries->Release(Handle);
}

// Sets Dirty directly instead of calling Changed, so OnChange stays silent; an old Handle is kept
// until the next Acquire releases it.
void TQuickFont::Reset() {
  Name = "arial";
  const std::vector<String>& folders = FontsFolders();
  FileName = (folders.empty() ? String() : folders[0]) + "arial.ttf";
  Params = TQuickFontParams{};
  Params.Height = 16;
  XSpacing = 0;
  YSpacing = 1;
  MaxXSpacing = 8;
  YOffset = 0;
  Color = -1;
  Dirty = true;
}

void TQuickFont::SetHeight(float Value) { Store(*this, Params.Height, HeldHeight(Value)); }

// Three points make four pixels: size 12 gives height 16. The clamp applies to the height, so size
// 900 ends as height 1000, which Size() reads back as 750.
void TQuickFont::SetSize(double Value) { SetHeight(static_cast<float>(Value * 4.0 / 3.0)); }
void TQuickFont::SetAspect(float Value) { Store(*this, Params.Aspect, Value); }
void TQuickFont::SetWeight(float Value) { Store(*this, Params.Weight, Value); }
void TQuickFont::SetWeightAspect(float Value) { Store(*this, Params.WeightAspect, std::max(Value, 0.0f)); }
void TQuickFont::SetItalic(float Value) { Store(*this, Params.Italic, Value); }
void TQuickFont::SetSharpness(float Value) { Store(*this, Params.Sharpness, Value); }
void TQuickFont::SetFilter(TQFFilter Value) { Store(*this, Params.Filter, static_cast<uint16_t>(Value)); }
void TQuickFont::SetHinting(TQFHinting Value) { Store(*this, Params.Hinting, static_cast<uint16_t>(Value)); }
void TQuickFont::SetFontFlags(uint32_t Value) { Store(*this, Params.FontFlags, Value); }
void TQuickFont::SetXSpacing(double Value) { Store(*this, XSpacing, Value); }
void TQuickFont::SetYSpacing(double Value) { Store(*this, YSpacing, Value); }
void TQuickFont::SetMaxXSpacing(double Value) { Store(*this, MaxXSpacing, Value); }
void TQuickFont::SetYOffset(double Value) { Store(*this, YOffset, std::isfinite(Value) ? Value : 0.0); }

// Writes the fields directly and calls Changed once, so listeners get one event. A height that
// hits the clamp does not scale back: 900 times 2/1 is held at 1000, and 1/2 then gives 500.
void TQuickFont::Scale(int32_t M, int32_t D) {
  if (D == 0 || M == D) return;
  const double f = static_cast<double>(M) / D;
  Params.Height = HeldHeight(static_cast<float>(Params.Height * f));
  Params.Weight = static_cast<float>(Params.Weight * f);
  XSpacing *= f;
  MaxXSpacing *= f;
  YOffset *= f;
  Changed();
}

void TQuickFont::SetColor(int32_t Value) {
  // Acquire passes only the file name and Params, so a new colour needs no new font object.
  if (Color == Value) return;
  Color = Value;
  if (OnChange) OnChange(this);
}

void TQuickFont::Changed() {
  // Set before the event, so a handler that measures already gets an object for the new
  // parameters.
  Dirty = true;
  if (OnChange) OnChange(this);
}

void TQuickFont::Acquire() {
  if (Handle) Handle->Entries->Release(Handle);
  Handle = nullptr;
  const TFontLibrary& library = FontLibrary();
  if (library.AcquireFont) Handle = library.AcquireFont(FileName.c_str(), &Params);
  // Cleared even when no object came back, so a failing font is not tried again at each use, only
  // after Dirty is set again.
  Dirty = false;
}

fontlib::TFontObject* TQuickFont::Object() {
  if (Dirty) Acquire();
  return Handle;
}

// Leaves out the colour, OnChange and the font object; this font acquires its own on next use.
void TQuickFont::AssignParams(const TQuickFont* Source) {
  if (!Source || Source == this) return;
  Name = Source->Name;
  FileName = Source->FileName;
  Params = Source->Params;
  XSpacing = Source->XSpacing;
  YSpacing = Source->YSpacing;
  MaxXSpacing = Source->MaxXSpacing;
  YOffset = Source->YOffset;
  Changed();
}

void TQuickFont::Assign(vcl::TPersistent* Source) {
  auto* font = dynamic_cast<TQuickFont*>(Source);
  if (!font) {
    vcl::TPersistent::Assign(Source);
    return;
  }
  // Copied first, so the OnChange fired by AssignParams already sees the new colour.
  Color = font->Color;
  AssignParams(font);
}

double TQuickFont::LineHeight() {
  fontlib::TFontObject* object = Object();
  if (!object) return 0;
  float metrics[fontlib::fmCount] = {};
  object->Entries->GetMetrics(object, metrics);
  return metrics[fontlib::fmLineHeight];
}

int32_t TQuickFont::OddSize(double Factor) {
  const double line = LineHeight();
  const int32_t h = RoundEven(line), s = RoundEven(line * 2.5 * Factor);
  // Makes the difference to the line height odd, not the result itself. With Factor 1, a line of
  // 16 gives s = 40 and returns 41, while a line of 15 gives 38, already 23 away.
  return h + ((s - h) | 1);
}

// A measure-only request in the box (0, 0, 2^20, 2^20); false without a font object.
bool TQuickFont::MeasureBox(const String& Text, uint32_t Flags, TLayoutRequest& Request) {
  Request = TLayoutRequest{};
  Request.Right = Request.Bottom = 1048576;
  if (!(Flags & QTF_MeasureMask)) Flags |= QTF_MeasureBox;
  // The cleared bits all lie below the measure bits, so the chosen report mode survives.
  return Layout(Text, (Flags & ~QTF_MeasureClears) | QTF_MeasureOnly, Request);
}

bool TQuickFont::Layout(const String& Text, uint32_t Flags, TLayoutRequest& Request) {
  fontlib::TFontObject* object = Object();
  if (!object) return false;
  const std::u16string text = ToUtf16(Text);
  Request.Text = text.c_str();
  Request.Flags = Flags;
  Request.XSpacing = XSpacing;
  Request.YSpacing = YSpacing;
  Request.MaxXSpacing = MaxXSpacing;
  object->Entries->Layout(object, &Request);
  // The pointer leads into the local string, which ends with this call.
  Request.Text = nullptr;
  return true;
}

bool TQuickFont::MeasureIn(const String& Text, uint32_t Flags, TTextBox& Box) {
  TLayoutRequest request;
  request.Left = Box.Left, request.Top = Box.Top + YOffset, request.Right = Box.Right, request.Bottom = Box.Bottom;
  // Made explicit before the layout, so the shift below is chosen by the mode actually used.
  if (!(Flags & QTF_MeasureMask)) Flags |= QTF_MeasureBox;
  if (!Layout(Text, Flags | QTF_MeasureOnly, request)) return false;
  // The ink box lies where the pixels are; the line box is taken back out of the shift.
  const double shift = (Flags & QTF_MeasureMask) == QTF_MeasureFromTop ? 0 : YOffset;
  Box = {request.Left, request.Top - shift, request.Right, request.Bottom - shift};
  return true;
}

void TQuickFont::MeasureF(const String& Text, uint32_t Flags, bool KeepLeft, double& Width, double& AHeight) {
  TLayoutRequest request;
  if (!MeasureBox(Text, Flags, request)) {
    Width = AHeight = 0;
    return;
  }
  // A box from 2 to 30 is 30 wide with KeepLeft, counting the gap at the left, and 28 without.
  Width = KeepLeft ? request.Right : request.Right - request.Left;
  AHeight = request.Bottom - request.Top;
}

void TQuickFont::Measure(const String& Text, uint32_t Flags, int32_t& Width, int32_t& AHeight) {
  TLayoutRequest request;
  if (!MeasureBox(Text, Flags, request)) {
    Width = AHeight = 0;
    return;
  }
  // The right edge rounded up: in double precision adding 0.4999999999999999 to a whole
  // odd number lands on a tie and rounds to the even number above.
  Width = RoundEven(std::ceil(request.Right));
  // Height goes to the nearest integer rather than up: a bottom of 18.5 gives 18, while a right
  // edge of 40.2 gives 41.
  AHeight = RoundEven(request.Bottom);
}

// Goes by Name alone; a font set from a preset carries its name because AssignParams copies it.
bool TQuickFont::IsHeightStored() const { return FindPreset(Name) == nullptr; }

}  // namespace graphics
