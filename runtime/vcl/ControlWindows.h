#pragma once

// What the control files share of the window map: which control owns a window, the
// control whose window is being created, the control holding the capture.

#include <cstdint>

#include "os/Messages.h"
#include "vcl/Controls.h"

namespace vcl::detail {

// The control being created takes the first message of its new window.
extern thread_local TWinControl* CreationControl;
// The control that asked for the capture; its window holds it.
extern TControl* CaptureControl;

void MapWindow(HWND Window, TWinControl* Control);
void UnmapWindow(HWND Window);
// The window a control paints in and takes input through: its own or its parent's.
HWND WindowOf(const TControl* C);

inline TPoint PointOf(LPARAM L) { return {os::GET_X_LPARAM(L), os::GET_Y_LPARAM(L)}; }
inline LPARAM LParamOf(TPoint P) { return os::MAKELPARAM(P.X, P.Y); }

}  // namespace vcl::detail

namespace vcl {

// The procedure of every control's window: finds the control and hands it the message.
LRESULT WINAPI ControlWindowProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam);

}  // namespace vcl
