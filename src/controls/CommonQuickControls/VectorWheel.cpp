// The vector knob and slider: their published types and what both build on (the ruler and
// its pauses, the rail colours).
#include "controls/CommonQuickControls/VectorWheel.h"

#include <algorithm>

#include "controls/CommonQuickControls/VectorPaint.h"

namespace controls {

using graphics::TColor;
using graphics::TDIB;
using vcl::TShiftState;
using namespace vectorpaint;

// Holds the name tables for the published enums and the base class that gives the knob and the
// slider their ruler. BuildRuler makes ticks at positions from 0 to 1, then UpdateRulerPauses can
// move them onto whole values and hand those on as pauses, and last LayoutChanged refreshes the
// geometry. While Reading() the later steps are held back, and Loaded builds the ruler again from
// the loaded step counts.
const vcl::TEnumInfo VectorWheelOptionInfo{
    "TVectorWheelOption",
    {"vwPointerOnCap", "vwFillRuler", "vwReflection", "vwSnapRuler", "vwSnapHandle", "vwFillRail", "vwAutoRailColor",
     "vwAutoGearOutColor", "vwRaiseCap", "vwAltRulerPan", "vwPointerWithGearColor"}};
const vcl::TEnumInfo VectorWheelPauseStepStyleInfo{
    "TVectorWheelPauseStepStyle", {"VWPS_InRuler", "VWPS_None", "VWPS_Dot", "VWPS_Arc", "VWPS_Arrow", "VWPS_Ruler"}};
const vcl::TEnumInfo VectorWheelRailStyleInfo{
    "TVectorWheelRailStyle",
    {"VWR_None", "VWR_RulerIn", "VWR_RulerOut", "VWR_InterFillIn", "VWR_InterFill", "VWR_SolidRulerIn",
     "VWR_SolidRulerOut", "VWR_Gauge", "VWR_FlatGauge", "VWR_Line", "VWR_RulerInArtua", "VWR_LineStartEnd"}};
const vcl::TEnumInfo VectorWheelGearStyleInfo{"TVectorWheelGearStyle",
                                              {"VWG_None", "VWG_Smooth", "VWG_Cog", "VWG_Dented"}};
const vcl::TEnumInfo VectorWheelGearTextureInfo{
    "TVectorWheelGearTexture",
    {"VWGT_Glossy", "VWGT_AltGlossy", "VWGT_BrightGlossy", "VWGT_HardGlossy", "VWGT_SmoothGlossy", "VWGT_MidGlossy",
     "VWGT_LinearGlossy", "VWGT_UnderColor", "VWGT_Glass", "VWGT_Glow", "VWGT_Plain", "VWGT_BevelledGlossy"}};
const vcl::TEnumInfo VectorWheelCapStyleInfo{
    "TVectorWheelCapStyle",
    {"VWC_None",        "VWC_Nothing",       "VWC_SoftBump",    "VWC_SoftBump2",   "VWC_GearBumpIn",
     "VWC_GearBumpOut", "VWC_GearHole",      "VWC_GearChrome",  "VWC_SofterBump",  "VWC_Bevelled",
     "VWC_GearGlow",    "VWC_GearGlass",     "VWC_GearOutline", "VWC_Chrome",      "VWC_Chrome2",
     "VWC_Chrome3",     "VWC_Chrome4",       "VWC_Chrome5",     "VWC_Chrome6",     "VWC_ColorRing",
     "VWC_LEDRing",     "VWC_BevelledArtua", "VWC_Flat",        "VWC_SoftBumpDbl", "VWC_Retro"}};
const vcl::TEnumInfo VectorWheelPointerStyleInfo{
    "TVectorWheelPointerStyle",
    {"VWP_None", "VWP_Dot", "VWP_GlowDot", "VWP_ShortLine", "VWP_LongLine", "VWP_LongestLine", "VWP_BevelledLine",
     "VWP_Hole", "VWP_LongLineArtua"}};
// Order matters here: PauseMarkState compares with VSPS_None, so entries up to it have no mark of
// their own.
const vcl::TEnumInfo VectorSliderPauseStepStyleInfo{
    "TVectorSliderPauseStepStyle",
    {"VSPS_InRuler", "VSPS_None", "VSPS_Dot", "VSPS_Bar", "VSPS_Ruler", "VSPS_HorseShoe"}};
const vcl::TEnumInfo VectorSliderRulerStyleInfo{
    "TVectorSliderRulerStyle",
    {"VSRU_None", "VSRU_Transparent", "VSRU_RulerIn", "VSRU_RulerOut", "VSRU_InterFillIn", "VSRU_InterFill"}};
const vcl::TEnumInfo VectorSliderRailStyleInfo{"TVectorSliderRailStyle",
                                               {"VSR_None", "VSR_Line", "VSR_Gauge", "VSR_AltGauge", "VSR_Carved",
                                                "VSR_GaugeDarkCenter", "VSR_GaugeDarkCenterAlt"}};
const vcl::TEnumInfo VectorSliderHandleStyleInfo{
    "TVectorSliderHandleStyle",
    {"VSH_None", "VSH_Classic", "VSH_ClassicAlt", "VSH_ClassicChromed", "VSH_Mixer", "VSH_Flat", "VSH_SoftBumpKnob",
     "VSH_ChromeKnob", "VSH_ChromeKnob2", "VSH_SimpleEqKnob", "VSH_PointUp"}};
const vcl::TEnumInfo VectorSliderPointerStyleInfo{
    "TVectorSliderPointerStyle",
    {"VSP_None", "VSP_CarvedLine", "VSP_FullCarvedLine", "VSP_CarvedLine2", "VSP_Band", "VSP_FullBand", "VSP_Opening",
     "VSP_Opening2", "VSP_SideDots", "VSP_Grid", "VSP_Holes", "VSP_ColorLine", "VSP_ColorDots"}};

void TPaintExtent::Add(float L, float T, float R, float B) {
  // The extent only grows; a box already inside it changes nothing.
  Left = std::min(Left, L), Top = std::min(Top, T), Right = std::max(Right, R), Bottom = std::max(Bottom, B);
}

TColor DarkenTo(TColor C, TColor X, int32_t B, int32_t W) {
  const int32_t lc = graphics::Luma(C & 0xFFFFFF), lx = graphics::Luma(X & 0xFFFFFF);
  // The darker of two limits wins. With lumas of 200 and 100, B = 64 and W = 0, they are 150 and
  // 100, so C is darkened by 100.
  const int32_t target = std::min(lc * (256 - B) / 256, lx * (256 - W) / 256);
  // Never negative, so a colour already dark enough is not brightened.
  const int32_t by = std::max(lc - target, 0);
  return graphics::Brighten(C & 0xFFFFFF, -by) & 0xFFFFFF;
}

// ---- TBaseVectorWheel

const vcl::TClassInfo& TBaseVectorWheel::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TBaseVectorWheel>("TBaseVectorWheel", &TCustomWheel::StaticClass()).Done();
  return info;
}

