// Threads and their queues, the lock and the waits of the window system, events and
// critical sections.
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "os/Debug.h"
#include "os/Sync.h"
#include "os/Time.h"
#include "os/WindowSystem.h"

namespace os {

namespace {

// Read on every message: kept in the static TLS block, without a lookup call.
#define TERNION_FAST_TLS __attribute__((tls_model("initial-exec")))
thread_local DWORD LastError TERNION_FAST_TLS = 0;
thread_local DWORD ThreadId TERNION_FAST_TLS = 0;
// Ids start at 1, which leaves 0 to mean "no id yet" in ThreadId and "no thread" in Display.
std::atomic<DWORD> NextThreadId{1};

struct TEvent {
  bool Manual = false;
  bool Signalled = false;
};

// Guarded by ws::Lock(). Never destroyed, so threads still running while the process exits can go
// on using it.
std::unordered_map<HANDLE, TEvent>& Events() {
  static auto* events = new std::unordered_map<HANDLE, TEvent>;
  return *events;
}

std::condition_variable& Condition() {
  static auto* condition = new std::condition_variable;
  return *condition;
}

// Timer-queue threads sleep here, apart from Condition(), so an ordinary Changed() does not wake
// them.
std::condition_variable& TimersCondition() {
  static auto* condition = new std::condition_variable;
  return *condition;
}

std::unordered_map<DWORD, std::unique_ptr<ws::TQueue>>& Queues() {
  static auto* queues = new std::unordered_map<DWORD, std::unique_ptr<ws::TQueue>>;
  return *queues;
}

std::atomic<DWORD> Display{0};
int WakeFd = -1;  // eventfd: the display thread has something to do
int LoopFd = -1;  // epoll over WakeFd and the backend's descriptor
// True from a write to WakeFd until the next drain, so a burst of changes costs one write.
std::atomic<bool> WakePending{false};
std::atomic<bool> LoopWanted{false};

void OpenWakeFd() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Non-blocking, as DrainWake reads until a read fails.
    WakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (WakeFd < 0) OutputDebugStringA("window system: no eventfd; the host loop cannot be woken");
  });
}

}  // namespace

DWORD GetLastError() { return LastError; }
void SetLastError(DWORD Error) { LastError = Error; }

DWORD GetCurrentThreadId() {
  if (!ThreadId) ThreadId = NextThreadId.fetch_add(1);
  return ThreadId;
}

