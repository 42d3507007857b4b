// The form family on the headless window system: the border's client area and hit-test
// bands, size limits and the sizing grid, snapping, clamping, dragging a vector form, its
// focus animation, child forms, and the editor's base living in a host's window.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "controls/QuickControls.h"
#include "os/Headless.h"
#include "os/Input.h"
#include "vcl/Forms.h"
#include "windows/QuickTimers.h"
#include "windows/WPControl.h"

namespace wptest {

using namespace windows;
using vcl::TRect;

// Fills itself with one colour and takes the wheel.
class TWheelBox : public controls::TQuickGraphicControl {
 public:
  using TQuickGraphicControl::TQuickGraphicControl;
  // A canvas without a bitmap is skipped. The rectangle is in the control's own coordinates, so
  // the box fills itself wherever its parent places it.
  void Paint() override {
    if (Canvas()->DIB) Canvas()->DIB->FillRect(vcl::Rect(0, 0, Width(), Height()), Pixel);
  }
  // Written to the bitmap unchanged, so a pixel read back from the window can be compared with
  // this value directly.
  uint32_t Pixel = 0xFFFF0000;
  int Wheels = 0;

 protected:
  // Returning true reports the wheel as handled, whatever its direction; the counter shows which
  // box a wheel message ended up at.
  bool DoMouseWheel(vcl::TShiftState, int32_t, vcl::TPoint) override {
    ++Wheels;
    return true;
  }
};

// A windowed control that hears key notifications and dialog keys.
class TKeyPanel : public controls::TQuickCustomControl {
 public:
  using TQuickCustomControl::TQuickCustomControl;
  // CN_KEYDOWN is answered here and does not reach the base class: Result 1 means the key was
  // taken, 0 hands it back to the sender. Dialog keys are only recorded and then go on to the
  // base, so its normal handling still runs.
  void Dispatch(vcl::TMessage& Message) override {
    if (Message.Msg == vcl::CN_KEYDOWN) {
      Keys.push_back(static_cast<uint32_t>(Message.WParam));
      Message.Result = TakesKeys ? 1 : 0;
      return;
    }
    if (Message.Msg == vcl::CM_DIALOGKEY) DialogKeys.push_back(static_cast<uint32_t>(Message.WParam));
    TQuickCustomControl::Dispatch(Message);
  }
  // Cleared by a test to make the panel refuse keys; it still records them in Keys, so a refused
  // key can be told from one that did not arrive.
  bool TakesKeys = true;
  std::vector<uint32_t> Keys, DialogKeys;
};

}  // namespace wptest

namespace {

using namespace windows;
using namespace wptest;
namespace headless = os::headless;
using vcl::Bounds;
using vcl::TPoint;
using vcl::TRect;

// Base of all fixtures here. Tests create their forms through Make, which records them for
// TearDown, and they drive input and time by hand: a simulated event or clock step takes effect
// once Pump has delivered its messages.
class WPForms : public testing::Test {
 protected:
  // The skip returns from this function before anything is started, but TearDown still runs, with
  // Forms empty. The stepped clock is switched on before StartWPControl, so animation time moves
  // only when a test steps it.
  void SetUp() override {
    if (!headless::SetScreen(headless::DefaultScreen())) GTEST_SKIP() << "needs the headless window system";
    headless::Reset();
    headless::UseSteppedClock(true);
    // The work area of this screen: 1920 × 1040.
    StartWPControl();
  }
  void TearDown() override {
    // Reverse order of creation: a child form is made after its host and so is freed before it,
    // which keeps the recorded pointers valid until their turn comes.
    for (auto it = Forms.rbegin(); it != Forms.rend(); ++it) vcl::Free(*it);
    Forms.clear();
    headless::Reset();
  }
  // The parent is set before the bounds, so R is read in the parent's coordinates when there is
  // one and in screen coordinates otherwise. The form goes into Forms; a test must not free it
  // itself.
  template <class T>
  T* Make(const TRect& R, vcl::TWinControl* Parent = nullptr) {
    T* form = vcl::Construct<T>(vcl::Application);
    Forms.push_back(form);
    if (Parent) form->SetParent(Parent);
    form->SetBoundsRect(R);
    return form;
  }
  static void Pump() { vcl::Application->ProcessMessages(); }
  // One animation tick: the clock moves on by exactly the timer's interval, then the messages this
  // caused are delivered.
  static void Frame() {
    headless::Step(static_cast<uint32_t>(AnimTickLength()));
    Pump();
  }
  // P is in C's client coordinates and is converted at the time of the call. The move is delivered
  // before returning, so a press that follows finds the hover state up to date.
  static void PointerAt(vcl::TControl* C, TPoint P) {
    const TPoint s = C->ClientToScreen(P);
    headless::MovePointer({s.X, s.Y});
    Pump();
  }
  // WM_NCHITTEST carries screen coordinates, so the window point is offset by the form's position.
  // That holds for top-level forms only, because Left and Top of a parented form are relative to
  // its parent.
  static os::LRESULT HitAt(TCustomWPForm* F, TPoint Window) {
    return os::SendMessage(F->Handle(), os::WM_NCHITTEST, 0, os::MAKELPARAM(F->Left() + Window.X, F->Top() + Window.Y));
  }
  std::vector<vcl::TCustomForm*> Forms;
};

// ---- the border, its bands and corners

struct THitCase {
  const char* Name;
  int32_t Width, Height;
  // Limits of the client size, not of the window: Left and Top hold the minimum width and height,
  // Right and Bottom the maximum.
  TRect MinMax;
  TPoint At;  // window coordinates
  os::LRESULT Hit;
};

class NonClientHitTest : public WPForms, public testing::WithParamInterface<THitCase> {};

TEST_P(NonClientHitTest, BordersAnswerTheirBandsAndCorners) {
  const THitCase& c = GetParam();
  // The bounds are set again after the border because a border may change the outer size. With
  // them fixed, a 200 × 300 window with a border of 4 has a client area of 192 × 292 starting at
  // (104, 104).
  auto* form = Make<TCustomWPForm>(Bounds(100, 100, c.Width, c.Height));
  form->SetMinMax(c.MinMax);
  form->SetWindowBorder({4, 4, 4, 4});
  form->SetBounds(100, 100, c.Width, c.Height);
  form->HandleNeeded();
  ASSERT_EQ(form->BoundsRect(), Bounds(100, 100, c.Width, c.Height));
  EXPECT_EQ(form->GetClientRect(), vcl::Rect(0, 0, c.Width - 8, c.Height - 8));
  EXPECT_EQ(form->ClientOrigin(), (TPoint{104, 104}));
  EXPECT_EQ(HitAt(form, c.At), c.Hit);
}

// Minimum and maximum differ on both axes, so all four sides can be sized.
constexpr TRect kFree{0, 0, 8192, 8192};
// Bands are as wide as the border: on a 200 wide form the left one covers 0 to 3 and the right one
// 196 to 199. Corners reach 13 along the edges, 0 to 12 and 187 to 199. On a form 30 high they
// shrink to a third, rows 0 to 9 and 20 to 29. A limit of 292 to 292 fixes the height of a 300
// high window (300 - 8), so its top and bottom answer as client and the corners fall back to the
// plain side.
const THitCase kHitCases[] = {
    {"Inside", 200, 300, kFree, {100, 150}, os::HTCLIENT},
    {"LeftBand", 200, 300, kFree, {3, 150}, os::HTLEFT},
    {"RightBandBeginsAtTheBorder", 200, 300, kFree, {196, 150}, os::HTRIGHT},
    {"InsideTheRightBorder", 200, 300, kFree, {195, 150}, os::HTCLIENT},
    {"TopBand", 200, 300, kFree, {100, 3}, os::HTTOP},
    {"BelowTheTopBand", 200, 300, kFree, {100, 4}, os::HTCLIENT},
    {"BottomBand", 200, 300, kFree, {100, 296}, os::HTBOTTOM},
    {"TopLeftCornerIs13Wide", 200, 300, kFree, {12, 0}, os::HTTOPLEFT},
    {"TopPastTheCorner", 200, 300, kFree, {13, 0}, os::HTTOP},
    {"TopRightCorner", 200, 300, kFree, {187, 0}, os::HTTOPRIGHT},
    {"TopBeforeTheRightCorner", 200, 300, kFree, {186, 0}, os::HTTOP},
    {"LeftCornerIs13High", 200, 300, kFree, {0, 12}, os::HTTOPLEFT},
    {"LeftPastTheCorner", 200, 300, kFree, {0, 13}, os::HTLEFT},
    {"BottomLeftCorner", 200, 300, kFree, {0, 287}, os::HTBOTTOMLEFT},
    {"LeftAboveTheBottomCorner", 200, 300, kFree, {0, 286}, os::HTLEFT},
    {"ShortFormCornerIsAThird", 200, 30, kFree, {0, 9}, os::HTTOPLEFT},
    {"ShortFormPastTheCorner", 200, 30, kFree, {0, 10}, os::HTLEFT},
    {"ShortFormBottomCorner", 200, 30, kFree, {0, 20}, os::HTBOTTOMLEFT},
    {"FixedHeightTopIsClient", 200, 300, {0, 292, 8192, 292}, {100, 1}, os::HTCLIENT},
    {"FixedHeightBottomIsClient", 200, 300, {0, 292, 8192, 292}, {100, 298}, os::HTCLIENT},
    {"FixedHeightHasNoCorners", 200, 300, {0, 292, 8192, 292}, {0, 1}, os::HTLEFT},
    {"FixedWidthSidesAreClient", 200, 300, {192, 0, 192, 8192}, {1, 150}, os::HTCLIENT},
    {"FixedWidthHasNoCorners", 200, 300, {192, 0, 192, 8192}, {5, 1}, os::HTTOP},
};
// The case name becomes part of the test name, so it must be unique within its table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Points, NonClientHitTest, testing::ValuesIn(kHitCases),
                         [](const testing::TestParamInfo<THitCase>& I) { return std::string(I.param.Name); });

