// The editor's services as a host sees them through the contract alone: hints of two
// editors reaching their own hosts, the knob context menu opened with the right button and
// driven with MenuNavigation from the host's idle turns (which the menu's own loop keeps
// giving), its "&Reset" and the host's entries, and navigation that comes when no menu is open.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/lib/GuiLoop.h"
#include "host/lib/Host.h"
#include "os/Headless.h"
#include "os/Messages.h"
#include "os/Window.h"
#include "tests/contract/PluginLibrary.h"

namespace {

namespace headless = os::headless;

// Before anything asks the OS layer for its display.
const bool Headless = (setenv("TERNION_DISPLAY", "headless", 1), true);

using contract_test::Library;

constexpr int32_t EditorWidth = 558, EditorHeight = 389;
// Osc 2 mix level (0..128, default 64) and the Osc 2 panning knob, at their places in the design.
constexpr int32_t MixParam = 6;
constexpr int32_t MixKnobX = 487 + 35, MixKnobY = 122 + 35;
constexpr int32_t PanKnobX = 436 + 28, PanKnobY = 129 + 28;
// Navigation codes of the host: a step (value +1 forward, −1 backward), Enter, Escape.
constexpr int32_t NavStep = 0, NavEnter = 10, NavEscape = 11;

// Menu navigation played one code per idle turn while a menu is open; it keeps the menu's
// loop awake and its clock going, and closes the menu when the script has ended without
// closing it. The idle turns go to the host of the oldest instance; the navigation reaches
// the process's open menu through any instance.
struct TNavigationScript {
  std::vector<std::pair<int32_t, intptr_t>> Codes;
  std::vector<intptr_t> Answers;  // of MenuNavigation, in order
  int32_t Openings = 0;
  bool LeftOpen = false;
  size_t Step = 0;
  os::HWND Wake = 0;  // a window of the host, to post to

  void Turn(kp::TKestrelPlug* Plug) {
    // Only an open menu answers a known code.
    if (Plug->HostCommand(kp::pcMenuNavigation, 42, 0) == 0) {
      Step = 0;
      return;
    }
    if (Step == 0) ++Openings;
    headless::Step(16);
    os::PostMessage(Wake, os::WM_NULL, 0, 0);
    if (Step < Codes.size()) {
      Answers.push_back(Plug->HostCommand(kp::pcMenuNavigation, Codes[Step].first, Codes[Step].second));
    } else if (Step > Codes.size() + 20) {
      LeftOpen = true;
      Plug->HostCommand(kp::pcMenuNavigation, NavEscape, 1);
    }
    ++Step;
  }
};

class KnobMenuContract : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Headless);
    if (!headless::SetScreen(headless::DefaultScreen())) GTEST_SKIP() << "needs the headless window system";
    headless::UseSteppedClock(true);
    for (int i = 0; i < 2; ++i) {
      Plugs[i] = Library().Create(&Hosts[i], 10 + i);
      ASSERT_NE(Plugs[i], nullptr);
      Hosts[i].OnAppIdle = [this, i] { Script.Turn(Plugs[i]); };
      H[i] = &Hosts[i];
      Windows[i] = std::make_unique<host::THostWindow>("host", EditorWidth, EditorHeight, false);
      os::MoveWindow(Windows[i]->Handle(), 20 + 600 * i, 20, EditorWidth, EditorHeight, 1);  // side by side
    }
  }
  void TearDown() override {
    for (int i = 0; i < 2; ++i) {
      if (Plugs[i]) Plugs[i]->FreePlugin();
      Windows[i].reset();
    }
    headless::Reset();
  }

  void Show(int I) {
    ASSERT_EQ(Plugs[I]->HostCommand(kp::pcShowEditor, 0, static_cast<intptr_t>(Windows[I]->Handle())), 0);
    Idle(I, 6);  // the intro ends
  }
  void Hide(int I) { ASSERT_EQ(Plugs[I]->HostCommand(kp::pcShowEditor, 0, 0), 0); }
  void Idle(int I, int Rounds = 1) {
    for (int r = 0; r < Rounds; ++r) {
      headless::Step(200);
      Plugs[I]->HostIdle();
    }
  }
  // Points at a place of editor I's design.
  void PointAt(int I, int32_t X, int32_t Y) {
    const os::HWND editor = contract_test::EditorHandleOf(Plugs[I]);
    os::RECT client{};
    ASSERT_TRUE(os::GetClientRect(editor, &client));
    const double scale = client.right / static_cast<double>(EditorWidth);
    os::POINT p{static_cast<int32_t>(X * scale), static_cast<int32_t>(Y * scale)};
    ASSERT_TRUE(os::ClientToScreen(editor, &p));
    headless::MovePointer(p);
    Idle(I);
  }
  // A right click on the Osc 2 mix level knob of editor I; the menu's loop runs the host's script.
  void RightClickTheMixKnob(int I, std::vector<std::pair<int32_t, intptr_t>> Codes) {
    PointAt(I, MixKnobX, MixKnobY);
    Script = {};
    Script.Codes = std::move(Codes);
    Script.Wake = Windows[0]->Handle();
    H[I]->ClearCalls();
    headless::Press(3);
    Idle(I);
    headless::Release(3);
    Idle(I, 2);
    EXPECT_EQ(Script.Openings, 1);
    EXPECT_FALSE(Script.LeftOpen) << "the script did not close the menu";
  }
  // The host calls that matter here, in order, as short texts (hints left out: the menu's
  // items and the controls under the pointer show theirs as the menu opens and closes).
  static std::vector<std::string> Heard(const host::THost& Host) {
    std::vector<std::string> out;
    for (const host::THostCall& c : Host.Calls()) {
      const std::string args = std::to_string(c.Index) + "," + std::to_string(c.Value);
      if (c.Slot == "OnParamChanged") out.push_back("OnParamChanged " + args);
      if (c.Slot == "HostDispatch" && c.ID == kp::hcParamMenuEntry) out.push_back("ParamMenuEntry " + args);
      if (c.Slot == "HostDispatch" && c.ID == kp::hcParamMenuPick) out.push_back("ParamMenuPick " + args);
    }
    return out;
  }
  std::string LastHint(int I) const {
    const std::vector<std::string> hints = Hosts[I].HintTexts();
    return hints.empty() ? "<none>" : hints.back();
  }

  TNavigationScript Script;
  host::THost Hosts[2];
  host::THost* H[2] = {};  // the host of each plug-in
  kp::TKestrelPlug* Plugs[2] = {};
  std::unique_ptr<host::THostWindow> Windows[2];
};

