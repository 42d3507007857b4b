// What the X11 backend computes without a server: events translated from records made
// here, virtual keys of key symbols, the resource database, refresh rates and the
// clipboard's wire forms.
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "os/Input.h"
#include "os/x11/X11Clipboard.h"
#include "os/x11/X11Drop.h"
#include "os/x11/X11Events.h"
#include "os/x11/X11Keys.h"
#include "os/x11/X11Resources.h"
#include "os/x11/X11Screens.h"

namespace x11test {
namespace {

using os::TBackendEvent;
using TKind = TBackendEvent::TKind;

// Feeds hand-made records and strings to the backend's translating functions and compares what
// comes out with tables of expected results. Events go through Translate with a TX11EventContext,
// which remembers contacts, pen pressure and pen presses from one call to the next, so the order
// of steps in those tests matters. The key, resource, screen, drop and clipboard tests pass plain
// values and keep no state between cases. The opcode here stands in for the one a server assigns;
// the records and the context must agree on it.
constexpr uint8_t XInputOpcode = 131;

// Takes any record type through a void pointer. The list is new for each call, so its size counts
// the events of that one record, while Context carries state on to the next.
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

// One record to send and the flags expected back for it.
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
  // One context serves all the steps, because whether a contact is primary depends on those that
  // went down before it. A new context per step would make contact 8 primary too.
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
    // Touch positions are hundredths of a screen pixel, so 111.75 gives 11175, while X below is
    // whole pixels inside the window, here 11. The fractions in the table are quarters and halves,
    // which fixed point holds exactly, so truncation loses nothing.
    EXPECT_EQ(out[0].TouchX, static_cast<int32_t>(step.X * 100));
    EXPECT_EQ(out[0].TouchY, static_cast<int32_t>(step.Y * 100));
    EXPECT_EQ(out[0].X, static_cast<int32_t>(step.X) - 100);
    EXPECT_EQ(out[0].ContactW, 0) << "no contact area from the server";
  }
}

// A pen's device event as xcb hands it over: the fixed part, one button mask word, one
// valuator mask word and the values of the axes set in it; Cut bytes short of its length.
std::vector<uint8_t> PenEvent(uint16_t Type, uint16_t Source, uint32_t Button, uint32_t Axes,
                              const std::vector<double>& Values, uint32_t Time, size_t Cut = 0) {
  xcb_input_button_press_event_t e{};
  e.response_type = XCB_GE_GENERIC;
  e.extension = XInputOpcode;
  e.event_type = Type;
  e.deviceid = 2;
  // The pen is known by its source device. The deviceid above is the same for each record and does
  // not tell pens apart.
  e.sourceid = Source;
  e.time = Time;
  e.detail = Button;
  e.event = 0x400001;
  e.root_x = 300 << 16, e.root_y = 200 << 16;
  e.event_x = 30 << 16, e.event_y = 20 << 16;
  e.buttons_len = 1, e.valuators_len = 1;
  e.mods.effective = XCB_MOD_MASK_SHIFT;
  // After the fixed part come 4 bytes of button mask, 4 of valuator mask and 8 for each value.
  std::vector<uint8_t> bytes(sizeof e + 8 + Values.size() * 8);
  // Length counts 4-byte units after the first 32 bytes, and leaves out the 4-byte full sequence
  // number that xcb inserts there, hence 36. One value makes 84 + 8 + 8 = 100 bytes and a length
  // of 16.
  e.length = static_cast<uint32_t>((bytes.size() - 36) / 4);
  std::memcpy(bytes.data(), &e, sizeof e);
  std::memcpy(bytes.data() + sizeof e + 4, &Axes, 4);
  for (size_t i = 0; i < Values.size(); ++i) {
    // A 32.32 value is a signed whole part plus an unsigned fraction, so the whole part must be
    // rounded down: -5.5 becomes -6 and a half. Truncating would leave a negative fraction, which
    // the unsigned field cannot hold.
    const double integral = std::floor(Values[i]);
    const xcb_input_fp3232_t v{static_cast<int32_t>(integral),
                               static_cast<uint32_t>((Values[i] - integral) * 4294967296.0)};
    std::memcpy(bytes.data() + sizeof e + 8 + i * 8, &v, 8);
  }
  // Shortens the stated length but not the buffer, so the translator has to go by the length to
  // notice the cut. Cut must be a multiple of 4; 8 takes away one value.
  reinterpret_cast<xcb_input_button_press_event_t*>(bytes.data())->length -= static_cast<uint32_t>(Cut / 4);
  return bytes;
}

