#pragma once
// Knob interaction: how drags (with a fine mode and detents), the mouse wheel, extra mouse
// buttons, hot-side auto-repeat, touch and gestures turn into value changes, with a smoothed
// display position and an animated highlight for the painting classes built on it.
#include <cstdint>
#include <optional>
#include <vector>

#include "controls/CommonQuickControls/Selectors.h"
#include "controls/QuickCursors.h"
#include "vcl/Classes.h"
#include "vcl/Controls.h"
#include "vcl/TypInfo.h"

namespace windows {
class TQuickTimer;
struct TTouchRecord;
}  // namespace windows

namespace controls {

enum TWheelOption {
  wwAutoSize,
  wwCentered,
  wwRight,
  wwEndless,
  wwPause,
  wwRulerPauses,
  wwRulerPauses_Small,
  wwShowDisabled,
  wwNoMouseRelocation,
  wwSmoothing,
  wwTweakSmoothing,
  wwBorder,
  wwNoPress,
  wwIncMode,
  wwSliderIncMode,
  wwNeedRelease,
  wwDelayedChange,
  wwNoVisSmoothing,
  wwInvalidateHandle,
  wwKnobBeforeMask,
  wwFixedMoveSpeed,
  wwFlipOrientation,
  wwNoRightClick,
  wwBigLine,
  wwShadow
};
using TWheelOptions = vcl::TSet<TWheelOption>;
extern const vcl::TEnumInfo WheelOptionInfo;

enum TFXWhen { FX_OnPress, FX_OnOver, FX_OnDemand };
enum TFXBlink { FX_NoBlink, FX_BlinkOnPress, FX_BlinkOnOver };
enum TTrackBarOrientation { trHorizontal, trVertical };
extern const vcl::TEnumInfo FXWhenInfo;
extern const vcl::TEnumInfo FXBlinkInfo;
extern const vcl::TEnumInfo TrackBarOrientationInfo;

// ValueAtPoint flags.
constexpr uint32_t vpSet = 1;   // a value was found and is to be set
constexpr uint32_t vpDrag = 2;  // the drag goes on after the jump

// Gesture states.
constexpr int32_t gsIdle = 0, gsDrag = 1, gsHotSide = 2, gsExtraButton = 3, gsTouch = -1;

constexpr int32_t NoValueAtPress = 2147483647;

// What one drag of a knob is: made on the press (mouse, pen, touch, or the start of a zoom or
// rotate gesture), dropped on the release or when the knob goes. The cursor's relocation
// below is apart: there is one cursor for the whole process.
struct TWheelDrag {
  // Value when the drag began; NoValueAtPress when unknown (auto-repeat, until a stop is set).
  int32_t ValueAtPress = NoValueAtPress;
  double Position = 0;           // travel in drag units, pauses counted in
  bool AtPause = false;          // began on a pause: the first move leaves it
  bool NoPauses = false;         // Shift or Ctrl at the press: the pauses do not hold this drag
  double Sideways = 0;           // pen or touch through the mouse: sideways travel summed
  float TouchX = 0, TouchY = 0;  // touch: the point's last position
  double GestureLast = 0;        // zoom: the last distance; rotate: the last angle
};

// The process-wide mouse relocation of knob drags, for the relative drags of other controls:
// one at a time (a second start answers false); the deltas are the travel since the last read,
// positive leftwards and upwards; the end puts the cursor back where the drag started.
bool StartMouseRelocation(const vcl::TControl* Control, int32_t X, int32_t Y, vcl::TShiftState Shift);
void ReadMouseRelocation(const vcl::TControl* Control, int32_t X, int32_t Y, double& DX, double& DY);
void EndMouseRelocation(const vcl::TControl* Control);

class TCustomWheel : public TCustomSelector {
  VCL_DECLARE_CLASS

 public:
  explicit TCustomWheel(vcl::TComponent* AOwner);
  ~TCustomWheel() override;

  // Virtual operations of the knob, in order.
  virtual void BeginDrag();
  // Delta in unscaled pixels along the drag axis.
  virtual void MoveBy(vcl::TShiftState Shift, double Delta);
  virtual void SetDisplayPos(double Position);
  // 0: no pause marks; 2: drawn; 1: drawn dimmer (no-pause mode).
  virtual int32_t PauseMarkState();
  virtual void RepaintKnob();
  virtual void SetPressed(bool On);
  // Index 1: the first delay; 0: the repeat interval (ms).
  virtual int32_t RepeatDelay(int32_t Index);
  virtual void RepeatStep(int32_t& Interval);
  virtual int32_t HotSideAt(int32_t Coordinate);
  virtual void WheelStep(int32_t Delta);
  virtual uint32_t ValueAtPoint(int32_t X, int32_t Y, int32_t& Value);
  virtual void SetPauses(const std::vector<int32_t>& Values);

  void SetValueEx(int32_t V, bool Notify) override;
  void SetDefaultValue(int32_t V) override;
  void SetBound(int32_t Index, int32_t V) override;
  void UpdateHotRect() override;
  void ChangeScale(int32_t M, int32_t D) override;
  void Loaded() override;
  void Dispatch(vcl::TMessage& Message) override;
  bool HandlesTouch() const override { return true; }

  // With wwEndless V wraps into the range; Smooth false suppresses smoothing for the call.
  void SetWrapped(int32_t V, bool Notify, bool Smooth);
  // The next pause above (Direction > 0) or below Value, else Max or Min.
  void JumpToPause(int32_t Direction);
  // Leaves the animation timer and shows the value at once.
  void FinishSmoothing();
  // One frame of the smoothing (all elapsed ticks); false once it has arrived.
  bool SmoothStep();
  // One frame of the highlight; false once it rests.
  bool HighlightStep();
  void SetHighlight(bool On);

