// Fills and pixel effects on rectangles of 24- and 32-bit surfaces.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/DIBmp.h"
#include "graphics/DIBmp/Internal.h"
#include "graphics/DIBmp/PixelRows.h"
#include "platform/DSP_IPP.h"

namespace graphics {

namespace {

// Fills and effects quietly do nothing at other depths.
bool Drawable(int32_t BitCount) { return BitCount == 32 || BitCount == 24; }

// Runs Row over every row of R (origin coordinates, already clipped) with its byte count.
template <typename TRow>
void ForRows(TDIB& D, const TRect& R, TRow Row) {
  const int32_t bytes = R.Width() * D.BytesPerPixel;
  for (int32_t y = R.Top; y < R.Bottom; ++y) Row(D.PixelPtr(R.Left, y), bytes);
}

ipp::IppiSize SizeOf(const TRect& R) { return {R.Width(), R.Height()}; }

// Splits a packed colour into bytes, lowest first, each scaled by Alpha / 256: a byte of 200 at
// Alpha 128 becomes 100. Alpha must lie between 0 and 256 for the result to fit a byte.
void ColorBytes(uint32_t Color, int32_t Channels, ipp::Ipp8u* Out, int32_t Alpha) {
  for (int32_t c = 0; c < Channels; ++c)
    Out[c] = static_cast<ipp::Ipp8u>((((Color >> (8 * c)) & 0xFF) * static_cast<uint32_t>(Alpha)) >> 8);
}

}  // namespace

// BeginWrite comes after the tests, so a fill that would change nothing never starts a write.
// Alpha above 256 gets through here and is capped in FillBand.
void TDIB::FillRect(const TRect& R, uint32_t Color, int32_t Alpha) {
  TRect r = vcl::Intersect(R, ClipRect);
  if (r.IsEmpty() || Alpha <= 0 || PlotMode >= 4 || !Drawable(BitCount)) return;
  BeginWrite();
  FillBand(r, Color, Alpha);
}

// Relies on the caller to have clipped R and called BeginWrite. PlotMode chooses the operation: 0
// replaces or blends, 1 adds, 2 subtracts, and 3 blends a single channel.
void TDIB::FillBand(const TRect& R, uint32_t Color, int32_t Alpha) {
  const int32_t channels = BytesPerPixel;
  const int32_t a = std::min(Alpha, 256);
  const ipp::IppiSize size = SizeOf(R);
  switch (PlotMode) {
    case 0:
      // 256 stands for fully opaque, which needs no read of the old pixels and can take the plain
      // stores below.
      if (a < 256) {
        const rows::TBlendPattern p = rows::MakeBlendPattern(Color, channels, a, -1);
        ForRows(*this, R, [&](uint8_t* d, int32_t bytes) { rows::Blend(d, bytes, p); });
      } else if (channels == 4) {
        // Whole words are stored, so the top byte of Color lands in the fourth channel too.
        ForRows(*this, R,
                [&](uint8_t* d, int32_t) { rows::StoreWords(reinterpret_cast<uint32_t*>(d), R.Width(), Color); });
      } else if (platform::ippiSet_8u_C3R) {
        // The library pointers can be null, so each use is tested and has a row loop as its
        // fallback.
        ipp::Ipp8u value[3];
        ColorBytes(Color, 3, value, 256);
        platform::ippiSet_8u_C3R(value, PixelPtr(R.Left, R.Top), WidthBytes, size);
      } else {
        const rows::TPattern p = rows::MakePattern(Color, 3);
        ForRows(*this, R, [&](uint8_t* d, int32_t bytes) { rows::Store(d, bytes, p); });
      }
      break;
    case 1:
    case 2: {
      ipp::Ipp8u value[4];
      // Adding and subtracting take no alpha of their own, so the colour is scaled beforehand. On
      // 32-bit surfaces the fourth byte takes part as well.
      ColorBytes(Color, channels, value, a);
      const bool add = PlotMode == 1;
      const auto routine = channels == 4 ? (add ? platform::ippiAddC_8u_C4IRSfs : platform::ippiSubC_8u_C4IRSfs)
                                         : (add ? platform::ippiAddC_8u_C3IRSfs : platform::ippiSubC_8u_C3IRSfs);
      if (routine) {
        // The final 0 is the scale factor: the result is not shifted down, just saturated to 0 to
        // 255.
        routine(value, PixelPtr(R.Left, R.Top), WidthBytes, size, 0);
      } else {
        // The scaled bytes are packed again because MakePattern takes a single colour value.
        uint32_t scaled = 0;
        for (int32_t c = 0; c < channels; ++c) scaled |= static_cast<uint32_t>(value[c]) << (8 * c);
        const rows::TPattern p = rows::MakePattern(scaled, channels);
        ForRows(*this, R, [&](uint8_t* d, int32_t bytes) {
          add ? rows::AddSaturate(d, bytes, p) : rows::SubSaturate(d, bytes, p);
        });
      }
      break;
    }
    case 3:
      // A channel the pixel does not have, such as 3 on a 24-bit surface, draws nothing.
      if (PlotChannel >= 0 && PlotChannel < channels) {
        const rows::TBlendPattern p = rows::MakeBlendPattern(Color, channels, a, PlotChannel);
        ForRows(*this, R, [&](uint8_t* d, int32_t bytes) { rows::Blend(d, bytes, p); });
      }
      break;
    default: break;
  }
}

void TDIB::FrameRect(const TRect& R, uint32_t Color, int32_t Alpha, int32_t FrameWidth) {
  if (FrameWidth <= 0 || R.IsEmpty()) return;
  // Four bands inside the rectangle that never overlap, so translucent frames stay even.
  const int32_t top = std::min(R.Top + FrameWidth, R.Bottom);
  // The limits keep the bands apart when the frame is thicker than half the rectangle. For rows 0
  // to 10 and a width of 6, top and bottom are both 6: the bands cover 0 to 6 and 6 to 10, and the
  // side bands are empty.
  const int32_t bottom = std::max(R.Bottom - FrameWidth, top);
  const int32_t left = std::min(R.Left + FrameWidth, R.Right);
  const int32_t right = std::max(R.Right - FrameWidth, left);
  FillRect({R.Left, R.Top, R.Right, top}, Color, Alpha);
  FillRect({R.Left, bottom, R.Right, R.Bottom}, Color, Alpha);
  FillRect({R.Left, top, left, bottom}, Color, Alpha);
  FillRect({right, top, R.Right, bottom}, Color, Alpha);
}

void TDIB::Frame3D(const TRect& R, uint32_t TopLeftColor, uint32_t BottomRightColor, int32_t Alpha) {
  if (R.IsEmpty()) return;
  // The top-right and bottom-left pixels belong to the second colour.
  FillRect({R.Left, R.Top, R.Right - 1, R.Top + 1}, TopLeftColor, Alpha);
  FillRect({R.Left, R.Top + 1, R.Left + 1, R.Bottom - 1}, TopLeftColor, Alpha);
  FillRect({R.Right - 1, R.Top, R.Right, R.Bottom}, BottomRightColor, Alpha);
  // For a rectangle one row high, the maximum makes this strip empty; otherwise it would paint
  // again over the row already drawn as the top edge.
  FillRect({R.Left, std::max(R.Bottom - 1, R.Top + 1), R.Right - 1, R.Bottom}, BottomRightColor, Alpha);
}

void TDIB::FillFramed(const TRect& R, uint32_t FrameColor, uint32_t FillColor, int32_t Alpha, int32_t FrameWidth) {
  FrameRect(R, FrameColor, Alpha, FrameWidth);
  // A negative width draws no frame, and counting it as 0 keeps the inner fill from growing past
  // R.
  const int32_t w = std::max(FrameWidth, 0);
  FillRect({R.Left + w, R.Top + w, R.Right - w, R.Bottom - w}, FillColor, Alpha);
}

namespace {

// One axis of a fractional rectangle: whole pixels (coverage 256) and partly covered edges.
struct TSpan {
  // From is included and To is not. A partly covered span is one pixel wide, with a coverage of 0
  // to 255.
  int32_t From, To, Coverage;
};

// Edges far outside [ClipFrom, ClipTo) (or infinite) are first brought to one pixel
// beyond it: the pixels inside are covered just the same, and every edge then has a
// 32-bit pixel index.
float Outward(double Edge, float Direction) {
  // Conversion to float can round a bound inwards, so it is then moved one float outwards. For
  // example, 16777217 becomes 16777216, and the step up gives 16777218.
  float f = static_cast<float>(Edge);
  if ((Direction < 0 && f > Edge) || (Direction > 0 && f < Edge)) f = std::nextafter(f, Direction);
  return f;
}

// Returns how many spans were filled in, from 0 to 3. An interval from 1.25 to 4.5 gives pixel 1
// with coverage 192, pixels 2 and 3 with 256, and pixel 4 with 128.
int32_t SplitAxis(float Low, float High, int32_t ClipFrom, int32_t ClipTo, TSpan (&Spans)[3]) {
  if (!(High > Low)) return 0;  // also when an edge is not a number
  const float from = Outward(static_cast<double>(ClipFrom) - 1, -INFINITY),
              to = Outward(static_cast<double>(ClipTo) + 1, INFINITY);
  const float low = std::clamp(Low, from, to), high = std::clamp(High, from, to);
  // An interval wholly outside the clip range collapses onto one bound here: with a clip of 0 to
  // 100, both 200 and 300 become 101.
  if (!(high > low)) return 0;
  const double lo = std::floor(low), hi = std::floor(high);
  // 256 is reserved for whole pixels, so a part is capped at 255. A low edge of 1e-30 needs this,
  // because its distance to 1 rounds to exactly 1.0.
  const auto cover = [](double f) { return std::clamp(static_cast<int32_t>(f * 256.0), 0, 255); };
  if (lo == hi) {  // inside one pixel
    Spans[0] = {static_cast<int32_t>(lo), static_cast<int32_t>(lo) + 1, cover(high - low)};
    return 1;
  }
  int32_t n = 0;
  // For an edge on a pixel boundary this equals low, so no partial span is made on that side.
  const double innerFrom = std::ceil(low);
  if (innerFrom > low) Spans[n++] = {static_cast<int32_t>(lo), static_cast<int32_t>(lo) + 1, cover(innerFrom - low)};
  if (hi > innerFrom) Spans[n++] = {static_cast<int32_t>(innerFrom), static_cast<int32_t>(hi), 256};
  if (high > hi) Spans[n++] = {static_cast<int32_t>(hi), static_cast<int32_t>(hi) + 1, cover(high - hi)};
  return n;
}

}  // namespace

// Splits each axis with SplitAxis and paints up to nine cells: a solid middle, four edges and four
// corners. The cells do not overlap, so each pixel is painted once even when translucent.
void TDIB::FillRectF(const TFloatRect& R, uint32_t Color, int32_t Alpha, int32_t Curve) {
  if (Alpha <= 0) return;
  // The curve turns a coverage into the factor applied to Alpha; a Curve outside 0 to 3 takes the
  // nearest valid one.
  const int32_t* curve = CoverageCurves[std::clamp(Curve, 0, 3)];
  const int32_t a = std::min(Alpha, 256);
  TSpan xs[3], ys[3];
  const int32_t nx = SplitAxis(R.Left, R.Right, ClipRect.Left, ClipRect.Right, xs);
  const int32_t ny = SplitAxis(R.Top, R.Bottom, ClipRect.Top, ClipRect.Bottom, ys);
  for (int32_t j = 0; j < ny; ++j) {
    for (int32_t i = 0; i < nx; ++i) {
      const TSpan& x = xs[i];
      const TSpan& y = ys[j];
      if (x.Coverage == 256 && y.Coverage == 256) {
        FillRect({x.From, y.From, x.To, y.To}, Color, Alpha);
      } else if (x.Coverage == 256 || y.Coverage == 256) {
        // One axis is whole here, so the smaller coverage is that of the partial axis.
        FillRect({x.From, y.From, x.To, y.To}, Color, a * curve[std::min(x.Coverage, y.Coverage)] / 256);
      } else if (ClipRect.Contains(x.From, y.From) && Drawable(BitCount)) {
        // A corner is one pixel covered in part on both axes, so the coverages multiply: 128 and
        // 128 give 64. It goes straight to BlendProc, past the clipping and depth test of
        // FillRect, hence the condition above.
        BeginWrite();
        (this->*BlendProc)(x.From, y.From, Color, a * curve[x.Coverage * y.Coverage / 256] / 256);
      }
    }
  }
}

void TDIB::PatternFill(const TRect& R, uint32_t Color1, uint32_t Color2, uint32_t Color3, int32_t Kind) {
  const TRect r = vcl::Intersect(R, ClipRect);
  if (r.IsEmpty() || !Drawable(BitCount) || Kind < 1 || Kind > 3) return;
  BeginWrite();
  // Color3 fills every second step, between Color1 and Color2. The index is masked with 3 instead
  // of taking a remainder, so steps below zero stay in range: -1 selects entry 3.
  const uint32_t sequence[4] = {Color1, Color3, Color2, Color3};
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    // The pattern is anchored to its own origin and not to R, so neighbouring fills join without a
    // seam.
    const int32_t py = y - PatternOriginY;
    for (int32_t x = r.Left; x < r.Right; ++x) {
      const int32_t px = x - PatternOriginX;
      // Kind 1: diagonal stripes; kinds 2 and 3: 4 × 4 tiles of the same sequence, their
      // rows shifted by two steps or running the other way.
      const int32_t step = Kind == 1 ? px + py : Kind == 2 ? px + 2 * py : px - py;
      (this->*PlotProc)(x, y, sequence[step & 3]);
    }
  }
}

