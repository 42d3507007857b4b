#pragma once
// Window classes, windows and their procedures, positions and z-order, painting, layered
// windows and desktop composition.
//
// A window belongs to the thread that made it; its procedure runs there. Top-level windows
// (and those embedded in a foreign window) have a native window of the backend and the pixels
// of their whole tree (32-bit, premultiplied); child windows draw into those, clipped as the
// system clips them (parents' client areas, WS_CLIPSIBLINGS, WS_CLIPCHILDREN). A window DC
// draws on them and what is drawn is presented when the DC is released or the paint ends.
// Message-only windows (parent HWND_MESSAGE) have neither.
#include <cstdint>

#include "os/Gdi.h"
#include "os/Geometry.h"
#include "os/Messages.h"
#include "os/WinTypes.h"

namespace os {

using HRGN = uint32_t;
using HCURSOR = uint32_t;
using HICON = uint32_t;
using HBRUSH = uint32_t;
using HMENU = uintptr_t;
using ATOM = WORD;
using COLORREF = DWORD;

// ---- classes
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_OWNDC = 0x0020;
constexpr UINT CS_PARENTDC = 0x0080;
constexpr UINT CS_SAVEBITS = 0x0800;
constexpr UINT CS_DROPSHADOW = 0x00020000;

struct WNDCLASS {
  UINT style;
  WNDPROC lpfnWndProc;
  int32_t cbClsExtra;
  int32_t cbWndExtra;
  uintptr_t hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;  // a brush, or a system colour index + 1; painted by WM_ERASEBKGND
  const char* lpszMenuName;
  const char* lpszClassName;
};

// 0 when the name is taken (ERROR_CLASS_ALREADY_EXISTS) or missing.
ATOM RegisterClass(const WNDCLASS* Class);
// FALSE while windows of the class exist (ERROR_CLASS_HAS_WINDOWS) or when unknown.
BOOL UnregisterClass(const char* ClassName, uintptr_t Instance);
// FALSE (ERROR_CLASS_DOES_NOT_EXIST) when not registered.
BOOL GetClassInfo(uintptr_t Instance, const char* ClassName, WNDCLASS* Class);
// The class name of a window; characters copied.
int32_t GetClassName(HWND Window, char* Buffer, int32_t Size);
ULONG_PTR GetClassLongPtr(HWND Window, int32_t Index);
ULONG_PTR SetClassLongPtr(HWND Window, int32_t Index, LONG_PTR Value);
constexpr int32_t GCLP_HCURSOR = -12;
constexpr int32_t GCLP_HBRBACKGROUND = -10;
constexpr int32_t GCL_STYLE = -26;
constexpr int32_t GCLP_WNDPROC = -24;

// ---- styles
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
constexpr DWORD WS_EX_LAYERED = 0x00080000;
constexpr DWORD WS_EX_COMPOSITED = 0x02000000;
constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;

// Special windows
constexpr HWND HWND_DESKTOP = 0;
constexpr HWND HWND_MESSAGE = 0xFFFFFFFDu;  // (HWND)-3
constexpr HWND HWND_TOP = 0;
constexpr HWND HWND_BOTTOM = 1;
constexpr HWND HWND_TOPMOST = 0xFFFFFFFFu;    // (HWND)-1
constexpr HWND HWND_NOTOPMOST = 0xFFFFFFFEu;  // (HWND)-2
constexpr HWND HWND_BROADCAST = 0xFFFFu;

constexpr int32_t CW_USEDEFAULT = static_cast<int32_t>(0x80000000u);

// CREATESTRUCT: lParam of WM_NCCREATE and WM_CREATE.
struct CREATESTRUCT {
  void* lpCreateParams;
  uintptr_t hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int32_t cy;
  int32_t cx;
  int32_t y;
  int32_t x;
  LONG style;
  const char* lpszName;
  const char* lpszClass;
  DWORD dwExStyle;
};

// Parent: a window of this process, HWND_MESSAGE, or (for WS_CHILD) a foreign native window
// the host names. WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, then WM_SIZE and WM_MOVE are sent;
// a FALSE answer to WM_NCCREATE or -1 to WM_CREATE destroys the window and answers 0.
HWND CreateWindowEx(DWORD ExStyle, const char* ClassName, const char* WindowName, DWORD Style, int32_t X, int32_t Y,
                    int32_t Width, int32_t Height, HWND Parent, HMENU Menu, uintptr_t Instance, void* Param);
// Hides, sends WM_DESTROY (parent first), destroys the children, sends WM_NCDESTROY
// (children first). Only the owning thread may destroy (ERROR_ACCESS_DENIED otherwise).
// Owned windows are destroyed before their owner.
BOOL DestroyWindow(HWND Window);
// A window of this process, the desktop, or another client's window of the display (not
// its root).
BOOL IsWindow(HWND Window);
BOOL IsChild(HWND Parent, HWND Window);
DWORD GetWindowThreadProcessId(HWND Window, DWORD* ProcessId);

// ---- window data
constexpr int32_t GWL_WNDPROC = -4;
constexpr int32_t GWLP_WNDPROC = -4;
constexpr int32_t GWLP_HINSTANCE = -6;
constexpr int32_t GWLP_HWNDPARENT = -8;  // the owner of a top-level window
constexpr int32_t GWL_STYLE = -16;
constexpr int32_t GWL_EXSTYLE = -20;
constexpr int32_t GWL_USERDATA = -21;
constexpr int32_t GWLP_USERDATA = -21;
constexpr int32_t GWL_ID = -12;
constexpr int32_t GWLP_ID = -12;

// Index 0 and up: the class's extra window bytes. Changing GWL_STYLE / GWL_EXSTYLE sends
// WM_STYLECHANGING and WM_STYLECHANGED.
LONG_PTR GetWindowLongPtr(HWND Window, int32_t Index);
LONG_PTR SetWindowLongPtr(HWND Window, int32_t Index, LONG_PTR Value);
LONG GetWindowLong(HWND Window, int32_t Index);
LONG SetWindowLong(HWND Window, int32_t Index, LONG Value);
LRESULT CallWindowProc(WNDPROC Proc, HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
LRESULT WINAPI DefWindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
BOOL SetWindowText(HWND Window, const char* Text);
int32_t GetWindowText(HWND Window, char* Buffer, int32_t Size);
int32_t GetWindowTextLength(HWND Window);
BOOL SetProp(HWND Window, const char* Name, HANDLE Data);
HANDLE GetProp(HWND Window, const char* Name);
HANDLE RemoveProp(HWND Window, const char* Name);

// ---- parents, owners, relations
// Parent 0 makes Window top-level. Parent may be a foreign native window (the host's); the
// window is then embedded there. Answers the previous parent (0 on failure, with last error).
HWND SetParent(HWND Window, HWND Parent);
HWND GetParent(HWND Window);  // the parent of a child, else the owner
constexpr UINT GA_PARENT = 1;
constexpr UINT GA_ROOT = 2;
constexpr UINT GA_ROOTOWNER = 3;
HWND GetAncestor(HWND Window, UINT Flags);
constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;  // the one below
constexpr UINT GW_HWNDPREV = 3;  // the one above
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;  // the topmost child
constexpr UINT GW_ENABLEDPOPUP = 6;
HWND GetWindow(HWND Window, UINT Command);
HWND GetTopWindow(HWND Window);
HWND GetDesktopWindow();
using WNDENUMPROC = BOOL(WINAPI*)(HWND, LPARAM);
BOOL EnumChildWindows(HWND Parent, WNDENUMPROC Proc, LPARAM Param);
BOOL EnumWindows(WNDENUMPROC Proc, LPARAM Param);
BOOL EnumThreadWindows(DWORD ThreadId, WNDENUMPROC Proc, LPARAM Param);

// ---- showing and positions
constexpr int32_t SW_HIDE = 0;
constexpr int32_t SW_SHOWNORMAL = 1;
constexpr int32_t SW_NORMAL = 1;
constexpr int32_t SW_SHOWMINIMIZED = 2;
constexpr int32_t SW_SHOWMAXIMIZED = 3;
constexpr int32_t SW_MAXIMIZE = 3;
constexpr int32_t SW_SHOWNOACTIVATE = 4;
constexpr int32_t SW_SHOW = 5;
constexpr int32_t SW_MINIMIZE = 6;
constexpr int32_t SW_SHOWMINNOACTIVE = 7;
constexpr int32_t SW_SHOWNA = 8;
constexpr int32_t SW_RESTORE = 9;
constexpr int32_t SW_SHOWDEFAULT = 10;

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOCOPYBITS = 0x0100;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;
constexpr UINT SWP_NOSENDCHANGING = 0x0400;
constexpr UINT SWP_DEFERERASE = 0x2000;
constexpr UINT SWP_ASYNCWINDOWPOS = 0x4000;
constexpr UINT SWP_STATECHANGED = 0x8000;  // set by the system in WM_WINDOWPOSCHANGED

// WM_WINDOWPOSCHANGING / WM_WINDOWPOSCHANGED: lParam points to it; a handler of the first
// may change it.
struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int32_t x;
  int32_t y;
  int32_t cx;
  int32_t cy;
  UINT flags;
};

// WM_NCCALCSIZE with wParam TRUE: lParam points to it; rgrc[0] is the proposed window
// rectangle (parent coordinates) and becomes the client rectangle.
struct NCCALCSIZE_PARAMS {
  RECT rgrc[3];
  WINDOWPOS* lppos;
};

struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

// Sends WM_SHOWWINDOW, then positions with SWP_SHOWWINDOW / SWP_HIDEWINDOW. Answers whether
// the window was visible before.
BOOL ShowWindow(HWND Window, int32_t Command);
BOOL IsWindowVisible(HWND Window);  // the window and all its parents
BOOL IsIconic(HWND Window);
BOOL IsZoomed(HWND Window);
// Sends WM_WINDOWPOSCHANGING (unless SWP_NOSENDCHANGING), applies, sends WM_NCCALCSIZE on a
// size change or SWP_FRAMECHANGED, then WM_WINDOWPOSCHANGED, whose default handling sends
// WM_MOVE and WM_SIZE.
BOOL SetWindowPos(HWND Window, HWND InsertAfter, int32_t X, int32_t Y, int32_t Width, int32_t Height, UINT Flags);
BOOL MoveWindow(HWND Window, int32_t X, int32_t Y, int32_t Width, int32_t Height, BOOL Repaint);
BOOL BringWindowToTop(HWND Window);
// A batch of positions applied together by EndDeferWindowPos (each as SetWindowPos would);
// Count is a hint. A failed call frees the batch and answers 0.
using HDWP = uint32_t;
HDWP BeginDeferWindowPos(int32_t Count);
HDWP DeferWindowPos(HDWP Batch, HWND Window, HWND InsertAfter, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                    UINT Flags);
BOOL EndDeferWindowPos(HDWP Batch);

struct WINDOWPLACEMENT {
  UINT length;
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;
};
BOOL GetWindowPlacement(HWND Window, WINDOWPLACEMENT* Placement);
BOOL SetWindowPlacement(HWND Window, const WINDOWPLACEMENT* Placement);

// ---- rectangles and coordinates
// Screen coordinates. For a window embedded in a foreign window, the screen is the one the
// backend reports.
BOOL GetWindowRect(HWND Window, RECT* Rect);
// (0, 0, client width, client height)
BOOL GetClientRect(HWND Window, RECT* Rect);
BOOL ClientToScreen(HWND Window, POINT* Point);
BOOL ScreenToClient(HWND Window, POINT* Point);
// Maps from the client coordinates of From to those of To (0 = the screen); answers the
// horizontal offset in the low word and the vertical in the high word.
int32_t MapWindowPoints(HWND From, HWND To, POINT* Points, UINT Count);
// The deepest visible, enabled-or-not window under a screen point that does not answer
// HTTRANSPARENT to WM_NCHITTEST (windows of other threads are not asked).
HWND WindowFromPoint(POINT Screen);
constexpr UINT CWP_ALL = 0x0000;
constexpr UINT CWP_SKIPINVISIBLE = 0x0001;
constexpr UINT CWP_SKIPDISABLED = 0x0002;
constexpr UINT CWP_SKIPTRANSPARENT = 0x0004;
// A direct child of Parent under a point in Parent's client coordinates; Parent itself
// when the point lies in it but on no child; 0 outside.
HWND ChildWindowFromPoint(HWND Parent, POINT Client);
HWND ChildWindowFromPointEx(HWND Parent, POINT Client, UINT Flags);
HWND RealChildWindowFromPoint(HWND Parent, POINT Client);

// ---- hit-test codes (WM_NCHITTEST, WM_SETCURSOR)
constexpr LRESULT HTERROR = -2;
constexpr LRESULT HTTRANSPARENT = -1;
constexpr LRESULT HTNOWHERE = 0;
constexpr LRESULT HTCLIENT = 1;
constexpr LRESULT HTCAPTION = 2;
constexpr LRESULT HTSYSMENU = 3;
constexpr LRESULT HTSIZE = 4;
constexpr LRESULT HTMENU = 5;
constexpr LRESULT HTHSCROLL = 6;
constexpr LRESULT HTVSCROLL = 7;
constexpr LRESULT HTMINBUTTON = 8;
constexpr LRESULT HTMAXBUTTON = 9;
constexpr LRESULT HTLEFT = 10;
constexpr LRESULT HTRIGHT = 11;
constexpr LRESULT HTTOP = 12;
constexpr LRESULT HTTOPLEFT = 13;
constexpr LRESULT HTTOPRIGHT = 14;
constexpr LRESULT HTBOTTOM = 15;
constexpr LRESULT HTBOTTOMLEFT = 16;
constexpr LRESULT HTBOTTOMRIGHT = 17;
constexpr LRESULT HTBORDER = 18;
constexpr LRESULT HTCLOSE = 20;

// WM_MOUSEACTIVATE answers
constexpr LRESULT MA_ACTIVATE = 1;
constexpr LRESULT MA_ACTIVATEANDEAT = 2;
constexpr LRESULT MA_NOACTIVATE = 3;
constexpr LRESULT MA_NOACTIVATEANDEAT = 4;

// WM_GETDLGCODE answers
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;

// WM_SYSCOMMAND
constexpr WPARAM SC_SIZE = 0xF000;
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_RESTORE = 0xF120;

// ---- enabling, activation, focus
// Sends WM_ENABLE; a disabled window gets no mouse or key input. Answers whether it was
// disabled before.
BOOL EnableWindow(HWND Window, BOOL Enable);
BOOL IsWindowEnabled(HWND Window);
// The active top-level window of the calling thread; WM_NCACTIVATE and WM_ACTIVATE go to the
// old and the new one, WM_ACTIVATEAPP when the thread changes.
HWND SetActiveWindow(HWND Window);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND Window);
HWND GetForegroundWindow();
// WM_KILLFOCUS to the old, WM_SETFOCUS to the new; answers the previous focus window.
HWND SetFocus(HWND Window);
HWND GetFocus();

