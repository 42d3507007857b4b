// Showing windows, their positions and sizes.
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

// Turns show commands, moves and saved placements into calls of Position. ShowWindow copies the
// window's state under the lock, picks flags and a rectangle for the command, and updates
// Maximized, Minimized and Restore on the way. MoveWindow, BringWindowToTop and the deferred
// batches reach Position through SetWindowPos. Restore holds the rectangle to go back to from a
// maximised or minimised state. Deferred batches sit in a map with a mutex of its own, apart from
// the window lock.
BOOL ShowWindow(HWND Window, int32_t Command) {
  bool wasVisible, child, maximized, minimized;
  RECT restore;
  {
    TGuard guard(Lock());
    TWindow* w = Need(Window);
    if (!w) return 0;
    wasVisible = (w->Style & WS_VISIBLE) != 0;
    child = (w->Style & WS_CHILD) != 0;
    maximized = w->Maximized;
    minimized = w->Minimized;
    restore = w->Restore;
  }
  const UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
  UINT flags = 0;
  bool show = true;
  int32_t x = 0, y = 0, cx = 0, cy = 0;
  // Takes the lock itself, so it must be called with the lock released.
  auto setState = [&](bool max, bool min) {
    TGuard guard(Lock());
    if (TWindow* w = Find(Window)) {
      // The rectangle is saved only on leaving the normal state. Going from maximised to minimised
      // keeps the earlier one, so a later restore does not bring back the maximised size.
      if (!w->Maximized && !w->Minimized && (max || min)) w->Restore = w->Rect;
      w->Maximized = max, w->Minimized = min;
      w->Style = (w->Style & ~(WS_MAXIMIZE | WS_MINIMIZE)) | (max ? WS_MAXIMIZE : 0) | (min ? WS_MINIMIZE : 0);
    }
  };
  switch (Command) {
    case SW_HIDE:
      if (!wasVisible) return 0;
      show = false;
      flags = SWP_HIDEWINDOW | keep | SWP_NOACTIVATE;
      break;
    case SW_SHOWNA: flags = SWP_SHOWWINDOW | keep | SWP_NOACTIVATE; break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
      flags = SWP_SHOWWINDOW | keep | (Command == SW_SHOWNOACTIVATE || child ? SWP_NOACTIVATE : 0);
      if (maximized || minimized) {
        setState(false, false);
        // Clears two of the keep bits so that the rectangle below takes effect: a Restore of {10,
        // 20, 210, 120} gives position 10, 20 and size 200 by 100.
        flags = (flags & ~(SWP_NOMOVE | SWP_NOSIZE)) | SWP_FRAMECHANGED | SWP_STATECHANGED;
        x = restore.left, y = restore.top, cx = restore.right - restore.left, cy = restore.bottom - restore.top;
      }
      break;
    case SW_SHOW: flags = SWP_SHOWWINDOW | keep | (child ? SWP_NOACTIVATE : 0); break;
    case SW_SHOWMAXIMIZED: {
      setState(true, false);
      RECT area{};
      // A child fills its parent's client area, the space its own rectangle is measured in; a
      // top-level window takes the work area of the nearest monitor.
      if (child) {
        GetClientRect(GetParent(Window), &area);
      } else {
        MONITORINFO mi{sizeof mi, {}, {}, 0};
        GetMonitorInfo(MonitorFromWindow(Window, MONITOR_DEFAULTTONEAREST), &mi);
        area = mi.rcWork;
      }
      x = area.left, y = area.top, cx = area.right - area.left, cy = area.bottom - area.top;
      flags = SWP_SHOWWINDOW | SWP_FRAMECHANGED | SWP_STATECHANGED | SWP_NOZORDER;
      break;
    }
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
      setState(false, true);
      // The keep bits stay set, so minimising asks for no move or resize, and x, y, cx and cy
      // remain unused zeros.
      flags = SWP_SHOWWINDOW | keep | SWP_NOACTIVATE | SWP_STATECHANGED;
      break;
    default: Fail(ERROR_INVALID_PARAMETER); return 0;
  }
  // Sent only when the visibility changes, and before Position acts on it.
  if (show != wasVisible) Send(Window, WM_SHOWWINDOW, show, 0);
  Position(Window, HWND_TOP, x, y, cx, cy, flags, false);
  {
    TGuard guard(Lock());
    // Looked up again, because the message handlers run since the first lookup may have destroyed
    // the window.
    if (TWindow* w = Find(Window); w && w->Native && w->Minimized) Backend().Show(w->Native, false, false);
  }
  return wasVisible;
}

BOOL IsWindowVisible(HWND Window) {
  TGuard guard(Lock());
  const TWindow* w = Find(Window);
  return w && IsVisible(*w);
}

BOOL IsIconic(HWND Window) {
  TGuard guard(Lock());
  const TWindow* w = Find(Window);
  return w && w->Minimized;
}

BOOL IsZoomed(HWND Window) {
  TGuard guard(Lock());
  const TWindow* w = Find(Window);
  return w && w->Maximized;
}

