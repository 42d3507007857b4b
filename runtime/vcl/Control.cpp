/*
 * Keeps a control's place, size, alignment and look, and turns messages into method calls and
 * events. A message sent by Perform goes through WndProc to Dispatch, and what Dispatch does not
 * know ends in DefaultHandler. Most property setters store the value first and then Perform a CM_
 * message, so the repaint or the copy from the parent happens in Dispatch. Moves and resizes pass
 * through SetBounds, which applies the limits, repaints, records anchor distances and lets the
 * parent realign. Color, font and hint setting each have a parent flag that says whether the value
 * is the parent's or the control's own.
 */
#include "vcl/Controls.h"

#include <algorithm>

#include "os/Input.h"
#include "vcl/ControlWindows.h"
#include "vcl/Forms.h"
#include "vcl/TypInfo.h"

namespace vcl {

using namespace detail;

namespace {

const TEnumInfo AlignEnumInfo{"TAlign", {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"}};
const TEnumInfo AnchorInfo{"TAnchorKind", {"akLeft", "akTop", "akRight", "akBottom"}};

}  // namespace

const TClassInfo& TControl::StaticClass() {
  using C = TControl;
  // Built once, on the first call, and shared afterwards. Color, Font and ShowHint each carry a
  // Stored test that holds only while the matching parent flag is off, so a value taken from the
  // parent is not treated as the control's own.
  static const TClassInfo info = TClassBuilder<C>("TControl", &TComponent::StaticClass())
                                     .Int("Left", &C::Left, &C::SetLeft, std::nullopt)
                                     .Int("Top", &C::Top, &C::SetTop, std::nullopt)
                                     .Int("Width", &C::Width, &C::SetWidth, std::nullopt)
                                     .Int("Height", &C::Height, &C::SetHeight, std::nullopt)
                                     .Enum("Align", &C::Align, &C::SetAlign, AlignEnumInfo, alNone)
                                     .SetOf("Anchors", &C::Anchors, &C::SetAnchors, AnchorInfo, TAnchors{akLeft, akTop})
                                     .Str("Caption", &C::Caption, &C::SetCaption)
                                     .Object("Constraints", [](C& c) { return c.Constraints(); })
                                     .Color("Color", &C::Color, &C::SetColor, clWindow, &ColorIdents())
                                     .Stored([](const C& c) { return !c.ParentColor(); })
                                     .Int("Cursor", &C::Cursor, &C::SetCursor, crDefault)
                                     .Idents(CursorIdents())
                                     .Bool("Enabled", &C::Enabled, &C::SetEnabled, true)
                                     .Object("Font", [](C& c) { return c.Font(); })
                                     .Stored([](const C& c) { return !c.ParentFont(); })
                                     .Str("Hint", &C::Hint, &C::SetHint)
                                     .Bool("AlignWithMargins", &C::AlignWithMargins, &C::SetAlignWithMargins, false)
                                     .Object("Margins", [](C& c) { return c.Margins(); })
                                     .Bool("ParentColor", &C::ParentColor, &C::SetParentColor, true)
                                     .Bool("ParentFont", &C::ParentFont, &C::SetParentFont, true)
                                     .Bool("ParentShowHint", &C::ParentShowHint, &C::SetParentShowHint, true)
                                     .Ref<TPopupMenu>("PopupMenu", &C::PopupMenu, &C::SetPopupMenu)
                                     .Bool("ShowHint", &C::ShowHint, &C::SetShowHint, false)
                                     .Stored([](const C& c) { return !c.ParentShowHint(); })
                                     .Object("Touch", [](C& c) { return c.Touch(); })
                                     .Bool("Visible", &C::Visible, &C::SetVisible, true)
                                     .Event("OnClick", &C::OnClick)
                                     .Event("OnContextPopup", &C::OnContextPopup)
                                     .Event("OnDblClick", &C::OnDblClick)
                                     .Event("OnGesture", &C::OnGesture)
                                     .Event("OnMouseActivate", &C::OnMouseActivate)
                                     .Event("OnMouseDown", &C::OnMouseDown)
                                     .Event("OnMouseEnter", &C::OnMouseEnter)
                                     .Event("OnMouseLeave", &C::OnMouseLeave)
                                     .Event("OnMouseMove", &C::OnMouseMove)
                                     .Event("OnMouseUp", &C::OnMouseUp)
                                     .Event("OnMouseWheel", &C::OnMouseWheel)
                                     .Event("OnResize", &C::OnResize)
                                     .Event("OnTouch", &C::OnTouch)
                                     .Done();
  return info;
}

// Without a Screen object the font falls back to 96 pixels per inch.
TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
  ControlStyle = {csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks, csGestures};
  FFont.PixelsPerInch = Screen ? Screen->PixelsPerInch() : 96;
  FFont.OnChange = TNotifyEvent(this, &TControl::FontChanged);
  FMargins.OnChange = [this](TObject*) {
    // Margins affect the layout only for an aligned control that uses them; in other cases a
    // change needs no realign.
    if (FParent && FAlign != alNone && FAlignWithMargins) FParent->Realign();
  };
  FParentColor = true;
}

// The mouse capture and the parent's list both point at this control, so both are cleared here,
// before the memory goes.
TControl::~TControl() {
  Destroying();
  if (CaptureControl == this) SetCaptureControl(nullptr);
  if (FParent) FParent->RemoveControl(this);
}

void TControl::FontChanged(TObject*) {
  // A font change normally means the control now has a font of its own. csReadingState marks the
  // one exception, the copy from the parent in CM_PARENTFONTCHANGED, which must leave the parent
  // flag alone.
  if (!ControlState.Contains(csReadingState)) FParentFont = false;
  Perform(CM_FONTCHANGED, 0, 0);
}

bool TControl::CanResize(int32_t&, int32_t&) { return true; }

void TControl::ConstrainedResize(int32_t&, int32_t&, int32_t&, int32_t&) {}

// Turns the wanted size into the allowed one in place; false means the change is refused. Negative
// sizes become 0, and an unchanged size is accepted at once without asking CanResize or applying
// the limits.
bool TControl::CheckNewSize(int32_t& NewWidth, int32_t& NewHeight) {
  NewWidth = std::max(NewWidth, 0);
  NewHeight = std::max(NewHeight, 0);
  if (NewWidth == FWidth && NewHeight == FHeight) return true;
  // CanResize works on copies, so a refusal leaves the caller's values as they were apart from the
  // clamp to 0.
  int32_t w = NewWidth, h = NewHeight;
  if (!CanResize(w, h)) return false;
  int32_t minW = FConstraints.MinWidth, minH = FConstraints.MinHeight;
  int32_t maxW = FConstraints.MaxWidth, maxH = FConstraints.MaxHeight;
  ConstrainedResize(minW, minH, maxW, maxH);
  // A maximum of 0 or less means no limit. The minimum is applied last and so wins over a smaller
  // maximum: with minimum 100 and maximum 80, a wanted 50 stays 50 after the maximum and becomes
  // 100.
  if (maxW > 0) w = std::min(w, maxW);
  if (maxH > 0) h = std::min(h, maxH);
  w = std::max(w, minW);
  h = std::max(h, minH);
  NewWidth = std::max(w, 0);
  NewHeight = std::max(h, 0);
  return true;
}

void TControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  // A refused size cancels only the resize; the control still moves to the new position.
  if (!CheckNewSize(AWidth, AHeight)) AWidth = FWidth, AHeight = FHeight;
  // Nothing to do when the bounds stay the same. This also ends the round when a parent that
  // realigns sets the bounds the control already has.
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  // Invalidate works from the current fields, so it runs once for the old area and again below for
  // the new one. Without the first call the old place would keep a stale image.
  Invalidate();
  const bool resized = AWidth != FWidth || AHeight != FHeight;
  FLeft = ALeft, FTop = ATop, FWidth = AWidth, FHeight = AHeight;
  UpdateAnchorRules();
  Invalidate();
  if (FParent && FAlign != alNone) FParent->Realign();
  // OnResize is held back while the component loads, and a plain move does not raise it.
  if (resized && !ComponentState().Contains(csLoading)) Resize();
}

void TControl::SetClientSize(int32_t AWidth, int32_t AHeight) {
  const TRect client = GetClientRect();
  // The difference between the full and the client size is kept as the frame. With a width of 110
  // and a client width of 100, asking for 200 gives 110 - 100 + 200 = 210.
  SetBounds(FLeft, FTop, FWidth - client.Width() + AWidth, FHeight - client.Height() + AHeight);
}

TPoint TControl::ClientOrigin() const {
  // With no parent, the control's own Left and Top are taken as screen coordinates; otherwise the
  // offsets add up along the chain of parents.
  if (!FParent) return {FLeft, FTop};
  const TPoint p = FParent->ClientOrigin();
  return {p.X + FLeft, p.Y + FTop};
}

TPoint TControl::ClientToScreen(TPoint P) const {
  const TPoint o = ClientOrigin();
  return {P.X + o.X, P.Y + o.Y};
}

TPoint TControl::ScreenToClient(TPoint P) const {
  const TPoint o = ClientOrigin();
  return {P.X - o.X, P.Y - o.Y};
}

// Adds each control's offset on the way up to AParent, or to the direct parent when AParent is
// null. With this control at Left 10 on a panel at Left 20, X = 5 becomes 15 on the panel and 35
// on the panel's parent. Reaching the top without meeting AParent raises EInvalidOperation, as
// does a control with no parent.
TPoint TControl::ClientToParent(TPoint P, const TWinControl* AParent) const {
  if (!AParent) AParent = FParent;
  for (const TControl* c = this; c != AParent; c = c->FParent) {
    if (!c->FParent) throw EInvalidOperation("Control '" + Name() + "' is not a child of that parent");
    P.X += c->FLeft, P.Y += c->FTop;
  }
  return P;
}

TPoint TControl::ParentToClient(TPoint P, const TWinControl* AParent) const {
  // Finds where this control's origin lies in AParent and subtracts it, so the same exceptions
  // apply as in ClientToParent.
  const TPoint origin = ClientToParent({0, 0}, AParent);
  return {P.X - origin.X, P.Y - origin.Y};
}

void TControl::SetParent(TWinControl* AParent) {
  if (FParent == AParent) return;
  if (AParent == this) throw EInvalidOperation("A control cannot have itself as its parent");
  // The control leaves the old parent before it joins the new one, so it is never in two lists.
  // The anchor distances come last because they are measured against the new parent's client area.
  if (FParent) FParent->RemoveControl(this);
  if (AParent) {
    AParent->InsertControl(this);
    UpdateAnchorRules();
  }
}

void TControl::SetVisible(bool Value) {
  if (FVisible == Value) return;
  VisibleChanging();
  // Invalidate ignores a hidden control, so hiding must repaint before FVisible changes and
  // showing must repaint after it.
  if (!Value) Invalidate();
  FVisible = Value;
  Perform(CM_VISIBLECHANGED, Value, 0);
  if (Value) Invalidate();
  if (FParent && FAlign != alNone) FParent->Realign();
}

void TControl::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  Perform(CM_ENABLEDCHANGED, 0, 0);
}

