/*
 * Scales pen readings and settles which backend the process runs on. Registrars add factories to a
 * shared list; the first Backend() call picks from it once and publishes the result in an atomic
 * pointer. A backend registered after that call is never considered.
 */
#include "os/Backend.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "os/Debug.h"

namespace os {

std::unique_ptr<TBackend> MakeHeadlessBackend();

uint16_t PenPressure(double Value, double Min, double Max) {
  const double share = (Value - Min) / (Max - Min);
  // An inverted range can still give a finite share, hence the second test. Reading 5 in 0..10
  // gives share 0.5 and pressure 512.
  if (!std::isfinite(share) || !(Max > Min)) return 0;
  return static_cast<uint16_t>(std::lround(std::clamp(share, 0.0, 1.0) * PenPressureMax));
}

namespace {

struct TEntry {
  const char* Name;
  int Priority;
  TBackendFactory Factory;
};

std::vector<TEntry>& Registry() {
  // Built on first use, so registrars in other sources can run before this file's statics; never
  // destroyed.
  static auto* entries = new std::vector<TEntry>;
  return *entries;
}

std::unique_ptr<TBackend> Choose() {
  const char* wanted = std::getenv("TERNION_DISPLAY");
  if (wanted && *wanted && std::strcmp(wanted, "headless") != 0) {
    for (const TEntry& e : Registry())
      if (std::strcmp(e.Name, wanted) == 0) {
        if (auto backend = e.Factory()) return backend;
        OutputDebugStringA((std::string("window system: backend ") + wanted + " cannot run; headless instead").c_str());
        return MakeHeadlessBackend();
      }
    OutputDebugStringA((std::string("window system: no backend named ") + wanted + "; headless instead").c_str());
    return MakeHeadlessBackend();
  }
  // The name "headless" skips both branches and no factory is tried.
  if (!wanted || !*wanted) {
    std::vector<TEntry> entries = Registry();
    // Stable, so equal priorities keep their registration order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TEntry& a, const TEntry& b) { return a.Priority > b.Priority; });
    for (const TEntry& e : entries)
      if (auto backend = e.Factory()) return backend;
  }
  return MakeHeadlessBackend();
}

std::once_flag Chosen;
std::atomic<TBackend*> Current{nullptr};

}  // namespace

TBackendRegistrar::TBackendRegistrar(const char* Name, int Priority, TBackendFactory Factory) {
  Registry().push_back({Name, Priority, Factory});
}

TBackend& Backend() {
  // The acquire pairs with the release store, so later calls skip call_once.
  if (TBackend* b = Current.load(std::memory_order_acquire)) return *b;
  // Lives as long as the process: windows may be torn down from static destructors.
  std::call_once(Chosen, [] { Current.store(Choose().release(), std::memory_order_release); });
  return *Current.load(std::memory_order_acquire);
}

bool IsHeadless() { return std::strcmp(Backend().Name(), "headless") == 0; }

}  // namespace os
