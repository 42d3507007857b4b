// Image routines against plain loops, on regions inside larger images with padded
// rows: every byte outside the region must stay as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "SignalReference.h"
#include "SignalTestMatch.h"

namespace {

using namespace ipp;
using signal_test::Image;
using signal_test::Region;
using signal_test::sameImage;

// Exercises the image routines by running each on random pixels and comparing the whole buffer
// with an expectation built separately. The expectation starts as a copy of the target taken
// before the call, and a plain loop or a signal_reference function then changes only the pixels
// the routine should write. Comparing all bytes with sameImage therefore checks both the result
// and that neighbours and row padding are untouched. Routines that work in place need their
// expectation copied, and any reference that reads the target run, before the call. The remaining
// tests pass unusable arguments and check which status comes back.
constexpr int kWidth = 23, kHeight = 9;

// The whole image, an inner region, a single pixel in the far corner, a column.
const Region kRegions[] = {{0, 0, kWidth, kHeight}, {3, 2, 17, 5}, {kWidth - 1, kHeight - 1, 1, 1}, {5, 1, 1, 7}};

// Labels a SCOPED_TRACE, so a failure inside the nested loops says which layout and region it came
// from.
std::string describe(const Region& r, int channels) {
  return std::to_string(channels) + " channels, region " + std::to_string(r.x) + "," + std::to_string(r.y) + " " +
         std::to_string(r.width) + "x" + std::to_string(r.height);
}

// Calls f(x, y) for every pixel of the region, in region coordinates.
template <class F>
void forEachPixel(const Region& r, F f) {
  // Calls go row by row from the top-left pixel. f receives offsets from the region's corner, so
  // callers add r.x and r.y themselves when they index an image.
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) f(x, y);
}

TEST(SignalImageSet, FillsTheRegionWithThePixelValue) {
  const Ipp8u value[4] = {10, 20, 30, 40};
  // One pointer type serves both entries because the C3 and C4 variants share a signature; a
  // routine with different parameters would not compile here.
  const std::pair<int, decltype(&ippiSet_8u_C3R)> routines[] = {{3, ippiSet_8u_C3R}, {4, ippiSet_8u_C4R}};
  for (const auto& [count, set] : routines) {
    const int channels = count;  // a lambda below takes it, which a structured binding cannot give
    for (const Region& r : kRegions) {
      SCOPED_TRACE(describe(r, channels));
      // expected is copied after image gets its random bytes and before the routine runs, so the
      // two agree everywhere, padding included, until one of them is written.
      Image image(kWidth, kHeight, channels, 1), expected = image;
      // The step is in bytes and includes the padding: 23 pixels of 3 channels plus 5 bytes make
      // 74. A routine that advanced by the row's width instead would drift into the wrong columns
      // from the second row on.
      ASSERT_EQ(set(value, image.at(r.x, r.y), image.step, r.size()), ippStsNoErr);
      forEachPixel(r, [&](int x, int y) {
        for (int c = 0; c < channels; ++c) expected(r.x + x, r.y + y, c) = value[c];
      });
      EXPECT_TRUE(sameImage(image, expected));
    }
  }
}

// Copies between layouts: the first `count` channels of each source pixel go to
// channels `offset` onwards of the destination pixel.
struct LayoutCase {
  const char* name;
  int srcChannels, dstChannels, offset, count;
  decltype(&ippiCopy_8u_C3R) copy;
};

// Channels a layout does not name must survive. C3AC4R writes three of four destination channels,
// so the random alpha stays, and AC4C3R drops the source alpha. C1C4R appears with offsets 3 and
// 0, since its target channel is chosen only by the pointer passed in.
const LayoutCase kLayouts[] = {
    {"C3R", 3, 3, 0, 3, ippiCopy_8u_C3R},           {"C4R", 4, 4, 0, 4, ippiCopy_8u_C4R},
    {"C3AC4R", 3, 4, 0, 3, ippiCopy_8u_C3AC4R},     {"AC4C3R", 4, 3, 0, 3, ippiCopy_8u_AC4C3R},
    {"C1C4R alpha", 1, 4, 3, 1, ippiCopy_8u_C1C4R}, {"C1C4R blue", 1, 4, 0, 1, ippiCopy_8u_C1C4R},
};

