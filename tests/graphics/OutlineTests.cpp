// Frame outlines and the surface's engine attachment, through a recording engine: the
// path commands, corner-style resolution, the 2^−16 rule, origin, clip and gradients.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "graphics/DIBmp.h"
#include "graphics/Primitives.h"
#include "graphics/RecordingEngine.h"
#include "windows/QuickDispMetrics.h"

namespace {

using namespace graphics;
using enginetest::TCall;
using enginetest::TRecordingEngine;

// Gives the tests a 64 by 48 surface of 32-bit pixels whose vector engine only records its calls.
// A test clears the recording, draws, then compares the names and arguments of what was recorded.
class OutlineTest : public ::testing::Test {
 protected:
  OutlineTest() : Surface(64, 48, 32, true) {}
  TRecordingEngine* Engine() {
    // Called for its effect: it attaches an engine if the surface has none yet, which is then read
    // through the static Last. A test that attaches another surface moves Last to that one's
    // engine.
    Surface.GetVector();
    return TRecordingEngine::Last;
  }
  // The path commands of drawing Frame's outline.
  std::vector<TCall> PathOf(const TFrameDesc& Frame) {
    // Earlier calls, including those made on attaching, would otherwise shift the indices the
    // tests use. Only then drops everything that is not a path command.
    Engine()->Calls.clear();
    // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void.
    EXPECT_TRUE(DrawFrameShape(Frame, &Surface));
    return Engine()->Only({"ResetPath", "MoveTo", "LineTo", "CubicCurveTo", "ClosePolygon"});
  }
  // Corners run clockwise from the top left: top left, top right, bottom right, bottom left. Pass
  // at most four; corners left out keep the default style of TFrameDesc.
  static TFrameDesc Frame(float L, float T, float R, float B, std::initializer_list<uint8_t> Corners,
                          const windows::TDispMetrics* M = nullptr) {
    TFrameDesc f;
    f.Left = L, f.Top = T, f.Right = R, f.Bottom = B;
    int i = 0;
    for (uint8_t c : Corners) f.CornerStyles[i++] = c;
    f.Metrics = M;
    return f;
  }
  static std::vector<std::string> Names(const std::vector<TCall>& Calls) {
    std::vector<std::string> out;
    for (const TCall& c : Calls) out.push_back(c.Name);
    return out;
  }

