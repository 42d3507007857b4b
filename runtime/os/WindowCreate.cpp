// Creating and destroying windows.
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

// Builds a window in the shared table, walks it through its creation messages, and takes it down
// again. The lock is held while the table changes and released before a message is sent, because a
// procedure may call back in or destroy the window. For that reason the code keeps handles, not
// pointers, across messages and looks the window up again afterwards. A refused creation goes
// through DestroyWindow, the same path as a normal end.
HWND CreateWindowEx(DWORD ExStyle, const char* ClassName, const char* WindowName, DWORD Style, int32_t X, int32_t Y,
                    int32_t Width, int32_t Height, HWND Parent, HMENU Menu, uintptr_t Instance, void* Param) {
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
        // Without WS_CHILD the given parent becomes an owner, and the owner is the root of that
        // parent, not the parent itself.
        w->Owner = Root(Parent);
      }
    } else if (Parent) {
      guard.unlock();
      // A handle missing from the table is accepted only for WS_CHILD and only when the backend
      // knows it as a foreign window. The lock is released for the question.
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
    // A default X or Width replaces its partner too: CW_USEDEFAULT with Height 100 still gives 640
    // × 480.
    if (X == CW_USEDEFAULT) X = 64, Y = 64;
    if (Width == CW_USEDEFAULT) Width = 640, Height = 480;
    Width = std::clamp(Width, 0, kMaxSize), Height = std::clamp(Height, 0, kMaxSize);
    handle = NewWindowHandle();
    w->Handle = handle;
    w->Thread = GetCurrentThreadId();
    w->Class = cls->second;
    w->Proc = cls->second->Info.lpfnWndProc;
    // WS_VISIBLE is held back until the ShowWindow at the end, so the window is not marked visible
    // before its procedure has handled WM_CREATE. The CREATESTRUCT still carries the full style.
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
      // The first Restack ran before a native window existed, so the order is applied again now
      // that there is one.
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
  // With wParam 0 the message carries a plain RECT: the window rectangle goes in and the client
  // rectangle comes back. Client is stored relative to the window: for X 10, Y 20 an answer of
  // {14, 44, 206, 116} becomes {4, 24, 196, 96}.
  RECT client{X, Y, X + Width, Y + Height};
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
  // Read again, as the WM_CREATE handler may have resized the window.
  RECT c{};
  GetClientRect(handle, &c);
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

// Sends WM_DESTROY from the top down. The children are copied first because handlers may change
// the list; one that is gone by its turn is skipped.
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

// Sends WM_NCDESTROY from the bottom up and then removes the window. For A with child B the whole
// order is WM_DESTROY to A, B, then WM_NCDESTROY to B, A.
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
    // Messages still waiting for the window are dropped, so none is delivered to a dead handle.
    std::erase_if(q->Posted, [&](const MSG& m) { return m.hwnd == Window; });
    std::erase_if(q->Input, [&](const MSG& m) { return m.hwnd == Window; });
  }
  DropNative(*w);
  Erase(Window);
}

}  // namespace

BOOL DestroyWindow(HWND Window) {
  std::vector<HWND> owned;
  bool visible;
  {
    TGuard guard(Lock());
    TWindow* w = NeedOwn(Window);
    if (!w) return 0;
    // A handler that calls DestroyWindow again during the teardown gets success and starts nothing
    // twice.
    if (w->Destroying) return 1;
    w->Destroying = true;
    // Owned windows are only collected here and destroyed once the lock is released, since that
    // sends messages.
    for (const auto& [h, other] : Windows())
      if (other->Owner == Window && !other->Destroying) owned.push_back(h);
    visible = (w->Style & WS_VISIBLE) != 0;
  }
  for (const HWND o : owned) DestroyWindow(o);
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

}  // namespace os
