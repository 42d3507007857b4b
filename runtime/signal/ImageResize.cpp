// Square-pixel resize: destination x = xFactor * source x + xShift (likewise for y)
// on continuous coordinates, pixel i covering [i, i + 1), each destination pixel
// sampled at its centre. pixman does the resampling; this file maps IPP's regions,
// modes and edge rule onto it.
//
// Filters: IPPI_INTER_NN takes the source pixel under the mapped centre (a centre
// on a pixel edge takes the pixel before it); IPPI_INTER_LINEAR is pixman's
// bilinear filter; the cubic modes are the two-parameter cubics (B, C) with
// IPPI_INTER_CUBIC being Catmull-Rom (0, 1/2); IPPI_INTER_LANCZOS is Lanczos with
// three lobes; IPPI_INTER_SUPER averages the source area under each destination
// pixel. The filters interpolate at the sample point without widening when
// reducing (that is what the super-sampling mode is for). Taps are limited to the
// source region, its edge pixels being repeated, so nothing outside the region is
// read. Destination pixels are written where their centre maps inside the source
// region; with IPPI_SUBPIXEL_EDGE every pixel the mapped region touches is
// written, a partly covered one mixed with its old value by its coverage.
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "signal/Arguments.h"
#include "signal/SignalExports.h"

namespace ipp {
namespace {

using detail::rowAt;

constexpr int kSubpixelEdge = IPPI_SUBPIXEL_EDGE;

// pixman works on 16.16 fixed-point coordinates.
constexpr double kLargestCoordinate = 32767.0;

bool knownInterpolation(int interpolation) {
  switch (interpolation & ~kSubpixelEdge) {
    case IPPI_INTER_NN:
    case IPPI_INTER_LINEAR:
    case IPPI_INTER_CUBIC:
    case IPPI_INTER_CUBIC2P_BSPLINE:
    case IPPI_INTER_CUBIC2P_CATMULLROM:
    case IPPI_INTER_CUBIC2P_B05C03:
    case IPPI_INTER_SUPER:
    case IPPI_INTER_LANCZOS: return true;
    default: return false;
  }
}

// Bytes per pixel of the working images pixman reads and writes.
int workingBytes(int channels) { return channels == 1 ? 1 : 4; }
int workingStride(int width, int channels) { return (width * workingBytes(channels) + 3) & ~3; }
constexpr int kBufferAlignment = 16;

int64_t bufferSize(int width, int height, int channels) {
  return static_cast<int64_t>(workingStride(width, channels)) * height + kBufferAlignment;
}

IppStatus reportBufferSize(IppiSize dstSize, int nChannel, int interpolation, int* pBufferSize) {
  if (pBufferSize == nullptr) return ippStsNullPtrErr;
  if (detail::badSize(dstSize)) return ippStsSizeErr;
  if (nChannel != 1 && nChannel != 3 && nChannel != 4) return ippStsNumChannelsErr;
  if (!knownInterpolation(interpolation)) return ippStsInterpolationErr;
  const int64_t size = bufferSize(dstSize.width, dstSize.height, nChannel);
  if (size > INT32_MAX) return ippStsSizeErr;
  *pBufferSize = static_cast<int>(size);
  return ippStsNoErr;
}

// One axis of the separable convolution filters: weight of a tap whose pixel centre
// lies `x` source pixels from the sample point.
struct Kernel {
  enum Shape { Cubic, Lanczos3, Area } shape;
  double b = 0.0, c = 0.0;  // the cubic's parameters
  double footprint = 1.0;   // for the area: source pixels under one destination pixel

  double support() const {
    switch (shape) {
      case Cubic: return 4.0;
      case Lanczos3: return 6.0;
      case Area: return footprint + 1.0;
    }
    return 1.0;
  }

  double operator()(double x) const {
    x = std::fabs(x);
    switch (shape) {
      case Cubic: return cubic(x);
      case Lanczos3: return lanczos3(x);
      case Area: return std::max(0.0, std::min(x + 0.5, footprint / 2) - std::max(x - 0.5, -footprint / 2));
    }
    return 0.0;
  }

  double cubic(double x) const {
    if (x < 1.0) return ((12 - 9 * b - 6 * c) * x * x * x + (-18 + 12 * b + 6 * c) * x * x + (6 - 2 * b)) / 6;
    if (x < 2.0)
      return ((-b - 6 * c) * x * x * x + (6 * b + 30 * c) * x * x + (-12 * b - 48 * c) * x + (8 * b + 24 * c)) / 6;
    return 0.0;
  }