  // Must stay ahead of Surface: members are built in this order and destroyed in reverse, so the
  // factory is there for the whole life of the surface.
  enginetest::TRecordingFactory Factory;
  TDIB Surface;
};

TEST_F(OutlineTest, SquareCornersMakeAPlainRectangle) {
  // Four sides but three LineTo: the path starts at the top left, goes clockwise, and ClosePolygon
  // supplies the left side. Corners of zero size add no curves.
  const auto path = PathOf(Frame(2, 3, 30, 20, {BC_Square, BC_Square, BC_Square, BC_Square}));
  EXPECT_EQ(Names(path),
            (std::vector<std::string>{"ResetPath", "MoveTo", "LineTo", "LineTo", "LineTo", "ClosePolygon"}));
  EXPECT_EQ(path[1].Args, (std::vector<double>{2, 3}));
  EXPECT_EQ(path[2].Args, (std::vector<double>{30, 3}));
  EXPECT_EQ(path[3].Args, (std::vector<double>{30, 20}));
  EXPECT_EQ(path[4].Args, (std::vector<double>{2, 20}));
}

TEST_F(OutlineTest, FullRoundingOfASquareIsACircleOfFourQuarters) {
  const auto path = PathOf(Frame(0, 0, 20, 20, {BC_Rounded_Full, BC_Rounded_Full, BC_Rounded_Full, BC_Rounded_Full}));
  // Radius 10 is half of 20, so neighbouring corners meet and the straight pieces between them
  // have no length. That is why no LineTo appears.
  ASSERT_EQ(Names(path), (std::vector<std::string>{"ResetPath", "MoveTo", "CubicCurveTo", "CubicCurveTo",
                                                   "CubicCurveTo", "CubicCurveTo", "ClosePolygon"}));
  // The path starts at the lower end of the top left corner, at Left and Top + RadiusY.
  EXPECT_EQ(path[1].Args, (std::vector<double>{0, 10}));
  // The factor is 1 − 4(√2 − 1)/3, the usual cubic approximation of a quarter circle, so k is
  // about 4.477.
  const double k = 10 * 0.4477152501692064;  // the control points' distance from the corner
  // Each row holds two control points and the end point. The first curve leaves (0, 10), is
  // steered by (0, 4.477) and (4.477, 0), and ends at (10, 0).
  const std::vector<std::vector<double>> curves = {
      {0, k, k, 0, 10, 0}, {20 - k, 0, 20, k, 20, 10}, {20, 20 - k, 20 - k, 20, 10, 20}, {k, 20, 0, 20 - k, 0, 10}};
  for (size_t i = 0; i < curves.size(); ++i)
    for (size_t j = 0; j < 6; ++j) EXPECT_NEAR(path[2 + i].Args[j], curves[i][j], 1e-5) << i << "," << j;
}

TEST_F(OutlineTest, InwardArrowsNarrowTheOutlineFromTheLeft) {
  TShapeOutline o;
  ASSERT_TRUE(ResolveFrameShape(Frame(0, 0, 40, 20, {BC_Arrow_In_H, BC_Square, BC_Square, BC_Arrow_In_H}), o));
  // 10 is half the height; −3.709 rounds to −4, which gives −3.85. A negative radius makes the
  // corner point outwards from the narrowed edge.
  const float rx = -4 + 0.15f;  // round(10 × −0.3709171875) + 0.15
  EXPECT_FLOAT_EQ(o.RadiusX[0], rx);
  // Corners 0 and 3 share the left edge, yet it moves by 3.85 once, not twice. The right edge
  // stays, since its corners are square.
  EXPECT_FLOAT_EQ(o.Left, -rx);
  EXPECT_FLOAT_EQ(o.Right, 40);
  EXPECT_EQ(o.Kind[0], 4);
  // Index 0 is ResetPath and 1 is MoveTo. Argument 4 of a curve is the x of its end point, here
  // 3.85 − 3.85 = 0.
  const auto path = PathOf(Frame(0, 0, 40, 20, {BC_Arrow_In_H, BC_Square, BC_Square, BC_Arrow_In_H}));
  EXPECT_EQ(path[1].Name, "MoveTo");
  EXPECT_NEAR(path[1].Args[0], -rx, 1e-6);  // the narrowed left edge
  EXPECT_NEAR(path[1].Args[1], 10, 1e-6);
  // The corner reaches back to the requested left edge.
  EXPECT_NEAR(path[3].Args[4], 0, 1e-6);
}

TEST_F(OutlineTest, SegmentsWithinTwoToTheMinusSixteenAreDropped) {
  struct TCase {
    float Radius;
    size_t Curves;
  };
  // The limit is inclusive: a radius of exactly OutlineEpsilon gives no curve, twice that gives
  // one.
  for (const TCase c : {TCase{OutlineEpsilon, 0}, TCase{2 * OutlineEpsilon, 1}}) {
    // Filled in by hand and passed straight to BuildOutline, so that no style rule alters the tiny
    // radius.
    TShapeOutline o;
    o.Right = 10;
    o.Bottom = 10;
    o.RadiusX[0] = o.RadiusY[0] = c.Radius;
    o.Kind[0] = 1;
    Engine()->Calls.clear();
    Surface.BuildOutline(o);
    EXPECT_EQ(Engine()->Only({"CubicCurveTo"}).size(), c.Curves) << c.Radius;
    // Top, right and bottom; the left side is again left to closing the polygon.
    EXPECT_EQ(Engine()->Only({"LineTo"}).size(), 3u);
  }
}

// One style in a W by H frame at Factor times 96 PPI, with the radii, kind and curvature expected
// at all four corners.
struct TStyleCase {
  uint8_t Style;
  float W, H, Factor;
  float RX, RY;
  uint8_t Kind;
  float C;
};

class CornerStyleTest : public ::testing::TestWithParam<TStyleCase> {};

TEST_P(CornerStyleTest, ResolvesRadiiKindAndCurvature) {
  const TStyleCase c = GetParam();
  windows::TDispMetrics m;
  // Only PPI varies, 1.5 giving 144; the true density stays 96.
  m.SetPPI(static_cast<int32_t>(std::lrint(96 * c.Factor)), 96);
  TFrameDesc f;
  f.Right = c.W;
  f.Bottom = c.H;
  // One expectation can serve four corners only for styles that leave the edges alone. Inward
  // arrows move them and have tests of their own.
  for (uint8_t& s : f.CornerStyles) s = c.Style;
  f.Metrics = &m;
  TShapeOutline o;
  ASSERT_TRUE(ResolveFrameShape(f, o));
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(o.RadiusX[i], c.RX) << i;
    EXPECT_FLOAT_EQ(o.RadiusY[i], c.RY) << i;
    EXPECT_EQ(o.Kind[i], c.Kind);
    EXPECT_FLOAT_EQ(o.Curvature[i], c.C);
  }
}

