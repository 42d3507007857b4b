// Anti-aliased thick lines: per row, the coverage of each pixel from its distance to the
// segment, computed with the signal library's vector routines.
#include <algorithm>
#include <cmath>

#include "graphics/DIBmp.h"
#include "graphics/Primitives/RowBlend.h"
#include "graphics/Primitives/RowMath.h"

namespace graphics {

void TDIB::AALine(uint32_t Color, uint32_t Flags, float XA, float YA, float XB, float YB, float AWidth, float Opacity) {
  if (!(AWidth > 0) || !(Opacity > 0)) return;
  const float dx = XB - XA, dy = YB - YA;
  const float length = std::sqrt(dx * dx + dy * dy);
  const float ux = length > 0 ? dx / length : 1, uy = length > 0 ? dy / length : 0;
  // Shortening at either end, each by at most half the length.
  const float cutA = std::min(static_cast<float>((Flags >> 8) & 0xFF) * AWidth / 255, length / 2);
  const float cutB = std::min(static_cast<float>((Flags >> 24) & 0xFF) * AWidth / 255, length / 2);
  XA += ux * cutA;
  YA += uy * cutA;
  XB -= ux * cutB;
  YB -= uy * cutB;
  const float len = std::max(length - cutA - cutB, 0.0f);
  const float grow = AWidth / 2 + 0.5f;
  TRect box{static_cast<int32_t>(std::ceil(std::min(XA, XB) - grow)),
            static_cast<int32_t>(std::ceil(std::min(YA, YB) - grow)),
            static_cast<int32_t>(std::floor(std::max(XA, XB) + grow)) + 1,
            static_cast<int32_t>(std::floor(std::max(YA, YB) + grow)) + 1};
  if (!ClipToRect(box)) return;
  BeginWrite();
  rows::TScratch s(3, box.Width(), 4);
  float *across = s.Row(0), *along = s.Row(1), *beyond = s.Row(2);
  const float scale = Opacity * 256;
  for (int32_t y = box.Top; y < box.Bottom; ++y) {
    // Only the part of the row within reach of the segment.
    float t0 = 0, t1 = len;
    const float ry = static_cast<float>(y) - YA;
    if (uy != 0) {
      const float ta = (ry - grow) / uy, tb = (ry + grow) / uy;
      t0 = std::max(t0, std::min(ta, tb));
      t1 = std::min(t1, std::max(ta, tb));
      if (t0 > t1) t0 = t1 = std::clamp(ry / uy, 0.0f, len);
    }
    const float xa = XA + ux * t0, xb = XA + ux * t1;
    const int32_t left = std::max(box.Left, static_cast<int32_t>(std::ceil(std::min(xa, xb) - grow)));
    const int32_t right = std::min(box.Right, static_cast<int32_t>(std::floor(std::max(xa, xb) + grow)) + 1);
    const int32_t n = right - left;
    if (n <= 0) continue;
    // Across the line: (x − XA) uy − (y − YA) ux; along it: (x − XA) ux + (y − YA) uy.
    const double rx0 = static_cast<double>(left) - XA;
    const double across0 = rx0 * uy - static_cast<double>(ry) * ux, along0 = rx0 * ux + static_cast<double>(ry) * uy;
    rows::Slope(across, n, across0, uy);
    const double alongEnd = along0 + static_cast<double>(ux) * (n - 1);
    if (std::min(along0, alongEnd) >= 0 && std::max(along0, alongEnd) <= len) {
      // The whole span lies beside the segment: the distance is the one across.
      rows::Abs(across, n);
    } else {
      // Past an end, the distance to that end.
      rows::Sqr(across, n);
      rows::Slope(along, n, along0, ux);
      rows::Copy(along, beyond, n);
      rows::Clamp(beyond, n, 0, len);
      rows::Sub(beyond, along, n);
      rows::Sqr(along, n);
      rows::Add(along, across, n);
      rows::Sqrt(across, n);
    }
    // Coverage: the half width plus half a pixel, less the distance.
    rows::MulC(-scale, across, n);
    rows::AddC(grow * scale, across, n);
    rows::Clamp(across, n, 0, scale);
    rows::ToInt(across, s.Ints.data(), n);
    rows::BlendRow(*this, left, y, s.Ints.data(), n, Color);
  }
}

}  // namespace graphics
