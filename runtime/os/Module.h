#pragma once
// Modules of the running process.
#include <string>

namespace os {

// Full path of the running executable; empty when the system does not tell.
std::string GetExecutablePath();

}  // namespace os
