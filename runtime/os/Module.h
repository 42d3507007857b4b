#pragma once
// Modules of the running process.
#include <string>

#include "os/Library.h"
#include "os/WinTypes.h"

namespace os {

// Full path of the running executable; empty when the system does not tell.
std::string GetExecutablePath();

// The folder of the OS layer's own library, with a trailing '/', whatever loaded it: the
// plug-in's files lie beside it. Empty when the system does not tell.
std::string LibraryFolder();

// The file of a loaded library, or of the executable for a null module. Returns the
// characters copied without the zero (the buffer is always terminated; a path that
// does not fit is cut and Size is returned), 0 on failure.
DWORD GetModuleFileNameA(HMODULE Module, char* FileName, DWORD Size);

}  // namespace os
