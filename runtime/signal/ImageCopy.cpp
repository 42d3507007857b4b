// Image fills, copies between channel layouts, and copies with a border.
#include <algorithm>
#include <cstring>

#include "signal/Arguments.h"
#include "signal/SignalExports.h"

namespace ipp {
namespace {

using detail::rowAt;

// A run of whole pixels that is a multiple of 16 bytes for 3 and 4 channels alike.
constexpr int kPatternBytes = 48;

// Wrapping the array in a struct lets repeatPixel return it by value.
struct Pattern {
  Ipp8u bytes[kPatternBytes];
};

// Byte i belongs to channel i % channels, so 10, 20, 30 becomes 10, 20, 30, 10 and so on. As 48
// divides by 3 and 4, copies laid end to end stay in step with the pixels.
Pattern repeatPixel(const Ipp8u* value, int channels) {
  Pattern pattern{};
  for (int i = 0; i < kPatternBytes; ++i) pattern.bytes[i] = value[i % channels];
  return pattern;
}

// The row must start on a pixel boundary, since the pattern starts with channel 0. A length of 100
// is written as 48 + 48 + 4 bytes; a length of 0 writes nothing, which borders of zero width rely
// on.
void fillRow(Ipp8u* row, int bytes, const Pattern& pattern) {
  int i = 0;
  for (; i + kPatternBytes <= bytes; i += kPatternBytes) std::memcpy(row + i, pattern.bytes, kPatternBytes);
  std::memcpy(row + i, pattern.bytes, static_cast<size_t>(bytes - i));
}

template <int Channels>
IppStatus setPixels(const Ipp8u* value, Ipp8u* dst, int dstStep, IppiSize roi) {
  if (IppStatus status = detail::checkImage({value, dst}, roi, {dstStep})) return status;
  // The value is copied before the first write, so it may itself be a pixel of the destination.
  const Pattern pattern = repeatPixel(value, Channels);
  for (int y = 0; y < roi.height; ++y) fillRow(rowAt(dst, dstStep, y), roi.width * Channels, pattern);
  return ippStsNoErr;
}

// Copies the first N channels of every pixel between layouts of SrcC and DstC
// channels; the destination's other channels keep their values.
template <int SrcC, int DstC, int N>
void copyChannels(const Ipp8u* src, Ipp8u* dst, int width) {
  // With equal layouts a row is one block of bytes, and memmove allows source and destination to
  // overlap within it. Otherwise the channels in between must be skipped, so the copy goes channel
  // by channel.
  if constexpr (SrcC == N && DstC == N) {
    std::memmove(dst, src, static_cast<size_t>(width) * N);
  } else {
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < N; ++c) dst[x * DstC + c] = src[x * SrcC + c];
  }
}

// Rows are copied from top to bottom, each finished before the next is read. The steps are
// independent, so the two images may have different row padding.
template <int SrcC, int DstC, int N>
IppStatus copyImage(const Ipp8u* src, int srcStep, Ipp8u* dst, int dstStep, IppiSize roi) {
  if (IppStatus status = detail::checkImage({src, dst}, roi, {srcStep, dstStep})) return status;
  for (int y = 0; y < roi.height; ++y)
    copyChannels<SrcC, DstC, N>(rowAt(src, srcStep, y), rowAt(dst, dstStep, y), roi.width);
  return ippStsNoErr;
}

// Places the source at (left, top) inside the destination and fills the border
// around it with the constant value, or, without one, with the nearest edge pixel.
template <int Channels>
IppStatus copyWithBorder(const Ipp8u* src, int srcStep, IppiSize srcSize, Ipp8u* dst, int dstStep, IppiSize dstSize,
                         int top, int left, const Ipp8u* value) {
  // A null value is no error here because it selects replication; the callers that need a constant
  // check it themselves.
  if (detail::anyNull({src, dst})) return ippStsNullPtrErr;
  // The source must fit at its offset. Subtracting the offset from the destination size, after the
  // sign checks, cannot overflow, whereas adding the offset to the source size could.
  if (detail::badSize(srcSize) || detail::badSize(dstSize) || top < 0 || left < 0 ||
      dstSize.width - left < srcSize.width || dstSize.height - top < srcSize.height)
    return ippStsSizeErr;
  // Stricter than checkImage: a step must hold a whole row, not merely be positive.
  if (srcStep < srcSize.width * Channels || dstStep < dstSize.width * Channels) return ippStsStepErr;
  // Not negative thanks to the fit check: a destination 10 wide with left 2 and a source 5 wide
  // leaves 3.
  const int right = dstSize.width - left - srcSize.width;
  const Pattern constant = value != nullptr ? repeatPixel(value, Channels) : Pattern{};
  for (int y = 0; y < dstSize.height; ++y) {
    Ipp8u* out = rowAt(dst, dstStep, y);
    // The source row for this output row; negative above the source and at least its height below
    // it. With top 2, output row 0 gives -2.
    const int sy = y - top;
    // With a constant, rows above and below the source are filled whole and need no source row.
    if (value != nullptr && (sy < 0 || sy >= srcSize.height)) {
      fillRow(out, dstSize.width * Channels, constant);
      continue;
    }
    // Clamping repeats the first and last source rows into the top and bottom borders. In constant
    // mode the row is already in range here, so it changes nothing.
    const Ipp8u* in = rowAt(src, srcStep, std::clamp(sy, 0, srcSize.height - 1));
    // memcpy requires that the source row and the destination row do not overlap.
    std::memcpy(out + left * Channels, in, static_cast<size_t>(srcSize.width) * Channels);
    Ipp8u* rightEdge = out + (left + srcSize.width) * Channels;
    if (value != nullptr) {
      fillRow(out, left * Channels, constant);
      fillRow(rightEdge, right * Channels, constant);
    } else {
      // The edge pixels come from the clamped row, so they differ from row to row, and the corners
      // take the nearest corner pixel of the source.
      fillRow(out, left * Channels, repeatPixel(in, Channels));
      fillRow(rightEdge, right * Channels, repeatPixel(in + (srcSize.width - 1) * Channels, Channels));
    }
  }
  return ippStsNoErr;
}

}  // namespace

