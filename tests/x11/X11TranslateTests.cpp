// What the X11 backend computes without a server: events translated from records made
// here, virtual keys of key symbols, the resource database, refresh rates and the
// clipboard's wire forms.
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <cstring>
#include <string>
#include <vector>

#include "os/Input.h"
#include "os/x11/X11Clipboard.h"
#include "os/x11/X11Events.h"
#include "os/x11/X11Keys.h"
#include "os/x11/X11Resources.h"
#include "os/x11/X11Screens.h"

namespace x11test {
namespace {

using os::TBackendEvent;
using TKind = TBackendEvent::TKind;

constexpr uint8_t XInputOpcode = 131;

std::vector<TBackendEvent> Translate(const void* Event, os::x11::TX11EventContext& Context) {
  std::vector<TBackendEvent> out;
  os::x11::TranslateEvent(*static_cast<const os::x11::TXEvent*>(Event), Context, out);
  return out;
}

xcb_input_touch_begin_event_t TouchEvent(uint16_t Type, uint32_t Id, double X, double Y) {
  xcb_input_touch_begin_event_t touch{};
  touch.response_type = XCB_GE_GENERIC;
  touch.extension = XInputOpcode;
  touch.event_type = Type;
  touch.detail = Id;
  touch.event = 0x400001;
  touch.root_x = static_cast<int32_t>(X * 65536);
  touch.root_y = static_cast<int32_t>(Y * 65536);
  touch.event_x = static_cast<int32_t>((X - 100) * 65536);
  touch.event_y = static_cast<int32_t>((Y - 50) * 65536);
  return touch;
}

struct TTouchStep {
  uint16_t Type;
  uint32_t Id;
  double X, Y;  // screen pixels
  uint32_t Flags;
};

TEST(X11Translate, TouchContactsInHundredthsWithThePrimaryContactMarked) {
  using namespace os;
  const TTouchStep steps[] = {
      {XCB_INPUT_TOUCH_BEGIN, 7, 110.5, 60.25, TOUCHEVENTF_DOWN | TOUCHEVENTF_INRANGE | TOUCHEVENTF_PRIMARY},
      {XCB_INPUT_TOUCH_BEGIN, 8, 200, 90, TOUCHEVENTF_DOWN | TOUCHEVENTF_INRANGE},
      {XCB_INPUT_TOUCH_UPDATE, 7, 111.75, 61, TOUCHEVENTF_MOVE | TOUCHEVENTF_INRANGE | TOUCHEVENTF_PRIMARY},
      {XCB_INPUT_TOUCH_END, 7, 111.75, 61, TOUCHEVENTF_UP | TOUCHEVENTF_PRIMARY},
      // The second finger stays secondary after the first lifts; a later one down alone is primary.
      {XCB_INPUT_TOUCH_UPDATE, 8, 201, 91, TOUCHEVENTF_MOVE | TOUCHEVENTF_INRANGE},
      {XCB_INPUT_TOUCH_END, 8, 201, 91, TOUCHEVENTF_UP},
      {XCB_INPUT_TOUCH_BEGIN, 9, 150, 70, TOUCHEVENTF_DOWN | TOUCHEVENTF_INRANGE | TOUCHEVENTF_PRIMARY},
  };
  os::x11::TX11EventContext context;
  context.XInputOpcode = XInputOpcode;
  for (const TTouchStep& step : steps) {
    const xcb_input_touch_begin_event_t touch = TouchEvent(step.Type, step.Id, step.X, step.Y);
    const std::vector<TBackendEvent> out = Translate(&touch, context);
    ASSERT_EQ(out.size(), 1u) << "contact " << step.Id;
    EXPECT_EQ(out[0].Kind, TKind::Touch);
    EXPECT_EQ(out[0].Window, 0x400001u);
    EXPECT_EQ(out[0].TouchId, step.Id);
    EXPECT_EQ(out[0].TouchFlags, step.Flags) << "contact " << step.Id << " type " << step.Type;
    EXPECT_EQ(out[0].TouchX, static_cast<int32_t>(step.X * 100));
    EXPECT_EQ(out[0].TouchY, static_cast<int32_t>(step.Y * 100));
    EXPECT_EQ(out[0].X, static_cast<int32_t>(step.X) - 100);
    EXPECT_EQ(out[0].ContactW, 0) << "no contact area from the server";
  }
}

// Every pointer event carries the modifier keys the server found held: Alt is Mod1; Caps
// Lock, the logo key and the buttons are none of them.
TEST(X11Translate, PointerEventsCarryTheModifierKeysHeld) {
  using namespace os;
  struct TCase {
    uint16_t State;
    uint8_t Held;
  };
  const TCase cases[] = {
      {0, ModKnown},
      {XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_LOCK, ModKnown | ModShift},
      {static_cast<uint16_t>(XCB_MOD_MASK_CONTROL | static_cast<uint16_t>(XCB_BUTTON_MASK_1)), ModKnown | ModControl},
      {XCB_MOD_MASK_1 | XCB_MOD_MASK_4, ModKnown | ModAlt},
      {XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, ModKnown | ModShift | ModControl | ModAlt},
  };
  os::x11::TX11EventContext context;
  for (const TCase& c : cases) {
    xcb_motion_notify_event_t motion{};
    motion.response_type = XCB_MOTION_NOTIFY;
    motion.state = c.State;
    xcb_button_press_event_t button{};
    button.response_type = XCB_BUTTON_PRESS;
    button.detail = 1;
    button.state = c.State;
    xcb_button_press_event_t wheel = button;
    wheel.detail = 4;
    xcb_enter_notify_event_t enter{};
    enter.response_type = XCB_ENTER_NOTIFY;
    enter.state = c.State;
    const std::pair<const void*, TKind> events[] = {{&motion, TKind::PointerMove},
                                                    {&button, TKind::ButtonDown},
                                                    {&wheel, TKind::Wheel},
                                                    {&enter, TKind::PointerMove}};
    for (const auto& [event, kind] : events) {
      const std::vector<TBackendEvent> out = Translate(event, context);
      ASSERT_EQ(out.size(), 1u) << "state " << c.State;
      EXPECT_EQ(out[0].Kind, kind);
      EXPECT_EQ(out[0].Modifiers, c.Held) << "state " << c.State << ", kind " << static_cast<int>(kind);
    }
  }
}

TEST(X11Translate, ConfigureIsInParentCoordinatesWhateverFramesTheWindow) {
  os::x11::TX11EventContext context;
  xcb_configure_notify_event_t configure{};
  configure.response_type = XCB_CONFIGURE_NOTIFY;
  configure.event = configure.window = 0x400002;
  configure.x = 4;
  configure.y = 22;
  configure.width = 300;
  configure.height = 200;
  // A window manager's frame: the real event is relative to it, the screen position is asked.
  context.FramedPosition = [](uint32_t, os::POINT& Screen) {
    Screen = {504, 322};
    return true;
  };
  std::vector<TBackendEvent> out = Translate(&configure, context);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].Rect.left, 504);
  EXPECT_EQ(out[0].Rect.top, 322);
  EXPECT_EQ(out[0].Rect.right, 804);
  EXPECT_EQ(out[0].Rect.bottom, 522);
  // The manager's synthetic event is in screen coordinates already.
  configure.response_type |= 0x80;
  configure.x = 600;
  out = Translate(&configure, context);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].Rect.left, 600);
  // A child's configure seen through its parent is not the parent's.
  configure.event = 0x400003;
  EXPECT_TRUE(Translate(&configure, context).empty());
}

