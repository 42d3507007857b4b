/*
 * Plays the target's part in a drag from another program, one drag at a time, with its state in
 * Drag. Enter records the source and whether it offers a URI list, each position message that
 * belongs to the drag gets a status reply, and a drop on a willing window asks for the selection.
 * The data comes later with a selection notify, which Answer turns into a FileDrop event. Finish
 * reports the outcome to the source and clears Drag. Handle feeds in the messages and leaves what
 * belongs to others to its caller.
 */
#include "os/x11/X11Drop.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "os/x11/X11Reply.h"

namespace os::x11 {

namespace {

constexpr uint32_t XdndVersion = 5;
// The most of a dropped list that is read (in 4-byte units): a long list of long names.
constexpr uint32_t MaxListWords = 4u << 20;

int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// Only Text is lowered, so Prefix must be given in lower case.
bool StartsWithNoCase(std::string_view Text, std::string_view Prefix) {
  if (Text.size() < Prefix.size()) return false;
  for (size_t i = 0; i < Prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(Text[i])) != Prefix[i]) return false;
  return true;
}

// The local path of one URI; false when it names none.
bool LocalPath(std::string_view Uri, std::string_view Host, std::string& Path) {
  if (!StartsWithNoCase(Uri, "file:")) return false;
  std::string_view rest = Uri.substr(5);
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return false;
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost" && host != Host) return false;
    rest.remove_prefix(slash);
  }
  if (rest.empty() || rest[0] != '/') return false;
  Path.clear();
  for (size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    if (c == '%') {
      // Both digits must be there: in "/a%2" the index 2 + 2 is not below the size 4, so the URI
      // is refused. "%41" gives 4 × 16 + 1 = 65, the letter A.
      const int high = i + 2 < rest.size() ? HexDigit(rest[i + 1]) : -1;
      const int low = i + 2 < rest.size() ? HexDigit(rest[i + 2]) : -1;
      if (high < 0 || low < 0) return false;
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    // Tested after decoding, so an escaped %00 is caught as well as a plain zero byte.
    if (c == 0) return false;
    Path += c;
  }
  return true;
}

std::string HostName() {
  char name[256] = {};
  // The last byte is held back and stays zero, because gethostname need not terminate a name it
  // cuts short.
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace

std::vector<std::string> ParseUriList(std::string_view Data, std::string_view Host) {
  std::vector<std::string> files;
  std::string path;
  while (!Data.empty()) {
    const size_t end = Data.find('\n');
    std::string_view line = Data.substr(0, end);
    // Moving Data on does not disturb line, which views the same bytes. Without a newline the rest
    // of the text is the last line and Data becomes empty, which ends the loop.
    Data.remove_prefix(end == std::string_view::npos ? Data.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    if (LocalPath(line, Host, path)) files.push_back(path);
  }
  return files;
}

struct TX11DropTarget::Impl {
  xcb_connection_t* C = nullptr;
  // Atoms; 0 stands for one that could not be interned.
  uint32_t Aware = 0, Enter = 0, Position = 0, Status = 0, Leave = 0, Drop = 0, Finished = 0;
  uint32_t Selection = 0, TypeList = 0, ActionCopy = 0, UriList = 0, Property = 0, Incr = 0;
  // Windows that take files now; asked again at each position message, so SetAware counts even
  // during a drag.
  std::set<uint32_t> AwareWindows;
  std::string Host = HostName();
  // The drag now over one of our windows.
  struct {
    // Reading is true from the request for the data until its answer; meanwhile further position
    // and drop messages are ignored, which keeps the drop point as it was.
    uint32_t Window = 0, Source = 0;
    bool Offered = false, Accepted = false, Reading = false;
    int16_t RootX = 0, RootY = 0;
  } Drag;

  void Send(uint32_t Type, uint32_t To, uint32_t D0, uint32_t D1, uint32_t D2, uint32_t D3, uint32_t D4) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = To;
    message.type = Type;
    message.data.data32[0] = D0, message.data.data32[1] = D1, message.data.data32[2] = D2;
    message.data.data32[3] = D3, message.data.data32[4] = D4;
    // With an empty event mask the server delivers to the client that created the window To, which
    // is the drag source.
    xcb_send_event(C, 0, To, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(C);
  }
  void Finish(bool Accepted) {
    if (Drag.Source) Send(Finished, Drag.Source, Drag.Window, Accepted ? 1 : 0, Accepted ? ActionCopy : 0, 0, 0);
    Drag = {};
  }
  bool SourceOffersList(uint32_t Source, const uint32_t* Types, bool More) {
    // Up to three types travel in the enter message itself; with more, the source keeps the whole
    // list in a property on its window.
    if (!More) return std::find(Types, Types + 3, UriList) != Types + 3;
    TReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(C, xcb_get_property(C, 0, Source, TypeList, XCB_ATOM_ATOM, 0, 1024), nullptr));
    if (!reply || reply->format != 32) return false;
    const auto* types = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::find(types, types + count, UriList) != types + count;
  }
  void Message(const xcb_client_message_event_t& M) {
    const uint32_t* d = M.data.data32;
    if (M.type == Enter) {
      // The top byte of this word is the protocol version and bit 0 says that there are more than
      // three types: 0x05000001 means version 5 with a list to fetch.
      if ((d[1] >> 24) < 3) return;  // too old to speak with
      Drag = {};
      Drag.Window = M.window, Drag.Source = d[0];
      Drag.Offered = SourceOffersList(d[0], d + 2, (d[1] & 1) != 0);
    } else if (M.type == Position) {
      if (Drag.Window != M.window || Drag.Source != d[0] || Drag.Reading) return;
      // Root coordinates are packed with x in the high half: 0x012C00C8 is x 300, y 200.
      Drag.RootX = static_cast<int16_t>(d[2] >> 16), Drag.RootY = static_cast<int16_t>(d[2] & 0xFFFF);
      Drag.Accepted = Drag.Offered && AwareWindows.count(M.window);
      // The two zeros in the middle are an empty rectangle, which asks the source to keep sending
      // positions as the pointer moves.
      Send(Status, Drag.Source, Drag.Window, Drag.Accepted ? 1 : 0, 0, 0, Drag.Accepted ? ActionCopy : 0);
    } else if (M.type == Leave) {
      if (Drag.Window == M.window && Drag.Source == d[0]) Drag = {};
    } else if (M.type == Drop) {
      if (Drag.Window != M.window || Drag.Source != d[0] || Drag.Reading) return;
      // A refused drop is still answered, so that the source does not wait for an end.
      if (!Drag.Accepted) return Finish(false);
      Drag.Reading = true;
      // Asks the source to put the list into Property on our window, with the time of the drop.
      // The call does not wait; the answer comes through Handle as a selection notify.
      xcb_convert_selection(C, Drag.Window, Selection, UriList, Property, d[2]);
      xcb_flush(C);
    }
  }
  void Answer(const xcb_selection_notify_event_t& N, std::vector<TBackendEvent>& Out) {
    if (N.property == XCB_ATOM_NONE) return Finish(false);
    // The 1 deletes the property once it has been read to its end. Any type is accepted here so
    // that an INCR reply can be recognised below.
    TReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        C, xcb_get_property(C, 1, Drag.Window, Property, XCB_GET_PROPERTY_TYPE_ANY, 0, MaxListWords), nullptr));
    // A list sent in pieces (INCR) or longer than what is read is refused whole.
    if (!reply || reply->type == Incr || reply->bytes_after > 0 || reply->format != 8) return Finish(false);
    const std::string_view list(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                static_cast<size_t>(xcb_get_property_value_length(reply.get())));
    TBackendEvent event;
    event.Kind = TBackendEvent::TKind::FileDrop;
    event.Window = Drag.Window;
    event.ScreenX = Drag.RootX, event.ScreenY = Drag.RootY;
    event.Files = ParseUriList(list, Host);
    // Taken before the event is moved away. A list that names no local file ends the drag as not
    // accepted and gives no event.
    const bool taken = !event.Files.empty();
    if (taken) Out.push_back(std::move(event));
    Finish(taken);
  }
};

