#pragma once
// Argument checks in the order IPP makes them: pointers, then sizes, then steps.
#include <cstddef>
#include <initializer_list>

#include "signal/IppDefs.h"

namespace ipp::detail {

inline bool anyNull(std::initializer_list<const void*> pointers) {
  for (const void* p : pointers)
    if (p == nullptr) return true;
  return false;
}

inline bool badSize(IppiSize size) { return size.width <= 0 || size.height <= 0; }

inline IppStatus checkVector(std::initializer_list<const void*> pointers, int len) {
  if (anyNull(pointers)) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  return ippStsNoErr;
}

inline IppStatus checkImage(std::initializer_list<const void*> pointers, IppiSize roi,
                            std::initializer_list<int> steps) {
  if (anyNull(pointers)) return ippStsNullPtrErr;
  if (badSize(roi)) return ippStsSizeErr;
  for (int step : steps)
    if (step <= 0) return ippStsStepErr;
  return ippStsNoErr;
}

// Row y of an image whose rows are step bytes apart.
template <class T>
T* rowAt(T* image, int step, int y) {
  return image + static_cast<std::ptrdiff_t>(step) * y;
}

}  // namespace ipp::detail
