/*
 * Ties pixman's C objects to C++ lifetimes. Two deleters let unique_ptr release images and filter
 * parameters, and a region class initialises, copies and ends a pixman region along with the
 * object. Its set operations change the object in place; the overloads for a plain rectangle turn
 * it into a region first.
 */
#pragma once
// Owning wrappers of pixman objects, so that no path forgets to release one.
#include <pixman.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "os/Geometry.h"

namespace os {

struct TPixmanImageUnref {
  // Drops one reference; the image lives on while pixman or someone else holds another.
  void operator()(pixman_image_t* Image) const { pixman_image_unref(Image); }
};
using TPixmanImage = std::unique_ptr<pixman_image_t, TPixmanImageUnref>;

// Filter parameters pixman hands out from malloc.
struct TPixmanParamsFree {
  void operator()(pixman_fixed_t* Params) const { std::free(Params); }
};
using TPixmanParams = std::unique_ptr<pixman_fixed_t, TPixmanParamsFree>;

// A 32-bit pixman region, copied and moved as a value.
class TRegion {
 public:
  TRegion() { pixman_region32_init(&FRegion); }
  explicit TRegion(const RECT& R) {
    // An empty or reversed rectangle must not get further: a width of -3 would turn into
    // 4294967293 as unsigned.
    if (R.right > R.left && R.bottom > R.top) {
      pixman_region32_init_rect(&FRegion, R.left, R.top, static_cast<unsigned>(R.right - R.left),
                                static_cast<unsigned>(R.bottom - R.top));
    } else {
      pixman_region32_init(&FRegion);
    }
  }
  TRegion(const TRegion& Other) {
    // pixman's copy expects a valid destination, so the region is initialised first.
    pixman_region32_init(&FRegion);
    pixman_region32_copy(&FRegion, &Other.FRegion);
  }
  // Moving copies: Other keeps its area, and both objects end their own region.
  TRegion(TRegion&& Other) noexcept : TRegion() { pixman_region32_copy(&FRegion, &Other.FRegion); }
  TRegion& operator=(const TRegion& Other) {
    if (this != &Other) pixman_region32_copy(&FRegion, &Other.FRegion);
    return *this;
  }
  TRegion& operator=(TRegion&& Other) noexcept { return *this = static_cast<const TRegion&>(Other); }
  ~TRegion() { pixman_region32_fini(&FRegion); }

  pixman_region32_t* Get() { return &FRegion; }
  const pixman_region32_t* Get() const { return &FRegion; }
  bool Empty() const { return !pixman_region32_not_empty(&FRegion); }
  // The smallest rectangle around the region, all zeros when it is empty.
  RECT Box() const {
    if (Empty()) return {0, 0, 0, 0};
    const pixman_box32_t* b = pixman_region32_extents(&FRegion);
    return {b->x1, b->y1, b->x2, b->y2};
  }
  std::vector<RECT> Rects() const {
    int n = 0;
    const pixman_box32_t* b = pixman_region32_rectangles(&FRegion, &n);
    // Copied out, because pixman's array belongs to the region and changes with it.
    std::vector<RECT> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) out[static_cast<size_t>(i)] = {b[i].x1, b[i].y1, b[i].x2, b[i].y2};
    return out;
  }
  // Counts the rectangles pixman splits the area into: an L shape has two.
  size_t Count() const { return static_cast<size_t>(pixman_region32_n_rects(&FRegion)); }
  void Union(const TRegion& Other) { pixman_region32_union(&FRegion, &FRegion, &Other.FRegion); }
  void Union(const RECT& R) { Union(TRegion(R)); }
  void Intersect(const TRegion& Other) { pixman_region32_intersect(&FRegion, &FRegion, &Other.FRegion); }
  void Intersect(const RECT& R) { Intersect(TRegion(R)); }
  void Subtract(const TRegion& Other) { pixman_region32_subtract(&FRegion, &FRegion, &Other.FRegion); }
  void Subtract(const RECT& R) { Subtract(TRegion(R)); }
  void Translate(int32_t Dx, int32_t Dy) { pixman_region32_translate(&FRegion, Dx, Dy); }
  void Clear() { pixman_region32_clear(&FRegion); }
  // Right and bottom edges are outside: columns 0 to 10 contain 9 but not 10.
  bool Contains(int32_t X, int32_t Y) const { return pixman_region32_contains_point(&FRegion, X, Y, nullptr) != 0; }
  bool Equals(const TRegion& Other) const { return pixman_region32_equal(&FRegion, &Other.FRegion) != 0; }

 private:
  pixman_region32_t FRegion;
};

}  // namespace os
