// Row kernels: plain loops, the SSE2 forms (16 bytes per step) and the choice between
// them and the AVX2 forms.
#include "graphics/DIBmp/PixelRows.h"

#include "platform/CPUFeatures.h"

// SSE2 is part of every target this builds for; the 32-bit build's compiler default lacks it.
#if defined(__i386__) && !defined(__SSE2__)
#pragma GCC target("sse2")
#endif
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace graphics::rows {

// Byte i holds colour byte i mod Channels, lowest first: 0x112233 with 3 channels gives 33 22 11
// 33 22 11 and so on. As 48 is a multiple of 3 and of 4, the pattern wraps to its start on a pixel
// boundary. Channels must be 1 to 4, since it is a divisor and also sets the shift.
TPattern MakePattern(uint32_t Color, int32_t Channels) {
  TPattern p;
  for (int32_t i = 0; i < kPatternBytes; ++i) p.Bytes[i] = static_cast<uint8_t>(Color >> (8 * (i % Channels)));
  return p;
}

// Keep and the weight in Add sum to 256, so d × Keep + Add is at most 255 × 256 = 65280 and fits
// an unsigned 16-bit lane. With Alpha 64, colour byte 200 and d = 100: Keep 192, Add 12800, and
// (19200 + 12800) div 256 = 125.
TBlendPattern MakeBlendPattern(uint32_t Color, int32_t Channels, int32_t Alpha, int32_t Channel) {
  TBlendPattern p;
  // The clamp keeps 256 − a from going negative and wrapping in the unsigned table. At 256 Keep is
  // 0, and the colour byte comes out exactly.
  const int32_t a = std::clamp(Alpha, 0, 256);
  for (int32_t i = 0; i < kPatternBytes; ++i) {
    const int32_t c = i % Channels;
    const bool moves = Channel < 0 || c == Channel;
    const auto byte = static_cast<uint16_t>((Color >> (8 * c)) & 0xFF);
    // A byte outside the chosen channel gets Keep 256 and Add 0, which returns d unchanged after
    // the shift.
    p.Keep[i] = static_cast<uint16_t>(moves ? 256 - a : 256);
    p.Add[i] = static_cast<uint16_t>(moves ? byte * a : 0);
  }
  return p;
}

namespace {

// ---- plain ----

void StorePlain(uint8_t* D, int32_t Bytes, const TPattern& P) {
  for (int32_t i = 0; i < Bytes; ++i) D[i] = P.Bytes[i % kPatternBytes];
}

void StoreWordsPlain(uint32_t* D, int32_t Count, uint32_t Word) {
  for (int32_t i = 0; i < Count; ++i) D[i] = Word;
}

void BlendPlain(uint8_t* D, int32_t Bytes, const TBlendPattern& P) {
  for (int32_t i = 0; i < Bytes; ++i) {
    const int32_t k = i % kPatternBytes;
    D[i] = static_cast<uint8_t>((D[i] * P.Keep[k] + P.Add[k]) >> 8);
  }
}

// The sum is formed as int and capped before the cast; narrowing first would wrap 200 + 100 to 44
// instead of giving 255.
void AddSaturatePlain(uint8_t* D, int32_t Bytes, const TPattern& P) {
  for (int32_t i = 0; i < Bytes; ++i) D[i] = static_cast<uint8_t>(std::min(255, D[i] + P.Bytes[i % kPatternBytes]));
}

void SubSaturatePlain(uint8_t* D, int32_t Bytes, const TPattern& P) {
  for (int32_t i = 0; i < Bytes; ++i) D[i] = static_cast<uint8_t>(std::max(0, D[i] - P.Bytes[i % kPatternBytes]));
}

void OrPlain(uint8_t* D, int32_t Bytes, const TPattern& P) {
  for (int32_t i = 0; i < Bytes; ++i) D[i] = static_cast<uint8_t>(D[i] | P.Bytes[i % kPatternBytes]);
}

// The reference arithmetic for one pixel, also used for the tail of the SSE2 form. For colour 100,
// alpha 128 and d = 200 it gives 100 + ((201 × 127) div 256) = 100 + 99 = 199.
void AlphaOverPixel(uint8_t* D, const uint8_t* S, int32_t Alpha) {
  uint8_t s[4];
  // Alpha is scaled together with the colours, so the target's share below follows from the faded
  // alpha. From 256 up the source is taken as it is.
  for (int c = 0; c < 4; ++c) s[c] = static_cast<uint8_t>(Alpha < 256 ? (S[c] * Alpha) >> 8 : S[c]);
  // The + 1 makes a transparent source leave d exact: (d + 1) × 255 div 256 = d for every byte.
  // The cap takes effect only when a source colour exceeds its own alpha.
  for (int c = 0; c < 4; ++c) D[c] = static_cast<uint8_t>(std::min(255, s[c] + (((D[c] + 1) * (255 - s[3])) >> 8)));
}

void AlphaOverPlain(uint8_t* D, const uint8_t* S, int32_t Pixels, int32_t Alpha) {
  for (int32_t i = 0; i < Pixels; ++i) AlphaOverPixel(D + 4 * i, S + 4 * i, Alpha);
}

// A row kernel applied to each row of a rectangle.
template <void (*Row)(uint8_t*, const uint8_t*, int32_t, int32_t)>
void EachRow(uint8_t* D, ptrdiff_t DStep, const uint8_t* S, ptrdiff_t SStep, int32_t Pixels, int32_t Rows,
             int32_t Alpha) {
  // The steps are signed, so a negative one walks a rectangle upwards in memory.
  for (int32_t y = 0; y < Rows; ++y, D += DStep, S += SStep) Row(D, S, Pixels, Alpha);
}

void CrossFadeBytes(uint8_t* D, const uint8_t* S, int32_t Bytes, int32_t K) {
  for (int32_t i = 0; i < Bytes; ++i) {
    // The 64-bit product leaves room for a large K. Division, unlike a shift, truncates towards
    // zero, so fades up and down are symmetric: a difference of −5 at K = 128 moves by −2, not −3.
    const int64_t moved = D[i] + (static_cast<int64_t>(S[i] - D[i]) * K) / 256;
    // Above K = 256 the result can pass s and leave the byte range, hence the clamp.
    D[i] = static_cast<uint8_t>(std::clamp<int64_t>(moved, 0, 255));
  }
}

void ScaleBytes(uint8_t* D, int32_t Bytes, uint32_t M) {
  // The cap changes no result: at 65535 any d of 1 or more already reaches 255, and 0 stays 0. It
  // keeps the product within 32 bits and the factor within one 16-bit lane of the vector forms.
  const uint32_t m = std::min<uint32_t>(M, 65535);
  for (int32_t i = 0; i < Bytes; ++i) D[i] = static_cast<uint8_t>(std::min<uint32_t>(255, (D[i] * m) >> 8));
}

void ConstantBlendPlain(uint8_t* D, const uint8_t* S, int32_t Bytes, int32_t Alpha) {
  const int32_t a = std::clamp(Alpha, 0, 255);
  // Adding 127 before dividing by 255 rounds to nearest; s = 200, a = 64, d = 100 gives 32027 div
  // 255 = 125. With a = 0 d stays exact, with a = 255 the result is s.
  for (int32_t i = 0; i < Bytes; ++i) D[i] = static_cast<uint8_t>((S[i] * a + D[i] * (255 - a) + 127) / 255);
}

// ---- SSE2 ----

__m128i Load(const uint8_t* P) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(P)); }
void Save(uint8_t* P, __m128i V) { _mm_storeu_si128(reinterpret_cast<__m128i*>(P), V); }
// An aligned load, which faults on other addresses. It suits the alignas(16) tables of
// TBlendPattern at offsets that are multiples of 8 words; pixel rows go through Load instead.
__m128i Load16(const uint16_t* P) { return _mm_load_si128(reinterpret_cast<const __m128i*>(P)); }

