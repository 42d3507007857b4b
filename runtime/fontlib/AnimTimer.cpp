// The shared animation timer: one object for the process, made by the first caller, whose
// thread becomes the one the steps run on. A timer-queue timer ticks once per frame and
// posts one frame message to a message-only window of that thread; ticks that arrive while
// a frame message is still on its way are only counted, so a slow frame never leaves a
// backlog and the next run reports how many frames it covers. With no step registered, or
// when no step asked for another frame (each returned false), the timer-queue timer is
// deleted and nothing runs until a step is added or the timer is woken.
#include <atomic>
#include <mutex>
#include <vector>

#include "fontlib/FontLibApi.h"
#include "os/Messages.h"
#include "os/Time.h"
#include "os/Window.h"

namespace fontlib {

namespace {

constexpr const char* kWindowClass = "TSharedAnimTimerWindow";

class TSharedTimer {
 public:
  TSharedTimer() { MakeWindow(); }
  ~TSharedTimer() {
    Sleep();
    if (FWindow) os::DestroyWindow(FWindow);
  }

  int References = 0;

  int32_t Elapsed() const { return FElapsed; }
  int32_t Period() const { return FPeriod; }

  void SetPeriod(int32_t Milliseconds) {
    FPeriod = Milliseconds < 1 ? 1 : Milliseconds;
    if (FTimer) os::ChangeTimerQueueTimer(0, FTimer, Due(), Due());
  }

  void Wake() {
    if (!FTimer && LiveSteps() > 0) Run();
  }

  int32_t Add(TAnimStep Step, void* Object) {
    if (!Step) return atFailed;
    if (Find(Step, Object) >= 0) {
      Wake();
      return atAlreadyAdded;
    }
    FSteps.push_back({Step, Object});
    if (!FTimer && !Run()) {
      FSteps.pop_back();
      return atFailed;
    }
    return atAdded;
  }

  bool Remove(TAnimStep Step, void* Object) {
    const int index = Find(Step, Object);
    if (index < 0) return false;
    Drop(static_cast<size_t>(index));
    return true;
  }

  bool RemoveAll(void* Object) {
    bool removed = false;
    for (size_t i = FSteps.size(); i-- > 0;)
      if (FSteps[i].Step && FSteps[i].Object == Object) Drop(i), removed = true;
    return removed;
  }

  // A frame message arrived on the timer's thread.
  void Frame() {
    FPending.store(false, std::memory_order_release);
    if (FRunning) return;  // a step pumps messages: the outer run covers these frames
    const uint32_t ticks = FTicks.load(std::memory_order_acquire);
    const int32_t elapsed = static_cast<int32_t>(ticks - FCounted);
    FCounted = ticks;
    FElapsed = elapsed < 1 ? 1 : elapsed;
    FRunning = true;
    // Steps added meanwhile wait for the next frame; removed ones are blanked, not erased.
    const size_t count = FSteps.size();
    bool again = false;
    for (size_t i = 0; i < count; ++i)
      if (TAnimStep step = FSteps[i].Step) again = step(FSteps[i].Object) || again;
    FRunning = false;
    // Steps added during the run have not had their frame yet.
    again = again || FSteps.size() > count;
    std::erase_if(FSteps, [](const TEntry& e) { return !e.Step; });
    if (FSteps.empty() || !again) Sleep();
  }

  static os::LRESULT WINAPI WindowProc(os::HWND Window, os::UINT Message, os::WPARAM WParam, os::LPARAM LParam);

 private:
  struct TEntry {
    TAnimStep Step;
    void* Object;
  };

  static void WINAPI Tick(void* Parameter, os::BOOLEAN) {
    auto* self = static_cast<TSharedTimer*>(Parameter);
    self->FTicks.fetch_add(1, std::memory_order_acq_rel);
    if (!self->FPending.exchange(true, std::memory_order_acq_rel))
      os::PostMessage(self->FWindow, AnimFrameMessage, 0, 0);
  }

  void MakeWindow() {
    os::WNDCLASS existing{};
    if (!os::GetClassInfo(0, kWindowClass, &existing)) {
      os::WNDCLASS wc{};
      wc.lpfnWndProc = WindowProc;
      wc.lpszClassName = kWindowClass;
      os::RegisterClass(&wc);
    }
    FWindow = os::CreateWindowEx(0, kWindowClass, "", 0, 0, 0, 0, 0, os::HWND_MESSAGE, 0, 0, nullptr);
  }

