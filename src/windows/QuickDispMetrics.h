#pragma once
// Display metrics: the scaling factors of one pixel density, the five process-wide
// metrics objects, and the user settings all of the maker's programs share.
#include <cstdint>

#include "vcl/SysUtils.h"
#include "os/Library.h"

namespace windows {

// Lengths designed at 96 pixels per inch, converted to pixels of one density.
class TDispMetrics {
 public:
  TDispMetrics() { SetPPI(96, 96); }

  int32_t PPI = 96;
  float Factor = 1;
  float InvFactor = 1;
  int32_t TruePPI = 96;
  float TrueFactor = 1;
  int32_t BorderSize = 1;
  int32_t ThinBorderSize = 1;
  float BorderSizeF = 1;
  float ThinBorderSizeF = 1;
  float StrokeFactor = 1;
  float HalfStrokeFactor = 1;
  int32_t IntFactor = 1;

  void SetPPI(int32_t APPI, int32_t ATruePPI);
  int32_t Scaled(float X) const;
  float ScaledF(float X) const { return X * Factor; }
  int32_t TrueScaled(float X) const;
  float TrueScaledF(float X) const { return X * TrueFactor; }
  float Unscaled(float X) const { return X * InvFactor; }
};

// round(X − 0.49999997) with the single-precision constant, ties to even: the floor of X
// except less than 0.00000003 below a whole number.
int32_t RoundDown(double X);

// The process-wide metrics objects, made by InitDisplayMetrics; holders only borrow them.
extern TDispMetrics* DefaultMetrics;
extern TDispMetrics* MainMetrics;
extern TDispMetrics* PopupMetrics;
extern TDispMetrics* ToolbarMetrics;
extern TDispMetrics* RoundedMetrics;

// The shared user settings and further process-wide values.
extern int32_t InputDeviceType;  // 0 mouse, 1 pen, 2 touch
extern int32_t AnimationLevel;
extern int32_t SmoothingFactor;
extern float SmoothingCoef;
extern bool MenuTransparency;
extern int32_t PPIFlags;  // bit 0: strokes follow the full factor
extern int32_t CursorsPPI;
extern vcl::String ScalingNotice;
extern int32_t MonitorRawPPI;  // 0 when unknown
extern int32_t DragThreshold;
extern int32_t FramePeriod;  // milliseconds

extern const char* const SScalingClipped;
extern const char* const SGeneralSettingsKey;  // below HKEY_CURRENT_USER

// What the graphics layer above lends the services, set as its files are linked in: how the
// fonts start, how scaled bitmaps are dropped when the scaling changes, and the font
// library's entry of the shared animation timer. A null entry does nothing.
struct TGraphicsLink {
  void (*StartFonts)() = nullptr;
  void (*EmptyScaledBitmaps)() = nullptr;
  os::FARPROC (*AnimTimerEntry)() = nullptr;
};
extern TGraphicsLink GraphicsLink;
void StartLinkedFonts();

// What the modules built later do when a setting changes; a null entry does nothing.
// The popup-menu entries are set while the popup-menu properties exist.
struct TDisplayHooks {
  void (*RebuildCursors)() = nullptr;
  void (*ReloadPopupFonts)() = nullptr;
  void (*UpdatePopupFadeMode)() = nullptr;
  void (*SetPopupMargins)(int32_t Margin) = nullptr;
  void (*StartFonts)() = StartLinkedFonts;  // does nothing once started
  void (*SetTimerFramePeriod)(int32_t Period) = nullptr;
};
extern TDisplayHooks DisplayHooks;

// What the window system says about the screen.
struct TScreenFacts {
  int32_t PixelsPerInch = 96;
  int32_t DesktopHeight = 1080;  // all monitors
  int32_t MonitorCount = 1;
  // The raw density (type 2) of the first monitor; null when the system lacks it.
  bool (*RawDpi)(uint32_t& X, uint32_t& Y) = nullptr;
  // IsProcessDPIAware: −1 when the system lacks it.
  int32_t DpiAware = -1;
};
TScreenFacts ReadScreenFacts();
// Where the screen facts come from (tests put their own screens here).
extern TScreenFacts (*ScreenFactsSource)();

void ApplyGuiScaling(int32_t Main, int32_t Popups, int32_t Toolbars, int32_t ATruePPI, int32_t Rounded);
void LoadGeneralSettings();
void SetInputDeviceType(int32_t Type, bool Quiet);
void SetAnimationLevel(int32_t Level);
void SetSmoothingFactor(int32_t Factor);
void SetMenuTransparency(bool Flag);
void SetFramePeriod(int32_t Period);
void InitDisplayMetrics();
void DoneDisplayMetrics();

}  // namespace windows
