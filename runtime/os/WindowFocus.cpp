// Enabling, activation and focus.
#include "os/Window.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "os/Display.h"
#include "os/Input.h"
#include "os/Region.h"
#include "os/WindowSystem.h"
#include "os/WindowTree.h"

namespace os {

using namespace ws;

// Changes the enabled state, the active window and the focus, and sends the messages that tell
// windows about it. Active and Focus live in the calling thread's queue, while Foreground is one
// value for the whole process; Lock() guards them all. State is read or written in short locked
// blocks and messages go out between them, since a window procedure may call back in here.
// Disabling a window that holds the focus leads to SetFocus(0), and focusing a window may first
// activate its root.
BOOL EnableWindow(HWND Window, BOOL Enable) {
  bool wasDisabled;
  bool loseFocus = false;
  {
    TGuard guard(Lock());
    TWindow* w = Need(Window);
    if (!w) return 0;
    wasDisabled = (w->Style & WS_DISABLED) != 0;
    // Enabling an enabled window compares false with false and returns 0 without sending a
    // message.
    if (wasDisabled == !Enable) return wasDisabled;
    w->Style = Enable ? w->Style & ~WS_DISABLED : w->Style | WS_DISABLED;
    const HWND focus = Own().Focus;
    // The focus may sit in a descendant, which loses it along with the disabled window.
    loseFocus = !Enable && focus && (focus == Window || IsDescendant(Window, focus));
  }
  if (!Enable) {
    Send(Window, WM_CANCELMODE, 0, 0);
    if (loseFocus) SetFocus(0);
  }
  Send(Window, WM_ENABLE, Enable != 0, 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND Window) {
  TGuard guard(Lock());
  const TWindow* w = Find(Window);
  return w && !(w->Style & WS_DISABLED);
}

namespace {
HWND Foreground = 0;
}

HWND SetActiveWindow(HWND Window) {
  HWND old;
  {
    TGuard guard(Lock());
    if (Window) {
      TWindow* w = NeedOwn(Window);
      if (!w) return 0;
      Window = Root(Window);
    }
    TQueue& q = Own();
    old = q.Active;
    if (old == Window) return old;
    // Stored before the messages go out, so a handler that activates the same window again returns
    // at once.
    q.Active = Window;
    Foreground = Window;
  }
  if (old && IsWindow(old)) {
    Send(old, WM_NCACTIVATE, 0, 0);
    Send(old, WM_ACTIVATE, WA_INACTIVE, static_cast<LPARAM>(Window));
  }
  // WM_ACTIVATEAPP marks only the step from no active window to one, or back; a switch between two
  // windows sends none.
  if (!old && Window) Send(Window, WM_ACTIVATEAPP, 1, 0);
  if (old && !Window && IsWindow(old)) Send(old, WM_ACTIVATEAPP, 0, 0);
  if (Window) {
    Send(Window, WM_NCACTIVATE, 1, 0);
    Send(Window, WM_ACTIVATE, WA_ACTIVE, static_cast<LPARAM>(old));
    TGuard guard(Lock());
    if (TWindow* w = Find(Window); w && w->Native) Backend().SetFocus(w->Native);
  }
  return old;
}

HWND GetActiveWindow() {
  TGuard guard(Lock());
  return Own().Active;
}

BOOL SetForegroundWindow(HWND Window) {
  {
    TGuard guard(Lock());
    if (!Need(Window)) return 0;
  }
  SetActiveWindow(Window);
  return 1;
}

HWND GetForegroundWindow() {
  TGuard guard(Lock());
  return Find(Foreground) ? Foreground : 0;
}

HWND SetFocus(HWND Window) {
  HWND old;
  bool activate = false;
  HWND root = 0;
  {
    TGuard guard(Lock());
    TQueue& q = Own();
    if (Window) {
      TWindow* w = NeedOwn(Window);
      if (!w) return 0;
      if (!Enabled(*w)) return 0;
      root = Root(Window);
      const TWindow* r = Find(root);
      activate = r && !r->Foreign && !(r->Style & WS_CHILD) && q.Active != root && !IsMessageOnly(*r);
    }
  }
  if (activate) SetActiveWindow(root);
  {
    TGuard guard(Lock());
    // Read after the activation, whose handlers may already have moved the focus, even to Window
    // itself.
    old = Own().Focus;
    if (old == Window) return old;
  }
  if (old && IsWindow(old)) Send(old, WM_KILLFOCUS, static_cast<WPARAM>(Window), 0);
  {
    TGuard guard(Lock());
    // A WM_KILLFOCUS handler still sees the old focus and may destroy the new window, in which
    // case 0 is stored.
    Own().Focus = Window && Find(Window) ? Window : 0;
    if (const TWindow* r = Find(root); r && r->Native && r->Foreign) Backend().SetFocus(r->Native);
  }
  if (Window && IsWindow(Window)) Send(Window, WM_SETFOCUS, static_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() {
  TGuard guard(Lock());
  return Own().Focus;
}

}  // namespace os
