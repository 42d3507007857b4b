// The mouse on the editor as a host shows it: through the exported function and the slots,
// the editor in a host window of the headless window system, the host giving it time with
// HostIdle only. The host keeps the keyboard, so the editor sees no key event: the modifier
// keys come with the pointer's events, as a display reports them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/lib/GuiLoop.h"
#include "host/lib/Host.h"
#include "tests/contract/PluginLibrary.h"
#include "os/Headless.h"
#include "os/Window.h"

namespace {

namespace headless = os::headless;

// Before anything asks the OS layer for its display.
const bool Headless = (setenv("TERNION_DISPLAY", "headless", 1), true);

using contract_test::Library;

// The Osc 2 mix level knob (parameter 6: 0..128, default 64, a pause at the default,
// MoveSpeed 8) at its place in the editor's design.
constexpr int32_t MixParam = 6;
constexpr int32_t MixKnobX = 487 + 35, MixKnobY = 122 + 35;
constexpr int32_t EditorWidth = 558, EditorHeight = 389;

class EditorInput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Headless);
    if (!headless::SetScreen(headless::DefaultScreen())) GTEST_SKIP() << "needs the headless window system";
    headless::UseSteppedClock(true);
    Plug = Library().Create(&Host, 4);
    ASSERT_NE(Plug, nullptr);
    Window = std::make_unique<host::THostWindow>("host", EditorWidth, EditorHeight, false);
    ASSERT_EQ(Plug->HostCommand(kp::pcShowEditor, 0, static_cast<intptr_t>(Window->Handle())), 0);
    Idle(6);  // the intro ends
  }
  void TearDown() override {
    if (Plug) Plug->FreePlugin();
    Window.reset();
    headless::Reset();
  }

  void Idle(int Rounds = 1) {
    for (int i = 0; i < Rounds; ++i) {
      headless::Step(200);
      Plug->HostIdle();
    }
  }
  // The host sets the knob, as automation does; the editor's own changes are heard after.
  void SetMix(int32_t Value) {
    Plug->ParamAccess(MixParam, Value, kp::pfStore | kp::pfUpdateControl);
    Idle();
    Host.ClearCalls();
  }
  void PointAtTheKnob() {
    const os::HWND editor = contract_test::EditorHandleOf(Plug);
    os::RECT client{};
    ASSERT_TRUE(os::GetClientRect(editor, &client));
    const double scale = client.right / static_cast<double>(EditorWidth);
    os::POINT knob{static_cast<int32_t>(MixKnobX * scale), static_cast<int32_t>(MixKnobY * scale)};
    ASSERT_TRUE(os::ClientToScreen(editor, &knob));
    headless::MovePointer(knob);
    Idle();
  }
  std::vector<intptr_t> ChangesHeard() const {
    std::vector<intptr_t> values;
    for (const host::THostCall& call : Host.CallsOf("OnParamChanged"))
      if (call.Index == MixParam) values.push_back(call.Value);
    return values;
  }

  host::THost Host;
  kp::TKestrelPlug* Plug = nullptr;
  std::unique_ptr<host::THostWindow> Window;
};

TEST_F(EditorInput, AltClickOnAKnobResetsIt) {
  SetMix(100);
  PointAtTheKnob();
  headless::Press(1);
  headless::Release(1);
  Idle();
  EXPECT_TRUE(ChangesHeard().empty()) << "a click alone changes nothing";
  headless::HoldModifiers(os::ModAlt);
  headless::Press(1);
  headless::Release(1);
  Idle();
  EXPECT_EQ(ChangesHeard(), std::vector<intptr_t>{64}) << "back to the default";
}

// The wheel goes to the knob under the pointer, although the focus stays with the host.
struct TWheelCase {
  const char* Name;
  uint8_t Held;
  int32_t From, Notches, To;
};

void PrintTo(const TWheelCase& Case, std::ostream* Out) { *Out << Case.Name; }

class EditorWheel : public EditorInput, public ::testing::WithParamInterface<TWheelCase> {};

TEST_P(EditorWheel, TurnsTheKnobUnderThePointer) {
  const TWheelCase& c = GetParam();
  SetMix(c.From);
  PointAtTheKnob();
  headless::HoldModifiers(c.Held);
  headless::Wheel(c.Notches);
  Idle();
  EXPECT_EQ(ChangesHeard(), std::vector<intptr_t>{c.To});
  EXPECT_EQ(Plug->ParamAccess(MixParam, 0, kp::pfFetch), c.To);
}

INSTANTIATE_TEST_SUITE_P(Contract, EditorWheel,
                         ::testing::Values(TWheelCase{"ANotchSteps120TimesMoveSpeedOver16", 0, 0, 1, 60},
                                           TWheelCase{"ANotchStopsAtThePauseOnItsWay", 0, 10, 1, 64},
                                           TWheelCase{"AltJumpsToTheNextPause", os::ModAlt, 0, 1, 64},
                                           TWheelCase{"AltPastTheLastPauseGoesToMax", os::ModAlt, 64, 1, 128},
                                           TWheelCase{"AltDownJumpsToThePauseBelow", os::ModAlt, 100, -1, 64},
                                           TWheelCase{"AltDownPastTheFirstPauseGoesToMin", os::ModAlt, 64, -1, 0}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