TBaseVectorWheel::TBaseVectorWheel(vcl::TComponent* AOwner) : TCustomWheel(AOwner) {
  // During construction this runs the base class's own UpdateRulerPauses, not the slider's.
  BuildRuler(FRulerBigSteps, FRulerSmallSteps);
}

double TBaseVectorWheel::DisplaySpan() const {
  // An endless wheel needs one more step to get from its last value back to the first: 0 to 9
  // spans 10 instead of 9. Working in double keeps wide ranges from overflowing.
  return static_cast<double>(FMax) + (Options().Contains(wwEndless) ? 1 : 0) - FMin;
}

void TBaseVectorWheel::SetRailColor(TColor Value) {
  FRailColor = Value;
  Invalidate();
}

void TBaseVectorWheel::SetRailRingColor(TColor Value) {
  FRailRingColor = Value;
  Invalidate();
}

uint32_t TBaseVectorWheel::RailShade() const {
  const uint32_t p = graphics::ColorToOpaquePixel(FRailColor);
  // The shift grows with the rail's own luma: 128 gives -40, while black stays as it is.
  return Shade(p, -(PixelLuma(p) * 80 / 256));
}

void TBaseVectorWheel::SetVectorOptions(TVectorWheelOptions Value) {
  if (Value == FVectorOptions) return;
  FVectorOptions = Value;
  if (!Reading()) LayoutChanged();
  Invalidate();
}

