/*
 * Blends text cover into premultiplied ARGB pixels, either through a mask or glyph by glyph. On
 * the mask path, glyphs and filled rectangles are gathered in target coordinates; DrawFiltered
 * then softens the cover, draws a shadow or glow layer where the filter has one, and puts the text
 * on top. Plain filters can skip the mask and use CompositeGlyph. Both paths take their source
 * pixels from SourceTable and blend them in CompositeRow. The scratch masks and the table belong
 * to the thread, and later calls on it overwrite them.
 */
#include "fontlib/Mask.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fontlib {

namespace {

// Rounded division by 255 for products of two bytes: 200 × 127 = 25400 becomes 25528, adding 99
// gives 25627, and the shift leaves 100.
inline uint32_t Div255(uint32_t Value) { return (Value + 128 + ((Value + 128) >> 8)) >> 8; }

// A [1 2 1] blur along both axes, in place (the mask keeps its area).
void Blur(TMask& Mask) {
  const int w = Mask.Width(), h = Mask.Height();
  // Sums go to a separate row first, because each cell needs its left neighbour's old value. They
  // reach 4 × 255 = 1020, hence 16 bits. A lone 255 becomes 64, 128, 64. What would spread past
  // the edge is lost, so the area needs a spare pixel per pass.
  std::vector<uint16_t> row(static_cast<size_t>(w));
  for (int y = 0; y < h; ++y) {
    uint8_t* cells = Mask.Row(y);
    for (int x = 0; x < w; ++x) {
      const int l = x > 0 ? cells[x - 1] : 0, r = x + 1 < w ? cells[x + 1] : 0;
      row[static_cast<size_t>(x)] = static_cast<uint16_t>(l + 2 * cells[x] + r);
    }
    for (int x = 0; x < w; ++x) cells[x] = static_cast<uint8_t>((row[static_cast<size_t>(x)] + 2) / 4);
  }
  std::vector<uint16_t> column(static_cast<size_t>(h));
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) {
      const int t = y > 0 ? Mask.Row(y - 1)[x] : 0, b = y + 1 < h ? Mask.Row(y + 1)[x] : 0;
      column[static_cast<size_t>(y)] = static_cast<uint16_t>(t + 2 * Mask.Row(y)[x] + b);
    }
    for (int y = 0; y < h; ++y) Mask.Row(y)[x] = static_cast<uint8_t>((column[static_cast<size_t>(y)] + 2) / 4);
  }
}

void Scale(TMask& Mask, int Factor) {  // Factor / 256, capped
  for (int y = 0; y < Mask.Height(); ++y) {
    uint8_t* cells = Mask.Row(y);
    // With Factor 400 a cover of 100 becomes 156, while 200 would give 312 and is held at 255.
    for (int x = 0; x < Mask.Width(); ++x) cells[x] = static_cast<uint8_t>(std::min(255, cells[x] * Factor / 256));
  }
}

// Keeps only what lies outside the text: glow × (1 − text).
void Outside(TMask& Glow, const TMask& Text) {
  for (int y = 0; y < Glow.Height(); ++y)
    for (int x = 0; x < Glow.Width(); ++x)
      Glow.Row(y)[x] = static_cast<uint8_t>(Div255(Glow.Row(y)[x] * (255u - Text.Row(y)[x])));
}

// Separate from ScratchMask's mask, so that one can be passed to DrawFiltered while this holds the
// copy.
TMask& SecondMask() {
  thread_local TMask mask;
  return mask;
}

struct TEffect {
  // At least Blurs plus the offset in the rows with an effect, since each pass spreads the cover
  // by one pixel.
  int Margin;
  int Blurs;         // blur passes of the effect layer
  int Strength;      // effect cover × Strength / 256
  int DX, DY;        // offset of the effect layer
  bool Shadow;       // black instead of the text colour
  bool OnlyOutside;  // the effect is cut away under the text
};

