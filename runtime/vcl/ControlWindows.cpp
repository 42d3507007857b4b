/*
 * Connects system windows to the control objects that own them. A new window is bound to its
 * control by the first message it receives, and later messages find the control through a handle
 * map. Capture and screen point lookups build on the same map, then narrow the result to a
 * windowless control where one is meant.
 */
#include "vcl/ControlWindows.h"

#include <unordered_map>

#include "os/Input.h"

namespace vcl {

using namespace detail;

namespace detail {

namespace {

// Windows of this process by handle; the control being created takes the first message
// of its new window.
// Made with the first window and freed with the last: controls may go at library unload,
// after static destruction.
std::unordered_map<HWND, TWinControl*>* WindowMap = nullptr;

}  // namespace

void MapWindow(HWND Window, TWinControl* Control) {
  if (!WindowMap) WindowMap = new std::unordered_map<HWND, TWinControl*>;
  (*WindowMap)[Window] = Control;
}

// An unknown handle is harmless. The pointer is reset after the map is freed, so lookups then find
// nothing and a later MapWindow starts a new map.
void UnmapWindow(HWND Window) {
  if (!WindowMap) return;
  WindowMap->erase(Window);
  if (WindowMap->empty()) {
    delete WindowMap;
    WindowMap = nullptr;
  }
}

// One per thread, so windows being created on two threads at once cannot take each other's
// control.
thread_local TWinControl* CreationControl = nullptr;
TControl* CaptureControl = nullptr;

// Tests HandleAllocated before calling Handle, which would otherwise create the window; asking for
// a window here never makes one.
HWND WindowOf(const TControl* C) {
  if (!C) return 0;
  if (auto* w = dynamic_cast<const TWinControl*>(C))
    return w->HandleAllocated() ? const_cast<TWinControl*>(w)->Handle() : 0;
  return C->Parent() && C->Parent()->HandleAllocated() ? C->Parent()->Handle() : 0;
}

}  // namespace detail

LRESULT WINAPI ControlWindowProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) {
  TWinControl* control = FindControl(Window);
  if (!control && CreationControl) {
    control = CreationControl;
    // Cleared before the message is handled, so that another window created by the handler is not
    // bound to this control.
    CreationControl = nullptr;
    control->FHandle = Window;
    MapWindow(Window, control);
  }
  if (!control) return os::DefWindowProc(Window, Msg, WParam, LParam);
  TMessage message{Msg, WParam, LParam, 0};
  control->WndProc(message);
  return message.Result;
}

TControl* GetCaptureControl() {
  const HWND captured = os::GetCapture();
  // Windowless siblings share their parent's window, so the handle alone cannot tell which of them
  // has the capture. The remembered control counts only while its window still holds it.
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
  // A window that belongs to no control, such as one nested inside a control's window, resolves to
  // the nearest ancestor that does.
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

}  // namespace vcl
