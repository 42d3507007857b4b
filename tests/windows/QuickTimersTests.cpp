// Timers on the headless backend's stepped clock: coalescing against a slow handler, the
// purge of a stopped timer's deliveries, the video wait, the frame period, the repeat timer
// and the shared animation timer.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "os/Headless.h"
#include "os/Messages.h"
#include "os/Window.h"
#include "tests/os/WindowFixture.h"
#include "vcl/TypInfo.h"
#include "windows/QuickDispMetrics.h"
#include "windows/QuickTimers.h"

namespace {

using namespace windows;

// Drives the timer code on a clock the tests advance themselves, so tick counts can be checked to
// the millisecond. Step moves the time and queues the deliveries that fall due, Pump dispatches
// them, and handlers record what reached them; a long Step without a Pump plays the part of a busy
// GUI thread. SteppedClock resets the headless backend around each test, and AnimationTimer adds
// the removal of its steps from the timer the tests share. The video wait and the frame period are
// also checked as plain arithmetic from tables.
class SteppedClock : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(wstest::kHeadless && os::IsHeadless());
    os::headless::Reset();
    ASSERT_TRUE(os::headless::UseSteppedClock(true));
  }
  void TearDown() override { os::headless::Reset(); }

  // Runs until the queue is empty, so messages posted by a handler during the dispatch are handled
  // in the same call. A test that needs the order or the exit code runs its own loop instead.
  static void Pump() {
    os::MSG m;
    while (os::PeekMessage(&m, 0, 0, 0, os::PM_REMOVE)) os::DispatchMessage(&m);
  }
  // The messages of one number the window has waiting (and a quit message), put back.
  static std::vector<os::MSG> Queued(os::HWND Window, os::UINT Message) {
    // Everything is taken out before anything goes back; reposting inside the loop would make it
    // find its own messages without end. The order among the taken messages is kept, but they end
    // up behind other messages still waiting.
    std::vector<os::MSG> taken;
    os::MSG m;
    while (os::PeekMessage(&m, Window, Message, Message, os::PM_REMOVE)) taken.push_back(m);
    // A quit message is returned whatever the filter says, and it has to go back through
    // PostQuitMessage, with the exit code from wParam.
    for (const os::MSG& t : taken)
      if (t.message == os::WM_QUIT)
        os::PostQuitMessage(static_cast<int32_t>(t.wParam));
      else
        os::PostMessage(t.hwnd, t.message, t.wParam, t.lParam);
    return taken;
  }
};

// ---- a slow handler

struct TSlowCase {
  // True selects the coalescing routine, false the plain one that queues a message for each tick.
  bool NoOverflow;
  size_t MaxQueued;  // deliveries waiting after the slow handler
};

class SlowHandler : public SteppedClock, public ::testing::WithParamInterface<TSlowCase> {};

// The first delivery comes at 10 ms, and its handler lets the clock run to 40 ms, past the ticks
// at 20, 30 and 40. The plain routine queues those three, which makes four calls in all; the
// coalescing one queues none and reports them with the next delivery.
TEST_P(SlowHandler, CoalescingCountsMissedTicksInsteadOfQueueingThem) {
  TQuickTimer timer(nullptr);
  timer.NoOverflow = GetParam().NoOverflow;
  timer.SetInterval(10);
  std::vector<int32_t> missed;
  size_t worstQueue = 0;
  timer.OnTimer = [&](vcl::TObject*) {
    missed.push_back(timer.MissedTicks());
    // Only the first call is slow. If each call stepped 30 ms, the plain routine would gain three
    // deliveries for every one handled and Pump would not return.
    if (missed.size() == 1) os::headless::Step(30);  // the handler takes three intervals
    // The maximum keeps what the first call saw, since the later calls of the plain routine find
    // only 2, 1 and 0 waiting.
    worstQueue = std::max(worstQueue, Queued(TQuickBaseTimer::TimerWindow(), QTM_TIMER).size());
  };
  timer.SetEnabled(true);
  ASSERT_TRUE(timer.Enabled());
  os::headless::Step(10);
  Pump();
  EXPECT_EQ(worstQueue, GetParam().MaxQueued);
  if (GetParam().NoOverflow) {
    ASSERT_EQ(missed.size(), 1u);
    os::headless::Step(10);
    Pump();
    ASSERT_EQ(missed.size(), 2u);
    // The tick at 50 ms delivers again after three were passed over; the range leaves room for one
    // of them not being counted.
    EXPECT_GE(missed[1], 2);
    EXPECT_LE(missed[1], 3);
  } else {
    // The plain routine piles up one delivery per tick, each without a missed count.
    EXPECT_EQ(missed, (std::vector<int32_t>{0, 0, 0, 0}));
  }
  EXPECT_EQ(timer.TickKind(), GetParam().NoOverflow ? TQuickCustomTimer::tkCoalescing : TQuickCustomTimer::tkPlain);
}