namespace ws {

void Fail(DWORD Error) { LastError = Error; }

std::mutex& Lock() {
  static auto* lock = new std::mutex;
  return *lock;
}

uint64_t NowNs() { return Backend().NowNs(); }

// The end of a wait on the backend's clock: 5 ms gives now + 5000000 ns, and INFINITE gives
// kNoDeadline.
uint64_t DeadlineAfter(DWORD Milliseconds) {
  if (Milliseconds == INFINITE) return kNoDeadline;
  return NowNs() + uint64_t{Milliseconds} * 1000000u;
}

DWORD DisplayThread() { return Display.load(std::memory_order_acquire); }

// The first caller claims the role for good; for later callers the exchange fails and nothing
// changes.
void BecomeDisplayThread() {
  DWORD expected = 0;
  if (Display.compare_exchange_strong(expected, GetCurrentThreadId())) OpenWakeFd();
}

void DrainWake() {
  if (WakeFd < 0) return;
  uint64_t value;
  // A read resets the eventfd's counter to zero, so the following read fails and ends the loop.
  while (read(WakeFd, &value, sizeof value) == static_cast<ssize_t>(sizeof value)) {
  }
  WakePending.store(false, std::memory_order_release);
}

// Let the notifying side skip the condition variable when nobody sleeps on it.
std::atomic<int> Waiters{0}, TimersWaiters{0};
std::atomic<bool> NativeWaiting{false};

void NoteNativePending() {
  NativeWaiting.store(true, std::memory_order_release);
  Changed();
}

// Reads and clears in one step, so a note is taken by one caller only.
bool TakeNativePending() { return NativeWaiting.exchange(false, std::memory_order_acq_rel); }

void Changed() {
  // Waiters count themselves under the lock, as nearly every change is made under it.
  if (Waiters.load(std::memory_order_acquire)) Condition().notify_all();
  // The display thread may be asleep in poll or epoll, which a condition variable cannot end; the
  // eventfd can.
  const DWORD display = DisplayThread();
  if (!display || WakeFd < 0) return;
  if (WakePending.exchange(true, std::memory_order_acq_rel)) return;
  const uint64_t one = 1;
  // After a failed write the flag is cleared again, otherwise later changes would take a wake to
  // be on its way and stay silent.
  if (write(WakeFd, &one, sizeof one) < 0) WakePending.store(false);
}

namespace {

// How long to wait for DeadlineNs; on a stepped clock only a step makes it pass.
uint64_t WaitNs(uint64_t DeadlineNs) {
  const uint64_t now = NowNs();
  if (DeadlineNs == kNoDeadline || Backend().SteppedClock()) return kNoDeadline;
  // A deadline already passed gives 0; the unsigned subtraction would wrap to a huge wait.
  return DeadlineNs > now ? DeadlineNs - now : 0;
}

// Guard must be held. The count goes up before the wait releases the lock, so a change made under
// the lock afterwards sees the waiter. It may return without cause, so callers have to test their
// condition again.
void WaitOn(std::condition_variable& Condition, std::atomic<int>& Count, TGuard& Guard, uint64_t WaitNs) {
  Count.fetch_add(1, std::memory_order_acq_rel);
  if (WaitNs == kNoDeadline) {
    Condition.wait(Guard);
  } else {
    Condition.wait_for(Guard, std::chrono::nanoseconds(WaitNs));
  }
  Count.fetch_sub(1, std::memory_order_acq_rel);
}

}  // namespace

// Sleeps until something may have changed or the deadline passes, with Guard held on entry and on
// return. The display thread polls the backend's descriptor together with WakeFd, so native events
// end its wait too; other threads use the condition variable.
void WaitChange(TGuard& Guard, uint64_t DeadlineNs) {
  const uint64_t waitNs = WaitNs(DeadlineNs);
  const int fd = Backend().EventFd();
  if (fd >= 0 && DisplayThread() == GetCurrentThreadId() && WakeFd >= 0) {
    TQueue& q = Own();
    q.Polling = true;
    // Other threads need the lock to make the change this thread waits for.
    Guard.unlock();
    pollfd fds[2] = {{fd, POLLIN, 0}, {WakeFd, POLLIN, 0}};
    // Rounded up so that poll does not return just short of the deadline: 2500000 ns becomes 3 ms.
    // The cap keeps the value within an int.
    const int timeout =
        waitNs == kNoDeadline ? -1 : static_cast<int>(std::min<uint64_t>(waitNs / 1000000u + 1, 1u << 30));
    poll(fds, 2, timeout);
    Guard.lock();
    q.Polling = false;
    DrainWake();
    // Native events are turned into messages by the retrieving loop.
    return;
  }
  WaitOn(Condition(), Waiters, Guard, waitNs);
}

// Changed() alone does not reach threads in WaitTimersChange, so a new, moved or deleted queue
// timer has to be announced here.
void TimersChanged() {
  if (TimersWaiters.load(std::memory_order_acquire)) TimersCondition().notify_all();
  Changed();
}

void WaitTimersChange(TGuard& Guard, uint64_t DeadlineNs) {
  WaitOn(TimersCondition(), TimersWaiters, Guard, WaitNs(DeadlineNs));
}

namespace {
// Its destructor runs as the thread exits, and only in threads that came through MakeOwn.
struct TThreadEnd {
  ~TThreadEnd() {
    if (OwnQueue) EndThread(*OwnQueue);
  }
};
}  // namespace

// Queues live as long as the process: the thread keeps a pointer to its own.
constinit thread_local TQueue* OwnQueue TERNION_FAST_TLS = nullptr;

// Finds or creates the calling thread's queue and caches it in OwnQueue. It may insert into the
// shared map, so the lock has to be held.
TQueue& MakeOwn() {
  const DWORD id = GetCurrentThreadId();
  auto& queues = Queues();
  auto it = queues.find(id);
  if (it == queues.end()) {
    auto q = std::make_unique<TQueue>();
    q->Thread = id;
    q->Keys[VK_NUMLOCK] = 1;
    it = queues.emplace(id, std::move(q)).first;
  }
  OwnQueue = it->second.get();
  // Constructed when a thread first passes here, which registers the cleanup for that thread's
  // exit.
  static thread_local TThreadEnd end;
  (void)end;
  return *OwnQueue;
}

TQueue* QueueOf(DWORD Thread) {
  // Under the lock; queues are never freed, so the last one found can be kept.
  static TQueue* last = nullptr;
  if (last && last->Thread == Thread) return last;
  const auto it = Queues().find(Thread);
  if (it == Queues().end()) return nullptr;
  last = it->second.get();
  return last;
}

}  // namespace ws

