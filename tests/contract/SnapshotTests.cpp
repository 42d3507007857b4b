// Editor snapshots as a host takes them, and the editor run by the host's idle calls:
// through the exported function and the slots only, with the editor shown in a host
// window of the headless window system.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "host/lib/GuiLoop.h"
#include "host/lib/Host.h"
#include "tests/contract/PluginLibrary.h"
#include "host/lib/Snapshot.h"
#include "os/Headless.h"
#include "os/Input.h"
#include "os/Messages.h"
#include "os/Time.h"

namespace {

namespace headless = os::headless;

// Before anything asks the OS layer for its display.
const bool Headless = (setenv("TERNION_DISPLAY", "headless", 1), true);

using contract_test::Library;

constexpr uint8_t Untouched = 0xA5;
constexpr int32_t Sentinel = 0x5A5A5A5A;

class Snapshot : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Headless);
    if (!headless::SetScreen(headless::DefaultScreen())) GTEST_SKIP() << "needs the headless window system";
    headless::UseSteppedClock(true);
    Plug = Library().Create(&Host, 3);
    ASSERT_NE(Plug, nullptr);
  }
  void TearDown() override {
    if (Plug) Plug->FreePlugin();
    Window.reset();
    headless::Reset();
  }

  void Show() {
    Window = std::make_unique<host::THostWindow>("host", 558, 389, false);
    ASSERT_NE(Window->Handle(), 0u);
    Plug->HostCommand(kp::pcShowEditor, 0, static_cast<intptr_t>(Window->Handle()));
    // A few frames of the intro run; the tests compare what the window shows with what a
    // snapshot paints, not with the designed look.
    for (int i = 0; i < 6; ++i) {
      headless::Step(200);
      os::PumpPending();
    }
  }
  // EditorSnapshot into a buffer of MaxWidth × MaxHeight filled with Untouched.
  kp::SnapshotRecord Take(int32_t MaxWidth, int32_t MaxHeight, int32_t WidthWritten = 0) {
    Buffer.assign(3 * static_cast<size_t>(MaxWidth) * static_cast<size_t>(MaxHeight), Untouched);
    kp::SnapshotRecord record{Buffer.data(), MaxWidth, MaxHeight, Sentinel, WidthWritten, Sentinel};
    EXPECT_EQ(Plug->HostCommand(kp::pcEditorSnapshot, 0, reinterpret_cast<intptr_t>(&record)), 0);
    return record;
  }
  bool BufferUntouched() const {
    for (uint8_t b : Buffer)
      if (b != Untouched) return false;
    return true;
  }
  // The pixels presented for the editor: its own window's or, when it paints into its
  // host's, those of the host window.
  bool Presented(headless::TPixels& Shown) const {
    return headless::Presented(EditorHandle(), Shown) || headless::Presented(Window->Handle(), Shown);
  }
  os::HWND EditorHandle() const { return contract_test::EditorHandleOf(Plug); }

  host::THost Host;
  kp::TKestrelPlug* Plug = nullptr;
  std::unique_ptr<host::THostWindow> Window;
  std::vector<uint8_t> Buffer;
};

TEST_F(Snapshot, BeforeTheEditorWasShownLeavesTheRecordAlone) {
  const kp::SnapshotRecord record = Take(600, 400);
  EXPECT_EQ(record.WidthWritten, 0);
  EXPECT_EQ(record.HeightWritten, Sentinel);
  EXPECT_EQ(record.Unused, Sentinel);
  EXPECT_TRUE(BufferUntouched());
}

TEST_F(Snapshot, AWrittenWidthLeavesTheRecordAlone) {
  Show();
  const kp::SnapshotRecord record = Take(600, 400, 1);
  EXPECT_EQ(record.WidthWritten, 1);
  EXPECT_EQ(record.HeightWritten, Sentinel);
  EXPECT_TRUE(BufferUntouched());
}

