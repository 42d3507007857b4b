// The quick font beside the framework: its published properties, and the conversion
// from a framework font.
#include "graphics/QuickFont.h"
#include "vcl/Graphics.h"
#include "vcl/SysUtils.h"
#include "vcl/TypInfo.h"

namespace graphics {

namespace {

const vcl::TEnumInfo FilterInfo{"TQFFilter",
                                {"QFF_None", "QFF_Default", "QFF_Sharper", "QFF_Smoother", "QFF_Greyscale", "QFF_Blur",
                                 "QFF_LightShadow", "QFF_StrongShadow", "QFF_Glow", "QFF_OutGlow"}};
const vcl::TEnumInfo HintingInfo{"TQFHinting", {"QFH_None", "QFH_Default", "QFH_Light", "QFH_Internal", "QFH_LCD"}};

// The first rule that matches a framework font's face, the quick font's height and bold.
struct TNameRule {
  const char* Face;
  float MaxHeight;  // 0: any height
  // True matches a height equal to MaxHeight only; false also takes every smaller height.
  bool ExactHeight;
  bool NeedsBold;
  const char* Preset;
};
// The order decides, because the search stops at the first match. Bold Tahoma at 9 takes
// P_SmallBold, while regular Tahoma at 9 fails the first row and falls to P_Small. Tahoma at 11
// takes P_Normal, and at 13 it has no rule.
constexpr TNameRule NameRules[] = {
    {"Tahoma", 9, true, true, "P_SmallBold"},   {"Tahoma", 10, false, false, "P_Small"},
    {"Tahoma", 12, false, false, "P_Normal"},   {"MS Sans Serif", 0, false, false, "P_Normal"},
    {"Arial", 12, false, true, "P_NormalBold"},
};

// Tests the rows from top to bottom and returns null when none fits, which leaves the caller to
// adjust name and height itself. A row without NeedsBold accepts bold fonts too.
const TNameRule* MatchRule(const String& Face, float Height, bool Bold) {
  for (const TNameRule& r : NameRules) {
    if (!vcl::SameText(Face, r.Face) || (r.NeedsBold && !Bold)) continue;
    if (r.MaxHeight > 0 && (r.ExactHeight ? Height != r.MaxHeight : Height > r.MaxHeight)) continue;
    return &r;
  }
  return nullptr;
}

}  // namespace

// Builds the property table once, on the first call, and returns the same object afterwards. Each
// Stored call qualifies the property added just before it, so a new property must not be put
// between the two. The shape properties from Height to Hinting share the condition IsHeightStored,
// while Size is published but never stored.
const vcl::TClassInfo& TQuickFont::StaticClass() {
  using T = TQuickFont;
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<T>("TQuickFont", &vcl::TPersistent::StaticClass())
          .Str("Name", &T::Name, &T::SetName)
          .Float("Height", &T::Height, &T::SetHeight, std::nullopt)
          .Stored(&T::IsHeightStored)
          .Float(
              "Aspect", [](const T& F) { return F.Params.Aspect; }, &T::SetAspect, std::nullopt)
          .Stored(&T::IsHeightStored)
          .Float(
              "Weight", [](const T& F) { return F.Params.Weight; }, &T::SetWeight, std::nullopt)
          .Stored(&T::IsHeightStored)
          .Float(
              "WeightAspect", [](const T& F) { return F.Params.WeightAspect; }, &T::SetWeightAspect, std::nullopt)
          .Stored(&T::IsHeightStored)
          .Float(
              "Italic", [](const T& F) { return F.Params.Italic; }, &T::SetItalic, std::nullopt)
          .Stored(&T::IsHeightStored)
          .Float(
              "Sharpness", [](const T& F) { return F.Params.Sharpness; }, &T::SetSharpness, 1.0)
          .Stored(&T::IsHeightStored)
          .Enum(
              "Filter", [](const T& F) { return static_cast<TQFFilter>(F.Params.Filter); }, &T::SetFilter, FilterInfo,
              QFF_Default)
          .Stored(&T::IsHeightStored)
          .Enum(
              "Hinting", [](const T& F) { return static_cast<TQFHinting>(F.Params.Hinting); }, &T::SetHinting,
              HintingInfo, QFH_Default)
          .Stored(&T::IsHeightStored)
          .Float("XSpacing", &T::XSpacing, &T::SetXSpacing, 0.0)
          .Float("YSpacing", &T::YSpacing, &T::SetYSpacing, 1.0)
          .Float("MaxXSpacing", &T::MaxXSpacing, &T::SetMaxXSpacing, 8.0)
          .Float("YOffset", &T::YOffset, &T::SetYOffset, 0.0)
          .Event("OnChange", &T::OnChange)
          .Color("Color", &T::Color, &T::SetColor, -1, &vcl::ColorIdents())
          .Float("Size", &T::Size, &T::SetSize, std::nullopt)
          .Stored([](const T&) { return false; })
          .Done();
  return info;
}

// Starts from Reset, so settings left from earlier use do not mix with the converted ones. A null
// font leaves everything unchanged.
void TQuickFont::AssignFromVCLFont(const vcl::TFont* Font) {
  if (!Font) return;
  Reset();
  SetName(Font->Name());
  SetSize(Font->Size());
  SetHeight(static_cast<float>(Font->Height()));
  const bool bold = Font->Style().Contains(vcl::fsBold);
  // The quick font has no bold switch here: bold becomes a weight of one third, and any other font
  // gets an aspect of 0.96 instead.
  if (bold) {
    SetWeight(1.0f / 3.0f);
  } else {
    SetAspect(0.96f);
  }
  if (Font->Style().Contains(vcl::fsItalic)) SetItalic(0.5f);
  // The rules compare the framework font's own name with the height read back from this font, so
  // the height must be set before this point. A match replaces only the name.
  if (const TNameRule* rule = MatchRule(Font->Name(), Height(), bold)) {
    SetName(rule->Preset);
  } else {
    if (vcl::SameText(Font->Name(), "Segoe UI")) SetName("segoeui");
    // Reached only when no rule matched: regular Arial at 12 ends at 13, while bold Arial at 12
    // has taken its preset and keeps its height.
    if (Height() == 10) SetHeight(9);
    if (Height() == 12) SetHeight(13);
  }
  SetColor(Font->Color());
}

// Fills in only what is still unset: a font without a name is converted whole, and a named one
// takes just the colour, and only while its own is -1.
void TQuickFont::SyncWithVCLFont(const vcl::TFont* Font) {
  if (!Font) return;
  if (Name.empty()) {
    AssignFromVCLFont(Font);
  } else if (Color == -1) {
    SetColor(Font->Color());
  }
}

}  // namespace graphics
