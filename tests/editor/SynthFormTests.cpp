// The synthesizer's editor as its plug-in makes it: the controls its form resource lays out,
// changes from the editor to the host and the plug-in, changes from the host to the
// controls, the flags buttons, the custom-wave request and the intro on the stepped clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "editor/SynthForm.h"
#include "fontlib/FontLibApi.h"
#include "host/lib/GuiLoop.h"
#include "host/lib/Host.h"
#include "host/lib/PluginState.h"
#include "os/Headless.h"
#include "os/Messages.h"
#include "synth/TestPlug.h"
#include "tests/graphics/FontTestUtil.h"
#include "vcl/Forms.h"
#include "windows/QuickDispMetrics.h"

namespace {

using controls::TCustomSelector;
using controls::TVectorWheel;
using editor::TSynthEditorForm;
namespace headless = os::headless;

// The resting angles that the knobs of editor::IntroKnobNames must reach again after the intro.
// They are also the yardstick during it, where an angle below DesignedStart means that the knob is
// still swinging in.
constexpr float DesignedStart = 4.263589859f, DesignedEnd = 5.161188126f;
constexpr int32_t DesignedCapColor = 0x006A6762;

// Makes a fresh plug-in with its editor for each test, on a host that records the calls it gets.
// The form exists as soon as the plug-in does, but it has no place on the screen until Show hands
// the plug-in a window, so tests of values and events work without one.
class SynthForm : public testing::Test {
 protected:
  // The order matters here. The stepped clock and the animation level have to be in force before
  // the plug-in is made, because the form settles at its making whether it will play an intro:
  // IntroProgress is already 1 or 0 before the first showing.
  void SetUp() override {
    // A skip returns from SetUp and the test body does not run, but googletest still calls
    // TearDown, which therefore has to cope with a null Plug and no Window.
    if (!headless::SetScreen(headless::DefaultScreen())) GTEST_SKIP() << "needs the headless window system";
    headless::Reset();
    headless::UseSteppedClock(true);
    // Copies the fixture's member into the global setting. A derived fixture chooses its level by
    // setting the member in its constructor, which runs before SetUp.
    windows::AnimationLevel = AnimationLevel;
    Plug = new synth::TTestPlug(1, &Host);
    Form = editor::FormOf(Plug);
    ASSERT_NE(Form, nullptr) << "the editor was not made";
    // Forgets what was recorded while the plug-in was made, so that the tests can expect exact
    // numbers of calls and look at calls[0].
    Host.ClearCalls();
  }
  void TearDown() override {
    // The plug-in goes before the window, because a shown editor is a child of that window and
    // should not lose its parent while it still lives.
    if (Plug) Plug->FreePlugin();
    Window.reset();
    // The level is global to the process, so a fixture that lowered it must not leave it low for
    // the tests that follow.
    windows::AnimationLevel = 2;
    headless::Reset();
  }

  // Looks a component up by its resource name and casts it. The result is null when the component
  // is not a T, so a test that names a class also checks that class.
  template <class T = vcl::TControl>
  T* Find(const std::string& Name) const {
    return dynamic_cast<T*>(Form->FindComponent(Name));
  }
  // Opens the editor as a host does, by passing the parent window's handle as the command's value;
  // the same command with 0 hides it. The window measures 558 by 389, the form's own client size.
  // The clock is not stepped here, so only what is due at once happens.
  void Show() {
    Window = std::make_unique<host::THostWindow>("host", 558, 389, false);
    ASSERT_NE(Window->Handle(), 0u);
    Plug->HostCommand(kp::pcShowEditor, 0, static_cast<intptr_t>(Window->Handle()));
    Pump();
  }
  // Handling a message can post further ones, so one round may not be enough. The count is fixed
  // so that the call still ends if messages keep bringing new ones.
  static void Pump() {
    for (int i = 0; i < 8; ++i) os::PumpPending();
  }
  // Steps the clock in frames, pumping what falls due.
  static void Run(uint32_t Milliseconds) {
    // Time advances in whole frames of 16 ms and is rounded up: Run(400) takes exactly 25 steps,
    // while Run(50) takes 4 and so moves the clock by 64 ms.
    for (uint32_t t = 0; t < Milliseconds; t += 16) {
      headless::Step(16);
      Pump();
    }
  }
  // Leaves out hints and dispatched requests, so a test can count parameter changes whatever else
  // the host was told.
  std::vector<host::THostCall> ParamChanges() const { return Host.CallsOf("OnParamChanged"); }

