#include "vcl/Controls.h"

#include <algorithm>
#include <unordered_map>

#include "os/Input.h"
#include "vcl/Forms.h"
#include "vcl/TypInfo.h"

namespace vcl {

const TEnumInfo AlignmentInfo{"TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"}};
const TEnumInfo MouseButtonInfo{"TMouseButton", {"mbLeft", "mbRight", "mbMiddle", "mbExtra1", "mbExtra2"}};
const TEnumInfo TextLayoutInfo{"TTextLayout", {"tlTop", "tlCenter", "tlBottom"}};

namespace {

const TEnumInfo AlignEnumInfo{"TAlign", {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"}};
const TEnumInfo AnchorInfo{"TAnchorKind", {"akLeft", "akTop", "akRight", "akBottom"}};
const TEnumInfo GestureInfo{"TInteractiveGesture", {"igZoom", "igPan", "igRotate", "igTwoFingerTap", "igPressAndTap"}};
const TEnumInfo GestureOptionInfo{"TInteractiveGestureOption",
                                  {"igoPanSingleFingerHorizontal", "igoPanSingleFingerVertical", "igoPanInertia",
                                   "igoPanGutter", "igoParentPassthrough"}};
const TEnumInfo TabletOptionInfo{
    "TTabletOption",
    {"toPressAndHold", "toPenTapFeedback", "toPenBarrel", "toTouchUIForceOn", "toTouchUIForceOff", "toTouchSwitch",
     "toFlicks", "toSmoothScrolling", "toFlickFallbackKeys"}};

// Windows of this process by handle; the control being created takes the first message
// of its new window.
// Made with the first window and freed with the last: controls may go at library unload,
// after static destruction.
std::unordered_map<HWND, TWinControl*>* WindowMap = nullptr;

void MapWindow(HWND Window, TWinControl* Control) {
  if (!WindowMap) WindowMap = new std::unordered_map<HWND, TWinControl*>;
  (*WindowMap)[Window] = Control;
}

void UnmapWindow(HWND Window) {
  if (!WindowMap) return;
  WindowMap->erase(Window);
  if (WindowMap->empty()) {
    delete WindowMap;
    WindowMap = nullptr;
  }
}
thread_local TWinControl* CreationControl = nullptr;
TControl* CaptureControl = nullptr;

TPoint PointOf(LPARAM L) { return {os::GET_X_LPARAM(L), os::GET_Y_LPARAM(L)}; }
LPARAM LParamOf(TPoint P) { return os::MAKELPARAM(P.X, P.Y); }

HWND WindowOf(const TControl* C) {
  if (!C) return 0;
  if (auto* w = dynamic_cast<const TWinControl*>(C))
    return w->HandleAllocated() ? const_cast<TWinControl*>(w)->Handle() : 0;
  return C->Parent() && C->Parent()->HandleAllocated() ? C->Parent()->Handle() : 0;
}

}  // namespace

LRESULT WINAPI ControlWindowProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) {
  TWinControl* control = FindControl(Window);
  if (!control && CreationControl) {
    control = CreationControl;
    CreationControl = nullptr;
    control->FHandle = Window;
    MapWindow(Window, control);
  }
  if (!control) return os::DefWindowProc(Window, Msg, WParam, LParam);
  TMessage message{Msg, WParam, LParam, 0};
  control->WndProc(message);
  return message.Result;
}

TShiftState MouseShiftState(WPARAM KeyFlags) {
  TShiftState s;
  if (KeyFlags & os::MK_SHIFT) s.Include(ssShift);
  if (KeyFlags & os::MK_CONTROL) s.Include(ssCtrl);
  if (KeyFlags & os::MK_LBUTTON) s.Include(ssLeft);
  if (KeyFlags & os::MK_RBUTTON) s.Include(ssRight);
  if (KeyFlags & os::MK_MBUTTON) s.Include(ssMiddle);
  if (os::GetKeyState(static_cast<int32_t>(os::VK_MENU)) < 0) s.Include(ssAlt);
  // Mouse messages the system made from a pen or a touch contact say so.
  const LPARAM extra = os::GetMessageExtraInfo();
  if (os::IsTouchExtraInfo(extra))
    s.Include(ssTouch);
  else if (os::IsPenOrTouchExtraInfo(extra))
    s.Include(ssPen);
  return s;
}

TShiftState KeyboardShiftState() {
  TShiftState s;
  if (os::GetKeyState(static_cast<int32_t>(os::VK_SHIFT)) < 0) s.Include(ssShift);
  if (os::GetKeyState(static_cast<int32_t>(os::VK_CONTROL)) < 0) s.Include(ssCtrl);
  if (os::GetKeyState(static_cast<int32_t>(os::VK_MENU)) < 0) s.Include(ssAlt);
  return s;
}

const TIdentMap& CursorIdents() {
  static const TIdentMap map{{
      {crDefault, "crDefault"},
      {crNone, "crNone"},
      {crArrow, "crArrow"},
      {crCross, "crCross"},
      {crIBeam, "crIBeam"},
      {crSize, "crSize"},
      {crSizeNESW, "crSizeNESW"},
      {crSizeNS, "crSizeNS"},
      {crSizeNWSE, "crSizeNWSE"},
      {crSizeWE, "crSizeWE"},
      {crUpArrow, "crUpArrow"},
      {crHourGlass, "crHourGlass"},
      {crDrag, "crDrag"},
      {crNoDrop, "crNoDrop"},
      {crHSplit, "crHSplit"},
      {crVSplit, "crVSplit"},
      {crMultiDrag, "crMultiDrag"},
      {crSQLWait, "crSQLWait"},
      {crNo, "crNo"},
      {crAppStart, "crAppStart"},
      {crHelp, "crHelp"},
      {crHandPoint, "crHandPoint"},
      {crSizeAll, "crSizeAll"},
  }};
  return map;
}

// --- margins

const TClassInfo& TMargins::StaticClass() {
  static const TClassInfo info = TClassBuilder<TMargins>("TMargins", &TPersistent::StaticClass())
                                     .Int("Left", &TMargins::Left, &TMargins::SetLeft, 3)
                                     .Int("Top", &TMargins::Top, &TMargins::SetTop, 3)
                                     .Int("Right", &TMargins::Right, &TMargins::SetRight, 3)
                                     .Int("Bottom", &TMargins::Bottom, &TMargins::SetBottom, 3)
                                     .Done();
  return info;
}

const TClassInfo& TPadding::StaticClass() {
  static const TClassInfo info = TClassBuilder<TPadding>("TPadding", &TMargins::StaticClass())
                                     .Int("Left", &TPadding::Left, &TPadding::SetLeft, 0)
                                     .Int("Top", &TPadding::Top, &TPadding::SetTop, 0)
                                     .Int("Right", &TPadding::Right, &TPadding::SetRight, 0)
                                     .Int("Bottom", &TPadding::Bottom, &TPadding::SetBottom, 0)
                                     .Done();
  return info;
}

void TMargins::Set(int32_t& Field, int32_t Value) {
  if (Field == Value) return;
  Field = Value;
  if (OnChange) OnChange(this);
}

void TMargins::SetBounds(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom) {
  if (FLeft == ALeft && FTop == ATop && FRight == ARight && FBottom == ABottom) return;
  FLeft = ALeft, FTop = ATop, FRight = ARight, FBottom = ABottom;
  if (OnChange) OnChange(this);
}

void TMargins::Assign(TPersistent* Source) {
  auto* other = dynamic_cast<TMargins*>(Source);
  if (!other) return TPersistent::Assign(Source);
  SetBounds(other->FLeft, other->FTop, other->FRight, other->FBottom);
}

// --- size constraints

const TClassInfo& TSizeConstraints::StaticClass() {
  using C = TSizeConstraints;
  static const TClassInfo info = TClassBuilder<C>("TSizeConstraints", &TPersistent::StaticClass())
                                     .Int("MaxHeight", &C::MaxHeight, &C::MaxHeight, 0)
                                     .Int("MaxWidth", &C::MaxWidth, &C::MaxWidth, 0)
                                     .Int("MinHeight", &C::MinHeight, &C::MinHeight, 0)
                                     .Int("MinWidth", &C::MinWidth, &C::MinWidth, 0)
                                     .Done();
  return info;
}

void TSizeConstraints::Assign(TPersistent* Source) {
  auto* other = dynamic_cast<TSizeConstraints*>(Source);
  if (!other) return TPersistent::Assign(Source);
  MinWidth = other->MinWidth, MinHeight = other->MinHeight, MaxWidth = other->MaxWidth, MaxHeight = other->MaxHeight;
}

// --- touch manager

const TClassInfo& TTouchManager::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TTouchManager>("TTouchManager", &TPersistent::StaticClass())
          .SetOf("InteractiveGestures", &TTouchManager::InteractiveGestures, &TTouchManager::InteractiveGestures,
                 GestureInfo, TInteractiveGestures{})
          .SetOf("InteractiveGestureOptions", &TTouchManager::InteractiveGestureOptions,
                 &TTouchManager::InteractiveGestureOptions, GestureOptionInfo, TInteractiveGestureOptions{})
          .Bool("ParentTabletOptions", &TTouchManager::ParentTabletOptions, &TTouchManager::ParentTabletOptions, true)
          .SetOf("TabletOptions", &TTouchManager::TabletOptions, &TTouchManager::TabletOptions, TabletOptionInfo,
                 TTabletOptions{toPressAndHold, toPenTapFeedback, toPenBarrel, toTouchUIForceOn, toTouchUIForceOff})
          .Stored([](const TTouchManager& T) { return !T.ParentTabletOptions; })
          .Done();
  return info;
}

