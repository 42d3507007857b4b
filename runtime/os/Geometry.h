#pragma once
// Points, sizes and rectangles, and the rectangle helpers of the window system.
// Rectangles include left and top, exclude right and bottom.
#include "os/WinTypes.h"

namespace os {

struct POINT {
  LONG x;
  LONG y;
};

struct SIZE {
  LONG cx;
  LONG cy;
};

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

struct POINTS {
  int16_t x;
  int16_t y;
};

BOOL SetRect(RECT* Rect, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
BOOL SetRectEmpty(RECT* Rect);
BOOL CopyRect(RECT* Dest, const RECT* Source);
BOOL IsRectEmpty(const RECT* Rect);
BOOL EqualRect(const RECT* A, const RECT* B);
BOOL PtInRect(const RECT* Rect, POINT Point);
BOOL OffsetRect(RECT* Rect, int32_t Dx, int32_t Dy);
BOOL InflateRect(RECT* Rect, int32_t Dx, int32_t Dy);
// Empty result: Dest becomes all zero and the answer is FALSE.
BOOL IntersectRect(RECT* Dest, const RECT* A, const RECT* B);
BOOL UnionRect(RECT* Dest, const RECT* A, const RECT* B);
BOOL SubtractRect(RECT* Dest, const RECT* A, const RECT* B);

}  // namespace os