// Applies Op to 16-byte blocks with the pattern block that lines up, Tail to the rest.
template <typename TVector, typename TScalar>
void ForPattern(uint8_t* D, int32_t Bytes, TVector Vector, TScalar Scalar) {
  // D has to start on a pixel boundary, because pattern offset 0 is tied to it. For 70 bytes the
  // blocks use offsets 0, 16, 32 and 0, then bytes 64 to 69 use pattern bytes 16 to 21.
  int32_t i = 0;
  for (int32_t k = 0; i + 16 <= Bytes; i += 16) {
    Vector(D + i, k);
    k = k == kPatternBytes - 16 ? 0 : k + 16;
  }
  for (; i < Bytes; ++i) Scalar(D[i], i % kPatternBytes);
}

void StoreSSE2(uint8_t* D, int32_t Bytes, const TPattern& P) {
  ForPattern(
      D, Bytes, [&](uint8_t* d, int32_t k) { std::memcpy(d, P.Bytes + k, 16); },
      [&](uint8_t& d, int32_t k) { d = P.Bytes[k]; });
}

void StoreWordsSSE2(uint32_t* D, int32_t Count, uint32_t Word) { std::fill_n(D, Count, Word); }

void BlendSSE2(uint8_t* D, int32_t Bytes, const TBlendPattern& P) {
  const __m128i zero = _mm_setzero_si128();
  ForPattern(
      D, Bytes,
      [&](uint8_t* d, int32_t k) {
        const __m128i v = Load(d);
        __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
        // The low 16 bits of the product are all of it, and the sum stays within 65280. The shift
        // must be the logical one, since lanes from 32768 up would count as negative in an
        // arithmetic shift.
        lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(lo, Load16(P.Keep + k)), Load16(P.Add + k)), 8);
        hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(hi, Load16(P.Keep + k + 8)), Load16(P.Add + k + 8)), 8);
        Save(d, _mm_packus_epi16(lo, hi));
      },
      [&](uint8_t& d, int32_t k) { d = static_cast<uint8_t>((d * P.Keep[k] + P.Add[k]) >> 8); });
}

