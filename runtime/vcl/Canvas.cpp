// Colours, fonts, brushes, pens, the canvas and the 32-bit bitmap (declared in Graphics.h).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "os/GdiText.h"
#include "os/Region.h"
#include "os/Window.h"
#include "vcl/Graphics.h"

namespace vcl {

namespace {

// Fixed values of the system colours (0x00BBGGRR), by index.
constexpr TColor SystemColors[] = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000,
    0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D,
    0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000, 0xE1FFFF,
};

const TEnumInfo FontPitchInfo{"TFontPitch", {"fpDefault", "fpVariable", "fpFixed"}};
const TEnumInfo FontStyleInfo{"TFontStyle", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}};
const TEnumInfo BrushStyleInfo{
    "TBrushStyle",
    {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal", "bsBDiagonal", "bsCross", "bsDiagCross"}};
const TEnumInfo PenStyleInfo{"TPenStyle",
                             {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"}};

// The mask keeps the three colour bytes and drops the flag byte above them.
os::COLORREF ToColorRef(TColor Color) { return static_cast<os::COLORREF>(ColorToRGB(Color)) & 0xFFFFFFu; }

}  // namespace

// A colour with the system flag bits set is looked up by its low byte, and an index past the table
// gives black. Other colours come back unchanged, high byte included, which is why ToColorRef
// masks the result.
TColor ColorToRGB(TColor Color) {
  if ((Color & clSystemColor) != clSystemColor) return Color;
  const auto index = static_cast<size_t>(Color & 0xFF);
  return index < std::size(SystemColors) ? SystemColors[index] : clBlack;
}

// Built on the first call and then shared by the Color properties of the font, brush and pen.
const TIdentMap& ColorIdents() {
  static const TIdentMap map{{
      {clBlack, "clBlack"},
      {clMaroon, "clMaroon"},
      {clGreen, "clGreen"},
      {clOlive, "clOlive"},
      {clNavy, "clNavy"},
      {clPurple, "clPurple"},
      {clTeal, "clTeal"},
      {clGray, "clGray"},
      {clSilver, "clSilver"},
      {clRed, "clRed"},
      {clLime, "clLime"},
      {clYellow, "clYellow"},
      {clBlue, "clBlue"},
      {clFuchsia, "clFuchsia"},
      {clAqua, "clAqua"},
      {clWhite, "clWhite"},
      {clNone, "clNone"},
      {clDefault, "clDefault"},
      {clScrollBar, "clScrollBar"},
      {clBackground, "clBackground"},
      {clActiveCaption, "clActiveCaption"},
      {clInactiveCaption, "clInactiveCaption"},
      {clMenu, "clMenu"},
      {clWindow, "clWindow"},
      {clWindowFrame, "clWindowFrame"},
      {clMenuText, "clMenuText"},
      {clWindowText, "clWindowText"},
      {clCaptionText, "clCaptionText"},
      {clHighlight, "clHighlight"},
      {clHighlightText, "clHighlightText"},
      {clBtnFace, "clBtnFace"},
      {clBtnShadow, "clBtnShadow"},
      {clGrayText, "clGrayText"},
      {clBtnText, "clBtnText"},
      {clBtnHighlight, "clBtnHighlight"},
      {clInfoText, "clInfoText"},
      {clInfoBk, "clInfoBk"},
  }};
  return map;
}

// --- graphics objects

const TClassInfo& TGraphicsObject::StaticClass() {
  static const TClassInfo info = TClassBuilder<TGraphicsObject>("TGraphicsObject", &TPersistent::StaticClass()).Done();
  return info;
}

// OnChange is optional; with no handler set a change passes silently.
void TGraphicsObject::Changed() {
  if (OnChange) OnChange(this);
}

// Setters compare first, then raise OnChange.
#define VCL_SETTER(Class, Name, Type, Field) \
  void Class::Set##Name(Type Value) {        \
    if (Field == Value) return;              \
    Field = Value;                           \
    Changed();                               \
  }

// Size is declared as not stored because it has no field of its own: it is computed from Height,
// which carries the value.
const TClassInfo& TFont::StaticClass() {
  static const TClassInfo info = TClassBuilder<TFont>("TFont", &TGraphicsObject::StaticClass())
                                     .Int("Charset", &TFont::Charset, &TFont::SetCharset, 1)
                                     .Color("Color", &TFont::Color, &TFont::SetColor, clWindowText, &ColorIdents())
                                     .Int("Height", &TFont::Height, &TFont::SetHeight, std::nullopt)
                                     .Str("Name", &TFont::Name, &TFont::SetName)
                                     .Int("Orientation", &TFont::Orientation, &TFont::SetOrientation, 0)
                                     .Enum("Pitch", &TFont::Pitch, &TFont::SetPitch, FontPitchInfo, fpDefault)
                                     .Int("Size", &TFont::Size, &TFont::SetSize, std::nullopt)
                                     .Stored([](const TFont&) { return false; })
                                     .SetOf("Style", &TFont::Style, &TFont::SetStyle, FontStyleInfo, TFontStyles{})
                                     .Done();
  return info;
}

TFont::TFont() = default;

// Fields are written directly rather than through the setters, so listeners get one OnChange after
// the whole font is in place, not one for each property. It is raised even when nothing differs. A
// source that is not a TFont goes to the base class.
void TFont::Assign(TPersistent* Source) {
  auto* other = dynamic_cast<TFont*>(Source);
  if (!other) return TGraphicsObject::Assign(Source);
  FName = other->FName;
  // Height carries over in pixels; Size follows at this font's resolution.
  FHeight = other->FHeight;
  FColor = other->FColor;
  FStyle = other->FStyle;
  FPitch = other->FPitch;
  FCharset = other->FCharset;
  FOrientation = other->FOrientation;
  Changed();
}

VCL_SETTER(TFont, Name, const String&, FName)
VCL_SETTER(TFont, Height, int32_t, FHeight)
VCL_SETTER(TFont, Color, TColor, FColor)
VCL_SETTER(TFont, Style, TFontStyles, FStyle)
VCL_SETTER(TFont, Pitch, TFontPitch, FPitch)
VCL_SETTER(TFont, Charset, uint8_t, FCharset)
VCL_SETTER(TFont, Orientation, int32_t, FOrientation)

int32_t TFont::Size() const { return -MulDiv(FHeight, 72, PixelsPerInch); }

// Points become pixels with the sign turned, since a negative height means character height
// without internal leading. At 96 pixels per inch, size 9 gives height -12, and Size turns -12
// back into 9. A positive Height therefore reads as a negative Size.
void TFont::SetSize(int32_t Value) { SetHeight(-MulDiv(Value, PixelsPerInch, 72)); }

const TClassInfo& TBrush::StaticClass() {
  static const TClassInfo info = TClassBuilder<TBrush>("TBrush", &TGraphicsObject::StaticClass())
                                     .Color("Color", &TBrush::Color, &TBrush::SetColor, clWhite, &ColorIdents())
                                     .Enum("Style", &TBrush::Style, &TBrush::SetStyle, BrushStyleInfo, bsSolid)
                                     .Done();
  return info;
}

// As with the font, both fields are set before the single OnChange, so a handler never sees a
// half-copied brush.
void TBrush::Assign(TPersistent* Source) {
  auto* other = dynamic_cast<TBrush*>(Source);
  if (!other) return TGraphicsObject::Assign(Source);
  FColor = other->FColor;
  FStyle = other->FStyle;
  Changed();
}

VCL_SETTER(TBrush, Color, TColor, FColor)
VCL_SETTER(TBrush, Style, TBrushStyle, FStyle)

const TClassInfo& TPen::StaticClass() {
  static const TClassInfo info = TClassBuilder<TPen>("TPen", &TGraphicsObject::StaticClass())
                                     .Color("Color", &TPen::Color, &TPen::SetColor, clBlack, &ColorIdents())
                                     .Enum("Style", &TPen::Style, &TPen::SetStyle, PenStyleInfo, psSolid)
                                     .Int("Width", &TPen::Width, &TPen::SetWidth, 1)
                                     .Done();
  return info;
}

void TPen::Assign(TPersistent* Source) {
  auto* other = dynamic_cast<TPen*>(Source);
  if (!other) return TGraphicsObject::Assign(Source);
  FColor = other->FColor;
  FWidth = other->FWidth;
  FStyle = other->FStyle;
  Changed();
}

VCL_SETTER(TPen, Color, TColor, FColor)
VCL_SETTER(TPen, Style, TPenStyle, FStyle)

void TPen::SetWidth(int32_t Value) {
  // Raised to 1 before the comparison, so setting 0 on a pen of width 1 counts as no change and
  // raises nothing.
  Value = std::max(Value, 1);
  if (FWidth == Value) return;
  FWidth = Value;
  Changed();
}

#undef VCL_SETTER

// --- TCanvas

TCanvas::TCanvas() = default;

// Frees only the cached font object. The DC belongs to whoever supplied it, such as a derived
// class, which has to release it in its own destructor.
TCanvas::~TCanvas() {
  if (FFontHandle) os::DeleteObject(FFontHandle);
}

// The DC is made on first use: CreateHandle is expected to store one through SetHandle, and a
// canvas still without one afterwards cannot be drawn on. Drawing methods go through here rather
// than reading FHandle.
os::HDC TCanvas::Handle() {
  if (!FHandle) CreateHandle();
  if (!FHandle) throw EInvalidOperation("Canvas does not allow drawing");
  return FHandle;
}

// Only stores the value; a DC held before is not released, so the caller must deal with it first.
void TCanvas::SetHandle(os::HDC Value) { FHandle = Value; }

void TCanvas::Changing() {
  if (OnChanging) OnChanging(this);
}

void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}

// The primitive under the rectangle and line methods. Empty or inverted areas are ignored, which
// lets callers pass strips that have shrunk to nothing. It raises no events: callers put one
// Changing and Changed pair round all their fills.
void TCanvas::Fill(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, TColor Color) {
  if (Right <= Left || Bottom <= Top || Color == clNone) return;
  const os::RECT r{Left, Top, Right, Bottom};
  const os::HBRUSH brush = os::CreateSolidBrush(ToColorRef(Color));
  os::FillRect(Handle(), &r, brush);
  os::DeleteObject(brush);
}

void TCanvas::FillRect(const TRect& R) {
  if (FBrush.Style() == bsClear) return;
  Changing();
  Fill(R.Left, R.Top, R.Right, R.Bottom, FBrush.Color());
  Changed();
}

// Draws a border one pixel wide in the brush's colour, whatever the brush's style. The side strips
// leave out the corner rows already painted; in a rectangle one pixel high they come out inverted
// and Fill drops them.
void TCanvas::FrameRect(const TRect& R) {
  if (R.IsEmpty()) return;
  Changing();
  const TColor c = FBrush.Color();
  Fill(R.Left, R.Top, R.Right, R.Top + 1, c);
  Fill(R.Left, R.Bottom - 1, R.Right, R.Bottom, c);
  Fill(R.Left, R.Top + 1, R.Left + 1, R.Bottom - 1, c);
  Fill(R.Right - 1, R.Top + 1, R.Right, R.Bottom - 1, c);
  Changed();
}

void TCanvas::Rectangle(const TRect& R) {
  if (R.IsEmpty()) return;
  Changing();
  // The border lies wholly inside R, so its width is capped at half of each side plus one. For 10
  // by 4 with a pen of 8 the result is min(8, 6, 3) = 3: the top and bottom strips overlap, cover
  // the full height and still stay within R.
  const int32_t w = FPen.Style() == psClear ? 0 : std::min({FPen.Width(), R.Width() / 2 + 1, R.Height() / 2 + 1});
  if (FBrush.Style() != bsClear) Fill(R.Left + w, R.Top + w, R.Right - w, R.Bottom - w, FBrush.Color());
  if (w > 0 && FPen.Style() != psClear) {
    const TColor c = FPen.Color();
    Fill(R.Left, R.Top, R.Right, R.Top + w, c);
    Fill(R.Left, R.Bottom - w, R.Right, R.Bottom, c);
    Fill(R.Left, R.Top + w, R.Left + w, R.Bottom - w, c);
    Fill(R.Right - w, R.Top + w, R.Right, R.Bottom - w, c);
  }
  Changed();
}

void TCanvas::MoveTo(int32_t X, int32_t Y) { PenPos = {X, Y}; }

void TCanvas::LineTo(int32_t X, int32_t Y) {
  Changing();
  const TPoint from = PenPos;
  // The position moves on before the style test, so it advances even when no pixel is drawn.
  PenPos = {X, Y};
  if (FPen.Style() != psSolid && FPen.Style() != psInsideFrame) return Changed();
  const TColor c = FPen.Color();
  const int32_t w = FPen.Width();
  // Centres the stroke on the line, with the odd pixel going below or right: width 3 covers one
  // row on either side, width 4 one above and two below.
  const int32_t half = (w - 1) / 2;
  if (from.Y == Y) {
    // The start pixel is drawn and the end pixel left out, in both directions: from 2 to 5 covers
    // 2 to 4, from 5 to 2 covers 3 to 5. A line of no length ends up here too and paints one dot.
    Fill(std::min(from.X, X + 1), Y - half, std::max(from.X + 1, X), Y - half + w, c);
  } else if (from.X == X) {
    Fill(X - half, std::min(from.Y, Y + 1), X - half + w, std::max(from.Y + 1, Y), c);
  } else {
    // Bresenham's walk, one square of the pen's width per pixel; the end point stays out.
    const int32_t dx = std::abs(X - from.X), sx = from.X < X ? 1 : -1;
    const int32_t dy = -std::abs(Y - from.Y), sy = from.Y < Y ? 1 : -1;
    int32_t err = dx + dy;
    for (int32_t x = from.X, y = from.Y; x != X || y != Y;) {
      Fill(x - half, y - half, x - half + w, y - half + w, c);
      // Both tests use the error from before this step, so x and y can advance together in a
      // diagonal move. From (0,0) to (2,1) the walk paints (0,0) and (1,1), then stops on reaching
      // the end.
      const int32_t e2 = 2 * err;
      if (e2 >= dy) err += dy, x += sx;
      if (e2 <= dx) err += dx, y += sy;
    }
  }
  Changed();
}

// Draws at the graphic's own size. The empty test comes first so that no size is asked of a null
// graphic.
void TCanvas::Draw(int32_t X, int32_t Y, TGraphic* Graphic) {
  if (!Graphic || Graphic->Empty()) return;
  StretchDraw(Bounds(X, Y, Graphic->Width(), Graphic->Height()), Graphic);
}

// The events are raised here, round the graphic's own Draw, so TBitmap::Draw raises none itself.
void TCanvas::StretchDraw(const TRect& R, TGraphic* Graphic) {
  if (!Graphic || Graphic->Empty()) return;
  Changing();
  Graphic->Draw(this, R);
  Changed();
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Source, const TRect& SourceRect) {
  Changing();
  // Full constant alpha and no per-pixel alpha make this blend a plain copy, which also stretches
  // when the two rectangles differ in size.
  const os::BLENDFUNCTION copy{os::AC_SRC_OVER, 0, 255, 0};
  os::AlphaBlend(Handle(), Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), Source->Handle(), SourceRect.Left,
                 SourceRect.Top, SourceRect.Width(), SourceRect.Height(), copy);
  Changed();
}

