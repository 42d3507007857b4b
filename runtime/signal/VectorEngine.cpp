// The vector engine on cairo: paths are recorded in user coordinates and replayed under
// the transform when they are drawn, into a cairo image surface over the attached pixels.
#include "signal/VectorEngine.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "os/Debug.h"
#include "signal/VectorBlend.h"
#include "signal/VectorPath.h"

namespace agg {
namespace {

// Cairo objects are reference counted, so these deleters drop one reference, and an object lives
// on while something else still holds it.
struct TContextFree {
  void operator()(cairo_t* C) const { cairo_destroy(C); }
};
struct TSurfaceFree {
  void operator()(cairo_surface_t* S) const { cairo_surface_destroy(S); }
};
struct TPatternFree {
  void operator()(cairo_pattern_t* P) const { cairo_pattern_destroy(P); }
};
using TContext = std::unique_ptr<cairo_t, TContextFree>;
using TSurface = std::unique_ptr<cairo_surface_t, TSurfaceFree>;
using TPattern = std::unique_ptr<cairo_pattern_t, TPatternFree>;

// The largest surface side cairo's image surfaces accept.
constexpr int32_t kMaxSide = 32767;
// Tolerance() divides this by the approximation scale, so a scale of 2 flattens curves to within
// 0.05 of a pixel.
constexpr double kDefaultTolerance = 0.1;

// Components run from 0 to 1 and are not premultiplied, which is the form cairo_set_source_rgba
// takes.
struct TRGBA {
  double R = 0, G = 0, B = 0, A = 0;
};

// Alpha sits in the top byte, then red, green and blue: 0x80FF0000 gives R = 1, G = B = 0 and A =
// 128/255, about 0.5.
TRGBA FromPixel(uint32_t Color) {
  return {((Color >> 16) & 0xFF) / 255.0, ((Color >> 8) & 0xFF) / 255.0, (Color & 0xFF) / 255.0, (Color >> 24) / 255.0};
}

// Under a translation the shape's box in device pixels is its user box moved.
bool Translation(const cairo_matrix_t& M) { return M.xx == 1 && M.yy == 1 && M.xy == 0 && M.yx == 0; }

// Cairo puts a context into a lasting error state when it is given a singular matrix, so callers
// test here first. A NaN or infinite entry fails as well, and so does a scale of 1e-7 on both
// axes, whose determinant is 1e-14.
bool Invertible(const cairo_matrix_t& M) {
  const double det = M.xx * M.yy - M.xy * M.yx;
  return std::isfinite(det) && std::fabs(det) > 1e-12 && std::isfinite(M.x0) && std::isfinite(M.y0);
}

// A paint source: nothing, a colour, or a gradient locked to the transform it was set under.
struct TPaint {
  bool On = false;
  TRGBA Color;
  TPattern Gradient;
  cairo_matrix_t GradientMatrix{};

  // The gradient has to go, because SetSource prefers a gradient to the colour whenever one is
  // set.
  void SetColor(uint32_t C) {
    On = true;
    Color = FromPixel(C);
    Gradient.reset();
  }
  // The colour value stays behind, but Passes skips a paint that is not On.
  void Off() {
    On = false;
    Gradient.reset();
  }
};

// Drawing calls build a path and hand it to Render, which picks a direct or a masked route by
// blend mode. Paints, line settings, transform and path are kept between calls and survive a new
// Attach; the clip box does not. FSurface and FContext are either both set or both null.
class TCairoEngine final : public TVectorEngine {
 public:
  // FTransform has no initializer of its own, so it must be set here. The line starts opaque black
  // and the fill opaque white.
  TCairoEngine() {
    cairo_matrix_init_identity(&FTransform);
    FLine.SetColor(0xFF000000u);
    FFill.SetColor(0xFFFFFFFFu);
  }

  // The object must have come from new, as in AggCreateInstance, and must not be touched after
  // this call.
  void Release() override { delete this; }

  // The pixels are borrowed: the surface draws straight into Bits, so the memory must outlive the
  // attachment. The old context and surface are dropped first, so after a fault FContext is null,
  // CanDraw() is false and Render returns at once.
  void Attach(void* Bits, int32_t Width, int32_t Height, int32_t Stride) override {
    FContext.reset();
    FSurface.reset();
    const char* fault = AttachFault(Bits, Width, Height, Stride);
    if (!fault) {
      TSurface surface(cairo_image_surface_create_for_data(static_cast<unsigned char*>(Bits), CAIRO_FORMAT_ARGB32,
                                                           Width, Height, Stride));
      if (cairo_surface_status(surface.get()) == CAIRO_STATUS_SUCCESS) {
        FSurface = std::move(surface);
        FWidth = Width;
        FHeight = Height;
        // A clip box set for the previous pixels is discarded, and NewContext then applies this
        // one.
        FClip = {0, 0, Width, Height};
        NewContext();
        return;
      }
      fault = "the pixels are not accepted";
    }
    char text[160];
    std::snprintf(text, sizeof text, "Vector engine: %s (%p, %d x %d, stride %d); nothing is drawn", fault, Bits,
                  static_cast<int>(Width), static_cast<int>(Height), static_cast<int>(Stride));
    os::OutputDebugStringA(text);
  }

