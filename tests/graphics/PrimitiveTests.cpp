// The software primitives and the frame painters on real surfaces: their formulas, their
// clipping with guard pixels, the span variant, and agreement with the vector engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "graphics/DIBTestUtil.h"
#include "graphics/DIBmp.h"
#include "graphics/Primitives.h"
#include "signal/VectorEngine.h"
#include "vcl/Graphics.h"
#include "windows/QuickDispMetrics.h"

namespace {

using namespace graphics;
using dibtest::At;
using dibtest::Byte;

// White moves each colour byte by a different amount, so swapped channels show up in a comparison.
// The alpha byte is already 255 and stays there under any blend with white.
constexpr uint32_t kBack = 0xFF102030;
constexpr uint32_t kWhite = 0xFFFFFFFF;

// The caller owns the returned surface and puts it straight into a unique_ptr. The fill covers the
// whole image, so pixels a primitive leaves alone still equal Fill and serve as guards.
TDIB* Surface(int32_t W, int32_t H, uint32_t Fill = kBack) {
  auto* d = new TDIB(W, H, 32, true);
  d->FillRect(d->ImageRect(), Fill);
  return d;
}

// What BlendProc makes of kBack under white at alpha A (0..256).
uint32_t BlendWhite(int32_t A) {
  // The division truncates, and the tests compare against that exactly. For A = 128 the lowest
  // byte goes from 48 to 48 + 207 × 128 / 256 = 151, and the whole pixel becomes 0xFF878F97. A =
  // 256 gives pure white, A = 0 gives kBack.
  uint32_t w = 0;
  for (int c = 0; c < 4; ++c) {
    const int32_t p = Byte(kBack, c);
    w |= static_cast<uint32_t>(p + (255 - p) * A / 256) << (8 * c);
  }
  return w;
}

// The largest difference over the four channels, alpha included, so a bound on it holds for every
// byte of the pixel.
int MaxChannelDiff(uint32_t A, uint32_t B) {
  int m = 0;
  for (int c = 0; c < 4; ++c) m = std::max(m, std::abs(Byte(A, c) - Byte(B, c)));
  return m;
}

TEST(AADisc, RadiusThreeCoversItsCentreAndNotItsRim) {
  std::unique_ptr<TDIB> d(Surface(21, 21));
  // By the coverage rule (R² - d²) / 2R, the centre gets 9/6, clamped to full. A pixel 2 away gets
  // 5/6, and one exactly 3 away gets nothing, so the rim pixels must keep the background.
  d->AADisc(kWhite, 10, 10, 0, 3, 1);
  EXPECT_EQ(At(*d, 10, 10), kWhite);
  for (auto [x, y] : {std::pair{13, 10}, {7, 10}, {10, 13}, {10, 7}}) EXPECT_EQ(At(*d, x, y), kBack) << x << "," << y;
  EXPECT_NE(At(*d, 12, 10), kBack);
}

// Up to a Width of 1 the shape is a filled disc. Above that it is a ring whose hole has the radius
// Radius - (Width - 1), so Width 4 and Radius 12 leave a hole of radius 9.
struct TDiscCase {
  float CX, CY, Width, Radius, Alpha;
};

class DiscRuleTest : public ::testing::TestWithParam<TDiscCase> {};

// The disc rule per pixel, in double precision: the library's rows may round a step apart.
TEST_P(DiscRuleTest, FollowsTheCoverageRule) {
  const TDiscCase c = GetParam();
  std::unique_ptr<TDIB> d(Surface(100, 100));
  d->AADisc(kWhite, c.CX, c.CY, c.Width, c.Radius, c.Alpha);
  // Near the rim (R² - d²) / 2R is about R - d, a linear edge one pixel wide that needs no square
  // root. It takes the squared distance, and R must not be zero because it divides.
  auto cover = [](double R, double D2) { return std::clamp((R * R - D2) / (2 * R), 0.0, 1.0); };
  // Zero stands for "no hole". A ring wider than its radius would get a negative inner radius (30
  // - 39 = -9 for the thick ring below), so it is held at 1/1024, which also keeps the division in
  // cover away from zero.
  const double inner = c.Width > 1 ? std::max<double>(c.Radius - (c.Width - 1), 1.0 / 1024) : 0;
  int touched = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      const double dx = x - static_cast<double>(c.CX), dy = y - static_cast<double>(c.CY);
      const double d2 = dx * dx + dy * dy;
      // A ring is the outer disc's coverage less that of the disc filling its hole, so both edges
      // get the same soft falloff.
      const double k = cover(c.Radius, d2) - (inner > 0 ? cover(inner, d2) : 0);
      // Alphas run from 0 to 256, not 255, to match the divisor in BlendWhite. A pixel whose
      // coverage rounds to 0 is expected to keep the background.
      const auto a = static_cast<int32_t>(std::nearbyint(k * c.Alpha * 256));
      ASSERT_LE(MaxChannelDiff(At(*d, x, y), a > 0 ? BlendWhite(a) : kBack), 1) << x << "," << y;
      touched += a > 0;
    }
  // Without this, a case whose disc missed the surface would pass by comparing background with
  // background.
  EXPECT_GT(touched, 0);
}

INSTANTIATE_TEST_SUITE_P(Discs, DiscRuleTest,
                         ::testing::Values(TDiscCase{10, 10, 0, 3, 1}, TDiscCase{10.3f, 9.7f, 0, 5.5f, 0.7f},
                                           TDiscCase{20, 20, 4, 12, 1}, TDiscCase{50.5f, 50.5f, 1, 16, 1},
                                           TDiscCase{50, 50, 0, 30, 1},         // spans
                                           TDiscCase{50, 49.5f, 40, 30, 0.5f},  // spans, a thick ring
                                           TDiscCase{50, 50, 6, 40, 1},         // rows, a thin large ring
                                           TDiscCase{30, 30, 1.5f, 0.5f, 1}));  // the inner edge at its least

