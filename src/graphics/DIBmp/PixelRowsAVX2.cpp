// The row operations 32 bytes (eight 32-bit pixels) per step on processors with AVX2;
// the build targets the baseline, so these functions carry their own target. The
// frames after the last whole step go through the plain byte loops or 16-byte steps of
// the same arithmetic.
#include <algorithm>

#include "graphics/DIBmp/PixelRows.h"
#include "platform/CPUFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ROWS_AVX2 1
#define AVX2_FN __attribute__((target("avx2")))
// Inlined into the row loop, so that its constants are made once per call.
#define AVX2_INLINE inline __attribute__((always_inline, target("avx2")))
#else
#define ROWS_AVX2 0
#endif

namespace graphics::rows {

#if ROWS_AVX2

namespace {

AVX2_FN __m256i Load32(const uint8_t* P) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(P)); }
AVX2_FN void Save32(uint8_t* P, __m256i V) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(P), V); }
AVX2_FN __m128i Load16(const uint8_t* P) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(P)); }
AVX2_FN void Save16(uint8_t* P, __m128i V) { _mm_storeu_si128(reinterpret_cast<__m128i*>(P), V); }
AVX2_FN __m256i LoadWords(const uint16_t* P) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(P)); }
AVX2_FN __m128i LoadWords16(const uint16_t* P) { return _mm_load_si128(reinterpret_cast<const __m128i*>(P)); }

// A byte-wise operation against the 48-byte pattern: 32 bytes at pattern offset 0 and
// 16 at offset 32 per pattern period, then 16-byte steps, then single bytes.
template <typename TOp>
AVX2_FN void ForPattern(uint8_t* D, int32_t Bytes, const TOp& Op) {
  int32_t i = 0;
  for (; i + kPatternBytes <= Bytes; i += kPatternBytes) {
    Op.Wide(D + i, 0);
    Op.Narrow(D + i + 32, 32);
  }
  for (int32_t k = 0; i + 16 <= Bytes; i += 16, k += 16) Op.Narrow(D + i, k);
  for (int32_t k = i % kPatternBytes; i < Bytes; ++i, k = k + 1 == kPatternBytes ? 0 : k + 1) Op.Byte(D[i], k);
}

struct TBlendOp {
  const TBlendPattern& P;
  AVX2_FN void Wide(uint8_t* D, int32_t K) const {
    const __m256i v = Load32(D);
    const __m256i lo = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(v));
    const __m256i hi = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(v, 1));
    const __m256i a =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(lo, LoadWords(P.Keep + K)), LoadWords(P.Add + K)), 8);
    const __m256i b = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(hi, LoadWords(P.Keep + K + 16)), LoadWords(P.Add + K + 16)), 8);
    // The pack works per 128-bit half: put the quarters back in order.
    Save32(D, _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8));
  }
  AVX2_FN void Narrow(uint8_t* D, int32_t K) const {
    const __m128i zero = _mm_setzero_si128();
    const __m128i v = Load16(D);
    const __m128i lo = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), LoadWords16(P.Keep + K)), LoadWords16(P.Add + K)), 8);
    const __m128i hi =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), LoadWords16(P.Keep + K + 8)),
                                     LoadWords16(P.Add + K + 8)),
                       8);
    Save16(D, _mm_packus_epi16(lo, hi));
  }
  void Byte(uint8_t& D, int32_t K) const { D = static_cast<uint8_t>((D * P.Keep[K] + P.Add[K]) >> 8); }
};

AVX2_FN void BlendAVX2(uint8_t* D, int32_t Bytes, const TBlendPattern& P) { ForPattern(D, Bytes, TBlendOp{P}); }

struct TAddOp {
  const TPattern& P;
  AVX2_FN void Wide(uint8_t* D, int32_t K) const { Save32(D, _mm256_adds_epu8(Load32(D), Load32(P.Bytes + K))); }
  AVX2_FN void Narrow(uint8_t* D, int32_t K) const { Save16(D, _mm_adds_epu8(Load16(D), Load16(P.Bytes + K))); }
  void Byte(uint8_t& D, int32_t K) const { D = static_cast<uint8_t>(std::min(255, D + P.Bytes[K])); }
};

struct TSubOp {
  const TPattern& P;
  AVX2_FN void Wide(uint8_t* D, int32_t K) const { Save32(D, _mm256_subs_epu8(Load32(D), Load32(P.Bytes + K))); }
  AVX2_FN void Narrow(uint8_t* D, int32_t K) const { Save16(D, _mm_subs_epu8(Load16(D), Load16(P.Bytes + K))); }
  void Byte(uint8_t& D, int32_t K) const { D = static_cast<uint8_t>(std::max(0, D - P.Bytes[K])); }
};

