#pragma once
// What the image readers' fuzz targets share: the input as a stream, errors that are the
// reader's own answer, and a cap on the sizes headers may ask for (the readers check the
// data they have, but a short file may still name a large undecoded or compressed image).
#include <cstddef>
#include <cstdint>
#include <functional>

#include "graphics/DIBmp.h"
#include "vcl/Streams.h"

namespace fuzzimage {

constexpr int64_t kMaxPixels = 1 << 22;

inline void Read(const uint8_t* Data, size_t Size, const std::function<void(graphics::TDIB&, vcl::TStream&)>& Load) {
  vcl::TMemoryStream stream;
  stream.WriteBuffer(Data, static_cast<int32_t>(Size));
  stream.SetPosition(0);
  graphics::TDIB dib;
  try {
    Load(dib, stream);
    // Whatever loaded can be decoded, drawn from and written again.
    dib.Unshare(true);
    graphics::TDIB target(8, 8, 32, true);
    dib.CopyTo(&target, 0, 0, dib.ImageRect());
    vcl::TMemoryStream out;
    dib.SaveToStream(&out);
  } catch (const vcl::Exception&) {
  }
}

}  // namespace fuzzimage
