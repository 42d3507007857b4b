// TUnpaintedWPForm (focus when parented, the modal right-click cancel), TVectorForm (frame
// inside the client area, focus animation, moving and sizing by dragging) and
// TChildVectorForm (a child window that activates like a top-level one).
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "os/Input.h"
#include "windows/QuickTimers.h"
#include "windows/WPControl.h"
#include "windows/WPControl/Internal.h"

namespace windows {

using vcl::TMessage;

namespace {

// Shared by Activate, Deactivate and the hook procedure. A nonzero value means a hook is
// installed, which keeps Activate from stacking a second one.
os::HHOOK ModalHook = 0;

// Sees the mouse messages of the thread that installed it. A right press on a non-client area ends
// the active modal form by setting ModalResult, provided bit 0 of its UnpaintedFlags is set. The
// message is passed on in either case, so later hooks still get it.
os::LRESULT WINAPI ModalMouseHook(int32_t Code, os::WPARAM WParam, os::LPARAM LParam) {
  if (Code == os::HC_ACTION && WParam == os::WM_NCRBUTTONDOWN && vcl::Screen)
    if (auto* form = dynamic_cast<TUnpaintedWPForm*>(vcl::Screen->ActiveForm()); form && (form->UnpaintedFlags & 1))
      form->ModalResult = vcl::mrCancel;
  return os::CallNextHookEx(ModalHook, Code, WParam, LParam);
}

bool AtFirstModalLevel() { return vcl::Application && vcl::Application->ModalLevel() == 1; }

// Rising amounts close on 1, falling ones on 0; true while still moving.
bool Follow(float& Amount, bool Up, double RiseMs, double FallMs) {
  // Each call multiplies the remaining distance by DecayFactor: with a factor of 0.5, a rising 0.6
  // becomes 0.8, then 0.9. That alone would only creep towards the goal, so within 1/4096 of it
  // the amount jumps to exactly 1 or 0 and the animation can end.
  if (Up) {
    if (Amount < 1) Amount = static_cast<float>((Amount - 1) * DecayFactor(RiseMs) + 1);
    if (Amount >= 0.999755859375f) Amount = 1;
    return Amount < 1;
  }
  if (Amount > 0) Amount = static_cast<float>(Amount * DecayFactor(FallMs));
  if (Amount <= 0.000244140625f) Amount = 0;
  return Amount > 0;
}

// Adding and removing must name the same step and object, so both use this constant together with
// the form.
constexpr auto VectorFormStep = AnimStepOf<TVectorForm, &TVectorForm::AnimationStep>;

// Takes the sum of a horizontal and a vertical part, as HitTestDrag builds it, so the table's
// order must match those codes. The corner flag has to be masked off first, since a code outside
// the table gives the default cursor.
vcl::TCursor EdgeCursor(int32_t Edge) {
  static constexpr vcl::TCursor cursors[] = {vcl::crDefault, vcl::crSizeWE,   vcl::crSizeWE,
                                             vcl::crSizeNS,  vcl::crSizeNWSE, vcl::crSizeNESW,
                                             vcl::crSizeNS,  vcl::crSizeNESW, vcl::crSizeNWSE};
  return Edge >= 0 && Edge <= weBottomRight ? cursors[Edge] : vcl::crDefault;
}

}  // namespace

// ---- TUnpaintedWPForm

const vcl::TClassInfo& TUnpaintedWPForm::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TUnpaintedWPForm>("TUnpaintedWPForm", &TCustomWPForm::StaticClass()).Done();
  return info;
}

TUnpaintedWPForm::~TUnpaintedWPForm() = default;

void TUnpaintedWPForm::DoShow() {
  TCustomWPForm::DoShow();
  // Only a form placed inside another control takes the focus here. It also becomes the outer
  // form's active control, so that form's own record agrees with where the focus went.
  if (!Parent() || (QuickFlags() & controls::qfNoFocusOnShow)) return;
  FocusSelf();
  if (vcl::TCustomForm* form = Parent()->GetParentForm()) form->SetActiveControl(this);
}

