// The quick popup menus on the headless window system: the properties at three scales, the
// layout, keys, the mouse, the submenu timer on the stepped clock, clicks outside, host
// navigation, the choice arriving after the menu closed, the fade-out, and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "controls/MyTransBtn.h"
#include "controls/QuickControls.h"
#include "graphics/DIBmp.h"
#include "os/Headless.h"
#include "os/Input.h"
#include "os/Messages.h"
#include "vcl/Forms.h"
#include "windows/QuickDispMetrics.h"
#include "windows/QuickPopup.h"
#include "windows/QuickTimers.h"

namespace {

// Text and a number appended in place: GCC 12's optimised 32-bit build sees an overlap that
// is not there in "text" + std::to_string(n).
std::string Numbered(const char* Text, int Number) {
  std::string text = Text;
  text += std::to_string(Number);
  return text;
}

using namespace windows;
namespace headless = os::headless;
using vcl::TMenuItem;
using vcl::TPoint;
using vcl::TRect;

// A menu driven from the loop's idle time: each idle turn runs the next step; once the
// steps are done the menu is closed, so that no test can hang.
class QuickMenus : public testing::Test {
 protected:
  // The clock is switched to stepped time, so timers advance when a test calls Step; that is what
  // lets the hover tests below tell 299 ms from 300. The menu is made without an owner, which
  // leaves deleting it to TearDown.
  void SetUp() override {
    if (!headless::SetScreen(headless::DefaultScreen())) GTEST_SKIP() << "needs the headless window system";
    headless::Reset();
    headless::UseSteppedClock(true);
    StartQuickPopup();
    SavedLevel = AnimationLevel;
    Menu = new TQuickPopupMenu(nullptr);
    vcl::Application->OnIdle = [this](vcl::TObject*, bool& Done) {
      // Leaving Done false keeps the loop turning instead of waiting for input, so the next step
      // comes without an event to wake it.
      Done = false;
      // Steps stop as soon as no menu is open. Several tests rest on this: a step that sets a flag
      // after the closing input proves, by the flag staying unset, that the menu was gone.
      if (!TQuickPopupMenu::IsMenuOpen()) return;
      if (Next < Steps.size()) {
        // Next moves on before the step runs, because a step may open another menu whose loop
        // calls this handler again. Counting afterwards would run the same step a second time
        // inside itself, and would also spoil a Next that the step had set back to 0.
        ++Next;
        Steps[Next - 1]();
        return;
      }
      // Reached when the menu outlived its last step. Tests read RanOut to tell a menu that closed
      // by itself from one that had to be closed here.
      RanOut = true;
      TQuickPopupMenu::CloseOpenMenu();
    };
  }
  // The idle handler goes first because it captures this fixture and looks at the menu's state.
  // Menu may already be null here, when a test deleted it itself; delete accepts that.
  void TearDown() override {
    vcl::Application->OnIdle = nullptr;
    delete Menu;
    // Fading windows end by themselves.
    for (int i = 0; i < 200 && LiveMenuWindows() > 0; ++i) {
      // Up to 200 steps of 16 ms give a fade 3200 ms to finish, well beyond the roughly 830 ms it
      // takes. The bound keeps a window that never goes away from hanging the run; the check below
      // reports it instead.
      headless::Step(16);
      Pump();
    }
    SetAnimationLevel(SavedLevel);
    // The menu properties are shared by the whole process and the layout tests rescale them, so
    // the scale in use is applied again for whatever test comes next.
    if (QuickMenuProp()) QuickMenuProp()->ApplyScale(PopupMetrics->Factor);
    EXPECT_EQ(LiveMenuWindows(), 0) << "no window outlives its menu";
    EXPECT_EQ(headless::Grab(), 0u) << "the pointer is released";
    EXPECT_EQ(headless::KeyboardGrab(), 0u) << "the keyboard is released";
    headless::Reset();
  }