TEST(SignalImageCopy, CopiesChannelsBetweenLayouts) {
  for (const LayoutCase& l : kLayouts) {
    for (const Region& r : kRegions) {
      SCOPED_TRACE(std::string(l.name) + " " + describe(r, l.srcChannels));
      // Source and destination differ in width, height and padding, so their steps differ too: 78
      // and 79 bytes for C3R. Mixing up the two steps would show. The source is 25 by 10, enough
      // for the full 23 by 9 region moved by one pixel.
      const Image src(kWidth + 2, kHeight + 1, l.srcChannels, 2, 3);
      Image dst(kWidth + 1, kHeight + 2, l.dstChannels, 3, 7), expected = dst;
      // The source region sits one pixel further right and down than the destination's.
      ASSERT_EQ(l.copy(src.at(r.x + 1, r.y + 1), src.step, dst.at(r.x, r.y) + l.offset, dst.step, r.size()),
                ippStsNoErr);
      forEachPixel(r, [&](int x, int y) {
        for (int c = 0; c < l.count; ++c) expected(r.x + x, r.y + y, l.offset + c) = src(r.x + x + 1, r.y + y + 1, c);
      });
      EXPECT_TRUE(sameImage(dst, expected));
    }
  }
}

// Border copies: the source (a region of a larger image) at (left, top) inside the
// destination region, the border around it constant or replicated.
struct BorderCase {
  // The right and bottom borders are what remains: dstWidth - left - srcWidth and dstHeight - top
  // - srcHeight. For {5, 4, 2, 3, 11, 9} that gives 3 columns on the right and 3 rows below.
  int srcWidth, srcHeight, top, left, dstWidth, dstHeight;
};

// In turn: no border at all, a border on every side, a single pixel spread over 5 by 5, borders
// only left and right, and borders only above and below.
const BorderCase kBorders[] = {
    {5, 4, 0, 0, 5, 4}, {5, 4, 2, 3, 11, 9}, {1, 1, 2, 2, 5, 5}, {6, 3, 0, 4, 12, 3}, {4, 5, 3, 0, 4, 10},
};

// The two routines are kept as separate pointer types because the constant variant takes one more
// argument, the border's pixel value.
struct BorderRoutines {
  int channels;
  decltype(&ippiCopyReplicateBorder_8u_C3R) replicate;
  decltype(&ippiCopyConstBorder_8u_C3R) constant;
};

const BorderRoutines kBorderRoutines[] = {
    {3, ippiCopyReplicateBorder_8u_C3R, ippiCopyConstBorder_8u_C3R},
    {4, ippiCopyReplicateBorder_8u_C4R, ippiCopyConstBorder_8u_C4R},
};

TEST(SignalImageBorder, PlacesTheSourceAndFillsTheBorder) {
  const Ipp8u value[4] = {1, 2, 3, 4};
  for (const BorderRoutines& routines : kBorderRoutines) {
    const int channels = routines.channels;
    for (const BorderCase& b : kBorders) {
      for (bool constant : {false, true}) {
        SCOPED_TRACE(std::to_string(channels) + " channels, " + (constant ? "constant" : "replicated") + ", top " +
                     std::to_string(b.top) + " left " + std::to_string(b.left));
        // The extra columns and rows leave random pixels around the source region at (1, 2). A
        // routine that read real neighbours instead of repeating the region's edge would give
        // different bytes.
        const Image src(b.srcWidth + 3, b.srcHeight + 3, channels, 4);
        Image dst(b.dstWidth + 4, b.dstHeight + 2, channels, 5), expected = dst;
        const Ipp8u* from = src.at(1, 2);
        // The destination region starts at (2, 1) in an image 4 wider and 2 higher, which leaves
        // at least one untouched pixel on each side to reveal writes past the border.
        Ipp8u* to = dst.at(2, 1);
        const IppiSize srcSize{b.srcWidth, b.srcHeight}, dstSize{b.dstWidth, b.dstHeight};
        const IppStatus status =
            constant ? routines.constant(from, src.step, srcSize, to, dst.step, dstSize, b.top, b.left, value)
                     : routines.replicate(from, src.step, srcSize, to, dst.step, dstSize, b.top, b.left);
        ASSERT_EQ(status, ippStsNoErr);
        forEachPixel({0, 0, b.dstWidth, b.dstHeight}, [&](int x, int y) {
          // sx and sy are source coordinates and go negative, or past the source's size, in the
          // border. With left 3 and width 5, x = 1 gives sx = -2, clamped to column 0, and x = 10
          // gives sx = 7, clamped to column 4. Clamping both axes makes each corner repeat the
          // corner pixel.
          const int sx = x - b.left, sy = y - b.top;
          const bool inside = sx >= 0 && sx < b.srcWidth && sy >= 0 && sy < b.srcHeight;
          for (int c = 0; c < channels; ++c)
            expected(2 + x, 1 + y, c) = constant && !inside ? value[c]
                                                            : src(1 + std::clamp(sx, 0, b.srcWidth - 1),
                                                                  2 + std::clamp(sy, 0, b.srcHeight - 1), c);
        });
        EXPECT_TRUE(sameImage(dst, expected));
      }
    }
  }
}