// For Pad_Soft half the shorter side is 10 and px(1) at factor 2 is 2, leaving 8. The V styles use
// a 20 by 40 frame, so Arrow_Out swaps its radii from 8, 10 to 10, 8. Style 200 still resolves to
// a shape, with zero radii, unlike 255 in all corners.
INSTANTIATE_TEST_SUITE_P(Styles, CornerStyleTest,
                         ::testing::Values(TStyleCase{BC_Rounded_Medium, 40, 20, 2, 7, 7, 1, 1},
                                           TStyleCase{BC_Rounded_Light, 40, 20, 1.5f, 0.5f, 0.5f, 1, 1},
                                           TStyleCase{BC_Balloon_Full, 40, 20, 1, 20, 10, 1, 0.5f},
                                           TStyleCase{BC_Pad_Soft, 40, 20, 2, 8, 8, 12, 0.92f},  // m − px(1)
                                           TStyleCase{BC_Pad_Full, 40, 20, 1, 9, 9, 13, 0.76f},
                                           TStyleCase{BC_Pad_Cut, 40, 20, 1, 4, 4, 12, 1.0f / 3},
                                           TStyleCase{BC_Bulge_H, 40, 20, 1.5f, 6, 10, 1, 2.0f / 3},  // px(4) = 6
                                           TStyleCase{BC_Drop_H, 40, 20, 1, 20.0f / 3, 10, 1, 1},
                                           TStyleCase{BC_Bean_Alt_H, 60, 40, 1.5f, 16.5f, 16.5f, 1, 0.15f},
                                           TStyleCase{BC_Cushion_Medium_H, 40, 20, 1, 5, 10, 1, 0.1f},
                                           TStyleCase{BC_Arrow_Out_H, 40, 20, 1, 8, 10, 2, 0.225f},  // round(8.24)
                                           TStyleCase{BC_Arrow_Out_V, 20, 40, 1, 10, 8, 3, 0.225f},
                                           TStyleCase{BC_Skew_H, 40, 20, 1, 20 * 0.6590990257655f, 20, 8, 0.3f},
                                           TStyleCase{BC_AltSkew_V, 20, 40, 1, 20, 20 * 0.712132034354f, 11, 0.3f},
                                           TStyleCase{BC_SharpSkew_H, 40, 20, 1, 10, 20, 0, 1},
                                           TStyleCase{200, 40, 20, 1, 0, 0, 0, 1}));  // outside the enumeration: square

TEST(CornerStyles, LaterCornersSeeTheNarrowedOutline) {
  TFrameDesc f;
  f.Right = 40;
  f.Bottom = 20;
  // Corner 0 moves the left edge to 3.85 before corner 1 is resolved, so the skew works from a
  // width of 36.15 instead of 40, and its RadiusY is about 23.83.
  const uint8_t corners[4] = {BC_Arrow_In_H, BC_Skew_V, BC_Square, BC_Arrow_In_H};
  std::copy(corners, corners + 4, f.CornerStyles);
  TShapeOutline o;
  ASSERT_TRUE(ResolveFrameShape(f, o));
  EXPECT_FLOAT_EQ(o.RadiusX[1], 40 - 3.85f);
  EXPECT_FLOAT_EQ(o.RadiusY[1], (40 - 3.85f) * 0.6590990257655f);
  // Vertical arrows narrow from the top and the bottom.
  const uint8_t vertical[4] = {BC_Arrow_In_V, BC_Arrow_In_V, BC_Arrow_In_V, BC_Arrow_In_V};
  std::copy(vertical, vertical + 4, f.CornerStyles);
  f.Right = 20;
  f.Bottom = 40;
  ASSERT_TRUE(ResolveFrameShape(f, o));
  EXPECT_FLOAT_EQ(o.Top, 3.85f);
  EXPECT_FLOAT_EQ(o.Bottom, 40 - 3.85f);
  // No outline at all.
  std::fill(f.CornerStyles, f.CornerStyles + 4, uint8_t{255});
  EXPECT_FALSE(ResolveFrameShape(f, o));
}

