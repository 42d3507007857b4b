// Control of the headless backend: screen, clock, input, foreign windows, pixels.
#include "os/Headless.h"

#include <cstring>

#include "os/Input.h"
#include "os/Time.h"
#include "os/WindowSystem.h"
#include "os/headless/HeadlessBackend.h"

namespace os::headless {

// Drives the headless backend from outside: sets its screen and clock, feeds it input and window
// events, and reads back what was presented. When another backend runs, Current() is null and the
// functions do nothing or return false, zero or an empty state. Input functions first change the
// backend's pointer, buttons or modifiers and then call Inject, which reads the event's position
// and pointer modifiers from that state, so the order matters. The window lock is taken around
// changes to queues and timers.
THeadlessBackend* Current() { return dynamic_cast<THeadlessBackend*>(&Backend()); }

namespace {

bool IsPointerEvent(TBackendEvent::TKind Kind) {
  using K = TBackendEvent::TKind;
  return Kind == K::PointerMove || Kind == K::ButtonDown || Kind == K::ButtonUp || Kind == K::Wheel;
}

// The device that moves the pointer: a mouse, or a pen with its pressure.
struct TPointerDevice {
  bool Pen = false;
  uint16_t Pressure = 0;
};
// Shared by the pointer events that follow until UsePen or Reset changes it.
TPointerDevice Device;

// Fills in what events have in common, then queues the event before noting it, so that whoever
// acts on the note finds the event.
bool Inject(TBackendEvent E) {
  THeadlessBackend* b = Current();
  if (!b) return false;
  const POINT p = b->Pointer();
  E.ScreenX = p.x, E.ScreenY = p.y;
  // ModKnown marks the modifiers as filled in. Key and touch events do not get them here.
  if (IsPointerEvent(E.Kind)) E.Modifiers = static_cast<uint8_t>(b->Held() | ModKnown);
  if (IsPointerEvent(E.Kind) && E.Kind != TBackendEvent::TKind::Wheel) E.Pen = Device.Pen, E.Pressure = Device.Pressure;
  // Milliseconds in 32 bits, so the value wraps after about 49.7 days.
  E.Time = static_cast<uint32_t>(b->NowNs() / 1000000u);
  ws::TGuard guard(ws::Lock());
  b->Inject(E);
  ws::NoteNativePending();
  return true;
}

TBackendEvent Event(TBackendEvent::TKind Kind) {
  TBackendEvent e;
  e.Kind = Kind;
  return e;
}

}  // namespace

bool SetScreen(const TScreen& Screen) {
  THeadlessBackend* b = Current();
  if (!b) return false;
  b->SetScreen(Screen);
  ws::TGuard guard(ws::Lock());
  ws::NoteNativePending();
  return true;
}

bool UseSteppedClock(bool Stepped) {
  THeadlessBackend* b = Current();
  if (!b) return false;
  b->SetStepped(Stepped);
  // Deadlines worked out on the other clock no longer hold, so the timers have to be looked at
  // again.
  ws::TGuard guard(ws::Lock());
  ws::TimersChanged();
  return true;
}

// Moves the stepped clock from one timer to the next, so that each timer runs at its own time and
// not all at the end. Fails on the real clock, which cannot be moved.
bool Step(uint32_t Milliseconds) {
  THeadlessBackend* b = Current();
  if (!b || !b->SteppedClock()) return false;
  const uint64_t target = b->NowNs() + uint64_t{Milliseconds} * 1000000u;
  ws::TGuard guard(ws::Lock());
  for (;;) {
    // Due timers first, then on to the next due time or the end of the step.
    ws::WaitUntil(guard, ws::kNoDeadline, [] { return ws::TimerQueuesIdle(); });
    const uint64_t now = b->NowNs();
    // Never backwards and never past the target: in a step from 100 to 120 ms with a timer due at
    // 105, the first round stops at 105 and a later one goes on to 120.
    const uint64_t to = std::min(std::max(ws::NextQueueTimerNs(), now), target);
    if (to > now) b->Advance(to - now);
    ws::TimersChanged();
    ws::WaitUntil(guard, ws::kNoDeadline, [] { return ws::TimerQueuesIdle(); });
    if (to >= target) break;
  }
  return true;
}

bool MovePointer(POINT Screen) {
  THeadlessBackend* b = Current();
  if (!b) return false;
  // The backend may confine the point; Inject reads the position back, so the event carries where
  // the pointer really ended up.
  b->MoveDevice(Screen);
  return Inject(Event(TBackendEvent::TKind::PointerMove));
}

bool MovePointerBy(int32_t DX, int32_t DY) {
  THeadlessBackend* b = Current();
  if (!b) return false;
  const POINT p = b->Pointer();
  return MovePointer({p.x + DX, p.y + DY});
}

bool Press(uint32_t Button) {
  THeadlessBackend* b = Current();
  if (!b) return false;
  // Set before the event is queued, so the button mask already agrees when the event is handled.
  b->SetButton(Button, true);
  TBackendEvent e = Event(TBackendEvent::TKind::ButtonDown);
  e.Button = Button;
  return Inject(e);
}

bool Release(uint32_t Button) {
  THeadlessBackend* b = Current();
  if (!b) return false;
  b->SetButton(Button, false);
  TBackendEvent e = Event(TBackendEvent::TKind::ButtonUp);
  e.Button = Button;
  return Inject(e);
}

bool Wheel(int32_t Notches, bool Horizontal) {
  TBackendEvent e = Event(TBackendEvent::TKind::Wheel);
  e.Delta = Notches * WHEEL_DELTA;
  e.Horizontal = Horizontal;
  return Inject(e);
}

bool KeyDown(uint32_t VirtualKey, const std::string& Text, bool Repeat) {
  // Held modifiers add up over several keys, and later pointer events report them. KeyUp takes
  // away only those of its own key.
  if (THeadlessBackend* b = Current()) b->SetHeld(static_cast<uint8_t>(b->Held() | ws::ModifierOfKey(VirtualKey)));
  TBackendEvent e = Event(TBackendEvent::TKind::KeyDown);
  e.VirtualKey = VirtualKey;
  e.Repeat = Repeat;
  // copy adds no terminator, so the last byte is left alone. Longer text is cut.
  Text.copy(e.Text, sizeof e.Text - 1);
  return Inject(e);
}

bool KeyUp(uint32_t VirtualKey) {
  if (THeadlessBackend* b = Current()) b->SetHeld(static_cast<uint8_t>(b->Held() & ~ws::ModifierOfKey(VirtualKey)));
  TBackendEvent e = Event(TBackendEvent::TKind::KeyUp);
  e.VirtualKey = VirtualKey;
  return Inject(e);
}

bool DropFiles(const std::vector<std::string>& Files) {
  TBackendEvent e = Event(TBackendEvent::TKind::FileDrop);
  e.Files = Files;
  return Inject(e);
}

bool UsePen(bool Pen, double Pressure) {
  if (!Current()) return false;
  // A mouse has pressure 0 whatever was passed.
  Device = {Pen, Pen ? PenPressure(Pressure, 0, 1) : uint16_t{0}};
  return true;
}

bool HoldModifiers(uint8_t Modifiers) {
  THeadlessBackend* b = Current();
  if (!b) return false;
  b->SetHeld(Modifiers);
  return true;
}

// Types one UTF-8 character at a time, as a key press with its text and a release. It stops at the
// first event that cannot be injected.
bool Type(const std::string& Text) {
  for (size_t i = 0; i < Text.size();) {
    const auto c = static_cast<unsigned char>(Text[i]);
    // The lead byte gives the length: 0x41 is one byte, 0xC3 two (0xC3 >> 5 is 6), 0xE2 three
    // (0xE2 >> 4 is 14), and anything else counts as four.
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    const std::string one = Text.substr(i, n);
    i += n;
    // Letters and digits have virtual keys equal to their upper-case ASCII codes, so 'a' gives 65.
    // Other characters keep 0 and arrive by their text alone; capitals are typed without Shift.
    uint32_t vk = 0;
    if (c >= 'a' && c <= 'z')
      vk = c - 'a' + 'A';
    else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
      vk = c;
    else if (c == ' ')
      vk = VK_SPACE;
    if (!KeyDown(vk, one) || !KeyUp(vk)) return false;
  }
  return true;
}

bool Touch(uint32_t Id, uint32_t TouchFlags, int32_t X100, int32_t Y100, int32_t ContactW100, int32_t ContactH100) {
  TBackendEvent e = Event(TBackendEvent::TKind::Touch);
  e.TouchId = Id;
  e.TouchFlags = TouchFlags;
  // The contact's place travels in these fields, while Inject fills ScreenX and ScreenY from the
  // mouse pointer.
  e.TouchX = X100, e.TouchY = Y100;
  e.ContactW = ContactW100, e.ContactH = ContactH100;
  return Inject(e);
}

uint32_t CreateForeignWindow(const RECT& Bounds) {
  THeadlessBackend* b = Current();
  return b ? b->AddForeign(Bounds) : 0;
}

void DestroyForeignWindow(uint32_t Id) {
  if (THeadlessBackend* b = Current()) b->RemoveForeign(Id);
}

bool LoseDisplay() { return Inject(Event(TBackendEvent::TKind::ConnectionLost)); }

bool RequestClose(TNativeWindow Window) {
  TBackendEvent e = Event(TBackendEvent::TKind::CloseRequest);
  e.Window = Window;
  return Inject(e);
}

bool MoveFocus(TNativeWindow Window, bool In) {
  TBackendEvent e = Event(In ? TBackendEvent::TKind::FocusIn : TBackendEvent::TKind::FocusOut);
  e.Window = Window;
  return Inject(e);
}

namespace {
TNativeWindow NativeOf(HWND Window) {
  // Held for the lookup only and released before the backend is asked. Child windows yield 0, as
  // they draw into their root.
  ws::TGuard guard(ws::Lock());
  const ws::TWindow* w = ws::Find(Window);
  return w ? w->Native : 0;
}
}  // namespace

bool Presented(HWND Window, TPixels& Out) {
  THeadlessBackend* b = Current();
  TNative n;
  if (!b || !b->Native(NativeOf(Window), n)) return false;
  // The same limit as kKept in the backend: Data is stored in rows of this width, so the two must
  // agree.
  Out.Width = std::min<LONG>(n.State.Bounds.right - n.State.Bounds.left, 4096);
  Out.Height = std::min<LONG>(n.State.Bounds.bottom - n.State.Bounds.top, 4096);
  Out.Data = n.Pixels;
  return true;
}

uint32_t PresentCount(HWND Window) {
  THeadlessBackend* b = Current();
  TNative n;
  return b && b->Native(NativeOf(Window), n) ? n.Presents : 0;
}

TNativeState NativeState(HWND Window) {
  THeadlessBackend* b = Current();
  TNative n;
  if (!b || !b->Native(NativeOf(Window), n)) return {};
  return n.State;
}

TNativeWindow Grab() {
  THeadlessBackend* b = Current();
  return b ? b->Grabbed() : 0;
}

TNativeWindow KeyboardGrab() {
  THeadlessBackend* b = Current();
  return b ? b->KeyboardGrabbed() : 0;
}

void Reset() {
  THeadlessBackend* b = Current();
  if (!b) return;
  Device = {};
  // Handles are copied first, as destroying a window changes the list being read.
  std::vector<HWND> windows;
  {
    ws::TGuard guard(ws::Lock());
    for (const HWND h : ws::TopLevel()) windows.push_back(h);
  }
  for (const HWND h : windows) DestroyWindow(h);
  {
    ws::TGuard guard(ws::Lock());
    ws::ResetTimerQueues();
    // Only the calling thread's queue is emptied.
    ws::TQueue& q = ws::Own();
    q.Posted.clear();
    q.Input.clear();
    q.KeyTexts.clear();
    q.Quit = false;
    q.Timers.clear();
    q.Hooks.clear();
    q.Focus = q.Active = q.Capture = 0;
    std::memset(q.Keys, 0, sizeof q.Keys);
    ws::ResetInput();
  }
  // Comes after the windows are destroyed, as that still works through the backend, and ResetState
  // leaves the backend's window table alone.
  b->ResetState();
  b->SetStepped(false);
  ws::TGuard guard(ws::Lock());
  ws::TimersChanged();
}

}  // namespace os::headless
