// The look of the menu windows, the items with their flags, and the module's start and end.
#include <algorithm>
#include <cmath>

#include "os/Display.h"
#include "vcl/TypInfo.h"
#include "windows/QuickDispMetrics.h"
#include "windows/QuickPopup.h"
#include "windows/QuickPopup/Internal.h"

namespace windows {

using graphics::TQuickFont;

namespace {

// Keeps the process-wide set of menu fonts, colours and sizes and derives it from a scale factor.
// StartQuickPopup creates and scales the set, then installs three callbacks in DisplayHooks
// through which later font, margin and fade changes arrive; EndQuickPopup removes them before it
// deletes the set. The fonts are owned through raw pointers, so two sets never share one: they are
// copied with CopyOf and swapped in with Replace. The item code adds flags to the library's menu
// item and decides when a caption counts as a separator line.
TQuickMenuProp* Properties = nullptr;
int32_t FadingMode = 0;

int32_t Round(double X) { return static_cast<int32_t>(std::nearbyint(X)); }

// A null Source still yields a new font with default settings, so ApplyScale can call setters on
// the result unchecked. The caller owns it.
TQuickFont* CopyOf(const TQuickFont* Source) {
  auto* f = new TQuickFont;
  if (Source) f->AssignParams(Source);
  return f;
}

// Takes ownership of Value. The old font is deleted first, so Value must not be the object Font
// already points to.
void Replace(TQuickFont*& Font, TQuickFont* Value) {
  delete Font;
  Font = Value;
}

// Measured on a copy: the process-wide fonts hold no font object of the library, which may
// be gone before this module ends (at the process's exit).
int32_t LineHeightOf(const TQuickFont* Font, double Fallback) {
  TQuickFont probe;
  probe.AssignParams(Font);
  const double h = probe.LineHeight();
  // A line height of 12 gives a row of 15; Fallback steps in when the font reports no height.
  return Round((h > 0 ? h : Fallback) * 1.25);
}

void ReloadFonts() {
  if (Properties) Properties->ApplyScale(PopupMetrics ? PopupMetrics->Factor : 1);
}

void SetMargins(int32_t Margin) {
  // Holds until the next ApplyScale, which fills the margins again from the scale.
  if (Properties) std::fill(std::begin(Properties->Margins), std::end(Properties->Margins), Margin);
}

void UpdateFadeMode() {
  if (!MenuTransparency || AnimationLevel <= 0) {
    FadingMode = 0;
    return;
  }
  os::BOOL on = 0;
  // A failed query counts as no compositor; mode 2 is what makes the menu windows layered.
  FadingMode = os::DwmIsCompositionEnabled(&on) == 0 && on ? 2 : 0;
  if (Properties) Properties->BaseOpacity = FadingMode == 2 ? 251 : 255;
}

}  // namespace

// ---- properties

TQuickMenuProp::TQuickMenuProp()
    : ItemFont(new TQuickFont),
      DefaultItemFont(new TQuickFont),
      SectionFont(new TQuickFont),
      ShortcutFont(new TQuickFont),
      ImageGlyphFont(new TQuickFont),
      SmallGlyphFont(new TQuickFont) {
  DeriveColors();
}

TQuickMenuProp::~TQuickMenuProp() {
  for (TQuickFont* f : {ItemFont, DefaultItemFont, SectionFont, ShortcutFont, ImageGlyphFont, SmallGlyphFont}) delete f;
}

void TQuickMenuProp::Assign(const TQuickMenuProp& Source) {
  if (&Source == this) return;
  TQuickFont** mine[] = {&ItemFont, &DefaultItemFont, &SectionFont, &ShortcutFont, &ImageGlyphFont, &SmallGlyphFont};
  TQuickFont* const theirs[] = {Source.ItemFont,     Source.DefaultItemFont, Source.SectionFont,
                                Source.ShortcutFont, Source.ImageGlyphFont,  Source.SmallGlyphFont};
  // The copy is made before Replace deletes the old font. A field added to the class needs its own
  // line below, or it is silently left behind.
  for (size_t i = 0; i < std::size(mine); ++i) Replace(*mine[i], CopyOf(theirs[i]));
  BorderColor = Source.BorderColor;
  Background = Source.Background;
  ItemText = Source.ItemText;
  HighlightBackground = Source.HighlightBackground;
  HighlightText = Source.HighlightText;
  DisabledText = Source.DisabledText;
  SectionBackground = Source.SectionBackground;
  SectionText = Source.SectionText;
  FaintColor = Source.FaintColor;
  BaseOpacity = Source.BaseOpacity;
  OpacityStep = Source.OpacityStep;
  OpenLeft = Source.OpenLeft;
  Scale = Source.Scale;
  std::copy(std::begin(Source.Margins), std::end(Source.Margins), std::begin(Margins));
  MinimumWidth = Source.MinimumWidth;
  ItemHeight = Source.ItemHeight;
  TextInset = Source.TextInset;
  BorderWidth = Source.BorderWidth;
  BarBreakGap = Source.BarBreakGap;
  GutterShown = Source.GutterShown;
  GutterHidden = Source.GutterHidden;
  ArrowShown = Source.ArrowShown;
  ArrowHidden = Source.ArrowHidden;
  ImageWidth = Source.ImageWidth;
  ImageGap = Source.ImageGap;
  SectionInset = Source.SectionInset;
  SectionHeight = Source.SectionHeight;
  SeparatorThickness = Source.SeparatorThickness;
  SeparatorMargin = Source.SeparatorMargin;
  ShortcutGap = Source.ShortcutGap;
  DisabledOpacity = Source.DisabledOpacity;
}

// Works from Background and HighlightBackground alone. The order matters: SectionBackground takes
// the new DisabledText, and SectionText is then lightened from that.
void TQuickMenuProp::DeriveColors() {
  BorderColor = controls::LightenColor(Background, -168);
  HighlightText = controls::LightenColor(HighlightBackground, 136);
  DisabledText = MenuMix(HighlightBackground, Background, 110);
  SectionBackground = DisabledText;
  SectionText = controls::LightenColor(SectionBackground, 68);
  FaintColor = MenuMix(HighlightBackground, Background, 32);
}

void TQuickMenuProp::ApplyScale(float Factor) {
  // The floor of 9/11 keeps the item font at least 9 high. xm stops at 1, so with a Factor of 0.5
  // the text shrinks to 9 while glyphs stay 16 and the gutter stays 16.
  const float x = std::max(Factor, 9.0f / 11.0f);
  const float xm = std::max(x, 1.0f);
  Scale = x;
  TQuickFont* item = CopyOf(graphics::FindPreset(x >= 2 ? "P_NormalLight" : "P_Normal"));
  item->SetHeight(11 * x);
  TQuickFont* def = CopyOf(item);
  def->SetWeight(0.5f);
  TQuickFont* section = CopyOf(item);
  section->SetWeight(0.2f);
  section->SetXSpacing(0.5);
  section->SetHeight(9 * x);
  TQuickFont* shortcut = CopyOf(item);
  shortcut->SetItalic(0.75f);
  shortcut->SetAspect(0.97f);
  shortcut->SetWeight(0.25f);
  // Follows the item font up to 14, then waits until 8.8 * x overtakes it: 11 at scale 1, 14 at
  // 1.5, 17.6 at 2.
  shortcut->SetHeight(std::max(8.8f * x, std::min(item->Height(), 14.0f)));
  TQuickFont* glyphs = CopyOf(graphics::FindPreset("P_LmfGlyphs"));
  glyphs->SetHeight(16 * xm);
  TQuickFont* small = CopyOf(glyphs);
  small->SetHeight(9 * xm);
  Replace(ItemFont, item);
  Replace(DefaultItemFont, def);
  Replace(SectionFont, section);
  Replace(ShortcutFont, shortcut);
  Replace(ImageGlyphFont, glyphs);
  Replace(SmallGlyphFont, small);
  std::fill(std::begin(Margins), std::end(Margins), Round(2 * x));
  // Reads the members, so it must come after the Replace calls above.
  ItemHeight = LineHeightOf(ItemFont, 11 * x * 1.2);
  SectionHeight = LineHeightOf(SectionFont, 9 * x * 1.2);
  BorderWidth = std::max(2, Round(1.4 * xm));
  BarBreakGap = Round(0.6 * xm);
  GutterShown = ArrowShown = Round(16 * xm);
  GutterHidden = Round(3 * xm);
  ArrowHidden = Round(8 * xm);
  ImageGap = Round(8 * xm);
  SectionInset = Round(3 * xm);
  SeparatorThickness = std::max(1, Round(0.45 * xm));
  SeparatorMargin = Round(3 * xm);
  ShortcutGap = Round(22 * xm);
}

TQuickMenuProp* QuickMenuProp() { return Properties; }
int32_t MenuFadingMode() { return FadingMode; }

// W is the share of A in 256ths: 0 gives B, 256 gives A, and channels 200 and 100 at 128 give 150.
// The clamp holds a channel in range for a W outside that span; bits above the 24 colour bits are
// dropped.
vcl::TColor MenuMix(vcl::TColor A, vcl::TColor B, int32_t W) {
  vcl::TColor out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int32_t a = static_cast<int32_t>(A >> shift & 0xFF), b = static_cast<int32_t>(B >> shift & 0xFF);
    out |= static_cast<vcl::TColor>(std::clamp(b + (a - b) * W / 256, 0, 255)) << shift;
  }
  return out;
}

