// A paint root of 48 windowless controls, half of them under an opaque cover, painted
// through its paint list against the plain painter's loop: one pooled back buffer, the
// background and then every visible control bottom to top, blitted to the window. The
// same for one control's invalidation, which the plain loop repaints clipped to the control.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "controls/QuickControls.h"
#include "os/Headless.h"
#include "os/Module.h"
#include "os/Window.h"
#include "plugin/Modules.h"
#include "tools/StagedStart.h"
#include "vcl/SysUtils.h"

namespace {

using namespace controls;
using graphics::TDIB;
using vcl::TRect;

// What a control draws: an opaque body, a blended highlight and a frame.
void DrawBody(TDIB* Target, int32_t Width, int32_t Height, uint32_t Color) {
  Target->FillRect(vcl::Rect(0, 0, Width, Height), Color);
  Target->FillRect(vcl::Rect(4, 4, Width - 4, Height / 2), 0xFFFFFFFF, 96);
  Target->FrameRect(vcl::Rect(0, 0, Width, Height), 0xFF000000, 256, 2);
}

class TBenchBox : public TQuickGraphicControl {
 public:
  using TQuickGraphicControl::TQuickGraphicControl;
  void Paint() override { DrawBody(Canvas()->DIB, Width(), Height(), Color); }
  uint32_t Color = 0xFF8040C0;
};

class TBenchRoot : public TQuickCustomControl {
 public:
  using TQuickCustomControl::TQuickCustomControl;
  void Paint() override { Canvas()->DIB->FillRect(vcl::Rect(0, 0, Width(), Height()), 0xFF303030); }
};

struct TScene {
  std::unique_ptr<TBenchRoot> Root;
  std::vector<TBenchBox*> Boxes;  // bottom first, the cover last

  TScene() {
    static const bool started = [] {
      setenv("TERNION_DISPLAY", "headless", 1);
      StartWithStagedRegistry();
      return true;
    }();
    (void)started;
    Root = std::make_unique<TBenchRoot>(nullptr);
    Root->SetQuickFlags(Root->QuickFlags() | qfPaintRoot | qfBuffered);
    Root->SetBounds(0, 0, 480, 320);
    for (int32_t row = 0; row < 6; ++row)
      for (int32_t col = 0; col < 8; ++col) Add(vcl::Bounds(col * 58 + 6, row * 52 + 6, 64, 56));
    Add(vcl::Bounds(0, 0, 240, 320))->Color = 0xFF406080;
    Root->HandleNeeded();
    os::UpdateWindow(Root->Handle());
  }
  TBenchBox* Add(const TRect& R) {
    auto* b = new TBenchBox(nullptr);
    b->SetBoundsRect(R);
    b->SetParent(Root.get());
    Boxes.push_back(b);
    return b;
  }
  // The plain loop over Area (root coordinates).
  void PaintPlain(const TRect& Area) {
    TDIB* back = graphics::AcquireTempDIB(Area.Width(), Area.Height(), false);
    back->MoveOrigin(-Area.Left, -Area.Top);
    back->FillRect(Area, 0xFF303030);
    const TRect clip = back->ClipRect;
    for (TBenchBox* b : Boxes) {
      const TRect r = vcl::Intersect(b->BoundsRect(), Area);
      if (r.IsEmpty()) continue;
      back->MoveOrigin(b->Left(), b->Top());
      back->IntersectClipRect(vcl::Rect(0, 0, b->Width(), b->Height()));
      DrawBody(back, b->Width(), b->Height(), b->Color);
      back->MoveOrigin(-b->Left(), -b->Top());
      back->SetClipRect(clip);
    }
    const os::HDC dc = os::GetDC(Root->Handle());
    back->DrawTo(dc, Area.Left, Area.Top, Area);
    os::ReleaseDC(Root->Handle(), dc);
    graphics::ReleaseTempDIB(back);
  }
};

TScene& Scene() {
  static TScene scene;
  return scene;
}

void BM_PaintListWhole(benchmark::State& state) {
  TScene& s = Scene();
  for (auto _ : state) {
    s.Root->Invalidate();
    os::UpdateWindow(s.Root->Handle());
  }
}
BENCHMARK(BM_PaintListWhole);

void BM_PlainLoopWhole(benchmark::State& state) {
  TScene& s = Scene();
  for (auto _ : state) s.PaintPlain(vcl::Rect(0, 0, s.Root->Width(), s.Root->Height()));
}
BENCHMARK(BM_PlainLoopWhole);

// A box in the open half, partly under its neighbours.
void BM_PaintListOneControl(benchmark::State& state) {
  TScene& s = Scene();
  TBenchBox* box = s.Boxes[2 * 8 + 5];
  for (auto _ : state) {
    box->Invalidate();
    os::UpdateWindow(s.Root->Handle());
  }
}
BENCHMARK(BM_PaintListOneControl);

void BM_PlainLoopOneControl(benchmark::State& state) {
  TScene& s = Scene();
  const TRect r = s.Boxes[2 * 8 + 5]->BoundsRect();
  for (auto _ : state) s.PaintPlain(r);
}
BENCHMARK(BM_PlainLoopOneControl);

}  // namespace
