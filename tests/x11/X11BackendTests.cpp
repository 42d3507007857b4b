// The X11 backend on a private Xvfb: windows appear, input from xdotool arrives as the
// right events at the right places, presented pixels are on the server, an embedded
// window receives input, layered windows keep their alpha.
#include <xcb/xcb.h>

#include <cstring>
#include <string>

#include "X11Fixture.h"
#include "os/Debug.h"
#include "os/Input.h"

namespace x11test {
namespace {

using os::RECT;
using os::TBackendEvent;

// The tests put windows up through Backend, provoke the server from outside with xdotool or with
// requests on Peer, a second connection, and then check the events WaitFor finds among those
// gathered while pumping. WaitFor moves forward: what a wait has matched or passed over is gone
// for later waits, so the waits must stand in the order in which the events arrive. Window state
// is read back over Peer, and Backend's requests have to be on their way before that, hence the
// Flush calls. Two parameterized suites run one body over tables of buttons and keys; the other
// tests give each behaviour its own scene.
bool IsViewable(xcb_connection_t* Peer, uint32_t Window) {
  xcb_get_window_attributes_reply_t* reply =
      xcb_get_window_attributes_reply(Peer, xcb_get_window_attributes(Peer, Window), nullptr);
  // Viewable is stricter than mapped: a mapped window below an unmapped parent does not count. A
  // window that does not exist gives a null reply and so false, and free accepts that null.
  const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(reply);
  return viewable;
}

TEST_F(TX11Test, AWindowAppearsWhereItWasPlacedAndCloses) {
  const os::TNativeWindow window = ShownWindow({100, 80, 300, 230});
  EXPECT_TRUE(IsViewable(Peer, window));
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(Peer, xcb_get_geometry(Peer, window), nullptr);
  ASSERT_TRUE(geometry);
  // The position is relative to the parent window, so it equals the placed bounds as long as the
  // window sits directly under the root, without a frame around it.
  EXPECT_EQ(geometry->x, 100);
  EXPECT_EQ(geometry->y, 80);
  // RECT holds edges while X holds sizes: 300 - 100 = 200 and 230 - 80 = 150.
  EXPECT_EQ(geometry->width, 200);
  EXPECT_EQ(geometry->height, 150);
  std::free(geometry);

  // Moves and resizes in one call. The event is expected to hand back edges again, so bottom is
  // 190 although the height is 100.
  Backend->SetBounds(window, {120, 90, 220, 190});
  const auto configure =
      WaitFor([&](const TBackendEvent& e) { return e.Kind == TKind::Configure && e.Window == window; });
  ASSERT_TRUE(configure);
  EXPECT_EQ(configure->Rect.left, 120);
  EXPECT_EQ(configure->Rect.bottom, 190);

  Backend->Show(window, false, false);
  // Requests wait in the client's buffer until they are flushed. Peer asks over another connection
  // and could otherwise still find the window viewable.
  Backend->Flush();
  EXPECT_FALSE(IsViewable(Peer, window));
  Backend->DestroyWindow(window);
  Backend->Flush();
  // Asks for the reply itself instead of using IsViewable, which says false for a hidden window as
  // well as for a missing one. Here a null reply is what shows that the window is gone.
  xcb_get_window_attributes_reply_t* gone =
      xcb_get_window_attributes_reply(Peer, xcb_get_window_attributes(Peer, window), nullptr);
  EXPECT_FALSE(gone);
  std::free(gone);
}

// XButton is X's number for the button and Button the one the event must carry. They differ above
// 3 because X uses 4 to 7 for the wheel: X button 8 has to arrive as 4. Wheel cases expect Button
// 0 and a Delta of 120 or -120, button cases a Delta of 0.
struct TPointerCase {
  const char* Name;
  int XButton;
  TKind Kind;
  uint32_t Button;
  int32_t Delta;
  bool Horizontal;
};

class TPointerInput : public TX11Test, public ::testing::WithParamInterface<TPointerCase> {};

TEST_P(TPointerInput, ArrivesAtClientCoordinates) {
  const TPointerCase& c = GetParam();
  const os::TNativeWindow window = ShownWindow({100, 100, 300, 250});
  // The window's corner is at (100, 100), so the screen point (130, 145) is (30, 45) inside it.
  // The click below does not move the pointer, so its event must carry the same point.
  ASSERT_TRUE(Xdotool("mousemove --sync 130 145"));
  // Matching the exact place passes over moves on the way there or from before.
  const auto move = WaitFor([&](const TBackendEvent& e) {
    return e.Kind == TKind::PointerMove && e.Window == window && e.X == 30 && e.Y == 45;
  });
  ASSERT_TRUE(move) << "no move to (30, 45)";
  EXPECT_EQ(move->ScreenX, 130);
  EXPECT_EQ(move->ScreenY, 145);

  ASSERT_TRUE(Xdotool("click " + std::to_string(c.XButton)));
  // Matches on the kind alone, so that an event with a wrong window, place or button fails in the
  // checks below with its values printed, not as a bare time-out.
  const auto event = WaitFor([&](const TBackendEvent& e) { return e.Kind == c.Kind; });
  ASSERT_TRUE(event) << c.Name;
  EXPECT_EQ(event->Window, window);
  EXPECT_EQ(event->X, 30);
  EXPECT_EQ(event->Y, 45);
  EXPECT_EQ(event->Button, c.Button);
  EXPECT_EQ(event->Delta, c.Delta);
  EXPECT_EQ(event->Horizontal, c.Horizontal);
  if (c.Kind == TKind::ButtonDown) {
    const auto up = WaitFor([&](const TBackendEvent& e) { return e.Kind == TKind::ButtonUp; });
    ASSERT_TRUE(up);
    EXPECT_EQ(up->Button, c.Button);
  } else {
    // One notch is one wheel event, not two.
    Pump(100);
    // X reports a wheel notch as a press and a release of its button, and a backend that turned
    // both into events would show a second Wheel here. The pumps give the release time to arrive;
    // the wait's time-out of 0 then makes it scan once what is already gathered and give up
    // without pumping again.
    Backend->Flush();
    Pump(50);
    EXPECT_FALSE(WaitFor([&](const TBackendEvent& e) { return e.Kind == TKind::Wheel; }, 0));
  }
}

// The sign gives the direction: away and right are positive, towards and left negative. Horizontal
// tells the two axes apart, since tilt_right and wheel_away carry the same Delta of 120.
INSTANTIATE_TEST_SUITE_P(Buttons, TPointerInput,
                         ::testing::Values(TPointerCase{"left", 1, TKind::ButtonDown, 1, 0, false},
                                           TPointerCase{"middle", 2, TKind::ButtonDown, 2, 0, false},
                                           TPointerCase{"right", 3, TKind::ButtonDown, 3, 0, false},
                                           TPointerCase{"back", 8, TKind::ButtonDown, 4, 0, false},
                                           TPointerCase{"forward", 9, TKind::ButtonDown, 5, 0, false},
                                           TPointerCase{"wheel_away", 4, TKind::Wheel, 0, 120, false},
                                           TPointerCase{"wheel_towards", 5, TKind::Wheel, 0, -120, false},
                                           TPointerCase{"tilt_left", 6, TKind::Wheel, 0, -120, true},
                                           TPointerCase{"tilt_right", 7, TKind::Wheel, 0, 120, true}),
                         [](const auto& Case) { return std::string(Case.param.Name); });

struct TKeyCase {
  const char* Name;
  const char* Keys;  // as xdotool names them
  // Stands for the key, not the character: shift+1 is expected as '1' here while Text is "!".
  uint32_t VirtualKey;
  // What the press must carry as text, empty for keys that type nothing. Control letters give the
  // control character: ctrl+c is 'C' - 0x40 = 3.
  const char* Text;
  uint32_t ScanCode;  // 0x100: extended
};

class TKeyInput : public TX11Test, public ::testing::WithParamInterface<TKeyCase> {};

TEST_P(TKeyInput, GivesVirtualKeyScanCodeAndText) {
  const TKeyCase& c = GetParam();
  const os::TNativeWindow window = ShownWindow({50, 50, 250, 150});
  Backend->SetFocus(window);
  // Keys go to the window that has the focus, so typing must wait until the server has confirmed
  // the change; keys sent earlier could miss the window.
  ASSERT_TRUE(WaitFor([&](const TBackendEvent& e) { return e.Kind == TKind::FocusIn && e.Window == window; }));
  ASSERT_TRUE(Xdotool(std::string("key ") + c.Keys));
  // A modifier arrives as a press of its own. For shift+a the shift KeyDown comes first, and the
  // test on the virtual key passes over it.
  const auto down =
      WaitFor([&](const TBackendEvent& e) { return e.Kind == TKind::KeyDown && e.VirtualKey == c.VirtualKey; });
  ASSERT_TRUE(down) << c.Name;
  EXPECT_EQ(down->Window, window);
  EXPECT_STREQ(down->Text, c.Text);
  EXPECT_EQ(down->ScanCode, c.ScanCode);
  EXPECT_FALSE(down->Repeat);
  const auto up =
      WaitFor([&](const TBackendEvent& e) { return e.Kind == TKind::KeyUp && e.VirtualKey == c.VirtualKey; });
  ASSERT_TRUE(up) << c.Name;
  // A release must not repeat the text, or a reader that collects Text from both kinds of event
  // would get each character twice.
  EXPECT_STREQ(up->Text, "");
}

// Both Enter keys share VK_RETURN and "\r"; the scan code tells them apart, 0x1C for the main one
// and 0x11C, the same code with the extended bit, for the keypad. A letter keeps its virtual key
// and scan code with or without shift, and its text changes.
INSTANTIATE_TEST_SUITE_P(Keys, TKeyInput,
                         ::testing::Values(TKeyCase{"letter", "a", 'A', "a", 0x1E},
                                           TKeyCase{"shifted_letter", "shift+a", 'A', "A", 0x1E},
                                           TKeyCase{"shifted_digit", "shift+1", '1', "!", 0x02},
                                           TKeyCase{"control_letter", "ctrl+c", 'C', "\x03", 0x2E},
                                           TKeyCase{"enter", "Return", os::VK_RETURN, "\r", 0x1C},
                                           TKeyCase{"backspace", "BackSpace", os::VK_BACK, "\b", 0x0E},
                                           TKeyCase{"minus", "minus", os::VK_OEM_MINUS, "-", 0x0C},
                                           TKeyCase{"function", "F5", os::VK_F1 + 4, "", 0x3F},
                                           TKeyCase{"shift", "shift", os::VK_SHIFT, "", 0x2A},
                                           TKeyCase{"cursor_left", "Left", os::VK_LEFT, "", 0x14B},
                                           TKeyCase{"keypad_enter", "KP_Enter", os::VK_RETURN, "\r", 0x11C},
                                           TKeyCase{"delete", "Delete", os::VK_DELETE, "", 0x153}),
                         [](const auto& Case) { return std::string(Case.param.Name); });

TEST_F(TX11Test, TypedTextArrivesInOrder) {
  const os::TNativeWindow window = ShownWindow({50, 50, 250, 150});
  Backend->SetFocus(window);
  ASSERT_TRUE(WaitFor([&](const TBackendEvent& e) { return e.Kind == TKind::FocusIn; }));
  ASSERT_TRUE(Xdotool("type --delay 5 'Hi 42'"));
  std::string typed;
  while (typed.size() < 5) {
    // The shift that 'H' needs is a KeyDown with empty text, which Text[0] filters out. So a match
    // adds at least one byte and the loop ends after the five bytes of "Hi 42", or the assertion
    // below leaves the test.
    const auto down = WaitFor([](const TBackendEvent& e) { return e.Kind == TKind::KeyDown && e.Text[0]; });
    ASSERT_TRUE(down) << "typed so far: " << typed;
    typed += down->Text;
  }
  EXPECT_EQ(typed, "Hi 42");
}

}  // namespace
}  // namespace x11test