  os::DWORD Due() const { return static_cast<os::DWORD>(FPeriod); }

  bool Run() {
    if (!os::IsWindow(FWindow)) MakeWindow();
    if (!FWindow) return false;
    FCounted = FTicks.load(std::memory_order_acquire);
    return os::CreateTimerQueueTimer(&FTimer, 0, Tick, this, Due(), Due(), os::WT_EXECUTEINTIMERTHREAD) != 0;
  }

  void Sleep() {
    if (!FTimer) return;
    os::DeleteTimerQueueTimer(0, FTimer, os::INVALID_HANDLE_VALUE);
    FTimer = 0;
    FPending.store(false, std::memory_order_release);
  }

  int Find(TAnimStep Step, void* Object) const {
    for (size_t i = 0; i < FSteps.size(); ++i)
      if (FSteps[i].Step == Step && FSteps[i].Object == Object) return static_cast<int>(i);
    return -1;
  }

  size_t LiveSteps() const {
    size_t n = 0;
    for (const TEntry& e : FSteps) n += e.Step ? 1 : 0;
    return n;
  }

  void Drop(size_t Index) {
    if (FRunning) {
      FSteps[Index].Step = nullptr;
    } else {
      FSteps.erase(FSteps.begin() + static_cast<ptrdiff_t>(Index));
      if (FSteps.empty()) Sleep();
    }
  }

  std::vector<TEntry> FSteps;
  os::HWND FWindow = 0;
  os::HANDLE FTimer = 0;
  int32_t FPeriod = 16;
  int32_t FElapsed = 1;
  uint32_t FCounted = 0;
  bool FRunning = false;
  std::atomic<uint32_t> FTicks{0};
  std::atomic<bool> FPending{false};
};

// What the timer's callers hold: the entry table first, then the timer.
struct THeldTimer {
  TAnimTimer Object;
  TSharedTimer* Timer;
};

std::mutex TimerLock;
THeldTimer* Held = nullptr;
TSharedTimer* Shared = nullptr;

TSharedTimer* Of(TAnimTimer* Self) { return reinterpret_cast<THeldTimer*>(Self)->Timer; }

os::LRESULT WINAPI TSharedTimer::WindowProc(os::HWND Window, os::UINT Message, os::WPARAM WParam, os::LPARAM LParam) {
  if (Message != AnimFrameMessage) return os::DefWindowProc(Window, Message, WParam, LParam);
  if (Shared && Shared->FWindow == Window) Shared->Frame();
  return 0;
}

int32_t QF_CALL ElapsedTicks(TAnimTimer* Self) { return Self ? Of(Self)->Elapsed() : 1; }
int32_t QF_CALL TickLength(TAnimTimer* Self) { return Self ? Of(Self)->Period() : 16; }
void QF_CALL SetFramePeriod(TAnimTimer* Self, int32_t Milliseconds) {
  if (Self) Of(Self)->SetPeriod(Milliseconds);
}
void QF_CALL Release(TAnimTimer* Self) {
  if (!Self) return;
  std::lock_guard<std::mutex> guard(TimerLock);
  if (--Of(Self)->References > 0) return;
  delete Shared;
  delete Held;
  Shared = nullptr;
  Held = nullptr;
}
void QF_CALL Wake(TAnimTimer* Self) {
  if (Self) Of(Self)->Wake();
}
int32_t QF_CALL Add(TAnimTimer* Self, TAnimStep Step, void* Object) { return Self ? Of(Self)->Add(Step, Object) : 0; }
bool QF_CALL Remove(TAnimTimer* Self, TAnimStep Step, void* Object) { return Self && Of(Self)->Remove(Step, Object); }
bool QF_CALL RemoveAll(TAnimTimer* Self, void* Object) { return Self && Of(Self)->RemoveAll(Object); }

const TAnimTimerEntries TimerEntries = {ElapsedTicks, TickLength, SetFramePeriod, Release,
                                        Wake,         Add,        Remove,         RemoveAll};

}  // namespace

}  // namespace fontlib

using namespace fontlib;

// Every caller shares one timer; it lives while someone holds it.
extern "C" __attribute__((visibility("default"))) TAnimTimer* QF_CALL AcquireSharedAnimTimer() {
  std::lock_guard<std::mutex> guard(TimerLock);
  if (!Shared) {
    Shared = new TSharedTimer;
    Held = new THeldTimer{{&TimerEntries}, Shared};
  }
  ++Shared->References;
  return &Held->Object;
}
