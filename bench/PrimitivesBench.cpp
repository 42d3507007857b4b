// The software primitives against cairo drawing the same shapes on the same pixels, the
// spotlight against a plain per-pixel loop of its formula, and a frame outline and a whole
// button frame through the vector engine against cairo building the same directly.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "graphics/DIBmp.h"
#include "graphics/Primitives.h"
#include "plugin/Modules.h"
#include "signal/VectorEngine.h"

namespace {

using graphics::TDIB;

// The benchmarks come in pairs, one drawing through the graphics code and one through cairo or a
// plain loop. TTarget gives both the same kind of surface, with cairo writing straight into the
// TDIB's pixels. Setup that survives a draw, such as colours and line widths, stays outside the
// timed loop, while paths are rebuilt inside it because filling or stroking consumes them.
// Surfaces aren't cleared between iterations, so shapes pile up on the same pixels.
constexpr uint32_t kColor = 0xFF3A78C8;

// A surface and a cairo context on its pixels.
struct TTarget {
  explicit TTarget(int32_t W, int32_t H) : Dib(W, H, 32, true) {
    Dib.FillRect(Dib.ImageRect(), 0xFF202020);
    // Cairo borrows Dib's pixels. The destructor body drops the context and surface before the
    // member Dib is destroyed, so the memory outlasts its users.
    Surface = cairo_image_surface_create_for_data(Dib.Image->Bits, CAIRO_FORMAT_ARGB32, W, H, Dib.WidthBytes);
    Cairo = cairo_create(Surface);
    // The channels of kColor, scaled to cairo's range of 0 to 1.
    cairo_set_source_rgba(Cairo, 0x3A / 255.0, 0x78 / 255.0, 0xC8 / 255.0, 1);
  }
  ~TTarget() {
    cairo_destroy(Cairo);
    cairo_surface_destroy(Surface);
  }
  // A copy would destroy the same cairo objects twice.
  TTarget(const TTarget&) = delete;
  TTarget& operator=(const TTarget&) = delete;
  TDIB Dib;
  cairo_surface_t* Surface;
  cairo_t* Cairo;
};

void BM_AADisc(benchmark::State& State) {
  const auto r = static_cast<float>(State.range(0));
  TTarget t(128, 128);
  for (auto _ : State) t.Dib.AADisc(kColor, 64.3f, 63.6f, 0, r, 1);
  benchmark::DoNotOptimize(t.Dib.Image->Bits[0]);
}
BENCHMARK(BM_AADisc)->Arg(3)->Arg(8)->Arg(16);

// The same disc: the software disc's pixel centres are whole coordinates.
void BM_CairoDisc(benchmark::State& State) {
  const double r = static_cast<double>(State.range(0));
  TTarget t(128, 128);
  for (auto _ : State) {
    // Cairo puts pixel centres at half coordinates, so 64.3, 63.6 becomes 64.8, 64.1. The radius
    // is half a pixel below the argument, 7.5 for 8.
    cairo_arc(t.Cairo, 64.8, 64.1, r - 0.5, 0, 2 * M_PI);
    cairo_fill(t.Cairo);
  }
  cairo_surface_flush(t.Surface);
  benchmark::DoNotOptimize(t.Dib.Image->Bits[0]);
}
BENCHMARK(BM_CairoDisc)->Arg(3)->Arg(8)->Arg(16);

void BM_AALine(benchmark::State& State) {
  // Benchmark arguments are integers, so widths come in tenths: 15 is 1.5 pixels and 40 is 4.
  const float w = static_cast<float>(State.range(0)) / 10;
  TTarget t(128, 128);
  for (auto _ : State) t.Dib.AALine(kColor, 0, 10, 20, 110, 90, w, 1);
  benchmark::DoNotOptimize(t.Dib.Image->Bits[0]);
}
BENCHMARK(BM_AALine)->Arg(15)->Arg(40);

void BM_CairoStroke(benchmark::State& State) {
  const double w = static_cast<double>(State.range(0)) / 10;
  TTarget t(128, 128);
  cairo_set_line_cap(t.Cairo, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(t.Cairo, w);
  for (auto _ : State) {
    cairo_move_to(t.Cairo, 10.5, 20.5);
    cairo_line_to(t.Cairo, 110.5, 90.5);
    cairo_stroke(t.Cairo);
  }
  cairo_surface_flush(t.Surface);
  benchmark::DoNotOptimize(t.Dib.Image->Bits[0]);
}
BENCHMARK(BM_CairoStroke)->Arg(15)->Arg(40);

constexpr int kSpot = 512;

void BM_Spotlight(benchmark::State& State) {
  TTarget t(kSpot, kSpot);
  t.Dib.FillRect(t.Dib.ImageRect(), 0xFF808080);
  for (auto _ : State) graphics::Spotlight(&t.Dib, {0, 0, kSpot, kSpot}, 0x40000000, 256, 200, 300, 0.8f, 0.001f);
  State.SetItemsProcessed(State.iterations() * kSpot * kSpot);
}
BENCHMARK(BM_Spotlight);

// The formula the plain way, pixel by pixel.
void PlainSpotlight(TDIB& D, int32_t W, int32_t H, uint32_t Color, float CX, float CY, float Radius, float Aspect,
                    float Lightness) {
  const int32_t a = static_cast<int32_t>(Color >> 24);
  for (int32_t y = 0; y < H; ++y) {
    uint8_t* p = D.PixelPtr(0, y);
    for (int32_t x = 0; x < W; ++x, p += 4) {
      // Dividing the vertical distance by the aspect makes the spot an ellipse: at 0.8, 80 rows
      // away counts as 100 pixels.
      const float dx = static_cast<float>(x) - CX, dy = (static_cast<float>(y) - CY) / Aspect;
      const float rho = std::sqrt(dx * dx + dy * dy) / Radius;
      // Level is a fixed-point factor in which 16384 means unchanged. At the centre, alpha 64 and
      // lightness 0.001 give 64 * 64.256 = 4112, about a quarter. At the radius the lightness term
      // is zero, and beyond it turns negative.
      const auto level = static_cast<int32_t>(64 * (static_cast<float>(a) + 256 * Lightness * (1 - rho)));
      for (int c = 0; c < 4; ++c) {
        const int32_t k = (x * 4 + y * 7 + c) & 15;
        // Six fraction bits survive the first shift, and the dither value added to them decides
        // whether the last shift rounds up. A channel of 128 at level 4112 gives 2056, which is 32
        // and a small remainder before dithering.
        p[c] = static_cast<uint8_t>(std::clamp((((p[c] * level) >> 8) + graphics::DitherTable[k]) >> 6, 0, 255));
      }
    }
  }
}

void BM_SpotlightPlain(benchmark::State& State) {
  TTarget t(kSpot, kSpot);
  t.Dib.FillRect(t.Dib.ImageRect(), 0xFF808080);
  for (auto _ : State) PlainSpotlight(t.Dib, kSpot, kSpot, 0x40000000, 256, 200, 300, 0.8f, 0.001f);
  State.SetItemsProcessed(State.iterations() * kSpot * kSpot);
}
BENCHMARK(BM_SpotlightPlain);

graphics::TFrameDesc Frame() {
  graphics::TFrameDesc f;
  f.Left = 4, f.Top = 4, f.Right = 124, f.Bottom = 44;
  for (uint8_t& c : f.CornerStyles) c = graphics::BC_Rounded_Medium;
  return f;
}

void BM_FrameOutlineEngine(benchmark::State& State) {
  TTarget t(128, 48);
  const graphics::TFrameDesc f = Frame();
  // The vector engine has to be obtained before Vector is used below.
  if (!t.Dib.GetVector()) {
    State.SkipWithError("no vector engine");
    return;
  }
  t.Dib.Vector->FillColor(kColor);
  for (auto _ : State) {
    graphics::DrawFrameShape(f, &t.Dib);
    t.Dib.Vector->DrawPath(agg::dpFill);
  }
}
BENCHMARK(BM_FrameOutlineEngine);

// The same outline, four quarter-ellipse corners of radius 3.5 and four edges.
void BM_FrameOutlineCairo(benchmark::State& State) {
  TTarget t(128, 48);
  // q is how far the curve's control points lie from the corner, about 1.57. The factor is one
  // minus 0.5523, the usual Bézier constant for a quarter circle.
  const double l = 4, tp = 4, r = 124, b = 44, k = 3.5, q = 3.5 * 0.4477152501692064;
  for (auto _ : State) {
    cairo_t* c = t.Cairo;
    cairo_move_to(c, l, tp + k);
    cairo_curve_to(c, l, tp + q, l + q, tp, l + k, tp);
    cairo_line_to(c, r - k, tp);
    cairo_curve_to(c, r - q, tp, r, tp + q, r, tp + k);
    cairo_line_to(c, r, b - k);
    cairo_curve_to(c, r, b - q, r - q, b, r - k, b);
    cairo_line_to(c, l + k, b);
    cairo_curve_to(c, l + q, b, l, b - q, l, b - k);
    cairo_close_path(c);
    cairo_fill(c);
  }
  cairo_surface_flush(t.Surface);
}
BENCHMARK(BM_FrameOutlineCairo);

// A whole FS_Sober button of 120 × 40 (shadow, shaded face, sheen, edge line) through the
// frame painter, against cairo drawing the same four layers directly.
void BM_PaintFrameSober(benchmark::State& State) {
  TTarget t(128, 48);
  graphics::TFrameDesc f = Frame();
  f.Style = graphics::FS_Sober;
  f.FillColor = 0x004A443A;
  f.Amount = 0.5f;
  if (!t.Dib.GetVector()) {
    State.SkipWithError("no vector engine");
    return;
  }
  for (auto _ : State) graphics::PaintFrame(f, &t.Dib);
  benchmark::DoNotOptimize(t.Dib.Image->Bits[0]);
}
BENCHMARK(BM_PaintFrameSober);

// Cairo joins each arc to the previous one with a straight line, so four corners make the whole
// outline. The new sub-path keeps a line from being drawn from an earlier current point to the
// first arc.
void CairoRounded(cairo_t* C, double L, double T, double R, double B, double K) {
  cairo_new_sub_path(C);
  cairo_arc(C, R - K, T + K, K, -M_PI / 2, 0);
  cairo_arc(C, R - K, B - K, K, 0, M_PI / 2);
  cairo_arc(C, L + K, B - K, K, M_PI / 2, M_PI);
  cairo_arc(C, L + K, T + K, K, M_PI, 3 * M_PI / 2);
  cairo_close_path(C);
}

void BM_PaintFrameSoberCairo(benchmark::State& State) {
  TTarget t(128, 48);
  cairo_t* c = t.Cairo;
  const double k = 3.5;
  for (auto _ : State) {
    cairo_set_source_rgba(c, 0, 0, 0, 70 / 255.0);
    // The shadow is the face's outline moved one pixel down.
    CairoRounded(c, 4, 5, 124, 45, k);
    cairo_fill(c);
    cairo_pattern_t* face = cairo_pattern_create_linear(0, 4, 0, 44);
    cairo_pattern_add_color_stop_rgb(face, 0, 0x48 / 255.0, 0x52 / 255.0, 0x58 / 255.0);
    cairo_pattern_add_color_stop_rgb(face, 1, 0x34 / 255.0, 0x3E / 255.0, 0x44 / 255.0);
    cairo_set_source(c, face);
    CairoRounded(c, 4, 4, 124, 44, k);
    cairo_fill(c);
    // The context holds its own reference to the pattern, so this only drops the local one.
    cairo_pattern_destroy(face);
    cairo_pattern_t* sheen = cairo_pattern_create_linear(0, 5, 0, 21);
    cairo_pattern_add_color_stop_rgba(sheen, 0, 1, 1, 1, 20 / 255.0);
    cairo_pattern_add_color_stop_rgba(sheen, 1, 1, 1, 1, 0);
    cairo_set_source(c, sheen);
    // Inset by one pixel, with the radius one smaller, so the corners stay concentric with the
    // face.
    CairoRounded(c, 5, 5, 123, 43, k - 1);
    cairo_fill(c);
    cairo_pattern_destroy(sheen);
    cairo_set_source_rgba(c, 0x62 / 255.0, 0x6C / 255.0, 0x72 / 255.0, 237 / 255.0);
    cairo_set_line_width(c, 1);
    // A one-pixel line centred on 4.5 covers exactly the pixels from 4 to 5, which keeps the
    // straight edges sharp.
    CairoRounded(c, 4.5, 4.5, 123.5, 43.5, k - 0.5);
    cairo_stroke(c);
  }
  cairo_surface_flush(t.Surface);
  benchmark::DoNotOptimize(t.Dib.Image->Bits[0]);
}
BENCHMARK(BM_PaintFrameSoberCairo);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kp::StartModules();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  kp::EndModules();
  return 0;
}
