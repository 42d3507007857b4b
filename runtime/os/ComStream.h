#pragma once
// COM-style stream interface: the shape the host's state stream has (object first,
// IUnknown's three slots, then Read at slot 3 and Write at slot 4).
#include <cstdint>

#include "os/WinTypes.h"

namespace os {

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};

class IUnknown {
 public:
  virtual HRESULT WINAPI QueryInterface(const GUID& iid, void** object) = 0;
  virtual ULONG WINAPI AddRef() = 0;
  virtual ULONG WINAPI Release() = 0;

 protected:
  ~IUnknown() = default;
};

class ISequentialStream : public IUnknown {
 public:
  virtual HRESULT WINAPI Read(void* buffer, ULONG count, ULONG* done) = 0;
  virtual HRESULT WINAPI Write(const void* buffer, ULONG count, ULONG* done) = 0;

 protected:
  ~ISequentialStream() = default;
};

// The remaining stream slots exist so the table has its full shape; the plug-in
// never calls them.
class IStream : public ISequentialStream {
 public:
  virtual HRESULT WINAPI Seek(int64_t move, uint32_t origin, uint64_t* newPosition) = 0;
  virtual HRESULT WINAPI SetSize(uint64_t newSize) = 0;
  virtual HRESULT WINAPI CopyTo(IStream* dest, uint64_t count, uint64_t* read, uint64_t* written) = 0;
  virtual HRESULT WINAPI Commit(uint32_t flags) = 0;
  virtual HRESULT WINAPI Revert() = 0;
  virtual HRESULT WINAPI LockRegion(uint64_t offset, uint64_t count, uint32_t lockType) = 0;
  virtual HRESULT WINAPI UnlockRegion(uint64_t offset, uint64_t count, uint32_t lockType) = 0;
  virtual HRESULT WINAPI Stat(void* statstg, uint32_t flags) = 0;
  virtual HRESULT WINAPI Clone(IStream** stream) = 0;

 protected:
  ~IStream() = default;
};

}  // namespace os
