// Quick menus on a private Xvfb: a button of a form living in another client's window opens
// its menu, which must show above that window at the button, take the pointer and the
// keyboard, run the item xdotool clicks, close on a click outside (letting it through or
// not as the options say), close on Escape, end when the host's window is destroyed, and
// leave no grab behind. Each test is a process with its own server.
#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "XEnvironment.h"
#include "XPeer.h"
#include "controls/MyTransBtn.h"
#include "os/Input.h"
#include "os/Messages.h"
#include "plugin/Modules.h"
#include "vcl/Forms.h"
#include "windows/QuickPopup.h"
#include "windows/WPControl.h"

namespace x11test {
namespace {

using windows::TQuickPopupMenu;

class TModules : public ::testing::Environment {
 public:
  void SetUp() override { kp::StartModules(); }
  void TearDown() override { kp::EndModules(); }
};
const auto* const Modules = ::testing::AddGlobalTestEnvironment(new TModules);

// A form that counts the presses it receives.
class TPressForm : public windows::TPluginSupportForm {
 public:
  using windows::TPluginSupportForm::TPluginSupportForm;
  void Dispatch(vcl::TMessage& Message) override {
    if (Message.Msg == os::WM_LBUTTONDOWN) ++Presses;
    windows::TPluginSupportForm::Dispatch(Message);
  }
  int Presses = 0;
};

class TX11Menus : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Server && !Server->Display().empty()) << (Server ? Server->Why() : "no server");
    ASSERT_TRUE(TXServer::HasProgram("xdotool")) << "xdotool is not installed";
    Peer = xcb_connect(Server->Display().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(Peer), 0);
    Screen = xcb_setup_roots_iterator(xcb_get_setup(Peer)).data;
    Host = xcb_generate_id(Peer);
    const uint32_t values[] = {Screen->black_pixel};
    xcb_create_window(Peer, XCB_COPY_FROM_PARENT, Host, Screen->root, 100, 80, 600, 400, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, Screen->root_visual, XCB_CW_BACK_PIXEL, values);
    xcb_map_window(Peer, Host);
    Sync(Peer);
    Form = vcl::Construct<TPressForm>(vcl::Application);
    Form->SetBounds(0, 0, 600, 400);
    windows::SetHostWindow(Form, Host);
    Button = new controls::TQuickBtn(Form);
    Button->SetParent(Form);
    Button->SetBounds(40, 30, 100, 24);
    Button->SetPopupButton(vcl::mbLeft);
    Button->SetPopupAlign(controls::Popup_Bottom);
    Menu = new TQuickPopupMenu(Form);
    for (const char* caption : {"First", "Second", "Third"}) {
      auto* item = new windows::TQuickMenuItem(Menu);
      item->SetCaption(caption);
      item->OnClick = [this, caption](vcl::TObject*) { Clicked.push_back(caption); };
      Menu->Items()->Add(item);
    }
    Button->SetPopupMenu(Menu);
    Menu->OnPopup = [this](vcl::TObject*) { Opened = true; };
    Settle();
  }
  void TearDown() override {
    vcl::Application->OnIdle = nullptr;
    if (Form) {
      windows::SetHostWindow(Form, 0);
      vcl::Free(Form);
    }
    Settle();
    if (Peer) xcb_disconnect(Peer);
  }

  static void Pump(int WaitMs) {
    pollfd ready{os::EventLoopFd(), POLLIN, 0};
    poll(&ready, 1, WaitMs);
    vcl::Application->ProcessMessages();
  }
  static void Settle() {
    for (int i = 0; i < 20; ++i) Pump(5);
  }
  bool Xdotool(const std::string& Arguments) { return Server->Run("xdotool " + Arguments); }
  std::string At(int32_t X, int32_t Y) { return std::to_string(X) + " " + std::to_string(Y); }

  // Clicks the button, then runs Steps from the menu's idle time, in order: each is called
  // on every idle turn (after a short wait for the display) until it answers true. The menu
  // is closed after the last one; a step that waits too long fails the test.
  void OpenAndRun(std::vector<std::function<bool()>> Steps) {
    size_t next = 0;
    int turns = 0;
    vcl::Application->OnIdle = [&](vcl::TObject*, bool& Done) {
      Done = false;
      if (!TQuickPopupMenu::IsMenuOpen()) return;
      pollfd ready{os::EventLoopFd(), POLLIN, 0};
      poll(&ready, 1, 5);
      if (next < Steps.size() && ++turns < 4000) {
        if (Steps[next]()) {
          ++next;
          turns = 0;
        }
        return;
      }
      EXPECT_EQ(next, Steps.size()) << "step " << next << " waited in vain";
      TQuickPopupMenu::CloseOpenMenu();
    };
    const vcl::TPoint b = Button->ClientToScreen({50, 12});
    ASSERT_TRUE(Xdotool("mousemove " + At(b.X, b.Y) + " click 1"));
    for (int i = 0; i < 4000 && !Opened; ++i) Pump(5);
    EXPECT_TRUE(Opened) << "the menu never opened";
    vcl::Application->OnIdle = nullptr;
  }
  // A step that moves the pointer to a mark and waits until the editor sees it there: what
  // xdotool sent before has been taken in by then.
  std::function<bool()> AllTakenIn(vcl::TPoint Mark) {
    auto sent = std::make_shared<bool>(false);
    return [this, Mark, sent] {
      if (!*sent) *sent = Xdotool("mousemove " + At(Mark.X, Mark.Y));
      os::POINT p{};
      os::GetCursorPos(&p);
      return p.x == Mark.X && p.y == Mark.Y;
    };
  }

  xcb_window_t MenuWindow() const { return FindTopLevel(Peer, Screen->root, "menu"); }
  // Whether another client can grab the pointer (and the keyboard): nobody holds them.
  bool PeerCanGrab() {
    xcb_grab_pointer_reply_t* p =
        xcb_grab_pointer_reply(Peer,
                               xcb_grab_pointer(Peer, 0, Screen->root, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                                                XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
                               nullptr);
    xcb_grab_keyboard_reply_t* k = xcb_grab_keyboard_reply(
        Peer, xcb_grab_keyboard(Peer, 0, Screen->root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    const bool ok = p && p->status == XCB_GRAB_STATUS_SUCCESS && k && k->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(p);
    std::free(k);
    xcb_ungrab_pointer(Peer, XCB_CURRENT_TIME);
    xcb_ungrab_keyboard(Peer, XCB_CURRENT_TIME);
    Sync(Peer);
    return ok;
  }
  vcl::TPoint ItemMiddle(int Index) const {
    const vcl::TRect r = Menu->Window(0)->ItemScreenRect(Index);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }

  xcb_connection_t* Peer = nullptr;
  xcb_screen_t* Screen = nullptr;
  xcb_window_t Host = 0;
  TPressForm* Form = nullptr;
  controls::TQuickBtn* Button = nullptr;
  TQuickPopupMenu* Menu = nullptr;
  std::vector<std::string> Clicked;
  bool Opened = false;
};

TEST_F(TX11Menus, AButtonsMenuShowsAboveTheHostAtTheButtonAndARealClickRunsTheItem) {
  int32_t x = 0, y = 0;
  bool aboveHost = false, overrideRedirect = false, grabbed = true;
  bool stillOpen = false;  // a step after the click runs only while the menu is open
  OpenAndRun({[&] {
                const xcb_window_t w = MenuWindow();
                if (!w) return false;
                xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
                    Peer, xcb_translate_coordinates(Peer, w, Screen->root, 0, 0), nullptr);
                x = origin ? origin->dst_x : -1;
                y = origin ? origin->dst_y : -1;
                std::free(origin);
                xcb_get_window_attributes_reply_t* a =
                    xcb_get_window_attributes_reply(Peer, xcb_get_window_attributes(Peer, w), nullptr);
                overrideRedirect = a && a->override_redirect;
                const bool mapped = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
                std::free(a);
                if (!mapped) return false;
                // The root's children bottom to top: the menu after the host.
                xcb_query_tree_reply_t* tree = xcb_query_tree_reply(Peer, xcb_query_tree(Peer, Screen->root), nullptr);
                int hostAt = -1, menuAt = -1;
                for (int i = 0; tree && i < xcb_query_tree_children_length(tree); ++i) {
                  if (xcb_query_tree_children(tree)[i] == Host) hostAt = i;
                  if (xcb_query_tree_children(tree)[i] == w) menuAt = i;
                }
                std::free(tree);
                aboveHost = menuAt > hostAt && hostAt >= 0;
                grabbed = !PeerCanGrab();
                return true;
              },
              [&] {
                const vcl::TPoint p = ItemMiddle(1);
                Xdotool("mousemove " + At(p.X, p.Y) + " click 1");
                return true;
              },
              AllTakenIn({5, 5}), [&] { return stillOpen = true; }});
  EXPECT_FALSE(stillOpen) << "the click did not close the menu";
  // Below the button's bottom-left corner: the host's window at 100, 80, the button at 40, 30.
  EXPECT_EQ(x, 100 + 40);
  EXPECT_EQ(y, 80 + 30 + 24);
  EXPECT_TRUE(overrideRedirect);
  EXPECT_TRUE(aboveHost);
  EXPECT_TRUE(grabbed) << "the menu holds the pointer and the keyboard";
  Settle();
  EXPECT_EQ(Clicked, (std::vector<std::string>{"Second"}));
  EXPECT_FALSE(TQuickPopupMenu::IsMenuOpen());
  EXPECT_EQ(MenuWindow(), 0u) << "the window is gone";
  EXPECT_TRUE(PeerCanGrab()) << "the grabs are released";
}

TEST_F(TX11Menus, AClickOutsideClosesTheMenuAndGoesThroughUnlessEaten) {
  for (bool eat : {false, true}) {
    Form->Presses = 0;
    Menu->Options = eat ? windows::TQuickPopupOptions{windows::poEatClicks} : windows::TQuickPopupOptions{};
    Opened = false;
    bool stillOpen = false;
    OpenAndRun({[&] {
                  const vcl::TPoint p = Form->ClientToScreen({400, 300});
                  return Xdotool("mousemove " + At(p.X, p.Y) + " click 1");
                },
                AllTakenIn({5, 5}), [&] { return stillOpen = true; }});
    EXPECT_FALSE(stillOpen);
    Settle();
    EXPECT_FALSE(TQuickPopupMenu::IsMenuOpen());
    EXPECT_EQ(Form->Presses, eat ? 0 : 1) << (eat ? "eaten" : "goes through");
    EXPECT_TRUE(Clicked.empty());
    EXPECT_TRUE(PeerCanGrab());
  }
}

TEST_F(TX11Menus, EscapeClosesTheMenuWhereverTheFocusIs) {
  bool stillOpen = false;  // the last step runs only while the menu is open
  OpenAndRun({[&] { return Xdotool("key Escape"); }, AllTakenIn({5, 5}), [&] { return stillOpen = true; }});
  EXPECT_FALSE(stillOpen);
  EXPECT_FALSE(TQuickPopupMenu::IsMenuOpen());
  EXPECT_TRUE(Clicked.empty());
  EXPECT_TRUE(PeerCanGrab());
}

TEST_F(TX11Menus, TheHostDestroyingItsWindowEndsTheMenu) {
  bool stillOpen = false;  // the last step runs only while the menu is open
  OpenAndRun({[&] {
                xcb_destroy_window(Peer, Host);
                Sync(Peer);
                return true;
              },
              // Runs only when the window system knows the window is gone and the menu is
              // still open.
              [&] { return stillOpen = !os::IsWindowOnDisplay(Form->Handle()); }});
  EXPECT_FALSE(stillOpen);
  EXPECT_FALSE(TQuickPopupMenu::IsMenuOpen());
  EXPECT_EQ(MenuWindow(), 0u);
  EXPECT_TRUE(PeerCanGrab());
  windows::SetHostWindow(Form, 0);
}

// The real pointer over the bar of a menu of two columns shown one at a time, under the
// grab: the knob lights from the first motion onto it, the server's grab stays while the bar
// holds the mouse, a click on the second arrow scrolls, and a click outside still closes the
// menu and releases everything.
TEST_F(TX11Menus, TheScrollBarLightsUnderTheRealPointerAndTheGrabStays) {
  Menu->Options = {windows::poSingleColumn};
  for (int i = 0; i < 8; ++i) {
    auto* item = new windows::TQuickMenuItem(Menu);
    item->SetCaption("A longer item " + std::to_string(i));
    if (i == 4) item->Break = vcl::mbBreak;
    Menu->Items()->Add(item);
  }
  windows::TNumBar* bar = nullptr;
  const auto onPart = [&](vcl::TControl* Part) {
    const vcl::TRect r = Part->BoundsRect();
    return bar->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
  };
  bool grabbedOverBar = false, stillOpen = false;
  OpenAndRun({[&] {
                if (!MenuWindow() || !Menu->Window(0)->ScrollBarShown()) return false;
                bar = Menu->Window(0)->ScrollBar;
                const vcl::TPoint p = onPart(bar->Knob());
                return Xdotool("mousemove " + At(p.X, p.Y));
              },
              [&] { return bar->Knob()->Hot(); },
              [&] {
                grabbedOverBar = !PeerCanGrab();
                const vcl::TPoint p = onPart(bar->Arrow(1));
                return Xdotool("mousemove " + At(p.X, p.Y) + " click 1");
              },
              [&] { return bar->Position() > 0 && bar->Arrow(1)->Hot() && !bar->Knob()->Hot(); },
              [&] { return Xdotool("mousemove 5 5 click 1"); }, AllTakenIn({6, 6}), [&] { return stillOpen = true; }});
  EXPECT_TRUE(grabbedOverBar) << "the pointer and the keyboard stay the menu's";
  EXPECT_FALSE(stillOpen) << "the click outside did not close the menu";
  Settle();
  EXPECT_FALSE(TQuickPopupMenu::IsMenuOpen());
  EXPECT_TRUE(Clicked.empty());
  EXPECT_TRUE(PeerCanGrab()) << "the grabs are released";
}

// The menu took the mouse, so the button did not see the pointer come back onto it; once
// the menu is gone (the server's ungrab sends no motion) the button is lit again.
TEST_F(TX11Menus, ClosingTheMenuLightsTheButtonUnderThePointer) {
  const vcl::TPoint onButton = Button->ClientToScreen({50, 12});
  bool coldWhileOpen = false;
  OpenAndRun({AllTakenIn({500, 300}), AllTakenIn(onButton), [&] {
                coldWhileOpen = !Button->Hot();
                return Xdotool("key Escape");
              }});
  Settle();
  EXPECT_FALSE(TQuickPopupMenu::IsMenuOpen());
  EXPECT_TRUE(coldWhileOpen) << "the button was left when the pointer went away";
  EXPECT_TRUE(Button->Hot());
  EXPECT_TRUE(PeerCanGrab());
}

}  // namespace
}  // namespace x11test
