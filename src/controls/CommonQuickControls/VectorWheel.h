#pragma once
// The vector-drawn knob and slider: a shared base with the ruler, the rail colours and the
// ruler pauses; the knob's sweep geometry, hit test, colour derivation and painted layers;
// the slider's travel, fill, handle and jump-to-point.
#include <cstdint>
#include <functional>
#include <vector>

#include "controls/CommonQuickControls/Wheel.h"
#include "graphics/Primitives.h"
#include "vcl/Graphics.h"

namespace controls {

// The enumerators have no explicit values, here and in the style enums below, so they count up
// from 0. Inserting one in the middle renumbers all that follow, which matters wherever the number
// itself is stored or used as an index; appending at the end leaves the existing values alone.
enum TVectorWheelOption {
  vwPointerOnCap,
  vwFillRuler,
  vwReflection,
  vwSnapRuler,
  vwSnapHandle,
  vwFillRail,
  vwAutoRailColor,
  vwAutoGearOutColor,
  vwRaiseCap,
  vwAltRulerPan,
  vwPointerWithGearColor
};
using TVectorWheelOptions = vcl::TSet<TVectorWheelOption>;
extern const vcl::TEnumInfo VectorWheelOptionInfo;

// Position is a fraction and not a pixel or an angle, so one list serves both the knob's sweep and
// the slider's travel, and its entries stay valid when the control changes size.
struct TRulerStep {
  float Position;  // 0..1 along the sweep or travel
  float Size;      // −1 big tick, 1 small tick
};

// Holds what the two controls share and leaves geometry to them through virtual hooks.
// LayoutChanged() is overridden by both, while UpdateRulerPauses() is overridden by the slider
// alone, so a change to the base version reaches the knob directly.
class TBaseVectorWheel : public TCustomWheel {
  VCL_DECLARE_CLASS

 public:
  explicit TBaseVectorWheel(vcl::TComponent* AOwner);

  // Virtual operations of the base, in order.
  virtual void SetRailColor(graphics::TColor Value);
  virtual void SetRailRingColor(graphics::TColor Value);
  // With wwRulerPauses the big ticks (with wwRulerPauses_Small every tick) become the pauses.
  virtual void UpdateRulerPauses();
  // Empty here because the base has no geometry of its own. Code that knows only the base class
  // can still announce a change through this call, and the derived override reacts to it.
  virtual void LayoutChanged() {}

  void SetOptions(TWheelOptions Value);
  void SetBound(int32_t Index, int32_t V) override;
  void Loaded() override;

  TVectorWheelOptions VectorOptions() const { return FVectorOptions; }
  void SetVectorOptions(TVectorWheelOptions Value);
  int32_t RulerBigSteps() const { return FRulerBigSteps; }
  int32_t RulerSmallSteps() const { return FRulerSmallSteps; }
  void SetRulerBigSteps(int32_t Value);
  void SetRulerSmallSteps(int32_t Value);
  graphics::TColor RailColor() const { return FRailColor; }
  graphics::TColor RailRingColor() const { return FRailRingColor; }
  // Returns a reference to the live vector, not a copy. Iterators and element references taken
  // from it may dangle once the ruler is rebuilt, so don't keep them across a BuildRuler() call.
  const std::vector<TRulerStep>& Ruler() const { return FRuler; }
  void BuildRuler(int32_t Big, int32_t Small);
  // The rail colour darkened by 80/256 of its luma (pixel word, opaque).
  uint32_t RailShade() const;
  // Max′ − Min: the span the display position covers.
  double DisplaySpan() const;

