// Buttons: the press and toggle logic, hover, the FX animation, accelerators, touch, the
// popup menu opened from a button, glyph cells and the life cycle.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "controls/MyTransBtn.h"
#include "os/Input.h"
#include "os/Window.h"
#include "vcl/Forms.h"
#include "windows/QuickDispMetrics.h"
#include "windows/QuickTimers.h"
#include "windows/TouchTools.h"

namespace controls {

// Hook that stays null until other code assigns it. ShowButtonPopup calls it only when set, and a
// false result sends the request on to the menu's own Popup, so an implementation must return true
// only when it has shown the menu.
bool (*QuickPopupShow)(const TButtonPopupRequest& Request) = nullptr;

namespace {

// The timer knows an animation by this callback together with the button, so adding and removing
// must both use this same constant.
constexpr auto FXStepOf = windows::AnimStepOf<TCustomQuickBtn, &TCustomQuickBtn::FXStep>;
// Equal to 1/4096. Repeated multiplication never brings a decaying value to zero by itself, so
// FXStep snaps it to 0 once it is this small and the animation can end.
constexpr float kDecayFloor = 0.000244140625f;

// Relies on the order of the enumeration: the styles after FS_VectorTransparent are vector frames,
// while FS_VectorTransparent itself is not counted as one.
bool IsVectorStyle(TBtnFrameStyle S) { return S > graphics::FS_VectorTransparent; }

// Bit 30 of a character message's key data: the key was down before.
bool IsRepeat(os::LPARAM KeyData) { return (static_cast<uint32_t>(KeyData) & 0x40000000u) != 0; }

}  // namespace

TCustomQuickBtn::TCustomQuickBtn(vcl::TComponent* AOwner) : TCustomSelector(AOwner) {
  SetBound(0, 0);
  SetBound(1, 1);
  SetDefaultValue(0);
  SetQuickFlags(QuickFlags() | qfBuffered);
  // The button raises its clicks itself.
  ControlStyle.Exclude(vcl::csClickEvents).Exclude(vcl::csDoubleClicks);
  SetColor(vcl::clBtnFace);
  SetBounds(0, 0, 32, 32);
  UpdateGlyphCells();
}

TCustomQuickBtn::~TCustomQuickBtn() {
  // Must come before the rest of the teardown: a later tick would call FXStep on a destroyed
  // button. Only FGlyph is owned and deleted here; a bitmap list is left alone.
  windows::RemoveAllAnimations(this);
  delete FGlyph;
}

// ---- state

void TCustomQuickBtn::SetDown(bool Flag) {
  // Setting the same state again has no effect at all: no animation, no repaint and no new caption
  // from MirrorDown.
  if (Flag == FDown) return;
  FDown = Flag;
  if (Flag && FOptions.Contains(tbDownArrow) && windows::AnimationLevel > 1) {
    FArrowBounce = 1;
    windows::AddAnimation(false, FXStepOf, this);
  }
  const bool highVisibility = HighVisibilitySetting && HighVisibility() != HV_Off;
  if (FFXType != FX_None && (FFXWhen == FX_OnPress || highVisibility)) {
    // The fade-out starts from full strength even if the press was too short for the attack to get
    // there, so a quick click still shows the whole release.
    if (!Flag) FFXAmount = FXFull;
    StartFX(Flag, false);
  } else {
    Invalidate();
  }
  if (FMirrorsValue) MirrorDown();
}

// Keeps FValue at 0 or 1 in step with FDown, then lets OnGetText edit a copy of the caption, which
// is written back afterwards. It writes FValue directly and so raises no OnChange.
void TCustomQuickBtn::MirrorDown() {
  const int32_t v = FDown ? 1 : 0;
  if (FValue != v) FValue = v;
  if (!OnGetText) return;
  vcl::String text = Caption();
  OnGetText(this, FValue, text);
  SetCaption(text);
}

// Any positive value means down, so 5 is stored as 1 and -3 counts as up. The comparison is on the
// down state, not on the number. Handlers run after the state is complete: OnChange first, then
// the click.
void TCustomQuickBtn::SetValueEx(int32_t V, bool Notify) {
  const bool down = V > 0;
  if (down == FDown) return;
  SetDown(down);
  FValue = down ? 1 : 0;
  if (!Notify) return;
  if (OnChange) OnChange(this);
  Click();
}

void TCustomQuickBtn::SetHighVisibility(THighVisibilityMode Mode) {
  TCustomSelector::SetHighVisibility(Mode);
  if (HighVisibilitySetting && Mode == HV_Always) StartFX(true, false);
}

void TCustomQuickBtn::SetFXType(TFXType Value) {
  if (Value == FFXType) return;
  FFXType = Value;
  UpdateGlyphCells();
  Invalidate();
  // A button that is already down takes the new effect at full strength instead of running through
  // its attack.
  if (FDown) FFXAmount = FXFull;
  if (HighVisibilitySetting && HighVisibility() == HV_Always) StartFX(true, false);
}

void TCustomQuickBtn::SetFXAmount(int32_t Value) {
  FFXAmount = std::clamp(Value, 0, FXFull);
  Invalidate();
}

// Switches without an animation when the effect is at rest at either end. Clearing FFXType makes
// SetDown take its plain repaint branch; target and amount are then set to the matching end and
// the type is put back. With the effect partway, the normal animated SetDown is used instead.
void TCustomQuickBtn::SetDownNow(bool Flag) {
  if (FFXAmount > 0 && FFXAmount <= FXFull - 1) return SetDown(Flag);
  const TFXType type = FFXType;
  FFXType = FX_None;
  SetDown(Flag);
  FFXTarget = Flag;
  FFXAmount = Flag ? FXFull : 0;
  FFXType = type;
}

void TCustomQuickBtn::SetStayDown(bool Value) {
  if (Value) {
    FOptions2.Include(tbStayDown);
  } else {
    FOptions2.Exclude(tbStayDown);
  }
}

void TCustomQuickBtn::SetOptions(TTransBtnOptions Value) {
  if (Value == FOptions) return;
  FOptions = Value;
  SetTransparent(Value.Contains(tbTransparent));
  // The cell offsets and the automatic size both depend on the options, so they are worked out
  // again before the repaint.
  UpdateGlyphCells();
  Invalidate();
}

void TCustomQuickBtn::SetShowDisabled(bool Value) {
  // Changes a copy and passes it through SetOptions. Changing FOptions in place would make the
  // comparison there find no difference and skip the update.
  SetOptions(Value ? TTransBtnOptions(FOptions).Include(tbShowDisabled)
                   : TTransBtnOptions(FOptions).Exclude(tbShowDisabled));
}

void TCustomQuickBtn::SetStyle(TBtnFrameStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Invalidate();
}

void TCustomQuickBtn::SetSpacing(int32_t Value) {
  if (Value == FSpacing) return;
  FSpacing = Value;
  Invalidate();
}

void TCustomQuickBtn::SetTextAlign(TTextAlign Value) {
  if (Value == FTextAlign) return;
  FTextAlign = Value;
  Invalidate();
}

void TCustomQuickBtn::SetExtraColor(vcl::TColor Value) {
  if (Value == FExtraColor) return;
  FExtraColor = Value;
  Invalidate();
}

void TCustomQuickBtn::SetBorderStyleEx(TQuickBorderStyleEx Value) {
  if (Value == FBorderStyleEx) return;
  FBorderStyleEx = Value;
  Invalidate();
}

void TCustomQuickBtn::SetCorner(int32_t Index, TBtnCornerStyle Value) {
  // An index outside 0 to 3 is ignored, and an unchanged corner causes no repaint.
  if (Index < 0 || Index > 3 || FCorners[Index] == Value) return;
  FCorners[Index] = Value;
  Invalidate();
}

void TCustomQuickBtn::SetAllCorners(TBtnCornerStyle Value) {
  for (int32_t i = 0; i < 4; ++i) SetCorner(i, Value);
}

// ---- hover and the effect

void TCustomQuickBtn::SetHot(bool Flag) {
  const os::HWND capture = os::GetCapture();
  vcl::TWinControl* parent = Parent();
  // Hover is refused while some other window holds the mouse capture. The button compares with its
  // parent's handle, so a capture held by the parent does not block it.
  const bool captureOk = !capture || (parent && parent->HandleAllocated() && parent->Handle() == capture);
  const bool hot = Flag && Enabled() && captureOk;
  if (hot == FHot) return;
  FHot = hot;
  if (FFXWhen == FX_OnOver) StartFX(hot, false);
  if (FOptions.Contains(tbOnOver)) Invalidate();
}

// Tells StartFX whether running an effect makes sense: the button must be loaded, have a parent
// with a window handle and a timer to run on. tbHiddenAnim skips only the visibility test that
// follows.
bool TCustomQuickBtn::CanAnimate() const {
  vcl::TWinControl* parent = Parent();
  if (Reading() || !parent || !parent->HandleAllocated() || !windows::AnimTimer()) return false;
  if (FOptions.Contains(tbHiddenAnim)) return true;
  return Visible() && os::IsWindowVisible(parent->Handle());
}

void TCustomQuickBtn::StartFX(bool Target, bool OneShot) {
  // A running one-shot pulse ignores requests for the opposite direction. On a touch release,
  // MouseUp starts the pulse and then calls SetHot(false); without this test that call would cut
  // the pulse off while it is still rising.
  if (FFXType == FX_None || (FOneShot && Target != FFXTarget)) return;
  FOneShot = OneShot;
  bool target = Target;
  // High visibility can only raise the target: HV_Always holds the effect on, and HV_OnDown holds
  // it on while the button is down, even when the caller asks for off. One-shots are exempt
  // because they must be able to return.
  if (HighVisibilitySetting && !OneShot)
    target = Target || HighVisibility() == HV_Always || (FDown && HighVisibility() == HV_OnDown);
  FFXTarget = target;
  if (!CanAnimate() || windows::AnimationLevel <= 0) {
    // Without animation the effect jumps to where it would have ended. A one-shot ends opposite to
    // its target, so a pulse towards full finishes at 0.
    if (FOneShot) {
      FFXTarget = !FFXTarget;
      FOneShot = false;
    }
    FFXAmount = FFXTarget ? FXFull : 0;
    Invalidate();
    return;
  }
  windows::AddAnimation(true, FXStepOf, this);
}

// Timer callback that advances the effect, the arrow bounce and the flash together. It returns
// true while any of them still has work; on the last step it removes itself from the timer and
// returns false.
bool TCustomQuickBtn::FXStep() {
  // At least 1, so the effect moves on even if the timer reports a zero tick length.
  const int32_t dt = std::max(windows::AnimTickLength(), 1);
  bool fxDone = true;
  if (FFXType != FX_None) {
    const bool blink = (FFXBlink == FX_BlinkOnPress && FDown) || (FFXBlink == FX_BlinkOnOver && FHot) || FOneShot;
    bool atEnd = false, turned = false;
    if (!FFXTarget) {
      // Computed in 64 bits so that rate times tick length cannot overflow before the limit is
      // applied. With a release of 64 and a tick length of 16, one step takes off 1024, stopping
      // at 0.
      FFXAmount = static_cast<int32_t>(std::max<int64_t>(int64_t{FFXAmount} - int64_t{FFXRelease} * dt, 0));
      if (FFXAmount < 1) {
        FFXAmount = 0;
        atEnd = true;
      }
    } else {
      FFXAmount = static_cast<int32_t>(std::min<int64_t>(int64_t{FFXAmount} + int64_t{FFXAttack} * dt, FXFull));
      atEnd = FFXAmount >= FXFull;
    }
    // Blinking turns round at either end for as long as its condition holds. A one-shot uses the
    // same turn once: clearing FOneShot here lets the way back finish normally, unless a blink
    // condition also applies.
    if (atEnd && blink) {
      FFXTarget = !FFXTarget;
      FOneShot = false;
      turned = true;
    }
    fxDone = atEnd && !turned;
  }
  // Returns true when the value has run out, including when it was zero to begin with.
  const auto decay = [](float& Value, double T) {
    if (Value <= 0) return true;
    Value = static_cast<float>(Value * windows::DecayFactor(T));
    if (Value > kDecayFloor) return false;
    Value = 0;
    return true;
  };
  // Both results are stored before they are combined. Calling decay inside the && expression would
  // stop the flash from fading while the bounce is still running.
  const bool bounceDone = decay(FArrowBounce, 650);
  const bool flashDone = decay(FFlash, 450);
  Invalidate();
  const bool done = fxDone && bounceDone && flashDone;
  // The three effects share one timer entry, so it may go only when all of them are finished;
  // removing it earlier would freeze the others halfway.
  if (done) windows::RemoveAnimation(FXStepOf, this);
  return !done;
}

// ---- mouse, keys and touch

bool TCustomQuickBtn::PressedByTouch(vcl::TShiftState Shift) const { return Shift.Contains(vcl::ssTouch); }

void TCustomQuickBtn::TouchPulse() {
  if (FFXWhen == FX_OnOver) StartFX(true, true);
}

void TCustomQuickBtn::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int32_t X, int32_t Y) {
  TCustomSelector::MouseDown(Button, Shift, X, Y);
  // Touch reaches the button through DoTouch; the system's copy as a mouse press is dropped.
  if (Button == vcl::mbLeft && MouseFromTouch()) return;
  // With the left button taken by presses, the extra buttons open the popup.
  const bool extra = Button == vcl::mbExtra1 || Button == vcl::mbExtra2;
  if (FPopupEnabled && (Button == FPopupButton || (extra && FPopupButton == vcl::mbLeft)) &&
      (PopupMenu() || BeforePopup)) {
    // Popup_Normal shows nothing here but still ends the press, because the menu then comes
    // through WM_CONTEXTMENU.
    if (FPopupAlign != Popup_Normal) ShowButtonPopup(PopupMenu(), FPopupAlign, 0);
    return;
  }
  if (Button != vcl::mbLeft) return;
  if (FOptions.Contains(tbFocusParent) && Parent() && Parent()->CanFocus()) Parent()->SetFocus();
  // FPressState is 2 when no press is in progress; otherwise it records how the button stood when
  // the press began, 1 for down and 0 for up. MouseMove and MouseUp depend on it.
  if (FPressState == 2) FPressState = FDown ? 1 : 0;
  // A button that is down refuses the press. Going back to 2 makes the following moves do nothing
  // and keeps MouseUp from raising a click.
  if (FOptions.Contains(tbNoRelease) && FDown) {
    FPressState = 2;
    SetMouseCapture(false);
    return;
  }
  const bool touch = PressedByTouch(Shift);
  const bool before = FDown;
  // A press inverts the starting state: an up button goes down, and one that was already down
  // comes up.
  SetDown(FPressState == 0);
  if (FDown != before && OnChange) OnChange(this);
  // MouseUp clicks only while FHot is set, so the press has to establish it.
  SetHot(true);
  if (FOptions.Contains(tbDirectClick)) {
    if (StayDown()) {
      // The click happens on the press itself, so the press is closed at once. Otherwise dragging
      // off the button would make MouseMove undo the new state.
      FPressState = 2;
    } else if (touch) {
      TouchPulse();
    }
    Click();
  }
  if (touch) SetHot(true);
}

