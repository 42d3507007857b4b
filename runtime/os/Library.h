#pragma once
// Loading of shared libraries at run time.
//
// A name without a folder is searched for in the folder given to SetDllDirectoryA,
// then in the executable's folder, then by the system (LD_LIBRARY_PATH, the run
// path, the system folders). A name with a folder is loaded from there. The
// plug-in's code names libraries as "name.dll"; the file loaded is "name.so".
#include <cstdint>
#include <string>
#include <string_view>

#include "os/WinTypes.h"

struct HINSTANCE__;

namespace os {

using HMODULE = HINSTANCE__*;
using HINSTANCE = HMODULE;
using FARPROC = intptr_t(WINAPI*)();

constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
constexpr UINT SEM_NOGPFAULTERRORBOX = 0x0002;
constexpr UINT SEM_NOALIGNMENTFAULTEXCEPT = 0x0004;
constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000;

// Null when the library cannot be loaded; the reason goes to the debug output
// unless the error mode suppresses the open-file error (SEM_NOOPENFILEERRORBOX).
HMODULE LoadLibraryA(const char* FileName);
FARPROC GetProcAddress(HMODULE Module, const char* ProcName);
BOOL FreeLibrary(HMODULE Module);

// Null restores the default search; "" means no extra folder.
BOOL SetDllDirectoryA(const char* PathName);
// Characters copied without the zero; when the buffer is too small, the size it needs.
DWORD GetDllDirectoryA(DWORD BufferLength, char* Buffer);

// Returns the previous mode.
UINT SetErrorMode(UINT Mode);
UINT GetErrorMode();

// The file a library name stands for: ".dll" (any case) becomes ".so", and a file
// name without an extension gets ".so".
std::string LibraryFileName(std::string_view Name);

}  // namespace os
