// Selectors: the value model, the cell grid with its hit tests, hints, sliding and animated
// highlight, and the owner-painted grid.
#include <algorithm>
#include <cmath>

#include "controls/CommonQuickControls.h"
#include "controls/QuickHints.h"
#include "os/Input.h"
#include "os/Window.h"
#include "vcl/Forms.h"
#include "vcl/Registry.h"
#include "windows/QuickDispMetrics.h"
#include "windows/QuickTimers.h"

namespace controls {

// The names here and in SelectorOptionInfo must stay in the order of their enums.
const vcl::TEnumInfo HighVisibilityModeInfo{"THighVisibilityMode", {"HV_Off", "HV_Always", "HV_OnDown"}};
const vcl::TEnumInfo SelectorOptionInfo{"TSelectorOption",
                                        {"seCanSlide", "seNoAutoMax", "seAnimate", "seEndless", "seAltOrder",
                                         "seMustFit", "seCacheCellRect", "seMultiImage"}};

bool HighVisibilitySetting = false;

void StartSelectors() {
  vcl::TQuickRegIniFile ini(windows::SGeneralSettingsKey);
  // The current setting is passed as the default, and any stored number but 0 turns it on.
  HighVisibilitySetting = ini.ReadInteger("", "High Visibility", HighVisibilitySetting ? 1 : 0) != 0;
}

void EndSelectors() { HighVisibilitySetting = false; }

namespace {

// Above this many cells the cache stops: such grids are far beyond any control's size, and
// cells past it are answered as computed (no animation there).
constexpr int64_t kMaxCachedCells = 65536;
// The highlight approaches its target by a factor per frame and would hardly ever land on it
// exactly. Levels this close are set to 0 or 1, which lets HighlightStep's equality test end the
// animation.
constexpr float kLevelSnap = 1.0f / 2048;

// Grid arithmetic runs in 64 bits and comes back through here: 3000000000 becomes 2147483647
// instead of wrapping to a negative number.
int32_t Saturate(int64_t V) { return static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX)); }

// Adding and removing the animation must both name this same function together with the same
// object.
constexpr auto HighlightStepOf = windows::AnimStepOf<TNoPaintSelector, &TNoPaintSelector::HighlightStep>;

}  // namespace

// ---- TCustomSelector

const vcl::TClassInfo& TCustomSelector::StaticClass() {
  // Built on the first call, which also builds the parent's info, so the registration at static
  // initialisation works in whatever order files are initialised.
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TCustomSelector>("TCustomSelector", &TQuickGraphicControl::StaticClass()).Done();
  return info;
}

TCustomSelector::TCustomSelector(vcl::TComponent* AOwner) : TQuickGraphicControl(AOwner) {}

bool TCustomSelector::Reading() const {
  return ComponentState().Contains(vcl::csReading) || ComponentState().Contains(vcl::csLoading);
}

void TCustomSelector::SetDefaultValue(int32_t V) { FDefaultValue = V; }

// Leaves FValue alone, even when it now lies outside the range. The difference is taken in double
// because Max - Min can exceed 32 bits.
void TCustomSelector::SetBound(int32_t Index, int32_t V) {
  if (Index == 0) {
    FMin = V;
  } else if (Index == 1) {
    FMax = V;
  }
  FRangeFactor = FMax > FMin ? static_cast<float>(1.0 / (static_cast<double>(FMax) - FMin)) : 0.0f;
}

void TCustomSelector::SetHighVisibility(THighVisibilityMode Mode) { FHighVisibility = Mode; }

void TCustomSelector::SetValue(int32_t V) {
  // The range may be read after the value: Loaded puts it in range.
  if (Reading()) {
    FValue = V;
  } else {
    SetValueEx(V, false);
  }
}

// OnRelease follows even when the value already was the default, although SetValueEx then returns
// without OnChange. Without a default neither event is raised.
void TCustomSelector::ResetToDefault() {
  if (!HasDefault()) return;
  SetValueEx(FDefaultValue, true);
  if (OnRelease) OnRelease(this);
}

// ---- TNoPaintSelector

const vcl::TClassInfo& TNoPaintSelector::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TNoPaintSelector>("TNoPaintSelector", &TCustomSelector::StaticClass()).Done();
  return info;
}

