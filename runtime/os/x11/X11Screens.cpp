/*
 * Asks an X server about its displays and input devices through blocking xcb requests, and keeps
 * no state between calls. The monitor query takes its list from RandR or falls back to one monitor
 * spanning the screen, then settles which is primary, and last clips the desktop's work area to
 * each. The other queries stand alone and read the text resources, the XInput devices or a
 * selection's owner. A request that fails yields a null reply, which each query turns into a
 * default or a shorter result, so callers get no error.
 */
#include "os/x11/X11Screens.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "os/Display.h"
#include "os/x11/X11Connection.h"
#include "os/x11/X11Reply.h"
#include "os/x11/X11Resources.h"

namespace os::x11 {

namespace {

constexpr int32_t DefaultPPI = 96;

// Costs one round trip to the server per call. The name in the reply is not null-terminated, so
// its length has to be passed along; a failed request gives an empty string.
std::string AtomName(xcb_connection_t* Connection, xcb_atom_t Atom) {
  TReply<xcb_get_atom_name_reply_t> reply(
      xcb_get_atom_name_reply(Connection, xcb_get_atom_name(Connection, Atom), nullptr));
  if (!reply) return {};
  return std::string(xcb_get_atom_name_name(reply.get()),
                     static_cast<size_t>(xcb_get_atom_name_name_length(reply.get())));
}

// The first rectangle of _NET_WORKAREA (the current desktop's in practice); empty when
// no window manager sets it.
RECT WorkArea(const TX11Connection& Connection) {
  xcb_connection_t* connection = Connection.Raw();
  const uint32_t atom = Connection.Atom(TAtom::_NET_WORKAREA);
  if (!atom) return {};
  TReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, Connection.Root(), atom, XCB_ATOM_CARDINAL, 0, 4), nullptr));
  // The four 32-bit values read below take 16 bytes; a shorter property or one of another format
  // counts as unset.
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 16) return {};
  const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
  const auto x = static_cast<int32_t>(values[0]);
  const auto y = static_cast<int32_t>(values[1]);
  // The property holds position and size, while RECT holds edges: 0, 27, 1920, 1053 becomes {0,
  // 27, 1920, 1080}.
  return {x, y, x + static_cast<int32_t>(values[2]), y + static_cast<int32_t>(values[3])};
}

// Rectangles that only touch or lie apart give the all-zero rectangle, never one with inverted
// edges.
RECT Intersection(const RECT& A, const RECT& B) {
  RECT result{std::max(A.left, B.left), std::max(A.top, B.top), std::min(A.right, B.right),
              std::min(A.bottom, B.bottom)};
  if (result.left >= result.right || result.top >= result.bottom) return {};
  return result;
}

bool IsEmpty(const RECT& R) { return R.left >= R.right || R.top >= R.bottom; }

// The refresh of the first output of a monitor that drives a mode; 0 when none does.
uint32_t MonitorRefresh(xcb_connection_t* Connection, const xcb_randr_get_screen_resources_current_reply_t* Resources,
                        const xcb_randr_output_t* Outputs, int Count) {
  // The resources request can fail although the monitors were listed; the rate is then simply
  // unknown.
  if (!Resources) return 0;
  const xcb_randr_mode_info_t* modes = xcb_randr_get_screen_resources_current_modes(Resources);
  const int modeCount = xcb_randr_get_screen_resources_current_modes_length(Resources);
  for (int i = 0; i < Count; ++i) {
    TReply<xcb_randr_get_output_info_reply_t> output(xcb_randr_get_output_info_reply(
        Connection, xcb_randr_get_output_info(Connection, Outputs[i], Resources->config_timestamp), nullptr));
    // An output without a CRTC shows nothing, so the next output of the monitor is tried.
    if (!output || !output->crtc) continue;
    TReply<xcb_randr_get_crtc_info_reply_t> crtc(xcb_randr_get_crtc_info_reply(
        Connection, xcb_randr_get_crtc_info(Connection, output->crtc, Resources->config_timestamp), nullptr));
    if (!crtc || !crtc->mode) continue;
    for (int m = 0; m < modeCount; ++m) {
      const xcb_randr_mode_info_t& mode = modes[m];
      if (mode.id != crtc->mode) continue;
      const uint32_t refresh = RefreshMilliHz(mode.dot_clock, mode.htotal, mode.vtotal,
                                              (mode.mode_flags & XCB_RANDR_MODE_FLAG_INTERLACE) != 0,
                                              (mode.mode_flags & XCB_RANDR_MODE_FLAG_DOUBLE_SCAN) != 0);
      // A mode with incomplete timing gives 0, and the search goes on with the remaining outputs.
      if (refresh) return refresh;
    }
  }
  return 0;
}