void TCustomQuickBtn::MouseMove(vcl::TShiftState Shift, int32_t X, int32_t Y) {
  TCustomSelector::MouseMove(Shift, X, Y);
  if (FOptions.Contains(tbNoLostFocus) || FPressState == 2) return;
  const bool inside = GetClientRect().Contains(X, Y);
  const bool before = FDown;
  // Inside the button the state is the inverse of the starting one, outside it is the starting
  // one. Begun up (0), it is down inside and up outside; begun down (1), it is up inside and down
  // again outside. Dragging away therefore cancels the press.
  SetDown(inside != (FPressState == 1));
  if (FDown != before && OnChange) OnChange(this);
  SetHot(inside);
}

void TCustomQuickBtn::MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == vcl::mbLeft && MouseFromTouch()) {
    TCustomSelector::MouseUp(Button, Shift, X, Y);
    return;
  }
  const bool touch = PressedByTouch(Shift);
  // Only a press in progress completes a click (a refused press of tbNoRelease does not).
  if (Button == vcl::mbLeft && !FOptions.Contains(tbDirectClick) && FHot && FPressState != 2) {
    // The pulse must start before SetHot(false) further down, which StartFX then ignores.
    if (touch && !StayDown()) TouchPulse();
    Click();
  }
  TCustomSelector::MouseUp(Button, Shift, X, Y);
  // Tested after the click because a handler may have disabled the button. Releasing another mouse
  // button with no press in progress also ends here.
  if (!Enabled() || (Button != vcl::mbLeft && FPressState == 2)) return;
  const bool pressed = FPressState != 2 || Button == vcl::mbLeft;
  FPressState = 2;
  // A momentary button springs back now. With StayDown the state reached during the press is kept,
  // and tbOnOver buttons are not released here either.
  if (!StayDown() && !FOptions.Contains(tbOnOver)) {
    const bool before = FDown;
    SetDown(false);
    if (FDown != before && OnChange) OnChange(this);
  }
  if (touch) SetHot(false);
  // The capture is given up and the press closed before OnRelease, so that handler sees a button
  // at rest.
  EndCapture(this);
  if (pressed && Button == vcl::mbLeft && OnRelease) OnRelease(this);
}

