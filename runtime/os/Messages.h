#pragma once
// Message numbers, the per-thread message queue, and hooks.
//
// Every thread has a queue, made on first use. Retrieval order: messages sent from other
// threads (handled inside GetMessage / PeekMessage / WaitMessage and every SendMessage the
// thread makes), then posted messages, then input, then WM_PAINT for a window whose update
// region is not empty, then WM_TIMER. WM_QUIT is retrieved once nothing is posted.
#include <cstdint>

#include "os/Geometry.h"
#include "os/WinTypes.h"

namespace os {

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using HANDLE = uint32_t;
using HHOOK = uint32_t;
using BOOLEAN = uint8_t;

constexpr HANDLE INVALID_HANDLE_VALUE = 0xFFFFFFFFu;

using WNDPROC = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM);

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

// ---- message numbers
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_CANCELMODE = 0x001F;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_STYLECHANGING = 0x007C;
constexpr UINT WM_STYLECHANGED = 0x007D;
constexpr UINT WM_DISPLAYCHANGE = 0x007E;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCCALCSIZE = 0x0083;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONUP = 0x00A2;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
constexpr UINT WM_NCRBUTTONUP = 0x00A5;
constexpr UINT WM_NCRBUTTONDBLCLK = 0x00A6;
constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;
constexpr UINT WM_NCMBUTTONUP = 0x00A8;
constexpr UINT WM_NCMBUTTONDBLCLK = 0x00A9;
constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_DEADCHAR = 0x0103;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_UNICHAR = 0x0109;
constexpr UINT WM_KEYLAST = 0x0109;
constexpr UINT WM_GESTURE = 0x0119;
constexpr UINT WM_GESTURENOTIFY = 0x011A;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_XBUTTONDOWN = 0x020B;
constexpr UINT WM_XBUTTONUP = 0x020C;
constexpr UINT WM_XBUTTONDBLCLK = 0x020D;
constexpr UINT WM_MOUSEHWHEEL = 0x020E;
constexpr UINT WM_MOUSELAST = 0x020E;
constexpr UINT WM_PARENTNOTIFY = 0x0210;
constexpr UINT WM_SIZING = 0x0214;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_MOVING = 0x0216;
constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;
constexpr UINT WM_TOUCH = 0x0240;
constexpr UINT WM_TABLET_QUERYSYSTEMGESTURESTATUS = 0x02CC;
constexpr UINT WM_TOUCHHITTESTING = 0x024D;
constexpr UINT WM_MOUSEHOVER = 0x02A1;
constexpr UINT WM_MOUSELEAVE = 0x02A3;
constexpr UINT WM_DPICHANGED = 0x02E0;
constexpr UINT WM_PRINT = 0x0317;
constexpr UINT WM_PRINTCLIENT = 0x0318;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// WM_ACTIVATE
constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;
constexpr WPARAM WA_CLICKACTIVE = 2;
// WM_SIZE
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;
// WM_UNICHAR
constexpr WPARAM UNICODE_NOCHAR = 0xFFFF;

// PeekMessage
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;
// MsgWaitForMultipleObjects
constexpr DWORD QS_KEY = 0x0001;
constexpr DWORD QS_MOUSEMOVE = 0x0002;
constexpr DWORD QS_MOUSEBUTTON = 0x0004;
constexpr DWORD QS_POSTMESSAGE = 0x0008;
constexpr DWORD QS_TIMER = 0x0010;
constexpr DWORD QS_PAINT = 0x0020;
constexpr DWORD QS_SENDMESSAGE = 0x0040;
constexpr DWORD QS_MOUSE = QS_MOUSEMOVE | QS_MOUSEBUTTON;
constexpr DWORD QS_INPUT = QS_MOUSE | QS_KEY | 0x0400;
constexpr DWORD QS_ALLEVENTS = QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | 0x0080;
constexpr DWORD QS_ALLINPUT = QS_ALLEVENTS | QS_SENDMESSAGE;
constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

// SendMessageTimeout
constexpr UINT SMTO_NORMAL = 0x0000;
constexpr UINT SMTO_BLOCK = 0x0001;
constexpr UINT SMTO_ABORTIFHUNG = 0x0002;

DWORD GetCurrentThreadId();

