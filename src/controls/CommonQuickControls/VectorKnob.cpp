// The vector knob: its geometry, hit tests, colours and the painted layers.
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

// Describes and paints a rotary control whose value runs clockwise from a start angle to an end
// angle. PaintKnob is the one description of the picture and runs in three ways: LayoutChanged
// uses it to measure the extent, and Paint uses it to log the drawing calls and then, if the log
// or the ground beneath has changed, to draw them. Its stages go from back to front and share a
// TKnobPaint, in which the gear stage leaves the cap radius and rim edge that the cap and pointer
// stages read. Setters store a field, refresh the outer gear colour derived from it where needed,
// and ask for a repaint; a change that can alter the extent is measured again.
const vcl::TClassInfo& TVectorWheel::StaticClass() {
  using C = TVectorWheel;
  static const vcl::TClassInfo info = [] {
    vcl::TClassBuilder<C> b("TVectorWheel", &TBaseVectorWheel::StaticClass());
    const auto color = ColorProperties(b);
    const auto real = FloatProperties(b);
    PublishQuickFlags(b, true, true);
    PublishWheelProperties(b);
    b.SetOf("VectorOptions", &C::VectorOptions, &C::SetVectorOptions, VectorWheelOptionInfo, TVectorWheelOptions{})
        .Int("RulerBigSteps", &C::RulerBigSteps, &C::SetRulerBigSteps, 8)
        .Int("RulerSmallSteps", &C::RulerSmallSteps, &C::SetRulerSmallSteps, 4);
    // While vwAutoRailColor is on the colour is not streamed.
    color("RailColor", &C::RailColor, &C::SetRailColor, 5064767).Stored([](const C& c) {
      return !c.VectorOptions().Contains(vwAutoRailColor);
    });
    color("RailRingColor", &C::RailRingColor, &C::SetRailRingColor, vcl::clNone);
    real("StartAngle", &C::StartAngle, &C::SetStartAngle, std::nullopt);
    real("EndAngle", &C::EndAngle, &C::SetEndAngle, std::nullopt)
        .Enum("PauseStepStyle", &C::PauseStepStyle, &C::SetPauseStepStyle, VectorWheelPauseStepStyleInfo, VWPS_Dot)
        .Enum("RailStyle", &C::RailStyle, &C::SetRailStyle, VectorWheelRailStyleInfo, VWR_Gauge)
        .Enum("GearStyle", &C::GearStyle, &C::SetGearStyle, VectorWheelGearStyleInfo, VWG_None)
        .Enum("GearTexture", &C::GearTexture, &C::SetGearTexture, VectorWheelGearTextureInfo, VWGT_Glossy)
        .Enum("CapStyle", &C::CapStyle, &C::SetCapStyle, VectorWheelCapStyleInfo, VWC_SoftBump)
        .Enum("PointerStyle", &C::PointerStyle, &C::SetPointerStyle, VectorWheelPointerStyleInfo, VWP_Dot);
    color("FillColor", &C::FillColor, &C::SetFillColor, 3188991);
    color("FillPressedColor", &C::FillPressedColor, &C::SetFillPressedColor, 3188991);
    color("GearColor", &C::GearColor, &C::SetGearColor, 5064767);
    color("CapColor", &C::CapColor, &C::SetCapColor, 5064767);
    color("CapPressedColor", &C::CapPressedColor, &C::SetCapPressedColor, vcl::clNone);
    // Setting this overwrites the rail, gear and cap colours together. It is not stored, because
    // those three are published on their own.
    color("Color", &C::KnobColor, &C::SetKnobColor, std::nullopt).Stored([](const C&) { return false; });
    real("GearSize", &C::GearSize, &C::SetGearSize, 0.9);
    real("CapSize", &C::CapSize, &C::SetCapSize, 1.0);
    real("GearShadowSize", &C::GearShadowSize, &C::SetGearShadowSize, 0.1);
    real("CapShadowSize", &C::CapShadowSize, &C::SetCapShadowSize, 0.2);
    real("DentSize", &C::DentSize, &C::SetDentSize, 0.1);
    real("PointerDentSize", &C::PointerDentSize, &C::SetPointerDentSize, 0);
    real("DentGap", &C::DentGap, &C::SetDentGap, 0)
        .Int("DentCount", &C::DentCount, &C::SetDentCount, 7)
        .Enum("FXWhen", &C::FXWhen, &C::SetFXWhen, FXWhenInfo, FX_OnPress)
        .Enum("FXBlink", &C::FXBlink, &C::SetFXBlink, FXBlinkInfo, FX_NoBlink)
        .Event("OnChange", static_cast<vcl::TNotifyEvent C::*>(&C::OnChange))
        .Event("OnRelease", static_cast<vcl::TNotifyEvent C::*>(&C::OnRelease))
        .Event("OnAdjustParams", &C::OnAdjustParams)
        .Event("OnGhostVectorCircle", &C::OnGhostVectorCircle);
    return b.Done();
  }();
  return info;
}