TX11DropTarget::TX11DropTarget(const TX11Connection& Connection) : FImpl(std::make_unique<Impl>()) {
  Impl& i = *FImpl;
  i.C = Connection.Raw();
  const auto atom = [&](const char* Name) { return Connection.InternAtom(Name); };
  i.Aware = atom("XdndAware"), i.Enter = atom("XdndEnter"), i.Position = atom("XdndPosition");
  i.Status = atom("XdndStatus"), i.Leave = atom("XdndLeave"), i.Drop = atom("XdndDrop");
  i.Finished = atom("XdndFinished"), i.Selection = atom("XdndSelection"), i.TypeList = atom("XdndTypeList");
  i.ActionCopy = atom("XdndActionCopy"), i.UriList = atom("text/uri-list"), i.Property = atom("TERNION_XDND");
  i.Incr = atom("INCR");
}

TX11DropTarget::~TX11DropTarget() = default;

void TX11DropTarget::SetAware(uint32_t Window, bool Aware) {
  Impl& i = *FImpl;
  // Without the atom no source can be told, and the window is not noted as aware either.
  if (!i.Aware) return;
  if (Aware) {
    i.AwareWindows.insert(Window);
    xcb_change_property(i.C, XCB_PROP_MODE_REPLACE, Window, i.Aware, XCB_ATOM_ATOM, 32, 1, &XdndVersion);
  } else {
    i.AwareWindows.erase(Window);
    xcb_delete_property(i.C, Window, i.Aware);
  }
  xcb_flush(i.C);
}

void TX11DropTarget::Forget(uint32_t Window) {
  Impl& i = *FImpl;
  i.AwareWindows.erase(Window);
  // Without this a drag would keep pointing at a window that no longer exists.
  if (i.Drag.Window == Window) i.Finish(false);
}

bool TX11DropTarget::Handle(const TXEvent& XEvent, std::vector<TBackendEvent>& Out) {
  Impl& i = *FImpl;
  const auto& event = reinterpret_cast<const xcb_generic_event_t&>(XEvent);
  // The mask takes off the top bit, which is set on events sent by other clients, as these
  // messages are.
  switch (event.response_type & 0x7F) {
    case XCB_CLIENT_MESSAGE: {
      const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
      const uint32_t t = message.type;
      if (message.format != 32 || !t || (t != i.Enter && t != i.Position && t != i.Leave && t != i.Drop)) return false;
      i.Message(message);
      return true;
    }
    case XCB_SELECTION_NOTIFY: {
      const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
      // Other selection transfers, such as the clipboard's, use the same event type; those are
      // left to the caller.
      if (!i.Drag.Reading || notify.requestor != i.Drag.Window || notify.selection != i.Selection) return false;
      i.Answer(notify, Out);
      return true;
    }
    default: return false;
  }
}

}  // namespace os::x11