void AddSaturateSSE2(uint8_t* D, int32_t Bytes, const TPattern& P) {
  ForPattern(
      D, Bytes, [&](uint8_t* d, int32_t k) { Save(d, _mm_adds_epu8(Load(d), Load(P.Bytes + k))); },
      [&](uint8_t& d, int32_t k) { d = static_cast<uint8_t>(std::min(255, d + P.Bytes[k])); });
}

void SubSaturateSSE2(uint8_t* D, int32_t Bytes, const TPattern& P) {
  ForPattern(
      D, Bytes, [&](uint8_t* d, int32_t k) { Save(d, _mm_subs_epu8(Load(d), Load(P.Bytes + k))); },
      [&](uint8_t& d, int32_t k) { d = static_cast<uint8_t>(std::max(0, d - P.Bytes[k])); });
}

void OrSSE2(uint8_t* D, int32_t Bytes, const TPattern& P) {
  ForPattern(
      D, Bytes, [&](uint8_t* d, int32_t k) { Save(d, _mm_or_si128(Load(d), Load(P.Bytes + k))); },
      [&](uint8_t& d, int32_t k) { d = static_cast<uint8_t>(d | P.Bytes[k]); });
}

// s + ((d + 1) × (255 − sA)) div 256 on 16-bit lanes of two pixels.
__m128i Over16(__m128i S, __m128i D) {
  // Selector 0xFF copies lane 3 of each half, the pixel's alpha, over all four lanes of that
  // pixel. S must already be scaled, so that the inverse matches the faded alpha.
  const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(S, 0xFF), 0xFF);
  const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
  const __m128i kept = _mm_srli_epi16(_mm_mullo_epi16(_mm_add_epi16(D, _mm_set1_epi16(1)), inverse), 8);
  return _mm_add_epi16(S, kept);
}

