// The window system on the X11 backend, as the plug-in sees it: windows made with
// CreateWindowEx on a private Xvfb, input from xdotool arriving as messages at client
// coordinates with virtual keys, painted pixels on the server, an editor embedded into a
// window of another client, a layered window's alpha. Each test is a process of its own,
// because the backend is chosen once per process.
#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "XPeer.h"
#include "WaitFor.h"
#include "XEnvironment.h"
#include "os/Clipboard.h"
#include "os/FileDrop.h"
#include "os/Backend.h"
#include "os/Gdi.h"
#include "os/Input.h"
#include "os/MessageBox.h"
#include "os/Messages.h"
#include "os/Window.h"

namespace x11test {
namespace {

using namespace os;

// Drives windows made with Win32-style calls on a real X server and checks them from both ends:
// the messages a window procedure gets and what a second X client sees. Probe appends each message
// except WM_PAINT to Received, and the tests pump the event loop through WaitFor until a record
// matches. The base fixture opens Peer, a separate XCB connection that reads windows, properties
// and pixels and also plays the foreign host or drag source. The mouse, key and drop fixtures
// build on it, and the drop tests alternate between pumping the target and reading the source's
// events.
struct TMessage {
  HWND Window;
  UINT Message;
  WPARAM WParam;
  LPARAM LParam;
};
// Global because Probe is a plain callback with no fixture to reach. Records stay in order of
// arrival, so a test can note the size and later look at just what came after it.
std::vector<TMessage> Received;
// Must hold PaintWidth × PaintHeight pixels, top row first, and be set before the window is
// created, because the first paint can come while Popup settles. Left empty, a paint draws
// nothing.
std::vector<uint32_t> Painting;  // what WM_PAINT puts into the client area
int32_t PaintWidth = 0, PaintHeight = 0;

// A paint is answered here and not recorded, so waiting for WM_PAINT would never match. Other
// messages are recorded before the default handling, so whatever that handling sends in turn
// stands after them in Received.
LRESULT WINAPI Probe(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  if (Message == WM_PAINT) {
    PAINTSTRUCT paint{};
    // Begin and end run even when there is nothing to draw: by the Win32 rules they validate the
    // update region, and without them the paint request would stay pending.
    const HDC dc = BeginPaint(Window, &paint);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = PaintWidth;
    // A negative height means a top-down bitmap, so the first row of Painting lands at the top of
    // the window; a positive one would show it upside down.
    info.bmiHeader.biHeight = -PaintHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    if (!Painting.empty())
      SetDIBitsToDevice(dc, 0, 0, static_cast<uint32_t>(PaintWidth), static_cast<uint32_t>(PaintHeight), 0, 0, 0,
                        static_cast<uint32_t>(PaintHeight), Painting.data(), &info, DIB_RGB_COLORS);
    EndPaint(Window, &paint);
    return 0;
  }
  Received.push_back({Window, Message, WParam, LParam});
  return DefWindowProc(Window, Message, WParam, LParam);
}

class TX11Messages : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so the tests may rely on the server,
    // the window class and Peer being there.
    ASSERT_TRUE(Server && !Server->Display().empty()) << (Server ? Server->Why() : "no server");
    ASSERT_STREQ(Backend().Name(), "x11");
    WNDCLASS probe{};
    probe.lpfnWndProc = Probe;
    probe.lpszClassName = "X11Probe";
    ASSERT_NE(RegisterClass(&probe), 0);
    Peer = xcb_connect(Server->Display().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(Peer), 0);
    PeerScreen = xcb_setup_roots_iterator(xcb_get_setup(Peer)).data;
  }
  void TearDown() override {
    // TearDown runs even when SetUp stopped early, so Peer may still be null. A connection that
    // failed is not null and still has to be disconnected to be released.
    if (Peer) xcb_disconnect(Peer);
  }

  // The window has no frame, so client coordinates are screen coordinates less X and Y. Its title
  // is the one the tests give to XWindowTitled. The handle is checked with EXPECT because gtest's
  // ASSERT macros need a function that returns void.
  HWND Popup(int X, int Y, int Width, int Height, DWORD ExStyle = 0) {
    const HWND window =
        CreateWindowEx(ExStyle, "X11Probe", "x11 probe", WS_POPUP | WS_VISIBLE, X, Y, Width, Height, 0, 0, 0, nullptr);
    EXPECT_NE(window, 0u);
    Settle();
    return window;
  }

  // Pumps until a message matches or the time is up.
  std::optional<TMessage> WaitFor(const std::function<bool(const TMessage&)>& Match, int TimeoutMs = 3000) {
    // Pump is handed in because input becomes messages only while the loop runs; a wait that
    // merely slept would see nothing new.
    return WaitForArrival(Received, FChecked, Match, TimeoutMs, [this](int WaitMs) { Pump(WaitMs); });
  }

