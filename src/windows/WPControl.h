#pragma once
// The form family of the system: forms that keep a border of margins they choose (so the
// toolkit draws the frame), size and move themselves (limits, a sizing grid, snapping to other
// forms and to the work area) and paint themselves and all their controls as one paint root.
//
// TPluginSupportForm is the editor's base: no border, parented into the host's window, keys
// to the focused control, the wheel to the control under the cursor. TVectorForm keeps its
// whole window as client area and its frame inside it; it animates its focus and moves and
// sizes when its client area is dragged.
#include <cstdint>

#include "controls/QuickControls.h"
#include "os/Window.h"
#include "vcl/Forms.h"
#include "windows/QuickDispMetrics.h"

namespace windows {

using vcl::TPoint;
using vcl::TRect;

enum TWPControlOption {
  wpPlainBackground,
  wpNoFlickerSizing,
  wpWheelOnCapture,
  wpSnapChildren,
  wpNoBorderAnimOnShow,
  wpNoFocusAnim,
  wpNoGlass,
  wpNoBlur,
  wpNoMaximizedBorder,
  wpSnapHResize,
  wpSnapVResize,
  wpMovable,
  wpNoMoveFromClient
};
using TWPControlOptions = vcl::TSet<TWPControlOption>;

enum TVectorFormStyle { fsSober, fsFlat };

// Sizing edges: horizontal part 0, 1 left, 2 right plus vertical part 0, 3 top, 6 bottom.
constexpr int32_t weNone = 0, weLeft = 1, weRight = 2, weTop = 3, weTopLeft = 4, weTopRight = 5, weBottom = 6,
                  weBottomLeft = 7, weBottomRight = 8;
// Added by HitTestDrag in the bottom-right corner.
constexpr int32_t weCornerFlag = 0x100;
// HitTestDrag: nothing to drag here.
constexpr int32_t weNothing = -2;

// Posted to itself after a sizing step locked the parent's updates.
constexpr os::UINT WM_WPUNLOCKUPDATE = 0x56C;
// Where snapping puts the sides that must not snap.
constexpr int32_t kOutOfReach = 1073741823;

// One obstacle of edge snapping. S is the rectangle that moves (as a whole); R holds the sides
// that may snap (sides that must not are out of reach); O is the obstacle. A snap shrinks the
// buffer to its distance, so the nearest obstacle wins. Nothing happens unless S meets O
// inflated by the buffers.
void SnapRect(TRect& S, const TRect& R, const TRect& O, int32_t& BufX, int32_t& BufY);
// The sizing grid on a rectangle being sized at Edge: the size beyond Fixed (border plus
// minimum) becomes a multiple of Snap, rounded to the nearest step, never below Fixed.
void ApplySizingGrid(TRect& R, int32_t Edge, TPoint Snap, TPoint Fixed);
// The union of the work areas of all monitors, as the module's start found it.
TRect VirtualWorkArea();

class TCustomWPForm : public vcl::TForm, public controls::IQuickControl {
  VCL_DECLARE_CLASS

 public:
  explicit TCustomWPForm(vcl::TComponent* AOwner);
  ~TCustomWPForm() override;

  uint32_t QuickFlags() const override { return FQuickFlags; }
  void SetQuickFlags(uint32_t Value) override;
  controls::TQuickControlCanvasEx* QuickCanvas() const override { return FQuickCanvas; }
  TDispMetrics* Metrics() const { return FQuickCanvas->Metrics; }

  // Virtual operations of the family, in order.
  virtual void ApplyFrame();
  virtual void SetBorderActive(bool Value);
  virtual void SetWindowBorder(const TRect& R);
  // The area inside the border, in window coordinates.
  virtual void GetInnerRect(TRect& R);
  virtual void UpdateWindowStyle();
  virtual bool IsSolid();
  virtual bool IsShownNormally();
  virtual void RememberRestoreSize();
  virtual void SetCaptionized(bool Value, bool KeepRightEdge);
  virtual void SetMaximized(bool Value);
  virtual void ClampPosition(int32_t& X, int32_t& Y, int32_t AWidth, int32_t AHeight);
  virtual void FocusSelf();