// Turns a contact into the matching mouse call, one per event, with down taking precedence over up
// and up over move. ssTouch is what PressedByTouch looks for; ssLeft is set only while the finger
// is in contact, as with a held mouse button.
void TCustomQuickBtn::TouchContact(uint32_t Event, vcl::TPoint P) {
  vcl::TShiftState shift = vcl::KeyboardShiftState();
  shift.Include(vcl::ssTouch);
  if (Event & os::TOUCHEVENTF_DOWN) {
    MouseDown(vcl::mbLeft, vcl::TShiftState(shift).Include(vcl::ssLeft), P.X, P.Y);
  } else if (Event & os::TOUCHEVENTF_UP) {
    MouseUp(vcl::mbLeft, shift, P.X, P.Y);
  } else if (Event & os::TOUCHEVENTF_MOVE) {
    MouseMove(vcl::TShiftState(shift).Include(vcl::ssLeft), P.X, P.Y);
  }
}

void TCustomQuickBtn::DoTouch() {
  TCustomSelector::DoTouch();
  const windows::TTouchRecord* t = windows::TouchEngine ? windows::TouchEngine->CurrentTouch(0) : nullptr;
  // Only the record that owns the contact is acted on; its fractional position is rounded to the
  // nearest pixel.
  if (!t || !t->IsOwner()) return;
  const uint32_t events = os::TOUCHEVENTF_DOWN | os::TOUCHEVENTF_UP | os::TOUCHEVENTF_MOVE;
  TouchContact(t->Flags & events,
               {static_cast<int32_t>(std::nearbyint(t->X)), static_cast<int32_t>(std::nearbyint(t->Y))});
}