  void SetBlendMode(int32_t Mode) override { FBlend = Mode >= 0 && Mode < bmCount ? Mode : bmNormal; }
  void FillColor(uint32_t Color) override { FFill.SetColor(Color); }
  void NoFill() override { FFill.Off(); }
  void LineColor(uint32_t Color) override { FLine.SetColor(Color); }
  void NoLine() override { FLine.Off(); }
  // A width of 0, which also stands in for negative and NaN input, makes Passes leave out the
  // stroke altogether.
  void LineWidth(double Width) override { FLineWidth = std::isfinite(Width) && Width > 0 ? Width : 0; }
  void LineCap(int32_t Cap) override {
    FCap = Cap == 1 ? CAIRO_LINE_CAP_SQUARE : Cap == 2 ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT;
  }
  void LineJoin(int32_t Join) override {
    FJoin = Join == 2 ? CAIRO_LINE_JOIN_ROUND : Join == 3 ? CAIRO_LINE_JOIN_BEVEL : CAIRO_LINE_JOIN_MITER;
  }

  void ResetTransform() override { cairo_matrix_init_identity(&FTransform); }
  void Rotate(double Angle) override {
    Append([&](cairo_matrix_t& m) { cairo_matrix_init_rotate(&m, Angle); });
  }
  void Scale(double SX, double SY) override {
    Append([&](cairo_matrix_t& m) { cairo_matrix_init_scale(&m, SX, SY); });
  }
  void Translate(double DX, double DY) override {
    Append([&](cairo_matrix_t& m) { cairo_matrix_init_translate(&m, DX, DY); });
  }

  // The shape calls use a path of their own, so the one being recorded in FPath is left as it was.
  void Line(double X1, double Y1, double X2, double Y2) override {
    TPath path;
    path.MoveTo(X1, Y1);
    path.LineTo(X2, Y2);
    Render(path, dpStroke);
  }
  void Rectangle(double X1, double Y1, double X2, double Y2) override {
    TPath path;
    path.AddRectangle(X1, Y1, X2, Y2);
    Render(path, dpFillAndStroke);
  }
  void RoundedRect(double X1, double Y1, double X2, double Y2, double Radius) override {
    TPath path;
    path.AddRoundedRect(X1, Y1, X2, Y2, Radius);
    Render(path, dpFillAndStroke);
  }
  void Ellipse(double CX, double CY, double RX, double RY) override {
    TPath path;
    path.AddEllipse(CX, CY, RX, RY, 0);
    Render(path, dpFillAndStroke);
  }
  void Arc(double CX, double CY, double RX, double RY, double Start, double Sweep) override {
    TPath path;
    path.AddArc(CX, CY, RX, RY, Start, Sweep);
    Render(path, dpFillAndStroke);
  }

  void ResetPath() override { FPath.Clear(); }
  void MoveTo(double X, double Y) override { FPath.MoveTo(X, Y); }
  void LineTo(double X, double Y) override { FPath.LineTo(X, Y); }
  void HorLineTo(double X) override { FPath.LineTo(X, FPath.CurrentY()); }
  void ArcTo(double RX, double RY, double Angle, int32_t LargeArc, int32_t Sweep, double X, double Y) override {
    FPath.ArcTo(RX, RY, Angle, LargeArc != 0, Sweep != 0, X, Y);
  }
  void QuadricCurveTo(double X1, double Y1, double X, double Y) override { FPath.QuadTo(X1, Y1, X, Y); }
  void CubicCurveTo(double X1, double Y1, double X2, double Y2, double X, double Y) override {
    FPath.CurveTo(X1, Y1, X2, Y2, X, Y);
  }
  void AddEllipse(double CX, double CY, double RX, double RY, int32_t Direction) override {
    FPath.AddEllipse(CX, CY, RX, RY, Direction);
  }
  void ClosePolygon() override { FPath.Close(); }
  // The path is not cleared by drawing it; it can be drawn again or hit-tested until ResetPath.
  void DrawPath(int32_t Mode) override { Render(FPath, Mode); }

