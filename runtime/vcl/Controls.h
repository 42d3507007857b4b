#pragma once
// Controls: the base control (bounds, visibility, parent, alignment, hints, colours, fonts,
// mouse input, messages, scaling, touch), windowed controls with a window made on demand,
// and the two painting bases. Messages reach a control through WndProc, which hands them to
// Dispatch; a class overrides Dispatch for the message numbers it handles and passes the
// rest to its base class, whose DefaultHandler finally answers.
#include <cstdint>
#include <vector>

#include "os/Messages.h"
#include "os/Region.h"
#include "os/Window.h"
#include "vcl/Classes.h"
#include "vcl/Graphics.h"
#include "vcl/Menus.h"
#include "vcl/Types.h"

namespace vcl {

using os::HWND;
using os::LPARAM;
using os::LRESULT;
using os::UINT;
using os::WPARAM;

struct TMessage {
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
  LRESULT Result;
};

// The framework's own notifications, sent with Perform.
constexpr UINT CM_BASE = 0xB000;
constexpr UINT CM_ACTIVATE = CM_BASE + 0;
constexpr UINT CM_DEACTIVATE = CM_BASE + 1;
constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 3;
constexpr UINT CM_COLORCHANGED = CM_BASE + 4;
constexpr UINT CM_FONTCHANGED = CM_BASE + 5;
constexpr UINT CM_CURSORCHANGED = CM_BASE + 6;
constexpr UINT CM_PARENTFONTCHANGED = CM_BASE + 8;
constexpr UINT CM_PARENTCOLORCHANGED = CM_BASE + 9;
constexpr UINT CM_HITTEST = CM_BASE + 10;  // lParam: the point; non-zero: hit
constexpr UINT CM_VISIBLECHANGED = CM_BASE + 11;
constexpr UINT CM_ENTER = CM_BASE + 12;
constexpr UINT CM_EXIT = CM_BASE + 13;
constexpr UINT CM_SHOWINGCHANGED = CM_BASE + 17;
constexpr UINT CM_MOUSEENTER = CM_BASE + 19;
constexpr UINT CM_MOUSELEAVE = CM_BASE + 20;
constexpr UINT CM_TEXTCHANGED = CM_BASE + 24;
constexpr UINT CM_PARENTSHOWHINTCHANGED = CM_BASE + 34;
constexpr UINT CM_RELEASE = CM_BASE + 33;
constexpr UINT CM_SHOWHINTCHANGED = CM_BASE + 35;
constexpr UINT CM_HINTSHOW = CM_BASE + 48;
constexpr UINT CM_CONTROLLISTCHANGE = CM_BASE + 44;
constexpr UINT CM_MOUSEWHEEL = CM_BASE + 67;
constexpr UINT CM_DIALOGKEY = CM_BASE + 21;   // wParam: the key; non-zero: used
constexpr UINT CM_DIALOGCHAR = CM_BASE + 22;  // wParam: the character; non-zero: used
constexpr UINT CM_GESTURE = CM_BASE + 80;
// Messages reflected back to the control that caused them (CN_KEYDOWN is 0xBD00).
constexpr UINT CN_BASE = 0xBC00;
constexpr UINT CN_KEYDOWN = CN_BASE + os::WM_KEYDOWN;
constexpr UINT CN_KEYUP = CN_BASE + os::WM_KEYUP;
constexpr UINT CN_CHAR = CN_BASE + os::WM_CHAR;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;
enum TMouseButton { mbLeft, mbRight, mbMiddle, mbExtra1, mbExtra2 };
enum TMouseActivate { maDefault, maActivate, maActivateAndEat, maNoActivate, maNoActivateAndEat };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };
struct TEnumInfo;
extern const TEnumInfo AlignmentInfo, TextLayoutInfo, MouseButtonInfo;

