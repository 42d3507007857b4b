// Alpha composition, box filter and resize of the signal library, each beside the
// plain reference loop that gives the same result.
#include <benchmark/benchmark.h>

#include <vector>

#include "SignalReference.h"

namespace {

using namespace ipp;
using signal_test::Image;
using signal_test::Region;

// Times three image operations in pairs, a library call and a reference loop given the same sizes
// and parameters. Images and work buffers are built before the timed loop, so the loop measures
// pixel work alone. Each benchmark reports its rate in output pixels, and the resize pair takes
// its mode and factor from one shared argument list, so results can be compared case by case.
constexpr int kSide = 512;

// Pixels is the count written by one iteration, for example 512 * 512 = 262144, not the total for
// the run.
void countPixels(benchmark::State& state, int64_t pixels) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * pixels);
}

void AlphaCompC_Library(benchmark::State& state) {
  const Image a(kSide, kSide, 4, 1, 0), b(kSide, kSide, 4, 2, 0);
  Image out(kSide, kSide, 4, 3, 0);
  for (auto _ : state) {
    ippiAlphaCompC_8u_C4R(a.bytes.data(), a.step, 128, b.bytes.data(), b.step, 255, out.bytes.data(), out.step,
                          {kSide, kSide}, ippAlphaOver);
    benchmark::DoNotOptimize(out.bytes.data());
  }
  countPixels(state, kSide * kSide);
}

void AlphaCompC_Reference(benchmark::State& state) {
  const Image a(kSide, kSide, 4, 1, 0), b(kSide, kSide, 4, 2, 0);
  Image out(kSide, kSide, 4, 3, 0);
  for (auto _ : state) {
    // The constant alphas 128 and 255 match the library call's, and the rectangle covers the whole
    // image.
    signal_reference::alphaCompose(a, b, out, {0, 0, kSide, kSide}, ippAlphaOver, 128, 255);
    benchmark::DoNotOptimize(out.bytes.data());
  }
  countPixels(state, kSide * kSide);
}

// A 5 x 5 mask centred on every pixel of a region with a border of 2 around it.
constexpr IppiSize kMask{5, 5};
// With a width of 5 and the anchor at 2, the mask reaches 2 pixels before and 5 - 1 - 2 = 2 after
// the current one. This sets the border the images need.
constexpr IppiPoint kAnchor{2, 2};

void FilterBox_Library(benchmark::State& state) {
  // The side is 2 + 512 + 2 = 516, so the mask stays inside the image when the region starts at
  // (2, 2). The filter works in place: each pass reads what the previous one wrote.
  Image image(kSide + 4, kSide + 4, 4, 4, 0);
  for (auto _ : state) {
    ippiFilterBox_8u_C4IR(image.at(2, 2), image.step, {kSide, kSide}, kMask, kAnchor);
    benchmark::DoNotOptimize(image.bytes.data());
  }
  countPixels(state, kSide * kSide);
}

void FilterBox_Reference(benchmark::State& state) {
  const Image original(kSide + 4, kSide + 4, 4, 4, 0);
  Image out = original;
  for (auto _ : state) {
    signal_reference::boxFilter(original, out, {2, 2, kSide, kSide}, kMask, kAnchor);
    benchmark::DoNotOptimize(out.bytes.data());
  }
  countPixels(state, kSide * kSide);
}

// Resizes of a 256 x 256 picture by the factor in the benchmark's second argument
// (in hundredths), with the interpolation mode in its first.
constexpr int kSource = 256;

// Members are initialised in declaration order, and the order matters: dstSide needs factor, and
// dst needs dstSide. An argument of 150 gives factor 1.5 and a side of 384; 50 gives 0.5 and 128.
struct ResizeSetup {
  int mode;
  double factor;
  int dstSide;
  Image src, dst;

  explicit ResizeSetup(const benchmark::State& state)
      : mode(static_cast<int>(state.range(0))),
        factor(static_cast<double>(state.range(1)) / 100),
        dstSide(static_cast<int>(kSource * factor)),
        src(kSource, kSource, 4, 5, 0),
        dst(dstSide, dstSide, 4, 6, 0) {}
};

void ResizeSqrPixel_Library(benchmark::State& state) {
  ResizeSetup s(state);
  int size = 0;
  // The scratch size depends on the output size, channel count and mode, so it is asked for in
  // each case before the buffer is allocated. One buffer then serves all iterations.
  ippiResizeSqrPixelGetBufSize({s.dstSide, s.dstSide}, 4, s.mode, &size);
  std::vector<Ipp8u> buffer(static_cast<size_t>(size));
  for (auto _ : state) {
    ippiResizeSqrPixel_8u_C4R(s.src.bytes.data(), {kSource, kSource}, s.src.step, {0, 0, kSource, kSource},
                              s.dst.bytes.data(), s.dst.step, {0, 0, s.dstSide, s.dstSide}, s.factor, s.factor, 0, 0,
                              s.mode, buffer.data());
    benchmark::DoNotOptimize(s.dst.bytes.data());
  }
  countPixels(state, int64_t{s.dstSide} * s.dstSide);
}

void ResizeSqrPixel_Reference(benchmark::State& state) {
  ResizeSetup s(state);
  for (auto _ : state) {
    signal_reference::resize(s.src, {0, 0, kSource, kSource}, s.dst, {0, 0, s.dstSide, s.dstSide}, s.mode, s.factor,
                             s.factor, 0, 0);
    benchmark::DoNotOptimize(s.dst.bytes.data());
  }
  countPixels(state, int64_t{s.dstSide} * s.dstSide);
}

// The order of the arguments must match ResizeSetup, which reads the mode from range(0) and the
// factor from range(1). Super-sampling gets 50 because that mode is for shrinking; the others
// enlarge.
void resizeCases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"mode", "factor%"});
  b->Args({IPPI_INTER_NN, 150})->Args({IPPI_INTER_LINEAR, 150})->Args({IPPI_INTER_CUBIC, 150});
  b->Args({IPPI_INTER_LANCZOS, 150})->Args({IPPI_INTER_SUPER, 50});
  b->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(AlphaCompC_Library)->Unit(benchmark::kMicrosecond);
BENCHMARK(AlphaCompC_Reference)->Unit(benchmark::kMicrosecond);
BENCHMARK(FilterBox_Library)->Unit(benchmark::kMicrosecond);
BENCHMARK(FilterBox_Reference)->Unit(benchmark::kMicrosecond);
BENCHMARK(ResizeSqrPixel_Library)->Apply(resizeCases);
BENCHMARK(ResizeSqrPixel_Reference)->Apply(resizeCases);
