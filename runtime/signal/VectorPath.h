#pragma once
// The engine's path: commands in user coordinates, replayed into a cairo context under
// whatever transform the context holds.
#include <cairo.h>

#include <cstdint>
#include <vector>

namespace agg {

class TPath {
 public:
  void Clear();
  bool Empty() const { return FCommands.empty(); }
  double CurrentY() const { return FY; }

  void MoveTo(double X, double Y);
  void LineTo(double X, double Y);
  void CurveTo(double X1, double Y1, double X2, double Y2, double X, double Y);
  void QuadTo(double X1, double Y1, double X, double Y);
  // An elliptical arc from the current point to (X, Y), with the flags of SVG paths.
  void ArcTo(double RX, double RY, double Angle, bool LargeArc, bool Sweep, double X, double Y);
  // An arc of the ellipse round (CX, CY) from Start through Sweep radians, in the
  // mathematical sense (counter-clockwise on screen for a positive sweep).
  void AddArc(double CX, double CY, double RX, double RY, double Start, double Sweep);
  // A closed ellipse: direction 0 clockwise on screen, 1 counter-clockwise.
  void AddEllipse(double CX, double CY, double RX, double RY, int32_t Direction);
  void AddRectangle(double X1, double Y1, double X2, double Y2);
  void AddRoundedRect(double X1, double Y1, double X2, double Y2, double Radius);
  void Close();

  void Replay(cairo_t* C) const;
  // The same commands with the same values, bit for bit.
  bool SameAs(const TPath& Other) const;

 private:
  enum TKind : uint8_t { pcMove, pcLine, pcCurve, pcArc, pcClose };
  struct TCommand {
    TKind Kind;
    // Move, line: x, y. Curve: x1, y1, x2, y2, x, y. Arc: cx, cy, sx, sy, rotation, a1, a2,
    // end x, end y (sx, sy the ellipse's scale, negative sy for mathematical angles).
    double V[9];
  };
  void Push(TKind Kind, std::initializer_list<double> Values);
  void PushArc(double CX, double CY, double SX, double SY, double Rotation, double A1, double A2);

  std::vector<TCommand> FCommands;
  double FX = 0, FY = 0;            // current point
  double FStartX = 0, FStartY = 0;  // of the sub-path
};

}  // namespace agg
