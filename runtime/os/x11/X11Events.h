#pragma once
// The one place where X events become the window system's backend events.
#include <cstdint>
#include <functional>
#include <vector>

#include "os/Backend.h"
#include "os/x11/X11Connection.h"

namespace os::x11 {

class TX11Keyboard;

// A tablet's stylus or eraser: its XInput 2 device and the valuator that reads pressure
// (Axis −1: none), in the device's range.
struct TPenDevice {
  uint16_t Id = 0;
  int32_t Axis = -1;
  double Min = 0, Max = 0;
};

// What translation needs besides the event: the server's numbers and the parts of the
// backend that keep state across events. Everything but the numbers may be left empty.
struct TX11EventContext {
  uint32_t WmProtocols = 0;
  uint32_t WmDeleteWindow = 0;
  uint32_t NetWorkarea = 0;
  uint8_t XInputOpcode = 0;
  uint8_t XkbEventBase = 0;
  uint8_t RandrEventBase = 0;
  uint8_t XFixesEventBase = 0;
  uint32_t Root = 0;
  TX11Keyboard* Keyboard = nullptr;
  // The milliseconds stamped on each event.
  std::function<uint32_t()> Now;
  // Events the backend answers itself (selections, property changes of the root); true
  // when taken.
  std::function<bool(const TXEvent&)> Intercept;
  // The screen position of a top-level window that a window manager put into a frame
  // (its real configure events are relative to the frame); false for any other window.
  std::function<bool(uint32_t Window, POINT& Screen)> FramedPosition;

  // Pens whose XInput 2 events come as pointer events marked as pen.
  std::vector<TPenDevice> Pens;
  // The last pen event, whose core copy (same time, place and kind) is dropped, and the
  // pressure last read.
  struct {
    bool Valid = false;
    uint8_t CoreType = 0;
    uint32_t Time = 0;
    int16_t RootX = 0, RootY = 0;
    uint16_t Pressure = 0;
  } LastPen;

  // Contacts down now, for the primary flag: the first contact of a touch is primary.
  std::vector<uint32_t> TouchesDown;
  uint32_t PrimaryTouch = 0;
  bool HasPrimaryTouch = false;
};

// Appends to Out what Event means (nothing for events of no interest). An XInput 2 event
// must be whole: 36 + 4 × length bytes, as xcb hands it over.
void TranslateEvent(const TXEvent& Event, TX11EventContext& Context, std::vector<TBackendEvent>& Out);

// Whether a device's name says it is a tablet's pen end (stylus, eraser, pen).
bool IsPenDeviceName(const char* Name, size_t Length);

}  // namespace os::x11
