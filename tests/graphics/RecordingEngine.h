/*
 * Lets a test compare drawing calls and their arguments instead of pixels. While a
 * TRecordingFactory lives, graphics::VectorFactory points at TRecordingEngine::Create, and an
 * engine made through it becomes Last, which is how the test reaches it. The drawing and state
 * overrides convert their arguments to double and pass them to Add, which appends them to Calls in
 * order; the queries mostly return fixed answers. Release deletes the engine, so Calls and Tables
 * have to be read before its owner lets it go.
 */
#pragma once
// A vector engine that records what it is told, put in place of the library's factory
// while a test runs.
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/Primitives.h"
#include "signal/VectorEngine.h"

namespace enginetest {

// Integers and doubles share one argument list because a double holds every int32_t and uint32_t
// value exactly, so a recorded colour can be compared with ==.
struct TCall {
  std::string Name;
  std::vector<double> Args;
};

class TRecordingEngine final : public agg::TVectorEngine {
 public:
  // The newest engine, or null once that one is released. Making a second engine replaces the
  // pointer, and releasing the second does not bring the first one back.
  static inline TRecordingEngine* Last = nullptr;
  static agg::TVectorEngine* IPP_STDCALL Create() { return Last = new TRecordingEngine; }

  std::vector<TCall> Calls;
  // Zeroed with the engine. GradientTable hands out pointers into this array, so entries written
  // by the drawing code stay readable here until Release.
  agg::TGradientEntry Tables[agg::GradientTableCount][agg::GradientTableSize] = {};

  // The calls named one of Names, in order.
  std::vector<TCall> Only(std::initializer_list<const char*> Names) const {
    // A call is copied once for each matching entry, so a name listed twice yields its calls
    // twice. The result owns its data and outlives the engine.
    std::vector<TCall> out;
    for (const TCall& c : Calls)
      for (const char* n : Names)
        if (c.Name == n) out.push_back(c);
    return out;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const TCall& c : Calls) out.push_back(c.Name);
    return out;
  }

  void Release() override {
    // An older engine may be released after a newer one was made; the test keeps it from clearing
    // the newer one's pointer.
    if (Last == this) Last = nullptr;
    delete this;
  }
  void Attach(void* Bits, int32_t W, int32_t H, int32_t Stride) override {
    // The address differs from run to run, so only its presence is kept, as 1 or 0, and expected
    // values can be constants.
    Add("Attach", {Bits ? 1.0 : 0.0, double(W), double(H), double(Stride)});
  }
  void SetBlendMode(int32_t M) override { Add("SetBlendMode", {double(M)}); }
  void FillColor(uint32_t C) override { Add("FillColor", {double(C)}); }
  void NoFill() override { Add("NoFill", {}); }
  void LineColor(uint32_t C) override { Add("LineColor", {double(C)}); }
  void NoLine() override { Add("NoLine", {}); }
  void LineWidth(double W) override { Add("LineWidth", {W}); }
  void LineCap(int32_t C) override { Add("LineCap", {double(C)}); }
  void LineJoin(int32_t J) override { Add("LineJoin", {double(J)}); }
  void ResetTransform() override { Add("ResetTransform", {}); }
  void Rotate(double A) override { Add("Rotate", {A}); }
  void Scale(double X, double Y) override { Add("Scale", {X, Y}); }
  void Translate(double X, double Y) override { Add("Translate", {X, Y}); }
  void Line(double A, double B, double C, double D) override { Add("Line", {A, B, C, D}); }
  void Rectangle(double A, double B, double C, double D) override { Add("Rectangle", {A, B, C, D}); }
  void RoundedRect(double A, double B, double C, double D, double R) override { Add("RoundedRect", {A, B, C, D, R}); }
  void Ellipse(double A, double B, double C, double D) override { Add("Ellipse", {A, B, C, D}); }
  void Arc(double A, double B, double C, double D, double E, double F) override { Add("Arc", {A, B, C, D, E, F}); }
  void ResetPath() override { Add("ResetPath", {}); }
  void MoveTo(double X, double Y) override { Add("MoveTo", {X, Y}); }
  void LineTo(double X, double Y) override { Add("LineTo", {X, Y}); }
  void HorLineTo(double X) override { Add("HorLineTo", {X}); }
  void ArcTo(double A, double B, double C, int32_t D, int32_t E, double X, double Y) override {
    Add("ArcTo", {A, B, C, double(D), double(E), X, Y});
  }
  void QuadricCurveTo(double A, double B, double X, double Y) override { Add("QuadricCurveTo", {A, B, X, Y}); }
  void CubicCurveTo(double A, double B, double C, double D, double X, double Y) override {
    Add("CubicCurveTo", {A, B, C, D, X, Y});
  }
  void AddEllipse(double A, double B, double C, double D, int32_t Dir) override {
    Add("AddEllipse", {A, B, C, D, double(Dir)});
  }
  void ClosePolygon() override { Add("ClosePolygon", {}); }
  void DrawPath(int32_t M) override { Add("DrawPath", {double(M)}); }
  agg::TGradientEntry* GradientTable(int32_t T) override {
    // Leaves no entry in Calls. An index outside the tables gives null.
    return T >= 0 && T < agg::GradientTableCount ? Tables[T] : nullptr;
  }
  void LinearGradient(double A, double B, double C, double D, int32_t T) override {
    Add("LinearGradient", {A, B, C, D, double(T)});
  }
  void RadialGradient(double A, double B, double C, int32_t T) override { Add("RadialGradient", {A, B, C, double(T)}); }
  void RadialGradientFocus(double A, double B, double C, double D, double E, int32_t T) override {
    Add("RadialGradientFocus", {A, B, C, D, E, double(T)});
  }
  void ClipBox(int32_t A, int32_t B, int32_t C, int32_t D) override {
    Add("ClipBox", {double(A), double(B), double(C), double(D)});
  }
  int32_t HitTest(double X, double Y, int32_t) override {
    // The third argument is left out of the record, and the answer is 0 for any point.
    Add("HitTest", {X, Y});
    return 0;
  }
  void SetApproximationScale(double S) override { Add("SetApproximationScale", {S}); }
  void ShadowOffset(double X, double Y) override { Add("ShadowOffset", {X, Y}); }
  // Stays 1 whatever SetApproximationScale was given, so code that multiplies by it is unaffected.
  double ApproximationScale() override { return 1; }
  bool CanDraw() override { return true; }

 private:
  void Add(const char* Name, std::vector<double> Args) { Calls.push_back({Name, std::move(Args)}); }
};

// While it lives, surfaces make recording engines.
class TRecordingFactory {
 public:
  // The initialiser saves the old pointer before the body overwrites it. Nested factories
  // therefore unwind correctly when destroyed in reverse order.
  TRecordingFactory() : FSaved(graphics::VectorFactory) { graphics::VectorFactory = TRecordingEngine::Create; }
  ~TRecordingFactory() { graphics::VectorFactory = FSaved; }
  // A copy would put the saved pointer back a second time, at the wrong moment.
  TRecordingFactory(const TRecordingFactory&) = delete;
  TRecordingFactory& operator=(const TRecordingFactory&) = delete;

 private:
  agg::AggCreateInstance_fn FSaved;
};

}  // namespace enginetest