  // The item is owned by Menu even when it sits in a submenu, so it goes with the menu. Without a
  // Parent it lands at the top level. A caption of "-" gives a line and "-Text" a section heading,
  // as the layout test shows. The item is returned so that a caller can set one more property in
  // the same statement.
  TMenuItem* Add(const std::string& Caption, TMenuItem* Parent = nullptr) {
    auto* item = new TQuickMenuItem(Menu);
    item->SetCaption(Caption);
    (Parent ? Parent : Menu->Items())->Add(item);
    return item;
  }
  // The caption is recorded as given, ampersand included, so expectations compare with "&Bravo"
  // and not "Bravo".
  TMenuItem* AddClick(const std::string& Caption) {
    TMenuItem* item = Add(Caption);
    item->OnClick = [this, Caption](vcl::TObject*) { Clicked.push_back(Caption); };
    return item;
  }
  // Popup runs the menu's own loop and returns when the menu has closed, so steps may capture the
  // test's locals by reference. What a step wants to check about a window has to be copied out,
  // since the windows are closed afterwards. The chosen item's click has not arrived yet when this
  // returns; Pump delivers it.
  void Run(std::vector<std::function<void()>> S, TPoint At = {300, 200}) {
    Steps = std::move(S);
    Next = 0;
    Menu->Popup(At.X, At.Y);
  }
  static void Pump() { vcl::Application->ProcessMessages(); }
  static void Key(uint32_t VK) {
    headless::KeyDown(VK);
    headless::KeyUp(VK);
  }
  // Window 0 is the menu itself and window 1 its open submenu. The answer is null when fewer
  // windows are open, so a step that expects a submenu should be sure it has opened.
  TQuickPopupMenuWindow* W(int I = 0) const { return Menu->WindowCount() > I ? Menu->Window(I) : nullptr; }
  // The middle of an item of an open window, on the screen.
  TPoint Middle(int Window, int Index) const {
    // The rectangle is already in screen coordinates, as MoveTo needs. It is valid while the
    // window is open and depends on scrolling, so it is asked for in the step that uses it.
    const TRect r = Menu->Window(Window)->ItemScreenRect(Index);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  static void MoveTo(TPoint P) { headless::MovePointer({P.X, P.Y}); }
  static void Click(uint32_t Button = 1) {
    headless::Press(Button);
    headless::Release(Button);
  }

  TQuickPopupMenu* Menu = nullptr;
  std::vector<std::function<void()>> Steps;
  // Index of the step that runs at the next idle turn. Tests that open a menu without Run set
  // Steps and then put this back to 0 themselves.
  size_t Next = 0;
  // Run does not reset this, so once it is true it stays true for the rest of the test.
  bool RanOut = false;
  std::vector<std::string> Clicked;
  int32_t SavedLevel = 0;
};

TEST_F(QuickMenus, OpensAtThePointAndTheChosenItemsClickArrivesAfterTheMenuClosed) {
  AddClick("&Open");
  AddClick("&Save");
  bool openWhileClicked = true;
  // Replaces the handler AddClick gave the second item, so that the click can also note whether a
  // menu was still open at that moment.
  Menu->Items()->Items(1)->OnClick = [&](vcl::TObject*) {
    openWhileClicked = TQuickPopupMenu::IsMenuOpen();
    Clicked.push_back("Save");
  };
  TRect bounds;
  // Input made in one step is handled by the loop before the next idle turn, which is why the
  // index is read one step after the second key. From no selection the two presses go to item 0
  // and then item 1.
  Run({[&] { bounds = W()->BoundsRect(); }, [&] { Key(os::VK_DOWN); }, [&] { Key(os::VK_DOWN); },
       [&] { EXPECT_EQ(W()->CurrentIndex(), 1); }, [&] { Key(os::VK_RETURN); }});
  EXPECT_FALSE(RanOut);
  EXPECT_EQ(bounds.Left, 300);
  EXPECT_EQ(bounds.Top, 200);
  EXPECT_TRUE(Clicked.empty()) << "the click comes through the menu commands, after the loop";
  Pump();
  EXPECT_EQ(Clicked, (std::vector<std::string>{"Save"}));
  EXPECT_FALSE(openWhileClicked);
}

// ---- the properties at three scales

struct TPropCase {
  const char* Name;
  float Factor;
  const char* ItemFont;
  // Worked for a factor of 1.5: the item font is 11 × 1.5 = 16.5 and the section font 9 × 1.5 =
  // 13.5. The shortcut font is max(13.2, min(16.5, 14)) = 14. At factor 2 its lower bound wins
  // instead, 8.8 × 2 = 17.6.
  float ItemHeight, SectionHeight, ShortcutHeight, GlyphHeight, SmallGlyphHeight;
  // Gutter is checked against both the shown gutter and the shown arrow area, which share one
  // width. Margin stands for each entry of the margin array.
  int32_t Margin, Border, BarBreak, Gutter, GutterHidden, ArrowHidden, ImageGap, SectionInset, Thickness,
      SeparatorMargin, ShortcutGap;
};

class QuickMenuScales : public testing::TestWithParam<TPropCase> {};

TEST_P(QuickMenuScales, FontsAndSizesFollowTheScale) {
  const TPropCase& c = GetParam();
  TQuickMenuProp p;
  // A property object of the test's own is scaled, not the shared one, so nothing needs restoring.
  p.ApplyScale(c.Factor);
  EXPECT_EQ(p.ItemFont->Name, c.ItemFont);
  EXPECT_FLOAT_EQ(p.ItemFont->Height(), c.ItemHeight);
  EXPECT_FLOAT_EQ(p.DefaultItemFont->Height(), c.ItemHeight);
  EXPECT_FLOAT_EQ(p.DefaultItemFont->Params.Weight, 0.5f);
  EXPECT_FLOAT_EQ(p.SectionFont->Height(), c.SectionHeight);
  EXPECT_FLOAT_EQ(p.ShortcutFont->Height(), c.ShortcutHeight);
  EXPECT_FLOAT_EQ(p.ShortcutFont->Params.Italic, 0.75f);
  EXPECT_FLOAT_EQ(p.ImageGlyphFont->Height(), c.GlyphHeight);
  EXPECT_FLOAT_EQ(p.SmallGlyphFont->Height(), c.SmallGlyphHeight);
  for (int32_t m : p.Margins) EXPECT_EQ(m, c.Margin);
  EXPECT_EQ(p.BorderWidth, c.Border);
  EXPECT_EQ(p.BarBreakGap, c.BarBreak);
  EXPECT_EQ(p.GutterShown, c.Gutter);
  EXPECT_EQ(p.ArrowShown, c.Gutter);
  EXPECT_EQ(p.GutterHidden, c.GutterHidden);
  EXPECT_EQ(p.ArrowHidden, c.ArrowHidden);
  EXPECT_EQ(p.ImageGap, c.ImageGap);
  EXPECT_EQ(p.SectionInset, c.SectionInset);
  EXPECT_EQ(p.SeparatorThickness, c.Thickness);
  EXPECT_EQ(p.SeparatorMargin, c.SeparatorMargin);
  EXPECT_EQ(p.ShortcutGap, c.ShortcutGap);
  // Row heights come from the font's real line height rather than from the factor, so the table
  // cannot list them. nearbyint rounds halves to even in the default rounding mode; rounding them
  // away from zero could differ by a pixel.
  EXPECT_EQ(p.ItemHeight, static_cast<int32_t>(std::nearbyint(p.ItemFont->LineHeight() * 1.25)));
  EXPECT_EQ(p.SectionHeight, static_cast<int32_t>(std::nearbyint(p.SectionFont->LineHeight() * 1.25)));
}

// Heights 11x, 9x, max(8.8x, min(11x, 14)), 16·xm, 9·xm; x is at least 9/11, xm at least 1;
// halves round to even (4.5 → 4).
const TPropCase kPropCases[] = {
    {"Half", 0.5f, "P_Normal", 9, 9 * 9.0f / 11, 9, 16, 9, 2, 2, 1, 16, 3, 8, 8, 3, 1, 3, 22},
    {"One", 1, "P_Normal", 11, 9, 11, 16, 9, 2, 2, 1, 16, 3, 8, 8, 3, 1, 3, 22},
    {"OneAndAHalf", 1.5f, "P_Normal", 16.5f, 13.5f, 14, 24, 13.5f, 3, 2, 1, 24, 4, 12, 12, 4, 1, 4, 33},
    {"Two", 2, "P_NormalLight", 22, 18, 17.6f, 32, 18, 4, 3, 1, 32, 6, 16, 16, 6, 1, 6, 44},
};
// The case's name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Factors, QuickMenuScales, testing::ValuesIn(kPropCases),
                         [](const testing::TestParamInfo<TPropCase>& I) { return std::string(I.param.Name); });

TEST(QuickMenuColors, FollowTheBackgroundAndTheHighlight) {
  TQuickMenuProp p;
  // 13091513 = 0xC7C2B9, 7695454 = 0x756C5E; the mix truncates toward zero.
  EXPECT_EQ(p.BorderColor, 0x1F1A11u);
  EXPECT_EQ(p.HighlightText, 0xFDF4E6u);
  // mix(h, b, 110): b + (h − b) × 110 / 256 per channel.
  EXPECT_EQ(p.DisabledText, 0xA49E92u);
  // Worked for the value above: the first channel is 199 + (117 − 199) × 110 / 256 = 199 − 35 =
  // 164, which is 0xA4; the others come to 158 and 146. Rounding −35.2 down instead of toward zero
  // would give 163.
  EXPECT_EQ(p.SectionBackground, p.DisabledText);
  EXPECT_EQ(p.SectionText, 0xE8E2D6u);
  // This equals the same mix with a weight of 32: 199 − 10, 194 − 10 and 185 − 11.
  EXPECT_EQ(p.FaintColor, 0xBDB8AEu);
}

// ---- layout

class QuickMenuLayout : public QuickMenus, public testing::WithParamInterface<float> {};

TEST_P(QuickMenuLayout, ColumnsHeightsAndWidthsComeFromTheProperties) {
  // This changes the shared properties that the open menu reads; TearDown puts the scale back.
  QuickMenuProp()->ApplyScale(GetParam());
  const TQuickMenuProp& p = *QuickMenuProp();
  Add("&Open");
  Add("-");
  Add("-Section");
  Add("Check")->SetChecked(true);
  Add("Save &as")->ShortCut = vcl::TextToShortCut("Ctrl+S");
  // A break belongs to the item that starts the new column, so this item is the first of the
  // second column.
  Add("Right")->Break = vcl::mbBarBreak;
  // The hidden item stays in the window's list, which is why eight entries are expected and the
  // indices below still match the order of adding.
  Add("Hidden")->Visible = false;
  Add("Last")->Break = vcl::mbBreak;
  TQuickPopupMenuWindow* w = nullptr;
  std::vector<TMenuInfo> info;
  std::vector<TColumnInfo> columns;
  TRect bounds;
  // Everything is copied in the step because the window is gone once Run returns.
  Run({[&] {
    w = W();
    for (int i = 0; i < w->ItemCount(); ++i) info.push_back(w->Info(i));
    columns = w->Columns();
    bounds = w->BoundsRect();
  }});
  ASSERT_EQ(info.size(), 8u);
  ASSERT_EQ(columns.size(), 3u);
  // The first row starts below the border and the top margin. At factor 1 that is 2 + 2 = 4, and a
  // separator line takes 1 + 2 × 3 = 7 pixels.
  const int32_t b = p.BorderWidth, top = b + p.Margins[1];
  const int32_t line = p.SeparatorThickness + 2 * p.SeparatorMargin;
  // The rows stack without gaps. With item height H and section height S at factor 1, the tops are
  // 4, 4 + H, 11 + H, 11 + H + S and 11 + 2H + S.
  const int32_t tops[] = {top, top + p.ItemHeight, top + p.ItemHeight + line,
                          top + p.ItemHeight + line + p.SectionHeight, top + 2 * p.ItemHeight + line + p.SectionHeight};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(info[static_cast<size_t>(i)].Rect.Top, tops[i]) << i;
    EXPECT_EQ(info[static_cast<size_t>(i)].Column, 0);
  }
  // Separator is 1 for a plain line and 2 for a section heading with text.
  EXPECT_EQ(info[1].Separator, 1);
  EXPECT_EQ(info[2].Separator, 2);
  EXPECT_FALSE(info[1].Selectable);
  EXPECT_EQ(info[5].Rect.Top, top) << "a break starts a column at the top";
  EXPECT_EQ(info[5].Column, 1);
  EXPECT_EQ(info[7].Column, 2);
  // An invisible item gets an empty rectangle and takes no room in its column.
  EXPECT_TRUE(info[6].Rect.IsEmpty());
  // Gaps: a bar break takes the bar-break gap, a break the border, both plus the margins.
  EXPECT_EQ(columns[0].Gap, p.BarBreakGap + p.Margins[0] + p.Margins[2]);
  // The gap is kept with the column before the break. At factor 1 the bar break gives 1 + 2 + 2 =
  // 5 and the plain break 2 + 2 + 2 = 6.
  EXPECT_EQ(columns[1].Gap, b + p.Margins[0] + p.Margins[2]);
  // Each column is its widest item plus the gutter and the arrow area.
  int32_t w0 = 0;
  // These are the ordinary items of the first column. The line and the heading are left out of the
  // expected width, which holds as long as neither is wider than the item with the shortcut.
  for (int i : {0, 3, 4}) {
    const vcl::String caption = Menu->Items()->Items(i)->Caption();
    int32_t tw = 0, th = 0;
    p.ItemFont->Measure(caption, 4, tw, th);
    if (i == 4) {
      int32_t sw = 0;
      p.ShortcutFont->Measure("Ctrl+S", 0, sw, th);
      // A shortcut adds its own width, measured in its own font, and a gap between it and the
      // caption.
      tw += sw + p.ShortcutGap;
    }
    // One more pixel is added to the measured text of an item.
    w0 = std::max(w0, tw + 1);
  }
  EXPECT_EQ(columns[0].Width, w0 + p.GutterShown + p.ArrowShown);
  EXPECT_EQ(info[0].Rect.Left, b + p.Margins[0]);
  EXPECT_EQ(info[5].Rect.Left, info[0].Rect.Left + columns[0].Width + columns[0].Gap);
  // Both borders and outer margins, then the columns with the gaps between them. The last column
  // has no gap after it, so columns[2] adds its width alone.
  const int32_t total = 2 * b + p.Margins[0] + p.Margins[2] + columns[0].Width + columns[0].Gap + columns[1].Width +
                        columns[1].Gap + columns[2].Width;
  EXPECT_EQ(bounds.Width(), total);
  // The first column is the tallest, so the bottom of its fifth row, plus the bottom margin and
  // the border, sets the window's height.
  EXPECT_EQ(bounds.Height(), tops[4] + p.ItemHeight + p.Margins[3] + b);
}

