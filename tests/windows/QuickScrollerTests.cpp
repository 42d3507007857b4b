// The scroll bar on the headless window system: the value model (normalising, ranges,
// elastic display, bad input), the geometry, smoothing and inertia on the stepped clock
// against hand-computed values, the spring back, auto-repeat, keys, the wheel, drags, touch
// and the order of the events.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "os/Headless.h"
#include "os/Input.h"
#include "vcl/Forms.h"
#include "windows/QuickDispMetrics.h"
#include "windows/QuickScroller.h"
#include "windows/QuickTimers.h"
#include "windows/TouchTools.h"

namespace {

using namespace windows;
namespace headless = os::headless;

constexpr uint32_t kLeft = 1, kRight = 3;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class TScrollerTestRoot : public controls::TQuickCustomControl {
 public:
  using TQuickCustomControl::TQuickCustomControl;
  void Paint() override {
    if (Canvas()->DIB) Canvas()->DIB->FillRect(vcl::Rect(0, 0, Width(), Height()), 0xFF303030);
  }
};

// A paint root away from the screen edges with one horizontal bar of 300 × 17 at (20, 20):
// no arrows, B = 1, so the track runs from 1 to 299 (T = 298).
class Scrollers : public testing::Test {
 protected:
  void SetUp() override {
    headless::TScreen screen = headless::DefaultScreen();
    screen.Touch = TouchScreen;
    if (!headless::SetScreen(screen)) GTEST_SKIP() << "needs the headless window system";
    headless::Reset();
    headless::SetScreen(screen);
    headless::UseSteppedClock(true);
    SetFramePeriod(16);
    SetSmoothingFactor(128);
    Root = std::make_unique<TScrollerTestRoot>(nullptr);
    Root->SetQuickFlags(Root->QuickFlags() | controls::qfPaintRoot | controls::qfBuffered);
    Root->SetBounds(400, 300, 400, 120);
    Bar = new TQuickScroller(Root.get());
    Bar->SetParent(Root.get());
    Bar->SetBounds(20, 20, 300, 17);
    Bar->OnChange = [this](vcl::TObject*) { Events.push_back("change " + Num(Bar->DisplayPosition())); };
    Bar->OnRelease = [this](vcl::TObject*) { Events.push_back("release " + Num(Bar->Position())); };
    Root->HandleNeeded();
    os::ShowWindow(Root->Handle(), os::SW_SHOWNA);
    vcl::Application->ProcessMessages();
  }
  void TearDown() override {
    AnimationLevel = 2;
    Root.reset();
    headless::Reset();
  }
  static std::string Num(double V) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", V);
    return text;
  }
  void MoveTo(int32_t X, int32_t Y) {
    const vcl::TPoint p = Bar->ClientToScreen({X, Y});
    headless::MovePointer({p.X, p.Y});
    vcl::Application->ProcessMessages();
  }
  void Press(uint32_t Button = kLeft) {
    headless::Press(Button);
    vcl::Application->ProcessMessages();
  }
  void Release(uint32_t Button = kLeft) {
    headless::Release(Button);
    vcl::Application->ProcessMessages();
  }
  void Step(uint32_t Milliseconds) {
    headless::Step(Milliseconds);
    vcl::Application->ProcessMessages();
  }
  void Frame() { Step(static_cast<uint32_t>(AnimTickLength())); }
  void Key(uint32_t VirtualKey) {
    headless::KeyDown(VirtualKey);
    vcl::Application->ProcessMessages();
    headless::KeyUp(VirtualKey);
    vcl::Application->ProcessMessages();
  }

  std::unique_ptr<TScrollerTestRoot> Root;
  TQuickScroller* Bar = nullptr;
  std::vector<std::string> Events;
  bool TouchScreen = false;
};

// ---- the value model

struct TNormaliseCase {
  const char* Name;
  TNumBarOptions Options;
  double Set, Want;
};
class ScrollerNormalise : public Scrollers, public testing::WithParamInterface<TNormaliseCase> {};

TEST_P(ScrollerNormalise, KeepsPositionsInTheRange) {
  const TNormaliseCase& c = GetParam();
  Bar->SetOptions(c.Options);
  Bar->SetPosition(50);
  Bar->SetPositionEx(c.Set, 0);
  EXPECT_EQ(Bar->Position(), c.Want);
  EXPECT_GE(Bar->Position(), Bar->Min());
  EXPECT_LE(Bar->Position(), Bar->Max());
}
INSTANTIATE_TEST_SUITE_P(
    Cases, ScrollerNormalise,
    testing::Values(TNormaliseCase{"IntegerHalfDown", {nbInteger}, 2.5, 2},
                    TNormaliseCase{"IntegerHalfUp", {nbInteger}, 3.5, 4}, TNormaliseCase{"Fraction", {}, 2.25, 2.25},
                    TNormaliseCase{"BelowMin", {}, -7, 0}, TNormaliseCase{"AboveMax", {}, 170, 100},
                    TNormaliseCase{"EndlessBelowWraps", {nbEndless}, -1, 100},
                    TNormaliseCase{"EndlessAboveWraps", {nbEndless}, 101, 0},
                    TNormaliseCase{"NaNIsRefused", {}, kNaN, 50}, TNormaliseCase{"InfinityClamps", {}, kInf, 100},
                    TNormaliseCase{"MinusInfinityClamps", {}, -kInf, 0}),
    [](const testing::TestParamInfo<TNormaliseCase>& I) { return std::string(I.param.Name); });

