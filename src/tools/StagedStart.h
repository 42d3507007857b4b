// Programs run from the build tree (galleries, benchmarks) start the plug-in's modules with
// the registry staged beside them, which names the fonts folders and libraries; a registry
// already named in the environment wins.
#pragma once
#include <cstdlib>

#include "os/Module.h"
#include "plugin/Modules.h"
#include "vcl/SysUtils.h"

inline void StartWithStagedRegistry() {
  setenv("TERNION_REGISTRY", (vcl::ExtractFilePath(os::GetExecutablePath()) + "registry.reg").c_str(), 0);
  kp::StartModules();
}
