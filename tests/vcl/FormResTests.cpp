/*
 * Exercises the round trip between component trees and form-resource text. The fixture classes
 * first get type information that ties property names to members, and the widget and module
 * classes are registered during static initialisation. Most tests then fill a module from text,
 * look up its components by name and compare values; one writes the tree, reads that text into a
 * new module and writes it again. A table of broken texts drives a parameterised test of error
 * messages and clean-up.
 */
#include <gtest/gtest.h>

#include <memory>

#include "TestComponents.h"
#include "vcl/FormRes.h"

// The fixtures of TestComponents.h.
namespace vcltest {

namespace {
const TEnumInfo ModeInfo{"TMode", {"mdOff", "mdSlow", "mdFast"}};
const TEnumInfo OptionInfo{"TOption", {"opLoop", "opReverse", "opMute"}};
// Only a colour listed here has a name in the text: 0x000000FF is written as clRed, while
// 0xFF4D483F has no entry and comes out as $FF4D483F.
const TIdentMap ColorIdents{{{0x000000FF, "clRed"}, {0x1FFFFFFF, "clNone"}}};
}  // namespace

// The local static is built on the first call and asks the parent for its information, so the
// parent is ready whatever the initialisation order. The declared default 12 must equal the
// initial Height in the class: a value equal to its default is not written, and a later reader
// keeps what construction set.
const TClassInfo& TTestFont::StaticClass() {
  static const TClassInfo info = TClassBuilder<TTestFont>("TTestFont", &TPersistent::StaticClass())
                                     .Int("Height", &TTestFont::Height, &TTestFont::Height, 12)
                                     .Str("Name", &TTestFont::Name, &TTestFont::Name)
                                     .Done();
  return info;
}

const TClassInfo& TTestItem::StaticClass() {
  static const TClassInfo info = TClassBuilder<TTestItem>("TTestItem", &TCollectionItem::StaticClass())
                                     .Int("Width", &TTestItem::Width, &TTestItem::Width, 0)
                                     .Str("Caption", &TTestItem::Caption, &TTestItem::Caption)
                                     .Done();
  return info;
}

// References need lambdas because TRef has to be unwrapped with Get. Font, Items and Lines hand
// out the address of the widget's own object, which is therefore filled in place. The type given
// to Ref limits the target: Buddy takes any component, but naming a widget for Menu is an error.
const TClassInfo& TTestWidget::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TTestWidget>("TTestWidget", &TComponent::StaticClass())
          .Int("Count", &TTestWidget::Count, &TTestWidget::Count, 3)
          .Float("Ratio", &TTestWidget::Ratio, &TTestWidget::Ratio, 0.5)
          .Bool("Active", &TTestWidget::Active, &TTestWidget::Active, true)
          .Enum("Mode", &TTestWidget::Mode, &TTestWidget::Mode, ModeInfo, mdOff)
          .SetOf("Options", &TTestWidget::Options, &TTestWidget::Options, OptionInfo, TSet<TOption>{opLoop})
          .Str("Title", &TTestWidget::Title, &TTestWidget::Title)
          .Color("Color", &TTestWidget::Color, &TTestWidget::Color, 0x00FFFFFF, &ColorIdents)
          .Ref<TComponent>(
              "Buddy", [](const TTestWidget& W) { return W.Buddy.Get(); },
              [](TTestWidget& W, TComponent* V) { W.Buddy = V; })
          .Ref<TPopupMenu>(
              "Menu", [](const TTestWidget& W) { return W.Menu.Get(); },
              [](TTestWidget& W, TPopupMenu* V) { W.Menu = V; })
          .Object("Font", [](TTestWidget& W) { return &W.Font; })
          .Object(
              "Items", [](TTestWidget& W) { return &W.Items; }, TTypeKind::tkCollection)
          .Object("Lines", [](TTestWidget& W) { return &W.Lines; })
          .Event("OnChange", &TTestWidget::OnChange)
          .Done();
  return info;
}

TTestWidget::TTestWidget(TComponent* AOwner) : TComponent(AOwner) {}
TTestWidget::~TTestWidget() = default;

void TTestWidget::Loaded() {
  TComponent::Loaded();
  ++LoadedCalls;
}

