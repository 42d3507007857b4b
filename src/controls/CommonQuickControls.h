#pragma once
// The toolkit's common controls.

// ---- selectors: the value model and the cell-grid selectors
#include "controls/CommonQuickControls/Selectors.h"