// The default grid of 3 by 3 sets Max to 8 here.
TNoPaintSelector::TNoPaintSelector(vcl::TComponent* AOwner) : TCustomSelector(AOwner) { UpdateLayout(); }

// The animation refers to this object and must not outlive it.
TNoPaintSelector::~TNoPaintSelector() { windows::RemoveAnimation(HighlightStepOf, this); }

// The cell sizes have to be set before RebuildCells, which calls CellRect. The size laid out for
// is remembered so that Resize can tell a move from a real change of size.
void TNoPaintSelector::UpdateLayout() {
  if (!FOptions.Contains(seNoAutoMax)) SetBound(1, Saturate(int64_t{FNumCols} * FNumRows - 1));
  // Whole pixels only: 100 pixels over 3 columns give cells of 33 and leave one pixel over. The
  // minimum of 1 keeps CellAt from dividing by zero.
  FCellWidth = std::max(Width() / FNumCols, 1);
  FCellHeight = std::max(Height() / FNumRows, 1);
  FLayoutWidth = Width(), FLayoutHeight = Height();
  RebuildCells();
  Invalidate();
}

void TNoPaintSelector::SetBound(int32_t Index, int32_t V) {
  const int32_t min = FMin, max = FMax;
  TCustomSelector::SetBound(Index, V);
  if (FMin == min && FMax == max) return;
  // The range decides which cells are painted.
  Invalidate();
  // The value follows into the new range; a form read sets it in range once loaded.
  if (!Reading()) SetValueEx(FValue, false);
}

// The cache is dropped first, so turning both options off leaves none. Rebuilding sets each level
// to its final 0 or 1, which cuts short a highlight in motion.
void TNoPaintSelector::RebuildCells() {
  FCells.clear();
  if (!FOptions.Contains(seAnimate) && !FOptions.Contains(seCacheCellRect)) return;
  const int64_t count = std::min(int64_t{FNumCols} * FNumRows, kMaxCachedCells);
  FCells.resize(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) FCells[static_cast<size_t>(i)] = {CellRect(i), i == FValue ? 1.0f : 0.0f};
}

void TNoPaintSelector::SetOptions(TSelectorOptions Value) {
  if (Value.Bits() == FOptions.Bits()) return;
  FOptions = Value;
  // While the form is being read the layout waits for Loaded, which builds it once from all the
  // properties.
  if (!Reading()) UpdateLayout();
}

void TNoPaintSelector::SetNumCols(TNumCols Value) {
  // At least one column, since the layout and the hit test divide by this number; SetNumRows does
  // the same for rows.
  Value = std::max(Value, 1);
  if (Value == FNumCols) return;
  FNumCols = Value;
  if (!Reading()) UpdateLayout();
}

void TNoPaintSelector::SetNumRows(TNumCols Value) {
  Value = std::max(Value, 1);
  if (Value == FNumRows) return;
  FNumRows = Value;
  if (!Reading()) UpdateLayout();
}

// The order matters: UpdateLayout settles Max, then SetValueEx brings the value read into range.
// With the 3 by 3 grid a stored 20 becomes 8, or 2 with seEndless.
void TNoPaintSelector::Loaded() {
  TCustomSelector::Loaded();
  UpdateLayout();
  SetValueEx(FValue, false);
}

void TNoPaintSelector::Resize() {
  // A move alone keeps the cells (and an animation in flight).
  if (Width() != FLayoutWidth || Height() != FLayoutHeight) UpdateLayout();
  TCustomSelector::Resize();
}

vcl::TRect TNoPaintSelector::CellRect(int32_t Index) const {
  // p is the position counted row by row. With seAltOrder, 3 columns and 2 rows, index 1 gives 0 +
  // 3 * 1 = 3, which is column 0 of row 1.
  const int64_t p = FOptions.Contains(seAltOrder) ? Index / FNumRows + int64_t{FNumCols} * (Index % FNumRows) : Index;
  const int64_t column = p % FNumCols, row = p / FNumCols;
  if (FOptions.Contains(seMustFit)) {
    const double w = static_cast<double>(Width()) / FNumCols, h = static_cast<double>(Height()) / FNumRows;
    const auto at = [](int64_t N, double Size) { return Saturate(std::llrint(static_cast<double>(N) * Size)); };
    // Each edge is rounded from its own number, so neighbours share it without gaps or overlaps:
    // 100 pixels over 3 columns have edges at 0, 33, 67 and 100.
    return {at(column, w), at(row, h), at(column + 1, w), at(row + 1, h)};
  }
  const int64_t left = column * FCellWidth, top = row * FCellHeight;
  return {Saturate(left), Saturate(top), Saturate(left + FCellWidth), Saturate(top + FCellHeight)};
}

