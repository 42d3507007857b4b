// Element-wise arithmetic, powers, roots, transcendental functions, thresholds and
// conversions of 32-bit float vectors.
#include <emmintrin.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "signal/Arguments.h"
#include "signal/SignalExports.h"

namespace ipp {
namespace {

// dst[i] = f(src[i]...) after the usual checks; in-place forms pass dst as a source.
template <class F, class... Src>
IppStatus map(int len, Ipp32f* dst, F f, const Src*... src) {
  // A failed check returns before anything is written. Each result depends only on the elements at
  // its own index, which is why the in-place forms can pass dst as a source.
  if (IppStatus status = detail::checkVector({dst, src...}, len)) return status;
  for (int i = 0; i < len; ++i) dst[i] = f(src[i]...);
  return ippStsNoErr;
}

// The signs are scanned in a pass of their own because the in-place form overwrites its source.
// Negative elements do not stop the work: they become NaN, the rest get their roots, and the
// status tells afterwards. A −0.0 does not count as negative.
IppStatus squareRoot(const Ipp32f* src, Ipp32f* dst, int len) {
  if (IppStatus status = detail::checkVector({src, dst}, len)) return status;
  int negative = 0;
  for (int i = 0; i < len; ++i) negative |= src[i] < 0.0f ? 1 : 0;
  // The status is dropped because the same pointers and length have just passed the check.
  map(
      len, dst, [](Ipp32f x) { return std::sqrt(x); }, src);
  return negative != 0 ? ippStsSqrtNegArg : ippStsNoErr;
}

// Thresholds: elements below (above) the level become the value.
IppStatus below(Ipp32f* p, int len, Ipp32f level, Ipp32f value) {
  // An element equal to the level stays, and so does a NaN, since its comparison is false. The
  // same holds for above().
  return map(
      len, p, [level, value](Ipp32f d) { return d < level ? value : d; }, p);
}
IppStatus above(Ipp32f* p, int len, Ipp32f level, Ipp32f value) {
  return map(
      len, p, [level, value](Ipp32f d) { return d > level ? value : d; }, p);
}

// Rounds v, which lies within the range of Ipp32s, without depending on the
// caller's rounding mode: truncate, then correct by the fraction left over.
template <IppRoundMode Mode, class Real>
Ipp32s roundAs(Real v) {
  // The cast drops the fraction toward zero, so what is left over has the sign of v. For ties to
  // even, 2.5 truncates to an even 2 and stays, while 3.5 truncates to an odd 3 and goes to 4.
  // Away from zero, 2.5 gives 3 and −2.5 gives −3.
  const Ipp32s t = static_cast<Ipp32s>(v);
  if constexpr (Mode == ippRndZero) return t;
  // The decision stays in Real so that the loops vectorise with one lane width.
  const Real truncated = static_cast<Real>(t), d = v - truncated, half = Real(0.5);
  Real up, down;
  if constexpr (Mode == ippRndNear) {  // ties to even
    // 1 when the truncated value is odd: a tie then has to move one step to reach the even
    // neighbour. It works for negative values too, as −3 & 1 is 1.
    const Real odd = static_cast<Real>(t & 1);
    up = d > half ? Real(1) : (d == half ? odd : Real(0));
    down = d < -half ? Real(1) : (d == -half ? odd : Real(0));
  } else {  // ties away from zero
    up = d >= half ? Real(1) : Real(0);
    down = d <= -half ? Real(1) : Real(0);
  }
  // At most one of up and down is 1, because the fraction cannot be past both halves.
  return static_cast<Ipp32s>(truncated + up - down);
}

// Scales by 2^-scaleFactor, saturates to T (NaN becomes 0) and rounds.
template <class T, class Real, IppRoundMode Mode>
void convertAs(const Ipp32f* src, T* dst, int len, Real scale) {
  // Both limits must be exact in Real. For Ipp32s that takes a double, since a float would turn
  // 2147483647 into 2147483648, which no longer fits.
  constexpr Real lo = static_cast<Real>(std::numeric_limits<T>::min());
  constexpr Real hi = static_cast<Real>(std::numeric_limits<T>::max());
  for (int i = 0; i < len; ++i) {
    Real v = static_cast<Real>(src[i]) * scale;
    // NaN is replaced first: it would pass both limits below unchanged, and casting it to an
    // integer is undefined.
    v = v == v ? v : Real(0);
    // Limiting before rounding keeps the rounded value in range, as both limits are whole numbers.
    // For 8 bits, 254.6 rounds to 255 and 300 is cut to 255.
    v = v < lo ? lo : v;
    v = v > hi ? hi : v;
    dst[i] = static_cast<T>(roundAs<Mode>(v));
  }
}

// Floats to 32-bit integers four at a time with the processor's conversion: truncating,
// or rounding by the control register's mode, which the caller has checked to be nearest.
// NaN becomes 0 and values from 2^31 on saturate, as in the exact path.
template <IppRoundMode Mode>
void convertTo32s(const Ipp32f* src, Ipp32s* dst, int len) {
  // 2^31, the first float above the range of Ipp32s.
  const __m128 top = _mm_set1_ps(2147483648.0f);
  const __m128i max = _mm_set1_epi32(std::numeric_limits<Ipp32s>::max());
  int i = 0;
  for (; i + 4 <= len; i += 4) {
    const __m128 v = _mm_loadu_ps(src + i);
    // For a NaN or a value out of range the processor returns 0x80000000. That is already the
    // right limit for values that are too low, such as −3e9; the other two cases are repaired
    // below.
    __m128i r = Mode == ippRndZero ? _mm_cvttps_epi32(v) : _mm_cvtps_epi32(v);
    const __m128i nan = _mm_castps_si128(_mm_cmpunord_ps(v, v));
    const __m128i high = _mm_castps_si128(_mm_cmpge_ps(v, top));
    // The comparison masks are all ones in the lanes they hit, so this clears the NaN lanes to 0.
    r = _mm_andnot_si128(nan, r);
    // Picks the maximum where v reached 2^31 and keeps r elsewhere.
    r = _mm_or_si128(_mm_andnot_si128(high, r), _mm_and_si128(high, max));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), r);
  }
  // The last one to three elements take the scalar path, with a scale of 1.
  if (i < len) convertAs<Ipp32s, Ipp64f, Mode>(src + i, dst + i, len - i, 1.0);
}

