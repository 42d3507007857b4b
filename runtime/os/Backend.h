#pragma once
// The one interface beneath the window system. The Win32-shaped functions of runtime/os
// (windows, messages, painting, input, displays) are written once against it; X11 and
// headless are its two implementations. Nothing above runtime/os sees it.
//
// Threads: calls come from any thread of the window system, never concurrently with
// themselves for one window; a backend never calls back into the window system (what
// happens natively comes back through ProcessPending). Coordinates are pixels; window
// positions are relative to the native parent (the root for top-level windows).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "os/Geometry.h"

namespace os {

// The backend's name for a native window; 0 is none. On X11 it is the X window id.
using TNativeWindow = uint32_t;
// A backend cursor; 0 is none (the parent's or the default one).
using TNativeCursor = uintptr_t;

// What a native window is made as.
struct TNativeWindowDesc {
  RECT Bounds{};                  // relative to Parent, or to the screen for top-level windows
  TNativeWindow Parent = 0;       // a window of this backend; 0 = the root
  bool Popup = false;             // no frame, not managed (menus, hints, tool windows)
  bool ToolWindow = false;        // no task bar entry
  bool NoActivate = false;        // never takes the focus when shown or clicked
  bool Layered = false;           // per-pixel alpha: presents carry premultiplied alpha
  bool InputTransparent = false;  // the pointer falls through to what lies below
  std::string Title;
};

// The modifier keys a pointer event finds held (bits of TBackendEvent::Modifiers).
enum TModifier : uint8_t {
  ModShift = 0x01,
  ModControl = 0x02,
  ModAlt = 0x04,
  ModKnown = 0x80,  // the event says which are held; events made up without a display do not
};

// A native event, translated by the backend in one place; the window system turns it into
// messages. Pointer positions are relative to Window; Screen* are screen positions. Pointer
// events (moves, buttons, the wheel) carry Modifiers.
struct TBackendEvent {
  enum class TKind : uint8_t {
    None,
    PointerMove,  // X, Y, ScreenX, ScreenY
    ButtonDown,   // Button: 1 left, 2 middle, 3 right, 4 back (X1), 5 forward (X2)
    ButtonUp,
    Wheel,         // Delta in 1/120 notches, positive away from the user / to the right; Horizontal
    PointerLeave,  // the pointer left Window (not into a child of it)
    KeyDown,  // VirtualKey (VK_ code), ScanCode (0x100: extended key), Repeat, Text (UTF-8 the key produces, may be
              // empty)
    KeyUp,
    Touch,    // TouchId, TouchFlags (TOUCHEVENTF_ bits), TouchX/Y and ContactW/H in 1/100 screen pixel
    FocusIn,  // the backend gave Window the keyboard focus
    FocusOut,
    Expose,          // Rect (window coordinates) must be presented again
    Configure,       // the window manager or the parent moved / resized Window to Rect (parent coordinates)
    CloseRequest,    // the user asked to close a top-level window
    DisplayChange,   // monitors, PPI or composition changed
    ConnectionLost,  // the display is gone; the loop ends
    FileDrop         // Files dropped at ScreenX, ScreenY onto Window (0: whatever lies there)
  };
  TKind Kind = TKind::None;
  TNativeWindow Window = 0;
  int32_t X = 0, Y = 0;
  int32_t ScreenX = 0, ScreenY = 0;
  RECT Rect{};
  uint32_t Button = 0;
  int32_t Delta = 0;
  bool Horizontal = false;
  uint32_t VirtualKey = 0;
  uint32_t ScanCode = 0;
  bool Repeat = false;
  char Text[16] = {};
  uint32_t TouchId = 0;
  uint32_t TouchFlags = 0;
  int32_t TouchX = 0, TouchY = 0;
  int32_t ContactW = 0, ContactH = 0;  // 0: no contact area known
  uint32_t Time = 0;                   // milliseconds of the backend's clock (GetTickCount scale)
  uint8_t Modifiers = 0;               // TModifier bits
  // Pointer events made by a pen (stylus or eraser) instead of a mouse, with the pen's
  // pressure in 0..PenPressureMax (PenPressure makes it from what a device reports).
  bool Pen = false;
  uint16_t Pressure = 0;
  std::vector<std::string> Files;  // FileDrop: names as the file system has them
};

constexpr uint16_t PenPressureMax = 1024;
// Pressure from a device's reading and its range: clamped to the range, 0 for a reading or a
// range that means nothing (NaN, infinite, empty).
uint16_t PenPressure(double Value, double Min, double Max);

// One monitor of the virtual screen.
struct TMonitorDesc {
  RECT Bounds{};
  RECT Work{};
  int32_t WidthMM = 0, HeightMM = 0;  // physical size; 0 when unknown
  uint32_t RefreshMilliHz = 60000;
  bool Primary = false;
  std::string Name;
};

class TBackend {
 public:
  virtual ~TBackend() = default;
  virtual const char* Name() const = 0;

