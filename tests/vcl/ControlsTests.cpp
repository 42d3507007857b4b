// Controls and forms on the headless window system: a form resource with windowed and
// windowless controls comes alive, messages and mouse input reach the right control,
// hints follow the mouse, modal forms return, scaling and anchoring hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "os/Headless.h"
#include "os/Input.h"
#include "vcl/Controls.h"
#include "vcl/FormRes.h"
#include "vcl/Forms.h"
#include "vcl/TypInfo.h"

namespace vcltest {

using namespace vcl;

// Fills its client area with its colour.
class TTestPanel : public TCustomControl {
  VCL_DECLARE_CLASS

 public:
  using TCustomControl::TCustomControl;
  void Paint() override {
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(Rect(0, 0, Width(), Height()));
  }
};

class TTestGraphic : public TGraphicControl {
  VCL_DECLARE_CLASS

 public:
  using TGraphicControl::TGraphicControl;
  void Paint() override {
    ++Paints;
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(Rect(0, 0, Width(), Height()));
  }
  int Paints = 0;
};

class TTestForm : public TForm {
  VCL_DECLARE_CLASS

 public:
  using TForm::TForm;
  void FormCreate(TObject*) { Log.push_back("create"); }
  void FormKeyDown(TObject*, uint16_t& Key, TShiftState) { Log.push_back("key " + std::to_string(Key)); }
  void KnobMenuPopup(TObject* Sender) {
    Log.push_back("popup " + static_cast<TPopupMenu*>(Sender)->PopupComponent->Name());
  }
  void ResetClick(TObject*) { Log.push_back("reset"); }
  void KnobClick(TObject* Sender) { Log.push_back("click " + static_cast<TComponent*>(Sender)->Name()); }
  void PanelMouseDown(TObject* Sender, TMouseButton, TShiftState, int32_t X, int32_t Y) {
    Log.push_back("down " + static_cast<TComponent*>(Sender)->Name() + " " + std::to_string(X) + "," +
                  std::to_string(Y));
  }
  std::vector<String> Log;
};

const TClassInfo& TTestPanel::StaticClass() {
  static const TClassInfo info = TClassBuilder<TTestPanel>("TTestPanel", &TCustomControl::StaticClass()).Done();
  return info;
}

const TClassInfo& TTestGraphic::StaticClass() {
  static const TClassInfo info = TClassBuilder<TTestGraphic>("TTestGraphic", &TGraphicControl::StaticClass()).Done();
  return info;
}

const TClassInfo& TTestForm::StaticClass() {
  static const TClassInfo info = TClassBuilder<TTestForm>("TTestForm", &TForm::StaticClass())
                                     .Method("FormCreate", &TTestForm::FormCreate)
                                     .Method("FormKeyDown", &TTestForm::FormKeyDown)
                                     .Method("KnobMenuPopup", &TTestForm::KnobMenuPopup)
                                     .Method("ResetClick", &TTestForm::ResetClick)
                                     .Method("KnobClick", &TTestForm::KnobClick)
                                     .Method("PanelMouseDown", &TTestForm::PanelMouseDown)
                                     .Done();
  return info;
}

namespace {
const bool Registered = (RegisterClasses({&TTestPanel::StaticClass(), &TTestGraphic::StaticClass()}), true);
}  // namespace

}  // namespace vcltest

