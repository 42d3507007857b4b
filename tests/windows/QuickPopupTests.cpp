// The quick popup menus on the headless window system: the properties at three scales, the
// layout, keys, the mouse, the submenu timer on the stepped clock, clicks outside, host
// navigation, the choice arriving after the menu closed, the fade-out, and bad input.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "os/Headless.h"
#include "os/Input.h"
#include "os/Messages.h"
#include "vcl/Forms.h"
#include "windows/QuickDispMetrics.h"
#include "windows/QuickPopup.h"
#include "windows/QuickTimers.h"

namespace {

using namespace windows;
namespace headless = os::headless;
using vcl::TMenuItem;
using vcl::TPoint;
using vcl::TRect;

// A menu driven from the loop's idle time: each idle turn runs the next step; once the
// steps are done the menu is closed, so that no test can hang.
class QuickMenus : public testing::Test {
 protected:
  void SetUp() override {
    if (!headless::SetScreen(headless::DefaultScreen())) GTEST_SKIP() << "needs the headless window system";
    headless::Reset();
    headless::UseSteppedClock(true);
    StartQuickPopup();
    SavedLevel = AnimationLevel;
    Menu = new TQuickPopupMenu(nullptr);
    vcl::Application->OnIdle = [this](vcl::TObject*, bool& Done) {
      Done = false;
      if (!TQuickPopupMenu::IsMenuOpen()) return;
      if (Next < Steps.size()) {
        ++Next;
        Steps[Next - 1]();
        return;
      }
      RanOut = true;
      TQuickPopupMenu::CloseOpenMenu();
    };
  }
  void TearDown() override {
    vcl::Application->OnIdle = nullptr;
    delete Menu;
    Pump();
    SetAnimationLevel(SavedLevel);
    if (QuickMenuProp()) QuickMenuProp()->ApplyScale(PopupMetrics->Factor);
    EXPECT_EQ(LiveMenuWindows(), 0) << "no window outlives its menu";
    EXPECT_EQ(headless::Grab(), 0u) << "the pointer is released";
    EXPECT_EQ(headless::KeyboardGrab(), 0u) << "the keyboard is released";
    headless::Reset();
  }

  TMenuItem* Add(const std::string& Caption, TMenuItem* Parent = nullptr) {
    auto* item = new TQuickMenuItem(Menu);
    item->SetCaption(Caption);
    (Parent ? Parent : Menu->Items())->Add(item);
    return item;
  }
  TMenuItem* AddClick(const std::string& Caption) {
    TMenuItem* item = Add(Caption);
    item->OnClick = [this, Caption](vcl::TObject*) { Clicked.push_back(Caption); };
    return item;
  }
  void Run(std::vector<std::function<void()>> S, TPoint At = {300, 200}) {
    Steps = std::move(S);
    Next = 0;
    Menu->Popup(At.X, At.Y);
  }
  static void Pump() { vcl::Application->ProcessMessages(); }
  static void Key(uint32_t VK) {
    headless::KeyDown(VK);
    headless::KeyUp(VK);
  }
  TQuickPopupMenuWindow* W(int I = 0) const { return Menu->WindowCount() > I ? Menu->Window(I) : nullptr; }
  // The middle of an item of an open window, on the screen.
  TPoint Middle(int Window, int Index) const {
    const TRect r = Menu->Window(Window)->ItemScreenRect(Index);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  static void MoveTo(TPoint P) { headless::MovePointer({P.X, P.Y}); }
  static void Click(uint32_t Button = 1) {
    headless::Press(Button);
    headless::Release(Button);
  }

  TQuickPopupMenu* Menu = nullptr;
  std::vector<std::function<void()>> Steps;
  size_t Next = 0;
  bool RanOut = false;
  std::vector<std::string> Clicked;
  int32_t SavedLevel = 0;
};

TEST_F(QuickMenus, OpensAtThePointAndTheChosenItemsClickArrivesAfterTheMenuClosed) {
  AddClick("&Open");
  AddClick("&Save");
  bool openWhileClicked = true;
  Menu->Items()->Items(1)->OnClick = [&](vcl::TObject*) {
    openWhileClicked = TQuickPopupMenu::IsMenuOpen();
    Clicked.push_back("Save");
  };
  TRect bounds;
  Run({[&] { bounds = W()->BoundsRect(); }, [&] { Key(os::VK_DOWN); }, [&] { Key(os::VK_DOWN); },
       [&] { EXPECT_EQ(W()->CurrentIndex(), 1); }, [&] { Key(os::VK_RETURN); }});
  EXPECT_FALSE(RanOut);
  EXPECT_EQ(bounds.Left, 300);
  EXPECT_EQ(bounds.Top, 200);
  EXPECT_TRUE(Clicked.empty()) << "the click comes through the menu commands, after the loop";
  Pump();
  EXPECT_EQ(Clicked, (std::vector<std::string>{"Save"}));
  EXPECT_FALSE(openWhileClicked);
}

}  // namespace
