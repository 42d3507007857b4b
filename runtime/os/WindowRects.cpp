// Rectangles and coordinates of windows.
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

// Answers where windows lie, converts points between their coordinate systems and finds the window
// under a point. The conversions go through Origin, which gives the screen position of a client
// area, whether the window is one of ours or belongs to the host. Hit testing walks lists ordered
// topmost first and works on copies of them, because it releases the lock to send WM_NCHITTEST.
// The child searches look at direct children only, while WindowFromPoint and HitTest descend
// through HitIn.
BOOL GetWindowRect(HWND Window, RECT* Rect) {
  if (!Rect) return 0;
  TGuard guard(Lock());
  if (Window == kDesktop) {
    // The metrics are queried with the lock released.
    guard.unlock();
    *Rect = {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
             GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
             GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    return 1;
  }
  const TWindow* w = Need(Window);
  if (!w) return 0;
  *Rect = ScreenRect(*w);
  return 1;
}

BOOL GetClientRect(HWND Window, RECT* Rect) {
  if (!Rect) return 0;
  if (Window == kDesktop) {
    GetWindowRect(Window, Rect);
    // Moves the virtual screen to 0, 0, as client rectangles start there; its real left and top
    // may be negative.
    OffsetRect(Rect, -Rect->left, -Rect->top);
    return 1;
  }
  TGuard guard(Lock());
  // The host's window: the size the display gives its inside.
  if (SIZE size{}; !Find(Window) && Backend().ForeignWindowSize(Window, size)) {
    *Rect = {0, 0, size.cx, size.cy};
    return 1;
  }
  // Need comes after the backend has been asked, so a host window does not set the invalid handle
  // error.
  const TWindow* w = Need(Window);
  if (!w) return 0;
  *Rect = {0, 0, w->Client.right - w->Client.left, w->Client.bottom - w->Client.top};
  return 1;
}

namespace {
// A foreign window's inside, on the screen: found through a window of ours embedded in it.
bool ForeignOrigin(HWND Window, POINT& O) {
  for (const auto& [h, w] : Windows()) {
    POINT p;
    if (w->Foreign != Window || !w->Native || !Backend().ScreenPosition(w->Native, p)) continue;
    // Rect of an embedded window is measured in the foreign window. If ours is at 340, 260 on the
    // screen and its Rect starts at 40, 60, the foreign inside starts at 300, 200.
    O = {p.x - w->Rect.left, p.y - w->Rect.top};
    return true;
  }
  return false;
}

bool Origin(HWND Window, POINT& O) {
  // Null stands for the screen here, which MapWindowPoints uses; ClientToScreen and ScreenToClient
  // refuse it with their own test.
  if (!Window || Window == kDesktop) {
    O = {0, 0};
    return true;
  }
  if (!Find(Window) && ForeignOrigin(Window, O)) return true;
  const TWindow* w = Need(Window);
  if (!w) return false;
  O = ClientOrigin(*w);
  return true;
}
}  // namespace

BOOL ClientToScreen(HWND Window, POINT* Point) {
  TGuard guard(Lock());
  POINT o;
  if (!Point || !Origin(Window, o) || !Window) return 0;
  Point->x += o.x, Point->y += o.y;
  return 1;
}

BOOL ScreenToClient(HWND Window, POINT* Point) {
  TGuard guard(Lock());
  POINT o;
  if (!Point || !Origin(Window, o) || !Window) return 0;
  Point->x -= o.x, Point->y -= o.y;
  return 1;
}

int32_t MapWindowPoints(HWND From, HWND To, POINT* Points, UINT Count) {
  TGuard guard(Lock());
  POINT a, b;
  if (!Origin(From, a) || !Origin(To, b)) return 0;
  // With From at 100, 50 and To at 30, 20 the shift is 70, 30, so the point 5, 5 becomes 75, 35.
  const LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; Points && i < Count; ++i) Points[i].x += dx, Points[i].y += dy;
  // Equal origins also give a result of 0, so the error is cleared to tell that case from a
  // failure.
  SetLastError(0);
  // The mask keeps the sign bits of a negative dx out of the upper half: -10 becomes 0xFFF6.
  return static_cast<int32_t>((static_cast<uint32_t>(dx) & 0xFFFF) | (static_cast<uint32_t>(dy) << 16));
}

