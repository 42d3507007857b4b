// The bundle's UI in a host built on lilv, on a private X server, as Linux hosts embed an
// X11 UI: the editor inside the host's window at the size it tells, port values from the
// host moving its controls without writes, the editor's changes as port writes (touch
// gestures around drags), states and switches from other threads, closing and reopening,
// two instances, the host freeing the plug-in while its UI is open. What the editor shows
// is read back from the server; input comes from xdotool. Each test is a process of its
// own: the OS layer takes its display once per process.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Lv2World.h"
#include "XPeer.h"
#include "XEnvironment.h"
#include "XServer.h"

namespace {

using namespace lv2test;

using x11test::Server;

// Where the editor's controls lie, at 96 pixels per inch.
struct TArea {
  int32_t X, Y, W, H;
};
constexpr TArea Osc2MixKnob{487, 122, 70, 70};
constexpr TArea Osc1CoarseKnob{302, 14, 70, 70};
constexpr TArea Invert2Button{152, 159, 34, 34};
constexpr TArea AMBox{5, 336, 88, 31};
constexpr TArea Title{424, 303, 129, 72};
constexpr int32_t EditorWidth = 558, EditorHeight = 389;

int32_t CentreX(const TArea& A) { return A.X + A.W / 2; }
int32_t CentreY(const TArea& A) { return A.Y + A.H / 2; }

// ---- the host's side of the X server ----

class TScreen {
 public:
  TScreen() : FConnection(xcb_connect(Server->Display().c_str(), nullptr)) {
    FRoot = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data->root;
  }
  ~TScreen() { xcb_disconnect(FConnection); }
  TScreen(const TScreen&) = delete;
  TScreen& operator=(const TScreen&) = delete;

  // A window of the host's, shown where it is placed (the server has no window manager).
  xcb_window_t Window(int16_t X, int16_t Y) {
    const xcb_window_t window = xcb_generate_id(FConnection);
    const uint32_t values[] = {0x202020};
    xcb_create_window(FConnection, XCB_COPY_FROM_PARENT, window, FRoot, X, Y, 600, 400, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, values);
    xcb_map_window(FConnection, window);
    x11test::Sync(FConnection);
    return window;
  }

  std::vector<xcb_window_t> Children(xcb_window_t Window) {
    std::vector<xcb_window_t> children;
    if (xcb_query_tree_reply_t* reply =
            xcb_query_tree_reply(FConnection, xcb_query_tree(FConnection, Window), nullptr)) {
      const xcb_window_t* first = xcb_query_tree_children(reply);
      children.assign(first, first + xcb_query_tree_children_length(reply));
      std::free(reply);
    }
    return children;
  }

  TArea Geometry(xcb_window_t Window) {
    TArea area{};
    if (xcb_get_geometry_reply_t* reply =
            xcb_get_geometry_reply(FConnection, xcb_get_geometry(FConnection, Window), nullptr)) {
      area = {reply->x, reply->y, reply->width, reply->height};
      std::free(reply);
    }
    return area;
  }

  // WM_NORMAL_HINTS: flags, position, size, minimum, maximum, increments, aspects, base, gravity.
  std::vector<uint32_t> SizeHints(xcb_window_t Window) {
    std::vector<uint32_t> hints;
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(
            FConnection,
            xcb_get_property(FConnection, 0, Window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18),
            nullptr)) {
      const auto* first = static_cast<const uint32_t*>(xcb_get_property_value(reply));
      hints.assign(first, first + xcb_get_property_value_length(reply) / 4);
      std::free(reply);
    }
    return hints;
  }

  // What the screen shows there.
  std::vector<uint32_t> Pixels(int32_t X, int32_t Y, const TArea& A) {
    std::vector<uint32_t> pixels = x11test::ReadPixels(FConnection, FRoot, X + A.X, Y + A.Y, A.W, A.H);
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    return pixels;
  }