TTabletOptions TTouchManager::EffectiveTabletOptions() const {
  if (ParentTabletOptions && FControl && FControl->Parent())
    return FControl->Parent()->Touch()->EffectiveTabletOptions();
  return TabletOptions;
}

void TTouchManager::Assign(TPersistent* Source) {
  auto* other = dynamic_cast<TTouchManager*>(Source);
  if (!other) return TPersistent::Assign(Source);
  InteractiveGestures = other->InteractiveGestures;
  InteractiveGestureOptions = other->InteractiveGestureOptions;
  TabletOptions = other->TabletOptions;
  ParentTabletOptions = other->ParentTabletOptions;
}

// --- TControl

const TClassInfo& TControl::StaticClass() {
  using C = TControl;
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

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
  ControlStyle = {csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks, csGestures};
  FFont.PixelsPerInch = Screen ? Screen->PixelsPerInch() : 96;
  FFont.OnChange = TNotifyEvent(this, &TControl::FontChanged);
  FMargins.OnChange = [this](TObject*) {
    if (FParent && FAlign != alNone && FAlignWithMargins) FParent->Realign();
  };
  FParentColor = true;
}

TControl::~TControl() {
  Destroying();
  if (CaptureControl == this) SetCaptureControl(nullptr);
  if (FParent) FParent->RemoveControl(this);
}

void TControl::FontChanged(TObject*) {
  if (!ControlState.Contains(csReadingState)) FParentFont = false;
  Perform(CM_FONTCHANGED, 0, 0);
}

bool TControl::CanResize(int32_t&, int32_t&) { return true; }

void TControl::ConstrainedResize(int32_t&, int32_t&, int32_t&, int32_t&) {}

bool TControl::CheckNewSize(int32_t& NewWidth, int32_t& NewHeight) {
  NewWidth = std::max(NewWidth, 0);
  NewHeight = std::max(NewHeight, 0);
  if (NewWidth == FWidth && NewHeight == FHeight) return true;
  int32_t w = NewWidth, h = NewHeight;
  if (!CanResize(w, h)) return false;
  int32_t minW = FConstraints.MinWidth, minH = FConstraints.MinHeight;
  int32_t maxW = FConstraints.MaxWidth, maxH = FConstraints.MaxHeight;
  ConstrainedResize(minW, minH, maxW, maxH);
  if (maxW > 0) w = std::min(w, maxW);
  if (maxH > 0) h = std::min(h, maxH);
  w = std::max(w, minW);
  h = std::max(h, minH);
  NewWidth = std::max(w, 0);
  NewHeight = std::max(h, 0);
  return true;
}

void TControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  if (!CheckNewSize(AWidth, AHeight)) AWidth = FWidth, AHeight = FHeight;
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  Invalidate();
  const bool resized = AWidth != FWidth || AHeight != FHeight;
  FLeft = ALeft, FTop = ATop, FWidth = AWidth, FHeight = AHeight;
  UpdateAnchorRules();
  Invalidate();
  if (FParent && FAlign != alNone) FParent->Realign();
  if (resized && !ComponentState().Contains(csLoading)) Resize();
}

void TControl::SetClientSize(int32_t AWidth, int32_t AHeight) {
  const TRect client = GetClientRect();
  SetBounds(FLeft, FTop, FWidth - client.Width() + AWidth, FHeight - client.Height() + AHeight);
}