 protected:
  void Resize() override;
  TVectorWheelOptions FVectorOptions;
  int32_t FRulerBigSteps = 8, FRulerSmallSteps = 4;
  graphics::TColor FRailColor = 5064767, FRailRingColor = vcl::clNone;
  std::vector<TRulerStep> FRuler;
};

// ---- the knob

enum TVectorWheelPauseStepStyle { VWPS_InRuler, VWPS_None, VWPS_Dot, VWPS_Arc, VWPS_Arrow, VWPS_Ruler };
enum TVectorWheelRailStyle {
  VWR_None,
  VWR_RulerIn,
  VWR_RulerOut,
  VWR_InterFillIn,
  VWR_InterFill,
  VWR_SolidRulerIn,
  VWR_SolidRulerOut,
  VWR_Gauge,
  VWR_FlatGauge,
  VWR_Line,
  VWR_RulerInArtua,
  VWR_LineStartEnd
};
enum TVectorWheelGearStyle { VWG_None, VWG_Smooth, VWG_Cog, VWG_Dented };
// Unlike the gear, cap and pointer styles, this list has no "none" entry: value 0 is already a
// real texture. Leaving out the gear is a matter for VWG_None in TVectorWheelGearStyle.
enum TVectorWheelGearTexture {
  VWGT_Glossy,
  VWGT_AltGlossy,
  VWGT_BrightGlossy,
  VWGT_HardGlossy,
  VWGT_SmoothGlossy,
  VWGT_MidGlossy,
  VWGT_LinearGlossy,
  VWGT_UnderColor,
  VWGT_Glass,
  VWGT_Glow,
  VWGT_Plain,
  VWGT_BevelledGlossy
};
// VWC_None and VWC_Nothing are separate values, 0 and 1, so a test for one does not cover the
// other.
enum TVectorWheelCapStyle {
  VWC_None,
  VWC_Nothing,
  VWC_SoftBump,
  VWC_SoftBump2,
  VWC_GearBumpIn,
  VWC_GearBumpOut,
  VWC_GearHole,
  VWC_GearChrome,
  VWC_SofterBump,
  VWC_Bevelled,
  VWC_GearGlow,
  VWC_GearGlass,
  VWC_GearOutline,
  VWC_Chrome,
  VWC_Chrome2,
  VWC_Chrome3,
  VWC_Chrome4,
  VWC_Chrome5,
  VWC_Chrome6,
  VWC_ColorRing,
  VWC_LEDRing,
  VWC_BevelledArtua,
  VWC_Flat,
  VWC_SoftBumpDbl,
  VWC_Retro
};
enum TVectorWheelPointerStyle {
  VWP_None,
  VWP_Dot,
  VWP_GlowDot,
  VWP_ShortLine,
  VWP_LongLine,
  VWP_LongestLine,
  VWP_BevelledLine,
  VWP_Hole,
  VWP_LongLineArtua
};
using TVectorWheelDentCount = int32_t;  // 1..28
extern const vcl::TEnumInfo VectorWheelPauseStepStyleInfo, VectorWheelRailStyleInfo, VectorWheelGearStyleInfo,
    VectorWheelGearTextureInfo, VectorWheelCapStyleInfo, VectorWheelPointerStyleInfo;

struct TParams_VectorWheel {
  // This is not the pixel word that RailShade() returns. TColor keeps red in the low byte, so
  // opaque pure red is 0xFF0000FF here; a value moved between the two forms needs red and blue
  // exchanged.
  uint32_t Color;  // graphics::TColor byte order, top byte 255
};
using TOnAdjustParams_VectorWheel = vcl::TMethodEvent<void(vcl::TObject* Sender, TParams_VectorWheel& Params)>;
using TOnGhostVectorCircle =
    vcl::TMethodEvent<void(vcl::TObject* Sender, uint32_t& Color, float& sa, float& ea, float& a)>;

// Lowers R, G and B of C by one amount so that its luma becomes
// min(luma(C) × (256 − B) / 256, luma(X) × (256 − W) / 256).
graphics::TColor DarkenTo(graphics::TColor C, graphics::TColor X, int32_t B, int32_t W);

// A rectangle collecting the extent of what a measuring paint would draw.
// The pixels the last paint left in its clip, with what it drew (as a log of the drawing
// calls) and the pixels it drew over: the same drawing over the same pixels gives them back.
// The paint that writes the log asks the adjust event; the drawing that follows (Replay)
// takes its answer from Adjusted, so the event comes once a paint.
struct TPaintMemo {
  std::vector<double> Drawing;
  vcl::TRect Area;
  int32_t OriginX = 0, OriginY = 0;
  std::vector<uint32_t> Under, Result, Spare;
  bool Replay = false;
  double Adjusted[4] = {};
  // Checkpoints within a drawing: the log's length at each (of Drawing, and of the drawing
  // being recorded), the pixels there, and while drawing the checkpoints passed and the
  // number whose pixels came back, before which nothing is drawn.
  std::vector<size_t> Marks, NextMarks;
  std::vector<std::vector<uint32_t>> Shots;
  int32_t Passed = 0, Restored = 0;
  std::function<void(int32_t)> Shoot;
  // The gears' radii as the recording computed them, and how many its drawing took.
  std::vector<double> Radii;
  size_t RadiiAt = 0;
};

// A rectangle collecting the extent of what a measuring paint would draw.
struct TPaintExtent {
  // The bounds start inverted, with Left far above Right, so that any ordinary coordinate replaces
  // them when minima and maxima are taken. Starting from 0 would instead pull the origin into
  // every extent.
  float Left = 1e30f, Top = 1e30f, Right = -1e30f, Bottom = -1e30f;
  void Add(float L, float T, float R, float B);
  // Testing one axis is enough because Add() takes all four edges together. The comparison is
  // strict, so a rectangle of zero width, with Left equal to Right, still counts as content.
  bool Empty() const { return Left > Right; }
};

class TVectorWheel : public TBaseVectorWheel {
  VCL_DECLARE_CLASS

