/*
 * Opens the connection to an X server and gathers once what callers need to know of it: the
 * screen, a fixed set of atoms, a 32-bit visual with alpha and the usable extensions. Open runs
 * these steps in order and hands out an object only if the connection still works at the end.
 * After that most accessors just return stored results, while InternAtom asks the server on every
 * call. A missing visual or extension does not make Open fail; it leaves a zero or false for
 * callers to test.
 */
#include "os/x11/X11Connection.h"

#include <xcb/randr.h>
#include <xcb/render.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include "os/Debug.h"
#include "os/x11/X11Reply.h"

namespace os::x11 {

namespace {

// Entries must stand in the order of TAtom's enumerators, since Atom uses the enumerator as the
// index. The assertion below catches a differing count but not a swapped pair.
constexpr const char* AtomNames[] = {
    "WM_PROTOCOLS",
    "WM_DELETE_WINDOW",
    "WM_TAKE_FOCUS",
    "_NET_WM_NAME",
    "UTF8_STRING",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_POPUP_MENU",
    "_NET_WM_WINDOW_TYPE_UTILITY",
    "_NET_WM_STATE",
    "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WORKAREA",
    "_NET_ACTIVE_WINDOW",
    "_NET_WM_WINDOW_OPACITY",
    "_MOTIF_WM_HINTS",
    "_XEMBED",
    "_XEMBED_INFO",
    "CLIPBOARD",
    "TARGETS",
    "TEXT",
    "TERNION_SELECTION",
    "TERNION_WAKE",
};
static_assert(std::size(AtomNames) == static_cast<size_t>(TAtom::Count));

void Say(const std::string& text) { OutputDebugStringA(("X11: " + text).c_str()); }

}  // namespace

struct TX11Connection::Impl {
  xcb_connection_t* Connection = nullptr;
  xcb_screen_t* Screen = nullptr;
  int ScreenNumber = 0;
  // Zero, here and in the colormap, when the screen has no suitable visual.
  uint32_t ArgbVisual = 0;
  uint32_t ArgbColormap = 0;
  std::array<uint32_t, static_cast<size_t>(TAtom::Count)> Atoms{};
  bool Shm = false;
  bool Render = false;
  bool Randr = false;
  // Stays zero unless the server speaks XInput 2. Its events arrive as generic events told apart
  // by this opcode, so no event base is kept for it.
  uint8_t XInputOpcode = 0;
  bool XInputTouch = false;
  uint8_t RandrEventBase = 0;
  uint8_t XFixesEventBase = 0;

  // Also runs when Open gives up halfway: xcb requires a connection that failed to be disconnected
  // too.
  ~Impl() {
    if (Connection) xcb_disconnect(Connection);
  }

  void InternAll() {
    // All requests are sent before the first reply is awaited, so the 22 names cost about one
    // round trip instead of 22.
    std::array<xcb_intern_atom_cookie_t, std::size(AtomNames)> cookies{};
    for (size_t i = 0; i < cookies.size(); ++i)
      cookies[i] = xcb_intern_atom(Connection, 0, static_cast<uint16_t>(std::strlen(AtomNames[i])), AtomNames[i]);
    for (size_t i = 0; i < cookies.size(); ++i) {
      TReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(Connection, cookies[i], nullptr));
      // A failed request leaves atom 0, which is the value for no atom.
      Atoms[i] = reply ? reply->atom : 0;
    }
  }

