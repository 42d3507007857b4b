// Windows: creation and destruction, the default procedure, positions, z-order and hit
// testing, capture, double clicks, focus, bad handles.
#include <gtest/gtest.h>

#include "os/Display.h"
#include "os/Region.h"
#include "os/Time.h"
#include "os/WindowFixture.h"

namespace {

using namespace wstest;

// Creation finishes one window before the next starts. Destruction nests: WM_DESTROY runs from the
// parent down, then WM_NCDESTROY comes back up from the grandchild, so a parent gets its last
// message after its children have had theirs.
TEST_F(WindowSystem, CreationAndDestructionSendTheirMessagesInOrder) {
  const HWND parent = Make({0, 0, 100, 100});
  const HWND child = Make({10, 10, 20, 20}, WS_CHILD | WS_VISIBLE, parent);
  const HWND grandchild = Make({1, 1, 5, 5}, WS_CHILD | WS_VISIBLE, child);
  EXPECT_EQ(Numbers({WM_NCCREATE, WM_CREATE}),
            (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_NCCREATE, WM_CREATE, WM_NCCREATE, WM_CREATE}));
  Log().clear();
  ASSERT_TRUE(DestroyWindow(parent));
  std::vector<std::pair<HWND, UINT>> order;
  for (const TLogged& l : Only({WM_DESTROY, WM_NCDESTROY})) order.emplace_back(l.Window, l.Message);
  EXPECT_EQ(order, (std::vector<std::pair<HWND, UINT>>{{parent, WM_DESTROY},
                                                       {child, WM_DESTROY},
                                                       {grandchild, WM_DESTROY},
                                                       {grandchild, WM_NCDESTROY},
                                                       {child, WM_NCDESTROY},
                                                       {parent, WM_NCDESTROY}}));
  for (const HWND h : {parent, child, grandchild}) EXPECT_FALSE(IsWindow(h));
}