struct TOrOp {
  const TPattern& P;
  AVX2_FN void Wide(uint8_t* D, int32_t K) const { Save32(D, _mm256_or_si256(Load32(D), Load32(P.Bytes + K))); }
  AVX2_FN void Narrow(uint8_t* D, int32_t K) const { Save16(D, _mm_or_si128(Load16(D), Load16(P.Bytes + K))); }
  void Byte(uint8_t& D, int32_t K) const { D = static_cast<uint8_t>(D | P.Bytes[K]); }
};

AVX2_FN void AddSaturateAVX2(uint8_t* D, int32_t Bytes, const TPattern& P) { ForPattern(D, Bytes, TAddOp{P}); }
AVX2_FN void SubSaturateAVX2(uint8_t* D, int32_t Bytes, const TPattern& P) { ForPattern(D, Bytes, TSubOp{P}); }
AVX2_FN void OrAVX2(uint8_t* D, int32_t Bytes, const TPattern& P) { ForPattern(D, Bytes, TOrOp{P}); }

AVX2_FN void StoreWordsAVX2(uint32_t* D, int32_t Count, uint32_t Word) {
  const __m256i w = _mm256_set1_epi32(static_cast<int32_t>(Word));
  int32_t i = 0;
  for (; i + 8 <= Count; i += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(D + i), w);
  for (; i < Count; ++i) D[i] = Word;
}

// s + ((d + 1) × Inverse) div 256 on the 16-bit lanes of four pixels.
AVX2_FN __m256i Over16(__m256i S, __m256i D, __m256i Inverse) {
  const __m256i kept = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_add_epi16(D, _mm256_set1_epi16(1)), Inverse), 8);
  return _mm256_add_epi16(S, kept);
}

// Byte Alpha of each of pixels First and First + 1 of every 128-bit half, as 16-bit lanes.
AVX2_FN __m256i Spread(__m256i V, int8_t First, int8_t Alpha) {
  const auto a = static_cast<int8_t>(4 * First + Alpha), b = static_cast<int8_t>(4 * First + 4 + Alpha);
  const int8_t z = -128;                                                                          // a zero byte
  return _mm256_shuffle_epi8(V, _mm256_setr_epi8(a, z, a, z, a, z, a, z, b, z, b, z, b, z, b, z,  //
                                                 a, z, a, z, a, z, a, z, b, z, b, z, b, z, b, z));
}

// The same for eight pixels, after s := s × Alpha div 256 when Scaled; saturated. 255 − sA
// is the complement of the alpha byte. Unscaled, the kept part is at most 255, so it is
// packed first and s added with byte saturation.
template <bool Scaled>
AVX2_FN __m256i Over8(__m256i S, __m256i D, __m256i Scale) {
  const __m256i zero = _mm256_setzero_si256();
  if constexpr (Scaled) {
    __m256i slo = _mm256_unpacklo_epi8(S, zero), shi = _mm256_unpackhi_epi8(S, zero);
    slo = _mm256_srli_epi16(_mm256_mullo_epi16(slo, Scale), 8);
    shi = _mm256_srli_epi16(_mm256_mullo_epi16(shi, Scale), 8);
    const __m256i top = _mm256_set1_epi16(255);
    const __m256i alphas = _mm256_setr_epi8(6, -128, 6, -128, 6, -128, 6, -128, 14, -128, 14, -128, 14, -128, 14, -128,
                                            6, -128, 6, -128, 6, -128, 6, -128, 14, -128, 14, -128, 14, -128, 14, -128);
    const __m256i ilo = _mm256_sub_epi16(top, _mm256_shuffle_epi8(slo, alphas));
    const __m256i ihi = _mm256_sub_epi16(top, _mm256_shuffle_epi8(shi, alphas));
    return _mm256_packus_epi16(Over16(slo, _mm256_unpacklo_epi8(D, zero), ilo),
                               Over16(shi, _mm256_unpackhi_epi8(D, zero), ihi));
  } else {
    const __m256i complement = _mm256_xor_si256(S, _mm256_set1_epi8(-1));
    const __m256i one = _mm256_set1_epi16(1);
    const __m256i klo = _mm256_srli_epi16(
        _mm256_mullo_epi16(_mm256_add_epi16(_mm256_unpacklo_epi8(D, zero), one), Spread(complement, 0, 3)), 8);
    const __m256i khi = _mm256_srli_epi16(
        _mm256_mullo_epi16(_mm256_add_epi16(_mm256_unpackhi_epi8(D, zero), one), Spread(complement, 2, 3)), 8);
    return _mm256_adds_epu8(S, _mm256_packus_epi16(klo, khi));
  }
}