TEST_F(WPForms, ABorderAroundTheClientKeepsItsSizeAndCentre) {
  auto* form = Make<TCustomWPForm>(Bounds(100, 100, 200, 200));
  form->HandleNeeded();
  form->SetWindowBorder({4, 6, 4, 2});
  // The window grows by the sum of both borders, shared evenly around its centre: 4 + 4 across and
  // 6 + 2 down both add 8, so each side moves out by 4. With a top border of 6 the client area
  // then starts at 96 + 6 = 102, two lower than before.
  EXPECT_EQ(form->BoundsRect(), vcl::Rect(96, 96, 304, 304));
  EXPECT_EQ(form->ClientWidth(), 200);
  EXPECT_EQ(form->ClientHeight(), 200);
  EXPECT_EQ(form->ClientOrigin(), (TPoint{100, 102}));
  // A vector form keeps its frame inside the client area: the inner area stays where it was.
  auto* vector = Make<TVectorForm>(Bounds(300, 300, 200, 100));
  vector->HandleNeeded();
  auto* box = new TWheelBox(vector);
  box->SetBounds(10, 10, 20, 20);
  box->SetParent(vector);
  vector->SetWindowBorder({6, 6, 6, 6});
  // The window grows by 6 on each side, 300 - 6 = 294 and 500 + 6 = 506, and the client area grows
  // with it. The padding of 6 moves the box from 10 to 16, so on the screen it stays at 294 + 16 =
  // 310.
  EXPECT_EQ(vector->BoundsRect(), vcl::Rect(294, 294, 506, 406));
  EXPECT_EQ(vector->ClientWidth(), 212);
  EXPECT_EQ(vector->Padding()->Left(), 6);
  EXPECT_EQ(vector->Padding()->Bottom(), 6);
  EXPECT_EQ(box->BoundsRect(), Bounds(16, 16, 20, 20)) << "the controls keep their place on the screen";
  // One pixel inside the left side still answers as client, because this form's frame is part of
  // its client area. Its edges are found by HitTestDrag instead.
  EXPECT_EQ(os::SendMessage(vector->Handle(), os::WM_NCHITTEST, 0, os::MAKELPARAM(295, 350)), os::HTCLIENT);
}

TEST_F(WPForms, AMaximizedFormDropsItsBorderAndTakesItBackOnRestore) {
  auto* form = Make<TCustomWPForm>(Bounds(100, 100, 300, 200));
  form->SetWindowBorder({4, 4, 4, 4});
  form->SetBounds(100, 100, 300, 200);
  form->Show();
  Pump();
  ASSERT_EQ(form->ClientWidth(), 292);
  // The border is dropped, not just hidden: the client area takes the whole work area, and a point
  // at x = 1, which would lie in the left band, answers as client.
  form->SetMaximized(true);
  EXPECT_TRUE(form->Maximized());
  EXPECT_FALSE(form->BorderActive());
  EXPECT_EQ(form->NCBorder(), TRect{});
  EXPECT_EQ(form->BoundsRect(), vcl::Rect(0, 0, 1920, 1040));
  EXPECT_EQ(form->ClientWidth(), 1920);
  EXPECT_EQ(HitAt(form, {1, 500}), os::HTCLIENT);
  // The border has to be active again for the old outer bounds to give the old client width, 300 -
  // 8 = 292.
  form->SetMaximized(false);
  EXPECT_TRUE(form->BorderActive());
  EXPECT_EQ(form->BoundsRect(), Bounds(100, 100, 300, 200));
  EXPECT_EQ(form->ClientWidth(), 292);
  EXPECT_EQ(HitAt(form, {1, 100}), os::HTLEFT);
}

TEST_F(WPForms, ACollapsedFormKeepsItsCaptionAndComesBackToItsSize) {
  auto* form = Make<TCustomWPForm>(Bounds(100, 100, 300, 200));
  form->SetMinMax({100, 80, 8192, 8192});
  // Assigned after SetMinMax, because that call sets CaptionSize to the minimum size and would
  // overwrite it.
  form->CaptionSize = {150, 20};  // lower than the minimum height: the form may collapse
  form->HandleNeeded();
  EXPECT_FALSE(form->Captionized());
  form->SetCaptionized(true, true);
  EXPECT_TRUE(form->Captionized());
  // The right edge is at 100 + 300 = 400, so a width of 150 puts the left side at 250. Expanding
  // keeps the same edge: 400 - 300 = 100.
  EXPECT_EQ(form->BoundsRect(), Bounds(250, 100, 150, 20)) << "the right edge stays";
  EXPECT_EQ(form->RestoreSize(), (TPoint{300, 200}));
  form->SetCaptionized(true, false);
  EXPECT_EQ(form->BoundsRect(), Bounds(250, 100, 150, 20)) << "already collapsed";
  form->SetCaptionized(false, true);
  EXPECT_FALSE(form->Captionized());
  EXPECT_EQ(form->BoundsRect(), Bounds(100, 100, 300, 200));
}