void TUnpaintedWPForm::DoHide() {
  TCustomWPForm::DoHide();
  if (!Parent()) return;
  // Hands the focus to a sibling, searching from the end of the parent's list and stopping at the
  // first visible one. The HandleAllocated test matters because asking a VCL control for its
  // Handle would create the window.
  for (int32_t i = Parent()->ControlCount() - 1; i >= 0; --i) {
    auto* other = dynamic_cast<vcl::TWinControl*>(Parent()->Controls(i));
    if (!other || other == this || !other->Visible() || !other->HandleAllocated()) continue;
    os::SetFocus(other->Handle());
    return;
  }
}

void TUnpaintedWPForm::Activate() {
  TCustomWPForm::Activate();
  // Installed and removed only at modal level 1. While a second modal form raises the level,
  // activations and deactivations leave the hook as it is.
  if (AtFirstModalLevel() && !ModalHook)
    ModalHook = os::SetWindowsHookEx(os::WH_MOUSE, ModalMouseHook, 0, os::GetCurrentThreadId());
}

void TUnpaintedWPForm::Deactivate() {
  TCustomWPForm::Deactivate();
  if (AtFirstModalLevel() && ModalHook) {
    os::UnhookWindowsHookEx(ModalHook);
    ModalHook = 0;
  }
}

void TUnpaintedWPForm::SetFocus() {
  if (Parent() && !Active() && HandleAllocated()) os::SetFocus(Handle());
  TCustomWPForm::SetFocus();
}

vcl::TModalResult TUnpaintedWPForm::ShowModal() {
  // The style has to change before the inherited call, which returns only once the form has
  // closed. It stays fsNormal afterwards.
  if (FormStyle() == vcl::fsStayOnTop) SetFormStyle(vcl::fsNormal);
  return TCustomWPForm::ShowModal();
}

void TUnpaintedWPForm::GetTabOrderList(std::vector<vcl::TWinControl*>& List) {
  // While a parented form is itself the active control, List is left as it came, so the controls
  // inside the form do not join the tab order.
  if (Parent() && vcl::Screen && vcl::Screen->ActiveControl() == this) return;
  TCustomWPForm::GetTabOrderList(List);
}

void TUnpaintedWPForm::Dispatch(TMessage& Message) {
  // Windows activates top-level windows on a click but not child windows, so a parented form has
  // to take the focus itself.
  if (Message.Msg == os::WM_MOUSEACTIVATE && Parent() && !Active() && !(QuickFlags() & controls::qfNoFocusOnShow))
    FocusSelf();
  TCustomWPForm::Dispatch(Message);
}

// ---- TVectorForm

const vcl::TClassInfo& TVectorForm::StaticClass() {
  static const vcl::TEnumInfo styleInfo{"TVectorFormStyle", {"fsSober", "fsFlat"}};
  using C = TVectorForm;
  static const vcl::TClassInfo info = vcl::TClassBuilder<C>("TVectorForm", &TUnpaintedWPForm::StaticClass())
                                          .Enum(
                                              "Style", [](const C& c) { return c.Style; },
                                              [](C& c, TVectorFormStyle v) { c.Style = v; }, styleInfo, fsSober)
                                          .Event("OnFocusFX", &C::OnFocusFX)
                                          .Done();
  return info;
}

TVectorForm::TVectorForm(vcl::TComponent* AOwner) : TUnpaintedWPForm(AOwner) {
  SetQuickFlags(QuickFlags() | controls::qfClipRects);
  SetPixelsPerInch(96);
  Touch()->ParentTabletOptions = false;
  Touch()->InteractiveGestures = {};
  Touch()->InteractiveGestureOptions = {};
}

// No animation step may run on a form that is gone, so whatever is still registered for it is
// dropped here.
TVectorForm::~TVectorForm() { RemoveAllAnimations(this); }

void TVectorForm::CreateParams(vcl::TCreateParams& Params) {
  TUnpaintedWPForm::CreateParams(Params);
  // This replaces the inherited class styles. The frame lies in the client area, so a change of
  // width or height must redraw the whole window and not just the newly uncovered part.
  Params.WindowClass.style = os::CS_HREDRAW | os::CS_VREDRAW;
  // With a class cursor, Windows would put that one back at each mouse move.
  Params.WindowClass.hCursor = 0;
}