TVectorWheel::TVectorWheel(vcl::TComponent* AOwner)
    : TBaseVectorWheel(AOwner), FStartAngle(F((1.5 - 1.0 / 7) * kPi)), FEndAngle(F((1.5 + 1.0 / 7) * kPi)) {
  SetQuickFlags(QuickFlags() | qfBuffered | qfNoCanvasHandle | qfTransparent);
  SetGearOutColor(graphics::ColorToPixel(RailShade() & 0xFFFFFF));
}

// The clockwise way from start to end: 244.3 + 360 - 295.7 = 308.6 degrees by default. Equal
// angles give a full circle, not zero.
double TVectorWheel::Sweep() const { return static_cast<double>(FStartAngle) + 2 * kPi - FEndAngle; }

double TVectorWheel::OuterRadius() const { return std::min(Width(), Height()) / 2.0; }

// The two ends come back in no fixed order. Clockwise arcs have From above To, the endless arc has
// From below To, and a centred arc changes direction with the side of the middle the value is on.
// InArc sorts them, and TPen::Sector accepts a negative sweep.
void TVectorWheel::GetArcAngles(double Position, double G, double& From, double& To) const {
  const double theta = PointerAngle(Position), s = Sweep();
  if (Options().Contains(wwEndless) && FStartAngle == FEndAngle) {
    From = theta - G, To = theta + G;
  } else if (Options().Contains(wwCentered)) {
    From = FStartAngle - s / 2, To = theta;
  } else if (Options().Contains(wwRight)) {
    // The end angle one turn lower lies on the same falling scale as theta: 295.7 - 360 = -64.3
    // degrees, which is also start minus sweep.
    From = theta, To = FEndAngle - 2 * kPi;
  } else {
    From = FStartAngle, To = theta;
  }
}

uint32_t TVectorWheel::ValueAtPoint(int32_t X, int32_t Y, int32_t& Value) {
  const double s = Sweep();
  if (!(s > 0) || Options().Contains(wwNoRightClick)) return 0;
  // Screen Y grows downwards, so it is subtracted the other way round to get counter-clockwise
  // angles.
  double a = std::atan2(CenterY() - Y, X - CenterX());
  if (a < 0) a += 2 * kPi;
  // The clockwise distance from the start, brought into one turn so that it can be compared with
  // the sweep.
  double d = FStartAngle - a;
  while (d < 0) d += 2 * kPi;
  while (d >= 2 * kPi) d -= 2 * kPi;
  // In the gap: the nearer end of the sweep.
  const double f = d <= s ? d / s : (d - s < 2 * kPi - d ? 1.0 : 0.0);
  // The range is computed in double, because Max - Min can exceed 32 bits.
  Value = static_cast<int32_t>(FMin + std::nearbyint((static_cast<double>(FMax) - FMin) * f));
  return vpSet;
}

// The hot sides widen the circle by a flat middle part: each axis distance is first shortened by
// its hot side, down to 0 at the least. With a radius of 20 and HotSideX 10, a point 30 to the
// right counts as 20 away and hits. Negative hot sides count as 0, and one pixel of tolerance is
// added.
bool TVectorWheel::HitAt(int32_t X, int32_t Y) const {
  const double dx = std::max(std::fabs(X - CenterX()) - std::max(HotSideX(), 0), 0.0);
  const double dy = std::max(std::fabs(Y - CenterY()) - std::max(HotSideY(), 0), 0.0);
  return std::hypot(dx, dy) <= OuterRadius() + 1;
}

// The result is positive near the top, negative near the bottom and 0 between, growing towards the
// edge. For a 60 pixel knob without hot sides the zones are 20 high and the margin is 7, so Y = 2
// gives 5 and Y = 57 gives -5.
int32_t TVectorWheel::HotSideAt(int32_t Y) {
  TCustomWheel::HotSideAt(Y);
  if (!Options().Contains(wwIncMode)) return 0;
  const int32_t top = -HotSideY(), bottom = std::min(Width(), Height()) + HotSideY();
  const int32_t h = bottom - top;
  const int32_t zone = std::max(h / 3, 4), margin = h >= 32 ? h / 8 : 4;
  // Once the gesture has reached gsHotSide, the part of a zone beyond its margin still yields 1 or
  // -1, so the result drops to 0 only in the middle.
  const bool running = GestureState() >= gsHotSide;
  if (Y < top + zone) return std::max(top + margin - Y, running ? 1 : 0);
  if (Y > bottom - zone - 1) return std::min(bottom - margin - Y - 1, running ? -1 : 0);
  return 0;
}

// 0 means no marks, 1 faint and 2 strong, matching the two opacities in PaintPauseMarks.
int32_t TVectorWheel::PauseMarkState() {
  if (FPauses.empty() || FPauseStepStyle <= VWPS_None) return 0;
  return NoPauseMode() ? 1 : 2;
}