struct TKeysymCase {
  uint32_t Keysym;
  uint8_t VirtualKey;
};

TEST(X11Keys, VirtualKeysOfKeySymbols) {
  const TKeysymCase cases[] = {
      {XKB_KEY_a, 'A'},
      {XKB_KEY_Z, 'Z'},
      {XKB_KEY_0, '0'},
      {XKB_KEY_9, '9'},
      {XKB_KEY_KP_0, 0x60},
      {XKB_KEY_KP_9, 0x69},
      {XKB_KEY_F1, 0x70},
      {XKB_KEY_F24, 0x87},
      {XKB_KEY_Escape, os::VK_ESCAPE},
      {XKB_KEY_Delete, os::VK_DELETE},
      {XKB_KEY_KP_Delete, os::VK_DELETE},
      {XKB_KEY_Shift_R, os::VK_SHIFT},
      {XKB_KEY_Alt_L, os::VK_MENU},
      {XKB_KEY_ISO_Level3_Shift, os::VK_MENU},
      {XKB_KEY_Super_L, os::VK_LWIN},
      {XKB_KEY_semicolon, os::VK_OEM_1},
      {XKB_KEY_apostrophe, os::VK_OEM_7},
      {XKB_KEY_grave, os::VK_OEM_3},
      {XKB_KEY_ISO_Left_Tab, os::VK_TAB},
      {XKB_KEY_KP_Divide, os::VK_DIVIDE},
      {XKB_KEY_Menu, os::VK_APPS},
      {XKB_KEY_odiaeresis, 0},
      {XKB_KEY_VoidSymbol, 0},
      {0, 0},
  };
  for (const TKeysymCase& c : cases)
    EXPECT_EQ(os::x11::VirtualKeyOfKeysym(c.Keysym), c.VirtualKey) << std::hex << "keysym 0x" << c.Keysym;
}

