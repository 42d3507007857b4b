#pragma once
// Table-lookup oscillator kernels over interleaved stereo blocks. The table index is
// the phase's top 14 bits; after each sample the phase advances by the increment,
// wrapping around.
#include <atomic>
#include <cstdint>

namespace synth {

constexpr int32_t WaveIndexShift = 18;
constexpr int32_t FrameStride = 2;

enum TKernelMode : uint8_t {
  kmWrite,     // out := g × w
  kmAdd,       // out := out + g × w
  kmModulate,  // out := out − g × w × out
};

// One oscillator on one channel: Out points at the channel's first sample, and the
// channel's samples are two floats apart. Returns the final phase.
uint32_t RunKernel(TKernelMode Mode, const float* Wave, float* Out, int32_t Length, float Gain, uint32_t Increment,
                   uint32_t Phase);

// One oscillator on one channel.
struct TOscPass {
  const float* Wave;
  float Gain;
  uint32_t Increment;
  uint32_t* Phase;  // advanced in place
};
constexpr int32_t MaxFusedPasses = 3;

// Count oscillators on both channels of Frames in one pass: per channel the first
// writes, the others add, and the last modulates when Modulates is set, with the
// arithmetic and order of the kernels run one after another. Right may be null: the
// left result then goes to both channels.
void RunFused(const TOscPass* Left, const TOscPass* Right, int32_t Count, bool Modulates, float* Frames,
              int32_t Length);

// The supersampled rendering of one oscillator on one channel (Out as for RunKernel):
// n = Increment >> 22 (at least 1) copies spread evenly over one sample's phase
// advance, each with Gain / n, summed in copy order onto the channel (written when
// First is set). Returns the first copy's final phase.
uint32_t RunSupersampled(const float* Wave, float* Out, int32_t Length, float Gain, uint32_t Increment, uint32_t Phase,
                         bool First);
// The same on both channels of Frames in one pass (Right null: the left channel only).
void RunSupersampledPair(const TOscPass& Left, const TOscPass* Right, float* Frames, int32_t Length, bool First);

// The passes in plain code and in vector forms; each form gives the plain one's results
// bit for bit, and the fastest one the processor runs is chosen on first use.
// One pass over a fixed count of oscillators, modulating or not, stereo or not (Right null).
using TFusedPass = void (*)(const TOscPass* Left, const TOscPass* Right, float* Frames, int32_t Length);
struct TOscKernelSet {
  const char* Name;
  void (*Fused)(const TOscPass* Left, const TOscPass* Right, int32_t Count, bool Modulates, float* Frames,
                int32_t Length);
  TFusedPass (*FusedPass)(int32_t Count, bool Modulates, bool Stereo);  // as Fused does it
  void (*Supersampled)(const TOscPass& Left, const TOscPass* Right, float* Frames, int32_t Length, bool First);
};
constexpr int32_t MaxOscKernelSets = 3;
// Every set this processor runs, the plain one first; returns how many.
int32_t AvailableOscKernels(const TOscKernelSet* (&Sets)[MaxOscKernelSets]);
const TOscKernelSet& ChosenOscKernels();

// Process-wide pseudo-random numbers, safe from any thread: a counter advanced
// atomically and mixed, so no draw depends on the audio and no thread waits.
uint32_t RandomBelow(uint32_t Range);  // uniform over 0 .. Range − 1; 0 when Range is 0
void SeedRandom(uint32_t Seed);

}  // namespace synth