  // Read once, in SetUp; changing it in a test body has no effect on the form, which is made by
  // then.
  int32_t AnimationLevel = 2;
  host::THost Host;
  synth::TTestPlug* Plug = nullptr;
  TSynthEditorForm* Form = nullptr;
  std::unique_ptr<host::THostWindow> Window;
};

// ---- the form resource

struct TControlRow {
  const char* Name;
  const char* Class;
  // On a ranged row this is the parameter's index, and the form's control table must give the
  // control back for it. The tag alone does not mark a parameter: TopGradient carries 0 just as
  // VectorWheel4 does, so the class has to be looked at too.
  int32_t Tag;
  int32_t Left, Top, Width, Height;
  // When true, the control must be a TCustomSelector and the next three fields are compared with
  // it. When false they are zeros that nothing reads.
  bool Ranged;
  int32_t Min, Max, Default;
};

// In creation order, which is also the painting order.
const TControlRow ControlRows[] = {
    {"Osc1Label", "TQuickBtn", -1, -1, 23, 36, 52, false, 0, 0, 0},
    {"Osc2Label", "TQuickBtn", -1, -1, 131, 36, 52, false, 0, 0, 0},
    {"Osc3Label", "TQuickBtn", -1, -1, 239, 36, 52, false, 0, 0, 0},
    {"QuickLabel11", "TQuickLabel", -1, 314, 203, 46, 15, false, 0, 0, 0},
    {"QuickLabel12", "TQuickLabel", -1, 377, 203, 46, 15, false, 0, 0, 0},
    {"QuickLabel13", "TQuickLabel", -1, 504, 203, 36, 15, false, 0, 0, 0},
    {"QuickLabel15", "TQuickLabel", -1, 361, 203, 20, 15, false, 0, 0, 0},
    {"QuickLabel16", "TQuickLabel", -1, 237, 203, 19, 15, false, 0, 0, 0},
    {"QuickLabel17", "TQuickLabel", -1, 176, 203, 61, 15, false, 0, 0, 0},
    {"QuickLabel18", "TQuickLabel", -1, 256, 203, 44, 15, false, 0, 0, 0},
    {"QuickLabel14", "TQuickLabel", -1, 450, 203, 28, 15, false, 0, 0, 0},
    {"QuickLabel3", "TQuickLabel", -1, 314, 95, 46, 15, false, 0, 0, 0},
    {"QuickLabel4", "TQuickLabel", -1, 377, 95, 46, 15, false, 0, 0, 0},
    {"QuickLabel6", "TQuickLabel", -1, 450, 95, 28, 15, false, 0, 0, 0},
    {"QuickLabel7", "TQuickLabel", -1, 361, 95, 20, 15, false, 0, 0, 0},
    {"QuickLabel8", "TQuickLabel", -1, 237, 95, 19, 15, false, 0, 0, 0},
    {"QuickLabel9", "TQuickLabel", -1, 176, 95, 61, 15, false, 0, 0, 0},
    {"QuickLabel10", "TQuickLabel", -1, 256, 95, 44, 15, false, 0, 0, 0},
    {"TitleLabel", "TQuickLabel", -1, 424, 303, 129, 72, false, 0, 0, 0},
    {"Osc1Select", "TPaintBoxSelector", 1, 36, 11, 152, 76, true, 0, 6, 0},
    {"InvOsc1Btn", "TQuickBtn", -3, 152, 51, 34, 34, false, 0, 0, 0},
    {"VectorWheel3", "TVectorWheel", 3, 372, 21, 56, 56, true, -100, 100, 0},
    {"VectorWheel4", "TVectorWheel", 0, 436, 21, 56, 56, true, -64, 64, 0},
    {"VectorWheel2", "TVectorWheel", 2, 302, 14, 70, 70, true, -24, 24, 0},
    {"Osc2Select", "TPaintBoxSelector", 8, 36, 119, 152, 76, true, 0, 6, 0},
    {"InvOsc2Btn", "TQuickBtn", -2, 152, 159, 34, 34, false, 0, 0, 0},
    {"VectorWheel5", "TVectorWheel", 10, 372, 129, 56, 56, true, -100, 100, 0},
    {"VectorWheel6", "TVectorWheel", 7, 436, 129, 56, 56, true, -64, 64, 0},
    {"VectorWheel7", "TVectorWheel", 6, 487, 122, 70, 70, true, 0, 128, 64},
    {"VectorWheel9", "TVectorWheel", 9, 302, 122, 70, 70, true, -24, 24, 0},
    {"Osc3Select", "TPaintBoxSelector", 15, 36, 227, 152, 76, true, 0, 6, 0},
    {"InvOsc3Btn", "TQuickBtn", -1, 152, 267, 34, 34, false, 0, 0, 0},
    {"VectorWheel10", "TVectorWheel", 17, 372, 237, 56, 56, true, -100, 100, 0},
    {"VectorWheel11", "TVectorWheel", 14, 436, 237, 56, 56, true, -64, 64, 0},
    {"VectorWheel12", "TVectorWheel", 13, 487, 230, 70, 70, true, 0, 128, 64},
    {"VectorWheel13", "TVectorWheel", 16, 302, 230, 70, 70, true, -24, 24, 0},
    {"VectorSlider4", "TVectorSlider", 19, 248, 222, 34, 85, true, -50, 50, 0},
    {"VectorSlider5", "TVectorSlider", 18, 211, 222, 34, 85, true, -64, 64, 0},
    {"VectorSlider3", "TVectorSlider", 11, 211, 114, 34, 85, true, -64, 64, 0},
    {"VectorSlider2", "TVectorSlider", 12, 248, 114, 34, 85, true, -50, 50, 0},
    {"Osc1SDWheel", "TVectorSlider", 5, 248, 6, 34, 85, true, -50, 50, 0},
    {"Osc1SPWheel", "TVectorSlider", 4, 211, 6, 34, 85, true, -64, 64, 0},
    {"RandPhaseWheel", "TVectorWheel", 20, 112, 321, 60, 60, true, 0, 64, 0},
    {"Osc1NameLabel", "TQuickLabel", 2, 325, 41, 24, 16, false, 0, 0, 0},
    {"Osc2NameLabel", "TQuickLabel", 9, 325, 149, 24, 16, false, 0, 0, 0},
    {"Osc3NameLabel", "TQuickLabel", 16, 325, 257, 24, 16, false, 0, 0, 0},
    {"TopGradient", "TVectorGradient", 0, 0, 0, 558, 389, false, 0, 0, 0},
    {"AMBtn", "TVectorCheckBox", -1, 5, 336, 88, 31, false, 0, 0, 0},
    {"QuickLabel5", "TQuickLabel", -1, 189, 344, 64, 15, false, 0, 0, 0},
    {"QuickLabel1", "TQuickLabel", -1, 170, 344, 19, 15, false, 0, 0, 0},
};

// The parameter is the row's index and not the row itself, since the index is at the same time the
// position at which the form must hold the control.
class SynthFormResource : public SynthForm, public testing::WithParamInterface<int> {};

TEST_P(SynthFormResource, PlacesTheControlWithItsTagAndRange) {
  const TControlRow& row = ControlRows[GetParam()];
  // Checked first, so that Controls is not asked for a position the form lacks. It also means that
  // a control added to the resource needs a row here, at its place in creation order.
  ASSERT_EQ(Form->ControlCount(), static_cast<int32_t>(std::size(ControlRows)));
  vcl::TControl* c = Form->Controls(GetParam());
  EXPECT_EQ(c->Name(), row.Name) << "creation order";
  EXPECT_EQ(c->ClassName(), row.Class);
  EXPECT_EQ(c->Tag, row.Tag);
  // The table holds sizes while the form answers with edges: VectorWheel2 at 302, 14 with 70 by 70
  // must give the rectangle 302, 14, 372, 84.
  EXPECT_EQ(c->BoundsRect(), vcl::Rect(row.Left, row.Top, row.Left + row.Width, row.Top + row.Height));
  auto* selector = dynamic_cast<TCustomSelector*>(c);
  if (row.Ranged) {
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->Min(), row.Min);
    EXPECT_EQ(selector->Max(), row.Max);
    EXPECT_EQ(selector->DefaultValue(), row.Default);
    EXPECT_EQ(Form->ParamControl(row.Tag), selector) << "entered in the control table";
  }
  // One side is made a std::string so that the text is compared; two character pointers would
  // compare as addresses.
  if (row.Class == std::string("TQuickLabel")) {
    EXPECT_FALSE(c->Enabled()) << "labels take no clicks";
  }
}