void TCustomQuickBtn::Click() { TCustomSelector::Click(); }

void TCustomQuickBtn::AccelChar(vcl::TMessage& Message) {
  // An FAccelKey of 255 switches off the caption's hotkey as well. Auto-repeat is passed on so
  // that holding the key does not toggle the button over and over, and so are keys arriving during
  // a mouse capture.
  if (FAccelKey == 255 || IsRepeat(Message.LParam) || os::GetCapture()) return TCustomSelector::Dispatch(Message);
  const int key = std::toupper(static_cast<unsigned char>(Message.WParam & 0xFF));
  const char hotkey = vcl::GetHotkey(Caption());
  // The typed key is upper-cased but FAccelKey is compared as stored, so it has to hold the
  // upper-case code. The casts to unsigned char are needed because toupper is undefined for
  // negative values.
  const bool match = key == FAccelKey || (hotkey != 0 && key == std::toupper(static_cast<unsigned char>(hotkey)));
  if (!match || !Enabled()) return TCustomSelector::Dispatch(Message);
  if (StayDown()) {
    // SetValueEx raises the click itself, so only the momentary branch calls Click directly.
    SetValueEx(FDown ? 0 : 1, true);
  } else {
    Click();
  }
  Message.Result = 1;
}

void TCustomQuickBtn::Dispatch(vcl::TMessage& Message) {
  switch (Message.Msg) {
    case vcl::CM_MOUSEENTER: SetHot(true); return TCustomSelector::Dispatch(Message);
    case vcl::CM_MOUSELEAVE: SetHot(false); return TCustomSelector::Dispatch(Message);
    case vcl::CM_DIALOGCHAR: return AccelChar(Message);
    case vcl::CM_ENABLEDCHANGED:
      if (!Enabled()) {
        // A disabled button cannot stay pressed or lit, so both states are dropped here; FHot is
        // cleared directly, without starting the hover effect.
        SetDownNow(false);
        FHot = false;
      }
      Invalidate();
      return TCustomSelector::Dispatch(Message);
    case vcl::CM_HITTEST: {
      if (!Solid()) {
        Message.Result = 0;
        return;
      }
      // Each coordinate is a signed 16-bit half of LParam. The cast to int16_t keeps negative
      // positions: 0xFFFF becomes -1, not 65535.
      const vcl::TPoint p{static_cast<int16_t>(Message.LParam & 0xFFFF),
                          static_cast<int16_t>((static_cast<uint32_t>(Message.LParam) >> 16) & 0xFFFF)};
      if (IsVectorStyle(FStyle) && PreciseHitTest()) {
        Message.Result = PreciseHit(p.X, p.Y) ? 1 : 0;
        return;
      }
      return TCustomSelector::Dispatch(Message);
    }
    case os::WM_CONTEXTMENU:
      // Only Popup_Normal leaves the menu to the framework's lookup.
      if (FPopupAlign == Popup_Normal && PopupMenu()) {
        SetHot(false);
        TCustomSelector::Dispatch(Message);
      }
      Message.Result = 1;
      return;
    default: return TCustomSelector::Dispatch(Message);
  }
}