bool TControl::IsEnabledInTree() const {
  for (const TControl* c = this; c; c = c->FParent)
    if (!c->FEnabled) return false;
  return true;
}

// A control without a parent does not count as visible here, whatever its own Visible says.
bool TControl::IsVisibleInTree() const { return FVisible && FParent && FParent->Showing(); }

void TControl::SetAlign(TAlign Value) {
  if (FAlign == Value) return;
  FAlign = Value;
  // Realigns even when the new value is alNone, since the space the control took up must go back
  // to its siblings.
  if (FParent) FParent->Realign();
}

void TControl::SetAlignWithMargins(bool Value) {
  if (FAlignWithMargins == Value) return;
  FAlignWithMargins = Value;
  if (FParent && FAlign != alNone) FParent->Realign();
}

void TControl::SetAnchors(TAnchors Value) {
  if (FAnchors == Value) return;
  FAnchors = Value;
  // Measures the distances afresh, so the next resize of the parent starts from where the control
  // is now.
  UpdateAnchorRules();
}

void TControl::SetCaption(const String& Value) {
  if (FCaption == Value) return;
  FCaption = Value;
  Perform(CM_TEXTCHANGED, 0, 0);
}

void TControl::SetShowHint(bool Value) {
  // Setting the value, even to what it already is, detaches it from the parent's. SetColor does
  // the same.
  FParentShowHint = false;
  if (FShowHint == Value) return;
  FShowHint = Value;
  Perform(CM_SHOWHINTCHANGED, 0, 0);
}