namespace x11test {
namespace {

using os::TBackendEvent;

// A window made by another client (as a host makes the one it parents an editor into).
struct TForeignWindow {
  TForeignWindow(xcb_connection_t* Peer, xcb_screen_t* Screen, int16_t X, int16_t Y, uint16_t Width, uint16_t Height)
      : FPeer(Peer), Id(xcb_generate_id(Peer)) {
    const uint32_t values[] = {Screen->white_pixel};
    xcb_create_window(Peer, XCB_COPY_FROM_PARENT, Id, Screen->root, X, Y, Width, Height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, Screen->root_visual, XCB_CW_BACK_PIXEL, values);
    xcb_map_window(Peer, Id);
    // The answer is thrown away; it is the round trip that counts. The server handles one
    // connection's requests in order, so once this reply is here the window exists and is mapped.
    // Without it Backend, on its own connection, could ask about an id the server does not know
    // yet.
    std::free(xcb_get_input_focus_reply(Peer, xcb_get_input_focus(Peer), nullptr));
  }
  // Destroying a window also destroys its children on the server, including one embedded by
  // Backend. The flush sends the request now, because Peer stays open and might have nothing else
  // to send for a while.
  ~TForeignWindow() {
    xcb_destroy_window(FPeer, Id);
    xcb_flush(FPeer);
  }
  // Borrowed, not owned: the connection must still be open when the destructor runs.
  xcb_connection_t* FPeer;
  uint32_t Id;
};

TEST_F(TX11Test, AWindowEmbeddedIntoAForeignOneReceivesInput) {
  TForeignWindow host(Peer, PeerScreen, 50, 60, 300, 200);
  EXPECT_TRUE(Backend->IsForeignWindow(host.Id));
  os::SIZE size{};
  ASSERT_TRUE(Backend->ForeignWindowSize(host.Id, size));
  EXPECT_EQ(size.cx, 300);
  EXPECT_EQ(size.cy, 200);

  os::TNativeWindowDesc desc;
  desc.Bounds = {0, 0, 120, 80};
  const os::TNativeWindow editor = Backend->CreateWindow(desc);
  // Foreign means made by another client. A window of the backend's own must not count, though the
  // server knows it just as well.
  EXPECT_FALSE(Backend->IsForeignWindow(editor));
  ASSERT_TRUE(Backend->Reparent(editor, 0, host.Id, {10, 20}));
  Backend->Show(editor, true, false);
  // The server sends Expose for a viewable window, so the editor is on the screen inside the host
  // before the click below is aimed at it.
  ASSERT_TRUE(WaitFor([&](const TBackendEvent& e) { return e.Kind == TKind::Expose && e.Window == editor; }));

  // Takes the parent from the server's own window tree, so a Reparent that merely returned true
  // would not pass.
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(Peer, xcb_query_tree(Peer, editor), nullptr);
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->parent, host.Id);
  std::free(tree);