// Here the two variants must agree bit for bit, unlike the comparison with the double precision
// rule, which allows a step of one. The cases mix filled discs and rings, whole and fractional
// centres, and a partial alpha.
TEST(AADisc, TheSpanVariantDrawsTheSameDiscs) {
  for (const TDiscCase c : {TDiscCase{20, 20, 0, 12, 1}, TDiscCase{20.4f, 19.3f, 0, 16, 0.8f},
                            TDiscCase{20, 20, 5, 14, 1}, TDiscCase{21.5f, 20, 14, 15, 1}, TDiscCase{20, 20, 0, 2, 1}}) {
    SCOPED_TRACE(c.Radius);
    std::unique_ptr<TDIB> rows(Surface(48, 48)), spans(Surface(48, 48));
    rows->AADisc(kWhite, c.CX, c.CY, c.Width, c.Radius, c.Alpha);
    spans->AADiscSpans(kWhite, c.CX, c.CY, c.Width, c.Radius, c.Alpha);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 48; ++x) ASSERT_EQ(At(*rows, x, y), At(*spans, x, y)) << x << "," << y;
  }
}

TEST(AALine, CoverageFallsOffAcrossTheLineAndEndsAreShortened) {
  std::unique_ptr<TDIB> d(Surface(64, 40));
  // The line runs along y = 20 from x = 10 to x = 50, four pixels wide. The checks below find full
  // coverage one pixel from the axis, half at two and none at three. The round end past x = 10
  // falls off by the same distances.
  d->AALine(kWhite, 0, 10, 20, 50, 20, 4, 1);
  EXPECT_EQ(At(*d, 30, 20), kWhite);
  EXPECT_EQ(At(*d, 30, 21), kWhite);
  EXPECT_EQ(At(*d, 30, 22), BlendWhite(128));  // half a pixel inside the edge
  EXPECT_EQ(At(*d, 30, 23), kBack);
  EXPECT_EQ(At(*d, 9, 20), kWhite);  // the round end
  EXPECT_EQ(At(*d, 8, 20), BlendWhite(128));
  EXPECT_EQ(At(*d, 7, 20), kBack);

  std::unique_ptr<TDIB> half(Surface(64, 40));
  // On a fully covered pixel only the line's alpha is left: 0.5 × 256 = 128.
  half->AALine(kWhite, 0, 10, 20, 50, 20, 4, 0.5f);
  EXPECT_EQ(At(*half, 30, 20), BlendWhite(128));

  // 255 × Width / 255 = 4 pixels off the A end only.
  std::unique_ptr<TDIB> cut(Surface(64, 40));
  // With 4 pixels taken off, the A end sits at x = 14. So x = 12, two pixels away, is half covered
  // and x = 10 is untouched. The B end stays at 50, which the half covered pixel at 52 confirms.
  cut->AALine(kWhite, 0xFF00, 10, 20, 50, 20, 4, 1);
  EXPECT_EQ(At(*cut, 14, 20), kWhite);
  EXPECT_EQ(At(*cut, 12, 20), BlendWhite(128));
  EXPECT_EQ(At(*cut, 10, 20), kBack);
  EXPECT_EQ(At(*cut, 52, 20), BlendWhite(128));
  // Each end loses at most half the length: a 2-pixel segment becomes a dot.
  std::unique_ptr<TDIB> dot(Surface(64, 40));
  // Both ends ask for 4 pixels, but the segment is only 2 long, so each gives up 1 and they meet
  // at x = 31. The half covered pixels two below and two to the right show a round dot of the
  // line's width.
  dot->AALine(kWhite, 0xFF00FF00, 30, 20, 32, 20, 4, 1);
  EXPECT_EQ(At(*dot, 31, 20), kWhite);
  EXPECT_EQ(At(*dot, 31, 22), BlendWhite(128));
  EXPECT_EQ(At(*dot, 33, 20), BlendWhite(128));
}

// The top byte of Color is the base level and Lightness adds up to 256 times itself at the centre.
// The addition reaches zero at Radius and changes sign beyond it, so a positive light darkens
// below the base level out there, and a negative one brightens.
struct TSpotCase {
  uint32_t Color;
  float Lightness;
  float Radius = 40;
};

class SpotlightTest : public ::testing::TestWithParam<TSpotCase> {};

