// The scroll bar as a control: its parts, properties and their table, the styling of the
// parts, colours, scaling and the messages that re-run the layout.
#include <algorithm>
#include <cmath>

#include "os/Messages.h"
#include "os/Window.h"
#include "windows/QuickScroller.h"
#include "windows/QuickScroller/Internal.h"
#include "windows/QuickTimers.h"

namespace windows {

using controls::TTransBtnOptions;
using namespace graphics;

// Assembles the bar from its child buttons, publishes the properties by name for streaming and
// pushes looks down to the children. Setters that affect appearance or geometry store the value,
// then call StyleParts, Layout or both. UpdateColors derives the shared colour state that
// StyleParts reads, so it has to come first. The knob exists from the constructor on, while arrows
// are created when the options first ask for them. Notification clears these pointers when a part
// is freed, which is why code using them tests for null.
const vcl::TEnumInfo NumBarOptionInfo{
    "TNumBarOption", {"nbInteger",           "nbCanSelect",     "nbEndless",        "nbPages",
                      "nbSnapToPage",        "nbElastic",       "nbAutoElastic",    "nbHideArrows",
                      "nbArrowsOnly",        "nbShowNumber",    "nbNoGrip",         "nbNotPressed",
                      "nbSlideKnob",         "nbSlideKnobOnly", "nbUpdateOnChange", "nbSnapKnobWidth",
                      "nb1To1KnobWidth",     "nbPaint_Arrows",  "nbPaint_Handle",   "nbPaint_Background",
                      "nbIncrementalScroll", "nbReversed"}};
// Both name tables follow the declaration order of their enumerators in the header. A new
// enumerator needs its name at the same place here.
const vcl::TEnumInfo QuickScrollerStyleInfo{"TQuickScrollerStyle",
                                            {"ssDefault", "ssSimple", "ssSimpleOpaque", "ssSimpleTransparent",
                                             "ssSober", "ssSoberOpaque", "ssArrowEnds", "ssRoundedEnds"}};

namespace {

// Stored in FSelCeiling while nbCanSelect is set; without that option the ceiling is 0.
constexpr double kSelectionCeiling = 2147483647;
// Equal to pkKnob in the header, and negative so that it cannot collide with the arrow tags 0 to
// 3.
constexpr int32_t kKnobTag = -2;

uint8_t Channel(vcl::TColor C, int32_t Shift) {
  return static_cast<uint8_t>((static_cast<uint32_t>(C) >> Shift) & 0xFF);
}

// Moves the three colour channels by N and saturates each one separately, so no carry spills into
// its neighbour. With N = 32, 0xF01020 becomes 0xFF3040: 0xF0 would reach 272 and stops at 255.
// Bits above the 24 colour bits are dropped, so system colours have to be resolved before the
// call.
vcl::TColor ShiftColor(vcl::TColor C, int32_t N) {
  uint32_t out = 0;
  for (int32_t shift : {0, 8, 16}) out |= static_cast<uint32_t>(std::clamp(Channel(C, shift) + N, 0, 255)) << shift;
  return static_cast<vcl::TColor>(out);
}

// The styles whose track lets the parent show through.
bool TransparentStyle(TQuickScrollerStyle S) { return S != ssDefault && S != ssSimpleOpaque && S != ssSoberOpaque; }

}  // namespace

// ---- the parts

const vcl::TClassInfo& TQuickScrollerHandle::StaticClass() {
  // Built on the first call, with the parent's StaticClass called on the way. That makes it usable
  // from static initialisers whatever order the source files are initialised in.
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TQuickScrollerHandle>("TQuickScrollerHandle", &controls::TQuickBtn::StaticClass()).Done();
  return info;
}

TQuickScrollerHandle::TQuickScrollerHandle(vcl::TComponent* AOwner) : controls::TQuickBtn(AOwner) {
  Tag = kKnobTag;
  SetStayDown(false);
  SetOptions(TTransBtnOptions{controls::tbNoLostFocus, controls::tbBorder});
}

// Null while the knob has no parent or sits on some other control, so callers have to test the
// result.
TQuickScroller* TQuickScrollerHandle::Bar() const { return dynamic_cast<TQuickScroller*>(Parent()); }

const vcl::TClassInfo& TQuickScrollerBtn::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TQuickScrollerBtn>("TQuickScrollerBtn", &controls::TQuickBtn::StaticClass()).Done();
  return info;
}

TQuickScrollerBtn::TQuickScrollerBtn(vcl::TComponent* AOwner) : controls::TQuickBtn(AOwner) {
  SetStayDown(false);
  SetOptions(TTransBtnOptions{controls::tbNoLostFocus, controls::tbBorder});
  SetHighVisibility(controls::HV_Always);
}

