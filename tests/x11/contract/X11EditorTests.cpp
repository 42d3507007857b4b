// The editor in windows of another client, reached through the exported function and the
// slots alone, as a Linux host reaches it: parents no host should give, showing and hiding,
// a parent that goes before the plug-in, the modifier keys X reports with the pointer, and
// the knob menu opened and used with real clicks.
// Each test is a process with its own server, since the backend is chosen once per process.
#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "XPeer.h"
#include "XEnvironment.h"
#include "host/lib/Host.h"
#include "tests/contract/PluginLibrary.h"
#include "os/Debug.h"
#include "os/Display.h"
#include "os/Messages.h"
#include "os/Window.h"

namespace x11test {
namespace {

using contract_test::Library;

// The editor's design size and the centre of the Osc 2 mix level knob (parameter 6:
// 0..128, default 64, a pause at the default) in it.
constexpr int32_t EditorWidth = 558;
constexpr int32_t MixParam = 6;
constexpr int32_t MixKnobX = 487 + 35, MixKnobY = 122 + 35;

class TX11Editor : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(Server && !Server->Display().empty()) << (Server ? Server->Why() : "no server");
    ASSERT_TRUE(TXServer::HasProgram("xdotool")) << "xdotool is not installed";
    Peer = xcb_connect(Server->Display().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(Peer), 0);
    Screen = xcb_setup_roots_iterator(xcb_get_setup(Peer)).data;
    Plug = Library().Create(&Host, 1);
    ASSERT_NE(Plug, nullptr);
  }
  void TearDown() override {
    Host.OnAppIdle = nullptr;
    if (Plug) Plug->FreePlugin();
    if (Peer) xcb_disconnect(Peer);
  }

  // A mapped window of the host, a client of its own.
  uint32_t HostWindow(int16_t X = 50, int16_t Y = 50) {
    const uint32_t window = xcb_generate_id(Peer);
    const uint32_t values[] = {Screen->black_pixel};
    xcb_create_window(Peer, XCB_COPY_FROM_PARENT, window, Screen->root, X, Y, 600, 420, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, Screen->root_visual, XCB_CW_BACK_PIXEL, values);
    xcb_map_window(Peer, window);
    Sync(Peer);
    return window;
  }
  void DestroyHostWindow(uint32_t Window) {
    xcb_destroy_window(Peer, Window);
    Sync(Peer);
  }

  intptr_t ShowEditor(intptr_t Parent) { return Plug->HostCommand(kp::pcShowEditor, 0, Parent); }

  // The host's loop: waits on what the plug-in says it waits for, then gives it time.
  void Idle(int Rounds = 10) {
    for (int i = 0; i < Rounds; ++i) {
      kp::EventLoopInfo loop{-1, -1};
      Plug->HostCommand(kp::pcQueryEventLoop, 0, reinterpret_cast<intptr_t>(&loop));
      pollfd ready{loop.Fd, POLLIN, 0};
      poll(&ready, loop.Fd >= 0 ? 1 : 0, std::clamp(loop.TimeoutMs, 0, 10));
      Plug->HostIdle();
    }
  }

  // The X errors the plug-in's connection received: after a round trip every error of
  // what it sent has arrived, and the window system takes it in (and says so).
  int XErrors() {
    os::DwmFlush();
    os::PumpPending();
    return static_cast<int>(Lines("X11: request").size());
  }
  std::vector<std::string> Lines(const std::string& Prefix) const {
    std::vector<std::string> found;
    for (const std::string& line : Debug.Messages())
      if (line.rfind(Prefix, 0) == 0) found.push_back(line);
    return found;
  }

  os::HWND EditorHandle() const { return contract_test::EditorHandleOf(Plug); }
  bool EditorShown() const { return EditorHandle() && os::IsWindowVisible(EditorHandle()); }

  // The mapped windows directly inside Window, as the server has them.
  std::vector<uint32_t> MappedChildren(uint32_t Window) const {
    std::vector<uint32_t> mapped;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(Peer, xcb_query_tree(Peer, Window), nullptr);
    for (int i = 0; tree && i < xcb_query_tree_children_length(tree); ++i) {
      const uint32_t child = xcb_query_tree_children(tree)[i];
      xcb_get_window_attributes_reply_t* attributes =
          xcb_get_window_attributes_reply(Peer, xcb_get_window_attributes(Peer, child), nullptr);
      if (attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED) mapped.push_back(child);
      std::free(attributes);
    }
    std::free(tree);
    return mapped;
  }

