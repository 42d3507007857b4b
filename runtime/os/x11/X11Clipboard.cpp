/*
 * Exchanges clipboard data with other X clients through the CLIPBOARD selection, using a tiny
 * window of its own. Write converts data to its travelling form and keeps it in a map; requests
 * are answered from that map, whether they arrive through Handle or turn up while Read is waiting.
 * Read uses the same map while the owner flag is set; otherwise it asks the owner, waits for the
 * notification and collects the property the owner wrote. Losing the selection clears the flag and
 * the map together. Events unrelated to a wait go to the deferred receiver, and without one they
 * are dropped.
 */
#include "os/x11/X11Clipboard.h"

#include <poll.h>
#include <time.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "os/Utf.h"
#include "os/x11/X11Connection.h"
#include "os/x11/X11Reply.h"

namespace os::x11 {

namespace {

constexpr uint32_t CF_TEXT = 1;
constexpr uint32_t CF_DIB = 8;
constexpr uint32_t CF_UNICODETEXT = 13;
// Limits one wait, not a whole transfer: every piece of an incremental answer gets a fresh second.
constexpr int AnswerTimeoutMs = 1000;

// Copies instead of casting because the offset may be unaligned. The caller must have checked that
// four bytes exist at At.
uint32_t Read32(const std::vector<uint8_t>& Data, size_t At) {
  uint32_t value;
  std::memcpy(&value, Data.data() + At, 4);
  return value;
}

uint16_t Read16(const std::vector<uint8_t>& Data, size_t At) {
  uint16_t value;
  std::memcpy(&value, Data.data() + At, 2);
  return value;
}

// Appends the low byte first whatever the host's byte order, so 0x0102 becomes 02 01 00 00.
void Put32(std::vector<uint8_t>& Data, uint32_t Value) {
  for (int i = 0; i < 4; ++i) Data.push_back(static_cast<uint8_t>(Value >> (8 * i)));
}

// The view borrows the vector's storage, so it must not outlive Data or a change to it.
std::string_view Bytes(const std::vector<uint8_t>& Data) {
  return {reinterpret_cast<const char*>(Data.data()), Data.size()};
}

// Bytes from the start of a packed bitmap to its pixels: header, masks, colour table.
bool PixelOffset(const std::vector<uint8_t>& Dib, size_t& Offset) {
  // The fields read below lie within the first 40 bytes, so this check has to come before any of
  // them.
  if (Dib.size() < 40) return false;
  const uint32_t header = Read32(Dib, 0);
  if (header < 40 || header > Dib.size()) return false;
  const uint16_t bits = Read16(Dib, 14);
  const uint32_t compression = Read32(Dib, 16);
  uint32_t colours = Read32(Dib, 32);
  // A count of zero means a full table for shallow bitmaps: 8 bits give 1 << 8 = 256 entries.
  // Deeper bitmaps have no implied table, and the test on bits also keeps the shift small.
  if (colours == 0 && bits <= 8) colours = 1u << bits;
  if (colours > 256) return false;
  // The three 4-byte masks follow the header only when it is the 40-byte one; a longer header
  // already contains them. An 8-bit bitmap with a full table gives 40 + 256 * 4 = 1064, a 32-bit
  // one with masks 40 + 12 = 52. The sum is made in 64 bits so that it cannot wrap before the
  // comparison with the size.
  const uint64_t offset = uint64_t{header} + (compression == 3 && header == 40 ? 12u : 0u) + uint64_t{colours} * 4;
  if (offset > Dib.size()) return false;
  Offset = static_cast<size_t>(offset);
  return true;
}

}  // namespace

bool ClipboardToWire(uint32_t Format, const std::vector<uint8_t>& Data, std::vector<uint8_t>& Wire) {
  Wire.clear();
  switch (Format) {
    case CF_TEXT: {
      // Text without a terminator is taken whole, since find then returns the end.
      const auto end = std::find(Data.begin(), Data.end(), uint8_t{0});
      Wire.assign(Data.begin(), end);
      return true;
    }
    case CF_UNICODETEXT: {
      const std::string text = Utf16LeToUtf8(Utf16LeUntilZero(Bytes(Data)));
      Wire.assign(text.begin(), text.end());
      return true;
    }
    case CF_DIB: {
      size_t offset = 0;
      if (!PixelOffset(Data, offset)) return false;
      // A BMP file is the packed bitmap behind a 14-byte header: two letters, the file size, a
      // reserved zero and the offset of the pixels, which counts the header too. A bitmap whose
      // pixels start at 52 therefore gets 66 here.
      Wire = {'B', 'M'};
      Put32(Wire, static_cast<uint32_t>(14 + Data.size()));
      Put32(Wire, 0);
      Put32(Wire, static_cast<uint32_t>(14 + offset));
      Wire.insert(Wire.end(), Data.begin(), Data.end());
      return true;
    }
    default: Wire = Data; return true;
  }
}

bool ClipboardFromWire(uint32_t Format, const std::vector<uint8_t>& Wire, std::vector<uint8_t>& Data) {
  Data.clear();
  switch (Format) {
    case CF_TEXT: {
      const auto end = std::find(Wire.begin(), Wire.end(), uint8_t{0});
      Data.assign(Wire.begin(), end);
      // Restores the terminator that was dropped for the wire, so even empty text yields one byte.
      Data.push_back(0);
      return true;
    }
    case CF_UNICODETEXT: {
      const std::string units = Utf8ToUtf16Le(Bytes(Wire));
      Data.assign(units.begin(), units.end());
      return true;
    }
    case CF_DIB: {
      if (Wire.size() < 14 || Wire[0] != 'B' || Wire[1] != 'M') return false;
      Data.assign(Wire.begin() + 14, Wire.end());
      size_t offset = 0;
      // What remains after the file header comes from another client, so it must pass the same
      // form check as a bitmap offered here; on failure Data is left empty.
      if (!PixelOffset(Data, offset)) {
        Data.clear();
        return false;
      }
      return true;
    }
    default: Data = Wire; return true;
  }
}

struct TX11Clipboard::Impl {
  const TX11Connection* Connection = nullptr;
  xcb_connection_t* C = nullptr;
  uint32_t Window = 0;
  uint32_t Selection = 0;
  uint32_t Property = 0;
  uint32_t Incr = 0;
  // The last known state, not a fresh answer: Own and Owned set it from the server's reply, and
  // Handle clears it when the selection is lost.
  bool Owner = false;
  std::map<uint32_t, std::vector<uint8_t>> Offered;  // by format, as they travel
  std::function<void(TXEvent*)> Deferred;