// Ends a repeat that this arrow may still be driving. Once the bar's own destructor has finished,
// the bar is no longer a TQuickScroller to dynamic_cast, so Bar returns null and this call is
// skipped; the bar therefore stops its repeat itself.
TQuickScrollerBtn::~TQuickScrollerBtn() {
  if (TQuickScroller* bar = Bar()) bar->StopArrowRepeat(Direction());
}

TQuickScroller* TQuickScrollerBtn::Bar() const { return dynamic_cast<TQuickScroller*>(Parent()); }

// ---- the bar

const vcl::TClassInfo& TQuickScroller::StaticClass() {
  using C = TQuickScroller;
  // The defaults given here repeat the initial field values in the header and the colour set in
  // the constructor. Change both together, or a value omitted as default would load as something
  // else. Stored qualifies the Color entry just before it: a colour taken over from the parent is
  // not written.
  static const vcl::TClassInfo info = [] {
    vcl::TClassBuilder<C> b("TQuickScroller", &controls::TQuickBorderedControl::StaticClass());
    b.Float("LineSize", &C::LineSize, &C::SetLineSize, 1.0)
        .Float("PageSize", &C::PageSize, &C::SetPageSize, 10.0)
        .Float("Min", &C::Min, &C::SetMin, 0.0)
        .Float("Max", &C::Max, &C::SetMax, 100.0)
        .Float("SelMin", &C::SelMin, &C::SetSelMin, 0.0)
        .Float("MoveMin", &C::MoveMin, &C::SetMoveMin, 0.0)
        .Float("MoveMax", &C::MoveMax, &C::SetMoveMax, 100.0)
        .Float("Position", &C::Position, &C::SetPosition, 0.0)
        .Float("SelLength", &C::SelLength, &C::SetSelLength, 0.0)
        .Float("MoveSpeed", &C::MoveSpeed, &C::SetMoveSpeed, 1.0)
        .Enum("Orientation", &C::Orientation, &C::SetOrientation, controls::TrackBarOrientationInfo, trHorizontal)
        .SetOf("Options", &C::Options, &C::SetOptions, NumBarOptionInfo, TNumBarOptions{nbHideArrows, nbSlideKnob})
        .Int("SmoothingTime", &C::SmoothingTime, &C::SetSmoothingTime, 0)
        .Int("InertiaTime", &C::InertiaTime, &C::SetInertiaTime, 0)
        .Int("ArrowsWidth", &C::ArrowsWidth, &C::SetArrowsWidth, 23)
        .Str("Text", &C::Text, &C::SetText)
        .Enum("BtnStyle", &C::BtnStyle, &C::SetBtnStyle, controls::FrameStyleInfo, FS_GolFlat2)
        .Enum("Style", &C::Style, &C::SetStyle, QuickScrollerStyleInfo, ssDefault)
        .Bool("TabStop", &C::TabStop, &C::SetTabStop, false)
        .Color("Color", &C::Color, &C::SetColor, vcl::clSilver, &vcl::ColorIdents())
        .Stored([](const C& c) { return !c.ParentColor(); })
        .Bool("ParentColor", &C::ParentColor, &C::SetParentColor, false)
        .Event("OnChange", &C::OnChange)
        .Event("OnRelease", &C::OnRelease)
        .Event("OnSetKnobWidth", &C::OnSetKnobWidth)
        .Event("OnPaintKnob", &C::OnPaintKnob);
    controls::PublishQuickFlags(b);
    return b.Done();
  }();
  return info;
}

TQuickScroller::TQuickScroller(vcl::TComponent* AOwner) : controls::TQuickBorderedControl(AOwner) {
  ControlStyle.Exclude(vcl::csAcceptsControls).Exclude(vcl::csSetCaption);
  SetQuickFlags(QuickFlags() | controls::qfTouchTarget);
  SetColor(vcl::clSilver);
  SetBounds(Left(), Top(), 200, 17);
  FKnob = new TQuickScrollerHandle(this);
  FKnob->SetParent(this);
  // StyleParts reads FPairColor and FShift, which are computed here, so these two calls must keep
  // their order. No arrows are made at this point because the default options contain
  // nbHideArrows.
  UpdateColors();
  StyleParts();
}

// Repeats and animations are registered under this object's address, so they have to go before the
// object does. Passing FRepeatDir stops whichever direction is currently running. The mouse
// relocation is ended only if a drag is still in progress.
TQuickScroller::~TQuickScroller() {
  Destroying();
  if (FDragMode != sdNone) controls::EndMouseRelocation(this);
  StopArrowRepeat(FRepeatDir);
  StopRepeatFor(this);
  RemoveAllAnimations(this);
}