  // Shows the editor in Parent until it is on the screen there; answers its X window.
  uint32_t ShowIn(uint32_t Parent) {
    EXPECT_EQ(ShowEditor(Parent), 0);
    Idle();
    const std::vector<uint32_t> inside = MappedChildren(Parent);
    EXPECT_EQ(inside.size(), 1u) << "the editor is not on the screen in its parent";
    return inside.empty() ? 0 : inside[0];
  }

  // A point of the editor at design coordinates, on the screen.
  std::string ScreenPoint(uint32_t EditorWindow, int32_t X, int32_t Y) const {
    xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(Peer, xcb_get_geometry(Peer, EditorWindow), nullptr);
    xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
        Peer, xcb_translate_coordinates(Peer, EditorWindow, Screen->root, 0, 0), nullptr);
    const double scale = size ? size->width / static_cast<double>(EditorWidth) : 1.0;
    const int32_t x = (origin ? origin->dst_x : 0) + static_cast<int32_t>(X * scale);
    const int32_t y = (origin ? origin->dst_y : 0) + static_cast<int32_t>(Y * scale);
    std::free(size);
    std::free(origin);
    return std::to_string(x) + " " + std::to_string(y);
  }

  // Pumps until the host heard a change of Index, answering its value (-1: none came).
  intptr_t ChangeHeard(int32_t Index) {
    for (int i = 0; i < 300; ++i) {
      for (const host::THostCall& call : Host.CallsOf("OnParamChanged"))
        if (call.Index == Index) return call.Value;
      Idle(1);
    }
    return -1;
  }

  os::TDebugCapture Debug;
  host::THost Host;
  kp::TKestrelPlug* Plug = nullptr;
  xcb_connection_t* Peer = nullptr;
  xcb_screen_t* Screen = nullptr;
};

// What a host may wrongly pass: the editor shown in a good window of the host goes and
// stays hidden, the host hears 0, the debug output says why in one line, and nothing the
// plug-in sends the server fails.
struct TBadParent {
  const char* Name;
  const char* Why;  // what the debug line says of it
  std::function<intptr_t(TX11Editor&, uint32_t EditorWindow)> Id;
};

void PrintTo(const TBadParent& Case, std::ostream* Out) { *Out << Case.Name; }

class TBadParents : public TX11Editor, public ::testing::WithParamInterface<TBadParent> {};