void TVectorWheel::SetPressed(bool On) {
  // Read before the base class gets the new state, otherwise the comparison could not see a
  // change. The repaint is needed because the gear's shadow shrinks while pressed.
  const bool changed = On != Pressed();
  TCustomWheel::SetPressed(On);
  if (changed) Invalidate();
}

// The fill colour moves towards the pressed colour with the highlight: a level of 0.5 becomes
// weight 128 of 256. On a pause value the plain fill colour stays, unless pauses are switched off.
// The OnAdjustParams handler has the last word.
uint32_t TVectorWheel::ValueColor() {
  uint32_t c = graphics::ColorToOpaquePixel(FFillColor);
  if (FHighlight > 0 && (!ValueIsPause(FValue) || NoPauseMode()))
    c = graphics::MixColors(graphics::ColorToOpaquePixel(FFillPressedColor), c, Weight(FHighlight));
  if (OnAdjustParams) {
    // The handler works with a TColor, so the pixel is converted before the call and converted
    // back after it.
    TParams_VectorWheel p{graphics::ColorToPixel(c & 0xFFFFFF) | 0xFF000000u};
    OnAdjustParams(this, p);
    c = graphics::ColorToOpaquePixel(p.Color);
  }
  return c;
}

// Mixes as ValueColor does, but clNone as the pressed colour means the cap does not react, and
// pauses make no difference.
uint32_t TVectorWheel::CapColorNow() const {
  const uint32_t c = graphics::ColorToOpaquePixel(FCapColor);
  if (FCapPressedColor == vcl::clNone || FHighlight <= 0) return c;
  return graphics::MixColors(graphics::ColorToOpaquePixel(FCapPressedColor), c, Weight(FHighlight));
}

void TVectorWheel::SetGearOutColor(TColor Value) {
  FGearOutColor = Value & 0xFFFFFF;
  // A lighter companion of the outer colour, used by the chrome caps.
  FAccentColor = graphics::MixColors(0xFFFFFF, FGearOutColor, 72) & 0xFFFFFF;
  Invalidate();
}

// Picks the colours to darken by what the outline borders on: the gear against the background if
// there is a gear, else the cap against the rail for gauges, else the cap against the background.
// Without vwAutoGearOutColor the current colour is kept.
void TVectorWheel::UpdateGearOutColor() {
  if (!VectorOptions().Contains(vwAutoGearOutColor)) return;
  const TColor background = graphics::ColorOf(Parent() ? Parent()->Color() : Color());
  if (FGearStyle != VWG_None) return SetGearOutColor(DarkenTo(FGearColor, background, 100, 60));
  if (FRailStyle == VWR_Gauge || FRailStyle == VWR_FlatGauge)
    return SetGearOutColor(DarkenTo(FCapColor, FRailColor, 60, 90));
  SetGearOutColor(DarkenTo(FCapColor, background, 60, 60));
}

// The outer gear colour follows the rail in both modes, so a colour given to SetGearOutColor
// earlier is replaced here.
void TVectorWheel::SetRailColor(TColor Value) {
  TBaseVectorWheel::SetRailColor(Value);
  if (!VectorOptions().Contains(vwAutoGearOutColor))
    SetGearOutColor(graphics::ColorToPixel(RailShade() & 0xFFFFFF));
  else
    UpdateGearOutColor();
}

void TVectorWheel::SetGearColor(TColor V) {
  FGearColor = V | 0xFF000000u;
  UpdateGearOutColor();
  Invalidate();
}

void TVectorWheel::SetCapColor(TColor V) {
  FCapColor = V;
  UpdateGearOutColor();
  Invalidate();
}

// Each call may derive the outer gear colour again; the last one sees all three new colours.
void TVectorWheel::SetKnobColor(TColor V) {
  SetRailColor(V);
  SetGearColor(V);
  SetCapColor(V);
}

void TVectorWheel::SetStartAngle(float Value) {
  if (Value == FStartAngle) return;
  FStartAngle = Value;
  Invalidate();
}

void TVectorWheel::SetEndAngle(float Value) {
  if (Value == FEndAngle) return;
  FEndAngle = Value;
  Invalidate();
}

void TVectorWheel::SetRailStyle(TVectorWheelRailStyle V) {
  if (V == FRailStyle) return;
  FRailStyle = V;
  UpdateGearOutColor();
  // During reading, the measurement waits for Loaded, when the other properties it depends on are
  // in place.
  if (!Reading()) LayoutChanged();
}

void TVectorWheel::SetGearStyle(TVectorWheelGearStyle V) {
  if (V == FGearStyle) return;
  FGearStyle = V;
  UpdateGearOutColor();
  if (!Reading()) LayoutChanged();
}

// The outer gear colour needs no update, since UpdateGearOutColor does not look at the cap style.
void TVectorWheel::SetCapStyle(TVectorWheelCapStyle V) {
  if (V == FCapStyle) return;
  FCapStyle = V;
  if (!Reading()) LayoutChanged();
}