// testing::Range leaves its end out, so the indexes run from 0 to the last row. The control's name
// becomes part of the test's name, which googletest requires to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Controls, SynthFormResource, testing::Range(0, static_cast<int>(std::size(ControlRows))),
                         [](const testing::TestParamInfo<int>& Info) { return ControlRows[Info.param].Name; });

// Walks the parameters and asks the form for each one's control, the opposite direction to the
// resource test. A parameter without a control fails here even if the controls themselves are all
// in place.
TEST_F(SynthForm, EveryParameterHasOneControlNamedAsTheParameterAndOnlyCoarsePitchesHaveLabels) {
  EXPECT_EQ(Form->ClientWidth(), 558);
  EXPECT_EQ(Form->ClientHeight(), 389);
  EXPECT_EQ(Form->Caption(), "SynthForm");
  for (int32_t p = 0; p < synth::NumParams; ++p) {
    SCOPED_TRACE(p);
    TCustomSelector* c = Form->ParamControl(p);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Tag, p);
    // In the VCL's hint format the bar parts the short hint from the long one. Here the short part
    // is empty and the parameter's name is the long part.
    EXPECT_EQ(c->Hint(), std::string("|") + synth::ParamTable[p].Hint) << "the plug-in names its parameters so";
    EXPECT_EQ(Plug->ParamRange(p).Min, synth::ParamTable[p].Min);
    EXPECT_EQ(Plug->ParamRange(p).Max, synth::ParamTable[p].Max);
    EXPECT_EQ(c->DefaultValue(), synth::ParamTable[p].Default);
    EXPECT_TRUE(static_cast<bool>(c->OnChange)) << "every parameter control reports its changes";
    // The coarse pitches lie seven indexes apart, one for each oscillator. The comparison below
    // works both ways: these three must have a value label and the other parameters must have
    // none.
    const bool coarse = p == 2 || p == 9 || p == 16;
    EXPECT_EQ(Form->ValueLabel(p) != nullptr, coarse);
    if (coarse) {
      EXPECT_EQ(Form->ValueLabel(p)->Caption(), "24") << "construction shows 0 as 0 + 24";
    }
  }
}