// 0x6000 covers the two rounding-control bits of the SSE control register; both clear means
// nearest, with ties to even.
bool roundsToNearest() { return (_mm_getcsr() & 0x6000) == 0; }

// Real is wide enough to hold every value of T exactly.
template <class T, class Real>
IppStatus convert(const Ipp32f* src, T* dst, int len, IppRoundMode mode, int scaleFactor) {
  // The pointers and the length are checked before the mode, and an unsupported mode returns with
  // dst untouched. The mode becomes a template argument so that the element loop does not have to
  // test it.
  if (IppStatus status = detail::checkVector({src, dst}, len)) return status;
  // A factor of 1 halves: 7.0 becomes 3.5, which rounds to 4 in the nearest mode. Negative factors
  // enlarge, so −1 doubles.
  const Real scale = std::ldexp(Real(1), -scaleFactor);
  switch (mode) {
    case ippRndZero: convertAs<T, Real, ippRndZero>(src, dst, len, scale); break;
    case ippRndNear: convertAs<T, Real, ippRndNear>(src, dst, len, scale); break;
    case ippRndFinancial: convertAs<T, Real, ippRndFinancial>(src, dst, len, scale); break;
    default: return ippStsRoundModeNotSupportedErr;
  }
  return ippStsNoErr;
}

}  // namespace