void TDIB::SetOpaque(const TRect& R) {
  const TRect r = vcl::Intersect(R, ClipRect);
  if (r.IsEmpty() || BitCount != 32) return;
  BeginWrite();
  // Sets every bit of the fourth byte and leaves the colour bytes alone.
  const rows::TPattern opaque = rows::MakePattern(0xFF000000u, 4);
  ForRows(*this, r, [&](uint8_t* d, int32_t bytes) { rows::Or(d, bytes, opaque); });
}

// Scales the colours by their alpha in place, so running it twice darkens translucent pixels
// twice: 200 at alpha 128 becomes about 100, then about 50.
void TDIB::Premultiply(const TRect& R) {
  const TRect r = vcl::Intersect(R, ClipRect);
  if (r.IsEmpty() || BitCount != 32) return;
  BeginWrite();
  if (platform::ippiAlphaPremul_8u_AC4IR) {
    platform::ippiAlphaPremul_8u_AC4IR(PixelPtr(r.Left, r.Top), WidthBytes, SizeOf(r));
  } else {
    ForRows(*this, r, [&](uint8_t* d, int32_t bytes) { rows::Premultiply(d, bytes / 4); });
  }
}

void TDIB::Brightness(const TRect& R, float Factor) {
  const TRect r = vcl::Intersect(R, ClipRect);
  if (r.IsEmpty() || !Drawable(BitCount)) return;
  BeginWrite();
  // Negative factors count as 0, and so does one that is not a number, since the comparison is
  // then false.
  const double f = Factor > 0 ? static_cast<double>(Factor) : 0.0;
  if (BitCount == 32) {
    // A fixed-point factor with eight fractional bits: 1.5 becomes 384. The cap keeps it within 16
    // bits.
    const auto m = static_cast<uint32_t>(std::min(std::nearbyint(f * 256.0), 65535.0));
    ForRows(*this, r, [&](uint8_t* d, int32_t bytes) { rows::Scale(d, bytes, m); });
    return;
  }
  // An 8-bit multiplier with the finest scale that holds it.
  int32_t shift = 8;
  // The scale is reduced until the multiplier fits a byte. For 1.5, 384 is too large at shift 8,
  // while 192 at shift 7 fits and gives 192 / 128. At shift 0 the multiplier is capped at 255.
  double m = std::nearbyint(std::ldexp(f, shift));
  while (m > 255 && shift > 0) m = std::nearbyint(std::ldexp(f, --shift));
  const auto multiplier = static_cast<ipp::Ipp8u>(std::min(m, 255.0));
  const ipp::Ipp8u value[3] = {multiplier, multiplier, multiplier};
  if (platform::ippiMulC_8u_C3IRSfs) {
    platform::ippiMulC_8u_C3IRSfs(value, PixelPtr(r.Left, r.Top), WidthBytes, SizeOf(r), shift);
  } else {
    // Multiplying by 0x010101 repeats the byte in all three channels: 192 becomes 0xC0C0C0.
    const rows::TPattern p = rows::MakePattern(multiplier * 0x010101u, 3);
    ForRows(*this, r, [&](uint8_t* d, int32_t bytes) { rows::MulScaled(d, bytes, p, shift); });
  }
}

