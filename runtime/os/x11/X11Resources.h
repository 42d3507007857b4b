#pragma once
// The X resource database as the root window's RESOURCE_MANAGER property holds it:
// lines "name:<blanks>value"; '!' starts a comment line. Only what the system reads.
#include <cstdint>
#include <string_view>

namespace os::x11 {

// The value of "Xft.dpi" rounded to whole pixels per inch, or 0 when the text does not
// set it to a number in 1..10000 (the caller then uses 96).
int32_t XftDpiOf(std::string_view Resources);

}  // namespace os::x11
