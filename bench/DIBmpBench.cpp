// Surface compositing per megapixel, beside pixman's OVER of the same pixels.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>

#include "graphics/DIBmp.h"
#include "platform/DSP_IPP.h"

namespace {

using graphics::TDIB;

constexpr int32_t Side = 1024;  // one megapixel

void Paint(TDIB& D, uint32_t Seed) {
  for (int32_t y = 0; y < D.Height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(D.Image->Bits + static_cast<ptrdiff_t>(y) * D.WidthBytes);
    for (int32_t x = 0; x < D.Width; ++x) {
      const uint32_t a = (static_cast<uint32_t>(x * 7 + y * 3) ^ Seed) & 0xFF;
      row[x] = a << 24 | (a / 2) << 16 | (a / 3) << 8 | (a / 4);  // premultiplied
    }
  }
}

struct TPair {
  TDIB Source{Side, Side, 32, true};
  TDIB Target{Side, Side, 32, true};
  TPair() {
    Paint(Source, 0x5A);
    Paint(Target, 0xA5);
  }
};

void Pixels(benchmark::State& State) {
  State.SetItemsProcessed(State.iterations() * int64_t{Side} * Side);
  State.counters["time_per_MP"] =
      benchmark::Counter(static_cast<double>(int64_t{Side} * Side) / 1e6, benchmark::Counter::kIsIterationInvariantRate |
                                                                              benchmark::Counter::kInvert);
}

void BM_AlphaDrawTo(benchmark::State& State) {
  TPair p;
  const auto alpha = static_cast<int32_t>(State.range(0));
  for (auto _ : State) {
    p.Source.AlphaDrawTo(&p.Target, 0, 0, p.Source.ImageRect(), alpha);
    benchmark::ClobberMemory();
  }
  Pixels(State);
}
BENCHMARK(BM_AlphaDrawTo)->Arg(256)->Arg(128)->Arg(-128);

void BM_FillRectTranslucent(benchmark::State& State) {
  TPair p;
  for (auto _ : State) {
    p.Target.FillRect(p.Target.ImageRect(), 0x80402010, 128);
    benchmark::ClobberMemory();
  }
  Pixels(State);
}
BENCHMARK(BM_FillRectTranslucent);

void BM_FillRectOpaque(benchmark::State& State) {
  TPair p;
  for (auto _ : State) {
    p.Target.FillRect(p.Target.ImageRect(), 0xFF402010, 256);
    benchmark::ClobberMemory();
  }
  Pixels(State);
}
BENCHMARK(BM_FillRectOpaque);

// The box filter runs in the signal library, bound as the plug-in binds it, from beside the benchmark.
bool BindBoxFilter() {
  platform::LoadSignalLibrary();
  return platform::ippiFilterBox_8u_C4IR != nullptr;
}

void BM_BoxBlur(benchmark::State& State) {
  const bool library = State.range(0) != 0;
  const bool bound = BindBoxFilter();
  const auto saved = platform::ippiFilterBox_8u_C4IR;
  if (library && !bound) {
    State.SkipWithError("signal library not built");
    return;
  }
  if (!library) platform::ippiFilterBox_8u_C4IR = nullptr;
  TPair p;
  for (auto _ : State) {
    p.Target.BoxBlur(p.Target.ImageRect(), {5, 5}, {2, 2});
    benchmark::ClobberMemory();
  }
  platform::ippiFilterBox_8u_C4IR = saved;
  Pixels(State);
}
BENCHMARK(BM_BoxBlur)->Arg(1)->Arg(0)->ArgName("library");

pixman_image_t* Wrap(TDIB& D) {
  return pixman_image_create_bits_no_clear(PIXMAN_a8r8g8b8, D.Width, D.Height, reinterpret_cast<uint32_t*>(D.Image->Bits),
                                           D.WidthBytes);
}

// pixman's OVER of the same premultiplied pixels, at full and at half opacity.
void BM_PixmanOver(benchmark::State& State) {
  TPair p;
  pixman_image_t* s = Wrap(p.Source);
  pixman_image_t* d = Wrap(p.Target);
  const auto alpha = static_cast<uint16_t>(State.range(0) * 257);
  const pixman_color_t maskColor{alpha, alpha, alpha, alpha};
  pixman_image_t* m = State.range(0) < 255 ? pixman_image_create_solid_fill(&maskColor) : nullptr;
  for (auto _ : State) {
    pixman_image_composite32(PIXMAN_OP_OVER, s, m, d, 0, 0, 0, 0, 0, 0, Side, Side);
    benchmark::ClobberMemory();
  }
  if (m) pixman_image_unref(m);
  pixman_image_unref(d);
  pixman_image_unref(s);
  Pixels(State);
}
BENCHMARK(BM_PixmanOver)->Arg(255)->Arg(128);

// pixman's OVER of one translucent colour: the translucent fill.
void BM_PixmanFillOver(benchmark::State& State) {
  TPair p;
  pixman_image_t* d = Wrap(p.Target);
  const pixman_color_t color{0x2020, 0x1010, 0x0808, 0x8080};
  pixman_image_t* s = pixman_image_create_solid_fill(&color);
  for (auto _ : State) {
    pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, Side, Side);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  Pixels(State);
}
BENCHMARK(BM_PixmanFillOver);

}  // namespace
