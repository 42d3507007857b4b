#pragma once
// A small message box window of the X server's own: the text in the server's "fixed"
// font, one row of buttons, Enter for the default button, Escape for the cancelling
// one, Tab to move between them. It runs its own loop until answered.
#include <cstdint>
#include <functional>

#include "os/x11/X11Connection.h"

namespace os::x11 {

class TX11Keyboard;

struct TMessageBoxRequest {
  uint32_t Owner = 0;  // an X window the box stays above, or 0
  const char* Text = "";
  const char* Caption = "";
  uint32_t Type = 0;  // MB_ buttons and default button
};

// The answer (IDOK, IDCANCEL, ...); 0 when the box cannot be shown. Events of other
// windows read meanwhile go to Deferred.
int32_t RunMessageBox(const TX11Connection& Connection, TX11Keyboard* Keyboard, const TMessageBoxRequest& Request,
                      const std::function<void(TXEvent*)>& Deferred);

}  // namespace os::x11