  // No client holds the pointer: this one can grab it.
  bool PointerFree() {
    xcb_grab_pointer_reply_t* reply =
        xcb_grab_pointer_reply(FConnection,
                               xcb_grab_pointer(FConnection, 0, FRoot, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                                                XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
                               nullptr);
    const bool free = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    xcb_ungrab_pointer(FConnection, XCB_CURRENT_TIME);
    x11test::Sync(FConnection);
    return free;
  }

 private:
  xcb_connection_t* FConnection;
  xcb_window_t FRoot = 0;
};

size_t Differing(const std::vector<uint32_t>& A, const std::vector<uint32_t>& B) {
  size_t n = A.size() == B.size() ? 0 : std::max(A.size(), B.size());
  for (size_t i = 0; i < std::min(A.size(), B.size()); ++i) n += A[i] != B[i];
  return n;
}

bool Xdotool(const std::string& Arguments) { return Server->Run("xdotool " + Arguments); }

// ---- the plug-in as a host runs it ----

// One instance with its ports. What its UI writes reaches the ports at the next block, as
// a host's audio thread takes it; blocks run here or on an audio thread of their own.
class TPlugin {
 public:
  TPlugin() {
    const LV2_Feature* features[] = {FMap.Feature(), nullptr};
    FInstance = lilv_plugin_instantiate(World().Plugin, 48000, features);
    const uint32_t ports = lilv_plugin_get_num_ports(World().Plugin);
    FPorts.assign(ports, 0.0f);
    std::vector<float> defaults(ports);
    lilv_plugin_get_port_ranges_float(World().Plugin, nullptr, nullptr, defaults.data());
    for (uint32_t p = 0; p < ports; ++p)
      if (!std::isnan(defaults[p])) FPorts[p] = defaults[p];
    if (!FInstance) return;
    LV2_Atom_Sequence empty{};
    empty.atom = {sizeof(LV2_Atom_Sequence_Body), FMap.Map(LV2_ATOM__Sequence)};
    std::memcpy(FAtoms.data(), &empty, sizeof empty);
    lilv_instance_connect_port(FInstance, 0, FAtoms.data());
    lilv_instance_connect_port(FInstance, 1, FLeft.data());
    lilv_instance_connect_port(FInstance, 2, FRight.data());
    for (uint32_t p = 3; p < ports; ++p) lilv_instance_connect_port(FInstance, p, &FPorts[p]);
    lilv_instance_activate(FInstance);
  }
  ~TPlugin() { Free(); }
  TPlugin(const TPlugin&) = delete;
  TPlugin& operator=(const TPlugin&) = delete;

  bool Ok() const { return FInstance != nullptr; }
  LilvInstance* Instance() const { return FInstance; }
  TUridMap& Map() { return FMap; }

