// The hint mini-language: long texts, plain names and cell hints.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "controls/QuickHints.h"

namespace {

using controls::CellHintText;
using controls::PlainHintName;
using vcl::String;

struct THintCase {
  const char* Hint;
  const char* Long;
  const char* Name;
};

class HintTexts : public ::testing::TestWithParam<THintCase> {};

TEST_P(HintTexts, LongTextAndPlainName) {
  const THintCase& c = GetParam();
  EXPECT_EQ(controls::GetLongHint(c.Hint), c.Long);
  EXPECT_EQ(PlainHintName(c.Hint), c.Name);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, HintTexts,
    ::testing::Values(THintCase{"^b^aOsc 1 shape", "^b^aOsc 1 shape", "Osc 1 shape"},
                      THintCase{"|^b^aOsc 1 coarse pitch", "^b^aOsc 1 coarse pitch", "Osc 1 coarse pitch"},
                      // An argument closed by the next "^" goes with its code.
                      THintCase{"^_xyz^Name", "^_xyz^Name", "Name"}, THintCase{"^`arg^^bName", "^`arg^^bName", "Name"},
                      THintCase{"^^a^b^cName", "^^a^b^cName", "b^cName"},
                      // Unclosed: only the two characters go.
                      THintCase{"^_xyz", "^_xyz", "xyz"},
                      // A lone "^" of one character stays; codes stop at the first other character.
                      THintCase{"^", "^", "^"}, THintCase{"^b^", "^b^", "^"}, THintCase{"A^bB", "A^bB", "A^bB"},
                      THintCase{"^b^a", "^b^a", ""}, THintCase{"", "", ""}, THintCase{"Plain", "Plain", "Plain"},
                      // Only the first bar splits; the short text is never shown.
                      THintCase{"Short|^aLong|more", "^aLong|more", "Long|more"}, THintCase{"Short|", "", ""}));

TEST(CellHints, LongTextThenTheEntry) {
  struct Case {
    const char *Hint, *Entry, *Text;
  };
  for (const Case& c : {Case{"|^b^aOsc 1 shape", "Saw", "^b^aOsc 1 shape: Saw"}, Case{"Wave", "Sine", "Wave: Sine"},
                        Case{"", "Sine", "Sine"},
                        // A hint with an empty long text shows the entry alone.
                        Case{"Short|", "Sine", "Sine"}, Case{"Wave", "", "Wave: "}})
    EXPECT_EQ(CellHintText(c.Hint, c.Entry), c.Text) << c.Hint << " / " << c.Entry;
}

TEST(CellHints, ShownThroughTheDirectHintAndTheStoredHintStays) {
  ASSERT_NE(vcl::Application, nullptr);
  std::unique_ptr<vcl::TGraphicControl> control(new vcl::TGraphicControl(nullptr));
  control->SetHint("Wave|^b^aOsc 2 shape");
  vcl::Application->SetHint("Stored");
  std::vector<String> seen;
  vcl::Application->OnHint = [&](vcl::TObject*) { seen.push_back(vcl::Application->Hint()); };
  controls::ShowCellHint(control.get(), "Square");
  vcl::Application->OnHint = nullptr;
  EXPECT_EQ(seen, std::vector<String>{"^b^aOsc 2 shape: Square"});
  EXPECT_EQ(vcl::Application->Hint(), "Stored");
  EXPECT_EQ(vcl::Application->HintControl.Get(), control.get());
  control.reset();
  EXPECT_EQ(vcl::Application->HintControl.Get(), nullptr) << "the freed control is forgotten";
  vcl::Application->SetHint("");
}

}  // namespace
