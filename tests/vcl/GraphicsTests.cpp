/*
 * Draws on small bitmaps in memory and checks the result pixel by pixel, with no window involved.
 * Images are also saved to a memory stream and loaded into a second object, which must give the
 * same pixels, while damaged data must raise EInvalidGraphic. Pixels are 32-bit words with alpha
 * in the top byte and blue in the lowest, whereas colour constants such as clRed keep red in the
 * lowest.
 */
#include <gtest/gtest.h>

#include "vcl/Graphics.h"
#include "vcl/PngImage.h"
#include "vcl/Streams.h"

namespace {

using namespace vcl;

// The mask drops the alpha byte, so these checks say nothing about opacity.
uint32_t Rgb(const TBitmap& B, int32_t X, int32_t Y) { return B.ScanLine(Y)[X] & 0xFFFFFFu; }

TEST(Canvas, FillsFramesAndLinesOnABitmap) {
  TBitmap bitmap(8, 6);
  TCanvas* c = bitmap.Canvas();
  c->Brush()->SetColor(clBlue);
  c->FillRect(Rect(1, 1, 4, 3));
  EXPECT_EQ(Rgb(bitmap, 1, 1), 0x0000FFu);
  EXPECT_EQ(Rgb(bitmap, 3, 2), 0x0000FFu);
  EXPECT_EQ(Rgb(bitmap, 4, 2), 0u);  // right and bottom exclusive
  c->Brush()->SetColor(clRed);
  c->FrameRect(Rect(0, 0, 8, 6));
  EXPECT_EQ(Rgb(bitmap, 0, 5), 0xFF0000u);
  EXPECT_EQ(Rgb(bitmap, 7, 3), 0xFF0000u);
  EXPECT_EQ(Rgb(bitmap, 1, 1), 0x0000FFu);
  // A diagonal leaves its end point out; a horizontal one runs left to right or back.
  c->Pen()->SetColor(clLime);
  c->MoveTo(1, 1);
  c->LineTo(4, 4);
  EXPECT_EQ(Rgb(bitmap, 2, 2), 0x00FF00u);
  EXPECT_EQ(Rgb(bitmap, 3, 3), 0x00FF00u);
  EXPECT_EQ(Rgb(bitmap, 4, 4), 0u);
  // Going from x = 6 back to 2 paints 6, 5, 4 and 3; the end point stays unpainted but becomes the
  // pen position.
  c->MoveTo(6, 4);
  c->LineTo(2, 4);
  EXPECT_EQ(Rgb(bitmap, 6, 4), 0x00FF00u);
  EXPECT_EQ(Rgb(bitmap, 3, 4), 0x00FF00u);
  EXPECT_EQ(Rgb(bitmap, 2, 4), 0u);
  EXPECT_EQ(c->PenPos, (TPoint{2, 4}));
  // System colours become their fixed values.
  c->Brush()->SetColor(clBtnFace);
  c->FillRect(Rect(5, 1, 6, 2));
  // The direct comparison suits a colour whose red and blue bytes are equal, since pixel and
  // colour constant store those two in opposite places.
  EXPECT_EQ(Rgb(bitmap, 5, 1), static_cast<uint32_t>(ColorToRGB(clBtnFace)) & 0xFFFFFFu);
  EXPECT_EQ(ColorToRGB(clRed), clRed);
}

TEST(Canvas, BitmapsReadBackWhatTheyWrite) {
  TBitmap bitmap(3, 2);
  bitmap.ScanLine(0)[0] = 0xFF102030;
  bitmap.ScanLine(1)[2] = 0xFFA0B0C0;
  TMemoryStream stream;
  bitmap.SaveToStream(&stream);
  // Saving leaves the position at the end, so loading needs it set back to the start.
  stream.SetPosition(0);
  TBitmap copy;
  copy.LoadFromStream(&stream);
  ASSERT_EQ(copy.Width(), 3);
  ASSERT_EQ(copy.Height(), 2);
  EXPECT_EQ(copy.ScanLine(0)[0], 0xFF102030u);
  EXPECT_EQ(copy.ScanLine(1)[2], 0xFFA0B0C0u);
  // Resizing keeps what still fits.
  copy.SetSize(2, 3);
  EXPECT_EQ(copy.ScanLine(0)[0], 0xFF102030u);
  EXPECT_EQ(copy.ScanLine(2)[1], 0u);
  TMemoryStream junk;
  // The data starts with the right BM mark, but its 13 bytes are one short of a bitmap file
  // header.
  junk.WriteBuffer("BM not really", 13);
  junk.SetPosition(0);
  EXPECT_THROW(copy.LoadFromStream(&junk), EInvalidGraphic);
}

TEST(Canvas, PngImagesKeepPremultipliedPixels) {
  TPngImage png;
  png.Bitmap()->SetSize(2, 1);
  // PNG stores colour that is not multiplied by alpha, so the values must survive a division and a
  // multiplication. Red 0x40 is 64 at alpha 128: 64 * 255 / 128 gives about 128, and 128 * 128 /
  // 255 rounds back to 64.
  png.ScanLine(0)[0] = 0x80402000;  // half-transparent, premultiplied
  png.ScanLine(0)[1] = 0xFFFFFFFF;
  TMemoryStream stream;
  png.SaveToStream(&stream);
  stream.SetPosition(0);
  TPngImage back;
  back.LoadFromStream(&stream);
  ASSERT_EQ(back.Width(), 2);
  EXPECT_EQ(back.ScanLine(0)[0], 0x80402000u);
  EXPECT_EQ(back.ScanLine(0)[1], 0xFFFFFFFFu);
  EXPECT_EQ(TPicture::FileFormatClass("PNG"), back.ClassType());
  TMemoryStream junk;
  junk.WriteBuffer("\x89PNG broken", 11);
  junk.SetPosition(0);
  EXPECT_THROW(back.LoadFromStream(&junk), EInvalidGraphic);
}

TEST(Canvas, FontSizeFollowsHeight) {
  TFont font;
  int changes = 0;
  font.OnChange = [&](TObject*) { ++changes; };
  // Height is minus size * PPI / 72. At 96 PPI size 8 gives -10.67, rounded to -11, and 12 gives
  // -16; at 144 PPI that same -16 is size 8 again.
  EXPECT_EQ(font.Height(), -11);
  EXPECT_EQ(font.Size(), 8);
  font.SetSize(12);
  EXPECT_EQ(font.Height(), -16);
  font.PixelsPerInch = 144;
  EXPECT_EQ(font.Size(), 8);
  font.SetHeight(-16);  // unchanged: no event
  font.SetStyle({fsBold});
  // The two events come from SetSize and SetStyle; PixelsPerInch is a plain field and raises none.
  EXPECT_EQ(changes, 2);
  TFont other;
  other.Assign(&font);
  EXPECT_EQ(other.Height(), -16);
  EXPECT_TRUE(other.Style().Contains(fsBold));
}

}  // namespace