namespace {

// Box filter over Roi (in-place): each pixel becomes the rounded mean of the mask placed
// at it, read from the pixels as they were before.
void BoxFilterPlain(uint8_t* Roi, int32_t Step, int32_t Width, int32_t Height, int32_t Channels, vcl::TPoint Mask,
                    vcl::TPoint Anchor) {
  // Neighbouring masks overlap, so 8 positions with a mask 3 wide read 10 columns. The caller must
  // make sure that this margin around Roi exists.
  const int32_t readW = Width + Mask.X - 1, readH = Height + Mask.Y - 1;
  uint8_t* origin = Roi - static_cast<ptrdiff_t>(Anchor.Y) * Step - static_cast<ptrdiff_t>(Anchor.X) * Channels;
  // Results go back into the same rows, so without the copy later pixels would average values that
  // are already blurred.
  std::vector<uint8_t> copy(static_cast<size_t>(readW) * static_cast<size_t>(readH) * static_cast<size_t>(Channels));
  const auto rowBytes = static_cast<size_t>(readW) * static_cast<size_t>(Channels);
  for (int32_t y = 0; y < readH; ++y)
    std::memcpy(copy.data() + static_cast<size_t>(y) * rowBytes, origin + static_cast<ptrdiff_t>(y) * Step, rowBytes);
  const int32_t n = Mask.X * Mask.Y;
  // Each entry adds up one byte column, with channels still interleaved. The next pixel's value
  // for the same channel is therefore Channels entries further on.
  std::vector<int32_t> columns(rowBytes);  // column sums over the mask height
  for (int32_t y = 0; y < Height; ++y) {
    std::fill(columns.begin(), columns.end(), 0);
    for (int32_t k = 0; k < Mask.Y; ++k)
      for (size_t i = 0; i < rowBytes; ++i) columns[i] += copy[static_cast<size_t>(y + k) * rowBytes + i];
    uint8_t* out = Roi + static_cast<ptrdiff_t>(y) * Step;
    for (int32_t x = 0; x < Width; ++x) {
      for (int32_t c = 0; c < Channels; ++c) {
        int32_t sum = 0;
        for (int32_t k = 0; k < Mask.X; ++k) sum += columns[static_cast<size_t>((x + k) * Channels + c)];
        // Adding half of n rounds to nearest: for a 3 by 3 mask and a sum of 14, (14 + 4) / 9
        // gives 2, where plain division would give 1.
        out[x * Channels + c] = static_cast<uint8_t>((sum + n / 2) / n);
      }
    }
  }
}

}  // namespace