 public:
  explicit TVectorWheel(vcl::TComponent* AOwner);

  TOnAdjustParams_VectorWheel OnAdjustParams;
  // The colour and the three floats are all non-const references, so a handler's assignments land
  // in the caller's variables.
  TOnGhostVectorCircle OnGhostVectorCircle;

  void Paint() override;
  void GetRect_Outside(TRect& R) override;
  int32_t PauseMarkState() override;
  void SetPressed(bool On) override;
  int32_t HotSideAt(int32_t Coordinate) override;
  uint32_t ValueAtPoint(int32_t X, int32_t Y, int32_t& Value) override;
  // The knob's hot sides lie along y whatever the orientation.
  int32_t HotSideCoordinate(int32_t, int32_t Y) const override { return Y; }
  void SetRailColor(graphics::TColor Value) override;
  void LayoutChanged() override;
  void Loaded() override;
  void Dispatch(vcl::TMessage& Message) override;
  void ChangeScale(int32_t M, int32_t D) override;

  // ---- geometry
  double Sweep() const;  // S = StartAngle + 2π − EndAngle
  // Angles fall as the position rises. With a start of 4.0 and an end of 5.4 the sweep is 4.0 +
  // 6.283 − 5.4 = 4.883, so position 0 gives 4.0, 0.5 gives about 1.56 and 1 gives −0.883, which
  // is 5.4 less a full turn and so the same direction. Results can be negative; normalise them
  // before comparing with an angle held in 0..2π. Equal start and end angles give a full turn, not
  // an empty sweep.
  double PointerAngle(double Position) const { return FStartAngle - Sweep() * Position; }
  // The value arc for a display position, G the half width of an endless knob's arc.
  void GetArcAngles(double Position, double G, double& From, double& To) const;
  double OuterRadius() const;
  // Subtracting 1 puts the centre on pixel indices: a width of 41 gives 20, the middle pixel, and
  // a width of 40 gives 19.5, between two pixels.
  double CenterX() const { return (Width() - 1) / 2.0; }
  // Taken from the width as well, so the knob occupies a square at the top of the control and a
  // change of height alone does not move its centre.
  double CenterY() const { return (Width() - 1) / 2.0; }
  bool HitAt(int32_t X, int32_t Y) const;
  // ---- colours (pixel words)
  uint32_t ValueColor();
  uint32_t CapColorNow() const;
  // Under vwAutoGearOutColor this is the colour last derived by UpdateGearOutColor(). The getter
  // doesn't recompute it, so a change in the parent shows up here only after that method has run.
  graphics::TColor GearOutColor() const { return FGearOutColor; }
  graphics::TColor AccentColor() const { return FAccentColor; }
  // Recomputes the gear outer colour from the parent under vwAutoGearOutColor.
  void UpdateGearOutColor();
  void SetGearOutColor(graphics::TColor Value);