INSTANTIATE_TEST_SUITE_P(Factors, QuickMenuLayout, testing::Values(1.0f, 1.5f, 2.0f),
                         [](const testing::TestParamInfo<float>& I) {
                           // A test name may not hold a decimal point, so the factor is given in
                           // tenths: 1.5 becomes "x15".
                           return Numbered("x", static_cast<int>(I.param * 10));
                         });

TEST_F(QuickMenus, ATallMenuWrapsIntoColumnsAndKeepsToTheWorkArea) {
  for (int i = 0; i < 1000; ++i) Add(Numbered("Item number ", i));
  TRect bounds;
  size_t columns = 0;
  int32_t last = 0, scroll = 0;
  bool shown = false, inView = false;
  Run({[&] {
         bounds = W()->BoundsRect();
         columns = W()->Columns().size();
         shown = W()->ScrollBarShown();
       },
       [&] { Key(os::VK_END); },
       [&] {
         // End was pressed in the step before, so the selection and the scrolling it caused can be
         // read now. bounds is from the first step, which is enough because only the columns move.
         last = W()->CurrentIndex();
         scroll = W()->ScrollOffset();
         const TRect r = W()->ItemScreenRect(last);
         inView = r.Left >= bounds.Left && r.Right <= bounds.Right;
       }},
      {1800, 900});
  const int32_t b = QuickMenuProp()->BorderWidth;
  // The work area is 1920 × 1040: usable height 1040 − 13 − 2b, the scroll bar's 17 taken off.
  const int32_t perColumn = (1040 - 13 - 2 * b - 17 + 1 - QuickMenuProp()->Margins[1] - QuickMenuProp()->Margins[3]) /
                            QuickMenuProp()->ItemHeight;
  // Division rounded up, so that a partly filled last column counts. If 41 items fit, (1000 + 40)
  // / 41 gives 25 columns, the last holding 16.
  EXPECT_EQ(columns, static_cast<size_t>((1000 + perColumn - 1) / perColumn));
  EXPECT_TRUE(shown) << "wider than the work area";
  // The screen is 1920 wide and the menu stops one pixel short of it on both sides.
  EXPECT_EQ(bounds.Width(), 1918);
  EXPECT_GE(bounds.Left, 1);
  // With a border of 2 this limit is 1 + 1040 − 13 − 4 = 1024.
  EXPECT_LE(bounds.Bottom, 1 + 1040 - 13 - 2 * b);
  EXPECT_EQ(last, 999);
  EXPECT_GT(scroll, 0);
  EXPECT_TRUE(inView) << "keyboard selection scrolls the item into view";
}

TEST_F(QuickMenus, AMenuNearTheScreensEdgesIsShiftedOntoTheWorkArea) {
  Add("One");
  Add("Two");
  TRect bounds;
  // The point is 5 pixels from both the right and the lower edge of the work area, so the menu
  // cannot fit there and has to move in both directions.
  Run({[&] { bounds = W()->BoundsRect(); }}, {1915, 1035});
  const int32_t b = QuickMenuProp()->BorderWidth;
  EXPECT_EQ(bounds.Right, 1 + 1918);
  EXPECT_EQ(bounds.Bottom, 1 + 1040 - 13 - 2 * b);
}

// ---- keys

struct TKeyCase {
  const char* Name;
  // One key is pressed per idle turn, so each press meets the selection the one before it left.
  std::vector<uint32_t> Keys;
  int32_t Current;  // after the keys
};

class QuickMenuKeys : public QuickMenus, public testing::WithParamInterface<TKeyCase> {};

// Items: 0 A, 1 line, 2 B (disabled), 3 C, 4 D, 5 section, 6 E, 7 F: five selectable.
TEST_P(QuickMenuKeys, MoveTheSelectionOverSelectableItems) {
  Add("A");
  Add("-");
  Add("B")->Enabled = false;
  Add("C");
  Add("D");
  Add("-Part");
  Add("E");
  Add("F");
  // No case expects −2, so a menu that closes before the last step fails the comparison.
  int32_t current = -2;
  std::vector<std::function<void()>> steps;
  // The key is captured by value because the step runs long after the loop variable is gone.
  for (uint32_t k : GetParam().Keys) steps.push_back([k] { Key(k); });
  steps.push_back([&] { current = W()->CurrentIndex(); });
  Run(steps);
  EXPECT_EQ(current, GetParam().Current);
}

// The selectable items are 0, 3, 4, 6 and 7. Page Down from item 0 takes eight steps round these
// five, which is the same as three forward: item 6. Page Up takes eight back, the same as three
// back: 7, 6, then item 4.
const TKeyCase kKeyCases[] = {
    {"DownFromNoneTakesTheFirst", {os::VK_DOWN}, 0},
    {"UpFromNoneTakesTheLast", {os::VK_UP}, 7},
    {"DownSkipsLinesAndDisabledItems", {os::VK_DOWN, os::VK_DOWN}, 3},
    {"DownSkipsSections", {os::VK_DOWN, os::VK_DOWN, os::VK_DOWN, os::VK_DOWN}, 6},
    {"DownWraps", {os::VK_END, os::VK_DOWN}, 0},
    {"Home", {os::VK_UP, os::VK_HOME}, 0},
    {"End", {os::VK_END}, 7},
    {"PageDownMovesEightStepsWrapping", {os::VK_DOWN, os::VK_NEXT}, 6},
    {"PageUpMovesEightStepsWrapping", {os::VK_DOWN, os::VK_PRIOR}, 4},
};
INSTANTIATE_TEST_SUITE_P(Keys, QuickMenuKeys, testing::ValuesIn(kKeyCases),
                         [](const testing::TestParamInfo<TKeyCase>& I) { return std::string(I.param.Name); });

TEST_F(QuickMenus, EscapeClosesTheMenuAndEnterChoosesTheCurrentItem) {
  AddClick("One");
  Run({[&] { Key(os::VK_ESCAPE); }});
  EXPECT_FALSE(RanOut);
  // Without this a click wrongly queued by Escape would go unseen, since clicks arrive with the
  // message loop.
  Pump();
  EXPECT_TRUE(Clicked.empty());
  // The same menu object is opened a second time; a closed menu can be used again.
  Run({[&] { Key(os::VK_DOWN); }, [&] { Key(os::VK_RETURN); }});
  Pump();
  EXPECT_EQ(Clicked, (std::vector<std::string>{"One"}));
}

TEST_F(QuickMenus, ALetterMatchingTwoItemsSelectsTheNextAndOneMatchingOnceChoosesIt) {
  AddClick("&Alpha");
  AddClick("&Apple");
  AddClick("&Bravo");
  AddClick("Charlie");  // no accelerator: its first letter counts
  int32_t afterA = -1, afterSecondA = -1;
  // The first A takes item 0 and the second moves on to item 1. The menu must still be open at
  // both reads, since each read is a step of its own.
  Run({[&] { Key('A'); }, [&] { afterA = W()->CurrentIndex(); }, [&] { Key('A'); },
       [&] { afterSecondA = W()->CurrentIndex(); }, [&] { Key(os::VK_ESCAPE); }});
  EXPECT_EQ(afterA, 0);
  EXPECT_EQ(afterSecondA, 1);
  Pump();
  EXPECT_TRUE(Clicked.empty()) << "two matches select without choosing";
  // One key is the whole script. If the letter only selected the item, the steps would run out,
  // the menu would be closed from outside and no click would follow.
  Run({[&] { Key('B'); }});
  Pump();
  EXPECT_EQ(Clicked, (std::vector<std::string>{"&Bravo"}));
  Run({[&] { Key('C'); }});
  Pump();
  EXPECT_EQ(Clicked.back(), "Charlie");
}

// Down selects the item with the submenu, Right opens it as a second window, and from then on the
// keys go to that window. Left closes it and leaves the parent menu open.
TEST_F(QuickMenus, RightOpensASubmenuAndLeftClosesIt) {
  TMenuItem* sub = Add("Sub");
  Add("Inner 1", sub);
  AddClick("Other");
  int32_t open = 0, closed = 0, inner = -1;
  Run({[&] { Key(os::VK_DOWN); }, [&] { Key(os::VK_RIGHT); },
       [&] {
         open = Menu->WindowCount();
         Key(os::VK_DOWN);
       },
       [&] {
         inner = W(1)->CurrentIndex();
         Key(os::VK_LEFT);
       },
       [&] { closed = Menu->WindowCount(); }});
  EXPECT_EQ(open, 2);
  EXPECT_EQ(inner, 0);
  EXPECT_EQ(closed, 1);
}