BOOL SetWindowPos(HWND Window, HWND InsertAfter, int32_t X, int32_t Y, int32_t Width, int32_t Height, UINT Flags) {
  // Strips the two flags reserved for internal use, so a caller cannot claim that the client area
  // stayed as it was.
  return Position(Window, InsertAfter, X, Y, Width, Height, Flags & ~(SWP_NOCLIENTSIZE | SWP_NOCLIENTMOVE), false);
}

BOOL MoveWindow(HWND Window, int32_t X, int32_t Y, int32_t Width, int32_t Height, BOOL Repaint) {
  return SetWindowPos(Window, 0, X, Y, Width, Height, SWP_NOZORDER | SWP_NOACTIVATE | (Repaint ? 0 : SWP_NOREDRAW));
}

namespace {
struct TDeferredPos {
  HWND Window, InsertAfter;
  int32_t X, Y, Width, Height;
  UINT Flags;
};
std::mutex& DeferLock() {
  static std::mutex m;
  return m;
}
std::map<HDWP, std::vector<TDeferredPos>>& DeferBatches() {
  static std::map<HDWP, std::vector<TDeferredPos>> batches;
  return batches;
}
}  // namespace

HDWP BeginDeferWindowPos(int32_t Count) {
  if (Count < 0) {
    Fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  static HDWP next = 0xD0000000u;
  std::lock_guard<std::mutex> guard(DeferLock());
  // The counter shares the map's mutex. It is raised before use, so the first handle is
  // 0xD0000001.
  const HDWP batch = ++next;
  // Count only reserves room; a batch may take more entries or fewer.
  DeferBatches()[batch].reserve(static_cast<size_t>(Count));
  return batch;
}

HDWP DeferWindowPos(HDWP Batch, HWND Window, HWND InsertAfter, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                    UINT Flags) {
  // Checked before the mutex is taken, so the window lookup does not run under it.
  const bool valid = IsWindow(Window) != 0;
  std::lock_guard<std::mutex> guard(DeferLock());
  const auto it = DeferBatches().find(Batch);
  if (it == DeferBatches().end()) {
    Fail(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!valid) {
    // One bad window discards the whole batch, and later calls with its handle fail with
    // ERROR_INVALID_HANDLE.
    DeferBatches().erase(it);
    Fail(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  it->second.push_back({Window, InsertAfter, X, Y, Width, Height, Flags});
  return Batch;
}

BOOL EndDeferWindowPos(HDWP Batch) {
  std::vector<TDeferredPos> list;
  {
    std::lock_guard<std::mutex> guard(DeferLock());
    const auto it = DeferBatches().find(Batch);
    if (it == DeferBatches().end()) {
      Fail(ERROR_INVALID_HANDLE);
      return 0;
    }
    // The batch leaves the map before it is applied. SetWindowPos can run window procedures that
    // use deferral themselves, and this mutex is not recursive.
    list = std::move(it->second);
    DeferBatches().erase(it);
  }
  // A failed entry does not stop the ones after it; it only turns the result to 0.
  BOOL all = 1;
  for (const TDeferredPos& p : list)
    if (!SetWindowPos(p.Window, p.InsertAfter, p.X, p.Y, p.Width, p.Height, p.Flags)) all = 0;
  return all;
}

BOOL BringWindowToTop(HWND Window) { return SetWindowPos(Window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL GetWindowPlacement(HWND Window, WINDOWPLACEMENT* Placement) {
  TGuard guard(Lock());
  const TWindow* w = Need(Window);
  if (!w || !Placement) return 0;
  Placement->flags = 0;
  // Hidden is tested first, so a hidden maximised window reports SW_HIDE.
  Placement->showCmd = !(w->Style & WS_VISIBLE) ? SW_HIDE
                       : w->Maximized           ? SW_SHOWMAXIMIZED
                       : w->Minimized           ? SW_SHOWMINIMIZED
                                                : SW_SHOWNORMAL;
  Placement->ptMinPosition = {-1, -1};
  Placement->ptMaxPosition = {-1, -1};
  // While the window is maximised or minimised, Rect is not its normal rectangle; otherwise
  // Restore may be out of date.
  Placement->rcNormalPosition = w->Maximized || w->Minimized ? w->Restore : w->Rect;
  return 1;
}

BOOL SetWindowPlacement(HWND Window, const WINDOWPLACEMENT* Placement) {
  if (!Placement) return 0;
  const RECT& r = Placement->rcNormalPosition;
  {
    TGuard guard(Lock());
    TWindow* w = Need(Window);
    if (!w) return 0;
    w->Restore = r;
  }
  bool maximized;
  {
    TGuard guard(Lock());
    maximized = Find(Window) && Find(Window)->Maximized;
  }
  // A maximised window stays as it is and takes the new rectangle from Restore when it is
  // restored. For others the move must come before ShowWindow, because maximising or minimising
  // from the normal state overwrites Restore with Rect.
  if (!maximized)
    SetWindowPos(Window, 0, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  if (Placement->showCmd) ShowWindow(Window, static_cast<int32_t>(Placement->showCmd));
  return 1;
}

}  // namespace os
