// Selectors on the headless window system: values, range and default, notifications, the
// cell grid's hit tests, hints, sliding, the wheel, the animated highlight, owner painting
// and form resources.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "controls/CommonQuickControls.h"
#include "os/Headless.h"
#include "os/Input.h"
#include "os/Registry.h"
#include "tests/TestFiles.h"
#include "vcl/FormRes.h"
#include "vcl/Forms.h"
#include "windows/QuickDispMetrics.h"
#include "windows/QuickTimers.h"

namespace seltest {

using namespace controls;

// Records what its selector tells it.
class TSelectorTestForm : public vcl::TForm {
  // Declares the StaticClass that is defined below the class.
  VCL_DECLARE_CLASS

 public:
  using vcl::TForm::TForm;
  // Bound by name from the form resource, so its registered name must match the one written there.
  void ShapeChange(vcl::TObject*) { ++Changes; }
  void ShapePaintCell(vcl::TObject*, int32_t CellNum, float, const vcl::TRect&) { Cells.push_back(CellNum); }
  int Changes = 0;
  std::vector<int32_t> Cells;
};

// The class info is built on first use and then kept. A handler missing from this list can't be
// found by name when the form resource is read.
const vcl::TClassInfo& TSelectorTestForm::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TSelectorTestForm>("TSelectorTestForm", &vcl::TForm::StaticClass())
          .Method("ShapeChange", &TSelectorTestForm::ShapeChange)
          .Method("ShapePaintCell", &TSelectorTestForm::ShapePaintCell)
          .Done();
  return info;
}

// A paint root with a background of its own.
class TSelectorTestRoot : public TQuickCustomControl {
 public:
  using TQuickCustomControl::TQuickCustomControl;
  // Gives every pixel that no cell covers a known colour, which the painting test reads back
  // through a transparent selector.
  void Paint() override {
    if (Canvas()->DIB) Canvas()->DIB->FillRect(vcl::Rect(0, 0, Width(), Height()), kBackground);
  }
  static constexpr uint32_t kBackground = 0xFF202020;
};

}  // namespace seltest

namespace {

using namespace controls;
using seltest::TSelectorTestForm;
using seltest::TSelectorTestRoot;
namespace headless = os::headless;
using vcl::Rect;
using vcl::TRect;

// Button numbers as the headless Press and Release take them.
constexpr uint32_t kLeft = 1, kMiddle = 2, kRight = 3;

// One call of OnPaintCell; the painting test also enters OnPaint here, as cell -1.
struct TCellCall {
  int32_t Cell;
  float Level;
  TRect R;
};

// A paint root with one selector of 4 × 2 cells of 30 × 30 pixels at (20, 10).
class Selectors : public testing::Test {
 protected:
  // The stepped clock makes time pass only through Frame, so animation levels can be compared with
  // exact numbers. The selector's handlers capture this fixture and append to its lists, which the
  // tests then compare in order.
  void SetUp() override {
    if (!headless::SetScreen(headless::DefaultScreen())) GTEST_SKIP() << "needs the headless window system";
    headless::Reset();
    headless::UseSteppedClock(true);
    Root = std::make_unique<TSelectorTestRoot>(nullptr);
    Root->SetQuickFlags(Root->QuickFlags() | qfPaintRoot | qfBuffered);
    Root->SetBounds(0, 0, 200, 100);
    // Created without an owner; it is tied to the window by SetParent alone, and Root is the one
    // the fixture holds.
    Sel = new TPaintBoxSelector(nullptr);
    Sel->SetNumCols(4);
    Sel->SetNumRows(2);
    Sel->SetBounds(20, 10, 120, 60);
    Sel->SetParent(Root.get());
    Sel->OnChange = [this](vcl::TObject*) { Events.push_back("change " + std::to_string(Sel->Value())); };
    Sel->OnRelease = [this](vcl::TObject*) { Events.push_back("release " + std::to_string(Sel->Value())); };
    // The blue byte tells cell and state: (Cell + 1) << 4, plus 1 when Level is above 0.5. Cell 5
    // gives 0x60 unselected and 0x61 selected.
    Sel->OnPaintCell = [this](vcl::TObject*, int32_t Cell, float Level, const TRect& R) {
      Cells.push_back({Cell, Level, R});
      // Each cell in a colour of its own, the selected one brighter.
      Sel->Canvas()->DIB->FillRect(R, 0xFF000000u | static_cast<uint32_t>(Cell + 1) << 4 | (Level > 0.5f ? 1u : 0u));
    };
    vcl::Application->OnHint = [this](vcl::TObject*) { Hints.push_back(vcl::Application->Hint()); };
  }
  // Runs after a skipped SetUp too, when Root is still null. OnHint goes first, because the
  // application outlives the fixture the handler captures; the animation level is reset here in
  // case a test stopped while it was 0.
  void TearDown() override {
    if (vcl::Application) vcl::Application->OnHint = nullptr;
    windows::AnimationLevel = 2;
    Root.reset();
    headless::Reset();
  }
  // Creates the window if there is none yet, handles what is queued, and then has the pending
  // update painted at once instead of on a later message.
  void Paint() {
    Root->HandleNeeded();
    vcl::Application->ProcessMessages();
    os::UpdateWindow(Root->Handle());
  }
  // The pointer over a point of the selector.
  void MoveTo(int32_t X, int32_t Y) {
    // Tests speak in the selector's own coordinates; the headless pointer wants screen
    // coordinates.
    const vcl::TPoint p = Sel->ClientToScreen({X, Y});
    headless::MovePointer({p.X, p.Y});
    vcl::Application->ProcessMessages();
  }
  // Moves first, so the press lands on the control under the new position. The queue is emptied
  // before returning, and the caller sees the finished result.
  void Click(int32_t X, int32_t Y, uint32_t Button = kLeft) {
    MoveTo(X, Y);
    headless::Press(Button);
    headless::Release(Button);
    vcl::Application->ProcessMessages();
  }
  // Moves the clock by one animation tick and lets the timer message through: one call is one
  // animation step.
  void Frame() {
    headless::Step(static_cast<uint32_t>(windows::AnimTickLength()));
    vcl::Application->ProcessMessages();
  }
  // The area waiting to be painted, in Root's coordinates: a cell of the selector appears shifted
  // by (20, 10). Asking doesn't validate the area or erase anything.
  TRect UpdateBox() const {
    os::RECT r{};
    os::GetUpdateRect(Root->Handle(), &r, 0);
    return {r.left, r.top, r.right, r.bottom};
  }
  // Reads the whole window and picks one pixel from the rows laid end to end. The coordinates are
  // Root's, so callers add the selector's offset.
  uint32_t At(int32_t X, int32_t Y) const {
    std::vector<uint32_t> pixels(static_cast<size_t>(Root->Width() * Root->Height()));
    EXPECT_TRUE(os::ReadWindowPixels(Root->Handle(), pixels.data(), Root->Width(), Root->Height()));
    return pixels[static_cast<size_t>(Y * Root->Width() + X)];
  }