enum TControlStyleFlag {
  csAcceptsControls,
  csCaptureMouse,
  csDesignInteractive,
  csClickEvents,
  csFramed,
  csSetCaption,
  csOpaque,
  csDoubleClicks,
  csFixedWidth,
  csFixedHeight,
  csNoDesignVisible,
  csReplicatable,
  csNoStdEvents,
  csDisplayDragImage,
  csReflector,
  csActionClient,
  csMenuEvents,
  csNeedsBorderPaint,
  csParentBackground,
  csPannable,
  csAlignWithMargins,
  csGestures,
  csPaintBlackOpaqueOnGlass,
  csOverrideStylePaint
};
using TControlStyle = TSet<TControlStyleFlag>;
enum TControlStateFlag {
  csLButtonDown,
  csClicked,
  csPalette,
  csReadingState,
  csAlignmentNeeded,
  csFocusing,
  csCreating,
  csPaintCopy,
  csCustomPaint,
  csDestroyingHandle,
  csDocking,
  csDesignerHide,
  csPanning,
  csRecreating,
  csAligning,
  csGlassPaint,
  csPrintClient
};
using TControlState = TSet<TControlStateFlag>;

// Cursors: 0 is the default; the standard ones are negative; the toolkit adds its own.
using TCursor = int16_t;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSize = -5, crSizeNESW = -6,
                  crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10, crHourGlass = -11, crDrag = -12,
                  crNoDrop = -13, crHSplit = -14, crVSplit = -15, crMultiDrag = -16, crSQLWait = -17, crNo = -18,
                  crAppStart = -19, crHelp = -20, crHandPoint = -21, crSizeAll = -22;
const TIdentMap& CursorIdents();

// Touch: the gestures a control takes and the tablet behaviour it asks for.
enum TInteractiveGesture { igZoom, igPan, igRotate, igTwoFingerTap, igPressAndTap };
using TInteractiveGestures = TSet<TInteractiveGesture>;
enum TInteractiveGestureOption {
  igoPanSingleFingerHorizontal,
  igoPanSingleFingerVertical,
  igoPanInertia,
  igoPanGutter,
  igoParentPassthrough
};
using TInteractiveGestureOptions = TSet<TInteractiveGestureOption>;
enum TTabletOption {
  toPressAndHold,
  toPenTapFeedback,
  toPenBarrel,
  toTouchUIForceOn,
  toTouchUIForceOff,
  toTouchSwitch,
  toFlicks,
  toSmoothScrolling,
  toFlickFallbackKeys
};
using TTabletOptions = TSet<TTabletOption>;

class TControl;

// Space around a control (Margins, used when aligning with margins) or inside a container
// (Padding, kept free of aligned children).
class TMargins : public TPersistent {
  VCL_DECLARE_CLASS

 public:
  explicit TMargins(int32_t ADefault = 3) : FLeft(ADefault), FTop(ADefault), FRight(ADefault), FBottom(ADefault) {}
  int32_t Left() const { return FLeft; }
  int32_t Top() const { return FTop; }
  int32_t Right() const { return FRight; }
  int32_t Bottom() const { return FBottom; }
  void SetLeft(int32_t Value) { Set(FLeft, Value); }
  void SetTop(int32_t Value) { Set(FTop, Value); }
  void SetRight(int32_t Value) { Set(FRight, Value); }
  void SetBottom(int32_t Value) { Set(FBottom, Value); }
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom);
  void Assign(TPersistent* Source) override;
  TNotifyEvent OnChange;

 private:
  void Set(int32_t& Field, int32_t Value);
  int32_t FLeft, FTop, FRight, FBottom;
};

class TPadding : public TMargins {
  VCL_DECLARE_CLASS

 public:
  TPadding() : TMargins(0) {}
};

// Size limits of a control; 0 means none.
class TSizeConstraints : public TPersistent {
  VCL_DECLARE_CLASS

 public:
  int32_t MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0;
  void Assign(TPersistent* Source) override;
};

class TTouchManager : public TPersistent {
  VCL_DECLARE_CLASS

 public:
  explicit TTouchManager(TControl* AControl) : FControl(AControl) {}
  TControl* Control() const { return FControl; }
  TInteractiveGestures InteractiveGestures;
  TInteractiveGestureOptions InteractiveGestureOptions;
  // With ParentTabletOptions the parent's options apply.
  TTabletOptions TabletOptions{toPressAndHold, toPenTapFeedback, toPenBarrel, toTouchUIForceOn, toTouchUIForceOff};
  bool ParentTabletOptions = true;
  TTabletOptions EffectiveTabletOptions() const;
  void Assign(TPersistent* Source) override;

