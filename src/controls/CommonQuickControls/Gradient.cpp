// The light-spot gradient: the spotlight primitive over the area being painted, in
// horizontal bands on the shared worker bank when the area is large.
#include <algorithm>
#include <cmath>

#include "controls/CommonQuickControls.h"
#include "vcl/TypInfo.h"

namespace controls {

namespace {

const vcl::TEnumInfo GradientStyleInfo{"TVectorGradientStyle", {"VG_SpotLight"}};

// The top row of the control is drawn brighter: a lit upper edge.
constexpr float kTopEdgeGain = 1.175f;
// Plot mode in which the surface's own drawing does nothing while the workers paint it.
constexpr uint8_t kWorkersPlotMode = 4;

}  // namespace

const vcl::TClassInfo& TVectorGradient::StaticClass() {
  using C = TVectorGradient;
  static const vcl::TClassInfo info = [] {
    vcl::TClassBuilder<C> b("TVectorGradient", &TQuickGraphicControl::StaticClass());
    PublishQuickFlags(b, true, true, false);
    b.Enum("Style", &C::Style, &C::SetStyle, GradientStyleInfo, VG_SpotLight)
        .Float("XOffset", &C::XOffset, &C::SetXOffset, 0.0)
        .Float("YOffset", &C::YOffset, &C::SetYOffset, 0.0)
        .Float("Radius", &C::Radius, &C::SetRadius, std::nullopt)
        .Float("Aspect", &C::Aspect, &C::SetAspect, std::nullopt)
        .Float("Lightness", &C::Lightness, &C::SetLightness, std::nullopt)
        .Float("Tension", &C::Tension, &C::SetTension, std::nullopt);
    return b.Done();
  }();
  return info;
}

TVectorGradient::TVectorGradient(vcl::TComponent* AOwner) : TQuickGraphicControl(AOwner) {
  SetColor(static_cast<vcl::TColor>(0xA0A0A0A0u));
  SetQuickFlags((QuickFlags() | qfTransparent | qfBuffered) & ~qfSolid);
  FJob = new graphics::TQuickBankJob(&TVectorGradient::BandProc, this);
  FPaintMemo = std::make_unique<TPaintMemo>();
}

TVectorGradient::~TVectorGradient() { delete FJob; }

void TVectorGradient::SetStyle(TVectorGradientStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  Invalidate();
}

void TVectorGradient::SetValue(float& Field, float Value) {
  if (Field == Value) return;
  Field = Value;
  Invalidate();
}

// Rows of the area, in the surface's coordinates; only the control's first row is brighter.
void TVectorGradient::PaintRows(graphics::TDIB* Surface, const TRect& Rows) const {
  if (Rows.IsEmpty()) return;
  const float g = std::max(1.0f, static_cast<float>(Width()) / 2);
  const float cx = FXOffset + g, cy = FYOffset;
  const float radius = static_cast<float>(FRadius * std::sqrt(2.0) * g);
  const float aspect = FAspect * static_cast<float>(Height()) / g;
  const uint32_t color = graphics::ColorToPixel(graphics::ColorOf(Color()));
  TRect rest = Rows;
  if (rest.Top == 0) {
    graphics::Spotlight(Surface, {rest.Left, 0, rest.Right, 1}, color, cx, cy, radius, aspect,
                        FLightness * kTopEdgeGain);
    rest.Top = 1;
  }
  if (!rest.IsEmpty()) graphics::Spotlight(Surface, rest, color, cx, cy, radius, aspect, FLightness);
}

struct TVectorGradient::TBand {
  // Band Index of Count over Area: its rows, the last band to the bottom.
  static TRect Rows(const TRect& Area, int32_t Index, int32_t Count) {
    const int32_t step = Area.Height() / Count;
    const int32_t top = Area.Top + Index * step;
    const int32_t bottom = Index == Count - 1 ? Area.Bottom : top + step;
    return {Area.Left, top, Area.Right, bottom};
  }
};

void QF_CALL TVectorGradient::BandProc(fontlib::TBankJobEntry* Entry) {
  auto* self = static_cast<TVectorGradient*>(Entry->Job->Context);
  if (Entry->Index >= self->FBandCount) return;
  self->PaintRows(self->FBandSurface, TBand::Rows(self->FBandArea, Entry->Index, self->FBandCount));
}

// The light is the same function of each pixel wherever the rest changed: with the same
// light over the same area, a pixel beneath as it was last time gets the pixel it got, and
// only the box of the pixels that differ is lit again.
void TVectorGradient::Paint() {
  graphics::TDIB* surface = Canvas()->DIB;
  if (!surface || FStyle != VG_SpotLight || surface->ClipRect.IsEmpty()) return;
  const TRect image{-surface->OriginX, -surface->OriginY, surface->Width - surface->OriginX,
                    surface->Height - surface->OriginY};
  const TRect area = vcl::Intersect(surface->ClipRect, image);
  if (surface->BitCount != 32 || area.IsEmpty()) return PaintArea(surface, surface->ClipRect);
  TPaintMemo& m = *FPaintMemo;
  const std::vector<double> light{FXOffset,
                                  FYOffset,
                                  FRadius,
                                  FAspect,
                                  FLightness,
                                  static_cast<double>(Width()),
                                  static_cast<double>(Height()),
                                  static_cast<double>(Color()),
                                  static_cast<double>(surface->PatternOriginX),
                                  static_cast<double>(surface->PatternOriginY),
                                  static_cast<double>(surface->OriginX),
                                  static_cast<double>(surface->OriginY)};
  const auto w = static_cast<size_t>(area.Width()), h = static_cast<size_t>(area.Height());
  const auto row = [&](int32_t Y) { return reinterpret_cast<uint32_t*>(surface->PixelPtr(area.Left, Y)); };
  const bool same = light == m.Drawing && area == m.Area && m.Under.size() == w * h && m.Result.size() == w * h;
  m.Under.resize(w * h);
  TRect changed{area.Right, area.Bottom, area.Left, area.Top};
  for (int32_t y = area.Top; y < area.Bottom; ++y) {
    uint32_t* at = m.Under.data() + static_cast<size_t>(y - area.Top) * w;
    const uint32_t* p = row(y);
    if (same) {
      const auto first = std::mismatch(p, p + w, at).first;
      if (first != p + w) {
        const auto n = static_cast<int32_t>(w);
        int32_t last = n - 1;
        while (p[last] == at[last]) --last;
        changed.Left = std::min(changed.Left, area.Left + static_cast<int32_t>(first - p));
        changed.Right = std::max(changed.Right, area.Left + last + 1);
        changed.Top = std::min(changed.Top, y);
        changed.Bottom = y + 1;
      }
    }
    std::copy(p, p + w, at);
  }
  if (!same) changed = area;
  surface->BeginWrite();
  if (same) {
    // The pixels outside the changed box as the light left them last time.
    for (int32_t y = area.Top; y < area.Bottom; ++y) {
      const uint32_t* kept = m.Result.data() + static_cast<size_t>(y - area.Top) * w;
      uint32_t* p = row(y);
      if (y < changed.Top || y >= changed.Bottom) {
        std::copy(kept, kept + w, p);
        continue;
      }
      const auto left = static_cast<size_t>(changed.Left - area.Left),
                 right = static_cast<size_t>(changed.Right - area.Left);
      std::copy(kept, kept + left, p);
      std::copy(kept + right, kept + w, p + right);
    }
  }
  if (!changed.IsEmpty()) PaintArea(surface, changed);
  m.Drawing = light;
  m.Area = area;
  m.Result.resize(w * h);
  for (int32_t y = area.Top; y < area.Bottom; ++y) {
    const uint32_t* p = row(y);
    std::copy(p, p + w, m.Result.data() + static_cast<size_t>(y - area.Top) * w);
  }
}

void TVectorGradient::PaintArea(graphics::TDIB* surface, const TRect& area) {
  if (area.IsEmpty()) return;
  const uint8_t mode = surface->PlotMode;
  surface->SetPlotMode(kWorkersPlotMode);
  const bool bands = FJob && FJob->Valid() && FJob->WorkerCount() > 1 && area.Width() >= BandThreshold &&
                     area.Height() >= BandThreshold;
  if (bands) {
    surface->BeginWrite();  // unshared here, so the workers only write rows
    FBandSurface = surface;
    FBandArea = area;
    FBandCount = std::min(FJob->WorkerCount(), area.Height());
    FJob->Run();
    FBandSurface = nullptr;
    FLastBands = FBandCount;
  } else {
    PaintRows(surface, area);
    FLastBands = 1;
  }
  surface->SetPlotMode(mode);
}

namespace {
const bool Registered = (vcl::RegisterClasses({&TVectorGradient::StaticClass()}), true);
}  // namespace

}  // namespace controls
