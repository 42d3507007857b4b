// Square-pixel resize against a plain separable resampler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "SignalReference.h"
#include "SignalTestMatch.h"

namespace {

using namespace ipp;
using signal_test::Image;
using signal_test::Region;
using signal_test::sameImage;

using ResizeFn = decltype(&ippiResizeSqrPixel_8u_C4R);

// Each count other than 1 and 3 falls through to the C4 routine, so callers must pass only 1, 3 or
// 4.
ResizeFn resizeFor(int channels) {
  return channels == 1   ? ippiResizeSqrPixel_8u_C1R
         : channels == 3 ? ippiResizeSqrPixel_8u_C3R
                         : ippiResizeSqrPixel_8u_C4R;
}

// The tolerance covers pixman's fixed-point weights and its 256 sample phases.
struct ResizeCase {
  int mode;
  // The mapping is destination = factor * source + shift on each axis: with factor 2 and shift 1,
  // source position 3 lands on 7. The reference and the tested routine receive the same four
  // numbers.
  double xFactor, yFactor, xShift, yShift;
  // Largest difference allowed in one byte. Nearest neighbour uses 0, because it copies a single
  // source pixel and has nothing to round.
  int tolerance;
};

// The cases mix enlarging, shrinking and different factors per axis. Shifts also bring in clipping
// by the destination region: for factor 1 with shifts 3 and -2, source columns 3 to 21 land on 6
// to 24, while rows 2 to 14 land on 0 to 12 and only 3 to 12 are written, as the region starts at
// row 3.
const ResizeCase kCases[] = {
    {IPPI_INTER_NN, 2, 2, 0, 0, 0},
    {IPPI_INTER_NN, 0.5, 0.5, 0, 0, 0},
    {IPPI_INTER_NN, 1, 1, 3, -2, 0},
    {IPPI_INTER_NN, 4, 0.25, 1, 0.5, 0},
    {IPPI_INTER_LINEAR, 2, 2, 0, 0, 2},  // pixman's bilinear weights have 7 bits
    {IPPI_INTER_LINEAR, 1.5, 0.75, 0.3, -0.2, 2},
    {IPPI_INTER_LINEAR, 0.6, 1.3, 0, 0, 2},
    {IPPI_INTER_CUBIC, 1.7, 1.7, -1.5, 2.25, 1},
    {IPPI_INTER_CUBIC, 0.8, 3, 0, 0, 1},
    {IPPI_INTER_CUBIC2P_CATMULLROM, 2, 0.5, 0, 0, 1},
    {IPPI_INTER_CUBIC2P_BSPLINE, 1.25, 0.8, 0.5, 0, 1},
    {IPPI_INTER_CUBIC2P_B05C03, 1.25, 2.2, 0, 0.5, 1},
    {IPPI_INTER_LANCZOS, 2.5, 1.5, 0, 0, 1},
    {IPPI_INTER_LANCZOS, 0.7, 0.7, 1, 1, 1},
    {IPPI_INTER_SUPER, 0.5, 0.5, 0, 0, 1},
    {IPPI_INTER_SUPER, 0.3, 0.45, 0.2, 0, 1},
    {IPPI_INTER_SUPER, 0.75, 1.5, 0, 0, 1},
};

// The size follows from the destination size, channel count and mode, so it must be asked for with
// the same values the resize call gets. A failed query is reported without ending the test.
std::vector<Ipp8u> bufferFor(IppiRect dstRoi, int channels, int interpolation) {
  int size = 0;
  EXPECT_EQ(ippiResizeSqrPixelGetBufSize({dstRoi.width, dstRoi.height}, channels, interpolation, &size), ippStsNoErr);
  return std::vector<Ipp8u>(static_cast<size_t>(size));  // exactly that much: a bigger need overflows
}

TEST(SignalResize, MatchesAPlainSeparableResampler) {
  // The region lies inside the 29 x 21 source with pixels on every side, so taps that run past its
  // edges instead of repeating them pick up unrelated random values.
  const Region srcRoi{3, 2, 19, 13};
  const IppiRect dstRoi{2, 3, 55, 37};
  for (int channels : {1, 3, 4}) {
    for (const ResizeCase& t : kCases) {
      // The loops run many combinations through the same assertions; the trace tells which one
      // failed.
      SCOPED_TRACE(std::to_string(channels) + " channels, mode " + std::to_string(t.mode) + ", factors " +
                   std::to_string(t.xFactor) + " " + std::to_string(t.yFactor) + ", shifts " +
                   std::to_string(t.xShift) + " " + std::to_string(t.yShift));
      // Fixed seeds give the same pixels on every run, so a failure can be repeated.
      Image src(29, 21, channels, 20);
      // The copy is taken before either resize writes. Both images then hold the same random
      // background, and the final comparison also catches writes outside the mapped area or into
      // the row padding.
      Image dst(61, 43, channels, 21), expected = dst;
      signal_reference::resize(src, srcRoi, expected, dstRoi, t.mode, t.xFactor, t.yFactor, t.xShift, t.yShift);
      std::vector<Ipp8u> buffer = bufferFor(dstRoi, channels, t.mode);
      // Both pointers address the start of the whole image, not of the region; the regions carry
      // their own offsets. ASSERT stops here because comparing pixels after a refused call would
      // only add noise.
      ASSERT_EQ(resizeFor(channels)(src.bytes.data(), {src.width, src.height}, src.step,
                                    {srcRoi.x, srcRoi.y, srcRoi.width, srcRoi.height}, dst.bytes.data(), dst.step,
                                    dstRoi, t.xFactor, t.yFactor, t.xShift, t.yShift, t.mode, buffer.data()),
                ippStsNoErr);
      EXPECT_TRUE(sameImage(dst, expected, t.tolerance));
    }
  }
}

// A constant source region inside a picture of other values resizes to the same
// constant in every mode: weights sum to one and nothing outside the region is read.
TEST(SignalResize, ReadsOnlyTheSourceRegion) {
  // The list includes filters with negative weights, cubic and Lanczos, where wrongly normalised
  // weights would show as a value other than 200.
  const int modes[] = {IPPI_INTER_NN,      IPPI_INTER_LINEAR,          IPPI_INTER_CUBIC,
                       IPPI_INTER_LANCZOS, IPPI_INTER_CUBIC2P_BSPLINE, IPPI_INTER_SUPER};
  for (int channels : {1, 3, 4}) {
    for (int mode : modes) {
      // One factor shrinks, one keeps the size and one enlarges, so the filters run with different
      // reaches and sample phases.
      for (double factor : {0.35, 1.0, 2.6}) {
        SCOPED_TRACE(std::to_string(channels) + " channels, mode " + std::to_string(mode) + ", factor " +
                     std::to_string(factor));
        Image src(20, 16, channels, 22);
        // Columns 4 to 12 and rows 5 to 11 match the source region {4, 5, 9, 7} passed below; the
        // two must change together. Everything around them stays random.
        for (int y = 5; y < 12; ++y)
          for (int x = 4; x < 13; ++x)
            for (int c = 0; c < channels; ++c) src(x, y, c) = 200;
        // The largest image, at factor 2.6, is 23 x 18 pixels, so 40 x 40 never cuts it.
        Image dst(40, 40, channels, 23);
        const IppiRect dstRoi{0, 0, 40, 40};
        std::vector<Ipp8u> buffer = bufferFor(dstRoi, channels, mode);
        // The region's image starts at the destination's origin.
        ASSERT_EQ(resizeFor(channels)(src.bytes.data(), {20, 16}, src.step, {4, 5, 9, 7}, dst.bytes.data(), dst.step,
                                      dstRoi, factor, factor, -4 * factor, -5 * factor, mode, buffer.data()),
                  ippStsNoErr);
        // A destination pixel is written when its centre lies inside the mapped region, the rule
        // the reference uses in writtenPixels. At factor 0.35 the width maps to 3.15, so the
        // centres 0.5, 1.5 and 2.5 count and w is 3; the height maps to 2.45 and h is 2.
        const int w = static_cast<int>(std::ceil(9 * factor - 0.5)), h = static_cast<int>(std::ceil(7 * factor - 0.5));
        // The match is exact: rounding has no excuse to move a constant. Pixels outside w x h are
        // not looked at here.
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) ASSERT_EQ(dst(x, y, c), 200) << x << "," << y;
      }
    }
  }
}

