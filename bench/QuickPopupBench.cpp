// The quick popup menu on the headless window system: the time from Popup to the first
// frame the window presents for a menu of 30 items, and one animation frame (the hover of
// two items moving, repainted) beside a repaint of the whole window (the opening slide).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "os/Headless.h"
#include "os/Module.h"
#include "os/Window.h"
#include "plugin/Modules.h"
#include "tools/StagedStart.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"
#include "windows/QuickDispMetrics.h"
#include "windows/QuickPopup.h"

namespace {

using windows::TQuickPopupMenu;
using windows::TQuickPopupMenuWindow;

void Start() {
  static const bool started = [] {
    setenv("TERNION_DISPLAY", "headless", 1);
    StartWithStagedRegistry();
    os::headless::UseSteppedClock(true);
    return true;
  }();
  (void)started;
}

void Fill(TQuickPopupMenu& Menu) {
  for (int i = 0; i < 30; ++i) {
    auto* item = new windows::TQuickMenuItem(&Menu);
    item->SetCaption(i % 10 == 9 ? "-" : "Menu entry &" + std::to_string(i));
    if (i % 7 == 3) item->SetChecked(true);
    Menu.Items()->Add(item);
  }
}

// Runs Body from the open menu's first idle turn, then closes the menu.
void WhileOpen(TQuickPopupMenu& Menu, const std::function<void(TQuickPopupMenuWindow*)>& Body) {
  vcl::Application->OnIdle = [&](vcl::TObject*, bool& Done) {
    Done = false;
    if (!TQuickPopupMenu::IsMenuOpen()) return;
    Body(Menu.Window(0));
    TQuickPopupMenu::CloseOpenMenu();
  };
  Menu.Popup(300, 200);
  vcl::Application->OnIdle = nullptr;
  vcl::Application->ProcessMessages();
}

void BM_PopupToFirstFrame(benchmark::State& State) {
  Start();
  TQuickPopupMenu menu(nullptr);
  Fill(menu);
  for (auto _ : State) {
    const auto start = std::chrono::steady_clock::now();
    double seconds = 0;
    WhileOpen(menu, [&](TQuickPopupMenuWindow* W) {
      if (os::headless::PresentCount(W->Handle()) == 0) State.SkipWithError("nothing presented");
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
    State.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_PopupToFirstFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_HoverFrame(benchmark::State& State) {
  Start();
  windows::SetAnimationLevel(3);
  TQuickPopupMenu menu(nullptr);
  Fill(menu);
  WhileOpen(menu, [&](TQuickPopupMenuWindow* W) {
    int i = 0;
    for (auto _ : State) {
      menu.SelectItem(W, (++i & 1) ? 3 : 4, false, false);
      W->AnimationStep();
      os::UpdateWindow(W->Handle());
    }
  });
}
BENCHMARK(BM_HoverFrame)->Unit(benchmark::kMicrosecond);

void BM_WholeWindowFrame(benchmark::State& State) {
  Start();
  TQuickPopupMenu menu(nullptr);
  Fill(menu);
  WhileOpen(menu, [&](TQuickPopupMenuWindow* W) {
    for (auto _ : State) {
      W->InvalidateInner();
      os::UpdateWindow(W->Handle());
    }
  });
}
BENCHMARK(BM_WholeWindowFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