TRect TCanvas::ClipRect() {
  os::RECT r{};
  os::GetClipBox(Handle(), &r);
  return {r.left, r.top, r.right, r.bottom};
}

// Selects the canvas's font, colour and background into its DC for one text operation and
// puts the DC's own back afterwards.
class TCanvas::TFontSelection {
 public:
  explicit TFontSelection(TCanvas& Canvas) : FDC(Canvas.Handle()) {
    const TFont& f = Canvas.FFont;
    // Starts zeroed, because the structure is later compared byte by byte and its face name needs
    // a terminator.
    os::LOGFONTA l{};
    l.lfHeight = f.Height();
    l.lfWeight = f.Style().Contains(fsBold) ? os::FW_BOLD : os::FW_NORMAL;
    l.lfItalic = f.Style().Contains(fsItalic);
    l.lfUnderline = f.Style().Contains(fsUnderline);
    l.lfStrikeOut = f.Style().Contains(fsStrikeOut);
    l.lfCharSet = f.Charset();
    l.lfEscapement = l.lfOrientation = f.Orientation();
    l.lfQuality = os::ANTIALIASED_QUALITY;
    l.lfPitchAndFamily = f.Pitch() == fpFixed ? os::FIXED_PITCH : f.Pitch() == fpVariable ? os::VARIABLE_PITCH : 0;
    // Stops one short of the array, so the last byte stays zero and a longer name is cut off.
    std::strncpy(l.lfFaceName, f.Name().c_str(), os::LF_FACESIZE - 1);
    // The font object is made again only when the font has changed since.
    const auto* bytes = reinterpret_cast<const char*>(&l);
    // FFontMade holds the bytes of the description last used. If creation fails the handle stays
    // null, which fails the first test and makes the next text call try again.
    if (!Canvas.FFontHandle || !std::equal(bytes, bytes + sizeof l, Canvas.FFontMade.begin(), Canvas.FFontMade.end())) {
      // The old font can be deleted here because the previous selection put the DC's own font back
      // when it ended. Selections on one canvas should therefore not be nested.
      if (Canvas.FFontHandle) os::DeleteObject(Canvas.FFontHandle);
      Canvas.FFontHandle = os::CreateFontIndirectA(&l);
      Canvas.FFontMade.assign(bytes, bytes + sizeof l);
      if (!Canvas.FFontHandle) throw EOutOfResources("Out of system resources");
    }
    FOldFont = os::SelectObject(FDC, Canvas.FFontHandle);
    FOldColor = os::SetTextColor(FDC, ToColorRef(f.Color()));
    // A clear brush lets the background show between the letters; otherwise text is backed by the
    // brush's colour.
    const bool clear = Canvas.FBrush.Style() == bsClear;
    FOldMode = os::SetBkMode(FDC, clear ? os::TRANSPARENT : os::OPAQUE);
    FOldBack = os::SetBkColor(FDC, ToColorRef(Canvas.FBrush.Color()));
  }
  // Runs at the end of the scope, also when an exception leaves it, so the DC never keeps a font
  // that this canvas may delete later.
  ~TFontSelection() {
    os::SetBkColor(FDC, FOldBack);
    os::SetBkMode(FDC, FOldMode);
    os::SetTextColor(FDC, FOldColor);
    if (FOldFont) os::SelectObject(FDC, FOldFont);
  }
  // A copy would put the old state back a second time, perhaps over a newer selection.
  TFontSelection(const TFontSelection&) = delete;
  TFontSelection& operator=(const TFontSelection&) = delete;
  os::HDC DC() const { return FDC; }

