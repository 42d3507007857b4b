/*
 * Records drawing commands in user coordinates and plays them back into a cairo context. The
 * appending methods go through Push and keep a current point, which QuadTo and ArcTo read as their
 * start, so the order of calls matters. Arcs are stored as centre, scale, rotation and two angles.
 * Replay leaves the record unchanged, so one path can be drawn repeatedly.
 */
#include "signal/VectorPath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace agg {

namespace {
constexpr double kTwoPi = 2 * std::numbers::pi;
}

void TPath::Clear() {
  FCommands.clear();
  FX = FY = FStartX = FStartY = 0;
}

// Comparing whole arrays works because Push starts from a zeroed command, so the slots a kind does
// not use are equal. Being bitwise, it tells 0.0 from -0.0.
bool TPath::SameAs(const TPath& Other) const {
  return std::equal(
      FCommands.begin(), FCommands.end(), Other.FCommands.begin(), Other.FCommands.end(),
      [](const TCommand& A, const TCommand& B) { return A.Kind == B.Kind && std::memcmp(A.V, B.V, sizeof A.V) == 0; });
}

void TPath::Push(TKind Kind, std::initializer_list<double> Values) {
  TCommand& c = FCommands.emplace_back();
  c.Kind = Kind;
  std::copy(Values.begin(), Values.end(), c.V);
}

void TPath::MoveTo(double X, double Y) {
  Push(pcMove, {X, Y});
  FX = FStartX = X;
  FY = FStartY = Y;
}

void TPath::LineTo(double X, double Y) {
  Push(pcLine, {X, Y});
  FX = X;
  FY = Y;
}

void TPath::CurveTo(double X1, double Y1, double X2, double Y2, double X, double Y) {
  Push(pcCurve, {X1, Y1, X2, Y2, X, Y});
  FX = X;
  FY = Y;
}

// Raises the quadratic to an equal cubic, each control point two thirds of the way from an end to
// (X1, Y1). From (0, 0) with control (3, 3) to (6, 0) the controls are (2, 2) and (4, 2).
void TPath::QuadTo(double X1, double Y1, double X, double Y) {
  constexpr double k = 2.0 / 3.0;
  CurveTo(FX + k * (X1 - FX), FY + k * (Y1 - FY), X + k * (X1 - X), Y + k * (Y1 - Y), X, Y);
}

void TPath::PushArc(double CX, double CY, double SX, double SY, double Rotation, double A1, double A2) {
  const double c = std::cos(Rotation), s = std::sin(Rotation);
  const double ex = SX * std::cos(A2), ey = SY * std::sin(A2);
  const double x = CX + c * ex - s * ey, y = CY + s * ex + c * ey;
  Push(pcArc, {CX, CY, SX, SY, Rotation, A1, A2, x, y});
  FX = x;
  FY = y;
}

void TPath::ArcTo(double RX, double RY, double Angle, bool LargeArc, bool Sweep, double X, double Y) {
  const double x1 = FX, y1 = FY;
  if (x1 == X && y1 == Y) return;
  RX = std::fabs(RX);
  RY = std::fabs(RY);
  if (RX == 0 || RY == 0 || !std::isfinite(RX) || !std::isfinite(RY)) {
    LineTo(X, Y);
    return;
  }
  const double c = std::cos(Angle), s = std::sin(Angle);
  const double dx = (x1 - X) / 2, dy = (y1 - Y) / 2;
  const double xp = c * dx + s * dy, yp = -s * dx + c * dy;
  // Above 1 the radii are too small to span both points. From (0, 0) to (10, 0) with radii 3,
  // lambda is 25/9 and both radii grow to 5.
  const double lambda = xp * xp / (RX * RX) + yp * yp / (RY * RY);
  if (lambda > 1) {
    RX *= std::sqrt(lambda);
    RY *= std::sqrt(lambda);
  }
  const double num = RX * RX * RY * RY - RX * RX * yp * yp - RY * RY * xp * xp;
  const double den = RX * RX * yp * yp + RY * RY * xp * xp;
  // Rounding can leave num just below zero after that scaling; the clamp keeps the root real.
  double k = std::sqrt(std::max(0.0, num / den));
  // Two ellipses of this size pass through both points; the sign picks the centre that fits the
  // flags.
  if (LargeArc == Sweep) k = -k;
  const double cxp = k * RX * yp / RY, cyp = -k * RY * xp / RX;
  const double cx = c * cxp - s * cyp + (x1 + X) / 2, cy = s * cxp + c * cyp + (y1 + Y) / 2;
  const double a1 = std::atan2((yp - cyp) / RY, (xp - cxp) / RX);
  double da = std::atan2((-yp - cyp) / RY, (-xp - cxp) / RX) - a1;
  if (!Sweep && da > 0) da -= kTwoPi;
  if (Sweep && da < 0) da += kTwoPi;
  PushArc(cx, cy, RX, RY, Angle, a1, a1 + da);
  // The end is the point given, not its rounded recomputation.
  FCommands.back().V[7] = FX = X;
  FCommands.back().V[8] = FY = Y;
}