TEST_P(TBadParents, LeaveTheEditorHiddenAndTheHostRunning) {
  const uint32_t good = HostWindow();
  const uint32_t editorWindow = ShowIn(good);
  ASSERT_TRUE(EditorShown());
  const intptr_t bad = GetParam().Id(*this, editorWindow);
  Debug.Clear();
  EXPECT_EQ(ShowEditor(bad), 0);
  Idle();
  EXPECT_FALSE(EditorShown());
  EXPECT_TRUE(MappedChildren(good).empty()) << "still on the screen in the window it had";
  const std::vector<std::string> said = Lines("HostCommand(ShowEditor)");
  ASSERT_EQ(said.size(), 1u) << "one line naming the call";
  EXPECT_NE(said[0].find(GetParam().Why), std::string::npos) << said[0];
  EXPECT_EQ(XErrors(), 0) << (Debug.Messages().empty() ? "" : Debug.Messages().front());
  // The plug-in goes on working.
  ShowIn(good);
  EXPECT_TRUE(EditorShown());
  EXPECT_EQ(XErrors(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    X11Editor, TBadParents,
    ::testing::Values(TBadParent{"AnIdNoWindowHas", "not a host window",
                                 [](TX11Editor&, uint32_t) -> intptr_t { return 0x1fffffff; }},
                      TBadParent{"MinusOne", "not a host window", [](TX11Editor&, uint32_t) -> intptr_t { return -1; }},
                      TBadParent{"AWindowDestroyedAfterHiding", "not a host window",
                                 [](TX11Editor& T, uint32_t) -> intptr_t {
                                   const uint32_t gone = T.HostWindow(300, 200);
                                   T.ShowIn(gone);
                                   T.ShowEditor(0);
                                   T.Idle();
                                   T.DestroyHostWindow(gone);
                                   return gone;
                                 }},
                      TBadParent{"AnInputOnlyWindow", "not a host window",
                                 [](TX11Editor& T, uint32_t) -> intptr_t {
                                   const uint32_t window = xcb_generate_id(T.Peer);
                                   xcb_create_window(T.Peer, XCB_COPY_FROM_PARENT, window, T.Screen->root, 0, 0, 600,
                                                     420, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0,
                                                     nullptr);
                                   Sync(T.Peer);
                                   return window;
                                 }},
                      TBadParent{"TheRootWindow", "not a host window",
                                 [](TX11Editor& T, uint32_t) -> intptr_t { return T.Screen->root; }},
                      TBadParent{"TheEditorsOwnHandle", "the editor's own window",
                                 [](TX11Editor& T, uint32_t) -> intptr_t { return T.EditorHandle(); }},
                      TBadParent{"TheEditorsOwnXWindow", "not a host window",
                                 [](TX11Editor&, uint32_t EditorWindow) -> intptr_t { return EditorWindow; }},
                      TBadParent{"AWindowInsideTheEditor", "a window inside the editor",
                                 [](TX11Editor& T, uint32_t) -> intptr_t {
                                   os::WNDCLASS inside{};
                                   inside.lpfnWndProc = os::DefWindowProc;
                                   inside.lpszClassName = "InsideTheEditor";
                                   os::RegisterClass(&inside);
                                   return os::CreateWindowEx(0, "InsideTheEditor", "", os::WS_CHILD | os::WS_VISIBLE,
                                                             10, 10, 20, 20, T.EditorHandle(), 0, 0, nullptr);
                                 }}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Two editors of two instances, each in a window of its own host: the window system keeps
// both among its top-level windows, but on the server they have different parents.
TEST_F(TX11Editor, ShowsAndHidesInForeignWindowsWithoutErrors) {
  host::THost otherHost;
  kp::TKestrelPlug* other = Library().Create(&otherHost, 2);
  ASSERT_NE(other, nullptr);
  const uint32_t first = HostWindow(), second = HostWindow(400, 300), third = HostWindow(200, 250);
  other->HostCommand(kp::pcShowEditor, 0, third);
  ShowIn(first);
  EXPECT_EQ(ShowEditor(0), 0);
  Idle();
  EXPECT_TRUE(MappedChildren(first).empty());
  ShowIn(second);
  ShowIn(first);
  EXPECT_TRUE(MappedChildren(second).empty()) << "moved out of the window it was in";
  EXPECT_EQ(MappedChildren(third).size(), 1u) << "the other editor stays";
  EXPECT_EQ(ShowEditor(0), 0);
  other->HostCommand(kp::pcShowEditor, 0, 0);
  Idle();
  other->FreePlugin();
  EXPECT_EQ(XErrors(), 0) << (Lines("X11: request").empty() ? "" : Lines("X11: request").front());
}

TEST_F(TX11Editor, AParentDestroyedBeforeFreePluginCostsNoErrorAndNoCrash) {
  const uint32_t parent = HostWindow();
  ShowIn(parent);
  DestroyHostWindow(parent);
  Plug->FreePlugin();
  Plug = nullptr;
  EXPECT_EQ(XErrors(), 0) << (Lines("X11: request").empty() ? "" : Lines("X11: request").front());
}

TEST_F(TX11Editor, AfterItsParentWentTheEditorShowsInAnother) {
  const uint32_t gone = HostWindow();
  ShowIn(gone);
  DestroyHostWindow(gone);
  Idle();
  ShowIn(HostWindow(200, 100));
  EXPECT_TRUE(EditorShown());
  ShowEditor(0);
  Idle();
  EXPECT_EQ(XErrors(), 0) << (Lines("X11: request").empty() ? "" : Lines("X11: request").front());
}

// The host keeps the keyboard focus in a window of its own, apart from the editor's, so
// the editor sees no key event: the modifiers come with the pointer's events.
class TX11Modifiers : public TX11Editor {
 public:
  void SetUp() override {
    TX11Editor::SetUp();
    if (HasFatalFailure()) return;
    const uint32_t focus = HostWindow(700, 600);
    xcb_set_input_focus(Peer, XCB_INPUT_FOCUS_POINTER_ROOT, focus, XCB_CURRENT_TIME);
    Sync(Peer);
    Knob = ScreenPoint(ShowIn(HostWindow()), MixKnobX, MixKnobY);
  }
  void SetMix(int32_t Value) {
    Plug->ParamAccess(MixParam, Value, kp::pfStore | kp::pfUpdateControl);
    Idle();
    Host.ClearCalls();
  }
  bool Xdotool(const std::string& Arguments) { return Server->Run("xdotool " + Arguments); }

  std::string Knob;
};

TEST_F(TX11Modifiers, AltClickOnAKnobResetsIt) {
  SetMix(100);
  ASSERT_TRUE(Xdotool("mousemove --sync " + Knob + " keydown alt click 1 keyup alt"));
  EXPECT_EQ(ChangeHeard(MixParam), 64) << "the default";
}

TEST_F(TX11Modifiers, AltWheelJumpsToTheNextPause) {
  SetMix(0);
  ASSERT_TRUE(Xdotool("mousemove --sync " + Knob + " keydown alt click 4 keyup alt"));
  EXPECT_EQ(ChangeHeard(MixParam), 64) << "the pause at the default, not one notch (60)";
}

TEST_F(TX11Modifiers, APlainNotchStepsTheKnobUnderThePointer) {
  SetMix(0);
  ASSERT_TRUE(Xdotool("mousemove --sync " + Knob + " click 4"));
  EXPECT_EQ(ChangeHeard(MixParam), 60) << "120 × MoveSpeed 8 / 16";
}

// Buttons 8 and 9 of X are the extra buttons: forward steps the knob up at once.
TEST_F(TX11Modifiers, TheForwardButtonStepsTheKnobUp) {
  SetMix(0);
  ASSERT_TRUE(Xdotool("mousemove --sync " + Knob + " click 9"));
  EXPECT_EQ(ChangeHeard(MixParam), 1) << "the first step of the auto-repeat";
}

// A real right click on a knob of the editor in another client's window opens the knob menu
// there, at the pointer; a real click on its first item, "&Reset", resets the knob, and the
// host hears it. The host does its part from its idle turns, which the menu's loop gives.
TEST_F(TX11Modifiers, ARightClickOpensTheMenuAtThePointerAndAClickOnResetResetsTheKnob) {
  SetMix(100);
  const std::vector<uint32_t> before = MappedChildren(Screen->root);
  std::vector<int32_t> menuAt;  // left, top, width, height of the menu window
  int turns = 0;
  Host.OnAppIdle = [&] {
    if (!menuAt.empty() || ++turns > 2000) return;
    for (const uint32_t window : MappedChildren(Screen->root)) {
      if (std::find(before.begin(), before.end(), window) != before.end()) continue;
      xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(Peer, xcb_get_geometry(Peer, window), nullptr);
      if (g) menuAt = {g->x, g->y, g->width, g->height};
      std::free(g);
    }
    if (menuAt.empty()) {
      // Not on the screen yet: keep the menu's loop turning.
      os::PostMessage(EditorHandle(), os::WM_NULL, 0, 0);
      return;
    }
    // Inside the first item, below the frame and the margin.
    const std::string reset = std::to_string(menuAt[0] + 40) + " " + std::to_string(menuAt[1] + 12);
    EXPECT_TRUE(Xdotool("mousemove --sync " + reset + " click 1"));
  };
  ASSERT_TRUE(Xdotool("mousemove --sync " + Knob + " click 3"));
  EXPECT_EQ(ChangeHeard(MixParam), 64) << "Reset sets the default";
  Host.OnAppIdle = nullptr;
  ASSERT_EQ(menuAt.size(), 4u) << "no menu window came";
  EXPECT_EQ(std::to_string(menuAt[0]) + " " + std::to_string(menuAt[1]), Knob) << "the menu opens at the pointer";
  EXPECT_GT(menuAt[2], 40);
  EXPECT_GT(menuAt[3], 12);
  EXPECT_EQ(Plug->ParamAccess(MixParam, 0, kp::pfFetch), 64);
  for (const host::THostCall& call : Host.CallsOf("OnParamChanged")) EXPECT_EQ(call.Value, 64) << "no jump first";
  Idle();
  EXPECT_EQ(MappedChildren(Screen->root).size(), before.size()) << "the menu has closed";
}

}  // namespace
}  // namespace x11test
