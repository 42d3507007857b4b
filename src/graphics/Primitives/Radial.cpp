// Software primitives: discs, rings, sectors, glows and radial fills, computed row by
// row with the signal library's vector routines and drawn through BlendProc.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "graphics/DIBmp.h"
#include "graphics/Primitives.h"
#include "graphics/Primitives/RowBlend.h"
#include "graphics/Primitives/RowMath.h"

namespace graphics {

const uint8_t DitherTable[16] = {32, 36, 40, 44, 0, 4, 8, 12, 48, 52, 56, 60, 16, 20, 24, 28};

namespace {

using rows::TScratch;
constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

int32_t RoundI(float X) { return static_cast<int32_t>(std::nearbyint(X)); }

// The box a disc of radius R round (CX, CY) covers, right and bottom exclusive.
TRect DiscBox(float CX, float CY, float R) {
  const float r = R + 0.5f;
  return {RoundI(CX - r) + 1, RoundI(CY - r) + 1, RoundI(CX + r), RoundI(CY + r)};
}

using rows::BlendRow;

// dx² of the pixels X0 .. X0 + N − 1 from CX.
void SquaredOffsets(float* D, int32_t X0, int32_t N, float CX) {
  rows::Slope(D, N, static_cast<double>(X0) - CX, 1);
  rows::Sqr(D, N);
}

// The disc rule clamp((R² − d²) / (2 R Soft), 0, 1) × Scale for d² = Dx2 + Dy2.
void DiscRule(const float* Dx2, float Dy2, float R, float Soft, float Scale, float* Out, int32_t N) {
  const float k = Scale / (2 * R * Soft);
  rows::MulC(Dx2, -k, Out, N);
  rows::AddC((R * R - Dy2) * k, Out, N);
  rows::Clamp(Out, N, 0, Scale);
}

// Disc or ring coverage × Scale (Inner ≤ 0: a disc).
void RingRule(const float* Dx2, float Dy2, float Outer, float Inner, float Soft, float Scale, float* Out, float* Tmp,
              int32_t N) {
  DiscRule(Dx2, Dy2, Outer, Soft, Scale, Out, N);
  if (Inner > 0) {
    DiscRule(Dx2, Dy2, Inner, Soft, Scale, Tmp, N);
    rows::Sub(Tmp, Out, N);
  }
}

float InnerRadius(float Width, float Radius) {
  if (Width <= 1) return 0;
  return std::max(Radius - (Width - 1), 1.0f / 1024);
}

// d = √(dx² + dy²) for the row.
void Distances(const float* Dx2, float Dy2, float* Out, int32_t N) {
  rows::Copy(Dx2, Out, N);
  rows::AddC(Dy2, Out, N);
  rows::Sqrt(Out, N);
}

// The row scheme of the radial primitives: Box clipped, scratch rows made once (row 0
// holding dx² of the box's columns), and per row Coverage(s, x0, y, dy, n) leaving the
// row's alphas in s.Ints, which are blended.
template <class TCoverage>
void RadialRows(TDIB& D, TRect Box, float CX, float CY, int32_t Rows, int32_t Multiple, uint32_t Color,
                TCoverage Coverage) {
  if (!D.ClipToRect(Box)) return;
  D.BeginWrite();
  const int32_t n = Box.Width();
  TScratch s(Rows, n, Multiple);
  SquaredOffsets(s.Row(0), Box.Left, n, CX);
  for (int32_t y = Box.Top; y < Box.Bottom; ++y) {
    Coverage(s, Box.Left, y, static_cast<float>(y) - CY, n);
    BlendRow(D, Box.Left, y, s.Ints.data(), n, Color);
  }
}

// Within Disc, the box of the ring sector from Start through Sweep between the radii (and a
// pixel round it): no pixel outside has coverage, and each pixel's coverage is its own.
TRect SectorBox(const TRect& Disc, float CX, float CY, float Inner, float Outer, float Start, float Sweep,
                float YSign) {
  if (!(Sweep < kTwoPi)) return Disc;
  const double inner = std::max(Inner, 0.0f);
  double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
  const auto add = [&](double A, double R) {
    const double x = CX + R * std::cos(A), y = CY + YSign * R * std::sin(A);
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  };
  const double a = Start, b = static_cast<double>(Start) + Sweep;
  for (const double at : {a, b}) add(at, inner), add(at, Outer);
  constexpr double quarter = std::numbers::pi / 2;
  for (double q = std::ceil(a / quarter) * quarter; q <= b; q += quarter) add(q, Outer);
  const TRect box{static_cast<int32_t>(std::floor(x0)) - 1, static_cast<int32_t>(std::floor(y0)) - 1,
                  static_cast<int32_t>(std::ceil(x1)) + 2, static_cast<int32_t>(std::ceil(y1)) + 2};
  return {std::max(box.Left, Disc.Left), std::max(box.Top, Disc.Top), std::min(box.Right, Disc.Right),
          std::min(box.Bottom, Disc.Bottom)};
}

int32_t DitherStart(const TDIB& D, int32_t X0, int32_t Y) {
  const int32_t k = (X0 - D.PatternOriginX) * 4 + (Y - D.PatternOriginY) * 7;
  return ((k % 16) + 16) % 16;
}

// A primitive's alphas depend only on its kind, its arguments but the colour, and its box:
// the shapes a control draws again in each frame (a knob's cap, glows) keep theirs here.
struct TCoverage {
  int32_t Kind = -1;
  float Args[10] = {};
  TRect Box{0, 0, 0, 0};
  std::vector<int32_t> Alphas;
};

class TCoverageCache {
 public:
  // The kept alphas of the call, or a slot to fill (Alphas sized, Kind −1 until Keep).
  TCoverage& Find(int32_t Kind, std::initializer_list<float> Args, const TRect& Box, bool& Found) {
    float args[10] = {};
    std::copy(Args.begin(), Args.end(), args);
    for (TCoverage& c : FSlots)
      if (c.Kind == Kind && c.Box == Box && std::equal(std::begin(args), std::end(args), std::begin(c.Args))) {
        Found = true;
        return c;
      }
    Found = false;
    TCoverage& slot = FSlots[FNext];
    FNext = (FNext + 1) % kSlots;
    slot.Kind = -1;
    std::copy(std::begin(args), std::end(args), slot.Args);
    slot.Box = Box;
    slot.Alphas.assign(static_cast<size_t>(Box.Width()) * static_cast<size_t>(Box.Height()), 0);
    FPending = Kind;
    return slot;
  }
  void Keep(TCoverage& Slot) { Slot.Kind = FPending; }