// Tests the point against the frame's real shape, so clicks beside a rounded corner miss. The half
// added to each coordinate aims at the pixel's centre. The temporary bitmap is borrowed and must
// be released on every path after it is acquired.
bool TCustomQuickBtn::PreciseHit(int32_t X, int32_t Y) {
  if (X < 0 || Y < 0 || X >= Width() || Y >= Height()) return false;
  graphics::TDIB* mask = graphics::AcquireTempDIB(std::max(Width(), 1), std::max(Height(), 1));
  const bool hit = graphics::FrameHitTest(FrameDesc({0, 0, static_cast<float>(Width()), static_cast<float>(Height())}),
                                          mask, static_cast<float>(X) + 0.5f, static_cast<float>(Y) + 0.5f);
  graphics::ReleaseTempDIB(mask);
  return hit;
}

// ---- the popup from the button

TButtonPopupColors ButtonPopupColors(TCustomQuickBtn* Button) {
  const vcl::TColor c = LightenColor(vcl::ColorToRGB(Button->CaptionColor()), -48);
  const int32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  const int32_t v = std::max({r, g, b});
  // The HSV value doubled, at most 1: every channel scaled alike.
  const double f = v > 0 ? std::min(2.0 * v, 255.0) / v : 1.0;
  // With a largest channel of 100 the factor is 2, so 100, 50, 25 become 200, 100, 50. With 200
  // the factor is limited to 255 / 200, so 200 becomes 255 and 40 becomes 51, which keeps the hue.
  // Black keeps factor 1, avoiding a division by zero.
  const auto channel = [f](int32_t C) {
    return static_cast<vcl::TColor>(std::clamp<long>(std::lround(C * f), 0, 255));
  };
  TButtonPopupColors colors;
  colors.Text = channel(r) | channel(g) << 8 | channel(b) << 16;
  colors.Background = LightenColor(vcl::ColorToRGB(Button->Color()), 128);
  colors.DisabledOpacity = Button->ShowDisabled() ? 160 : 0;
  return colors;
}

