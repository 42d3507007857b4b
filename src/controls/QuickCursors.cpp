#include "controls/QuickCursors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "os/Display.h"
#include "os/Input.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"
#include "windows/QuickDispMetrics.h"

namespace controls {

using graphics::TDIB;
using graphics::TQuickFont;
using graphics::TTextBox;

namespace {

constexpr uint32_t Black = 0x000000, White = 0xFFFFFF;
// A quarter of 256, the alpha used for the outline and the face.
constexpr int32_t ShadowAlpha = 64;
constexpr os::POINT ShadowOffset{2, 1};
constexpr float OutlineWeight = 1.25f;
// Two 3 × 3 box blurs reach two pixels beyond what they blur.
constexpr int32_t Margin = 2;

// The module's start and end run outside the library's static lifetime (the end after its
// destructors): the set is made on first use and freed by the module's end.
std::vector<TBuiltCursor>* BuiltSet = nullptr;
std::vector<TBuiltCursor>& Built() {
  if (!BuiltSet) BuiltSet = new std::vector<TBuiltCursor>;
  return *BuiltSet;
}

// For X ≥ 0, multiples of 16 stay as they are: 32 gives 32 and 33 gives 48.
int32_t RoundUp16(int32_t X) { return (X + 15) / 16 * 16; }

// Draws Glyph with its origin at (X, Y), or measures its ink box there.
void GlyphAt(TDIB& Surface, TQuickFont& Font, char Glyph, double X, double Y, int32_t Alpha, uint32_t Color,
             uint32_t Flags, TTextBox& Box) {
  float metrics[fontlib::fmCount] = {};
  if (fontlib::TFontObject* object = Font.Object()) object->Entries->GetMetrics(object, metrics);
  // The box starts at the top of the line, so it is raised by the ascent to bring the baseline to
  // Y. Without a font object the metrics stay zero and the box starts at Y itself.
  const double top = Y - metrics[fontlib::fmAscent];
  Box = TTextBox{X, top, X + 4 * Font.Height(), top + 4 * Font.Height()};
  graphics::DrawText(&Surface, &Font, vcl::String(1, Glyph), Alpha, Color, Flags, Box);
}

void DrawGlyph(TDIB& Surface, TQuickFont& Font, char Glyph, os::POINT At, int32_t Alpha, uint32_t Color) {
  TTextBox box;
  GlyphAt(Surface, Font, Glyph, At.x, At.y, Alpha, Color, 0, box);
}

bool CursorShadow() {
  os::BOOL on = 0;
  // A failed query counts as no shadow.
  return os::SystemParametersInfo(os::SPI_GETCURSORSHADOW, 0, &on, 0) && on;
}

// The cursor takes a copy of the pixels from a bitmap of its own, selected into no device context.
os::HCURSOR MakeCursor(const TCursorImage& Image) {
  TDIB& bitmap = *Image.Bitmap;
  os::BITMAPINFO header{};
  // The negative height makes the section top-down, so the copy below can put row y into row y.
  header.bmiHeader = {sizeof(os::BITMAPINFOHEADER), bitmap.Width, -bitmap.Height, 1, 32, os::BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  const os::HBITMAP color = os::CreateDIBSection(0, &header, os::DIB_RGB_COLORS, &bits, 0, 0);
  if (!color) return 0;
  if (!bits) {
    os::DeleteObject(color);
    return 0;
  }
  // At four bytes a pixel the section's rows need no padding, so this is also its stride.
  const auto row = static_cast<size_t>(bitmap.Width) * 4;
  for (int32_t y = 0; y < bitmap.Height; ++y)
    std::memcpy(static_cast<uint8_t*>(bits) + static_cast<size_t>(y) * row, bitmap.RowPtr(y), row);
  // The leading 0 asks for a cursor rather than an icon; only then do the hot spot fields count.
  os::ICONINFO info{0, static_cast<os::DWORD>(Image.HotSpot.x), static_cast<os::DWORD>(Image.HotSpot.y), 0, color};
  const os::HCURSOR cursor = os::CreateIconIndirect(&info);
  os::DeleteObject(color);
  return cursor;
}

}  // namespace

char DefaultCursorGlyph(int32_t InputDeviceType) { return InputDeviceType == 1 || InputDeviceType == 2 ? 'u' : 'Z'; }

int32_t CursorGlyphHeight(int32_t ACursorsPPI, int32_t SystemWidth, int32_t SystemHeight) {
  int32_t w = SystemWidth, h = SystemHeight;
  // A setting of 144 gives 48 and a glyph of 24; 400 gives 133, whose half, 66, is cut to 64.
  if (ACursorsPPI >= 96) w = h = ACursorsPPI * 32 / 96;
  return std::clamp(std::min(w, h) / 2, 16, 64);
}

// The weight is left alone here, because DrawCursorGlyph sets it before each of its passes.
void UseCursorFont(TQuickFont& Font, int32_t GlyphHeight) {
  Font.SetName(CursorFontName);
  Font.SetFontFlags(fontlib::ffGlyphFont);
  Font.SetWeightAspect(1);  // the outline grows on every side alike
  Font.SetHeight(static_cast<float>(GlyphHeight));
}

TCursorImage DrawCursorGlyph(TQuickFont& Font, char Glyph, bool Shadow) {
  TCursorImage image;
  TDIB probe(1, 1, 32, true);
  // Measured at the outline's weight, the heaviest one drawn, so that the thinner face fits inside
  // as well.
  Font.SetWeight(OutlineWeight);
  TTextBox ink;
  GlyphAt(probe, Font, Glyph, 0, 0, 256, Black, graphics::QTF_MeasureFromTop | graphics::QTF_MeasureOnly, ink);
  // Rounds outward to whole pixels: ink from −3.2 to 12.4 gives left −4, right 13 and width 17.
  const auto left = static_cast<int32_t>(std::floor(ink.Left)), top = static_cast<int32_t>(std::floor(ink.Top));
  const auto width = static_cast<int32_t>(std::ceil(ink.Right)) - left;
  const auto height = static_cast<int32_t>(std::ceil(ink.Bottom)) - top;
  if (width <= 0 || height <= 0) return image;
  // A glyph 17 wide and 20 high needs max(23, 25) = 25 and so gets a side of 32.
  const int32_t side = RoundUp16(std::max(width + 2 * Margin + ShadowOffset.x, height + 2 * Margin + ShadowOffset.y));
  image.Bitmap = std::make_unique<TDIB>(side, side, 32, true);
  TDIB& bitmap = *image.Bitmap;
  bitmap.FillRect(bitmap.ImageRect(), 0, 256);
  // Moves the ink's corner to the margin: with left −4 the origin is at x = 6 and the ink starts
  // at 2.
  const os::POINT origin{Margin - left, Margin - top};
  // The shadow must come first: the blur covers the whole bitmap and would soften the outline and
  // the face too.
  if (Shadow) {
    Font.SetWeight(0);
    DrawGlyph(bitmap, Font, Glyph, origin, ShadowAlpha, Black);
    DrawGlyph(bitmap, Font, Glyph, {origin.x + ShadowOffset.x, origin.y + ShadowOffset.y}, ShadowAlpha, Black);
    for (int pass = 0; pass < 2; ++pass) bitmap.BoxBlur(bitmap.ImageRect(), {3, 3}, {1, 1});
  }
  Font.SetWeight(OutlineWeight);
  DrawGlyph(bitmap, Font, Glyph, origin, 256, Black);
  // The lighter face goes over the heavier black glyph, which stays visible as a rim around it.
  Font.SetWeight(0);
  DrawGlyph(bitmap, Font, Glyph, origin, 256, White);
  image.HotSpot = {origin.x, origin.y + 1};
  return image;
}

// Refers to the live list: a rebuild changes it and EndQuickCursors deletes it.
const std::vector<TBuiltCursor>& BuiltCursors() { return Built(); }

void ReleaseCursors() {
  for (const TBuiltCursor& c : Built())
    // Only while it is still ours: the program may have put another one there.
    if (vcl::Screen && vcl::Screen->Cursors(c.Cursor) == c.Handle)
      vcl::Screen->SetCursors(c.Cursor, 0);
    else
      os::DestroyCursor(c.Handle);
  // Emptied so that the next release does not handle the same handles again.
  Built().clear();
}

void RebuildCursors() {
  ReleaseCursors();
  if (!vcl::Screen || !vcl::FileExists(graphics::ResolveFontFile(CursorFontName))) return;
  const int32_t height = CursorGlyphHeight(windows::CursorsPPI, os::GetSystemMetrics(os::SM_CXCURSOR),
                                           os::GetSystemMetrics(os::SM_CYCURSOR));
  TQuickFont font;
  UseCursorFont(font, height);
  // The font library frees a font object that nothing holds, and the drawing switches weights
  // four times a glyph: fonts held at both weights keep their objects (and faces) for the set.
  TQuickFont held[2];
  for (const float weight : {OutlineWeight, 0.0f}) {
    TQuickFont& keep = held[weight == 0 ? 1 : 0];
    UseCursorFont(keep, height);
    keep.SetWeight(weight);
    keep.Object();
  }
  const bool shadow = CursorShadow();
  std::vector<TCursorGlyph> wanted(std::begin(CursorGlyphs), std::end(CursorGlyphs));
  wanted.push_back({vcl::crDefault, DefaultCursorGlyph(windows::InputDeviceType)});
  std::map<char, TCursorImage> images;
  for (const TCursorGlyph& c : wanted) {
    auto it = images.find(c.Glyph);
    if (it == images.end()) it = images.emplace(c.Glyph, DrawCursorGlyph(font, c.Glyph, shadow)).first;
    if (!it->second.Bitmap) continue;
    // A handle of its own for each cursor: the screen destroys each one it replaces.
    const os::HCURSOR handle = MakeCursor(it->second);
    if (!handle) continue;
    vcl::Screen->SetCursors(c.Cursor, handle);
    Built().push_back({c.Cursor, c.Glyph, handle});
  }
}

void StartQuickCursors() {
  windows::DisplayHooks.RebuildCursors = RebuildCursors;
  RebuildCursors();
}

void EndQuickCursors() {
  // Taken back only while it is still this module's hook.
  if (windows::DisplayHooks.RebuildCursors == RebuildCursors) windows::DisplayHooks.RebuildCursors = nullptr;
  ReleaseCursors();
  delete BuiltSet;
  BuiltSet = nullptr;
}

}  // namespace controls
