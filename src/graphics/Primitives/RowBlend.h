#pragma once
// Writing a row of coverage through the surface's blend: 32-bit surfaces in the plain
// plot mode take the row at once, with exactly BlendProc's arithmetic; others go pixel
// by pixel through BlendProc.
#include <algorithm>
#include <cstdint>

#include "graphics/DIBmp.h"

namespace graphics::rows {

inline void BlendRow(TDIB& D, int32_t X0, int32_t Y, const int32_t* A, int32_t N, uint32_t Color) {
  if (D.BitCount == 32 && (D.PlotMode == 0 || D.PlotMode >= 4)) {
    uint8_t* p = D.PixelPtr(X0, Y);
    int32_t v[4];
    for (int c = 0; c < 4; ++c) v[c] = static_cast<int32_t>((Color >> (8 * c)) & 0xFF);
    for (int32_t i = 0; i < N; ++i) {
      const int32_t a = std::clamp(A[i], 0, 256);
      for (int c = 0; c < 4; ++c) {
        uint8_t& b = p[4 * i + c];
        b = static_cast<uint8_t>(b + (v[c] - b) * a / 256);
      }
    }
    return;
  }
  const TDIB::TBlendProc proc = D.BlendProc;
  for (int32_t i = 0; i < N; ++i)
    if (A[i] > 0) (D.*proc)(X0 + i, Y, Color, A[i]);
}

}  // namespace graphics::rows