void TControl::SetParentShowHint(bool Value) {
  if (FParentShowHint == Value) return;
  FParentShowHint = Value;
  // Turning the flag on copies the parent's value at once; turning it off keeps the last value.
  // With no parent only the flag changes. SetParentColor and SetParentFont follow the same
  // pattern.
  if (Value && FParent) ParentChanged(CM_PARENTSHOWHINTCHANGED);
}

void TControl::SetCursor(TCursor Value) {
  if (FCursor == Value) return;
  FCursor = Value;
  Perform(CM_CURSORCHANGED, 0, 0);
}

void TControl::SetColor(TColor Value) {
  FParentColor = false;
  if (FColor == Value) return;
  FColor = Value;
  Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::SetParentColor(bool Value) {
  if (FParentColor == Value) return;
  FParentColor = Value;
  if (Value && FParent) ParentChanged(CM_PARENTCOLORCHANGED);
}

void TControl::SetParentFont(bool Value) {
  if (FParentFont == Value) return;
  FParentFont = Value;
  if (Value && FParent) ParentChanged(CM_PARENTFONTCHANGED);
}

// The parent flag must already be set when this runs, because Dispatch ignores these messages
// while it is off.
void TControl::ParentChanged(UINT Msg) { Perform(Msg, 0, 0); }

TCustomForm* TControl::GetParentForm() const {
  for (const TControl* c = this; c; c = c->FParent)
    if (auto* form = dynamic_cast<const TCustomForm*>(c)) return const_cast<TCustomForm*>(form);
  return nullptr;
}

// Calls the handler directly and returns when it is done, without a message queue. Result starts
// at 0, so a message nobody answers returns 0.
LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
  TMessage message{Msg, WParam, LParam, 0};
  WndProc(message);
  return message.Result;
}

