#pragma once
// What the vector knob's and slider's files share: the pen they paint with, the memo that
// replays an unchanged drawing, and the helpers of their property tables.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <vector>

#include "controls/CommonQuickControls/VectorWheel.h"
#include "graphics/DIBmp.h"
#include "signal/VectorEngine.h"
#include "vcl/SysUtils.h"

namespace controls::vectorpaint {

using graphics::TColor;
using graphics::TDIB;

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kEndlessArc = 0.23561946;

inline float F(double V) { return static_cast<float>(V); }

// Pixel luma with the weights of the colour helpers.
inline int32_t PixelLuma(uint32_t P) { return graphics::Luma(graphics::ColorToPixel(P & 0xFFFFFF)); }
inline uint32_t Shade(uint32_t P, int32_t N) { return graphics::Brighten(P, N) | 0xFF000000u; }
// A level of 0..1 in the 1/256 steps of the pixel functions (graphics::MixColors' weight, the
// bitmap's alpha). Mixes of opaque pixels stay opaque.
inline int32_t Weight(double Level) { return static_cast<int32_t>(vcl::Round(Level * 256)); }

// Draws through the bitmap, collects the extent of what would be drawn, or writes down
// what it would draw (each call and its arguments). Coordinates are those of the software
// primitives (pixel centres on whole numbers). With a memo, Mark sets a checkpoint: drawing
// stays quiet until the checkpoints whose pixels the memo brought back are passed.
class TPen {
 public:
  TPen(TDIB* Bitmap, TPaintExtent* Extent, std::vector<double>* Log = nullptr, TPaintMemo* Memo = nullptr)
      : D(Bitmap), E(Extent), FLog(Log), FMemo(Memo) {}

  void Mark() {
    if (!FMemo || E) return;
    if (FLog) return FMemo->NextMarks.push_back(FLog->size());
    const int32_t at = FMemo->Passed++;
    if (FMemo->Shoot && at >= FMemo->Restored) FMemo->Shoot(at);
  }

