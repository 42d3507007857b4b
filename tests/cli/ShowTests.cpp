// `ternion-host show` on a private X server: its window shows the editor as a snapshot does,
// real pointer input on the editor reaches the host as OnParamChanged with the right value, and
// closing the window as a window manager does ends the command with 0.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <ostream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "XPeer.h"
#include "XServer.h"
#include "host/lib/Host.h"
#include "host/lib/PluginState.h"
#include "host/lib/Score.h"
#include "host/lib/Snapshot.h"

extern char** environ;

namespace {

// The reference picture is taken in this process, on the headless screen.
const bool Headless = (setenv("TERNION_DISPLAY", "headless", 1), true);

constexpr auto Patience = std::chrono::seconds(30);  // against hangs only

// A picture of the settled editor as `snapshot` takes it, with the same settings.
std::vector<uint8_t> Snapshot(const std::vector<std::string>& Settings) {
  static host::TPluginLibrary library;
  if (library.Path().empty() && !library.Load(TERNION_PLUGIN_PATH)) ADD_FAILURE() << library.Error();
  host::THost pluginHost;
  kp::TKestrelPlug* plug = library.Create(&pluginHost, 1);
  if (!plug) return {};
  for (const std::string& text : Settings) {
    std::string name, error;
    int32_t value = 0;
    EXPECT_TRUE(host::ParseSetting(text, name, value, error)) << error;
    plug->ParamAccess(host::FindParam(host::ParamNames(plug), name), value, kp::pfStore | kp::pfUpdateControl);
  }
  host::TPicture picture;
  std::string error;
  EXPECT_TRUE(host::SnapshotEditor(plug, 558, 389, 1300, picture, error)) << error;
  plug->FreePlugin();
  return picture.Rgb;
}

// `ternion-host show` with DISPLAY set to the server; what it prints is collected as it comes.
class TShowCommand {
 public:
  TShowCommand(const std::string& Display, const std::vector<std::string>& Arguments) {
    std::vector<std::string> args{TERNION_HOST_PATH, "show"};
    args.insert(args.end(), Arguments.begin(), Arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env{"DISPLAY=" + Display};
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "TERNION_DISPLAY=", 16) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    if (posix_spawn(&FPid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) FPid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    FReader = std::thread([this, fd = fds[0]] { Read(fd); });
  }
  ~TShowCommand() {
    if (FPid > 0 && !FStatus) {
      kill(FPid, SIGTERM);
      waitpid(FPid, nullptr, 0);
    }
    if (FReader.joinable()) FReader.join();
  }
  TShowCommand(const TShowCommand&) = delete;
  TShowCommand& operator=(const TShowCommand&) = delete;

  bool Started() const { return FPid > 0; }

  // Waits until a line of the output matches; false when the command ended or took too long.
  bool WaitForLine(const std::string& Pattern) {
    const std::regex pattern(Pattern);
    std::unique_lock lock(FLock);
    return FChanged.wait_for(lock, Patience, [&] {
      for (const std::string& line : FLines)
        if (std::regex_search(line, pattern)) return true;
      return FEnded;
    }) && !FEnded;
  }

  // Its exit status, once it has ended (nullopt when it did not end in time).
  std::optional<int> Exit() {
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    while (!FStatus && std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(FPid, &status, WNOHANG) == FPid)
        FStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (FStatus && FReader.joinable()) FReader.join();
    return FStatus;
  }

  std::vector<std::string> Lines() {
    std::lock_guard guard(FLock);
    return FLines;
  }
  std::string Output() {
    std::string all;
    for (const std::string& line : Lines()) all += line + "\n";
    return all;
  }

 private:
  void Read(int Fd) {
    std::string partial;
    char chunk[4096];
    for (ssize_t n; (n = read(Fd, chunk, sizeof chunk)) > 0;) {
      partial.append(chunk, static_cast<size_t>(n));
      std::lock_guard guard(FLock);
      for (size_t end; (end = partial.find('\n')) != std::string::npos; partial.erase(0, end + 1))
        FLines.push_back(partial.substr(0, end));
      FChanged.notify_all();
    }
    close(Fd);
    std::lock_guard guard(FLock);
    FEnded = true;
    FChanged.notify_all();
  }

  pid_t FPid = -1;
  std::optional<int> FStatus;
  std::thread FReader;
  std::mutex FLock;
  std::condition_variable FChanged;
  std::vector<std::string> FLines;
  bool FEnded = false;
};

class Show : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Headless);
    ASSERT_FALSE(FServer.Display().empty()) << FServer.Why();
    ASSERT_TRUE(x11test::TXServer::HasProgram("xdotool")) << "xdotool is not installed";
    FPeer = xcb_connect(FServer.Display().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(FPeer), 0);
    FRoot = xcb_setup_roots_iterator(xcb_get_setup(FPeer)).data->root;
    // The pointer starts in the middle of the screen, where the window would be hovered.
    ASSERT_TRUE(Xdotool("mousemove 1000 700"));
  }
  void TearDown() override {
    Command.reset();
    if (FPeer) xcb_disconnect(FPeer);
  }

  // Starts the command and waits for its window with the editor in it.
  void Start(const std::vector<std::string>& Arguments = {}) {
    Command = std::make_unique<TShowCommand>(FServer.Display(), Arguments);
    ASSERT_TRUE(Command->Started());
    ASSERT_TRUE(Command->WaitForLine("^Showing the editor \\(558 x 389\\)")) << Command->Output();
    Window = x11test::FindTopLevel(FPeer, FRoot, "Ternion");
    ASSERT_NE(Window, 0u) << "no top-level window is called Ternion";
  }

  bool Xdotool(const std::string& Arguments) {
    std::string command = "xdotool " + Arguments;
    const std::string id = std::to_string(Window);
    for (size_t at; (at = command.find("$W")) != std::string::npos;) command.replace(at, 2, id);
    return FServer.Run(command);
  }

  // The window's pixels as the server shows them, three bytes a pixel (red, green, blue).
  std::vector<uint8_t> ReadBack(int Width, int Height) {
    std::vector<uint8_t> rgb;
    for (const uint32_t pixel : x11test::ReadPixels(FPeer, Window, 0, 0, Width, Height))
      for (int shift : {16, 8, 0}) rgb.push_back(static_cast<uint8_t>(pixel >> shift));
    return rgb;
  }

  // Reads the window back until it shows Expected (its intro runs on the real clock).
  bool Shows(const std::vector<uint8_t>& Expected) {
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    while (ReadBack(558, 389) != Expected)
      if (std::chrono::steady_clock::now() >= deadline) return false;
    return true;
  }

  // What a window manager sends when its close button is pressed.
  void AskToClose() {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = Window;
    message.type = x11test::Intern(FPeer, "WM_PROTOCOLS");
    message.data.data32[0] = x11test::Intern(FPeer, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(FPeer, 0, Window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(FPeer);
  }

  void ExpectClosedWith0() {
    AskToClose();
    EXPECT_EQ(Command->Exit(), 0) << Command->Output();
    const std::vector<std::string> lines = Command->Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(std::regex_search(lines.back(), std::regex("^The window was closed; AppIdle came [1-9][0-9]* times")))
        << lines.back();
  }

  // Waits until a top-level window other than the command's own is on the screen.
  bool AnotherWindowShows() {
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    while (std::chrono::steady_clock::now() < deadline) {
      xcb_query_tree_reply_t* tree = xcb_query_tree_reply(FPeer, xcb_query_tree(FPeer, FRoot), nullptr);
      bool found = false;
      for (int i = 0; tree && i < xcb_query_tree_children_length(tree) && !found; ++i) {
        const xcb_window_t child = xcb_query_tree_children(tree)[i];
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(FPeer, xcb_get_window_attributes(FPeer, child), nullptr);
        found = child != Window && a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
      }
      std::free(tree);
      if (found) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  std::unique_ptr<TShowCommand> Command;
  xcb_window_t Window = 0;

 private:
  x11test::TXServer FServer;
  xcb_connection_t* FPeer = nullptr;
  xcb_window_t FRoot = 0;
};

TEST_F(Show, ItsWindowShowsTheEditorAsASnapshotDoesAndClosingItEndsTheCommand) {
  const std::vector<uint8_t> expected = Snapshot({"Osc 2 shape=3"});
  ASSERT_EQ(expected.size(), 3u * 558 * 389);
  ASSERT_NO_FATAL_FAILURE(Start({"--set", "Osc 2 shape=3"}));
  EXPECT_TRUE(Shows(expected)) << "the window never showed the settled editor";
  ExpectClosedWith0();
}

TEST_F(Show, KillingItsConnectionToTheDisplayIsAFailure) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(Xdotool("windowkill $W"));
  EXPECT_EQ(Command->Exit(), 1) << Command->Output();
  EXPECT_NE(Command->Output().find("the connection to the display was lost"), std::string::npos) << Command->Output();
}

// Input on the editor, in window coordinates, and what the host then hears last of the
// parameter (each value on the way is heard too).
struct TGesture {
  const char* Name;
  std::vector<std::string> Arguments;
  std::string Input;
  std::string Heard;  // the last OnParamChanged of the parameter
  std::string Hint;   // a pattern; shapes have no hint text
};
void PrintTo(const TGesture& Gesture, std::ostream* Out) { *Out << Gesture.Name; }

class ShowInput : public Show, public ::testing::WithParamInterface<TGesture> {};

TEST_P(ShowInput, ReachesTheHostAsOnParamChangedWithTheRightValue) {
  const TGesture& gesture = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start(gesture.Arguments));
  ASSERT_TRUE(Xdotool(gesture.Input));
  EXPECT_TRUE(Command->WaitForLine("^" + gesture.Heard + "$")) << Command->Output();
  if (!gesture.Hint.empty()) {
    EXPECT_TRUE(Command->WaitForLine("^OnHintText \"" + gesture.Hint + "\"$")) << Command->Output();
  }
  ExpectClosedWith0();
  const std::string parameter = gesture.Heard.substr(0, gesture.Heard.find(" = "));
  std::string last;
  for (const std::string& line : Command->Lines())
    if (line.rfind(parameter + " = ", 0) == 0) last = line;
  EXPECT_EQ(last, gesture.Heard);
}

// Osc 1 fine pitch: one value a pixel, and a drag from its default leaves the pause at once.
// Osc 2 shape: column 2, row 1 of cells numbered column by column. Osc 2 mix level: a notch is
// 120 × 8 / 16 values.
INSTANTIATE_TEST_SUITE_P(
    Gestures, ShowInput,
    ::testing::Values(
        TGesture{"DragUp50Pixels",
                 {},
                 "mousemove --window $W 400 49 mousedown 1 sleep 0.2 mousemove_relative -- 0 -10 sleep 0.05 "
                 "mousemove_relative -- 0 -15 sleep 0.05 mousemove_relative -- 0 -25 sleep 0.2 mouseup 1",
                 "OnParamChanged 3 Osc 1 fine pitch = 50",
                 "Osc 1 fine pitch: \\+50 cents"},
        TGesture{"ClickOnACell",
                 {},
                 "mousemove --window $W 131 176 sleep 0.2 click 1",
                 "OnParamChanged 8 Osc 2 shape = 5",
                 ""},
        TGesture{"WheelNotchUp",
                 {"--set", "Osc 2 mix level=66"},
                 "mousemove --window $W 522 157 sleep 0.2 click 4",
                 "OnParamChanged 6 Osc 2 mix level = 126",
                 "Osc 2 mix level: 98%"}),
    [](const ::testing::TestParamInfo<TGesture>& Info) { return std::string(Info.param.Name); });

// The host's own entries in the knob menu, reached with the keys the open menu takes:
// "&Reset", "Link to controller…", "Edit events".
TEST_F(Show, TheKnobMenuOffersTheHostsEntriesAndSaysWhichWasPicked) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(Xdotool("mousemove --window $W 522 157 sleep 0.2 click 3"));
  ASSERT_TRUE(Command->WaitForLine("^ParamMenuEntry 6 Osc 2 mix level: entry 4$")) << Command->Output();
  ASSERT_TRUE(AnotherWindowShows()) << "no menu window";
  ASSERT_TRUE(Xdotool("key Down Down Down Return"));
  EXPECT_TRUE(Command->WaitForLine("^ParamMenuPick 6 Osc 2 mix level: entry 1 \"Edit events\"$")) << Command->Output();
  ExpectClosedWith0();
}

}  // namespace