extern "C" {

IppStatus IPP_STDCALL ippsVectorSlope_32f(Ipp32f* pDst, int len, Ipp64f offset, Ipp64f slope) {
  if (IppStatus status = detail::checkVector({pDst}, len)) return status;
  // Each element is computed from its index in double precision, so rounding errors do not build
  // up along the ramp. Offset 1 and slope 0.5 give 1, 1.5, 2.
  for (int i = 0; i < len; ++i) pDst[i] = static_cast<Ipp32f>(offset + slope * i);
  return ippStsNoErr;
}

IppStatus IPP_STDCALL ippsAdd_32f(const Ipp32f* pSrc1, const Ipp32f* pSrc2, Ipp32f* pDst, int len) {
  return map(
      len, pDst, [](Ipp32f a, Ipp32f b) { return a + b; }, pSrc1, pSrc2);
}
IppStatus IPP_STDCALL ippsAdd_32f_I(const Ipp32f* pSrc, Ipp32f* pSrcDst, int len) {
  return map(
      len, pSrcDst, [](Ipp32f s, Ipp32f d) { return d + s; }, pSrc, pSrcDst);
}
IppStatus IPP_STDCALL ippsAddC_32f_I(Ipp32f val, Ipp32f* pSrcDst, int len) {
  return map(
      len, pSrcDst, [val](Ipp32f d) { return d + val; }, pSrcDst);
}
// Subtracts the source from the destination: 5 in pSrcDst and 3 in pSrc leave 2.
IppStatus IPP_STDCALL ippsSub_32f_I(const Ipp32f* pSrc, Ipp32f* pSrcDst, int len) {
  return map(
      len, pSrcDst, [](Ipp32f s, Ipp32f d) { return d - s; }, pSrc, pSrcDst);
}
// The reverse order, constant minus element: with val = 1, an element of 0.25 becomes 0.75.
IppStatus IPP_STDCALL ippsSubCRev_32f_I(Ipp32f val, Ipp32f* pSrcDst, int len) {
  return map(
      len, pSrcDst, [val](Ipp32f d) { return val - d; }, pSrcDst);
}
IppStatus IPP_STDCALL ippsMul_32f_I(const Ipp32f* pSrc, Ipp32f* pSrcDst, int len) {
  return map(
      len, pSrcDst, [](Ipp32f s, Ipp32f d) { return d * s; }, pSrc, pSrcDst);
}
IppStatus IPP_STDCALL ippsMulC_32f(const Ipp32f* pSrc, Ipp32f val, Ipp32f* pDst, int len) {
  return map(
      len, pDst, [val](Ipp32f s) { return s * val; }, pSrc);
}
IppStatus IPP_STDCALL ippsMulC_32f_I(Ipp32f val, Ipp32f* pSrcDst, int len) {
  return map(
      len, pSrcDst, [val](Ipp32f d) { return d * val; }, pSrcDst);
}

IppStatus IPP_STDCALL ippsSqr_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len) {
  return map(
      len, pDst, [](Ipp32f s) { return s * s; }, pSrc);
}
IppStatus IPP_STDCALL ippsSqr_32f_I(Ipp32f* pSrcDst, int len) {
  return map(
      len, pSrcDst, [](Ipp32f d) { return d * d; }, pSrcDst);
}
IppStatus IPP_STDCALL ippsSqrt_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len) { return squareRoot(pSrc, pDst, len); }
IppStatus IPP_STDCALL ippsSqrt_32f_I(Ipp32f* pSrcDst, int len) { return squareRoot(pSrcDst, pSrcDst, len); }

IppStatus IPP_STDCALL ippsAbs_32f_I(Ipp32f* pSrcDst, int len) {
  return map(
      len, pSrcDst, [](Ipp32f d) { return std::fabs(d); }, pSrcDst);
}

