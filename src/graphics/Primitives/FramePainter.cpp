// The button frame painter: one layered recipe (shadow, face, sheen or gloss, accent, edge)
// whose per-style differences are the rows of a table.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "graphics/Primitives.h"
#include "windows/QuickDispMetrics.h"

namespace graphics {

namespace {

// How the face is filled: one colour, a vertical shade from top to bottom, a hard step at
// half height, a cylinder (ends against the middle), or the fill colour down to the extra one.
enum TFaceKind : uint8_t { fkNone, fkSolid, fkShade, fkSplit, fkMirror, fkTwoColor };
// The edge line: none, the face colour lifted by 120/256 of its luma, a darker face colour,
// or the fill colour itself (the outline styles).
enum TEdgeKind : uint8_t { ekNone, ekLuma, ekDark, ekFill };

struct TFrameLook {
  TFaceKind Face;
  bool FaceFromBack;       // the face takes the background colour instead of the fill colour
  int8_t ShadeA, ShadeB;   // brightness offsets: top and bottom (cylinder: ends and middle)
  int8_t Lift;             // brightness added to face and edge at amount 1
  uint8_t Alpha, AlphaOn;  // face opacity at amount 0 and 1
  TEdgeKind Edge;
  uint8_t EdgeAlpha, EdgeAlphaOn;
  int8_t Sheen;    // white (black when negative) at the top of the face, fading out below
  uint8_t Gloss;   // a glossy band over the upper half
  uint8_t Shadow;  // a drop shadow one line unit below
  bool Accent;     // a bar in the extra colour along the bottom, lit by the amount
};

// clang-format off
constexpr TFrameLook Looks[] = {
  //  face        back   shade      lift  alpha     edge    edge alpha  sheen gloss shadow accent
  {fkShade,    false,   6,  -8,  16, 255, 255, ekLuma, 220, 255,  20,   0,  70, false},  // FS_Sober
  {fkShade,    false, -14,   2,  14, 255, 255, ekLuma, 190, 240, -40,   0,   0, false},  // FS_SoberCombo
  {fkSplit,    false,   4, -20,  16, 255, 255, ekLuma, 200, 255,  16,   0,  70, false},  // FS_SoberDarkBottom
  {fkSolid,    false,   0,   0,  18, 255, 255, ekDark, 255, 255,   0,   0,   0, false},  // FS_SoberFlat
  {fkSolid,    false,   0,   0,  10,  96, 170, ekLuma, 255, 255,   0,   0,   0, false},  // FS_SoberLight
  {fkShade,    false,  34,  24,  16, 255, 255, ekLuma, 200, 255,  24,   0,  60, false},  // FS_SoberLightFill
  {fkShade,    false,   8, -14,  14, 255, 255, ekLuma, 210, 255,   0,  64,  70, false},  // FS_SoberGlass
  {fkSolid,    false,   0,   0,  14, 255, 255, ekNone,   0,   0,   0,   0,   0, false},  // FS_SoberPlain
  {fkShade,    false,  14, -10,   0, 255, 255, ekDark, 255, 255,  28,   0,  80, false},  // FS_Pad
  {fkShade,    false,  14,  -6,   0, 255, 255, ekNone,   0,   0,  18,   0,   0, false},  // FS_TitleBar
  {fkMirror,   false, -34,  14,  14, 255, 255, ekDark, 255, 255,   0,   0,   0, false},  // FS_DigiWheel
  {fkShade,    false, -22, -10,  10, 255, 255, ekDark, 255, 255, -90,   0,   0, false},  // FS_SoberSunken
  {fkSolid,    true,    0,   0,   0,   0,  70, ekFill, 255, 255,   0,   0,   0, false},  // FS_SoberOutline
  {fkSolid,    false,   0,   0,   0,   0,  40, ekFill, 255, 255,   0,   0,   0, false},  // FS_SoberOutlineColor
  {fkNone,     false,   0,   0,  24,   0,   0, ekFill,  96, 255,   0,   0,   0, false},  // FS_SoberOutlineTransparent
  {fkSolid,    true,    0,   0,   0,   0, 120, ekFill, 255, 255,   0,   0,   0, false},  // FS_SoberOutlineSwitch
  {fkSolid,    true,    0,   0,  12, 255, 255, ekFill, 255, 255,   0,   0,   0, false},  // FS_SoberOutlineFill
  {fkSolid,    false,   0,   0,   0,   0, 255, ekNone,   0,   0,   0,   0,   0, false},  // FS_SoberPlainFadeIn
  {fkShade,    false,   6, -12,  12, 255, 255, ekDark, 255, 255,  14,   0,   0, true },  // FS_Channel
  {fkShade,    false,  20,   8,  14, 255, 255, ekLuma, 140, 200,  30,   0,   0, false},  // FS_PanelTab
  {fkShade,    false,  20, -20,  16, 255, 255, ekDark, 255, 255,  36,   0, 110, false},  // FS_DistinctArrow
  {fkSolid,    false,   0,   0,   8, 255, 255, ekLuma, 150, 255,   0,   0,  90, false},  // FS_ColorBtn
  {fkTwoColor, false,   6,  -6,   0, 255, 255, ekDark, 255, 255,  22,   0,  80, false},  // FS_Pad2Color
};
// clang-format on
static_assert(std::size(Looks) == FS_Pad2Color - FS_Sober + 1);

// Lines of the classic frames inside their rectangle (FS_Gol3D .. FS_GolFlatOld); FS_FlatBorder
// counts in border units.
constexpr uint8_t ClassicInset[] = {2, 3, 1, 2, 1, 1, 2, 0, 2, 1, 1, 1};
static_assert(std::size(ClassicInset) == FS_GolFlatOld - FS_Gol3D + 1);

// Gradient tables: the face and the light over it.
constexpr int32_t kFaceTable = 0, kLightTable = 1;

bool IsVector(uint8_t Style) { return Style >= FS_Sober && Style <= FS_Pad2Color; }
bool IsClassic(uint8_t Style) { return Style >= FS_Gol3D && Style <= FS_GolFlatOld; }
bool HasOutline(const TFrameDesc& F) {
  return !(F.CornerStyles[0] == 255 && F.CornerStyles[1] == 255 && F.CornerStyles[2] == 255 &&
           F.CornerStyles[3] == 255);
}

float LineUnit(const TFrameDesc& F) { return F.Metrics ? F.Metrics->BorderSizeF : 1.0f; }
int32_t BorderSizeOf(const TFrameDesc& F) { return F.Metrics ? F.Metrics->BorderSize : 1; }

float Clamp01(float X) { return std::isfinite(X) ? std::clamp(X, 0.0f, 1.0f) : 0.0f; }

// R inset by D on every side; a side pair that would cross meets in its middle.
TFloatRect Inset(const TFloatRect& R, float D) {
  TFloatRect r{R.Left + D, R.Top + D, R.Right - D, R.Bottom - D};
  if (r.Right < r.Left) r.Left = r.Right = (R.Left + R.Right) / 2;
  if (r.Bottom < r.Top) r.Top = r.Bottom = (R.Top + R.Bottom) / 2;
  return r;
}

TFloatRect RectOf(const TFrameDesc& F) { return {F.Left, F.Top, F.Right, F.Bottom}; }

// The outline's rectangle, narrower than the request for the inward corners.
TFloatRect OutlineRect(const TFrameDesc& F) {
  TShapeOutline o;
  if (!ResolveFrameShape(F, o)) return RectOf(F);
  return {o.Left, o.Top, o.Right, o.Bottom};
}

uint8_t Lerp(uint8_t A, uint8_t B, float T) {
  return static_cast<uint8_t>(std::lrint(static_cast<float>(A) + (static_cast<float>(B) - A) * T));
}

// mix(a, b, w) = b + (a − b) × w on the three colour bytes, clamped.
TColor Mix(TColor A, TColor B, float W) {
  TColor r = 0;
  for (int i = 0; i < 3; ++i) {
    const float a = static_cast<float>((A >> (8 * i)) & 0xFF), b = static_cast<float>((B >> (8 * i)) & 0xFF);
    r |= static_cast<TColor>(std::clamp(std::lrint(b + (a - b) * W), 0L, 255L)) << (8 * i);
  }
  return r;
}

// A VCL colour as a pixel word with straight alpha A.
uint32_t Pixel(TColor C, uint8_t A) { return (ColorToPixel(C) & 0xFFFFFFu) | static_cast<uint32_t>(A) << 24; }

class TFramePainter {
 public:
  TFramePainter(const TFrameDesc& Frame, TDIB* Surface, const TFrameLook& Look)
      : F(Frame), S(Surface), L(Look), V(Surface->Vector), Unit(LineUnit(Frame)) {
    Amount = Clamp01(Frame.Amount);
    const float flash = Clamp01(Frame.Flash);
    Lift = static_cast<int32_t>(std::lrint(L.Lift * Amount + 72 * flash));
    // A flash also shows the faces that only appear with the amount.
    Opacity = std::max(Amount, flash);
    Outer = OutlineRect(Frame);
    Edged = L.Edge != ekNone;
    Inner = Edged ? Inset(Outer, Unit) : Outer;
  }

