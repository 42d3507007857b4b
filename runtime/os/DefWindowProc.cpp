// The default window procedure.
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

namespace {

// Carries out what a message does when a window's own procedure leaves it to the system. Many
// cases work by sending further messages: a position change becomes WM_MOVE and WM_SIZE, SC_CLOSE
// becomes WM_CLOSE, and a right-button release becomes WM_CONTEXTMENU, which then climbs from
// child to parent. Window data is read under Lock(), but the cases that send copy what they need
// and leave the guarded scope first, so no window procedure is entered with that guard held. A
// window may be gone by the time its message arrives, so a failed Find ends the case quietly.
LRESULT SetCursorDefault(HWND Window, WPARAM WParam, LPARAM LParam) {
  HWND parent = 0;
  HCURSOR classCursor = 0;
  {
    TGuard guard(Lock());
    const TWindow* w = Find(Window);
    if (!w) return 0;
    if ((w->Style & WS_CHILD) && w->Parent && w->Parent != HWND_MESSAGE) parent = w->Parent;
    classCursor = w->Class->Info.hCursor;
  }
  // The parent is asked before this window chooses. If the parent's procedure also ends up here,
  // the question climbs further, so the outermost parent gets the first say and a nonzero answer
  // stops the rest.
  if (parent && Send(parent, WM_SETCURSOR, WParam, LParam)) return 1;
  // The hit code is sign-extended because HTERROR is negative: read as unsigned, -2 would be 65534
  // and miss its case.
  const auto hit = static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(LParam)));
  uintptr_t standard = IDC_ARROW;
  switch (hit) {
    case HTCLIENT:
      if (!classCursor) return 0;
      SetCursor(classCursor);
      return 1;
    case HTLEFT:
    case HTRIGHT: standard = IDC_SIZEWE; break;
    case HTTOP:
    case HTBOTTOM: standard = IDC_SIZENS; break;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: standard = IDC_SIZENWSE; break;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: standard = IDC_SIZENESW; break;
    case HTERROR: return 0;
    default: break;
  }
  SetCursor(LoadCursor(0, standard));
  // The plain arrow is set but answered with 0, so a child that asked this window still goes on to
  // pick its own cursor. The sizing cursors answer 1 and are final.
  return standard != IDC_ARROW;
}

// Passes a message to the parent of a child window; 0 when there is none.
bool ToParent(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam, LRESULT& Result) {
  HWND parent = 0;
  {
    TGuard guard(Lock());
    const TWindow* w = Find(Window);
    if (w && (w->Style & WS_CHILD) && w->Parent && w->Parent != HWND_MESSAGE) parent = w->Parent;
  }
  // Result is left untouched here, so callers set it to 0 beforehand.
  if (!parent) return false;
  Result = Send(parent, Message, WParam, LParam);
  return true;
}

}  // namespace

