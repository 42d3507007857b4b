// The scroll bar: one step of the two-stage smoothing of the displayed position, and one
// repaint of a 300-pixel bar (track, knob and arrows through its paint root) in the popup
// menu's set-up and in the default look.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "os/Headless.h"
#include "os/Module.h"
#include "os/Window.h"
#include "plugin/Modules.h"
#include "tools/StagedStart.h"
#include "vcl/SysUtils.h"
#include "windows/QuickScroller.h"

namespace {

using namespace windows;

class TBenchRoot : public controls::TQuickCustomControl {
 public:
  using TQuickCustomControl::TQuickCustomControl;
  // Repaint looks for this exact colour to tell whether the bar was drawn over it, so the two
  // values must change together.
  void Paint() override { Canvas()->DIB->FillRect(vcl::Rect(0, 0, Width(), Height()), 0xFF303030); }
};

struct TScene {
  std::unique_ptr<TBenchRoot> Root;
  TQuickScroller* Bar = nullptr;

  // Builds a root with one bar, in the menu's set-up or the default one, and paints it once, so
  // that the first paint falls outside the timed loops. The static start-up is shared by all
  // scenes, whichever is made first.
  explicit TScene(bool Menu) {
    static const bool started = [] {
      setenv("TERNION_DISPLAY", "headless", 1);
      StartWithStagedRegistry();
      return true;
    }();
    (void)started;
    Root = std::make_unique<TBenchRoot>(nullptr);
    Root->SetQuickFlags(Root->QuickFlags() | controls::qfPaintRoot | controls::qfBuffered);
    Root->SetBounds(0, 0, 340, 40);
    Bar = new TQuickScroller(Root.get());
    Bar->SetParent(Root.get());
    Bar->SetBounds(20, 10, 300, 17);
    if (Menu) {
      Bar->SetOptions({nbInteger, nbElastic, nbAutoElastic, nbSlideKnob, nbUpdateOnChange});
      Bar->SetBtnStyle(graphics::FS_VectorTransparent);
      Bar->SetStyle(ssSimpleOpaque);
      Bar->SetColor(0x00302B26);
    } else {
      Bar->SetOptions({nbSlideKnob});
    }
    Bar->SetRange(1000, 0);
    Bar->SetPosition(400);
    Root->HandleNeeded();
    os::UpdateWindow(Root->Handle());
  }
};

void BM_SmoothingStep(benchmark::State& state) {
  static TScene s(false);
  TQuickScroller* bar = s.Bar;
  // A very long range gives the smoothing a long way to travel between restarts.
  bar->SetRange(1.0e12, 0);
  bar->SetSmoothingTime(350);
  bool up = true;
  for (auto _ : state) {
    // When the position has arrived, it is sent to the other end with the clock stopped, so only
    // SmoothStep is timed.
    if (!bar->SmoothingRunning()) {
      state.PauseTiming();
      bar->SetPositionEx(up ? 1.0e12 : 0, spSmooth);
      up = !up;
      if (!bar->SmoothingRunning()) {
        state.SkipWithError("the smoothing does not run");
        // SkipWithError does not leave the loop by itself.
        break;
      }
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(bar->SmoothStep());
  }
}
BENCHMARK(BM_SmoothingStep);

void Repaint(benchmark::State& state, bool Menu) {
  // Both scenes are built on the first call, whichever is asked for, and kept for later runs.
  static TScene menu(true), plain(false);
  TScene& s = Menu ? menu : plain;
  // Without a handle, a visible knob and a knob length of at least 20 pixels, the loop would time
  // something other than a full bar.
  if (!s.Bar->HandleAllocated() || !s.Bar->Knob()->Visible() || s.Bar->KnobPixelLength() < 20) {
    state.SkipWithError("the bar is not laid out");
    return;
  }
  for (auto _ : state) {
    s.Bar->Invalidate();
    os::UpdateWindow(s.Root->Handle());
  }
  // The bar's track, not the root's background, reached the window.
  os::headless::TPixels pixels;
  // The bar starts at (20, 10) in the root, so this reads (170, 12): halfway along its 300 pixels,
  // two rows below its top edge.
  if (!os::headless::Presented(s.Root->Handle(), pixels) || pixels.At(20 + 150, 10 + 2) == 0xFF303030)
    state.SkipWithError("the bar was not painted");
}
void BM_Repaint300MenuBar(benchmark::State& state) { Repaint(state, true); }
void BM_Repaint300DefaultBar(benchmark::State& state) { Repaint(state, false); }
BENCHMARK(BM_Repaint300MenuBar);
BENCHMARK(BM_Repaint300DefaultBar);

}  // namespace
