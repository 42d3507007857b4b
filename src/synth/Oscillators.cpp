/*
 * Renders table-lookup oscillators in plain code and hands block calls to the kernel set picked
 * for the processor. RunFused and RunSupersampledPair go through ChosenOscKernels, while RunKernel
 * and RunSupersampled run the plain loops here; the vector sets also call RunSupersampled for
 * frames after their last whole group. Phases belong to the caller and come back advanced, so
 * successive blocks join without a jump. The random numbers share nothing with the audio but the
 * file.
 */
#include "synth/Oscillators.h"
#include "synth/OscScalar.h"

namespace synth {

namespace {

// The copies of a sample are summed in copy order; eight neighbouring samples are
// summed side by side, so no sum waits for the one before it.
constexpr int32_t SupersampleRun = 8;

using namespace kernels;

// ---- plain kernels ----

template <TKernelMode Mode>
uint32_t Kernel(const float* Wave, float* Out, int32_t Length, float Gain, uint32_t Increment, uint32_t Phase) {
  for (int32_t i = 0; i < Length; ++i) {
    // The shift leaves a 14-bit index and nothing checks bounds, so Wave must hold 16384 floats.
    const float w = Wave[Phase >> WaveIndexShift];
    float& out = Out[i * FrameStride];
    if constexpr (Mode == kmWrite) {
      out = Gain * w;
    } else if constexpr (Mode == kmAdd) {
      out = out + Gain * w;
    } else {
      // Reads what earlier passes left in the channel, so a carrier must be there first: out 0.5,
      // Gain 1 and w 0.5 give 0.25.
      out = out - Gain * w * out;
    }
    Phase += Increment;
  }
  return Phase;
}

template <int32_t Count, bool Modulates, bool Stereo>
struct TPlainFused {
  static void Run(const TOscPass* Left, const TOscPass* Right, float* Frames, int32_t Length) {
    FusedScalar<Count, Modulates, Stereo>(Left, Right, Frames, Length);
  }
};

void PlainSupersampledPair(const TOscPass& Left, const TOscPass* Right, float* Frames, int32_t Length, bool First) {
  if (Length <= 0) return;  // an empty block may come without a buffer
  *Left.Phase = RunSupersampled(Left.Wave, Frames, Length, Left.Gain, Left.Increment, *Left.Phase, First);
  if (Right)
    *Right->Phase =
        RunSupersampled(Right->Wave, Frames + 1, Length, Right->Gain, Right->Increment, *Right->Phase, First);
}

const TOscKernelSet PlainSet{"plain", TFusedTable<TPlainFused>::Fused, TFusedTable<TPlainFused>::Pass,
                             PlainSupersampledPair};

const TOscKernelSet& Choose() {
  if (const TOscKernelSet* avx2 = AVX2Kernels()) return *avx2;
  if (const TOscKernelSet* sse2 = SSE2Kernels()) return *sse2;
  return PlainSet;
}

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
  // Reached only for a Mode outside the enumeration: the buffer stays untouched and the phase does
  // not advance.
  return Phase;
}

void RunFused(const TOscPass* Left, const TOscPass* Right, int32_t Count, bool Modulates, float* Frames,
              int32_t Length) {
  ChosenOscKernels().Fused(Left, Right, Count, Modulates, Frames, Length);
}

void RunSupersampledPair(const TOscPass& Left, const TOscPass* Right, float* Frames, int32_t Length, bool First) {
  ChosenOscKernels().Supersampled(Left, Right, Frames, Length, First);
}

int32_t AvailableOscKernels(const TOscKernelSet* (&Sets)[MaxOscKernelSets]) {
  int32_t count = 0;
  Sets[count++] = &PlainSet;
  if (const TOscKernelSet* sse2 = SSE2Kernels()) Sets[count++] = sse2;
  if (const TOscKernelSet* avx2 = AVX2Kernels()) Sets[count++] = avx2;
  return count;
}

const TOscKernelSet& ChosenOscKernels() {
  // The static is initialised once, even with threads racing here, so later calls get the same
  // set.
  static const TOscKernelSet& chosen = Choose();
  return chosen;
}

uint32_t RunSupersampled(const float* Wave, float* Out, int32_t Length, float Gain, uint32_t Increment, uint32_t Phase,
                         bool First) {
  // An Increment of 0x01000000, for example, gives 4 copies 0x400000 apart, each at a quarter of
  // Gain.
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
    // Copies form the outer loop, yet each sample still adds its own in copy order; float rounding
    // depends on that order, and the vector forms must match it bit for bit.
    for (uint32_t k = 1; k < s.Copies; ++k)
      for (int32_t j = 0; j < run; ++j) {
        phase[j] += s.Step;
        sum[j] = sum[j] + s.Gain * Wave[phase[j] >> WaveIndexShift];
      }
    for (int32_t j = 0; j < run; ++j) out[j * FrameStride] = sum[j];
    // Advances from the block phase, not from phase[j], which the copy steps have already moved.
    Phase += static_cast<uint32_t>(run) * Increment;
  }
  return Phase;
}

uint32_t RandomBelow(uint32_t Range) {
  // The added constant is odd, so the counter passes through all 2^32 values before repeating.
  const uint32_t x = MixBits(RandomCounter.fetch_add(0x9E3779B9u, std::memory_order_relaxed));
  // Scales by the high half of the product instead of a division: x = 0x80000000 with Range 10
  // gives 5.
  return static_cast<uint32_t>((static_cast<uint64_t>(x) * Range) >> 32);
}

void SeedRandom(uint32_t Seed) { RandomCounter.store(Seed, std::memory_order_relaxed); }

}  // namespace synth