TPoint TControl::ClientOrigin() const {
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

TPoint TControl::ClientToParent(TPoint P, const TWinControl* AParent) const {
  if (!AParent) AParent = FParent;
  for (const TControl* c = this; c != AParent; c = c->FParent) {
    if (!c->FParent) throw EInvalidOperation("Control '" + Name() + "' is not a child of that parent");
    P.X += c->FLeft, P.Y += c->FTop;
  }
  return P;
}

TPoint TControl::ParentToClient(TPoint P, const TWinControl* AParent) const {
  const TPoint origin = ClientToParent({0, 0}, AParent);
  return {P.X - origin.X, P.Y - origin.Y};
}

void TControl::SetParent(TWinControl* AParent) {
  if (FParent == AParent) return;
  if (AParent == this) throw EInvalidOperation("A control cannot have itself as its parent");
  if (FParent) FParent->RemoveControl(this);
  if (AParent) {
    AParent->InsertControl(this);
    UpdateAnchorRules();
  }
}

void TControl::SetVisible(bool Value) {
  if (FVisible == Value) return;
  VisibleChanging();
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

bool TControl::IsVisibleInTree() const { return FVisible && FParent && FParent->Showing(); }

void TControl::SetAlign(TAlign Value) {
  if (FAlign == Value) return;
  FAlign = Value;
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
  UpdateAnchorRules();
}

void TControl::SetCaption(const String& Value) {
  if (FCaption == Value) return;
  FCaption = Value;
  Perform(CM_TEXTCHANGED, 0, 0);
}

void TControl::SetShowHint(bool Value) {
  FParentShowHint = false;
  if (FShowHint == Value) return;
  FShowHint = Value;
  Perform(CM_SHOWHINTCHANGED, 0, 0);
}

void TControl::SetParentShowHint(bool Value) {
  if (FParentShowHint == Value) return;
  FParentShowHint = Value;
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

void TControl::ParentChanged(UINT Msg) { Perform(Msg, 0, 0); }

TCustomForm* TControl::GetParentForm() const {
  for (const TControl* c = this; c; c = c->FParent)
    if (auto* form = dynamic_cast<const TCustomForm*>(c)) return const_cast<TCustomForm*>(form);
  return nullptr;
}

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
    if (ControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
    if (ControlStyle.Contains(csClickEvents) && Button == mbLeft) ControlState.Include(csClicked);
    if (Button == mbLeft) ControlState.Include(csLButtonDown);
    if (Double) {
      shift.Include(ssDouble);
      if (ControlStyle.Contains(csDoubleClicks) && Button == mbLeft) DblClick();
    }
    MouseDown(Button, shift, p.X, p.Y);
    return;
  }
  const bool clicked = Button == mbLeft && ControlState.Contains(csClicked);
  if (Button == mbLeft) ControlState.Exclude(csClicked).Exclude(csLButtonDown);
  // The capture ends with the last button held.
  const WPARAM held = os::MK_LBUTTON | os::MK_RBUTTON | os::MK_MBUTTON | os::MK_XBUTTON1 | os::MK_XBUTTON2;
  if (MouseCapture() && !(Message.WParam & held)) SetMouseCapture(false);
  if (clicked && GetClientRect().Contains(p.X, p.Y)) Click();
  MouseUp(Button, shift, p.X, p.Y);
  if (Button == mbRight) {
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
      MouseButtonMessage(Message, HIWORD(static_cast<uintptr_t>(Message.WParam)) == XBUTTON2 ? mbExtra2 : mbExtra1,
                         Message.Msg != WM_XBUTTONUP, Message.Msg == WM_XBUTTONDBLCLK);
      Message.Result = 1;  // the system's answer to an extra button taken
      return;
    case WM_MOUSEMOVE: {
      const TPoint p = PointOf(Message.LParam);
      return MouseMove(MouseShiftState(Message.WParam), p.X, p.Y);
    }
    case WM_CONTEXTMENU:
      Message.Result = PopupContextMenu(PointOf(Message.LParam)) ? 1 : 0;
      if (!Message.Result) DefaultHandler(Message);
      return;
    case CM_HITTEST: Message.Result = 1; return;
    case CM_MOUSEWHEEL: {
      // Unused by the control, the wheel goes on to its parent.
      const TPoint screen = PointOf(Message.LParam);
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
        FColor = FParent->Color();
        Invalidate();
      }
      return;
    case CM_PARENTFONTCHANGED:
      if (FParentFont && FParent) {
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
        if (FindDragTarget({p.x, p.y}, true) == this && Screen)
          os::SetCursor(Screen->Cursors(Screen->Cursor() != crDefault ? Screen->Cursor() : FCursor));
      }
      return;
    default: DefaultHandler(Message);
  }
}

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

void TControl::SetZOrder(bool TopMost) {
  if (!FParent) return;
  auto& list = FParent->FControls;
  list.erase(std::find(list.begin(), list.end(), this));
  list.insert(TopMost ? list.end() : list.begin(), this);
  if (auto* w = dynamic_cast<TWinControl*>(this); w && w->HandleAllocated())
    os::SetWindowPos(w->Handle(), TopMost ? os::HWND_TOP : os::HWND_BOTTOM, 0, 0, 0, 0,
                     os::SWP_NOMOVE | os::SWP_NOSIZE | os::SWP_NOACTIVATE);
  FParent->Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(this), 1);
  Invalidate();
}

void TControl::Paint() { AbstractError(); }

void TControl::GetRect_Opacity(TRect& R) {
  R = ControlStyle.Contains(csOpaque) && PaintAlpha >= 256 ? Rect(0, 0, FWidth, FHeight) : TRect{};
}

void TControl::GetRect_Outside(TRect& R) { R = Rect(0, 0, FWidth, FHeight); }

os::HRGN TControl::GetRgn_BaseClip() {
  TRect r;
  GetRect_Outside(r);
  return os::CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom);
}

void TControl::ChangeScale(int32_t M, int32_t D) {
  if (M == D || D == 0) return;
  const int32_t x = MulDiv(FLeft, M, D);
  const int32_t y = MulDiv(FTop, M, D);
  const int32_t w = MulDiv(FLeft + FWidth, M, D) - x;
  const int32_t h = MulDiv(FTop + FHeight, M, D) - y;
  SetBounds(x, y, w, h);
  if (!FParentFont) FFont.SetHeight(MulDiv(FFont.Height(), M, D));
}

void TControl::MouseWheelHandler(TMessage& Message) {
  TCustomForm* form = GetParentForm();
  if (form && form != this) return form->MouseWheelHandler(Message);
  Message.Result = Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
}

bool TControl::MouseCapture() const { return GetCaptureControl() == this; }

void TControl::SetMouseCapture(bool Value) {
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
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
  return handled;
}

void TControl::DoContextPopup(TPoint MousePos, bool& Handled) {
  if (OnContextPopup) OnContextPopup(this, MousePos, Handled);
}

