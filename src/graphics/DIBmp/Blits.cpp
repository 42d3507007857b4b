// Blits and blends between surfaces and onto foreign device contexts.
#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/DIBmp.h"
#include "graphics/DIBmp/Internal.h"
#include "graphics/DIBmp/PixelRows.h"
#include "os/Gdi.h"
#include "platform/DSP_IPP.h"

namespace graphics {

using namespace detail;

namespace {

// One axis of a blit, in 64 bits so that coordinates near the 32-bit limits cannot wrap:
// the source span [From, To) drawn at At, cut to the source's extent [OwnFrom, OwnTo) and
// then to the target's clip [ClipFrom, ClipTo).
struct TBlitAxis {
  int64_t At, From, To;

  bool Clip(int64_t OwnFrom, int64_t OwnTo, int64_t ClipFrom, int64_t ClipTo) {
    if (From < OwnFrom) At += OwnFrom - From, From = OwnFrom;
    To = std::min(To, OwnTo);
    if (At < ClipFrom) From += ClipFrom - At, At = ClipFrom;
    if (At + (To - From) > ClipTo) To = From + (ClipTo - At);
    return To > From;
  }
};

}  // namespace

bool TDIB::ClipBlit(TDIB* Target, int32_t& X, int32_t& Y, TRect& Src) {
  // The source rectangle stays inside the source surface: reading outside it would be a
  // fault. Then the target's clip rectangle.
  const TRect own = ImageRect();
  const TRect& c = Target->ClipRect;
  TBlitAxis x{X, Src.Left, Src.Right}, y{Y, Src.Top, Src.Bottom};
  if (!x.Clip(own.Left, own.Right, c.Left, c.Right) || !y.Clip(own.Top, own.Bottom, c.Top, c.Bottom)) return false;
  // Inside the source and the clip rectangle now, so every value fits in 32 bits again.
  X = static_cast<int32_t>(x.At);
  Y = static_cast<int32_t>(y.At);
  Src = {static_cast<int32_t>(x.From), static_cast<int32_t>(y.From), static_cast<int32_t>(x.To),
         static_cast<int32_t>(y.To)};
  return true;
}

namespace {

struct TRows {
  const uint8_t* Src;
  int32_t SrcStep;
  uint8_t* Dst;
  int32_t DstStep;
  int32_t Width;
  int32_t Height;

