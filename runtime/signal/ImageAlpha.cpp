// Alpha: premultiplication and composition with constant alpha values.
#include <algorithm>
#include <cstdint>

#include "signal/Arguments.h"
#include "signal/SignalExports.h"

namespace ipp {
namespace {

using detail::rowAt;

// round(x / 255) for x up to 255 * 255 (the quotient is never exactly half-way).
inline uint32_t divide255(uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

// Every composition with constant alphas is one weighted sum per channel,
// result = round((wA * A + wB * B) / 255²) saturated to 255, whose weights follow
// from the two alphas by the composition's formula (premultiplied forms take
// their colours as already multiplied by alpha).
struct Weights {
  // Each weight is a product of two factors in 0..255, so at most 65025. Both products with a
  // channel value plus the rounding term stay below 2^26, well within 32 bits.
  uint32_t a, b;
};

// Where a formula has fewer than two alpha factors, full fills the gap so that all weights share
// the denominator 65025. Over with a1 = 128 and a2 = 255 gives 128 * 255 = 32640 and 127 * 255 =
// 32385; channel values 200 and 100 then compose to 150.
Weights compositionWeights(IppiAlphaType type, uint32_t a1, uint32_t a2) {
  const uint32_t full = 255, in1 = 255 - a1, out2 = 255 - a2;
  switch (type) {
    case ippAlphaOver: return {a1 * full, in1 * a2};
    case ippAlphaIn: return {a1 * a2, 0};
    case ippAlphaOut: return {a1 * out2, 0};
    case ippAlphaATop: return {a1 * a2, in1 * a2};
    case ippAlphaXor: return {a1 * out2, in1 * a2};
    case ippAlphaPlus: return {a1 * full, a2 * full};
    case ippAlphaOverPremul: return {full * full, in1 * full};
    case ippAlphaInPremul: return {a2 * full, 0};
    case ippAlphaOutPremul: return {out2 * full, 0};
    case ippAlphaATopPremul: return {a2 * full, in1 * full};
    case ippAlphaXorPremul: return {out2 * full, in1 * full};
    case ippAlphaPlusPremul: return {full * full, full * full};
  }
  // Not reached from composeConstant, which rejects unknown types first.
  return {0, 0};
}

// The range test relies on the enumerators between these two being exactly those the switch above
// handles. A type added in between without a case would get zero weights and blank the
// destination.
bool knownAlphaType(IppiAlphaType type) { return type >= ippAlphaOver && type <= ippAlphaPlusPremul; }

// The destination may be one of the sources.
void composeRow(const Ipp8u* a, const Ipp8u* b, Ipp8u* dst, int bytes, Weights w) {
  constexpr uint32_t denominator = 255 * 255;
  for (int i = 0; i < bytes; ++i) {
    // Half the denominator turns the truncating division into rounding. The denominator is odd, so
    // no tie can occur.
    const uint32_t sum = w.a * a[i] + w.b * b[i] + denominator / 2;
    // The plus forms can exceed the range: with both alphas 255, 200 and 200 sum to 400 and are
    // cut to 255.
    dst[i] = static_cast<Ipp8u>(std::min<uint32_t>(sum / denominator, 255));
  }
}

// With four channels the fourth byte is composed by the same weights as the colours; it is not
// read as a per-pixel alpha. The type is checked after pointers, sizes and steps, so their errors
// take precedence.
template <int Channels>
IppStatus composeConstant(const Ipp8u* src1, int src1Step, Ipp8u alpha1, const Ipp8u* src2, int src2Step, Ipp8u alpha2,
                          Ipp8u* dst, int dstStep, IppiSize roi, IppiAlphaType type) {
  if (IppStatus status = detail::checkImage({src1, src2, dst}, roi, {src1Step, src2Step, dstStep})) return status;
  if (!knownAlphaType(type)) return ippStsAlphaTypeErr;
  // The alphas hold for the whole image, so one pair of weights serves all rows.
  const Weights w = compositionWeights(type, alpha1, alpha2);
  for (int y = 0; y < roi.height; ++y)
    composeRow(rowAt(src1, src1Step, y), rowAt(src2, src2Step, y), rowAt(dst, dstStep, y), roi.width * Channels, w);
  return ippStsNoErr;
}

// Alpha is the fourth byte and stays as it is. A colour of 200 with alpha 128 becomes 100; alpha
// 255 leaves colours unchanged and alpha 0 clears them.
void premultiplyRow(Ipp8u* p, int width) {
  for (int x = 0; x < width; ++x) {
    const uint32_t alpha = p[4 * x + 3];
    for (int c = 0; c < 3; ++c) p[4 * x + c] = static_cast<Ipp8u>(divide255(p[4 * x + c] * alpha));
  }
}

}  // namespace

extern "C" {

// Works in place and leaves no mark that it ran, so a second call multiplies the colours by alpha
// again.
IppStatus IPP_STDCALL ippiAlphaPremul_8u_AC4IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize) {
  if (IppStatus status = detail::checkImage({pSrcDst}, roiSize, {srcDstStep})) return status;
  for (int y = 0; y < roiSize.height; ++y) premultiplyRow(rowAt(pSrcDst, srcDstStep, y), roiSize.width);
  return ippStsNoErr;
}

IppStatus IPP_STDCALL ippiAlphaCompC_8u_C3R(const Ipp8u* pSrc1, int src1Step, Ipp8u alpha1, const Ipp8u* pSrc2,
                                            int src2Step, Ipp8u alpha2, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                                            IppiAlphaType alphaType) {
  return composeConstant<3>(pSrc1, src1Step, alpha1, pSrc2, src2Step, alpha2, pDst, dstStep, roiSize, alphaType);
}
IppStatus IPP_STDCALL ippiAlphaCompC_8u_C4R(const Ipp8u* pSrc1, int src1Step, Ipp8u alpha1, const Ipp8u* pSrc2,
                                            int src2Step, Ipp8u alpha2, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                                            IppiAlphaType alphaType) {
  return composeConstant<4>(pSrc1, src1Step, alpha1, pSrc2, src2Step, alpha2, pDst, dstStep, roiSize, alphaType);
}

}  // extern "C"

}  // namespace ipp