  ASSERT_TRUE(Xdotool("mousemove --sync 65 87 click 1"));  // host (50, 60) + (10, 20) + (5, 7)
  // Names no window, so that a press reported for another one fails in the check of Window instead
  // of timing out.
  const auto press = WaitFor([](const TBackendEvent& e) { return e.Kind == TKind::ButtonDown; });
  ASSERT_TRUE(press);
  EXPECT_EQ(press->Window, editor);
  EXPECT_EQ(press->X, 5);
  EXPECT_EQ(press->Y, 7);
}

TEST_F(TX11Test, ReparentingRefusesWhatIsNoWindow) {
  os::TNativeWindowDesc desc;
  desc.Bounds = {0, 0, 10, 10};
  const os::TNativeWindow window = Backend->CreateWindow(desc);
  EXPECT_FALSE(Backend->IsForeignWindow(0));
  // The same id, which no window here has, is tried as the window asked about, as the new parent,
  // as the window to move and as the one to measure. In each role the call has to answer false.
  EXPECT_FALSE(Backend->IsForeignWindow(0x1fffffff));
  EXPECT_FALSE(Backend->Reparent(window, 0, 0x1fffffff, {0, 0}));
  EXPECT_FALSE(Backend->Reparent(0x1fffffff, 0, 0, {0, 0}));
  os::SIZE size{};
  EXPECT_FALSE(Backend->ForeignWindowSize(0x1fffffff, size));
}

TEST_F(TX11Test, CaptureSendsThePointerToTheCapturingWindow) {
  const os::TNativeWindow window = ShownWindow({100, 100, 300, 250});
  ASSERT_TRUE(Backend->GrabPointer(window));
  // The point lies left of and above the window, which begins at (100, 100): 20 - 100 = -80 and 30
  // - 100 = -70. Client coordinates must therefore stay signed during a capture.
  ASSERT_TRUE(Xdotool("mousemove --sync 20 30"));
  const auto outside = WaitFor([](const TBackendEvent& e) { return e.Kind == TKind::PointerMove; });
  ASSERT_TRUE(outside);
  EXPECT_EQ(outside->Window, window);
  EXPECT_EQ(outside->X, -80);
  EXPECT_EQ(outside->Y, -70);

  ASSERT_TRUE(Backend->GrabPointer(0));
  // A different point from the one before, because a pointer that stays where it is sends no event
  // and the check below would then prove nothing. When the test passes, that wait uses up its
  // whole 200 ms.
  ASSERT_TRUE(Xdotool("mousemove --sync 25 35"));
  Backend->Flush();
  EXPECT_FALSE(WaitFor([](const TBackendEvent& e) { return e.Kind == TKind::PointerMove; }, 200))
      << "moves outside reach the window after the capture ended";
}

TEST_F(TX11Test, WarpedPointerIsWhereItWasSent) {
  // The coordinates differ from each other, so a swap of x and y would show.
  Backend->WarpPointer({321, 234});
  os::POINT at{};
  ASSERT_TRUE(Backend->PointerPosition(at));
  EXPECT_EQ(at.x, 321);
  EXPECT_EQ(at.y, 234);
}

TEST_F(TX11Test, CloseRequestFromTheWindowManager) {
  const os::TNativeWindow window = ShownWindow({10, 10, 60, 60});
  // 12 and 16 are the lengths of the names without a terminator. The 0 before them lets the server
  // create the atom if no client has used the name yet.
  xcb_intern_atom_reply_t* protocols =
      xcb_intern_atom_reply(Peer, xcb_intern_atom(Peer, 0, 12, "WM_PROTOCOLS"), nullptr);
  xcb_intern_atom_reply_t* remove =
      xcb_intern_atom_reply(Peer, xcb_intern_atom(Peer, 0, 16, "WM_DELETE_WINDOW"), nullptr);
  ASSERT_TRUE(protocols && remove);
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  // Format 32 makes the server treat the data as 32-bit values, the first of which names the
  // protocol. The fields not set here stay zero.
  message.format = 32;
  message.window = window;
  message.type = protocols->atom;
  message.data.data32[0] = remove->atom;
  std::free(protocols);
  std::free(remove);
  // With an empty event mask the server delivers the event to the client that created the window,
  // whatever that client selected, which is how such a request reaches the backend. The message
  // must be complete before the call, as its bytes are copied here.
  xcb_send_event(Peer, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
  xcb_flush(Peer);
  EXPECT_TRUE(WaitFor([&](const TBackendEvent& e) { return e.Kind == TKind::CloseRequest && e.Window == window; }));
}

}  // namespace
}  // namespace x11test