  TWheelOptions Options() const { return FOptions; }
  void SetOptions(TWheelOptions Value);
  TCustomWheel* LinkedWheel() const { return FLinkedWheel; }
  void SetLinkedWheel(TCustomWheel* Value);
  int32_t HotSideX() const { return FHotSideX; }
  int32_t HotSideY() const { return FHotSideY; }
  void SetHotSideX(int32_t Value);
  void SetHotSideY(int32_t Value);
  int32_t MoveSpeed() const { return FMoveSpeed; }
  void SetMoveSpeed(int32_t Value) { FMoveSpeed = Value; }
  int32_t SlowMotionDiv() const { return FSlowMotionDiv; }
  void SetSlowMotionDiv(int32_t Value);
  TTrackBarOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TTrackBarOrientation Value) { FOrientation = Value; }
  vcl::TMouseButton MouseButton() const { return FMouseButton; }
  void SetMouseButton(vcl::TMouseButton Value);
  TFXWhen FXWhen() const { return FFXWhen; }
  void SetFXWhen(TFXWhen Value) { FFXWhen = Value; }
  TFXBlink FXBlink() const { return FFXBlink; }
  void SetFXBlink(TFXBlink Value) { FFXBlink = Value; }

  const std::vector<int32_t>& Pauses() const { return FPauses; }
  double DisplayPos() const { return FDisplayPos; }
  // (Value − Min) × the display factor: where the display glides to.
  double TargetPos() const;
  float DisplayFactor() const { return FDisplayFactor; }
  int32_t GestureState() const { return FGestureState; }
  int32_t HotSide() const { return FHotSide; }
  float HighlightLevel() const { return FHighlight; }
  bool Pressed() const { return FPressed; }
  bool Hovered() const { return FHovered; }
  // The running drag, if any.
  const std::optional<TWheelDrag>& Drag() const { return FDrag; }
  bool NoPauseMode() const { return FDrag && FDrag->NoPauses; }
  bool AtPause() const { return FDrag && FDrag->AtPause; }
  int32_t ValueAtPress() const { return FDrag ? FDrag->ValueAtPress : NoValueAtPress; }
  bool ValueIsPause(int32_t V) const;
  // Drag units of a value and of one pause.
  double DragUnits(int32_t V) const {
    return static_cast<double>(FSlowMotionDiv) * 16 * (static_cast<double>(V) - FMin);
  }
  double PauseWidth() const { return static_cast<double>(FMoveSpeed) * 20 * FSlowMotionDiv; }
  // The main drag axis is vertical (Orientation and wwFlipOrientation agree).
  bool VerticalAxis() const { return (FOrientation == trVertical) != FOptions.Contains(wwFlipOrientation); }

 protected:
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(vcl::TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int32_t X, int32_t Y) override;
  bool DoMouseWheel(vcl::TShiftState Shift, int32_t WheelDelta, vcl::TPoint MousePos) override;
  void DoTouch() override;
  void DoGesture(const vcl::TGestureEventInfo& EventInfo, bool& Handled) override;
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

  // Button: 0 left, 1 right, 2 middle, 3 X1, 4 X2.
  void ButtonDown(int32_t Button, vcl::TShiftState Shift, int32_t X, int32_t Y);
  void ButtonUp(vcl::TShiftState Shift, bool FromTouch);
  void SyncDisplay();
  void UpdateHotCursor();
  bool RelocationRunning() const;
  // Where the cursor reappears after a drag (screen coordinates); the slider moves it.
  void SetRelocationEnd(vcl::TPoint Screen);
  bool ShowingOnScreen() const;
  int32_t Saved(int64_t V) const;
  // The coordinate HotSideAt takes for a point: along the main drag axis here.
  virtual int32_t HotSideCoordinate(int32_t X, int32_t Y) const { return VerticalAxis() ? Y : X; }

  std::vector<int32_t> FPauses;
  double FDisplayPos = 0;
  int32_t FGestureState = gsIdle;
  int32_t FHotSide = 0;
  float FHighlight = 0;
  float FDisplayFactor = 0;
  std::optional<TWheelDrag> FDrag;
  bool FPressed = false, FHovered = false, FHighlightTarget = false, FBlinkPending = false;

 private:
  void UpdateDisplayFactor();
  void UpdateFineMask();
  bool FineMode(vcl::TShiftState Shift) const;
  void StartRepeat();
  void DelayedRelease(vcl::TObject* Sender);
  void Release();
  void ResetGesture();
  TWheelDrag& RunningDrag();
  void DropDrag();
  bool SecondTap(const windows::TTouchRecord& Touch);

  TCustomWheel* FLinkedWheel = nullptr;
  int32_t FHotSideX = 0, FHotSideY = 0;
  vcl::TCursor FSavedCursor = 0;
  bool FCursorSaved = false;
  int32_t FMoveSpeed = 32;
  TTrackBarOrientation FOrientation = trVertical;
  int32_t FSlowMotionDiv = 4;
  TWheelOptions FOptions{wwAutoSize};
  TFXWhen FFXWhen = FX_OnPress;
  TFXBlink FFXBlink = FX_NoBlink;
  vcl::TShiftState FFineMask;
  vcl::TMouseButton FMouseButton = vcl::mbLeft;
  bool FTapValid = false;  // the last touch-down, for double taps
  uint32_t FTapTime = 0;
  vcl::TPoint FTapAt;
  windows::TQuickTimer* FDelayTimer = nullptr;
};

}  // namespace controls
