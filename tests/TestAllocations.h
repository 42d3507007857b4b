#pragma once
// This program's global operator new and delete count what one thread allocates and
// frees while a TAllocationWatch lives on it, and can make one chosen allocation fail.
namespace testing_allocations {

class TAllocationWatch {
 public:
  // FailAt > 0: that allocation (1 for the first) fails as out of memory.
  explicit TAllocationWatch(int FailAt = 0);
  ~TAllocationWatch();
  TAllocationWatch(const TAllocationWatch&) = delete;
  TAllocationWatch& operator=(const TAllocationWatch&) = delete;

  int Allocations() const;
  int Frees() const;
};

}  // namespace testing_allocations