TEST_F(QuickMenus, ASubmenuOpeningUnderThePointerHighlightsTheItemThere) {
  TMenuItem* sub = Add("Sub");
  for (int i = 0; i < 4; ++i) Add(Numbered("Inner ", i), sub);
  TPoint third;
  // −2 means that the last step did not run and −3 that the submenu was not open, so a failure
  // shows which of the two happened.
  int32_t current = -2;
  Run({[&] { Key(os::VK_DOWN); }, [&] { Key(os::VK_RIGHT); },
       [&] {
         // Where the submenu's third item shows; the pointer goes there while it is closed.
         third = Middle(1, 2);
         // The submenu's place had to be measured while it was open. It is closed now so that the
         // pointer can move there without hovering over it, and reopening it by key then finds the
         // pointer already in place.
         Key(os::VK_LEFT);
       },
       [&] { MoveTo(third); }, [&] { Key(os::VK_RIGHT); }, [] {},
       [&] { current = Menu->WindowCount() > 1 ? W(1)->CurrentIndex() : -3; }});
  EXPECT_EQ(current, 2) << "without the pointer moving";
}

TEST_F(QuickMenus, TheWindowActiveAtOpeningIsActiveAgainAfterASubmenuOpens) {
  auto* host = vcl::Construct<vcl::TForm>(vcl::Application);
  auto* other = vcl::Construct<vcl::TForm>(vcl::Application);
  host->SetBounds(100, 100, 300, 200);
  other->SetBounds(900, 100, 300, 200);
  host->Show();
  other->Show();
  Pump();
  // The host is made active explicitly, because the form shown last would otherwise be the likely
  // one to be remembered at opening.
  os::SetActiveWindow(host->Handle());
  TMenuItem* sub = Add("Sub");
  Add("Inner", sub);
  // The parent item's click (run as its submenu opens) activates another window.
  sub->OnClick = [other](vcl::TObject*) { os::SetActiveWindow(other->Handle()); };
  // The active window is read while the submenu is open, a step after the click handler activated
  // the other form.
  os::HWND active = 0;
  Run({[&] { Key(os::VK_DOWN); }, [&] { Key(os::VK_RIGHT); }, [&] { active = os::GetActiveWindow(); }});
  EXPECT_EQ(active, host->Handle());
  vcl::Free(other);
  vcl::Free(host);
}

// ---- host navigation

struct THostCase {
  int32_t Code, Value;
  bool Answer;
  int32_t Current;  // from item 1 current (−1: the menu closed)
};

class QuickMenuHost : public QuickMenus, public testing::WithParamInterface<THostCase> {};

TEST_P(QuickMenuHost, CodesBecomeKeys) {
  const THostCase& c = GetParam();
  Add("A");
  Add("B");
  Add("C");
  // Starting with the opposite of the expected answer makes a step that did not run count as a
  // failure.
  bool answer = !c.Answer;
  // The last step is skipped when the menu has closed, so the value stays −2. That is what the
  // table expects for code 11, which closes the menu.
  int32_t current = -2;
  Run({[&] { Key(os::VK_DOWN); }, [&] { Key(os::VK_DOWN); },
       [&] { answer = TQuickPopupMenu::HandleHostNavigation(c.Code, c.Value); },
       [&] { current = W() ? W()->CurrentIndex() : -1; }});
  EXPECT_EQ(answer, c.Answer);
  EXPECT_EQ(current, c.Current);
}

// Three items, the middle one current. The sign of the value matters for code 1, where −1 goes
// back to item 0. A value of 0 is accepted without moving anything, as for codes 7 and 13. Codes 2
// and 99 answer false and leave the selection alone.
const THostCase kHostCases[] = {
    {0, 1, true, 2},  {1, -1, true, 0},  {3, 2, true, 2},  {7, 0, true, 1},  {13, 1, true, 0},
    {40, 1, true, 0}, {14, 1, true, 2},  {41, 1, true, 2}, {13, 0, true, 1}, {11, 1, true, -2},
    {2, 1, false, 1}, {99, 1, false, 1}, {42, 1, true, 1}, {43, 1, true, 1},
};
INSTANTIATE_TEST_SUITE_P(Codes, QuickMenuHost, testing::ValuesIn(kHostCases),
                         [](const testing::TestParamInfo<THostCase>& I) {
                           // A minus sign is not allowed in a test name, so the sign becomes a
                           // word. The value is part of the name because code 13 occurs twice.
                           return Numbered("Code", I.param.Code) + (I.param.Value < 0 ? "Back" : "Value") +
                                  std::to_string(std::abs(I.param.Value));
                         });

TEST_F(QuickMenus, HostNavigationAnswersFalseWithNoMenuOpenAndEnterChooses) {
  // Both codes are accepted while a menu is open, so false here comes from there being none.
  EXPECT_FALSE(TQuickPopupMenu::HandleHostNavigation(0, 1));
  EXPECT_FALSE(TQuickPopupMenu::HandleHostNavigation(10, 1));
  AddClick("A");
  Run({[&] { TQuickPopupMenu::HandleHostNavigation(0, 1); },
       [&] { EXPECT_TRUE(TQuickPopupMenu::HandleHostNavigation(10, 1)); }});
  Pump();
  EXPECT_EQ(Clicked, (std::vector<std::string>{"A"}));
}

// ---- the mouse

TEST_F(QuickMenus, AClickOnAnItemChoosesIt) {
  AddClick("One");
  AddClick("Two");
  int32_t hovered = -1;
  // Hovering alone makes the item current; the click then chooses it. The hover is read in a step
  // of its own, before the click closes the menu.
  Run({[&] { MoveTo(Middle(0, 1)); }, [&] { hovered = W()->CurrentIndex(); }, [&] { Click(); }});
  EXPECT_EQ(hovered, 1);
  Pump();
  EXPECT_EQ(Clicked, (std::vector<std::string>{"Two"}));
}

// The right press that opened a context menu: its release does not choose, unless the
// pointer went more than 16 pixels away first.
TEST_F(QuickMenus, TheReleaseOfTheOpeningPressChoosesOnlyAfterAMove) {
  AddClick("One");
  AddClick("Two");
  AddClick("Three");
  // The control the press opened the menu from.
  auto* knob = vcl::Construct<vcl::TForm>(vcl::Application);
  // The form lies under the point of the press at 305,205, so the right press has a window to go
  // to before the menu opens at 300,200.
  knob->SetBounds(250, 150, 400, 400);
  knob->Show();
  Pump();
  // In the first pass the pointer stays close to the press and the release must do nothing. In the
  // second it goes to the third item and the release must choose it.
  for (bool far : {false, true}) {
    Clicked.clear();
    MoveTo({305, 205});
    headless::Press(3);
    Pump();
    bool openAfterRelease = false;
    Run({[&] {
           const TRect r = W()->ItemScreenRect(far ? 2 : 0);
           // The near case uses x = 310, 5 pixels from the press, instead of the item's middle,
           // which could be more than 16 pixels away in a wide menu.
           MoveTo({far ? (r.Left + r.Right) / 2 : 310, (r.Top + r.Bottom) / 2});
         },
         [&] { headless::Release(3); }, [&] { openAfterRelease = TQuickPopupMenu::IsMenuOpen(); }},
        {300, 200});
    Pump();
    if (far) {
      EXPECT_EQ(Clicked, (std::vector<std::string>{"Three"}));
    } else {
      // The menu survived the release and was closed because the steps ran out, so no click may
      // have arrived.
      EXPECT_TRUE(openAfterRelease);
      EXPECT_TRUE(Clicked.empty());
    }
  }
  vcl::Free(knob);
}

// A quick click (a tap): its press and release come in together, and the press opens the
// menu under the pointer. The release, read after the menu opened, does not choose.
TEST_F(QuickMenus, TheReleaseOfAQuickClickThatOpenedTheMenuDoesNotChoose) {
  AddClick("One");
  AddClick("Two");
  auto* form = vcl::Construct<vcl::TForm>(vcl::Application);
  form->SetBounds(250, 150, 400, 400);
  form->Show();
  Pump();
  bool openAfterRelease = false;
  form->OnMouseDown = [&](vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, int32_t, int32_t) {
    // The step runs at an idle turn, when the queued release has been read. It sets the flag only
    // if the menu is still open by then.
    Steps = {[&] { openAfterRelease = true; }};
    Next = 0;
    // The corner is 5 pixels up and left of the pointer, so the menu opens beneath it and the
    // release falls inside the menu.
    Menu->Popup(295, 195);
  };
  MoveTo({300, 200});
  Pump();
  // Press and release are both queued before the messages are processed. The press handler starts
  // the menu's loop, and so it is that loop which reads the release.
  Click();
  Pump();
  EXPECT_TRUE(openAfterRelease);
  EXPECT_TRUE(Clicked.empty());
  vcl::Free(form);
}

TEST_F(QuickMenus, ASubmenuOpensAfter300MsOfHoverAndAnItemWithoutOneClosesItAfter450) {
  TMenuItem* sub = Add("Sub");
  Add("Inner", sub);
  Add("Plain");
  std::vector<int32_t> counts;
  const auto count = [&] { counts.push_back(Menu->WindowCount()); };
  // Each pair of steps stops 1 ms short of the limit and then reaches it. At 299 ms there is one
  // window and at 300 two; after moving to the plain item there are still two at 449 ms and one at
  // 450.
  Run({[&] { MoveTo(Middle(0, 0)); }, [&] { headless::Step(299); }, count, [&] { headless::Step(1); }, count,
       [&] { MoveTo(Middle(0, 1)); }, [&] { headless::Step(449); }, count, [&] { headless::Step(1); }, count});
  EXPECT_EQ(counts, (std::vector<int32_t>{1, 2, 2, 1}));
}