void AlphaOverSSE2(uint8_t* D, const uint8_t* S, int32_t Pixels, int32_t Alpha) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i scale = _mm_set1_epi16(static_cast<int16_t>(std::min(Alpha, 256)));
  const bool scaled = Alpha < 256;
  int32_t i = 0;
  const __m128i opaque = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
  for (; i + 4 <= Pixels; i += 4) {
    const __m128i s = Load(S + 4 * i);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(s, zero)) == 0xFFFF) continue;  // all transparent: d stays
    // Valid only unscaled: a factor below 256 lowers the alpha of an opaque pixel, so the target
    // would still show through.
    if (!scaled && _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, opaque), opaque)) == 0xFFFF) {
      Save(D + 4 * i, s);  // all opaque: d := s
      continue;
    }
    const __m128i d = Load(D + 4 * i);
    __m128i slo = _mm_unpacklo_epi8(s, zero), shi = _mm_unpackhi_epi8(s, zero);
    if (scaled) {
      slo = _mm_srli_epi16(_mm_mullo_epi16(slo, scale), 8);
      shi = _mm_srli_epi16(_mm_mullo_epi16(shi, scale), 8);
    }
    const __m128i lo = Over16(slo, _mm_unpacklo_epi8(d, zero));
    const __m128i hi = Over16(shi, _mm_unpackhi_epi8(d, zero));
    // Lanes can reach 255 + 255 = 510; the saturating pack does the job of the plain form's min.
    Save(D + 4 * i, _mm_packus_epi16(lo, hi));
  }
  for (; i < Pixels; ++i) AlphaOverPixel(D + 4 * i, S + 4 * i, Alpha);
}

// The division by 255 on 16-bit lanes, exact for x up to 65534: (x + 1 + x div 256) div 256.
__m128i Div255(__m128i X) {
  // The callers' sums are at most 65152, for which x + 1 + x div 256 is 65407 and still fits the
  // lane; the result is 255, as with a true division.
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(X, _mm_set1_epi16(1)), _mm_srli_epi16(X, 8)), 8);
}

void ConstantBlendSSE2(uint8_t* D, const uint8_t* S, int32_t Bytes, int32_t Alpha) {
  const int32_t a = std::clamp(Alpha, 0, 255);
  const __m128i zero = _mm_setzero_si128();
  const __m128i keep = _mm_set1_epi16(static_cast<int16_t>(255 - a)), take = _mm_set1_epi16(static_cast<int16_t>(a));
  const __m128i half = _mm_set1_epi16(127);
  int32_t i = 0;
  for (; i + 16 <= Bytes; i += 16) {
    const __m128i s = Load(S + i), d = Load(D + i);
    // At most 255 × 255 + 127: every sum fits 16 unsigned bits.
    const __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), take),
                                                   _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), keep)),
                                     half);
    const __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), take),
                                                   _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), keep)),
                                     half);
    Save(D + i, _mm_packus_epi16(Div255(lo), Div255(hi)));
  }
  // Finishes the fewer than 16 bytes left, or a whole short row, with the same formula, so a
  // byte's result does not depend on its place in the row.
  ConstantBlendPlain(D + i, S + i, Bytes - i, a);
}