INSTANTIATE_TEST_SUITE_P(Routines, SlowHandler, ::testing::Values(TSlowCase{true, 0}, TSlowCase{false, 3}));

// ---- stopping

TEST_F(SteppedClock, AStoppedTimersQueuedDeliveryNeverFiresAndOthersKeepTheirOrder) {
  TQuickTimer a(nullptr), b(nullptr), c(nullptr);
  std::vector<std::pair<vcl::TObject*, int32_t>> fired;
  for (TQuickTimer* t : {&a, &b, &c})
    t->OnTimer = [&fired, t](vcl::TObject* Sender) { fired.emplace_back(Sender, t->MissedTicks()); };
  const os::HWND window = TQuickBaseTimer::TimerWindow();
  a.SetInterval(10);
  // A delivery carries its timer in wParam and the missed count in lParam, so b and c can fire
  // from posted messages without being enabled.
  os::PostMessage(window, QTM_TIMER, reinterpret_cast<os::WPARAM>(&b), 7);
  a.SetEnabled(true);
  os::headless::Step(10);  // a's delivery is queued between b's and c's
  os::PostMessage(window, QTM_TIMER, reinterpret_cast<os::WPARAM>(&c), 9);
  os::PostQuitMessage(3);
  ASSERT_EQ(Queued(window, QTM_TIMER).size(), 4u);  // three deliveries and the quit message
  // Disabling a must take its message out of the middle of the queue and leave b's, c's and the
  // quit message in their order.
  a.SetEnabled(false);
  EXPECT_FALSE(a.Enabled());
  os::MSG m;
  std::vector<os::UINT> order;
  int32_t exitCode = -1;
  while (os::PeekMessage(&m, 0, 0, 0, os::PM_REMOVE)) {
    order.push_back(m.message);
    if (m.message == os::WM_QUIT)
      exitCode = static_cast<int32_t>(m.wParam);
    else
      os::DispatchMessage(&m);
  }
  // Two timer messages, not three: a's delivery is gone from the queue itself, not merely ignored
  // when dispatched.
  EXPECT_EQ(order, (std::vector<os::UINT>{QTM_TIMER, QTM_TIMER, os::WM_QUIT}));
  EXPECT_EQ(exitCode, 3);
  using P = std::pair<vcl::TObject*, int32_t>;
  EXPECT_EQ(fired, (std::vector<P>{{&b, 7}, {&c, 9}}));
  os::headless::Step(50);
  Pump();
  EXPECT_EQ(fired.size(), 2u);
}

