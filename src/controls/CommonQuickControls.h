#pragma once
// The toolkit's common controls.

// ---- selectors: the value model and the cell-grid selectors
#include "controls/CommonQuickControls/Selectors.h"

// ---- knobs: drag, wheel, auto-repeat and touch behaviour of knobs and sliders
#include "controls/CommonQuickControls/Wheel.h"

// ---- knobs: the vector knob and slider
#include "controls/CommonQuickControls/VectorWheel.h"
