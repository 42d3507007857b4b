#pragma once
// The toolkit's scroll bar: a floating-point position inside a range, a narrower move range
// the knob travels with positions beyond it shown compressed (elastic overshoot), a smoothed
// display (two-stage low-pass filter), inertia after a released drag and a spring back into
// the move range, auto-repeating arrows, the wheel, keys, absolute and relative drags and
// touch. TNumBar is the same control with whole-number properties.
//
// Parts: the bar (a windowed control) owns a knob (TQuickScrollerHandle, Tag −2) and, unless
// nbHideArrows, two arrow buttons (TQuickScrollerBtn, Tags 0 and 1 on a horizontal bar, 2 and
// 3 on a vertical one; the first is the left or top one). Every time the bar reads is the
// window system's tick count, so a stepped clock drives it completely.
#include <cstdint>

#include "controls/CommonQuickControls.h"
#include "controls/MyTransBtn.h"
#include "vcl/TypInfo.h"

namespace windows {

using controls::trHorizontal;
using controls::trVertical;
using controls::TTrackBarOrientation;

enum TQuickScrollerStyle {
  ssDefault,
  ssSimple,
  ssSimpleOpaque,
  ssSimpleTransparent,
  ssSober,
  ssSoberOpaque,
  ssArrowEnds,
  ssRoundedEnds
};

enum TNumBarOption {
  nbInteger,
  nbCanSelect,
  nbEndless,
  nbPages,
  nbSnapToPage,
  nbElastic,
  nbAutoElastic,
  nbHideArrows,
  nbArrowsOnly,
  nbShowNumber,
  nbNoGrip,
  nbNotPressed,
  nbSlideKnob,
  nbSlideKnobOnly,
  nbUpdateOnChange,
  nbSnapKnobWidth,
  nb1To1KnobWidth,
  nbPaint_Arrows,
  nbPaint_Handle,
  nbPaint_Background,
  nbIncrementalScroll,
  nbReversed
};
using TNumBarOptions = vcl::TSet<TNumBarOption>;
extern const vcl::TEnumInfo NumBarOptionInfo, QuickScrollerStyleInfo;

// SetPositionEx flags.
constexpr uint32_t spSmooth = 0x1;          // smoothing allowed; without it the display jumps
constexpr uint32_t spDrag = 0x2;            // from a drag: record a velocity sample
constexpr uint32_t spKeepInertia = 0x4;     // a running inertia goes on
constexpr uint32_t spEndInteraction = 0x8;  // EndInteraction afterwards
constexpr uint32_t spClampMove = 0x10;      // position and selection end clamped into the move range

// Drag modes.
constexpr int32_t sdNone = -1, sdTrack = 1, sdRelative = 2, sdNewSelection = 3, sdSelStart = 4, sdSelEnd = 5;

// OnPaintKnob's DrawWhat: the track, the knob, else the arrow's tag.
constexpr int32_t pkTrack = -1, pkKnob = -2;

// Displayed values equal to this mean that no smoothing runs.
constexpr double NoDisplay = 2147483647;

class TQuickScroller;
using TSetKnobWidthEvent = vcl::TMethodEvent<void(vcl::TObject* Sender, int32_t& KnobWidth)>;
// Canvas is the bitmap the bar paints into, in the bar's coordinates.
using TScrollerPaintEvent = vcl::TMethodEvent<void(vcl::TObject* Sender, graphics::TDIB* Canvas,
                                                   const vcl::TRect& ARect, int32_t DrawWhat, int32_t State)>;

// The knob: presses go to its bar, which drags it.
class TQuickScrollerHandle : public controls::TQuickBtn {
  VCL_DECLARE_CLASS

 public:
  explicit TQuickScrollerHandle(vcl::TComponent* AOwner);
  TQuickScroller* Bar() const;
  void Paint() override;
  void SetHotState(bool Flag) { SetHot(Flag); }

 protected:
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(vcl::TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int32_t X, int32_t Y) override;
};

// An arrow button: auto-repeats while down.
class TQuickScrollerBtn : public controls::TQuickBtn {
  VCL_DECLARE_CLASS