TEST_F(WPForms, ScalingScalesTheBorderTheLimitsAndTheSnapBuffer) {
  auto* form = Make<TCustomWPForm>(Bounds(100, 100, 208, 108));
  form->SetWindowBorder({4, 4, 4, 4});
  form->SetMinMax({100, 50, 400, 300});
  form->SetBounds(100, 100, 208, 108);
  form->HandleNeeded();
  ASSERT_EQ(form->ClientWidth(), 200);
  // The factor is 150/100 = 1.5. The border goes from 4 to 6, the snap buffer from 8 to 12, and
  // the client area from 200 × 100 to 300 × 150. CaptionSize had followed the minimum of 100 × 50
  // and becomes 150 × 75.
  form->ChangeScale(150, 100);
  EXPECT_EQ(form->WindowBorder(), (TRect{6, 6, 6, 6}));
  EXPECT_EQ(form->MinMax(), (TRect{150, 75, 600, 450}));
  EXPECT_EQ(form->CaptionSize, (TPoint{150, 75}));
  EXPECT_EQ(form->SnapBuffer, 12);
  EXPECT_EQ(form->ClientWidth(), 300);
  EXPECT_EQ(form->ClientHeight(), 150);
}

TEST_F(WPForms, ARightPressOnTheBorderCancelsAModalForm) {
  // The handler is put back inside the loop, right after ShowModal returns, because the lambda
  // refers to locals that end with each pass.
  const vcl::TIdleEvent idle = vcl::Application->OnIdle;
  for (const bool cancels : {true, false}) {
    auto* form = Make<TUnpaintedWPForm>(Bounds(300, 200, 200, 150));
    form->SetWindowBorder({6, 6, 6, 6});
    // Bit 1 lets a right press on the border cancel the form; without it the press has no such
    // effect.
    form->UnpaintedFlags = cancels ? 1 : 0;
    int idles = 0;
    // ShowModal blocks in its own message loop, so the test acts from the idle handler. Done =
    // false keeps idle calls coming. The first call clicks 2 pixels in, on the border of 6. The
    // fiftieth ends the loop with mrOk, which is the expected result when the click does not
    // cancel and keeps the test from hanging.
    vcl::Application->OnIdle = [&](vcl::TObject*, bool& Done) {
      Done = false;
      if (++idles == 1) {
        headless::MovePointer({form->Left() + 2, form->Top() + 70});  // on the left border
        headless::Press(3);
        headless::Release(3);
      } else if (idles == 50) {
        form->ModalResult = vcl::mrOk;
      }
    };
    EXPECT_EQ(form->ShowModal(), cancels ? vcl::mrCancel : vcl::mrOk) << cancels;
    vcl::Application->OnIdle = idle;
  }
}

TEST_F(WPForms, TouchFindsTheSizingBandsAndTheControlsButNotTheClientArea) {
  auto* form = Make<TCustomWPForm>(Bounds(100, 100, 212, 162));
  form->SetWindowBorder({6, 6, 6, 6});
  form->SetBounds(100, 100, 212, 162);
  auto* box = new TWheelBox(form);
  box->SetBounds(100, 60, 20, 20);
  box->SetParent(form);
  form->Show();
  Pump();
  // Builds a touch contact as a square reaching Reach pixels from the point to each side, and
  // unpacks the form's answer into a score and an adjusted point. A lower score means a better
  // match: 0 is a direct hit, FARTHEST means nothing was found.
  const auto ask = [&](TPoint Window, int32_t Reach) {
    const TPoint s{form->Left() + Window.X, form->Top() + Window.Y};
    os::TOUCH_HIT_TESTING_INPUT input{1, {s.X, s.Y}, {s.X - Reach, s.Y - Reach, s.X + Reach, s.Y + Reach}, {}, 0};
    const os::LRESULT r =
        os::SendMessage(form->Handle(), os::WM_TOUCHHITTESTING, 0, reinterpret_cast<os::LPARAM>(&input));
    return os::UnpackTouchHitTestingProximityEvaluation(input, r);
  };
  EXPECT_EQ(ask({3, 40}, 4).score, 0) << "on the left band";
  EXPECT_EQ(ask({40, 40}, 4).score, os::TOUCH_HIT_TESTING_PROXIMITY_FARTHEST) << "in the client area, away from all";
  // With a border of 6 the window point (100, 70) is client point (94, 64). The box starts at x =
  // 100, within the reach of 8, so it scores better than FARTHEST and the touch point is moved to
  // the box's left side.
  const os::TOUCH_HIT_TESTING_PROXIMITY_EVALUATION near = ask({100, 70}, 8);  // 6 left of the box
  EXPECT_LT(near.score, os::TOUCH_HIT_TESTING_PROXIMITY_FARTHEST);
  EXPECT_EQ(near.adjustedPoint.x, form->ClientOrigin().X + 100);
  // A maximized form has no bands to find.
  form->SetMaximized(true);
  EXPECT_EQ(ask({3, 500}, 2).score, os::TOUCH_HIT_TESTING_PROXIMITY_FARTHEST);
}

TEST_F(WPForms, AFormShownWithoutActivationLeavesTheActiveWindowAlone) {
  auto* active = Make<TCustomWPForm>(Bounds(100, 100, 200, 100));
  active->Show();
  Pump();
  // Asserted first: without an active window the last check could not show that the popup left it
  // alone.
  ASSERT_EQ(os::GetActiveWindow(), active->Handle());
  auto* popup = Make<TCustomWPForm>(Bounds(400, 100, 200, 100));
  popup->ShowNoActivate = true;
  int shows = 0;
  popup->OnShow = [&](vcl::TObject*) { ++shows; };
  popup->Show();
  Pump();
  EXPECT_TRUE(os::IsWindowVisible(popup->Handle()));
  EXPECT_EQ(shows, 1);
  EXPECT_EQ(os::GetActiveWindow(), active->Handle());
}

// ---- size limits, the sizing grid, snapping, clamping

TEST_F(WPForms, SizeLimitsHoldTheTrackSizesAndEveryResize) {
  auto* form = Make<TCustomWPForm>(Bounds(100, 100, 300, 200));
  form->SetWindowBorder({4, 4, 4, 4});
  form->SetMinMax({120, 80, 400, 300});
  EXPECT_EQ(form->CaptionSize, (TPoint{120, 80}));
  form->HandleNeeded();
  os::MINMAXINFO info{};
  // The structure starts zeroed, so the sizes checked come from the form. The limits apply to the
  // client area, and the border of 4 on both sides is added: 120 + 8 = 128 and 300 + 8 = 308.
  os::SendMessage(form->Handle(), os::WM_GETMINMAXINFO, 0, reinterpret_cast<os::LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 128);
  EXPECT_EQ(info.ptMinTrackSize.y, 88);
  EXPECT_EQ(info.ptMaxTrackSize.x, 408);
  EXPECT_EQ(info.ptMaxTrackSize.y, 308);
  // Each axis is held separately: a width of 50 is raised to 128 and a height of 1000 is cut to
  // 308.
  form->SetBounds(100, 100, 50, 1000);
  EXPECT_EQ(form->BoundsRect(), Bounds(100, 100, 128, 308));
  // The maximum is held to what the metrics allow.
  form->SetMinMax({0, 0, 100000, 100000});
  EXPECT_EQ(form->MinMax().Right, form->Metrics()->Scaled(8192));
}