TEST_F(SteppedClock, AnIntervalChangeRestartsTheCountAndADesignedTimerNeverRuns) {
  TQuickTimer timer(nullptr);
  int fired = 0;
  timer.OnTimer = [&](vcl::TObject*) { ++fired; };
  timer.SetInterval(50);
  timer.SetEnabled(true);
  os::headless::Step(40);
  timer.SetInterval(30);  // counts from now
  // This is 60 ms after the start, so the old interval would have fired at 50 ms. The new count
  // runs from 40 ms and ends at 70 ms.
  os::headless::Step(20);
  Pump();
  EXPECT_EQ(fired, 0);
  os::headless::Step(10);
  Pump();
  EXPECT_EQ(fired, 1);
  timer.SetEnabled(false);
  TQuickTimer designed(nullptr);
  // In design mode Enabled keeps the value it is given while Start refuses to run. At the default
  // interval of 100 ms a running timer would fire five times in the 500 ms below.
  designed.SetDesigning(true);
  designed.OnTimer = timer.OnTimer;
  designed.SetEnabled(true);  // kept for the resource
  EXPECT_TRUE(designed.Enabled());
  EXPECT_FALSE(designed.Start());
  os::headless::Step(500);
  Pump();
  EXPECT_EQ(fired, 1);
}

TEST_F(SteppedClock, ResolutionRequestsAreClampedAndEnded) {
  TQuickTimer timer(nullptr);
  // -1 stands for no request, both before the first SetResolution and after a request has been
  // ended with -1.
  EXPECT_EQ(timer.RequestedPeriod(), -1);
  timer.SetResolution(0);  // below the supported minimum of 1
  EXPECT_EQ(timer.RequestedPeriod(), 1);
  timer.SetResolution(4);
  EXPECT_EQ(timer.RequestedPeriod(), 4);
  timer.SetResolution(-1);
  EXPECT_EQ(timer.RequestedPeriod(), -1);
}

TEST(QuickTimerClass, PublishesItsDefaults) {
  const vcl::TClassInfo* info = vcl::FindClassInfo("TQuickTimer");
  ASSERT_NE(info, nullptr);
  struct {
    const char* Name;
    vcl::TValue Default;
  } const cases[] = {{"Interval", int64_t{100}},
                     {"Resolution", int64_t{4}},
                     {"NoOverflow", false},
                     {"Mode", int64_t{QT_Normal}},
                     {"Enabled", false}};
  TQuickTimer timer(nullptr);
  for (const auto& c : cases) {
    const vcl::TPropInfo* p = info->FindProp(c.Name);
    ASSERT_NE(p, nullptr) << c.Name;
    ASSERT_TRUE(p->Default) << c.Name;
    EXPECT_EQ(*p->Default, c.Default) << c.Name;
  }
  // Resolution starts without a request although 4 is what a resource leaves out.
  EXPECT_EQ(timer.Resolution(), -1);
  // A property is written when its value differs from the published default: Resolution is -1
  // against 4, while Interval still equals its 100.
  EXPECT_TRUE(info->FindProp("Resolution")->IsWritten(timer));
  EXPECT_FALSE(info->FindProp("Interval")->IsWritten(timer));
  EXPECT_NE(info->FindProp("OnTimer"), nullptr);
}

// ---- the video wait

struct TVideoCase {
  // Counter units per second; Period and SinceVBlank are in the same units, Interval and Wait in
  // milliseconds.
  int64_t Frequency;
  int64_t Period;       // R
  // Negative when the reported blank lies after the current time.
  int64_t SinceVBlank;  // C − V
  int32_t Interval;
  int32_t Wait;
};

class VideoWaitTest : public ::testing::TestWithParam<TVideoCase> {};

