// The text label: laid out by the font library, sized to its caption, painted into the
// paint root's bitmap with an optional rounded background and an engraved look.
#include <algorithm>
#include <cmath>

#include "controls/CommonQuickControls.h"
#include "vcl/Graphics.h"
#include "vcl/TypInfo.h"

namespace controls {

using graphics::TQuickFont;
using graphics::TTextBox;
using vcl::TMessage;

namespace {

// LabelTextFlags sets this bit for every label and AutoSize passes it to Measure, so text is
// measured and drawn with the same setting.
constexpr uint32_t kPixelSnap = 0x8000;
constexpr uint32_t kKeepInside = 0x2000000;
// UpdateExtent asks for this report with loAutoSize, where the height counts too, and for
// kReportInk otherwise.
constexpr uint32_t kReportBoth = graphics::QTF_MeasureMask;
constexpr uint32_t kReportInk = graphics::QTF_MeasureFromTop;
// The far side of a box the text may run into.
constexpr double kOpen = 1048576;

const vcl::TEnumInfo LabelStyleInfo{
    "TQuickLabelStyle", {"QL_Square", "QL_Rounded", "QL_RoundedTop", "QL_RoundedBottom", "QL_RoundedSubtle"}};
const vcl::TEnumInfo LabelOptionInfo{
    "TQuickLabelOption",
    {"loAutoSize", "loAutoWidth", "loKeepInside", "loVCenter", "loVCenterUpper", "loWordWrap", "loEndEllipsis",
     "loPathEllipsis", "loTransparent", "loNoFlicker", "loNoClicks", "loShowDisabled", "loNoMoveUp", "loHCenter"}};

// The options that add a layout flag, and the flag.
struct TOptionFlag {
  TQuickLabelOption Option;
  uint32_t Flag;
};
constexpr TOptionFlag OptionFlags[] = {
    {loWordWrap, 0x800},
    {loEndEllipsis, 0x40},
    {loPathEllipsis, 0x100},
};

uint32_t AlignmentFlag(vcl::TAlignment Alignment) {
  switch (Alignment) {
    case vcl::taRightJustify: return 1;
    case vcl::taCenter: return 2;
    default: return 0;
  }
}

// AutoSize does nothing while this is true, because caption, font and options may still be
// incomplete; Loaded runs it afterwards.
bool Reading(const TControl* Control) {
  return Control->ComponentState().Contains(vcl::csReading) || Control->ComponentState().Contains(vcl::csLoading);
}

// A VCL colour (system colours resolved) as an opaque pixel word.
uint32_t OpaquePixel(vcl::TColor Color) { return graphics::ColorToOpaquePixel(vcl::ColorToRGB(Color) & 0xFFFFFF); }

// Rounds away from the box on each side so that no partly covered pixel is lost: {0.3, -1.2, 40.1,
// 15.5} becomes {0, -2, 41, 16}.
TRect Outward(const TTextBox& Box) {
  return {static_cast<int32_t>(std::floor(Box.Left)), static_cast<int32_t>(std::floor(Box.Top)),
          static_cast<int32_t>(std::ceil(Box.Right)), static_cast<int32_t>(std::ceil(Box.Bottom))};
}

// Empty rectangles get no special treatment: their coordinates still stretch the result.
TRect Union(const TRect& A, const TRect& B) {
  return {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right), std::max(A.Bottom, B.Bottom)};
}

// The rounded corners of each background style: radius in border units and which corners.
struct TBackgroundShape {
  int32_t Radius;
  bool Corners[4];  // top-left, top-right, bottom-right, bottom-left
};
// Indexed by the style value, so the rows must stay in the order of TQuickLabelStyle.
constexpr TBackgroundShape BackgroundShapes[] = {
    {0, {false, false, false, false}},  // QL_Square
    {4, {true, true, true, true}},      // QL_Rounded
    {4, {true, true, false, false}},    // QL_RoundedTop
    {4, {false, false, true, true}},    // QL_RoundedBottom
    {2, {true, true, true, true}},      // QL_RoundedSubtle
};

}  // namespace

