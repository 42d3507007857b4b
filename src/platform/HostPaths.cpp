/*
 * Works out three host folders from the process path and the registry, keeps them in one shared
 * record, and loads libraries by trying those folders in turn. The record is filled on the first
 * HostPaths call and reused until RecomputeHostPaths overwrites it in place, so references handed
 * out earlier see the new values.
 */
#include "platform/HostPaths.h"

#include "os/Module.h"
#include "vcl/Registry.h"

namespace platform {

namespace {

// Module start-up runs before the library's static initialisers: built on first use.
THostPaths& Paths() {
  static THostPaths paths;
  return paths;
}
bool PathsKnown = false;

String ExecutableFolder() {
  char path[4096];
  return os::GetModuleFileNameA(nullptr, path, sizeof path) ? vcl::ExtractFilePath(path) : String();
}

String Folder(const String& Path) { return Path.empty() ? Path : vcl::IncludeTrailingPathDelimiter(Path); }

}  // namespace

String ReadHostPath(const String& ValueName) {
  for (os::HKEY root : {os::HKEY_CURRENT_USER, os::HKEY_LOCAL_MACHINE}) {
    vcl::TQuickRegIniFile registry(HostPathsKey, root);
    const String value = registry.ReadString("", ValueName, "");
    if (!value.empty()) return value;
  }
  return {};
}

const THostPaths& RecomputeHostPaths() {
  THostPaths& paths = Paths();
  paths.ExeFolder = ExecutableFolder();
  // ExtractFilePath drops whatever follows the last delimiter: a stored C:\Host\Engine.dll gives
  // C:\Host\.
  paths.EngineFolder = vcl::ExtractFilePath(ReadHostPath("Tanager engine"));
  const String shared = Folder(ReadHostPath("Shared DLLs"));
  paths.SharedDllFolder = shared.empty() ? paths.EngineFolder : shared;
  PathsKnown = true;
  return paths;
}

const THostPaths& HostPaths() { return PathsKnown ? Paths() : RecomputeHostPaths(); }

HMODULE LoadSharedLibrary(const String& Name, bool StripPath) {
  const THostPaths& paths = HostPaths();
  String name = vcl::ExtractFileExt(Name).empty() ? Name + ".dll" : Name;
  if (StripPath) name = vcl::ExtractFileName(name);
  String chosen = name;
  for (const String& folder : {paths.SharedDllFolder, paths.EngineFolder, paths.ExeFolder}) {
    if (!folder.empty() && vcl::FileExists(os::LibraryFileName(folder + name))) {
      chosen = folder + name;
      break;
    }
  }
  const String chosenFolder = vcl::ExtractFilePath(chosen);
  // Set before the load, because the loader resolves the library's own dependencies during
  // LoadLibraryA; the setting stays in force for the process afterwards.
  os::SetDllDirectoryA((chosenFolder.empty() ? paths.SharedDllFolder : chosenFolder).c_str());
  const os::UINT mode = os::SetErrorMode(os::SEM_NOOPENFILEERRORBOX);
  HMODULE library = os::LoadLibraryA(chosen.c_str());
  // The error mode is process-wide, so the previous mode is put back.
  os::SetErrorMode(mode);
  return library;
}

}  // namespace platform
