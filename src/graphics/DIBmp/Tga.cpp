// TGA files: only uncompressed true colour (type 2) is decoded.
#include <algorithm>
#include <cstring>

#include "graphics/DIBmp.h"
#include "graphics/DIBmp/Internal.h"

namespace graphics {

using namespace detail;

namespace {

struct TTgaHeader {
  uint8_t IdLength;
  uint8_t ColorMapType;
  uint8_t ImageType;
  uint16_t ColorMapLength;
  uint8_t ColorMapEntryBits;
  uint16_t Width;
  uint16_t Height;
  uint8_t BitsPerPixel;
  uint8_t Descriptor;
};

uint16_t Word(const uint8_t* P) { return static_cast<uint16_t>(P[0] | P[1] << 8); }

TTgaHeader ParseHeader(const uint8_t (&B)[18]) {
  return {B[0], B[1], B[2], Word(B + 5), B[7], Word(B + 12), Word(B + 14), B[16], B[17]};
}

}  // namespace

void TDIB::LoadTGA(vcl::TStream* Stream) {
  uint8_t bytes[18];
  ReadExactly(Stream, bytes, sizeof bytes);
  const TTgaHeader h = ParseHeader(bytes);
  // 15-bit pixels are stored in 16 bits (5-5-5), as 16-bit ones.
  const int32_t bitCount = h.BitsPerPixel == 15 ? 16 : h.BitsPerPixel;
  if (h.Width == 0 || h.Height == 0) {
    Clear();
    return;
  }
  if (!ValidBitCount(bitCount) || bitCount < 8) RaiseInvalid();
  const int32_t bytesPerPixel = bitCount / 8;
  // The pixels follow the image identifier and the colour map, if any; they must be there
  // before room is made for them.
  const int64_t mapBytes = h.ColorMapType ? int64_t{h.ColorMapLength} * ((h.ColorMapEntryBits + 7) / 8) : 0;
  const int64_t skip = h.IdLength + mapBytes;
  const bool decoded = h.ImageType == 2;
  if (decoded && skip + int64_t{h.Width} * h.Height * bytesPerPixel > Stream->Remaining()) RaiseInvalid();
  TDIBSharedImage* image = BuildImage([&](TDIBSharedImage& i) {
    i.NewImage(h.Width, h.Height, bitCount, Format555(), DefaultColors(bitCount), 256, false);
    if (!decoded) return;  // other types stay undecoded (a GDI image starts cleared)
    Stream->Seek(skip, vcl::TSeekOrigin::soCurrent);
    const bool topDown = (h.Descriptor & 0x20) != 0;
    for (int32_t r = 0; r < i.Height; ++r) {
      const int32_t y = topDown ? r : i.Height - 1 - r;
      ReadExactly(Stream, i.Bits + static_cast<ptrdiff_t>(y) * i.WidthBytes, int64_t{h.Width} * bytesPerPixel);
    }
  });
  SetImageChanged(image);
}

}  // namespace graphics