// Depends on its arguments alone, so FTextFlags must be rebuilt whenever the options or the
// alignment change. Centred text with loWordWrap gives 0x8000 | 2 | 0x800 = 0x8802.
uint32_t LabelTextFlags(TQuickLabelOptions Options, vcl::TAlignment Alignment) {
  uint32_t flags = kPixelSnap | AlignmentFlag(Alignment);
  if (Options.Contains(loKeepInside) && Alignment != vcl::taCenter) flags |= kKeepInside;
  // loVCenterUpper wins when both options are set. UpdateExtent tests for either with the mask
  // 0x38, which has to cover both values.
  if (Options.Contains(loVCenterUpper)) {
    flags |= 0x20;
  } else if (Options.Contains(loVCenter)) {
    flags |= 0x18;
  }
  for (const TOptionFlag& f : OptionFlags)
    if (Options.Contains(f.Option)) flags |= f.Flag;
  return flags;
}

const vcl::TClassInfo& TQuickLabel::StaticClass() {
  using C = TQuickLabel;
  static const vcl::TClassInfo info = [] {
    vcl::TClassBuilder<C> b("TQuickLabel", &TQuickGraphicControl::StaticClass());
    b.Enum("Style", &C::Style, &C::SetStyle, LabelStyleInfo, QL_Square)
        .Enum("Alignment", &C::Alignment, &C::SetAlignment, vcl::AlignmentInfo, vcl::taLeftJustify)
        .Enum("Layout", &C::Layout, &C::SetLayout, vcl::TextLayoutInfo, vcl::tlTop)
        .SetOf("Options", &C::Options, &C::SetOptions, LabelOptionInfo, TQuickLabelOptions{loAutoSize});
    return b.Done();
  }();
  return info;
}

// SetOptions comes last and does more than store the default: it derives the transparent and solid
// quick flags and FTextFlags from it.
TQuickLabel::TQuickLabel(vcl::TComponent* AOwner) : TQuickGraphicControl(AOwner) {
  QuickFont();
  SetQuickFlags(QuickFlags() | qfBuffered);
  SetBounds(Left(), Top(), 64, 16);
  SetOptions(TQuickLabelOptions{loAutoSize});
}

void TQuickLabel::SetStyle(TQuickLabelStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  Invalidate();
}

void TQuickLabel::SetAlignment(vcl::TAlignment Value) {
  // With loHCenter the requested alignment is replaced, so asking for left alignment ends at the
  // equality test and changes nothing.
  if (FOptions.Contains(loHCenter)) Value = vcl::taCenter;
  if (FAlignment == Value) return;
  FAlignment = Value;
  FTextFlags = LabelTextFlags(FOptions, FAlignment);
  Invalidate();
  AutoSize();
}

void TQuickLabel::SetLayout(vcl::TTextLayout Value) {
  if (FLayout == Value) return;
  FLayout = Value;
  Invalidate();
}

// There is no test for an unchanged value, so each call rebuilds the flags, repaints and measures
// again. loHCenter overwrites FAlignment, and removing the option later leaves the label centred.
void TQuickLabel::SetOptions(TQuickLabelOptions Value) {
  FOptions = Value;
  uint32_t flags = QuickFlags();
  flags = Value.Contains(loTransparent) ? flags | qfTransparent : flags & ~qfTransparent;
  flags = Value.Contains(loNoClicks) ? flags & ~qfSolid : flags | qfSolid;
  SetQuickFlags(flags);
  if (Value.Contains(loHCenter)) FAlignment = vcl::taCenter;
  // Must precede AutoSize, which measures with these flags.
  FTextFlags = LabelTextFlags(FOptions, FAlignment);
  Invalidate();
  AutoSize();
}

void TQuickLabel::SetTextOffset(float Value) {
  if (FTextOffset == Value) return;
  FTextOffset = Value;
  Invalidate();
}

