// The scroll bar on the X11 backend: a real drag with xdotool moves the position, and the
// released drag's inertia plays out on the real animation timer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "XServer.h"
#include "os/Messages.h"
#include "os/Time.h"
#include "os/Window.h"
#include "plugin/Modules.h"
#include "vcl/Forms.h"
#include "windows/QuickScroller.h"
#include "windows/QuickTimers.h"

namespace {

using namespace windows;

// Created in the environment's SetUp and deleted in its TearDown, so it is valid only while tests
// run.
x11test::TXServer* Server = nullptr;

class TXEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    Server = new x11test::TXServer();
    // Without a display the modules are not started; the test then fails on its first check and
    // prints the reason.
    if (Server->Display().empty()) return;
    // Both variables must be in place before the modules start, so that they come up on this
    // server.
    setenv("DISPLAY", Server->Display().c_str(), 1);
    setenv("TERNION_DISPLAY", "x11", 1);
    kp::StartModules();
  }
  void TearDown() override {
    // The modules end while the server is still running, and only if they were started.
    if (!Server->Display().empty()) kp::EndModules();
    delete Server;
  }
};
// Registration happens during static initialization, before the tests run. GoogleTest takes
// ownership of the object and deletes it.
const auto* const Environment = ::testing::AddGlobalTestEnvironment(new TXEnvironment);

// Runs the thread's loop for Milliseconds, or until Done; false when Done never came.
bool RunFor(
    uint32_t Milliseconds, const std::function<bool()>& Done = [] { return false; }) {
  const uint64_t end = os::GetTickCount64() + Milliseconds;
  while (!Done()) {
    const uint64_t now = os::GetTickCount64();
    // This also keeps the unsigned subtraction below from wrapping. Done is asked once more after
    // the last wait, before the deadline counts.
    if (now >= end) return false;
    os::MsgWaitForMultipleObjects(0, nullptr, 0, static_cast<os::DWORD>(end - now), os::QS_ALLINPUT);
    os::MSG m;
    while (os::PeekMessage(&m, 0, 0, 0, os::PM_REMOVE)) os::DispatchMessage(&m);
  }
  return true;
}

TEST(ScrollerOnX11, ARealDragMovesThePositionAndItsInertiaPlaysOut) {
  ASSERT_FALSE(Server->Display().empty()) << Server->Why();
  ASSERT_TRUE(x11test::TXServer::HasProgram("xdotool")) << "xdotool is not installed";
  ASSERT_NE(AnimTimer(), nullptr);
  vcl::TForm form(nullptr);
  form.SetBounds(60, 60, 400, 100);
  auto* bar = new TQuickScroller(&form);
  bar->SetParent(&form);
  bar->SetBounds(20, 20, 300, 17);
  bar->SetOptions({nbHideArrows, nbSlideKnob});
  bar->SetRange(1000, 0);
  bar->SetInertiaTime(1500);
  int changes = 0, releases = 0;
  bar->OnChange = [&](vcl::TObject*) { ++changes; };
  bar->OnRelease = [&](vcl::TObject*) { ++releases; };
  form.Show();
  // HandleAllocated is asked first because reading Handle can itself create the window.
  ASSERT_TRUE(RunFor(3000, [&] { return bar->HandleAllocated() && os::IsWindowVisible(bar->Handle()); }));
  RunFor(200);
  ASSERT_EQ(bar->KnobPixelLength(), 22);

  // xdotool takes screen coordinates, so the point is converted from the bar. Y 8 is the middle of
  // its 17 pixels.
  const auto move = [&](int32_t X) {
    const vcl::TPoint p = bar->ClientToScreen({X, 8});
    ASSERT_TRUE(Server->Run("xdotool mousemove " + std::to_string(p.X) + " " + std::to_string(p.Y)));
  };
  // The knob is 22 pixels long and starts at the left end, so 11 is its middle.
  move(11);
  RunFor(100);
  ASSERT_TRUE(Server->Run("xdotool mousedown 1"));
  ASSERT_TRUE(RunFor(2000, [&] { return bar->DragMode() == sdTrack; })) << "the press reached the knob";
  // Moves far enough apart for drag samples (the bar reads the time as it handles them).
  for (int32_t x = 31; x <= 131; x += 20) {
    move(x);
    RunFor(40);
  }
  // The pointer went 120 pixels, from 11 to 131, out of the 278 a 22-pixel knob can travel in a
  // 300-pixel bar. That is about 43 percent, comfortably above the limit.
  EXPECT_GT(bar->Position(), 300) << "the knob follows the pointer";
  const double released = bar->Position();
  ASSERT_TRUE(Server->Run("xdotool mouseup 1"));
  ASSERT_TRUE(RunFor(2000, [&] { return bar->DragMode() == sdNone; }));
  EXPECT_EQ(releases, 1);
  EXPECT_TRUE(bar->InertiaRunning()) << "a fast release keeps moving";
  const int before = changes;
  // The 10 seconds are a deadline, not the expected duration.
  ASSERT_TRUE(RunFor(10000, [&] { return !bar->InertiaRunning(); })) << "the inertia ends by itself";
  EXPECT_GT(bar->Position(), released) << "it went on in the direction of the drag";
  EXPECT_GT(changes - before, 10) << "frame by frame on the animation timer";
}

}  // namespace