  // The caller gets a writable pointer into the engine's own table. Edits show only once a
  // gradient is set again, because the pattern is built from the entries as they stand at that
  // moment.
  TGradientEntry* GradientTable(int32_t Table) override {
    return Table >= 0 && Table < GradientTableCount ? FTables[Table] : nullptr;
  }
  // The two unused points are zeroed so that equal linear gradients give equal cache keys.
  void LinearGradient(double X1, double Y1, double X2, double Y2, int32_t Table) override {
    SetGradient(0, {X1, Y1, X2, Y2, 0, 0}, Table);
  }
  void RadialGradient(double CX, double CY, double Radius, int32_t Table) override {
    SetGradient(1, {CX, CY, 0, CX, CY, Radius}, Table);
  }
  // The gradient runs from a circle of radius 0 at the focus out to the full circle around the
  // centre.
  void RadialGradientFocus(double CX, double CY, double Radius, double FX, double FY, int32_t Table) override {
    SetGradient(1, {FX, FY, 0, CX, CY, Radius}, Table);
  }

  // Right and bottom edges are exclusive: 0, 0, 10, 10 covers pixels 0 to 9. The box is stored as
  // given, and Clipped() limits it to the surface when it is used.
  void ClipBox(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) override {
    FClip = {X1, Y1, X2, Y2};
    ApplyClip();
  }

  // Tests the fill of the recorded path with the point in user coordinates, because cairo_in_fill
  // takes it that way. The shadow offset, the clip and the line width play no part, and no
  // attached surface is needed.
  int32_t HitTest(double X, double Y, int32_t) override {
    cairo_t* c = Probe();
    if (!Invertible(FTransform)) return 0;
    cairo_set_tolerance(c, Tolerance());
    cairo_set_matrix(c, &FTransform);
    FPath.Replay(c);
    const bool inside = cairo_in_fill(c, X, Y) != 0;
    // Reach uses the same probe context, so no path may be left on it.
    cairo_new_path(c);
    return inside ? 1 : 0;
  }

  void SetApproximationScale(double Scale) override {
    if (std::isfinite(Scale) && Scale > 0) FApproximation = Scale;
  }
  // The offset is in device pixels, since Shadowed adds it after the transform; scaling or
  // rotating does not change it.
  void ShadowOffset(double DX, double DY) override {
    FShadowX = std::isfinite(DX) ? DX : 0;
    FShadowY = std::isfinite(DY) ? DY : 0;
  }
  double ApproximationScale() override { return FApproximation; }
  bool CanDraw() override { return FContext != nullptr; }

 private:
  struct TClip {
    int32_t X1, Y1, X2, Y2;
  };

  // Returns the first fault found, or null. The size test must come before the stride test:
  // cairo_format_stride_for_width gives -1 for a width it refuses, and any non-negative stride
  // would pass against that. A width of 100 needs at least 400 bytes per row.
  static const char* AttachFault(const void* Bits, int32_t Width, int32_t Height, int32_t Stride) {
    if (!Bits) return "no pixels";
    if (reinterpret_cast<uintptr_t>(Bits) % 4 != 0 || Stride % 4 != 0) return "misaligned pixels";
    if (Width <= 0 || Height <= 0 || Width > kMaxSide || Height > kMaxSide) return "a surface of a size cairo refuses";
    if (Stride < cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, Width)) return "rows shorter than the width";
    return nullptr;
  }

