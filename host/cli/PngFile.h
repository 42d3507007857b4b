#pragma once
// PNG files of pictures, written with libpng.
#include <cstdint>
#include <vector>

#include "host/lib/Snapshot.h"

namespace host {

// The picture as the bytes of an 8-bit RGB PNG file.
std::vector<uint8_t> EncodePng(const TPicture& Picture);

}  // namespace host