// The expected waits end one to two milliseconds past a blank: one 11.67 ms away gives 13, one
// 16.67 ms away gives 18. The result is held between 1 ms and one and a half intervals, which is
// 24 for an interval of 16.
TEST_P(VideoWaitTest, LandsJustAfterAVerticalBlank) {
  const TVideoCase c = GetParam();
  // A start far from zero keeps the current time positive even when SinceVBlank is negative.
  const int64_t v = 1000 * c.Period;
  EXPECT_EQ(VideoWait(v, c.Period, v + c.SinceVBlank, c.Interval * c.Frequency / 1000, c.Frequency, c.Interval),
            c.Wait);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VideoWaitTest,
    ::testing::Values(TVideoCase{1000000000, 16666667, 5000000, 16, 13},    // the blank after next, 11.67 ms
                      TVideoCase{10000000, 166667, 50000, 16, 13},          // the same on a 10 MHz counter
                      TVideoCase{1000000000, 16666667, 0, 16, 18},          // on the blank: one period
                      TVideoCase{1000000000, 16666667, 10000000, 16, 24},   // 25 ms, held to 1.5 intervals
                      TVideoCase{1000000000, 16666667, -20000000, 16, 22},  // the blank still ahead
                      TVideoCase{1000000000, 16666667, 22999000, 2, 1}));   // −4 ms becomes 1

// ---- the video routine

struct TVideoModeCase {
  bool Composition;
  bool NoOverflow;
  TQuickCustomTimer::TTickKind Kind;
};

class VideoMode : public SteppedClock, public ::testing::WithParamInterface<TVideoModeCase> {};

// Video mode needs composition; without it the timer falls back to the routine that NoOverflow
// selects.
TEST_P(VideoMode, FollowsTheVerticalBlankWhenTheDisplayGivesItsTiming) {
  os::headless::TScreen screen = os::headless::DefaultScreen();
  screen.Composition = GetParam().Composition;
  ASSERT_TRUE(os::headless::SetScreen(screen));
  TQuickTimer timer(nullptr);
  timer.Mode = QT_Video;
  timer.NoOverflow = GetParam().NoOverflow;
  timer.SetInterval(16);
  int fired = 0;
  timer.OnTimer = [&](vcl::TObject*) { ++fired; };
  timer.SetEnabled(true);
  EXPECT_EQ(timer.TickKind(), GetParam().Kind);
  // Pumping after each millisecond keeps the handler on time, so the count shows the timer's own
  // pace and not a backlog.
  for (int ms = 0; ms < 1000; ++ms) {
    os::headless::Step(1);
    Pump();
  }
  timer.SetEnabled(false);
  // Re-timed to the 60 Hz blanks a second holds 59 or 60 ticks; a plain 16 ms timer 62.
  if (GetParam().Kind == TQuickCustomTimer::tkVideo) {
    EXPECT_GE(fired, 59);
    EXPECT_LE(fired, 60);
  } else {
    // The 62nd tick falls at 992 ms, and the 63rd would need 1008.
    EXPECT_EQ(fired, 62);
  }
}

INSTANTIATE_TEST_SUITE_P(Displays, VideoMode,
                         ::testing::Values(TVideoModeCase{true, false, TQuickCustomTimer::tkVideo},
                                           TVideoModeCase{false, true, TQuickCustomTimer::tkCoalescing},
                                           TVideoModeCase{false, false, TQuickCustomTimer::tkPlain}));

// ---- the frame period

struct TFrameCase {
  // The number of frames the period spans: at 60 Hz, 1 gives 16 ms and 2 gives 33.
  int32_t N;
  bool Composition;
  uint32_t Numerator, Denominator, ModeRate;
  // Positive when composition timing supplied it, negative when it came from the mode's rate or
  // the 60 Hz fallback.
  int32_t Period;
};

class FramePeriodTest : public ::testing::TestWithParam<TFrameCase> {};

TEST_P(FramePeriodTest, ComesFromCompositionTheModeOrSixtyHertz) {
  const TFrameCase c = GetParam();
  TFrameTiming timing;
  timing.Composition = c.Composition;
  timing.Numerator = c.Numerator, timing.Denominator = c.Denominator, timing.ModeRate = c.ModeRate;
  EXPECT_EQ(MeasureFramePeriod(c.N, timing), c.Period);
}