// Indexed by filter: the shadow and glow layers drawn under the text.
const TEffect Effects[qffCount] = {{0, 0, 0, 0, 0, false, false},   {0, 0, 0, 0, 0, false, false},
                                   {0, 0, 0, 0, 0, false, false},   {1, 0, 0, 0, 0, false, false},
                                   {0, 0, 0, 0, 0, false, false},   {2, 0, 0, 0, 0, false, false},
                                   {3, 1, 110, 1, 1, true, false},  {4, 2, 230, 1, 1, true, false},
                                   {3, 2, 160, 0, 0, false, false}, {4, 3, 400, 0, 0, false, true}};

}  // namespace

TRectI TRectI::Intersect(const TRectI& R) const {
  // Rectangles that do not meet come out inverted (0..4 and 6..9 give 6..4), so test Empty()
  // before using the result.
  return {std::max(Left, R.Left), std::max(Top, R.Top), std::min(Right, R.Right), std::min(Bottom, R.Bottom)};
}

void TMask::Reset(const TRectI& AArea) {
  // An inverted rectangle would give a negative width or height, which the cast below would turn
  // into a huge size.
  FArea = AArea.Empty() ? TRectI{} : AArea;
  FCells.assign(static_cast<size_t>(Width()) * static_cast<size_t>(Height()), 0);
}

void TMask::Add(const TGlyphBitmap& Glyph, int X, int Y) {
  const TRectI cover = TRectI{X, Y, X + Glyph.Width, Y + Glyph.Rows}.Intersect(FArea);
  if (cover.Empty()) return;
  for (int y = cover.Top; y < cover.Bottom; ++y) {
    const uint8_t* source = Glyph.Coverage.data() + static_cast<size_t>(y - Y) * static_cast<size_t>(Glyph.Width);
    uint8_t* cells = Row(y - FArea.Top);
    for (int x = cover.Left; x < cover.Right; ++x) {
      uint8_t& cell = cells[x - FArea.Left];
      // The maximum cannot overflow a byte and does not depend on the order in which glyphs are
      // added.
      cell = std::max(cell, source[x - X]);
    }
  }
}

void TMask::Fill(const TRectI& R) {
  const TRectI cover = R.Intersect(FArea);
  if (cover.Empty()) return;
  for (int y = cover.Top; y < cover.Bottom; ++y)
    std::fill(Row(y - FArea.Top) + (cover.Left - FArea.Left), Row(y - FArea.Top) + (cover.Right - FArea.Left), 255);
}

// A second call on the same thread clears the mask that the first one returned.
TMask& ScratchMask(const TRectI& Area) {
  thread_local TMask mask;
  mask.Reset(Area);
  return mask;
}

int FilterMargin(uint16_t Filter) { return Filter < qffCount ? Effects[Filter].Margin : 0; }

// The premultiplied source pixel for each cover value of one colour and alpha; the last
// colour's table is kept, as labels draw many texts in one colour.
struct TSourceTable {
  uint32_t Color = 0, Gain = 0;
  bool Valid = false;
  uint32_t Pixel[256];
};

// The reference is to the thread's single table, which the next call with another colour or gain
// refills.
const TSourceTable& SourceTable(uint32_t Color, uint32_t Gain) {
  thread_local TSourceTable table;
  if (table.Valid && table.Color == Color && table.Gain == Gain) return table;
  uint32_t colorAlpha = Color >> 24;
  if (colorAlpha == 0) colorAlpha = 255;  // colours without an alpha byte are opaque
  const uint32_t red = (Color >> 16) & 0xFF, green = (Color >> 8) & 0xFF, blue = Color & 0xFF;
  for (uint32_t c = 0; c < 256; ++c) {
    // Gain 256 keeps the cover as it is. Cover 128 at Gain 128 gives k = 64; with colour
    // 0x80FF0000, a is 32 and the pixel 0x20200000. No colour byte exceeds a, which lets the blend
    // add without overflow.
    const uint32_t k = std::min<uint32_t>(255, (c * Gain + 128) >> 8);
    const uint32_t a = Div255(k * colorAlpha);
    table.Pixel[c] = (a << 24) | (Div255(red * a) << 16) | (Div255(green * a) << 8) | Div255(blue * a);
  }
  table.Color = Color, table.Gain = Gain, table.Valid = true;
  return table;
}