// ---- changes from the editor

struct TEditorChange {
  // Becomes the test's name, so it has to be a plain word that no other entry uses.
  const char* Name;
  int32_t Index, Value;
  const char* Hint;  // null: the parameter shows no value
};

class EditorChanges : public SynthForm, public testing::WithParamInterface<TEditorChange> {};

// Follows one change through the whole chain: the control raises its change event, the host is
// told, the plug-in stores the value and a hint may follow. The full call list proves the order,
// and the filtered list proves that the change was reported just once.
TEST_P(EditorChanges, ReachTheHostFirstThenThePlugInOnce) {
  const TEditorChange& c = GetParam();
  // The true asks for the change event as well as the new value, which makes this act like a
  // change by the user.
  Form->ParamControl(c.Index)->SetValueEx(c.Value, true);
  const std::vector<host::THostCall> calls = Host.Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].Slot, "OnParamChanged") << "the host hears of it before the hint";
  const std::vector<host::THostCall> changes = ParamChanges();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].Index, c.Index);
  EXPECT_EQ(changes[0].Value, c.Value);
  EXPECT_EQ(Plug->Params[c.Index].load(), c.Value);
  const std::vector<std::string> hints = Host.HintTexts();
  // A null hint demands that no hint is sent at all, which is stricter than accepting an empty
  // text.
  if (c.Hint) {
    EXPECT_EQ(hints, std::vector<std::string>{c.Hint});
  } else {
    EXPECT_TRUE(hints.empty());
  }
}

// The percentages come from the parameter's range: mix 96 of 0 to 128 is 75%, panning -32 of 64 to
// the left is 50%, and randomness 16 of 64 is 25%. Shape has no value text, so its hint is null.
INSTANTIATE_TEST_SUITE_P(Params, EditorChanges,
                         testing::Values(TEditorChange{"MixLevel", 6, 96, "Osc 2 mix level: 75%"},
                                         TEditorChange{"CoarsePitch", 2, -12, "Osc 1 coarse pitch: -12 semitones"},
                                         TEditorChange{"Panning", 0, -32, "Osc 1 panning: 50% left"},
                                         TEditorChange{"StereoDetune", 19, 1, "Osc 3 stereo detune: +1 cent"},
                                         TEditorChange{"Randomness", 20, 16, "Stereo phase randomness: 25%"},
                                         TEditorChange{"Shape", 8, 5, nullptr}),
                         [](const testing::TestParamInfo<TEditorChange>& Info) { return Info.param.Name; });

// The label shows the pitch plus 24, so -12 reads as 12. Label 2 is checked as well, because an
// update sent to the wrong oscillator would otherwise pass unseen.
TEST_F(SynthForm, AnEditorChangeOfACoarsePitchShowsItInItsValueLabel) {
  Form->ParamControl(9)->SetValueEx(-12, true);
  EXPECT_EQ(Form->ValueLabel(9)->Caption(), "12");
  EXPECT_EQ(Form->ValueLabel(2)->Caption(), "24") << "the other oscillators' labels stay";
}

// ---- changes from the host

struct THostChange {
  const char* Name;
  // Flags are passed to ParamAccess as they are: they decide whether the value is stored, whether
  // the control follows, and whether the value is read as a normalized one.
  int32_t Index, Value, Flags;
  int32_t Returned;   // what ParamAccess answers: the value as stored
  int32_t Shown;      // the control's value afterwards
  const char* Label;  // the value label's caption, null when the parameter has none
};

class HostChanges : public SynthForm, public testing::WithParamInterface<THostChange> {};

// The opposite path to EditorChanges: the value enters through ParamAccess and must stop at the
// control. If moving the control raised its change event here, the host would receive its own
// change back.
TEST_P(HostChanges, MoveTheControlWithoutAChangeEvent) {
  const THostChange& c = GetParam();
  EXPECT_EQ(Plug->ParamAccess(c.Index, c.Value, c.Flags), c.Returned);
  EXPECT_EQ(Form->ParamControl(c.Index)->Value(), c.Shown);
  if (c.Label) {
    EXPECT_EQ(Form->ValueLabel(c.Index)->Caption(), c.Label);
  }
  EXPECT_TRUE(ParamChanges().empty()) << "nothing goes back to the host";
  EXPECT_TRUE(Host.HintTexts().empty());
}

