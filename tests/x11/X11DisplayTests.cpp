// What the X11 backend shows and reads of the server: presented pixels (through shared
// memory and through the socket), per-pixel alpha, monitors, PPI, composition, cursors,
// the clipboard, and what happens when the server goes away.
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstring>
#include <string>
#include <thread>

#include "X11Fixture.h"
#include "XPeer.h"
#include "os/Debug.h"
#include "os/Input.h"
#include "os/x11/X11Connection.h"
#include "os/x11/X11Present.h"

namespace x11test {
namespace {

using os::RECT;
using os::TBackendEvent;

// Checks the X11 backend from the server's side: a test acts through the backend or a presenter,
// then a second client reads the window, cursor or clipboard back. In the other direction that
// client changes root window properties or selections, and the test waits for the DisplayChange
// event before it asks the backend again. Requests are buffered, so a Flush or Sync has to come
// between an action and its reading. Pattern makes images whose colours depend on position and
// seed, so a shifted or stale pixel shows up in the comparison. The later tests take the server
// away and exchange clipboard text.
std::vector<uint32_t> Pattern(int Width, int Height, uint32_t Seed) {
  std::vector<uint32_t> pixels(static_cast<size_t>(Width) * static_cast<size_t>(Height));
  // Red follows x, green y and blue their sum, each cut to eight bits. With seed 91 the pixel at
  // (10, 0) has red 161, green 91 and blue 30.
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x)
      pixels[static_cast<size_t>(y * Width + x)] = 0xFF000000u | ((static_cast<uint32_t>(x) * 7 + Seed) & 0xFF) << 16 |
                                                   ((static_cast<uint32_t>(y) * 5 + Seed) & 0xFF) << 8 |
                                                   ((static_cast<uint32_t>(x + y) * 3) & 0xFF);
  return pixels;
}

// Presents go through shared memory and, as when a server refuses it, through the socket;
// each path puts exactly the dirty rectangle on the server.
class TPresentPath : public TX11Test, public ::testing::WithParamInterface<bool> {};

TEST_P(TPresentPath, PutsExactlyTheDirtyRectangleOnTheServer) {
  constexpr int W = 96, H = 64;
  const os::TNativeWindow window = ShownWindow({10, 10, 10 + W, 10 + H});
  // The presenter gets a connection of its own, so it is this one that must be synced, not the
  // backend's.
  auto connection = os::x11::TX11Connection::Open(FServer.Display().c_str());
  ASSERT_TRUE(connection);
  os::x11::TX11Presenter presenter(*connection, GetParam());
  EXPECT_EQ(presenter.UsesSharedMemory(), GetParam());

  const std::vector<uint32_t> first = Pattern(W, H, 0);
  presenter.Present(window, 24, first.data(), W, H, W * 4, {0, 0, W, H});
  // The server keeps no order between requests of different connections, so the present has to be
  // finished before the window is read.
  Sync(connection->Raw());
  // Asked again after the Sync because a refusal comes back from the server as an error later than
  // the call that caused it.
  EXPECT_EQ(presenter.UsesSharedMemory(), GetParam()) << "the server refused the shared memory";
  std::vector<uint32_t> shown = ReadBack(window, W, H);
  ASSERT_EQ(shown.size(), first.size());
  // Only the colour bits are compared, since the window keeps no alpha here and the top byte
  // carries no meaning.
  for (size_t i = 0; i < shown.size(); ++i) ASSERT_EQ(shown[i] & 0xFFFFFF, first[i] & 0xFFFFFF) << "pixel " << i;

  const std::vector<uint32_t> second = Pattern(W, H, 91);
  // Right and bottom are exclusive, so this covers 37 by 34 pixels.
  const RECT dirty{13, 7, 50, 41};
  // The buffer differs from the first one outside the rectangle too, so a present that copied too
  // much would show there.
  presenter.Present(window, 24, second.data(), W, H, W * 4, dirty);
  Sync(connection->Raw());
  shown = ReadBack(window, W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const bool inside = x >= dirty.left && x < dirty.right && y >= dirty.top && y < dirty.bottom;
      const auto i = static_cast<size_t>(y * W + x);
      ASSERT_EQ(shown[i] & 0xFFFFFF, (inside ? second[i] : first[i]) & 0xFFFFFF) << "at " << x << ", " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, TPresentPath, ::testing::Values(true, false),
                         [](const auto& Case) { return std::string(Case.param ? "SharedMemory" : "Socket"); });

TEST_F(TX11Test, PresentClipsToThePixelsItIsGiven) {
  constexpr int W = 40, H = 30;
  const os::TNativeWindow window = ShownWindow({0, 0, W, H});
  const std::vector<uint32_t> pixels = Pattern(W, H, 3);
  // {-20, -10, 90, 100} reaches past all four edges and is cut to {0, 0, 40, 30}; anything beyond
  // would read outside the buffer.
  Backend->Present(window, pixels.data(), W, H, W * 4, {-20, -10, W + 50, H + 70});
  Backend->Present(window, pixels.data(), W, H, W * 4, {W, 0, W + 10, H});  // nothing left
  Backend->Flush();
  const std::vector<uint32_t> shown = ReadBack(window, W, H);
  ASSERT_EQ(shown.size(), pixels.size());
  for (size_t i = 0; i < shown.size(); ++i) ASSERT_EQ(shown[i] & 0xFFFFFF, pixels[i] & 0xFFFFFF) << "pixel " << i;
}

TEST_F(TX11Test, ALayeredWindowKeepsItsAlpha) {
  constexpr int W = 32, H = 24;
  const os::TNativeWindow window = ShownWindow({20, 20, 20 + W, 20 + H}, true);
  std::vector<uint32_t> pixels(W * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // The largest alpha is 31 * 8 = 248, which fits in a byte. At x = 16, y = 12 alpha is 128,
      // red 64, green 32 and blue 64.
      const uint32_t alpha = static_cast<uint32_t>(x * 8);  // premultiplied: no channel above alpha
      pixels[static_cast<size_t>(y * W + x)] = alpha << 24 | (alpha / 2) << 16 | (alpha / 4) << 8 |
                                               (alpha * static_cast<uint32_t>(y) / static_cast<uint32_t>(H));
    }
  Backend->Present(window, pixels.data(), W, H, W * 4, {0, 0, W, H});
  Backend->Flush();
  uint8_t depth = 0;
  const std::vector<uint32_t> shown = ReadBack(window, W, H, &depth);
  EXPECT_EQ(depth, 32);
  ASSERT_EQ(shown.size(), pixels.size());
  // All 32 bits count here, unlike in the tests of opaque windows, because the alpha must arrive
  // unchanged.
  for (size_t i = 0; i < shown.size(); ++i) ASSERT_EQ(shown[i], pixels[i]) << "pixel " << i;
}

TEST_F(TX11Test, MonitorsComeFromTheServer) {
  const std::vector<os::TMonitorDesc> monitors = Backend->Monitors();
  ASSERT_FALSE(monitors.empty());
  const os::TMonitorDesc& first = monitors.front();
  EXPECT_TRUE(first.Primary);
  EXPECT_EQ(first.Bounds.left, 0);
  EXPECT_EQ(first.Bounds.top, 0);
  // This is the screen size of the fixture's server; a change there has to be followed here.
  EXPECT_EQ(first.Bounds.right, 1024);
  EXPECT_EQ(first.Bounds.bottom, 768);
  // No window manager: the work area is the whole monitor.
  EXPECT_EQ(first.Work.right, 1024);
  EXPECT_EQ(first.Work.bottom, 768);
  EXPECT_GT(first.WidthMM, 0);
  EXPECT_GT(first.HeightMM, 0);
  EXPECT_GT(first.RefreshMilliHz, 0u);
}

TEST_F(TX11Test, WorkAreaFollowsTheWindowManagersProperty) {
  // The property holds x, y, width and height, not edges, so the bottom of the work area is 30 +
  // 700 = 730.
  const uint32_t workarea[] = {0, 30, 1024, 700};
  xcb_change_property(Peer, XCB_PROP_MODE_REPLACE, PeerScreen->root, Intern(Peer, "_NET_WORKAREA"), XCB_ATOM_CARDINAL,
                      32, 4, workarea);
  xcb_flush(Peer);
  // The backend learns of the new property through an event, so the work area is read only after
  // that event was handled.
  ASSERT_TRUE(WaitFor([](const TBackendEvent& e) { return e.Kind == TKind::DisplayChange; }));
  const os::RECT work = Backend->Monitors().front().Work;
  EXPECT_EQ(work.top, 30);
  EXPECT_EQ(work.bottom, 730);
}

TEST_F(TX11Test, LogicalPPIIsXftDpiElse96) {
  EXPECT_EQ(Backend->LogicalPPI(), 96);
  // Another Xft entry stands before the wanted one, so the reader has to pick the right line and
  // not just the first.
  const std::string resources = "Xft.antialias:\t1\nXft.dpi:\t144\n";
  xcb_change_property(Peer, XCB_PROP_MODE_REPLACE, PeerScreen->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8,
                      static_cast<uint32_t>(resources.size()), resources.data());
  xcb_flush(Peer);
  ASSERT_TRUE(WaitFor([](const TBackendEvent& e) { return e.Kind == TKind::DisplayChange; }));
  EXPECT_EQ(Backend->LogicalPPI(), 144);
}

TEST_F(TX11Test, CompositionIsOnWhileAManagerOwnsTheSelection) {
  EXPECT_FALSE(Backend->CompositionEnabled());
  const uint32_t manager = xcb_generate_id(Peer);
  // A selection needs a window as its owner; an input-only one of a single pixel is enough, and it
  // is never mapped.
  xcb_create_window(Peer, XCB_COPY_FROM_PARENT, manager, PeerScreen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_set_selection_owner(Peer, manager, Intern(Peer, "_NET_WM_CM_S0"), XCB_CURRENT_TIME);
  xcb_flush(Peer);
  ASSERT_TRUE(WaitFor([](const TBackendEvent& e) { return e.Kind == TKind::DisplayChange; }));
  EXPECT_TRUE(Backend->CompositionEnabled());
  // The server clears a selection when its owner window is destroyed, which is how a manager that
  // exits without giving it up looks.
  xcb_destroy_window(Peer, manager);
  xcb_flush(Peer);
  ASSERT_TRUE(WaitFor([](const TBackendEvent& e) { return e.Kind == TKind::DisplayChange; }));
  EXPECT_FALSE(Backend->CompositionEnabled());
}

struct TCursorImage {
  // A hot spot of -1 marks an image that was not read, as a real one is never negative.
  int Width = 0, Height = 0, HotX = -1, HotY = -1;
  std::vector<uint32_t> Pixels;
};

TCursorImage CurrentCursor(xcb_connection_t* Peer) {
  TCursorImage image;
  // XFixes expects a client to negotiate the version before its other requests; the reply itself
  // is not needed, only freed.
  std::free(xcb_xfixes_query_version_reply(Peer, xcb_xfixes_query_version(Peer, 4, 0), nullptr));
  xcb_xfixes_get_cursor_image_reply_t* reply =
      xcb_xfixes_get_cursor_image_reply(Peer, xcb_xfixes_get_cursor_image(Peer), nullptr);
  if (!reply) return image;
  image.Width = reply->width;
  image.Height = reply->height;
  image.HotX = reply->xhot;
  image.HotY = reply->yhot;
  const uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(reply);
  // The pixels lie inside the reply, so they are copied before it is freed.
  image.Pixels.assign(pixels, pixels + xcb_xfixes_get_cursor_image_cursor_image_length(reply));
  std::free(reply);
  return image;
}

TEST_F(TX11Test, CursorsFromPixelsShowWithTheirHotSpot) {
  const os::TNativeWindow window = ShownWindow({100, 100, 200, 200});
  // Transparent edges surround an opaque checkerboard. Pixels fully clear or fully opaque stay the
  // same when premultiplied, so the image can be compared exactly.
  std::vector<uint32_t> pixels(24 * 20, 0);
  for (int y = 2; y < 18; ++y)
    for (int x = 3; x < 21; ++x) pixels[static_cast<size_t>(y * 24 + x)] = (x + y) % 2 ? 0xFF000000u : 0xFFFFFFFFu;
  const os::TNativeCursor cursor = Backend->CreateCursor(pixels.data(), 24, 20, {5, 7});
  ASSERT_NE(cursor, 0u);
  Backend->SetCursor(window, cursor);
  // The server shows the cursor of the window under the pointer, so the pointer is moved to the
  // middle of this one.
  ASSERT_TRUE(Xdotool("mousemove --sync 150 150"));
  Backend->Flush();
  const TCursorImage shown = CurrentCursor(Peer);
  EXPECT_EQ(shown.Width, 24);
  EXPECT_EQ(shown.Height, 20);
  EXPECT_EQ(shown.HotX, 5);
  EXPECT_EQ(shown.HotY, 7);
  EXPECT_EQ(shown.Pixels, pixels);

  Backend->SetCursor(window, 0);
  Backend->Flush();
  const TCursorImage hidden = CurrentCursor(Peer);
  // Hiding still leaves a cursor image, one with zero alpha throughout. Without this check an
  // empty image would pass the loop below unnoticed.
  ASSERT_FALSE(hidden.Pixels.empty());
  for (const uint32_t pixel : hidden.Pixels) EXPECT_EQ(pixel >> 24, 0u) << "the hidden cursor shows";
  Backend->DestroyCursor(cursor);
}

TEST_F(TX11Test, StandardCursorsAreSharedAndUnknownOnesAbsent) {
  for (const uintptr_t id : {os::IDC_ARROW, os::IDC_IBEAM, os::IDC_SIZEWE, os::IDC_HAND, os::IDC_NO}) {
    const os::TNativeCursor cursor = Backend->StandardCursor(static_cast<uint32_t>(id));
    EXPECT_NE(cursor, 0u) << id;
    EXPECT_EQ(Backend->StandardCursor(static_cast<uint32_t>(id)), cursor) << id;
    // After this call the same id must still give the same handle, so one user cannot destroy the
    // cursor for the others.
    Backend->DestroyCursor(cursor);  // shared: stays
    EXPECT_EQ(Backend->StandardCursor(static_cast<uint32_t>(id)), cursor) << id;
  }
  EXPECT_EQ(Backend->StandardCursor(12345), 0u);
}

}  // namespace
}  // namespace x11test

namespace x11test {
namespace {

using os::TBackendEvent;

std::string Joined(const std::vector<std::string>& Lines) {
  std::string all;
  for (const std::string& line : Lines) all += line + "\n";
  return all;
}

TEST_F(TX11Test, LosingTheServerEndsTheLoopAndNothingCrashes) {
  const os::TNativeWindow window = ShownWindow({0, 0, 50, 50});
  // The capture starts before the server is killed so that the message about the loss falls into
  // it.
  os::TDebugCapture debug;
  FServer.Kill();
  std::vector<TBackendEvent> events;
  bool alive = true;
  // At most 200 waits of 10 ms, about two seconds, so a loss that goes unnoticed fails the test
  // instead of hanging it.
  for (int i = 0; i < 200 && alive; ++i) {
    pollfd ready{Backend->EventFd(), POLLIN, 0};
    poll(&ready, 1, 10);
    alive = Backend->ProcessPending(events);
  }
  ASSERT_FALSE(alive);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().Kind, TKind::ConnectionLost);
  EXPECT_NE(Joined(debug.Messages()).find("lost"), std::string::npos) << Joined(debug.Messages());