 private:
  os::HDC FDC;
  os::HGDIOBJ FOldFont = 0;
  os::COLORREF FOldColor = 0, FOldBack = 0;
  int32_t FOldMode = 0;
};

void TCanvas::TextOut(int32_t X, int32_t Y, const String& Text) {
  Changing();
  {
    // The inner block ends this selection before TextWidth below opens its own.
    const TFontSelection font(*this);
    os::TextOutA(font.DC(), X, Y, Text.data(), static_cast<int32_t>(Text.size()));
  }
  // Leaves the pen at the right end of the text, on the same top line, so a following call can
  // carry on from there.
  PenPos = {X + TextWidth(Text), Y};
  Changed();
}

void TCanvas::TextRect(const TRect& Rect, int32_t X, int32_t Y, const String& Text) {
  Changing();
  {
    const TFontSelection font(*this);
    const os::RECT r{Rect.Left, Rect.Top, Rect.Right, Rect.Bottom};
    // Text is cut at the rectangle's edges. Unless the brush is clear, the whole rectangle is
    // first filled with the background colour that the selection took from the brush. PenPos is
    // not touched, unlike in TextOut.
    const os::UINT options = os::ETO_CLIPPED | (FBrush.Style() != bsClear ? os::ETO_OPAQUE : 0);
    os::ExtTextOutA(font.DC(), X, Y, options, &r, Text.data(), static_cast<os::UINT>(Text.size()), nullptr);
  }
  Changed();
}