struct TSizingCase {
  const char* Name;
  // Grid step for width and height; a step of 1 leaves that axis free.
  TPoint Snap;
  TRect Border;
  TRect MinMax;
  // The side being dragged. The same value is sent as the WParam of WM_SIZING.
  int32_t Edge;
  TRect Proposed, Expected;
};

class SizingGrid : public WPForms, public testing::WithParamInterface<TSizingCase> {};

// WM_SIZING passes the proposed window rectangle by pointer; the form corrects it in place and
// answers 1. Only that rectangle matters here, the form's real bounds are not compared.
TEST_P(SizingGrid, ResizingStepsByTheGridWithinTheLimits) {
  const TSizingCase& c = GetParam();
  auto* form = Make<TCustomWPForm>(Bounds(100, 100, 300, 200));
  form->SetWindowBorder(c.Border);
  form->SetMinMax(c.MinMax);
  form->SizingSnap = c.Snap;
  form->HandleNeeded();
  os::RECT r{c.Proposed.Left, c.Proposed.Top, c.Proposed.Right, c.Proposed.Bottom};
  EXPECT_EQ(
      os::SendMessage(form->Handle(), os::WM_SIZING, static_cast<os::WPARAM>(c.Edge), reinterpret_cast<os::LPARAM>(&r)),
      1);
  EXPECT_EQ((TRect{r.left, r.top, r.right, r.bottom}), c.Expected);
}

constexpr TRect kNoBorder{};
// The grid counts from the minimum size plus the border. A width of 134 with a minimum of 100 is
// 34 over and rounds to 30, giving 130; 136 rounds up to 140. A height of 81 with a border of 8
// and a minimum of 50 is 23 over 58 and becomes 78. The side opposite the dragged one stays put:
// dragging the left edge with the right at 300 gives 300 - 130 = 170. Limits work the same way, so
// 50 × 30 raised to 120 × 80 moves the left to 180 and the top to 120.
const TSizingCase kSizingCases[] = {
    {"RightEdgeRoundsDown",
     {10, 1},
     kNoBorder,
     {100, 0, 8192, 8192},
     weRight,
     {100, 100, 234, 300},
     {100, 100, 230, 300}},
    {"RightEdgeRoundsUp",
     {10, 1},
     kNoBorder,
     {100, 0, 8192, 8192},
     weRight,
     {100, 100, 236, 300},
     {100, 100, 240, 300}},
    {"LeftEdgeKeepsTheRightSide",
     {10, 1},
     kNoBorder,
     {100, 0, 8192, 8192},
     weLeft,
     {166, 100, 300, 300},
     {170, 100, 300, 300}},
    {"TheGridCountsFromBorderAndMinimum",
     {1, 10},
     {4, 4, 4, 4},
     {0, 50, 8192, 8192},
     weBottom,
     {100, 100, 300, 181},
     {100, 100, 300, 178}},
    {"TopEdgeKeepsTheBottomSide",
     {1, 10},
     {4, 4, 4, 4},
     {0, 50, 8192, 8192},
     weTop,
     {100, 119, 300, 200},
     {100, 122, 300, 200}},
    {"BelowTheMinimum",
     {1, 1},
     kNoBorder,
     {120, 80, 8192, 8192},
     weTopLeft,
     {250, 170, 300, 200},
     {180, 120, 300, 200}},
    {"AboveTheMaximum",
     {1, 1},
     kNoBorder,
     {0, 0, 400, 300},
     weBottomRight,
     {100, 100, 1000, 900},
     {100, 100, 500, 400}},
};
INSTANTIATE_TEST_SUITE_P(Edges, SizingGrid, testing::ValuesIn(kSizingCases),
                         [](const testing::TestParamInfo<TSizingCase>& I) { return std::string(I.param.Name); });

struct TSnapCase {
  const char* Name;
  int32_t Edge;
  TRect Proposed, Expected;
};

class EdgeSnapping : public WPForms, public testing::WithParamInterface<TSnapCase> {
 protected:
  // Another snapping form at (500, 300)–(700, 500) and the form that moves.
  TCustomWPForm* MakeForms() {
    auto* other = Make<TCustomWPForm>(vcl::Rect(500, 300, 700, 500));
    other->ScreenSnap = true;
    other->Show();
    auto* form = Make<TCustomWPForm>(Bounds(1000, 600, 200, 200));
    form->ScreenSnap = true;
    form->Show();
    Pump();
    return form;
  }
};

TEST_P(EdgeSnapping, SidesWithinTheBufferSnapAndOthersStay) {
  const TSnapCase& c = GetParam();
  TCustomWPForm* form = MakeForms();
  // The distances in the case table are chosen around this buffer of 8.
  ASSERT_EQ(form->SnapBuffer, 8);
  TRect r = c.Proposed;
  // Snap corrects the rectangle it is given; the form itself is not moved.
  form->Snap(c.Edge, r);
  EXPECT_EQ(r, c.Expected);
}

// Distances must be under 8: 705 is 5 from the side at 700 and snaps, 708 is exactly 8 away and
// stays. A far side snaps too: a bottom at 96 + 200 = 296 moves to the other form's top at 300, so
// the top becomes 100. The form must also lie alongside the obstacle: rows 900 to 1000 do not meet
// 300 to 500, so 705 stays. With an edge given, only that side snaps: a left of 703 is kept while
// the right is being sized.
const TSnapCase kSnapCases[] = {
    {"ToAnotherFormsRightSide", weNone, Bounds(705, 320, 200, 200), Bounds(700, 320, 200, 200)},
    {"AlsoItsTopWhenClose", weNone, Bounds(705, 305, 200, 200), Bounds(700, 300, 200, 200)},
    {"NotAtTheBufferDistance", weNone, Bounds(708, 320, 200, 200), Bounds(708, 320, 200, 200)},
    {"OntoAnotherFormsTop", weNone, Bounds(520, 96, 200, 200), Bounds(520, 100, 200, 200)},
    {"NotToAFormFarAway", weNone, Bounds(705, 900, 200, 100), Bounds(705, 900, 200, 100)},
    {"ToTheWorkAreasLeft", weNone, Bounds(5, 600, 200, 200), Bounds(0, 600, 200, 200)},
    {"ToTheWorkAreasBottom", weNone, Bounds(1000, 835, 200, 200), Bounds(1000, 840, 200, 200)},
    {"NotBeyondTheBuffer", weNone, Bounds(1000, 832, 200, 200), Bounds(1000, 832, 200, 200)},
    {"TheSizedSideSnaps", weRight, vcl::Rect(290, 320, 495, 520), vcl::Rect(290, 320, 500, 520)},
    {"TheFixedSideStays", weRight, vcl::Rect(703, 320, 850, 520), vcl::Rect(703, 320, 850, 520)},
};
INSTANTIATE_TEST_SUITE_P(Rectangles, EdgeSnapping, testing::ValuesIn(kSnapCases),
                         [](const testing::TestParamInfo<TSnapCase>& I) { return std::string(I.param.Name); });