extern "C" {

IppStatus IPP_STDCALL ippiSet_8u_C3R(const Ipp8u value[3], Ipp8u* pDst, int dstStep, IppiSize roiSize) {
  return setPixels<3>(value, pDst, dstStep, roiSize);
}
IppStatus IPP_STDCALL ippiSet_8u_C4R(const Ipp8u value[4], Ipp8u* pDst, int dstStep, IppiSize roiSize) {
  return setPixels<4>(value, pDst, dstStep, roiSize);
}

IppStatus IPP_STDCALL ippiCopy_8u_C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
  return copyImage<3, 3, 3>(pSrc, srcStep, pDst, dstStep, roiSize);
}
// All four channels are copied, alpha included, unlike the C3AC4 form below.
IppStatus IPP_STDCALL ippiCopy_8u_C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
  return copyImage<4, 4, 4>(pSrc, srcStep, pDst, dstStep, roiSize);
}
// Colour into the first three channels of four; the fourth (alpha) is kept.
IppStatus IPP_STDCALL ippiCopy_8u_C3AC4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
  return copyImage<3, 4, 3>(pSrc, srcStep, pDst, dstStep, roiSize);
}
// The fourth source channel is dropped and the pixels are packed to three bytes.
IppStatus IPP_STDCALL ippiCopy_8u_AC4C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
  return copyImage<4, 3, 3>(pSrc, srcStep, pDst, dstStep, roiSize);
}
// One plane into one channel of four: pDst points at that channel of the first pixel.
IppStatus IPP_STDCALL ippiCopy_8u_C1C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
  // Writes every fourth byte starting at pDst, so passing the image start plus 2 fills the third
  // channel and leaves the rest.
  return copyImage<1, 4, 1>(pSrc, srcStep, pDst, dstStep, roiSize);
}

// The null value passed on is what selects replication of the edge pixels.
IppStatus IPP_STDCALL ippiCopyReplicateBorder_8u_C3R(const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize, Ipp8u* pDst,
                                                     int dstStep, IppiSize dstRoiSize, int topBorderHeight,
                                                     int leftBorderWidth) {
  return copyWithBorder<3>(pSrc, srcStep, srcRoiSize, pDst, dstStep, dstRoiSize, topBorderHeight, leftBorderWidth,
                           nullptr);
}
IppStatus IPP_STDCALL ippiCopyReplicateBorder_8u_C4R(const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize, Ipp8u* pDst,
                                                     int dstStep, IppiSize dstRoiSize, int topBorderHeight,
                                                     int leftBorderWidth) {
  return copyWithBorder<4>(pSrc, srcStep, srcRoiSize, pDst, dstStep, dstRoiSize, topBorderHeight, leftBorderWidth,
                           nullptr);
}
IppStatus IPP_STDCALL ippiCopyConstBorder_8u_C3R(const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize, Ipp8u* pDst,
                                                 int dstStep, IppiSize dstRoiSize, int topBorderHeight,
                                                 int leftBorderWidth, const Ipp8u value[3]) {
  // Checked here because copyWithBorder would take null as a request for replication and return
  // success with the wrong border.
  if (value == nullptr) return ippStsNullPtrErr;
  return copyWithBorder<3>(pSrc, srcStep, srcRoiSize, pDst, dstStep, dstRoiSize, topBorderHeight, leftBorderWidth,
                           value);
}
// The fourth entry of value becomes the alpha of the border pixels; the copied area keeps the
// alpha of the source.
IppStatus IPP_STDCALL ippiCopyConstBorder_8u_C4R(const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize, Ipp8u* pDst,
                                                 int dstStep, IppiSize dstRoiSize, int topBorderHeight,
                                                 int leftBorderWidth, const Ipp8u value[4]) {
  if (value == nullptr) return ippStsNullPtrErr;
  return copyWithBorder<4>(pSrc, srcStep, srcRoiSize, pDst, dstStep, dstRoiSize, topBorderHeight, leftBorderWidth,
                           value);
}

}  // extern "C"

}  // namespace ipp
