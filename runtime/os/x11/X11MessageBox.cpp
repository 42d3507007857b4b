/*
 * Shows a modal message box drawn with plain X requests and returns the chosen answer.
 * RunMessageBox picks a button set from the request, measures the text with the server's font,
 * sizes and maps a window, then runs its own event loop. TBox holds the state the loop and the
 * drawing share: layout, focused button and pressed button. Its ButtonRect serves both painting
 * and hit testing, so the two cannot disagree. Events that WindowOf does not tie to the box are
 * handed to the caller's callback, so the rest of the program can process them.
 */
#include "os/x11/X11MessageBox.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "os/Input.h"
#include "os/x11/X11Keyboard.h"
#include "os/x11/X11Reply.h"

namespace os::x11 {

namespace {

// The answers and button sets of the system's message boxes.
constexpr int32_t IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;
constexpr uint32_t MB_TYPEMASK = 0xF;
constexpr uint32_t MB_DEFMASK = 0xF00;

// Answers run from left to right; with fewer than three buttons the remaining slots are zero and
// are not read, since the loops stop at Count.
struct TButtonSet {
  int32_t Answers[3];
  int Count;
  int32_t Escape;  // 0: Escape and closing the window do nothing
};

// Indexed by the low four bits of the request's type, so the order of the rows matters: type 4
// picks Yes and No.
constexpr TButtonSet ButtonSets[] = {
    {{IDOK}, 1, IDOK},                       // MB_OK
    {{IDOK, IDCANCEL}, 2, IDCANCEL},         // MB_OKCANCEL
    {{IDABORT, IDRETRY, IDIGNORE}, 3, 0},    // MB_ABORTRETRYIGNORE
    {{IDYES, IDNO, IDCANCEL}, 3, IDCANCEL},  // MB_YESNOCANCEL
    {{IDYES, IDNO}, 2, 0},                   // MB_YESNO
    {{IDRETRY, IDCANCEL}, 2, IDCANCEL},      // MB_RETRYCANCEL
};

const char* Label(int32_t Answer) {
  switch (Answer) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return "";
  }
}

// The core font draws Latin-1: everything else becomes '?'.
std::string Latin1(const char* Utf8) {
  std::string out;
  for (const auto* p = reinterpret_cast<const unsigned char*>(Utf8); *p;) {
    if (*p < 0x80) {
      out += static_cast<char>(*p++);
    } else if ((*p & 0xE0) == 0xC0 && (p[1] & 0xC0) == 0x80) {
      // Two bytes carry 5 + 6 bits: C3 A9 gives 3 × 64 + 41 = 233, which Latin-1 has, while C4 80
      // gives 256 and becomes '?'.
      const unsigned code = (*p & 0x1Fu) << 6 | (p[1] & 0x3Fu);
      out += code < 0x100 ? static_cast<char>(code) : '?';
      p += 2;
    } else {
      // A longer sequence gives a single '?': for E2 82 AC the lead byte is consumed here and the
      // two continuation bytes are skipped below. The terminating zero is no continuation byte, so
      // the skipping stops there.
      out += '?';
      ++p;
      while ((*p & 0xC0) == 0x80) ++p;
    }
  }
  return out;
}

// Splits at line feeds and drops a carriage return before them. The result has at least one line:
// empty text gives one empty line, and a trailing line feed adds an empty last one.
std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = Text.find('\n', start);
    std::string line = Text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

constexpr int Margin = 12;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 23;
constexpr int ButtonGap = 8;
// Used directly as pixel values, without asking a colormap.
constexpr uint32_t Face = 0xF0F0F0, Ink = 0x000000, Edge = 0x808080;

struct TBox {
  xcb_connection_t* C = nullptr;
  uint32_t Window = 0;
  xcb_gcontext_t Gc = 0;
  uint32_t Font = 0;
  // These font measures stay in force when the font opens but its query gets no reply.
  int CharWidth = 6, Ascent = 10, LineHeight = 13;
  std::vector<std::string> Text;
  TButtonSet Buttons{};
  int Focus = 0;
  // The button the mouse went down on, −1 when it went down beside them.
  int Pressed = -1;
  int Width = 0, Height = 0;

