// Window classes, windows, their tree and z-order, positions, activation and focus, and the
// default window procedure.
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

namespace os {

namespace ws {

namespace {

// Window handles have the top bits set: X window ids never do (they are 29 bits).
std::atomic<HWND> NextWindow{0xA0000010u};
constexpr HWND kDesktop = 0xA0000001u;
constexpr int32_t kMaxSize = 0x7FFF;

std::map<std::string, std::shared_ptr<TClass>>& Classes() {
  static auto* classes = new std::map<std::string, std::shared_ptr<TClass>>;
  return *classes;
}

// Folds case, so "Edit" and "EDIT" name one class. A null name gives the empty key, which
// RegisterClass never stores, so its lookup fails like that of an unknown class. The cast matters
// because tolower is undefined for negative char values.
std::string Key(const char* Name) {
  std::string key(Name ? Name : "");
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

bool IsMessageOnly(const TWindow& W) { return W.Parent == HWND_MESSAGE; }

bool IsTopLevelList(const TWindow& W) { return W.Parent == 0 || W.Parent == HWND_MESSAGE; }

// Where the native window lies, relative to its native parent.
RECT NativeBounds(const TWindow& W) {
  RECT r = W.Rect;
  // Rect counts from the parent's client corner but a native position counts from the parent's
  // outer corner: with Rect.left 10 and a parent client offset of 4 the native left is 14.
  if (const TWindow* p = W.Parent && W.Parent != HWND_MESSAGE ? Find(W.Parent) : nullptr)
    OffsetRect(&r, p->Client.left, p->Client.top);
  return r;
}

TNativeWindow NativeParent(const TWindow& W) {
  const TWindow* p = W.Parent && W.Parent != HWND_MESSAGE ? Find(W.Parent) : nullptr;
  return p ? p->Native : 0;
}

// Only top-level windows and those embedded in foreign windows have native windows: child
// windows draw into their root's pixels, as the system's own child windows share a surface,
// so a parent that does not clip its children paints under and over them.
void MakeNative(TWindow& W) {
  // Repeated calls do nothing once Native is set. A window inside a foreign one has Parent 0 and
  // its host in Foreign, so it passes this test.
  if (IsMessageOnly(W) || W.Native || W.Parent) return;
  TNativeWindowDesc d;
  d.Bounds = NativeBounds(W);
  d.Parent = NativeParent(W);
  d.Popup = (W.Style & WS_POPUP) != 0 || (W.ExStyle & WS_EX_TOOLWINDOW) != 0;
  d.ToolWindow = (W.ExStyle & WS_EX_TOOLWINDOW) != 0;
  d.NoActivate = (W.ExStyle & WS_EX_NOACTIVATE) != 0;
  d.Layered = (W.ExStyle & WS_EX_LAYERED) != 0;
  d.InputTransparent = (W.ExStyle & WS_EX_TRANSPARENT) != 0 && d.Layered;
  d.Title = W.Text;
  W.Native = Backend().CreateWindow(d);
  if (W.Foreign) Backend().Reparent(W.Native, 0, W.Foreign, {W.Rect.left, W.Rect.top});
  if (W.Native && (W.Style & WS_VISIBLE)) Backend().Show(W.Native, true, false);
}

void DropNative(TWindow& W) {
  if (!W.Native) return;
  Backend().DestroyWindow(W.Native);
  W.Native = 0;
}

// Makes the native windows of a window and its children again (a new parent or layering).
void RemakeNatives(TWindow& W) {
  // The children's native windows go before the parent's own, and the loop further down makes them
  // again from the bottom up. When SetParent has just turned W into a child, MakeNative makes
  // nothing for it and the drawing moves into the root's pixels.
  for (const HWND c : W.Children)
    if (TWindow* child = Find(c)) DropNative(*child);
  DropNative(W);
  MakeNative(W);
  std::vector<HWND> children(W.Children.rbegin(), W.Children.rend());  // bottom first
  for (const HWND c : children)
    if (TWindow* child = Find(c)) RemakeNatives(*child);
  if (W.Native) {
    ResizePixels(W);
    if (W.Pixels) Present(W, TRegion(RECT{0, 0, W.Pixels->Width, W.Pixels->Height}));
  }
}

bool IsDescendant(HWND Ancestor, HWND Window) {
  for (const TWindow* w = Find(Window); w; w = w->Parent && w->Parent != HWND_MESSAGE ? Find(w->Parent) : nullptr)
    if (w->Parent == Ancestor) return true;
  return false;
}

bool Enabled(const TWindow& W) {
  for (const TWindow* w = &W; w; w = w->Parent && w->Parent != HWND_MESSAGE ? Find(w->Parent) : nullptr)
    if (w->Style & WS_DISABLED) return false;
  return true;
}

// Puts W into its sibling list, front being topmost, and then makes the native stack agree. After
// is one of the HWND_ markers or the sibling W goes directly under. Among top-level windows those
// with WS_EX_TOPMOST are kept before the rest by the HWND_TOP, HWND_TOPMOST and HWND_NOTOPMOST
// branches.
void Restack(TWindow& W, HWND After) {
  std::vector<HWND>& list = SiblingsOf(W);
  // Taking W out first keeps it from being listed twice and works for a window not listed yet, as
  // in CreateWindowEx.
  std::erase(list, W.Handle);
  // The place of the first window without WS_EX_TOPMOST: with topmost A and B before plain C, a
  // plain window raised to HWND_TOP lands between B and C.
  auto topmostEnd = [&] {
    return std::find_if(list.begin(), list.end(), [](HWND h) {
      const TWindow* s = Find(h);
      return !s || !(s->ExStyle & WS_EX_TOPMOST);
    });
  };
  const bool topLevel = IsTopLevelList(W);
  if (After == HWND_TOPMOST && topLevel) {
    W.ExStyle |= WS_EX_TOPMOST;
    list.insert(list.begin(), W.Handle);
  } else if (After == HWND_NOTOPMOST && topLevel) {
    W.ExStyle &= ~WS_EX_TOPMOST;
    list.insert(topmostEnd(), W.Handle);
  } else if (After == HWND_TOP || After == HWND_TOPMOST || After == HWND_NOTOPMOST) {
    // Children have no topmost group: HWND_TOPMOST and HWND_NOTOPMOST just bring a child to the
    // front and leave its style as it was.
    list.insert(topLevel && !(W.ExStyle & WS_EX_TOPMOST) ? topmostEnd() : list.begin(), W.Handle);
  } else if (After == HWND_BOTTOM) {
    list.push_back(W.Handle);
  } else {
    auto it = std::find(list.begin(), list.end(), After);
    // An After that is not a sibling, such as a window of another parent, means the top of the
    // list.
    list.insert(it == list.end() ? list.begin() : it + 1, W.Handle);
  }
  if (!W.Native) return;
  // The native stack follows: directly above the next sibling below that has a native window
  // in the same native parent (top-level windows and those in each foreign window share a
  // list here, but not their parent on the display).
  const auto me = std::find(list.begin(), list.end(), W.Handle);
  // The first of the top-level windows goes above every window of the display, other
  // clients' too (a menu above the host's window).
  if (me == list.begin() && topLevel && !W.Foreign) {
    Backend().Restack(W.Native, 0, true);
    return;
  }
  for (auto it = me + 1; it != list.end(); ++it)
    if (const TWindow* below = Find(*it); below && below->Native && below->Foreign == W.Foreign) {
      Backend().Restack(W.Native, below->Native, true);
      return;
    }
  Backend().Restack(W.Native, 0, false);
}

struct TPosition {
  RECT Rect;
  RECT Client;
  bool Activate = false;
};

// Handles count up and are not given back, so a stale handle makes lookups fail instead of naming
// a newer window.
HWND NewWindowHandle() { return NextWindow.fetch_add(1); }

}  // namespace

// Owns the windows. The TWindow objects stay in place when the map grows, so a pointer from Find
// holds until Erase; but another thread or a message handler may erase once Lock() is released, so
// code looks the handle up again after an unlocked stretch.
std::unordered_map<HWND, std::unique_ptr<TWindow>>& Windows() {
  static auto* windows = new std::unordered_map<HWND, std::unique_ptr<TWindow>>;
  return *windows;
}

std::vector<HWND>& TopLevel() {
  static auto* list = new std::vector<HWND>;
  return *list;
}

namespace {
// Under the lock: the window found last, as messages come to one window in runs.
HWND LastHandle = 0;
TWindow* LastWindow = nullptr;

void Erase(HWND Window) {
  // The cached pointer must go with the object, or Find would hand out freed memory for this
  // handle.
  if (LastHandle == Window) LastHandle = 0, LastWindow = nullptr;
  Windows().erase(Window);
}
}  // namespace

TWindow* Find(HWND Window) {
  if (Window == LastHandle && Window) return LastWindow;
  const auto it = Windows().find(Window);
  if (it == Windows().end()) return nullptr;
  LastHandle = Window, LastWindow = it->second.get();
  return LastWindow;
}

TWindow* Need(HWND Window) {
  TWindow* w = Find(Window);
  if (!w) Fail(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

// The list is chosen by W.Parent as it stands now, so W has to be erased from it before Parent
// changes, as SetParent does.
std::vector<HWND>& SiblingsOf(TWindow& W) {
  if (IsTopLevelList(W)) return TopLevel();
  TWindow* p = Find(W.Parent);
  return p ? p->Children : TopLevel();
}

// Calls itself through ClientOrigin up to the root, adding Rect and client offsets. A root at
// (100, 50) with client offset (4, 20) and a child Rect at (10, 10) give (114, 80). For a window
// inside a foreign one Rect is relative to that window, so the display is asked, and Rect is only
// the fallback.
POINT ScreenOrigin(const TWindow& W) {
  if (W.Parent && W.Parent != HWND_MESSAGE)
    if (const TWindow* p = Find(W.Parent)) {
      const POINT o = ClientOrigin(*p);
      return {o.x + W.Rect.left, o.y + W.Rect.top};
    }
  if (W.Foreign && W.Native) {
    POINT o;
    if (Backend().ScreenPosition(W.Native, o)) return o;
  }
  return {W.Rect.left, W.Rect.top};
}

POINT ClientOrigin(const TWindow& W) {
  const POINT o = ScreenOrigin(W);
  return {o.x + W.Client.left, o.y + W.Client.top};
}

RECT ScreenRect(const TWindow& W) {
  const POINT o = ScreenOrigin(W);
  return {o.x, o.y, o.x + W.Rect.right - W.Rect.left, o.y + W.Rect.bottom - W.Rect.top};
}

bool IsVisible(const TWindow& W) {
  for (const TWindow* w = &W; w; w = w->Parent && w->Parent != HWND_MESSAGE ? Find(w->Parent) : nullptr)
    if (!(w->Style & WS_VISIBLE)) return false;
  return true;
}

// Climbs only while WS_CHILD is set, so a window that has a parent but lacks that style is its own
// root. An unknown handle gives 0.
HWND Root(HWND Window) {
  const TWindow* w = Find(Window);
  while (w && w->Parent && w->Parent != HWND_MESSAGE && (w->Style & WS_CHILD)) {
    const TWindow* p = Find(w->Parent);
    if (!p) break;
    w = p;
  }
  return w ? w->Handle : 0;
}

namespace {

// Takes a window and its subtree out without sending any message, for a thread that has ended and
// can no longer run its window procedures. The list of children is copied because each nested call
// erases its window from w->Children.
void FreeSilently(HWND Window) {
  TWindow* w = Find(Window);
  if (!w) return;
  const std::vector<HWND> children = w->Children;
  for (const HWND c : children) FreeSilently(c);
  DropInputState(Window, true);
  std::erase(SiblingsOf(*w), Window);
  // UnregisterClass refuses while this count is above zero, so each way of freeing a window has to
  // lower it.
  --w->Class->Windows;
  DropTimers(Window);
  DropNative(*w);
  Erase(Window);
}

}  // namespace

void EndThread(TQueue& Q) {
  TGuard guard(Lock());
  Q.Ended = true;
  for (const std::shared_ptr<TSent>& s : Q.Sent) s->Done = true;
  Q.Sent.clear();
  Q.Posted.clear();
  Q.Input.clear();
  Q.Timers.clear();
  Q.Hooks.clear();
  std::vector<HWND> mine;
  for (const auto& [h, w] : Windows())
    if (w->Thread == Q.Thread) mine.push_back(h);
  // Handles are gathered first because FreeSilently erases from the map being walked. A window
  // already freed with its parent is simply not found.
  for (const HWND h : mine) FreeSilently(h);
  Changed();
}

// Moves, sizes, restacks, shows or hides, with the messages the system sends around it.
BOOL Position(HWND Window, HWND After, int32_t X, int32_t Y, int32_t Cx, int32_t Cy, UINT Flags, bool FromNative) {
  // wp carries the request through the call: WM_WINDOWPOSCHANGING may rewrite it, and
  // WM_WINDOWPOSCHANGED reports what was done. Messages are sent without the lock, so the window
  // is looked up again before the next use, and the call returns 0 when a handler destroyed it
  // before the change was made.
  WINDOWPOS wp{Window, After, X, Y, Cx, Cy, Flags};
  {
    TGuard guard(Lock());
    TWindow* w = Need(Window);
    if (!w) return 0;
    if (Flags & SWP_NOMOVE) wp.x = w->Rect.left, wp.y = w->Rect.top;
    if (Flags & SWP_NOSIZE) wp.cx = w->Rect.right - w->Rect.left, wp.cy = w->Rect.bottom - w->Rect.top;
    // Showing a visible window or hiding a hidden one is dropped here, so it causes no repaint, no
    // native call and no activation further down.
    if ((Flags & SWP_SHOWWINDOW) && (w->Style & WS_VISIBLE)) wp.flags &= ~SWP_SHOWWINDOW;
    if ((Flags & SWP_HIDEWINDOW) && !(w->Style & WS_VISIBLE)) wp.flags &= ~SWP_HIDEWINDOW;
  }
  if (!(wp.flags & SWP_NOSENDCHANGING)) Send(Window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  // The system's limit: sizes fit in 16 bits, as the size messages carry them.
  wp.cx = std::clamp(wp.cx, 0, kMaxSize), wp.cy = std::clamp(wp.cy, 0, kMaxSize);
  RECT oldRect, oldClient, newRect{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
  {
    TGuard guard(Lock());
    TWindow* w = Need(Window);
    if (!w) return 0;
    oldRect = w->Rect;
    oldClient = w->Client;
    // The flags are read from wp because the handler may have changed them, and the rectangle from
    // the window because it may have moved meanwhile.
    if (wp.flags & SWP_NOMOVE) OffsetRect(&newRect, oldRect.left - newRect.left, oldRect.top - newRect.top);
    if (wp.flags & SWP_NOSIZE)
      newRect.right = newRect.left + oldRect.right - oldRect.left,
      newRect.bottom = newRect.top + oldRect.bottom - oldRect.top;
  }
  const bool sized = newRect.right - newRect.left != oldRect.right - oldRect.left ||
                     newRect.bottom - newRect.top != oldRect.bottom - oldRect.top;
  // Used as it stands only when neither the size nor the frame changes; the width and height
  // differences are then zero and the client area stays as it was.
  RECT newClient{oldClient.left, oldClient.top,
                 oldClient.left + (newRect.right - newRect.left) - (oldRect.right - oldRect.left) +
                     (oldClient.right - oldClient.left),
                 oldClient.top + (newRect.bottom - newRect.top) - (oldRect.bottom - oldRect.top) +
                     (oldClient.bottom - oldClient.top)};
  if (sized || (wp.flags & SWP_FRAMECHANGED)) {
    // The handler gets the new window, old window and old client rectangles in parent coordinates
    // and turns the first into the new client area. The result is then made relative to the
    // window: a window at x 50 whose client starts at x 54 stores 4. DefWindowProc changes
    // nothing, which makes the client area the whole window.
    NCCALCSIZE_PARAMS p{};
    p.rgrc[0] = newRect;
    p.rgrc[1] = oldRect;
    p.rgrc[2] = oldClient;
    OffsetRect(&p.rgrc[2], oldRect.left, oldRect.top);
    p.lppos = &wp;
    Send(Window, WM_NCCALCSIZE, 1, reinterpret_cast<LPARAM>(&p));
    newClient = p.rgrc[0];
    OffsetRect(&newClient, -newRect.left, -newRect.top);
  }
  newClient.right = std::max(newClient.right, newClient.left);
  newClient.bottom = std::max(newClient.bottom, newClient.top);
  bool activate = false;
  {
    TGuard guard(Lock());
    TWindow* w = Need(Window);
    if (!w) return 0;
    const bool moved = newRect.left != oldRect.left || newRect.top != oldRect.top;
    w->Rect = newRect;
    w->Client = newClient;
    // These two flags let DefWindowProc leave out WM_MOVE and WM_SIZE when the client area kept
    // its place or its size.
    if (newClient.left == oldClient.left && newClient.top == oldClient.top && !moved) wp.flags |= SWP_NOCLIENTMOVE;
    if (newClient.right - newClient.left == oldClient.right - oldClient.left &&
        newClient.bottom - newClient.top == oldClient.bottom - oldClient.top)
      wp.flags |= SWP_NOCLIENTSIZE;
    const bool wasVisible = IsVisible(*w);
    if (!(wp.flags & SWP_NOZORDER)) Restack(*w, wp.hwndInsertAfter);
    const bool shown = (wp.flags & SWP_SHOWWINDOW) != 0, hidden = (wp.flags & SWP_HIDEWINDOW) != 0;
    if (shown) w->Style |= WS_VISIBLE;
    if (hidden) w->Style &= ~WS_VISIBLE;
    // A child shares its parent's pixels: what it uncovers there is painted again.
    if (TWindow* parent = w->Parent && w->Parent != HWND_MESSAGE ? Find(w->Parent) : nullptr) {
      const bool visible = IsVisible(*w);
      const bool restacked = !(wp.flags & SWP_NOZORDER);
      // SWP_NOREDRAW leaves what it uncovers in the parent alone too.
      if (wasVisible && (moved || sized || hidden || restacked) && !(wp.flags & SWP_NOREDRAW)) {
        // In the parent's client coordinates, as Rect is. A child 100 wide that moves 30 to the
        // right uncovers only the strip from 0 to 30. After a restack the whole old rectangle is
        // painted again, since siblings may now overlap it differently.
        TRegion uncovered(oldRect);
        if (visible && !restacked) uncovered.Subtract(newRect);
        InvalidateLocked(*parent, uncovered, true, true);
      }
      // The child's pixels are not carried along in the shared surface, so it is painted anew at
      // its new place. A window just shown is left to the later branch, which invalidates it too.
      if (visible && !shown && (moved || restacked) && !(wp.flags & SWP_NOREDRAW))
        InvalidateLocked(*w, TRegion(RECT{0, 0, newClient.right - newClient.left, newClient.bottom - newClient.top}),
                         true, true);
    }
    if (sized || (wp.flags & SWP_FRAMECHANGED)) {
      ResizePixels(*w);
      const UINT cls = w->Class ? w->Class->Info.style : 0;
      TRegion fresh(RECT{0, 0, newClient.right - newClient.left, newClient.bottom - newClient.top});
      // Without a redraw style only what was gained is painted: a client area going from 100x50 to
      // 120x50 invalidates x 100 to 120.
      if (!(cls & (CS_HREDRAW | CS_VREDRAW)) && !(wp.flags & SWP_FRAMECHANGED))
        fresh.Subtract(RECT{0, 0, oldClient.right - oldClient.left, oldClient.bottom - oldClient.top});
      if (!(wp.flags & SWP_NOREDRAW)) InvalidateLocked(*w, fresh, true, true);
    }
    if (shown)
      InvalidateLocked(*w, TRegion(RECT{0, 0, newClient.right - newClient.left, newClient.bottom - newClient.top}),
                       true, true);
    if ((shown || sized || (wp.flags & SWP_FRAMECHANGED)) && !(wp.flags & SWP_NOREDRAW) && HasFrame(*w))
      w->FramePending = true;
    if (w->Native && !FromNative) {
      if (sized || moved) Backend().SetBounds(w->Native, NativeBounds(*w));
      if (shown || hidden)
        Backend().Show(w->Native, shown, !(wp.flags & SWP_NOACTIVATE) && !(w->ExStyle & WS_EX_NOACTIVATE));
    }
    if (hidden) DropInputState(Window, false);
    // Worked out under the lock but done after it and after WM_WINDOWPOSCHANGED, because
    // SetActiveWindow sends messages. It refuses windows of other threads, hence the thread test.
    activate = shown && !(wp.flags & SWP_NOACTIVATE) && !(w->Style & WS_CHILD) && !(w->ExStyle & WS_EX_NOACTIVATE) &&
               !IsMessageOnly(*w) && w->Thread == GetCurrentThreadId();
    wp.x = newRect.left, wp.y = newRect.top, wp.cx = newRect.right - newRect.left, wp.cy = newRect.bottom - newRect.top;
  }
  Send(Window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  if (activate) SetActiveWindow(Window);
  return 1;
}

}  // namespace ws

using namespace ws;

// ---- classes

ATOM RegisterClass(const WNDCLASS* Class) {
  if (!Class || !Class->lpszClassName || !*Class->lpszClassName) {
    Fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  TGuard guard(Lock());
  const std::string key = Key(Class->lpszClassName);
  if (Classes().count(key)) {
    Fail(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  // The copied WNDCLASS still points at the caller's strings, so its two name pointers are turned
  // to the copies in TClass. The caller may then free its own, and the pointers GetClassInfo gives
  // out last as long as the TClass.
  auto c = std::make_shared<TClass>();
  c->Name = Class->lpszClassName;
  c->Info = *Class;
  c->MenuName = Class->lpszMenuName ? Class->lpszMenuName : "";
  c->Info.lpszClassName = c->Name.c_str();
  c->Info.lpszMenuName = c->MenuName.empty() ? nullptr : c->MenuName.c_str();
  Classes()[key] = c;
  static ATOM next = 0xC100;
  return next++;
}

BOOL UnregisterClass(const char* ClassName, uintptr_t) {
  TGuard guard(Lock());
  const auto it = Classes().find(Key(ClassName));
  if (it == Classes().end()) {
    Fail(ERROR_CLASS_DOES_NOT_EXIST);
    return 0;
  }
  if (it->second->Windows > 0) {
    Fail(ERROR_CLASS_HAS_WINDOWS);
    return 0;
  }
  Classes().erase(it);
  return 1;
}

BOOL GetClassInfo(uintptr_t, const char* ClassName, WNDCLASS* Class) {
  TGuard guard(Lock());
  const auto it = Classes().find(Key(ClassName));
  if (it == Classes().end()) {
    Fail(ERROR_CLASS_DOES_NOT_EXIST);
    return 0;
  }
  if (Class) *Class = it->second->Info;
  return 1;
}

int32_t GetClassName(HWND Window, char* Buffer, int32_t Size) {
  TGuard guard(Lock());
  const TWindow* w = Need(Window);
  if (!w || !Buffer || Size <= 0) return 0;
  const std::string& name = w->Class->Name;
  const auto n = static_cast<int32_t>(std::min<size_t>(name.size(), static_cast<size_t>(Size - 1)));
  std::memcpy(Buffer, name.data(), static_cast<size_t>(n));
  Buffer[n] = 0;
  return n;
}

ULONG_PTR GetClassLongPtr(HWND Window, int32_t Index) {
  TGuard guard(Lock());
  const TWindow* w = Need(Window);
  if (!w) return 0;
  const WNDCLASS& c = w->Class->Info;
  switch (Index) {
    case GCLP_HCURSOR: return c.hCursor;
    case GCLP_HBRBACKGROUND: return c.hbrBackground;
    case GCL_STYLE: return c.style;
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.lpfnWndProc);
    default: Fail(ERROR_INVALID_INDEX); return 0;
  }
}

// The class record is shared, so a new cursor, brush or style counts for its existing windows too.
// A new window procedure reaches only windows created later, as each copied its own into Proc.
ULONG_PTR SetClassLongPtr(HWND Window, int32_t Index, LONG_PTR Value) {
  TGuard guard(Lock());
  TWindow* w = Need(Window);
  if (!w) return 0;
  WNDCLASS& c = w->Class->Info;
  ULONG_PTR old = 0;
  switch (Index) {
    case GCLP_HCURSOR: old = c.hCursor, c.hCursor = static_cast<HCURSOR>(Value); break;
    case GCLP_HBRBACKGROUND: old = c.hbrBackground, c.hbrBackground = static_cast<HBRUSH>(Value); break;
    case GCL_STYLE: old = c.style, c.style = static_cast<UINT>(Value); break;
    case GCLP_WNDPROC:
      old = reinterpret_cast<ULONG_PTR>(c.lpfnWndProc), c.lpfnWndProc = reinterpret_cast<WNDPROC>(Value);
      break;
    default: Fail(ERROR_INVALID_INDEX); return 0;
  }
  return old;
}

// ---- creation and destruction

HWND CreateWindowEx(DWORD ExStyle, const char* ClassName, const char* WindowName, DWORD Style, int32_t X, int32_t Y,
                    int32_t Width, int32_t Height, HWND Parent, HMENU Menu, uintptr_t Instance, void* Param) {
  // Enters the window into the tables, hidden, and then sends WM_NCCREATE, WM_NCCALCSIZE,
  // WM_CREATE, WM_SIZE and WM_MOVE without the lock before it is shown. A 0 from WM_NCCREATE or a
  // -1 from WM_CREATE destroys it and gives 0. A handler may destroy it at another step, so later
  // steps look the handle up again.
  HWND handle;
  CREATESTRUCT cs{};
  {
    TGuard guard(Lock());
    const auto cls = Classes().find(Key(ClassName));
    if (cls == Classes().end()) {
      Fail(ERROR_CANNOT_FIND_WND_CLASS);
      return 0;
    }
    auto w = std::make_unique<TWindow>();
    if (Parent == HWND_MESSAGE) {
      w->Parent = HWND_MESSAGE;
    } else if (Parent && Find(Parent)) {
      if (Style & WS_CHILD) {
        w->Parent = Parent;
      } else {
        // Without WS_CHILD the given window becomes the owner, not the parent, and a child given
        // here stands for its root.
        w->Owner = Root(Parent);
      }
    } else if (Parent) {
      guard.unlock();
      const bool foreign = (Style & WS_CHILD) && Backend().IsForeignWindow(Parent);
      guard.lock();
      if (!foreign) {
        Fail(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
      }
      w->Foreign = Parent;
    } else if (Style & WS_CHILD) {
      Fail(ERROR_TLW_WITH_WSCHILD);
      return 0;
    }
    // CW_USEDEFAULT in X replaces Y as well, and in Width it replaces Height.
    if (X == CW_USEDEFAULT) X = 64, Y = 64;
    if (Width == CW_USEDEFAULT) Width = 640, Height = 480;
    Width = std::clamp(Width, 0, kMaxSize), Height = std::clamp(Height, 0, kMaxSize);
    handle = NewWindowHandle();
    w->Handle = handle;
    w->Thread = GetCurrentThreadId();
    w->Class = cls->second;
    w->Proc = cls->second->Info.lpfnWndProc;
    // WS_VISIBLE is held back until ShowWindow at the end. Were it set now, Position would take
    // the window for shown already and drop SWP_SHOWWINDOW, with its repaint and activation.
    w->Style = Style & ~WS_VISIBLE;
    w->ExStyle = ExStyle;
    w->Rect = {X, Y, X + Width, Y + Height};
    w->Client = {0, 0, Width, Height};
    w->Text = WindowName ? WindowName : "";
    w->Instance = Instance;
    w->Id = (Style & WS_CHILD) ? static_cast<LONG_PTR>(Menu) : 0;
    w->Extra.assign(static_cast<size_t>(std::max(0, cls->second->Info.cbWndExtra)), 0);
    ++cls->second->Windows;
    TWindow& ref = *w;
    Windows().emplace(handle, std::move(w));
    Own();
    Restack(ref, (ExStyle & WS_EX_TOPMOST) ? HWND_TOPMOST : HWND_TOP);
    if (!IsMessageOnly(ref)) {
      BecomeDisplayThread();
      MakeNative(ref);
      ResizePixels(ref);
      // The first Restack only entered the list, as there was no native window to move yet; this
      // one puts the new native window at its place.
      if (ref.Native) Restack(ref, (ExStyle & WS_EX_TOPMOST) ? HWND_TOPMOST : HWND_TOP);
    }
    cs = CREATESTRUCT{Param,
                      Instance,
                      Menu,
                      Parent,
                      Height,
                      Width,
                      Y,
                      X,
                      static_cast<LONG>(Style),
                      ref.Text.c_str(),
                      ref.Class->Name.c_str(),
                      ExStyle};
  }
  if (!Send(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    DestroyWindow(handle);
    return 0;
  }
  RECT client{X, Y, X + Width, Y + Height};
  // With a WParam of 0 the message carries one rectangle, in parent coordinates, that the handler
  // cuts down to the client area. With X at 10 and a returned left of 14, Client.left becomes 4.
  Send(handle, WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&client));
  {
    TGuard guard(Lock());
    TWindow* w = Find(handle);
    if (!w) return 0;
    w->Client = {client.left - X, client.top - Y, std::max(client.left, client.right) - X,
                 std::max(client.top, client.bottom) - Y};
    w->Created = true;
  }
  if (Send(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(handle);
    return 0;
  }
  RECT c{};
  GetClientRect(handle, &c);
  // WM_SIZE and WM_MOVE are sent from here because creation does not go through Position and so
  // has no WM_WINDOWPOSCHANGED to bring them.
  Send(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right, c.bottom));
  LPARAM origin;
  {
    TGuard guard(Lock());
    const TWindow* w = Find(handle);
    if (!w) return 0;
    origin = MAKELPARAM(w->Rect.left + w->Client.left, w->Rect.top + w->Client.top);
  }
  Send(handle, WM_MOVE, 0, origin);
  if (Style & WS_VISIBLE) {
    if (Style & WS_MAXIMIZE)
      ShowWindow(handle, SW_SHOWMAXIMIZED);
    else if (Style & WS_CHILD)
      ShowWindow(handle, SW_SHOWNA);
    else
      ShowWindow(handle, (ExStyle & WS_EX_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  }
  return IsWindow(handle) ? handle : 0;
}

namespace {

// Tells the parent before its children, the reverse of Free. Destroying is set on each window on
// the way, so a handler that calls DestroyWindow on one already reached gets 1 at once. A child
// that a handler destroyed before its turn is not found and is skipped.
void SendDestroy(HWND Window) {
  std::vector<HWND> children;
  {
    TGuard guard(Lock());
    TWindow* w = Find(Window);
    if (!w) return;
    w->Destroying = true;
    children = w->Children;
  }
  Send(Window, WM_DESTROY, 0, 0);
  for (const HWND c : children) SendDestroy(c);
}

// Frees from the leaves up, so WM_NCDESTROY comes to the children first and a parent is still
// there while they go. The window is looked up again after the message, because its handler may
// have removed it.
void Free(HWND Window) {
  std::vector<HWND> children;
  {
    TGuard guard(Lock());
    TWindow* w = Find(Window);
    if (!w) return;
    children = w->Children;
  }
  for (const HWND c : children) Free(c);
  Send(Window, WM_NCDESTROY, 0, 0);
  TGuard guard(Lock());
  TWindow* w = Find(Window);
  if (!w) return;
  DropInputState(Window, true);
  std::erase(SiblingsOf(*w), Window);
  --w->Class->Windows;
  DropTimers(Window);
  if (TQueue* q = QueueOf(w->Thread)) {
    std::erase_if(q->Posted, [&](const MSG& m) { return m.hwnd == Window; });
    std::erase_if(q->Input, [&](const MSG& m) { return m.hwnd == Window; });
  }
  DropNative(*w);
  Erase(Window);
}

}  // namespace

// Runs in a fixed order: owned windows, hiding, WM_DESTROY down the tree, WM_NCDESTROY and freeing
// up the tree. Only the thread that created the window may call it; Destroying makes a nested call
// for the same window return 1 without doing anything.
BOOL DestroyWindow(HWND Window) {
  std::vector<HWND> owned;
  bool visible;
  {
    TGuard guard(Lock());
    TWindow* w = Need(Window);
    if (!w) return 0;
    if (w->Thread != GetCurrentThreadId()) {
      Fail(ERROR_ACCESS_DENIED);
      return 0;
    }
    if (w->Destroying) return 1;
    w->Destroying = true;
    for (const auto& [h, other] : Windows())
      if (other->Owner == Window && !other->Destroying) owned.push_back(h);
    visible = (w->Style & WS_VISIBLE) != 0;
  }
  for (const HWND o : owned) DestroyWindow(o);
  // Hiding goes through Position while the window is still whole, so the parent repaints what it
  // covered and input state is dropped.
  if (visible)
    Position(Window, 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE, false);
  {
    TGuard guard(Lock());
    TQueue& q = Own();
    if (q.Active == Window) q.Active = 0;
  }
  SendDestroy(Window);
  Free(Window);
  return 1;
}

BOOL IsWindow(HWND Window) {
  {
    TGuard guard(Lock());
    if (Window == kDesktop || Find(Window)) return 1;
  }
  // Another client's window: the display knows them all, as the system knows every process's.
  return Window && Backend().IsForeignWindow(Window);
}

BOOL IsChild(HWND Parent, HWND Window) {
  TGuard guard(Lock());
  return IsDescendant(Parent, Window);
}

DWORD GetWindowThreadProcessId(HWND Window, DWORD* ProcessId) {
  TGuard guard(Lock());
  const TWindow* w = Need(Window);
  if (!w) return 0;
  if (ProcessId) *ProcessId = 1;
  return w->Thread;
}

// ---- window data

LONG_PTR GetWindowLongPtr(HWND Window, int32_t Index) {
  TGuard guard(Lock());
  const TWindow* w = Need(Window);
  if (!w) return 0;
  switch (Index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->Proc);
    case GWLP_HINSTANCE: return static_cast<LONG_PTR>(w->Instance);
    case GWLP_HWNDPARENT: return static_cast<LONG_PTR>(w->Parent && w->Parent != HWND_MESSAGE ? w->Parent : w->Owner);
    // Through LONG first, so that a style with the top bit set, as WS_POPUP has, is sign-extended
    // where LONG_PTR is wider.
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->Style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->ExStyle));
    case GWLP_USERDATA: return w->UserData;
    case GWLP_ID: return w->Id;
    default: break;
  }
  // The whole value must fit: 16 extra bytes and an 8-byte LONG_PTR allow indexes 0 to 8. memcpy
  // is used because an index need not be aligned.
  if (Index >= 0 && static_cast<size_t>(Index) + sizeof(LONG_PTR) <= w->Extra.size()) {
    LONG_PTR v;
    std::memcpy(&v, w->Extra.data() + Index, sizeof v);
    return v;
  }
  Fail(ERROR_INVALID_INDEX);
  return 0;
}

namespace {

// Goes to both style messages. A WM_STYLECHANGING handler may write styleNew, and SetStyle stores
// what it finds there afterwards.
struct STYLESTRUCT {
  DWORD styleOld;
  DWORD styleNew;
};

LONG_PTR SetStyle(HWND Window, int32_t Index, DWORD Value) {
  DWORD old;
  {
    TGuard guard(Lock());
    TWindow* w = Need(Window);
    if (!w) return 0;
    old = Index == GWL_STYLE ? w->Style : w->ExStyle;
  }
  STYLESTRUCT s{old, Value};
  Send(Window, WM_STYLECHANGING, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&s));
  {
    TGuard guard(Lock());
    TWindow* w = Need(Window);
    if (!w) return 0;
    if (Index == GWL_STYLE) {
      const bool wasVisible = (w->Style & WS_VISIBLE) != 0;
      w->Style = s.styleNew;
      const bool visible = (w->Style & WS_VISIBLE) != 0;
      // A WS_VISIBLE bit changed this way only shows or hides the native window; no WM_SHOWWINDOW
      // is sent and nothing is invalidated here, unlike with ShowWindow.
      if (w->Native && wasVisible != visible) Backend().Show(w->Native, visible, false);
    } else {
      const DWORD changed = w->ExStyle ^ s.styleNew;
      w->ExStyle = s.styleNew;
      if (changed & WS_EX_LAYERED) {
        w->LayeredSet = false;
        // Layering is given when a native window is made, so a change needs a new one.
        if (w->Native) RemakeNatives(*w);
      } else if ((changed & WS_EX_TRANSPARENT) && w->Native) {
        Backend().SetInputTransparent(w->Native, (w->ExStyle & WS_EX_TRANSPARENT) && (w->ExStyle & WS_EX_LAYERED));
      }
    }
  }
  Send(Window, WM_STYLECHANGED, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&s));
  return static_cast<LONG_PTR>(static_cast<LONG>(old));
}

}  // namespace

LONG_PTR SetWindowLongPtr(HWND Window, int32_t Index, LONG_PTR Value) {
  if (Index == GWL_STYLE || Index == GWL_EXSTYLE) return SetStyle(Window, Index, static_cast<DWORD>(Value));
  TGuard guard(Lock());
  TWindow* w = Need(Window);
  if (!w) return 0;
  LONG_PTR old;
  switch (Index) {
    case GWLP_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->Proc);
      // The old procedure is returned so that a subclassing caller can hand messages on to it with
      // CallWindowProc.
      w->Proc = reinterpret_cast<WNDPROC>(Value);
      return old;
    case GWLP_HINSTANCE:
      old = static_cast<LONG_PTR>(w->Instance), w->Instance = static_cast<uintptr_t>(Value);
      return old;
    case GWLP_HWNDPARENT: old = static_cast<LONG_PTR>(w->Owner), w->Owner = static_cast<HWND>(Value); return old;
    case GWLP_USERDATA: old = w->UserData, w->UserData = Value; return old;
    case GWLP_ID: old = w->Id, w->Id = Value; return old;
    default: break;
  }
  if (Index >= 0 && static_cast<size_t>(Index) + sizeof(LONG_PTR) <= w->Extra.size()) {
    std::memcpy(&old, w->Extra.data() + Index, sizeof old);
    std::memcpy(w->Extra.data() + Index, &Value, sizeof Value);
    return old;
  }
  Fail(ERROR_INVALID_INDEX);
  return 0;
}

LONG GetWindowLong(HWND Window, int32_t Index) { return static_cast<LONG>(GetWindowLongPtr(Window, Index)); }
LONG SetWindowLong(HWND Window, int32_t Index, LONG Value) {
  return static_cast<LONG>(SetWindowLongPtr(Window, Index, Value));
}

LRESULT CallWindowProc(WNDPROC Proc, HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  if (!Proc) return 0;
  return Proc(Window, Message, WParam, LParam);
}

BOOL SetWindowText(HWND Window, const char* Text) {
  return Send(Window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Text ? Text : "")) != 0;
}

int32_t GetWindowText(HWND Window, char* Buffer, int32_t Size) {
  if (!Buffer || Size <= 0) return 0;
  return static_cast<int32_t>(Send(Window, WM_GETTEXT, static_cast<WPARAM>(Size), reinterpret_cast<LPARAM>(Buffer)));
}

int32_t GetWindowTextLength(HWND Window) { return static_cast<int32_t>(Send(Window, WM_GETTEXTLENGTH, 0, 0)); }

BOOL SetProp(HWND Window, const char* Name, HANDLE Data) {
  TGuard guard(Lock());
  TWindow* w = Need(Window);
  if (!w || !Name) return 0;
  w->Props[Name] = Data;
  return 1;
}

HANDLE GetProp(HWND Window, const char* Name) {
  TGuard guard(Lock());
  const TWindow* w = Find(Window);
  if (!w || !Name) return 0;
  const auto it = w->Props.find(Name);
  return it == w->Props.end() ? 0 : it->second;
}

HANDLE RemoveProp(HWND Window, const char* Name) {
  TGuard guard(Lock());
  TWindow* w = Need(Window);
  if (!w || !Name) return 0;
  const auto it = w->Props.find(Name);
  if (it == w->Props.end()) return 0;
  const HANDLE h = it->second;
  w->Props.erase(it);
  return h;
}

// ---- relations

HWND SetParent(HWND Window, HWND Parent) {
  // Moves a window under one of ours, into a foreign window, to the message-only group or, with 0
  // or the desktop, back to the top level. Parent and Foreign are never both set: the code below
  // fills one at most. The style bits are left as they are.
  HWND previous;
  {
    TGuard guard(Lock());
    TWindow* w = Need(Window);
    if (!w) return 0;
    enum { kTop, kOurs, kForeign, kMessage } kind = kTop;
    if (Parent == HWND_MESSAGE) {
      kind = kMessage;
    } else if (Parent && Parent != kDesktop) {
      if (Find(Parent)) {
        // A window put under itself or its own descendant would make a ring, and the loops that
        // climb by Parent would not end.
        if (Parent == Window || IsDescendant(Window, Parent)) {
          Fail(ERROR_INVALID_PARAMETER);
          return 0;
        }
        kind = kOurs;
      } else {
        guard.unlock();
        const bool foreign = Backend().IsForeignWindow(Parent);
        guard.lock();
        w = Need(Window);
        if (!w) return 0;
        if (!foreign) {
          Fail(ERROR_INVALID_WINDOW_HANDLE);
          return 0;
        }
        kind = kForeign;
      }
    }
    previous = w->Parent && w->Parent != HWND_MESSAGE ? w->Parent : w->Foreign ? w->Foreign : kDesktop;
    std::erase(SiblingsOf(*w), Window);
    w->Parent = kind == kOurs ? Parent : kind == kMessage ? HWND_MESSAGE : 0;
    w->Foreign = kind == kForeign ? Parent : 0;
    Restack(*w, HWND_TOP);
    RemakeNatives(*w);
    // RemakeNatives may have made a new native window, which the Restack before it could not
    // place.
    if (w->Native) Restack(*w, HWND_TOP);
    if (IsVisible(*w))
      InvalidateLocked(*w, TRegion(RECT{0, 0, w->Client.right - w->Client.left, w->Client.bottom - w->Client.top}),
                       true, true);
  }
  return previous;
}

HWND GetParent(HWND Window) {
  TGuard guard(Lock());
  const TWindow* w = Need(Window);
  if (!w) return 0;
  if (w->Style & WS_CHILD) return w->Parent && w->Parent != HWND_MESSAGE ? w->Parent : w->Foreign;
  return w->Owner;
}

HWND GetAncestor(HWND Window, UINT Flags) {
  TGuard guard(Lock());
  const TWindow* w = Need(Window);
  if (!w) return 0;
  switch (Flags) {
    case GA_PARENT: return w->Parent && w->Parent != HWND_MESSAGE ? w->Parent : w->Foreign ? w->Foreign : kDesktop;
    case GA_ROOT: return Root(Window);
    case GA_ROOTOWNER: {
      HWND h = Root(Window);
      // Climbs by turns from a window to its root and from that root to its owner, until a root
      // has no owner: a menu owned by a dialog owned by a main window gives the main window.
      for (const TWindow* o = Find(h); o && o->Owner; o = Find(o->Owner)) h = Root(o->Owner);
      return h;
    }
    default: return 0;
  }
}

HWND GetWindow(HWND Window, UINT Command) {
  TGuard guard(Lock());
  TWindow* w = Need(Window);
  if (!w) return 0;
  if (Command == GW_CHILD) return w->Children.empty() ? 0 : w->Children.front();
  if (Command == GW_OWNER) return w->Owner;
  if (Command == GW_ENABLEDPOPUP) return 0;
  const std::vector<HWND>& list = SiblingsOf(*w);
  if (list.empty()) return 0;
  const auto me = std::find(list.begin(), list.end(), Window);
  switch (Command) {
    case GW_HWNDFIRST: return list.front();
    case GW_HWNDLAST: return list.back();
    case GW_HWNDNEXT: return me == list.end() || me + 1 == list.end() ? 0 : *(me + 1);
    case GW_HWNDPREV: return me == list.end() || me == list.begin() ? 0 : *(me - 1);
    default: Fail(ERROR_INVALID_PARAMETER); return 0;
  }
}

HWND GetTopWindow(HWND Window) {
  if (!Window || Window == kDesktop) {
    TGuard guard(Lock());
    for (const HWND h : TopLevel())
      if (const TWindow* w = Find(h); w && !IsMessageOnly(*w)) return h;
    return 0;
  }
  return GetWindow(Window, GW_CHILD);
}

HWND GetDesktopWindow() { return kDesktop; }

namespace {
// Works on copies and calls Proc without the lock, so the callback may create and destroy windows;
// those gone by their turn are passed over. The children are copied before the call, since h
// itself may not survive it. A zero from Proc ends the walk at all depths.
BOOL Enumerate(std::vector<HWND> List, WNDENUMPROC Proc, LPARAM Param, bool Deep) {
  if (!Proc) return 0;
  for (const HWND h : List) {
    std::vector<HWND> children;
    {
      TGuard guard(Lock());
      const TWindow* w = Find(h);
      if (!w) continue;
      children = w->Children;
    }
    if (!Proc(h, Param)) return 0;
    if (Deep && !Enumerate(children, Proc, Param, true)) return 0;
  }
  return 1;
}
}  // namespace

BOOL EnumChildWindows(HWND Parent, WNDENUMPROC Proc, LPARAM Param) {
  std::vector<HWND> children;
  {
    TGuard guard(Lock());
    const TWindow* w = Need(Parent);
    if (!w) return 0;
    children = w->Children;
  }
  Enumerate(children, Proc, Param, true);
  return 1;
}

BOOL EnumWindows(WNDENUMPROC Proc, LPARAM Param) {
  std::vector<HWND> list;
  {
    TGuard guard(Lock());
    for (const HWND h : TopLevel())
      if (const TWindow* w = Find(h); w && !IsMessageOnly(*w)) list.push_back(h);
  }
  Enumerate(list, Proc, Param, false);
  return 1;
}

BOOL EnumThreadWindows(DWORD ThreadId, WNDENUMPROC Proc, LPARAM Param) {
  std::vector<HWND> list;
  {
    TGuard guard(Lock());
    for (const HWND h : TopLevel())
      if (const TWindow* w = Find(h); w && w->Thread == ThreadId && !IsMessageOnly(*w)) list.push_back(h);
  }
  Enumerate(list, Proc, Param, false);
  return !list.empty();
}

// ---- showing and positions

BOOL ShowWindow(HWND Window, int32_t Command) {
  // State is read up front and changed by setState under the lock; moving and showing are left to
  // Position. The result is whether the window was visible before, not whether the call worked.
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
  auto setState = [&](bool max, bool min) {
    TGuard guard(Lock());
    if (TWindow* w = Find(Window)) {
      // Restore is taken only when leaving the normal state. A maximized window that is then
      // minimized keeps its normal rectangle there instead of the maximized one.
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
        // Dropping the two keep flags makes the saved rectangle count. SWP_STATECHANGED makes
        // DefWindowProc send WM_SIZE even when the size stays the same.
        flags = (flags & ~(SWP_NOMOVE | SWP_NOSIZE)) | SWP_FRAMECHANGED | SWP_STATECHANGED;
        x = restore.left, y = restore.top, cx = restore.right - restore.left, cy = restore.bottom - restore.top;
      }
      break;
    case SW_SHOW: flags = SWP_SHOWWINDOW | keep | (child ? SWP_NOACTIVATE : 0); break;
    case SW_SHOWMAXIMIZED: {
      setState(true, false);
      RECT area{};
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
      // A minimized window keeps WS_VISIBLE and its rectangle; only its native window is hidden,
      // further down.
      flags = SWP_SHOWWINDOW | keep | SWP_NOACTIVATE | SWP_STATECHANGED;
      break;
    default: Fail(ERROR_INVALID_PARAMETER); return 0;
  }
  if (show != wasVisible) Send(Window, WM_SHOWWINDOW, show, 0);
  Position(Window, HWND_TOP, x, y, cx, cy, flags, false);
  {
    TGuard guard(Lock());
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
  // Position works these two flags out itself. Passed in by a caller they would hold back WM_MOVE
  // and WM_SIZE.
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
// Guards the batches and the handle counter, apart from Lock(). It is not recursive, so no message
// may be sent while it is held.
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
  const HDWP batch = ++next;
  DeferBatches()[batch].reserve(static_cast<size_t>(Count));
  return batch;
}

HDWP DeferWindowPos(HDWP Batch, HWND Window, HWND InsertAfter, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                    UINT Flags) {
  const bool valid = IsWindow(Window) != 0;
  std::lock_guard<std::mutex> guard(DeferLock());
  const auto it = DeferBatches().find(Batch);
  if (it == DeferBatches().end()) {
    Fail(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!valid) {
    // One bad window throws the whole batch away, and the handle is then unknown to
    // EndDeferWindowPos.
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
    // The entries are moved out and the batch erased before they are applied, since SetWindowPos
    // sends messages whose handlers may start a batch of their own.
    list = std::move(it->second);
    DeferBatches().erase(it);
  }
  BOOL all = 1;
  // Entries are applied one by one in order; a failure is noted and the rest still run.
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
  Placement->showCmd = !(w->Style & WS_VISIBLE) ? SW_HIDE
                       : w->Maximized           ? SW_SHOWMAXIMIZED
                       : w->Minimized           ? SW_SHOWMINIMIZED
                                                : SW_SHOWNORMAL;
  Placement->ptMinPosition = {-1, -1};
  Placement->ptMaxPosition = {-1, -1};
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
    // Kept for a window that is maximized now, so that restoring it leads to this rectangle.
    // Otherwise the window is moved there at once, before ShowWindow, whose switch to maximized in
    // turn saves the rectangle the window has.
    w->Restore = r;
  }
  bool maximized;
  {
    TGuard guard(Lock());
    maximized = Find(Window) && Find(Window)->Maximized;
  }
  if (!maximized)
    SetWindowPos(Window, 0, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  if (Placement->showCmd) ShowWindow(Window, static_cast<int32_t>(Placement->showCmd));
  return 1;
}

// ---- rectangles and coordinates

BOOL GetWindowRect(HWND Window, RECT* Rect) {
  if (!Rect) return 0;
  TGuard guard(Lock());
  if (Window == kDesktop) {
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
    OffsetRect(Rect, -Rect->left, -Rect->top);
    return 1;
  }
  TGuard guard(Lock());
  // The host's window: the size the display gives its inside.
  if (SIZE size{}; !Find(Window) && Backend().ForeignWindowSize(Window, size)) {
    *Rect = {0, 0, size.cx, size.cy};
    return 1;
  }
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
    // Rect is the embedded window's place inside the foreign one: found on the screen at (500,
    // 300) with Rect at (0, 20), it puts the foreign corner at (500, 280).
    O = {p.x - w->Rect.left, p.y - w->Rect.top};
    return true;
  }
  return false;
}

// 0 and the desktop mean screen coordinates with origin (0, 0). A handle that is not ours is tried
// as a foreign window first, and Need reports the error when that fails.
bool Origin(HWND Window, POINT& O) {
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
  // From client to screen to client in one step: origins (100, 50) and (30, 20) shift each point
  // by (70, 30).
  const LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; Points && i < Count; ++i) Points[i].x += dx, Points[i].y += dy;
  // A shift of (0, 0) returns 0 just as a failure does; the cleared error lets the caller tell
  // them apart.
  SetLastError(0);
  return static_cast<int32_t>((static_cast<uint32_t>(dx) & 0xFFFF) | (static_cast<uint32_t>(dy) << 16));
}

namespace {

// The deepest window of List (topmost first) under a screen point that is visible and does not
// answer HTTRANSPARENT; SkipDisabled leaves disabled children out.
HWND HitIn(const std::vector<HWND>& List, POINT Screen, bool TopLevelList, LRESULT& Code) {
  // Walks the list from the top. What a window needs is read under the lock, WM_NCHITTEST is sent
  // without it, and the children are searched only when the point is in the client area. Code ends
  // up as the answer of the window returned.
  for (const HWND h : List) {
    std::vector<HWND> children;
    bool own;
    bool inClient;
    {
      TGuard guard(Lock());
      const TWindow* w = Find(h);
      if (!w || IsMessageOnly(*w) || !(w->Style & WS_VISIBLE) || w->Minimized) continue;
      // A disabled child is passed over, so the point goes to a sibling beneath or to the parent.
      // A disabled top-level window is still found.
      if (!TopLevelList && (w->Style & WS_DISABLED)) continue;
      const RECT r = ScreenRect(*w);
      if (!PtInRect(&r, Screen)) continue;
      if (w->Shape && !w->Shape->Contains(Screen.x - r.left, Screen.y - r.top)) continue;
      if ((w->ExStyle & WS_EX_LAYERED) && (w->ExStyle & WS_EX_TRANSPARENT)) continue;
      children = w->Children;
      own = w->Thread == GetCurrentThreadId();
      const POINT c = ClientOrigin(*w);
      inClient = Screen.x >= c.x && Screen.y >= c.y && Screen.x < c.x + (w->Client.right - w->Client.left) &&
                 Screen.y < c.y + (w->Client.bottom - w->Client.top);
    }
    // Only windows of the calling thread are asked; one of another thread counts as HTCLIENT, so
    // the search does not wait for that thread.
    const LRESULT hit = own ? Send(h, WM_NCHITTEST, 0, MAKELPARAM(Screen.x, Screen.y)) : HTCLIENT;
    if (hit == HTTRANSPARENT) continue;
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
  Code = HTNOWHERE;
  return HitIn(list, Screen, true, Code);
}

HWND WindowOfNative(TNativeWindow Native) {
  // Child windows have Native 0, so a search for 0 would match one of them.
  if (!Native) return 0;
  for (const auto& [h, w] : Windows())
    if (w->Native == Native) return h;
  return 0;
}

}  // namespace ws

// Looks at direct children only, topmost first, and compares with their Rect, which is in the same
// client coordinates. A point outside the client area gives 0, and one on no accepted child gives
// Parent.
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
  return Parent;
}

HWND ChildWindowFromPoint(HWND Parent, POINT Client) { return ChildWindowFromPointEx(Parent, Client, CWP_ALL); }

HWND RealChildWindowFromPoint(HWND Parent, POINT Client) {
  return ChildWindowFromPointEx(Parent, Client, CWP_SKIPINVISIBLE | 0x8000);
}

// ---- enabling, activation, focus

BOOL EnableWindow(HWND Window, BOOL Enable) {
  bool wasDisabled;
  bool loseFocus = false;
  {
    TGuard guard(Lock());
    TWindow* w = Need(Window);
    if (!w) return 0;
    wasDisabled = (w->Style & WS_DISABLED) != 0;
    // Already in the wanted state: no messages are sent. The result is whether the window was
    // disabled before, here and at the end.
    if (wasDisabled == !Enable) return wasDisabled;
    w->Style = Enable ? w->Style & ~WS_DISABLED : w->Style | WS_DISABLED;
    const HWND focus = Own().Focus;
    // Disabling takes the focus away from the window and from its descendants. SetFocus sends
    // messages, so it is called after the lock.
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
// One for all threads, guarded by Lock(), while each queue has its own Active. Destruction does
// not reset it, so GetForegroundWindow checks that the window still exists.
HWND Foreground = 0;
}

// Active belongs to the calling thread's queue. It is switched before the messages go out, so a
// handler that asks gets the new window and one that activates the same window again returns at
// once. The old window is told first, then the new one, and the native focus follows last.
HWND SetActiveWindow(HWND Window) {
  HWND old;
  {
    TGuard guard(Lock());
    if (Window) {
      TWindow* w = Need(Window);
      if (!w) return 0;
      if (w->Thread != GetCurrentThreadId()) {
        Fail(ERROR_ACCESS_DENIED);
        return 0;
      }
      Window = Root(Window);
    }
    TQueue& q = Own();
    old = q.Active;
    if (old == Window) return old;
    q.Active = Window;
    Foreground = Window;
  }
  if (old && IsWindow(old)) {
    Send(old, WM_NCACTIVATE, 0, 0);
    Send(old, WM_ACTIVATE, WA_INACTIVE, static_cast<LPARAM>(Window));
  }
  // WM_ACTIVATEAPP goes out only when the thread goes from no active window to one, or back, not
  // between two of its own.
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

// Checks the new window, activates its root if needed, sends WM_KILLFOCUS while Focus still names
// the old window, stores the new one and then sends WM_SETFOCUS. It returns the old focus, and 0
// also when the window is disabled or belongs to another thread.
HWND SetFocus(HWND Window) {
  HWND old;
  bool activate = false;
  HWND root = 0;
  {
    TGuard guard(Lock());
    TQueue& q = Own();
    if (Window) {
      TWindow* w = Need(Window);
      if (!w) return 0;
      if (w->Thread != GetCurrentThreadId()) {
        Fail(ERROR_ACCESS_DENIED);
        return 0;
      }
      if (!Enabled(*w)) return 0;
      root = Root(Window);
      const TWindow* r = Find(root);
      activate = r && !r->Foreign && !(r->Style & WS_CHILD) && q.Active != root && !IsMessageOnly(*r);
    }
  }
  if (activate) SetActiveWindow(root);
  {
    TGuard guard(Lock());
    // Read after the activation, since DefWindowProc answers WM_ACTIVATE by setting the focus to
    // the active window and so may already have changed it.
    old = Own().Focus;
    if (old == Window) return old;
  }
  if (old && IsWindow(old)) Send(old, WM_KILLFOCUS, static_cast<WPARAM>(Window), 0);
  {
    TGuard guard(Lock());
    // The WM_KILLFOCUS handler may have destroyed the new window; the focus is then 0.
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

// ---- touch registration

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

BOOL IsTouchWindow(HWND Window, ULONG* Flags) {
  TGuard guard(Lock());
  const TWindow* w = Find(Window);
  if (!w || !w->Touch) return 0;
  if (Flags) *Flags = w->TouchFlags;
  return 1;
}

// ---- the default window procedure

namespace {

// The parent is asked first, and a nonzero answer from it ends the matter. Otherwise the cursor
// follows from the hit code: the class cursor in the client area, a sizing cursor on the edges,
// the arrow elsewhere. Nonzero tells a calling child that the cursor is settled; the plain arrow
// returns 0.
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
  if (parent && Send(parent, WM_SETCURSOR, WParam, LParam)) return 1;
  // The hit codes are signed: HTERROR is -2 and arrives as 0xFFFE in the low word, which would not
  // match without the cast.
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
  if (!parent) return false;
  Result = Send(parent, Message, WParam, LParam);
  return true;
}

}  // namespace

// Handles what the window's own procedure passes on. It turns WM_WINDOWPOSCHANGED into WM_MOVE and
// WM_SIZE, passes wheel and context menu messages to the parent and keeps the text. It locks only
// briefly and sends its own messages without the lock.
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
      // The macros sign-extend, so points on a monitor left of or above the origin stay negative.
      const POINT p{GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)};
      const RECT r = ScreenRect(*w);
      if (!PtInRect(&r, p)) return HTNOWHERE;
      const POINT c = ClientOrigin(*w);
      const RECT client{c.x, c.y, c.x + w->Client.right - w->Client.left, c.y + w->Client.bottom - w->Client.top};
      return PtInRect(&client, p) ? HTCLIENT : HTBORDER;
    }
    case WM_SETCURSOR: return SetCursorDefault(Window, WParam, LParam);
    case WM_MOUSEACTIVATE: {
      LRESULT r = 0;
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
      // The limits hold only for top-level windows with a caption or a sizing frame, and only when
      // the size may change.
      if ((wp->flags & SWP_NOSIZE) || !(style & (WS_THICKFRAME | WS_CAPTION)) || (style & WS_CHILD)) return 0;
      MINMAXINFO mm{};
      const int32_t vw = GetSystemMetrics(SM_CXVIRTUALSCREEN), vh = GetSystemMetrics(SM_CYVIRTUALSCREEN);
      mm.ptMaxSize = {GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
      mm.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
      mm.ptMaxTrackSize = {vw, vh};
      Send(Window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
      // The upper limit is raised to at least the lower one, since std::clamp is undefined when
      // they cross: a minimum of 200 and a maximum of 100 give 200.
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
      // WM_MOVE and WM_SIZE for a Position call come from here alone, so a window procedure that
      // keeps WM_WINDOWPOSCHANGED to itself gets neither.
      if (!(wp->flags & SWP_NOCLIENTMOVE)) Send(Window, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
      if (!(wp->flags & SWP_NOCLIENTSIZE) || (wp->flags & SWP_STATECHANGED))
        Send(Window, WM_SIZE,
             maximized   ? SIZE_MAXIMIZED
             : minimized ? SIZE_MINIMIZED
                         : SIZE_RESTORED,
             MAKELPARAM(client.right - client.left, client.bottom - client.top));
      return 0;
    }
    case WM_SYSCOMMAND:
      // The low four bits do not belong to the command: 0xF063 counts as SC_CLOSE, which is
      // 0xF060.
      switch (WParam & 0xFFF0) {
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
      if (!was && w->Redraw && root && !root->Dirty.Empty()) {
        // What was drawn while redraw was off has gathered in the root's Dirty region. It is
        // copied out and cleared, then put on the display in one go.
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
        // A focus already inside the window is kept; only one elsewhere, or none, is moved to the
        // window itself.
        if (!focus || (focus != Window && !IsChild(Window, focus))) SetFocus(Window);
      }
      return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_CONTEXTMENU: {
      LRESULT r = 0;
      // Goes up one parent at a time, as long as each procedure passes it on, and ends with 0 at a
      // window without a parent.
      ToParent(Window, Message, WParam, LParam, r);
      return r;
    }
    case WM_RBUTTONUP: {
      POINT p{GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)};
      ClientToScreen(Window, &p);
      // WM_CONTEXTMENU carries screen coordinates, while WM_RBUTTONUP came with client ones.
      Send(Window, WM_CONTEXTMENU, Window, MAKELPARAM(p.x, p.y));
      return 0;
    }
    case WM_UNICHAR:
      if (WParam == UNICODE_NOCHAR) return 1;
      if (WParam >= 0x10000) {
        // WM_CHAR holds one UTF-16 unit, so U+1F600 goes out as 0xD83D and then 0xDE00.
        Send(Window, WM_CHAR, 0xD800 + ((WParam - 0x10000) >> 10), LParam);
        Send(Window, WM_CHAR, 0xDC00 + ((WParam - 0x10000) & 0x3FF), LParam);
      } else {
        Send(Window, WM_CHAR, WParam, LParam);
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Nothing is drawn, but the pair clears the update region; without it WM_PAINT would keep
      // coming back.
      BeginPaint(Window, &ps);
      EndPaint(Window, &ps);
      return 0;
    }
    case WM_CANCELMODE: {
      if (GetCapture() == Window) ReleaseCapture();
      return 0;
    }
    // Whoever does not process the message passes the handle here, and it is closed so that it
    // does not leak.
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
