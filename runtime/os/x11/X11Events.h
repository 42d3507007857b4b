#pragma once
// The one place where X events become the window system's backend events.
#include <cstdint>
#include <functional>
#include <vector>

#include "os/Backend.h"
#include "os/x11/X11Connection.h"

namespace os::x11 {

class TX11Keyboard;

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

  // Contacts down now, for the primary flag: the first contact of a touch is primary.
  std::vector<uint32_t> TouchesDown;
  uint32_t PrimaryTouch = 0;
  bool HasPrimaryTouch = false;
};

// Appends to Out what Event means (nothing for events of no interest).
void TranslateEvent(const TXEvent& Event, TX11EventContext& Context, std::vector<TBackendEvent>& Out);

}  // namespace os::x11