  bool Own() {
    // Setting the owner has no reply, so the owner is read back to learn whether the request took
    // effect. The round trip also sends the request out.
    xcb_set_selection_owner(C, Window, Selection, XCB_CURRENT_TIME);
    TReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(C, xcb_get_selection_owner(C, Selection), nullptr));
    Owner = owner && owner->owner == Window;
    return Owner;
  }

  uint32_t TargetOf(uint32_t Format) const {
    switch (Format) {
      case CF_TEXT:
      // Both text formats share one target because both travel as UTF-8, so offering both lists
      // UTF8_STRING twice among the targets.
      case CF_UNICODETEXT: return Connection->Atom(TAtom::UTF8_STRING);
      case CF_DIB: return Connection->InternAtom("image/bmp");
      default: return Connection->InternAtom("TERNION_CF_" + std::to_string(Format));
    }
  }

  void Answer(const xcb_selection_request_event_t& Request) {
    // Older requestors may leave the property unset; by convention the target's name then serves
    // as the property.
    uint32_t property = Request.property ? Request.property : Request.target;
    const uint32_t targets = Connection->Atom(TAtom::TARGETS);
    if (Request.target == targets) {
      std::vector<uint32_t> atoms{targets};
      for (const auto& entry : Offered) atoms.push_back(TargetOf(entry.first));
      xcb_change_property(C, XCB_PROP_MODE_REPLACE, Request.requestor, property, XCB_ATOM_ATOM, 32,
                          static_cast<uint32_t>(atoms.size()), atoms.data());
    } else {
      const std::vector<uint8_t>* data = Find(Request.target);
      // Larger than one request may carry: refused rather than sent in pieces.
      const size_t limit = static_cast<size_t>(xcb_get_maximum_request_length(C)) * 4 - 64;
      if (data && data->size() <= limit)
        xcb_change_property(C, XCB_PROP_MODE_REPLACE, Request.requestor, property, Request.target, 8,
                            static_cast<uint32_t>(data->size()), data->data());
      else
        property = XCB_ATOM_NONE;
    }
    // Sent after the property is written, because the requestor reads the property as soon as it
    // is notified. It goes out on refusal as well, or the requestor would wait in vain.
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = Request.time;
    notify.requestor = Request.requestor;
    notify.selection = Request.selection;
    notify.target = Request.target;
    notify.property = property;
    xcb_send_event(C, 0, Request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(C);
  }

  const std::vector<uint8_t>* Find(uint32_t Target) const {
    // A request for any of the text names is met by the first text entry. The map is ordered by
    // format, so CF_TEXT (1) wins over CF_UNICODETEXT (13) when both are offered.
    const bool text = Target == Connection->Atom(TAtom::UTF8_STRING) || Target == XCB_ATOM_STRING ||
                      Target == Connection->Atom(TAtom::TEXT);
    for (const auto& entry : Offered)
      if (TargetOf(entry.first) == Target || (text && (entry.first == CF_TEXT || entry.first == CF_UNICODETEXT)))
        return &entry.second;
    return nullptr;
  }

  // Waits up to the timeout for an event Wanted accepts; others are deferred.
  template <class TWanted>
  xcb_generic_event_t* WaitFor(TWanted Wanted) {
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
      // Empties the queue before sleeping, since events xcb has already read would not wake poll.
      // An accepted event passes to the caller, who must free it.
      while (xcb_generic_event_t* event = xcb_poll_for_event(C)) {
        if (Wanted(*event)) return event;
        // Requests are answered even during a wait, so that other clients are not held up until it
        // ends.
        if ((event->response_type & 0x7F) == XCB_SELECTION_REQUEST) {
          Answer(reinterpret_cast<const xcb_selection_request_event_t&>(*event));
          std::free(event);
        } else if (Deferred) {
          Deferred(reinterpret_cast<TXEvent*>(event));
        } else {
          std::free(event);
        }
      }
      if (xcb_connection_has_error(C)) return nullptr;
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      // The nanosecond difference may be negative and still adds up: from 5.9 s to 6.15 s is 1000
      // - 750 = 250 ms.
      const long waited = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
      if (waited >= AnswerTimeoutMs) return nullptr;
      pollfd fd{xcb_get_file_descriptor(C), POLLIN, 0};
      // Sleeps only for the time left. poll does not flush, so a caller must have sent its
      // requests before waiting.
      poll(&fd, 1, static_cast<int>(AnswerTimeoutMs - waited));
    }
  }

