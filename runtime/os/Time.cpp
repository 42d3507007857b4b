// The clock, window timers, timer queues and the timer resolution.
#include "os/Time.h"

#include <time.h>

#include <algorithm>
#include <list>
#include <thread>

#include "os/Sync.h"
#include "os/WindowSystem.h"

namespace os {

namespace ws {

// Milliseconds as the tick count and message times give them: to the millisecond on a stepped
// clock, else from the kernel's coarse monotonic clock (as fine as the system's own tick count,
// and far cheaper than the precise one every message would read).
DWORD TickNow() {
  if (Backend().SteppedClock()) return static_cast<DWORD>(NowNs() / 1000000u);
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return static_cast<DWORD>(static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_nsec) / 1000000u);
}

void DropTimers(HWND Window) {
  if (const TWindow* w = Find(Window))
    if (TQueue* q = QueueOf(w->Thread)) std::erase_if(q->Timers, [&](const TTimer& t) { return t.Window == Window; });
}

uint64_t NextTimerNs(const TQueue& Q) {
  uint64_t next = kNoDeadline;
  for (const TTimer& t : Q.Timers) next = std::min(next, t.DueNs);
  return next;
}

std::optional<MSG> DueTimer(TQueue& Q, HWND Filter, UINT Min, UINT Max, bool Remove) {
  if (!((Min == 0 && Max == 0) || (WM_TIMER >= Min && WM_TIMER <= Max))) return std::nullopt;
  const uint64_t now = NowNs();
  TTimer* due = nullptr;
  for (TTimer& t : Q.Timers)
    if (t.DueNs <= now && PassesWindow(t.Window, Filter) && (!due || t.DueNs < due->DueNs)) due = &t;
  if (!due) return std::nullopt;
  // A late timer fires once; the next tick counts from now.
  if (Remove) due->DueNs = now + uint64_t{due->Elapse} * 1000000u;
  return MSG{due->Window,   WM_TIMER, due->Id, reinterpret_cast<LPARAM>(due->Proc), static_cast<DWORD>(now / 1000000u),
             CursorScreen()};
}

}  // namespace ws

using namespace ws;

DWORD GetTickCount() { return TickNow(); }
uint64_t GetTickCount64() { return NowNs() / 1000000u; }
DWORD timeGetTime() { return TickNow(); }

BOOL QueryPerformanceCounter(LARGE_INTEGER* Count) {
  if (!Count) return 0;
  Count->QuadPart = static_cast<int64_t>(NowNs());
  return 1;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* Frequency) {
  if (!Frequency) return 0;
  Frequency->QuadPart = 1000000000;
  return 1;
}

