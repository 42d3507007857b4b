// The vector knob and slider: ruler and ruler pauses, geometry, hit tests, colours and the
// painted layers.
#include "controls/CommonQuickControls/VectorWheel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <numbers>

#include "graphics/DIBmp.h"
#include "os/Input.h"
#include "os/Window.h"
#include "signal/VectorEngine.h"
#include "windows/QuickDispMetrics.h"

namespace controls {

using graphics::TColor;
using graphics::TDIB;
using vcl::TShiftState;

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

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kEndlessArc = 0.23561946;

float F(double V) { return static_cast<float>(V); }
int32_t Round(double V) { return static_cast<int32_t>(std::nearbyint(V)); }

uint32_t Pixel(TColor C) { return graphics::ColorToOpaquePixel(C & 0xFFFFFF); }
// Pixel luma with the weights of the colour helpers.
int32_t PixelLuma(uint32_t P) { return graphics::Luma(graphics::ColorToPixel(P & 0xFFFFFF)); }
uint32_t Shade(uint32_t P, int32_t N) { return graphics::Brighten(P, N) | 0xFF000000u; }
uint32_t Mix(uint32_t Towards, uint32_t From, double Level) {
  return graphics::MixColors(Towards, From, Round(Level * 256)) | 0xFF000000u;
}

// Draws through the bitmap, collects the extent of what would be drawn, or writes down
// what it would draw (each call and its arguments). Coordinates are those of the software
// primitives (pixel centres on whole numbers).
class TPen {
 public:
  TPen(TDIB* Bitmap, TPaintExtent* Extent, std::vector<double>* Log = nullptr) : D(Bitmap), E(Extent), FLog(Log) {}

  void Disc(uint32_t Color, double CX, double CY, double R, double Alpha = 1) {
    if (R <= 0 || Alpha <= 0) return;
    if (E) return E->Add(F(CX - R - 0.5), F(CY - R - 0.5), F(CX + R + 0.5), F(CY + R + 0.5));
    if (FLog) return Note({1, static_cast<double>(Color), CX, CY, R, Alpha});
    D->AADisc(Color, F(CX), F(CY), 0, F(R), F(Alpha));
  }
  void Ring(uint32_t Color, double CX, double CY, double R, double Width, double Alpha = 1) {
    if (R <= 0 || Alpha <= 0) return;
    if (E) return E->Add(F(CX - R - 0.5), F(CY - R - 0.5), F(CX + R + 0.5), F(CY + R + 0.5));
    if (FLog) return Note({2, static_cast<double>(Color), CX, CY, R, Width, Alpha});
    D->AADisc(Color, F(CX), F(CY), F(std::max(Width, 1.0)), F(R), F(Alpha));
  }
  void Line(uint32_t Color, double XA, double YA, double XB, double YB, double W, double Alpha = 1) {
    if (Alpha <= 0) return;
    if (E)
      return E->Add(F(std::min(XA, XB) - W / 2 - 0.5), F(std::min(YA, YB) - W / 2 - 0.5),
                    F(std::max(XA, XB) + W / 2 + 0.5), F(std::max(YA, YB) + W / 2 + 0.5));
    if (FLog) return Note({3, static_cast<double>(Color), XA, YA, XB, YB, W, Alpha});
    D->AALine(Color, 0, F(XA), F(YA), F(XB), F(YB), F(W), F(Alpha));
  }
  // A ring sector from angle A through Sweep (mathematical sense, negative = clockwise).
  void Sector(uint32_t Color, double CX, double CY, double RI, double RO, double A, double Sweep, double Alpha = 1) {
    if (RO <= RI || Sweep == 0 || Alpha <= 0) return;
    if (E) return E->Add(F(CX - RO - 0.5), F(CY - RO - 0.5), F(CX + RO + 0.5), F(CY + RO + 0.5));
    if (FLog) return Note({4, static_cast<double>(Color), CX, CY, RI, RO, A, Sweep, Alpha});
    if (Sweep < 0) A += Sweep, Sweep = -Sweep;
    D->AASector(Color, 0, F(CX), F(CY), F(RI), F(RO), F(Alpha), 0.75f, F(A), F(Sweep), 1, 0);
  }
  void Glow(uint32_t Color, double CX, double CY, double R, double Falloff, double Alpha) {
    if (R <= 0 || Alpha <= 0) return;
    if (E) return E->Add(F(CX - R), F(CY - R), F(CX + R), F(CY + R));
    if (FLog) return Note({5, static_cast<double>(Color), CX, CY, R, Falloff, Alpha});
    D->Glow(Color, F(CX), F(CY), F(R), F(Falloff), F(Alpha));
  }
  // A disc with a vertical gradient from Top to Bottom (falls back to their mix).
  void GradientDisc(uint32_t Top, uint32_t Bottom, double CX, double CY, double R) {
    if (FLog) return Note({6, static_cast<double>(Top), static_cast<double>(Bottom), CX, CY, R});
    agg::TVectorEngine* v = E ? nullptr : D->GetVector();
    if (!v) return Disc(Mix(Top, Bottom, 0.5), CX, CY, R);
    D->SetGradient2(Top, Bottom, 0, 0, 0);
    v->NoLine();
    v->LinearGradient(CX + 0.5, CY + 0.5 - R, CX + 0.5, CY + 0.5 + R, 0);
    v->Ellipse(CX + 0.5, CY + 0.5, R, R);
  }
  // A closed polygon of points around (CX, CY) at radius Radius(angle), filled with a
  // vertical gradient and outlined.
  template <class Fn>
  void Gear(uint32_t Top, uint32_t Bottom, uint32_t Outline, double OutlineWidth, double CX, double CY, double RMax,
            Fn Radius) {
    if (E) return E->Add(F(CX - RMax - 0.5), F(CY - RMax - 0.5), F(CX + RMax + 0.5), F(CY + RMax + 0.5));
    const int32_t n = std::clamp(Round(RMax * 8), 64, 720);
    if (FLog) {
      Note({7, static_cast<double>(Top), static_cast<double>(Bottom), static_cast<double>(Outline), OutlineWidth, CX,
            CY, RMax});
      for (int32_t i = 0; i < n; ++i) FLog->push_back(Radius(2 * kPi * i / n));
      return;
    }
    agg::TVectorEngine* v = D->GetVector();
    if (!v) return Disc(Outline, CX, CY, RMax);
    const auto path = [&](double Inset) {
      v->ResetPath();
      for (int32_t i = 0; i < n; ++i) {
        const double a = 2 * kPi * i / n, r = Radius(a) - Inset;
        const double x = CX + 0.5 + r * std::cos(a), y = CY + 0.5 - r * std::sin(a);
        if (i == 0) {
          v->MoveTo(x, y);
        } else {
          v->LineTo(x, y);
        }
      }
      v->ClosePolygon();
    };
    if (OutlineWidth > 0) {
      v->FillColor(Outline);
      v->NoLine();
      path(0);
      v->DrawPath(agg::dpFill);
    }
    D->SetGradient2(Top, Bottom, 0, 0, 0);
    v->LinearGradient(CX + 0.5, CY + 0.5 - RMax, CX + 0.5, CY + 0.5 + RMax, 0);
    v->NoLine();
    path(OutlineWidth);
    v->DrawPath(agg::dpFill);
  }
  void Rect(uint32_t Color, double L, double T, double R, double B, double Alpha = 1) {
    if (R <= L || B <= T || Alpha <= 0) return;
    if (E) return E->Add(F(L), F(T), F(R), F(B));
    if (FLog) return Note({8, static_cast<double>(Color), L, T, R, B, Alpha});
    D->FillRectF({F(L), F(T), F(R), F(B)}, Color, Round(Alpha * 256));
  }
  // A rounded rectangle with a vertical gradient through the engine.
  void RoundRect(uint32_t Top, uint32_t Bottom, double L, double T, double R, double B, double Radius) {
    if (R <= L || B <= T) return;
    if (E) return E->Add(F(L), F(T), F(R), F(B));
    if (FLog) return Note({9, static_cast<double>(Top), static_cast<double>(Bottom), L, T, R, B, Radius});
    agg::TVectorEngine* v = D->GetVector();
    if (!v) return Rect(Mix(Top, Bottom, 0.5), L, T, R, B);
    D->SetGradient2(Top, Bottom, 0, 0, 0);
    v->NoLine();
    v->LinearGradient(0, T, 0, B, 0);
    v->RoundedRect(L, T, R, B, Radius);
  }