// Measures with the canvas's font in its DC, so it can create the DC and fail as drawing can, but
// it raises no change events.
TSize TCanvas::TextExtent(const String& Text) {
  const TFontSelection font(*this);
  os::SIZE size{};
  os::GetTextExtentPoint32A(font.DC(), Text.data(), static_cast<int32_t>(Text.size()), &size);
  return {size.cx, size.cy};
}

int32_t TCanvas::TextWidth(const String& Text) { return TextExtent(Text).cx; }

int32_t TCanvas::TextHeight(const String& Text) { return TextExtent(Text).cy; }

// --- TBitmap

class TBitmap::TBitmapCanvas : public TCanvas {
 public:
  // Keeps a plain pointer back to the bitmap, which owns this canvas and must outlive it.
  explicit TBitmapCanvas(TBitmap* Bitmap) : FBitmap(Bitmap) {}
  ~TBitmapCanvas() override { Release(); }
  // The bitmap is taken out of the DC before the DC goes, since an image still selected into a DC
  // cannot be deleted. Clearing the handle makes the next Handle call build a new DC round the
  // current image. Without a DC it does nothing, so repeated calls are harmless.
  void Release() {
    if (!HandleAllocated()) return;
    os::SelectObject(Handle(), FOld);
    os::DeleteDC(Handle());
    SetHandle(0);
  }