// With a cache the cells are searched in order, and a point in the strip left over by whole-pixel
// cells gives NoCell. Without one the cell is computed and clamped: in 100 pixels with 3 columns,
// x = 99 gives 99 / 33 = 3, clamped to column 2.
int32_t TNoPaintSelector::CellAt(int32_t X, int32_t Y) const {
  if (!FCells.empty()) {
    // A point outside is moved to the nearest edge, so a drag beyond the control keeps picking
    // edge cells.
    X = std::clamp(X, 0, std::max(Width() - 1, 0));
    Y = std::clamp(Y, 0, std::max(Height() - 1, 0));
    for (size_t i = 0; i < FCells.size(); ++i)
      if (FCells[i].R.Contains(X, Y)) return static_cast<int32_t>(i);
    return NoCell;
  }
  int64_t column, row;
  if (FOptions.Contains(seMustFit)) {
    column = Width() > 0 ? static_cast<int64_t>(std::floor(static_cast<double>(X) * FNumCols / Width())) : 0;
    row = Height() > 0 ? static_cast<int64_t>(std::floor(static_cast<double>(Y) * FNumRows / Height())) : 0;
  } else {
    column = X / FCellWidth, row = Y / FCellHeight;
  }
  column = std::clamp<int64_t>(column, 0, FNumCols - 1);
  row = std::clamp<int64_t>(row, 0, FNumRows - 1);
  // The inverse of the numbering in CellRect: with seAltOrder, 3 columns and 2 rows, column 0 of
  // row 1 gives 1 + 2 * 0 = 1.
  const int64_t index =
      FOptions.Contains(seAltOrder) ? row + int64_t{FNumRows} * column : column + int64_t{FNumCols} * row;
  // NoCell is the largest 32-bit value, so an index that reaches it cannot be told apart and is
  // reported as no cell.
  return index < NoCell ? static_cast<int32_t>(index) : NoCell;
}

TCellInfo TNoPaintSelector::GetCellInfo(int32_t Index) const {
  if (Index >= 0 && static_cast<size_t>(Index) < FCells.size()) return FCells[static_cast<size_t>(Index)];
  return {CellRect(Index), Index == FValue ? 1.0f : 0.0f};
}

void TNoPaintSelector::InvalidateCell(int32_t Index) {
  if (FOptions.Contains(seMultiImage)) return Invalidate();
  InvalidateRect(this, CellRect(Index));
}

// An index outside the cache has no stored level; its repaint alone shows the change, as
// GetCellInfo then answers from FValue.
void TNoPaintSelector::SetLevel(int32_t Index, float Level) {
  if (Index >= 0 && static_cast<size_t>(Index) < FCells.size()) FCells[static_cast<size_t>(Index)].Level = Level;
  InvalidateCell(Index);
}

bool TNoPaintSelector::ShowingOnScreen() const {
  vcl::TWinControl* parent = Parent();
  // The order of the tests matters: the parent is checked before it is used, and HandleAllocated
  // comes before Handle, which in the VCL would create the window.
  return !Reading() && parent && Visible() && parent->HandleAllocated() && os::IsWindowVisible(parent->Handle());
}

bool TNoPaintSelector::AnimatesChange() const {
  // The levels in between live in the cache, so there is nothing to animate without it.
  return FOptions.Contains(seAnimate) && !FCells.empty() && ShowingOnScreen() && windows::AnimationLevel > 0;
}