namespace x11test {
namespace {

// X repeats a held key as release and press pairs. The backend must drop the releases in between
// and mark the further presses as repeats.
TEST_F(TX11Test, AHeldKeyRepeatsAsPressesOnlyAndReleasesOnce) {
  const os::TNativeWindow window = ShownWindow({50, 50, 250, 150});
  Backend->SetFocus(window);
  ASSERT_TRUE(WaitFor([&](const os::TBackendEvent& e) { return e.Kind == TKind::FocusIn; }));
  // The hold must outlast the server's delay before the first repeat, or there would be one press
  // and one release.
  ASSERT_TRUE(Xdotool("keydown x sleep 0.9 keyup x"));
  ASSERT_TRUE(WaitFor([](const os::TBackendEvent& e) { return e.Kind == TKind::KeyUp && e.VirtualKey == 'X'; }));
  std::vector<os::TBackendEvent> keys;
  // The wait for the release has already passed over the presses, so another WaitFor would not
  // find them. The whole list is read instead.
  for (const os::TBackendEvent& e : Seen)
    if ((e.Kind == TKind::KeyDown || e.Kind == TKind::KeyUp) && e.VirtualKey == 'X') keys.push_back(e);
  // The first press, one repeat and the release make three. With fewer, the loop below would have
  // nothing to check.
  ASSERT_GE(keys.size(), 3u) << "the server did not repeat the key";
  EXPECT_FALSE(keys.front().Repeat);
  // Runs over everything between the first press and the last event; with three events that is
  // index 1 alone.
  for (size_t i = 1; i + 1 < keys.size(); ++i) {
    EXPECT_EQ(keys[i].Kind, TKind::KeyDown) << "a release between repeats";
    EXPECT_TRUE(keys[i].Repeat);
    EXPECT_STREQ(keys[i].Text, "x");
  }
  EXPECT_EQ(keys.back().Kind, TKind::KeyUp);
}

}  // namespace
}  // namespace x11test