 private:
  void Note(std::initializer_list<double> Call) { FLog->insert(FLog->end(), Call); }

  TDIB* D;
  TPaintExtent* E;
  std::vector<double>* FLog;
};

// Paints through Memo: what Record writes down is drawn by Draw, unless the same was drawn
// last time over the same pixels of the same clip, whose result then comes back as it was.
template <class TRecord, class TDraw>
void PaintThrough(TPaintMemo& Memo, TDIB* D, TRecord Record, TDraw Draw) {
  const TRect image{-D->OriginX, -D->OriginY, D->Width - D->OriginX, D->Height - D->OriginY};
  const TRect area = vcl::Intersect(D->ClipRect, image);
  if (D->BitCount != 32 || area.IsEmpty()) return Draw();
  std::vector<double> drawing;
  drawing.reserve(Memo.Drawing.size());
  Record(drawing);
  const auto w = static_cast<size_t>(area.Width());
  const auto rows = [&](std::vector<uint32_t>& Pixels, bool Out) {
    Pixels.resize(w * static_cast<size_t>(area.Height()));
    for (int32_t y = area.Top; y < area.Bottom; ++y) {
      uint32_t* at = Pixels.data() + static_cast<size_t>(y - area.Top) * w;
      auto* row = reinterpret_cast<uint32_t*>(D->PixelPtr(area.Left, y));
      if (Out)
        std::copy(at, at + w, row);
      else
        std::copy(row, row + w, at);
    }
  };
  std::vector<uint32_t> under;
  rows(under, false);
  if (area == Memo.Area && D->OriginX == Memo.OriginX && D->OriginY == Memo.OriginY && drawing == Memo.Drawing &&
      under == Memo.Under) {
    D->BeginWrite();
    return rows(Memo.Result, true);
  }
  Memo.Replay = true;
  Draw();
  Memo.Replay = false;
  Memo.Area = area, Memo.OriginX = D->OriginX, Memo.OriginY = D->OriginY;
  Memo.Drawing = std::move(drawing);
  Memo.Under = std::move(under);
  rows(Memo.Result, false);
}

// Single-precision properties stream as the shortest text that reads back to the same
// float ("0.85", not 0.8500000238418579), so that defaults compare and resources round-trip.
double Widen(float V) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, V).ptr;
  double d = V;
  std::from_chars(text, end, d);
  return d;
}

template <class C>
auto FloatProperties(vcl::TClassBuilder<C>& B) {
  return [&B](const char* Name, float (C::*Get)() const, void (C::*Set)(float),
              std::optional<double> Default) -> vcl::TClassBuilder<C>& {
    return B.Float(
        Name, [Get](const C& I) { return Widen((I.*Get)()); },
        [Set](C& I, double V) { (I.*Set)(static_cast<float>(V)); }, Default);
  };
}

// Colour properties as the framework's signed colour values (0xFF4D483F streams as −11778497).
template <class C>
auto ColorProperties(vcl::TClassBuilder<C>& B) {
  return [&B](const char* Name, TColor (C::*Get)() const, void (C::*Set)(TColor),
              std::optional<int64_t> Default) -> vcl::TClassBuilder<C>& {
    return B.Color(
        Name, [Get](const C& I) { return static_cast<vcl::TColor>((I.*Get)()); },
        [Set](C& I, vcl::TColor V) { (I.*Set)(static_cast<TColor>(V)); }, Default, &vcl::ColorIdents());
  };
}

double PointX(double CX, double A, double R) { return CX + R * std::cos(A); }
double PointY(double CY, double A, double R) { return CY - R * std::sin(A); }

}  // namespace

void TPaintExtent::Add(float L, float T, float R, float B) {
  Left = std::min(Left, L), Top = std::min(Top, T), Right = std::max(Right, R), Bottom = std::max(Bottom, B);
}

TColor DarkenTo(TColor C, TColor X, int32_t B, int32_t W) {
  const int32_t lc = graphics::Luma(C & 0xFFFFFF), lx = graphics::Luma(X & 0xFFFFFF);
  const int32_t target = std::min(lc * (256 - B) / 256, lx * (256 - W) / 256);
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
  BuildRuler(FRulerBigSteps, FRulerSmallSteps);
}

