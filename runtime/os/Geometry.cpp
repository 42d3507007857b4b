/*
 * Computes on rectangles by comparing and adding their edges, with no shared state, lock or
 * required order of calls. A null pointer gives 0, except that a null rectangle counts as empty.
 * Intersection, union and subtraction read both sources before they write Dest, so Dest may be one
 * of them. All three test emptiness with IsRectEmpty, and subtraction first cuts B down to its
 * overlap with A.
 */
#include "os/Geometry.h"

#include <algorithm>

namespace os {

BOOL SetRect(RECT* Rect, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  if (!Rect) return 0;
  *Rect = {Left, Top, Right, Bottom};
  return 1;
}

BOOL SetRectEmpty(RECT* Rect) { return SetRect(Rect, 0, 0, 0, 0); }

BOOL CopyRect(RECT* Dest, const RECT* Source) {
  if (!Dest || !Source) return 0;
  *Dest = *Source;
  return 1;
}

BOOL IsRectEmpty(const RECT* Rect) { return !Rect || Rect->right <= Rect->left || Rect->bottom <= Rect->top; }

BOOL EqualRect(const RECT* A, const RECT* B) {
  return A && B && A->left == B->left && A->top == B->top && A->right == B->right && A->bottom == B->bottom;
}

BOOL PtInRect(const RECT* Rect, POINT Point) {
  return Rect && Point.x >= Rect->left && Point.x < Rect->right && Point.y >= Rect->top && Point.y < Rect->bottom;
}

BOOL OffsetRect(RECT* Rect, int32_t Dx, int32_t Dy) {
  if (!Rect) return 0;
  Rect->left += Dx, Rect->right += Dx, Rect->top += Dy, Rect->bottom += Dy;
  return 1;
}

BOOL InflateRect(RECT* Rect, int32_t Dx, int32_t Dy) {
  if (!Rect) return 0;
  Rect->left -= Dx, Rect->right += Dx, Rect->top -= Dy, Rect->bottom += Dy;
  return 1;
}

BOOL IntersectRect(RECT* Dest, const RECT* A, const RECT* B) {
  if (!Dest || !A || !B) return 0;
  // {0,0,10,10} and {5,5,20,20} give {5,5,10,10}; rectangles that only touch at x = 10 give left =
  // right = 10, which is empty.
  const RECT r{std::max(A->left, B->left), std::max(A->top, B->top), std::min(A->right, B->right),
               std::min(A->bottom, B->bottom)};
  if (IsRectEmpty(A) || IsRectEmpty(B) || IsRectEmpty(&r)) {
    *Dest = {0, 0, 0, 0};
    return 0;
  }
  *Dest = r;
  return 1;
}

BOOL UnionRect(RECT* Dest, const RECT* A, const RECT* B) {
  if (!Dest || !A || !B) return 0;
  const bool a = !IsRectEmpty(A), b = !IsRectEmpty(B);
  if (!a && !b) {
    *Dest = {0, 0, 0, 0};
    return 0;
  }
  // An empty side is left out, or its coordinates would stretch the result: {0,0,0,0} with
  // {50,50,60,60} stays {50,50,60,60}.
  if (!a) {
    *Dest = *B;
  } else if (!b) {
    *Dest = *A;
  } else {
    *Dest = {std::min(A->left, B->left), std::min(A->top, B->top), std::max(A->right, B->right),
             std::max(A->bottom, B->bottom)};
  }
  return 1;
}

// A minus B where the rest is still a rectangle (B covers A fully in one direction).
BOOL SubtractRect(RECT* Dest, const RECT* A, const RECT* B) {
  if (!Dest || !A || !B) return 0;
  RECT r = *A;
  RECT cut;
  if (IntersectRect(&cut, A, B)) {
    // {0,0,10,10} minus {0,0,10,4} leaves {0,4,10,10}. A cut in the middle or at one corner
    // changes nothing, and full cover makes the rest empty.
    if (cut.left == r.left && cut.right == r.right) {
      if (cut.top == r.top)
        r.top = cut.bottom;
      else if (cut.bottom == r.bottom)
        r.bottom = cut.top;
    } else if (cut.top == r.top && cut.bottom == r.bottom) {
      if (cut.left == r.left)
        r.left = cut.right;
      else if (cut.right == r.right)
        r.right = cut.left;
    }
  }
  *Dest = r;
  if (IsRectEmpty(&r)) {
    *Dest = {0, 0, 0, 0};
    return 0;
  }
  return 1;
}

}  // namespace os
