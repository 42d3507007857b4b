#pragma once
// The keyboard of an X connection through xkbcommon: the server's keymap and modifier
// state, each key press turned into a virtual key, a scan code and the text it types.
#include <bitset>
#include <cstdint>
#include <memory>

#include "os/x11/X11Connection.h"
#include "os/x11/X11Keys.h"

namespace os::x11 {

struct TKeyStroke {
  uint8_t VirtualKey = 0;
  TScanCode Scan{};
  bool Repeat = false;  // a press of a key that is already down (auto-repeat)
  char32_t Text = 0;    // what the press types (control characters with Ctrl), 0 for none
};

class TX11Keyboard {
 public:
  // Null when the server has no usable keyboard extension (the debug output says so).
  static std::unique_ptr<TX11Keyboard> Open(TX11Connection& Connection);
  ~TX11Keyboard();
  TX11Keyboard(const TX11Keyboard&) = delete;
  TX11Keyboard& operator=(const TX11Keyboard&) = delete;

  TKeyStroke Press(uint32_t Keycode);
  TKeyStroke Release(uint32_t Keycode);

  // The first event number of the keyboard extension.
  uint8_t EventBase() const;
  // An event of the extension: the modifiers the server computed, or a new keymap
  // (another layout, xmodmap) that is read again.
  void Handle(const TXEvent& Event);

 private:
  TX11Keyboard();
  TKeyStroke Stroke(uint32_t Keycode) const;
  struct Impl;
  std::unique_ptr<Impl> FImpl;
  std::bitset<256> FKeycodesDown;
};

}  // namespace os::x11
