// The framework's PNG image class (libpng's simplified reader): any bytes are either
// refused as an invalid graphic or give an image of premultiplied pixels that saves and
// reads back to the same size. Each chunk's checksum is made right first, so mutations
// reach the chunks' contents instead of ending at their checksums.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vcl/PngImage.h"
#include "vcl/Streams.h"

namespace {

uint32_t Crc(const uint8_t* Data, size_t Size) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < Size; ++i) c = table[(c ^ Data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

uint32_t Word(const uint8_t* At) {
  return uint32_t{At[0]} << 24 | uint32_t{At[1]} << 16 | uint32_t{At[2]} << 8 | At[3];
}

// After the 8-byte signature: length, type, data, checksum of type and data.
void FixChecksums(std::vector<uint8_t>& Png) {
  for (size_t at = 8; at + 12 <= Png.size();) {
    const uint32_t length = Word(&Png[at]);
    if (length > Png.size() - at - 12) return;
    const uint32_t crc = Crc(&Png[at + 4], length + 4);
    for (size_t b = 0; b < 4; ++b) Png[at + 8 + length + b] = static_cast<uint8_t>(crc >> (24 - 8 * b));
    at += 12 + length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::vector<uint8_t> png(Data, Data + Size);
  FixChecksums(png);
  // The header chunk's sides: large images cost time, not coverage.
  if (png.size() >= 24 && static_cast<uint64_t>(Word(&png[16])) * Word(&png[20]) > (1 << 22)) return 0;
  vcl::TMemoryStream stream;
  stream.WriteBuffer(png.data(), static_cast<int32_t>(png.size()));
  stream.SetPosition(0);
  vcl::TPngImage image;
  try {
    image.LoadFromStream(&stream);
  } catch (const vcl::EInvalidGraphic&) {
    return 0;
  }
  for (int32_t y = 0; y < image.GetHeight(); ++y)
    for (int32_t x = 0; x < image.GetWidth(); ++x) {
      const uint32_t p = image.ScanLine(y)[x], a = p >> 24;
      if ((p >> 16 & 0xFF) > a || (p >> 8 & 0xFF) > a || (p & 0xFF) > a) __builtin_trap();
    }
  vcl::TMemoryStream saved;
  image.SaveToStream(&saved);
  saved.SetPosition(0);
  vcl::TPngImage again;
  again.LoadFromStream(&saved);
  if (again.GetWidth() != image.GetWidth() || again.GetHeight() != image.GetHeight()) __builtin_trap();
  return 0;
}
