#pragma once
// Control of the headless backend, for tests and for the host without a display: the
// virtual screen, a stepped clock, input as a user would give it, and the pixels of the
// windows. Every function answers false / does nothing when another backend runs.
#include <cstdint>
#include <string>
#include <vector>

#include "os/Backend.h"
#include "os/Geometry.h"
#include "os/WinTypes.h"

namespace os::headless {

struct TScreen {
  std::vector<TMonitorDesc> Monitors;  // the first primary unless one says so
  int32_t LogicalPPI = 96;
  bool Composition = true;
  bool Touch = false;  // a touch screen of 10 contacts is attached
};

// The default: one 1920 × 1080 monitor of 527 × 296 mm (about 92.6 PPI), work area 40
// pixels short at the bottom, 60 Hz, 96 logical PPI, composition on.
TScreen DefaultScreen();
bool SetScreen(const TScreen& Screen);

// Stepped: the clock stands until Step. Otherwise (the default) it follows the system's
// monotonic clock. The stepped clock starts where the running one is.
bool UseSteppedClock(bool Stepped);
// Advances the stepped clock by Milliseconds, firing what falls due on the way, in order
// (timer-queue callbacks finish before Step returns; WM_TIMER becomes due in the queues).
bool Step(uint32_t Milliseconds);

// Input, delivered as native events are: the next time the window system takes them in
// (PeekMessage, GetMessage, PumpPending). Positions are screen pixels.
bool MovePointer(POINT Screen);
// By a distance from wherever the pointer is, as a mouse moves it (after a warp too).
bool MovePointerBy(int32_t DX, int32_t DY);
// Button: 1 left, 2 middle, 3 right, 4 back, 5 forward.
bool Press(uint32_t Button);
bool Release(uint32_t Button);
// Notches; positive away from the user (or to the right when Horizontal).
bool Wheel(int32_t Notches, bool Horizontal = false);
// VirtualKey and the text the key gives (UTF-8, empty for none). Shift, Ctrl and Alt keys
// (either side) are held for the pointer events that follow, as HoldModifiers says.
bool KeyDown(uint32_t VirtualKey, const std::string& Text = {}, bool Repeat = false);
bool KeyUp(uint32_t VirtualKey);
// Files dropped from another program where the pointer is.
bool DropFiles(const std::vector<std::string>& Files);
// The pointer events that follow come from a pen (pressure 0..1; clamped, NaN is 0) or,
// with Pen false, from the mouse again.
bool UsePen(bool Pen, double Pressure = 1);
// The modifier keys (TModifier bits) held from now on without a key event, as for a window
// that has not the keyboard focus: pointer events report them, as a display does.
bool HoldModifiers(uint8_t Modifiers);
// Types each character of Text (down with the text, up).
bool Type(const std::string& Text);
// One contact: down, move or up at a screen position with sub-pixels (hundredths).
bool Touch(uint32_t Id, uint32_t TouchFlags, int32_t X100, int32_t Y100, int32_t ContactW100 = 0,
           int32_t ContactH100 = 0);
// A foreign window (as a host would make), size given: its id can be passed to SetParent.
uint32_t CreateForeignWindow(const RECT& Bounds);
void DestroyForeignWindow(uint32_t Id);
// The display goes away, as when the X server ends.
bool LoseDisplay();
// Asks to close a top-level window, as a window manager would.
bool RequestClose(TNativeWindow Window);

// What was presented to a window's native window, Width × Height 0xAARRGGBB rows top-down
// (at most the top-left 4096 × 4096 pixels are kept).
struct TPixels {
  int32_t Width = 0, Height = 0;
  std::vector<uint32_t> Data;
  uint32_t At(int32_t X, int32_t Y) const {
    return Data[static_cast<size_t>(Y) * static_cast<size_t>(Width) + static_cast<size_t>(X)];
  }
};
bool Presented(HWND Window, TPixels& Out);
// How many presents the window's native window has had.
uint32_t PresentCount(HWND Window);
// The native window state the backend holds.
struct TNativeState {
  TNativeWindow Id = 0;
  bool Exists = false, Visible = false;
  RECT Bounds{};
  TNativeWindow Parent = 0;
  uint32_t Foreign = 0;
  uint8_t Opacity = 255;
  bool Layered = false, InputTransparent = false;
  size_t ShapeRects = 0;
  TNativeCursor Cursor = 0;
};
TNativeState NativeState(HWND Window);
// Whether the pointer is grabbed, and by which native window.
TNativeWindow Grab();
TNativeWindow KeyboardGrab();

// Destroys every window and timer the tests left, empties the queues, restores the default
// screen and the running clock: a fresh start for the next test.
void Reset();

}  // namespace os::headless