  TWPControlOptions Options{wpPlainBackground, wpMovable};
  TWPControlOptions GetOptions() const { return Options; }
  void SetOptions(TWPControlOptions Value) { Options = Value; }
  const TRect& WindowBorder() const { return FWindowBorder; }
  const TRect& NCBorder() const { return FNCBorder; }
  bool BorderActive() const { return FBorderActive; }
  // Minimum client width and height (Left, Top), maximum (Right, Bottom).
  const TRect& MinMax() const { return FMinMax; }
  void SetMinMax(const TRect& Value);
  void SetDirectMinMax(const TRect& Value) { FMinMax = Value; }
  TPoint SizingSnap{1, 1};
  TPoint CaptionSize;
  bool Captionized();
  bool Maximized() const { return WindowState() == vcl::wsMaximized; }
  TPoint RestoreSize() const { return FRestoreSize; }
  // Shows without taking the activation (popup windows).
  bool ShowNoActivate = false;

  bool FixedWidth() const { return FMinMax.Left == FMinMax.Right; }
  bool FixedHeight() const { return FMinMax.Top == FMinMax.Bottom; }
  // Fits R (parent or screen coordinates) to the limits, the other forms, the container and
  // the sizing grid; Edge 0 is a move.
  void Snap(int32_t Edge, TRect& R);

  void SetZOrder(bool TopMost) override;
  void GetRect_Outside(TRect& R) override;
  TRect GetClientRect() const override;
  void ChangeScale(int32_t M, int32_t D) override;
  void MouseWheelHandler(vcl::TMessage& Message) override;
  void Dispatch(vcl::TMessage& Message) override;

 protected:
  // TVectorForm keeps its whole window as client area.
  virtual bool BorderShrinksClient() const { return true; }
  bool Scaling() const { return FScaling; }
  void StoreWindowBorder(const TRect& R) { FWindowBorder = R; }
  bool CanResize(int32_t& NewWidth, int32_t& NewHeight) override;
  void ConstrainedResize(int32_t&, int32_t&, int32_t&, int32_t&) override {}
  void CreateWnd() override;
  void AlignControls(vcl::TControl* AControl, TRect& R) override;
  // The parent's client rectangle, when the form lives in another window.
  bool ParentClientRect(TRect& R);
  // The container edges snap to: the parent's client area or the monitor's work area.
  TRect SnapContainer(const TRect& R);
  // The window's bounds for its inner area at (X, Y) of size W × H, in parent coordinates.
  void SetInnerBounds(int32_t X, int32_t Y, int32_t W, int32_t H);
  // Invalidates the whole of the form's client area.
  void InvalidateAll();

 private:
  void NCCalcSize(vcl::TMessage& Message);
  void NCHitTest(vcl::TMessage& Message);
  void GetMinMaxInfo(vcl::TMessage& Message);
  void WindowPosChanging(vcl::TMessage& Message);
  void Sizing(vcl::TMessage& Message);
  void SetCursorMessage(vcl::TMessage& Message);
  void TouchHitTest(vcl::TMessage& Message);
  void VisibleChanged(vcl::TMessage& Message);

  TRect FWindowBorder;
  TRect FNCBorder;
  TRect FMaxBorder;  // the border while maximized or minimized
  TRect FMinMax{0, 0, 8192, 8192};
  bool FBorderActive = true;
  TPoint FRestoreSize;
  uint32_t FQuickFlags = controls::qfSolid;
  bool FScaling = false;
  bool FUpdateLocked = false;
  controls::TQuickControlCanvasEx* FQuickCanvas;
};

class TUnpaintedWPForm : public TCustomWPForm {
  VCL_DECLARE_CLASS

 public:
  explicit TUnpaintedWPForm(vcl::TComponent* AOwner) : TCustomWPForm(AOwner) {}
  ~TUnpaintedWPForm() override;

  // Bit 0: a right press on a non-client area cancels the form while it runs modally.
  uint8_t UnpaintedFlags = 1;

  void SetFocus() override;
  vcl::TModalResult ShowModal() override;
  void GetTabOrderList(std::vector<vcl::TWinControl*>& List) override;
  void Dispatch(vcl::TMessage& Message) override;