 public:
  explicit TQuickScrollerBtn(vcl::TComponent* AOwner);
  ~TQuickScrollerBtn() override;
  TQuickScroller* Bar() const;
  void SetDown(bool Flag) override;
  void Paint() override;
  // +1 for the second arrow, −1 for the first.
  int32_t Direction() const { return (Tag & 1) ? 1 : -1; }
  void SetHotState(bool Flag) { SetHot(Flag); }
  // The press of the left button, for presses the bar hands on (extra buttons, the track).
  void PressFromBar(vcl::TShiftState Shift);

 protected:
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int32_t X, int32_t Y) override;
};

class TQuickScroller : public controls::TQuickBorderedControl {
  VCL_DECLARE_CLASS

 public:
  explicit TQuickScroller(vcl::TComponent* AOwner);
  ~TQuickScroller() override;

  vcl::TNotifyEvent OnChange;   // the displayed position or the selection changed
  vcl::TNotifyEvent OnRelease;  // an interaction ended
  TSetKnobWidthEvent OnSetKnobWidth;
  TScrollerPaintEvent OnPaintKnob;

  // ---- the value model
  void SetPositionEx(double Position, uint32_t Flags);
  void SetRange(double AMax, double AMin);
  void SetMoveRange(double AMax, double AMin);
  void SetSelection(double End, double Start);
  // What the owner shows: the smoothed position with the elastic compression.
  double DisplayPosition() const;
  void EndInteraction();
  // Removes the inertia step; when it ran, forgets the drag sample and springs back.
  void StopInertia();
  void SpringBack();
  void PageSnap();
  // Normalise: rounded with nbInteger, kept in [Min, Max − SelLength] (wrapped with nbEndless).
  double Normalise(double V) const;