void TDIB::BoxBlur(const TRect& R, vcl::TPoint MaskSize, vcl::TPoint Anchor) {
  const TRect r = vcl::Intersect(R, ClipRect);
  if (r.IsEmpty() || !Drawable(BitCount)) return;
  // The anchor is the result pixel's place within the mask, so it has to lie inside it.
  if (MaskSize.X < 1 || MaskSize.Y < 1 || Anchor.X < 0 || Anchor.Y < 0 || Anchor.X >= MaskSize.X ||
      Anchor.Y >= MaskSize.Y)
    return;
  if (Width < r.Left + OriginX + MaskSize.X + 2 * Anchor.X || Height < r.Top + OriginY + MaskSize.Y + 2 * Anchor.Y)
    return;
  // The positions whose whole mask lies inside the rectangle.
  const TRect roi{r.Left + Anchor.X, r.Top + Anchor.Y, r.Right - (MaskSize.X - 1 - Anchor.X),
                  r.Bottom - (MaskSize.Y - 1 - Anchor.Y)};
  // Empty when the mask is larger than the rectangle. Otherwise a rim stays as it was: columns 0
  // to 10 with a mask of 3 and an anchor of 1 change just 1 to 8.
  if (roi.IsEmpty()) return;
  BeginWrite();
  const auto routine = BitCount == 32 ? platform::ippiFilterBox_8u_C4IR : platform::ippiFilterBox_8u_C3IR;
  if (routine) {
    routine(PixelPtr(roi.Left, roi.Top), WidthBytes, SizeOf(roi), {MaskSize.X, MaskSize.Y}, {Anchor.X, Anchor.Y});
  } else {
    BoxFilterPlain(PixelPtr(roi.Left, roi.Top), WidthBytes, roi.Width(), roi.Height(), BytesPerPixel, MaskSize, Anchor);
  }
}

}  // namespace graphics
