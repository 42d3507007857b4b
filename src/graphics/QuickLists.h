#pragma once
// Pointer lists without range checks for code that walks or rebuilds a list on
// every paint: once a list has reached its working size, adding, removing and
// reusing entries allocates nothing.
#include <cstdint>
#include <type_traits>

namespace graphics {

class TCustomQuickList {
 public:
  explicit TCustomQuickList(bool AKeepOrder = false) : KeepOrder(AKeepOrder) {}
  virtual ~TCustomQuickList() = default;
  TCustomQuickList(const TCustomQuickList&) = delete;
  TCustomQuickList& operator=(const TCustomQuickList&) = delete;

  virtual void SetCapacity(int32_t NewCapacity) = 0;
  virtual void SetCount(int32_t NewCount) = 0;

  void Clear();
  void Grow();
  void Delete(int32_t Index);
  int32_t IndexOf(const void* Item) const;
  void* operator[](int32_t Index) const { return Items[Index]; }

  void** Items = nullptr;
  int32_t Count = 0;
  int32_t Capacity = 0;
  bool KeepOrder;

 protected:
  // Resizes the slot array; on failure the old array stays and std::bad_alloc is thrown.
  void ReallocItems(int32_t NewCapacity);
};

// Raw pointers; the owner of the list frees what they point to.
class TQuickList : public TCustomQuickList {
 public:
  using TCustomQuickList::TCustomQuickList;
  ~TQuickList() override;

  void SetCapacity(int32_t NewCapacity) override;
  void SetCount(int32_t NewCount) override;
  void Add(void* Item);
};

// Every slot below Capacity is null or owns one block of ItemSize bytes; slots from
// Count upward keep theirs as spares. Blocks are handed out again uncleared.
class TBufList : public TCustomQuickList {
 public:
  explicit TBufList(int32_t AItemSize, bool AKeepOrder = false);
  ~TBufList() override;

  void SetCapacity(int32_t NewCapacity) override;
  void SetCount(int32_t NewCount) override;
  void* Add();
  void* Insert(int32_t Index);
  void Delete(int32_t Index);
  void* NewBlock() const;

  int32_t ItemSize;
};

// Typed faces of the two lists: the same arrays, growth and reuse of blocks, with the
// casts kept here.
template <class T>
class TQuickListOf : public TQuickList {
 public:
  using TQuickList::TQuickList;

  void Add(T* Item) { TQuickList::Add(Item); }
  int32_t IndexOf(const T* Item) const { return TQuickList::IndexOf(Item); }
  T* operator[](int32_t Index) const { return static_cast<T*>(Items[Index]); }
};

// Blocks are raw storage handed out uncleared and moved between slots as bytes, so only
// types that need no construction or destruction may live in them.
template <class T>
class TBufListOf : public TBufList {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  explicit TBufListOf(bool AKeepOrder = false) : TBufList(static_cast<int32_t>(sizeof(T)), AKeepOrder) {}

  T* Add() { return static_cast<T*>(TBufList::Add()); }
  T* Insert(int32_t Index) { return static_cast<T*>(TBufList::Insert(Index)); }
  int32_t IndexOf(const T* Item) const { return TBufList::IndexOf(Item); }
  T* operator[](int32_t Index) const { return static_cast<T*>(Items[Index]); }
};

}  // namespace graphics