AVX2_FN bool AllZero(__m256i V) { return _mm256_testz_si256(V, V); }
AVX2_FN bool AllOpaque(__m256i S, __m256i Opaque) { return _mm256_testc_si256(S, Opaque); }

// Eight pixels composed from what S and D hold now, to be stored later (nowhere when S is
// all transparent).
struct TPending {
  uint8_t* At;
  __m256i Value;
};

template <bool Scaled>
AVX2_FN TPending Compose8(uint8_t* D, const uint8_t* S, __m256i Scale) {
  const __m256i s = Load32(S);
  if (AllZero(s)) return {nullptr, s};
  return {D, Over8<Scaled>(s, Load32(D), Scale)};
}

AVX2_FN void Flush(const TPending& P) {
  if (P.At) Save32(P.At, P.Value);
}

// One row of at least eight pixels. Sprites and icons are mostly runs of transparent and
// of opaque pixels: such groups need no arithmetic (d + 1 times 255, div 256, is d; an
// opaque s replaces d). Long rows store whole cache lines: the pixels before D's first
// 64-byte boundary and those after the last whole group go as groups of eight at the
// row's ends, composed from the pixels as they are on entry and stored last, so where
// they overlap the groups between they write the same values.
template <bool Scaled>
AVX2_INLINE void OverRow(uint8_t* D, const uint8_t* S, int32_t Pixels, __m256i Scale) {
  const __m256i opaque = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
  const auto address = reinterpret_cast<uintptr_t>(D);
  const int32_t head = Pixels >= 64 && address % 4 == 0 ? static_cast<int32_t>((0 - address) % 64 / 4) : 0;
  const TPending none{nullptr, _mm256_setzero_si256()};
  TPending first = none, second = none, last = none;
  if (head > 0) first = Compose8<Scaled>(D, S, Scale);
  if (head > 8) second = Compose8<Scaled>(D + 32, S + 32, Scale);
  if ((Pixels - head) % 8 != 0) last = Compose8<Scaled>(D + 4 * (Pixels - 8), S + 4 * (Pixels - 8), Scale);
  int32_t i = head;
  for (; i + 16 <= Pixels; i += 16) {
    const __m256i s0 = Load32(S + 4 * i), s1 = Load32(S + 4 * i + 32);
    if (AllZero(_mm256_or_si256(s0, s1))) continue;
    if (!Scaled && AllOpaque(_mm256_and_si256(s0, s1), opaque)) {
      Save32(D + 4 * i, s0);
      Save32(D + 4 * i + 32, s1);
      continue;
    }
    Save32(D + 4 * i, Over8<Scaled>(s0, Load32(D + 4 * i), Scale));
    Save32(D + 4 * i + 32, Over8<Scaled>(s1, Load32(D + 4 * i + 32), Scale));
  }
  if (i + 8 <= Pixels) {
    const __m256i s = Load32(S + 4 * i);
    if (!AllZero(s))
      Save32(D + 4 * i, !Scaled && AllOpaque(s, opaque) ? s : Over8<Scaled>(s, Load32(D + 4 * i), Scale));
  }
  Flush(first);
  Flush(second);
  Flush(last);
}

template <bool Scaled>
AVX2_FN void OverRows(uint8_t* D, ptrdiff_t DStep, const uint8_t* S, ptrdiff_t SStep, int32_t Pixels, int32_t Rows,
                      int32_t Alpha) {
  const __m256i scale = _mm256_set1_epi16(static_cast<int16_t>(std::min(Alpha, 256)));
  for (int32_t y = 0; y < Rows; ++y, D += DStep, S += SStep) OverRow<Scaled>(D, S, Pixels, scale);
}

AVX2_FN void AlphaOverRowsAVX2(uint8_t* D, ptrdiff_t DStep, const uint8_t* S, ptrdiff_t SStep, int32_t Pixels,
                               int32_t Rows, int32_t Alpha) {
  if (Pixels < 8) {
    BaselineRowKernels().AlphaOverRows(D, DStep, S, SStep, Pixels, Rows, Alpha);
  } else if (Alpha < 256) {
    OverRows<true>(D, DStep, S, SStep, Pixels, Rows, Alpha);
  } else {
    OverRows<false>(D, DStep, S, SStep, Pixels, Rows, Alpha);
  }
}

