// What other X clients hand the X11 backend: clipboard data in every wire form it reads
// and the resource database. Nothing crashes; text read back is well-formed (UTF-16
// ending in one zero, Windows text in one zero), a bitmap keeps its header.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "os/x11/X11Clipboard.h"
#include "os/x11/X11Resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::vector<uint8_t> wire(data + 1, data + size);
  // The first byte chooses the format: Windows text, UTF-16 text, bitmap or another.
  constexpr uint32_t formats[] = {1, 13, 8, 0xC123};
  const uint32_t format = formats[data[0] % 4];
  std::vector<uint8_t> read;
  if (os::x11::ClipboardFromWire(format, wire, read)) {
    if (format == 1 && (read.empty() || read.back() != 0)) __builtin_trap();
    if (format == 13 && (read.size() < 2 || read.size() % 2 || read[read.size() - 1] || read[read.size() - 2]))
      __builtin_trap();
    if (format == 8 && read.size() < 40) __builtin_trap();
    std::vector<uint8_t> again;
    if (!os::x11::ClipboardToWire(format, read, again)) __builtin_trap();
  }
  const int32_t dpi = os::x11::XftDpiOf(std::string_view(reinterpret_cast<const char*>(data), size));
  if (dpi < 0 || dpi > 10000) __builtin_trap();
  return 0;
}
