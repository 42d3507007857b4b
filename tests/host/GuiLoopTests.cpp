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

class GuiLoop : public ::testing::Test {
 protected:
  // The variable is set before IsHeadless is asked. If the check fails, the fatal assertion also
  // keeps the test body from running.
  void SetUp() override {
    setenv("TERNION_DISPLAY", "headless", 1);
    ASSERT_TRUE(IsHeadless());
    headless::Reset();
  }
  void TearDown() override { headless::Reset(); }
};

TEST_F(GuiLoop, RunWaitsAndEndsWithTheQuitCodeFromAnotherThread) {
  host::TGuiLoop loop;
  // Taken outside the lambda, where the same call would name the posting thread.
  const DWORD me = GetCurrentThreadId();
  std::thread later([&] { PostThreadMessage(me, WM_QUIT, 7, 0); });
  EXPECT_EQ(loop.Run(), 7);
  later.join();
}

TEST_F(GuiLoop, TheDescriptorWakesAForeignLoopForAMessageFromAnotherThread) {
  host::TGuiLoop loop;
  ASSERT_GE(loop.FileDescriptor(), 0);
  EXPECT_TRUE(loop.PumpPending());
  const DWORD me = GetCurrentThreadId();
  std::thread poster([&] { PostThreadMessage(me, WM_USER, 0, 0); });
  // The ten-second limit turns a missing wake-up into a failure instead of a hang.
  pollfd fd{loop.FileDescriptor(), POLLIN, 0};
  EXPECT_EQ(poll(&fd, 1, 10000), 1) << "readable";
  poster.join();
  MSG m;
  // PM_NOREMOVE leaves the message queued, so it is PumpPending below that has to take it out.
  EXPECT_TRUE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));
  EXPECT_TRUE(loop.PumpPending());
  EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE)) << "pumped";
  PostQuitMessage(0);
  EXPECT_FALSE(loop.PumpPending());
  EXPECT_EQ(loop.Run(), 0) << "the quit stays for the loop";
}

TEST_F(GuiLoop, TimersTellTheForeignLoopHowLongToSleep) {
  headless::UseSteppedClock(true);
  host::TGuiLoop loop;
  EXPECT_EQ(loop.TimeoutMs(), INFINITE);
  const uintptr_t id = SetTimer(0, 0, 40, nullptr);
  // Equality is possible because the stepped clock moves only when told: 40 ms remain, and after a
  // step of 40 the timer is due and the wait is 0.
  EXPECT_EQ(loop.TimeoutMs(), 40u);
  headless::Step(40);
  EXPECT_EQ(loop.TimeoutMs(), 0u);
  KillTimer(0, id);
}

TEST_F(GuiLoop, AnEditorParentedIntoAHostWindowFollowsItsSizeAndClosingEndsTheLoop) {
  host::TGuiLoop loop;
  host::THostWindow window("Ternion", 400, 300);
  ASSERT_NE(window.Handle(), 0u);
  WNDCLASS c{};
  c.lpfnWndProc = DefWindowProc;
  c.lpszClassName = "TEditorStandIn";
  RegisterClass(&c);
  // Starts at 10 by 10, so a size of 500 by 320 can only come from following the host window.
  const HWND editor =
      CreateWindowEx(0, "TEditorStandIn", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, window.Handle(), 0, 0, nullptr);
  ASSERT_NE(editor, 0u);
  window.SetClientSize(500, 320);
  RECT r;
  GetClientRect(editor, &r);
  EXPECT_EQ(r.right, 500);
  EXPECT_EQ(r.bottom, 320);
  // The request is made before the loop starts and waits there for Run, which then closes the
  // window and takes the child with it.
  ASSERT_TRUE(headless::RequestClose(headless::NativeState(window.Handle()).Id));  // as a window manager would
  EXPECT_EQ(loop.Run(), 0);
  EXPECT_EQ(window.Handle(), 0u);
  EXPECT_FALSE(IsWindow(editor));
  UnregisterClass("TEditorStandIn", 0);
}

}  // namespace

namespace {

TEST_F(GuiLoop, LosingTheDisplayIsSaidAndEndsTheLoop) {
  os::TDebugCapture debug;
  host::TGuiLoop loop;
  ASSERT_TRUE(headless::LoseDisplay());
  // A lost display ends with -1, distinct from the 0 of an ordinary close. The later PumpPending
  // adds no second message.
  EXPECT_EQ(loop.Run(), -1);
  EXPECT_FALSE(loop.PumpPending());
  EXPECT_TRUE(IsDisplayLost());
  ASSERT_EQ(debug.Messages().size(), 1u);
  EXPECT_NE(debug.Messages()[0].find("lost"), std::string::npos);
}

}  // namespace
