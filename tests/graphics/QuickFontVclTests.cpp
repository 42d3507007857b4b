// Quick fonts beside the framework: made from a framework font, following an owner's font,
// and read from and written to form resources through their property table.
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/FontTestUtil.h"
#include "vcl/FormRes.h"
#include "vcl/Graphics.h"
#include "vcl/TypInfo.h"

namespace {

using namespace graphics;
using font_testing::TStagedFonts;

// One framework font and what it should turn into. Rows that expect a preset leave the last four
// values at 0, because the test returns before reading them.
struct TVclCase {
  const char* Face;
  int32_t Height;  // framework pixels, negative as forms store them
  bool Bold, Italic;
  const char* WantName;  // a preset: its parameters are taken as they are
  float WantHeight, WantAspect, WantWeight, WantItalic;
};

class QuickFontVcl : public TStagedFonts {};

// TStagedFonts already brings the test base class, so the parameter comes in through
// WithParamInterface; TestWithParam would bring that base a second time.
class AssignFromVCLFontTest : public TStagedFonts, public ::testing::WithParamInterface<TVclCase> {};

TEST_P(AssignFromVCLFontTest, PicksThePresetOrTheStyledFace) {
  const TVclCase& c = GetParam();
  vcl::TFont source;
  source.SetName(c.Face);
  source.SetHeight(c.Height);
  vcl::TFontStyles style;
  if (c.Bold) style.Include(vcl::fsBold);
  if (c.Italic) style.Include(vcl::fsItalic);
  source.SetStyle(style);
  source.SetColor(vcl::clRed);
  TQuickFont font;
  font.SetYOffset(3);  // gone with the reset
  font.AssignFromVCLFont(&source);
  EXPECT_EQ(font.Name, c.WantName);
  EXPECT_EQ(font.Color, vcl::clRed);
  // The expected name picks the branch. For a preset the parameters must match byte for byte, so
  // the italic of the Tahoma -12 row leaves no trace in the result.
  if (const TQuickFont* preset = FindPreset(c.WantName)) {
    EXPECT_EQ(0, std::memcmp(&font.Params, &preset->Params, sizeof font.Params));
    EXPECT_EQ(font.FileName, preset->FileName);
    return;
  }
  EXPECT_EQ(font.YOffset, 0);
  EXPECT_FLOAT_EQ(font.Height(), c.WantHeight);
  EXPECT_FLOAT_EQ(font.Params.Aspect, c.WantAspect);
  EXPECT_FLOAT_EQ(font.Params.Weight, c.WantWeight);
  EXPECT_FLOAT_EQ(font.Params.Italic, c.WantItalic);
}

// Face names match in any case, and one pixel can change the preset: bold Tahoma at 9 gives
// P_SmallBold, at 10 P_Small. Where the face itself is used, bold becomes a weight of 1/3 and
// italic a slant of 0.5, as in the Courier New row, which also keeps its height of 14 and an
// aspect of 1.
INSTANTIATE_TEST_SUITE_P(Faces, AssignFromVCLFontTest,
                         ::testing::Values(TVclCase{"Tahoma", -9, true, false, "P_SmallBold", 0, 0, 0, 0},
                                           TVclCase{"tahoma", -10, true, false, "P_Small", 0, 0, 0, 0},
                                           TVclCase{"Tahoma", -12, false, true, "P_Normal", 0, 0, 0, 0},
                                           TVclCase{"MS Sans Serif", -20, false, false, "P_Normal", 0, 0, 0, 0},
                                           TVclCase{"Arial", -12, true, false, "P_NormalBold", 0, 0, 0, 0},
                                           // Past the Tahoma sizes: the face itself, 12 raised to 13.
                                           TVclCase{"Tahoma", -13, false, false, "Tahoma", 13, 0.96f, 0, 0},
                                           TVclCase{"Arial", -12, false, false, "Arial", 13, 0.96f, 0, 0},
                                           TVclCase{"Segoe UI", -10, false, true, "segoeui", 9, 0.96f, 0, 0.5f},
                                           TVclCase{"Courier New", -14, true, true, "Courier New", 14, 1, 1.0f / 3,
                                                    0.5f}));

TEST_F(QuickFontVcl, SyncTakesTheWholeFontOnlyWhileUnnamedAndOtherwiseAnUnsetColour) {
  vcl::TFont source;
  source.SetName("Tahoma");
  source.SetHeight(-11);
  source.SetColor(vcl::clBlue);
  TQuickFont font;
  // A null source changes nothing. A new font is already named arial, so it does not count as
  // unnamed.
  font.SyncWithVCLFont(nullptr);
  EXPECT_EQ(font.Name, "arial");

  // Only an empty name lets the whole framework font in; Tahoma at 11 pixels then becomes
  // P_Normal.
  font.Name.clear();
  font.SyncWithVCLFont(&source);
  EXPECT_EQ(font.Name, "P_Normal");
  EXPECT_EQ(font.Color, vcl::clBlue);

  // Named: the parameters stay; the colour follows only while it is unset.
  font.SetHeight(30);
  // -1 is the unset colour, which lets the next sync fill it in.
  font.SetColor(-1);
  source.SetColor(vcl::clLime);
  font.SyncWithVCLFont(&source);
  EXPECT_EQ(font.Height(), 30);
  EXPECT_EQ(font.Color, vcl::clLime);
  // The lime taken above now counts as set, so a second sync does not bring in the red.
  source.SetColor(vcl::clRed);
  font.SyncWithVCLFont(&source);
  EXPECT_EQ(font.Color, vcl::clLime);
}

// A minimal component with an embedded quick font, so that form text can address it with dotted
// names such as QuickFont.Name.
class TQuickFontHolder : public vcl::TComponent {
  VCL_DECLARE_CLASS