// Fractions are cut off before a short period is doubled. Two frames at 144 Hz last 13.89 ms, cut
// to 13 and doubled to 26; doubling first would give 27. Without composition 144 Hz is halved to
// 72, and 1000 / 72 gives 13.
INSTANTIATE_TEST_SUITE_P(Rates, FramePeriodTest,
                         ::testing::Values(TFrameCase{1, true, 60, 1, 60, 16}, TFrameCase{1, true, 60000, 1001, 60, 16},
                                           TFrameCase{1, true, 144, 1, 144, 12},  // 6, doubled
                                           TFrameCase{1, true, 30, 1, 30, -16},   // 33 > 20, 30 Hz mode too low
                                           TFrameCase{1, true, 30, 1, 75, -13},   // the mode's rate then
                                           TFrameCase{1, false, 0, 1, 60, -16},
                                           TFrameCase{1, false, 0, 1, 144, -13},  // 72 Hz
                                           TFrameCase{1, false, 0, 1, 240, -16}, TFrameCase{1, false, 0, 1, 50, -20},
                                           TFrameCase{1, false, 0, 1, 30, -16}, TFrameCase{1, false, 0, 1, 0, -16},
                                           TFrameCase{2, true, 60, 1, 60, 33}, TFrameCase{2, true, 144, 1, 144, 26},
                                           TFrameCase{3, false, 0, 1, 0, -50}));

TEST_F(SteppedClock, TheFramePeriodIsReadFromTheScreen) {
  struct {
    uint32_t MilliHz;
    bool Composition;
    int32_t Period;
  } const cases[] = {{60000, true, 16}, {144000, true, 12}, {30000, true, -16}, {144000, false, -13}};
  for (const auto& c : cases) {
    os::headless::TScreen screen = os::headless::DefaultScreen();
    screen.Monitors[0].RefreshMilliHz = c.MilliHz;
    screen.Composition = c.Composition;
    ASSERT_TRUE(os::headless::SetScreen(screen));
    EXPECT_EQ(MeasureFramePeriod(1), c.Period) << c.MilliHz << (c.Composition ? " composed" : "");
  }
}

// ---- the repeat timer

int RepeatCalls = 0;
void RepeatStep(void*) {
  // The scroll-bar arrows: a long first wait, then quick repeats.
  if (++RepeatCalls == 1) RepeatTimer()->SetInterval(30);
}
// Does nothing; it serves as a second function address for the ownership checks.
void OtherStep(void*) {}

TEST_F(SteppedClock, TheRepeatTimerSpeedsUpFromInsideItsStepAndStopsOnlyForItsOwner) {
  int owner = 0, other = 0;
  RepeatCalls = 0;
  StartRepeat(240, RepeatStep, &owner);
  EXPECT_TRUE(RepeatTimer()->NoOverflow);
  // The first call comes at exactly 240 ms and sets the interval to 30 from inside the step, so
  // the next two follow 30 ms apart. Stepping 239 and 29 first shows that neither comes early.
  const struct {
    uint32_t Step;
    int Calls;
  } timeline[] = {{239, 0}, {1, 1}, {29, 1}, {1, 2}, {30, 3}};
  for (const auto& t : timeline) {
    os::headless::Step(t.Step);
    Pump();
    EXPECT_EQ(RepeatCalls, t.Calls);
  }
  // StopRepeat needs both the function and the data pointer to match, StopRepeatFor the data
  // pointer alone. A refused stop leaves the timer running.
  EXPECT_FALSE(StopRepeat(OtherStep, &owner));
  EXPECT_FALSE(StopRepeat(RepeatStep, &other));
  EXPECT_FALSE(StopRepeatFor(&other));
  EXPECT_TRUE(RepeatTimer()->Enabled());
  EXPECT_TRUE(StopRepeatFor(&owner));
  os::headless::Step(100);
  Pump();
  EXPECT_EQ(RepeatCalls, 3);
  // A new start replaces the action.
  StartRepeat(20, OtherStep, &other);
  EXPECT_FALSE(StopRepeatFor(&owner));
  EXPECT_TRUE(StopRepeat(OtherStep, &other));
  EXPECT_FALSE(RepeatTimer()->Enabled());
}

