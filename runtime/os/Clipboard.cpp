/*
 * Keeps global memory blocks and clipboard entries in two process-wide tables guarded by one
 * mutex. A block is named by a counted handle rather than an address; a clipboard entry maps a
 * format to such a handle or, for palettes and bitmaps, to a GDI object. Setting data passes its
 * ownership to the clipboard, and the clipboard must be opened before it is emptied, set or read.
 * With a display, memory formats are also copied to the backend and read back from it while
 * another client holds the clipboard.
 */
#include "os/Clipboard.h"

#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "os/Backend.h"
#include "os/Gdi.h"

namespace os {

namespace {

// The bytes sit in their own allocation, so a pointer from GlobalLock stays good while the table
// grows and ends only when the block is freed. Locks does not hold a block back from GlobalFree.
struct TBlock {
  std::unique_ptr<uint8_t[]> Data;
  size_t Size;
  int32_t Locks = 0;
};

// Not recursive: code that holds it must let go before calling GlobalAlloc, GlobalLock or
// GlobalFree, which take it themselves.
std::mutex Lock;
// Allocated once and never deleted, so the table still works while other statics are being
// destroyed at exit.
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

// Call without Lock held, since GlobalFree takes it.
void FreeClipboardItem(uint32_t Format, uintptr_t Data) {
  if (Format == CF_PALETTE || Format == CF_BITMAP) {
    DeleteObject(static_cast<HGDIOBJ>(Data));
  } else {
    GlobalFree(static_cast<HGLOBAL>(Data));
  }
}

// Where a display exists the clipboard is shared with its other clients: what is set here
// is offered to them, and while another client holds the clipboard, what it offers is read
// when asked for.
bool Shared() { return !IsHeadless(); }
bool MemoryFormat(uint32_t Format) { return Format != CF_PALETTE && Format != CF_BITMAP; }

}  // namespace

HGLOBAL GlobalAlloc(uint32_t Flags, size_t Bytes) {
  // Blocks are never empty, as on the system this stands in for.
  const size_t size = Bytes == 0 ? 1 : Bytes;
  // The trailing parentheses zero the array; without them its bytes are indeterminate. With
  // nothrow, exhaustion shows up as null and becomes handle 0.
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
  // After two locks the first unlock answers 1 and the second 0.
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
    // The entries are swapped out under the lock and freed after it is released, because freeing
    // takes the lock again.
    old.swap(ClipboardData());
  }
  for (const auto& [format, data] : old) FreeClipboardItem(format, data);
  if (Shared()) Backend().ClipboardEmpty();
  return 1;
}

uintptr_t SetClipboardData(uint32_t Format, uintptr_t Data) {
  uintptr_t replaced = 0;
  std::vector<uint8_t> bytes;
  {
    std::lock_guard guard(Lock);
    if (!ClipboardOpen || Data == 0) return 0;
    auto [it, inserted] = ClipboardData().emplace(Format, Data);
    if (!inserted) replaced = std::exchange(it->second, Data);
    const auto block = Blocks().find(static_cast<HGLOBAL>(Data));
    // The bytes are copied while the lock keeps the block from being freed. A handle that names no
    // block leaves them empty.
    if (MemoryFormat(Format) && block != Blocks().end())
      bytes.assign(block->second.Data.get(), block->second.Data.get() + block->second.Size);
  }
  // Setting the same handle again must not free it, as it is still the entry.
  if (replaced && replaced != Data) FreeClipboardItem(Format, replaced);
  if (MemoryFormat(Format) && Shared()) Backend().ClipboardWrite(Format, bytes);
  return Data;
}

uintptr_t GetClipboardData(uint32_t Format) {
  {
    std::lock_guard guard(Lock);
    if (!ClipboardOpen) return 0;
    // Palettes and bitmaps are not passed to the backend, so the local table answers for them even
    // on a shared clipboard.
    if (!Shared() || !MemoryFormat(Format) || Backend().ClipboardOwned()) {
      const auto it = ClipboardData().find(Format);
      return it == ClipboardData().end() ? 0 : it->second;
    }
  }
  // Another client holds the clipboard: its data, in a block the clipboard keeps.
  std::vector<uint8_t> bytes;
  if (!Backend().ClipboardRead(Format, bytes)) return 0;
  const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!block) return 0;
  if (void* at = GlobalLock(block)) {
    std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(at));
    GlobalUnlock(block);
  }
  uintptr_t replaced = 0;
  {
    std::lock_guard guard(Lock);
    // A fresh block takes the format's place on each such read, so the handle an earlier call
    // returned for that format is freed below.
    auto [it, inserted] = ClipboardData().emplace(Format, block);
    if (!inserted) replaced = std::exchange(it->second, block);
  }
  if (replaced) FreeClipboardItem(Format, replaced);
  return block;
}

int32_t IsClipboardFormatAvailable(uint32_t Format) {
  {
    std::lock_guard guard(Lock);
    if (!Shared() || !MemoryFormat(Format) || Backend().ClipboardOwned()) return ClipboardData().count(Format) ? 1 : 0;
  }
  std::vector<uint8_t> bytes;
  // Availability is found by a full read whose bytes are dropped.
  return Backend().ClipboardRead(Format, bytes) ? 1 : 0;
}

}  // namespace os
