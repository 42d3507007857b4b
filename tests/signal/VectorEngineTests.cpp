// The vector engine on plain pixel buffers: attachment faults, clip, winding, transform,
// hit testing, gradients, caps and the blend-mode table.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "os/Debug.h"
#include "signal/VectorEngine.h"

namespace {

using namespace agg;

// Draws with the vector engine into memory the tests own and checks the resulting 32-bit words.
// TCanvas joins an engine to a buffer filled with kBack, so a pixel counts as drawn when its word
// differs from that colour. Most tests set engine state, draw one shape, then look at single
// pixels, the number of changed ones, or whether anything changed outside a box. The gradient
// tests instead draw the same disc with a used engine, a new engine and cairo directly, and
// require identical pixels. State set on an engine stays for later calls, so the order of calls
// matters.
constexpr uint32_t kBack = 0xFF204080;  // R 0x20, G 0x40, B 0x80, opaque

// A W × H surface of kBack words and an engine attached to it.
struct TCanvas {
  // The engine draws straight into Pixels through the pointer given to Attach, so the vector must
  // not be resized afterwards. Rows are W * 4 bytes with no padding.
  TCanvas(int32_t W, int32_t H) : Width(W), Height(H), Pixels(static_cast<size_t>(W * H), kBack) {
    Engine = AggCreateInstance();
    Engine->Attach(Pixels.data(), W, H, W * 4);
  }
  // The destructor's body runs before the members are destroyed, so the engine is released while
  // its pixels still exist.
  ~TCanvas() { Engine->Release(); }
  // A copy would hold the same Engine pointer and release it a second time, while that engine
  // still drew into the first canvas's pixels.
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // X and Y are not checked and must lie inside the surface.
  uint32_t At(int32_t X, int32_t Y) const { return Pixels[static_cast<size_t>(Y * Width + X)]; }
  // A pixel painted with exactly kBack does not count, so tests that rely on this use other
  // colours.
  int Changed() const {
    int n = 0;
    for (uint32_t p : Pixels) n += p != kBack;
    return n;
  }
  // The box is half-open: X1 and Y1 belong to it, X2 and Y2 do not.
  bool ChangedOutside(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) const {
    for (int32_t y = 0; y < Height; ++y)
      for (int32_t x = 0; x < Width; ++x)
        if ((x < X1 || x >= X2 || y < Y1 || y >= Y2) && At(x, y) != kBack) return true;
    return false;
  }

