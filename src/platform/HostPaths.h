#pragma once
// The host's folders, from the registry and the process, and the loading of the
// maker's shared libraries from them.
#include "os/Library.h"
#include "vcl/SysUtils.h"

namespace platform {

using os::HMODULE;
using vcl::String;

// Each folder ends with the path delimiter, or is empty.
struct THostPaths {
  String ExeFolder;        // the host executable's folder
  String EngineFolder;     // folder of the registry value "Tanager engine"
  String SharedDllFolder;  // registry value "Shared DLLs", else the engine folder
};

// Computed on the first call (at library load, before the signal library is loaded).
const THostPaths& HostPaths();
// Computes them again (tests, after changing the registry).
const THostPaths& RecomputeHostPaths();

// The key of both registry values, read under HKEY_CURRENT_USER first and under
// HKEY_LOCAL_MACHINE when empty there.
inline constexpr const char* HostPathsKey = "Software\\Lumenfold\\Shared\\Paths";
// A host path value as stored, or "".
String ReadHostPath(const String& ValueName);

// Loads a library of the host's: ".dll" is added to a name without extension, and
// with StripPath only the file name counts. The first existing file of shared DLL
// folder, engine folder and executable folder is loaded, else the bare name is left
// to the system search; the search folder for its own dependencies becomes the
// chosen file's folder (the shared DLL folder for a bare name). Null on failure.
HMODULE LoadSharedLibrary(const String& Name, bool StripPath);

}  // namespace platform
