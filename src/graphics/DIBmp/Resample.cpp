// Changing the image's extent and density: Extend, AutoCrop, Resize and SetPPI.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/DIBmp.h"
#include "graphics/DIBmp/Internal.h"
#include "graphics/DIBmp/PixelRows.h"
#include "os/Pixman.h"
#include "platform/DSP_IPP.h"

namespace graphics {

using namespace detail;
using os::TPixmanImage;
using os::TPixmanParams;

namespace {

// Copies a Width × Height block of Bytes-per-pixel pixels with replicated borders into a
// Top/Left-offset place of a larger block (DstW × DstH).
void ReplicateBorder(const uint8_t* Src, int32_t SrcStep, int32_t Width, int32_t Height, uint8_t* Dst, int32_t DstStep,
                     int32_t DstW, int32_t DstH, int32_t Top, int32_t Left, int32_t Bytes) {
  // The library routine is used for 3 and 4 bytes when its pointer is set; one-byte pixels and a
  // missing library take the loop below. Width and Height must be at least 1, or the clamps would
  // have reversed bounds.
  const auto routine = Bytes == 4   ? platform::ippiCopyReplicateBorder_8u_C4R
                       : Bytes == 3 ? platform::ippiCopyReplicateBorder_8u_C3R
                                    : nullptr;
  if (routine) {
    routine(Src, SrcStep, {Width, Height}, Dst, DstStep, {DstW, DstH}, Top, Left);
    return;
  }
  // Clamping repeats the nearest edge pixel: with Top = 2 and Height = 3, target rows 0 to 2 read
  // source row 0, row 3 reads 1, and row 4 and those after it read 2.
  for (int32_t y = 0; y < DstH; ++y) {
    const uint8_t* s = Src + static_cast<ptrdiff_t>(std::clamp(y - Top, 0, Height - 1)) * SrcStep;
    uint8_t* d = Dst + static_cast<ptrdiff_t>(y) * DstStep;
    for (int32_t x = 0; x < DstW; ++x)
      std::memcpy(d + x * Bytes, s + std::clamp(x - Left, 0, Width - 1) * Bytes, static_cast<size_t>(Bytes));
  }
}

// Stored values of pixels below 24 bits: 1, 4 and 8 bits from the high bits of a byte
// on, 16 bits little-endian.
uint32_t PackedAt(const uint8_t* Row, int32_t X, int32_t BitCount) {
  if (BitCount == 16) return Row[2 * X] | static_cast<uint32_t>(Row[2 * X + 1]) << 8;
  // At 4 bits, X = 2 starts at bit 8, so byte 1 is shifted by 8 - 4 - 0 = 4 and yields its high
  // half; X = 3 gets shift 0 and the low half.
  const int32_t bit = X * BitCount;
  return (Row[bit / 8] >> (8 - BitCount - bit % 8)) & ((1u << BitCount) - 1);
}

void SetPackedAt(uint8_t* Row, int32_t X, int32_t BitCount, uint32_t Value) {
  if (BitCount == 16) {
    Row[2 * X] = static_cast<uint8_t>(Value);
    Row[2 * X + 1] = static_cast<uint8_t>(Value >> 8);
    return;
  }
  const int32_t bit = X * BitCount, shift = 8 - BitCount - bit % 8;
  // The mask confines the write to one pixel: at 4 bits and X = 1 it is 0x0F, so the neighbour in
  // the high half survives, and surplus high bits of Value are cut off.
  const uint32_t mask = ((1u << BitCount) - 1) << shift;
  Row[bit / 8] = static_cast<uint8_t>((Row[bit / 8] & ~mask) | ((Value << shift) & mask));
}

// The stored value of a colour word (blue lowest): through the bit fields at 16 bits, the
// nearest colour of the table below.
uint32_t PackedValue(const TDIBSharedImage& Image, uint32_t Color) {
  const int32_t b = Color & 0xFF, g = (Color >> 8) & 0xFF, r = (Color >> 16) & 0xFF;
  if (Image.BitCount == 16) {
    const TPixelFormat& f = Image.PixelFormat;
    // Narrow fields keep the high bits without rounding: 200 becomes 200 >> 3 = 25 in 5 bits and
    // 200 >> 2 = 50 in 6. Fields wider than 8 bits get zeros below.
    const auto field = [](int32_t c, int32_t bits, int32_t shift) {
      const uint32_t v = bits >= 8 ? static_cast<uint32_t>(c) << (bits - 8) : static_cast<uint32_t>(c) >> (8 - bits);
      return v << shift;
    };
    return field(r, f.RBitCount, f.RShift) | field(g, f.GBitCount, f.GShift) | field(b, f.BBitCount, f.BShift);
  }
  // Of equally near entries the first wins, because the comparison is strict, and an empty table
  // gives 0. The largest distance, 3 · 255² = 195075, fits easily in int32_t.
  uint32_t best = 0;
  int32_t bestDistance = INT32_MAX;
  for (int32_t i = 0; i < Image.PaletteCount; ++i) {
    const os::RGBQUAD& e = Image.ColorTable[i];
    const int32_t db = e.rgbBlue - b, dg = e.rgbGreen - g, dr = e.rgbRed - r;
    const int32_t distance = db * db + dg * dg + dr * dr;
    if (distance < bestDistance) best = static_cast<uint32_t>(i), bestDistance = distance;
  }
  return best;
}

// Extend for pixels below 24 bits, value by value: the same format and colours, the old
// values at the offset, the border filled with the value of Color or replicated.
TDIBSharedImage* ExtendedPacked(TDIBSharedImage* From, const TRect& Margins, int32_t Mode, uint32_t Color, int32_t W,
                                int32_t H) {
  return BuildImage([&](TDIBSharedImage& image) {
    // The new image takes over the bit fields and the colour table, so stored values can be copied
    // unchanged and keep their meaning.
    image.NewImage(W, H, From->BitCount, From->PixelFormat, From->ColorTable, From->PaletteCount, From->MemoryImage);
    const int32_t bits = From->BitCount;
    const uint32_t fill = PackedValue(*From, Color);
    // The old pixels that stay, in old image coordinates.
    const int32_t x0 = std::max(0, -Margins.Left), y0 = std::max(0, -Margins.Top);
    const auto x1 = static_cast<int32_t>(std::min<int64_t>(From->Width, int64_t{W} - Margins.Left));
    const auto y1 = static_cast<int32_t>(std::min<int64_t>(From->Height, int64_t{H} - Margins.Top));
    // Replication needs at least one kept pixel. If the margins move the old image out entirely,
    // the clamps below would have reversed bounds, so the area is filled with the colour instead.
    const bool replicate = Mode == 1 && x1 > x0 && y1 > y0;
    for (int32_t y = 0; y < H; ++y) {
      uint8_t* row = image.Bits + static_cast<ptrdiff_t>(y) * image.WidthBytes;
      // Clears the padding at the row's end too, which SetPackedAt does not reach.
      std::memset(row, 0, static_cast<size_t>(image.WidthBytes));
      const int64_t sy = int64_t{y} - Margins.Top;
      for (int32_t x = 0; x < W; ++x) {
        const int64_t sx = int64_t{x} - Margins.Left;
        const bool kept = sx >= x0 && sx < x1 && sy >= y0 && sy < y1;
        uint32_t value = fill;
        if (kept || replicate) {
          // For a kept pixel the clamp changes nothing; for a border pixel it finds the nearest
          // kept one. With Left = 2, target column 0 gives sx = -2, which becomes column 0 of the
          // old image.
          const auto cx = static_cast<int32_t>(std::clamp<int64_t>(sx, x0, x1 - 1));
          const auto cy = static_cast<int32_t>(std::clamp<int64_t>(sy, y0, y1 - 1));
          value = PackedAt(From->Bits + static_cast<ptrdiff_t>(cy) * From->WidthBytes, cx, bits);
        }
        SetPackedAt(row, x, bits, value);
      }
    }
  });
}

}  // namespace

// Positive margins enlarge and negative ones crop, each side by itself: a width of 10 with Left =
// -3 and Right = 4 becomes 11. Mode 1 replicates the edge, other modes fill with Color. A result
// without width or height clears the image.
void TDIB::Extend(const TRect& Margins, int32_t Mode, uint32_t Color) {
  if (GetEmpty()) return;
  // Summed in 64 bits, so that large margins are caught by the range checks instead of wrapping
  // around.
  const int64_t w = int64_t{Width} + Margins.Left + Margins.Right, h = int64_t{Height} + Margins.Top + Margins.Bottom;
  if (w < 1 || h < 1) {
    Clear();
    return;
  }
  if (w > INT32_MAX || h > INT32_MAX) RaiseCannotMake();
  Decode();
  if (BitCount < 24) {
    SetImageChanged(ExtendedPacked(Image, Margins, Mode, Color, static_cast<int32_t>(w), static_cast<int32_t>(h)));
    return;
  }
  TDIB target(static_cast<int32_t>(w), static_cast<int32_t>(h), BitCount, Image->MemoryImage);
  // The old pixels that stay, in old image coordinates, and where they go.
  const int32_t x0 = std::max(0, -Margins.Left), y0 = std::max(0, -Margins.Top);
  const int32_t x1 = static_cast<int32_t>(std::min<int64_t>(Width, w - Margins.Left));
  const int32_t y1 = static_cast<int32_t>(std::min<int64_t>(Height, h - Margins.Top));
  const uint8_t* kept = Image->Bits + static_cast<ptrdiff_t>(y0) * WidthBytes + x0 * BytesPerPixel;
  // One of the two terms cancels or is zero: Left = -3 gives x0 = 3 and toX = 0, Left = 2 gives x0
  // = 0 and toX = 2.
  const int32_t toX = x0 + Margins.Left, toY = y0 + Margins.Top;
  uint8_t* dst = target.Image->Bits;
  if (Mode == 1 && x1 > x0 && y1 > y0) {
    ReplicateBorder(kept, WidthBytes, x1 - x0, y1 - y0, dst, target.WidthBytes, target.Width, target.Height, toY, toX,
                    BytesPerPixel);
  } else {
    // The whole target is filled first and the kept pixels are then copied over it. At 32 bits the
    // fill is made opaque, whatever the top byte of Color holds.
    target.FillRect(target.ImageRect(), Color | (BitCount == 32 ? 0xFF000000u : 0u), 256);
    for (int32_t y = y0; y < y1; ++y)
      std::memcpy(dst + static_cast<ptrdiff_t>(toY + y - y0) * target.WidthBytes + toX * BytesPerPixel,
                  Image->Bits + static_cast<ptrdiff_t>(y) * WidthBytes + x0 * BytesPerPixel,
                  static_cast<size_t>((x1 - x0) * BytesPerPixel));
  }
  // SetImageChanged takes over one reference, as it does with a newly built image, and target
  // drops its own at the end of this scope. Without the extra reference the image would go away
  // with target.
  target.Image->Reference();
  SetImageChanged(target.Image);
}

// Trims outer rows and columns whose pixels are zero in all four bytes; a transparent pixel with
// any colour left counts as content. Other depths are left alone. CropTop and CropLeft add up what
// was removed, so repeated crops accumulate.
void TDIB::AutoCrop() {
  if (GetEmpty() || BitCount != 32) return;
  Decode();
  const auto rowEmpty = [&](int32_t y) {
    const auto* row = reinterpret_cast<const uint32_t*>(Image->Bits + static_cast<ptrdiff_t>(y) * WidthBytes);
    return std::all_of(row, row + Width, [](uint32_t p) { return p == 0; });
  };
  int32_t top = 0;
  while (top < Height && rowEmpty(top)) ++top;
  // This case must leave here: the loops below have no bounds checks and rely on a non-empty pixel
  // to stop them.
  if (top == Height) {  // nothing but empty pixels
    CropTop += Height;
    Clear();
    return;
  }
  // Row top is known to hold a pixel, so this ends at top + 1 at the latest.
  int32_t bottom = Height;
  while (rowEmpty(bottom - 1)) --bottom;
  // Looks only at the rows between top and bottom, which is why the rows are settled first; those
  // outside are empty anyway.
  const auto columnEmpty = [&](int32_t x) {
    for (int32_t y = top; y < bottom; ++y)
      if (reinterpret_cast<const uint32_t*>(Image->Bits + static_cast<ptrdiff_t>(y) * WidthBytes)[x] != 0) return false;
    return true;
  };
  int32_t left = 0;
  while (columnEmpty(left)) ++left;
  int32_t right = Width;
  while (columnEmpty(right - 1)) --right;
  // Spares the copy that Extend would make for zero margins.
  if (top == 0 && left == 0 && bottom == Height && right == Width) return;
  CropTop += top;
  CropLeft += left;
  // With a width of 100 and content in columns 10 to 89, left is 10 and right is 90, so both side
  // margins are -10 and 80 columns stay. No margin is positive, so the colour passed never shows.
  Extend({-left, -top, right - Width, bottom - Height}, 0, 0);
}

namespace {

// The 32-bit format is a native word with blue lowest, matching the colour words used here.
// One-byte pixels pass as a single alpha channel, so nearest sampling carries palette indices
// through unchanged.
pixman_format_code_t PixmanFormat(int32_t BitCount) {
  return BitCount == 32 ? PIXMAN_a8r8g8b8 : BitCount == 24 ? PIXMAN_r8g8b8 : PIXMAN_a8;
}

void SetPixmanFilter(pixman_image_t* Image, int32_t Interpolation, double XFactor, double YFactor) {
  if (Interpolation == RS_Nearest) {
    pixman_image_set_filter(Image, PIXMAN_FILTER_NEAREST, nullptr, 0);
    return;
  }
  if (Interpolation == RS_Linear) {
    pixman_image_set_filter(Image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    return;
  }
  // Interpolation values not named in this function end up as Lanczos.
  const pixman_kernel_t reconstruct = Interpolation == RS_Super   ? PIXMAN_KERNEL_BOX
                                      : Interpolation == RS_Cubic ? PIXMAN_KERNEL_CUBIC
                                                                  : PIXMAN_KERNEL_LANCZOS3;
  // When enlarging, a point sample of the reconstructed signal is enough. When shrinking, a target
  // pixel covers several source pixels, four at a factor of 0.25, and they have to be weighed
  // together or detail would alias.
  const auto sample = [&](double factor) {
    return factor >= 1                   ? PIXMAN_KERNEL_IMPULSE
           : Interpolation == RS_Lanczos ? PIXMAN_KERNEL_LANCZOS3
                                         : PIXMAN_KERNEL_BOX;
  };
  // Phases as fine as the signal library's (256 while a filter spans at most 64 pixels),
  // so that both round alike: coarser phases let an edge pixel's neighbour leak in.
  const auto phaseBits = [](double factor) { return 1.0 / factor + 1.0 <= 64.0 ? 8 : 4; };
  // At a factor of 0.25 the test is 4 + 1 ≤ 64, giving 8 bits or 256 phases; at 0.01 it is 101,
  // giving 16 phases, which keeps the table of a wide filter small.
  int n = 0;
  // The scales are source pixels for each target pixel, never below 1: a factor of 0.5 gives 2,
  // and a factor of 2 gives 1, so enlarging does not narrow the filter.
  const TPixmanParams params(pixman_filter_create_separable_convolution(
      &n, pixman_double_to_fixed(std::max(1.0, 1.0 / XFactor)), pixman_double_to_fixed(std::max(1.0, 1.0 / YFactor)),
      reconstruct, reconstruct, sample(XFactor), sample(YFactor), phaseBits(XFactor), phaseBits(YFactor)));
  pixman_image_set_filter(Image, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params.get(), params ? n : 0);
}

// The same mapping through pixman, whose padding repeat replicates the source's edge.
void ResizePixman(TDIB* Source, const TRect& Src, TDIB* Target, const TRect& Dst, int32_t Interpolation, double XFactor,
                  double YFactor, double XShift, double YShift) {
  const pixman_format_code_t format = PixmanFormat(Source->BitCount);
  // The pointers start at the corner of each block, so pixman sees the block as a whole image. Its
  // padding therefore repeats the edge of Src, even where the source image goes on beyond it.
  uint8_t* srcBits =
      Source->Image->Bits + static_cast<ptrdiff_t>(Src.Top) * Source->WidthBytes + Src.Left * Source->BytesPerPixel;
  uint8_t* dstBits =
      Target->Image->Bits + static_cast<ptrdiff_t>(Dst.Top) * Target->WidthBytes + Dst.Left * Target->BytesPerPixel;
  // Both images wrap the existing pixels without copying or clearing them, so the composite writes
  // straight into Target.
  const TPixmanImage s(pixman_image_create_bits_no_clear(format, Src.Width(), Src.Height(),
                                                         reinterpret_cast<uint32_t*>(srcBits), Source->WidthBytes));
  const TPixmanImage d(pixman_image_create_bits_no_clear(format, Dst.Width(), Dst.Height(),
                                                         reinterpret_cast<uint32_t*>(dstBits), Target->WidthBytes));
  if (!s || !d) return;  // out of memory: the target stays as it was
  // Target pixel u of the block is image x = Dst.Left + u, which samples source image
  // (x − XShift) / XFactor, that is block position (x − XShift) / XFactor − Src.Left.
  pixman_transform_t t;
  pixman_transform_init_identity(&t);
  // Pixman maps from target to source, hence the inverse factors. With factor 2, Src.Left = 4,
  // Dst.Left = 20 and XShift = 12, the offset is (20 - 12) / 2 - 4 = 0, and the left edges of both
  // blocks meet.
  t.matrix[0][0] = pixman_double_to_fixed(1.0 / XFactor);
  t.matrix[1][1] = pixman_double_to_fixed(1.0 / YFactor);
  t.matrix[0][2] = pixman_double_to_fixed((Dst.Left - XShift) / XFactor - Src.Left);
  t.matrix[1][2] = pixman_double_to_fixed((Dst.Top - YShift) / YFactor - Src.Top);
  pixman_image_set_transform(s.get(), &t);
  pixman_image_set_repeat(s.get(), PIXMAN_REPEAT_PAD);
  SetPixmanFilter(s.get(), Interpolation, XFactor, YFactor);
  // The SRC operator replaces the target pixels, alpha included, instead of blending over them.
  pixman_image_composite32(PIXMAN_OP_SRC, s.get(), nullptr, d.get(), 0, 0, 0, 0, 0, 0, Dst.Width(), Dst.Height());
}

}  // namespace

// Both rectangles are in image coordinates, without the origin, and must lie inside their images;
// nothing is clipped here. Source and Target need the same depth of 8, 24 or 32 bits. The signal
// library does the work where it can, and ResizePixman takes over otherwise with the same mapping.
void ResizeMapped(TDIB* Source, const TRect& Src, TDIB* Target, const TRect& Dst, int32_t Interpolation, double XFactor,
                  double YFactor, double XShift, double YShift) {
  const int32_t channels = Source->BytesPerPixel;
  const auto routine = channels == 4   ? platform::ippiResizeSqrPixel_8u_C4R
                       : channels == 3 ? platform::ippiResizeSqrPixel_8u_C3R
                                       : platform::ippiResizeSqrPixel_8u_C1R;
  // The library's pointers may be null, and one-byte pixels go to it for nearest sampling only.
  if (!routine || !platform::ippiResizeSqrPixelGetBufSize || (channels == 1 && Interpolation != RS_Nearest)) {
    ResizePixman(Source, Src, Target, Dst, Interpolation, XFactor, YFactor, XShift, YShift);
    return;
  }
  // The source block gets a replicated border, so the filter never sees darker pixels
  // beyond its edge.
  const int32_t border = 4 + static_cast<int32_t>(std::ceil(std::max(1.0 / XFactor, 1.0 / YFactor)) * 3);
  // The border grows with the filter's reach: at a factor of 0.25 it is 4 + 4 · 3 = 16 pixels, so
  // a block 100 wide becomes 132; when enlarging it is 7.
  const int32_t bw = Src.Width() + 2 * border, bh = Src.Height() + 2 * border;
  const int32_t step = static_cast<int32_t>(RowBytes(bw, channels * 8));
  std::vector<uint8_t> block(static_cast<size_t>(step) * static_cast<size_t>(bh));
  const uint8_t* srcBits =
      Source->Image->Bits + static_cast<ptrdiff_t>(Src.Top) * Source->WidthBytes + Src.Left * channels;
  ReplicateBorder(srcBits, Source->WidthBytes, Src.Width(), Src.Height(), block.data(), step, bw, bh, border, border,
                  channels);
  // A size or a resampling the library refuses is done without it, never with a buffer it did not size.
  int bufferSize = 0;
  if (platform::ippiResizeSqrPixelGetBufSize({Dst.Width(), Dst.Height()}, channels, Interpolation, &bufferSize) <
          ipp::ippStsNoErr ||
      bufferSize < 0) {
    ResizePixman(Source, Src, Target, Dst, Interpolation, XFactor, YFactor, XShift, YShift);
    return;
  }
  // At least one byte, so that data() is a real pointer even if the library asks for no work
  // space.
  std::vector<uint8_t> buffer(static_cast<size_t>(std::max(bufferSize, 1)));
  // Block position b is source image position b − border + Src.Left.
  const double xShift = XShift + (Src.Left - border) * XFactor, yShift = YShift + (Src.Top - border) * YFactor;
  // The shift moves the border out of the way: with Src.Left = 0, XShift = 0, a factor of 2 and a
  // border of 7 it is -14, so block column 7 lands on 7 · 2 - 14 = 0. If the call fails, pixman
  // draws the whole target rectangle again.
  if (routine(block.data(), {bw, bh}, step, {border, border, Src.Width(), Src.Height()}, Target->Image->Bits,
              Target->WidthBytes, {Dst.Left, Dst.Top, Dst.Width(), Dst.Height()}, XFactor, YFactor, xShift, yShift,
              Interpolation, buffer.data()) < ipp::ippStsNoErr)
    ResizePixman(Source, Src, Target, Dst, Interpolation, XFactor, YFactor, XShift, YShift);
}

// Rectangles are relative to each image's origin. A scale of zero or less is derived from the two
// rectangles. Differing or unsupported depths and empty rectangles make the call do nothing.
void TDIB::Resize(TDIB* Target, const TRect& TargetRect, int32_t Interpolation, const TRect& SrcRect, double ScaleY,
                  double ScaleX) {
  if (BitCount != Target->BitCount || (BitCount != 32 && BitCount != 24 && BitCount != 8)) return;
  if (SrcRect.IsEmpty() || TargetRect.IsEmpty()) return;
  Decode();
  if (Target->Image == Image) {  // resampling onto itself reads from a copy
    TDIB copy(this, true);
    copy.OriginX = OriginX, copy.OriginY = OriginY;
    // The origin was changed after the copy was made, so what depends on it is computed again. The
    // nested call goes one level deep, since the copy no longer shares Target's image.
    copy.RecomputeBits();
    copy.Resize(Target, TargetRect, Interpolation, SrcRect, ScaleY, ScaleX);
    return;
  }
  TRect src = vcl::Intersect(SrcRect, ImageRect());
  TRect dst = vcl::Intersect(TargetRect, Target->ClipRect);
  if (src.IsEmpty() || dst.IsEmpty()) return;
  // Taken from the rectangles as passed, not from the clipped ones: if 200 target pixels show 100
  // source pixels, the factor stays 2 even when just 50 of them are visible.
  const double xf = ScaleX > 0 ? ScaleX : static_cast<double>(TargetRect.Width()) / SrcRect.Width();
  const double yf = ScaleY > 0 ? ScaleY : static_cast<double>(TargetRect.Height()) / SrcRect.Height();
  // In image coordinates: target = source × factor + shift, with SrcRect's corner on TargetRect's.
  const double xShift = TargetRect.Left + Target->OriginX - (SrcRect.Left + OriginX) * xf;
  // With both origins at 0, SrcRect.Top = 10, TargetRect.Top = 30 and a factor of 2, the shift is
  // 30 - 20 = 10, and source row 10 lands on 10 · 2 + 10 = 30.
  const double yShift = TargetRect.Top + Target->OriginY - (SrcRect.Top + OriginY) * yf;
  src.Offset(OriginX, OriginY);
  dst.Offset(Target->OriginX, Target->OriginY);
  // Comes after the early returns, so a call with nothing to draw leaves Target alone.
  Target->BeginWrite();
  ResizeMapped(this, src, Target, dst, Interpolation, xf, yf, xShift, yShift);
}

void TDIB::SetPPI(int32_t NewPPI, uint32_t Flags) {
  if (NewPPI == PPI) return;
  NewPPI = std::max(NewPPI, 96);
  // Compared again after raising: asking for 72 at a density of 96 means no change and must not
  // resample.
  if (NewPPI == PPI) return;
  if (GetEmpty()) {
    PPI = NewPPI;
    return;
  }
  Decode();
  const double factor = static_cast<double>(NewPPI) / std::max(PPI, 96);
  // The cells of a strip are resampled one by one, so that the filter does not mix neighbouring
  // pictures and each cell starts on a whole pixel. Other images count as one cell.
  auto* strip = dynamic_cast<TDIBmp*>(this);
  const int32_t cells = strip ? std::max(strip->CellCount(), 1) : 1;
  const double cellWidth = static_cast<double>(Width) / cells;
  const auto newCell = static_cast<int32_t>(std::max(1.0, std::nearbyint(factor * cellWidth)));
  const auto newHeight = static_cast<int32_t>(std::max(1.0, std::nearbyint(factor * Height)));
  // The exact ratio makes the old cell fill the rounded one. A cell of 15 at a factor of 1.25
  // gives 18.75, rounded to 19, so xf is 19 / 15 ≈ 1.267; PPI_KeepFactor stays at 1.25.
  const double xf = (Flags & PPI_KeepFactor) ? factor : newCell / cellWidth;
  const double yf = (Flags & PPI_KeepFactor) ? factor : static_cast<double>(newHeight) / Height;
  int32_t interpolation, depth = BitCount;
  if (Flags & PPI_Nearest) {
    interpolation = RS_Nearest;
    // Nearest sampling copies values without mixing them, so palette indices can stay; they only
    // need a whole byte each.
    if (depth < 8) depth = 8;
    if (depth == 16) depth = 24;  // there is no 16-bit resampling
  } else {
    // Shrinking in either direction is enough to choose RS_Super, unless the flag forbids it. Both
    // choices blend pixels, which needs real colours instead of indices, hence at least 24 bits.
    interpolation = (xf < 1 || yf < 1) && !(Flags & PPI_NoSuper) ? RS_Super : RS_Lanczos;
    depth = std::max(depth, 24);
  }
  TDIB source(this, true);
  source.SetBitCount(depth);
  TDIB target;
  target.SetImage(BuildImage([&](TDIBSharedImage& image) {
    // The width is a whole number of cells: three cells in 100 pixels at a factor of 1.5 give 50
    // each, 150 together.
    image.NewImage(newCell * cells, newHeight, depth, source.Image->PixelFormat, source.Image->ColorTable,
                   source.Image->PaletteCount, Image->MemoryImage);
  }));
  for (int32_t i = 0; i < cells; ++i) {
    // Each cell into its own cell; a cell's fractional left edge keeps its place.
    const double left = i * cellWidth;
    // Rounding outwards takes in the partly covered pixels: cell 1 of three in 100 pixels runs
    // from 33.33 to 66.67 and reads columns 33 to 66. The shift passed below puts 33.33, not 33,
    // on the new cell's edge. The minimum guards the last cell against rounding past the image.
    const TRect src{static_cast<int32_t>(std::floor(left)), 0,
                    std::min(Width, static_cast<int32_t>(std::ceil(left + cellWidth))), Height};
    const TRect dst{i * newCell, 0, (i + 1) * newCell, newHeight};
    ResizeMapped(&source, src, &target, dst, interpolation, xf, yf, i * newCell - left * xf, 0);
  }
  // A strip of fixed-width cells names the new width.
  if (strip && strip->ILCount < 0) strip->ILCount = -newCell;
  target.Image->Reference();
  SetImageChanged(target.Image);
  // Stored last, since the factor above is worked out from the old density.
  PPI = NewPPI;
}

}  // namespace graphics