  int32_t Width, Height;
  std::vector<uint32_t> Pixels;
  TVectorEngine* Engine;
};

// C counts bytes from the lowest: 0 is blue, 1 green, 2 red and 3 alpha. For kBack, channel 0 is
// 0x80 and channel 2 is 0x20.
int Channel(uint32_t P, int C) { return static_cast<int>((P >> (8 * C)) & 0xFF); }

TEST(VectorEngine, UnusablePixelsDrawNothingAndSaySo) {
  std::vector<uint32_t> pixels(64 * 8 + 1, kBack);
  struct TCase {
    const char* Name;
    void* Bits;
    int32_t Width, Height, Stride;
  };
  auto* odd = reinterpret_cast<uint8_t*>(pixels.data()) + 1;
  // Strides are in bytes, and 8 pixels need 32. The stride of 30 is no multiple of 4, while 16 is
  // one but too short. For the width of 40000 the stride fits, so the size alone is refused; the
  // buffer is far smaller than that, which is fine only while nothing is drawn.
  const TCase cases[] = {{"null", nullptr, 8, 8, 32},
                         {"misaligned", odd, 8, 8, 32},
                         {"odd stride", pixels.data(), 8, 8, 30},
                         {"short rows", pixels.data(), 8, 8, 16},
                         {"too wide", pixels.data(), 40000, 1, 160000},
                         {"empty", pixels.data(), 0, 8, 32}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TVectorEngine* e = AggCreateInstance();
    // The capture has to exist before Attach, which reports the problem. Exactly one message is
    // expected per failed attachment.
    os::TDebugCapture capture;
    e->Attach(c.Bits, c.Width, c.Height, c.Stride);
    EXPECT_FALSE(e->CanDraw());
    ASSERT_EQ(capture.Messages().size(), 1u);
    EXPECT_NE(capture.Messages()[0].find("nothing is drawn"), std::string::npos);
    // Drawing calls on an engine without a usable surface must be harmless, so callers need not
    // test CanDraw first.
    e->FillColor(0xFFFFFFFF);
    e->Rectangle(0, 0, 8, 8);
    for (uint32_t p : pixels) ASSERT_EQ(p, kBack);
    // A good surface afterwards draws again.
    e->Attach(pixels.data(), 8, 8, 32);
    EXPECT_TRUE(e->CanDraw());
    e->Release();
  }
}

TEST(VectorEngine, DrawingStaysInsideTheClipBox) {
  TCanvas c(32, 32);
  c.Engine->ClipBox(5, 6, 20, 17);
  // Without the outline only the fill is drawn. The rectangle reaches well past the clip box, so
  // the box alone decides the edges.
  c.Engine->NoLine();
  c.Engine->FillColor(0xFFFFFFFF);
  c.Engine->Rectangle(-10, -10, 50, 50);
  EXPECT_FALSE(c.ChangedOutside(5, 6, 20, 17));
  // The box is half-open, so it holds 20 - 5 = 15 columns and 17 - 6 = 11 rows, all fully covered.
  EXPECT_EQ(c.Changed(), 15 * 11);
  // A box beyond the surface is cut to it.
  c.Engine->ClipBox(-100, -100, 1000, 1000);
  c.Engine->Rectangle(-10, -10, 50, 50);
  // Reaching all 1024 pixels also shows that a new clip box replaces the former one; an
  // intersection would have left 165.
  EXPECT_EQ(c.Changed(), 32 * 32);
}

TEST(VectorEngine, SubPathsOfOppositeDirectionCutHoles) {
  // The outer ellipse has direction 1. An inner one with 0 cancels its winding and leaves a hole;
  // with 1 the windings add up and the middle is filled.
  for (int32_t inner : {0, 1}) {
    TCanvas c(40, 40);
    c.Engine->LineColor(0xFFFFFFFF);
    c.Engine->ResetPath();
    c.Engine->AddEllipse(20, 20, 15, 15, 1);
    c.Engine->AddEllipse(20, 20, 8, 8, inner);
    c.Engine->DrawPath(dpFillWithLineColor);
    // Pixel (31, 20) lies about 11.5 from the centre, between the radii 8 and 15, so it is covered
    // in both cases.
    EXPECT_EQ(c.At(20 + 11, 20), 0xFFFFFFFFu) << "the ring itself, with the line colour";
    EXPECT_EQ(c.At(20, 20) == kBack, inner == 0) << "a hole only when the directions differ";
    EXPECT_EQ(c.At(1, 1), kBack);
  }
}

TEST(VectorEngine, TransformStepsApplyAfterTheTransformSoFar) {
  TCanvas c(40, 40);
  c.Engine->NoLine();
  c.Engine->FillColor(0xFFFFFFFF);
  c.Engine->Translate(5, 0);
  c.Engine->Scale(2, 2);  // (x + 5) × 2
  c.Engine->Rectangle(0, 0, 5, 5);
  // The x range 0 to 5 becomes (0 + 5) * 2 = 10 to (5 + 5) * 2 = 20, and y becomes 0 to 10, which
  // makes 100 pixels. In the opposite order x would run from 5 to 15.
  EXPECT_FALSE(c.ChangedOutside(10, 0, 20, 10));
  EXPECT_EQ(c.Changed(), 100);
  c.Engine->ResetTransform();
  c.Engine->ShadowOffset(25, 25);
  c.Engine->Rectangle(0, 0, 5, 5);
  // The shadow offset moves the shape itself to 25..30 on both axes. Pixel (2, 2) is still
  // background because the first rectangle began at column 10.
  EXPECT_EQ(c.At(27, 27), 0xFFFFFFFFu);
  EXPECT_EQ(c.At(2, 2), kBack);
}

TEST(VectorEngine, HitTestFollowsTheCurrentPathAndItsHoles) {
  TCanvas c(8, 8);
  c.Engine->Translate(100, 50);  // hit points are in the path's coordinates
  c.Engine->ResetPath();
  c.Engine->AddEllipse(0, 0, 20, 10, 1);
  c.Engine->AddEllipse(0, 0, 5, 5, 0);
  // The point lies between the ellipses: inside the outer radius of 20, outside the inner 5. The
  // path is centred at (100, 50) on the surface, far outside its 8 by 8 pixels, so hits do not
  // depend on what is visible.
  EXPECT_NE(c.Engine->HitTest(12, 0, 0), 0);
  EXPECT_EQ(c.Engine->HitTest(0, 0, 0), 0);   // the hole
  EXPECT_EQ(c.Engine->HitTest(0, 12, 0), 0);  // outside
  // Building and testing a path must not paint it.
  EXPECT_EQ(c.Changed(), 0);
}

TEST(VectorEngine, LinearGradientRunsThroughItsTable) {
  TCanvas c(256, 4);
  TGradientEntry* table = c.Engine->GradientTable(1);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(c.Engine->GradientTable(GradientTableCount), nullptr);
  EXPECT_EQ(c.Engine->GradientTable(-1), nullptr);
  // Entries hold channels in 1/128 steps, so full intensity is 255 * 128 = 32640. The first field
  // is blue and the third red, which is why red falls as i grows.
  for (int i = 0; i < GradientTableSize; ++i) {
    const auto v = static_cast<uint16_t>(i * 128);
    table[i] = {v, 0, static_cast<uint16_t>(32640 - i * 128), 32640};  // red to blue
  }
  // The last argument names the table, here the one filled above. The gradient is 256 long, so
  // each pixel advances it by about one entry: x = 64 has red near 191 and blue near 64.
  c.Engine->LinearGradient(0, 0, 256, 0, 1);
  c.Engine->NoLine();
  c.Engine->Rectangle(0, 0, 256, 4);
  for (int x : {0, 64, 128, 200, 255}) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(Channel(c.At(x, 2), 2), 255 - x, 3);
    EXPECT_NEAR(Channel(c.At(x, 2), 0), x, 3);
    EXPECT_EQ(Channel(c.At(x, 2), 3), 255);
  }
}

