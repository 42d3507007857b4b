// Frame descriptors resolved into outlines, by corner style.
#include <algorithm>
#include <cmath>

#include "graphics/Primitives.h"
#include "windows/QuickDispMetrics.h"

namespace graphics {

// Turns a frame descriptor into an outline whose four corners carry two radii, a kind and a
// curvature, then has a surface build it. The string tables stand apart from this, as the
// functions here work on numeric style values alone. Drawing resolves the descriptor first, which
// asks for one corner at a time, and a hit test goes through drawing before it queries the
// surface's vector object. Corners are handled in index order over a shared context, because an
// inward corner can shrink the outline that later corners are sized from.
const char* const FrameStyleNames[FrameStyleCount] = {"FS_Bitmap",
                                                      "FS_Transparent",
                                                      "FS_Gol3D",
                                                      "FS_Gol3D2",
                                                      "FS_GolFlat",
                                                      "FS_GolFlat2",
                                                      "FS_GolGradient",
                                                      "FS_Raised",
                                                      "FS_Engraved",
                                                      "FS_Plain",
                                                      "FS_FlatBorder",
                                                      "FS_Glass",
                                                      "FS_Glass2",
                                                      "FS_GolFlatOld",
                                                      "FS_VectorTransparent",
                                                      "FS_Sober",
                                                      "FS_SoberCombo",
                                                      "FS_SoberDarkBottom",
                                                      "FS_SoberFlat",
                                                      "FS_SoberLight",
                                                      "FS_SoberLightFill",
                                                      "FS_SoberGlass",
                                                      "FS_SoberPlain",
                                                      "FS_Pad",
                                                      "FS_TitleBar",
                                                      "FS_DigiWheel",
                                                      "FS_SoberSunken",
                                                      "FS_SoberOutline",
                                                      "FS_SoberOutlineColor",
                                                      "FS_SoberOutlineTransparent",
                                                      "FS_SoberOutlineSwitch",
                                                      "FS_SoberOutlineFill",
                                                      "FS_SoberPlainFadeIn",
                                                      "FS_Channel",
                                                      "FS_PanelTab",
                                                      "FS_DistinctArrow",
                                                      "FS_ColorBtn",
                                                      "FS_Pad2Color"};
// The array length comes from the count constant: a surplus name fails to compile, but a missing
// one leaves a null pointer at the end. Names are tied to values by position alone, so a new style
// needs its name at the matching place.
const char* const BorderStyleNames[BorderStyleCount] = {
    "bsNone",         "bsUnknown",          "bsRaised",       "bsRounded",       "bsBlack",
    "bsSingle",       "bsFlatSingle",       "bsOpaqueSingle", "bsMiterSingle",   "bsOpaqueMiterSingle",
    "bsColorSingle",  "bsColorMiterSingle", "bsRoomSingle",   "bsDouble",        "bsFlatDouble",
    "bsOpaqueDouble", "bsMiterDouble",      "bsColorDouble",  "bsOutlineDouble", "bsOpaqueDoubleAlt"};
const char* const CornerStyleNames[BC_Count] = {"BC_Square",
                                                "BC_Rounded_Light",
                                                "BC_Rounded_Medium",
                                                "BC_Rounded_Full",
                                                "BC_Rounded_Full_MoreRoom",
                                                "BC_Rounded_Full_H",
                                                "BC_Rounded_Full_V",
                                                "BC_Rounded_Rel_Light",
                                                "BC_Balloon_Light",
                                                "BC_Balloon_Medium",
                                                "BC_Balloon_Full",
                                                "BC_CRT",
                                                "BC_Pad_Soft",
                                                "BC_Pad_Light",
                                                "BC_Pad_Medium",
                                                "BC_Pad_Full",
                                                "BC_Pad_Cut",
                                                "BC_Bulge_H",
                                                "BC_Bulge_V",
                                                "BC_Drop_H",
                                                "BC_Drop_V",
                                                "BC_Bean",
                                                "BC_Bean_H",
                                                "BC_Bean_V",
                                                "BC_Bean_Alt_H",
                                                "BC_Cushion_Light_H",
                                                "BC_Cushion_Medium_H",
                                                "BC_Drop_In_H",
                                                "BC_Arrow_In_H",
                                                "BC_Arrow_In_V",
                                                "BC_Arrow_Out_H",
                                                "BC_Arrow_Out_V",
                                                "BC_Skew_H",
                                                "BC_Skew_V",
                                                "BC_AltSkew_H",
                                                "BC_AltSkew_V",
                                                "BC_SharpSkew_H",
                                                "BC_SharpSkew_V"};

namespace {

struct TCorner {
  // Radii may be negative: the inward drop and arrow styles use the sign to say that the corner
  // cuts into the frame.
  float RX, RY;
  uint8_t Kind;
  float C;
};

// Under the default rounding mode ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
float RoundEven(float X) { return std::nearbyint(X); }

// HW, HH and M are half the frame's width, half its height and the smaller of the two. They stay
// fixed for the whole frame, unlike W2 and H2.
struct TShapeContext {
  float Factor, HW, HH, M;
  float W2, H2;  // the outline's size as the corners so far left it
  float PX(float N) const { return static_cast<float>(windows::RoundDown(static_cast<double>(N) * Factor)); }
};

// Sizes one corner from the context without changing it. Most styles use the fixed half sizes or
// the scale factor; the skew styles use W2 and H2, so their result depends on the corners resolved
// before.
TCorner CornerOf(uint8_t Style, const TShapeContext& s) {
  const float hw = s.HW, hh = s.HH, m = s.M, f = s.Factor;
  switch (Style) {
    case BC_Rounded_Light: return {f / 3, f / 3, 1, 1};
    case BC_Rounded_Medium: return {f * 3.5f, f * 3.5f, 1, 1};
    case BC_Rounded_Full:
    // Both radii take half the shorter side, so a 100 by 30 frame gets 15 by 15.
    case BC_Rounded_Full_MoreRoom: return {m, m, 1, 1};
    case BC_Rounded_Full_H: return {hh, hh, 1, 1};
    case BC_Rounded_Full_V: return {hw, hw, 1, 1};
    case BC_Rounded_Rel_Light: return {m * 0.0625f, m * 0.0625f, 1, 1};
    case BC_Balloon_Light: return {m / 3, m / 3, 1, 0};
    case BC_Balloon_Medium: return {m * 2 / 3, m * 2 / 3, 1, 0};
    // The radii are the half sizes of each axis, so neighbouring corners meet mid-side: 50 by 15
    // on a 100 by 30 frame.
    case BC_Balloon_Full: return {hw, hh, 1, 0.5f};
    case BC_CRT: return {hw, hh, 1, 0};
    case BC_Pad_Soft: return {m - s.PX(1), m - s.PX(1), 12, 0.92f};
    case BC_Pad_Light: return {m - s.PX(1), m - s.PX(1), 13, 0.92f};
    case BC_Pad_Medium: return {m - s.PX(1), m - s.PX(1), 13, 0.84f};
    case BC_Pad_Full: return {m - s.PX(1), m - s.PX(1), 13, 0.76f};
    case BC_Pad_Cut: return {m * 0.4f, m * 0.4f, 12, 1.0f / 3};
    case BC_Bulge_H: return {s.PX(4), m, 1, 2.0f / 3};
    case BC_Bulge_V: return {m, s.PX(4), 1, 2.0f / 3};
    // Two thirds of the half height, capped at the half width so that left and right corners
    // cannot overlap. A 100 by 30 frame gives 10 by 15; at 16 by 30 the cap makes it 8 by 15.
    case BC_Drop_H: return {std::min(hw, hh * 2 / 3), hh, 1, 1};
    case BC_Drop_V: return {hw, std::min(hh, hw * 2 / 3), 1, 1};
    case BC_Bean: return {hw, hh, 1, 0.15f};
    case BC_Bean_H: return {std::min(hw, hh * 2 / 3), hh, 1, 0.15f};
    case BC_Bean_V: return {hw, std::min(hh, hw * 2 / 3), 1, 0.15f};
    case BC_Bean_Alt_H: {
      // A scaled upper limit for both radii. At factor 1, a 100 by 40 frame gets 11 by 11, while a
      // 100 by 12 frame stays at 6 by 6.
      const float v = 11 * f;
      return {std::min(m, v), std::min(hh, v), 1, 0.15f};
    }
    case BC_Cushion_Light_H: return {std::min(hw, hh * 0.4f), hh, 1, 0};
    case BC_Cushion_Medium_H: return {std::min(hw, hh * 0.5f), hh, 1, 0.1f};
    case BC_Drop_In_H: return {-std::min(hw, hh * 2 / 3), hh, 1, 1};
    // Rounding comes before the 0.15 is added: a half height of 20 gives -7.42, then -7, then
    // -6.85. For a very small half height the rounded part is zero and the radius ends up at
    // +0.15, which leaves the outline's sides where they are.
    case BC_Arrow_In_H: return {RoundEven(hh * -0.3709171875f) + 0.15f, hh, 4, 0.45f};
    case BC_Arrow_In_V: return {hw, RoundEven(hw * -0.3709171875f) + 0.15f, 5, 0.45f};
    case BC_Arrow_Out_H: return {RoundEven(hh * 0.8242604166666667f), hh, 2, 0.225f};
    case BC_Arrow_Out_V: return {hw, RoundEven(hw * 0.8242604166666667f), 3, 0.225f};
    // Uses the full current height, not the half height, so one skewed corner spans the whole
    // side: a height of 40 gives about 26.4 by 40.
    case BC_Skew_H: return {s.H2 * 0.6590990257655f, s.H2, 8, 0.3f};
    case BC_Skew_V: return {s.W2, s.W2 * 0.6590990257655f, 9, 0.3f};
    case BC_AltSkew_H: return {s.H2 * 0.712132034354f, s.H2, 10, 0.3f};
    case BC_AltSkew_V: return {s.W2, s.W2 * 0.712132034354f, 11, 0.3f};
    // Shares kind 0 with the square corner, so the two differ by their radii and not by their
    // kind.
    case BC_SharpSkew_H: return {s.H2 * 0.5f, s.H2, 0, 1};
    case BC_SharpSkew_V: return {s.W2, s.W2 * 0.5f, 0, 1};
    default: return {0, 0, 0, 1};  // BC_Square and values outside the enumeration
  }
}

// Corner indices run clockwise from the top left: 0 top left, 1 top right, 2 bottom right, 3
// bottom left.
bool IsLeft(int I) { return I == 0 || I == 3; }
bool IsTop(int I) { return I < 2; }

}  // namespace

// Fills Outline from the frame's rectangle and its four corner styles. Returns false, with Outline
// untouched, when the frame has no shape to resolve.
bool ResolveFrameShape(const TFrameDesc& Frame, TShapeOutline& Outline) {
  const uint8_t* styles = Frame.CornerStyles;
  // Only four values of 255 together mean no shape. A single 255 among other styles falls to the
  // default case and becomes a square corner.
  if (styles[0] == 255 && styles[1] == 255 && styles[2] == 255 && styles[3] == 255) return false;
  const float w = Frame.Right - Frame.Left, h = Frame.Bottom - Frame.Top;
  // Without metrics the scale factor is 1, so scaled sizes are used as they stand.
  TShapeContext s{Frame.Metrics ? Frame.Metrics->Factor : 1.0f, w / 2, h / 2, std::min(w, h) / 2, w, h};
  // Clears whatever a reused outline held before, so no value from an earlier frame survives.
  Outline = TShapeOutline{};
  Outline.Left = Frame.Left;
  Outline.Top = Frame.Top;
  Outline.Right = Frame.Right;
  Outline.Bottom = Frame.Bottom;
  for (int i = 0; i < 4; ++i) {
    // Refreshed for each corner, so a skew that follows an inward corner is sized to the narrowed
    // outline. Changing the corner order would therefore change the result for mixed styles.
    s.W2 = Outline.Right - Outline.Left;
    s.H2 = Outline.Bottom - Outline.Top;
    const TCorner c = CornerOf(styles[i], s);
    Outline.RadiusX[i] = c.RX;
    Outline.RadiusY[i] = c.RY;
    Outline.Kind[i] = c.Kind;
    Outline.Curvature[i] = c.C;
    // Inward drops and arrows narrow the outline by their (negative) extent.
    if (styles[i] == BC_Drop_In_H || styles[i] == BC_Arrow_In_H) {
      // RX is negative here, so subtracting it moves the left side right. The move is measured
      // from the frame and merged with max, so two inward left corners do not add up: with Left 0
      // and RX -10 on both, Left becomes 10, not 20.
      if (IsLeft(i))
        Outline.Left = std::max(Outline.Left, Frame.Left - c.RX);
      else
        Outline.Right = std::min(Outline.Right, Frame.Right + c.RX);
    } else if (styles[i] == BC_Arrow_In_V) {
      // The same for top and bottom with RY: a frame 40 wide has an RY of -6.85, which lowers the
      // top by 6.85.
      if (IsTop(i))
        Outline.Top = std::max(Outline.Top, Frame.Top - c.RY);
      else
        Outline.Bottom = std::min(Outline.Bottom, Frame.Bottom + c.RY);
    }
  }
  return true;
}

// Returns true once the outline has been handed to the surface, and false for a null surface, a
// frame without a shape or a surface that yields no vector object.
bool DrawFrameShape(const TFrameDesc& Frame, TDIB* Surface) {
  TShapeOutline outline;
  // The order matters: the surface is tested before it is used, and its vector object is requested
  // only when there is an outline to build.
  if (!Surface || !ResolveFrameShape(Frame, outline) || !Surface->GetVector()) return false;
  Surface->BuildOutline(outline);
  return true;
}

// Has a side effect: each test builds the frame's outline on the surface again before asking about
// the point.
bool FrameHitTest(const TFrameDesc& Frame, TDIB* Surface, float X, float Y) {
  // Short-circuiting keeps Vector from being dereferenced unless drawing succeeded, which includes
  // GetVector having returned a usable result. A frame that cannot be drawn counts as not hit.
  return DrawFrameShape(Frame, Surface) && Surface->Vector->HitTest(X, Y, 0) != 0;
}

}  // namespace graphics
