#pragma once
// Regions (sets of pixels made of rectangles, on pixman) and the clipping of device
// contexts. Regions are GDI objects: DeleteObject frees them.
#include <cstdint>

#include "os/Gdi.h"
#include "os/Geometry.h"
#include "os/Window.h"
#include "os/WinTypes.h"

namespace os {

// Complexity answers
constexpr int32_t RGN_ERROR = 0;
constexpr int32_t NULLREGION = 1;
constexpr int32_t SIMPLEREGION = 2;
constexpr int32_t COMPLEXREGION = 3;
constexpr int32_t ERROR_REGION = 0;  // spelled ERROR in the system's headers

// CombineRgn modes
constexpr int32_t RGN_AND = 1;
constexpr int32_t RGN_OR = 2;
constexpr int32_t RGN_XOR = 3;
constexpr int32_t RGN_DIFF = 4;
constexpr int32_t RGN_COPY = 5;

constexpr DWORD RDH_RECTANGLES = 1;
struct RGNDATAHEADER {
  DWORD dwSize;  // sizeof(RGNDATAHEADER)
  DWORD iType;   // RDH_RECTANGLES
  DWORD nCount;
  DWORD nRgnSize;
  RECT rcBound;
};
// The header, then nCount rectangles in y-x bands.
struct RGNDATA {
  RGNDATAHEADER rdh;
  char Buffer[1];
};

HRGN CreateRectRgn(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
HRGN CreateRectRgnIndirect(const RECT* Rect);
// Rectangles of a RGNDATA; the transform must be null.
HRGN ExtCreateRegion(const void* Transform, DWORD Count, const RGNDATA* Data);
BOOL SetRectRgn(HRGN Region, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
// Dest may be one of the sources. Answers the complexity of the result, RGN_ERROR on a bad
// handle or mode.
int32_t CombineRgn(HRGN Dest, HRGN Source1, HRGN Source2, int32_t Mode);
int32_t OffsetRgn(HRGN Region, int32_t Dx, int32_t Dy);
BOOL PtInRegion(HRGN Region, int32_t X, int32_t Y);
BOOL RectInRegion(HRGN Region, const RECT* Rect);
int32_t GetRgnBox(HRGN Region, RECT* Rect);
// Bytes needed when Data is null or Count too small (then nothing is copied); else bytes copied.
DWORD GetRegionData(HRGN Region, DWORD Count, RGNDATA* Data);
BOOL EqualRgn(HRGN A, HRGN B);

// ---- clipping of a device context (logical coordinates; the window origin applies)
// Region 0 lifts the clip of a memory DC; a window DC keeps its visible area.
int32_t SelectClipRgn(HDC DC, HRGN Region);
int32_t ExtSelectClipRgn(HDC DC, HRGN Region, int32_t Mode);
int32_t IntersectClipRect(HDC DC, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
int32_t ExcludeClipRect(HDC DC, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
int32_t OffsetClipRgn(HDC DC, int32_t Dx, int32_t Dy);
// Answers the complexity; Rect in logical coordinates.
int32_t GetClipBox(HDC DC, RECT* Rect);
// 1 and a copy of the clip (device coordinates) in Region, 0 when none is set, -1 on error.
int32_t GetClipRgn(HDC DC, HRGN Region);
BOOL PtVisible(HDC DC, int32_t X, int32_t Y);
BOOL RectVisible(HDC DC, const RECT* Rect);

// ---- origins: logical (x, y) is drawn at device (x - window origin + viewport origin)
BOOL SetWindowOrgEx(HDC DC, int32_t X, int32_t Y, POINT* Previous);
BOOL GetWindowOrgEx(HDC DC, POINT* Origin);
BOOL SetViewportOrgEx(HDC DC, int32_t X, int32_t Y, POINT* Previous);
BOOL GetViewportOrgEx(HDC DC, POINT* Origin);
BOOL OffsetViewportOrgEx(HDC DC, int32_t Dx, int32_t Dy, POINT* Previous);
BOOL OffsetWindowOrgEx(HDC DC, int32_t Dx, int32_t Dy, POINT* Previous);
// State stack of a DC (clip and origins); SaveDC answers the level, RestoreDC(-1) the last.
int32_t SaveDC(HDC DC);
BOOL RestoreDC(HDC DC, int32_t Level);

}  // namespace os
