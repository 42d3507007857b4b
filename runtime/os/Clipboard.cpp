#include "os/Clipboard.h"

#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>

#include "os/Gdi.h"

namespace os {

namespace {

struct TBlock {
  std::unique_ptr<uint8_t[]> Data;
  size_t Size;
  int32_t Locks = 0;
};

std::mutex Lock;
std::unordered_map<HGLOBAL, TBlock>& Blocks() {
  static auto* blocks = new std::unordered_map<HGLOBAL, TBlock>;
  return *blocks;
}
HGLOBAL NextBlock = 0x20000;

bool ClipboardOpen = false;
std::map<uint32_t, uintptr_t>& ClipboardData() {
  static auto* data = new std::map<uint32_t, uintptr_t>;
  return *data;
}

void FreeClipboardItem(uint32_t Format, uintptr_t Data) {
  if (Format == CF_PALETTE || Format == CF_BITMAP) {
    DeleteObject(static_cast<HGDIOBJ>(Data));
  } else {
    GlobalFree(static_cast<HGLOBAL>(Data));
  }
}

}  // namespace

HGLOBAL GlobalAlloc(uint32_t Flags, size_t Bytes) {
  // Blocks are never empty, as on the system this stands in for.
  const size_t size = Bytes == 0 ? 1 : Bytes;
  std::unique_ptr<uint8_t[]> data((Flags & GMEM_ZEROINIT) ? new (std::nothrow) uint8_t[size]()
                                                          : new (std::nothrow) uint8_t[size]);
  if (!data) return 0;
  std::lock_guard guard(Lock);
  const HGLOBAL handle = NextBlock++;
  Blocks().emplace(handle, TBlock{std::move(data), size});
  return handle;
}

void* GlobalLock(HGLOBAL Memory) {
  std::lock_guard guard(Lock);
  const auto it = Blocks().find(Memory);
  if (it == Blocks().end()) return nullptr;
  ++it->second.Locks;
  return it->second.Data.get();
}

int32_t GlobalUnlock(HGLOBAL Memory) {
  std::lock_guard guard(Lock);
  const auto it = Blocks().find(Memory);
  if (it == Blocks().end() || it->second.Locks == 0) return 0;
  return --it->second.Locks > 0 ? 1 : 0;
}

size_t GlobalSize(HGLOBAL Memory) {
  std::lock_guard guard(Lock);
  const auto it = Blocks().find(Memory);
  return it == Blocks().end() ? 0 : it->second.Size;
}

HGLOBAL GlobalFree(HGLOBAL Memory) {
  std::lock_guard guard(Lock);
  return Blocks().erase(Memory) ? 0 : Memory;
}

int32_t OpenClipboard(HWND) {
  std::lock_guard guard(Lock);
  if (ClipboardOpen) return 0;
  ClipboardOpen = true;
  return 1;
}

int32_t CloseClipboard() {
  std::lock_guard guard(Lock);
  if (!ClipboardOpen) return 0;
  ClipboardOpen = false;
  return 1;
}

int32_t EmptyClipboard() {
  std::map<uint32_t, uintptr_t> old;
  {
    std::lock_guard guard(Lock);
    if (!ClipboardOpen) return 0;
    old.swap(ClipboardData());
  }
  for (const auto& [format, data] : old) FreeClipboardItem(format, data);
  return 1;
}

uintptr_t SetClipboardData(uint32_t Format, uintptr_t Data) {
  uintptr_t replaced = 0;
  {
    std::lock_guard guard(Lock);
    if (!ClipboardOpen || Data == 0) return 0;
    auto [it, inserted] = ClipboardData().emplace(Format, Data);
    if (!inserted) replaced = std::exchange(it->second, Data);
  }
  if (replaced && replaced != Data) FreeClipboardItem(Format, replaced);
  return Data;
}

uintptr_t GetClipboardData(uint32_t Format) {
  std::lock_guard guard(Lock);
  if (!ClipboardOpen) return 0;
  const auto it = ClipboardData().find(Format);
  return it == ClipboardData().end() ? 0 : it->second;
}

int32_t IsClipboardFormatAvailable(uint32_t Format) {
  std::lock_guard guard(Lock);
  return ClipboardData().count(Format) ? 1 : 0;
}

}  // namespace os