TEST_P(SpotlightTest, LightsEachChannelWithTheDitheredFormula) {
  const TSpotCase t = GetParam();
  std::unique_ptr<TDIB> d(Surface(64, 32));
  // The light multiplies what is already on the surface, so every pixel starts from a varied
  // pattern and its old value is kept for the formula.
  dibtest::Paint32(*d, [](int32_t x, int32_t y) { return dibtest::Mix(x, y, 7); });
  std::vector<uint32_t> before;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) before.push_back(At(*d, x, y));
  // The dither phase counts from this origin, not from the lit rectangle or the image corner. The
  // expected index below subtracts the same 3 and 1.
  d->SetPatternOrigin(3, 1);
  const float cx = 30, cy = 10, radius = t.Radius, aspect = 0.5f, light = t.Lightness;
  Spotlight(d.get(), {2, 3, 60, 30}, t.Color, cx, cy, radius, aspect, light);
  int exact = 0, total = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint32_t was = before[static_cast<size_t>(y * 64 + x)];
      // The rectangle's right and bottom are exclusive: columns 2 to 59 and rows 3 to 29 are lit,
      // and the rest must be unchanged.
      if (x < 2 || x >= 60 || y < 3 || y >= 30) {
        ASSERT_EQ(At(*d, x, y), was);
        continue;
      }
      // Dividing by the aspect makes vertical distance count double at 0.5, so a radius of 40
      // reaches 40 pixels sideways and 20 up or down.
      const double dx = x - static_cast<double>(cx), dy = (y - static_cast<double>(cy)) / aspect;
      const double rho = std::sqrt(dx * dx + dy * dy) / radius;
      // The level is held in 1/64 steps, where 256 × 64 leaves a byte unchanged. At the centre,
      // base 0x30 with lightness 0.8 gives 48 + 204.8 = 252.8, so 16179. A byte of 200 then
      // becomes (12639 + dither) >> 6, which is 197 or 198. 64 bits are needed because the extreme
      // cases overflow 32.
      const auto i64 = static_cast<int64_t>(std::trunc(64 * ((t.Color >> 24) + 256 * light * (1 - rho))));
      for (int c = 0; c < 4; ++c) {
        // A pixel has four bytes, so each step to the right moves four table entries on, and each
        // channel reads its own entry. A row moves the start by seven.
        const int32_t k = ((x - 3) * 4 + (y - 1) * 7 + c) & 15;
        const auto want = static_cast<int32_t>(
            std::clamp((((Byte(was, c) * i64) >> 8) + DitherTable[k]) >> 6, int64_t{0}, int64_t{255}));
        const int got = Byte(At(*d, x, y), c);
        // Rounding of the level may tip a byte over to the next value, so one step is allowed
        // here. The count after the loops keeps that rare: more than 99 in 100 bytes must match
        // exactly.
        ASSERT_LE(std::abs(got - want), 1) << x << "," << y << " channel " << c;
        exact += got == want;
        ++total;
      }
    }
  EXPECT_GT(exact, total * 99 / 100);
}

// Rows lit whole (eight bytes at a time) give what columns of one pixel (a byte at a time) give.
TEST_P(SpotlightTest, RowsLitWholeEqualColumnsOfOnePixel) {
  const TSpotCase t = GetParam();
  std::unique_ptr<TDIB> whole(Surface(64, 32)), columns(Surface(64, 32));
  for (TDIB* d : {whole.get(), columns.get()}) {
    dibtest::Paint32(*d, [](int32_t x, int32_t y) { return dibtest::Mix(x, y, 7); });
    d->SetPatternOrigin(3, 1);
  }
  // The 59 pixels of a row are 236 bytes, 29 groups of eight and a remainder of four, so both the
  // grouped path and its tail are compared with the columns.
  Spotlight(whole.get(), {2, 3, 61, 30}, t.Color, 30, 10, t.Radius, 0.5f, t.Lightness);
  // Centre and pattern origin stay the same for each column. Falloff and dither therefore have to
  // come from the pixel's position and not from where the rectangle starts.
  for (int32_t x = 2; x < 61; ++x)
    Spotlight(columns.get(), {x, 3, x + 1, 30}, t.Color, 30, 10, t.Radius, 0.5f, t.Lightness);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(At(*whole, x, y), At(*columns, x, y)) << x << "," << y;
}

// Levels within 16 bits, and beyond them near the centre; levels whose products with a
// byte leave 32 bits, far below zero (a small bright spot) and far above (a huge one).
INSTANTIATE_TEST_SUITE_P(Lights, SpotlightTest,
                         ::testing::Values(TSpotCase{0x30000000, 0.8f}, TSpotCase{0x60000000, 4.0f},
                                           TSpotCase{0xFF000000, -0.5f}, TSpotCase{0x00000000, 8.0f, 0.1f},
                                           TSpotCase{0xFF000000, 1000.0f, 400}));

TEST(Spotlight, TheDitherRepeatsEveryFourPixelsAndMovesSevenEntriesARow) {
  std::unique_ptr<TDIB> d(Surface(16, 4, 0xC8C8C8C8));
  // No falloff: I = 100, so every byte is (5000 + d) >> 6, 79 only for the offsets 56 and 60.
  Spotlight(d.get(), {0, 0, 16, 4}, 0x64000000, 0, 0, 100, 1, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 16; ++x)
      for (int c = 0; c < 4; ++c) {
        // Sixteen entries are four pixels of four bytes, hence the period. In row 0 the offsets 56
        // and 60 sit at entries 10 and 11, so the third and fourth bytes of pixel 2 become 79
        // while the other bytes of that pixel stay at 78.
        const int k = (x * 4 + y * 7 + c) & 15;
        const uint8_t offset = DitherTable[k];
        ASSERT_EQ(Byte(At(*d, x, y), c), offset >= 56 ? 79 : 78) << x << "," << y << "," << c;
      }
  // The entries are the multiples of 4 from 0 to 60, once each. Their mean of 30 is close to half
  // of the 64 that the final shift divides by, so dithering hardly changes the average brightness.
  EXPECT_EQ(std::vector<uint8_t>(DitherTable, DitherTable + 16),
            (std::vector<uint8_t>{32, 36, 40, 44, 0, 4, 8, 12, 48, 52, 56, 60, 16, 20, 24, 28}));
}

// Every primitive drawn through a moved origin and a clip rectangle: inside the clip it
// draws what it draws unclipped, outside not a pixel changes.
struct TPrimitive {
  // It becomes part of the test's name, so it must be unique within its list and hold only
  // letters, digits and underscores.
  const char* Name;
  // Called once on the clipped surface and once on the free one. It must leave clip and origin
  // alone, and its shape must lie partly inside and partly outside the clip for both counts at the
  // end to be positive.
  std::function<void(TDIB&)> Draw;
};

class ClippedPrimitiveTest : public ::testing::TestWithParam<TPrimitive> {};