// The way every new value takes outside loading: wrap or clamp, stop if nothing changed, store,
// notify, then move the highlight by animation or at once.
void TNoPaintSelector::SetValueEx(int32_t V, bool Notify) {
  int64_t v = V;
  const int64_t span = int64_t{FMax} - FMin + 1;
  if (FOptions.Contains(seEndless) && span > 0) {
    // The added span turns a negative remainder positive: in the range 0 to 8, -1 gives (-1 + 9) %
    // 9 = 8, and 9 gives 0.
    v = FMin + ((v - FMin) % span + span) % span;
  } else {
    // The lower bound is applied last, so a range with Max below Min yields Min.
    v = std::max<int64_t>(std::min<int64_t>(v, FMax), FMin);
  }
  if (v == FValue) return;
  const int32_t old = FValue;
  const bool animated = AnimatesChange();
  if (!animated) SetLevel(old, 0);
  FValue = static_cast<int32_t>(v);
  // FValue is already stored, so the handler sees the new value. It may also set another one,
  // which is why the code below reads FValue again instead of using v.
  if (Notify && OnChange) OnChange(this);
  // Once the animation is accepted, HighlightStep changes the levels; if it is refused, the
  // highlight jumps as it does without animation.
  if (animated && windows::AddAnimation(true, HighlightStepOf, this)) return;
  if (animated) SetLevel(old, 0);
  SetLevel(FValue, 1);
}

// Moves each cached level towards 1 for the current value and 0 for the others. It looks up FValue
// on each frame, so a change midway simply redirects the highlight from the levels reached.
bool TNoPaintSelector::HighlightStep() {
  const double up = windows::DecayFactor(150), down = windows::DecayFactor(450);
  bool changed = false;
  for (size_t i = 0; i < FCells.size(); ++i) {
    float& level = FCells[i].Level;
    const bool selected = static_cast<int64_t>(i) == FValue;
    if (level == (selected ? 1.0f : 0.0f)) continue;
    if (selected) {
      // The distance to 1 shrinks by the factor: with 0.5, a level of 0 goes to 0.5, then 0.75.
      level = static_cast<float>(up * (level - 1) + 1);
      if (level >= 1 - kLevelSnap) level = 1;
    } else {
      level = static_cast<float>(down * level);
      if (!(level > kLevelSnap)) level = 0;
    }
    InvalidateCell(static_cast<int32_t>(i));
    changed = true;
  }
  // The frame that completes the last level still counts as a change; the next one finds nothing
  // to do and removes the animation.
  if (!changed) windows::RemoveAnimation(HighlightStepOf, this);
  return changed;
}

void TNoPaintSelector::HoverAt(int32_t X, int32_t Y, bool Select) {
  int32_t d = CellAt(X, Y);
  if (d != NoCell && d >= 0 && d < FHints.Count()) {
    // Cells beyond the range show the hint of the nearest valid value: with Max at 4, cell 7 shows
    // hint 4.
    const int32_t entry = std::max(std::min(d, FMax), FMin);
    if (entry >= 0 && entry < FHints.Count()) ShowCellHint(this, FHints[entry]);
  }
  if (!Select) return;
  // Two values without sliding: a click anywhere toggles.
  if (int64_t{FMax} == int64_t{FMin} + 1 && !FOptions.Contains(seCanSlide)) {
    d = FValue == FMin ? FMax : FMin;
  } else if (d == NoCell) {
    return;
  }
  // Unlike the hint, the selection is not clamped: with Max at 4, a click on cell 7 is ignored.
  if (FMin <= d && d <= FMax) SetValueEx(d, true);
}

void TNoPaintSelector::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int32_t X, int32_t Y) {
  TCustomSelector::MouseDown(Button, Shift, X, Y);
  // A right click that belongs to a popup menu must not change the value.
  if (Button == vcl::mbRight && PopupMenu()) return;
  if ((Button == vcl::mbMiddle || Shift.Contains(vcl::ssAlt)) && HasDefault()) {
    ResetToDefault();
    // The reset completes the gesture at once, so the release is carried out here and the capture
    // given up; later moves cannot then select a cell.
    MouseUp(Button, Shift, X, Y);
    SetMouseCapture(false);
    return;
  }
  HoverAt(X, Y, true);
  // MouseMove selects only while the mouse is captured, which a drag with the right button depends
  // on. MouseUp ends this capture.
  if (Button != vcl::mbLeft) BeginCapture(this);
}

void TNoPaintSelector::MouseMove(vcl::TShiftState Shift, int32_t X, int32_t Y) {
  TCustomSelector::MouseMove(Shift, X, Y);
  const bool canSlide = FOptions.Contains(seCanSlide);
  // With two values HoverAt toggles on any point, so selecting during a move would flip the value
  // again and again.
  if (int64_t{FMax} - FMin + 1 <= 2 && !canSlide) return;
  // Dragging with the right button selects in any case, with other buttons only with seCanSlide;
  // without capture just the hint is shown.
  HoverAt(X, Y, MouseCapture() && (Shift.Contains(vcl::ssRight) || canSlide));
}

