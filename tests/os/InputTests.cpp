// Touch input, cursors and system keys on the headless backend.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "os/Backend.h"
#include "os/Display.h"
#include "os/Gdi.h"
#include "os/WindowFixture.h"

namespace {

using namespace wstest;

TEST(PenPressure, IsClampedToItsRangeAndNothingForNonsense) {
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  // The range maps onto 0 to 1024: 300 in 100..500 is halfway, so 512. Finite values outside are
  // clamped, but an infinite or NaN value, an infinite or NaN bound, and an empty or reversed
  // range all give 0.
  const struct {
    double Value, Min, Max;
    uint16_t Want;
  } cases[] = {
      {0.5, 0, 1, 512}, {1, 0, 1, 1024}, {2, 0, 1, 1024}, {-1, 0, 1, 0},    {300, 100, 500, 512}, {nan, 0, 1, 0},
      {inf, 0, 1, 0},   {0.5, 1, 1, 0},  {0.5, 1, 0, 0},  {0.5, nan, 1, 0}, {0.5, 0, inf, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PenPressure(c.Value, c.Min, c.Max), c.Want) << c.Value << " in " << c.Min << ".." << c.Max;
}

// Contact 7 goes down on a at pixel (50, 40), then moves and lifts over b at x 150. Its three
// records must all reach a, because the window is chosen when the contact goes down.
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
    // The low word of WPARAM is the number of records and LPARAM is the handle to them. The
    // handler has to close that handle; the second close must fail, as the first one used it up.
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
  // Adds nothing to inputs, so the count below stays at the three records of contact 7.
  headless::Touch(8, TOUCHEVENTF_DOWN, 15000, 4000);  // goes down on b, which did not register
  Pump();
  ASSERT_EQ(inputs.size(), 3u);
  EXPECT_EQ(inputs[0].x, 5025) << "hundredths of a screen pixel";
  EXPECT_EQ(inputs[0].y, 4075);
  EXPECT_EQ(inputs[0].dwID, 7u);
  EXPECT_EQ(inputs[0].dwFlags, TOUCHEVENTF_DOWN | TOUCHEVENTF_PRIMARY | TOUCHEVENTF_INRANGE);
  // Only the down event was given a contact size (900 by 800), so only its record may carry the
  // mask bit; the move record must not claim an area.
  EXPECT_TRUE(inputs[0].dwMask & TOUCHINPUTMASKF_CONTACTAREA);
  EXPECT_EQ(inputs[0].cxContact, 900u);
  EXPECT_FALSE(inputs[1].dwMask & TOUCHINPUTMASKF_CONTACTAREA);
  EXPECT_EQ(inputs[2].dwFlags & TOUCHEVENTF_UP, TOUCHEVENTF_UP);
  for (const TLogged& l : Only({WM_TOUCH})) EXPECT_EQ(l.Window, a) << "the contact stays with its window";
  TOUCHINPUT one;
  // A handle that was never delivered is refused.
  EXPECT_FALSE(GetTouchInputInfo(0x12345, 1, &one, sizeof one));
  EXPECT_TRUE(UnregisterTouchWindow(a));
  EXPECT_FALSE(IsTouchWindow(a, nullptr));
}

// What a window's mouse messages carried: the message, the client point and the extra word.
struct TMouseSeen {
  // The window that got the message, so that tests can tell which of several was hit.
  HWND Window;
  UINT Message;
  // The WPARAM as it came: the button and modifier bits.
  WPARAM Keys;
  int32_t X, Y;  // client
  LPARAM Extra;
  bool operator==(const TMouseSeen&) const = default;
};

// Notes mouse messages in Seen and touch messages in Touched, in order of arrival, so a test can
// show that a contact turned into one kind and not the other.
class TouchAsMouse : public WindowSystem {
 protected:
  void SetUp() override {
    WindowSystem::SetUp();
    for (UINT m : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK})
      Answers()[m] = [this](HWND W, UINT M, WPARAM K, LPARAM L) -> std::optional<LRESULT> {
        // The extra word belongs to the message being handled, so it has to be read here and not
        // after Pump.
        Seen.push_back({W, M, K, GET_X_LPARAM(L), GET_Y_LPARAM(L), GetMessageExtraInfo()});
        return 0;
      };
    Answers()[WM_TOUCH] = [this](HWND W, UINT, WPARAM, LPARAM L) -> std::optional<LRESULT> {
      Touched.push_back(W);
      // Handling WM_TOUCH makes the handler responsible for the handle; the records themselves are
      // of no interest here.
      CloseTouchInputHandle(static_cast<HTOUCHINPUT>(L));
      return 0;
    };
  }
  std::vector<TMouseSeen> Seen;
  std::vector<HWND> Touched;
};