void TCustomQuickBtn::ShowButtonPopup(vcl::TPopupMenu* Menu, TPopupAlign Align, uint32_t Flags) {
  // Handlers and the open menu can lead back here. A nested call would save the temporary corners
  // and state as if they were the real ones.
  if (FInPopup) return;
  FInPopup = true;
  // 1. Square corners on the menu's side.
  TBtnCornerStyle saved[4];
  std::copy(std::begin(FCorners), std::end(FCorners), saved);
  if (FOptions.Contains(tbFlatCornersOnPopup) && (Align == Popup_Right || Align == Popup_Bottom)) {
    // Corners 1 and 2 lie on the right side, 2 and 3 on the bottom, so 2 is shared by both.
    const int32_t side[2] = {Align == Popup_Right ? 1 : 2, Align == Popup_Right ? 2 : 3};
    for (int32_t i : side) {
      const TBtnCornerStyle c = FCorners[i];
      if (c != graphics::BC_Square && c != graphics::BC_Bulge_H && c != graphics::BC_Arrow_Out_H)
        SetCorner(i, graphics::BC_Square);
    }
  }
  // 2. Down while the menu is open.
  const bool state = FDown;
  if (!FOptions2.Contains(tbKeepStateOnPopup)) SetDown(true);
  // 3. Where the inner area meets the menu's side.
  const windows::TDispMetrics* m = MetricsOf(this);
  const int32_t bs = m ? m->BorderSize : 1;
  // The border width is multiplied by the display's border size for vector frames only; a width of
  // 1 with a border size of 2 gives 2.
  const int32_t b = FOptions.Contains(tbBorder) ? BorderWidthOf(FBorderStyleEx) * (IsVectorStyle(FStyle) ? bs : 1) : 0;
  int32_t x0, l;
  if (!IsVectorStyle(FStyle)) {
    x0 = std::max(b - 1, 0);
    l = Width() - 2 * x0;
  } else {
    const graphics::TFrameExtent e =
        graphics::FrameInnerExtent(FrameDesc({0, 0, static_cast<float>(Width()), static_cast<float>(Height())}),
                                   Align == Popup_Bottom ? graphics::sdBottom : graphics::sdRight);
    // Rounds outwards so partly covered pixels count. Start 3.4 and length 90.2 end at 93.6,
    // giving x0 = 3 and l = 94 - 3 = 91. The length is taken before x0 is moved in by the border.
    x0 = static_cast<int32_t>(std::floor(e.Start));
    l = static_cast<int32_t>(std::ceil(e.Start + e.Length)) - x0;
    x0 = std::max(x0 + b - bs, bs);
  }
  // 4. The point in client coordinates.
  vcl::TPoint p;
  // Horizontal anchor for menus above or below, following the menu's own alignment. Popup_Right
  // instead uses x0 as its vertical position.
  const auto alongX = [&] {
    if (Menu && Menu->Alignment == vcl::paRight) return Width() - 1;
    if (Menu && Menu->Alignment == vcl::paCenter) return Width() / 2;
    return x0;
  };
  switch (Align) {
    case Popup_Right: p = {Width() - b, x0}; break;
    case Popup_Top: p = {alongX(), b}; break;
    default: p = {alongX(), Height() - b}; break;
  }
  // 6. Lit while the menu is open.
  const TFXWhen when = FFXWhen;
  const TFXBlink blink = FFXBlink;
  const bool relit = FFXWhen == FX_OnOver;
  if (relit) {
    // With the trigger moved to FX_OnPress, hover changes while the menu is open no longer start
    // or stop the effect; with blinking off it stays lit steadily.
    FFXWhen = FX_OnPress;
    FFXBlink = FX_NoBlink;
    StartFX(true, false);
  }
  // 7. The owner may move it.
  if (BeforePopup) BeforePopup(this, p);
  // 8. Shown through the quick menu when it is there, else the menu's own popup.
  if (Menu) {
    // Bit 0 of Flags asks for the inner length l to be passed along; otherwise 0 is sent.
    TButtonPopupRequest request{this,
                                Menu,
                                ClientToScreen(p),
                                Align,
                                (Flags & 1) ? l : 0,
                                FPopupButton == vcl::mbLeft,
                                FOptions.Contains(tbOwnPopupProp)};
    Menu->PopupComponent = this;
    if (!(QuickPopupShow && QuickPopupShow(request))) Menu->Popup(request.ScreenPos.X, request.ScreenPos.Y);
  }
  // 9. Back as before; a mouse move refreshes the hover states under the cursor.
  if (relit) {
    FFXWhen = when;
    FFXBlink = blink;
    StartFX(false, false);
    // Cleared so that the posted mouse move counts as a fresh entry if the cursor is still over
    // the button. Posting rather than sending lets this method finish restoring first.
    FHot = false;
    if (vcl::TWinControl* parent = Parent(); parent && parent->HandleAllocated()) {
      os::POINT cursor{};
      os::GetCursorPos(&cursor);
      const vcl::TPoint at = parent->ScreenToClient({cursor.x, cursor.y});
      os::PostMessage(parent->Handle(), os::WM_MOUSEMOVE, 0, os::MAKELPARAM(at.X, at.Y));
    }
  }
  for (int32_t i = 0; i < 4; ++i) SetCorner(i, saved[i]);
  // Comes after the trigger is restored, so a hover-only effect is not started by this release.
  SetDown(state);
  FInPopup = false;
}