  void FindArgbVisual() {
    for (auto depths = xcb_screen_allowed_depths_iterator(Screen); depths.rem; xcb_depth_next(&depths)) {
      if (depths.data->depth != 32) continue;
      for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals)) {
        const xcb_visualtype_t* visual = visuals.data;
        // Eight bits each for red, green and blue leave the top eight of the 32 for alpha. The
        // first match is taken.
        if (visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR && visual->red_mask == 0xFF0000 &&
            visual->green_mask == 0x00FF00 && visual->blue_mask == 0x0000FF) {
          ArgbVisual = visual->visual_id;
          ArgbColormap = xcb_generate_id(Connection);
          // A window whose visual differs from its parent's needs a colormap made for that visual,
          // or the server rejects it. The server frees the colormap on disconnect.
          xcb_create_colormap(Connection, XCB_COLORMAP_ALLOC_NONE, ArgbColormap, Screen->root, ArgbVisual);
          return;
        }
      }
    }
  }

  void QueryExtensions() {
    // Extension data belongs to xcb's cache and must not be freed, unlike the version replies,
    // which TReply holds.
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(Connection, &xcb_shm_id);
    if (shm && shm->present) {
      TReply<xcb_shm_query_version_reply_t> version(
          xcb_shm_query_version_reply(Connection, xcb_shm_query_version(Connection), nullptr));
      // Segments are passed as file descriptors (1.2), which works across IPC namespaces.
      Shm = version && (version->major_version > 1 || version->minor_version >= 2);
    }
    const xcb_query_extension_reply_t* render = xcb_get_extension_data(Connection, &xcb_render_id);
    if (render && render->present) {
      TReply<xcb_render_query_version_reply_t> version(
          xcb_render_query_version_reply(Connection, xcb_render_query_version(Connection, 0, 11), nullptr));
      // Accepts 0.5 and later: 0.4 fails, 0.11 passes on the minor number and 1.0 on the major
      // one.
      Render = version && (version->major_version > 0 || version->minor_version >= 5);
    }
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(Connection, &xcb_randr_id);
    if (randr && randr->present) {
      TReply<xcb_randr_query_version_reply_t> version(
          xcb_randr_query_version_reply(Connection, xcb_randr_query_version(Connection, 1, 5), nullptr));
      Randr = version && (version->major_version > 1 || version->minor_version >= 2);
      // Stored whenever the extension is present, even if its version leaves Randr false, so
      // HasRandr is the test for use.
      RandrEventBase = randr->first_event;
    }
    const xcb_query_extension_reply_t* input = xcb_get_extension_data(Connection, &xcb_input_id);
    if (input && input->present) {
      // The version sent tells the server what this client understands; touch events came with
      // 2.2, so asking for less would rule them out.
      TReply<xcb_input_xi_query_version_reply_t> version(
          xcb_input_xi_query_version_reply(Connection, xcb_input_xi_query_version(Connection, 2, 2), nullptr));
      if (version && version->major_version >= 2) {
        XInputOpcode = input->major_opcode;
        // A server at 2.0 or 2.1 keeps its opcode but reports no touch.
        XInputTouch = version->major_version > 2 || version->minor_version >= 2;
      }
    }
    const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(Connection, &xcb_xfixes_id);
    if (fixes && fixes->present) {
      TReply<xcb_xfixes_query_version_reply_t> version(
          xcb_xfixes_query_version_reply(Connection, xcb_xfixes_query_version(Connection, 5, 0), nullptr));
      // Server and client must agree on a version before other XFixes requests are made, so the
      // query matters beyond its answer.
      if (version && version->major_version >= 1) XFixesEventBase = fixes->first_event;
    }
  }
};

TX11Connection::TX11Connection() : FImpl(std::make_unique<Impl>()) {}
// Defined here because destroying the pointer needs the complete Impl.
TX11Connection::~TX11Connection() = default;