 protected:
  void CreateHandle() override {
    const os::HDC dc = os::CreateCompatibleDC(0);
    if (!dc) throw EOutOfResources("Out of system resources");
    // An empty bitmap has no image to select, and the DC then keeps the one it was created with.
    if (FBitmap->FHandle) FOld = os::SelectObject(dc, FBitmap->FHandle);
    SetHandle(dc);
  }

 private:
  TBitmap* FBitmap;
  os::HGDIOBJ FOld = 0;
};

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int32_t AWidth, int32_t AHeight) { SetSize(AWidth, AHeight); }

TBitmap::~TBitmap() {
  // The canvas goes first: its destructor deselects the image, which FreeImage then deletes.
  FCanvas.reset();
  FreeImage();
}

// Drops the image but keeps the canvas object, so pointers handed out by Canvas stay valid across
// a resize. FWidth and FHeight are left as they were; SetSize and Assign set them afterwards.
void TBitmap::FreeImage() {
  if (FCanvas) FCanvas->Release();
  if (FHandle) os::DeleteObject(FHandle);
  FHandle = 0;
  FBits = nullptr;
}

void TBitmap::SetSize(int32_t AWidth, int32_t AHeight) {
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  // An unchanged size keeps the image and raises no event; negative sizes have already become
  // zero.
  if (AWidth == FWidth && AHeight == FHeight) return;
  os::HBITMAP handle = 0;
  uint32_t* bits = nullptr;
  if (AWidth > 0 && AHeight > 0) {
    os::BITMAPINFO info{};
    // The negative height asks for rows from the top down, so row 0 comes first in memory. At 32
    // bits a row needs no padding, which is why ScanLine can simply multiply by the width.
    info.bmiHeader = {sizeof(os::BITMAPINFOHEADER), AWidth, -AHeight, 1, 32, os::BI_RGB, 0, 0, 0, 0, 0};
    void* raw = nullptr;
    handle = os::CreateDIBSection(0, &info, os::DIB_RGB_COLORS, &raw, 0, 0);
    // Thrown before any member has changed, so a failed resize leaves the old image and size
    // intact.
    if (!handle) throw EOutOfResources("Out of system resources");
    bits = static_cast<uint32_t*>(raw);
    // The part common to both sizes, anchored at the top left, is carried over: going from 4 by 4
    // to 2 by 6 copies two pixels from each of four rows.
    const int32_t w = std::min(AWidth, FWidth);
    for (int32_t y = 0; y < std::min(AHeight, FHeight); ++y)
      std::memcpy(bits + static_cast<size_t>(y) * static_cast<size_t>(AWidth), ScanLine(y), static_cast<size_t>(w) * 4);
  }
  // Must follow the copy, because ScanLine reads the old pixels through FBits and FWidth.
  FreeImage();
  FHandle = handle;
  FBits = bits;
  FWidth = AWidth;
  FHeight = AHeight;
  Changed(this);
}