  float StartAngle() const { return FStartAngle; }
  float EndAngle() const { return FEndAngle; }
  // Moves only the low end of the range: at position 1 the start angle cancels out of
  // PointerAngle(), while positions below 1 shift in proportion to their distance from it.
  void SetStartAngle(float Value);
  // The counterpart of SetStartAngle(): position 0 keeps its angle and the positions above it
  // shift, the more so the nearer they are to 1.
  void SetEndAngle(float Value);
  TVectorWheelPauseStepStyle PauseStepStyle() const { return FPauseStepStyle; }
  TVectorWheelRailStyle RailStyle() const { return FRailStyle; }
  TVectorWheelGearStyle GearStyle() const { return FGearStyle; }
  TVectorWheelGearTexture GearTexture() const { return FGearTexture; }
  TVectorWheelCapStyle CapStyle() const { return FCapStyle; }
  TVectorWheelPointerStyle PointerStyle() const { return FPointerStyle; }
  void SetPauseStepStyle(TVectorWheelPauseStepStyle V) { Set(FPauseStepStyle, V); }
  void SetRailStyle(TVectorWheelRailStyle V);
  void SetGearStyle(TVectorWheelGearStyle V);
  void SetGearTexture(TVectorWheelGearTexture V) { Set(FGearTexture, V); }
  void SetCapStyle(TVectorWheelCapStyle V);
  void SetPointerStyle(TVectorWheelPointerStyle V) { Set(FPointerStyle, V); }
  graphics::TColor FillColor() const { return FFillColor; }
  graphics::TColor FillPressedColor() const { return FFillPressedColor; }
  graphics::TColor GearColor() const { return FGearColor; }
  graphics::TColor CapColor() const { return FCapColor; }
  graphics::TColor CapPressedColor() const { return FCapPressedColor; }
  void SetFillColor(graphics::TColor V) { Set(FFillColor, V); }
  void SetFillPressedColor(graphics::TColor V) { Set(FFillPressedColor, V); }
  void SetGearColor(graphics::TColor V);
  void SetCapColor(graphics::TColor V);
  void SetCapPressedColor(graphics::TColor V) { Set(FCapPressedColor, V); }
  // An alias that reads the cap colour, as no separate knob colour is stored. A change made
  // through SetCapColor() is therefore visible here too.
  graphics::TColor KnobColor() const { return FCapColor; }
  void SetKnobColor(graphics::TColor V);
  float GearSize() const { return FGearSize; }
  float CapSize() const { return FCapSize; }
  float GearShadowSize() const { return FGearShadowSize; }
  float CapShadowSize() const { return FCapShadowSize; }
  float DentSize() const { return FDentSize; }
  float PointerDentSize() const { return FPointerDentSize; }
  float DentGap() const { return FDentGap; }
  TVectorWheelDentCount DentCount() const { return FDentCount; }
  void SetGearSize(float V) { SetShape(FGearSize, V); }
  void SetCapSize(float V) { SetShape(FCapSize, V); }
  void SetGearShadowSize(float V) { SetShape(FGearShadowSize, V); }
  void SetCapShadowSize(float V) { SetShape(FCapShadowSize, V); }
  void SetDentSize(float V) { SetShape(FDentSize, V); }
  void SetPointerDentSize(float V) { SetShape(FPointerDentSize, V); }
  void SetDentGap(float V) { SetShape(FDentGap, V); }
  // TVectorWheelDentCount is a plain int32_t alias, so the compiler accepts 0 or 40 without
  // complaint. The range 1..28 can be kept only by a check at run time.
  void SetDentCount(TVectorWheelDentCount V);

 protected:
  void Resize() override;