void TQuickLabel::AutoSize() {
  if (Reading(this) || FScaling || !HasQuickFont() || QuickFont()->Name.empty()) return;
  if (AutoSizing()) {
    int32_t w = 0, h = 0;
    QuickFont()->Measure(Caption(), (FTextFlags & kKeepInside) | kReportBoth | kPixelSnap, w, h);
    // The engraved copy needs a pixel below the measured text; a kept height already has it.
    if (!FOptions.Contains(loAutoSize)) {
      h = Height();
    } else if (FOptions.Contains(loShowDisabled)) {
      ++h;
    }
    int32_t left = Left();
    if (FAlignment == vcl::taRightJustify) {
      left = Left() + Width() - w;
    } else if (FAlignment == vcl::taCenter) {
      left = Left() - (w - Width()) / 2;
    }
    // The anchors follow the new bounds instead of pulling them back.
    if (left != Left() || w != Width() || h != Height()) SetBounds(left, Top(), w, h);
  }
  UpdateExtent();
}

// Works out FExtent, the rectangle the text may reach in control coordinates, which can be larger
// than the control when the label sizes itself.
void TQuickLabel::UpdateExtent() {
  const TRect client = vcl::Rect(0, 0, Width(), Height());
  TRect extent;
  if (AutoSizing() && !Caption().empty() && HasQuickFont()) {
    // The text may run out of the sides its alignment leaves free, and below the top
    // line unless it is centred vertically.
    TTextBox box{0, 0, static_cast<double>(Width()), static_cast<double>(Height())};
    if (FAlignment != vcl::taRightJustify) box.Right = kOpen;
    if (FAlignment != vcl::taLeftJustify) box.Left = -kOpen;
    // Opens both sides by the same amount so that the centre stays put: for width 64, -1048576 and
    // 1048640 still average 32.
    if (FAlignment == vcl::taCenter) box.Right = Width() + kOpen;
    if (!(FTextFlags & 0x38)) box.Bottom = kOpen;
    const uint32_t report = FOptions.Contains(loAutoSize) ? kReportBoth : kReportInk;
    // The box goes in as the room allowed and is read back as the room the text takes.
    QuickFont()->MeasureIn(Caption(), FTextFlags | report, box);
    extent = Outward(box);
    // The engraved look draws its light copy one row lower.
    if (FOptions.Contains(loShowDisabled)) ++extent.Bottom;
  } else {
    extent = {client.Left - 1, client.Top, client.Right + 1, client.Bottom};
  }
  // Without loAutoSize the background can be larger than the text, so the extent covers at least
  // the whole control.
  if (!FOptions.Contains(loAutoSize)) extent = Union(extent, client);
  if (extent == FExtent) return;
  // Invalidate runs on both sides of the assignment, once with the old extent and once with the
  // new one.
  Invalidate();
  FExtent = extent;
  InvalidatePaintList(Parent());
  Invalidate();
}

// Fills the control with its colour, using the vector engine only for styles with a radius. If no
// engine is available, the label gets square corners instead of no background.
void TQuickLabel::PaintBackground(graphics::TDIB* Surface) {
  const TRect client = vcl::Rect(0, 0, Width(), Height());
  const uint32_t color = OpaquePixel(Color());
  // A style value beyond the table is painted as QL_Square instead of reading past its end.
  const TBackgroundShape& shape = BackgroundShapes[FStyle <= QL_RoundedSubtle ? FStyle : QL_Square];
  agg::TVectorEngine* engine = shape.Radius ? Surface->GetVector() : nullptr;
  if (!engine) {
    Surface->FillRect(client, color);
    return;
  }
  // The radius scales with the border size: 4 units at a border size of 2 give 8 pixels.
  const float radius = static_cast<float>(shape.Radius * Metrics()->BorderSize);
  graphics::TShapeOutline outline;
  outline.Left = static_cast<float>(client.Left), outline.Top = static_cast<float>(client.Top);
  outline.Right = static_cast<float>(client.Right), outline.Bottom = static_cast<float>(client.Bottom);
  for (int32_t corner = 0; corner < 4; ++corner) {
    if (!shape.Corners[corner]) continue;
    outline.RadiusX[corner] = outline.RadiusY[corner] = radius;
    outline.Kind[corner] = 1;
  }
  engine->FillColor(color);
  engine->NoLine();
  Surface->BuildOutline(outline);
  engine->DrawPath(agg::dpFill);
}

