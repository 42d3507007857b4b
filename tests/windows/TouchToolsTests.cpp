// The touch engine on the headless backend: contacts grouped per control, the owner,
// delivered and unchanged bits, a control freed during a touch, missing touch functions,
// and a contact the backend delivers as WM_TOUCH.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "os/Headless.h"
#include "os/Input.h"
#include "tests/os/WindowFixture.h"
#include "vcl/Forms.h"
#include "windows/QuickDispMetrics.h"
#include "windows/TouchTools.h"

namespace {

using namespace windows;
using os::TOUCHEVENTF_DOWN;
using os::TOUCHEVENTF_INRANGE;
using os::TOUCHEVENTF_MOVE;
using os::TOUCHEVENTF_PRIMARY;
using os::TOUCHEVENTF_UP;

// What a control saw in one DoTouch.
struct TSeen {
  vcl::TControl* Control;
  // Copies, because the engine's group exists only while DoTouch runs.
  std::vector<TTouchRecord> Group;
};
std::vector<TSeen> Seen;

class TTouchKnob : public vcl::TGraphicControl {
 public:
  using vcl::TGraphicControl::TGraphicControl;
  // The group is recorded before the callback runs, since the callback may free controls and so
  // change the engine's list.
  void DoTouch() override {
    TSeen s{this, {}};
    for (int32_t i = 0; i < TouchEngine->CurrentCount(); ++i) s.Group.push_back(*TouchEngine->CurrentTouch(i));
    Seen.push_back(s);
    if (OnTouched) OnTouched();
  }
  std::function<void()> OnTouched;
};

// Inputs handed out by handle in place of the system's.
std::map<os::HTOUCHINPUT, std::vector<os::TOUCHINPUT>> Inputs;
int Closed = 0;
// Fails for a handle that is unknown or already closed and for a wrong structure size. It copies
// no more than Count entries, so the size of Out is the caller's promise.
os::BOOL FakeInfo(os::HTOUCHINPUT Handle, os::UINT Count, os::TOUCHINPUT* Out, int32_t Size) {
  const auto it = Inputs.find(Handle);
  if (it == Inputs.end() || Size != static_cast<int32_t>(sizeof(os::TOUCHINPUT))) return 0;
  for (os::UINT i = 0; i < Count && i < it->second.size(); ++i) Out[i] = it->second[i];
  return 1;
}
// Erasing the entry makes a second close of the same handle return 0, while Closed still counts
// each call.
os::BOOL FakeClose(os::HTOUCHINPUT Handle) {
  ++Closed;
  return Inputs.erase(Handle) ? 1 : 0;
}

// One contact: screen position in pixels (with a fraction), flags, contact area in pixels.
struct TContact {
  uint32_t Id;
  uint32_t Flags;
  double X, Y;
  double Width = 0, Height = 0;
};

class TouchEngineTest : public ::testing::Test {
 protected:
  // The engine and TouchFunctions are process-wide. The functions are saved as a whole and two of
  // them replaced, so the inputs built by Send are read instead of the system's.
  void SetUp() override {
    ASSERT_TRUE(wstest::kHeadless && os::IsHeadless());
    os::headless::Reset();
    ASSERT_NE(TouchEngine, nullptr) << "made at start-up";
    FSaved = TouchFunctions;
    TouchFunctions.GetTouchInputInfo = FakeInfo;
    TouchFunctions.CloseTouchInputHandle = FakeClose;
    Seen.clear();
    Inputs.clear();
    Closed = 0;
    Form = std::make_unique<vcl::TForm>(nullptr);
    Form->SetBorderStyle(vcl::bsNone);
    // Without a border the controls' positions simply add to the form's: the knob starts at 110,
    // 210 on the screen and the other control at 200, 210.
    Form->SetBounds(100, 200, 300, 100);
    Knob = Add(10, 10);
    Other = Add(100, 10);
    Form->Show();
  }
  // The form goes first, while the engine still has the replaced functions; its end also clears
  // the engine's list of contacts.
  void TearDown() override {
    Form.reset();
    TouchFunctions = FSaved;
    os::headless::Reset();
  }

