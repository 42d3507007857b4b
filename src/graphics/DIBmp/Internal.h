#pragma once
// What the parts of the DIBmp module share among themselves.
#include <cstdint>

#include "graphics/DIBmp.h"

namespace graphics {

namespace detail {

int64_t RowBytes(int64_t Width, int32_t BitCount);
bool ValidBitCount(int32_t BitCount);
const TPixelFormat& Format555();
const TPixelFormat& Format888();
[[noreturn]] void RaiseInvalid();
[[noreturn]] void RaiseCannotMake();
// Row stride and size of an image of that geometry; raises for an impossible one.
void CheckedGeometry(int32_t Width, int32_t Height, int32_t BitCount, int32_t& WidthBytes, int32_t& Size);
void DecodeRLE(const uint8_t* Data, int32_t DataSize, bool Rle4, uint8_t* Bits, int32_t WidthBytes, int32_t Width,
               int32_t Height);
// The colour table new images of up to 8 bits start with.
const os::RGBQUAD* DefaultColors(int32_t BitCount);
TDIBSharedImage* EmptyImage();
// A new image of one reference; on failure it is freed and the error goes on.
template <typename TBuild>
TDIBSharedImage* BuildImage(TBuild Build) {
  auto* image = new TDIBSharedImage;
  image->Reference();
  try {
    Build(*image);
  } catch (...) {
    image->Release();
    throw;
  }
  return image;
}

// Reads exactly Count bytes or fails with "DIB is invalid".
void ReadExactly(vcl::TStream* Stream, void* Buffer, int64_t Count);

}  // namespace detail

// The module's friend: pieces of the surface that the parts in other files use.
struct TDIBAccess {
  static void SetImage(TDIB& D, TDIBSharedImage* Image, bool KeepClip = false);
  static void Decode(TDIB& D) { D.Decode(); }
  static TRect ImageRect(const TDIB& D) { return D.ImageRect(); }
  static bool ClipBlit(TDIB& Source, TDIB* Target, int32_t& X, int32_t& Y, TRect& Src) {
    return Source.ClipBlit(Target, X, Y, Src);
  }
};

// Composites Src (image coordinates of Source) onto Target at (X, Y) (image coordinates)
// through the system's alpha blend; memory images go through a GDI copy.
void SystemAlphaBlend(TDIB* Source, const TRect& Src, TDIB* Target, int32_t X, int32_t Y, uint8_t Alpha, bool PerPixel);

// Resampling with an explicit mapping: target = source × factor + shift, in image coordinates.
void ResizeMapped(TDIB* Source, const TRect& SrcImage, TDIB* Target, const TRect& DstImage, int32_t Interpolation,
                  double XFactor, double YFactor, double XShift, double YShift);

}  // namespace graphics