  void Disc(uint32_t Color, double CX, double CY, double R, double Alpha = 1) {
    if (R <= 0 || Alpha <= 0) return;
    if (E) return E->Add(F(CX - R - 0.5), F(CY - R - 0.5), F(CX + R + 0.5), F(CY + R + 0.5));
    if (FLog) return Note({1, static_cast<double>(Color), CX, CY, R, Alpha});
    if (Quiet()) return;
    D->AADisc(Color, F(CX), F(CY), 0, F(R), F(Alpha));
  }
  void Ring(uint32_t Color, double CX, double CY, double R, double Width, double Alpha = 1) {
    if (R <= 0 || Alpha <= 0) return;
    if (E) return E->Add(F(CX - R - 0.5), F(CY - R - 0.5), F(CX + R + 0.5), F(CY + R + 0.5));
    if (FLog) return Note({2, static_cast<double>(Color), CX, CY, R, Width, Alpha});
    if (Quiet()) return;
    D->AADisc(Color, F(CX), F(CY), F(std::max(Width, 1.0)), F(R), F(Alpha));
  }
  void Line(uint32_t Color, double XA, double YA, double XB, double YB, double W, double Alpha = 1) {
    if (Alpha <= 0) return;
    if (E)
      return E->Add(F(std::min(XA, XB) - W / 2 - 0.5), F(std::min(YA, YB) - W / 2 - 0.5),
                    F(std::max(XA, XB) + W / 2 + 0.5), F(std::max(YA, YB) + W / 2 + 0.5));
    if (FLog) return Note({3, static_cast<double>(Color), XA, YA, XB, YB, W, Alpha});
    if (Quiet()) return;
    D->AALine(Color, 0, F(XA), F(YA), F(XB), F(YB), F(W), F(Alpha));
  }
  // A ring sector from angle A through Sweep (mathematical sense, negative = clockwise).
  void Sector(uint32_t Color, double CX, double CY, double RI, double RO, double A, double Sweep, double Alpha = 1) {
    if (RO <= RI || Sweep == 0 || Alpha <= 0) return;
    if (E) return E->Add(F(CX - RO - 0.5), F(CY - RO - 0.5), F(CX + RO + 0.5), F(CY + RO + 0.5));
    if (FLog) return Note({4, static_cast<double>(Color), CX, CY, RI, RO, A, Sweep, Alpha});
    if (Quiet()) return;
    if (Sweep < 0) A += Sweep, Sweep = -Sweep;
    D->AASector(Color, 0, F(CX), F(CY), F(RI), F(RO), F(Alpha), 0.75f, F(A), F(Sweep), 1, 0);
  }
  void Glow(uint32_t Color, double CX, double CY, double R, double Falloff, double Alpha) {
    if (R <= 0 || Alpha <= 0) return;
    if (E) return E->Add(F(CX - R), F(CY - R), F(CX + R), F(CY + R));
    if (FLog) return Note({5, static_cast<double>(Color), CX, CY, R, Falloff, Alpha});
    if (Quiet()) return;
    D->Glow(Color, F(CX), F(CY), F(R), F(Falloff), F(Alpha));
  }
  // A disc with a vertical gradient from Top to Bottom (falls back to their mix).
  void GradientDisc(uint32_t Top, uint32_t Bottom, double CX, double CY, double R) {
    if (FLog) return Note({6, static_cast<double>(Top), static_cast<double>(Bottom), CX, CY, R});
    if (Quiet()) return;
    agg::TVectorEngine* v = E ? nullptr : D->GetVector();
    if (!v) return Disc(graphics::MixColors(Top, Bottom, 128), CX, CY, R);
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
    const int32_t n = std::clamp(static_cast<int32_t>(vcl::Round(RMax * 8)), 64, 720);
    if (FLog) {
      Note({7, static_cast<double>(Top), static_cast<double>(Bottom), static_cast<double>(Outline), OutlineWidth, CX,
            CY, RMax});
      for (int32_t i = 0; i < n; ++i) FLog->push_back(Radius(2 * kPi * i / n));
      if (FMemo) FMemo->Radii.insert(FMemo->Radii.end(), FLog->end() - n, FLog->end());
      return;
    }
    // The radii the recording just computed for this gear, when this is its drawing.
    const auto count = static_cast<size_t>(n);
    const double* recorded = nullptr;
    if (FMemo && FMemo->Replay) {
      if (FMemo->RadiiAt + count <= FMemo->Radii.size()) recorded = FMemo->Radii.data() + FMemo->RadiiAt;
      FMemo->RadiiAt += count;
    }
    if (Quiet()) return;
    agg::TVectorEngine* v = D->GetVector();
    if (!v) return Disc(Outline, CX, CY, RMax);
    // Each point's radius once, for the outline and the face; the directions of n points.
    std::vector<double> radii(count);
    for (int32_t i = 0; i < n; ++i)
      radii[static_cast<size_t>(i)] = recorded ? recorded[static_cast<size_t>(i)] : Radius(2 * kPi * i / n);
    thread_local std::vector<double> cosines, sines;
    if (cosines.size() != count) {
      cosines.resize(count), sines.resize(count);
      for (int32_t i = 0; i < n; ++i) {
        const double a = 2 * kPi * i / n;
        cosines[static_cast<size_t>(i)] = std::cos(a), sines[static_cast<size_t>(i)] = std::sin(a);
      }
    }
    const auto path = [&](double Inset) {
      v->ResetPath();
      for (int32_t i = 0; i < n; ++i) {
        const auto at = static_cast<size_t>(i);
        const double r = radii[at] - Inset;
        const double x = CX + 0.5 + r * cosines[at], y = CY + 0.5 - r * sines[at];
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
    if (Quiet()) return;
    D->FillRectF({F(L), F(T), F(R), F(B)}, Color, Weight(Alpha));
  }
  // A rounded rectangle with a vertical gradient through the engine.
  void RoundRect(uint32_t Top, uint32_t Bottom, double L, double T, double R, double B, double Radius) {
    if (R <= L || B <= T) return;
    if (E) return E->Add(F(L), F(T), F(R), F(B));
    if (FLog) return Note({9, static_cast<double>(Top), static_cast<double>(Bottom), L, T, R, B, Radius});
    if (Quiet()) return;
    agg::TVectorEngine* v = D->GetVector();
    if (!v) return Rect(graphics::MixColors(Top, Bottom, 128), L, T, R, B);
    D->SetGradient2(Top, Bottom, 0, 0, 0);
    v->NoLine();
    v->LinearGradient(0, T, 0, B, 0);
    v->RoundedRect(L, T, R, B, Radius);
  }

 private:
  void Note(std::initializer_list<double> Call) { FLog->insert(FLog->end(), Call); }
  bool Quiet() const { return FMemo && FMemo->Passed < FMemo->Restored; }

  TDIB* D;
  TPaintExtent* E;
  std::vector<double>* FLog;
  TPaintMemo* FMemo;
};

// Paints through Memo: what Record writes down is drawn by Draw, unless the same was drawn
// last time over the same pixels of the same clip, whose result then comes back as it was.
// When only a part after a checkpoint differs, the pixels at the last checkpoint whose
// drawing so far is the same come back, and Draw draws from there.
template <class TRecord, class TDraw>
inline void PaintThrough(TPaintMemo& Memo, TDIB* D, TRecord Record, TDraw Draw) {
  Memo.Passed = Memo.Restored = 0;
  Memo.Shoot = nullptr;
  const TRect image{-D->OriginX, -D->OriginY, D->Width - D->OriginX, D->Height - D->OriginY};
  const TRect area = vcl::Intersect(D->ClipRect, image);
  if (D->BitCount != 32 || area.IsEmpty()) return Draw();
  std::vector<double> drawing;
  drawing.reserve(Memo.Drawing.size());
  Memo.NextMarks.clear();
  Memo.Radii.clear();
  Memo.RadiiAt = 0;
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
  std::vector<uint32_t> under = std::move(Memo.Spare);
  rows(under, false);
  const bool sameGround =
      area == Memo.Area && D->OriginX == Memo.OriginX && D->OriginY == Memo.OriginY && under == Memo.Under;
  if (sameGround && drawing == Memo.Drawing) {
    D->BeginWrite();
    Memo.Spare = std::move(under);
    return rows(Memo.Result, true);
  }
  size_t from = 0;
  if (sameGround) {
    const size_t known = std::min({Memo.Marks.size(), Memo.NextMarks.size(), Memo.Shots.size()});
    const size_t pixels = w * static_cast<size_t>(area.Height());
    size_t checked = 0;
    for (; from < known && Memo.Marks[from] == Memo.NextMarks[from] && Memo.Shots[from].size() == pixels; ++from) {
      const size_t end = Memo.Marks[from];
      if (end > drawing.size() || end > Memo.Drawing.size() ||
          !std::equal(drawing.begin() + static_cast<std::ptrdiff_t>(checked),
                      drawing.begin() + static_cast<std::ptrdiff_t>(end),
                      Memo.Drawing.begin() + static_cast<std::ptrdiff_t>(checked)))
        break;
      checked = end;
    }
  }
  Memo.Shots.resize(Memo.NextMarks.size());
  for (size_t k = from; k < Memo.Shots.size(); ++k) Memo.Shots[k].clear();
  if (from > 0) {
    D->BeginWrite();
    rows(Memo.Shots[from - 1], true);
  }
  Memo.Restored = static_cast<int32_t>(from);
  Memo.Shoot = [&](int32_t At) {
    if (static_cast<size_t>(At) < Memo.Shots.size()) rows(Memo.Shots[static_cast<size_t>(At)], false);
  };
  Memo.Replay = true;
  Draw();
  Memo.Replay = false;
  Memo.Shoot = nullptr;
  Memo.Passed = Memo.Restored = 0;
  Memo.Area = area, Memo.OriginX = D->OriginX, Memo.OriginY = D->OriginY;
  Memo.Drawing = std::move(drawing);
  Memo.Marks = Memo.NextMarks;
  Memo.Spare = std::move(Memo.Under);
  Memo.Under = std::move(under);
  rows(Memo.Result, false);
}

// Single-precision properties stream as the shortest text that reads back to the same
// float ("0.85", not 0.8500000238418579), so that defaults compare and resources round-trip.
inline double Widen(float V) {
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

inline double PointX(double CX, double A, double R) { return CX + R * std::cos(A); }
inline double PointY(double CY, double A, double R) { return CY - R * std::sin(A); }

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

}  // namespace controls::vectorpaint