using Strings = std::vector<std::string>;

TEST_F(KnobMenuContract, HintsOfTwoEditorsReachTheirOwnHostsWhileAnyEditorIsOpen) {
  Show(0);
  Show(1);
  Hosts[0].ClearCalls();
  PointAt(1, MixKnobX, MixKnobY);
  EXPECT_EQ(LastHint(1), "Osc 2 mix level: 0%");
  EXPECT_TRUE(Hosts[0].HintTexts().empty()) << "the second editor's control speaks through the second instance";

  Hide(0);
  Hosts[1].ClearCalls();
  PointAt(1, PanKnobX, PanKnobY);
  EXPECT_EQ(LastHint(1), "Osc 2 panning: Centered") << "the tracking goes on for the editor still open";

  Hide(1);
  Hosts[1].ClearCalls();
  PointAt(1, MixKnobX, MixKnobY);
  headless::Step(200);
  Plugs[1]->HostIdle();
  EXPECT_TRUE(Hosts[1].HintTexts().empty()) << "no tracking once no editor is open";
}

TEST_F(KnobMenuContract, ResetOnOsc2MixLevelGives64ToTheHostAndThePlugIn) {
  Show(0);
  Plugs[0]->ParamAccess(MixParam, 100, kp::pfStore | kp::pfUpdateControl);
  RightClickTheMixKnob(0, {{NavStep, 1}, {NavEnter, 1}});
  EXPECT_EQ(Script.Answers, (std::vector<intptr_t>{1, 1}));
  EXPECT_EQ(Heard(Hosts[0]), (Strings{"ParamMenuEntry 6,0", "OnParamChanged 6,64"})) << "the host supplies nothing";
  EXPECT_EQ(LastHint(0), "Osc 2 mix level: 50%");
  EXPECT_EQ(Plugs[0]->ParamAccess(MixParam, 0, kp::pfFetch), 64);
}

