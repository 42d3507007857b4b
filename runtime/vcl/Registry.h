#pragma once
// The framework's registry classes over the read-only registry of runtime/os.
#include <vector>

#include "os/Registry.h"
#include "vcl/Classes.h"
#include "vcl/SysUtils.h"

namespace vcl {

using os::HKEY;

class ERegistryException : public Exception {
 public:
  using Exception::Exception;
};

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TRegDataInfo {
  TRegDataType RegData = rdUnknown;
  int DataSize = 0;
};

// One open key at a time below RootKey. A key path starting with '\' is taken from
// the root, any other from the open key.
class TRegistry : public TObject {
 public:
  TRegistry();
  explicit TRegistry(os::REGSAM AAccess);
  ~TRegistry() override;

  HKEY RootKey() const { return FRootKey; }
  // Closes the open key.
  void SetRootKey(HKEY Value);
  HKEY CurrentKey() const { return FCurrentKey; }
  const String& CurrentPath() const { return FCurrentPath; }
  os::REGSAM Access = os::KEY_ALL_ACCESS;

  // The registry is read-only: CanCreate cannot make a missing key.
  bool OpenKey(const String& Key, bool CanCreate);
  bool OpenKeyReadOnly(const String& Key);
  void CloseKey();
  bool KeyExists(const String& Key);
  bool HasSubKeys();
  std::vector<String> GetKeyNames();
  std::vector<String> GetValueNames();

  bool ValueExists(const String& Name);
  bool GetDataInfo(const String& ValueName, TRegDataInfo& Value);
  TRegDataType GetDataType(const String& ValueName);
  // -1 when the value does not exist.
  int GetDataSize(const String& ValueName);
  // "" for a missing value; ERegistryException for a value that is not a text.
  String ReadString(const String& Name);
  // ERegistryException for a missing value or one that is not an integer.
  int ReadInteger(const String& Name);
  bool ReadBool(const String& Name);

 protected:
  // A value of an open key; false when it does not exist.
  static bool QueryValue(HKEY Key, const String& Name, os::DWORD& Type, std::vector<os::BYTE>& Data);
  static std::vector<String> KeyNamesOf(HKEY Key);
  static std::vector<String> ValueNamesOf(HKEY Key);
  // The open key, else the root.
  HKEY BaseKey() const { return FCurrentKey ? FCurrentKey : FRootKey; }

 private:
  // Opens Key (see above); null when it does not exist.
  HKEY Open(const String& Key, String& Path) const;

  HKEY FRootKey = os::HKEY_CURRENT_USER;
  HKEY FCurrentKey = nullptr;
  String FCurrentPath;
};

// Sections are subkeys of the key FileName (opened on construction below
// HKEY_CURRENT_USER), identifiers are values in them; Section "" is that key itself.
// The three-argument reads never raise: a missing or unfit value gives Default.
class TRegIniFile : public TRegistry {
 public:
  explicit TRegIniFile(const String& AFileName);
  TRegIniFile(const String& AFileName, os::REGSAM AAccess);

  const String& FileName() const { return FFileName; }

  using TRegistry::ReadBool;
  using TRegistry::ReadInteger;
  using TRegistry::ReadString;
  // A text, or an integer value as decimal text.
  String ReadString(const String& Section, const String& Ident, const String& Default);
  // An integer value, or a text holding a number.
  int ReadInteger(const String& Section, const String& Ident, int Default);
  bool ReadBool(const String& Section, const String& Ident, bool Default);
  // Value names of a section.
  void ReadSection(const String& Section, std::vector<String>& Strings);
  // Names of the sections.
  void ReadSections(std::vector<String>& Strings);

 protected:
  TRegIniFile(const String& AFileName, HKEY Root, os::REGSAM AAccess);

 private:
  bool ReadValue(const String& Section, const String& Ident, os::DWORD& Type, std::vector<os::BYTE>& Data) const;
  // The section's key, or null; the caller closes it.
  HKEY OpenSection(const String& Section) const;

  String FFileName;
};

// The toolkit's reader of shared settings: a TRegIniFile opened read-only, below
// HKEY_CURRENT_USER or another root.
class TQuickRegIniFile : public TRegIniFile {
 public:
  explicit TQuickRegIniFile(const String& AFileName, HKEY Root = os::HKEY_CURRENT_USER);
};

}  // namespace vcl
