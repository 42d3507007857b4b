// The surface: compositing, fills by plot mode, origin and clip, sharing, geometry, blits,
// strips, the scratch pool and the pixel effects.
#include "graphics/DIBmp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

#include "DIBTestUtil.h"
#include "os/Gdi.h"

namespace {

using namespace graphics;
using namespace dibtest;
using vcl::TRect;

// ---- AlphaDrawTo, byte for byte

uint8_t OverByte(int s, int d, int sA) { return static_cast<uint8_t>(std::min(255, s + ((d + 1) * (255 - sA)) / 256)); }

// Independent model of the blend, per pixel. Alpha 0 returns the target. A negative Alpha moves
// each of the four bytes from D towards S by -Alpha/256. A positive Alpha scales the source first
// and then lays it over the target as premultiplied colour.
uint32_t ReferenceAlphaDraw(uint32_t S, uint32_t D, int Alpha) {
  if (Alpha == 0) return D;
  uint32_t out = 0;
  if (Alpha < 0) {
    for (int c = 0; c < 4; ++c) {
      // Widening to 64 bits comes before the negation and the product, because -INT_MIN does not
      // fit an int. With S byte 200, D byte 100 and Alpha -77 the result is 100 + 7700 / 256 =
      // 130; with -300 it is 217, past the source, which is why the next line clamps.
      const int64_t v = Byte(D, c) + (static_cast<int64_t>(Byte(S, c) - Byte(D, c)) * -int64_t{Alpha}) / 256;
      out |= static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 255)) << (8 * c);
    }
    return out;
  }
  // All four bytes are scaled before any is combined, since the blend of byte 0 already needs the
  // scaled alpha in s[3]. From 256 up the source is taken unscaled, so 256 and 300 must give the
  // same picture.
  uint8_t s[4];
  for (int c = 0; c < 4; ++c) s[c] = static_cast<uint8_t>(Alpha < 256 ? Byte(S, c) * Alpha / 256 : Byte(S, c));
  // The d + 1 in OverByte makes the ends exact: source alpha 0 gives (d + 1) × 255 / 256, which
  // truncates to d for every byte value, and source alpha 255 leaves s alone.
  for (int c = 0; c < 4; ++c) out |= static_cast<uint32_t>(OverByte(s[c], Byte(D, c), s[3])) << (8 * c);
  return out;
}

class AlphaDrawTo : public ::testing::TestWithParam<int> {};

TEST_P(AlphaDrawTo, EveryByteFollowsTheFormula) {
  const int alpha = GetParam();
  // Odd widths and offsets run the four-pixel steps and the rest.
  TDIB src(23, 5, 32, true), dst(29, 7, 32, true);
  Paint32(src, [](int32_t x, int32_t y) { return Mix(x, y, 1); });
  // Every third column gets a full top byte, so the target mixes opaque pixels with whatever alpha
  // the pattern yields.
  Paint32(dst, [](int32_t x, int32_t y) { return Mix(x, y, 2) | (x % 3 == 0 ? 0xFF000000u : 0); });
  // Taken before the draw, because the expected value is computed from the old target pixel and
  // the draw overwrites dst.
  TDIB before(&dst, true);
  src.AlphaDrawTo(&dst, 3, 1, {1, 0, 22, 5}, alpha);
  for (int32_t y = 0; y < dst.Height; ++y)
    for (int32_t x = 0; x < dst.Width; ++x) {
      // The source rectangle is 21 × 5 and lands at 3, 1, so it covers columns 3 to 23 and rows 1
      // to 5. Target x comes from source x - 3 + 1 = x - 2, and target y from y - 1. Pixels
      // outside must equal the snapshot.
      const bool inside = x >= 3 && x < 24 && y >= 1 && y < 6;
      const uint32_t expected =
          inside ? ReferenceAlphaDraw(At(src, x - 2, y - 1), At(before, x, y), alpha) : At(before, x, y);
      // ASSERT stops at the first wrong pixel; a broken formula would otherwise report up to 203
      // of them for one alpha.
      ASSERT_EQ(At(dst, x, y), expected) << "pixel " << x << "," << y << " alpha " << alpha;
    }
}

// The values sit on both sides of the regime borders: at and above 256, just below it, zero, and
// negatives down to -256 and beyond, where the result overshoots and is clamped. INT_MIN checks
// that negating Alpha does not overflow.
INSTANTIATE_TEST_SUITE_P(Regimes, AlphaDrawTo,
                         ::testing::Values(256, 300, 255, 128, 1, 0, -1, -77, -256, -300, -65535, INT_MAX, INT_MIN));

TEST(AlphaDrawToPixels, TransparentLeavesTheTargetAndOpaqueReplacesIt) {
  TDIB src(2, 1, 32, true), dst(2, 1, 32, true);
  Paint32(src, [](int32_t x, int32_t) { return x == 0 ? 0u : 0xFF102030u; });
  Paint32(dst, [](int32_t, int32_t) { return 0x80402010u; });
  src.AlphaDrawTo(&dst, 0, 0, src.ImageRect(), 256);
  EXPECT_EQ(At(dst, 0, 0), 0x80402010u);
  EXPECT_EQ(At(dst, 1, 0), 0xFF102030u);
}

// ---- FillRect by plot mode

struct TFillCase {
  // Channel is a byte index counted from the lowest byte, 0 to 3, and matters in mode 3 only.
  // Alpha is out of 256.
  int Mode, BitCount, Channel, Alpha;
  // Initial fills the whole surface before the call. On 24-bit surfaces both Initial and Expected
  // are compared without their top byte.
  uint32_t Color, Initial, Expected;
};

class FillRectMode : public ::testing::TestWithParam<TFillCase> {};