void TBaseVectorWheel::SetRulerBigSteps(int32_t Value) {
  FRulerBigSteps = Value;
  BuildRuler(FRulerBigSteps, FRulerSmallSteps);
}

void TBaseVectorWheel::SetRulerSmallSteps(int32_t Value) {
  FRulerSmallSteps = Value;
  BuildRuler(FRulerBigSteps, FRulerSmallSteps);
}

// With 8 big and 4 small steps there are 32 intervals and 33 ticks, and every fourth tick, from
// the first on, is big.
void TBaseVectorWheel::BuildRuler(int32_t Big, int32_t Small) {
  FRuler.clear();
  if (Big > 0 || Small > 0) {
    // Either count may be 0: Small alone gives only small ticks, Big alone only big ones.
    Small = std::max(1, Small);
    // Multiplied in 64 bits, so large counts reach the limit below instead of overflowing.
    const int64_t n = int64_t{Small} * std::max(1, Big);
    // More ticks than pixels on any screen say nothing.
    if (n <= 4096) {
      for (int64_t d = 0; d <= n; ++d)
        FRuler.push_back(
            {F(static_cast<double>(d) / static_cast<double>(n)), Big > 0 && d % Small == 0 ? -1.0f : 1.0f});
    }
  }
  if (!Reading()) UpdateRulerPauses();
}

void TBaseVectorWheel::UpdateRulerPauses() {
  const bool big = Options().Contains(wwRulerPauses), all = Options().Contains(wwRulerPauses_Small);
  // With both options off, the pauses already set are left alone.
  if (big || all) {
    std::vector<int32_t> pauses;
    const double span = DisplaySpan();
    const bool endless = Options().Contains(wwEndless);
    for (TRulerStep& t : FRuler) {
      // With only wwRulerPauses set, small ticks neither move nor become pauses.
      if (!all && t.Size >= 0) continue;
      // A tick halfway between two values goes to the even one: over 0 to 100, position 0.125
      // gives 12.5 and so 12.
      const int64_t v = FMin + static_cast<int64_t>(std::nearbyint(span * t.Position));
      // The tick moves to where its value really lies, 0.12 in that case, so the ruler and the
      // pause agree. This overwrites the even spacing, which only BuildRuler can restore.
      if (span > 0) t.Position = F(static_cast<double>(v - FMin) / span);
      // The ends are no pauses, as the travel stops there anyway; an endless wheel passes through
      // FMax, so there it counts.
      if (v > FMin && (v < FMax || (endless && v <= FMax))) pauses.push_back(static_cast<int32_t>(v));
    }
    SetPauses(pauses);
  }
  Invalidate();
  if (!Reading()) LayoutChanged();
}

void TBaseVectorWheel::SetOptions(TWheelOptions Value) {
  // Read before the base class replaces the options; only a change in the three ruler options
  // calls for new pauses.
  const TWheelOptions old = Options();
  TCustomWheel::SetOptions(Value);
  const TWheelOptions ruler{wwRulerPauses, wwRulerPauses_Small, wwEndless};
  if ((old * ruler) != (Value * ruler) && !Reading()) UpdateRulerPauses();
}

void TBaseVectorWheel::SetBound(int32_t Index, int32_t V) {
  TCustomWheel::SetBound(Index, V);
  // Rebuilt from the step counts, since the present ticks may already be rounded to the old range.
  if (!Reading() && (Options().Contains(wwRulerPauses) || Options().Contains(wwRulerPauses_Small)))
    BuildRuler(FRulerBigSteps, FRulerSmallSteps);
}

void TBaseVectorWheel::Loaded() {
  TCustomWheel::Loaded();
  BuildRuler(FRulerBigSteps, FRulerSmallSteps);
}

void TBaseVectorWheel::Resize() {
  TCustomWheel::Resize();
  if (!Reading()) LayoutChanged();
}

namespace {
// Runs during static initialisation, so that streaming can find both classes by name. The comma
// operator only supplies a value for the constant.
const bool Registered = (vcl::RegisterClasses({&TVectorWheel::StaticClass(), &TVectorSlider::StaticClass()}), true);
}  // namespace

}  // namespace controls
