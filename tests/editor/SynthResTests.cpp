// The knob context menu as the plug-ins share it: the one module, its menu on every parameter
// control, the host's entries built at each opening from whatever the host answers, Reset,
// and the host's entries picked going back to the instance that owns the control.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "editor/SynthForm.h"
#include "editor/SynthRes.h"
#include "host/lib/GuiLoop.h"
#include "host/lib/Host.h"
#include "os/Headless.h"
#include "synth/TestPlug.h"
#include "vcl/Menus.h"

namespace {

namespace headless = os::headless;
using editor::TSynthResModule;

constexpr int32_t MixParam = 6;  // Osc 2 mix level: 0..128, default 64

// Answers ParamMenuEntry with records it holds as raw bytes: a caption may be null or any
// bytes, and an endless host answers every entry number.
class TMenuHost : public host::THost {
 public:
  // The caption is a bare pointer and not a string, which lets a test hand over null or bytes that
  // are not valid UTF-8.
  struct TRawEntry {
    const char* Caption;
    int32_t Flags;
  };
  // Calls the base class first, so a menu request is recorded even when the answer is then
  // replaced. An answer of 0 means that there is no entry with this number, and that is what ends
  // the menu's list.
  intptr_t KP_STDCALL HostDispatch(int32_t Tag, int32_t ID, int32_t Index, intptr_t Value) override {
    const intptr_t answer = THost::HostDispatch(Tag, ID, Index, Value);
    if (ID != kp::hcParamMenuEntry || !Scripted) return answer;
    if (Endless) {
      FRecord = {"Again", 0};
      return reinterpret_cast<intptr_t>(&FRecord);
    }
    if (Value < 0 || static_cast<size_t>(Value) >= Entries.size()) return 0;
    const TRawEntry& e = Entries[static_cast<size_t>(Value)];
    // The address of this member is returned, so the record outlives the call, but the next answer
    // overwrites it and a caller has to use it before asking again.
    FRecord = {e.Caption, e.Flags};
    return reinterpret_cast<intptr_t>(&FRecord);
  }
  // While false, the base class answers, with the entries given to SetMenuEntries.
  bool Scripted = false;
  bool Endless = false;
  std::vector<TRawEntry> Entries;

 private:
  kp::MenuEntryRecord FRecord{};
};

// Two plug-ins with a host each share a single menu, so a request or a pick that ends up at the
// wrong instance shows in the other host's calls.
class KnobMenu : public testing::Test {
 protected:
  void SetUp() override {
    if (!headless::SetScreen(headless::DefaultScreen())) GTEST_SKIP() << "needs the headless window system";
    headless::Reset();
    headless::UseSteppedClock(true);
    First = new synth::TTestPlug(1, &FirstHost);
    Second = new synth::TTestPlug(2, &SecondHost);
    ASSERT_NE(editor::FormOf(First), nullptr);
    ASSERT_NE(editor::FormOf(Second), nullptr);
    Menu = editor::SynthRes()->WheelMenu();
    ASSERT_NE(Menu, nullptr);
    FirstHost.ClearCalls();
    SecondHost.ClearCalls();
  }
  void TearDown() override {
    if (First) First->FreePlugin();
    if (Second) Second->FreePlugin();
    headless::Reset();
  }

  // What opening the menu on a control does before its windows open.
  void OpenOn(vcl::TControl* Control) {
    Menu->PopupComponent = Control;
    Menu->OnPopup(Menu);
  }
  vcl::TControl* MixKnob(const synth::TTestPlug* Plug) const { return editor::FormOf(Plug)->ParamControl(MixParam); }
  // Index 0 is Reset and 1 the separator; the host's entries start at 2.
  vcl::TMenuItem* Item(int Index) const { return Menu->Items()->Items(Index); }
  std::vector<std::string> Captions() const {
    std::vector<std::string> out;
    for (int i = 0; i < Menu->Items()->Count(); ++i) out.push_back(Item(i)->Caption());
    return out;
  }
  // The entry numbers the host was asked for, with the parameter, in order.
  static std::vector<std::pair<int32_t, intptr_t>> EntryRequests(const host::THost& Host) {
    // Keeps only the menu requests and drops other dispatches. The request that found no further
    // entry is in the list as well, so n entries give n + 1 pairs.
    std::vector<std::pair<int32_t, intptr_t>> out;
    for (const host::THostCall& c : Host.CallsOf("HostDispatch"))
      if (c.ID == kp::hcParamMenuEntry) out.emplace_back(c.Index, c.Value);
    return out;
  }
  // Picks an item as the menu does once it has closed: through the framework's command.
  static void Pick(const vcl::TMenuItem* Item) { ASSERT_TRUE(vcl::PopupList().DispatchCommand(Item->Command())); }

