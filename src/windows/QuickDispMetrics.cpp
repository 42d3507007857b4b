/*
 * Turns screen density and the stored user settings into scaling factors, and tells the cursors,
 * fonts, popups and bitmaps to follow through hooks that may be null. InitDisplayMetrics creates
 * the metrics objects first, then measures the screen and loads the settings, which end in
 * ApplyGuiScaling. That function fills in and limits the densities and passes them to SetPPI,
 * where the pixel sizes are derived. The settings are process-wide globals, so values SetPPI
 * reads, such as PPIFlags, must be set before scaling is applied.
 */
#include "windows/QuickDispMetrics.h"

#include <algorithm>
#include <cmath>

#include <memory>

#include "os/Display.h"
#include "vcl/Forms.h"
#include "vcl/Registry.h"

namespace windows {

const char* const SScalingClipped = "The GUI scaling factor has been clipped for safety on this desktop.";
const char* const SGeneralSettingsKey = "Software\\Lumenfold\\Shared\\General";

TDispMetrics* DefaultMetrics = nullptr;
TDispMetrics* MainMetrics = nullptr;
TDispMetrics* PopupMetrics = nullptr;
TDispMetrics* ToolbarMetrics = nullptr;
TDispMetrics* RoundedMetrics = nullptr;

int32_t InputDeviceType = 0;
int32_t AnimationLevel = 2;
int32_t SmoothingFactor = 128;
float SmoothingCoef = 1;
bool MenuTransparency = true;
int32_t PPIFlags = 1;
int32_t CursorsPPI = 0;
vcl::String ScalingNotice;
int32_t MonitorRawPPI = 0;
// Rewritten by each SetPPI call on whichever object, the constructor's included, so the last true
// density set decides it.
int32_t DragThreshold = 2;
// A 60 Hz display until the animation timer measures the real period.
int32_t FramePeriod = 16;

TGraphicsLink GraphicsLink;
TDisplayHooks DisplayHooks;

void StartLinkedFonts() {
  if (GraphicsLink.StartFonts) GraphicsLink.StartFonts();
}

namespace {

bool Done = false;

// The single-precision constant just below one half.
constexpr float kHalfDown = 0.49999997f;

// Ties go to the even neighbour in the default rounding mode: 4.5 gives 4, 5.5 gives 6.
int32_t RoundEven(float X) { return static_cast<int32_t>(std::nearbyint(X)); }

void Call(void (*Hook)()) {
  if (Hook) Hook();
}

// The font hook doubles as the sign that the popup properties exist; SetAnimationLevel relies on
// it before touching margins.
bool PopupPropertiesExist() { return DisplayHooks.ReloadPopupFonts != nullptr; }

// Computes 1 − 0.01^(FramePeriod / span): a value that closes this fraction of its remaining
// distance each frame has 1% left after span milliseconds. With factor 128 and 16 ms frames, span
// is 137.5 and the result about 0.415. A factor of zero or less gives 1, a jump in one step, and
// avoids dividing by zero.
void RecomputeSmoothing() {
  if (SmoothingFactor <= 0) {
    SmoothingCoef = 1;
    return;
  }
  const double span = SmoothingFactor * 1.07421875;
  SmoothingCoef = static_cast<float>(1.0 - std::exp(std::log(0.01) * FramePeriod / span));
}

}  // namespace

int32_t RoundDown(double X) {
  // The difference is kept wider than single precision, where 1 − 0.49999997 would tie to 0.5.
  return static_cast<int32_t>(std::nearbyint(X - static_cast<double>(kHalfDown)));
}

void TDispMetrics::SetPPI(int32_t APPI, int32_t ATruePPI) {
  PPI = std::clamp(APPI, 96, 384);
  float f = static_cast<float>(PPI) / 96.0f;
  // Factors snap to quarters below 2 and to halves from there on, and PPI is then recomputed to
  // match: 110 gives 1.146, snaps to 1.25 and becomes 120; 230 gives 2.396, snaps to 2.5 and
  // becomes 240.
  f = f < 2 ? static_cast<float>(RoundEven(f * 4)) / 4 : static_cast<float>(RoundEven(f * 2)) / 2;
  Factor = f;
  PPI = RoundEven(Factor * 96);
  InvFactor = 1 / Factor;
  TruePPI = ATruePPI;
  TrueFactor = static_cast<float>(ATruePPI) / 96.0f;
  float l = 1;
  if (PPI != 96) {
    l = (PPIFlags & 1) ? Factor : Factor * 0.5f;
    if (l <= 1) l = 1;
  }
  BorderSize = RoundDown(l);
  // At a stroke factor of 1 the product 0.55 rounds down to 0, so the minimum keeps the thin
  // border visible.
  ThinBorderSize = std::max(RoundDown(l * 0.55f), 1);
  BorderSizeF = static_cast<float>(BorderSize);
  ThinBorderSizeF = static_cast<float>(ThinBorderSize);
  StrokeFactor = l;
  HalfStrokeFactor = l * 0.5f <= 1 ? 1 : l * 0.5f;
  IntFactor = RoundDown(Factor);
  // TrueScaled reads TrueFactor, so this has to come after its assignment.
  DragThreshold = TrueScaled(2);
}

int32_t TDispMetrics::Scaled(float X) const { return RoundDown(static_cast<double>(X) * Factor); }

int32_t TDispMetrics::TrueScaled(float X) const { return RoundDown(static_cast<double>(X) * TrueFactor); }

namespace {

// The framework's screen, or one read now when the application has not started.
class TScreenInUse {
 public:
  TScreenInUse() : FScreen(vcl::Screen) {
    if (!FScreen) {
      FOwn = std::make_unique<vcl::TScreen>(nullptr);
      FScreen = FOwn.get();
    }
  }
  vcl::TScreen* operator->() const { return FScreen; }