// ---- glyphs

graphics::TDIBmp* TCustomQuickBtn::GlyphIfAny() const {
  // An attached bitmap list takes precedence over the button's own glyph. This variant never
  // creates one, so readers such as NumGlyphs can ask without side effects.
  if (FBmpList) return FBmpList->Glyph();
  return FGlyph;
}

// Creates the button's own glyph on first use. Its change handler captures this, which holds
// because the glyph belongs to the button and is deleted with it.
graphics::TDIBmp* TCustomQuickBtn::Glyph() {
  if (FBmpList) return FBmpList->Glyph();
  if (!FGlyph) {
    FGlyph = new graphics::TDIBmp;
    FGlyph->OnChange = [this](vcl::TObject*) {
      UpdateGlyphCells();
      Invalidate();
    };
  }
  return FGlyph;
}

void TCustomQuickBtn::SetGlyph(graphics::TDIBmp* Value) {
  if (Value) {
    // Copies into whatever Glyph() returns, which is the list's bitmap when a list is attached.
    // Passing null deletes only the button's own glyph.
    Glyph()->Assign(Value);
  } else if (FGlyph) {
    delete FGlyph;
    FGlyph = nullptr;
  }
  UpdateGlyphCells();
  Invalidate();
}

void TCustomQuickBtn::SetBmpList(graphics::TDIBmpList* Value) {
  FBmpList = Value;
  UpdateGlyphCells();
  Invalidate();
}

int32_t TCustomQuickBtn::NumGlyphs() const {
  const graphics::TDIBmp* g = GlyphIfAny();
  return g ? g->ILCount : 1;
}

void TCustomQuickBtn::SetNumGlyphs(int32_t Value) {
  Glyph()->ILCount = Value;
  UpdateGlyphCells();
  Invalidate();
}

void TCustomQuickBtn::SetILIndex(int32_t Value) {
  if (Value == FILIndex) return;
  FILIndex = Value;
  Invalidate();
}

void TCustomQuickBtn::UpdateGlyphCells() {
  // Extra cells follow the normal one in the order down, disabled, hover, and missing ones leave
  // no gap. With down and hover but no disabled cell, the offsets are 1, 0 and 2.
  int32_t next = 1;
  FDownOffset = FOptions.Contains(tbHasDownGlyph) ? next++ : 0;
  FDisabledOffset = FOptions.Contains(tbHasDisabledGlyph) ? next++ : 0;
  FHoverOffset = FOptions.Contains(tbHasOnOverGlyph) ? next++ : 0;
  // Without a down cell the hover cell stands in; if that is missing too the offset is 0 and
  // StateCell skips it.
  if (!FOptions.Contains(tbHasDownGlyph)) FDownOffset = FHoverOffset;
  FGlyphWidth = FGlyphHeight = 0;
  graphics::TDIBmp* g = GlyphIfAny();
  if (g && !g->GetEmpty()) {
    const vcl::TRect cell = g->CellRect(0);
    const windows::TDispMetrics* m = MetricsOf(this);
    const int32_t ppi = m ? m->PPI : 96, own = g->PPI > 0 ? g->PPI : 96;
    // Scales from the glyph's own resolution to the display's: a 16-pixel cell made for 96 PPI
    // measures 24 at 144. An unknown resolution counts as 96.
    FGlyphWidth = vcl::MulDiv(cell.Width(), ppi, own);
    FGlyphHeight = vcl::MulDiv(cell.Height(), ppi, own);
  }
  ApplyAutoSize();
}