void TVectorWheel::SetShape(float& Field, float Value) {
  if (Field == Value) return;
  Field = Value;
  if (!Reading()) LayoutChanged();
  // LayoutChanged returns without a repaint when the extent stays the same, yet the shape inside
  // it has changed.
  Invalidate();
}

void TVectorWheel::SetDentCount(TVectorWheelDentCount V) {
  // The lower limit also keeps PaintGear from dividing a turn by zero dents.
  FDentCount = std::clamp(V, 1, 28);
  Invalidate();
}

// The derived colour and the extent each depend on several properties, so both are settled here,
// after the base class has finished loading.
void TVectorWheel::Loaded() {
  TBaseVectorWheel::Loaded();
  UpdateGearOutColor();
  LayoutChanged();
}

void TVectorWheel::Resize() {
  // With vwRaiseCap the dent size is derived from the cap size at each resize, replacing the
  // stored one. Width 50 and cap size 1.2 give c = 60 and a dent size of 10 / 60, about 0.17. The
  // minimum of 1 prevents a division by zero, and a cap size below 1 gives a negative dent size.
  if (VectorOptions().Contains(vwRaiseCap)) {
    const int32_t c = std::max(1, static_cast<int32_t>(vcl::Round(static_cast<double>(Width()) * FCapSize)));
    FDentSize = F(static_cast<double>(c - Width()) / c);
  }
  TBaseVectorWheel::Resize();
}

void TVectorWheel::ChangeScale(int32_t M, int32_t D) {
  const int32_t oldWidth = Width();
  TBaseVectorWheel::ChangeScale(M, D);
  // If a width of 41 became 82, it is raised to 83. The height is matched to the old width's
  // parity as well, not to its own former one.
  if (M == D || D == 0 || (Width() & 1) == (oldWidth & 1)) return;
  // Keep the odd or even width, so that the centre stays on the same pixel grid.
  const int32_t w = Width() + 1, h = Height() + ((Height() & 1) == (oldWidth & 1) ? 0 : 1);
  SetBounds(Left(), Top(), w, h);
}

// Measures by running the painting code without a bitmap, so shadows and glows that reach beyond
// the control are counted. The result is at least the control's own rectangle.
void TVectorWheel::LayoutChanged() {
  TPaintExtent e;
  PaintKnob(nullptr, &e);
  TRect r = vcl::Rect(0, 0, Width(), Height());
  if (!e.Empty()) {
    // The extent is in pixel centres: a pixel is touched when its centre lies inside.
    r.Left = std::min(r.Left, static_cast<int32_t>(std::ceil(e.Left)));
    r.Top = std::min(r.Top, static_cast<int32_t>(std::ceil(e.Top)));
    // Right and Bottom are exclusive, hence the 1: an extent from -1.3 to 50.2 touches columns -1
    // to 50 and gives Left -1 and Right 51.
    r.Right = std::max(r.Right, static_cast<int32_t>(std::floor(e.Right)) + 1);
    r.Bottom = std::max(r.Bottom, static_cast<int32_t>(std::floor(e.Bottom)) + 1);
  }
  if (FOutsideKnown && r == FOutside) return;
  // The old area has to be invalidated before it is overwritten, or parts drawn outside the new
  // one would stay on the screen.
  if (FOutsideKnown) InvalidateRect(this, FOutside);
  FOutside = r;
  FOutsideKnown = true;
  InvalidatePaintList(Parent());
  InvalidateRect(this, FOutside);
}

void TVectorWheel::GetRect_Outside(TRect& R) {
  // The first request measures; later ones use the stored rectangle, so a change to the outline
  // must go through LayoutChanged.
  if (!FOutsideKnown) LayoutChanged();
  R = FOutside;
}

void TVectorWheel::Dispatch(vcl::TMessage& Message) {
  switch (Message.Msg) {
    case vcl::CM_HITTEST:
      if (PreciseHitTest()) {
        // The casts to 16 signed bits keep points left of or above the control negative: 0xFFFF is
        // -1, not 65535. HitAt can accept such points when there are hot sides.
        const int32_t x = static_cast<int16_t>(Message.LParam & 0xFFFF), y = static_cast<int16_t>(Message.LParam >> 16);
        Message.Result = Solid() && HitAt(x, y) ? 1 : 0;
        return;
      }
      return TBaseVectorWheel::Dispatch(Message);
    // The outer gear colour may be darkened towards the parent's colour, so it is derived again
    // after the base class has handled the message.
    case vcl::CM_PARENTCOLORCHANGED: TBaseVectorWheel::Dispatch(Message); return UpdateGearOutColor();
    default: return TBaseVectorWheel::Dispatch(Message);
  }
}