TEST_P(ClippedPrimitiveTest, DrawsOnlyInsideTheClip) {
  const TPrimitive& p = GetParam();
  std::unique_ptr<TDIB> clipped(Surface(64, 56)), free(Surface(64, 56));
  for (TDIB* d : {clipped.get(), free.get()}) d->MoveOrigin(7, 5, CF_UpdateVector);
  // With the origin moved by 7, 5 this is image columns 10 to 36 and rows 9 to 29. The check below
  // takes the origin off the image coordinates before it asks Contains.
  const TRect clip{3, 4, 30, 25};  // origin coordinates
  clipped->SetClipRect(clip);
  p.Draw(*clipped);
  p.Draw(*free);
  int inside = 0, outside = 0;
  for (int y = 0; y < 56; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool in = clip.Contains(x - 7, y - 5);
      if (in) {
        ASSERT_EQ(At(*clipped, x, y), At(*free, x, y)) << x << "," << y;
        inside += At(*free, x, y) != kBack;
      } else {
        ASSERT_EQ(At(*clipped, x, y), kBack) << x << "," << y;
        outside += At(*free, x, y) != kBack;
      }
    }
  EXPECT_GT(inside, 0);
  EXPECT_GT(outside, 0) << "the case must reach over the clip's edge";
}

// Discs and glows keep the alphas of a shape drawn again: after one shape, another that
// differs in a single argument (or in its clip) draws what it draws on a thread that never
// drew before, whose kept alphas are empty.
struct TRedrawCase {
  const char* Name;
  std::function<void(TDIB&)> First, Second;
};

class KeptAlphasTest : public ::testing::TestWithParam<TRedrawCase> {};

TEST_P(KeptAlphasTest, FollowEveryArgumentAndTheClip) {
  const TRedrawCase& c = GetParam();
  std::unique_ptr<TDIB> first(Surface(64, 56)), second(Surface(64, 56)), fresh(Surface(64, 56));
  // The first shape is drawn twice so that it counts as drawn again and its alphas are kept when
  // the second shape follows on this thread.
  c.First(*first);
  c.First(*first);
  c.Second(*second);
  // The new thread is joined at once, so fresh is complete before it is read and the references
  // captured by the lambda stay valid.
  std::thread([&] { c.Second(*fresh); }).join();
  int differing = 0, changed = 0;
  for (int y = 0; y < 56; ++y)
    for (int x = 0; x < 64; ++x) {
      differing += At(*second, x, y) != At(*fresh, x, y);
      changed += At(*second, x, y) != At(*first, x, y);
    }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(changed, 0) << "the two shapes must differ";
}

// The clip remains set on D after the call. It ends at x = 30, through the centre of the large
// disc and the glow that use it, so about half of each shape is cut off.
void Clipped(TDIB& D, const std::function<void(TDIB&)>& Draw) {
  D.SetClipRect({0, 0, 30, 40});
  Draw(D);
}

// Each pair must miss the kept alphas for its own reason. The quarter pixel in DiscCentre, for
// one, would go wrong if the centre were compared in whole pixels. The Colour pair leaves the
// coverage alone, so there the new colour has to come through.
INSTANTIATE_TEST_SUITE_P(
    Primitives, KeptAlphasTest,
    ::testing::Values(TRedrawCase{"DiscRadius", [](TDIB& d) { d.AADisc(kWhite, 20, 15, 0, 9, 1); },
                                  [](TDIB& d) { d.AADisc(kWhite, 20, 15, 0, 10, 1); }},
                      TRedrawCase{"DiscCentre", [](TDIB& d) { d.AADisc(kWhite, 20, 15, 0, 9, 1); },
                                  [](TDIB& d) { d.AADisc(kWhite, 20.25f, 15, 0, 9, 1); }},
                      TRedrawCase{"DiscAlpha", [](TDIB& d) { d.AADisc(kWhite, 20, 15, 0, 9, 1); },
                                  [](TDIB& d) { d.AADisc(kWhite, 20, 15, 0, 9, 0.5f); }},
                      TRedrawCase{"RingWidth", [](TDIB& d) { d.AADisc(kWhite, 20, 15, 3, 9, 1); },
                                  [](TDIB& d) { d.AADisc(kWhite, 20, 15, 4, 9, 1); }},
                      TRedrawCase{"LargeDiscRadius", [](TDIB& d) { d.AADisc(kWhite, 30, 28, 0, 20, 1); },
                                  [](TDIB& d) { d.AADisc(kWhite, 30, 28, 0, 21, 1); }},
                      TRedrawCase{"LargeDiscClip", [](TDIB& d) { d.AADisc(kWhite, 30, 28, 0, 20, 1); },
                                  [](TDIB& d) { Clipped(d, [](TDIB& e) { e.AADisc(kWhite, 30, 28, 0, 20, 1); }); }},
                      TRedrawCase{"GlowRadius", [](TDIB& d) { d.Glow(kWhite, 30, 28, 15, 2.5f, 0.5f); },
                                  [](TDIB& d) { d.Glow(kWhite, 30, 28, 16, 2.5f, 0.5f); }},
                      TRedrawCase{"GlowFalloff", [](TDIB& d) { d.Glow(kWhite, 30, 28, 15, 2.5f, 0.5f); },
                                  [](TDIB& d) { d.Glow(kWhite, 30, 28, 15, 3, 0.5f); }},
                      TRedrawCase{"GlowClip", [](TDIB& d) { d.Glow(kWhite, 30, 28, 15, 2.5f, 0.5f); },
                                  [](TDIB& d) { Clipped(d, [](TDIB& e) { e.Glow(kWhite, 30, 28, 15, 2.5f, 0.5f); }); }},
                      TRedrawCase{"Colour", [](TDIB& d) { d.Glow(kWhite, 30, 28, 15, 2.5f, 0.5f); },
                                  [](TDIB& d) { d.Glow(0xFF20C040, 30, 28, 15, 2.5f, 0.5f); }}),
    [](const ::testing::TestParamInfo<TRedrawCase>& I) { return std::string(I.param.Name); });