 protected:
  void DoShow() override;
  void DoHide() override;
  void Activate() override;
  void Deactivate() override;
};

class TVectorForm : public TUnpaintedWPForm {
  VCL_DECLARE_CLASS

 public:
  explicit TVectorForm(vcl::TComponent* AOwner);
  ~TVectorForm() override;

  // Virtual operations added, in order.
  // The edge a drag at client point (X, Y) would size (weCornerFlag in the bottom-right
  // corner), weNone for a move, weNothing for nothing.
  virtual int32_t HitTestDrag(int32_t X, int32_t Y);
  virtual void DragStep(vcl::TControl* Control, vcl::TShiftState Shift, int32_t X, int32_t Y);

  // Starts a drag at Edge from the screen point; a touch drag moves at once.
  void BeginDrag(int32_t Edge, TPoint Screen, bool ByTouch);
  void EndDrag();
  // −2 idle, −1 moving, 0 pressed but not yet moving, 1..8 sizing at that edge.
  int32_t DragState() const { return FDragState; }
  int32_t SizingEdge() const { return FSizingEdge; }

  TVectorFormStyle Style = fsSober;
  vcl::TNotifyEvent OnFocusFX;
  float FocusAmount() const { return FFocus; }
  float BorderEffectAmount() const { return FBorderEffect; }
  float ShowProgress() const { return FShowProgress; }
  int32_t InactiveShift = 4;
  // Every byte of Color raised by how inactive the form is, up to InactiveShift levels.
  vcl::TColor BackgroundColor() const;
  // Switches the border effect on or off, animated.
  void SetBorderEffect(bool Value);
  // One frame of the focus, border-effect and show animation; false once all have settled.
  bool AnimationStep();

  void GetInnerRect(TRect& R) override;
  void SetBorderActive(bool Value) override;
  void SetWindowBorder(const TRect& R) override;
  void SetMaximized(bool Value) override;
  void Dispatch(vcl::TMessage& Message) override;

 protected:
  bool BorderShrinksClient() const override { return false; }
  bool Resizable() const;
  void CreateParams(vcl::TCreateParams& Params) override;
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(vcl::TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int32_t X, int32_t Y) override;
  // Pans drag (near the left or right side they size), two-finger taps maximize or close;
  // locations are client coordinates.
  void DoGesture(const vcl::TGestureEventInfo& EventInfo, bool& Handled) override;
  void StartAnimation();
  void AnnounceFocus();

 private:
  // A point in the coordinates the form's bounds are in.
  TPoint ToParent(TPoint Screen);
  void SetDragCursor(int32_t Edge);
  void VisibilityChanged();

  bool FBorderEffectOn = false;
  bool FNCActive = false;
  int32_t FSizingEdge = 0;
  int32_t FDragX = 0, FDragY = 0;
  int32_t FDragState = -2;
  float FBorderEffect = 0, FFocus = 0, FShowProgress = 1;
  TPoint FOrigin;  // the inner origin last applied
};

class TChildVectorForm : public TVectorForm {
  VCL_DECLARE_CLASS

 public:
  explicit TChildVectorForm(vcl::TComponent* AOwner);
  void Dispatch(vcl::TMessage& Message) override;
};

class TPluginSupportForm : public TCustomWPForm {
  VCL_DECLARE_CLASS

 public:
  explicit TPluginSupportForm(vcl::TComponent* AOwner);

  void SetFocus() override;
  void MouseWheelHandler(vcl::TMessage& Message) override;
  void WndProc(vcl::TMessage& Message) override;
  void Dispatch(vcl::TMessage& Message) override;
  // The plain background: Color, opaque, under the controls.
  void Paint() override;

 private:
  void WheelNotification(vcl::TMessage& Message);
};

// Hides the form first when HostWindow is 0; lives in HostWindow and shows otherwise.
void SetHostWindow(vcl::TCustomForm* Form, os::HWND HostWindow);

// Module start and end: the virtual work area and the application's modal popup mode.
void StartWPControl();
void EndWPControl();

}  // namespace windows
