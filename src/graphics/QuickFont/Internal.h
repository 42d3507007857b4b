#pragma once
// Helpers shared by the font module's sources.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace graphics::quickfont {

// Integer results of floating-point values round half to even; what is no number gives 0.
inline int32_t RoundEven(double Value) {
  return std::isnan(Value) ? 0 : static_cast<int32_t>(std::nearbyint(std::clamp(Value, -2e9, 2e9)));
}

}  // namespace graphics::quickfont
