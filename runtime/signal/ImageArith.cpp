// Arithmetic of image channels with a constant per channel, scaled by 2^-scaleFactor.
#include <algorithm>
#include <cstdint>

#include "signal/Arguments.h"
#include "signal/SignalExports.h"

namespace ipp {
namespace {

using detail::rowAt;

// Whole pixels of 3 and 4 channels alike, long enough for the compiler to vectorise.
constexpr int kChunkBytes = 48;

// Integer results are multiplied by 2^-scaleFactor and rounded to the nearest,
// ties to even. Every exact result here lies in 0..255², so a factor beyond
// these limits gives the same results as the limit.
constexpr int kLowestFactor = -8;
// The largest result is 255 * 255 = 65025. Divided by 2^17 it is below one half and rounds to 0,
// while 2^16 can still give 1. At the other end, any nonzero result times 2^8 is at least 256 and
// saturates.
constexpr int kHighestFactor = 17;

// Factor 0 needs its own type because ScaledDown would shift by -1.
struct Unscaled {
  uint32_t operator()(uint32_t x) const { return x; }
};
// Adds one less than half the divisor, plus one more when the truncated quotient is odd, so a tie
// moves to the even neighbour. With shift 1, 5 (2.5) gives 5 >> 1 = 2 and 7 (3.5) gives 8 >> 1 =
// 4. The shift must be at least 1.
struct ScaledDown {
  int shift;
  uint32_t operator()(uint32_t x) const { return (x + (1u << (shift - 1)) - 1 + ((x >> shift) & 1)) >> shift; }
};
struct ScaledUp {
  int shift;
  uint32_t operator()(uint32_t x) const { return x << shift; }
};

struct Add {
  uint32_t operator()(uint32_t x, uint32_t v) const { return x + v; }
};
struct Subtract {  // negative differences saturate to 0 whatever the scaling
  // Comparing first matters as the difference is unsigned: 3 - 5 would wrap to a huge number and
  // end as 255 instead of 0.
  uint32_t operator()(uint32_t x, uint32_t v) const { return x > v ? x - v : 0; }
};
struct Multiply {
  uint32_t operator()(uint32_t x, uint32_t v) const { return x * v; }
};

// The constant is repeated over a chunk once, so the inner loop needs no channel index. This works
// because 48 is a multiple of both 3 and 4: each chunk starts at channel 0 again.
template <class Op, class Scale>
void applyRows(Ipp8u* image, int step, IppiSize roi, int channels, const Ipp8u* value, Op op, Scale scale) {
  Ipp8u pattern[kChunkBytes];
  for (int i = 0; i < kChunkBytes; ++i) pattern[i] = value[i % channels];
  auto apply = [&](Ipp8u* p, int n) {
    // Saturation comes after scaling, so 200 + 100 with factor 1 gives 150 and not 127 or 128.
    for (int i = 0; i < n; ++i) p[i] = static_cast<Ipp8u>(std::min<uint32_t>(scale(op(p[i], pattern[i])), 255));
  };
  const int bytes = roi.width * channels;
  for (int y = 0; y < roi.height; ++y) {
    Ipp8u* row = rowAt(image, step, y);
    int i = 0;
    // Full chunks pass a constant length; the call after the loop takes the rest, possibly 0
    // bytes. A row of 20 pixels with 3 channels is 60 bytes: one chunk and 12 more.
    for (; i + kChunkBytes <= bytes; i += kChunkBytes) apply(row + i, kChunkBytes);
    apply(row + i, bytes - i);
  }
}

template <class Op>
IppStatus applyConstant(const Ipp8u* value, int channels, Ipp8u* image, int step, IppiSize roi, int scaleFactor,
                        Op op) {
  if (IppStatus status = detail::checkImage({value, image}, roi, {step})) return status;
  // Clamping also keeps the shifts valid, 1..17 down and 1..8 up, and makes the negation below
  // free of overflow for any caller's factor.
  const int factor = std::clamp(scaleFactor, kLowestFactor, kHighestFactor);
  if (factor > 0)
    applyRows(image, step, roi, channels, value, op, ScaledDown{factor});
  else if (factor < 0)
    applyRows(image, step, roi, channels, value, op, ScaledUp{-factor});
  else
    applyRows(image, step, roi, channels, value, op, Unscaled{});
  return ippStsNoErr;
}

}  // namespace

extern "C" {

IppStatus IPP_STDCALL ippiAddC_8u_C3IRSfs(const Ipp8u value[3], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize,
                                          int scaleFactor) {
  return applyConstant(value, 3, pSrcDst, srcDstStep, roiSize, scaleFactor, Add{});
}
// The fourth channel is processed like the others; a value of 0 there with factor 0 keeps it
// unchanged.
IppStatus IPP_STDCALL ippiAddC_8u_C4IRSfs(const Ipp8u value[4], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize,
                                          int scaleFactor) {
  return applyConstant(value, 4, pSrcDst, srcDstStep, roiSize, scaleFactor, Add{});
}
IppStatus IPP_STDCALL ippiSubC_8u_C3IRSfs(const Ipp8u value[3], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize,
                                          int scaleFactor) {
  return applyConstant(value, 3, pSrcDst, srcDstStep, roiSize, scaleFactor, Subtract{});
}
IppStatus IPP_STDCALL ippiSubC_8u_C4IRSfs(const Ipp8u value[4], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize,
                                          int scaleFactor) {
  return applyConstant(value, 4, pSrcDst, srcDstStep, roiSize, scaleFactor, Subtract{});
}
IppStatus IPP_STDCALL ippiMulC_8u_C3IRSfs(const Ipp8u value[3], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize,
                                          int scaleFactor) {
  return applyConstant(value, 3, pSrcDst, srcDstStep, roiSize, scaleFactor, Multiply{});
}
// Without scaling, multiplying saturates quickly: 20 * 20 is 400 and gives 255, while factor 8
// gives 400 / 256, rounded to 2.
IppStatus IPP_STDCALL ippiMulC_8u_C4IRSfs(const Ipp8u value[4], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize,
                                          int scaleFactor) {
  return applyConstant(value, 4, pSrcDst, srcDstStep, roiSize, scaleFactor, Multiply{});
}

}  // extern "C"

}  // namespace ipp