 private:
  static constexpr size_t kSlots = 64;
  TCoverage FSlots[kSlots];
  size_t FNext = 0;
  int32_t FPending = -1;
};

TCoverageCache& Coverages() {
  thread_local TCoverageCache cache;
  return cache;
}

// Blends the kept alphas of Kind(Args) over Box, or computes them with Rows(Alphas) first
// (a row after another, from the box's top).
template <class TRows>
void KeptRows(TDIB& D, int32_t Kind, std::initializer_list<float> Args, const TRect& Box, uint32_t Color, TRows Rows) {
  bool found = false;
  TCoverage& c = Coverages().Find(Kind, Args, Box, found);
  if (!found) {
    Rows(c.Alphas.data());
    Coverages().Keep(c);
  }
  const auto n = static_cast<size_t>(Box.Width());
  for (int32_t y = Box.Top; y < Box.Bottom; ++y)
    BlendRow(D, Box.Left, y, c.Alphas.data() + static_cast<size_t>(y - Box.Top) * n, Box.Width(), Color);
}

}  // namespace

void TDIB::AADisc(uint32_t Color, float CX, float CY, float AWidth, float Radius, float Alpha) {
  if (!(Radius > 0) || !(Alpha > 0)) return;
  if ((Radius > 16 && AWidth == 0) || (Radius > 24 && AWidth * 1.25f > Radius)) {
    AADiscSpans(Color, CX, CY, AWidth, Radius, Alpha);
    return;
  }
  const float inner = InnerRadius(AWidth, Radius), scale = Alpha * 256;
  TRect box = DiscBox(CX, CY, Radius);
  if (!ClipToRect(box)) return;
  BeginWrite();
  KeptRows(*this, 0, {CX, CY, AWidth, Radius, Alpha}, box, Color, [&](int32_t* Alphas) {
    const int32_t n = box.Width();
    TScratch s(3, n, 8);
    SquaredOffsets(s.Row(0), box.Left, n, CX);
    for (int32_t y = box.Top; y < box.Bottom; ++y, Alphas += n) {
      const float dy = static_cast<float>(y) - CY;
      RingRule(s.Row(0), dy * dy, Radius, inner, 1, scale, s.Row(1), s.Row(2), n);
      rows::ToInt(s.Row(1), Alphas, n);
    }
  });
}

void TDIB::AADiscSpans(uint32_t Color, float CX, float CY, float AWidth, float Radius, float Alpha) {
  if (!(Radius > 0) || !(Alpha > 0)) return;
  TRect box = DiscBox(CX, CY, Radius);
  if (!ClipToRect(box)) return;
  BeginWrite();
  KeptRows(*this, 1, {CX, CY, AWidth, Radius, Alpha}, box, Color, [&](int32_t* Alphas) {
    const int32_t n = box.Width();
    TScratch s(3, n, 8);
    float *dx2 = s.Row(0), *cover = s.Row(1), *tmp = s.Row(2);
    const float inner = InnerRadius(AWidth, Radius), scale = Alpha * 256;
    // The value of a fully covered pixel, exactly as the row rule gives it.
    float one = scale;
    int32_t full = 0;
    rows::ToInt(&one, &full, 1);
    // Pixels within these distances are surely inside (full), surely in the hole (none)
    // or surely clear of the inner edge; the margin keeps rounding on the safe side.
    constexpr double margin = 0.05;
    const double r = Radius, ri = inner;
    enum TClass { kCompute, kFull, kNone };
    for (int32_t y = box.Top; y < box.Bottom; ++y, Alphas += n) {
      const float dy = static_cast<float>(y) - CY;
      const double dy2 = static_cast<double>(dy) * dy;
      const double qFull = r * r - 2 * r - dy2, qHole = ri * ri - 2 * ri - dy2, qInner = ri * ri - dy2;
      const double aFull = qFull > 0 ? std::sqrt(qFull) - margin : -1;
      const double aHole = inner > 0 && qHole > 0 ? std::sqrt(qHole) - margin : -1;
      const double aInner = inner > 0 && qInner > 0 ? std::sqrt(qInner) + margin : -1;
      auto classify = [&](int32_t x) {
        const double d = std::fabs(x - static_cast<double>(CX));
        if (d <= aHole) return kNone;
        if (d <= aFull && d >= aInner) return kFull;
        return kCompute;
      };
      // A pixel left at none keeps its colour, as one never blended.
      for (int32_t x = box.Left; x < box.Right;) {
        const TClass c = classify(x);
        int32_t end = x + 1;
        while (end < box.Right && classify(end) == c) ++end;
        const int32_t len = end - x;
        int32_t* at = Alphas + (x - box.Left);
        if (c == kFull) {
          std::fill(at, at + len, full);
        } else if (c == kCompute) {
          SquaredOffsets(dx2, x, len, CX);
          RingRule(dx2, static_cast<float>(dy2), Radius, inner, 1, scale, cover, tmp, len);
          rows::ToInt(cover, at, len);
        }
        x = end;
      }
    }
  });
}

void TDIB::AASector(uint32_t Color, uint32_t Flags, float CX, float CY, float InnerRadius, float OuterRadius,
                    float Alpha, float Feather, float StartAngle, float Sweep, float TailAlpha, float EdgeSoftness) {
  if (!(OuterRadius > 0) || !(Alpha > 0) || !(Sweep > 0)) return;
  const float soft = 1 + std::max(EdgeSoftness, 0.0f);
  const bool whole = Sweep >= kTwoPi && !(Flags & SF_Tail);
  const float ySign = (Flags & SF_Clockwise) ? 1.0f : -1.0f;  // mathematical angles have y up
  const TRect disc = DiscBox(CX, CY, OuterRadius);
  RadialRows(*this, whole ? disc : SectorBox(disc, CX, CY, InnerRadius - soft, OuterRadius, StartAngle, Sweep, ySign),
             CX, CY, 6, 4, Color, [&](TScratch& s, int32_t X0, int32_t, float Dy, int32_t N) {
               float *cover = s.Row(1), *tmp = s.Row(2), *xs = s.Row(3), *angle = s.Row(4), *dx2 = s.Row(5);
               RingRule(s.Row(0), Dy * Dy, OuterRadius, InnerRadius, soft, Alpha * 256, cover, tmp, N);
               if (!whole) {
                 // Angles only of the pixels the ring covers (the rest stay at none), gathered
                 // into one run: each pixel's angle and distance are its own.
                 int32_t m = 0;
                 for (int32_t i = 0; i < N; ++i)
                   if (cover[i] != 0) {
                     s.Ints[static_cast<size_t>(m)] = i;
                     xs[m] = static_cast<float>(static_cast<double>(X0) - CX + 1.0 * i);
                     dx2[m++] = s.Row(0)[i];
                   }
                 rows::Set(ySign * Dy, tmp, m);
                 rows::Atan2(tmp, xs, angle, m);
                 // Distances along the arc, for the feathered ends.
                 Distances(dx2, Dy * Dy, tmp, m);
                 for (int32_t j = 0; j < m; ++j) {
                   const auto i = static_cast<size_t>(s.Ints[static_cast<size_t>(j)]);
                   float a = angle[j] - StartAngle;
                   a -= kTwoPi * std::floor(a / kTwoPi);
                   float f = 0;
                   if (a <= Sweep) {
                     f = Feather > 0 ? std::min(1.0f, std::min(a, Sweep - a) * tmp[j] / Feather) : 1.0f;
                     if (Flags & SF_Tail) f *= TailAlpha + (1 - TailAlpha) * a / Sweep;
                   }
                   cover[i] *= f;
                 }
               }
               rows::ToInt(cover, s.Ints.data(), N);
             });
}

namespace {

// The glow's alpha × Scale for one row: (exp(−F ρ²) − e^−F) / (1 − e^−F), none beyond R.
void GlowRule(const float* Dx2, float Dy2, float Radius, float Falloff, float Scale, float* Out, int32_t N) {
  const float f = std::max(Falloff, 1e-3f), e = std::exp(-f);
  rows::Copy(Dx2, Out, N);
  rows::AddC(Dy2, Out, N);
  rows::MulC(-f / (Radius * Radius), Out, N);
  rows::Exp(Out, N);
  rows::AddC(-e, Out, N);
  rows::MulC(Scale / (1 - e), Out, N);
  rows::Clamp(Out, N, 0, Scale);
}

TRect GlowBox(float CX, float CY, float R) {
  return {static_cast<int32_t>(std::ceil(CX - R)), static_cast<int32_t>(std::ceil(CY - R)),
          static_cast<int32_t>(std::floor(CX + R)) + 1, static_cast<int32_t>(std::floor(CY + R)) + 1};
}

}  // namespace

void TDIB::Glow(uint32_t Color, float CX, float CY, float Radius, float Falloff, float Alpha) {
  if (!(Radius > 0) || !(Alpha > 0)) return;
  TRect box = GlowBox(CX, CY, Radius);
  if (!ClipToRect(box)) return;
  BeginWrite();
  KeptRows(*this, 2, {CX, CY, Radius, Falloff, Alpha}, box, Color, [&](int32_t* Alphas) {
    const int32_t n = box.Width();
    TScratch s(2, n, 4);
    const float* dx2 = s.Row(0);
    SquaredOffsets(s.Row(0), box.Left, n, CX);
    // Beyond the radius the rule gives none: each row computes only the pixels within it
    // (with a margin that rounding cannot cross), each the same as in a whole row.
    const double reach = static_cast<double>(Radius) * Radius * 1.001;
    for (int32_t y = box.Top; y < box.Bottom; ++y, Alphas += n) {
      const float dy = static_cast<float>(y) - CY;
      const double dy2 = static_cast<double>(dy) * dy;
      int32_t i0 = 0, i1 = n;
      while (i0 < i1 && dx2[i0] + dy2 > reach) ++i0;
      while (i1 > i0 && dx2[i1 - 1] + dy2 > reach) --i1;
      if (i0 == i1) continue;
      GlowRule(dx2 + i0, dy * dy, Radius, Falloff, Alpha * 256, s.Row(1), i1 - i0);
      rows::ToInt(s.Row(1), Alphas + i0, i1 - i0);
    }
  });
}

void TDIB::DitheredGlow(uint32_t Color, float CX, float CY, float Radius, float Falloff, float Alpha) {
  if (!(Radius > 0) || !(Alpha > 0)) return;
  RadialRows(*this, GlowBox(CX, CY, Radius), CX, CY, 2, 4, Color,
             [&](TScratch& s, int32_t X0, int32_t Y, float Dy, int32_t N) {
               GlowRule(s.Row(0), Dy * Dy, Radius, Falloff, Alpha * 256 * 64, s.Row(1), N);
               int32_t* a = s.Ints.data();
               rows::ToInt(s.Row(1), a, N);
               // Alpha in 1/64 steps, the remainder spread by the ordered dither.
               const int32_t k = DitherStart(*this, X0, Y);
               for (int32_t i = 0; i < N; ++i) a[i] = (a[i] + DitherTable[(k + 4 * i) & 15]) >> 6;
             });
}

void TDIB::RadialFill(uint32_t Color, float CX, float CY, float InnerRadius, float OuterRadius, float InnerAlpha,
                      float OuterAlpha) {
  if (!(OuterRadius > 0)) return;
  const float span = std::max(OuterRadius - InnerRadius, 1e-6f);
  RadialRows(*this, DiscBox(CX, CY, OuterRadius), CX, CY, 3, 4, Color,
             [&](TScratch& s, int32_t, int32_t, float Dy, int32_t N) {
               float *edge = s.Row(1), *ramp = s.Row(2);
               DiscRule(s.Row(0), Dy * Dy, OuterRadius, 1, 1, edge, N);
               Distances(s.Row(0), Dy * Dy, ramp, N);
               rows::AddC(-InnerRadius, ramp, N);
               rows::MulC(1 / span, ramp, N);
               rows::Clamp(ramp, N, 0, 1);
               rows::MulC(OuterAlpha - InnerAlpha, ramp, N);
               rows::AddC(InnerAlpha, ramp, N);
               rows::Mul(edge, ramp, N);
               rows::MulC(256, ramp, N);
               rows::Clamp(ramp, N, 0, 256);
               rows::ToInt(ramp, s.Ints.data(), N);
             });
}

namespace {

// From this level on every byte but 0 becomes 255, and below 0 every byte becomes 0, so
// levels are held between the two: b × level then stays within 32 bits.
constexpr int32_t FullLevel = 255 * 16384;

// ((b × I64 / 256) + d) / 64, floored: the same as (b × I64 + 256 d) / 16384.
inline uint8_t LightByte(uint8_t B, int32_t Level, int32_t Dither256) {
  return static_cast<uint8_t>(std::clamp((B * Level + Dither256) >> 14, 0, 255));
}

// The same for levels below 2^16 in 16-bit steps: (b × high + (b × low) / 256 + d) / 64.
inline uint8_t LightByte16(uint8_t B, uint16_t High, uint16_t Low, uint16_t Dither) {
  const auto v = static_cast<uint16_t>(static_cast<uint16_t>(B * High) +
                                       static_cast<uint16_t>(static_cast<uint16_t>(B * Low) >> 8) + Dither);
  return static_cast<uint8_t>(std::min<uint16_t>(static_cast<uint16_t>(v >> 6), 255));
}

// LightByte16 over eight bytes at a time, in the same 16-bit wrapping steps (the pack's
// saturation is the clamp to 255); returns how many bytes it did.
int32_t LightBytes16(uint8_t* P, const uint16_t* High, const uint16_t* Low, const uint16_t* Dither, int32_t Count) {
  const __m128i zero = _mm_setzero_si128();
  const auto load = [](const uint16_t* At) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(At)); };
  int32_t j = 0;
  for (; j + 8 <= Count; j += 8) {
    const __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(P + j)), zero);
    const __m128i low = _mm_srli_epi16(_mm_mullo_epi16(b, load(Low + j)), 8);
    const __m128i v = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(b, load(High + j)), low), load(Dither + j));
    const __m128i top = _mm_srli_epi16(v, 6);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(P + j), _mm_packus_epi16(top, top));
  }
  return j;
}

}  // namespace

