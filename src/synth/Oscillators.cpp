#include "synth/Oscillators.h"

namespace synth {

namespace {

template <TKernelMode Mode>
uint32_t Kernel(const float* Wave, float* Out, int32_t Length, float Gain, uint32_t Increment, uint32_t Phase) {
  for (int32_t i = 0; i < Length; ++i) {
    const float w = Wave[Phase >> WaveIndexShift];
    float& out = Out[i * FrameStride];
    if constexpr (Mode == kmWrite) {
      out = Gain * w;
    } else if constexpr (Mode == kmAdd) {
      out = out + Gain * w;
    } else {
      out = out - Gain * w * out;
    }
    Phase += Increment;
  }
  return Phase;
}

// Count oscillators in one loop; the accumulator stays in a register, so the block
// is stored once instead of loaded and stored once per oscillator.
template <int32_t Count, bool Modulates, bool Mono>
void Fused(const TOscPass* Passes, float* Out, int32_t Length) {
  const float* wave[Count];
  float gain[Count];
  uint32_t increment[Count];
  uint32_t phase[Count];
  for (int32_t k = 0; k < Count; ++k) {
    wave[k] = Passes[k].Wave;
    gain[k] = Passes[k].Gain;
    increment[k] = Passes[k].Increment;
    phase[k] = *Passes[k].Phase;
  }
  for (int32_t i = 0; i < Length; ++i) {
    float out = gain[0] * wave[0][phase[0] >> WaveIndexShift];
    for (int32_t k = 1; k < Count; ++k) {
      const float w = wave[k][phase[k] >> WaveIndexShift];
      if (Modulates && k == Count - 1) {
        out = out - gain[k] * w * out;
      } else {
        out = out + gain[k] * w;
      }
    }
    for (int32_t k = 0; k < Count; ++k) phase[k] += increment[k];
    Out[i * FrameStride] = out;
    if constexpr (Mono) Out[i * FrameStride + 1] = out;
  }
  for (int32_t k = 0; k < Count; ++k) *Passes[k].Phase = phase[k];
}

using TFusedFn = void (*)(const TOscPass*, float*, int32_t);

// Indexed by [Mono][Modulates][Count − 1]; a modulator needs something to modulate.
const TFusedFn FusedTable[2][2][MaxFusedPasses] = {
    {{Fused<1, false, false>, Fused<2, false, false>, Fused<3, false, false>},
     {nullptr, Fused<2, true, false>, Fused<3, true, false>}},
    {{Fused<1, false, true>, Fused<2, false, true>, Fused<3, false, true>},
     {nullptr, Fused<2, true, true>, Fused<3, true, true>}},
};

std::atomic<uint32_t> RandomCounter{0x2545F491u};

// A bijective 32-bit mix with low bias; fed by a Weyl sequence it yields a
// full-period stream.
uint32_t MixBits(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return x;
}

}  // namespace

uint32_t RunKernel(TKernelMode Mode, const float* Wave, float* Out, int32_t Length, float Gain, uint32_t Increment,
                   uint32_t Phase) {
  switch (Mode) {
    case kmWrite: return Kernel<kmWrite>(Wave, Out, Length, Gain, Increment, Phase);
    case kmAdd: return Kernel<kmAdd>(Wave, Out, Length, Gain, Increment, Phase);
    case kmModulate: return Kernel<kmModulate>(Wave, Out, Length, Gain, Increment, Phase);
  }
  return Phase;
}

void RunFused(const TOscPass* Passes, int32_t Count, bool Modulates, bool Mono, float* Out, int32_t Length) {
  FusedTable[Mono][Modulates][Count - 1](Passes, Out, Length);
}

uint32_t RunSupersampled(const float* Wave, float* Out, int32_t Length, float Gain, uint32_t Increment,
                         uint32_t Phase, bool First) {
  uint32_t n = Increment >> 22;
  if (n < 1) n = 1;
  const uint32_t step = static_cast<uint32_t>(static_cast<int32_t>(Increment) / static_cast<int32_t>(n));
  const float gain = Gain / static_cast<float>(n);
  const uint32_t final = RunKernel(First ? kmWrite : kmAdd, Wave, Out, Length, gain, Increment, Phase);
  for (uint32_t k = 1; k < n; ++k) Kernel<kmAdd>(Wave, Out, Length, gain, Increment, Phase + k * step);
  return final;
}

uint32_t RandomBelow(uint32_t Range) {
  const uint32_t x = MixBits(RandomCounter.fetch_add(0x9E3779B9u, std::memory_order_relaxed));
  return static_cast<uint32_t>((static_cast<uint64_t>(x) * Range) >> 32);
}

void SeedRandom(uint32_t Seed) { RandomCounter.store(Seed, std::memory_order_relaxed); }

}  // namespace synth