TEST_F(QuickMenus, ASubmenuThatWouldCoverItsParentOpensOnTheOtherSide) {
  TMenuItem* sub = Add("A submenu with a long caption");
  Add("Inner", sub);
  TRect item, child;
  Run({[&] { Key(os::VK_DOWN); }, [&] { Key(os::VK_RIGHT); },
       [&] {
         item = W(0)->ItemScreenRect(0);
         child = W(1)->BoundsRect();
       }},
      {1850, 300});
  // The submenu may overlap its parent by its border, so the border is taken off before comparing
  // with the item's left edge.
  EXPECT_LE(child.Right - QuickMenuProp()->BorderWidth, item.Left) << "left of the parent at the right edge";
  EXPECT_GT(child.Width(), 0);
}

TEST_F(QuickMenus, RightClickingANoCloseItemRunsItAndKeepsTheMenuOpen) {
  TMenuItem* stay = AddClick("Stay");
  // The cast holds because Add makes every item as a TQuickMenuItem.
  static_cast<TQuickMenuItem*>(stay)->Flags = {qmfNoClose};
  bool open = false;
  size_t clicks = 0;
  Run({[&] { MoveTo(Middle(0, 0)); }, [&] { Click(3); }, [] {},
       [&] {
         open = TQuickPopupMenu::IsMenuOpen();
         // The count is taken inside the menu's loop, so a 1 here means the command was delivered
         // without waiting for the menu to close.
         clicks = Clicked.size();
       },
       [&] { Click(1); }});
  EXPECT_TRUE(open);
  EXPECT_EQ(clicks, 1u) << "the command ran while the menu stayed";
  Pump();
  EXPECT_EQ(Clicked.size(), 2u) << "a left click closes as usual";
}

// A form that counts the presses it receives.
class TPressForm : public vcl::TForm {
 public:
  using vcl::TForm::TForm;
  void Dispatch(vcl::TMessage& Message) override {
    // Counted before the form handles the message. Left presses in the client area are the ones
    // that arrive as this message, so moves and releases do not count.
    if (Message.Msg == os::WM_LBUTTONDOWN) ++Presses;
    vcl::TForm::Dispatch(Message);
  }
  int Presses = 0;
};

struct TOutsideCase {
  const char* Name;
  TQuickPopupOptions Options;
  // True when the click lands on the form set as the menu's PopupComponent, false for the other
  // form.
  bool OnComponent;
  // Presses the clicked form is expected to receive.
  int Presses;
};

class QuickMenuOutside : public QuickMenus, public testing::WithParamInterface<TOutsideCase> {};

TEST_P(QuickMenuOutside, AClickOutsideClosesTheMenuAndGoesThroughAsTheOptionsSay) {
  const TOutsideCase& c = GetParam();
  auto* other = vcl::Construct<TPressForm>(vcl::Application);
  auto* owner = vcl::Construct<TPressForm>(vcl::Application);
  other->SetBounds(900, 500, 200, 200);
  owner->SetBounds(1200, 500, 200, 200);
  other->Show();
  owner->Show();
  Pump();
  AddClick("One");
  Menu->Options = c.Options;
  Menu->PopupComponent = owner;
  // This turns true when the menu outlives the click, since the step that sets it does not run
  // once the menu is closed. The test therefore expects false.
  bool closed = false;
  Run({[&] {
         // The first point is in the middle of the owner form and the second in the middle of the
         // other form; both are well away from the menu at 300,200.
         MoveTo(c.OnComponent ? TPoint{1300, 600} : TPoint{1000, 600});
       },
       [&] { Click(); }, [&] { closed = true; }});
  EXPECT_FALSE(closed) << "the press closed the menu";
  Pump();
  EXPECT_EQ((c.OnComponent ? owner : other)->Presses, c.Presses);
  EXPECT_TRUE(Clicked.empty());
  vcl::Free(other);
  vcl::Free(owner);
}

// By default a click elsewhere closes the menu and still reaches the window it hit, but one on the
// popup component is swallowed. poEatClicks swallows the first kind too, and poClickAnyOutside
// lets the second kind through.
const TOutsideCase kOutsideCases[] = {
    {"GoesThroughElsewhere", {}, false, 1},
    {"IsEatenWithTheOption", {poEatClicks}, false, 0},
    {"OnThePopupComponentOnlyCloses", {}, true, 0},
    {"ReachesThePopupComponentWithClickAnyOutside", {poClickAnyOutside}, true, 1},
};
INSTANTIATE_TEST_SUITE_P(Options, QuickMenuOutside, testing::ValuesIn(kOutsideCases),
                         [](const testing::TestParamInfo<TOutsideCase>& I) { return std::string(I.param.Name); });

TEST_F(QuickMenus, TheWheelMovesTheSelectionAndThePointerOntoIt) {
  Add("One");
  Add("Two");
  Add("Three");
  int32_t current = -1;
  TPoint pointer;
  TRect item;
  // One notch down moves the selection from the first item to the second. The pointer is moved
  // along with it, so that the item under the mouse and the selected one stay the same.
  Run({[&] { MoveTo(Middle(0, 0)); }, [&] { headless::Wheel(-1); },
       [&] {
         current = W()->CurrentIndex();
         item = W()->ItemScreenRect(current);
         os::POINT p{};
         os::GetCursorPos(&p);
         pointer = {p.x, p.y};
       }});
  EXPECT_EQ(current, 1);
  EXPECT_EQ(pointer.Y, (item.Top + item.Bottom) / 2);
}

// ---- opacity and the fade-out

TEST_F(QuickMenus, TheChosenItemFadesOutAfterTheMenuClosed) {
  // The fade needs the animation level raised; TearDown restores the level that SetUp saved.
  SetAnimationLevel(2);
  AddClick("One");
  ASSERT_EQ(MenuFadingMode(), 2) << "the headless screen composes";
  Run({[&] { Key(os::VK_DOWN); }, [&] { Key(os::VK_RETURN); }});
  EXPECT_EQ(LiveMenuWindows(), 1) << "the faded item's window lives on";
  Pump();
  EXPECT_EQ(Clicked.size(), 1u);
  int32_t frames = 0;
  // The menu is closed and the fade runs on timers, so the test alternates between stepping the
  // clock by a frame and processing messages.
  while (LiveMenuWindows() > 0 && frames < 200) {
    headless::Step(16);
    Pump();
    ++frames;
  }
  EXPECT_EQ(LiveMenuWindows(), 0);
  // Opacity (5001^(1 − t / 1152) − 1) × 251 / 5000 rounds to 0 after about 830 ms.
  EXPECT_GE(frames * 16, 780);
  // In the formula above, 816 ms gives about 0.55, which still rounds to 1, and 832 ms about 0.48,
  // which rounds to 0. That is 52 frames; the limits allow 49 to 55.
  EXPECT_LE(frames * 16, 880);
  SetAnimationLevel(0);
  Run({[&] { Key(os::VK_DOWN); }, [&] { Key(os::VK_RETURN); }});
  Pump();
  EXPECT_EQ(LiveMenuWindows(), 0) << "nothing fades at animation level 0";
}

TEST_F(QuickMenus, WindowsBehindTheOneUnderTheMouseGetMoreTransparent) {
  TMenuItem* sub = Add("Sub");
  Add("Inner", sub);
  float first = 0, second = 0;
  Run({[&] { Key(os::VK_DOWN); }, [&] { Key(os::VK_RIGHT); }, [&] { MoveTo(Middle(1, 0)); },
       [&] {
         first = W(0)->TargetOpacity();
         second = W(1)->TargetOpacity();
       }});
  const TQuickMenuProp& p = *QuickMenuProp();
  EXPECT_EQ(second, static_cast<float>(p.BaseOpacity));
  // The pointer is over the submenu, so the parent is one window behind and loses one opacity
  // step.
  EXPECT_EQ(first, static_cast<float>(p.BaseOpacity - p.OpacityStep));
  SetMenuTransparency(false);
  Run({[&] { Key(os::VK_DOWN); }, [&] { Key(os::VK_RIGHT); }, [&] { MoveTo(Middle(1, 0)); },
       [&] {
         first = W(0)->TargetOpacity();
         second = W(1)->TargetOpacity();
       }});
  // The switch is global and TearDown does not restore it, so it is turned back on before the
  // checks.
  SetMenuTransparency(true);
  EXPECT_EQ(first, 255.0f);
  EXPECT_EQ(second, 255.0f);
}

// ---- bad input

TEST_F(QuickMenus, AnEmptyMenuOrOneWithoutVisibleItemsOpensNothing) {
  Run({});
  // With no steps to run, a menu that did open would set RanOut at its first idle turn. False
  // therefore means that nothing opened.
  EXPECT_FALSE(RanOut);
  Add("Hidden")->Visible = false;
  Run({});
  EXPECT_FALSE(RanOut);
  EXPECT_EQ(Menu->WindowCount(), 0);
}