// The buffer is the picture of the editor's window, bottom row first, blue, green, red.
TEST_F(Snapshot, PaintsTheEditorBottomUpAsItsWindowShowsIt) {
  Show();
  headless::TPixels shown;
  ASSERT_TRUE(Presented(shown));
  ASSERT_EQ(shown.Width, 558);
  ASSERT_EQ(shown.Height, 389);
  const kp::SnapshotRecord record = Take(600, 400);
  ASSERT_EQ(record.WidthWritten, 558);
  ASSERT_EQ(record.HeightWritten, 389);
  EXPECT_EQ(record.Unused, Sentinel);
  int32_t differing = 0;
  for (int32_t y = 0; y < 389; ++y)
    for (int32_t x = 0; x < 558; ++x) {
      const uint8_t* p = Buffer.data() + 3 * (static_cast<size_t>(388 - y) * 558 + static_cast<size_t>(x));
      const uint32_t pixel = shown.At(x, y);
      differing += p[0] != (pixel & 0xFF) || p[1] != (pixel >> 8 & 0xFF) || p[2] != (pixel >> 16 & 0xFF);
    }
  EXPECT_EQ(differing, 0);
  // Rows follow each other without padding: the bytes beyond w × h × 3 stay.
  EXPECT_EQ(Buffer[3 * 558 * 389], Untouched);
  // The bottom band is darker than the face above it.
  const uint8_t* band = Buffer.data() + 3 * (10 * 558 + 300);
  const uint8_t* face = Buffer.data() + 3 * (200 * 558 + 300);
  EXPECT_LT(band[0] + band[1] + band[2], face[0] + face[1] + face[2]);
}

TEST_F(Snapshot, AScreenSmallerThanTheEditorTakesItsTopLeftCorner) {
  Show();
  const kp::SnapshotRecord record = Take(100, 50);
  ASSERT_EQ(record.WidthWritten, 100);
  ASSERT_EQ(record.HeightWritten, 50);
  headless::TPixels shown;
  ASSERT_TRUE(Presented(shown));
  for (int32_t y : {0, 49})
    for (int32_t x : {0, 57, 99}) {
      const uint8_t* p = Buffer.data() + 3 * (static_cast<size_t>(49 - y) * 100 + static_cast<size_t>(x));
      EXPECT_EQ(p[2], shown.At(x, y) >> 16 & 0xFF) << x << ", " << y;
    }
}

TEST_F(Snapshot, TheHostLibraryTurnsItIntoATopDownPicture) {
  host::TPicture picture;
  std::string error;
  EXPECT_FALSE(host::TakeSnapshot(Plug, 600, 400, picture, error)) << "nothing shown yet";
  EXPECT_NE(error.find("no snapshot"), std::string::npos) << error;
  ASSERT_TRUE(host::SnapshotEditor(Plug, 558, 389, 0, picture, error)) << error;
  EXPECT_EQ(picture.Width, 558);
  EXPECT_EQ(picture.Height, 389);
  ASSERT_EQ(picture.Rgb.size(), 3u * 558 * 389);
  // Top left: the dark strip left of the oscillator labels; bottom left: the dark band.
  const uint8_t* top = picture.Rgb.data() + 3 * (5 * 558 + 1);
  const uint8_t* face = picture.Rgb.data() + 3 * (200 * 558 + 300);
  EXPECT_LT(top[0] + top[1] + top[2], face[0] + face[1] + face[2]);
}

// A GUI thread kept busy, as on a loaded core, runs fewer frames in a second of the system's
// clock, and the intro advances one frame period per frame that runs: the picture is still the
// settled editor, the same as one taken long after the intro, and not its first frame.
void WINAPI Busy(os::HWND, os::UINT, uintptr_t, os::DWORD) {
  std::this_thread::sleep_for(std::chrono::milliseconds(70));
}

