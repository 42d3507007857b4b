// The vector knob and slider: sweep and travel geometry, the knob's hit test, jump-to-point,
// the ruler and its pauses, colour derivation, the adjustment events and the painted layers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "controls/CommonQuickControls.h"
#include "graphics/DIBmp.h"
#include "graphics/Primitives.h"
#include "os/Headless.h"
#include "os/Input.h"
#include "vcl/FormRes.h"
#include "vcl/Forms.h"
#include "windows/QuickDispMetrics.h"
#include "windows/QuickTimers.h"

namespace knobtest {

// Counts what its knobs tell it.
class TKnobTestForm : public vcl::TForm {
  VCL_DECLARE_CLASS

 public:
  using vcl::TForm::TForm;
  // Both event handlers are bound by name from the form resource. The signature has to match the
  // event's type, and the count is the only trace a change leaves, so the form test can tell how
  // many change events arrived.
  void KnobChange(vcl::TObject*) { ++Changes; }
  void KnobActivate(vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, int32_t, int32_t, int32_t,
                    vcl::TMouseActivate&) {}
  int Changes = 0;
};

// Registers the handlers under the names the form resource uses. A handler that is renamed or left
// out here could no longer be found when the form is loaded, and the round trip of the resource
// text would not match either.
const vcl::TClassInfo& TKnobTestForm::StaticClass() {
  static const vcl::TClassInfo info = vcl::TClassBuilder<TKnobTestForm>("TKnobTestForm", &vcl::TForm::StaticClass())
                                          .Method("KnobChange", &TKnobTestForm::KnobChange)
                                          .Method("KnobActivate", &TKnobTestForm::KnobActivate)
                                          .Done();
  return info;
}

}  // namespace knobtest