// ---- items

const vcl::TEnumInfo QuickMenuItemFlagInfo{
    "TQuickMenuItemFlag",
    {"qmfNormalCaption", "qmfStartEllipsis", "qmfEndEllipsis", "qmfClickIfInvisible", "qmfNoAnim", "qmfHideIfChild",
     "qmfDraggable", "qmfNoClick", "qmfNoClose"}};

const vcl::TClassInfo& TQuickMenuItem::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TQuickMenuItem>("TQuickMenuItem", &vcl::TMenuItem::StaticClass())
          .SetOf("Flags", &TQuickMenuItem::GetFlags, &TQuickMenuItem::SetFlags, QuickMenuItemFlagInfo,
                 TQuickMenuItemFlags{})
          .Done();
  return info;
}

TQuickMenuItem::TQuickMenuItem(vcl::TComponent* AOwner) : vcl::TMenuItem(AOwner) {}

bool TQuickMenuItem::IsLine() const { return !Flags.Contains(qmfNormalCaption) && vcl::TMenuItem::IsLine(); }

void TQuickMenuItem::Click() {
  // Choosing the radio item that is already checked does nothing, so the base Click and its
  // handlers do not run again.
  if (RadioItem() && Checked()) return;
  vcl::TMenuItem::Click();
}

TQuickMenuItemFlags ItemFlags(const vcl::TMenuItem* Item) {
  const auto* q = dynamic_cast<const TQuickMenuItem*>(Item);
  return q ? q->Flags : TQuickMenuItemFlags{};
}