  std::unique_ptr<TSelectorTestRoot> Root;
  TPaintBoxSelector* Sel = nullptr;
  std::vector<std::string> Events;
  std::vector<TCellCall> Cells;
  std::vector<vcl::String> Hints;
};

// ---- values

struct TValueCase {
  // Option bits rather than a set, so the cases can be written as constants.
  uint64_t Options;
  int32_t Min, Max, Set, Want;
};
// Googletest finds this by its name and uses it to show the parameter in a failure, instead of the
// raw bytes.
void PrintTo(const TValueCase& C, std::ostream* Out) {
  *Out << "options " << C.Options << " " << C.Min << ".." << C.Max << " set " << C.Set;
}
class SelectorValues : public Selectors, public testing::WithParamInterface<TValueCase> {};

TEST_P(SelectorValues, AreClampedOrWrappedIntoTheRange) {
  const TValueCase& c = GetParam();
  // seNoAutoMax is added to every case; without it the 4 x 2 grid would decide Max.
  Sel->SetOptions(TSelectorOptions::FromBits(c.Options) + TSelectorOptions{seNoAutoMax});
  Sel->SetMin(c.Min);
  Sel->SetMax(c.Max);
  Sel->SetValueEx(c.Set, true);
  EXPECT_EQ(Sel->Value(), c.Want);
}
constexpr uint64_t kEndless = 1u << seEndless;
// Endless values wrap by Max - Min + 1. In 0..6 that is 7, so 15 becomes 1 and -1 becomes 6; in
// -3..3, -11 lies 8 below Min, which wraps to offset 6 and gives 3. INT32_MIN leaves 5. The full
// 32-bit range has 2^32 values, a span that no longer fits in 32 bits.
INSTANTIATE_TEST_SUITE_P(Ranges, SelectorValues,
                         testing::Values(TValueCase{0, 0, 6, -1, 0}, TValueCase{0, 0, 6, 15, 6},
                                         TValueCase{0, 2, 6, 4, 4}, TValueCase{kEndless, 0, 6, -1, 6},
                                         TValueCase{kEndless, 0, 6, 15, 1}, TValueCase{kEndless, -3, 3, -11, 3},
                                         TValueCase{kEndless, 0, 6, INT32_MIN, 5},
                                         TValueCase{kEndless, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MIN},
                                         // An empty range: Min wins, wrapping or not.
                                         TValueCase{0, 5, 2, 9, 5}, TValueCase{kEndless, 5, 2, 9, 5}));

// A range that shrinks under the value takes the value with it, quietly, and the cell of the
// new value is the selected one.
struct TRangeCase {
  const char* Name;
  uint64_t Options;
  int32_t Value;
  // A plain function pointer, so the lambdas in the cases can't capture anything and work on the
  // selector they are given.
  void (*Shrink)(TPaintBoxSelector&);
  int32_t Want;
};
void PrintTo(const TRangeCase& C, std::ostream* Out) { *Out << C.Name; }
class SelectorRanges : public Selectors, public testing::WithParamInterface<TRangeCase> {};

TEST_P(SelectorRanges, TakeTheValueIntoTheNewRange) {
  const TRangeCase& c = GetParam();
  // With the cell cache on, a level left over from the old range would show up in GetCellInfo
  // below.
  Sel->SetOptions(TSelectorOptions::FromBits(c.Options) + TSelectorOptions{seCacheCellRect});
  Sel->SetValue(c.Value);
  ASSERT_EQ(Sel->Value(), c.Value);
  c.Shrink(*Sel);
  EXPECT_EQ(Sel->Value(), c.Want);
  EXPECT_LE(Sel->Min(), Sel->Value());
  EXPECT_LE(Sel->Value(), Sel->Max());
  EXPECT_EQ(Sel->GetCellInfo(c.Want).Level, 1.0f);
  EXPECT_TRUE(Events.empty()) << "no change is raised";
}
constexpr uint64_t kKeepMax = 1u << seNoAutoMax, kWrap = 1u << seEndless;
// Two columns of two rows make Max 3, so 6 is clamped to 3; with seEndless it wraps over 4 values
// to 2. The Min and Max cases carry seNoAutoMax, so the grid doesn't set Max itself.
INSTANTIATE_TEST_SUITE_P(
    Shrinking, SelectorRanges,
    testing::Values(TRangeCase{"fewer columns", 0, 6, [](TPaintBoxSelector& S) { S.SetNumCols(2); }, 3},
                    TRangeCase{"fewer rows", 0, 5, [](TPaintBoxSelector& S) { S.SetNumRows(1); }, 3},
                    TRangeCase{"a lower Max", kKeepMax, 6, [](TPaintBoxSelector& S) { S.SetMax(2); }, 2},
                    TRangeCase{"a higher Min", kKeepMax, 1, [](TPaintBoxSelector& S) { S.SetMin(4); }, 4},
                    TRangeCase{"endless wraps", kWrap, 6, [](TPaintBoxSelector& S) { S.SetNumCols(2); }, 2}));

TEST_F(Selectors, TheGridDecidesMaxUnlessItIsKept) {
  // Columns x rows - 1, counted from 0: 4 x 2 gives 7. RangeFactor is 1 / (Max - Min).
  EXPECT_EQ(Sel->Max(), 7);
  EXPECT_FLOAT_EQ(Sel->RangeFactor(), 1.0f / 7);
  Sel->SetNumCols(3);
  EXPECT_EQ(Sel->Max(), 5);
  Sel->SetNumCols(4);
  EXPECT_EQ(Sel->Max(), 7) << "4 columns of 2 rows";
  // A grid has at least one row: 0 is raised to 1, which leaves 4 cells and Max 3.
  Sel->SetNumRows(0);
  EXPECT_EQ(Sel->NumRows(), 1);
  EXPECT_EQ(Sel->Max(), 3);
  Sel->SetNumRows(2);
  Sel->SetOptions({seNoAutoMax});
  Sel->SetMax(20);
  Sel->SetNumCols(2);
  EXPECT_EQ(Sel->Max(), 20);
  // With Min equal to Max there is no span to divide by, and the factor is 0.
  Sel->SetMin(20);
  EXPECT_EQ(Sel->RangeFactor(), 0.0f);
  // A grid past the 32-bit range keeps the largest Max.
  Sel->SetOptions({});
  // There are two rows here, so the product is nearly twice what an int32_t can hold.
  Sel->SetNumCols(2147483647);
  EXPECT_EQ(Sel->Max(), 2147483647);
  TPaintBoxSelector fresh(nullptr);
  EXPECT_EQ(fresh.Max(), 8) << "3 × 3 cells";
  EXPECT_FALSE(fresh.HasDefault());
  EXPECT_EQ(fresh.HighVisibility(), HV_OnDown);
  EXPECT_EQ(fresh.QuickFlags() & (qfBuffered | qfClipRects | qfNoCanvasHandle),
            qfBuffered | qfClipRects | qfNoCanvasHandle);
}

TEST_F(Selectors, OnlyNotifyingSetsRaiseOnChangeAndGesturesEndWithOnRelease) {
  // SetValue is quiet, and so is SetValueEx with false; neither may appear among the events.
  Sel->SetValue(3);
  EXPECT_EQ(Sel->Value(), 3);
  Sel->SetValueEx(5, false);
  Sel->SetValueEx(6, true);
  Sel->SetValueEx(6, true);   // unchanged
  Sel->SetValueEx(99, true);  // clamped to 7
  Sel->SetValueEx(7, true);
  EXPECT_EQ(Events, (std::vector<std::string>{"change 6", "change 7"}));
  Events.clear();
  // Without a default nothing happens at all, not even a release.
  Sel->ResetToDefault();  // none
  EXPECT_TRUE(Events.empty());
  Sel->SetDefaultValue(2);
  Sel->ResetToDefault();
  Sel->ResetToDefault();  // already there: only the release
  EXPECT_EQ(Events, (std::vector<std::string>{"change 2", "release 2", "release 2"}));
}

// ---- the grid

struct TCellAtCase {
  uint64_t Options;
  int32_t Cols, Rows, Width, Height;
  int32_t X, Y, Cell;
};
void PrintTo(const TCellAtCase& C, std::ostream* Out) {
  *Out << "options " << C.Options << " " << C.Cols << "x" << C.Rows << " in " << C.Width << "x" << C.Height << " at "
       << C.X << "," << C.Y;
}
// The options are bit positions, hence the shifts. These constants make it possible to combine
// them in the case tables.
constexpr uint64_t kAlt = 1u << seAltOrder, kFit = 1u << seMustFit, kCache = 1u << seCacheCellRect;
class CellAt : public Selectors, public testing::WithParamInterface<TCellAtCase> {};

TEST_P(CellAt, FindsTheCellUnderAPoint) {
  const TCellAtCase& c = GetParam();
  Sel->SetOptions(TSelectorOptions::FromBits(c.Options));
  Sel->SetNumCols(c.Cols);
  Sel->SetNumRows(c.Rows);
  Sel->SetBounds(0, 0, c.Width, c.Height);
  EXPECT_EQ(Sel->CellAt(c.X, c.Y), c.Cell);
  // With the cache, the rectangle must agree with the hit test. A point outside is first pulled to
  // the nearest pixel of the control: (130, -5) becomes (99, 0), which lies in cell 3 at 75..100.
  if (c.Options & kCache && c.Cell != NoCell) {
    EXPECT_TRUE(Sel->CellRect(c.Cell).Contains(std::clamp(c.X, 0, c.Width - 1), std::clamp(c.Y, 0, c.Height - 1)));
  }
}
INSTANTIATE_TEST_SUITE_P(Points, CellAt,
                         testing::Values(
                             // 4 × 2 cells of 25 × 25 in 100 × 50.
                             TCellAtCase{0, 4, 2, 100, 50, 0, 0, 0}, TCellAtCase{0, 4, 2, 100, 50, 24, 24, 0},
                             TCellAtCase{0, 4, 2, 100, 50, 25, 24, 1}, TCellAtCase{0, 4, 2, 100, 50, 99, 49, 7},
                             TCellAtCase{0, 4, 2, 100, 50, 60, 30, 6},
                             // Column by column: column 2, row 1 is index 5.
                             TCellAtCase{kAlt, 4, 2, 100, 50, 60, 30, 5}, TCellAtCase{kAlt, 4, 2, 100, 50, 10, 30, 1},
                             TCellAtCase{kAlt, 4, 2, 100, 50, 30, 10, 2},
                             // Outside the control: the nearest cell, with or without a cache.
                             TCellAtCase{0, 4, 2, 100, 50, -20, 70, 4}, TCellAtCase{kCache, 4, 2, 100, 50, 130, -5, 3},
                             // 3 cells of 33 in 100: the last pixel column lies in no cell of the cache, and in
                             // the last cell without one.
                             TCellAtCase{0, 3, 1, 100, 20, 99, 5, 2}, TCellAtCase{kCache, 3, 1, 100, 20, 99, 5, NoCell},
                             TCellAtCase{kCache, 3, 1, 100, 20, 98, 5, 2},
                             // Fractional cells fill the control.
                             TCellAtCase{kFit, 3, 1, 100, 20, 99, 5, 2},
                             TCellAtCase{kFit | kCache, 3, 1, 100, 20, 99, 5, 2},
                             TCellAtCase{kFit, 3, 1, 100, 20, 66, 5, 1}, TCellAtCase{kFit, 3, 1, 100, 20, 67, 5, 2},
                             TCellAtCase{kFit | kAlt | kCache, 3, 2, 100, 20, 50, 15, 3}));

TEST_F(Selectors, CellRectanglesFollowTheOrderAndFit) {
  Sel->SetBounds(0, 0, 100, 50);
  // The two rows come from the fixture, so a cell is 25 high. Three whole cells of 33 end at 99
  // and leave a pixel column free; with seMustFit the rounded edge 67 ends one cell and starts the
  // next, so no gap or overlap arises.
  const struct {
    uint64_t Options;
    int32_t Cols, Index;
    TRect R;
  } cases[] = {
      {0, 4, 1, Rect(25, 0, 50, 25)},     {0, 4, 5, Rect(25, 25, 50, 50)},
      {kAlt, 4, 1, Rect(0, 25, 25, 50)},  {kAlt, 4, 2, Rect(25, 0, 50, 25)},
      {0, 3, 2, Rect(66, 0, 99, 25)},     {kFit, 3, 1, Rect(33, 0, 67, 25)},  // 33.33 and 66.67 rounded
      {kFit, 3, 2, Rect(67, 0, 100, 25)},
  };
  for (const auto& c : cases) {
    Sel->SetOptions(TSelectorOptions::FromBits(c.Options));
    Sel->SetNumCols(c.Cols);
    EXPECT_EQ(Sel->CellRect(c.Index), c.R) << c.Options << " " << c.Cols << " " << c.Index;
  }
}

// ---- the mouse

TEST_F(Selectors, AClickSelectsTheCellUnderItOnce) {
  Paint();
  Click(45, 45);  // column 1, row 1
  EXPECT_EQ(Sel->Value(), 5);
  Click(50, 40);  // the same cell
  // The second click finds its cell already selected and adds no event.
  EXPECT_EQ(Events, (std::vector<std::string>{"change 5"}));
  // Cells past Max are not values.
  Sel->SetOptions({seNoAutoMax});
  Sel->SetMax(6);
  // Column 3, row 1 is index 7, one above Max. The click is dropped rather than clamped to 6.
  Click(105, 45);
  EXPECT_EQ(Sel->Value(), 5);
  // Middle button or Alt: back to the default, which ends the gesture.
  Sel->SetDefaultValue(1);
  Events.clear();
  // The point lies in cell 0, yet the value becomes the default 1: the position doesn't matter for
  // this gesture.
  Click(5, 5, kMiddle);
  EXPECT_EQ(Events, (std::vector<std::string>{"change 1", "release 1"}));
  // Set quietly to something other than the default, so the Alt click has a change to make. It
  // lands on cell 3, which must not be selected.
  Sel->SetValue(4);
  headless::KeyDown(os::VK_MENU);
  Click(105, 5);
  headless::KeyUp(os::VK_MENU);
  EXPECT_EQ(Sel->Value(), 1);
  // A capture left behind would send later mouse messages to this selector.
  EXPECT_EQ(vcl::GetCaptureControl(), nullptr);
  // The right button opens the menu and selects nothing.
  vcl::TPopupMenu menu(nullptr);
  Sel->SetPopupMenu(&menu);
  Click(75, 5, kRight);
  EXPECT_EQ(Sel->Value(), 1);
}

TEST_F(Selectors, ATwoValueSelectorTogglesWhereverTheClickLands) {
  Sel->SetNumCols(2);
  Sel->SetNumRows(1);
  Sel->SetOptions({seCacheCellRect});
  // Two cells of 30 in 61 pixels: x = 60 is inside the control but in no cell.
  Sel->SetBounds(20, 10, 61, 30);  // the last pixel column lies in no cell
  Paint();
  std::vector<int32_t> values;
  // Starting from 0, the first click hits the selected cell and still moves to 1; the last hits no
  // cell and still toggles.
  for (const int32_t x : {5, 5, 40, 60}) {
    Click(x, 5);
    values.push_back(Sel->Value());
  }
  EXPECT_EQ(values, (std::vector<int32_t>{1, 0, 1, 0}));
  // Sliding selectors do not toggle: a click selects its cell, outside every cell nothing.
  Sel->SetOptions({seCacheCellRect, seCanSlide});
  Click(5, 5);
  Click(5, 5);
  Click(60, 5);
  // Three toggles from 0 would have ended at 1. The first two clicks choose cell 0, and the third
  // changes nothing.
  EXPECT_EQ(Sel->Value(), 0);
}

TEST_F(Selectors, DraggingSelectsAcrossCellsOnlyWhenSliding) {
  Paint();
  // Presses in cell 0, notes the value after each move while the button is held, and releases at
  // the end. The press itself may select cell 0 before the first noted value.
  const auto drag = [&](uint32_t Button, std::initializer_list<int32_t> Xs) {
    MoveTo(5, 5);
    headless::Press(Button);
    vcl::Application->ProcessMessages();
    std::vector<int32_t> values;
    for (const int32_t x : Xs) {
      MoveTo(x, 5);
      values.push_back(Sel->Value());
    }
    headless::Release(Button);
    vcl::Application->ProcessMessages();
    return values;
  };
  EXPECT_EQ(drag(kLeft, {35, 65, 95}), (std::vector<int32_t>{0, 0, 0})) << "a left drag only hovers";
  EXPECT_EQ(drag(kRight, {35, 65}), (std::vector<int32_t>{1, 2})) << "the right button slides";
  EXPECT_EQ(vcl::GetCaptureControl(), nullptr);
  Sel->SetOptions({seCanSlide});
  // The last point is 30 pixels outside the 120 wide control; the capture keeps the moves coming,
  // and the nearest cell, 3, stays selected.
  EXPECT_EQ(drag(kLeft, {35, 65, 95, 150}), (std::vector<int32_t>{1, 2, 3, 3}));
  // The left drag without seCanSlide adds nothing, since the value already was 0. The change to 0
  // comes from the second left press. None of these drags raises OnRelease.
  EXPECT_EQ(Events, (std::vector<std::string>{"change 1", "change 2", "change 0", "change 1", "change 2", "change 3"}));
  // Without the button the pointer only hovers.
  MoveTo(5, 5);
  EXPECT_EQ(Sel->Value(), 3);
}

TEST_F(Selectors, HoveringShowsTheCellHintThroughTheDirectHint) {
  Sel->SetHint("Shape|^b^aOsc 1 shape");
  // Entries are looked up by value, not by distance from Min: value 1 shows Triangle although Min
  // is 1.
  for (const char* h : {"Sine", "Triangle", "Square"}) Sel->Hints()->Add(h);
  Sel->SetOptions({seNoAutoMax});
  Sel->SetMin(1);
  Sel->SetMax(6);
  vcl::Application->SetHint("before");
  // Drops whatever setting the stored hint has just recorded, so the list holds the hover hints
  // alone.
  Hints.clear();
  Paint();
  MoveTo(45, 5);   // cell 1
  MoveTo(5, 5);    // cell 0: shown as the entry of Min
  MoveTo(75, 5);   // cell 2
  MoveTo(105, 5);  // cell 3: no entry
  EXPECT_EQ(Hints, (std::vector<vcl::String>{"^b^aOsc 1 shape: Triangle", "^b^aOsc 1 shape: Triangle",
                                             "^b^aOsc 1 shape: Square"}));
  EXPECT_EQ(vcl::Application->HintControl.Get(), Sel);
  EXPECT_EQ(vcl::Application->Hint(), "before") << "the stored hint is put back";
  // Without a hint of its own the selector shows the bare entry. Cell 0 again counts as Min, hence
  // Triangle.
  Sel->SetHint("");
  Hints.clear();
  MoveTo(15, 5);
  EXPECT_EQ(Hints, (std::vector<vcl::String>{"Triangle"}));
}

TEST_F(Selectors, TheWheelStepsTowardLowerIndexesAwayFromTheUser) {
  // Only the sign of Delta counts, and Shift doubles the step: -240 with Shift goes from 3 to 5,
  // not to 7. A delta of 0 steps down like a positive one.
  const struct {
    int16_t Delta;
    bool Shift;
    int32_t Want;
  } cases[] = {{120, false, 2}, {120, true, 1}, {-120, false, 4}, {-240, true, 5}, {0, false, 2}};
  for (const auto& c : cases) {
    Sel->SetValue(3);
    Events.clear();
    // The low word carries the key flags, the high word the signed delta. The cast through
    // uint16_t keeps the sign bits of a negative delta from filling the bits above.
    const os::WPARAM w = (c.Shift ? os::MK_SHIFT : 0) | static_cast<os::WPARAM>(static_cast<uint16_t>(c.Delta)) << 16;
    EXPECT_EQ(Sel->Perform(vcl::CM_MOUSEWHEEL, w, 0), 1);
    EXPECT_EQ(Sel->Value(), c.Want) << c.Delta << " " << c.Shift;
    // Each wheel message is a finished gesture, so the release follows the change.
    EXPECT_EQ(Events.back(), "release " + std::to_string(c.Want));
  }
  Sel->SetValue(3);
  // Creates the window, whose handle the capture below needs.
  Paint();
  os::SetCapture(Root->Handle());
  EXPECT_EQ(Sel->Perform(vcl::CM_MOUSEWHEEL, static_cast<os::WPARAM>(120) << 16, 0), 1) << "answered";
  os::ReleaseCapture();
  EXPECT_EQ(Sel->Value(), 3) << "ignored while the mouse is captured";
}

// ---- the highlight

TEST_F(Selectors, TheHighlightGlidesOnTheAnimationTimerAndLeavesIt) {
  ASSERT_NE(windows::AnimTimer(), nullptr);
  Sel->SetOptions({seAnimate});
  Paint();
  // Factors for one tick: the old cell fades with the slower one, while the rest the new cell
  // still lacks shrinks with the faster one.
  const double k150 = windows::DecayFactor(150), k450 = windows::DecayFactor(450);
  Sel->SetValueEx(2, true);
  // The first step runs at once.
  EXPECT_FLOAT_EQ(Sel->GetCellInfo(0).Level, static_cast<float>(k450));
  EXPECT_FLOAT_EQ(Sel->GetCellInfo(2).Level, static_cast<float>(1 - k150));
  Frame();
  // Each step multiplies by the factor again, so two steps give its square.
  EXPECT_NEAR(Sel->GetCellInfo(0).Level, k450 * k450, 1e-6);
  EXPECT_NEAR(Sel->GetCellInfo(2).Level, 1 - k150 * k150, 1e-6);
  // The new cell arrives long before the old one has gone.
  int frames = 2, inAt = 0;
  while (Sel->GetCellInfo(0).Level > 0 && frames < 200) {
    Frame();
    ++frames;
    if (!inAt && Sel->GetCellInfo(2).Level == 1.0f) inAt = frames;
  }
  const double dt = windows::AnimTickLength();
  // The expected time is that of a level which falls to 1/100 in the given milliseconds and is cut
  // off at 1/2048: about 248 ms for the new cell and 745 ms for the old one. Two ticks of
  // tolerance cover the whole steps.
  EXPECT_NEAR(inAt * dt, 150 * std::log(2048.0) / std::log(100.0), 2 * dt);
  EXPECT_NEAR(frames * dt, 450 * std::log(2048.0) / std::log(100.0), 2 * dt);
  EXPECT_EQ(Sel->GetCellInfo(2).Level, 1.0f);
  Frame();
  // RemoveAllAnimations tells whether it found something to remove; false means that the timer
  // held nothing for this selector.
  EXPECT_FALSE(windows::RemoveAllAnimations(Sel)) << "the finished highlight has left the timer";
  // Without animations the highlight jumps.
  windows::AnimationLevel = 0;
  Sel->SetValueEx(3, true);
  EXPECT_EQ(Sel->GetCellInfo(2).Level, 0.0f);
  EXPECT_EQ(Sel->GetCellInfo(3).Level, 1.0f);
  windows::AnimationLevel = 2;
  // A new layout ends an animation in flight.
  Sel->SetValueEx(4, true);
  // The animation from 3 to 4 has just begun. The new width makes the cells 40 wide, and both
  // levels take their final values along with the new rectangles.
  Sel->SetBounds(20, 10, 160, 60);
  EXPECT_EQ(Sel->GetCellInfo(3).Level, 0.0f);
  EXPECT_EQ(Sel->GetCellInfo(4).Level, 1.0f);
  EXPECT_EQ(Sel->GetCellInfo(4).R, Rect(0, 30, 40, 60));
  Frame();
  EXPECT_FALSE(windows::RemoveAllAnimations(Sel));
  // A hidden selector does not animate; a freed one leaves the timer.
  Sel->Hide();
  Sel->SetValueEx(6, true);
  EXPECT_EQ(Sel->GetCellInfo(4).Level, 0.0f);
  EXPECT_EQ(Sel->GetCellInfo(6).Level, 1.0f);
  Sel->Show();
  Sel->SetValueEx(7, true);
  // A level below 1 proves that an animation is running, so the deletion below really happens in
  // the middle of one.
  EXPECT_LT(Sel->GetCellInfo(7).Level, 1.0f);
  delete Sel;
  EXPECT_FALSE(windows::RemoveAllAnimations(Sel));
  // One more tick after the deletion: a selector still listed on the timer would be called here.
  Frame();
}

// ---- painting

TEST_F(Selectors, TheOwnerPaintsEveryCellOfTheRangeTheSelectedOneLast) {
  Sel->SetOptions({seNoAutoMax});
  // Seven values in eight cells, so the last cell must get no paint call.
  Sel->SetMax(6);
  Sel->SetValue(3);
  Sel->SetTransparent(true);
  // OnPaint as cell −1.
  Sel->OnPaint = [&](vcl::TObject*) { Cells.push_back({-1, 0, {}}); };
  Paint();
  std::vector<int32_t> order;
  for (const TCellCall& c : Cells) {
    order.push_back(c.Cell);
    if (c.Cell < 0) continue;
    EXPECT_EQ(c.R, Sel->CellRect(c.Cell));
    EXPECT_EQ(c.Level, c.Cell == 3 ? 1.0f : 0.0f);
  }
  EXPECT_EQ(order, (std::vector<int32_t>{-1, 0, 1, 2, 4, 5, 6, 3}));
  // Each cell lands where its rectangle lies in the root: cell 5 is column 1, row 1.
  EXPECT_EQ(At(20 + 45, 10 + 45), 0xFF000060u);
  // Cell 3 is column 3, row 0: (3 + 1) << 4 is 0x40, plus 1 for the selected state.
  EXPECT_EQ(At(20 + 105, 10 + 15), 0xFF000041u) << "the selected cell";
  EXPECT_EQ(At(20 + 105, 10 + 45), TSelectorTestRoot::kBackground) << "the eighth cell is no value";
  // A value change repaints the two cells involved, or with seMultiImage the whole control.
  Sel->SetValueEx(5, true);
  // The box around cell 3 at (90, 0, 120, 30) and cell 5 at (30, 30, 60, 60), moved by the
  // selector's position. It spans cells that need no repaint, since GetUpdateRect gives only the
  // bounds.
  EXPECT_EQ(UpdateBox(), Rect(20 + 30, 10, 20 + 120, 10 + 60));
  os::UpdateWindow(Root->Handle());
  EXPECT_EQ(At(20 + 45, 10 + 45), 0xFF000061u);
  EXPECT_EQ(At(20 + 105, 10 + 15), 0xFF000040u);
  Sel->SetOptions({seNoAutoMax, seMultiImage});
  // Paints whatever the new options have invalidated, so the box measured next comes from the
  // value change alone.
  os::UpdateWindow(Root->Handle());
  Sel->SetValueEx(0, true);
  EXPECT_EQ(UpdateBox(), Rect(20, 10, 20 + 120, 10 + 60));
}

// ---- form resources and settings

struct TFormDeleter {
  // Forms are released through vcl::Free, so the unique_ptr needs a deleter of its own.
  void operator()(vcl::TCustomForm* F) const { vcl::Free(F); }
};

TEST_F(Selectors, AFormResourceSetsThePublishedPropertiesAndWritesThemBack) {
  std::unique_ptr<TSelectorTestForm, TFormDeleter> form(vcl::Construct<TSelectorTestForm>(nullptr));
  auto* shape = dynamic_cast<TPaintBoxSelector*>(form->FindComponent("Shape"));
  auto* plain = dynamic_cast<TPaintBoxSelector*>(form->FindComponent("Plain"));
  ASSERT_TRUE(shape && plain);
  EXPECT_EQ(shape->Options().Bits(),
            (TSelectorOptions{seCanSlide, seNoAutoMax, seAnimate, seEndless, seAltOrder}).Bits());
  EXPECT_EQ(shape->NumCols(), 4);
  EXPECT_EQ(shape->NumRows(), 2);
  EXPECT_EQ(shape->Max(), 10) << "kept, though the grid has 8 cells";
  EXPECT_EQ(shape->Value(), 9) << "read before Max and kept";
  EXPECT_EQ(shape->DefaultValue(), 2);
  EXPECT_EQ(shape->HighVisibility(), HV_Always);
  EXPECT_EQ(shape->Hints()->Count(), 2);
  EXPECT_TRUE(shape->Transparent());
  // Index 9 lies past the 8 cells of the grid, but it is a value of the range and is the selected
  // one.
  EXPECT_EQ(shape->GetCellInfo(9).Level, 1.0f);
  EXPECT_EQ(plain->Max(), 3) << "2 × 2 cells";
  EXPECT_EQ(plain->Value(), 3);
  EXPECT_TRUE(plain->NoFlicker());
  EXPECT_FLOAT_EQ(shape->QuickFont()->Height(), 20) << "the panel's font";
  const vcl::String written = vcl::WriteComponentText(form.get());
  // Compared as whole text, so the order of the properties and the leaving out of default values
  // count as well as the values.
  EXPECT_EQ(written, *vcl::FindFormResource("TSelectorTestForm"));
  shape->SetValueEx(1, true);
  // Exactly 1 also shows that reading the value from the resource raised no change.
  EXPECT_EQ(form->Changes, 1);
}

TEST_F(Selectors, TheHighVisibilitySettingIsReadAtStart) {
  testing_files::TTempFolder files;
  // Replaces the registry with one file that holds the given lines under the shared key, then
  // reads the setting as at start-up. Each call overwrites the file of the one before.
  const auto start = [&](const std::string& Values) {
    os::SetRegistrySources({{files.Write("registry.reg",
                                         "Windows Registry Editor Version 5.00\n\n"
                                         "[HKEY_CURRENT_USER\\Software\\Lumenfold\\Shared\\General]\n" +
                                             Values),
                             os::rhBoth}});
    StartSelectors();
    return HighVisibilitySetting;
  };
  // The order of the four calls matters, because the setting outlives each of them: the third can
  // show that a missing value changes nothing only after the second has set it to true. The last
  // leaves it false for other tests.
  EXPECT_FALSE(start(""));
  EXPECT_TRUE(start("\"High Visibility\"=dword:00000002\n"));
  EXPECT_TRUE(start("")) << "a missing value leaves the setting";
  EXPECT_FALSE(start("\"High Visibility\"=dword:00000000\n"));
  // The registry sources are dropped while the folder still exists; it goes away at the end of the
  // test.
  os::SetRegistrySources({});
  EndSelectors();
}

// Runs during static initialisation, so the class is registered before the first test. The comma
// gives the variable a value whatever RegisterClass returns.
const bool Registered = (vcl::RegisterClass(TSelectorTestForm::StaticClass()), true);

}  // namespace
