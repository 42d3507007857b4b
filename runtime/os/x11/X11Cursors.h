#pragma once
// Pointer shapes: cursors made from 32-bit pixels with a hot spot (RENDER), the standard
// shapes by their system number (from the cursor theme, else the server's cursor font),
// and an empty one that hides the pointer.
#include <cstdint>
#include <memory>

#include "os/Geometry.h"

namespace os::x11 {

class TX11Connection;

class TX11Cursors {
 public:
  explicit TX11Cursors(const TX11Connection& Connection);
  ~TX11Cursors();
  TX11Cursors(const TX11Cursors&) = delete;
  TX11Cursors& operator=(const TX11Cursors&) = delete;

  // Pixels: Width × Height 0xAARRGGBB premultiplied, rows top-down. 0 on failure.
  uint32_t Create(const uint32_t* Pixels, int32_t Width, int32_t Height, POINT HotSpot);
  // The shape for an IDC_ number, kept for the life of the connection; 0 for an
  // unknown number.
  uint32_t Standard(uint32_t Id);
  uint32_t Hidden();
  // Frees a cursor made by Create; the standard and hidden ones stay.
  void Destroy(uint32_t Cursor);

 private:
  struct Impl;
  std::unique_ptr<Impl> FImpl;
};

// The theme name of the shape for an IDC_ number, null for an unknown number.
const char* StandardCursorName(uint32_t Id);

}  // namespace os::x11
