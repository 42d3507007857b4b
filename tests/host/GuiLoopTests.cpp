// The host's GUI loop and host windows, on the headless backend.
#include <gtest/gtest.h>

#include <poll.h>

#include <thread>

#include "host/lib/GuiLoop.h"
#include "os/Debug.h"
#include "os/Headless.h"
#include "os/Time.h"

namespace {

using namespace os;

// Resets the headless backend before and after every test, so windows, messages and pointer
// positions do not carry over.
class GuiLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before the first question about the display. If the assertion below fails, the
    // test body is not run, so no test opens windows on a real screen.
    setenv("TERNION_DISPLAY", "headless", 1);
    ASSERT_TRUE(IsHeadless());
    headless::Reset();
  }
  void TearDown() override { headless::Reset(); }
};

TEST_F(GuiLoop, RunWaitsAndEndsWithTheQuitCodeFromAnotherThread) {
  host::TGuiLoop loop;
  // Read here and not inside the lambda, where it would name the posting thread and the quit would
  // go to the wrong queue.
  const DWORD me = GetCurrentThreadId();
  std::thread later([&] { PostThreadMessage(me, WM_QUIT, 7, 0); });
  EXPECT_EQ(loop.Run(), 7);
  later.join();
}

TEST_F(GuiLoop, TheDescriptorWakesAForeignLoopForAMessageFromAnotherThread) {
  host::TGuiLoop loop;
  ASSERT_GE(loop.FileDescriptor(), 0);
  // Empties the queue first, so that the descriptor turns readable because of the posted message
  // and nothing older.
  EXPECT_TRUE(loop.PumpPending());
  const DWORD me = GetCurrentThreadId();
  std::thread poster([&] { PostThreadMessage(me, WM_USER, 0, 0); });
  pollfd fd{loop.FileDescriptor(), POLLIN, 0};
  // The ten seconds are a limit, not a delay: a wake-up that gets lost fails the test instead of
  // hanging it.
  EXPECT_EQ(poll(&fd, 1, 10000), 1) << "readable";
  poster.join();
  MSG m;
  // Looks without removing, so the message is still there for PumpPending to take.
  EXPECT_TRUE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));
  EXPECT_TRUE(loop.PumpPending());
  EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE)) << "pumped";
  PostQuitMessage(0);
  // False tells the foreign loop to stop, but the quit is not used up: Run afterwards still finds
  // it and returns its code.
  EXPECT_FALSE(loop.PumpPending());
  EXPECT_EQ(loop.Run(), 0) << "the quit stays for the loop";
}

TEST_F(GuiLoop, TimersTellTheForeignLoopHowLongToSleep) {
  // Time moves just by Step here, so the remaining milliseconds can be compared exactly.
  headless::UseSteppedClock(true);
  host::TGuiLoop loop;
  EXPECT_EQ(loop.TimeoutMs(), INFINITE);
  const uintptr_t id = SetTimer(0, 0, 40, nullptr);
  EXPECT_EQ(loop.TimeoutMs(), 40u);
  headless::Step(40);
  // A timer that is due gives 0, meaning do not sleep at all, whereas no timer gives INFINITE.
  EXPECT_EQ(loop.TimeoutMs(), 0u);
  KillTimer(0, id);
}

// A child window of Parent that stands in for an editor, of a class of its own.
HWND StandIn(HWND Parent, const char* Class, WNDPROC Proc, int32_t Width, int32_t Height) {
  // Registers a class for this one window. The caller unregisters it, after the window is gone, as
  // a class with living windows cannot be removed.
  WNDCLASS c{};
  c.lpfnWndProc = Proc;
  c.lpszClassName = Class;
  RegisterClass(&c);
  return CreateWindowEx(0, Class, "", WS_CHILD | WS_VISIBLE, 0, 0, Width, Height, Parent, 0, 0, nullptr);
}