  // A context on a pixel of its own, for questions about paths.
  cairo_t* Probe() {
    // Made on first use and then kept, so HitTest works before anything is attached.
    if (!FProbe) {
      FProbeSurface.reset(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
      FProbe.reset(cairo_create(FProbeSurface.get()));
      cairo_set_fill_rule(FProbe.get(), CAIRO_FILL_RULE_WINDING);
    }
    return FProbe.get();
  }

  // A fresh context carries none of the earlier state, so the clip must be put back. Settings that
  // vary by drawing are set by the render methods each time.
  void NewContext() {
    FContext.reset(cairo_create(FSurface.get()));
    cairo_set_fill_rule(FContext.get(), CAIRO_FILL_RULE_WINDING);
    ApplyClip();
  }

  // The clip box within the surface, kept on the context between drawings.
  TClip Clipped() const {
    // The result may be empty or inverted when the box lies outside the surface; Render checks for
    // that before drawing.
    return {std::max(FClip.X1, 0), std::max(FClip.Y1, 0), std::min(FClip.X2, FWidth), std::min(FClip.Y2, FHeight)};
  }
  // cairo_clip can only shrink the current clip, hence the reset first. The identity matrix makes
  // the box count in device pixels, and an inverted box becomes zero-sized and shuts out all
  // drawing instead of turning into a rectangle drawn backwards.
  void ApplyClip() {
    if (!FContext) return;
    cairo_t* c = FContext.get();
    const TClip r = Clipped();
    cairo_reset_clip(c);
    cairo_identity_matrix(c);
    cairo_rectangle(c, r.X1, r.Y1, std::max(r.X2 - r.X1, 0), std::max(r.Y2 - r.Y1, 0));
    cairo_clip(c);
  }

  // Each step applies after the transform so far, in image space.
  template <class F>
  void Append(F Init) {
    cairo_matrix_t m;
    Init(m);
    // Cairo applies the first factor first. Scale(2, 2) then Translate(10, 0) takes x = 1 to 12;
    // in the other order it goes to 22.
    cairo_matrix_multiply(&FTransform, &FTransform, &m);
  }

  double Tolerance() const { return kDefaultTolerance / FApproximation; }

  // Gradients repeat from frame to frame with the same table and points (a knob's shades at
  // its size): cairo's pattern of 256 stops is built once for each and shared.
  struct TGradientKey {
    // Keys are hashed and compared as raw bytes, so a key must be zeroed before it is filled,
    // padding included.
    int32_t Kind;
    double Points[6];
    TGradientEntry Table[GradientTableSize];
    bool operator==(const TGradientKey& O) const { return std::memcmp(this, &O, sizeof O) == 0; }
  };
  struct TCachedGradient {
    uint64_t Hash = 0;
    TGradientKey Key{};
    TPattern Pattern;
  };
  static constexpr size_t kCachedGradients = 48;

  // Mixes the key eight bytes at a time. The hash only sorts out mismatches cheaply; a hit still
  // needs the full comparison, so a collision cannot return the wrong gradient.
  static uint64_t HashOf(const TGradientKey& K) {
    uint64_t h = 0x9E3779B97F4A7C15ull, word;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&K);
    for (size_t i = 0; i + sizeof word <= sizeof K; i += sizeof word) {
      std::memcpy(&word, bytes + i, sizeof word);
      h = (h ^ word) * 0x100000001B3ull;
      h ^= h >> 29;
    }
    return h;
  }