  // Every later call fails quietly.
  const std::vector<uint32_t> pixels(50 * 50, 0xFF112233u);
  Backend->Present(window, pixels.data(), 50, 50, 200, {0, 0, 50, 50});
  os::TNativeWindowDesc desc;
  desc.Bounds = {0, 0, 10, 10};
  const os::TNativeWindow late = Backend->CreateWindow(desc);
  Backend->SetBounds(window, {1, 1, 20, 20});
  Backend->DestroyWindow(window);
  EXPECT_FALSE(Backend->GrabPointer(late));
  os::POINT at{};
  EXPECT_FALSE(Backend->PointerPosition(at));
  EXPECT_FALSE(Backend->Monitors().empty());  // the screen as it was set up
  EXPECT_EQ(Backend->LogicalPPI(), 96);
  std::vector<uint8_t> data;
  EXPECT_FALSE(Backend->ClipboardRead(1, data));
  Backend->Flush();
  // Emptied so that the check below sees only what the second ProcessPending adds.
  events.clear();
  EXPECT_FALSE(Backend->ProcessPending(events));
  EXPECT_TRUE(events.empty()) << "the loss is reported once";
}

struct TUnreachableCase {
  const char* Name;
  const char* Display;  // null: $DISPLAY, which the test unsets
  // A part of the expected message, searched for anywhere in the captured output.
  const char* Said;
};

class TUnreachable : public ::testing::TestWithParam<TUnreachableCase> {};

TEST_P(TUnreachable, SaysWhyOnTheDebugOutput) {
  const TUnreachableCase& c = GetParam();
  const char* saved = std::getenv("DISPLAY");
  // A copy, because the pointer from getenv need not stay valid once the environment changes.
  const std::string keep = saved ? saved : "";
  unsetenv("DISPLAY");
  os::TDebugCapture debug;
  EXPECT_FALSE(os::x11::CreateX11Backend(c.Display));
  // Restored only if it was set before, and ahead of the check, so later tests find their display
  // again.
  if (saved) setenv("DISPLAY", keep.c_str(), 1);
  EXPECT_NE(Joined(debug.Messages()).find(c.Said), std::string::npos) << Joined(debug.Messages());
}

INSTANTIATE_TEST_SUITE_P(
    Displays, TUnreachable,
    ::testing::Values(TUnreachableCase{"unset", nullptr, "DISPLAY is not set"},
                      TUnreachableCase{"no_server", ":4093", "cannot reach the X server at \":4093\""},
                      TUnreachableCase{"malformed", "no-such-host-name:x", "cannot reach the X server"}),
    [](const auto& Case) { return std::string(Case.param.Name); });

TEST_F(TX11Test, ClipboardTextFromAnotherClient) {
  // The literal is split after \x9F because a hex escape takes in all hex digits that follow, and
  // the e would become part of it.
  TPeerOwner owner(FServer.Display(),
                   "Gr\xC3\xBC\xC3\x9F"
                   "e \xF0\x9F\x8E\xB9");
  std::vector<uint8_t> text;
  ASSERT_TRUE(Backend->ClipboardRead(13, text));  // CF_UNICODETEXT
  // UTF-16 with the low byte first. The last character lies above U+FFFF and becomes the pair D83C
  // DFB9, followed by a two-byte zero.
  const std::vector<uint8_t> utf16{'G', 0, 'r', 0, 0xFC, 0, 0xDF, 0, 'e', 0, ' ', 0, 0x3C, 0xD8, 0xB9, 0xDF, 0, 0};
  EXPECT_EQ(text, utf16);
}

TEST_F(TX11Test, LargeClipboardTextArrivesInPieces) {
  std::string text(200000, ' ');
  // The alphabet does not divide 65536 evenly, so each piece starts at a different letter and a
  // lost or swapped piece changes the text.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  std::vector<uint8_t> data;
  {
    // 200000 bytes in pieces of 65536 make three full ones and a last one of 3392.
    TPeerOwner owner(FServer.Display(), text, 65536);
    ASSERT_TRUE(Backend->ClipboardRead(1, data));  // CF_TEXT
    EXPECT_EQ(owner.Finish(), 5) << "four pieces and the empty one that ends";
  }
  // The extra byte is the terminating zero of CF_TEXT, which the owner did not send.
  ASSERT_EQ(data.size(), text.size() + 1);
  EXPECT_EQ(std::string(data.begin(), data.end() - 1), text);
  EXPECT_EQ(data.back(), 0);
}

TEST_F(TX11Test, ClipboardTextToAnotherClient) {
  const std::string text = "Ternion \xE2\x99\xAB";
  std::vector<uint8_t> ansi(text.begin(), text.end());
  ansi.push_back(0);
  ASSERT_TRUE(Backend->ClipboardWrite(1, ansi));  // CF_TEXT
  std::vector<uint8_t> own;
  ASSERT_TRUE(Backend->ClipboardRead(1, own));
  EXPECT_EQ(own, ansi);

  // Backend and reader share this thread, so without the callback nobody would answer the request
  // while the reader waits.
  const std::optional<std::string> got = PeerReadsClipboard(
      Peer, PeerScreen->root, [this](int WaitMs) { Pump(WaitMs); });  // the backend answers while it pumps
  ASSERT_TRUE(got);
  // The terminating zero belongs to the Windows format and does not reach the other client.
  EXPECT_EQ(*got, text);
}

TEST_F(TX11Test, ClipboardWithoutAnOwnerIsEmpty) {
  std::vector<uint8_t> data;
  EXPECT_FALSE(Backend->ClipboardRead(1, data));
  EXPECT_TRUE(data.empty());
}

}  // namespace
}  // namespace x11test