// Only addresses are compared here. The linked bar is reported because SetLinkedScroller asked for
// a free notification.
void TQuickScroller::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  controls::TQuickBorderedControl::Notification(AComponent, Operation);
  if (Operation != vcl::opRemove) return;
  if (AComponent == FLinked) FLinked = nullptr;
  if (AComponent == FKnob) FKnob = nullptr;
  for (TQuickScrollerBtn*& arrow : FArrows)
    if (AComponent == arrow) arrow = nullptr;
}

// Creates missing arrows and renumbers existing ones, so it also serves a change of orientation.
// The lowest tag bit carries the direction: on a vertical bar tag 2 gives −1 and tag 3 gives +1,
// just like 0 and 1 on a horizontal one.
void TQuickScroller::MakeArrows() {
  const int32_t first = FOrientation == trHorizontal ? 0 : 2;
  for (int32_t i = 0; i < 2; ++i) {
    if (!FArrows[i]) {
      FArrows[i] = new TQuickScrollerBtn(this);
      FArrows[i]->SetParent(this);
    }
    FArrows[i]->Tag = first + i;
  }
}

void TQuickScroller::SetOptions(TNumBarOptions Value) {
  FOptions = Value;
  if (FOptions.Contains(nbCanSelect)) {
    FSelCeiling = kSelectionCeiling;
  } else {
    FSelMin = 0;
    FSelCeiling = 0;
    // Drops an existing selection but keeps the position. Flags of 0 leave out spSmooth, so the
    // display jumps instead of gliding.
    if (FSelLength != 0) SetPositionLen(FPosition, 0, 0);
  }
  if (FOptions.Contains(nbHideArrows)) {
    // Arrows are hidden, not freed, and MakeArrows picks them up again later. A bar that never
    // showed arrows has none to hide.
    for (TQuickScrollerBtn* arrow : FArrows)
      if (arrow) arrow->SetVisible(false);
  } else {
    MakeArrows();
    // Arrows just created have not been styled yet, since earlier calls skipped the null pointers.
    StyleParts();
  }
  if (FKnob) {
    FKnob->SetCaption("");
    TTransBtnOptions o = FKnob->Options();
    if (FOptions.Contains(nbShowNumber))
      o.Include(controls::tbTextCenterUpper);
    else
      o.Exclude(controls::tbTextCenterUpper);
    FKnob->SetOptions(o);
  }
  Layout();
}

// The arrows need new tags, the end corners have horizontal and vertical variants, and the knob's
// offset along the old axis would be left over as a crosswise offset, so it is reset to 0.
void TQuickScroller::SetOrientation(TTrackBarOrientation Value) {
  FOrientation = Value;
  if (FArrows[0]) MakeArrows();
  if (FKnob) {
    if (FOrientation == trHorizontal)
      FKnob->SetBounds(FKnob->Left(), 0, FKnob->Width(), FKnob->Height());
    else
      FKnob->SetBounds(0, FKnob->Top(), FKnob->Width(), FKnob->Height());
  }
  StyleParts();
  Layout();
}

void TQuickScroller::SetArrowsWidth(int32_t Value) {
  FArrowsWidth = std::clamp(Value, 0, 100000);
  Layout();
}

// The link is one-way: the other bar's own link is not touched. Linking a bar to itself counts as
// no link. The old registration is withdrawn before the new one is made, so setting the same bar
// twice still ends with one made last.
void TQuickScroller::SetLinkedScroller(TQuickScroller* Value) {
  if (Value == this) Value = nullptr;
  if (FLinked) FLinked->RemoveFreeNotification(this);
  FLinked = Value;
  if (Value) Value->FreeNotification(this);
}

// The text lives in the knob's caption. Without a knob it reads as empty and a new value is
// discarded.
vcl::String TQuickScroller::Text() const { return FKnob ? FKnob->Caption() : vcl::String(); }

void TQuickScroller::SetText(const vcl::String& Value) {
  if (FKnob) FKnob->SetCaption(Value);
}

void TQuickScroller::SetBtnStyle(TBtnFrameStyle Value) {
  // FS_Transparent is never stored; the getter then returns FS_VectorTransparent.
  FBtnStyle = Value == FS_Transparent ? FS_VectorTransparent : Value;
  StyleParts();
  Layout();
}