 private:
  template <class T>
  void Set(T& Field, T Value) {
    if (Field == Value) return;
    Field = Value;
    Invalidate();
  }
  void SetShape(float& Field, float Value);
  // Paints into the canvas bitmap, only measures into Extent, or only writes down into Log
  // what it would draw.
  void PaintKnob(graphics::TDIB* Bitmap, TPaintExtent* Extent, std::vector<double>* Log = nullptr);
  // Its stages, bottom layer first.
  struct TKnobPaint;
  void PaintPauseMarks(TKnobPaint& K);
  void PaintRail(TKnobPaint& K);
  void PaintGear(TKnobPaint& K);
  void PaintCap(TKnobPaint& K);
  void PaintPointer(TKnobPaint& K);

  float FStartAngle, FEndAngle;
  TVectorWheelPauseStepStyle FPauseStepStyle = VWPS_Dot;
  TVectorWheelRailStyle FRailStyle = VWR_Gauge;
  TVectorWheelGearStyle FGearStyle = VWG_None;
  TVectorWheelGearTexture FGearTexture = VWGT_Glossy;
  TVectorWheelCapStyle FCapStyle = VWC_SoftBump;
  TVectorWheelPointerStyle FPointerStyle = VWP_Dot;
  graphics::TColor FFillColor = 3188991, FFillPressedColor = 3188991;
  graphics::TColor FGearColor = 5064767, FCapColor = 5064767, FCapPressedColor = vcl::clNone;
  graphics::TColor FGearOutColor = 0, FAccentColor = 0;
  float FGearSize = 0.9f, FCapSize = 1.0f, FGearShadowSize = 0.1f, FCapShadowSize = 0.2f;
  float FDentSize = 0.1f, FPointerDentSize = 0, FDentGap = 0;
  TVectorWheelDentCount FDentCount = 7;
  TRect FOutside;
  bool FOutsideKnown = false;
  TPaintMemo FPaintMemo;
};

// ---- the slider

enum TVectorSliderPauseStepStyle { VSPS_InRuler, VSPS_None, VSPS_Dot, VSPS_Bar, VSPS_Ruler, VSPS_HorseShoe };
// VSRU_None and VSRU_Transparent are distinct values, so code that asks whether a ruler is wanted
// has to decide about each of them.
enum TVectorSliderRulerStyle {
  VSRU_None,
  VSRU_Transparent,
  VSRU_RulerIn,
  VSRU_RulerOut,
  VSRU_InterFillIn,
  VSRU_InterFill
};
enum TVectorSliderRailStyle {
  VSR_None,
  VSR_Line,
  VSR_Gauge,
  VSR_AltGauge,
  VSR_Carved,
  VSR_GaugeDarkCenter,
  VSR_GaugeDarkCenterAlt
};
enum TVectorSliderHandleStyle {
  VSH_None,
  VSH_Classic,
  VSH_ClassicAlt,
  VSH_ClassicChromed,
  VSH_Mixer,
  VSH_Flat,
  VSH_SoftBumpKnob,
  VSH_ChromeKnob,
  VSH_ChromeKnob2,
  VSH_SimpleEqKnob,
  VSH_PointUp
};
enum TVectorSliderPointerStyle {
  VSP_None,
  VSP_CarvedLine,
  VSP_FullCarvedLine,
  VSP_CarvedLine2,
  VSP_Band,
  VSP_FullBand,
  VSP_Opening,
  VSP_Opening2,
  VSP_SideDots,
  VSP_Grid,
  VSP_Holes,
  VSP_ColorLine,
  VSP_ColorDots
};
extern const vcl::TEnumInfo VectorSliderPauseStepStyleInfo, VectorSliderRulerStyleInfo, VectorSliderRailStyleInfo,
    VectorSliderHandleStyleInfo, VectorSliderPointerStyleInfo;

// The struct holds its own copies of the numbers. A handler that edits them leaves FFillColor,
// FFillPressedColor and FLayout unchanged.
struct TParams_VectorSlider {
  uint32_t Color;  // graphics::TColor byte order, top byte 255
  float FillStart, FillEnd;
  float ShadowLength;
};
using TOnAdjustParams_VectorSlider = vcl::TMethodEvent<void(vcl::TObject* Sender, TParams_VectorSlider& Params)>;
using TOnAdjustFilling =
    vcl::TMethodEvent<void(vcl::TObject* Sender, uint32_t& Color, uint32_t& PressedColor, vcl::TRect& R)>;

// Where the slider's parts lie, in its own coordinates along and across the travel.
struct TSliderLayout {
  float RailFrom = 0, RailTo = 0;           // the rail's cross extent
  float HandleBefore = 0, HandleAfter = 0;  // along the travel, around the handle position
  float HandleFrom = 0, HandleTo = 0;       // across
  float FirstPos = 0, LastPos = 0;          // handle positions at the two ends of the travel
  // The sign carries the direction. With a start of 90 and a length of −80 the travel ends at 10,
  // so code that needs an ordered range must sort the two ends, and code that needs a distance
  // must take the absolute value.
  float TravelStart = 0, TravelLength = 0;  // negative when values grow upwards
  float ShadowLength = 0;
};

class TVectorSlider : public TBaseVectorWheel {
  VCL_DECLARE_CLASS