TEST(X11Keys, ScanCodesOfKeyCodes) {
  struct TCase {
    uint32_t Keycode;
    uint8_t Code;
    bool Extended;
  };
  const TCase cases[] = {
      {9, 0x01, false},   // Escape
      {38, 0x1E, false},  // A
      {104, 0x1C, true},  // keypad Enter
      {105, 0x1D, true},  // right Ctrl
      {108, 0x38, true},  // right Alt
      {113, 0x4B, true},  // Left
      {119, 0x53, true},  // Delete
      {90, 0x52, false},  // keypad 0
      {8, 0, false},      // below every key
      {255, 0, false},
  };
  for (const TCase& c : cases) {
    const os::x11::TScanCode scan = os::x11::ScanCodeOfKeycode(c.Keycode);
    EXPECT_EQ(scan.Code, c.Code) << "keycode " << c.Keycode;
    EXPECT_EQ(scan.Extended, c.Extended) << "keycode " << c.Keycode;
  }
}

TEST(X11Keys, KeysWithoutANamedSymbolTakeTheirUsPlace) {
  const std::pair<uint32_t, uint8_t> cases[] = {
      {10, '1'},
      {19, '0'},
      {24, 'Q'},
      {33, 'P'},
      {38, 'A'},
      {46, 'L'},
      {52, 'Z'},
      {58, 'M'},
      {47, 0xBA},
      {48, 0xDE},
      {49, 0xC0},
      {94, 0xE2},
      {20, os::VK_OEM_MINUS},
      {61, os::VK_OEM_2},
      {9, 0},
      {36, 0},
      {65, 0},
      {7, 0},
  };
  for (const auto& [keycode, virtualKey] : cases)
    EXPECT_EQ(os::x11::VirtualKeyOfPosition(keycode), virtualKey) << "keycode " << keycode;
}

TEST(X11Resources, XftDpiOfTheResourceDatabase) {
  struct TCase {
    const char* Text;
    int32_t Dpi;
  };
  const TCase cases[] = {
      {"Xft.dpi:\t144\n", 144},
      {"Xft.antialias: 1\nXft.dpi: 120.4\nXft.hinting: 1\n", 120},
      {"Xft.dpi:\t96\r\n", 96},
      {"Xft.dpi: 100\nXft.dpi: 192\n", 192},  // the last setting wins
      {"! Xft.dpi: 200\n", 0},
      {"Xft.dpi:\tabc\n", 0},
      {"Xft.dpi: 0\n", 0},
      {"Xft.dpi: 1e9\n", 0},
      {"Xft.dpi: 120 dpi\n", 0},
      {"Xft.dpiX: 120\n*dpi: 120\n", 0},
      {"Xft.dpi", 0},
      {"", 0},
  };
  for (const TCase& c : cases) EXPECT_EQ(os::x11::XftDpiOf(c.Text), c.Dpi) << c.Text;
}

TEST(X11Screens, RefreshOfAModeTiming) {
  EXPECT_EQ(os::x11::RefreshMilliHz(148500000, 2200, 1125, false, false), 60000u);
  EXPECT_EQ(os::x11::RefreshMilliHz(241500000, 2720, 1481, false, false), 59951u);
  EXPECT_EQ(os::x11::RefreshMilliHz(74250000, 2200, 1125, true, false), 60000u);
  EXPECT_EQ(os::x11::RefreshMilliHz(148500000, 2200, 1125, false, true), 30000u);
  EXPECT_EQ(os::x11::RefreshMilliHz(0, 2200, 1125, false, false), 0u);
  EXPECT_EQ(os::x11::RefreshMilliHz(148500000, 0, 1125, false, false), 0u);
}

std::vector<uint8_t> Bytes(std::initializer_list<int> Values) {
  std::vector<uint8_t> bytes;
  for (const int value : Values) bytes.push_back(static_cast<uint8_t>(value));
  return bytes;
}