// The flags of a primary contact going down, moving and lifting. A lifted contact is no longer in
// range, so kUp has no INRANGE bit.
constexpr DWORD kDown = TOUCHEVENTF_DOWN | TOUCHEVENTF_INRANGE | TOUCHEVENTF_PRIMARY;
constexpr DWORD kMove = TOUCHEVENTF_MOVE | TOUCHEVENTF_INRANGE | TOUCHEVENTF_PRIMARY;
constexpr DWORD kUp = TOUCHEVENTF_UP | TOUCHEVENTF_PRIMARY;
// The mark on mouse messages that come from touch: the pen signature with the touch bit added,
// which is how a window tells them from a real mouse.
const LPARAM kTouchExtra = static_cast<LPARAM>(MI_WP_SIGNATURE | MI_TOUCH_BIT);

// The registered window stands right beside the plain one, to show that only the window under the
// contact decides whether it becomes mouse input.
TEST_F(TouchAsMouse, APrimaryContactNoWindowTakesMovesAndPressesTheMouse) {
  const HWND plain = Make({20, 10, 120, 110});
  const HWND touch = Make({120, 10, 220, 110});
  ASSERT_TRUE(RegisterTouchWindow(touch, 0));
  // A tap: move and press where it goes down, release where it goes up.
  headless::Touch(3, kDown, 5075, 4025);
  // Pixel (50, 40) less the window's origin (20, 10) gives the client point (30, 30); the
  // hundredths are dropped.
  headless::Touch(3, kUp, 5075, 4025);
  Pump();
  EXPECT_EQ(Seen, (std::vector<TMouseSeen>{{plain, WM_MOUSEMOVE, 0, 30, 30, kTouchExtra},
                                           {plain, WM_LBUTTONDOWN, MK_LBUTTON, 30, 30, kTouchExtra},
                                           {plain, WM_LBUTTONUP, 0, 30, 30, kTouchExtra}}));
  EXPECT_TRUE(IsTouchExtraInfo(Seen[0].Extra));

  // A drag; a second finger meanwhile is nobody's mouse, also where it goes down.
  Seen.clear();
  headless::Touch(4, kDown, 3000, 3000);
  // Comes without the PRIMARY flag, so neither its down nor its up may add a message, although it
  // lies over the plain window as well.
  headless::Touch(5, TOUCHEVENTF_DOWN | TOUCHEVENTF_INRANGE, 6000, 3000);
  headless::Touch(4, kMove, 8000, 3000);
  headless::Touch(4, kUp, 8000, 3000);
  headless::Touch(5, TOUCHEVENTF_UP, 6000, 3000);
  Pump();
  std::vector<UINT> messages;
  for (const TMouseSeen& s : Seen) {
    messages.push_back(s.Message);
    EXPECT_EQ(s.Extra, kTouchExtra);
  }
  // The second tap at another place within the double-click time is no double click.
  EXPECT_EQ(messages, (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP}));
  // The release is at pixel 80, less the window's left edge at 20.
  EXPECT_EQ(Seen.back().X, 60);
  EXPECT_TRUE(Touched.empty());

  // A real mouse is told apart.
  Seen.clear();
  // Inside the plain window, so exactly one move arrives, and its extra word is 0.
  headless::MovePointer({60, 60});
  Pump();
  ASSERT_EQ(Seen.size(), 1u);
  EXPECT_EQ(Seen[0].Extra, 0);
  EXPECT_FALSE(IsPenOrTouchExtraInfo(Seen[0].Extra));
}

TEST_F(TouchAsMouse, AWindowThatTakesTouchGetsNoMouseMessagesFromIt) {
  const HWND touch = Make({0, 0, 100, 100});
  // The child is not registered itself. The contact on it must still arrive as touch, at the
  // parent, rather than turn into mouse messages for the child.
  const HWND child = Make({10, 10, 60, 60}, WS_CHILD | WS_VISIBLE, touch);
  ASSERT_TRUE(RegisterTouchWindow(touch, 0));
  headless::Touch(1, kDown, 2000, 2000);  // over the child: its parent takes touch
  // Far outside the window, yet still delivered to it, as the contact went down there.
  headless::Touch(1, kMove, 15000, 2000);
  headless::Touch(1, kUp, 15000, 2000);
  Pump();
  EXPECT_TRUE(Seen.empty());
  EXPECT_EQ(Touched, (std::vector<HWND>{touch, touch, touch}));
  (void)child;
}

