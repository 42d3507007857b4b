// Contact sheet of the knobs and sliders as the synthesizer's editor styles them: knobs.png
// (each style at its minimum, a third and its maximum, hovered, pressed and disabled, at
// factors 1 and 2, on the editor's background).
#include <cairo.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "controls/CommonQuickControls.h"
#include "graphics/DIBmp.h"
#include "graphics/Primitives.h"
#include "plugin/Modules.h"
#include "windows/QuickDispMetrics.h"
#include "windows/QuickTimers.h"

namespace {

using namespace controls;
using graphics::TDIB;
using graphics::TRect;

// Opaque surface pixels with the alpha in the top byte; FillRect writes them as they are.
constexpr uint32_t kFormColor = 0xFF5D686E, kBandColor = 0xFF2D383E;

// Wraps the sheet's own pixel memory in a temporary cairo surface, so the text lands in D without
// a copy and D still owns the memory. The surface origin and clip that PaintAt sets on D have no
// effect here: X and Y are sheet coordinates, and Y is the text's baseline.
void Label(TDIB& D, double X, double Y, const std::string& Text, double Size = 12) {
  cairo_surface_t* s =
      cairo_image_surface_create_for_data(D.Image->Bits, CAIRO_FORMAT_ARGB32, D.Width, D.Height, D.WidthBytes);
  cairo_t* c = cairo_create(s);
  cairo_select_font_face(c, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(c, Size);
  cairo_set_source_rgb(c, 0.85, 0.84, 0.80);
  cairo_move_to(c, X, Y);
  cairo_show_text(c, Text.c_str());
  cairo_destroy(c);
  cairo_surface_destroy(s);
}

void MinMax(TCustomWheel& W, int32_t Min, int32_t Max) {
  W.SetMin(Min);
  W.SetMax(Max);
}

// The editor's knob styles.
void StyleKnob(TVectorWheel& K, const std::string& Style) {
  // These settings are shared by the styles and must come before the branches below, which replace
  // some of them: KR, for instance, sets its own rail colour, cap style, gear size and fill
  // colours over the ones given here.
  K.SetVectorOptions({vwAutoGearOutColor});
  K.SetRailColor(0x006B655A);
  // The two angles lie 0.4488 either side of 4.7124 (three halves of pi), so the knob's travel is
  // symmetric about that direction. Changing one without the other tilts the scale.
  K.SetStartAngle(4.263589859f);
  K.SetEndAngle(5.161188126f);
  K.SetPauseStepStyle(VWPS_InRuler);
  K.SetCapStyle(VWC_Chrome6);
  K.SetGearTexture(VWGT_SmoothGlossy);
  K.SetFillColor(0x0058E7B1);
  K.SetFillPressedColor(0x0058E7B1);
  K.SetGearColor(0xFF4D483F);
  K.SetCapColor(0x006A6762);
  K.SetGearSize(0.75f);
  K.SetCapShadowSize(-1);
  K.SetDentSize(0.1f);
  K.SetFXWhen(FX_OnOver);
  K.SetGearShadowSize(0.27f);
  if (Style == "KC") {
    MinMax(K, -24, 24);
    K.SetOptions({wwAutoSize, wwRulerPauses, wwSmoothing});
    K.SetMoveSpeed(1);
    K.SetRulerBigSteps(4);
    K.SetRulerSmallSteps(12);
    K.SetRailStyle(VWR_RulerOut);
    K.SetGearStyle(VWG_Cog);
    K.SetCapSize(0.85f);
    K.SetPointerDentSize(0.8f);
    K.SetDentGap(0.9f);
    K.SetDentCount(1);
  } else if (Style == "KR") {
    MinMax(K, 0, 64);
    K.SetOptions({wwAutoSize, wwSmoothing, wwTweakSmoothing});
    K.SetVectorOptions({vwPointerOnCap});
    K.SetRulerBigSteps(1);
    K.SetRulerSmallSteps(8);
    K.SetRailColor(0x009E988D);
    K.SetRailStyle(VWR_InterFill);
    K.SetCapStyle(VWC_Bevelled);
    K.SetGearStyle(VWG_None);
    K.SetPauseStepStyle(VWPS_Dot);
    K.SetPointerStyle(VWP_ShortLine);
    K.SetFillColor(0x0030A8FF);
    K.SetFillPressedColor(0x00317EFF);
    K.SetCapColor(0x00676055);
    K.SetGearSize(0.7f);
    K.SetCapSize(0.9f);
    K.SetGearShadowSize(0.1f);
    K.SetCapShadowSize(0.3f);
    K.SetDentSize(0.05f);
  } else {
    // KF, KP and KM
    const bool fine = Style == "KF";
    // The nested choices give KF -100 to 100, KP -64 to 64 and KM 0 to 128. An unknown style name
    // would also end up here and get KM's range, since only KC and KR have branches of their own.
    MinMax(K, fine ? -100 : Style == "KP" ? -64 : 0, fine ? 100 : Style == "KP" ? 64 : 128);
    // The default is the middle of each range: 64 for KM's 0 to 128, and 0 for the two symmetric
    // ranges.
    K.SetDefaultValue(Style == "KM" ? 64 : 0);
    K.SetOptions({wwAutoSize, wwPause, wwSmoothing});
    K.SetMoveSpeed(fine ? 16 : 8);
    K.SetRulerBigSteps(2);
    K.SetRulerSmallSteps(0);
    K.SetRailStyle(VWR_InterFill);
    K.SetGearStyle(VWG_Dented);
    K.SetCapSize(0.9f);
    K.SetDentGap(0.1f);
    K.SetDentCount(5);
    // The comma keeps both calls under the one condition; KF skips them and keeps the fill colours
    // of the shared block.
    if (!fine) K.SetFillColor(0x0030A8FF), K.SetFillPressedColor(0x0030A8FF);
    if (Style == "KM") K.SetPointerDentSize(0.8f);
  }
}

void StyleSlider(TVectorSlider& S, bool Detune) {
  // Detune picks 50 instead of 64 steps to each side of zero and, further down, turns the sign of
  // the ruler's pan. The other settings are the same for both kinds.
  MinMax(S, Detune ? -50 : -64, Detune ? 50 : 64);
  S.SetDefaultValue(0);
  S.SetOptions({wwCentered, wwPause, wwSmoothing, wwSliderIncMode});
  S.SetMoveSpeed(8);
  S.SetVectorOptions({vwReflection, vwSnapRuler, vwSnapHandle, vwFillRail});
  S.SetRulerBigSteps(2);
  S.SetRulerSmallSteps(2);
  S.SetRailColor(0x006B655A);
  S.SetFillColor(0x002D46F4);
  S.SetFillPressedColor(0x0030A8FF);
  S.SetHandleColor(0x00353027);
  S.SetHandlePressedColor(0x00454037);
  S.SetHandleSize(13);
  S.SetHandleSizeAspect(2.1f);
  S.SetHandlePinch(0.15f);
  S.SetHandleMiddle(0.6f);
  S.SetHandleBorder(0.05f);
  S.SetHandleCornerSize(0.1f);
  S.SetRulerPan(Detune ? -0.3f : 0.3f);
  S.SetShadowSize(0.5f);
  S.SetPauseStepStyle(VSPS_InRuler);
  S.SetRulerStyle(VSRU_InterFill);
  S.SetRailStyle(VSR_Gauge);
  S.SetHandleStyle(VSH_Mixer);
  S.SetPointerStyle(VSP_ColorLine);
  S.SetFXWhen(FX_OnPress);
}

enum TLook { lkRest, lkHover, lkPressed, lkDisabled };

// Paints the control at (X, Y) of the sheet, through its own origin and clip.
void PaintAt(TDIB& D, TCustomWheel& C, int32_t X, int32_t Y, TLook Look) {
  // A pressed control is highlighted as well, since the pointer is over it while it is held.
  C.SetHighlight(Look == lkHover || Look == lkPressed);
  if (Look == lkPressed) C.SetPressed(true);
  // Kept so that the end of the method can put the options back: Sheet paints one knob in six
  // looks, and the disabled flag must not reach the next one.
  TWheelOptions o = C.Options();
  if (Look == lkDisabled) C.SetOptions(o + TWheelOptions{wwShowDisabled});
  TRect outside;
  C.GetRect_Outside(outside);
  TDIB* target = &D;
  TDIB* scratch = nullptr;
  if (Look == lkDisabled) {
    // The disabled fade: drawn apart, then laid on at the faded opacity.
    scratch = graphics::AcquireTempDIB(outside.Width(), outside.Height());
    // Cleared to transparent, so that only what the control paints is blended onto the sheet.
    scratch->FillRect({0, 0, outside.Width(), outside.Height()}, 0);
    // Moves the control's outer rectangle to the scratch surface's corner. With outside.Left at
    // -3, the origin shifts by +3 and the leftmost pixels fall on column 0.
    scratch->MoveOrigin(-outside.Left, -outside.Top, graphics::CF_UpdateVector);
    target = scratch;
  } else {
    // The origin moves first, because the clip after it is given in the control's own coordinates.
    D.MoveOrigin(X, Y, graphics::CF_UpdateVector);
    D.SetClipRect(outside);
  }
  // The canvas borrows the target for this one Paint and is detached right after, so the control
  // keeps no pointer to a surface that is handed back below.
  C.Canvas()->DIB = target;
  C.Paint();
  C.Canvas()->DIB = nullptr;
  if (scratch) {
    // Undoes the shift before the copy, whose source rectangle starts at 0, 0, and before the
    // surface is given back.
    scratch->MoveOrigin(outside.Left, outside.Top, graphics::CF_UpdateVector);
    scratch->AlphaDrawTo(&D, X + outside.Left, Y + outside.Top, {0, 0, outside.Width(), outside.Height()},
                         DisabledFadeAlpha(1));
    graphics::ReleaseTempDIB(scratch);
  } else {
    // Moves are relative, so this exact opposite is what returns the sheet's origin to zero for
    // the next control.
    D.MoveOrigin(-X, -Y, graphics::CF_UpdateVector);
    D.ResetClipRect();
  }
  C.SetPressed(false);
  C.SetHighlight(false);
  C.SetOptions(o);
}

void Sheet(const std::string& Folder) {
  windows::AnimationLevel = 0;  // highlights jump to their level
  TDIB d(1280, 1190, 32, true);
  d.FillRect({0, 0, d.Width, d.Height}, kFormColor);
  // Declared ahead of the controls that are given its address, so it outlives them.
  windows::TDispMetrics two;
  two.SetPPI(192, 192);
  const char* styles[] = {"KC", "KF", "KP", "KM", "KR"};
  const int32_t sizes[] = {70, 56, 56, 70, 60};
  const char* looks[] = {"min", "1/3", "max", "hover", "pressed", "disabled"};
  int32_t y = 20;
  for (int32_t scale = 1; scale <= 2; ++scale) {
    // Remembers where this factor's block starts; y runs on through the knob rows, while the
    // sliders are placed from the top again.
    const int32_t top = y;
    Label(d, 10, y + 4, scale == 1 ? "Factor 1" : "Factor 2", 14);
    y += 14;
    int32_t x = 60;
    for (int32_t i = 0; i < 6; ++i) Label(d, x + i * (80 * scale) + 4, y + 4, looks[i]);
    y += 10;
    for (int32_t s = 0; s < 5; ++s) {
      auto k = std::make_unique<TVectorWheel>(nullptr);
      if (scale == 2) AssignMetrics(k.get(), &two);
      StyleKnob(*k, styles[s]);
      k->SetBounds(0, 0, sizes[s] * scale, sizes[s] * scale);
      k->LayoutChanged();
      // The randomness knob sits on the editor's dark bottom band.
      if (s == 4) d.FillRect({0, y - 6 * scale, 60 + 6 * 80 * scale, y + (sizes[s] + 6) * scale}, kBandColor);
      Label(d, 10, y + 30 * scale, styles[s]);
      // Integer division cuts the third: KF gives -100 + 200 / 3 = -34, KC gives -24 + 48 / 3 =
      // -8.
      const int32_t values[] = {k->Min(), k->Min() + (k->Max() - k->Min()) / 3, k->Max(), 0, 0, 0};
      for (int32_t i = 0; i < 6; ++i) {
        // Hover, pressed and disabled share one value at two thirds, so those three differ in look
        // alone; for KC it is -24 + 96 / 3 = 8.
        k->SetValue(i < 3 ? values[i] : k->Min() + (k->Max() - k->Min()) * 2 / 3);
        PaintAt(d, *k, x + i * (80 * scale), y, i == 3 ? lkHover : i == 4 ? lkPressed : i == 5 ? lkDisabled : lkRest);
      }
      y += (sizes[s] + 10) * scale;
    }
    // Sliders beside the knobs.
    const int32_t sx = 60 + 6 * 80 + 20;
    if (scale == 1) {
      // Even columns are detune sliders, odd ones use the wider range, so the minimum shows -50,
      // the third -64 + 128 / 3 = -22 and the maximum 50.
      for (int32_t i = 0; i < 6; ++i) {
        auto sl = std::make_unique<TVectorSlider>(nullptr);
        StyleSlider(*sl, i % 2 == 0);
        sl->SetBounds(0, 0, 34, 85);
        sl->LayoutChanged();
        sl->SetValue(i < 3 ? (i == 0 ? sl->Min() : i == 1 ? sl->Min() + (sl->Max() - sl->Min()) / 3 : sl->Max()) : 20);
        PaintAt(d, *sl, sx + i * 48, top + 40, i == 3 ? lkHover : i == 4 ? lkPressed : i == 5 ? lkDisabled : lkRest);
      }
    } else {
      for (int32_t i = 0; i < 3; ++i) {
        auto sl = std::make_unique<TVectorSlider>(nullptr);
        AssignMetrics(sl.get(), &two);
        StyleSlider(*sl, true);
        // Must follow StyleSlider, which sets 13; this doubles it for factor 2, as the bounds
        // below are doubled.
        sl->SetHandleSize(26);
        sl->SetBounds(0, 0, 68, 170);
        sl->LayoutChanged();
        sl->SetValue(i == 0 ? -50 : i == 1 ? 0 : 30);
        // The knob columns at factor 2 end at 60 + 6 * 160 = 1020, so the sliders start at 1040;
        // the third ends at 1268, inside the sheet's 1280.
        PaintAt(d, *sl, 1040 + i * 80, top + 40, i == 2 ? lkPressed : lkRest);
      }
    }
    y += 10;
  }
  // The last knob row ends at 1164 with its gap, so this strip from 1170 to 1190 covers none of
  // them.
  d.FillRect({0, d.Height - 20, d.Width, d.Height}, kBandColor);
  d.SaveToFile(Folder + "/knobs.png");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : ".";
  kp::StartModules();
  // A missing engine is reported but does not stop the run.
  if (!graphics::VectorFactory) std::fprintf(stderr, "gallery: the signal library's vector engine is missing\n");
  Sheet(folder);
  kp::EndModules();
  // Frees cairo's static caches, which requires that no cairo object is still in use; the sheet
  // and its controls were local to Sheet and are gone by now.
  cairo_debug_reset_static_data();
  return 0;
}
