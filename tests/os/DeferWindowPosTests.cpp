// Deferred window positions: a batch applies its moves together at the end; a bad window
// ends the batch; SWP_NOREDRAW leaves what a move uncovers in the parent alone.
#include "tests/os/WindowFixture.h"

namespace {

using namespace wstest;

TEST_F(WindowSystem, ABatchOfPositionsIsAppliedAtItsEnd) {
  const HWND parent = Make({0, 0, 200, 100});
  const HWND a = Make({0, 0, 20, 20}, WS_CHILD | WS_VISIBLE, parent);
  const HWND b = Make({50, 0, 70, 20}, WS_CHILD | WS_VISIBLE, parent);
  HDWP batch = BeginDeferWindowPos(2);
  ASSERT_NE(batch, 0u);
  // The handle is taken anew from each call, as the batch may move when it grows. SWP_NOSIZE
  // ignores the two zeros, so a stays 20 wide and its right edge ends at 10 + 20 = 30.
  batch = DeferWindowPos(batch, a, 0, 10, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  batch = DeferWindowPos(batch, b, 0, 60, 30, 40, 40, SWP_NOZORDER);
  ASSERT_NE(batch, 0u);
  RECT r{};
  GetWindowRect(a, &r);
  EXPECT_EQ(r.left, 0) << "nothing moves before the end";
  // Cleared so that only what the end of the batch sends is counted: one message for each window.
  Log().clear();
  EXPECT_TRUE(EndDeferWindowPos(batch));
  EXPECT_EQ(Only({WM_WINDOWPOSCHANGED}).size(), 2u);
  GetWindowRect(a, &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 30);
  EXPECT_EQ(r.right, 30);
  GetWindowRect(b, &r);
  EXPECT_EQ(r.left, 60);
  EXPECT_EQ(r.bottom, 70);
  EXPECT_FALSE(EndDeferWindowPos(batch)) << "a batch ends once";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(WindowSystem, ABadWindowEndsTheBatch) {
  const HWND a = Make({0, 0, 20, 20});
  HDWP batch = BeginDeferWindowPos(1);
  EXPECT_EQ(DeferWindowPos(batch, 0xBAD, 0, 5, 5, 0, 0, SWP_NOSIZE), 0u);
  // The window is good this time; the call fails because the one before it ended the batch.
  EXPECT_EQ(DeferWindowPos(batch, a, 0, 5, 5, 0, 0, SWP_NOSIZE), 0u);
  EXPECT_FALSE(EndDeferWindowPos(batch));
  EXPECT_EQ(BeginDeferWindowPos(-1), 0u);
}

class MoveRedraw : public WindowSystem, public ::testing::WithParamInterface<bool> {};

TEST_P(MoveRedraw, WhatAMoveUncoversIsPaintedAgainUnlessNoRedrawIsAsked) {
  const bool noRedraw = GetParam();
  const HWND parent = Make({0, 0, 100, 100});
  const HWND child = Make({0, 0, 20, 20}, WS_CHILD | WS_VISIBLE, parent);
  Pump();
  // Leaves the parent with nothing to paint, so any update region found later comes from the move.
  ValidateRect(parent, nullptr);
  SetWindowPos(child, 0, 50, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | (noRedraw ? SWP_NOREDRAW : 0));
  RECT update{};
  EXPECT_EQ(GetUpdateRect(parent, &update, FALSE) != 0, !noRedraw);
  // The child covered 0 to 20 before it moved to 50; with no region the rectangle is empty.
  EXPECT_EQ(update.right, noRedraw ? 0 : 20) << "the child's old place";
}
INSTANTIATE_TEST_SUITE_P(Flags, MoveRedraw, ::testing::Bool());

}  // namespace
