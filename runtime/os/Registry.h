#pragma once
// The registry, read-only. Its contents come from text files in the .reg export
// format (see RegFile.h), lowest precedence first:
//   registry.reg beside this library (LibraryFolder)   both hives
//   /etc/ternion/registry.reg                          HKEY_LOCAL_MACHINE
//   ${XDG_CONFIG_HOME:-$HOME/.config}/ternion/registry.reg   HKEY_CURRENT_USER
//   the file named by TERNION_REGISTRY                 both hives
// The files are read on first use. A missing file counts as empty; a malformed one is
// reported once on the debug output with its name and line, and its good lines count.
#include <cstdint>
#include <string>
#include <vector>

#include "os/RegFile.h"
#include "os/WinTypes.h"

struct HKEY__;

namespace os {

using HKEY = HKEY__*;
using REGSAM = DWORD;

// The predefined roots, constant from the start (module start-up reads the registry).
extern HKEY__ RootClassesRoot, RootCurrentUser, RootLocalMachine, RootUsers;
constexpr HKEY HKEY_CLASSES_ROOT = &RootClassesRoot;
constexpr HKEY HKEY_CURRENT_USER = &RootCurrentUser;
constexpr HKEY HKEY_LOCAL_MACHINE = &RootLocalMachine;
constexpr HKEY HKEY_USERS = &RootUsers;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Only HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE have contents; other roots are
// invalid handles. The access asked for does not matter: nothing writes.
LONG RegOpenKeyExA(HKEY Key, const char* SubKey, DWORD Options, REGSAM Desired, HKEY* Result);
LONG RegCloseKey(HKEY Key);
// Value null or "" is the key's default value. Texts come with their terminating zero.
LONG RegQueryValueExA(HKEY Key, const char* ValueName, DWORD* Reserved, DWORD* Type, BYTE* Data, DWORD* DataSize);
// Values in the order their files gave them.
LONG RegEnumValueA(HKEY Key, DWORD Index, char* ValueName, DWORD* ValueNameSize, DWORD* Reserved, DWORD* Type,
                   BYTE* Data, DWORD* DataSize);
// Subkeys ordered by name without regard to case; the class name is always empty.
LONG RegEnumKeyExA(HKEY Key, DWORD Index, char* Name, DWORD* NameSize, DWORD* Reserved, char* ClassName,
                   DWORD* ClassNameSize, void* LastWriteTime);

// Where the registry is read from.
struct TRegistrySource {
  std::string Path;
  unsigned Hives = rhBoth;  // rhCurrentUser, rhLocalMachine or both
};

// The four files above, as the environment names them now.
std::vector<TRegistrySource> DefaultRegistrySources();
// Replaces the registry's contents with these files, read now (tests).
void SetRegistrySources(const std::vector<TRegistrySource>& Sources);
// Reads the default files again (after the environment changed).
void ReloadRegistry();

}  // namespace os
