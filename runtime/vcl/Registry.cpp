/*
 * Reads registry keys and values through the os calls, with at most one current key held per
 * object. Open resolves a path against the root or the current key, and QueryValue fetches a
 * value's raw bytes and type, which small helpers turn into text or numbers. The direct reads
 * throw on an unfit type. The section reads open a subkey for the length of one call and fall back
 * to the caller's default instead.
 */
#include "vcl/Registry.h"

#include <algorithm>
#include <cstring>

namespace vcl {

using os::BYTE;
using os::DWORD;
using os::ERROR_SUCCESS;

namespace {

bool IsText(DWORD type) { return type == os::REG_SZ || type == os::REG_EXPAND_SZ; }
// The size test is what lets IntegerOf copy four bytes without reading past the data.
bool IsInteger(DWORD type, const std::vector<BYTE>& data) { return type == os::REG_DWORD && data.size() == 4; }

// Ends at the first zero byte, so the bytes 'a', 'b', 0 give "ab". Data without a terminator is
// taken whole.
String TextOf(const std::vector<BYTE>& data) {
  const auto end = std::find(data.begin(), data.end(), BYTE{0});
  return String(data.begin(), end);
}

// Requires data that passed IsInteger. The bytes are copied rather than cast, so their alignment
// does not matter.
int IntegerOf(const std::vector<BYTE>& data) {
  int32_t value;
  std::memcpy(&value, data.data(), sizeof value);
  return value;
}

[[noreturn]] void InvalidType(const String& name) { throw ERegistryException("Invalid data type for '" + name + "'"); }

TRegDataType DataTypeOf(DWORD type) {
  switch (type) {
    case os::REG_SZ: return rdString;
    case os::REG_EXPAND_SZ: return rdExpandString;
    case os::REG_DWORD: return rdInteger;
    case os::REG_BINARY: return rdBinary;
    default: return rdUnknown;
  }
}

// Calls Enum(index, buffer, size) until it runs out, doubling the buffer when asked.
template <class F>
std::vector<String> Names(F Enum) {
  std::vector<String> names;
  std::vector<char> buffer(256);
  for (DWORD index = 0;;) {
    // Reset on each pass, because the call overwrites size with the length of the name it found.
    DWORD size = static_cast<DWORD>(buffer.size());
    const os::LONG result = Enum(index, buffer.data(), &size);
    // The index stays put, so the same entry is asked for again with twice the room: 256, 512,
    // 1024 bytes.
    if (result == os::ERROR_MORE_DATA) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    // Any other result ends the list, the normal end as well as an error, and the names gathered
    // so far are returned.
    if (result != ERROR_SUCCESS) return names;
    names.emplace_back(buffer.data(), size);
    ++index;
  }
}

}  // namespace

// ---- TRegistry ----

TRegistry::TRegistry() = default;

TRegistry::TRegistry(os::REGSAM AAccess) : Access(AAccess) {}

TRegistry::~TRegistry() { CloseKey(); }

// The open key and its path belong to the old root, so they go first.
void TRegistry::SetRootKey(HKEY Value) {
  CloseKey();
  FRootKey = Value;
}

// Changes no member; the caller owns the returned handle. With "Software" open, "App" yields the
// path "Software\App", while "\App" is opened from the root and yields "App". An empty Key reopens
// the current key under the same path.
HKEY TRegistry::Open(const String& Key, String& Path) const {
  String relative = Key;
  const bool absolute = !relative.empty() && relative.front() == '\\';
  while (!relative.empty() && relative.front() == '\\') relative.erase(0, 1);
  const bool fromRoot = absolute || !FCurrentKey;
  HKEY result = nullptr;
  if (os::RegOpenKeyExA(fromRoot ? FRootKey : FCurrentKey, relative.c_str(), 0, Access, &result) != ERROR_SUCCESS)
    return nullptr;
  Path = (fromRoot || FCurrentPath.empty()) ? relative
         : relative.empty()                 ? FCurrentPath
                                            : FCurrentPath + "\\" + relative;
  return result;
}

// The new key is opened before the old one is closed, since a relative Key needs the old handle
// and a failed open must leave the current key usable. The path goes through a local because
// CloseKey clears FCurrentPath.
bool TRegistry::OpenKey(const String& Key, bool) {
  String path;
  HKEY key = Open(Key, path);
  if (!key) return false;
  CloseKey();
  FCurrentKey = key;
  FCurrentPath = path;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const String& Key) {
  // Open takes its rights from Access, so the field is swapped for this one call and then put
  // back.
  const os::REGSAM saved = Access;
  Access = os::KEY_READ;
  const bool opened = OpenKey(Key, false);
  Access = saved;
  return opened;
}

// Clearing the handle makes a repeated call harmless, such as the destructor's after an explicit
// close.
void TRegistry::CloseKey() {
  if (FCurrentKey) os::RegCloseKey(FCurrentKey);
  FCurrentKey = nullptr;
  FCurrentPath.clear();
}

// Tests by opening with the rights in Access, so a key that cannot be opened with them counts as
// missing. The current key is left alone.
bool TRegistry::KeyExists(const String& Key) {
  String path;
  HKEY key = Open(Key, path);
  if (key) os::RegCloseKey(key);
  return key != nullptr;
}

bool TRegistry::HasSubKeys() { return !GetKeyNames().empty(); }

std::vector<String> TRegistry::GetKeyNames() { return KeyNamesOf(BaseKey()); }

std::vector<String> TRegistry::GetValueNames() { return ValueNamesOf(BaseKey()); }

std::vector<String> TRegistry::KeyNamesOf(HKEY Key) {
  return Names([&](DWORD index, char* name, DWORD* size) {
    return os::RegEnumKeyExA(Key, index, name, size, nullptr, nullptr, nullptr, nullptr);
  });
}

std::vector<String> TRegistry::ValueNamesOf(HKEY Key) {
  return Names([&](DWORD index, char* name, DWORD* size) {
    return os::RegEnumValueA(Key, index, name, size, nullptr, nullptr, nullptr, nullptr);
  });
}

// The first call asks for the size, the second fetches the bytes. Type and Data are meaningful
// just when the result is true.
bool TRegistry::QueryValue(HKEY Key, const String& Name, DWORD& Type, std::vector<BYTE>& Data) {
  DWORD size = 0;
  if (os::RegQueryValueExA(Key, Name.c_str(), nullptr, &Type, nullptr, &size) != ERROR_SUCCESS) return false;
  Data.resize(size);
  return os::RegQueryValueExA(Key, Name.c_str(), nullptr, &Type, Data.data(), &size) == ERROR_SUCCESS;
}

bool TRegistry::ValueExists(const String& Name) {
  TRegDataInfo info;
  return GetDataInfo(Name, info);
}

bool TRegistry::GetDataInfo(const String& ValueName, TRegDataInfo& Value) {
  DWORD type = 0;
  std::vector<BYTE> data;
  // Cleared up front, so a missing value leaves rdUnknown and size 0; GetDataType relies on this
  // and ignores the result.
  Value = {};
  if (!QueryValue(BaseKey(), ValueName, type, data)) return false;
  Value = {DataTypeOf(type), static_cast<int>(data.size())};
  return true;
}

TRegDataType TRegistry::GetDataType(const String& ValueName) {
  TRegDataInfo info;
  GetDataInfo(ValueName, info);
  return info.RegData;
}

int TRegistry::GetDataSize(const String& ValueName) {
  TRegDataInfo info;
  return GetDataInfo(ValueName, info) ? info.DataSize : -1;
}

String TRegistry::ReadString(const String& Name) {
  DWORD type = 0;
  std::vector<BYTE> data;
  if (!QueryValue(BaseKey(), Name, type, data)) return {};
  if (!IsText(type)) InvalidType(Name);
  return TextOf(data);
}

int TRegistry::ReadInteger(const String& Name) {
  DWORD type = 0;
  std::vector<BYTE> data;
  // A missing value and one of the wrong type end in the same exception, and the order of the
  // tests keeps unread data from being examined.
  if (!QueryValue(BaseKey(), Name, type, data) || !IsInteger(type, data)) InvalidType(Name);
  return IntegerOf(data);
}

bool TRegistry::ReadBool(const String& Name) { return ReadInteger(Name) != 0; }

// ---- TRegIniFile ----

TRegIniFile::TRegIniFile(const String& AFileName) : TRegIniFile(AFileName, os::HKEY_CURRENT_USER, os::KEY_ALL_ACCESS) {}

TRegIniFile::TRegIniFile(const String& AFileName, os::REGSAM AAccess)
    : TRegIniFile(AFileName, os::HKEY_CURRENT_USER, AAccess) {}

TRegIniFile::TRegIniFile(const String& AFileName, HKEY Root, os::REGSAM AAccess)
    : TRegistry(AAccess), FFileName(AFileName) {
  SetRootKey(Root);
  // The result is not checked: when the key is missing, CurrentKey stays null and the section
  // reads give their defaults.
  OpenKey(AFileName, true);
}

HKEY TRegIniFile::OpenSection(const String& Section) const {
  HKEY file = CurrentKey();
  HKEY key = nullptr;
  // Opened for reading whatever Access says. Without a file key there is nothing to search below,
  // so the result is null.
  if (file && os::RegOpenKeyExA(file, Section.c_str(), 0, os::KEY_READ, &key) != ERROR_SUCCESS) key = nullptr;
  return key;
}

// The section key lives for this call alone and is closed whether or not the value was found.
bool TRegIniFile::ReadValue(const String& Section, const String& Ident, DWORD& Type, std::vector<BYTE>& Data) const {
  HKEY key = OpenSection(Section);
  if (!key) return false;
  const bool found = QueryValue(key, Ident, Type, Data);
  os::RegCloseKey(key);
  return found;
}

String TRegIniFile::ReadString(const String& Section, const String& Ident, const String& Default) {
  DWORD type = 0;
  std::vector<BYTE> data;
  if (!ReadValue(Section, Ident, type, data)) return Default;
  if (IsText(type)) return TextOf(data);
  if (IsInteger(type, data)) return std::to_string(IntegerOf(data));
  return Default;
}

int TRegIniFile::ReadInteger(const String& Section, const String& Ident, int Default) {
  DWORD type = 0;
  std::vector<BYTE> data;
  if (!ReadValue(Section, Ident, type, data)) return Default;
  if (IsInteger(type, data)) return IntegerOf(data);
  // Text goes through StrToIntDef, so "$1F" reads as 31 and "abc" gives Default.
  if (IsText(type)) return StrToIntDef(TextOf(data), Default);
  return Default;
}

bool TRegIniFile::ReadBool(const String& Section, const String& Ident, bool Default) {
  // Default travels as 1 or 0 and any nonzero number is true. A text such as "true" is not a
  // number and gives Default.
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TRegIniFile::ReadSection(const String& Section, std::vector<String>& Strings) {
  Strings.clear();
  if (HKEY key = OpenSection(Section)) {
    Strings = ValueNamesOf(key);
    os::RegCloseKey(key);
  }
}

void TRegIniFile::ReadSections(std::vector<String>& Strings) {
  Strings.clear();
  // Tests CurrentKey rather than using BaseKey, which would fall back to the root and list its
  // subkeys as sections.
  if (CurrentKey()) Strings = KeyNamesOf(CurrentKey());
}

// ---- TQuickRegIniFile ----

TQuickRegIniFile::TQuickRegIniFile(const String& AFileName, HKEY Root) : TRegIniFile(AFileName, Root, os::KEY_READ) {}

}  // namespace vcl