TEST(SignalImageBorder, RefusesBordersThatDoNotFit) {
  const Ipp8u value[4] = {};
  const Image src(6, 6, 4, 6);
  Image dst(12, 12, 4, 7);
  const IppiSize s{4, 4};
  // Passes the base pointers of src and dst and leaves sizes, steps and borders to the caller, so
  // each line below can spoil one argument of the accepted first call.
  auto replicate = [&](IppiSize srcSize, int srcStep, IppiSize dstSize, int dstStep, int top, int left) {
    return ippiCopyReplicateBorder_8u_C4R(src.bytes.data(), srcStep, srcSize, dst.bytes.data(), dstStep, dstSize, top,
                                          left);
  };
  EXPECT_EQ(replicate(s, src.step, {6, 6}, dst.step, 1, 1), ippStsNoErr);
  // left plus the source width must not exceed the destination width: 3 + 4 = 7 does not fit in 6.
  // The next line does the same for the height.
  EXPECT_EQ(replicate(s, src.step, {6, 6}, dst.step, 1, 3), ippStsSizeErr);   // too narrow
  EXPECT_EQ(replicate(s, src.step, {6, 6}, dst.step, 3, 0), ippStsSizeErr);   // too low
  EXPECT_EQ(replicate(s, src.step, {6, 6}, dst.step, -1, 0), ippStsSizeErr);  // negative border
  EXPECT_EQ(replicate({0, 4}, src.step, {6, 6}, dst.step, 0, 0), ippStsSizeErr);
  // A source row is 4 pixels of 4 bytes, so 16 is the smallest step and 15 is refused. The
  // destination row below needs 6 * 4 = 24, which makes 23 too short.
  EXPECT_EQ(replicate(s, 15, {6, 6}, dst.step, 0, 0), ippStsStepErr);  // shorter than a row
  EXPECT_EQ(replicate(s, src.step, {6, 6}, 23, 0, 0), ippStsStepErr);
  EXPECT_EQ(ippiCopyReplicateBorder_8u_C3R(nullptr, 12, s, dst.bytes.data(), 24, s, 0, 0), ippStsNullPtrErr);
  // The steps of 16 are exactly one row and the sizes match, so the missing border value is the
  // only reason left to refuse.
  EXPECT_EQ(ippiCopyConstBorder_8u_C4R(src.bytes.data(), 16, s, dst.bytes.data(), 16, s, 0, 0, nullptr),
            ippStsNullPtrErr);
  // With no top border, 4 source rows still do not fit into 3 destination rows.
  EXPECT_EQ(ippiCopyConstBorder_8u_C3R(src.bytes.data(), 12, s, dst.bytes.data(), 12, {4, 3}, 0, 0, value),
            ippStsSizeErr);
}