void TTestWidget::DefineProperties(TFiler* Filer) {
  Filer->DefineBinaryProperty(
      "DIB",
      [this](TStream* S) {
        // The stream's size gives the length, so S must hold this property's bytes alone. The
        // bytes 00 01 02 FF make the vector 4 long, whatever it held before.
        DIB.resize(static_cast<size_t>(S->Size()));
        if (!DIB.empty()) S->ReadBuffer(DIB.data(), static_cast<int32_t>(DIB.size()));
      },
      [this](TStream* S) {
        if (!DIB.empty()) S->WriteBuffer(DIB.data(), static_cast<int32_t>(DIB.size()));
      },
      !DIB.empty());
}

const TClassInfo& TTestModule::StaticClass() {
  static const TClassInfo info = TClassBuilder<TTestModule>("TTestModule", &TDataModule::StaticClass())
                                     .Method("WidgetChange", &TTestModule::WidgetChange)
                                     .Method("ItemClick", &TTestModule::ItemClick)
                                     .Method("WrongShape", &TTestModule::WrongShape)
                                     .Done();
  return info;
}

namespace {
// The comma expression runs RegisterClasses and then yields true to initialise the constant. It
// must stay below ModeInfo, OptionInfo and ColorIdents: it builds the class tables that use them,
// and such objects in one source file are initialised from top to bottom.
const bool Registered = (RegisterClasses({&TTestWidget::StaticClass(), &TTestModule::StaticClass()}), true);
}  // namespace

}  // namespace vcltest

