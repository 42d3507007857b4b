// Colour functions shared by the controls, the menus and the frame painters.
#include <algorithm>
#include <cmath>

#include "graphics/Primitives.h"

namespace graphics {

namespace {

// Arithmetic on packed 32-bit colours, one byte at a time. Brighten, ScaleColor and MixColors each
// hand PerByte a small operation; it clamps every result to 0..255 before putting it back, so no
// byte spills into its neighbour. BevelColors builds on Luma and Brighten, and the HSL pair
// expects red in the lowest byte.
uint32_t ByteOf(uint32_t C, int I) { return (C >> (8 * I)) & 0xFF; }

template <class F>
uint32_t PerByte(uint32_t C, int Count, F Op) {
  uint32_t r = C;
  for (int i = 0; i < Count; ++i) {
    const int32_t v = std::clamp(Op(static_cast<int32_t>(ByteOf(C, i)), i), 0, 255);
    r = (r & ~(0xFFu << (8 * i))) | (static_cast<uint32_t>(v) << (8 * i));
  }
  return r;
}

uint32_t Swap(TColor C) { return (C & 0xFF00FF00u) | ((C & 0xFF) << 16) | ((C >> 16) & 0xFF); }

float Hue(float P, float Q, float T) {
  if (T < 0) T += 1;
  if (T > 1) T -= 1;
  if (T < 1.0f / 6) return P + (Q - P) * 6 * T;
  if (T < 0.5f) return Q;
  if (T < 2.0f / 3) return P + (Q - P) * (2.0f / 3 - T) * 6;
  return P;
}

uint32_t ToByte(float V) { return static_cast<uint32_t>(std::lrint(std::clamp(V, 0.0f, 1.0f) * 255)); }

}  // namespace

uint32_t ColorToPixel(TColor C) { return Swap(C); }

uint32_t ColorToOpaquePixel(TColor C) { return Swap(C) | 0xFF000000u; }

// The top byte stays as it is. With N 32, 0x80F01020 becomes 0x80FF3040: the F0 byte would reach
// 272 and stops at 255.
uint32_t Brighten(uint32_t C, int32_t N) {
  return PerByte(C, 3, [N](int32_t b, int) { return b + N; });
}

uint32_t ScaleColor(uint32_t C, int32_t F) {
  return PerByte(C, 4, [F](int32_t b, int) { return static_cast<int32_t>(static_cast<int64_t>(b) * F / 256); });
}

// W runs from 0 (all B) to 256 (all A), alpha included; bytes 200 in A and 100 in B at W 64 give
// 125.
uint32_t MixColors(uint32_t A, uint32_t B, int32_t W) {
  return PerByte(B, 4, [A, W](int32_t b, int i) { return b + (static_cast<int32_t>(ByteOf(A, i)) - b) * W / 256; });
}

int32_t Luma(TColor C) {
  return static_cast<int32_t>((19595 * ByteOf(C, 0) + 38470 * ByteOf(C, 1) + 7471 * ByteOf(C, 2)) >> 16);
}

TBevelColors BevelColors(TColor Face, float D) {
  TBevelColors b;
  b.Face = Face;
  // Depth follows the face's luma and is kept unrounded for BevelBrighten. White with D 86 gives
  // 85.66, so the shadow bytes are 169 and the highlight stays at 255.
  b.Depth = D * static_cast<float>(Luma(Face)) / 256;
  const int32_t d = static_cast<int32_t>(std::nearbyint(b.Depth));
  b.Shadow = Brighten(Face, -d);
  b.Highlight = Brighten(Face, d);
  return b;
}

TColor BevelBrighten(const TBevelColors& Bevel, float K) {
  return Brighten(Bevel.Face, static_cast<int32_t>(std::nearbyint(Bevel.Depth * K)));
}

THSL ColorToHSL(TColor C) {
  const float r = static_cast<float>(ByteOf(C, 0)) / 255, g = static_cast<float>(ByteOf(C, 1)) / 255,
              b = static_cast<float>(ByteOf(C, 2)) / 255;
  const float hi = std::max({r, g, b}), lo = std::min({r, g, b});
  THSL hsl;
  hsl.L = (hi + lo) / 2;
  // A grey keeps hue and saturation 0; going on would divide by zero.
  if (hi == lo) return hsl;
  const float d = hi - lo;
  hsl.S = hsl.L > 0.5f ? d / (2 - hi - lo) : d / (hi + lo);
  if (hi == r)
    hsl.H = (g - b) / d + (g < b ? 6 : 0);
  else if (hi == g)
    hsl.H = (b - r) / d + 2;
  else
    hsl.H = (r - g) / d + 4;
  hsl.H /= 6;
  return hsl;
}

TColor HSLToColor(float H, float S, float L) {
  // Hue is counted in turns, so -0.25 wraps to 0.75, and Hue() then needs one correction at most
  // after the shift by a third.
  H -= std::floor(H);
  if (S <= 0) {
    const uint32_t v = ToByte(L);
    return v | v << 8 | v << 16;
  }
  const float q = L < 0.5f ? L * (1 + S) : L + S - L * S, p = 2 * L - q;
  return ToByte(Hue(p, q, H + 1.0f / 3)) | ToByte(Hue(p, q, H)) << 8 | ToByte(Hue(p, q, H - 1.0f / 3)) << 16;
}

int32_t MulDiv(int32_t A, int32_t B, int32_t C) {
  if (C == 0) return -1;
  return static_cast<int32_t>(static_cast<int64_t>(A) * B / C);
}

}  // namespace graphics