  // The pattern for Kind (0 linear, 1 radial) through the points, with the table's stops.
  cairo_pattern_t* CachedGradient(int32_t Kind, const double (&Points)[6], const TGradientEntry* Entries) {
    // The key holds a whole colour table, so it is built on the heap and not on the stack.
    auto key = std::make_unique<TGradientKey>();
    std::memset(key.get(), 0, sizeof(TGradientKey));
    key->Kind = Kind;
    std::copy(std::begin(Points), std::end(Points), key->Points);
    std::copy(Entries, Entries + GradientTableSize, key->Table);
    const uint64_t hash = HashOf(*key);
    // The caller receives a reference of its own, on a hit as well as on a new pattern, and must
    // release it.
    for (TCachedGradient& c : FGradients)
      if (c.Pattern && c.Hash == hash && c.Key == *key) return cairo_pattern_reference(c.Pattern.get());
    TPattern pattern(
        Kind == 0 ? cairo_pattern_create_linear(Points[0], Points[1], Points[2], Points[3])
                  : cairo_pattern_create_radial(Points[0], Points[1], Points[2], Points[3], Points[4], Points[5]));
    // A failed pattern is not cached, and SetGradient then leaves the present fill alone.
    if (cairo_pattern_status(pattern.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    for (int i = 0; i < GradientTableSize; ++i) {
      const TGradientEntry& e = Entries[i];
      // A component of 32640 (255 × 128) becomes 1.0 and 16320 becomes 0.5. Dividing the index by
      // 255 puts entry 0 at the start of the gradient and entry 255 at its end.
      constexpr double k = 1.0 / 32640.0;
      cairo_pattern_add_color_stop_rgba(pattern.get(), i / 255.0, e.R * k, e.G * k, e.B * k, e.A * k);
    }
    // Beyond its ends the gradient continues in the colour of the nearest end.
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
    // Slots are replaced in turn, oldest first. Dropping a pattern here does not harm a paint that
    // still uses it, because the paint has its own reference.
    TCachedGradient& slot = FGradients[FNextGradient];
    FNextGradient = (FNextGradient + 1) % kCachedGradients;
    slot.Hash = hash;
    slot.Key = *key;
    slot.Pattern.reset(cairo_pattern_reference(pattern.get()));
    return pattern.release();
  }

  // An unknown table or a failed pattern leaves the current fill unchanged. The flat colour is
  // kept too, as SetSource falls back on it.
  void SetGradient(int32_t Kind, const double (&Points)[6], int32_t Table) {
    const TGradientEntry* entries = GradientTable(Table);
    if (!entries) return;
    TPattern pattern(CachedGradient(Kind, Points, entries));
    if (!pattern) return;
    FFill.On = true;
    FFill.Gradient = std::move(pattern);
    // A copy, so that transform calls made after this do not move the gradient.
    FFill.GradientMatrix = FTransform;
  }

  cairo_matrix_t Shadowed(const cairo_matrix_t& M) const {
    cairo_matrix_t m = M;
    m.x0 += FShadowX;
    m.y0 += FShadowY;
    return m;
  }

  // The paint as C's source; Drawing is the matrix the path was built under, and (DX, DY)
  // moves the gradient with it onto a layer.
  void SetSource(cairo_t* C, const TPaint& Paint, const cairo_matrix_t& Drawing, double DX = 0, double DY = 0) {
    // Cairo fixes a pattern to the matrix in force when it becomes the source. The gradient's
    // matrix is therefore set just for that call, and the drawing matrix is put back before the
    // shape is drawn. A gradient whose matrix cannot be inverted gives way to the paint's flat
    // colour.
    if (Paint.Gradient && Invertible(Paint.GradientMatrix)) {
      // The shadow offset goes to the gradient as well as the shape, so the shading stays in place
      // on it.
      cairo_matrix_t m = Shadowed(Paint.GradientMatrix);
      m.x0 -= DX;
      m.y0 -= DY;
      cairo_set_matrix(C, &m);
      cairo_set_source(C, Paint.Gradient.get());
      cairo_set_matrix(C, &Drawing);
    } else {
      cairo_set_source_rgba(C, Paint.Color.R, Paint.Color.G, Paint.Color.B, Paint.Color.A);
    }
  }

  // Cairo reads the line width in user units under the matrix at the time of the stroke, so a
  // scaled transform scales the line too.
  void SetLine(cairo_t* C) const {
    cairo_set_line_width(C, FLineWidth);
    cairo_set_line_cap(C, FCap);
    cairo_set_line_join(C, FJoin);
  }

  // The passes a mode asks for: the paint of each, and whether it strokes.
  struct TPass {
    // Points at FFill or FLine in the engine, not at a copy.
    const TPaint* Paint;
    bool Stroke;
  };
  // There are at most two passes, the fill first so that the line lies over it. An unknown mode,
  // or paints that are off, give none: dpFillAndStroke with a line width of 0 returns the fill
  // alone.
  int Passes(int32_t Mode, TPass (&Out)[2]) const {
    int n = 0;
    if ((Mode == dpFill || Mode == dpFillAndStroke) && FFill.On) Out[n++] = {&FFill, false};
    if (Mode == dpFillWithLineColor && FLine.On) Out[n++] = {&FLine, false};
    if ((Mode == dpStroke || Mode == dpFillAndStroke) && FLine.On && FLineWidth > 0) Out[n++] = {&FLine, true};
    return n;
  }

  // The preserving calls keep the path on the context, so a fill and a stroke can share one
  // replay.
  void Shape(cairo_t* C, bool Stroke) {
    if (Stroke) {
      SetLine(C);
      cairo_stroke_preserve(C);
    } else {
      cairo_fill_preserve(C);
    }
  }

  // Straight onto the target through a cairo operator that leaves the rest alone.
  void RenderBounded(const TPath& Path, int32_t Mode, const TClip& R, int32_t Operator) {
    const cairo_matrix_t drawing = Shadowed(FTransform);
    cairo_t* c = FContext.get();
    cairo_set_tolerance(c, Tolerance());
    cairo_set_operator(c, static_cast<cairo_operator_t>(Operator));
    cairo_set_matrix(c, &drawing);
    // The context takes the path only for a pass that draws on it (a mask pass builds its own).
    bool replayed = false;
    TPass passes[2];
    for (int i = 0, n = Passes(Mode, passes); i < n; ++i) {
      // Only a plain translation goes through the cached mask; a gradient under scaling or
      // rotation is drawn directly.
      if (passes[i].Paint->Gradient && Translation(drawing)) {
        ThroughMask(Path, passes[i], drawing, R);
        continue;
      }
      if (!replayed) Path.Replay(c), replayed = true;
      SetSource(c, *passes[i].Paint, drawing);
      Shape(c, passes[i].Stroke);
    }
    cairo_new_path(c);
  }

  // A gradient pass: the shape's coverage into a mask of its pixels, then the gradient through
  // it in one composite (cairo's span renderer would composite the gradient run by run, each
  // time through pixman's general path). The coverage, the blend and the box the gradient is
  // placed by are cairo's own for a direct fill, so the pixels are the same.
  // A shape's coverage depends only on its path, the transform, the tolerance, the line
  // settings of a stroke and the clip: the same shape from frame to frame (a knob's cap) takes
  // its box and mask from here.
  struct TMaskKey {
    // A copy of the path, since FPath may be changed or cleared while the entry is cached.
    TPath Path;
    cairo_matrix_t Drawing{};
    double Tolerance = 0, LineWidth = 0;
    cairo_line_cap_t Cap = CAIRO_LINE_CAP_BUTT;
    cairo_line_join_t Join = CAIRO_LINE_JOIN_MITER;
    bool Stroke = false;
    TClip Clip{0, 0, 0, 0};
  };
  // Empty Bits mark a slot not yet used. Box is in pixels of the target, and Bits cover just that
  // box.
  struct TCachedMask {
    TMaskKey Key;
    TClip Box{0, 0, 0, 0};
    std::vector<unsigned char> Bits;
  };
  static constexpr size_t kCachedMasks = 48;

  // The box and coverage of the pass's shape: cairo's own, as for a direct fill or stroke.
  const TCachedMask* MaskOf(const TPath& Path, const TPass& Pass, const cairo_matrix_t& Drawing, const TClip& Clip) {
    // Line settings matter only to a stroke, so a new line width still finds the mask of a fill.
    // The matrix includes the shadow offset, so a moved shape needs a new mask. The path comes
    // last, after the cheap tests.
    const auto same = [&](const TMaskKey& K) {
      return std::memcmp(&Drawing, &K.Drawing, sizeof Drawing) == 0 && Tolerance() == K.Tolerance &&
             Pass.Stroke == K.Stroke &&
             (!Pass.Stroke || (FLineWidth == K.LineWidth && FCap == K.Cap && FJoin == K.Join)) &&
             Clip.X1 == K.Clip.X1 && Clip.Y1 == K.Clip.Y1 && Clip.X2 == K.Clip.X2 && Clip.Y2 == K.Clip.Y2 &&
             Path.SameAs(K.Path);
    };
    for (const TCachedMask& c : FMasks)
      if (!c.Bits.empty() && same(c.Key)) return &c;
    // Reach works from the current transform and shadow, which give the same matrix as Drawing. An
    // empty box returns before a slot is taken, so shapes outside the clip push nothing out of the
    // cache.
    const TClip R = Reach(Path, Pass.Stroke ? dpStroke : dpFill, Clip, &Pass, 0);
    if (R.X1 >= R.X2 || R.Y1 >= R.Y2) return nullptr;
    const int32_t w = R.X2 - R.X1, h = R.Y2 - R.Y1;
    const int32_t stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, w);
    // The pointer returned holds good only until this slot is reused, so callers should use it at
    // once and not store it.
    TCachedMask& slot = FMasks[FNextMask];
    FNextMask = (FNextMask + 1) % kCachedMasks;
    slot.Key = {Path, Drawing, Tolerance(), FLineWidth, FCap, FJoin, Pass.Stroke, Clip};
    slot.Box = R;
    // Cairo adds coverage to what is there, so a reused slot must start from zero.
    slot.Bits.assign(static_cast<size_t>(stride) * static_cast<size_t>(h), 0);
    TSurface mask(cairo_image_surface_create_for_data(slot.Bits.data(), CAIRO_FORMAT_A8, w, h, stride));
    {
      TContext m(cairo_create(mask.get()));
      cairo_set_fill_rule(m.get(), CAIRO_FILL_RULE_WINDING);
      cairo_set_tolerance(m.get(), Tolerance());
      cairo_matrix_t moved = Drawing;
      // Moves the corner of the box to the mask's origin: with R.X1 = 40, a point at device x 43.5
      // lands at 3.5.
      moved.x0 -= R.X1;
      moved.y0 -= R.Y1;
      cairo_set_matrix(m.get(), &moved);
      Path.Replay(m.get());
      Shape(m.get(), Pass.Stroke);
    }
    // Completes any pending drawing before the surface goes away; the coverage itself stays in the
    // slot's Bits.
    cairo_surface_flush(mask.get());
    return &slot;
  }

  void ThroughMask(const TPath& Path, const TPass& Pass, const cairo_matrix_t& Drawing, const TClip& Clip) {
    const TCachedMask* cached = MaskOf(Path, Pass, Drawing, Clip);
    if (!cached) return;
    const TClip R = cached->Box;
    const int32_t w = R.X2 - R.X1, h = R.Y2 - R.Y1;
    const int32_t stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, w);
    // Cairo reads the mask in place and keeps no hold on it after the composite.
    TSurface mask(cairo_image_surface_create_for_data(const_cast<unsigned char*>(cached->Bits.data()), CAIRO_FORMAT_A8,
                                                      w, h, stride));
    // The context's path stays for the passes that follow.
    cairo_t* c = FContext.get();
    SetSource(c, *Pass.Paint, Drawing);
    // The source is already fixed to its own matrix, so the identity affects only the mask, which
    // then lands on whole pixels at the box's corner.
    cairo_identity_matrix(c);
    cairo_mask_surface(c, mask.get(), R.X1, R.Y1);
    // A direct pass may follow, and it relies on the drawing matrix being in force.
    cairo_set_matrix(c, &Drawing);
  }

