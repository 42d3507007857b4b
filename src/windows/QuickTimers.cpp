// Timers that tick on the timer-queue thread and fire on the GUI thread through one hidden
// window, the repeat timer, the frame period and the shared animation timer.
#include "windows/QuickTimers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "os/Display.h"
#include "os/Time.h"
#include "vcl/TypInfo.h"
#include "windows/QuickDispMetrics.h"

namespace windows {

// Carries ticks from the timer-queue thread to the thread that made the hidden window: a tick
// routine posts QTM_TIMER with the timer's address, and Deliver runs OnTimer. FPending and
// FMissed, shared by both threads, let a slow handler receive one message with a count instead of
// a backlog. Since messages hold a bare pointer, Stop ends the ticks first and then purges the
// queue. The repeat timer is built on TQuickTimer, and the measured frame period is passed on to
// the animation timer. StartQuickTimers and EndQuickTimers bracket all of this.
const char* const STimerWindowClass = "TTimerWindow";

namespace {

// The tick routines read this on the timer thread, so Start makes the window before it creates a
// queue timer.
os::HWND HiddenWindow = 0;

// round(X − 0.49999999999999994), ties to even: the floor except just below a whole number.
int32_t FloorRule(double X) { return static_cast<int32_t>(std::nearbyint(X - 0.49999999999999994)); }

const vcl::TEnumInfo QuickTimerModeInfo{"TQuickTimerMode", {"QT_Normal", "QT_Video"}};

}  // namespace

// ---- TQuickBaseTimer

const vcl::TClassInfo& TQuickBaseTimer::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TQuickBaseTimer>("TQuickBaseTimer", &vcl::TComponent::StaticClass()).Done();
  return info;
}

os::HWND TQuickBaseTimer::TimerWindow() {
  // A handle whose window has since been destroyed is not reused; a new window is made instead.
  if (HiddenWindow && os::IsWindow(HiddenWindow)) return HiddenWindow;
  os::WNDCLASS existing{};
  const bool registered = os::GetClassInfo(0, STimerWindowClass, &existing) != 0;
  // A class of that name with another procedure is not ours to deliver through.
  if (registered && existing.lpfnWndProc != Deliver) os::UnregisterClass(STimerWindowClass, 0);
  if (!registered || existing.lpfnWndProc != Deliver) {
    os::WNDCLASS wc{};
    wc.lpfnWndProc = Deliver;
    wc.lpszClassName = STimerWindowClass;
    os::RegisterClass(&wc);
  }
  // A message-only window is never shown and gets no broadcasts. Its messages go to the thread
  // that creates it, so the first call belongs on the thread that runs the message loop.
  HiddenWindow = os::CreateWindowEx(0, STimerWindowClass, "", 0, 0, 0, 0, 0, os::HWND_MESSAGE, 0, 0, nullptr);
  return HiddenWindow;
}

os::LRESULT WINAPI TQuickBaseTimer::Deliver(os::HWND Window, os::UINT Message, os::WPARAM WParam, os::LPARAM LParam) {
  if (Message != QTM_TIMER) return os::DefWindowProc(Window, Message, WParam, LParam);
  auto* timer = reinterpret_cast<TQuickBaseTimer*>(WParam);
  // The count holds only while OnTimer runs and is reset to 0 afterwards.
  timer->FCurrentMissed = static_cast<int32_t>(LParam);
  if (timer->OnTimer) timer->OnTimer(timer);
  // Cleared only after the handler returns, so coalesced ticks that arrive during it are counted
  // rather than posted.
  timer->FPending.store(false, std::memory_order_release);
  timer->FCurrentMissed = 0;
  return 0;
}

void PurgeTimerDeliveries(const TQuickBaseTimer* Timer) {
  const os::HWND window = HiddenWindow;
  if (!window) return;
  std::vector<os::MSG> others;
  bool quit = false;
  int32_t exitCode = 0;
  os::MSG m{};
  while (os::PeekMessage(&m, window, QTM_TIMER, QTM_TIMER, os::PM_REMOVE)) {
    // PeekMessage hands out WM_QUIT whatever the message filter says, so it can turn up here and
    // must not be lost.
    if (m.message == os::WM_QUIT) {
      quit = true;
      exitCode = static_cast<int32_t>(m.wParam);
    } else if (m.wParam != reinterpret_cast<os::WPARAM>(Timer)) {
      others.push_back(m);
    }
  }
  // Reposting waits until the queue is drained; inside the loop above, the same messages would be
  // taken out again without end.
  for (const os::MSG& o : others) os::PostMessage(o.hwnd, o.message, o.wParam, o.lParam);
  if (quit) os::PostQuitMessage(exitCode);
}