TEST_F(Snapshot, TheHostLibrarysPictureIsTheSettledEditorWhateverTheLoad) {
  headless::UseSteppedClock(false);  // the system's clock, as the command starts on it
  // The intro runs once per editor: each picture is of a new one.
  const auto pictureOfANewEditor = [](int32_t SettleMs) {
    host::THost itsHost;
    kp::TKestrelPlug* plug = Library().Create(&itsHost, 4);
    host::TPicture picture;
    std::string error;
    EXPECT_TRUE(plug && host::SnapshotEditor(plug, 558, 389, SettleMs, picture, error)) << error;
    if (plug) plug->FreePlugin();
    return picture.Rgb;
  };
  const std::vector<uint8_t> settled = pictureOfANewEditor(2500);
  ASSERT_EQ(settled.size(), 3u * 558 * 389);
  EXPECT_FALSE(pictureOfANewEditor(0) == settled) << "the intro's first frame";
  const uintptr_t busy = os::SetTimer(0, 0, 100, Busy);
  const std::vector<uint8_t> loaded = pictureOfANewEditor(1300);
  os::KillTimer(0, busy);
  EXPECT_TRUE(loaded == settled);
}

// The host library keeps its window hidden while the intro runs, so no frame of it is painted:
// its picture is still the one an editor ends on whose every frame was painted and shown.
TEST_F(Snapshot, TheHostLibrarysPictureIsThatOfAnIntroPaintedFrameByFrame) {
  Window = std::make_unique<host::THostWindow>("host", 558, 389, false);
  Plug->HostCommand(kp::pcShowEditor, 0, static_cast<intptr_t>(Window->Handle()));
  headless::TPixels first, shown;
  Plug->HostIdle();
  ASSERT_TRUE(Presented(first));
  for (int i = 0; i < 80; ++i) {  // a frame period each: every frame is painted
    headless::Step(16);
    Plug->HostIdle();
  }
  ASSERT_TRUE(Presented(shown));
  EXPECT_FALSE(shown.Data == first.Data) << "the intro ran";
  const kp::SnapshotRecord record = Take(558, 389);
  ASSERT_EQ(record.WidthWritten, 558);
  const host::TPicture painted = host::PictureFromSnapshot(Buffer, 558, 389);

  host::THost itsHost;
  kp::TKestrelPlug* plug = Library().Create(&itsHost, 4);
  ASSERT_NE(plug, nullptr);
  host::TPicture picture;
  std::string error;
  EXPECT_TRUE(host::SnapshotEditor(plug, 558, 389, 1300, picture, error)) << error;
  plug->FreePlugin();
  EXPECT_TRUE(picture.Rgb == painted.Rgb);
}

// A host that gives the plug-in nothing but HostIdle on its GUI thread gets a painted editor,
// and hears of the application's idle time.
TEST_F(Snapshot, HostIdleAloneRunsTheEditor) {
  Window = std::make_unique<host::THostWindow>("host", 558, 389, false);
  Plug->HostCommand(kp::pcShowEditor, 0, static_cast<intptr_t>(Window->Handle()));
  Host.ClearCalls();
  for (int i = 0; i < 6; ++i) {
    headless::Step(200);
    Plug->HostIdle();
  }
  headless::TPixels shown;
  ASSERT_TRUE(Presented(shown));
  ASSERT_EQ(shown.Width, 558);
  EXPECT_LT(shown.At(300, 378) & 0xFF, shown.At(300, 188) & 0xFF) << "the dark band below the face";
  int32_t idles = 0;
  for (const host::THostCall& call : Host.CallsOf("HostDispatch")) idles += call.ID == kp::hcAppIdle;
  EXPECT_GE(idles, 6);
}

TEST_F(Snapshot, TheEventLoopQuerySaysWhenWorkWaits) {
  EXPECT_EQ(Plug->HostCommand(kp::pcQueryEventLoop, 0, 0), 0) << "no record";
  kp::EventLoopInfo info{-2, -2};
  ASSERT_EQ(Plug->HostCommand(kp::pcQueryEventLoop, 0, reinterpret_cast<intptr_t>(&info)), 1);
  EXPECT_GE(info.Fd, 0);
  Window = std::make_unique<host::THostWindow>("host", 558, 389, false);
  Plug->HostCommand(kp::pcShowEditor, 0, static_cast<intptr_t>(Window->Handle()));
  Plug->HostCommand(kp::pcQueryEventLoop, 0, reinterpret_cast<intptr_t>(&info));
  EXPECT_EQ(info.TimeoutMs, 0) << "the new editor waits to be painted";
  Plug->HostIdle();
  Plug->HostCommand(kp::pcQueryEventLoop, 0, reinterpret_cast<intptr_t>(&info));
  EXPECT_NE(info.TimeoutMs, 0) << "painted: nothing waits until a timer or the descriptor says so";
}

