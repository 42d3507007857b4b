// The BMP reader: file header, core and info headers, masks, colour tables, RLE data.
#include <cstring>

#include "FuzzImageInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size >= 26) {
    int32_t width = 0, height = 0;
    std::memcpy(&width, Data + 18, 4);
    std::memcpy(&height, Data + 22, 4);
    const int64_t pixels = static_cast<int64_t>(width) * (height < 0 ? -int64_t{height} : height);
    if (pixels > fuzzimage::kMaxPixels || pixels < -fuzzimage::kMaxPixels) return 0;
  }
  fuzzimage::Read(Data, Size, [](graphics::TDIB& D, vcl::TStream& S) { D.LoadFromStream(&S); });
  return 0;
}