TEST_F(OutlineTest, TheEngineStartsOnTheSurfaceWithItsOriginAndClip) {
  TDIB d(40, 30, 32, true);
  // Origin and clip are set before any engine exists; the surface keeps them and hands them over
  // on attaching.
  d.MoveOrigin(5, 3);
  d.SetClipRect({1, 2, 10, 12});
  d.GetVector();
  TRecordingEngine* e = TRecordingEngine::Last;
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Names(), (std::vector<std::string>{"Attach", "ClipBox", "ResetTransform", "Translate"}));
  // 160 is the row size in bytes, 40 pixels of 4.
  EXPECT_EQ(e->Calls[0].Args, (std::vector<double>{1, 40, 30, 160}));
  // The clip is given relative to the origin and reaches the engine in image coordinates: 1 + 5, 2
  // + 3, 10 + 5, 12 + 3.
  EXPECT_EQ(e->Calls[1].Args, (std::vector<double>{6, 5, 15, 15}));
  EXPECT_EQ(e->Calls[3].Args, (std::vector<double>{5, 3}));

  // The clip follows, the origin when asked, and a new image re-attaches.
  e->Calls.clear();
  d.SetClipRect({0, 0, 4, 4});
  d.MoveOrigin(2, 2, CF_UpdateVector);
  d.SetSize(20, 10, 32);
  // The first call comes from SetClipRect, the next two from MoveOrigin, the remaining five from
  // SetSize, which ends by opening the clip to the whole new image.
  EXPECT_EQ(e->Names(), (std::vector<std::string>{"ClipBox", "ResetTransform", "Translate", "Attach", "ClipBox",
                                                  "ResetTransform", "Translate", "ClipBox"}));
  // The moves add up, 5 + 2 and 3 + 2. ResetTransform comes first, so the full origin is sent
  // rather than the step.
  EXPECT_EQ(e->Calls[2].Args, (std::vector<double>{7, 5}));
  EXPECT_EQ(e->Calls.back().Args, (std::vector<double>{0, 0, 20, 10}));

  // Rotation and scaling about a point, in the surface's coordinates.
  e->Calls.clear();
  d.RotateAround(10, 20, 0.5, 1, 2);
  d.ScaleAround(10, 20, 2, 3);
  // Read back instead of assumed, because SetSize came after the last move.
  const double ox = d.OriginX, oy = d.OriginY;
  EXPECT_EQ(e->Names(),
            (std::vector<std::string>{"Translate", "Rotate", "Translate", "Translate", "Scale", "Translate"}));
  EXPECT_EQ(e->Calls[0].Args, (std::vector<double>{-(ox + 10), -(oy + 20)}));
  // The last two arguments of RotateAround shift the result: 10 + 1 and 20 + 2 on the way back
  // from the centre.
  EXPECT_EQ(e->Calls[2].Args, (std::vector<double>{ox + 11, oy + 22}));
  EXPECT_EQ(e->Calls[4].Args, (std::vector<double>{2, 3}));
  d.ReleaseVector();
  EXPECT_EQ(d.Vector, nullptr);
}

TEST_F(OutlineTest, ApproximationScaleFollowsTheMainTrueDensity) {
  struct TCase {
    int32_t TruePPI;
    double Scale;  // 0: none set
  };
  // MainMetrics is shared by the whole program, so its densities are kept here and put back at the
  // end.
  const int32_t ppi = windows::MainMetrics->PPI, truePPI = windows::MainMetrics->TruePPI;
  // Where a scale is set it equals 288 / TruePPI: 288 / 384 = 0.75. PPI stays 96 throughout, which
  // shows that the true density decides.
  for (const TCase c : {TCase{96, 0}, TCase{144, 0}, TCase{288, 1.0}, TCase{384, 0.75}}) {
    windows::MainMetrics->SetPPI(96, c.TruePPI);
    // A new surface for each case, since the scale is looked for among the calls made on
    // attaching.
    TDIB d(4, 4, 32, true);
    d.GetVector();
    const auto set = TRecordingEngine::Last->Only({"SetApproximationScale"});
    if (c.Scale == 0) {
      EXPECT_TRUE(set.empty()) << c.TruePPI;
    } else {
      ASSERT_EQ(set.size(), 1u);
      EXPECT_DOUBLE_EQ(set[0].Args[0], c.Scale);
    }
  }
  windows::MainMetrics->SetPPI(ppi, truePPI);
}

