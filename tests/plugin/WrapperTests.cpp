// The wrapper through its class interface, with the test host on the other side.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <new>

#include "TestAllocations.h"
#include "controls/CommonQuickControls.h"
#include "host/lib/Host.h"
#include "os/Headless.h"
#include "os/Messages.h"
#include "plugin/Modules.h"
#include "synth/TestPlug.h"
#include "vcl/Forms.h"
#include "windows/QuickTimers.h"

namespace {

using kp::PlugHelper;
using kp::TVclKestrelPlug;
using synth::TTestPlug;

// The plug-in destroys itself through FreePlugin.
struct FreePlug {
  void operator()(TVclKestrelPlug* p) const { p->FreePlugin(); }
};
using PlugPtr = std::unique_ptr<TVclKestrelPlug, FreePlug>;

// The plug-in keeps the host's address, so the host must outlive it. The tests declare the THost
// first, and locals are destroyed in reverse order.
PlugPtr NewPlug(host::THost& h, int32_t tag) { return PlugPtr(new TTestPlug(tag, &h)); }

// Hints pile up in the host, so only the newest one is compared. The placeholder avoids calling
// back() on an empty list and reads clearly in a failure message.
std::string LastHint(const host::THost& h) {
  const auto hints = h.HintTexts();
  return hints.empty() ? "<none>" : hints.back();
}

TEST(Wrapper, HintTexts) {
  host::THost h;
  PlugPtr plug = NewPlug(h, 1);
  enum Kind { Pan, Unit, Percent };
  struct Case {
    Kind kind;
    double value;
    int32_t arg;  // unit or divisor
    const char* text;
  };
  // Pan is a share of 64: 1 gives 1.56, shown as 2%. Percent is value over divisor, with halves
  // going to the even number: 1/8 is 12.5 and shows 12%, while 3/8 is 37.5 and shows 38%. For
  // units, arg 0 means semitones, 1 cents and 2 Hz; the first two take the plural only beyond one
  // in either direction, so 0 and -1 stay singular, and Hz never changes.
  const Case cases[] = {
      {Pan, -32, 0, "50% left"},       {Pan, 0, 0, "Centered"},        {Pan, 64, 0, "100% right"},
      {Pan, 1, 0, "2% right"},         {Pan, -64, 0, "100% left"},     {Unit, 1, 1, "+1 cent"},
      {Unit, -24, 0, "-24 semitones"}, {Unit, 12, 0, "+12 semitones"}, {Unit, -1, 0, "-1 semitone"},
      {Unit, 0, 1, "+0 cent"},         {Unit, -50, 1, "-50 cents"},    {Unit, 440, 2, "+440 Hz"},
      {Unit, 2, 2, "+2 Hz"},           {Percent, 64, 128, "50%"},      {Percent, 1, 8, "12%"},
      {Percent, 3, 8, "38%"},          {Percent, 1, 64, "2%"},         {Percent, -64, 64, "-100%"},
  };
  for (const Case& c : cases) {
    switch (c.kind) {
      case Pan: plug->ShowPan(c.value, "Pan: "); break;
      case Unit: plug->ShowWithUnit(c.value, c.arg, "Pitch: "); break;
      case Percent: plug->ShowPercent(c.value, c.arg, "Mix: "); break;
    }
    // These must stay the same texts as the ones passed in the switch above.
    const char* prefix = c.kind == Pan ? "Pan: " : c.kind == Unit ? "Pitch: " : "Mix: ";
    EXPECT_EQ(LastHint(h), std::string(prefix) + c.text) << "value " << c.value << " arg " << c.arg;
  }
  for (const auto& call : h.CallsOf("OnHintText")) EXPECT_EQ(call.Tag, 1);
}

TEST(Wrapper, StatusTextGoesToTheHost) {
  host::THost h;
  PlugPtr plug = NewPlug(h, 3);
  // The second argument is the prefix, so it comes first in the text the host receives.
  plug->ShowStatusText("Ready", "Ternion: ");
  ASSERT_EQ(h.StatusTexts().size(), 1u);
  EXPECT_EQ(h.StatusTexts()[0], "Ternion: Ready");
}

TEST(Wrapper, PitchToIncrementAt44100) {
  host::THost h;
  PlugPtr plug = NewPlug(h, 1);
  EXPECT_EQ(plug->PitchToIncrement(0), 0) << "no sample rate yet: voices stand still";
  plug->HostCommand(kp::pcSetSampleRate, 0, 44100);
  struct Case {
    float cents;
    int32_t increment;
  };
  // The increment is the part of a cycle covered by one sample, scaled so that a full cycle is
  // 2^32. For 0 cents the exact figure is about 50960238, two above the expected 50960236, which
  // is why the comparison with the ideal allows 2.5. An octave up or down doubles or halves it,
  // apart from such rounding.
  for (const Case& c : {Case{0, 50960236}, Case{1200, 101920475}, Case{-1200, 25480117}}) {
    const int32_t got = plug->PitchToIncrement(c.cents);
    EXPECT_EQ(got, c.increment) << c.cents << " cents";
    const double ideal = std::ldexp(523.2511306 * std::exp2(c.cents / 1200.0) / 44100.0, 32);
    EXPECT_NEAR(got, ideal, 2.5) << "far from the tone " << c.cents << " cents above 523.25 Hz";
  }
  EXPECT_EQ(plug->SampleRateHolder->SampleRate, 44100);
  plug->HostCommand(kp::pcSetSampleRate, 0, 0);  // nonsense: keeps the factor
  EXPECT_EQ(plug->PitchToIncrement(0), 50960236);
}

TEST(Wrapper, ProgressReporterFollowsTheInstances) {
  host::THost h1, h2;
  EXPECT_EQ(kp::ThreadProgressReporter(), nullptr);
  PlugPtr first = NewPlug(h1, 1);
  PlugPtr second = NewPlug(h2, 2);
  // The newest instance takes over as reporter when it is constructed, so the progress texts below
  // arrive at h2.
  EXPECT_EQ(kp::ThreadProgressReporter(), second.get());

  kp::ThreadProgressText() = " Loading";
  struct Case {
    int32_t position, total;
    const char* text;
  };
  // The letter after "^." is 'a' plus 20 * position / total, rounded down: 5 of 10 gives 10 steps
  // and 'k', 1 of 3 gives 6.67 and so 'g'. Positions outside the range are held at 'a' and 'u'. A
  // total of 0 sends the text without a code, so nothing is divided by zero.
  for (const Case& c : {Case{5, 10, "^.k Loading"}, Case{-3, 10, "^.a Loading"}, Case{15, 10, "^.u Loading"},
                        Case{10, 10, "^.u Loading"}, Case{1, 3, "^.g Loading"}, Case{4, 0, " Loading"}}) {
    kp::ReportThreadProgress(c.position, c.total);
    ASSERT_FALSE(h2.StatusTexts().empty());
    EXPECT_EQ(h2.StatusTexts().back(), c.text) << c.position << "/" << c.total;
  }
  // The text is not held by either instance and would otherwise still be there for later tests.
  kp::ThreadProgressText().clear();

  first.reset();  // the first of two
  EXPECT_EQ(kp::ThreadProgressReporter(), second.get());
  second.reset();  // the only one
  EXPECT_EQ(kp::ThreadProgressReporter(), nullptr);
  kp::ReportThreadProgress(1, 2);  // nobody to report to: nothing happens

  PlugPtr a = NewPlug(h1, 1);
  PlugPtr b = NewPlug(h2, 2);
  b.reset();  // the last of two: the reporter moves to the first remaining
  EXPECT_EQ(kp::ThreadProgressReporter(), a.get());
}

TEST(Wrapper, ConstructionBindsTheApplicationAndTheInstanceList) {
  host::THost h1, h2;
  // The window handles and the host text are set before the plug-ins are made, because
  // construction is when they are read.
  h1.MainWindow = 0x111;
  h2.MainWindow = 0x222;
  h2.AppWindow = 0x333;
  h2.HostText = "Caf\xC3\xA9 \xFF";
  PlugPtr first = NewPlug(h1, 1);
  PlugPtr second = NewPlug(h2, 2);
  ASSERT_EQ(PlugHelper->Instances.Count, 2);
  EXPECT_EQ(PlugHelper->Instance(0), first.get());
  EXPECT_EQ(PlugHelper->Instance(1), second.get());
  // With two instances alive, the helper and the application hold the windows of the one
  // constructed last, while the list keeps the order of construction.
  EXPECT_EQ(PlugHelper->MainWindow, 0x222u);
  EXPECT_EQ(vcl::Application->MainFormHandle(), 0x222u);
  EXPECT_EQ(vcl::Application->Handle, 0x333u);
  EXPECT_TRUE(vcl::Application->MainFormOnTaskBar);
  EXPECT_FALSE(vcl::Application->IdleHintSearch);
  // The first special character is valid UTF-8 and passes unchanged. The lone byte FF can never
  // occur in UTF-8 and becomes the replacement character U+FFFD, whose bytes are EF BF BD.
  EXPECT_EQ(second->HostText, "Caf\xC3\xA9 \xEF\xBF\xBD");
  EXPECT_EQ(second->PathManager->PathManager, reinterpret_cast<intptr_t>(&h2.PathManager));
  EXPECT_EQ(second->SideInputs->HostNumber, 72);
  EXPECT_EQ(second->SideOutputs->HostNumber, 73);
  EXPECT_EQ(second->SideInputs->Items.Count, 0);
  EXPECT_TRUE(second->HintRouting);
  EXPECT_FALSE(second->KeepEditorTick);

  // The idle relay speaks for the oldest instance.
  h1.ClearCalls();
  // Construction itself calls the hosts, so both logs are emptied to leave only what the idle call
  // adds.
  h2.ClearCalls();
  vcl::Application->DoIdle();
  ASSERT_EQ(h1.Calls().size(), 1u);
  EXPECT_EQ(h1.Calls()[0].ID, kp::hcAppIdle);
  EXPECT_TRUE(h2.Calls().empty());

  first.reset();
  ASSERT_EQ(PlugHelper->Instances.Count, 1);
  EXPECT_EQ(PlugHelper->Instance(0), second.get());
  second.reset();
  h2.ClearCalls();
  vcl::Application->DoIdle();
  EXPECT_TRUE(h2.Calls().empty());
}

// Answers without allocating, so that a watch sees the wrapper's own allocations only.
class TQuietHost : public host::THost {
 public:
  intptr_t KP_STDCALL HostDispatch(int32_t, int32_t ID, int32_t, intptr_t) override {
    // The text is a literal, so the pointer stays valid after the return and costs no allocation.
    // The base host keeps a log of calls, which would upset the counts.
    return ID == kp::hcQueryHostText ? reinterpret_cast<intptr_t>("Quiet") : 0;
  }
};

TEST(Wrapper, ConstructionThatFailsLeavesNoEntryAndFreesWhatItMade) {
  TQuietHost h;
  PlugPtr existing = NewPlug(h, 1);  // the failures must not disturb it
  int allocations = 0;
  {
    // The first pass lets construction succeed, to learn how many allocations it makes and that
    // destruction frees them all. That number then bounds the loop that fails each of them in
    // turn.
    testing_allocations::TAllocationWatch watch;
    { TVclKestrelPlug plug(2, &h); }
    allocations = watch.Allocations();
    EXPECT_EQ(watch.Frees(), allocations);
  }
  // Without a lower bound, a count of zero would skip the loop and the test would pass without
  // trying a single failure.
  ASSERT_GE(allocations, 4) << "the sample rate, the path manager and the two side lists";
  for (int fail = 1; fail <= allocations; ++fail) {
    // The trace is declared before the watch, so its message is built before counting starts and
    // released after counting ends.
    SCOPED_TRACE(testing::Message() << "allocation " << fail << " of " << allocations << " fails");
    testing_allocations::TAllocationWatch watch(fail);
    EXPECT_THROW(TVclKestrelPlug(2, &h), std::bad_alloc);
    // The failing allocation is counted as well. With fail at 3, two allocations succeed and the
    // third throws, so the watch shows 3 allocations and 2 frees.
    EXPECT_EQ(watch.Allocations(), fail);
    EXPECT_EQ(watch.Frees(), fail - 1) << "everything made before the failure is freed";
    // A constructor that throws never gets its destructor run, so the entry in the instance list
    // and the role of reporter have to be undone during construction itself.
    ASSERT_EQ(PlugHelper->Instances.Count, 1);
    EXPECT_EQ(PlugHelper->Instance(0), existing.get());
    EXPECT_EQ(kp::ThreadProgressReporter(), existing.get());
  }
}

TEST(Wrapper, FolderEventValueAndParamIndexOfControl) {
  host::THost h;
  PlugPtr plug = NewPlug(h, 1);
  vcl::String folder;
  plug->NameFolder(folder);
  EXPECT_EQ(folder, "Ternion\\");

  // The qualified name calls the wrapper's own handler even if the test plug-in overrides it.
  // Event 1 stores its value; event 2 leaves the stored 99 alone.
  EXPECT_EQ(plug->TVclKestrelPlug::HostEvent(1, 99, 0), 0);
  EXPECT_EQ(plug->EventValue, 99);
  plug->TVclKestrelPlug::HostEvent(2, 5, 0);
  EXPECT_EQ(plug->EventValue, 99);

  vcl::Free(plug->Editor);                      // the plug-in's own editor makes way
  plug->Editor = new vcl::TComponent(nullptr);  // freed with the plug-in
  auto* knob = new vcl::TComponent(plug->Editor);
  knob->Tag = 5;
  // It has the same Tag as the knob but no owner, so only ownership by the editor can tell the two
  // apart. A control that is not the editor's gives -1, as does null.
  vcl::TComponent stranger(nullptr);
  stranger.Tag = 5;
  EXPECT_EQ(plug->ParamIndexOfControl(knob), 5);
  EXPECT_EQ(plug->ParamIndexOfControl(&stranger), -1);
  EXPECT_EQ(plug->ParamIndexOfControl(nullptr), -1);
}

TEST(Wrapper, HintsGoThroughTheInstanceThatOwnsTheControl) {
  host::THost h1, h2;
  PlugPtr first = NewPlug(h1, 1);
  PlugPtr second = NewPlug(h2, 2);
  vcl::Free(first->Editor);  // the plug-in's own editor makes way
  first->Editor = new vcl::TComponent(nullptr);
  vcl::Free(second->Editor);  // the plug-in's own editor makes way
  second->Editor = new vcl::TComponent(nullptr);
  auto* control = new vcl::TComponent(first->Editor);

  // A hint has a short part and a long part separated by '|', and the host is given the long one.
  // A text without the separator, as further down, is passed whole.
  vcl::Application->SetHint("Short|Nobody listens");  // no editor open
  EXPECT_TRUE(h1.HintTexts().empty());
  EXPECT_TRUE(h2.HintTexts().empty());

  // Two windows of another client to show them in.
  const uint32_t firstWindow = os::headless::CreateForeignWindow({0, 0, 600, 400});
  const uint32_t secondWindow = os::headless::CreateForeignWindow({600, 0, 1200, 400});
  first->HostCommand(kp::pcShowEditor, 0, firstWindow);
  second->HostCommand(kp::pcShowEditor, 0, secondWindow);
  second->HostCommand(kp::pcShowEditor, 0, secondWindow);  // shown twice, listed once
  EXPECT_EQ(PlugHelper->OpenEditors.Count, 2);

  // The control is set before the hint because the receiving instance is chosen while SetHint
  // runs.
  vcl::Application->HintControl = control;
  vcl::Application->SetHint("Knob|^bOsc 1 shape");
  EXPECT_EQ(LastHint(h1), "^bOsc 1 shape");
  EXPECT_TRUE(h2.HintTexts().empty());

  vcl::Application->HintControl = nullptr;  // owned by nobody: the first open editor speaks
  vcl::Application->SetHint("No bar here");
  EXPECT_EQ(LastHint(h1), "No bar here");

  // A null window hides the editor and takes it off the open list, which makes the second instance
  // the first open one.
  first->HostCommand(kp::pcShowEditor, 0, 0);
  vcl::Application->SetHint("Second|Only the second is open");
  EXPECT_EQ(LastHint(h2), "Only the second is open");
  second->HostCommand(kp::pcShowEditor, 0, 0);
  EXPECT_EQ(PlugHelper->OpenEditors.Count, 0);
  // The application object is shared by all tests in the process, so the hint is cleared before
  // leaving.
  vcl::Application->SetHint("");
  os::headless::DestroyForeignWindow(firstWindow);
  os::headless::DestroyForeignWindow(secondWindow);
}

// A control that only lives in an editor's window, owned by no one, speaks through that
// editor's instance; a control that is being freed belongs to no one.
TEST(Wrapper, HintsFindTheirInstanceByTheControlsWindowAndNotThroughAControlBeingFreed) {
  host::THost h1, h2;
  PlugPtr first = NewPlug(h1, 1);
  PlugPtr second = NewPlug(h2, 2);
  const uint32_t firstWindow = os::headless::CreateForeignWindow({0, 0, 600, 400});
  const uint32_t secondWindow = os::headless::CreateForeignWindow({600, 0, 1200, 400});
  // This one is shown first and therefore heads the list of open editors: h2 is where the texts of
  // unclaimed controls arrive in this test.
  second->HostCommand(kp::pcShowEditor, 0, secondWindow);
  first->HostCommand(kp::pcShowEditor, 0, firstWindow);  // the last shown: the walk meets it first
  auto* firstForm = dynamic_cast<vcl::TWinControl*>(first->Editor);
  ASSERT_NE(firstForm, nullptr);

  // Not the first open editor, which speaks for controls no editor owns.
  auto* stray = new controls::TVectorWheel(nullptr);  // freed below
  // The parent places the control in the window without making the editor its owner, so it can be
  // matched by window but not by ownership.
  stray->SetParent(firstForm);
  stray->Tag = 6;
  stray->SetHint("|^b^aStray knob");
  h1.ClearCalls();
  h2.ClearCalls();
  vcl::Application->HintControl = stray;
  vcl::Application->SetHint(stray->Hint());
  EXPECT_EQ(LastHint(h1), "^b^aStray knob") << "it lives in the first editor's window; codes are kept";
  EXPECT_TRUE(h2.HintTexts().empty());

  // The second editor's own knob, as it is being freed.
  auto* knob = dynamic_cast<controls::TCustomSelector*>(second->Editor->FindComponent("VectorWheel7"));
  ASSERT_NE(knob, nullptr);
  vcl::Application->HintControl = knob;
  vcl::Application->SetHint(knob->Hint());
  EXPECT_EQ(LastHint(h2), "Osc 2 mix level: 0%") << "a parameter control shows its value";
  h1.ClearCalls();
  h2.ClearCalls();
  // This only marks the control as being freed. The object still exists, so it can stay the hint
  // control while the hint is routed.
  knob->Destroying();
  vcl::Application->SetHint("|^b^aOsc 2 mix level ");
  EXPECT_EQ(h2.HintTexts(), std::vector<std::string>{"^b^aOsc 2 mix level "})
      << "no parameter access for a control being freed: its text goes through the first open editor";
  EXPECT_TRUE(h1.HintTexts().empty());

  vcl::Application->HintControl = stray;
  // Taking the parent away removes the last link to the first editor, so the choice falls back to
  // the head of the open list.
  stray->SetParent(nullptr);
  h1.ClearCalls();
  h2.ClearCalls();
  vcl::Application->SetHint("|In no window");
  EXPECT_EQ(LastHint(h2), "In no window") << "out of every editor: the first open editor speaks";
  EXPECT_TRUE(h1.HintTexts().empty());
  vcl::Free(stray);
  // Nothing here resets the hint control after it was set to this object; it lets go of a freed
  // control by itself.
  EXPECT_EQ(vcl::Application->HintControl.Get(), nullptr);

  first->HostCommand(kp::pcShowEditor, 0, 0);
  second->HostCommand(kp::pcShowEditor, 0, 0);
  vcl::Application->SetHint("");
  first.reset();
  second.reset();
  os::headless::DestroyForeignWindow(firstWindow);
  os::headless::DestroyForeignWindow(secondWindow);
}

// The editor's step runs every frame while the editor is shown (and, when the plug-in asks,
// while it is hidden too); nothing of an instance stays with the animation timer after it.
struct TTickingPlug : synth::TTestPlug {
  using TTestPlug::TTestPlug;
  void EditorTick() override { ++Ticks; }
  int Ticks = 0;
};

TEST(Wrapper, TheEditorTicksWhileShownOrKeptAndLeavesTheTimerWithTheInstance) {
  // Time now moves only through Step, so the number of frames does not depend on how fast the
  // machine runs.
  os::headless::UseSteppedClock(true);
  host::THost h;
  // A plain pointer, because the test reads Ticks from the derived type and ends the instance
  // itself at a chosen moment.
  auto* plug = new TTickingPlug(1, &h);
  // Plays N frames of 16 ms and returns the ticks gained. The queue is pumped several times per
  // frame so that messages posted while others are handled can still arrive within it.
  const auto frames = [&](int N) {
    const int before = plug->Ticks;
    for (int i = 0; i < N; ++i) {
      os::headless::Step(16);
      for (int j = 0; j < 4; ++j) os::PumpPending();
    }
    return plug->Ticks - before;
  };
  EXPECT_EQ(frames(5), 0) << "not before the editor is shown";
  const uint32_t window = os::headless::CreateForeignWindow({0, 0, 600, 400});
  plug->HostCommand(kp::pcShowEditor, 0, window);
  // One frame of slack is allowed, since the first step need not fall into the first frame.
  EXPECT_GE(frames(5), 4);
  plug->HostCommand(kp::pcShowEditor, 0, 0);
  EXPECT_EQ(frames(5), 0) << "hidden";
  plug->KeepEditorTick = true;
  plug->HostCommand(kp::pcShowEditor, 0, window);
  plug->HostCommand(kp::pcShowEditor, 0, 0);
  EXPECT_GE(frames(5), 4) << "kept while hidden";
  plug->HostCommand(kp::pcShowEditor, 0, window);
  // After FreePlugin the address serves only as the key under which steps were registered; it must
  // not be dereferenced.
  const void* gone = plug;
  plug->FreePlugin();  // with its editor shown and its step registered
  // A true result would mean there was still something to remove. The timer would then call into
  // freed memory on a later frame.
  EXPECT_FALSE(windows::RemoveAllAnimations(const_cast<void*>(gone))) << "a step of the freed instance remains";
  EXPECT_EQ(PlugHelper->OpenEditors.Count, 0);
  os::headless::DestroyForeignWindow(window);
  os::headless::UseSteppedClock(false);
}

TEST(Wrapper, ProcessEndClearsTheApplicationBinding) {
  host::THost h;
  // The instance is gone at once, yet the application keeps its binding. Only the end of the
  // wrapper, below, takes it back.
  NewPlug(h, 1).reset();
  ASSERT_EQ(vcl::Application->Handle, h.AppWindow);
  ASSERT_TRUE(vcl::Application->OnIdle);

  kp::EndPlugWrapper();
  EXPECT_EQ(PlugHelper, nullptr);
  EXPECT_FALSE(vcl::Application->OnIdle);
  EXPECT_FALSE(vcl::Application->OnGetMainFormHandle);
  EXPECT_EQ(vcl::Application->Handle, 0u);

  // The wrapper is started again both to check a second start and because other tests in this
  // process need PlugHelper.
  kp::StartPlugWrapper();
  ASSERT_NE(PlugHelper, nullptr);
  EXPECT_EQ(PlugHelper->Instances.Count, 0);
  EXPECT_TRUE(vcl::Application->OnIdle);
  EXPECT_EQ(vcl::FormatSettings.DecimalSeparator, '.');
  EXPECT_TRUE(vcl::IsMultiThread);
}

}  // namespace