void TVectorWheel::Paint() {
  TDIB* dib = Canvas()->DIB;
  if (!dib) return;
  // The first function only records and the second draws. If the record and the pixels beneath
  // match the last paint, the drawing is skipped and the stored result copied back; on a bitmap
  // that is not 32 bits deep only the drawing runs.
  PaintThrough(
      FPaintMemo, dib, [&](std::vector<double>& Log) { PaintKnob(nullptr, nullptr, &Log); },
      [&] { PaintKnob(dib, nullptr); });
}

// What the stages of a knob's painting share: the pen, the geometry, the value's colours,
// and what the gear leaves for the cap and the pointer.
struct TVectorWheel::TKnobPaint {
  // PaintKnob fills these members by position. A member added or moved here must be added or moved
  // there too, as most are doubles and a swap would still compile.
  TPen& Pen;
  TPaintExtent* Extent;
  // Lengths are in pixels and angles in radians: level is the highlight, p the display position, s
  // the sweep and theta the pointer's angle.
  double R, cx, cy, BS, HS, level, p, s, theta;
  bool disabled, fullCircle, onPause, ruler;
  uint32_t valueColor, shade;
  double Rg, arcFrom, arcTo;
  double capRadius = 0, rimInner = 0;  // set by the gear stage
  uint32_t gear = 0;

  // The small tolerance keeps a tick exactly at the arc's end inside despite rounding. Angles are
  // not reduced to one turn, so A must lie on the same falling scale as the arc's ends.
  bool InArc(double A) const {
    const double lo = std::min(arcFrom, arcTo), hi = std::max(arcFrom, arcTo);
    return A >= lo - 1e-6 && A <= hi + 1e-6;
  }
};

// The recording and the drawing run must make the same pen calls in the same order, because
// checkpoints and gear radii are matched by their sequence. Anything that affects the picture
// therefore has to show up in the arguments of a call.
void TVectorWheel::PaintKnob(TDIB* Bitmap, TPaintExtent* Extent, std::vector<double>* Log) {
  TPen pen(Bitmap, Extent, Log, &FPaintMemo);
  const windows::TDispMetrics* m = MetricsOf(this);
  // In a control wider than high, R is half the height, so R - 0.5 is the vertical middle in pixel
  // centres: 19.5 for a height of 40, between rows 19 and 20.
  const double R = OuterRadius(), cx = CenterX(), cy = Width() > Height() ? R - 0.5 : CenterY();
  if (R <= 1) return;
  const double BS = m->BorderSizeF, HS = m->HalfStrokeFactor;
  const double p = DisplayPos();
  uint32_t valueColor = 0;
  // The drawing run takes the colour from the recording, so OnAdjustParams is not raised a second
  // time and the pixels agree with the log.
  if (Bitmap && FPaintMemo.Replay) {
    valueColor = static_cast<uint32_t>(FPaintMemo.Adjusted[0]);
  } else {
    valueColor = ValueColor();
    if (Log) FPaintMemo.Adjusted[0] = valueColor;
  }
  // The radius left inside the rail is R less two borders, or a rounded 14/15 of R where that is
  // at least as large, held 1 pixel inside the edge. With a border of 1, R = 60 gives 58 and R =
  // 15 gives 14.
  double Rr = R - 2 * BS;
  if (std::nearbyint(R * 14 / 15) >= R - 2 * BS) Rr = std::min(std::nearbyint(R * 14 / 15), R - 1);
  const bool ruler = FRailStyle == VWR_RulerIn || FRailStyle == VWR_RulerOut || FRailStyle == VWR_InterFillIn ||
                     FRailStyle == VWR_InterFill || FRailStyle == VWR_RulerInArtua;
  const double Rg = FRailStyle == VWR_None ? std::nearbyint(R * FGearSize) : std::nearbyint(Rr * FGearSize);
  double arcFrom, arcTo;
  // kEndlessArc is half the arc's width, so an endless knob lights 13.5 degrees on each side of
  // the pointer.
  GetArcAngles(p, kEndlessArc, arcFrom, arcTo);
  TKnobPaint k{pen,
               Extent,
               R,
               cx,
               cy,
               BS,
               HS,
               FHighlight,
               p,
               Sweep(),
               PointerAngle(p),
               Options().Contains(wwShowDisabled),
               FStartAngle == FEndAngle,
               ValueIsPause(FValue) && !NoPauseMode(),
               ruler,
               valueColor,
               RailShade(),
               Rg,
               arcFrom,
               arcTo};
  PaintPauseMarks(k);
  PaintRail(k);
  PaintGear(k);
  PaintCap(k);
  PaintPointer(k);
}

// Pause marks outside the ruler.
void TVectorWheel::PaintPauseMarks(TKnobPaint& K) {
  if (FPauseStepStyle > VWPS_None && !FPauses.empty() && FDisplayFactor > 0) {
    const double alpha = NoPauseMode() ? 0.35 : 0.8;
    for (int32_t v : FPauses) {
      // Subtracting in double avoids overflow for wide ranges; the factor turns the offset into a
      // display position.
      const double a = PointerAngle((static_cast<double>(v) - FMin) * FDisplayFactor);
      K.Pen.Disc(K.shade, PointX(K.cx, a, K.R - K.BS), PointY(K.cy, a, K.R - K.BS), std::max(K.BS, 1.0), alpha);
    }
  }
}