  xcb_rectangle_t ButtonRect(int I) const {
    const int row = Buttons.Count * ButtonWidth + (Buttons.Count - 1) * ButtonGap;
    const int left = (Width - row) / 2 + I * (ButtonWidth + ButtonGap);
    return {static_cast<int16_t>(left), static_cast<int16_t>(Height - Margin - ButtonHeight), ButtonWidth,
            ButtonHeight};
  }

  // The right and bottom edges are exclusive; a point in a gap or outside the row gives −1.
  int ButtonAt(int X, int Y) const {
    for (int i = 0; i < Buttons.Count; ++i) {
      const xcb_rectangle_t r = ButtonRect(i);
      if (X >= r.x && X < r.x + r.width && Y >= r.y && Y < r.y + r.height) return i;
    }
    return -1;
  }

  void Colour(uint32_t Pixel) {
    const uint32_t values[] = {Pixel};
    xcb_change_gc(C, Gc, XCB_GC_FOREGROUND, values);
  }

  // Y is the baseline. The request also fills the background behind the glyphs, so both colours
  // are set again here, whatever Colour left in the context. Its length field is one byte, hence
  // the cut at 255 characters.
  void Write(int X, int Y, const std::string& Line) {
    const uint32_t values[] = {Ink, Face};
    xcb_change_gc(C, Gc, XCB_GC_FOREGROUND | XCB_GC_BACKGROUND, values);
    xcb_image_text_8(C, static_cast<uint8_t>(std::min<size_t>(Line.size(), 255)), Window, Gc, static_cast<int16_t>(X),
                     static_cast<int16_t>(Y), Line.c_str());
  }

  void Paint() {
    Colour(Face);
    const xcb_rectangle_t all{0, 0, static_cast<uint16_t>(Width), static_cast<uint16_t>(Height)};
    xcb_poly_fill_rectangle(C, Window, Gc, 1, &all);
    for (size_t i = 0; i < Text.size(); ++i) Write(Margin, Margin + Ascent + static_cast<int>(i) * LineHeight, Text[i]);
    for (int i = 0; i < Buttons.Count; ++i) {
      xcb_rectangle_t r = ButtonRect(i);
      Colour(i == Focus ? Ink : Edge);
      // An outlined rectangle covers one pixel more than its width and height, so 74 draws a frame
      // 75 pixels wide.
      r.width = static_cast<uint16_t>(r.width - 1);
      r.height = static_cast<uint16_t>(r.height - 1);
      xcb_poly_rectangle(C, Window, Gc, 1, &r);
      const std::string label = Label(Buttons.Answers[i]);
      // The width of a label assumes a fixed-pitch font: "Cancel" at 6 pixels per character is 36
      // wide and starts (75 − 36) / 2 = 19 pixels into the button.
      const int textWidth = static_cast<int>(label.size()) * CharWidth;
      Write(r.x + (ButtonWidth - textWidth) / 2, r.y + (ButtonHeight + Ascent) / 2 - 1, label);
    }
    xcb_flush(C);
  }
};

// The window an event of the box's kinds is for; 0 for every other kind.
uint32_t WindowOf(const xcb_generic_event_t& Event) {
  // The top bit only marks events sent by another client, as a window manager's close request is,
  // so it is masked off.
  switch (Event.response_type & 0x7F) {
    case XCB_EXPOSE: return reinterpret_cast<const xcb_expose_event_t&>(Event).window;
    case XCB_KEY_PRESS:
    case XCB_BUTTON_PRESS:
    // Key and button events have the same layout, so one cast serves the three kinds.
    case XCB_BUTTON_RELEASE: return reinterpret_cast<const xcb_key_press_event_t&>(Event).event;
    case XCB_CLIENT_MESSAGE: return reinterpret_cast<const xcb_client_message_event_t&>(Event).window;
    case XCB_MAP_NOTIFY: return reinterpret_cast<const xcb_map_notify_event_t&>(Event).window;
    default: return 0;
  }
}

}  // namespace

