/*
 * Answers the path of the fonts folder alone: the machine's registry value if there is one, else a
 * folder beside the library, copied into the caller's buffer.
 */
#include "os/ShellFolders.h"

#include <cstring>
#include <string>

#include "os/Module.h"
#include "os/Registry.h"

namespace os {

namespace {

std::string RegistryFontsFolder() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                    KEY_READ, &key) != ERROR_SUCCESS)
    return {};
  char data[4096];
  DWORD size = sizeof data, type = 0;
  const LONG status = RegQueryValueExA(key, "Fonts", nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || size == 0) return {};
  // The stored size may count a terminator or the data may lack one, so the text ends at whichever
  // comes first.
  return std::string(data, strnlen(data, size));
}

}  // namespace

HRESULT SHGetFolderPathA(HWND, int Folder, void*, DWORD, char* Path) {
  if (!Path) return E_INVALIDARG;
  Path[0] = 0;
  if (Folder != CSIDL_FONTS) return E_INVALIDARG;
  std::string folder = RegistryFontsFolder();
  if (folder.empty()) folder = LibraryFolder() + "Fonts";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // The terminator needs a place too: 259 characters fit, 260 are refused.
  if (folder.size() >= static_cast<size_t>(MAX_PATH)) return E_INVALIDARG;
  std::memcpy(Path, folder.c_str(), folder.size() + 1);
  return S_OK;
}

}  // namespace os