// d × (255 − a) / 255 on all four bytes at once, two at a time in 16-bit lanes.
inline uint32_t ScaleBytes(uint32_t D, uint32_t Keep) {
  // Each lane holds at most 255 × 255 + 128 = 65153, so nothing carries into its neighbour. The
  // rounding is that of Div255.
  uint32_t even = (D & 0x00FF00FFu) * Keep + 0x00800080u;
  even = ((even + ((even >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  uint32_t odd = ((D >> 8) & 0x00FF00FFu) * Keep + 0x00800080u;
  // The odd bytes end up in the upper half of their lanes, already in place, so no shift is
  // needed. 0x80404040 with Keep 127 gives 0x40202020.
  odd = (odd + ((odd >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
  return even | odd;
}

#if defined(__SSE2__)
// Four pixels: s + d × (255 − a) / 255 per byte, in 16-bit lanes.
inline void CompositeFour(uint32_t* Pixels, const uint32_t* Cells, const TSourceTable& Source) {
  const uint32_t cells = *Cells;
  // The arguments run from the highest lane down, so the lowest cover byte, which is the first
  // pixel's, lands in lane 0.
  const __m128i s =
      _mm_set_epi32(static_cast<int>(Source.Pixel[cells >> 24]), static_cast<int>(Source.Pixel[(cells >> 16) & 0xFF]),
                    static_cast<int>(Source.Pixel[(cells >> 8) & 0xFF]), static_cast<int>(Source.Pixel[cells & 0xFF]));
  const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
  const __m128i keep32 = _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(s, 24));
  // From here each keep value is repeated four times, once per byte of its pixel: keepLow serves
  // pixels 0 and 1, keepHigh pixels 2 and 3.
  const __m128i keep16 = _mm_packs_epi32(keep32, keep32);
  const __m128i pairs = _mm_unpacklo_epi16(keep16, keep16);
  const __m128i keepLow = _mm_unpacklo_epi32(pairs, pairs), keepHigh = _mm_unpackhi_epi32(pairs, pairs);
  const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Pixels));
  __m128i low = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), keepLow), half);
  __m128i high = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), keepHigh), half);
  low = _mm_srli_epi16(_mm_add_epi16(low, _mm_srli_epi16(low, 8)), 8);
  high = _mm_srli_epi16(_mm_add_epi16(high, _mm_srli_epi16(high, 8)), 8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(Pixels), _mm_add_epi8(_mm_packus_epi16(low, high), s));
}
#endif

// One row of cover over pixels; runs of empty cover are skipped.
void CompositeRow(const uint8_t* Cells, uint32_t* Pixels, int Count, const TSourceTable& Source) {
  int x = 0;
  for (; x + 4 <= Count; x += 4) {
    uint32_t four;
    std::memcpy(&four, Cells + x, sizeof four);
    // A zero cell beside covered ones still goes through the blend but changes nothing: its source
    // pixel is 0 and the keep factor 255.
    if (!four) continue;
#if defined(__SSE2__)
    CompositeFour(Pixels + x, &four, Source);
#else
    for (int i = 0; i < 4; ++i) {
      const uint32_t s = Source.Pixel[Cells[x + i]];
      Pixels[x + i] = s + ScaleBytes(Pixels[x + i], 255 - (s >> 24));
    }
#endif
  }
  for (; x < Count; ++x) {
    const uint32_t s = Source.Pixel[Cells[x]];
    Pixels[x] = s + ScaleBytes(Pixels[x], 255 - (s >> 24));
  }
}

