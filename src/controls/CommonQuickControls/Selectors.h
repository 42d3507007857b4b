#pragma once
// Selectors: the integer value model behind every value control of the toolkit (range,
// default, change and release notifications) and the cell-grid selectors built on it, one
// cell per value, with hit testing, per-cell hints, sliding, an animated highlight and, in
// TPaintBoxSelector, cells painted by the owner.
//
// Cell indexes are value indexes: cell i shows value i. Cells are numbered row by row, or
// column by column with seAltOrder.
#include <cstdint>
#include <vector>

#include "controls/QuickControls.h"
#include "vcl/Classes.h"
#include "vcl/TypInfo.h"

namespace controls {

// DefaultValue when there is none; CellAt when no cell contains the point.
constexpr int32_t NoDefaultValue = 2147483647;
constexpr int32_t NoCell = 2147483647;

enum THighVisibilityMode { HV_Off, HV_Always, HV_OnDown };
extern const vcl::TEnumInfo HighVisibilityModeInfo;

// The process-wide High Visibility setting of the shared user settings; off until read.
extern bool HighVisibilitySetting;
// Module start: reads the setting; a missing value leaves it as it is.
void StartSelectors();
void EndSelectors();

class TCustomSelector : public TQuickGraphicControl {
  VCL_DECLARE_CLASS

 public:
  explicit TCustomSelector(vcl::TComponent* AOwner);

  // Raised after the value changed through the user or a notifying set.
  vcl::TNotifyEvent OnChange;
  // Raised when a user gesture ends (reset, wheel step, button release).
  vcl::TNotifyEvent OnRelease;

  // Virtual operations of the selector, in order.
  virtual void SetDefaultValue(int32_t V);
  // Index 0 sets Min, 1 sets Max.
  virtual void SetBound(int32_t Index, int32_t V);
  virtual void SetHighVisibility(THighVisibilityMode Mode);
  // Clamps (or wraps) V, stores it and repaints; raises OnChange when Notify.
  virtual void SetValueEx(int32_t V, bool Notify) = 0;
  // With a default: takes it with notification, then OnRelease.
  virtual void ResetToDefault();

  int32_t Min() const { return FMin; }
  int32_t Max() const { return FMax; }
  void SetMin(int32_t V) { SetBound(0, V); }
  void SetMax(int32_t V) { SetBound(1, V); }
  int32_t Value() const { return FValue; }
  // Never raises OnChange; while the form is read the value waits for the range.
  void SetValue(int32_t V);
  int32_t DefaultValue() const { return FDefaultValue; }
  bool HasDefault() const { return FDefaultValue != NoDefaultValue; }
  THighVisibilityMode HighVisibility() const { return FHighVisibility; }
  // 1 / (Max − Min) when Max > Min, else 0.
  float RangeFactor() const { return FRangeFactor; }

 protected:
  bool Reading() const;

  int32_t FMin = 0;
  int32_t FMax = 0;
  int32_t FValue = 0;
  int32_t FDefaultValue = NoDefaultValue;
  THighVisibilityMode FHighVisibility = HV_OnDown;
  float FRangeFactor = 0;
};

enum TSelectorOption {
  seCanSlide,       // dragging across cells selects them; two values are not toggled by a click
  seNoAutoMax,      // Max stays as set instead of following the grid
  seAnimate,        // the highlight moves from cell to cell with an animation
  seEndless,        // values outside the range wrap around
  seAltOrder,       // cells numbered column by column
  seMustFit,        // fractional cell sizes so that the grid fills the control
  seCacheCellRect,  // keep the cell cache even without animation
  seMultiImage      // a value change repaints the whole control
};
using TSelectorOptions = vcl::TSet<TSelectorOption>;
extern const vcl::TEnumInfo SelectorOptionInfo;

using TNumCols = int32_t;  // 1..2147483647

struct TCellInfo {
  vcl::TRect R;
  float Level;  // 0..1, 1 = selected
};

class TNoPaintSelector : public TCustomSelector {
  VCL_DECLARE_CLASS

 public:
  explicit TNoPaintSelector(vcl::TComponent* AOwner);
  ~TNoPaintSelector() override;

  vcl::TNotifyEvent OnPaint;

  // Virtual operations of the grid, in order.
  // Max (unless seNoAutoMax), the cell size and the cell cache from the grid and the size.
  virtual void UpdateLayout();
  virtual void SetOptions(TSelectorOptions Value);

  void SetBound(int32_t Index, int32_t V) override;
  void SetValueEx(int32_t V, bool Notify) override;

  TSelectorOptions Options() const { return FOptions; }
  TNumCols NumCols() const { return FNumCols; }
  TNumCols NumRows() const { return FNumRows; }
  void SetNumCols(TNumCols Value);
  void SetNumRows(TNumCols Value);
  vcl::TStrings* Hints() { return &FHints; }
  const vcl::TStrings* Hints() const { return &FHints; }
  int32_t CellWidth() const { return FCellWidth; }
  int32_t CellHeight() const { return FCellHeight; }
  bool HasCellCache() const { return !FCells.empty(); }

  // The cell at a point of the control, or NoCell when a cell cache exists and no cell
  // contains the point; without a cache the nearest cell.
  int32_t CellAt(int32_t X, int32_t Y) const;
  vcl::TRect CellRect(int32_t Index) const;
  // From the cache when the index lies in it, else level 1 for the value and 0 otherwise.
  TCellInfo GetCellInfo(int32_t Index) const;
  void InvalidateCell(int32_t Index);

  // Shows the hint of the cell at the point and, with Select, selects it.
  void HoverAt(int32_t X, int32_t Y, bool Select);
  // One frame of the highlight animation; false once every cell has reached its level.
  bool HighlightStep();

  void Loaded() override;

 protected:
  void Resize() override;
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(vcl::TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int32_t X, int32_t Y) override;
  bool DoMouseWheel(vcl::TShiftState Shift, int32_t WheelDelta, vcl::TPoint MousePos) override;

 private:
  bool AnimatesChange() const;
  bool ShowingOnScreen() const;
  void SetLevel(int32_t Index, float Level);
  void RebuildCells();

  TSelectorOptions FOptions;
  vcl::TStringList FHints;
  TNumCols FNumCols = 3;
  TNumCols FNumRows = 3;
  int32_t FCellWidth = 1;
  int32_t FCellHeight = 1;
  int32_t FLayoutWidth = -1, FLayoutHeight = -1;
  std::vector<TCellInfo> FCells;
};

using TOnPaintCell_PaintBoxSelector =
    vcl::TMethodEvent<void(vcl::TObject* Sender, int32_t CellNum, float CellValue, const vcl::TRect& R)>;

class TPaintBoxSelector : public TNoPaintSelector {
  VCL_DECLARE_CLASS

 public:
  explicit TPaintBoxSelector(vcl::TComponent* AOwner);

  TOnPaintCell_PaintBoxSelector OnPaintCell;

  // While painting into a bitmap: OnPaint, then every cell from Min to Max but the
  // selected one in ascending order, the selected one last so that it lies on top.
  void Paint() override;
};

}  // namespace controls
