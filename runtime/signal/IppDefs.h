/*
 * Defines the data types, status codes and mode numbers that callers and image or vector routines
 * exchange, and lists those routines in one macro. IPP_ROUTINES declares nothing by itself:
 * SignalExports.h applies it to a macro that turns each entry into a prototype. The entries use
 * unqualified names such as IppiSize, so the macro has to be expanded where namespace ipp is
 * visible. Sizes, points and rectangles travel by value, and modes and results travel as plain
 * numbers. Both sides of a call must therefore agree on field order, integer widths and values,
 * and changing one here means rebuilding both.
 */
#pragma once
// Types and prototypes of the IPP routines the signal library exports, as IPP
// publishes them. One list serves the library (which defines them) and the
// plug-in (which binds a slot of the same name and type to each at run time).
#include <cstdint>

#include "os/WinTypes.h"

// IPP's calling convention: stdcall on 32-bit x86.
#define IPP_STDCALL WINAPI

namespace ipp {

using Ipp8u = uint8_t;
using Ipp16s = int16_t;
using Ipp32s = int32_t;
using Ipp32u = uint32_t;
using Ipp32f = float;
using Ipp64f = double;

using IppStatus = int32_t;
// The sign carries the meaning: failures are below zero and warnings above it. A caller that tests
// for less than zero lets warnings through, while one that tests for not equal to zero treats them
// as failures.
constexpr IppStatus ippStsNoErr = 0;
// The resize returns this when pixman cannot create its source or target image, which happens
// before any destination pixel is written.
constexpr IppStatus ippStsNoMemErr = -4;
// Besides rejected dimensions, the resize returns this when a side of the clipped source region
// reaches 32767, the limit of pixman's 16.16 coordinates. The buffer queries return it when the
// byte count passes INT32_MAX: 32768 x 16384 pixels at 4 bytes each is already 2147483648.
constexpr IppStatus ippStsSizeErr = -6;
// The resize tests pointers before anything else, so a null pointer combined with a bad size
// reports this code. The buffer queries keep the same order.
constexpr IppStatus ippStsNullPtrErr = -8;
// The resize demands steps above zero, so a bottom-up image described by a negative step is
// refused.
constexpr IppStatus ippStsStepErr = -14;
constexpr IppStatus ippStsThresholdErr = -18;  // levelLT above levelGT
// The resize and its buffer queries clear IPPI_SUBPIXEL_EDGE and then look the rest up among the
// known modes. The value 3 fails, and so does the flag alone, because it leaves 0.
constexpr IppStatus ippStsInterpolationErr = -22;
// Each factor must be finite and positive, with a reciprocal below 32767, because that reciprocal
// becomes a 16.16 matrix entry. The test is written as a negated comparison so that NaN is refused
// too.
constexpr IppStatus ippStsResizeFactorErr = -23;
constexpr IppStatus ippStsMaskSizeErr = -33;
constexpr IppStatus ippStsAnchorErr = -34;
constexpr IppStatus ippStsAlphaTypeErr = -50;
// Comes from the buffer queries, which accept 1, 3 or 4 channels. The resize cannot return it,
// since each entry point fixes its channel count at compile time.
constexpr IppStatus ippStsNumChannelsErr = -53;
constexpr IppStatus ippStsRoundModeNotSupportedErr = -213;
// ippSetDenormAreZeros returns this without touching the control register when the processor's
// mask lacks the denormals-are-zero bit. ippSetFlushToZero makes no such check.
constexpr IppStatus ippStsCpuNotSupportedErr = -9998;
// Warnings are positive: the call did its work, or found nothing to do.
constexpr IppStatus ippStsNoOperation = 1;         // nothing to do
constexpr IppStatus ippStsSqrtNegArg = 3;          // negative input, its result is NaN
// The resize also ends here when a shift is not finite, or when the mapped region holds no pixel
// centre. An extent from 2.6 to 3.4 gives first = ceil(2.1) = 3 and last = ceil(2.9) = 3, an empty
// span.
constexpr IppStatus ippStsWrongIntersectROI = 29;  // the regions do not meet: nothing written

// The resize code builds this from braces as {width, height}, so swapping the fields would still
// compile but exchange the two.
struct IppiSize {
  int width;
  int height;
};

struct IppiPoint {
  int x;
  int y;
};

// Covers x up to but not including x + width, and likewise for y. The resize clips a source region
// to its image: x = -2 with width 10 leaves columns 0 to 7. A destination region is clipped only
// at 0, as no destination image size is passed, so the caller must keep its far edges inside the
// image.
struct IppiRect {
  int x;
  int y;
  int width;
  int height;
};

// The fixed 32-bit base keeps the argument's size the same on both sides of a call.
enum IppRoundMode : int32_t { ippRndZero = 0, ippRndNear = 1, ippRndFinancial = 2 };

// Each premultiplied type is its plain counterpart plus 6, for example ippAlphaIn = 1 and
// ippAlphaInPremul = 7, so the order of both halves must stay in step.
enum IppiAlphaType : int32_t {
  ippAlphaOver = 0,
  ippAlphaIn = 1,
  ippAlphaOut = 2,
  ippAlphaATop = 3,
  ippAlphaXor = 4,
  ippAlphaPlus = 5,
  ippAlphaOverPremul = 6,
  ippAlphaInPremul = 7,
  ippAlphaOutPremul = 8,
  ippAlphaATopPremul = 9,
  ippAlphaXorPremul = 10,
  ippAlphaPlusPremul = 11,
};

// Interpolation modes of the square-pixel resize; IPPI_SUBPIXEL_EDGE may be or-ed
// to any of them.
enum IppiInterpolation : int32_t {
  // Mode numbers are not bit flags: 5 contains the bits of both 4 and 1. Clear IPPI_SUBPIXEL_EDGE
  // and compare the whole value.
  IPPI_INTER_NN = 1,
  // At most two source pixels per axis contribute, even when reducing. With factor 0.25 and no
  // shift, destination centre 0.5 maps to 2.0, so pixels 1 and 2 get half each and pixels 0 and 3
  // are ignored.
  IPPI_INTER_LINEAR = 2,
  // Reaches its kernel through the default branch of kernelFor, as IPPI_INTER_CUBIC2P_CATMULLROM
  // does. A new mode added without its own case there would also be resampled as Catmull-Rom.
  IPPI_INTER_CUBIC = 4,
  // The weight is 4/6 at distance 0 and 1/6 at distance 1, so neighbours are mixed in even at a
  // pixel centre and the image softens at factor 1.
  IPPI_INTER_CUBIC2P_BSPLINE = 5,     // two-parameter cubic, B = 1, C = 0
  // The weight is 1 at distance 0 and 0 at distance 1, so pixel centres keep their value. At
  // distance 1.5 it is -0.0625, which can overshoot at sharp edges.
  IPPI_INTER_CUBIC2P_CATMULLROM = 6,  // B = 0, C = 1/2
  // Lies between the other two cubics: 5/6 at distance 0 and 1/12 at distance 1, so it softens
  // only slightly.
  IPPI_INTER_CUBIC2P_B05C03 = 7,      // B = 1/2, C = 3/10
  // The tap count grows as the factor shrinks: 0.25 covers 4 source pixels and needs 5 taps per
  // axis, the extra one for partial overlap. Above 64 taps the tables drop from 256 phases to 16,
  // which limits their size.
  IPPI_INTER_SUPER = 8,
  // Uses six taps per axis. Sampled Lanczos weights do not add up to exactly 1, so axisTables
  // divides them by their sum and gives the rounding remainder to the largest, which keeps flat
  // areas unchanged.
  IPPI_INTER_LANCZOS = 16,
  // Bit 30 lies clear of every mode number and leaves the value positive. An extent from 2.6 to
  // 3.4 now writes pixels 2 and 3, each with coverage 0.4: old value 100 and new value 200 give
  // 140. The destination must therefore hold meaningful pixels before the call.
  IPPI_SUBPIXEL_EDGE = 1 << 30,
};

}  // namespace ipp

