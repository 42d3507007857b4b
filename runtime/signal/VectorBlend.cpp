// Blend modes by number. 0 to 24 follow the usual order of compositing operators and
// map onto cairo's; 25 to 27 and minus have no cairo operator and are combined from a
// layer; 28, the normal blend, is source-over like 3.
#include "signal/VectorBlend.h"

#include <cairo.h>

#include <algorithm>
#include <cstddef>

#include "signal/VectorEngine.h"

namespace agg {
namespace {

constexpr TBlendRule Rules[bmCount] = {
    {"clear", CAIRO_OPERATOR_CLEAR, cbNone},
    {"source", CAIRO_OPERATOR_SOURCE, cbNone},
    {"destination", CAIRO_OPERATOR_DEST, cbNone},
    {"source-over", CAIRO_OPERATOR_OVER, cbNone},
    {"destination-over", CAIRO_OPERATOR_DEST_OVER, cbNone},
    {"source-in", CAIRO_OPERATOR_IN, cbNone},
    {"destination-in", CAIRO_OPERATOR_DEST_IN, cbNone},
    {"source-out", CAIRO_OPERATOR_OUT, cbNone},
    {"destination-out", CAIRO_OPERATOR_DEST_OUT, cbNone},
    {"source-atop", CAIRO_OPERATOR_ATOP, cbNone},
    {"destination-atop", CAIRO_OPERATOR_DEST_ATOP, cbNone},
    {"xor", CAIRO_OPERATOR_XOR, cbNone},
    {"plus", CAIRO_OPERATOR_ADD, cbNone},
    {"minus", -1, cbMinus},
    {"multiply", CAIRO_OPERATOR_MULTIPLY, cbNone},
    {"screen", CAIRO_OPERATOR_SCREEN, cbNone},
    {"overlay", CAIRO_OPERATOR_OVERLAY, cbNone},
    {"darken", CAIRO_OPERATOR_DARKEN, cbNone},
    {"lighten", CAIRO_OPERATOR_LIGHTEN, cbNone},
    {"color-dodge", CAIRO_OPERATOR_COLOR_DODGE, cbNone},
    {"color-burn", CAIRO_OPERATOR_COLOR_BURN, cbNone},
    {"hard-light", CAIRO_OPERATOR_HARD_LIGHT, cbNone},
    {"soft-light", CAIRO_OPERATOR_SOFT_LIGHT, cbNone},
    {"difference", CAIRO_OPERATOR_DIFFERENCE, cbNone},
    {"exclusion", CAIRO_OPERATOR_EXCLUSION, cbNone},
    {"contrast", -1, cbContrast},
    {"invert", -1, cbInvert},
    {"invert-rgb", -1, cbInvertRGB},
    {"normal", CAIRO_OPERATOR_OVER, cbNone},
};

inline int32_t Mul255(int32_t A, int32_t B) {
  const int32_t t = A * B + 128;
  return (t + (t >> 8)) >> 8;
}

// One pixel; s, d are premultiplied bytes B, G, R, A.
void CombinePixel(TCombine Combine, const uint8_t* s, uint8_t* d) {
  const int32_t sa = s[3], da = d[3];
  if (sa == 0) return;
  switch (Combine) {
    case cbMinus:  // destination less source, alpha as source-over
      for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(std::max(0, d[c] - s[c]));
      d[3] = static_cast<uint8_t>(sa + da - Mul255(sa, da));
      break;
    case cbContrast:  // pushes the destination away from its mid grey by the source alpha
      for (int c = 0; c < 3; ++c) {
        const int32_t v = d[c] + Mul255(2 * d[c] - da, sa);
        d[c] = static_cast<uint8_t>(std::clamp(v, 0, da));
      }
      break;
    case cbInvert:  // inverts the destination where the source covers it
      for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(Mul255(da - d[c], sa) + Mul255(d[c], 255 - sa));
      break;
    case cbInvertRGB:  // inverts each channel by the source's own colour
      for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(std::min(255, Mul255(da - d[c], s[c]) + Mul255(d[c], 255 - sa)));
      d[3] = static_cast<uint8_t>(sa + da - Mul255(sa, da));
      break;
    case cbNone: break;
  }
}

}  // namespace

const TBlendRule& BlendRule(int32_t Mode) { return Rules[Mode >= 0 && Mode < bmCount ? Mode : bmNormal]; }

void CombineLayer(TCombine Combine, const uint8_t* Layer, int32_t LayerStride, uint8_t* Target, int32_t TargetStride,
                  int32_t Width, int32_t Height) {
  for (int32_t y = 0; y < Height; ++y) {
    const uint8_t* s = Layer + static_cast<std::ptrdiff_t>(y) * LayerStride;
    uint8_t* d = Target + static_cast<std::ptrdiff_t>(y) * TargetStride;
    for (int32_t x = 0; x < Width; ++x) CombinePixel(Combine, s + 4 * x, d + 4 * x);
  }
}

}  // namespace agg