namespace {

using namespace vcl;
using namespace vcltest;
namespace headless = os::headless;

struct TFormDeleter {
  void operator()(TCustomForm* F) const { Free(F); }
};
using FormPtr = std::unique_ptr<TTestForm, TFormDeleter>;

template <class T>
T* Find(TComponent* Root, const char* Name) {
  auto* found = dynamic_cast<T*>(Root->FindComponent(Name));
  if (!found) throw std::runtime_error(String("no ") + Name);
  return found;
}

class Controls : public testing::Test {
 protected:
  void SetUp() override {
    if (!headless::SetScreen(headless::DefaultScreen())) GTEST_SKIP() << "needs the headless window system";
    headless::Reset();
    headless::UseSteppedClock(true);
    FIdleHintSearch = Application->IdleHintSearch;
    FOnHint = Application->OnHint;
    Application->IdleHintSearch = true;
    // Idle time never waits here: the loop keeps turning while a test feeds it input.
    FIdle = Application->OnIdle;
    Application->OnIdle = [](TObject*, bool& Done) { Done = false; };
  }
  void TearDown() override {
    Application->OnIdle = FIdle;
    Application->OnHint = FOnHint;
    Application->IdleHintSearch = FIdleHintSearch;
    Application->HintControl = nullptr;
    Application->SetHint("");
    headless::Reset();
  }
  // Moves the pointer to a point of a control's client area and lets the messages through.
  static void MoveTo(TControl* C, int32_t X, int32_t Y) {
    const TPoint p = C->ClientToScreen({X, Y});
    headless::MovePointer({p.X, p.Y});
    Application->ProcessMessages();
  }
  static void ClickAt(TControl* C, int32_t X, int32_t Y, uint32_t Button = 1) {
    MoveTo(C, X, Y);
    headless::Press(Button);
    headless::Release(Button);
    Application->ProcessMessages();
  }
  // One turn of the loop with nothing queued: the idle work runs.
  static void Idle() {
    Application->ProcessMessages();
    Application->HandleMessage();
  }
  static FormPtr ShownForm() {
    FormPtr form(Construct<TTestForm>(nullptr));
    form->Show();
    Application->ProcessMessages();
    return form;
  }
  TIdleEvent FIdle;
  TNotifyEvent FOnHint;
  bool FIdleHintSearch = false;
};

TEST_F(Controls, ResourceBuildsALiveTree) {
  FormPtr form(Construct<TTestForm>(nullptr));
  EXPECT_EQ(form->Log, (std::vector<String>{"create"}));
  EXPECT_EQ(form->Name(), "TestForm");
  EXPECT_EQ(form->Caption(), "Test form");
  EXPECT_EQ(form->BorderStyle(), bsNone);
  EXPECT_EQ(form->ClientWidth(), 300);
  EXPECT_FALSE(form->Visible());
  auto* panel = Find<TTestPanel>(form.get(), "Panel");
  auto* knob = Find<TTestGraphic>(form.get(), "Knob");
  auto* label = Find<TTestGraphic>(form.get(), "Label");
  auto* button = Find<TTestPanel>(form.get(), "Button");
  auto* menu = Find<TPopupMenu>(form.get(), "KnobMenu");
  EXPECT_EQ(panel->Parent(), form.get());
  EXPECT_EQ(knob->Parent(), panel);
  EXPECT_EQ(knob->Owner(), form.get());
  EXPECT_EQ(knob->BoundsRect(), Bounds(20, 30, 40, 40));
  EXPECT_EQ(button->Anchors(), (TAnchors{akTop, akRight}));
  EXPECT_EQ(button->TabOrder(), 1);
  EXPECT_FALSE(label->Enabled());
  EXPECT_EQ(knob->PopupMenu(), menu);
  ASSERT_EQ(menu->Items()->Count(), 2);
  EXPECT_EQ(menu->Items()->Items(1)->Items(0)->Caption(), "Deep");
  // Untouched children take their parent's font and colour settings.
  EXPECT_TRUE(knob->ParentFont());
  EXPECT_EQ(knob->Font()->Height(), form->Font()->Height());
  EXPECT_FALSE(form->HandleAllocated());  // windows come when first needed

  knob->Click();
  menu->Items()->Items(0)->Click();
  EXPECT_EQ(form->Log, (std::vector<String>{"create", "click Knob", "reset"}));
}

TEST_F(Controls, WrittenBackAndReadAgainIsTheSameTree) {
  FormPtr form(Construct<TTestForm>(nullptr));
  const String written = WriteComponentText(form.get());
  FormPtr again(new TTestForm(nullptr));
  ReadComponentText("TTestForm", written, again.get());
  EXPECT_EQ(WriteComponentText(again.get()), written);
  EXPECT_EQ(written, *FindFormResource("TTestForm")) << "the resource holds only values that differ from defaults";
}

TEST_F(Controls, FreeingAComponentClearsEveryReferenceToIt) {
  FormPtr form(Construct<TTestForm>(nullptr));
  auto* knob = Find<TTestGraphic>(form.get(), "Knob");
  auto* menu = Find<TPopupMenu>(form.get(), "KnobMenu");
  menu->PopupComponent = knob;
  Application->HintControl = knob;
  TForm other(nullptr);
  auto* stranger = new TTestGraphic(&other);  // owned elsewhere, refers across owners
  stranger->SetPopupMenu(menu);

  delete menu;
  EXPECT_EQ(knob->PopupMenu(), nullptr);
  EXPECT_EQ(stranger->PopupMenu(), nullptr);
  EXPECT_EQ(form->FindComponent("KnobMenu"), nullptr);
  EXPECT_EQ(form->FindComponent("ResetItem"), nullptr);  // its items went with it

  // A parent frees its children, whoever owns them; references to them go too.
  auto* panel = Find<TTestPanel>(form.get(), "Panel");
  delete panel;
  EXPECT_EQ(Application->HintControl.Get(), nullptr);
  EXPECT_EQ(form->FindComponent("Knob"), nullptr);
  EXPECT_EQ(form->FindComponent("Label"), nullptr);
  EXPECT_EQ(form->ControlCount(), 1);
  std::vector<TWinControl*> tabs;
  form->GetTabOrderList(tabs);
  EXPECT_EQ(tabs, (std::vector<TWinControl*>{Find<TTestPanel>(form.get(), "Button")}));
}

TEST_F(Controls, MouseInputReachesWindowlessChildren) {
  FormPtr form = ShownForm();
  auto* panel = Find<TTestPanel>(form.get(), "Panel");
  auto* knob = Find<TTestGraphic>(form.get(), "Knob");
  auto* label = Find<TTestGraphic>(form.get(), "Label");
  auto* button = Find<TTestPanel>(form.get(), "Button");
  ASSERT_TRUE(panel->HandleAllocated());
  form->Log.clear();

  ClickAt(knob, 5, 6);
  // A disabled windowless child is passed over: the panel beneath gets the press.
  ClickAt(label, 1, 2);
  ClickAt(button, 3, 3);
  EXPECT_EQ(form->Log, (std::vector<String>{"down Knob 5,6", "click Knob", "down Panel 71,32", "click Button"}));

  // Mouse enter and leave follow the pointer between children.
  std::vector<String> moves;
  knob->OnMouseEnter = [&](TObject*) { moves.push_back("enter"); };
  knob->OnMouseLeave = [&](TObject*) { moves.push_back("leave"); };
  MoveTo(knob, 10, 10);
  MoveTo(knob, 12, 10);
  MoveTo(panel, 150, 100);
  EXPECT_EQ(moves, (std::vector<String>{"enter", "leave"}));
}

// Presses say what made them: the mouse, a pen, or a touch no window takes as touch; the
// extra buttons arrive as buttons of their own.
TEST_F(Controls, MousePressesSayWhatMadeThem) {
  FormPtr form = ShownForm();
  auto* knob = Find<TTestGraphic>(form.get(), "Knob");
  std::vector<String> seen;
  knob->OnMouseDown = [&](TObject*, TMouseButton Button, TShiftState Shift, int32_t, int32_t) {
    seen.push_back(std::to_string(Button) + (Shift.Contains(ssPen) ? " pen" : "") +
                   (Shift.Contains(ssTouch) ? " touch" : ""));
  };
  ClickAt(knob, 5, 6);
  ASSERT_TRUE(headless::UsePen(true, 0.5));
  ClickAt(knob, 5, 6);
  ASSERT_TRUE(headless::UsePen(false));
  ClickAt(knob, 5, 6, 4);
  ClickAt(knob, 5, 6, 5);
  const TPoint p = knob->ClientToScreen({5, 6});
  headless::Touch(1, os::TOUCHEVENTF_DOWN | os::TOUCHEVENTF_INRANGE | os::TOUCHEVENTF_PRIMARY, p.X * 100, p.Y * 100);
  headless::Touch(1, os::TOUCHEVENTF_UP | os::TOUCHEVENTF_PRIMARY, p.X * 100, p.Y * 100);
  Application->ProcessMessages();
  EXPECT_EQ(seen, (std::vector<String>{"0", "0 pen", "3", "4", "0 touch"}));
}

TEST_F(Controls, RightClickOpensThePopupMenuForTheControl) {
  FormPtr form = ShownForm();
  auto* knob = Find<TTestGraphic>(form.get(), "Knob");
  auto* menu = Find<TPopupMenu>(form.get(), "KnobMenu");
  form->Log.clear();
  ClickAt(knob, 4, 4, 3);
  EXPECT_EQ(form->Log, (std::vector<String>{"down Knob 4,4", "popup Knob"}));
  EXPECT_EQ(menu->PopupComponent.Get(), knob);
  EXPECT_EQ(menu->PopupPoint(), knob->ClientToScreen({4, 4}));
  // A menu that has closed hands its choice back as a command; the click comes with the loop.
  TMenuItem* reset = menu->Items()->Items(0);
  os::PostMessage(PopupList().Window(), os::WM_COMMAND, reset->Command(), 0);
  EXPECT_EQ(form->Log.back(), "popup Knob");
  Application->ProcessMessages();
  EXPECT_EQ(form->Log.back(), "reset");
  EXPECT_NE(menu->Items()->Items(1)->Command(), reset->Command());

  // Items made and freed at every opening, as often as there are numbers: none takes the
  // number of an item that stays.
  for (int i = 0; i < 70000; ++i) {
    auto* item = new TMenuItem(nullptr);
    ASSERT_NE(item->Command(), reset->Command()) << "after " << i << " items";
    menu->Items()->Add(item);
    menu->Items()->Delete(menu->Items()->Count() - 1);
  }
}

TEST_F(Controls, MessagesReachTheirControl) {
  FormPtr form = ShownForm();
  auto* button = Find<TTestPanel>(form.get(), "Button");
  form->Log.clear();
  // Keys go to the focused control, the form seeing them first (KeyPreview).
  button->SetFocus();
  Application->ProcessMessages();
  EXPECT_TRUE(button->Focused());
  EXPECT_EQ(form->ActiveControl(), button);
  os::SendMessage(button->Handle(), os::WM_KEYDOWN, 'A', 0);
  EXPECT_EQ(form->Log, (std::vector<String>{"key 65"}));
  // Perform and the window procedure meet in the same dispatch.
  EXPECT_EQ(os::SendMessage(button->Handle(), CM_HITTEST, 0, 0), 1);
  EXPECT_EQ(FindControl(button->Handle()), button);
  // Tab moves the focus in tab order, wrapping around; the key never reaches the control.
  auto* panel = Find<TTestPanel>(form.get(), "Panel");
  panel->SetTabStop(true);
  EXPECT_EQ(form->FindNextControl(button, true, true, false), panel);
  EXPECT_EQ(form->FindNextControl(panel, true, true, false), button);
  form->Log.clear();
  headless::KeyDown(os::VK_TAB);
  headless::KeyUp(os::VK_TAB);
  Application->ProcessMessages();
  EXPECT_TRUE(panel->Focused());
  EXPECT_EQ(form->ActiveControl(), panel);
  EXPECT_TRUE(form->Log.empty());
  // The wheel goes to the focused control and, unused there, up to its parents.
  std::vector<String> wheels;
  panel->OnMouseWheel = [&](TObject*, TShiftState, int32_t Delta, TPoint, bool& Handled) {
    wheels.push_back("panel " + std::to_string(Delta));
    Handled = Delta > 0;
  };
  form->OnMouseWheel = [&](TObject*, TShiftState, int32_t Delta, TPoint, bool& Handled) {
    wheels.push_back("form " + std::to_string(Delta));
    Handled = true;
  };
  MoveTo(panel, 5, 5);
  headless::Wheel(1);
  headless::Wheel(-2);
  Application->ProcessMessages();
  EXPECT_EQ(wheels, (std::vector<String>{"panel 120", "panel -240", "form -240"}));
}

TEST_F(Controls, PaintsWindowlessChildrenIntoTheirParent) {
  FormPtr form = ShownForm();
  auto* panel = Find<TTestPanel>(form.get(), "Panel");
  auto* knob = Find<TTestGraphic>(form.get(), "Knob");
  knob->Repaint();
  std::vector<uint32_t> pixels(static_cast<size_t>(panel->Width() * panel->Height()));
  ASSERT_TRUE(os::ReadWindowPixels(panel->Handle(), pixels.data(), panel->Width(), panel->Height()));
  const auto at = [&](int32_t x, int32_t y) { return pixels[static_cast<size_t>(y * panel->Width() + x)] & 0xFFFFFFu; };
  EXPECT_EQ(at(25, 35), 0xFF0000u);  // the knob, red (0x00RRGGBB in the pixel word)
  EXPECT_EQ(at(75, 35), 0x00FF00u);  // the label, lime
  EXPECT_EQ(at(5, 5), 0x0000FFu);    // the panel, blue
  EXPECT_GE(knob->Paints, 1);
}

TEST_F(Controls, HintsFollowTheMouse) {
  FormPtr form = ShownForm();
  auto* knob = Find<TTestGraphic>(form.get(), "Knob");
  auto* label = Find<TTestGraphic>(form.get(), "Label");
  std::vector<String> hints;
  Application->OnHint = [&](TObject*) { hints.push_back(Application->Hint()); };

  // The idle search finds the control under the mouse, disabled ones too.
  MoveTo(knob, 3, 3);
  Idle();
  EXPECT_EQ(Application->HintControl.Get(), knob);
  MoveTo(label, 3, 3);
  Idle();
  EXPECT_EQ(Application->HintControl.Get(), label);
  EXPECT_EQ(FindDragTarget(label->ClientToScreen({3, 3}), true), label);
  EXPECT_EQ(FindDragTarget(label->ClientToScreen({3, 3}), false), label->Parent());

  // The process-wide switch leaves the hint to whoever tracks it instead.
  Application->IdleHintSearch = false;
  MoveTo(knob, 3, 3);
  Idle();
  EXPECT_EQ(Application->HintControl.Get(), label);

  // A direct hint is seen by OnHint and leaves the stored hint as it was.
  Application->DirectHint(knob, "Knob: cell 3");
  EXPECT_EQ(hints, (std::vector<String>{"^b^aKnob", "Label hint", "Knob: cell 3"}));
  EXPECT_EQ(Application->Hint(), "Label hint");
  EXPECT_EQ(Application->HintControl.Get(), knob);
}

TEST_F(Controls, ShowModalRunsItsLoopAndReturns) {
  FormPtr owner = ShownForm();
  FormPtr dialog(Construct<TTestForm>(nullptr));
  auto* button = Find<TTestPanel>(dialog.get(), "Button");
  int levelInside = -1;
  bool ownerEnabledInside = true;
  button->OnClick = [&](TObject*) {
    levelInside = Application->ModalLevel();
    ownerEnabledInside = os::IsWindowEnabled(owner->Handle()) != 0;
    dialog->ModalResult = mrOk;
  };
  // Once shown, the user clicks the button.
  dialog->OnShow = [&](TObject*) {
    const TPoint p = dialog->ClientToScreen({button->Left() + 5, button->Top() + 5});
    headless::MovePointer({p.X, p.Y});
    headless::Press(1);
    headless::Release(1);
  };
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(levelInside, 1);
  EXPECT_FALSE(ownerEnabledInside);
  EXPECT_EQ(Application->ModalLevel(), 0);
  EXPECT_FALSE(dialog->Visible());
  EXPECT_TRUE(os::IsWindowEnabled(owner->Handle()));
  EXPECT_THROW(owner->ShowModal(), EInvalidOperation);  // a visible form cannot go modal
}

TEST_F(Controls, FormsShowActivateAndClose) {
  std::vector<String> log;
  auto* form = Construct<TTestForm>(nullptr);
  TComponent watcher(nullptr);
  TRef<TComponent> watch{&watcher};
  watch = form;
  form->OnShow = [&](TObject*) { log.push_back("show"); };
  form->OnHide = [&](TObject*) { log.push_back("hide"); };
  form->OnActivate = [&](TObject*) { log.push_back("activate"); };
  form->OnCloseQuery = [&](TObject*, bool& CanClose) {
    log.push_back("query");
    CanClose = log.size() > 4;  // the first request is refused
  };
  form->OnClose = [&](TObject*, TCloseAction& Action) {
    log.push_back("close");
    Action = caFree;
  };
  form->OnDestroy = [&](TObject*) { log.push_back("destroy"); };
  EXPECT_EQ(Screen->Forms(Screen->FormCount() - 1), form);
  form->SetFormStyle(fsStayOnTop);
  form->Show();
  EXPECT_TRUE(os::GetWindowLongPtr(form->Handle(), os::GWL_EXSTYLE) & os::WS_EX_TOPMOST);
  Application->ProcessMessages();
  EXPECT_TRUE(form->Active());
  EXPECT_EQ(Screen->ActiveForm(), form);
  os::SendMessage(form->Handle(), os::WM_CLOSE, 0, 0);  // refused
  EXPECT_TRUE(form->Visible());
  form->Hide();
  form->Show();
  form->Close();  // frees the form once the queue gets to it
  EXPECT_EQ(watch.Get(), form);
  Application->ProcessMessages();
  EXPECT_EQ(watch.Get(), nullptr);
  // (Whether showing again activates again is the window system's affair: it keeps a hidden
  // window active.)
  log.erase(std::remove(log.begin() + 2, log.end(), "activate"), log.end());
  EXPECT_EQ(log, (std::vector<String>{"show", "activate", "query", "hide", "show", "query", "close", "destroy"}));
  EXPECT_NE(Screen->ActiveForm(), form);
}

TEST_F(Controls, ChangeScaleScalesBoundsAndFonts) {
  FormPtr form(Construct<TTestForm>(nullptr));
  auto* panel = Find<TTestPanel>(form.get(), "Panel");
  auto* knob = Find<TTestGraphic>(form.get(), "Knob");
  auto* button = Find<TTestPanel>(form.get(), "Button");
  knob->Font()->SetHeight(-11);  // its own font now
  knob->SetBounds(21, 31, 33, 15);
  form->ScaleBy(144, 96);
  struct {
    TControl* Control;
    TRect Bounds;
  } const cases[] = {
      // Left and top scale; the far edges scale and give the size: halves round away from zero.
      {panel, Bounds(15, 15, 300, 180)},
      {knob, Rect(32, 47, 81, 69)},  // 31.5 → 32, 46.5 → 47, 81, 69
      {button, Bounds(330, 15, 90, 45)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Control->BoundsRect(), c.Bounds) << c.Control->Name();
  EXPECT_EQ(form->ClientWidth(), 450);
  EXPECT_EQ(form->ClientHeight(), 300);
  EXPECT_EQ(form->Left(), 100);  // a form keeps its place
  EXPECT_EQ(form->PixelsPerInch(), 144);
  EXPECT_EQ(knob->Font()->Height(), -17);  // -16.5
  EXPECT_EQ(form->Font()->Height(), -17);
  // Children that take the parent's font follow it.
  EXPECT_EQ(Find<TTestGraphic>(form.get(), "Label")->Font()->Height(), -17);
}

TEST_F(Controls, FormsDesignedAtAnotherResolutionScaleWhenRead) {
  TForm form(nullptr);
  ReadComponentText("Scaled", R"(object F: TForm
  ClientHeight = 100
  ClientWidth = 150
  Font.Height = -8
  PixelsPerInch = 48
  object G: TGraphicControl
    Left = 5
    Top = 6
    Width = 10
    Height = 11
  end
end
)",
                    &form);
  ASSERT_EQ(Screen->PixelsPerInch(), 96);
  EXPECT_EQ(form.PixelsPerInch(), 96);
  EXPECT_EQ(form.ClientWidth(), 300);
  EXPECT_EQ(form.Font()->Height(), -16);
  EXPECT_EQ(Find<TGraphicControl>(&form, "G")->BoundsRect(), Bounds(10, 12, 20, 22));
  TForm unscaled(nullptr);
  ReadComponentText("Unscaled", "object F: TForm\n  ClientWidth = 150\n  PixelsPerInch = 48\n  Scaled = False\nend\n",
                    &unscaled);
  EXPECT_EQ(unscaled.ClientWidth(), 150);
}

TEST_F(Controls, FormsLiveInsideAHostWindow) {
  const uint32_t host = headless::CreateForeignWindow({200, 100, 900, 600});
  ASSERT_NE(host, 0u);
  FormPtr form(Construct<TTestForm>(nullptr));
  form->SetBounds(0, 0, 300, 200);
  form->SetParentWindow(host);
  form->Show();
  Application->ProcessMessages();
  const HWND handle = form->Handle();
  EXPECT_TRUE(os::GetWindowLongPtr(handle, os::GWL_STYLE) & os::WS_CHILD);
  EXPECT_EQ(headless::NativeState(handle).Foreign, host);
  EXPECT_EQ(form->ClientToScreen({0, 0}), (TPoint{200, 100}));
  // Back out of the host's window, the form is a window of its own again.
  form->SetParentWindow(0);
  EXPECT_FALSE(os::GetWindowLongPtr(form->Handle(), os::GWL_STYLE) & os::WS_CHILD);
  EXPECT_EQ(headless::NativeState(form->Handle()).Foreign, 0u);
  form.reset();
  headless::DestroyForeignWindow(host);
}

TEST_F(Controls, ScreenKnowsTheDisplayAndKeepsTheCursorTable) {
  Screen->UpdateMonitors();
  EXPECT_EQ(Screen->Width(), 1920);
  EXPECT_EQ(Screen->Height(), 1080);
  EXPECT_EQ(Screen->WorkAreaRect(), Rect(0, 0, 1920, 1040));
  EXPECT_EQ(Screen->DesktopRect(), Rect(0, 0, 1920, 1080));
  EXPECT_EQ(Screen->DesktopHeight(), 1080);
  ASSERT_EQ(Screen->MonitorCount(), 1);
  EXPECT_TRUE(Screen->Monitors(0)->Primary);
  EXPECT_EQ(Screen->MonitorFromPoint({5000, 5}), Screen->Monitors(0));  // the nearest
  EXPECT_EQ(Screen->MonitorFromPoint({5000, 5}, mdNull), nullptr);

  // A second monitor to the right; the screen reads the monitors again on request.
  headless::TScreen two = headless::DefaultScreen();
  os::TMonitorDesc right = two.Monitors[0];
  right.Bounds = {1920, 0, 3200, 1024};
  right.Work = right.Bounds;
  right.Primary = false;
  two.Monitors.push_back(right);
  ASSERT_TRUE(headless::SetScreen(two));
  Screen->UpdateMonitors();
  ASSERT_EQ(Screen->MonitorCount(), 2);
  EXPECT_EQ(Screen->PrimaryMonitor(), Screen->Monitors(0));
  EXPECT_EQ(Screen->MonitorFromPoint({2000, 10})->BoundsRect, Rect(1920, 0, 3200, 1024));
  EXPECT_EQ(Screen->DesktopRect(), Rect(0, 0, 3200, 1080));
  ASSERT_TRUE(headless::SetScreen(headless::DefaultScreen()));
  Screen->UpdateMonitors();

  // The system's shape for a standard cursor the program did not replace (the plug-in's
  // modules put cursors of their own at others when they find their font).
  EXPECT_EQ(Screen->Cursors(crIBeam), os::LoadCursor(0, os::IDC_IBEAM));
  EXPECT_EQ(Screen->Cursors(crNone), 0u);
  EXPECT_EQ(Screen->Cursors(555), Screen->Cursors(crDefault));  // unknown: the default
  TBitmap image(32, 32);
  os::ICONINFO info{false, 1, 1, 0, image.Handle()};
  const os::HCURSOR first = os::CreateIconIndirect(&info);
  const os::HCURSOR second = os::CreateIconIndirect(&info);
  ASSERT_NE(first, 0u);
  Screen->SetCursors(200, first);
  EXPECT_EQ(Screen->Cursors(200), first);
  Screen->SetCursors(200, second);  // the replaced one is destroyed
  EXPECT_EQ(Screen->Cursors(200), second);
  EXPECT_FALSE(os::DestroyCursor(first));
  Screen->SetCursors(200, 0);
  EXPECT_FALSE(os::DestroyCursor(second));
  // A replaced standard cursor is shared and stays.
  Screen->SetCursors(crHandPoint, 0);
  EXPECT_EQ(Screen->Cursors(crHandPoint), os::LoadCursor(0, os::IDC_HAND));
}

TEST_F(Controls, AnchorsAndAlignmentFollowTheParent) {
  FormPtr form(Construct<TTestForm>(nullptr));
  auto* button = Find<TTestPanel>(form.get(), "Button");
  auto* panel = Find<TTestPanel>(form.get(), "Panel");
  form->SetClientSize(400, 200);
  EXPECT_EQ(button->BoundsRect(), Bounds(320, 10, 60, 30));  // keeps 20 to the right edge
  EXPECT_EQ(panel->BoundsRect(), Bounds(10, 10, 200, 120));  // left and top anchors: stays
  panel->SetAlign(alBottom);
  EXPECT_EQ(panel->BoundsRect(), Bounds(0, 80, 400, 120));
  auto* knob = Find<TTestGraphic>(form.get(), "Knob");
  knob->SetAlign(alClient);
  EXPECT_EQ(knob->BoundsRect(), Bounds(0, 0, 400, 120));
}

}  // namespace