void TQuickScroller::SetStyle(TQuickScrollerStyle Value) {
  FStyle = Value;
  // Must precede StyleParts, which chooses the parts' border by Transparent().
  SetTransparent(TransparentStyle(Value));
  StyleParts();
  Invalidate();
}

int32_t TQuickScroller::NumberWidth() {
  // Takes the bound with the larger magnitude: Min 0 and Max 100 measure the text 100.
  const double widest = std::max(std::fabs(FMin), std::fabs(FMax));
  int32_t w = 0, h = 0;
  QuickFont()->Measure(vcl::IntToStr(static_cast<int64_t>(scroller::Nearest(widest))), 0, w, h);
  return w;
}

// ---- colours and styling

void TQuickScroller::UpdateColors() {
  FPairColor = vcl::ColorToRGB(Color());
  // The weights add up to 65536, so luma is the brightness (0 to 255) times 65536, and the shift
  // below comes to 86/256 of the brightness. A grey of 192 gives 64.5, which rounds to the even
  // 64: the dark colour is 128 and the light one, 256, is capped at 255. Black gives a shift of 0,
  // so both equal the bar's colour.
  const double luma =
      19595.0 * Channel(FPairColor, 0) + 38470.0 * Channel(FPairColor, 8) + 7471.0 * Channel(FPairColor, 16);
  FShift = static_cast<float>(86 * luma / 16777216);
  const int32_t s = static_cast<int32_t>(std::nearbyint(FShift));
  FDark = ShiftColor(FPairColor, -s);
  FLight = ShiftColor(FPairColor, s);
}

// Can be run repeatedly, and has to run again whenever something it reads changes: the style, the
// button style, the orientation, the colours or the set of arrows.
void TQuickScroller::StyleParts() {
  TBtnCornerStyle corner = BC_Square;
  bool corners = false;
  if (FStyle == ssArrowEnds || FStyle == ssRoundedEnds) {
    corners = true;
    const bool h = FOrientation == trHorizontal;
    corner =
        FStyle == ssArrowEnds ? (h ? BC_Arrow_Out_H : BC_Arrow_Out_V) : (h ? BC_Rounded_Full_H : BC_Rounded_Full_V);
  }
  // A lighter face on dark bars, a darker one on light bars.
  const int32_t shift = static_cast<int32_t>(std::nearbyint(1.35 * FShift));
  const bool dark = graphics::Luma(static_cast<graphics::TColor>(FPairColor)) < 128;
  // For a grey of 192 the shift is 1.35 × 64.5, rounded to 87, and the face becomes 105. ssDefault
  // uses the bar's colour unchanged.
  const vcl::TColor face = FStyle == ssDefault ? Color() : ShiftColor(FPairColor, dark ? shift : -shift);
  controls::TCustomQuickBtn* parts[3] = {FKnob, FArrows[0], FArrows[1]};
  for (controls::TCustomQuickBtn* part : parts) {
    if (!part) continue;
    part->SetColor(face);
    part->SetStyle(FBtnStyle);
    // Starts from the part's current options and alters just two flags, so tbTextCenterUpper, set
    // on the knob by SetOptions, survives restyling.
    TTransBtnOptions o = part->Options();
    o.Exclude(controls::tbShowPressed);
    if (FBtnStyle == FS_GolFlat2) {
      part->SetBorderStyle(bsBlack);
      o.Include(controls::tbShowPressed);
    } else {
      part->SetFXType(controls::FX_Color);
      part->SetFXWhen(controls::FX_OnOver);
      part->SetFXAttack(96);
      part->SetFXRelease(48);
      // Later lines override earlier ones: FS_VectorTransparent and FS_SoberGlass have a fixed
      // border, and other styles in this branch follow the bar's transparency.
      TQuickBorderStyle border = Transparent() ? bsMiterSingle : bsRoomSingle;
      if (FBtnStyle == FS_VectorTransparent) border = bsNone;
      if (FBtnStyle == FS_SoberGlass) border = bsRoomSingle;
      part->SetBorderStyle(border);
      if (FBtnStyle != FS_SoberLight && FBtnStyle != FS_SoberLightFill) o.Include(controls::tbShowPressed);
    }
    // Depends on the declaration order of the frame styles: those after FS_GolFlatOld are treated
    // as transparent. A style inserted there changes group by its position.
    const bool transparent = FBtnStyle > FS_GolFlatOld;
    if (transparent)
      o.Include(controls::tbTransparent);
    else
      o.Exclude(controls::tbTransparent);
    part->SetOptions(o);
    part->SetTransparent(transparent);
  }
  for (TQuickScrollerBtn* arrow : FArrows) {
    if (!arrow || !corners) continue;
    // Corner numbers run clockwise from the top left: 0 and 3 are the left pair, 1 and 2 the
    // right, 0 and 1 the top, 2 and 3 the bottom.
    const bool first = arrow->Direction() < 0, h = FOrientation == trHorizontal;
    // The outer pair: left or top for the first arrow, right or bottom for the second.
    const int32_t a = first ? (h ? 0 : 0) : (h ? 1 : 2), b = first ? (h ? 3 : 1) : (h ? 2 : 3);
    arrow->SetCorner(a, corner);
    arrow->SetCorner(b, corner);
  }
}

