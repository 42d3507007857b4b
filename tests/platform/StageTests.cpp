// The build's folder tree: a host finds everything in it without installation.
#include <dlfcn.h>

#include <cstdlib>
#include <optional>

#include "PlatformTest.h"
#include "host/lib/Host.h"
#include "os/Debug.h"
#include "vcl/Registry.h"

namespace {

using Stage = platform_test::PlatformTest;

const std::string StageFolder = std::string(TERNION_STAGE_DIR) + "/";

TEST_F(Stage, RegistryFileNamesTheFolder) {
  os::TDebugCapture capture;
  // The capture is created before the sources are set, so a message written while the file is
  // being read is caught too.
  os::SetRegistrySources({{StageFolder + "registry.reg", os::rhBoth}});
  EXPECT_TRUE(capture.Messages().empty());
  EXPECT_EQ(platform::RecomputeHostPaths().SharedDllFolder, StageFolder);
  EXPECT_TRUE(vcl::FileExists(StageFolder + "Ternion.so"));
  EXPECT_TRUE(vcl::FileExists(StageFolder + "libternion_os.so"));
}

TEST_F(Stage, TheRegistryFileBesideTheLibrariesIsRead) {
  const char* outer = std::getenv("TERNION_REGISTRY");
  // The value is copied because the pointer from getenv may dangle once the variable is unset;
  // nullopt keeps "was not set" apart from "set to an empty text", and the last line restores
  // whichever it was.
  const std::optional<std::string> saved = outer ? std::optional<std::string>(outer) : std::nullopt;
  unsetenv("TERNION_REGISTRY");
  {
    // What a process starts with: the OS layer's own files, not the fixture's empty registry.
    ASSERT_FALSE(os::DefaultRegistrySources().empty());
    EXPECT_EQ(os::DefaultRegistrySources().front().Path, StageFolder + "registry.reg") << "lowest precedence";
    // The fixture has just emptied the registry, so it must be read again before the plug-in
    // loads.
    os::ReloadRegistry();
    host::TPluginLibrary plugin;
    ASSERT_TRUE(plugin.Load(TERNION_PLUGIN_PATH)) << plugin.Error();
    EXPECT_EQ(std::getenv("TERNION_REGISTRY"), nullptr) << "the host's environment changed";
    EXPECT_EQ(vcl::TQuickRegIniFile(platform::HostPathsKey).ReadString("", "Shared DLLs", ""), StageFolder);
#if defined(TERNION_SIGNAL_PATH)
    // RTLD_NOLOAD yields a handle only for a library that is already in the process, so this check
    // cannot load the library itself and pass by its own doing.
    EXPECT_NE(dlopen(TERNION_SIGNAL_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the plug-in loaded the signal library";
#endif
  }
  saved ? setenv("TERNION_REGISTRY", saved->c_str(), 1) : unsetenv("TERNION_REGISTRY");
}

}  // namespace