// Axes has one bit per axis, and Values holds numbers for the set bits alone, lowest first: with
// 0b100 the single value belongs to axis 2. Button is the server's number and WantButton the
// backend's, so 8 comes out as 4.
struct TPenStep {
  const char* Name;
  uint16_t Type, Source;
  uint32_t Button, Axes;
  std::vector<double> Values;
  size_t Cut;
  TKind Kind;  // None: nothing comes out
  uint32_t WantButton;
  uint16_t Pressure;
};

TEST(X11Translate, PenEventsComeAsPointerEventsMarkedWithTheirPressure) {
  os::x11::TX11EventContext context;
  context.XInputOpcode = XInputOpcode;
  // Each pen is its source id, its pressure axis (-1 for none) and the range of that axis.
  // Pressure is scaled to 0..1024 and clamped: on pen 11, 1024 of 2048 gives 512 and 4096 gives
  // 1024. Pen 13 has an empty range, which must give 0 and not a division by zero.
  context.Pens = {{11, 2, 0, 2048}, {12, -1, 0, 0}, {13, 0, 5, 5}};
  // The rows build on each other. A record without a readable pressure reports the last one known,
  // so the 768 set half way down still shows in the cut, side button and pen 12 rows.
  const TPenStep steps[] = {
      {"press, pressure axis 2", XCB_INPUT_BUTTON_PRESS, 11, 1, 0b111, {300, 200, 1024}, 0, TKind::ButtonDown, 1, 512},
      {"a move without pressure keeps it", XCB_INPUT_MOTION, 11, 0, 0b011, {301, 200}, 0, TKind::PointerMove, 0, 512},
      {"beyond the range", XCB_INPUT_MOTION, 11, 0, 0b100, {4096}, 0, TKind::PointerMove, 0, 1024},
      {"below the range", XCB_INPUT_MOTION, 11, 0, 0b100, {-5.5}, 0, TKind::PointerMove, 0, 0},
      {"half way again", XCB_INPUT_MOTION, 11, 0, 0b100, {1536}, 0, TKind::PointerMove, 0, 768},
      {"values cut off", XCB_INPUT_MOTION, 11, 0, 0b100, {2048}, 8, TKind::PointerMove, 0, 768},
      {"a pen's side button", XCB_INPUT_BUTTON_RELEASE, 11, 8, 0, {}, 0, TKind::ButtonUp, 4, 768},
      {"no pressure valuator", XCB_INPUT_BUTTON_PRESS, 12, 1, 0b1, {7}, 0, TKind::ButtonDown, 1, 768},
      {"an empty range", XCB_INPUT_MOTION, 13, 0, 0b1, {5}, 0, TKind::PointerMove, 0, 0},
      {"not a pen", XCB_INPUT_BUTTON_PRESS, 99, 1, 0b100, {100}, 0, TKind::None, 0, 0},
  };
  uint32_t time = 1000;
  for (const TPenStep& step : steps) {
    SCOPED_TRACE(step.Name);
    const std::vector<uint8_t> event =
        PenEvent(step.Type, step.Source, step.Button, step.Axes, step.Values, ++time, step.Cut);
    const std::vector<TBackendEvent> out = Translate(event.data(), context);
    if (step.Kind == TKind::None) {
      EXPECT_TRUE(out.empty());
      continue;
    }
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].Kind, step.Kind);
    EXPECT_TRUE(out[0].Pen);
    EXPECT_EQ(out[0].Pressure, step.Pressure);
    EXPECT_EQ(out[0].Button, step.WantButton);
    EXPECT_EQ(out[0].Window, 0x400001u);
    // X is relative to the window, ScreenY to the screen.
    EXPECT_EQ(out[0].X, 30);
    EXPECT_EQ(out[0].ScreenY, 200);
    EXPECT_EQ(out[0].Modifiers, os::ModKnown | os::ModShift);
  }
}

TEST(X11Translate, TheCoreCopyOfAPenEventIsDropped) {
  os::x11::TX11EventContext context;
  context.XInputOpcode = XInputOpcode;
  context.Pens = {{11, 2, 0, 1}};
  const std::vector<uint8_t> pen = PenEvent(XCB_INPUT_BUTTON_PRESS, 11, 1, 0, {}, 5000);
  ASSERT_EQ(Translate(pen.data(), context).size(), 1u);
  // The same button, time and screen position as the pen's press, which is how one press looks
  // when it is also reported as a core event.
  xcb_button_press_event_t core{};
  core.response_type = XCB_BUTTON_PRESS;
  core.detail = 1;
  core.time = 5000;
  core.root_x = 300, core.root_y = 200;
  core.event = 0x400001;
  EXPECT_TRUE(Translate(&core, context).empty()) << "the same press";
  // The first copy used up the remembered pen press, so an identical record now counts as the
  // mouse's.
  const std::vector<TBackendEvent> again = Translate(&core, context);
  ASSERT_EQ(again.size(), 1u) << "only once";
  EXPECT_FALSE(again[0].Pen);
  core.time = 5001;
  EXPECT_EQ(Translate(&core, context).size(), 1u) << "a mouse press";
}