void TCustomQuickBtn::ApplyAutoSize() {
  // Skipped while properties are still being read; Loaded calls UpdateGlyphCells again when they
  // are complete.
  if (Reading() || !FOptions.Contains(tbAutoSize) || FStyle != graphics::FS_Bitmap) return;
  if (FGlyphWidth > 0 && FGlyphHeight > 0 && (FGlyphWidth != Width() || FGlyphHeight != Height()))
    SetBounds(Left(), Top(), FGlyphWidth, FGlyphHeight);
}

// Disabled wins over down, and down over hover. With FILIndex 4 and a down offset of 1, a pressed
// button draws cell 5. A disabled button without a disabled cell falls through to the other tests.
int32_t TCustomQuickBtn::StateCell() const {
  const bool disabled = !Enabled() || FOptions.Contains(tbShowDisabled);
  if (disabled && FOptions.Contains(tbHasDisabledGlyph)) return FILIndex + FDisabledOffset;
  if (FDown && FDownOffset) return FILIndex + FDownOffset;
  if (FHot && FOptions.Contains(tbHasOnOverGlyph)) return FILIndex + FHoverOffset;
  return FILIndex;
}

// ---- life cycle

void TCustomQuickBtn::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  TCustomSelector::Notification(AComponent, Operation);
  if (Operation == vcl::opRemove && AComponent == FBmpList.Get()) UpdateGlyphCells();
}

void TCustomQuickBtn::Loaded() {
  TCustomSelector::Loaded();
  // The glyph comes from the end of the source chain.
  TCustomQuickBtn* source = FSourceButton;
  // The limit of 64 steps ends the walk even if the source buttons form a ring.
  for (int32_t guard = 0; source && source->FSourceButton && guard < 64; ++guard) source = source->FSourceButton;
  if (source && source != this && source->GlyphIfAny()) {
    Glyph()->Assign(source->GlyphIfAny());
    FILIndex = source->FILIndex;
  }
  // A drop-down arrow without a chosen effect gets a colour effect on hover, which replaces the
  // plain tbOnOver look.
  if (FOptions.Contains(tbDownArrow) && FFXType == FX_None) {
    FFXType = FX_Color;
    FFXWhen = FX_OnOver;
    FFXAttack = 85;
    FFXRelease = 64;
    FOptions.Exclude(tbOnOver);
  }
  if (!KeepsGlyph()) {
    delete FGlyph;
    FGlyph = nullptr;
  }
  UpdateGlyphCells();
  // Needs the glyph size that UpdateGlyphCells has just computed.
  ShrinkToGlyph();
  // A button loaded as down starts with its effect already complete instead of animating when the
  // form opens.
  if (FDown) FFXAmount = FFXType != FX_None ? FXFull : 0;
  FFXTarget = FDown;
  if (FMirrorsValue) MirrorDown();
}

// A vector frame replaces the bitmap; the frameless styles keep it to draw and shrink to.
bool TCustomQuickBtn::KeepsGlyph() const { return !IsVectorStyle(FStyle); }

void TCustomQuickBtn::ShrinkToGlyph() {
  const bool frameless =
      FStyle == graphics::FS_Bitmap || FStyle == graphics::FS_Transparent || FStyle == graphics::FS_VectorTransparent;
  // Runs at most once, and only when the glyph is all there is to see: no caption, border or
  // pressed look that would need the larger area.
  if (FShrunk || !frameless || !Caption().empty() || !FOptions.Contains(tbTransparent) ||
      FOptions.Contains(tbShowPressed) || FOptions.Contains(tbBorder) || FGlyphWidth <= 0 || FGlyphHeight <= 0)
    return;
  // The glyph where it is drawn, centred; hits in the old bounds still count.
  const int32_t dx = (Width() - FGlyphWidth) / 2, dy = (Height() - FGlyphHeight) / 2;
  // The old size is kept because SetBounds changes it. A 32 by 32 button with a 16 by 16 glyph
  // moves in by 8, and its hot rectangle becomes -8, -8, 24, 24, which is the old area seen from
  // the new origin.
  const int32_t w = Width(), h = Height();
  FShrunk = true;
  FStyle = graphics::FS_Bitmap;
  FOptions.Exclude(tbTransparent);
  SetTransparent(false);
  SetBounds(Left() + dx, Top() + dy, FGlyphWidth, FGlyphHeight);
  SetHotRect({-dx, -dy, w - dx, h - dy});
}

void TCustomQuickBtn::ChangeScale(int32_t M, int32_t D) {
  // Spacing scales with the control: 4 at a ratio of 144 to 96 becomes 6. A zero divisor leaves it
  // unchanged.
  if (M != D && D != 0) FSpacing = static_cast<int32_t>(std::nearbyint(static_cast<double>(FSpacing) * M / D));
  TCustomSelector::ChangeScale(M, D);
  UpdateGlyphCells();
}

}  // namespace controls
