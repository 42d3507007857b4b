/*
 * Loads shared libraries through dlopen, dlsym and dlclose behind a Windows-style interface. A
 * load request first has its file name adapted, then a name without a slash is tried in the
 * configured folder and the executable's folder, and the result goes to dlopen. The configured
 * folder is shared between threads under a mutex, while the error mode is an atomic that decides
 * whether a failed load is reported.
 */
#include "os/Library.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "os/Debug.h"
#include "os/Module.h"

namespace os {

namespace {

std::mutex DirectoryLock;
// Guarded by DirectoryLock. Unset and empty act alike in the search, since empty folders are
// skipped.
std::optional<std::string> DllDirectory;
std::atomic<UINT> ErrorMode{0};

bool IsFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// Where a bare name is found before the system search.
std::string SearchFolders(const std::string& name) {
  // Copied under the lock so that the file checks below run without holding it.
  std::string dllFolder;
  {
    std::lock_guard<std::mutex> guard(DirectoryLock);
    if (DllDirectory) dllFolder = *DllDirectory;
  }
  for (const std::string& folder : {dllFolder, FolderOf(GetExecutablePath())}) {
    if (folder.empty()) continue;
    const std::string candidate = WithSlash(folder) + name;
    if (IsFile(candidate)) return candidate;
  }
  // Still without a slash, so dlopen runs its own system search.
  return name;
}

}  // namespace

std::string LibraryFileName(std::string_view Name) {
  std::string name(Name);
  const size_t slash = name.rfind('/');
  const size_t dot = name.rfind('.');
  // A dot inside a folder name is no extension: "/opt/v1.2/foo" has its last dot at 7 and last
  // slash at 9, so it becomes "/opt/v1.2/foo.so".
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  if (!hasExtension) return name + ".so";
  std::string extension = name.substr(dot);
  for (char& c : extension) c = static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
  if (extension == ".dll") name.replace(dot, std::string::npos, ".so");
  return name;
}

HMODULE LoadLibraryA(const char* FileName) {
  if (!FileName || !*FileName) return nullptr;
  const std::string name = LibraryFileName(FileName);
  const std::string path = name.find('/') == std::string::npos ? SearchFolders(name) : name;
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  // Read right after dlopen, because a later dl call can replace the pending error text.
  const char* why = handle ? nullptr : dlerror();
  // Either flag alone silences the message.
  if (!handle && !(ErrorMode.load(std::memory_order_relaxed) & (SEM_NOOPENFILEERRORBOX | SEM_FAILCRITICALERRORS))) {
    const std::string message = "LoadLibrary " + path + ": " + (why ? why : "cannot load");
    OutputDebugStringA(message.c_str());
  }
  return static_cast<HMODULE>(handle);
}

FARPROC GetProcAddress(HMODULE Module, const char* ProcName) {
  // dlsym with a null handle would search the whole process.
  if (!Module || !ProcName) return nullptr;
  return reinterpret_cast<FARPROC>(dlsym(Module, ProcName));
}

BOOL FreeLibrary(HMODULE Module) { return Module && dlclose(Module) == 0; }

BOOL SetDllDirectoryA(const char* PathName) {
  std::lock_guard<std::mutex> guard(DirectoryLock);
  if (PathName) {
    DllDirectory = PathName;
  } else {
    DllDirectory.reset();
  }
  return 1;
}

DWORD GetDllDirectoryA(DWORD BufferLength, char* Buffer) {
  std::lock_guard<std::mutex> guard(DirectoryLock);
  const std::string folder = DllDirectory.value_or("");
  // Equality fails too, as the zero needs room: a 5-character folder with BufferLength 5 returns 6
  // and leaves Buffer untouched.
  if (!Buffer || BufferLength <= folder.size()) return static_cast<DWORD>(folder.size() + 1);
  folder.copy(Buffer, folder.size());
  Buffer[folder.size()] = 0;
  return static_cast<DWORD>(folder.size());
}

UINT SetErrorMode(UINT Mode) { return ErrorMode.exchange(Mode, std::memory_order_relaxed); }

UINT GetErrorMode() { return ErrorMode.load(std::memory_order_relaxed); }

}  // namespace os