 private:
  TControl* FControl;
};

enum TGestureID : int32_t { sgiNoGesture = 0, igiZoom = 257, igiPan = 258, igiRotate = 259, igiTwoFingerTap = 260 };
enum TGestureEventFlag { gfBegin, gfInertia, gfEnd };
struct TGestureEventInfo {
  TGestureID GestureID = sgiNoGesture;
  TPoint Location;
  TSet<TGestureEventFlag> Flags;
  int32_t Distance = 0;
  double Angle = 0;
};

using TMouseEvent = TMethodEvent<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)>;
using TMouseMoveEvent = TMethodEvent<void(TObject* Sender, TShiftState Shift, int32_t X, int32_t Y)>;
using TMouseWheelEvent =
    TMethodEvent<void(TObject* Sender, TShiftState Shift, int32_t WheelDelta, TPoint MousePos, bool& Handled)>;
// Asked when a press is about to activate the window under the control; MouseActivate starts
// as maDefault (the system's answer).
using TMouseActivateEvent = TMethodEvent<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X,
                                              int32_t Y, int32_t HitTest, TMouseActivate& MouseActivate)>;
using TKeyEvent = TMethodEvent<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = TMethodEvent<void(TObject* Sender, char32_t& Key)>;
using TContextPopupEvent = TMethodEvent<void(TObject* Sender, TPoint MousePos, bool& Handled)>;
using TGestureEvent = TMethodEvent<void(TObject* Sender, const TGestureEventInfo& EventInfo, bool& Handled)>;
struct TAlignInfo {
  int32_t ControlIndex = 0;
  int32_t Align = 0;
};
class TWinControl;
using TAlignPositionEvent =
    TMethodEvent<void(TWinControl* Sender, TControl* Control, int32_t& NewLeft, int32_t& NewTop, int32_t& NewWidth,
                      int32_t& NewHeight, TRect& AlignRect, TAlignInfo AlignInfo)>;

// The shift state of a mouse message's key flags, or of the keyboard now.
TShiftState MouseShiftState(WPARAM KeyFlags);
TShiftState KeyboardShiftState();

class TWinControl;
class TCustomForm;

class TControl : public TComponent {
  VCL_DECLARE_CLASS

 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  // ---- bounds, in the parent's client coordinates
  int32_t Left() const { return FLeft; }
  int32_t Top() const { return FTop; }
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  void SetLeft(int32_t Value) { SetBounds(Value, FTop, FWidth, FHeight); }
  void SetTop(int32_t Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
  void SetWidth(int32_t Value) { SetBounds(FLeft, FTop, Value, FHeight); }
  void SetHeight(int32_t Value) { SetBounds(FLeft, FTop, FWidth, Value); }
  virtual void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
  TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
  void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }
  // The client area in the control's own coordinates.
  virtual TRect GetClientRect() const { return Rect(0, 0, FWidth, FHeight); }
  int32_t ClientWidth() const { return GetClientRect().Width(); }
  int32_t ClientHeight() const { return GetClientRect().Height(); }
  virtual void SetClientSize(int32_t AWidth, int32_t AHeight);
  // The screen point of the client area's top-left corner.
  virtual TPoint ClientOrigin() const;
  TPoint ClientToScreen(TPoint P) const;
  TPoint ScreenToClient(TPoint P) const;
  // Between this control's client coordinates and those of AParent (default: the parent).
  TPoint ClientToParent(TPoint P, const TWinControl* AParent = nullptr) const;
  TPoint ParentToClient(TPoint P, const TWinControl* AParent = nullptr) const;

