// Vector forms of the oscillator passes: eight frames per step with AVX2 (table reads
// gathered), four with SSE2. Each lane does the plain form's operations in the plain
// form's order (no fused multiply-add), so the results are the same bit for bit. The
// build targets the baseline processor; these functions carry their own target.
#include "synth/OscScalar.h"
#include "platform/CPUFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define OSC_VECTOR 1
#define SSE2_FN __attribute__((target("sse2")))
#define AVX2_FN __attribute__((target("avx2")))
#else
#define OSC_VECTOR 0
#endif

namespace synth::kernels {

#if OSC_VECTOR

namespace {

// ---- SSE2: four frames per step ----

// Phases of four successive samples.
SSE2_FN __m128i PhaseLanes4(uint32_t Phase, uint32_t Increment) {
  return _mm_setr_epi32(static_cast<int32_t>(Phase), static_cast<int32_t>(Phase + Increment),
                        static_cast<int32_t>(Phase + 2 * Increment), static_cast<int32_t>(Phase + 3 * Increment));
}

SSE2_FN __m128 Lookup4(const float* Wave, __m128i Phase) {
  alignas(16) int32_t index[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_srli_epi32(Phase, WaveIndexShift));
  return _mm_setr_ps(Wave[index[0]], Wave[index[1]], Wave[index[2]], Wave[index[3]]);
}

template <int32_t Count, bool Modulates>
struct TSSE2Channel {
  const float* Wave[Count];
  __m128 Gain[Count];
  __m128i Phase[Count];
  __m128i Step[Count];

  SSE2_FN explicit TSSE2Channel(const TOscPass* Passes) {
    for (int32_t k = 0; k < Count; ++k) {
      Wave[k] = Passes[k].Wave;
      Gain[k] = _mm_set1_ps(Passes[k].Gain);
      Phase[k] = PhaseLanes4(*Passes[k].Phase, Passes[k].Increment);
      Step[k] = _mm_set1_epi32(static_cast<int32_t>(4 * Passes[k].Increment));
    }
  }
  SSE2_FN __m128 Next() {
    __m128 out = _mm_mul_ps(Gain[0], Lookup4(Wave[0], Phase[0]));
    for (int32_t k = 1; k < Count; ++k) {
      const __m128 w = Lookup4(Wave[k], Phase[k]);
      if (Modulates && k == Count - 1) {
        out = _mm_sub_ps(out, _mm_mul_ps(_mm_mul_ps(Gain[k], w), out));
      } else {
        out = _mm_add_ps(out, _mm_mul_ps(Gain[k], w));
      }
    }
    for (int32_t k = 0; k < Count; ++k) Phase[k] = _mm_add_epi32(Phase[k], Step[k]);
    return out;
  }
};

template <int32_t Count, bool Modulates, bool Stereo>
struct TSSE2Fused {
  SSE2_FN static void Run(const TOscPass* Left, const TOscPass* Right, float* Frames, int32_t Length) {
    const int32_t whole = Length & ~3;
    TSSE2Channel<Count, Modulates> left(Left), right(Stereo ? Right : Left);
    for (int32_t i = 0; i < whole; i += 4) {
      const __m128 l = left.Next();
      const __m128 r = Stereo ? right.Next() : l;
      _mm_storeu_ps(Frames + 2 * i, _mm_unpacklo_ps(l, r));
      _mm_storeu_ps(Frames + 2 * i + 4, _mm_unpackhi_ps(l, r));
    }
    AdvancePasses(Left, Count, whole);
    if (Stereo) AdvancePasses(Right, Count, whole);
    if (whole < Length) FusedScalar<Count, Modulates, Stereo>(Left, Right, Frames + 2 * whole, Length - whole);
  }
};

// One channel's copies for four frames at a time; the frames after the last whole
// group go through the plain form.
struct TSSE2Copies {
  TSupersampling S;
  const float* Wave;
  __m128 Gain;
  __m128i Step;

  SSE2_FN TSSE2Copies(const TOscPass& Pass)
      : S(SupersamplingOf(Pass.Gain, Pass.Increment)),
        Wave(Pass.Wave),
        Gain(_mm_set1_ps(S.Gain)),
        Step(_mm_set1_epi32(static_cast<int32_t>(S.Step))) {}
};

// Channel C (0 or 1) of four interleaved frames; the loads stay inside the frames.
SSE2_FN __m128 LoadChannel4(const float* Frames, int32_t C) {
  const __m128 a = _mm_loadu_ps(Frames), b = _mm_loadu_ps(Frames + 4);
  return C == 0 ? _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)) : _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
}