void TVectorForm::GetInnerRect(TRect& R) {
  const TRect& b = NCBorder();
  // A form of 400 by 300 with borders of 4 left, 28 top, 4 right and 4 bottom gives {4, 28, 396,
  // 296}.
  R = {b.Left, b.Top, Width() - b.Right, Height() - b.Bottom};
}

void TVectorForm::SetBorderActive(bool Value) {
  TCustomWPForm::SetBorderActive(Value);
  const TPoint origin{NCBorder().Left, NCBorder().Top};
  // The controls keep their place inside the frame.
  if (HandleAllocated() && origin != FOrigin && !Scaling())
    controls::MoveChildren(this, origin.X - FOrigin.X, origin.Y - FOrigin.Y, os::SWP_NOZORDER | os::SWP_NOACTIVATE);
  // Remembers the frame's top left corner for the next change: if the top border grows from 24 to
  // 28, the children move down by 4. It is updated even when they were not moved, so a later call
  // does not add up old differences.
  FOrigin = origin;
  vcl::TPadding* p = Padding();
  const TRect& b = NCBorder();
  // The padding keeps aligned controls off the frame. Alignment is held back until all four sides
  // are set, and an unchanged border costs no realignment.
  if (p->Left() != b.Left || p->Top() != b.Top || p->Right() != b.Right || p->Bottom() != b.Bottom) {
    DisableAlign();
    p->SetBounds(b.Left, b.Top, b.Right, b.Bottom);
    EnableAlign();
    Realign();
  }
}

void TVectorForm::SetWindowBorder(const TRect& R) {
  TRect inner;
  GetInnerRect(inner);
  // The inner area's position is taken before the new border is stored, because NCBorder may
  // differ afterwards. SetInnerBounds then puts that area back, so the frame grows or shrinks
  // around it. A form at 100, 50 with borders of 4 left and 28 top keeps its inner corner at 104,
  // 78.
  const int32_t x = Left() + inner.Left, y = Top() + inner.Top;
  StoreWindowBorder(R);
  SetBorderActive(BorderActive());
  ApplyFrame();
  if (!Scaling()) SetInnerBounds(x, y, inner.Width(), inner.Height());
}

void TVectorForm::SetMaximized(bool Value) {
  // 1 means fully shown. Setting it first ends a running show animation before the size changes.
  FShowProgress = 1;
  TUnpaintedWPForm::SetMaximized(Value);
}

vcl::TColor TVectorForm::BackgroundColor() const {
  // Shifts the colour by InactiveShift without focus and by nothing at full focus. With a shift of
  // 20 and FFocus at 0.25, n is 15: a channel of 100 becomes 115 and one of 250 stops at 255.
  // Clamping each channel by itself keeps one from spilling into the next.
  const auto n = static_cast<int32_t>(-std::lrint((FFocus - 1.0) * InactiveShift));
  const auto c = static_cast<uint32_t>(vcl::ColorToRGB(Color()));
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8)
    out |= static_cast<uint32_t>(std::clamp(static_cast<int32_t>(c >> shift & 0xFF) + n, 0, 255)) << shift;
  return static_cast<vcl::TColor>(out);
}

// The WParam of 1 tells the controls that LParam carries the colour to use. They need it because
// the blended colour differs from the form's Color while focus is fading.
void TVectorForm::AnnounceFocus() {
  const vcl::TColor color = BackgroundColor();
  for (int32_t i = 0; i < ControlCount(); ++i)
    Controls(i)->Perform(vcl::CM_PARENTCOLORCHANGED, 1, static_cast<os::LPARAM>(color));
  if (OnFocusFX) OnFocusFX(this);
}