 public:
  using vcl::TComponent::TComponent;
  // Held by value: it lives and dies with the component, and the property table hands out its
  // address.
  TQuickFont QuickFont;
};

// The table is built on the first call and kept in a local static, so the returned reference stays
// valid. The getter returns the member's address, which lets the reader change the font in place.
const vcl::TClassInfo& TQuickFontHolder::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TQuickFontHolder>("TQuickFontHolder", &vcl::TComponent::StaticClass())
          .Object("QuickFont", [](TQuickFontHolder& H) { return &H.QuickFont; })
          .Done();
  return info;
}

TEST_F(QuickFontVcl, AResourceSetsTheQuickFontAndGetsBackWhatDiffersFromTheDefaults) {
  // 14.5, -0.25 and 1.25 are exact in binary, so they come back from the writer with the same
  // digits.
  const vcl::String text =
      "object Holder: TQuickFontHolder\n"
      "  QuickFont.Name = 'Courier New'\n"
      "  QuickFont.Height = 14.5\n"
      "  QuickFont.Weight = -0.25\n"
      "  QuickFont.Filter = QFF_Glow\n"
      "  QuickFont.Hinting = QFH_Default\n"
      "  QuickFont.YSpacing = 1.25\n"
      "  QuickFont.Color = clRed\n"
      "end\n";
  TQuickFontHolder holder(nullptr);
  vcl::ReadComponentText("Holder", text, &holder);
  EXPECT_EQ(holder.QuickFont.Name, "Courier New");
  EXPECT_FLOAT_EQ(holder.QuickFont.Height(), 14.5f);
  EXPECT_FLOAT_EQ(holder.QuickFont.Params.Weight, -0.25f);
  EXPECT_EQ(holder.QuickFont.Params.Filter, QFF_Glow);
  EXPECT_DOUBLE_EQ(holder.QuickFont.YSpacing, 1.25);
  EXPECT_EQ(holder.QuickFont.Color, vcl::clRed);
  // The default hinting, sharpness, spacings and the size are left out; the aspect has no
  // declared default.
  EXPECT_EQ(vcl::WriteComponentText(&holder),
            "object Holder: TQuickFontHolder\n"
            "  QuickFont.Name = 'Courier New'\n"
            "  QuickFont.Height = 14.5\n"
            "  QuickFont.Aspect = 1\n"
            "  QuickFont.Weight = -0.25\n"
            "  QuickFont.Filter = QFF_Glow\n"
            "  QuickFont.YSpacing = 1.25\n"
            "  QuickFont.Color = clRed\n"
            "end\n");

  // A preset keeps its parameters out of the file.
  TQuickFontHolder preset(nullptr);
  vcl::ReadComponentText(
      "Holder", "object Holder: TQuickFontHolder\n  QuickFont.Name = 'P_Large'\n  QuickFont.Size = 12\nend\n", &preset);
  // 12 points are 12 * 96 / 72 = 16 pixels, replacing P_Large's own 13. Were the name applied
  // after the size, the preset would put 13 back.
  EXPECT_FLOAT_EQ(preset.QuickFont.Height(), 16);  // the size set after the name
  EXPECT_EQ(vcl::WriteComponentText(&preset), "object Holder: TQuickFontHolder\n  QuickFont.Name = 'P_Large'\nend\n");
}

TEST(QuickFontProperties, DeclareTheirDefaultsAndStoredTests) {
  const vcl::TClassInfo& info = TQuickFont::StaticClass();
  struct TRow {
    const char* Name;
    vcl::TTypeKind Kind;
    bool HasDefault;
  };
  for (const TRow& r :
       {TRow{"Height", vcl::TTypeKind::tkFloat, false}, TRow{"Sharpness", vcl::TTypeKind::tkFloat, true},
        TRow{"Filter", vcl::TTypeKind::tkEnumeration, true}, TRow{"MaxXSpacing", vcl::TTypeKind::tkFloat, true},
        TRow{"Color", vcl::TTypeKind::tkColor, true}, TRow{"OnChange", vcl::TTypeKind::tkMethod, false}}) {
    SCOPED_TRACE(r.Name);
    const vcl::TPropInfo* p = info.FindProp(r.Name);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Kind, r.Kind);
    // Whether a default is declared matters to the writer, which can leave out a value only when
    // it has a default to compare with or a stored test that says no.
    EXPECT_EQ(p->Default.has_value(), r.HasDefault);
  }
  // std::get throws when the variant holds another type, so these lines also pin how defaults are
  // kept: double for numbers, int64_t for colours and enumerations.
  EXPECT_EQ(std::get<double>(*info.FindProp("MaxXSpacing")->Default), 8.0);
  EXPECT_EQ(std::get<int64_t>(*info.FindProp("Color")->Default), -1);
  EXPECT_EQ(std::get<int64_t>(*info.FindProp("Hinting")->Default), QFH_Default);
  // Enumeration names are looked up without regard to case.
  EXPECT_EQ(info.FindProp("Filter")->Enum->ValueOf("qff_outglow"), QFF_OutGlow);
  TQuickFont font;
  // Size is not stored, as Height already carries the same value.
  EXPECT_FALSE(info.FindProp("Size")->IsStored(font));
  // IsStored is separate from the comparison with the default: Italic counts as stored for a plain
  // face, yet the Courier New text above has no Italic line.
  EXPECT_TRUE(info.FindProp("Italic")->IsStored(font));
  font.SetName("P_Normal");
  // A preset name turns the stored test off for Italic but leaves it on for YOffset, which
  // therefore can still be written beside a preset.
  EXPECT_FALSE(info.FindProp("Italic")->IsStored(font));
  EXPECT_TRUE(info.FindProp("YOffset")->IsStored(font));
}

}  // namespace