  // Takes the property the owner wrote (in pieces when it sends incrementally).
  bool TakeProperty(std::vector<uint8_t>& Wire) {
    // The length is counted in 32-bit units, so this asks for the whole property at once, and the
    // 1 deletes it after reading.
    TReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        C, xcb_get_property(C, 1, Window, Property, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4), nullptr));
    if (!reply) return false;
    if (reply->type != Incr) {
      const auto* bytes = static_cast<const uint8_t*>(xcb_get_property_value(reply.get()));
      Wire.assign(bytes, bytes + xcb_get_property_value_length(reply.get()));
      return true;
    }
    // Deleting the INCR property asked for the first piece; each piece is taken by
    // deleting it, and an empty one ends the transfer.
    Wire.clear();
    for (;;) {
      // Only a new value counts: deleting a piece raises a property event as well, with another
      // state, and it must not be taken for the next piece.
      xcb_generic_event_t* event = WaitFor([this](const xcb_generic_event_t& e) {
        const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(e);
        return (e.response_type & 0x7F) == XCB_PROPERTY_NOTIFY && property.window == Window &&
               property.atom == Property && property.state == XCB_PROPERTY_NEW_VALUE;
      });
      if (!event) return false;
      std::free(event);
      TReply<xcb_get_property_reply_t> piece(xcb_get_property_reply(
          C, xcb_get_property(C, 1, Window, Property, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4), nullptr));
      if (!piece) return false;
      const auto length = xcb_get_property_value_length(piece.get());
      if (length == 0) return true;
      const auto* bytes = static_cast<const uint8_t*>(xcb_get_property_value(piece.get()));
      Wire.insert(Wire.end(), bytes, bytes + length);
    }
  }
};

// Keeps a pointer to Connection, which must therefore outlive the clipboard.
TX11Clipboard::TX11Clipboard(const TX11Connection& Connection) : FImpl(std::make_unique<Impl>()) {
  Impl& impl = *FImpl;
  impl.Connection = &Connection;
  impl.C = Connection.Raw();
  impl.Selection = Connection.Atom(TAtom::CLIPBOARD);
  impl.Property = Connection.Atom(TAtom::TERNION_SELECTION);
  impl.Incr = Connection.InternAtom("INCR");
  impl.Window = xcb_generate_id(impl.C);
  // The values must stand in the order of their mask bits, override-redirect before the event
  // mask. Property events are what the incremental transfer waits for.
  const uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
  xcb_create_window(impl.C, XCB_COPY_FROM_PARENT, impl.Window, Connection.Root(), -1, -1, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK,
                    values);
}