  void Paint() {
    V->NoLine();
    V->ShadowOffset(0, 0);
    if (L.Shadow && L.Face != fkNone) Shadow();
    // The face reaches under the whole edge line, so a translucent line shows one colour.
    if (L.Face != fkNone) Face(Outer);
    if (L.Gloss) Light({Inner.Left, Inner.Top, Inner.Right, Inner.Top + (Inner.Bottom - Inner.Top) / 2}, L.Gloss, 5);
    if (L.Sheen) Light(Inner, L.Sheen, 0);
    if (L.Accent) Accent();
    if (Edged) Edge();
    V->NoLine();
  }

 private:
  // The frame's outline, its rectangle replaced by R (the corners resolved for R's size).
  bool Path(const TFloatRect& R) {
    if (!(R.Right > R.Left && R.Bottom > R.Top)) return false;
    TFrameDesc f = F;
    f.Left = R.Left, f.Top = R.Top, f.Right = R.Right, f.Bottom = R.Bottom;
    TShapeOutline o;
    if (!ResolveFrameShape(f, o)) return false;
    S->BuildOutline(o);
    return true;
  }

  bool Square() const {
    for (uint8_t c : F.CornerStyles)
      if (c != BC_Square) return false;
    return true;
  }

  static bool Whole(float X) { return std::nearbyint(X) == X; }

