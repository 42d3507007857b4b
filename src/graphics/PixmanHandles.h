#pragma once
// Owning handles of the pixman objects the surface creates: each is released once, on
// every path out.
#include <pixman.h>

#include <cstdlib>
#include <memory>

namespace graphics {

struct TPixmanImageRelease {
  void operator()(pixman_image_t* Image) const { pixman_image_unref(Image); }
};
using TPixmanImage = std::unique_ptr<pixman_image_t, TPixmanImageRelease>;

// Filter parameters pixman hands out from malloc.
struct TPixmanParamsRelease {
  void operator()(pixman_fixed_t* Params) const { std::free(Params); }
};
using TPixmanParams = std::unique_ptr<pixman_fixed_t, TPixmanParamsRelease>;

}  // namespace graphics
