#pragma once
// Component timers that tick on a timer-queue thread and fire on the GUI thread, the
// process-wide repeat timer, the frame period, and the shared animation timer the font
// library hands out.
#include <atomic>
#include <cstdint>

#include "fontlib/FontLibApi.h"
#include "os/Messages.h"
#include "os/Window.h"
#include "vcl/Classes.h"

namespace windows {

// The message a timer's tick is delivered by: wParam the timer, lParam the missed ticks.
constexpr os::UINT QTM_TIMER = os::WM_APP + 0xFFC;
extern const char* const STimerWindowClass;

enum TQuickTimerMode { QT_Normal, QT_Video };

class TQuickBaseTimer : public vcl::TComponent {
  VCL_DECLARE_CLASS

 public:
  explicit TQuickBaseTimer(vcl::TComponent* AOwner) : vcl::TComponent(AOwner) {}

  vcl::TNotifyEvent OnTimer;
  int32_t Interval() const { return FInterval; }
  // The ticks that came while the delivery now being handled was on its way.
  int32_t MissedTicks() const { return FCurrentMissed; }

  // The hidden window every timer's deliveries go to, made on first use.
  static os::HWND TimerWindow();

 protected:
  std::atomic<int32_t> FMissed{0};
  std::atomic<bool> FPending{false};
  int32_t FInterval = 100;
  int32_t FCurrentMissed = 0;

 private:
  static os::LRESULT WINAPI Deliver(os::HWND Window, os::UINT Message, os::WPARAM WParam, os::LPARAM LParam);
};

class TQuickCustomTimer : public TQuickBaseTimer {
  VCL_DECLARE_CLASS

 public:
  explicit TQuickCustomTimer(vcl::TComponent* AOwner) : TQuickBaseTimer(AOwner) {}
  ~TQuickCustomTimer() override;

  // True when the timer runs.
  virtual bool Start();
  virtual void Stop();

  void SetInterval(int32_t Value);
  int32_t Resolution() const { return FResolution; }
  void SetResolution(int32_t Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  TQuickTimerMode Mode = QT_Normal;
  bool NoOverflow = false;

  // The period asked of the system (−1: none); the tick routine now running.
  int32_t RequestedPeriod() const { return FRequested; }
  enum TTickKind { tkPlain, tkCoalescing, tkVideo };
  TTickKind TickKind() const { return FKind; }

 private:
  static void WINAPI PlainTick(void* Parameter, os::BOOLEAN);
  static void WINAPI CoalescingTick(void* Parameter, os::BOOLEAN);
  static void WINAPI VideoTick(void* Parameter, os::BOOLEAN);
  void Coalesce();
  void Purge();

  os::HANDLE FTimer = 0;
  std::atomic<os::HANDLE> FHandle{0};  // FTimer as the tick routine reads it
  int32_t FResolution = -1;
  int32_t FRequested = -1;
  int64_t FCounterInterval = 0;
  bool FEnabled = false;
  TTickKind FKind = tkPlain;
};

class TQuickTimer : public TQuickCustomTimer {
  VCL_DECLARE_CLASS

 public:
  using TQuickCustomTimer::TQuickCustomTimer;
};

// Takes every delivery of the hidden window out of the queue and posts again those of other
// timers (in order) and a quit message that was taken with them.
void PurgeTimerDeliveries(const TQuickBaseTimer* Timer);

// The wait until shortly after the vertical blank that follows one interval from now:
// VBlank, Period, Now and CounterInterval in counter ticks, the result in milliseconds.
int32_t VideoWait(int64_t VBlank, int64_t Period, int64_t Now, int64_t CounterInterval, int64_t Frequency,
                  int32_t Interval);

// ---- the repeat timer: one repeating action at a time
using TRepeatStep = void (*)(void* Object);
void StartRepeat(int32_t Interval, TRepeatStep Step, void* Object);
bool StopRepeat(TRepeatStep Step, void* Object);
bool StopRepeatFor(void* Object);
// Null until the first StartRepeat.
TQuickTimer* RepeatTimer();

// ---- the frame period
// Where the frame period is measured from (tests put their own displays here).
struct TFrameTiming {
  bool Composition = false;  // composition on and its timing readable
  uint32_t Numerator = 0, Denominator = 1;
  uint32_t ModeRate = 0;  // the display mode's refresh rate in Hz, 0 when unknown
};
TFrameTiming ReadFrameTiming();
extern TFrameTiming (*FrameTimingSource)();
// For N frames: positive from composition timing, negative from the display mode or the
// 60 Hz assumption.
int32_t MeasureFramePeriod(int32_t N, const TFrameTiming& Timing);
int32_t MeasureFramePeriod(int32_t N);

// ---- the shared animation timer
using TAnimStep = fontlib::TAnimStep;
// Obtained from the font library on first use; null when the library lacks it.
fontlib::TAnimTimer* AnimTimer();
// The timer if it has been obtained, without obtaining it.
fontlib::TAnimTimer* AnimTimerIfAcquired();
// True when the step is registered (or what the step run at once returned).
bool AddAnimation(bool RunNow, TAnimStep Step, void* Object);
bool RemoveAnimation(TAnimStep Step, void* Object);
bool RemoveAllAnimations(void* Object);
int32_t AnimElapsedTicks();
int32_t AnimTickLength();
void WakeAnimations();
// exp(dt × ln(0.01) / T): the factor that covers 99 % of a distance in T milliseconds.
double DecayFactor(double T);

// A method of a class as a step: AnimStepOf<TKnob, &TKnob::SmoothStep>.
template <class T, bool (T::*Method)()>
bool QF_CALL AnimStepOf(void* Object) {
  return (static_cast<T*>(Object)->*Method)();
}

// Module start and end: the frame period, and the repeat and animation timers.
void StartQuickTimers();
void EndQuickTimers();

}  // namespace windows
