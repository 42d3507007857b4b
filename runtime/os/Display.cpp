// Monitors, DPI, metrics, settings and desktop composition, from the backend.
#include "os/Display.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "os/WindowSystem.h"

namespace os {

namespace {

// Takes a new snapshot from the backend on each call and never returns an empty list, which lets
// callers use front() and the primary index unchecked. Monitor handles are positions in this list
// plus one.
std::vector<TMonitorDesc> Monitors() {
  std::vector<TMonitorDesc> m = Backend().Monitors();
  if (m.empty()) {
    TMonitorDesc d;
    d.Bounds = d.Work = {0, 0, 1024, 768};
    d.Primary = true;
    d.Name = "DEFAULT";
    m.push_back(d);
  }
  return m;
}

// Falls back to the first monitor when none is marked primary, so the result is a valid index for
// any list that is not empty.
size_t PrimaryIndex(const std::vector<TMonitorDesc>& M) {
  for (size_t i = 0; i < M.size(); ++i)
    if (M[i].Primary) return i;
  return 0;
}

// The smallest rectangle around all monitors. Its left and top can be negative when a monitor lies
// left of or above the origin.
RECT VirtualScreen(const std::vector<TMonitorDesc>& M) {
  RECT r = M.front().Bounds;
  for (const TMonitorDesc& d : M) UnionRect(&r, &r, &d.Bounds);
  return r;
}

// Right and bottom edges are exclusive, hence the + 1. For a span of 0 to 100, x = 99 gives 0, x =
// 100 gives 1 and x = -3 gives 3.
int64_t DistanceSquared(const RECT& R, POINT P) {
  const int64_t dx = P.x < R.left ? R.left - P.x : P.x >= R.right ? P.x - R.right + 1 : 0;
  const int64_t dy = P.y < R.top ? R.top - P.y : P.y >= R.bottom ? P.y - R.bottom + 1 : 0;
  return dx * dx + dy * dy;
}

// The monitor with the largest overlap wins, whatever the flags say; they matter only when nothing
// overlaps. Any flag other than null or primary then means the monitor nearest to the centre of
// Area. On a tie the earlier monitor stays, since both comparisons are strict.
HMONITOR Pick(const RECT& Area, DWORD Flags) {
  const std::vector<TMonitorDesc> m = Monitors();
  int64_t best = -1;
  size_t which = 0;
  for (size_t i = 0; i < m.size(); ++i) {
    RECT cut;
    if (IntersectRect(&cut, &m[i].Bounds, &Area)) {
      // Widened before multiplying, so that a large overlap does not overflow 32 bits.
      const int64_t area = int64_t{cut.right - cut.left} * (cut.bottom - cut.top);
      if (area > best) best = area, which = i;
    }
  }
  if (best >= 0) return static_cast<HMONITOR>(which + 1);
  if (Flags == MONITOR_DEFAULTTONULL) return 0;
  if (Flags == MONITOR_DEFAULTTOPRIMARY) return static_cast<HMONITOR>(PrimaryIndex(m) + 1);
  const POINT centre{(Area.left + Area.right) / 2, (Area.top + Area.bottom) / 2};
  // best is still -1 here, so the first monitor is taken unconditionally and later ones must be
  // strictly nearer.
  for (size_t i = 0; i < m.size(); ++i)
    if (const int64_t d = DistanceSquared(m[i].Bounds, centre); best < 0 || d < best) best = d, which = i;
  return static_cast<HMONITOR>(which + 1);
}

// Turns a handle back into its description. Zero or a handle past the end of the current list sets
// the error and leaves Out untouched.
bool Monitor(HMONITOR Handle, TMonitorDesc& Out) {
  const std::vector<TMonitorDesc> m = Monitors();
  if (Handle == 0 || Handle > m.size()) {
    ws::Fail(ERROR_INVALID_MONITOR_HANDLE);
    return false;
  }
  Out = m[Handle - 1];
  return true;
}

// Kept only in this process: SPI_SETANIMATION writes it and SPI_GETANIMATION reads it, both under
// the window system's lock.
int32_t MinAnimate = 1;

}  // namespace

BOOL EnumDisplayMonitors(HDC, const RECT* Clip, MONITORENUMPROC Proc, LPARAM Data) {
  if (!Proc) return 0;
  const std::vector<TMonitorDesc> m = Monitors();
  for (size_t i = 0; i < m.size(); ++i) {
    RECT r = m[i].Bounds;
    // The callback receives just the part of the monitor inside Clip; monitors wholly outside are
    // skipped.
    if (Clip && !IntersectRect(&r, &r, Clip)) continue;
    // A zero from the callback ends the enumeration.
    if (!Proc(static_cast<HMONITOR>(i + 1), 0, &r, Data)) break;
  }
  return 1;
}

HMONITOR MonitorFromWindow(HWND Window, DWORD Flags) {
  RECT r;
  // With no rectangle to go by, the pixel at the origin stands in: a monitor covering it is chosen
  // first, and the primary one only if none does.
  if (!GetWindowRect(Window, &r))
    return Flags == MONITOR_DEFAULTTONULL ? 0 : Pick({0, 0, 1, 1}, MONITOR_DEFAULTTOPRIMARY);
  // An empty rectangle intersects nothing, so it is widened to one pixel to let its position still
  // select a monitor.
  if (IsRectEmpty(&r)) r.right = r.left + 1, r.bottom = r.top + 1;
  return Pick(r, Flags);
}

HMONITOR MonitorFromPoint(POINT Point, DWORD Flags) {
  // One pixel as a rectangle, because the right and bottom edges are exclusive.
  return Pick({Point.x, Point.y, Point.x + 1, Point.y + 1}, Flags);
}

HMONITOR MonitorFromRect(const RECT* Rect, DWORD Flags) {
  if (!Rect) return 0;
  RECT r = *Rect;
  if (IsRectEmpty(&r)) r.right = r.left + 1, r.bottom = r.top + 1;
  return Pick(r, Flags);
}

BOOL GetMonitorInfo(HMONITOR Handle, MONITORINFO* Info) {
  TMonitorDesc d;
  // The size is the only sign of which structure the caller passed, so any other value is refused
  // before anything is written.
  if (!Info || (Info->cbSize != sizeof(MONITORINFO) && Info->cbSize != sizeof(MONITORINFOEX))) {
    ws::Fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!Monitor(Handle, d)) return 0;
  Info->rcMonitor = d.Bounds;
  Info->rcWork = d.Work;
  Info->dwFlags = d.Primary ? MONITORINFOF_PRIMARY : 0;
  if (Info->cbSize == sizeof(MONITORINFOEX)) {
    auto* ex = reinterpret_cast<MONITORINFOEX*>(Info);
    std::memset(ex->szDevice, 0, sizeof ex->szDevice);
    // At most 31 characters are copied. string::copy adds no terminator; the zero fill above
    // provides it.
    d.Name.copy(ex->szDevice, sizeof ex->szDevice - 1);
  }
  return 1;
}

HRESULT GetDpiForMonitor(HMONITOR Handle, int32_t Type, UINT* DpiX, UINT* DpiY) {
  TMonitorDesc d;
  if (!DpiX || !DpiY || !Monitor(Handle, d)) return E_INVALIDARG;
  // Pixels divided by inches, at 25.4 mm to the inch: 1920 pixels across 508 mm give 96. Each axis
  // is computed separately, so the two can differ.
  if (Type == MDT_RAW_DPI) {
    if (d.WidthMM <= 0 || d.HeightMM <= 0) return E_INVALIDARG;
    *DpiX = static_cast<UINT>(std::lround((d.Bounds.right - d.Bounds.left) * 25.4 / d.WidthMM));
    *DpiY = static_cast<UINT>(std::lround((d.Bounds.bottom - d.Bounds.top) * 25.4 / d.HeightMM));
    return S_OK;
  }
  if (Type != MDT_EFFECTIVE_DPI && Type != MDT_ANGULAR_DPI) return E_INVALIDARG;
  *DpiX = *DpiY = static_cast<UINT>(Backend().LogicalPPI());
  return S_OK;
}

BOOL IsProcessDPIAware() { return 1; }
BOOL SetProcessDPIAware() { return 1; }

int32_t GetDeviceCaps(HDC, int32_t Index) {
  const std::vector<TMonitorDesc> m = Monitors();
  const TMonitorDesc& p = m[PrimaryIndex(m)];
  const RECT v = VirtualScreen(m);
  switch (Index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return Backend().LogicalPPI();
    case HORZRES: return p.Bounds.right - p.Bounds.left;
    case VERTRES: return p.Bounds.bottom - p.Bounds.top;
    case DESKTOPHORZRES: return v.right - v.left;
    case DESKTOPVERTRES: return v.bottom - v.top;
    case HORZSIZE: return p.WidthMM;
    case VERTSIZE: return p.HeightMM;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    // Rounds millihertz to the nearest hertz: 59940 becomes 60440 / 1000 = 60.
    case VREFRESH: return static_cast<int32_t>((p.RefreshMilliHz + 500) / 1000);
    default: return 0;
  }
}

BOOL EnumDisplaySettings(const char* Device, DWORD Mode, DEVMODE* DevMode) {
  // Mode 0 is the only numbered mode, so a caller counting upwards stops at 1.
  if (!DevMode || (Mode != ENUM_CURRENT_SETTINGS && Mode != ENUM_REGISTRY_SETTINGS && Mode != 0)) return 0;
  const std::vector<TMonitorDesc> m = Monitors();
  const TMonitorDesc* d = &m[PrimaryIndex(m)];
  if (Device) {
    d = nullptr;
    for (const TMonitorDesc& x : m)
      if (x.Name == Device) d = &x;
    if (!d) return 0;
  }
  // Saved because the fill below clears it. The fill covers a whole DEVMODE whatever size the
  // caller gave.
  const WORD size = DevMode->dmSize;
  std::memset(DevMode, 0, sizeof *DevMode);
  DevMode->dmSize = size ? size : sizeof(DEVMODE);
  d->Name.copy(DevMode->dmDeviceName, sizeof DevMode->dmDeviceName - 1);
  DevMode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY | DM_POSITION;
  DevMode->dmPosition = {d->Bounds.left, d->Bounds.top};
  DevMode->dmBitsPerPel = 32;
  DevMode->dmPelsWidth = static_cast<DWORD>(d->Bounds.right - d->Bounds.left);
  DevMode->dmPelsHeight = static_cast<DWORD>(d->Bounds.bottom - d->Bounds.top);
  DevMode->dmDisplayFrequency = (d->RefreshMilliHz + 500) / 1000;
  DevMode->dmLogPixels = static_cast<WORD>(Backend().LogicalPPI());
  return 1;
}

int32_t GetSystemMetrics(int32_t Index) {
  const std::vector<TMonitorDesc> m = Monitors();
  const TMonitorDesc& p = m[PrimaryIndex(m)];
  const RECT v = VirtualScreen(m);
  switch (Index) {
    case SM_CXSCREEN: return p.Bounds.right - p.Bounds.left;
    case SM_CYSCREEN: return p.Bounds.bottom - p.Bounds.top;
    // These four come from the work area, whereas SM_CXSCREEN and SM_CYSCREEN use the full bounds.
    case SM_CXFULLSCREEN: return p.Work.right - p.Work.left;
    case SM_CYFULLSCREEN: return p.Work.bottom - p.Work.top;
    case SM_CXMAXIMIZED: return p.Work.right - p.Work.left;
    case SM_CYMAXIMIZED: return p.Work.bottom - p.Work.top;
    case SM_XVIRTUALSCREEN: return v.left;
    case SM_YVIRTUALSCREEN: return v.top;
    case SM_CXVIRTUALSCREEN:
    case SM_CXMAXTRACK: return v.right - v.left;
    case SM_CYVIRTUALSCREEN:
    case SM_CYMAXTRACK: return v.bottom - v.top;
    case SM_CMONITORS: return static_cast<int32_t>(m.size());
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXPADDEDBORDER: return 4;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 20;
    case SM_CXMIN: return 136;
    case SM_CYMIN: return 39;
    case SM_CXMINTRACK: return 136;
    case SM_CYMINTRACK: return 39;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT: return 1;
    case SM_SWAPBUTTON: return 0;
    case SM_DIGITIZER: return Backend().Digitizer();
    case SM_MAXIMUMTOUCHES: return Backend().MaximumTouches();
    default: return 0;
  }
}

BOOL SystemParametersInfo(UINT Action, UINT, void* PVParam, UINT) {
  // Copies exactly sizeof Value bytes, so the type named in each case below has to match what the
  // caller's pointer refers to. A null pointer yields 0 without setting an error.
  auto put = [&](auto Value) {
    if (!PVParam) return 0;
    std::memcpy(PVParam, &Value, sizeof Value);
    return 1;
  };
  switch (Action) {
    case SPI_GETWORKAREA: {
      const std::vector<TMonitorDesc> m = Monitors();
      return put(m[PrimaryIndex(m)].Work);
    }
    case SPI_GETWHEELSCROLLLINES:
    case SPI_GETWHEELSCROLLCHARS: return put(UINT{3});
    case SPI_GETMOUSEHOVERTIME: return put(UINT{400});
    case SPI_GETMOUSEHOVERWIDTH:
    case SPI_GETMOUSEHOVERHEIGHT: return put(UINT{4});
    case SPI_GETCURSORSHADOW:
    case SPI_GETDRAGFULLWINDOWS:
    case SPI_GETMENUANIMATION:
    case SPI_GETCLIENTAREAANIMATION:
    case SPI_GETFONTSMOOTHING: return put(BOOL{1});
    case SPI_GETKEYBOARDDELAY: return put(int32_t{1});
    case SPI_GETKEYBOARDSPEED: return put(DWORD{31});
    case SPI_GETFOCUSBORDERWIDTH: return put(UINT{1});
    case SPI_GETANIMATION:
    case SPI_SETANIMATION: {
      auto* info = static_cast<ANIMATIONINFO*>(PVParam);
      // A null pointer or wrong size leaves the switch and ends in the same error as an unknown
      // action.
      if (!info || info->cbSize != sizeof(ANIMATIONINFO)) break;
      ws::TGuard guard(ws::Lock());
      if (Action == SPI_GETANIMATION)
        info->iMinAnimate = MinAnimate;
      else
        MinAnimate = info->iMinAnimate;
      return 1;
    }
    default: break;
  }
  ws::Fail(ERROR_INVALID_PARAMETER);
  return 0;
}

HRESULT DwmIsCompositionEnabled(BOOL* Enabled) {
  if (!Enabled) return E_INVALIDARG;
  *Enabled = Backend().CompositionEnabled();
  return S_OK;
}

HRESULT DwmGetCompositionTimingInfo(HWND, DWM_TIMING_INFO* Info) {
  if (!Info || Info->cbSize != sizeof(DWM_TIMING_INFO)) return E_INVALIDARG;
  // Checked before Info is touched, so a failing call leaves the caller's structure as it was.
  if (!Backend().CompositionEnabled()) return DWM_E_COMPOSITIONDISABLED;
  const std::vector<TMonitorDesc> m = Monitors();
  // The floor of 1000 (1 Hz) keeps the division below from dividing by zero when the refresh rate
  // is reported as 0.
  const uint32_t milliHz = std::max<uint32_t>(m[PrimaryIndex(m)].RefreshMilliHz, 1000);
  const UINT size = Info->cbSize;
  std::memset(Info, 0, sizeof *Info);
  Info->cbSize = size;
  // The rate is a fraction: 60000 over 1000 is 60 Hz.
  Info->rateRefresh = {milliHz, 1000};
  Info->rateCompose = Info->rateRefresh;
  // The counter runs in nanoseconds: one period is 10^12 / mHz of them.
  const uint64_t period = 1000000000000ull / milliHz;
  const uint64_t now = ws::NowNs();
  Info->qpcRefreshPeriod = period;
  // The blank is computed, not measured: the latest whole multiple of the period on the counter.
  // At 60000 mHz the period is 16666666 ns, so a counter of 50000000 gives refresh 3 and a blank
  // at 49999998.
  Info->cRefresh = now / period;
  Info->qpcVBlank = Info->cRefresh * period;
  Info->qpcCompose = Info->qpcVBlank;
  return S_OK;
}

HRESULT DwmFlush() {
  Backend().Flush();
  return S_OK;
}

}  // namespace os