void TControl::WndProc(TMessage& Message) { Dispatch(Message); }

void TControl::DefaultHandler(TMessage& Message) { Message.Result = 0; }

void TControl::MouseButtonMessage(TMessage& Message, TMouseButton Button, bool Down, bool Double) {
  const TPoint p = PointOf(Message.LParam);
  TShiftState shift = MouseShiftState(Message.WParam);
  if (Down) {
    // With the capture, the release reaches this control even when the pointer has left it, so the
    // pressed state can be cleared.
    if (ControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
    if (ControlStyle.Contains(csClickEvents) && Button == mbLeft) ControlState.Include(csClicked);
    if (Button == mbLeft) ControlState.Include(csLButtonDown);
    if (Double) {
      shift.Include(ssDouble);
      // On a double click DblClick runs before MouseDown, which then gets ssDouble in its shift
      // state.
      if (ControlStyle.Contains(csDoubleClicks) && Button == mbLeft) DblClick();
    }
    MouseDown(Button, shift, p.X, p.Y);
    return;
  }
  // Read before the flags are cleared below. A click needs a left press that began on this control
  // as well as the release.
  const bool clicked = Button == mbLeft && ControlState.Contains(csClicked);
  if (Button == mbLeft) ControlState.Exclude(csClicked).Exclude(csLButtonDown);
  // The capture ends with the last button held.
  const WPARAM held = os::MK_LBUTTON | os::MK_RBUTTON | os::MK_MBUTTON | os::MK_XBUTTON1 | os::MK_XBUTTON2;
  // WParam tells which buttons are still down. Releasing the left one while the right is held
  // leaves MK_RBUTTON set, so the capture stays until the right one is released too.
  if (MouseCapture() && !(Message.WParam & held)) SetMouseCapture(false);
  // A release outside the client area is no click, which lets the user drag away to cancel. Click
  // runs before MouseUp.
  if (clicked && GetClientRect().Contains(p.X, p.Y)) Click();
  MouseUp(Button, shift, p.X, p.Y);
  if (Button == mbRight) {
    // The context menu message carries screen coordinates, while the mouse message gave client
    // ones.
    const TPoint screen = ClientToScreen(p);
    Perform(os::WM_CONTEXTMENU, WindowOf(this), LParamOf(screen));
  }
}

void TControl::Dispatch(TMessage& Message) {
  using namespace os;
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return MouseButtonMessage(Message, mbLeft, true, Message.Msg == WM_LBUTTONDBLCLK);
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: return MouseButtonMessage(Message, mbRight, true, Message.Msg == WM_RBUTTONDBLCLK);
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: return MouseButtonMessage(Message, mbMiddle, true, Message.Msg == WM_MBUTTONDBLCLK);
    case WM_LBUTTONUP: return MouseButtonMessage(Message, mbLeft, false, false);
    case WM_RBUTTONUP: return MouseButtonMessage(Message, mbRight, false, false);
    case WM_MBUTTONUP: return MouseButtonMessage(Message, mbMiddle, false, false);
    case WM_XBUTTONDOWN:
    case WM_XBUTTONDBLCLK:
    case WM_XBUTTONUP:
      // The high word of WParam names the extra button. Only a release counts as up, so a double
      // click is passed as a press with the double flag.
      MouseButtonMessage(Message, HIWORD(static_cast<uintptr_t>(Message.WParam)) == XBUTTON2 ? mbExtra2 : mbExtra1,
                         Message.Msg != WM_XBUTTONUP, Message.Msg == WM_XBUTTONDBLCLK);
      Message.Result = 1;  // the system's answer to an extra button taken
      return;
    case WM_MOUSEMOVE: {
      const TPoint p = PointOf(Message.LParam);
      return MouseMove(MouseShiftState(Message.WParam), p.X, p.Y);
    }
    case WM_CONTEXTMENU:
      // A result of 0 means neither a handler nor a menu took the request, and it goes on to
      // DefaultHandler.
      Message.Result = PopupContextMenu(PointOf(Message.LParam)) ? 1 : 0;
      if (!Message.Result) DefaultHandler(Message);
      return;
    // By default a control accepts the mouse at any point tested.
    case CM_HITTEST: Message.Result = 1; return;
    case CM_MOUSEWHEEL: {
      // Unused by the control, the wheel goes on to its parent.
      const TPoint screen = PointOf(Message.LParam);
      // WParam holds the key state in its low word and the signed wheel movement in its high word.
      // Each parent in turn gets the same message until one handles it.
      if (DoMouseWheel(MouseShiftState(os::GET_KEYSTATE_WPARAM(Message.WParam)),
                       os::GET_WHEEL_DELTA_WPARAM(Message.WParam), screen)) {
        Message.Result = 1;
      } else if (FParent) {
        Message.Result = FParent->Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
      }
      return;
    }
    case CM_MOUSEENTER:
      if (OnMouseEnter) OnMouseEnter(this);
      return;
    case CM_MOUSELEAVE:
      if (OnMouseLeave) OnMouseLeave(this);
      return;
    case CM_ENABLEDCHANGED:
    case CM_COLORCHANGED:
    case CM_FONTCHANGED:
    case CM_TEXTCHANGED: Invalidate(); return;
    case CM_PARENTCOLORCHANGED:
      if (FParentColor && FParent) {
        // Written straight to the field: SetColor would clear FParentColor and cut the link to the
        // parent.
        FColor = FParent->Color();
        Invalidate();
      }
      return;
    case CM_PARENTFONTCHANGED:
      if (FParentFont && FParent) {
        // While this state is set, FontChanged does not take the copied font for the control's
        // own. It must be cleared again after the copy, or later changes to the font would not
        // detach it from the parent.
        ControlState.Include(csReadingState);
        FFont.Assign(FParent->Font());
        ControlState.Exclude(csReadingState);
        FParentFont = true;
      }
      return;
    case CM_PARENTSHOWHINTCHANGED:
      if (FParentShowHint && FParent) FShowHint = FParent->ShowHint();
      return;
    case CM_CURSORCHANGED:
      // A visible change at once, unless another control holds the mouse.
      if (!GetCaptureControl() || GetCaptureControl() == this) {
        os::POINT p{};
        os::GetCursorPos(&p);
        // The cursor changes only when the pointer is over this very control. A Screen cursor
        // other than crDefault overrides the control's own.
        if (FindDragTarget({p.x, p.y}, true) == this && Screen)
          os::SetCursor(Screen->Cursors(Screen->Cursor() != crDefault ? Screen->Cursor() : FCursor));
      }
      return;
    default: DefaultHandler(Message);
  }
}

