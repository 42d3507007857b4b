// Buttons and check boxes on the headless window system: press, toggle and stay-down logic
// with their notifications, accelerators, hover and the FX animation on a stepped clock,
// touch taps, glyph cells, caption colours, hit tests, the popup from a button, disabling,
// check boxes and form resources.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "controls/MyTransBtn.h"
#include "os/Headless.h"
#include "os/Input.h"
#include "vcl/FormRes.h"
#include "vcl/Forms.h"
#include "windows/QuickDispMetrics.h"
#include "windows/QuickTimers.h"

namespace btntest {

using namespace controls;

// The class name matters: the last test looks up a form resource under "TButtonTestForm" and
// expects the constructed form to hold the buttons described there. Renaming the class means
// renaming the resource with it.
class TButtonTestForm : public vcl::TForm {
  VCL_DECLARE_CLASS

 public:
  using vcl::TForm::TForm;
  // Has the signature of a notify event, so a resource can bind a button's OnClick to it. The
  // count lets a test tell one click from two.
  void InvClick(vcl::TObject*) { ++Clicks; }
  int Clicks = 0;
};

// Builds the class record once, on first use, with TForm's record as its parent. Publishing
// InvClick by name is what lets the resource's OnClick text resolve to the member function, so the
// string must match the name used there.
const vcl::TClassInfo& TButtonTestForm::StaticClass() {
  static const vcl::TClassInfo info = vcl::TClassBuilder<TButtonTestForm>("TButtonTestForm", &vcl::TForm::StaticClass())
                                          .Method("InvClick", &TButtonTestForm::InvClick)
                                          .Done();
  return info;
}

class TButtonTestRoot : public TQuickCustomControl {
 public:
  using TQuickCustomControl::TQuickCustomControl;
  // Gives the window a known opaque colour behind the buttons. The fill is skipped while the
  // canvas has no DIB to draw into.
  void Paint() override {
    if (Canvas()->DIB) Canvas()->DIB->FillRect(vcl::Rect(0, 0, Width(), Height()), kBackground);
  }
  static constexpr uint32_t kBackground = 0xFF202020;
};

// Records what a menu was asked to do.
class TRecordingMenu : public vcl::TPopupMenu {
 public:
  using vcl::TPopupMenu::TPopupMenu;
  // The base call comes first, so the menu has handled the point before the count rises. WhileOpen
  // runs before Popup returns, which lets a test look at the button in the state it has only while
  // its menu is open.
  void Popup(int32_t X, int32_t Y) override {
    vcl::TPopupMenu::Popup(X, Y);
    ++Shown;
    if (WhileOpen) WhileOpen();
  }
  int Shown = 0;
  std::function<void()> WhileOpen;
};

}  // namespace btntest

namespace {

using namespace controls;
using btntest::TButtonTestForm;
using btntest::TButtonTestRoot;
using btntest::TRecordingMenu;
namespace headless = os::headless;
using vcl::TColor;

constexpr uint32_t kLeft = 1, kRight = 3;
// TColor keeps red in the low byte, so kFace is red 0x2D, green 0x38, blue 0x3E. Pixels read back
// from a window are the other way round, with red in bits 16 to 23; don't compare the two without
// swapping.
constexpr TColor kFace = 0x003E382D, kCaption = 0x008E887D, kLime = 0x0058E7B1;

// A paint root of 200 × 100 with one TQuickBtn of 40 × 30 at (20, 10).
class QuickButtons : public testing::Test {
 protected:
  // Builds the button but no window, so a test can set properties first and call Show when it
  // needs one. When the skip is taken the test body does not run but TearDown still does, so
  // TearDown has to cope with an empty Root.
  void SetUp() override {
    if (!headless::SetScreen(headless::DefaultScreen())) GTEST_SKIP() << "needs the headless window system";
    headless::Reset();
    // Time now moves only when Frame steps it, which makes the number of animation steps exact and
    // independent of the machine's speed.
    headless::UseSteppedClock(true);
    // A process-wide setting. Some tests set it to 0 to make effects jump to their end, so it is
    // set here and again in TearDown.
    windows::AnimationLevel = 2;
    Root = std::make_unique<TButtonTestRoot>(nullptr);
    Root->SetQuickFlags(Root->QuickFlags() | qfPaintRoot | qfBuffered);
    Root->SetBounds(0, 0, 200, 100);
    Btn = new TQuickBtn(nullptr);
    Btn->SetBounds(20, 10, 40, 30);
    Btn->SetParent(Root.get());
    Listen(Btn);
  }
  // Puts back the globals that tests change, also after a failed assertion has left a test early.
  // Clearing QuickPopupShow matters most: the hook set by the popup test writes through a pointer
  // to a local of that test. The controls go before the headless system is reset beneath them.
  void TearDown() override {
    windows::AnimationLevel = 2;
    HighVisibilitySetting = false;
    QuickPopupShow = nullptr;
    Root.reset();
    headless::Reset();
  }
  // Each entry holds Down as it is at the moment of the event, so the text shows both the order of
  // events and the state each handler saw. "change 1, click 1" means that Down was already set
  // when the click arrived.
  void Listen(TCustomQuickBtn* B) {
    B->OnChange = [this, B](vcl::TObject*) { Events.push_back("change " + std::to_string(B->Down())); };
    B->OnClick = [this, B](vcl::TObject*) { Events.push_back("click " + std::to_string(B->Down())); };
    B->OnRelease = [this, B](vcl::TObject*) { Events.push_back("release " + std::to_string(B->Down())); };
  }
  // Creates the handle, shows the window, lets the queued messages run and then forces the first
  // paint, so later pointer moves find a live window and At finds drawn pixels.
  void Show() {
    Root->HandleNeeded();
    os::ShowWindow(Root->Handle(), os::SW_SHOW);
    vcl::Application->ProcessMessages();
    os::UpdateWindow(Root->Handle());
  }
  // Takes client coordinates of Btn, not of the root. With the button at its first bounds (20, 10,
  // 40 × 30), (20, 15) is its middle, (60, 15) lies off its right edge and (100, 80) is root point
  // (120, 90), still inside the window.
  void MoveTo(int32_t X, int32_t Y) {
    const vcl::TPoint p = Btn->ClientToScreen({X, Y});
    headless::MovePointer({p.X, p.Y});
    vcl::Application->ProcessMessages();
  }
  // Presses wherever the pointer is now, so call MoveTo first. The messages are handled before it
  // returns, so callers can check the result at once.
  void Press(uint32_t Button = kLeft) {
    headless::Press(Button);
    vcl::Application->ProcessMessages();
  }
  void Release(uint32_t Button = kLeft) {
    headless::Release(Button);
    vcl::Application->ProcessMessages();
  }
  // Moves the clock by exactly one animation tick and then delivers the messages it caused, so one
  // call stands for one step of a running effect.
  void Frame() {
    headless::Step(static_cast<uint32_t>(windows::AnimTickLength()));
    vcl::Application->ProcessMessages();
  }
  // Takes root coordinates, unlike MoveTo. Pending painting is flushed first, so the pixel shows
  // the state just set. The buffer is row by row: (40, 25) in a root 200 wide is element 25 * 200
  // + 40 = 5040.
  uint32_t At(int32_t X, int32_t Y) {
    os::UpdateWindow(Root->Handle());
    std::vector<uint32_t> pixels(static_cast<size_t>(Root->Width() * Root->Height()));
    EXPECT_TRUE(os::ReadWindowPixels(Root->Handle(), pixels.data(), Root->Width(), Root->Height()));
    return pixels[static_cast<size_t>(Y * Root->Width() + X)];
  }
  // Reading also empties the list, so each call returns only what happened since the last one.
  // Calling it twice in one check would give an empty second result.
  std::string Joined() {
    std::string s;
    for (const std::string& e : Events) s += (s.empty() ? "" : ", ") + e;
    Events.clear();
    return s;
  }