namespace {

using namespace vcl;
using namespace vcltest;

const String& ModuleText() {
  const String* text = FindFormResource("TTestModule");
  if (!text) throw std::runtime_error("the test resource is not compiled in");
  return *text;
}

// The plain constructor call leaves the module empty, unlike Construct, which returns it filled
// from its own resource, so Text is the only content. The root must exist first, as the reader
// fills it instead of creating it. If reading throws, the unique_ptr deletes it.
std::unique_ptr<TTestModule> ReadModule(const String& Text) {
  auto module = std::make_unique<TTestModule>(nullptr);
  ReadComponentText("TTestModule", Text, module.get());
  return module;
}

template <class T>
T* Find(TComponent* Root, const char* Name) {
  // dynamic_cast turns null into null, so a missing name and a component of another class both end
  // in the exception.
  auto* found = dynamic_cast<T*>(Root->FindComponent(Name));
  if (!found) throw std::runtime_error(String("no ") + Name);
  return found;
}

TEST(FormResource, ReadsEveryKindOfValue) {
  auto module = ReadModule(ModuleText());
  EXPECT_EQ(module->Name(), "TestModule");
  EXPECT_EQ(module->Tag, 7);
  auto* knob = Find<TTestWidget>(module.get(), "Knob");
  auto* slider = Find<TTestWidget>(module.get(), "Slider");
  auto* menu = Find<TPopupMenu>(module.get(), "WheelMenu");
  EXPECT_EQ(knob->Owner(), module.get());
  EXPECT_EQ(knob->Count, -12);
  EXPECT_EQ(knob->Ratio, 0.25);
  EXPECT_FALSE(knob->Active);
  EXPECT_EQ(knob->Mode, mdFast);
  EXPECT_EQ(knob->Options, (TSet<TOption>{opReverse, opMute}));
  EXPECT_EQ(knob->Title, "It's \u20AC \uF0A0 on");
  // The literal is above the largest int32_t; the cast keeps its 32 bits and gives the negative
  // number that Color holds.
  EXPECT_EQ(knob->Color, static_cast<int32_t>(0xFF4D483Fu));
  EXPECT_EQ(knob->Buddy.Get(), slider);
  EXPECT_EQ(knob->Menu.Get(), menu);
  EXPECT_EQ(knob->Font.Height, -11);
  EXPECT_EQ(knob->Font.Name, "OpenSans-CondLight");
  ASSERT_EQ(knob->Items.Count(), 2);
  EXPECT_EQ(static_cast<TTestItem*>(knob->Items.Items(0))->Width, 10);
  EXPECT_EQ(static_cast<TTestItem*>(knob->Items.Items(0))->Caption, "first");
  EXPECT_EQ(knob->Lines.Text(), "one\ntwo\n");
  EXPECT_EQ(knob->DIB, (std::vector<uint8_t>{0x00, 0x01, 0x02, 0xFF}));
  EXPECT_EQ(slider->Color, 0x000000FF);
  EXPECT_EQ(slider->Buddy.Get(), module.get());
  // Untouched properties keep their declared defaults.
  EXPECT_EQ(slider->Count, 3);
  EXPECT_TRUE(slider->Active);
  EXPECT_EQ(slider->Options, TSet<TOption>{opLoop});
  // Loaded ran once on each, after the whole tree was read.
  EXPECT_EQ(knob->LoadedCalls, 1);
  EXPECT_FALSE(knob->ComponentState().Contains(csLoading));
  EXPECT_FALSE(module->ComponentState().Contains(csLoading));
}

TEST(FormResource, DataModulesReadTheirOwnResource) {
  TTestModule* module = Construct<TTestModule>(nullptr);
  int created = 0;                         // the resource binds no OnCreate; a second module shows the event
  // The five items are three at the top level and two in the submenu of the third. Nested ones
  // count too, because the module owns them whatever item they sit under.
  EXPECT_EQ(module->ComponentCount(), 8);  // the menu, its five items and the two widgets
  EXPECT_NE(module->FindComponent("FastItem"), nullptr);
  EXPECT_EQ(module->Tag, 7);
  std::vector<String> log;
  // The handler reads the name through the captured pointer, so OnDestroy has to fire while the
  // module is still whole.
  module->OnDestroy = [&](TObject*) { log.push_back("destroy " + module->Name()); };
  Free(module);
  EXPECT_EQ(log, (std::vector<String>{"destroy TestModule"}));
  struct TNoResource : TDataModule {
    explicit TNoResource(TComponent* O) : TDataModule(O) {}
  };
  TNoResource plain(nullptr);
  plain.OnCreate = [&](TObject*) { ++created; };
  // An object on the stack does not pass through Construct, so this step is called by hand.
  // OnCreate has to be set before it, as this call fires the event.
  plain.AfterConstruction();
  EXPECT_EQ(created, 1);
  EXPECT_EQ(plain.ComponentCount(), 0);
}

TEST(FormResource, MenusAndEventsComeAlive) {
  auto module = ReadModule(ModuleText());
  auto* menu = Find<TPopupMenu>(module.get(), "WheelMenu");
  EXPECT_EQ(menu->AutoHotkeys, maManual);
  ASSERT_EQ(menu->Items()->Count(), 3);
  TMenuItem* reset = menu->Items()->Items(0);
  EXPECT_EQ(reset->Name(), "ResetItem");
  EXPECT_EQ(StripHotkey(reset->Caption()), "Reset");
  EXPECT_EQ(GetHotkey(reset->Caption()), 'R');
  EXPECT_TRUE(menu->Items()->Items(1)->IsLine());
  TMenuItem* mode = menu->Items()->Items(2);
  ASSERT_EQ(mode->Count(), 2);
  TMenuItem* slow = mode->Items(0);
  TMenuItem* fast = mode->Items(1);
  EXPECT_TRUE(fast->Checked());
  EXPECT_EQ(ShortCutToText(fast->ShortCut), "Ctrl+F");
  // The search must go down into submenus: fast is the second child of the menu's third item, not
  // a direct child.
  EXPECT_EQ(menu->FindItemByShortCut(TextToShortCut("Ctrl+F")), fast);
  EXPECT_EQ(fast->GetParentMenu(), menu);

  // Events bound by name run the root's methods with the right sender.
  reset->Click();
  menu->PopupComponent = Find<TTestWidget>(module.get(), "Knob");
  menu->Popup(40, 50);
  Find<TTestWidget>(module.get(), "Knob")->OnChange(module.get());
  EXPECT_EQ(module->Clicks, (std::vector<TObject*>{reset}));
  // The order is that of the calls: Popup ran its handler with the menu as sender, although
  // PopupComponent was the knob, then the direct OnChange call passed on the module.
  EXPECT_EQ(module->Changes, (std::vector<TObject*>{menu, module.get()}));
  EXPECT_EQ(menu->PopupPoint(), (TPoint{40, 50}));
  // Checking one radio item of a group unchecks the other.
  slow->SetChecked(true);
  EXPECT_FALSE(fast->Checked());
}

TEST(FormResource, WrittenBackAndReadAgainIsTheSameTree) {
  auto first = ReadModule(ModuleText());
  // Two written texts are compared, not the written text and the resource, which may differ in
  // layout or spell out defaults.
  const String written = WriteComponentText(first.get());
  auto second = ReadModule(written);
  EXPECT_EQ(WriteComponentText(second.get()), written);
  // Defaults are not written; values that differ are.
  EXPECT_EQ(written.find("Count = 3"), String::npos);
  EXPECT_EQ(written.find("Active = True"), String::npos);
  EXPECT_NE(written.find("Count = -12"), String::npos);
  EXPECT_NE(written.find("Options = [opReverse, opMute]"), String::npos);
  EXPECT_NE(written.find("Color = clRed"), String::npos);
  EXPECT_NE(written.find("Color = $FF4D483F"), String::npos);
  EXPECT_NE(written.find("OnClick = ItemClick"), String::npos);
  EXPECT_NE(written.find("Menu = WheelMenu"), String::npos);
  EXPECT_NE(written.find("DIB = {\n      000102FF}"), String::npos) << written;
  auto* knob = Find<TTestWidget>(second.get(), "Knob");
  EXPECT_EQ(knob->Title, "It's \u20AC \uF0A0 on");
  // The pointer must be the slider of the second tree; a name resolved in the first one would
  // still give equal text.
  EXPECT_EQ(knob->Buddy.Get(), second->FindComponent("Slider"));
  ASSERT_EQ(Find<TPopupMenu>(second.get(), "WheelMenu")->Items()->Items(2)->Count(), 2);
  EXPECT_EQ(knob->Items.Count(), 2);
}

// Two bytes in the title are not valid UTF-8: FF never occurs in it, and C3 opens a two-byte
// sequence that the closing quote cuts off. Each becomes its own U+FFFD, which is 65533 in decimal
// and is written back as #65533.
TEST(FormResource, StringsAreMadeValidUtf8) {
  auto module =
      ReadModule("object M: TTestModule\n  object W: TTestWidget\n    Title = 'a\xFF\xC3'#13'b'\n  end\nend\n");
  auto* w = Find<TTestWidget>(module.get(), "W");
  EXPECT_EQ(w->Title, "a\uFFFD\uFFFD\rb");
  const String written = WriteComponentText(module.get());
  EXPECT_NE(written.find("Title = 'a'#65533#65533#13'b'"), String::npos) << written;
  // Once repaired, the text is stable: another reading and writing changes nothing.
  EXPECT_EQ(WriteComponentText(ReadModule(written).get()), written);
}

struct TBroken {
  const char* Name;
  const char* Text;
  const char* Error;
};

class BrokenResource : public testing::TestWithParam<TBroken> {};

// The caller owns the root, so a failed read must take back what it has already added. In
// DuplicateName the first W exists when the second fails, yet the module must end with no
// components. Exceptions of another type are not caught here and fail the test.
TEST_P(BrokenResource, RaisesItsErrorAndLeavesNothingOwned) {
  const TBroken& c = GetParam();
  TTestModule module(nullptr);
  try {
    ReadComponentText("Broken", c.Text, &module);
    FAIL() << "no error for " << c.Name;
  } catch (const EFormResourceError& e) {
    EXPECT_STREQ(e.what(), c.Error);
  }
  EXPECT_EQ(module.ComponentCount(), 0);
  EXPECT_FALSE(module.ComponentState().Contains(csLoading));
}

const TBroken BrokenCases[] = {
    {"UnknownClass", "object M: TTestModule\n  object X: TNoSuchThing\n  end\nend\n",
     "Broken(2): Class TNoSuchThing not found"},
    {"UnknownProperty", "object M: TTestModule\n  object W: TTestWidget\n    Bogus = 1\n  end\nend\n",
     "Broken(3): Property Bogus does not exist"},
    {"UnknownNestedProperty", "object M: TTestModule\n  object W: TTestWidget\n    Font.Size = 1\n  end\nend\n",
     "Broken(3): Property Size does not exist"},
    {"StringForInteger", "object M: TTestModule\n  object W: TTestWidget\n    Count = 'x'\n  end\nend\n",
     "Broken(3): Invalid value for property Count: a string where an integer is expected"},
    {"IntegerOutOfRange", "object M: TTestModule\n  object W: TTestWidget\n    Count = 4294967296\n  end\nend\n",
     "Broken(3): Value 4294967296 is out of range"},
    {"UnknownEnumMember", "object M: TTestModule\n  object W: TTestWidget\n    Mode = mdWarp\n  end\nend\n",
     "Broken(3): Invalid value for property Mode: mdWarp is not a member of TMode"},
    {"UnknownSetMember", "object M: TTestModule\n  object W: TTestWidget\n    Options = [opLoop, opX]\n  end\nend\n",
     "Broken(3): Invalid value for property Options: opX is not a member of TOption"},
    {"NotABoolean", "object M: TTestModule\n  object W: TTestWidget\n    Active = Maybe\n  end\nend\n",
     "Broken(3): Invalid value for property Active: an identifier where True or False is expected"},
    {"UnterminatedObject", "object M: TTestModule\n  object W: TTestWidget\n    Count = 1\nend\n",
     "Broken(1): Object M has no end"},
    {"UnterminatedString", "object M: TTestModule\n  object W: TTestWidget\n    Title = 'open\n  end\nend\n",
     "Broken(3): Unterminated string"},
    {"MissingReference", "object M: TTestModule\n  object W: TTestWidget\n    Buddy = Nobody\n  end\nend\n",
     "Broken(3): Component Nobody not found for property Buddy"},
    {"ReferenceOfWrongClass", "object M: TTestModule\n  object W: TTestWidget\n    Menu = W\n  end\nend\n",
     "Broken(3): Component W is not a TPopupMenu"},
    {"MissingMethod", "object M: TTestModule\n  object W: TTestWidget\n    OnChange = Nowhere\n  end\nend\n",
     "Broken(3): Method Nowhere not found in TTestModule"},
    {"MethodOfWrongShape", "object M: TTestModule\n  object W: TTestWidget\n    OnChange = WrongShape\n  end\nend\n",
     "Broken(3): Method WrongShape does not fit event OnChange"},
    {"DuplicateName", "object M: TTestModule\n  object W: TTestWidget\n  end\n  object W: TTestWidget\n  end\nend\n",
     "Broken(4): A component named W already exists"},
    {"OddBinary", "object M: TTestModule\n  object W: TTestWidget\n    DIB = { 0A0 }\n  end\nend\n",
     "Broken(3): Binary data has an odd number of digits"},
    {"BinaryForInteger", "object M: TTestModule\n  object W: TTestWidget\n    Count = { 00 }\n  end\nend\n",
     "Broken(3): Invalid value for property Count: binary data where an integer is expected"},
    {"WrongRootClass", "object M: TTestWidget\nend\n",
     "Broken(1): The resource is for class TTestWidget, not TTestModule"},
    {"MissingEquals", "object M: TTestModule\n  Tag 5\nend\n", "Broken(2): '=' expected but '5' found"},
    {"TextAfterEnd", "object M: TTestModule\nend\nobject", "Broken(3): Text after the end of the root object"},
    {"ItemWithoutEnd", "object M: TTestModule\n  object W: TTestWidget\n    Items = <\n      item\n",
     "Broken(4): Item has no end"},
    {"BadCharacterCode", "object M: TTestModule\n  object W: TTestWidget\n    Title = #55296\n  end\nend\n",
     "Broken(3): Invalid character code"},
};

// GoogleTest needs these names to be unique and made of letters, digits and underscores, which
// binds the Name of each case.
INSTANTIATE_TEST_SUITE_P(Table, BrokenResource, testing::ValuesIn(BrokenCases),
                         [](const testing::TestParamInfo<TBroken>& I) { return String(I.param.Name); });

}  // namespace
