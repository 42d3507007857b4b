#pragma once
// Plain reference loops for the signal library's routines: what the tests compare
// with and what the benchmark measures against. Written for clarity, not speed.
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <utility>
#include <vector>

#include "SignalTestImage.h"

namespace signal_reference {

using namespace ipp;
using signal_test::Image;
using signal_test::Region;

// The composition formulas, alphas and colours taken as fractions of 255.
inline double composed(IppiAlphaType type, double A, double B, double a, double b) {
  switch (type) {
    case ippAlphaOver: return a * A + (1 - a) * b * B;
    case ippAlphaIn: return a * A * b;
    case ippAlphaOut: return a * A * (1 - b);
    case ippAlphaATop: return a * A * b + (1 - a) * b * B;
    case ippAlphaXor: return a * A * (1 - b) + (1 - a) * b * B;
    case ippAlphaPlus: return a * A + b * B;
    case ippAlphaOverPremul: return A + (1 - a) * B;
    case ippAlphaInPremul: return A * b;
    case ippAlphaOutPremul: return A * (1 - b);
    case ippAlphaATopPremul: return A * b + (1 - a) * B;
    case ippAlphaXorPremul: return A * (1 - b) + (1 - a) * B;
    case ippAlphaPlusPremul: return A + B;
  }
  return -1;
}

// Constant-alpha composition of the region of a and b into out.
inline void alphaCompose(const Image& a, const Image& b, Image& out, const Region& r, IppiAlphaType type, Ipp8u alpha1,
                         Ipp8u alpha2) {
  for (int y = r.y; y < r.y + r.height; ++y)
    for (int x = r.x; x < r.x + r.width; ++x)
      for (int c = 0; c < out.channels; ++c) {
        const double v = composed(type, a(x, y, c), b(x, y, c), alpha1 / 255.0, alpha2 / 255.0);
        out(x, y, c) = static_cast<Ipp8u>(std::min(255.0, std::floor(v + 0.5)));
      }
}

// Each pixel of the region becomes the mean of the original's mask anchored on
// it, halves rounded up.
inline void boxFilter(const Image& original, Image& out, const Region& r, IppiSize mask, IppiPoint anchor) {
  const int n = mask.width * mask.height;
  for (int y = r.y; y < r.y + r.height; ++y)
    for (int x = r.x; x < r.x + r.width; ++x)
      for (int c = 0; c < out.channels; ++c) {
        int sum = 0;
        for (int j = 0; j < mask.height; ++j)
          for (int i = 0; i < mask.width; ++i) sum += original(x - anchor.x + i, y - anchor.y + j, c);
        out(x, y, c) = static_cast<Ipp8u>((sum + n / 2) / n);
      }
}

// Square-pixel resize: destination x maps to source u = (x + 0.5 - shift) /
// factor, pixel i centred on i + 0.5, taps limited to the source region (its
// edges repeated).
// The reference filters: weight of a tap `d` source pixels from the sample point.
inline double cubic(double x, double b, double c) {
  x = std::fabs(x);
  if (x < 1) return ((12 - 9 * b - 6 * c) * x * x * x + (-18 + 12 * b + 6 * c) * x * x + (6 - 2 * b)) / 6;
  if (x < 2)
    return ((-b - 6 * c) * x * x * x + (6 * b + 30 * c) * x * x + (-12 * b - 48 * c) * x + (8 * b + 24 * c)) / 6;
  return 0;
}

inline double sinc(double x) { return x == 0 ? 1 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x); }

inline std::function<double(double)> referenceKernel(int mode, double factor) {
  switch (mode) {
    case IPPI_INTER_LINEAR: return [](double d) { return std::max(0.0, 1 - std::fabs(d)); };
    case IPPI_INTER_CUBIC2P_BSPLINE: return [](double d) { return cubic(d, 1, 0); };
    case IPPI_INTER_CUBIC2P_B05C03: return [](double d) { return cubic(d, 0.5, 0.3); };
    case IPPI_INTER_LANCZOS: return [](double d) { return std::fabs(d) < 3 ? sinc(d) * sinc(d / 3) : 0.0; };
    case IPPI_INTER_SUPER:  // the share of the pixel under the destination pixel's footprint
      return [w = 1 / factor](double d) { return std::max(0.0, std::min(d + 0.5, w / 2) - std::max(d - 0.5, -w / 2)); };
    default: return [](double d) { return cubic(d, 0, 0.5); };
  }
}

// Taps of one axis for a sample at u: source indices (clamped) and weights.
inline std::vector<std::pair<int, double>> taps(int mode, double factor, double u, int from, int to) {
  std::vector<std::pair<int, double>> result;
  if (mode == IPPI_INTER_NN) {  // the pixel under u; a u on an edge takes the pixel before
    result.emplace_back(std::clamp(static_cast<int>(std::ceil(u)) - 1, from, to - 1), 1.0);
    return result;
  }
  const auto kernel = referenceKernel(mode, factor);
  const int reach = static_cast<int>(std::ceil(1 / factor)) + 4;
  double total = 0;
  for (int i = static_cast<int>(std::floor(u)) - reach; i <= static_cast<int>(std::floor(u)) + reach; ++i) {
    const double w = kernel(i + 0.5 - u);
    if (w == 0) continue;
    result.emplace_back(std::clamp(i, from, to - 1), w);
    total += w;
  }
  for (auto& [index, w] : result) w /= total;
  return result;
}

// The destination pixels a resize writes along one axis: those whose centre maps
// inside the source region, within the destination region.
inline std::pair<int, int> writtenPixels(double factor, double shift, int srcFrom, int srcTo, int dstFrom, int dstTo) {
  const double lo = std::max(factor * srcFrom + shift, double(dstFrom));
  const double hi = std::min(factor * srcTo + shift, double(dstTo));
  return {static_cast<int>(std::ceil(lo - 0.5)),
          std::max(static_cast<int>(std::ceil(lo - 0.5)), static_cast<int>(std::ceil(hi - 0.5)))};
}

inline void resize(const Image& src, const Region& srcRoi, Image& dst, IppiRect dstRoi, int mode, double xFactor,
                   double yFactor, double xShift, double yShift) {
  const auto [x0, x1] =
      writtenPixels(xFactor, xShift, srcRoi.x, srcRoi.x + srcRoi.width, dstRoi.x, dstRoi.x + dstRoi.width);
  const auto [y0, y1] =
      writtenPixels(yFactor, yShift, srcRoi.y, srcRoi.y + srcRoi.height, dstRoi.y, dstRoi.y + dstRoi.height);
  for (int y = y0; y < y1; ++y) {
    const auto ys = taps(mode, yFactor, (y + 0.5 - yShift) / yFactor, srcRoi.y, srcRoi.y + srcRoi.height);
    for (int x = x0; x < x1; ++x) {
      const auto xs = taps(mode, xFactor, (x + 0.5 - xShift) / xFactor, srcRoi.x, srcRoi.x + srcRoi.width);
      for (int c = 0; c < dst.channels; ++c) {
        double v = 0;
        for (const auto& [sy, wy] : ys)
          for (const auto& [sx, wx] : xs) v += wy * wx * src(sx, sy, c);
        dst(x, y, c) = static_cast<Ipp8u>(std::clamp(std::nearbyint(v), 0.0, 255.0));
      }
    }
  }
}

}  // namespace signal_reference
