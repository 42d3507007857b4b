/*
 * Replaces the global operator new and delete, sending them through Allocate and Free to malloc
 * and free. A TAllocationWatch resets and switches on the thread's counters, and its destructor
 * switches them off. The counters belong to the thread and not to the watch, so a second watch
 * restarts them for both.
 */
#include "TestAllocations.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool Watching = false;
thread_local int FailAt = 0;
thread_local int AllocationCount = 0;
thread_local int FreeCount = 0;

void* Allocate(std::size_t Size) noexcept {
  // Counting comes before comparing, so 0 matches no allocation, and a failed one is counted too.
  if (Watching && ++AllocationCount == FailAt) return nullptr;
  // malloc(0) may return null, which would look like running out of memory.
  return std::malloc(Size ? Size : 1);
}

void* AllocateOrThrow(std::size_t Size) {
  if (void* p = Allocate(Size)) return p;
  throw std::bad_alloc();
}

void Free(void* P) noexcept {
  // Deleting null frees nothing and is not counted.
  if (Watching && P) ++FreeCount;
  std::free(P);
}

}  // namespace

// Every form that pairs with the deletes below, so that no allocation slips past.
void* operator new(std::size_t Size) { return AllocateOrThrow(Size); }
void* operator new[](std::size_t Size) { return AllocateOrThrow(Size); }
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept { return Allocate(Size); }
void* operator new[](std::size_t Size, const std::nothrow_t&) noexcept { return Allocate(Size); }
void operator delete(void* P) noexcept { Free(P); }
void operator delete[](void* P) noexcept { Free(P); }
void operator delete(void* P, std::size_t) noexcept { Free(P); }
void operator delete[](void* P, std::size_t) noexcept { Free(P); }
void operator delete(void* P, const std::nothrow_t&) noexcept { Free(P); }
void operator delete[](void* P, const std::nothrow_t&) noexcept { Free(P); }

namespace testing_allocations {

TAllocationWatch::TAllocationWatch(int AFailAt) {
  AllocationCount = 0;
  FreeCount = 0;
  FailAt = AFailAt;
  Watching = true;
}

TAllocationWatch::~TAllocationWatch() {
  Watching = false;
  FailAt = 0;
}

int TAllocationWatch::Allocations() const { return AllocationCount; }
int TAllocationWatch::Frees() const { return FreeCount; }

}  // namespace testing_allocations
