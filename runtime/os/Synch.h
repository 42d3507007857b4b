#pragma once
// Events: the waitable objects the worker bank signals its callers with.
#include "os/WinTypes.h"

namespace os {

using HANDLE = void*;

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

// An auto-reset event lets one waiter through per SetEvent; a manual-reset one stays set
// until ResetEvent. Attributes and names are not supported (pass null).
HANDLE CreateEventA(void* Attributes, BOOL ManualReset, BOOL InitialState, const char* Name);
BOOL SetEvent(HANDLE Event);
BOOL ResetEvent(HANDLE Event);
DWORD WaitForSingleObject(HANDLE Event, DWORD Milliseconds);
// Frees an event; false for null.
BOOL CloseHandle(HANDLE Event);

}  // namespace os
