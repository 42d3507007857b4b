// The surface at its corners: what a lent scratch surface starts with, strips of fixed
// cell width after a density change, blits onto shared and onto overlapping pixels,
// coordinates at the 32-bit limits, Extend below 24 bits and 2:1 super-sampling; with the
// signal library bound and without it where it takes part.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>

#include "DIBTestUtil.h"
#include "graphics/DIBmp.h"

namespace {

using namespace graphics;
using namespace dibtest;
using vcl::TRect;

// Runs Body with the signal library bound, then with every routine unbound.
void WithAndWithoutLibrary(const std::function<void(const char*)>& Body) {
  // The assertion leaves this helper when the library is not loaded, so Body is not run at all and
  // the test fails. Otherwise both runs would take the path without the library and could pass
  // without having tested the other.
  ASSERT_NE(platform::SignalLibraryHandle(), nullptr) << "the module start did not load the signal library";
  Body("with the library");
  // Lives until the function returns, so the second run finds null routine pointers and the
  // destructor then binds the saved ones again for later tests. An ASSERT that fails inside Body
  // returns from Body alone, so a failure in the first run does not skip the second.
  TSlotsOff off;
  Body("without the library");
}

// ---- scratch pool

struct TLeftover {
  // Becomes the last part of the test's name, so it must be unique within the suite and hold
  // letters, digits or underscores, without spaces.
  const char* What;
  // Leaves the borrowed surface in a changed state. It must not release the surface, because the
  // test does that itself right after the call.
  std::function<void(TDIB&)> Borrow;
};

class LentSurface : public ::testing::TestWithParam<TLeftover> {};

// What a new lent surface of 8 × 6 looks like.
void ExpectNewlyLent(TDIB& Lent) {
  EXPECT_EQ(Lent.BitCount, 32);
  // Lower bounds, because a surface larger than asked for is acceptable. The clip rectangle is
  // held to exactly 8 × 6, so drawing stays within the size requested even when the last borrower
  // left 16 × 16 behind.
  EXPECT_GE(Lent.Width, 8);
  EXPECT_GE(Lent.Height, 6);
  EXPECT_EQ(Lent.OriginX, 0);
  EXPECT_EQ(Lent.OriginY, 0);
  EXPECT_EQ(Lent.GetClipRect(), (TRect{0, 0, 8, 6}));
  EXPECT_EQ(Lent.PlotMode, 0);
  EXPECT_EQ(Lent.PlotChannel, 0);
  EXPECT_EQ(Lent.PatternOriginX, 0);
  EXPECT_EQ(Lent.PatternOriginY, 0);
  // Drawing reaches the image pixels named, as on a new surface.
  Lent.FillRect({0, 0, 8, 6}, 0, 256);
  // Right and bottom are exclusive, so {1, 2, 2, 3} is the single pixel (1, 2). At ignores the
  // origin while drawing goes through it, so a leftover origin would put the word elsewhere and
  // leave the 0 of the fill before it here.
  Lent.FillRect({1, 2, 2, 3}, 0x80402010u, 256);
  EXPECT_EQ(At(Lent, 1, 2), 0x80402010u);
  Lent.PatternFill({0, 0, 4, 1}, 0xFF000001u, 0xFF000002u, 0xFF000003u, 1);
  EXPECT_EQ(At(Lent, 0, 0), 0xFF000001u) << "the pattern's phase starts at the image's corner";
  EXPECT_EQ(At(Lent, 2, 0), 0xFF000002u);
}

// GoogleTest finds this overload through the parameter's namespace and prints the case by name in
// failure messages. Without it the struct would be shown as raw bytes.
void PrintTo(const TLeftover& C, std::ostream* Out) { *Out << C.What; }

TEST_P(LentSurface, StartsAsANewOneWhateverTheLastBorrowerLeft) {
  // Memory surfaces give their pixels back, GDI surfaces keep them.
  for (const bool memory : {true, false}) {
    SCOPED_TRACE(memory ? "memory surface" : "GDI surface");
    TDIB* first = AcquireTempDIB(8, 6, memory);
    GetParam().Borrow(*first);
    ReleaseTempDIB(first);
    TDIB* lent = AcquireTempDIB(8, 6, memory);
    // The check below means something only if the pool hands back the very surface that was
    // changed. A different one would look new without anything having been reset, so the test
    // stops here.
    ASSERT_EQ(lent, first) << "the released surface is lent again";
    ExpectNewlyLent(*lent);
    ReleaseTempDIB(lent);
  }
}

INSTANTIATE_TEST_SUITE_P(ScratchPool, LentSurface,
                         ::testing::Values(TLeftover{"MovedOrigin", [](TDIB& d) { d.MoveOrigin(2, 2); }},
                                           TLeftover{"MovedOriginBack", [](TDIB& d) { d.MoveOrigin(-3, -1); }},
                                           TLeftover{"TwentyFourBits", [](TDIB& d) { d.SetSize(16, 16, 24); }},
                                           TLeftover{"PlotModeFour", [](TDIB& d) { d.SetPlotMode(4); }},
                                           TLeftover{"ChannelMode",
                                                     [](TDIB& d) {
                                                       d.SetPlotMode(3);
                                                       d.PlotChannel = 2;
                                                     }},
                                           TLeftover{"PatternOrigin", [](TDIB& d) { d.SetPatternOrigin(3, 1); }},
                                           TLeftover{"Everything",
                                                     [](TDIB& d) {
                                                       // Changes depth, size, origin, plot mode, channel
                                                       // and pattern origin together, so a reset that
                                                       // handles one of them but depends on another being
                                                       // untouched shows up as well.
                                                       d.SetSize(16, 16, 24);
                                                       d.MoveOrigin(5, 7);
                                                       d.SetPlotMode(2);
                                                       d.PlotChannel = 1;
                                                       d.SetPatternOrigin(1, 2);
                                                     }}),
                         [](const ::testing::TestParamInfo<TLeftover>& param) {
                           return std::string(param.param.What);
                         });

// ---- strips

TEST(Strips, FixedWidthCellsFollowADensityChange) {
  graphics::TDIBmpList list(nullptr);
  TDIBmp glyph(64, 8, 32, true);
  glyph.ILCount = -16;  // four cells 16 pixels wide
  // Numbers the cells in the lowest byte: x 0..15 gives 1 and x 48..63 gives 4. A pixel read later
  // therefore tells which cell it came from.
  Paint32(glyph, [](int32_t x, int32_t) { return 0xFF000000u | static_cast<uint32_t>(x / 16 + 1); });
  list.SetGlyph(&glyph);
  ASSERT_EQ(list.DefaultWidth, 16);
  // Everything is expected to double: 64 × 8 becomes 128 × 16 and the cell width 16 becomes 32.
  // Were ILCount left at -16, the wider strip would be cut into 128 / 16 = 8 cells instead of
  // four. Nearest sampling keeps the cell numbers exact, so they can be compared as whole words.
  list.SetPPI(192, PPI_Nearest);
  const TDIBmp& strip = *list.Glyph();
  EXPECT_EQ(strip.Width, 128);
  EXPECT_EQ(strip.Height, 16);
  EXPECT_EQ(strip.ILCount, -32);
  EXPECT_EQ(strip.CellCount(), 4);
  EXPECT_EQ(strip.CellRect(1), (TRect{32, 0, 64, 16}));
  EXPECT_EQ(list.DefaultWidth, 32);
  EXPECT_EQ(list.DefaultHeight, 16);
  // Each cell's pixels are where its rectangle says.
  for (int32_t cell = 0; cell < 4; ++cell) {
    const TRect r = strip.CellRect(cell);
    // The first and last pixel of the cell are read. Right is exclusive, hence the - 1: cell 1
    // spans 32..63 and both ends must hold 2. A strip scaled correctly but cut at the wrong places
    // fails at one of them.
    EXPECT_EQ(At(strip, r.Left, 0), 0xFF000000u | static_cast<uint32_t>(cell + 1)) << "cell " << cell;
    EXPECT_EQ(At(strip, r.Right - 1, 15), 0xFF000000u | static_cast<uint32_t>(cell + 1)) << "cell " << cell;
  }
}

TEST(Strips, AlphaBlendedCellOntoASharedTargetLeavesTheOtherSurface) {
  TDIBmp strip(4, 1, 32, true);
  // A positive ILCount is the number of cells, here two of 2 pixels each; a negative one, as in
  // the test above, is the cell width.
  strip.ILCount = 2;
  strip.DrawMode = dmAlphaBlend;
  Paint32(strip, [](int32_t x, int32_t) { return x < 2 ? 0u : 0xFF00FF00u; });  // transparent, then opaque green
  for (const bool memory : {false, true}) {
    TDIB target(2, 1, 24, memory);
    Paint24(target, [](int32_t, int32_t) { return 0x0000FFu; });
    TDIB other;
    other.Assign(&target);
    // Both surfaces must point at the same image before the draw. If Assign had made a copy, the
    // other surface would keep its pixels whatever DrawCell did.
    ASSERT_EQ(other.Image, target.Image);
    // Cell 1 is the opaque green half, so both target pixels change. The target has to get an
    // image of its own before the first write, or the blend would show through in the other
    // surface too.
    strip.DrawCell(&target, 0, 0, 1);
    EXPECT_EQ(At(target, 0, 0), 0x00FF00u) << (memory ? "memory" : "GDI") << " target";
    EXPECT_EQ(At(target, 1, 0), 0x00FF00u);
    EXPECT_EQ(At(other, 0, 0), 0x0000FFu) << (memory ? "memory" : "GDI") << ": the other surface keeps its pixels";
    EXPECT_EQ(At(other, 1, 0), 0x0000FFu);
  }
}

// ---- blits of a surface onto itself

TEST(SelfBlits, OverlappingOpaqueRowsMoveLikeACopy) {
  // Eleven opaque pixels 1..11 shifted one to the right: 1 1 2 3 ... 10, not 1 1 1 ...
  WithAndWithoutLibrary([](const char* how) {
    for (const bool alphaDraw : {true, false}) {
      TDIB d(11, 1, 32, true);
      Paint32(d, [](int32_t x, int32_t) { return 0xFF000000u | static_cast<uint32_t>(x + 1); });
      if (alphaDraw) {
        // Full strength is 256 for AlphaDrawTo and 255 for BlendTo. With opaque pixels both then
        // amount to a plain copy.
        d.AlphaDrawTo(&d, 1, 0, {0, 0, 10, 1}, 256);
      } else {
        d.BlendTo(&d, 1, 0, {0, 0, 10, 1}, 255);
      }
      // Columns 1..10 receive the old columns 0..9 and column 0 is not written, which gives max(x,
      // 1): 1 at x = 0 and x = 1, then 2 at x = 2, up to 10 at x = 10.
      for (int32_t x = 0; x < 11; ++x)
        EXPECT_EQ(At(d, x, 0), 0xFF000000u | static_cast<uint32_t>(std::max(x, 1)))
            << (alphaDraw ? "AlphaDrawTo" : "BlendTo") << " " << how << " at " << x;
    }
  });
}

struct TSelfBlit {
  const char* Name;
  bool AlphaDraw;
  // Alpha goes unchanged to the chosen method, so its range depends on AlphaDraw: up to 256, or
  // negative for the cross-fade case, with AlphaDrawTo, and up to 255 with BlendTo. DX and DY are
  // the target position; as the source rectangle starts at 0, 0, they are also the shift.
  int32_t Alpha, DX, DY;
};

class SelfBlit : public ::testing::TestWithParam<TSelfBlit> {};

void PrintTo(const TSelfBlit& C, std::ostream* Out) { *Out << C.Name; }

// Onto itself, a blend gives what the same blend gives from a separate copy of the pixels.
TEST_P(SelfBlit, ComposesWithThePixelsAsTheyWereBefore) {
  const TSelfBlit c = GetParam();
  WithAndWithoutLibrary([&](const char* how) {
    for (const int32_t bits : {32, 24}) {
      // A 24-bit pixel has no alpha byte, so the AlphaDrawTo cases run at 32 bits alone, while the
      // BlendTo cases run at both depths.
      if (c.AlphaDraw && bits != 32) continue;
      TDIB d(11, 5, bits, true);
      if (bits == 32)
        Paint32(d, [](int32_t x, int32_t y) { return Mix(x, y, 3); });
      else
        Paint24(d, [](int32_t x, int32_t y) { return Mix(x, y, 3); });
      d.MoveOrigin(1, 1);  // the rectangles are in origin coordinates
      // Both copies are taken before d is blitted onto itself, while it still holds the old
      // pixels. They get the same origin as d, because the same rectangle and position are passed
      // to all of them and would otherwise name different pixels.
      TDIB source(&d, true), expected(&d, true);
      source.MoveOrigin(1, 1);
      expected.MoveOrigin(1, 1);
      // At 8 × 3, the shifts of one or two pixels make source and target overlap. BlendApart moves
      // by 3 rows, exactly the height, so there the two areas touch without overlapping.
      const TRect from{0, 0, 8, 3};
      if (c.AlphaDraw) {
        source.AlphaDrawTo(&expected, c.DX, c.DY, from, c.Alpha);
        d.AlphaDrawTo(&d, c.DX, c.DY, from, c.Alpha);
      } else {
        source.BlendTo(&expected, c.DX, c.DY, from, c.Alpha);
        d.BlendTo(&d, c.DX, c.DY, from, c.Alpha);
      }
      for (int32_t y = 0; y < d.Height; ++y)
        for (int32_t x = 0; x < d.Width; ++x)
          ASSERT_EQ(At(d, x, y), At(expected, x, y)) << how << ", " << bits << " bits, pixel " << x << "," << y;
    }
  });
}

INSTANTIATE_TEST_SUITE_P(
    Shifts, SelfBlit,
    ::testing::Values(TSelfBlit{"AlphaDrawRight", true, 256, 1, 0}, TSelfBlit{"AlphaDrawLeft", true, 256, -1, 0},
                      TSelfBlit{"AlphaDrawDownRight", true, 128, 1, 1}, TSelfBlit{"AlphaDrawUp", true, 200, 0, -1},
                      TSelfBlit{"CrossFadeRight", true, -100, 2, 0}, TSelfBlit{"BlendRight", false, 90, 1, 0},
                      TSelfBlit{"BlendLeftDown", false, 200, -1, 1}, TSelfBlit{"BlendUp", false, 255, 0, -1},
                      TSelfBlit{"BlendApart", false, 128, 0, 3}),
    [](const ::testing::TestParamInfo<TSelfBlit>& param) { return std::string(param.param.Name); });

// ---- coordinates at the 32-bit limits

struct TFarBlit {
  const char* Name;
  int32_t X, Y;
  TRect Src;
  uint32_t Row0[4];  // the target's first row after the blit (its clip starts at column 1); 0 = untouched
};

class FarBlit : public ::testing::TestWithParam<TFarBlit> {};

void PrintTo(const TFarBlit& C, std::ostream* Out) { *Out << C.Name; }

TEST_P(FarBlit, ClipsWithoutWrapping) {
  const TFarBlit c = GetParam();
  // Four opaque source pixels 1..4; every blit of them is a plain copy.
  const auto run = [&](const char* op, const std::function<void(TDIB&, TDIB&)>& Blit) {
    TDIB source(4, 1, 32, true), target(4, 2, 32, true);
    Paint32(source, [](int32_t x, int32_t) { return 0xFF000000u | static_cast<uint32_t>(x + 1); });
    Paint32(target, [](int32_t, int32_t) { return 0u; });
    // Column 0 lies outside the clip, so the first entry of Row0 is 0 in each case, even where the
    // source would reach it.
    target.SetClipRect({1, 0, 4, 2});
    Blit(source, target);
    for (int32_t x = 0; x < 4; ++x) {
      EXPECT_EQ(At(target, x, 0), c.Row0[x]) << op << " at " << x;
      EXPECT_EQ(At(target, x, 1), 0u) << op << " at " << x << " of the second row";
    }
  };
  run("CopyTo", [&](TDIB& s, TDIB& t) { s.CopyTo(&t, c.X, c.Y, c.Src); });
  run("AlphaDrawTo", [&](TDIB& s, TDIB& t) { s.AlphaDrawTo(&t, c.X, c.Y, c.Src, 256); });
  run("BlendTo", [&](TDIB& s, TDIB& t) { s.BlendTo(&t, c.X, c.Y, c.Src, 255); });
}

// The word that the source holds for its pixel number n, counted from 1.
constexpr uint32_t P(uint32_t n) { return 0xFF000000u | n; }

// A source column s lands at X + s - Src.Left. From the smallest left that is INT_MIN + 1 + s -
// INT_MIN = s + 1, so pixels 1 and 2 reach columns 1 and 2, although s - INT_MIN alone exceeds 32
// bits. With X = -1 column s lands at s - 1: pixel 1 falls off the left, pixel 2 is clipped at
// column 0, and pixels 3 and 4 reach columns 1 and 2.
INSTANTIATE_TEST_SUITE_P(
    Limits, FarBlit,
    ::testing::Values(TFarBlit{"RightOfTheLargestX", INT_MAX - 1, 0, {0, 0, 4, 1}, {0, 0, 0, 0}},
                      TFarBlit{"AtTheSmallestX", INT_MIN + 1, 0, {0, 0, 4, 1}, {0, 0, 0, 0}},
                      TFarBlit{"BelowTheLargestY", 0, INT_MAX, {0, 0, 4, 1}, {0, 0, 0, 0}},
                      TFarBlit{"SourceFromTheSmallestLeft", INT_MIN + 1, 0, {INT_MIN, 0, 2, 1}, {0, P(1), P(2), 0}},
                      TFarBlit{"SourceFromTheSmallestTop", 1, INT_MIN, {0, INT_MIN, 3, 1}, {0, P(1), P(2), P(3)}},
                      TFarBlit{"SourceToTheLargestRight", -1, 0, {0, 0, INT_MAX, INT_MAX}, {0, P(3), P(4), 0}}),
    [](const ::testing::TestParamInfo<TFarBlit>& param) { return std::string(param.param.Name); });

struct TFarFill {
  const char* Name;
  TFloatRect Rect;
  uint32_t Columns[4];  // the pixels of each row that Rows names (bit y for row y); the others stay 0
  uint32_t Rows;
};

class FarFill : public ::testing::TestWithParam<TFarFill> {};

void PrintTo(const TFarFill& C, std::ostream* Out) { *Out << C.Name; }

TEST_P(FarFill, ClipsAndFills) {
  const TFarFill c = GetParam();
  TDIB d(4, 4, 32, true);
  Paint32(d, [](int32_t, int32_t) { return 0u; });
  d.FillRectF(c.Rect, 0xFF204080u, 256);
  // Rows is read from its lowest bit: 0b0110 selects rows 1 and 2, which is what a rectangle from
  // 1.0 to 3.0 covers.
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x)
      EXPECT_EQ(At(d, x, y), (c.Rows >> y) & 1 ? c.Columns[x] : 0u) << "pixel " << x << "," << y;
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr uint32_t kFull = 0xFF204080u;
// Alpha is halved along with the colours: 255 × 128 div 256 = 127 = 0x7F, and 0x20, 0x40, 0x80
// become 0x10, 0x20, 0x40.
constexpr uint32_t kHalf = 0x7F102040u;  // half coverage: (0 × 128 + c × 128) div 256 per byte

// The right edge 2.5 covers columns 0 and 1 fully and half of column 2. An edge of 3e9 is beyond
// INT_MAX (2147483647), so it has to be clipped as a float before any conversion to an integer. A
// NaN edge compares false with everything, and the expected result is that nothing is drawn.
INSTANTIATE_TEST_SUITE_P(
    Limits, FarFill,
    ::testing::Values(TFarFill{"InfiniteAcross", {-kInf, 1.0f, kInf, 2.0f}, {kFull, kFull, kFull, kFull}, 0b0010},
                      TFarFill{"InfiniteWithAHalfColumn", {-kInf, -kInf, 2.5f, kInf}, {kFull, kFull, kHalf, 0}, 0b1111},
                      TFarFill{"BeyondThirtyTwoBits", {-3e9f, 1.0f, 3e9f, 3.0f}, {kFull, kFull, kFull, kFull}, 0b0110},
                      TFarFill{"FarRightOfTheClip", {1e30f, 0.0f, kInf, 4.0f}, {0, 0, 0, 0}, 0},
                      TFarFill{"NotANumber", {std::nanf(""), 0.0f, 4.0f, 4.0f}, {0, 0, 0, 0}, 0}),
    [](const ::testing::TestParamInfo<TFarFill>& param) { return std::string(param.param.Name); });

// ---- resampling when the library refuses

ipp::IppStatus IPP_STDCALL RefuseBufferSize(ipp::IppiSize, int, int, int*) { return ipp::ippStsSizeErr; }

// Has the same signature as the routine it stands in for, so it can be assigned to the slot. It
// reports an error without writing to the target, so pixels that appear there come from the
// fallback.
ipp::IppStatus IPP_STDCALL RefuseResize(const ipp::Ipp8u*, ipp::IppiSize, int, ipp::IppiRect, ipp::Ipp8u*, int,
                                        ipp::IppiRect, double, double, double, double, int, ipp::Ipp8u*) {
  return ipp::ippStsSizeErr;
}

TEST(Resampling, WhatTheLibraryRefusesIsDoneWithoutIt) {
  // Bind runs after the surfaces are painted and just before Resize, so a replaced routine affects
  // the resize alone. The result is returned as a copy because t ends with the lambda.
  const auto resized = [](const std::function<void()>& Bind) {
    TDIB s(9, 7, 32, true), t(14, 11, 32, true);
    Paint32(s, [](int32_t x, int32_t y) {
      // The largest values, 8 × 25 = 200 and 6 × 30 = 180, fit in a byte, so the horizontal and
      // vertical ramps stay in separate channels.
      return 0xFF000000u | static_cast<uint32_t>(x * 25) | static_cast<uint32_t>(y * 30) << 8;
    });
    Paint32(t, [](int32_t, int32_t) { return 0u; });
    Bind();
    s.Resize(&t, t.ImageRect(), RS_Lanczos, s.ImageRect());
    return TDIB(&t, true);
  };
  // The inner scope ends TSlotsOff before the pointers are saved below. Saved while it lived, they
  // would be null and the restores would leave the routines unbound.
  TDIB plain = [&] {
    TSlotsOff off;
    return resized([] {});
  }();
  const auto saveSize = platform::ippiResizeSqrPixelGetBufSize;
  const auto saveResize = platform::ippiResizeSqrPixel_8u_C4R;
  TDIB noSize = resized([] { platform::ippiResizeSqrPixelGetBufSize = RefuseBufferSize; });
  // Restored before the next run, so that the resize routine is the one that refuses there. The
  // slots are global, so a replacement left in place would also reach later tests.
  platform::ippiResizeSqrPixelGetBufSize = saveSize;
  TDIB noResize = resized([] { platform::ippiResizeSqrPixel_8u_C4R = RefuseResize; });
  platform::ippiResizeSqrPixel_8u_C4R = saveResize;
  for (int32_t y = 0; y < plain.Height; ++y)
    for (int32_t x = 0; x < plain.Width; ++x) {
      ASSERT_EQ(At(noSize, x, y), At(plain, x, y)) << "refused buffer size, pixel " << x << "," << y;
      ASSERT_EQ(At(noResize, x, y), At(plain, x, y)) << "refused resize, pixel " << x << "," << y;
    }
  // Three targets left at 0 would compare equal above. The source is opaque, so a drawn last pixel
  // cannot be 0.
  EXPECT_NE(At(plain, 13, 10), 0u) << "the resize drew";
}

TEST(Resampling, TwoToOneSuperSamplingIsTheRoundedMean) {
  // Pairs 0x00, 0x60 average to 0x30 exactly: no neighbour may leak in, with or without the library.
  WithAndWithoutLibrary([](const char* how) {
    // Both source rows are painted alike, so the mean of a 2 × 2 block equals the mean of its
    // horizontal pair.
    TDIB s(8, 2, 32, true), t(4, 1, 32, true);
    Paint32(s, [](int32_t x, int32_t) { return x % 2 ? 0xFF606060u : 0xFF000000u; });
    Paint32(t, [](int32_t, int32_t) { return 0u; });
    s.Resize(&t, t.ImageRect(), RS_Super, s.ImageRect());
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(At(t, x, 0), 0xFF303030u) << how << " at " << x;
    // Pairs 0x20, 0x41 have the mean 0x30.8: rounded up.
    Paint32(s, [](int32_t x, int32_t) { return x % 2 ? 0xFF414141u : 0xFF202020u; });
    s.Resize(&t, t.ImageRect(), RS_Super, s.ImageRect());
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(At(t, x, 0), 0xFF313131u) << how << " at " << x;
  });
}

// ---- Extend below 24 bits

// Values 0..(2^bits − 1) of a 1-row surface as stored.
std::vector<uint32_t> RowValues(const TDIB& D, int32_t Y) {
  std::vector<uint32_t> out;
  const uint8_t* row = D.Image->Bits + static_cast<ptrdiff_t>(Y) * D.WidthBytes;
  for (int32_t x = 0; x < D.Width; ++x) {
    if (D.BitCount == 16) {
      // Stored low byte first: 0x34, 0x12 reads as 0x1234.
      out.push_back(row[2 * x] | static_cast<uint32_t>(row[2 * x + 1]) << 8);
    } else {
      const int32_t bit = x * D.BitCount;
      // The leftmost pixel sits in the highest bits. In 0x12 at 4 bits, x = 0 shifts by 4 and
      // gives 1, and x = 1 shifts by 0 and gives 2. At 8 bits the shift is 0 and the mask keeps
      // the whole byte.
      out.push_back((row[bit / 8] >> (8 - D.BitCount - bit % 8)) & ((1u << D.BitCount) - 1));
    }
  }
  return out;
}

struct TPackedExtend {
  const char* Name;
  int32_t BitCount;
  std::vector<uint8_t> Row;  // the source's one row, as stored
  int32_t Width;
  // Left, top, right, bottom in pixels; a positive margin adds a border and a negative one crops.
  TRect Margins;
  // 0 fills the new border with Color, 1 repeats the nearest edge pixel; the cases with mode 1
  // pass 0 as Color.
  int32_t Mode;
  uint32_t Color;
  std::vector<std::vector<uint32_t>> Expected;  // values of every row after Extend
};

class PackedExtend : public ::testing::TestWithParam<TPackedExtend> {};

void PrintTo(const TPackedExtend& C, std::ostream* Out) { *Out << C.Name; }

TEST_P(PackedExtend, KeepsTheValuesAndFillsOrReplicatesTheBorder) {
  const TPackedExtend& c = GetParam();
  TDIB d(c.Width, 1, c.BitCount, true);
  std::memcpy(d.Image->Bits, c.Row.data(), c.Row.size());
  TDIB shared;
  // Shares the pixels, so Extend has to leave the old image to this surface and give d a new one.
  shared.Assign(&d);
  d.Extend(c.Margins, c.Mode, c.Color);
  ASSERT_EQ(d.BitCount, c.BitCount);
  // Must hold before the loop, which indexes Expected by d's rows. The width needs no check of its
  // own, as the vectors compared there also differ when their lengths do.
  ASSERT_EQ(d.Height, static_cast<int32_t>(c.Expected.size()));
  for (int32_t y = 0; y < d.Height; ++y) EXPECT_EQ(RowValues(d, y), c.Expected[static_cast<size_t>(y)]) << "row " << y;
  EXPECT_EQ(shared.Width, c.Width) << "the shared original stays";
}

// OneBitCropped starts from 0xB0, the pixels 1 0 1 1: the left margin of -1 drops the first and
// the right margin repeats the last, giving 0 1 1 1. For 5-5-5 red, 0xFF keeps its top five bits,
// 31, and 31 << 10 = 0x7C00.
INSTANTIATE_TEST_SUITE_P(
    BelowTwentyFourBits, PackedExtend,
    ::testing::Values(
        // 8 bits, default colour cube: values 5 and 9 replicated outwards.
        TPackedExtend{"EightBitsReplicated", 8, {5, 9}, 2, {1, 1, 1, 0}, 1, 0, {{5, 5, 9, 9}, {5, 5, 9, 9}}},
        // Pure red is entry 180 of the cube (6 × 6 × 6 from blue up: red 5 × 36).
        TPackedExtend{"EightBitsFilledWithTheNearest", 8, {5, 9}, 2, {0, 0, 2, 0}, 0, 0xFF0000u, {{5, 9, 180, 180}}},
        // 4 bits, odd offsets: nibbles 1 2 3 shifted by one.
        TPackedExtend{"FourBitsReplicated", 4, {0x12, 0x30}, 3, {1, 0, 1, 0}, 1, 0, {{1, 1, 2, 3, 3}}},
        // White is entry 15 of the VGA colours.
        TPackedExtend{"FourBitsFilled", 4, {0x12, 0x30}, 3, {2, 0, 0, 0}, 0, 0xFFFFFFu, {{15, 15, 1, 2, 3}}},
        TPackedExtend{"OneBitCropped", 1, {0xB0}, 4, {-1, 0, 1, 0}, 1, 0, {{0, 1, 1, 1}}},
        TPackedExtend{"OneBitFilledWhite", 1, {0x40}, 3, {1, 0, 0, 1}, 0, 0xFFFFFFu, {{1, 0, 1, 0}, {1, 1, 1, 1}}},
        // 5-5-5: red 0xFF becomes 0x7C00, the kept value stays as stored.
        TPackedExtend{"SixteenBitsFilled", 16, {0x34, 0x12}, 1, {1, 0, 1, 0}, 0, 0xFF0000u, {{0x7C00, 0x1234, 0x7C00}}},
        TPackedExtend{"SixteenBitsReplicated",
                      16,
                      {0x34, 0x12, 0x78, 0x56},
                      2,
                      {0, 1, 1, 0},
                      1,
                      0,
                      {{0x1234, 0x5678, 0x5678}, {0x1234, 0x5678, 0x5678}}}),
    [](const ::testing::TestParamInfo<TPackedExtend>& param) { return std::string(param.param.Name); });

}  // namespace
