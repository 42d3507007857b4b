/*
 * Follows the server's keyboard through XKB and turns keycodes into virtual keys, scan codes and
 * text. Open sets up the extension, reads keymap and state, and asks for change events; after that
 * Handle must be given those events, or strokes are read with stale modifiers or an old layout.
 * Press and Release share one translation and keep a set of the keycodes now down, from which
 * repeats are told.
 */
#include "os/x11/X11Keyboard.h"

#include <xcb/xcb.h>
// The extension's header names a field "explicit".
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wkeyword-macro"
#endif
// Undone right after the one header that needs it, because later C++ code needs the real keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include "os/Debug.h"
#include "os/x11/X11Connection.h"

namespace os::x11 {

struct TX11Keyboard::Impl {
  xcb_connection_t* Connection = nullptr;
  int32_t DeviceId = -1;
  uint8_t EventBase = 0;
  xkb_context* Context = nullptr;
  xkb_keymap* Keymap = nullptr;
  xkb_state* State = nullptr;

  // The unref calls accept null, so this also cleans up after an Open that failed halfway.
  ~Impl() {
    xkb_state_unref(State);
    xkb_keymap_unref(Keymap);
    xkb_context_unref(Context);
  }

  // Reads keymap and state from the server and replaces the current pair only when both were read.
  // On failure the old pair stays in use, which Handle relies on. The new state starts with the
  // modifiers and layout in force at the server.
  bool Load() {
    xkb_keymap* keymap = xkb_x11_keymap_new_from_device(Context, Connection, DeviceId, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) return false;
    xkb_state* state = xkb_x11_state_new_from_device(keymap, Connection, DeviceId);
    if (!state) {
      xkb_keymap_unref(keymap);
      return false;
    }
    xkb_state_unref(State);
    xkb_keymap_unref(Keymap);
    Keymap = keymap;
    State = state;
    return true;
  }

  void SelectEvents() {
    constexpr uint16_t events =
        XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    constexpr uint16_t maps = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP |
                              XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS |
                              XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    // The event mask appears twice: as the events to change and as those wanted in full. The 0
    // between them clears none.
    xcb_xkb_select_events(Connection, static_cast<xcb_xkb_device_spec_t>(DeviceId), events, 0, events, maps, maps,
                          nullptr);
    // Auto-repeat as press, press, ..., release: a repeat is then a press of a key
    // that is down, as the system reports it.
    xcb_xkb_per_client_flags(Connection, static_cast<xcb_xkb_device_spec_t>(DeviceId),
                             XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                             XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0);
  }
};

TX11Keyboard::TX11Keyboard() : FImpl(std::make_unique<Impl>()) {}
TX11Keyboard::~TX11Keyboard() = default;

std::unique_ptr<TX11Keyboard> TX11Keyboard::Open(TX11Connection& Connection) {
  std::unique_ptr<TX11Keyboard> result(new TX11Keyboard());
  Impl& impl = *result->FImpl;
  impl.Connection = Connection.Raw();
  if (!xkb_x11_setup_xkb_extension(impl.Connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                   XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &impl.EventBase, nullptr)) {
    OutputDebugStringA("X11: the server's keyboard extension is missing; no keyboard input");
    return nullptr;
  }
  impl.DeviceId = xkb_x11_get_core_keyboard_device_id(impl.Connection);
  impl.Context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  // The order matters: Load needs a valid device and context, and is not reached without them. On
  // failure the result releases whatever was already made.
  if (impl.DeviceId < 0 || !impl.Context || !impl.Load()) {
    OutputDebugStringA("X11: the server's keymap cannot be read; no keyboard input");
    return nullptr;
  }
  impl.SelectEvents();
  return result;
}

// Translates a keycode under the present modifiers and layout without changing anything, so Press
// and Release can both use it.
TKeyStroke TX11Keyboard::Stroke(uint32_t Keycode) const {
  TKeyStroke stroke;
  stroke.Scan = ScanCodeOfKeycode(Keycode);
  const xkb_keysym_t now = xkb_state_key_get_one_sym(FImpl->State, Keycode);
  // The base level names the key (Shift+1 is still VK '1'); the keypad follows NumLock.
  xkb_keysym_t named = now;
  if (!KeysymFollowsState(now)) {
    const xkb_keysym_t* syms = nullptr;
    const xkb_layout_index_t layout = xkb_state_key_get_layout(FImpl->State, Keycode);
    // Level 0 of the layout in force is the key without Shift: for Shift+1 on a US layout, now is
    // the exclamation mark and named becomes 1. A key with no symbol there keeps now.
    if (layout != XKB_LAYOUT_INVALID && xkb_keymap_key_get_syms_by_level(FImpl->Keymap, Keycode, layout, 0, &syms) > 0)
      named = syms[0];
  }
  stroke.VirtualKey = VirtualKeyOfKeysym(named);
  // Falls back in steps: the base symbol, then the symbol actually typed, then the key's place on
  // the keyboard.
  if (!stroke.VirtualKey) stroke.VirtualKey = VirtualKeyOfKeysym(now);
  if (!stroke.VirtualKey) stroke.VirtualKey = VirtualKeyOfPosition(Keycode);
  // The delete keys type nothing on the system (DEL comes only from Ctrl+Backspace).
  if (now != XKB_KEY_Delete && now != XKB_KEY_KP_Delete) stroke.Text = xkb_state_key_get_utf32(FImpl->State, Keycode);
  return stroke;
}

TKeyStroke TX11Keyboard::Press(uint32_t Keycode) {
  TKeyStroke stroke = Stroke(Keycode);
  // Read before the key is marked as down, or each press would count as a repeat. Press, press,
  // release of one key gives false, then true, and the release clears the mark. Keycodes beyond
  // the set are not tracked and never repeat.
  stroke.Repeat = Keycode < FKeycodesDown.size() && FKeycodesDown.test(Keycode);
  if (Keycode < FKeycodesDown.size()) FKeycodesDown.set(Keycode);
  return stroke;
}

TKeyStroke TX11Keyboard::Release(uint32_t Keycode) {
  TKeyStroke stroke = Stroke(Keycode);
  // Text belongs to the press; without this a character would be reported twice.
  stroke.Text = 0;
  if (Keycode < FKeycodesDown.size()) FKeycodesDown.reset(Keycode);
  return stroke;
}

uint8_t TX11Keyboard::EventBase() const { return FImpl->EventBase; }

void TX11Keyboard::Handle(const TXEvent& Event) {
  // The extension's events begin with the same fields, so type and device can be read through this
  // one before the kind is known. The modifier and group fields are read only for a state event.
  const auto& any = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(Event);
  // Changes on other devices do not concern the keymap held here.
  if (any.deviceID != FImpl->DeviceId) return;
  // The masks are the server's full state and replace the local one, so no modifier has to be
  // worked out from key presses. A new keyboard or map needs a full reload instead; keys held down
  // stay marked, as they go by keycode.
  if (any.xkbType == XCB_XKB_STATE_NOTIFY)
    xkb_state_update_mask(FImpl->State, any.baseMods, any.latchedMods, any.lockedMods,
                          static_cast<xkb_layout_index_t>(any.baseGroup),
                          static_cast<xkb_layout_index_t>(any.latchedGroup), any.lockedGroup);
  else if ((any.xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || any.xkbType == XCB_XKB_MAP_NOTIFY) && !FImpl->Load())
    OutputDebugStringA("X11: the new keymap cannot be read; keeping the old one");
}

}  // namespace os::x11
