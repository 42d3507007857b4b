/*
 * Turns raw X events into backend events, appending none or one to Out for each call of
 * TranslateEvent. An interceptor in the context may take an event first; the rest go by type to
 * the helpers or are translated in place. What must last between events lives in TX11EventContext:
 * the keyboard, the fingers that are down and the last pen event. Events have to be passed in the
 * order they arrived, since the server reports a pen both through XInput and as a core pointer
 * event: Pen notes what it saw, and CopiesPen uses that note to drop the core copy.
 */
#include "os/x11/X11Events.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "os/Debug.h"
#include "os/Input.h"
#include "os/Utf.h"
#include "os/x11/X11Keyboard.h"

namespace os::x11 {

namespace {

using TKind = TBackendEvent::TKind;

constexpr int32_t WheelNotch = WHEEL_DELTA;

// X buttons 1..9: the system's button (0 none), or a wheel notch (vertical or not, sign).
struct TButtonMeaning {
  uint32_t Button;
  int32_t Wheel;
  bool Horizontal;
};
// Indexed by the X button number, so the order of the rows matters and the unused row 0 has to
// stay.
constexpr TButtonMeaning ButtonMeanings[] = {
    {0, 0, false},            // 0: none
    {1, 0, false},            // 1: left
    {2, 0, false},            // 2: middle
    {3, 0, false},            // 3: right
    {0, WheelNotch, false},   // 4: wheel away from the user
    {0, -WheelNotch, false},  // 5: wheel towards the user
    {0, -WheelNotch, true},   // 6: tilt left
    {0, WheelNotch, true},    // 7: tilt right
    {4, 0, false},            // 8: back (X1)
    {5, 0, false},            // 9: forward (X2)
};

TButtonMeaning MeaningOf(uint8_t Button) {
  // Buttons above 9 mean nothing here, and the callers then give no event.
  return Button < std::size(ButtonMeanings) ? ButtonMeanings[Button] : TButtonMeaning{0, 0, false};
}

// Right and bottom lie just outside: x 10 with width 5 gives 10 to 15.
RECT RectOf(int32_t X, int32_t Y, int32_t Width, int32_t Height) { return {X, Y, X + Width, Y + Height}; }

// Hundredths of a pixel from 16.16 fixed point.
int32_t Hundredths(int32_t Fixed) { return static_cast<int32_t>((static_cast<int64_t>(Fixed) * 100) / 65536); }

// Writes no terminator, so Text must be zeroed beforehand; the few bytes of one character leave
// room for the zero.
void PutUtf8(char32_t Code, char (&Text)[16]) {
  const std::string utf8 = Utf8Of(Code);
  std::copy(utf8.begin(), utf8.end(), Text);
}

TBackendEvent Stamped(TKind Kind, uint32_t Window, const TX11EventContext& Context) {
  TBackendEvent event;
  event.Kind = Kind;
  event.Window = Window;
  // The time comes from the caller's clock, not from the X event, and is 0 without a clock.
  event.Time = Context.Now ? Context.Now() : 0;
  return event;
}

// X and Y are relative to the event's window, RootX and RootY to the whole screen.
void Pointer(TBackendEvent& Event, int32_t X, int32_t Y, int32_t RootX, int32_t RootY) {
  Event.X = X;
  Event.Y = Y;
  Event.ScreenX = RootX;
  Event.ScreenY = RootY;
}

// The modifier keys of an event's state; Alt is Mod1, as on every keymap a server ships.
uint8_t Held(uint16_t State) {
  // ModKnown is set even with no key held, so that state differs from a Modifiers field that
  // nobody filled in.
  uint8_t held = ModKnown;
  if (State & XCB_MOD_MASK_SHIFT) held |= ModShift;
  if (State & XCB_MOD_MASK_CONTROL) held |= ModControl;
  if (State & XCB_MOD_MASK_1) held |= ModAlt;
  return held;
}

void Key(const xcb_key_press_event_t& Key, bool Down, TX11EventContext& Context, std::vector<TBackendEvent>& Out) {
  if (!Context.Keyboard) return;
  // The keyboard is told of each press and release, even one that gives no event below.
  const TKeyStroke stroke = Down ? Context.Keyboard->Press(Key.detail) : Context.Keyboard->Release(Key.detail);
  TBackendEvent event = Stamped(Down ? TKind::KeyDown : TKind::KeyUp, Key.event, Context);
  Pointer(event, Key.event_x, Key.event_y, Key.root_x, Key.root_y);
  event.VirtualKey = stroke.VirtualKey;
  // Bit 8 carries the extended mark: code 0x1D becomes 0x11D when extended.
  event.ScanCode = stroke.Scan.Code | (stroke.Scan.Extended ? 0x100u : 0u);
  event.Repeat = stroke.Repeat;
  if (Down && stroke.Text) PutUtf8(stroke.Text, event.Text);
  // A key with neither a virtual key nor text has nothing to tell and is dropped.
  if (event.VirtualKey || event.Text[0]) Out.push_back(event);
}

void Touch(const xcb_input_touch_begin_event_t& Touch, TX11EventContext& Context, std::vector<TBackendEvent>& Out) {
  auto& down = Context.TouchesDown;
  uint32_t flags = 0;
  switch (Touch.event_type) {
    case XCB_INPUT_TOUCH_BEGIN:
      // A finger becomes primary only when no other is down. If A lands, then B, and A lifts, B
      // does not take over, and a finger C landing beside B is not primary either; the next one to
      // land after all have lifted is.
      if (down.empty()) {
        Context.PrimaryTouch = Touch.detail;
        Context.HasPrimaryTouch = true;
      }
      if (std::find(down.begin(), down.end(), Touch.detail) == down.end()) down.push_back(Touch.detail);
      flags = TOUCHEVENTF_DOWN | TOUCHEVENTF_INRANGE;
      break;
    case XCB_INPUT_TOUCH_UPDATE: flags = TOUCHEVENTF_MOVE | TOUCHEVENTF_INRANGE; break;
    case XCB_INPUT_TOUCH_END: flags = TOUCHEVENTF_UP; break;
    // TranslateEvent passes on every XInput event that is no motion or button, so other kinds end
    // here.
    default: return;
  }
  // Done before the finger is forgotten below, so the up event of the primary finger still carries
  // the flag.
  if (Context.HasPrimaryTouch && Context.PrimaryTouch == Touch.detail) flags |= TOUCHEVENTF_PRIMARY;
  if (Touch.event_type == XCB_INPUT_TOUCH_END) {
    down.erase(std::remove(down.begin(), down.end(), Touch.detail), down.end());
    if (Context.HasPrimaryTouch && Context.PrimaryTouch == Touch.detail) Context.HasPrimaryTouch = false;
  }
  TBackendEvent event = Stamped(TKind::Touch, Touch.event, Context);
  // XInput positions are 16.16 fixed point; the shift leaves whole pixels. TouchX and TouchY keep
  // the fraction as hundredths of a screen pixel: 100.5 arrives as 0x648000 and becomes 10050.
  Pointer(event, Touch.event_x >> 16, Touch.event_y >> 16, Touch.root_x >> 16, Touch.root_y >> 16);
  event.TouchId = Touch.detail;
  event.TouchFlags = flags;
  event.TouchX = Hundredths(Touch.root_x);
  event.TouchY = Hundredths(Touch.root_y);
  Out.push_back(event);
}

// The value of valuator Axis in a device event, false when the event does not carry it or
// is shorter than its counts say.
bool AxisValue(const xcb_input_button_press_event_t& Event, int32_t Axis, double& Value) {
  // valuators_len counts 32-bit mask words, so a length of 2 covers the axes 0 to 63.
  if (Axis < 0 || Axis >= Event.valuators_len * 32) return false;
  // Past the fixed part xcb keeps what the length counts (4 bytes of it hold the full sequence).
  const size_t after = size_t{36} + size_t{Event.length} * 4;
  const size_t masks = (size_t{Event.buttons_len} + Event.valuators_len) * 4;
  // The masks must lie within the event before their bits are read.
  if (after < sizeof Event + masks) return false;
  const uint32_t* mask = xcb_input_button_press_valuator_mask(&Event);
  // Values are stored only for the axes whose bit is set, so the place of a value is the number of
  // set bits below its own. With the mask 1101 in binary, axis 3 has bits 0 and 2 below it and is
  // at index 2.
  size_t index = 0;
  for (int32_t bit = 0; bit < Axis; ++bit)
    if (mask[bit / 32] & (1u << (bit % 32))) ++index;
  if (!(mask[Axis / 32] & (1u << (Axis % 32)))) return false;
  // Now that the index is known, the value itself is held against the length too: index 2 needs 3
  // values of 8 bytes behind the masks.
  if (after < sizeof Event + masks + (index + 1) * sizeof(xcb_input_fp3232_t)) return false;
  const xcb_input_fp3232_t v = xcb_input_button_press_axisvalues(&Event)[index];
  // 32.32 fixed point: integral 1 with frac 2147483648 is 1.5.
  Value = v.integral + v.frac / 4294967296.0;
  return true;
}

// Motion and buttons of a pen, as the pointer events the server also makes of them, marked.
void Pen(const xcb_input_button_press_event_t& Event, TX11EventContext& Context, std::vector<TBackendEvent>& Out) {
  // A pen may show as the source of the event or as the device that delivers it, so both ids are
  // compared.
  const auto pen = std::find_if(Context.Pens.begin(), Context.Pens.end(),
                                [&](const TPenDevice& d) { return d.Id == Event.sourceid || d.Id == Event.deviceid; });
  if (pen == Context.Pens.end()) return;
  double value = 0;
  // An event need not carry the pressure axis; the last known pressure then stays in force.
  if (AxisValue(Event, pen->Axis, value)) Context.LastPen.Pressure = PenPressure(value, pen->Min, pen->Max);
  TBackendEvent event = Stamped(TKind::None, Event.event, Context);
  Pointer(event, Event.event_x >> 16, Event.event_y >> 16, Event.root_x >> 16, Event.root_y >> 16);
  event.Modifiers = Held(static_cast<uint16_t>(Event.mods.effective));
  event.Pen = true;
  event.Pressure = Context.LastPen.Pressure;
  // The type the core copy of this event will have, for CopiesPen to compare.
  uint8_t core = XCB_MOTION_NOTIFY;
  if (Event.event_type == XCB_INPUT_MOTION) {
    event.Kind = TKind::PointerMove;
  } else {
    const bool press = Event.event_type == XCB_INPUT_BUTTON_PRESS;
    core = press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE;
    // Capped before narrowing, since a plain cast would turn button 257 into button 1.
    const TButtonMeaning meaning = MeaningOf(static_cast<uint8_t>(std::min<uint32_t>(Event.detail, 255)));
    // A wheel notch counts once, at the press, and goes out as an ordinary wheel event without the
    // pen mark. Its release has no button meaning, so Kind stays None.
    if (meaning.Wheel && press) {
      event.Kind = TKind::Wheel;
      event.Delta = meaning.Wheel;
      event.Horizontal = meaning.Horizontal;
      event.Pen = false, event.Pressure = 0;
    } else if (meaning.Button) {
      event.Kind = press ? TKind::ButtonDown : TKind::ButtonUp;
      event.Button = meaning.Button;
    }
  }
  // Noted even when no event goes out, so that the core copy of a wheel release or an unknown
  // button is dropped as well.
  auto& last = Context.LastPen;
  last.Valid = true, last.CoreType = core, last.Time = Event.time;
  // Core events hold whole 16-bit coordinates, so the fraction is cut off to make the two
  // comparable.
  last.RootX = static_cast<int16_t>(Event.root_x >> 16), last.RootY = static_cast<int16_t>(Event.root_y >> 16);
  if (event.Kind != TKind::None) Out.push_back(event);
}

// A core pointer event that copies the pen event just given.
bool CopiesPen(uint8_t Type, uint32_t Time, int16_t RootX, int16_t RootY, TX11EventContext& Context) {
  auto& last = Context.LastPen;
  if (!last.Valid || last.CoreType != Type || last.Time != Time || last.RootX != RootX || last.RootY != RootY)
    return false;
  // One note drops one core event; a second one that looks the same passes as real input.
  last.Valid = false;
  return true;
}

void Extension(const xcb_generic_event_t& Event, uint8_t Type, TX11EventContext& Context,
               std::vector<TBackendEvent>& Out) {
  // Extensions get their event numbers from the server at run time, so they cannot be cases of the
  // switch. A base of 0 means that the extension is absent and must not match.
  if (Context.XkbEventBase && Type == Context.XkbEventBase) {
    if (Context.Keyboard) Context.Keyboard->Handle(reinterpret_cast<const TXEvent&>(Event));
    return;
  }
  const bool randr = Context.RandrEventBase && (Type == Context.RandrEventBase + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                                                Type == Context.RandrEventBase + XCB_RANDR_NOTIFY);
  const bool owner = Context.XFixesEventBase && Type == Context.XFixesEventBase + XCB_XFIXES_SELECTION_NOTIFY;
  // Changes of the screens and of a watched selection's owner are both reported as a change of the
  // display, on the root window.
  if (randr || owner) Out.push_back(Stamped(TKind::DisplayChange, Context.Root, Context));
}

}  // namespace

bool IsPenDeviceName(const char* Name, size_t Length) {
  std::string name(Name, Length);
  // Lowers ASCII letters alone, so the result does not depend on the locale.
  std::transform(name.begin(), name.end(), name.begin(),
                 [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  for (const char* word : {"stylus", "eraser", "pen"}) {
    // Goes on behind a failed match: in "open pen" the hit at 1 has a letter before it, and the
    // one at 5 counts. A digit does not belong to the word, so "pen2" matches.
    for (size_t at = name.find(word); at != std::string::npos; at = name.find(word, at + 1)) {
      // A word of its own, not the inside of another ("open", "pending").
      const size_t end = at + std::strlen(word);
      const auto letter = [&](size_t i) { return name[i] >= 'a' && name[i] <= 'z'; };
      if ((at == 0 || !letter(at - 1)) && (end == name.size() || !letter(end))) return true;
    }
  }
  return false;
}

void TranslateEvent(const TXEvent& XEvent, TX11EventContext& Context, std::vector<TBackendEvent>& Out) {
  // Runs before anything else; when it answers true the event leaves no trace here, neither in Out
  // nor in the context.
  if (Context.Intercept && Context.Intercept(XEvent)) return;
  const auto& Event = reinterpret_cast<const xcb_generic_event_t&>(XEvent);
  const uint8_t type = Event.response_type & 0x7F;
  const bool synthetic = (Event.response_type & 0x80) != 0;
  switch (type) {
    // Type 0 is no event but the failure of an earlier request that was not checked. It is logged
    // and the loop goes on.
    case 0: {
      const auto& error = reinterpret_cast<const xcb_generic_error_t&>(Event);
      OutputDebugStringA(("X11: request " + std::to_string(error.major_code) + "." + std::to_string(error.minor_code) +
                          " failed with error " + std::to_string(error.error_code))
                             .c_str());
      break;
    }
    case XCB_MOTION_NOTIFY: {
      const auto& motion = reinterpret_cast<const xcb_motion_notify_event_t&>(Event);
      if (CopiesPen(type, motion.time, motion.root_x, motion.root_y, Context)) break;
      TBackendEvent event = Stamped(TKind::PointerMove, motion.event, Context);
      Pointer(event, motion.event_x, motion.event_y, motion.root_x, motion.root_y);
      event.Modifiers = Held(motion.state);
      Out.push_back(event);
      break;
    }
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY: {
      // Enter and leave events share one layout, so one cast serves both.
      const auto& crossing = reinterpret_cast<const xcb_enter_notify_event_t&>(Event);
      // Grabs starting and ending also make crossings, though the pointer has not moved.
      if (crossing.mode != XCB_NOTIFY_MODE_NORMAL) break;
      // Going into a child window is not leaving: the pointer is still inside this one.
      if (type == XCB_LEAVE_NOTIFY && crossing.detail == XCB_NOTIFY_DETAIL_INFERIOR) break;
      TBackendEvent event =
          Stamped(type == XCB_ENTER_NOTIFY ? TKind::PointerMove : TKind::PointerLeave, crossing.event, Context);
      Pointer(event, crossing.event_x, crossing.event_y, crossing.root_x, crossing.root_y);
      event.Modifiers = Held(crossing.state);
      Out.push_back(event);
      break;
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
      const auto& button = reinterpret_cast<const xcb_button_press_event_t&>(Event);
      // Asked before the meaning is looked up, so a button or notch that Pen has handled is not
      // given twice.
      if (CopiesPen(type, button.time, button.root_x, button.root_y, Context)) break;
      const TButtonMeaning meaning = MeaningOf(button.detail);
      TBackendEvent event = Stamped(TKind::None, button.event, Context);
      Pointer(event, button.event_x, button.event_y, button.root_x, button.root_y);
      event.Modifiers = Held(button.state);
      if (meaning.Wheel) {
        if (type == XCB_BUTTON_RELEASE) break;  // a notch is one press and its release
        event.Kind = TKind::Wheel;
        event.Delta = meaning.Wheel;
        event.Horizontal = meaning.Horizontal;
      } else if (meaning.Button) {
        event.Kind = type == XCB_BUTTON_PRESS ? TKind::ButtonDown : TKind::ButtonUp;
        event.Button = meaning.Button;
      } else {
        break;
      }
      Out.push_back(event);
      break;
    }
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
      Key(reinterpret_cast<const xcb_key_press_event_t&>(Event), type == XCB_KEY_PRESS, Context, Out);
      break;
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT: {
      const auto& focus = reinterpret_cast<const xcb_focus_in_event_t&>(Event);
      // Keyboard grabs and the pointer-root dance are no change of the focus window.
      if (focus.mode == XCB_NOTIFY_MODE_GRAB || focus.mode == XCB_NOTIFY_MODE_UNGRAB ||
          focus.detail == XCB_NOTIFY_DETAIL_POINTER || focus.detail == XCB_NOTIFY_DETAIL_POINTER_ROOT ||
          focus.detail == XCB_NOTIFY_DETAIL_NONE)
        break;
      Out.push_back(Stamped(type == XCB_FOCUS_IN ? TKind::FocusIn : TKind::FocusOut, focus.event, Context));
      break;
    }
    case XCB_EXPOSE: {
      const auto& expose = reinterpret_cast<const xcb_expose_event_t&>(Event);
      TBackendEvent event = Stamped(TKind::Expose, expose.window, Context);
      event.Rect = RectOf(expose.x, expose.y, expose.width, expose.height);
      Out.push_back(event);
      break;
    }
    case XCB_CONFIGURE_NOTIFY: {
      const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(Event);
      if (configure.event != configure.window) break;  // a child's, seen through its parent
      TBackendEvent event = Stamped(TKind::Configure, configure.window, Context);
      POINT position{configure.x, configure.y};
      // Synthetic ones come from the window manager in screen coordinates already.
      if (!synthetic && Context.FramedPosition) Context.FramedPosition(configure.window, position);
      event.Rect = RectOf(position.x, position.y, configure.width, configure.height);
      Out.push_back(event);
      break;
    }
    case XCB_CLIENT_MESSAGE: {
      const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(Event);
      // Atoms that were not interned are 0, so WmProtocols is tested for itself as well; otherwise
      // a message of type 0 could match.
      if (message.format == 32 && message.type == Context.WmProtocols && Context.WmProtocols &&
          message.data.data32[0] == Context.WmDeleteWindow)
        Out.push_back(Stamped(TKind::CloseRequest, message.window, Context));
      break;
    }
    case XCB_PROPERTY_NOTIFY: {
      const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(Event);
      // The resource manager property holds desktop settings such as the font resolution, and the
      // work area moves when panels do, so both call for measuring the display again.
      if (property.window == Context.Root &&
          (property.atom == XCB_ATOM_RESOURCE_MANAGER || (Context.NetWorkarea && property.atom == Context.NetWorkarea)))
        Out.push_back(Stamped(TKind::DisplayChange, Context.Root, Context));
      break;
    }
    case XCB_GE_GENERIC: {
      const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(Event);
      // Generic events are shared by extensions and told apart by the opcode; the event_type
      // numbers below have this meaning for XInput alone.
      if (!Context.XInputOpcode || generic.extension != Context.XInputOpcode) break;
      if (generic.event_type == XCB_INPUT_MOTION || generic.event_type == XCB_INPUT_BUTTON_PRESS ||
          generic.event_type == XCB_INPUT_BUTTON_RELEASE)
        Pen(reinterpret_cast<const xcb_input_button_press_event_t&>(Event), Context, Out);
      else
        Touch(reinterpret_cast<const xcb_input_touch_begin_event_t&>(Event), Context, Out);
      break;
    }
    default: Extension(Event, type, Context, Out); break;
  }
}

}  // namespace os::x11