// Advances the border effect, the focus and the show progress by one tick. The step removes itself
// once all three have settled, so whoever sets a new goal must call StartAnimation again.
bool TVectorForm::AnimationStep() {
  const float focusBefore = FFocus;
  bool moving = Follow(FBorderEffect, FBorderEffectOn, 200, 300);
  if (Options.Contains(wpNoFocusAnim)) {
    FFocus = FNCActive ? 1.0f : 0.0f;
  } else {
    // Follow stands left of the || so that it runs even when the border effect is already moving;
    // the other way round, the focus would stand still meanwhile.
    moving = Follow(FFocus, FNCActive, 300, 600) || moving;
  }
  if (FShowProgress < 1) {
    // Show progress rises in a straight line instead of by decay: a tick length of 18 adds 0.02,
    // so 50 such ticks complete it.
    FShowProgress = std::min(1.0f, FShowProgress + static_cast<float>(AnimTickLength()) / 900);
    moving = moving || FShowProgress < 1;
  }
  // A focus change alters the background, so the whole form is redrawn and the children are told
  // the new colour.
  if (FFocus != focusBefore) {
    InvalidateAll();
    AnnounceFocus();
  } else if (HandleAllocated()) {
    // Only the frame shows the border effect.
    const int32_t a = Metrics() ? Metrics()->ThinBorderSize : 1;
    const TRect& nc = NCBorder();
    const int32_t b = Resizable() ? std::max({a, nc.Right, nc.Bottom}) : a;
    const int32_t w = Width(), h = Height();
    // Top, bottom, left and right. The side strips leave out the rows that the top and bottom
    // strips already cover.
    const os::RECT strips[] = {{0, 0, w, a}, {0, h - b, w, h}, {0, a, a, h - b}, {w - b, a, w, h - b}};
    for (const os::RECT& r : strips) os::RedrawWindow(Handle(), &r, 0, os::RDW_INVALIDATE | os::RDW_NOCHILDREN);
  }
  if (!moving) RemoveAnimation(VectorFormStep, this);
  return moving;
}

void TVectorForm::StartAnimation() { AddAnimation(true, VectorFormStep, this); }

void TVectorForm::SetBorderEffect(bool Value) {
  // Only the goal changes here; AnimationStep carries FBorderEffect there. Asking for the current
  // state again starts nothing.
  if (AnimationLevel <= 1 || ComponentState().Contains(vcl::csDestroying) || FBorderEffectOn == Value) return;
  FBorderEffectOn = Value;
  StartAnimation();
}

bool TVectorForm::Resizable() const {
  const TRect& b = WindowBorder();
  // One fixed dimension still leaves the other to size; only both together rule it out. A window
  // border of zero on all sides leaves nothing to size by.
  return !Maximized() && !(FixedWidth() && FixedHeight()) && (b.Left || b.Top || b.Right || b.Bottom);
}

int32_t TVectorForm::HitTestDrag(int32_t X, int32_t Y) {
  const TRect& b = WindowBorder();
  const int32_t f = Width() - b.Left - b.Right, g = Height() - b.Top - b.Bottom;
  const int32_t x = X - b.Left, y = Y - b.Top;
  if (Resizable() && x >= 0 && y >= 0 && x < f && y < g) {
    const int32_t scaled = Metrics() ? Metrics()->Scaled(12) : 12;
    // A band takes at most a quarter of the area, so a middle part remains for moving: at a width
    // of 40, 12 is cut to 10.
    const int32_t m = std::min(scaled, f / 4), l = std::min(scaled, g / 4);
    // In an area of 400 by 300 with bands of 12, the point 395, 150 gives weRight, and 395, 295
    // gives weRight + weBottom with the corner flag. Only the bottom right corner carries that
    // flag.
    const int32_t h = FixedWidth() ? 0 : x >= f - m ? weRight : x < m ? weLeft : 0;
    const int32_t v = FixedHeight() ? 0 : y >= g - l ? weBottom : y < l ? weTop : 0;
    if (h + v) return h + v + (x >= f - m && y >= g - l ? weCornerFlag : 0);
  }
  // Outside the sizing bands: a move, unless the client area does not move the form.
  return Options.Contains(wpNoMoveFromClient) ? weNothing : weNone;
}

// Left and Top count from the parent's client area for a child and from the screen for a top-level
// form. Drag positions must use the same origin to be compared with them.
TPoint TVectorForm::ToParent(TPoint Screen) {
  if (Parent()) return Parent()->ScreenToClient(Screen);
  if (ParentWindow()) {
    os::POINT p{Screen.X, Screen.Y};
    os::ScreenToClient(ParentWindow(), &p);
    return {p.x, p.y};
  }
  return Screen;
}

void TVectorForm::SetDragCursor(int32_t State) { SetCursor(State == -1 ? vcl::crSizeAll : EdgeCursor(State)); }