  // Sleeps until the loop's descriptor is readable or WaitMs is over. PumpPending runs in both
  // cases, so work already queued is handled after a timeout too.
  void Pump(int WaitMs) {
    pollfd ready{EventLoopFd(), POLLIN, 0};
    poll(&ready, 1, WaitMs);
    PumpPending();
  }

  // Lets the server and the window system catch up (maps, exposes, paints).
  void Settle() {
    // Waits at most about 100 ms in all, less when events keep the descriptor readable. It is a
    // pause and not a proof that a certain event came; use WaitFor for that.
    for (int i = 0; i < 10; ++i) Pump(10);
  }

  bool Xdotool(const std::string& Arguments) { return Server->Run("xdotool " + Arguments); }

  // The X window that has the title, as the peer finds it.
  uint32_t XWindowTitled(const char* Title) {
    // Looks at the root's direct children only, so an embedded window is not found. Children come
    // bottom to top and the search stops at the first match, so of two windows with one title the
    // lower is returned; 0 means none.
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(Peer, xcb_query_tree(Peer, PeerScreen->root), nullptr);
    uint32_t found = 0;
    for (int i = 0; tree && i < xcb_query_tree_children_length(tree) && !found; ++i) {
      const uint32_t child = xcb_query_tree_children(tree)[i];
      xcb_get_property_reply_t* name = xcb_get_property_reply(
          Peer, xcb_get_property(Peer, 0, child, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 64), nullptr);
      // The property's bytes carry no terminating zero, so the string is built from the reported
      // length. The 64 in the request counts 32-bit units, which allows titles of up to 256 bytes.
      if (name && std::string(static_cast<const char*>(xcb_get_property_value(name)),
                              static_cast<size_t>(xcb_get_property_value_length(name))) == Title)
        found = child;
      std::free(name);
    }
    std::free(tree);
    return found;
  }

  std::vector<uint32_t> ServerPixels(uint32_t Window, int Width, int Height, uint8_t* Depth = nullptr) {
    return ReadPixels(Peer, Window, 0, 0, Width, Height, Depth);
  }

  xcb_connection_t* Peer = nullptr;
  xcb_screen_t* PeerScreen = nullptr;

 private:
  size_t FChecked = 0;
};

// XButton is the X server's number as xdotool takes it, where 2 is the middle button, 3 the right
// one, and 4, 5 and 7 are wheel movements. Message is the press or wheel message expected for it.
// For the back button Delta holds the button's number instead of a distance.
struct TMouseCase {
  const char* Name;
  int XButton;
  UINT Message;
  WPARAM Keys;    // MK_ flags in the low word
  int16_t Delta;  // wheel messages: the high word
};

class TMouseMessages : public TX11Messages, public ::testing::WithParamInterface<TMouseCase> {};

// With the window at 200, 150 and the pointer at 250, 190, the client position is 50, 40. Button
// messages must carry that position, while wheel messages carry the screen position unchanged.
TEST_P(TMouseMessages, ArriveAtClientCoordinates) {
  const TMouseCase& c = GetParam();
  const HWND window = Popup(200, 150, 300, 200);
  ASSERT_TRUE(Xdotool("mousemove --sync 250 190"));
  const auto move = WaitFor([&](const TMessage& m) { return m.Message == WM_MOUSEMOVE && m.Window == window; });
  ASSERT_TRUE(move);
  EXPECT_EQ(GET_X_LPARAM(move->LParam), 50);
  EXPECT_EQ(GET_Y_LPARAM(move->LParam), 40);

  // Win32 gives wheel messages to the window with the focus and not to the one under the pointer,
  // so the focus is set for the wheel cases to reach this window.
  SetFocus(window);
  ASSERT_TRUE(Xdotool("click " + std::to_string(c.XButton)));
  const auto got = WaitFor([&](const TMessage& m) { return m.Message == c.Message; });
  ASSERT_TRUE(got) << c.Name;
  EXPECT_EQ(got->Window, window);
  // The high word holds the wheel distance or the X button's number, so the held keys are compared
  // in the low word alone.
  EXPECT_EQ(LOWORD(got->WParam), c.Keys);
  if (c.Message == WM_MOUSEWHEEL || c.Message == WM_MOUSEHWHEEL) {
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(got->WParam), c.Delta);
    EXPECT_EQ(GET_X_LPARAM(got->LParam), 250) << "wheel positions are on the screen";
    EXPECT_EQ(GET_Y_LPARAM(got->LParam), 190);
  } else {
    EXPECT_EQ(GET_X_LPARAM(got->LParam), 50);
    EXPECT_EQ(GET_Y_LPARAM(got->LParam), 40);
    if (c.Message == WM_XBUTTONDOWN) {
      EXPECT_EQ(HIWORD(got->WParam), c.Delta);
    }
    // Win32 numbers each button's release one above its press: WM_LBUTTONDOWN is 0x201 and
    // WM_LBUTTONUP 0x202. Wheel messages have no release, which is why this stands in the other
    // branch.
    ASSERT_TRUE(WaitFor([&](const TMessage& m) { return m.Message == c.Message + 1; })) << "no button up";
  }
  DestroyWindow(window);
}