// ---- gradients kept between drawings: each fill shows the gradient as it is now

struct TShade {
  int32_t Kind;  // 0 linear, 1 radial
  // Linear: start x, y, then end x, y. Radial: centre x, y and radius, with the fourth value
  // unused.
  double Points[4];
  uint32_t From, To;
};

void FillTable(TGradientEntry* Table, uint32_t From, uint32_t To) {
  for (int i = 0; i < GradientTableSize; ++i) {
    uint16_t v[4];
    for (int c = 0; c < 4; ++c) {
      const double a = Channel(From, c), b = Channel(To, c);
      // Interpolates in doubles and rounds once. With alpha running from 255 to 128, entry 51 is
      // 229.6 * 128 = 29388.8, stored as 29389. The colours are not multiplied by alpha.
      v[c] = static_cast<uint16_t>(std::lrint((a + (b - a) * i / 255.0) * 128));
    }
    Table[i] = {v[0], v[1], v[2], v[3]};
  }
}

// A disc through the shade at (X, Y) of the surface, the engine moved there.
void ShadedDisc(TVectorEngine* E, const TShade& S, double X, double Y) {
  // Overwrites table 0 in place. The engine gets the same table number each time, so it must
  // notice that the contents have changed.
  FillTable(E->GradientTable(0), S.From, S.To);
  // Translate adds to the transform so far, so without the reset a second disc would land at the
  // sum of both offsets.
  E->ResetTransform();
  E->Translate(X, Y);
  if (S.Kind == 0)
    E->LinearGradient(S.Points[0], S.Points[1], S.Points[2], S.Points[3], 0);
  else
    E->RadialGradient(S.Points[0], S.Points[1], S.Points[2], 0);
  E->NoLine();
  // The disc spans 3.25 to 27.75 and fits a 32 by 32 tile. The fractional radius gives partly
  // covered edge pixels, which are compared as well.
  E->Ellipse(15.5, 15.5, 12.25, 12.25);
}