// With IPPI_SUBPIXEL_EDGE the pixels the mapped region only partly covers are
// mixed with their old value by the share covered.
TEST(SignalResize, SubpixelEdgesMixPartlyCoveredPixels) {
  for (int channels : {1, 3, 4}) {
    for (int mode : {IPPI_INTER_NN, IPPI_INTER_LINEAR, IPPI_INTER_LANCZOS, IPPI_INTER_SUPER}) {
      SCOPED_TRACE(std::to_string(channels) + " channels, mode " + std::to_string(mode));
      Image src(3, 3, channels, 24), dst(12, 12, channels, 25), expected = dst;
      // With a constant source every filter yields 200, so the result depends only on the share of
      // each pixel that is covered.
      src.fill(200);
      // Source x in [0, 3) maps to [1.25, 5.75), y to [2.5, 7).
      const double xFactor = 1.5, xShift = 1.25, yFactor = 1.5, yShift = 2.5;
      const IppiRect dstRoi{1, 1, 10, 10};
      // These are the pixels the mapped rectangle touches at all; the others in expected keep the
      // copied background.
      for (int y = 2; y < 7; ++y)
        for (int x = 1; x < 6; ++x) {
          // Overlap of pixel [x, x + 1) with the mapped span: 0.75 for x = 1 and x = 5, and 1
          // between them.
          const double cx = std::min(x + 1.0, 5.75) - std::max(double(x), 1.25);
          // Only the top row is partial, with 0.5 for y = 2, because the lower edge falls exactly
          // on 7.
          const double cy = std::min(y + 1.0, 7.0) - std::max(double(y), 2.5);
          for (int c = 0; c < channels; ++c) {
            Ipp8u& v = expected(x, y, c);
            // The old value is read before it is replaced. In the corner (1, 2) the share is 0.75
            // * 0.5 = 0.375, so an old 40 becomes 40 + 160 * 0.375 = 100.
            v = static_cast<Ipp8u>(std::lrint(v + (200 - v) * cx * cy));
          }
        }
      // The edge flag is part of the mode in the size query too, so the buffer is measured for the
      // call that uses it.
      std::vector<Ipp8u> buffer = bufferFor(dstRoi, channels, mode | IPPI_SUBPIXEL_EDGE);
      ASSERT_EQ(resizeFor(channels)(src.bytes.data(), {3, 3}, src.step, {0, 0, 3, 3}, dst.bytes.data(), dst.step,
                                    dstRoi, xFactor, yFactor, xShift, yShift, mode | IPPI_SUBPIXEL_EDGE, buffer.data()),
                ippStsNoErr);
      EXPECT_TRUE(sameImage(dst, expected, 1));
    }
  }
}