 public:
  explicit TVectorSlider(vcl::TComponent* AOwner);

  TOnAdjustParams_VectorSlider OnAdjustParams;
  TOnAdjustFilling OnAdjustFilling;

  void Paint() override;
  void GetRect_Outside(TRect& R) override;
  void SetDisplayPos(double Position) override;
  int32_t PauseMarkState() override;
  void SetPressed(bool On) override;
  // Interval is a reference, so a step can change the value the caller continues with.
  void RepeatStep(int32_t& Interval) override;
  int32_t HotSideAt(int32_t Coordinate) override;
  uint32_t ValueAtPoint(int32_t X, int32_t Y, int32_t& Value) override;
  void UpdateRulerPauses() override;
  void LayoutChanged() override;
  void Loaded() override;
  void ChangeScale(int32_t M, int32_t D) override;

  // A live view of the layout, not a snapshot: its numbers change at the next LayoutChanged().
  // Copy the struct to compare the state before and after.
  const TSliderLayout& Layout() const { return FLayout; }
  // The handle position (along the travel) for a display position.
  float HandlePos(double Position) const;
  // The handle rectangle in control coordinates.
  TRect HandleRect(double Position) const;
  // The value fill along the travel, ordered, the far end one pixel beyond.
  void FillRange(double Position, float& From, float& To) const;
  // A coordinate along the travel to and from control coordinates.
  int32_t AlongOf(int32_t X, int32_t Y) const;
  // Decides which control axis counts as "along": x when this is true, y otherwise.
  bool Horizontal() const { return Orientation() == trHorizontal; }