// Fills a run of seven pixels in the middle row and compares the row with Expected inside and
// Initial at both ends, so a run that starts early or ends late is caught. The row above must stay
// as it was.
TEST_P(FillRectMode, OnePixelAndItsNeighbours) {
  const TFillCase c = GetParam();
  TDIB d(9, 3, c.BitCount, true);
  const auto paint = c.BitCount == 32 ? Paint32 : Paint24;
  paint(d, [&](int32_t, int32_t) { return c.Initial; });
  d.SetPlotMode(static_cast<uint8_t>(c.Mode));
  d.PlotChannel = c.Channel;
  // Right and bottom are exclusive: columns 1 to 7 of row 1.
  d.FillRect({1, 1, 8, 2}, c.Color, c.Alpha);
  const uint32_t mask = c.BitCount == 32 ? 0xFFFFFFFFu : 0xFFFFFFu;
  for (int32_t x = 0; x < 9; ++x) {
    EXPECT_EQ(At(d, x, 1), (x >= 1 && x < 8 ? c.Expected : c.Initial) & mask) << "x " << x;
    EXPECT_EQ(At(d, x, 0), c.Initial & mask);
  }
}

// Results truncate. In the mode 0 case with alpha 64 the top byte is (128 × 192 + 255 × 64) / 256
// = 159, or 0x9F, and the others 128 × 192 / 256 = 0x60. In the mode 3 case with alpha 128, byte 1
// becomes (48 × 128 + 255 × 128) / 256 = 151, or 0x97.
INSTANTIATE_TEST_SUITE_P(Modes, FillRectMode,
                         ::testing::Values(
                             // mode 0: the colour word with its alpha byte, or d × (256 − a) + c × a, div 256
                             TFillCase{0, 32, 0, 256, 0x11223344, 0xFFFFFFFF, 0x11223344},
                             TFillCase{0, 32, 0, 1000, 0x11223344, 0, 0x11223344},
                             TFillCase{0, 32, 0, 64, 0xFF000000, 0x80808080, 0x9F606060},
                             TFillCase{0, 24, 0, 256, 0x00AABBCC, 0x00010203, 0x00AABBCC},
                             TFillCase{0, 24, 0, 128, 0x00FF0000, 0x00000080, 0x007F0040},
                             // modes 1 and 2: saturating add and subtract of colour × a / 256
                             TFillCase{1, 32, 0, 256, 0x10F00101, 0x20200202, 0x30FF0303},
                             TFillCase{1, 32, 0, 128, 0x20202020, 0x01010101, 0x11111111},
                             TFillCase{2, 32, 0, 256, 0x10F00101, 0x20200202, 0x10000101},
                             TFillCase{2, 24, 0, 128, 0x00404040, 0x00100030, 0x00000010},
                             // mode 3: only byte PlotChannel moves
                             TFillCase{3, 32, 3, 256, 0x7F000000, 0x10203040, 0x7F203040},
                             TFillCase{3, 32, 1, 128, 0x0000FF00, 0x10203040, 0x10209740},
                             TFillCase{3, 24, 3, 256, 0xFF000000, 0x00203040, 0x00203040},  // no alpha byte: nothing
                             // mode 4 and above: nothing
                             TFillCase{4, 32, 0, 256, 0x11223344, 0x55667788, 0x55667788},
                             // alpha 0 or less: nothing
                             TFillCase{0, 32, 0, 0, 0x11223344, 0x55667788, 0x55667788}));

// ---- origin and clip

TEST(Origin, MovedOriginFillsThatImagePixelAndKeepsTheClipOnTheSamePixels) {
  TDIB d(20, 10, 32, true);
  Paint32(d, [](int32_t, int32_t) { return 0u; });
  d.SetClipRect({2, 1, 18, 9});
  d.MoveOrigin(10, 5);
  // The clip is kept relative to the origin, so moving the origin by 10, 5 shifts its numbers by
  // the opposite amount: 2 - 10 = -8 and 9 - 5 = 4. The image pixels it covers stay the same.
  EXPECT_EQ(d.GetClipRect(), (TRect{-8, -4, 8, 4}));
  d.FillRect({0, 0, 1, 1}, 0xFFABCDEF);
  // At reads by image position, while FillRect counts from the origin; the fill at 0, 0 therefore
  // shows up at 10, 5.
  EXPECT_EQ(At(d, 10, 5), 0xFFABCDEFu);
  // The clip still ends at image column 18 and row 9.
  d.FillRect({-100, -100, 100, 100}, 0xFF000001);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      // The oversized fill is cut to the 16 × 8 clip and also covers the pixel set just before.
      const bool inside = x >= 2 && x < 18 && y >= 1 && y < 9;
      EXPECT_EQ(At(d, x, y), inside ? 0xFF000001u : 0u) << x << "," << y;
    }
  EXPECT_EQ(d.PixelPtr(0, 0), d.Bits);
  // Bits follows the origin while Image->Bits stays at the image start: 5 rows down plus 10 pixels
  // × 4 bytes = 40.
  EXPECT_EQ(d.Bits, d.Image->Bits + 5 * d.WidthBytes + 40);
}

TEST(Origin, ClipRectNeverReachesOutsideTheImage) {
  TDIB d(8, 8, 32, true);
  d.SetClipRect({-5, -5, 50, 50});
  EXPECT_EQ(d.GetClipRect(), (TRect{0, 0, 8, 8}));
  // The return value tells whether anything is left of the clip. A rectangle wholly outside leaves
  // an empty clip, not the old one.
  EXPECT_FALSE(d.IntersectClipRect({20, 20, 30, 30}));
  EXPECT_TRUE(d.ClipIsEmpty());
  // Without the reset the checks below would run against the empty clip and fail.
  d.ResetClipRect();
  // ClipToRect trims its argument in place: -2 rises to 0 and 100 falls to 8, while the sides
  // already inside stay.
  TRect r{-2, 3, 4, 100};
  EXPECT_TRUE(d.ClipToRect(r));
  EXPECT_EQ(r, (TRect{0, 3, 4, 8}));
  EXPECT_TRUE(d.ClipOverlaps({7, 7, 9, 9}));
  // The right edge is exclusive, so a rectangle starting at column 8 shares nothing with a clip
  // ending at 8, whereas the one at 7, 7 shares one pixel.
  EXPECT_FALSE(d.ClipOverlaps({8, 0, 9, 9}));
}

