// Message boxes without a window system, and the events the worker bank signals with.
#include <gtest/gtest.h>

#include <thread>

#include "os/MessageBox.h"
#include "os/Sync.h"

namespace {

// Checks that message boxes get an answer without a window, through standard error or a capture,
// and that events wake waiters by their reset mode.
TEST(MessageBox, HeadlessBoxesGoToStandardErrorAndAnswerOk) {
  testing::internal::CaptureStderr();
  const int answer = os::MessageBoxA(0, "VedodArevIzori DLL not found!", "Failed to load VedodArevIzori", os::MB_OK);
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, os::IDOK);
  EXPECT_NE(printed.find("Failed to load VedodArevIzori"), std::string::npos);
  EXPECT_NE(printed.find("VedodArevIzori DLL not found!"), std::string::npos);
}

TEST(MessageBox, CapturesNestAndAnswerAsTold) {
  os::TMessageBoxCapture outer;
  {
    os::TMessageBoxCapture inner(os::IDNO);
    // The innermost capture takes the box and gives its own answer; the owner is just recorded.
    EXPECT_EQ(os::MessageBoxA(7, "Save?", nullptr, os::MB_YESNO | os::MB_ICONQUESTION), os::IDNO);
    ASSERT_EQ(inner.Boxes().size(), 1u);
    EXPECT_EQ(inner.Boxes()[0].Owner, 7u);
    EXPECT_EQ(inner.Boxes()[0].Caption, "Error");  // a null caption is the system's
    EXPECT_EQ(inner.Boxes()[0].Type, os::MB_YESNO | os::MB_ICONQUESTION);
  }
  EXPECT_EQ(os::MessageBoxA(0, "Text", "Caption", os::MB_OK), os::IDOK);
  // One box, since "Save?" went to the inner capture alone.
  ASSERT_EQ(outer.Boxes().size(), 1u);
  EXPECT_EQ(outer.Boxes()[0].Text, "Text");
}

TEST(Events, AutoResetLetsOneWaitThroughManualStaysSet) {
  // The second argument chooses manual reset and the third the first state: automatic starts
  // unset, manual set.
  os::HANDLE automatic = os::CreateEvent(nullptr, 0, 0, nullptr), manual = os::CreateEvent(nullptr, 1, 1, nullptr);
  EXPECT_EQ(os::WaitForSingleObject(automatic, 0), os::WAIT_TIMEOUT);
  std::thread setter([automatic] { os::SetEvent(automatic); });
  // Either thread may come first, because a set event stays set until a wait takes it.
  EXPECT_EQ(os::WaitForSingleObject(automatic, os::INFINITE), os::WAIT_OBJECT_0);
  setter.join();
  EXPECT_EQ(os::WaitForSingleObject(automatic, 0), os::WAIT_TIMEOUT);  // reset by the wait
  EXPECT_EQ(os::WaitForSingleObject(manual, 0), os::WAIT_OBJECT_0);
  EXPECT_EQ(os::WaitForSingleObject(manual, 0), os::WAIT_OBJECT_0);
  os::ResetEvent(manual);
  // Waits 1 ms for an event nobody sets.
  EXPECT_EQ(os::WaitForSingleObject(manual, 1), os::WAIT_TIMEOUT);
  // 0 is not a handle, which is an error and not a timeout.
  EXPECT_EQ(os::WaitForSingleObject(0, 0), os::WAIT_FAILED);
  EXPECT_TRUE(os::CloseHandle(automatic));
  EXPECT_TRUE(os::CloseHandle(manual));
  EXPECT_FALSE(os::CloseHandle(0));
}

}  // namespace
