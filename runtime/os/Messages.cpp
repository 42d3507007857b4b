// Posting, sending and retrieving messages; hooks; the host's loop.
#include "os/Messages.h"

#include <algorithm>
#include <cstring>

#include "os/Sync.h"
#include "os/Time.h"
#include "os/WindowSystem.h"

namespace os {

namespace ws {

namespace {

// Min and Max both 0 mean no filter; otherwise both ends belong to the range.
bool InRange(UINT Message, UINT Min, UINT Max) { return (Min == 0 && Max == 0) || (Message >= Min && Message <= Max); }

DWORD InputBits(UINT Message) {
  if (Message >= WM_KEYFIRST && Message <= WM_KEYLAST) return QS_KEY;
  if (Message == WM_MOUSEMOVE || Message == WM_NCMOUSEMOVE) return QS_MOUSEMOVE;
  // What is neither a key nor a move counts as a button, wheel messages included.
  return QS_MOUSEBUTTON;
}

bool IsMouse(UINT Message) {
  return (Message >= WM_MOUSEFIRST && Message <= WM_MOUSELAST) ||
         (Message >= WM_NCMOUSEMOVE && Message <= WM_NCMBUTTONDBLCLK);
}

bool IsKey(UINT Message) { return Message >= WM_KEYFIRST && Message <= WM_KEYLAST; }

// Key state as the thread has retrieved it.
void NoteKey(TQueue& Q, const TInputMessage& M) {
  // The modifiers recorded with the message go in first, so that the message's own key or button
  // is set last.
  FollowModifiers(Q.Keys, M.Modifiers);
  auto set = [&](UINT vk, bool down) {
    if (vk > 255) return;
    // Bit 0x80 is down, bit 1 the toggle. From 0x00 a press gives 0x81, a repeat leaves 0x81 and
    // the release gives 0x01; the next press gives 0x80 and its release 0x00.
    if (down && !(Q.Keys[vk] & 0x80)) Q.Keys[vk] ^= 1;  // toggled on each press
    Q.Keys[vk] = static_cast<BYTE>((Q.Keys[vk] & 1) | (down ? 0x80 : 0));
  };
  switch (M.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: set(static_cast<UINT>(M.wParam), true); break;
    case WM_KEYUP:
    case WM_SYSKEYUP: set(static_cast<UINT>(M.wParam), false); break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN: set(VK_LBUTTON, true); break;
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP: set(VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN: set(VK_RBUTTON, true); break;
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP: set(VK_RBUTTON, false); break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN: set(VK_MBUTTON, true); break;
    case WM_MBUTTONUP:
    case WM_NCMBUTTONUP: set(VK_MBUTTON, false); break;
    default: break;
  }
  // The generic modifier keys follow either side.
  if (IsKey(M.message)) {
    const auto vk = static_cast<UINT>(M.wParam);
    // With both shifts held, releasing the left one leaves 0x80 set in the right one's entry, so
    // VK_SHIFT stays down until the second release.
    if (vk == VK_LSHIFT || vk == VK_RSHIFT) set(VK_SHIFT, (Q.Keys[VK_LSHIFT] | Q.Keys[VK_RSHIFT]) & 0x80);
    if (vk == VK_LCONTROL || vk == VK_RCONTROL) set(VK_CONTROL, (Q.Keys[VK_LCONTROL] | Q.Keys[VK_RCONTROL]) & 0x80);
    if (vk == VK_LMENU || vk == VK_RMENU) set(VK_MENU, (Q.Keys[VK_LMENU] | Q.Keys[VK_RMENU]) & 0x80);
  }
}

// Calls the mouse or keyboard hooks for an input message; true when one eats it.
bool Eaten(const TInputMessage& M, bool Remove, TGuard& Guard) {
  const bool mouse = IsMouse(M.message);
  if (!mouse && !IsKey(M.message)) return false;
  const int32_t id = mouse ? WH_MOUSE : WH_KEYBOARD;
  // Hooks run without the lock and may post, send or retrieve messages themselves, so the caller
  // must not rely on positions in the queue afterwards.
  Guard.unlock();
  bool eaten = false;
  if (HasHooks(id)) {
    const int32_t code = Remove ? HC_ACTION : HC_NOREMOVE;
    if (mouse) {
      MOUSEHOOKSTRUCT info{M.pt, M.hwnd, static_cast<UINT>(HTCLIENT), static_cast<ULONG_PTR>(M.ExtraInfo)};
      eaten = CallHooks(id, code, M.message, reinterpret_cast<LPARAM>(&info)) != 0;
    } else {
      eaten = CallHooks(id, code, M.wParam, M.lParam) != 0;
    }
  }
  Guard.lock();
  // On a peek the hook is told HC_NOREMOVE and its verdict is ignored: the message stays queued,
  // and the hook is called again when it is removed.
  return eaten && Remove;
}

// Finds the next message for the calling thread in the order of retrieval.
bool Retrieve(TGuard& Guard, MSG& Out, LPARAM& ExtraInfo, HWND Filter, UINT Min, UINT Max, bool Remove) {
  // Sent messages are run first, inside this call, and do not come out as an MSG. After them come
  // posted messages, input, WM_QUIT, WM_PAINT and due timers, so a busy queue holds back painting
  // and timers.
  TQueue& q = Own();
  ExtraInfo = 0;
  while (!q.Sent.empty() && HandleSent(Guard)) {
  }
  // Only the display thread takes in native events, and it does so without the lock. Messages sent
  // to it meanwhile are handled before the queue is searched.
  if (DisplayThread() == q.Thread) {
    Guard.unlock();
    TakeNativeEvents();
    Guard.lock();
    while (!q.Sent.empty() && HandleSent(Guard)) {
    }
  }
  // What has arrived so far is about to be looked at and no longer counts as new. Messages the
  // filter leaves behind therefore do not wake a WaitForQueue with OnlyNew, which would otherwise
  // spin on them.
  q.NewBits = 0;
  for (auto it = q.Posted.begin(); it != q.Posted.end(); ++it) {
    if (!InRange(it->message, Min, Max) || !PassesWindow(it->hwnd, Filter)) continue;
    Out = *it;
    if (Remove) {
      if (it == q.Posted.begin())
        q.Posted.pop_front();
      else
        q.Posted.erase(it);
    }
    return true;
  }
  for (size_t i = 0; i < q.Input.size();) {
    // This has to be a copy: the entry is erased below, and Eaten gives up the lock while the hook
    // runs.
    const TInputMessage m = q.Input[i];
    if (!InRange(m.message, Min, Max) || !PassesWindow(m.hwnd, Filter)) {
      ++i;
      continue;
    }
    if (Remove) q.Input.erase(q.Input.begin() + static_cast<ptrdiff_t>(i));
    if (Eaten(m, Remove, Guard)) {
      // An eaten message is already off the queue but still updates the key state, so GetKeyState
      // does not miss a press or release.
      NoteKey(q, m);
      i = 0;  // the queue may have changed while the hook ran
      continue;
    }
    if (Remove) NoteKey(q, m);
    Out = m;
    ExtraInfo = m.ExtraInfo;
    return true;
  }
  // WM_QUIT is a flag rather than a queue entry. It comes out once no posted or input message
  // matches, and it ignores the message and window filters.
  if (q.Quit) {
    Out = MSG{0, WM_QUIT, static_cast<WPARAM>(q.ExitCode), 0, TickNow(), CursorScreen()};
    if (Remove) q.Quit = false;
    return true;
  }
  // WM_PAINT is made up from the pending state and Remove has no effect on it, so it keeps coming
  // back for as long as PaintPending names the window.
  if (InRange(WM_PAINT, Min, Max)) {
    if (const HWND w = PaintPending(q.Thread, Filter)) {
      Out = MSG{w, WM_PAINT, 0, 0, TickNow(), CursorScreen()};
      return true;
    }
  }
  if (const std::optional<MSG> timer = DueTimer(q, Filter, Min, Max, Remove)) {
    Out = *timer;
    return true;
  }
  return false;
}

bool Anything(TQueue& Q) {
  return !Q.Sent.empty() || !Q.Posted.empty() || !Q.Input.empty() || Q.Quit || PaintPending(Q.Thread, 0) ||
         NextTimerNs(Q) <= NowNs();
}

// Waits until the calling thread's queue has something or the deadline passes.
void WaitForQueue(TGuard& Guard, uint64_t Deadline, bool OnlyNew) {
  TQueue& q = Own();
  for (;;) {
    if (DisplayThread() == GetCurrentThreadId()) {
      Guard.unlock();
      TakeNativeEvents();
      Guard.lock();
    }
    // With OnlyNew, messages an earlier look left behind do not end the wait, but a pending paint,
    // a due timer or an unhandled sent message does.
    if (OnlyNew ? (q.NewBits != 0 || PaintPending(q.Thread, 0) || NextTimerNs(q) <= NowNs() || !q.Sent.empty())
                : Anything(q))
      return;
    if (DisplayLost()) return;
    if (TakeNativePending()) continue;
    // The sleep lasts until the nearest of the deadline, the next timer and, on the display
    // thread, the hover time. The loop then checks everything again, so waking early only costs
    // another round.
    uint64_t until = std::min(Deadline, NextTimerNs(q));
    if (DisplayThread() == q.Thread) {
      const uint64_t hover = HoverDueNs();
      if (hover <= NowNs()) continue;  // taken in at the top of the loop
      until = std::min(until, hover);
    }
    if (Deadline != kNoDeadline && NowNs() >= Deadline) return;
    WaitChange(Guard, until);
  }
}

BOOL Peek(MSG* Msg, HWND Window, UINT Min, UINT Max, UINT Flags) {
  TGuard guard(Lock());
  // 0 accepts every window and -1 only messages without one; another value has to name an existing
  // window.
  if (Window && Window != static_cast<HWND>(-1) && !Need(Window)) return 0;
  MSG m{};
  LPARAM extra = 0;
  const bool remove = (Flags & PM_REMOVE) != 0;
  if (!Retrieve(guard, m, extra, Window, Min, Max, remove)) return 0;
  TQueue& q = Own();
  // Recorded for a plain peek as well as for a removal. GetMessageTime, GetMessagePos and
  // GetMessageExtraInfo answer from here.
  q.Last = m;
  q.LastExtraInfo = extra;
  const bool hooked = !q.Hooks.empty();
  guard.unlock();
  // The hook gets the local copy, so its changes reach the caller, while Last keeps the message as
  // it was retrieved.
  if (hooked && HasHooks(WH_GETMESSAGE))
    CallHooks(WH_GETMESSAGE, HC_ACTION, remove ? PM_REMOVE : PM_NOREMOVE, reinterpret_cast<LPARAM>(&m));
  if (Msg) *Msg = m;
  return 1;
}

// The map is never freed, so it stays usable while static objects are destroyed at exit. Callers
// hold the lock.
std::map<std::string, UINT>& RegisteredMessages() {
  static auto* messages = new std::map<std::string, UINT>;
  return *messages;
}

}  // namespace

// A filter window also passes the messages of its descendants, found by walking up the parents.
// The direct comparison comes before Find, so messages left for a window that is gone still match
// their own handle.
bool PassesWindow(HWND Message, HWND Filter) {
  if (Filter == 0) return true;
  if (Filter == static_cast<HWND>(-1)) return Message == 0;
  if (Message == Filter) return true;
  for (const TWindow* w = Find(Message); w && w->Parent && w->Parent != HWND_MESSAGE; w = Find(w->Parent))
    if (w->Parent == Filter) return true;
  return false;
}

// The caller holds the lock. Time and pointer position are those of the posting, not of the
// retrieval.
void PostLocked(TQueue& Q, HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  Q.Posted.push_back(MSG{Window, Message, WParam, LParam, TickNow(), CursorScreen()});
  Q.NewBits |= QS_POSTMESSAGE;
  Changed();
}

void PostInput(const TWindow& W, UINT Message, WPARAM WParam, LPARAM LParam, POINT Screen, DWORD Time, LPARAM ExtraInfo,
               uint8_t Modifiers) {
  TQueue* q = QueueOf(W.Thread);
  if (!q) return;
  TInputMessage m;
  static_cast<MSG&>(m) = MSG{W.Handle, Message, WParam, LParam, Time, Screen};
  m.ExtraInfo = ExtraInfo;
  m.Modifiers = Modifiers;
  // A move right behind another of the same window and keys replaces it: a slow reader
  // gets the latest position once, not every step on the way.
  if (InputBits(Message) == QS_MOUSEMOVE && !q->Input.empty()) {
    // Only the last entry may be replaced: move, press, move stays three entries, so the press
    // keeps its place between the two positions.
    TInputMessage& last = q->Input.back();
    if (last.message == Message && last.hwnd == W.Handle && last.wParam == WParam && last.ExtraInfo == ExtraInfo &&
        last.Modifiers == Modifiers) {
      last = m;
      Changed();
      return;
    }
  }
  q->Input.push_back(m);
  q->NewBits |= InputBits(Message);
  Changed();
}

// Runs the oldest message sent to the calling thread. The lock is held on entry and on return but
// not while the window procedure runs.
bool HandleSent(TGuard& Guard) {
  TQueue& q = Own();
  if (q.Sent.empty()) return false;
  const std::shared_ptr<TSent> s = q.Sent.front();
  // Taken off before the lock is released, so that a nested message loop in the procedure cannot
  // run it a second time. Handling is a stack whose last entry is the innermost message, the one
  // ReplyMessage answers.
  q.Sent.pop_front();
  q.Handling.push_back(s);
  Guard.unlock();
  const LRESULT result = CallProc(s->Window, s->Message, s->WParam, s->LParam);
  Guard.lock();
  q.Handling.pop_back();
  // ReplyMessage may have answered already; that result stands and the procedure's return value is
  // dropped.
  if (!s->Done) {
    s->Result = result;
    s->Done = true;
  }
  Changed();
  return true;
}

// Callers release the lock first. The procedure's address is copied under the lock, because the
// window may be gone once it is released.
LRESULT CallProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  WNDPROC proc;
  {
    TGuard guard(Lock());
    TWindow* w = Need(Window);
    if (!w) return 0;
    proc = w->Proc;
  }
  const bool hooked = HasHooks(WH_CALLWNDPROC) || HasHooks(WH_CALLWNDPROCRET);
  if (hooked) {
    // The hooks get a copy and their result is ignored, so they can watch the message but neither
    // change nor stop it.
    CWPSTRUCT info{LParam, WParam, Message, Window};
    CallHooks(WH_CALLWNDPROC, HC_ACTION, 1, reinterpret_cast<LPARAM>(&info));
  }
  const LRESULT result = proc ? proc(Window, Message, WParam, LParam) : DefWindowProc(Window, Message, WParam, LParam);
  if (hooked) {
    CWPRETSTRUCT info{result, LParam, WParam, Message, Window};
    CallHooks(WH_CALLWNDPROCRET, HC_ACTION, 1, reinterpret_cast<LPARAM>(&info));
  }
  return result;
}

namespace {

// Sends to a window of another thread; Timeout in ms (INFINITE for none). False on timeout.
bool SendAcross(TGuard& Guard, TQueue& Target, const std::shared_ptr<TSent>& S, DWORD Timeout) {
  if (Target.Ended) return true;  // nobody will answer: 0
  Target.Sent.push_back(S);
  Target.NewBits |= QS_SENDMESSAGE;
  Changed();
  if (S->NoWait) return true;
  const uint64_t deadline = DeadlineAfter(Timeout);
  while (!S->Done) {
    // While waiting, the thread goes on answering messages sent to it. If A sends to B and B's
    // procedure sends back to A, A handles that here; without this both would wait forever.
    if (HandleSent(Guard)) continue;
    if (deadline != kNoDeadline && NowNs() >= deadline) {
      S->Abandoned = true;
      // A message not yet begun is withdrawn and will not run. One already being handled runs to
      // its end, and the shared pointer keeps its record alive for the late result.
      std::erase(Target.Sent, S);
      return false;
    }
    WaitChange(Guard, deadline);
  }
  return true;
}

}  // namespace

LRESULT Send(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  TGuard guard(Lock());
  TWindow* w = Need(Window);
  if (!w) return 0;
  // A window of the calling thread is called directly, ahead of whatever waits in the queue.
  if (w->Thread == GetCurrentThreadId()) {
    guard.unlock();
    return CallProc(Window, Message, WParam, LParam);
  }
  TQueue* target = QueueOf(w->Thread);
  if (!target) return 0;
  auto s = std::make_shared<TSent>();
  *s = TSent{Window, Message, WParam, LParam, 0, false, false, false};
  SendAcross(guard, *target, s, INFINITE);
  // Result starts as 0, which is therefore the answer when the target thread has ended.
  return s->Result;
}

// ---- hooks

bool HasHooks(int32_t Id) {
  TGuard guard(Lock());
  const TQueue& q = Own();
  // Removed hooks can stay in the list while a hook is running, so they have to be skipped here.
  return std::any_of(q.Hooks.begin(), q.Hooks.end(), [&](const THook& h) { return h.Id == Id && !h.Removed; });
}

namespace {

void PurgeHooks(TQueue& Q) {
  // Entries are erased only when no hook of the thread is running. A hook that removes itself must
  // still be found in the list when it passes the call on through CallNextHookEx.
  if (Q.HookDepth == 0) std::erase_if(Q.Hooks, [](const THook& h) { return h.Removed; });
}

// Calls the first live hook of Id after position Start.
LRESULT CallFrom(TGuard& Guard, size_t Start, int32_t Id, int32_t Code, WPARAM WParam, LPARAM LParam) {
  // Only one hook is called here. Older ones run only if that hook calls CallNextHookEx, and its
  // result is the answer for the whole chain.
  TQueue& q = Own();
  for (size_t i = Start; i < q.Hooks.size(); ++i) {
    if (q.Hooks[i].Id != Id || q.Hooks[i].Removed) continue;
    const HOOKPROC proc = q.Hooks[i].Proc;
    ++q.HookDepth;
    Guard.unlock();
    const LRESULT result = proc(Code, WParam, LParam);
    Guard.lock();
    --q.HookDepth;
    PurgeHooks(q);
    return result;
  }
  return 0;
}

}  // namespace

LRESULT CallHooks(int32_t Id, int32_t Code, WPARAM WParam, LPARAM LParam) {
  TGuard guard(Lock());
  return CallFrom(guard, 0, Id, Code, WParam, LParam);
}

}  // namespace ws

using namespace ws;

BOOL PostMessage(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  if (Window == 0) return PostThreadMessage(GetCurrentThreadId(), Message, WParam, LParam);
  TGuard guard(Lock());
  // Each top-level window gets its own copy, and the answer is 1 however many there were.
  if (Window == HWND_BROADCAST) {
    for (const HWND h : TopLevel())
      if (TWindow* w = Find(h))
        if (TQueue* q = QueueOf(w->Thread)) PostLocked(*q, h, Message, WParam, LParam);
    return 1;
  }
  TWindow* w = Need(Window);
  if (!w) return 0;
  TQueue* q = QueueOf(w->Thread);
  if (!q) return 0;
  PostLocked(*q, Window, Message, WParam, LParam);
  return 1;
}

BOOL PostThreadMessage(DWORD ThreadId, UINT Message, WPARAM WParam, LPARAM LParam) {
  TGuard guard(Lock());
  // Another thread must already have a queue, and one that has not ended; messages posted here
  // carry no window.
  TQueue* q = ThreadId == GetCurrentThreadId() ? &Own() : QueueOf(ThreadId);
  if (!q || q->Ended) {
    Fail(ERROR_INVALID_THREAD_ID);
    return 0;
  }
  PostLocked(*q, 0, Message, WParam, LParam);
  return 1;
}

LRESULT SendMessage(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  return Send(Window, Message, WParam, LParam);
}

// The timeout applies only to windows of other threads; in the calling thread the procedure runs
// to its end. Result is written on success only, and a target thread that has ended counts as
// success with 0.
LRESULT SendMessageTimeout(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam, UINT, UINT Timeout,
                           ULONG_PTR* Result) {
  TGuard guard(Lock());
  TWindow* w = Need(Window);
  if (!w) return 0;
  if (w->Thread == GetCurrentThreadId()) {
    guard.unlock();
    const LRESULT r = CallProc(Window, Message, WParam, LParam);
    if (Result) *Result = static_cast<ULONG_PTR>(r);
    return 1;
  }
  TQueue* target = QueueOf(w->Thread);
  if (!target) return 0;
  auto s = std::make_shared<TSent>();
  *s = TSent{Window, Message, WParam, LParam, 0, false, false, false};
  if (!SendAcross(guard, *target, s, Timeout)) {
    Fail(ERROR_TIMEOUT);
    return 0;
  }
  if (Result) *Result = static_cast<ULONG_PTR>(s->Result);
  return 1;
}

// For a window of the calling thread the procedure has finished on return; for another thread's
// window the message is only queued. The procedure's result is dropped either way.
BOOL SendNotifyMessage(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  TGuard guard(Lock());
  TWindow* w = Need(Window);
  if (!w) return 0;
  if (w->Thread == GetCurrentThreadId()) {
    guard.unlock();
    CallProc(Window, Message, WParam, LParam);
    return 1;
  }
  TQueue* target = QueueOf(w->Thread);
  if (!target) return 0;
  auto s = std::make_shared<TSent>();
  *s = TSent{Window, Message, WParam, LParam, 0, false, true, false};
  SendAcross(guard, *target, s, INFINITE);
  return 1;
}

BOOL InSendMessage() {
  TGuard guard(Lock());
  // Only messages sent from other threads enter Handling, so a direct call within the thread does
  // not count. It stays true after ReplyMessage, until the procedure returns.
  return !Own().Handling.empty();
}

// Releases the sender before the procedure has returned. Answers 0 when no sent message is being
// handled or the innermost one has its answer already.
BOOL ReplyMessage(LRESULT Result) {
  TGuard guard(Lock());
  TQueue& q = Own();
  if (q.Handling.empty() || q.Handling.back()->Done) return 0;
  q.Handling.back()->Result = Result;
  q.Handling.back()->Done = true;
  Changed();
  return 1;
}

BOOL PeekMessage(MSG* Msg, HWND Window, UINT FilterMin, UINT FilterMax, UINT RemoveFlags) {
  return Peek(Msg, Window, FilterMin, FilterMax, RemoveFlags);
}

// Has three answers: 1 for a message, 0 for WM_QUIT and -1 for a null Msg or a missing window, so
// a loop that tests only for non-zero would run on after an error.
BOOL GetMessage(MSG* Msg, HWND Window, UINT FilterMin, UINT FilterMax) {
  if (!Msg) {
    Fail(ERROR_INVALID_PARAMETER);
    return -1;
  }
  for (;;) {
    {
      TGuard guard(Lock());
      // Checked in each round, since the window may be destroyed during the wait and Peek's 0 does
      // not tell that from an empty queue.
      if (Window && Window != static_cast<HWND>(-1) && !Need(Window)) return -1;
    }
    if (Peek(Msg, Window, FilterMin, FilterMax, PM_REMOVE)) return Msg->message != WM_QUIT;
    TGuard guard(Lock());
    if (DisplayLost()) {
      *Msg = MSG{0, WM_QUIT, 0, 0, TickNow(), CursorScreen()};
      return 0;
    }
    // A message that came in between the Peek and this lock has set its bit in NewBits, so the
    // wait returns at once instead of missing it.
    WaitForQueue(guard, kNoDeadline, true);
  }
}

BOOL WaitMessage() {
  TGuard guard(Lock());
  WaitForQueue(guard, kNoDeadline, true);
  return 1;
}

DWORD MsgWaitForMultipleObjects(DWORD Count, const HANDLE* Handles, BOOL WaitAll, DWORD Milliseconds, DWORD WakeMask) {
  const uint64_t deadline = DeadlineAfter(Milliseconds);
  if (Count && !Handles) {
    Fail(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  for (;;) {
    TGuard guard(Lock());
    if (DisplayThread() == GetCurrentThreadId()) {
      guard.unlock();
      TakeNativeEvents();
      guard.lock();
    }
    // The events are looked at under the same lock as the wait, so a SetEvent between the
    // two cannot go unseen.
    if (Count) {
      // The handles are tried before the queue, so a signalled object wins over waiting messages.
      const DWORD r = TakeSignalled(Count, Handles, WaitAll);
      if (r == WAIT_FAILED) Fail(ERROR_INVALID_HANDLE);
      if (r != WAIT_TIMEOUT) return r;
    }
    TQueue& q = Own();
    // Posted messages and input count only while new; paints, timers, sent messages and a pending
    // quit count for as long as they are there.
    DWORD present = q.NewBits;
    if (PaintPending(q.Thread, 0)) present |= QS_PAINT;
    if (NextTimerNs(q) <= NowNs()) present |= QS_TIMER;
    if (!q.Sent.empty()) present |= QS_SENDMESSAGE;
    if (q.Quit) present |= QS_POSTMESSAGE;
    // The queue answers with the index after the last handle: with two handles, 0 and 1 stand for
    // the objects and 2 for a message.
    if (present & WakeMask) return WAIT_OBJECT_0 + Count;
    if (deadline != kNoDeadline && NowNs() >= deadline) return WAIT_TIMEOUT;
    if (TakeNativePending()) continue;
    WaitChange(guard, std::min(deadline, NextTimerNs(q)));
  }
}

BOOL TranslateMessage(const MSG* Msg) {
  if (!Msg || (Msg->message != WM_KEYDOWN && Msg->message != WM_SYSKEYDOWN)) return 0;
  std::string text;
  {
    TGuard guard(Lock());
    auto& texts = Own().KeyTexts;
    const auto it = std::find_if(texts.begin(), texts.end(), [&](const TKeyText& k) {
      return k.Message == Msg->message && k.WParam == Msg->wParam && k.LParam == Msg->lParam;
    });
    if (it != texts.end()) {
      text = it->Text;
      // Older texts go along with the match, so those of key presses that were never translated do
      // not pile up.
      texts.erase(texts.begin(), it + 1);
    }
  }
  // Without a recorded text only these four keys give a character; for others the answer is still
  // 1 but nothing is posted.
  if (text.empty()) {
    char c;
    switch (Msg->wParam) {
      case VK_RETURN: c = '\r'; break;
      case VK_BACK: c = '\b'; break;
      case VK_TAB: c = '\t'; break;
      case VK_ESCAPE: c = '\x1b'; break;
      default: return 1;
    }
    text.assign(1, c);
  }
  // UTF-8 to UTF-16 code units, one character message each.
  const UINT charMessage = Msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  // The lead byte gives the length and the top bits. For C3 A9, C3 >> 5 is 6, so n is 2 and cp
  // starts as 3; 3 << 6 | 0x29 makes 0xE9.
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    uint32_t cp;
    size_t n;
    if (c < 0x80)
      cp = c, n = 1;
    else if ((c >> 5) == 6)
      cp = c & 0x1F, n = 2;
    else if ((c >> 4) == 14)
      cp = c & 0x0F, n = 3;
    else
      cp = c & 0x07, n = 4;
    // The size test keeps a sequence cut off at the end of the text from being read past it.
    for (size_t k = 1; k < n && i + k < text.size(); ++k)
      cp = cp << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += n;
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, whose upper part 0x3D gives 0xD83D and whose lower ten bits 0x200
      // give 0xDE00.
      cp -= 0x10000;
      PostMessage(Msg->hwnd, charMessage, 0xD800 + (cp >> 10), Msg->lParam);
      PostMessage(Msg->hwnd, charMessage, 0xDC00 + (cp & 0x3FF), Msg->lParam);
    } else {
      // Retrieve takes posted messages before input, so the character arrives ahead of the next
      // key.
      PostMessage(Msg->hwnd, charMessage, cp, Msg->lParam);
    }
  }
  return 1;
}

LRESULT DispatchMessage(const MSG* Msg) {
  if (!Msg) return 0;
  if (Msg->message == WM_TIMER && Msg->lParam) {
    {
      // Only timers that still exist fire their callback.
      TGuard guard(Lock());
      const auto& timers = Own().Timers;
      if (std::none_of(timers.begin(), timers.end(), [&](const TTimer& t) {
            return t.Window == Msg->hwnd && t.Id == Msg->wParam && reinterpret_cast<LPARAM>(t.Proc) == Msg->lParam;
          }))
        return 0;
    }
    // For a timer with a callback, lParam is the callback's address; the window procedure is not
    // called.
    reinterpret_cast<TIMERPROC>(Msg->lParam)(Msg->hwnd, WM_TIMER, Msg->wParam, Msg->time);
    return 0;
  }
  if (!Msg->hwnd) return 0;
  WNDPROC proc;
  {
    TGuard guard(Lock());
    TWindow* w = Need(Msg->hwnd);
    if (!w) return 0;
    if (w->Thread != GetCurrentThreadId()) {
      Fail(ERROR_WINDOW_OF_OTHER_THREAD);
      return 0;
    }
    proc = w->Proc;
  }
  // The procedure is called without the WH_CALLWNDPROC hooks, which CallProc runs for sent
  // messages.
  return proc ? proc(Msg->hwnd, Msg->message, Msg->wParam, Msg->lParam)
              : DefWindowProc(Msg->hwnd, Msg->message, Msg->wParam, Msg->lParam);
}

void PostQuitMessage(int32_t ExitCode) {
  TGuard guard(Lock());
  TQueue& q = Own();
  // A second call before the retrieval replaces the exit code; there is still only one WM_QUIT.
  q.Quit = true;
  q.ExitCode = ExitCode;
  q.NewBits |= QS_POSTMESSAGE;
  Changed();
}

DWORD GetQueueStatus(UINT Flags) {
  TGuard guard(Lock());
  TQueue& q = Own();
  DWORD present = 0;
  if (!q.Posted.empty() || q.Quit) present |= QS_POSTMESSAGE;
  for (const MSG& m : q.Input) present |= InputBits(m.message);
  if (!q.Sent.empty()) present |= QS_SENDMESSAGE;
  if (PaintPending(q.Thread, 0)) present |= QS_PAINT;
  if (NextTimerNs(q) <= NowNs()) present |= QS_TIMER;
  // The high word tells what is new since the last look, the low word what is there now. With a
  // key press waiting, QS_KEY is first set in both words and on a second call only in the low one.
  // Bits not asked for stay new.
  const DWORD added = q.NewBits & Flags;
  q.NewBits &= ~Flags;
  return (added << 16) | (present & Flags);
}

DWORD GetMessageTime() {
  TGuard guard(Lock());
  return Own().Last.time;
}

LPARAM GetMessageExtraInfo() {
  TGuard guard(Lock());
  return Own().LastExtraInfo;
}

DWORD GetMessagePos() {
  TGuard guard(Lock());
  const POINT p = Own().Last.pt;
  // x fills the low word and y the high one: -1, 2 becomes 0x0002FFFF. Readers must take each half
  // as signed, as screen coordinates can be negative.
  return static_cast<DWORD>((static_cast<uint32_t>(p.x) & 0xFFFF) | (static_cast<uint32_t>(p.y) << 16));
}

UINT RegisterWindowMessage(const char* Name) {
  if (!Name || !*Name) {
    Fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  TGuard guard(Lock());
  auto& messages = RegisteredMessages();
  const auto it = messages.find(Name);
  if (it != messages.end()) return it->second;
  // Numbers follow the order of first registration, 0xC000, 0xC001 and so on. They can differ from
  // run to run and must not be stored. Names are compared with case.
  const auto id = static_cast<UINT>(0xC000 + messages.size());
  messages.emplace(Name, id);
  return id;
}

// ---- hooks

namespace {
// Maps each hook to the thread whose queue lists it, by id rather than by pointer, so that
// UnhookWindowsHookEx finds out through QueueOf when the queue is gone.
std::unordered_map<HHOOK, DWORD>& HookThreads() {
  static auto* hooks = new std::unordered_map<HHOOK, DWORD>;
  return *hooks;
}
}  // namespace

HHOOK SetWindowsHookEx(int32_t HookId, HOOKPROC Proc, uintptr_t, DWORD ThreadId) {
  switch (HookId) {
    case WH_MSGFILTER:
    case WH_GETMESSAGE:
    case WH_CALLWNDPROC:
    case WH_CBT:
    case WH_MOUSE:
    case WH_KEYBOARD:
    case WH_CALLWNDPROCRET: break;
    default: Fail(ERROR_INVALID_HOOK_FILTER); return 0;
  }
  if (!Proc) {
    Fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  TGuard guard(Lock());
  // Thread 0 means the calling thread here, not every thread.
  TQueue* q = ThreadId == 0 || ThreadId == GetCurrentThreadId() ? &Own() : QueueOf(ThreadId);
  if (!q) {
    Fail(ERROR_INVALID_THREAD_ID);
    return 0;
  }
  const HHOOK h = NewKernelHandle();
  // The newest hook goes first and so runs first. Inserting while a hook runs is possible because
  // CallNextHookEx looks up its place by handle, not by a remembered position.
  q->Hooks.insert(q->Hooks.begin(), THook{h, HookId, Proc, false});
  HookThreads()[h] = q->Thread;
  return h;
}

BOOL UnhookWindowsHookEx(HHOOK Hook) {
  TGuard guard(Lock());
  const auto it = HookThreads().find(Hook);
  TQueue* q = it == HookThreads().end() ? nullptr : QueueOf(it->second);
  if (!q) {
    Fail(ERROR_INVALID_HOOK_HANDLE);
    return 0;
  }
  HookThreads().erase(it);
  // Marking stops further calls at once. If a hook of that thread is running, the entry itself
  // goes later, in PurgeHooks.
  for (THook& h : q->Hooks)
    if (h.Handle == Hook) h.Removed = true;
  if (q->HookDepth == 0) std::erase_if(q->Hooks, [](const THook& h) { return h.Removed; });
  return 1;
}

LRESULT CallNextHookEx(HHOOK Hook, int32_t Code, WPARAM WParam, LPARAM LParam) {
  TGuard guard(Lock());
  TQueue& q = Own();
  const auto it = std::find_if(q.Hooks.begin(), q.Hooks.end(), [&](const THook& h) { return h.Handle == Hook; });
  if (it == q.Hooks.end()) return 0;
  // The search goes on behind the given hook and passes over hooks of other kinds; 0 when none is
  // left.
  return CallFrom(guard, static_cast<size_t>(it - q.Hooks.begin()) + 1, it->Id, Code, WParam, LParam);
}

// ---- the host's loop

BOOL PumpPending() {
  BecomeDisplayThread();
  DrainWakeFd();
  MSG m;
  std::vector<HWND> painted;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int32_t>(m.wParam));  // the caller's loop sees it too
      return 0;
    }
    // A window that does not validate gets its WM_PAINT again at the next pump.
    if (m.message == WM_PAINT) {
      // The repeated paint was not taken off anything, so stopping loses nothing. It came up only
      // because no posted or input message was left.
      if (std::find(painted.begin(), painted.end(), m.hwnd) != painted.end()) break;
      painted.push_back(m.hwnd);
    }
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  TGuard guard(Lock());
  return !DisplayLost();
}

BOOL IsDisplayLost() {
  TGuard guard(Lock());
  return DisplayLost();
}

DWORD NextTimerDue() {
  TGuard guard(Lock());
  TQueue& q = Own();
  if (!q.Posted.empty() || !q.Input.empty() || !q.Sent.empty() || q.Quit || PaintPending(q.Thread, 0)) return 0;
  uint64_t next = NextTimerNs(q);
  if (DisplayThread() == q.Thread) {
    // Events read off the descriptor while waiting for a reply leave it quiet: the loop is
    // woken for them.
    if (Backend().EventsWaiting()) {
      Changed();
      return 0;
    }
    next = std::min(next, HoverDueNs());
  }
  if (next == kNoDeadline) return INFINITE;
  const uint64_t now = NowNs();
  // Rounded up so that the host does not wake just before the time: 1,200,000 ns left gives 2 ms.
  // The cap keeps a distant timer from reading as INFINITE, which means there is none.
  return next <= now ? 0 : static_cast<DWORD>(std::min<uint64_t>((next - now + 999999) / 1000000, INFINITE - 1));
}

}  // namespace os