// ---- TQuickCustomTimer

const vcl::TClassInfo& TQuickCustomTimer::StaticClass() {
  using C = TQuickCustomTimer;
  // Interval and Resolution go through setters that act at once. NoOverflow and Mode are plain
  // fields, which a running timer takes up only at its next Start.
  static const vcl::TClassInfo info = vcl::TClassBuilder<C>("TQuickCustomTimer", &TQuickBaseTimer::StaticClass())
                                          .Int("Interval", &C::Interval, &C::SetInterval, 100)
                                          .Int("Resolution", &C::Resolution, &C::SetResolution, 4)
                                          .Bool("NoOverflow", &C::NoOverflow, &C::NoOverflow, false)
                                          .Enum("Mode", &C::Mode, &C::Mode, QuickTimerModeInfo, QT_Normal)
                                          .Done();
  return info;
}

TQuickCustomTimer::~TQuickCustomTimer() {
  Stop();
  // Gives back the system timer period this object asked for, if any.
  SetResolution(-1);
}

bool TQuickCustomTimer::Start() {
  if (ComponentState().Contains(vcl::csDesigning)) return false;
  Stop();
  TimerWindow();
  FMissed.store(0, std::memory_order_relaxed);
  os::LARGE_INTEGER frequency{};
  const bool counter = os::QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0;
  os::WAITORTIMERCALLBACK tick = PlainTick;
  FKind = tkPlain;
  // Video mode needs a performance counter and a period from composition timing, which is the
  // positive result. Failing either, the timer falls back to the coalescing or plain tick.
  if (Mode == QT_Video && counter && MeasureFramePeriod(1) > 0) {
    FKind = tkVideo, tick = VideoTick;
    // The interval in counter ticks: 40 ms at 10 MHz is 400000.
    FCounterInterval = static_cast<int64_t>(FInterval) * frequency.QuadPart / 1000;
  } else if (NoOverflow) {
    FKind = tkCoalescing, tick = CoalescingTick;
  }
  // A period of 0 would make the queue timer fire just once, so the least is 1 ms.
  const os::DWORD period = static_cast<os::DWORD>(std::max(FInterval, 1));
  os::HANDLE handle = 0;
  FEnabled = os::CreateTimerQueueTimer(&handle, 0, tick, this, period, period, os::WT_EXECUTEINTIMERTHREAD) != 0;
  FTimer = FEnabled ? handle : 0;
  // Published only after creation, so a very early tick can still read 0; VideoTick then leaves
  // the schedule alone.
  FHandle.store(FTimer, std::memory_order_release);
  return FEnabled;
}

void TQuickCustomTimer::Stop() {
  if (FTimer) {
    // INVALID_HANDLE_VALUE makes the call wait for a tick routine that is still running. After it
    // no tick can post, which is what makes the purge below final.
    os::DeleteTimerQueueTimer(0, FTimer, os::INVALID_HANDLE_VALUE);
    FTimer = 0;
    FHandle.store(0, std::memory_order_release);
  }
  PurgeTimerDeliveries(this);
  // The purge may have removed the very message whose delivery would clear this flag. Left set, it
  // would make Coalesce count ticks for ever and post none.
  FPending.store(false, std::memory_order_release);
  FMissed.store(0, std::memory_order_relaxed);
}

void TQuickCustomTimer::SetInterval(int32_t Value) {
  if (Value == FInterval) return;
  Stop();
  FInterval = Value;
  // Stop leaves FEnabled as it was, so it still tells here whether the timer has to run again.
  if (FEnabled) Start();
}

void TQuickCustomTimer::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  if (ComponentState().Contains(vcl::csDesigning)) {
    FEnabled = Value;  // a designed timer keeps the setting and never runs
    return;
  }
  if (Value) {
    // Start sets FEnabled from its own success, so a timer that could not be created stays
    // disabled.
    Start();
  } else {
    Stop();
    FEnabled = false;
  }
}

