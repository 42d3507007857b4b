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
    {CAIRO_OPERATOR_CLEAR, cbNone, false},       // 0
    {CAIRO_OPERATOR_SOURCE, cbNone, false},      // 1
    {CAIRO_OPERATOR_DEST, cbNone, true},         // 2
    {CAIRO_OPERATOR_OVER, cbNone, true},         // 3
    {CAIRO_OPERATOR_DEST_OVER, cbNone, true},    // 4
    {CAIRO_OPERATOR_IN, cbNone, false},          // 5
    {CAIRO_OPERATOR_DEST_IN, cbNone, false},     // 6
    {CAIRO_OPERATOR_OUT, cbNone, false},         // 7
    {CAIRO_OPERATOR_DEST_OUT, cbNone, true},     // 8
    {CAIRO_OPERATOR_ATOP, cbNone, true},         // 9
    {CAIRO_OPERATOR_DEST_ATOP, cbNone, false},   // 10
    {CAIRO_OPERATOR_XOR, cbNone, true},          // 11
    {CAIRO_OPERATOR_ADD, cbNone, true},          // 12
    {-1, cbMinus, false},                        // 13
    {CAIRO_OPERATOR_MULTIPLY, cbNone, true},     // 14
    {CAIRO_OPERATOR_SCREEN, cbNone, true},       // 15
    {CAIRO_OPERATOR_OVERLAY, cbNone, true},      // 16
    {CAIRO_OPERATOR_DARKEN, cbNone, true},       // 17
    {CAIRO_OPERATOR_LIGHTEN, cbNone, true},      // 18
    {CAIRO_OPERATOR_COLOR_DODGE, cbNone, true},  // 19
    {CAIRO_OPERATOR_COLOR_BURN, cbNone, true},   // 20
    {CAIRO_OPERATOR_HARD_LIGHT, cbNone, true},   // 21
    {CAIRO_OPERATOR_SOFT_LIGHT, cbNone, true},   // 22
    {CAIRO_OPERATOR_DIFFERENCE, cbNone, true},   // 23
    {CAIRO_OPERATOR_EXCLUSION, cbNone, true},    // 24
    {-1, cbContrast, false},                     // 25
    {-1, cbInvert, false},                       // 26
    {-1, cbInvertRGB, false},                    // 27
    {CAIRO_OPERATOR_OVER, cbNone, true},         // 28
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
      for (int c = 0; c < 3; ++c)
        d[c] = static_cast<uint8_t>(std::min(255, Mul255(da - d[c], s[c]) + Mul255(d[c], 255 - sa)));
      d[3] = static_cast<uint8_t>(sa + da - Mul255(sa, da));
      break;
    case cbNone: break;
  }
}

}  // namespace

void LerpByMask(const uint8_t* Result, int32_t ResultStride, const uint8_t* Mask, int32_t MaskStride, uint8_t* Target,
                int32_t TargetStride, int32_t Width, int32_t Height) {
  for (int32_t y = 0; y < Height; ++y) {
    const uint8_t* r = Result + static_cast<std::ptrdiff_t>(y) * ResultStride;
    const uint8_t* m = Mask + static_cast<std::ptrdiff_t>(y) * MaskStride;
    uint8_t* d = Target + static_cast<std::ptrdiff_t>(y) * TargetStride;
    for (int32_t x = 0; x < Width; ++x) {
      const int32_t k = m[x];
      if (k == 0) continue;
      for (int c = 0; c < 4; ++c) {
        const int32_t t = d[4 * x + c];
        d[4 * x + c] = static_cast<uint8_t>(t + Mul255(r[4 * x + c] - t, k));
      }
    }
  }
}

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