TEST(SignalImageAlpha, PremultipliesColourByAlphaRounded) {
  for (const Region& r : kRegions) {
    SCOPED_TRACE(describe(r, 4));
    Image image(kWidth, kHeight, 4, 8), expected = image;
    ASSERT_EQ(ippiAlphaPremul_8u_AC4IR(image.at(r.x, r.y), image.step, r.size()), ippStsNoErr);
    forEachPixel(r, [&](int x, int y) {
      // Alpha is read from expected, which still holds the original pixel; the loop below changes
      // channels 0 to 2 only, so alpha itself must come out unchanged.
      const int alpha = expected(r.x + x, r.y + y, 3);
      for (int c = 0; c < 3; ++c) {
        Ipp8u& v = expected(r.x + x, r.y + y, c);
        // Integer form of v * alpha / 255 rounded to the nearest. For v = 255 and alpha = 128 it
        // is (65280 + 255) / 510 = 128. An exact half cannot occur because 255 is odd, so the
        // direction of ties does not matter.
        v = static_cast<Ipp8u>((2 * v * alpha + 255) / 510);
      }
    });
    EXPECT_TRUE(sameImage(image, expected));
  }
  Image extremes(4, 1, 4, 0);
  // Fixed pixels with alpha 255, 0, 128 and 1: full alpha keeps the colour, zero clears it, and
  // alpha 1 turns 200 into 1 but 100 and 50 into 0.
  const Ipp8u pixels[16] = {255, 128, 1, 255, 255, 128, 1, 0, 255, 255, 255, 128, 200, 100, 50, 1};
  std::copy(pixels, pixels + 16, extremes.bytes.begin());
  ASSERT_EQ(ippiAlphaPremul_8u_AC4IR(extremes.bytes.data(), extremes.step, {4, 1}), ippStsNoErr);
  const Ipp8u premultiplied[16] = {255, 128, 1, 255, 0, 0, 0, 0, 128, 128, 128, 128, 1, 0, 0, 1};
  // Only the 16 pixel bytes are compared; the row's padding after them keeps its random content.
  EXPECT_TRUE(std::equal(premultiplied, premultiplied + 16, extremes.bytes.begin()));
}

TEST(SignalImageAlpha, ComposesWithConstantAlphasByEveryType) {
  const std::pair<int, decltype(&ippiAlphaCompC_8u_C4R)> routines[] = {{3, ippiAlphaCompC_8u_C3R},
                                                                       {4, ippiAlphaCompC_8u_C4R}};
  // The pairs cover opaque on opaque, two partial alphas, and each side fully transparent in turn.
  // With both at 255 the Plus types can exceed 255 and must saturate.
  const std::pair<Ipp8u, Ipp8u> alphas[] = {{255, 255}, {128, 200}, {0, 255}, {77, 0}, {255, 31}};
  const Region r = kRegions[1];
  for (const auto& [channels, compose] : routines) {
    // Stepping through the types as integers relies on the enumerators from ippAlphaOver to
    // ippAlphaPlusPremul being consecutive.
    for (int t = ippAlphaOver; t <= ippAlphaPlusPremul; ++t) {
      const auto type = static_cast<IppiAlphaType>(t);
      for (const auto& [alpha1, alpha2] : alphas) {
        for (bool inPlace : {false, true}) {
          SCOPED_TRACE(std::to_string(channels) + " channels, type " + std::to_string(t) + ", alphas " +
                       std::to_string(alpha1) + " " + std::to_string(alpha2) + (inPlace ? ", in place" : ""));
          // a, b and dst have paddings of 3, 4 and 6 bytes, so a routine that used one image's
          // step for another would read or write the wrong pixels.
          const Image a(kWidth, kHeight, channels, 9, 3);
          Image b(kWidth, kHeight, channels, 10, 4), dst(kWidth, kHeight, channels, 11, 6);
          // In place, the output is the second source itself, which the routine must read before
          // overwriting.
          Image& out = inPlace ? b : dst;
          Image expected = out;
          // Has to run before compose, because in place that call replaces the pixels of b. The
          // reference writes into the separate copy expected, so it always reads original values.
          // Over with colours 100 and 200 and alphas 128 and 200 gives 50.2 + 78.1, rounded to
          // 128.
          signal_reference::alphaCompose(a, b, expected, r, type, alpha1, alpha2);
          ASSERT_EQ(compose(a.at(r.x, r.y), a.step, alpha1, b.at(r.x, r.y), b.step, alpha2, out.at(r.x, r.y), out.step,
                            r.size(), type),
                    ippStsNoErr);
          EXPECT_TRUE(sameImage(out, expected));
        }
      }
    }
  }
  Image image(4, 4, 4, 12);
  EXPECT_EQ(ippiAlphaCompC_8u_C4R(image.bytes.data(), 16, 1, image.bytes.data(), 16, 2, image.bytes.data(), 16, {4, 4},
                                  static_cast<IppiAlphaType>(12)),
            ippStsAlphaTypeErr);
}