  double Position() const { return FPosition; }
  // No smoothing and no OnChange.
  void SetPosition(double Value);
  double Min() const { return FMin; }
  double Max() const { return FMax; }
  void SetMin(double Value);
  void SetMax(double Value);
  double MoveMin() const { return FMoveMin; }
  double MoveMax() const { return FMoveMax; }
  void SetMoveMin(double Value) { SetMoveRange(FMax, Value); }
  void SetMoveMax(double Value) { SetMoveRange(Value, FMin); }
  double SelLength() const { return FSelLength; }
  void SetSelLength(double Value) { SetSelection(FPosition + Value, FPosition); }
  double SelMin() const { return FSelMin; }
  void SetSelMin(double Value);
  double LineSize() const { return FLineSize; }
  void SetLineSize(double Value);
  double PageSize() const { return FPageSize; }
  void SetPageSize(double Value);
  float MoveSpeed() const { return FMoveSpeed; }
  void SetMoveSpeed(float Value);
  TTrackBarOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TTrackBarOrientation Value);
  TNumBarOptions Options() const { return FOptions; }
  virtual void SetOptions(TNumBarOptions Value);
  int32_t SmoothingTime() const { return FSmoothingTime; }
  void SetSmoothingTime(int32_t Value);
  int32_t InertiaTime() const { return FInertiaTime; }
  void SetInertiaTime(int32_t Value);
  int32_t ArrowsWidth() const { return FArrowsWidth; }
  void SetArrowsWidth(int32_t Value);
  TQuickScroller* LinkedScroller() const { return FLinked; }
  void SetLinkedScroller(TQuickScroller* Value);
  vcl::String Text() const;
  void SetText(const vcl::String& Value);
  graphics::TBtnFrameStyle BtnStyle() const { return FBtnStyle; }
  void SetBtnStyle(graphics::TBtnFrameStyle Value);
  TQuickScrollerStyle Style() const { return FStyle; }
  void SetStyle(TQuickScrollerStyle Value);

  // ---- input, as the messages deliver it (also for owners that forward input)
  // The wheel: Delta in the system's units (120 a notch). Always handled.
  void WheelBy(int32_t Delta);
  // A press on the track (Part −1) or on the knob (0 plain, 1 start edge, 2 end edge);
  // Button 0 left, 1 right, 2 middle, 3 X1, 4 X2; P in bar coordinates.
  void Press(int32_t Button, vcl::TShiftState Shift, int32_t Part, vcl::TPoint P);
  void KnobPress(int32_t Button, vcl::TShiftState Shift, vcl::TPoint P);
  void DragTo(vcl::TShiftState Shift, vcl::TPoint P);
  void ReleaseDrag(vcl::TShiftState Shift);
  // Ends a drag where it started (Escape, a lost capture keeps the position instead).
  void CancelDrag();

  // ---- parts and state
  TQuickScrollerHandle* Knob() const { return FKnob; }
  // Index 0 the first arrow, 1 the second; null without arrows.
  TQuickScrollerBtn* Arrow(int32_t Index) const { return FArrows[Index & 1]; }
  int32_t DragMode() const { return FDragMode; }
  double Velocity() const { return FVelocity; }
  bool InertiaRunning() const { return FInertia; }
  bool SmoothingRunning() const { return FDisplayPos != NoDisplay; }
  double DisplayedPosition() const { return FDisplayPos == NoDisplay ? FPosition : FDisplayPos; }
  int32_t RepeatDirection() const { return FRepeatDir; }
  int32_t TrackStart() const { return FTrackStart; }
  int32_t TrackLength() const { return FTrackLength; }
  int32_t KnobPixelStart() const { return FKnobStart; }
  int32_t KnobPixelLength() const { return FKnobPixels; }
  int32_t KnobLength() const { return FKnobLength; }
  bool KeyScrolling() const { return FKeyScroll; }
  // The smoothing time in frames and the filter coefficient.
  double SmoothingFrames() const { return FFrames; }
  double SmoothingCoefficient() const { return FCoef; }
  // The colour pair: Color shifted darker and lighter.
  vcl::TColor DarkColor() const { return FDark; }
  vcl::TColor LightColor() const { return FLight; }
  float ColorShift() const { return FShift; }

  // Pixel and value along the track.
  int32_t KnobStartAt(double V) const;
  double ValueAt(int32_t Pixel) const;
  // ActiveColour: Color darkened by its luma, mixed toward the font colour by F (0..1).
  uint32_t ActiveColour(float F);
  // The bar's axes: the length along it and the size across.
  int32_t LengthAlong() const;
  int32_t SizeAcross() const;

  // The steps of the animation timer; false when done.
  bool SmoothStep();
  bool InertiaStep();
  // One auto-repeat step of an arrow.
  void RepeatStep();
  void StartArrowRepeat(int32_t Direction);
  void StopArrowRepeat(int32_t Direction);

  void Layout();
  void UpdateKnobLength();
  void StyleParts();

  void Paint() override;
  void Loaded() override;
  void ChangeScale(int32_t M, int32_t D) override;
  void Dispatch(vcl::TMessage& Message) override;
  void DoTouch() override;
  bool HandlesTouch() const override { return true; }

 protected:
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(vcl::TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int32_t X, int32_t Y) override;
  bool DoMouseWheel(vcl::TShiftState Shift, int32_t WheelDelta, vcl::TPoint MousePos) override;
  void KeyDown(uint16_t& Key, vcl::TShiftState Shift) override;
  void KeyUp(uint16_t& Key, vcl::TShiftState Shift) override;
  void Resize() override;
  void CreateWnd() override;
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

 private:
  friend class TQuickScrollerHandle;
  friend class TQuickScrollerBtn;
  struct TFilter {
    double S1 = 0, S2 = 0, Base = 0;
    void Restart(double B) { S1 = S2 = 0, Base = B; }
    double Tick(double Target, double C);
  };
  struct TSample {
    double Position = 0;
    uint32_t Time = 0;
    bool Valid = false;
  };
  double Tolerance() const;
  bool Loading() const { return ComponentState().Contains(vcl::csLoading); }
  // The width in QuickFont of the widest number the bar shows.
  int32_t NumberWidth();
  void PlaceKnob();
  void UpdateColors();
  void MakeArrows();
  void KillArrows();
  void SetPositionLen(double Position, double Length, uint32_t Flags);
  void StopSmoothing();
  bool SmoothTicks(int32_t Ticks);
  bool InertiaTicks(int32_t Ticks);
  void UpdateCoefficient();
  void NotifyChange();
  void RecordSample();
  bool HasArrowsShown() const;
  void InvalidateKnobArea(const vcl::TRect& Old);
  void PaintTrack(graphics::TDIB* Surface);
  void StepBy(double Delta);
  void KeyTarget(uint16_t Key, double& Target, bool& Handled) const;
  void ArrowPress(int32_t Index, vcl::TShiftState Shift);
  void TouchContact(uint32_t Event, vcl::TPoint P);
  int32_t Along(vcl::TPoint P) const { return FOrientation == trHorizontal ? P.X : P.Y; }

  double FSelCeiling = 0;
  double FDisplayPos = NoDisplay, FDisplayLen = NoDisplay;
  double FDragStart = 0, FDragStartLen = 0;
  double FRevAccum[2] = {};
  vcl::TPoint FPressPoint{};
  double FFrames = 0;
  TFilter FPosFilter, FLenFilter;
  double FCoef = 0;
  double FVelocity = 0;
  TSample FPrevSample, FLastSample;
  float FCross = 0;
  int32_t FRepeatDir = 0;
  int32_t FKnobLength = 0;
  int32_t FGrab = 0;
  int32_t FPageCell = 0;
  int32_t FKnobPixels = 0;
  int32_t FTrackStart = 0, FTrackLength = 0;
  int32_t FKnobStart = 0;
  int32_t FDragMode = sdNone;
  vcl::TColor FPairColor = 0, FDark = 0, FLight = 0;
  float FShift = 0;
  bool FKeyScroll = false;
  bool FInertia = false;
  bool FKnobPressed = false;  // the press that started the drag was on the knob
  double FSelAnchor = 0;      // modes 4 and 5: the edge that stays
  double FCancelPos = 0, FCancelLen = 0;

  double FLineSize = 1, FPageSize = 10;
  double FMin = 0, FMax = 100, FSelMin = 0;
  double FMoveMin = 0, FMoveMax = 100;
  double FPosition = 0, FSelLength = 0;
  float FMoveSpeed = 1;
  TTrackBarOrientation FOrientation = trHorizontal;
  TNumBarOptions FOptions{nbHideArrows, nbSlideKnob};
  int32_t FSmoothingTime = 0, FInertiaTime = 0;
  int32_t FArrowsWidth = 23;
  TQuickScroller* FLinked = nullptr;
  graphics::TBtnFrameStyle FBtnStyle = graphics::FS_GolFlat2;
  TQuickScrollerStyle FStyle = ssDefault;
  TQuickScrollerHandle* FKnob = nullptr;
  TQuickScrollerBtn* FArrows[2] = {};
};