// Gives null for a row out of range or an empty bitmap. The pointer holds only until the next
// SetSize, Assign or load that replaces the image.
uint32_t* TBitmap::ScanLine(int32_t Row) const {
  if (!FBits || Row < 0 || Row >= FHeight) return nullptr;
  return FBits + static_cast<size_t>(Row) * static_cast<size_t>(FWidth);
}

// Created on demand and owned by the bitmap; callers must not delete it.
TCanvas* TBitmap::Canvas() {
  if (!FCanvas) FCanvas = std::make_unique<TBitmapCanvas>(this);
  return FCanvas.get();
}

void TBitmap::Assign(TPersistent* Source) {
  auto* other = dynamic_cast<TBitmap*>(Source);
  if (!other) return TGraphic::Assign(Source);
  // Without this test, assigning a bitmap to itself would free the pixels it is about to copy.
  if (other == this) return;
  FreeImage();
  // With the size at zero, SetSize allocates a new image even for equal dimensions and has no old
  // rows to copy from the pixels just freed.
  FWidth = FHeight = 0;
  SetSize(other->FWidth, other->FHeight);
  if (FBits) std::memcpy(FBits, other->FBits, static_cast<size_t>(FWidth) * static_cast<size_t>(FHeight) * 4);
}

void TBitmap::Draw(TCanvas* ACanvas, const TRect& Rect) {
  // Uses each pixel's own alpha, which this operation expects to be already multiplied into the
  // colours, and stretches the image to Rect.
  const os::BLENDFUNCTION blend{os::AC_SRC_OVER, 0, 255, os::AC_SRC_ALPHA};
  os::AlphaBlend(ACanvas->Handle(), Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), Canvas()->Handle(), 0, 0, FWidth,
                 FHeight, blend);
}

