#pragma once
// A target area for the font library's layout with guard pixels around it: whatever is
// laid out, the guards must stay untouched.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fontlib/FontLibApi.h"

extern "C" fontlib::TFontObject* QF_CALL FontCache_AcquireFont(const char* FileName,
                                                               const fontlib::TFontParams* Params);

namespace fuzzfont {

template <int W, int H>
class TGuardedTarget {
 public:
  // Points Request at the area inside the guards.
  void Aim(fontlib::TLayoutRequest& Request) {
    Request.Target = reinterpret_cast<uint8_t*>(FPixels.data() + Guard * Row + Guard);
    Request.Stride = Row * 4;
    Request.Width = W;
    Request.Height = H;
  }
  void CheckGuards() const {
    for (int y = 0; y < H + 2 * Guard; ++y)
      for (int x = 0; x < Row; ++x) {
        const bool inside = x >= Guard && x < Guard + W && y >= Guard && y < Guard + H;
        if (!inside && FPixels[static_cast<size_t>(y * Row + x)] != Pattern) std::abort();
      }
  }

 private:
  static constexpr int Guard = 8, Row = W + 2 * Guard;
  static constexpr uint32_t Pattern = 0x5AA5C33C;
  std::vector<uint32_t> FPixels = std::vector<uint32_t>(static_cast<size_t>(Row * (H + 2 * Guard)), Pattern);
};

}  // namespace fuzzfont
