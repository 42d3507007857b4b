#pragma once
// Small helpers for the surface tests: filling surfaces with known words and reading them back.
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "graphics/DIBmp.h"
#include "platform/DSP_IPP.h"

namespace dibtest {

using graphics::TDIB;

// Every pixel of a 32-bit surface from F(x, y) (image coordinates, origin ignored).
inline void Paint32(TDIB& D, const std::function<uint32_t(int32_t, int32_t)>& F) {
  for (int32_t y = 0; y < D.Height; ++y)
    for (int32_t x = 0; x < D.Width; ++x) {
      const uint32_t w = F(x, y);
      std::memcpy(D.Image->Bits + y * D.WidthBytes + x * 4, &w, 4);
    }
}

inline void Paint24(TDIB& D, const std::function<uint32_t(int32_t, int32_t)>& F) {
  for (int32_t y = 0; y < D.Height; ++y)
    for (int32_t x = 0; x < D.Width; ++x) {
      const uint32_t w = F(x, y);
      std::memcpy(D.Image->Bits + y * D.WidthBytes + x * 3, &w, 3);
    }
}

// Pixel (x, y) of the image (origin ignored) as a word; 24-bit pixels with a zero top byte.
inline uint32_t At(const TDIB& D, int32_t X, int32_t Y) {
  uint32_t w = 0;
  std::memcpy(&w, D.Image->Bits + Y * D.WidthBytes + X * D.BytesPerPixel, static_cast<size_t>(D.BytesPerPixel));
  return w;
}

inline uint8_t Byte(uint32_t W, int C) { return static_cast<uint8_t>(W >> (8 * C)); }

// A repeatable spread of pixel words, with fully transparent and opaque ones among them.
inline uint32_t Mix(int32_t X, int32_t Y, uint32_t Seed) {
  uint32_t h = static_cast<uint32_t>(X) * 0x9E3779B1u ^ static_cast<uint32_t>(Y) * 0x85EBCA77u ^ Seed;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  switch (h % 5) {
    case 0: return 0;                // transparent
    case 1: return h | 0xFF000000u;  // opaque
    default: {                       // premultiplied: colour ≤ alpha
      const uint32_t a = (h >> 24) & 0xFF;
      uint32_t w = a << 24;
      for (int c = 0; c < 3; ++c) w |= ((((h >> (8 * c)) & 0xFF) * a / 255) & 0xFF) << (8 * c);
      return w;
    }
  }
}

// Every routine of the signal library unbound while one lives, as when the library is absent.
class TSlotsOff {
 public:
  TSlotsOff() {
#define SAVE_SLOT(name, params)                              \
  FSaved.push_back(reinterpret_cast<void*>(platform::name)); \
  platform::name = nullptr;
    IPP_ROUTINES(SAVE_SLOT)
#undef SAVE_SLOT
  }
  ~TSlotsOff() {
    size_t i = 0;
#define RESTORE_SLOT(name, params) platform::name = reinterpret_cast<platform::name##_fn>(FSaved[i++]);
    IPP_ROUTINES(RESTORE_SLOT)
#undef RESTORE_SLOT
  }
  TSlotsOff(const TSlotsOff&) = delete;
  TSlotsOff& operator=(const TSlotsOff&) = delete;

 private:
  std::vector<void*> FSaved;
};

}  // namespace dibtest
