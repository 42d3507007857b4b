// Window classes: registering, finding, unregistering.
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

// Keeps the table of window classes, looked up by a key made from the class name, and reads or
// changes the class of a given window. Registering stores one shared record per class, and
// CreateWindowEx gives each new window that same record, so a change made through one window is
// seen through its siblings of the class. The functions hold Lock() while they touch the table or
// a record.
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
  auto c = std::make_shared<TClass>();
  c->Name = Class->lpszClassName;
  c->Info = *Class;
  c->MenuName = Class->lpszMenuName ? Class->lpszMenuName : "";
  // Info is pointed at the record's own strings, so the caller's buffers may go away after the
  // call. Name and MenuName must not change from here on.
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
  // CreateWindowEx raises this count and Free lowers it after WM_NCDESTROY, so a window still
  // being destroyed keeps its class registered.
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
  // One byte is kept for the terminator: with Size 5, "Button" gives "Butt" and the answer 4.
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

// A new GCLP_WNDPROC reaches only windows created later, since each window copies the procedure
// when it is made.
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

}  // namespace os