  // Rows in the order that keeps an overlapping copy within one image right.
  template <typename TRow>
  void ForEach(TRow Row) const {
    const bool upward = Dst > Src;
    for (int32_t i = 0; i < Height; ++i) {
      const int32_t y = upward ? Height - 1 - i : i;
      Row(Dst + static_cast<ptrdiff_t>(y) * DstStep, Src + static_cast<ptrdiff_t>(y) * SrcStep);
    }
  }
  // The whole rectangle in one call, its rows in ForEach's order.
  template <typename TRect>
  void AllAtOnce(TRect Rect) const {
    if (Dst <= Src) return Rect(Dst, ptrdiff_t{DstStep}, Src, ptrdiff_t{SrcStep});
    const ptrdiff_t last = Height - 1;
    Rect(Dst + last * DstStep, -ptrdiff_t{DstStep}, Src + last * SrcStep, -ptrdiff_t{SrcStep});
  }
  ipp::IppiSize Size() const { return {Width, Height}; }
};

void CopyRows(const TRows& R, int32_t Bytes, platform::ippiCopy_8u_C4R_fn Routine, bool SameImage) {
  if (Routine && !SameImage) {
    Routine(R.Src, R.SrcStep, R.Dst, R.DstStep, R.Size());
    return;
  }
  R.ForEach([&](uint8_t* d, const uint8_t* s) { std::memmove(d, s, static_cast<size_t>(Bytes)); });
}

void Copy24To32(const TRows& R) {
  if (platform::ippiCopy_8u_C3AC4R) {
    platform::ippiCopy_8u_C3AC4R(R.Src, R.SrcStep, R.Dst, R.DstStep, R.Size());
  } else {
    R.ForEach([&](uint8_t* d, const uint8_t* s) {
      for (int32_t x = 0; x < R.Width; ++x) std::memcpy(d + 4 * x, s + 3 * x, 3);
    });
  }
  const rows::TPattern opaque = rows::MakePattern(0xFF000000u, 4);
  R.ForEach([&](uint8_t* d, const uint8_t*) { rows::Or(d, R.Width * 4, opaque); });
}

void Copy32To24(const TRows& R) {
  if (platform::ippiCopy_8u_AC4C3R) {
    platform::ippiCopy_8u_AC4C3R(R.Src, R.SrcStep, R.Dst, R.DstStep, R.Size());
    return;
  }
  R.ForEach([&](uint8_t* d, const uint8_t* s) {
    for (int32_t x = 0; x < R.Width; ++x) std::memcpy(d + 3 * x, s + 4 * x, 3);
  });
}

TRows RowsOf(TDIB* Source, const TRect& Src, TDIB* Target, int32_t X, int32_t Y) {
  return {Source->PixelPtr(Src.Left, Src.Top),
          Source->WidthBytes,
          Target->PixelPtr(X, Y),
          Target->WidthBytes,
          Src.Width(),
          Src.Height()};
}

// The rows of a blend. Where source and target are pixels of one image that meet, the
// source is read from a copy (kept in Copy), so every pixel composes with the source as
// it was before the blend; Aliased tells whether the rows still share memory.
TRows BlendRowsOf(TDIB* Source, const TRect& Src, TDIB* Target, int32_t X, int32_t Y, std::vector<uint8_t>& Copy,
                  bool& Aliased) {
  TRows rows = RowsOf(Source, Src, Target, X, Y);
  Aliased = Target->Image == Source->Image;
  if (!Aliased) return rows;
  TRect from = Src, to{X, Y, X + Src.Width(), Y + Src.Height()};
  from.Offset(Source->OriginX, Source->OriginY);
  to.Offset(Target->OriginX, Target->OriginY);
  if (vcl::Intersect(from, to).IsEmpty()) return rows;
  const int32_t rowBytes = rows.Width * Source->BytesPerPixel;
  Copy.resize(static_cast<size_t>(rowBytes) * static_cast<size_t>(rows.Height));
  for (int32_t y = 0; y < rows.Height; ++y)
    std::memcpy(Copy.data() + static_cast<size_t>(y) * static_cast<size_t>(rowBytes),
                rows.Src + static_cast<ptrdiff_t>(y) * rows.SrcStep, static_cast<size_t>(rowBytes));
  rows.Src = Copy.data();
  rows.SrcStep = rowBytes;
  Aliased = false;
  return rows;
}

}  // namespace

void TDIB::CopyTo(TDIB* Target, int32_t X, int32_t Y, const TRect& SrcRect) {
  Decode();
  TRect src = SrcRect;
  if (!ClipBlit(Target, X, Y, src)) return;
  Target->BeginWrite();
  const bool sameImage = Target->Image == Image;
  const int32_t from = BitCount, to = Target->BitCount;
  const TRows rows = RowsOf(this, src, Target, X, Y);
  if (from == 32 && to == 32) {
    CopyRows(rows, rows.Width * 4, platform::ippiCopy_8u_C4R, sameImage);
  } else if (from == 24 && to == 24) {
    CopyRows(rows, rows.Width * 3, platform::ippiCopy_8u_C3R, sameImage);
  } else if (from == 24 && to == 32) {
    Copy24To32(rows);
  } else if (from == 32 && to == 24) {
    Copy32To24(rows);
  } else if (from == to && from >= 8) {
    CopyRows(rows, rows.Width * BytesPerPixel, nullptr, sameImage);
  } else if (from == to) {
    // Whole bytes of sub-byte pixels: the bytes that hold the rectangle's pixels.
    const int32_t firstBit = (src.Left + OriginX) * from, targetBit = (X + Target->OriginX) * from;
    const int32_t bytes = (src.Width() * from + 7) / 8;
    const TRows whole{
        Image->Bits + static_cast<ptrdiff_t>(src.Top + OriginY) * WidthBytes + firstBit / 8,
        WidthBytes,
        Target->Image->Bits + static_cast<ptrdiff_t>(Y + Target->OriginY) * Target->WidthBytes + targetBit / 8,
        Target->WidthBytes,
        src.Width(),
        src.Height()};
    const int32_t fit = std::min(bytes, std::min(WidthBytes - firstBit / 8, Target->WidthBytes - targetBit / 8));
    CopyRows(whole, fit, nullptr, sameImage);
  } else {
    // Other depths go through a device context, which converts the pixels.
    TDIB converted;
    converted.PixelFormat = *Target->ImageFormat;
    converted.SetImage(BuildImage([&](TDIBSharedImage& image) {
      image.NewImage(src.Width(), src.Height(), to, *Target->ImageFormat, Target->Image->ColorTable,
                     Target->Image->PaletteCount, false);
    }));
    DrawTo(converted.GetDC(), 0, 0, src);
    // Colour without alpha becomes opaque on 32 bits, as from 24 bits.
    if (to == 32) converted.SetOpaque(converted.ImageRect());
    converted.CopyTo(Target, X, Y, converted.ImageRect());
  }
}

void TDIB::AlphaDrawTo(TDIB* Target, int32_t X, int32_t Y, const TRect& SrcRect, int32_t Alpha) {
  if (Alpha == 0 || BitCount != 32 || Target->BitCount != 32) return;
  Decode();
  TRect src = SrcRect;
  if (!ClipBlit(Target, X, Y, src)) return;
  Target->BeginWrite();
  std::vector<uint8_t> copy;
  bool aliased = false;
  const TRows rows = BlendRowsOf(this, src, Target, X, Y, copy, aliased);
  if (Alpha > 0) {
    rows.AllAtOnce([&](uint8_t* d, ptrdiff_t dStep, const uint8_t* s, ptrdiff_t sStep) {
      rows::AlphaOverRows(d, dStep, s, sStep, rows.Width, rows.Height, Alpha);
    });
  } else {
    // From 65536 on, every byte that moves at all saturates: the larger factors give the
    // same pixels, and the smallest 32-bit Alpha has no negation.
    const auto k = static_cast<int32_t>(std::min<int64_t>(-int64_t{Alpha}, 65536));
    rows.ForEach([&](uint8_t* d, const uint8_t* s) { rows::CrossFade(d, s, rows.Width * 4, k); });
  }
}

void TDIB::BlendTo(TDIB* Target, int32_t X, int32_t Y, const TRect& SrcRect, int32_t Alpha) {
  const int32_t alpha = std::min(Alpha, 255);
  if (alpha <= 0) return;
  Decode();
  TRect src = SrcRect;
  if (!ClipBlit(Target, X, Y, src)) return;
  Target->BeginWrite();
  const auto a = static_cast<ipp::Ipp8u>(alpha);
  if (BitCount == Target->BitCount && (BitCount == 32 || BitCount == 24)) {
    std::vector<uint8_t> copy;
    bool aliased = false;
    const TRows rows = BlendRowsOf(this, src, Target, X, Y, copy, aliased);
    const auto routine = BitCount == 32 ? platform::ippiAlphaCompC_8u_C4R : platform::ippiAlphaCompC_8u_C3R;
    if (routine && !aliased) {
      routine(rows.Src, rows.SrcStep, a, rows.Dst, rows.DstStep, 255, rows.Dst, rows.DstStep, rows.Size(),
              ipp::ippAlphaOver);
    } else {
      rows.ForEach([&](uint8_t* d, const uint8_t* s) { rows::ConstantBlend(d, s, rows.Width * BytesPerPixel, alpha); });
    }
    return;
  }
  src.Offset(OriginX, OriginY);
  SystemAlphaBlend(this, src, Target, X + Target->OriginX, Y + Target->OriginY, a, BitCount == 32);
}

namespace {

TRect Offsetted(TRect R, int32_t DX, int32_t DY) {
  R.Offset(DX, DY);
  return R;
}

// All of Source onto Target at (X, Y) (Target's image coordinates), past Target's clip rectangle.
void CopyBack(TDIB* Source, TDIB* Target, int32_t X, int32_t Y) {
  const TRect saved = Target->ClipRect;
  Target->ResetClipRect();
  Source->CopyTo(Target, X - Target->OriginX, Y - Target->OriginY, Source->ImageRect());
  Target->ClipRect = saved;
}

// A device context showing the pixels of Region (image coordinates) of a surface: the
// image's own for GDI images, else a GDI copy that is written back when asked.
class TGdiView {
 public:
  TGdiView(TDIB* Surface, const TRect& Region, bool WriteBack)
      : FSurface(Surface), FRegion(Region), FWriteBack(WriteBack) {
    if (!Surface->Image->MemoryImage) return;
    FCopy = new TDIB(Region.Width(), Region.Height(), Surface->BitCount, false);
    Surface->CopyTo(FCopy, 0, 0, Offsetted(Region, -Surface->OriginX, -Surface->OriginY));
  }
  ~TGdiView() {
    if (!FCopy) return;
    if (FWriteBack) CopyBack(FCopy, FSurface, FRegion.Left, FRegion.Top);
    delete FCopy;
  }
  TGdiView(const TGdiView&) = delete;
  TGdiView& operator=(const TGdiView&) = delete;