// The engine keeps the coverage of gradient fills: after one shape, another differing in
// its path, clip or origin draws what it draws on a surface whose engine never drew.
void GradientEllipse(TDIB& D, double R) {
  // D.Vector is used only after GetVector has returned an engine. Without one nothing is drawn,
  // and the test below skips instead of comparing empty surfaces.
  if (!D.GetVector()) return;
  D.SetGradient2(0xFFE0C0A0, 0xFF203040, 0, 0, 0);
  // With no outline, the gradient fill is the only thing drawn, and its coverage is what the
  // engine keeps. The gradient runs straight down from y = 10 to y = 40.
  D.Vector->NoLine();
  D.Vector->LinearGradient(20, 10, 20, 40, 0);
  D.Vector->Ellipse(20.5, 25.5, R, R);
}

class KeptMasksTest : public ::testing::TestWithParam<TRedrawCase> {};

TEST_P(KeptMasksTest, FollowThePathTheClipAndTheOrigin) {
  const TRedrawCase& c = GetParam();
  std::unique_ptr<TDIB> first(Surface(64, 56)), fresh(Surface(64, 56));
  if (!first->GetVector()) GTEST_SKIP() << "needs the vector engine";
  c.First(*first);
  c.First(*first);
  // A separate surface holds the first shape alone, as the reference for showing that the second
  // one looks different.
  std::unique_ptr<TDIB> before(Surface(64, 56));
  c.First(*before);
  // Only the pixels are put back. The surface is used again because its engine holds the kept
  // coverage; a new surface would start with an engine that never drew.
  first->FillRect(first->ImageRect(), kBack);
  c.Second(*first);
  c.Second(*fresh);
  int differing = 0, changed = 0;
  for (int y = 0; y < 56; ++y)
    for (int x = 0; x < 64; ++x) {
      differing += At(*first, x, y) != At(*fresh, x, y);
      changed += At(*first, x, y) != At(*before, x, y);
    }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(changed, 0) << "the two shapes must differ";
}

INSTANTIATE_TEST_SUITE_P(Engine, KeptMasksTest,
                         ::testing::Values(TRedrawCase{"Radius", [](TDIB& d) { GradientEllipse(d, 12); },
                                                       [](TDIB& d) { GradientEllipse(d, 13); }},
                                           TRedrawCase{"Clip",
                                                       [](TDIB& d) {
                                                         // The ellipse reaches down to 25.5 + 12 = 37.5, so a
                                                         // clip ending at 30 cuts its lower part.
                                                         d.SetClipRect({0, 0, 64, 30});
                                                         GradientEllipse(d, 12);
                                                       },
                                                       [](TDIB& d) {
                                                         // The second shape is drawn on the surface that
                                                         // still has the first one's clip, so the full
                                                         // rectangle has to be set explicitly to replace it.
                                                         d.SetClipRect({0, 0, 64, 56});
                                                         GradientEllipse(d, 12);
                                                       }},
                                           TRedrawCase{"Origin", [](TDIB& d) { GradientEllipse(d, 12); },
                                                       [](TDIB& d) {
                                                         // The path's own coordinates are the same as before
                                                         // and only the origin differs. Coverage looked up by
                                                         // the path alone would land in the old place.
                                                         d.MoveOrigin(3, 2, CF_UpdateVector);
                                                         GradientEllipse(d, 12);
                                                       }}),
                         [](const ::testing::TestParamInfo<TRedrawCase>& I) { return std::string(I.param.Name); });

// Fields other than the rectangle and the corners keep the defaults of TFrameDesc. Callers may
// overwrite the corner styles afterwards, as the hit test does.
TFrameDesc RoundFrame(float L, float T, float R, float B) {
  TFrameDesc f;
  f.Left = L, f.Top = T, f.Right = R, f.Bottom = B;
  for (uint8_t& c : f.CornerStyles) c = BC_Rounded_Medium;
  return f;
}

INSTANTIATE_TEST_SUITE_P(
    Primitives, ClippedPrimitiveTest,
    ::testing::Values(TPrimitive{"AALine", [](TDIB& d) { d.AALine(kWhite, 0, -4, -2, 40, 33, 4, 1); }},
                      TPrimitive{"AADisc", [](TDIB& d) { d.AADisc(kWhite, 20, 15, 0, 14, 1); }},
                      TPrimitive{"AADiscRing", [](TDIB& d) { d.AADisc(kWhite, 20, 15, 5, 16, 0.8f); }},
                      TPrimitive{"AADiscSpans", [](TDIB& d) { d.AADiscSpans(kWhite, 20, 15, 0, 24, 1); }},
                      TPrimitive{"AASector",
                                 [](TDIB& d) { d.AASector(kWhite, SF_Tail, 20, 15, 8, 22, 1, 4, 0.5f, 4, 0.2f, 0); }},
                      TPrimitive{"Glow", [](TDIB& d) { d.Glow(kWhite, 20, 15, 22, 3, 1); }},
                      TPrimitive{"DitheredGlow", [](TDIB& d) { d.DitheredGlow(kWhite, 20, 15, 22, 3, 1); }},
                      TPrimitive{"RadialFill", [](TDIB& d) { d.RadialFill(kWhite, 20, 15, 5, 22, 1, 0.2f); }},
                      TPrimitive{"Spotlight",
                                 [](TDIB& d) {
                                   // In origin coordinates this rectangle is exactly the whole
                                   // image, 64 × 56 pixels, so on the free surface the light
                                   // reaches every side of the clip.
                                   Spotlight(&d, {-7, -5, 57, 51}, 0x80000000, 20, 15, 30, 1, 1);
                                 }},
                      TPrimitive{"FrameShape",
                                 [](TDIB& d) {
                                   // The path comes first, then the colours and line width, and
                                   // DrawPath paints with them at the end. A failing ASSERT
                                   // returns from this lambda only; the test goes on to compare
                                   // the surfaces, but is marked as failed.
                                   ASSERT_TRUE(DrawFrameShape(RoundFrame(-3.5f, 1.25f, 40, 34), &d));
                                   d.Vector->FillColor(kWhite);
                                   d.Vector->LineColor(0xFF808080);
                                   d.Vector->LineWidth(2);
                                   d.Vector->DrawPath(agg::dpFillAndStroke);
                                 }},
                      TPrimitive{"DrawRing",
                                 [](TDIB& d) {
                                   ASSERT_NE(d.GetVector(), nullptr);
                                   d.Vector->LineColor(kWhite);
                                   d.Vector->FillColor(0xFF806040);
                                   d.DrawRing(20, 15, 14, 3);
                                 }},
                      TPrimitive{"DrawBorder",
                                 [](TDIB& d) {
                                   // The left and top lines fall outside the clip, which starts at
                                   // 3, 4, while the right and bottom ones near x = 19 and y = 14
                                   // cross its inside. That gives both counts something to find.
                                   DrawBorder(bsDouble, &d, {-2, -1, 20, 15}, BevelColors(0x808080, 86));
                                 }},
                      TPrimitive{"DrawClassicFrame",
                                 [](TDIB& d) {
                                   // The frame extends past the clip on all four sides, so inside
                                   // the clip it is mostly the face that is compared.
                                   DrawClassicFrame(FS_Gol3D2, &d, {-2, -1, 40, 36}, BevelColors(0x808080, 86), true);
                                 }}),
    [](const ::testing::TestParamInfo<TPrimitive>& Case) { return std::string(Case.param.Name); });