TEST(Origin, PlotPixelOnlyInsideTheClip) {
  TDIB d(4, 4, 32, true);
  Paint32(d, [](int32_t, int32_t) { return 0u; });
  d.SetClipRect({1, 1, 3, 3});
  d.PlotPixel(0, 0, 0xFFFFFFFF);
  d.PlotPixel(1, 1, 0xFFFFFFFF);
  d.SetPixel(9, 9, 0xFFFFFFFF);  // outside the image: nothing
  EXPECT_EQ(At(d, 0, 0), 0u);
  EXPECT_EQ(At(d, 1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(d.GetPixel(1, 1), 0xFFFFFFFFu);
  // Reading outside the image gives 0, which a caller cannot tell from a pixel that really holds
  // 0.
  EXPECT_EQ(d.GetPixel(-1, 0), 0u);
}

// ---- sharing and geometry

TEST(Sharing, AssignSharesAndDrawingUnsharesWithoutTouchingTheOther) {
  TDIB a(6, 4, 32, true), b;
  Paint32(a, [](int32_t x, int32_t y) { return Mix(x, y, 3); });
  b.Assign(&a);
  ASSERT_EQ(a.Image, b.Image);
  // Assign hands over a reference to the same image and copies no pixels; the count of 2 is what
  // tells a later drawing call that it must separate first.
  EXPECT_EQ(a.Image->RefCount(), 2);
  const uint32_t before = At(b, 2, 2);
  // The clip is set while the image is still shared, so the test also shows that the switch to a
  // private image inside FillRect does not reset it.
  a.SetClipRect({1, 1, 5, 3});
  a.FillRect({0, 0, 6, 4}, 0xFF00FF00);
  EXPECT_NE(a.Image, b.Image);
  EXPECT_EQ(At(b, 2, 2), before);
  EXPECT_EQ(At(a, 2, 2), 0xFF00FF00u);
  EXPECT_EQ(At(a, 0, 0), At(b, 0, 0));              // the copy kept the pixels
  EXPECT_EQ(a.GetClipRect(), (TRect{1, 1, 5, 3}));  // and the clip
}

TEST(Geometry, SetSizeKeepsPixelsOnlyWhenNothingChanges) {
  TDIB d(5, 5, 32, false);
  Paint32(d, [](int32_t, int32_t) { return 0x12345678u; });
  // Held just to compare addresses, never dereferenced, as SetSize may let the image go.
  const TDIBSharedImage* image = d.Image;
  d.SetSize(5, 5, 32);
  EXPECT_EQ(d.Image, image);
  EXPECT_EQ(At(d, 4, 4), 0x12345678u);
  d.SetSize(6, 5, 32);
  EXPECT_NE(d.Image, image);
  EXPECT_EQ(d.Width, 6);
  EXPECT_FALSE(d.Image->MemoryImage);
  EXPECT_EQ(At(d, 4, 4), 0u);  // a GDI image starts cleared
  d.SetSize(6, 5, 24);
  EXPECT_EQ(d.BitCount, 24);
  // Rows are padded to whole 32-bit words: 6 pixels × 3 bytes = 18, rounded up to 20.
  EXPECT_EQ(d.WidthBytes, 20);
  // A zero side empties the surface here, unlike the sized constructor, which raises it to 1.
  d.SetSize(0, 5, 24);
  EXPECT_TRUE(d.GetEmpty());
}

TEST(Geometry, KindsAndTheirConversions) {
  TDIB d(3, 2, 32, true);
  EXPECT_TRUE(d.Image->MemoryImage);
  // A memory image has no device context, so code that needs one must convert the surface with
  // ToGDIImage first.
  EXPECT_EQ(d.GetDC(), 0u);
  Paint32(d, [](int32_t x, int32_t) { return static_cast<uint32_t>(x) + 1; });
  d.ToGDIImage();
  EXPECT_FALSE(d.Image->MemoryImage);
  EXPECT_NE(d.GetDC(), 0u);
  EXPECT_EQ(At(d, 2, 1), 3u);
  d.ToMemoryImage();
  EXPECT_TRUE(d.Image->MemoryImage);
  EXPECT_EQ(At(d, 2, 1), 3u);
  // The copy gets an image of its own instead of sharing, and it is a memory image like its source
  // although false is passed.
  TDIB copy(&d, false);
  EXPECT_EQ(copy.Width, 3);
  EXPECT_TRUE(copy.Image->MemoryImage);
  EXPECT_NE(copy.Image, d.Image);
}

TEST(Geometry, CreateSizeRaisesSmallSizesToOneAndEmptyIsShared) {
  TDIB d(0, -4, 32, true);
  EXPECT_EQ(d.Width, 1);
  EXPECT_EQ(d.Height, 1);
  TDIB e1, e2;
  EXPECT_TRUE(e1.GetEmpty());
  EXPECT_EQ(e1.Image, e2.Image);
  EXPECT_EQ(e1.PPI, 96);
  EXPECT_TRUE(e1.PremultiplyOnLoad);
}

TEST(Geometry, ExternalSurfaceWritesTheCallersMemory) {
  // Declared before the surface so that it is destroyed after it; the surface draws straight into
  // this memory.
  std::vector<uint32_t> memory(8 * 3, 0);
  std::unique_ptr<TDIB> d(TDIB::CreateExternal(memory.data(), 5, 3, 32, 32));  // stride of 8 pixels
  EXPECT_TRUE(d->External);
  d->FillRect({4, 2, 5, 3}, 0xFFFFFFFF);
  // The last pixel lies at 2 × 8 + 4 = 20. Stepping by the width of 5 would hit 14 instead.
  EXPECT_EQ(memory[2 * 8 + 4], 0xFFFFFFFFu);
  // Exactly one changed word shows that the three padding pixels of each row were left alone.
  EXPECT_EQ(std::count(memory.begin(), memory.end(), 0xFFFFFFFFu), 1);
}

TEST(Geometry, SetBitCountConvertsThePixels) {
  TDIB d(4, 2, 32, true);
  Paint32(d, [](int32_t x, int32_t) { return x == 0 ? 0xFF102030u : 0xFFFFFFFFu; });
  d.SetBitCount(24);
  EXPECT_EQ(d.BitCount, 24);
  EXPECT_TRUE(d.Image->MemoryImage);
  EXPECT_EQ(At(d, 0, 0), 0x102030u);
  // The alpha byte was lost in the 24-bit step, so going back to 32 bits has to supply 255.
  d.SetBitCount(32);
  EXPECT_EQ(At(d, 0, 1), 0xFF102030u);
  d.SetBitCount(8);  // the nearest entry of the default colour table
  EXPECT_EQ(d.Image->PaletteCount, 256);
  EXPECT_EQ(d.Image->Bits[1], 215);  // white
}

// ---- blits

TEST(Blits, CopyToConvertsDepths) {
  TDIB s32(3, 1, 32, true), s24(3, 1, 24, true), t32(3, 1, 32, true), t24(3, 1, 24, true);
  Paint32(s32, [](int32_t x, int32_t) { return 0x40102030u + static_cast<uint32_t>(x); });
  Paint24(s24, [](int32_t x, int32_t) { return 0x00AABBCCu + static_cast<uint32_t>(x); });
  s24.CopyTo(&t32, 0, 0, s24.ImageRect());
  EXPECT_EQ(At(t32, 2, 0), 0xFFAABBCEu);  // alpha forced to 255
  s32.CopyTo(&t24, 0, 0, s32.ImageRect());
  EXPECT_EQ(At(t24, 1, 0), 0x102031u);  // alpha dropped
  // With equal depths the alpha byte 0x40 is carried over unchanged, in contrast to the two
  // conversions above.
  s32.CopyTo(&t32, 0, 0, s32.ImageRect());
  EXPECT_EQ(At(t32, 0, 0), 0x40102030u);
}

TEST(Blits, PalettedSourceGoesThroughTheDeviceContext) {
  TDIB p(2, 1, 8, true), t(2, 1, 32, true);
  // On an 8-bit surface the bytes are palette indices, not colours, and are written here directly.
  p.Image->Bits[0] = 215;  // white in the default cube
  p.Image->Bits[1] = 5;    // blue 255
  p.CopyTo(&t, 0, 0, p.ImageRect());
  EXPECT_EQ(At(t, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(At(t, 1, 0), 0xFF0000FFu);
}

TEST(Blits, ConvertedExternalSourceKeepsItsOwnStride) {
  // Rows of 8 bytes, where 2 palette pixels would need only 4.
  std::vector<uint8_t> memory(8 * 2, 0);
  memory[0] = 215, memory[1] = 5;  // white, blue 255
  memory[8] = 5, memory[9] = 215;
  std::unique_ptr<TDIB> p(TDIB::CreateExternal(memory.data(), 2, 2, 8, 8));
  TDIB t(2, 2, 32, true);
  p->CopyTo(&t, 0, 0, p->ImageRect());
  // Row 1 is the one that tells: it starts at byte 8, while a stride worked out from the width
  // would read byte 4, which holds 0. Row 0 would look right with either stride.
  EXPECT_EQ(At(t, 0, 1), 0xFF0000FFu);
  EXPECT_EQ(At(t, 1, 1), 0xFFFFFFFFu);
  // Converting in place reads the old pixels too, so it must step by the caller's stride as CopyTo
  // does.
  p->SetBitCount(32);
  EXPECT_EQ(At(*p, 0, 1), 0xFF0000FFu);
  EXPECT_EQ(At(*p, 1, 1), 0xFFFFFFFFu);
}

TEST(Blits, SourceRectangleIsClippedToTheSourceAndTheTargetClip) {
  TDIB s(4, 4, 32, true), t(10, 10, 32, true);
  Paint32(s, [](int32_t x, int32_t y) { return 0xFF000000u | static_cast<uint32_t>(y * 16 + x); });
  Paint32(t, [](int32_t, int32_t) { return 0u; });
  t.SetClipRect({0, 0, 6, 6});
  // Two pixels left of and above the source, and running off its other sides.
  s.CopyTo(&t, 3, 3, {-2, -2, 10, 10});
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x) {
      // Trimming the source's left and top by 2 moves the target point along, so source pixel 0, 0
      // lands at 3 + 2 = 5. The source would reach column 8, but the clip ends at 6 and leaves a
      // single pixel.
      const bool inside = x >= 5 && x < 6 && y >= 5 && y < 6;
      EXPECT_EQ(At(t, x, y), inside ? 0xFF000000u : 0u) << x << "," << y;
    }
  // Here the trim is 1 from a start at 4, so source pixel 0, 0 lands on 5, 5 again and row 4 stays
  // empty.
  s.AlphaDrawTo(&t, 4, 4, {-1, -1, 100, 100}, 256);
  EXPECT_EQ(At(t, 5, 5), 0xFF000000u);
  EXPECT_EQ(At(t, 5, 4), 0u);
}

TEST(Blits, BlendToMixesByConstantOpacity) {
  TDIB s(5, 1, 32, true), t(5, 1, 32, true), t24(5, 1, 24, true);
  Paint32(s, [](int32_t, int32_t) { return 0xFFFFFFFFu; });
  Paint32(t, [](int32_t, int32_t) { return 0u; });
  s.BlendTo(&t, 0, 0, s.ImageRect(), 1000);  // clamped to 255: the source
  EXPECT_EQ(At(t, 4, 0), 0xFFFFFFFFu);
  // The blend mixes with what is already there, so the target goes back to zero first: 255 × 51 /
  // 255 = 51, give or take a rounding step.
  Paint32(t, [](int32_t, int32_t) { return 0u; });
  s.BlendTo(&t, 0, 0, s.ImageRect(), 51);
  EXPECT_NEAR(Byte(At(t, 0, 0), 0), 51, 1);
  // Different depths: the system's alpha blend with the source's own alpha.
  Paint24(t24, [](int32_t, int32_t) { return 0u; });
  s.BlendTo(&t24, 0, 0, s.ImageRect(), 102);
  EXPECT_NEAR(Byte(At(t24, 3, 0), 1), 102, 1);
}

TEST(Blits, BlendsReachPaletteSurfacesAsTheirColours) {
  // Palette surfaces made by converting 32-bit colours, so their entries are known colours.
  const auto paint = [](TDIB& to, uint32_t colour) {
    // Goes through a 32-bit surface and CopyTo, which picks the palette entries, so the test need
    // not know their indices.
    TDIB from(4, 2, 32, true);
    Paint32(from, [&](int32_t, int32_t) { return colour; });
    from.CopyTo(&to, 0, 0, from.ImageRect());
  };
  const auto colours = [](TDIB& d) {
    // Reads a palette surface as colour by converting it back and returning pixel 1, 1, which the
    // blends below must therefore cover.
    TDIB c(d.Width, d.Height, 32, true);
    d.CopyTo(&c, 0, 0, d.ImageRect());
    return At(c, 1, 1);
  };

  TDIB white(4, 2, 8, true);
  paint(white, 0xFFFFFFFFu);
  // Stops here if white did not survive the palette, since the blend check below rests on it.
  ASSERT_EQ(colours(white) & 0xFFFFFFu, 0xFFFFFFu);
  TDIB t(4, 2, 32, true);
  Paint32(t, [](int32_t, int32_t) { return 0xFF000000u; });
  white.BlendTo(&t, 0, 0, white.ImageRect(), 128);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(Byte(At(t, 2, 1), c), 128, 1) << "channel " << c;

  TDIB black(4, 2, 8, true);
  paint(black, 0xFF000000u);
  TDIBmp cell(2, 2, 32, true);
  Paint32(cell, [](int32_t, int32_t) { return 0xFFFFFFFFu; });
  cell.DrawMode = dmAlphaBlend;
  // The 2 × 2 cell at 1, 0 covers columns 1 and 2 of both rows, including the pixel that gets read
  // back.
  cell.DrawCell(&black, 1, 0, cell.ImageRect());
  EXPECT_EQ(colours(black) & 0xFFFFFFu, 0xFFFFFFu) << "opaque white cell on a palette surface";
}

TEST(Blits, DrawToSendsPixelsToAForeignDeviceContext) {
  // A GDI surface, because DrawTo below needs its device context.
  TDIB target(6, 2, 32, false);
  for (const bool memory : {true, false}) {
    TDIB s(3, 2, 32, memory);
    Paint32(s, [](int32_t x, int32_t y) { return 0xFF000000u | static_cast<uint32_t>(y * 3 + x); });
    // Cleared on each pass, otherwise the second kind of source could pass on pixels left by the
    // first.
    target.FillRect(target.ImageRect(), 0);
    // The rectangle asks for columns 1 to 8 but the source ends at 3, so two columns land at 2 and
    // 3. In row 1 they carry 3 + 1 = 4 and 3 + 2 = 5, and column 4 stays 0.
    s.DrawTo(target.GetDC(), 2, 0, {1, 0, 9, 2});
    EXPECT_EQ(At(target, 2, 1), 0xFF000004u) << memory;
    EXPECT_EQ(At(target, 3, 1), 0xFF000005u) << memory;
    EXPECT_EQ(At(target, 4, 1), 0u) << memory;
  }
}

// ---- strips

struct TCellCase {
  // A positive ILCount is the number of cells; a negative one gives the cell width, so -7 in a
  // strip of 30 makes 30 / 7 = 4 whole cells, with cell 2 at 14 to 21.
  int32_t Width, ILCount, Index;
  // May run past the strip when the width does not divide evenly: cell 2 of the strip of 10 spans
  // 7 to 11.
  TRect Expected;
  int32_t Count;
};

class CellRect : public ::testing::TestWithParam<TCellCase> {};

TEST_P(CellRect, PositionsAndCount) {
  const TCellCase c = GetParam();
  TDIBmp strip(c.Width, 4, 32, true);
  strip.ILCount = c.ILCount;
  EXPECT_EQ(strip.CellRect(c.Index), c.Expected);
  EXPECT_EQ(strip.CellCount(), c.Count);
}

INSTANTIATE_TEST_SUITE_P(Strips, CellRect,
                         ::testing::Values(TCellCase{30, 3, 1, {10, 0, 20, 4}, 3},
                                           // 10 / 3 = 3.33: cells 4 wide, lefts round up
                                           TCellCase{10, 3, 1, {4, 0, 8, 4}, 3}, TCellCase{10, 3, 2, {7, 0, 11, 4}, 3},
                                           TCellCase{10, 4, 1, {3, 0, 6, 4}, 4},  // 2.5 + 0.49999997 → 3
                                           TCellCase{30, -7, 2, {14, 0, 21, 4}, 4}));

TEST(Strips, DrawCellAlphaBlendsOrCopies) {
  TDIBmp strip(4, 1, 32, true);
  Paint32(strip, [](int32_t x, int32_t) { return x < 2 ? 0u : 0xFF00FF00u; });
  strip.ILCount = 2;
  TDIB t(2, 1, 32, true);
  Paint32(t, [](int32_t, int32_t) { return 0xFF0000FFu; });
  strip.DrawMode = dmAlphaBlend;
  strip.DrawCell(&t, 0, 0, 0);
  EXPECT_EQ(At(t, 0, 0), 0xFF0000FFu);  // transparent cell: target stays
  strip.DrawMode = dmNormal;
  strip.DrawCell(&t, 0, 0, 0);
  // Plain copying writes the cell's zero pixels too, where the blend above kept the target.
  EXPECT_EQ(At(t, 0, 0), 0u);
  TDIB t24(2, 1, 24, true);
  strip.DrawMode = dmAlphaBlend;
  strip.DrawCell(&t24, 0, 0, 1);
  EXPECT_EQ(At(t24, 1, 0), 0x00FF00u);
}

TEST(Strips, ListFollowsTheGlyphAndCopiesOnAssign) {
  graphics::TDIBmpList list(nullptr);
  TDIBmp glyph(40, 10, 32, true);
  glyph.ILCount = 4;
  list.SetGlyph(&glyph);
  EXPECT_EQ(list.DefaultWidth, 10);
  EXPECT_EQ(list.DefaultHeight, 10);
  EXPECT_EQ(list.Glyph()->Image, glyph.Image);
  // The list keeps an object of its own that shares the caller's image, so the caller's glyph
  // stays the caller's to change or destroy.
  EXPECT_NE(list.Glyph(), &glyph);
  list.SetPPI(192);
  // Twice the 96 PPI the glyph started with doubles the cell from 10 to 20.
  EXPECT_EQ(list.DefaultWidth, 20);
  EXPECT_EQ(list.DefaultHeight, 20);
}

// ---- scratch pool

TEST(ScratchPool, LendsDistinctSurfacesAndReusesReleasedOnes) {
  TDIB* a = AcquireTempDIB(40, 30, true);
  TDIB* b = AcquireTempDIB(40, 30, true);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->BitCount, 32);
  EXPECT_EQ(a->GetClipRect(), (TRect{0, 0, 40, 30}));
  // The order matters to the check below: a goes back last, and the next request is expected to
  // receive a.
  ReleaseTempDIB(b);
  ReleaseTempDIB(a);
  TDIB* c = AcquireTempDIB(20, 10, true);
  EXPECT_EQ(c, a);
  // The clip is set to the requested size, while the surface itself may be larger. Borrowers must
  // go by the clip and not by Width and Height.
  EXPECT_EQ(c->GetClipRect(), (TRect{0, 0, 20, 10}));
  EXPECT_GE(c->Width, 20);
  ReleaseTempDIB(c);
  ReleaseTempDIB(nullptr);
}

TEST(ScratchPool, MemorySurfacesServeOnlyMemoryRequests) {
  TDIB* memory = AcquireTempDIB(8, 8, true);
  ReleaseTempDIB(memory);
  // The pool still owns the object after the release, which is why the pointer can be looked at
  // here.
  EXPECT_TRUE(memory->GetEmpty());  // its pixels went back
  TDIB* gdi = AcquireTempDIB(8, 8, false);
  EXPECT_NE(gdi, memory);
  EXPECT_FALSE(gdi->Image->MemoryImage);
  ReleaseTempDIB(gdi);
  EXPECT_FALSE(gdi->GetEmpty());  // GDI surfaces keep theirs
  TDIB* larger = AcquireTempDIB(100, 3, false);
  // The request is wider than the 8 × 8 surface just returned, so whatever is lent must have been
  // enlarged or be another one.
  EXPECT_GE(larger->Width, 100);
  EXPECT_EQ(larger->GetClipRect(), (TRect{0, 0, 100, 3}));
  ReleaseTempDIB(larger);
}

// ---- fills and effects

TEST(Fills, FrameBandsDoNotOverlapAndFrame3DSplitsTheCorners) {
  TDIB d(6, 5, 32, true);
  Paint32(d, [](int32_t, int32_t) { return 0u; });
  d.SetPlotMode(1);  // adding shows any pixel filled twice
  d.FrameRect({0, 0, 6, 5}, 0x01010101, 256, 2);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 6; ++x) {
      // A border of 2 in a 6 × 5 rectangle leaves columns 2 and 3 of row 2. A pixel covered by two
      // bands would read 0x02020202.
      const bool frame = x < 2 || x >= 4 || y < 2 || y >= 3;
      EXPECT_EQ(At(d, x, y), frame ? 0x01010101u : 0u) << x << "," << y;
    }
  // Back to plain filling, or the colours below would be added to the frame already there.
  d.SetPlotMode(0);
  d.Frame3D({0, 0, 6, 5}, 0xFF0000AA, 0xFF0000BB);
  EXPECT_EQ(At(d, 0, 0), 0xFF0000AAu);
  EXPECT_EQ(At(d, 5, 0), 0xFF0000BBu);
  // The first colour takes the top and left sides, the second the right and bottom, and the two
  // corners where they meet belong to the second.
  EXPECT_EQ(At(d, 0, 4), 0xFF0000BBu);
  EXPECT_EQ(At(d, 0, 3), 0xFF0000AAu);
  EXPECT_EQ(At(d, 5, 4), 0xFF0000BBu);
  d.FillFramed({0, 0, 6, 5}, 0xFF000001, 0xFF000002, 256, 1);
  EXPECT_EQ(At(d, 0, 2), 0xFF000001u);
  EXPECT_EQ(At(d, 2, 2), 0xFF000002u);
}

TEST(Fills, CoverageCurvesAndGammaTable) {
  EXPECT_EQ(CoverageCurves[0][128], 128);
  EXPECT_EQ(CoverageCurves[3][128], 181);  // √0.5 × 256
  EXPECT_EQ(CoverageCurves[2][64], 102);   // 0.25^(2/3) × 256 = 101.6
  // Coverage runs from 0 to 256 inclusive, so each curve needs an entry at index 256.
  EXPECT_EQ(CoverageCurves[1][256], 256);
  EXPECT_FLOAT_EQ(GammaTable[255], 255.0f);
  EXPECT_NEAR(GammaTable[128], 255.0 * std::pow(128 / 255.0, 1.4), 1e-3);
  EXPECT_NEAR(GammaInverse, 1 / 1.4, 1e-7);
}

TEST(Fills, FillRectFCoversEdgesAndCornersByTheirFraction) {
  TDIB d(5, 4, 32, true);
  Paint32(d, [](int32_t, int32_t) { return 0u; });
  // Columns 0 and 3 are covered by 1/2 and 1/4, and row 2 by 1/2. The fractions become alphas out
  // of 256 and multiply at corners: 64 × 128 / 256 = 32. The last argument selects the coverage
  // curve, 0 being linear.
  d.FillRectF({0.5f, 1.0f, 3.25f, 2.5f}, 0xFFFFFFFF, 256, 0);
  EXPECT_EQ(At(d, 1, 1), 0xFFFFFFFFu);                // inner
  EXPECT_EQ(Byte(At(d, 0, 1), 0), 0xFF * 128 / 256);  // left edge: half
  EXPECT_EQ(Byte(At(d, 3, 1), 0), 0xFF * 64 / 256);   // right edge: a quarter
  EXPECT_EQ(Byte(At(d, 1, 2), 0), 0xFF * 128 / 256);  // bottom edge: half
  EXPECT_EQ(Byte(At(d, 0, 2), 0), 0xFF * 64 / 256);   // corner: half × half
  EXPECT_EQ(Byte(At(d, 3, 2), 0), 0xFF * 32 / 256);   // corner: quarter × half
  EXPECT_EQ(At(d, 4, 1), 0u);
  EXPECT_EQ(At(d, 1, 0), 0u);
  TDIB e(3, 1, 32, true);
  Paint32(e, [](int32_t, int32_t) { return 0u; });
  e.FillRectF({0.0f, 0.0f, 0.5f, 1.0f}, 0xFFFFFFFF, 256, 3);  // p = 1/2: curve[128] = 181
  EXPECT_EQ(Byte(At(e, 0, 0), 0), 0xFF * 181 / 256);
}

TEST(Fills, PatternsLineUpAcrossSurfacesWithThePatternOrigin) {
  TDIB whole(12, 4, 32, true), part(5, 4, 32, true);
  whole.PatternFill(whole.ImageRect(), 1, 2, 3, 1);
  EXPECT_EQ(At(whole, 0, 0), 1u);
  EXPECT_EQ(At(whole, 1, 0), 3u);
  EXPECT_EQ(At(whole, 2, 0), 2u);
  EXPECT_EQ(At(whole, 0, 1), 3u);  // the next row one step on
  // A surface standing at x = 7 of the whole sets its pattern origin to −7.
  part.SetPatternOrigin(-7, 0);
  // Column 0 of the part matches column 7 of the whole, and its last column 4 matches 11, the last
  // one there.
  part.PatternFill(part.ImageRect(), 1, 2, 3, 1);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(At(part, x, y), At(whole, x + 7, y));
  for (const int kind : {2, 3}) {
    whole.PatternFill(whole.ImageRect(), 1, 2, 3, kind);
    // Stops at column 8 so that x + 4 stays inside the 12 columns.
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(At(whole, x, y), At(whole, x + 4, y)) << "period 4";
  }
}

TEST(Effects, OpaquePremultiplyAndBrightness) {
  TDIB d(5, 1, 32, true);
  Paint32(d, [](int32_t, int32_t) { return 0x80FF8040u; });
  d.Premultiply(d.ImageRect());
  // 255 × 128 / 255 = 128 for red and 128 × 128 / 255 = 64 for green; the alpha byte itself stays.
  EXPECT_NEAR(Byte(At(d, 4, 0), 2), 128, 1);
  EXPECT_NEAR(Byte(At(d, 4, 0), 1), 64, 1);
  EXPECT_EQ(Byte(At(d, 4, 0), 3), 0x80);
  d.SetOpaque({0, 0, 2, 1});
  EXPECT_EQ(Byte(At(d, 1, 0), 3), 0xFF);
  EXPECT_EQ(Byte(At(d, 2, 0), 3), 0x80);
  Paint32(d, [](int32_t, int32_t) { return 0x80402010u; });
  // All four bytes are scaled, alpha included: 0x80 × 3 is capped at 0xFF, and 0x40, 0x20 and 0x10
  // become 0xC0, 0x60 and 0x30.
  d.Brightness(d.ImageRect(), 3.0f);
  EXPECT_EQ(At(d, 3, 0), 0xFFC06030u);  // saturates at 255
  d.Brightness(d.ImageRect(), 1.0f);
  EXPECT_EQ(At(d, 3, 0), 0xFFC06030u);
  TDIB e(3, 1, 24, true);
  Paint24(e, [](int32_t, int32_t) { return 0x804020u; });
  e.Brightness(e.ImageRect(), 0.5f);
  EXPECT_EQ(At(e, 0, 0), 0x402010u);
}

TEST(Effects, BoxBlurAveragesWhereTheWholeMaskFits) {
  TDIB d(7, 3, 32, true);
  Paint32(d, [](int32_t x, int32_t) { return x == 3 ? 0xFFFFFFFFu : 0u; });
  d.BoxBlur({0, 0, 7, 3}, {3, 1}, {1, 0});
  EXPECT_EQ(At(d, 0, 1), 0u);  // no room for the mask: untouched
  EXPECT_EQ(At(d, 1, 1), 0u);
  // The mask is 3 wide, so the single white column is shared among three: 255 / 3 = 85.
  EXPECT_EQ(Byte(At(d, 2, 1), 0), 85);
  EXPECT_EQ(Byte(At(d, 3, 1), 0), 85);
  EXPECT_EQ(Byte(At(d, 4, 1), 0), 85);
  EXPECT_EQ(At(d, 5, 1), 0u);
  TDIB narrow(4, 3, 32, true);
  Paint32(narrow, [](int32_t x, int32_t) { return x == 1 ? 0xFFFFFFFFu : 0u; });
  narrow.BoxBlur({0, 0, 4, 3}, {3, 1}, {1, 0});  // 4 < 0 + 3 + 2: nothing
  EXPECT_EQ(At(narrow, 1, 0), 0xFFFFFFFFu);
}

TEST(Effects, ExtendFillsOrReplicatesAndAutoCropCounts) {
  TDIB d(2, 2, 32, true);
  Paint32(d, [](int32_t x, int32_t y) { return 0xFF000000u | static_cast<uint32_t>(y * 2 + x); });
  TDIB filled;
  filled.Assign(&d);
  // Margins come as left, top, right, bottom, giving 2 + 1 = 3 columns and 2 + 2 = 4 rows. Mode 0
  // fills the new area with the colour, made opaque.
  filled.Extend({1, 0, 0, 2}, 0, 0x00112233);
  EXPECT_EQ(filled.Width, 3);
  EXPECT_EQ(filled.Height, 4);
  EXPECT_EQ(At(filled, 0, 0), 0xFF112233u);
  EXPECT_EQ(At(filled, 2, 1), 0xFF000003u);
  EXPECT_EQ(At(d, 0, 0), 0xFF000000u);  // the shared original stays
  TDIB replicated;
  replicated.Assign(&d);
  replicated.Extend({2, 1, 1, 1}, 1, 0);
  // Mode 1 repeats the nearest old pixel, so each new corner takes the value of the old corner
  // beside it: 0, 3 and 2 here.
  EXPECT_EQ(At(replicated, 0, 0), 0xFF000000u);
  EXPECT_EQ(At(replicated, 4, 3), 0xFF000003u);
  EXPECT_EQ(At(replicated, 0, 3), 0xFF000002u);
  replicated.Extend({-2, -1, 0, 0}, 1, 0);  // negative margins crop
  EXPECT_EQ(replicated.Width, 3);
  EXPECT_EQ(At(replicated, 0, 0), 0xFF000000u);

  TDIB sparse(6, 5, 32, true);
  Paint32(sparse, [](int32_t x, int32_t y) { return (x == 2 && y == 1) || (x == 3 && y == 3) ? 7u : 0u; });
  sparse.AutoCrop();
  // The two marked pixels at 2, 1 and 3, 3 span columns 2 to 3 and rows 1 to 3. CropLeft and
  // CropTop keep the amounts cut away.
  EXPECT_EQ(sparse.Width, 2);
  EXPECT_EQ(sparse.Height, 3);
  EXPECT_EQ(sparse.CropLeft, 2);
  EXPECT_EQ(sparse.CropTop, 1);
  EXPECT_EQ(At(sparse, 0, 0), 7u);
}

// Compares byte by byte, since a difference of 1 in a high byte would be huge if the words were
// compared as numbers.
void ExpectNear(uint32_t Actual, uint32_t Expected, int Tolerance = 1) {
  for (int c = 0; c < 4; ++c)
    EXPECT_NEAR(Byte(Actual, c), Byte(Expected, c), Tolerance) << std::hex << Actual << " vs " << Expected;
}

// A resampled image of one colour keeps that colour up to its edges.
class ResizeEdges : public ::testing::TestWithParam<int> {};

TEST_P(ResizeEdges, ConstantStaysConstant) {
  TDIB s(7, 5, 32, true), t(19, 3, 32, true);
  Paint32(s, [](int32_t, int32_t) { return 0xFF8040C0u; });
  Paint32(t, [](int32_t, int32_t) { return 0u; });
  // One call enlarges the width from 7 to 19 and shrinks the height from 5 to 3. Filter weights
  // that do not add up to one near an edge would darken or brighten the constant colour there.
  s.Resize(&t, t.ImageRect(), GetParam(), s.ImageRect());
  for (int32_t y = 0; y < t.Height; ++y)
    for (int32_t x = 0; x < t.Width; ++x)
      for (int c = 0; c < 4; ++c) ASSERT_NEAR(Byte(At(t, x, y), c), Byte(0xFF8040C0u, c), 1) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Interpolations, ResizeEdges,
                         ::testing::Values(RS_Nearest, RS_Linear, RS_Cubic, RS_Super, RS_Lanczos));

TEST(Density, SetPPIResamplesEachCellAndScales) {
  TDIBmp strip(30, 10, 32, true);
  strip.ILCount = 3;
  Paint32(strip, [](int32_t x, int32_t) { return x < 10 ? 0xFF0000FFu : x < 20 ? 0xFF00FF00u : 0xFFFF0000u; });
  strip.SetPPI(144);
  EXPECT_EQ(strip.PPI, 144);
  // 144 / 96 = 1.5, so 30 × 10 becomes 45 × 15 and each cell 15 wide. Columns 14 and 15 are the
  // two sides of the first cell border.
  EXPECT_EQ(strip.Width, 45);
  EXPECT_EQ(strip.Height, 15);
  // Cells do not bleed into each other.
  ExpectNear(At(strip, 14, 7), 0xFF0000FFu);
  ExpectNear(At(strip, 15, 7), 0xFF00FF00u);
  ExpectNear(At(strip, 44, 14), 0xFFFF0000u);
  strip.SetPPI(50, PPI_Nearest);  // below 96 counts as 96
  EXPECT_EQ(strip.PPI, 96);
  EXPECT_EQ(strip.Width, 30);
  // Compared exactly, as nearest sampling picks existing pixels and mixes none.
  EXPECT_EQ(At(strip, 29, 9), 0xFFFF0000u);
}

}  // namespace
