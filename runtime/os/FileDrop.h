#pragma once
// Files dropped from other programs: a window that takes them (DragAcceptFiles) gets
// WM_DROPFILES with a drop handle to read them from, as the shell gives them.
#include <cstdint>

#include "os/Geometry.h"
#include "os/WinTypes.h"

namespace os {

using HDROP = uint32_t;
constexpr UINT WM_DROPFILES = 0x0233;  // wParam: the HDROP

void DragAcceptFiles(HWND Window, BOOL Accept);
// File 0xFFFFFFFF: the number of files. Buffer null: the length of name File (without its
// zero). Otherwise copies at most Size − 1 bytes of it and a zero, answering how many were
// copied; 0 for a drop or a file that is not there.
UINT DragQueryFileA(HDROP Drop, UINT File, char* Buffer, UINT Size);
// Where the drop went, in client coordinates of its window; whether that is inside the
// client area.
BOOL DragQueryPoint(HDROP Drop, POINT* Point);
void DragFinish(HDROP Drop);

}  // namespace os