void TBitmap::LoadFromStream(TStream* Stream) {
  os::BITMAPFILEHEADER file{};
  os::BITMAPINFOHEADER header{};
  // The pixel offset in the file header counts from that header, so the start is kept for streams
  // where the bitmap does not begin at 0.
  const int64_t start = Stream->Position();
  const auto invalid = [] { return EInvalidGraphic("Bitmap image is not valid"); };
  if (Stream->Read(&file, sizeof file) != sizeof file || file.bfType != 0x4D42) throw invalid();
  // Longer info headers are accepted: the fields beyond the basic ones are skipped by the later
  // jump to the pixels.
  if (Stream->Read(&header, sizeof header) != sizeof header || header.biSize < sizeof header) throw invalid();
  const int32_t width = header.biWidth;
  // Widened before abs, as the most negative 32-bit height has no positive counterpart in 32 bits.
  const int64_t height = std::abs(static_cast<int64_t>(header.biHeight));
  const bool plain =
      header.biCompression == os::BI_RGB || (header.biCompression == os::BI_BITFIELDS && header.biBitCount == 32);
  if (!plain || (header.biBitCount != 24 && header.biBitCount != 32) || width <= 0 || height <= 0 || width > 32768 ||
      height > 32768)
    throw invalid();
  // Rows in the file are padded to four bytes: three pixels of 24 bits take 9 bytes but occupy (72
  // + 31) / 32 * 4 = 12.
  const auto stride = static_cast<size_t>((static_cast<int64_t>(width) * header.biBitCount + 31) / 32 * 4);
  Stream->SetPosition(start + file.bfOffBits);
  // Checked before the image is allocated, so a truncated stream is refused early.
  if (Stream->Remaining() < static_cast<int64_t>(stride) * height) throw invalid();
  std::vector<uint8_t> row(stride);
  // Decoding goes into a temporary, and this bitmap changes only in the final Assign; an error on
  // the way leaves it as it was.
  TBitmap image(width, static_cast<int32_t>(height));
  for (int64_t y = 0; y < height; ++y) {
    Stream->ReadBuffer(row.data(), static_cast<int32_t>(stride));
    // A positive height means the file starts with the bottom row, so its first row goes to height
    // - 1; a negative one is already top down.
    uint32_t* out = image.ScanLine(static_cast<int32_t>(header.biHeight > 0 ? height - 1 - y : y));
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* p = row.data() + static_cast<size_t>(x) * (header.biBitCount / 8u);
      // 24-bit files carry no alpha, so their pixels become opaque. The bytes 10, 20, 30 (hex) in
      // file order turn into FF302010.
      const uint32_t a = header.biBitCount == 32 ? p[3] : 0xFFu;
      out[x] = a << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    }
  }
  Assign(&image);
}