double TBaseVectorWheel::DisplaySpan() const {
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
  const uint32_t p = Pixel(FRailColor);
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

void TBaseVectorWheel::BuildRuler(int32_t Big, int32_t Small) {
  FRuler.clear();
  if (Big > 0 || Small > 0) {
    Small = std::max(1, Small);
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
  if (big || all) {
    std::vector<int32_t> pauses;
    const double span = DisplaySpan();
    const bool endless = Options().Contains(wwEndless);
    for (TRulerStep& t : FRuler) {
      if (!all && t.Size >= 0) continue;
      const int64_t v = FMin + static_cast<int64_t>(std::nearbyint(span * t.Position));
      if (span > 0) t.Position = F(static_cast<double>(v - FMin) / span);
      if (v > FMin && (v < FMax || (endless && v <= FMax))) pauses.push_back(static_cast<int32_t>(v));
    }
    SetPauses(pauses);
  }
  Invalidate();
  if (!Reading()) LayoutChanged();
}

void TBaseVectorWheel::SetOptions(TWheelOptions Value) {
  const TWheelOptions old = Options();
  TCustomWheel::SetOptions(Value);
  const TWheelOptions ruler{wwRulerPauses, wwRulerPauses_Small, wwEndless};
  if ((old * ruler) != (Value * ruler) && !Reading()) UpdateRulerPauses();
}

void TBaseVectorWheel::SetBound(int32_t Index, int32_t V) {
  TCustomWheel::SetBound(Index, V);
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

// ---- TVectorWheel

// What knobs and sliders publish of the wheel, in the order resources write it.
template <class C>
void PublishWheelProperties(vcl::TClassBuilder<C>& b) {
  b.SetOf("Options", &C::Options, &C::SetOptions, WheelOptionInfo, TWheelOptions{wwAutoSize})
      .Int("MoveSpeed", &C::MoveSpeed, &C::SetMoveSpeed, 32)
      .Int("SlowMotionDiv", &C::SlowMotionDiv, &C::SetSlowMotionDiv, 4)
      .template Ref<TCustomWheel>("LinkedWheel", &C::LinkedWheel, &C::SetLinkedWheel)
      .Int("Min", &C::Min, &C::SetMin, 0)
      .Int("Max", &C::Max, &C::SetMax, std::nullopt)
      .Int("Value", &C::Value, &C::SetValue, 0)
      .Int("DefaultValue", &C::DefaultValue, &C::SetDefaultValue, NoDefaultValue)
      .Int("HotSideX", &C::HotSideX, &C::SetHotSideX, 0)
      .Int("HotSideY", &C::HotSideY, &C::SetHotSideY, 0)
      .Enum("MouseButton", &C::MouseButton, &C::SetMouseButton, vcl::MouseButtonInfo, vcl::mbLeft);
}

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

double TVectorWheel::Sweep() const { return static_cast<double>(FStartAngle) + 2 * kPi - FEndAngle; }

double TVectorWheel::OuterRadius() const { return std::min(Width(), Height()) / 2.0; }

void TVectorWheel::GetArcAngles(double Position, double G, double& From, double& To) const {
  const double theta = PointerAngle(Position), s = Sweep();
  if (Options().Contains(wwEndless) && FStartAngle == FEndAngle) {
    From = theta - G, To = theta + G;
  } else if (Options().Contains(wwCentered)) {
    From = FStartAngle - s / 2, To = theta;
  } else if (Options().Contains(wwRight)) {
    From = theta, To = FEndAngle - 2 * kPi;
  } else {
    From = FStartAngle, To = theta;
  }
}

uint32_t TVectorWheel::ValueAtPoint(int32_t X, int32_t Y, int32_t& Value) {
  const double s = Sweep();
  if (!(s > 0) || Options().Contains(wwNoRightClick)) return 0;
  double a = std::atan2(CenterY() - Y, X - CenterX());
  if (a < 0) a += 2 * kPi;
  double d = FStartAngle - a;
  while (d < 0) d += 2 * kPi;
  while (d >= 2 * kPi) d -= 2 * kPi;
  // In the gap: the nearer end of the sweep.
  const double f = d <= s ? d / s : (d - s < 2 * kPi - d ? 1.0 : 0.0);
  Value = static_cast<int32_t>(FMin + std::nearbyint((static_cast<double>(FMax) - FMin) * f));
  return vpSet;
}

bool TVectorWheel::HitAt(int32_t X, int32_t Y) const {
  const double dx = std::max(std::fabs(X - CenterX()) - std::max(HotSideX(), 0), 0.0);
  const double dy = std::max(std::fabs(Y - CenterY()) - std::max(HotSideY(), 0), 0.0);
  return std::hypot(dx, dy) <= OuterRadius() + 1;
}

int32_t TVectorWheel::HotSideAt(int32_t Y) {
  TCustomWheel::HotSideAt(Y);
  if (!Options().Contains(wwIncMode)) return 0;
  const int32_t top = -HotSideY(), bottom = std::min(Width(), Height()) + HotSideY();
  const int32_t h = bottom - top;
  const int32_t zone = std::max(h / 3, 4), margin = h >= 32 ? h / 8 : 4;
  const bool running = GestureState() >= gsHotSide;
  if (Y < top + zone) return std::max(top + margin - Y, running ? 1 : 0);
  if (Y > bottom - zone - 1) return std::min(bottom - margin - Y - 1, running ? -1 : 0);
  return 0;
}

int32_t TVectorWheel::PauseMarkState() {
  if (FPauses.empty() || FPauseStepStyle <= VWPS_None) return 0;
  return NoPauseMode() ? 1 : 2;
}

void TVectorWheel::SetPressed(bool On) {
  const bool changed = On != Pressed();
  TCustomWheel::SetPressed(On);
  if (changed) Invalidate();
}

uint32_t TVectorWheel::ValueColor() {
  uint32_t c = Pixel(FFillColor);
  if (FHighlight > 0 && (!ValueIsPause(FValue) || NoPauseMode())) c = Mix(Pixel(FFillPressedColor), c, FHighlight);
  if (OnAdjustParams) {
    TParams_VectorWheel p{graphics::ColorToPixel(c & 0xFFFFFF) | 0xFF000000u};
    OnAdjustParams(this, p);
    c = Pixel(p.Color);
  }
  return c;
}

uint32_t TVectorWheel::CapColorNow() const {
  const uint32_t c = Pixel(FCapColor);
  if (FCapPressedColor == vcl::clNone || FHighlight <= 0) return c;
  return Mix(Pixel(FCapPressedColor), c, FHighlight);
}

void TVectorWheel::SetGearOutColor(TColor Value) {
  FGearOutColor = Value & 0xFFFFFF;
  // A lighter companion of the outer colour, used by the chrome caps.
  FAccentColor = graphics::MixColors(0xFFFFFF, FGearOutColor, 72) & 0xFFFFFF;
  Invalidate();
}

void TVectorWheel::UpdateGearOutColor() {
  if (!VectorOptions().Contains(vwAutoGearOutColor)) return;
  const TColor background = graphics::ColorOf(Parent() ? Parent()->Color() : Color());
  if (FGearStyle != VWG_None) return SetGearOutColor(DarkenTo(FGearColor, background, 100, 60));
  if (FRailStyle == VWR_Gauge || FRailStyle == VWR_FlatGauge)
    return SetGearOutColor(DarkenTo(FCapColor, FRailColor, 60, 90));
  SetGearOutColor(DarkenTo(FCapColor, background, 60, 60));
}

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
  if (!Reading()) LayoutChanged();
}

void TVectorWheel::SetGearStyle(TVectorWheelGearStyle V) {
  if (V == FGearStyle) return;
  FGearStyle = V;
  UpdateGearOutColor();
  if (!Reading()) LayoutChanged();
}

void TVectorWheel::SetCapStyle(TVectorWheelCapStyle V) {
  if (V == FCapStyle) return;
  FCapStyle = V;
  if (!Reading()) LayoutChanged();
}

void TVectorWheel::SetShape(float& Field, float Value) {
  if (Field == Value) return;
  Field = Value;
  if (!Reading()) LayoutChanged();
  Invalidate();
}

void TVectorWheel::SetDentCount(TVectorWheelDentCount V) {
  FDentCount = std::clamp(V, 1, 28);
  Invalidate();
}

void TVectorWheel::Loaded() {
  TBaseVectorWheel::Loaded();
  UpdateGearOutColor();
  LayoutChanged();
}

void TVectorWheel::Resize() {
  if (VectorOptions().Contains(vwRaiseCap)) {
    const int32_t c = std::max(1, Round(static_cast<double>(Width()) * FCapSize));
    FDentSize = F(static_cast<double>(c - Width()) / c);
  }
  TBaseVectorWheel::Resize();
}

void TVectorWheel::ChangeScale(int32_t M, int32_t D) {
  const int32_t oldWidth = Width();
  TBaseVectorWheel::ChangeScale(M, D);
  if (M == D || D == 0 || (Width() & 1) == (oldWidth & 1)) return;
  // Keep the odd or even width, so that the centre stays on the same pixel grid.
  const int32_t w = Width() + 1, h = Height() + ((Height() & 1) == (oldWidth & 1) ? 0 : 1);
  SetBounds(Left(), Top(), w, h);
}

void TVectorWheel::LayoutChanged() {
  TPaintExtent e;
  PaintKnob(nullptr, &e);
  TRect r = vcl::Rect(0, 0, Width(), Height());
  if (!e.Empty()) {
    // The extent is in pixel centres: a pixel is touched when its centre lies inside.
    r.Left = std::min(r.Left, static_cast<int32_t>(std::ceil(e.Left)));
    r.Top = std::min(r.Top, static_cast<int32_t>(std::ceil(e.Top)));
    r.Right = std::max(r.Right, static_cast<int32_t>(std::floor(e.Right)) + 1);
    r.Bottom = std::max(r.Bottom, static_cast<int32_t>(std::floor(e.Bottom)) + 1);
  }
  if (FOutsideKnown && r == FOutside) return;
  if (FOutsideKnown) InvalidateRect(this, FOutside);
  FOutside = r;
  FOutsideKnown = true;
  InvalidatePaintList(Parent());
  InvalidateRect(this, FOutside);
}

void TVectorWheel::GetRect_Outside(TRect& R) {
  if (!FOutsideKnown) LayoutChanged();
  R = FOutside;
}

void TVectorWheel::Dispatch(vcl::TMessage& Message) {
  switch (Message.Msg) {
    case vcl::CM_HITTEST:
      if (PreciseHitTest()) {
        const int32_t x = static_cast<int16_t>(Message.LParam & 0xFFFF), y = static_cast<int16_t>(Message.LParam >> 16);
        Message.Result = Solid() && HitAt(x, y) ? 1 : 0;
        return;
      }
      return TBaseVectorWheel::Dispatch(Message);
    case vcl::CM_PARENTCOLORCHANGED: TBaseVectorWheel::Dispatch(Message); return UpdateGearOutColor();
    default: return TBaseVectorWheel::Dispatch(Message);
  }
}

void TVectorWheel::Paint() {
  TDIB* dib = Canvas()->DIB;
  if (!dib) return;
  PaintThrough(
      FPaintMemo, dib, [&](std::vector<double>& Log) { PaintKnob(nullptr, nullptr, &Log); },
      [&] { PaintKnob(dib, nullptr); });
}

void TVectorWheel::PaintKnob(TDIB* Bitmap, TPaintExtent* Extent, std::vector<double>* Log) {
  TPen pen(Bitmap, Extent, Log);
  const windows::TDispMetrics* m = MetricsOf(this);
  const double R = OuterRadius(), cx = CenterX(), cy = Width() > Height() ? R - 0.5 : CenterY();
  if (R <= 1) return;
  const double BS = m->BorderSizeF, HS = m->HalfStrokeFactor;
  const double level = FHighlight, p = DisplayPos(), s = Sweep();
  const double theta = PointerAngle(p);
  const bool disabled = Options().Contains(wwShowDisabled);
  const bool fullCircle = FStartAngle == FEndAngle;
  uint32_t valueColor = 0;
  if (Bitmap && FPaintMemo.Replay) {
    valueColor = static_cast<uint32_t>(FPaintMemo.Adjusted[0]);
  } else {
    valueColor = ValueColor();
    if (Log) FPaintMemo.Adjusted[0] = valueColor;
  }
  const uint32_t shade = RailShade(), rail = Pixel(FRailColor);
  const bool onPause = ValueIsPause(FValue) && !NoPauseMode();

  // Radii.
  double Rr = R - 2 * BS;
  if (Round(R * 14 / 15) >= R - 2 * BS) Rr = std::min<double>(Round(R * 14 / 15), R - 1);
  const bool ruler = FRailStyle == VWR_RulerIn || FRailStyle == VWR_RulerOut || FRailStyle == VWR_InterFillIn ||
                     FRailStyle == VWR_InterFill || FRailStyle == VWR_RulerInArtua;
  const double Rg = FRailStyle == VWR_None ? Round(R * FGearSize) : Round(Rr * FGearSize);
  double arcFrom, arcTo;
  GetArcAngles(p, kEndlessArc, arcFrom, arcTo);
  const auto inArc = [&](double A) {
    const double lo = std::min(arcFrom, arcTo), hi = std::max(arcFrom, arcTo);
    return A >= lo - 1e-6 && A <= hi + 1e-6;
  };

  // (1) pause marks outside the ruler.
  if (FPauseStepStyle > VWPS_None && !FPauses.empty() && FDisplayFactor > 0) {
    const double alpha = NoPauseMode() ? 0.35 : 0.8;
    for (int32_t v : FPauses) {
      const double a = PointerAngle((static_cast<double>(v) - FMin) * FDisplayFactor);
      pen.Disc(shade, PointX(cx, a, R - BS), PointY(cy, a, R - BS), std::max(BS, 1.0), alpha);
    }
  }

  // (2) rail and ruler.
  if (ruler) {
    const double w = 0.75 * HS + 0.5;
    const double Ro = R - w + 0.5;
    double Ri = std::min(Rg + w - 0.5 + 1.5 * BS, Ro);
    if (FGearStyle == VWG_Smooth || FGearStyle == VWG_Cog) Ri -= Rg * FDentSize * 0.5 - 1;
    const bool outward = FRailStyle == VWR_RulerOut || FRailStyle == VWR_InterFill;
    const double bigLen = Ro - Ri;
    const double smallEnd = std::max(Ri, Ro - 0.4 * (Ro - Ri) - 1.2 * w);
    const size_t count = FRuler.size() - (fullCircle && !FRuler.empty() ? 1 : 0);
    const auto tickAngle = [&](size_t i) { return FStartAngle - s * FRuler[i].Position; };
    if (FRailStyle == VWR_InterFillIn || FRailStyle == VWR_InterFill) {
      const double inner = Ri - w / 3, outer = smallEnd + w / 3;
      const double gap = (2.0 / 3 * BS + w) / std::max(outer, 1.0);
      for (size_t i = 0; i + 1 < FRuler.size(); ++i) {
        const double a = tickAngle(i) - gap, b = tickAngle(i + 1) + gap;
        if (a > b) pen.Sector(shade, cx, cy, inner, outer, b, a - b, 56.0 / 255);
      }
    }
    for (size_t i = 0; i < count; ++i) {
      const TRulerStep& t = FRuler[i];
      const double a = tickAngle(i);
      // A small tick stops at smallEnd: outwards it runs up to it from Ri, inwards down to it from Ro.
      const double len = t.Size < 0 ? bigLen : outward ? smallEnd - Ri : Ro - smallEnd;
      const double from = outward ? Ri : Ro - std::fabs(t.Size) * len;
      const double to = outward ? Ri + std::fabs(t.Size) * len : Ro;
      const bool atValue =
          FDisplayFactor > 0 && std::fabs((static_cast<double>(FValue) - FMin) * FDisplayFactor - t.Position) < 1e-6;
      bool lit = (VectorOptions().Contains(vwFillRuler) && inArc(a)) ||
                 (atValue && onPause && FPauseStepStyle == VWPS_InRuler);
      if (disabled) lit = false;
      pen.Line(lit ? valueColor : shade, PointX(cx, a, from), PointY(cy, a, from), PointX(cx, a, to), PointY(cy, a, to),
               w);
    }
  } else if (FRailStyle != VWR_None) {
    // Gauges and lines: the rail along the sweep, the value arc over it.
    const double width = FRailStyle == VWR_Line || FRailStyle == VWR_LineStartEnd ? std::max(BS, 1.0) : 3 * BS;
    const double ro = R - 0.5, ri = ro - width;
    pen.Sector(shade, cx, cy, ri, ro, FStartAngle, -s);
    if (FRailRingColor != vcl::clNone) pen.Ring(Pixel(FRailRingColor), cx, cy, ro, 1);
    if (!disabled) pen.Sector(valueColor, cx, cy, ri, ro, arcFrom, arcTo - arcFrom);
  }
  (void)rail;

  // (3) gear ring.
  double capRadius = Rg * FCapSize, rimInner = capRadius;
  const uint32_t gear = Pixel(FGearColor), gearOut = Pixel(FGearOutColor);
  if (FGearStyle != VWG_None && Rg > 2) {
    const double outline = FGearTexture == VWGT_Plain ? 0 : BS;
    double shadow = FGearShadowSize * 0.5 * Rg;
    if (Pressed()) shadow *= 0.8;
    if (shadow > 0) pen.Glow(0xFF000000, cx, cy + shadow * 0.6, Rg + shadow, 3.0, 0.4);
    const double step = 2 * kPi / FDentCount;
    double depth = 0, rim = Rg;
    std::function<double(double)> radius;
    if (FGearStyle == VWG_Cog) {
      depth = Round(std::min(std::max(static_cast<double>(FDentSize), 0.0), 0.75) * Rg / 2);
      const double half = step * std::clamp(1.0 - FDentGap, 0.05, 1.0) / 2;
      const double pointerHalf = 0.16, pointerDepth = FPointerDentSize * depth * 1.5;
      radius = [=](double A) {
        double rel = std::remainder(A - theta - step / 2, step);
        double r = Rg;
        if (std::fabs(rel) < half) r -= depth * (0.5 + 0.5 * std::cos(kPi * rel / half));
        const double toPointer = std::remainder(A - theta, 2 * kPi);
        if (pointerDepth > 0 && std::fabs(toPointer) < pointerHalf)
          r -= pointerDepth * (0.5 + 0.5 * std::cos(kPi * toPointer / pointerHalf));
        return r;
      };
      capRadius = (Rg - outline - depth) * FCapSize;
    } else if (FGearStyle == VWG_Dented) {
      depth = FDentSize * Rg;
      rim = Rg + BS * level;
      const double half = step / 2, blend = std::clamp(static_cast<double>(FDentGap), 0.02, 0.9) * half;
      radius = [=](double A) {
        // Alternating rim and dent, each half a step, softened over the gap.
        const double rel = std::fabs(std::remainder(A - theta, step));
        const double t = std::clamp((rel - half / 2 + blend / 2) / blend, 0.0, 1.0);
        return rim - depth * (t * t * (3 - 2 * t));
      };
      capRadius = (Rg - outline - depth) * FCapSize;
    } else {
      radius = [=](double) { return static_cast<double>(Rg); };
    }
    const uint32_t top = Shade(gear, 34), bottom = Shade(gear, -26);
    pen.Gear(top, bottom, gearOut, outline, cx, cy, rim, radius);
    // The gloss: a soft light on the upper half.
    if (FGearTexture != VWGT_Plain && !Extent)
      pen.Glow(0xFFFFFFFF, cx, cy - Rg * 0.45, Rg * 0.8, 2.5, 0.10 + 0.04 * level);
    rimInner = capRadius;
  }

  // (4) cap.
  if (FCapStyle != VWC_None && FCapStyle != VWC_Nothing && capRadius > 1) {
    const uint32_t c = CapColorNow(), accent = Pixel(FAccentColor);
    const double rho = capRadius;
    if (FCapShadowSize > 0) {
      const double r = (FCapShadowSize + 1) * (rho - BS);
      pen.Glow(0xFF000000, cx, cy + BS, r, 2.5, 0.45);
    }
    if (FCapStyle == VWC_Chrome6 || FCapStyle == VWC_Chrome) {
      const uint32_t first = FCapStyle == VWC_Chrome ? accent : c;
      pen.Disc(0xFF000000, cx, cy + BS, rho + BS, 0.2);
      pen.GradientDisc(Shade(first, 56), Shade(accent, -12), cx, cy, rho);
      pen.GradientDisc(Shade(accent, -32), Shade(first, 20), cx, cy, rho * 0.82);
      pen.Ring(Shade(c, -40), cx, cy, rho, 1, 0.6);
      pen.Glow(0xFFFFFFFF, cx, cy - rho * 0.35, rho * 0.75, 2.0, 0.25 + 0.05 * level);
    } else if (FCapStyle == VWC_Bevelled) {
      const double k = PixelLuma(c) / 256.0 / 0.27;
      pen.GradientDisc(Shade(c, Round(-16 * k)), Shade(c, Round(8 * k)), cx, cy, rho);
      pen.GradientDisc(Shade(c, Round(44 * k)), Shade(c, Round(-32 * k)), cx, cy, rho * 0.86);
      pen.Ring(Shade(c, Round(-40 * k)), cx, cy, rho, 1, 0.7);
      double h = std::fabs(2 * theta / kPi - 1) - 1;
      h = std::remainder(h + 1, 4) - 1;
      h = std::clamp(h, -1.0, 1.0);
      if (h > 0) h = 1 - (1 - h) * (1 - h);
      const double spot = rho * 0.45;
      pen.Glow(Shade(c, 32 - Round(44 * k * h)), PointX(cx, theta, spot * 0.6), PointY(cy, theta, spot * 0.6),
               rho * 0.55, 2.0, 96.0 / 255);
    } else {
      pen.GradientDisc(Shade(c, 30), Shade(c, -20), cx, cy, rho);
      pen.Ring(Shade(c, -40), cx, cy, rho, 1, 0.6);
    }
  }

  // (5) pointer.
  if (FPointerStyle == VWP_None) return;
  const double pointerAlpha = disabled ? 1.0 / 3 : 1.0;
  const uint32_t pointerColor = VectorOptions().Contains(vwPointerWithGearColor) ? gear : valueColor;
  const bool onCap = VectorOptions().Contains(vwPointerOnCap) || FGearStyle == VWG_None;
  if (FPointerStyle == VWP_Dot || FPointerStyle == VWP_GlowDot || FPointerStyle == VWP_Hole) {
    double r, at;
    if (onCap) {
      const double rho = capRadius > 1 ? capRadius : Rg;
      r = std::clamp(rho * 0.0625, BS, 3 * BS);
      at = rho * 0.975 - 1.5 * BS - r;
    } else {
      const double rho = Rg - rimInner;
      r = std::clamp(rho * 0.2, BS, 1.5 * BS) + 0.5;
      at = rimInner + rho * (FGearStyle == VWG_Smooth ? 0.6 : 0.5);
    }
    const double x = PointX(cx, theta, at), y = PointY(cy, theta, at);
    if (FPointerStyle == VWP_GlowDot && !disabled) pen.Glow(pointerColor, x, y, 4 * r + 0.5, 3, 0.6);
    pen.Disc(pointerColor, x, y, r, pointerAlpha);
  } else {
    const double inner = onCap ? 0 : rimInner, outer = onCap ? (capRadius > 1 ? capRadius : Rg) : Rg;
    const double span = outer - inner;
    const double rho = onCap ? outer : span;
    const double w = std::clamp(rho * 0.1, 5.0 / 6 * BS, 7.0 / 6 * BS) + 0.5;
    double from = inner, to = outer - span / 24;
    if (FPointerStyle == VWP_ShortLine)
      from = inner + span / 3;
    else if (FPointerStyle == VWP_LongLine)
      from = inner + span / 6;
    pen.Line(pointerColor, PointX(cx, theta, from), PointY(cy, theta, from), PointX(cx, theta, to),
             PointY(cy, theta, to), w, pointerAlpha);
  }
}

// ---- TVectorSlider

const vcl::TClassInfo& TVectorSlider::StaticClass() {
  using C = TVectorSlider;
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
    color("RailColor", &C::RailColor, &C::SetRailColor, 5064767).Stored([](const C& c) {
      return !c.VectorOptions().Contains(vwAutoRailColor);
    });
    color("RailRingColor", &C::RailRingColor, &C::SetRailRingColor, vcl::clNone);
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
  FVectorOptions = {vwSnapRuler, vwSnapHandle, vwFillRail};
  SetFXWhen(FX_OnDemand);
  SetQuickFlags(QuickFlags() | qfBuffered | qfNoCanvasHandle | qfTransparent);
  LayoutChanged();
}

void TVectorSlider::SetHandleSize(int32_t V) {
  // The handle keeps the parity of a thin border so that its centre line sits on a pixel.
  const int32_t thin = Round(MetricsOf(this)->ThinBorderSizeF);
  if ((V & 1) != (thin & 1)) ++V;
  SetGeometry(FHandleSize, V);
}

void TVectorSlider::LayoutChanged() {
  const bool horizontal = Horizontal();
  const float along = F(horizontal ? Width() : Height()), across = F(horizontal ? Height() : Width());
  TSliderLayout& l = FLayout;
  const float handle = F(std::max(FHandleSize, 1));
  const float cross = std::min(across, F(std::max(1.0, std::round(static_cast<double>(handle) * FHandleSizeAspect))));
  // The handle position is a pixel of the handle: an odd handle is centred on it.
  const float before = std::floor(handle / 2);
  l.HandleBefore = -before, l.HandleAfter = handle - before - 1;
  l.HandleFrom = (across - cross) / 2, l.HandleTo = l.HandleFrom + cross;
  const float rail = F(std::max(FRailSize, FRailPressedSize)) + 2 * FRailOutline;
  l.RailFrom = std::floor((across - rail) / 2), l.RailTo = l.RailFrom + rail;
  l.FirstPos = before;
  l.LastPos = std::max(l.FirstPos, along - 1 - l.HandleAfter);
  // Values grow upwards: the travel starts at the bottom.
  l.TravelStart = l.LastPos;
  l.TravelLength = l.FirstPos - l.LastPos;
  l.ShadowLength = FShadowSize * handle;
  Invalidate();
}

void TVectorSlider::Resize() { TBaseVectorWheel::Resize(); }

void TVectorSlider::Loaded() {
  TBaseVectorWheel::Loaded();
  LayoutChanged();
}

void TVectorSlider::ChangeScale(int32_t M, int32_t D) {
  // Sizes keep their parity so that centre lines stay on pixels; the handle takes a thin
  // border's.
  const auto scale = [M, D](int32_t V, int32_t Parity) {
    int32_t v = vcl::MulDiv(V, M, D);
    if ((v & 1) != (Parity & 1)) ++v;
    return v;
  };
  const int32_t cross = Horizontal() ? Height() : Width();
  if (M != D && D != 0) {
    FRailSize = scale(FRailSize, FRailSize), FRailPressedSize = scale(FRailPressedSize, FRailPressedSize);
    FHandleSize = scale(FHandleSize, Round(MetricsOf(this)->ThinBorderSizeF));
  }
  TBaseVectorWheel::ChangeScale(M, D);
  const int32_t scaled = Horizontal() ? Height() : Width();
  if ((scaled & 1) != (cross & 1)) {
    if (Horizontal())
      SetBounds(Left(), Top(), Width(), scaled + 1);
    else
      SetBounds(Left(), Top(), scaled + 1, Height());
  }
  LayoutChanged();
}

float TVectorSlider::HandlePos(double Position) const {
  const float at = F(FLayout.TravelStart + Position * FLayout.TravelLength);
  return VectorOptions().Contains(vwSnapHandle) ? std::round(at) : at;
}

TRect TVectorSlider::ToControl(float AlongFrom, float AlongTo, float AcrossFrom, float AcrossTo) const {
  const int32_t a0 = static_cast<int32_t>(std::floor(AlongFrom)), a1 = static_cast<int32_t>(std::ceil(AlongTo));
  const int32_t c0 = static_cast<int32_t>(std::floor(AcrossFrom)), c1 = static_cast<int32_t>(std::ceil(AcrossTo));
  if (Horizontal()) return {Width() - a1, c0, Width() - a0, c1};
  return {c0, a0, c1, a1};
}

TRect TVectorSlider::HandleRect(double Position) const {
  const float at = HandlePos(Position);
  return ToControl(at + FLayout.HandleBefore, at + FLayout.HandleAfter + 1, FLayout.HandleFrom, FLayout.HandleTo);
}

int32_t TVectorSlider::AlongOf(int32_t X, int32_t Y) const { return Horizontal() ? Width() - 1 - X : Y; }

void TVectorSlider::FillRange(double Position, float& From, float& To) const {
  const double start = FLayout.TravelStart, length = FLayout.TravelLength;
  const double x = start + Position * length;
  double a = start, b = x;
  if (Options().Contains(wwCentered))
    a = start + length / 2;
  else if (Options().Contains(wwRight))
    a = start + length;
  if (a > b) std::swap(a, b);
  if (VectorOptions().Contains(vwSnapRuler)) a = std::round(a), b = std::round(b);
  // The far end takes in its pixel.
  From = F(a), To = F(b + 1);
}

uint32_t TVectorSlider::ValueAtPoint(int32_t X, int32_t Y, int32_t& Value) {
  if (FLayout.TravelLength == 0) return 0;
  const double t =
      std::clamp((AlongOf(X, Y) - static_cast<double>(FLayout.TravelStart)) / FLayout.TravelLength, 0.0, 1.0);
  Value = static_cast<int32_t>(FMin + std::nearbyint((static_cast<double>(FMax) - FMin) * t));
  return vpSet | vpDrag;
}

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
    result = std::max(Round(static_cast<double>(FLayout.FirstPos) - along + 1), 1);
  else if (along > below)
    result = std::min(-Round(along - static_cast<double>(FLayout.LastPos) + 1), -1);
  if (result != base && GestureState() >= gsHotSide) {
    // Stepping stops when the handle reaches the cursor.
    const int32_t x = Horizontal() ? Coordinate : 0, y = Horizontal() ? 0 : Coordinate;
    int32_t v = 0;
    if (ValueAtPoint(x, y, v) & vpSet) FValueAtPress = v;
  }
  return result;
}

void TVectorSlider::RepeatStep(int32_t& Interval) {
  TBaseVectorWheel::RepeatStep(Interval);
  // The hot side follows the moving handle.
  os::POINT p{};
  if (!os::GetCursorPos(&p)) return;
  const vcl::TPoint local = ScreenToClient({p.x, p.y});
  MouseMove(vcl::MouseShiftState(0), local.X, local.Y);
}

void TVectorSlider::MouseUp(vcl::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (RelocationRunning() && HotSide() == 0 && !Options().Contains(wwNoMouseRelocation) && GestureState() == gsDrag) {
    const float at = HandlePos(TargetPos());
    const vcl::TPoint onHandle = Horizontal() ? vcl::TPoint{Width() - 1 - Round(at), Y} : vcl::TPoint{X, Round(at)};
    SetRelocationEnd(ClientToScreen(onHandle));
  }
  TBaseVectorWheel::MouseUp(Button, Shift, X, Y);
}

void TVectorSlider::SetDisplayPos(double Position) {
  if (!Options().Contains(wwInvalidateHandle)) return TBaseVectorWheel::SetDisplayPos(Position);
  TRect a = HandleRect(DisplayPos()), b = HandleRect(Position);
  FDisplayPos = Position;
  const int32_t shadow = static_cast<int32_t>(std::ceil(FLayout.ShadowLength)) + 2;
  TRect u{std::min(a.Left, b.Left) - shadow, std::min(a.Top, b.Top) - shadow, std::max(a.Right, b.Right) + shadow,
          std::max(a.Bottom, b.Bottom) + shadow};
  InvalidateRect(this, u);
}

int32_t TVectorSlider::PauseMarkState() {
  if (FPauses.empty() || FPauseStepStyle <= VSPS_None) return 0;
  return NoPauseMode() ? 1 : 2;
}

void TVectorSlider::SetPressed(bool On) {
  const bool changed = On != Pressed();
  TBaseVectorWheel::SetPressed(On);
  if (changed) Invalidate();
}

void TVectorSlider::UpdateRulerPauses() {
  TBaseVectorWheel::UpdateRulerPauses();
  if (!Options().Contains(wwAutoSize) || Reading() || FRuler.size() <= 1) return;
  const int64_t n = static_cast<int64_t>(FRuler.size()) - 1;
  const int64_t d = Round(std::fabs(FLayout.TravelLength));
  if (d <= 0) return;
  const int32_t e = static_cast<int32_t>(n * Round(static_cast<double>(d) / static_cast<double>(n)) - d);
  if (e == 0 || n > d) return;
  const int32_t move = Round(-e / 2.0);
  if (Horizontal())
    SetBounds(Left() + move, Top(), Width() + e, Height());
  else
    SetBounds(Left(), Top() + move, Width(), Height() + e);
}

void TVectorSlider::GetRect_Outside(TRect& R) {
  const int32_t s = static_cast<int32_t>(std::ceil(FLayout.ShadowLength)) + 1;
  R = {-s, -s, Width() + s, Height() + s};
}

void TVectorSlider::Paint() {
  TDIB* dib = Canvas()->DIB;
  if (!dib) return;
  PaintThrough(
      FPaintMemo, dib, [&](std::vector<double>& Log) { PaintSlider(nullptr, &Log); }, [&] { PaintSlider(dib); });
}

void TVectorSlider::PaintSlider(TDIB* Bitmap, std::vector<double>* Log) {
  TPen pen(Bitmap, nullptr, Log);
  const windows::TDispMetrics* m = MetricsOf(this);
  const TSliderLayout& l = FLayout;
  const bool horizontal = Horizontal();
  const float acrossSize = F(horizontal ? Height() : Width());
  const double level = FHighlight, p = DisplayPos();
  const bool disabled = Options().Contains(wwShowDisabled);
  const uint32_t shade = RailShade(), rail = Pixel(FRailColor);
  // Along/across rectangle to control coordinates (floats).
  const auto box = [&](double A0, double A1, double C0, double C1, uint32_t Color, double Alpha = 1) {
    if (horizontal) return pen.Rect(Color, Width() - A1, C0, Width() - A0, C1, Alpha);
    pen.Rect(Color, C0, A0, C1, A1, Alpha);
  };
  const auto line = [&](double A, double C0, double C1, uint32_t Color, double W, double Alpha = 1) {
    if (horizontal) return pen.Line(Color, Width() - 1 - A, C0, Width() - 1 - A, C1, W, Alpha);
    pen.Line(Color, C0, A, C1, A, W, Alpha);
  };
  uint32_t fill = FFillColor == 0xFFFFFFFF ? 0xFFFFFFFF : Pixel(FFillColor);
  const uint32_t fillPressed = FFillPressedColor == 0xFFFFFFFF ? 0xFFFFFFFF : Pixel(FFillPressedColor);
  if (level > 0) fill = Mix(fillPressed, fill, level);
  if (disabled) fill = Shade(fill, -96);
  float fillFrom, fillTo;
  FillRange(p, fillFrom, fillTo);
  TParams_VectorSlider params{graphics::ColorToPixel(fill & 0xFFFFFF) | 0xFF000000u, fillFrom, fillTo, l.ShadowLength};
  double* adjusted = FPaintMemo.Adjusted;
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
  fill = Pixel(params.Color);

  const double railCentre = (l.RailFrom + l.RailTo) / 2.0;
  const double travelLo = std::min(l.FirstPos, l.LastPos), travelHi = std::max(l.FirstPos, l.LastPos) + 1;
  const bool onPause = ValueIsPause(FValue) && !NoPauseMode();

  // Ruler: ticks across the control, shifted sideways by RulerPan; between them a faint band.
  if (FRulerStyle != VSRU_None && !FRuler.empty()) {
    const double free = (acrossSize - (l.RailTo - l.RailFrom)) / 2;
    const double pan = FRulerPan * free * 0.5;
    const double w = 0.75 * m->HalfStrokeFactor + 0.5;
    const double bigHalf = free * 0.95, smallHalf = free * 0.6;
    if (FRulerStyle == VSRU_InterFill || FRulerStyle == VSRU_InterFillIn) {
      for (size_t i = 0; i + 1 < FRuler.size(); ++i) {
        double a = l.TravelStart + FRuler[i].Position * l.TravelLength;
        double b = l.TravelStart + FRuler[i + 1].Position * l.TravelLength;
        if (a > b) std::swap(a, b);
        const double gap = 2.0 / 3 * m->BorderSizeF + w;
        box(a + gap, b - gap + 1, railCentre + pan - smallHalf, railCentre + pan + smallHalf, shade, 56.0 / 255);
      }
    }
    for (const TRulerStep& t : FRuler) {
      double a = l.TravelStart + t.Position * l.TravelLength;
      if (VectorOptions().Contains(vwSnapRuler)) a = std::round(a);
      const double half = t.Size < 0 ? bigHalf : smallHalf;
      const bool atValue =
          FDisplayFactor > 0 && std::fabs((static_cast<double>(FValue) - FMin) * FDisplayFactor - t.Position) < 1e-6;
      const bool lit = !disabled && atValue && onPause && FPauseStepStyle == VSPS_InRuler;
      line(a, railCentre + pan - half, railCentre + pan + half, lit ? fill : shade, w);
    }
  }

  // Rail: a groove in the rail shade, its inside in the rail colour, the fill in the rail.
  if (FRailStyle != VSR_None) {
    const double outline = std::max(1.0, static_cast<double>(FRailOutline * m->BorderSizeF));
    const double size = FRailSize + (FRailPressedSize - FRailSize) * level;
    const double c0 = railCentre - size / 2, c1 = railCentre + size / 2;
    box(travelLo - outline, travelHi + outline, c0 - outline, c1 + outline, shade);
    box(travelLo, travelHi, c0, c1, Shade(rail, -24));
    if (VectorOptions().Contains(vwFillRail) || FRailStyle == VSR_Gauge)
      box(params.FillStart, params.FillEnd, c0, c1, fill);
  }

  // Handle.
  if (FHandleStyle == VSH_None) return;
  const double at = HandlePos(p);
  const double h0 = at + l.HandleBefore, h1 = at + l.HandleAfter + 1;
  uint32_t handle = Pixel(FHandleColor);
  if (FHandlePressedColor != vcl::clNone && level > 0) handle = Mix(Pixel(FHandlePressedColor), handle, level);
  // The shadow falls below the handle.
  const double shadow = std::max(0.0f, params.ShadowLength);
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
  const double inset = std::max(1.0, static_cast<double>(FHandleBorder * (l.HandleTo - l.HandleFrom)));
  const double mid = (h0 + h1) / 2, band = (h1 - h0) * (1 - FHandleMiddle) / 2;
  rrect(Shade(handle, 38), Shade(handle, 8), h0 + 1, mid - band, l.HandleFrom + inset, l.HandleTo - inset);
  rrect(Shade(handle, 4), Shade(handle, -14), mid + band, h1 - 1, l.HandleFrom + inset, l.HandleTo - inset);
  const double pinch = FHandlePinch * (l.HandleTo - l.HandleFrom);
  rrect(Shade(handle, -6), Shade(handle, 14), mid - band, mid + band, l.HandleFrom + inset + pinch * 0.5,
        l.HandleTo - inset - pinch * 0.5);

  // Pointer.
  if (FPointerStyle == VSP_ColorLine) {
    const double T = m->ThinBorderSizeF, c = std::round(at);
    const double g0 = c - T + 0.5, g1 = c + 1.5 * T - 0.5;
    const double across0 = l.HandleFrom + inset, across1 = l.HandleTo - inset;
    for (double y = std::floor(g0); y < g1; y += 1) {
      const double t = (y - g0) / std::max(g1 - g0, 1.0);
      box(y, y + 1, across0, across1, Mix(0xFF606060, 0xFF303030, t));
    }
    box(c, c + T, across0, across1, fill);
  } else if (FPointerStyle != VSP_None) {
    box(std::round(at), std::round(at) + 1, l.HandleFrom + inset, l.HandleTo - inset, Shade(handle, -40));
  }
}

namespace {
const bool Registered = (vcl::RegisterClasses({&TVectorWheel::StaticClass(), &TVectorSlider::StaticClass()}), true);
}  // namespace

}  // namespace controls