// Labels add 24 to where the control stands: 7 gives 31, and 30 is held at 24 and gives 48.
// INT32_MAX shows why the limit must come first, since adding 24 to the raw value would overflow.
// Normalized values count 65536 as the whole range, so 32768 of 0 to 128 gives 64, and 65536 of
// -100 to 100 gives 100.
INSTANTIATE_TEST_SUITE_P(
    Params, HostChanges,
    testing::Values(
        THostChange{"CoarsePitch", 16, 7, kp::pfStore | kp::pfUpdateControl, 7, 7, "31"},
        THostChange{"LowestCoarsePitch", 2, -24, kp::pfStore | kp::pfUpdateControl, -24, -24, "0"},
        // Out of range: the control holds its end, and the label shows where the control is.
        THostChange{"CoarsePitchAboveRange", 9, 30, kp::pfStore | kp::pfUpdateControl, 30, 24, "48"},
        THostChange{"LargestCoarsePitch", 2, INT32_MAX, kp::pfStore | kp::pfUpdateControl, INT32_MAX, 24, "48"},
        THostChange{"SmallestCoarsePitch", 16, INT32_MIN, kp::pfStore | kp::pfUpdateControl, INT32_MIN, -24, "0"},
        THostChange{"NormalizedMix", 6, 32768, kp::pfNormalized | kp::pfStore | kp::pfUpdateControl, 64, 64, nullptr},
        THostChange{"NormalizedFine", 3, 65536, kp::pfNormalized | kp::pfStore | kp::pfUpdateControl, 100, 100,
                    nullptr},
        THostChange{"Shape", 15, 6, kp::pfStore | kp::pfUpdateControl, 6, 6, nullptr}),
    [](const testing::TestParamInfo<THostChange>& Info) { return Info.param.Name; });

// Without pfUpdateControl the stored value and the shown one may differ. The control is still at 0
// from construction, not at this parameter's default of 64.
TEST_F(SynthForm, AStoreWithoutUpdateLeavesTheControlWhereItIs) {
  Plug->ParamAccess(6, 100, kp::pfStore);
  EXPECT_EQ(Form->ParamControl(6)->Value(), 0);
  EXPECT_EQ(Plug->Params[6].load(), 100);
}

// Flags are not parameters, so they reach the buttons by loading a state. The state is taken from
// this very plug-in and only two flags in it are altered, which keeps the rest valid.
TEST_F(SynthForm, ARestoredStateShowsItsFlagsOnTheButtons) {
  std::vector<uint8_t> state = host::SaveState(Plug);
  // The invert flags follow one another by oscillator, so an offset of 1 is the second one, and of
  // the three buttons only InvOsc2Btn may be down afterwards.
  host::SetStateFlag(state, host::TSynthState::InvertOffset + 1, true);
  host::SetStateFlag(state, host::TSynthState::AMOffset, true);
  host::LoadState(Plug, state);
  EXPECT_FALSE(Find<controls::TQuickBtn>("InvOsc1Btn")->Down());
  EXPECT_TRUE(Find<controls::TQuickBtn>("InvOsc2Btn")->Down());
  EXPECT_FALSE(Find<controls::TQuickBtn>("InvOsc3Btn")->Down());
  EXPECT_TRUE(Find<controls::TVectorCheckBox>("AMBtn")->Checked());
  EXPECT_TRUE(ParamChanges().empty());
}

// ---- buttons and the shape selectors

TEST_F(SynthForm, EachInvertButtonInvertsItsOwnOscillatorAndASecondClickRestoresIt) {
  const char* const names[] = {"InvOsc1Btn", "InvOsc2Btn", "InvOsc3Btn"};
  for (int32_t o = 0; o < synth::NumOscs; ++o) {
    SCOPED_TRACE(names[o]);
    auto* button = Find<controls::TQuickBtn>(names[o]);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(static_cast<bool>(button->OnClick));
    // No mouse is involved: the test puts the button into the state a click would leave it in and
    // then calls the handler, which takes the flag from that state.
    button->SetDown(true);
    button->OnClick(button);
    // All three flags are compared, since each round ends by clearing its own. A 1 anywhere but at
    // o means that a button reached the wrong oscillator.
    for (int32_t other = 0; other < synth::NumOscs; ++other)
      EXPECT_EQ(Plug->InvertFlags[other].load(), other == o ? 1 : 0);
    // Inverting shows as a negative level. Only the first round demands that; in the others the
    // limit of 2 merely asks that oscillator 1 was not driven up.
    EXPECT_LT(Plug->Osc[0].Level.load(), o == 0 ? 0.0f : 2.0f) << "oscillator 1 plays alone at first";
    button->SetDown(false);
    button->OnClick(button);
    EXPECT_EQ(Plug->InvertFlags[o].load(), 0);
  }
}

// Flag and target have to switch together: ticking gives 1 and target 2, and clearing has to bring
// back NoAMTarget as well as the 0.
TEST_F(SynthForm, TheAMBoxSetsTheModulation) {
  auto* box = Find<controls::TVectorCheckBox>("AMBtn");
  ASSERT_TRUE(box && box->OnClick);
  box->SetChecked(true);
  box->OnClick(box);
  EXPECT_EQ(Plug->AMFlag.load(), 1);
  EXPECT_EQ(Plug->AMTarget.load(), 2);
  box->SetChecked(false);
  box->OnClick(box);
  EXPECT_EQ(Plug->AMFlag.load(), 0);
  EXPECT_EQ(Plug->AMTarget.load(), synth::NoAMTarget);
}

