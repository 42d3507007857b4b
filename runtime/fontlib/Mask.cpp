#include "fontlib/Mask.h"

#include <algorithm>

namespace fontlib {

namespace {

inline uint32_t Div255(uint32_t Value) { return (Value + 128 + ((Value + 128) >> 8)) >> 8; }

// A [1 2 1] blur along both axes, in place (the mask keeps its area).
void Blur(TMask& Mask) {
  const int w = Mask.Width(), h = Mask.Height();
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
    for (int x = 0; x < Mask.Width(); ++x) cells[x] = static_cast<uint8_t>(std::min(255, cells[x] * Factor / 256));
  }
}

// Keeps only what lies outside the text: glow × (1 − text).
void Outside(TMask& Glow, const TMask& Text) {
  for (int y = 0; y < Glow.Height(); ++y)
    for (int x = 0; x < Glow.Width(); ++x)
      Glow.Row(y)[x] = static_cast<uint8_t>(Div255(Glow.Row(y)[x] * (255u - Text.Row(y)[x])));
}

TMask& SecondMask() {
  thread_local TMask mask;
  return mask;
}

struct TEffect {
  int Margin;
  int Blurs;        // blur passes of the effect layer
  int Strength;     // effect cover × Strength / 256
  int DX, DY;       // offset of the effect layer
  bool Shadow;      // black instead of the text colour
  bool OnlyOutside; // the effect is cut away under the text
};

// Indexed by filter: the shadow and glow layers drawn under the text.
const TEffect Effects[qffCount] = {
    {0, 0, 0, 0, 0, false, false},     {0, 0, 0, 0, 0, false, false},  {0, 0, 0, 0, 0, false, false},
    {1, 0, 0, 0, 0, false, false},     {0, 0, 0, 0, 0, false, false},  {2, 0, 0, 0, 0, false, false},
    {3, 1, 110, 1, 1, true, false},    {4, 2, 230, 1, 1, true, false}, {3, 2, 160, 0, 0, false, false},
    {4, 3, 400, 0, 0, false, true}};

}  // namespace

TRectI TRectI::Intersect(const TRectI& R) const {
  return {std::max(Left, R.Left), std::max(Top, R.Top), std::min(Right, R.Right), std::min(Bottom, R.Bottom)};
}

void TMask::Reset(const TRectI& AArea) {
  FArea = AArea;
  FCells.assign(static_cast<size_t>(Width()) * static_cast<size_t>(Height()), 0);
}

void TMask::Add(const TGlyphBitmap& Glyph, int X, int Y) {
  const TRectI cover = TRectI{X, Y, X + Glyph.Width, Y + Glyph.Rows}.Intersect(FArea);
  for (int y = cover.Top; y < cover.Bottom; ++y) {
    const uint8_t* source = Glyph.Coverage.data() + static_cast<size_t>(y - Y) * static_cast<size_t>(Glyph.Width);
    uint8_t* cells = Row(y - FArea.Top);
    for (int x = cover.Left; x < cover.Right; ++x) {
      uint8_t& cell = cells[x - FArea.Left];
      cell = std::max(cell, source[x - X]);
    }
  }
}

void TMask::Fill(const TRectI& R) {
  const TRectI cover = R.Intersect(FArea);
  for (int y = cover.Top; y < cover.Bottom; ++y)
    std::fill(Row(y - FArea.Top) + (cover.Left - FArea.Left), Row(y - FArea.Top) + (cover.Right - FArea.Left), 255);
}

TMask& ScratchMask(const TRectI& Area) {
  thread_local TMask mask;
  mask.Reset(Area);
  return mask;
}

int FilterMargin(uint16_t Filter) { return Filter < qffCount ? Effects[Filter].Margin : 0; }

void Composite(const TMask& Mask, const TTarget& Target, uint32_t Color, int32_t Alpha, int DX, int DY) {
  const TRectI area = Mask.Area();
  const TRectI cover = TRectI{area.Left + DX, area.Top + DY, area.Right + DX, area.Bottom + DY}.Intersect(Target.Clip);
  const uint32_t gain = static_cast<uint32_t>(std::clamp(Alpha, 0, 512));
  uint32_t colorAlpha = Color >> 24;
  if (colorAlpha == 0) colorAlpha = 255;  // colours without an alpha byte are opaque
  const uint32_t red = (Color >> 16) & 0xFF, green = (Color >> 8) & 0xFF, blue = Color & 0xFF;
  for (int y = cover.Top; y < cover.Bottom; ++y) {
    const uint8_t* cells = Mask.Row(y - DY - area.Top) - area.Left - DX;
    uint32_t* pixels = reinterpret_cast<uint32_t*>(Target.Pixels + static_cast<ptrdiff_t>(y) * Target.Stride);
    for (int x = cover.Left; x < cover.Right; ++x) {
      const uint32_t c = cells[x];
      if (!c) continue;
      const uint32_t k = std::min<uint32_t>(255, (c * gain + 128) >> 8);
      const uint32_t a = Div255(k * colorAlpha);
      if (!a) continue;
      const uint32_t d = pixels[x], keep = 255 - a;
      const uint32_t outA = a + Div255(((d >> 24) & 0xFF) * keep);
      const uint32_t outR = Div255(red * a) + Div255(((d >> 16) & 0xFF) * keep);
      const uint32_t outG = Div255(green * a) + Div255(((d >> 8) & 0xFF) * keep);
      const uint32_t outB = Div255(blue * a) + Div255((d & 0xFF) * keep);
      pixels[x] = (std::min(outA, 255u) << 24) | (std::min(outR, 255u) << 16) | (std::min(outG, 255u) << 8) |
                  std::min(outB, 255u);
    }
  }
}

void Composite(const TMask& Mask, const TTarget& Target, uint32_t Color, int32_t Alpha) {
  Composite(Mask, Target, Color, Alpha, 0, 0);
}

void DrawFiltered(TMask& Mask, uint16_t Filter, const TTarget& Target, uint32_t Color, int32_t Alpha) {
  if (Filter >= qffCount) Filter = qffDefault;
  if (Filter == qffSmoother) {
    TMask& soft = SecondMask();
    soft.CopyFrom(Mask);
    Blur(soft);
    for (int y = 0; y < Mask.Height(); ++y)
      for (int x = 0; x < Mask.Width(); ++x) Mask.Row(y)[x] = static_cast<uint8_t>((Mask.Row(y)[x] + soft.Row(y)[x] + 1) / 2);
  } else if (Filter == qffBlur) {
    Blur(Mask);
    Blur(Mask);
  }
  const TEffect& effect = Effects[Filter];
  if (effect.Strength > 0) {
    TMask& layer = SecondMask();
    layer.CopyFrom(Mask);
    for (int pass = 0; pass < effect.Blurs; ++pass) Blur(layer);
    Scale(layer, effect.Strength);
    if (effect.OnlyOutside) Outside(layer, Mask);
    const uint32_t color = effect.Shadow ? (Color & 0xFF000000) : Color;
    Composite(layer, Target, color, Alpha, effect.DX, effect.DY);
  }
  Composite(Mask, Target, Color, Alpha, 0, 0);
}

}  // namespace fontlib