// Arithmetic with a constant per channel: exact result times 2^-scaleFactor,
// rounded to the nearest (ties to even), saturated to 0..255.
struct ArithmeticCase {
  const char* name;
  int channels;
  decltype(&ippiAddC_8u_C3IRSfs) run;
  // x is the pixel and v the constant, so minus gives pixel minus constant and can be negative.
  // The exact results range from -255 to 65025 and fit an int easily.
  int (*exact)(int x, int v);
};

int plus(int x, int v) { return x + v; }
int minus(int x, int v) { return x - v; }
int times(int x, int v) { return x * v; }

const ArithmeticCase kArithmetic[] = {
    {"AddC C3", 3, ippiAddC_8u_C3IRSfs, plus},  {"AddC C4", 4, ippiAddC_8u_C4IRSfs, plus},
    {"SubC C3", 3, ippiSubC_8u_C3IRSfs, minus}, {"SubC C4", 4, ippiSubC_8u_C4IRSfs, minus},
    {"MulC C3", 3, ippiMulC_8u_C3IRSfs, times}, {"MulC C4", 4, ippiMulC_8u_C4IRSfs, times},
};

TEST(SignalImageArithmetic, ScalesRoundsToEvenAndSaturates) {
  // The fourth constant is used only by the C4 variants; being 0, it leaves sums and differences
  // as they were and makes products 0.
  const Ipp8u value[4] = {3, 100, 255, 0};
  for (const ArithmeticCase& a : kArithmetic) {
    // Positive factors divide and negative ones multiply by a power of two. At 16 the largest
    // product, 65025, still rounds to 1; at 17 it is 0.496 and becomes 0. At -9 an exact result of
    // 1 already saturates.
    for (int factor : {0, 1, 2, 3, 8, 16, 17, 30, -1, -3, -9}) {
      for (const Region& r : {kRegions[0], kRegions[1], kRegions[3]}) {
        SCOPED_TRACE(std::string(a.name) + " factor " + std::to_string(factor) + " " + describe(r, a.channels));
        Image image(kWidth, kHeight, a.channels, 13), expected = image;
        forEachPixel(r, [&](int x, int y) {
          for (int c = 0; c < a.channels; ++c) {
            Ipp8u& v = expected(r.x + x, r.y + y, c);
            // ldexp scales without loss, and nearbyint in the default rounding mode sends ties to
            // the even neighbour: 2 + 3 at factor 1 is 2.5 and gives 2, while 4 + 3 is 3.5 and
            // gives 4. Clamping comes after, so negative differences end as 0.
            const double scaled = std::nearbyint(std::ldexp(a.exact(v, value[c]), -factor));
            v = static_cast<Ipp8u>(std::clamp(scaled, 0.0, 255.0));
          }
        });
        ASSERT_EQ(a.run(value, image.at(r.x, r.y), image.step, r.size(), factor), ippStsNoErr);
        EXPECT_TRUE(sameImage(image, expected));
      }
    }
  }
}

// Box filter: each pixel of the region becomes the mean of the mask anchored on it,
// halves rounded up; the mask reads the pixels around the region.
struct BoxCase {
  IppiSize mask;
  // The mask's pixel that lies on the output pixel, counted from the mask's top-left corner. The
  // mask then covers x - anchor.x to x - anchor.x + width - 1.
  IppiPoint anchor;
};

const BoxCase kBoxes[] = {
    {{1, 1}, {0, 0}}, {{3, 3}, {1, 1}}, {{5, 3}, {0, 2}},  {{4, 4}, {3, 0}}, {{2, 1}, {1, 0}},
    {{7, 5}, {3, 2}}, {{9, 7}, {8, 6}}, {{11, 1}, {5, 0}}, {{1, 7}, {0, 3}}, {{11, 7}, {0, 0}},
};