  void Fill(const TFloatRect& R, uint32_t Color) {
    // A square frame on whole pixels needs no engine.
    if (Square() && Whole(R.Left) && Whole(R.Top) && Whole(R.Right) && Whole(R.Bottom)) {
      const int32_t a = static_cast<int32_t>(Color >> 24);
      S->FillRect({static_cast<int32_t>(R.Left), static_cast<int32_t>(R.Top), static_cast<int32_t>(R.Right),
                   static_cast<int32_t>(R.Bottom)},
                  Color | 0xFF000000u, a + (a >> 7));
      return;
    }
    V->FillColor(Color);
    if (Path(R)) V->DrawPath(agg::dpFill);
  }

  // Fills R with a vertical gradient of table entries from A (at Y1) to B (at Y2).
  void Gradient(const TFloatRect& R, uint32_t A, uint32_t B, float Y1, float Y2, uint32_t Flags, int32_t Table) {
    S->SetGradient2(A, B, 0, Flags, Table);
    V->LinearGradient(R.Left, Y1, R.Left, Y2, Table);
    if (Path(R)) V->DrawPath(agg::dpFill);
  }

  TColor Base() const { return L.FaceFromBack ? F.BackColor : F.FillColor; }

  void Shadow() {
    V->FillColor(static_cast<uint32_t>(L.Shadow) << 24);
    V->ShadowOffset(0, Unit);
    if (Path(Outer)) V->DrawPath(agg::dpFill);
    V->ShadowOffset(0, 0);
  }