// ---- the shared animation timer

struct TAnimated {
  int Calls = 0;
  std::vector<int32_t> Elapsed;
  // Runs inside the step after Calls was raised, so Calls == 1 means the first run.
  std::function<void()> OnStep;
  // What the step returns: true asks for another frame.
  bool Answer = true;
};

bool QF_CALL Animate(void* Object) {
  auto* a = static_cast<TAnimated*>(Object);
  ++a->Calls;
  a->Elapsed.push_back(AnimElapsedTicks());
  if (a->OnStep) a->OnStep();
  return a->Answer;
}

class AnimationTimer : public SteppedClock {
 protected:
  void SetUp() override {
    SteppedClock::SetUp();
    ASSERT_NE(AnimTimer(), nullptr) << "the font library exports the animation timer";
  }
  void TearDown() override {
    // The shared timer holds pointers to A, B and C, which die with the fixture, so their steps
    // must go before that. Removing one that is not registered just answers false.
    for (TAnimated* a : {&A, &B, &C}) RemoveAllAnimations(a);
    SteppedClock::TearDown();
  }
  // Window 0 matches the messages of any window.
  size_t FramesQueued() const { return Queued(0, fontlib::AnimFrameMessage).size(); }
  void Frame(uint32_t Milliseconds) {
    os::headless::Step(Milliseconds);
    EXPECT_LE(FramesQueued(), 1u) << "one frame message at most";
    Pump();
  }
  TAnimated A, B, C;
};

TEST_F(AnimationTimer, AStepThatMissedFramesCatchesUp) {
  ASSERT_TRUE(AddAnimation(false, Animate, &A));
  EXPECT_EQ(A.Calls, 0);
  EXPECT_EQ(AnimTickLength(), FramePeriod);
  const int32_t dt = AnimTickLength();
  Frame(static_cast<uint32_t>(dt));
  Frame(static_cast<uint32_t>(3 * dt));  // the GUI thread was busy for three frames
  Frame(static_cast<uint32_t>(dt / 2));  // no frame yet
  // The rest of the frame, written as a difference so that both parts add up to dt when it is odd:
  // 7 splits into 3 and 4.
  Frame(static_cast<uint32_t>(dt - dt / 2));
  EXPECT_EQ(A.Elapsed, (std::vector<int32_t>{1, 3, 1}));
}

TEST_F(AnimationTimer, StepsAddAndRemoveStepsWhileTheListRuns) {
  // A runs first and removes B before its turn, then itself. C then adds B again, but an entry
  // added during a run waits for the next frame, so the calls are 1, 0, 1 and then 1, 1, 2.
  A.OnStep = [&] {
    if (A.Calls == 1) {
      EXPECT_TRUE(RemoveAnimation(Animate, &B));
      EXPECT_TRUE(RemoveAnimation(Animate, &A));
      EXPECT_FALSE(RemoveAnimation(Animate, &A));
    }
  };
  C.OnStep = [&] {
    if (C.Calls == 1) {
      EXPECT_TRUE(AddAnimation(false, Animate, &B));  // runs from the next frame
    }
  };
  for (TAnimated* a : {&A, &B, &C}) ASSERT_TRUE(AddAnimation(false, Animate, a));
  const uint32_t dt = static_cast<uint32_t>(AnimTickLength());
  Frame(dt);
  EXPECT_EQ(A.Calls, 1);
  EXPECT_EQ(B.Calls, 0);
  EXPECT_EQ(C.Calls, 1);
  Frame(dt);
  EXPECT_EQ(A.Calls, 1);
  EXPECT_EQ(B.Calls, 1);
  EXPECT_EQ(C.Calls, 2);
  EXPECT_TRUE(RemoveAllAnimations(&B));
  EXPECT_TRUE(RemoveAllAnimations(&C));
  EXPECT_FALSE(RemoveAllAnimations(&C));
  // With nothing registered the timer sleeps: no frame comes.
  os::headless::Step(10 * dt);
  EXPECT_EQ(FramesQueued(), 0u);
}