TEST(SignalImageFilter, BoxFilterInPlaceMatchesTheMeanOfTheOriginal) {
  const std::pair<int, decltype(&ippiFilterBox_8u_C4IR)> routines[] = {{3, ippiFilterBox_8u_C3IR},
                                                                       {4, ippiFilterBox_8u_C4IR}};
  // The 31 by 17 image is just large enough. Anchor (8, 6) reaches back to column 0 and row 0, and
  // the 11 by 7 mask at anchor (0, 0) reaches column 20 + 10 = 30 and row 10 + 6 = 16. A larger
  // mask needs a larger image.
  const Region r{8, 6, 13, 5};  // room for every mask around it
  for (const auto& [channels, filter] : routines) {
    for (const BoxCase& b : kBoxes) {
      SCOPED_TRACE(std::to_string(channels) + " channels, mask " + std::to_string(b.mask.width) + "x" +
                   std::to_string(b.mask.height) + " anchor " + std::to_string(b.anchor.x) + "," +
                   std::to_string(b.anchor.y));
      Image image(31, 17, channels, 14), expected = image;
      // Computed while image still holds the original pixels. The filter then works in place and
      // must not average pixels it has already replaced. For a 4 by 4 mask a sum of 24 is 1.5 and
      // becomes (24 + 8) / 16 = 2.
      signal_reference::boxFilter(image, expected, r, b.mask, b.anchor);
      ASSERT_EQ(filter(image.at(r.x, r.y), image.step, r.size(), b.mask, b.anchor), ippStsNoErr);
      EXPECT_TRUE(sameImage(image, expected));
    }
  }
}

TEST(SignalImageFilter, BoxFilterRefusesBadMasksAndAnchors) {
  Image image(8, 8, 4, 15);
  Ipp8u* p = image.at(2, 2);
  EXPECT_EQ(ippiFilterBox_8u_C4IR(p, image.step, {2, 2}, {0, 3}, {0, 0}), ippStsMaskSizeErr);
  EXPECT_EQ(ippiFilterBox_8u_C4IR(p, image.step, {2, 2}, {3, -1}, {0, 0}), ippStsMaskSizeErr);
  // Anchors run from 0 to the mask size minus 1, so 3 is just outside a mask 3 wide.
  EXPECT_EQ(ippiFilterBox_8u_C4IR(p, image.step, {2, 2}, {3, 3}, {3, 0}), ippStsAnchorErr);
  EXPECT_EQ(ippiFilterBox_8u_C3IR(p, image.step, {2, 2}, {3, 3}, {0, -1}), ippStsAnchorErr);
  // Each side is positive, but the area is 2^32, which does not fit a 32-bit int.
  EXPECT_EQ(ippiFilterBox_8u_C3IR(p, image.step, {2, 2}, {1 << 16, 1 << 16}, {0, 0}), ippStsMaskSizeErr);
}