  void Face(const TFloatRect& R) {
    const uint8_t alpha = Lerp(L.Alpha, L.AlphaOn, Opacity);
    if (alpha == 0) return;
    const TColor base = Base();
    const uint32_t a = Pixel(Brighten(base, L.ShadeA + Lift), alpha), b = Pixel(Brighten(base, L.ShadeB + Lift), alpha);
    switch (L.Face) {
      case fkSolid: Fill(R, a); break;
      case fkShade: Gradient(R, a, b, R.Top, R.Bottom, 0, kFaceTable); break;
      case fkMirror: Gradient(R, a, b, R.Top, R.Bottom, GF_Mirror, kFaceTable); break;
      case fkSplit: {
        const float mid = (R.Top + R.Bottom) / 2;
        Gradient(R, a, b, mid - 0.5f, mid + 0.5f, 0, kFaceTable);
        break;
      }
      case fkTwoColor:
        Gradient(R, a, Pixel(Brighten(F.ExtraColor, L.ShadeB + Lift), alpha), R.Top, R.Bottom, 0, kFaceTable);
        break;
      default: break;
    }
  }

  // White over the upper part of R, from Strength at the top to Strength / Fade at the
  // bottom of R (Fade 0: to nothing within the upper 40 % of R).
  void Light(const TFloatRect& R, int32_t Strength, int Fade) {
    const float h = R.Bottom - R.Top;
    const uint32_t rgb = Strength < 0 ? 0 : 0xFFFFFFu, a = static_cast<uint32_t>(std::abs(Strength));
    if (Fade)
      Gradient(R, a << 24 | rgb, (a / static_cast<uint32_t>(Fade)) << 24 | rgb, R.Top, R.Bottom, 0, kLightTable);
    else
      Gradient(R, a << 24 | rgb, rgb, R.Top, R.Top + std::max(3 * Unit, 0.4f * h), 0, kLightTable);
  }

  // A hard step from nothing to the extra colour, so the bar follows the face's corners.
  void Accent() {
    const TColor c = F.ExtraColor ? F.ExtraColor : Brighten(F.FillColor, 64);
    const float y = Inner.Bottom - std::min(2 * Unit, (Inner.Bottom - Inner.Top) / 3);
    const uint32_t bar = Pixel(Brighten(c, Lift), Lerp(110, 255, Opacity));
    Gradient(Inner, bar & 0xFFFFFFu, bar, y - 0.5f, y + 0.5f, 0, kLightTable);
  }

  TColor EdgeColor() const {
    const TColor fill = F.FillColor;
    switch (L.Edge) {
      case ekLuma: return Brighten(fill, Luma(fill) * 120 / 256 + Lift / 2);
      case ekDark: return Brighten(ScaleColor(fill, 150), Lift / 2);
      default: return Brighten(fill, Lift);
    }
  }

  void Edge() {
    V->NoFill();
    V->LineColor(Pixel(EdgeColor(), Lerp(L.EdgeAlpha, L.EdgeAlphaOn, Opacity)));
    V->LineWidth(Unit);
    V->LineJoin(2);  // round joins keep the pointed corners inside the frame
    if (Path(Inset(Outer, Unit / 2))) V->DrawPath(agg::dpStroke);
  }