// Whole-number facade: the getters round halves to even, the setters convert.
class TNumBar : public TQuickScroller {
  VCL_DECLARE_CLASS

 public:
  explicit TNumBar(vcl::TComponent* AOwner);

  void SetOptions(TNumBarOptions Value) override;
  int32_t LineSizeInt() const { return Whole(LineSize()); }
  void SetLineSizeInt(int32_t V) { SetLineSize(V); }
  int32_t PageSizeInt() const { return Whole(PageSize()); }
  void SetPageSizeInt(int32_t V) { SetPageSize(V); }
  int32_t MinInt() const { return Whole(Min()); }
  void SetMinInt(int32_t V) { SetMin(V); }
  int32_t MaxInt() const { return Whole(Max()); }
  void SetMaxInt(int32_t V) { SetMax(V); }
  int32_t MoveMinInt() const { return Whole(MoveMin()); }
  void SetMoveMinInt(int32_t V) { SetMoveMin(V); }
  int32_t MoveMaxInt() const { return Whole(MoveMax()); }
  void SetMoveMaxInt(int32_t V) { SetMoveMax(V); }
  int32_t PositionInt() const { return Whole(Position()); }
  void SetPositionInt(int32_t V) { SetPosition(V); }
  int32_t DisplayPositionInt() const { return Whole(DisplayPosition()); }
  TNumBar* LinkedNumBar() const;
  void SetLinkedNumBar(TNumBar* Value) { SetLinkedScroller(Value); }

  // Round half to even, clamped to 32 bits.
  static int32_t Whole(double V);
};

}  // namespace windows