// Sums of coverage (alpha of white over black) and their centre, in image coordinates.
struct TMoments {
  double Sum = 0, X = 0, Y = 0;
};
TMoments Moments(const TDIB& D) {
  TMoments m;
  for (int y = 0; y < D.Height; ++y)
    for (int x = 0; x < D.Width; ++x) {
      // White over black makes a colour channel equal to the coverage. The alpha byte can't serve,
      // since the background is opaque already.
      const double a = Byte(At(D, x, y), 1) / 255.0;
      m.Sum += a, m.X += a * x, m.Y += a * y;
    }
  // Turns the weighted sums into the centre. Something must have been drawn: a black surface has
  // Sum 0 and would give NaN, which fails the comparisons that use it.
  m.X /= m.Sum, m.Y /= m.Sum;
  return m;
}

TEST(EngineAndSoftware, AgreeOnTheSameDiscThroughAMovedOrigin) {
  // Software pixels have their centres on whole coordinates, engine pixels span them:
  // the same disc is the engine's circle half a pixel over, half a pixel smaller.
  for (float r : {3.0f, 8.0f, 15.5f}) {
    SCOPED_TRACE(r);
    std::unique_ptr<TDIB> soft(Surface(48, 48, 0xFF000000)), vec(Surface(48, 48, 0xFF000000));
    for (TDIB* d : {soft.get(), vec.get()}) d->MoveOrigin(13, 9, CF_UpdateVector);
    soft->AADisc(kWhite, 10, 12, 0, r, 1);
    ASSERT_NE(vec->GetVector(), nullptr);
    vec->Vector->NoLine();
    vec->Vector->FillColor(kWhite);
    // For r = 3 the software rule reaches half coverage at d² = 6, a distance of about 2.45, next
    // to the engine's radius of 2.5. For 15.5 it is 14.99 against 15.
    vec->Vector->Ellipse(10.5, 12.5, r - 0.5, r - 0.5);
    int worst = 0;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 48; ++x) worst = std::max(worst, MaxChannelDiff(At(*soft, x, y), At(*vec, x, y)));
    // Single rim pixels may differ visibly because the two edge rules are not the same. Position
    // and total area are held much tighter below.
    EXPECT_LE(worst, 40);
    const TMoments a = Moments(*soft), b = Moments(*vec);
    EXPECT_NEAR(a.X, 23, 1e-3);  // origin + centre
    EXPECT_NEAR(a.Y, 21, 1e-3);
    EXPECT_NEAR(b.X, 23, 0.01);  // the engine samples its coverage
    EXPECT_NEAR(b.Y, 21, 0.01);
    // The linear edge rule gives small discs a little less area than exact coverage.
    EXPECT_NEAR(a.Sum / b.Sum, 1, r < 4 ? 0.07 : 0.01);
  }
}

TEST(FrameHitTest, AsksTheEngineInSurfaceCoordinates) {
  std::unique_ptr<TDIB> d(Surface(60, 60));
  // The frame now covers surface pixels 20 to 50 by 10 to 40, while the points below are still
  // given relative to the origin.
  d->MoveOrigin(20, 10, CF_UpdateVector);
  TFrameDesc f = RoundFrame(0, 0, 30, 30);
  for (uint8_t& c : f.CornerStyles) c = BC_Rounded_Full;
  EXPECT_TRUE(FrameHitTest(f, d.get(), 15, 15));
  EXPECT_TRUE(FrameHitTest(f, d.get(), 15, 1));
  // Fully rounded, the 30 × 30 frame is a circle of radius 15 around 15, 15. This point is 18.4
  // away from the centre, whereas 15, 1 above is only 14 away.
  EXPECT_FALSE(FrameHitTest(f, d.get(), 2, 2));  // outside the round corner
  // Taken as a surface point without the origin added, 35, 15 would lie inside the moved frame, so
  // this catches a missing shift.
  EXPECT_FALSE(FrameHitTest(f, d.get(), 35, 15));
  // A corner style of 255 leaves the frame without an outline, so not even its middle is hit.
  for (uint8_t& c : f.CornerStyles) c = 255;
  EXPECT_FALSE(FrameHitTest(f, d.get(), 15, 15));
}

// ---- borders and classic frames

const TBevelColors Bevel = BevelColors(0x00808080, 86);
// Surface pixels hold red and blue the other way round from a TColor and need a full alpha byte to
// equal what the painters write.
uint32_t Px(TColor C) { return ColorToOpaquePixel(C); }

