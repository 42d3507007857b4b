// Load and unload of the plug-in library.
#include "plugin/Modules.h"

namespace {

__attribute__((constructor)) void LibraryLoaded() { kp::StartModules(); }
__attribute__((destructor)) void LibraryUnloaded() { kp::EndModules(); }

}  // namespace
