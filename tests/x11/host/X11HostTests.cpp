// A host of the contract alone on a private Xvfb: it makes its own X window through xcb,
// loads the plug-in with dlopen, creates it with CreatePlugInstance, shows the editor in
// its window with ShowEditor and gives it time with HostIdle from its own loop, as any
// Linux host written from the contract would. It knows nothing of the OS layer, and it
// runs from a folder of its own with no registry variable. Each test is a process with a
// server of its own.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <ostream>
#include <string>
#include <vector>

#include "XPeer.h"
#include "XServer.h"
#include "plugin/KP_PlugClass.h"

namespace {

x11test::TXServer* Server = nullptr;

class TXEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    Server = new x11test::TXServer();
    if (!Server->Display().empty()) setenv("DISPLAY", Server->Display().c_str(), 1);
  }
  void TearDown() override { delete Server; }
};
const auto* const Environment = ::testing::AddGlobalTestEnvironment(new TXEnvironment);

constexpr int32_t kEditorWidth = 558, kEditorHeight = 389;
constexpr int32_t kFinePitch = 3;             // Osc 1 fine pitch
constexpr int32_t kKnobX = 400, kKnobY = 49;  // its middle, with the host window at the screen's top left
// Up from there the pointer crosses the line where it wraps (32 pixels below the screen's
// edge) and stops short of the edge, where the server would hold it.
constexpr int32_t kTravel = 45;

// What the plug-in calls back: only what a host must answer, and a log of the changes.
class TRawHost : public kp::HostObject {
 public:
  TRawHost() {
    for (int i = 0; i < kp::WaveTableCount; ++i) {
      FTables[i].assign(kp::WaveTableLength, 0.0f);
      WaveTables[i] = FTables[i].data();
    }
  }
  virtual ~TRawHost() = default;
  intptr_t KP_STDCALL HostDispatch(int32_t, int32_t ID, int32_t, intptr_t) override {
    Commands.push_back(ID);
    return ID == kp::hcQueryHostText ? reinterpret_cast<intptr_t>("x11 host") : 0;
  }
  void KP_STDCALL OnParamChanged(int32_t, int32_t Index, int32_t Value) override {
    if (Index == kFinePitch) FinePitch.push_back(Value);
  }
  void KP_STDCALL OnHintText(int32_t, const char*) override {}
#define X11HOST_UNUSED(n) \
  void KP_STDCALL UnusedSlot##n() override { ADD_FAILURE() << "the plug-in called host slot " << n; }
  KP_HOST_UNUSED_SLOTS(X11HOST_UNUSED)
#undef X11HOST_UNUSED
  void KP_STDCALL ComputeLRGains(float* Left, float* Right, float, float Volume) override { *Left = *Right = Volume; }

  std::vector<int32_t> Commands;
  std::vector<int32_t> FinePitch;  // the values OnParamChanged gave, in order

 private:
  std::vector<float> FTables[kp::WaveTableCount];
};

// How the host gives the editor time: a poll loop on the descriptor the plug-in names, or
// HostIdle 30 times a second.
enum class TPump { Fast, ThirtyHertz };

