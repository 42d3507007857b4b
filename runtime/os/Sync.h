#pragma once
// Events, critical sections and waits.
#include <cstdint>

#include "os/Messages.h"
#include "os/WinTypes.h"

namespace os {

// Name must be null (named events are not shared across processes here).
HANDLE CreateEvent(void* Security, BOOL ManualReset, BOOL InitialState, const char* Name);
BOOL SetEvent(HANDLE Event);
BOOL ResetEvent(HANDLE Event);
// Events, timer queues and cursors given out as HANDLE.
BOOL CloseHandle(HANDLE Object);
// WAIT_OBJECT_0, WAIT_TIMEOUT, or WAIT_FAILED (last error set) for a bad handle.
DWORD WaitForSingleObject(HANDLE Object, DWORD Milliseconds);
DWORD WaitForMultipleObjects(DWORD Count, const HANDLE* Objects, BOOL WaitAll, DWORD Milliseconds);

// Re-entrant for its owning thread.
struct CRITICAL_SECTION {
  void* Impl;  // made by InitializeCriticalSection
};
void InitializeCriticalSection(CRITICAL_SECTION* Section);
BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* Section, DWORD SpinCount);
void DeleteCriticalSection(CRITICAL_SECTION* Section);
void EnterCriticalSection(CRITICAL_SECTION* Section);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* Section);
void LeaveCriticalSection(CRITICAL_SECTION* Section);

LONG InterlockedIncrement(volatile LONG* Value);
LONG InterlockedDecrement(volatile LONG* Value);
LONG InterlockedExchange(volatile LONG* Target, LONG Value);
LONG InterlockedCompareExchange(volatile LONG* Target, LONG Exchange, LONG Comparand);

}  // namespace os