// The channel's four samples into every other float of Out, the others kept.
SSE2_FN void StoreChannel4(float* Out, __m128 V) {
  alignas(16) float v[4];
  _mm_store_ps(v, V);
  for (int32_t j = 0; j < 4; ++j) Out[2 * j] = v[j];
}

SSE2_FN __m128 SumCopies4(const TSSE2Copies& C, __m128i Phase, const float* Frames, int32_t Channel, bool First) {
  __m128 sum = _mm_mul_ps(C.Gain, Lookup4(C.Wave, Phase));
  if (!First) sum = _mm_add_ps(LoadChannel4(Frames, Channel), sum);
  for (uint32_t k = 1; k < C.S.Copies; ++k) {
    Phase = _mm_add_epi32(Phase, C.Step);
    sum = _mm_add_ps(sum, _mm_mul_ps(C.Gain, Lookup4(C.Wave, Phase)));
  }
  return sum;
}

SSE2_FN void SSE2SupersampledPair(const TOscPass& Left, const TOscPass* Right, float* Frames, int32_t Length,
                                  bool First) {
  if (Length <= 0) return;  // an empty block may come without a buffer
  const int32_t whole = Length & ~3;
  const TOscPass* passes[2] = {&Left, Right};
  for (int32_t c = 0; c < (Right ? 2 : 1); ++c) {
    const TOscPass& pass = *passes[c];
    const TSSE2Copies copies(pass);
    float* out = Frames + c;
    uint32_t phase = *pass.Phase;
    for (int32_t i = 0; i < whole; i += 4, phase += 4 * pass.Increment)
      StoreChannel4(out + 2 * i, SumCopies4(copies, PhaseLanes4(phase, pass.Increment), Frames + 2 * i, c, First));
    *pass.Phase = RunSupersampled(pass.Wave, out + 2 * whole, Length - whole, pass.Gain, pass.Increment, phase, First);
  }
}

const TOscKernelSet SSE2Set{"sse2", TFusedTable<TSSE2Fused>::Fused, TFusedTable<TSSE2Fused>::Pass,
                            SSE2SupersampledPair};

// ---- AVX2: eight frames per step ----

AVX2_FN __m256i PhaseLanes8(uint32_t Phase, uint32_t Increment) {
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  return _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(Phase)),
                          _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int32_t>(Increment))));
}

AVX2_FN __m256 Lookup8(const float* Wave, __m256i Phase) {
  return _mm256_i32gather_ps(Wave, _mm256_srli_epi32(Phase, WaveIndexShift), 4);
}

// The same with eight loads: where the loop is bound by loads (the copies of the
// supersampled pass, two channels of the one-pass form) single loads issue faster
// than gathers.
AVX2_FN __m256 Load8(const float* Wave, __m256i Phase) {
  const __m256i index = _mm256_srli_epi32(Phase, WaveIndexShift);
#if defined(__x86_64__)
  // Two indices per general register: fewer operations than a store and eight reloads.
  const __m128i low = _mm256_castsi256_si128(index), high = _mm256_extracti128_si256(index, 1);
  const auto a = static_cast<uint64_t>(_mm_cvtsi128_si64(low)), b = static_cast<uint64_t>(_mm_extract_epi64(low, 1));
  const auto c = static_cast<uint64_t>(_mm_cvtsi128_si64(high)), d = static_cast<uint64_t>(_mm_extract_epi64(high, 1));
  return _mm256_setr_ps(Wave[static_cast<uint32_t>(a)], Wave[a >> 32], Wave[static_cast<uint32_t>(b)], Wave[b >> 32],
                        Wave[static_cast<uint32_t>(c)], Wave[c >> 32], Wave[static_cast<uint32_t>(d)], Wave[d >> 32]);
#else
  alignas(32) int32_t lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), index);
  return _mm256_setr_ps(Wave[lanes[0]], Wave[lanes[1]], Wave[lanes[2]], Wave[lanes[3]], Wave[lanes[4]], Wave[lanes[5]],
                        Wave[lanes[6]], Wave[lanes[7]]);
#endif
}

template <int32_t Count, bool Modulates, bool Gathered>
struct TAVX2Channel {
  const float* Wave[Count];
  __m256 Gain[Count];
  __m256i Phase[Count];
  __m256i Step[Count];