int32_t RunMessageBox(const TX11Connection& Connection, TX11Keyboard* Keyboard, const TMessageBoxRequest& Request,
                      const std::function<void(TXEvent*)>& Deferred) {
  TBox box;
  box.C = Connection.Raw();
  xcb_connection_t* c = box.C;
  const uint32_t type = Request.Type & MB_TYPEMASK;
  // Types beyond the table fall back to the single OK button.
  box.Buttons = ButtonSets[type < std::size(ButtonSets) ? type : 0];
  // The default button is a zero-based index in bits 8 to 11: 0x100 means the second button. An
  // index past the last button is lowered to the last one.
  box.Focus = std::min(static_cast<int>((Request.Type & MB_DEFMASK) >> 8), box.Buttons.Count - 1);
  box.Text = Lines(Latin1(Request.Text ? Request.Text : ""));

  box.Font = xcb_generate_id(c);
  // Checked, so a missing font is known before anything else is created and there is nothing to
  // undo.
  if (TReply<xcb_generic_error_t>(xcb_request_check(c, xcb_open_font_checked(c, box.Font, 5, "fixed")))) return 0;
  if (const TReply<xcb_query_font_reply_t> font{xcb_query_font_reply(c, xcb_query_font(c, box.Font), nullptr)}) {
    box.CharWidth = std::max<int>(1, font->max_bounds.character_width);
    box.Ascent = font->font_ascent;
    box.LineHeight = font->font_ascent + font->font_descent;
  }
  size_t longest = 0;
  for (const std::string& line : box.Text) longest = std::max(longest, line.size());
  const int buttons = box.Buttons.Count * ButtonWidth + (box.Buttons.Count - 1) * ButtonGap;
  box.Width = std::max(static_cast<int>(longest) * box.CharWidth, buttons) + 2 * Margin;
  // Three margins: above the text, between text and buttons, and below the buttons. One line of 13
  // pixels gives 13 + 23 + 36 = 72.
  box.Height = static_cast<int>(box.Text.size()) * box.LineHeight + ButtonHeight + 3 * Margin;
  // The limits keep the sizes within the protocol's 16-bit fields. Longer text is clipped by the
  // window, while the buttons stay at its bottom edge.
  box.Width = std::min(box.Width, 4000);
  box.Height = std::min(box.Height, 4000);

  box.Window = xcb_generate_id(c);
  // The values must follow the order of the mask bits: background pixel first, then events.
  // Structure events are selected for the map notification the loop waits for; key releases are
  // not selected.
  const uint32_t values[] = {Face, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_BUTTON_PRESS |
                                       XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  const int x = (Connection.ScreenWidth() - box.Width) / 2;
  const int y = (Connection.ScreenHeight() - box.Height) / 2;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, box.Window, Connection.Root(), static_cast<int16_t>(x),
                    static_cast<int16_t>(y), static_cast<uint16_t>(box.Width), static_cast<uint16_t>(box.Height), 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, Connection.RootVisual(), XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                    values);
  // The properties are set before the window is mapped, so a window manager finds them when it
  // first handles the box.
  const std::string caption = Request.Caption ? Request.Caption : "";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, box.Window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      static_cast<uint32_t>(caption.size()), caption.data());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, box.Window, Connection.Atom(TAtom::_NET_WM_NAME),
                      Connection.Atom(TAtom::UTF8_STRING), 8, static_cast<uint32_t>(caption.size()), caption.data());
  // With this protocol announced, a window manager asks for closing by a message instead of
  // cutting the client's connection.
  const uint32_t protocols[] = {Connection.Atom(TAtom::WM_DELETE_WINDOW)};
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, box.Window, Connection.Atom(TAtom::WM_PROTOCOLS), XCB_ATOM_ATOM, 32, 1,
                      protocols);
  if (Request.Owner)
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, box.Window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                        &Request.Owner);
  box.Gc = xcb_generate_id(c);
  const uint32_t gcValues[] = {Ink, Face, box.Font, 0};
  xcb_create_gc(c, box.Gc, box.Window, XCB_GC_FOREGROUND | XCB_GC_BACKGROUND | XCB_GC_FONT | XCB_GC_GRAPHICS_EXPOSURES,
                gcValues);
  xcb_map_window(c, box.Window);
  // Viewable at once without a window manager; with one, again once it maps the box.
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, box.Window, XCB_CURRENT_TIME);
  xcb_flush(c);

  // Zero means not answered yet, which is why a button set whose Escape is 0 simply keeps the loop
  // running.
  int32_t answer = 0;
  while (!answer) {
    xcb_generic_event_t* event = xcb_wait_for_event(c);
    if (!event) break;  // the connection is gone: no answer
    const uint8_t kind = event->response_type & 0x7F;
    // Ownership of the event goes to Deferred, or it is freed here; the continue keeps it from the
    // free at the end of the loop. Errors of unchecked requests arrive here too, for instance when
    // the focus was set before the box became viewable.
    if (WindowOf(*event) != box.Window) {
      if (Deferred)
        Deferred(reinterpret_cast<TXEvent*>(event));
      else
        std::free(event);
      continue;
    }
    switch (kind) {
      case XCB_MAP_NOTIFY: xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, box.Window, XCB_CURRENT_TIME); break;
      case XCB_EXPOSE:
        // The count tells how many expose events still follow, so a series leads to one repaint.
        if (reinterpret_cast<const xcb_expose_event_t*>(event)->count == 0) box.Paint();
        break;
      case XCB_KEY_PRESS: {
        const auto& key = *reinterpret_cast<const xcb_key_press_event_t*>(event);
        // The press is paired with a release at once because the box receives no key releases.
        // Without a keyboard the key stays 0, and only the mouse or closing the window can answer.
        const uint32_t vk = Keyboard ? Keyboard->Press(key.detail).VirtualKey : 0;
        if (Keyboard) Keyboard->Release(key.detail);
        if (vk == VK_RETURN || vk == VK_SPACE)
          answer = box.Buttons.Answers[box.Focus];
        else if (vk == VK_ESCAPE)
          answer = box.Buttons.Escape;
        else if (vk == VK_TAB || vk == VK_RIGHT || vk == VK_LEFT) {
          const bool back = vk == VK_LEFT || (key.state & XCB_MOD_MASK_SHIFT);
          // Wraps at both ends: with three buttons, going back from 0 gives (0 + 2) % 3 = 2.
          box.Focus = (box.Focus + (back ? box.Buttons.Count - 1 : 1)) % box.Buttons.Count;
          box.Paint();
        }
        break;
      }
      case XCB_BUTTON_PRESS:
      case XCB_BUTTON_RELEASE: {
        const auto& button = *reinterpret_cast<const xcb_button_press_event_t*>(event);
        if (button.detail != 1) break;
        const int at = box.ButtonAt(button.event_x, button.event_y);
        // A click counts only when press and release hit the same button, so dragging off a button
        // before letting go cancels it.
        if (kind == XCB_BUTTON_PRESS)
          box.Pressed = at;
        else if (at >= 0 && at == box.Pressed)
          answer = box.Buttons.Answers[at];
        break;
      }
      case XCB_CLIENT_MESSAGE: {
        const auto& message = *reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (message.type == Connection.Atom(TAtom::WM_PROTOCOLS) &&
            message.data.data32[0] == Connection.Atom(TAtom::WM_DELETE_WINDOW))
          answer = box.Buttons.Escape;
        break;
      }
      default: break;
    }
    std::free(event);
  }
  // Reached after an answer and after a lost connection alike.
  xcb_free_gc(c, box.Gc);
  xcb_close_font(c, box.Font);
  xcb_destroy_window(c, box.Window);
  xcb_flush(c);
  return answer;
}

}  // namespace os::x11