std::vector<TMonitorDesc> RandrMonitors(const TX11Connection& Connection) {
  std::vector<TMonitorDesc> monitors;
  xcb_connection_t* connection = Connection.Raw();
  // The last argument, 1, asks for active monitors only.
  TReply<xcb_randr_get_monitors_reply_t> reply(
      xcb_randr_get_monitors_reply(connection, xcb_randr_get_monitors(connection, Connection.Root(), 1), nullptr));
  if (!reply) return monitors;
  TReply<xcb_randr_get_screen_resources_current_reply_t> resources(xcb_randr_get_screen_resources_current_reply(
      connection, xcb_randr_get_screen_resources_current(connection, Connection.Root()), nullptr));
  for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
    const xcb_randr_monitor_info_t& info = *it.data;
    TMonitorDesc monitor;
    // The 16-bit fields are widened to int before the addition, so the right and bottom edges
    // cannot overflow.
    monitor.Bounds = {info.x, info.y, info.x + info.width, info.y + info.height};
    monitor.WidthMM = static_cast<int32_t>(info.width_in_millimeters);
    monitor.HeightMM = static_cast<int32_t>(info.height_in_millimeters);
    monitor.Primary = info.primary != 0;
    monitor.Name = AtomName(connection, info.name);
    // A rate of 0 is not stored, which leaves the field at the value TMonitorDesc starts with.
    if (const uint32_t refresh = MonitorRefresh(connection, resources.get(), xcb_randr_monitor_info_outputs(&info),
                                                xcb_randr_monitor_info_outputs_length(&info)))
      monitor.RefreshMilliHz = refresh;
    monitors.push_back(monitor);
  }
  return monitors;
}

}  // namespace

// Divides the pixel clock by the pixels of a whole frame, blanking included, in 64 bits because
// the clock times 1000 exceeds 32. A clock of 148500000 with totals 2200 × 1125 gives 60000, that
// is 60 Hz. Adding half the divisor rounds to the nearest. Double scan sends each line twice and
// halves the rate; interlacing counts fields, two to a frame, and doubles it.
uint32_t RefreshMilliHz(uint32_t DotClock, uint32_t HTotal, uint32_t VTotal, bool Interlaced, bool DoubleScan) {
  uint64_t lines = static_cast<uint64_t>(HTotal) * VTotal;
  if (DoubleScan) lines *= 2;
  if (!DotClock || !lines) return 0;
  uint64_t milliHz = (static_cast<uint64_t>(DotClock) * 1000 + lines / 2) / lines;
  if (Interlaced) milliHz *= 2;
  return static_cast<uint32_t>(std::min<uint64_t>(milliHz, UINT32_MAX));
}

std::vector<TMonitorDesc> QueryMonitors(const TX11Connection& Connection) {
  std::vector<TMonitorDesc> monitors;
  if (Connection.HasRandr()) monitors = RandrMonitors(Connection);
  // Also covers a failed RandR request. From here on the list has at least one entry, which the
  // front() call below relies on.
  if (monitors.empty()) {
    TMonitorDesc screen;
    screen.Bounds = {0, 0, Connection.ScreenWidth(), Connection.ScreenHeight()};
    screen.WidthMM = Connection.ScreenWidthMm();
    screen.HeightMM = Connection.ScreenHeightMm();
    screen.Primary = true;
    screen.Name = "screen";
    monitors.push_back(screen);
  }
  if (std::none_of(monitors.begin(), monitors.end(), [](const TMonitorDesc& m) { return m.Primary; }))
    monitors.front().Primary = true;
  // Stable, so the monitors after the primary keep the order in which the server listed them.
  std::stable_partition(monitors.begin(), monitors.end(), [](const TMonitorDesc& m) { return m.Primary; });
  const RECT work = WorkArea(Connection);
  for (TMonitorDesc& monitor : monitors) {
    // The work area is one rectangle for the whole desktop, so each monitor takes its share: with
    // {0, 27, 3840, 1080}, a monitor at {1920, 0, 3840, 1080} gets {1920, 27, 3840, 1080}.
    monitor.Work = IsEmpty(work) ? monitor.Bounds : Intersection(monitor.Bounds, work);
    // A monitor that the work area misses entirely would otherwise be left with no usable space.
    if (IsEmpty(monitor.Work)) monitor.Work = monitor.Bounds;
  }
  return monitors;
}