void TQuickCustomTimer::SetResolution(int32_t Value) {
  if (Value == FResolution) return;
  // Each timeBeginPeriod must be matched by a timeEndPeriod with the same value, so the clamped
  // FRequested is passed and not FResolution.
  if (FRequested >= 0) os::timeEndPeriod(static_cast<os::UINT>(FRequested));
  FRequested = -1;
  FResolution = Value;
  if (Value < 0) return;
  int64_t period = Value;
  os::TIMECAPS caps{};
  if (os::timeGetDevCaps(&caps, sizeof caps) == os::TIMERR_NOERROR)
    period = std::clamp<int64_t>(period, caps.wPeriodMin, caps.wPeriodMax);
  // With a device minimum of 1, a Value of 0 requests 1: Resolution then reads 0 and
  // RequestedPeriod 1.
  if (os::timeBeginPeriod(static_cast<os::UINT>(period)) == os::TIMERR_NOERROR)
    FRequested = static_cast<int32_t>(period);
}

void WINAPI TQuickCustomTimer::PlainTick(void* Parameter, os::BOOLEAN) {
  auto* self = static_cast<TQuickCustomTimer*>(Parameter);
  // Every tick posts its own message with a missed count of 0, so a slow handler finds them queued
  // up.
  os::PostMessage(HiddenWindow, QTM_TIMER, reinterpret_cast<os::WPARAM>(self), 0);
}

