#pragma once
// The coverage mask a layout is rendered into, the filters that work on it, and the
// compositing of masks into premultiplied ARGB pixels.
#include <cstdint>
#include <vector>

#include "fontlib/Layout.h"

namespace fontlib {

struct TRectI {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool Empty() const { return Right <= Left || Bottom <= Top; }
  TRectI Intersect(const TRectI& R) const;
  TRectI Grow(int By) const { return {Left - By, Top - By, Right + By, Bottom + By}; }
};

// Coverage 0..255 over Area (target pixel coordinates).
class TMask {
 public:
  void Reset(const TRectI& AArea);
  const TRectI& Area() const { return FArea; }
  int Width() const { return FArea.Right - FArea.Left; }
  int Height() const { return FArea.Bottom - FArea.Top; }
  uint8_t* Row(int Y) { return FCells.data() + static_cast<size_t>(Y) * static_cast<size_t>(Width()); }
  const uint8_t* Row(int Y) const { return FCells.data() + static_cast<size_t>(Y) * static_cast<size_t>(Width()); }
  // Glyph coverage with its top-left pixel at (X, Y); overlaps keep the larger cover.
  void Add(const TGlyphBitmap& Glyph, int X, int Y);
  void Fill(const TRectI& R);
  void CopyFrom(const TMask& Source) { FArea = Source.FArea, FCells = Source.FCells; }

 private:
  TRectI FArea;
  std::vector<uint8_t> FCells;
};

// The calling thread's reusable mask, reset to Area.
TMask& ScratchMask(const TRectI& Area);

struct TTarget {
  uint8_t* Pixels;  // pixel (0, 0)
  int32_t Stride;
  TRectI Clip;  // only these pixels are written
};

// Pixels a filter spreads the text by.
int FilterMargin(uint16_t Filter);
// Applies Filter to Mask and draws it (and the filter's shadow or glow) into Target.
void DrawFiltered(TMask& Mask, uint16_t Filter, const TTarget& Target, uint32_t Color, int32_t Alpha);
// Filters without a spread or a second layer draw each glyph straight into the target.
bool FilterIsPlain(uint16_t Filter);
void CompositeGlyph(const TGlyphBitmap& Glyph, int X, int Y, const TTarget& Target, uint32_t Color, int32_t Alpha);
// Source-over of Color at the mask's cover times Alpha (0..512; above 256 a capped gain).
void Composite(const TMask& Mask, const TTarget& Target, uint32_t Color, int32_t Alpha);

}  // namespace fontlib