bool TControl::PopupContextMenu(TPoint ScreenPos) {
  bool handled = false;
  DoContextPopup(ScreenToClient(ScreenPos), handled);
  if (handled) return true;
  // Without a menu of its own the parent's applies.
  for (TControl* c = this; c; c = c->FParent) {
    TPopupMenu* menu = c->PopupMenu();
    if (!menu) continue;
    if (!menu->AutoPopup) return false;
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
  if (!FParent || FParent->ControlState.Contains(csAligning)) return;
  const TRect client = FParent->GetClientRect();
  FAnchorParentW = client.Width();
  FAnchorParentH = client.Height();
  FAnchorRight = FAnchorParentW - (FLeft + FWidth);
  FAnchorBottom = FAnchorParentH - (FTop + FHeight);
}

void TControl::AnchorTo(int32_t ParentWidth, int32_t ParentHeight) {
  if (FAnchorParentW < 0) return UpdateAnchorRules();
  int32_t x = FLeft, y = FTop, w = FWidth, h = FHeight;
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
  SetBounds(x, y, w, h);
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
}

void TControl::DefineProperties(TFiler* Filer) { TComponent::DefineProperties(Filer); }

TComponent* TControl::GetParentComponent() const { return FParent; }

void TControl::SetParentComponent(TComponent* Value) {
  if (!Value) return SetParent(nullptr);
  auto* parent = dynamic_cast<TWinControl*>(Value);
  if (!parent) throw EComponentError("Control " + Name() + " cannot lie on " + Value->Name());
  SetParent(parent);
}

void TControl::Loaded() {
  TComponent::Loaded();
  if (FParent) {
    if (FParentColor) Perform(CM_PARENTCOLORCHANGED, 0, 0);
    if (FParentFont) Perform(CM_PARENTFONTCHANGED, 0, 0);
    if (FParentShowHint) Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
  }
  UpdateAnchorRules();
}

// --- capture and lookup

TControl* GetCaptureControl() {
  const HWND captured = os::GetCapture();
  if (CaptureControl && captured && WindowOf(CaptureControl) == captured) return CaptureControl;
  CaptureControl = nullptr;
  return captured ? FindControl(captured) : nullptr;
}

void SetCaptureControl(TControl* Control) {
  CaptureControl = Control;
  if (!Control) {
    os::ReleaseCapture();
    return;
  }
  if (const HWND window = WindowOf(Control)) {
    CaptureControl = Control;
    os::SetCapture(window);
    CaptureControl = Control;  // SetCapture's WM_CAPTURECHANGED to the old holder must not drop it
  }
}

TWinControl* FindControl(HWND Handle) {
  if (!Handle || !WindowMap) return nullptr;
  const auto it = WindowMap->find(Handle);
  return it == WindowMap->end() ? nullptr : it->second;
}

TWinControl* FindVCLWindow(TPoint ScreenPos) {
  for (HWND window = os::WindowFromPoint({ScreenPos.X, ScreenPos.Y}); window; window = os::GetParent(window))
    if (TWinControl* control = FindControl(window)) return control;
  return nullptr;
}

TControl* FindDragTarget(TPoint ScreenPos, bool AllowDisabled) {
  TWinControl* window = FindVCLWindow(ScreenPos);
  if (!window) return nullptr;
  TControl* child = window->ControlAtPos(window->ScreenToClient(ScreenPos), AllowDisabled);
  return child ? child : window;
}

// --- TWinControl

const TClassInfo& TWinControl::StaticClass() {
  using C = TWinControl;
  static const TClassInfo info = TClassBuilder<C>("TWinControl", &TControl::StaticClass())
                                     .Int("TabOrder", &C::TabOrder, &C::SetTabOrder, std::nullopt)
                                     .Stored([](const C& c) { return c.Parent() != nullptr; })
                                     .Object("Padding", [](C& c) { return c.Padding(); })
                                     .Bool("TabStop", &C::TabStop, &C::SetTabStop, false)
                                     .Event("OnAlignPosition", &C::OnAlignPosition)
                                     .Event("OnEnter", &C::OnEnter)
                                     .Event("OnExit", &C::OnExit)
                                     .Event("OnKeyDown", &C::OnKeyDown)
                                     .Event("OnKeyPress", &C::OnKeyPress)
                                     .Event("OnKeyUp", &C::OnKeyUp)
                                     .Done();
  return info;
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {
  FPadding.OnChange = [this](TObject*) { Realign(); };
}

TWinControl::~TWinControl() {
  Destroying();
  // Leave the parent while still whole: it keeps windowed children in its tab order too.
  if (Parent()) Parent()->RemoveControl(this);
  if (FHandle) DestroyHandle();
  // Child controls go with their parent, whoever owns them.
  while (!FControls.empty()) {
    TControl* c = FControls.back();
    c->BeforeDestruction();
    if (FControls.empty() || FControls.back() != c) continue;
    RemoveControl(c);
    delete c;
  }
}

HWND TWinControl::Handle() {
  if (!FHandle) CreateHandle();
  return FHandle;
}

void TWinControl::SetParentWindow(HWND Value) {
  if (FParentWindow == Value) return;
  FParentWindow = Value;
  if (FHandle && !Parent()) {
    os::SetParent(FHandle, Value);
    const auto style = static_cast<os::DWORD>(os::GetWindowLongPtr(FHandle, os::GWL_STYLE));
    const os::DWORD kind = Value ? os::WS_CHILD : os::WS_POPUP;
    os::SetWindowLongPtr(FHandle, os::GWL_STYLE,
                         static_cast<os::LONG_PTR>((style & ~(os::WS_CHILD | os::WS_POPUP)) | kind));
  }
}

bool TWinControl::Showing() const {
  if (!Visible()) return false;
  return Parent() ? Parent()->Showing() : true;
}

void TWinControl::InsertControl(TControl* AControl) {
  AControl->FParent = this;
  FControls.push_back(AControl);
  if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
    FTabList.push_back(w);
    if (FHandle && w->Visible()) w->UpdateShowing();
  }
  if (AControl->FParentColor) AControl->Perform(CM_PARENTCOLORCHANGED, 0, 0);
  if (AControl->FParentFont) AControl->Perform(CM_PARENTFONTCHANGED, 0, 0);
  if (AControl->FParentShowHint) AControl->Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(AControl), 1);
  AControl->Invalidate();
  if (AControl->Align() != alNone) Realign();
}

void TWinControl::RemoveControl(TControl* AControl) {
  AControl->Invalidate();
  if (AControl == CaptureControl) SetCaptureControl(nullptr);
  if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
    FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), w), FTabList.end());
    if (w->FHandle && !ComponentState().Contains(csDestroying)) w->DestroyHandle();
  }
  if (FMouseControl.Get() == AControl) FMouseControl = nullptr;
  FControls.erase(std::remove(FControls.begin(), FControls.end(), AControl), FControls.end());
  AControl->FParent = nullptr;
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(AControl), 0);
  if (AControl->Align() != alNone) Realign();
}

bool TWinControl::ContainsControl(const TControl* AControl) const {
  for (const TControl* c = AControl; c; c = c->Parent())
    if (c == this) return true;
  return false;
}

