// The one-pass renderer of several oscillators against the kernels run one after another.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "host/lib/Host.h"
#include "synth/Oscillators.h"

namespace {

using synth::RunFused;
using synth::RunKernel;
using synth::TOscPass;

TEST(Oscillators, OnePassEqualsTheKernelsInSequence) {
  const std::vector<float> tables[3] = {host::MakeWaveTable(host::wsSaw), host::MakeWaveTable(host::wsTriangle),
                                        host::MakeWaveTable(host::wsSine)};
  std::mt19937 random(7);
  std::uniform_int_distribution<uint32_t> any;
  std::uniform_real_distribution<float> gain(-1, 1);
  for (int32_t count = 1; count <= 3; ++count)
    for (bool modulates : {false, true})
      for (bool mono : {false, true})
        for (int32_t length : {0, 1, 7, 300}) {
          if (modulates && count == 1) continue;
          uint32_t phases[3], expectedPhases[3];
          TOscPass passes[3];
          for (int k = 0; k < count; ++k) {
            phases[k] = expectedPhases[k] = any(random);
            passes[k] = {tables[k].data(), gain(random), any(random) >> 4, &phases[k]};
          }
          std::vector<float> expected(2 * static_cast<size_t>(length) + 2, 9.0f), got = expected;
          for (int k = 0; k < count; ++k) {
            const synth::TKernelMode mode = k == 0 ? synth::kmWrite : modulates && k == count - 1 ? synth::kmModulate : synth::kmAdd;
            expectedPhases[k] = RunKernel(mode, passes[k].Wave, expected.data(), length, passes[k].Gain, passes[k].Increment, expectedPhases[k]);
          }
          if (mono)
            for (int32_t i = 0; i < length; ++i) expected[2 * static_cast<size_t>(i) + 1] = expected[2 * static_cast<size_t>(i)];
          RunFused(passes, count, modulates, mono, got.data(), length);
          const std::string what = std::to_string(count) + (modulates ? " modulating" : "") + (mono ? " mono" : "") +
                                   " length " + std::to_string(length);
          ASSERT_EQ(got, expected) << what;
          for (int k = 0; k < count; ++k) ASSERT_EQ(phases[k], expectedPhases[k]) << what;
        }
}

TEST(Oscillators, SupersamplingBelowTwoCopiesIsThePlainKernel) {
  const std::vector<float> saw = host::MakeWaveTable(host::wsSaw);
  std::vector<float> plain(64), super(64);
  const uint32_t increment = (1u << 23) - 1;  // n = 1
  const uint32_t end = RunKernel(synth::kmWrite, saw.data(), plain.data(), 32, 0.5f, increment, 77);
  EXPECT_EQ(synth::RunSupersampled(saw.data(), super.data(), 32, 0.5f, increment, 77, true), end);
  EXPECT_EQ(super, plain);
}

TEST(Oscillators, RandomDrawsStayInRange) {
  for (uint32_t range : {1u, 2u, 627494u, 1u << 24}) {
    uint32_t high = 0;
    for (int i = 0; i < 2000; ++i) {
      const uint32_t r = synth::RandomBelow(range);
      ASSERT_LT(r, range);
      high = std::max(high, r);
    }
    EXPECT_GE(high, range - range / 50 - 1) << "draws do not reach the top of 0.." << range - 1;
  }
  EXPECT_EQ(synth::RandomBelow(0), 0u);
}

}  // namespace