  // The form is both owner and parent, so it frees the control unless a test deletes it earlier.
  TTouchKnob* Add(int32_t Left, int32_t Top) {
    auto* k = new TTouchKnob(Form.get());
    k->SetBounds(Left, Top, 40, 40);
    k->SetParent(Form.get());
    return k;
  }

  // A screen point inside a control, in pixels.
  static double ScreenX(vcl::TControl* C, double X) { return C->ClientToScreen({0, 0}).X + X; }
  static double ScreenY(vcl::TControl* C, double Y) { return C->ClientToScreen({0, 0}).Y + Y; }

  // Builds one WM_TOUCH and hands it straight to the engine, without the message queue. Each
  // message gets a new handle and each contact a later time.
  void Send(const std::vector<TContact>& Contacts) {
    const os::HTOUCHINPUT handle = ++FNext;
    std::vector<os::TOUCHINPUT>& in = Inputs[handle];
    for (const TContact& c : Contacts) {
      os::TOUCHINPUT t{};
      // Touch positions are in hundredths of a pixel, so 20.25 travels as 2025 and keeps its
      // fraction.
      t.x = static_cast<os::LONG>(std::lround(c.X * 100)), t.y = static_cast<os::LONG>(std::lround(c.Y * 100));
      t.dwID = c.Id;
      t.dwFlags = c.Flags;
      t.dwTime = ++FTime;
      // The contact size counts only when the mask says so; without a width both fields stay 0 and
      // the record shows −1.
      if (c.Width > 0) {
        t.dwMask = os::TOUCHINPUTMASKF_CONTACTAREA;
        t.cxContact = static_cast<os::DWORD>(c.Width * 100), t.cyContact = static_cast<os::DWORD>(c.Height * 100);
      }
      in.push_back(t);
    }
    TouchEngine->HandleTouchMessage(Form.get(), {os::WM_TOUCH, Contacts.size(), static_cast<os::LPARAM>(handle), 0});
  }
  TContact On(vcl::TControl* C, uint32_t Id, uint32_t Flags, double X, double Y) const {
    return {Id, Flags, ScreenX(C, X), ScreenY(C, Y)};
  }

  std::unique_ptr<vcl::TForm> Form;
  TTouchKnob* Knob = nullptr;
  TTouchKnob* Other = nullptr;