  // ---- native windows
  virtual TNativeWindow CreateWindow(const TNativeWindowDesc& Desc) = 0;
  virtual void DestroyWindow(TNativeWindow Window) = 0;
  // Into another window of this backend, or into a foreign window (Foreign: the id of a
  // window made by another client, e.g. the one a host passes to parent an editor into).
  virtual bool Reparent(TNativeWindow Window, TNativeWindow Parent, uint32_t Foreign, POINT Position) = 0;
  // Whether Id names an existing window made by another client (or by the caller, headless)
  // that can hold a window of this backend.
  virtual bool IsForeignWindow(uint32_t Id) = 0;
  // Size of a foreign window's inside (its client area), false when it is not one.
  virtual bool ForeignWindowSize(uint32_t Id, SIZE& Size) = 0;
  // Where the top-left corner of a window of this backend lies on the screen (for windows
  // inside foreign windows, whose position only the display knows); false when unknown.
  virtual bool ScreenPosition(TNativeWindow Window, POINT& Origin) {
    (void)Window, (void)Origin;
    return false;
  }
  virtual void Show(TNativeWindow Window, bool Visible, bool Activate) = 0;
  // Whether the display still has Window (a window inside a foreign one goes with it).
  virtual bool NativeAlive(TNativeWindow Window) {
    (void)Window;
    return true;
  }
  virtual void SetBounds(TNativeWindow Window, const RECT& Bounds) = 0;
  // Places Window directly above Sibling, or at the top (Sibling 0, Above true) or the
  // bottom (Sibling 0, Above false) of its siblings.
  virtual void Restack(TNativeWindow Window, TNativeWindow Sibling, bool Above) = 0;
  virtual void SetTitle(TNativeWindow Window, const std::string& Title) = 0;
  // Copies Rect (window coordinates) of Pixels to the window. Pixels hold the whole window,
  // Width × Height, rows top-down, Stride bytes apart, 0xAARRGGBB premultiplied (alpha is
  // only kept for layered windows).
  virtual void Present(TNativeWindow Window, const uint32_t* Pixels, int32_t Width, int32_t Height, int32_t Stride,
                       const RECT& Rect) = 0;
  // The visible shape as rectangles in window coordinates; none (Count 0, Rects null) lifts it.
  virtual void SetShape(TNativeWindow Window, const RECT* Rects, size_t Count) = 0;
  // Constant opacity of a whole window, 255 = opaque.
  virtual void SetOpacity(TNativeWindow Window, uint8_t Alpha) = 0;
  virtual void SetInputTransparent(TNativeWindow Window, bool Transparent) = 0;

