// What a window holds: its styles, procedure, words, properties, text.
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

// Reads and writes the data kept with each window: procedure, styles, user value, extra bytes,
// properties and text. Most values are swapped directly under the lock. A style change instead
// goes through SetStyle, which sends messages around it and keeps the native window in step. Text
// is not touched here at all: the text functions send messages, so the window's procedure decides
// what is stored or answered.
LONG_PTR GetWindowLongPtr(HWND Window, int32_t Index) {
  TGuard guard(Lock());
  const TWindow* w = Need(Window);
  if (!w) return 0;
  switch (Index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->Proc);
    case GWLP_HINSTANCE: return static_cast<LONG_PTR>(w->Instance);
    // A message-only window does not report HWND_MESSAGE as its parent; it answers its owner field
    // instead.
    case GWLP_HWNDPARENT: return static_cast<LONG_PTR>(w->Parent && w->Parent != HWND_MESSAGE ? w->Parent : w->Owner);
    // Going through LONG extends the sign, so a style with WS_POPUP (0x80000000) reads as a
    // negative number.
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->Style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->ExStyle));
    case GWLP_USERDATA: return w->UserData;
    case GWLP_ID: return w->Id;
    default: break;
  }
  // The whole value must fit: with an 8-byte LONG_PTR and 16 extra bytes, index 8 is the last one
  // accepted. The copy goes through memcpy because the index need not be aligned.
  if (Index >= 0 && static_cast<size_t>(Index) + sizeof(LONG_PTR) <= w->Extra.size()) {
    LONG_PTR v;
    std::memcpy(&v, w->Extra.data() + Index, sizeof v);
    return v;
  }
  Fail(ERROR_INVALID_INDEX);
  return 0;
}

namespace {

struct STYLESTRUCT {
  DWORD styleOld;
  DWORD styleNew;
};

// Applies s.styleNew as it stands after WM_STYLECHANGING, so the handler can alter or veto bits.
// The window is looked up again because that handler may have destroyed it.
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
      // Flipping WS_VISIBLE this way shows or hides the native window directly, without going
      // through ShowWindow and its messages.
      if (w->Native && wasVisible != visible) Backend().Show(w->Native, visible, false);
    } else {
      // The XOR leaves just the flipped bits: 0x00080020 to 0x00000020 gives 0x00080000, so only
      // the layered branch runs.
      const DWORD changed = w->ExStyle ^ s.styleNew;
      w->ExStyle = s.styleNew;
      if (changed & WS_EX_LAYERED) {
        w->LayeredSet = false;
        if (w->Native) RemakeNatives(*w);
      } else if ((changed & WS_EX_TRANSPARENT) && w->Native) {
        // Input passes through only while both WS_EX_TRANSPARENT and WS_EX_LAYERED are set.
        Backend().SetInputTransparent(w->Native, (w->ExStyle & WS_EX_TRANSPARENT) && (w->ExStyle & WS_EX_LAYERED));
      }
    }
  }
  Send(Window, WM_STYLECHANGED, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&s));
  return static_cast<LONG_PTR>(static_cast<LONG>(old));
}

}  // namespace

LONG_PTR SetWindowLongPtr(HWND Window, int32_t Index, LONG_PTR Value) {
  // Branches off before the lock is taken, as SetStyle sends messages and locks for itself.
  if (Index == GWL_STYLE || Index == GWL_EXSTYLE) return SetStyle(Window, Index, static_cast<DWORD>(Value));
  TGuard guard(Lock());
  TWindow* w = Need(Window);
  if (!w) return 0;
  LONG_PTR old;
  switch (Index) {
    case GWLP_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->Proc);
      // The old procedure is answered so that a subclass can pass messages on to it with
      // CallWindowProc.
      w->Proc = reinterpret_cast<WNDPROC>(Value);
      return old;
    case GWLP_HINSTANCE:
      old = static_cast<LONG_PTR>(w->Instance), w->Instance = static_cast<uintptr_t>(Value);
      return old;
    // Changes the owner only; a child's parent is changed with SetParent.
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

// Keeps the low 32 bits only, so pointers need GetWindowLongPtr where they are wider.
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
  // Without a usable buffer nothing is sent and the answer is 0.
  if (!Buffer || Size <= 0) return 0;
  return static_cast<int32_t>(Send(Window, WM_GETTEXT, static_cast<WPARAM>(Size), reinterpret_cast<LPARAM>(Buffer)));
}

int32_t GetWindowTextLength(HWND Window) { return static_cast<int32_t>(Send(Window, WM_GETTEXTLENGTH, 0, 0)); }

BOOL SetProp(HWND Window, const char* Name, HANDLE Data) {
  TGuard guard(Lock());
  TWindow* w = Need(Window);
  if (!w || !Name) return 0;
  // A second call with the same name replaces the earlier value.
  w->Props[Name] = Data;
  return 1;
}

HANDLE GetProp(HWND Window, const char* Name) {
  TGuard guard(Lock());
  const TWindow* w = Find(Window);
  if (!w || !Name) return 0;
  const auto it = w->Props.find(Name);
  // A missing property and a stored 0 look the same to the caller.
  return it == w->Props.end() ? 0 : it->second;
}

HANDLE RemoveProp(HWND Window, const char* Name) {
  TGuard guard(Lock());
  TWindow* w = Need(Window);
  if (!w || !Name) return 0;
  const auto it = w->Props.find(Name);
  if (it == w->Props.end()) return 0;
  const HANDLE h = it->second;
  // Only the entry is removed; whatever the handle refers to stays with the caller.
  w->Props.erase(it);
  return h;
}

}  // namespace os
