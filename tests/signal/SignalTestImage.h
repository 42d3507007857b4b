#pragma once
// Images for the signal library's tests and benchmark: random pixels in a buffer
// whose rows are padded, so that a routine given a region inside it can be
// checked for writing anywhere else.
#include <cstdint>
#include <random>
#include <vector>

#include "signal/SignalExports.h"

namespace signal_test {

using ipp::Ipp8u;
using ipp::IppiSize;

struct Image {
  int width = 0, height = 0, channels = 0, step = 0;
  std::vector<Ipp8u> bytes;

  Image(int w, int h, int c, unsigned seed, int padding = 5)
      : width(w),
        height(h),
        channels(c),
        step(w * c + padding),
        bytes(static_cast<size_t>(step) * static_cast<size_t>(h)) {
    std::mt19937 random(seed);
    for (Ipp8u& b : bytes) b = static_cast<Ipp8u>(random() & 0xFF);
  }

  Ipp8u* at(int x, int y) { return bytes.data() + static_cast<ptrdiff_t>(y) * step + x * channels; }
  const Ipp8u* at(int x, int y) const { return bytes.data() + static_cast<ptrdiff_t>(y) * step + x * channels; }
  Ipp8u& operator()(int x, int y, int c) { return at(x, y)[c]; }
  Ipp8u operator()(int x, int y, int c) const { return at(x, y)[c]; }

  void fill(Ipp8u value) { bytes.assign(bytes.size(), value); }
};

// A region of an image: its top-left pixel and its size.
struct Region {
  int x, y, width, height;
  IppiSize size() const { return {width, height}; }
  bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

}  // namespace signal_test