// Gives a host loop one descriptor that becomes readable on a wake or a native event. The calling
// thread becomes the display thread if there is none yet; that comes first because it opens
// WakeFd. A failed epoll_create1 is not retried, and -1 is returned from then on.
int EventLoopFd() {
  ws::BecomeDisplayThread();
  static std::once_flag once;
  std::call_once(once, [] {
    LoopFd = epoll_create1(EPOLL_CLOEXEC);
    if (LoopFd < 0) return;
    epoll_event e{};
    e.events = EPOLLIN;
    if (WakeFd >= 0) epoll_ctl(LoopFd, EPOLL_CTL_ADD, WakeFd, &e);
    const int fd = Backend().EventFd();
    if (fd >= 0) epoll_ctl(LoopFd, EPOLL_CTL_ADD, fd, &e);
  });
  LoopWanted.store(true);
  return LoopFd;
}

// ---- events and waits

namespace {

std::atomic<HANDLE> NextHandle{0x1000};

// Whether the object is signalled; takes an auto-reset event's signal.
bool Take(HANDLE Object) {
  // The handle must be known, as at() throws otherwise; TakeSignalled checks that beforehand.
  TEvent& e = Events().at(Object);
  if (!e.Signalled) return false;
  if (!e.Manual) e.Signalled = false;
  return true;
}

}  // namespace

namespace ws {
// Steps by 4: 0x1000, 0x1004, 0x1008. Events and timer queues draw from the same sequence, so
// their handles never coincide.
HANDLE NewKernelHandle() { return NextHandle.fetch_add(4); }
}  // namespace ws

