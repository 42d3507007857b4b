// The registry file reader: any text is read without a crash, and what it builds
// holds together (every listed subkey exists, every value is found by its name).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "os/RegFile.h"

namespace {

void Walk(const os::TRegistryData& registry, unsigned hive, const std::string& path, int depth) {
  const os::TRegKey* key = registry.FindKey(hive, path);
  if (!key) __builtin_trap();
  for (const os::TRegValue& value : key->Values)
    if (os::FindValue(*key, value.Name) != &value) __builtin_trap();
  if (depth > 64) return;
  for (const std::string& name : registry.SubKeyNames(hive, path))
    Walk(registry, hive, path.empty() ? name : path + "\\" + name, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the hives the file may set.
  const unsigned hives = data[0] & os::rhBoth;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  os::TRegistryData registry;
  registry.Apply(text, hives);
  // A second file over the first, as the per-user file goes over the machine's.
  registry.Apply(text.substr(text.size() / 2), os::rhBoth);
  for (unsigned hive : {unsigned{os::rhCurrentUser}, unsigned{os::rhLocalMachine}}) Walk(registry, hive, "", 0);
  return 0;
}
