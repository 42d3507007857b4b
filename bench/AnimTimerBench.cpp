// The shared animation timer running for ten seconds on the X11 backend (a private Xvfb):
// the interval between frames (mean and standard deviation) and the most frame messages
// ever waiting at once. Beside it, in the same run, a coalescing TQuickTimer at the same
// period and the plain way to tick a GUI thread, a window timer (SetTimer).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include "XServer.h"
#include "os/Messages.h"
#include "os/Time.h"
#include "os/Window.h"
#include "plugin/Modules.h"
#include "windows/QuickDispMetrics.h"
#include "windows/QuickTimers.h"

namespace {

constexpr uint64_t RunMs = 10000;

// Frame times in nanoseconds and the deepest queue seen.
struct TRecord {
  std::vector<int64_t> Times;
  size_t Deepest = 0;

  void Frame(size_t Waiting) {
    os::LARGE_INTEGER now{};
    os::QueryPerformanceCounter(&now);
    Times.push_back(now.QuadPart);
    Deepest = std::max(Deepest, Waiting + 1);
  }
  void Report(benchmark::State& State) const {
    std::vector<double> d;
    for (size_t i = 1; i < Times.size(); ++i) d.push_back(static_cast<double>(Times[i] - Times[i - 1]) / 1e6);
    double mean = 0, var = 0;
    for (const double x : d) mean += x;
    mean /= static_cast<double>(std::max<size_t>(d.size(), 1));
    for (const double x : d) var += (x - mean) * (x - mean);
    var /= static_cast<double>(std::max<size_t>(d.size(), 1));
    State.counters["frames"] = static_cast<double>(Times.size());
    State.counters["mean_ms"] = mean;
    State.counters["stddev_ms"] = std::sqrt(var);
    State.counters["max_queued"] = static_cast<double>(Deepest);
  }
};

// How many messages of one number wait on this thread (taken out and put back).
size_t Waiting(os::UINT Message) {
  std::vector<os::MSG> taken;
  os::MSG m;
  while (os::PeekMessage(&m, 0, Message, Message, os::PM_REMOVE)) taken.push_back(m);
  for (const os::MSG& t : taken) os::PostMessage(t.hwnd, t.message, t.wParam, t.lParam);
  return taken.size();
}

void Loop(uint64_t Milliseconds) {
  const uint64_t end = os::GetTickCount64() + Milliseconds;
  for (uint64_t now = os::GetTickCount64(); now < end; now = os::GetTickCount64()) {
    os::MsgWaitForMultipleObjects(0, nullptr, 0, static_cast<os::DWORD>(end - now), os::QS_ALLINPUT);
    os::MSG m;
    while (os::PeekMessage(&m, 0, 0, 0, os::PM_REMOVE)) os::DispatchMessage(&m);
  }
}

TRecord* Current = nullptr;

bool QF_CALL AnimFrame(void*) {
  Current->Frame(Waiting(fontlib::AnimFrameMessage));
  return true;
}

void BM_SharedAnimationTimer(benchmark::State& State) {
  if (!windows::AnimTimer()) return State.SkipWithError("no animation timer");
  for (auto _ : State) {
    TRecord record;
    Current = &record;
    windows::AddAnimation(false, AnimFrame, &record);
    Loop(RunMs);
    windows::RemoveAllAnimations(&record);
    record.Report(State);
  }
}

void BM_CoalescingQuickTimer(benchmark::State& State) {
  for (auto _ : State) {
    TRecord record;
    windows::TQuickTimer timer(nullptr);
    timer.NoOverflow = true;
    timer.SetInterval(windows::FramePeriod);
    timer.OnTimer = [&](vcl::TObject*) { record.Frame(Waiting(windows::QTM_TIMER)); };
    timer.SetEnabled(true);
    Loop(RunMs);
    timer.SetEnabled(false);
    record.Report(State);
  }
}

void WINAPI WindowTick(os::HWND, os::UINT, uintptr_t, os::DWORD) { Current->Frame(0); }

void BM_PlainWindowTimer(benchmark::State& State) {
  for (auto _ : State) {
    TRecord record;
    Current = &record;
    const uintptr_t id = os::SetTimer(0, 0, static_cast<os::UINT>(windows::FramePeriod), WindowTick);
    Loop(RunMs);
    os::KillTimer(0, id);
    record.Report(State);
  }
}

BENCHMARK(BM_SharedAnimationTimer)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_CoalescingQuickTimer)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_PlainWindowTimer)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  x11test::TXServer server;
  if (server.Display().empty()) {
    std::fprintf(stderr, "no X server: %s\n", server.Why().c_str());
    return 1;
  }
  setenv("DISPLAY", server.Display().c_str(), 1);
  setenv("TERNION_DISPLAY", "x11", 1);
  kp::StartModules();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  kp::EndModules();
  return 0;
}
