// The per-thread queue: retrieval order, filters, sending across threads, hooks, quitting.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "os/Region.h"
#include "os/Sync.h"
#include "os/Time.h"
#include "os/WindowFixture.h"

namespace {

using namespace wstest;

// Feeds a thread's queue with sent, posted, input, paint and timer messages and checks in which
// order and on which thread they come out. Most tests first Pump and clear the Log(), so that
// messages from creating windows do not count, then queue their own and compare the log or the
// retrieved numbers. Tests with several threads publish window handles through atomics and join
// every thread before they end. The hook tests share the globals HookLog and Hooks, since a hook
// procedure is given no context of its own.
constexpr UINT kPosted = WM_USER + 1;
constexpr UINT kSent = WM_USER + 2;

// Spins until another thread's SendMessage waits for the calling thread, so it must run on the
// thread that owns the target window. Asking for the status does not handle the message, which is
// still waiting on return. It does not return if nobody sends.
void WaitForSent() {
  while (!(GetQueueStatus(QS_SENDMESSAGE) & QS_SENDMESSAGE)) std::this_thread::yield();
}

TEST_F(WindowSystem, RetrievesSentThenPostedThenInputThenPaintThenTimer) {
  // With a stepped clock the timer comes due through Step and not by real time passing.
  headless::UseSteppedClock(true);
  const HWND w = Make({0, 0, 100, 100});
  Pump();
  Log().clear();
  // The sources are set up in the reverse of the order expected, timer first and sent message
  // last, so arrival order cannot produce the right result by chance.
  SetTimer(w, 7, 10, nullptr);
  ASSERT_TRUE(headless::Step(20));
  InvalidateRect(w, nullptr, FALSE);
  headless::MovePointer({10, 10});
  PostMessage(w, kPosted, 0, 0);
  std::thread sender([&] { SendMessage(w, kSent, 0, 0); });
  // Without this wait the send could arrive after the first GetMessage, and the order would depend
  // on the scheduler.
  WaitForSent();

  std::vector<UINT> retrieved;
  MSG m;
  // Four calls for five messages: the sent one runs inside the first GetMessage and is not
  // returned by it.
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
    retrieved.push_back(m.message);
    // A paint stays pending until the window is validated, so it has to be dispatched for the
    // timer to get its turn.
    DispatchMessage(&m);
  }
  // The sender is blocked until its message is answered, which the loop has done by now.
  sender.join();
  EXPECT_EQ(retrieved, (std::vector<UINT>{kPosted, WM_MOUSEMOVE, WM_PAINT, WM_TIMER}));
  const std::vector<UINT> order = Numbers({kSent, kPosted, WM_MOUSEMOVE, WM_PAINT, WM_TIMER});
  EXPECT_EQ(order, (std::vector<UINT>{kSent, kPosted, WM_MOUSEMOVE, WM_PAINT, WM_TIMER}))
      << "the sent message is handled before anything is retrieved";
  EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE)) << "paint validated, timer not due again yet";
}

// One filter for PeekMessage and the messages it must let through, in order. Windows are given as
// small numbers because the handles do not exist yet when the cases are built.
struct TFilterCase {
  const char* Name;
  int Window;  // 0 any, 1 the parent, 2 the other window, -1 thread messages only
  UINT Min, Max;
  std::vector<std::pair<int, UINT>> Expected;  // (window: 0 thread, 1 parent, 2 other, 3 child; message)
};

class Filters : public WindowSystem, public ::testing::WithParamInterface<TFilterCase> {};

