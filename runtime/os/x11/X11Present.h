#pragma once
// Copies rectangles of 32-bit pixels to windows: through shared memory where the server
// takes it (the pixels cross no socket), else in put-image requests no larger than the
// server accepts.
#include <cstdint>
#include <memory>

#include "os/Geometry.h"

namespace os::x11 {

class TX11Connection;

class TX11Presenter {
 public:
  // SharedMemory false: always through the socket (as when the server refuses it).
  explicit TX11Presenter(const TX11Connection& Connection, bool SharedMemory = true);
  ~TX11Presenter();
  TX11Presenter(const TX11Presenter&) = delete;
  TX11Presenter& operator=(const TX11Presenter&) = delete;

  // Rect (clipped to Width × Height) of Pixels (0xAARRGGBB rows top-down, Stride bytes
  // apart) to the same place of Window, whose depth is 24 or 32.
  void Present(uint32_t Window, uint8_t Depth, const uint32_t* Pixels, int32_t Width, int32_t Height, int32_t Stride,
               const RECT& Rect);
  // Whether presents go through shared memory.
  bool UsesSharedMemory() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> FImpl;
};

}  // namespace os::x11