 private:
  std::unique_ptr<vcl::TScreen> FOwn;
  vcl::TScreen* FScreen;
};

// X and Y are written only on success.
bool FirstMonitorRawDpi(uint32_t& X, uint32_t& Y) {
  TScreenInUse screen;
  if (screen->MonitorCount() == 0) return false;
  os::UINT x = 0, y = 0;
  if (os::GetDpiForMonitor(screen->Monitors(0)->Handle, os::MDT_RAW_DPI, &x, &y) != os::S_OK) return false;
  X = x;
  Y = y;
  return true;
}

}  // namespace

TScreenFacts ReadScreenFacts() {
  TScreenInUse screen;
  TScreenFacts facts;
  facts.PixelsPerInch = screen->PixelsPerInch();
  facts.DesktopHeight = screen->DesktopHeight();
  facts.MonitorCount = screen->MonitorCount();
  // The OS layer always offers both.
  facts.RawDpi = FirstMonitorRawDpi;
  facts.DpiAware = os::IsProcessDPIAware() ? 1 : 0;
  return facts;
}

TScreenFacts (*ScreenFactsSource)() = ReadScreenFacts;

// A density below 96 means "not given": Main then takes the screen's, Popups and Toolbars take
// Main's.
void ApplyGuiScaling(int32_t Main, int32_t Popups, int32_t Toolbars, int32_t ATruePPI, int32_t Rounded) {
  const TScreenFacts screen = ScreenFactsSource();
  if (Main < 96) Main = std::max(screen.PixelsPerInch, 96);
  if (Popups < 96) Popups = Main;
  if (Toolbars < 96) Toolbars = Main;
  // The interface keeps at least 512 logical pixels of height.
  const int32_t limit = static_cast<int32_t>(static_cast<int64_t>(screen.DesktopHeight) * 96 / 512);
  if (limit < Main || limit < Popups || limit < Toolbars) {
    Main = std::min(Main, limit);
    Popups = std::min(Popups, limit);
    Toolbars = std::min(Toolbars, limit);
    ScalingNotice = SScalingClipped;
  }
  if (Rounded < 96) Rounded = Main;
  // Rounds to whole multiples of 96, halves upwards: 143 gives 96, 144 gives 192.
  Rounded = (Rounded + 48) / 96 * 96;
  if (ATruePPI < 96) ATruePPI = MonitorRawPPI != 0 ? MonitorRawPPI : Main;
  if (!MainMetrics) return;  // not started
  MainMetrics->SetPPI(Main, ATruePPI);
  PopupMetrics->SetPPI(Popups, ATruePPI);
  ToolbarMetrics->SetPPI(Toolbars, ATruePPI);
  RoundedMetrics->SetPPI(Rounded, ATruePPI);
  // Passing the current type skips the cursor rebuild and leaves just the popup font reload, which
  // runs once the metrics hold their new factors.
  SetInputDeviceType(InputDeviceType, false);
  if (GraphicsLink.EmptyScaledBitmaps) GraphicsLink.EmptyScaledBitmaps();
}

void LoadGeneralSettings() {
  vcl::TQuickRegIniFile ini(SGeneralSettingsKey);
  auto read = [&ini](const char* Name, int32_t Default) { return ini.ReadInteger("", Name, Default); };
  // Quiet, because InitDisplayMetrics rebuilds the cursors itself once all settings are in.
  SetInputDeviceType(read("Input device type", 0), true);
  SetAnimationLevel(read("Fancy animations", AnimationLevel));
  SetSmoothingFactor(read("Smoothing factor", SmoothingFactor));
  SetMenuTransparency(read("Menu transparency", MenuTransparency ? 1 : 0) != 0);
  const int32_t main = read("Main PPI", 0);
  const int32_t popups = read("Popups PPI", 0);
  const int32_t toolbars = read("Toolbars PPI", 0);
  CursorsPPI = read("Cursors PPI", 0);
  const int32_t rounded = read("Rounded PPI", 0);
  const int32_t truePPI = read("True PPI", 0);
  // Must precede ApplyGuiScaling, whose SetPPI calls choose the stroke width by it.
  PPIFlags = read("PPI flags", 1);
  ApplyGuiScaling(main, popups, toolbars, truePPI, rounded);
}

void SetInputDeviceType(int32_t Type, bool Quiet) {
  if (Type != InputDeviceType) {
    InputDeviceType = Type;
    if (!Quiet) Call(DisplayHooks.RebuildCursors);
  }
  // Runs even when the type is unchanged; ApplyGuiScaling depends on that.
  if (PopupPropertiesExist()) DisplayHooks.ReloadPopupFonts();
}

void SetAnimationLevel(int32_t Level) {
  if (Level == AnimationLevel) return;
  AnimationLevel = Level;
  Call(DisplayHooks.UpdatePopupFadeMode);
  if (PopupPropertiesExist() && DisplayHooks.SetPopupMargins) DisplayHooks.SetPopupMargins(Level < 3 ? 0 : 2);
}

void SetSmoothingFactor(int32_t Factor) {
  SmoothingFactor = Factor;
  RecomputeSmoothing();
}

void SetMenuTransparency(bool Flag) {
  MenuTransparency = Flag;
  Call(DisplayHooks.UpdatePopupFadeMode);
}

void SetFramePeriod(int32_t Period) {
  FramePeriod = Period;
  // The coefficient is per frame, so a new period needs a new one to keep the same smoothing time.
  RecomputeSmoothing();
  if (DisplayHooks.SetTimerFramePeriod) DisplayHooks.SetTimerFramePeriod(Period);
}

void InitDisplayMetrics() {
  if (Done) return;
  Done = true;
  // These must exist before any scaling, since ApplyGuiScaling returns early without them. It
  // leaves DefaultMetrics at the constructor's 96.
  for (TDispMetrics** m : {&DefaultMetrics, &MainMetrics, &PopupMetrics, &ToolbarMetrics, &RoundedMetrics})
    *m = new TDispMetrics;
  const TScreenFacts screen = ScreenFactsSource();
  uint32_t x = 0, y = 0;
  if (screen.RawDpi && screen.MonitorCount > 0 && screen.RawDpi(x, y)) {
    const uint32_t sum = x + y;
    // Averages both axes, with 96 as the floor and 400 as the cap: 110 and 112 give 111. It serves
    // as the true density when the settings name none.
    MonitorRawPPI = static_cast<int32_t>(std::min<uint32_t>(sum > 193 ? sum / 2 : 96, 400));
  }
  // An unknown answer, −1, counts as aware.
  if (screen.DpiAware != 0) {
    const int32_t s = screen.PixelsPerInch;
    ApplyGuiScaling(s, s, s, s, s);
  }
  LoadGeneralSettings();
  Call(DisplayHooks.StartFonts);
  Call(DisplayHooks.RebuildCursors);
}

// Resetting Done lets InitDisplayMetrics run again; borrowed metrics pointers are invalid from
// here on.
void DoneDisplayMetrics() {
  if (!Done) return;
  Done = false;
  for (TDispMetrics** m : {&DefaultMetrics, &MainMetrics, &PopupMetrics, &ToolbarMetrics, &RoundedMetrics}) {
    delete *m;
    *m = nullptr;
  }
  ScalingNotice.clear();
  MonitorRawPPI = 0;
}

}  // namespace windows
