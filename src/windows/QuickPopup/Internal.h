#pragma once
// What the popup-menu module's sources share.
#include "vcl/Graphics.h"

namespace windows {

// The help key's message, and F3 (closes the last window as Escape does).
constexpr uint32_t kKeyF1 = 0x4D;
constexpr uint16_t kF3 = 0x72;

// b + (a − b) × w / 256 per channel, clamped.
vcl::TColor MenuMix(vcl::TColor A, vcl::TColor B, int32_t W);
// Sets (or clears) the toolkit's hooks for buttons and gestures.
void InstallMenuHooks(bool Install);

}  // namespace windows
