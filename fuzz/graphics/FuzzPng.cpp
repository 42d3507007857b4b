// The PNG reader: libpng with the surface's transformations and row checks.
#include "FuzzImageInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size >= 24) {  // the header chunk's width and height
    const auto word = [&](size_t at) {
      return int64_t{Data[at]} << 24 | int64_t{Data[at + 1]} << 16 | int64_t{Data[at + 2]} << 8 | Data[at + 3];
    };
    const int64_t width = word(16), height = word(20);
    if (width > fuzzimage::kMaxPixels || height > fuzzimage::kMaxPixels || width * height > fuzzimage::kMaxPixels)
      return 0;
  }
  fuzzimage::Read(Data, Size, [](graphics::TDIB& D, vcl::TStream& S) { D.LoadPNG(&S); });
  return 0;
}
