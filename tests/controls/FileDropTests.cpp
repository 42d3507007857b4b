// Files dropped from other programs onto controls that take them, on the headless window
// system: the names and the point reach the callback as dropped, whatever bytes the names
// hold; controls that do not take files, and controls freed before the drop is read, get
// nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/QuickControls.h"
#include "os/FileDrop.h"
#include "os/Headless.h"
#include "os/Window.h"
#include "vcl/Forms.h"

namespace {

using namespace controls;
namespace headless = os::headless;

struct TDropped {
  std::vector<std::vector<vcl::String>> Drops;
  std::vector<vcl::TPoint> Points;
};

void Record(void* Data, const std::vector<vcl::String>& Files, vcl::TPoint Point) {
  auto* dropped = static_cast<TDropped*>(Data);
  dropped->Drops.push_back(Files);
  dropped->Points.push_back(Point);
}

// A window of 300 × 200 at (100, 100) holding a control that takes files, 120 × 80 at (20, 30),
// and a plain one beside it.
class FileDrops : public testing::Test {
 protected:
  void SetUp() override {
    if (!headless::SetScreen(headless::DefaultScreen())) GTEST_SKIP() << "needs the headless window system";
    headless::Reset();
    Root = std::make_unique<TQuickCustomControl>(nullptr);
    Root->SetBounds(100, 100, 300, 200);
    Target = new TExtraQuickCustomControl(Root.get());
    Target->SetBounds(20, 30, 120, 80);
    Target->SetParent(Root.get());
    Target->OnDropFiles = Record;
    Target->DropFilesData = &Dropped;
    Target->SetDropFiles(true);
    Plain = new TExtraQuickCustomControl(Root.get());
    Plain->SetBounds(160, 30, 120, 80);
    Plain->SetParent(Root.get());
    Root->HandleNeeded();
    os::ShowWindow(Root->Handle(), os::SW_SHOWNA);
    vcl::Application->ProcessMessages();
  }
  void TearDown() override {
    Root.reset();
    headless::Reset();
  }
  void DropAt(int32_t X, int32_t Y, const std::vector<std::string>& Files) {
    ASSERT_TRUE(headless::MovePointer({100 + X, 100 + Y}));
    ASSERT_TRUE(headless::DropFiles(Files));
    vcl::Application->ProcessMessages();
  }
  std::unique_ptr<TQuickCustomControl> Root;
  TExtraQuickCustomControl* Target = nullptr;
  TExtraQuickCustomControl* Plain = nullptr;
  TDropped Dropped;
};

TEST_F(FileDrops, ReachTheControlThatTakesThemWithTheirNamesAsTheyAre) {
  const std::vector<std::string> names = {
      "/home/user/patch.fxp",
      "/tmp/with\nnewline",              // a name may hold a line break
      "/tmp/\xff\xfe not utf-8",         // or bytes that are no UTF-8
      "/tmp/" + std::string(4000, 'x'),  // or be long
  };
  DropAt(50, 70, names);
  ASSERT_EQ(Dropped.Drops.size(), 1u);
  EXPECT_EQ(Dropped.Drops[0], names);
  EXPECT_EQ(Dropped.Points[0].X, 30);
  EXPECT_EQ(Dropped.Points[0].Y, 40);
}

TEST_F(FileDrops, TenThousandFilesArriveInOneDrop) {
  std::vector<std::string> names;
  for (int i = 0; i < 10000; ++i) names.push_back("/samples/take " + std::to_string(i) + ".wav");
  DropAt(50, 70, names);
  ASSERT_EQ(Dropped.Drops.size(), 1u);
  EXPECT_EQ(Dropped.Drops[0], names);
}

TEST_F(FileDrops, GoNowhereElse) {
  DropAt(200, 70, {"/a"});  // the plain control
  DropAt(10, 10, {"/b"});   // the window itself
  Target->SetDropFiles(false);
  DropAt(50, 70, {"/c"});
  DropAt(50, 70, {});  // nothing dropped
  EXPECT_TRUE(Dropped.Drops.empty());
  Target->SetDropFiles(true);
  DropAt(50, 70, {"/d"});
  ASSERT_EQ(Dropped.Drops.size(), 1u);
  EXPECT_EQ(Dropped.Drops[0], std::vector<vcl::String>{"/d"});
}

TEST_F(FileDrops, AControlFreedBeforeTheDropIsReadGetsNothing) {
  ASSERT_TRUE(headless::MovePointer({150, 170}));
  ASSERT_TRUE(headless::DropFiles({"/gone"}));
  os::MSG message{};
  ASSERT_TRUE(os::PeekMessage(&message, 0, os::WM_DROPFILES, os::WM_DROPFILES, os::PM_NOREMOVE)) << "posted";
  vcl::Free(Target);
  vcl::Application->ProcessMessages();
  EXPECT_TRUE(Dropped.Drops.empty());
  // The drop handle of the freed window reads as nothing.
  EXPECT_EQ(os::DragQueryFileA(static_cast<os::HDROP>(message.wParam), 0xFFFFFFFFu, nullptr, 0), 0u);
}

TEST(FileDropHandles, ReadTheirNamesAsTheShellDoes) {
  if (!headless::SetScreen(headless::DefaultScreen())) GTEST_SKIP() << "needs the headless window system";
  headless::Reset();
  os::WNDCLASS wc{};
  wc.lpfnWndProc = os::DefWindowProc;
  wc.lpszClassName = "DropProbe";
  os::RegisterClass(&wc);
  const os::HWND w =
      os::CreateWindowEx(0, "DropProbe", "", os::WS_POPUP | os::WS_VISIBLE, 10, 10, 100, 100, 0, 0, 0, nullptr);
  ASSERT_NE(w, 0u);
  os::DragAcceptFiles(w, 1);
  headless::MovePointer({30, 40});
  headless::DropFiles({"/one", "/second"});
  os::MSG m{};
  bool got = false;
  while (os::PeekMessage(&m, w, 0, 0, os::PM_REMOVE))
    if (m.message == os::WM_DROPFILES) {
      got = true;
      break;
    }
  ASSERT_TRUE(got);
  const auto drop = static_cast<os::HDROP>(m.wParam);
  EXPECT_EQ(os::DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), 2u);
  EXPECT_EQ(os::DragQueryFileA(drop, 1, nullptr, 0), 7u);
  char small[4];
  EXPECT_EQ(os::DragQueryFileA(drop, 1, small, sizeof small), 3u);
  EXPECT_STREQ(small, "/se");
  EXPECT_EQ(os::DragQueryFileA(drop, 2, small, sizeof small), 0u);
  os::POINT p{};
  EXPECT_TRUE(os::DragQueryPoint(drop, &p));
  EXPECT_EQ(p.x, 20);
  EXPECT_EQ(p.y, 30);
  os::DragFinish(drop);
  EXPECT_EQ(os::DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), 0u);
  os::DestroyWindow(w);
  headless::Reset();
}

}  // namespace
