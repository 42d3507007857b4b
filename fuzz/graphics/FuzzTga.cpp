// The TGA reader.
#include "FuzzImageInput.h"

// Feeds the bytes to LoadTGA, skipping inputs whose little-endian width and height multiply past
// kMaxPixels.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size >= 16 && int64_t{Data[12] | Data[13] << 8} * (Data[14] | Data[15] << 8) > fuzzimage::kMaxPixels) return 0;
  fuzzimage::Read(Data, Size, [](graphics::TDIB& D, vcl::TStream& S) { D.LoadTGA(&S); });
  return 0;
}
