#include "os/Registry.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <set>

#include "os/Debug.h"
#include "os/Module.h"
#include "os/OutsideFile.h"

// A key: a root, or one opened below a root.
struct HKEY__ {
  unsigned Hive;  // 0: a root without contents
  std::string Path;
};

namespace os {

HKEY__ RootClassesRoot{0, {}};
HKEY__ RootCurrentUser{rhCurrentUser, {}};
HKEY__ RootLocalMachine{rhLocalMachine, {}};
HKEY__ RootUsers{0, {}};

namespace {

struct TState {
  std::mutex Lock;
  TRegistryData Data;
  bool Loaded = false;
  std::set<HKEY> OpenKeys;
};

TState& State() {
  static TState state;
  return state;
}

bool IsRoot(HKEY key) {
  return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE || key == HKEY_USERS;
}

// Registry files are small: anything larger is not one.
constexpr size_t MaxFileBytes = 16 << 20;

// Line 0: the file as a whole.
void Report(const TRegistrySource& source, int line, const std::string& what) {
  std::string message = "registry file " + source.Path;
  if (line > 0) message += ':' + std::to_string(line);
  message += ": " + what;
  OutputDebugStringA(message.c_str());
}

// The file's text when it is a regular file within the size cap, else a reason; a
// missing file has none.
bool ReadSource(const TRegistrySource& source, std::string& text, std::string& why) {
  bool missing = false;
  if (ReadOutsideFile(source.Path, MaxFileBytes, text, why, &missing)) return true;
  if (missing) why.clear();
  return false;
}

// Every failure is one line on the debug output and the file counts as empty: nothing
// leaves the OS layer as an exception.
void Load(TState& state, const std::vector<TRegistrySource>& sources) {
  state.Data.Clear();
  state.Loaded = true;
  for (const TRegistrySource& source : sources) {
    try {
      std::string text, why;
      if (!ReadSource(source, text, why)) {
        if (!why.empty()) Report(source, 0, why);
        continue;
      }
      if (const auto problem = state.Data.Apply(text, source.Hives)) Report(source, problem->Line, problem->What);
    } catch (const std::exception& error) {
      Report(source, 0, error.what());
    }
  }
}

bool IsKnown(TState& state, HKEY key) { return IsRoot(key) ? key->Hive != 0 : state.OpenKeys.count(key) != 0; }

// The contents of Path in Hive, or null; loads the files first. Call with the lock held.
const TRegKey* Lookup(TState& state, unsigned hive, std::string_view path) {
  if (!state.Loaded) Load(state, DefaultRegistrySources());
  return state.Data.FindKey(hive, path);
}

// The contents of a known key (IsKnown), or null when a reload removed it.
const TRegKey* Lookup(TState& state, HKEY key) { return Lookup(state, key->Hive, key->Path); }

LONG CopyData(const TRegValue& value, DWORD* type, BYTE* data, DWORD* size) {
  if (type) *type = value.Type;
  const DWORD length = static_cast<DWORD>(value.Data.size());
  if (!data) {
    if (size) *size = length;
    return ERROR_SUCCESS;
  }
  if (!size) return ERROR_INVALID_PARAMETER;
  const DWORD room = *size;
  *size = length;
  if (room < length) return ERROR_MORE_DATA;
  if (length) std::memcpy(data, value.Data.data(), length);
  return ERROR_SUCCESS;
}

// Name and size in characters: the buffer's on entry, the name's without the zero on return.
LONG CopyName(const std::string& name, char* buffer, DWORD* size) {
  if (!buffer || !size) return ERROR_INVALID_PARAMETER;
  if (*size <= name.size()) return ERROR_MORE_DATA;
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

}  // namespace

LONG RegOpenKeyExA(HKEY Key, const char* SubKey, DWORD, REGSAM, HKEY* Result) {
  if (!Result) return ERROR_INVALID_PARAMETER;
  *Result = nullptr;
  TState& state = State();
  std::lock_guard<std::mutex> guard(state.Lock);
  if (!IsKnown(state, Key)) return ERROR_INVALID_HANDLE;
  std::string path = Key->Path;
  if (SubKey && *SubKey) path += std::string("\\") + SubKey;
  if (!Lookup(state, Key->Hive, path)) return ERROR_FILE_NOT_FOUND;
  HKEY opened = new HKEY__{Key->Hive, path};
  state.OpenKeys.insert(opened);
  *Result = opened;
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY Key) {
  if (IsRoot(Key)) return ERROR_SUCCESS;
  TState& state = State();
  std::lock_guard<std::mutex> guard(state.Lock);
  if (!state.OpenKeys.erase(Key)) return ERROR_INVALID_HANDLE;
  delete Key;
  return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY Key, const char* ValueName, DWORD*, DWORD* Type, BYTE* Data, DWORD* DataSize) {
  TState& state = State();
  std::lock_guard<std::mutex> guard(state.Lock);
  if (!IsKnown(state, Key)) return ERROR_INVALID_HANDLE;
  const TRegKey* key = Lookup(state, Key);
  const TRegValue* value = key ? FindValue(*key, ValueName ? ValueName : "") : nullptr;
  if (!value) return ERROR_FILE_NOT_FOUND;
  return CopyData(*value, Type, Data, DataSize);
}

LONG RegEnumValueA(HKEY Key, DWORD Index, char* ValueName, DWORD* ValueNameSize, DWORD*, DWORD* Type, BYTE* Data,
                   DWORD* DataSize) {
  TState& state = State();
  std::lock_guard<std::mutex> guard(state.Lock);
  if (!IsKnown(state, Key)) return ERROR_INVALID_HANDLE;
  const TRegKey* key = Lookup(state, Key);
  if (!key) return ERROR_FILE_NOT_FOUND;  // removed by a reload
  if (Index >= key->Values.size()) return ERROR_NO_MORE_ITEMS;
  const TRegValue& value = key->Values[Index];
  if (const LONG result = CopyName(value.Name, ValueName, ValueNameSize); result != ERROR_SUCCESS) return result;
  return CopyData(value, Type, Data, DataSize);
}

LONG RegEnumKeyExA(HKEY Key, DWORD Index, char* Name, DWORD* NameSize, DWORD*, char* ClassName, DWORD* ClassNameSize,
                   void*) {
  TState& state = State();
  std::lock_guard<std::mutex> guard(state.Lock);
  if (!IsKnown(state, Key)) return ERROR_INVALID_HANDLE;
  if (!Lookup(state, Key)) return ERROR_FILE_NOT_FOUND;
  const std::vector<std::string> names = state.Data.SubKeyNames(Key->Hive, Key->Path);
  if (Index >= names.size()) return ERROR_NO_MORE_ITEMS;
  if (ClassName && ClassNameSize && *ClassNameSize) *ClassName = 0, *ClassNameSize = 0;
  return CopyName(names[Index], Name, NameSize);
}

namespace {

// Each path is written into its place in the list rather than built apart and moved in:
// GCC 12 at -O3 misreads that move of a fresh long string as reading past the element.
void AddSource(std::vector<TRegistrySource>& sources, std::string_view folder, std::string_view file, unsigned hives) {
  TRegistrySource& source = sources.emplace_back();
  source.Path.append(folder).append(file);
  source.Hives = hives;
}

}  // namespace

std::vector<TRegistrySource> DefaultRegistrySources() {
  std::vector<TRegistrySource> sources;
  // What the build or the installation wrote beside the library, whatever process loaded it.
  if (const std::string folder = LibraryFolder(); !folder.empty()) AddSource(sources, folder, "registry.reg", rhBoth);
  AddSource(sources, "/etc/ternion/", "registry.reg", rhLocalMachine);
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  std::string folder;
  if (config && *config) {
    folder = config;
  } else if (home && *home) {
    folder = std::string(home) + "/.config";
  }
  if (!folder.empty()) AddSource(sources, folder, "/ternion/registry.reg", rhCurrentUser);
  const char* file = std::getenv("TERNION_REGISTRY");
  if (file && *file) AddSource(sources, file, "", rhBoth);
  return sources;
}

void SetRegistrySources(const std::vector<TRegistrySource>& Sources) {
  TState& state = State();
  std::lock_guard<std::mutex> guard(state.Lock);
  Load(state, Sources);
}

void ReloadRegistry() { SetRegistrySources(DefaultRegistrySources()); }

}  // namespace os