  // Each pass: the blend of the whole region on a copy, brought in by the shape's coverage.
  // The pixels the passes can touch, within Clip; empty when none.
  // Margin widens the box by whole pixels; without it the box is the shape's own rounded out,
  // as cairo bounds a fill of it.
  TClip Reach(const TPath& Path, int32_t Mode, const TClip& Clip, const TPass* Only = nullptr, int32_t Margin = 1) {
    cairo_t* c = Probe();
    const cairo_matrix_t drawing = Shadowed(FTransform);
    cairo_set_tolerance(c, Tolerance());
    cairo_set_matrix(c, &drawing);
    Path.Replay(c);
    // Starts inside out, so the first corner sets every side and no passes at all leaves it empty.
    // With a clip of 0 to 100, X1 starts at 100 and X2 at 0; a shape from 10 to 20 with a margin
    // of 1 then gives 9 to 21.
    TClip reach{Clip.X2, Clip.Y2, Clip.X1, Clip.Y1};
    TPass passes[2];
    // A single given pass takes the place of those the mode would ask for.
    const int count = Only ? (passes[0] = *Only, 1) : Passes(Mode, passes);
    for (int i = 0; i < count; ++i) {
      double x1, y1, x2, y2;
      if (passes[i].Stroke) {
        // Caps, joins and width all enlarge a stroke's box, so they must be set before it is
        // measured.
        SetLine(c);
        cairo_stroke_extents(c, &x1, &y1, &x2, &y2);
      } else {
        cairo_fill_extents(c, &x1, &y1, &x2, &y2);
      }
      // Extents come back in user space. Under rotation any corner may become the outermost one,
      // so all four are transformed.
      const double xs[4] = {x1, x2, x1, x2}, ys[4] = {y1, y1, y2, y2};
      for (int k = 0; k < 4; ++k) {
        double x = xs[k], y = ys[k];
        cairo_user_to_device(c, &x, &y);
        reach.X1 = std::min(reach.X1, static_cast<int32_t>(std::floor(std::max(x, -1e9))) - Margin);
        reach.Y1 = std::min(reach.Y1, static_cast<int32_t>(std::floor(std::max(y, -1e9))) - Margin);
        reach.X2 = std::max(reach.X2, static_cast<int32_t>(std::ceil(std::min(x, 1e9))) + Margin);
        reach.Y2 = std::max(reach.Y2, static_cast<int32_t>(std::ceil(std::min(y, 1e9))) + Margin);
      }
    }
    cairo_new_path(c);
    return {std::max(reach.X1, Clip.X1), std::max(reach.Y1, Clip.Y1), std::min(reach.X2, Clip.X2),
            std::min(reach.Y2, Clip.Y2)};
  }