void Spotlight(TDIB* Surface, const TRect& Rect, uint32_t Color, float CX, float CY, float Radius, float Aspect,
               float Lightness) {
  TRect r = Rect;
  if (!Surface || Surface->BitCount != 32 || !(Radius > 0) || Aspect == 0 || !Surface->ClipToRect(r)) return;
  Surface->BeginWrite();
  const int32_t n = r.Width();
  TScratch s(1, n, 4);
  float* light = s.Row(0);
  int32_t* level = s.Ints.data();
  std::vector<int32_t> levels(static_cast<size_t>(s.Size) * 4);
  // The dither table repeated along a row, from any starting entry.
  std::vector<int32_t> repeated(static_cast<size_t>(s.Size) * 4 + 16);
  std::vector<uint16_t> repeated16(repeated.size()), high(levels.size()), low(levels.size());
  for (size_t j = 0; j < repeated.size(); ++j) {
    repeated[j] = DitherTable[j & 15] * 256;
    repeated16[j] = DitherTable[j & 15];
  }
  const float a = static_cast<float>(Color >> 24);
  // I × 64 = 64 (A + 256 L) − 64 × 256 L ρ, ρ the distance over the radius; kept in whole
  // 1/64 steps toward zero.
  const float base = 64 * (a + 256 * Lightness), slope = -64 * 256 * Lightness / Radius;
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    const float dy = (static_cast<float>(y) - CY) / Aspect;
    SquaredOffsets(light, r.Left, n, CX);
    rows::AddC(dy * dy, light, n);
    rows::Sqrt(light, n);
    rows::MulC(slope, light, n);
    rows::AddC(base, light, n);
    rows::Truncate(light, level, n);
    // The row's dither from its first pixel: byte j takes entry k + j.
    const int32_t k = DitherStart(*Surface, r.Left, y);
    uint8_t* p = Surface->PixelPtr(r.Left, y);
    int32_t top = 0;
    for (int32_t i = 0; i < n; ++i) {
      level[i] = std::clamp(level[i], 0, FullLevel);
      top = std::max(top, level[i]);
    }
    if (top < 65536) {
      // Levels of 16 bits: b × I64 = b × high × 256 + b × low, each part within 16 bits.
      for (int32_t i = 0; i < n; ++i) {
        const int32_t l = level[i];
        for (int c = 0; c < 4; ++c) {
          high[static_cast<size_t>(4 * i + c)] = static_cast<uint16_t>(l >> 8);
          low[static_cast<size_t>(4 * i + c)] = static_cast<uint16_t>(l & 255);
        }
      }
      const uint16_t* d = repeated16.data() + k;
      const int32_t j = LightBytes16(p, high.data(), low.data(), d, 4 * n);
      for (int32_t i = j; i < 4 * n; ++i)
        p[i] = LightByte16(p[i], high[static_cast<size_t>(i)], low[static_cast<size_t>(i)], d[i]);
      continue;
    }
    for (int32_t i = 0; i < n; ++i)
      for (int c = 0; c < 4; ++c) levels[static_cast<size_t>(4 * i + c)] = level[i];
    const int32_t* dither = repeated.data() + k;
    for (int32_t j = 0; j < 4 * n; ++j) p[j] = LightByte(p[j], levels[static_cast<size_t>(j)], dither[j]);
  }
}

}  // namespace graphics