// One wheel notch is 120, signed by direction. The names become part of the test names, so they
// must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Buttons, TMouseMessages,
                         ::testing::Values(TMouseCase{"left", 1, WM_LBUTTONDOWN, MK_LBUTTON, 0},
                                           TMouseCase{"middle", 2, WM_MBUTTONDOWN, MK_MBUTTON, 0},
                                           TMouseCase{"right", 3, WM_RBUTTONDOWN, MK_RBUTTON, 0},
                                           TMouseCase{"back", 8, WM_XBUTTONDOWN, MK_XBUTTON1, XBUTTON1},
                                           TMouseCase{"wheel_away", 4, WM_MOUSEWHEEL, 0, 120},
                                           TMouseCase{"wheel_towards", 5, WM_MOUSEWHEEL, 0, -120},
                                           TMouseCase{"tilt_right", 7, WM_MOUSEHWHEEL, 0, 120}),
                         [](const auto& Case) { return std::string(Case.param.Name); });

// VirtualKey names the key and Char the text it gives: the letter key is 'A' in both cases, but
// the unshifted one types 'a'. A Char of 0 skips the wait for WM_CHAR.
struct TKeyCase {
  const char* Name;
  const char* Keys;
  WPARAM VirtualKey;
  WPARAM Char;  // 0: none expected
  bool Extended;
};

class TKeyMessages : public TX11Messages, public ::testing::WithParamInterface<TKeyCase> {};

TEST_P(TKeyMessages, GiveVirtualKeysAndCharacters) {
  const TKeyCase& c = GetParam();
  const HWND window = Popup(100, 100, 200, 100);
  // The key goes to whichever window has the keyboard, so the window is activated, focused and
  // given time to settle before xdotool types.
  SetForegroundWindow(window);
  SetFocus(window);
  Settle();
  ASSERT_TRUE(Xdotool(std::string("key ") + c.Keys));
  // Matching the virtual key as well skips the modifier: shift+q presses Shift first, and that is
  // a WM_KEYDOWN of its own.
  const auto down = WaitFor([&](const TMessage& m) { return m.Message == WM_KEYDOWN && m.WParam == c.VirtualKey; });
  ASSERT_TRUE(down) << c.Name;
  EXPECT_EQ(down->Window, window);
  // Bit 24 of LParam is the extended-key flag, which tells the separate arrow keys from those on
  // the numeric pad.
  EXPECT_EQ((down->LParam >> 24) & 1, c.Extended ? 1 : 0) << "extended-key bit";
  if (c.Char) {
    const auto typed = WaitFor([&](const TMessage& m) { return m.Message == WM_CHAR; });
    ASSERT_TRUE(typed) << c.Name;
    EXPECT_EQ(typed->WParam, c.Char);
  }
  EXPECT_TRUE(WaitFor([&](const TMessage& m) { return m.Message == WM_KEYUP && m.WParam == c.VirtualKey; }));
  DestroyWindow(window);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TKeyMessages,
    ::testing::Values(TKeyCase{"letter", "a", 'A', 'a', false}, TKeyCase{"shifted_letter", "shift+q", 'Q', 'Q', false},
                      TKeyCase{"digit", "7", '7', '7', false}, TKeyCase{"enter", "Return", VK_RETURN, '\r', false},
                      TKeyCase{"escape", "Escape", VK_ESCAPE, 0x1B, false}, TKeyCase{"left", "Left", VK_LEFT, 0, true},
                      TKeyCase{"function", "F2", VK_F1 + 1, 0, false}),
    [](const auto& Case) { return std::string(Case.param.Name); });

// Makes 0xAARRGGBB pixels that vary along both axes, so a shifted or flipped picture does not
// match. With Alpha the opacity grows from 0 at the left to 255 at the right, and each colour is
// kept at or below it, as premultiplied pixels need. For Width 64, x = 32, y = 0: a = 129, r = 96
// % 130 = 96, g = 0, b = 64, giving 0x81600040. With Alpha, Width must be above 1 because of the
// division.
std::vector<uint32_t> Pattern(int Width, int Height, bool Alpha) {
  std::vector<uint32_t> pixels(static_cast<size_t>(Width) * static_cast<size_t>(Height));
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) {
      const uint32_t a = Alpha ? static_cast<uint32_t>(x * 255 / (Width - 1)) : 255;
      const uint32_t r = static_cast<uint32_t>(x * 3 + y) % (a + 1), g = static_cast<uint32_t>(y * 5) % (a + 1);
      pixels[static_cast<size_t>(y * Width + x)] = a << 24 | r << 16 | g << 8 | (a / 2);
    }
  return pixels;
}

