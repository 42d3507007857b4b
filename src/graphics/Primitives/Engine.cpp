// The surface's vector engine: creation, attachment, origin and clip, gradient tables,
// rings and frame outlines.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "graphics/DIBmp.h"
#include "graphics/Primitives.h"
#include "os/Library.h"
#include "platform/DSP_IPP.h"
#include "windows/QuickDispMetrics.h"

namespace graphics {

// Connects a surface to a vector engine that is created on first use and draws straight into the
// surface's pixels. FindVectorFactory has to run first; without a factory GetVector gives null and
// the drawing methods here do nothing. Attaching hands over the pixels, then the clip, then the
// origin. The rest fills the engine's gradient tables or builds its current path, which
// BuildOutline leaves for the caller to draw.
agg::AggCreateInstance_fn VectorFactory = nullptr;

void FindVectorFactory() {
  const os::HMODULE library = platform::SignalLibraryHandle();
  VectorFactory = library
                      ? platform::SlotCast<agg::AggCreateInstance_fn>(os::GetProcAddress(library, "AggCreateInstance"))
                      : nullptr;
}

agg::TVectorEngine* TDIB::GetVector() {
  // The engine is about to write the pixels: a shared image gets a copy of its own first.
  BeginWrite();
  if (Vector || !VectorFactory) return Vector;
  Vector = VectorFactory();
  if (!Vector) return nullptr;
  // Coarser curves where pixels are small.
  const windows::TDispMetrics* metrics = Metrics ? Metrics : windows::MainMetrics;
  const int32_t truePPI = metrics ? metrics->TruePPI : 96;
  const double product = truePPI * 2.0 / 3.0;
  if (product > 96) Vector->SetApproximationScale(192 / product);
  ReattachVector();
  return Vector;
}

// Clearing the pointer makes a second call harmless and lets GetVector create a new engine later.
void TDIB::ReleaseVector() {
  if (!Vector) return;
  Vector->Release();
  Vector = nullptr;
}

void TDIB::ReattachVector() {
  if (!Vector) return;
  // The engine gets pixels only from an uncompressed 32-bit image; for others it is attached to a
  // null buffer.
  const bool drawable = BitCount == 32 && Image->Bits && !Image->Compressed;
  Vector->Attach(drawable ? Image->Bits : nullptr, Width, Height, WidthBytes);
  SyncVectorClip();
  ApplyOrigin();
}

void TDIB::SyncVectorClip() {
  if (!Vector) return;
  // ClipRect is relative to the origin while the engine clips in buffer coordinates: a left edge
  // of 5 with OriginX 10 becomes 15.
  Vector->ClipBox(ClipRect.Left + OriginX, ClipRect.Top + OriginY, ClipRect.Right + OriginX, ClipRect.Bottom + OriginY);
}

void TDIB::ApplyOrigin() {
  if (!Vector) return;
  // The reset also drops what RotateAround and ScaleAround have added, so this call is the way
  // back to the plain origin.
  Vector->ResetTransform();
  Vector->Translate(OriginX, OriginY);
}

void TDIB::RotateAround(double CX, double CY, double Angle, double DX, double DY) {
  if (!GetVector()) return;
  // The pivot moves to zero, the turn happens there, and the last step moves it back with DX, DY
  // added. The origin is part of the pivot because the transform already contains it. Repeated
  // calls accumulate.
  Vector->Translate(-(OriginX + CX), -(OriginY + CY));
  Vector->Rotate(Angle);
  Vector->Translate(OriginX + CX + DX, OriginY + CY + DY);
}

void TDIB::ScaleAround(double CX, double CY, double SX, double SY, double DX, double DY) {
  if (!GetVector()) return;
  // Same order as in RotateAround: with origin 0, CX 100 and SX 2, a point at x 110 lands on 120.
  Vector->Translate(-(OriginX + CX), -(OriginY + CY));
  Vector->Scale(SX, SY);
  Vector->Translate(OriginX + CX + DX, OriginY + CY + DY);
}

// ---- gradient tables

namespace {

struct TColorF {
  float C[4];  // B, G, R, A, each byte × 128
};

TColorF Expand(uint32_t Color) {
  TColorF f;
  for (int c = 0; c < 4; ++c) f.C[c] = static_cast<float>((Color >> (8 * c)) & 0xFF) * 128.0f;
  return f;
}

// The upper limit 32640 is 255 × 128, a full byte in table units; halfway between bytes 0 and 255
// the entry is 16320.
agg::TGradientEntry Entry(const TColorF& A, const TColorF& B, float T) {
  uint16_t v[4];
  for (int c = 0; c < 4; ++c)
    v[c] = static_cast<uint16_t>(std::lrint(std::clamp(A.C[c] + (B.C[c] - A.C[c]) * T, 0.0f, 32640.0f)));
  return {v[0], v[1], v[2], v[3]};
}

// Position i of Count along a table run, with the flags and the curve applied.
float Position(int32_t I, int32_t Count, float Curve, uint32_t Flags) {
  float t = Count > 1 ? static_cast<float>(I) / static_cast<float>(Count - 1) : 0.0f;
  // Mirroring folds the run so that it reaches B in the middle and returns to A: 0.25 becomes 0.5,
  // and 0.5 becomes 1. Reversing comes after the fold, so both flags together put A in the middle.
  if (Flags & GF_Mirror) t = 1 - std::fabs(2 * t - 1);
  if (Flags & GF_Reverse) t = 1 - t;
  // The exponent is 2 to the power of Curve: 1 squares t, so 0.5 becomes 0.25, and -1 takes the
  // square root.
  return Curve == 0 ? t : std::pow(t, std::exp2(Curve));
}

void FillRun(agg::TGradientEntry* Table, int32_t First, int32_t Count, uint32_t A, uint32_t B, float Curve,
             uint32_t Flags) {
  const TColorF a = Expand(A), b = Expand(B);
  for (int32_t i = 0; i < Count; ++i) Table[First + i] = Entry(a, b, Position(i, Count, Curve, Flags));
}

// Whole tables of the last two-colour runs of the thread: the same shades each frame (a
// knob's gear and cap) are copied instead of computed again.
struct TKeptRun {
  uint32_t A = 0, B = 0, Flags = 0;
  float Curve = 0;
  bool Used = false;
  agg::TGradientEntry Entries[agg::GradientTableSize];
};

const agg::TGradientEntry* KeptRun(uint32_t A, uint32_t B, float Curve, uint32_t Flags) {
  thread_local TKeptRun runs[16];
  thread_local size_t next = 0;
  for (const TKeptRun& r : runs)
    if (r.Used && r.A == A && r.B == B && r.Curve == Curve && r.Flags == Flags) return r.Entries;
  TKeptRun& r = runs[next];
  next = (next + 1) % std::size(runs);
  r = {A, B, Flags, Curve, true, {}};
  FillRun(r.Entries, 0, agg::GradientTableSize, A, B, Curve, Flags);
  return r.Entries;
}

}  // namespace

void TDIB::SetGradient2(uint32_t ColorA, uint32_t ColorB, float Curve, uint32_t Flags, int32_t Table) {
  agg::TGradientEntry* table = GetVector() ? Vector->GradientTable(Table) : nullptr;
  if (!table) return;
  const agg::TGradientEntry* run = KeptRun(ColorA, ColorB, Curve, Flags);
  std::copy(run, run + agg::GradientTableSize, table);
}

void TDIB::SetGradient3(uint32_t ColorA, uint32_t ColorB, uint32_t ColorC, int32_t Split, float CurveA, float CurveB,
                        uint32_t Flags, int32_t Table) {
  agg::TGradientEntry* table = GetVector() ? Vector->GradientTable(Table) : nullptr;
  if (!table) return;
  // Clamping keeps both runs inside the table; a split at either end leaves one of them empty.
  const int32_t split = std::clamp(Split, 0, agg::GradientTableSize);
  // The first run ends just short of B, which starts the second.
  const TColorF a = Expand(ColorA), b = Expand(ColorB);
  // Counting split + 1 positions leaves the last one out: a split of 4 gives 0, 0.25, 0.5 and
  // 0.75. GF_Reverse turns each run round in its own place, and GF_Mirror is ignored.
  for (int32_t i = 0; i < split; ++i) {
    const float t = Position(i, split + 1, CurveA, Flags & ~GF_Mirror);
    table[i] = Entry(a, b, t);
  }
  FillRun(table, split, agg::GradientTableSize - split, ColorB, ColorC, CurveB, Flags & ~GF_Mirror);
}

void TDIB::SetGradientShade(uint32_t Color, uint32_t Flags, int32_t StartOffset, int32_t EndOffset, float Curve,
                            int32_t Table) {
  // Brighten leaves the top byte alone, so both ends keep the alpha of Color.
  SetGradient2(Brighten(Color, StartOffset), Brighten(Color, EndOffset), Curve, Flags, Table);
}

// ---- rings and outlines

void TDIB::DrawRing(double CX, double CY, double Radius, double AWidth) {
  if (!GetVector()) return;
  Vector->ResetPath();
  Vector->AddEllipse(CX, CY, Radius + AWidth, Radius + AWidth, 1);
  // The hole is slightly smaller than the disc drawn next, so the two overlap and no seam shows
  // between their smoothed edges.
  Vector->AddEllipse(CX, CY, Radius - 0.70710678118, Radius - 0.70710678118, 0);
  Vector->DrawPath(agg::dpFillWithLineColor);
  // Without this reset the disc would be added to the ring's path.
  Vector->ResetPath();
  Vector->AddEllipse(CX, CY, Radius, Radius, 1);
  Vector->DrawPath(agg::dpFill);
}

namespace {

// Factor rows of the two-segment corners, kinds 2 to 13.
constexpr float CornerFactors[12][6] = {
    {1, 0.5f, 0, 0, 1, 0.5f}, {0.5f, 1, 0, 0, 0.5f, 1}, {0, 1, 0, -1, 0, 1},      {1, 0, -1, 0, 1, 0},
    {0, 0, 1, -1, 0, 0},      {0, 0, -1, 1, 0, 0},      {1, 0.5f, 0, 0, 1, 0.5f}, {0.5f, 1, 0, 0, 0.5f, 1},
    {1, 0, 0, 0, 1, 0},       {0, 1, 0, 0, 0, 1},       {1, 1, 0, 0, 1, 1},       {1, 1, 0, 0, 0, 0},
};

struct TPointF {
  float X, Y;
};

// A corner in its own frame: a from the corner along the horizontal edge, b along the
// vertical one, from S = (0, ry) to E = (rx, 0). Lines have no controls.
struct TSegment {
  bool Curve;
  TPointF C1, C2, End;
};

int BuildCorner(float RX, float RY, float C, uint8_t Kind, TSegment (&Out)[2]) {
  const TPointF e{RX, 0};
  if (Kind == 1) {
    // At C 1 this is the usual cubic approximation of a quarter ellipse: radii of 10 put the
    // controls about 4.48 from the corner. A smaller C pulls the curve towards the corner point.
    const float q = C * 0.4477152501692064f;
    Out[0] = {true, {0, RY * q}, {RX * q, 0}, e};
    return 1;
  }
  if (Kind >= 2 && Kind <= 13) {
    const float* f = CornerFactors[Kind - 2];
    // The shorter radius sets the scale on both axes, so a long corner keeps the shape of its
    // bend.
    const float s = std::min(std::fabs(RX), std::fabs(RY)) * C;
    const float a = RX - s * f[0], b = RY - s * f[1], c = -s * f[2], d = -s * f[3], ex = RX - s * f[4],
                fy = RY - s * f[5];
    // The joint is the midpoint between this segment's second control and the next one's first,
    // which keeps the tangent continuous there.
    Out[0] = {true, {c, fy}, {c, b}, {(c + a) / 2, (d + b) / 2}};
    Out[1] = {true, {a, d}, {ex, d}, e};
    return 2;
  }
  // Kind 0 and kinds above 13 cut the corner with a straight line; with zero radii it has no
  // length and the writer drops it.
  Out[0] = {false, {}, {}, e};
  return 1;
}

class TOutlineWriter {
 public:
  TOutlineWriter(agg::TVectorEngine* Engine, float X, float Y) : FEngine(Engine), FLast{X, Y} {
    FEngine->ResetPath();
    FEngine->MoveTo(X, Y);
  }
  void Line(TPointF P) {
    if (Skip(P)) return;
    FEngine->LineTo(P.X, P.Y);
    FLast = P;
  }
  void Curve(TPointF C1, TPointF C2, TPointF P) {
    if (Skip(P)) return;
    FEngine->CubicCurveTo(C1.X, C1.Y, C2.X, C2.Y, P.X, P.Y);
    FLast = P;
  }
  void Close() { FEngine->ClosePolygon(); }