  AVX2_FN explicit TAVX2Channel(const TOscPass* Passes) {
    for (int32_t k = 0; k < Count; ++k) {
      Wave[k] = Passes[k].Wave;
      Gain[k] = _mm256_set1_ps(Passes[k].Gain);
      Phase[k] = PhaseLanes8(*Passes[k].Phase, Passes[k].Increment);
      Step[k] = _mm256_set1_epi32(static_cast<int32_t>(8 * Passes[k].Increment));
    }
  }
  AVX2_FN static __m256 Read(const float* Wave, __m256i Phase) {
    return Gathered ? Lookup8(Wave, Phase) : Load8(Wave, Phase);
  }
  AVX2_FN __m256 Next() {
    __m256 out = _mm256_mul_ps(Gain[0], Read(Wave[0], Phase[0]));
    for (int32_t k = 1; k < Count; ++k) {
      const __m256 w = Read(Wave[k], Phase[k]);
      if (Modulates && k == Count - 1) {
        out = _mm256_sub_ps(out, _mm256_mul_ps(_mm256_mul_ps(Gain[k], w), out));
      } else {
        out = _mm256_add_ps(out, _mm256_mul_ps(Gain[k], w));
      }
    }
    for (int32_t k = 0; k < Count; ++k) Phase[k] = _mm256_add_epi32(Phase[k], Step[k]);
    return out;
  }
  // The first lane holds each phase after the frames stepped so far.
  AVX2_FN void StoreTo(const TOscPass* Passes) const {
    for (int32_t k = 0; k < Count; ++k) *Passes[k].Phase = static_cast<uint32_t>(_mm256_cvtsi256_si32(Phase[k]));
  }
};

// Eight left and eight right samples as eight interleaved frames.
AVX2_FN void StoreFrames8(float* Frames, __m256 L, __m256 R) {
  const __m256 low = _mm256_unpacklo_ps(L, R), high = _mm256_unpackhi_ps(L, R);
  _mm256_storeu_ps(Frames, _mm256_permute2f128_ps(low, high, 0x20));
  _mm256_storeu_ps(Frames + 8, _mm256_permute2f128_ps(low, high, 0x31));
}

template <int32_t Count, bool Modulates, bool Stereo>
struct TAVX2Fused {
  AVX2_FN static void Run(const TOscPass* Left, const TOscPass* Right, float* Frames, int32_t Length) {
    // With a single gather per group the gather's wait is not hidden: one oscillator on
    // one channel runs faster with single loads.
    if constexpr (Count == 1 && !Stereo) {
      TSSE2Fused<Count, Modulates, Stereo>::Run(Left, Right, Frames, Length);
      return;
    }
    const int32_t whole = Length & ~7;
    // One channel waits on its gathers; two keep the load ports busy with single loads.
    TAVX2Channel<Count, Modulates, !Stereo> left(Left), right(Stereo ? Right : Left);
    for (int32_t i = 0; i < whole; i += 8) {
      const __m256 l = left.Next();
      StoreFrames8(Frames + 2 * i, l, Stereo ? right.Next() : l);
    }
    left.StoreTo(Left);
    if (Stereo) right.StoreTo(Right);
    if (whole < Length) FusedScalar<Count, Modulates, Stereo>(Left, Right, Frames + 2 * whole, Length - whole);
  }
};

struct TAVX2Copies {
  TSupersampling S;
  const float* Wave;
  __m256 Gain;
  __m256i Step;

  AVX2_FN TAVX2Copies(const TOscPass& Pass)
      : S(SupersamplingOf(Pass.Gain, Pass.Increment)),
        Wave(Pass.Wave),
        Gain(_mm256_set1_ps(S.Gain)),
        Step(_mm256_set1_epi32(static_cast<int32_t>(S.Step))) {}

  // Copies From .. To − 1 added onto Sum.
  AVX2_FN void Add(__m256& Sum, __m256i& Phase, uint32_t From, uint32_t To) const {
    for (uint32_t k = From; k < To; ++k) {
      Phase = _mm256_add_epi32(Phase, Step);
      Sum = _mm256_add_ps(Sum, _mm256_mul_ps(Gain, Load8(Wave, Phase)));
    }
  }
};

// Channel C (0 or 1) of eight interleaved frames.
AVX2_FN __m256 LoadChannel8(const float* Frames, int32_t C) {
  const __m256 a = _mm256_loadu_ps(Frames), b = _mm256_loadu_ps(Frames + 8);
  const __m256 mixed =
      C == 0 ? _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)) : _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
  // The shuffle leaves the lanes as 0 1 4 5 2 3 6 7.
  return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(mixed), 0xD8));
}