TEST_F(TX11Messages, WhatAWindowPaintedIsOnTheServer) {
  PaintWidth = 120;
  PaintHeight = 80;
  Painting = Pattern(PaintWidth, PaintHeight, false);
  const HWND window = Popup(40, 30, PaintWidth, PaintHeight);
  UpdateWindow(window);
  Settle();
  const uint32_t native = XWindowTitled("x11 probe");
  ASSERT_NE(native, 0u);
  const std::vector<uint32_t> shown = ServerPixels(native, PaintWidth, PaintHeight);
  ASSERT_EQ(shown.size(), Painting.size());
  // Only the colours are compared: an ordinary window does not promise to keep the top byte, which
  // the pattern fills with 255.
  for (size_t i = 0; i < shown.size(); ++i) ASSERT_EQ(shown[i] & 0xFFFFFF, Painting[i] & 0xFFFFFF) << "pixel " << i;
  Painting.clear();
  DestroyWindow(window);
}

TEST_F(TX11Messages, ALayeredWindowKeepsItsAlphaOnTheServer) {
  constexpr int W = 64, H = 32;
  const HWND window = Popup(10, 10, W, H, WS_EX_LAYERED);
  const std::vector<uint32_t> pixels = Pattern(W, H, true);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = W;
  info.bmiHeader.biHeight = -H;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  const HDC memory = CreateCompatibleDC(0);
  const HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, 0, 0);
  ASSERT_TRUE(bitmap && bits);
  // One copy is enough because rows of 32-bit pixels need no padding, so the bitmap's layout is
  // the same as the vector's.
  std::memcpy(bits, pixels.data(), pixels.size() * 4);
  const HGDIOBJ old = SelectObject(memory, bitmap);
  const POINT origin{0, 0};
  const SIZE size{W, H};
  // The constant alpha of 255 changes nothing, leaving the pixels' own alpha to decide.
  // AC_SRC_ALPHA expects premultiplied colours, which Pattern provides.
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(UpdateLayeredWindow(window, 0, nullptr, &size, memory, &origin, 0, &blend, ULW_ALPHA));
  Settle();
  uint8_t depth = 0;
  const std::vector<uint32_t> shown = ServerPixels(XWindowTitled("x11 probe"), W, H, &depth);
  // Without a 32-bit window the server has no place for alpha, so the depth is checked before all
  // four bytes of each pixel are compared.
  EXPECT_EQ(depth, 32);
  ASSERT_EQ(shown.size(), pixels.size());
  for (size_t i = 0; i < shown.size(); ++i) ASSERT_EQ(shown[i], pixels[i]) << "pixel " << i;
  // GDI does not delete a bitmap that is still selected into a device context, so the old one goes
  // back first.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  DestroyWindow(window);
}

TEST_F(TX11Messages, AnEditorEmbeddedIntoAnotherClientsWindowReceivesInput) {
  // The host's window, made by another client.
  const uint32_t host = xcb_generate_id(Peer);
  const uint32_t values[] = {PeerScreen->white_pixel};
  xcb_create_window(Peer, XCB_COPY_FROM_PARENT, host, PeerScreen->root, 300, 200, 400, 300, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, PeerScreen->root_visual, XCB_CW_BACK_PIXEL, values);
  xcb_map_window(Peer, host);
  // X keeps the order of requests within one connection only. Waiting for any reply on Peer makes
  // sure that the host window exists before the window system, on its own connection, is told to
  // create a child in it.
  std::free(xcb_get_input_focus_reply(Peer, xcb_get_input_focus(Peer), nullptr));

  // The X window's id is passed as the parent handle, as a host would hand over its window.
  const HWND editor = CreateWindowEx(0, "X11Probe", "", WS_CHILD | WS_VISIBLE, 20, 30, 200, 150, host, 0, 0, nullptr);
  ASSERT_NE(editor, 0u);
  Settle();
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(Peer, xcb_query_tree(Peer, host), nullptr);
  ASSERT_TRUE(tree);
  EXPECT_EQ(xcb_query_tree_children_length(tree), 1) << "the editor is not inside the host's window";
  std::free(tree);
  POINT origin{0, 0};
  ClientToScreen(editor, &origin);
  // The host stands at 300, 200 and the editor at 20, 30 inside it, which gives 320, 230 on the
  // screen. The click at 330, 245 below is therefore 10, 15 in the editor.
  EXPECT_EQ(origin.x, 320);
  EXPECT_EQ(origin.y, 230);

  ASSERT_TRUE(Xdotool("mousemove --sync 330 245 click 1"));
  const auto press = WaitFor([](const TMessage& m) { return m.Message == WM_LBUTTONDOWN; });
  ASSERT_TRUE(press);
  EXPECT_EQ(press->Window, editor);
  EXPECT_EQ(GET_X_LPARAM(press->LParam), 10);
  EXPECT_EQ(GET_Y_LPARAM(press->LParam), 15);
  // The editor goes first, because the server destroys a window's children together with it.
  DestroyWindow(editor);
  xcb_destroy_window(Peer, host);
  xcb_flush(Peer);
}