AVX2_FN void AlphaOverAVX2(uint8_t* D, const uint8_t* S, int32_t Pixels, int32_t Alpha) {
  AlphaOverRowsAVX2(D, 0, S, 0, Pixels, 1, Alpha);
}

AVX2_FN void CrossFadeAVX2(uint8_t* D, const uint8_t* S, int32_t Bytes, int32_t K) {
  int32_t i = 0;
  if (K <= 256) {
    // |s − d| × K div 256 moved towards s: the division truncates towards zero.
    const __m256i zero = _mm256_setzero_si256();
    const __m256i k = _mm256_set1_epi16(static_cast<int16_t>(K));
    for (; i + 32 <= Bytes; i += 32) {
      const __m256i s = Load32(S + i), d = Load32(D + i);
      const __m256i up = _mm256_subs_epu8(s, d), down = _mm256_subs_epu8(d, s);
      const __m256i diff = _mm256_or_si256(up, down);
      const __m256i lo = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(diff, zero), k), 8);
      const __m256i hi = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(diff, zero), k), 8);
      const __m256i q = _mm256_packus_epi16(lo, hi);
      const __m256i qUp = _mm256_andnot_si256(_mm256_cmpeq_epi8(up, zero), q);
      const __m256i qDown = _mm256_andnot_si256(_mm256_cmpeq_epi8(down, zero), q);
      Save32(D + i, _mm256_sub_epi8(_mm256_add_epi8(d, qUp), qDown));
    }
  }
  if (i < Bytes) BaselineRowKernels().CrossFade(D + i, S + i, Bytes - i, K);
}

AVX2_FN void ScaleAVX2(uint8_t* D, int32_t Bytes, uint32_t M) {
  const uint32_t m = std::min<uint32_t>(M, 65535);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i factor = _mm256_set1_epi16(static_cast<int16_t>(static_cast<uint16_t>(m)));
  const __m256i top = _mm256_set1_epi16(255);
  int32_t i = 0;
  for (; i + 32 <= Bytes; i += 32) {
    const __m256i v = Load32(D + i);
    // (d × 256) × m div 65536 = d × m div 256, then at most 255.
    const __m256i lo = _mm256_mulhi_epu16(_mm256_slli_epi16(_mm256_unpacklo_epi8(v, zero), 8), factor);
    const __m256i hi = _mm256_mulhi_epu16(_mm256_slli_epi16(_mm256_unpackhi_epi8(v, zero), 8), factor);
    Save32(D + i, _mm256_packus_epi16(_mm256_sub_epi16(lo, _mm256_subs_epu16(lo, top)),
                                      _mm256_sub_epi16(hi, _mm256_subs_epu16(hi, top))));
  }
  if (i < Bytes) BaselineRowKernels().Scale(D + i, Bytes - i, m);
}

// (x + 1 + x div 256) div 256 = x div 255 for x up to 65534.
AVX2_FN __m256i Div255(__m256i X) {
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(X, _mm256_set1_epi16(1)), _mm256_srli_epi16(X, 8)), 8);
}

AVX2_FN void ConstantBlendAVX2(uint8_t* D, const uint8_t* S, int32_t Bytes, int32_t Alpha) {
  const int32_t a = std::clamp(Alpha, 0, 255);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i keep = _mm256_set1_epi16(static_cast<int16_t>(255 - a)),
                take = _mm256_set1_epi16(static_cast<int16_t>(a));
  const __m256i half = _mm256_set1_epi16(127);
  int32_t i = 0;
  for (; i + 32 <= Bytes; i += 32) {
    const __m256i s = Load32(S + i), d = Load32(D + i);
    const __m256i lo = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), take),
                                                         _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), keep)),
                                        half);
    const __m256i hi = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), take),
                                                         _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), keep)),
                                        half);
    Save32(D + i, _mm256_packus_epi16(Div255(lo), Div255(hi)));
  }
  if (i < Bytes) BaselineRowKernels().ConstantBlend(D + i, S + i, Bytes - i, a);
}

}  // namespace

const TRowKernels* AVX2RowKernels() {
  static const TRowKernels set{
      "avx2",        BaselineRowKernels().Store, StoreWordsAVX2, BlendAVX2, AddSaturateAVX2,  SubSaturateAVX2, OrAVX2,
      AlphaOverAVX2, AlphaOverRowsAVX2,          CrossFadeAVX2,  ScaleAVX2, ConstantBlendAVX2};
  return platform::CPUFeatures().AVX2 ? &set : nullptr;
}

#else

const TRowKernels* AVX2RowKernels() { return nullptr; }

#endif

}  // namespace graphics::rows