TX11Clipboard::~TX11Clipboard() { xcb_destroy_window(FImpl->C, FImpl->Window); }

uint32_t TX11Clipboard::Window() const { return FImpl->Window; }

void TX11Clipboard::SetDeferred(std::function<void(TXEvent*)> Deferred) { FImpl->Deferred = std::move(Deferred); }

bool TX11Clipboard::Empty() {
  Impl& impl = *FImpl;
  // Emptied before taking ownership, so that no request can be answered with the earlier set.
  impl.Offered.clear();
  return impl.Own();
}

bool TX11Clipboard::Write(uint32_t Format, const std::vector<uint8_t>& Data) {
  Impl& impl = *FImpl;
  std::vector<uint8_t> wire;
  if (!ClipboardToWire(Format, Data, wire)) return false;
  // Without ownership, whatever is still in the map belongs to an earlier set and must not be
  // offered alongside the new data.
  if (!impl.Owner) impl.Offered.clear();
  impl.Offered[Format] = std::move(wire);
  return impl.Owner || impl.Own();
}

bool TX11Clipboard::Owned() {
  // Asked of the server: another client may have taken it since the last event was read.
  Impl& impl = *FImpl;
  TReply<xcb_get_selection_owner_reply_t> owner(
      xcb_get_selection_owner_reply(impl.C, xcb_get_selection_owner(impl.C, impl.Selection), nullptr));
  impl.Owner = owner && owner->owner == impl.Window;
  if (!impl.Owner) impl.Offered.clear();
  return impl.Owner;
}

bool TX11Clipboard::Read(uint32_t Format, std::vector<uint8_t>& Data) {
  Impl& impl = *FImpl;
  // Its own data needs no trip through the server, but is converted back so that the caller gets
  // the same form as from another client.
  if (impl.Owner) {
    const auto found = impl.Offered.find(Format);
    return found != impl.Offered.end() && ClipboardFromWire(Format, found->second, Data);
  }
  const uint32_t target = impl.TargetOf(Format);
  xcb_convert_selection(impl.C, impl.Window, impl.Selection, target, impl.Property, XCB_CURRENT_TIME);
  xcb_flush(impl.C);
  xcb_generic_event_t* event = impl.WaitFor([&](const xcb_generic_event_t& e) {
    const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(e);
    return (e.response_type & 0x7F) == XCB_SELECTION_NOTIFY && notify.requestor == impl.Window &&
           notify.selection == impl.Selection;
  });
  if (!event) return false;
  // A notification without a property means the owner refused the format or the selection has no
  // owner.
  const bool answered = reinterpret_cast<const xcb_selection_notify_event_t*>(event)->property != XCB_ATOM_NONE;
  std::free(event);
  std::vector<uint8_t> wire;
  return answered && impl.TakeProperty(wire) && ClipboardFromWire(Format, wire, Data);
}

// The mask removes the bit that marks events sent by another client; selection notifications
// normally carry it. Late answers and property changes on the clipboard window are claimed here
// too, though nothing is done with them.
bool TX11Clipboard::Handle(const TXEvent& XEvent) {
  const auto& Event = reinterpret_cast<const xcb_generic_event_t&>(XEvent);
  Impl& impl = *FImpl;
  switch (Event.response_type & 0x7F) {
    case XCB_SELECTION_REQUEST: {
      const auto& request = reinterpret_cast<const xcb_selection_request_event_t&>(Event);
      if (request.owner != impl.Window) return false;
      impl.Answer(request);
      return true;
    }
    case XCB_SELECTION_CLEAR: {
      const auto& clear = reinterpret_cast<const xcb_selection_clear_event_t&>(Event);
      if (clear.owner != impl.Window) return false;
      if (clear.selection == impl.Selection) {
        impl.Owner = false;
        impl.Offered.clear();
      }
      return true;
    }
    case XCB_SELECTION_NOTIFY:
      return reinterpret_cast<const xcb_selection_notify_event_t&>(Event).requestor == impl.Window;
    case XCB_PROPERTY_NOTIFY: return reinterpret_cast<const xcb_property_notify_event_t&>(Event).window == impl.Window;
    default: return false;
  }
}

}  // namespace os::x11
