#pragma once
// Time: the tick count, the performance counter, sleeping, timer queues, window timers and
// the multimedia timer resolution. Everything runs on the backend's clock (a stepped one on
// the headless backend: time passes only when a test steps it, and the timers due by then
// fire from the step, in due order).
#include <cstdint>

#include "os/Messages.h"
#include "os/WinTypes.h"

namespace os {

union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  int64_t QuadPart;
};

DWORD GetTickCount();
uint64_t GetTickCount64();
// Nanoseconds: the frequency is 1 000 000 000.
BOOL QueryPerformanceCounter(LARGE_INTEGER* Count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* Frequency);
void Sleep(DWORD Milliseconds);
DWORD timeGetTime();

// ---- timer queues
using WAITORTIMERCALLBACK = void(WINAPI*)(void* Parameter, BOOLEAN TimerOrWaitFired);
constexpr ULONG WT_EXECUTEDEFAULT = 0x00000000;
constexpr ULONG WT_EXECUTEINTIMERTHREAD = 0x00000020;
constexpr ULONG WT_EXECUTEONLYONCE = 0x00000008;
constexpr ULONG WT_EXECUTELONGFUNCTION = 0x00000010;

// Queue 0 is the process's default queue. Callbacks of one queue run on its timer thread,
// one at a time, in due order.
HANDLE CreateTimerQueue();
// CompletionEvent INVALID_HANDLE_VALUE waits for running callbacks; 0 does not wait.
BOOL DeleteTimerQueueEx(HANDLE Queue, HANDLE CompletionEvent);
// Due and Period in milliseconds; Period 0 fires once.
BOOL CreateTimerQueueTimer(HANDLE* Timer, HANDLE Queue, WAITORTIMERCALLBACK Callback, void* Parameter, DWORD Due,
                           DWORD Period, ULONG Flags);
BOOL ChangeTimerQueueTimer(HANDLE Queue, HANDLE Timer, ULONG Due, ULONG Period);
// CompletionEvent INVALID_HANDLE_VALUE: waits until a running callback has returned (not
// from inside that callback: then it answers FALSE with ERROR_IO_PENDING and the timer is
// gone once the callback returns); an event: it is set when the callbacks are done;
// 0: does not wait (FALSE with ERROR_IO_PENDING while one runs).
BOOL DeleteTimerQueueTimer(HANDLE Queue, HANDLE Timer, HANDLE CompletionEvent);

// ---- window timers: WM_TIMER (wParam the id, lParam the callback) on the window's thread,
// generated when the queue is otherwise empty; a late timer fires once.
using TIMERPROC = void(WINAPI*)(HWND, UINT, uintptr_t, DWORD);
constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;
constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;
// Window 0: a thread timer with a new id (answered). Otherwise the id given (replacing a
// timer of the same window and id).
uintptr_t SetTimer(HWND Window, uintptr_t Id, UINT Elapse, TIMERPROC Proc);
BOOL KillTimer(HWND Window, uintptr_t Id);

// ---- resolution
using MMRESULT = UINT;
constexpr MMRESULT TIMERR_NOERROR = 0;
constexpr MMRESULT TIMERR_NOCANDO = 97;
struct TIMECAPS {
  UINT wPeriodMin;
  UINT wPeriodMax;
};
MMRESULT timeGetDevCaps(TIMECAPS* Caps, UINT Size);
MMRESULT timeBeginPeriod(UINT Period);
MMRESULT timeEndPeriod(UINT Period);

}  // namespace os