void Sleep(DWORD Milliseconds) {
  if (Milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  const uint64_t deadline = DeadlineAfter(Milliseconds);
  TGuard guard(Lock());
  WaitUntil(guard, deadline, [] { return false; });
}

// ---- window timers

uintptr_t SetTimer(HWND Window, uintptr_t Id, UINT Elapse, TIMERPROC Proc) {
  TGuard guard(Lock());
  TQueue* q = &Own();
  if (Window) {
    const TWindow* w = Need(Window);
    if (!w) return 0;
    if (w->Thread != GetCurrentThreadId()) {
      Fail(ERROR_ACCESS_DENIED);
      return 0;
    }
  }
  Elapse = std::clamp<UINT>(Elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  if (!Window) {
    // Thread timers get a new id unless an existing one of the thread is named.
    const bool known =
        Id && std::any_of(q->Timers.begin(), q->Timers.end(), [&](const TTimer& t) { return !t.Window && t.Id == Id; });
    if (!known) Id = q->NextTimerId++;
  }
  const uint64_t due = NowNs() + uint64_t{Elapse} * 1000000u;
  for (TTimer& t : q->Timers)
    if (t.Window == Window && t.Id == Id) {
      t.Elapse = Elapse, t.Proc = Proc, t.DueNs = due;
      Changed();
      return Window ? 1 : Id;
    }
  q->Timers.push_back(TTimer{Window, Id, Elapse, Proc, due});
  Changed();
  return Window ? (Id ? Id : 1) : Id;
}

BOOL KillTimer(HWND Window, uintptr_t Id) {
  TGuard guard(Lock());
  TQueue& q = Own();
  const size_t before = q.Timers.size();
  std::erase_if(q.Timers, [&](const TTimer& t) { return t.Window == Window && t.Id == Id; });
  // Deliveries already waiting go too.
  std::erase_if(q.Posted, [&](const MSG& m) { return m.message == WM_TIMER && m.hwnd == Window && m.wParam == Id; });
  if (q.Timers.size() == before) {
    Fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return 1;
}

// ---- timer queues: one thread per queue runs the callbacks in due order

namespace {

struct TQueueTimer {
  HANDLE Handle = 0;
  WAITORTIMERCALLBACK Callback = nullptr;
  void* Parameter = nullptr;
  uint64_t DueNs = 0;
  DWORD Period = 0;
  bool Deleted = false;
  bool Running = false;
  bool Rescheduled = false;  // changed from its own callback: the new due time stands
  HANDLE Completion = 0;     // set when a deleted timer's running callback returns
};

struct TTimerQueue {
  HANDLE Handle = 0;
  std::list<TQueueTimer> Timers;
  std::thread::id Thread;
  DWORD ThreadId = 0;
  bool Stop = false;
  bool Running = false;   // a callback runs now
  bool Gone = false;      // the thread has ended
  bool Orphaned = false;  // deleted without waiting: the thread frees the record as it ends
};

std::unordered_map<HANDLE, TTimerQueue*>& TimerQueues() {
  static auto* queues = new std::unordered_map<HANDLE, TTimerQueue*>;
  return *queues;
}

TTimerQueue* DefaultQueue = nullptr;

TQueueTimer* Next(TTimerQueue& Q) {
  TQueueTimer* next = nullptr;
  for (TQueueTimer& t : Q.Timers)
    if (!t.Deleted && (!next || t.DueNs < next->DueNs)) next = &t;
  return next;
}

void Run(TTimerQueue* Q) {
  TGuard guard(Lock());
  Q->ThreadId = GetCurrentThreadId();
  for (;;) {
    std::erase_if(Q->Timers, [](const TQueueTimer& t) { return t.Deleted && !t.Running; });
    if (Q->Stop) break;
    TQueueTimer* t = Next(*Q);
    const uint64_t now = NowNs();
    if (!t || t->DueNs > now) {
      WaitTimersChange(guard, t ? t->DueNs : kNoDeadline);
      continue;
    }
    t->Running = true;
    Q->Running = true;
    const WAITORTIMERCALLBACK callback = t->Callback;
    void* parameter = t->Parameter;
    guard.unlock();
    callback(parameter, 1);
    guard.lock();
    t->Running = false;
    Q->Running = false;
    if (t->Deleted) {
      if (t->Completion) {
        const HANDLE e = t->Completion;
        guard.unlock();
        SetEvent(e);
        guard.lock();
      }
    } else if (t->Rescheduled) {
      t->Rescheduled = false;
    } else if (t->Period) {
      // Periods count from the due time, so a stepped clock fires each period it passes.
      t->DueNs += uint64_t{t->Period} * 1000000u;
      if (!Backend().SteppedClock() && t->DueNs + uint64_t{t->Period} * 1000000u < NowNs()) t->DueNs = NowNs();
    } else {
      t->DueNs = kNoDeadline;  // fired once; the handle lives until deleted
    }
    Changed();
  }
  Q->Gone = true;
  Changed();
  if (Q->Orphaned) delete Q;
}

TTimerQueue* StartQueue() {
  auto* q = new TTimerQueue;
  q->Handle = NewKernelHandle();
  TimerQueues()[q->Handle] = q;
  std::thread(Run, q).detach();
  return q;
}

TTimerQueue* QueueFor(HANDLE Queue) {
  if (!Queue) {
    if (!DefaultQueue) DefaultQueue = StartQueue();
    return DefaultQueue;
  }
  const auto it = TimerQueues().find(Queue);
  return it == TimerQueues().end() ? nullptr : it->second;
}

TQueueTimer* FindTimer(TTimerQueue& Q, HANDLE Timer) {
  for (TQueueTimer& t : Q.Timers)
    if (t.Handle == Timer && !t.Deleted) return &t;
  return nullptr;
}

}  // namespace

namespace ws {

// For the stepped clock: whether every timer queue has run what is due by now.
bool TimerQueuesIdle() {
  const uint64_t now = NowNs();
  for (const auto& [h, q] : TimerQueues()) {
    if (q->Gone) continue;
    if (q->Running) return false;
    for (const TQueueTimer& t : q->Timers)
      if (!t.Deleted && t.DueNs <= now) return false;
  }
  return true;
}

void ResetTimerQueues() {
  for (auto& [h, q] : TimerQueues()) {
    for (TQueueTimer& t : q->Timers) t.Deleted = true;
    q->Stop = true;
    q->Orphaned = true;
  }
  TimerQueues().clear();
  DefaultQueue = nullptr;
  TimersChanged();
}

// The earliest due time of any timer-queue timer.
uint64_t NextQueueTimerNs() {
  uint64_t next = kNoDeadline;
  for (const auto& [h, q] : TimerQueues())
    if (!q->Gone)
      for (const TQueueTimer& t : q->Timers)
        if (!t.Deleted) next = std::min(next, t.DueNs);
  return next;
}

}  // namespace ws

HANDLE CreateTimerQueue() {
  TGuard guard(Lock());
  return StartQueue()->Handle;
}

BOOL DeleteTimerQueueEx(HANDLE Queue, HANDLE CompletionEvent) {
  TGuard guard(Lock());
  const auto it = TimerQueues().find(Queue);
  if (!Queue || it == TimerQueues().end()) {
    Fail(ERROR_INVALID_HANDLE);
    return 0;
  }
  TTimerQueue* q = it->second;
  for (TQueueTimer& t : q->Timers) t.Deleted = true;
  q->Stop = true;
  TimersChanged();
  TimerQueues().erase(it);
  if (q == DefaultQueue) DefaultQueue = nullptr;
  if (CompletionEvent == INVALID_HANDLE_VALUE && q->ThreadId != GetCurrentThreadId()) {
    WaitUntil(guard, kNoDeadline, [&] { return q->Gone; });
    delete q;
  } else {
    q->Orphaned = true;
  }
  if (CompletionEvent && CompletionEvent != INVALID_HANDLE_VALUE) {
    guard.unlock();
    SetEvent(CompletionEvent);
  }
  return 1;
}

BOOL CreateTimerQueueTimer(HANDLE* Timer, HANDLE Queue, WAITORTIMERCALLBACK Callback, void* Parameter, DWORD Due,
                           DWORD Period, ULONG Flags) {
  if (!Timer || !Callback) {
    Fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  TGuard guard(Lock());
  TTimerQueue* q = QueueFor(Queue);
  if (!q) {
    Fail(ERROR_INVALID_HANDLE);
    return 0;
  }
  TQueueTimer t;
  t.Handle = NewKernelHandle();
  t.Callback = Callback;
  t.Parameter = Parameter;
  t.DueNs = NowNs() + uint64_t{Due} * 1000000u;
  t.Period = (Flags & WT_EXECUTEONLYONCE) ? 0 : Period;
  q->Timers.push_back(t);
  *Timer = t.Handle;
  TimersChanged();
  return 1;
}

BOOL ChangeTimerQueueTimer(HANDLE Queue, HANDLE Timer, ULONG Due, ULONG Period) {
  TGuard guard(Lock());
  TTimerQueue* q = QueueFor(Queue);
  TQueueTimer* t = q ? FindTimer(*q, Timer) : nullptr;
  if (!t) {
    Fail(ERROR_INVALID_HANDLE);
    return 0;
  }
  t->DueNs = NowNs() + uint64_t{Due} * 1000000u;
  t->Period = Period;
  t->Rescheduled = t->Running;
  TimersChanged();
  return 1;
}

BOOL DeleteTimerQueueTimer(HANDLE Queue, HANDLE Timer, HANDLE CompletionEvent) {
  TGuard guard(Lock());
  TTimerQueue* q = QueueFor(Queue);
  TQueueTimer* t = q ? FindTimer(*q, Timer) : nullptr;
  if (!t) {
    Fail(ERROR_INVALID_HANDLE);
    return 0;
  }
  t->Deleted = true;
  TimersChanged();
  if (!t->Running) {
    if (CompletionEvent && CompletionEvent != INVALID_HANDLE_VALUE) {
      guard.unlock();
      SetEvent(CompletionEvent);
    }
    return 1;
  }
  if (CompletionEvent == INVALID_HANDLE_VALUE) {
    // From inside its own callback the wait could never end.
    if (q->ThreadId == GetCurrentThreadId()) {
      Fail(ERROR_IO_PENDING);
      return 0;
    }
    // The record goes once its callback is done: look it up by handle each time.
    WaitUntil(guard, kNoDeadline, [&] {
      for (const TQueueTimer& x : q->Timers)
        if (x.Handle == Timer) return !x.Running;
      return true;
    });
    return 1;
  }
  if (CompletionEvent) {
    t->Completion = CompletionEvent;
    return 1;
  }
  Fail(ERROR_IO_PENDING);
  return 0;
}

// ---- resolution: requests are counted; the clock needs none

namespace {
std::map<UINT, int32_t>& Periods() {
  static auto* periods = new std::map<UINT, int32_t>;
  return *periods;
}
}  // namespace

MMRESULT timeGetDevCaps(TIMECAPS* Caps, UINT Size) {
  if (!Caps || Size < sizeof(TIMECAPS)) return TIMERR_NOCANDO;
  Caps->wPeriodMin = 1;
  Caps->wPeriodMax = 1000000;
  return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(UINT Period) {
  if (Period < 1 || Period > 1000000) return TIMERR_NOCANDO;
  TGuard guard(Lock());
  ++Periods()[Period];
  return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT Period) {
  TGuard guard(Lock());
  const auto it = Periods().find(Period);
  if (it == Periods().end()) return TIMERR_NOCANDO;
  if (--it->second == 0) Periods().erase(it);
  return TIMERR_NOERROR;
}

}  // namespace os
