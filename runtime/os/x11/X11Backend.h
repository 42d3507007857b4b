#pragma once
// The window system's backend on an X server (xcb): one X window per native window,
// input through the core protocol, xkbcommon and XInput 2 touch, displays through
// RandR, presents through MIT-SHM.
#include <memory>

#include "os/Backend.h"

namespace os::x11 {

// A backend on Display (or $DISPLAY when null); null, after saying why on the debug
// output, when no X server can be reached there.
std::unique_ptr<TBackend> CreateX11Backend(const char* Display);

}  // namespace os::x11