// A drag of Osc 1 fine pitch 50 pixels up with the editor at the top of the screen, so
// that the hidden pointer wraps on the way (a warp). HostIdle runs at 30 Hz after every
// Batch moves; Busy more moves arrive while the editor handles each one, as when the user
// goes on moving: they are made before the warp and read after it.
struct TPumpCase {
  const char* Name;
  int32_t Batch, Busy;
};
class EditorDrags : public Snapshot, public testing::WithParamInterface<TPumpCase> {
 protected:
  static constexpr int32_t kTravel = 50;
  static constexpr os::POINT kStart{400, 49};  // the knob's middle
  void Move() {
    if (Made >= kTravel) return;
    ++Made;
    headless::MovePointerBy(0, -1);
  }
  static os::LRESULT WINAPI WhileHandled(int32_t Code, os::WPARAM WParam, os::LPARAM LParam) {
    if (Code == os::HC_ACTION && WParam == os::WM_MOUSEMOVE && Current->Made < kTravel) {
      for (int32_t i = 0; i < Current->GetParam().Busy; ++i) Current->Move();
      ++Current->Batches;
    }
    return os::CallNextHookEx(Current->Hook, Code, WParam, LParam);
  }
  void Idle(uint32_t Milliseconds = 33) {
    headless::Step(Milliseconds);
    Plug->HostIdle();
  }
  int32_t Made = 0;
  int32_t Batches = 0;  // of moves made at once
  os::HHOOK Hook = 0;
  static EditorDrags* Current;
};
EditorDrags* EditorDrags::Current = nullptr;

TEST_P(EditorDrags, ASlowPumpChangesNothingADragDoes) {
  const TPumpCase& c = GetParam();
  const uint32_t parent = headless::CreateForeignWindow({0, 0, 558, 389});
  Plug->HostCommand(kp::pcShowEditor, 0, static_cast<intptr_t>(parent));
  for (int i = 0; i < 6; ++i) Idle(200);  // the intro ends
  headless::MovePointer(kStart);
  Idle();
  headless::Press(1);
  Idle();
  Host.ClearCalls();
  Current = this;
  Hook = os::SetWindowsHookEx(os::WH_MOUSE, WhileHandled, 0, 0);
  while (Made < kTravel) {
    for (int32_t i = 0; i < c.Batch; ++i) Move();
    ++Batches;
    Idle();
  }
  os::UnhookWindowsHookEx(Hook);
  os::POINT pointer{};
  os::GetCursorPos(&pointer);
  EXPECT_GT(pointer.y, kStart.y) << "the pointer went up and was warped to the bottom";
  headless::Release(1);
  Idle();
  std::vector<int32_t> values;
  for (const host::THostCall& call : Host.CallsOf("OnParamChanged"))
    if (call.Index == 3) values.push_back(static_cast<int32_t>(call.Value));
  ASSERT_FALSE(values.empty());
  EXPECT_EQ(values.back(), 50) << "one value per pixel";
  EXPECT_LE(values.size(), static_cast<size_t>(Batches)) << "the moves read at once are one change";
  Plug->HostCommand(kp::pcShowEditor, 0, 0);
  headless::DestroyForeignWindow(parent);
}
INSTANTIATE_TEST_SUITE_P(Rates, EditorDrags,
                         testing::Values(TPumpCase{"EveryMove", 1, 0}, TPumpCase{"EveryFifthMove", 5, 0},
                                         TPumpCase{"AllMovesAtOnce", 50, 0}, TPumpCase{"MovesWhileBusy", 2, 3},
                                         TPumpCase{"SlowAndBusy", 10, 4}),
                         [](const testing::TestParamInfo<TPumpCase>& I) { return std::string(I.param.Name); });

}  // namespace