TEST(Bevel, ColoursFollowTheLumaOfTheFace) {
  // A depth of 43 takes the face's 128 down to 85 (0x55) and up to 171 (0xAB). Brightening by 1.75
  // adds 75 and gives 203 (0xCB).
  EXPECT_FLOAT_EQ(Bevel.Depth, 86.0f * 128 / 256);  // luma 128
  EXPECT_EQ(Bevel.Shadow, 0x00555555u);             // 43 off each channel
  EXPECT_EQ(Bevel.Highlight, 0x00ABABABu);
  EXPECT_EQ(BevelBrighten(Bevel, 1.75f), 0x00CBCBCBu);  // round(75.25)
  const TBevelColors white = BevelColors(0x00FFFFFF, 100);
  EXPECT_EQ(white.Highlight, 0x00FFFFFFu);  // saturates
}

// FrameTests.cpp has a different struct of the same name. Both are in unnamed namespaces, which
// keeps the two types apart.
struct TBorderCase {
  TQuickBorderStyle Style;
  uint32_t TopLeft, Top, Bottom, BottomRight, Inner;  // pixels at (0,0), (5,0), (5,9), (9,9), (5,1)
};

class BorderTest : public ::testing::TestWithParam<TBorderCase> {};

TEST_P(BorderTest, DrawsItsLinesAndNothingElse) {
  const TBorderCase c = GetParam();
  std::unique_ptr<TDIB> d(Surface(12, 12));
  DrawBorder(c.Style, d.get(), {0, 0, 10, 10}, Bevel);
  EXPECT_EQ(At(*d, 0, 0), c.TopLeft);
  EXPECT_EQ(At(*d, 5, 0), c.Top);
  EXPECT_EQ(At(*d, 5, 9), c.Bottom);
  EXPECT_EQ(At(*d, 9, 9), c.BottomRight);
  EXPECT_EQ(At(*d, 5, 1), c.Inner);
  // A border draws lines only, so the middle keeps the background. The pixel at 10, 10 is the
  // first one past the exclusive right and bottom edges.
  EXPECT_EQ(At(*d, 5, 5), kBack);
  EXPECT_EQ(At(*d, 10, 10), kBack);
}

TEST_P(BorderTest, TheCanvasFormDrawsTheSamePixels) {
  const TBorderCase c = GetParam();
  std::unique_ptr<TDIB> d(Surface(12, 12));
  DrawBorder(c.Style, d.get(), {1, 2, 10, 11}, Bevel);
  vcl::TBitmap bitmap(12, 12);
  // The bitmap starts from the same background as the surface, so pixels the border leaves alone
  // compare equal too. Only the three colour bytes are compared; the top byte is masked off on
  // both sides.
  for (int32_t y = 0; y < 12; ++y) std::fill_n(bitmap.ScanLine(y), 12, kBack);
  DrawBorder(c.Style, bitmap.Canvas(), {1, 2, 10, 11}, Bevel);
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 12; ++x)
      ASSERT_EQ(bitmap.ScanLine(y)[x] & 0xFFFFFFu, At(*d, x, y) & 0xFFFFFFu) << x << "," << y;
}

// These are computed from Bevel at start-up, and variables in one file are initialised in the
// order of their definition, so they have to stay below it.
const uint32_t kHi = Px(Bevel.Highlight), kSh = Px(Bevel.Shadow), kCorner = Px(BevelBrighten(Bevel, 1.75f));
constexpr uint32_t kBlack = 0xFF000000;

// The brighter corner pixel sits where two highlight lines meet: top left for bsRaised, bottom
// right for bsSingle and bsDouble. The double styles add a black line inside the first. bsNone and
// bsRounded are expected to draw nothing here.
INSTANTIATE_TEST_SUITE_P(Styles, BorderTest,
                         ::testing::Values(TBorderCase{bsRaised, kCorner, kHi, kSh, kSh, kBack},
                                           TBorderCase{bsSingle, kSh, kSh, kHi, kCorner, kBack},
                                           TBorderCase{bsDouble, kSh, kSh, kHi, kCorner, kBlack},
                                           TBorderCase{bsFlatSingle, kHi, kHi, kHi, kHi, kBack},
                                           TBorderCase{bsFlatDouble, kHi, kHi, kHi, kHi, kBlack},
                                           TBorderCase{bsBlack, kBlack, kBlack, kBlack, kBlack, kBack},
                                           TBorderCase{bsNone, kBack, kBack, kBack, kBack, kBack},
                                           TBorderCase{bsRounded, kBack, kBack, kBack, kBack, kBack}));

TEST(ClassicFrame, RaisedTurnsOverWhenDown) {
  for (bool down : {false, true}) {
    std::unique_ptr<TDIB> d(Surface(10, 10));
    DrawClassicFrame(FS_Raised, d.get(), {0, 0, 10, 10}, Bevel, down);
    EXPECT_EQ(At(*d, 0, 0), down ? kSh : kHi);
    EXPECT_EQ(At(*d, 9, 9), down ? kHi : kSh);
    // Unlike DrawBorder, a classic frame paints its face as well, and the face colour is the same
    // in both states.
    EXPECT_EQ(At(*d, 5, 5), Px(Bevel.Face));
  }
}

