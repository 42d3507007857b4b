#pragma once
// A test with its own X server, the backend connected to it, and a second client (the
// peer) that reads back what the backend drew and makes windows of its own.
#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "WaitFor.h"
#include "XPeer.h"
#include "XServer.h"
#include "os/Backend.h"
#include "os/x11/X11Backend.h"

namespace x11test {

using TKind = os::TBackendEvent::TKind;

class TX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(FServer.Display().empty()) << FServer.Why();
    ASSERT_TRUE(TXServer::HasProgram("xdotool")) << "xdotool is not installed";
    Backend = os::x11::CreateX11Backend(FServer.Display().c_str());
    ASSERT_TRUE(Backend) << "the backend cannot reach " << FServer.Display();
    Peer = xcb_connect(FServer.Display().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(Peer), 0);
    PeerScreen = xcb_setup_roots_iterator(xcb_get_setup(Peer)).data;
  }

  void TearDown() override {
    Backend.reset();
    if (Peer) xcb_disconnect(Peer);
  }

  // Pumps the backend until an event matches (answering it) or the time is up; every
  // event seen is kept in Seen.
  std::optional<os::TBackendEvent> WaitFor(const std::function<bool(const os::TBackendEvent&)>& Match,
                                           int TimeoutMs = 3000) {
    return WaitForArrival(Seen, FChecked, Match, TimeoutMs, [this](int WaitMs) { Pump(WaitMs); });
  }

  void Pump(int WaitMs) {
    pollfd ready{Backend->EventFd(), POLLIN, 0};
    poll(&ready, 1, WaitMs);
    Backend->ProcessPending(Seen);
  }

  // A shown top-level window at Bounds, exposed (so it is on the screen).
  os::TNativeWindow ShownWindow(const os::RECT& Bounds, bool Layered = false) {
    os::TNativeWindowDesc desc;
    desc.Bounds = Bounds;
    desc.Layered = Layered;
    desc.Title = "x11 test";
    const os::TNativeWindow window = Backend->CreateWindow(desc);
    Backend->Show(window, true, false);
    EXPECT_TRUE(WaitFor([&](const os::TBackendEvent& e) { return e.Kind == TKind::Expose && e.Window == window; }))
        << "the window was never exposed";
    return window;
  }

  // The window's pixels as the server has them, rows top-down.
  std::vector<uint32_t> ReadBack(uint32_t Window, int Width, int Height, uint8_t* Depth = nullptr) {
    return ReadPixels(Peer, Window, 0, 0, Width, Height, Depth);
  }

  bool Xdotool(const std::string& Arguments) { return FServer.Run("xdotool " + Arguments); }

  TXServer FServer;
  std::unique_ptr<os::TBackend> Backend;
  xcb_connection_t* Peer = nullptr;
  xcb_screen_t* PeerScreen = nullptr;
  std::vector<os::TBackendEvent> Seen;

 private:
  size_t FChecked = 0;
};

}  // namespace x11test
