// Rendering allocates nothing. This program's global operator new counts the
// allocations a thread makes while it is counting.
#include <atomic>
#include <functional>
#include <cstdlib>
#include <new>

#include "tests/synth/SynthFixture.h"

namespace {
thread_local bool Counting = false;
std::atomic<int> Allocations{0};
}  // namespace

namespace {
void* Allocate(std::size_t Size) noexcept {
  if (Counting) Allocations.fetch_add(1);
  return std::malloc(Size ? Size : 1);
}
void* AllocateOrThrow(std::size_t Size) {
  if (void* p = Allocate(Size)) return p;
  throw std::bad_alloc();
}
}  // namespace

// Every form that pairs with the deletes below, so that no allocation slips past.
void* operator new(std::size_t Size) { return AllocateOrThrow(Size); }
void* operator new[](std::size_t Size) { return AllocateOrThrow(Size); }
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept { return Allocate(Size); }
void* operator new[](std::size_t Size, const std::nothrow_t&) noexcept { return Allocate(Size); }
void operator delete(void* P) noexcept { std::free(P); }
void operator delete[](void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }
void operator delete[](void* P, std::size_t) noexcept { std::free(P); }
void operator delete(void* P, const std::nothrow_t&) noexcept { std::free(P); }
void operator delete[](void* P, const std::nothrow_t&) noexcept { std::free(P); }

namespace {

using synth_test::SynthTest;

class RenderAllocations : public SynthTest {
 protected:
  int CountWhile(const std::function<void()>& Work) {
    Allocations = 0;
    Counting = true;
    Work();
    Counting = false;
    return Allocations.load();
  }
};

TEST_F(RenderAllocations, TheCounterSeesAnAllocation) {
  EXPECT_EQ(CountWhile([] {
              int* volatile p = new int(1);
              delete p;
            }),
            1);
}

TEST_F(RenderAllocations, NoneWhileRendering) {
  struct Case {
    const char* What;
    std::vector<std::pair<int32_t, int32_t>> Settings;
    bool AM, Supersampling;
  };
  const Case cases[] = {
      {"default", {}, false, false},
      {"three oscillators stereo", {{6, 64}, {13, 64}, {5, 20}, {7, -30}, {15, 3}}, false, false},
      {"noise and randomness", {{8, 5}, {6, 96}, {20, 64}}, false, false},
      {"AM", {{6, 64}, {13, 128}, {9, 7}}, true, false},
      {"supersampled", {{1, 3}, {2, 12}, {6, 64}, {8, 2}}, false, true},
  };
  for (const Case& c : cases) {
    for (const auto& [index, value] : c.Settings) Set(index, value);
    Plug->SetAM(c.AM);
    Plug->HostCommand(kp::pcSetQuality, 0, c.Supersampling ? 2 : 0);
    const intptr_t voice = Start(-500);
    std::vector<kp::StereoFrame> block(512);
    EXPECT_EQ(CountWhile([&] {
                for (int i = 0; i < 20; ++i) {
                  int32_t length = 512 - i;
                  Plug->RenderVoice(voice, block.data(), &length);
                }
              }),
              0)
        << c.What;
  }
}

}  // namespace
