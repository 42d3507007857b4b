// Posting and dispatching a million messages through a window's queue, beside the plain
// queue a good engineer would write for the same job: a deque of records under a mutex,
// dispatched through a function pointer.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <deque>
#include <mutex>

#include "os/Headless.h"
#include "os/Messages.h"
#include "os/Window.h"

namespace {

// Each iteration queues a million messages and then drains them on the same thread, so the queue
// reaches full depth before the first dispatch. Count handles the messages on both sides, adding
// each WParam of 1 to the shared Sum, which is kept alive by DoNotOptimize.
constexpr int kMessages = 1000000;
int64_t Sum = 0;

os::LRESULT WINAPI Count(os::HWND, os::UINT Message, os::WPARAM WParam, os::LPARAM) {
  if (Message == os::WM_USER) Sum += static_cast<int64_t>(WParam);
  return 0;
}

void BM_PostAndDispatch(benchmark::State& state) {
  setenv("TERNION_DISPLAY", "headless", 1);
  os::WNDCLASS c{};
  c.lpfnWndProc = Count;
  c.lpszClassName = "TBenchWindow";
  os::RegisterClass(&c);
  // A message-only window is never shown, so painting doesn't mix with the posted messages.
  const os::HWND w = os::CreateWindowEx(0, "TBenchWindow", "", 0, 0, 0, 1, 1, os::HWND_MESSAGE, 0, 0, nullptr);
  for (auto _ : state) {
    for (int i = 0; i < kMessages; ++i) os::PostMessage(w, os::WM_USER, 1, 0);
    os::MSG m;
    while (os::PeekMessage(&m, 0, 0, 0, os::PM_REMOVE)) os::DispatchMessage(&m);
  }
  benchmark::DoNotOptimize(Sum);
  state.SetItemsProcessed(state.iterations() * kMessages);
  // The window goes first, because a class can't be unregistered while a window still uses it.
  os::DestroyWindow(w);
  os::UnregisterClass("TBenchWindow", 0);
}
BENCHMARK(BM_PostAndDispatch)->Unit(benchmark::kMillisecond);

struct TRecord {
  os::HWND Window;
  os::UINT Message;
  os::WPARAM WParam;
  os::LPARAM LParam;
};

void BM_PlainDequeAndMutex(benchmark::State& state) {
  std::deque<TRecord> queue;
  std::mutex lock;
  os::WNDPROC proc = Count;
  for (auto _ : state) {
    for (int i = 0; i < kMessages; ++i) {
      std::lock_guard guard(lock);
      queue.push_back({1, os::WM_USER, 1, 0});
    }
    for (;;) {
      TRecord r;
      {
        std::lock_guard guard(lock);
        // Leaving the loop here also releases the guard.
        if (queue.empty()) break;
        r = queue.front();
        queue.pop_front();
      }
      // Called with the lock released, so a handler could post to the queue without deadlocking.
      proc(r.Window, r.Message, r.WParam, r.LParam);
    }
  }
  benchmark::DoNotOptimize(Sum);
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_PlainDequeAndMutex)->Unit(benchmark::kMillisecond);

}  // namespace