HANDLE CreateEvent(void*, BOOL ManualReset, BOOL InitialState, const char* Name) {
  if (Name) {
    ws::Fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const HANDLE h = ws::NewKernelHandle();
  ws::TGuard guard(ws::Lock());
  Events()[h] = {ManualReset != 0, InitialState != 0};
  return h;
}

namespace {
BOOL SetSignal(HANDLE Event, bool On) {
  ws::TGuard guard(ws::Lock());
  const auto it = Events().find(Event);
  if (it == Events().end()) {
    ws::Fail(ERROR_INVALID_HANDLE);
    return 0;
  }
  it->second.Signalled = On;
  // Clearing a signal cannot satisfy a waiter, so only setting one wakes them.
  if (On) ws::Changed();
  return 1;
}
}  // namespace

BOOL SetEvent(HANDLE Event) { return SetSignal(Event, true); }
BOOL ResetEvent(HANDLE Event) { return SetSignal(Event, false); }

BOOL CloseHandle(HANDLE Object) {
  ws::TGuard guard(ws::Lock());
  if (Events().erase(Object)) return 1;
  ws::Fail(ERROR_INVALID_HANDLE);
  return 0;
}

namespace ws {
// One attempt without waiting, under the lock. All handles are checked first, so a bad one fails
// the call before any signal is used up.
DWORD TakeSignalled(DWORD Count, const HANDLE* Objects, BOOL WaitAll) {
  for (DWORD i = 0; i < Count; ++i)
    if (!Events().count(Objects[i])) return WAIT_FAILED;
  if (WaitAll) {
    // Nothing is taken until all are signalled: with A set and B not, the answer is WAIT_TIMEOUT
    // and A stays set.
    for (DWORD i = 0; i < Count; ++i)
      if (!Events().at(Objects[i]).Signalled) return WAIT_TIMEOUT;
    for (DWORD i = 0; i < Count; ++i) Take(Objects[i]);
    return WAIT_OBJECT_0;
  }
  // The lowest signalled index wins and the others keep their signals: with 1 and 2 set, the
  // answer is WAIT_OBJECT_0 + 1 and object 2 stays set.
  for (DWORD i = 0; i < Count; ++i)
    if (Take(Objects[i])) return WAIT_OBJECT_0 + i;
  return WAIT_TIMEOUT;
}
}  // namespace ws

DWORD WaitForMultipleObjects(DWORD Count, const HANDLE* Objects, BOOL WaitAll, DWORD Milliseconds) {
  if (Count == 0 || !Objects) {
    ws::Fail(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // Fixed once, so wakes that do not satisfy the wait do not prolong it.
  const uint64_t deadline = ws::DeadlineAfter(Milliseconds);
  ws::TGuard guard(ws::Lock());
  DWORD which = WAIT_TIMEOUT;
  ws::WaitUntil(guard, deadline, [&] {
    which = ws::TakeSignalled(Count, Objects, WaitAll);
    // WAIT_TIMEOUT means "not yet" here and is the answer if the deadline passes; a bad handle
    // ends the wait at once.
    return which != WAIT_TIMEOUT;
  });
  if (which == WAIT_FAILED) ws::Fail(ERROR_INVALID_HANDLE);
  return which;
}

DWORD WaitForSingleObject(HANDLE Object, DWORD Milliseconds) {
  return WaitForMultipleObjects(1, &Object, 0, Milliseconds);
}

// ---- critical sections: recursive for their owner

void InitializeCriticalSection(CRITICAL_SECTION* Section) {
  if (Section) Section->Impl = new std::recursive_mutex;
}

// The spin count is ignored; the result is false only for a null Section.
BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* Section, DWORD) {
  InitializeCriticalSection(Section);
  return Section != nullptr;
}

void DeleteCriticalSection(CRITICAL_SECTION* Section) {
  if (!Section) return;
  delete static_cast<std::recursive_mutex*>(Section->Impl);
  // With Impl null, a repeated delete frees nothing, but entering needs a new
  // InitializeCriticalSection.
  Section->Impl = nullptr;
}

void EnterCriticalSection(CRITICAL_SECTION* Section) { static_cast<std::recursive_mutex*>(Section->Impl)->lock(); }

BOOL TryEnterCriticalSection(CRITICAL_SECTION* Section) {
  return static_cast<std::recursive_mutex*>(Section->Impl)->try_lock();
}

void LeaveCriticalSection(CRITICAL_SECTION* Section) { static_cast<std::recursive_mutex*>(Section->Impl)->unlock(); }

LONG InterlockedIncrement(volatile LONG* Value) { return __atomic_add_fetch(Value, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedDecrement(volatile LONG* Value) { return __atomic_sub_fetch(Value, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedExchange(volatile LONG* Target, LONG Value) {
  return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST);
}
LONG InterlockedCompareExchange(volatile LONG* Target, LONG Exchange, LONG Comparand) {
  // On a mismatch the builtin writes the current value into Comparand, so the old value is
  // returned either way. With the target at 5, comparand 5 and exchange 9 store 9 and return 5;
  // comparand 3 stores nothing and also returns 5.
  __atomic_compare_exchange_n(Target, &Comparand, Exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return Comparand;
}

namespace ws {
void DrainWakeFd() { DrainWake(); }
}  // namespace ws

}  // namespace os
