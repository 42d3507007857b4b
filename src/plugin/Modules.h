#pragma once
// Start and end of every module of the library, in dependency order. The shared
// library runs them when it is loaded and unloaded; tests that link the modules
// directly run them around the test program.
namespace kp {

void StartModules();
void EndModules();

}  // namespace kp