// Every routine the library exports: X(name, (parameter list)); all return IppStatus.
#define IPP_ROUTINES(X)                                                                                                \
  /* settings */                                                                                                       \
  X(ippSetFlushToZero, (int value, unsigned int* pUMask))                                                              \
  X(ippSetDenormAreZeros, (int value))                                                                                 \
  /* vector memory */                                                                                                  \
  X(ippsZero_8u, (Ipp8u * pDst, int len))                                                                              \
  X(ippsZero_32s, (Ipp32s * pDst, int len))                                                                            \
  X(ippsZero_32f, (Ipp32f * pDst, int len))                                                                            \
  X(ippsCopy_8u, (const Ipp8u* pSrc, Ipp8u* pDst, int len))                                                            \
  X(ippsCopy_32s, (const Ipp32s* pSrc, Ipp32s* pDst, int len))                                                         \
  X(ippsCopy_32f, (const Ipp32f* pSrc, Ipp32f* pDst, int len))                                                         \
  X(ippsMove_8u, (const Ipp8u* pSrc, Ipp8u* pDst, int len))                                                            \
  X(ippsMove_32s, (const Ipp32s* pSrc, Ipp32s* pDst, int len))                                                         \
  X(ippsSet_8u, (Ipp8u val, Ipp8u * pDst, int len))                                                                    \
  X(ippsSet_32s, (Ipp32s val, Ipp32s * pDst, int len))                                                                 \
  X(ippsSet_32f, (Ipp32f val, Ipp32f * pDst, int len))                                                                 \
  /* vector maths, used row by row by the software drawing primitives */                                               \
  X(ippsVectorSlope_32f, (Ipp32f * pDst, int len, Ipp64f offset, Ipp64f slope))                                        \
  X(ippsAdd_32f, (const Ipp32f* pSrc1, const Ipp32f* pSrc2, Ipp32f* pDst, int len))                                    \
  X(ippsAdd_32f_I, (const Ipp32f* pSrc, Ipp32f* pSrcDst, int len))                                                     \
  X(ippsAddC_32f_I, (Ipp32f val, Ipp32f * pSrcDst, int len))                                                           \
  X(ippsSub_32f_I, (const Ipp32f* pSrc, Ipp32f* pSrcDst, int len))                                                     \
  X(ippsSubCRev_32f_I, (Ipp32f val, Ipp32f * pSrcDst, int len))                                                        \
  X(ippsMul_32f_I, (const Ipp32f* pSrc, Ipp32f* pSrcDst, int len))                                                     \
  X(ippsMulC_32f, (const Ipp32f* pSrc, Ipp32f val, Ipp32f* pDst, int len))                                             \
  X(ippsMulC_32f_I, (Ipp32f val, Ipp32f * pSrcDst, int len))                                                           \
  X(ippsSqr_32f, (const Ipp32f* pSrc, Ipp32f* pDst, int len))                                                          \
  X(ippsSqr_32f_I, (Ipp32f * pSrcDst, int len))                                                                        \
  X(ippsSqrt_32f, (const Ipp32f* pSrc, Ipp32f* pDst, int len))                                                         \
  X(ippsSqrt_32f_I, (Ipp32f * pSrcDst, int len))                                                                       \
  X(ippsAbs_32f_I, (Ipp32f * pSrcDst, int len))                                                                        \
  X(ippsExp_32f_I, (Ipp32f * pSrcDst, int len))                                                                        \
  X(ippsArctan_32f_I, (Ipp32f * pSrcDst, int len))                                                                     \
  X(ippsAtan2_32f_A11, (const Ipp32f* pSrc1, const Ipp32f* pSrc2, Ipp32f* pDst, Ipp32s len))                           \
  X(ippsThreshold_LT_32f_I, (Ipp32f * pSrcDst, int len, Ipp32f level))                                                 \
  X(ippsThreshold_GT_32f_I, (Ipp32f * pSrcDst, int len, Ipp32f level))                                                 \
  X(ippsThreshold_LTVal_32f_I, (Ipp32f * pSrcDst, int len, Ipp32f level, Ipp32f value))                                \
  X(ippsThreshold_GTVal_32f_I, (Ipp32f * pSrcDst, int len, Ipp32f level, Ipp32f value))                                \
  X(ippsThreshold_LTValGTVal_32f_I,                                                                                    \
    (Ipp32f * pSrcDst, int len, Ipp32f levelLT, Ipp32f valueLT, Ipp32f levelGT, Ipp32f valueGT))                       \
  X(ippsConvert_32f32s_Sfs, (const Ipp32f* pSrc, Ipp32s* pDst, int len, IppRoundMode rndMode, int scaleFactor))        \
  X(ippsConvert_32f8u_Sfs, (const Ipp32f* pSrc, Ipp8u* pDst, int len, IppRoundMode rndMode, int scaleFactor))          \
  /* images: fills, copies and layouts */                                                                              \
  X(ippiSet_8u_C3R, (const Ipp8u value[3], Ipp8u* pDst, int dstStep, IppiSize roiSize))                                \
  X(ippiSet_8u_C4R, (const Ipp8u value[4], Ipp8u* pDst, int dstStep, IppiSize roiSize))                                \
  X(ippiCopy_8u_C3R, (const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize))                     \
  X(ippiCopy_8u_C4R, (const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize))                     \
  X(ippiCopy_8u_C3AC4R, (const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize))                  \
  X(ippiCopy_8u_AC4C3R, (const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize))                  \
  X(ippiCopy_8u_C1C4R, (const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize))                   \
  X(ippiCopyReplicateBorder_8u_C3R, (const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize, Ipp8u* pDst, int dstStep,    \
                                     IppiSize dstRoiSize, int topBorderHeight, int leftBorderWidth))                   \
  X(ippiCopyReplicateBorder_8u_C4R, (const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize, Ipp8u* pDst, int dstStep,    \
                                     IppiSize dstRoiSize, int topBorderHeight, int leftBorderWidth))                   \
  /* images: alpha, arithmetic, filters */                                                                             \
  X(ippiAlphaPremul_8u_AC4IR, (Ipp8u * pSrcDst, int srcDstStep, IppiSize roiSize))                                     \
  X(ippiAlphaCompC_8u_C3R, (const Ipp8u* pSrc1, int src1Step, Ipp8u alpha1, const Ipp8u* pSrc2, int src2Step,          \
                            Ipp8u alpha2, Ipp8u* pDst, int dstStep, IppiSize roiSize, IppiAlphaType alphaType))        \
  X(ippiAlphaCompC_8u_C4R, (const Ipp8u* pSrc1, int src1Step, Ipp8u alpha1, const Ipp8u* pSrc2, int src2Step,          \
                            Ipp8u alpha2, Ipp8u* pDst, int dstStep, IppiSize roiSize, IppiAlphaType alphaType))        \
  X(ippiAddC_8u_C3IRSfs, (const Ipp8u value[3], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize, int scaleFactor))    \
  X(ippiAddC_8u_C4IRSfs, (const Ipp8u value[4], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize, int scaleFactor))    \
  X(ippiSubC_8u_C3IRSfs, (const Ipp8u value[3], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize, int scaleFactor))    \
  X(ippiSubC_8u_C4IRSfs, (const Ipp8u value[4], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize, int scaleFactor))    \
  X(ippiMulC_8u_C3IRSfs, (const Ipp8u value[3], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize, int scaleFactor))    \
  X(ippiMulC_8u_C4IRSfs, (const Ipp8u value[4], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize, int scaleFactor))    \
  X(ippiFilterBox_8u_C3IR,                                                                                             \
    (Ipp8u * pSrcDst, int srcDstStep, IppiSize dstRoiSize, IppiSize maskSize, IppiPoint anchor))                       \
  X(ippiFilterBox_8u_C4IR,                                                                                             \
    (Ipp8u * pSrcDst, int srcDstStep, IppiSize dstRoiSize, IppiSize maskSize, IppiPoint anchor))                       \
  /* images: square-pixel resize */                                                                                    \
  X(ippiResizeSqrPixelGetBufSize, (IppiSize dstSize, int nChannel, int interpolation, int* pBufferSize))               \
  X(ippiResizeSqrPixel_8u_C1R,                                                                                         \
    (const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi, Ipp8u* pDst, int dstStep, IppiRect dstRoi,     \
     double xFactor, double yFactor, double xShift, double yShift, int interpolation, Ipp8u* pBuffer))                 \
  X(ippiResizeSqrPixel_8u_C3R,                                                                                         \
    (const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi, Ipp8u* pDst, int dstStep, IppiRect dstRoi,     \
     double xFactor, double yFactor, double xShift, double yShift, int interpolation, Ipp8u* pBuffer))                 \
  X(ippiResizeSqrPixel_8u_C4R,                                                                                         \
    (const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi, Ipp8u* pDst, int dstStep, IppiRect dstRoi,     \
     double xFactor, double yFactor, double xShift, double yShift, int interpolation, Ipp8u* pBuffer))                 \
  X(ippiCopyConstBorder_8u_C3R, (const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize, Ipp8u* pDst, int dstStep,        \
                                 IppiSize dstRoiSize, int topBorderHeight, int leftBorderWidth, const Ipp8u value[3])) \
  X(ippiCopyConstBorder_8u_C4R, (const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize, Ipp8u* pDst, int dstStep,        \
                                 IppiSize dstRoiSize, int topBorderHeight, int leftBorderWidth, const Ipp8u value[4])) \
  X(ippiResizeGetBufSize, (IppiRect srcRoi, IppiRect dstRoi, int nChannel, int interpolation, int* pBufferSize))
