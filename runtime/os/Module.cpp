/*
 * Asks /proc/self/exe for the executable's path and the dynamic loader for library paths; failure
 * gives an empty string or 0.
 */
#include "os/Module.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <algorithm>
#include <cstring>

namespace os {

std::string GetExecutablePath() {
  char path[PATH_MAX];
  // readlink adds no terminating zero, so the string takes its length from n.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  return std::string(path, static_cast<size_t>(n));
}

std::string LibraryFolder() {
  Dl_info info{};
  // The function's own address leads dladdr to the library that contains it.
  if (!dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) || !info.dli_fname) return {};
  const std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

DWORD GetModuleFileNameA(HMODULE Module, char* FileName, DWORD Size) {
  if (!FileName || !Size) return 0;
  std::string path;
  if (!Module) {
    path = GetExecutablePath();
  } else {
    link_map* map = nullptr;
    if (dlinfo(Module, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) path = map->l_name;
  }
  if (path.empty()) return 0;
  // One byte is kept for the zero: a six-character path with Size 5 copies four characters and
  // returns 5.
  const size_t n = std::min<size_t>(path.size(), Size - 1);
  std::memcpy(FileName, path.data(), n);
  FileName[n] = 0;
  return n < path.size() ? Size : static_cast<DWORD>(n);
}

}  // namespace os