  const TFrameDesc& F;
  TDIB* S;
  const TFrameLook& L;
  agg::TVectorEngine* V;
  float Unit;
  float Amount = 0, Opacity = 0;
  int32_t Lift = 0;
  bool Edged = false;
  TFloatRect Outer, Inner;
};

TRect PixelRect(const TFloatRect& R) {
  return {static_cast<int32_t>(std::nearbyint(R.Left)), static_cast<int32_t>(std::nearbyint(R.Top)),
          static_cast<int32_t>(std::nearbyint(R.Right)), static_cast<int32_t>(std::nearbyint(R.Bottom))};
}

float ClassicInsetOf(const TFrameDesc& F) {
  const float n = ClassicInset[F.Style - FS_Gol3D];
  if (F.Style != FS_FlatBorder) return n;
  return n * static_cast<float>(BorderSizeOf(F));
}

}  // namespace

TFloatRect FrameInnerRect(const TFrameDesc& F) {
  if (IsClassic(F.Style)) return Inset(RectOf(F), ClassicInsetOf(F));
  if (!IsVector(F.Style) || !HasOutline(F)) return RectOf(F);
  const TFloatRect outer = OutlineRect(F);
  return Looks[F.Style - FS_Sober].Edge != ekNone ? Inset(outer, LineUnit(F)) : outer;
}

float FrameShadowMargin(const TFrameDesc& F) {
  if (!IsVector(F.Style) || !HasOutline(F)) return 0;
  const TFrameLook& l = Looks[F.Style - FS_Sober];
  return l.Shadow && l.Face != fkNone ? LineUnit(F) : 0;
}

TFloatRect PaintFrame(const TFrameDesc& Frame, TDIB* Surface) {
  const TFloatRect inner = FrameInnerRect(Frame);
  if (!Surface) return inner;
  if (IsClassic(Frame.Style)) {
    // The classic looks take the pressed bevel from half the amount on.
    DrawClassicFrame(static_cast<TBtnFrameStyle>(Frame.Style), Surface, PixelRect(RectOf(Frame)),
                     BevelColors(Frame.FillColor, 86), Clamp01(Frame.Amount) >= 0.5f, BorderSizeOf(Frame));
    return inner;
  }
  if (!IsVector(Frame.Style) || !HasOutline(Frame) || !Surface->GetVector()) return inner;
  TFramePainter(Frame, Surface, Looks[Frame.Style - FS_Sober]).Paint();
  return inner;
}

TFrameExtent FrameInnerExtent(const TFrameDesc& Frame, TFrameSide Side) {
  const TFloatRect inner = FrameInnerRect(Frame);
  const bool vertical = Side == sdLeft || Side == sdRight;
  float lo = vertical ? inner.Top : inner.Left, hi = vertical ? inner.Bottom : inner.Right;
  TShapeOutline o;
  if (IsVector(Frame.Style) && ResolveFrameShape(Frame, o)) {
    // The corners at the side's two ends, in the order the side runs.
    static constexpr int ends[4][2] = {{0, 3}, {0, 1}, {1, 2}, {3, 2}};
    const int a = ends[Side][0], b = ends[Side][1];
    if (vertical) {
      lo = std::max(lo, o.Top + std::fabs(o.RadiusY[a]));
      hi = std::min(hi, o.Bottom - std::fabs(o.RadiusY[b]));
    } else {
      lo = std::max(lo, o.Left + std::fabs(o.RadiusX[a]));
      hi = std::min(hi, o.Right - std::fabs(o.RadiusX[b]));
    }
  }
  if (hi < lo) return {(lo + hi) / 2, 0};
  return {lo, hi - lo};
}

void SetFrameColors(TFrameDesc& Frame, TColor Color, TColor CaptionColor, TColor ExtraColor, TColor ParentColor,
                    bool Down) {
  const float amount = Clamp01(Frame.Amount);
  const TColor dark = Brighten(CaptionColor, -144);
  Frame.FillColor = Frame.Style == FS_SoberOutlineSwitch && !Down ? CaptionColor : Color;
  Frame.BackColor = Frame.Style >= FS_SoberOutline && Frame.Style <= FS_SoberOutlineFill ? ExtraColor : ParentColor;
  Frame.ExtraColor = ExtraColor;
  switch (Frame.Style) {
    case FS_Pad2Color: Frame.ExtraColor = Mix(ExtraColor, dark, 1 - amount); [[fallthrough]];
    case FS_Pad:
    case FS_TitleBar:
    case FS_SoberOutlineColor: Frame.FillColor = Mix(Color, dark, amount); break;
    default: break;
  }
}

}  // namespace graphics