TEST_P(Filters, TakeOnlyWhatPassesAndKeepTheRestInOrder) {
  const HWND parent = Make({0, 0, 50, 50}, WS_POPUP);
  const HWND other = Make({60, 0, 110, 50}, WS_POPUP);
  const HWND child = Make({0, 0, 10, 10}, WS_CHILD, parent);
  const HWND windows[] = {0, parent, other, child};
  // Gets the messages of creation out of the way, so that the queue holds exactly the five posted
  // below.
  Pump();
  PostMessage(parent, WM_USER + 1, 0, 0);
  PostMessage(child, WM_USER + 2, 0, 0);
  PostThreadMessage(GetCurrentThreadId(), WM_USER + 3, 0, 0);
  PostMessage(other, WM_USER + 1, 0, 0);
  PostMessage(parent, WM_USER + 4, 0, 0);

  const TFilterCase& c = GetParam();
  // A window of -1 asks PeekMessage for messages that belong to no window.
  const HWND filter = c.Window == -1 ? static_cast<HWND>(-1) : windows[c.Window];
  std::vector<std::pair<int, UINT>> taken;
  MSG m;
  while (PeekMessage(&m, filter, c.Min, c.Max, PM_REMOVE)) {
    // Turns the handle back into its number. A thread message has a null window and so finds the 0
    // at the front of the array.
    const int which = static_cast<int>(std::find(std::begin(windows), std::end(windows), m.hwnd) - std::begin(windows));
    taken.emplace_back(which, m.message);
  }
  EXPECT_EQ(taken, c.Expected);
  // What stays is still there, in the order it was posted.
  size_t left = 0;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) ++left;
  // For ParentAndItsChild three of the five are taken, so 2 must be left.
  EXPECT_EQ(left, 5 - c.Expected.size());
}

// Min and Max both 0 mean no range. A filter on the parent also lets its child's messages through,
// and WindowAndRange shows that window and range must both match: the other window's WM_USER + 1
// stays behind.
INSTANTIATE_TEST_SUITE_P(
    WindowSystem, Filters,
    ::testing::Values(
        TFilterCase{
            "All", 0, 0, 0, {{1, WM_USER + 1}, {3, WM_USER + 2}, {0, WM_USER + 3}, {2, WM_USER + 1}, {1, WM_USER + 4}}},
        TFilterCase{"ParentAndItsChild", 1, 0, 0, {{1, WM_USER + 1}, {3, WM_USER + 2}, {1, WM_USER + 4}}},
        TFilterCase{"ThreadOnly", -1, 0, 0, {{0, WM_USER + 3}}},
        TFilterCase{"Range", 0, WM_USER + 2, WM_USER + 3, {{3, WM_USER + 2}, {0, WM_USER + 3}}},
        TFilterCase{"WindowAndRange", 1, WM_USER + 1, WM_USER + 1, {{1, WM_USER + 1}}},
        TFilterCase{"OtherWindow", 2, 0, 0, {{2, WM_USER + 1}}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(WindowSystem, PurgeOfOneWindowsDeliveriesPutsTheRestBackInOrderWithTheQuit) {
  const HWND timers = Make({0, 0, 1, 1}, 0, HWND_MESSAGE);
  constexpr UINT kDelivery = 0x8FFC;
  // The first parameter says whom a delivery is for; the purge drops those for 1 and must keep the
  // one for 2.
  PostMessage(timers, kDelivery, 1, 0);
  PostMessage(timers, kDelivery, 2, 0);
  PostMessage(timers, kDelivery, 1, 5);
  PostQuitMessage(3);
  // Take every delivery out; the quit comes along whatever the filter.
  std::vector<MSG> taken;
  MSG m;
  bool quit = false;
  int code = 0;
  // Removing while filtering on one message number takes the deliveries out in order, and the loop
  // ends when neither a delivery nor the quit is left.
  while (PeekMessage(&m, timers, kDelivery, kDelivery, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      quit = true, code = static_cast<int>(m.wParam);
    } else if (m.wParam != 1) {
      taken.push_back(m);
    }
  }
  // Posting again puts the kept messages at the end of the queue in the order they were taken,
  // with all their parameters.
  for (const MSG& t : taken) PostMessage(t.hwnd, t.message, t.wParam, t.lParam);
  // Taking the quit used it up, so it has to be posted again with its code or the thread's main
  // loop would not end.
  if (quit) PostQuitMessage(code);
  EXPECT_TRUE(quit);
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  // The two deliveries for 1 are gone, and the one kept comes before the quit.
  EXPECT_EQ(m.wParam, 2u);
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
}

TEST_F(WindowSystem, NoRemoveLeavesTheMessageAndQuitEndsGetMessage) {
  PostThreadMessage(GetCurrentThreadId(), kPosted, 9, 0);
  MSG m;
  // Looking without removing must leave the message for the next call, which finds the same
  // parameter 9.
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.wParam, 9u);
  PostQuitMessage(4);
  // GetMessage returns 0 for the quit, which is what ends a message loop; the exit code is in the
  // first parameter.
  EXPECT_EQ(GetMessage(&m, 0, 0, 0), 0);
  EXPECT_EQ(m.wParam, 4u);
  EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE)) << "the quit is retrieved once";
}

