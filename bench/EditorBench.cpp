// The synthesizer's editor as a host shows it, on the headless screen: a full repaint at
// factors 1 and 2, one knob's frame after a value change, one intro frame and one shape
// selector's paint. Beside them, the same run's peers: the coarse-pitch knob's vector
// layers through the vector engine and drawn straight with cairo, and a plain copy of the
// editor's pixels (the memory's limit for a full repaint).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "editor/SynthForm.h"
#include "graphics/DIBmp.h"
#include "host/lib/GuiLoop.h"
#include "host/lib/Host.h"
#include "os/Headless.h"
#include "os/Messages.h"
#include "os/Module.h"
#include "plugin/Modules.h"
#include "signal/VectorEngine.h"
#include "synth/TestPlug.h"
#include "tools/StagedStart.h"
#include "vcl/SysUtils.h"
#include "windows/QuickDispMetrics.h"
#include "windows/QuickTimers.h"

namespace {

namespace headless = os::headless;
constexpr int32_t EditorWidth = 558, EditorHeight = 389;

void Pump() {
  for (int i = 0; i < 4; ++i) os::PumpPending();
}

// One editor shown in a host window at a display factor, its intro run to the end.
struct TEditor {
  int32_t Factor;
  host::THost Host;
  synth::TTestPlug* Plug = nullptr;
  std::unique_ptr<host::THostWindow> Window;

  explicit TEditor(int32_t AFactor) : Factor(AFactor) {
    const int32_t ppi = 96 * Factor;
    windows::ApplyGuiScaling(ppi, ppi, ppi, ppi, ppi);
    Plug = new synth::TTestPlug(1, &Host);
    Window = std::make_unique<host::THostWindow>("bench", EditorWidth * Factor, EditorHeight * Factor, false);
    Plug->HostCommand(kp::pcShowEditor, 0, static_cast<intptr_t>(Window->Handle()));
    for (int32_t t = 0; t < 3000 && Form()->IntroProgress() > 0; t += 16) {
      headless::Step(16);
      Pump();
    }
    Pump();
  }
  ~TEditor() {
    Plug->HostCommand(kp::pcShowEditor, 0, 0);
    Plug->FreePlugin();
    Window.reset();
  }
  TEditor(const TEditor&) = delete;
  TEditor& operator=(const TEditor&) = delete;