  TMenuHost FirstHost, SecondHost;
  synth::TTestPlug* First = nullptr;
  synth::TTestPlug* Second = nullptr;
  windows::TQuickPopupMenu* Menu = nullptr;
};

TEST_F(KnobMenu, OneModuleServesEveryParameterControlOfEveryEditor) {
  // In the VCL, automatic settings may add hotkey marks to captions and hide needless separators.
  // Manual ones leave the items as they were built, which the caption comparisons rely on.
  EXPECT_EQ(Menu->AutoHotkeys, vcl::maManual);
  EXPECT_EQ(Menu->AutoLineReduction, vcl::maManual);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"&Reset", "-"}));
  for (const synth::TTestPlug* plug : {First, Second}) {
    const editor::TSynthEditorForm* form = editor::FormOf(plug);
    int32_t withMenu = 0;
    for (int32_t i = 0; i < form->ControlCount(); ++i) {
      const vcl::TControl* c = form->Controls(i);
      // Both halves are needed: the gradient has the tag 0 without being a selector, and it must
      // get no menu.
      const bool parameter = dynamic_cast<const controls::TCustomSelector*>(c) && c->Tag >= 0;
      EXPECT_EQ(c->PopupMenu(), parameter ? Menu : nullptr) << c->Name();
      withMenu += c->PopupMenu() != nullptr;
    }
    EXPECT_EQ(withMenu, synth::NumParams);
  }
}

TEST_F(KnobMenu, ResetSetsTheDefaultAndTellsTheHostThenThePlugIn) {
  // Both instances start away from the default of 64, so the reset shows in the first and a stray
  // one would show in the second.
  First->ParamAccess(MixParam, 100, kp::pfStore | kp::pfUpdateControl);
  Second->ParamAccess(MixParam, 100, kp::pfStore | kp::pfUpdateControl);
  FirstHost.ClearCalls();
  SecondHost.ClearCalls();
  OpenOn(MixKnob(First));
  EXPECT_EQ(Captions(), (std::vector<std::string>{"&Reset", "-"})) << "the host supplies nothing";
  // A single request for entry 0 is enough, since the empty answer ends the list.
  EXPECT_EQ(EntryRequests(FirstHost), (std::vector<std::pair<int32_t, intptr_t>>{{MixParam, 0}}));
  FirstHost.ClearCalls();
  Pick(Item(0));
  const std::vector<host::THostCall> calls = FirstHost.Calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0].Slot, "OnParamChanged");
  EXPECT_EQ(calls[0].Index, MixParam);
  EXPECT_EQ(calls[0].Value, 64);
  EXPECT_EQ(FirstHost.HintTexts(), std::vector<std::string>{"Osc 2 mix level: 50%"});
  EXPECT_EQ(First->Params[MixParam].load(), 64);
  EXPECT_EQ(Second->Params[MixParam].load(), 100) << "untouched";
  EXPECT_TRUE(SecondHost.Calls().empty());
}