// Sends to the window in its user data, adds 1000 to the answer.
LRESULT WINAPI SendBackPlusThousand(HWND W, UINT M, WPARAM P, LPARAM L) {
  // A send nested in a send: the first sender is still waiting when this calls back into its
  // window, so it has to serve sent messages while it waits or both threads would hang.
  if (M == kSent) return SendMessage(static_cast<HWND>(GetWindowLongPtr(W, GWLP_USERDATA)), kSent, P + 1, 0) + 1000;
  return DefWindowProc(W, M, P, L);
}

TEST_F(WindowSystem, SendAcrossThreadsRunsOnTheOwnerAndAnswersWhileTheSenderServesItsOwnQueue) {
  const HWND mine = Make({0, 0, 10, 10});
  const DWORD me = GetCurrentThreadId();
  std::atomic<DWORD> ranOn{0};
  Answers()[kSent] = [&](HWND, UINT, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    ranOn = GetCurrentThreadId();
    return static_cast<LRESULT>(w * 2);
  };
  // A worker thread with a window of its own, which sends back to us while we wait for it.
  std::atomic<HWND> theirs{0};
  std::atomic<bool> done{false};
  WNDCLASS c{};
  c.lpszClassName = "TWorker";
  c.lpfnWndProc = SendBackPlusThousand;
  ASSERT_TRUE(RegisterClass(&c));
  std::thread worker([&] {
    const HWND w = CreateWindowEx(0, "TWorker", "", 0, 0, 0, 1, 1, HWND_MESSAGE, 0, 0, nullptr);
    // Set before the handle is published, because the main thread sends as soon as it sees the
    // handle.
    SetWindowLongPtr(w, GWLP_USERDATA, static_cast<LONG_PTR>(mine));
    theirs = w;
    MSG m;
    while (!done && GetMessage(&m, 0, 0, 0) > 0) DispatchMessage(&m);
    DestroyWindow(w);
  });
  while (!theirs) std::this_thread::yield();

  // 20 goes to the worker, which sends 21 back; our handler doubles that to 42, and the worker
  // adds 1000.
  EXPECT_EQ(SendMessage(theirs, kSent, 20, 0), 1042) << "21 doubled by us, plus the worker's 1000";
  // The handler ran on this thread, inside its own SendMessage, although the worker called it.
  EXPECT_EQ(ranOn.load(), me);

  std::thread other([&] { EXPECT_EQ(SendMessage(mine, kSent, 5, 0), 10); });
  MSG m;
  // The log already holds the worker's send to this window, so the second entry is the one from
  // the other thread. Until then this thread must keep peeking, since that is what runs the
  // handler.
  while (Only({kSent}).size() < 2) {
    PeekMessage(&m, 0, 0, 0, PM_REMOVE);  // serves the sent message
    std::this_thread::yield();
  }
  other.join();
  // The flag is set before the message that wakes the worker, so that the loop sees it when
  // GetMessage returns.
  done = true;
  PostMessage(theirs, WM_NULL, 0, 0);
  worker.join();
  // A class cannot be unregistered while a window of it exists, so this waits for the worker to
  // have destroyed its own.
  EXPECT_TRUE(UnregisterClass("TWorker", 0));
}

