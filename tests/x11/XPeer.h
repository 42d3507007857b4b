#pragma once
// Another X client for the tests: interns, syncs, and holds the CLIPBOARD selection with
// a text that it hands out once.
#include <poll.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <string>
#include <thread>

namespace x11test {

inline uint32_t Intern(xcb_connection_t* Peer, const std::string& Name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(Peer, xcb_intern_atom(Peer, 0, static_cast<uint16_t>(Name.size()), Name.c_str()), nullptr);
  const uint32_t atom = reply ? reply->atom : 0;
  std::free(reply);
  return atom;
}

inline void Sync(xcb_connection_t* Peer) {
  std::free(xcb_get_input_focus_reply(Peer, xcb_get_input_focus(Peer), nullptr));
}

// Serves one CLIPBOARD request with Text as UTF8_STRING from another client.
class TPeerOwner {
 public:
  TPeerOwner(const std::string& Display, std::string Text) : FText(std::move(Text)) {
    FConnection = xcb_connect(Display.c_str(), nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data;
    FWindow = xcb_generate_id(FConnection);
    xcb_create_window(FConnection, XCB_COPY_FROM_PARENT, FWindow, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    FClipboard = Intern(FConnection, "CLIPBOARD");
    FUtf8 = Intern(FConnection, "UTF8_STRING");
    xcb_set_selection_owner(FConnection, FWindow, FClipboard, XCB_CURRENT_TIME);
    Sync(FConnection);
    FServe = std::thread([this] { Serve(); });
  }
  ~TPeerOwner() {
    FServe.join();
    xcb_disconnect(FConnection);
  }

 private:
  // Answers the first request, or gives up after five seconds.
  void Serve() {
    for (int waited = 0; waited < 5000; waited += 10) {
      pollfd ready{xcb_get_file_descriptor(FConnection), POLLIN, 0};
      poll(&ready, 1, 10);
      xcb_generic_event_t* event = xcb_poll_for_event(FConnection);
      if (!event) continue;
      const bool request = (event->response_type & 0x7F) == XCB_SELECTION_REQUEST;
      if (request) {
        const auto& asked = *reinterpret_cast<const xcb_selection_request_event_t*>(event);
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.requestor = asked.requestor;
        notify.selection = asked.selection;
        notify.target = asked.target;
        notify.property = XCB_ATOM_NONE;
        if (asked.target == FUtf8) {
          xcb_change_property(FConnection, XCB_PROP_MODE_REPLACE, asked.requestor, asked.property, FUtf8, 8,
                              static_cast<uint32_t>(FText.size()), FText.data());
          notify.property = asked.property;
        }
        xcb_send_event(FConnection, 0, asked.requestor, 0, reinterpret_cast<const char*>(&notify));
        xcb_flush(FConnection);
      }
      std::free(event);
      if (request) return;
    }
  }

  std::string FText;
  xcb_connection_t* FConnection;
  uint32_t FWindow = 0, FClipboard = 0, FUtf8 = 0;
  std::thread FServe;
};

}  // namespace x11test