TEST_F(WindowSystem, CursorsFromArgbBitmapsAndStandardOnesReachTheWindowUnderThePointer) {
  const HWND w = Make({0, 0, 50, 50});
  BITMAPINFO info{};
  // A 16 by 16 bitmap of 32 bits a pixel; the negative height means that the top row comes first.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, -16, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, 0, 0);
  // FALSE asks for a cursor instead of an icon, with its hot spot at (3, 4).
  ICONINFO icon{FALSE, 3, 4, 0, bitmap};
  const HCURSOR mine = CreateIconIndirect(&icon);
  ASSERT_NE(mine, 0u);
  const HCURSOR arrow = LoadCursor(0, IDC_ARROW);
  EXPECT_EQ(arrow, LoadCursor(0, IDC_ARROW)) << "shared";
  // Puts the pointer over w first, so that the cursor set next shows up in the native state of w.
  headless::MovePointer({10, 10});
  Pump();
  SetCursor(mine);
  const TNativeCursor shown = headless::NativeState(w).Cursor;
  EXPECT_NE(shown, 0u);
  // SetCursor returns the cursor it replaces.
  EXPECT_EQ(SetCursor(arrow), mine);
  EXPECT_NE(headless::NativeState(w).Cursor, shown);
  // ShowCursor keeps a count and returns the new one: from 0 to -1 hides the cursor, back to 0
  // shows it again.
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
  // The right edge of the clip is exclusive, so x 100 ends at 19, the last column inside 0..20.
  SetCursorPos(100, 5);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 19) << "confined";
  // The clip is not tied to a window of this test, so it has to be lifted by hand.
  ClipCursor(nullptr);
  DeleteObject(bitmap);
}

// A window without the keyboard focus gets no key event: the modifier keys the display
// reports with each pointer event make the key state, the thread's as each message is
// retrieved and the asynchronous one at once.
TEST_F(WindowSystem, ModifierKeysComeWithThePointersEvents) {
  Make({0, 0, 100, 100});
  // WPARAM has a bit for Ctrl but none for Alt, so Alt can only be read from the key state, while
  // Ctrl is checked both ways.
  struct TDown {
    bool Alt, Ctrl, KeysCtrl;
    bool operator==(const TDown&) const = default;
  };
  std::vector<TDown> downs;
  // Two quick presses at one point may make a double click, so the second can arrive as either
  // message; both go to the same handler.
  Answers()[WM_LBUTTONDOWN] =
      Answers()[WM_LBUTTONDBLCLK] = [&](HWND, UINT, WPARAM Keys, LPARAM) -> std::optional<LRESULT> {
    downs.push_back({GetKeyState(VK_MENU) < 0, GetKeyState(VK_CONTROL) < 0, (Keys & MK_CONTROL) != 0});
    return 0;
  };
  headless::MovePointer({10, 10});
  headless::HoldModifiers(ModAlt);
  headless::Press(1);
  headless::Release(1);
  headless::HoldModifiers(ModControl);
  headless::Press(1);
  headless::Release(1);
  EXPECT_EQ(GetAsyncKeyState(VK_CONTROL), 0) << "not taken in yet";
  Pump();
  // Both presses were queued before the pump, yet each sees the modifier held when it was made:
  // Alt for the first, Ctrl for the second.
  EXPECT_EQ(downs, (std::vector<TDown>{{true, false, false}, {false, true, true}}));
  EXPECT_TRUE(Only({WM_KEYDOWN, WM_SYSKEYDOWN, WM_KEYUP, WM_SYSKEYUP}).empty());
  EXPECT_LT(GetAsyncKeyState(VK_CONTROL), 0);
  EXPECT_EQ(GetAsyncKeyState(VK_MENU), 0);
}

// A key let go while the keys went elsewhere is up at the next pointer event, on either side.
TEST_F(WindowSystem, APointerEventWithoutAModifierReleasesIt) {
  const HWND w = Make({0, 0, 100, 100});
  SetFocus(w);
  // Pressing the left key sets both the left and the general Shift state, so both must be cleared
  // later.
  headless::KeyDown(VK_LSHIFT);
  Pump();
  ASSERT_LT(GetKeyState(VK_SHIFT), 0);
  ASSERT_LT(GetKeyState(VK_LSHIFT), 0);
  // No key-up is sent: the move that follows reports no modifiers, and that alone has to release
  // Shift.
  headless::HoldModifiers(0);
  headless::MovePointer({20, 20});
  Pump();
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  EXPECT_GE(GetKeyState(VK_LSHIFT), 0);
  EXPECT_EQ(GetAsyncKeyState(VK_LSHIFT), 0);
}

TEST_F(WindowSystem, AltMakesSystemKeysAndKeyStateFollowsWhatWasRetrieved) {
  const HWND w = Make({0, 0, 10, 10});
  SetFocus(w);
  Pump();
  // Drops what creating and focusing the window logged, so that only the keys below count.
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
  // Entry 0 is the press of Alt itself, entry 1 is F.
  const TLogged f = Only({WM_SYSKEYDOWN})[1];
  EXPECT_EQ(f.WParam, static_cast<WPARAM>('F'));
  EXPECT_TRUE(f.LParam & (1 << 29)) << "context code: Alt is down";
  // The low bit of the key state is the toggle, which stays on after the key is up; the sign tells
  // whether a key is down.
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1) << "toggled";
  EXPECT_GE(GetKeyState(VK_MENU), 0);
  headless::KeyDown('A', "a");
  // The last argument marks an automatic repeat, which must show as bit 30 of LPARAM.
  headless::KeyDown('A', "a", true);
  Pump();
  const std::vector<TLogged> downs = Only({WM_KEYDOWN});
  EXPECT_TRUE(downs.back().LParam & (1 << 30)) << "repeat: previously down";
}

}  // namespace