// ---- painting
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};

constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_INTERNALPAINT = 0x0002;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
constexpr UINT RDW_NOERASE = 0x0020;
constexpr UINT RDW_NOCHILDREN = 0x0040;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;
constexpr UINT RDW_FRAME = 0x0400;
constexpr UINT RDW_NOFRAME = 0x0800;

// Rect null: the whole client area. Client coordinates.
BOOL InvalidateRect(HWND Window, const RECT* Rect, BOOL Erase);
BOOL InvalidateRgn(HWND Window, HRGN Region, BOOL Erase);
BOOL ValidateRect(HWND Window, const RECT* Rect);
BOOL ValidateRgn(HWND Window, HRGN Region);
// TRUE when the update region is not empty; Rect may be null.
BOOL GetUpdateRect(HWND Window, RECT* Rect, BOOL Erase);
// Copies the update region into Region; answers its complexity (NULLREGION ...).
int32_t GetUpdateRgn(HWND Window, HRGN Region, BOOL Erase);
// Sends WM_PAINT at once when the update region is not empty.
BOOL UpdateWindow(HWND Window);
BOOL RedrawWindow(HWND Window, const RECT* Rect, HRGN Region, UINT Flags);
// A DC on the client area clipped to the update region (which becomes empty), after
// WM_ERASEBKGND when erasing was asked; the hidden caret and the parent are left alone.
HDC BeginPaint(HWND Window, PAINTSTRUCT* Paint);
// Presents what was painted.
BOOL EndPaint(HWND Window, const PAINTSTRUCT* Paint);
// A DC on the client area (Window 0: the screen, which draws nowhere); clipped to the
// visible part, children excluded for WS_CLIPCHILDREN.
HDC GetDC(HWND Window);
constexpr DWORD DCX_WINDOW = 0x00000001;
constexpr DWORD DCX_CACHE = 0x00000002;
constexpr DWORD DCX_CLIPCHILDREN = 0x00000008;
constexpr DWORD DCX_CLIPSIBLINGS = 0x00000010;
constexpr DWORD DCX_PARENTCLIP = 0x00000020;
constexpr DWORD DCX_EXCLUDERGN = 0x00000040;
constexpr DWORD DCX_INTERSECTRGN = 0x00000080;
HDC GetDCEx(HWND Window, HRGN Clip, DWORD Flags);
HDC GetWindowDC(HWND Window);
// Presents what was drawn through the DC and frees it.
int32_t ReleaseDC(HWND Window, HDC DC);
HWND WindowFromDC(HDC DC);
// Fills Rect with a brush (HBRUSH from CreateSolidBrush or a system colour index + 1).
int32_t FillRect(HDC DC, const RECT* Rect, HBRUSH Brush);
HBRUSH CreateSolidBrush(COLORREF Color);
// The system colours (COLOR_WINDOW, COLOR_BTNFACE, ...), as 0x00BBGGRR.
constexpr int32_t COLOR_SCROLLBAR = 0;
constexpr int32_t COLOR_BACKGROUND = 1;
constexpr int32_t COLOR_MENU = 4;
constexpr int32_t COLOR_WINDOW = 5;
constexpr int32_t COLOR_WINDOWFRAME = 6;
constexpr int32_t COLOR_MENUTEXT = 7;
constexpr int32_t COLOR_WINDOWTEXT = 8;
constexpr int32_t COLOR_BTNFACE = 15;
constexpr int32_t COLOR_BTNSHADOW = 16;
constexpr int32_t COLOR_BTNHIGHLIGHT = 20;
COLORREF GetSysColor(int32_t Index);
// The window's region (owned by the system afterwards; 0 lifts it), window coordinates.
int32_t SetWindowRgn(HWND Window, HRGN Region, BOOL Redraw);
int32_t GetWindowRgn(HWND Window, HRGN Region);
// Copies what the window shows into Pixels (client area: Width × Height 0xAARRGGBB rows
// top-down), for snapshots and tests; FALSE for a window without pixels.
BOOL ReadWindowPixels(HWND Window, uint32_t* Pixels, int32_t Width, int32_t Height);