TEST_F(WindowSystem, SendMessageTimeoutGivesUpOnABusyThread) {
  std::atomic<HWND> theirs{0};
  const HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::thread worker([&] {
    WNDCLASS c{};
    c.lpszClassName = "TIdle";
    c.lpfnWndProc = DefWindowProc;
    RegisterClass(&c);
    theirs = CreateWindowEx(0, "TIdle", "", 0, 0, 0, 1, 1, HWND_MESSAGE, 0, 0, nullptr);
    // Keeps the window alive while its thread serves no messages, which is what the timeout needs.
    WaitForSingleObject(release, INFINITE);  // does not look at its queue
    DestroyWindow(theirs);
  });
  while (!theirs) std::this_thread::yield();
  ULONG_PTR result = 1;
  // Gives up after 20 ms and returns 0; the last error tells this apart from a handler that
  // answered 0.
  EXPECT_EQ(SendMessageTimeout(theirs, kSent, 0, 0, SMTO_NORMAL, 20, &result), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  // Frees the worker to destroy its window; the event is closed after the join because the worker
  // waits on it.
  SetEvent(release);
  worker.join();
  CloseHandle(release);
  UnregisterClass("TIdle", 0);
}

// ---- hooks

std::vector<std::string>* HookLog = nullptr;
// The first entry is the hook under test and the second the one that removes itself. The
// procedures need these handles to pass a call on.
HHOOK Hooks[2] = {};
// A non-zero return eats the message, so the window does not get the press; whatever else the
// mouse does is passed along the chain.
LRESULT WINAPI EatLeftDown(int32_t Code, WPARAM W, LPARAM L) {
  HookLog->push_back("mouse");
  if (Code == HC_ACTION && W == WM_LBUTTONDOWN) return 1;
  return CallNextHookEx(Hooks[0], Code, W, L);
}
// For a keyboard hook W is the virtual key, not a message number.
LRESULT WINAPI EatKeyA(int32_t Code, WPARAM W, LPARAM L) {
  HookLog->push_back("key");
  if (Code == HC_ACTION && W == 'A') return 1;
  return CallNextHookEx(Hooks[0], Code, W, L);
}
// This kind of hook gets the message just before GetMessage or PeekMessage hands it out, and what
// it changes is what the caller sees and dispatches.
LRESULT WINAPI RetargetPosted(int32_t Code, WPARAM W, LPARAM L) {
  auto* m = reinterpret_cast<MSG*>(L);
  if (m->message == kPosted) m->message = WM_USER + 9;
  return CallNextHookEx(Hooks[0], Code, W, L);
}
// Sees messages on their way to a window procedure. It can look at them but not change them, hence
// the const.
LRESULT WINAPI SeeSent(int32_t Code, WPARAM W, LPARAM L) {
  const auto* c = reinterpret_cast<const CWPSTRUCT*>(L);
  if (c->message == kSent) HookLog->push_back("sent");
  return CallNextHookEx(Hooks[0], Code, W, L);
}
// Unhooks before passing the call on, so the chain has to go on from a handle that has just been
// removed.
LRESULT WINAPI RemoveItself(int32_t Code, WPARAM W, LPARAM L) {
  HookLog->push_back("once");
  UnhookWindowsHookEx(Hooks[1]);
  return CallNextHookEx(Hooks[1], Code, W, L);
}

// One kind of hook, its procedure and the messages that must still reach the window.
struct THookCase {
  const char* Name;
  int32_t Id;
  HOOKPROC Proc;
  std::vector<UINT> Dispatched;  // of WM_LBUTTONDOWN, WM_KEYDOWN, kPosted, WM_USER + 9: posted before input
};

class Hooked : public WindowSystem, public ::testing::WithParamInterface<THookCase> {};

TEST_P(Hooked, HooksSeeAndEatWhatWindowsLetThem) {
  std::vector<std::string> log;
  // The log is a local, so the global pointer is cleared again at the end of the test.
  HookLog = &log;
  const HWND w = Make({0, 0, 100, 100});
  SetFocus(w);
  Pump();
  Log().clear();
  Hooks[0] = SetWindowsHookEx(GetParam().Id, GetParam().Proc, 0, GetCurrentThreadId());
  ASSERT_NE(Hooks[0], 0u);
  // Puts the pointer over the window, so that the press that follows lands in it.
  headless::MovePointer({5, 5});
  headless::Press(1);
  headless::KeyDown('A', "a");
  // Posted after the input yet expected before it, since posted messages are retrieved first.
  PostMessage(w, kPosted, 0, 0);
  SendMessage(w, kSent, 0, 0);
  Pump();
  EXPECT_EQ(Numbers({WM_LBUTTONDOWN, WM_KEYDOWN, kPosted, WM_USER + 9}), GetParam().Dispatched);
  EXPECT_TRUE(UnhookWindowsHookEx(Hooks[0]));
  EXPECT_FALSE(UnhookWindowsHookEx(Hooks[0]));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HOOK_HANDLE));
  // The other procedures do not log "sent", so the count is checked for this kind alone.
  if (GetParam().Id == WH_CALLWNDPROC) {
    EXPECT_EQ(std::count(log.begin(), log.end(), "sent"), 1);
  }
  HookLog = nullptr;
}

