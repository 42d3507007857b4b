// A paint list is rebuilt on every paint: TBufList recycles its blocks, where a
// list of owned allocations pays for every entry every time.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "graphics/QuickLists.h"

namespace {

// Times filling and emptying a list of 200 entries in three ways: blocks that stay with a buffer
// list, a new heap array for each entry, and bare pointers deleted from the front. Each list
// outlives the timed loop, so storage it keeps carries over between passes. Rates count entries,
// which makes the results comparable.
constexpr int Entries = 200;
constexpr int BlockSize = 48;

void BM_BufListRebuild(benchmark::State& state) {
  graphics::TBufList list(BlockSize);
  for (auto _ : state) {
    list.SetCount(0);
    for (int i = 0; i < Entries; ++i) static_cast<char*>(list.Add())[0] = static_cast<char>(i);
    benchmark::DoNotOptimize(list.Items);
  }
  state.SetItemsProcessed(state.iterations() * Entries);
}
BENCHMARK(BM_BufListRebuild);

void BM_OwnedAllocationsRebuild(benchmark::State& state) {
  std::vector<std::unique_ptr<char[]>> list;
  for (auto _ : state) {
    // Frees the previous pass's arrays but keeps the vector's capacity, so later passes pay for
    // the entries and not for vector growth.
    list.clear();
    for (int i = 0; i < Entries; ++i) {
      // This form also zeroes the 48 bytes, which is part of the measured cost.
      list.push_back(std::make_unique<char[]>(BlockSize));
      list.back()[0] = static_cast<char>(i);
    }
    benchmark::DoNotOptimize(list.data());
  }
  state.SetItemsProcessed(state.iterations() * Entries);
}
BENCHMARK(BM_OwnedAllocationsRebuild);

void BM_QuickListUnorderedDelete(benchmark::State& state) {
  graphics::TQuickList list;
  for (auto _ : state) {
    // Stores 1 to 200, so no entry is a null pointer.
    for (intptr_t i = 0; i < Entries; ++i) list.Add(reinterpret_cast<void*>(i + 1));
    while (list.Count > 0) list.Delete(0);
    benchmark::DoNotOptimize(list.Items);
  }
  state.SetItemsProcessed(state.iterations() * Entries);
}
BENCHMARK(BM_QuickListUnorderedDelete);

}  // namespace
