#pragma once
// What the parts of the form module share.
#include <cstdint>

namespace windows::detail {

// The parts of a sizing edge: 0, weLeft or weRight; 0, weTop or weBottom.
int32_t HorizontalPart(int32_t Edge);
int32_t VerticalPart(int32_t Edge);

}  // namespace windows::detail