TEST_F(KnobMenu, HostEntriesFollowResetAndAPickGoesBackToTheOwningInstance) {
  FirstHost.SetMenuEntries(MixParam, {{"Link to controller...", 0}, {"Edit events", 0}, {"Init song", 1}});
  SecondHost.SetMenuEntries(MixParam, {{"Automate", 2}});
  OpenOn(MixKnob(First));
  EXPECT_EQ(Captions(), (std::vector<std::string>{"&Reset", "-", "Link to controller...", "Edit events", "Init song"}));
  EXPECT_FALSE(Item(1)->Visible) << "the separator is hidden";
  EXPECT_EQ(Menu->Items()->Tag, MixParam);
  // Three entries take four requests; the one for number 3 is answered with nothing and stops the
  // building.
  EXPECT_EQ(EntryRequests(FirstHost),
            (std::vector<std::pair<int32_t, intptr_t>>{{MixParam, 0}, {MixParam, 1}, {MixParam, 2}, {MixParam, 3}}));
  for (int32_t n = 0; n < 3; ++n) {
    // The tag holds the host's own number for the entry, and a pick sends it back. Menu item 3
    // therefore reports the value 1.
    EXPECT_EQ(Item(2 + n)->Tag, n);
    EXPECT_FALSE(Item(2 + n)->Checked());
    EXPECT_EQ(Item(2 + n)->Enabled, n != 2) << "flag bit 0 disables";
  }
  FirstHost.ClearCalls();
  Pick(Item(3));
  const std::vector<host::THostCall> calls = FirstHost.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].ID, kp::hcParamMenuPick);
  EXPECT_EQ(calls[0].Index, MixParam);
  EXPECT_EQ(calls[0].Value, 1);
  FirstHost.ClearCalls();
  // Clicks the item directly instead of going through Pick, so the item itself has to hold the
  // click back.
  Item(4)->Click();
  EXPECT_TRUE(FirstHost.Calls().empty()) << "a disabled entry cannot be picked";

  // The second editor's opening replaces the first's entries with its own.
  OpenOn(MixKnob(Second));
  EXPECT_EQ(Captions(), (std::vector<std::string>{"&Reset", "-", "Automate"}));
  EXPECT_TRUE(Item(2)->Checked()) << "flag bit 1 checks";
  EXPECT_TRUE(EntryRequests(FirstHost).empty());
  Pick(Item(2));
  // Takes the last dispatch because the requests from opening the menu come before it.
  ASSERT_EQ(SecondHost.CallsOf("HostDispatch").back().ID, kp::hcParamMenuPick);
  EXPECT_EQ(SecondHost.CallsOf("HostDispatch").back().Value, 0);
  EXPECT_TRUE(FirstHost.CallsOf("OnParamChanged").empty());
}

// What the host answers, and the menu that shows it.
struct THostAnswer {
  const char* Name;
  std::vector<TMenuHost::TRawEntry> Entries;
  bool Endless;
  std::vector<std::string> Captions;  // the host's items only
  // Any value but 0 makes the test compare this number and ignore Captions; 0 makes it compare the
  // captions, even when that list is empty.
  size_t Count;                       // of the host's items, when Captions does not list them
};

// Googletest finds this overload by its name and prints it for the parameter, in place of a dump
// of the bytes.
void PrintTo(const THostAnswer& Answer, std::ostream* Out) { *Out << Answer.Name; }

class KnobMenuHostAnswers : public KnobMenu, public testing::WithParamInterface<THostAnswer> {};

TEST_P(KnobMenuHostAnswers, BuildAMenuThatCanBeShown) {
  const THostAnswer& a = GetParam();
  FirstHost.Scripted = true;
  // Four entries from an earlier opening give 6 items with Reset and the separator. They make
  // leftovers visible, as the second opening must replace them even when it brings fewer or none.
  FirstHost.Entries = {{"Stale", 0}, {"Stale", 0}, {"Stale", 0}, {"Stale", 0}};
  OpenOn(MixKnob(First));
  ASSERT_EQ(Menu->Items()->Count(), 6);
  FirstHost.Entries = a.Entries;
  FirstHost.Endless = a.Endless;
  OpenOn(MixKnob(First));
  std::vector<std::string> hostItems = Captions();
  // Drops Reset and the separator, which leaves the host's items.
  hostItems.erase(hostItems.begin(), hostItems.begin() + 2);
  if (a.Count) {
    EXPECT_EQ(hostItems.size(), a.Count);
  } else {
    EXPECT_EQ(hostItems, a.Captions);
  }
  EXPECT_EQ(Item(0)->Caption(), "&Reset");
}