TEST_F(WPForms, TheNearestObstacleWinsAndAtEqualDistanceTheFirst) {
  TRect s = Bounds(103, 50, 100, 100);
  int32_t bufX = 8, bufY = 8;
  // Distances are measured from the unsnapped rectangle in the second argument, and the buffer
  // shrinks to the best distance so far. From 103, the side at 98 is 5 away and wins. Then 101 is
  // only 2 away and replaces it, leaving a buffer of 2. The side at 105 is also 2 away, which is
  // not less than the buffer, so it changes nothing.
  SnapRect(s, s, vcl::Rect(0, 0, 98, 200), bufX, bufY);  // 5 away
  EXPECT_EQ(s.Left, 98);
  SnapRect(s, Bounds(103, 50, 100, 100), vcl::Rect(0, 0, 101, 200), bufX, bufY);  // 2 away
  EXPECT_EQ(s.Left, 101);
  EXPECT_EQ(bufX, 2);
  SnapRect(s, Bounds(103, 50, 100, 100), vcl::Rect(0, 0, 105, 200), bufX, bufY);  // 2 away too
  EXPECT_EQ(s.Left, 101);
}

TEST_F(WPForms, HoldingAltKeepsTheGridButNotTheSnapping) {
  TCustomWPForm* form = Make<TCustomWPForm>(Bounds(1000, 600, 200, 200));
  form->ScreenSnap = true;
  form->SizingSnap = {10, 1};
  form->Show();
  Pump();
  headless::KeyDown(os::VK_MENU);
  // GetKeyState reflects the key messages already taken from the queue, so the press has to be
  // pumped before Alt counts as held.
  Pump();
  ASSERT_LT(os::GetKeyState(static_cast<int32_t>(os::VK_MENU)), 0);
  // Five pixels from the work area's left side, close enough to snap if Alt were not down.
  TRect moved = Bounds(5, 600, 200, 200);
  form->Snap(weNone, moved);
  EXPECT_EQ(moved, Bounds(5, 600, 200, 200));
  // The right side is 6 short of the work area's 1920, within the buffer, yet only the grid acts:
  // a width of 914 becomes 910.
  TRect sized = vcl::Rect(1000, 600, 1914, 800);
  form->Snap(weRight, sized);
  EXPECT_EQ(sized, vcl::Rect(1000, 600, 1910, 800)) << "the grid of 10 still rounds 914 to 910";
  headless::KeyUp(os::VK_MENU);
  Pump();
}

struct TClampCase {
  const char* Name;
  bool Parented;
  // Top left corner of a 100 × 50 form, in the parent's coordinates when Parented is set.
  TPoint Asked, Expected;
};

class PositionClamp : public WPForms, public testing::WithParamInterface<TClampCase> {};

TEST_P(PositionClamp, APartOfTheFormStaysReachable) {
  const TClampCase& c = GetParam();
  vcl::TWinControl* parent = nullptr;
  if (c.Parented) {
    auto* host = Make<vcl::TForm>(Bounds(50, 50, 400, 300));
    // Without a border the host's client area is the full 400 × 300, which the expected positions
    // of the parented cases rely on.
    host->SetBorderStyle(vcl::bsNone);
    host->Show();
    parent = host;
  }
  auto* form = Make<TCustomWPForm>(Bounds(10, 10, 100, 50), parent);
  form->Show();
  Pump();
  form->SetBounds(c.Asked.X, c.Asked.Y, 100, 50);
  EXPECT_EQ((TPoint{form->Left(), form->Top()}), c.Expected);
}

// At the sides 32 pixels stay in view: 32 - 100 = -68 on the left and 1920 - 32 = 1888 on the
// right. Below, 16 remain: 1040 - 16 = 1024. The form may rise at most 16 above the top. A
// parented form is held to its parent in the same way, 400 - 32 = 368 and 300 - 16 = 284.
const TClampCase kClampCases[] = {
    {"FarLeft", false, {-5000, 100}, {-68, 100}},
    {"FarRightAndDown", false, {5000, 2000}, {1888, 1024}},
    {"AboveTheTop", false, {10, -500}, {10, -16}},
    {"InsideStays", false, {300, 400}, {300, 400}},
    {"ParentedFarUpLeft", true, {-1000, -1000}, {-68, -16}},
    {"ParentedFarDownRight", true, {1000, 1000}, {368, 284}},
};
INSTANTIATE_TEST_SUITE_P(Positions, PositionClamp, testing::ValuesIn(kClampCases),
                         [](const testing::TestParamInfo<TClampCase>& I) { return std::string(I.param.Name); });

// ---- vector forms: dragging

struct TDragHitCase {
  const char* Name;
  TPoint At;
  // weNone means a drag moves the form, weNothing that a drag does nothing; the other values name
  // the sides being sized.
  int32_t Edge;
  bool NoMoveFromClient = false;
  TRect MinMax = {0, 0, 8192, 8192};
};

class DragHitTest : public WPForms, public testing::WithParamInterface<TDragHitCase> {};

TEST_P(DragHitTest, TheBandsInsideTheFrameSizeAndTheRestMoves) {
  const TDragHitCase& c = GetParam();
  auto* form = Make<TVectorForm>(Bounds(300, 200, 200, 150));
  form->SetMinMax(c.MinMax);
  form->SetWindowBorder({6, 6, 6, 6});
  // Fixes the outer size the case points are based on: 200 × 150 plus the frame of 6 on each side.
  form->SetBounds(300, 200, 212, 162);
  if (c.NoMoveFromClient) form->Options.Include(wpNoMoveFromClient);
  EXPECT_EQ(form->HitTestDrag(c.At.X, c.At.Y), c.Edge);
}

// The sizing band starts inside the frame of 6 and is 12 wide: x from 6 to 17 on the left and, at
// a width of 212, from 194 to 205 on the right. A point on the frame itself, x = 2, counts as
// moving. Only the bottom right corner carries weCornerFlag. Limits of 200 to 200 fix the width,
// so side bands turn into weNone and a bottom corner into plain weBottom.
const TDragHitCase kDragHitCases[] = {
    {"Middle", {106, 81}, weNone},
    {"Left", {8, 81}, weLeft},
    {"Right", {203, 81}, weRight},
    {"Top", {106, 8}, weTop},
    {"TopLeft", {8, 8}, weTopLeft},
    {"TopRight", {203, 8}, weTopRight},
    {"Bottom", {106, 153}, weBottom},
    {"BottomLeft", {8, 153}, weBottomLeft},
    {"BottomRightCorner", {203, 153}, weBottomRight | weCornerFlag},
    {"TheBandIs12Wide", {17, 81}, weLeft},
    {"PastTheBand", {18, 81}, weNone},
    {"OnTheFrameItself", {2, 81}, weNone},
    {"MiddleWithoutMoveFromClient", {106, 81}, weNothing, true},
    {"BandsStillSizeWithoutMove", {8, 81}, weLeft, true},
    {"FixedWidthHasNoSideBands", {8, 81}, weNone, false, {200, 0, 200, 8192}},
    {"FixedWidthStillSizesVertically", {8, 153}, weBottom, false, {200, 0, 200, 8192}},
};
INSTANTIATE_TEST_SUITE_P(Points, DragHitTest, testing::ValuesIn(kDragHitCases),
                         [](const testing::TestParamInfo<TDragHitCase>& I) { return std::string(I.param.Name); });

