// ternion-host: loads the plug-in as a host would and works with it from the command line.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

#include "host/lib/Host.h"

namespace {

int Info(const std::string& pluginPath) {
  host::TPluginLibrary library;
  if (!library.Load(pluginPath)) {
    std::fprintf(stderr, "ternion-host: %s\n", library.Error().c_str());
    return 1;
  }
  host::THost hostObject;
  kp::TKestrelPlug* plug = library.Create(&hostObject, 1);
  const std::vector<host::THostCall> construction = hostObject.Calls();
  const kp::PluginInfo* info = plug->Info;
  std::printf("Plug-in: %s\n", library.Path().c_str());
  std::printf("PluginInfo\n");
  std::printf("  Version    %d\n", info->Version);
  std::printf("  LongName   %s\n", info->LongName);
  std::printf("  ShortName  %s\n", info->ShortName);
  std::printf("  Flags      0x%08X\n", static_cast<unsigned>(info->Flags));
  std::printf("  NumParams  %d\n", info->NumParams);
  std::printf("Host calls during construction\n");
  int n = 0;
  for (const host::THostCall& call : construction) std::printf("  %2d. %s\n", ++n, host::DescribeCall(call).c_str());
  plug->FreePlugin();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Ternion host: loads the Ternion plug-in and works with it"};
  app.require_subcommand(1);
  std::string pluginPath = host::DefaultPluginPath();
  app.add_option("--plugin", pluginPath, "Plug-in file to load")->capture_default_str();

  CLI::App* info = app.add_subcommand("info", "Load the plug-in, print its PluginInfo and the host calls of its construction");

  CLI11_PARSE(app, argc, argv);
  if (info->parsed()) return Info(pluginPath);
  return 0;
}