void CrossFadeSSE2(uint8_t* D, const uint8_t* S, int32_t Bytes, int32_t K) {
  int32_t i = 0;
  // The limit keeps 255 × K within 65280, inside a 16-bit lane. For a larger K i stays 0, and the
  // byte loop with its wide product takes the whole row.
  if (K <= 256) {
    // |s − d| × K div 256 moved towards s: the division truncates towards zero.
    const __m128i zero = _mm_setzero_si128();
    const __m128i k = _mm_set1_epi16(static_cast<int16_t>(K));
    for (; i + 16 <= Bytes; i += 16) {
      const __m128i s = Load(S + i), d = Load(D + i);
      // Saturating subtraction leaves at least one of the two at zero in each byte, so their OR is
      // |s − d| and the nonzero one tells the direction.
      const __m128i up = _mm_subs_epu8(s, d), down = _mm_subs_epu8(d, s);
      const __m128i diff = _mm_or_si128(up, down);
      const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(diff, zero), k), 8);
      const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(diff, zero), k), 8);
      const __m128i q = _mm_packus_epi16(lo, hi);
      const __m128i qUp = _mm_andnot_si128(_mm_cmpeq_epi8(up, zero), q);
      const __m128i qDown = _mm_andnot_si128(_mm_cmpeq_epi8(down, zero), q);
      // For d = 200, s = 100 and K = 64, down is 100 and q is 25, giving 175. Since q never
      // exceeds |s − d|, these wrapping operations cannot leave the byte range.
      Save(D + i, _mm_sub_epi8(_mm_add_epi8(d, qUp), qDown));
    }
  }
  CrossFadeBytes(D + i, S + i, Bytes - i, K);
}

void ScaleSSE2(uint8_t* D, int32_t Bytes, uint32_t M) {
  const uint32_t m = std::min<uint32_t>(M, 65535);
  const __m128i zero = _mm_setzero_si128();
  const __m128i factor = _mm_set1_epi16(static_cast<int16_t>(static_cast<uint16_t>(m)));
  const __m128i top = _mm_set1_epi16(255);
  const auto scale16 = [&](__m128i v) {
    // (d × 256) × m div 65536 = d × m div 256, then at most 255.
    const __m128i x = _mm_mulhi_epu16(_mm_slli_epi16(v, 8), factor);
    // x − max(0, x − 255) is min(x, 255). It has to come before the pack, which reads lanes as
    // signed and would turn 32768 and up into 0. For d = 200 and m = 512, x is 400 and 400 − 145 =
    // 255.
    return _mm_sub_epi16(x, _mm_subs_epu16(x, top));
  };
  int32_t i = 0;
  for (; i + 16 <= Bytes; i += 16) {
    const __m128i v = Load(D + i);
    Save(D + i, _mm_packus_epi16(scale16(_mm_unpacklo_epi8(v, zero)), scale16(_mm_unpackhi_epi8(v, zero))));
  }
  ScaleBytes(D + i, Bytes - i, m);
}

// The entries are matched to TRowKernels by position. Several fields share a signature, such as
// AddSaturate, SubSaturate and Or, so a swapped pair would still compile.
const TRowKernels PlainRows{
    "plain", StorePlain,     StoreWordsPlain,         BlendPlain,     AddSaturatePlain, SubSaturatePlain,
    OrPlain, AlphaOverPlain, EachRow<AlphaOverPlain>, CrossFadeBytes, ScaleBytes,       ConstantBlendPlain};
const TRowKernels SSE2Rows{
    "sse2", StoreSSE2,     StoreWordsSSE2,         BlendSSE2,     AddSaturateSSE2, SubSaturateSSE2,
    OrSSE2, AlphaOverSSE2, EachRow<AlphaOverSSE2>, CrossFadeSSE2, ScaleSSE2,       ConstantBlendSSE2};

const TRowKernels* SSE2RowKernels() { return platform::CPUFeatures().SSE2 ? &SSE2Rows : nullptr; }

// Tries the widest set first; the plain one needs no processor feature, so there is always a
// result.
const TRowKernels& Choose() {
  if (const TRowKernels* avx2 = AVX2RowKernels()) return *avx2;
  if (const TRowKernels* sse2 = SSE2RowKernels()) return *sse2;
  return PlainRows;
}

}  // namespace

// At most three entries are written, which is MaxRowKernelSets; a further set needs that constant
// raised. Entries from the returned count on are left untouched.
int32_t AvailableRowKernels(const TRowKernels* (&Sets)[MaxRowKernelSets]) {
  int32_t count = 0;
  Sets[count++] = &PlainRows;
  if (const TRowKernels* sse2 = SSE2RowKernels()) Sets[count++] = sse2;
  if (const TRowKernels* avx2 = AVX2RowKernels()) Sets[count++] = avx2;
  return count;
}

