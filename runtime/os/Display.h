#pragma once
// Monitors, DPI, the screen's metrics and settings, and desktop composition, answered from
// the backend (RandR on X11, the virtual screen on the headless backend).
#include <cstdint>

#include "os/Gdi.h"
#include "os/Geometry.h"
#include "os/Window.h"
#include "os/WinTypes.h"

namespace os {

using HMONITOR = uint32_t;

constexpr DWORD MONITOR_DEFAULTTONULL = 0;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
constexpr DWORD MONITORINFOF_PRIMARY = 1;

struct MONITORINFO {
  DWORD cbSize;
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
};
struct MONITORINFOEX {
  DWORD cbSize;  // sizeof(MONITORINFOEX) to receive the name
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
  char szDevice[32];
};

using MONITORENUMPROC = BOOL(WINAPI*)(HMONITOR, HDC, RECT*, LPARAM);
// DC and Clip may be 0 / null: every monitor of the virtual screen.
BOOL EnumDisplayMonitors(HDC DC, const RECT* Clip, MONITORENUMPROC Proc, LPARAM Data);
HMONITOR MonitorFromWindow(HWND Window, DWORD Flags);
HMONITOR MonitorFromPoint(POINT Point, DWORD Flags);
HMONITOR MonitorFromRect(const RECT* Rect, DWORD Flags);
// Info->cbSize picks MONITORINFO or MONITORINFOEX.
BOOL GetMonitorInfo(HMONITOR Monitor, MONITORINFO* Info);

// GetDpiForMonitor
constexpr int32_t MDT_EFFECTIVE_DPI = 0;
constexpr int32_t MDT_ANGULAR_DPI = 1;
constexpr int32_t MDT_RAW_DPI = 2;
// Raw: from the monitor's physical size (E_INVALIDARG when it is not known); effective and
// angular: the logical PPI.
HRESULT GetDpiForMonitor(HMONITOR Monitor, int32_t Type, UINT* DpiX, UINT* DpiY);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
BOOL IsProcessDPIAware();
BOOL SetProcessDPIAware();

// GetDeviceCaps
constexpr int32_t HORZSIZE = 4;
constexpr int32_t VERTSIZE = 6;
constexpr int32_t HORZRES = 8;
constexpr int32_t VERTRES = 10;
constexpr int32_t BITSPIXEL = 12;
constexpr int32_t PLANES = 14;
constexpr int32_t LOGPIXELSX = 88;
constexpr int32_t LOGPIXELSY = 90;
constexpr int32_t VREFRESH = 116;
constexpr int32_t DESKTOPVERTRES = 117;
constexpr int32_t DESKTOPHORZRES = 118;
// Any DC (0 included) answers for the screen: LOGPIXELSX/Y is the logical PPI.
int32_t GetDeviceCaps(HDC DC, int32_t Index);

// EnumDisplaySettings
constexpr DWORD ENUM_CURRENT_SETTINGS = 0xFFFFFFFFu;
constexpr DWORD ENUM_REGISTRY_SETTINGS = 0xFFFFFFFEu;
struct DEVMODE {
  char dmDeviceName[32];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  POINT dmPosition;
  DWORD dmDisplayOrientation;
  DWORD dmDisplayFixedOutput;
  int16_t dmColor;
  int16_t dmDuplex;
  int16_t dmYResolution;
  int16_t dmTTOption;
  int16_t dmCollate;
  char dmFormName[32];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmDisplayFlags;
  DWORD dmDisplayFrequency;
};
constexpr DWORD DM_BITSPERPEL = 0x00040000;
constexpr DWORD DM_PELSWIDTH = 0x00080000;
constexpr DWORD DM_PELSHEIGHT = 0x00100000;
constexpr DWORD DM_DISPLAYFREQUENCY = 0x00400000;
constexpr DWORD DM_POSITION = 0x00000020;
// Device null or a monitor's szDevice; only the current mode (ENUM_CURRENT_SETTINGS or 0).
BOOL EnumDisplaySettings(const char* Device, DWORD Mode, DEVMODE* DevMode);

// GetSystemMetrics
constexpr int32_t SM_CXSCREEN = 0;
constexpr int32_t SM_CYSCREEN = 1;
constexpr int32_t SM_CXVSCROLL = 2;
constexpr int32_t SM_CYHSCROLL = 3;
constexpr int32_t SM_CYCAPTION = 4;
constexpr int32_t SM_CXBORDER = 5;
constexpr int32_t SM_CYBORDER = 6;
constexpr int32_t SM_CXDLGFRAME = 7;
constexpr int32_t SM_CYDLGFRAME = 8;
constexpr int32_t SM_CXICON = 11;
constexpr int32_t SM_CYICON = 12;
constexpr int32_t SM_CXCURSOR = 13;
constexpr int32_t SM_CYCURSOR = 14;
constexpr int32_t SM_CYMENU = 15;
constexpr int32_t SM_CXFULLSCREEN = 16;
constexpr int32_t SM_CYFULLSCREEN = 17;
constexpr int32_t SM_MOUSEPRESENT = 19;
constexpr int32_t SM_SWAPBUTTON = 23;
constexpr int32_t SM_CXMIN = 28;
constexpr int32_t SM_CYMIN = 29;
constexpr int32_t SM_CXFRAME = 32;
constexpr int32_t SM_CYFRAME = 33;
constexpr int32_t SM_CXMINTRACK = 34;
constexpr int32_t SM_CYMINTRACK = 35;
constexpr int32_t SM_CXDOUBLECLK = 36;
constexpr int32_t SM_CYDOUBLECLK = 37;
constexpr int32_t SM_CXEDGE = 45;
constexpr int32_t SM_CYEDGE = 46;
constexpr int32_t SM_CXMAXTRACK = 59;
constexpr int32_t SM_CYMAXTRACK = 60;
constexpr int32_t SM_CXMAXIMIZED = 61;
constexpr int32_t SM_CYMAXIMIZED = 62;
constexpr int32_t SM_CXDRAG = 68;
constexpr int32_t SM_CYDRAG = 69;
constexpr int32_t SM_MOUSEWHEELPRESENT = 75;
constexpr int32_t SM_XVIRTUALSCREEN = 76;
constexpr int32_t SM_YVIRTUALSCREEN = 77;
constexpr int32_t SM_CXVIRTUALSCREEN = 78;
constexpr int32_t SM_CYVIRTUALSCREEN = 79;
constexpr int32_t SM_CMONITORS = 80;
constexpr int32_t SM_CXPADDEDBORDER = 92;
constexpr int32_t SM_DIGITIZER = 94;
constexpr int32_t SM_MAXIMUMTOUCHES = 95;
// SM_DIGITIZER bits
constexpr int32_t NID_INTEGRATED_TOUCH = 0x01;
constexpr int32_t NID_EXTERNAL_TOUCH = 0x02;
constexpr int32_t NID_INTEGRATED_PEN = 0x04;
constexpr int32_t NID_EXTERNAL_PEN = 0x08;
constexpr int32_t NID_MULTI_INPUT = 0x40;
constexpr int32_t NID_READY = 0x80;
int32_t GetSystemMetrics(int32_t Index);

// SystemParametersInfo
constexpr UINT SPI_GETWORKAREA = 0x0030;          // RECT*: the primary monitor's
constexpr UINT SPI_GETWHEELSCROLLLINES = 0x0068;  // UINT*
constexpr UINT SPI_GETWHEELSCROLLCHARS = 0x006C;  // UINT*
constexpr UINT SPI_GETMOUSEHOVERTIME = 0x0066;    // UINT*
constexpr UINT SPI_GETMOUSEHOVERWIDTH = 0x0062;
constexpr UINT SPI_GETMOUSEHOVERHEIGHT = 0x0064;
constexpr UINT SPI_GETCURSORSHADOW = 0x101A;     // BOOL*
constexpr UINT SPI_GETDRAGFULLWINDOWS = 0x0026;  // BOOL*
constexpr UINT SPI_GETANIMATION = 0x0048;        // ANIMATIONINFO*
constexpr UINT SPI_SETANIMATION = 0x0049;
constexpr UINT SPI_GETMENUANIMATION = 0x1002;
constexpr UINT SPI_GETCLIENTAREAANIMATION = 0x1042;
constexpr UINT SPI_GETNONCLIENTMETRICS = 0x0029;
constexpr UINT SPI_GETKEYBOARDDELAY = 0x0016;
constexpr UINT SPI_GETKEYBOARDSPEED = 0x000A;
constexpr UINT SPI_GETFOCUSBORDERWIDTH = 0x200E;
constexpr UINT SPI_GETFONTSMOOTHING = 0x004A;
struct ANIMATIONINFO {
  UINT cbSize;
  int32_t iMinAnimate;
};
// FALSE for what it does not know (ERROR_INVALID_PARAMETER).
BOOL SystemParametersInfo(UINT Action, UINT UIParam, void* PVParam, UINT WinIni);

// ---- desktop composition
struct UNSIGNED_RATIO {
  UINT uiNumerator;
  UINT uiDenominator;
};
using QPC_TIME = uint64_t;
// Only the fields the window system knows are filled; the rest stay zero.
struct DWM_TIMING_INFO {
  UINT cbSize;
  UNSIGNED_RATIO rateRefresh;
  QPC_TIME qpcRefreshPeriod;
  UNSIGNED_RATIO rateCompose;
  QPC_TIME qpcVBlank;
  uint64_t cRefresh;
  UINT cDXRefresh;
  QPC_TIME qpcCompose;
  uint64_t cFrame;
  UINT cDXPresent;
  uint64_t cRefreshFrame;
  uint64_t cFrameSubmitted;
  UINT cDXPresentSubmitted;
  uint64_t cFrameConfirmed;
  UINT cDXPresentConfirmed;
  uint64_t cRefreshConfirmed;
  UINT cDXRefreshConfirmed;
  uint64_t cFramesLate;
  UINT cFramesOutstanding;
  uint64_t cFrameDisplayed;
  QPC_TIME qpcFrameDisplayed;
  uint64_t cRefreshFrameDisplayed;
  uint64_t cFrameComplete;
  QPC_TIME qpcFrameComplete;
  uint64_t cFramePending;
  QPC_TIME qpcFramePending;
  uint64_t cFramesDisplayed;
  uint64_t cFramesComplete;
  uint64_t cFramesPending;
  uint64_t cFramesAvailable;
  uint64_t cFramesDropped;
  uint64_t cFramesMissed;
  uint64_t cRefreshNextDisplayed;
  uint64_t cRefreshNextPresented;
  uint64_t cRefreshesDisplayed;
  uint64_t cRefreshesPresented;
  uint64_t cRefreshStarted;
  uint64_t cPixelsReceived;
  uint64_t cPixelsDrawn;
  uint64_t cBuffersEmpty;
};
constexpr HRESULT DWM_E_COMPOSITIONDISABLED = static_cast<HRESULT>(0x80263001u);
HRESULT DwmIsCompositionEnabled(BOOL* Enabled);
// Window 0: the desktop. Refresh rate of the primary monitor, last vertical blank on the
// performance counter; DWM_E_COMPOSITIONDISABLED without composition.
HRESULT DwmGetCompositionTimingInfo(HWND Window, DWM_TIMING_INFO* Info);
HRESULT DwmFlush();

}  // namespace os