// An entry that cannot be used is left out without harming its neighbours. The host may be empty,
// localhost or the name passed in, and the scheme may be in capitals. Escapes are decoded after
// the list is split, so %0A ends up inside a name instead of ending it, and %00 drops the entry,
// since a file name cannot hold a zero byte.
TEST(X11Drop, UriListsGiveLocalFileNames) {
  const struct {
    const char* Name;
    std::string List;
    std::vector<std::string> Files;
  } cases[] = {
      {"crlf", "file:///a/b\r\nfile:///c%20d\r\n", {"/a/b", "/c d"}},
      {"no end of line at the end", "file:///a\r\nfile:///b", {"/a", "/b"}},
      {"lf alone", "file:///a\nfile:///b\n", {"/a", "/b"}},
      {"comments and blank lines", "# dropped\r\n\r\nfile:///a\r\n", {"/a"}},
      {"hosts", "file://localhost/a\r\nfile://thishost/b\r\nfile://elsewhere/c\r\nfile:/d", {"/a", "/b", "/d"}},
      {"schemes", "http://thishost/a\r\nFILE:///b\r\nfile:relative\r\nfile://\r\n", {"/b"}},
      {"bad escapes", "file:///a%2\r\nfile:///b%zz\r\nfile:///c%00d\r\nfile:///e", {"/e"}},
      {"line breaks and bytes", "file:///two%0Alines\r\nfile:///%FF%fe", {"/two\nlines", "/\xff\xfe"}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(os::x11::ParseUriList(c.List, "thishost"), c.Files) << c.Name;
  // A long list must come through whole and in order, with the escape decoded in each name.
  std::string many;
  for (int i = 0; i < 10000; ++i) many += "file:///samples/take%20" + std::to_string(i) + ".wav\r\n";
  const std::vector<std::string> files = os::x11::ParseUriList(many, "thishost");
  ASSERT_EQ(files.size(), 10000u);
  EXPECT_EQ(files[9999], "/samples/take 9999.wav");
}

// The letters "pen" inside another word are not enough: OpenBook Touchpad must not count as a pen.
TEST(X11Screens, PenDevicesByName) {
  const struct {
    const char* Name;
    bool Pen;
  } cases[] = {
      {"Wacom Intuos S Pen stylus", true},
      {"Wacom Intuos S Pen eraser", true},
      {"HUION Tablet Pen", true},
      {"Logitech USB Optical Mouse", false},
      {"OpenBook Touchpad", false},
      {"Virtual core XTEST pointer", false},
      {"", false},
  };
  // The length goes along with the name because names in xcb replies are not zero-terminated.
  for (const auto& c : cases) EXPECT_EQ(os::x11::IsPenDeviceName(c.Name, std::strlen(c.Name)), c.Pen) << c.Name;
}

// Every pointer event carries the modifier keys the server found held: Alt is Mod1; Caps
// Lock, the logo key and the buttons are none of them.
TEST(X11Translate, PointerEventsCarryTheModifierKeysHeld) {
  using namespace os;
  struct TCase {
    uint16_t State;
    uint8_t Held;
  };
  // ModKnown is expected even for state 0, which keeps "no key held" distinct from a modifier
  // field nobody filled in.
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
    // Core button 4 is a wheel step, so it must come out as Wheel and not as ButtonDown.
    wheel.detail = 4;
    xcb_enter_notify_event_t enter{};
    enter.response_type = XCB_ENTER_NOTIFY;
    enter.state = c.State;
    // Entering a window counts as a move, so it is checked for modifiers like the others.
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
  // Equal ids mean the window reports its own change; the last step below makes them differ.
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

// Both cases of a letter give the capital's code, and keypad digits have codes apart from the main
// row. AltGr counts as Alt, and the symbol that Shift+Tab produces counts as Tab. A result of 0
// means the symbol has no virtual key, as for ö.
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

// In the main block the scan code is the key code less 8: 38 gives 30, which is 0x1E. Keys that
// share a code with another are told apart by Extended, as keypad Enter is from the main one. Code
// 0 means there is none.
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

// Goes by where the key sits, whatever the layout prints on it. On a German layout key code 47,
// right of L, gives ö, which has no virtual key by symbol; its place gives 0xBA. Escape, Return
// and space give 0 here, as their symbols already name them.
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

// 0 stands for no usable setting. The whole value must be a number in a sensible range, so "120
// dpi", 0 and 1e9 are refused, while blanks and a carriage return around it are allowed. The name
// must match exactly: neither Xft.dpiX nor the wildcard *dpi counts, nor does a line commented out
// with "!".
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
  // Pixel clock over total pixels per frame, in thousandths of a hertz: 148500000 / (2200 × 1125)
  // is 60 Hz.
  EXPECT_EQ(os::x11::RefreshMilliHz(148500000, 2200, 1125, false, false), 60000u);
  // The exact value is about 59950.55, so this row needs rounding to nearest; truncation would
  // give 59950.
  EXPECT_EQ(os::x11::RefreshMilliHz(241500000, 2720, 1481, false, false), 59951u);
  // Interlaced: 30 full frames a second are 60 fields, so the rate doubles. The next row is double
  // scan, where each line is drawn twice and the rate halves.
  EXPECT_EQ(os::x11::RefreshMilliHz(74250000, 2200, 1125, true, false), 60000u);
  EXPECT_EQ(os::x11::RefreshMilliHz(148500000, 2200, 1125, false, true), 30000u);
  // A zero clock or total gives 0, meaning unknown, and must not be divided by.
  EXPECT_EQ(os::x11::RefreshMilliHz(0, 2200, 1125, false, false), 0u);
  EXPECT_EQ(os::x11::RefreshMilliHz(148500000, 0, 1125, false, false), 0u);
}

std::vector<uint8_t> Bytes(std::initializer_list<int> Values) {
  std::vector<uint8_t> bytes;
  for (const int value : Values) bytes.push_back(static_cast<uint8_t>(value));
  return bytes;
}

// Format 1 is 8-bit text and 13 is little-endian UTF-16, both ending in a zero that the wire form
// leaves out. The pair D83C DFB9 is U+1F3B9, four bytes in UTF-8. Half a pair becomes U+FFFD (EF
// BF BD), and a stray last byte is dropped.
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
  // Here Wire is the input and Data the expected result, with its ending zero added. Malformed
  // UTF-8 becomes U+FFFD: one for a cut sequence or an encoded surrogate, two for C0 80. Decoding
  // C0 80 to zero would put a terminator in the middle of the text.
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
  // The 40-byte header, 256 colours of 4 bytes, and one row: two 1-byte pixels padded to 4 bytes,
  // 1068 bytes in all. The colour count in the header stays 0, which means the full 256 for 8
  // bits.
  std::vector<uint8_t> dib(40 + 256 * 4 + 4, 0);
  const uint32_t header[] = {40, 2, 1};
  std::memcpy(dib.data(), header, sizeof header);
  dib[12] = 1;  // planes
  dib[14] = 8;  // bits
  // The first pixel is not zero, so pixel data lost or shifted on the way would show in the
  // comparison.
  dib[40 + 256 * 4] = 7;
  return dib;
}

TEST(X11Clipboard, BitmapsTravelAsBmpFiles) {
  const std::vector<uint8_t> dib = PackedBitmap();
  std::vector<uint8_t> wire;
  ASSERT_TRUE(os::x11::ClipboardToWire(8, dib, wire));
  // A BMP file is the packed bitmap behind a 14-byte file header.
  ASSERT_EQ(wire.size(), dib.size() + 14);
  EXPECT_EQ(wire[0], 'B');
  EXPECT_EQ(wire[1], 'M');
  uint32_t size = 0, offset = 0;
  // The size at byte 2 and the pixel offset at byte 10 are not aligned for a 32-bit read, so they
  // are copied out. The offset is 14 + 40 + 1024 = 1078 and the size 1082.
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
  // Keeps 100 of the table's 1024 bytes. The headers are intact, so the converter must compare the
  // table's size with the bytes it was given.
  broken = std::vector<uint8_t>(wire.begin(), wire.begin() + 14 + 40 + 100);  // colour table cut
  EXPECT_FALSE(os::x11::ClipboardFromWire(8, broken, back));
  // Three bytes cannot hold even the header that the first one announces as 40 long.
  EXPECT_FALSE(os::x11::ClipboardToWire(8, Bytes({40, 0, 0}), wire));
}

}  // namespace
}  // namespace x11test
