#pragma once
// Keys of the X server as the system's virtual keys and scan codes. The key symbol
// decides the virtual key (so it follows the keyboard layout); the key code (evdev
// numbering plus 8, as every current X server uses) decides the scan code.
#include <cstdint>

namespace os::x11 {

struct TScanCode {
  uint8_t Code;   // set-1 make code, 0 when the key has none
  bool Extended;  // the 0xE0-prefixed keys: right Ctrl and Alt, the cursor block, ...
};

// The virtual key of a key symbol, 0 when it has none. Letters of either case give
// 'A'..'Z'; the generic VK_SHIFT, VK_CONTROL and VK_MENU stand for both sides.
uint8_t VirtualKeyOfKeysym(uint32_t Keysym);

// Keys whose virtual key comes from the shifted state rather than the base level
// (the keypad: its digits or its cursor keys, as NumLock says).
bool KeysymFollowsState(uint32_t Keysym);

TScanCode ScanCodeOfKeycode(uint32_t Keycode);

// The virtual key a key at this place has on a US keyboard, for keys whose symbol names
// none (letters of other alphabets, dead keys): 0 outside the typing block.
uint8_t VirtualKeyOfPosition(uint32_t Keycode);

}  // namespace os::x11