  // ---- tree and state
  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* AParent);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  // Enabled here and in every parent.
  bool IsEnabledInTree() const;
  virtual bool IsVisibleInTree() const;
  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign Value);
  TAnchors Anchors() const { return FAnchors; }
  void SetAnchors(TAnchors Value);
  const String& Caption() const { return FCaption; }
  void SetCaption(const String& Value);
  const String& Hint() const { return FHint; }
  void SetHint(const String& Value) { FHint = Value; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value);
  bool ParentShowHint() const { return FParentShowHint; }
  void SetParentShowHint(bool Value);
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* Value) { FPopupMenu = Value; }
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool Value);
  TFont* Font() { return &FFont; }
  const TFont* Font() const { return &FFont; }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool Value);
  TTouchManager* Touch() { return &FTouch; }
  TSizeConstraints* Constraints() { return &FConstraints; }
  TMargins* Margins() { return &FMargins; }
  const TMargins* Margins() const { return &FMargins; }
  bool AlignWithMargins() const { return FAlignWithMargins; }
  void SetAlignWithMargins(bool Value);
  TControlStyle ControlStyle;
  TControlState ControlState;
  // The form this control lies on (the innermost one), or null.
  TCustomForm* GetParentForm() const;

  // ---- messages
  LRESULT Perform(UINT Msg, WPARAM WParam, LPARAM LParam);
  virtual void WndProc(TMessage& Message);
  virtual void Dispatch(TMessage& Message);
  virtual void DefaultHandler(TMessage& Message);

  // ---- painting
  virtual void Invalidate();
  virtual void Update();
  virtual void Repaint();
  void Refresh() { Repaint(); }
  void BringToFront() { SetZOrder(true); }
  void SendToBack() { SetZOrder(false); }
  // Moves the control above (TopMost) or below its siblings.
  virtual void SetZOrder(bool TopMost);
  // Opacity through a paint list: 256 and up opaque, 1..255 blended, 0 or less not painted.
  int32_t PaintAlpha = 256;
  virtual void Paint();
  // What the control covers completely: the bounds when opaque and PaintAlpha ≥ 256.
  virtual void GetRect_Opacity(TRect& R);
  // What the control paints into (may exceed the bounds).
  virtual void GetRect_Outside(TRect& R);
  // A new region the caller deletes: GetRect_Outside by default.
  virtual os::HRGN GetRgn_BaseClip();

  // ---- scaling: bounds and (without ParentFont) the font by M / D
  virtual void ChangeScale(int32_t M, int32_t D);
  void ScaleBy(int32_t M, int32_t D) { ChangeScale(M, D); }

  // ---- input
  // The wheel goes to the form first, which passes CM_MOUSEWHEEL to the control.
  virtual void MouseWheelHandler(TMessage& Message);
  bool MouseCapture() const;
  void SetMouseCapture(bool Value);
  virtual void Click();
  virtual void DblClick();
  // The touch group the engine delivers (read from it); the base fires OnTouch.
  virtual void DoTouch();
  // A gesture for the control; the base fires OnGesture.
  virtual void DoGesture(const TGestureEventInfo& EventInfo, bool& Handled);

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TMouseWheelEvent OnMouseWheel;
  TMouseActivateEvent OnMouseActivate;
  TContextPopupEvent OnContextPopup;
  TNotifyEvent OnResize;
  TGestureEvent OnGesture;
  TNotifyEvent OnTouch;

  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* Value) override;
  void Loaded() override;

 protected:
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  virtual void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  virtual bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos);
  // A new size may be refused (false) or changed; the limits start as Constraints.
  virtual bool CanResize(int32_t& NewWidth, int32_t& NewHeight);
  virtual void ConstrainedResize(int32_t& MinWidth, int32_t& MinHeight, int32_t& MaxWidth, int32_t& MaxHeight);
  // Both steps on a proposed size; false when the size stays as it is.
  bool CheckNewSize(int32_t& NewWidth, int32_t& NewHeight);
  virtual void DoContextPopup(TPoint MousePos, bool& Handled);
  virtual void Resize();
  virtual void VisibleChanging() {}
  // The parent's colour, font or hint switch changed.
  void ParentChanged(UINT Msg);
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void DefineProperties(TFiler* Filer) override;
  // Shows the context menu at a screen point; false when there is none.
  bool PopupContextMenu(TPoint ScreenPos);
  // The window that paints this control: its own, else the parent's.
  HWND PaintWindowHandle() const;
  // Anchoring: what the control keeps when its parent changes size.
  void UpdateAnchorRules();
  void AnchorTo(int32_t ParentWidth, int32_t ParentHeight);

  int32_t FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;

 private:
  friend class TWinControl;
  friend class TCustomForm;
  void MouseButtonMessage(TMessage& Message, TMouseButton Button, bool Down, bool Double);
  void FontChanged(TObject* Sender);

  TWinControl* FParent = nullptr;
  bool FVisible = true;
  bool FEnabled = true;
  TAlign FAlign = alNone;
  TAnchors FAnchors{akLeft, akTop};
  String FCaption;
  String FHint;
  bool FShowHint = false;
  bool FParentShowHint = true;
  TRef<TPopupMenu> FPopupMenu{this};
  TCursor FCursor = crDefault;
  TColor FColor = clWindow;
  bool FParentColor = false;
  TFont FFont;
  bool FParentFont = true;
  TTouchManager FTouch{this};
  TMargins FMargins{3};
  TSizeConstraints FConstraints;
  bool FAlignWithMargins = false;
  // Anchoring: the parent's client size and this control's right and bottom distance
  // when the bounds were last set outside of alignment.
  int32_t FAnchorParentW = -1, FAnchorParentH = -1, FAnchorRight = 0, FAnchorBottom = 0;
};