TEST_F(SynthForm, ReleasingTheLeftButtonOnTheCustomCellAsksForAWaveOnlyWhileNoneIsSet) {
  // Handed to the plug-in by address, so it is made once, outside the loop, and keeps its place
  // while the cases run.
  std::vector<float> wave(16384, 0.5f);
  // Each case that expects no request breaks just one condition: the cell is 5 instead of 6, the
  // button is the right one, or a wave is already set.
  struct TCase {
    const char* Selector;
    int32_t Value;
    vcl::TMouseButton Button;
    bool HasWave;
    size_t Requests;
  } cases[] = {
      {"Osc1Select", 6, vcl::mbLeft, false, 1}, {"Osc3Select", 6, vcl::mbLeft, false, 1},
      {"Osc2Select", 5, vcl::mbLeft, false, 0}, {"Osc2Select", 6, vcl::mbRight, false, 0},
      {"Osc2Select", 6, vcl::mbLeft, true, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Selector) + " " + std::to_string(c.Value));
    // Sent in each round, with 0 for no wave, so that a case does not depend on what the one
    // before it left behind.
    Plug->HostCommand(kp::pcSetCustomWave, 0, c.HasWave ? reinterpret_cast<intptr_t>(wave.data()) : 0);
    Host.ClearCalls();
    auto* selector = Find<controls::TPaintBoxSelector>(c.Selector);
    ASSERT_TRUE(selector && selector->OnMouseUp);
    // The point passed to the handler is 1, 1 in each case, so the request has to follow from the
    // selector's value and not from where the mouse is.
    selector->SetValueEx(c.Value, false);
    selector->OnMouseUp(selector, c.Button, {}, 1, 1);
    size_t requests = 0;
    // Adds 1 for each matching call. HostDispatch carries other requests too, and those must not
    // be counted.
    for (const host::THostCall& call : Host.CallsOf("HostDispatch")) requests += call.ID == kp::hcCustomWaveRequest;
    EXPECT_EQ(requests, c.Requests);
  }
}

// ---- the intro

TEST_F(SynthForm, TheIntroRunsOnTheFirstShowingForOneSecondAndEndsAtTheDesignedLook) {
  auto* coarse = Find<TVectorWheel>("VectorWheel2");
  auto* last = Find<TVectorWheel>("VectorWheel13");
  auto* title = Find<controls::TQuickLabel>("TitleLabel");
  ASSERT_TRUE(coarse && last && title);
  // Progress counts down, from 1 before the intro to 0 when it is over or when there is none.
  EXPECT_EQ(Form->IntroProgress(), 1.0f) << "made with animations on";
  EXPECT_FLOAT_EQ(coarse->StartAngle(), DesignedStart) << "nothing moves before the editor is shown";

  Show();
  EXPECT_LT(Form->IntroProgress(), 1.0f) << "the first step runs at once";
  // With 400 of 1000 ms gone, an even countdown would stand near 0.6. The bounds are wide enough
  // to leave room for the extra first step.
  Run(400);
  const float g = Form->IntroProgress();
  EXPECT_GT(g, 0.3f);
  EXPECT_LT(g, 0.7f);
  EXPECT_LT(coarse->StartAngle(), DesignedStart) << "the knobs swing in";
  EXPECT_LT(last->StartAngle() - DesignedStart, 0.0f);
  // Both knobs are still short of their end, but by different amounts, so the intro has to move
  // them staggered and not as one.
  EXPECT_GT(last->StartAngle(), coarse->StartAngle()) << "later knobs are nearer their end";
  EXPECT_LT(title->PaintAlpha, 256) << "the title fades in";

  // Together with the 400 ms before, this passes the full second, so the last frame has certainly
  // been drawn.
  Run(700);
  EXPECT_EQ(Form->IntroProgress(), 0.0f);
  // Ending near the designed look is not enough, because the knobs keep whatever the last frame
  // gave them. The 1e-5 allows for arithmetic only: neighbouring floats of this size lie about
  // 5e-7 apart.
  for (const char* name : editor::IntroKnobNames) {
    SCOPED_TRACE(name);
    auto* knob = Find<TVectorWheel>(name);
    EXPECT_NEAR(knob->StartAngle(), DesignedStart, 1e-5);
    EXPECT_NEAR(knob->EndAngle(), DesignedEnd, 1e-5);
    EXPECT_EQ(static_cast<int32_t>(knob->CapColor()), DesignedCapColor);
  }
  EXPECT_EQ(title->PaintAlpha, 256);
  EXPECT_EQ(title->TextOffset(), 0.0f);
  EXPECT_FLOAT_EQ(Find<controls::TVectorGradient>("TopGradient")->Radius(), 1.0f);

  // Hides the editor and shows it again in the same window. A second intro would raise the
  // progress above 0 and swing the knobs away once more.
  Plug->HostCommand(kp::pcShowEditor, 0, 0);
  Plug->HostCommand(kp::pcShowEditor, 0, static_cast<intptr_t>(Window->Handle()));
  Run(100);
  EXPECT_EQ(Form->IntroProgress(), 0.0f) << "once per editor";
  EXPECT_NEAR(coarse->StartAngle(), DesignedStart, 1e-5);
}

class SynthFormWithoutAnimation : public SynthForm {
 protected:
  // Has to be the constructor: the test body would come too late, after SetUp has made the form.
  SynthFormWithoutAnimation() { AnimationLevel = 1; }
};

