// Surface compositing per megapixel, beside pixman's OVER of the same pixels: a
// gradient of every alpha, a sprite (an opaque disc with a soft edge on a transparent
// field) at 256² and 1024², and a 16² icon composited many times.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/DIBmp.h"
#include "platform/DSP_IPP.h"

namespace {

using graphics::TDIB;

// Surfaces are built before the timed loop, drawn on inside it without being repainted, and
// counted by Pixels afterwards, which reports the time per megapixel. Later iterations therefore
// work on what earlier ones left in the target. TPair supplies a matching source and target, while
// the icon runs use one small source and one wide strip. Wrap lets pixman work on the very memory
// a TDIB owns, so both sides start from identical pixels.
constexpr int32_t Side = 1024;  // one megapixel

void Paint(TDIB& D, uint32_t Seed) {
  for (int32_t y = 0; y < D.Height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(D.Image->Bits + static_cast<ptrdiff_t>(y) * D.WidthBytes);
    for (int32_t x = 0; x < D.Width; ++x) {
      // Alpha steps by 7 along a row, and 7 is odd, so 256 neighbouring pixels take every alpha
      // once. At x = 1, y = 0 with seed 0x5A it is 7 ^ 0x5A = 93, giving colour channels 46, 31
      // and 23, none above alpha.
      const uint32_t a = (static_cast<uint32_t>(x * 7 + y * 3) ^ Seed) & 0xFF;
      row[x] = a << 24 | (a / 2) << 16 | (a / 3) << 8 | (a / 4);  // premultiplied
    }
  }
}

// An opaque disc filling most of the surface, a two-pixel soft edge, transparent outside.
void PaintSprite(TDIB& D) {
  const double r = D.Width * 0.45, c = D.Width / 2.0;
  for (int32_t y = 0; y < D.Height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(D.Image->Bits + static_cast<ptrdiff_t>(y) * D.WidthBytes);
    for (int32_t x = 0; x < D.Width; ++x) {
      // The ramp is 1 up to two pixels inside the radius and 0 from the radius outwards. For a
      // 16-pixel icon r is 7.2 and c is 8, so pixel (14, 8) lies 6.52 from the centre, gets 0.34
      // and ends with alpha 87.
      const double edge = std::clamp((r - std::hypot(x + 0.5 - c, y + 0.5 - c)) / 2, 0.0, 1.0);
      const auto a = static_cast<uint32_t>(std::lround(edge * 255));
      row[x] = a << 24 | (a * 200 / 255) << 16 | (a * 120 / 255) << 8 | (a * 40 / 255);
    }
  }
}

enum TContent : int64_t { ctGradient, ctSprite };

struct TPair {
  TDIB Source, Target;
  explicit TPair(int32_t Size = Side, TContent Content = ctGradient)
      : Source(Size, Size, 32, true), Target(Size, Size, 32, true) {
    if (Content == ctSprite) {
      PaintSprite(Source);
    } else {
      Paint(Source, 0x5A);
    }
    // The two seeds are bitwise complements, so with a gradient source the source and target
    // alphas of a pixel add up to 255, such as 93 over 162.
    Paint(Target, 0xA5);
  }
};

// Iterations composite Repeat times a Size² square.
void Pixels(benchmark::State& State, int32_t Size = Side, int32_t Repeat = 1) {
  // Widened to 64 bits before multiplying, so large sizes and repeats can't overflow int32_t.
  const int64_t pixels = int64_t{Size} * Size * Repeat;
  State.SetItemsProcessed(State.iterations() * pixels);
  // The flags multiply the megapixels by the iteration count, divide by the elapsed time and
  // invert the result, which leaves seconds per megapixel. Call this after the loop, when
  // iterations() holds the final count.
  State.counters["time_per_MP"] = benchmark::Counter(
      static_cast<double>(pixels) / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Icons go many at a time onto one surface, as a toolbar or a menu paints them.
constexpr int32_t IconSide = 16;
constexpr int32_t IconsPerRow = 64;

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

void BM_AlphaDrawToSprite(benchmark::State& State) {
  const auto size = static_cast<int32_t>(State.range(0));
  TPair p(size, ctSprite);
  for (auto _ : State) {
    p.Source.AlphaDrawTo(&p.Target, 0, 0, p.Source.ImageRect(), 256);
    benchmark::ClobberMemory();
  }
  Pixels(State, size);
}
BENCHMARK(BM_AlphaDrawToSprite)->Arg(256)->Arg(1024);

void BM_AlphaDrawToIcons(benchmark::State& State) {
  TDIB icon(IconSide, IconSide, 32, true);
  PaintSprite(icon);
  TDIB target(IconSide * IconsPerRow, IconSide, 32, true);
  Paint(target, 0xA5);
  for (auto _ : State) {
    // The icons sit edge to edge, the last one at x = 1008, so one pass fills the 1024-pixel strip
    // exactly and no icon overlaps another.
    for (int32_t i = 0; i < IconsPerRow; ++i) icon.AlphaDrawTo(&target, i * IconSide, 0, icon.ImageRect(), 256);
    benchmark::ClobberMemory();
  }
  Pixels(State, IconSide, IconsPerRow);
}
BENCHMARK(BM_AlphaDrawToIcons);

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
  // The pointer itself is the test: it stays null when the library did not supply the function.
  return platform::ippiFilterBox_8u_C4IR != nullptr;
}

// The argument chooses the path through a shared function pointer: 1 leaves the library filter
// bound, 0 nulls it for the length of the loop.
void BM_BoxBlur(benchmark::State& State) {
  const bool library = State.range(0) != 0;
  const bool bound = BindBoxFilter();
  // Read after binding, so it holds the loaded function, and put back after the loop so that later
  // runs still find it.
  const auto saved = platform::ippiFilterBox_8u_C4IR;
  if (library && !bound) {
    State.SkipWithError("signal library not built");
    return;
  }
  if (!library) platform::ippiFilterBox_8u_C4IR = nullptr;
  TPair p;
  for (auto _ : State) {
    // The blur works in place, so each iteration blurs the previous result. Index 2 is the middle
    // cell of a window of 5.
    p.Target.BoxBlur(p.Target.ImageRect(), {5, 5}, {2, 2});
    benchmark::ClobberMemory();
  }
  platform::ippiFilterBox_8u_C4IR = saved;
  Pixels(State);
}
BENCHMARK(BM_BoxBlur)->Arg(1)->Arg(0)->ArgName("library");

// The image borrows the pixels and doesn't free them, so D must outlive it, and the caller must
// unref it. The format matches the packing used by Paint, with alpha in the top byte.
pixman_image_t* Wrap(TDIB& D) {
  return pixman_image_create_bits_no_clear(PIXMAN_a8r8g8b8, D.Width, D.Height,
                                           reinterpret_cast<uint32_t*>(D.Image->Bits), D.WidthBytes);
}

// pixman's OVER of the same premultiplied pixels, at full and at half opacity.
void BM_PixmanOver(benchmark::State& State) {
  TPair p;
  pixman_image_t* s = Wrap(p.Source);
  pixman_image_t* d = Wrap(p.Target);
  // Multiplying by 257 stretches 8 bits to 16: 255 becomes 65535 and 128 becomes 0x8080.
  const auto alpha = static_cast<uint16_t>(State.range(0) * 257);
  const pixman_color_t maskColor{alpha, alpha, alpha, alpha};
  // Full opacity passes no mask at all, so pixman is not charged for multiplying by one.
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

void BM_PixmanOverSprite(benchmark::State& State) {
  const auto size = static_cast<int32_t>(State.range(0));
  TPair p(size, ctSprite);
  pixman_image_t* s = Wrap(p.Source);
  pixman_image_t* d = Wrap(p.Target);
  for (auto _ : State) {
    pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, size, size);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(d);
  pixman_image_unref(s);
  Pixels(State, size);
}
BENCHMARK(BM_PixmanOverSprite)->Arg(256)->Arg(1024);

void BM_PixmanOverIcons(benchmark::State& State) {
  TDIB icon(IconSide, IconSide, 32, true);
  PaintSprite(icon);
  TDIB target(IconSide * IconsPerRow, IconSide, 32, true);
  Paint(target, 0xA5);
  pixman_image_t* s = Wrap(icon);
  pixman_image_t* d = Wrap(target);
  for (auto _ : State) {
    for (int32_t i = 0; i < IconsPerRow; ++i)
      pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, i * IconSide, 0, IconSide, IconSide);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(d);
  pixman_image_unref(s);
  Pixels(State, IconSide, IconsPerRow);
}
BENCHMARK(BM_PixmanOverIcons);

// pixman's OVER of one translucent colour: the translucent fill.
void BM_PixmanFillOver(benchmark::State& State) {
  TPair p;
  pixman_image_t* d = Wrap(p.Target);
  // pixman expects premultiplied 16-bit channels. The 0x40, 0x20, 0x10 of the translucent fill
  // above are halved to 0x20, 0x10, 0x08, and each byte is then repeated.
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
