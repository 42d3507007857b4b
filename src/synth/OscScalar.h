#pragma once
// What the plain and the vector forms of the oscillator passes share: the plain
// per-sample arithmetic, which the vector forms also use for the frames after their
// last whole group.
#include "synth/Oscillators.h"

namespace synth::kernels {

constexpr uint32_t SupersampleShift = 22;

struct TSupersampling {
  uint32_t Copies;
  uint32_t Step;  // phase distance between copies
  float Gain;     // of each copy
};

inline TSupersampling SupersamplingOf(float Gain, uint32_t Increment) {
  uint32_t n = Increment >> SupersampleShift;
  if (n < 1) n = 1;
  const auto step = static_cast<uint32_t>(static_cast<int32_t>(Increment) / static_cast<int32_t>(n));
  return {n, step, Gain / static_cast<float>(n)};
}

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
template <template <int32_t, bool, bool> class TForm>
struct TFusedTable {
  static constexpr TFusedPass Table[2][2][MaxFusedPasses] = {
      {{TForm<1, false, false>::Run, TForm<2, false, false>::Run, TForm<3, false, false>::Run},
       {nullptr, TForm<2, true, false>::Run, TForm<3, true, false>::Run}},
      {{TForm<1, false, true>::Run, TForm<2, false, true>::Run, TForm<3, false, true>::Run},
       {nullptr, TForm<2, true, true>::Run, TForm<3, true, true>::Run}},
  };
  static void Fused(const TOscPass* Left, const TOscPass* Right, int32_t Count, bool Modulates, float* Frames,
                    int32_t Length) {
    Table[Right != nullptr][Modulates][Count - 1](Left, Right, Frames, Length);
  }
  static TFusedPass Pass(int32_t Count, bool Modulates, bool Stereo) { return Table[Stereo][Modulates][Count - 1]; }
};

// Advances every pass's phase by Frames samples.
inline void AdvancePasses(const TOscPass* Passes, int32_t Count, int32_t Frames) {
  for (int32_t k = 0; k < Count; ++k) *Passes[k].Phase += static_cast<uint32_t>(Frames) * Passes[k].Increment;
}

// The processor's vector forms; null where it has none.
const TOscKernelSet* SSE2Kernels();
const TOscKernelSet* AVX2Kernels();

}  // namespace synth::kernels