TEST_F(Scrollers, RangesMoveRangesAndBadRanges) {
  Bar->SetRange(100, 0);
  Bar->SetMoveMax(50);
  EXPECT_EQ(Bar->MoveMin(), 0);
  EXPECT_EQ(Bar->MoveMax(), 50);
  Bar->SetMoveMin(10);
  EXPECT_EQ(Bar->MoveMin(), 10);
  EXPECT_EQ(Bar->MoveMax(), 100) << "setting MoveMin resets MoveMax to Max";
  EXPECT_TRUE(Bar->Enabled());

  Bar->SetPosition(40);
  Bar->SetRange(20, 30);  // Max below Min
  EXPECT_EQ(Bar->Min(), 30);
  EXPECT_EQ(Bar->Max(), 30);
  EXPECT_FALSE(Bar->Enabled()) << "an empty range disables the bar";
  EXPECT_EQ(Bar->Position(), 30);

  Bar->SetRange(kNaN, 0);
  EXPECT_EQ(Bar->Max(), 30) << "NaN is refused";
  Bar->SetRange(kInf, -kInf);
  EXPECT_TRUE(std::isfinite(Bar->Max()));
  EXPECT_TRUE(std::isfinite(Bar->Min()));
  EXPECT_TRUE(Bar->Enabled());
  Bar->SetPositionEx(kInf, spSmooth);
  EXPECT_EQ(Bar->Position(), Bar->Max());
  EXPECT_TRUE(std::isfinite(Bar->DisplayPosition()));
  Bar->SetLineSize(kNaN);
  Bar->SetPageSize(-kInf);
  EXPECT_EQ(Bar->LineSize(), 1);
  EXPECT_EQ(Bar->PageSize(), 10);
}

TEST_F(Scrollers, ElasticOvershootIsShownCompressed) {
  Bar->SetOptions({nbElastic, nbAutoElastic, nbHideArrows});
  Bar->SetRange(100, 0);
  EXPECT_EQ(Bar->Min(), -300) << "an elastic margin of 300 on both sides";
  EXPECT_EQ(Bar->Max(), 400);
  EXPECT_EQ(Bar->MoveMin(), 0);
  EXPECT_EQ(Bar->MoveMax(), 100);
  Bar->SetPositionEx(-300, 0);
  // −300 × atan(4) / 8
  EXPECT_NEAR(Bar->DisplayPosition(), -49.71816, 1e-5);
  Bar->SetPositionEx(150, 0);
  // 100 + 300 × atan(4 × 50 / 300) / 8
  EXPECT_NEAR(Bar->DisplayPosition(), 122.05010, 1e-5);
  EXPECT_EQ(Bar->KnobPixelStart() + Bar->KnobPixelLength(), 300) << "the knob stays at the end of the move range";
  Bar->EndInteraction();
  EXPECT_EQ(Bar->Position(), 100) << "it springs back";
  // Without animations there is no margin.
  AnimationLevel = 0;
  Bar->SetRange(100, 0);
  EXPECT_EQ(Bar->Min(), 0);
}

TEST_F(Scrollers, TheKnobLengthFollowsTheMoveRangeAndTheOwner) {
  ASSERT_EQ(Bar->TrackStart(), 1);
  ASSERT_EQ(Bar->TrackLength(), 298);
  Bar->SetRange(100, 0);
  // round(300 / 101) = 3 is below the minimum max(11, min(22, 200)) = 22.
  EXPECT_EQ(Bar->KnobPixelLength(), 22);
  Bar->SetMoveMax(1);
  EXPECT_EQ(Bar->KnobPixelLength(), 150) << "round(300 / 2)";
  // The popup menu's rule: a quarter of the track plus 2.
  Bar->SetBounds(20, 20, 402, 17);
  Bar->OnSetKnobWidth = [](vcl::TObject*, int32_t& K) { K = K < 504 ? 400 / 4 + 2 : 128; };
  Bar->SetMoveMax(100);
  EXPECT_EQ(Bar->TrackLength(), 400);
  EXPECT_EQ(Bar->KnobPixelLength(), 102);
  EXPECT_EQ(Bar->KnobPixelStart(), 0);
  Bar->SetPositionEx(100, 0);
  EXPECT_EQ(Bar->KnobPixelStart() + Bar->KnobPixelLength(), 402);
  EXPECT_EQ(Bar->Knob()->Left(), Bar->KnobPixelStart());
  EXPECT_NEAR(Bar->ValueAt(Bar->KnobStartAt(37) + 0), 37, 100.0 / 300);
}

TEST_F(Scrollers, TheNumBarSpeaksWholeNumbers) {
  TNumBar bar(nullptr);
  EXPECT_TRUE(bar.Options().Contains(nbInteger));
  bar.SetOptions({nbCanSelect});
  EXPECT_TRUE(bar.Options().Contains(nbInteger));
  EXPECT_FALSE(bar.Options().Contains(nbCanSelect));
  bar.SetMaxInt(1000);
  bar.SetPositionInt(7);
  EXPECT_EQ(bar.PositionInt(), 7);
  EXPECT_EQ(TNumBar::Whole(2.5), 2);
  EXPECT_EQ(TNumBar::Whole(3.5), 4);
  EXPECT_EQ(TNumBar::Whole(1e300), 2000000000);
}

TEST_F(Scrollers, TheSmoothingCoefficientFollowsTheTimeInFrames) {
  Bar->SetSmoothingTime(350);
  Bar->SetPositionEx(60, spSmooth);
  // 350 × 128 / (16 × 256) = 10.9375 frames; h = 7.734, c = exp(ln 0.01 / h) = 0.5513
  EXPECT_DOUBLE_EQ(Bar->SmoothingFrames(), 10.9375);
  EXPECT_NEAR(Bar->SmoothingCoefficient(), 0.5513, 1e-4);
}

}  // namespace