  void Free() {
    StopAudio();
    if (!FInstance) return;
    lilv_instance_deactivate(FInstance);
    lilv_instance_free(FInstance);
    FInstance = nullptr;
  }
  // A value for a port, from the UI or from the host itself.
  void Queue(uint32_t Port, float Value) {
    const std::lock_guard guard(FLock);
    FQueued.push_back({Port, Value});
  }
  void Run() {
    {
      const std::lock_guard guard(FLock);
      for (const auto& [port, value] : FQueued) FPorts[port] = value;
      FQueued.clear();
    }
    lilv_instance_run(FInstance, Block);
  }
  void StartAudio() {
    FStop = false;
    FAudio = std::thread([this] {
      while (!FStop.load()) {
        Run();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }
  void StopAudio() {
    FStop = true;
    if (FAudio.joinable()) FAudio.join();
  }

 private:
  static constexpr uint32_t Block = 256;
  TUridMap FMap;
  LilvInstance* FInstance = nullptr;
  std::vector<float> FPorts;
  std::array<uint64_t, 64> FAtoms{};
  std::array<float, Block> FLeft{}, FRight{};
  std::mutex FLock;
  std::vector<std::pair<uint32_t, float>> FQueued;
  std::thread FAudio;
  std::atomic<bool> FStop{false};
};

// ---- the UI as a host shows it ----

struct TCall {
  enum TKind { ckWrite, ckGrab, ckRelease } Kind;
  uint32_t Port;
  float Value;
};

const LV2UI_Descriptor* UiDescriptor() {
  static const LV2UI_Descriptor* descriptor = [] {
    LilvUIs* uis = lilv_plugin_get_uis(World().Plugin);
    const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
    LilvNode* x11 = lilv_new_uri(World().World, LV2_UI__X11UI);
    const bool embeds = ui && lilv_ui_is_a(ui, x11);
    char* path = embeds ? lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr) : nullptr;
    void* library = path ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr;
    const std::string uri = ui ? lilv_node_as_uri(lilv_ui_get_uri(ui)) : "";
    lilv_free(path);
    lilv_node_free(x11);
    lilv_uis_free(uis);
    const auto entry =
        reinterpret_cast<const LV2UI_Descriptor* (*)(uint32_t)>(library ? dlsym(library, "lv2ui_descriptor") : nullptr);
    const LV2UI_Descriptor* found = entry ? entry(0) : nullptr;
    return found && uri == found->URI ? found : nullptr;
  }();
  return descriptor;
}

class TUi {
 public:
  TUi(TPlugin& Plugin, xcb_window_t Parent) : FPlugin(Plugin) {
    const LV2UI_Descriptor* ui = UiDescriptor();
    if (!ui) return;
    FInstanceAccess = {LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle(Plugin.Instance())};
    FParent = {LV2_UI__parent, reinterpret_cast<void*>(static_cast<uintptr_t>(Parent))};
    FResizeFeature = {LV2_UI__resize, &FResize};
    FTouchFeature = {LV2_UI__touch, &FTouch};
    const LV2_Feature* features[] = {Plugin.Map().Feature(), &FInstanceAccess, &FParent,
                                     &FResizeFeature,        &FTouchFeature,   nullptr};
    FHandle = ui->instantiate(ui, PluginUri, TERNION_LV2_BUNDLE "/", Write, this, &FWidget, features);
    if (FHandle) FIdle = static_cast<const LV2UI_Idle_Interface*>(ui->extension_data(LV2_UI__idleInterface));
  }
  ~TUi() { Close(); }
  TUi(const TUi&) = delete;
  TUi& operator=(const TUi&) = delete;

  bool Ok() const { return FHandle && FIdle; }
  xcb_window_t Widget() const { return static_cast<xcb_window_t>(reinterpret_cast<uintptr_t>(FWidget)); }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  const std::vector<TCall>& Calls() const { return FCalls; }
  std::vector<TCall> Writes() const {
    std::vector<TCall> writes;
    std::copy_if(FCalls.begin(), FCalls.end(), std::back_inserter(writes),
                 [](const TCall& c) { return c.Kind == TCall::ckWrite; });
    return writes;
  }
  void Close() {
    if (FHandle) UiDescriptor()->cleanup(FHandle);
    FHandle = nullptr;
  }
  int Idle() { return FIdle->idle(FHandle); }
  // A host's GUI loop at 100 Hz, for a while.
  void IdleFor(int Rounds) {
    for (int r = 0; r < Rounds; ++r) {
      Idle();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // The same loop until Done holds (input from xdotool takes its time on a loaded machine),
  // five seconds at most.
  void IdleUntil(const std::function<bool()>& Done) {
    for (int r = 0; r < 500 && !Done(); ++r) IdleFor(1);
  }
  // The host sets a port, and tells the UI.
  void PortEvent(const char* Symbol, float Value) {
    const uint32_t port = World().Port(Symbol);
    FPlugin.Queue(port, Value);
    UiDescriptor()->port_event(FHandle, port, sizeof Value, 0, &Value);
  }

 private:
  static void Write(LV2UI_Controller Controller, uint32_t Port, uint32_t Size, uint32_t Format, const void* Buffer) {
    auto* self = static_cast<TUi*>(Controller);
    float value = NAN;
    if (Size == sizeof value && Format == 0) std::memcpy(&value, Buffer, sizeof value);
    self->FCalls.push_back({TCall::ckWrite, Port, value});
    self->FPlugin.Queue(Port, value);
  }
  static int Resize(LV2UI_Feature_Handle Handle, int Width, int Height) {
    auto* self = static_cast<TUi*>(Handle);
    self->FWidth = Width, self->FHeight = Height;
    return 0;
  }
  static void Touch(LV2UI_Feature_Handle Handle, uint32_t Port, bool Grabbed) {
    static_cast<TUi*>(Handle)->FCalls.push_back({Grabbed ? TCall::ckGrab : TCall::ckRelease, Port, 0});
  }

  TPlugin& FPlugin;
  LV2UI_Resize FResize{this, Resize};
  LV2UI_Touch FTouch{this, Touch};
  LV2_Feature FInstanceAccess{}, FParent{}, FResizeFeature{}, FTouchFeature{};
  LV2UI_Handle FHandle = nullptr;
  LV2UI_Widget FWidget = nullptr;
  const LV2UI_Idle_Interface* FIdle = nullptr;
  std::vector<TCall> FCalls;
  int FWidth = 0, FHeight = 0;
};

class Lv2Ui : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Server->Display().empty()) GTEST_SKIP() << Server->Why();
    if (!x11test::TXServer::HasProgram("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    ASSERT_NE(UiDescriptor(), nullptr) << "the bundle declares no X11 UI in its own binary";
  }

  // Idles until what the screen shows of the area stops changing (the intro, smoothing
  // and fades have run), for a few seconds at most.
  std::vector<uint32_t> Settled(TUi& Idled, int32_t X, int32_t Y, const TArea& A) {
    std::vector<uint32_t> last = Screen.Pixels(X, Y, A);
    for (int round = 0, same = 0; round < 300 && same < 3; ++round) {
      Idled.IdleFor(3);
      std::vector<uint32_t> now = Screen.Pixels(X, Y, A);
      same = now == last ? same + 1 : 0;
      last = std::move(now);
    }
    return last;
  }

  static bool Point(int32_t X, int32_t Y) {
    return Xdotool("mousemove " + std::to_string(X) + " " + std::to_string(Y));
  }

  // One instance with its UI in a window of the host's at the screen's corner, shown with
  // the pointer away from it.
  TUi& Shown() {
    Parent = Screen.Window(0, 0);
    Point(900, 700);
    Ui = std::make_unique<TUi>(Plugin, Parent);
    return *Ui;
  }

  TScreen Screen;
  TPlugin Plugin;
  xcb_window_t Parent = 0;
  std::unique_ptr<TUi> Ui;
};

TEST_F(Lv2Ui, ShowsTheEditorInTheHostsWindowAtTheSizeItTells) {
  ASSERT_TRUE(Plugin.Ok());
  TUi& ui = Shown();
  ASSERT_TRUE(ui.Ok());
  EXPECT_EQ(Screen.Children(Parent), std::vector<xcb_window_t>{ui.Widget()});
  const TArea at = Screen.Geometry(ui.Widget());
  EXPECT_EQ(at.W, EditorWidth);
  EXPECT_EQ(at.H, EditorHeight);
  EXPECT_EQ(ui.Width(), EditorWidth);
  EXPECT_EQ(ui.Height(), EditorHeight);
  // Fixed: the size is the smallest and the largest, as suil reads it to size its socket.
  const std::vector<uint32_t> hints = Screen.SizeHints(ui.Widget());
  ASSERT_EQ(hints.size(), 18u);
  EXPECT_EQ(hints[0] & (16 | 32), 16u | 32u);
  EXPECT_EQ(std::vector<uint32_t>(hints.begin() + 5, hints.begin() + 9),
            (std::vector<uint32_t>{EditorWidth, EditorHeight, EditorWidth, EditorHeight}));
  EXPECT_EQ(Screen.Children(ui.Widget()).size(), 1u) << "the editor's window lives in the UI's";
  // The editor's face: the shape cells' highlight, and a title brighter than its band.
  const std::vector<uint32_t> face = Settled(ui, 0, 0, {0, 0, EditorWidth, EditorHeight});
  const auto orange = std::count_if(face.begin(), face.end(), [](uint32_t p) {
    const int r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;
    return r > 200 && g > 120 && g < 200 && b < 110;
  });
  EXPECT_GT(orange, 100) << "the selected shape cells glow";
  EXPECT_GT(std::set<uint32_t>(face.begin(), face.end()).size(), 500u) << "a drawn face, not a plain fill";
}

// Each port the host moves moves its control, and back; no write goes to the host.
TEST_F(Lv2Ui, PortEventsMoveTheControlsWithoutWrites) {
  TUi& ui = Shown();
  ASSERT_TRUE(ui.Ok());
  struct TCase {
    const char* Symbol;
    float Value, Back;
    TArea Area;
  };
  const TCase cases[] = {
      {"osc2_mix_level", 128, 64, Osc2MixKnob},
      {"osc1_coarse_pitch", 12, 0, Osc1CoarseKnob},
      {"invert2", 1, 0, Invert2Button},
      {"am", 1, 0, AMBox},
  };
  const std::vector<uint32_t> still = Settled(ui, 0, 0, Title);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Symbol);
    ui.PortEvent(c.Symbol, c.Back);
    const std::vector<uint32_t> before = Settled(ui, 0, 0, c.Area);
    ui.PortEvent(c.Symbol, c.Value);
    EXPECT_GT(Differing(Settled(ui, 0, 0, c.Area), before), 20u);
    ui.PortEvent(c.Symbol, c.Back);
    EXPECT_EQ(Differing(Settled(ui, 0, 0, c.Area), before), 0u);
  }
  EXPECT_EQ(Differing(Screen.Pixels(0, 0, Title), still), 0u) << "nothing else moved";
  EXPECT_TRUE(ui.Calls().empty());
}

// A switch goes through a state of the plug-in, which moves every control to the value it
// stores: a knob's port the audio thread has not stored yet keeps its place.
TEST_F(Lv2Ui, ASwitchSetAfterAPortLeavesItsControlWhereThePortPutIt) {
  TUi& ui = Shown();
  ASSERT_TRUE(ui.Ok());
  ui.PortEvent("osc2_mix_level", 128);
  const std::vector<uint32_t> moved = Settled(ui, 0, 0, Osc2MixKnob);
  ui.PortEvent("invert2", 1);
  EXPECT_EQ(Differing(Settled(ui, 0, 0, Osc2MixKnob), moved), 0u);
}

// A notch of the wheel is one change, one write; a click on a switch writes the switch;
// a drag writes between a touch grab of its port and the release.
TEST_F(Lv2Ui, EditorChangesReachTheHostAsPortWrites) {
  TUi& ui = Shown();
  ASSERT_TRUE(ui.Ok());
  Plugin.StartAudio();
  Settled(ui, 0, 0, {0, 0, EditorWidth, EditorHeight});
  const uint32_t mix = World().Port("osc2_mix_level");

  ASSERT_TRUE(Point(CentreX(Osc2MixKnob), CentreY(Osc2MixKnob)));
  ASSERT_TRUE(Xdotool("click 4"));
  Settled(ui, 0, 0, Osc2MixKnob);
  ASSERT_EQ(ui.Calls().size(), 1u);
  EXPECT_EQ(ui.Calls()[0].Kind, TCall::ckWrite);
  EXPECT_EQ(ui.Calls()[0].Port, mix);
  EXPECT_NE(ui.Calls()[0].Value, 64.0f);

  ASSERT_TRUE(Point(CentreX(Invert2Button), CentreY(Invert2Button)));
  ASSERT_TRUE(Xdotool("click 1"));
  ui.IdleUntil([&] { return ui.Calls().size() >= 2; });
  ui.IdleFor(20);
  ASSERT_EQ(ui.Calls().size(), 2u);
  EXPECT_EQ(ui.Calls()[1].Port, World().Port("invert2"));
  EXPECT_EQ(ui.Calls()[1].Value, 1.0f);

  const size_t before = ui.Calls().size();
  ASSERT_TRUE(Point(CentreX(Osc2MixKnob), CentreY(Osc2MixKnob)));
  ASSERT_TRUE(Xdotool("mousedown 1"));
  ui.IdleFor(5);
  for (int step = 1; step <= 8; ++step) {
    ASSERT_TRUE(Point(CentreX(Osc2MixKnob), CentreY(Osc2MixKnob) + 4 * step));
    ui.IdleFor(3);
  }
  ASSERT_TRUE(Xdotool("mouseup 1"));
  ui.IdleUntil([&] { return ui.Calls().back().Kind == TCall::ckRelease; });
  const std::vector<TCall> drag(ui.Calls().begin() + static_cast<ptrdiff_t>(before), ui.Calls().end());
  ASSERT_GE(drag.size(), 3u);
  EXPECT_EQ(drag.front().Kind, TCall::ckGrab);
  EXPECT_EQ(drag.back().Kind, TCall::ckRelease);
  for (const TCall& c : drag) EXPECT_EQ(c.Port, mix);
  for (size_t i = 1; i + 1 < drag.size(); ++i) {
    EXPECT_EQ(drag[i].Kind, TCall::ckWrite);
    if (i > 1) {
      EXPECT_LT(drag[i].Value, drag[i - 1].Value) << "dragged down";
    }
  }
  Plugin.StopAudio();
}

// A state restored on another thread, and switches the host sets through the ports alone,
// move the editor's controls at the UI's next idle; nothing goes back to the host.
TEST_F(Lv2Ui, StatesAndSwitchesFromOtherThreadsMoveTheControls) {
  TUi& ui = Shown();
  ASSERT_TRUE(ui.Ok());
  Plugin.Run();
  const std::vector<uint32_t> mix = Settled(ui, 0, 0, Osc2MixKnob);
  const std::vector<uint32_t> invert = Screen.Pixels(0, 0, Invert2Button);
  std::vector<int32_t> values(21, 0);
  values[6] = 128;
  std::thread([&] {
    EXPECT_EQ(RestoreBlob(Plugin.Instance(), Plugin.Map(), StateBlob(values, {})), LV2_STATE_SUCCESS);
  }).join();
  EXPECT_GT(Differing(Settled(ui, 0, 0, Osc2MixKnob), mix), 20u);

  Plugin.Queue(World().Port("invert2"), 1);
  Plugin.Run();
  EXPECT_GT(Differing(Settled(ui, 0, 0, Invert2Button), invert), 20u);
  EXPECT_TRUE(ui.Calls().empty());
}

// The host automates knobs and switches while the audio thread runs and the editor paints:
// the audio thread only stores values, the controls move on the UI's thread (port events
// and the idle pump), and nothing goes back to the host. The thread-sanitizer build checks
// that no control is touched from the audio thread.
TEST_F(Lv2Ui, PortsAutomatedWhileTheEditorPaintsMoveOnlyOnItsThread) {
  TUi& ui = Shown();
  ASSERT_TRUE(ui.Ok());
  const std::vector<uint32_t> start = Settled(ui, 0, 0, Osc2MixKnob);
  Plugin.StartAudio();
  const uint32_t pan = World().Port("osc1_panning");
  for (int round = 0; round < 120; ++round) {
    // Ports the host moves without telling the UI, and ones it tells the UI about.
    Plugin.Queue(pan, static_cast<float>(round % 129 - 64));
    if (round % 40 == 20) Plugin.Queue(World().Port("invert2"), static_cast<float>(round / 40 % 2));
    ui.PortEvent("osc2_mix_level", static_cast<float>(round % 129));
    ui.IdleFor(1);
  }
  ui.PortEvent("osc2_mix_level", 128);
  Plugin.StopAudio();
  Plugin.Run();
  EXPECT_GT(Differing(Settled(ui, 0, 0, Osc2MixKnob), start), 20u);
  EXPECT_TRUE(ui.Calls().empty());
}

TEST_F(Lv2Ui, ClosesWithoutLeavingAWindowAndOpensAgain) {
  ASSERT_TRUE(Shown().Ok());
  const std::vector<uint32_t> first = Settled(*Ui, 0, 0, {0, 0, EditorWidth, EditorHeight});
  Ui.reset();
  EXPECT_TRUE(Screen.Children(Parent).empty());
  TUi again(Plugin, Parent);
  ASSERT_TRUE(again.Ok());
  EXPECT_EQ(Differing(Settled(again, 0, 0, {0, 0, EditorWidth, EditorHeight}), first), 0u);
  again.Close();
  EXPECT_TRUE(Screen.Children(Parent).empty());
  EXPECT_TRUE(Screen.PointerFree());
}

// Freed in the middle of a drag: the UI stops, the pointer is free, the window goes with
// the UI.
TEST_F(Lv2Ui, TheHostFreesThePluginWhileItsUiIsOpen) {
  TUi& ui = Shown();
  ASSERT_TRUE(ui.Ok());
  Settled(ui, 0, 0, Osc2MixKnob);
  ASSERT_TRUE(Point(CentreX(Osc2MixKnob), CentreY(Osc2MixKnob)));
  ASSERT_TRUE(Xdotool("mousedown 1"));
  ui.IdleFor(5);
  ASSERT_TRUE(Point(CentreX(Osc2MixKnob), CentreY(Osc2MixKnob) - 20));
  ui.IdleUntil([&] { return !ui.Calls().empty(); });
  ASSERT_FALSE(ui.Calls().empty());
  ASSERT_EQ(ui.Calls().front().Kind, TCall::ckGrab);
  Plugin.Free();
  EXPECT_EQ(ui.Calls().back().Kind, TCall::ckRelease) << "the drag's gesture ends with the plug-in";
  EXPECT_NE(ui.Idle(), 0) << "the UI has nothing left to show";
  ASSERT_TRUE(Xdotool("mouseup 1"));
  EXPECT_TRUE(Screen.PointerFree());
  EXPECT_TRUE(Screen.Children(ui.Widget()).empty());
  ui.Close();
  EXPECT_TRUE(Screen.Children(Parent).empty());
}

// Two instances, two UIs: each editor follows its own ports and writes through its own UI,
// and one of them freed leaves the other working.
TEST_F(Lv2Ui, TwoInstancesWithTwoUis) {
  TPlugin& one = Plugin;
  TPlugin two;
  const xcb_window_t first = Screen.Window(0, 0), second = Screen.Window(462, 378);
  Point(10, 760);
  TUi a(one, first), b(two, second);
  ASSERT_TRUE(a.Ok());
  ASSERT_TRUE(b.Ok());
  const std::vector<uint32_t> knobB = Settled(b, 462, 378, Osc2MixKnob);
  const std::vector<uint32_t> knobA = Settled(a, 0, 0, Osc2MixKnob);
  a.PortEvent("osc2_mix_level", 128);
  EXPECT_GT(Differing(Settled(a, 0, 0, Osc2MixKnob), knobA), 20u);
  EXPECT_EQ(Differing(Screen.Pixels(462, 378, Osc2MixKnob), knobB), 0u);

  ASSERT_TRUE(Point(462 + CentreX(Osc2MixKnob), 378 + CentreY(Osc2MixKnob)));
  ASSERT_TRUE(Xdotool("click 5"));
  Settled(b, 462, 378, Osc2MixKnob);
  EXPECT_TRUE(a.Calls().empty());
  ASSERT_EQ(b.Calls().size(), 1u);

  one.Free();
  EXPECT_NE(a.Idle(), 0);
  ASSERT_TRUE(Xdotool("click 5"));
  Settled(b, 462, 378, Osc2MixKnob);
  EXPECT_EQ(b.Calls().size(), 2u);
  a.Close();
  b.Close();
  EXPECT_TRUE(Screen.Children(first).empty());
  EXPECT_TRUE(Screen.Children(second).empty());
}

// One editor per instance: a second UI for it is refused, the first goes on.
TEST_F(Lv2Ui, ASecondUiOfTheSameInstanceIsRefused) {
  TUi& ui = Shown();
  ASSERT_TRUE(ui.Ok());
  TUi other(Plugin, Screen.Window(300, 300));
  EXPECT_FALSE(other.Ok());
  EXPECT_EQ(ui.Idle(), 0);
}

}  // namespace
