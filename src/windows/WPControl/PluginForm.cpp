// TPluginSupportForm: the editor's base, living in a window the host gives it. Keys go to the
// focused control, the wheel to the control under the cursor and never on to the host.
#include "os/Input.h"
#include "windows/QuickTimers.h"
#include "windows/WPControl.h"

namespace windows {

using vcl::TMessage;

namespace {

// Key notifications reach WndProc, which offers them to the focused control, then to the base
// class and last to the form's own key handlers. The wheel comes in through MouseWheelHandler or,
// as CM_MOUSEWHEEL, through Dispatch to WheelNotification; both try the control under the cursor
// before the form. Paint fills the canvas bitmap with the form's colour.
bool IsKeyNotification(os::UINT Msg) { return Msg >= vcl::CN_KEYDOWN && Msg <= vcl::CN_KEYDOWN + 9; }

// Null stands for an unreadable cursor position, no control there, or Except itself, so the form
// doesn't send the wheel to itself.
vcl::TControl* ControlUnderCursor(const vcl::TControl* Except) {
  os::POINT p{};
  if (!os::GetCursorPos(&p)) return nullptr;
  vcl::TControl* c = vcl::FindDragTarget({p.x, p.y}, false);
  return c == Except ? nullptr : c;
}

}  // namespace

const vcl::TClassInfo& TPluginSupportForm::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TPluginSupportForm>("TPluginSupportForm", &TCustomWPForm::StaticClass()).Done();
  return info;
}

TPluginSupportForm::TPluginSupportForm(vcl::TComponent* AOwner) : TCustomWPForm(AOwner) {
  const int32_t limit = Metrics() ? Metrics()->Scaled(8192) : 8192;
  SetMinMax({0, 0, limit, limit});
  SetBorderStyle(vcl::bsNone);
  OldCreateOrder = false;
  Scaled = false;
  ScreenSnap = false;
  SetPixelsPerInch(96);
}

void TPluginSupportForm::SetFocus() {
  // With no active control the focus goes back to the host's window, so the host keeps receiving
  // keys.
  if (ParentWindow() && !ActiveControl()) {
    os::SetFocus(ParentWindow());
    return;
  }
  TCustomWPForm::SetFocus();
}

void TPluginSupportForm::WndProc(TMessage& Message) {
  // The pointer moved over the editor: the hint tracking gets a frame.
  if (Message.Msg == os::WM_MOUSEMOVE) WakeAnimations();
  if (IsKeyNotification(Message.Msg)) {
    const os::HWND focus = os::GetFocus();
    if (focus && !(HandleAllocated() && focus == Handle()))
      if (vcl::TWinControl* control = vcl::FindControl(focus)) {
        Message.Result = control->Perform(Message.Msg, Message.WParam, Message.LParam);
        if (Message.Result) return;
      }
  }
  TCustomWPForm::WndProc(Message);
  if (Message.Result || (Message.Msg != vcl::CN_KEYDOWN && Message.Msg != vcl::CN_KEYUP)) return;
  // Keys nobody took are the form's own (parent forms with KeyPreview first).
  auto key = static_cast<uint16_t>(Message.WParam);
  if (Message.Msg == vcl::CN_KEYDOWN) {
    if (DoKeyDown(key, vcl::KeyboardShiftState())) Message.Result = 1;
  } else {
    KeyUp(key, vcl::KeyboardShiftState());
    if (!key) Message.Result = 1;
  }
}

void TPluginSupportForm::WheelNotification(TMessage& Message) {
  // A control under the cursor that passes the wheel on to its parent ends here.
  if (ControlState.Contains(vcl::csPanning)) return;
  if (Message.Result) return TCustomWPForm::Dispatch(Message);
  if (os::GetCapture()) {
    Message.Result = 1;
    return;
  }
  if (vcl::TControl* target = ControlUnderCursor(this)) {
    ControlState.Include(vcl::csPanning);
    struct TUnmark {
      vcl::TControl* C;
      ~TUnmark() { C->ControlState.Exclude(vcl::csPanning); }
    } unmark{this};
    Message.Result = target->Perform(vcl::CM_MOUSEWHEEL, Message.WParam, Message.LParam);
  }
  if (!Message.Result) {
    const vcl::TPoint screen{os::GET_X_LPARAM(Message.LParam), os::GET_Y_LPARAM(Message.LParam)};
    DoMouseWheel(vcl::MouseShiftState(os::GET_KEYSTATE_WPARAM(Message.WParam)),
                 os::GET_WHEEL_DELTA_WPARAM(Message.WParam), screen);
  }
  Message.Result = 1;
}

void TPluginSupportForm::MouseWheelHandler(TMessage& Message) {
  if (!Message.Result) {
    if (os::GetCapture()) {
      Message.Result = 1;
    } else if (vcl::TControl* target = ControlUnderCursor(this)) {
      Message.Result = target->Perform(vcl::CM_MOUSEWHEEL, Message.WParam, Message.LParam);
    }
  }
  if (!Message.Result) TCustomWPForm::MouseWheelHandler(Message);
  Message.Result = 1;
}

void TPluginSupportForm::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case vcl::CM_DIALOGKEY: return Broadcast(Message);
    case vcl::CM_MOUSEWHEEL: return WheelNotification(Message);
    default: return TCustomWPForm::Dispatch(Message);
  }
}

void TPluginSupportForm::Paint() {
  graphics::TDIB* dib = QuickCanvas()->DIB;
  // Without a bitmap there is nothing to draw on. In the conversion below, 0x00112233 becomes
  // 0xFF332211.
  if (!dib) return;
  const auto c = static_cast<uint32_t>(vcl::ColorToRGB(Color()));
  // A colour 0x00BBGGRR becomes the opaque pixel 0xFFRRGGBB.
  dib->FillRect(GetClientRect(), 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF));
}

namespace {
// Registers the class during static initialization, before it is looked up by name.
const bool Registered = (vcl::RegisterClasses({&TPluginSupportForm::StaticClass()}), true);
}  // namespace

}  // namespace windows
