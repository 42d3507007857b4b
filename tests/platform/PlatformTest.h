#pragma once
// What the platform tests share: the stand-in libraries and a clean slate for the
// process-wide state they change.
#include <gtest/gtest.h>

#include <string>

#include "TestFiles.h"
#include "os/Library.h"
#include "os/Registry.h"
#include "platform/DSP_IPP.h"
#include "platform/HostPaths.h"

namespace platform_test {

// Folder of the stand-in libraries, each in its own subfolder as viv_udar2.so.
inline std::string Libraries(const std::string& folder) { return std::string(TEST_LIBRARIES) + "/" + folder + "/"; }

// What a stand-in library says it is; "" for any other library.
inline std::string NameOf(os::HMODULE library) {
  using TNameFn = const char* (*)();
  const auto name =
      reinterpret_cast<TNameFn>(reinterpret_cast<void (*)()>(os::GetProcAddress(library, "TestLibraryName")));
  return name ? name() : "";
}

// No signal library, an empty registry, the default library search.
class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }

  static void Reset() {
    platform::UnloadSignalLibrary();
    os::SetRegistrySources({});
    platform::RecomputeHostPaths();
    os::SetDllDirectoryA(nullptr);
  }

  // Makes the registry of this one file (both hives) and computes the host folders again.
  const platform::THostPaths& UseRegistry(const std::string& text) {
    os::SetRegistrySources(
        {{Files.Write("registry.reg", "Windows Registry Editor Version 5.00\n\n" + text), os::rhBoth}});
    return platform::RecomputeHostPaths();
  }

  testing_files::TTempFolder Files;
};

}  // namespace platform_test