// Results too large for a float, from inputs of about 88.8 up, become infinity without a change of
// status.
IppStatus IPP_STDCALL ippsExp_32f_I(Ipp32f* pSrcDst, int len) {
  return map(
      len, pSrcDst, [](Ipp32f d) { return std::exp(d); }, pSrcDst);
}
IppStatus IPP_STDCALL ippsArctan_32f_I(Ipp32f* pSrcDst, int len) {
  return map(
      len, pSrcDst, [](Ipp32f d) { return std::atan(d); }, pSrcDst);
}
// pSrc1 holds the ordinates, pSrc2 the abscissae.
IppStatus IPP_STDCALL ippsAtan2_32f_A11(const Ipp32f* pSrc1, const Ipp32f* pSrc2, Ipp32f* pDst, Ipp32s len) {
  // Taking both coordinates keeps the quadrant: y = 1, x = −1 gives 3π/4, where the arctangent of
  // y / x would give −π/4.
  return map(
      len, pDst, [](Ipp32f y, Ipp32f x) { return std::atan2(y, x); }, pSrc1, pSrc2);
}

// With the level as its own replacement this is a lower limit; the GT form is the upper one.
IppStatus IPP_STDCALL ippsThreshold_LT_32f_I(Ipp32f* pSrcDst, int len, Ipp32f level) {
  return below(pSrcDst, len, level, level);
}
IppStatus IPP_STDCALL ippsThreshold_GT_32f_I(Ipp32f* pSrcDst, int len, Ipp32f level) {
  return above(pSrcDst, len, level, level);
}
IppStatus IPP_STDCALL ippsThreshold_LTVal_32f_I(Ipp32f* pSrcDst, int len, Ipp32f level, Ipp32f value) {
  return below(pSrcDst, len, level, value);
}
IppStatus IPP_STDCALL ippsThreshold_GTVal_32f_I(Ipp32f* pSrcDst, int len, Ipp32f level, Ipp32f value) {
  return above(pSrcDst, len, level, value);
}
IppStatus IPP_STDCALL ippsThreshold_LTValGTVal_32f_I(Ipp32f* pSrcDst, int len, Ipp32f levelLT, Ipp32f valueLT,
                                                     Ipp32f levelGT, Ipp32f valueGT) {
  if (IppStatus status = detail::checkVector({pSrcDst}, len)) return status;
  // Crossed levels are refused before any element changes; equal levels are accepted.
  if (levelLT > levelGT) return ippStsThresholdErr;
  // Both tests look at the original element, so a replacement is not tested again. With levels 0
  // and 1 and valueLT = 5, an element of −2 becomes 5 and stays 5, where running the two single
  // thresholds in turn would replace it a second time.
  return map(
      len, pSrcDst, [=](Ipp32f d) { return d < levelLT ? valueLT : (d > levelGT ? valueGT : d); }, pSrcDst);
}

IppStatus IPP_STDCALL ippsConvert_32f32s_Sfs(const Ipp32f* pSrc, Ipp32s* pDst, int len, IppRoundMode rndMode,
                                             int scaleFactor) {
  // Unscaled, the work stays in single precision, lanes as wide as the results.
  if (scaleFactor == 0 && (rndMode == ippRndZero || (rndMode == ippRndNear && roundsToNearest()))) {
    // convertTo32s does no checking of its own, unlike convert.
    if (IppStatus status = detail::checkVector({pSrc, pDst}, len)) return status;
    if (rndMode == ippRndNear)
      convertTo32s<ippRndNear>(pSrc, pDst, len);
    else
      convertTo32s<ippRndZero>(pSrc, pDst, len);
    return ippStsNoErr;
  }
  // Takes scaled conversions, ties away from zero, and nearest rounding when the processor is set
  // to another mode. Doubles are needed to hold the 32-bit limits exactly.
  return convert<Ipp32s, Ipp64f>(pSrc, pDst, len, rndMode, scaleFactor);
}
IppStatus IPP_STDCALL ippsConvert_32f8u_Sfs(const Ipp32f* pSrc, Ipp8u* pDst, int len, IppRoundMode rndMode,
                                            int scaleFactor) {
  // Single precision is enough here, as a float holds 0 to 255 exactly.
  return convert<Ipp8u, Ipp32f>(pSrc, pDst, len, rndMode, scaleFactor);
}

}  // extern "C"

}  // namespace ipp