// The same disc drawn by cairo itself, the table's 256 stops added as the engine hands them on.
void CairoDisc(TCanvas& C, const TShade& S) {
  // Cairo writes directly into the canvas's pixels; the canvas's own engine stays idle.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(C.Pixels.data()),
                                                                 CAIRO_FORMAT_ARGB32, C.Width, C.Height, C.Width * 4);
  cairo_t* c = cairo_create(surface);
  cairo_pattern_t* p =
      S.Kind == 0 ? cairo_pattern_create_linear(S.Points[0], S.Points[1], S.Points[2], S.Points[3])
                  : cairo_pattern_create_radial(S.Points[0], S.Points[1], 0, S.Points[0], S.Points[1], S.Points[2]);
  TGradientEntry table[GradientTableSize];
  FillTable(table, S.From, S.To);
  for (int i = 0; i < GradientTableSize; ++i) {
    // Maps a table value to cairo's 0 to 1 range: 32640 becomes 1 and 16384 becomes 128 / 255.
    constexpr double k = 1.0 / 32640.0;
    cairo_pattern_add_color_stop_rgba(p, i / 255.0, table[i].R * k, table[i].G * k, table[i].B * k, table[i].A * k);
  }
  // Beyond the last stop the end colour continues. The radial shade needs this: its centre is 3.5
  // above the disc's, so the disc reaches 15.75 from it, past the radius of 14.
  cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
  cairo_set_source(c, p);
  cairo_arc(c, 15.5, 15.5, 12.25, 0, 2 * M_PI);
  cairo_fill(c);
  cairo_pattern_destroy(p);
  cairo_destroy(c);
  cairo_surface_destroy(surface);
}

const TShade FirstShade{0, {0, 3, 0, 28}, 0xFFE0C040, 0x80202060};

class GradientChange : public testing::TestWithParam<TShade> {};

// After a first shade has been drawn (and kept), a changed one at another place draws as a
// fresh engine draws it, and as cairo draws the same disc directly.
TEST_P(GradientChange, DrawsAsAFreshEngineAndAsCairoDirectly) {
  // kept has room for two tiles side by side; the other two canvases hold one each.
  TCanvas kept(64, 32), fresh(32, 32), direct(32, 32);
  ShadedDisc(kept.Engine, FirstShade, 0, 0);
  ShadedDisc(kept.Engine, GetParam(), 32, 0);
  // Switching back to the first shade draws over the left tile only, and must leave the right
  // tile, the one compared, as it was.
  ShadedDisc(kept.Engine, FirstShade, 0, 0);
  ShadedDisc(fresh.Engine, GetParam(), 0, 0);
  CairoDisc(direct, GetParam());
  int differ = 0, fromCairo = 0;
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x) {
      differ += kept.At(x + 32, y) != fresh.At(x, y);
      fromCairo += fresh.At(x, y) != direct.At(x, y);
    }
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(fromCairo, 0);
  // The disc's area is about 471 pixels. This keeps the comparisons from passing on canvases where
  // nothing was drawn.
  EXPECT_GT(fresh.Changed(), 400);
}

// Each linear entry after the first changes one aspect of FirstShade, so a kept gradient reused
// without comparing that aspect would show the old colours.
INSTANTIATE_TEST_SUITE_P(Shades, GradientChange,
                         testing::Values(FirstShade,                                              // the same
                                         TShade{0, {0, 3, 0, 28}, 0xFFE0C041, 0x80202060},        // one channel
                                         TShade{0, {0, 3, 0, 28}, 0xFFE0C040, 0x81202060},        // alpha
                                         TShade{0, {0, 2, 0, 28}, 0xFFE0C040, 0x80202060},        // a point
                                         TShade{0, {3, 0, 28, 0}, 0xFFE0C040, 0x80202060},        // the direction
                                         TShade{1, {15.5, 12, 14, 0}, 0xFFE0C040, 0x80202060}));  // radial

TEST(VectorEngine, CapsExtendTheLineEnds) {
  struct TCap {
    int32_t Cap;
    bool Beyond;  // a pixel past the end, within half the width, is covered
  };
  for (const TCap t : {TCap{0, false}, TCap{1, true}, TCap{2, true}}) {
    TCanvas c(40, 20);
    c.Engine->LineColor(0xFFFFFFFF);
    c.Engine->LineWidth(6);
    c.Engine->LineCap(t.Cap);
    c.Engine->Line(10, 10, 30, 10);
    EXPECT_EQ(c.At(20, 10), 0xFFFFFFFFu);
    // The line ends at x = 30 and covers y from 7 to 13. Pixel (30, 9) starts right at that end,
    // so a flat cap leaves it alone and a cap reaching 3 further covers it.
    EXPECT_EQ(c.At(30, 9) != kBack, t.Beyond) << "cap " << t.Cap;
  }
}

