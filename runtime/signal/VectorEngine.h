#pragma once
// The vector engine the signal library creates through its export "AggCreateInstance":
// an anti-aliasing path renderer drawing straight into 32-bit premultiplied pixels
// (0xAARRGGBB words, rows top-down). The operations are virtual in this order, which
// is the order callers of the library rely on.
//
// Conventions:
// - Coordinates are doubles in pixel units; pixel (x, y) covers x..x+1, y..y+1 in
//   image coordinates after the engine's transform.
// - Colours are pixel words with straight (not premultiplied) alpha in the top byte.
// - LineCap: 0 butt, 1 square, 2 round. LineJoin: 0 miter, 1 miter (revert), 2 round, 3 bevel.
// - DrawPath: 0 fill, 1 stroke, 2 fill and stroke, 3 fill with the line colour. Fills use
//   the non-zero winding rule: an inner sub-path of the other direction cuts a hole.
// - AddEllipse direction: 0 clockwise on screen, 1 counter-clockwise.
// - Gradient tables: 256 entries of TGradientEntry (straight colour, each byte × 128).
// - Blend modes 0..28, see TVectorEngine::SetBlendMode and VectorBlend.cpp.
#include <cstdint>

#include "signal/IppDefs.h"

namespace agg {

struct TGradientEntry {
  uint16_t B, G, R, A;  // each channel byte × 128 (0 .. 32640)
};
static_assert(sizeof(TGradientEntry) == 8);

constexpr int32_t GradientTableCount = 4;
constexpr int32_t GradientTableSize = 256;

// Blend modes by number (SetBlendMode), with the cairo operator each maps onto. What
// cairo applies beyond the shape (clear, source, the in and out forms, destination-atop)
// and the four without an operator are combined on a copy and brought in through the
// shape's coverage, so no mode touches pixels outside the shape.
enum TBlendMode : int32_t {
  bmClear,            // 0 CLEAR
  bmSource,           // 1 SOURCE
  bmDestination,      // 2 DEST
  bmSourceOver,       // 3 OVER
  bmDestinationOver,  // 4 DEST_OVER
  bmSourceIn,         // 5 IN
  bmDestinationIn,    // 6 DEST_IN
  bmSourceOut,        // 7 OUT
  bmDestinationOut,   // 8 DEST_OUT
  bmSourceAtop,       // 9 ATOP
  bmDestinationAtop,  // 10 DEST_ATOP
  bmXor,              // 11 XOR
  bmPlus,             // 12 ADD
  bmMinus,            // 13 by hand: d − s
  bmMultiply,         // 14 MULTIPLY
  bmScreen,           // 15 SCREEN
  bmOverlay,          // 16 OVERLAY
  bmDarken,           // 17 DARKEN
  bmLighten,          // 18 LIGHTEN
  bmColorDodge,       // 19 COLOR_DODGE
  bmColorBurn,        // 20 COLOR_BURN
  bmHardLight,        // 21 HARD_LIGHT
  bmSoftLight,        // 22 SOFT_LIGHT
  bmDifference,       // 23 DIFFERENCE
  bmExclusion,        // 24 EXCLUSION
  bmContrast,         // 25 by hand: d pushed from its mid grey by sa
  bmInvert,           // 26 by hand: d inverted by sa
  bmInvertRGB,        // 27 by hand: d inverted by s
  bmNormal,           // 28 OVER; the mode the knobs return to
  bmCount
};
static_assert(bmOverlay == 16 && bmNormal == 28);

// clang-format off
constexpr const char* BlendModeNames[bmCount] = {
    "clear",          "source",      "destination",     "source-over", "destination-over", "source-in",
    "destination-in", "source-out",  "destination-out", "source-atop", "destination-atop", "xor",
    "plus",           "minus",       "multiply",        "screen",      "overlay",          "darken",
    "lighten",        "color-dodge", "color-burn",      "hard-light",  "soft-light",       "difference",
    "exclusion",      "contrast",    "invert",          "invert-rgb",  "normal"};
// clang-format on

enum TDrawPathMode : int32_t { dpFill = 0, dpStroke = 1, dpFillAndStroke = 2, dpFillWithLineColor = 3 };

class TVectorEngine {
 public:
  virtual void Release() = 0;
  // Null, misaligned or oversized pixels leave the engine drawing nothing (said on the
  // debug output) until the next Attach.
  virtual void Attach(void* Bits, int32_t Width, int32_t Height, int32_t Stride) = 0;
  virtual void SetBlendMode(int32_t Mode) = 0;
  virtual void FillColor(uint32_t Color) = 0;
  virtual void NoFill() = 0;
  virtual void LineColor(uint32_t Color) = 0;
  virtual void NoLine() = 0;
  virtual void LineWidth(double Width) = 0;
  virtual void LineCap(int32_t Cap) = 0;
  virtual void LineJoin(int32_t Join) = 0;
  virtual void ResetTransform() = 0;
  virtual void Rotate(double Angle) = 0;
  virtual void Scale(double SX, double SY) = 0;
  virtual void Translate(double DX, double DY) = 0;
  // These draw at once and leave the current path alone.
  virtual void Line(double X1, double Y1, double X2, double Y2) = 0;
  virtual void Rectangle(double X1, double Y1, double X2, double Y2) = 0;
  virtual void RoundedRect(double X1, double Y1, double X2, double Y2, double Radius) = 0;
  virtual void Ellipse(double CX, double CY, double RX, double RY) = 0;
  virtual void Arc(double CX, double CY, double RX, double RY, double Start, double Sweep) = 0;
  // The current path.
  virtual void ResetPath() = 0;
  virtual void MoveTo(double X, double Y) = 0;
  virtual void LineTo(double X, double Y) = 0;
  virtual void HorLineTo(double X) = 0;
  virtual void ArcTo(double RX, double RY, double Angle, int32_t LargeArc, int32_t Sweep, double X, double Y) = 0;
  virtual void QuadricCurveTo(double X1, double Y1, double X, double Y) = 0;
  virtual void CubicCurveTo(double X1, double Y1, double X2, double Y2, double X, double Y) = 0;
  virtual void AddEllipse(double CX, double CY, double RX, double RY, int32_t Direction) = 0;
  virtual void ClosePolygon() = 0;
  virtual void DrawPath(int32_t Mode) = 0;
  // Null for a table number outside 0 .. GradientTableCount − 1.
  virtual TGradientEntry* GradientTable(int32_t Table) = 0;
  // Gradients take the table as it is when they are set; later fills use them.
  virtual void LinearGradient(double X1, double Y1, double X2, double Y2, int32_t Table) = 0;
  virtual void RadialGradient(double CX, double CY, double Radius, int32_t Table) = 0;
  // The gradient's focal point is (FX, FY).
  virtual void RadialGradientFocus(double CX, double CY, double Radius, double FX, double FY, int32_t Table) = 0;
  // Image coordinates, right and bottom exclusive; drawing stays inside.
  virtual void ClipBox(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) = 0;
  virtual int32_t HitTest(double X, double Y, int32_t Reserved) = 0;
  // Curves are flattened to within 0.1 / Scale pixels.
  virtual void SetApproximationScale(double Scale) = 0;
  // Moves what is drawn by (DX, DY) pixels, after the transform.
  virtual void ShadowOffset(double DX, double DY) = 0;
  // Queries beyond the callers' interface, for tests and tools.
  virtual double ApproximationScale() = 0;
  virtual bool CanDraw() = 0;

 protected:
  ~TVectorEngine() = default;
};

using AggCreateInstance_fn = TVectorEngine*(IPP_STDCALL*)();

}  // namespace agg

// The library's factory (programs that link the library directly call it).
extern "C" __attribute__((visibility("default"))) agg::TVectorEngine* IPP_STDCALL AggCreateInstance();