  os::HDC DC() const { return FCopy ? FCopy->GetDC() : FSurface->GetDC(); }
  // Where image pixel (X, Y) of the region appears in DC.
  int32_t MapX(int32_t X) const { return FCopy ? X - FRegion.Left : X; }
  int32_t MapY(int32_t Y) const { return FCopy ? Y - FRegion.Top : Y; }

 private:
  TDIB* FSurface;
  TRect FRegion;
  bool FWriteBack;
  TDIB* FCopy = nullptr;
};

}  // namespace

void SystemAlphaBlend(TDIB* Source, const TRect& Src, TDIB* Target, int32_t X, int32_t Y, uint8_t Alpha,
                      bool PerPixel) {
  const TRect dst{X, Y, X + Src.Width(), Y + Src.Height()};
  // The system blends any depth: palette and sub-byte pixels take part as their colours.
  if (Source->BitCount < 16) {
    TDIB colours(Src.Width(), Src.Height(), 32, true);
    Source->CopyTo(&colours, 0, 0, Offsetted(Src, -Source->OriginX, -Source->OriginY));
    SystemAlphaBlend(&colours, colours.ImageRect(), Target, X, Y, Alpha, false);
    return;
  }
  if (Target->BitCount < 16) {
    TDIB colours(Src.Width(), Src.Height(), 32, true);
    Target->CopyTo(&colours, 0, 0, Offsetted(dst, -Target->OriginX, -Target->OriginY));
    SystemAlphaBlend(Source, Src, &colours, 0, 0, Alpha, PerPixel);
    CopyBack(&colours, Target, X, Y);
    return;
  }
  TGdiView from(Source, Src, false);
  TGdiView to(Target, dst, true);
  const os::BLENDFUNCTION blend{os::AC_SRC_OVER, 0, Alpha, static_cast<uint8_t>(PerPixel ? os::AC_SRC_ALPHA : 0)};
  os::AlphaBlend(to.DC(), to.MapX(X), to.MapY(Y), Src.Width(), Src.Height(), from.DC(), from.MapX(Src.Left),
                 from.MapY(Src.Top), Src.Width(), Src.Height(), blend);
}

void TDIB::DrawTo(os::HDC DC, int32_t X, int32_t Y, const TRect& SrcRect) {
  Decode();
  TRect src = vcl::Intersect(SrcRect, ImageRect());
  if (src.IsEmpty()) return;
  X += src.Left - SrcRect.Left;
  Y += src.Top - SrcRect.Top;
  src.Offset(OriginX, OriginY);
  const auto w = static_cast<uint32_t>(src.Width()), h = static_cast<uint32_t>(src.Height());
  if (!Image->MemoryImage) {
    os::BitBlt(DC, X, Y, src.Width(), src.Height(), Image->DC, src.Left, src.Top, os::SRCCOPY);
  } else if (WidthBytes == RowBytes(Width, BitCount)) {
    os::SetDIBitsToDevice(DC, X, Y, w, h, src.Left, src.Top, 0, static_cast<uint32_t>(Height), Image->Bits, BitmapInfo,
                          os::DIB_RGB_COLORS);
  } else {
    // Rows of an external surface with a stride of its own go one by one.
    std::vector<uint8_t> info(static_cast<size_t>(Image->BitmapInfoSize));
    std::memcpy(info.data(), BitmapInfo, info.size());
    auto* one = reinterpret_cast<os::BITMAPINFO*>(info.data());
    one->bmiHeader.biHeight = -1;
    for (int32_t y = 0; y < src.Height(); ++y)
      os::SetDIBitsToDevice(DC, X, Y + y, w, 1, src.Left, 0, 0, 1,
                            Image->Bits + static_cast<ptrdiff_t>(src.Top + y) * WidthBytes, one, os::DIB_RGB_COLORS);
  }
}

}  // namespace graphics
