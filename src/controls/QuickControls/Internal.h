#pragma once
// What the two halves of the module share.
#include "controls/QuickControls.h"

namespace controls::detail {

TRect OutsideOf(TControl* Control);
// The paint root whose lists hold Control (every container between them a toolkit container
// with a list of its own), Offset the control's origin there; null when its own window or
// an ordinary parent window paints it.
TWinControl* ListingRoot(TControl* Control, vcl::TPoint& Offset);
// One entry's control into Target, whose origin is the control's and whose clip rectangle is
// where to paint; Region (the same coordinates, or 0) is the exact area.
void PaintEntryControl(TControl* Control, graphics::TDIB* Target, os::HRGN Region, int32_t Kind);
void SetLastRightPressed(TControl* Control);
// A control going away leaves the capture memory and the right-press memory.
void ForgetControl(TControl* Control);

}  // namespace controls::detail