void TQuickLabel::Paint() {
  graphics::TDIB* surface = Canvas()->DIB;
  if (!surface) return;
  if (!FOptions.Contains(loTransparent)) PaintBackground(surface);
  if (Caption().empty() || !HasQuickFont()) return;
  TTextBox box{0, 0, static_cast<double>(Width()), static_cast<double>(Height())};
  if (AutoSizing()) {
    if (FAlignment == vcl::taLeftJustify) box.Right = kOpen;
    if (FAlignment == vcl::taRightJustify) box.Left = -kOpen;
  }
  if (FOptions.Contains(loShowDisabled)) box.Bottom -= 1;
  if (!FOptions.Contains(loNoMoveUp)) box.Top -= 1;
  box.Left += FTextOffset;
  box.Right += FTextOffset;
  TQuickFont* font = QuickFont();
  if (FOptions.Contains(loShowDisabled)) {
    const graphics::TColor face = graphics::ColorOf(vcl::ColorToRGB(Color())) & 0xFFFFFF;
    const double luma = graphics::Luma(face) / 256.0;
    const auto light = graphics::Brighten(face, static_cast<int32_t>(std::lrint(60 * luma)));
    const auto dark = graphics::Brighten(face, -static_cast<int32_t>(std::lrint(86 * luma)));
    TTextBox raised{box.Left + 2.0 / 3, box.Top + 1, box.Right + 2.0 / 3, box.Bottom + 1};
    graphics::DrawText(surface, font, Caption(), 256, light, FTextFlags, raised);
    graphics::DrawText(surface, font, Caption(), FTextAlpha, dark, FTextFlags, box);
    return;
  }
  const auto color = static_cast<uint32_t>(font->Color < 0 ? vcl::ColorToRGB(Font()->Color()) : font->Color);
  graphics::DrawText(surface, font, Caption(), FTextAlpha, color, FTextFlags, box);
}

// FScaling holds AutoSize back while the inherited code changes the control, so the label is
// measured once at the end. The flag is cleared on an exception too, or the label would never size
// itself again.
void TQuickLabel::ChangeScale(int32_t M, int32_t D) {
  FScaling = true;
  try {
    TQuickGraphicControl::ChangeScale(M, D);
  } catch (...) {
    FScaling = false;
    throw;
  }
  FScaling = false;
  AutoSize();
}

void TQuickLabel::Loaded() {
  // The inherited call goes first, as AutoSize returns at once while the control still counts as
  // loading.
  TQuickGraphicControl::Loaded();
  AutoSize();
}

void TQuickLabel::Resize() {
  TQuickGraphicControl::Resize();
  // Only the extent is refreshed; AutoSize would set the bounds again from within a resize.
  UpdateExtent();
}

// The inherited handler sees each message first, so measuring and painting follow its update. A
// colour change cannot alter the text's size and only repaints.
void TQuickLabel::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case vcl::CM_TEXTCHANGED:
    case vcl::CM_FONTCHANGED:
      TQuickGraphicControl::Dispatch(Message);
      Invalidate();
      AutoSize();
      return;
    case vcl::CM_COLORCHANGED:
      TQuickGraphicControl::Dispatch(Message);
      Invalidate();
      return;
    default: TQuickGraphicControl::Dispatch(Message);
  }
}

namespace {
// The constant exists for its initialiser, which registers the class during static initialisation.
const bool Registered = (vcl::RegisterClasses({&TQuickLabel::StaticClass()}), true);
}  // namespace

}  // namespace controls
