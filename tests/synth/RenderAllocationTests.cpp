// Rendering allocates nothing: the program's operator new counts what the thread
// allocates while it watches.
#include <functional>

#include "TestAllocations.h"
#include "tests/synth/SynthFixture.h"

namespace {

using synth_test::SynthTest;

class RenderAllocations : public SynthTest {
 protected:
  // The function object is built by the caller before the watch begins, so an allocation made in
  // wrapping the lambda is not counted. The count is read while the watch is still alive.
  int CountWhile(const std::function<void()>& Work) {
    testing_allocations::TAllocationWatch watch;
    Work();
    return watch.Allocations();
  }
};

TEST_F(RenderAllocations, TheCounterSeesAnAllocation) {
  EXPECT_EQ(CountWhile([] {
              // The volatile pointer stops the compiler from removing the new and delete pair,
              // which would leave nothing to count.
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
  // Parameters are not reset between cases, so each case runs on top of the settings before it. AM
  // and supersampling are set afresh every time.
  for (const Case& c : cases) {
    for (const auto& [index, value] : c.Settings) Set(index, value);
    Plug->SetAM(c.AM);
    Plug->HostCommand(kp::pcSetQuality, 0, c.Supersampling ? 2 : 0);
    const intptr_t voice = Start(-500);
    // The voice and the block are made ahead of the watch, since both allocate.
    std::vector<kp::StereoFrame> block(512);
    EXPECT_EQ(CountWhile([&] {
                for (int i = 0; i < 20; ++i) {
                  // Lengths run from 512 down to 493, all within the block, so rendering has to
                  // cope with changing lengths without allocating.
                  int32_t length = 512 - i;
                  Plug->RenderVoice(voice, block.data(), &length);
                }
              }),
              0)
        << c.What;
  }
}

}  // namespace