// FDragState is -2 when idle, 0 after a press that has not yet moved far enough, -1 while moving,
// and the edge code while sizing.
void TVectorForm::BeginDrag(int32_t Edge, TPoint Screen, bool ByTouch) {
  // Pressing the bottom right corner of a captionized form only ends that state and starts no
  // drag. The Edge > 0 test keeps out negative codes, whose high bits could match the flag.
  if ((Edge & weCornerFlag) && Edge > 0 && Captionized()) {
    SetCaptionized(false, false);
    FDragState = -2;
    controls::EndCapture(this);
    return;
  }
  const int32_t e = Edge > 0 ? Edge & 0xFF : Edge;
  const TPoint p = ToParent(Screen);
  if (e >= weLeft && e <= weBottomRight && Resizable()) {
    const int32_t h = detail::HorizontalPart(e), v = detail::VerticalPart(e);
    // Keeps the distance from the pointer to the edge being dragged, so the edge does not jump to
    // the pointer. With the right edge at 500 and a press at 495, FDragX is -5, and a pointer at
    // 520 puts the edge at 525.
    FDragX = p.X - (h == weRight ? Left() + Width() : Left());
    FDragY = p.Y - (v == weBottom ? Top() + Height() : Top());
    FDragState = e;
    FSizingEdge = e;
    SetDragCursor(e);
    SetBorderEffect(true);
  } else if (e == weNone && Options.Contains(wpMovable) && WindowState() == vcl::wsNormal) {
    FDragX = p.X - Left();
    FDragY = p.Y - Top();
    FDragState = ByTouch ? -1 : 0;
  } else {
    FDragState = -2;
  }
  if (FDragState == -2) {
    controls::EndCapture(this);
  } else {
    controls::BeginCapture(this);
  }
}

void TVectorForm::DragStep(vcl::TControl* Control, vcl::TShiftState Shift, int32_t X, int32_t Y) {
  // Goes through screen coordinates, because client coordinates shift along with the form as it is
  // dragged.
  const TPoint p = ToParent(Control->ClientToScreen({X, Y}));
  const int32_t x = p.X - FDragX, y = p.Y - FDragY;
  if (FDragState == 0) {
    // Passing the threshold only changes the state; the form first moves with the next step.
    if (std::abs(x - Left()) >= DragThreshold || std::abs(y - Top()) >= DragThreshold) FDragState = -1;
  } else if (FDragState == -1) {
    TRect r = vcl::Bounds(x, y, Width(), Height());
    Snap(weNone, r);
    SetBounds(r.Left, r.Top, Width(), Height());
  } else if (FDragState >= weLeft) {
    const int32_t e = FDragState, h = detail::HorizontalPart(e), v = detail::VerticalPart(e);
    TRect r = BoundsRect();
    if (h == weLeft) r.Left = x;
    if (h == weRight) r.Right = x;
    if (v == weTop) r.Top = y;
    if (v == weBottom) r.Bottom = y;
    // Shift makes the form square when sizing by a corner. The width decides and the dragged
    // horizontal edge gives way: 300 by 200 becomes 300 by 300.
    if (Shift.Contains(vcl::ssShift)) {
      if (e == weBottomLeft || e == weBottomRight) r.Bottom = r.Top + r.Width();
      if (e == weTopLeft || e == weTopRight) r.Top = r.Bottom - r.Width();
    }
    Snap(e, r);
    int32_t cx = r.Left, cy = r.Top;
    ClampPosition(cx, cy, r.Width(), r.Height());
    // Moves the rectangle by whatever ClampPosition changed, without altering its size.
    r.Offset(cx - r.Left, cy - r.Top);
    SetBounds(r.Left, r.Top, r.Width(), r.Height());
    // Paints at once instead of waiting for the next paint message. For a child the parent is
    // updated, since sizing uncovers parts of it too.
    if (Options.Contains(wpNoFlickerSizing) && HandleAllocated()) {
      const os::HWND parent = os::GetParent(Handle());
      os::UpdateWindow(parent && (Parent() || ParentWindow()) ? parent : Handle());
    }
  }
  if (FDragState != -2) SetDragCursor(FDragState);
}