TEST_F(WPForms, DraggingTheClientAreaMovesOnlyPastTheThreshold) {
  auto* form = Make<TVectorForm>(Bounds(300, 200, 200, 150));
  form->Show();
  Pump();
  const TPoint start{100, 75};
  PointerAt(form, start);
  headless::Press(1);
  Pump();
  // DragState is 0 after a press that has not become a drag, -1 while moving, -2 when no drag is
  // under way, and the edge value while sizing.
  EXPECT_EQ(form->DragState(), 0) << "pressed, not moving yet";
  // Taken once, before the form moves; converting again later would shift the reference point
  // along with the form.
  const TPoint screen = form->ClientToScreen(start);
  const auto moveTo = [&](int32_t DX, int32_t DY) {
    headless::MovePointer({screen.X + DX, screen.Y + DY});
    Pump();
  };
  moveTo(DragThreshold - 1, 0);
  EXPECT_EQ(form->DragState(), 0);
  EXPECT_EQ(form->Left(), 300);
  // This step passes the threshold and only switches the state; the form does not jump.
  moveTo(10, 5);
  EXPECT_EQ(form->DragState(), -1);
  EXPECT_EQ(form->Left(), 300) << "the move starts with the next step";
  moveTo(30, 20);
  // The offset counts from the point of the press, not from where the threshold was passed: 300 +
  // 30 and 200 + 20.
  EXPECT_EQ(form->BoundsRect(), Bounds(330, 220, 200, 150));
  EXPECT_EQ(form->Cursor(), vcl::crSizeAll);
  headless::Release(1);
  Pump();
  EXPECT_EQ(form->DragState(), -2);
  EXPECT_EQ(os::GetCapture(), 0u);
  moveTo(60, 60);
  EXPECT_EQ(form->BoundsRect(), Bounds(330, 220, 200, 150)) << "released, the form stays";
}

TEST_F(WPForms, ATouchOnTheClientAreaMovesAtOnce) {
  auto* form = Make<TVectorForm>(Bounds(300, 200, 200, 150));
  form->Show();
  Pump();
  constexpr os::DWORD contact = os::TOUCHEVENTF_PRIMARY | os::TOUCHEVENTF_INRANGE;
  // Touch coordinates are in hundredths of a pixel: 40000, 27500 is the screen point (400, 275),
  // the middle of the form. The later step of 100 is therefore one pixel.
  headless::Touch(1, os::TOUCHEVENTF_DOWN | contact, 40000, 27500);
  Pump();
  EXPECT_EQ(form->DragState(), -1) << "no threshold for a finger";
  headless::Touch(1, os::TOUCHEVENTF_MOVE | contact, 40100, 27600);
  Pump();
  EXPECT_EQ(form->BoundsRect(), Bounds(301, 201, 200, 150));
  headless::Touch(1, os::TOUCHEVENTF_UP | os::TOUCHEVENTF_PRIMARY, 40100, 27600);
  Pump();
  EXPECT_EQ(form->DragState(), -2);
}

TEST_F(WPForms, DraggingTheCornerBandSizesTheForm) {
  auto* form = Make<TVectorForm>(Bounds(300, 200, 200, 150));
  form->SetWindowBorder({6, 6, 6, 6});
  form->SetBounds(300, 200, 212, 162);
  form->SetMinMax({50, 50, 260, 8192});
  form->Show();
  Pump();
  PointerAt(form, {203, 153});
  EXPECT_EQ(form->Cursor(), vcl::crSizeNWSE) << "the idle cursor shows the edge";
  headless::Press(1);
  Pump();
  // The state holds the plain edge; the corner flag that HitTestDrag adds at this point is not
  // part of it.
  EXPECT_EQ(form->DragState(), weBottomRight);
  const TPoint screen = form->ClientToScreen({203, 153});
  headless::MovePointer({screen.X + 30, screen.Y + 20});
  Pump();
  EXPECT_EQ(form->BoundsRect(), Bounds(300, 200, 242, 182));
  // Asks for 212 + 200 = 412, but the maximum client width of 260 plus the frame of 12 allows 272.
  headless::MovePointer({screen.X + 200, screen.Y + 20});
  Pump();
  EXPECT_EQ(form->Width(), 272) << "held to the maximum client width and the border";
  // The border effect grows on the animation timer, so a tick has to pass before it can be
  // checked.
  Frame();
  EXPECT_GT(form->BorderEffectAmount(), 0.0f) << "the border effect shows while sizing";
  headless::Release(1);
  Pump();
  EXPECT_EQ(form->DragState(), -2);
  EXPECT_EQ(form->Cursor(), vcl::crDefault);
  // The size to restore is stored without the frame: 272 - 12 = 260 and 182 - 12 = 170.
  EXPECT_EQ(form->RestoreSize(), (TPoint{260, 170}));
}

TEST_F(WPForms, TouchPansMoveAtOnceAndTwoFingerTapsMaximizeOrClose) {
  auto* form = Make<TVectorForm>(Bounds(300, 200, 300, 150));
  form->Show();
  Pump();
  vcl::TControl* control = form;
  // Hands a made-up gesture straight to the form, bypassing the window system, and checks that the
  // form claims it. Distance is the gap between the two fingers of a tap.
  const auto gesture = [&](vcl::TGestureID Id, TPoint At, vcl::TSet<vcl::TGestureEventFlag> Flags, int32_t Distance) {
    vcl::TGestureEventInfo info;
    info.GestureID = Id;
    info.Location = At;
    info.Flags = Flags;
    info.Distance = Distance;
    bool handled = false;
    control->DoGesture(info, handled);
    EXPECT_TRUE(handled);
  };
  gesture(vcl::igiPan, {150, 75}, {vcl::gfBegin}, 0);
  EXPECT_EQ(form->DragState(), -1) << "a touch drag moves without a threshold";
  gesture(vcl::igiPan, {151, 76}, {}, 0);
  EXPECT_EQ(form->BoundsRect(), Bounds(301, 201, 300, 150));
  gesture(vcl::igiPan, {151, 76}, {vcl::gfEnd}, 0);
  EXPECT_EQ(form->DragState(), -2);

  // A narrow two-finger tap toggles: the first maximizes, the second restores.
  gesture(vcl::igiTwoFingerTap, {150, 75}, {}, 10);
  EXPECT_TRUE(form->Maximized());
  gesture(vcl::igiTwoFingerTap, {150, 75}, {}, 10);
  EXPECT_FALSE(form->Maximized());
  gesture(vcl::igiTwoFingerTap, {150, 75}, {}, form->Metrics()->TrueScaled(125));
  EXPECT_FALSE(form->Visible()) << "a wide tap closes the form";
}

// ---- vector forms: the focus animation