// Rows are written from the top down, marked by the negative height, so the pixel buffer goes out
// in one piece. A 2 by 2 bitmap has 16 bytes of pixels and a file size of 70. An empty one writes
// the headers alone, which LoadFromStream refuses.
void TBitmap::SaveToStream(TStream* Stream) {
  const uint32_t pixels = static_cast<uint32_t>(FWidth) * static_cast<uint32_t>(FHeight) * 4;
  const os::BITMAPFILEHEADER file{0x4D42, 14 + 40 + pixels, 0, 0, 14 + 40};
  const os::BITMAPINFOHEADER header{40, FWidth, -FHeight, 1, 32, os::BI_RGB, pixels, 3780, 3780, 0, 0};
  Stream->WriteBuffer(&file, sizeof file);
  Stream->WriteBuffer(&header, sizeof header);
  if (pixels) Stream->WriteBuffer(FBits, static_cast<int32_t>(pixels));
}

void TBitmap::LoadFromClipboardFormat(uint32_t Format, os::HGLOBAL Data, os::HPALETTE) {
  if (Format != os::CF_DIB || !Data) throw EInvalidGraphic("Unsupported clipboard format");
  // A packed DIB is a bitmap file without its file header.
  const size_t size = os::GlobalSize(Data);
  const auto* bytes = static_cast<const uint8_t*>(os::GlobalLock(Data));
  // The size is checked before the header is used, and a successful lock is undone before
  // throwing.
  if (!bytes || size < sizeof(os::BITMAPINFOHEADER)) {
    if (bytes) os::GlobalUnlock(Data);
    throw EInvalidGraphic("Bitmap image is not valid");
  }
  TMemoryStream stream;
  // Putting a file header in front lets LoadFromStream do the checking and decoding for both
  // sources.
  const os::BITMAPFILEHEADER file{0x4D42, static_cast<uint32_t>(14 + size), 0, 0, 14 + 40};
  stream.WriteBuffer(&file, sizeof file);
  stream.WriteBuffer(bytes, static_cast<int32_t>(size));
  // The bytes are now in the stream, so the block is unlocked before LoadFromStream, which may
  // throw.
  os::GlobalUnlock(Data);
  // LoadFromStream reads from the current position, which the writes have left at the end.
  stream.SetPosition(0);
  LoadFromStream(&stream);
}

// Reuses SaveToStream and leaves out the 14 bytes of file header, as a packed DIB starts with its
// info header. The block is not freed here: it passes to the caller through Data, and no palette
// goes with it.
void TBitmap::SaveToClipboardFormat(uint32_t& Format, os::HGLOBAL& Data, os::HPALETTE& Palette) {
  TMemoryStream stream;
  SaveToStream(&stream);
  const auto size = static_cast<size_t>(stream.Size() - 14);
  Data = os::GlobalAlloc(0, size);
  if (!Data) throw EOutOfResources("Out of system resources");
  std::memcpy(os::GlobalLock(Data), static_cast<const uint8_t*>(stream.Memory()) + 14, size);
  os::GlobalUnlock(Data);
  Format = os::CF_DIB;
  Palette = 0;
}

}  // namespace vcl