void TVectorForm::EndDrag() {
  const int32_t state = FDragState;
  if (state == -2) return;
  // Must come before EndCapture: giving up the capture sends WM_CAPTURECHANGED, whose handler can
  // call EndDrag again, and that call then returns at once.
  FDragState = -2;
  if (state >= weLeft) {
    SetCursor(vcl::crDefault);
    SetBorderEffect(false);
    RememberRestoreSize();
  }
  controls::EndCapture(this);
}

void TVectorForm::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int32_t X, int32_t Y) {
  // A press made by touch drags at once; its double tap is no drag.
  const bool touch = os::IsTouchExtraInfo(os::GetMessageExtraInfo());
  // A press during a running drag does not restart it.
  if (Button == vcl::mbLeft && FDragState == -2 && !(touch && Shift.Contains(vcl::ssDouble)))
    BeginDrag(HitTestDrag(X, Y), ClientToScreen({X, Y}), touch);
  TUnpaintedWPForm::MouseDown(Button, Shift, X, Y);
}

void TVectorForm::MouseMove(vcl::TShiftState Shift, int32_t X, int32_t Y) {
  if (FDragState == -2) {
    const int32_t edge = HitTestDrag(X, Y);
    // The cursor table knows no corner flag, so it is masked off; codes of zero or less show the
    // default cursor.
    SetCursor(EdgeCursor(edge > 0 ? edge & 0xFF : 0));
  } else {
    DragStep(this, Shift, X, Y);
  }
  TUnpaintedWPForm::MouseMove(Shift, X, Y);
}

void TVectorForm::MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int32_t X, int32_t Y) {
  EndDrag();
  TUnpaintedWPForm::MouseUp(Button, Shift, X, Y);
}

void TVectorForm::DoGesture(const vcl::TGestureEventInfo& EventInfo, bool& Handled) {
  const TDispMetrics* m = Metrics();
  const auto trueScaled = [&](int32_t V) { return m ? m->TrueScaled(static_cast<float>(V)) : V; };
  if (EventInfo.GestureID == vcl::igiPan) {
    const TPoint at = EventInfo.Location;
    if (EventInfo.Flags.Contains(vcl::gfBegin)) {
      // Each side band takes at most a third of the width: at 240 wide, an unscaled 96 is cut to
      // 80, which leaves the middle for moving. A pan sizes only by the two top corners.
      const int32_t band = std::min(trueScaled(96), Width() / 3);
      const int32_t edge = at.X < band ? weTopLeft : at.X >= Width() - band ? weTopRight : weNone;
      BeginDrag(edge, ClientToScreen(at), true);
    } else if (EventInfo.Flags.Contains(vcl::gfEnd)) {
      EndDrag();
    } else {
      DragStep(this, {}, at.X, at.Y);
    }
    Handled = true;
  } else if (EventInfo.GestureID == vcl::igiTwoFingerTap) {
    // Two fingers far apart close the form. Closer together they switch between maximized and
    // normal, but only if the size limits are at least 8192 both ways.
    if (EventInfo.Distance >= trueScaled(125)) {
      Close();
    } else if (MinMax().Right >= 8192 && MinMax().Bottom >= 8192) {
      SetMaximized(!Maximized());
    }
    Handled = true;
  }
  if (!Handled) TUnpaintedWPForm::DoGesture(EventInfo, Handled);
}

void TVectorForm::VisibilityChanged() {
  if (Visible()) {
    WakeAnimations();
    if (AnimationLevel > 2 && !Options.Contains(wpNoBorderAnimOnShow) && !Maximized() && FShowProgress >= 1 &&
        NCBorder().Top > 0) {
      FShowProgress = 0;
      StartAnimation();
    }
  } else {
    RemoveAnimation(VectorFormStep, this);
    // A hidden form goes back to its resting values, so the next show fades in from the unfocused
    // look. The step is removed first, as nothing is left to animate.
    FFocus = FBorderEffect = 0;
    FShowProgress = 1;
  }
  AnnounceFocus();
}