TEST(X11Clipboard, TextTravelsAsUtf8) {
  struct TCase {
    const char* Name;
    uint32_t Format;
    std::vector<uint8_t> Data;
    std::vector<uint8_t> Wire;
  };
  const TCase cases[] = {
      {"ansi", 1, Bytes({'a', 'b', 0}), Bytes({'a', 'b'})},
      {"ansi_cut_at_zero", 1, Bytes({'a', 0, 'b', 0}), Bytes({'a'})},
      {"utf16", 13, Bytes({'h', 0, 0xE9, 0, 0, 0}), Bytes({'h', 0xC3, 0xA9})},
      {"utf16_pair", 13, Bytes({0x3C, 0xD8, 0xB9, 0xDF, 0, 0}), Bytes({0xF0, 0x9F, 0x8E, 0xB9})},
      {"utf16_lone_surrogate", 13, Bytes({0x3C, 0xD8, 'x', 0, 0, 0}), Bytes({0xEF, 0xBF, 0xBD, 'x'})},
      {"utf16_odd_byte", 13, Bytes({'x', 0, 'y'}), Bytes({'x'})},
  };
  for (const TCase& c : cases) {
    std::vector<uint8_t> wire;
    ASSERT_TRUE(os::x11::ClipboardToWire(c.Format, c.Data, wire)) << c.Name;
    EXPECT_EQ(wire, c.Wire) << c.Name;
  }
  const TCase back[] = {
      {"to_ansi", 1, Bytes({'a', 'b', 0}), Bytes({'a', 'b'})},
      {"to_utf16", 13, Bytes({'h', 0, 0xE9, 0, 0x3C, 0xD8, 0xB9, 0xDF, 0, 0}),
       Bytes({'h', 0xC3, 0xA9, 0xF0, 0x9F, 0x8E, 0xB9})},
      {"truncated_sequence", 13, Bytes({0xFD, 0xFF, 0, 0}), Bytes({0xC3})},
      {"overlong", 13, Bytes({0xFD, 0xFF, 0xFD, 0xFF, 0, 0}), Bytes({0xC0, 0x80})},
      {"encoded_surrogate", 13, Bytes({0xFD, 0xFF, 0, 0}), Bytes({0xED, 0xA0, 0x80})},
  };
  for (const TCase& c : back) {
    std::vector<uint8_t> data;
    ASSERT_TRUE(os::x11::ClipboardFromWire(c.Format, c.Wire, data)) << c.Name;
    EXPECT_EQ(data, c.Data) << c.Name;
  }
}

// A packed 8-bit bitmap of 2 × 1 pixels with a 256-entry colour table.
std::vector<uint8_t> PackedBitmap() {
  std::vector<uint8_t> dib(40 + 256 * 4 + 4, 0);
  const uint32_t header[] = {40, 2, 1};
  std::memcpy(dib.data(), header, sizeof header);
  dib[12] = 1;  // planes
  dib[14] = 8;  // bits
  dib[40 + 256 * 4] = 7;
  return dib;
}

TEST(X11Clipboard, BitmapsTravelAsBmpFiles) {
  const std::vector<uint8_t> dib = PackedBitmap();
  std::vector<uint8_t> wire;
  ASSERT_TRUE(os::x11::ClipboardToWire(8, dib, wire));
  ASSERT_EQ(wire.size(), dib.size() + 14);
  EXPECT_EQ(wire[0], 'B');
  EXPECT_EQ(wire[1], 'M');
  uint32_t size = 0, offset = 0;
  std::memcpy(&size, wire.data() + 2, 4);
  std::memcpy(&offset, wire.data() + 10, 4);
  EXPECT_EQ(size, wire.size());
  EXPECT_EQ(offset, 14u + 40 + 256 * 4);
  std::vector<uint8_t> back;
  ASSERT_TRUE(os::x11::ClipboardFromWire(8, wire, back));
  EXPECT_EQ(back, dib);

  std::vector<uint8_t> broken = wire;
  broken[0] = 'X';
  EXPECT_FALSE(os::x11::ClipboardFromWire(8, broken, back));
  broken = std::vector<uint8_t>(wire.begin(), wire.begin() + 14 + 40 + 100);  // colour table cut
  EXPECT_FALSE(os::x11::ClipboardFromWire(8, broken, back));
  EXPECT_FALSE(os::x11::ClipboardToWire(8, Bytes({40, 0, 0}), wire));
}

}  // namespace
}  // namespace x11test