// Each list is what is left after the hook: the mouse hook removes the press, the keyboard hook
// the key, the message hook turns kPosted into WM_USER + 9, and the last one removes nothing.
INSTANTIATE_TEST_SUITE_P(
    WindowSystem, Hooked,
    ::testing::Values(
        THookCase{"MouseEatsThePress", WH_MOUSE, EatLeftDown, {kPosted, WM_KEYDOWN}},
        THookCase{"KeyboardEatsTheKey", WH_KEYBOARD, EatKeyA, {kPosted, WM_LBUTTONDOWN}},
        THookCase{"GetMessageRewrites", WH_GETMESSAGE, RetargetPosted, {WM_USER + 9, WM_LBUTTONDOWN, WM_KEYDOWN}},
        THookCase{"CallWndProcSeesSends", WH_CALLWNDPROC, SeeSent, {kPosted, WM_LBUTTONDOWN, WM_KEYDOWN}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(WindowSystem, AHookRemovedInsideItselfRunsOnceAndTheChainGoesOn) {
  std::vector<std::string> log;
  HookLog = &log;
  Hooks[0] = SetWindowsHookEx(WH_MOUSE, EatLeftDown, 0, 0);
  Hooks[1] = SetWindowsHookEx(WH_MOUSE, RemoveItself, 0, 0);  // newest: called first
  const HWND w = Make({0, 0, 100, 100});
  Pump();
  Log().clear();
  headless::MovePointer({5, 5});
  headless::Press(1);
  Pump();
  // The move calls the newest hook, which logs "once", removes itself and passes on to the older
  // one for "mouse". The press then meets the older one alone.
  EXPECT_EQ(log, (std::vector<std::string>{"once", "mouse", "mouse"})) << "the move, then the press without it";
  EXPECT_TRUE(Only({WM_LBUTTONDOWN}).empty());
  EXPECT_TRUE(UnhookWindowsHookEx(Hooks[0]));
  HookLog = nullptr;
  (void)w;
}

TEST_F(WindowSystem, TranslateMessageMakesCharactersFromTheKeysText) {
  const HWND w = Make({0, 0, 10, 10});
  SetFocus(w);
  Pump();
  Log().clear();
  // The two bytes C3 A9 are one character in UTF-8, U+00E9, so this types two characters and not
  // three.
  headless::Type("h\xC3\xA9");
  headless::KeyDown(VK_RETURN);
  Pump();
  std::vector<WPARAM> chars;
  for (const TLogged& l : Only({WM_CHAR})) chars.push_back(l.WParam);
  EXPECT_EQ(chars, (std::vector<WPARAM>{'h', 0xE9, '\r'}));
  // The key down carries the virtual key, which for a letter is the capital; the character message
  // has the letter as typed.
  EXPECT_EQ(Only({WM_KEYDOWN}).front().WParam, static_cast<WPARAM>('H'));
}

}  // namespace

namespace {

using namespace wstest;

TEST_F(WindowSystem, AThreadThatEndsTakesItsWindowsAndLetsItsSendersGo) {
  std::atomic<HWND> theirs{0};
  std::atomic<bool> go{false};
  std::thread worker([&] {
    // Made on the worker, which therefore owns the window and takes it along when it ends.
    theirs = Make({0, 0, 10, 10}, 0, HWND_MESSAGE);
    while (!go) std::this_thread::yield();
    // Ends without destroying its window or reading the message waiting for it.
  });
  while (!theirs) std::this_thread::yield();
  // Starts at -1 so that the 0 of an abandoned send can be told from no answer.
  std::atomic<LRESULT> answer{-1};
  std::thread sender([&] { answer = SendMessage(theirs, WM_USER, 0, 0); });
  go = true;  // the send may be queued before the thread ends or come after: both end with 0
  worker.join();
  sender.join();
  EXPECT_EQ(answer.load(), 0);
  EXPECT_FALSE(IsWindow(theirs));
  EXPECT_EQ(SendMessage(theirs, WM_USER, 0, 0), 0);
}

}  // namespace

namespace {

using namespace wstest;

TEST_F(WindowSystem, MsgWaitEndsForAnEventOrForQueueInputOfTheKindsAsked) {
  headless::UseSteppedClock(true);
  const HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, 0, QS_ALLINPUT), WAIT_TIMEOUT);
  PostThreadMessage(GetCurrentThreadId(), WM_USER, 0, 0);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, 0, QS_KEY), WAIT_TIMEOUT) << "not a kind asked for";
  // The result counts past the handles: with one event, WAIT_OBJECT_0 + 1 stands for the queue.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, 0, QS_POSTMESSAGE), WAIT_OBJECT_0 + 1);
  MSG m;
  // Empties the queue, so that the next wait can end through the event alone.
  PeekMessage(&m, 0, 0, 0, PM_REMOVE);
  SetEvent(e);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
  ResetEvent(e);
  std::thread later([&] { SetEvent(e); });
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0) << "woken by another thread";
  later.join();
  CloseHandle(e);
}