TControl* TWinControl::ControlAtPos(TPoint P, bool AllowDisabled, bool AllowWinControls) {
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
    TControl* c = *it;
    const bool windowed = dynamic_cast<TWinControl*>(c) != nullptr;
    if (windowed && !AllowWinControls) continue;
    if (!c->Visible() || (!c->Enabled() && !AllowDisabled)) continue;
    TRect r = c->GetClientRect();
    r.Offset(c->Left(), c->Top());
    if (!r.Contains(P.X, P.Y)) continue;
    if (c->Perform(CM_HITTEST, 0, LParamOf({P.X - c->Left(), P.Y - c->Top()})) != 0) return c;
  }
  return nullptr;
}

bool TWinControl::Focused() const { return FHandle && os::GetFocus() == FHandle; }

bool TWinControl::CanFocus() const {
  for (const TControl* c = this; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

void TWinControl::SetFocus() {
  if (TCustomForm* form = GetParentForm(); form && form != this) {
    form->SetActiveControl(this);
  } else if (CanFocus()) {
    os::SetFocus(Handle());
  }
}

int32_t TWinControl::TabOrder() const {
  if (!Parent()) return -1;
  const auto& list = Parent()->FTabList;
  return static_cast<int32_t>(std::find(list.begin(), list.end(), this) - list.begin());
}

void TWinControl::SetTabOrder(int32_t Value) {
  if (!Parent()) return;
  auto& list = Parent()->FTabList;
  list.erase(std::find(list.begin(), list.end(), this));
  const auto at = static_cast<size_t>(std::clamp<int32_t>(Value, 0, static_cast<int32_t>(list.size())));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), this);
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) {
  for (TWinControl* c : FTabList) {
    List.push_back(c);
    c->GetTabOrderList(List);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* Current, bool GoForward, bool CheckTabStop, bool CheckParent) {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  const auto n = static_cast<std::ptrdiff_t>(list.size());
  std::ptrdiff_t start = std::find(list.begin(), list.end(), Current) - list.begin();
  if (start == n) start = GoForward ? n - 1 : 0;
  for (std::ptrdiff_t k = 1; k <= n; ++k) {
    const std::ptrdiff_t i = ((GoForward ? start + k : start - k) % n + n) % n;
    TWinControl* c = list[static_cast<size_t>(i)];
    if (c == Current) continue;
    if ((!CheckTabStop || c->TabStop()) && (!CheckParent || c->Parent() == this) && c->CanFocus()) return c;
  }
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* Current, bool GoForward, bool CheckTabStop) {
  if (TWinControl* next = FindNextControl(Current, GoForward, CheckTabStop, false)) next->SetFocus();
}

void TWinControl::DisableAlign() { ++FAlignLevel; }

void TWinControl::EnableAlign() {
  if (--FAlignLevel == 0 && FAlignPending) Realign();
}

void TWinControl::Realign() {
  if (FAlignLevel > 0 || ComponentState().Contains(csLoading)) {
    FAlignPending = true;
    return;
  }
  FAlignPending = false;
  AlignChildren();
}

void TWinControl::AlignChildren() {
  if (ControlState.Contains(csAligning)) return;
  ControlState.Include(csAligning);
  try {
    TRect r = GetClientRect();
    AlignControls(nullptr, r);
  } catch (...) {
    ControlState.Exclude(csAligning);
    throw;
  }
  ControlState.Exclude(csAligning);
}

void TWinControl::AlignControls(TControl*, TRect& R) {
  const TRect client = R;
  R.Left += FPadding.Left(), R.Top += FPadding.Top(), R.Right -= FPadding.Right(), R.Bottom -= FPadding.Bottom();
  // Edges first in the framework's order, then the client, then the anchored rest. A
  // control aligned with margins takes its margins out of the space it is given.
  for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (TControl* c : FControls) {
      if (c->Align() != a || !c->Visible()) continue;
      const bool m = c->AlignWithMargins();
      const int32_t ml = m ? c->Margins()->Left() : 0, mt = m ? c->Margins()->Top() : 0;
      const int32_t mr = m ? c->Margins()->Right() : 0, mb = m ? c->Margins()->Bottom() : 0;
      const int32_t w = c->Width(), h = c->Height();
      switch (a) {
        case alTop:
          c->SetBounds(R.Left + ml, R.Top + mt, R.Width() - ml - mr, h);
          R.Top += h + mt + mb;
          break;
        case alBottom:
          c->SetBounds(R.Left + ml, R.Bottom - h - mb, R.Width() - ml - mr, h);
          R.Bottom -= h + mt + mb;
          break;
        case alLeft:
          c->SetBounds(R.Left + ml, R.Top + mt, w, R.Height() - mt - mb);
          R.Left += w + ml + mr;
          break;
        case alRight:
          c->SetBounds(R.Right - w - mr, R.Top + mt, w, R.Height() - mt - mb);
          R.Right -= w + ml + mr;
          break;
        default: c->SetBounds(R.Left + ml, R.Top + mt, R.Width() - ml - mr, R.Height() - mt - mb); break;
      }
    }
  }
  for (size_t i = 0; i < FControls.size(); ++i) {
    TControl* c = FControls[i];
    if (c->Align() == alNone) c->AnchorTo(client.Width(), client.Height());
    if (c->Align() != alCustom || !c->Visible()) continue;
    int32_t x = c->Left(), y = c->Top(), w = c->Width(), h = c->Height();
    CustomAlignPosition(c, x, y, w, h, R, TAlignInfo{static_cast<int32_t>(i), alCustom});
    c->SetBounds(x, y, w, h);
  }
}

void TWinControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  if (!CheckNewSize(AWidth, AHeight)) AWidth = FWidth, AHeight = FHeight;
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  const bool resized = AWidth != FWidth || AHeight != FHeight;
  FLeft = ALeft, FTop = ATop, FWidth = AWidth, FHeight = AHeight;
  if (FHandle) os::SetWindowPos(FHandle, 0, ALeft, ATop, AWidth, AHeight, os::SWP_NOZORDER | os::SWP_NOACTIVATE);
  UpdateAnchorRules();
  if (Parent() && Align() != alNone) Parent()->Realign();
  if (resized) {
    Realign();
    if (!ComponentState().Contains(csLoading)) Resize();
  }
}

void TWinControl::UpdateBoundsFromWindow() {
  os::RECT r{};
  if (!os::GetWindowRect(FHandle, &r)) return;
  os::POINT origin{r.left, r.top};
  if (const HWND parent = os::GetParent(FHandle); parent && (Parent() || FParentWindow))
    os::ScreenToClient(parent, &origin);
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  if (origin.x == FLeft && origin.y == FTop && w == FWidth && h == FHeight) return;
  const bool resized = w != FWidth || h != FHeight;
  FLeft = origin.x, FTop = origin.y, FWidth = w, FHeight = h;
  if (resized) {
    Realign();
    Resize();
  }
}