// Must not go through AVX2RowKernels or ChosenRowKernels: the AVX2 table calls this function while
// its own static is being initialised, and would be entered again.
const TRowKernels& BaselineRowKernels() {
  const TRowKernels* sse2 = SSE2RowKernels();
  return sse2 ? *sse2 : PlainRows;
}

const TRowKernels& ChosenRowKernels() {
  // The function-local static makes the choice once, even when several threads arrive together;
  // later calls just return the reference.
  static const TRowKernels& chosen = Choose();
  return chosen;
}

void Store(uint8_t* D, int32_t Bytes, const TPattern& P) { ChosenRowKernels().Store(D, Bytes, P); }
void StoreWords(uint32_t* D, int32_t Count, uint32_t Word) { ChosenRowKernels().StoreWords(D, Count, Word); }
void Blend(uint8_t* D, int32_t Bytes, const TBlendPattern& P) { ChosenRowKernels().Blend(D, Bytes, P); }
void AddSaturate(uint8_t* D, int32_t Bytes, const TPattern& P) { ChosenRowKernels().AddSaturate(D, Bytes, P); }
void SubSaturate(uint8_t* D, int32_t Bytes, const TPattern& P) { ChosenRowKernels().SubSaturate(D, Bytes, P); }
void Or(uint8_t* D, int32_t Bytes, const TPattern& P) { ChosenRowKernels().Or(D, Bytes, P); }
void AlphaOver(uint8_t* D, const uint8_t* S, int32_t Pixels, int32_t Alpha) {
  ChosenRowKernels().AlphaOver(D, S, Pixels, Alpha);
}
void AlphaOverRows(uint8_t* D, ptrdiff_t DStep, const uint8_t* S, ptrdiff_t SStep, int32_t Pixels, int32_t Rows,
                   int32_t Alpha) {
  ChosenRowKernels().AlphaOverRows(D, DStep, S, SStep, Pixels, Rows, Alpha);
}
void CrossFade(uint8_t* D, const uint8_t* S, int32_t Bytes, int32_t K) { ChosenRowKernels().CrossFade(D, S, Bytes, K); }
void Scale(uint8_t* D, int32_t Bytes, uint32_t M) { ChosenRowKernels().Scale(D, Bytes, M); }
void ConstantBlend(uint8_t* D, const uint8_t* S, int32_t Bytes, int32_t Alpha) {
  ChosenRowKernels().ConstantBlend(D, S, Bytes, Alpha);
}

// Alpha itself is kept. Colour 200 with alpha 128 becomes 25727 div 255 = 100; alpha 255 changes
// nothing and alpha 0 clears the colour. Running it twice over the same pixels would multiply by
// alpha twice.
void Premultiply(uint8_t* D, int32_t Pixels) {
  for (int32_t i = 0; i < Pixels; ++i, D += 4) {
    const uint32_t a = D[3];
    for (int c = 0; c < 3; ++c) D[c] = static_cast<uint8_t>((D[c] * a + 127) / 255);
  }
}

// The product of two bytes is exact in a double, and nearbyint follows the current rounding mode,
// by default ties to even: 100 × 5 with Shift 3 is 62.5 and gives 62. The cap comes before the
// cast, since a small Shift can leave values far above 255.
void MulScaled(uint8_t* D, int32_t Bytes, const TPattern& Multiplier, int32_t Shift) {
  for (int32_t i = 0; i < Bytes; ++i) {
    const double v =
        std::nearbyint(std::ldexp(static_cast<double>(D[i] * Multiplier.Bytes[i % kPatternBytes]), -Shift));
    D[i] = static_cast<uint8_t>(std::min(255.0, v));
  }
}

}  // namespace graphics::rows
