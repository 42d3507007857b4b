#pragma once
// The plug-in as the contract's tests load it: once per process, from the file the build
// names, and read where a host reads it.
#include <gtest/gtest.h>

#include <cstring>

#include "host/lib/Host.h"

namespace contract_test {

inline host::TPluginLibrary& Library() {
  static host::TPluginLibrary library;
  if (library.Path().empty() && !library.Load(TERNION_PLUGIN_PATH)) ADD_FAILURE() << library.Error();
  return library;
}

// The EditorHandle field, at its offset in the object.
inline os::HWND EditorHandleOf(const kp::TKestrelPlug* Plug) {
  os::HWND handle;
  std::memcpy(&handle, reinterpret_cast<const uint8_t*>(Plug) + (sizeof(void*) == 4 ? 12 : 24), sizeof handle);
  return handle;
}

}  // namespace contract_test