TEST(SignalResize, RefusesBadArgumentsAndWritesNothing) {
  Image src(8, 8, 4, 26), dst(8, 8, 4, 27);
  const Image before = dst;
  std::vector<Ipp8u> buffer(4096);
  // Fixes the shifts at 0 and uses one factor for both axes, so each call below can spoil a single
  // argument while the rest stay valid.
  auto resize = [&](const Ipp8u* s, IppiSize size, int srcStep, IppiRect srcRoi, Ipp8u* d, int dstStep, IppiRect dstRoi,
                    double factor, int mode, Ipp8u* b) {
    return ippiResizeSqrPixel_8u_C4R(s, size, srcStep, srcRoi, d, dstStep, dstRoi, factor, factor, 0, 0, mode, b);
  };
  const Ipp8u* s = src.bytes.data();
  Ipp8u* d = dst.bytes.data();
  Ipp8u* b = buffer.data();
  const IppiRect whole{0, 0, 8, 8};
  const int step = src.step;
  EXPECT_EQ(resize(nullptr, {8, 8}, step, whole, d, step, whole, 1, IPPI_INTER_NN, b), ippStsNullPtrErr);
  EXPECT_EQ(resize(s, {8, 8}, step, whole, nullptr, step, whole, 1, IPPI_INTER_NN, b), ippStsNullPtrErr);
  EXPECT_EQ(resize(s, {8, 8}, step, whole, d, step, whole, 1, IPPI_INTER_NN, nullptr), ippStsNullPtrErr);
  EXPECT_EQ(resize(s, {0, 8}, step, whole, d, step, whole, 1, IPPI_INTER_NN, b), ippStsSizeErr);
  EXPECT_EQ(resize(s, {8, 8}, step, {0, 0, 8, 0}, d, step, whole, 1, IPPI_INTER_NN, b), ippStsSizeErr);
  EXPECT_EQ(resize(s, {8, 8}, step, whole, d, step, {0, 0, -1, 8}, 1, IPPI_INTER_NN, b), ippStsSizeErr);
  EXPECT_EQ(resize(s, {8, 8}, 0, whole, d, step, whole, 1, IPPI_INTER_NN, b), ippStsStepErr);
  EXPECT_EQ(resize(s, {8, 8}, step, whole, d, -step, whole, 1, IPPI_INTER_NN, b), ippStsStepErr);
  EXPECT_EQ(resize(s, {8, 8}, step, whole, d, step, whole, 0, IPPI_INTER_NN, b), ippStsResizeFactorErr);
  EXPECT_EQ(resize(s, {8, 8}, step, whole, d, step, whole, -2, IPPI_INTER_NN, b), ippStsResizeFactorErr);
  // NaN needs its own case, since a plain factor <= 0 test is false for it.
  EXPECT_EQ(resize(s, {8, 8}, step, whole, d, step, whole, std::nan(""), IPPI_INTER_NN, b), ippStsResizeFactorErr);
  EXPECT_EQ(resize(s, {8, 8}, step, whole, d, step, whole, 1, 3, b), ippStsInterpolationErr);
  // A known mode with an extra bit set must be refused, not stripped down to the mode.
  EXPECT_EQ(resize(s, {8, 8}, step, whole, d, step, whole, 1, IPPI_INTER_LINEAR | (1 << 29), b),
            ippStsInterpolationErr);
  // Regions that do not meet: a warning, nothing written.
  EXPECT_EQ(resize(s, {8, 8}, step, {8, 0, 4, 4}, d, step, whole, 1, IPPI_INTER_NN, b), ippStsWrongIntersectROI);
  // This region covers columns -5 to -1 and ends just before the image; the one above starts at
  // column 8, just past the last.
  EXPECT_EQ(resize(s, {8, 8}, step, {-5, 0, 5, 4}, d, step, whole, 1, IPPI_INTER_NN, b), ippStsWrongIntersectROI);
  // Called directly because the lambda has no shift argument. A shift of 9 sends the source to
  // columns 9 to 16, beyond the 8 of the destination.
  EXPECT_EQ(ippiResizeSqrPixel_8u_C4R(s, {8, 8}, step, whole, d, step, whole, 1, 1, 9, 0, IPPI_INTER_NN, b),
            ippStsWrongIntersectROI);
  // One comparison covers all the calls above, since each of them had to leave dst alone.
  EXPECT_TRUE(sameImage(dst, before));

  int size = 0;
  EXPECT_EQ(ippiResizeSqrPixelGetBufSize({8, 8}, 2, IPPI_INTER_NN, &size), ippStsNumChannelsErr);
  EXPECT_EQ(ippiResizeSqrPixelGetBufSize({8, 8}, 4, 0, &size), ippStsInterpolationErr);
  EXPECT_EQ(ippiResizeSqrPixelGetBufSize({8, 0}, 4, IPPI_INTER_NN, &size), ippStsSizeErr);
  EXPECT_EQ(ippiResizeSqrPixelGetBufSize({8, 8}, 4, IPPI_INTER_NN, nullptr), ippStsNullPtrErr);
  EXPECT_EQ(ippiResizeGetBufSize({0, 0, 0, 8}, whole, 4, IPPI_INTER_NN, &size), ippStsSizeErr);
  // Both queries describe an 8 x 8 destination with 3 channels, so they must agree although the
  // second also gets a source region and a destination position.
  int bySize = 0, byRegions = 0;
  EXPECT_EQ(ippiResizeSqrPixelGetBufSize({8, 8}, 3, IPPI_INTER_SUPER, &bySize), ippStsNoErr);
  EXPECT_EQ(ippiResizeGetBufSize({0, 0, 3, 3}, {5, 5, 8, 8}, 3, IPPI_INTER_SUPER, &byRegions), ippStsNoErr);
  EXPECT_GT(bySize, 0);
  EXPECT_EQ(bySize, byRegions);
}

}  // namespace