TEST_F(AnimationTimer, AddAnimationRunsANewStepAtOnceAndAnswersWhatItReturned) {
  A.Answer = false;
  EXPECT_FALSE(AddAnimation(true, Animate, &A));  // registered, and the step said false
  EXPECT_EQ(A.Calls, 1);
  EXPECT_TRUE(AddAnimation(true, Animate, &A));  // already registered: not run again
  EXPECT_EQ(A.Calls, 1);
  fontlib::TAnimTimer* timer = AnimTimer();
  EXPECT_EQ(timer->Entries->Add(timer, Animate, &A), fontlib::atAlreadyAdded);
  EXPECT_EQ(timer->Entries->Add(timer, nullptr, &A), fontlib::atFailed);
  // The step answered false, yet the frame after the add still comes.
  Frame(static_cast<uint32_t>(AnimTickLength()));
  EXPECT_EQ(A.Calls, 2);
}

// Steps that all answer false ask for no frame: the timer sleeps with them registered, and a
// wake or an add (also of a registered step) brings the frames back.
TEST_F(AnimationTimer, WhenNoStepAsksForAFrameTheTimerSleepsUntilWoken) {
  A.Answer = false;
  ASSERT_TRUE(AddAnimation(false, Animate, &A));
  ASSERT_TRUE(AddAnimation(false, Animate, &B));
  const uint32_t dt = static_cast<uint32_t>(AnimTickLength());
  Frame(dt);
  // Until here B's true answer alone kept the frames coming, and they reached A as well. Both
  // steps still run in the next frame, and only then does nobody ask for more.
  B.Answer = false;
  Frame(dt);
  EXPECT_EQ(A.Calls, 2);
  EXPECT_EQ(B.Calls, 2);
  os::headless::Step(10 * dt);
  EXPECT_EQ(FramesQueued(), 0u) << "asleep";
  WakeAnimations();
  Frame(dt);
  EXPECT_EQ(A.Calls, 3) << "still registered";
  EXPECT_EQ(B.Calls, 3);
  os::headless::Step(10 * dt);
  EXPECT_EQ(FramesQueued(), 0u);
  EXPECT_TRUE(AddAnimation(false, Animate, &A));
  Frame(dt);
  EXPECT_EQ(A.Calls, 4);
  EXPECT_TRUE(RemoveAnimation(Animate, &A));
  EXPECT_TRUE(RemoveAnimation(Animate, &B));
}

TEST_F(AnimationTimer, TheFramePeriodReachesTheTimer) {
  // The frame period is shared by the tests, so it is put back at the end.
  const int32_t saved = FramePeriod;
  SetFramePeriod(7);
  EXPECT_EQ(AnimTickLength(), 7);
  ASSERT_TRUE(AddAnimation(false, Animate, &A));
  Frame(6);
  EXPECT_EQ(A.Calls, 0);
  Frame(1);
  EXPECT_EQ(A.Calls, 1);
  SetFramePeriod(saved);
}

TEST(DecayFactor, CoversNinetyNinePercentInT) {
  const double dt = AnimTickLength();
  for (const double t : {100.0, 300.0, 600.0, 900.0}) {
    // The factor applied once per tick leaves 1 % after t ms. With a tick of 10 ms and t = 100 it
    // would be about 0.631, whose tenth power is 0.01.
    const double k = DecayFactor(t);
    EXPECT_NEAR(std::pow(k, t / dt), 0.01, 1e-12) << t;
  }
  // Without a positive duration the factor is 0, which leaves nothing after one tick.
  EXPECT_EQ(DecayFactor(0), 0);
  EXPECT_EQ(DecayFactor(-5), 0);
}

}  // namespace
