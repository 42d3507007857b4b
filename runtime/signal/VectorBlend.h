#pragma once
// The engine's blend modes: a cairo operator for each that has one, a combination done
// by hand for the others.
#include <cstdint>

namespace agg {

enum TCombine : uint8_t { cbNone, cbMinus, cbContrast, cbInvert, cbInvertRGB };

struct TBlendRule {
  const char* Name;
  int32_t Operator;  // cairo_operator_t, or −1 when the layer is combined by hand
  TCombine Combine;
};

// The rule of a mode number 0 .. 28; others are the normal blend.
const TBlendRule& BlendRule(int32_t Mode);

// Combines a premultiplied layer onto the target, both Width × Height pixels.
void CombineLayer(TCombine Combine, const uint8_t* Layer, int32_t LayerStride, uint8_t* Target, int32_t TargetStride,
                  int32_t Width, int32_t Height);

}  // namespace agg
