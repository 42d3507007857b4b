#pragma once
// The system's special folders.
#include "os/WinTypes.h"

namespace os {

constexpr int CSIDL_FONTS = 0x0014;
constexpr DWORD SHGFP_TYPE_CURRENT = 0;
constexpr int MAX_PATH = 260;

// Path of a special folder into Path (at least MAX_PATH characters), without a trailing
// delimiter. The fonts folder is the value "Fonts" of the machine's shell folders key
// ("Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders"), else the folder
// "Fonts" beside this library. E_INVALIDARG for other folders.
HRESULT SHGetFolderPathA(HWND Owner, int Folder, void* Token, DWORD Flags, char* Path);

constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

}  // namespace os
