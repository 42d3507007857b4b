#pragma once
// Movable global memory blocks and the clipboard that trades in them. The headless
// backend keeps the clipboard inside the process.
#include <cstddef>
#include <cstdint>

#include "os/WinTypes.h"

namespace os {

using HGLOBAL = uint32_t;

constexpr uint32_t GMEM_FIXED = 0x0000;
constexpr uint32_t GMEM_MOVEABLE = 0x0002;
constexpr uint32_t GMEM_ZEROINIT = 0x0040;

constexpr uint32_t CF_BITMAP = 2;
constexpr uint32_t CF_DIB = 8;  // "Device Independent Bitmap"
constexpr uint32_t CF_PALETTE = 9;

// 0 when the memory cannot be had.
HGLOBAL GlobalAlloc(uint32_t Flags, size_t Bytes);
// The block's first byte, or null for an unknown handle; locks nest.
void* GlobalLock(HGLOBAL Memory);
int32_t GlobalUnlock(HGLOBAL Memory);
// Bytes allocated for the block (0 for an unknown handle).
size_t GlobalSize(HGLOBAL Memory);
// Answers 0 on success, the handle itself on failure.
HGLOBAL GlobalFree(HGLOBAL Memory);

// One opener at a time; the others get 0.
int32_t OpenClipboard(HWND Owner);
int32_t CloseClipboard();
// Frees what the clipboard holds; only while it is open.
int32_t EmptyClipboard();
// The clipboard takes the block (a palette handle for CF_PALETTE) and frees it when emptied.
uintptr_t SetClipboardData(uint32_t Format, uintptr_t Data);
// The block held for Format, or 0; the clipboard keeps it. Only while it is open.
uintptr_t GetClipboardData(uint32_t Format);
int32_t IsClipboardFormatAvailable(uint32_t Format);

}  // namespace os