TEST_F(OutlineTest, RingsAreAFilledBandThenAFace) {
  Engine()->Calls.clear();
  Surface.DrawRing(10, 12, 8, 3);
  const auto calls = Engine()->Calls;
  ASSERT_EQ(Names(calls), (std::vector<std::string>{"ResetPath", "AddEllipse", "AddEllipse", "DrawPath", "ResetPath",
                                                    "AddEllipse", "DrawPath"}));
  // The outer radius is 8 + 3. The inner one is 8 − √½, so the face of radius 8, drawn afterwards,
  // overlaps the band by about 0.7.
  EXPECT_EQ(calls[1].Args, (std::vector<double>{10, 12, 11, 11, 1}));
  EXPECT_NEAR(calls[2].Args[2], 8 - 0.70710678118, 1e-12);
  EXPECT_EQ(calls[2].Args[4], 0);
  EXPECT_EQ(calls[3].Args[0], agg::dpFillWithLineColor);
  EXPECT_EQ(calls[5].Args, (std::vector<double>{10, 12, 8, 8, 1}));
  EXPECT_EQ(calls[6].Args[0], agg::dpFill);
}

// Channels count from the low byte of a 0xAARRGGBB colour: 0 blue, 1 green, 2 red, anything else
// alpha. Table entries hold the 8-bit value times 128.
uint16_t Ch(const agg::TGradientEntry& E, int C) { return C == 0 ? E.B : C == 1 ? E.G : C == 2 ? E.R : E.A; }

TEST_F(OutlineTest, GradientTablesRunBetweenTheirColours) {
  Surface.SetGradient2(0xFF000000, 0xFF20FF80, 0, 0, 2);
  const agg::TGradientEntry* t = Engine()->Tables[2];
  EXPECT_EQ(Ch(t[0], 0), 0);
  EXPECT_EQ(Ch(t[255], 0), 0x80 * 128);
  EXPECT_EQ(Ch(t[255], 1), 0xFF * 128);
  EXPECT_EQ(Ch(t[255], 3), 0xFF * 128);
  EXPECT_NEAR(Ch(t[128], 1), 0xFF * 128 * 128.0 / 255, 1);
  for (int i = 1; i < 256; ++i) ASSERT_GE(Ch(t[i], 1), Ch(t[i - 1], 1));

  // Rewrites table 2 in place, so t still points at the entries checked below.
  Surface.SetGradient2(0xFF000000, 0xFF20FF80, 1, GF_Reverse, 2);  // eased and reversed
  EXPECT_EQ(Ch(t[0], 1), 0xFF * 128);
  EXPECT_EQ(Ch(t[255], 1), 0);
  // Reversed without easing, entry 128 would be 32640 × 127 / 255 = 16256. The bound of 15320 lies
  // below that, so a straight ramp fails.
  EXPECT_LT(Ch(t[128], 1), 0xFF * 128 / 2 - 1000);

  // The middle colour belongs exactly at entry 64, with entry 63 still short of it.
  Surface.SetGradient3(0xFF000000, 0xFF808080, 0xFFFFFFFF, 64, 0, 0, 0, 1);
  t = Engine()->Tables[1];
  EXPECT_EQ(Ch(t[0], 2), 0);
  EXPECT_EQ(Ch(t[64], 2), 0x80 * 128);
  EXPECT_EQ(Ch(t[255], 2), 0xFF * 128);
  EXPECT_LT(Ch(t[63], 2), 0x80 * 128);

  // Shades one colour by −32 at the first entry and +32 at the last: 0x80 becomes 0x60 and 0xA0.
  Surface.SetGradientShade(0x80808080, 0, -32, 32, 0, 0);
  t = Engine()->Tables[0];
  EXPECT_EQ(Ch(t[0], 0), 0x60 * 128);
  EXPECT_EQ(Ch(t[255], 2), 0xA0 * 128);
  EXPECT_EQ(Ch(t[0], 3), 0x80 * 128);  // alpha unchanged
  EXPECT_EQ(Ch(t[255], 3), 0x80 * 128);
}

}  // namespace