int32_t QueryLogicalPPI(const TX11Connection& Connection) {
  xcb_connection_t* connection = Connection.Raw();
  // The length is counted in 32-bit units, so up to 4 MiB of resource text is read.
  TReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      connection,
      xcb_get_property(connection, 0, Connection.Root(), XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1 << 20),
      nullptr));
  if (!reply) return DefaultPPI;
  // The view points into the reply, which must stay alive until the text has been parsed.
  const std::string_view resources(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                   static_cast<size_t>(xcb_get_property_value_length(reply.get())));
  const int32_t dpi = XftDpiOf(resources);
  return dpi ? dpi : DefaultPPI;
}

TTouchDevices QueryTouchDevices(const TX11Connection& Connection) {
  TTouchDevices found;
  if (!Connection.HasXInputTouch()) return found;
  xcb_connection_t* connection = Connection.Raw();
  TReply<xcb_input_xi_query_device_reply_t> reply(xcb_input_xi_query_device_reply(
      connection, xcb_input_xi_query_device(connection, XCB_INPUT_DEVICE_ALL), nullptr));
  if (!reply) return found;
  for (auto device = xcb_input_xi_query_device_infos_iterator(reply.get()); device.rem;
       xcb_input_xi_device_info_next(&device))
    for (auto info = xcb_input_xi_device_info_classes_iterator(device.data); info.rem;
         xcb_input_device_class_next(&info)) {
      if (info.data->type != XCB_INPUT_DEVICE_CLASS_TYPE_TOUCH) continue;
      const auto* touch = reinterpret_cast<const xcb_input_touch_class_t*>(info.data);
      // A touch screen; a touch pad (dependent mode) moves the pointer instead.
      if (touch->mode != XCB_INPUT_TOUCH_MODE_DIRECT) continue;
      // Results merge over all touch screens: the flags accumulate, and the contact count is the
      // largest of any one device, not the sum.
      found.Digitizer |= NID_INTEGRATED_TOUCH | NID_READY | (touch->num_touches > 1 ? NID_MULTI_INPUT : 0);
      found.MaximumTouches = std::max<int32_t>(found.MaximumTouches, touch->num_touches);
    }
  return found;
}

std::vector<TPenDevice> QueryPenDevices(const TX11Connection& Connection) {
  std::vector<TPenDevice> found;
  if (!Connection.XInputOpcode()) return found;
  xcb_connection_t* connection = Connection.Raw();
  const uint32_t pressure = Connection.InternAtom("Abs Pressure");
  TReply<xcb_input_xi_query_device_reply_t> reply(xcb_input_xi_query_device_reply(
      connection, xcb_input_xi_query_device(connection, XCB_INPUT_DEVICE_ALL), nullptr));
  if (!reply) return found;
  for (auto device = xcb_input_xi_query_device_infos_iterator(reply.get()); device.rem;
       xcb_input_xi_device_info_next(&device)) {
    // Master pointers are skipped; only the slave devices attached to them or floating are looked
    // at below by name.
    if (device.data->type != XCB_INPUT_DEVICE_TYPE_SLAVE_POINTER) continue;
    if (!IsPenDeviceName(xcb_input_xi_device_info_name(device.data),
                         static_cast<size_t>(xcb_input_xi_device_info_name_length(device.data))))
      continue;
    TPenDevice pen;
    pen.Id = device.data->deviceid;
    for (auto info = xcb_input_xi_device_info_classes_iterator(device.data); info.rem;
         xcb_input_device_class_next(&info)) {
      if (info.data->type != XCB_INPUT_DEVICE_CLASS_TYPE_VALUATOR) continue;
      const auto* valuator = reinterpret_cast<const xcb_input_valuator_class_t*>(info.data);
      // Without a pressure atom no valuator matches, yet the pen is still reported, with the axis
      // and range TPenDevice starts with.
      if (!pressure || valuator->label != pressure) continue;
      pen.Axis = valuator->number;
      // XInput sends these limits as 32.32 fixed point, the fraction in units of 1/2^32: integral
      // 2 with frac 2147483648 is 2.5.
      pen.Min = valuator->min.integral + valuator->min.frac / 4294967296.0;
      pen.Max = valuator->max.integral + valuator->max.frac / 4294967296.0;
    }
    found.push_back(pen);
  }
  return found;
}

bool QueryComposition(const TX11Connection& Connection) {
  // Each screen has its own selection, _NET_WM_CM_S0 for screen 0.
  const uint32_t selection = Connection.InternAtom("_NET_WM_CM_S" + std::to_string(Connection.ScreenNumber()));
  if (!selection) return false;
  xcb_connection_t* connection = Connection.Raw();
  TReply<xcb_get_selection_owner_reply_t> reply(
      xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr));
  // Having an owner is the whole test; a failed request counts as no compositing manager.
  return reply && reply->owner != XCB_WINDOW_NONE;
}

}  // namespace os::x11