// Applies the rule of TQuickMenuItem::IsLine to plain library items too, and accepts null.
bool IsMenuLine(const vcl::TMenuItem* Item) {
  return Item && !ItemFlags(Item).Contains(qmfNormalCaption) && Item->Caption() == vcl::cLineCaption;
}

// ---- module

void StartQuickPopup() {
  InitDisplayMetrics();
  if (!Properties) Properties = new TQuickMenuProp;
  Properties->ApplyScale(PopupMetrics ? PopupMetrics->Factor : 1);
  DisplayHooks.ReloadPopupFonts = ReloadFonts;
  DisplayHooks.UpdatePopupFadeMode = UpdateFadeMode;
  DisplayHooks.SetPopupMargins = SetMargins;
  // Needs Properties to exist, because it also stores the base opacity there.
  UpdateFadeMode();
  InstallMenuHooks(true);
}

void EndQuickPopup() {
  // Open menus go first, while the hooks and Properties they may use are still in place.
  TQuickPopupMenu::CloseOpenMenu();
  InstallMenuHooks(false);
  DisplayHooks.ReloadPopupFonts = nullptr;
  DisplayHooks.UpdatePopupFadeMode = nullptr;
  DisplayHooks.SetPopupMargins = nullptr;
  delete Properties;
  Properties = nullptr;
  DoneDisplayMetrics();
}

namespace {
// Runs during static initialisation; QuickMenuItemFlagInfo stands earlier in this file and is
// therefore constructed before StaticClass reads it.
const bool Registered = (vcl::RegisterClasses({&TQuickMenuItem::StaticClass()}), true);
}  // namespace

}  // namespace windows