// ---- messages

void TQuickScroller::Loaded() {
  controls::TQuickBorderedControl::Loaded();
  // These two flags are switched on after loading whatever the stream held. The virtual SetOptions
  // then reapplies the complete set, so a TNumBar also enforces its own flags again.
  FOptions.Include(nbPaint_Arrows).Include(nbPaint_Handle);
  SetOptions(FOptions);
  Layout();
}

void TQuickScroller::Resize() {
  controls::TQuickBorderedControl::Resize();
  Layout();
}

void TQuickScroller::CreateWnd() {
  controls::TQuickBorderedControl::CreateWnd();
  Layout();
}

void TQuickScroller::ChangeScale(int32_t M, int32_t D) {
  if (M != D && D != 0) {
    const int32_t b = Metrics()->BorderSize;
    // Scales the arrow without its border and adds the border back unscaled. With a border of 1, a
    // width of 23 going from 96 to 144 gives 22 × 144 / 96 + 1 = 34. The product is formed in 64
    // bits so it cannot overflow.
    FArrowsWidth = static_cast<int32_t>(static_cast<int64_t>(M) * (FArrowsWidth - b) / D + b);
  }
  controls::TQuickBorderedControl::ChangeScale(M, D);
  if (M != D && D != 0 && FOptions.Contains(nbArrowsOnly)) {
    // An arrows-only bar is exactly two arrows long, sharing one border: widths of 34 with a
    // border of 1 give 67. This replaces the length scaled by the base class, whose separate
    // rounding could differ.
    const int32_t along = 2 * FArrowsWidth - Metrics()->BorderSize;
    if (FOrientation == trHorizontal)
      SetBounds(Left(), Top(), along, Height());
    else
      SetBounds(Left(), Top(), Width(), along);
  }
  Layout();
}

// ---- TNumBar

const vcl::TClassInfo& TNumBar::StaticClass() {
  using C = TNumBar;
  static const vcl::TClassInfo info = [] {
    vcl::TClassBuilder<C> b("TNumBar", &TQuickScroller::StaticClass());
    // Publishes these under the names of the parent's floating-point entries, with whole-number
    // accessors.
    b.Int("LineSize", &C::LineSizeInt, &C::SetLineSizeInt, 1)
        .Int("PageSize", &C::PageSizeInt, &C::SetPageSizeInt, 10)
        .Int("Min", &C::MinInt, &C::SetMinInt, 0)
        .Int("Max", &C::MaxInt, &C::SetMaxInt, 100)
        .Int("MoveMin", &C::MoveMinInt, &C::SetMoveMinInt, 0)
        .Int("MoveMax", &C::MoveMaxInt, &C::SetMoveMaxInt, 100)
        .Int("Position", &C::PositionInt, &C::SetPositionInt, 0);
    return b.Done();
  }();
  return info;
}

// While the base constructor runs, virtual calls do not reach this class, so the forced flags are
// applied here.
TNumBar::TNumBar(vcl::TComponent* AOwner) : TQuickScroller(AOwner) { SetOptions(Options()); }

void TNumBar::SetOptions(TNumBarOptions Value) {
  // Forced whatever the caller passes. Excluding nbCanSelect makes the base method clear the
  // selection as well.
  Value.Include(nbInteger).Exclude(nbCanSelect);
  TQuickScroller::SetOptions(Value);
}

// Null when nothing is linked, and also when the linked bar is a plain TQuickScroller.
TNumBar* TNumBar::LinkedNumBar() const { return dynamic_cast<TNumBar*>(LinkedScroller()); }

int32_t TNumBar::Whole(double V) { return scroller::Nearest(V); }

namespace {
// The comma expression exists to run the registration during static initialisation; its value is
// simply true.
const bool Registered =
    (vcl::RegisterClasses({&TQuickScroller::StaticClass(), &TNumBar::StaticClass(),
                           &TQuickScrollerHandle::StaticClass(), &TQuickScrollerBtn::StaticClass()}),
     true);
}  // namespace

}  // namespace windows