TEST_F(QuickMenus, HugeMenusLongCaptionsAndInvalidUtf8StayOnTheWorkArea) {
  for (int i = 0; i < 2000; ++i) Add(Numbered("Item ", i));
  Add(std::string(10000, 'W'));
  // Three kinds of broken text: a lead byte followed by an ordinary character, bytes that cannot
  // occur in UTF-8, and a three-byte sequence cut short at the end.
  Add("bad \xC3\x28 \xFF\xFE utf-8 \xE2\x82");
  TRect bounds;
  int32_t last = -1;
  Run({[&] { Key(os::VK_END); }, [&] { headless::Step(100); },
       [&] {
         bounds = W()->BoundsRect();
         last = W()->CurrentIndex();
       }});
  // The menu stayed open through all its steps, so neither the size nor the text ended it early.
  EXPECT_TRUE(RanOut);
  EXPECT_LE(bounds.Width(), 1918);
  // 2000 numbered items and the two odd ones make 2002, so the last index is 2001.
  EXPECT_EQ(last, 2001);
}

TEST_F(QuickMenus, AnItemMayFreeItselfInItsClickHandler) {
  TMenuItem* item = Add("Gone");
  // The handler belongs to the item it deletes, so whoever calls it must not touch the item
  // afterwards. Deleting the item also takes it out of the menu's list, as the count below shows.
  item->OnClick = [item](vcl::TObject*) { delete item; };
  Run({[&] { Key(os::VK_DOWN); }, [&] { Key(os::VK_RETURN); }});
  Pump();
  EXPECT_EQ(Menu->Items()->Count(), 0);
}

TEST_F(QuickMenus, AMenuOpenedFromAnotherMenusClickRunsAfterTheFirstClosed) {
  TQuickPopupMenu second(nullptr);
  auto* inner = new TQuickMenuItem(&second);
  inner->SetCaption("Inner");
  second.Items()->Add(inner);
  bool firstOpen = true;
  int32_t secondWindows = 0;
  Add("Open another")->OnClick = [&](vcl::TObject*) {
    firstOpen = Menu->WindowCount() > 0;
    // The click is delivered by Pump, after the first menu's steps are used up. The second menu
    // gets a script of its own, and its loop runs inside this handler until the steps run out and
    // it is closed.
    Steps = {[&] { secondWindows = second.WindowCount(); }};
    Next = 0;
    second.Popup(400, 400);
  };
  Run({[&] { Key(os::VK_DOWN); }, [&] { Key(os::VK_RETURN); }});
  Pump();
  EXPECT_FALSE(firstOpen);
  EXPECT_EQ(secondWindows, 1);
  EXPECT_FALSE(TQuickPopupMenu::IsMenuOpen());
}

TEST_F(QuickMenus, PoppingUpAnotherMenuWhileOneIsOpenClosesTheFirst) {
  TQuickPopupMenu second(nullptr);
  auto* inner = new TQuickMenuItem(&second);
  inner->SetCaption("Inner");
  second.Items()->Add(inner);
  Add("One");
  int32_t firstDuring = -1;
  Run({[&] {
    Steps.push_back([&] { firstDuring = Menu->WindowCount(); });
    second.Popup(500, 500);
  }});
  EXPECT_EQ(firstDuring, 0);
  EXPECT_EQ(second.WindowCount(), 0);
}

TEST_F(QuickMenus, TheMenuOrItsComponentFreedWhileOpenEndsTheLoop) {
  auto* owner = vcl::Construct<TPressForm>(vcl::Application);
  Add("One");
  Menu->PopupComponent = owner;
  // Freeing the popup component must end the menu before another idle turn; the second step
  // reports a failure if it is reached.
  Run({[&] { vcl::Free(owner); }, [&] { ADD_FAILURE() << "still open"; }});
  EXPECT_FALSE(TQuickPopupMenu::IsMenuOpen());
  Add("Two");
  // The second round deletes the menu from within its own loop, so Popup has to return without
  // using the deleted object.
  TQuickPopupMenu* menu = Menu;
  Run({[&] {
    delete menu;
    // TearDown deletes Menu, so the pointer is cleared here to avoid deleting it twice.
    Menu = nullptr;
  }});
  EXPECT_FALSE(TQuickPopupMenu::IsMenuOpen());
}

// ---- buttons

TEST_F(QuickMenus, AButtonOpensItsQuickMenuBelowItAtLeastAsWideAndInItsColours) {
  auto* form = vcl::Construct<vcl::TForm>(vcl::Application);
  form->SetBounds(100, 100, 400, 300);
  auto* button = new controls::TQuickBtn(form);
  button->SetParent(form);
  button->SetBounds(20, 20, 260, 24);
  button->SetOptions({controls::tbOwnPopupProp});
  button->SetColor(0x00404040);
  form->Show();
  Pump();
  AddClick("One");
  TRect bounds;
  vcl::TColor background = 0;
  // The button opens the menu here instead of Run, so the script is set by hand before the call,
  // which returns when the menu has closed.
  Steps = {[&] {
    bounds = W()->BoundsRect();
    background = W()->Prop().Background;
  }};
  Next = 0;
  button->ShowButtonPopup(Menu, controls::Popup_Bottom, 1);
  const TPoint bottomLeft = button->ClientToScreen({0, button->Height()});
  EXPECT_EQ(bounds.Top, bottomLeft.Y);
  EXPECT_GE(bounds.Left, bottomLeft.X);
  EXPECT_LE(bounds.Left, bottomLeft.X + 4);
  EXPECT_GE(bounds.Width(), 250) << "at least as wide as the button's inside";
  EXPECT_EQ(background, controls::ButtonPopupColors(button).Background);
  // The hook and the minimum width serve this one opening. Left behind, they would colour or widen
  // the next menu opened from elsewhere.
  EXPECT_FALSE(static_cast<bool>(Menu->OnOpenWindow)) << "the colouring hook is gone after the popup";
  EXPECT_EQ(QuickMenuProp()->MinimumWidth, 0);
  EXPECT_EQ(Menu->PopupComponent.Get(), button);
  vcl::Free(form);
}

TEST_F(QuickMenus, TheWheelOverAMenuOfOneColumnScrollsItsBar) {
  Menu->Options.Include(poSingleColumn);
  for (int i = 0; i < 150; ++i) Add(Numbered("Item number ", i));
  int32_t before = -1, after = -1;
  // With one column the wheel goes to the scroll bar instead of moving the selection. The scroll
  // is animated, so the clock is stepped by 600 ms before the offset is read again.
  Run({[&] {
         before = W()->ScrollOffset();
         MoveTo(Middle(0, 0));
       },
       [&] { headless::Wheel(-3); }, [&] { headless::Step(600); }, [&] { after = W()->ScrollOffset(); }},
      {1800, 900});
  EXPECT_EQ(before, 0);
  EXPECT_GT(after, 0) << "the bar took the wheel and the columns moved";
}

// The presented pixels over the bar match the bar painted on its own: its track, knob and
// arrows show, nothing of the window or of an older frame.
int32_t BarMismatches(TQuickPopupMenuWindow* W) {
  os::headless::TPixels shown;
  // −1 says that no frame has been presented, which keeps it apart from 0, a perfect match.
  if (!os::headless::Presented(W->Handle(), shown)) return -1;
  const TRect r = W->ScrollBarRect();
  graphics::TDIB alone(r.Width(), r.Height(), 32, true);
  // The background is a loud colour, so that a pixel the bar leaves unpainted shows up as a
  // difference instead of passing by chance.
  alone.FillRect(alone.ImageRect(), 0xFFFF00FF);
  controls::PaintRootInto(W->ScrollBar, &alone);
  // Pixels are compared by their lower 24 bits, which leaves the alpha byte out.
  int32_t differing = 0;
  for (int32_t y = 0; y < r.Height(); ++y)
    for (int32_t x = 0; x < r.Width(); ++x)
      differing += ((shown.At(r.Left + x, r.Top + y) ^ alone.GetPixel(x, y)) & 0xFFFFFF) != 0;
  return differing;
}

TEST_F(QuickMenus, TheScrollBarPaintsItselfInTheWindowAndFollowsTheScroll) {
  Menu->Options.Include(poSingleColumn);
  for (int i = 0; i < 60; ++i) Add(Numbered("Item number ", i));
  int32_t atStart = -1, atEnd = -1, scroll = 0;
  bool visible = false;
  std::vector<uint32_t> before, after;
  const auto barPixels = [this](std::vector<uint32_t>& Out) {
    os::headless::TPixels px;
    // Nothing is added when there is no frame. Two empty lists would compare equal, so the final
    // check that they differ would still fail.
    if (!os::headless::Presented(W()->Handle(), px)) return;
    const TRect r = W()->ScrollBarRect();
    for (int32_t y = r.Top; y < r.Bottom; ++y)
      for (int32_t x = r.Left; x < r.Right; ++x) Out.push_back(px.At(x, y) & 0xFFFFFF);
  };
  // A 16 ms step comes before the first comparison so that a frame with the bar has been
  // presented.
  Run({[&] { visible = W()->ScrollBar->Visible(); }, [] { headless::Step(16); },
       [&] {
         atStart = BarMismatches(W());
         barPixels(before);
         Key(os::VK_END);
       },
       [] { headless::Step(1000); }, [] { headless::Step(1000); }, [] {},
       [&] {
         scroll = W()->ScrollOffset();
         atEnd = BarMismatches(W());
         barPixels(after);
       }},
      {1800, 300});
  EXPECT_TRUE(visible);
  EXPECT_EQ(atStart, 0) << "the bar's own drawing shows over its area";
  EXPECT_GT(scroll, 0);
  EXPECT_EQ(atEnd, 0) << "and again after scrolling";
  EXPECT_NE(before, after) << "the knob moved";
}