TEST_F(TX11Messages, TheClipboardIsSharedWithOtherClients) {
  const HWND window = Popup(0, 0, 50, 50);
  // Set here, read by another client.
  const std::string text = "copied from Ternion";
  ASSERT_TRUE(OpenClipboard(window));
  ASSERT_TRUE(EmptyClipboard());
  // The extra byte is for the terminating zero, which marks the end of CF_TEXT data.
  const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
  GlobalUnlock(block);
  // From here on the block belongs to the clipboard, so the test does not free it.
  ASSERT_EQ(SetClipboardData(1, block), block);  // CF_TEXT
  ASSERT_TRUE(CloseClipboard());

  // The window system answers while its loop runs.
  const std::optional<std::string> read =
      PeerReadsClipboard(Peer, PeerScreen->root, [this](int WaitMs) { Pump(WaitMs); });
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, text);

  // Set by another client, read here.
  {
    TPeerOwner owner(Server->Display(), "from another client");
    ASSERT_TRUE(OpenClipboard(window));
    // The handle stays the clipboard's: it is read before CloseClipboard and unlocked, but not
    // freed.
    const uintptr_t got = GetClipboardData(1);
    ASSERT_NE(got, 0u);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(static_cast<HGLOBAL>(got))), "from another client");
    GlobalUnlock(static_cast<HGLOBAL>(got));
    CloseClipboard();
  }
  DestroyWindow(window);
}

TEST_F(TX11Messages, LosingTheDisplayEndsTheLoop) {
  const HWND window = Popup(0, 0, 50, 50);
  Server->Kill();
  bool running = true;
  // Allows up to 300 turns of 10 ms, about three seconds, for the loss to be noticed. PumpPending
  // answers 0 when the loop is to end.
  for (int i = 0; i < 300 && running; ++i) {
    pollfd ready{EventLoopFd(), POLLIN, 0};
    poll(&ready, 1, 10);
    running = PumpPending() != 0;
  }
  EXPECT_FALSE(running) << "the loop went on without its display";
  // What the plug-in may still do stays safe.
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
  // Creating a window without a display may fail or give a handle; both are accepted, and a handle
  // is destroyed again.
  const HWND late = CreateWindowEx(0, "X11Probe", "late", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, 0, 0, 0, nullptr);
  if (late) DestroyWindow(late);
  EXPECT_TRUE(DestroyWindow(window));
  EXPECT_FALSE(PumpPending());
}

}  // namespace
}  // namespace x11test

namespace x11test {
namespace {

TEST_F(TX11Messages, AMessageBoxAsksTheUserAboveItsOwner) {
  const HWND owner = Popup(100, 100, 200, 100);
  const uint32_t ownerNative = XWindowTitled("x11 probe");
  // MessageBoxA blocks until it is answered, so it runs on a thread of its own while this one
  // finds the box and presses the key.
  auto answer = std::async(std::launch::async,
                           [&] { return MessageBoxA(owner, "Reinstall the host.", "Missing library", MB_OKCANCEL); });
  // Waits until a visible window has this title. The anchors make the pattern match the whole
  // title and not a part of it.
  ASSERT_TRUE(Server->Run("xdotool search --sync --onlyvisible --name '^Missing library$' >/dev/null"));
  const uint32_t box = XWindowTitled("Missing library");
  ASSERT_NE(box, 0u);
  xcb_get_property_reply_t* transient = xcb_get_property_reply(
      Peer, xcb_get_property(Peer, 0, box, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1), nullptr);
  ASSERT_TRUE(transient);
  // The property is one window id, so exactly four bytes must be there before they are read as a
  // number.
  ASSERT_EQ(xcb_get_property_value_length(transient), 4);
  EXPECT_EQ(*static_cast<uint32_t*>(xcb_get_property_value(transient)), ownerNative);
  std::free(transient);
  ASSERT_TRUE(Xdotool("key Escape"));
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(answer.get(), IDCANCEL);
  DestroyWindow(owner);
}

}  // namespace
}  // namespace x11test

