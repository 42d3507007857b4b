// What a drag source hands over as text/uri-list when files are dropped. Nothing crashes;
// every name read is an absolute path without a zero byte, at most one a line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "os/x11/X11Drop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view list(reinterpret_cast<const char*>(data), size);
  const auto files = os::x11::ParseUriList(list, "thishost");
  const size_t lines = static_cast<size_t>(std::count(list.begin(), list.end(), '\n')) + 1;
  if (files.size() > lines) __builtin_trap();
  for (const auto& name : files)
    if (name.empty() || name[0] != '/' || name.find('\0') != std::string::npos) __builtin_trap();
  return 0;
}