TEST_F(QuickMenus, AHorizontalPanScrollsTheColumnsAndTheWindowStays) {
  Menu->Options.Include(poSingleColumn);
  for (int i = 0; i < 150; ++i) Add(Numbered("Item number ", i));
  TRect before, after;
  double dragged = -1, settled = -1;
  bool handled = true;
  // Sends one pan event to the menu's window as if from a finger at X. The height stays the same,
  // so the pan is purely horizontal.
  const auto pan = [&](int32_t X, vcl::TSet<vcl::TGestureEventFlag> Flags) {
    vcl::TGestureEventInfo info;
    info.GestureID = vcl::igiPan;
    info.Location = {X, 40};
    info.Flags = Flags;
    bool h = false;
    static_cast<vcl::TControl*>(W())->DoGesture(info, h);
    // Stays true as long as each event so far was handled; one refusal makes it false for good.
    handled = handled && h;
  };
  Run({[&] {
         before = W()->BoundsRect();
         pan(100, {vcl::gfBegin});
       },
       [&] {
         headless::Step(16);
         pan(70, {});
       },
       [&] {
         headless::Step(16);
         pan(40, {});
         // The pan began at x = 100 with the bar at 0, so the origin is 100, and at x = 40 the
         // position is 100 − 40 = 60.
         dragged = W()->ScrollBar->Position();
       },
       [&] {
         headless::Step(16);
         pan(10, {vcl::gfEnd});
       },
       [] { headless::Step(3000); },
       [&] {
         after = W()->BoundsRect();
         settled = W()->ScrollBar->Position();
       }},
      {1800, 300});
  EXPECT_TRUE(handled);
  EXPECT_EQ(dragged, 60) << "the origin (position + x at the start) minus x";
  // Without inertia the bar would stop at 100 − 10 = 90, the position at the end of the pan.
  EXPECT_GT(settled, 90) << "the flick's inertia carries on after the end";
  EXPECT_EQ(after, before) << "a pan does not move the window";
}

// ---- the scroll bar's hover and presses

// A menu whose one column shows a bar, and where on the screen its parts are.
class QuickMenuBar : public QuickMenus {
 protected:
  void SetUp() override {
    QuickMenus::SetUp();
    Menu->Options.Include(poSingleColumn);
    // Sixty items in a single column are far more than fit, so the scroll bar shows.
    for (int i = 0; i < 60; ++i) Add(Numbered("Item number ", i));
  }
  TNumBar* Bar() const { return W()->ScrollBar; }
  // Part 0 the first arrow, 1 the second, 2 the knob, 3 the track after the knob.
  vcl::TControl* PartControl(int32_t Part) const {
    // Parts 2 and 3 both answer with the knob, since the track is not a control of its own and is
    // found from the knob's edge.
    return Part < 2 ? static_cast<vcl::TControl*>(Bar()->Arrow(Part)) : Bar()->Knob();
  }
  TPoint PartPoint(int32_t Part) const {
    const TRect r = PartControl(Part)->BoundsRect();
    // For the track, x is halfway between the knob's right edge and the second arrow. The knob
    // moves as the bar scrolls, so a point has to be asked for again after scrolling.
    const int32_t x = Part == 3 ? (r.Right + Bar()->Arrow(1)->Left()) / 2 : (r.Left + r.Right) / 2;
    return Bar()->ClientToScreen({x, (r.Top + r.Bottom) / 2});
  }
  struct TLit {
    // The defaults are lit, so a step that did not run cannot pass for a bar with nothing lit.
    bool Knob = true, First = true, Second = true;
  };
  TLit Lit() const { return {Bar()->Knob()->Hot(), Bar()->Arrow(0)->Hot(), Bar()->Arrow(1)->Hot()}; }
  static constexpr TPoint At{1800, 300};
};

struct TBarPartCase {
  const char* Name;
  int32_t Part;
  bool Knob, First, Second;  // lit over the part
};

class QuickMenuBarHover : public QuickMenuBar, public testing::WithParamInterface<TBarPartCase> {};

// As on any bar: the part under the pointer lights (the knob whenever the pointer is over
// the bar but not over an arrow), from the first move onto it, and nothing stays lit once
// the pointer is back over the items, which take the hover and the menu the mouse again.
TEST_P(QuickMenuBarHover, LightsThePartUnderThePointerFromTheFirstMove) {
  const TBarPartCase& c = GetParam();
  TLit on, off;
  int32_t current = -2;
  bool menuHolds = false;
  // The pointer starts over an item and goes to the bar in a single move, so a part that needed a
  // second move to light up would fail.
  Run({[&] { MoveTo(Middle(0, 1)); }, [&] { MoveTo(PartPoint(c.Part)); },
       [&] {
         on = Lit();
         MoveTo(Middle(0, 2));
       },
       [&] {
         off = Lit();
         current = W()->CurrentIndex();
         // The bar holds the mouse while it is hovered. Capture must be back with the menu's
         // window, or the menu would miss clicks outside itself.
         menuHolds = os::GetCapture() == W()->Handle();
       }},
      At);
  EXPECT_EQ(on.Knob, c.Knob);
  EXPECT_EQ(on.First, c.First);
  EXPECT_EQ(on.Second, c.Second);
  EXPECT_FALSE(off.Knob || off.First || off.Second) << "nothing stays lit off the bar";
  EXPECT_EQ(current, 2) << "the items take the hover again";
  EXPECT_TRUE(menuHolds) << "and the menu the mouse";
}

INSTANTIATE_TEST_SUITE_P(Parts, QuickMenuBarHover,
                         testing::Values(TBarPartCase{"FirstArrow", 0, false, true, false},
                                         TBarPartCase{"SecondArrow", 1, false, false, true},
                                         TBarPartCase{"Knob", 2, true, false, false},
                                         TBarPartCase{"Track", 3, true, false, false}),
                         [](const testing::TestParamInfo<TBarPartCase>& I) { return std::string(I.param.Name); });

// The bar holding the mouse for its hover still takes clicks on its arrows and drags of its
// knob, and hands the mouse back: the grab stays, a click outside still closes the menu.
TEST_F(QuickMenuBar, ItsArrowsAndKnobTakePressesAndTheMenuKeepsTheMouse) {
  double afterArrow = -1, afterDrag = -1;
  bool menuHolds = false;
  os::TNativeWindow grab = 0;
  TPoint knob;
  Run({[&] { MoveTo(PartPoint(1)); }, [&] { Click(); },
       [&] {
         afterArrow = Bar()->Position();
         // The point is computed after the arrow's click because the knob has moved by then.
         knob = PartPoint(2);
         MoveTo(knob);
       },
       [] { headless::Press(1); },
       [&] {
         MoveTo({knob.X + 20, knob.Y});
       },
       [] { headless::Release(1); },
       [&] {
         afterDrag = Bar()->Position();
         MoveTo(Middle(0, 0));
       },
       [&] {
         menuHolds = os::GetCapture() == W()->Handle();
         grab = headless::Grab();
         // This point is far outside the menu, which opened at 1800,300. The click that follows
         // checks that the menu still gets the mouse after the drag.
         MoveTo({100, 100});
       },
       [] { Click(); }},
      At);
  EXPECT_EQ(afterArrow, 50) << "the second arrow scrolled one line";
  EXPECT_GT(afterDrag, afterArrow) << "the knob was dragged";
  EXPECT_TRUE(menuHolds);
  EXPECT_NE(grab, 0u) << "the pointer stayed grabbed";
  // That click is the last step, so a menu that ignored it would have reached another idle turn
  // and set RanOut.
  EXPECT_FALSE(RanOut) << "the click outside closed the menu";
  EXPECT_TRUE(Clicked.empty());
}

// ---- hover after a window went away

TEST_F(QuickMenus, ClosingLightsTheButtonLeftUnderThePointer) {
  auto* form = vcl::Construct<vcl::TForm>(vcl::Application);
  form->SetBounds(100, 100, 400, 300);
  auto* button = new controls::TQuickBtn(form);
  button->SetParent(form);
  button->SetBounds(20, 20, 100, 24);
  form->Show();
  Pump();
  AddClick("One");
  bool hotWhileOpen = true;
  Run({[&] {
         MoveTo(button->ClientToScreen({50, 12}));
       },
       [&] {
         // The pointer has been over the button for a whole turn, yet the button must not light up
         // while the menu holds the mouse. Escape then closes the menu without moving the pointer.
         hotWhileOpen = button->Hot();
         Key(os::VK_ESCAPE);
       }},
      {900, 500});
  Pump();
  EXPECT_FALSE(hotWhileOpen) << "the menu held the mouse";
  EXPECT_TRUE(button->Hot()) << "the button under the pointer took the hover once the menu was gone";
  vcl::Free(form);
}

struct TGutterCase {
  const char* Name;
  bool Checked, Children;
  // Whether the gutter and the arrow area are expected at their full widths.
  bool Gutter, Arrows;
};