  std::unique_ptr<TButtonTestRoot> Root;
  TQuickBtn* Btn = nullptr;
  std::vector<std::string> Events;
};

// ---- press logic

struct TPressCase {
  const char* Name;
  // Added to tbHasDownGlyph, which every case has, and not a full set of its own.
  TTransBtnOptions Add;
  bool StayDown;
  bool StartDown;
  bool MoveOff;      // the pointer leaves the button before the release
  bool DownPressed;  // Down while the button is held
  bool DownAfter;
  // The events as Joined writes them. OnRelease also takes in what happens while the pointer
  // leaves the button, because the list is read only after the release.
  const char* OnPress;
  const char* OnRelease;
};

// In "push moved off", leaving takes the button up (change 0) and the release outside sends no
// click. In "down button moved off keeps down", the press lifts the button and leaving restores
// it, hence change 0 and then change 1. tbDirectClick moves the click to the press, tbNoRelease
// keeps a down button from being lifted, and tbNoLostFocus keeps the button pressed outside its
// bounds, so the click still comes.
const TPressCase PressCases[] = {
    {"toggle", {}, true, false, false, true, true, "change 1", "click 1, release 1"},
    {"toggle back", {}, true, true, false, false, false, "change 0", "click 0, release 0"},
    {"push", {}, false, false, false, true, false, "change 1", "click 1, change 0, release 0"},
    {"push moved off", {}, false, false, true, true, false, "change 1", "change 0, release 0"},
    {"down button moved off keeps down", {}, true, true, true, false, true, "change 0", "change 1, release 1"},
    {"direct click stay-down", {tbDirectClick}, true, false, false, true, true, "change 1, click 1", "release 1"},
    {"direct click push",
     {tbDirectClick},
     false,
     false,
     false,
     true,
     false,
     "change 1, click 1",
     "change 0, release 0"},
    {"no release", {tbNoRelease}, true, true, false, true, true, "", "release 1"},
    {"no lost focus", {tbNoLostFocus}, false, false, true, true, false, "change 1", "click 1, change 0, release 0"},
};

TEST_F(QuickButtons, PressAndReleaseFollowTheOptions) {
  Show();
  for (const TPressCase& c : PressCases) {
    SCOPED_TRACE(c.Name);
    Btn->SetOptions(TTransBtnOptions{tbHasDownGlyph} + c.Add);
    Btn->SetStayDown(c.StayDown);
    Btn->SetDownNow(c.StartDown);
    MoveTo(20, 15);
    // Drops whatever setting the options, the down state and the pointer has recorded, so that the
    // press is checked alone.
    Events.clear();
    Press();
    EXPECT_EQ(Btn->Down(), c.DownPressed);
    EXPECT_EQ(Joined(), c.OnPress);
    if (c.MoveOff) MoveTo(60, 15);
    Release();
    EXPECT_EQ(Btn->Down(), c.DownAfter);
    EXPECT_EQ(Btn->Value(), c.DownAfter ? 1 : 0) << "the value mirrors Down";
    EXPECT_EQ(Joined(), c.OnRelease);
    // Leaves the button so that the next case starts by entering it, with no hover carried over.
    MoveTo(100, 80);
  }
}

// The press is held all the time: leaving gives change 0, coming back change 1, and the release
// over the button adds the click, the fall and the release. x = 45 is outside because the button
// is 40 wide.
TEST_F(QuickButtons, MovingBackOntoTheButtonPressesItAgainAndOtherButtonsDoNotPress) {
  Show();
  Btn->SetStayDown(false);
  MoveTo(5, 5);
  Press();
  MoveTo(45, 5);
  EXPECT_FALSE(Btn->Down());
  EXPECT_FALSE(Btn->Hot());
  MoveTo(6, 6);
  EXPECT_TRUE(Btn->Down());
  Release();
  EXPECT_EQ(Joined(), "change 1, change 0, change 1, click 1, change 0, release 0");
  Press(kRight);
  Release(kRight);
  EXPECT_FALSE(Btn->Down());
  EXPECT_EQ(Joined(), "");
}

// The second argument of SetValueEx decides on events only: with false the state and the caption
// still change. With true a change and a click are sent, but no release, since nothing was
// pressed. The last call asks for -5 on a button already at 0 and must stay silent.
TEST_F(QuickButtons, ANotifyingValueClicksAndTheCaptionComesFromOnGetText) {
  Btn->OnGetText = [](vcl::TObject*, int32_t V, vcl::String& Text) { Text = V ? "On" : "Off"; };
  Btn->SetValueEx(1, false);
  EXPECT_TRUE(Btn->Down());
  EXPECT_EQ(Btn->Caption(), "On");
  EXPECT_EQ(Joined(), "");
  Btn->SetValueEx(0, true);
  EXPECT_EQ(Btn->Caption(), "Off");
  EXPECT_EQ(Joined(), "change 0, click 0");
  Btn->SetValueEx(-5, true);
  EXPECT_EQ(Joined(), "") << "no change";
}

// ---- accelerators

struct TAccelCase {
  const char* Name;
  // 255 turns accelerators off altogether, including the one marked by & in the caption. Other
  // values are a second way in beside the caption: with 'Q' set, "&Go" still answers to g.
  uint8_t AccelKey;
  const char* Caption;
  // The character typed. It is lower case where AccelKey is upper case, so the cases also hold the
  // match to ignoring case.
  char Key;
  bool StayDown, Enabled, Repeat;
  bool Handled;
  const char* Events;
};

// A stay-down button toggles, which gives change 1 and click 1. A push button has no state to keep
// and only clicks, so its event reads "click 0". In the refused cases the message must come back
// unhandled, so that something else may take the key.
const TAccelCase AccelCases[] = {
    {"key", 'A', "Go", 'a', true, true, false, true, "change 1, click 1"},
    {"caption hotkey", 'Q', "&Go", 'g', true, true, false, true, "change 1, click 1"},
    {"no accelerators at 255", 255, "&Go", 'g', true, true, false, false, ""},
    {"other key", 'A', "&Go", 'b', true, true, false, false, ""},
    {"repeat", 'A', "Go", 'a', true, true, true, false, ""},
    {"disabled", 'A', "Go", 'a', true, false, false, false, ""},
    {"push button clicks only", 'A', "Go", 'a', false, true, false, true, "click 0"},
};

TEST_F(QuickButtons, AcceleratorKeysToggleOrClick) {
  for (const TAccelCase& c : AccelCases) {
    SCOPED_TRACE(c.Name);
    Btn->SetDownNow(false);
    Btn->SetAccelKey(c.AccelKey);
    Btn->SetCaption(c.Caption);
    Btn->SetStayDown(c.StayDown);
    Btn->SetEnabled(c.Enabled);
    Events.clear();
    // Bit 30 of a character message's lParam says the key was already down, as it is on
    // auto-repeat. A held key must not toggle the button over and over.
    const os::LPARAM data = c.Repeat ? 0x40000000 : 0;
    EXPECT_EQ(Btn->Perform(vcl::CM_DIALOGCHAR, static_cast<os::WPARAM>(c.Key), data) != 0, c.Handled);
    EXPECT_EQ(Joined(), c.Events);
    // Undoes the disabled case, so the next one is set up on an enabled button.
    Btn->SetEnabled(true);
  }
}

// ---- hover and the effect

TEST_F(QuickButtons, HoverRaisesTheEffectStepByStepAndLeavingLowersItThenTheStepLeavesTheTimer) {
  // The steps after the first come from this timer, so there is no point in counting frames
  // without it.
  ASSERT_NE(windows::AnimTimer(), nullptr);
  Btn->SetFXType(FX_Blend);
  Btn->SetFXWhen(FX_OnOver);
  // Attack and release are amounts per unit of clock time, not durations: a tick of dt raises the
  // effect by 100 * dt and lowers it by 50 * dt.
  Btn->SetFXAttack(100);
  Btn->SetFXRelease(50);
  Show();
  const int32_t dt = windows::AnimTickLength();
  MoveTo(10, 10);
  EXPECT_TRUE(Btn->Hot());
  EXPECT_EQ(Btn->FXAmount(), 100 * dt) << "the first step runs at once";
  Frame();
  EXPECT_EQ(Btn->FXAmount(), 200 * dt);
  // Starts at 2 because entering the button ran one step and the Frame above another. The cap of
  // 500 ends the loop if the effect stops rising.
  int frames = 2;
  while (Btn->FXAmount() < FXFull && frames < 500) Frame(), ++frames;
  // Division rounded up, since the last step is cut short at FXFull: a height of 7 in steps of 3
  // takes (7 + 3 - 1) / 3 = 3 steps.
  EXPECT_EQ(frames, (FXFull + 100 * dt - 1) / (100 * dt));
  Frame();
  // The call reports whether it took anything off the timer, so false means the button had already
  // left by itself. The Frame before it gives the finished animation the tick in which it goes.
  EXPECT_FALSE(windows::RemoveAllAnimations(Btn)) << "finished: off the timer";
  MoveTo(80, 10);
  EXPECT_FALSE(Btn->Hot());
  // Counting down from exactly FXFull shows that the rise did not overshoot. This first step too
  // runs at once, so the count below starts at 1.
  EXPECT_EQ(Btn->FXAmount(), FXFull - 50 * dt);
  frames = 1;
  while (Btn->FXAmount() > 0 && frames < 1000) Frame(), ++frames;
  EXPECT_EQ(frames, (FXFull + 50 * dt - 1) / (50 * dt));
  Frame();
  EXPECT_FALSE(windows::RemoveAllAnimations(Btn));
  EXPECT_FALSE(Btn->Down()) << "hover alone presses nothing";
  // Without animations the effect jumps to its end.
  windows::AnimationLevel = 0;
  MoveTo(10, 10);
  EXPECT_EQ(Btn->FXAmount(), FXFull);
  MoveTo(80, 10);
  EXPECT_EQ(Btn->FXAmount(), 0);
}

// The rates are high enough for one step to cover the whole range, so each press or Frame ends at
// 0 or FXFull. The test relies on the button being stay-down by default: the first click leaves it
// down and the second press lifts it.
TEST_F(QuickButtons, APressAnimatesAnOnPressEffectAndBlinkingTurnsItAtItsEnds) {
  Btn->SetFXType(FX_Blend);
  Btn->SetFXAttack(12288);
  Btn->SetFXRelease(12288);
  Btn->SetFXBlink(FX_BlinkOnPress);
  Show();
  MoveTo(10, 10);
  Press();
  EXPECT_EQ(Btn->FXAmount(), FXFull);
  // FXTarget is the direction the effect is heading. Blinking turns it in the same step that
  // reaches the end, so it is already false while the amount is still full.
  EXPECT_FALSE(Btn->FXTarget()) << "turned at the top while down";
  Frame();
  EXPECT_EQ(Btn->FXAmount(), 0);
  EXPECT_TRUE(Btn->FXTarget());
  Release();
  // With blinking left on, the effect would turn round again at the bottom and the amounts after
  // the second press would not settle.
  Btn->SetFXBlink(FX_NoBlink);
  // A toggle release keeps it down; a second click releases from the full effect.
  Press();
  EXPECT_FALSE(Btn->Down());
  EXPECT_EQ(Btn->FXAmount(), FXFull) << "released: from the full effect";
  Frame();
  EXPECT_EQ(Btn->FXAmount(), 0);
  Release();
}

// Both contacts arrive before the clock moves, so the finger is gone while the effect has yet to
// rise. It must still climb to the top and fall back by itself, without hover to hold it.
TEST_F(QuickButtons, ATouchTapFlashesAnOnOverEffectOnce) {
  Btn->SetFXType(FX_Blend);
  Btn->SetFXWhen(FX_OnOver);
  Btn->SetStayDown(false);
  Show();
  Btn->TouchContact(os::TOUCHEVENTF_DOWN, {5, 5});
  Btn->TouchContact(os::TOUCHEVENTF_UP, {5, 5});
  EXPECT_EQ(Joined(), "change 1, click 1, change 0, release 0");
  EXPECT_FALSE(Btn->Hot()) << "touch has no hover";
  int32_t top = 0, frames = 0;
  // The frames == 0 part lets the loop begin even if the effect has not started yet. After that it
  // runs until the amount is back at 0, or 400 frames at most. The amount is read before each
  // step, so the peak is seen before the next step lowers it.
  while (frames < 400 && (Btn->FXAmount() > 0 || frames == 0)) {
    top = std::max(top, Btn->FXAmount());
    Frame();
    ++frames;
  }
  EXPECT_EQ(top, FXFull) << "rose to the full effect";
  EXPECT_EQ(Btn->FXAmount(), 0) << "and fell back";
  EXPECT_FALSE(Btn->FXTarget());
}

// Animations are on here, so an amount of 0 straight after SetEnabled shows that disabling skips
// the release animation and does not merely run it quickly.
TEST_F(QuickButtons, DisablingADownButtonReleasesItAtOnce) {
  Btn->SetFXType(FX_Blend);
  Show();
  Btn->SetDownNow(true);
  EXPECT_EQ(Btn->FXAmount(), FXFull);
  Btn->SetEnabled(false);
  EXPECT_FALSE(Btn->Down());
  EXPECT_EQ(Btn->FXAmount(), 0) << "no animation";
  EXPECT_FALSE(Btn->FXTarget());
  MoveTo(10, 10);
  EXPECT_FALSE(Btn->Hot()) << "a disabled button is never hot";
}

// Down is the state set before the pointer enters and leaves; LitAfterLeave says whether the
// effect stays full once hover is over. HV_OnDown therefore needs two rows, one for each state.
struct THighVisibilityCase {
  THighVisibilityMode Mode;
  bool Down;
  bool LitAfterLeave;
};

TEST_F(QuickButtons, HighVisibilityKeepsTheEffectLitByItsMode) {
  const THighVisibilityCase cases[] = {
      {HV_Off, true, false}, {HV_Always, false, true}, {HV_OnDown, true, true}, {HV_OnDown, false, false}};
  // Effects jump to their end at level 0, so the amount after the leave message is the final one
  // and no frames are needed.
  windows::AnimationLevel = 0;
  Btn->SetFXType(FX_Blend);
  Btn->SetFXWhen(FX_OnOver);
  for (const THighVisibilityCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.Mode << " down " << c.Down);
    // The global setting and the button's mode must both ask for it. Each case is run again with
    // the setting off, and then even HV_Always falls dark.
    HighVisibilitySetting = true;
    Btn->SetHighVisibility(c.Mode);
    Btn->SetDownNow(c.Down);
    Btn->Perform(vcl::CM_MOUSEENTER, 0, 0);
    Btn->Perform(vcl::CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(Btn->FXAmount(), c.LitAfterLeave ? FXFull : 0);
    HighVisibilitySetting = false;
    Btn->Perform(vcl::CM_MOUSEENTER, 0, 0);
    Btn->Perform(vcl::CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(Btn->FXAmount(), 0) << "the setting off: hover alone decides";
  }
}

// ---- glyph cells

struct TCellCase {
  // The optional cells follow the normal one in the order down, disabled, hover, and a cell that
  // is not claimed takes no room. From index 1 all three give 2, 3 and 4, while hover alone gives
  // 2. A disabled button without its own cell shows the normal one.
  TTransBtnOptions Options;
  int32_t Normal, Down, Hot, Disabled;  // the strip cells drawn, ILIndex 1
};

const TCellCase CellCases[] = {
    {{}, 1, 1, 1, 1},
    {{tbHasDownGlyph}, 1, 2, 1, 1},
    {{tbHasDownGlyph, tbHasDisabledGlyph}, 1, 2, 1, 3},
    {{tbHasDownGlyph, tbHasDisabledGlyph, tbHasOnOverGlyph}, 1, 2, 4, 3},
    {{tbHasOnOverGlyph}, 1, 2, 2, 1},  // the hover cell stands in for the down cell
};

TEST_F(QuickButtons, TheGlyphCellFollowsTheStateAndTheOptions) {
  // Five 8 × 8 cells, each in its own colour.
  graphics::TDIBmp strip(40, 8, 32, true);
  // Cell i gets the blue value 0x10 * (i + 1), so a pixel tells which cell it came from.
  for (int32_t i = 0; i < 5; ++i)
    strip.FillRect(vcl::Rect(i * 8, 0, i * 8 + 8, 8), 0xFF000000u | 0x10u * static_cast<uint32_t>(i + 1));
  // Splits the 40 pixels into five cells of 8. The count belongs to the bitmap, so it is set
  // before the button gets the glyph.
  strip.ILCount = 5;
  Btn->SetOptions({});
  Btn->SetGlyph(&strip);
  Btn->SetILIndex(1);
  Btn->SetStayDown(false);
  EXPECT_EQ(Btn->Width(), 40) << "without tbAutoSize the size stays";
  Show();
  // Reads the middle of the button, where the glyph is drawn, and turns the colour back into a
  // cell number: blue 0x30 gives 3 - 1 = 2. This checks the painting itself, apart from what
  // StateCell reports.
  const auto drawn = [&] { return static_cast<int32_t>((At(20 + 20, 10 + 15) & 0xFF) / 0x10) - 1; };
  for (const TCellCase& c : CellCases) {
    SCOPED_TRACE(testing::Message() << "options " << c.Options.Bits());
    Btn->SetOptions(c.Options);
    // Root point (100, 90), off the button, so that hover does not count towards the normal cell.
    MoveTo(100 - 20, 80);
    EXPECT_EQ(Btn->StateCell(), c.Normal);
    EXPECT_EQ(drawn(), c.Normal);
    MoveTo(20, 15);
    EXPECT_EQ(Btn->StateCell(), c.Hot);
    Press();
    EXPECT_EQ(Btn->StateCell(), c.Down);
    EXPECT_EQ(drawn(), c.Down);
    Release();
    MoveTo(100 - 20, 80);
    Btn->SetEnabled(false);
    EXPECT_EQ(Btn->StateCell(), c.Disabled);
    Btn->SetEnabled(true);
  }
}

// Two cells in 48 pixels make the glyph 24 wide, and the button follows. The options are left at
// their defaults, which include tbAutoSize; the test above clears them to keep its size.
TEST_F(QuickButtons, ABitmapButtonTakesTheGlyphSizeWithAutoSize) {
  graphics::TDIBmp strip(48, 12, 32, true);
  strip.ILCount = 2;
  Btn->SetGlyph(&strip);
  EXPECT_EQ(Btn->GlyphWidth(), 24);
  EXPECT_EQ(Btn->GlyphHeight(), 12);
  EXPECT_EQ(Btn->Width(), 24);
  EXPECT_EQ(Btn->Height(), 12);
}

// Btn points to middle and middle to first, and only first has a glyph. Loaded follows the chain
// and brings the image index along with the bitmap: width 16 with two cells gives a glyph width of
// 8.
TEST_F(QuickButtons, TheGlyphComesFromTheEndOfTheSourceChainAndVectorStylesDropIt) {
  graphics::TDIBmp strip(16, 8, 32, true);
  strip.ILCount = 2;
  auto* first = new TQuickBtn(Root.get());
  first->SetGlyph(&strip);
  first->SetILIndex(1);
  auto* middle = new TQuickBtn(Root.get());
  middle->SetSourceButton(first);
  Btn->SetSourceButton(middle);
  Btn->Loaded();
  ASSERT_NE(Btn->GlyphIfAny(), nullptr);
  EXPECT_EQ(Btn->GlyphIfAny()->Width, 16);
  EXPECT_EQ(Btn->ILIndex(), 1);
  EXPECT_EQ(Btn->GlyphWidth(), 8);
  // Links between buttons are plain references to controls that can be freed in any order, so the
  // one that pointed here must be cleared and not left dangling.
  delete first;
  EXPECT_EQ(middle->SourceButton(), nullptr) << "a freed source is forgotten";
  Btn->SetStyle(graphics::FS_Sober);
  Btn->Loaded();
  EXPECT_EQ(Btn->GlyphIfAny(), nullptr);
}

// The 8 × 8 glyph is centred in the old 40 × 30 bounds at (20, 10): left 20 + 32 / 2 = 36, top 10
// + 22 / 2 = 21. HotRect is the old area seen from the new origin, so its left is 20 - 36 = -16
// and its right 60 - 36 = 24. The transparent option is gone after shrinking.
TEST_F(QuickButtons, ATransparentCaptionlessButtonShrinksToItsGlyphAndKeepsItsHotArea) {
  graphics::TDIBmp strip(8, 8, 32, true);
  Btn->SetOptions({tbTransparent});
  Btn->SetGlyph(&strip);
  Btn->SetCaption("x");
  Btn->Loaded();
  EXPECT_FALSE(Btn->Shrunk()) << "a caption keeps the size";
  Btn->SetCaption("");
  Btn->Loaded();
  EXPECT_TRUE(Btn->Shrunk());
  EXPECT_EQ(Btn->BoundsRect(), vcl::Rect(36, 21, 44, 29));
  EXPECT_EQ(Btn->HotRect(), vcl::Rect(-16, -11, 24, 19));
  EXPECT_FALSE(Btn->Transparent());
  EXPECT_FALSE(Btn->Options().Contains(tbTransparent));
}

// After loading a caption-less transparent button keeps its glyph unless its style draws a
// vector frame (or it is a vector check box); the frameless styles then shrink to the glyph.
struct TGlyphStyleCase {
  const char* Name;
  TBtnFrameStyle Style;
  bool CheckBox;
  bool Keeps;
};
// Found by gtest through the argument's namespace; it prints the case's name where a failure would
// otherwise show the raw bytes of the struct.
void PrintTo(const TGlyphStyleCase& C, std::ostream* Out) { *Out << C.Name; }
class GlyphStyles : public QuickButtons, public testing::WithParamInterface<TGlyphStyleCase> {};

TEST_P(GlyphStyles, KeepTheGlyphWithoutAVectorFrameAndShrinkToIt) {
  const TGlyphStyleCase& c = GetParam();
  // Held as the common base because the check-box case tests another control, placed over Btn with
  // the same bounds so that the same rectangles are expected.
  TCustomQuickBtn* b = Btn;
  if (c.CheckBox) {
    b = new TVectorCheckBox(nullptr);
    b->SetBounds(20, 10, 40, 30);
    b->SetParent(Root.get());
  }
  graphics::TDIBmp strip(8, 8, 32, true);
  b->SetOptions({tbTransparent});
  b->SetStyle(c.Style);
  b->SetGlyph(&strip);
  b->Loaded();
  EXPECT_EQ(b->GlyphIfAny() != nullptr, c.Keeps);
  EXPECT_EQ(b->Shrunk(), c.Keeps);
  // The second rectangle is the untouched starting bounds: a control that drops its glyph must
  // also keep its size.
  EXPECT_EQ(b->BoundsRect(), c.Keeps ? vcl::Rect(36, 21, 44, 29) : vcl::Rect(20, 10, 60, 40));
}
// FS_VectorTransparent appears twice on purpose: a plain button in that style keeps its glyph, and
// a check box does not.
INSTANTIATE_TEST_SUITE_P(
    Styles, GlyphStyles,
    testing::Values(TGlyphStyleCase{"bitmap", graphics::FS_Bitmap, false, true},
                    TGlyphStyleCase{"transparent", graphics::FS_Transparent, false, true},
                    TGlyphStyleCase{"vector transparent", graphics::FS_VectorTransparent, false, true},
                    TGlyphStyleCase{"first vector style", graphics::FS_Sober, false, false},
                    TGlyphStyleCase{"last vector style", graphics::FS_Pad2Color, false, false},
                    TGlyphStyleCase{"vector check box", graphics::FS_VectorTransparent, true, false}));

// ---- caption colours

struct TColorCase {
  const char* Name;
  TBtnFrameStyle Style;
  TTransBtnOptions Options;
  bool Down;
  // Matters only together with a highlight on a transparent style. The same value with FS_Sober
  // must give the computed highlight.
  TColor Extra;
  TColor Want;
};

// Color kFace (0x3E382D: darkened by 68 it is black), caption kCaption (0x8E887D); no effect
// type, so the amount is Down. The highlight is mix(caption, Color, 352/256) per channel.
const TColorCase ColorCases[] = {
    {"plain style", graphics::FS_Sober, {}, true, 0, kCaption},
    {"outline switch up", graphics::FS_SoberOutlineSwitch, {}, false, 0, kCaption},
    {"outline switch down", graphics::FS_SoberOutlineSwitch, {}, true, 0, kFace},
    {"pad up: the caption", graphics::FS_Pad, {}, false, 0, kCaption},
    {"pad down: Color darkened by 68", graphics::FS_Pad, {}, true, 0, 0x00000000},
    {"outline colour down: Color", graphics::FS_SoberOutlineColor, {}, true, 0, kFace},
    {"title bar lightened by 32", graphics::FS_TitleBar, {tbLightenCaption}, true, 0, 0x00202020},
    {"highlight pushes away from Color", graphics::FS_Sober, {tbHighlight}, true, 0, 0x00ACA69B},
    {"highlight up does nothing", graphics::FS_Sober, {tbHighlight}, false, 0, kCaption},
    {"highlight in the extra colour", graphics::FS_VectorTransparent, {tbHighlight}, true, kLime, kLime},
    {"extra colour only on transparent styles", graphics::FS_Sober, {tbHighlight}, true, kLime, 0x00ACA69B},
    {"down arrow highlights", graphics::FS_Sober, {tbDownArrow}, true, 0, 0x00ACA69B},
    {"but not on pads", graphics::FS_Pad, {tbDownArrow}, true, 0, 0x00000000},
};

// The highlight worked out for red: caption 0x7D = 125, Color 0x2D = 45, so 45 + (125 - 45) * 352
// / 256 = 155 = 0x9B, further from Color than the caption was. The title bar row first falls to
// black, as the pad does, and is then raised by 32 to 0x20 in each channel.
TEST_F(QuickButtons, TheCaptionColourFollowsTheStyleTheAmountAndTheHighlight) {
  Btn->SetColor(kFace);
  Btn->QuickFont()->SetColor(static_cast<int32_t>(kCaption));
  for (const TColorCase& c : ColorCases) {
    SCOPED_TRACE(c.Name);
    Btn->SetStyle(c.Style);
    Btn->SetOptions(c.Options);
    Btn->SetExtraColor(c.Extra);
    Btn->SetDownNow(c.Down);
    EXPECT_EQ(Btn->CaptionColor(), c.Want);
  }
}

TEST_F(QuickButtons, TheCaptionColourBlendsWithTheEffectAmount) {
  Btn->SetColor(0x00FF8000);
  Btn->QuickFont()->SetColor(0x00000080);
  Btn->SetStyle(graphics::FS_SoberOutlineColor);
  Btn->SetFXType(FX_Blend);
  // 192 per unit of time, slow enough for the first step to stop part of the way. The two
  // assertions below make sure of that, since a blend at either end would prove nothing.
  Btn->SetFXAttack(12288 / 64);
  Show();
  Btn->StartFX(true, false);
  const int32_t a = Btn->FXAmount();
  ASSERT_GT(a, 0);
  ASSERT_LT(a, FXFull);
  const float w = static_cast<float>(a) / FXFull;
  // A weight of 0 gives B, the caption, and 1 gives A, Color. The result is rounded to the nearest
  // whole number, so one cut off instead could differ by 1.
  const auto mix = [w](int A, int B) {
    return static_cast<TColor>(std::lround(static_cast<float>(B) + static_cast<float>(A - B) * w));
  };
  // The channels in TColor order: red unshifted, green up 8, blue up 16. Color 0x00FF8000 thus has
  // no red, while the caption has nothing but red.
  EXPECT_EQ(Btn->CaptionColor(), mix(0x00, 0x80) | mix(0x80, 0x00) << 8 | mix(0xFF, 0x00) << 16);
  // A stay-down hover button that is down counts as the full amount.
  Btn->SetFXWhen(FX_OnOver);
  Btn->SetDownNow(true);
  Btn->SetFXType(FX_None);
  Btn->SetFXType(FX_Blend);
  EXPECT_EQ(Btn->CaptionColor(), 0x00FF8000u);
}

// ---- the arrow glyph

struct TArrowCase {
  const char* Name;
  // In radians, counted counter-clockwise from the right. Screen y grows downwards, so up at 0.5 *
  // pi has DY = -1.
  float Angle;
  int DX, DY;  // towards the apex
};

TEST_F(QuickButtons, TheArrowGlyphPointsWhereItsAngleSays) {
  const float pi = 3.14159265f;
  const TArrowCase cases[] = {
      {"down", 1.5f * pi, 0, 1}, {"up", 0.5f * pi, 0, -1}, {"right", 0, 1, 0}, {"left", pi, -1, 0}};
  for (const TArrowCase& c : cases) {
    SCOPED_TRACE(c.Name);
    graphics::TDIB d(24, 24, 32, true);
    d.FillRect(vcl::Rect(0, 0, 24, 24), 0);
    DrawArrowGlyph(&d, 0xFFFFFFFF, 12, 1, true, 0, 12, 12, c.Angle, false);  // centred on pixel 12
    // The covered width across the arrow two pixels towards the apex and two away.
    const auto across = [&](int Offset) {
      // Counts pixels more than half covered along a line across the arrow. For a sideways arrow x
      // is fixed and t runs down the column; for an upright one y is fixed and t runs along the
      // row.
      int n = 0;
      for (int t = 0; t < 24; ++t) {
        const int x = c.DX ? 12 + c.DX * Offset : t, y = c.DY ? 12 + c.DY * Offset : t;
        n += (d.GetPixel(x, y) >> 24) > 0x80 ? 1 : 0;
      }
      return n;
    };
    EXPECT_GT(across(-2), 0);
    EXPECT_LT(across(2), across(-2)) << "narrow at the apex, wide at the wings";
    EXPECT_EQ(d.GetPixel(12 + c.DX * 9, 12 + c.DY * 9) >> 24, 0u) << "nothing beyond the apex";
  }
}

// ---- hit tests

TEST_F(QuickButtons, SolidFalseGivesNoHitAndARoundButtonHitsOnlyInsideItsShape) {
  // A square button with fully rounded corners is a circle of radius 17 around (17, 17). Point
  // (17, 1) is 16 from the centre and hits; (1, 1) is about 22.6 away and (32, 32) about 21.2, so
  // both miss.
  Btn->SetBounds(20, 10, 34, 34);
  Btn->SetStyle(graphics::FS_SoberOutlineSwitch);
  Btn->SetAllCorners(graphics::BC_Rounded_Full);
  const auto hit = [&](int X, int Y) { return Btn->Perform(vcl::CM_HITTEST, 0, os::MAKELPARAM(X, Y)) != 0; };
  EXPECT_TRUE(hit(1, 1)) << "the rectangle without PreciseHitTest";
  Btn->SetPreciseHitTest(true);
  EXPECT_TRUE(hit(17, 17));
  EXPECT_TRUE(hit(17, 1));
  EXPECT_TRUE(hit(2, 17));
  EXPECT_FALSE(hit(1, 1)) << "the corner lies outside the circle";
  EXPECT_FALSE(hit(32, 32));
  Btn->SetSolid(false);
  EXPECT_FALSE(hit(17, 17));
  // The pointer over a button without a hit finds the root.
  Btn->SetSolid(true);
  Show();
  // Takes root coordinates, hence the button's origin is added. A null result means no child was
  // hit and the root itself gets the pointer.
  EXPECT_EQ(Root->ControlAtPos({20 + 17, 10 + 17}, false), Btn);
  EXPECT_EQ(Root->ControlAtPos({20 + 1, 10 + 1}, false), nullptr);
}

// ---- the popup from the button

struct TPopupCase {
  const char* Name;
  TPopupAlign Align;
  // Which edge of the menu sits on the point. It moves the x below a button: 0 for left, 39 (width
  // - 1) for right, 20 (half the width) for centred.
  vcl::TPopupAlignment MenuAlign;
  bool Border;
  vcl::TPoint Want;  // client point
};

// The button is 40 × 30 of a classic style (FS_Plain), BorderStyleEx {bsxDouble}.
const TPopupCase PopupCases[] = {
    {"right", Popup_Right, vcl::paLeft, false, {40, 0}},
    {"right with border", Popup_Right, vcl::paLeft, true, {38, 1}},
    {"bottom", Popup_Bottom, vcl::paLeft, false, {0, 30}},
    {"bottom, menu right-aligned", Popup_Bottom, vcl::paRight, false, {39, 30}},
    {"bottom, menu centred, border", Popup_Bottom, vcl::paCenter, true, {20, 28}},
    {"left", Popup_Left, vcl::paLeft, false, {0, 30}},
    {"top with border", Popup_Top, vcl::paLeft, true, {1, 2}},
};

// The border rows show the point drawn in over the frame: on the right x goes from 40 to 38 and y
// from 0 to 1, and at the bottom y goes from 30 to 28.
TEST_F(QuickButtons, ThePopupOpensAtThePointOfItsAlignmentWithTheButtonDown) {
  TRecordingMenu menu(nullptr);
  Btn->SetPopupMenu(&menu);
  Btn->SetStyle(graphics::FS_Plain);
  Show();
  bool downWhileOpen = false;
  // The button is held down only during the popup, so this has to be sampled from inside it; after
  // the release it is up again.
  menu.WhileOpen = [&] { downWhileOpen = Btn->Down(); };
  for (const TPopupCase& c : PopupCases) {
    SCOPED_TRACE(c.Name);
    Btn->SetOptions(c.Border ? TTransBtnOptions{tbBorder} : TTransBtnOptions{});
    menu.Alignment = c.MenuAlign;
    Btn->SetPopupAlign(c.Align);
    MoveTo(10, 10);
    Press(kRight);
    Release(kRight);
    EXPECT_EQ(menu.Shown, 1) << "once: the context-menu message is answered";
    menu.Shown = 0;
    const vcl::TPoint want = Btn->ClientToScreen(c.Want);
    EXPECT_EQ(menu.PopupPoint().X, want.X);
    EXPECT_EQ(menu.PopupPoint().Y, want.Y);
    EXPECT_EQ(menu.PopupComponent.Get(), Btn);
    EXPECT_TRUE(downWhileOpen);
    EXPECT_FALSE(Btn->Down()) << "restored";
  }
  // BeforePopup moves the point; the quick menu hook takes the menu when it is there.
  Btn->BeforePopup = [](vcl::TObject*, vcl::TPoint& P) { P.X += 5; };
  TButtonPopupRequest seen{};
  // The hook captures nothing and reaches the local through this static. The pointer is assigned
  // separately because a static's initialiser runs only once, while seen is a new object on each
  // run.
  static TButtonPopupRequest* sink = nullptr;
  sink = &seen;
  QuickPopupShow = [](const TButtonPopupRequest& R) {
    *sink = R;
    // True tells the button that the menu has been dealt with, so the menu's own Popup is not
    // called and Shown stays 0.
    return true;
  };
  Btn->SetOptions({});
  menu.Alignment = vcl::paLeft;
  Btn->ShowButtonPopup(&menu, Popup_Bottom, 1);
  EXPECT_EQ(menu.Shown, 0);
  EXPECT_EQ(seen.Menu, &menu);
  // The left edge of the button plus the 5 that BeforePopup added, so the hook gets the point
  // after it was moved.
  EXPECT_EQ(seen.ScreenPos.X, Btn->ClientToScreen({5, 30}).X);
  EXPECT_EQ(seen.MinWidth, 40) << "flag bit 0: the menu is at least as wide as the button";
  EXPECT_FALSE(seen.TrackLeft);
}

// Corners count clockwise from the top left. A menu on the right touches corners 1 and 2: the
// rounded one turns square, but the arrow at 2 is a shape of its own and stays.
TEST_F(QuickButtons, FlatCornersOnPopupSquareTheMenuSideWhileOpenAndAPopupNormalMenuOpensOnRelease) {
  TRecordingMenu menu(nullptr);
  Btn->SetPopupMenu(&menu);
  Btn->SetStyle(graphics::FS_Sober);
  Btn->SetAllCorners(graphics::BC_Rounded_Medium);
  Btn->SetBottomRightCorner(graphics::BC_Arrow_Out_H);
  Btn->SetOptions({tbFlatCornersOnPopup});
  Show();
  std::vector<int> open;
  menu.WhileOpen = [&] {
    for (int i = 0; i < 4; ++i) open.push_back(Btn->Corner(i));
  };
  Btn->ShowButtonPopup(&menu, Popup_Right, 0);
  EXPECT_EQ(open, (std::vector<int>{graphics::BC_Rounded_Medium, graphics::BC_Square, graphics::BC_Arrow_Out_H,
                                    graphics::BC_Rounded_Medium}));
  EXPECT_EQ(Btn->TopRightCorner(), graphics::BC_Rounded_Medium) << "rounded again afterwards";
  // Popup_Normal: no press popup; the framework's context menu at the cursor.
  Btn->SetPopupAlign(Popup_Normal);
  menu.WhileOpen = nullptr;
  MoveTo(7, 8);
  Press(kRight);
  // Still the one popup from ShowButtonPopup above, so the press opened nothing. The second comes
  // with the release.
  EXPECT_EQ(menu.Shown, 1);
  Release(kRight);
  EXPECT_EQ(menu.Shown, 2);
  EXPECT_EQ(menu.PopupPoint().X, Btn->ClientToScreen({7, 8}).X);
}

struct TExtraPopupCase {
  const char* Name;
  vcl::TMouseButton PopupButton;
  uint32_t Press;  // headless button: 1 left, 3 right, 4 back (X1), 5 forward (X2)
  int Shown;
};

TEST_F(QuickButtons, TheExtraButtonsOpenThePopupWhenTheLeftButtonDoes) {
  // The back and forward buttons stand in for the left one only: they open the popup when
  // PopupButton is mbLeft and do nothing when it is mbRight. An extra button can also be chosen by
  // itself.
  const TExtraPopupCase cases[] = {
      {"left, X1", vcl::mbLeft, 4, 1},   {"left, X2", vcl::mbLeft, 5, 1},      {"left, left", vcl::mbLeft, 1, 1},
      {"right, X1", vcl::mbRight, 4, 0}, {"right, right", vcl::mbRight, 3, 1}, {"X2 itself", vcl::mbExtra2, 5, 1},
  };
  TRecordingMenu menu(nullptr);
  Btn->SetPopupMenu(&menu);
  Btn->SetStyle(graphics::FS_Plain);
  Btn->SetPopupAlign(Popup_Bottom);
  Show();
  for (const TExtraPopupCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Btn->SetPopupButton(c.PopupButton);
    menu.Shown = 0;
    MoveTo(10, 10);
    Press(c.Press);
    Release(c.Press);
    EXPECT_EQ(menu.Shown, c.Shown);
  }
}

// Text, channel by channel: 0x60, 0x70, 0x80 less 48 is 0x30, 0x40, 0x50, and doubling the value
// gives 0x60, 0x80, 0xA0. With 0xF0 throughout, darkening leaves 0xC0, whose double is past the
// top and stops at white.
TEST_F(QuickButtons, AnOwnPopupTakesItsColoursFromTheButton) {
  Btn->QuickFont()->SetColor(0x00607080);
  Btn->SetColor(0x00102030);
  TButtonPopupColors colors = ButtonPopupColors(Btn);
  EXPECT_EQ(colors.Text, 0x006080A0u) << "darkened by 48, then its value doubled";
  EXPECT_EQ(colors.Background, 0x0090A0B0u) << "Color lightened by 128";
  EXPECT_EQ(colors.DisabledOpacity, 0);
  Btn->SetShowDisabled(true);
  EXPECT_EQ(ButtonPopupColors(Btn).DisabledOpacity, 160);
  Btn->QuickFont()->SetColor(0x00F0F0F0);
  EXPECT_EQ(ButtonPopupColors(Btn).Text, 0x00FFFFFFu) << "the value stops at 1";
}

// ---- check boxes

TEST_F(QuickButtons, AVectorCheckBoxTogglesAndLightsItsLed) {
  auto* box = new TVectorCheckBox(nullptr);
  box->SetBounds(100, 40, 88, 31);
  box->SetCheckSize(17);
  box->SetOptions({tbDirectClick, tbHasDownGlyph, tbTransparent});
  box->SetParent(Root.get());
  Listen(box);
  EXPECT_TRUE(box->Transparent());
  EXPECT_EQ(box->ExtraColor(), vcl::clNone);
  Show();
  // The LED sits at the left (ttaBitmapRight), Spacing 4 in, centred vertically.
  const int32_t cx = 100 + 4 + 8, cy = 40 + 15;
  const uint32_t off = At(cx, cy + 3);
  // MoveTo works from Btn, so the pointer is placed through the box's own coordinates. Press then
  // delivers the waiting messages.
  const vcl::TPoint p = box->ClientToScreen({10, 10});
  headless::MovePointer({p.X, p.Y});
  Press();
  Release();
  EXPECT_TRUE(box->Checked());
  EXPECT_EQ(Joined(), "change 1, click 1, release 1");
  const uint32_t on = At(cx, cy + 3);
  EXPECT_NE(off, on);
  // Off: CheckOffColor 0x4B4841 (red 0x41); lit: CheckOnColor 0x2850E8 (red 0xE8).
  const auto red = [](uint32_t C) { return static_cast<int>((C >> 16) & 0xFF); };
  EXPECT_NEAR(red(off), 0x41, 24);
  EXPECT_GT(red(on), 0xC0);
  Press();
  Release();
  EXPECT_FALSE(box->Checked());
  EXPECT_EQ(box->Value(), 0);
}

// ---- form resources

struct TFormDeleter {
  // Forms are released through vcl::Free and not a plain delete. Held in a unique_ptr, the form
  // also goes when an assertion ends the test early.
  void operator()(vcl::TCustomForm* F) const { vcl::Free(F); }
};

TEST_F(QuickButtons, AFormResourceSetsThePublishedPropertiesAndWritesThemBack) {
  std::unique_ptr<TButtonTestForm, TFormDeleter> form(vcl::Construct<TButtonTestForm>(nullptr));
  // A missing component and one of the wrong class both give null here, and the assertion below
  // stops the test before any of the three is used.
  auto* inv = dynamic_cast<TQuickBtn*>(form->FindComponent("InvBtn"));
  auto* tab = dynamic_cast<TQuickBtn*>(form->FindComponent("TabBtn"));
  auto* am = dynamic_cast<TVectorCheckBox*>(form->FindComponent("AMBtn"));
  ASSERT_TRUE(inv && tab && am);
  EXPECT_EQ(inv->Style(), graphics::FS_SoberOutlineSwitch);
  EXPECT_EQ(inv->Options().Bits(),
            (TTransBtnOptions{tbDirectClick, tbHasDownGlyph, tbTransparent, tbTextCenterGlyph}).Bits());
  EXPECT_TRUE(inv->Transparent());
  EXPECT_EQ(inv->FXType(), FX_Blend);
  EXPECT_EQ(inv->FXWhen(), FX_OnOver);
  EXPECT_EQ(inv->ILIndex(), 26);
  EXPECT_EQ(inv->Spacing(), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(inv->Corner(i), graphics::BC_Rounded_Full);
  EXPECT_TRUE(inv->Down());
  EXPECT_EQ(inv->Value(), 1);
  EXPECT_EQ(inv->FXAmount(), FXFull) << "read down: the full effect without animation";
  EXPECT_FALSE(tab->Solid());
  EXPECT_EQ(tab->TopRightCorner(), graphics::BC_Arrow_Out_H);
  EXPECT_EQ(tab->BottomRightCorner(), graphics::BC_Arrow_Out_H);
  EXPECT_EQ(tab->TopLeftCorner(), graphics::BC_Square);
  EXPECT_EQ(tab->Color(), kFace);
  EXPECT_FALSE(tab->StayDown());
  EXPECT_EQ(am->CheckSize(), 17);
  EXPECT_EQ(am->CheckOffColor(), 0x00434039u);
  EXPECT_EQ(am->ExtraColor(), vcl::clNone);
  EXPECT_EQ(am->Style(), graphics::FS_VectorTransparent);
  EXPECT_EQ(am->GlyphIfAny(), nullptr);
  // The written text must equal the resource character for character, so a property written
  // needlessly, left out or out of order fails here. It is compared before the key press below,
  // which can change the button's state.
  EXPECT_EQ(vcl::WriteComponentText(form.get()), *vcl::FindFormResource("TButtonTestForm"));
  inv->Perform(vcl::CM_DIALOGCHAR, 'I', 0);
  EXPECT_EQ(form->Clicks, 1) << "OnClick bound to the form's method";
}

}  // namespace