class X11Host : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Server && !Server->Display().empty()) << (Server ? Server->Why() : "no server");
    ASSERT_TRUE(x11test::TXServer::HasProgram("xdotool")) << "xdotool is not installed";
    X = xcb_connect(Server->Display().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(X), 0);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(X)).data;
    Window = xcb_generate_id(X);
    const uint32_t values[] = {0x00FF00FF, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(X, XCB_COPY_FROM_PARENT, Window, screen->root, 0, 0, kEditorWidth, kEditorHeight, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                      values);
    xcb_map_window(X, Window);
    xcb_flush(X);

    FLibrary = dlopen(TERNION_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(FLibrary, nullptr) << dlerror();
    using TCreate = kp::TKestrelPlug* KP_STDCALL (*)(kp::HostObject*, int32_t);
    const auto create = reinterpret_cast<TCreate>(dlsym(FLibrary, "CreatePlugInstance"));
    ASSERT_NE(create, nullptr);
    Plug = create(&Host, 7);
    ASSERT_NE(Plug, nullptr);
  }

  void TearDown() override {
    if (Plug) {
      Plug->HostCommand(kp::pcShowEditor, 0, 0);  // before the parent goes
      Plug->FreePlugin();
    }
    if (X) {
      EXPECT_EQ(xcb_connection_has_error(X), 0) << "the host's own connection broke";
      xcb_destroy_window(X, Window);
      xcb_disconnect(X);
    }
    if (FLibrary) dlclose(FLibrary);
  }

  // One turn of the host's loop.
  void Turn(TPump Pump) {
    if (Pump == TPump::Fast) {
      kp::EventLoopInfo loop{-1, -1};
      ASSERT_EQ(Plug->HostCommand(kp::pcQueryEventLoop, 0, reinterpret_cast<intptr_t>(&loop)), 1);
      pollfd ready{loop.Fd, POLLIN, 0};
      poll(&ready, 1, loop.TimeoutMs < 0 || loop.TimeoutMs > 20 ? 20 : loop.TimeoutMs);
    } else {
      usleep(1000000 / 30);
    }
    Plug->HostIdle();
    while (xcb_generic_event_t* event = xcb_poll_for_event(X)) std::free(event);
  }

  // Turns the loop until Done or the time is up.
  bool RunUntil(TPump Pump, const std::function<bool()>& Done, int TimeoutMs = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    while (!Done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      Turn(Pump);
    }
    return true;
  }

  // The editor's own X window: the parent's only child.
  uint32_t EditorWindow() {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(X, xcb_query_tree(X, Window), nullptr);
    const uint32_t child = tree && xcb_query_tree_children_length(tree) == 1 ? xcb_query_tree_children(tree)[0] : 0;
    std::free(tree);
    return child;
  }

  // The parent's pixels as the server shows them (its children included), 0x00RRGGBB.
  std::vector<uint32_t> Shown() {
    std::vector<uint32_t> pixels = x11test::ReadPixels(X, Window, 0, 0, kEditorWidth, kEditorHeight);
    if (pixels.size() != static_cast<size_t>(kEditorWidth) * kEditorHeight) return {};
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    return pixels;
  }

  // The editor's picture as the plug-in draws it (EditorSnapshot), top-down, 0x00RRGGBB.
  std::vector<uint32_t> Snapshot() {
    std::vector<uint8_t> rows(3u * kEditorWidth * kEditorHeight);
    kp::SnapshotRecord record{rows.data(), kEditorWidth, kEditorHeight, 0, 0, 0};
    Plug->HostCommand(kp::pcEditorSnapshot, 0, reinterpret_cast<intptr_t>(&record));
    std::vector<uint32_t> pixels;
    if (record.WidthWritten != kEditorWidth || record.HeightWritten != kEditorHeight) return pixels;
    for (int32_t y = 0; y < kEditorHeight; ++y)
      for (int32_t x = 0; x < kEditorWidth; ++x) {
        const uint8_t* p = rows.data() + 3 * static_cast<size_t>((kEditorHeight - 1 - y) * kEditorWidth + x);
        pixels.push_back(static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0]);
      }
    return pixels;
  }

  // Whether the server shows the editor's own picture: every pixel within a few levels
  // (the face is dithered anew at each paint).
  bool ShowsItsPicture() {
    const std::vector<uint32_t> shown = Shown(), drawn = Snapshot();
    if (shown.empty() || shown.size() != drawn.size()) return false;
    for (size_t i = 0; i < shown.size(); ++i)
      for (const int shift : {16, 8, 0})
        if (std::abs(static_cast<int>(shown[i] >> shift & 0xFF) - static_cast<int>(drawn[i] >> shift & 0xFF)) > 8)
          return false;
    return true;
  }

  // Shows the editor; true once its intro has ended and the server shows its picture.
  bool ShowEditor() {
    Plug->HostCommand(kp::pcShowEditor, 0, static_cast<intptr_t>(Window));
    return RunUntil(
        TPump::ThirtyHertz, [&] { return ShowsItsPicture(); }, 20000);
  }

  // Runs xdotool while the loop turns; true when it ended well.
  bool Xdotool(TPump Pump, const std::string& Arguments) {
    std::future<bool> done = std::async(std::launch::async, [&] { return Server->Run("xdotool " + Arguments); });
    RunUntil(
        Pump, [&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20000);
    return done.get();
  }

  // A drag up from the knob's middle, one pixel per move with Pause seconds between
  // moves; answers the last value the host was told.
  int32_t Drag(TPump Pump, const std::string& Pause) {
    Host.FinePitch.clear();
    // Appended piece by piece: GCC 12's optimiser misreads `"text" + std::string&&` as an
    // overlapping copy.
    std::string command = "mousemove ";
    command += std::to_string(kKnobX) + " " + std::to_string(kKnobY) + " mousedown 1 sleep 0.1";
    for (int32_t i = 0; i < kTravel; ++i) {
      command += " mousemove_relative -- 0 -1";
      if (!Pause.empty()) command += " sleep " + Pause;
    }
    command += " sleep 0.1 mouseup 1";
    EXPECT_TRUE(Xdotool(Pump, command));
    // The last changes on their way.
    const auto quiet = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    RunUntil(Pump, [&] { return std::chrono::steady_clock::now() >= quiet; });
    return Host.FinePitch.empty() ? 0 : Host.FinePitch.back();
  }

  TRawHost Host;
  kp::TKestrelPlug* Plug = nullptr;
  xcb_connection_t* X = nullptr;  // the host's own connection
  uint32_t Window = 0;

 private:
  void* FLibrary = nullptr;
};