// Marks the control's area in the parent's window, so the rectangle is shifted by Left and Top
// into the parent's coordinates. Does nothing until the parent has a window. An opaque control
// skips erasing the background, as it covers the area itself.
void TControl::Invalidate() {
  if (!FParent || !FParent->HandleAllocated() || !FVisible) return;
  TRect r;
  GetRect_Outside(r);
  r.Offset(FLeft, FTop);
  const os::RECT rect{r.Left, r.Top, r.Right, r.Bottom};
  os::InvalidateRect(FParent->Handle(), &rect, !ControlStyle.Contains(csOpaque));
}

void TControl::Update() {
  if (FParent) FParent->Update();
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

// The end of the parent's FControls is the top and its beginning the bottom. Relies on a control
// with a parent being in that list.
void TControl::SetZOrder(bool TopMost) {
  if (!FParent) return;
  auto& list = FParent->FControls;
  list.erase(std::find(list.begin(), list.end(), this));
  list.insert(TopMost ? list.end() : list.begin(), this);
  // A control with a window of its own must also be moved in the system's order, so that both
  // orders agree; its place, size and activation stay as they are.
  if (auto* w = dynamic_cast<TWinControl*>(this); w && w->HandleAllocated())
    os::SetWindowPos(w->Handle(), TopMost ? os::HWND_TOP : os::HWND_BOTTOM, 0, 0, 0, 0,
                     os::SWP_NOMOVE | os::SWP_NOSIZE | os::SWP_NOACTIVATE);
  FParent->Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(this), 1);
  Invalidate();
}