TRect TWinControl::GetClientRect() const {
  if (!FHandle) return TControl::GetClientRect();
  os::RECT r{};
  os::GetClientRect(FHandle, &r);
  return {r.left, r.top, r.right, r.bottom};
}

TPoint TWinControl::ClientOrigin() const {
  if (!FHandle) return TControl::ClientOrigin();
  os::POINT p{0, 0};
  os::ClientToScreen(FHandle, &p);
  return {p.x, p.y};
}

void TWinControl::Invalidate() {
  if (FHandle) os::InvalidateRect(FHandle, nullptr, !ControlStyle.Contains(csOpaque));
}

void TWinControl::Update() {
  if (FHandle) os::UpdateWindow(FHandle);
}

void TWinControl::Repaint() {
  Invalidate();
  Update();
}

void TWinControl::ChangeScale(int32_t M, int32_t D) {
  if (M == D || D == 0) return;
  DisableAlign();
  try {
    for (TControl* c : std::vector<TControl*>(FControls)) c->ChangeScale(M, D);
    TControl::ChangeScale(M, D);
    // Anchoring keeps the scaled distances from now on.
    for (TControl* c : FControls) c->UpdateAnchorRules();
  } catch (...) {
    EnableAlign();
    throw;
  }
  FAlignPending = false;
  EnableAlign();
}

void TWinControl::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  for (TControl* c : std::vector<TControl*>(FControls))
    if (c->Owner() == Root) Proc(c);
}

void TWinControl::CreateParams(TCreateParams& Params) {
  Params.Caption = Caption();
  Params.Style = os::WS_CHILD | os::WS_CLIPSIBLINGS;
  if (ControlStyle.Contains(csAcceptsControls)) Params.Style |= os::WS_CLIPCHILDREN;
  if (Visible()) Params.Style |= os::WS_VISIBLE;
  if (!Enabled()) Params.Style |= os::WS_DISABLED;
  if (FTabStop) Params.Style |= os::WS_TABSTOP;
  Params.X = FLeft, Params.Y = FTop, Params.Width = FWidth, Params.Height = FHeight;
  if (Parent()) {
    Params.WndParent = Parent()->Handle();
  } else {
    Params.WndParent = FParentWindow;
    if (!FParentWindow) Params.Style = (Params.Style & ~os::WS_CHILD) | os::WS_POPUP;
  }
  Params.WindowClass.style = os::CS_VREDRAW | os::CS_HREDRAW | os::CS_DBLCLKS;
  Params.WindowClass.lpfnWndProc = ControlWindowProc;
  Params.WindowClass.hCursor = os::LoadCursor(0, os::IDC_ARROW);
  Params.WinClassName = ClassName();
}

void TWinControl::CreateWnd() {
  TCreateParams params;
  CreateParams(params);
  os::WNDCLASS existing{};
  if (!os::GetClassInfo(0, params.WinClassName.c_str(), &existing)) {
    params.WindowClass.lpszClassName = params.WinClassName.c_str();
    if (!os::RegisterClass(&params.WindowClass))
      throw EOutOfResources("Cannot register window class " + params.WinClassName);
  }
  CreateWindowHandle(params);
  if (!FHandle) throw EOutOfResources("Error creating window " + Name());
}

void TWinControl::CreateWindowHandle(const TCreateParams& Params) {
  CreationControl = this;
  const HWND handle =
      os::CreateWindowEx(Params.ExStyle, Params.WinClassName.c_str(), Params.Caption.c_str(), Params.Style, Params.X,
                         Params.Y, Params.Width, Params.Height, Params.WndParent, 0, 0, Params.Param);
  CreationControl = nullptr;
  if (handle && !FHandle) {
    FHandle = handle;
    MapWindow(handle, this);
  }
}

void TWinControl::CreateHandle() {
  if (FHandle) return;
  CreateWnd();
  // Windowed children that show come with their parent, bottom first.
  for (TControl* c : std::vector<TControl*>(FControls))
    if (auto* w = dynamic_cast<TWinControl*>(c); w && w->Visible() && !w->FHandle) w->CreateHandle();
}

void TWinControl::DestroyWnd() { DestroyWindowHandle(); }

void TWinControl::DestroyWindowHandle() {
  ControlState.Include(csDestroyingHandle);
  const HWND handle = FHandle;
  if (handle) os::DestroyWindow(handle);
  // A window destroyed elsewhere has already let go (WM_NCDESTROY); this one surely has.
  if (FHandle == handle && handle) {
    UnmapWindow(handle);
    FHandle = 0;
  }
  ControlState.Exclude(csDestroyingHandle);
}

void TWinControl::DestroyHandle() {
  if (!FHandle) return;
  DestroyWnd();
}

void TWinControl::RecreateWnd() {
  if (!FHandle) return;
  ControlState.Include(csRecreating);
  DestroyHandle();
  CreateHandle();
  ControlState.Exclude(csRecreating);
}

void TWinControl::UpdateShowing() {
  if (!Showing()) {
    if (FHandle) os::ShowWindow(FHandle, os::SW_HIDE);
    return;
  }
  if (!FHandle && (!Parent() || Parent()->FHandle)) CreateHandle();
  if (FHandle) os::ShowWindow(FHandle, os::SW_SHOWNA);
  for (TWinControl* c : FTabList)
    if (c->Visible()) c->UpdateShowing();
}

void TWinControl::PaintWindow(os::HDC) {}

void TWinControl::PaintControls(os::HDC DC, TControl* First) {
  auto it = FControls.begin();
  if (First) it = std::find(FControls.begin(), FControls.end(), First);
  for (; it != FControls.end(); ++it) {
    TControl* c = *it;
    if (dynamic_cast<TWinControl*>(c) || !c->Visible()) continue;
    const os::RECT bounds{c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height()};
    if (!os::RectVisible(DC, &bounds)) continue;
    const int32_t saved = os::SaveDC(DC);
    os::POINT origin{};
    os::GetViewportOrgEx(DC, &origin);
    os::SetViewportOrgEx(DC, origin.x + c->Left(), origin.y + c->Top(), nullptr);
    os::IntersectClipRect(DC, 0, 0, c->Width(), c->Height());
    c->Perform(os::WM_PAINT, DC, 0);
    os::RestoreDC(DC, saved);
  }
}

void TWinControl::PaintHandler(TMessage& Message) {
  auto dc = static_cast<os::HDC>(Message.WParam);
  os::PAINTSTRUCT ps{};
  if (!dc) dc = os::BeginPaint(FHandle, &ps);
  if (dc) {
    PaintWindow(dc);
    PaintControls(dc, nullptr);
  }
  if (!Message.WParam) os::EndPaint(FHandle, &ps);
}

