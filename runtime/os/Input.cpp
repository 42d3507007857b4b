// Native events become messages here, in one place; capture, cursors, key state and touch.
#include "os/Input.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>
#include <cstdlib>
#include <cstring>
#include <string>

#include "os/Debug.h"
#include "os/Display.h"
#include "os/Gdi.h"
#include "os/GdiObjects.h"
#include "os/WindowSystem.h"

namespace os {

namespace ws {

namespace {

// The last button press, kept so that Pointer can judge whether the next one is its double click.
// Making a double click clears Valid, so a third quick press counts as a single one again.
struct TClick {
  HWND Window = 0;
  UINT Button = 0;
  DWORD Time = 0;
  POINT Screen{};
  bool Valid = false;
};

// The one TrackMouseEvent request of the whole window system: a request for another window
// replaces it. HoverDueNs is on the NowNs clock, and 0 means that no hover is pending.
struct TTracking {
  HWND Window = 0;
  DWORD Flags = 0;
  DWORD HoverTime = 0;
  uint64_t HoverDueNs = 0;
};

struct TCursorEntry {
  TNativeCursor Native = 0;
};

// Last known pointer position in screen pixels, written by pointer and wheel events and by
// SetCursorPos.
POINT Cursor{0, 0};
// What a window asked of gestures and touch hit testing, forgotten with the window.
std::map<HWND, std::vector<GESTURECONFIG>>& GestureConfigs() {
  static std::map<HWND, std::vector<GESTURECONFIG>> configs;
  return configs;
}
std::map<HWND, ULONG>& TouchHitTestingWindows() {
  static std::map<HWND, ULONG> windows;
  return windows;
}
HWND CaptureWindow = 0;
HWND KeyboardGrab = 0;
HWND PointerWindow = 0;  // the window the pointer was last over
// Key and button state as the native events arrive, with 0x80 for down. GetKeyState does not read
// this but the Keys of the calling thread's queue.
BYTE Async[256] = {};
TClick LastClick;
TTracking Tracking;
UINT DoubleClickTime = 500;
int32_t CursorCount = 0;
HCURSOR CurrentCursor = 0;
bool Confined = false;
RECT Confine{};
bool Lost = false;
// The table is allocated once and not deleted, so it stays usable while other static objects are
// destroyed at exit. Standard cursors enter it on first use, made ones in CreateIconIndirect.
std::unordered_map<HCURSOR, TCursorEntry>& Cursors() {
  static auto* cursors = new std::unordered_map<HCURSOR, TCursorEntry>;
  return *cursors;
}
// Counts up for each made cursor, so the handle of a destroyed cursor is not given out again for
// the next one.
HCURSOR NextCursor = 0x00100000u;
// Contact data by the handle that WM_TOUCH carries in its lParam. An entry lives until
// CloseTouchInputHandle or ResetInput removes it.
std::unordered_map<HTOUCHINPUT, std::vector<TOUCHINPUT>>& TouchInputs() {
  static auto* inputs = new std::unordered_map<HTOUCHINPUT, std::vector<TOUCHINPUT>>;
  return *inputs;
}
std::unordered_map<uint32_t, HWND>& Contacts() {
  static auto* contacts = new std::unordered_map<uint32_t, HWND>;
  return *contacts;
}
// The primary contact that no window took as touch: it drives the mouse until it goes up.
struct TPromoted {
  uint32_t Id = 0;
  bool Active = false;
};
TPromoted Promoted;

bool IsStandardCursor(HCURSOR C) { return C >= IDC_ARROW && C <= IDC_HELP; }

// Reads Async, which Pointer updates before it builds a message. A left press therefore carries
// MK_LBUTTON already, and the matching release no longer does.
WPARAM MouseKeys() {
  WPARAM k = 0;
  if (Async[VK_LBUTTON] & 0x80) k |= MK_LBUTTON;
  if (Async[VK_RBUTTON] & 0x80) k |= MK_RBUTTON;
  if (Async[VK_MBUTTON] & 0x80) k |= MK_MBUTTON;
  if (Async[VK_XBUTTON1] & 0x80) k |= MK_XBUTTON1;
  if (Async[VK_XBUTTON2] & 0x80) k |= MK_XBUTTON2;
  if (Async[VK_SHIFT] & 0x80) k |= MK_SHIFT;
  if (Async[VK_CONTROL] & 0x80) k |= MK_CONTROL;
  return k;
}

// Each modifier with the keys that give it: the generic one, then either side.
struct TModifierKeys {
  uint8_t Modifier;
  UINT Generic, Left, Right;
};
constexpr TModifierKeys ModifierKeys[] = {
    {ModShift, VK_SHIFT, VK_LSHIFT, VK_RSHIFT},
    {ModControl, VK_CONTROL, VK_LCONTROL, VK_RCONTROL},
    {ModAlt, VK_MENU, VK_LMENU, VK_RMENU},
};

// The client and non-client messages of a button: down, up, double click.
struct TButtonMessages {
  UINT Down, Up, Double, NcDown, NcUp, NcDouble, Vk;
  WPARAM XButton;
};

// The X buttons have the same messages in the client and the non-client slots. Any number other
// than 2 to 5 gets the left button's row, also the number in a move event, so Pointer picks the
// move messages separately.
TButtonMessages ButtonMessages(uint32_t Button) {
  switch (Button) {
    case 2:
      return {WM_MBUTTONDOWN, WM_MBUTTONUP,       WM_MBUTTONDBLCLK, WM_NCMBUTTONDOWN,
              WM_NCMBUTTONUP, WM_NCMBUTTONDBLCLK, VK_MBUTTON,       0};
    case 3:
      return {WM_RBUTTONDOWN, WM_RBUTTONUP,       WM_RBUTTONDBLCLK, WM_NCRBUTTONDOWN,
              WM_NCRBUTTONUP, WM_NCRBUTTONDBLCLK, VK_RBUTTON,       0};
    case 4:
      return {WM_XBUTTONDOWN, WM_XBUTTONUP,     WM_XBUTTONDBLCLK, WM_XBUTTONDOWN,
              WM_XBUTTONUP,   WM_XBUTTONDBLCLK, VK_XBUTTON1,      XBUTTON1};
    case 5:
      return {WM_XBUTTONDOWN, WM_XBUTTONUP,     WM_XBUTTONDBLCLK, WM_XBUTTONDOWN,
              WM_XBUTTONUP,   WM_XBUTTONDBLCLK, VK_XBUTTON2,      XBUTTON2};
    default:
      return {WM_LBUTTONDOWN, WM_LBUTTONUP,       WM_LBUTTONDBLCLK, WM_NCLBUTTONDOWN,
              WM_NCLBUTTONUP, WM_NCLBUTTONDBLCLK, VK_LBUTTON,       0};
  }
}

// A capturing window comes before the one under the pointer. The caller holds the lock. The
// backend gets cursor 0 while the ShowCursor count is below zero or no cursor is set.
void ApplyCursor() {
  const TWindow* w = Find(CaptureWindow ? CaptureWindow : PointerWindow);
  if (!w) return;
  // The native window that shows it: the window's own, else its nearest parent's.
  while (w && !w->Native) w = w->Parent && w->Parent != HWND_MESSAGE ? Find(w->Parent) : nullptr;
  if (!w) return;
  TNativeCursor native = 0;
  if (CursorCount >= 0 && CurrentCursor) native = NativeCursorOf(CurrentCursor);
  Backend().SetCursor(w->Native, native);
}

// The guard parameter shows that the caller holds the lock. The whole request is dropped, hover
// included, so a window has to call TrackMouseEvent again after each leave.
void Leave(TGuard&) {
  if (!Tracking.Window) return;
  if (const TWindow* t = Find(Tracking.Window); t && (Tracking.Flags & TME_LEAVE))
    PostInput(*t, WM_MOUSELEAVE, 0, 0, Cursor, TickNow());
  Tracking = {};
}

// A pointer event: finds the target, sends WM_SETCURSOR and WM_MOUSEACTIVATE, posts the message
// with ExtraInfo as its extra word.
void Pointer(const TBackendEvent& E, LPARAM ExtraInfo = 0) {
  // The lock is taken in short stretches, because Send and SetActiveWindow between them can run
  // window procedures. Those may destroy or change windows, so the target is looked up with Find
  // again in each stretch and no TWindow pointer is carried across.
  const POINT screen{E.ScreenX, E.ScreenY};
  HWND start = 0;
  HWND capture;
  {
    TGuard guard(Lock());
    Cursor = screen;
    FollowModifiers(Async, E.Modifiers);
    capture = Find(CaptureWindow) ? CaptureWindow : 0;
    if (E.Window) start = Root(WindowOfNative(E.Window));
    if (E.Kind == TBackendEvent::TKind::ButtonDown || E.Kind == TBackendEvent::TKind::ButtonUp) {
      // Recorded before any message goes out, so that MouseKeys and a handler calling
      // GetAsyncKeyState see the new state.
      const UINT vk = ButtonMessages(E.Button).Vk;
      Async[vk] = E.Kind == TBackendEvent::TKind::ButtonDown ? 0x80 : 0;
    }
  }
  // With a capture the hit test is skipped and this value stays, so the capturing window gets
  // client messages wherever the pointer is.
  LRESULT hit = HTCLIENT;
  HWND target = capture;
  if (!target) {
    target = HitTest(screen, start, hit);
    // The reported window yielded nothing at this point, so the test is repeated without it as the
    // starting window.
    if (!target && start) target = HitTest(screen, 0, hit);
  }
  const bool down = E.Kind == TBackendEvent::TKind::ButtonDown;
  const TButtonMessages b = ButtonMessages(E.Button);
  // Provisional: it only tells WM_SETCURSOR and WM_MOUSEACTIVATE what is coming. The message that
  // is posted is chosen further down, once double clicks and the non-client area are considered.
  UINT mouseMessage = E.Kind == TBackendEvent::TKind::PointerMove ? WM_MOUSEMOVE : down ? b.Down : b.Up;
  {
    TGuard guard(Lock());
    // The leave is posted before the new target's message. This also runs when there is no target,
    // so leaving all windows still ends the tracking and clears PointerWindow.
    if (Tracking.Window && Tracking.Window != target) Leave(guard);
    PointerWindow = target;
    if (!target) return;
  }
  bool disabled;
  HWND root;
  bool activate = false, embedded = false;
  {
    TGuard guard(Lock());
    const TWindow* w = Find(target);
    if (!w) return;
    disabled = (w->Style & WS_DISABLED) != 0;
    root = Root(target);
    const TWindow* r = Find(root);
    embedded = r && r->Foreign;
    const HWND focus = QueueOf(w->Thread) ? QueueOf(w->Thread)->Focus : 0;
    const HWND active = QueueOf(w->Thread) ? QueueOf(w->Thread)->Active : 0;
    // Only a press without a capture can activate. An embedded root, one with a foreign parent, is
    // judged by whether the focus lies inside it; the others by whether they are already active in
    // their queue.
    activate = down && r && !(r->ExStyle & WS_EX_NOACTIVATE) && !capture &&
               (embedded ? (!focus || Root(focus) != root) : active != root);
  }
  // A disabled window gets no mouse message. It gets WM_SETCURSOR with HTERROR and the mouse
  // message, from which its handler can tell a press from a move.
  if (disabled) {
    if (!capture)
      Send(target, WM_SETCURSOR, target, MAKELPARAM(static_cast<int32_t>(HTERROR), static_cast<int32_t>(mouseMessage)));
    return;
  }
  if (!capture && E.Kind != TBackendEvent::TKind::ButtonUp)
    Send(target, WM_SETCURSOR, target, MAKELPARAM(static_cast<int32_t>(hit), static_cast<int32_t>(mouseMessage)));
  // Asked before the press is posted, so that the answer can still swallow it. An eaten press
  // returns before LastClick is written and so cannot begin a double click. An embedded root may
  // eat the press too, but is not made active here.
  if (activate) {
    const LRESULT answer =
        Send(target, WM_MOUSEACTIVATE, root, MAKELPARAM(static_cast<int32_t>(hit), static_cast<int32_t>(mouseMessage)));
    if ((answer == MA_ACTIVATE || answer == MA_ACTIVATEANDEAT) && !embedded) SetActiveWindow(root);
    if (answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT) return;
  }
  TGuard guard(Lock());
  TWindow* w = Find(target);
  if (!w) return;
  const DWORD time = E.Time ? E.Time : TickNow();
  const bool client = capture || hit == HTCLIENT;
  if (down) {
    const int32_t dx = GetSystemMetrics(SM_CXDOUBLECLK) / 2, dy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    // The time difference is unsigned and so survives a wrap of the tick count: from 0xFFFFFF00 to
    // 0x00000064 are 0x164, or 356 ms, which is within the default 500. The distance is half the
    // metric to either side, so a metric of 4 allows 2 pixels. A class without CS_DBLCLKS gets two
    // plain presses.
    const bool twice = LastClick.Valid && LastClick.Window == target && LastClick.Button == E.Button &&
                       time - LastClick.Time <= DoubleClickTime && std::abs(screen.x - LastClick.Screen.x) <= dx &&
                       std::abs(screen.y - LastClick.Screen.y) <= dy && (w->Class->Info.style & CS_DBLCLKS);
    if (twice) {
      mouseMessage = client ? b.Double : b.NcDouble;
      LastClick.Valid = false;
    } else {
      mouseMessage = client ? b.Down : b.NcDown;
      LastClick = {target, E.Button, time, screen, true};
    }
  } else if (E.Kind == TBackendEvent::TKind::ButtonUp) {
    mouseMessage = client ? b.Up : b.NcUp;
  } else if (!client) {
    mouseMessage = WM_NCMOUSEMOVE;
  }
  // Client messages carry the held buttons and keys, non-client ones the hit test code. For the X
  // buttons the next line adds the button in the high word.
  WPARAM wParam = client ? MouseKeys() : static_cast<WPARAM>(hit);
  if (b.XButton && mouseMessage != WM_MOUSEMOVE && mouseMessage != WM_NCMOUSEMOVE) wParam |= b.XButton << 16;
  LPARAM lParam;
  if (client) {
    const POINT o = ClientOrigin(*w);
    // Relative to the client area, and negative when a captured pointer is left of or above it:
    // screen x 90 with the origin at 100 gives -10. Receivers must read both halves as signed.
    lParam = MAKELPARAM(screen.x - o.x, screen.y - o.y);
  } else {
    lParam = MAKELPARAM(screen.x, screen.y);
  }
  PostInput(*w, mouseMessage, wParam, lParam, screen, time, ExtraInfo, E.Modifiers);
  // Each move over the tracked window restarts the hover time. Milliseconds are widened to 64 bits
  // before they become nanoseconds; 400 ms give 400,000,000, and longer times would overflow 32
  // bits.
  if (Tracking.Window == target && (Tracking.Flags & TME_HOVER) && E.Kind == TBackendEvent::TKind::PointerMove)
    Tracking.HoverDueNs = NowNs() + uint64_t{Tracking.HoverTime} * 1000000u;
  ApplyCursor();
}

// Tries the keyboard grab, then the focus of the display thread's queue, then its active window.
// System is set only when the focus is missing and otherwise keeps the caller's value, so the
// caller must initialise it.
HWND KeyTarget(bool& System) {
  if (Find(KeyboardGrab)) return KeyboardGrab;
  TQueue* q = QueueOf(DisplayThread());
  if (!q) return 0;
  if (q->Focus && Find(q->Focus)) return q->Focus;
  System = true;  // no focus: the active window gets system keys
  return Find(q->Active) ? q->Active : 0;
}

void Key(const TBackendEvent& E) {
  TGuard guard(Lock());
  const bool down = E.Kind == TBackendEvent::TKind::KeyDown;
  const UINT vk = E.VirtualKey & 0xFF;
  // Read before the state is overwritten: a press of a key that is already down counts as a repeat
  // even if the backend did not mark it so.
  const bool wasDown = (Async[vk] & 0x80) != 0;
  Async[vk] = down ? 0x80 : 0;
  // Alt alone makes a system key, Ctrl with Alt an ordinary one.
  bool system = (Async[VK_MENU] & 0x80) && !(Async[VK_CONTROL] & 0x80);
  if (vk == VK_F10) system = true;
  // The release has already cleared the key's own entry above, so Alt going up is recognised by
  // its key code.
  if (!down && (vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU) && !(Async[VK_CONTROL] & 0x80)) system = true;
  const HWND target = KeyTarget(system);
  const TWindow* w = Find(target);
  if (!w) return;
  // Bit 0 is the repeat count of 1, and the scan code starts at bit 16. A first press of scan code
  // 0x1E gives 0x001E0001 and its release 0xC01E0001, since a release sets bits 30 and 31. Bit 29
  // tells that Alt is held.
  uint32_t l = 1 | (E.ScanCode & 0x1FF) << 16;  // bit 24: extended key
  if (Async[VK_MENU] & 0x80) l |= 1u << 29;
  if (down && (E.Repeat || wasDown)) l |= 1u << 30;
  if (!down) l |= 3u << 30;
  const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  const auto lParam = static_cast<LPARAM>(static_cast<int32_t>(l));
  // The text travels beside the message, stored with the message, key and lParam it belongs to.
  // strnlen is used because the text may fill the array without a terminator. Beyond 64 entries
  // the oldest is dropped, so texts that nobody collects do not pile up.
  if (down && E.Text[0])
    if (TQueue* q = QueueOf(w->Thread)) {
      q->KeyTexts.push_back(TKeyText{message, vk, lParam, std::string(E.Text, strnlen(E.Text, sizeof E.Text))});
      if (q->KeyTexts.size() > 64) q->KeyTexts.pop_front();
    }
  PostInput(*w, message, vk, lParam, Cursor, E.Time ? E.Time : TickNow());
}

// The wheel turns what lies under the pointer, as the display reports it there (and as the
// system does for windows without the focus); a capture takes it, and with nothing of ours
// under the pointer the focus does.
void Wheel(const TBackendEvent& E) {
  const POINT screen{E.ScreenX, E.ScreenY};
  HWND start = 0, target = 0;
  {
    TGuard guard(Lock());
    Cursor = screen;
    FollowModifiers(Async, E.Modifiers);
    target = Find(CaptureWindow) ? CaptureWindow : 0;
    if (E.Window) start = Root(WindowOfNative(E.Window));
  }
  LRESULT hit;
  if (!target) target = HitTest(screen, start, hit);
  if (!target && start) target = HitTest(screen, 0, hit);
  TGuard guard(Lock());
  bool system = false;
  // KeyTarget wants the flag, but its value is not used: the wheel has no system variant.
  if (!Find(target)) target = KeyTarget(system);
  const TWindow* w = Find(target);
  if (!w) return;
  // The high word holds the signed distance: -120 becomes 0xFF88, so wParam is 0xFF880000 with no
  // key or button held. Unlike client mouse messages, the position below stays in screen pixels.
  const WPARAM wParam = (MouseKeys() & 0xFFFF) | (static_cast<WPARAM>(static_cast<uint16_t>(E.Delta)) << 16);
  PostInput(*w, E.Horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL, wParam, MAKELPARAM(Cursor.x, Cursor.y), Cursor,
            E.Time ? E.Time : TickNow(), 0, E.Modifiers);
}

// A primary contact no window takes as touch moves and presses the left button, as a mouse
// would; the messages carry the touch signature in their extra word.
void TouchAsMouse(const TBackendEvent& E, POINT Screen) {
  TBackendEvent mouse;
  mouse.Window = E.Window;
  mouse.ScreenX = Screen.x, mouse.ScreenY = Screen.y;
  mouse.Button = 1;
  mouse.Time = E.Time;
  const auto send = [&](TBackendEvent::TKind Kind) {
    mouse.Kind = Kind;
    Pointer(mouse, static_cast<LPARAM>(MI_WP_SIGNATURE | MI_TOUCH_BIT));
  };
  // Going up yields the release alone. Going down yields a move and then the press, so the window
  // under the contact has seen the pointer arrive before the button goes down.
  if (E.TouchFlags & TOUCHEVENTF_UP) {
    send(TBackendEvent::TKind::ButtonUp);
    return;
  }
  send(TBackendEvent::TKind::PointerMove);
  if (E.TouchFlags & TOUCHEVENTF_DOWN) send(TBackendEvent::TKind::ButtonDown);
}

// The window a contact's touch input goes to: where it went down, else the nearest window
// under it (or above it) that asked for touch; 0 for none.
HWND TouchWindow(const TBackendEvent& E, POINT Screen) {
  HWND target = 0;
  {
    TGuard guard(Lock());
    const auto it = Contacts().find(E.TouchId);
    // A contact stays with the window it went down on, even after sliding off it. Only when that
    // window is gone is the point tested afresh.
    if (it != Contacts().end() && Find(it->second)) return it->second;
  }
  LRESULT hit;
  target = HitTest(Screen, 0, hit);
  TGuard guard(Lock());
  const TWindow* w = Find(target);
  while (w && !w->Touch) w = w->Parent && w->Parent != HWND_MESSAGE ? Find(w->Parent) : nullptr;
  return w ? w->Handle : 0;
}

void Touch(const TBackendEvent& E) {
  // Hundredths of a pixel become whole pixels, truncated toward zero: 12345 gives 123. The
  // WM_TOUCH data below keeps the hundredths.
  const POINT screen{E.TouchX / 100, E.TouchY / 100};
  bool promoted;
  {
    TGuard guard(Lock());
    // A new press with the promoted id means that the earlier contact's end was not seen. The
    // promotion is dropped, so that this contact may go to a touch window.
    if ((E.TouchFlags & TOUCHEVENTF_DOWN) && Promoted.Active && Promoted.Id == E.TouchId) Promoted = {};
    promoted = Promoted.Active && Promoted.Id == E.TouchId;
  }
  // A promoted contact remains the mouse until it goes up, even when it slides over a window that
  // asked for touch. Otherwise that window would get moves without a press, and the left button
  // would stay down.
  const HWND window = promoted ? 0 : TouchWindow(E, screen);
  if (!window) {
    // Only a contact that went down as the primary one becomes the mouse.
    const bool starts = (E.TouchFlags & TOUCHEVENTF_DOWN) && (E.TouchFlags & TOUCHEVENTF_PRIMARY);
    if (!promoted && !starts) return;
    {
      TGuard guard(Lock());
      // A contact going up ends the promotion here, but this event is still passed on below as the
      // button's release.
      Promoted = {E.TouchId, (E.TouchFlags & TOUCHEVENTF_UP) == 0};
    }
    TouchAsMouse(E, screen);
    return;
  }
  TGuard guard(Lock());
  const TWindow* w = Find(window);
  if (!w) return;
  // Remembered from the press to the release, so that TouchWindow sends the moves between them to
  // the same window.
  if (E.TouchFlags & TOUCHEVENTF_DOWN) Contacts()[E.TouchId] = w->Handle;
  if (E.TouchFlags & TOUCHEVENTF_UP) Contacts().erase(E.TouchId);
  TOUCHINPUT in{};
  in.x = E.TouchX, in.y = E.TouchY;
  in.hSource = 1;
  in.dwID = E.TouchId;
  in.dwFlags = E.TouchFlags;
  in.dwMask = TOUCHINPUTMASKF_TIMEFROMSYSTEM | (E.ContactW > 0 ? TOUCHINPUTMASKF_CONTACTAREA : 0);
  in.dwTime = E.Time ? E.Time : TickNow();
  // The sizes are unsigned in the structure; without the lower bound of 0 a negative value would
  // turn into a huge one.
  in.cxContact = static_cast<DWORD>(std::max(E.ContactW, 0));
  in.cyContact = static_cast<DWORD>(std::max(E.ContactH, 0));
  // Each message carries a single contact, hence the count of 1 in wParam. The data is stored
  // before the message is posted, so the receiver finds it under the handle in lParam.
  const HTOUCHINPUT handle = NewKernelHandle();
  TouchInputs()[handle] = {in};
  if (TQueue* q = QueueOf(w->Thread)) PostLocked(*q, w->Handle, WM_TOUCH, 1, static_cast<LPARAM>(handle));
}

// Pointer, wheel, key, touch and file drop events go to handlers that find their own window. For
// the rest, the native window is first turned into ours. It is called without the lock, as many of
// the paths send messages.
void Translate(const TBackendEvent& E) {
  using K = TBackendEvent::TKind;
  switch (E.Kind) {
    case K::PointerMove:
    case K::ButtonDown:
    case K::ButtonUp: Pointer(E, E.Pen ? static_cast<LPARAM>(MI_WP_SIGNATURE) : 0); return;
    case K::Wheel: Wheel(E); return;
    case K::KeyDown:
    case K::KeyUp: Key(E); return;
    case K::Touch: Touch(E); return;
    case K::FileDrop: DeliverFileDrop(E); return;
    default: break;
  }
  HWND window;
  {
    TGuard guard(Lock());
    window = WindowOfNative(E.Window);
  }
  switch (E.Kind) {
    case K::PointerLeave: {
      TGuard guard(Lock());
      const TWindow* t = Find(Tracking.Window);
      if (t) {
        const RECT r = ScreenRect(*t);
        // A native leave counts only if the last known position is outside the tracked window;
        // otherwise the tracking goes on.
        if (!PtInRect(&r, Cursor)) Leave(guard);
      }
      // A move into another top-level window may have been handled before this leave.
      // PointerWindow then belongs to a different root and must be kept.
      if (PointerWindow && Root(PointerWindow) == Root(window)) PointerWindow = 0;
      return;
    }
    case K::FocusIn: {
      bool topLevel;
      {
        TGuard guard(Lock());
        const TWindow* w = Find(window);
        topLevel = w && !(w->Style & WS_CHILD) && !w->Foreign && w->Thread == GetCurrentThreadId();
      }
      // A window that is already active is left alone, so a repeated FocusIn does not activate it
      // twice.
      if (topLevel && GetActiveWindow() != window) SetActiveWindow(window);
      return;
    }
    case K::FocusOut:
      // If another window has become active in the meantime, the late FocusOut of the old one must
      // not deactivate it.
      if (window && GetActiveWindow() == window) SetActiveWindow(0);
      return;
    case K::Expose: {
      TGuard guard(Lock());
      if (TWindow* w = Find(window)) Present(*w, TRegion(E.Rect));
      return;
    }
    case K::Configure: {
      bool move;
      {
        TGuard guard(Lock());
        const TWindow* w = Find(window);
        // A report of the rectangle the window already has changes nothing, so it causes no second
        // positioning. Children and embedded windows do not follow the native position here.
        move = w && !(w->Style & WS_CHILD) && !w->Foreign && !EqualRect(&w->Rect, &E.Rect);
      }
      if (move)
        Position(window, 0, E.Rect.left, E.Rect.top, E.Rect.right - E.Rect.left, E.Rect.bottom - E.Rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE, true);
      return;
    }
    case K::CloseRequest:
      if (window) PostMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      return;
    case K::DisplayChange: {
      const int32_t w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
      PostMessage(HWND_BROADCAST, WM_DISPLAYCHANGE, 32, MAKELPARAM(w, h));
      return;
    }
    case K::ConnectionLost: {
      OutputDebugStringA((std::string("window system: the connection to the display (") + Backend().Name() +
                          ") is lost; the loop ends")
                             .c_str());
      TGuard guard(Lock());
      // Keeps TakeNativeEvents from raising this event again on each later call.
      Lost = true;
      if (TQueue* q = QueueOf(DisplayThread())) q->Quit = true;
      Changed();
      return;
    }
    default: return;
  }
}

}  // namespace

void FollowModifiers(BYTE* Keys, uint8_t Modifiers) {
  // An event that does not know the modifiers says nothing about them; without this check it would
  // release all of them.
  if (!(Modifiers & ModKnown)) return;
  for (const TModifierKeys& m : ModifierKeys) {
    if (Modifiers & m.Modifier) {
      // Only the generic key is set, since the event does not tell the side. Bit 0, the toggle
      // state, is kept in both branches: 0x01 becomes 0x81 when held and 0x81 becomes 0x01 when
      // released.
      Keys[m.Generic] = static_cast<BYTE>((Keys[m.Generic] & 1) | 0x80);
      continue;
    }
    // Released while the keys went elsewhere: neither side is down any more.
    for (const UINT vk : {m.Generic, m.Left, m.Right}) Keys[vk] = static_cast<BYTE>(Keys[vk] & 1);
  }
}

uint8_t ModifierOfKey(UINT VirtualKey) {
  for (const TModifierKeys& m : ModifierKeys)
    if (VirtualKey == m.Generic || VirtualKey == m.Left || VirtualKey == m.Right) return m.Modifier;
  return 0;
}

POINT CursorScreen() { return Cursor; }

// The time at which TakeNativeEvents will have a WM_MOUSEHOVER to post, or kNoDeadline when none
// is pending.
uint64_t HoverDueNs() {
  return Tracking.Window && (Tracking.Flags & TME_HOVER) && Tracking.HoverDueNs ? Tracking.HoverDueNs : kNoDeadline;
}

bool DisplayLost() { return Lost; }

bool TakeNativeEvents() {
  // Only the display's thread reads the backend. The others answer true, as nothing has failed for
  // them.
  if (DisplayThread() != GetCurrentThreadId()) return true;
  std::vector<TBackendEvent> events;
  const bool ok = Backend().ProcessPending(events);
  for (const TBackendEvent& e : events) Translate(e);
  // Events that still arrived are translated first. A backend that fails without its own
  // ConnectionLost event gets one made here, and Lost keeps that to one time.
  if (!ok && !Lost) {
    TBackendEvent lost;
    lost.Kind = TBackendEvent::TKind::ConnectionLost;
    Translate(lost);
  }
  // Hovering: posted once the pointer rested long enough.
  TGuard guard(Lock());
  if (Tracking.Window && (Tracking.Flags & TME_HOVER) && Tracking.HoverDueNs && NowNs() >= Tracking.HoverDueNs)
    if (const TWindow* t = Find(Tracking.Window)) {
      const POINT o = ClientOrigin(*t);
      PostInput(*t, WM_MOUSEHOVER, MouseKeys(), MAKELPARAM(Cursor.x - o.x, Cursor.y - o.y), Cursor, TickNow());
      // A hover is reported once per request; the window must ask again for another. A leave
      // request stays in force.
      Tracking.Flags &= ~TME_HOVER;
      Tracking.HoverDueNs = 0;
    }
  return ok;
}

void DropInputState(HWND Window, bool Destroyed) {
  // True if the handle is Window or lies below it, so state held by descendants is dropped as
  // well. It walks up through Find, so Window must still be registered when this function is
  // called.
  auto within = [&](HWND h) {
    if (!h) return false;
    for (const TWindow* w = Find(h); w; w = w->Parent && w->Parent != HWND_MESSAGE ? Find(w->Parent) : nullptr)
      if (w->Handle == Window) return true;
    return false;
  };
  if (within(CaptureWindow)) {
    CaptureWindow = 0;
    Backend().GrabPointer(0);
  }
  if (within(KeyboardGrab)) {
    KeyboardGrab = 0;
    Backend().GrabKeyboard(0);
  }
  if (within(Tracking.Window)) Tracking = {};
  // Up to here the state goes even if the window lives on; what follows is forgotten only when it
  // is destroyed.
  if (!Destroyed) return;
  GestureConfigs().erase(Window);
  TouchHitTestingWindows().erase(Window);
  if (within(PointerWindow)) PointerWindow = 0;
  if (LastClick.Window == Window) LastClick = {};
  std::erase_if(Contacts(), [&](const auto& c) { return c.second == Window; });
  if (const TWindow* w = Find(Window))
    if (TQueue* q = QueueOf(w->Thread)) {
      if (within(q->Focus)) q->Focus = 0;
      if (q->Active == Window) q->Active = 0;
    }
}

void ResetInput() {
  Cursor = {0, 0};
  CaptureWindow = PointerWindow = 0;
  std::memset(Async, 0, sizeof Async);
  LastClick = {};
  Tracking = {};
  DoubleClickTime = 500;
  CursorCount = 0;
  CurrentCursor = 0;
  Confined = false;
  Lost = false;
  TouchInputs().clear();
  Contacts().clear();
  Promoted = {};
  ResetFileDrops();
}

// A standard cursor is created in the backend on first use and kept for later calls. An unknown
// handle gives 0.
uint32_t NativeCursorOf(HCURSOR C) {
  auto& cursors = Cursors();
  auto it = cursors.find(C);
  if (it == cursors.end()) {
    if (!IsStandardCursor(C)) return 0;
    it = cursors.emplace(C, TCursorEntry{Backend().StandardCursor(C)}).first;
  }
  return static_cast<uint32_t>(it->second.Native);
}

void SetCursorLocked(HCURSOR C) {
  CurrentCursor = C;
  ApplyCursor();
}

}  // namespace ws

using namespace ws;

// Answers from the calling thread's queue, not from Async. A held key gives a negative value, with
// the toggle in bit 0: held and toggled is 0xFF81, or -127. Codes outside 0 to 255 give 0.
int16_t GetKeyState(int32_t VirtualKey) {
  if (VirtualKey < 0 || VirtualKey > 255) return 0;
  TGuard guard(Lock());
  const BYTE k = Own().Keys[VirtualKey];
  return static_cast<int16_t>(((k & 0x80) ? 0xFF80 : 0) | (k & 1));
}

int16_t GetAsyncKeyState(int32_t VirtualKey) {
  if (VirtualKey < 0 || VirtualKey > 255) return 0;
  TGuard guard(Lock());
  return static_cast<int16_t>((Async[VirtualKey] & 0x80) ? 0x8000 : 0);
}

BOOL GetKeyboardState(BYTE* State) {
  if (!State) return 0;
  TGuard guard(Lock());
  std::memcpy(State, Own().Keys, 256);
  return 1;
}

HWND SetCapture(HWND Window) {
  HWND old;
  {
    TGuard guard(Lock());
    TWindow* w = Need(Window);
    if (!w) return 0;
    old = Find(CaptureWindow) ? CaptureWindow : 0;
    CaptureWindow = Window;
    // A window without a native window of its own is grabbed through its nearest ancestor that has
    // one. CaptureWindow still names the window that asked, and that one gets the messages.
    const TWindow* shown = w;
    while (shown && !shown->Native)
      shown = shown->Parent && shown->Parent != HWND_MESSAGE ? Find(shown->Parent) : nullptr;
    if (shown) Backend().GrabPointer(shown->Native);
  }
  // Sent after the lock is released, because it runs the old window's procedure. Capturing again
  // with the same window sends nothing.
  if (old && old != Window) Send(old, WM_CAPTURECHANGED, 0, static_cast<LPARAM>(Window));
  return old;
}

BOOL ReleaseCapture() {
  HWND old;
  {
    TGuard guard(Lock());
    old = Find(CaptureWindow) ? CaptureWindow : 0;
    CaptureWindow = 0;
    Backend().GrabPointer(0);
  }
  // The capture is already cleared, so a handler that asks GetCapture sees none.
  if (old) Send(old, WM_CAPTURECHANGED, 0, 0);
  return 1;
}

BOOL SetKeyboardGrab(HWND Window) {
  TGuard guard(Lock());
  if (!Window) {
    if (KeyboardGrab) Backend().GrabKeyboard(0);
    KeyboardGrab = 0;
    return 1;
  }
  const TWindow* w = Need(Window);
  while (w && !w->Native) w = w->Parent && w->Parent != HWND_MESSAGE ? Find(w->Parent) : nullptr;
  if (!w) return 0;
  // Keys go to the window that asked, while the backend grabs for the native window found above
  // it.
  KeyboardGrab = Window;
  return Backend().GrabKeyboard(w->Native) ? 1 : 0;
}

BOOL IsWindowOnDisplay(HWND Window) {
  TGuard guard(Lock());
  const TWindow* w = Find(Window);
  while (w && !w->Native) w = w->Parent && w->Parent != HWND_MESSAGE ? Find(w->Parent) : nullptr;
  // Answers 0 only for a native window that is no longer alive. An unknown window, or one with no
  // native window above it, gives 1.
  return !w || Backend().NativeAlive(w->Native) ? 1 : 0;
}

HWND GetKeyboardGrab() {
  TGuard guard(Lock());
  return Find(KeyboardGrab) ? KeyboardGrab : 0;
}

HWND GetCapture() {
  TGuard guard(Lock());
  const TWindow* w = Find(CaptureWindow);
  // A capture held by another thread's window is reported as none.
  return w && w->Thread == GetCurrentThreadId() ? CaptureWindow : 0;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* Track) {
  if (!Track || Track->cbSize < sizeof(TRACKMOUSEEVENT)) {
    Fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  TGuard guard(Lock());
  if (Track->dwFlags & TME_QUERY) {
    Track->dwFlags = Tracking.Flags;
    Track->hwndTrack = Tracking.Window;
    Track->dwHoverTime = Tracking.HoverTime;
    return 1;
  }
  const TWindow* w = Need(Track->hwndTrack);
  if (!w) return 0;
  if (Track->dwFlags & TME_CANCEL) {
    // Takes back only the named flags, and only for the tracked window; once no flag is left, the
    // whole request is cleared.
    if (Tracking.Window == Track->hwndTrack) Tracking.Flags &= ~(Track->dwFlags & (TME_LEAVE | TME_HOVER));
    if (!Tracking.Flags) Tracking = {};
    return 1;
  }
  // A request for the same window adds to the flags already set; one for another window starts
  // anew, and the old window gets no leave.
  if (Tracking.Window != Track->hwndTrack) Tracking = {};
  Tracking.Window = Track->hwndTrack;
  Tracking.Flags |= Track->dwFlags & (TME_LEAVE | TME_HOVER);
  if (Track->dwFlags & TME_HOVER) {
    Tracking.HoverTime = Track->dwHoverTime == HOVER_DEFAULT ? 400 : Track->dwHoverTime;
    Tracking.HoverDueNs = NowNs() + uint64_t{Tracking.HoverTime} * 1000000u;
  }
  // Not over the window now: the leave comes at once. A window holding the capture takes
  // every move, wherever the pointer is, so it is under the pointer for this (also when it
  // took the capture after the last move came).
  const HWND over = Find(CaptureWindow) ? CaptureWindow : PointerWindow;
  if ((Track->dwFlags & TME_LEAVE) && over != Track->hwndTrack) {
    PostInput(*w, WM_MOUSELEAVE, 0, 0, Cursor, TickNow());
    Tracking = {};
  }
  return 1;
}

HCURSOR LoadCursor(uintptr_t Instance, uintptr_t Name) {
  if (Instance || !IsStandardCursor(static_cast<HCURSOR>(Name))) {
    Fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The handle of a standard cursor is its name. Nothing is created until NativeCursorOf needs the
  // native cursor.
  return static_cast<HCURSOR>(Name);
}

HICON CreateIconIndirect(ICONINFO* Info) {
  if (!Info || !Info->hbmColor) {
    Fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const HDC dc = CreateCompatibleDC(0);
  const HGDIOBJ old = SelectObject(dc, Info->hbmColor);
  std::vector<uint32_t> pixels;
  int32_t w = 0, h = 0;
  // The pixels are read by selecting the colour bitmap into a temporary device context; a null old
  // object means that the selection failed. The bitmap is selected out again before the context is
  // deleted.
  const bool ok = old && MemoryPixels(dc, pixels, w, h);
  SelectObject(dc, old);
  DeleteDC(dc);
  if (!ok) {
    Fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const TNativeCursor native = Backend().CreateCursor(
      pixels.data(), w, h, {static_cast<LONG>(Info->xHotspot), static_cast<LONG>(Info->yHotspot)});
  if (!native) {
    Fail(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  TGuard guard(Lock());
  const HCURSOR handle = NextCursor++;
  Cursors()[handle] = {native};
  return handle;
}

BOOL DestroyCursor(HCURSOR Cursor_) {
  TGuard guard(Lock());
  if (IsStandardCursor(Cursor_)) return 1;  // shared: stays
  const auto it = Cursors().find(Cursor_);
  if (it == Cursors().end()) {
    Fail(ERROR_INVALID_CURSOR_HANDLE);
    return 0;
  }
  // The current cursor is unset before its native cursor is destroyed, so CurrentCursor does not
  // keep a dead handle.
  if (CurrentCursor == Cursor_) SetCursorLocked(0);
  Backend().DestroyCursor(it->second.Native);
  Cursors().erase(it);
  return 1;
}

BOOL DestroyIcon(HICON Icon) { return DestroyCursor(Icon); }

HCURSOR SetCursor(HCURSOR C) {
  TGuard guard(Lock());
  const HCURSOR old = CurrentCursor;
  // An unknown handle changes nothing and returns the current cursor. Zero is allowed and means no
  // cursor.
  if (C && !IsStandardCursor(C) && !Cursors().count(C)) return old;
  if (C != old) SetCursorLocked(C);
  return old;
}

HCURSOR GetCursor() {
  TGuard guard(Lock());
  return CurrentCursor;
}

int32_t ShowCursor(BOOL Show) {
  TGuard guard(Lock());
  // A count, not a switch: after two calls with FALSE it is -2, and two calls with TRUE are needed
  // before the cursor shows again at 0.
  CursorCount += Show ? 1 : -1;
  ApplyCursor();
  return CursorCount;
}

BOOL GetCursorPos(POINT* Point) {
  if (!Point) return 0;
  POINT p;
  if (!Backend().PointerPosition(p)) {
    TGuard guard(Lock());
    p = Cursor;
  }
  *Point = p;
  return 1;
}

BOOL SetCursorPos(int32_t X, int32_t Y) {
  POINT p{X, Y};
  {
    TGuard guard(Lock());
    if (Confined) {
      // Right and bottom are exclusive, so a rectangle from 0 to 100 lets the pointer reach 99.
      p.x = std::clamp<LONG>(p.x, Confine.left, Confine.right - 1);
      p.y = std::clamp<LONG>(p.y, Confine.top, Confine.bottom - 1);
    }
    // Stored at once, so readers of the position need not wait for a native event after the warp.
    Cursor = p;
  }
  Backend().WarpPointer(p);
  return 1;
}

// Runs the stored position through Pointer as a move, so the window under a resting pointer is
// found again, with its cursor, leave tracking and WM_MOUSEMOVE. The lock is released first,
// because Pointer sends messages.
void SynthesizeMouseMove() {
  TBackendEvent move;
  move.Kind = TBackendEvent::TKind::PointerMove;
  {
    TGuard guard(Lock());
    move.ScreenX = Cursor.x, move.ScreenY = Cursor.y;
  }
  Pointer(move);
}

BOOL ClipCursor(const RECT* Rect) {
  TGuard guard(Lock());
  Confined = Rect != nullptr;
  if (Rect) Confine = *Rect;
  Backend().ConfinePointer(Rect);
  return 1;
}

BOOL GetClipCursor(RECT* Rect) {
  if (!Rect) return 0;
  {
    TGuard guard(Lock());
    if (Confined) {
      *Rect = Confine;
      return 1;
    }
  }
  *Rect = {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
           GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
           GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  return 1;
}

BOOL GetCursorInfo(CURSORINFO* Info) {
  if (!Info || Info->cbSize < sizeof(CURSORINFO)) return 0;
  TGuard guard(Lock());
  Info->flags = CursorCount >= 0 ? CURSOR_SHOWING : 0;
  Info->hCursor = CurrentCursor;
  Info->ptScreenPos = Cursor;
  return 1;
}

UINT GetDoubleClickTime() {
  TGuard guard(Lock());
  return DoubleClickTime;
}

BOOL SetDoubleClickTime(UINT Milliseconds) {
  TGuard guard(Lock());
  DoubleClickTime = Milliseconds ? Milliseconds : 500;
  return 1;
}

BOOL GetTouchInputInfo(HTOUCHINPUT Input, UINT Count, TOUCHINPUT* Inputs, int32_t Size) {
  if (!Inputs || Size != static_cast<int32_t>(sizeof(TOUCHINPUT)) || Count == 0) {
    Fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  TGuard guard(Lock());
  const auto it = TouchInputs().find(Input);
  if (it == TouchInputs().end()) {
    Fail(ERROR_INVALID_HANDLE);
    return 0;
  }
  // Asking for more contacts than there are copies what exists and still succeeds. The entry stays
  // until CloseTouchInputHandle.
  const size_t n = std::min<size_t>(Count, it->second.size());
  std::copy_n(it->second.begin(), n, Inputs);
  return 1;
}

BOOL CloseTouchInputHandle(HTOUCHINPUT Input) {
  TGuard guard(Lock());
  if (TouchInputs().erase(Input)) return 1;
  Fail(ERROR_INVALID_HANDLE);
  return 0;
}

BOOL SetGestureConfig(HWND Window, DWORD, UINT Count, GESTURECONFIG* Config, UINT Size) {
  TGuard guard(Lock());
  if (!Need(Window)) return 0;
  if ((Count && !Config) || Size != sizeof(GESTURECONFIG)) {
    Fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Replaces the whole earlier list. A Count of 0 stores an empty list, which GetGestureConfig
  // reports as a success with 0 entries, while a window that set nothing gets a failure.
  GestureConfigs()[Window].assign(Config, Config + Count);
  return 1;
}

BOOL GetGestureConfig(HWND Window, DWORD, DWORD, UINT* Count, GESTURECONFIG* Config, UINT Size) {
  TGuard guard(Lock());
  if (!Need(Window)) return 0;
  if (!Count || Size != sizeof(GESTURECONFIG)) {
    Fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const auto it = GestureConfigs().find(Window);
  if (it == GestureConfigs().end()) {
    *Count = 0;
    return 0;
  }
  // Copies what fits but reports the full number: room for 2 of 3 stored entries copies 2 and sets
  // Count to 3. A null Config asks for the number alone.
  const UINT n = std::min<UINT>(*Count, static_cast<UINT>(it->second.size()));
  if (Config) std::copy_n(it->second.begin(), n, Config);
  *Count = static_cast<UINT>(it->second.size());
  return 1;
}

BOOL RegisterTouchHitTestingWindow(HWND Window, ULONG Value) {
  TGuard guard(Lock());
  if (!Need(Window)) return 0;
  if (Value > TOUCH_HIT_TESTING_NONE) {
    Fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  TouchHitTestingWindows()[Window] = Value;
  return 1;
}

ULONG TouchHitTestingRegistration(HWND Window) {
  TGuard guard(Lock());
  const auto it = TouchHitTestingWindows().find(Window);
  return it == TouchHitTestingWindows().end() || !Find(Window) ? TOUCH_HIT_TESTING_DEFAULT : it->second;
}

BOOL EvaluateProximityToRect(const RECT* ControlBoundingBox, const TOUCH_HIT_TESTING_INPUT* Input,
                             TOUCH_HIT_TESTING_PROXIMITY_EVALUATION* Evaluation) {
  if (!ControlBoundingBox || !Input || !Evaluation) {
    Fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const RECT& r = *ControlBoundingBox;
  const POINT p = Input->point;
  // The answer for every early return except a hit inside: farthest, with the point unmoved. An
  // empty control and a contact area that does not overlap the control both end this way.
  Evaluation->score = TOUCH_HIT_TESTING_PROXIMITY_FARTHEST;
  Evaluation->adjustedPoint = p;
  if (r.right <= r.left || r.bottom <= r.top) return 1;
  const POINT nearest{std::clamp(p.x, r.left, r.right - 1), std::clamp(p.y, r.top, r.bottom - 1)};
  if (nearest.x == p.x && nearest.y == p.y) {
    Evaluation->score = TOUCH_HIT_TESTING_PROXIMITY_CLOSEST;
    return 1;
  }
  const RECT& c = Input->boundingBox;
  if (c.right <= r.left || r.right <= c.left || c.bottom <= r.top || r.bottom <= c.top) return 1;
  // Half the longer side of the contact area, and at least 1 so that the division below is
  // defined. A 40 × 20 contact has a reach of 20; a control 5 pixels from the point then scores a
  // quarter of the farthest value.
  const double reach = std::max({(c.right - c.left) / 2.0, (c.bottom - c.top) / 2.0, 1.0});
  const double d = std::hypot(static_cast<double>(nearest.x - p.x), static_cast<double>(nearest.y - p.y));
  const double score = std::clamp(std::round(d / reach * TOUCH_HIT_TESTING_PROXIMITY_FARTHEST), 1.0,
                                  static_cast<double>(TOUCH_HIT_TESTING_PROXIMITY_FARTHEST));
  Evaluation->score = static_cast<uint16_t>(score);
  Evaluation->adjustedPoint = nearest;
  return 1;
}

LRESULT PackTouchHitTestingProximityEvaluation(const TOUCH_HIT_TESTING_INPUT* Input,
                                               const TOUCH_HIT_TESTING_PROXIMITY_EVALUATION* Evaluation) {
  if (!Input || !Evaluation) return TOUCH_HIT_TESTING_PROXIMITY_FARTHEST;
  // Offsets are cut to -511..511 and kept as 10-bit two's complement: -3 becomes 0x3FD. The score
  // takes bits 0 to 11, x bits 12 to 21 and y bits 22 to 31.
  const auto field = [](LONG Delta) { return static_cast<uint32_t>(std::clamp<LONG>(Delta, -511, 511)) & 0x3FFu; };
  const uint32_t packed = (Evaluation->score & 0xFFFu) | field(Evaluation->adjustedPoint.x - Input->point.x) << 12 |
                          field(Evaluation->adjustedPoint.y - Input->point.y) << 22;
  return static_cast<LRESULT>(static_cast<int32_t>(packed));
}

// The packed value holds only offsets from the input point, so Input must have the same point as
// when it was packed.
TOUCH_HIT_TESTING_PROXIMITY_EVALUATION UnpackTouchHitTestingProximityEvaluation(const TOUCH_HIT_TESTING_INPUT& Input,
                                                                                LRESULT Packed) {
  const auto bits = static_cast<uint32_t>(Packed);
  const auto field = [](uint32_t V) {
    const auto v = static_cast<int32_t>(V);
    // Restores the sign of a 10-bit field: 0x3FD has bit 0x200 set, so 1021 - 1024 gives -3.
    return static_cast<LONG>(V & 0x200u ? v - 0x400 : v);
  };
  return {static_cast<uint16_t>(bits & 0xFFFu),
          {Input.point.x + field(bits >> 12 & 0x3FFu), Input.point.y + field(bits >> 22 & 0x3FFu)}};
}

}  // namespace os
