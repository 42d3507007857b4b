// The window tree: handles, the lookup, the z-order and native windows beneath top-level
// and embedded windows, and moving and sizing (Position).
#include "os/WindowTree.h"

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

}  // namespace

// Keeps the window records by handle, the z-order lists with the topmost window first, and the
// native windows that follow them. A child's Rect counts from its parent's client area, while
// Client counts from the window's own corner. Most functions here take no lock and hand out plain
// pointers into the table, so they belong under the caller's guard. EndThread and Position take
// the lock themselves; Position releases it around each message and looks the window up again
// afterwards, since a handler may have destroyed it.
std::map<std::string, std::shared_ptr<TClass>>& Classes() {
  // Allocated once and never freed, so the table stays usable while other static objects are being
  // destroyed.
  static auto* classes = new std::map<std::string, std::shared_ptr<TClass>>;
  return *classes;
}

std::string Key(const char* Name) {
  std::string key(Name ? Name : "");
  // "Edit" and "EDIT" both become "edit". The cast to unsigned char is needed because tolower is
  // undefined for negative char values.
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

bool IsMessageOnly(const TWindow& W) { return W.Parent == HWND_MESSAGE; }

// Message-only windows share one sibling list with the top-level windows, though they never get a
// native window.
bool IsTopLevelList(const TWindow& W) { return W.Parent == 0 || W.Parent == HWND_MESSAGE; }

// Where the native window lies, relative to its native parent.
RECT NativeBounds(const TWindow& W) {
  // Rect counts from the parent's client area but native positions count from the parent's corner,
  // so the client offset is added. With a parent Client at (4, 23), a Rect at (10, 10) becomes
  // (14, 33).
  RECT r = W.Rect;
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
  // A window that already has a native one is left alone, so a rebuild has to go through
  // DropNative first.
  if (IsMessageOnly(W) || W.Native || W.Parent) return;
  TNativeWindowDesc d;
  d.Bounds = NativeBounds(W);
  d.Parent = NativeParent(W);
  d.Popup = (W.Style & WS_POPUP) != 0 || (W.ExStyle & WS_EX_TOOLWINDOW) != 0;
  d.ToolWindow = (W.ExStyle & WS_EX_TOOLWINDOW) != 0;
  d.NoActivate = (W.ExStyle & WS_EX_NOACTIVATE) != 0;
  d.Layered = (W.ExStyle & WS_EX_LAYERED) != 0;
  // WS_EX_TRANSPARENT lets input through only together with WS_EX_LAYERED.
  d.InputTransparent = (W.ExStyle & WS_EX_TRANSPARENT) != 0 && d.Layered;
  d.Title = W.Text;
  W.Native = Backend().CreateWindow(d);
  // An embedded window is created first and then moved into its foreign window, before Show, so
  // that it does not appear on the desktop in between.
  if (W.Foreign) Backend().Reparent(W.Native, 0, W.Foreign, {W.Rect.left, W.Rect.top});
  if (W.Native && (W.Style & WS_VISIBLE)) Backend().Show(W.Native, true, false);
}

void DropNative(TWindow& W) {
  if (!W.Native) return;
  Backend().DestroyWindow(W.Native);
  // Cleared because MakeNative takes a nonzero Native as a reason to do nothing.
  W.Native = 0;
}

// Makes the native windows of a window and its children again (a new parent or layering).
void RemakeNatives(TWindow& W) {
  // Native windows of the direct children go before that of their parent; deeper levels are
  // dropped as the recursion below reaches them.
  for (const HWND c : W.Children)
    if (TWindow* child = Find(c)) DropNative(*child);
  DropNative(W);
  MakeNative(W);
  // Children runs topmost first, so it is walked backwards: each new native window lands above the
  // ones made before it. The copy also keeps the walk independent of the list.
  std::vector<HWND> children(W.Children.rbegin(), W.Children.rend());  // bottom first
  for (const HWND c : children)
    if (TWindow* child = Find(c)) RemakeNatives(*child);
  // A new native window starts without content, so the whole picture is presented again.
  if (W.Native) {
    ResizePixels(W);
    if (W.Pixels) Present(W, TRegion(RECT{0, 0, W.Pixels->Width, W.Pixels->Height}));
  }
}

// Compares the parent links on the way up, so a window is not its own descendant. An unknown
// Window gives false.
bool IsDescendant(HWND Ancestor, HWND Window) {
  for (const TWindow* w = Find(Window); w; w = w->Parent && w->Parent != HWND_MESSAGE ? Find(w->Parent) : nullptr)
    if (w->Parent == Ancestor) return true;
  return false;
}

// One disabled ancestor is enough to disable a window, whatever its own style says.
bool Enabled(const TWindow& W) {
  for (const TWindow* w = &W; w; w = w->Parent && w->Parent != HWND_MESSAGE ? Find(w->Parent) : nullptr)
    if (w->Style & WS_DISABLED) return false;
  return true;
}

// Keeps the topmost windows together at the front of the list. With {A, B, C} and only A topmost,
// HWND_TOP for C gives {A, C, B}, while HWND_TOPMOST marks C and gives {C, A, B}.
void Restack(TWindow& W, HWND After) {
  std::vector<HWND>& list = SiblingsOf(W);
  // W leaves the list first, so the places searched for below do not count W itself.
  std::erase(list, W.Handle);
  // The first place behind the topmost group, or the end of the list when all are topmost.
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
    // Children know no topmost group: for them all three values mean the front of the list, and
    // the style stays as it is.
    list.insert(topLevel && !(W.ExStyle & WS_EX_TOPMOST) ? topmostEnd() : list.begin(), W.Handle);
  } else if (After == HWND_BOTTOM) {
    list.push_back(W.Handle);
  } else {
    auto it = std::find(list.begin(), list.end(), After);
    // W goes directly beneath After. When After is not among the siblings, W goes to the front.
    list.insert(it == list.end() ? list.begin() : it + 1, W.Handle);
  }
  // Without a native window the list alone decides the order.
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
  // Siblings without a native window, or in another foreign window, are skipped, as the backend
  // could not place W relative to them.
  for (auto it = me + 1; it != list.end(); ++it)
    if (const TWindow* below = Find(*it); below && below->Native && below->Foreign == W.Foreign) {
      Backend().Restack(W.Native, below->Native, true);
      return;
    }
  // Nothing comparable lies below, so W goes to the bottom of the native stack.
  Backend().Restack(W.Native, 0, false);
}