// The control under the mouse's capture (windowed or not), or null.
TControl* GetCaptureControl();
void SetCaptureControl(TControl* Control);
// The windowed control that owns a window of this thread, or null.
TWinControl* FindControl(HWND Handle);
// The control under a screen point: the windowed control there, then its non-windowed
// child at the point (disabled ones too when asked).
TControl* FindDragTarget(TPoint ScreenPos, bool AllowDisabled);
TWinControl* FindVCLWindow(TPoint ScreenPos);

struct TCreateParams {
  String Caption;
  os::DWORD Style = 0;
  os::DWORD ExStyle = 0;
  int32_t X = 0, Y = 0, Width = 0, Height = 0;
  HWND WndParent = 0;
  void* Param = nullptr;
  os::WNDCLASS WindowClass{};
  String WinClassName;
};

// A control with a window of its own, made when first needed.
class TWinControl : public TControl {
  VCL_DECLARE_CLASS

 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  HWND Handle();
  bool HandleAllocated() const { return FHandle != 0; }
  void HandleNeeded() { Handle(); }
  // A foreign window (the host's) to live in; 0 for none.
  HWND ParentWindow() const { return FParentWindow; }
  virtual void SetParentWindow(HWND Value);
  // Visible, with every parent visible (or with a window shown).
  bool Showing() const;
  bool IsVisibleInTree() const override { return Showing(); }

  int32_t ControlCount() const { return static_cast<int32_t>(FControls.size()); }
  TControl* Controls(int32_t Index) const { return FControls[static_cast<size_t>(Index)]; }
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  bool ContainsControl(const TControl* AControl) const;
  // The topmost visible child (windowless only unless asked) whose hot area holds P, in
  // client coordinates, that answers CM_HITTEST.
  TControl* ControlAtPos(TPoint P, bool AllowDisabled, bool AllowWinControls = false);
  void MouseActivateHandler(TMessage& Message);