void TNoPaintSelector::MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int32_t X, int32_t Y) {
  EndCapture(this);
  TCustomSelector::MouseUp(Button, Shift, X, Y);
}

bool TNoPaintSelector::DoMouseWheel(vcl::TShiftState Shift, int32_t WheelDelta, vcl::TPoint) {
  // While a window holds the mouse capture the wheel is swallowed, so it cannot change the value
  // in the middle of a drag.
  if (os::GetCapture()) return true;
  // Turned away from the user: the next lower index.
  const int64_t step = (WheelDelta >= 0 ? 1 : -1) * (Shift.Contains(vcl::ssShift) ? 2 : 1);
  // Only the sign of the delta counts, not its size: from 5, a delta of 240 gives 4, or 3 with
  // Shift. At the end of the range the value stays, or wraps with seEndless, and OnRelease follows
  // either way.
  SetValueEx(Saturate(FValue - step), true);
  if (OnRelease) OnRelease(this);
  return true;
}

// ---- TPaintBoxSelector

const vcl::TClassInfo& TPaintBoxSelector::StaticClass() {
  using C = TPaintBoxSelector;
  // Max is stored only with seNoAutoMax; otherwise UpdateLayout derives it from the grid after
  // loading.
  static const vcl::TClassInfo info = [] {
    vcl::TClassBuilder<C> b("TPaintBoxSelector", &TNoPaintSelector::StaticClass());
    PublishQuickFlags(b, false, true);
    b.Int("Value", &C::Value, &C::SetValue, 0)
        .Int("Max", &C::Max, &C::SetMax, std::nullopt)
        .Stored([](const C& c) { return c.Options().Contains(seNoAutoMax); })
        .Int("DefaultValue", &C::DefaultValue, &C::SetDefaultValue, NoDefaultValue)
        .Enum("HighVisibility", &C::HighVisibility, &C::SetHighVisibility, HighVisibilityModeInfo, HV_OnDown)
        .Object("Hints", [](C& c) -> vcl::TPersistent* { return c.Hints(); })
        .SetOf("Options", &C::Options, &C::SetOptions, SelectorOptionInfo, TSelectorOptions{})
        .Int("NumCols", &C::NumCols, &C::SetNumCols, 3)
        .Int("NumRows", &C::NumRows, &C::SetNumRows, 3)
        .Event("OnChange", static_cast<vcl::TNotifyEvent C::*>(&C::OnChange))
        .Event("OnPaint", static_cast<vcl::TNotifyEvent C::*>(&C::OnPaint))
        .Event("OnPaintCell", &C::OnPaintCell);
    return b.Done();
  }();
  return info;
}

TPaintBoxSelector::TPaintBoxSelector(vcl::TComponent* AOwner) : TNoPaintSelector(AOwner) {
  SetQuickFlags(QuickFlags() | qfBuffered | qfClipRects | qfNoCanvasHandle);
  QuickFont();
}

void TPaintBoxSelector::Paint() {
  if (!Canvas()->DIB) return;
  if (OnPaint) OnPaint(this);
  if (!OnPaintCell) return;
  const auto cell = [this](int32_t Index) {
    const TCellInfo info = GetCellInfo(Index);
    OnPaintCell(this, Index, info.Level, info.R);
  };
  // Only values that have a cell in the grid can show.
  const int64_t first = std::max<int64_t>(FMin, 0);
  // A 3 by 3 grid with Max at 20 is painted up to cell 8.
  const int64_t last = std::min({int64_t{FMax}, int64_t{NumCols()} * NumRows() - 1, kMaxCachedCells - 1});
  for (int64_t i = first; i <= last; ++i)
    if (i != FValue) cell(static_cast<int32_t>(i));
  // A value without a cell in the grid is skipped, so the owner is never asked to paint it.
  if (FValue >= first && FValue <= last) cell(FValue);
}

namespace {
const bool Registered =
    (vcl::RegisterClasses({&TNoPaintSelector::StaticClass(), &TPaintBoxSelector::StaticClass()}), true);
}  // namespace

}  // namespace controls
