// Touch registration of windows.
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

// Keeps a touch switch and the caller's flags on the window's record, under the window lock, and
// passes the switch on when the window has a native one. Child windows have none, so for them only
// the record changes.
BOOL RegisterTouchWindow(HWND Window, ULONG Flags) {
  TGuard guard(Lock());
  TWindow* w = Need(Window);
  if (!w) return 0;
  w->Touch = true;
  w->TouchFlags = Flags;
  if (w->Native) Backend().EnableTouch(w->Native, true);
  return 1;
}

BOOL UnregisterTouchWindow(HWND Window) {
  TGuard guard(Lock());
  TWindow* w = Need(Window);
  if (!w) return 0;
  w->Touch = false;
  if (w->Native) Backend().EnableTouch(w->Native, false);
  return 1;
}

// Flags may be null, and is left unwritten when the result is 0.
BOOL IsTouchWindow(HWND Window, ULONG* Flags) {
  TGuard guard(Lock());
  const TWindow* w = Find(Window);
  if (!w || !w->Touch) return 0;
  if (Flags) *Flags = w->TouchFlags;
  return 1;
}

}  // namespace os