// The rail and its ruler.
void TVectorWheel::PaintRail(TKnobPaint& K) {
  if (K.ruler) {
    const double w = 0.75 * K.HS + 0.5;
    const double Ro = K.R - w + 0.5;
    // Ticks begin a little outside the gear. The limit Ro keeps their length from turning negative
    // when the gear nearly fills the knob.
    double Ri = std::min(K.Rg + w - 0.5 + 1.5 * K.BS, Ro);
    if (FGearStyle == VWG_Smooth || FGearStyle == VWG_Cog) Ri -= K.Rg * FDentSize * 0.5 - 1;
    const bool outward = FRailStyle == VWR_RulerOut || FRailStyle == VWR_InterFill;
    const double bigLen = Ro - Ri;
    // With Ro 50, Ri 40 and w 1.5 this is 50 - 4 - 1.8 = 44.2, so a small outward tick is 4.2 long
    // and a big one 10.
    const double smallEnd = std::max(Ri, Ro - 0.4 * (Ro - Ri) - 1.2 * w);
    // On a full circle, position 1 falls on position 0, so the last tick is left out. The test for
    // an empty ruler keeps the unsigned count from wrapping.
    const size_t count = FRuler.size() - (K.fullCircle && !FRuler.empty() ? 1 : 0);
    const auto tickAngle = [&](size_t i) { return FStartAngle - K.s * FRuler[i].Position; };
    if (FRailStyle == VWR_InterFillIn || FRailStyle == VWR_InterFill) {
      const double inner = Ri - w / 3, outer = smallEnd + w / 3;
      // A distance along the outer edge divided by the radius gives the angle kept free beside
      // each tick.
      const double gap = (2.0 / 3 * K.BS + w) / std::max(outer, 1.0);
      for (size_t i = 0; i + 1 < FRuler.size(); ++i) {
        const double a = tickAngle(i) - gap, b = tickAngle(i + 1) + gap;
        // Ticks closer together than their two gaps leave no room for a block.
        if (a > b) K.Pen.Sector(K.shade, K.cx, K.cy, inner, outer, b, a - b, 56.0 / 255);
      }
    }
    for (size_t i = 0; i < count; ++i) {
      const TRulerStep& t = FRuler[i];
      const double a = tickAngle(i);
      // A small tick stops at smallEnd: outwards it runs up to it from Ri, inwards down to it from Ro.
      const double len = t.Size < 0 ? bigLen : outward ? smallEnd - Ri : Ro - smallEnd;
      // The sign of Size chooses the big or small length and its magnitude scales it: -1 spans the
      // whole way between Ri and Ro.
      const double from = outward ? Ri : Ro - std::fabs(t.Size) * len;
      const double to = outward ? Ri + std::fabs(t.Size) * len : Ro;
      const bool atValue =
          FDisplayFactor > 0 && std::fabs((static_cast<double>(FValue) - FMin) * FDisplayFactor - t.Position) < 1e-6;
      bool lit = (VectorOptions().Contains(vwFillRuler) && K.InArc(a)) ||
                 (atValue && K.onPause && FPauseStepStyle == VWPS_InRuler);
      if (K.disabled) lit = false;
      // The tick's direction once for both ends (the same values PointX and PointY give).
      const double c = std::cos(a), sn = std::sin(a);
      K.Pen.Line(lit ? K.valueColor : K.shade, K.cx + from * c, K.cy - from * sn, K.cx + to * c, K.cy - to * sn, w);
    }
  } else if (FRailStyle != VWR_None) {
    // Gauges and lines: the rail along the sweep, the value arc over it.
    const double width = FRailStyle == VWR_Line || FRailStyle == VWR_LineStartEnd ? std::max(K.BS, 1.0) : 3 * K.BS;
    const double ro = K.R - 0.5, ri = ro - width;
    K.Pen.Sector(K.shade, K.cx, K.cy, ri, ro, FStartAngle, -K.s);
    if (FRailRingColor != vcl::clNone) K.Pen.Ring(graphics::ColorToOpaquePixel(FRailRingColor), K.cx, K.cy, ro, 1);
    // Painted after the rail at the same radii, so it covers the rail. A disabled knob shows the
    // bare rail.
    if (!K.disabled) K.Pen.Sector(K.valueColor, K.cx, K.cy, ri, ro, K.arcFrom, K.arcTo - K.arcFrom);
  }
}

