/*
 * Implements growable pointer arrays in two forms: one stores the caller's pointers, the other
 * owns a memory block per slot. Adding grows the array through the virtual SetCapacity, and
 * lowering the count leaves the capacity alone, so slots and blocks are used again. Memory goes
 * back when the capacity shrinks, which Clear does in full. Indexes are not checked, so callers
 * must keep them in range.
 */
#include "graphics/QuickLists.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace graphics {

namespace {
size_t Bytes(int32_t Slots) { return static_cast<size_t>(Slots) * sizeof(void*); }
}  // namespace

void TCustomQuickList::Clear() {
  SetCount(0);
  SetCapacity(0);
}

// Steps of 16 up to a capacity of 80, then a quarter more each time: 64, 80, 100, 125.
void TCustomQuickList::Grow() { SetCapacity(Capacity <= 64 ? Capacity + 16 : Capacity + Capacity / 4); }

// Without KeepOrder the last item fills the gap: deleting the first of A B C D leaves D B C.
void TCustomQuickList::Delete(int32_t Index) {
  --Count;
  if (Index >= Count) return;
  if (KeepOrder) {
    std::memmove(&Items[Index], &Items[Index + 1], Bytes(Count - Index));
  } else {
    Items[Index] = Items[Count];
  }
}

int32_t TCustomQuickList::IndexOf(const void* Item) const {
  for (int32_t i = 0; i < Count; ++i)
    if (Items[i] == Item) return i;
  return -1;
}

void TCustomQuickList::ReallocItems(int32_t NewCapacity) {
  // Handled apart because realloc with size 0 may return null, which would look like a failed
  // allocation.
  if (NewCapacity == 0) {
    std::free(Items);
    Items = nullptr;
    return;
  }
  void* grown = std::realloc(Items, Bytes(NewCapacity));
  if (!grown) throw std::bad_alloc();
  Items = static_cast<void**>(grown);
}

// ---- TQuickList ----

TQuickList::~TQuickList() { Clear(); }

void TQuickList::SetCapacity(int32_t NewCapacity) {
  if (NewCapacity == Capacity) return;
  ReallocItems(NewCapacity);
  Capacity = NewCapacity;
  if (Count > Capacity) Count = Capacity;  // never leave slots in use past the array
}

void TQuickList::SetCount(int32_t NewCount) {
  if (NewCount > Capacity) SetCapacity(NewCount);
  Count = NewCount;
}

void TQuickList::Add(void* Item) {
  if (Count == Capacity) Grow();
  Items[Count++] = Item;
}

// ---- TBufList ----

TBufList::TBufList(int32_t AItemSize, bool AKeepOrder) : TCustomQuickList(AKeepOrder), ItemSize(AItemSize) {}

// The clearing is done here because a base class destructor could no longer reach this class's
// SetCapacity, which frees the blocks.
TBufList::~TBufList() { Clear(); }

void* TBufList::NewBlock() const {
  void* block = std::malloc(static_cast<size_t>(ItemSize > 0 ? ItemSize : 1));
  if (!block) throw std::bad_alloc();
  return block;
}

void TBufList::SetCapacity(int32_t NewCapacity) {
  if (NewCapacity == Capacity) return;
  if (NewCapacity > Capacity) {
    ReallocItems(NewCapacity);
    // Null marks a slot without a block, so new slots must be zeroed before anything tests or
    // frees them.
    std::memset(&Items[Capacity], 0, Bytes(NewCapacity - Capacity));
  } else {
    for (int32_t i = NewCapacity; i < Capacity; ++i) std::free(Items[i]);
    ReallocItems(NewCapacity);
    if (Count > NewCapacity) Count = NewCapacity;  // never leave slots in use past the array
  }
  Capacity = NewCapacity;
}

// Count is raised last: if a block cannot be allocated, the ones already made stay behind as
// spares.
void TBufList::SetCount(int32_t NewCount) {
  if (NewCount > Capacity) SetCapacity(NewCount);
  for (int32_t i = Count; i < NewCount; ++i)
    if (!Items[i]) Items[i] = NewBlock();
  Count = NewCount;
}

void* TBufList::Add() {
  if (Count == Capacity) Grow();
  if (!Items[Count]) Items[Count] = NewBlock();
  return Items[Count++];
}

void* TBufList::Insert(int32_t Index) {
  if (Count == Capacity) Grow();
  if (Index < Count) {
    // The move overwrites the slot at Count, so its spare block is saved and reused for the new
    // item: A B C with spare S becomes A S B C when inserting at 1.
    void* spare = Items[Count];
    std::memmove(&Items[Index + 1], &Items[Index], Bytes(Count - Index));
    Items[Index] = spare;
  }
  if (!Items[Index]) Items[Index] = NewBlock();
  ++Count;
  return Items[Index];
}

void TBufList::Delete(int32_t Index) {
  --Count;
  if (Index >= Count) return;
  void* removed = Items[Index];
  if (KeepOrder) {
    std::memmove(&Items[Index], &Items[Index + 1], Bytes(Count - Index));
  } else {
    Items[Index] = Items[Count];
  }
  // The removed block is parked just past the end, so it is neither lost nor held by two slots.
  // Deleting the first of A B C in order leaves B C, with A as the spare.
  Items[Count] = removed;
}

}  // namespace graphics
