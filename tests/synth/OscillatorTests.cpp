// The one-pass renderers against the kernels run one after another.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/lib/Host.h"
#include "synth/Oscillators.h"

namespace {

using synth::RunKernel;
using synth::TOscPass;

// The fixed seed makes phases, gains and increments repeat from run to run. Each oscillator index
// has its own table, so mixing up two oscillators changes the output.
class Oscillators : public ::testing::Test {
 protected:
  const std::vector<float> Tables[3] = {host::MakeWaveTable(host::wsSaw), host::MakeWaveTable(host::wsTriangle),
                                        host::MakeWaveTable(host::wsSine)};
  std::mt19937 Random{7};
  // Default bounds cover the full 32 bits, so starting phases may fall anywhere in the cycle.
  std::uniform_int_distribution<uint32_t> Any;
  std::uniform_real_distribution<float> Gain{-1, 1};
};

TEST_F(Oscillators, OnePassEqualsTheKernelsInSequence) {
  for (int32_t count = 1; count <= 3; ++count)
    for (bool modulates : {false, true})
      for (bool stereo : {false, true})
        for (int32_t length : {0, 1, 7, 8, 300, 301}) {
          // The modulating kernel works on what earlier ones wrote, so it needs at least two
          // oscillators.
          if (modulates && count == 1) continue;
          uint32_t phases[2][3], expectedPhases[2][3];
          TOscPass passes[2][3];
          for (int c = 0; c < 2; ++c)
            for (int k = 0; k < count; ++k) {
              // Two copies of the starting phases are kept because RunFused advances them through
              // the pointers in its passes, while RunKernel returns the new phase.
              phases[c][k] = expectedPhases[c][k] = Any(Random);
              passes[c][k] = {Tables[k].data(), Gain(Random), Any(Random) >> 4, &phases[c][k]};
            }
          // The two extra floats keep 9.0 and are part of the comparison, so writing a frame too
          // many is noticed; at length 0 nothing may change.
          std::vector<float> expected(2 * static_cast<size_t>(length) + 2, 9.0f), got = expected;
          for (int c = 0; c < (stereo ? 2 : 1); ++c)
            for (int k = 0; k < count; ++k) {
              // The first kernel overwrites the 9.0 filler, so it must run first. Three modulating
              // oscillators run as write, add, modulate.
              const synth::TKernelMode mode = k == 0                        ? synth::kmWrite
                                              : modulates && k == count - 1 ? synth::kmModulate
                                                                            : synth::kmAdd;
              const TOscPass& p = passes[c][k];
              expectedPhases[c][k] =
                  RunKernel(mode, p.Wave, expected.data() + c, length, p.Gain, p.Increment, expectedPhases[c][k]);
            }
          // The kernels above filled the left samples alone, while the fused mono pass is expected
          // to put the same value in both channels.
          if (!stereo)
            for (size_t i = 0; i < static_cast<size_t>(length); ++i) expected[2 * i + 1] = expected[2 * i];
          synth::RunFused(passes[0], stereo ? passes[1] : nullptr, count, modulates, got.data(), length);
          const std::string what = std::to_string(count) + (modulates ? " modulating" : "") +
                                   (stereo ? " stereo" : " mono") + " length " + std::to_string(length);
          ASSERT_EQ(got, expected) << what;
          // Compares just the channels that ran; in mono the second row of passes was not handed
          // over.
          for (int c = 0; c < (stereo ? 2 : 1); ++c)
            for (int k = 0; k < count; ++k) ASSERT_EQ(phases[c][k], expectedPhases[c][k]) << what;
        }
}

TEST_F(Oscillators, SupersamplingSumsTheCopiesInOrder) {
  // By the shift below, these give 1, 2, 23 and 576 copies. The last is negative as a signed
  // number, so its copies step backwards.
  for (const uint32_t increment : {(1u << 23) - 1, 1u << 23, 97000000u, 0x90000000u})
    for (bool first : {true, false})
      for (int32_t length : {1, 13, 64}) {
        const float gain = Gain(Random);
        const uint32_t phase = Any(Random);
        // The 0.25 filler shows whether the first pass overwrites and a later one adds. It also
        // fills the other channel, which must stay as it was.
        std::vector<float> expected(2 * static_cast<size_t>(length), 0.25f), got = expected;
        // The copies one after another: n kernels over the channel.
        uint32_t n = increment >> 22;
        // An increment below 2^22 shifts to 0, and the divisions that follow need at least one
        // copy.
        if (n < 1) n = 1;
        // The signed division keeps the direction: 0x90000000 is -1879048192, which over 576
        // copies gives a step of -3262236. Multiplying by k later wraps modulo 2^32, as phases do.
        const auto step = static_cast<uint32_t>(static_cast<int32_t>(increment) / static_cast<int32_t>(n));
        const float g = gain / static_cast<float>(n);
        // The phase returned by the first copy is the one carried on; those of the shifted copies
        // are dropped.
        const uint32_t end = RunKernel(first ? synth::kmWrite : synth::kmAdd, Tables[0].data(), expected.data(), length,
                                       g, increment, phase);
        for (uint32_t k = 1; k < n; ++k)
          RunKernel(synth::kmAdd, Tables[0].data(), expected.data(), length, g, increment, phase + k * step);
        EXPECT_EQ(synth::RunSupersampled(Tables[0].data(), got.data(), length, gain, increment, phase, first), end);
        ASSERT_EQ(got, expected) << "increment " << increment << " length " << length;
      }
}

// Every vector form the processor runs against the plain form, on the same inputs:
// lengths around the vector widths and frames that start off any alignment.
class KernelSets : public Oscillators {
 protected:
  // AvailableOscKernels fills Sets and returns how many entries it provides; the tests read no
  // further than Count.
  KernelSets() { Count = synth::AvailableOscKernels(Sets); }
  struct TChannels {
    uint32_t Phases[2][3];
    TOscPass Passes[2][3];
  };
  // Fills both channels for the first Oscs oscillators and leaves the phase pointers null, so Bind
  // must run before a kernel does. Without HighIncrements the increments stay below 2^26.
  TChannels Channels(int32_t Oscs, bool HighIncrements) {
    TChannels c;
    for (int ch = 0; ch < 2; ++ch)
      for (int k = 0; k < Oscs; ++k) {
        c.Phases[ch][k] = Any(Random);
        const uint32_t increment = HighIncrements ? Any(Random) : Any(Random) >> 6;
        c.Passes[ch][k] = {Tables[k].data(), Gain(Random), increment, nullptr};
      }
    return c;
  }
  // Points each pass at the phases of its own object. It must run after a TChannels is copied:
  // binding first would make the copy advance the original's phases.
  static void Bind(TChannels& C) {
    for (int ch = 0; ch < 2; ++ch)
      for (int k = 0; k < 3; ++k) C.Passes[ch][k].Phase = &C.Phases[ch][k];
  }
  const synth::TOscKernelSet* Sets[synth::MaxOscKernelSets];
  int32_t Count;
  // Surrounds 4, 8 and 16 so that whole vectors and leftover frames both occur; 130 is eight
  // sixteens and two over.
  static constexpr int32_t Lengths[] = {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 63, 130};
};

TEST_F(KernelSets, TheFastestIsChosenAndPlainIsFirst) {
  ASSERT_GE(Count, 1);
  EXPECT_STREQ(Sets[0]->Name, "plain");
  // Ties the order of the list to the choice: the last entry is the one in use, so a new set has
  // to be listed in order of speed.
  EXPECT_EQ(&synth::ChosenOscKernels(), Sets[Count - 1]);
#if defined(__x86_64__)
  EXPECT_GE(Count, 2) << "every 64-bit x86 processor has SSE2";
#endif
}

TEST_F(KernelSets, OnePassMatchesThePlainFormBitForBit) {
  // Index 0 is the plain reference, so the comparison starts at 1 and does nothing when plain is
  // the sole set.
  for (int32_t set = 1; set < Count; ++set)
    for (int32_t oscs = 1; oscs <= 3; ++oscs)
      for (bool modulates : {false, true})
        for (bool stereo : {false, true})
          for (int32_t length : Lengths)
            for (int32_t misalign : {0, 1, 3}) {
              if (modulates && oscs == 1) continue;
              TChannels expected = Channels(oscs, false), got = expected;
              Bind(expected);
              Bind(got);
              // Exactly the frames: a read or write past them is a fault the sanitizers see.
              std::vector<float> want(2 * static_cast<size_t>(length) + static_cast<size_t>(misalign), 5.0f),
                  have = want;
              Sets[0]->Fused(expected.Passes[0], stereo ? expected.Passes[1] : nullptr, oscs, modulates,
                             want.data() + misalign, length);
              Sets[set]->Fused(got.Passes[0], stereo ? got.Passes[1] : nullptr, oscs, modulates, have.data() + misalign,
                               length);
              const std::string what = std::string(Sets[set]->Name) + " " + std::to_string(oscs) +
                                       (modulates ? " modulating" : "") + (stereo ? " stereo" : " mono") + " length " +
                                       std::to_string(length);
              // Includes the leading misalign floats, so a write before the first frame shows up
              // as well.
              ASSERT_EQ(have, want) << what;
              // The right channel's phases are compared in mono too, so both forms must agree on
              // leaving or changing them.
              ASSERT_EQ(0, std::memcmp(got.Phases, expected.Phases, sizeof got.Phases)) << what;
            }
}

TEST_F(KernelSets, SupersamplingMatchesThePlainFormBitForBit) {
  for (int32_t set = 1; set < Count; ++set)
    for (bool stereo : {false, true})
      for (bool first : {true, false})
        for (int32_t length : Lengths)
          for (int32_t misalign : {0, 1}) {
            // Increments from below the first doubling to past the half cycle, where the copies run backwards.
            TChannels expected = Channels(1, true), got = expected;
            Bind(expected);
            Bind(got);
            std::vector<float> want(2 * static_cast<size_t>(length) + static_cast<size_t>(misalign)), have;
            // Random starting contents make the adding form depend on what was there, and show any
            // sample that the first form failed to overwrite.
            for (float& v : want) v = Gain(Random);
            have = want;
            // Entry 0 belongs to the plain run and entry 1 to the tested one, each with its own
            // phases; null means mono.
            const TOscPass* right[2] = {stereo ? &expected.Passes[1][0] : nullptr,
                                        stereo ? &got.Passes[1][0] : nullptr};
            Sets[0]->Supersampled(expected.Passes[0][0], right[0], want.data() + misalign, length, first);
            Sets[set]->Supersampled(got.Passes[0][0], right[1], have.data() + misalign, length, first);
            const std::string what = std::string(Sets[set]->Name) + (stereo ? " stereo" : " mono") +
                                     (first ? " first" : " adding") + " length " + std::to_string(length) +
                                     " increment " + std::to_string(expected.Passes[0][0].Increment);
            ASSERT_EQ(have, want) << what;
            ASSERT_EQ(0, std::memcmp(got.Phases, expected.Phases, sizeof got.Phases)) << what;
          }
}

TEST(Random, DrawsStayInRange) {
  for (uint32_t range : {1u, 2u, 627494u, 1u << 24}) {
    uint32_t high = 0;
    for (int i = 0; i < 2000; ++i) {
      const uint32_t r = synth::RandomBelow(range);
      ASSERT_LT(r, range);
      high = std::max(high, r);
    }
    // Requires a draw in roughly the top 2 percent: for 627494 at least 614944. The chance that
    // 2000 even draws all miss it is about 3e-18. For range 1 the bound works out as 0.
    EXPECT_GE(high, range - range / 50 - 1) << "draws do not reach the top of 0.." << range - 1;
  }
  // An empty range has no valid draw; the result is defined as 0.
  EXPECT_EQ(synth::RandomBelow(0), 0u);
}

}  // namespace
