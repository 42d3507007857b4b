#pragma once
// Helpers shared by the font module's sources.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace graphics::quickfont {

// Integer results of floating-point values round half to even.
inline int32_t RoundEven(double Value) { return static_cast<int32_t>(std::nearbyint(std::clamp(Value, -2e9, 2e9))); }

}  // namespace graphics::quickfont