namespace {

// The deepest window of List (topmost first) under a screen point that is visible and does not
// answer HTTRANSPARENT; SkipDisabled leaves disabled children out.
HWND HitIn(const std::vector<HWND>& List, POINT Screen, bool TopLevelList, LRESULT& Code) {
  for (const HWND h : List) {
    std::vector<HWND> children;
    bool own;
    bool inClient;
    {
      TGuard guard(Lock());
      const TWindow* w = Find(h);
      if (!w || IsMessageOnly(*w) || !(w->Style & WS_VISIBLE) || w->Minimized) continue;
      // A disabled child is passed over, so the point can fall to its parent; a disabled top-level
      // window can still be found.
      if (!TopLevelList && (w->Style & WS_DISABLED)) continue;
      const RECT r = ScreenRect(*w);
      if (!PtInRect(&r, Screen)) continue;
      if (w->Shape && !w->Shape->Contains(Screen.x - r.left, Screen.y - r.top)) continue;
      if ((w->ExStyle & WS_EX_LAYERED) && (w->ExStyle & WS_EX_TRANSPARENT)) continue;
      // Copied because the handler called below may change the list.
      children = w->Children;
      own = w->Thread == GetCurrentThreadId();
      const POINT c = ClientOrigin(*w);
      inClient = Screen.x >= c.x && Screen.y >= c.y && Screen.x < c.x + (w->Client.right - w->Client.left) &&
                 Screen.y < c.y + (w->Client.bottom - w->Client.top);
    }
    // A window of another thread is not asked and counts as client area, so the search does not
    // wait on that thread.
    const LRESULT hit = own ? Send(h, WM_NCHITTEST, 0, MAKELPARAM(Screen.x, Screen.y)) : HTCLIENT;
    // Skips the window together with its children and goes on to the next one below.
    if (hit == HTTRANSPARENT) continue;
    // Children are tried only inside the client area. If none takes the point, the window itself
    // is the answer, with its own code.
    if (inClient)
      if (const HWND c = HitIn(children, Screen, false, Code)) return c;
    Code = hit;
    return h;
  }
  return 0;
}

}  // namespace

HWND WindowFromPoint(POINT Screen) {
  std::vector<HWND> top;
  {
    TGuard guard(Lock());
    top = TopLevel();
  }
  LRESULT code;
  return HitIn(top, Screen, true, code);
}

namespace ws {

HWND HitTest(POINT Screen, HWND Start, LRESULT& Code) {
  std::vector<HWND> list;
  {
    TGuard guard(Lock());
    if (Start)
      list.push_back(Start);
    else
      list = TopLevel();
  }
  // HitIn writes Code only when it finds a window, so this value stands for a miss.
  Code = HTNOWHERE;
  return HitIn(list, Screen, true, Code);
}

HWND WindowOfNative(TNativeWindow Native) {
  // Windows without a native window hold 0 and would match otherwise. The scan takes no lock
  // itself, so the caller must hold it.
  if (!Native) return 0;
  for (const auto& [h, w] : Windows())
    if (w->Native == Native) return h;
  return 0;
}

}  // namespace ws

HWND ChildWindowFromPointEx(HWND Parent, POINT Client, UINT Flags) {
  std::vector<HWND> children;
  {
    TGuard guard(Lock());
    const TWindow* p = Need(Parent);
    if (!p) return 0;
    const RECT client{0, 0, p->Client.right - p->Client.left, p->Client.bottom - p->Client.top};
    if (!PtInRect(&client, Client)) return 0;
    children = p->Children;
  }
  for (const HWND h : children) {
    bool own;
    {
      TGuard guard(Lock());
      const TWindow* w = Find(h);
      // Rect is in the parent's client coordinates, so the point needs no conversion.
      if (!w || !PtInRect(&w->Rect, Client)) continue;
      if ((Flags & CWP_SKIPINVISIBLE) && !(w->Style & WS_VISIBLE)) continue;
      if ((Flags & CWP_SKIPDISABLED) && (w->Style & WS_DISABLED)) continue;
      if ((Flags & CWP_SKIPTRANSPARENT) && (w->ExStyle & WS_EX_TRANSPARENT)) continue;
      own = w->Thread == GetCurrentThreadId();
    }
    if (Flags & 0x8000) {  // the real-child search also asks the window
      POINT s = Client;
      ClientToScreen(Parent, &s);
      if (own && Send(h, WM_NCHITTEST, 0, MAKELPARAM(s.x, s.y)) == HTTRANSPARENT) continue;
    }
    return h;
  }
  // The point is inside the parent but no child took it.
  return Parent;
}

HWND ChildWindowFromPoint(HWND Parent, POINT Client) { return ChildWindowFromPointEx(Parent, Client, CWP_ALL); }

HWND RealChildWindowFromPoint(HWND Parent, POINT Client) {
  return ChildWindowFromPointEx(Parent, Client, CWP_SKIPINVISIBLE | 0x8000);
}

}  // namespace os