BOOL PostMessage(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
BOOL PostThreadMessage(DWORD ThreadId, UINT Message, WPARAM WParam, LPARAM LParam);
// Calls the window procedure at once on its own thread; from another thread, waits until
// that thread has handled it (handling messages sent to the waiting thread meanwhile).
LRESULT SendMessage(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
// As SendMessage; FALSE (with ERROR_TIMEOUT) when the other thread does not answer in time.
LRESULT SendMessageTimeout(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam, UINT Flags, UINT Timeout,
                           ULONG_PTR* Result);
// Queues the message on another thread without waiting; at once on the own thread.
BOOL SendNotifyMessage(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
// Window 0: any window of the thread and thread messages; (HWND)-1: thread messages only.
// A range of 0, 0 takes every message. Answers 0 for WM_QUIT, -1 for a bad window.
BOOL GetMessage(MSG* Msg, HWND Window, UINT FilterMin, UINT FilterMax);
BOOL PeekMessage(MSG* Msg, HWND Window, UINT FilterMin, UINT FilterMax, UINT RemoveFlags);
BOOL WaitMessage();
// Waits for one of the handles (events) or for queue input of the kinds in WakeMask.
// WAIT_OBJECT_0 + i for handle i, WAIT_OBJECT_0 + Count for input, WAIT_TIMEOUT.
DWORD MsgWaitForMultipleObjects(DWORD Count, const HANDLE* Handles, BOOL WaitAll, DWORD Milliseconds, DWORD WakeMask);
// WM_KEYDOWN / WM_SYSKEYDOWN that produce text post WM_CHAR / WM_SYSCHAR.
BOOL TranslateMessage(const MSG* Msg);
LRESULT DispatchMessage(const MSG* Msg);
void PostQuitMessage(int32_t ExitCode);
// What the thread's queue holds: high word the kinds added since the last look, low word
// every kind waiting (QS_ bits).
DWORD GetQueueStatus(UINT Flags);
BOOL InSendMessage();
// Answers a sent message early; the sender goes on while the handler continues.
BOOL ReplyMessage(LRESULT Result);
DWORD GetMessageTime();
// The extra word of the last message retrieved: the touch signature on mouse messages made
// from touch (see Input.h), else 0.
LPARAM GetMessageExtraInfo();
DWORD GetMessagePos();
UINT RegisterWindowMessage(const char* Name);

// ---- hooks (thread hooks of the calling thread; ThreadId 0 means the calling one)
constexpr int32_t WH_MSGFILTER = -1;
constexpr int32_t WH_GETMESSAGE = 3;
constexpr int32_t WH_CALLWNDPROC = 4;
constexpr int32_t WH_CBT = 5;
constexpr int32_t WH_MOUSE = 7;
constexpr int32_t WH_KEYBOARD = 2;
constexpr int32_t WH_CALLWNDPROCRET = 12;
constexpr int32_t HC_ACTION = 0;
constexpr int32_t HC_NOREMOVE = 3;

using HOOKPROC = LRESULT(WINAPI*)(int32_t Code, WPARAM WParam, LPARAM LParam);

// WH_CALLWNDPROC: lParam points to it; called before the window procedure.
struct CWPSTRUCT {
  LPARAM lParam;
  WPARAM wParam;
  UINT message;
  HWND hwnd;
};
struct CWPRETSTRUCT {
  LRESULT lResult;
  LPARAM lParam;
  WPARAM wParam;
  UINT message;
  HWND hwnd;
};
// WH_MOUSE: wParam is the mouse message, lParam points to it. A non-zero answer eats the
// message (it is taken out of the queue and never dispatched).
struct MOUSEHOOKSTRUCT {
  POINT pt;  // screen coordinates
  HWND hwnd;
  UINT wHitTestCode;
  ULONG_PTR dwExtraInfo;
};
// WH_KEYBOARD: wParam the virtual key, lParam the key message's lParam; non-zero eats.
// WH_GETMESSAGE: wParam PM_REMOVE or PM_NOREMOVE, lParam the MSG, which the hook may change.

HHOOK SetWindowsHookEx(int32_t HookId, HOOKPROC Proc, uintptr_t Module, DWORD ThreadId);
BOOL UnhookWindowsHookEx(HHOOK Hook);
LRESULT CallNextHookEx(HHOOK Hook, int32_t Code, WPARAM WParam, LPARAM LParam);

// ---- the loop a host drives (no Win32 counterpart)
// A descriptor that becomes readable when the GUI thread has something to do: native events,
// a posted or sent message, a due timer. -1 when there is none.
int EventLoopFd();
// Takes in native events and due timers, then dispatches every message waiting on the calling
// thread's queue. FALSE when WM_QUIT was retrieved or the display was lost.
BOOL PumpPending();
// TRUE once the connection to the display is gone (the loop then ends).
BOOL IsDisplayLost();
// Milliseconds until the calling thread has something to do: 0 when work waits now (messages,
// paints, native events already read), else until the next timer or hover is due; INFINITE
// when nothing is due.
DWORD NextTimerDue();

// Packs and unpacks message parameters.
constexpr WORD LOWORD(uintptr_t V) { return static_cast<WORD>(V & 0xFFFF); }
constexpr WORD HIWORD(uintptr_t V) { return static_cast<WORD>((V >> 16) & 0xFFFF); }
constexpr LPARAM MAKELPARAM(int32_t Low, int32_t High) {
  return static_cast<LPARAM>(
      static_cast<int32_t>((static_cast<uint32_t>(Low) & 0xFFFF) | (static_cast<uint32_t>(High) << 16)));
}
constexpr int32_t GET_X_LPARAM(LPARAM L) { return static_cast<int16_t>(L & 0xFFFF); }
constexpr int32_t GET_Y_LPARAM(LPARAM L) { return static_cast<int16_t>((L >> 16) & 0xFFFF); }
constexpr int16_t GET_WHEEL_DELTA_WPARAM(WPARAM W) { return static_cast<int16_t>(HIWORD(W)); }
constexpr WORD GET_KEYSTATE_WPARAM(WPARAM W) { return LOWORD(W); }

}  // namespace os
