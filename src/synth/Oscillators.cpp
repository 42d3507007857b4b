#include "synth/Oscillators.h"

namespace synth {

namespace {

constexpr uint32_t SupersampleShift = 22;
// The copies of a sample are summed in copy order; eight neighbouring samples are
// summed side by side, so no sum waits for the one before it.
constexpr int32_t SupersampleRun = 8;

// ---- plain kernels ----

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

struct TSupersampling {
  uint32_t Copies;
  uint32_t Step;  // phase distance between copies
  float Gain;     // of each copy
};

TSupersampling SupersamplingOf(float Gain, uint32_t Increment) {
  uint32_t n = Increment >> SupersampleShift;
  if (n < 1) n = 1;
  const auto step = static_cast<uint32_t>(static_cast<int32_t>(Increment) / static_cast<int32_t>(n));
  return {n, step, Gain / static_cast<float>(n)};
}

// ---- one pass over several oscillators ----

// The accumulator stays in a register: the block is stored once per channel instead
// of loaded and stored once per oscillator.
template <int32_t Count, bool Modulates>
struct TScalarChannel {
  const float* Wave[Count];
  float Gain[Count];
  uint32_t Increment[Count];
  uint32_t Phase[Count];

  explicit TScalarChannel(const TOscPass* Passes) {
    for (int32_t k = 0; k < Count; ++k) {
      Wave[k] = Passes[k].Wave;
      Gain[k] = Passes[k].Gain;
      Increment[k] = Passes[k].Increment;
      Phase[k] = *Passes[k].Phase;
    }
  }
  void StoreTo(const TOscPass* Passes) const {
    for (int32_t k = 0; k < Count; ++k) *Passes[k].Phase = Phase[k];
  }
  float Next() {
    float out = Gain[0] * Wave[0][Phase[0] >> WaveIndexShift];
    for (int32_t k = 1; k < Count; ++k) {
      const float w = Wave[k][Phase[k] >> WaveIndexShift];
      if (Modulates && k == Count - 1) {
        out = out - Gain[k] * w * out;
      } else {
        out = out + Gain[k] * w;
      }
    }
    for (int32_t k = 0; k < Count; ++k) Phase[k] += Increment[k];
    return out;
  }
};

template <int32_t Count, bool Modulates, bool Stereo>
void FusedScalar(const TOscPass* Left, const TOscPass* Right, float* Frames, int32_t Length) {
  TScalarChannel<Count, Modulates> left(Left);
  TScalarChannel<Count, Modulates> right(Stereo ? Right : Left);
  for (int32_t i = 0; i < Length; ++i) {
    const float l = left.Next();
    Frames[2 * i] = l;
    Frames[2 * i + 1] = Stereo ? right.Next() : l;
  }
  left.StoreTo(Left);
  if (Stereo) right.StoreTo(Right);
}

// Indexed by [stereo][modulates][count − 1]; a modulator needs something to modulate.
using TFusedFn = void (*)(const TOscPass*, const TOscPass*, float*, int32_t);
const TFusedFn FusedTable[2][2][MaxFusedPasses] = {
    {{FusedScalar<1, false, false>, FusedScalar<2, false, false>, FusedScalar<3, false, false>},
     {nullptr, FusedScalar<2, true, false>, FusedScalar<3, true, false>}},
    {{FusedScalar<1, false, true>, FusedScalar<2, false, true>, FusedScalar<3, false, true>},
     {nullptr, FusedScalar<2, true, true>, FusedScalar<3, true, true>}},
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

void RunFused(const TOscPass* Left, const TOscPass* Right, int32_t Count, bool Modulates, float* Frames,
              int32_t Length) {
  FusedTable[Right != nullptr][Modulates][Count - 1](Left, Right, Frames, Length);
}

uint32_t RunSupersampled(const float* Wave, float* Out, int32_t Length, float Gain, uint32_t Increment,
                         uint32_t Phase, bool First) {
  const TSupersampling s = SupersamplingOf(Gain, Increment);
  for (int32_t i = 0; i < Length; i += SupersampleRun) {
    const int32_t run = Length - i < SupersampleRun ? Length - i : SupersampleRun;
    float* out = Out + i * FrameStride;
    float sum[SupersampleRun];
    uint32_t phase[SupersampleRun];
    for (int32_t j = 0; j < run; ++j) {
      phase[j] = Phase + static_cast<uint32_t>(j) * Increment;
      const float first = s.Gain * Wave[phase[j] >> WaveIndexShift];
      sum[j] = First ? first : out[j * FrameStride] + first;
    }
    for (uint32_t k = 1; k < s.Copies; ++k)
      for (int32_t j = 0; j < run; ++j) {
        phase[j] += s.Step;
        sum[j] = sum[j] + s.Gain * Wave[phase[j] >> WaveIndexShift];
      }
    for (int32_t j = 0; j < run; ++j) out[j * FrameStride] = sum[j];
    Phase += static_cast<uint32_t>(run) * Increment;
  }
  return Phase;
}

uint32_t RandomBelow(uint32_t Range) {
  const uint32_t x = MixBits(RandomCounter.fetch_add(0x9E3779B9u, std::memory_order_relaxed));
  return static_cast<uint32_t>((static_cast<uint64_t>(x) * Range) >> 32);
}

void SeedRandom(uint32_t Seed) { RandomCounter.store(Seed, std::memory_order_relaxed); }

}  // namespace synth