// The gear ring; it leaves the cap's radius and the inner edge of the rim.
void TVectorWheel::PaintGear(TKnobPaint& K) {
  const double Rg = K.Rg, theta = K.theta;
  // These values stand when there is no gear; the styles below replace them.
  K.capRadius = Rg * FCapSize, K.rimInner = K.capRadius;
  K.gear = graphics::ColorToOpaquePixel(FGearColor);
  const uint32_t gearOut = graphics::ColorToOpaquePixel(FGearOutColor);
  const bool gear = FGearStyle != VWG_None && Rg > 2;
  // Half the size times the radius: 0.1 at Rg 40 is 2 pixels, or 1.6 while pressed.
  double shadow = FGearShadowSize * 0.5 * Rg;
  if (Pressed()) shadow *= 0.8;
  if (gear && shadow > 0) K.Pen.Glow(0xFF000000, K.cx, K.cy + shadow * 0.6, Rg + shadow, 3.0, 0.4);
  // What lies below the gear stays while the value turns the gear and the pointer.
  K.Pen.Mark();
  if (gear) {
    const double outline = FGearTexture == VWGT_Plain ? 0 : K.BS;
    const double step = 2 * kPi / FDentCount;
    double depth = 0, rim = Rg;
    std::function<double(double)> radius;
    if (FGearStyle == VWG_Cog) {
      // The size is limited to 0.75 and halved, so 0.1 at Rg 40 cuts 2 pixels deep.
      depth = std::nearbyint(std::min(std::max(static_cast<double>(FDentSize), 0.0), 0.75) * Rg / 2);
      // With DentGap 0 a notch fills its whole step; a larger gap narrows it, down to 5 percent.
      const double half = step * std::clamp(1.0 - FDentGap, 0.05, 1.0) / 2;
      const double pointerHalf = 0.16, pointerDepth = FPointerDentSize * depth * 1.5;
      radius = [=](double A) {
        // The distance to the nearest notch centre. Notches are half a step off theta, so the
        // pointer sits in the middle of a tooth, where the extra pointer notch is cut.
        double rel = std::remainder(A - theta - step / 2, step);
        double r = Rg;
        // The cosine gives full depth at the centre and 0 at the notch's edge, so it joins the rim
        // without a corner.
        if (std::fabs(rel) < half) r -= depth * (0.5 + 0.5 * std::cos(kPi * rel / half));
        const double toPointer = std::remainder(A - theta, 2 * kPi);
        if (pointerDepth > 0 && std::fabs(toPointer) < pointerHalf)
          r -= pointerDepth * (0.5 + 0.5 * std::cos(kPi * toPointer / pointerHalf));
        return r;
      };
      // The cap is measured from the bottom of the notches: Rg 40, outline 1 and depth 2 leave 37
      // at cap size 1.
      K.capRadius = (Rg - outline - depth) * FCapSize;
    } else if (FGearStyle == VWG_Dented) {
      depth = FDentSize * Rg;
      // The rim grows with the highlight, by one border at level 1.
      rim = Rg + K.BS * K.level;
      const double half = step / 2, blend = std::clamp(static_cast<double>(FDentGap), 0.02, 0.9) * half;
      radius = [=](double A) {
        // Alternating rim and dent, each half a step, softened over the gap.
        const double rel = std::fabs(std::remainder(A - theta, step));
        // The step from rim to dent is centred on half / 2, where t is 0.5 and exactly half the
        // depth is cut. The pointer's angle lies on the rim.
        const double t = std::clamp((rel - half / 2 + blend / 2) / blend, 0.0, 1.0);
        return rim - depth * (t * t * (3 - 2 * t));
      };
      K.capRadius = (Rg - outline - depth) * FCapSize;
    } else {
      radius = [=](double) { return static_cast<double>(Rg); };
    }
    const uint32_t top = Shade(K.gear, 34), bottom = Shade(K.gear, -26);
    K.Pen.Gear(top, bottom, gearOut, outline, K.cx, K.cy, rim, radius);
    // The gloss: a soft light on the upper half.
    if (FGearTexture != VWGT_Plain && !K.Extent)
      K.Pen.Glow(0xFFFFFFFF, K.cx, K.cy - Rg * 0.45, Rg * 0.8, 2.5, 0.10 + 0.04 * K.level);
    K.rimInner = K.capRadius;
  }
}

