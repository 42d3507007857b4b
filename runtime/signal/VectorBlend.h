#pragma once
// The engine's blend modes: a cairo operator for each that has one, a combination done
// by hand for the others.
#include <cstdint>

namespace agg {

enum TCombine : uint8_t { cbNone, cbMinus, cbContrast, cbInvert, cbInvertRGB };

// Bounded rules draw straight onto the target. The others touch pixels outside the shape
// in cairo (or have no cairo operator): their result is computed on a copy of the target
// and brought in through the shape's coverage, so only the shape's pixels change.
struct TBlendRule {
  int32_t Operator;  // cairo_operator_t, or −1 when the source is combined by hand
  TCombine Combine;
  bool Bounded;
};

// The rule of a mode number 0 .. 28; others are the normal blend.
const TBlendRule& BlendRule(int32_t Mode);

// Target := Target + (Result − Target) × Mask / 255, per byte; Mask is 8-bit coverage.
void LerpByMask(const uint8_t* Result, int32_t ResultStride, const uint8_t* Mask, int32_t MaskStride, uint8_t* Target,
                int32_t TargetStride, int32_t Width, int32_t Height);

// Combines a premultiplied layer onto the target, both Width × Height pixels.
void CombineLayer(TCombine Combine, const uint8_t* Layer, int32_t LayerStride, uint8_t* Target, int32_t TargetStride,
                  int32_t Width, int32_t Height);

}  // namespace agg
