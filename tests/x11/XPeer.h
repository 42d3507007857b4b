#pragma once
// Another X client for the tests: interns, finds top-level windows by name, syncs, and holds
// the CLIPBOARD selection with a text that it hands out once.
#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace x11test {

inline uint32_t Intern(xcb_connection_t* Peer, const std::string& Name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(Peer, xcb_intern_atom(Peer, 0, static_cast<uint16_t>(Name.size()), Name.c_str()), nullptr);
  const uint32_t atom = reply ? reply->atom : 0;
  std::free(reply);
  return atom;
}

// What the server shows in Width × Height at X, Y of Window (its children included), a word
// a pixel, rows top-down; empty when it cannot be read. Depth, when given, gets the window's.
inline std::vector<uint32_t> ReadPixels(xcb_connection_t* Peer, xcb_window_t Window, int32_t X, int32_t Y,
                                        int32_t Width, int32_t Height, uint8_t* Depth = nullptr) {
  std::vector<uint32_t> pixels;
  xcb_get_image_reply_t* reply = xcb_get_image_reply(
      Peer,
      xcb_get_image(Peer, XCB_IMAGE_FORMAT_Z_PIXMAP, Window, static_cast<int16_t>(X), static_cast<int16_t>(Y),
                    static_cast<uint16_t>(Width), static_cast<uint16_t>(Height), ~0u),
      nullptr);
  if (!reply) return pixels;
  if (Depth) *Depth = reply->depth;
  const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(reply));
  pixels.assign(data, data + xcb_get_image_data_length(reply) / 4);
  std::free(reply);
  return pixels;
}

// The first child of Root whose WM_NAME is Title; 0 when there is none.
inline xcb_window_t FindTopLevel(xcb_connection_t* Peer, xcb_window_t Root, const std::string& Title) {
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(Peer, xcb_query_tree(Peer, Root), nullptr);
  if (!tree) return 0;
  xcb_window_t found = 0;
  const xcb_window_t* children = xcb_query_tree_children(tree);
  for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
    xcb_get_property_reply_t* name = xcb_get_property_reply(
        Peer, xcb_get_property(Peer, 0, children[i], XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 256), nullptr);
    if (name && std::string(static_cast<const char*>(xcb_get_property_value(name)),
                            static_cast<size_t>(xcb_get_property_value_length(name))) == Title)
      found = children[i];
    std::free(name);
  }
  std::free(tree);
  return found;
}

inline void Sync(xcb_connection_t* Peer) {
  std::free(xcb_get_input_focus_reply(Peer, xcb_get_input_focus(Peer), nullptr));
}