void TPath::AddArc(double CX, double CY, double RX, double RY, double Start, double Sweep) {
  // The negative Y scale turns angles counter-clockwise although y grows downwards: a quarter turn
  // from 0 ends at (CX, CY - RY).
  PushArc(CX, CY, RX, -RY, 0, Start, Start + Sweep);
}

void TPath::AddEllipse(double CX, double CY, double RX, double RY, int32_t Direction) {
  MoveTo(CX + RX, CY);
  PushArc(CX, CY, RX, RY, 0, 0, Direction == 0 ? kTwoPi : -kTwoPi);
  Close();
}

void TPath::AddRectangle(double X1, double Y1, double X2, double Y2) {
  MoveTo(X1, Y1);
  LineTo(X2, Y1);
  LineTo(X2, Y2);
  LineTo(X1, Y2);
  Close();
}

void TPath::AddRoundedRect(double X1, double Y1, double X2, double Y2, double Radius) {
  if (X1 > X2) std::swap(X1, X2);
  if (Y1 > Y2) std::swap(Y1, Y2);
  // A 100 by 20 rectangle with radius 50 gets radius 10; a negative radius becomes 0 and gives
  // plain corners.
  const double r = std::clamp(Radius, 0.0, std::min(X2 - X1, Y2 - Y1) / 2);
  if (r <= 0) {
    AddRectangle(X1, Y1, X2, Y2);
    return;
  }
  constexpr double q = std::numbers::pi / 2;
  MoveTo(X1 + r, Y1);
  LineTo(X2 - r, Y1);
  PushArc(X2 - r, Y1 + r, r, r, 0, -q, 0);
  LineTo(X2, Y2 - r);
  PushArc(X2 - r, Y2 - r, r, r, 0, 0, q);
  LineTo(X1 + r, Y2);
  PushArc(X1 + r, Y2 - r, r, r, 0, q, 2 * q);
  LineTo(X1, Y1 + r);
  PushArc(X1 + r, Y1 + r, r, r, 0, 2 * q, 3 * q);
  Close();
}

void TPath::Close() {
  Push(pcClose, {});
  FX = FStartX;
  FY = FStartY;
}

void TPath::Replay(cairo_t* C) const {
  cairo_new_path(C);
  for (const TCommand& c : FCommands) {
    const double* v = c.V;
    switch (c.Kind) {
      case pcMove: cairo_move_to(C, v[0], v[1]); break;
      case pcLine: cairo_line_to(C, v[0], v[1]); break;
      case pcCurve: cairo_curve_to(C, v[0], v[1], v[2], v[3], v[4], v[5]); break;
      case pcArc: {
        // A zero scale would make the matrix singular and put the context in an error state, so a
        // flat arc becomes a line to its end. The negated test catches NaN too.
        if (!(std::fabs(v[2]) > 1e-9 && std::fabs(v[3]) > 1e-9)) {
          cairo_line_to(C, v[7], v[8]);
          break;
        }
        cairo_matrix_t saved;
        cairo_get_matrix(C, &saved);
        cairo_translate(C, v[0], v[1]);
        cairo_rotate(C, v[4]);
        cairo_scale(C, v[2], v[3]);
        // cairo_arc raises a smaller end angle by full turns, so a decreasing range needs the
        // negative form.
        if (v[6] >= v[5])
          cairo_arc(C, 0, 0, 1, v[5], v[6]);
        else
          cairo_arc_negative(C, 0, 0, 1, v[5], v[6]);
        cairo_set_matrix(C, &saved);
        break;
      }
      case pcClose: cairo_close_path(C); break;
    }
  }
}

}  // namespace agg