// The counter is atomic, so a handle can be taken without the lock. It starts above kDesktop and
// so does not meet the desktop's handle.
HWND NewWindowHandle() { return NextWindow.fetch_add(1); }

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
// Belongs to LastHandle; both must change together, or Find would return the record of another
// window.
TWindow* LastWindow = nullptr;
}  // namespace

// Records have to be removed through here: erasing from Windows() directly would leave Find
// returning a freed record.
void Erase(HWND Window) {
  if (LastHandle == Window) LastHandle = 0, LastWindow = nullptr;
  Windows().erase(Window);
}

TWindow* Find(HWND Window) {
  // LastHandle 0 means that nothing is remembered, so handle 0 must not match it.
  if (Window == LastHandle && Window) return LastWindow;
  const auto it = Windows().find(Window);
  if (it == Windows().end()) return nullptr;
  // The map holds unique_ptrs, so the remembered record keeps its address when the map grows.
  // Misses are not remembered.
  LastHandle = Window, LastWindow = it->second.get();
  return LastWindow;
}

TWindow* Need(HWND Window) {
  TWindow* w = Find(Window);
  if (!w) Fail(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

// Null stands for two cases, told apart by the error: no such window, or a window of another
// thread.
TWindow* NeedOwn(HWND Window) {
  TWindow* w = Need(Window);
  if (w && w->Thread != GetCurrentThreadId()) {
    Fail(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return w;
}

// Always yields a list: a child whose parent's record is gone falls back to the top-level one. The
// reference into a parent's Children lasts only as long as that parent.
std::vector<HWND>& SiblingsOf(TWindow& W) {
  if (IsTopLevelList(W)) return TopLevel();
  TWindow* p = Find(W.Parent);
  return p ? p->Children : TopLevel();
}

POINT ScreenOrigin(const TWindow& W) {
  // Climbs to the root in turns with ClientOrigin. With a root at (100, 50) whose Client starts at
  // (4, 23), a child at (10, 10) gets (114, 83).
  if (W.Parent && W.Parent != HWND_MESSAGE)
    if (const TWindow* p = Find(W.Parent)) {
      const POINT o = ClientOrigin(*p);
      return {o.x + W.Rect.left, o.y + W.Rect.top};
    }
  // An embedded window's Rect counts from the foreign window, so its place on the screen has to
  // come from the backend; Rect serves only when that fails.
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

// A window counts as visible only when its ancestors carry WS_VISIBLE too, so hiding a parent
// hides the subtree without touching the children's styles.
bool IsVisible(const TWindow& W) {
  for (const TWindow* w = &W; w; w = w->Parent && w->Parent != HWND_MESSAGE ? Find(w->Parent) : nullptr)
    if (!(w->Style & WS_VISIBLE)) return false;
  return true;
}

HWND Root(HWND Window) {
  const TWindow* w = Find(Window);
  // The climb ends at the first window without WS_CHILD, even if that one has a parent. An unknown
  // handle gives 0.
  while (w && w->Parent && w->Parent != HWND_MESSAGE && (w->Style & WS_CHILD)) {
    const TWindow* p = Find(w->Parent);
    if (!p) break;
    w = p;
  }
  return w ? w->Handle : 0;
}

namespace {

// Frees a window and its subtree without sending any message, for a thread that can no longer
// answer one.
void FreeSilently(HWND Window) {
  TWindow* w = Find(Window);
  if (!w) return;
  // A copy, because each freed child removes itself from this very list.
  const std::vector<HWND> children = w->Children;
  for (const HWND c : children) FreeSilently(c);
  DropInputState(Window, true);
  // The sibling list is found through the record and its parent, so this has to come before Erase,
  // after which w is no longer valid.
  std::erase(SiblingsOf(*w), Window);
  --w->Class->Windows;
  DropTimers(Window);
  DropNative(*w);
  Erase(Window);
}

}  // namespace

void EndThread(TQueue& Q) {
  TGuard guard(Lock());
  Q.Ended = true;
  // Marked done before the list lets go of them, so that a sender still holding one does not wait
  // for an ended thread; Changed follows once the cleanup is complete.
  for (const std::shared_ptr<TSent>& s : Q.Sent) s->Done = true;
  Q.Sent.clear();
  Q.Posted.clear();
  Q.Input.clear();
  Q.Timers.clear();
  Q.Hooks.clear();
  // Collected first, as freeing would invalidate the iteration over the map. A child freed along
  // with its parent is met again here, and FreeSilently then finds nothing.
  std::vector<HWND> mine;
  for (const auto& [h, w] : Windows())
    if (w->Thread == Q.Thread) mine.push_back(h);
  for (const HWND h : mine) FreeSilently(h);
  Changed();
}

// Moves, sizes, restacks, shows or hides, with the messages the system sends around it.
BOOL Position(HWND Window, HWND After, int32_t X, int32_t Y, int32_t Cx, int32_t Cy, UINT Flags, bool FromNative) {
  // The window's handlers get a pointer to this structure and may change it, so from the first
  // message on wp counts, not the arguments.
  WINDOWPOS wp{Window, After, X, Y, Cx, Cy, Flags};
  {
    TGuard guard(Lock());
    TWindow* w = Need(Window);
    if (!w) return 0;
    // Fills in the current values, so that handlers read real coordinates even where the flags say
    // to ignore them.
    if (Flags & SWP_NOMOVE) wp.x = w->Rect.left, wp.y = w->Rect.top;
    if (Flags & SWP_NOSIZE) wp.cx = w->Rect.right - w->Rect.left, wp.cy = w->Rect.bottom - w->Rect.top;
    // Showing a visible window or hiding a hidden one is no change, so the flag goes, and with it
    // the repaint and activation further down.
    if ((Flags & SWP_SHOWWINDOW) && (w->Style & WS_VISIBLE)) wp.flags &= ~SWP_SHOWWINDOW;
    if ((Flags & SWP_HIDEWINDOW) && !(w->Style & WS_VISIBLE)) wp.flags &= ~SWP_HIDEWINDOW;
  }
  // Sent without this function's guard. The handler may move, resize or destroy the window, so
  // everything is read anew below.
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
    // Checked again since the handler may have set the flag or moved the window. With the old left
    // at 30 and wp.x at 50, the rectangle is shifted back by 20 and keeps its new size.
    if (wp.flags & SWP_NOMOVE) OffsetRect(&newRect, oldRect.left - newRect.left, oldRect.top - newRect.top);
    if (wp.flags & SWP_NOSIZE)
      newRect.right = newRect.left + oldRect.right - oldRect.left,
      newRect.bottom = newRect.top + oldRect.bottom - oldRect.top;
  }
  const bool sized = newRect.right - newRect.left != oldRect.right - oldRect.left ||
                     newRect.bottom - newRect.top != oldRect.bottom - oldRect.top;
  // By default the client area grows by as much as the window: from 200 to 260 wide, a client
  // width of 190 becomes 250.
  RECT newClient{oldClient.left, oldClient.top,
                 oldClient.left + (newRect.right - newRect.left) - (oldRect.right - oldRect.left) +
                     (oldClient.right - oldClient.left),
                 oldClient.top + (newRect.bottom - newRect.top) - (oldRect.bottom - oldRect.top) +
                     (oldClient.bottom - oldClient.top)};
  // The handler gets the new window, old window and old client rectangles in the parent's
  // coordinates, and leaves the new client rectangle in the first.
  if (sized || (wp.flags & SWP_FRAMECHANGED)) {
    NCCALCSIZE_PARAMS p{};
    p.rgrc[0] = newRect;
    p.rgrc[1] = oldRect;
    p.rgrc[2] = oldClient;
    OffsetRect(&p.rgrc[2], oldRect.left, oldRect.top);
    p.lppos = &wp;
    Send(Window, WM_NCCALCSIZE, 1, reinterpret_cast<LPARAM>(&p));
    newClient = p.rgrc[0];
    // Back to the window's own corner: for a window at (100, 50), an answer starting at (104, 73)
    // gives a Client at (4, 23).
    OffsetRect(&newClient, -newRect.left, -newRect.top);
  }
  // A frame wider than the window leaves an empty client area, not one of negative size.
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
    if (newClient.left == oldClient.left && newClient.top == oldClient.top && !moved) wp.flags |= SWP_NOCLIENTMOVE;
    if (newClient.right - newClient.left == oldClient.right - oldClient.left &&
        newClient.bottom - newClient.top == oldClient.bottom - oldClient.top)
      wp.flags |= SWP_NOCLIENTSIZE;
    // Taken before the styles change, as only a window that was visible can uncover something.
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
        TRegion uncovered(oldRect);
        // A child moved from 0..100 to 30..130 uncovers just 0..30. After a restack siblings may
        // show within the new place as well, so the whole old rectangle stays in.
        if (visible && !restacked) uncovered.Subtract(newRect);
        InvalidateLocked(*parent, uncovered, true, true);
      }
      if (visible && !shown && (moved || restacked) && !(wp.flags & SWP_NOREDRAW))
        InvalidateLocked(*w, TRegion(RECT{0, 0, newClient.right - newClient.left, newClient.bottom - newClient.top}),
                         true, true);
    }
    if (sized || (wp.flags & SWP_FRAMECHANGED)) {
      ResizePixels(*w);
      const UINT cls = w->Class ? w->Class->Info.style : 0;
      TRegion fresh(RECT{0, 0, newClient.right - newClient.left, newClient.bottom - newClient.top});
      // Unless the class redraws on sizing, only the added part is painted: from 100 to 120 wide,
      // the strip 100..120.
      if (!(cls & (CS_HREDRAW | CS_VREDRAW)) && !(wp.flags & SWP_FRAMECHANGED))
        fresh.Subtract(RECT{0, 0, oldClient.right - oldClient.left, oldClient.bottom - oldClient.top});
      if (!(wp.flags & SWP_NOREDRAW)) InvalidateLocked(*w, fresh, true, true);
    }
    if (shown)
      InvalidateLocked(*w, TRegion(RECT{0, 0, newClient.right - newClient.left, newClient.bottom - newClient.top}),
                       true, true);
    if ((shown || sized || (wp.flags & SWP_FRAMECHANGED)) && !(wp.flags & SWP_NOREDRAW) && HasFrame(*w))
      w->FramePending = true;
    // With FromNative the backend already has these bounds, so they are not sent back to it.
    if (w->Native && !FromNative) {
      if (sized || moved) Backend().SetBounds(w->Native, NativeBounds(*w));
      if (shown || hidden)
        Backend().Show(w->Native, shown, !(wp.flags & SWP_NOACTIVATE) && !(w->ExStyle & WS_EX_NOACTIVATE));
    }
    if (hidden) DropInputState(Window, false);
    // Decided here under the lock but carried out after WM_WINDOWPOSCHANGED, as activation needs
    // the new state in place.
    activate = shown && !(wp.flags & SWP_NOACTIVATE) && !(w->Style & WS_CHILD) && !(w->ExStyle & WS_EX_NOACTIVATE) &&
               !IsMessageOnly(*w) && w->Thread == GetCurrentThreadId();
    // Handlers of the last message see the final rectangle, whatever was asked for.
    wp.x = newRect.left, wp.y = newRect.top, wp.cx = newRect.right - newRect.left, wp.cy = newRect.bottom - newRect.top;
  }
  Send(Window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  if (activate) SetActiveWindow(Window);
  return 1;
}

}  // namespace ws

}  // namespace os
