#pragma once
// Device-independent bitmaps, memory device contexts, palettes and the blits between
// them: the part of the system's graphics interface that bitmaps are built on. A device
// context draws on the bitmap selected into it; every operation clips to that bitmap.
#include <cstdint>

#include "os/WinTypes.h"

namespace os {

using HGDIOBJ = uint32_t;
using HDC = uint32_t;
using HBITMAP = uint32_t;
using HPALETTE = uint32_t;

#pragma pack(push, 1)
struct BITMAPFILEHEADER {
  uint16_t bfType;
  uint32_t bfSize;
  uint16_t bfReserved1;
  uint16_t bfReserved2;
  uint32_t bfOffBits;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14);

struct BITMAPCOREHEADER {
  uint32_t bcSize;
  uint16_t bcWidth;
  uint16_t bcHeight;
  uint16_t bcPlanes;
  uint16_t bcBitCount;
};
static_assert(sizeof(BITMAPCOREHEADER) == 12);

struct BITMAPINFOHEADER {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;  // negative: rows top-down
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
  uint8_t rgbBlue;
  uint8_t rgbGreen;
  uint8_t rgbRed;
  uint8_t rgbReserved;
};

struct RGBTRIPLE {
  uint8_t rgbtBlue;
  uint8_t rgbtGreen;
  uint8_t rgbtRed;
};

// The header, then three masks (bit fields) or the colour table.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

struct PALETTEENTRY {
  uint8_t peRed;
  uint8_t peGreen;
  uint8_t peBlue;
  uint8_t peFlags;
};

struct LOGPALETTE {
  uint16_t palVersion;
  uint16_t palNumEntries;
  PALETTEENTRY palPalEntry[1];
};

struct BLENDFUNCTION {
  uint8_t BlendOp;
  uint8_t BlendFlags;
  uint8_t SourceConstantAlpha;
  uint8_t AlphaFormat;
};

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;
constexpr uint32_t DIB_RGB_COLORS = 0;
constexpr uint32_t SRCCOPY = 0x00CC0020;
constexpr uint8_t AC_SRC_OVER = 0;
constexpr uint8_t AC_SRC_ALPHA = 1;

// A new memory device context with a 1 × 1 monochrome bitmap selected; 0 on failure.
HDC CreateCompatibleDC(HDC Reference);
int32_t DeleteDC(HDC DC);
// A bitmap of 1, 4, 8, 16, 24 or 32 bits with zeroed pixels, laid out as Info says (rows
// bottom-up for a positive height); *Bits receives the pixels. 0 when the format is not
// one of those or the memory cannot be had.
HBITMAP CreateDIBSection(HDC DC, const BITMAPINFO* Info, uint32_t Usage, void** Bits, uintptr_t Section,
                         uint32_t Offset);
// Selects a bitmap into a memory device context; answers the one selected before.
HGDIOBJ SelectObject(HDC DC, HGDIOBJ Object);
// Bitmaps and palettes; a bitmap still selected into a device context is not deleted.
int32_t DeleteObject(HGDIOBJ Object);
// Drawing is never deferred here; kept for callers that flush before touching pixels.
int32_t GdiFlush();

// Colour table of the bitmap selected into DC (1 to 8 bits); answers the entries set.
uint32_t SetDIBColorTable(HDC DC, uint32_t Start, uint32_t Count, const RGBQUAD* Colors);
uint32_t GetDIBColorTable(HDC DC, uint32_t Start, uint32_t Count, RGBQUAD* Colors);

HPALETTE CreatePalette(const LOGPALETTE* Palette);
uint32_t GetPaletteEntries(HPALETTE Palette, uint32_t Start, uint32_t Count, PALETTEENTRY* Entries);
HPALETTE SelectPalette(HDC DC, HPALETTE Palette, int32_t ForceBackground);
// True-colour surfaces need no mapping: answers 0 entries mapped.
uint32_t RealizePalette(HDC DC);

// Copies rows of a device-independent bitmap in memory onto DC. Bits holds Lines scan
// lines beginning with scan line StartScan (scan lines count from the bitmap's origin: the
// bottom row of a bottom-up bitmap, the top row of a top-down one); (XSrc, YSrc) is the
// top-left source pixel counted from that origin corner. Answers the lines copied.
int32_t SetDIBitsToDevice(HDC DC, int32_t XDest, int32_t YDest, uint32_t Width, uint32_t Height, int32_t XSrc,
                          int32_t YSrc, uint32_t StartScan, uint32_t Lines, const void* Bits, const BITMAPINFO* Info,
                          uint32_t Usage);
// Copies between the bitmaps of two device contexts, converting the pixel format
// (SRCCOPY only). Pixels of fewer than 32 bits arrive on 32 bits with alpha 0.
int32_t BitBlt(HDC Dest, int32_t X, int32_t Y, int32_t Width, int32_t Height, HDC Source, int32_t XSrc, int32_t YSrc,
               uint32_t Rop);
// Composites Source over Dest, stretching it to the destination size: with AC_SRC_ALPHA the
// source is 32-bit premultiplied, otherwise opaque; SourceConstantAlpha scales it.
int32_t AlphaBlend(HDC Dest, int32_t X, int32_t Y, int32_t Width, int32_t Height, HDC Source, int32_t XSrc,
                   int32_t YSrc, int32_t WidthSrc, int32_t HeightSrc, BLENDFUNCTION Blend);

}  // namespace os
