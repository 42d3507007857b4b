#pragma once
// Table-lookup oscillator kernels. Each runs one channel of an interleaved stereo
// block: Out points at the channel's first sample and consecutive samples of the
// channel are two floats apart. The table index is the phase's top 14 bits; after
// each sample the phase advances by the increment, wrapping around.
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

// One oscillator on one channel; returns the final phase.
uint32_t RunKernel(TKernelMode Mode, const float* Wave, float* Out, int32_t Length, float Gain, uint32_t Increment,
                   uint32_t Phase);

// Several oscillators on one channel in one pass: the first writes, the others add,
// the last modulates when Modulates is set. The same arithmetic, in the same order,
// as running the kernels one after another. With Mono the result also goes to the
// sample after each (the right channel of the same frame).
struct TOscPass {
  const float* Wave;
  float Gain;
  uint32_t Increment;
  uint32_t* Phase;  // advanced in place
};
constexpr int32_t MaxFusedPasses = 3;
void RunFused(const TOscPass* Passes, int32_t Count, bool Modulates, bool Mono, float* Out, int32_t Length);

// The supersampled rendering of one oscillator on one channel: n = Increment >> 22
// (at least 1) copies spread evenly over one sample's phase advance, each with
// Gain / n. The first copy writes when First is set; the others add. Returns the
// first copy's final phase.
uint32_t RunSupersampled(const float* Wave, float* Out, int32_t Length, float Gain, uint32_t Increment,
                         uint32_t Phase, bool First);

// Process-wide pseudo-random numbers, safe from any thread: a counter advanced
// atomically and mixed, so no draw depends on the audio and no thread waits.
uint32_t RandomBelow(uint32_t Range);  // uniform over 0 .. Range − 1; 0 when Range is 0
void SeedRandom(uint32_t Seed);

}  // namespace synth
