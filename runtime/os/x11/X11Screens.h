#pragma once
// The displays an X server drives: monitors with their physical size, work area and
// refresh rate (RandR), the logical PPI (Xft.dpi) and whether a compositing manager runs.
#include <cstdint>
#include <vector>

#include "os/Backend.h"
#include "os/x11/X11Events.h"

namespace os::x11 {

class TX11Connection;

// Every monitor RandR reports, the primary one first; the whole screen as one monitor
// when RandR is absent or reports none.
std::vector<TMonitorDesc> QueryMonitors(const TX11Connection& Connection);

// Xft.dpi of the resource manager, else 96.
int32_t QueryLogicalPPI(const TX11Connection& Connection);

// A compositing manager owns the screen's _NET_WM_CM_S<n> selection.
bool QueryComposition(const TX11Connection& Connection);

// Touch screens among the input devices: NID_ bits (0 without one) and the most contacts
// one of them takes.
struct TTouchDevices {
  int32_t Digitizer = 0;
  int32_t MaximumTouches = 0;
};
TTouchDevices QueryTouchDevices(const TX11Connection& Connection);

// The pen ends of tablets among the input devices (XInput 2 slave pointers named so), with
// their pressure valuators.
std::vector<TPenDevice> QueryPenDevices(const TX11Connection& Connection);

// Refresh in millihertz of a mode's timing, 0 when the timing is incomplete.
uint32_t RefreshMilliHz(uint32_t DotClock, uint32_t HTotal, uint32_t VTotal, bool Interlaced, bool DoubleScan);

}  // namespace os::x11