// Every image routine refuses a null pointer, an empty region and a step of zero
// or less, checked in that order.
TEST(SignalImageStatus, NullPointersEmptyRegionsAndBadSteps) {
  Image image(8, 8, 4, 16);
  Ipp8u* q = image.bytes.data();
  const Ipp8u v[4] = {1, 2, 3, 4};
  using Call = std::function<IppStatus(Ipp8u * p, IppiSize roi, int step)>;
  // Each entry passes the pointer and step under test to one image argument and valid values to
  // the rest. The copies from C4 and AC4 probe the source side and the other copies the
  // destination; the two AlphaCompC entries probe the second source and the destination.
  const std::pair<const char*, Call> calls[] = {
      {"Set C3", [&](Ipp8u* p, IppiSize s, int t) { return ippiSet_8u_C3R(v, p, t, s); }},
      {"Set C4", [&](Ipp8u* p, IppiSize s, int t) { return ippiSet_8u_C4R(v, p, t, s); }},
      {"Copy C3", [&](Ipp8u* p, IppiSize s, int t) { return ippiCopy_8u_C3R(q, 32, p, t, s); }},
      {"Copy C4", [&](Ipp8u* p, IppiSize s, int t) { return ippiCopy_8u_C4R(p, t, q, 32, s); }},
      {"Copy C3AC4", [&](Ipp8u* p, IppiSize s, int t) { return ippiCopy_8u_C3AC4R(q, 32, p, t, s); }},
      {"Copy AC4C3", [&](Ipp8u* p, IppiSize s, int t) { return ippiCopy_8u_AC4C3R(p, t, q, 32, s); }},
      {"Copy C1C4", [&](Ipp8u* p, IppiSize s, int t) { return ippiCopy_8u_C1C4R(q, 32, p, t, s); }},
      {"AlphaPremul", [&](Ipp8u* p, IppiSize s, int t) { return ippiAlphaPremul_8u_AC4IR(p, t, s); }},
      {"AlphaCompC C3",
       [&](Ipp8u* p, IppiSize s, int t) { return ippiAlphaCompC_8u_C3R(q, 32, 1, p, t, 2, q, 32, s, ippAlphaOver); }},
      {"AlphaCompC C4",
       [&](Ipp8u* p, IppiSize s, int t) { return ippiAlphaCompC_8u_C4R(q, 32, 1, q, 32, 2, p, t, s, ippAlphaIn); }},
      {"AddC C3", [&](Ipp8u* p, IppiSize s, int t) { return ippiAddC_8u_C3IRSfs(v, p, t, s, 0); }},
      {"AddC C4", [&](Ipp8u* p, IppiSize s, int t) { return ippiAddC_8u_C4IRSfs(v, p, t, s, 0); }},
      {"SubC C3", [&](Ipp8u* p, IppiSize s, int t) { return ippiSubC_8u_C3IRSfs(v, p, t, s, 0); }},
      {"SubC C4", [&](Ipp8u* p, IppiSize s, int t) { return ippiSubC_8u_C4IRSfs(v, p, t, s, 0); }},
      {"MulC C3", [&](Ipp8u* p, IppiSize s, int t) { return ippiMulC_8u_C3IRSfs(v, p, t, s, 0); }},
      {"MulC C4", [&](Ipp8u* p, IppiSize s, int t) { return ippiMulC_8u_C4IRSfs(v, p, t, s, 0); }},
      {"FilterBox C3",
       [&](Ipp8u* p, IppiSize s, int t) {
         // A 1 by 1 mask anchored at its only pixel is valid, so a refusal can come only from p, s
         // or t.
         return ippiFilterBox_8u_C3IR(p, t, s, {1, 1}, {0, 0});
       }},
      {"FilterBox C4",
       [&](Ipp8u* p, IppiSize s, int t) {
         return ippiFilterBox_8u_C4IR(p, t, s, {1, 1}, {0, 0});
       }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    // Taken anew for each routine, so the comparison at the end of the loop shows that none of its
    // refused calls wrote a pixel.
    const Image before = image;
    EXPECT_EQ(call(nullptr, {2, 2}, 32), ippStsNullPtrErr);
    // Several arguments are bad at once here and in the call with {0, 2} and step 0, which pins
    // the order: the null pointer wins over the size, and the size over the step.
    EXPECT_EQ(call(nullptr, {0, 2}, 0), ippStsNullPtrErr);
    EXPECT_EQ(call(q, {0, 2}, 32), ippStsSizeErr);
    EXPECT_EQ(call(q, {2, -1}, 32), ippStsSizeErr);
    EXPECT_EQ(call(q, {0, 2}, 0), ippStsSizeErr);
    EXPECT_EQ(call(q, {2, 2}, 0), ippStsStepErr);
    EXPECT_EQ(call(q, {2, 2}, -32), ippStsStepErr);
    EXPECT_TRUE(sameImage(image, before));
  }
  // The constant's pointer is checked separately because the table's entries always pass a valid
  // v.
  EXPECT_EQ(ippiSet_8u_C4R(nullptr, q, 32, {2, 2}), ippStsNullPtrErr);
  EXPECT_EQ(ippiAddC_8u_C3IRSfs(nullptr, q, 32, {2, 2}, 0), ippStsNullPtrErr);
}

}  // namespace