namespace x11test {
namespace {

TEST_F(TX11Test, ShapeAndInputTransparencyDecideWhereClicksGo) {
  const os::TNativeWindow below = ShownWindow({100, 100, 300, 300});
  const os::TNativeWindow above = ShownWindow({150, 150, 250, 250});
  // Relative to the upper window, which starts at (150, 150): it keeps screen x from 150 up to but
  // not including 200. A click at x 170 is 20 inside and hits it; x 230 is 80 inside, beyond 50,
  // and falls through to the window below.
  const os::RECT shape[] = {{0, 0, 50, 100}};  // the left half stays
  Backend->SetShape(above, shape, 1);
  auto pressAt = [&](int X, int Y) -> os::TNativeWindow {
    const std::string at = std::to_string(X) + " " + std::to_string(Y);
    // EXPECT, not ASSERT, as ASSERT returns without a value and this lambda has to return one.
    EXPECT_TRUE(Xdotool("mousemove --sync " + at + " click 1"));
    const auto press = WaitFor([](const os::TBackendEvent& e) { return e.Kind == TKind::ButtonDown; });
    // No press within the time gives 0, which is neither window, so the comparison at the call
    // fails.
    return press ? press->Window : 0;
  };
  EXPECT_EQ(pressAt(170, 200), above);
  EXPECT_EQ(pressAt(230, 200), below) << "a click outside the shape";
  // No rectangles at a null pointer lift the shape; they do not leave an empty one that lets all
  // clicks through.
  Backend->SetShape(above, nullptr, 0);
  // The points vary by a pixel from call to call, so that mousemove --sync has a movement to wait
  // for.
  EXPECT_EQ(pressAt(231, 201), above) << "the shape was not lifted";
  Backend->SetInputTransparent(above, true);
  // With the shape lifted this point would belong to the upper window, so it is the transparency
  // alone that sends the click below.
  EXPECT_EQ(pressAt(170, 201), below) << "an input-transparent window took the click";
  Backend->SetInputTransparent(above, false);
  EXPECT_EQ(pressAt(171, 200), above);
}

TEST_F(TX11Test, OpacityIsTheWindowManagersProperty) {
  const os::TNativeWindow window = ShownWindow({0, 0, 20, 20});
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(Peer, xcb_intern_atom(Peer, 0, 22, "_NET_WM_WINDOW_OPACITY"), nullptr);
  ASSERT_TRUE(atom);
  // Wider than the 32-bit property, so that -1 for an absent one cannot be mistaken for a value.
  auto opacity = [&]() -> int64_t {
    Backend->Flush();
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(Peer, xcb_get_property(Peer, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    int64_t value = -1;
    // An absent property has length 0. The request asks for one 32-bit unit, so a value that is
    // there gives 4 bytes.
    if (reply && xcb_get_property_value_length(reply) == 4)
      value = *static_cast<uint32_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return value;
  };
  Backend->SetOpacity(window, 128);
  // 0 to 255 is spread over the full 32 bits by repeating the byte: 128 * 0x01010101 = 0x80808080.
  EXPECT_EQ(opacity(), 0x80808080);
  Backend->SetOpacity(window, 255);
  EXPECT_EQ(opacity(), -1) << "an opaque window keeps the property";
  std::free(atom);
}

}  // namespace
}  // namespace x11test

namespace x11test {
namespace {

TEST_F(TX11Test, ConfinementKeepsThePointerInsideUntilLifted) {
  const os::RECT area{100, 120, 300, 260};
  Backend->ConfinePointer(&area);
  ASSERT_TRUE(Xdotool("mousemove --sync 10 10 || true"));  // it cannot get there
  os::POINT at{};
  ASSERT_TRUE(Backend->PointerPosition(at));
  // The pointer stops at the corner of the area nearest to (10, 10), with x held at the left edge
  // and y at the top.
  EXPECT_EQ(at.x, 100);
  EXPECT_EQ(at.y, 120);
  Backend->ConfinePointer(nullptr);
  // The same target as before, so the confinement is the one thing that changed.
  ASSERT_TRUE(Xdotool("mousemove --sync 10 10"));
  ASSERT_TRUE(Backend->PointerPosition(at));
  EXPECT_EQ(at.x, 10);
  EXPECT_EQ(at.y, 10);
}

}  // namespace
}  // namespace x11test