TEST_F(GuiLoop, AnEditorParentedIntoAHostWindowFollowsItsSizeAndClosingEndsTheLoop) {
  host::TGuiLoop loop;
  host::THostWindow window("Ternion", 400, 300);
  ASSERT_NE(window.Handle(), 0u);
  const HWND editor = StandIn(window.Handle(), "TEditorStandIn", DefWindowProc, 10, 10);
  ASSERT_NE(editor, 0u);
  // The editor starts at 10 by 10, so finding it at 500 by 320 shows that the host window resized
  // it.
  window.SetClientSize(500, 320);
  RECT r;
  GetClientRect(editor, &r);
  EXPECT_EQ(r.right, 500);
  EXPECT_EQ(r.bottom, 320);
  ASSERT_TRUE(headless::RequestClose(headless::NativeState(window.Handle()).Id));  // as a window manager would
  EXPECT_EQ(loop.Run(), 0);
  EXPECT_EQ(window.Handle(), 0u);
  EXPECT_FALSE(IsWindow(editor));
  UnregisterClass("TEditorStandIn", 0);
}

// A host that takes the editor out of its window before the window goes: the close request
// only marks it.
TEST_F(GuiLoop, AHostWindowThatHoldsOnCloseIsOnlyMarkedUntilClosed) {
  host::THostWindow window("Ternion", 400, 300, false);
  window.HoldOnClose();
  EXPECT_FALSE(window.CloseRequested());
  ASSERT_TRUE(headless::RequestClose(headless::NativeState(window.Handle()).Id));
  host::TGuiLoop loop;
  // One pass and not Run, which would wait for a quit that this test never posts.
  loop.PumpPending();
  EXPECT_TRUE(window.CloseRequested());
  EXPECT_NE(window.Handle(), 0u) << "still there";
  window.Close();
  EXPECT_EQ(window.Handle(), 0u);
  EXPECT_TRUE(window.CloseRequested());
}

// Global because a window procedure is a plain function and cannot capture a test's local counter.
int WheelsSeen = 0;
LRESULT WINAPI CountWheels(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  if (Message == WM_MOUSEWHEEL) ++WheelsSeen;
  return DefWindowProc(Window, Message, WParam, LParam);
}

// Clicks into the editor leave the focus on the host window; the wheel still reaches the
// editor, the window under the pointer.
TEST_F(GuiLoop, TheWheelOverAChildOfAHostWindowReachesTheChild) {
  host::THostWindow window("Ternion", 400, 300, false);
  const HWND editor = StandIn(window.Handle(), "TWheelCounter", CountWheels, 200, 100);
  ASSERT_NE(editor, 0u);
  SetFocus(window.Handle());
  POINT over{50, 50};
  // The pointer is placed in screen coordinates. The point 50, 50 lies inside the child, which
  // covers 200 by 100.
  ClientToScreen(editor, &over);
  headless::MovePointer(over);
  WheelsSeen = 0;
  headless::Wheel(1);
  host::TGuiLoop loop;
  loop.PumpPending();
  EXPECT_EQ(WheelsSeen, 1);
  DestroyWindow(editor);
  UnregisterClass("TWheelCounter", 0);
}

}  // namespace

namespace {

TEST_F(GuiLoop, LosingTheDisplayIsSaidAndEndsTheLoop) {
  os::TDebugCapture debug;
  host::TGuiLoop loop;
  ASSERT_TRUE(headless::LoseDisplay());
  // -1 sets a lost display apart from the 0 of an ordinary close. Both ways of running the loop
  // report the end, yet the loss is said once.
  EXPECT_EQ(loop.Run(), -1);
  EXPECT_FALSE(loop.PumpPending());
  EXPECT_TRUE(IsDisplayLost());
  ASSERT_EQ(debug.Messages().size(), 1u);
  EXPECT_NE(debug.Messages()[0].find("lost"), std::string::npos);
}

}  // namespace