LRESULT WINAPI DefWindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  switch (Message) {
    case WM_NCCREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCT*>(LParam);
      TGuard guard(Lock());
      if (TWindow* w = Find(Window); w && cs && cs->lpszName) w->Text = cs->lpszName;
      return 1;
    }
    case WM_NCCALCSIZE: return 0;  // no frame of ours: the client area is the window
    case WM_NCHITTEST: {
      TGuard guard(Lock());
      const TWindow* w = Find(Window);
      if (!w) return HTNOWHERE;
      const POINT p{GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)};
      const RECT r = ScreenRect(*w);
      if (!PtInRect(&r, p)) return HTNOWHERE;
      const POINT c = ClientOrigin(*w);
      // Client supplies only the size; its position comes from ClientOrigin. With an origin of
      // (110, 130) and a client 200 wide, the rectangle runs from x = 110 to 310 on the screen.
      const RECT client{c.x, c.y, c.x + w->Client.right - w->Client.left, c.y + w->Client.bottom - w->Client.top};
      return PtInRect(&client, p) ? HTCLIENT : HTBORDER;
    }
    case WM_SETCURSOR: return SetCursorDefault(Window, WParam, LParam);
    case WM_MOUSEACTIVATE: {
      LRESULT r = 0;
      // Only a nonzero answer from the parent counts; otherwise the click activates the window.
      if (ToParent(Window, Message, WParam, LParam, r) && r) return r;
      return MA_ACTIVATE;
    }
    case WM_ERASEBKGND: {
      HBRUSH brush;
      {
        TGuard guard(Lock());
        const TWindow* w = Find(Window);
        if (!w) return 0;
        brush = w->Class->Info.hbrBackground;
      }
      // Without a class brush nothing is painted, and 0 reports the background as not erased.
      if (!brush) return 0;
      RECT r;
      GetClipBox(static_cast<HDC>(WParam), &r);
      FillRect(static_cast<HDC>(WParam), &r, brush);
      return 1;
    }
    case WM_CLOSE: DestroyWindow(Window); return 0;
    case WM_GETMINMAXINFO: return 0;
    case WM_WINDOWPOSCHANGING: {
      // Sizable windows are held to the track sizes they answer.
      auto* wp = reinterpret_cast<WINDOWPOS*>(LParam);
      DWORD style;
      {
        TGuard guard(Lock());
        const TWindow* w = Find(Window);
        if (!w || !wp) return 0;
        style = w->Style;
      }
      // The limits matter only when the size is changing, and child windows are never held to
      // them.
      if ((wp->flags & SWP_NOSIZE) || !(style & (WS_THICKFRAME | WS_CAPTION)) || (style & WS_CHILD)) return 0;
      MINMAXINFO mm{};
      const int32_t vw = GetSystemMetrics(SM_CXVIRTUALSCREEN), vh = GetSystemMetrics(SM_CYVIRTUALSCREEN);
      mm.ptMaxSize = {GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
      mm.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
      mm.ptMaxTrackSize = {vw, vh};
      // The defaults are filled in before sending, so a handler need only change the limits it
      // cares about. The answers are read back from mm afterwards.
      Send(Window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
      // std::clamp needs its upper bound to be no less than the lower, so a maximum below the
      // minimum is raised to it. With a minimum of 300 and a maximum of 200, a width of 250
      // becomes 300.
      wp->cx = std::clamp<int32_t>(wp->cx, mm.ptMinTrackSize.x, std::max(mm.ptMinTrackSize.x, mm.ptMaxTrackSize.x));
      wp->cy = std::clamp<int32_t>(wp->cy, mm.ptMinTrackSize.y, std::max(mm.ptMinTrackSize.y, mm.ptMaxTrackSize.y));
      return 0;
    }
    case WM_WINDOWPOSCHANGED: {
      const auto* wp = reinterpret_cast<const WINDOWPOS*>(LParam);
      RECT client{};
      POINT origin{};
      bool maximized = false, minimized = false;
      {
        TGuard guard(Lock());
        const TWindow* w = Find(Window);
        if (!w || !wp) return 0;
        client = w->Client;
        origin = {w->Rect.left + w->Client.left, w->Rect.top + w->Client.top};
        maximized = w->Maximized, minimized = w->Minimized;
      }
      if (!(wp->flags & SWP_NOCLIENTMOVE)) Send(Window, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
      // A state change sends WM_SIZE even when the client size stayed the same, so the window
      // still learns that it was maximized, minimized or restored.
      if (!(wp->flags & SWP_NOCLIENTSIZE) || (wp->flags & SWP_STATECHANGED))
        Send(Window, WM_SIZE,
             maximized   ? SIZE_MAXIMIZED
             : minimized ? SIZE_MINIMIZED
                         : SIZE_RESTORED,
             MAKELPARAM(client.right - client.left, client.bottom - client.top));
      return 0;
    }
    case WM_SYSCOMMAND:
      // The low four bits are not part of the command: 0xF063 is handled as 0xF060.
      switch (WParam & 0xFFF0) {
        // Closing goes through WM_CLOSE rather than straight to DestroyWindow, so the window's own
        // procedure can refuse it.
        case SC_CLOSE: Send(Window, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(Window, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(Window, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(Window, SW_RESTORE); break;
        default: break;
      }
      return 0;
    case WM_SETREDRAW: {
      TGuard guard(Lock());
      TWindow* w = Find(Window);
      if (!w) return 0;
      const bool was = w->Redraw;
      w->Redraw = WParam != 0;
      TWindow* root = SurfaceRoot(*w);
      // Only the step from off to on presents what gathered meanwhile; repeating the same setting
      // does nothing. The region is copied first because Clear would empty it before Present could
      // use it.
      if (!was && w->Redraw && root && !root->Dirty.Empty()) {
        const TRegion dirty = root->Dirty;
        root->Dirty.Clear();
        Present(*w, dirty);
      }
      if (!was && w->Redraw && !w->Update.Empty()) Changed();
      return 0;
    }
    case WM_SETTEXT: {
      TGuard guard(Lock());
      TWindow* w = Find(Window);
      if (!w) return 0;
      w->Text = LParam ? reinterpret_cast<const char*>(LParam) : "";
      if (w->Native && !(w->Style & WS_CHILD)) Backend().SetTitle(w->Native, w->Text);
      return 1;
    }
    case WM_GETTEXT: {
      TGuard guard(Lock());
      const TWindow* w = Find(Window);
      auto* buffer = reinterpret_cast<char*>(LParam);
      if (!w || !buffer || WParam == 0) return 0;
      // One byte is kept for the zero, and the WParam == 0 test above stops the subtraction from
      // wrapping. For a 10-byte text and WParam 5, four bytes are copied, buffer[4] is the zero
      // and 4 is returned.
      const size_t n = std::min<size_t>(w->Text.size(), WParam - 1);
      std::memcpy(buffer, w->Text.data(), n);
      buffer[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
      TGuard guard(Lock());
      const TWindow* w = Find(Window);
      return w ? static_cast<LRESULT>(w->Text.size()) : 0;
    }
    case WM_NCACTIVATE: return 1;
    case WM_ACTIVATE:
      if (LOWORD(WParam) != WA_INACTIVE) {
        const HWND focus = GetFocus();
        // Focus already on this window or one of its descendants stays there, so activation does
        // not take it away from a child control.
        if (!focus || (focus != Window && !IsChild(Window, focus))) SetFocus(Window);
      }
      return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_CONTEXTMENU: {
      LRESULT r = 0;
      ToParent(Window, Message, WParam, LParam, r);
      return r;
    }
    case WM_RBUTTONUP: {
      POINT p{GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)};
      // The button message carries client coordinates while WM_CONTEXTMENU carries screen ones.
      ClientToScreen(Window, &p);
      Send(Window, WM_CONTEXTMENU, Window, MAKELPARAM(p.x, p.y));
      return 0;
    }
    case WM_UNICHAR:
      // This value is a probe rather than a character; 1 says that WM_UNICHAR is understood.
      if (WParam == UNICODE_NOCHAR) return 1;
      if (WParam >= 0x10000) {
        // Characters above 0xFFFF go out as a UTF-16 surrogate pair, high half first. U+1F600
        // leaves 0xF600, giving 0xD800 + 0x3D = 0xD83D and then 0xDC00 + 0x200 = 0xDE00.
        Send(Window, WM_CHAR, 0xD800 + ((WParam - 0x10000) >> 10), LParam);
        Send(Window, WM_CHAR, 0xDC00 + ((WParam - 0x10000) & 0x3FF), LParam);
      } else {
        Send(Window, WM_CHAR, WParam, LParam);
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The empty pair marks the update area as painted; without it WM_PAINT would keep coming
      // back.
      BeginPaint(Window, &ps);
      EndPaint(Window, &ps);
      return 0;
    }
    case WM_CANCELMODE: {
      if (GetCapture() == Window) ReleaseCapture();
      return 0;
    }
    // A procedure that handles WM_TOUCH without passing it on has to close the handle itself.
    case WM_TOUCH: CloseTouchInputHandle(static_cast<HTOUCHINPUT>(LParam)); return 0;
    case WM_GETDLGCODE:
    case WM_NCPAINT:
    case WM_SHOWWINDOW:
    case WM_CREATE:
    case WM_DESTROY:
    case WM_NCDESTROY:
    default: return 0;
  }
}

}  // namespace os