bool TWinControl::DoKeyDown(uint16_t& Key, TShiftState Shift) {
  TCustomForm* form = GetParentForm();
  if (form && form != this && form->KeyPreview) {
    form->KeyDown(Key, Shift);
    if (!Key) return true;
  }
  KeyDown(Key, Shift);
  return !Key;
}

void TWinControl::KeyNotify(TMessage& Message) {
  using namespace os;
  Message.Result = 0;
  const auto key = static_cast<UINT>(Message.WParam);
  LRESULT wanted = 0;
  if (key == VK_TAB) {
    wanted = DLGC_WANTTAB;
  } else if (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN) {
    wanted = DLGC_WANTARROWS;
  } else if (key == VK_RETURN || key == VK_ESCAPE || key == VK_CANCEL) {
    wanted = DLGC_WANTALLKEYS;
  }
  if (!wanted || (Perform(WM_GETDLGCODE, 0, 0) & (wanted | DLGC_WANTALLKEYS))) return;
  TCustomForm* form = GetParentForm();
  if (form && form->Perform(CM_DIALOGKEY, Message.WParam, Message.LParam) != 0) Message.Result = 1;
}

void TWinControl::Broadcast(TMessage& Message) {
  for (TControl* c : std::vector<TControl*>(FControls)) {
    if (!ContainsControl(c)) continue;
    c->WndProc(Message);
    if (Message.Result) return;
  }
}

void TWinControl::CustomAlignPosition(TControl* Control, int32_t& NewLeft, int32_t& NewTop, int32_t& NewWidth,
                                      int32_t& NewHeight, TRect& AlignRect, TAlignInfo AlignInfo) {
  if (OnAlignPosition) OnAlignPosition(this, Control, NewLeft, NewTop, NewWidth, NewHeight, AlignRect, AlignInfo);
}

void TWinControl::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(uint16_t& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(char32_t& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

TControl* TWinControl::ControlForMouse(const TMessage& Message, TPoint& Local) {
  const TPoint p = PointOf(Message.LParam);
  TControl* target = nullptr;
  if (CaptureControl && os::GetCapture() == FHandle) {
    if (CaptureControl->Parent() == this && !dynamic_cast<TWinControl*>(CaptureControl)) target = CaptureControl;
  } else if (!os::GetCapture() || os::GetCapture() == FHandle) {
    target = ControlAtPos(p, false);
  }
  if (target) Local = {p.X - target->Left(), p.Y - target->Top()};
  return target;
}

void TWinControl::MouseEnterLeave(TControl* Now) {
  TControl* before = FMouseControl.Get();
  if (before == Now) return;
  FMouseControl = Now;
  if (before) before->Perform(CM_MOUSELEAVE, 0, 0);
  if (Now) Now->Perform(CM_MOUSEENTER, 0, 0);
}

void TWinControl::WndProc(TMessage& Message) {
  using namespace os;
  const UINT m = Message.Msg;
  if (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST && m != WM_MOUSEWHEEL && m != WM_MOUSEHWHEEL) {
    if (Application) Application->HintMouseMessage(this, Message);
    TPoint local;
    TControl* child = ControlForMouse(Message, local);
    if (m == WM_MOUSEMOVE) {
      if (!FTrackingLeave && FHandle) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, FHandle, 0};
        FTrackingLeave = TrackMouseEvent(&track) != 0;
      }
      MouseEnterLeave(child ? child : this);
    }
    if (child) {
      TMessage forwarded{m, Message.WParam, LParamOf(local), 0};
      child->WndProc(forwarded);
      Message.Result = forwarded.Result;
      return;
    }
  } else if (m == WM_MOUSELEAVE) {
    FTrackingLeave = false;
    MouseEnterLeave(nullptr);
  }
  TControl::WndProc(Message);
}

namespace {

TMouseButton ButtonOfMessage(UINT Msg) {
  switch (Msg) {
    case os::WM_RBUTTONDOWN: return mbRight;
    case os::WM_MBUTTONDOWN: return mbMiddle;
    case os::WM_XBUTTONDOWN: return mbExtra1;
    default: return mbLeft;
  }
}

}  // namespace

// The control under the pointer may answer for the activation a press causes.
void TWinControl::MouseActivateHandler(TMessage& Message) {
  using namespace os;
  POINT cursor{};
  GetCursorPos(&cursor);
  const TPoint p = ScreenToClient({cursor.x, cursor.y});
  TControl* control = ControlAtPos(p, false);
  if (!control) control = this;
  TMouseActivate answer = maDefault;
  if (control->OnMouseActivate) {
    const TPoint local{p.X - (control == this ? 0 : control->Left()), p.Y - (control == this ? 0 : control->Top())};
    control->OnMouseActivate(control, ButtonOfMessage(HIWORD(static_cast<uintptr_t>(Message.LParam))),
                             KeyboardShiftState(), local.X, local.Y,
                             static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(Message.LParam))), answer);
  }
  if (answer == maDefault) return DefaultHandler(Message);
  Message.Result = static_cast<LRESULT>(answer);  // maActivate.. are MA_ACTIVATE..
}