void TControl::Paint() { AbstractError(); }

void TControl::GetRect_Opacity(TRect& R) {
  // Gives the area the control fully covers. It is empty unless csOpaque is set and PaintAlpha is
  // at least 256, since anything less lets the background show through.
  R = ControlStyle.Contains(csOpaque) && PaintAlpha >= 256 ? Rect(0, 0, FWidth, FHeight) : TRect{};
}

void TControl::GetRect_Outside(TRect& R) { R = Rect(0, 0, FWidth, FHeight); }

os::HRGN TControl::GetRgn_BaseClip() {
  TRect r;
  GetRect_Outside(r);
  // Each call makes a new region, which the receiver has to delete.
  return os::CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom);
}

void TControl::ChangeScale(int32_t M, int32_t D) {
  if (M == D || D == 0) return;
  const int32_t x = MulDiv(FLeft, M, D);
  const int32_t y = MulDiv(FTop, M, D);
  // Scales the right and bottom edges and subtracts, rather than scaling the size, so that
  // touching controls still touch. At 4/3, Left 1 and Width 1 give edges 1 and 3, so width 2, and
  // a neighbour at 2 moves to 3. Scaling the width alone would give 1 and leave a gap.
  const int32_t w = MulDiv(FLeft + FWidth, M, D) - x;
  const int32_t h = MulDiv(FTop + FHeight, M, D) - y;
  SetBounds(x, y, w, h);
  // A font taken from the parent is left alone: changing it here would run FontChanged and detach
  // it.
  if (!FParentFont) FFont.SetHeight(MulDiv(FFont.Height(), M, D));
}

void TControl::MouseWheelHandler(TMessage& Message) {
  TCustomForm* form = GetParentForm();
  // The form gets the wheel message first. The test against this stops the form from calling
  // itself without end; it then performs CM_MOUSEWHEEL on itself, as does a control that has no
  // form.
  if (form && form != this) return form->MouseWheelHandler(Message);
  Message.Result = Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
}

bool TControl::MouseCapture() const { return GetCaptureControl() == this; }

