#pragma once
// Waiting for what a display sends: events or messages pile up in a list while the test
// pumps; each wait looks only at what arrived after the previous match (Checked).
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

// Pump(ms) waits at most ms for the display and adds what arrived to Items.
template <typename T, typename TPump>
std::optional<T> WaitForArrival(const std::vector<T>& Items, size_t& Checked,
                                const std::function<bool(const T&)>& Match, int TimeoutMs, TPump&& Pump) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  for (;;) {
    for (size_t i = Checked; i < Items.size(); ++i)
      if (Match(Items[i])) {
        Checked = i + 1;
        return Items[i];
      }
    Checked = Items.size();
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    Pump(10);
  }
}
