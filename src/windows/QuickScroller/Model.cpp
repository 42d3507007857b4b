// The scroll bar's value model: normalising, the range and move range, the central setter,
// the two-stage smoothing, the elastic display, inertia, the spring back and page snapping,
// and the geometry that maps values to knob pixels.
#include <algorithm>
#include <cmath>

#include "os/Time.h"
#include "windows/QuickDispMetrics.h"
#include "windows/QuickScroller.h"
#include "windows/QuickScroller/Internal.h"
#include "windows/QuickTimers.h"

namespace windows {

namespace {

constexpr double kFineTolerance = 0.00000095367431640625;  // 2^−20
constexpr double kIntTolerance = 0.5;
// Sample ages: a new sample after more than 23 ms; inertia from a previous one at least 24 ms old.
constexpr uint32_t kSampleAge = 23, kInertiaAge = 24;
constexpr double kElasticInertiaTime = 250;

constexpr auto SmoothStepOf = AnimStepOf<TQuickScroller, &TQuickScroller::SmoothStep>;
constexpr auto InertiaStepOf = AnimStepOf<TQuickScroller, &TQuickScroller::InertiaStep>;

double Period() { return std::max(1, std::abs(FramePeriod)); }

}  // namespace

double scroller::Sound(double V) { return std::clamp(V, -kHugeValue, kHugeValue); }

int32_t scroller::Nearest(double V) { return static_cast<int32_t>(std::nearbyint(std::clamp(V, -2.0e9, 2.0e9))); }

// Two low-pass stages in a row, both measured from Base, ease the start as well as the end. From 0
// with both stages at 0, target 100 and C 0.5, the first tick gives S1 50 and S2 25, the second 75
// and 50. A new target needs no restart.
double TQuickScroller::TFilter::Tick(double Target, double C) {
  const double x = Target - Base;
  S1 = x + C * (S1 - x);
  S2 = S1 + C * (S2 - S1);
  return Base + S2;
}

// How near a smoothed value must come to its target, and the speed per frame below which inertia
// ends.
double TQuickScroller::Tolerance() const { return FOptions.Contains(nbInteger) ? kIntTolerance : kFineTolerance; }

double TQuickScroller::Normalise(double V) const {
  if (std::isnan(V)) return FPosition;
  V = scroller::Sound(V);
  if (FOptions.Contains(nbInteger)) V = std::nearbyint(V);
  // The selection must fit behind the position: a range of 0 to 100 with length 20 ends at 80. An
  // endless bar goes from there straight to FMin, so 85 gives 0, not a remainder.
  const double high = std::max(FMin, FMax - FSelLength);
  // A drag stops at the ends; otherwise an endless bar wraps.
  const bool endless = FOptions.Contains(nbEndless) && FDragMode == sdNone;
  if (V < FMin) return endless ? high : FMin;
  if (V > high) return endless ? FMin : high;
  return V;
}

// ---- geometry

int32_t TQuickScroller::LengthAlong() const { return FOrientation == trHorizontal ? ClientWidth() : ClientHeight(); }
int32_t TQuickScroller::SizeAcross() const { return FOrientation == trHorizontal ? ClientHeight() : ClientWidth(); }

int32_t TQuickScroller::KnobStartAt(double V) const {
  const double span = FMoveMax - FMoveMin;
  if (!(span > 0)) return FTrackStart;
  // Track start 20, track length 100, knob 20 and a move range of 0 to 200 put the value 50 at 20
  // + 80 * 50 / 200 = 40.
  return FTrackStart + scroller::Nearest((FTrackLength - FKnobLength) * (V - FMoveMin) / span);
}

// The inverse of KnobStartAt, but not clamped: a pixel beyond the track gives a value beyond the
// move range, which lets a drag reach the elastic margins.
double TQuickScroller::ValueAt(int32_t Pixel) const {
  const int32_t travel = FTrackLength - FKnobLength;
  if (travel <= 0) return FMoveMin;
  return FMoveMin + static_cast<double>(Pixel - FTrackStart) * (FMoveMax - FMoveMin) / travel;
}

bool TQuickScroller::HasArrowsShown() const {
  return FArrows[0] && Enabled() && !FOptions.Contains(nbHideArrows) &&
         (FOptions.Contains(nbCanSelect) || LengthAlong() >= 2 * FArrowsWidth - Metrics()->BorderSize);
}

void TQuickScroller::Layout() {
  if (!HandleAllocated() || Loading()) return;
  const int32_t b = Metrics()->BorderSize;
  const int32_t l = LengthAlong(), c = SizeAcross();
  const bool knobBorder = controls::BorderWidthOf(FKnob->BorderStyleEx()) > 0;
  int32_t pages = 0;
  if (FOptions.Contains(nbPages)) {
    FPageCell = c;
    // Bad page sizes give as many cells as fit.
    const double n = FPageSize > 0 ? std::nearbyint(FMax / FPageSize) + 1 : 1;
    const int32_t fit = c > 0 ? std::max(1, l / c) : 1;
    pages = std::isfinite(n) ? static_cast<int32_t>(std::clamp(n, 1.0, static_cast<double>(fit))) : 1;
    FArrowsWidth = (l - pages * c) / 2;
  } else if (FOptions.Contains(nbArrowsOnly)) {
    FArrowsWidth = (l + b) / 2;
  }
  FTrackStart = b;
  const bool shown = HasArrowsShown();
  for (int32_t i = 0; i < 2; ++i) {
    TQuickScrollerBtn* arrow = FArrows[i];
    if (!arrow) continue;
    arrow->SetVisible(shown);
    if (!shown) continue;
    const int32_t at = i == 0 ? 0 : l - FArrowsWidth;
    if (FOrientation == trHorizontal)
      arrow->SetBounds(at, 0, FArrowsWidth, c);
    else
      arrow->SetBounds(0, at, c, FArrowsWidth);
  }
  // PlaceKnob puts the knob one border before the track start, so a bordered knob laps over the
  // arrow's edge, while one without a border is pushed in and merely touches it.
  if (shown) FTrackStart = FArrowsWidth + (knobBorder ? 0 : b);
  FTrackLength = FOptions.Contains(nbPages) ? pages * c - 2 * (knobBorder ? 0 : b) : l - 2 * FTrackStart;
  SetPosition(FPosition);
  UpdateKnobLength();
}

void TQuickScroller::UpdateKnobLength() {
  const TDispMetrics* m = Metrics();
  const int32_t b = m->BorderSize, a = 2 * b, t = FTrackLength;
  if (FOptions.Contains(nbCanSelect)) {
    // The selection gives the knob its size in PlaceKnob, so values use the whole track.
    FKnobLength = 0;
    FKnob->SetVisible(true);
  } else {
    int32_t k, low;
    if (FOptions.Contains(nbPages)) {
      k = SizeAcross();
      low = 0;
    } else {
      const double span = FMoveMax - FMoveMin;
      // At 1 to 1 the knob's travel equals the span: track 100, border 1 and span 40 give k 62,
      // FKnobLength 60 and a travel of 40 pixels. Otherwise the knob is one part in span + 1 of
      // the length.
      k = FOptions.Contains(nb1To1KnobWidth) ? a + t - scroller::Nearest(span)
                                             : scroller::Nearest((a + t) / std::max(span + 1, 1.0));
      low = std::max(m->Scaled(11), std::min(m->Scaled(22), scroller::Nearest((a + t) * 2.0 / 3)));
    }
    const int32_t floor = FOptions.Contains(nbShowNumber) ? m->Scaled(static_cast<float>(NumberWidth() + 16)) : low;
    k = std::max(k, floor);
    if (OnSetKnobWidth) OnSetKnobWidth(this, k);
    k = std::min(k, a + t);
    if (FOptions.Contains(nbSnapKnobWidth) && FStyle == ssDefault) {
      const int32_t s = std::max(1, m->Scaled(3));
      // Makes k plus both borders a multiple of s, rounding down: a 2, s 3 and k 24 give 22. The
      // rounding can fall below the borders, hence the lower limit after it.
      k = s * ((a + k) / s) - a;
    }
    k = std::max(k, a);
    FKnobLength = FOptions.Contains(nbReversed) ? 0 : k - a;
    FKnobPixels = FOptions.Contains(nbReversed) ? 0 : k;
    FKnob->SetVisible(Enabled() && low < t);
  }
  SetPositionEx(FPosition, spSmooth);
}

void TQuickScroller::PlaceKnob() {
  if (!FKnob) return;
  const int32_t b = Metrics()->BorderSize;
  // In the elastic margins the knob stays at the end of its track while FPosition goes on.
  const double u = std::clamp(FPosition, FMoveMin, std::max(FMoveMin, FMoveMax));
  int32_t start = KnobStartAt(u) - b, length = FKnobPixels;
  if (FOptions.Contains(nbCanSelect)) {
    const int32_t first = std::min(KnobStartAt(u), FTrackStart + FTrackLength - 3 * b);
    const int32_t last = KnobStartAt(std::min(FMoveMax, u + FSelLength));
    start = first - b;
    // A short selection still gets a knob to take: border 2 and 2 pixels between the ends give
    // max(2, 6) + 4 = 10.
    length = std::max(last - first, 3 * b) + 2 * b;
    FKnobPixels = length;
  }
  FKnobStart = start;
  const int32_t across = SizeAcross();
  const bool h = FOrientation == trHorizontal;
  if (h)
    FKnob->SetBounds(start, FKnob->Top(), length, across);
  else
    FKnob->SetBounds(FKnob->Left(), start, across, length);
  if (FOptions.Contains(nbCanSelect)) {
    // The edges are easier to take with a finger.
    const int32_t e = InputDeviceType == 2 ? Metrics()->Scaled(24) : Metrics()->Scaled(2);
    FKnob->SetHotRect(h ? vcl::Rect(-e, 0, length + e, across) : vcl::Rect(0, -e, across, length + e));
  }
  if (FOptions.Contains(nbShowNumber))
    FKnob->SetCaption(vcl::IntToStr(static_cast<int64_t>(scroller::Nearest(FPosition))));
}

// ---- the value

void TQuickScroller::SetPosition(double Value) {
  FPosition = Normalise(Value);
  PlaceKnob();
}

void TQuickScroller::SetPositionEx(double Position, uint32_t Flags) { SetPositionLen(Position, FSelLength, Flags); }

void TQuickScroller::SetPositionLen(double Position, double Length, uint32_t Flags) {
  if (std::isnan(Position) || std::isnan(Length)) return;
  const double oldPos = FPosition, oldLen = FSelLength;
  Position = scroller::Sound(Position);
  Length = scroller::Sound(Length);
  if (Flags & spClampMove) {
    const double end = std::clamp(Position + Length, FMoveMin, FMoveMax);
    Position = std::clamp(Position, FMoveMin, FMoveMax);
    Length = end - Position;
  }
  // The length is settled before the position, because Normalise subtracts it from FMax.
  FSelLength = std::clamp(Length, FSelMin, std::max(FSelMin, FSelCeiling));
  SetPosition(Position);
  const bool posChanged = FPosition != oldPos, lenChanged = FSelLength != oldLen;
  if (posChanged || lenChanged) {
    // A change from elsewhere ends the inertia. The sample comes after StopInertia, which clears
    // the samples of a running one.
    if (FInertiaTime != 0 && !(Flags & spKeepInertia)) {
      StopInertia();
      if (Flags & spDrag) RecordSample();
    }
    bool leftToStep = false;
    const int32_t g = FSmoothingTime;
    // A time of 0 or more smooths the position alone, so a new length makes both jump; a negative
    // time smooths both.
    if ((g >= 0 && lenChanged) || !(Flags & spSmooth)) {
      StopSmoothing();
    } else if (g != 0 && (posChanged || g < 0) && SmoothingFactor > 0) {
      // If smoothing already runs, the filters simply follow the new FPosition. A new run starts
      // from the old value and makes its first tick at once.
      if (!SmoothingRunning()) {
        UpdateCoefficient();
        FDisplayPos = oldPos;
        FPosFilter.Restart(oldPos);
        if (g < 0) {
          FDisplayLen = oldLen;
          FLenFilter.Restart(oldLen);
        }
        if (AddAnimation(false, SmoothStepOf, this)) {
          leftToStep = true;
          SmoothTicks(1);
        } else {
          StopSmoothing();
        }
      } else {
        leftToStep = true;
      }
    }
    if (FOptions.Contains(nbUpdateOnChange)) Update();
    if (!leftToStep) NotifyChange();
  }
  if (Flags & spEndInteraction) EndInteraction();
}

void TQuickScroller::NotifyChange() {
  if (OnChange) OnChange(this);
}

void TQuickScroller::RecordSample() {
  const uint32_t now = os::GetTickCount();
  // Samples closer together than this are dropped, which keeps the two far enough apart to measure
  // a speed. The unsigned difference holds when the tick count wraps.
  if (FLastSample.Valid && now - FLastSample.Time <= kSampleAge) return;
  FPrevSample = FLastSample.Valid ? FLastSample : TSample{FPosition, now, true};
  FLastSample = {FPosition, now, true};
}

void TQuickScroller::SetRange(double AMax, double AMin) {
  if (std::isnan(AMax) || std::isnan(AMin)) return;
  AMax = scroller::Sound(AMax), AMin = scroller::Sound(AMin);
  if (!FOptions.Contains(nbCanSelect)) FSelMin = 0;
  FMin = AMin;
  FMax = std::max(AMax, AMin + FSelMin);
  // The move range takes the true ends before the elastic margin widens FMin and FMax: 0 to 1000
  // with a margin of 300 gives -300 to 1300 around it.
  SetMoveRange(FMax, FMin);
  if (FOptions.Contains(nbAutoElastic) && FMax > FMin && AnimationLevel > 0) {
    const double margin = Metrics()->Scaled(300);
    FMin -= margin;
    FMax += margin;
  }
  if (SmoothingRunning()) {
    const double high = FMax - FSelMin;
    if (FDisplayPos < FMin || FDisplayPos > high) {
      FDisplayPos = std::clamp(FDisplayPos, FMin, std::max(FMin, high));
      FPosFilter.Restart(FDisplayPos);
    }
    if (FDisplayLen != NoDisplay && (FDisplayLen < FMin || FDisplayLen > FMax)) {
      FDisplayLen = std::clamp(FDisplayLen, FMin, FMax);
      FLenFilter.Restart(FDisplayLen);
    }
  }
  SetEnabled(FMin < FMax);
}

void TQuickScroller::SetMin(double Value) {
  if (Value != FMin) SetRange(FMax, Value);
}

void TQuickScroller::SetMax(double Value) {
  if (Value != FMax) SetRange(Value, FMin);
}

void TQuickScroller::SetMoveRange(double AMax, double AMin) {
  if (std::isnan(AMax) || std::isnan(AMin)) return;
  FMoveMin = std::min(std::max(FMin, scroller::Sound(AMin)), FMax);
  // Keeps FMin <= FMoveMin <= FMoveMax <= FMax; ends given the wrong way round collapse onto
  // FMoveMin.
  FMoveMax = std::max(std::min(FMax, scroller::Sound(AMax)), FMoveMin);
  SetPositionLen(FPosition, FSelLength, 0);
  if (FKnob) UpdateKnobLength();
}

void TQuickScroller::SetSelection(double End, double Start) {
  if (std::isnan(End) || std::isnan(Start)) return;
  const double kept = FSelLength;
  // Normalise would hold both ends below FMax minus the old length, so the length counts as 0
  // while they are read. It is put back so the setter can compare with the true old length.
  FSelLength = 0;
  double e = Normalise(End), s = Normalise(Start);
  if (e < s) std::swap(e, s);
  if (e - s < FSelMin) {
    const double middle = (e + s) / 2;
    s = middle - FSelMin / 2;
    e = middle + FSelMin / 2;
  }
  s = Normalise(s);
  FSelLength = kept;
  SetPositionLen(s, e - s, spSmooth);
}

void TQuickScroller::SetSelMin(double Value) {
  if (!FOptions.Contains(nbCanSelect) && !Loading()) return;
  if (std::isnan(Value)) return;
  FSelMin = std::clamp(Value, 0.0, std::max(0.0, FMax - FMin));
  SetSelection(FPosition + FSelLength, FPosition);
}

void TQuickScroller::SetLineSize(double Value) {
  if (std::isfinite(Value)) FLineSize = scroller::Sound(Value);
}

void TQuickScroller::SetPageSize(double Value) {
  if (!std::isfinite(Value)) return;
  FPageSize = scroller::Sound(Value);
  if (FOptions.Contains(nbPages)) Layout();
}

void TQuickScroller::SetMoveSpeed(float Value) {
  if (std::isfinite(Value)) FMoveSpeed = std::clamp(Value, -1.0e6f, 1.0e6f);
}

void TQuickScroller::SetSmoothingTime(int32_t Value) {
  FSmoothingTime = std::clamp(Value, -scroller::kMaxTime, scroller::kMaxTime);
}

void TQuickScroller::SetInertiaTime(int32_t Value) {
  FInertiaTime = std::clamp(Value, -scroller::kMaxTime, scroller::kMaxTime);
  if (FInertiaTime == 0) StopInertia();
}

// ---- smoothing

void TQuickScroller::UpdateCoefficient() {
  // SmoothingFactor 256 is the full time: 160 at a period of 16 makes 10 frames, h 7.07 and FCoef
  // about 0.52. FCoef to the power of h is 0.01, so one stage has 1% of the way left after h
  // ticks.
  const double n = std::abs(static_cast<double>(FSmoothingTime)) * SmoothingFactor / (Period() * 256);
  if (n == FFrames && FCoef != 0) return;
  FFrames = n;
  const double h = std::max(1.0, n / std::sqrt(2.0));
  FCoef = std::exp(std::log(0.01) / h);
}

void TQuickScroller::StopSmoothing() {
  RemoveAnimation(SmoothStepOf, this);
  FDisplayPos = FDisplayLen = NoDisplay;
}

bool TQuickScroller::SmoothStep() { return SmoothTicks(std::max(1, AnimElapsedTicks())); }

bool TQuickScroller::SmoothTicks(int32_t Ticks) {
  if (!SmoothingRunning()) {
    RemoveAnimation(SmoothStepOf, this);
    return false;
  }
  const double tolerance = Tolerance();
  const bool length = FDisplayLen != NoDisplay;
  bool changed = false, done = false;
  for (int32_t i = 0; i < Ticks && !done; ++i) {
    const double pos = FPosFilter.Tick(FPosition, FCoef);
    changed = changed || pos != FDisplayPos;
    FDisplayPos = pos;
    if (length) {
      const double len = FLenFilter.Tick(FSelLength, FCoef);
      changed = changed || len != FDisplayLen;
      FDisplayLen = len;
    }
    done = std::fabs(FDisplayPos - FPosition) <= tolerance &&
           (!length || std::fabs(FDisplayLen - FSelLength) <= tolerance);
  }
  // Stopped before the report, so that an OnChange handler reading DisplayPosition starts from the
  // exact FPosition.
  if (done) StopSmoothing();
  if (FOptions.Contains(nbUpdateOnChange)) Update();
  if (!length || changed || done) NotifyChange();
  return !done;
}

double TQuickScroller::DisplayPosition() const {
  double v = SmoothingRunning() ? std::clamp(FDisplayPos, FMin, std::max(FMin, FMax)) : FPosition;
  if (!FOptions.Contains(nbElastic)) return v;
  if (v < FMoveMin) {
    const double e = FMoveMin - FMin;
    // Beyond the end the display follows at half speed at first, then ever less: with e 300, a
    // value 300 past the end shows about 50 past it, and the limit is near 59. The test on e
    // avoids dividing by zero.
    if (e > 0) v = FMoveMin - e * std::atan(4 * (FMoveMin - v) / e) / 8;
  } else if (v > FMoveMax) {
    const double e = FMax - FMoveMax;
    if (e > 0) v = FMoveMax + e * std::atan(4 * (v - FMoveMax) / e) / 8;
  }
  return v;
}

// ---- the end of an interaction

void TQuickScroller::EndInteraction() {
  if (OnRelease) OnRelease(this);
  if (FInertiaTime != 0 && AnimationLevel > 0) {
    FVelocity = 0;
    const uint32_t now = os::GetTickCount();
    if (FLastSample.Valid && now - FPrevSample.Time >= kInertiaAge) {
      const double dt = now - FPrevSample.Time;
      // A pause before letting go weakens the throw: up to 50 ms counts as it is, while 70 ms
      // counts as 50 + 10 * (9 - 1) = 130.
      const double d = dt <= 50 ? dt : 50 + 10 * ((1 + (dt - 50) / 10) * (1 + (dt - 50) / 10) - 1);
      // Units per frame: 40 units in 40 ms at a period of 16 give 16.
      FVelocity = (FPosition - FPrevSample.Position) / d * Period();
    }
    FPrevSample = FLastSample = {};
    if (std::fabs(FVelocity) > Tolerance() && AddAnimation(false, InertiaStepOf, this)) {
      FInertia = true;
      InertiaTicks(1);
    } else {
      FVelocity = 0;
      SpringBack();
    }
  } else {
    SpringBack();
  }
  PageSnap();
}

void TQuickScroller::StopInertia() {
  const bool running = FInertia;
  RemoveAnimation(InertiaStepOf, this);
  // Cleared before SpringBack, whose setter call can come back here and then returns at once.
  FInertia = false;
  if (!running) return;
  FVelocity = 0;
  FPrevSample = FLastSample = {};
  SpringBack();
}

bool TQuickScroller::InertiaStep() { return InertiaTicks(std::max(1, AnimElapsedTicks())); }

bool TQuickScroller::InertiaTicks(int32_t Ticks) {
  if (!FInertia) {
    RemoveAnimation(InertiaStepOf, this);
    return false;
  }
  for (int32_t i = 0; i < Ticks && FInertia; ++i) {
    double t = FInertiaTime;
    const bool outside = FPosition < FMoveMin || FPosition > FMoveMax;
    // Outside the move range a throw dies away sooner, as longer times are cut to 250.
    if (FOptions.Contains(nbElastic) && outside) t = std::min(t, kElasticInertiaTime);
    FVelocity *= DecayFactor(t);
    const double before = FPosition;
    // Without spKeepInertia the setter would stop the inertia that is calling it.
    SetPositionEx(FPosition + FVelocity, spSmooth | spKeepInertia);
    // Stopped at an end of the range, the movement is over whatever the velocity says.
    const bool stuck = FPosition == before && (FPosition <= FMin || FPosition >= FMax - FSelLength);
    if (std::fabs(FVelocity) < Tolerance() || stuck) {
      StopInertia();
      PageSnap();
    }
  }
  return FInertia;
}

void TQuickScroller::SpringBack() {
  if (!FOptions.Contains(nbElastic)) return;
  if (FPosition < FMoveMin)
    SetPositionEx(FMoveMin, spSmooth);
  else if (FPosition > FMoveMax)
    SetPositionEx(FMoveMax, spSmooth);
}

void TQuickScroller::PageSnap() {
  if (!FOptions.Contains(nbPages) && !FOptions.Contains(nbSnapToPage)) return;
  if (!(FPageSize > 0)) return;
  // Position 260 with pages of 100 goes to 300, and 250 to 200, as a half rounds to even.
  // spKeepInertia leaves alone a throw that EndInteraction has just started.
  SetPositionEx(std::nearbyint(FPosition / FPageSize) * FPageSize, spSmooth | spKeepInertia);
}

}  // namespace windows