 private:
  // The distance is measured from the last point written, so skipped steps add up until one is
  // long enough. A curve is judged by its end point alone.
  bool Skip(TPointF P) const {
    return std::fabs(P.X - FLast.X) <= OutlineEpsilon && std::fabs(P.Y - FLast.Y) <= OutlineEpsilon;
  }
  agg::TVectorEngine* FEngine;
  TPointF FLast;
};

// Corner i of the outline: its point, the directions into the shape, and whether the
// path runs through it from the vertical edge to the horizontal one (as built) or back.
struct TCornerFrame {
  TPointF P;
  float UX, UY;
  bool Forward;
};

// Going round from the left edge over the top, the path enters corners 0 and 2 on a vertical edge
// and corners 1 and 3 on a horizontal one, hence the alternating direction.
TCornerFrame CornerFrame(const TShapeOutline& O, int I) {
  switch (I) {
    case 0: return {{O.Left, O.Top}, 1, 1, true};
    case 1: return {{O.Right, O.Top}, -1, 1, false};
    case 2: return {{O.Right, O.Bottom}, -1, -1, true};
    default: return {{O.Left, O.Bottom}, 1, -1, false};
  }
}

void WriteCorner(TOutlineWriter& W, const TShapeOutline& O, int I) {
  const TCornerFrame f = CornerFrame(O, I);
  auto at = [&f](TPointF L) { return TPointF{f.P.X + f.UX * L.X, f.P.Y + f.UY * L.Y}; };
  TSegment segs[2];
  const int n = BuildCorner(O.RadiusX[I], O.RadiusY[I], O.Curvature[I], O.Kind[I], segs);
  if (f.Forward) {
    for (int k = 0; k < n; ++k)
      if (segs[k].Curve)
        W.Curve(at(segs[k].C1), at(segs[k].C2), at(segs[k].End));
      else
        W.Line(at(segs[k].End));
    return;
  }
  // Backwards: each segment ends where the one before it started.
  const TPointF start{0, O.RadiusY[I]};
  for (int k = n - 1; k >= 0; --k) {
    const TPointF end = k > 0 ? segs[k - 1].End : start;
    // A cubic run backwards has the same shape once its two controls change places.
    if (segs[k].Curve)
      W.Curve(at(segs[k].C2), at(segs[k].C1), at(end));
    else
      W.Line(at(end));
  }
}

}  // namespace

void TDIB::BuildOutline(const TShapeOutline& O) {
  if (!GetVector()) return;
  // The path starts on the left edge where corner 0 begins. Where two radii use up a whole side,
  // the line between them has no length and is skipped.
  TOutlineWriter w(Vector, O.Left, O.Top + O.RadiusY[0]);
  WriteCorner(w, O, 0);
  w.Line({O.Right - O.RadiusX[1], O.Top});
  WriteCorner(w, O, 1);
  w.Line({O.Right, O.Bottom - O.RadiusY[2]});
  WriteCorner(w, O, 2);
  w.Line({O.Left + O.RadiusX[3], O.Bottom});
  WriteCorner(w, O, 3);
  // Closing draws the left edge from the end of corner 3 back to the start.
  w.Close();
}

}  // namespace graphics