  // Works only on the box the shape can touch, so the cost follows the shape's size and not the
  // surface's. Mask, copy and layer share that box's size and origin.
  void RenderMasked(const TPath& Path, int32_t Mode, const TClip& Clip, const TBlendRule& Rule) {
    const TClip R = Reach(Path, Mode, Clip);
    if (R.X1 >= R.X2 || R.Y1 >= R.Y2) return;
    const int32_t w = R.X2 - R.X1, h = R.Y2 - R.Y1;
    cairo_matrix_t moved = Shadowed(FTransform);
    moved.x0 -= R.X1;
    moved.y0 -= R.Y1;
    const int32_t stride = cairo_image_surface_get_stride(FSurface.get());
    uint8_t* target =
        cairo_image_surface_get_data(FSurface.get()) + static_cast<std::ptrdiff_t>(R.Y1) * stride + R.X1 * 4;
    TPass passes[2];
    // The target is copied afresh in each pass, so the stroke blends with the fill already laid
    // down.
    for (int i = 0, n = Passes(Mode, passes); i < n; ++i) {
      TSurface mask(cairo_image_surface_create(CAIRO_FORMAT_A8, w, h));
      TContext m(cairo_create(mask.get()));
      cairo_set_fill_rule(m.get(), CAIRO_FILL_RULE_WINDING);
      cairo_set_tolerance(m.get(), Tolerance());
      cairo_set_matrix(m.get(), &moved);
      Path.Replay(m.get());
      Shape(m.get(), passes[i].Stroke);
      cairo_surface_flush(mask.get());

      TSurface result(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
      const int32_t resultStride = cairo_image_surface_get_stride(result.get());
      uint8_t* resultData = cairo_image_surface_get_data(result.get());
      // Copied row by row, because the attached pixels may have a wider stride than the copy.
      for (int32_t y = 0; y < h; ++y)
        std::memcpy(resultData + static_cast<std::ptrdiff_t>(y) * resultStride,
                    target + static_cast<std::ptrdiff_t>(y) * stride, static_cast<size_t>(w) * 4);
      cairo_surface_mark_dirty(result.get());
      TSurface layer;
      // Without a cairo operator the paint goes onto a transparent layer of its own, and
      // CombineLayer merges it into the copy.
      if (Rule.Operator < 0) layer.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
      TContext c(cairo_create(Rule.Operator < 0 ? layer.get() : result.get()));
      cairo_set_matrix(c.get(), &moved);
      SetSource(c.get(), *passes[i].Paint, moved, R.X1, R.Y1);
      if (Rule.Operator >= 0) cairo_set_operator(c.get(), static_cast<cairo_operator_t>(Rule.Operator));
      // Paints the whole box, not the shape; what falls outside the shape is dropped by the mask
      // below.
      cairo_paint(c.get());
      if (layer) {
        cairo_surface_flush(layer.get());
        CombineLayer(Rule.Combine, cairo_image_surface_get_data(layer.get()),
                     cairo_image_surface_get_stride(layer.get()), resultData, resultStride, w, h);
      }
      cairo_surface_flush(result.get());
      // Coverage 0 keeps the target and 255 takes the result in full. A target byte of 100 and a
      // result of 200 at coverage 128 give 150.
      LerpByMask(resultData, resultStride, cairo_image_surface_get_data(mask.get()),
                 cairo_image_surface_get_stride(mask.get()), target, stride, w, h);
    }
  }

  void Render(const TPath& Path, int32_t Mode) {
    if (!FContext || Path.Empty() || !Invertible(FTransform)) return;
    const TClip r = Clipped();
    if (r.X1 >= r.X2 || r.Y1 >= r.Y2) return;
    // The pixels belong to the caller, who may have written to them since the last drawing; cairo
    // has to be told before it draws again.
    cairo_surface_mark_dirty(FSurface.get());
    const TBlendRule& rule = BlendRule(FBlend);
    if (rule.Bounded)
      RenderBounded(Path, Mode, r, rule.Operator);
    else
      RenderMasked(Path, Mode, r, rule);
    // Finishes cairo's work, so the caller can read the pixels directly once the call returns.
    cairo_surface_flush(FSurface.get());
    // A cairo context never leaves an error state and ignores further drawing, so it is replaced
    // for the next call.
    if (cairo_status(FContext.get()) != CAIRO_STATUS_SUCCESS) NewContext();
  }

  // Members are destroyed in reverse order, so each context goes before the surface it draws on.
  TSurface FSurface;
  TContext FContext;
  TSurface FProbeSurface;
  TContext FProbe;
  int32_t FWidth = 0, FHeight = 0;
  TClip FClip{0, 0, 0, 0};
  TPath FPath;
  cairo_matrix_t FTransform;
  TPaint FFill, FLine;
  double FLineWidth = 1;
  cairo_line_cap_t FCap = CAIRO_LINE_CAP_BUTT;
  cairo_line_join_t FJoin = CAIRO_LINE_JOIN_MITER;
  int32_t FBlend = bmNormal;
  double FApproximation = 1;
  double FShadowX = 0, FShadowY = 0;
  // Zero entries are transparent, so a gradient set from a table not yet filled paints nothing
  // visible in the normal blend.
  TGradientEntry FTables[GradientTableCount][GradientTableSize] = {};
  TCachedGradient FGradients[kCachedGradients];
  size_t FNextGradient = 0;
  TCachedMask FMasks[kCachedMasks];
  size_t FNextMask = 0;
};

}  // namespace
}  // namespace agg

// The caller owns the engine and ends it with Release(). Until Attach succeeds it accepts settings
// and paths but draws nothing.
agg::TVectorEngine* IPP_STDCALL AggCreateInstance() { return new agg::TCairoEngine; }
