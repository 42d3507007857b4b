// The button classes, their published properties with defaults, the enumerations' names
// and the border-style table.
#include <iterator>

#include "controls/MyTransBtn.h"

namespace controls {

// The name lists below pair a type name with its value names; PublishButton and the StaticClass
// methods hand them to the Enum and SetOf calls of the class builder.
const vcl::TEnumInfo FXTypeInfo{"TFXType", {"FX_None", "FX_Blend", "FX_Color", "FX_HRasterBlend"}};
const vcl::TEnumInfo TextAlignInfo{
    "TTextAlign",
    {"ttaTopLeft", "ttaTop", "ttaTopRight", "ttaRight", "ttaBottomRight", "ttaBottom", "ttaBottomLeft", "ttaLeft",
     "ttaCenter", "ttaBitmapLeft", "ttaBitmapRight", "ttaBitmapTop", "ttaBitmapBottom"}};
const vcl::TEnumInfo PopupAlignInfo{"TPopupAlign",
                                    {"Popup_Right", "Popup_Bottom", "Popup_Normal", "Popup_Left", "Popup_Top"}};
const vcl::TEnumInfo TransBtnOptionInfo{"TTransBtnOption",
                                        {"tbDirectClick",     "tbNoRelease",          "tbNoLostFocus",
                                         "tbShowPressed",     "tbShowDisabled",       "tbOnOver",
                                         "tbHasDownGlyph",    "tbHasDisabledGlyph",   "tbHasOnOverGlyph",
                                         "tbAutoOnOverGlyph", "tbAutoDisabledGlyph",  "tbAutoSize",
                                         "tbBorder",          "tbFocusParent",        "tbTransparent",
                                         "tbOwnPopupProp",    "tbFlatCornersOnPopup", "tbHiddenAnim",
                                         "tbDownArrow",       "tbHighlight",          "tbCanEdit",
                                         "tbSplitList",       "tbGlyphFromValue",     "tbNoText",
                                         "tbLeftPopupAlign",  "tbTextFillWidth",      "tbTextCenterUpper",
                                         "tbTextCenterGlyph", "tbTextMidEllipsis",    "tbNoAutoMargins",
                                         "tbTrashGlyph",      "tbLightenCaption"}};
const vcl::TEnumInfo TransBtnOption2Info{"TTransBtnOption2",
                                         {"tbStayDown", "tbSorted", "tbNoTree", "tbKeepStateOnPopup"}};
const vcl::TEnumInfo BorderStyleExInfo{
    "TQuickBorderStyleExFlag",
    {"bsxSingle", "bsxDouble", "bsxDoubleAlt", "bsxDoubleOutline", "bsxRoom", "bsxOpaque", "bsxColor", "bsxMiter",
     "bsxBlackFill", "bsxGradient", "bsxOldRaised", "bsxOldFlat", "bsxOldRounded"}};
// The names are read from graphics::FrameStyleNames by range, so this list follows that table
// without a second copy to keep in step. CornerStyleInfo does the same with its own table.
const vcl::TEnumInfo FrameStyleInfo{"TBtnFrameStyle",
                                    {std::begin(graphics::FrameStyleNames), std::end(graphics::FrameStyleNames)}};
const vcl::TEnumInfo CornerStyleInfo{"TBtnCornerStyle",
                                     {std::begin(graphics::CornerStyleNames), std::end(graphics::CornerStyleNames)}};
const vcl::TEnumInfo CheckStyleInfo{"TVectorCheckBoxCheckStyle",
                                    {"VCS_RoundLed", "VCS_RoundLed2", "VCS_Flat", "VCS_FlatRound", "VCS_RectangleLed",
                                     "VCS_RectangleLedVert", "VCS_Harmor", "VCS_RoundLed3"}};

namespace {

// BorderStyle → BorderStyleEx; bsUnknown stands for sets the table does not name.
const TQuickBorderStyleEx BorderTable[20] = {{},                                // bsNone
                                             {},                                // bsUnknown
                                             {bsxOldRaised},                    // bsRaised
                                             {bsxOldRounded},                   // bsRounded
                                             {bsxSingle, bsxBlackFill},         // bsBlack
                                             {bsxSingle},                       // bsSingle
                                             {bsxSingle, bsxOldFlat},           // bsFlatSingle
                                             {bsxSingle, bsxOpaque},            // bsOpaqueSingle
                                             {bsxSingle, bsxMiter},             // bsMiterSingle
                                             {bsxSingle, bsxOpaque, bsxMiter},  // bsOpaqueMiterSingle
                                             {bsxSingle, bsxColor},             // bsColorSingle
                                             {bsxSingle, bsxColor, bsxMiter},   // bsColorMiterSingle
                                             {bsxSingle, bsxRoom},              // bsRoomSingle
                                             {bsxDouble},                       // bsDouble
                                             {bsxDouble, bsxOldFlat},           // bsFlatDouble
                                             {bsxDouble, bsxOpaque},            // bsOpaqueDouble
                                             {bsxDouble, bsxMiter},             // bsMiterDouble
                                             {bsxDouble, bsxColor},             // bsColorDouble
                                             {bsxDoubleOutline},                // bsOutlineDouble
                                             {bsxDoubleAlt, bsxOpaque}};        // bsOpaqueDoubleAlt

// Shared by the three published classes. C is the concrete class, so the member pointers resolve
// there, and the parameters carry the defaults that differ between classes. TVectorCheckBox runs
// it again although its parent already has, because its style, extra colour and options defaults
// differ.
template <class C>
void PublishButton(vcl::TClassBuilder<C>& b, TBtnFrameStyle Style, int32_t Spacing, TTextAlign Align,
                   vcl::TColor Extra = 0, TTransBtnOptions Options = {tbHasDownGlyph}) {
  using namespace graphics;
  // The Transparent default is taken from the Options default, so the two agree: true for
  // TVectorCheckBox, whose set holds tbTransparent, and false for the other two classes.
  PublishQuickFlags(b, Options.Contains(tbTransparent), true);
  // Each Stored predicate belongs to the property named just before it, so the order of this chain
  // matters. Color is stored unless it follows the parent. BorderStyle and AllCorners are never
  // stored; BorderStyleEx and the four single corners next to them carry that state. The
  // static_casts on the events turn a pointer to an inherited member into a pointer to a member of
  // C.
  b.Color("Color", &C::Color, &C::SetColor, vcl::clBtnFace, &vcl::ColorIdents())
      .Stored([](const C& c) { return !c.ParentColor(); })
      .Bool("ParentColor", &C::ParentColor, &C::SetParentColor, false)
      .Color("ExtraColor", &C::ExtraColor, &C::SetExtraColor, Extra, &vcl::ColorIdents())
      .SetOf("Options", &C::Options, &C::SetOptions, TransBtnOptionInfo, Options)
      .SetOf("Options2", &C::Options2, &C::SetOptions2, TransBtnOption2Info, TTransBtnOptions2{tbStayDown})
      .Enum("Style", &C::Style, &C::SetStyle, FrameStyleInfo, Style)
      .Int("Spacing", &C::Spacing, &C::SetSpacing, Spacing)
      .Enum("TextAlign", &C::TextAlign, &C::SetTextAlign, TextAlignInfo, Align)
      .Int("AccelKey", &C::AccelKey, &C::SetAccelKey, 255)
      .Enum("BorderStyle", &C::BorderStyle, &C::SetBorderStyle, QuickBorderStyleInfo, bsDouble)
      .Stored([](const C&) { return false; })
      .SetOf("BorderStyleEx", &C::BorderStyleEx, &C::SetBorderStyleEx, BorderStyleExInfo,
             TQuickBorderStyleEx{bsxDouble})
      .Enum("FXType", &C::FXType, &C::SetFXType, FXTypeInfo, FX_None)
      .Enum("FXWhen", &C::FXWhen, &C::SetFXWhen, FXWhenInfo, FX_OnPress)
      .Enum("FXBlink", &C::FXBlink, &C::SetFXBlink, FXBlinkInfo, FX_NoBlink)
      .Int("FXAttack", &C::FXAttack, &C::SetFXAttack, 85)
      .Int("FXRelease", &C::FXRelease, &C::SetFXRelease, 64)
      .Enum("TopLeftCorner", &C::TopLeftCorner, &C::SetTopLeftCorner, CornerStyleInfo, BC_Square)
      .Enum("TopRightCorner", &C::TopRightCorner, &C::SetTopRightCorner, CornerStyleInfo, BC_Square)
      .Enum("BottomRightCorner", &C::BottomRightCorner, &C::SetBottomRightCorner, CornerStyleInfo, BC_Square)
      .Enum("BottomLeftCorner", &C::BottomLeftCorner, &C::SetBottomLeftCorner, CornerStyleInfo, BC_Square)
      .Enum("AllCorners", &C::AllCorners, &C::SetAllCorners, CornerStyleInfo, BC_Square)
      .Stored([](const C&) { return false; })
      .Object("Glyph", [](C& c) -> vcl::TPersistent* { return c.Glyph(); })
      .Stored([](const C& c) {
        // GlyphIfAny can return null, so it is tested first. The picture is stored only when it
        // exists, no BmpList is set and it is not empty.
        graphics::TDIBmp* g = c.GlyphIfAny();
        return g && !c.BmpList() && !g->GetEmpty();
      })
      .Int("NumGlyphs", &C::NumGlyphs, &C::SetNumGlyphs, 1)
      .Int("ILIndex", &C::ILIndex, &C::SetILIndex, 0)
      .template Ref<TCustomQuickBtn>("SourceButton", &C::SourceButton, &C::SetSourceButton)
      .Bool("ShowDisabled", &C::ShowDisabled, &C::SetShowDisabled, false)
      .Stored([](const C&) { return false; })
      .Event("OnPaint", static_cast<vcl::TNotifyEvent C::*>(&C::OnPaint))
      .Event("OnPaintCaption", static_cast<vcl::TNotifyEvent C::*>(&C::OnPaintCaption));
}

}  // namespace

// Gives the inset in pixels that PaintFace applies inside the border. {bsxSingle, bsxMiter} gives
// 1, {bsxDoubleAlt, bsxOpaque} gives 2, and {bsxOldRaised} gives 0. bsxSingle is tested first, so
// a set holding both a single and a double flag counts as 1.
int32_t BorderWidthOf(TQuickBorderStyleEx Border) {
  if (Border.Contains(bsxSingle)) return 1;
  if (Border.Contains(bsxDouble) || Border.Contains(bsxDoubleAlt) || Border.Contains(bsxDoubleOutline)) return 2;
  return 0;
}

// The table is indexed by the enumeration value, so its rows must stay in enumeration order. A
// value past the end yields the empty set instead of reading outside the table.
TQuickBorderStyleEx BorderStyleExOf(TQuickBorderStyle Style) {
  return static_cast<size_t>(Style) < std::size(BorderTable) ? BorderTable[Style] : TQuickBorderStyleEx{};
}

// Reverse lookup by exact set equality: {bsxSingle, bsxMiter} is found at row 8 and gives
// bsMiterSingle, while one extra flag such as bsxGradient gives bsUnknown. The round trip is not
// exact for bsUnknown, whose row is empty and therefore comes back as bsNone.
TQuickBorderStyle BorderStyleOf(TQuickBorderStyleEx Border) {
  if (Border.Empty()) return graphics::bsNone;
  // Rows 0 and 1 are both empty and the empty set has been answered above, so the search starts at
  // 2.
  for (size_t i = 2; i < std::size(BorderTable); ++i)
    if (BorderTable[i] == Border) return static_cast<TQuickBorderStyle>(i);
  return graphics::bsUnknown;
}

const vcl::TClassInfo& TCustomQuickBtn::StaticClass() {
  // A function-local static is built on the first call. Building it calls the parent's
  // StaticClass, so an ancestor's class info exists before that of its descendant.
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TCustomQuickBtn>("TCustomQuickBtn", &TCustomSelector::StaticClass()).Done();
  return info;
}

const vcl::TClassInfo& TQuickBtn::StaticClass() {
  using C = TQuickBtn;
  static const vcl::TClassInfo info = [] {
    vcl::TClassBuilder<C> b("TQuickBtn", &TCustomQuickBtn::StaticClass());
    // Extra and Options are left at the parameter defaults here: 0 and {tbHasDownGlyph}.
    PublishButton(b, graphics::FS_Bitmap, 2, ttaCenter);
    // Down is written through SetDownProp. StayDown is not stored; its default of true agrees with
    // tbStayDown in the Options2 default, which is the stored property.
    b.Bool("Down", &C::Down, &C::SetDownProp, false)
        .Bool("StayDown", &C::StayDown, &C::SetStayDown, true)
        .Stored([](const C&) { return false; })
        .Enum("PopupAlign", &C::PopupAlign, &C::SetPopupAlign, PopupAlignInfo, Popup_Right)
        .Enum("PopupButton", &C::PopupButton, &C::SetPopupButton, vcl::MouseButtonInfo, vcl::mbRight)
        .Event("BeforePopup", static_cast<TBeforePopupEvent C::*>(&C::BeforePopup))
        .Event("OnGetText", static_cast<TGetTextEvent C::*>(&C::OnGetText));
    return b.Done();
  }();
  return info;
}

// FMirrorsValue is inherited, so it has to be assigned in the body and not in the initialiser
// list.
TQuickBtn::TQuickBtn(vcl::TComponent* AOwner) : TCustomQuickBtn(AOwner) { FMirrorsValue = true; }

const vcl::TClassInfo& TQuickCheckBox::StaticClass() {
  using C = TQuickCheckBox;
  static const vcl::TClassInfo info = [] {
    vcl::TClassBuilder<C> b("TQuickCheckBox", &TCustomQuickBtn::StaticClass());
    // These three defaults must equal the values the constructor sets. A property at its default
    // is not streamed, so a mismatch would make a loaded control differ from the saved one.
    PublishButton(b, graphics::FS_Plain, 4, ttaBitmapRight);
    b.Bool("Checked", &C::Checked, &C::SetChecked, false);
    return b.Done();
  }();
  return info;
}

TQuickCheckBox::TQuickCheckBox(vcl::TComponent* AOwner) : TCustomQuickBtn(AOwner) {
  FMirrorsValue = true;
  // Style, spacing and alignment repeat the defaults published in StaticClass; change both places
  // together.
  SetStyle(graphics::FS_Plain);
  SetSpacing(4);
  SetTextAlign(ttaBitmapRight);
}

const vcl::TClassInfo& TVectorCheckBox::StaticClass() {
  using C = TVectorCheckBox;
  static const vcl::TClassInfo info = [] {
    vcl::TClassBuilder<C> b("TVectorCheckBox", &TQuickCheckBox::StaticClass());
    // Style, extra colour and tbTransparent match what the constructor sets, while spacing 4 and
    // ttaBitmapRight match what the TQuickCheckBox constructor has already set.
    PublishButton(b, graphics::FS_VectorTransparent, 4, ttaBitmapRight, vcl::clNone,
                  TTransBtnOptions{tbHasDownGlyph, tbTransparent});
    // A CheckSize of 0 means automatic: EffectiveCheckSize then derives the size from the font and
    // the control's height.
    b.Bool("Checked", &C::Checked, &C::SetChecked, false)
        .Int("CheckSize", &C::CheckSize, &C::SetCheckSize, 0)
        .Enum("CheckStyle", &C::CheckStyle, &C::SetCheckStyle, CheckStyleInfo, VCS_RoundLed)
        .Color("CheckOffColor", &C::CheckOffColor, &C::SetCheckOffColor, 4933697, &vcl::ColorIdents())
        .Color("CheckOnColor", &C::CheckOnColor, &C::SetCheckOnColor, 2642152, &vcl::ColorIdents())
        .Color("CheckGlossColor", &C::CheckGlossColor, &C::SetCheckGlossColor, 14745599, &vcl::ColorIdents());
    return b.Done();
  }();
  return info;
}

TVectorCheckBox::TVectorCheckBox(vcl::TComponent* AOwner) : TQuickCheckBox(AOwner) {
  // The TQuickCheckBox constructor has already chosen FS_Plain, so this call must come after it to
  // win. Spacing and alignment are kept from there.
  SetStyle(graphics::FS_VectorTransparent);
  // The flag is added to a copy of the current options, so those already set survive. The
  // Transparent property is then switched on by a call of its own.
  SetOptions(TTransBtnOptions(Options()).Include(tbTransparent));
  SetTransparent(true);
  // With clNone as the extra colour, PaintContent derives the ring from the check colour and adds
  // a drop shadow on the styles that are not flat.
  SetExtraColor(vcl::clNone);
}

void TVectorCheckBox::SetCheckSize(int32_t Value) {
  // An unchanged value returns early and causes no repaint. The three colour setters below have no
  // such test and invalidate on each call.
  if (Value == FCheckSize) return;
  FCheckSize = Value;
  Invalidate();
}

void TVectorCheckBox::SetCheckStyle(TVectorCheckBoxCheckStyle Value) {
  if (Value == FCheckStyle) return;
  FCheckStyle = Value;
  Invalidate();
}

void TVectorCheckBox::SetCheckOffColor(vcl::TColor Value) {
  FCheckOffColor = Value;
  Invalidate();
}

void TVectorCheckBox::SetCheckOnColor(vcl::TColor Value) {
  FCheckOnColor = Value;
  Invalidate();
}

void TVectorCheckBox::SetCheckGlossColor(vcl::TColor Value) {
  FCheckGlossColor = Value;
  Invalidate();
}

void TVectorCheckBox::ChangeScale(int32_t M, int32_t D) {
  // Scales by M/D with rounding: 16 at 144/96 becomes 24. An automatic size of 0 stays 0, and a
  // zero D leaves the field alone. The field is written directly, so this step requests no repaint
  // itself.
  if (M != D && D != 0) FCheckSize = vcl::MulDiv(FCheckSize, M, D);
  TQuickCheckBox::ChangeScale(M, D);
}

namespace {
// The initialiser runs the registration at program start; the comma operator drops its result and
// yields true. It must stay below the name lists, because statics of one file are initialised from
// top to bottom and the StaticClass calls here read those lists.
const bool Registered =
    (vcl::RegisterClasses({&TQuickBtn::StaticClass(), &TQuickCheckBox::StaticClass(), &TVectorCheckBox::StaticClass()}),
     true);
}  // namespace

}  // namespace controls