  graphics::TColor FillColor() const { return FFillColor; }
  graphics::TColor FillPressedColor() const { return FFillPressedColor; }
  graphics::TColor HandleColor() const { return FHandleColor; }
  graphics::TColor HandlePressedColor() const { return FHandlePressedColor; }
  void SetFillColor(graphics::TColor V) { Set(FFillColor, V); }
  void SetFillPressedColor(graphics::TColor V) { Set(FFillPressedColor, V); }
  void SetHandleColor(graphics::TColor V) { Set(FHandleColor, V); }
  void SetHandlePressedColor(graphics::TColor V) { Set(FHandlePressedColor, V); }
  int32_t RailSize() const { return FRailSize; }
  int32_t RailPressedSize() const { return FRailPressedSize; }
  int32_t HandleSize() const { return FHandleSize; }
  void SetRailSize(int32_t V) { SetGeometry(FRailSize, V); }
  void SetRailPressedSize(int32_t V) { SetGeometry(FRailPressedSize, V); }
  void SetHandleSize(int32_t V);
  float RailOutline() const { return FRailOutline; }
  float HandleSizeAspect() const { return FHandleSizeAspect; }
  float HandlePinch() const { return FHandlePinch; }
  float HandleMiddle() const { return FHandleMiddle; }
  float HandleBorder() const { return FHandleBorder; }
  float HandleCornerSize() const { return FHandleCornerSize; }
  float HandleCornerAspect() const { return FHandleCornerAspect; }
  float RulerPan() const { return FRulerPan; }
  float ShadowSize() const { return FShadowSize; }
  void SetRailOutline(float V) { SetGeometry(FRailOutline, V); }
  void SetHandleSizeAspect(float V) { SetGeometry(FHandleSizeAspect, V); }
  void SetHandlePinch(float V) { SetGeometry(FHandlePinch, V); }
  void SetHandleMiddle(float V) { SetGeometry(FHandleMiddle, V); }
  void SetHandleBorder(float V) { SetGeometry(FHandleBorder, V); }
  void SetHandleCornerSize(float V) { SetGeometry(FHandleCornerSize, V); }
  void SetHandleCornerAspect(float V) { SetGeometry(FHandleCornerAspect, V); }
  void SetRulerPan(float V) { SetGeometry(FRulerPan, V); }
  void SetShadowSize(float V) { SetGeometry(FShadowSize, V); }
  TVectorSliderPauseStepStyle PauseStepStyle() const { return FPauseStepStyle; }
  TVectorSliderRulerStyle RulerStyle() const { return FRulerStyle; }
  TVectorSliderRailStyle RailStyle() const { return FRailStyle; }
  TVectorSliderHandleStyle HandleStyle() const { return FHandleStyle; }
  TVectorSliderPointerStyle PointerStyle() const { return FPointerStyle; }
  void SetPauseStepStyle(TVectorSliderPauseStepStyle V) { SetGeometry(FPauseStepStyle, V); }
  void SetRulerStyle(TVectorSliderRulerStyle V) { SetGeometry(FRulerStyle, V); }
  void SetRailStyle(TVectorSliderRailStyle V) { SetGeometry(FRailStyle, V); }
  void SetHandleStyle(TVectorSliderHandleStyle V) { SetGeometry(FHandleStyle, V); }
  // Uses Set() where the other style setters use SetGeometry(), so a new pointer style repaints
  // the handle but keeps the layout. A style that needed different handle dimensions would have to
  // go through SetGeometry().
  void SetPointerStyle(TVectorSliderPointerStyle V) { Set(FPointerStyle, V); }

 protected:
  void Resize() override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int32_t X, int32_t Y) override;

 private:
  template <class T>
  void Set(T& Field, T Value) {
    if (Field == Value) return;
    Field = Value;
    Invalidate();
  }
  template <class T>
  void SetGeometry(T& Field, T Value) {
    if (Field == Value) return;
    Field = Value;
    if (!Reading()) LayoutChanged();
  }
  // Along/across to control coordinates.
  TRect ToControl(float AlongFrom, float AlongTo, float AcrossFrom, float AcrossTo) const;
  void PaintSlider(graphics::TDIB* Bitmap, std::vector<double>* Log = nullptr);

  graphics::TColor FFillColor = 0xFFFFFFFF, FFillPressedColor = 0xFFFFFFFF;
  graphics::TColor FHandleColor = 9932427, FHandlePressedColor = vcl::clNone;
  int32_t FRailSize = 2, FRailPressedSize = 2, FHandleSize = 30;
  float FRailOutline = 1, FHandleSizeAspect = 0.6f, FHandlePinch = 0, FHandleMiddle = 0.7f, FHandleBorder = 0;
  float FHandleCornerSize = 0, FHandleCornerAspect = 1, FRulerPan = 0, FShadowSize = 0.2f;
  TVectorSliderPauseStepStyle FPauseStepStyle = VSPS_Dot;
  TVectorSliderRulerStyle FRulerStyle = VSRU_RulerOut;
  TVectorSliderRailStyle FRailStyle = VSR_Line;
  TVectorSliderHandleStyle FHandleStyle = VSH_Classic;
  TVectorSliderPointerStyle FPointerStyle = VSP_CarvedLine;
  TSliderLayout FLayout;
  TPaintMemo FPaintMemo;
};

}  // namespace controls
