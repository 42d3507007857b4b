/*
 * Keeps GDI regions in one table that maps each handle to a TRegion, and carries out the region
 * calls on it. Calls that make a region build the TRegion first and store it through RegionCreate,
 * which issues the handle. Calls on an existing region take Lock, look the handle up and work on
 * the stored entry, answering an error value, zero or nothing when the handle is not in the table.
 * RegionCopy and RegionAssign move whole regions out of and into the table, so their callers need
 * not hold the lock while working on them.
 */
#include "os/Region.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "os/GdiObjects.h"
#include "os/Pixman.h"

namespace os {

namespace {

// Guards the table and the regions in it. It is not recursive: code that holds it must use Find,
// not RegionCopy, RegionAssign or RegionCreate, which lock it again.
std::mutex Lock;
// Allocated once and never freed, so the table still exists while static objects are destroyed at
// exit.
std::unordered_map<HRGN, TRegion>& Regions() {
  static auto* regions = new std::unordered_map<HRGN, TRegion>;
  return *regions;
}

// Call with Lock held, and use the pointer only until it is released: a RegionDelete on another
// thread may then erase the entry.
TRegion* Find(HRGN Handle) {
  const auto it = Regions().find(Handle);
  return it == Regions().end() ? nullptr : &it->second;
}

int32_t Complexity(const TRegion& R) {
  const size_t n = R.Count();
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Rectangles whose sides are swapped are normalised, as the system does.
RECT Normal(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  // Sides 10, 20, 5, 8 become 5, 8, 10, 20.
  return {std::min(Left, Right), std::min(Top, Bottom), std::max(Left, Right), std::max(Top, Bottom)};
}

}  // namespace

HRGN RegionCreate(const TRegion& Region) {
  const HRGN handle = NewGdiHandle();
  std::lock_guard guard(Lock);
  Regions().emplace(handle, Region);
  return handle;
}

std::optional<TRegion> RegionCopy(HRGN Region) {
  std::lock_guard guard(Lock);
  const TRegion* r = Find(Region);
  if (!r) return std::nullopt;
  return *r;
}

bool RegionAssign(HRGN Handle, const TRegion& Region) {
  std::lock_guard guard(Lock);
  TRegion* r = Find(Handle);
  if (!r) return false;
  *r = Region;
  return true;
}

// False when the handle is not in the table, so a handle of another kind of object is left alone.
bool RegionDelete(HGDIOBJ Object) {
  std::lock_guard guard(Lock);
  return Regions().erase(Object) != 0;
}

HRGN CreateRectRgn(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  return RegionCreate(TRegion(Normal(Left, Top, Right, Bottom)));
}

HRGN CreateRectRgnIndirect(const RECT* Rect) {
  if (!Rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return CreateRectRgn(Rect->left, Rect->top, Rect->right, Rect->bottom);
}

HRGN ExtCreateRegion(const void* Transform, DWORD Count, const RGNDATA* Data) {
  if (Transform || !Data || Data->rdh.dwSize < sizeof(RGNDATAHEADER) || Data->rdh.iType != RDH_RECTANGLES ||
      Count < sizeof(RGNDATAHEADER) || (Count - sizeof(RGNDATAHEADER)) / sizeof(RECT) < Data->rdh.nCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  TRegion region;
  const auto* rects = reinterpret_cast<const uint8_t*>(Data) + Data->rdh.dwSize;
  for (DWORD i = 0; i < Data->rdh.nCount; ++i) {
    RECT r;
    // Copied out bytewise because the caller's buffer need not be aligned for a RECT.
    std::memcpy(&r, rects + i * sizeof(RECT), sizeof r);
    region.Union(Normal(r.left, r.top, r.right, r.bottom));
  }
  return RegionCreate(region);
}

BOOL SetRectRgn(HRGN Region, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  return RegionAssign(Region, TRegion(Normal(Left, Top, Right, Bottom)));
}

int32_t CombineRgn(HRGN Dest, HRGN Source1, HRGN Source2, int32_t Mode) {
  std::lock_guard guard(Lock);
  TRegion* dest = Find(Dest);
  const TRegion* a = Find(Source1);
  // RGN_COPY has no second operand, so Source2 is not looked up and may be any value.
  const TRegion* b = Mode == RGN_COPY ? a : Find(Source2);
  if (!dest || !a || !b || Mode < RGN_AND || Mode > RGN_COPY) return RGN_ERROR;
  // Built apart from the table, since Dest may also be a source and must stay intact until the
  // result is complete.
  TRegion result;
  pixman_region32_t* out = result.Get();
  switch (Mode) {
    case RGN_AND: pixman_region32_intersect(out, a->Get(), b->Get()); break;
    case RGN_OR: pixman_region32_union(out, a->Get(), b->Get()); break;
    case RGN_DIFF: pixman_region32_subtract(out, a->Get(), b->Get()); break;
    case RGN_COPY: result = *a; break;
    // Union minus intersection: spans 0-10 and 5-15 of equal height give 0-15 less 5-10, leaving
    // 0-5 and 10-15, a COMPLEXREGION.
    case RGN_XOR: {
      TRegion both;
      pixman_region32_union(out, a->Get(), b->Get());
      pixman_region32_intersect(both.Get(), a->Get(), b->Get());
      result.Subtract(both);
      break;
    }
    default: break;
  }
  *dest = std::move(result);
  return Complexity(*dest);
}

int32_t OffsetRgn(HRGN Region, int32_t Dx, int32_t Dy) {
  std::lock_guard guard(Lock);
  TRegion* r = Find(Region);
  if (!r) return RGN_ERROR;
  r->Translate(Dx, Dy);
  return Complexity(*r);
}

BOOL PtInRegion(HRGN Region, int32_t X, int32_t Y) {
  std::lock_guard guard(Lock);
  const TRegion* r = Find(Region);
  return r && r->Contains(X, Y);
}

BOOL RectInRegion(HRGN Region, const RECT* Rect) {
  if (!Rect) return 0;
  std::lock_guard guard(Lock);
  const TRegion* r = Find(Region);
  if (!r) return 0;
  TRegion probe(Normal(Rect->left, Rect->top, Rect->right, Rect->bottom));
  probe.Intersect(*r);
  return !probe.Empty();
}

int32_t GetRgnBox(HRGN Region, RECT* Rect) {
  std::lock_guard guard(Lock);
  const TRegion* r = Find(Region);
  if (!r || !Rect) return RGN_ERROR;
  *Rect = r->Box();
  return Complexity(*r);
}

DWORD GetRegionData(HRGN Region, DWORD Count, RGNDATA* Data) {
  std::lock_guard guard(Lock);
  const TRegion* r = Find(Region);
  if (!r) return 0;
  const std::vector<RECT> rects = r->Rects();
  const auto size = static_cast<DWORD>(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  if (!Data || Count < size) return size;
  Data->rdh.dwSize = sizeof(RGNDATAHEADER);
  Data->rdh.iType = RDH_RECTANGLES;
  Data->rdh.nCount = static_cast<DWORD>(rects.size());
  Data->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
  Data->rdh.rcBound = r->Box();
  // An empty vector's data() may be null, which memcpy does not accept even for zero bytes.
  if (!rects.empty())
    std::memcpy(reinterpret_cast<uint8_t*>(Data) + sizeof(RGNDATAHEADER), rects.data(), rects.size() * sizeof(RECT));
  return size;
}

BOOL EqualRgn(HRGN A, HRGN B) {
  std::lock_guard guard(Lock);
  const TRegion* a = Find(A);
  const TRegion* b = Find(B);
  // RGN_ERROR is 0, so an unknown handle answers the same as two unequal regions.
  if (!a || !b) return RGN_ERROR;
  return a->Equals(*b);
}

}  // namespace os