TEST_F(WPForms, TheFocusAmountFollowsActivationOnTheAnimationTimer) {
  // The steps below are run by this timer; without it the amount would not change.
  ASSERT_NE(AnimTimer(), nullptr);
  auto* form = Make<TVectorForm>(Bounds(300, 200, 200, 150));
  form->SetColor(static_cast<vcl::TColor>(0x00102030));
  int announced = 0;
  form->OnFocusFX = [&](vcl::TObject*) { ++announced; };
  // Factors by which the remaining distance shrinks per tick. Gaining the focus uses the 300 one,
  // losing it the slower 600 one.
  const double k300 = DecayFactor(300), k600 = DecayFactor(600);
  form->Show();
  Pump();
  // One step runs at once when the activation arrives.
  float expected = static_cast<float>((0.0f - 1) * k300 + 1);
  EXPECT_FLOAT_EQ(form->FocusAmount(), expected);
  // The distance to 1 is multiplied by k300 each tick, so from 0 the amount is 1 - k300, then 1 -
  // k300², and so on. The expected value goes through float at each step, to round the way the
  // form's own value does.
  for (int n = 0; n < 3; ++n) {
    Frame();
    expected = static_cast<float>((expected - 1) * k300 + 1);
    EXPECT_FLOAT_EQ(form->FocusAmount(), expected) << n;
  }
  EXPECT_GT(announced, 3);
  // The loop is bounded so that a stuck animation fails the next check instead of hanging. The
  // amount must land on exactly 1, not just come close.
  for (int n = 0; n < 200 && form->FocusAmount() < 1; ++n) Frame();
  EXPECT_EQ(form->FocusAmount(), 1.0f);
  EXPECT_EQ(form->BackgroundColor(), static_cast<vcl::TColor>(0x00102030));
  Frame();
  // RemoveAllAnimations tells whether it removed anything, so false proves that no step was left
  // registered for the form.
  EXPECT_FALSE(RemoveAllAnimations(form)) << "settled, the step has left the timer";

  auto* other = Make<TVectorForm>(Bounds(800, 200, 100, 100));
  other->Show();
  Pump();
  // Showing the other form takes the activation away, and again one step runs at once: from 1
  // towards 0 the amount is simply multiplied by k600.
  expected = static_cast<float>(1.0f * k600);
  EXPECT_FLOAT_EQ(form->FocusAmount(), expected);
  Frame();
  EXPECT_FLOAT_EQ(form->FocusAmount(), static_cast<float>(expected * k600));
  for (int n = 0; n < 300 && form->FocusAmount() > 0; ++n) Frame();
  EXPECT_EQ(form->FocusAmount(), 0.0f);
  // Each channel rises by 4: 10 to 14, 20 to 24 and 30 to 34, in hexadecimal.
  EXPECT_EQ(form->BackgroundColor(), static_cast<vcl::TColor>(0x00142434)) << "inactive: 4 levels lighter";

  form->Options.Include(wpNoFocusAnim);
  form->Show();
  os::SetActiveWindow(form->Handle());
  Pump();
  // No tick has passed since the activation, so the value was set directly and not animated.
  EXPECT_EQ(form->FocusAmount(), 1.0f) << "without the animation the amount jumps";
}

TEST_F(WPForms, AHiddenVectorFormLeavesTheTimerAndForgetsItsFocus) {
  auto* form = Make<TVectorForm>(Bounds(300, 200, 200, 150));
  form->Show();
  Pump();
  ASSERT_GT(form->FocusAmount(), 0.0f);
  form->Hide();
  Pump();
  // No tick runs after Hide, so the amount is reset at once and does not fade out.
  EXPECT_EQ(form->FocusAmount(), 0.0f);
  EXPECT_EQ(form->ShowProgress(), 1.0f);
  EXPECT_FALSE(RemoveAllAnimations(form));
}

TEST_F(WPForms, TheBorderEffectAloneInvalidatesOnlyTheFrameStrips) {
  auto* form = Make<TVectorForm>(Bounds(300, 200, 200, 100));
  form->Show();
  Pump();
  // The focus animation has to finish first, since its steps repaint too and would blur what the
  // border effect alone invalidates.
  for (int n = 0; n < 200 && form->FocusAmount() < 1; ++n) Frame();
  ASSERT_EQ(form->FocusAmount(), 1.0f);
  // Paints whatever is still pending, which empties the update region before the effect starts.
  os::UpdateWindow(form->Handle());
  form->SetBorderEffect(true);
  // GetUpdateRgn copies into an existing region, so an empty one is made here, and the test has to
  // delete it.
  const os::HRGN update = os::CreateRectRgn(0, 0, 0, 0);
  os::GetUpdateRgn(form->Handle(), update, 0);
  const int32_t a = form->Metrics()->ThinBorderSize;
  // One point on each of the four strips of the 200 × 100 form: top, left, right and bottom.
  for (const TPoint p : {TPoint{100, 0}, TPoint{0, 50}, TPoint{199, 50}, TPoint{100, 99}})
    EXPECT_TRUE(os::PtInRegion(update, p.X, p.Y)) << p.X << "," << p.Y;
  // The strips cover 0 to a - 1, so (a, a) is the first pixel inside the frame.
  EXPECT_FALSE(os::PtInRegion(update, a, a));
  EXPECT_FALSE(os::PtInRegion(update, 100, 50));
  os::DeleteObject(update);
  // Positive without any tick: switching the effect on runs its first step immediately.
  EXPECT_GT(form->BorderEffectAmount(), 0.0f);
}

// ---- child forms

TEST_F(WPForms, AChildFormActivatesLikeATopLevelOne) {
  auto* host = Make<vcl::TForm>(Bounds(100, 100, 600, 400));
  host->SetBorderStyle(vcl::bsNone);
  host->Show();
  auto* first = Make<TChildVectorForm>(Bounds(10, 10, 200, 150), host);
  first->Show();
  auto* second = Make<TChildVectorForm>(Bounds(100, 100, 200, 150), host);
  second->Show();
  Pump();
  EXPECT_TRUE(second->Active()) << "shown, it took the focus";
  EXPECT_FALSE(first->Active());

  first->SetFocus();
  Pump();
  EXPECT_TRUE(first->Active());
  EXPECT_FALSE(second->Active());
  EXPECT_EQ(os::GetFocus(), first->Handle());
  // GW_CHILD returns the child at the top of the Z order.
  EXPECT_EQ(os::GetWindow(host->Handle(), os::GW_CHILD), first->Handle()) << "brought to the front";
  EXPECT_EQ(host->ActiveControl(), first);
  Frame();
  EXPECT_GT(first->FocusAmount(), 0.0f);
  EXPECT_LT(second->FocusAmount(), 1.0f);
  // The test does not set this option; the child form comes with it.
  EXPECT_TRUE(first->Options.Contains(wpNoFlickerSizing));
  // Hidden, it hands the focus to the topmost other window of its parent.
  first->Hide();
  Pump();
  EXPECT_EQ(os::GetFocus(), second->Handle());
  EXPECT_TRUE(second->Active());
}

// ---- the editor's base in a host's window