  editor::TSynthEditorForm* Form() const { return editor::FormOf(Plug); }
  template <class T>
  T* Find(const char* Name) const {
    return dynamic_cast<T*>(Form()->FindComponent(Name));
  }
  void InvalidateAll() const { os::InvalidateRect(Form()->Handle(), nullptr, 0); }
  void Update() const {
    os::UpdateWindow(Form()->Handle());
    os::PumpPending();
  }
};

void Start() {
  static const bool started = [] {
    setenv("TERNION_DISPLAY", "headless", 1);
    StartWithStagedRegistry();
    headless::UseSteppedClock(true);
    return true;
  }();
  (void)started;
}

// The editor at a factor; one at a time, as the display metrics are the process's (the
// benchmarks of one factor run together).
TEditor& Editor(int32_t Factor) {
  Start();
  static std::unique_ptr<TEditor> editor;
  if (!editor || editor->Factor != Factor) {
    editor.reset();
    editor = std::make_unique<TEditor>(Factor);
  }
  return *editor;
}

// Nothing measured when a repaint presents nothing.
bool Presents(benchmark::State& State, const TEditor& E) {
  const uint32_t before = headless::PresentCount(E.Window->Handle());
  E.InvalidateAll();
  E.Update();
  if (headless::PresentCount(E.Window->Handle()) != before) return true;
  State.SkipWithError("the editor presents nothing");
  return false;
}

void BM_EditorRepaint(benchmark::State& State) {
  TEditor& e = Editor(static_cast<int32_t>(State.range(0)));
  if (!Presents(State, e)) return;
  for (auto _ : State) {
    e.InvalidateAll();
    e.Update();
  }
}
BENCHMARK(BM_EditorRepaint)->Arg(1);

// What a drag costs per frame: the coarse-pitch knob moves by one step and repaints.
void BM_EditorKnobFrame(benchmark::State& State) {
  TEditor& e = Editor(1);
  auto* knob = e.Find<controls::TVectorWheel>("VectorWheel2");
  if (!knob) return State.SkipWithError("no coarse-pitch knob");
  const int32_t smoothing = windows::SmoothingFactor;
  windows::SmoothingFactor = 0;
  int32_t v = 0;
  for (auto _ : State) {
    v = v == 5 ? -5 : v + 1;
    knob->SetValueEx(v, false);
    e.Update();
  }
  windows::SmoothingFactor = smoothing;
}
BENCHMARK(BM_EditorKnobFrame);

// An intro frame a third of the way in: every intro knob changes, the form repaints. Each
// frame starts a frame's time from the last one's, as the intro's frames do.
void BM_EditorIntroFrame(benchmark::State& State) {
  TEditor& e = Editor(1);
  editor::TSynthEditorForm* form = e.Form();
  const float frame = static_cast<float>(windows::AnimTickLength()) * 0.001f;
  bool odd = false;
  for (auto _ : State) {
    State.PauseTiming();
    form->SetIntroProgress(odd ? 0.35f + frame : 0.35f + 2 * frame);
    odd = !odd;
    State.ResumeTiming();
    form->IntroStep();
    e.Update();
  }
  form->SetIntroProgress(0);
  form->IntroStep();
  e.Update();
}
BENCHMARK(BM_EditorIntroFrame);

void BM_EditorShapeSelector(benchmark::State& State) {
  TEditor& e = Editor(1);
  auto* selector = e.Find<vcl::TControl>("Osc1Select");
  if (!selector) return State.SkipWithError("no shape selector");
  for (auto _ : State) {
    selector->Invalidate();
    e.Update();
  }
}
BENCHMARK(BM_EditorShapeSelector);

// The memory's limit: the editor's pixels copied once.
void BM_EditorPixelCopy(benchmark::State& State) {
  const size_t bytes = size_t{4} * EditorWidth * EditorHeight;
  std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
  for (auto _ : State) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * bytes));
}
BENCHMARK(BM_EditorPixelCopy);

// Last: the editor is made once per factor, and the factor-1 benchmarks come first.
BENCHMARK(BM_EditorRepaint)->Arg(2);

// ---- the coarse-pitch knob's vector layers: a cog's outline and face, and two shaded discs.
// The cog turns a little further each iteration, never to a turn drawn before, so that the
// engine's kept gradient masks cannot replay the cog's faces: both peers draw changing shapes.

constexpr int32_t KnobSide = 72;
constexpr double KnobCX = 35.5, KnobCY = 35.5, GearRadius = 30, CogDepth = 3, CapRadius = 22;
constexpr uint32_t GearTop = 0xFF6E6E72, GearBottom = 0xFF3A3A3E, GearOutline = 0xFF202022;
// Irrational in turns of a cog's step: no turn repeats within any run.
constexpr double TurnStep = 1e-3 * std::numbers::sqrt2;
constexpr uint32_t CapTop = 0xFFA0A4A8, CapBottom = 0xFF50545A, InnerTop = 0xFF44484C, InnerBottom = 0xFF8C9094;

double CogRadius(double A, double Turn) {
  const double step = 2 * std::numbers::pi / 7, rel = std::remainder(A - 0.3 - Turn, step);
  return GearRadius - CogDepth * (0.5 + 0.5 * std::cos(std::numbers::pi * rel / (step / 2)));
}

// The cog turned by Turn: as a drag turns the knob's gear, its outline differs every frame.
template <class Move, class Line>
void CogPath(double Inset, double Turn, Move MoveTo, Line LineTo) {
  const int32_t n = 240;
  for (int32_t i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n, r = CogRadius(a, Turn) - Inset;
    const double x = KnobCX + r * std::cos(a), y = KnobCY - r * std::sin(a);
    if (i == 0)
      MoveTo(x, y);
    else
      LineTo(x, y);
  }
}

