// Touch input, cursors and system keys on the headless backend.
#include <gtest/gtest.h>

#include "os/Display.h"
#include "os/Gdi.h"
#include "os/WindowFixture.h"

namespace {

using namespace wstest;

TEST_F(WindowSystem, TouchContactsArriveAsTouchInputRecordsAtTheWindowTheyWentDownOn) {
  headless::TScreen screen = headless::DefaultScreen();
  screen.Touch = true;
  headless::SetScreen(screen);
  EXPECT_EQ(GetSystemMetrics(SM_DIGITIZER) & (NID_INTEGRATED_TOUCH | NID_READY), NID_INTEGRATED_TOUCH | NID_READY);
  EXPECT_EQ(GetSystemMetrics(SM_MAXIMUMTOUCHES), 10);
  const HWND a = Make({0, 0, 100, 100});
  const HWND b = Make({100, 0, 200, 100});
  ASSERT_TRUE(RegisterTouchWindow(a, 0));
  EXPECT_TRUE(IsTouchWindow(a, nullptr));
  EXPECT_FALSE(IsTouchWindow(b, nullptr));
  std::vector<TOUCHINPUT> inputs;
  Answers()[WM_TOUCH] = [&](HWND, UINT, WPARAM W, LPARAM L) -> std::optional<LRESULT> {
    std::vector<TOUCHINPUT> got(LOWORD(W));
    EXPECT_TRUE(GetTouchInputInfo(static_cast<HTOUCHINPUT>(L), LOWORD(W), got.data(), sizeof(TOUCHINPUT)));
    inputs.insert(inputs.end(), got.begin(), got.end());
    EXPECT_TRUE(CloseTouchInputHandle(static_cast<HTOUCHINPUT>(L)));
    EXPECT_FALSE(CloseTouchInputHandle(static_cast<HTOUCHINPUT>(L)));
    return 0;
  };
  headless::Touch(7, TOUCHEVENTF_DOWN | TOUCHEVENTF_PRIMARY | TOUCHEVENTF_INRANGE, 5025, 4075, 900, 800);
  headless::Touch(7, TOUCHEVENTF_MOVE | TOUCHEVENTF_PRIMARY | TOUCHEVENTF_INRANGE, 15000, 4000);  // over b now
  headless::Touch(7, TOUCHEVENTF_UP | TOUCHEVENTF_PRIMARY, 15000, 4000);
  headless::Touch(8, TOUCHEVENTF_DOWN, 15000, 4000);  // goes down on b, which did not register
  Pump();
  ASSERT_EQ(inputs.size(), 3u);
  EXPECT_EQ(inputs[0].x, 5025) << "hundredths of a screen pixel";
  EXPECT_EQ(inputs[0].y, 4075);
  EXPECT_EQ(inputs[0].dwID, 7u);
  EXPECT_EQ(inputs[0].dwFlags, TOUCHEVENTF_DOWN | TOUCHEVENTF_PRIMARY | TOUCHEVENTF_INRANGE);
  EXPECT_TRUE(inputs[0].dwMask & TOUCHINPUTMASKF_CONTACTAREA);
  EXPECT_EQ(inputs[0].cxContact, 900u);
  EXPECT_FALSE(inputs[1].dwMask & TOUCHINPUTMASKF_CONTACTAREA);
  EXPECT_EQ(inputs[2].dwFlags & TOUCHEVENTF_UP, TOUCHEVENTF_UP);
  for (const TLogged& l : Only({WM_TOUCH})) EXPECT_EQ(l.Window, a) << "the contact stays with its window";
  TOUCHINPUT one;
  EXPECT_FALSE(GetTouchInputInfo(0x12345, 1, &one, sizeof one));
  EXPECT_TRUE(UnregisterTouchWindow(a));
  EXPECT_FALSE(IsTouchWindow(a, nullptr));
}

TEST_F(WindowSystem, CursorsFromArgbBitmapsAndStandardOnesReachTheWindowUnderThePointer) {
  const HWND w = Make({0, 0, 50, 50});
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, -16, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, 0, 0);
  ICONINFO icon{FALSE, 3, 4, 0, bitmap};
  const HCURSOR mine = CreateIconIndirect(&icon);
  ASSERT_NE(mine, 0u);
  const HCURSOR arrow = LoadCursor(0, IDC_ARROW);
  EXPECT_EQ(arrow, LoadCursor(0, IDC_ARROW)) << "shared";
  headless::MovePointer({10, 10});
  Pump();
  SetCursor(mine);
  const TNativeCursor shown = headless::NativeState(w).Cursor;
  EXPECT_NE(shown, 0u);
  EXPECT_EQ(SetCursor(arrow), mine);
  EXPECT_NE(headless::NativeState(w).Cursor, shown);
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_EQ(headless::NativeState(w).Cursor, 0u) << "hidden";
  EXPECT_EQ(ShowCursor(TRUE), 0);
  EXPECT_TRUE(DestroyCursor(mine));
  EXPECT_FALSE(DestroyCursor(mine));
  EXPECT_TRUE(DestroyCursor(arrow)) << "the shared ones stay";
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 10);
  const RECT clip{0, 0, 20, 20};
  ClipCursor(&clip);
  SetCursorPos(100, 5);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 19) << "confined";
  ClipCursor(nullptr);
  DeleteObject(bitmap);
}

TEST_F(WindowSystem, AltMakesSystemKeysAndKeyStateFollowsWhatWasRetrieved) {
  const HWND w = Make({0, 0, 10, 10});
  SetFocus(w);
  Pump();
  Log().clear();
  headless::KeyDown(VK_MENU);
  headless::KeyDown('F', "f");
  headless::KeyUp('F');
  headless::KeyUp(VK_MENU);
  headless::KeyDown(VK_CAPITAL);
  headless::KeyUp(VK_CAPITAL);
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 0) << "not retrieved yet";
  EXPECT_EQ(GetAsyncKeyState(VK_MENU), 0);
  Pump();
  EXPECT_EQ(
      Numbers({WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP, WM_KEYDOWN, WM_KEYUP}),
      (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP, WM_SYSKEYUP, WM_KEYDOWN, WM_KEYUP}))
      << "Alt itself is released as a system key";
  const TLogged f = Only({WM_SYSKEYDOWN})[1];
  EXPECT_EQ(f.WParam, static_cast<WPARAM>('F'));
  EXPECT_TRUE(f.LParam & (1 << 29)) << "context code: Alt is down";
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1) << "toggled";
  EXPECT_GE(GetKeyState(VK_MENU), 0);
  headless::KeyDown('A', "a");
  headless::KeyDown('A', "a", true);
  Pump();
  const std::vector<TLogged> downs = Only({WM_KEYDOWN});
  EXPECT_TRUE(downs.back().LParam & (1 << 30)) << "repeat: previously down";
}

}  // namespace