namespace {

using namespace controls;
namespace headless = os::headless;
using graphics::TColor;
using graphics::TDIB;

constexpr double kPi = std::numbers::pi;
// The number the headless pointer calls take for the right button. The tests pass a plain 1 for
// the left one.
constexpr uint32_t kRight = 3;

// Pixels read from a bitmap hold red in the high colour byte (0xAARRGGBB), while TColor holds it
// in the low one: a knob colour of 0x000000FF comes back as pixel 0xFFFF0000. The shift binds
// tighter than the mask, so no parentheses are needed.
uint32_t Red(uint32_t P) { return P >> 16 & 0xFF; }
uint32_t Green(uint32_t P) { return P >> 8 & 0xFF; }
uint32_t Blue(uint32_t P) { return P & 0xFF; }

// ---- geometry without a window

struct TAngleCase {
  // The option set as raw bits, so that a case stays a plain aggregate; the test turns it back
  // into a set with FromBits.
  uint64_t Options;
  double Position;
  // Radians, growing counterclockwise from 3 o'clock, so a rising position lowers the angle.
  // ArcFrom is the end where the arc begins and may be the larger number.
  double Pointer, ArcFrom, ArcTo;
};
class KnobAngles : public testing::TestWithParam<TAngleCase> {};

// Uses the default start and end angles. The pointer is at start − position × sweep: for 0.5 that
// is (1.5 − 1/7)π − 6π/7 = π/2, which is 12 o'clock. The tolerances leave room for angles set as
// float.
TEST_P(KnobAngles, FollowTheSweepClockwiseFromTheStartAngle) {
  const TAngleCase& c = GetParam();
  TVectorWheel k(nullptr);
  k.SetOptions(TWheelOptions::FromBits(c.Options));
  EXPECT_NEAR(k.Sweep(), 12 * kPi / 7, 1e-6);
  EXPECT_NEAR(k.PointerAngle(c.Position), c.Pointer, 1e-5);
  double from, to;
  // The 0.2 is the half width of the short arc an endless full circle shows. The cases here are
  // not endless, so it must have no influence on their results.
  k.GetArcAngles(c.Position, 0.2, from, to);
  EXPECT_NEAR(from, c.ArcFrom, 1e-5);
  EXPECT_NEAR(to, c.ArcTo, 1e-5);
}
// The default ends lie π/7 to either side of 6 o'clock (1.5π) and leave a gap of 2π/7 at the
// bottom. Going clockwise from kStart by 12π/7 arrives at kEnd − 2π, not kEnd, which is why the
// expected values subtract a full turn.
constexpr double kStart = (1.5 - 1.0 / 7) * kPi, kEnd = (1.5 + 1.0 / 7) * kPi;
// An option's bit is its ordinal in the enumeration. The shift is done in 32 bits, so it works
// only for ordinals below 32.
constexpr uint64_t kCentered = 1u << wwCentered, kRightArc = 1u << wwRight;
INSTANTIATE_TEST_SUITE_P(
    Positions, KnobAngles,
    testing::Values(TAngleCase{0, 0, kStart, kStart, kStart}, TAngleCase{0, 0.5, kPi / 2, kStart, kPi / 2},
                    TAngleCase{0, 1, kEnd - 2 * kPi, kStart, kEnd - 2 * kPi},
                    // Centred: from the top; at the middle no arc at all.
                    TAngleCase{kCentered, 0.5, kPi / 2, kPi / 2, kPi / 2},
                    TAngleCase{kCentered, 0.75, kPi / 2 - 3 * kPi / 7, kPi / 2, kPi / 2 - 3 * kPi / 7},
                    TAngleCase{kRightArc, 0.5, kPi / 2, kPi / 2, kEnd - 2 * kPi}));

// Equal start and end angles mean a full turn here, not an empty sweep. Position 0.25 is a quarter
// turn clockwise from 12 o'clock, π/2 − 2π/4 = 0, and the arc reaches 0.2 to each side of it.
TEST(KnobAngles, AnEndlessFullCircleShowsAShortArcAroundThePointer) {
  TVectorWheel k(nullptr);
  k.SetOptions({wwEndless});
  k.SetStartAngle(static_cast<float>(kPi / 2));
  k.SetEndAngle(static_cast<float>(kPi / 2));
  double from, to;
  k.GetArcAngles(0.25, 0.2, from, to);
  EXPECT_NEAR(from, 0 - 0.2, 1e-6);
  EXPECT_NEAR(to, 0 + 0.2, 1e-6);
}

struct TPointCase {
  int32_t X, Y;
  int32_t Want;
};
class KnobValueAtPoint : public testing::TestWithParam<TPointCase> {};

// The angle of the point, as a share of the sweep, picks the value. For 3 o'clock: 140 × 19/24 =
// 110.8, and −70 + 110.8 = 40.8 rounds to 41. Points in the gap at the bottom go to the nearer end
// of the range.
TEST_P(KnobValueAtPoint, TakesTheAngleOfThePoint) {
  const TPointCase& c = GetParam();
  TVectorWheel k(nullptr);
  k.SetBounds(0, 0, 61, 61);
  k.SetMin(-70);
  k.SetMax(70);
  // A start value outside the range, so that a call that fails to write its result is noticed.
  int32_t v = 12345;
  EXPECT_EQ(k.ValueAtPoint(c.X, c.Y, v), vpSet) << "a jump without a drag";
  EXPECT_EQ(v, c.Want) << c.X << "," << c.Y;
}
// Centre (30, 30); the sweep of 12π/7 spans 140 values.
INSTANTIATE_TEST_SUITE_P(Points, KnobValueAtPoint,
                         testing::Values(TPointCase{30, 0, 0},  // 12 o'clock
                                                                // 3 o'clock: 19/24 of the sweep, 9 o'clock 5/24
                                         TPointCase{60, 30, 41}, TPointCase{0, 30, -41},
                                         TPointCase{29, 60, -70},  // just left of 6 o'clock: the nearer end
                                         TPointCase{31, 60, 70}));

// A precise test refuses the corners of the bounds, an imprecise one takes them. The corner (1, 1)
// is 26.9 pixels from the centre and misses; (5, 5) at 21.2 still has to hit, so the limit is not
// a strict cut at the radius. A hot side of 4 pixels also accepts x = −3, outside the bounds.
TEST(KnobHitTest, PreciseHitsTakeTheDiscAndTheHotSides) {
  TVectorWheel k(nullptr);
  k.SetBounds(0, 0, 41, 41);  // centre (20, 20), radius 20.5
  const struct {
    int32_t X, Y;
    bool Precise;
    int32_t HotX;
    bool Hit;
  } cases[] = {{20, 20, true, 0, true},  {20, 0, true, 0, true},  {1, 1, true, 0, false},   {1, 1, false, 0, true},
               {40, 40, true, 0, false}, {-3, 20, true, 4, true}, {-3, 20, true, 0, false}, {5, 5, true, 0, true}};
  for (const auto& c : cases) {
    k.SetPreciseHitTest(c.Precise);
    k.SetHotSideX(c.HotX);
    // Packs the point as a mouse message does, x in the low word and y in the high one. Narrowing
    // x to 16 bits first matters for −3: it becomes 0xFFFD, where a wider value would fill the y
    // half with ones.
    const os::LPARAM at = static_cast<os::LPARAM>(static_cast<uint16_t>(c.X) | static_cast<uint32_t>(c.Y) << 16);
    EXPECT_EQ(k.Perform(vcl::CM_HITTEST, 0, at) != 0, c.Hit) << c.X << "," << c.Y << " precise " << c.Precise;
  }
}

// Small steps count within each big one: 4 × 12 = 48 intervals over the range of 48 give a tick
// for every value, 49 with both ends. The ruler and the pauses have to follow each setter without
// any further call.
TEST(KnobRuler, BigStepsSmallStepsAndRulerPauses) {
  TVectorWheel k(nullptr);
  k.SetMin(-24);
  k.SetMax(24);
  k.SetOptions({wwRulerPauses});
  k.SetRulerBigSteps(4);
  k.SetRulerSmallSteps(12);
  ASSERT_EQ(k.Ruler().size(), 49u);
  // Big ticks are told apart by a negative Size. Their position from 0 to 1 is turned back into a
  // value, so position 0.25 becomes −24 + 12 = −12.
  std::vector<int32_t> big;
  for (const TRulerStep& t : k.Ruler())
    if (t.Size < 0) big.push_back(static_cast<int32_t>(std::lround(-24 + 48 * t.Position)));
  EXPECT_EQ(big, (std::vector<int32_t>{-24, -12, 0, 12, 24}));
  EXPECT_EQ(k.Pauses(), (std::vector<int32_t>{-12, 0, 12})) << "the ends are no pauses";
  k.SetOptions({wwRulerPauses_Small});
  // With the small ticks as pauses too, the 49 ticks less the two ends remain.
  EXPECT_EQ(k.Pauses().size(), 47u);
  // Without small steps every interval is big; without either the ruler is empty.
  k.SetRulerSmallSteps(0);
  EXPECT_EQ(k.Ruler().size(), 5u);
  k.SetRulerBigSteps(0);
  EXPECT_TRUE(k.Ruler().empty());
  EXPECT_TRUE(k.Pauses().empty());
}

// ---- colours

TEST(KnobColours, RailShadeDarkenAndTheHighlightMix) {
  // B and W are parts of 256. C is lowered by B, the other colour X gives a bound of X × (256 −
  // W)/256, and the darker of the two wins. With W = 60 the factor is 196/256. Fractions are
  // dropped: 100 × 156/256 = 60.9 counts as 60.
  const struct {
    TColor C, X;
    int32_t B, W;
    TColor Want;
  } darken[] = {
      // luma 100 lowered by 100/256 to 60; the other's bound 255 × 196/256 is higher.
      {0x646464, 0xFFFFFF, 100, 60, 0x3C3C3C},
      // the other's bound 80 × 196/256 = 61 is still above 60.
      {0x646464, 0x505050, 100, 60, 0x3C3C3C},
      // a dark other colour decides: 40 × 196/256 = 30.
      {0x646464, 0x282828, 100, 60, 0x1E1E1E},
      // never lightened.
      {0x101010, 0xFFFFFF, 0, 0, 0x101010},
  };
  for (const auto& d : darken) EXPECT_EQ(DarkenTo(d.C, d.X, d.B, d.W), d.Want) << std::hex << d.C << " " << d.X;

  TVectorWheel k(nullptr);
  // The shade takes the same 30 off each channel: 0x5A to 0x3C, 0x65 to 0x47, 0x6B to 0x4D.
  // RailShade gives it as an opaque pixel and GearOutColor in TColor order, hence the swapped
  // bytes in the two checks.
  k.SetRailColor(0x006B655A);  // R 0x5A G 0x65 B 0x6B: luma 98, darker by 30
  EXPECT_EQ(k.RailShade(), 0xFF3C474Du);
  EXPECT_EQ(k.GearOutColor(), 0x004D473Cu) << "without vwAutoGearOutColor the gear's edge is the rail shade";

  // With level 0 the highlight is expected at full strength right after SetHighlight, with no time
  // passing for a fade. The level is shared by the whole program, so the end of the test sets it
  // to 2 again for the tests that follow.
  windows::AnimationLevel = 0;
  k.SetFillColor(0x000000FF);         // red
  k.SetFillPressedColor(0x00FF0000);  // blue
  EXPECT_EQ(k.ValueColor(), 0xFFFF0000u);
  k.SetHighlight(true);
  EXPECT_EQ(k.ValueColor(), 0xFF0000FFu) << "full highlight: the pressed colour";
  // The value was never set and rests at 0, so this pause lies under it. The fill colour must then
  // return although the highlight is still on.
  k.SetPauses({0});
  EXPECT_EQ(k.ValueColor(), 0xFFFF0000u) << "resting on a pause keeps the colour";
  // The highlight is still on from above. That is why the cap turns to its pressed colour as soon
  // as one is set, and keeps its own until then.
  k.SetCapColor(0x00202020);
  EXPECT_EQ(k.CapColorNow(), 0xFF202020u) << "no pressed cap colour";
  k.SetCapPressedColor(0x00404040);
  EXPECT_EQ(k.CapColorNow(), 0xFF404040u);
  windows::AnimationLevel = 2;
}

// The edge is worked out from the parent's background, so the knob needs a parent, though no
// window. With the first background the bound is 128 × 196/256 = 98, above the gear's own 60, and
// the gear decides; with the second it is 30 and the background does.
TEST(KnobColours, TheAutomaticGearEdgeFollowsTheParentsColour) {
  TQuickCustomControl parent(nullptr);
  parent.SetColor(0x00808080);
  TVectorWheel k(nullptr);
  k.SetParent(&parent);
  k.SetVectorOptions({vwAutoGearOutColor});
  k.SetGearStyle(VWG_Dented);
  k.SetGearColor(0x00646464);
  // Darkened by 100/256 of its own luma (to 60) or to 196/256 of the background's, whichever is darker.
  EXPECT_EQ(k.GearOutColor(), 0x003C3C3Cu);
  // Only the parent changes. The next reading must already use the new background, with no setter
  // called on the knob.
  parent.SetColor(0x00282828);
  EXPECT_EQ(k.GearOutColor(), 0x001E1E1Eu) << "a darker background darkens the edge";
  EXPECT_EQ(k.GearColor() & 0xFFFFFF, 0x00646464u) << "the gear itself is untouched";
  // Without a gear a gauge's edge follows the rail, other rails the background.
  k.SetGearStyle(VWG_None);
  k.SetCapColor(0x00646464);
  k.SetRailColor(0x00141414);
  EXPECT_EQ(k.GearOutColor(), 0x000C0C0Cu) << "the rail: 20 × 166/256";
  k.SetRailStyle(VWR_RulerOut);
  EXPECT_EQ(k.GearOutColor(), 0x001E1E1Eu) << "the background: 40 × 196/256";
  // Both controls live on the stack. Detaching the knob leaves the parent without a reference to
  // it when they are destroyed.
  k.SetParent(nullptr);
}

// ---- painting

// The knob painted alone into a bitmap of its size on black.
struct TPainted {
  std::unique_ptr<TDIB> D;
  // Takes fractional coordinates and rounds to the nearest pixel. The range is not checked, so
  // callers have to stay within the bitmap.
  uint32_t At(double X, double Y) const {
    return D->GetPixel(static_cast<int32_t>(std::lround(X)), static_cast<int32_t>(std::lround(Y)));
  }
};
// Paints with no window by lending the canvas a bitmap for the length of one Paint call. The black
// ground makes unpainted places read as zero in each colour. The canvas must let go of the bitmap
// before it is returned, as the caller owns it and frees it while the control lives on.
TPainted PaintAlone(TCustomWheel& C) {
  TPainted p{std::make_unique<TDIB>(C.Width(), C.Height(), 32, true)};
  p.D->FillRect({0, 0, C.Width(), C.Height()}, 0xFF000000);
  C.Canvas()->DIB = p.D.get();
  C.Paint();
  C.Canvas()->DIB = nullptr;
  return p;
}

// A knob with one plain colour per layer: rail (green shade), gear (blue), cap (grey), pointer (red).
std::unique_ptr<TVectorWheel> LayerKnob() {
  // The colours are in TColor order, so 0x00FF0000 is blue and 0x000000FF red. The gear's shadow
  // is off to keep the sampled places clear of shading, and fill and pressed fill are equal so
  // that a highlight could not change the pointer.
  auto k = std::make_unique<TVectorWheel>(nullptr);
  k->SetBounds(0, 0, 81, 81);
  k->SetMin(0);
  k->SetMax(100);
  k->SetRailStyle(VWR_RulerOut);
  // Two big steps put ticks at 0, 50 and 100. The middle one points straight up, just as the
  // pointer does at the value 50 set below.
  k->SetRulerBigSteps(2);
  k->SetRulerSmallSteps(0);
  k->SetRailColor(0x0000FF00);
  k->SetGearStyle(VWG_Dented);
  k->SetGearTexture(VWGT_Plain);
  k->SetGearShadowSize(0);
  k->SetGearColor(0x00FF0000);
  k->SetDentSize(0.05f);
  k->SetCapStyle(VWC_Flat);
  k->SetCapColor(0x00808080);
  k->SetCapSize(0.6f);
  k->SetPointerStyle(VWP_Dot);
  k->SetFillColor(0x000000FF);
  k->SetFillPressedColor(0x000000FF);
  k->SetValue(50);
  return k;
}

TEST(KnobPainting, LayersLieRailGearCapPointerFromOutsideIn) {
  auto k = LayerKnob();
  if (!graphics::VectorFactory) GTEST_SKIP() << "needs the vector engine";
  const TPainted p = PaintAlone(*k);
  const double c = 40;
  // The middle big tick points up at the top of the sweep: rail shade, green.
  const uint32_t tick = p.At(c, 2);
  EXPECT_GT(Green(tick), 100u) << std::hex << tick;
  EXPECT_LT(Red(tick) + Blue(tick), 40u) << std::hex << tick;
  // The gear ring below the pointer's side (3 o'clock): blue.
  const uint32_t gear = p.At(c + 27, c);
  EXPECT_GT(Blue(gear), 150u) << std::hex << gear;
  EXPECT_LT(Red(gear), 80u) << std::hex << gear;
  // The cap in the middle: grey.
  const uint32_t cap = p.At(c, c + 5);
  EXPECT_NEAR(static_cast<int>(Red(cap)), static_cast<int>(Blue(cap)), 24) << std::hex << cap;
  EXPECT_GT(Green(cap), 80u) << std::hex << cap;
  // The pointer dot on the rim at 12 o'clock, over the gear: red.
  const double rim = (k->OuterRadius() - 2) * 0.9;
  uint32_t best = 0;
  for (double r = rim * 0.6; r < rim; r += 0.5) {
    const uint32_t q = p.At(c, c - r);
    if (Red(q) > Red(best)) best = q;
  }
  EXPECT_GT(Red(best), 200u) << std::hex << best;
  EXPECT_LT(Blue(best), 80u) << std::hex << best;
  // The pointer turns with the value: at the minimum the top shows no red.
  k->SetValue(0);
  const TPainted q = PaintAlone(*k);
  for (double r = rim * 0.6; r < rim; r += 0.5) EXPECT_LT(Red(q.At(c, c - r)), 100u);
}

TEST(KnobPainting, TheAdjustEventRecoloursThePointerAndTheDisabledLookFadesIt) {
  auto k = LayerKnob();
  if (!graphics::VectorFactory) GTEST_SKIP() << "needs the vector engine";
  int calls = 0;
  // The handler sees the colour before it is used and may replace it. The replacement has a zero
  // top byte, and the dot must still come out bright, so that byte does not make it transparent.
  k->OnAdjustParams = [&calls](vcl::TObject*, TParams_VectorWheel& P) {
    ++calls;
    EXPECT_EQ(P.Color, 0xFF0000FFu) << "red in TColor order, opaque";
    P.Color = 0x0000FFFF;  // yellow
  };
  const double c = 40, rim = (k->OuterRadius() - 2) * 0.9;
  // Sums red and green, since the dot is yellow in the first paint and red in the second. The blue
  // gear behind it adds next to nothing to either.
  const auto brightest = [&](const TPainted& P) {
    uint32_t best = 0;
    for (double r = rim * 0.6; r < rim; r += 0.5) {
      const uint32_t q = P.At(c, c - r);
      if (Red(q) + Green(q) > Red(best) + Green(best)) best = q;
    }
    return best;
  };
  uint32_t dot = brightest(PaintAlone(*k));
  EXPECT_GT(calls, 0);
  EXPECT_GT(Red(dot), 200u) << std::hex << dot;
  EXPECT_GT(Green(dot), 200u) << std::hex << dot;
  k->OnAdjustParams = nullptr;
  // With the handler removed the dot is red again. A third of 255 is 85, well inside the limits of
  // 40 and 150: visible, but clearly faded.
  k->SetOptions({wwShowDisabled});
  dot = brightest(PaintAlone(*k));
  EXPECT_LT(Red(dot), 150u) << "a third of the opacity: " << std::hex << dot;
  EXPECT_GT(Red(dot), 40u) << std::hex << dot;
}

// The tick pointing straight up on a knob of 161 pixels (centre 80) with only a ruler: where
// its ink starts (as a radius) and how long it is, from the coverage of its column.
struct TTickInk {
  double Inner, Length;
};
// Turns every layer off except the ruler, so that all green in the column above the centre belongs
// to one tick. Whether this tick is big or small depends on the steps: 2 and 1 give big ticks
// only, 1 and 2 put a small one in the middle.
TTickInk UpwardTick(TVectorWheelRailStyle Style, int32_t BigSteps, int32_t SmallSteps) {
  TVectorWheel k(nullptr);
  k.SetBounds(0, 0, 161, 161);
  k.SetMin(0);
  k.SetMax(100);
  k.SetRailStyle(Style);
  k.SetRailColor(0x0000FF00);
  k.SetRulerBigSteps(BigSteps);
  k.SetRulerSmallSteps(SmallSteps);
  k.SetGearStyle(VWG_None);
  k.SetGearSize(0.5f);
  k.SetCapStyle(VWC_None);
  k.SetPointerStyle(VWP_None);
  k.SetPauseStepStyle(VWPS_None);
  const TPainted p = PaintAlone(k);
  // The strongest green in the column stands for full coverage. Measuring against it makes the
  // result independent of the rail's shade and lets the soft ends of the tick count as parts of a
  // pixel.
  uint32_t peak = 0;
  for (int32_t y = 0; y < 80; ++y) peak = std::max(peak, Green(p.At(80, y)));
  TTickInk ink{0, 0};
  // Nothing was drawn: a length of 0 is returned and the division by the peak below is avoided.
  if (peak == 0) return ink;
  for (int32_t y = 0; y < 80; ++y) {
    const double coverage = static_cast<double>(Green(p.At(80, y))) / peak;
    ink.Length += coverage;
    // The rows run from the top towards the centre, so the last row covered by more than half is
    // the tick's inner end.
    if (coverage > 0.5) ink.Inner = 80 - y;
  }
  return ink;
}

class OutwardTicks : public testing::TestWithParam<TVectorWheelRailStyle> {};

TEST_P(OutwardTicks, SmallTicksStartWithTheBigOnesAndEndShortOfTheOuterRadius) {
  const TTickInk big = UpwardTick(GetParam(), 2, 1), small = UpwardTick(GetParam(), 1, 2);
  ASSERT_GT(big.Length, 30);
  EXPECT_NEAR(small.Inner, big.Inner, 0.5) << "both from the inner radius";
  // A small tick ends at Ro − 0.4 (Ro − Ri) − 1.2 w, w the tick's line width.
  const double w = 0.75 * windows::DefaultMetrics->HalfStrokeFactor + 0.5;
  // With the big tick covering Ro − Ri = L, the small one is (Ro − 0.4 L − 1.2 w) − Ri = 0.6 L −
  // 1.2 w long.
  EXPECT_NEAR(small.Length, 0.6 * big.Length - 1.2 * w, 0.75);
}
INSTANTIATE_TEST_SUITE_P(RulerOutAndInterFill, OutwardTicks, testing::Values(VWR_RulerOut, VWR_InterFill));

// ---- repaints: a knob or slider painted again after a change shows what a fresh one shows

constexpr int32_t RepaintSide = 128;
constexpr uint32_t RepaintGround = 0xFF2C3E50;

// A knob of every layer: ruler sectors and ticks, a dented glossy gear, a chrome cap.
std::unique_ptr<TVectorWheel> RichKnob() {
  // Two calls have to give knobs that paint the same, because the repaint test sets one against
  // the other.
  auto k = std::make_unique<TVectorWheel>(nullptr);
  k->SetBounds(0, 0, 70, 70);
  k->SetMin(-24);
  k->SetMax(24);
  k->SetRailStyle(VWR_InterFill);
  k->SetGearStyle(VWG_Dented);
  k->SetGearTexture(VWGT_SmoothGlossy);
  k->SetCapStyle(VWC_Chrome6);
  k->SetValue(3);
  return k;
}

// Painted into a surface of the ground colour, or of Ground when given.
std::unique_ptr<TDIB> PaintOnGround(TCustomWheel& C, uint32_t Ground = RepaintGround) {
  // Each paint gets a new surface, while the control keeps whatever it holds between paints. A
  // difference between two results therefore comes from the control and not from older pixels.
  auto d = std::make_unique<TDIB>(RepaintSide, RepaintSide, 32, true);
  d->FillRect({0, 0, RepaintSide, RepaintSide}, Ground);
  C.Canvas()->DIB = d.get();
  C.Paint();
  C.Canvas()->DIB = nullptr;
  return d;
}

// Expects two surfaces of RepaintSide by RepaintSide. Pixels must match exactly; a difference in
// one channel counts as one pixel.
int32_t DifferingPixels(TDIB& A, TDIB& B) {
  int32_t n = 0;
  for (int32_t y = 0; y < RepaintSide; ++y)
    for (int32_t x = 0; x < RepaintSide; ++x) n += A.GetPixel(x, y) != B.GetPixel(x, y);
  return n;
}

struct TRepaintCase {
  const char* Name;
  // A plain function pointer, so the lambdas of the cases cannot capture anything.
  void (*Change)(TVectorWheel&);
  uint32_t Ground = RepaintGround;
};

class KnobRepaint : public testing::TestWithParam<TRepaintCase> {};

// One knob is painted, changed and painted again; the other is changed before its first paint. If
// the kept knob reused any layer that depends on the changed property, the two would differ.
TEST_P(KnobRepaint, EqualsAFreshPaintOfTheChangedKnob) {
  if (!graphics::VectorFactory) GTEST_SKIP() << "needs the vector engine";
  auto kept = RichKnob(), fresh = RichKnob();
  const auto first = PaintOnGround(*kept);
  EXPECT_EQ(DifferingPixels(*PaintOnGround(*kept), *first), 0) << "painted again unchanged";
  GetParam().Change(*kept);
  GetParam().Change(*fresh);
  const auto again = PaintOnGround(*kept, GetParam().Ground);
  EXPECT_EQ(DifferingPixels(*again, *PaintOnGround(*fresh, GetParam().Ground)), 0);
  // Guards against an empty case: a change that altered nothing would pass the comparison above
  // without testing it.
  EXPECT_GT(DifferingPixels(*again, *first), 20) << "the change shows";
}

// The start angle moves by only 0.01 radians, about a third of a pixel at the rim, so even small
// changes have to be noticed. The last case changes nothing in the knob but the surface below it,
// where pixels blended with the old ground must not come back.
INSTANTIATE_TEST_SUITE_P(
    Changes, KnobRepaint,
    testing::Values(TRepaintCase{"Value", [](TVectorWheel& K) { K.SetValue(4); }},
                    TRepaintCase{"Size", [](TVectorWheel& K) { K.SetBounds(0, 0, 90, 90); }},
                    TRepaintCase{"CapColour", [](TVectorWheel& K) { K.SetCapColor(0x00406080); }},
                    TRepaintCase{"StartAngle", [](TVectorWheel& K) { K.SetStartAngle(K.StartAngle() + 0.01f); }},
                    TRepaintCase{"Pressed", [](TVectorWheel& K) { K.SetPressed(true); }},
                    // Below the gear: the ruler's shade and the gear's shadow.
                    TRepaintCase{"RailColour", [](TVectorWheel& K) { K.SetRailColor(0x00306090); }},
                    TRepaintCase{"GearShadow", [](TVectorWheel& K) { K.SetGearShadowSize(0.4f); }},
                    // Above it: the gear alone, and the value with the ground.
                    TRepaintCase{"GearColour", [](TVectorWheel& K) { K.SetGearColor(0x00905030); }},
                    TRepaintCase{"ValueAndGround", [](TVectorWheel& K) { K.SetValue(-7); }, 0xFF503E2C},
                    TRepaintCase{"Ground", [](TVectorWheel&) {}, 0xFF503E2C}),
    [](const testing::TestParamInfo<TRepaintCase>& I) { return std::string(I.param.Name); });

// The slider's form of the same check: moving the handle from 20 to 60 must leave neither the old
// handle nor the old length of the fill behind.
TEST(SliderRepaint, AfterAValueChangeEqualsAFreshPaint) {
  if (!graphics::VectorFactory) GTEST_SKIP() << "needs the vector engine";
  const auto make = [] {
    auto s = std::make_unique<TVectorSlider>(nullptr);
    s->SetBounds(0, 0, 30, 120);
    s->SetMax(100);
    s->SetValue(20);
    return s;
  };
  auto kept = make(), fresh = make();
  const auto first = PaintOnGround(*kept);
  kept->SetValue(60);
  fresh->SetValue(60);
  const auto again = PaintOnGround(*kept);
  EXPECT_EQ(DifferingPixels(*again, *PaintOnGround(*fresh)), 0);
  EXPECT_GT(DifferingPixels(*again, *first), 20);
}

// The extent is in the control's own coordinates and may reach past its bounds. A large gear
// shadow has to widen it on the left as well as at the bottom, and nothing needs to be painted
// first.
TEST(KnobPainting, TheMeasuredExtentHoldsTheShadows) {
  TVectorWheel k(nullptr);
  k.SetBounds(0, 0, 41, 41);
  TRect plain;
  k.GetRect_Outside(plain);
  EXPECT_EQ(plain, vcl::Rect(0, 0, 41, 41)) << "the default knob stays inside";
  k.SetGearStyle(VWG_Dented);
  k.SetGearShadowSize(1.0f);
  TRect shadowed;
  k.GetRect_Outside(shadowed);
  EXPECT_LT(shadowed.Left, 0);
  EXPECT_GT(shadowed.Bottom, 41);
}

// ---- the slider

TEST(SliderGeometry, TravelFillAndValueAtPoint) {
  TVectorSlider s(nullptr);
  s.SetBounds(0, 0, 34, 85);
  s.SetHandleSize(13);
  s.SetMin(-50);
  s.SetMax(50);
  const TSliderLayout& l = s.Layout();
  // The travel starts at the minimum, at the bottom, and its length is signed. Negative here, it
  // lets start + position × length serve the vertical slider without a special case.
  EXPECT_LT(l.TravelLength, 0) << "values grow upwards";
  EXPECT_FLOAT_EQ(s.HandlePos(0), std::round(l.TravelStart));
  EXPECT_FLOAT_EQ(s.HandlePos(1), std::round(l.TravelStart + l.TravelLength));
  EXPECT_LT(s.HandlePos(1), s.HandlePos(0));
  // The fill runs from the start, or from the middle when centred, with the far end's pixel.
  float from, to;
  // From is the upper end and To lies one past the last filled pixel. With a travel from 78 up to
  // 6, position 0.75 is 78 − 54 = 24, so the fill is 24 to 79; centred, it starts at the middle,
  // 42, and ends at 43.
  s.FillRange(0.75, from, to);
  EXPECT_FLOAT_EQ(from, std::round(l.TravelStart + 0.75f * l.TravelLength));
  EXPECT_FLOAT_EQ(to, std::round(l.TravelStart) + 1);
  s.SetOptions({wwCentered});
  s.FillRange(0.75, from, to);
  EXPECT_FLOAT_EQ(to, std::round(l.TravelStart + 0.5f * l.TravelLength) + 1);
  // Value at point: along the travel, clamped, followed by a drag.
  const struct {
    double Along;
    int32_t Want;
  } points[] = {{0.0, -50}, {0.5, 0}, {1.0, 50}, {-1.0, -50}, {2.0, 50}};
  for (const auto& p : points) {
    int32_t v = 9999;
    const int32_t y = static_cast<int32_t>(std::lround(l.TravelStart + p.Along * l.TravelLength));
    // Unlike the knob, the slider also asks for a drag after the jump. The points at −1 and 2 lie
    // a whole travel beyond the ends and must be clamped to them.
    EXPECT_EQ(s.ValueAtPoint(17, y, v), vpSet | vpDrag);
    EXPECT_EQ(v, p.Want) << p.Along;
  }
  // A horizontal slider mirrors the along coordinate: values grow to the right.
  s.SetOrientation(trHorizontal);
  s.SetBounds(0, 0, 85, 34);
  s.LayoutChanged();
  int32_t left = 0, right = 0;
  // The outermost pixels of the control lie beyond the travel, so these two points also go through
  // the clamp.
  s.ValueAtPoint(0, 17, left);
  s.ValueAtPoint(84, 17, right);
  EXPECT_EQ(left, -50);
  EXPECT_EQ(right, 50);
}

TEST(SliderPainting, TheAdjustEventGetsTheFillAndShadowAndItsColourIsDrawn) {
  if (!graphics::VectorFactory) GTEST_SKIP() << "needs the vector engine";
  TVectorSlider s(nullptr);
  s.SetBounds(0, 0, 34, 85);
  s.SetHandleSize(13);
  s.SetMin(-50);
  s.SetMax(50);
  s.SetRailSize(4);
  s.SetRailPressedSize(4);
  s.SetRailStyle(VSR_Gauge);
  s.SetRulerStyle(VSRU_None);
  s.SetFillColor(0x000000FF);
  s.SetValue(-50);
  // The handler stores a copy before it changes the colour, so the list holds what the slider
  // handed over and the bitmap shows what came back.
  std::vector<TParams_VectorSlider> seen;
  s.OnAdjustParams = [&seen](vcl::TObject*, TParams_VectorSlider& P) {
    seen.push_back(P);
    P.Color = 0x0000FF00;  // green
  };
  const TPainted p = PaintAlone(s);
  // One call per paint. Being fatal, the check also protects the reads of the first element below.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Color, 0xFF0000FFu);
  // At the minimum the fill has no length left but the one pixel of the far end.
  EXPECT_FLOAT_EQ(seen[0].FillStart, std::round(s.Layout().TravelStart));
  EXPECT_FLOAT_EQ(seen[0].FillEnd, std::round(s.Layout().TravelStart) + 1);
  EXPECT_FLOAT_EQ(seen[0].ShadowLength, 0.2f * 13);
  // At the top the handle is gone: the rail's middle there is bare; the handle sits at the bottom.
  s.SetValue(50);
  const TPainted q = PaintAlone(s);
  const double railX = (s.Layout().RailFrom + s.Layout().RailTo) / 2;
  // At the maximum the fill covers the whole travel and the handle sits at the top. Ten pixels
  // below the middle is well away from the handle, so the sample shows only the fill.
  const uint32_t filled = q.At(railX, (s.Layout().FirstPos + s.Layout().LastPos) / 2 + 10);
  EXPECT_GT(Green(filled), 200u) << "the fill in the adjusted colour: " << std::hex << filled;
  EXPECT_LT(Red(filled), 60u) << std::hex << filled;
}

// ---- form resources

struct TFormDeleter {
  // Forms are released through vcl::Free, not a plain delete. Held this way, the form is also
  // freed when a fatal check leaves the test early.
  void operator()(vcl::TCustomForm* F) const { vcl::Free(F); }
};

TEST(KnobForms, AFormResourceSetsThePublishedPropertiesAndWritesThemBack) {
  if (!headless::SetScreen(headless::DefaultScreen())) GTEST_SKIP() << "needs the headless window system";
  std::unique_ptr<knobtest::TKnobTestForm, TFormDeleter> form(vcl::Construct<knobtest::TKnobTestForm>(nullptr));
  // A missing component and one of another class both give null here; the check that follows stops
  // the test before either is used.
  auto* knob = dynamic_cast<TVectorWheel*>(form->FindComponent("Coarse"));
  auto* slider = dynamic_cast<TVectorSlider*>(form->FindComponent("Detune"));
  ASSERT_TRUE(knob && slider);
  EXPECT_EQ(knob->Value(), 5) << "read before its range and kept";
  EXPECT_EQ(knob->Pauses(), (std::vector<int32_t>{-12, 0, 12})) << "ruler pauses after loading";
  EXPECT_EQ(knob->Ruler().size(), 49u);
  // The default start angle, (1.5 − 1/7)π.
  EXPECT_NEAR(knob->StartAngle(), 4.263589859, 1e-6);
  EXPECT_EQ(knob->GearColor(), 0xFF4D483Fu);
  EXPECT_EQ(knob->CapStyle(), VWC_Chrome6);
  EXPECT_EQ(slider->Pauses(), (std::vector<int32_t>{0})) << "the default is a pause";
  EXPECT_TRUE(slider->Options().Contains(wwSmoothing));
  EXPECT_EQ(slider->HandleSize(), 13);
  EXPECT_FLOAT_EQ(slider->RulerPan(), -0.3f);
  EXPECT_EQ(slider->MouseButton(), vcl::mbRight);
  EXPECT_TRUE(slider->OnMouseActivate);
  // Loading and writing must give the very same text. This has to come before the values are
  // changed below, or the new values would appear in it.
  EXPECT_EQ(vcl::WriteComponentText(form.get()), *vcl::FindFormResource("TKnobTestForm"));
  knob->SetValueEx(7, true);
  slider->SetValueEx(7, true);
  // One event from each control. An exact count also shows that none was left over from loading.
  EXPECT_EQ(form->Changes, 2);
}

// ---- jump to point through the window system

class TVectorTestRoot : public TQuickCustomControl {
 public:
  using TQuickCustomControl::TQuickCustomControl;
};

class VectorJumps : public testing::Test {
 protected:
  // A skip here keeps the test body from running, but TearDown still runs, with Root null. The
  // stepped clock stands still until Step moves it, so timers act only when a test says so.
  void SetUp() override {
    if (!headless::SetScreen(headless::DefaultScreen())) GTEST_SKIP() << "needs the headless window system";
    headless::Reset();
    headless::UseSteppedClock(true);
    Root = std::make_unique<TVectorTestRoot>(nullptr);
    Root->SetQuickFlags(Root->QuickFlags() | qfPaintRoot | qfBuffered);
    // Away from the screen's corner, so that client and screen coordinates differ, and with 300
    // rows above it for the test that drags far up.
    Root->SetBounds(400, 300, 300, 200);
    Root->HandleNeeded();
    // Shown without being activated: a test that needs the activation by a click has to find the
    // window inactive.
    os::ShowWindow(Root->Handle(), os::SW_SHOWNA);
  }
  void TearDown() override {
    // Root owns the controls the tests create and takes them along. It goes before the reset,
    // while the window system still knows its window.
    Root.reset();
    headless::Reset();
  }
  // Takes client coordinates of the control. The messages are handled before it returns, so a test
  // can check the result on its next line.
  void MoveTo(vcl::TControl* C, int32_t X, int32_t Y) {
    const vcl::TPoint p = C->ClientToScreen({X, Y});
    headless::MovePointer({p.X, p.Y});
    vcl::Application->ProcessMessages();
  }
  void Button(uint32_t B, bool Down) {
    if (Down) {
      headless::Press(B);
    } else {
      headless::Release(B);
    }
    vcl::Application->ProcessMessages();
  }
  // The editor's slider: 34 × 85 at (100, 10), handle 13, −50..50 at 0.
  TVectorSlider* EditorSlider(TWheelOptions Options) {
    // Root is the owner and frees it; tests do not delete it. The range is set before the value.
    auto* s = new TVectorSlider(Root.get());
    s->SetBounds(100, 10, 34, 85);
    s->SetParent(Root.get());
    s->SetMin(-50);
    s->SetMax(50);
    s->SetHandleSize(13);
    s->SetOptions(Options);
    s->SetValue(0);
    return s;
  }
  // A knob of 61 × 61 at (10, 10), −64..64.
  TVectorWheel* Knob(TWheelOptions Options = {}) {
    auto* k = new TVectorWheel(Root.get());
    k->SetBounds(10, 10, 61, 61);
    k->SetParent(Root.get());
    k->SetMin(-64);
    k->SetMax(64);
    k->SetOptions(Options);
    return k;
  }
  std::unique_ptr<TVectorTestRoot> Root;
};

// A right press sets the value from the point in both controls, but only the slider goes on with a
// drag. A jump of the knob still ends with one OnRelease, although no gesture was running.
TEST_F(VectorJumps, TheKnobJumpsWithoutDraggingTheSliderJumpsAndFollows) {
  auto* k = new TVectorWheel(Root.get());
  k->SetBounds(10, 10, 61, 61);
  k->SetParent(Root.get());
  k->SetMin(-64);
  k->SetMax(64);
  k->SetValue(-64);
  int releases = 0;
  k->OnRelease = [&releases](vcl::TObject*) { ++releases; };
  MoveTo(k, 30, 2);
  Button(kRight, true);
  EXPECT_EQ(k->Value(), 0) << "12 o'clock is the middle";
  EXPECT_EQ(k->GestureState(), gsIdle) << "no drag follows";
  MoveTo(k, 30, 40);
  Button(kRight, false);
  EXPECT_EQ(k->Value(), 0);
  EXPECT_EQ(releases, 1);
  // Not with wwNoRightClick: the right button drags in fine mode instead.
  k->SetOptions({wwNoRightClick});
  MoveTo(k, 30, 2);
  Button(kRight, true);
  EXPECT_EQ(k->Value(), 0);
  EXPECT_EQ(k->GestureState(), gsDrag);
  Button(kRight, false);

  auto* s = new TVectorSlider(Root.get());
  s->SetBounds(100, 10, 34, 85);
  s->SetParent(Root.get());
  s->SetMin(-50);
  s->SetMax(50);
  s->SetMoveSpeed(16);
  s->SetValue(0);
  const TSliderLayout& l = s->Layout();
  // The row where the handle stands at the maximum, so the jump alone must give 50.
  const int32_t top = static_cast<int32_t>(std::lround(l.TravelStart + l.TravelLength));
  MoveTo(s, 17, top);
  Button(kRight, true);
  EXPECT_EQ(s->Value(), 50);
  EXPECT_EQ(s->GestureState(), gsDrag) << "the drag goes on";
  // One pixel per move. The drag counts pixels at MoveSpeed 16 and does not follow the travel,
  // where 100 values share fewer than 85 pixels and ten of them would cost more than 11.
  for (int32_t i = 1; i <= 10; ++i) MoveTo(s, 17, top + i);
  EXPECT_EQ(s->Value(), 40) << "one value per pixel, no fine mode after the jump";
  Button(kRight, false);
  EXPECT_EQ(s->GestureState(), gsIdle);
}

TEST_F(VectorJumps, PressingTheRailBeyondTheHandleStepsItUntilItReachesTheCursor) {
  TVectorSlider* s = EditorSlider({wwSliderIncMode});
  s->SetMoveSpeed(8);
  MoveTo(s, 17, 10);
  EXPECT_EQ(s->HotSide(), 1) << "above the handle, on the rail: towards the maximum at the rail's pace";
  Button(1, true);
  EXPECT_EQ(s->GestureState(), gsHotSide);
  EXPECT_EQ(s->Value(), 1) << "the first step at once";
  // One second of stepped time in pieces of 10 ms. The messages are handled after each piece, so
  // that a timer that came due can act before the next.
  for (int i = 0; i < 100; ++i) {
    headless::Step(10);
    vcl::Application->ProcessMessages();
  }
  // The handle, grown by a fifth of its size, now covers the cursor and the stepping ends.
  const int32_t stopped = s->Value();
  EXPECT_GT(stopped, 20);
  EXPECT_LT(stopped, 45) << "short of the value under the cursor";
  const TRect handle = s->HandleRect(s->DisplayPos());
  // The growth is 13 / 5 = 2 in whole pixels, and one more is allowed for rounding. The row under
  // the cursor, 10, would stand for about 44, which is why the stop comes below 45.
  EXPECT_LE(handle.Top - 13 / 5 - 1, 10);
  // The button is still held, yet no more steps may come once the handle covers the cursor.
  headless::Step(500);
  vcl::Application->ProcessMessages();
  EXPECT_EQ(s->Value(), stopped);
  Button(1, false);
  EXPECT_EQ(s->GestureState(), gsIdle);
  // Below the handle the steps go down.
  MoveTo(s, 17, 80);
  EXPECT_LT(s->HotSide(), -1);
}

// On the editor's slider the handle's centre is at 42; the travel runs from 78 (Min) up to 6
// (Max). The handle decides the side; the depth counts from the travel's end, so the speed is
// the same all along the rail and grows only beyond its end.
struct TSliderHotCase {
  int32_t Y, Want;
};
// Found by the test framework through the type's namespace; it makes a failing case show its row
// instead of raw bytes.
void PrintTo(const TSliderHotCase& C, std::ostream* Out) { *Out << "y " << C.Y; }
class SliderHotSides : public VectorJumps, public testing::WithParamInterface<TSliderHotCase> {};

TEST_P(SliderHotSides, GrowOnlyBeyondTheTravelsEnds) {
  TVectorSlider* s = EditorSlider({wwSliderIncMode});
  // The rows in the cases depend on this layout. Should it change, the test stops here and not
  // with a misleading side.
  ASSERT_EQ(s->Layout().FirstPos, 6);
  ASSERT_EQ(s->Layout().LastPos, 78);
  MoveTo(s, 17, GetParam().Y);
  EXPECT_EQ(s->HotSide(), GetParam().Want);
}
// Beyond an end the side is 1 plus the distance in pixels: row 5 is one above 6 and gives 2, row 0
// gives 7, row 84 gives −7. Row 42 is on the handle and gives 0.
INSTANTIATE_TEST_SUITE_P(AlongTheRail, SliderHotSides,
                         testing::Values(TSliderHotCase{33, 1}, TSliderHotCase{30, 1}, TSliderHotCase{20, 1},
                                         TSliderHotCase{10, 1}, TSliderHotCase{6, 1}, TSliderHotCase{5, 2},
                                         TSliderHotCase{0, 7}, TSliderHotCase{42, 0}, TSliderHotCase{51, -1},
                                         TSliderHotCase{78, -1}, TSliderHotCase{79, -2}, TSliderHotCase{84, -7}));

// Auto-repeat with the pointer held far beyond the end: the speed stays what the distance
// gives it, never faster than one value per millisecond at MoveSpeed 16, however long it runs.
struct TRepeatCase {
  const char* Name;
  bool Slider;
  int32_t X, Y;  // the press, on the increasing side
};
void PrintTo(const TRepeatCase& C, std::ostream* Out) { *Out << C.Name; }
class FarRepeats : public VectorJumps, public testing::WithParamInterface<TRepeatCase> {};

// The press begins inside the zone, then the pointer goes 300 pixels up while the button stays
// down. For the knob that ends at about screen row 12, still on the screen.
TEST_P(FarRepeats, KeepABoundedSteadySpeed) {
  const TRepeatCase& c = GetParam();
  TBaseVectorWheel* w = nullptr;
  if (c.Slider) {
    w = EditorSlider({wwSliderIncMode});
  } else {
    w = new TVectorWheel(Root.get());
    w->SetBounds(10, 10, 61, 61);
    w->SetParent(Root.get());
    w->SetOptions({wwIncMode});
  }
  w->SetMin(0);
  // Far more than 200 steps of one value could reach, so the end of the range cannot stop or
  // shorten a step.
  w->SetMax(1000000);
  w->SetMoveSpeed(16);
  w->SetValue(0);
  MoveTo(w, c.X, c.Y);
  Button(1, true);
  ASSERT_EQ(w->GestureState(), gsHotSide);
  MoveTo(w, c.X, c.Y - 300);
  ASSERT_GT(w->HotSide(), 250);
  const int32_t start = w->Value();
  std::vector<int32_t> steps;
  // Time moves by single milliseconds so that each change of the value is seen on its own. Larger
  // pieces could merge several repeats into one apparent step.
  for (int32_t ms = 0; ms < 200; ++ms) {
    const int32_t before = w->Value();
    headless::Step(1);
    vcl::Application->ProcessMessages();
    if (w->Value() != before) steps.push_back(w->Value() - before);
  }
  // Makes sure that enough steps were seen for the comparison to mean something and that a first
  // one exists.
  ASSERT_GT(steps.size(), 10u);
  for (const int32_t step : steps) EXPECT_EQ(step, steps.front());
  EXPECT_LE(w->Value() - start, 200);
  Button(1, false);
  EXPECT_EQ(w->GestureState(), gsIdle);
}
INSTANTIATE_TEST_SUITE_P(KnobAndSlider, FarRepeats,
                         testing::Values(TRepeatCase{"knob", false, 30, 2}, TRepeatCase{"slider", true, 17, 10}));

// ---- details of the knob and the slider

TEST_F(VectorJumps, AKnobWithoutRightClickJumpsNowhereEvenWithCtrl) {
  TVectorWheel* k = Knob();
  int32_t v = 7;
  EXPECT_EQ(k->ValueAtPoint(30, 2, v), vpSet);
  EXPECT_EQ(v, 0);
  k->SetOptions({wwNoRightClick});
  // Set again so that an untouched result can be told from the 0 the first call wrote. A return of
  // 0 means no jump.
  v = 7;
  EXPECT_EQ(k->ValueAtPoint(30, 2, v), 0u);
  EXPECT_EQ(v, 7);
}

TEST_F(VectorJumps, AKnobsHotSidesLieAlongYInEitherOrientation) {
  for (const TTrackBarOrientation orientation : {trVertical, trHorizontal}) {
    SCOPED_TRACE(orientation);
    TVectorWheel* k = Knob({wwIncMode});
    k->SetOrientation(orientation);
    MoveTo(k, 30, 2);
    EXPECT_GT(k->HotSide(), 0) << "the top zone";
    MoveTo(k, 30, 58);
    EXPECT_LT(k->HotSide(), 0) << "the bottom zone";
    MoveTo(k, 2, 30);
    EXPECT_EQ(k->HotSide(), 0) << "the left edge is no zone";
    // Freed within the loop, so that the next knob at the same place is not covered by this one.
    vcl::Free(k);
  }
}

TEST_F(VectorJumps, AJumpUpdatesTheHotSideAtThePoint) {
  TVectorWheel* k = Knob({wwIncMode});
  std::vector<vcl::TPoint> moves;
  k->OnMouseMove = [&moves](vcl::TObject*, vcl::TShiftState, int32_t X, int32_t Y) { moves.push_back({X, Y}); };
  MoveTo(k, 30, 2);
  // Drops the moves made on the way to the point; only the one caused by the jump is to be
  // counted.
  moves.clear();
  Button(kRight, true);
  EXPECT_EQ(k->Value(), 0);
  ASSERT_EQ(moves.size(), 1u) << "one mouse-move update after the jump";
  EXPECT_EQ(moves[0].X, 30);
  EXPECT_EQ(moves[0].Y, 2);
  EXPECT_GT(k->HotSide(), 0);
  Button(kRight, false);
}

// The drag goes 10 pixels up and 10 to the right. Along the travel the cursor returns to the
// handle, across it stays where it was. Were the value 10 then, the handle would be at 78 − 0.6 ×
// 72 = 34.8, row 35, while the cursor was let go at row 32.
TEST_F(VectorJumps, TheSliderPutsTheCursorBackOnTheHandleWhereTheCursorIsAcross) {
  TVectorSlider* s = EditorSlider({});
  s->SetMoveSpeed(16);
  MoveTo(s, 17, 42);
  Button(1, true);
  ASSERT_EQ(s->GestureState(), gsDrag);
  for (int32_t i = 1; i <= 10; ++i) MoveTo(s, 17 + i, 42 - i);
  Button(1, false);
  os::POINT p{};
  ASSERT_TRUE(os::GetCursorPos(&p));
  const vcl::TPoint local = s->ScreenToClient({p.x, p.y});
  EXPECT_EQ(local.X, 27) << "across: where the cursor was let go, not where it was pressed";
  EXPECT_EQ(local.Y,
            static_cast<int32_t>(std::lround(s->Layout().TravelStart + s->TargetPos() * s->Layout().TravelLength)));
}

TEST_F(VectorJumps, OnMouseActivateAnswersForThePressThatActivates) {
  TVectorSlider* s = EditorSlider({});
  std::vector<vcl::TMouseButton> asked;
  s->OnMouseActivate = [&asked](vcl::TObject*, vcl::TMouseButton Button, vcl::TShiftState, int32_t X, int32_t Y,
                                int32_t, vcl::TMouseActivate& Answer) {
    asked.push_back(Button);
    EXPECT_EQ(X, 17);
    EXPECT_EQ(Y, 42);
    Answer = vcl::maNoActivateAndEat;
  };
  // Another window is active: the press activates the slider's.
  TVectorTestRoot other(nullptr);
  // In the screen's corner, clear of the root window at (400, 300), so it takes the activation
  // without covering the slider.
  other.SetBounds(0, 0, 50, 50);
  other.HandleNeeded();
  os::ShowWindow(other.Handle(), os::SW_SHOW);
  os::SetActiveWindow(other.Handle());
  ASSERT_EQ(os::GetActiveWindow(), other.Handle());
  MoveTo(s, 17, 42);
  Button(1, true);
  // Asked exactly once, and for the left button. The answer eats the press, so no drag may begin.
  EXPECT_EQ(asked, std::vector<vcl::TMouseButton>{vcl::mbLeft});
  EXPECT_EQ(s->GestureState(), gsIdle) << "the press was eaten";
  Button(1, false);
}

struct TScaleCase {
  const char* Name;
  bool Horizontal;
  int32_t Cross, M, D;
  int32_t Want;  // the cross size after scaling
};
class SliderScaling : public VectorJumps, public testing::WithParamInterface<TScaleCase> {};

TEST_P(SliderScaling, KeepsTheParityOfTheCrossSizeAndTheHandles) {
  const TScaleCase& c = GetParam();
  TVectorSlider* s = EditorSlider({});
  s->SetOrientation(c.Horizontal ? trHorizontal : trVertical);
  s->SetBounds(10, 10, c.Horizontal ? 85 : c.Cross, c.Horizontal ? c.Cross : 85);
  // One odd and one even size, as each keeps its own parity. The handle differs: its parity
  // follows the thin border's width, whatever it was before.
  s->SetRailSize(5);
  s->SetRailPressedSize(8);
  const int32_t thin = static_cast<int32_t>(std::lround(MetricsOf(s)->ThinBorderSizeF));
  s->ScaleBy(c.M, c.D);
  EXPECT_EQ(c.Horizontal ? s->Height() : s->Width(), c.Want);
  EXPECT_EQ(s->RailSize() & 1, 1);
  EXPECT_EQ(s->RailPressedSize() & 1, 0);
  EXPECT_EQ(s->HandleSize() & 1, thin & 1);
}

// The names become part of the test names, where only letters, digits and underscores are allowed.
INSTANTIATE_TEST_SUITE_P(Cases, SliderScaling,
                         testing::Values(TScaleCase{"odd_up", false, 21, 3, 2, 33},
                                         TScaleCase{"even_up", false, 34, 3, 2, 52},
                                         TScaleCase{"odd_double", true, 15, 2, 1, 31},
                                         TScaleCase{"odd_down", false, 35, 2, 3, 23}),
                         [](const testing::TestParamInfo<TScaleCase>& i) { return std::string(i.param.Name); });

}  // namespace