TEST_F(SynthFormWithoutAnimation, OpensWithoutIntro) {
  EXPECT_EQ(Form->IntroProgress(), 0.0f);
  Show();
  Run(50);
  EXPECT_FLOAT_EQ(Find<TVectorWheel>("VectorWheel2")->StartAngle(), DesignedStart);
  // Compared with another label instead of a number. After an intro the title ends at 256, whereas
  // without one nothing may touch it, so it must look like its neighbours.
  EXPECT_EQ(Find<controls::TQuickLabel>("TitleLabel")->PaintAlpha,
            Find<controls::TQuickLabel>("QuickLabel3")->PaintAlpha)
      << "the title keeps the disabled look of every label";
}

// ---- showing

TEST_F(SynthForm, ShowingParentsTheEditorInTheHostWindowAndHidingKeepsItsHandle) {
  // The handle is published only by showing, so 0 here means that the editor has not been opened
  // yet.
  EXPECT_EQ(Plug->EditorHandle, 0u);
  Show();
  ASSERT_NE(Plug->EditorHandle, 0u);
  EXPECT_EQ(Plug->EditorHandle, Form->Handle());
  EXPECT_EQ(os::GetParent(Form->Handle()), Window->Handle());
  EXPECT_TRUE(Form->Visible());
  Plug->HostCommand(kp::pcShowEditor, 0, 0);
  EXPECT_FALSE(Form->Visible());
  EXPECT_EQ(Plug->EditorHandle, Form->Handle()) << "stored also when hiding";
}

// ---- hints

TEST_F(SynthForm, TheControlUnderTheMouseShowsItsParameterWithItsValueAndALabelItsText) {
  Plug->ParamAccess(6, 96, kp::pfStore | kp::pfUpdateControl);
  Show();
  Run(1100);  // the intro has ended
  const auto pointAt = [&](const char* Name) {
    vcl::TControl* c = Find(Name);
    os::POINT p{c->Left() + c->Width() / 2, c->Top() + c->Height() / 2};
    os::ClientToScreen(Form->Handle(), &p);
    headless::MovePointer(p);
    // Clearing just before the frames run keeps the hint of the previous control out of the
    // answer.
    Host.ClearCalls();
    Run(50);
    const std::vector<std::string> hints = Host.HintTexts();
    return hints.empty() ? std::string("<none>") : hints.back();
  };
  EXPECT_EQ(pointAt("VectorWheel7"), "Osc 2 mix level: 75%");
  EXPECT_EQ(pointAt("VectorWheel2"), "Osc 1 coarse pitch: +0 semitone");
  EXPECT_EQ(pointAt("InvOsc3Btn"), "Invert osc 3") << "a button is no parameter";
  EXPECT_EQ(pointAt("QuickLabel5"), "") << "a disabled label is found too; it has no hint";
  EXPECT_TRUE(ParamChanges().empty());

  Plug->HostCommand(kp::pcShowEditor, 0, 0);
  Host.ClearCalls();
  // The returned text is not needed, since the list is checked directly below. The pointer is
  // moved over the hidden form on purpose, to show that tracking ignores it.
  pointAt("VectorWheel2");
  EXPECT_TRUE(Host.HintTexts().empty()) << "no tracking while no editor is open";
}

// At rest nothing runs: once the knob's hover light has faded, no frame comes while the
// pointer stands over the open editor; its moves bring the hint tracking a frame.
TEST_F(SynthForm, AnEditorAtRestRunsNoFramesAndThePointersMovesWakeTheHintTracking) {
  Show();
  Run(1100);
  // Looks for a queued frame message without taking it out, so the Pump that follows still
  // delivers it.
  const auto frameQueued = [] {
    os::MSG m{};
    return os::PeekMessage(&m, 0, fontlib::AnimFrameMessage, fontlib::AnimFrameMessage, os::PM_NOREMOVE) != 0;
  };
  vcl::TControl* knob = Find("VectorWheel2");
  os::POINT p{knob->Left() + knob->Width() / 2, knob->Top() + knob->Height() / 2};
  os::ClientToScreen(Form->Handle(), &p);
  headless::MovePointer(p);
  // Delivers the move, which wakes the timer. The step after it makes a frame due but leaves it in
  // the queue, where frameQueued can see it.
  Pump();
  Host.ClearCalls();
  headless::Step(16);
  EXPECT_TRUE(frameQueued()) << "a move over the editor wakes the timer";
  Pump();
  EXPECT_EQ(Host.HintTexts().size(), 1u);
  // Time for the hover light to fade out; until then frames are still wanted and the check below
  // would fail.
  Run(1000);
  for (int i = 0; i < 10; ++i) {
    // Each step is far longer than a frame, so a timer still running would have something queued
    // every time.
    headless::Step(100);
    EXPECT_FALSE(frameQueued()) << "no frame at rest, " << i;
    Pump();
  }
}

// ---- scaling