class PluginForm : public WPForms {
 protected:
  void SetUp() override {
    WPForms::SetUp();
    // A skip in the base SetUp only leaves that function, so it has to be checked here, or the
    // rest would run without the headless system.
    if (IsSkipped()) return;
    HostWindow = headless::CreateForeignWindow({200, 100, 600, 400});
    ASSERT_NE(HostWindow, 0u);
    Form = Make<TPluginSupportForm>(Bounds(0, 0, 300, 200));
    Form->SetColor(static_cast<vcl::TColor>(0x00336699));
    Left = Box(Bounds(10, 10, 40, 30));
    Right = Box(Bounds(100, 10, 40, 30));
    Right->Pixel = 0xFF00FF00;
    // The form owns the panel, as it does the boxes, and frees it along with itself.
    Panel = new TKeyPanel(Form);
    Panel->SetBounds(10, 100, 80, 60);
    Panel->SetParent(Form);
    // Comes after the controls are in place, so the form enters the host's window complete; Pump
    // then delivers the resulting messages.
    SetHostWindow(Form, HostWindow);
    Pump();
  }
  void TearDown() override {
    // The form lives inside the host window, so it is freed before that window is destroyed.
    // HostWindow is still 0 after a skipped SetUp.
    WPForms::TearDown();
    if (HostWindow) headless::DestroyForeignWindow(HostWindow);
  }
  TWheelBox* Box(const TRect& R) {
    auto* b = new TWheelBox(Form);
    b->SetBoundsRect(R);
    b->SetParent(Form);
    return b;
  }
  uint32_t HostWindow = 0;
  TPluginSupportForm* Form = nullptr;
  TWheelBox *Left = nullptr, *Right = nullptr;
  TKeyPanel* Panel = nullptr;
};

TEST_F(PluginForm, LivesInTheHostWindowAndPaintsItsBackgroundAndControls) {
  EXPECT_TRUE(os::GetWindowLongPtr(Form->Handle(), os::GWL_STYLE) & os::WS_CHILD);
  EXPECT_EQ(headless::NativeState(Form->Handle()).Foreign, HostWindow);
  // The form paints its controls itself, so their areas must not be clipped out of its own
  // painting.
  EXPECT_FALSE(os::GetWindowLongPtr(Form->Handle(), os::GWL_STYLE) & os::WS_CLIPCHILDREN) << "a paint root";
  // Paints at once, so the pixels read below are current.
  os::UpdateWindow(Form->Handle());
  std::vector<uint32_t> pixels(300 * 200);
  ASSERT_TRUE(os::ReadWindowPixels(Form->Handle(), pixels.data(), 300, 200));
  // Rows are 300 pixels long, the width of the form; coordinates outside it would read the wrong
  // pixel or past the buffer.
  const auto at = [&](int32_t X, int32_t Y) { return pixels[static_cast<size_t>(Y * 300 + X)]; };
  // TColor stores blue, green, red from the high byte down, while the pixels store alpha, red,
  // green, blue. So 0x00336699 becomes 0xFF996633.
  EXPECT_EQ(at(250, 150), 0xFF996633u) << "Color, opaque";
  EXPECT_EQ(at(20, 20), 0xFFFF0000u);
  EXPECT_EQ(at(120, 20), 0xFF00FF00u);
  controls::TQuickPaintList* list = Form->QuickCanvas()->PaintList();
  ASSERT_TRUE(list->Valid);
  EXPECT_NE(list->Find(Left), nullptr);
  // The windowed panel is in the paint list as well, not only the graphic controls.
  EXPECT_NE(list->Find(Panel), nullptr);
  // Resized in the host's window, the form reads its place in it back.
  Form->SetBounds(0, 0, 500, 400);
  EXPECT_EQ(Form->BoundsRect(), Bounds(0, 0, 500, 400));
  // A host window that has no size yet does not push the form out of its corner.
  const uint32_t unsized = headless::CreateForeignWindow({200, 100, 200, 100});
  SetHostWindow(Form, unsized);
  Form->SetBounds(0, 0, 300, 200);
  EXPECT_EQ(Form->BoundsRect(), Bounds(0, 0, 300, 200));
  // Host 0 takes the form out of its parent and hides it. This is done before the unsized window
  // is destroyed, so the form's window does not go down with it.
  SetHostWindow(Form, 0);
  headless::DestroyForeignWindow(unsized);
  EXPECT_FALSE(Form->Visible());
  EXPECT_EQ(Form->ParentWindow(), 0u);
}

TEST_F(PluginForm, KeyNotificationsGoToTheFocusedControlThenToTheForm) {
  Panel->SetFocus();
  Pump();
  ASSERT_EQ(os::GetFocus(), Panel->Handle());
  // The result tells the host whether the key was used: 1 if something took it, 0 if the host
  // should handle it itself.
  EXPECT_EQ(Form->Perform(vcl::CN_KEYDOWN, 'K', 0), 1);
  EXPECT_EQ(Panel->Keys, std::vector<uint32_t>{'K'});

  Panel->TakesKeys = false;
  std::vector<uint16_t> formKeys;
  Form->OnKeyDown = [&](vcl::TObject*, uint16_t& Key, vcl::TShiftState) {
    formKeys.push_back(Key);
    // Setting Key to 0 marks it as handled; 'Z' is left alone and so goes back to the host.
    if (Key == 'Q') Key = 0;
  };
  EXPECT_EQ(Form->Perform(vcl::CN_KEYDOWN, 'Q', 0), 1) << "the form's own handler took it";
  EXPECT_EQ(Form->Perform(vcl::CN_KEYDOWN, 'Z', 0), 0) << "nobody took it: back to the host";
  EXPECT_EQ(formKeys, (std::vector<uint16_t>{'Q', 'Z'}));
  // K, Q and Z: the focused panel is asked first each time, even while it refuses keys.
  EXPECT_EQ(Panel->Keys.size(), 3u);

  // Dialog keys reach the controls instead of moving the focus.
  EXPECT_EQ(Form->Perform(vcl::CM_DIALOGKEY, os::VK_TAB, 0), 0);
  EXPECT_EQ(Panel->DialogKeys, std::vector<uint32_t>{os::VK_TAB});
  // Tab would normally move the focus to another control; the panel keeps it.
  EXPECT_EQ(os::GetFocus(), Panel->Handle());
}

TEST_F(PluginForm, TheWheelGoesToTheControlUnderTheCursorUnlessSomethingHoldsTheCapture) {
  Panel->SetFocus();
  Pump();
  // The panel has the focus while the pointer is over the right box, so the counters show which of
  // the two decides.
  PointerAt(Form, {120, 20});
  headless::Wheel(1);
  Pump();
  EXPECT_EQ(Right->Wheels, 1);
  EXPECT_EQ(Left->Wheels, 0) << "not the focused or another control";
  PointerAt(Form, {20, 20});
  headless::Wheel(-1);
  Pump();
  EXPECT_EQ(Left->Wheels, 1);
  // Over the form's own background the wheel is swallowed too.
  PointerAt(Form, {250, 150});
  // One notch is 120 in the high word of WParam. The position is on the screen: the host window's
  // origin (200, 100) plus the form point (250, 150). The answer is 1 although no box counts the
  // wheel.
  EXPECT_EQ(Form->Perform(vcl::CM_MOUSEWHEEL, 120u << 16, os::MAKELPARAM(200 + 250, 100 + 150)), 1);
  EXPECT_EQ(Left->Wheels + Right->Wheels, 2);

  PointerAt(Form, {20, 20});
  // The pointer is over the left box, which would get the wheel if the panel did not hold the
  // capture.
  os::SetCapture(Panel->Handle());
  headless::Wheel(1);
  Pump();
  EXPECT_EQ(Left->Wheels, 1) << "swallowed while the capture is held";
  os::ReleaseCapture();
}

}  // namespace