namespace {

using namespace vcl;

// The pixels that differ from Fill, as a box (Left > Right when none).
TRect Changed(const TBitmap& B, uint32_t Fill) {
  // The box starts inside out, so the first differing pixel sets all four sides. The loops expect
  // a bitmap of at least 160 by 40.
  TRect r{B.ScanLine(0) ? 1 << 20 : 0, 1 << 20, -1, -1};
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 160; ++x)
      if (B.ScanLine(y)[x] != Fill)
        r = {std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x + 1), std::max(r.Bottom, y + 1)};
  return r;
}

TEST(Canvas, TextGoesOutInTheCanvasFontAndBrush) {
  TBitmap bitmap(160, 40);
  constexpr uint32_t kFill = 0xFF808080;
  // One fill from the first row covers the bitmap only because its rows lie one after another in
  // memory.
  std::fill(bitmap.ScanLine(0), bitmap.ScanLine(0) + 160 * 40, kFill);
  TCanvas* c = bitmap.Canvas();
  c->Font()->SetName("Arial");
  c->Font()->PixelsPerInch = 144;
  c->Font()->SetSize(9);  // 18 pixels at 144 PPI
  EXPECT_EQ(c->Font()->Height(), -18);
  c->Font()->SetColor(clRed);
  c->Brush()->SetStyle(bsClear);
  const TSize extent = c->TextExtent("Text");
  EXPECT_EQ(extent.cx, c->TextWidth("Text"));
  EXPECT_EQ(extent.cy, c->TextHeight("Text"));
  EXPECT_GT(extent.cy, 18);
  EXPECT_LT(extent.cy, 24);
  c->TextOut(4, 3, "Text");
  EXPECT_EQ(c->PenPos, (TPoint{4 + extent.cx, 3}));
  const TRect ink = Changed(bitmap, kFill);
  EXPECT_GE(ink.Left, 4);
  EXPECT_GE(ink.Top, 3);
  EXPECT_LE(ink.Right, 4 + extent.cx);
  EXPECT_LE(ink.Bottom, 3 + extent.cy);
  EXPECT_GT(ink.Width(), extent.cx / 2);
  // Smoothed glyph edges blend with the background, so one pixel of pure red is enough.
  bool red = false;
  for (int32_t y = ink.Top; y < ink.Bottom; ++y)
    for (int32_t x = ink.Left; x < ink.Right; ++x) red = red || bitmap.ScanLine(y)[x] == 0xFFFF0000u;
  EXPECT_TRUE(red);
  // Bold is wider; a solid brush paints the text's cell; TextRect stays inside its rectangle.
  c->Font()->SetStyle(TFontStyles{fsBold});
  EXPECT_GT(c->TextWidth("Text"), extent.cx);
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clBlue);
  c->TextOut(80, 3, "Text");
  EXPECT_EQ(bitmap.ScanLine(3)[80], 0xFF0000FFu);
  EXPECT_EQ(bitmap.ScanLine(3)[79], kFill);
  std::fill(bitmap.ScanLine(0), bitmap.ScanLine(0) + 160 * 40, kFill);
  c->TextRect(Rect(10, 5, 30, 30), 12, 8, "Clipped text");
  // The solid brush fills the whole rectangle, so the changed box equals it exactly, and text
  // running past its edge would widen the box.
  EXPECT_EQ(Changed(bitmap, kFill), Rect(10, 5, 30, 30));
  EXPECT_EQ(bitmap.ScanLine(5)[10], 0xFF0000FFu);
}

}  // namespace