// In the UTF-8 case the first two bytes after Caf form a valid letter and stay, while the lone FF
// and the unfinished C3 at the end each become the replacement character EF BF BD. The last two
// cases both have to stop at MaxHostMenuEntries, one with a long list and one whose host has no
// end.
INSTANTIATE_TEST_SUITE_P(
    Bad, KnobMenuHostAnswers,
    testing::Values(
        THostAnswer{"FewerThanLastTime", {{"Only", 0}}, false, {"Only"}, 0}, THostAnswer{"NoneAtAll", {}, false, {}, 0},
        THostAnswer{"NullCaptionIsEmpty", {{nullptr, 0}, {"After", 0}}, false, {"", "After"}, 0},
        THostAnswer{
            "InvalidUtf8IsReplaced", {{"Caf\xC3\xA9 \xFF\xC3", 0}}, false, {"Caf\xC3\xA9 \xEF\xBF\xBD\xEF\xBF\xBD"}, 0},
        THostAnswer{"TenThousandAreCut",
                    std::vector<TMenuHost::TRawEntry>(10000, {"Entry", 0}),
                    false,
                    {},
                    kp::MaxHostMenuEntries},
        THostAnswer{"AHostThatNeverEndsIsCut", {}, true, {}, kp::MaxHostMenuEntries}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A right click on a parameter control opens the menu where a click would have changed the
// value: a knob jumps to the point, a slider's handle follows it, a selector takes the cell.
struct TRightClick {
  const char* Control;
  int32_t Param, Value;
};

void PrintTo(const TRightClick& Click, std::ostream* Out) { *Out << Click.Control; }

class KnobMenuRightClick : public KnobMenu, public testing::WithParamInterface<TRightClick> {};

// Sends a real press and release through the window system, since the question is which mouse
// handling a control applies to the right button. The value set beforehand must survive both.
TEST_P(KnobMenuRightClick, OpensTheMenuAndLeavesTheValue) {
  const TRightClick& c = GetParam();
  FirstHost.SetMenuEntries(c.Param, {{"Edit events", 0}});
  First->ParamAccess(c.Param, c.Value, kp::pfStore | kp::pfUpdateControl);
  host::THostWindow window("host", 558, 389, false);
  First->HostCommand(kp::pcShowEditor, 0, static_cast<intptr_t>(window.Handle()));
  for (int i = 0; i < 4; ++i) os::PumpPending();
  vcl::TControl* control = editor::FormOf(First)->ParamControl(c.Param);
  ASSERT_EQ(control->Name(), c.Control);
  // A quarter of the way in, away from the centre, so the spot is clearly one that a value could
  // be read from.
  os::POINT p{control->Left() + control->Width() / 4, control->Top() + control->Height() / 4};
  os::ClientToScreen(First->EditorHandle, &p);
  headless::MovePointer(p);
  os::PumpPending();
  FirstHost.ClearCalls();
  // The menu's loop gives the host its idle turns: the host looks, then closes the menu.
  vcl::TComponent* openedFor = nullptr;
  vcl::TRect firstWindow;
  // The menu runs its own loop inside the handling of the release, so the test can look at it only
  // from this callback. It acts once, on the first idle turn with a menu open, and has to close
  // the menu or the loop would not return.
  FirstHost.OnAppIdle = [&] {
    if (!windows::TQuickPopupMenu::IsMenuOpen() || openedFor) return;
    openedFor = windows::TQuickPopupMenu::OpenMenu()->PopupComponent.Get();
    firstWindow = windows::TQuickPopupMenu::OpenMenu()->Window(0)->BoundsRect();
    windows::TQuickPopupMenu::CloseOpenMenu();
  };
  headless::Press(3);
  os::PumpPending();
  EXPECT_TRUE(EntryRequests(FirstHost).empty()) << "the menu opens on release";
  headless::Release(3);
  for (int i = 0; i < 4; ++i) os::PumpPending();
  // The callback refers to locals of this test, while the host is a member of the fixture and
  // lives on after them.
  FirstHost.OnAppIdle = nullptr;
  EXPECT_EQ(openedFor, control);
  EXPECT_EQ(firstWindow.Left, p.x) << "at the pointer";
  EXPECT_EQ(firstWindow.Top, p.y);
  // The host has one entry, so there are two requests, the second of them finding the end. More
  // would mean that the menu was built twice.
  EXPECT_EQ(EntryRequests(FirstHost), (std::vector<std::pair<int32_t, intptr_t>>{{c.Param, 0}, {c.Param, 1}}));
  EXPECT_TRUE(FirstHost.CallsOf("OnParamChanged").empty()) << "the value stays";
  EXPECT_EQ(First->Params[c.Param].load(), c.Value);
  // Hides the editor while its parent still exists, because the window is a local and goes before
  // TearDown frees the plug-in.
  First->HostCommand(kp::pcShowEditor, 0, 0);
}

// One control of each kind: a knob, a slider and a shape selector, as each treats a click in its
// own way.
INSTANTIATE_TEST_SUITE_P(Controls, KnobMenuRightClick,
                         testing::Values(TRightClick{"VectorWheel7", MixParam, 100},
                                         TRightClick{"VectorSlider3", 11, 40}, TRightClick{"Osc2Select", 8, 3}),
                         [](const auto& Info) { return std::string(Info.param.Control); });

}  // namespace
