// Parents, owners, children and the desktop.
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

// Changes a window's parent and answers questions about parents, owners, siblings and children. A
// window is linked in two ways: Parent or Foreign says where it lives, and Owner is a separate tie
// that GetParent and GA_ROOTOWNER follow. Sibling lists run topmost first, which gives GetWindow
// and GetTopWindow their order. The enumerations copy their starting list under the lock and hand
// it to Enumerate, which runs the callback with the lock released.
HWND SetParent(HWND Window, HWND Parent) {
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
        // A window placed inside itself or its own descendant would make a cycle in the tree.
        if (Parent == Window || IsDescendant(Window, Parent)) {
          Fail(ERROR_INVALID_PARAMETER);
          return 0;
        }
        kind = kOurs;
      } else {
        guard.unlock();
        const bool foreign = Backend().IsForeignWindow(Parent);
        guard.lock();
        // The window may have been destroyed while the lock was released, so the old pointer
        // cannot be used.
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
    // Done while Parent and Foreign still describe the old place; after they change, SiblingsOf
    // would look in the wrong list.
    std::erase(SiblingsOf(*w), Window);
    w->Parent = kind == kOurs ? Parent : kind == kMessage ? HWND_MESSAGE : 0;
    w->Foreign = kind == kForeign ? Parent : 0;
    Restack(*w, HWND_TOP);
    RemakeNatives(*w);
    // The stacking is applied again because the native window may have been made anew just above.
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
  // A message-only child has no parent to report, so its HWND_MESSAGE marker is not returned.
  if (w->Style & WS_CHILD) return w->Parent && w->Parent != HWND_MESSAGE ? w->Parent : w->Foreign;
  return w->Owner;
}

HWND GetAncestor(HWND Window, UINT Flags) {
  TGuard guard(Lock());
  const TWindow* w = Need(Window);
  if (!w) return 0;
  switch (Flags) {
    // Unlike GetParent, this ignores the owner and falls back to the desktop.
    case GA_PARENT: return w->Parent && w->Parent != HWND_MESSAGE ? w->Parent : w->Foreign ? w->Foreign : kDesktop;
    case GA_ROOT: return Root(Window);
    case GA_ROOTOWNER: {
      HWND h = Root(Window);
      // For a button in a dialog owned by a main window, Root gives the dialog, the loop steps to
      // the main window and ends there, as that has no owner.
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
  // The window may be absent from the list, so the next and previous cases test for end before
  // they step.
  const auto me = std::find(list.begin(), list.end(), Window);
  switch (Command) {
    case GW_HWNDFIRST: return list.front();
    case GW_HWNDLAST: return list.back();
    // Next means lower in the stacking order: in a list A, B, C the next of B is C and the
    // previous is A.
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
BOOL Enumerate(std::vector<HWND> List, WNDENUMPROC Proc, LPARAM Param, bool Deep) {
  if (!Proc) return 0;
  // Visits a window before its descendants: A with child A1, then B, gives A, A1, B. A zero from
  // the callback ends the walk at all depths.
  for (const HWND h : List) {
    std::vector<HWND> children;
    {
      TGuard guard(Lock());
      const TWindow* w = Find(h);
      // A callback may have destroyed this window since the list was copied.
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
  // The result is 1 even when the callback stopped the walk early.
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
  // Tells whether the thread had any window to list, whatever the callback answered.
  return !list.empty();
}

}  // namespace os