// What a control's text looks like in an editor made at one main PPI.
struct TTextLook {
  float FontHeight;
  vcl::TRect Ink;  // where the control alone leaves pixels; labels only
};

// The order links the results: Looks adds its entries in this order, and the test names looks[i]
// by TextControls[i].
const char* const TextControls[] = {"Osc1Label",    "QuickLabel11", "QuickLabel13", "QuickLabel15", "QuickLabel17",
                                    "QuickLabel18", "TitleLabel",   "Osc1Select",   "InvOsc1Btn",   "Osc1NameLabel",
                                    "AMBtn",        "QuickLabel5",  "QuickLabel1"};

// Stands apart from SynthForm because one test has to make two editors, each at its own PPI, where
// that fixture makes a single one in SetUp.
class SynthFormScales : public testing::TestWithParam<int32_t> {
 protected:
  static void SetUpTestSuite() { font_testing::UseStagedRegistry(); }
  static void TearDownTestSuite() { font_testing::UseDefaultRegistry(); }
  void SetUp() override {
    if (!headless::SetScreen(headless::DefaultScreen())) GTEST_SKIP() << "needs the headless window system";
    headless::Reset();
    ASSERT_NE(windows::MainMetrics, nullptr);
    SavedPPI = windows::MainMetrics->PPI, SavedTruePPI = windows::MainMetrics->TruePPI;
  }
  void TearDown() override {
    if (windows::MainMetrics) windows::MainMetrics->SetPPI(SavedPPI, SavedTruePPI);
    headless::Reset();
  }
  // Makes a complete editor at the given PPI, measures its texts and frees it again. The metrics
  // have to be set before the plug-in is made, since the form takes its scale at its making. Size
  // receives the client size.
  static std::vector<TTextLook> Looks(int32_t PPI, vcl::TPoint& Size) {
    windows::MainMetrics->SetPPI(PPI, PPI);
    host::THost host;
    auto* plug = new synth::TTestPlug(1, &host);
    TSynthEditorForm* form = editor::FormOf(plug);
    Size = {form->ClientWidth(), form->ClientHeight()};
    std::vector<TTextLook> looks;
    for (const char* name : TextControls) {
      auto* c = dynamic_cast<controls::TQuickGraphicControl*>(form->FindComponent(name));
      EXPECT_NE(c, nullptr) << name;
      // A missing control leaves the result one entry short; the caller compares the sizes before
      // pairing entries by index.
      if (!c) continue;
      TTextLook look{c->QuickFont()->Height(), {}};
      // For other controls Ink stays empty, and the caller then compares the font height alone.
      if (dynamic_cast<controls::TQuickLabel*>(c)) {
        // Room on all sides, so that text painted beyond the control's bounds is still measured
        // and not cut off by the bitmap's edge.
        constexpr int32_t Margin = 32;
        graphics::TDIB dib(c->Width() + 2 * Margin, c->Height() + 2 * Margin, 32, true);
        dib.FillRect(dib.ImageRect(), 0, 256);
        controls::PaintTo(c, &dib, Margin, Margin);
        look.Ink = font_testing::ChangedBounds(dib, 0);
      }
      looks.push_back(look);
    }
    plug->FreePlugin();
    return looks;
  }

  // These starting values are what TearDown writes back when SetUp leaves before it has read the
  // real ones.
  int32_t SavedPPI = 96, SavedTruePPI = 96;
};

// Compares an editor made at a larger PPI with one made at 96, so the expected sizes follow from
// the design and no second table is needed. At 144 the factor is 1.5: the width of 558 becomes
// 837, and the height of 389 comes to 583.5 before MulDiv rounds it.
TEST_P(SynthFormScales, EveryTextGrowsWithTheForm) {
  vcl::TPoint designed{}, scaled{};
  const std::vector<TTextLook> at96 = Looks(96, designed);
  const std::vector<TTextLook> looks = Looks(GetParam(), scaled);
  const double factor = GetParam() / 96.0;
  EXPECT_EQ(scaled.X, vcl::MulDiv(designed.X, GetParam(), 96));
  EXPECT_EQ(scaled.Y, vcl::MulDiv(designed.Y, GetParam(), 96));
  ASSERT_EQ(looks.size(), std::size(TextControls));
  ASSERT_EQ(at96.size(), looks.size());
  for (size_t i = 0; i < looks.size(); ++i) {
    SCOPED_TRACE(TextControls[i]);
    // Practically exact, so the font height must not be rounded to whole pixels on its way: a
    // height of 11 has to become 16.5 at 144 PPI.
    EXPECT_DOUBLE_EQ(looks[i].FontHeight, at96[i].FontHeight * factor);
    if (at96[i].Ink.IsEmpty()) continue;
    // The same text, larger: its ink in proportion, to a pixel or two of rounding.
    EXPECT_NEAR(looks[i].Ink.Height(), at96[i].Ink.Height() * factor, 2);
    EXPECT_NEAR(looks[i].Ink.Width(), at96[i].Ink.Width() * factor, 2);
  }
}

INSTANTIATE_TEST_SUITE_P(PPI, SynthFormScales, testing::Values(144, 192));

}  // namespace