class QuickMenuGutter : public QuickMenus, public testing::WithParamInterface<TGutterCase> {};

// With poHideGutter and poHideSubArrows the gutter and the arrow area take their hidden
// widths, unless an item needs them.
TEST_P(QuickMenuGutter, HiddenAreasComeBackWhenAnItemNeedsThem) {
  const TGutterCase& c = GetParam();
  Menu->Options = {poHideGutter, poHideSubArrows};
  TMenuItem* item = Add("Item");
  item->SetChecked(c.Checked);
  if (c.Children) Add("Inner", item);
  // Both start as the opposite of what is expected, so a menu that did not open cannot pass.
  bool gutter = !c.Gutter, arrows = !c.Arrows;
  int32_t width = 0;
  Run({[&] {
    gutter = W()->GutterShown();
    arrows = W()->ArrowsShown();
    width = W()->Columns()[0].Width;
  }});
  const TQuickMenuProp& p = *QuickMenuProp();
  int32_t tw = 0, th = 0;
  p.ItemFont->Measure("Item", 4, tw, th);
  EXPECT_EQ(gutter, c.Gutter);
  EXPECT_EQ(arrows, c.Arrows);
  // At factor 1, with tw the caption's width, hiding both gives tw + 1 + 3 + 8. A check mark
  // brings the gutter back and makes it tw + 1 + 16 + 8.
  EXPECT_EQ(width, tw + 1 + (c.Gutter ? p.GutterShown : p.GutterHidden) + (c.Arrows ? p.ArrowShown : p.ArrowHidden));
}

const TGutterCase kGutterCases[] = {
    {"BothHidden", false, false, false, false},
    {"ACheckShowsTheGutter", true, false, true, false},
    {"ASubmenuShowsTheArrows", false, true, false, true},
};
INSTANTIATE_TEST_SUITE_P(Options, QuickMenuGutter, testing::ValuesIn(kGutterCases),
                         [](const testing::TestParamInfo<TGutterCase>& I) { return std::string(I.param.Name); });

TEST_F(QuickMenus, TheOpeningSlideRunsFromAnimationLevel3AndSettles) {
  Add("One");
  float atOpen[2] = {-1, -1}, later = -1;
  int run = 0;
  for (int32_t level : {0, 3}) {
    SetAnimationLevel(level);
    Run({[&] { atOpen[run] = W()->OpeningAmount(); },
         [&] {
           // 3200 ms pass within one step, so the slide has ended by the next one.
           for (int i = 0; i < 200; ++i) headless::Step(16);
         },
         [&] { later = W()->OpeningAmount(); }});
    ++run;
  }
  EXPECT_EQ(atOpen[0], 0.0f) << "no slide at level 0";
  EXPECT_GT(atOpen[1], 0.9f);
  // later is overwritten in each round, so this is the value from the round at level 3, where
  // there was a slide to settle.
  EXPECT_EQ(later, 0.0f) << "the slide settles";
}

TEST_F(QuickMenus, ADraggableItemDraggedOutIsChosenWithItsPicture) {
  TMenuItem* drag = AddClick("Drag me");
  static_cast<TQuickMenuItem*>(drag)->Flags = {qmfDraggable};
  AddClick("Stay");
  TRect item;
  TPoint press;
  Run({[&] {
         item = W()->ItemScreenRect(0);
         press = Middle(0, 0);
         MoveTo(press);
       },
       [&] { headless::Press(1); },
       [&] {
         // 5 pixels from the press is within the tolerance, so the menu must still be open a step
         // later. The move to 40 pixels after that is well beyond it.
         MoveTo({press.X + 5, press.Y});
       },
       [&] { EXPECT_TRUE(TQuickPopupMenu::IsMenuOpen()) << "8 pixels do not start the drag"; },
       [&] {
         MoveTo({press.X + 40, press.Y + 3});
       },
       [&] { headless::Release(1); }});
  Pump();
  EXPECT_EQ(Clicked, (std::vector<std::string>{"Drag me"}));
  ASSERT_NE(Menu->DragBitmap(), nullptr);
  EXPECT_EQ(Menu->DragBitmap()->Width, item.Width());
  EXPECT_EQ(Menu->DragBitmap()->Height, item.Height());
  EXPECT_EQ(Menu->DragPoint(), (TPoint{item.Left, item.Top}));
  // Point and offset add up to the place of the press, so the picture can be drawn with the
  // pointer at the spot where the item was grabbed.
  EXPECT_EQ(Menu->DragOffset(), (TPoint{press.X - item.Left, press.Y - item.Top}));
  EXPECT_EQ(LiveMenuWindows(), 1) << "the drag's window stays, hidden, without fading";
}

TEST_F(QuickMenus, AskingToCloseTheHostsWindowEndsTheMenu) {
  auto* host = vcl::Construct<vcl::TForm>(vcl::Application);
  host->SetBounds(200, 150, 500, 400);
  host->Show();
  Pump();
  Add("One");
  bool stillOpen = false;
  // The request goes to the host's native window, not to the menu. An empty turn gives the loop
  // time to handle it before the last step would report the menu as still open.
  Run({[&] { headless::RequestClose(headless::NativeState(host->Handle()).Id); }, [] {}, [&] { stillOpen = true; }});
  EXPECT_FALSE(stillOpen);
  vcl::Free(host);
}

// What happens to the application while its menu is open, from code that runs its own loop
// (an idle handler here): the menu closes at once, not when its own loop next looks.
struct TThreadCase {
  const char* Name;
  // A plain function pointer, so the cases below are lambdas without captures and get the form as
  // their argument.
  void (*Happen)(vcl::TForm* Host);
};

class QuickMenuThread : public QuickMenus, public testing::WithParamInterface<TThreadCase> {};

// A form whose left strip is a frame: presses there are non-client ones.
class TFramedForm : public vcl::TForm {
 public:
  using vcl::TForm::TForm;
  void Dispatch(vcl::TMessage& Message) override {
    // Hit-test positions are in screen coordinates, so they are compared with the form's place on
    // the screen. For the form at 200, x values below 204 count as the left frame, and the rest
    // goes to the normal handling.
    if (Message.Msg == os::WM_NCHITTEST && os::GET_X_LPARAM(Message.LParam) < Left() + 4) {
      Message.Result = os::HTLEFT;
      return;
    }
    vcl::TForm::Dispatch(Message);
  }
};

TEST_P(QuickMenuThread, EndsTheMenu) {
  auto* host = vcl::Construct<TFramedForm>(vcl::Application);
  host->SetBounds(200, 150, 500, 400);
  host->Show();
  Pump();
  os::SetActiveWindow(host->Handle());
  Add("One");
  bool closedAtOnce = false;
  Run({[&] {
         GetParam().Happen(host);
         // Messages are processed inside the step, so the menu's own loop has not had a turn yet.
         // The windows must already be gone at this point.
         Pump();
         closedAtOnce = Menu->WindowCount() == 0;
       },
       [] {}},
      {600, 300});
  EXPECT_TRUE(closedAtOnce);
  EXPECT_FALSE(RanOut);
  vcl::Free(host);
}

INSTANTIATE_TEST_SUITE_P(Cases, QuickMenuThread,
                         testing::Values(TThreadCase{"TheApplicationLosesTheActivation",
                                                     [](vcl::TForm* Host) {
                                                       headless::MoveFocus(headless::NativeState(Host->Handle()).Id,
                                                                           false);
                                                     }},
                                         TThreadCase{"APressOnAWindowFrame",
                                                     [](vcl::TForm* Host) {
                                                       // Another loop took the mouse; the press lands on the frame's
                                                       // left edge.
                                                       os::ReleaseCapture();
                                                       const TRect r = Host->BoundsRect();
                                                       // One pixel inside the left edge, which TFramedForm
                                                       // reports as frame, so the press arrives as a
                                                       // non-client one.
                                                       headless::MovePointer({r.Left + 1, (r.Top + r.Bottom) / 2});
                                                       headless::Press(1);
                                                       headless::Release(1);
                                                     }}),
                         [](const testing::TestParamInfo<TThreadCase>& I) { return std::string(I.param.Name); });

// A form that pops a menu up for itself while it is being freed.
class TDyingForm : public vcl::TForm {
 public:
  using vcl::TForm::TForm;
  ~TDyingForm() override {
    // Marks the form as being freed before the menu is asked to open for it, which is the state
    // the test is about.
    Destroying();
    if (Menu) Menu->PopupEx(10, 10, nullptr, this);
  }
  TQuickPopupMenu* Menu = nullptr;
};

TEST_F(QuickMenus, NothingOpensForAComponentBeingFreed) {
  auto* form = vcl::Construct<TDyingForm>(vcl::Application);
  form->Menu = Menu;
  Add("One");
  // Runs only if a menu opens, and then fails the test.
  Steps = {[] { ADD_FAILURE() << "a menu opened"; }};
  Next = 0;
  vcl::Free(form);
  EXPECT_FALSE(TQuickPopupMenu::IsMenuOpen());
  // The refused popup must not leave the menu referring to the form that was being freed.
  EXPECT_EQ(Menu->PopupComponent.Get(), nullptr);
}

}  // namespace