// An answer of -1 to WM_CREATE makes the creation call return 0. The half-made window still gets
// WM_DESTROY and WM_NCDESTROY, so a procedure can release there what it set up earlier.
TEST_F(WindowSystem, CreationRefusedByTheProcedureAnswersNoWindow) {
  Answers()[WM_CREATE] = [](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> { return -1; };
  EXPECT_EQ(Make({0, 0, 10, 10}), 0u);
  EXPECT_EQ(Numbers({WM_DESTROY, WM_NCDESTROY}), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
}

TEST_F(WindowSystem, AWindowDestroyedInsideItsOwnProcedureStaysSafe) {
  const HWND w = Make({0, 0, 10, 10});
  // DestroyWindow re-enters Record with the destruction messages while the outer WM_USER call is
  // still running. Returning 5 ends that outer call without passing the dead handle on to
  // DefWindowProc.
  Answers()[WM_USER] = [](HWND W, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
    DestroyWindow(W);
    InvalidateRect(W, nullptr, TRUE);  // on a window that is gone: fails, nothing else
    return 5;
  };
  PostMessage(w, WM_USER, 0, 0);
  // Both messages are queued before Pump starts. Handling the first destroys the window, and the
  // second must go with it, which is why the log holds one WM_USER and not two.
  PostMessage(w, WM_USER, 0, 0);  // dropped with the window
  Pump();
  EXPECT_EQ(Only({WM_USER}).size(), 1u);
  EXPECT_FALSE(IsWindow(w));
}

// A class name can be taken once at a time: a second registration fails, removal is refused while
// a window of the class lives, and after removal the same name can carry a different procedure.
TEST_F(WindowSystem, ClassesCanBeRegisteredAgainWithAnotherProcedure) {
  WNDCLASS c{};
  c.lpszClassName = "TTimerWindow";
  c.lpfnWndProc = DefWindowProc;
  ASSERT_TRUE(RegisterClass(&c));
  EXPECT_FALSE(RegisterClass(&c));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  // A message-only window is enough to keep the class in use; it has no size and is not shown.
  const HWND w = CreateWindowEx(0, "TTimerWindow", "", 0, 0, 0, 0, 0, HWND_MESSAGE, 0, 0, nullptr);
  EXPECT_FALSE(UnregisterClass("TTimerWindow", 0)) << "a window of it exists";
  DestroyWindow(w);
  WNDCLASS info{};
  ASSERT_TRUE(GetClassInfo(0, "ttimerwindow", &info)) << "names ignore case";
  EXPECT_EQ(info.lpfnWndProc, &DefWindowProc);
  ASSERT_TRUE(UnregisterClass("TTimerWindow", 0));
  c.lpfnWndProc = Record;
  ASSERT_TRUE(RegisterClass(&c));
  ASSERT_TRUE(GetClassInfo(0, "TTimerWindow", &info));
  EXPECT_EQ(info.lpfnWndProc, &Record);
  // TearDown unregisters kClass alone, so a test that adds a class of its own has to remove it
  // again.
  EXPECT_TRUE(UnregisterClass("TTimerWindow", 0));
}

LRESULT WINAPI Doubling(HWND W, UINT M, WPARAM P, LPARAM L);
// The procedure that Doubling replaced. It sits at namespace scope because a WNDPROC is a plain
// function pointer and can't capture it, and it must be set before a message is sent to the
// subclassed window.
WNDPROC Previous = nullptr;
// Doubles the answer to WM_USER and passes other messages through unchanged, so Record still logs
// and answers them.
LRESULT WINAPI Doubling(HWND W, UINT M, WPARAM P, LPARAM L) {
  if (M == WM_USER) return 2 * CallWindowProc(Previous, W, M, P, L);
  return CallWindowProc(Previous, W, M, P, L);
}

TEST_F(WindowSystem, SubclassingReplacesTheProcedureAndCallsThePreviousOne) {
  Answers()[WM_USER] = [](HWND, UINT, WPARAM P, LPARAM) -> std::optional<LRESULT> { return static_cast<LRESULT>(P); };
  const HWND w = Make({0, 0, 10, 10});
  // SetWindowLongPtr returns the old value, here the class's procedure, and that is what Doubling
  // has to call.
  Previous = reinterpret_cast<WNDPROC>(SetWindowLongPtr(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&Doubling)));
  EXPECT_EQ(Previous, &Record);
  // Doubling calls Record, whose answer echoes the WParam 21, and doubles it to 42. A result of 21
  // or 0 would show that one of the two procedures was left out.
  EXPECT_EQ(SendMessage(w, WM_USER, 21, 0), 42);
  SetWindowLongPtr(w, GWL_USERDATA, 77);
  EXPECT_EQ(GetWindowLongPtr(w, GWL_USERDATA), 77);
  const LONG_PTR style = GetWindowLongPtr(w, GWL_STYLE);
  Log().clear();
  // Changing the extended style sends the two style messages through Doubling to Record, while the
  // ordinary style read above must stay as it was.
  SetWindowLongPtr(w, GWL_EXSTYLE, WS_EX_TRANSPARENT);
  EXPECT_EQ(GetWindowLongPtr(w, GWL_EXSTYLE), static_cast<LONG_PTR>(WS_EX_TRANSPARENT));
  EXPECT_EQ(Numbers({WM_STYLECHANGING, WM_STYLECHANGED}), (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
  EXPECT_EQ(GetWindowLongPtr(w, GWL_STYLE), style);
}

// One message given straight to DefWindowProc, past Record and its answers, with the result it
// must return.
struct TDefaultCase {
  // Becomes the suffix of the test's name, so it must be unique in the list and made of letters,
  // digits or underscores.
  const char* Name;
  UINT Message;
  WPARAM WParam;
  LPARAM LParam;
  LRESULT Expected;
};

class DefaultAnswers : public WindowSystem, public ::testing::WithParamInterface<TDefaultCase> {};

TEST_P(DefaultAnswers, AreTheSystemsOwn) {
  // The hit-test cases depend on this rectangle. Their points are screen coordinates: (150, 120)
  // lies inside, while (250, 120) is past the right edge at 200.
  const HWND w = Make({100, 100, 200, 150});
  const TDefaultCase& c = GetParam();
  EXPECT_EQ(DefWindowProc(w, c.Message, c.WParam, c.LParam), c.Expected);
}

// The fixture's class has neither a cursor nor a brush, so WM_SETCURSOR over the client area and
// WM_ERASEBKGND answer 0, meaning not handled. Over HTLEFT the default procedure sets a sizing
// cursor itself and answers 1. UNICODE_NOCHAR is a query whether WM_UNICHAR is supported, and 1
// means yes.
INSTANTIATE_TEST_SUITE_P(
    WindowSystem, DefaultAnswers,
    ::testing::Values(TDefaultCase{"HitInside", WM_NCHITTEST, 0, MAKELPARAM(150, 120), HTCLIENT},
                      TDefaultCase{"HitOutside", WM_NCHITTEST, 0, MAKELPARAM(250, 120), HTNOWHERE},
                      TDefaultCase{"MouseActivate", WM_MOUSEACTIVATE, 0, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN),
                                   MA_ACTIVATE},
                      TDefaultCase{"CursorWithoutClassCursor", WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE), 0},
                      TDefaultCase{"SizingCursor", WM_SETCURSOR, 0, MAKELPARAM(HTLEFT, WM_MOUSEMOVE), 1},
                      TDefaultCase{"EraseWithoutBrush", WM_ERASEBKGND, 0, 0, 0},
                      TDefaultCase{"NonClientSize", WM_NCCALCSIZE, 0, 0, 0},
                      TDefaultCase{"NonClientActivate", WM_NCACTIVATE, 1, 0, 1},
                      TDefaultCase{"MinMaxInfo", WM_GETMINMAXINFO, 0, 0, 0},
                      TDefaultCase{"NoCharacter", WM_UNICHAR, UNICODE_NOCHAR, 0, 1},
                      TDefaultCase{"DialogCode", WM_GETDLGCODE, 0, 0, 0}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(WindowSystem, CloseDestroysAndUnicharBecomesCharacters) {
  const HWND w = Make({0, 0, 10, 10});
  // The code point lies above 0xFFFF and becomes a surrogate pair: 0x1F600 - 0x10000 = 0xF600,
  // whose upper bits give 0xD800 + 0x3D = 0xD83D and whose lower ten bits give 0xDC00 + 0x200 =
  // 0xDE00. There is no Pump before the check, so both WM_CHAR messages must have arrived when
  // SendMessage returns.
  SendMessage(w, WM_UNICHAR, 0x1F600, 0);
  std::vector<WPARAM> units;
  for (const TLogged& l : Only({WM_CHAR})) units.push_back(l.WParam);
  EXPECT_EQ(units, (std::vector<WPARAM>{0xD83D, 0xDE00}));
  EXPECT_EQ(DefWindowProc(w, WM_CLOSE, 0, 0), 0);
  EXPECT_FALSE(IsWindow(w));
}

TEST_F(WindowSystem, SetWindowPosSendsChangingCalcsizeChangedSizeAndMove) {
  const HWND w = Make({0, 0, 100, 100});
  Log().clear();
  ASSERT_TRUE(SetWindowPos(w, 0, 10, 20, 30, 40, SWP_NOZORDER | SWP_NOACTIVATE));
  EXPECT_EQ(Numbers({WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}),
            (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}));
  // With no border yet, the client area is the whole window, so WM_SIZE carries the window's own
  // 30 by 40 and WM_MOVE its own corner.
  EXPECT_EQ(Only({WM_SIZE}).back().LParam, MAKELPARAM(30, 40));
  EXPECT_EQ(Only({WM_MOVE}).back().LParam, MAKELPARAM(10, 20));
  // A handler of the changing message may change the position.
  Answers()[WM_WINDOWPOSCHANGING] = [](HWND, UINT, WPARAM, LPARAM L) -> std::optional<LRESULT> {
    // Overrides the width of 90 asked for below; the height stays 90. Returning a value keeps
    // DefWindowProc from seeing the message.
    reinterpret_cast<WINDOWPOS*>(L)->cx = 55;
    return 0;
  };
  // A border of 3 on every side, from the non-client size.
  Answers()[WM_NCCALCSIZE] = [](HWND, UINT, WPARAM P, LPARAM L) -> std::optional<LRESULT> {
    // The LParam points to an NCCALCSIZE_PARAMS when the WParam is nonzero and to a bare RECT
    // otherwise. The first rectangle goes in as the window's and comes out as the client's.
    if (P) InflateRect(&reinterpret_cast<NCCALCSIZE_PARAMS*>(L)->rgrc[0], -3, -3);
    return 0;
  };
  Log().clear();
  SetWindowPos(w, 0, 0, 0, 90, 90, SWP_NOMOVE | SWP_NOZORDER);
  RECT r, c;
  GetWindowRect(w, &r);
  GetClientRect(w, &c);
  EXPECT_EQ(r.right - r.left, 55);
  // The width of 55 less a border of 3 on both sides: 55 - 6 = 49.
  EXPECT_EQ(c.right, 49);
  POINT p{0, 0};
  ClientToScreen(w, &p);
  // SWP_NOMOVE keeps the window at (10, 20), and the border shifts the client origin by 3 to (13,
  // 23).
  EXPECT_EQ(p.x, 13);
  EXPECT_EQ(p.y, 23);
  // WM_MOVE reports the client origin, not the window's corner, so it is sent even though the call
  // had SWP_NOMOVE.
  EXPECT_TRUE(Only({WM_MOVE}).empty() == false) << "the client area moved inside the window";
  Log().clear();
  // SWP_NOSENDCHANGING suppresses WM_WINDOWPOSCHANGING; without a move or a resize the other two
  // have nothing to report. WM_WINDOWPOSCHANGED is not in the list, so this check says nothing
  // about it.
  SetWindowPos(w, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOSENDCHANGING);
  EXPECT_EQ(Numbers({WM_WINDOWPOSCHANGING, WM_MOVE, WM_SIZE}), std::vector<UINT>{}) << "nothing changed";
}

TEST_F(WindowSystem, SizableWindowsAreHeldToTheTrackSizesTheyAnswer) {
  // Set before the windows are made, so it also applies during creation; the initial 200 by 200
  // lies within both limits and is kept.
  Answers()[WM_GETMINMAXINFO] = [](HWND, UINT, WPARAM, LPARAM L) -> std::optional<LRESULT> {
    auto* mm = reinterpret_cast<MINMAXINFO*>(L);
    mm->ptMinTrackSize = {150, 140};
    mm->ptMaxTrackSize = {400, 300};
    return 0;
  };
  const HWND w = Make({0, 0, 200, 200}, WS_OVERLAPPEDWINDOW);
  const HWND fixed = Make({0, 0, 200, 200}, WS_POPUP);
  struct TCase {
    SIZE Asked, Got;
  };
  // One size below the minimum, one above the maximum and one between them, which must pass
  // unchanged.
  for (const TCase& c : {TCase{{10, 10}, {150, 140}}, TCase{{1000, 1000}, {400, 300}}, TCase{{300, 200}, {300, 200}}}) {
    SetWindowPos(w, 0, 0, 0, c.Asked.cx, c.Asked.cy, SWP_NOMOVE | SWP_NOZORDER);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.right - r.left, c.Got.cx);
    EXPECT_EQ(r.bottom - r.top, c.Got.cy);
  }
  SetWindowPos(fixed, 0, 0, 0, 10, 10, SWP_NOMOVE | SWP_NOZORDER);
  RECT r;
  // The left edge is 0, so r.right is the width. Had the limits applied here, it would be 150.
  GetWindowRect(fixed, &r);
  EXPECT_EQ(r.right, 10) << "a popup without a frame is not asked";
}

// Three overlapping children of a parent at (100, 100): A (0,0)-(60,60), B (40,40)-(100,100) above A,
// C (20,20)-(50,50) above both, created in that order.
class Overlapping : public WindowSystem {
 protected:
  // The base SetUp has to come first: it resets the backend and registers the class that Make
  // uses. The children's coordinates are relative to the parent's client area.
  void SetUp() override {
    WindowSystem::SetUp();
    Parent = Make({100, 100, 300, 300});
    A = Make({0, 0, 60, 60}, WS_CHILD | WS_VISIBLE, Parent);
    B = Make({40, 40, 100, 100}, WS_CHILD | WS_VISIBLE, Parent);
    C = Make({20, 20, 50, 50}, WS_CHILD | WS_VISIBLE, Parent);
  }
  HWND Parent = 0, A = 0, B = 0, C = 0;
};

TEST_F(Overlapping, TheTopmostVisibleChildUnderAPointIsHit) {
  struct TCase {
    POINT Client;
    HWND Expected;
  };
  // (45, 45) lies in all three children and C wins. (55, 55) is past C's edge at 50, leaving A and
  // B, and B is higher. (150, 150) is in no child but still inside the 200 by 200 parent, so the
  // parent itself is the answer.
  const TCase cases[] = {{{5, 5}, A}, {{25, 25}, C}, {{45, 45}, C}, {{55, 55}, B}, {{90, 90}, B}, {{150, 150}, Parent}};
  for (const TCase& c : cases) {
    EXPECT_EQ(ChildWindowFromPoint(Parent, c.Client), c.Expected) << c.Client.x;
    // WindowFromPoint takes screen coordinates, hence the parent's origin of (100, 100) is added.
    EXPECT_EQ(WindowFromPoint({c.Client.x + 100, c.Client.y + 100}), c.Expected) << c.Client.x;
  }
  EXPECT_EQ(ChildWindowFromPoint(Parent, {-1, 5}), 0u) << "outside the parent";
  EXPECT_EQ(GetWindow(Parent, GW_CHILD), C) << "the last created is on top";
  EXPECT_EQ(GetWindow(C, GW_HWNDNEXT), B);
  EXPECT_EQ(GetWindow(B, GW_HWNDNEXT), A);
}

// The steps build on each other. From the top, the order starts as C, B, A; it becomes B, A, C,
// then A, B, C, then A, C, B. After that A, C and B drop out of the hit test in turn until the
// parent is left.
TEST_F(Overlapping, ZOrderHidingDisablingAndTransparencyChangeWhatIsHit) {
  const POINT p{145, 145};  // in A, B and C
  SetWindowPos(C, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(WindowFromPoint(p), B);
  SetWindowPos(A, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(WindowFromPoint(p), A);
  SetWindowPos(C, A, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);  // directly below A
  EXPECT_EQ(GetWindow(A, GW_HWNDNEXT), C);
  // The lambda reads A through the fixture object, while Answers is static and outlives that
  // object. TearDown clears the map before the object goes, so the lambda is not called later with
  // a dangling pointer.
  Answers()[WM_NCHITTEST] = [&](HWND W, UINT M, WPARAM P, LPARAM L) -> std::optional<LRESULT> {
    if (W == A) return HTTRANSPARENT;
    return DefWindowProc(W, M, P, L);
  };
  EXPECT_EQ(WindowFromPoint(p), C) << "A lets the point through";
  EnableWindow(C, FALSE);
  EXPECT_EQ(WindowFromPoint(p), B) << "disabled windows are passed over";
  ShowWindow(B, SW_HIDE);
  EXPECT_EQ(WindowFromPoint(p), Parent);
  // This lookup goes by the flags and the rectangles and doesn't ask WM_NCHITTEST, so A is found
  // although it still answers HTTRANSPARENT. B is skipped as hidden and C as disabled.
  EXPECT_EQ(ChildWindowFromPointEx(Parent, {45, 45}, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED), A);
}

TEST_F(Overlapping, CaptureTakesEveryMouseMessageAndTellsTheOneThatLosesIt) {
  Pump();
  Log().clear();
  EXPECT_EQ(SetCapture(A), 0u);
  headless::MovePointer({180, 190});  // over B, far outside A
  Pump();
  ASSERT_EQ(Only({WM_MOUSEMOVE}).size(), 1u);
  EXPECT_EQ(Only({WM_MOUSEMOVE}).back().Window, A);
  // A's client origin is (100, 100) on the screen, so (180, 190) becomes (80, 90), beyond A's own
  // 60 by 60.
  EXPECT_EQ(Only({WM_MOUSEMOVE}).back().LParam, MAKELPARAM(80, 90)) << "client coordinates of A";
  // Capture is backed by a pointer grab in the backend, which must end with ReleaseCapture.
  EXPECT_NE(headless::Grab(), 0u);
  // SetCapture returns the window that had the capture. The loser is told at once, with no Pump
  // between, and the LParam names the new holder, or 0 when the capture is simply released.
  EXPECT_EQ(SetCapture(B), A);
  ASSERT_EQ(Only({WM_CAPTURECHANGED}).size(), 1u);
  EXPECT_EQ(Only({WM_CAPTURECHANGED}).back().Window, A);
  EXPECT_EQ(Only({WM_CAPTURECHANGED}).back().LParam, static_cast<LPARAM>(B));
  EXPECT_EQ(GetCapture(), B);
  ReleaseCapture();
  EXPECT_EQ(Only({WM_CAPTURECHANGED}).back().Window, B);
  EXPECT_EQ(Only({WM_CAPTURECHANGED}).back().LParam, 0);
  EXPECT_EQ(GetCapture(), 0u);
  EXPECT_EQ(headless::Grab(), 0u);
  // In the parent's client area this is (10, 10), which lies in A alone, since C starts at 20.
  headless::MovePointer({110, 110});
  Pump();
  EXPECT_EQ(Only({WM_MOUSEMOVE}).back().Window, A) << "without capture, the window under the pointer";
}

// Two presses: the first with button 1, the second after Delay and Dx with SecondButton. Expected
// is the message that the second press must give.
struct TClickCase {
  const char* Name;
  uint32_t Delay;  // ms between the presses
  LONG Dx;
  uint32_t SecondButton;
  UINT Expected;
};

class DoubleClicks : public WindowSystem, public ::testing::WithParamInterface<TClickCase> {};

TEST_P(DoubleClicks, DependOnTimeDistanceAndButton) {
  // With the stepped clock, time moves by what Step is given, so 500 and 501 ms can be told apart
  // whatever the machine's speed.
  headless::UseSteppedClock(true);
  const HWND w = Make({0, 0, 100, 100});
  const TClickCase& c = GetParam();
  headless::MovePointer({50, 50});
  headless::Press(1);
  headless::Release(1);
  headless::Step(c.Delay);
  headless::MovePointer({50 + c.Dx, 50});
  headless::Press(c.SecondButton);
  // Both presses are made before anything is pumped. The interval must therefore be the one
  // between the presses themselves, not between their dispatches, or the late case would look
  // quick.
  Pump();
  const std::vector<TLogged> presses = Only({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONDBLCLK});
  ASSERT_EQ(presses.size(), 2u);
  EXPECT_EQ(presses[1].Message, c.Expected);
  EXPECT_EQ(presses[1].Window, w);
}

// The limits are inclusive: 500 ms and 2 pixels still make a double click, 501 ms or 3 pixels
// don't. A press of another button counts as a first press of that button. Double clicks are
// reported at all because the fixture's class has CS_DBLCLKS.
INSTANTIATE_TEST_SUITE_P(WindowSystem, DoubleClicks,
                         ::testing::Values(TClickCase{"Quick", 100, 0, 1, WM_LBUTTONDBLCLK},
                                           TClickCase{"AtTheLimit", 500, 2, 1, WM_LBUTTONDBLCLK},
                                           TClickCase{"TooLate", 501, 0, 1, WM_LBUTTONDOWN},
                                           TClickCase{"TooFar", 100, 3, 1, WM_LBUTTONDOWN},
                                           TClickCase{"OtherButton", 100, 0, 3, WM_RBUTTONDOWN}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(WindowSystem, AThirdClickIsAPressAgain) {
  Make({0, 0, 100, 100});
  headless::MovePointer({5, 5});
  // A double click uses up the press before it, so the third press starts a new count and doesn't
  // pair with the second.
  for (int i = 0; i < 3; ++i) headless::Press(1), headless::Release(1);
  Pump();
  EXPECT_EQ(Numbers({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
            (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}));
}

TEST_F(WindowSystem, MouseMessagesCarryClientCoordinatesAndKeysAndTheWheelGoesUnderThePointer) {
  const HWND w = Make({100, 100, 300, 300});
  const HWND child = Make({10, 10, 60, 60}, WS_CHILD | WS_VISIBLE, w);
  const HWND other = Make({20, 100, 60, 140}, WS_CHILD | WS_VISIBLE, w);
  // The focus goes to a window that is not under the pointer, so the wheel check below can tell
  // routing by pointer from routing by focus.
  SetFocus(other);
  Pump();
  Log().clear();
  headless::MovePointer({130, 140});
  headless::KeyDown(VK_SHIFT);
  headless::Press(1);
  headless::Wheel(-2);
  headless::Release(1);
  Pump();
  const std::vector<TLogged> down = Only({WM_LBUTTONDOWN});
  ASSERT_EQ(down.size(), 1u);
  EXPECT_EQ(down[0].Window, child);
  // The child's corner is at (110, 110) on the screen, so the pointer at (130, 140) is at (20, 30)
  // in it.
  EXPECT_EQ(down[0].LParam, MAKELPARAM(20, 30));
  EXPECT_EQ(down[0].WParam, MK_LBUTTON | MK_SHIFT);
  const std::vector<TLogged> wheel = Only({WM_MOUSEWHEEL});
  ASSERT_FALSE(wheel.empty());
  EXPECT_EQ(wheel[0].Window, child) << "not the focus";
  // Two notches of 120 each, negative for turning towards the user.
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel[0].WParam), -240);
  EXPECT_EQ(GET_X_LPARAM(wheel[0].LParam), 130) << "screen coordinates";
  // The button's own flag is already gone from the message that reports its release, while Shift
  // is still held.
  EXPECT_EQ(Only({WM_LBUTTONUP}).back().WParam, MK_SHIFT);
  // A held key sets the top bit of the 16-bit result, which makes it negative.
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);
}

// A request to track is used up by the leave it reports: the move inside the window posts nothing,
// the one to x = 60 posts the message, and the one to x = 70 adds no second.
TEST_F(WindowSystem, TrackingPostsOneLeaveWhenThePointerGoes) {
  const HWND a = Make({0, 0, 50, 50});
  const HWND b = Make({50, 0, 100, 50});
  headless::MovePointer({10, 10});
  Pump();
  TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, a, 0};
  ASSERT_TRUE(TrackMouseEvent(&t));
  headless::MovePointer({20, 10});
  headless::MovePointer({60, 10});
  headless::MovePointer({70, 10});
  Pump();
  ASSERT_EQ(Only({WM_MOUSELEAVE}).size(), 1u);
  EXPECT_EQ(Only({WM_MOUSELEAVE})[0].Window, a);
  t.hwndTrack = a;
  TrackMouseEvent(&t);  // not over it: at once
  Pump();
  EXPECT_EQ(Only({WM_MOUSELEAVE}).size(), 2u);
  (void)b;
}

TEST_F(WindowSystem, HoverIsPostedOnceThePointerRestedForTheHoverTime) {
  headless::UseSteppedClock(true);
  const HWND w = Make({100, 100, 200, 200});
  headless::MovePointer({120, 130});
  Pump();
  TRACKMOUSEEVENT t{sizeof t, TME_HOVER | TME_LEAVE, w, 100};
  ASSERT_TRUE(TrackMouseEvent(&t));
  // After this step and the next, 120 ms have passed since tracking began but 60 since the last
  // move, so nothing is due. The further 40 ms complete the 100 ms of rest.
  headless::Step(60);
  headless::MovePointer({125, 130});  // moving starts the rest again
  Pump();
  headless::Step(60);
  Pump();
  EXPECT_TRUE(Only({WM_MOUSEHOVER}).empty());
  headless::Step(40);
  MSG m;
  ASSERT_TRUE(GetMessage(&m, w, WM_MOUSEHOVER, WM_MOUSEHOVER)) << "due now";
  EXPECT_EQ(m.message, WM_MOUSEHOVER);
  EXPECT_EQ(m.lParam, MAKELPARAM(25, 30));
  // TME_QUERY changes no tracking; it fills the structure with what is still being tracked.
  TRACKMOUSEEVENT q{sizeof q, TME_QUERY, 0, 0};
  TrackMouseEvent(&q);
  EXPECT_EQ(q.dwFlags, TME_LEAVE) << "hover is tracked once; the leave still is";
}

TEST_F(WindowSystem, FocusAndActivationSendTheirPairs) {
  const HWND top = Make({0, 0, 100, 100});
  const HWND a = Make({0, 0, 10, 10}, WS_CHILD | WS_VISIBLE, top);
  const HWND b = Make({20, 0, 30, 10}, WS_CHILD | WS_VISIBLE, top);
  EXPECT_EQ(GetActiveWindow(), top) << "shown top-level windows are activated";
  SetFocus(a);
  // Drops the messages of the first focus change, so the order checked below is that of the move
  // from a to b: the loser is told before the winner.
  Log().clear();
  EXPECT_EQ(SetFocus(b), a);
  std::vector<std::pair<HWND, UINT>> order;
  for (const TLogged& l : Only({WM_KILLFOCUS, WM_SETFOCUS})) order.emplace_back(l.Window, l.Message);
  EXPECT_EQ(order, (std::vector<std::pair<HWND, UINT>>{{a, WM_KILLFOCUS}, {b, WM_SETFOCUS}}));
  EXPECT_EQ(GetFocus(), b);
  EnableWindow(b, FALSE);
  EXPECT_EQ(GetFocus(), 0u) << "a disabled window loses the focus";
  // SetFocus refuses a disabled window and leaves the focus where it was, here with no window.
  EXPECT_EQ(SetFocus(b), 0u);
  EXPECT_EQ(GetFocus(), 0u);
  const HWND second = Make({200, 0, 300, 100});
  EXPECT_EQ(GetActiveWindow(), second);
  EXPECT_EQ(Only({WM_ACTIVATE}).back().Window, second);
  const HWND quiet = Make({400, 0, 500, 100}, WS_POPUP | WS_VISIBLE, 0, WS_EX_NOACTIVATE);
  EXPECT_EQ(GetActiveWindow(), second) << "no-activate windows are shown without activation";
  (void)quiet;
}

TEST_F(WindowSystem, EmbeddedInAForeignWindowTheEditorTakesInputThere) {
  const uint32_t host = headless::CreateForeignWindow({300, 200, 700, 500});
  const HWND editor = Make({0, 0, 200, 100}, WS_POPUP);
  // The style is changed to a child's before the window is given its parent. The position set
  // further down is then counted from the host's client area, so (10, 20) lands at (310, 220) on
  // the screen.
  SetWindowLongPtr(editor, GWL_STYLE, WS_CHILD);
  // SetParent returns the previous parent, which is nonzero here even though the editor was a
  // top-level window, so 0 can stand for failure.
  EXPECT_NE(SetParent(editor, host), 0u);
  EXPECT_EQ(GetParent(editor), host);
  EXPECT_EQ(headless::NativeState(editor).Foreign, host);
  // Shown without activation, so the first press still finds the editor unfocused and has to ask
  // with WM_MOUSEACTIVATE.
  ShowWindow(editor, SW_SHOWNA);
  SetWindowPos(editor, 0, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  RECT r;
  GetWindowRect(editor, &r);
  EXPECT_EQ(r.left, 310);
  EXPECT_EQ(r.top, 220);
  Pump();
  Log().clear();
  headless::MovePointer({315, 230});
  headless::Press(1);
  Pump();
  ASSERT_EQ(Only({WM_LBUTTONDOWN}).size(), 1u);
  EXPECT_EQ(Only({WM_LBUTTONDOWN})[0].LParam, MAKELPARAM(5, 10));
  EXPECT_EQ(Only({WM_MOUSEACTIVATE}).size(), 1u) << "not focused yet: asked to activate";
  EXPECT_EQ(SetParent(editor, 0x7777), 0u) << "no such window";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  // Getting the host back as the previous parent also shows that the failed call above changed
  // nothing. The editor is detached before the host is destroyed.
  EXPECT_EQ(SetParent(editor, 0), host);
  headless::DestroyForeignWindow(host);
}

TEST_F(WindowSystem, AForeignWindowMapsPointsAndHasAClientSizeLikeOneOfOurs) {
  const uint32_t host = headless::CreateForeignWindow({300, 200, 700, 500});
  RECT client{};
  ASSERT_TRUE(GetClientRect(host, &client));
  EXPECT_EQ(client.right, 400);
  EXPECT_EQ(client.bottom, 300);
  const HWND editor = Make({0, 0, 200, 100}, WS_POPUP);
  SetWindowLongPtr(editor, GWL_STYLE, WS_CHILD);
  SetParent(editor, host);
  SetWindowPos(editor, 0, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // As a framework reads a child's place back: its screen rectangle into the parent's client.
  RECT r;
  GetWindowRect(editor, &r);
  POINT p{r.left, r.top};
  // GetParent returns the foreign window, and the conversion has to work on it: (310, 220) less
  // the host's origin of (300, 200) gives back (10, 20).
  ASSERT_TRUE(ScreenToClient(GetParent(editor), &p));
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 20);
  POINT q{0, 0};
  ASSERT_TRUE(ClientToScreen(host, &q));
  EXPECT_EQ(q.x, 300);
  EXPECT_EQ(q.y, 200);
  DestroyWindow(editor);
  headless::DestroyForeignWindow(host);
}

// ---- handles that are not (any more) windows

struct TBadCall {
  const char* Name;
  std::function<bool(HWND)> Call;  // true when it answered failure
};

class BadHandles : public WindowSystem, public ::testing::WithParamInterface<TBadCall> {};

TEST_P(BadHandles, FailWithTheInvalidWindowError) {
  const HWND gone = Make({0, 0, 10, 10});
  DestroyWindow(gone);
  // No window, a window that has been destroyed, and a value that was not obtained from any
  // creation call.
  for (const HWND h : {HWND{0}, gone, HWND{0x00400123}}) {
    // Clears the error left by the previous handle, so the check below sees the one set by this
    // call.
    SetLastError(0);
    EXPECT_TRUE(GetParam().Call(h)) << std::hex << h;
    // The error code is not checked for 0. Several of the functions give a null handle a meaning
    // of its own, such as the whole screen or no focus, and the table skips the call for those.
    if (h) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE)) << std::hex << h;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    WindowSystem, BadHandles,
    ::testing::Values(TBadCall{"Post", [](HWND h) { return h ? !PostMessage(h, WM_USER, 0, 0) : true; }},
                      TBadCall{"Send", [](HWND h) { return SendMessage(h, WM_USER, 0, 0) == 0; }},
                      TBadCall{"Destroy", [](HWND h) { return !DestroyWindow(h); }},
                      TBadCall{"Show", [](HWND h) { return !ShowWindow(h, SW_SHOW); }},
                      TBadCall{"Position", [](HWND h) { return !SetWindowPos(h, 0, 0, 0, 1, 1, 0); }},
                      TBadCall{"Long",
                               [](HWND h) {
                                 // A result of 0 is also a valid style or previous value, so here
                                 // the error code checked by the test is the real proof of
                                 // failure.
                                 return GetWindowLongPtr(h, GWL_STYLE) == 0 &&
                                        SetWindowLongPtr(h, GWL_USERDATA, 1) == 0;
                               }},
                      TBadCall{"Rect",
                               [](HWND h) {
                                 RECT r;
                                 return !GetClientRect(h, &r);
                               }},
                      TBadCall{"Invalidate", [](HWND h) { return h ? !InvalidateRect(h, nullptr, TRUE) : true; }},
                      TBadCall{"BeginPaint",
                               [](HWND h) {
                                 PAINTSTRUCT ps;
                                 return BeginPaint(h, &ps) == 0;
                               }},
                      TBadCall{"GetDC", [](HWND h) { return h ? GetDC(h) == 0 : true; }},
                      TBadCall{"Focus", [](HWND h) { return h ? SetFocus(h) == 0 : true; }},
                      TBadCall{"Capture", [](HWND h) { return SetCapture(h) == 0 && GetCapture() == 0; }},
                      TBadCall{"Timer", [](HWND h) { return h ? SetTimer(h, 1, 10, nullptr) == 0 : true; }},
                      TBadCall{"Parent", [](HWND h) { return SetParent(h, 0) == 0; }},
                      TBadCall{"Region", [](HWND h) { return SetWindowRgn(h, 0, TRUE) == 0; }},
                      TBadCall{"Layered", [](HWND h) { return !SetLayeredWindowAttributes(h, 0, 128, LWA_ALPHA); }}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(WindowSystem, MonitorsAndDpiComeFromTheVirtualScreen) {
  headless::TScreen s = headless::DefaultScreen();
  TMonitorDesc second = s.Monitors[0];
  // Placed directly to the right of the primary monitor. The virtual screen is then 1920 + 2560 =
  // 4480 wide, and the point (2000, 10) falls on this monitor.
  second.Bounds = {1920, 0, 1920 + 2560, 1440};
  second.Work = second.Bounds;
  second.WidthMM = 597, second.HeightMM = 336;
  second.RefreshMilliHz = 144000;
  second.Primary = false;
  second.Name = "HEADLESS-2";
  s.Monitors.push_back(second);
  s.LogicalPPI = 120;
  ASSERT_TRUE(headless::SetScreen(s));
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
  EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 4480);
  EXPECT_EQ(GetDeviceCaps(0, LOGPIXELSX), 120);
  const HMONITOR m = MonitorFromPoint({2000, 10}, MONITOR_DEFAULTTONULL);
  MONITORINFOEX info{};
  // The size tells GetMonitorInfo that the larger structure was passed, so that szDevice is filled
  // in too.
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetMonitorInfo(m, reinterpret_cast<MONITORINFO*>(&info)));
  EXPECT_STREQ(info.szDevice, "HEADLESS-2");
  EXPECT_EQ(info.dwFlags, 0u);
  UINT x = 0, y = 0;
  ASSERT_EQ(GetDpiForMonitor(m, MDT_RAW_DPI, &x, &y), S_OK);
  // Raw DPI comes from the physical size, independent of the logical 120: 2560 * 25.4 / 597 =
  // 108.9 and 1440 * 25.4 / 336 = 108.9, both rounded to 109.
  EXPECT_EQ(x, 109u);  // 2560 px over 597 mm
  EXPECT_EQ(y, 109u);
  EXPECT_EQ(MonitorFromPoint({-500, -500}, MONITOR_DEFAULTTONULL), 0u);
  EXPECT_EQ(MonitorFromPoint({-500, -500}, MONITOR_DEFAULTTOPRIMARY), MonitorFromPoint({0, 0}, MONITOR_DEFAULTTONULL));
  RECT work;
  ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
  // The work area is the primary monitor's; the second one's would end at 1440.
  EXPECT_EQ(work.bottom, 1040);
  DEVMODE mode{};
  mode.dmSize = sizeof mode;
  ASSERT_TRUE(EnumDisplaySettings("HEADLESS-2", ENUM_CURRENT_SETTINGS, &mode));
  // The refresh rate is given in millihertz and reported in whole hertz: 144000 / 1000 = 144.
  EXPECT_EQ(mode.dmDisplayFrequency, 144u);
  BOOL on = FALSE;
  EXPECT_EQ(DwmIsCompositionEnabled(&on), S_OK);
  EXPECT_TRUE(on);
  DWM_TIMING_INFO t{};
  t.cbSize = sizeof t;
  ASSERT_EQ(DwmGetCompositionTimingInfo(0, &t), S_OK);
  EXPECT_EQ(t.rateRefresh.uiNumerator / t.rateRefresh.uiDenominator, 60u) << "the primary monitor's rate";
  s.Composition = false;
  // Editing s has no effect by itself; the screen has to be set again for composition to be off.
  headless::SetScreen(s);
  EXPECT_EQ(DwmGetCompositionTimingInfo(0, &t), DWM_E_COMPOSITIONDISABLED);
}

}  // namespace

namespace {

using namespace wstest;

TEST_F(WindowSystem, HugeSizesAreHeldToTheSystemsLimitAndDoNotFail) {
  const HWND w = Make({0, 0, 100000, 100000});
  ASSERT_NE(w, 0u);
  RECT r;
  GetWindowRect(w, &r);
  // 0x7FFF is 32767, the largest value of a signed 16-bit coordinate, and each side is held to it
  // separately.
  EXPECT_EQ(r.right, 0x7FFF);
  // A negative width becomes 0 and 1 << 30 is cut to 32767; the call still succeeds.
  ASSERT_TRUE(SetWindowPos(w, 0, 0, 0, -5, 1 << 30, SWP_NOMOVE | SWP_NOZORDER));
  GetClientRect(w, &r);
  EXPECT_EQ(r.right, 0);
  EXPECT_EQ(r.bottom, 0x7FFF);
  // Too large for pixels: drawing goes nowhere, and nothing fails.
  const HDC dc = GetDC(w);
  const RECT corner{0, 0, 2, 2};
  const HBRUSH brush = CreateSolidBrush(0x0000FF);
  // The client area is 0 wide at this point, and FillRect still reports success.
  EXPECT_TRUE(FillRect(dc, &corner, brush));
  EXPECT_TRUE(ReleaseDC(w, dc));
  DeleteObject(brush);
  SetWindowPos(w, 0, 0, 0, 8, 8, SWP_NOMOVE | SWP_NOZORDER);
  // 8 * 8 = 64 pixels, filled with 1 beforehand, so a 0 found afterwards was written by
  // ReadWindowPixels. It also shows that nothing of the earlier red fill was kept.
  std::vector<uint32_t> pixels(64, 1);
  EXPECT_TRUE(ReadWindowPixels(w, pixels.data(), 8, 8)) << "a sensible size has pixels again";
  EXPECT_EQ(pixels[0], 0u);
}

}  // namespace
