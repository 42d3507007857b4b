#pragma once
// Mouse, keyboard, capture, cursors and touch.
//
// Mouse messages carry client coordinates in lParam and MK_ flags in wParam; wheel messages
// carry screen coordinates and go to the focus window. A press that follows one of the
// same button within the double-click time and rectangle becomes a WM_xBUTTONDBLCLK for
// windows whose class has CS_DBLCLKS.
#include <cstdint>

#include "os/Geometry.h"
#include "os/Messages.h"
#include "os/Window.h"
#include "os/WinTypes.h"

namespace os {

// wParam of mouse messages
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;
constexpr WPARAM MK_XBUTTON1 = 0x0020;
constexpr WPARAM MK_XBUTTON2 = 0x0040;
constexpr int32_t WHEEL_DELTA = 120;
constexpr WORD XBUTTON1 = 0x0001;
constexpr WORD XBUTTON2 = 0x0002;

// ---- virtual keys
constexpr UINT VK_LBUTTON = 0x01;
constexpr UINT VK_RBUTTON = 0x02;
constexpr UINT VK_CANCEL = 0x03;
constexpr UINT VK_MBUTTON = 0x04;
constexpr UINT VK_XBUTTON1 = 0x05;
constexpr UINT VK_XBUTTON2 = 0x06;
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_CLEAR = 0x0C;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_PAUSE = 0x13;
constexpr UINT VK_CAPITAL = 0x14;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_SNAPSHOT = 0x2C;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_HELP = 0x2F;
// '0'..'9' are 0x30..0x39, 'A'..'Z' 0x41..0x5A.
constexpr UINT VK_LWIN = 0x5B;
constexpr UINT VK_RWIN = 0x5C;
constexpr UINT VK_APPS = 0x5D;
constexpr UINT VK_NUMPAD0 = 0x60;
constexpr UINT VK_MULTIPLY = 0x6A;
constexpr UINT VK_ADD = 0x6B;
constexpr UINT VK_SEPARATOR = 0x6C;
constexpr UINT VK_SUBTRACT = 0x6D;
constexpr UINT VK_DECIMAL = 0x6E;
constexpr UINT VK_DIVIDE = 0x6F;
constexpr UINT VK_F1 = 0x70;  // .. VK_F24 = 0x87
constexpr UINT VK_F4 = 0x73;
constexpr UINT VK_F10 = 0x79;
constexpr UINT VK_NUMLOCK = 0x90;
constexpr UINT VK_SCROLL = 0x91;
constexpr UINT VK_LSHIFT = 0xA0;
constexpr UINT VK_RSHIFT = 0xA1;
constexpr UINT VK_LCONTROL = 0xA2;
constexpr UINT VK_RCONTROL = 0xA3;
constexpr UINT VK_LMENU = 0xA4;
constexpr UINT VK_RMENU = 0xA5;
constexpr UINT VK_OEM_1 = 0xBA;
constexpr UINT VK_OEM_PLUS = 0xBB;
constexpr UINT VK_OEM_COMMA = 0xBC;
constexpr UINT VK_OEM_MINUS = 0xBD;
constexpr UINT VK_OEM_PERIOD = 0xBE;
constexpr UINT VK_OEM_2 = 0xBF;
constexpr UINT VK_OEM_3 = 0xC0;
constexpr UINT VK_OEM_4 = 0xDB;
constexpr UINT VK_OEM_5 = 0xDC;
constexpr UINT VK_OEM_6 = 0xDD;
constexpr UINT VK_OEM_7 = 0xDE;

// High bit (0x8000 as SHORT: negative) = down; low bit = toggled. From the messages the
// thread has retrieved.
int16_t GetKeyState(int32_t VirtualKey);
// Down now, whatever the thread has retrieved.
int16_t GetAsyncKeyState(int32_t VirtualKey);
BOOL GetKeyboardState(BYTE* State);

// ---- capture
// Every mouse message of the thread goes to Window; the previous holder gets
// WM_CAPTURECHANGED. Answers the previous capture window.
HWND SetCapture(HWND Window);
BOOL ReleaseCapture();
HWND GetCapture();
// Every key of the display goes to Window (a top-level window of the thread) whoever has
// the focus, as popup menus need; 0 releases. False when the display refused the grab.
BOOL SetKeyboardGrab(HWND Window);
HWND GetKeyboardGrab();
// False once the display lost the native window Window lives in (a foreign parent destroyed
// by its client takes the windows inside it along); true for windows not yet on the display.
BOOL IsWindowOnDisplay(HWND Window);

// ---- tracking
constexpr DWORD TME_HOVER = 0x00000001;
constexpr DWORD TME_LEAVE = 0x00000002;
constexpr DWORD TME_NONCLIENT = 0x00000010;
constexpr DWORD TME_QUERY = 0x40000000;
constexpr DWORD TME_CANCEL = 0x80000000;
constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFFu;
struct TRACKMOUSEEVENT {
  DWORD cbSize;
  DWORD dwFlags;
  HWND hwndTrack;
  DWORD dwHoverTime;
};
// WM_MOUSELEAVE is posted once the pointer leaves the window (at once when it is not over
// it); WM_MOUSEHOVER after it rests for the hover time.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* Track);

// ---- cursor
// Standard cursors by IDC_ number (MAKEINTRESOURCE values).
constexpr uintptr_t IDC_ARROW = 32512;
constexpr uintptr_t IDC_IBEAM = 32513;
constexpr uintptr_t IDC_WAIT = 32514;
constexpr uintptr_t IDC_CROSS = 32515;
constexpr uintptr_t IDC_UPARROW = 32516;
constexpr uintptr_t IDC_SIZE = 32640;
constexpr uintptr_t IDC_ICON = 32641;
constexpr uintptr_t IDC_SIZENWSE = 32642;
constexpr uintptr_t IDC_SIZENESW = 32643;
constexpr uintptr_t IDC_SIZEWE = 32644;
constexpr uintptr_t IDC_SIZENS = 32645;
constexpr uintptr_t IDC_SIZEALL = 32646;
constexpr uintptr_t IDC_NO = 32648;
constexpr uintptr_t IDC_HAND = 32649;
constexpr uintptr_t IDC_APPSTARTING = 32650;
constexpr uintptr_t IDC_HELP = 32651;

// Instance 0 and an IDC_ number: the shared standard cursor (never destroyed).
HCURSOR LoadCursor(uintptr_t Instance, uintptr_t Name);
struct ICONINFO {
  BOOL fIcon;  // FALSE: a cursor with the hot spot below
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;  // a 32-bit DIB section with premultiplied alpha
};
// A cursor from a 32-bit bitmap; the bitmaps stay the caller's.
HICON CreateIconIndirect(ICONINFO* Info);
BOOL DestroyCursor(HCURSOR Cursor);
BOOL DestroyIcon(HICON Icon);
// Answers the previous cursor; 0 hides it.
HCURSOR SetCursor(HCURSOR Cursor);
HCURSOR GetCursor();
// Counter: the cursor shows while it is 0 or more; answers the new count.
int32_t ShowCursor(BOOL Show);
BOOL GetCursorPos(POINT* Point);
BOOL SetCursorPos(int32_t X, int32_t Y);
// A move where the pointer is, made as the display's moves are: the window under it (or the
// capture) gets WM_MOUSEMOVE and WM_SETCURSOR, a tracked window it is no longer over its
// WM_MOUSELEAVE, so that hover states follow a window that went away or changed.
void SynthesizeMouseMove();
// Null lifts the confinement.
BOOL ClipCursor(const RECT* Rect);
BOOL GetClipCursor(RECT* Rect);
struct CURSORINFO {
  DWORD cbSize;
  DWORD flags;  // CURSOR_SHOWING
  HCURSOR hCursor;
  POINT ptScreenPos;
};
constexpr DWORD CURSOR_SHOWING = 0x00000001;
BOOL GetCursorInfo(CURSORINFO* Info);
UINT GetDoubleClickTime();
BOOL SetDoubleClickTime(UINT Milliseconds);

// ---- touch
// A primary contact that goes down where no window takes touch input (RegisterTouchWindow)
// moves and presses the mouse's left button until it goes up. Those mouse messages carry a
// signature in GetMessageExtraInfo(): (extra & SIGNATURE_MASK) == MI_WP_SIGNATURE for pen
// and touch, with MI_TOUCH_BIT set for touch.
constexpr uint32_t MI_WP_SIGNATURE = 0xFF515700;
constexpr uint32_t SIGNATURE_MASK = 0xFFFFFF00;
constexpr uint32_t MI_TOUCH_BIT = 0x80;
constexpr bool IsPenOrTouchExtraInfo(LPARAM ExtraInfo) {
  return (static_cast<uint32_t>(ExtraInfo) & SIGNATURE_MASK) == MI_WP_SIGNATURE;
}
constexpr bool IsTouchExtraInfo(LPARAM ExtraInfo) {
  return IsPenOrTouchExtraInfo(ExtraInfo) && (static_cast<uint32_t>(ExtraInfo) & MI_TOUCH_BIT) != 0;
}
using HTOUCHINPUT = uint32_t;
constexpr DWORD TOUCHEVENTF_MOVE = 0x0001;
constexpr DWORD TOUCHEVENTF_DOWN = 0x0002;
constexpr DWORD TOUCHEVENTF_UP = 0x0004;
constexpr DWORD TOUCHEVENTF_INRANGE = 0x0008;
constexpr DWORD TOUCHEVENTF_PRIMARY = 0x0010;
constexpr DWORD TOUCHEVENTF_NOCOALESCE = 0x0020;
constexpr DWORD TOUCHEVENTF_PALM = 0x0080;
constexpr DWORD TOUCHINPUTMASKF_TIMEFROMSYSTEM = 0x0001;
constexpr DWORD TOUCHINPUTMASKF_EXTRAINFO = 0x0002;
constexpr DWORD TOUCHINPUTMASKF_CONTACTAREA = 0x0004;

// x, y in hundredths of a physical screen pixel.
struct TOUCHINPUT {
  LONG x;
  LONG y;
  HANDLE hSource;
  DWORD dwID;
  DWORD dwFlags;
  DWORD dwMask;
  DWORD dwTime;
  ULONG_PTR dwExtraInfo;
  DWORD cxContact;
  DWORD cyContact;
};
#if defined(__i386__)
static_assert(sizeof(TOUCHINPUT) == 40);
#endif

// WM_TOUCH: wParam low word = number of inputs, lParam = the handle. Inputs are copied
// in the order the contacts changed; Size is sizeof(TOUCHINPUT).
BOOL GetTouchInputInfo(HTOUCHINPUT Input, UINT Count, TOUCHINPUT* Inputs, int32_t Size);
BOOL CloseTouchInputHandle(HTOUCHINPUT Input);
// The GID_ gestures of WM_GESTURENOTIFY are not produced; configuring them is accepted.
struct GESTURECONFIG {
  DWORD dwID;
  DWORD dwWant;
  DWORD dwBlock;
};
constexpr DWORD GID_ALL = 0;  // dwID of an entry that applies to every gesture
constexpr DWORD GC_ALLGESTURES = 0x00000001;
BOOL SetGestureConfig(HWND Window, DWORD Reserved, UINT Count, GESTURECONFIG* Config, UINT Size);
// The entries last set for the window (Count in: room, out: entries); FALSE when none were set.
BOOL GetGestureConfig(HWND Window, DWORD Reserved, DWORD Flags, UINT* Count, GESTURECONFIG* Config, UINT Size);

// ---- touch hit testing: WM_TOUCHHITTESTING asks a registered window how well a contact
// meets it; lParam points to the input, the answer is a packed evaluation.
constexpr ULONG TOUCH_HIT_TESTING_DEFAULT = 0;
constexpr ULONG TOUCH_HIT_TESTING_CLIENT = 1;
constexpr ULONG TOUCH_HIT_TESTING_NONE = 2;
constexpr uint16_t TOUCH_HIT_TESTING_PROXIMITY_CLOSEST = 0;
constexpr uint16_t TOUCH_HIT_TESTING_PROXIMITY_FARTHEST = 0xFFF;
struct TOUCH_HIT_TESTING_INPUT {
  uint32_t pointerId;
  POINT point;       // screen
  RECT boundingBox;  // the contact area, screen
  RECT nonOccludedBoundingBox;
  uint32_t orientation;
};
struct TOUCH_HIT_TESTING_PROXIMITY_EVALUATION {
  uint16_t score;       // 0 best .. 4095 worst
  POINT adjustedPoint;  // where the contact is taken to be, screen
};
BOOL RegisterTouchHitTestingWindow(HWND Window, ULONG Value);
// TOUCH_HIT_TESTING_DEFAULT when the window never registered.
ULONG TouchHitTestingRegistration(HWND Window);
// Score 0 with the point itself when the point lies inside Rect; otherwise the distance to
// the nearest point of Rect against the contact's half extent, scaled to 1..4095, with that
// nearest point; 4095 and the point when the contact area does not meet Rect.
BOOL EvaluateProximityToRect(const RECT* ControlBoundingBox, const TOUCH_HIT_TESTING_INPUT* Input,
                             TOUCH_HIT_TESTING_PROXIMITY_EVALUATION* Evaluation);
// The answer to WM_TOUCHHITTESTING: the score in bits 0..11 and the adjusted point as an
// offset from the input point, x in bits 12..21 and y in bits 22..31 (signed, clamped to ±511).
LRESULT PackTouchHitTestingProximityEvaluation(const TOUCH_HIT_TESTING_INPUT* Input,
                                               const TOUCH_HIT_TESTING_PROXIMITY_EVALUATION* Evaluation);
TOUCH_HIT_TESTING_PROXIMITY_EVALUATION UnpackTouchHitTestingProximityEvaluation(const TOUCH_HIT_TESTING_INPUT& Input,
                                                                                LRESULT Packed);

}  // namespace os
