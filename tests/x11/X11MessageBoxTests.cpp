// The X11 backend's message box: a real window, answered with the keys and the mouse.
#include <xcb/xcb.h>

#include <future>
#include <string>

#include "X11Fixture.h"
#include "XPeer.h"

namespace x11test {
namespace {

// Opens the backend's message box on a second thread, plays the user through xdotool from the test
// thread, and compares the value the box returns. Both tests wait until the box is visible before
// they send input, since a key sent sooner would go elsewhere. The table of cases shares one test
// body, which presses keys or clicks the last button. The other test checks that a pointer move
// made over another window while the box is open still arrives afterwards.
constexpr uint32_t MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4, MB_DEFBUTTON2 = 0x100;
constexpr int32_t IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7;
constexpr const char* Caption = "Ternion box";

struct TBoxCase {
  // Becomes the end of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* Name;
  uint32_t Type;
  const char* Keys;  // null: click the last button
  int32_t Answer;
};

class TMessageBox : public TX11Test, public ::testing::WithParamInterface<TBoxCase> {
 protected:
  // The box's window as the peer sees it, with its size.
  uint32_t FindBox(int& Width, int& Height) {
    const uint32_t found = FindTopLevel(Peer, PeerScreen->root, Caption);
    // The reply is the caller's to free. With no box found, Width and Height keep their values and
    // 0 is returned.
    if (xcb_get_geometry_reply_t* geometry =
            found ? xcb_get_geometry_reply(Peer, xcb_get_geometry(Peer, found), nullptr) : nullptr) {
      Width = geometry->width;
      Height = geometry->height;
      std::free(geometry);
    }
    return found;
  }
};

TEST_P(TMessageBox, AnswersAsTheUserChose) {
  const TBoxCase& c = GetParam();
  // The call blocks until the box is answered. Without launch::async it could be deferred until
  // get(), and no box would open for xdotool to find.
  auto answer = std::async(std::launch::async,
                           [&] { return Backend->MessageBox(0, "Save the changes?\nIt matters.", Caption, c.Type); });
  const bool shown =
      FServer.Run(std::string("xdotool search --sync --onlyvisible --name '^") + Caption + "$' >/dev/null");
  if (shown && c.Keys) {
    EXPECT_TRUE(Xdotool(std::string("key ") + c.Keys));
  } else if (shown) {
    int width = 0, height = 0;
    const uint32_t box = FindBox(width, height);
    EXPECT_NE(box, 0u);
    // The buttons are centred at the bottom, 75 × 23 with 8 between, 12 from the edge.
    const int buttons = c.Type == MB_OKCANCEL || c.Type == MB_YESNO ? 2 : c.Type == MB_YESNOCANCEL ? 3 : 1;
    const int row = buttons * 75 + (buttons - 1) * 8;
    // Aims at the middle of the last button. With two buttons the row is 158 wide; in a box 300
    // wide it ends at 229, so x is 192.
    const int x = (width + row) / 2 - 37, y = height - 12 - 11;
    EXPECT_TRUE(Xdotool("mousemove --window " + std::to_string(box) + " " + std::to_string(x) + " " +
                        std::to_string(y) + " click 1"));
  }
  // An unanswered box would block get() for good, so the server is ended first.
  if (answer.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    FServer.Kill();  // ends the box's loop
    ADD_FAILURE() << "the box was not answered";
  }
  EXPECT_TRUE(shown) << "no box appeared";
  EXPECT_EQ(answer.get(), c.Answer);
}

INSTANTIATE_TEST_SUITE_P(Boxes, TMessageBox,
                         ::testing::Values(TBoxCase{"ok_by_enter", MB_OK, "Return", IDOK},
                                           TBoxCase{"ok_by_escape", MB_OK, "Escape", IDOK},
                                           TBoxCase{"cancel_by_escape", MB_OKCANCEL, "Escape", IDCANCEL},
                                           TBoxCase{"default_second", MB_YESNO | MB_DEFBUTTON2, "Return", IDNO},
                                           TBoxCase{"tab_to_second", MB_YESNOCANCEL, "Tab space", IDNO},
                                           TBoxCase{"yes_no_ignores_escape", MB_YESNO, "Escape Return", IDYES},
                                           TBoxCase{"click_cancel", MB_OKCANCEL, nullptr, IDCANCEL}),
                         [](const auto& Case) { return std::string(Case.param.Name); });

TEST_F(TX11Test, EventsOfOtherWindowsWaitForTheBox) {
  const os::TNativeWindow window = ShownWindow({0, 0, 200, 100});
  auto answer = std::async(std::launch::async, [&] { return Backend->MessageBox(window, "Wait", Caption, MB_OK); });
  ASSERT_TRUE(FServer.Run(std::string("xdotool search --sync --onlyvisible --name '^") + Caption + "$' >/dev/null"));
  ASSERT_TRUE(Xdotool("mousemove --sync 50 60"));  // over the window, beside the box
  ASSERT_TRUE(Xdotool("key Return"));
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(answer.get(), IDOK);
  EXPECT_TRUE(WaitFor([&](const os::TBackendEvent& e) {
    return e.Kind == TKind::PointerMove && e.Window == window && e.X == 50 && e.Y == 60;
  })) << "a move made while the box was open was lost";
}

}  // namespace
}  // namespace x11test