void Composite(const TMask& Mask, const TTarget& Target, uint32_t Color, int32_t Alpha, int DX, int DY) {
  const TRectI area = Mask.Area();
  const TRectI cover = TRectI{area.Left + DX, area.Top + DY, area.Right + DX, area.Bottom + DY}.Intersect(Target.Clip);
  if (cover.Empty()) return;
  // Clamped before the cast, as a negative Alpha would become a huge gain.
  const TSourceTable& source = SourceTable(Color, static_cast<uint32_t>(std::clamp(Alpha, 0, 512)));
  for (int y = cover.Top; y < cover.Bottom; ++y) {
    // Shifted so that target x indexes it directly: with area.Left 10 and DX 1, x = 11 reads cell
    // 0.
    const uint8_t* cells = Mask.Row(y - DY - area.Top) - area.Left - DX;
    uint32_t* pixels = reinterpret_cast<uint32_t*>(Target.Pixels + static_cast<ptrdiff_t>(y) * Target.Stride);
    CompositeRow(cells + cover.Left, pixels + cover.Left, cover.Right - cover.Left, source);
  }
}

bool FilterIsPlain(uint16_t Filter) {
  // The two filters excluded by name work on neighbouring cells, which needs a mask. Unknown
  // filters are not plain either; DrawFiltered maps them to qffDefault.
  return Filter < qffCount && Filter != qffSmoother && Filter != qffBlur && Effects[Filter].Strength == 0;
}

// Overlapping glyphs blend one over the other here: two opaque-colour covers of 128 reach alpha
// 192, where TMask::Add would keep 128.
void CompositeGlyph(const TGlyphBitmap& Glyph, int X, int Y, const TTarget& Target, uint32_t Color, int32_t Alpha) {
  const TRectI cover = TRectI{X, Y, X + Glyph.Width, Y + Glyph.Rows}.Intersect(Target.Clip);
  if (cover.Empty()) return;
  const TSourceTable& source = SourceTable(Color, static_cast<uint32_t>(std::clamp(Alpha, 0, 512)));
  for (int y = cover.Top; y < cover.Bottom; ++y) {
    const uint8_t* cells = Glyph.Coverage.data() + static_cast<size_t>(y - Y) * static_cast<size_t>(Glyph.Width) - X;
    uint32_t* pixels = reinterpret_cast<uint32_t*>(Target.Pixels + static_cast<ptrdiff_t>(y) * Target.Stride);
    CompositeRow(cells + cover.Left, pixels + cover.Left, cover.Right - cover.Left, source);
  }
}

void Composite(const TMask& Mask, const TTarget& Target, uint32_t Color, int32_t Alpha) {
  Composite(Mask, Target, Color, Alpha, 0, 0);
}

void DrawFiltered(TMask& Mask, uint16_t Filter, const TTarget& Target, uint32_t Color, int32_t Alpha) {
  if (Filter >= qffCount) Filter = qffDefault;
  if (Filter == qffSmoother) {
    // Averages the sharp and the blurred cover: a lone 255 blurs to 64 and ends as 160, so stems
    // stay firmer than with a full blur.
    TMask& soft = SecondMask();
    soft.CopyFrom(Mask);
    Blur(soft);
    for (int y = 0; y < Mask.Height(); ++y)
      for (int x = 0; x < Mask.Width(); ++x)
        Mask.Row(y)[x] = static_cast<uint8_t>((Mask.Row(y)[x] + soft.Row(y)[x] + 1) / 2);
  } else if (Filter == qffBlur) {
    Blur(Mask);
    Blur(Mask);
  }
  const TEffect& effect = Effects[Filter];
  if (effect.Strength > 0) {
    // Copied after any softening above, and composited before the text so that the text lies on
    // top.
    TMask& layer = SecondMask();
    layer.CopyFrom(Mask);
    for (int pass = 0; pass < effect.Blurs; ++pass) Blur(layer);
    Scale(layer, effect.Strength);
    // Cutting must follow scaling: glow 200 under text 128 ends as 127 at Strength 400, but would
    // be 156 the other way round.
    if (effect.OnlyOutside) Outside(layer, Mask);
    const uint32_t color = effect.Shadow ? (Color & 0xFF000000) : Color;
    Composite(layer, Target, color, Alpha, effect.DX, effect.DY);
  }
  Composite(Mask, Target, Color, Alpha, 0, 0);
}

}  // namespace fontlib