  static double lanczos3(double x) {
    if (x < 1e-9) return 1.0;
    if (x >= 3.0) return 0.0;
    const double px = std::numbers::pi * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
  }
};

Kernel kernelFor(int mode, double factor) {
  switch (mode) {
    case IPPI_INTER_CUBIC2P_BSPLINE: return {Kernel::Cubic, 1.0, 0.0};
    case IPPI_INTER_CUBIC2P_B05C03: return {Kernel::Cubic, 0.5, 0.3};
    case IPPI_INTER_LANCZOS: return {Kernel::Lanczos3};
    case IPPI_INTER_SUPER: return {Kernel::Area, 0.0, 0.0, 1.0 / factor};
    default: return {Kernel::Cubic, 0.0, 0.5};
  }
}

// pixman's tables for one axis: for each of 2^bits sample phases, `taps` weights
// summing to 1 in 16.16 fixed point, aligned as pixman aligns them (the first tap
// lies ceil(phase - (taps + 1) / 2) pixels from the sample's pixel).
struct AxisTables {
  int taps, bits;
  std::vector<pixman_fixed_t> weights;
};

AxisTables axisTables(const Kernel& kernel) {
  AxisTables tables{};
  tables.taps = static_cast<int>(std::ceil(kernel.support() - 1e-9));
  tables.bits = tables.taps <= 64 ? 8 : 4;
  const int phases = 1 << tables.bits;
  std::vector<double> w(static_cast<size_t>(tables.taps));
  for (int phase = 0; phase < phases; ++phase) {
    const double frac = (phase + 0.5) / phases;
    const double first = std::ceil(frac - (tables.taps + 1) / 2.0);
    double total = 0.0;
    for (int j = 0; j < tables.taps; ++j) total += w[static_cast<size_t>(j)] = kernel(first + j + 0.5 - frac);
    pixman_fixed_t fixedTotal = 0;
    size_t largest = 0;
    const size_t start = tables.weights.size();
    for (size_t j = 0; j < w.size(); ++j) {
      const auto weight = static_cast<pixman_fixed_t>(std::lround(w[j] / total * 65536.0));
      tables.weights.push_back(weight);
      fixedTotal += weight;
      if (std::fabs(w[j]) > std::fabs(w[largest])) largest = j;
    }
    tables.weights[start + largest] += pixman_fixed_1 - fixedTotal;
  }
  return tables;
}

void setConvolution(pixman_image_t* image, const Kernel& x, const Kernel& y) {
  const AxisTables tx = axisTables(x), ty = axisTables(y);
  std::vector<pixman_fixed_t> params = {pixman_int_to_fixed(tx.taps), pixman_int_to_fixed(ty.taps),
                                        pixman_int_to_fixed(tx.bits), pixman_int_to_fixed(ty.bits)};
  params.insert(params.end(), tx.weights.begin(), tx.weights.end());
  params.insert(params.end(), ty.weights.begin(), ty.weights.end());
  pixman_image_set_filter(image, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params.data(), static_cast<int>(params.size()));
}

void setFilter(pixman_image_t* image, int mode, double xFactor, double yFactor) {
  if (mode == IPPI_INTER_NN)
    pixman_image_set_filter(image, PIXMAN_FILTER_NEAREST, nullptr, 0);
  else if (mode == IPPI_INTER_LINEAR)
    pixman_image_set_filter(image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  else
    setConvolution(image, kernelFor(mode, xFactor), kernelFor(mode, yFactor));
}

// The destination pixels [first, last) of one axis, and the extent [lo, hi) that
// the source region maps to, within the destination region.
struct Span {
  int first = 0, last = 0;
  double lo = 0.0, hi = 0.0;
  bool subpixel = false;

  bool empty() const { return last <= first; }
  int size() const { return last - first; }
  // Share of pixel p inside the extent, when partly covered pixels are mixed.
  double coverage(int p) const {
    return subpixel ? std::clamp(std::min(p + 1.0, hi) - std::max<double>(p, lo), 0.0, 1.0) : 1.0;
  }
};

Span axisSpan(double factor, double shift, int srcFrom, int srcTo, int dstFrom, int dstTo, bool subpixel) {
  Span span;
  span.subpixel = subpixel;
  span.lo = std::max(factor * srcFrom + shift, static_cast<double>(dstFrom));
  span.hi = std::min(factor * srcTo + shift, static_cast<double>(dstTo));
  if (!(span.hi > span.lo)) return span;      // also when a shift is not finite
  const double inset = subpixel ? 0.0 : 0.5;  // else a pixel counts by its centre
  span.first = static_cast<int>(subpixel ? std::floor(span.lo) : std::ceil(span.lo - inset));
  span.last = static_cast<int>(std::ceil(span.hi - inset));
  return span;
}

struct PixmanImage {
  void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using PixmanImagePtr = std::unique_ptr<pixman_image_t, PixmanImage>;

pixman_fixed_t toFixed(double v) { return static_cast<pixman_fixed_t>(std::lround(v * 65536.0)); }

pixman_format_code_t workingFormat(int channels) {
  switch (channels) {
    case 1: return PIXMAN_a8;
    case 3: return PIXMAN_x8r8g8b8;
    default: return PIXMAN_a8r8g8b8;
  }
}

// Moves pixels between the caller's layout of C channels and the working layout.
template <int C>
void unpackRow(const Ipp8u* in, Ipp8u* out, int width) {
  constexpr int T = C == 1 ? 1 : 4;
  for (int x = 0; x < width; ++x) {
    for (int c = 0; c < C; ++c) out[x * T + c] = in[x * C + c];
    if constexpr (C == 3) out[x * T + 3] = 0xFF;
  }
}

// Only a span's first and last pixel can be partly covered, or a whole row.
template <int C>
void packRow(const Ipp8u* in, Ipp8u* out, const Span& xs, double yCoverage) {
  constexpr int T = C == 1 ? 1 : 4;
  auto mix = [&](int x, double coverage) {
    for (int c = 0; c < C; ++c) {
      Ipp8u& d = out[x * C + c];
      d = static_cast<Ipp8u>(std::lrint(d + (in[x * T + c] - d) * coverage));
    }
  };
  int from = 0, to = xs.size();
  if (yCoverage < 1.0) {
    for (int x = from; x < to; ++x) mix(x, yCoverage * xs.coverage(xs.first + x));
    return;
  }
  if (xs.coverage(xs.first) < 1.0) mix(from++, xs.coverage(xs.first));
  if (to > from && xs.coverage(xs.last - 1) < 1.0) mix(--to, xs.coverage(xs.last - 1));
  for (int x = from; x < to; ++x)
    for (int c = 0; c < C; ++c) out[x * C + c] = in[x * T + c];
}

template <int C>
IppStatus resize(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi, Ipp8u* pDst, int dstStep,
                 IppiRect dstRoi, double xFactor, double yFactor, double xShift, double yShift, int interpolation,
                 Ipp8u* pBuffer) {
  if (detail::anyNull({pSrc, pDst, pBuffer})) return ippStsNullPtrErr;
  if (detail::badSize(srcSize) || detail::badSize({srcRoi.width, srcRoi.height}) ||
      detail::badSize({dstRoi.width, dstRoi.height}))
    return ippStsSizeErr;
  if (srcStep <= 0 || dstStep <= 0) return ippStsStepErr;
  if (!(xFactor > 0.0 && yFactor > 0.0) || !std::isfinite(xFactor) || !std::isfinite(yFactor) ||
      1.0 / xFactor >= kLargestCoordinate || 1.0 / yFactor >= kLargestCoordinate)
    return ippStsResizeFactorErr;
  if (!knownInterpolation(interpolation)) return ippStsInterpolationErr;

  // The source region within the image, the destination region from the image's origin.
  const int sx0 = std::max(srcRoi.x, 0), sy0 = std::max(srcRoi.y, 0);
  const int sx1 = std::min(srcRoi.x + srcRoi.width, srcSize.width);
  const int sy1 = std::min(srcRoi.y + srcRoi.height, srcSize.height);
  if (sx1 <= sx0 || sy1 <= sy0) return ippStsWrongIntersectROI;
  if (sx1 - sx0 >= kLargestCoordinate || sy1 - sy0 >= kLargestCoordinate) return ippStsSizeErr;
  const int dx0 = std::max(dstRoi.x, 0), dy0 = std::max(dstRoi.y, 0);
  const bool subpixel = (interpolation & kSubpixelEdge) != 0;
  const Span xs = axisSpan(xFactor, xShift, sx0, sx1, dx0, dstRoi.x + dstRoi.width, subpixel);
  const Span ys = axisSpan(yFactor, yShift, sy0, sy1, dy0, dstRoi.y + dstRoi.height, subpixel);
  if (xs.empty() || ys.empty()) return ippStsWrongIntersectROI;

  const int srcWidth = sx1 - sx0, srcHeight = sy1 - sy0;
  const int srcStride = workingStride(srcWidth, C);
  std::vector<uint32_t> source(static_cast<size_t>(srcStride / 4) * static_cast<size_t>(srcHeight));
  auto* sourceBytes = reinterpret_cast<Ipp8u*>(source.data());
  for (int y = 0; y < srcHeight; ++y)
    unpackRow<C>(rowAt(pSrc, srcStep, sy0 + y) + sx0 * C, sourceBytes + y * srcStride, srcWidth);

  const int dstStride = workingStride(xs.size(), C);
  auto* target = reinterpret_cast<uint32_t*>((reinterpret_cast<uintptr_t>(pBuffer) + kBufferAlignment - 1) &
                                             ~uintptr_t{kBufferAlignment - 1});
  const PixmanImagePtr from(pixman_image_create_bits(workingFormat(C), srcWidth, srcHeight, source.data(), srcStride));
  const PixmanImagePtr to(pixman_image_create_bits(workingFormat(C), xs.size(), ys.size(), target, dstStride));
  if (!from || !to) return ippStsNoMemErr;

  // From the working destination's pixel centres to the working source's.
  pixman_transform_t transform;
  pixman_transform_init_identity(&transform);
  transform.matrix[0][0] = toFixed(1.0 / xFactor);
  transform.matrix[0][2] = toFixed((xs.first - xShift) / xFactor - sx0);
  transform.matrix[1][1] = toFixed(1.0 / yFactor);
  transform.matrix[1][2] = toFixed((ys.first - yShift) / yFactor - sy0);
  pixman_image_set_transform(from.get(), &transform);
  pixman_image_set_repeat(from.get(), PIXMAN_REPEAT_PAD);
  setFilter(from.get(), interpolation & ~kSubpixelEdge, xFactor, yFactor);
  pixman_image_composite32(PIXMAN_OP_SRC, from.get(), nullptr, to.get(), 0, 0, 0, 0, 0, 0, xs.size(), ys.size());

  const auto* result = reinterpret_cast<const Ipp8u*>(target);
  for (int y = 0; y < ys.size(); ++y)
    packRow<C>(result + y * dstStride, rowAt(pDst, dstStep, ys.first + y) + xs.first * C, xs,
               ys.coverage(ys.first + y));
  return ippStsNoErr;
}

}  // namespace

extern "C" {

IppStatus IPP_STDCALL ippiResizeSqrPixelGetBufSize(IppiSize dstSize, int nChannel, int interpolation,
                                                   int* pBufferSize) {
  return reportBufferSize(dstSize, nChannel, interpolation, pBufferSize);
}

// The buffer depends on the destination region only.
IppStatus IPP_STDCALL ippiResizeGetBufSize(IppiRect srcRoi, IppiRect dstRoi, int nChannel, int interpolation,
                                           int* pBufferSize) {
  if (pBufferSize != nullptr && detail::badSize({srcRoi.width, srcRoi.height})) return ippStsSizeErr;
  return reportBufferSize({dstRoi.width, dstRoi.height}, nChannel, interpolation, pBufferSize);
}

IppStatus IPP_STDCALL ippiResizeSqrPixel_8u_C1R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi,
                                                Ipp8u* pDst, int dstStep, IppiRect dstRoi, double xFactor,
                                                double yFactor, double xShift, double yShift, int interpolation,
                                                Ipp8u* pBuffer) {
  return resize<1>(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoi, xFactor, yFactor, xShift, yShift,
                   interpolation, pBuffer);
}
IppStatus IPP_STDCALL ippiResizeSqrPixel_8u_C3R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi,
                                                Ipp8u* pDst, int dstStep, IppiRect dstRoi, double xFactor,
                                                double yFactor, double xShift, double yShift, int interpolation,
                                                Ipp8u* pBuffer) {
  return resize<3>(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoi, xFactor, yFactor, xShift, yShift,
                   interpolation, pBuffer);
}
IppStatus IPP_STDCALL ippiResizeSqrPixel_8u_C4R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi,
                                                Ipp8u* pDst, int dstStep, IppiRect dstRoi, double xFactor,
                                                double yFactor, double xShift, double yShift, int interpolation,
                                                Ipp8u* pBuffer) {
  return resize<4>(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoi, xFactor, yFactor, xShift, yShift,
                   interpolation, pBuffer);
}

}  // extern "C"

}  // namespace ipp