// ---- layered windows
constexpr DWORD LWA_COLORKEY = 0x00000001;
constexpr DWORD LWA_ALPHA = 0x00000002;
constexpr DWORD ULW_COLORKEY = 0x00000001;
constexpr DWORD ULW_ALPHA = 0x00000002;
constexpr DWORD ULW_OPAQUE = 0x00000004;

// Needs WS_EX_LAYERED. Position and Size may be null (unchanged); Source is a memory DC with
// a 32-bit bitmap; with ULW_ALPHA and AC_SRC_ALPHA its premultiplied alpha is kept.
BOOL UpdateLayeredWindow(HWND Window, HDC ScreenDC, const POINT* Position, const SIZE* Size, HDC Source,
                         const POINT* SourcePoint, COLORREF Key, const BLENDFUNCTION* Blend, DWORD Flags);
BOOL SetLayeredWindowAttributes(HWND Window, COLORREF Key, BYTE Alpha, DWORD Flags);
BOOL GetLayeredWindowAttributes(HWND Window, COLORREF* Key, BYTE* Alpha, DWORD* Flags);

// ---- touch registration
constexpr ULONG TWF_FINETOUCH = 0x00000001;
constexpr ULONG TWF_WANTPALM = 0x00000002;
BOOL RegisterTouchWindow(HWND Window, ULONG Flags);
BOOL UnregisterTouchWindow(HWND Window);
BOOL IsTouchWindow(HWND Window, ULONG* Flags);

}  // namespace os
