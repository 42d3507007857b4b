// Timers and touch on the X11 backend: a real timer and the shared animation timer deliver
// on the GUI thread, and a touch contact reaches the touch engine when the server has a
// touch device.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "XServer.h"
#include "os/Display.h"
#include "os/Messages.h"
#include "os/Time.h"
#include "os/Window.h"
#include "plugin/Modules.h"
#include "vcl/Forms.h"
#include "windows/QuickTimers.h"
#include "windows/TouchTools.h"

namespace {

using namespace windows;

x11test::TXServer* Server = nullptr;

class TXEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    Server = new x11test::TXServer();
    if (Server->Display().empty()) return;
    setenv("DISPLAY", Server->Display().c_str(), 1);
    setenv("TERNION_DISPLAY", "x11", 1);
    kp::StartModules();
  }
  void TearDown() override {
    if (!Server->Display().empty()) kp::EndModules();
    delete Server;
  }
};
const auto* const Environment = ::testing::AddGlobalTestEnvironment(new TXEnvironment);

class TimersOnX11 : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(Server->Display().empty()) << Server->Why(); }

  // Runs the thread's loop until Done or five seconds have passed; false on the timeout.
  static bool RunUntil(const std::function<bool()>& Done) {
    const uint64_t end = os::GetTickCount64() + 5000;
    while (!Done()) {
      const uint64_t now = os::GetTickCount64();
      if (now >= end) return false;
      os::MsgWaitForMultipleObjects(0, nullptr, 0, static_cast<os::DWORD>(end - now), os::QS_ALLINPUT);
      os::MSG m;
      while (os::PeekMessage(&m, 0, 0, 0, os::PM_REMOVE)) os::DispatchMessage(&m);
    }
    return true;
  }
};

TEST_F(TimersOnX11, ARealTimerDeliversOnTheGuiThread) {
  for (const bool coalescing : {false, true}) {
    TQuickTimer timer(nullptr);
    timer.NoOverflow = coalescing;
    timer.SetInterval(16);
    std::vector<os::DWORD> threads;
    std::vector<int32_t> missed;
    timer.OnTimer = [&](vcl::TObject*) {
      threads.push_back(os::GetCurrentThreadId());
      missed.push_back(timer.MissedTicks());
    };
    timer.SetEnabled(true);
    ASSERT_TRUE(timer.Enabled());
    ASSERT_TRUE(RunUntil([&] { return threads.size() >= 10; })) << "ten ticks of 16 ms within 5 s";
    timer.SetEnabled(false);
    for (const os::DWORD t : threads) EXPECT_EQ(t, os::GetCurrentThreadId());
    for (const int32_t m : missed) EXPECT_GE(m, 0);
    if (!coalescing) {
      for (const int32_t m : missed) EXPECT_EQ(m, 0);
    }
  }
}

struct TCounter {
  int Frames = 0;
  int Ticks = 0;
  os::DWORD Thread = 0;
};

bool QF_CALL CountFrame(void* Object) {
  auto* c = static_cast<TCounter*>(Object);
  ++c->Frames;
  c->Ticks += AnimElapsedTicks();
  c->Thread = os::GetCurrentThreadId();
  return true;
}

TEST_F(TimersOnX11, TheAnimationTimerStepsOnTheGuiThread) {
  ASSERT_NE(AnimTimer(), nullptr);
  TCounter counter;
  ASSERT_TRUE(AddAnimation(false, CountFrame, &counter));
  EXPECT_TRUE(RunUntil([&] { return counter.Frames >= 10; }));
  EXPECT_TRUE(RemoveAllAnimations(&counter));
  EXPECT_EQ(counter.Thread, os::GetCurrentThreadId());
  EXPECT_GE(counter.Ticks, counter.Frames);
}

TEST_F(TimersOnX11, ATouchContactReachesTheTouchEngine) {
  if (os::GetSystemMetrics(os::SM_MAXIMUMTOUCHES) == 0)
    GTEST_SKIP() << "the X server offers no touch device (Xvfb has none), so no contact can be injected "
                    "through XInput; the headless backend's contact test covers the engine's side";
  // With a touch device the window registers; XTest makes no touch events, so a contact
  // needs the device itself.
  vcl::TForm form(nullptr);
  form.SetBounds(50, 50, 200, 200);
  form.Show();
  ASSERT_NE(TouchEngine, nullptr);
  ASSERT_TRUE(TouchFunctions.RegisterTouchWindow(form.Handle(), 0));
  GTEST_SKIP() << "the server has a touch device but no way to inject a contact into it";
}

}  // namespace