TEST_F(X11Host, TheEditorPaintsInsideTheHostsWindowRunByHostIdleAlone) {
  ASSERT_TRUE(ShowEditor()) << "the server never showed the editor's picture";
  const uint32_t editor = EditorWindow();
  ASSERT_NE(editor, 0u) << "the editor's window is a child of the host's";
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(X, xcb_get_geometry(X, editor), nullptr);
  ASSERT_NE(geometry, nullptr);
  EXPECT_EQ(geometry->x, 0);
  EXPECT_EQ(geometry->y, 0);
  EXPECT_EQ(geometry->width, kEditorWidth) << "the host reads the editor's size from its window";
  EXPECT_EQ(geometry->height, kEditorHeight);
  std::free(geometry);

  const std::vector<uint32_t> shown = Shown();
  ASSERT_FALSE(shown.empty());
  const auto grey = [&](int32_t Column, int32_t Row) {
    const uint32_t p = shown[static_cast<size_t>(Row * kEditorWidth + Column)];
    return (p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF);
  };
  EXPECT_LT(grey(300, 378), grey(300, 188)) << "the dark band below the face";
  int32_t idles = 0;
  for (const int32_t id : Host.Commands) idles += id == kp::hcAppIdle;
  EXPECT_GT(idles, 10) << "HostIdle runs the application's idle, which tells the host";
  // Told nothing of where they are, the plug-in found the font and signal libraries its
  // registry file names (the folder it lies in).
  const std::string folder =
      std::string(TERNION_PLUGIN_PATH).substr(0, std::string(TERNION_PLUGIN_PATH).rfind('/') + 1);
  for (const char* library : {"VedodArevIzori.so", "viv_udar2.so"}) {
    void* loaded = dlopen((folder + library).c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(loaded, nullptr) << library;
    if (loaded) dlclose(loaded);
  }
}

// The same drag of Osc 1 fine pitch 45 pixels up, under a loop that polls the descriptor
// and under one that calls HostIdle 30 times a second: the hidden pointer wraps at the
// top of the screen on the way (a warp), with moves queued between the turns.
struct TDragCase {
  const char* Name;
  const char* Pause;  // between moves, for xdotool's sleep; empty: none
};
// Test logs name the case rather than dump its bytes.
void PrintTo(const TDragCase& Case, std::ostream* Out) { *Out << Case.Name; }
class X11HostDrags : public X11Host, public ::testing::WithParamInterface<TDragCase> {};

TEST_P(X11HostDrags, ReachOnParamChangedAsAFastPumpGivesThem) {
  ASSERT_TRUE(ShowEditor());
  const int32_t fast = Drag(TPump::Fast, GetParam().Pause);
  EXPECT_EQ(fast, kTravel) << "one value per pixel";
  Plug->ParamAccess(kFinePitch, 0, kp::pfStore | kp::pfUpdateControl);
  const int32_t slow = Drag(TPump::ThirtyHertz, GetParam().Pause);
  EXPECT_EQ(slow, fast);
  EXPECT_LE(Host.FinePitch.size(), 20u) << "the moves one turn finds are one change";
  // The host runs on: its window and connection are as they were.
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(X, xcb_get_geometry(X, Window), nullptr);
  EXPECT_NE(geometry, nullptr);
  std::free(geometry);
}
INSTANTIATE_TEST_SUITE_P(Moves, X11HostDrags,
                         ::testing::Values(TDragCase{"AllAtOnce", ""}, TDragCase{"Paced", "0.005"}),
                         [](const auto& Case) { return std::string(Case.param.Name); });

}  // namespace