void TVectorWheel::PaintCap(TKnobPaint& K) {
  if (FCapStyle != VWC_None && FCapStyle != VWC_Nothing && K.capRadius > 1) {
    const uint32_t c = CapColorNow(), accent = graphics::ColorToOpaquePixel(FAccentColor);
    const double rho = K.capRadius;
    if (FCapShadowSize > 0) {
      const double r = (FCapShadowSize + 1) * (rho - K.BS);
      K.Pen.Glow(0xFF000000, K.cx, K.cy + K.BS, r, 2.5, 0.45);
    }
    if (FCapStyle == VWC_Chrome6 || FCapStyle == VWC_Chrome) {
      const uint32_t first = FCapStyle == VWC_Chrome ? accent : c;
      K.Pen.Disc(0xFF000000, K.cx, K.cy + K.BS, rho + K.BS, 0.2);
      K.Pen.GradientDisc(Shade(first, 56), Shade(accent, -12), K.cx, K.cy, rho);
      // The inner disc's gradient runs against the outer one's, which makes the ring between them
      // look like a raised edge.
      K.Pen.GradientDisc(Shade(accent, -32), Shade(first, 20), K.cx, K.cy, rho * 0.82);
      K.Pen.Ring(Shade(c, -40), K.cx, K.cy, rho, 1, 0.6);
      K.Pen.Glow(0xFFFFFFFF, K.cx, K.cy - rho * 0.35, rho * 0.75, 2.0, 0.25 + 0.05 * K.level);
    } else if (FCapStyle == VWC_Bevelled) {
      // Scales the shading with the cap's brightness: a luma of 69 gives about 1, one of 138 about
      // 2.
      const double k = PixelLuma(c) / 256.0 / 0.27;
      const auto shade = [&](double N) { return Shade(c, static_cast<int32_t>(vcl::Round(N * k))); };
      K.Pen.GradientDisc(shade(-16), shade(8), K.cx, K.cy, rho);
      K.Pen.GradientDisc(shade(44), shade(-32), K.cx, K.cy, rho * 0.86);
      K.Pen.Ring(shade(-40), K.cx, K.cy, rho, 1, 0.7);
      // h tells how far down the pointer points: -1 straight up, 0 sideways, 1 straight down. With
      // k = 1 the spot is brightened by 76 at the top and darkened by 12 at the bottom.
      double h = std::fabs(2 * K.theta / kPi - 1) - 1;
      h = std::remainder(h + 1, 4) - 1;
      h = std::clamp(h, -1.0, 1.0);
      if (h > 0) h = 1 - (1 - h) * (1 - h);
      const double spot = rho * 0.45;
      K.Pen.Glow(Shade(c, 32 - static_cast<int32_t>(vcl::Round(44 * k * h))), PointX(K.cx, K.theta, spot * 0.6),
                 PointY(K.cy, K.theta, spot * 0.6), rho * 0.55, 2.0, 96.0 / 255);
    } else {
      K.Pen.GradientDisc(Shade(c, 30), Shade(c, -20), K.cx, K.cy, rho);
      K.Pen.Ring(Shade(c, -40), K.cx, K.cy, rho, 1, 0.6);
    }
  }
}

void TVectorWheel::PaintPointer(TKnobPaint& K) {
  if (FPointerStyle == VWP_None) return;
  const double pointerAlpha = K.disabled ? 1.0 / 3 : 1.0;
  const uint32_t pointerColor = VectorOptions().Contains(vwPointerWithGearColor) ? K.gear : K.valueColor;
  const bool onCap = VectorOptions().Contains(vwPointerOnCap) || FGearStyle == VWG_None;
  if (FPointerStyle == VWP_Dot || FPointerStyle == VWP_GlowDot || FPointerStyle == VWP_Hole) {
    double r, at;
    if (onCap) {
      // A cap too small for PaintCap to draw is replaced by the gear radius as the measure.
      const double rho = K.capRadius > 1 ? K.capRadius : K.Rg;
      r = std::clamp(rho * 0.0625, K.BS, 3 * K.BS);
      at = rho * 0.975 - 1.5 * K.BS - r;
    } else {
      const double rho = K.Rg - K.rimInner;
      r = std::clamp(rho * 0.2, K.BS, 1.5 * K.BS) + 0.5;
      // Without the cap, the dot sits in the rim: between rimInner 37 and Rg 40 its centre is at
      // 38.5, or 38.8 on a smooth gear.
      at = K.rimInner + rho * (FGearStyle == VWG_Smooth ? 0.6 : 0.5);
    }
    const double x = PointX(K.cx, K.theta, at), y = PointY(K.cy, K.theta, at);
    if (FPointerStyle == VWP_GlowDot && !K.disabled) K.Pen.Glow(pointerColor, x, y, 4 * r + 0.5, 3, 0.6);
    K.Pen.Disc(pointerColor, x, y, r, pointerAlpha);
  } else {
    const double inner = onCap ? 0 : K.rimInner, outer = onCap ? (K.capRadius > 1 ? K.capRadius : K.Rg) : K.Rg;
    const double span = outer - inner;
    const double rho = onCap ? outer : span;
    const double w = std::clamp(rho * 0.1, 5.0 / 6 * K.BS, 7.0 / 6 * K.BS) + 0.5;
    // 1/24 of the span stays free at the outer end. On a cap of radius 36 the line ends at 34.5,
    // and a short one starts at 12, a long one at 6, the others at the centre.
    double from = inner, to = outer - span / 24;
    if (FPointerStyle == VWP_ShortLine)
      from = inner + span / 3;
    else if (FPointerStyle == VWP_LongLine)
      from = inner + span / 6;
    K.Pen.Line(pointerColor, PointX(K.cx, K.theta, from), PointY(K.cy, K.theta, from), PointX(K.cx, K.theta, to),
               PointY(K.cy, K.theta, to), w, pointerAlpha);
  }
}

}  // namespace controls