TEST(VectorEngine, ApproximationScaleSetsTheCurveTolerance) {
  TCanvas c(4, 4);
  EXPECT_EQ(c.Engine->ApproximationScale(), 1);
  c.Engine->SetApproximationScale(0.75);
  EXPECT_EQ(c.Engine->ApproximationScale(), 0.75);
  // Zero and negative scales are ignored, and the last valid value stays.
  c.Engine->SetApproximationScale(0);
  c.Engine->SetApproximationScale(-2);
  EXPECT_EQ(c.Engine->ApproximationScale(), 0.75);
}

struct TBlendCase {
  int32_t Mode;
  uint32_t Want;  // over kBack of an opaque 0xFF806040
};

class BlendModeTest : public ::testing::TestWithParam<TBlendCase> {};

TEST_P(BlendModeTest, CombinesUnderTheShapeAndLeavesTheRestAlone) {
  const TBlendCase t = GetParam();
  TCanvas c(16, 16);
  c.Engine->SetBlendMode(t.Mode);
  c.Engine->NoLine();
  // The source is opaque and the rectangle lies on pixel borders, so pixel (8, 8) shows the mode's
  // formula without any edge coverage mixed in.
  c.Engine->FillColor(0xFF806040);
  c.Engine->Rectangle(4, 4, 12, 12);
  // The last two cases are no valid modes and must behave as bmNormal, so the message uses that
  // name instead of indexing outside BlendModeNames.
  EXPECT_FALSE(c.ChangedOutside(4, 4, 12, 12)) << BlendModeNames[t.Mode < 0 || t.Mode >= bmCount ? bmNormal : t.Mode];
  for (int ch = 0; ch < 4; ++ch) EXPECT_NEAR(Channel(c.At(8, 8), ch), Channel(t.Want, ch), 1) << "channel " << ch;
}

// Want follows from each channel: multiply gives red 0x80 * 0x20 / 255 = 0x10, difference 0x80 -
// 0x20 = 0x60, and minus takes the source from the background and stops at 0. Invert ignores the
// source colour: 255 - 0x20 = 0xDF.
INSTANTIATE_TEST_SUITE_P(Modes, BlendModeTest,
                         ::testing::Values(TBlendCase{bmClear, 0x00000000}, TBlendCase{bmSource, 0xFF806040},
                                           TBlendCase{bmDestination, kBack}, TBlendCase{bmSourceOver, 0xFF806040},
                                           TBlendCase{bmDestinationOver, kBack}, TBlendCase{bmSourceIn, 0xFF806040},
                                           TBlendCase{bmDestinationOut, 0x00000000}, TBlendCase{bmPlus, 0xFFA0A0C0},
                                           TBlendCase{bmMinus, 0xFF000040}, TBlendCase{bmMultiply, 0xFF101820},
                                           TBlendCase{bmScreen, 0xFF9088A0}, TBlendCase{bmDifference, 0xFF602040},
                                           TBlendCase{bmInvert, 0xFFDFBF7F}, TBlendCase{bmNormal, 0xFF806040},
                                           TBlendCase{bmCount, 0xFF806040}, TBlendCase{-1, 0xFF806040}));

TEST(VectorEngine, EveryBlendModeKeepsOutsideAPartlyCoveredShape) {
  for (int32_t mode = 0; mode < bmCount; ++mode) {
    SCOPED_TRACE(BlendModeNames[mode]);
    TCanvas c(24, 24);
    c.Engine->SetBlendMode(mode);
    c.Engine->LineColor(0x80FFFFFF);
    c.Engine->LineWidth(2.5);
    c.Engine->FillColor(0x80FF8000);
    c.Engine->Ellipse(12, 12, 6.3, 6.3);
    // Half the line width added to the radius gives 6.3 + 1.25 = 7.55, so the shape spans 4.45 to
    // 19.55 and stays in the box. Some compositing operators, such as cairo's IN, also clear what
    // lies outside the shape; here that must not reach the surface.
    EXPECT_FALSE(c.ChangedOutside(4, 4, 21, 21));
  }
}

}  // namespace
