#pragma once
// One private X server for a test program whose tests each run as a process of their own
// (the backend is chosen once per process): started before the first test, named by
// DISPLAY, and the X11 backend asked for.
#include <gtest/gtest.h>

#include <cstdlib>

#include "XServer.h"

namespace x11test {

inline TXServer* Server = nullptr;

class TXEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    Server = new TXServer();
    if (Server->Display().empty()) return;
    setenv("DISPLAY", Server->Display().c_str(), 1);
    setenv("TERNION_DISPLAY", "x11", 1);
  }
  void TearDown() override { delete Server; }
};

inline const auto* const Environment = ::testing::AddGlobalTestEnvironment(new TXEnvironment);

}  // namespace x11test
