#pragma once
// The toolkit's passive controls: a text label drawn with a toolkit font that can size
// itself to its caption, the light-spot gradient the editor uses as its background, and
// a windowed control with a non-client border.
#include <cstdint>
#include <memory>

#include "controls/QuickControls.h"
#include "graphics/Primitives.h"
#include "graphics/QuickFont.h"

namespace controls {

enum TQuickLabelStyle : uint8_t { QL_Square, QL_Rounded, QL_RoundedTop, QL_RoundedBottom, QL_RoundedSubtle };

enum TQuickLabelOption {
  loAutoSize,
  loAutoWidth,
  loKeepInside,
  loVCenter,
  loVCenterUpper,
  loWordWrap,
  loEndEllipsis,
  loPathEllipsis,
  loTransparent,
  loNoFlicker,
  loNoClicks,
  loShowDisabled,
  loNoMoveUp,
  loHCenter
};
using TQuickLabelOptions = vcl::TSet<TQuickLabelOption>;

// Layout flags of a label's text for its options and alignment.
uint32_t LabelTextFlags(TQuickLabelOptions Options, vcl::TAlignment Alignment);

class TQuickLabel : public TQuickGraphicControl {
  VCL_DECLARE_CLASS

 public:
  explicit TQuickLabel(vcl::TComponent* AOwner);

  TQuickLabelStyle Style() const { return FStyle; }
  void SetStyle(TQuickLabelStyle Value);
  vcl::TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(vcl::TAlignment Value);
  vcl::TTextLayout Layout() const { return FLayout; }
  void SetLayout(vcl::TTextLayout Value);
  TQuickLabelOptions Options() const { return FOptions; }
  void SetOptions(TQuickLabelOptions Value);
  float TextOffset() const { return FTextOffset; }
  void SetTextOffset(float Value);
  uint32_t TextFlags() const { return FTextFlags; }
  int32_t TextAlpha() const { return FTextAlpha; }
  const TRect& Extent() const { return FExtent; }

  void Paint() override;
  void GetRect_Outside(TRect& R) override { R = FExtent; }
  void ChangeScale(int32_t M, int32_t D) override;
  void Loaded() override;
  void Dispatch(vcl::TMessage& Message) override;

 protected:
  void Resize() override;

 private:
  void AutoSize();
  void UpdateExtent();
  bool AutoSizing() const { return FOptions.Contains(loAutoSize) || FOptions.Contains(loAutoWidth); }
  void PaintBackground(graphics::TDIB* Surface);

  TQuickLabelStyle FStyle = QL_Square;
  uint32_t FTextFlags = 0;
  int32_t FTextAlpha = 272;
  TRect FExtent;
  float FTextOffset = 0;
  TQuickLabelOptions FOptions;
  vcl::TAlignment FAlignment = vcl::taLeftJustify;
  vcl::TTextLayout FLayout = vcl::tlTop;
  bool FScaling = false;  // auto sizing waits until the scaling is done
};

enum TVectorGradientStyle : uint8_t { VG_SpotLight };

struct TPaintMemo;

class TVectorGradient : public TQuickGraphicControl {
  VCL_DECLARE_CLASS

 public:
  explicit TVectorGradient(vcl::TComponent* AOwner);
  ~TVectorGradient() override;

  TVectorGradientStyle Style() const { return FStyle; }
  void SetStyle(TVectorGradientStyle Value);
  float XOffset() const { return FXOffset; }
  void SetXOffset(float Value) { SetValue(FXOffset, Value); }
  float YOffset() const { return FYOffset; }
  void SetYOffset(float Value) { SetValue(FYOffset, Value); }
  float Radius() const { return FRadius; }
  void SetRadius(float Value) { SetValue(FRadius, Value); }
  float Aspect() const { return FAspect; }
  void SetAspect(float Value) { SetValue(FAspect, Value); }
  float Lightness() const { return FLightness; }
  void SetLightness(float Value) { SetValue(FLightness, Value); }
  float Tension() const { return FTension; }
  void SetTension(float Value) { FTension = Value; }

  void Paint() override;
  // Areas at least this large in both directions are painted in bands on the worker bank.
  static constexpr int32_t BandThreshold = 200;
  // How many bands the last paint used (1: on the calling thread).
  int32_t LastBandCount() const { return FLastBands; }

 private:
  struct TBand;
  static void QF_CALL BandProc(fontlib::TBankJobEntry* Entry);
  void SetValue(float& Field, float Value);
  void PaintRows(graphics::TDIB* Surface, const TRect& Rows) const;
  void PaintArea(graphics::TDIB* Surface, const TRect& Area);

  TVectorGradientStyle FStyle = VG_SpotLight;
  float FXOffset = 0, FYOffset = 0;
  float FRadius = 1, FAspect = 1, FLightness = 0.7f, FTension = 1.0f / 3;
  graphics::TQuickBankJob* FJob = nullptr;
  // What the workers paint, set before each run.
  graphics::TDIB* FBandSurface = nullptr;
  TRect FBandArea;
  int32_t FBandCount = 0;
  int32_t FLastBands = 0;
  // The last paint, given back while the light and the pixels beneath stay.
  std::unique_ptr<TPaintMemo> FPaintMemo;
};

// Border width in pixels of each style, and the styles' names in form resources.
int32_t BorderStyleWidth(graphics::TQuickBorderStyle Style);
extern const vcl::TEnumInfo QuickBorderStyleInfo;

class TQuickBorderedControl : public TExtraQuickCustomControl {
  VCL_DECLARE_CLASS

 public:
  explicit TQuickBorderedControl(vcl::TComponent* AOwner);

  graphics::TQuickBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(graphics::TQuickBorderStyle Value);
  int32_t BevelDepth() const { return FBevelDepth; }
  void SetBevelDepth(int32_t Value);
  const graphics::TBevelColors& Bevel() const { return FBevel; }

  void Dispatch(vcl::TMessage& Message) override;

 private:
  // Painted by a paint root: the root draws everything, the system frame stays default.
  bool PaintedByRoot() const;
  void UpdateBevel();
  void PaintBorder(os::HRGN UpdateRegion);

  graphics::TQuickBorderStyle FBorderStyle = graphics::bsNone;
  int32_t FBevelDepth = 86;
  graphics::TBevelColors FBevel;
};

}  // namespace controls

// ---- selectors: the value model and the cell-grid selectors
#include "controls/CommonQuickControls/Selectors.h"

// ---- knobs: drag, wheel, auto-repeat and touch behaviour of knobs and sliders
#include "controls/CommonQuickControls/Wheel.h"

// ---- knobs: the vector knob and slider
#include "controls/CommonQuickControls/VectorWheel.h"