void BM_KnobLayersEngine(benchmark::State& State) {
  Start();
  graphics::TDIB dib(KnobSide, KnobSide, 32, true);
  agg::TVectorEngine* v = dib.GetVector();
  if (!v) {
    State.SkipWithError("no vector engine");
    return;
  }
  const auto move = [v](double X, double Y) { v->MoveTo(X, Y); };
  const auto line = [v](double X, double Y) { v->LineTo(X, Y); };
  double turn = 0;
  for (auto _ : State) {
    turn += TurnStep;
    v->FillColor(GearOutline);
    v->NoLine();
    v->ResetPath();
    CogPath(0, turn, move, line);
    v->ClosePolygon();
    v->DrawPath(agg::dpFill);
    dib.SetGradient2(GearTop, GearBottom, 0, 0, 0);
    v->LinearGradient(KnobCX, KnobCY - GearRadius, KnobCX, KnobCY + GearRadius, 0);
    v->ResetPath();
    CogPath(1, turn, move, line);
    v->ClosePolygon();
    v->DrawPath(agg::dpFill);
    dib.SetGradient2(CapTop, CapBottom, 0, 0, 0);
    v->LinearGradient(KnobCX, KnobCY - CapRadius, KnobCX, KnobCY + CapRadius, 0);
    v->Ellipse(KnobCX, KnobCY, CapRadius, CapRadius);
    dib.SetGradient2(InnerTop, InnerBottom, 0, 0, 0);
    v->LinearGradient(KnobCX, KnobCY - CapRadius * 0.82, KnobCX, KnobCY + CapRadius * 0.82, 0);
    v->Ellipse(KnobCX, KnobCY, CapRadius * 0.82, CapRadius * 0.82);
  }
  benchmark::DoNotOptimize(dib.Image->Bits[0]);
}
BENCHMARK(BM_KnobLayersEngine);

void CairoSource(cairo_t* C, uint32_t Top, uint32_t Bottom, double Y0, double Y1) {
  cairo_pattern_t* p = cairo_pattern_create_linear(KnobCX, Y0, KnobCX, Y1);
  const auto stop = [p](double At, uint32_t Color) {
    cairo_pattern_add_color_stop_rgba(p, At, (Color >> 16 & 0xFF) / 255.0, (Color >> 8 & 0xFF) / 255.0,
                                      (Color & 0xFF) / 255.0, (Color >> 24) / 255.0);
  };
  stop(0, Top);
  stop(1, Bottom);
  cairo_set_source(C, p);
  cairo_pattern_destroy(p);
}

void BM_KnobLayersCairo(benchmark::State& State) {
  graphics::TDIB dib(KnobSide, KnobSide, 32, true);
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(dib.Image->Bits, CAIRO_FORMAT_ARGB32, KnobSide, KnobSide, dib.WidthBytes);
  cairo_t* c = cairo_create(surface);
  const auto move = [c](double X, double Y) { cairo_move_to(c, X, Y); };
  const auto line = [c](double X, double Y) { cairo_line_to(c, X, Y); };
  double turn = 0;
  for (auto _ : State) {
    turn += TurnStep;
    cairo_set_source_rgba(c, 0x20 / 255.0, 0x20 / 255.0, 0x22 / 255.0, 1);
    CogPath(0, turn, move, line);
    cairo_close_path(c);
    cairo_fill(c);
    CairoSource(c, GearTop, GearBottom, KnobCY - GearRadius, KnobCY + GearRadius);
    CogPath(1, turn, move, line);
    cairo_close_path(c);
    cairo_fill(c);
    CairoSource(c, CapTop, CapBottom, KnobCY - CapRadius, KnobCY + CapRadius);
    cairo_arc(c, KnobCX, KnobCY, CapRadius, 0, 2 * std::numbers::pi);
    cairo_fill(c);
    CairoSource(c, InnerTop, InnerBottom, KnobCY - CapRadius * 0.82, KnobCY + CapRadius * 0.82);
    cairo_arc(c, KnobCX, KnobCY, CapRadius * 0.82, 0, 2 * std::numbers::pi);
    cairo_fill(c);
  }
  cairo_surface_flush(surface);
  cairo_destroy(c);
  cairo_surface_destroy(surface);
  benchmark::DoNotOptimize(dib.Image->Bits[0]);
}
BENCHMARK(BM_KnobLayersCairo);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Made before the runs, so that a profile of one benchmark holds only its loop.
  Editor(1);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
