#pragma once
// What the window system and the region functions share with the device contexts of Gdi.cpp
// (not for use above runtime/os).
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "os/Gdi.h"
#include "os/Pixman.h"
#include "os/Window.h"

// Internal to the library: not exported, called directly.
#pragma GCC visibility push(hidden)

namespace os {

// A handle for a new GDI object, unique among bitmaps, DCs, palettes, brushes and regions.
uint32_t NewGdiHandle();

// ---- regions (Region.cpp)
HRGN RegionCreate(const TRegion& Region);
std::optional<TRegion> RegionCopy(HRGN Region);
bool RegionAssign(HRGN Handle, const TRegion& Region);
bool RegionDelete(HGDIOBJ Object);

// ---- window surfaces (Gdi.cpp): the pixels of a window, whole window, rows top-down,
// 0xAARRGGBB premultiplied.
struct TPixelBuffer {
  int32_t Width = 0, Height = 0;
  uint32_t* Pixels = nullptr;  // zeroed by calloc: pages never painted cost no memory

  TPixelBuffer() = default;
  TPixelBuffer(const TPixelBuffer&) = delete;
  TPixelBuffer& operator=(const TPixelBuffer&) = delete;
  ~TPixelBuffer() { std::free(Pixels); }
};

// A DC on Pixels: logical (0, 0) lies at Origin of the buffer; drawing stays inside Visible
// (buffer coordinates) and the DC's own clip.
HDC CreateSurfaceDC(std::shared_ptr<TPixelBuffer> Pixels, HWND Window, POINT Origin, const TRegion& Visible);
// Frees a DC of CreateSurfaceDC; answers the window and the visible area (buffer
// coordinates) drawn through it, false for another DC.
bool ReleaseSurfaceDC(HDC DC, HWND& Window, TRegion& Visible);
HWND SurfaceWindow(HDC DC);
// The 32-bit pixels of the bitmap selected into a memory DC, as rows top-down.
bool MemoryPixels(HDC DC, std::vector<uint32_t>& Pixels, int32_t& Width, int32_t& Height);
bool IsDC(HDC DC);
// Paints Color (0xRRGGBB, opaque) through a Width × Height mask of 8-bit coverage whose
// top-left lies at logical (X, Y) of DC, inside the DC's clip.
bool BlendCoverage(HDC DC, int32_t X, int32_t Y, int32_t Width, int32_t Height, const uint8_t* Mask, uint32_t Color);

// ---- fonts and text state (GdiText.cpp)
// False when Font is no font; otherwise Previous is the DC's font before.
bool TextSelectFont(HDC DC, HGDIOBJ Font, HGDIOBJ& Previous);
// True when Object is a font (freed unless it is a stock font).
bool TextDeleteFont(HGDIOBJ Object);
void TextForgetDC(HDC DC);

}  // namespace os

#pragma GCC visibility pop