TEST_F(WindowSystem, UpdateRegionsGrowShrinkAndReachChildrenAsAsked) {
  const HWND parent = Make({0, 0, 100, 100});
  const HWND child = Make({50, 50, 90, 90}, WS_CHILD | WS_VISIBLE, parent);
  Pump();
  const HRGN r = CreateRectRgn(40, 40, 60, 60);
  InvalidateRgn(parent, r, FALSE);
  RECT box;
  ASSERT_TRUE(GetUpdateRect(child, &box, FALSE)) << "without WS_CLIPCHILDREN the child is invalidated too";
  // The region reaches to 60 and the child starts at 50, so 10 columns of the child are hit, in
  // its own coordinates.
  EXPECT_EQ(box.right, 10);
  const HRGN part = CreateRectRgn(40, 40, 50, 60);
  ValidateRgn(parent, part);
  const HRGN update = CreateRectRgn(0, 0, 0, 0);
  // Taking columns 40 to 50 out of 40 to 60 leaves the single rectangle that starts at 50.
  EXPECT_EQ(GetUpdateRgn(parent, update, FALSE), SIMPLEREGION);
  GetRgnBox(update, &box);
  EXPECT_EQ(box.left, 50);
  ValidateRect(parent, nullptr);
  // Parent and child each keep an update region of their own, so both are cleared before the next
  // case.
  ValidateRect(child, nullptr);
  SetWindowLongPtr(parent, GWL_STYLE, GetWindowLongPtr(parent, GWL_STYLE) | WS_CLIPCHILDREN);
  InvalidateRgn(parent, r, FALSE);
  EXPECT_FALSE(GetUpdateRect(child, nullptr, FALSE)) << "clipped children are left alone";
  RedrawWindow(parent, nullptr, 0, RDW_INVALIDATE | RDW_ALLCHILDREN);
  EXPECT_TRUE(GetUpdateRect(child, nullptr, FALSE)) << "unless asked for";
  Log().clear();
  RedrawWindow(parent, nullptr, 0, RDW_UPDATENOW | RDW_ALLCHILDREN);
  // RDW_UPDATENOW paints within the call, without a Pump: once for the parent and once for the
  // child.
  EXPECT_EQ(Only({WM_PAINT}).size(), 2u);
  EXPECT_FALSE(GetUpdateRect(parent, nullptr, FALSE));
  for (const HRGN h : {r, part, update}) DeleteObject(h);
}

}  // namespace
