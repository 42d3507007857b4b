// The vector slider: its geometry, hit tests, colours and the painted layers.
#include "controls/CommonQuickControls/VectorPaint.h"
#include "controls/CommonQuickControls/VectorWheel.h"
#include "os/Input.h"
#include "os/Window.h"
#include "windows/QuickDispMetrics.h"

namespace controls {

using graphics::TColor;
using graphics::TDIB;
using vcl::TShiftState;
using namespace vectorpaint;

// Turns a position between 0 and 1 into a handle, a rail and a ruler, and turns mouse points back
// into values. LayoutChanged computes FLayout from the control's size and the size properties; the
// hit tests, the handle's rectangle, the fill and the painting read it, so it has to run again
// after a change to its inputs. Lengths are kept as along and across, with along counted
// downwards, or from the right edge when horizontal, so position 0 lies at the bottom or at the
// left. Painting goes through PaintSlider, which either logs what it would draw or draws it.
const vcl::TClassInfo& TVectorSlider::StaticClass() {
  using C = TVectorSlider;
  // The lambda runs once, on the first call. The defaults given here have to agree with the
  // constructor's, since a property equal to its default is normally left out when a form is
  // saved.
  static const vcl::TClassInfo info = [] {
    vcl::TClassBuilder<C> b("TVectorSlider", &TBaseVectorWheel::StaticClass());
    const auto color = ColorProperties(b);
    const auto real = FloatProperties(b);
    PublishQuickFlags(b, true, true);
    PublishWheelProperties(b);
    b.Enum("Orientation", &C::Orientation, &C::SetOrientation, TrackBarOrientationInfo, trVertical)
        .SetOf("VectorOptions", &C::VectorOptions, &C::SetVectorOptions, VectorWheelOptionInfo,
               TVectorWheelOptions{vwSnapRuler, vwSnapHandle, vwFillRail})
        .Int("RulerBigSteps", &C::RulerBigSteps, &C::SetRulerBigSteps, 8)
        .Int("RulerSmallSteps", &C::RulerSmallSteps, &C::SetRulerSmallSteps, 4);
    // The stored test is false while vwAutoRailColor is set, so the colour is then not saved.
    color("RailColor", &C::RailColor, &C::SetRailColor, 5064767).Stored([](const C& c) {
      return !c.VectorOptions().Contains(vwAutoRailColor);
    });
    color("RailRingColor", &C::RailRingColor, &C::SetRailRingColor, vcl::clNone);
    // PaintSlider compares -1 as 0xFFFFFFFF and passes it on without converting it as a colour.
    color("FillColor", &C::FillColor, &C::SetFillColor, -1);
    color("FillPressedColor", &C::FillPressedColor, &C::SetFillPressedColor, -1);
    color("HandleColor", &C::HandleColor, &C::SetHandleColor, 9932427);
    color("HandlePressedColor", &C::HandlePressedColor, &C::SetHandlePressedColor, vcl::clNone)
        .Int("RailSize", &C::RailSize, &C::SetRailSize, 2)
        .Int("RailPressedSize", &C::RailPressedSize, &C::SetRailPressedSize, 2);
    real("RailOutline", &C::RailOutline, &C::SetRailOutline, 1.0)
        .Int("HandleSize", &C::HandleSize, &C::SetHandleSize, 30);
    real("HandleSizeAspect", &C::HandleSizeAspect, &C::SetHandleSizeAspect, 0.6);
    real("HandlePinch", &C::HandlePinch, &C::SetHandlePinch, 0);
    real("HandleMiddle", &C::HandleMiddle, &C::SetHandleMiddle, 0.7);
    real("HandleBorder", &C::HandleBorder, &C::SetHandleBorder, 0);
    real("HandleCornerSize", &C::HandleCornerSize, &C::SetHandleCornerSize, 0);
    real("HandleCornerAspect", &C::HandleCornerAspect, &C::SetHandleCornerAspect, 1.0);
    real("RulerPan", &C::RulerPan, &C::SetRulerPan, 0);
    real("ShadowSize", &C::ShadowSize, &C::SetShadowSize, 0.2)
        .Enum("PauseStepStyle", &C::PauseStepStyle, &C::SetPauseStepStyle, VectorSliderPauseStepStyleInfo, VSPS_Dot)
        .Enum("RulerStyle", &C::RulerStyle, &C::SetRulerStyle, VectorSliderRulerStyleInfo, VSRU_RulerOut)
        .Enum("RailStyle", &C::RailStyle, &C::SetRailStyle, VectorSliderRailStyleInfo, VSR_Line)
        .Enum("HandleStyle", &C::HandleStyle, &C::SetHandleStyle, VectorSliderHandleStyleInfo, VSH_Classic)
        .Enum("PointerStyle", &C::PointerStyle, &C::SetPointerStyle, VectorSliderPointerStyleInfo, VSP_CarvedLine)
        .Enum("FXWhen", &C::FXWhen, &C::SetFXWhen, FXWhenInfo, FX_OnDemand)
        .Enum("FXBlink", &C::FXBlink, &C::SetFXBlink, FXBlinkInfo, FX_NoBlink)
        .Event("OnChange", static_cast<vcl::TNotifyEvent C::*>(&C::OnChange))
        .Event("OnRelease", static_cast<vcl::TNotifyEvent C::*>(&C::OnRelease))
        .Event("OnAdjustParams", &C::OnAdjustParams)
        .Event("OnAdjustFilling", &C::OnAdjustFilling);
    return b.Done();
  }();
  return info;
}

TVectorSlider::TVectorSlider(vcl::TComponent* AOwner) : TBaseVectorWheel(AOwner) {
  // Set directly rather than through SetVectorOptions, as the LayoutChanged call below covers it.
  // The set repeats the published default.
  FVectorOptions = {vwSnapRuler, vwSnapHandle, vwFillRail};
  SetFXWhen(FX_OnDemand);
  SetQuickFlags(QuickFlags() | qfBuffered | qfNoCanvasHandle | qfTransparent);
  // The base constructor cannot reach this class's LayoutChanged, so FLayout is first filled here.
  LayoutChanged();
}

void TVectorSlider::SetHandleSize(int32_t V) {
  // The handle keeps the parity of a thin border so that its centre line sits on a pixel.
  const auto thin = static_cast<int32_t>(vcl::Round(MetricsOf(this)->ThinBorderSizeF));
  // Parity is always mended upwards: with a thin border of 1 a size of 30 becomes 31, with a
  // border of 2 it stays 30.
  if ((V & 1) != (thin & 1)) ++V;
  SetGeometry(FHandleSize, V);
}

// Example for a vertical control of 40 by 200 with handle size 31 and aspect 0.6: the handle
// reaches 15 pixels to each side of its position and spans 10.5 to 29.5 across, positions run from
// 15 to 184, and TravelLength is -169.
void TVectorSlider::LayoutChanged() {
  const bool horizontal = Horizontal();
  const float along = F(horizontal ? Width() : Height()), across = F(horizontal ? Height() : Width());
  TSliderLayout& l = FLayout;
  const float handle = F(std::max(FHandleSize, 1));
  // The handle is at least one pixel across, but never wider than the control.
  const float cross = std::min(across, F(std::max(1.0, std::round(static_cast<double>(handle) * FHandleSizeAspect))));
  // The handle position is a pixel of the handle: an odd handle is centred on it.
  const float before = std::floor(handle / 2);
  l.HandleBefore = -before, l.HandleAfter = handle - before - 1;
  l.HandleFrom = (across - cross) / 2, l.HandleTo = l.HandleFrom + cross;
  // The larger of the two rail sizes is reserved, so pressing the slider changes the painted rail
  // without needing a new layout.
  const float rail = F(std::max(FRailSize, FRailPressedSize)) + 2 * FRailOutline;
  l.RailFrom = std::floor((across - rail) / 2), l.RailTo = l.RailFrom + rail;
  l.FirstPos = before;
  // In a control shorter than its handle both ends fall together and TravelLength is 0, which
  // ValueAtPoint tests before it divides.
  l.LastPos = std::max(l.FirstPos, along - 1 - l.HandleAfter);
  // Values grow upwards: the travel starts at the bottom.
  l.TravelStart = l.LastPos;
  // The length is negative or zero, so adding Position times the length moves towards FirstPos as
  // the value grows. Code that needs an ordered range has to swap the ends.
  l.TravelLength = l.FirstPos - l.LastPos;
  l.ShadowLength = FShadowSize * handle;
  Invalidate();
}

void TVectorSlider::Resize() { TBaseVectorWheel::Resize(); }

void TVectorSlider::Loaded() {
  // Resize and SetVectorOptions skip the layout while Reading(), so it is made up for here with
  // the loaded properties.
  TBaseVectorWheel::Loaded();
  LayoutChanged();
}

void TVectorSlider::ChangeScale(int32_t M, int32_t D) {
  // Sizes keep their parity so that centre lines stay on pixels; the handle takes a thin
  // border's.
  const auto scale = [M, D](int32_t V, int32_t Parity) {
    // At a scale of 3 to 2 a rail of 2 becomes 3, which is odd, and is raised to 4.
    int32_t v = vcl::MulDiv(V, M, D);
    if ((v & 1) != (Parity & 1)) ++v;
    return v;
  };
  // Taken before the base class scales the bounds, to compare its parity with the result.
  const int32_t cross = Horizontal() ? Height() : Width();
  // With M equal to D the sizes are left alone, so repeated calls cannot make them creep through
  // the parity step.
  if (M != D && D != 0) {
    FRailSize = scale(FRailSize, FRailSize), FRailPressedSize = scale(FRailPressedSize, FRailPressedSize);
    FHandleSize = scale(FHandleSize, static_cast<int32_t>(vcl::Round(MetricsOf(this)->ThinBorderSizeF)));
  }
  TBaseVectorWheel::ChangeScale(M, D);
  const int32_t scaled = Horizontal() ? Height() : Width();
  // One pixel is added across when scaling flipped the parity, such as from 30 to 45, which gives
  // 46. Otherwise the handle and rail would no longer centre as they did before.
  if ((scaled & 1) != (cross & 1)) {
    if (Horizontal())
      SetBounds(Left(), Top(), Width(), scaled + 1);
    else
      SetBounds(Left(), Top(), scaled + 1, Height());
  }
  // The size fields were written directly, without their setters, so the layout is refreshed even
  // if the bounds did not change.
  LayoutChanged();
}

// With a travel from 184 and a length of -169, position 0.5 gives 99.5, which vwSnapHandle rounds
// to 100.
float TVectorSlider::HandlePos(double Position) const {
  const float at = F(FLayout.TravelStart + Position * FLayout.TravelLength);
  return VectorOptions().Contains(vwSnapHandle) ? std::round(at) : at;
}

TRect TVectorSlider::ToControl(float AlongFrom, float AlongTo, float AcrossFrom, float AcrossTo) const {
  // Rounding goes outwards at both ends, so the integer rectangle covers every pixel the float
  // range touches.
  const int32_t a0 = static_cast<int32_t>(std::floor(AlongFrom)), a1 = static_cast<int32_t>(std::ceil(AlongTo));
  const int32_t c0 = static_cast<int32_t>(std::floor(AcrossFrom)), c1 = static_cast<int32_t>(std::ceil(AcrossTo));
  // Mirroring swaps the ends: in a width of 200 the range 10 to 20 along becomes 180 to 190.
  if (Horizontal()) return {Width() - a1, c0, Width() - a0, c1};
  return {c0, a0, c1, a1};
}

TRect TVectorSlider::HandleRect(double Position) const {
  const float at = HandlePos(Position);
  // HandleAfter is the offset of the last pixel within the handle, hence the 1 for an exclusive
  // edge. At 100 a handle of 31 covers 85 to 116.
  return ToControl(at + FLayout.HandleBefore, at + FLayout.HandleAfter + 1, FLayout.HandleFrom, FLayout.HandleTo);
}

// Only the coordinate along the slider is read, so callers may pass 0 for the other. The 1 is
// taken off because X is a pixel index: X = 0 maps to Width() - 1.
int32_t TVectorSlider::AlongOf(int32_t X, int32_t Y) const { return Horizontal() ? Width() - 1 - X : Y; }

void TVectorSlider::FillRange(double Position, float& From, float& To) const {
  const double start = FLayout.TravelStart, length = FLayout.TravelLength;
  const double x = start + Position * length;
  double a = start, b = x;
  // wwCentered wins over wwRight if both are set; with neither, the fill starts at the minimum.
  if (Options().Contains(wwCentered))
    a = start + length / 2;
  else if (Options().Contains(wwRight))
    a = start + length;
  // Needed because the travel length is negative, so the end for a higher value has the smaller
  // coordinate.
  if (a > b) std::swap(a, b);
  // PaintSlider rounds the ticks under the same option, so the fill ends on a tick's pixel.
  // Centred at position 0.25 in the example layout, 99.5 and 141.75 become 100 and 142, and To is
  // 143.
  if (VectorOptions().Contains(vwSnapRuler)) a = std::round(a), b = std::round(b);
  // The far end takes in its pixel.
  From = F(a), To = F(b + 1);
}

uint32_t TVectorSlider::ValueAtPoint(int32_t X, int32_t Y, int32_t& Value) {
  // Returns 0 and leaves Value untouched when there is no travel, so a caller must test vpSet
  // before using Value.
  if (FLayout.TravelLength == 0) return 0;
  const double t =
      std::clamp((AlongOf(X, Y) - static_cast<double>(FLayout.TravelStart)) / FLayout.TravelLength, 0.0, 1.0);
  // Points past either end were clamped and give FMin or FMax. The range is taken in double, as
  // FMax - FMin may not fit an int32_t. With 0 to 100 and the example layout, Y = 100 gives t =
  // 0.497 and the value 50.
  Value = static_cast<int32_t>(FMin + std::nearbyint((static_cast<double>(FMax) - FMin) * t));
  return vpSet | vpDrag;
}

// Positive means the pointer lies towards the maximum, negative towards the minimum; over the
// grown handle the base result stands. With FirstPos 15 and LastPos 184, a pointer at 5 gives 11
// and one at 190 gives -7, while one on the rail beyond the handle gives 1 or -1.
int32_t TVectorSlider::HotSideAt(int32_t Coordinate) {
  const int32_t base = TCustomWheel::HotSideAt(Coordinate);
  if (!Options().Contains(wwSliderIncMode)) return base;
  const double along = Horizontal() ? Width() - 1 - Coordinate : Coordinate;
  // The handle, grown by a fifth, decides the side; the depth counts from the travel's end,
  // so the rail steps evenly and only a pointer past the end speeds it up.
  const float at = HandlePos(DisplayPos());
  const float size = FLayout.HandleAfter - FLayout.HandleBefore;
  const float above = at + FLayout.HandleBefore - 0.2f * size, below = at + FLayout.HandleAfter + 0.2f * size;
  int32_t result = base;
  if (along < above)
    result = std::max(static_cast<int32_t>(vcl::Round(static_cast<double>(FLayout.FirstPos) - along + 1)), 1);
  else if (along > below)
    result = std::min(-static_cast<int32_t>(vcl::Round(along - static_cast<double>(FLayout.LastPos) + 1)), -1);
  // Only a change made above, during a gesture that has reached gsHotSide, updates the stored
  // value.
  if (result != base && GestureState() >= gsHotSide) {
    // Stepping stops when the handle reaches the cursor.
    const int32_t x = Horizontal() ? Coordinate : 0, y = Horizontal() ? 0 : Coordinate;
    int32_t v = 0;
    if (FDrag && (ValueAtPoint(x, y, v) & vpSet)) FDrag->ValueAtPress = v;
  }
  return result;
}

void TVectorSlider::RepeatStep(int32_t& Interval) {
  // The step comes first, so that the move below is judged against the handle's new place.
  TBaseVectorWheel::RepeatStep(Interval);
  // The hot side follows the moving handle.
  os::POINT p{};
  if (!os::GetCursorPos(&p)) return;
  const vcl::TPoint local = ScreenToClient({p.x, p.y});
  // The mouse may be still while the handle moves, so a move at the present cursor position is
  // made up to have the side worked out again.
  MouseMove(vcl::MouseShiftState(0), local.X, local.Y);
}

void TVectorSlider::MouseUp(vcl::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // The cursor's end point is set before the base class handles the release, while GestureState()
  // still tells of the drag.
  if (RelocationRunning() && HotSide() == 0 && !Options().Contains(wwNoMouseRelocation) && GestureState() == gsDrag) {
    const float at = HandlePos(TargetPos());
    // Undoes AlongOf's mirroring. Only the coordinate along the slider is replaced; the other
    // stays where the pointer is.
    const vcl::TPoint onHandle = Horizontal() ? vcl::TPoint{Width() - 1 - static_cast<int32_t>(vcl::Round(at)), Y}
                                              : vcl::TPoint{X, static_cast<int32_t>(vcl::Round(at))};
    SetRelocationEnd(ClientToScreen(onHandle));
  }
  TBaseVectorWheel::MouseUp(Button, Shift, X, Y);
}

void TVectorSlider::SetDisplayPos(double Position) {
  if (!Options().Contains(wwInvalidateHandle)) return TBaseVectorWheel::SetDisplayPos(Position);
  // The old rectangle has to be taken before FDisplayPos changes, or the handle's former place
  // would not be repainted.
  TRect a = HandleRect(DisplayPos()), b = HandleRect(Position);
  FDisplayPos = Position;
  const int32_t shadow = static_cast<int32_t>(std::ceil(FLayout.ShadowLength)) + 2;
  // One rectangle covers both places and the rail between them, where the fill changes. The margin
  // takes in the shadow: a length of 6.2 gives 9 pixels.
  TRect u{std::min(a.Left, b.Left) - shadow, std::min(a.Top, b.Top) - shadow, std::max(a.Right, b.Right) + shadow,
          std::max(a.Bottom, b.Bottom) + shadow};
  InvalidateRect(this, u);
}

int32_t TVectorSlider::PauseMarkState() {
  // VSPS_InRuler also gives 0: its pause is shown by lighting a tick in the ruler, not by a mark
  // of its own.
  if (FPauses.empty() || FPauseStepStyle <= VSPS_None) return 0;
  return NoPauseMode() ? 1 : 2;
}

void TVectorSlider::SetPressed(bool On) {
  // Compared before the base call, which updates the state.
  const bool changed = On != Pressed();
  TBaseVectorWheel::SetPressed(On);
  if (changed) Invalidate();
}

void TVectorSlider::UpdateRulerPauses() {
  // The base class runs the layout when not Reading(), so TravelLength below is current.
  TBaseVectorWheel::UpdateRulerPauses();
  if (!Options().Contains(wwAutoSize) || Reading() || FRuler.size() <= 1) return;
  const int64_t n = static_cast<int64_t>(FRuler.size()) - 1;
  const int64_t d = vcl::Round(std::fabs(FLayout.TravelLength));
  if (d <= 0) return;
  // The error e makes the travel a whole number of pixels per ruler interval. With 32 intervals
  // over 170 pixels, 5 pixels each need 160, so e is -10.
  const int32_t e = static_cast<int32_t>(n * vcl::Round(static_cast<double>(d) / static_cast<double>(n)) - d);
  // With more intervals than pixels the spacing could round to 0, which would shrink the travel to
  // nothing.
  if (e == 0 || n > d) return;
  // Moving by half the change the other way keeps the centre in place: for an e of -10 the control
  // moves by 5.
  const auto move = static_cast<int32_t>(vcl::Round(-e / 2.0));
  if (Horizontal())
    SetBounds(Left() + move, Top(), Width() + e, Height());
  else
    SetBounds(Left(), Top() + move, Width(), Height() + e);
}

void TVectorSlider::GetRect_Outside(TRect& R) {
  // The handle's shadow may pass the control's edges, so the rectangle starts at negative
  // coordinates and is larger than the control on all four sides.
  const int32_t s = static_cast<int32_t>(std::ceil(FLayout.ShadowLength)) + 1;
  R = {-s, -s, Width() + s, Height() + s};
}

void TVectorSlider::Paint() {
  TDIB* dib = Canvas()->DIB;
  if (!dib) return;
  // The first callback logs with no bitmap, the second draws. Both run the same PaintSlider, so
  // the log cannot drift from what is painted.
  PaintThrough(
      FPaintMemo, dib, [&](std::vector<double>& Log) { PaintSlider(nullptr, &Log); }, [&] { PaintSlider(dib); });
}

// Layers go from back to front: ruler, rail with its fill, shadow, handle, pointer. Bitmap is null
// on the logging run, so drawing has to go through pen.
void TVectorSlider::PaintSlider(TDIB* Bitmap, std::vector<double>* Log) {
  TPen pen(Bitmap, nullptr, Log);
  const windows::TDispMetrics* m = MetricsOf(this);
  const TSliderLayout& l = FLayout;
  const bool horizontal = Horizontal();
  const float acrossSize = F(horizontal ? Height() : Width());
  const double level = FHighlight, p = DisplayPos();
  const bool disabled = Options().Contains(wwShowDisabled);
  const uint32_t shade = RailShade(), rail = graphics::ColorToOpaquePixel(FRailColor);
  // Along/across rectangle to control coordinates (floats).
  const auto box = [&](double A0, double A1, double C0, double C1, uint32_t Color, double Alpha = 1) {
    if (horizontal) return pen.Rect(Color, Width() - A1, C0, Width() - A0, C1, Alpha);
    pen.Rect(Color, C0, A0, C1, A1, Alpha);
  };
  // A names a pixel here rather than an edge, so mirroring takes off 1, unlike in box.
  const auto line = [&](double A, double C0, double C1, uint32_t Color, double W, double Alpha = 1) {
    if (horizontal) return pen.Line(Color, Width() - 1 - A, C0, Width() - 1 - A, C1, W, Alpha);
    pen.Line(Color, C0, A, C1, A, W, Alpha);
  };
  uint32_t fill = FFillColor == 0xFFFFFFFF ? 0xFFFFFFFF : graphics::ColorToOpaquePixel(FFillColor);
  const uint32_t fillPressed =
      FFillPressedColor == 0xFFFFFFFF ? 0xFFFFFFFF : graphics::ColorToOpaquePixel(FFillPressedColor);
  if (level > 0) fill = graphics::MixColors(fillPressed, fill, Weight(level));
  if (disabled) fill = Shade(fill, -96);
  float fillFrom, fillTo;
  FillRange(p, fillFrom, fillTo);
  // OnAdjustParams may change these four values. The code below reads them from params, not from
  // fillFrom, fillTo or the layout.
  TParams_VectorSlider params{graphics::ColorToPixel(fill & 0xFFFFFF) | 0xFF000000u, fillFrom, fillTo, l.ShadowLength};
  double* adjusted = FPaintMemo.Adjusted;
  // A replay takes the values kept by the logging run instead of calling the handler again, so the
  // drawing matches the log. The order of the four slots must be the same in both branches.
  if (Bitmap && FPaintMemo.Replay) {
    params = {static_cast<uint32_t>(adjusted[0]), F(adjusted[1]), F(adjusted[2]), F(adjusted[3])};
  } else {
    if (OnAdjustParams) OnAdjustParams(this, params);
    if (Log) {
      adjusted[0] = params.Color;
      adjusted[1] = params.FillStart;
      adjusted[2] = params.FillEnd;
      adjusted[3] = params.ShadowLength;
    }
  }
  fill = graphics::ColorToOpaquePixel(params.Color);

  const double railCentre = (l.RailFrom + l.RailTo) / 2.0;
  // The 1 takes in the last pixel of the travel, as box expects exclusive ends.
  const double travelLo = std::min(l.FirstPos, l.LastPos), travelHi = std::max(l.FirstPos, l.LastPos) + 1;
  const bool onPause = ValueIsPause(FValue) && !NoPauseMode();

  // Ruler: ticks across the control, shifted sideways by RulerPan; between them a faint band.
  if (FRulerStyle != VSRU_None && !FRuler.empty()) {
    // The room on one side of the rail. With 40 pixels across and a rail of 4 it is 18, so big
    // ticks reach 17.1 to each side, small ones 10.8, and a RulerPan of 1 shifts them by 9.
    const double free = (acrossSize - (l.RailTo - l.RailFrom)) / 2;
    const double pan = FRulerPan * free * 0.5;
    const double w = 0.75 * m->HalfStrokeFactor + 0.5;
    const double bigHalf = free * 0.95, smallHalf = free * 0.6;
    if (FRulerStyle == VSRU_InterFill || FRulerStyle == VSRU_InterFillIn) {
      for (size_t i = 0; i + 1 < FRuler.size(); ++i) {
        double a = l.TravelStart + FRuler[i].Position * l.TravelLength;
        double b = l.TravelStart + FRuler[i + 1].Position * l.TravelLength;
        if (a > b) std::swap(a, b);
        // The gap at both ends keeps the band clear of the ticks.
        const double gap = 2.0 / 3 * m->BorderSizeF + w;
        box(a + gap, b - gap + 1, railCentre + pan - smallHalf, railCentre + pan + smallHalf, shade, 56.0 / 255);
      }
    }
    for (const TRulerStep& t : FRuler) {
      double a = l.TravelStart + t.Position * l.TravelLength;
      if (VectorOptions().Contains(vwSnapRuler)) a = std::round(a);
      // BuildRuler marks big ticks with a negative Size.
      const double half = t.Size < 0 ? bigHalf : smallHalf;
      // Tick positions are stored as float, so an exact comparison with the double would miss
      // values such as a third.
      const bool atValue =
          FDisplayFactor > 0 && std::fabs((static_cast<double>(FValue) - FMin) * FDisplayFactor - t.Position) < 1e-6;
      const bool lit = !disabled && atValue && onPause && FPauseStepStyle == VSPS_InRuler;
      line(a, railCentre + pan - half, railCentre + pan + half, lit ? fill : shade, w);
    }
  }

  // Rail: a groove in the rail shade, its inside in the rail colour, the fill in the rail.
  if (FRailStyle != VSR_None) {
    const double outline = std::max(1.0, static_cast<double>(FRailOutline * m->BorderSizeF));
    // Level blends between the two sizes: with 2 at rest and 4 pressed, 0.5 gives 3.
    const double size = FRailSize + (FRailPressedSize - FRailSize) * level;
    const double c0 = railCentre - size / 2, c1 = railCentre + size / 2;
    // The groove is drawn first and larger, so that its rim stays visible around the inside.
    box(travelLo - outline, travelHi + outline, c0 - outline, c1 + outline, shade);
    box(travelLo, travelHi, c0, c1, Shade(rail, -24));
    if (VectorOptions().Contains(vwFillRail) || FRailStyle == VSR_Gauge)
      box(params.FillStart, params.FillEnd, c0, c1, fill);
  }

  // Handle.
  if (FHandleStyle == VSH_None) return;
  const double at = HandlePos(p);
  const double h0 = at + l.HandleBefore, h1 = at + l.HandleAfter + 1;
  uint32_t handle = graphics::ColorToOpaquePixel(FHandleColor);
  if (FHandlePressedColor != vcl::clNone && level > 0)
    handle = graphics::MixColors(graphics::ColorToOpaquePixel(FHandlePressedColor), handle, Weight(level));
  // The shadow falls below the handle.
  const double shadow = std::max(0.0f, params.ShadowLength);
  // The four layers overlap, the widest first, so the shadow is darkest close to the handle and
  // fades outwards.
  for (int32_t i = 4; i >= 1; --i) {
    const double grow = shadow * i / 4;
    box(h0 + grow * 0.3, h1 + grow, l.HandleFrom + 1 - grow * 0.25, l.HandleTo - 1 + grow * 0.25, 0xFF000000, 0.09);
  }
  const double corner = std::max(1.0, FHandleCornerSize * (h1 - h0));
  const auto rrect = [&](uint32_t Top, uint32_t Bottom, double A0, double A1, double C0, double C1) {
    if (horizontal) return pen.RoundRect(Top, Bottom, Width() - A1, C0, Width() - A0, C1, corner);
    pen.RoundRect(Top, Bottom, C0, A0, C1, A1, corner);
  };
  // Body: an outline, the two bevelled halves and the pinched middle band.
  rrect(Shade(handle, -20), Shade(handle, -30), h0, h1, l.HandleFrom, l.HandleTo);
  // At least one pixel of the outline stays visible around the bevelled parts.
  const double inset = std::max(1.0, static_cast<double>(FHandleBorder * (l.HandleTo - l.HandleFrom)));
  // Band is half the middle's length, and a larger HandleMiddle makes it narrower: a handle of 31
  // with 0.7 gives 4.65, and with 1 there is no middle.
  const double mid = (h0 + h1) / 2, band = (h1 - h0) * (1 - FHandleMiddle) / 2;
  rrect(Shade(handle, 38), Shade(handle, 8), h0 + 1, mid - band, l.HandleFrom + inset, l.HandleTo - inset);
  rrect(Shade(handle, 4), Shade(handle, -14), mid + band, h1 - 1, l.HandleFrom + inset, l.HandleTo - inset);
  const double pinch = FHandlePinch * (l.HandleTo - l.HandleFrom);
  rrect(Shade(handle, -6), Shade(handle, 14), mid - band, mid + band, l.HandleFrom + inset + pinch * 0.5,
        l.HandleTo - inset - pinch * 0.5);

  // Pointer.
  if (FPointerStyle == VSP_ColorLine) {
    const double T = m->ThinBorderSizeF, c = std::round(at);
    // The grey bed reaches beyond the coloured line. With T = 2 its rows run from c - 2 to c + 2,
    // and the line then covers c and c + 1.
    const double g0 = c - T + 0.5, g1 = c + 1.5 * T - 0.5;
    const double across0 = l.HandleFrom + inset, across1 = l.HandleTo - inset;
    for (double y = std::floor(g0); y < g1; y += 1) {
      const double t = (y - g0) / std::max(g1 - g0, 1.0);
      box(y, y + 1, across0, across1, graphics::MixColors(0xFF606060, 0xFF303030, Weight(t)));
    }
    box(c, c + T, across0, across1, fill);
  } else if (FPointerStyle != VSP_None) {
    // The remaining pointer styles share this single line, one pixel wide.
    box(std::round(at), std::round(at) + 1, l.HandleFrom + inset, l.HandleTo - inset, Shade(handle, -40));
  }
}

}  // namespace controls