// Asks, as another client, for the CLIPBOARD as UTF8_STRING and waits up to three seconds
// for the answer, calling Pump(10) (which lets the owner answer) between polls; no text
// when no answer came.
template <typename TPump>
std::optional<std::string> PeerReadsClipboard(xcb_connection_t* Peer, xcb_window_t Root, TPump&& Pump) {
  const uint32_t requestor = xcb_generate_id(Peer);
  xcb_create_window(Peer, XCB_COPY_FROM_PARENT, requestor, Root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  const uint32_t property = Intern(Peer, "PEER_GOT");
  xcb_convert_selection(Peer, requestor, Intern(Peer, "CLIPBOARD"), Intern(Peer, "UTF8_STRING"), property,
                        XCB_CURRENT_TIME);
  xcb_flush(Peer);
  bool answered = false;
  for (int i = 0; i < 300 && !answered; ++i) {
    Pump(10);
    while (xcb_generic_event_t* event = xcb_poll_for_event(Peer)) {
      answered = answered || (event->response_type & 0x7F) == XCB_SELECTION_NOTIFY;
      std::free(event);
    }
  }
  if (!answered) return std::nullopt;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      Peer, xcb_get_property(Peer, 1, requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
  if (!reply) return std::nullopt;
  std::string text(static_cast<const char*>(xcb_get_property_value(reply)),
                   static_cast<size_t>(xcb_get_property_value_length(reply)));
  std::free(reply);
  return text;
}

// Serves one CLIPBOARD request with Text as UTF8_STRING from another client; with a Piece
// size, incrementally (INCR) in pieces of that many bytes, as large selections travel.
class TPeerOwner {
 public:
  TPeerOwner(const std::string& Display, std::string Text, size_t Piece = 0) : FText(std::move(Text)), FPiece(Piece) {
    FConnection = xcb_connect(Display.c_str(), nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data;
    FWindow = xcb_generate_id(FConnection);
    xcb_create_window(FConnection, XCB_COPY_FROM_PARENT, FWindow, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    FClipboard = Intern(FConnection, "CLIPBOARD");
    FUtf8 = Intern(FConnection, "UTF8_STRING");
    FIncr = Intern(FConnection, "INCR");
    xcb_set_selection_owner(FConnection, FWindow, FClipboard, XCB_CURRENT_TIME);
    Sync(FConnection);
    FServe = std::thread([this] { Serve(); });
  }
  ~TPeerOwner() {
    Finish();
    xcb_disconnect(FConnection);
  }
  // Waits until the request is served (or the peer gave up); answers the pieces handed
  // out, the closing empty one included.
  int Finish() {
    if (FServe.joinable()) FServe.join();
    return FPieces;
  }

 private:
  // The next event within the five seconds the peer waits in all, or null.
  xcb_generic_event_t* Next() {
    for (; FWaited < 5000; FWaited += 10) {
      if (xcb_generic_event_t* event = xcb_poll_for_event(FConnection)) return event;
      pollfd ready{xcb_get_file_descriptor(FConnection), POLLIN, 0};
      poll(&ready, 1, 10);
    }
    return nullptr;
  }

  void Serve() {
    while (xcb_generic_event_t* event = Next()) {
      const bool request = (event->response_type & 0x7F) == XCB_SELECTION_REQUEST;
      if (request) Answer(*reinterpret_cast<const xcb_selection_request_event_t*>(event));
      std::free(event);
      if (request) return;
    }
  }

  void Answer(const xcb_selection_request_event_t& Asked) {
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.requestor = Asked.requestor;
    notify.selection = Asked.selection;
    notify.target = Asked.target;
    notify.property = Asked.target == FUtf8 ? Asked.property : uint32_t{XCB_ATOM_NONE};
    const bool pieces = FPiece && FText.size() > FPiece && notify.property;
    if (pieces) {
      const uint32_t events[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
      xcb_change_window_attributes(FConnection, Asked.requestor, XCB_CW_EVENT_MASK, events);
      const auto size = static_cast<uint32_t>(FText.size());
      xcb_change_property(FConnection, XCB_PROP_MODE_REPLACE, Asked.requestor, Asked.property, FIncr, 32, 1, &size);
    } else if (notify.property) {
      xcb_change_property(FConnection, XCB_PROP_MODE_REPLACE, Asked.requestor, Asked.property, FUtf8, 8,
                          static_cast<uint32_t>(FText.size()), FText.data());
    }
    xcb_send_event(FConnection, 0, Asked.requestor, 0, reinterpret_cast<const char*>(&notify));
    xcb_flush(FConnection);
    if (!pieces) return;
    // Each deletion of the property asks for the next piece; an empty one ends.
    for (size_t at = 0; at <= FText.size();) {
      xcb_generic_event_t* event = Next();
      if (!event) return;
      const auto& changed = *reinterpret_cast<const xcb_property_notify_event_t*>(event);
      const bool deleted = (event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY && changed.window == Asked.requestor &&
                           changed.atom == Asked.property && changed.state == XCB_PROPERTY_DELETE;
      std::free(event);
      if (!deleted) continue;
      const size_t length = std::min(FPiece, FText.size() - at);
      xcb_change_property(FConnection, XCB_PROP_MODE_REPLACE, Asked.requestor, Asked.property, FUtf8, 8,
                          static_cast<uint32_t>(length), FText.data() + at);
      xcb_flush(FConnection);
      ++FPieces;
      at += length ? length : 1;
    }
  }

  std::string FText;
  size_t FPiece;
  xcb_connection_t* FConnection;
  uint32_t FWindow = 0, FClipboard = 0, FUtf8 = 0, FIncr = 0;
  int FWaited = 0;
  int FPieces = 0;
  std::thread FServe;
};

}  // namespace x11test