void TWinControl::Dispatch(TMessage& Message) {
  using namespace os;
  switch (Message.Msg) {
    case WM_PAINT: return PaintHandler(Message);
    case WM_ERASEBKGND: {
      if (!ControlStyle.Contains(csOpaque)) {
        const RECT r{0, 0, ClientWidth(), ClientHeight()};
        const HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(Color())) & 0xFFFFFFu);
        FillRect(static_cast<HDC>(Message.WParam), &r, brush);
        DeleteObject(brush);
      }
      Message.Result = 1;
      return;
    }
    case WM_WINDOWPOSCHANGED:
      DefaultHandler(Message);
      UpdateBoundsFromWindow();
      return;
    case WM_SETFOCUS:
      DefaultHandler(Message);
      if (TCustomForm* form = GetParentForm(); form && form != this) form->FocusChanged(this);
      DoEnter();
      return;
    case WM_KILLFOCUS:
      DefaultHandler(Message);
      DoExit();
      return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      auto key = static_cast<uint16_t>(Message.WParam);
      if (DoKeyDown(key, KeyboardShiftState())) return;
      Message.WParam = key;
      return DefaultHandler(Message);
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      auto key = static_cast<uint16_t>(Message.WParam);
      KeyUp(key, KeyboardShiftState());
      if (!key) return;
      return DefaultHandler(Message);
    }
    case WM_MOUSEACTIVATE: return MouseActivateHandler(Message);
    case WM_MOUSEWHEEL:
      MouseWheelHandler(Message);
      if (!Message.Result) DefaultHandler(Message);
      return;
    case CN_KEYDOWN: return KeyNotify(Message);
    case WM_SYSCHAR:
    case WM_CHAR: {
      if (Message.Msg == WM_CHAR) {
        auto key = static_cast<char32_t>(Message.WParam);
        KeyPress(key);
        if (!key) return;
        Message.WParam = key;
        // A control that takes characters keeps them; others offer them as accelerators.
        if (Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS) return DefaultHandler(Message);
      }
      if (TCustomForm* form = GetParentForm()) {
        if (form->Perform(CM_DIALOGCHAR, Message.WParam, Message.LParam) != 0) {
          Message.Result = 1;
          return;
        }
      }
      return DefaultHandler(Message);
    }
    case CM_DIALOGCHAR:
    case CM_DIALOGKEY: return Broadcast(Message);
    case WM_SETCURSOR:
      if (static_cast<HWND>(Message.WParam) == FHandle && LOWORD(static_cast<uintptr_t>(Message.LParam)) == HTCLIENT &&
          Screen) {
        TCursor cursor = Screen->Cursor();
        if (cursor == crDefault) {
          POINT p{};
          GetCursorPos(&p);
          TControl* c = ControlAtPos(ScreenToClient({p.x, p.y}), false);
          cursor = c ? c->Cursor() : Cursor();
          if (cursor == crDefault && c) cursor = Cursor();
        }
        if (cursor != crDefault) {
          os::SetCursor(Screen->Cursors(cursor));
          Message.Result = 1;
          return;
        }
      }
      return DefaultHandler(Message);
    case WM_CAPTURECHANGED:
      if (CaptureControl && WindowOf(CaptureControl) == FHandle && static_cast<HWND>(Message.LParam) != FHandle)
        CaptureControl = nullptr;
      return DefaultHandler(Message);
    case WM_NCDESTROY:
      DefaultHandler(Message);
      UnmapWindow(FHandle);
      FHandle = 0;
      FTrackingLeave = false;
      return;
    case CM_ENABLEDCHANGED:
      if (FHandle) EnableWindow(FHandle, Enabled());
      return TControl::Dispatch(Message);
    case CM_VISIBLECHANGED: return UpdateShowing();
    case CM_COLORCHANGED:
    case CM_FONTCHANGED:
    case CM_SHOWHINTCHANGED: {
      const UINT notice = Message.Msg == CM_COLORCHANGED  ? CM_PARENTCOLORCHANGED
                          : Message.Msg == CM_FONTCHANGED ? CM_PARENTFONTCHANGED
                                                          : CM_PARENTSHOWHINTCHANGED;
      for (TControl* c : std::vector<TControl*>(FControls)) c->Perform(notice, 0, 0);
      return TControl::Dispatch(Message);
    }
    case CM_PARENTCOLORCHANGED:
    case CM_PARENTFONTCHANGED:
    case CM_PARENTSHOWHINTCHANGED: {
      TControl::Dispatch(Message);
      const UINT own = Message.Msg == CM_PARENTCOLORCHANGED  ? CM_COLORCHANGED
                       : Message.Msg == CM_PARENTFONTCHANGED ? CM_FONTCHANGED
                                                             : CM_SHOWHINTCHANGED;
      // Passed down only when this control took the parent's value.
      const bool took = own == CM_COLORCHANGED  ? ParentColor()
                        : own == CM_FONTCHANGED ? ParentFont()
                                                : ParentShowHint();
      if (took)
        for (TControl* c : std::vector<TControl*>(FControls)) c->Perform(Message.Msg, 0, 0);
      return;
    }
    case CM_TEXTCHANGED:
      if (FHandle) SetWindowText(FHandle, Caption().c_str());
      return TControl::Dispatch(Message);
    default: return TControl::Dispatch(Message);
  }
}

void TWinControl::DefaultHandler(TMessage& Message) {
  if (FHandle) {
    Message.Result = os::DefWindowProc(FHandle, Message.Msg, Message.WParam, Message.LParam);
  } else {
    Message.Result = 0;
  }
}

// --- canvases and painting bases

void TControlCanvas::SetControl(TControl* Value) {
  if (FControl == Value) return;
  FreeHandle();
  FControl = Value;
}

void TControlCanvas::CreateHandle() {
  if (!FControl) return;
  auto* windowed = dynamic_cast<TWinControl*>(FControl);
  const HWND window = windowed ? windowed->Handle() : (FControl->Parent() ? FControl->Parent()->Handle() : 0);
  if (!window) return;
  const os::HDC dc = os::GetDC(window);
  if (!dc) return;
  if (!windowed) {
    os::SetViewportOrgEx(dc, FControl->Left(), FControl->Top(), nullptr);
    os::IntersectClipRect(dc, 0, 0, FControl->Width(), FControl->Height());
  }
  FWindow = window;
  SetHandle(dc);
}

void TControlCanvas::FreeHandle() {
  if (FWindow && HandleAllocated()) os::ReleaseDC(FWindow, Handle());
  FWindow = 0;
  SetHandle(0);
}

const TClassInfo& TGraphicControl::StaticClass() {
  static const TClassInfo info = TClassBuilder<TGraphicControl>("TGraphicControl", &TControl::StaticClass()).Done();
  return info;
}

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner), FCanvas(new TControlCanvas(this)) {}

TGraphicControl::~TGraphicControl() {
  Destroying();
  delete FCanvas;
}

void TGraphicControl::SetCanvas(TCanvas* Value) {
  if (Value == FCanvas) return;
  delete FCanvas;
  FCanvas = Value;
}

void TGraphicControl::Dispatch(TMessage& Message) {
  if (Message.Msg != os::WM_PAINT) return TControl::Dispatch(Message);
  // Painted by the parent into its DC; without one there is nothing to paint on.
  if (!Message.WParam) return;
  const TCanvasHandleScope bound(FCanvas, static_cast<os::HDC>(Message.WParam));
  Paint();
}

const TClassInfo& TCustomControl::StaticClass() {
  static const TClassInfo info = TClassBuilder<TCustomControl>("TCustomControl", &TWinControl::StaticClass()).Done();
  return info;
}

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner), FCanvas(new TControlCanvas(this)) {
  ControlStyle.Include(csAcceptsControls);
}

TCustomControl::~TCustomControl() {
  Destroying();
  if (HandleAllocated()) DestroyHandle();
  delete FCanvas;
}

void TCustomControl::SetCanvas(TCanvas* Value) {
  if (Value == FCanvas) return;
  delete FCanvas;
  FCanvas = Value;
}

void TCustomControl::PaintWindow(os::HDC DC) {
  const TCanvasHandleScope bound(FCanvas, DC);
  Paint();
}

namespace {
const bool Registered = (RegisterClasses({&TControl::StaticClass(), &TWinControl::StaticClass(),
                                          &TGraphicControl::StaticClass(), &TCustomControl::StaticClass()}),
                         true);
}  // namespace

}  // namespace vcl