AVX2_FN __m256 FirstCopy8(const TAVX2Copies& C, __m256i Phase, const float* Frames, int32_t Channel, bool First) {
  const __m256 first = _mm256_mul_ps(C.Gain, Load8(C.Wave, Phase));
  return First ? first : _mm256_add_ps(LoadChannel8(Frames, Channel), first);
}

// The left channel's eight samples into the even floats of Frames, the odd ones kept.
AVX2_FN void StoreLeft8(float* Frames, __m256 L) {
  const __m256 spread = _mm256_unpacklo_ps(L, L), spreadHigh = _mm256_unpackhi_ps(L, L);
  const __m256 first = _mm256_permute2f128_ps(spread, spreadHigh, 0x20);
  const __m256 second = _mm256_permute2f128_ps(spread, spreadHigh, 0x31);
  _mm256_storeu_ps(Frames, _mm256_blend_ps(_mm256_loadu_ps(Frames), first, 0x55));
  _mm256_storeu_ps(Frames + 8, _mm256_blend_ps(_mm256_loadu_ps(Frames + 8), second, 0x55));
}

// Both channels' copies in one loop: two independent chains of gathers.
AVX2_FN void AVX2SupersampledPair(const TOscPass& Left, const TOscPass* Right, float* Frames, int32_t Length,
                                  bool First) {
  if (Length <= 0) return;  // an empty block may come without a buffer
  const int32_t whole = Length & ~7;
  const TAVX2Copies left(Left);
  uint32_t leftPhase = *Left.Phase;
  if (!Right) {
    for (int32_t i = 0; i < whole; i += 8, leftPhase += 8 * Left.Increment) {
      float* frames = Frames + 2 * i;
      __m256i phase = PhaseLanes8(leftPhase, Left.Increment);
      __m256 sum = FirstCopy8(left, phase, frames, 0, First);
      left.Add(sum, phase, 1, left.S.Copies);
      StoreLeft8(frames, sum);
    }
  } else {
    const TAVX2Copies right(*Right);
    uint32_t rightPhase = *Right->Phase;
    const uint32_t common = left.S.Copies < right.S.Copies ? left.S.Copies : right.S.Copies;
    for (int32_t i = 0; i < whole; i += 8, leftPhase += 8 * Left.Increment, rightPhase += 8 * Right->Increment) {
      float* frames = Frames + 2 * i;
      __m256i lp = PhaseLanes8(leftPhase, Left.Increment), rp = PhaseLanes8(rightPhase, Right->Increment);
      __m256 l = FirstCopy8(left, lp, frames, 0, First), r = FirstCopy8(right, rp, frames, 1, First);
      for (uint32_t k = 1; k < common; ++k) {
        lp = _mm256_add_epi32(lp, left.Step);
        rp = _mm256_add_epi32(rp, right.Step);
        l = _mm256_add_ps(l, _mm256_mul_ps(left.Gain, Load8(left.Wave, lp)));
        r = _mm256_add_ps(r, _mm256_mul_ps(right.Gain, Load8(right.Wave, rp)));
      }
      left.Add(l, lp, common, left.S.Copies);
      right.Add(r, rp, common, right.S.Copies);
      StoreFrames8(frames, l, r);
    }
    *Right->Phase = RunSupersampled(Right->Wave, Frames + 2 * whole + 1, Length - whole, Right->Gain, Right->Increment,
                                    rightPhase, First);
  }
  *Left.Phase =
      RunSupersampled(Left.Wave, Frames + 2 * whole, Length - whole, Left.Gain, Left.Increment, leftPhase, First);
}

const TOscKernelSet AVX2Set{"avx2", TFusedTable<TAVX2Fused>::Fused, TFusedTable<TAVX2Fused>::Pass,
                            AVX2SupersampledPair};

}  // namespace

const TOscKernelSet* SSE2Kernels() { return platform::CPUFeatures().SSE2 ? &SSE2Set : nullptr; }
const TOscKernelSet* AVX2Kernels() { return platform::CPUFeatures().AVX2 ? &AVX2Set : nullptr; }

#else

const TOscKernelSet* SSE2Kernels() { return nullptr; }
const TOscKernelSet* AVX2Kernels() { return nullptr; }

#endif

}  // namespace synth::kernels