 private:
  TTouchFunctions FSaved;
  os::HTOUCHINPUT FNext = 0x100;
  uint32_t FTime = 1000;
};

constexpr uint32_t kDown = TOUCHEVENTF_DOWN | TOUCHEVENTF_INRANGE | TOUCHEVENTF_PRIMARY;
constexpr uint32_t kMove = TOUCHEVENTF_MOVE | TOUCHEVENTF_INRANGE | TOUCHEVENTF_PRIMARY;
constexpr uint32_t kUp = TOUCHEVENTF_UP | TOUCHEVENTF_PRIMARY;

// The control that got the down keeps the contact. The other control lies 90 pixels to the right,
// so 5 on it is 95 in the knob's own coordinates.
TEST_F(TouchEngineTest, AContactThatMovesOffItsKnobKeepsDeliveringToItUntilItGoesUp) {
  Send({On(Knob, 7, kDown, 20.25, 15.5)});
  ASSERT_EQ(Seen.size(), 1u);
  // Copied, because Seen grows with the next message and a reference into it could be left
  // dangling.
  TTouchRecord down = Seen[0].Group.at(0);
  EXPECT_EQ(Seen[0].Control, Knob);
  EXPECT_TRUE(down.IsOwner());
  EXPECT_TRUE(down.IsDown());
  EXPECT_FLOAT_EQ(down.X, 20.25f);
  EXPECT_FLOAT_EQ(down.Y, 15.5f);
  EXPECT_EQ(down.ContactWidth, -1.0f);
  for (const int32_t slot : down.Slots) EXPECT_EQ(slot, -1);
  EXPECT_FALSE(down.Flags & tfDelivered);
  // Onto the other knob: still this knob's, in this knob's coordinates.
  Send({On(Other, 7, kMove, 5, 5)});
  ASSERT_EQ(Seen.size(), 2u);
  EXPECT_EQ(Seen[1].Control, Knob);
  const TTouchRecord moved = Seen[1].Group.at(0);
  EXPECT_FALSE(moved.IsDown());
  EXPECT_TRUE(moved.IsOwner());
  EXPECT_TRUE(moved.Flags & TOUCHEVENTF_MOVE);
  EXPECT_FLOAT_EQ(moved.X, 95.0f);
  float dx = 0, dy = 0;
  TTouchRecord marked = down;
  marked.MarkDown();
  EXPECT_EQ(marked.StartX, down.X);
  EXPECT_EQ(marked.DownTime, down.Time);
  EXPECT_EQ(marked.DownTimeCopy, down.Time);
  // Stands in for the next event of the marked record. The start that MarkDown stored stays, so
  // Displacement measures 95 − 20.25 = 74.75 pixels and divides by the true factor.
  marked.X = moved.X, marked.Y = moved.Y, marked.Flags = moved.Flags;
  ASSERT_TRUE(marked.Displacement(dx, dy));
  EXPECT_FLOAT_EQ(dx, (95.0f - 20.25f) / MainMetrics->TrueFactor);
  EXPECT_FLOAT_EQ(dy, (5.0f - 15.5f) / MainMetrics->TrueFactor);
  Send({On(Other, 7, kUp, 5, 5)});
  ASSERT_EQ(Seen.size(), 3u);
  EXPECT_EQ(Seen[2].Control, Knob);
  EXPECT_TRUE(Seen[2].Group.at(0).IsUp());
  EXPECT_EQ(TouchEngine->Count(), 0);  // up events leave the list
  // One close for each of the three messages, whatever became of their contacts.
  EXPECT_EQ(Closed, 3);
}

TEST_F(TouchEngineTest, TwoFingersOnOneControlAreOneGroupWithOneOwner) {
  Send({On(Knob, 1, kDown, 5, 5),
        {2, TOUCHEVENTF_DOWN | TOUCHEVENTF_INRANGE, ScreenX(Knob, 30), ScreenY(Knob, 30), 8, 6}});
  ASSERT_EQ(Seen.size(), 1u);
  ASSERT_EQ(Seen[0].Group.size(), 2u);
  EXPECT_TRUE(Seen[0].Group[0].IsOwner());
  EXPECT_FALSE(Seen[0].Group[1].IsOwner());
  EXPECT_EQ(Seen[0].Group[1].ContactWidth, 8.0f);
  EXPECT_EQ(Seen[0].Group[1].ContactHeight, 6.0f);
  // A finger on a control without contacts starts the list; the knob, with nothing new, is
  // not called again, and its two records stay together.
  Send({On(Other, 3, kDown, 1, 1)});
  ASSERT_EQ(Seen.size(), 2u);
  EXPECT_EQ(Seen[1].Control, Other);
  ASSERT_EQ(Seen[1].Group.size(), 1u);
  EXPECT_TRUE(Seen[1].Group[0].IsOwner());
  ASSERT_EQ(TouchEngine->Count(), 3);
  EXPECT_EQ(TouchEngine->Records(0)->Control, Other);
  EXPECT_EQ(TouchEngine->Records(1)->Control, Knob);
  EXPECT_EQ(TouchEngine->Records(2)->Control, Knob);
  // Only the second finger is sent, yet the group still holds both. The first is marked
  // tfUnchanged, so a control can tell which contact caused the call.
  Send({On(Knob, 2, TOUCHEVENTF_MOVE | TOUCHEVENTF_INRANGE, 31, 30)});
  ASSERT_EQ(Seen.size(), 3u);
  EXPECT_EQ(Seen[2].Control, Knob);
  ASSERT_EQ(Seen[2].Group.size(), 2u);
  EXPECT_TRUE(Seen[2].Group[0].Flags & tfUnchanged);
  EXPECT_FALSE(Seen[2].Group[1].Flags & tfUnchanged);
  // Outside DoTouch there is no group.
  EXPECT_EQ(TouchEngine->CurrentCount(), 0);
  EXPECT_EQ(TouchEngine->CurrentTouch(0), nullptr);
}

// The rows run in order on one contact and each is compared with the state the row before left.
// Half a pixel is a change, a down turning into a move is not, and an up is delivered even at the
// same place.
TEST_F(TouchEngineTest, AnInputWithoutChangeDoesNotCallDoTouch) {
  struct {
    TContact Next;
    bool Delivered;
  } const cases[] = {
      {On(Knob, 4, kMove, 10, 10), false},   // as the down, now a move: nothing new
      {On(Knob, 4, kMove, 10.5, 10), true},  // half a pixel
      {On(Knob, 4, kMove, 10.5, 10), false},
      {On(Knob, 4, kMove | TOUCHEVENTF_UP, 10.5, 10), true},
  };
  Send({On(Knob, 4, kDown, 10, 10)});
  for (const auto& c : cases) {
    const size_t before = Seen.size();
    Send({c.Next});
    EXPECT_EQ(Seen.size() - before, c.Delivered ? 1u : 0u) << c.Next.X;
  }
}

// The two events must not be merged: the move would overwrite the down, and the control would
// never see the contact begin.
TEST_F(TouchEngineTest, TwoEventsOfOneContactInOneMessageAreDeliveredApart) {
  Send({On(Knob, 5, kDown, 10, 10), On(Knob, 5, kMove, 12, 10)});
  ASSERT_EQ(Seen.size(), 2u);
  EXPECT_TRUE(Seen[0].Group.at(0).IsDown());
  EXPECT_FALSE(Seen[1].Group.at(0).IsDown());
  EXPECT_FLOAT_EQ(Seen[1].Group.at(0).X, 12.0f);
  EXPECT_TRUE(Seen[1].Group.at(0).IsOwner());
}

TEST_F(TouchEngineTest, AControlFreedDuringATouchIsForgotten) {
  // Worked out while the knob still exists, as On asks the control for its place on the screen.
  const TContact onKnob = On(Knob, 1, kMove, 6, 6);
  Send({On(Knob, 1, kDown, 5, 5), On(Other, 2, kDown, 5, 5)});
  ASSERT_EQ(TouchEngine->Count(), 2);
  ASSERT_EQ(TouchEngine->Records(0)->Control, Other);  // the later control went in front
  // The knob goes while the other control's group is delivered, before its own turn.
  Other->OnTouched = [&] {
    delete Knob;
    Knob = nullptr;
  };
  Seen.clear();
  Send({onKnob, On(Other, 2, kMove, 6, 6)});
  ASSERT_EQ(Seen.size(), 1u);
  EXPECT_EQ(Seen[0].Control, Other);
  ASSERT_EQ(TouchEngine->Count(), 1);
  EXPECT_EQ(TouchEngine->Records(0)->Control, Other);
  Other->OnTouched = nullptr;
  TContact lost = onKnob;
  // Moved by a pixel so that the input counts as a change; otherwise the missing call could be due
  // to an unchanged contact.
  lost.X += 1;
  Send({lost});  // the lost contact goes nowhere
  lost.Flags = kUp;
  Send({lost});
  EXPECT_EQ(Seen.size(), 1u);
  EXPECT_EQ(TouchEngine->Count(), 1);
  // The window going clears the list.
  Form.reset();
  EXPECT_EQ(TouchEngine->Count(), 0);
  EXPECT_EQ(TouchEngine->Window(), nullptr);
}

// A contact in range but not down is delivered once, has no owner and is not kept. A control
// without csGestures gets no call at all, and its contact does not stay in the list either.
TEST_F(TouchEngineTest, HoveringContactsAndControlsThatDoNotTakeTouchAreDroppedAfterDelivery) {
  Send({On(Knob, 9, TOUCHEVENTF_INRANGE, 5, 5)});
  ASSERT_EQ(Seen.size(), 1u);
  EXPECT_FALSE(Seen[0].Group.at(0).IsOwner());
  EXPECT_EQ(TouchEngine->Count(), 0);
  Other->ControlStyle.Exclude(vcl::csGestures);
  Send({On(Other, 8, kDown, 5, 5)});
  EXPECT_EQ(Seen.size(), 1u);
  EXPECT_EQ(TouchEngine->Count(), 0);
}

TEST_F(TouchEngineTest, MissingTouchFunctionsOnlyCloseTheMessage) {
  // Static, so that the lambda can reach it without a capture.
  static os::FARPROC (*const saved)(const char*, const char*) = SystemFunctionLookup;
  SystemFunctionLookup = [](const char* Library, const char* Name) -> os::FARPROC {
    return std::string(Name) == "GetTouchInputInfo" ? nullptr : saved(Library, Name);
  };
  DetectTouch();
  SystemFunctionLookup = saved;
  EXPECT_EQ(TouchFunctions.GetTouchInputInfo, nullptr);
  EXPECT_NE(TouchFunctions.CloseTouchInputHandle, nullptr);
  EXPECT_EQ(TouchFunctions.RegisterTouchWindow, nullptr);  // only with all the others
  // DetectTouch has filled the table anew and overwritten the replaced functions, so the counting
  // close has to be put back before Send.
  TouchFunctions.CloseTouchInputHandle = FakeClose;
  Send({On(Knob, 1, kDown, 5, 5)});
  EXPECT_TRUE(Seen.empty());
  EXPECT_EQ(Closed, 1);
  DetectTouch();
  EXPECT_NE(TouchFunctions.RegisterTouchWindow, nullptr);
}

// The backend's own WM_TOUCH: a registered window, a contact down and up.
TEST_F(TouchEngineTest, AContactFromTheBackendReachesTheControl) {
  os::headless::TScreen screen = os::headless::DefaultScreen();
  screen.Touch = true;
  ASSERT_TRUE(os::headless::SetScreen(screen));
  // Comes after the screen with touch is set. It also puts the backend's functions back in place
  // of the replaced ones, which know only the handles made by Send.
  DetectTouch();
  ASSERT_TRUE(TouchFunctions.RegisterTouchWindow(Form->Handle(), 0));
  Form->OnTouch = nullptr;
  // The backend takes hundredths of a pixel as well, so the half pixel of 12.5 has to come back in
  // the record.
  int32_t x = static_cast<int32_t>(ScreenX(Knob, 12.5) * 100), y = static_cast<int32_t>(ScreenY(Knob, 8) * 100);
  ASSERT_TRUE(os::headless::Touch(11, kDown, x, y));
  os::MSG m{};
  bool got = false;
  // WM_TOUCH is picked out and given to the engine directly, while other messages go their normal
  // way. The flag got keeps the test from passing when no touch message came.
  while (os::PeekMessage(&m, 0, 0, 0, os::PM_REMOVE)) {
    if (m.message != os::WM_TOUCH) {
      os::DispatchMessage(&m);
      continue;
    }
    got = true;
    TouchEngine->HandleTouchMessage(Form.get(), {m.message, m.wParam, m.lParam, 0});
  }
  ASSERT_TRUE(got);
  ASSERT_EQ(Seen.size(), 1u);
  EXPECT_EQ(Seen[0].Control, Knob);
  EXPECT_FLOAT_EQ(Seen[0].Group.at(0).X, 12.5f);
  EXPECT_FLOAT_EQ(Seen[0].Group.at(0).Y, 8.0f);
}

}  // namespace