void TControl::SetMouseCapture(bool Value) {
  // Releasing does nothing when another control holds the mouse, so one control cannot drop
  // another's capture.
  if (MouseCapture() == Value) return;
  SetCaptureControl(Value ? this : nullptr);
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::DoTouch() {
  if (OnTouch) OnTouch(this);
}

void TControl::DoGesture(const TGestureEventInfo& EventInfo, bool& Handled) {
  if (OnGesture) OnGesture(this, EventInfo, Handled);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

bool TControl::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
  // Starts as false, so without a handler the wheel goes on to the parent.
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
  return handled;
}

void TControl::DoContextPopup(TPoint MousePos, bool& Handled) {
  if (OnContextPopup) OnContextPopup(this, MousePos, Handled);
}

bool TControl::PopupContextMenu(TPoint ScreenPos) {
  bool handled = false;
  // The handler is asked first, with client coordinates, and can stop any menu by setting handled.
  DoContextPopup(ScreenToClient(ScreenPos), handled);
  if (handled) return true;
  // Without a menu of its own the parent's applies.
  for (TControl* c = this; c; c = c->FParent) {
    TPopupMenu* menu = c->PopupMenu();
    if (!menu) continue;
    // The nearest menu decides: with AutoPopup off the search ends here, and menus further up are
    // not tried.
    if (!menu->AutoPopup) return false;
    // Names the control that was clicked, even when the menu belongs to a parent. Set before Popup
    // so that it is in place while the menu is open.
    menu->PopupComponent = this;
    menu->Popup(ScreenPos.X, ScreenPos.Y);
    return true;
  }
  return false;
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

HWND TControl::PaintWindowHandle() const { return WindowOf(this); }

void TControl::UpdateAnchorRules() {
  // While the parent aligns its controls, the distances stay as they were. Otherwise a size cut by
  // a limit during one resize would be recorded and carried into the next.
  if (!FParent || FParent->ControlState.Contains(csAligning)) return;
  const TRect client = FParent->GetClientRect();
  FAnchorParentW = client.Width();
  FAnchorParentH = client.Height();
  // In a parent 200 wide, a control at Left 150 with Width 40 records a right distance of 10.
  FAnchorRight = FAnchorParentW - (FLeft + FWidth);
  FAnchorBottom = FAnchorParentH - (FTop + FHeight);
}

void TControl::AnchorTo(int32_t ParentWidth, int32_t ParentHeight) {
  // A negative parent width means nothing has been recorded yet, so this call only records and
  // does not move the control.
  if (FAnchorParentW < 0) return UpdateAnchorRules();
  int32_t x = FLeft, y = FTop, w = FWidth, h = FHeight;
  // With akRight alone the control moves, with akLeft too it stretches. For Left 150, Width 40 and
  // right distance 10, a parent grown to 300 gives x = 300 - 10 - 40 = 250, or w = 300 - 10 - 150
  // = 140. Without akRight nothing changes across. Height follows the same rule below.
  if (FAnchors.Contains(akRight)) {
    if (FAnchors.Contains(akLeft)) {
      w = ParentWidth - FAnchorRight - x;
    } else {
      x = ParentWidth - FAnchorRight - w;
    }
  }
  if (FAnchors.Contains(akBottom)) {
    if (FAnchors.Contains(akTop)) {
      h = ParentHeight - FAnchorBottom - y;
    } else {
      y = ParentHeight - FAnchorBottom - h;
    }
  }
  // A width or height that came out negative in a small parent becomes 0 in CheckNewSize.
  SetBounds(x, y, w, h);
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
}

void TControl::DefineProperties(TFiler* Filer) { TComponent::DefineProperties(Filer); }

TComponent* TControl::GetParentComponent() const { return FParent; }

void TControl::SetParentComponent(TComponent* Value) {
  // Null takes the control off its parent; a component that is not a TWinControl cannot hold
  // controls and is refused.
  if (!Value) return SetParent(nullptr);
  auto* parent = dynamic_cast<TWinControl*>(Value);
  if (!parent) throw EComponentError("Control " + Name() + " cannot lie on " + Value->Name());
  SetParent(parent);
}

void TControl::Loaded() {
  TComponent::Loaded();
  if (FParent) {
    // Takes the parent's values again once reading is done, so the result does not depend on the
    // order in which the properties were read.
    if (FParentColor) Perform(CM_PARENTCOLORCHANGED, 0, 0);
    if (FParentFont) Perform(CM_PARENTFONTCHANGED, 0, 0);
    if (FParentShowHint) Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
  }
  // Records the distances from the loaded bounds, whatever was measured while properties were
  // still arriving.
  UpdateAnchorRules();
}

}  // namespace vcl