  // ---- pointer and keyboard
  // Pixels: Width × Height 0xAARRGGBB premultiplied, rows top-down.
  virtual TNativeCursor CreateCursor(const uint32_t* Pixels, int32_t Width, int32_t Height, POINT HotSpot) = 0;
  // One of the standard cursors by its IDC_ number; 0 when the backend has none for it.
  virtual TNativeCursor StandardCursor(uint32_t Id) = 0;
  virtual void DestroyCursor(TNativeCursor Cursor) = 0;
  // 0 hides the pointer over the window.
  virtual void SetCursor(TNativeWindow Window, TNativeCursor Cursor) = 0;
  // Every pointer event goes to Window while grabbed; 0 releases.
  virtual bool GrabPointer(TNativeWindow Window) = 0;
  // Every key goes to Window while grabbed, whoever has the focus; 0 releases.
  virtual bool GrabKeyboard(TNativeWindow Window) {
    (void)Window;
    return false;
  }
  virtual void WarpPointer(POINT Screen) = 0;
  virtual bool PointerPosition(POINT& Screen) = 0;
  virtual void SetFocus(TNativeWindow Window) = 0;
  // Confines the pointer to Rect (screen), or lifts the confinement when Rect is null.
  virtual void ConfinePointer(const RECT* Rect) = 0;
  // Touch contacts over Window arrive as Touch events (RegisterTouchWindow) instead of
  // the pointer events a backend makes from them.
  virtual void EnableTouch(TNativeWindow Window, bool Enable) { (void)Window, (void)Enable; }
  // Files dragged from other programs may be dropped onto Window (a top-level one); they
  // arrive as FileDrop events.
  virtual void AcceptDrops(TNativeWindow Window, bool Accept) { (void)Window, (void)Accept; }

  // ---- displays
  virtual std::vector<TMonitorDesc> Monitors() = 0;
  // The screen's logical pixels per inch (96 unless the user set another).
  virtual int32_t LogicalPPI() = 0;
  // A compositing manager presents the windows (per-pixel alpha of layered windows works).
  virtual bool CompositionEnabled() = 0;
  // Touch screens as GetSystemMetrics(SM_DIGITIZER) reports them (NID_ bits), and how many
  // contacts they take; 0 without touch.
  virtual int32_t Digitizer() { return 0; }
  virtual int32_t MaximumTouches() { return 0; }

  // ---- clipboard beyond the process; false where there is none (headless)
  virtual bool ClipboardWrite(uint32_t Format, const std::vector<uint8_t>& Data) {
    (void)Format, (void)Data;
    return false;
  }
  virtual bool ClipboardRead(uint32_t Format, std::vector<uint8_t>& Data) {
    (void)Format, (void)Data;
    return false;
  }
  // EmptyClipboard: this process takes the clipboard with nothing on it.
  virtual void ClipboardEmpty() {}
  // Whether what this process put on the clipboard is still there.
  virtual bool ClipboardOwned() { return true; }

  // ---- a message box of the backend's own; 0 when it has none (the caller falls back)
  virtual int32_t MessageBox(TNativeWindow Owner, const char* Text, const char* Caption, uint32_t Type) {
    (void)Owner, (void)Text, (void)Caption, (void)Type;
    return 0;
  }

  // ---- events
  // A descriptor that becomes readable when native events wait; -1 when there is none.
  virtual int EventFd() = 0;
  // Whether native events were read from the descriptor already and wait to be taken (a
  // wait for a reply reads the events before it): the descriptor no longer says so.
  virtual bool EventsWaiting() { return false; }
  // Translates every native event that waits into Out (without blocking). False when the
  // connection is lost (ConnectionLost is then the last event given).
  virtual bool ProcessPending(std::vector<TBackendEvent>& Out) = 0;
  // Pushes what was presented to the display (a round trip where the backend buffers).
  virtual void Flush() {}

  // ---- clock: nanoseconds of CLOCK_MONOTONIC (std::chrono::steady_clock) unless stepped; the
  // tick count reads the same clock's coarse variant. Every time of the window system (GetTickCount,
  // QueryPerformanceCounter, timers, timer queues, waits with a timeout) runs on it.
  virtual uint64_t NowNs() = 0;
  // True when NowNs only moves when told to (the window system then waits for steps
  // instead of for the wall clock).
  virtual bool SteppedClock() { return false; }
};

// Backends that may be chosen. A backend registers itself from its own source with a
// static TBackendRegistrar; the factory answers null (after saying why on the debug output)
// when it cannot run, e.g. no reachable display.
using TBackendFactory = std::unique_ptr<TBackend> (*)();
struct TBackendRegistrar {
  TBackendRegistrar(const char* Name, int Priority, TBackendFactory Factory);
};

// The backend of the process, chosen on first use: TERNION_DISPLAY names one ("headless",
// "x11"); otherwise the registered ones by falling priority, the headless one last.
TBackend& Backend();
// Whether the running backend is the headless one.
bool IsHeadless();

}  // namespace os