namespace x11test {
namespace {

// Two moves sent before the warp and read after it come out relative to it; the pointer
// keeps their travel.
TEST_F(TX11Messages, MovesMadeBeforeAWarpComeOutRelativeToIt) {
  // The window lies at 0, 0, so client and screen positions are the same in this test. From 200
  // the pointer goes up twice by 3, then the warp puts it at 350. The travel of 6 is kept, giving
  // 350 - 6 = 344, and one more step up gives 343.
  const HWND window = Popup(0, 0, 400, 400);
  ASSERT_TRUE(Xdotool("mousemove --sync 200 200"));
  ASSERT_TRUE(
      WaitFor([&](const TMessage& m) { return m.Message == WM_MOUSEMOVE && m.LParam == MAKELPARAM(200, 200); }));
  SetCapture(window);
  // Nothing is pumped between these moves and the warp, so they are still unhandled when
  // SetCursorPos runs.
  ASSERT_TRUE(Xdotool("mousemove_relative -- 0 -3 mousemove_relative -- 0 -3"));
  SetCursorPos(200, 350);
  const size_t warped = Received.size();
  ASSERT_TRUE(WaitFor([&](const TMessage& m) { return m.Message == WM_MOUSEMOVE && m.LParam == MAKELPARAM(200, 344); }))
      << "six up from where the warp put the pointer";
  ASSERT_TRUE(Xdotool("mousemove_relative -- 0 -1"));
  ASSERT_TRUE(
      WaitFor([&](const TMessage& m) { return m.Message == WM_MOUSEMOVE && m.LParam == MAKELPARAM(200, 343); }));
  // Moves handled after the warp must not show their old heights of 197 and 194; the lowest value
  // allowed is the last one, 343.
  for (size_t i = warped; i < Received.size(); ++i)
    EXPECT_TRUE(Received[i].Message != WM_MOUSEMOVE || GET_Y_LPARAM(Received[i].LParam) >= 343)
        << "a move from before the warp at " << GET_Y_LPARAM(Received[i].LParam);
  POINT now{};
  GetCursorPos(&now);
  EXPECT_EQ(now.y, 343) << "the pointer is where the window saw it go";
  ReleaseCapture();
  DestroyWindow(window);
}

// A wait for a reply reads the events before it off the descriptor: the loop is still told.
TEST_F(TX11Messages, EventsReadWhileWaitingForAReplyKeepTheLoopAwake) {
  const HWND window = Popup(0, 0, 100, 100);
  ASSERT_TRUE(Xdotool("mousemove 50 50"));
  // This is the backend's own descriptor, not the one the loop waits on. Polling it shows that the
  // move has arrived without reading it.
  pollfd events{Backend().EventFd(), POLLIN, 0};
  ASSERT_EQ(poll(&events, 1, 3000), 1) << "the move is on its way";
  POINT pointer{};
  GetCursorPos(&pointer);  // a reply: what came before it is read with it
  EXPECT_EQ(NextTimerDue(), 0u) << "a move waits";
  pollfd loop{EventLoopFd(), POLLIN, 0};
  // The timeout of 0 demands that the descriptor is readable already. The move now sits in memory,
  // and a loop sleeping on a silent descriptor would leave it there until something else happened.
  EXPECT_EQ(poll(&loop, 1, 0), 1) << "the loop's descriptor says so";
  PumpPending();
  // No time is allowed, since the PumpPending above must already have delivered the move.
  EXPECT_TRUE(
      WaitFor([&](const TMessage& m) { return m.Message == WM_MOUSEMOVE && m.LParam == MAKELPARAM(50, 50); }, 0));
  DestroyWindow(window);
}

// ---- files dropped by another client

// An XDND source of another client: offers text/uri-list, answers the request for it once
// and hears the target's status and finish.
class TDragSource {
 public:
  // The window is never mapped; it serves as the address for the target's answers and as the owner
  // of the selection. Ownership is taken before any drag starts, because the target requests the
  // file list from the selection's owner.
  TDragSource(xcb_connection_t* Peer, xcb_window_t Root) : FPeer(Peer) {
    FWindow = xcb_generate_id(Peer);
    xcb_create_window(Peer, XCB_COPY_FROM_PARENT, FWindow, Root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    for (const char* name : Names) FAtoms.push_back(Intern(Peer, name));
    xcb_set_selection_owner(Peer, FWindow, Atom("XdndSelection"), XCB_CURRENT_TIME);
    Sync(Peer);
  }
  // FAtoms runs parallel to Names. A name missing from that list gives 0, so a new message type
  // has to be added there first.
  uint32_t Atom(const char* Name) const {
    for (size_t i = 0; i < std::size(Names); ++i)
      if (std::strcmp(Names[i], Name) == 0) return FAtoms[i];
    return 0;
  }
  // The first data word is the source's window, which tells the target where to send its answers;
  // D1 to D4 fill the other four. With an empty event mask the server delivers the event to the
  // client that created the target window.
  void Send(uint32_t Target, const char* Type, uint32_t D1, uint32_t D2, uint32_t D3, uint32_t D4) {
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = Target;
    m.type = Atom(Type);
    m.data.data32[0] = FWindow, m.data.data32[1] = D1, m.data.data32[2] = D2, m.data.data32[3] = D3;
    m.data.data32[4] = D4;
    xcb_send_event(FPeer, 0, Target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
    xcb_flush(FPeer);
  }
  void EnterAndMove(uint32_t Target, int16_t X, int16_t Y) {
    // The top byte carries the protocol version, 5. The lowest bit stays clear, which says that
    // the offered types are all in the last three words.
    Send(Target, "XdndEnter", 5u << 24, Atom("text/uri-list"), 0, 0);
    // The position is on the screen, x in the high half and y in the low: 150, 140 becomes
    // 0x0096008C. The cast of Y to 16 bits keeps a negative value from spilling into x.
    Send(Target, "XdndPosition", 0, static_cast<uint32_t>(X) << 16 | static_cast<uint16_t>(Y), XCB_CURRENT_TIME,
         Atom("XdndActionCopy"));
  }
  // The next client message of Type to the source, its data; empty when none came in three
  // seconds; requests for the list are answered with List meanwhile.
  template <typename TPump>
  std::optional<std::vector<uint32_t>> Hear(const char* Type, const std::string& List, TPump&& Pump) {
    // Target and source share this thread, so each turn first pumps the target and then empties
    // the source's queue. Messages of other types are dropped on the way, so answers must be
    // awaited in the order they come.
    for (int i = 0; i < 300; ++i) {
      Pump(10);
      while (xcb_generic_event_t* e = xcb_poll_for_event(FPeer)) {
        std::optional<std::vector<uint32_t>> heard;
        // The top bit marks events made with SendEvent, as the target's answers are; it is masked
        // off to leave the plain type.
        const uint8_t kind = e->response_type & 0x7F;
        if (kind == XCB_SELECTION_REQUEST) Serve(*reinterpret_cast<xcb_selection_request_event_t*>(e), List);
        const auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
        if (kind == XCB_CLIENT_MESSAGE && m->type == Atom(Type))
          heard = std::vector<uint32_t>(m->data.data32, m->data.data32 + 5);
        std::free(e);
        if (heard) return heard;
      }
    }
    return std::nullopt;
  }
  int Served() const { return FServed; }

 private:
  static constexpr const char* Names[] = {"XdndEnter",    "XdndPosition",  "XdndStatus",     "XdndDrop",
                                          "XdndFinished", "XdndSelection", "XdndActionCopy", "text/uri-list"};
  // The property is written before the notice goes out, because the requestor reads it as soon as
  // it is notified. Format 8 makes the length a count of bytes, and no terminating zero is sent.
  void Serve(const xcb_selection_request_event_t& R, const std::string& List) {
    ++FServed;
    xcb_change_property(FPeer, XCB_PROP_MODE_REPLACE, R.requestor, R.property, R.target, 8,
                        static_cast<uint32_t>(List.size()), List.data());
    xcb_selection_notify_event_t n{};
    n.response_type = XCB_SELECTION_NOTIFY;
    n.requestor = R.requestor, n.selection = R.selection, n.target = R.target, n.property = R.property;
    n.time = R.time;
    xcb_send_event(FPeer, 0, R.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
    xcb_flush(FPeer);
  }
  xcb_connection_t* FPeer;
  xcb_window_t FWindow = 0;
  std::vector<uint32_t> FAtoms;
  int FServed = 0;
};

// The XDND version Window announces; 0 for none.
uint32_t AwareVersion(xcb_connection_t* Peer, uint32_t Window) {
  // Asks for one 32-bit value. A window without the property gives a reply of length 0, which
  // counts as version 0.
  xcb_get_property_reply_t* aware = xcb_get_property_reply(
      Peer, xcb_get_property(Peer, 0, Window, Intern(Peer, "XdndAware"), XCB_ATOM_ATOM, 0, 1), nullptr);
  const uint32_t version = aware && xcb_get_property_value_length(aware) == 4
                               ? *static_cast<const uint32_t*>(xcb_get_property_value(aware))
                               : 0;
  std::free(aware);
  return version;
}

std::vector<std::string> DroppedFiles(HDROP Drop) {
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  std::vector<std::string> files(DragQueryFileA(Drop, 0xFFFFFFFFu, nullptr, 0));
  for (size_t i = 0; i < files.size(); ++i) {
    // Without a buffer the call returns the length less the terminating zero, so one byte is added
    // for it, and the second resize cuts it off again. "/tmp/a b.wav" goes to 13 and then to 12.
    files[i].resize(DragQueryFileA(Drop, static_cast<UINT>(i), nullptr, 0) + 1);
    files[i].resize(DragQueryFileA(Drop, static_cast<UINT>(i), files[i].data(), static_cast<UINT>(files[i].size())));
  }
  return files;
}

// A window of 200 × 150 at (100, 100) that takes files, and its X window.
class TX11Drops : public TX11Messages {
 protected:
  void SetUp() override {
    TX11Messages::SetUp();
    // A fatal failure in the base SetUp returns from that function only, so it has to be checked
    // here before a window is made.
    if (HasFatalFailure()) return;
    Window = Popup(100, 100, 200, 150);
    DragAcceptFiles(Window, 1);
    Settle();
    Target = XWindowTitled("x11 probe");
    ASSERT_NE(Target, 0u);
  }
  HWND Window = 0;
  uint32_t Target = 0;
};

TEST_F(TX11Drops, FilesDroppedByAnotherClientArriveWhereTheyWereDropped) {
  const HWND window = Window;
  const uint32_t target = Target;
  EXPECT_EQ(AwareVersion(Peer, target), 5u) << "XDND version 5";

  const auto pump = [this](int WaitMs) { Pump(WaitMs); };
  TDragSource source(Peer, PeerScreen->root);
  // Three names, the last without an end of line: a space, bytes that are no UTF-8, a line break.
  const std::string list = "file:///tmp/a%20b.wav\r\nfile://localhost/tmp/%FF.fxp\r\nfile:///tmp/two%0Alines";
  source.EnterAndMove(target, 150, 140);
  const auto status = source.Hear("XdndStatus", list, pump);
  ASSERT_TRUE(status);
  EXPECT_EQ((*status)[0], target);
  EXPECT_EQ((*status)[1] & 1, 1u) << "accepted";
  EXPECT_EQ((*status)[4], source.Atom("XdndActionCopy"));
  source.Send(target, "XdndDrop", 0, XCB_CURRENT_TIME, 0, 0);
  const auto finished = source.Hear("XdndFinished", list, pump);
  ASSERT_TRUE(finished);
  EXPECT_EQ((*finished)[1] & 1, 1u) << "taken";
  EXPECT_EQ(source.Served(), 1);
  const auto drop = WaitFor([&](const TMessage& m) { return m.Window == window && m.Message == WM_DROPFILES; });
  ASSERT_TRUE(drop);
  const auto handle = static_cast<HDROP>(drop->WParam);
  // The escapes are decoded to raw bytes: %20 is a space, %FF stays a single byte and %0A is a
  // line break inside the name, not the end of an entry.
  EXPECT_EQ(DroppedFiles(handle), (std::vector<std::string>{"/tmp/a b.wav", "/tmp/\xff.fxp", "/tmp/two\nlines"}));
  POINT at{};
  EXPECT_TRUE(DragQueryPoint(handle, &at));
  // The drop was at 150, 140 on the screen and the window is at 100, 100, so the point is 50, 40
  // in its client area.
  EXPECT_EQ(at.x, 50);
  EXPECT_EQ(at.y, 40);
  // Ends the use of the drop handle, so the names and the point are read before it.
  DragFinish(handle);

  // A window that no longer takes files says so, and a drop on it is refused.
  DragAcceptFiles(window, 0);
  Settle();
  EXPECT_EQ(AwareVersion(Peer, target), 0u);
  // The source sends its messages although the window no longer announces XDND, which tests the
  // refusal itself and not just the missing property.
  source.EnterAndMove(target, 150, 140);
  const auto refused = source.Hear("XdndStatus", list, pump);
  ASSERT_TRUE(refused);
  EXPECT_EQ((*refused)[1] & 1, 0u);
  source.Send(target, "XdndDrop", 0, XCB_CURRENT_TIME, 0, 0);
  const auto unfinished = source.Hear("XdndFinished", list, pump);
  ASSERT_TRUE(unfinished);
  EXPECT_EQ((*unfinished)[1] & 1, 0u);
  EXPECT_EQ(source.Served(), 1) << "the list was not asked for";
  DestroyWindow(window);
}

TEST_F(TX11Drops, ADragOverAWindowThatGoesAwayEndsUnfinished) {
  const HWND window = Window;
  const uint32_t target = Target;
  const auto pump = [this](int WaitMs) { Pump(WaitMs); };
  TDragSource source(Peer, PeerScreen->root);
  source.EnterAndMove(target, 150, 140);
  // Hearing the status first proves that the target has taken up the drag before its window is
  // destroyed.
  ASSERT_TRUE(source.Hear("XdndStatus", "", pump));
  DestroyWindow(window);
  const auto finished = source.Hear("XdndFinished", "", pump);
  ASSERT_TRUE(finished) << "the source is not left waiting";
  // A clear lowest bit tells the source that the drop was not carried out.
  EXPECT_EQ((*finished)[1] & 1, 0u);
  Settle();
  EXPECT_FALSE(WaitFor([](const TMessage& m) { return m.Message == WM_DROPFILES; }, 100));
}

}  // namespace
}  // namespace x11test