// Display wins over the environment. An empty string counts as not set, whichever of the two it
// came from.
std::unique_ptr<TX11Connection> TX11Connection::Open(const char* Display) {
  const char* name = Display ? Display : std::getenv("DISPLAY");
  if (!name || !*name) {
    Say("DISPLAY is not set; no X server to reach");
    return nullptr;
  }
  std::unique_ptr<TX11Connection> result(new TX11Connection());
  Impl& impl = *result->FImpl;
  impl.Connection = xcb_connect(name, &impl.ScreenNumber);
  // xcb_connect returns a connection object even when it fails, so the error has to be asked for
  // rather than a null tested.
  if (const int error = xcb_connection_has_error(impl.Connection)) {
    Say("cannot reach the X server at \"" + std::string(name) + "\" (xcb error " + std::to_string(error) + ")");
    return nullptr;
  }
  const xcb_setup_t* setup = xcb_get_setup(impl.Connection);
  auto screens = xcb_setup_roots_iterator(setup);
  // The number comes from the display name: ":0.1" gives 1 and steps once. The test on rem stops
  // the walk when the server has fewer screens.
  for (int i = 0; i < impl.ScreenNumber && screens.rem; ++i) xcb_screen_next(&screens);
  if (!screens.rem) {
    Say("the X server at \"" + std::string(name) + "\" has no screen " + std::to_string(impl.ScreenNumber));
    return nullptr;
  }
  impl.Screen = screens.data;
  impl.InternAll();
  impl.FindArgbVisual();
  impl.QueryExtensions();
  // On a broken connection the steps above only get null replies and would leave zeros and false
  // flags behind, so the loss is caught here once for all of them.
  if (xcb_connection_has_error(impl.Connection)) {
    Say("the X server at \"" + std::string(name) + "\" closed the connection while it was set up");
    return nullptr;
  }
  return result;
}

// The connection stays owned by this object; callers must not disconnect it.
xcb_connection_t* TX11Connection::Raw() const { return FImpl->Connection; }
int TX11Connection::FileDescriptor() const { return xcb_get_file_descriptor(FImpl->Connection); }
// An xcb connection does not recover from an error, so once true this stays true.
bool TX11Connection::Broken() const { return xcb_connection_has_error(FImpl->Connection) != 0; }
int TX11Connection::ScreenNumber() const { return FImpl->ScreenNumber; }
xcb_screen_t* TX11Connection::Screen() const { return FImpl->Screen; }
uint32_t TX11Connection::Root() const { return FImpl->Screen->root; }
uint32_t TX11Connection::RootVisual() const { return FImpl->Screen->root_visual; }
uint8_t TX11Connection::RootDepth() const { return FImpl->Screen->root_depth; }
uint32_t TX11Connection::DefaultColormap() const { return FImpl->Screen->default_colormap; }
// The sizes come from the data sent when the connection was set up, and do not follow a later
// change of resolution.
int32_t TX11Connection::ScreenWidth() const { return FImpl->Screen->width_in_pixels; }
int32_t TX11Connection::ScreenHeight() const { return FImpl->Screen->height_in_pixels; }
int32_t TX11Connection::ScreenWidthMm() const { return FImpl->Screen->width_in_millimeters; }
int32_t TX11Connection::ScreenHeightMm() const { return FImpl->Screen->height_in_millimeters; }
uint32_t TX11Connection::ArgbVisual() const { return FImpl->ArgbVisual; }
uint32_t TX11Connection::ArgbColormap() const { return FImpl->ArgbColormap; }
// Only an array lookup, with no request to the server. TAtom::Count is not a valid argument, as it
// would index past the end.
uint32_t TX11Connection::Atom(TAtom Name) const { return FImpl->Atoms[static_cast<size_t>(Name)]; }

// Costs a round trip each time, as nothing is cached. The name is created on the server if it does
// not exist yet, and 0 is returned if the request fails.
uint32_t TX11Connection::InternAtom(const std::string& Name) const {
  TReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      FImpl->Connection, xcb_intern_atom(FImpl->Connection, 0, static_cast<uint16_t>(Name.size()), Name.c_str()),
      nullptr));
  return reply ? reply->atom : 0;
}

bool TX11Connection::HasShm() const { return FImpl->Shm; }
bool TX11Connection::HasRender() const { return FImpl->Render; }
bool TX11Connection::HasRandr() const { return FImpl->Randr; }
uint8_t TX11Connection::XInputOpcode() const { return FImpl->XInputOpcode; }
bool TX11Connection::HasXInputTouch() const { return FImpl->XInputTouch; }
uint8_t TX11Connection::RandrEventBase() const { return FImpl->RandrEventBase; }
uint8_t TX11Connection::XFixesEventBase() const { return FImpl->XFixesEventBase; }

}  // namespace os::x11
