// Time on the stepped clock: window timers, timer queues and their deletion, waits.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "os/Sync.h"
#include "os/Time.h"
#include "os/WindowFixture.h"

namespace {

using namespace wstest;

// Runs each test on a clock that moves only when headless::Step is called, so due times can be
// checked to the exact millisecond instead of within a tolerance.
class Stepped : public WindowSystem {
 protected:
  void SetUp() override {
    WindowSystem::SetUp();
    // The base set-up comes first; a failed switch here is fatal, so no test body runs against a
    // clock that moves by itself.
    ASSERT_TRUE(headless::UseSteppedClock(true));
  }
};

TEST_F(Stepped, TheClockMovesOnlyBySteps) {
  const DWORD t0 = GetTickCount();
  LARGE_INTEGER c0, c1, f;
  QueryPerformanceCounter(&c0);
  QueryPerformanceFrequency(&f);
  ASSERT_TRUE(headless::Step(250));
  QueryPerformanceCounter(&c1);
  EXPECT_EQ(GetTickCount() - t0, 250u);
  // Multiplying by 1000 before dividing keeps the integer arithmetic from truncating a quarter of
  // a second to 0.
  EXPECT_EQ((c1.QuadPart - c0.QuadPart) * 1000 / f.QuadPart, 250);
}

TEST_F(Stepped, WindowTimersFireOnceWhenLateAndStopWhenKilled) {
  const HWND w = Make({0, 0, 10, 10});
  Pump();
  ASSERT_EQ(SetTimer(w, 3, 100, nullptr), 3u);
  // One millisecond short of the period, to pin the boundary: 99 gives nothing, 99 + 1 gives the
  // first message.
  headless::Step(99);
  Pump();
  EXPECT_TRUE(Only({WM_TIMER}).empty());
  headless::Step(1);
  Pump();
  ASSERT_EQ(Only({WM_TIMER}).size(), 1u);
  EXPECT_EQ(Only({WM_TIMER})[0].WParam, 3u);
  headless::Step(1000);  // ten periods late
  Pump();
  // The count is cumulative: one message from the step to 100 and a single one for the ten periods
  // that passed after it.
  EXPECT_EQ(Only({WM_TIMER}).size(), 2u) << "a late timer fires once";
  EXPECT_EQ(NextTimerDue(), 100u);
  EXPECT_TRUE(KillTimer(w, 3));
  EXPECT_FALSE(KillTimer(w, 3));
  headless::Step(500);
  Pump();
  EXPECT_EQ(Only({WM_TIMER}).size(), 2u);
  EXPECT_EQ(NextTimerDue(), INFINITE);
}

// A timer procedure receives no user pointer, so the ids reach the test through this global. It
// must point at a live vector before any pump that can dispatch the timers.
std::vector<uintptr_t>* Fired = nullptr;
void WINAPI OnThreadTimer(HWND Window, UINT Message, uintptr_t Id, DWORD) {
  EXPECT_EQ(Window, 0u);
  EXPECT_EQ(Message, WM_TIMER);
  Fired->push_back(Id);
}

TEST_F(Stepped, ThreadTimersCallTheirProcedureFromDispatchAndCanBeReplaced) {
  std::vector<uintptr_t> fired;
  Fired = &fired;
  const uintptr_t id = SetTimer(0, 0, 30, OnThreadTimer);
  ASSERT_NE(id, 0u);
  const uintptr_t other = SetTimer(0, 0, 50, OnThreadTimer);
  EXPECT_NE(other, id) << "a thread timer gets a new id";
  // The clock has not moved since the first SetTimer, so the replacement is due at 20 instead of
  // 30.
  EXPECT_EQ(SetTimer(0, id, 20, OnThreadTimer), id) << "naming an existing one replaces it";
  headless::Step(20);
  Pump();
  EXPECT_EQ(fired, (std::vector<uintptr_t>{id}));
  // This brings the clock to 50: the first timer, rearmed at 20, is due at 40 and the other at 50,
  // hence id before other.
  headless::Step(30);
  Pump();
  EXPECT_EQ(fired, (std::vector<uintptr_t>{id, id, other})) << "due order within one pump";
  KillTimer(0, id);
  KillTimer(0, other);
  headless::Step(100);
  Pump();
  EXPECT_EQ(fired.size(), 3u);
  Fired = nullptr;
}

std::atomic<int> Calls{0};
// Records the tick at which the callback ran, reduced modulo 100000 to fit an int; the test
// reduces its start tick the same way to compare them.
void WINAPI Count(void* Parameter, BOOLEAN) {
  static_cast<std::vector<int>*>(Parameter)->push_back(GetTickCount() % 100000);
  ++Calls;
}

TEST_F(Stepped, TimerQueueTimersFireInDueOrderOnTheirThreadDuringTheStep) {
  std::vector<int> a, b;
  const DWORD start = GetTickCount() % 100000;
  HANDLE ta = 0, tb = 0;
  ASSERT_TRUE(CreateTimerQueueTimer(&ta, 0, Count, &a, 10, 30, WT_EXECUTEINTIMERTHREAD));
  ASSERT_TRUE(CreateTimerQueueTimer(&tb, 0, Count, &b, 25, 0, WT_EXECUTEINTIMERTHREAD));
  // The vectors are filled on the timer thread and read here without a lock, which relies on Step
  // returning only after the callbacks due within it have run.
  ASSERT_TRUE(headless::Step(100));
  const std::vector<int> dueA{static_cast<int>(start) + 10, static_cast<int>(start) + 40, static_cast<int>(start) + 70,
                              static_cast<int>(start) + 100};
  EXPECT_EQ(a, dueA) << "every period, at its due time";
  EXPECT_EQ(b, (std::vector<int>{static_cast<int>(start) + 25})) << "a period of 0 fires once";
  // The clock stands at start + 100, so the new due time is start + 105. The period of 0 replaces
  // the old 30, so the 50 ms step adds one entry and no more.
  ASSERT_TRUE(ChangeTimerQueueTimer(0, ta, 5, 0));
  headless::Step(50);
  EXPECT_EQ(a.size(), 5u);
  EXPECT_EQ(a.back(), static_cast<int>(start) + 105);
  EXPECT_TRUE(DeleteTimerQueueTimer(0, ta, INVALID_HANDLE_VALUE));
  EXPECT_TRUE(DeleteTimerQueueTimer(0, tb, 0));
  EXPECT_FALSE(DeleteTimerQueueTimer(0, tb, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  headless::Step(100);
  EXPECT_EQ(a.size(), 5u);
}

// Handshake between the blocked callback and the test. It lives on the test's stack, so the timer
// must be gone before the test returns.
struct TBlocking {
  HANDLE Started = 0;
  HANDLE Release = 0;
  std::atomic<bool> Finished{false};
};

void WINAPI Block(void* Parameter, BOOLEAN) {
  auto* b = static_cast<TBlocking*>(Parameter);
  SetEvent(b->Started);
  WaitForSingleObject(b->Release, INFINITE);
  // Set last, so a deletion that returned before the callback ended would find it still false.
  b->Finished = true;
}

TEST_F(Stepped, DeletionWaitsForTheRunningCallbackWhenAsked) {
  TBlocking b;
  b.Started = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  // Manual-reset, so once set it stays signalled and a further firing of this periodic timer would
  // not block.
  b.Release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  const HANDLE queue = CreateTimerQueue();
  HANDLE timer = 0;
  ASSERT_TRUE(CreateTimerQueueTimer(&timer, queue, Block, &b, 10, 10, 0));
  // Stepped from a thread of its own, because the callback blocks until this test sets Release and
  // a Step that waits for it would never get that far.
  std::thread stepper([] { headless::Step(10); });
  ASSERT_EQ(WaitForSingleObject(b.Started, INFINITE), WAIT_OBJECT_0);
  // Without waiting, the deletion reports the callback still running.
  const HANDLE done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> deleted{false};
  std::thread deleter([&] {
    EXPECT_TRUE(DeleteTimerQueueTimer(queue, timer, INVALID_HANDLE_VALUE));
    EXPECT_TRUE(b.Finished) << "returned only after the callback";
    deleted = true;
  });
  SetEvent(b.Release);
  deleter.join();
  stepper.join();
  EXPECT_TRUE(deleted);
  EXPECT_TRUE(DeleteTimerQueueEx(queue, INVALID_HANDLE_VALUE));
  CloseHandle(done);
  CloseHandle(b.Started);
  CloseHandle(b.Release);
}

struct TSelfDeleting {
  HANDLE Timer = 0;
  BOOL Answer = TRUE;
  DWORD Error = 0;
  int Calls = 0;
};

// Asks for a waiting deletion from inside the callback it would wait for. The answer has to be
// FALSE with ERROR_IO_PENDING at once, as waiting would deadlock; the error is read straight after
// the call, before anything can overwrite it.
void WINAPI DeleteItself(void* Parameter, BOOLEAN) {
  auto* s = static_cast<TSelfDeleting*>(Parameter);
  ++s->Calls;
  s->Answer = DeleteTimerQueueTimer(0, s->Timer, INVALID_HANDLE_VALUE);
  s->Error = GetLastError();
}

TEST_F(Stepped, ATimerDeletedFromItsOwnCallbackIsGoneWithoutAHang) {
  TSelfDeleting s;
  // The due time cannot arrive before the first Step, so s.Timer is already stored when the
  // callback reads it.
  ASSERT_TRUE(CreateTimerQueueTimer(&s.Timer, 0, DeleteItself, &s, 5, 5, 0));
  // Long enough for ten firings at 5, 10, up to 50; a count of 1 shows that the deletion took
  // effect despite its FALSE answer.
  headless::Step(50);
  EXPECT_EQ(s.Calls, 1);
  EXPECT_FALSE(s.Answer);
  EXPECT_EQ(s.Error, static_cast<DWORD>(ERROR_IO_PENDING));
}

TEST_F(Stepped, WaitsWithATimeoutEndByTheSteps) {
  const HANDLE e = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  // 1234 is none of the wait results, so it marks the wait as unfinished for the loop below.
  std::atomic<DWORD> result{1234};
  std::atomic<DWORD> waited{0};
  std::thread waiter([&] {
    const DWORD start = GetTickCount();
    result = WaitForSingleObject(e, 100);
    waited = GetTickCount() - start;
  });
  // Small repeated steps, because this thread cannot tell when the waiter has begun: a single step
  // of 100 could pass before the wait starts and leave it waiting forever.
  while (result == 1234u) {
    headless::Step(10);
    std::this_thread::yield();
  }
  // The waiter stores waited after result, so it is complete only once the thread has been joined.
  waiter.join();
  EXPECT_EQ(result.load(), WAIT_TIMEOUT);
  EXPECT_GE(waited.load(), 100u) << "only the steps let the time pass";
  SetEvent(e);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT) << "auto-reset";
  EXPECT_EQ(WaitForSingleObject(0x7FFF0, 0), WAIT_FAILED);
  CloseHandle(e);
}

TEST_F(Stepped, TheTimerResolutionIsCountedAndItsLimitsReported) {
  TIMECAPS caps{};
  ASSERT_EQ(timeGetDevCaps(&caps, sizeof caps), TIMERR_NOERROR);
  EXPECT_GE(caps.wPeriodMin, 1u);
  EXPECT_EQ(timeBeginPeriod(caps.wPeriodMin), TIMERR_NOERROR);
  EXPECT_EQ(timeEndPeriod(caps.wPeriodMin), TIMERR_NOERROR);
  EXPECT_EQ(timeEndPeriod(caps.wPeriodMin), TIMERR_NOCANDO) << "more ends than begins";
  EXPECT_EQ(timeBeginPeriod(0), TIMERR_NOCANDO);
}

}  // namespace

namespace {

struct TRetimed {
  HANDLE Timer = 0;
  std::vector<DWORD> Fired;
};

// Sets a new due time and period while the timer is firing. Rearming after the callback must not
// overwrite them: the first firing at 20 leads to 27, where the old period would give 40.
void WINAPI Retime(void* Parameter, BOOLEAN) {
  auto* r = static_cast<TRetimed*>(Parameter);
  r->Fired.push_back(GetTickCount());
  ChangeTimerQueueTimer(0, r->Timer, 7, 7);
}

TEST_F(Stepped, ATimerChangedFromItsOwnCallbackKeepsTheNewDueTime) {
  TRetimed r;
  const DWORD t0 = GetTickCount();
  ASSERT_TRUE(CreateTimerQueueTimer(&r.Timer, 0, Retime, &r, 20, 20, WT_EXECUTEINTIMERTHREAD));
  headless::Step(20 + 7 + 7);
  // The waiting deletion ensures no callback is still appending to Fired when it is read.
  ASSERT_TRUE(DeleteTimerQueueTimer(0, r.Timer, INVALID_HANDLE_VALUE));
  ASSERT_EQ(r.Fired.size(), 3u);
  EXPECT_EQ(r.Fired[0] - t0, 20u);
  EXPECT_EQ(r.Fired[1] - t0, 27u);
  EXPECT_EQ(r.Fired[2] - t0, 34u);
}

}  // namespace

namespace {

// The parameter is the address of the caller's handle variable, which must therefore outlive the
// timer.
void WINAPI Signal(void* Parameter, BOOLEAN) { SetEvent(*static_cast<const HANDLE*>(Parameter)); }

// A timer queue's thread sleeps until its next due time and wakes only for what moves its
// timers: each such move, made while it sleeps toward a far (or, stepped, no) due time,
// must wake it. Without the wake the timer would fire after an hour, or never.
struct TWake {
  const char* Name;
  bool Stepped;
  void (*Move)(HANDLE Timer);
};

// Built on WindowSystem rather than Stepped, since each case chooses its own clock.
class Wakes : public WindowSystem, public ::testing::WithParamInterface<TWake> {};

TEST_P(Wakes, TheSleepingQueueThreadForTheTimerItMoves) {
  ASSERT_TRUE(headless::UseSteppedClock(GetParam().Stepped));
  HANDLE fired = CreateEvent(nullptr, 0, 0, nullptr);
  HANDLE timer = 0;
  // On the running clock the timer is an hour away; on the stepped one it is 5 ms away, which do
  // not pass until the case moves the clock.
  ASSERT_TRUE(
      CreateTimerQueueTimer(&timer, 0, Signal, &fired, GetParam().Stepped ? 5 : 3600000, 0, WT_EXECUTEINTIMERTHREAD));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the thread goes to sleep
  GetParam().Move(timer);
  // Twenty seconds is far below the hour, so in the running-clock case success can only come from
  // the move.
  EXPECT_EQ(WaitForSingleObject(fired, 20000), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_TRUE(DeleteTimerQueueTimer(0, timer, INVALID_HANDLE_VALUE));
  CloseHandle(fired);
}

// The three moves: a new due time of now, a step of exactly the 5 ms outstanding, and a return to
// the running clock, on which those 5 ms pass by themselves.
INSTANTIATE_TEST_SUITE_P(
    Moves, Wakes,
    ::testing::Values(TWake{"ChangedToNow", false, [](HANDLE T) { ChangeTimerQueueTimer(0, T, 0, 0); }},
                      TWake{"ClockStepped", true, [](HANDLE) { headless::Step(5); }},
                      TWake{"ClockLeftStepped", true, [](HANDLE) { headless::UseSteppedClock(false); }}),
    [](const ::testing::TestParamInfo<TWake>& I) { return std::string(I.param.Name); });

}  // namespace
