#pragma once
// The drawing primitives' module functions and records: frame descriptors and their
// rounded outlines, the border and classic frame painters, radial lights and the colour
// functions. The surface methods (engine attachment, gradient tables, rings, outlines and
// the software lines, discs, sectors and glows) are declared with TDIB in DIBmp.h.
#include <cstdint>

#include "graphics/DIBmp.h"
#include "signal/VectorEngine.h"

namespace windows {
class TDispMetrics;
}
namespace vcl {
class TCanvas;
}

namespace graphics {

// VCL colours are 0x00BBGGRR (an alpha byte may sit on top); pixel words 0xAARRGGBB.
using TColor = uint32_t;
// A framework colour value (a signed word) as the drawing functions take it.
constexpr TColor ColorOf(int32_t C) { return static_cast<TColor>(C); }

enum TBtnCornerStyle : uint8_t {
  BC_Square,
  BC_Rounded_Light,
  BC_Rounded_Medium,
  BC_Rounded_Full,
  BC_Rounded_Full_MoreRoom,
  BC_Rounded_Full_H,
  BC_Rounded_Full_V,
  BC_Rounded_Rel_Light,
  BC_Balloon_Light,
  BC_Balloon_Medium,
  BC_Balloon_Full,
  BC_CRT,
  BC_Pad_Soft,
  BC_Pad_Light,
  BC_Pad_Medium,
  BC_Pad_Full,
  BC_Pad_Cut,
  BC_Bulge_H,
  BC_Bulge_V,
  BC_Drop_H,
  BC_Drop_V,
  BC_Bean,
  BC_Bean_H,
  BC_Bean_V,
  BC_Bean_Alt_H,
  BC_Cushion_Light_H,
  BC_Cushion_Medium_H,
  BC_Drop_In_H,
  BC_Arrow_In_H,
  BC_Arrow_In_V,
  BC_Arrow_Out_H,
  BC_Arrow_Out_V,
  BC_Skew_H,
  BC_Skew_V,
  BC_AltSkew_H,
  BC_AltSkew_V,
  BC_SharpSkew_H,
  BC_SharpSkew_V,
  BC_Count
};
extern const char* const CornerStyleNames[BC_Count];

enum TBtnFrameStyle : uint8_t {
  FS_Bitmap,
  FS_Transparent,
  FS_Gol3D,
  FS_Gol3D2,
  FS_GolFlat,
  FS_GolFlat2,
  FS_GolGradient,
  FS_Raised,
  FS_Engraved,
  FS_Plain,
  FS_FlatBorder,
  FS_Glass,
  FS_Glass2,
  FS_GolFlatOld,
  FS_VectorTransparent,
  FS_Sober,
  FS_SoberCombo,
  FS_SoberDarkBottom,
  FS_SoberFlat,
  FS_SoberLight,
  FS_SoberLightFill,
  FS_SoberGlass,
  FS_SoberPlain,
  FS_Pad,
  FS_TitleBar,
  FS_DigiWheel,
  FS_SoberSunken,
  FS_SoberOutline,
  FS_SoberOutlineColor,
  FS_SoberOutlineTransparent,
  FS_SoberOutlineSwitch,
  FS_SoberOutlineFill,
  FS_SoberPlainFadeIn,
  FS_Channel,
  FS_PanelTab,
  FS_DistinctArrow,
  FS_ColorBtn,
  FS_Pad2Color
};
constexpr int32_t FrameStyleCount = FS_Pad2Color + 1;
extern const char* const FrameStyleNames[FrameStyleCount];

enum TQuickBorderStyle : uint8_t {
  bsNone,
  bsUnknown,
  bsRaised,
  bsRounded,
  bsBlack,
  bsSingle,
  bsFlatSingle,
  bsOpaqueSingle,
  bsMiterSingle,
  bsOpaqueMiterSingle,
  bsColorSingle,
  bsColorMiterSingle,
  bsRoomSingle,
  bsDouble,
  bsFlatDouble,
  bsOpaqueDouble,
  bsMiterDouble,
  bsColorDouble,
  bsOutlineDouble,
  bsOpaqueDoubleAlt
};
constexpr int32_t BorderStyleCount = bsOpaqueDoubleAlt + 1;
extern const char* const BorderStyleNames[BorderStyleCount];

struct TBevelColors {
  TColor Face = 0;
  TColor Shadow = 0;
  TColor Highlight = 0;
  float Depth = 0;
};

// The request a button or scroll element hands to the frame painters.
struct TFrameDesc {
  TColor FillColor = 0;
  TColor BackColor = 0;
  TColor ExtraColor = 0;
  float Amount = 0;
  int32_t Reserved = 0;
  float Flash = 0;
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
  uint8_t CornerStyles[4] = {};  // top-left, top-right, bottom-right, bottom-left; all 255: no outline
  uint8_t Style = 0;
  uint16_t Border = 0;
  const windows::TDispMetrics* Metrics = nullptr;
};

// Corners 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left.
struct TShapeOutline {
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
  float RadiusX[4] = {};
  float RadiusY[4] = {};
  float Curvature[4] = {1, 1, 1, 1};
  uint8_t Kind[4] = {};  // 0 straight, 1 quarter ellipse, 2..13 two-segment curves
};

// Segments shorter than this on both axes never reach the engine.
constexpr float OutlineEpsilon = 1.52587890625e-05f;

// The engine factory of the signal library, looked up when the bitmap module starts;
// null without the library.
extern agg::AggCreateInstance_fn VectorFactory;
void FindVectorFactory();

// False when the descriptor has no outline (all four corner bytes 255).
bool ResolveFrameShape(const TFrameDesc& Frame, TShapeOutline& Outline);
// The outline as the surface engine's current path; false when there is none to draw with.
bool DrawFrameShape(const TFrameDesc& Frame, TDIB* Surface);
bool FrameHitTest(const TFrameDesc& Frame, TDIB* Surface, float X, float Y);

// The button frame painter. Vector styles (FS_Sober .. FS_Pad2Color) are drawn through the
// engine, the classic ones (FS_Gol3D .. FS_GolFlatOld) through DrawClassicFrame; the result
// is the frame's inner rectangle, the area inside its border where a button puts its content
// (the frame rectangle itself when nothing is drawn). Some styles cast a shadow up to
// FrameShadowMargin pixels below the frame rectangle; nothing else leaves it.
TFloatRect PaintFrame(const TFrameDesc& Frame, TDIB* Surface);
// The inner rectangle PaintFrame returns, without painting.
TFloatRect FrameInnerRect(const TFrameDesc& Frame);
float FrameShadowMargin(const TFrameDesc& Frame);

enum TFrameSide : uint8_t { sdLeft, sdTop, sdRight, sdBottom };
// Where along one side the inner area meets a straight stretch of the frame's edge: the start
// (a y for the left and right sides, an x for the top and bottom) and the length. A side that
// is curved all along gives its middle and length 0.
struct TFrameExtent {
  float Start = 0, Length = 0;
};
TFrameExtent FrameInnerExtent(const TFrameDesc& Frame, TFrameSide Side);

// The colours a button hands the painter, from its own: Frame's Style and Amount are set
// already; Color, the caption colour, ExtraColor and the parent's background colour are VCL
// colours; Down is the button's state.
void SetFrameColors(TFrameDesc& Frame, TColor Color, TColor CaptionColor, TColor ExtraColor, TColor ParentColor,
                    bool Down);

// Dither offsets of the radial lights, in 1/64 steps.
extern const uint8_t DitherTable[16];
// Multiplies the pixels of Rect (clipped by the caller) by a radial light; see TDIB.
void Spotlight(TDIB* Surface, const TRect& Rect, uint32_t Color, float CX, float CY, float Radius, float Aspect,
               float Lightness);

void DrawBorder(TQuickBorderStyle Style, TDIB* Target, const TRect& Rect, const TBevelColors& Bevel);
// The same lines through a framework canvas's device context.
void DrawBorder(TQuickBorderStyle Style, vcl::TCanvas* Target, const TRect& Rect, const TBevelColors& Bevel);
// Frame styles 2 to 13; others draw nothing. BorderSize is the width of FS_FlatBorder's lines
// (the metrics' BorderSize).
void DrawClassicFrame(TBtnFrameStyle Style, TDIB* Surface, const TRect& Rect, const TBevelColors& Bevel, bool Down,
                      int32_t BorderSize = 1);

// Colour functions.
uint32_t ColorToPixel(TColor C);
uint32_t ColorToOpaquePixel(TColor C);
uint32_t Brighten(uint32_t C, int32_t N);
uint32_t ScaleColor(uint32_t C, int32_t F);
uint32_t MixColors(uint32_t A, uint32_t B, int32_t W);
TBevelColors BevelColors(TColor Face, float D);
TColor BevelBrighten(const TBevelColors& Bevel, float K);
struct THSL {
  float H = 0, S = 0, L = 0;
};
THSL ColorToHSL(TColor C);
TColor HSLToColor(float H, float S, float L);
int32_t MulDiv(int32_t A, int32_t B, int32_t C);
// Luma as the bevels weigh it: (19595 R + 38470 G + 7471 B) / 65536.
int32_t Luma(TColor C);

}  // namespace graphics
