// Knob interaction on the headless window system: drags with and without fine mode, pauses,
// the wheel, smoothing on the stepped clock, hot-side auto-repeat, reset, linked wheels and
// the release notification.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "controls/CommonQuickControls.h"
#include "os/Headless.h"
#include "os/Input.h"
#include "vcl/Forms.h"
#include "windows/QuickDispMetrics.h"
#include "windows/QuickTimers.h"
#include "windows/TouchTools.h"

namespace {

using namespace controls;
namespace headless = os::headless;

// These are button numbers for headless::Press and Release, not a bit mask: 5 is a button of its
// own, not 1 and 4 together.
constexpr uint32_t kLeft = 1, kMiddle = 2, kBack = 4, kForward = 5;

class TWheelTestRoot : public TQuickCustomControl {
 public:
  using TQuickCustomControl::TQuickCustomControl;
  // Fills the buffer with an opaque colour before the knobs draw over it. The check lets a paint
  // without a DIB pass quietly instead of dereferencing null.
  void Paint() override {
    if (Canvas()->DIB) Canvas()->DIB->FillRect(vcl::Rect(0, 0, Width(), Height()), 0xFF202020);
  }
};

// A paint root away from the screen edges with one knob of 40 × 60 at (20, 20).
class Wheels : public testing::Test {
 protected:
  // The first SetScreen doubles as the probe for the headless system and skips the test when it
  // fails. Setting the screen again after Reset makes sure the test starts with the wanted touch
  // setting.
  void SetUp() override {
    headless::TScreen screen = headless::DefaultScreen();
    screen.Touch = TouchScreen;
    if (!headless::SetScreen(screen)) GTEST_SKIP() << "needs the headless window system";
    headless::Reset();
    headless::SetScreen(screen);
    // Time now moves in the steps a test asks for, so checks such as "nothing after 219 ms, a step
    // after 221" do not depend on the speed of the machine.
    headless::UseSteppedClock(true);
    Root = std::make_unique<TWheelTestRoot>(nullptr);
    // The paint root flags, the bounds and the knob are in place before HandleNeeded creates the
    // window, so the window starts out with them.
    Root->SetQuickFlags(Root->QuickFlags() | qfPaintRoot | qfBuffered);
    Root->SetBounds(400, 300, 300, 200);
    Knob = Make(20, 20);
    Root->HandleNeeded();
    // SW_SHOWNA shows the window without activating it.
    os::ShowWindow(Root->Handle(), os::SW_SHOWNA);
    vcl::Application->ProcessMessages();
  }
  // Also runs when SetUp skipped the test, where Root is still null and reset does nothing. The
  // animation level is a global that the highlight test sets to 0, so it is put back here for the
  // tests that follow. The window goes before the headless system is reset.
  void TearDown() override {
    windows::AnimationLevel = 2;
    Root.reset();
    headless::Reset();
  }
  // Root owns the new knob, so callers keep a plain pointer and need not delete it. The range of
  // -100 to 100 puts value 0 at display position 0.5, and speed 16 makes one pixel of a mouse drag
  // one value.
  TCustomWheel* Make(int32_t X, int32_t Y) {
    auto* w = new TCustomWheel(Root.get());
    w->SetBounds(X, Y, 40, 60);
    w->SetParent(Root.get());
    w->SetMin(-100);
    w->SetMax(100);
    w->SetMoveSpeed(16);
    // The text holds the value at the moment of the call but not which knob sent it, so Events can
    // tell the order of notifications but not two knobs apart.
    w->OnChange = [this, w](vcl::TObject*) { Events.push_back("change " + std::to_string(w->Value())); };
    w->OnRelease = [this, w](vcl::TObject*) { Events.push_back("release " + std::to_string(w->Value())); };
    return w;
  }
  // The pointer over a point of the knob.
  void MoveTo(int32_t X, int32_t Y, TCustomWheel* W = nullptr) {
    // Coordinates are relative to the knob and may lie outside it, as in drags that leave it.
    // Pumping the messages after each move makes the knob handle the moves one by one.
    const vcl::TPoint p = (W ? W : Knob)->ClientToScreen({X, Y});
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
  // A drag from the middle of the knob: Up pixels up (negative: down), one pixel per move.
  void Drag(int32_t Up, int32_t Right = 0) {
    MoveTo(20, 30);
    Press();
    // The longer axis sets the number of moves and the shorter one is spread over them by integer
    // division. Drag(6, 10) makes 10 moves whose heights are 0, 1, 1, 2, 3, 3, 4, 4, 5, 6, so the
    // last move lands exactly on the target. Up is subtracted because y grows downwards.
    const int32_t n = std::max(std::abs(Up), std::abs(Right));
    for (int32_t i = 1; i <= n; ++i) MoveTo(20 + Right * i / n, 30 - Up * i / n);
    Release();
  }
  void Step(uint32_t Milliseconds) {
    // Advancing the clock makes timers due; pumping the messages afterwards lets their handlers
    // run before the test looks at the result.
    headless::Step(Milliseconds);
    vcl::Application->ProcessMessages();
  }
  // One tick of the animation timer. The cast drops any fraction, as the stepped clock takes whole
  // milliseconds.
  void Frame() { Step(static_cast<uint32_t>(windows::AnimTickLength())); }

  std::unique_ptr<TWheelTestRoot> Root;
  // Owned by Root, so it dangles once TearDown has reset Root.
  TCustomWheel* Knob = nullptr;
  std::vector<std::string> Events;
  // Read by SetUp, so a derived fixture has to set it in its constructor; the body of a test would
  // be too late.
  bool TouchScreen = false;
};

// ---- drags

struct TDragCase {
  const char* Name;
  int32_t MoveSpeed, SlowMotionDiv;
  bool Ctrl;
  // Start and Want are knob values, Up is a distance in pixels.
  int32_t Start, Up, Want;
};
class WheelDrags : public Wheels, public testing::WithParamInterface<TDragCase> {};

TEST_P(WheelDrags, TurnDragDistanceIntoValues) {
  const TDragCase& c = GetParam();
  Knob->SetMoveSpeed(c.MoveSpeed);
  Knob->SetSlowMotionDiv(c.SlowMotionDiv);
  Knob->SetValue(c.Start);
  // Ctrl goes down before the press and up after the release, so the whole drag runs in fine mode.
  if (c.Ctrl) headless::KeyDown(os::VK_CONTROL);
  Drag(c.Up);
  if (c.Ctrl) headless::KeyUp(os::VK_CONTROL);
  EXPECT_EQ(Knob->Value(), c.Want);
  EXPECT_EQ(Knob->GestureState(), gsIdle);
}
// At speed 16 a pixel is one value, at 32 it is two, so 10 pixels give 20. Fine mode divides by
// SlowMotionDiv: 12 / 4 = 3, 8 / 2 = 4, and 10 / 4 = 2.5 goes to the even 2. From 95, 20 pixels
// would reach 115 and are held at 100.
INSTANTIATE_TEST_SUITE_P(Cases, WheelDrags,
                         testing::Values(TDragCase{"OneValuePerPixel", 16, 4, false, 0, 10, 10},
                                         TDragCase{"Downwards", 16, 4, false, 0, -7, -7},
                                         TDragCase{"FineModeFourPixelsPerValue", 16, 4, true, 0, 12, 3},
                                         TDragCase{"FineModeRoundsHalfToEven", 16, 4, true, 0, 10, 2},
                                         TDragCase{"FasterSpeed", 32, 4, false, 0, 10, 20},
                                         TDragCase{"SlowMotionDivIsTheFineRatio", 16, 2, true, 0, 8, 4},
                                         TDragCase{"ClampedAtMax", 16, 4, false, 95, 20, 100}),
                         [](const testing::TestParamInfo<TDragCase>& I) { return std::string(I.param.Name); });

TEST_F(Wheels, APauseHoldsTheDragForItsWidthAndModifiersIgnoreIt) {
  Knob->SetDefaultValue(0);
  Knob->SetOptions({wwPause});
  // The test sets no pauses itself: with wwPause the default value 0 becomes the one pause.
  ASSERT_EQ(Knob->Pauses(), std::vector<int32_t>{0});
  const struct {
    int32_t Up;
    // From -5 the pause at 0 is reached after 5 pixels and absorbs the next 20. Pixel 25 therefore
    // still gives 0, pixel 26 gives 1 and pixel 30 gives 5.
    int32_t Want;
  } steps[] = {{4, -1}, {5, 0}, {25, 0}, {26, 1}, {30, 5}};
  for (const auto& s : steps) {
    Knob->SetValue(-5);
    Drag(s.Up);
    EXPECT_EQ(Knob->Value(), s.Want) << s.Up << " pixels up from -5";
  }
  // Resting on the pause, the first pixel either way leaves it.
  for (int32_t up : {1, -1}) {
    Knob->SetValue(0);
    Drag(up);
    EXPECT_EQ(Knob->Value(), up) << up;
  }
  // Shift held at the press: no pause for this drag.
  Knob->SetValue(-5);
  headless::KeyDown(os::VK_SHIFT);
  // Six pixels from -5 reach 1 directly; with the pause active the knob would still be at 0.
  Drag(6);
  headless::KeyUp(os::VK_SHIFT);
  EXPECT_EQ(Knob->Value(), 1);
  EXPECT_FALSE(Knob->NoPauseMode()) << "ends with the gesture";
}

TEST_F(Wheels, ReleaseFollowsADragOnlyWhenTheValueMovedUnlessAlwaysAsked) {
  Drag(5);
  EXPECT_EQ(Events.back(), "release 5");
  Events.clear();
  MoveTo(20, 30);
  Press();
  // Each of the two moves covers five pixels in one jump, which is why exactly two changes are
  // expected: 5 to 10 and back to 5.
  MoveTo(20, 25);
  MoveTo(20, 30);
  Release();
  EXPECT_EQ(Events, (std::vector<std::string>{"change 10", "change 5"})) << "back where it started: no release";
  Events.clear();
  // With wwNeedRelease even a click that moves nothing must be reported, here with the unchanged
  // value 5.
  Knob->SetOptions({wwNeedRelease});
  MoveTo(20, 30);
  Press();
  Release();
  EXPECT_EQ(Events, (std::vector<std::string>{"release 5"}));
}

TEST_F(Wheels, ADelayedChangeReleasesSixtyMillisecondsAfterTheLastMove) {
  Knob->SetOptions({wwDelayedChange});
  MoveTo(20, 30);
  Press();
  MoveTo(20, 28);
  Step(40);
  MoveTo(20, 27);
  // Now 99 ms have passed since the first move but 59 since the second. A wait counted from the
  // first move would already have ended.
  Step(59);
  EXPECT_TRUE(Events.empty() || Events.back() != "release 3") << "the second move restarted the wait";
  Step(2);
  ASSERT_FALSE(Events.empty());
  EXPECT_EQ(Events.back(), "release 3");
  Events.clear();
  Step(200);
  EXPECT_TRUE(Events.empty()) << "once per pause in the drag";
  Release();
  // The delayed notification does not replace the final one: the value went from 0 to 3 during the
  // drag, so letting go reports it again.
  EXPECT_EQ(Events, (std::vector<std::string>{"release 3"}));
}

TEST_F(Wheels, AnEndlessKnobWrapsAndItsDisplayGoesTheShortWay) {
  Knob->SetMin(0);
  // An endless range of 0 to 359 has 360 positions, and the display position is the value divided
  // by 360. That keeps 359 and 0 one step apart instead of on the same spot.
  Knob->SetMax(359);
  Knob->SetOptions({wwEndless, wwSmoothing});
  windows::SetSmoothingFactor(128);
  Knob->SetValue(357);
  // Puts the display on its target at once, so that no glide towards 357 is still running when the
  // drag starts.
  Knob->FinishSmoothing();
  Drag(4);
  EXPECT_EQ(Knob->Value(), 1) << "past 359 the drag continues at 0";
  // No frame has run since the drag, so this also shows that the display follows a drag directly,
  // even with wwSmoothing set.
  EXPECT_NEAR(Knob->DisplayPos(), 1.0 / 360, 1e-7);
  // Gliding back to 358 crosses 0 instead of running round through the middle.
  Knob->SetValueEx(358, true);
  int frames = 0;
  // The frame limit ends the loop if the display never reaches its target; the check after the
  // loop then fails instead of the test hanging.
  for (; frames < 300 && Knob->DisplayPos() != Knob->TargetPos(); ++frames) {
    Frame();
    const double d = Knob->DisplayPos();
    // The short way from 1 to 358 is 3 of 360 positions. A glide in the wrong direction would
    // cover 357 and pass through the band between 0.1 and 0.9.
    ASSERT_TRUE(d < 0.1 || d > 0.9) << d << " after " << frames + 1 << " frames";
  }
  EXPECT_LT(frames, 300);
  EXPECT_NEAR(Knob->DisplayPos(), 358.0 / 360, 1e-7);
}

TEST_F(Wheels, LinkedWheelsTakeTheTwoAxes) {
  TCustomWheel* other = Make(100, 20);
  Knob->SetLinkedWheel(other);
  Drag(6, 10);
  EXPECT_EQ(Knob->Value(), 6);
  EXPECT_EQ(other->Value(), 10) << "rightwards drives the linked knob";
  // Horizontal knobs swap the axes.
  Knob->SetOrientation(trHorizontal);
  Knob->SetValue(0);
  other->SetValue(0);
  // On a horizontal knob the 8 pixels to the right drive the knob itself, and the 3 pixels down
  // reach the linked one as -3.
  Drag(-3, 8);
  EXPECT_EQ(Knob->Value(), 8);
  EXPECT_EQ(other->Value(), -3);
  // Deleted by hand, ahead of its owner Root, to prove that the remaining knob does not keep a
  // pointer to freed memory.
  delete other;
  EXPECT_EQ(Knob->LinkedWheel(), nullptr) << "forgotten when freed";
}

// ---- reset

TEST_F(Wheels, MiddleClickAndAltClickResetToTheDefaultWithoutDragging) {
  const struct {
    const char* Name;
    int32_t Default;
    uint32_t Button;
    bool Alt;
    int32_t Want;
  } cases[] = {{"middle", 7, kMiddle, false, 7},
               {"alt", 7, kLeft, true, 7},
               {"middle without default", NoDefaultValue, kMiddle, false, 30}};
  for (const auto& c : cases) {
    Knob->SetDefaultValue(c.Default);
    Knob->SetValue(30);
    Events.clear();
    if (c.Alt) headless::KeyDown(os::VK_MENU);
    MoveTo(20, 30);
    Press(c.Button);
    EXPECT_EQ(Knob->GestureState(), gsIdle) << c.Name;
    // A drag of 20 pixels would take the value up by 20. The knob has to ignore the move although
    // the button is still down.
    MoveTo(20, 10);
    Release(c.Button);
    if (c.Alt) headless::KeyUp(os::VK_MENU);
    EXPECT_EQ(Knob->Value(), c.Want) << c.Name;
    // Without a default value the click changes nothing, so there are no notifications to compare.
    if (c.Want != 30) {
      EXPECT_EQ(Events, (std::vector<std::string>{"change 7", "release 7"})) << c.Name;
    }
    EXPECT_EQ(vcl::GetCaptureControl(), nullptr) << c.Name;
  }
}

// ---- the wheel

TEST_F(Wheels, WheelStepsScaleWithMoveSpeedStopAtPausesAndRelease) {
  const struct {
    int32_t MoveSpeed, Notches, Start;
    bool Pause, Alt;
    int32_t Want;
  } cases[] = {
      {1, 1, 0, false, false, 7},   {1, -1, 0, false, false, -7}, {8, 1, 0, false, false, 60},
      {8, 2, 0, false, false, 100}, {8, 1, -30, true, false, 0},  {8, 1, 0, true, false, 60},
      {8, 1, -50, true, true, 0},   {8, 1, 5, true, true, 100},   {8, -1, 5, true, true, 0},
  };
  for (const auto& c : cases) {
    Knob->SetMoveSpeed(c.MoveSpeed);
    Knob->SetPauses(c.Pause ? std::vector<int32_t>{0} : std::vector<int32_t>{});
    Knob->SetValue(c.Start);
    Events.clear();
    if (c.Alt) headless::KeyDown(os::VK_MENU);
    // Perform below calls the knob directly and overtakes the queue, so the Alt key has to be
    // handled first.
    vcl::Application->ProcessMessages();
    // The wheel delta travels in the high word. Going through uint16_t keeps -120 to its 16 bits,
    // so the sign does not spread into the bits above.
    const os::WPARAM w = static_cast<os::WPARAM>(static_cast<uint16_t>(c.Notches * 120)) << 16;
    EXPECT_EQ(Knob->Perform(vcl::CM_MOUSEWHEEL, w, 0), 1);
    if (c.Alt) headless::KeyUp(os::VK_MENU);
    EXPECT_EQ(Knob->Value(), c.Want) << c.MoveSpeed << " " << c.Notches << " from " << c.Start;
    ASSERT_FALSE(Events.empty());
    EXPECT_EQ(Events.back(), "release " + std::to_string(c.Want));
  }
  // Swallowed during a drag.
  Knob->SetValue(0);
  MoveTo(20, 30);
  Press();
  // The result 1 says the knob took the message, yet the value must stay at 0 while the button is
  // down.
  EXPECT_EQ(Knob->Perform(vcl::CM_MOUSEWHEEL, static_cast<os::WPARAM>(120) << 16, 0), 1);
  Release();
  EXPECT_EQ(Knob->Value(), 0);
}

// ---- smoothing

TEST_F(Wheels, SmoothingGlidesOnTheStepsOfTheAnimationTimerAndLeavesIt) {
  ASSERT_NE(windows::AnimTimer(), nullptr);
  windows::SetSmoothingFactor(128);
  // Has to be read after SetSmoothingFactor, which sets this global coefficient. It is the share
  // of the remaining distance covered in one frame.
  const double alpha = windows::SmoothingCoef;
  ASSERT_GT(alpha, 0);
  ASSERT_LT(alpha, 1);
  Knob->SetOptions({wwSmoothing});
  Knob->SetValueEx(100, true);
  EXPECT_NEAR(Knob->DisplayPos(), 0.5, 1e-6) << "waits for the first frame";
  Frame();
  EXPECT_NEAR(Knob->DisplayPos(), 0.5 + 0.5 * alpha, 1e-6);
  Frame();
  // Each frame leaves (1 - alpha) of the distance, so after two frames 0.5 × (1 - alpha)² is left
  // before 1.0.
  EXPECT_NEAR(Knob->DisplayPos(), 1 - 0.5 * (1 - alpha) * (1 - alpha), 1e-6);
  // Starts at 2 because two frames have already run above.
  int frames = 2;
  while (Knob->DisplayPos() != Knob->TargetPos() && frames < 500) Frame(), ++frames;
  EXPECT_NEAR(Knob->DisplayPos(), 1.0, 1e-6);
  // 99 % of the way in SmoothingFactor × 1.07421875 ms, the last 0.0005 of 0.5 then snaps.
  const double dt = windows::AnimTickLength();
  // Solves 0.5 × (1 - alpha)^n = 0.0005 for n, the number of frames until the rest is small enough
  // to snap. The tolerance of 2 below covers the rounding to whole frames.
  const double expected = std::log(0.0005 / 0.5) / std::log(1 - alpha);
  EXPECT_NEAR(frames, expected, 2) << frames * dt << " ms";
  EXPECT_FALSE(windows::RemoveAllAnimations(Knob)) << "the finished glide left the timer";
  // Without smoothing, or with the factor 0, the display jumps.
  windows::SetSmoothingFactor(0);
  Knob->SetValueEx(0, true);
  // Checked without a frame in between: value 0 shows at 0.5 immediately.
  EXPECT_NEAR(Knob->DisplayPos(), 0.5, 1e-6);
  windows::SetSmoothingFactor(128);
  // The factor is back at 128, so the jump that follows is due to the missing option alone.
  Knob->SetOptions({});
  Knob->SetValueEx(-100, true);
  EXPECT_EQ(Knob->DisplayPos(), 0.0);
}

TEST_F(Wheels, LoadingAddsSmoothingToWideRanges) {
  const struct {
    int32_t Min, Max;
    bool Smoothing;
  } cases[] = {{0, 48, true}, {0, 33, true}, {0, 32, false}, {-24, 24, true}};
  for (const auto& c : cases) {
    TCustomWheel w(nullptr);
    w.SetMin(c.Min);
    w.SetMax(c.Max);
    // Clears the options so that a wwSmoothing found afterwards can only come from Loaded. The
    // limit is on the width of the range: 33 gets smoothing, 32 does not, and -24 to 24 counts as
    // 48.
    w.SetOptions({});
    w.Loaded();
    EXPECT_EQ(w.Options().Contains(wwSmoothing), c.Smoothing) << c.Min << ".." << c.Max;
  }
}

// ---- auto-repeat

TEST_F(Wheels, HotZonesStepTheValueWithTheRepeatTimerAndShowTheirCursor) {
  Knob->SetOptions({wwIncMode});
  Knob->SetMin(0);
  Knob->SetMax(20);  // range below 33: 240 ms first, then 60 ms
  Knob->SetValue(10);
  // A cursor of the knob's own, to show that it comes back when the pointer leaves the hot zones.
  Knob->SetCursor(vcl::crHandPoint);
  MoveTo(20, 2);
  // 60 pixels high: zones of 20, margin 7; 2 pixels from the top is 5 into the zone.
  EXPECT_EQ(Knob->HotSide(), 5);
  EXPECT_EQ(Knob->Cursor(), crHotSideUp);
  // Row 57 is 2 above the last row, 59, so it mirrors row 2 at the top and gives the same depth
  // with a negative sign.
  MoveTo(20, 57);
  EXPECT_EQ(Knob->HotSide(), -5);
  EXPECT_EQ(Knob->Cursor(), crHotSideDown);
  MoveTo(20, 30);
  EXPECT_EQ(Knob->HotSide(), 0);
  EXPECT_EQ(Knob->Cursor(), vcl::crHandPoint);

  MoveTo(20, 2);
  Press();
  EXPECT_EQ(Knob->GestureState(), gsHotSide);
  EXPECT_EQ(Knob->Value(), 11) << "the first step at once";
  // The intervals shrink with the depth into the zone: 240 × 2^(−4/32) = 220, 60 → 55.
  Step(219);
  EXPECT_EQ(Knob->Value(), 11);
  Step(2);
  EXPECT_EQ(Knob->Value(), 12);
  // 60 × 2^(−4/32) is 55.02, so after the first repeat a step of 55 ms is enough for the next one.
  Step(55);
  EXPECT_EQ(Knob->Value(), 13);
  Events.clear();
  Release();
  EXPECT_EQ(Events, (std::vector<std::string>{"release 13"})) << "always after an auto-repeat";
  Step(500);
  EXPECT_EQ(Knob->Value(), 13) << "stopped with the button";
  EXPECT_EQ(Knob->HotSide(), 0);

  // The forward button repeats upwards wherever it is pressed.
  MoveTo(20, 30);
  Press(kForward);
  EXPECT_EQ(Knob->GestureState(), gsExtraButton);
  EXPECT_EQ(Knob->Value(), 14);
  // Pressed in the middle, where there is no depth into a zone, so the full 240 ms apply instead
  // of the 220 above.
  Step(241);
  EXPECT_EQ(Knob->Value(), 15);
  Release(kForward);
  EXPECT_EQ(Knob->GestureState(), gsIdle);
}

// ---- pen

struct TPenCase {
  const char* Name;
  bool Pen, Fixed;
  int32_t Sideways, Up;
  int32_t Want;
};
class WheelPens : public Wheels, public testing::WithParamInterface<TPenCase> {};

TEST_P(WheelPens, PenDragsGoThreeTimesAsFarAndSlowDownSideways) {
  const TPenCase& c = GetParam();
  if (c.Fixed) Knob->SetOptions({wwFixedMoveSpeed});
  ASSERT_TRUE(headless::UsePen(c.Pen, 0.5));
  MoveTo(20, 30);
  Press();
  ASSERT_EQ(Knob->GestureState(), gsDrag) << "a pen press is the knob's";
  // The sideways way comes first, so that the slowdown is already in force when the upward pixels
  // are counted. With the pen, 10 pixels up are then 10 × 3 / 2 = 15.
  for (int32_t i = 1; i <= c.Sideways; ++i) MoveTo(20 + i, 30);
  for (int32_t i = 1; i <= c.Up; ++i) MoveTo(20 + c.Sideways, 30 - i);
  Release();
  headless::UsePen(false);
  EXPECT_EQ(Knob->Value(), c.Want);
}

// One pixel is one value for the mouse. The pen's 112 pixels sideways are 336 drag pixels,
// 112 past the multiplier, 100 past the dead band: half the speed.
INSTANTIATE_TEST_SUITE_P(Cases, WheelPens,
                         testing::Values(TPenCase{"mouse", false, false, 0, 5, 5},
                                         TPenCase{"pen", true, false, 0, 5, 15},
                                         TPenCase{"pen_fixed_speed", true, true, 0, 5, 5},
                                         TPenCase{"mouse_sideways", false, false, 112, 10, 10},
                                         TPenCase{"pen_sideways", true, false, 112, 10, 15}),
                         [](const testing::TestParamInfo<TPenCase>& i) { return std::string(i.param.Name); });

TEST_F(Wheels, APenWithoutAMeaningfulPressureStillDrags) {
  ASSERT_TRUE(headless::UsePen(true, std::nan("")));
  Drag(2);
  ASSERT_TRUE(headless::UsePen(true, 1e9));
  Drag(2);
  headless::UsePen(false);
  // Each drag of 2 pixels counts threefold as with a normal pen, 6 values each, whatever the
  // pressure says.
  EXPECT_EQ(Knob->Value(), 12);
}

// A drag is made on the press and dropped on the release: nothing of it reaches the next
// gesture, also when the pointer has not moved in between (an auto-repeat stops on the value
// at its own press, which it does not know, not on the last drag's).
TEST_F(Wheels, EachGestureHasADragOfItsOwnFromPressToRelease) {
  // Four times the speed at which a pixel is one value, so the single pixel below takes 1 to 5.
  Knob->SetMoveSpeed(64);  // steps of four values
  Knob->SetValue(1);
  EXPECT_FALSE(Knob->Drag());
  MoveTo(20, 30);
  Press();
  ASSERT_TRUE(Knob->Drag());
  EXPECT_EQ(Knob->Drag()->ValueAtPress, 1);
  MoveTo(20, 29);
  EXPECT_EQ(Knob->Value(), 5);
  Release();
  EXPECT_FALSE(Knob->Drag()) << "dropped on the release";

  Knob->SetValue(14);
  Press(kBack);
  ASSERT_EQ(Knob->GestureState(), gsExtraButton);
  ASSERT_TRUE(Knob->Drag());
  // This marker stands for "no value to stop at". Had 1 been left over from the drag before, the
  // repeat could halt there on its way from 2 to -2.
  EXPECT_EQ(Knob->Drag()->ValueAtPress, NoValueAtPress);
  EXPECT_EQ(Knob->Value(), 10) << "the first step at once";
  for (int32_t want : {6, 2, -2}) {
    // This range is 200 wide, and the repeat comes much faster than the 240 and 60 ms of ranges
    // below 33.
    Step(30);
    EXPECT_EQ(Knob->Value(), want) << "past 1, where the drag before began";
  }
  Release(kBack);
  EXPECT_FALSE(Knob->Drag());
}

TEST_F(Wheels, LeavingTheKnobEndsTheHotSideEvenDuringARepeat) {
  Knob->SetOptions({wwIncMode});
  Knob->SetMin(0);
  Knob->SetMax(20);
  Knob->SetValue(10);
  MoveTo(20, 2);
  Press();
  ASSERT_EQ(Knob->GestureState(), gsHotSide);
  EXPECT_EQ(Knob->Value(), 11);
  // Sent directly to the knob, since the pointer itself stays where it is and the button remains
  // down.
  Knob->Perform(vcl::CM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(Knob->HotSide(), 0);
  // Long enough for the first wait of 220 ms and many repeats after it, had the timer still been
  // stepping the value.
  Step(1000);
  EXPECT_EQ(Knob->Value(), 11) << "no more steps without a hot side";
  Release();
}

// ---- touch

class WheelTouch : public Wheels {
 protected:
  // Set in the constructor because SetUp reads it when it configures the screen.
  WheelTouch() { TouchScreen = true; }
  // One contact at a point of the knob.
  void Touch(uint32_t Flags, int32_t X, int32_t Y) {
    const vcl::TPoint p = Knob->ClientToScreen({X, Y});
    // Touch positions are given in hundredths of a pixel, hence the factor 100. The contact keeps
    // the id 3 from down to up, so the events belong to one finger.
    headless::Touch(3, Flags | os::TOUCHEVENTF_PRIMARY, p.X * 100, p.Y * 100);
    vcl::Application->ProcessMessages();
  }
};

TEST_F(WheelTouch, ATouchDragMovesTwiceAsFarAndReleasesAtTheEnd) {
  ASSERT_NE(windows::TouchEngine, nullptr);
  windows::DetectTouch();
  ASSERT_TRUE(windows::TouchFunctions.RegisterTouchWindow);
  // Without registration, Windows does not send a window raw touch messages.
  ASSERT_TRUE(windows::TouchFunctions.RegisterTouchWindow(Root->Handle(), 0));
  Touch(os::TOUCHEVENTF_DOWN | os::TOUCHEVENTF_INRANGE, 20, 30);
  EXPECT_EQ(Knob->GestureState(), gsTouch);
  EXPECT_TRUE(Knob->Pressed());
  for (int32_t y = 29; y >= 25; --y) Touch(os::TOUCHEVENTF_MOVE | os::TOUCHEVENTF_INRANGE, 20, y);
  EXPECT_EQ(Knob->Value(), 10) << "5 pixels of touch are 10 of the mouse";
  // Sideways out of the control the drag becomes finer: 2^(−m/200) with m = distance − 12.
  for (int32_t x = 21; x <= 252; ++x) Touch(os::TOUCHEVENTF_MOVE | os::TOUCHEVENTF_INRANGE, x, 25);
  // At x = 252 the contact is 212 pixels beside the 40 pixel wide knob, so m = 200 and the factor
  // is 2^(−1). Five pixels up are 5 × 2 / 2 = 5 values, from 10 to 15.
  Touch(os::TOUCHEVENTF_MOVE | os::TOUCHEVENTF_INRANGE, 252, 20);
  EXPECT_EQ(Knob->Value(), 15) << "212 pixels beside the knob: half the speed";
  Events.clear();
  Touch(os::TOUCHEVENTF_UP, 252, 20);
  EXPECT_EQ(Knob->GestureState(), gsIdle);
  EXPECT_FALSE(Knob->Pressed());
  EXPECT_EQ(Events, (std::vector<std::string>{"release 15"}));
}

// The second tap counts as a double tap when it is both soon and near: 100 ms on the same spot
// resets the value, while 800 ms later or 20 pixels away does not.
struct TTapCase {
  const char* Name;
  uint32_t Pause;  // ms between the taps
  int32_t Moved;   // pixels between the taps
  bool Default;
  int32_t Want;
};
class WheelTaps : public WheelTouch, public testing::WithParamInterface<TTapCase> {};

TEST_P(WheelTaps, ADoubleTapResetsToTheDefault) {
  const TTapCase& c = GetParam();
  windows::DetectTouch();
  ASSERT_TRUE(windows::TouchFunctions.RegisterTouchWindow);
  ASSERT_TRUE(windows::TouchFunctions.RegisterTouchWindow(Root->Handle(), 0));
  if (c.Default) Knob->SetDefaultValue(0);
  // Differs from the default 0, so a reset cannot be mistaken for a value that stayed as it was.
  Knob->SetValue(42);
  for (int32_t tap = 0; tap < 2; ++tap) {
    if (tap) Step(c.Pause);
    Touch(os::TOUCHEVENTF_DOWN | os::TOUCHEVENTF_INRANGE, 20 + tap * c.Moved, 30);
    Touch(os::TOUCHEVENTF_UP, 20 + tap * c.Moved, 30);
  }
  EXPECT_EQ(Knob->Value(), c.Want);
  EXPECT_EQ(Knob->GestureState(), gsIdle);
}

INSTANTIATE_TEST_SUITE_P(Cases, WheelTaps,
                         testing::Values(TTapCase{"quick", 100, 0, true, 0}, TTapCase{"slow", 800, 0, true, 42},
                                         TTapCase{"apart", 100, 20, true, 42},
                                         TTapCase{"no_default", 100, 0, false, 42}),
                         [](const testing::TestParamInfo<TTapCase>& i) { return std::string(i.param.Name); });

// ---- the highlight

TEST_F(Wheels, TheHighlightRisesOnPressAndFadesAfterTheRelease) {
  ASSERT_NE(windows::AnimTimer(), nullptr);
  MoveTo(20, 30);
  Press();
  EXPECT_TRUE(Knob->Pressed());
  Frame();
  const double k300 = windows::DecayFactor(300);
  // After one frame the level has covered 1 - k300 of the way from 0 to 1.
  EXPECT_NEAR(Knob->HighlightLevel(), 1 - k300, 1e-6);
  for (int i = 0; i < 200 && Knob->HighlightLevel() < 1; ++i) Frame();
  // Compared exactly on purpose: the level has to arrive at its end value, not just come close, or
  // the animation would never finish.
  EXPECT_EQ(Knob->HighlightLevel(), 1.0f);
  Release();
  for (int i = 0; i < 400 && Knob->HighlightLevel() > 0; ++i) Frame();
  EXPECT_EQ(Knob->HighlightLevel(), 0.0f);
  Frame();
  // False means there was nothing left to remove: the finished fade has taken itself off the
  // timer.
  EXPECT_FALSE(windows::RemoveAllAnimations(Knob));
  // Refused under the disabled look; immediate without animations.
  Knob->SetOptions({wwShowDisabled});
  Knob->SetHighlight(true);
  Frame();
  EXPECT_EQ(Knob->HighlightLevel(), 0.0f);
  Knob->SetOptions({});
  windows::AnimationLevel = 0;
  Knob->SetHighlight(true);
  // No frame runs before this check, so the level must jump within SetHighlight itself.
  EXPECT_EQ(Knob->HighlightLevel(), 1.0f);
}

}  // namespace
