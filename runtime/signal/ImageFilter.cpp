// In-place box filter.
#include <cstdint>
#include <cstring>
#include <vector>

#include "signal/Arguments.h"
#include "signal/SignalExports.h"

namespace ipp {
namespace {

using detail::rowAt;

// Sums of the largest mask still fit a signed 32-bit integer with room for rounding.
constexpr int64_t kLargestMaskArea = (INT32_MAX >> 8) - 1;

// Every output pixel is the mean of the mask placed with its anchor on that pixel,
// rounded to the nearest (halves up). The mask reads pixels outside the region,
// which the caller provides, as IPP's filters do. Results are written row by
// row, so the window keeps the original rows it still needs in a ring.
template <int C>
class BoxFilter {
 public:
  BoxFilter(Ipp8u* image, int step, IppiSize roi, IppiSize mask, IppiPoint anchor)
      : image_(image),
        step_(step),
        roi_(roi),
        maskWidth_(mask.width),
        maskHeight_(mask.height),
        spanBytes_((roi.width + mask.width - 1) * C),
        origin_(rowAt(image, step, -anchor.y) - anchor.x * C),
        ring_(static_cast<size_t>(spanBytes_) * static_cast<size_t>(mask.height)),
        columns_(static_cast<size_t>(spanBytes_)),
        prefix_(static_cast<size_t>(spanBytes_ + C)),
        half_(static_cast<uint32_t>(mask.width * mask.height / 2)),
        inverse_(1.0 / (static_cast<double>(mask.width) * mask.height)) {}

  void run() {
    for (int j = 0; j < maskHeight_; ++j) enter(j, j);
    for (int y = 0; y < roi_.height; ++y) {
      writeRow(y);
      if (y + 1 < roi_.height) enter(y % maskHeight_, y + maskHeight_);
    }
  }

 private:
  Ipp8u* slot(int index) { return ring_.data() + static_cast<ptrdiff_t>(index) * spanBytes_; }

  // Source row `row` (counted from the top of the mask's reach) replaces the
  // row held in ring slot `index`, if any, in the column sums.
  void enter(int index, int row) {
    Ipp8u* kept = slot(index);
    const Ipp8u* source = rowAt(origin_, step_, row);
    uint32_t* columns = columns_.data();
    const bool replacing = row >= maskHeight_;
    for (int i = 0; i < spanBytes_; ++i) columns[i] += source[i] - (replacing ? kept[i] : 0u);
    std::memcpy(kept, source, static_cast<size_t>(spanBytes_));
  }

  void writeRow(int y) {
    uint32_t* prefix = prefix_.data();
    const uint32_t* columns = columns_.data();
    for (int i = 0; i < spanBytes_; ++i) prefix[i + C] = prefix[i] + columns[i];
    Ipp8u* out = rowAt(image_, step_, y);
    const int window = maskWidth_ * C;
    for (int i = 0; i < roi_.width * C; ++i) {
      const auto sum = static_cast<int32_t>(prefix[i + window] - prefix[i] + half_);
      out[i] = static_cast<Ipp8u>(static_cast<int32_t>((static_cast<double>(sum) + 0.5) * inverse_));
    }
  }

  Ipp8u* image_;
  int step_;
  IppiSize roi_;
  int maskWidth_, maskHeight_;
  int spanBytes_;
  const Ipp8u* origin_;
  std::vector<Ipp8u> ring_;
  std::vector<uint32_t> columns_, prefix_;  // prefix_ starts with C zeros
  uint32_t half_;
  double inverse_;
};

template <int C>
IppStatus filterBox(Ipp8u* image, int step, IppiSize roi, IppiSize mask, IppiPoint anchor) {
  if (IppStatus status = detail::checkImage({image}, roi, {step})) return status;
  if (detail::badSize(mask) || static_cast<int64_t>(mask.width) * mask.height > kLargestMaskArea)
    return ippStsMaskSizeErr;
  if (anchor.x < 0 || anchor.x >= mask.width || anchor.y < 0 || anchor.y >= mask.height) return ippStsAnchorErr;
  BoxFilter<C>(image, step, roi, mask, anchor).run();
  return ippStsNoErr;
}

}  // namespace

extern "C" {

IppStatus IPP_STDCALL ippiFilterBox_8u_C3IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize dstRoiSize, IppiSize maskSize,
                                            IppiPoint anchor) {
  return filterBox<3>(pSrcDst, srcDstStep, dstRoiSize, maskSize, anchor);
}
IppStatus IPP_STDCALL ippiFilterBox_8u_C4IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize dstRoiSize, IppiSize maskSize,
                                            IppiPoint anchor) {
  return filterBox<4>(pSrcDst, srcDstStep, dstRoiSize, maskSize, anchor);
}

}  // extern "C"

}  // namespace ipp