  // ---- focus and tab order
  bool Focused() const;
  virtual bool CanFocus() const;
  virtual void SetFocus();
  TPadding* Padding() { return &FPadding; }
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool Value) { FTabStop = Value; }
  int32_t TabOrder() const;
  void SetTabOrder(int32_t Value);
  // Children in tab order, depth first.
  virtual void GetTabOrderList(std::vector<TWinControl*>& List);
  TWinControl* FindNextControl(TWinControl* Current, bool GoForward, bool CheckTabStop, bool CheckParent);
  void SelectNext(TWinControl* Current, bool GoForward, bool CheckTabStop);

  // ---- alignment
  void DisableAlign();
  void EnableAlign();
  void Realign();
  bool AlignDisabled() const { return FAlignLevel > 0; }

  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
  TRect GetClientRect() const override;
  TPoint ClientOrigin() const override;
  void Invalidate() override;
  void Update() override;
  void Repaint() override;
  void ChangeScale(int32_t M, int32_t D) override;
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
  void Dispatch(TMessage& Message) override;
  void WndProc(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;

  // Paints the windowless children that meet the DC's clip, bottom first, each with the DC's
  // origin moved to it and clipped to its bounds; from First on when given.
  void PaintControls(os::HDC DC, TControl* First);

  TAlignPositionEvent OnAlignPosition;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

 protected:
  virtual void CreateParams(TCreateParams& Params);
  virtual void CreateWnd();
  virtual void CreateWindowHandle(const TCreateParams& Params);
  virtual void DestroyWnd();
  virtual void DestroyWindowHandle();
  void CreateHandle();
  void DestroyHandle();
  void RecreateWnd();
  // Makes or shows the window when the control has come to show.
  void UpdateShowing();
  virtual void PaintWindow(os::HDC DC);
  void PaintHandler(TMessage& Message);
  virtual void AlignControls(TControl* AControl, TRect& R);
  // Where an alCustom child goes: OnAlignPosition decides.
  virtual void CustomAlignPosition(TControl* Control, int32_t& NewLeft, int32_t& NewTop, int32_t& NewWidth,
                                   int32_t& NewHeight, TRect& AlignRect, TAlignInfo AlignInfo);
  // CN_KEYDOWN: keys the control does not want for itself go to the form as dialog keys.
  void KeyNotify(TMessage& Message);
  // CM_DIALOGCHAR and CM_DIALOGKEY travel to every child until one uses them.
  void Broadcast(TMessage& Message);
  virtual bool DoKeyDown(uint16_t& Key, TShiftState Shift);
  virtual void KeyDown(uint16_t& Key, TShiftState Shift);
  virtual void KeyUp(uint16_t& Key, TShiftState Shift);
  virtual void KeyPress(char32_t& Key);
  virtual void DoEnter();
  virtual void DoExit();
  // The windowless child the mouse message is for, with its coordinates; null when none.
  TControl* ControlForMouse(const TMessage& Message, TPoint& Local);

 private:
  friend class TControl;
  friend class TCustomForm;
  friend LRESULT WINAPI ControlWindowProc(HWND, UINT, WPARAM, LPARAM);
  void MouseEnterLeave(TControl* Now);
  void AlignChildren();
  void UpdateBoundsFromWindow();

  HWND FHandle = 0;
  HWND FParentWindow = 0;
  std::vector<TControl*> FControls;  // bottom first
  std::vector<TWinControl*> FTabList;
  TPadding FPadding;
  bool FTabStop = false;
  int32_t FAlignLevel = 0;
  bool FAlignPending = false;
  TRef<TControl> FMouseControl{this};
  bool FTrackingLeave = false;
};

// A canvas on a control: the control's own window, or for a windowless control the
// parent's, with the origin moved to the control and drawing clipped to it.
class TControlCanvas : public TCanvas {
 public:
  explicit TControlCanvas(TControl* AControl = nullptr) : FControl(AControl) {}
  ~TControlCanvas() override { FreeHandle(); }
  TControl* Control() const { return FControl; }
  void SetControl(TControl* Value);
  // Gives back a DC got from the window (a DC set from outside is only forgotten).
  void FreeHandle();

 protected:
  void CreateHandle() override;

 private:
  TControl* FControl;
  HWND FWindow = 0;
};

class TGraphicControl : public TControl {
  VCL_DECLARE_CLASS

 public:
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;
  TCanvas* Canvas() { return FCanvas; }
  void Paint() override {}
  void Dispatch(TMessage& Message) override;

 protected:
  // A toolkit control replaces the canvas with its own; the control owns it.
  void SetCanvas(TCanvas* Value);

 private:
  TCanvas* FCanvas;
};

class TCustomControl : public TWinControl {
  VCL_DECLARE_CLASS

 public:
  explicit TCustomControl(TComponent* AOwner);
  ~TCustomControl() override;
  TCanvas* Canvas() { return FCanvas; }
  void Paint() override {}

 protected:
  void PaintWindow(os::HDC DC) override;
  void SetCanvas(TCanvas* Value);

 private:
  TCanvas* FCanvas;
};

}  // namespace vcl
