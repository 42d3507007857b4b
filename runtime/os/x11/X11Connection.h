#pragma once
// One connection to an X server with what every part of the backend asks of it: the
// screen, interned atoms, the extensions that were found, and the visual for windows
// with per-pixel alpha.
#include <cstdint>
#include <memory>
#include <string>

struct xcb_connection_t;
struct xcb_screen_t;

namespace os::x11 {
// xcb's event record has no tag to declare ahead: events pass as this opaque type,
// pointing at what xcb_poll_for_event gave.
struct TXEvent;
}  // namespace os::x11

namespace os::x11 {

enum class TAtom : uint8_t {
  WM_PROTOCOLS,
  WM_DELETE_WINDOW,
  WM_TAKE_FOCUS,
  _NET_WM_NAME,
  UTF8_STRING,
  _NET_WM_WINDOW_TYPE,
  _NET_WM_WINDOW_TYPE_NORMAL,
  _NET_WM_WINDOW_TYPE_POPUP_MENU,
  _NET_WM_WINDOW_TYPE_UTILITY,
  _NET_WM_STATE,
  _NET_WM_STATE_SKIP_TASKBAR,
  _NET_WORKAREA,
  _NET_ACTIVE_WINDOW,
  _NET_WM_WINDOW_OPACITY,
  _MOTIF_WM_HINTS,
  _XEMBED,
  _XEMBED_INFO,
  CLIPBOARD,
  TARGETS,
  TEXT,
  TERNION_SELECTION,
  TERNION_WAKE,
  Count
};

class TX11Connection {
 public:
  // Connects to Display (or $DISPLAY when null). Says why on the debug output and
  // answers null when no usable server is there.
  static std::unique_ptr<TX11Connection> Open(const char* Display);
  ~TX11Connection();
  TX11Connection(const TX11Connection&) = delete;
  TX11Connection& operator=(const TX11Connection&) = delete;

  xcb_connection_t* Raw() const;
  int FileDescriptor() const;
  // The connection broke (server gone, protocol error on the socket); every call
  // after that is a no-op in xcb, and the backend ends its loop.
  bool Broken() const;

  int ScreenNumber() const;
  xcb_screen_t* Screen() const;
  uint32_t Root() const;
  uint32_t RootVisual() const;
  uint8_t RootDepth() const;
  uint32_t DefaultColormap() const;
  int32_t ScreenWidth() const;
  int32_t ScreenHeight() const;
  int32_t ScreenWidthMm() const;
  int32_t ScreenHeightMm() const;
  // 0 when the server offers no 32-bit TrueColor visual.
  uint32_t ArgbVisual() const;
  uint32_t ArgbColormap() const;

  uint32_t Atom(TAtom Name) const;
  uint32_t InternAtom(const std::string& Name) const;  // 0 on failure

  bool HasShm() const;  // shared memory passed as file descriptors
  bool HasRender() const;
  bool HasRandr() const;
  // XInput 2.2 (touch events); 0 when absent.
  uint8_t XInputOpcode() const;
  bool HasXInputTouch() const;
  uint8_t RandrEventBase() const;
  uint8_t XFixesEventBase() const;  // 0 when XFixes is absent

 private:
  TX11Connection();
  struct Impl;
  std::unique_ptr<Impl> FImpl;
};

}  // namespace os::x11