// Keeps at most one message under way. If three ticks arrive before it is handled, they only raise
// FMissed to 3, and the next tick after that posts a message carrying 3.
void TQuickCustomTimer::Coalesce() {
  if (FPending.load(std::memory_order_acquire)) {
    FMissed.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  const int32_t missed = FMissed.exchange(0, std::memory_order_relaxed);
  // Set before posting: otherwise the window's thread could handle the message and clear the flag
  // first, and this store would then leave it set with nothing queued.
  FPending.store(true, std::memory_order_release);
  os::PostMessage(HiddenWindow, QTM_TIMER, reinterpret_cast<os::WPARAM>(this), missed);
}

void WINAPI TQuickCustomTimer::CoalescingTick(void* Parameter, os::BOOLEAN) {
  static_cast<TQuickCustomTimer*>(Parameter)->Coalesce();
}

void WINAPI TQuickCustomTimer::VideoTick(void* Parameter, os::BOOLEAN) {
  auto* self = static_cast<TQuickCustomTimer*>(Parameter);
  self->Coalesce();
  // The plain interval stands when the composition timing or the counter cannot be read.
  int32_t wait = self->FInterval;
  os::DWM_TIMING_INFO timing{};
  timing.cbSize = sizeof timing;
  os::LARGE_INTEGER now{}, frequency{};
  if (os::DwmGetCompositionTimingInfo(0, &timing) == os::S_OK && timing.qpcRefreshPeriod > 0 &&
      os::QueryPerformanceCounter(&now) && os::QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0)
    wait = VideoWait(static_cast<int64_t>(timing.qpcVBlank), static_cast<int64_t>(timing.qpcRefreshPeriod),
                     now.QuadPart, self->FCounterInterval, frequency.QuadPart, self->FInterval);
  if (const os::HANDLE handle = self->FHandle.load(std::memory_order_acquire))
    os::ChangeTimerQueueTimer(0, handle, static_cast<os::ULONG>(wait), static_cast<os::ULONG>(wait));
}

int32_t VideoWait(int64_t VBlank, int64_t Period, int64_t Now, int64_t CounterInterval, int64_t Frequency,
                  int32_t Interval) {
  // Adding half a period before the division picks the blank nearest to now plus the interval.
  // With 1000000 ticks a second, period 16667, blank at 0, now 5000 and interval 40000, x is 53333
  // and n is 3. That blank at 50001 is 45 ms away, and the result is 47.
  const int64_t x = Period / 2 + CounterInterval + Now - VBlank;
  // Rounds down for negative x as well, where plain division would round towards zero; x is
  // negative when VBlank lies far enough ahead of Now.
  const int64_t n = x >= 0 ? x / Period : -((-x + Period - 1) / Period);
  int64_t wait = (VBlank + n * Period - Now) * 1000 / Frequency + 2;
  if (wait < 0) wait = 1;
  // The cap is one and a half intervals: 60 ms for an interval of 40.
  return static_cast<int32_t>(std::min<int64_t>(wait, Interval * 3 / 2));
}

// ---- TQuickTimer

const vcl::TClassInfo& TQuickTimer::StaticClass() {
  using C = TQuickTimer;
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<C>("TQuickTimer", &TQuickCustomTimer::StaticClass())
          .Event<void(vcl::TObject*)>("OnTimer", static_cast<vcl::TNotifyEvent C::*>(&C::OnTimer))
          .Bool("Enabled", &C::Enabled, &C::SetEnabled, false)
          .Done();
  return info;
}

namespace {
// Registers the class during static initialisation, so that streaming can find it by name.
const bool Registered = (vcl::RegisterClasses({&TQuickTimer::StaticClass()}), true);
}  // namespace

// ---- the repeat timer

namespace {

struct TRepeat {
  TQuickTimer* Timer = nullptr;
  TRepeatStep Step = nullptr;
  void* Object = nullptr;
};
// Stopping disables only the timer; Step and Object keep their last values until the next
// StartRepeat or EndQuickTimers.
TRepeat Repeat;

void RepeatTick(vcl::TObject*) {
  if (Repeat.Step) Repeat.Step(Repeat.Object);
}

}  // namespace

TQuickTimer* RepeatTimer() { return Repeat.Timer; }

void StartRepeat(int32_t Interval, TRepeatStep Step, void* Object) {
  if (!Repeat.Timer) {
    Repeat.Timer = new TQuickTimer(nullptr);
    // An action slower than the interval then skips ticks instead of piling up messages.
    Repeat.Timer->NoOverflow = true;
    Repeat.Timer->OnTimer = RepeatTick;
  }
  Repeat.Step = Step;
  Repeat.Object = Object;
  // A new action counts its first interval from now.
  Repeat.Timer->SetEnabled(false);
  // With the timer disabled, SetInterval does not start it, so the only start is the one below.
  Repeat.Timer->SetInterval(Interval);
  Repeat.Timer->SetEnabled(true);
}

// Only the current action can be stopped, so a caller whose action was replaced gets false and
// leaves the newer one running.
bool StopRepeat(TRepeatStep Step, void* Object) {
  if (!Repeat.Timer || Repeat.Step != Step || Repeat.Object != Object) return false;
  Repeat.Timer->SetEnabled(false);
  return true;
}

// Matches on the object alone, whichever step it is running.
bool StopRepeatFor(void* Object) {
  if (!Repeat.Timer || Repeat.Object != Object) return false;
  Repeat.Timer->SetEnabled(false);
  return true;
}

// ---- the frame period

TFrameTiming ReadFrameTiming() {
  TFrameTiming timing;
  os::BOOL composition = 0;
  os::DWM_TIMING_INFO info{};
  // The size must be filled in before the call, as the system checks it.
  info.cbSize = sizeof info;
  if (os::DwmIsCompositionEnabled(&composition) == os::S_OK && composition &&
      os::DwmGetCompositionTimingInfo(0, &info) == os::S_OK) {
    timing.Composition = true;
    timing.Numerator = info.rateRefresh.uiNumerator;
    timing.Denominator = info.rateRefresh.uiDenominator;
  }
  os::DEVMODE mode{};
  mode.dmSize = sizeof mode;
  if (os::EnumDisplaySettings(nullptr, os::ENUM_CURRENT_SETTINGS, &mode)) timing.ModeRate = mode.dmDisplayFrequency;
  return timing;
}

TFrameTiming (*FrameTimingSource)() = ReadFrameTiming;

int32_t MeasureFramePeriod(int32_t N, const TFrameTiming& Timing) {
  if (Timing.Composition && Timing.Numerator > 0) {
    // Periods under 8 ms a frame are doubled and results over 20 are dropped. 60 Hz gives 16, 144
    // Hz gives 6 and so 12, and 30 Hz gives 33, which falls through to the display mode.
    int32_t p = FloorRule(N * 1000.0 * Timing.Denominator / Timing.Numerator);
    if (p > 0) {
      while (p < N * 8) p *= 2;
      if (p > N * 20) p = 0;
    }
    if (p > 0) return p;
  }
  // Rates above 119 are halved first: 144 Hz becomes 72 and returns -13. A rate below 50, or the 0
  // for unknown, uses the 60 Hz value, -16 for one frame.
  if (Timing.ModeRate >= 50) {
    double rate = Timing.ModeRate;
    while (rate > 119) rate /= 2;
    return -FloorRule(1000.0 / rate * N);
  }
  return -FloorRule(N * 16.666666666666666667);
}

int32_t MeasureFramePeriod(int32_t N) { return MeasureFramePeriod(N, FrameTimingSource()); }

// ---- the shared animation timer

namespace {

fontlib::TAnimTimer* Anim = nullptr;

}  // namespace

fontlib::TAnimTimer* AnimTimerIfAcquired() { return Anim; }

fontlib::TAnimTimer* AnimTimer() {
  if (Anim) return Anim;
  const os::FARPROC acquire = GraphicsLink.AnimTimerEntry ? GraphicsLink.AnimTimerEntry() : nullptr;
  // Anim stays null after a failure, so the next call tries again.
  if (!acquire) return nullptr;
  Anim = reinterpret_cast<fontlib::TAcquireAnimTimer>(reinterpret_cast<void (*)()>(acquire))();
  // The timer ticks at the measured period even when obtained after start-up.
  if (Anim) Anim->Entries->SetFramePeriod(Anim, FramePeriod);
  return Anim;
}

bool AddAnimation(bool RunNow, TAnimStep Step, void* Object) {
  fontlib::TAnimTimer* timer = AnimTimer();
  if (!timer) return false;
  const int32_t added = timer->Entries->Add(timer, Step, Object);
  if (added == fontlib::atFailed) return false;
  // The immediate run is only for a newly added step; one that was already registered just yields
  // true.
  if (RunNow && added == fontlib::atAdded) return Step(Object);
  return true;
}

// Works on Anim directly, so removing a step never obtains the timer just to find it empty.
bool RemoveAnimation(TAnimStep Step, void* Object) { return Anim && Anim->Entries->Remove(Anim, Step, Object); }
bool RemoveAllAnimations(void* Object) { return Anim && Anim->Entries->RemoveAll(Anim, Object); }
int32_t AnimElapsedTicks() { return Anim ? Anim->Entries->ElapsedTicks(Anim) : 1; }
int32_t AnimTickLength() { return Anim ? Anim->Entries->TickLength(Anim) : FramePeriod; }
void WakeAnimations() {
  if (Anim) Anim->Entries->Wake(Anim);
}

double DecayFactor(double T) {
  // A factor of 0 leaves nothing of the distance, so the move ends at once, and the division by
  // zero is avoided.
  if (T <= 0) return 0;
  // With a tick of 16 ms and T = 160 the factor is about 0.631, and ten ticks leave 0.01 of the
  // distance.
  return std::exp(AnimTickLength() * std::log(0.01) / T);
}

// ---- module start and end

void StartQuickTimers() {
  // The hook looks at Anim when called, so it can be installed before the timer has been obtained.
  DisplayHooks.SetTimerFramePeriod = [](int32_t Period) {
    if (Anim) Anim->Entries->SetFramePeriod(Anim, Period);
  };
  // The sign only tells where the period was measured, so it is dropped.
  SetFramePeriod(std::abs(MeasureFramePeriod(1)));
}

void EndQuickTimers() {
  // Goes first, because the timer's destructor still purges the hidden window's queue.
  delete Repeat.Timer;
  Repeat = TRepeat{};
  if (Anim) Anim->Entries->Release(Anim);
  Anim = nullptr;
  DisplayHooks.SetTimerFramePeriod = nullptr;
  if (HiddenWindow && os::IsWindow(HiddenWindow)) os::DestroyWindow(HiddenWindow);
  HiddenWindow = 0;
  // Comes last, since a class cannot be unregistered while a window of it exists.
  os::UnregisterClass(STimerWindowClass, 0);
}

}  // namespace windows