TEST(ClassicFrame, EngravedAndFlatBorderFollowTheirRules) {
  std::unique_ptr<TDIB> up(Surface(10, 10)), down(Surface(10, 10));
  DrawClassicFrame(FS_Engraved, up.get(), {0, 0, 10, 10}, Bevel, false);
  DrawClassicFrame(FS_Engraved, down.get(), {0, 0, 10, 10}, Bevel, true);
  // Up, the frame has a shadow line outside and a second line inside it that is light at the top
  // left and dark at the bottom right. Down, the checked points of the second line turn black, and
  // the face begins at the third pixel.
  EXPECT_EQ(At(*up, 0, 0), kSh);
  EXPECT_EQ(At(*up, 1, 1), kHi);
  EXPECT_EQ(At(*up, 8, 8), kSh);
  EXPECT_EQ(At(*down, 1, 1), kBlack);
  EXPECT_EQ(At(*down, 5, 1), kBlack);
  EXPECT_EQ(At(*down, 2, 2), Px(Bevel.Face));

  // Line widths follow the main metrics, so the probes are placed in multiples of b. With b = 1
  // the black line is at 0, the light one at 1 and the face starts at 2.
  const int32_t b = windows::MainMetrics->BorderSize;
  std::unique_ptr<TDIB> flat(Surface(12, 12)), pressed(Surface(12, 12));
  DrawClassicFrame(FS_FlatBorder, flat.get(), {0, 0, 12, 12}, Bevel, false);
  DrawClassicFrame(FS_FlatBorder, pressed.get(), {0, 0, 12, 12}, Bevel, true);
  EXPECT_EQ(At(*flat, 0, 5), kBlack);
  // A factor of 1.4 on the depth of 43 adds 60 to each channel of the face, which gives 0xBCBCBC.
  EXPECT_EQ(At(*flat, b, 5), Px(BevelBrighten(Bevel, 1.4f)));
  EXPECT_EQ(At(*flat, 2 * b, 5), Px(Bevel.Face));
  EXPECT_EQ(At(*pressed, 5, b), kSh);
  EXPECT_EQ(At(*pressed, b, 5), kSh);
  EXPECT_EQ(At(*pressed, 2 * b, 2 * b), Px(Bevel.Face));
}

TEST(ClassicFrame, EveryStyleStaysInItsRectangle) {
  for (int style = 0; style <= FS_Pad2Color; ++style) {
    SCOPED_TRACE(style);
    std::unique_ptr<TDIB> d(Surface(20, 16));
    DrawClassicFrame(static_cast<TBtnFrameStyle>(style), d.get(), {2, 2, 18, 14}, Bevel, style % 2 == 0);
    int inside = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 20; ++x) {
        const bool in = x >= 2 && x < 18 && y >= 2 && y < 14;
        if (!in) {
          ASSERT_EQ(At(*d, x, y), kBack) << x << "," << y;
        }
        inside += in && At(*d, x, y) != kBack;
      }
    // Only the styles from FS_Gol3D to FS_GolFlatOld draw here; for the others the call must leave
    // the surface as it was. The check relies on the order of the enumeration, so a new classic
    // style has to go inside that range.
    EXPECT_EQ(inside > 0, style >= FS_Gol3D && style <= FS_GolFlatOld);
  }
}

// ---- colour functions

TEST(Colors, ConvertBrightenScaleAndMix) {
  // Red and blue change places and the top byte is kept, while the opaque form replaces it with
  // 0xFF.
  EXPECT_EQ(ColorToPixel(0x80112233), 0x80332211u);
  EXPECT_EQ(ColorToOpaquePixel(0x00112233), 0xFF332211u);
  // Brighten clamps each colour byte on its own and keeps the top byte: 0xF0 + 20 stops at 0xFF,
  // and 0x05 - 20 stops at 0.
  EXPECT_EQ(Brighten(0x80F00510, 20), 0x80FF1924u);
  EXPECT_EQ(Brighten(0x80F00510, -20), 0x80DC0000u);
  // ScaleColor counts 256 as one and scales the top byte too: 0x80 doubled is clamped to 0xFF, and
  // 0xFF halved is cut to 0x7F.
  EXPECT_EQ(ScaleColor(0x80402010, 512), 0xFF804020u);
  EXPECT_EQ(ScaleColor(0xFF808080, 128), 0x7F404040u);
  // The weight belongs to the first colour: 0 gives the second alone, 256 the first alone.
  EXPECT_EQ(MixColors(0xFFFFFFFF, 0x00000000, 0), 0x00000000u);
  EXPECT_EQ(MixColors(0xFFFFFFFF, 0x00000000, 256), 0xFFFFFFFFu);
  EXPECT_EQ(MixColors(0xFF0080FF, 0xFF804000, 128), 0xFF40607Fu);  // truncated halves
  // The product of 6,000,000,000 doesn't fit in 32 bits, so the multiplication has to be done
  // wider before the division.
  EXPECT_EQ(MulDiv(2000000000, 3, 4), 1500000000);
  EXPECT_EQ(Luma(0x00FFFFFF), 255);
}

TEST(Colors, HueSaturationLightnessRoundTrips) {
  // The low byte of a TColor is red, so this is pure red. Hue is a fraction of a full turn, with
  // green at 1/3 and blue at 2/3.
  const THSL red = ColorToHSL(0x000000FF);
  EXPECT_FLOAT_EQ(red.H, 0);
  EXPECT_FLOAT_EQ(red.S, 1);
  EXPECT_FLOAT_EQ(red.L, 0.5f);
  EXPECT_NEAR(ColorToHSL(0x00FF0000).H, 2.0f / 3, 1e-6);         // blue
  EXPECT_EQ(HSLToColor(0.25f, 0, 0.5f), 0x00808080u);            // no saturation: grey
  EXPECT_EQ(HSLToColor(1.0f + 1.0f / 3, 1, 0.5f), 0x0000FF00u);  // hue wraps
  // The way back must be exact to the byte, also for greys and white, which have no hue of their
  // own, and for a colour as dark as 0x010203, where a small rounding error would already show.
  for (TColor c : {0x00123456u, 0x00FF8000u, 0x00808080u, 0x00010203u, 0x00FFFFFFu}) {
    const THSL h = ColorToHSL(c);
    EXPECT_EQ(HSLToColor(h.H, h.S, h.L), c) << std::hex << c;
  }
}

}  // namespace