TEST_F(KnobMenuContract, APickOfTheSecondOfThreeHostEntriesGoesBackWithItsNumber) {
  Hosts[0].SetMenuEntries(MixParam, {{"Link to controller...", 0}, {"Edit events", 2}, {"Init song", 1}});
  Show(0);
  Plugs[0]->ParamAccess(MixParam, 100, kp::pfStore | kp::pfUpdateControl);
  // Reset (the separator is hidden), the first and the second entry; the disabled third is
  // passed over: six steps come back round to the second entry.
  RightClickTheMixKnob(
      0, {{NavStep, 1}, {NavStep, 1}, {NavStep, 1}, {NavStep, 1}, {NavStep, 1}, {NavStep, 1}, {NavEnter, 1}});
  EXPECT_EQ(Heard(Hosts[0]), (Strings{"ParamMenuEntry 6,0", "ParamMenuEntry 6,1", "ParamMenuEntry 6,2",
                                      "ParamMenuEntry 6,3", "ParamMenuPick 6,1"}));
  EXPECT_EQ(Plugs[0]->ParamAccess(MixParam, 0, kp::pfFetch), 100) << "nothing else happened";
}

TEST_F(KnobMenuContract, TheSecondEditorsOpeningReplacesTheFirstsEntries) {
  Hosts[0].SetMenuEntries(MixParam, {{"First's", 0}, {"First's too", 0}});
  Hosts[1].SetMenuEntries(MixParam, {{"Second's", 0}});
  Show(0);
  Show(1);
  RightClickTheMixKnob(0, {{NavEscape, 1}});
  Hosts[0].ClearCalls();
  // Backwards from the end: the second's entry, then Reset; were the first's entries still
  // there, the second step would reach one of them.
  RightClickTheMixKnob(1, {{NavStep, -1}, {NavStep, -1}, {NavEnter, 1}});
  EXPECT_EQ(Heard(Hosts[1]), (Strings{"ParamMenuEntry 6,0", "ParamMenuEntry 6,1", "OnParamChanged 6,64"}));
  EXPECT_TRUE(Heard(Hosts[0]).empty()) << ::testing::PrintToString(Heard(Hosts[0]));
}

TEST_F(KnobMenuContract, AHostThatNeverEndsItsEntriesGetsAMenuWithTheFirstThousand) {
  struct TEndlessHost : host::THost {
    intptr_t KP_STDCALL HostDispatch(int32_t Tag, int32_t ID, int32_t Index, intptr_t Value) override {
      const intptr_t answer = THost::HostDispatch(Tag, ID, Index, Value);
      return ID == kp::hcParamMenuEntry ? reinterpret_cast<intptr_t>(&Entry) : answer;
    }
    kp::MenuEntryRecord Entry{nullptr, 0};  // a null caption, shown empty
  };
  TEndlessHost host;
  Plugs[0]->FreePlugin();
  Plugs[0] = Library().Create(&host, 3);
  ASSERT_NE(Plugs[0], nullptr);
  host.OnAppIdle = [this] { Script.Turn(Plugs[0]); };
  H[0] = &host;
  Show(0);
  RightClickTheMixKnob(0, {{NavStep, -1}, {NavEnter, 1}});
  const Strings heard = Heard(host);
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.size(), 1001u);
  EXPECT_EQ(heard.back(), "ParamMenuPick 6,999") << "the last entry of the menu";
  Plugs[0]->FreePlugin();  // before its host goes
  Plugs[0] = nullptr;
}

// Navigation with no menu open, and codes no menu knows, change nothing and answer 0.
TEST_F(KnobMenuContract, NavigationWithoutAMenuOrWithUnknownCodesAnswers0) {
  Show(0);
  for (const int32_t code : {0, 1, 3, 7, 10, 11, 13, 14, 40, 41, 42, 43, 2, 1000, -1})
    for (const intptr_t value : {intptr_t{1}, intptr_t{-1}, intptr_t{0}})
      EXPECT_EQ(Plugs[0]->HostCommand(kp::pcMenuNavigation, code, value), 0) << code << "," << value;
  Plugs[0]->ParamAccess(MixParam, 100, kp::pfStore | kp::pfUpdateControl);
  // Unknown codes inside a menu answer 0; the known ones answer 1, their condition met or not.
  RightClickTheMixKnob(0, {{2, 1}, {1000, 1}, {-1, 1}, {NavEnter, 0}, {NavStep, 0}, {NavStep, 1}, {NavEnter, 1}});
  EXPECT_EQ(Script.Answers, (std::vector<intptr_t>{0, 0, 0, 1, 1, 1, 1}));
  EXPECT_EQ(Plugs[0]->ParamAccess(MixParam, 0, kp::pfFetch), 64) << "only the last two reset the knob";
}

}  // namespace