void TVectorForm::Dispatch(TMessage& Message) {
  using namespace os;
  switch (Message.Msg) {
    // A result of 0 makes the whole window client area. The frame therefore has to be left out by
    // hand, as GetInnerRect does.
    case WM_NCCALCSIZE: Message.Result = 0; return;
    // Reporting client area everywhere brings frame clicks to MouseDown and MouseMove, where
    // HitTestDrag does the work of the system's own hit test.
    case WM_NCHITTEST: Message.Result = HTCLIENT; return;
    case WM_NCACTIVATE:
      TUnpaintedWPForm::Dispatch(Message);
      FNCActive = Message.WParam != 0;
      return StartAnimation();
    case WM_ACTIVATE:
      TUnpaintedWPForm::Dispatch(Message);
      // A modal form shows itself again when it comes back to the front.
      if (LOWORD(Message.WParam) != WA_INACTIVE && FormState().Contains(vcl::fsModal) && AnimationLevel > 1 &&
          FShowProgress >= 1 && NCBorder().Top > 0) {
        FShowProgress = 0;
        StartAnimation();
      }
      return;
    case vcl::CM_VISIBLECHANGED: TUnpaintedWPForm::Dispatch(Message); return VisibilityChanged();
    case WM_CAPTURECHANGED:
      // LParam names the window that gains the capture. If it is this form, the drag goes on.
      if (static_cast<HWND>(Message.LParam) != (HandleAllocated() ? Handle() : 0)) EndDrag();
      return TUnpaintedWPForm::Dispatch(Message);
    case WM_TABLET_QUERYSYSTEMGESTURESTATUS: {
      const vcl::TPoint p = ScreenToClient({GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
      if (HitTestDrag(p.X, p.Y) != weNone && !ControlAtPos(p, true, true)) {
        Message.Result = 0x198319;
        return;
      }
      return TUnpaintedWPForm::Dispatch(Message);
    }
    default: return TUnpaintedWPForm::Dispatch(Message);
  }
}

// ---- TChildVectorForm

const vcl::TClassInfo& TChildVectorForm::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TChildVectorForm>("TChildVectorForm", &TVectorForm::StaticClass()).Done();
  return info;
}

TChildVectorForm::TChildVectorForm(vcl::TComponent* AOwner) : TVectorForm(AOwner) {
  SetTabStop(true);
  Options.Include(wpNoFlickerSizing);
}

void TChildVectorForm::Dispatch(TMessage& Message) {
  using namespace os;
  // Windows sends no activation messages to child windows, so they are made up here when the focus
  // arrives. Active siblings are deactivated first, so that two do not appear active at once.
  if (Message.Msg == WM_SETFOCUS && Parent()) {
    for (int32_t i = 0; i < Parent()->ControlCount(); ++i) {
      auto* other = dynamic_cast<TCustomWPForm*>(Parent()->Controls(i));
      if (!other || other == this || !other->Active()) continue;
      other->Perform(WM_NCACTIVATE, 0, 0);
      other->Perform(WM_ACTIVATE, WA_INACTIVE, 0);
    }
    if (!Active()) {
      Perform(WM_ACTIVATE, WA_ACTIVE, 0);
      Perform(WM_NCACTIVATE, 1, 0);
      if (HandleAllocated() && IsWindowVisible(Handle())) BringToFront();
    }
    // Setting the active control can move the focus, so it is skipped when this form already holds
    // that place.
    if (vcl::TCustomForm* form = Parent()->GetParentForm(); form && form->ActiveControl() != this)
      form->SetActiveControl(this);
  } else if (Message.Msg == WM_SIZE && Parent()) {
    // A maximized child is tied to all four sides and follows its parent's size; otherwise it
    // keeps its size and place.
    SetAnchors(Message.WParam == SIZE_MAXIMIZED ? vcl::TAnchors{vcl::akLeft, vcl::akTop, vcl::akRight, vcl::akBottom}
                                                : vcl::TAnchors{vcl::akLeft, vcl::akTop});
  }
  TVectorForm::Dispatch(Message);
}

namespace {
// The comma expression registers the classes during static initialization and then yields true.
const bool Registered = (vcl::RegisterClasses({&TCustomWPForm::StaticClass(), &TUnpaintedWPForm::StaticClass(),
                                               &TVectorForm::StaticClass(), &TChildVectorForm::StaticClass()}),
                         true);
}  // namespace

}  // namespace windows
