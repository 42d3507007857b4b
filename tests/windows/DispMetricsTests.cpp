// Display metrics: the factors of one density, the scaling of the five process-wide
// metrics objects from the screen and the shared settings, the desktop safety clip.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "graphics/DIBmp.h"
#include "os/Headless.h"
#include "os/Registry.h"
#include "vcl/Forms.h"
#include "windows/QuickDispMetrics.h"

namespace {

using namespace windows;

// One row holds the density asked for and the value of PPIFlags, then what SetPPI has to leave in
// the object. Border is the whole part of Stroke in each row: 2.5 gives 2, 1.5 gives 1.
struct TPPICase {
  int32_t PPI;
  int32_t Flags;
  int32_t WantPPI;
  float Factor;
  int32_t Border;
  int32_t Thin;
  float Stroke;
  int32_t IntFactor;
};

class SetPPITest : public ::testing::TestWithParam<TPPICase> {
 protected:
  // PPIFlags is shared by the whole process, so a row that sets it to 0 would halve the strokes of
  // tests that run later.
  void TearDown() override { PPIFlags = 1; }
};

// The second argument, 123, is no multiple of 24 and is the same in each row, which shows that the
// true density is stored as given while the first argument is clamped and quantised.
TEST_P(SetPPITest, QuantisesAndDerivesTheBorders) {
  const TPPICase c = GetParam();
  PPIFlags = c.Flags;
  TDispMetrics m;
  m.SetPPI(c.PPI, 123);
  EXPECT_EQ(m.PPI, c.WantPPI);
  EXPECT_EQ(m.Factor, c.Factor);
  EXPECT_EQ(m.InvFactor, 1 / c.Factor);
  EXPECT_EQ(m.BorderSize, c.Border);
  EXPECT_EQ(m.ThinBorderSize, c.Thin);
  EXPECT_EQ(m.BorderSizeF, static_cast<float>(c.Border));
  EXPECT_EQ(m.StrokeFactor, c.Stroke);
  EXPECT_EQ(m.HalfStrokeFactor, std::max(c.Stroke * 0.5f, 1.0f));
  EXPECT_EQ(m.IntFactor, c.IntFactor);
  EXPECT_EQ(m.TruePPI, 123);
  EXPECT_EQ(m.TrueFactor, 123.0f / 96);
}

// Densities move in steps of 24 and a tie goes to the even step, so 108 becomes 4 steps and 180
// becomes 8. 232 is 9.67 steps, hence 10 steps or 240. With flags 0 the stroke is half the factor
// but at least 1, so 288 gives 1.5 instead of 3.
INSTANTIATE_TEST_SUITE_P(Table, SetPPITest,
                         ::testing::Values(TPPICase{96, 1, 96, 1, 1, 1, 1, 1},    // strokes of 1 at 96
                                           TPPICase{108, 1, 96, 1, 1, 1, 1, 1},   // 4.5 rounds to 4
                                           TPPICase{180, 1, 192, 2, 2, 1, 2, 2},  // 7.5 rounds to 8
                                           TPPICase{120, 1, 120, 1.25f, 1, 1, 1.25f, 1},
                                           TPPICase{500, 1, 384, 4, 4, 2, 4, 4},     // clamped to 384
                                           TPPICase{50, 1, 96, 1, 1, 1, 1, 1},       // clamped to 96
                                           TPPICase{144, 0, 144, 1.5f, 1, 1, 1, 1},  // 0.75 raised to 1
                                           TPPICase{144, 1, 144, 1.5f, 1, 1, 1.5f, 1},
                                           TPPICase{288, 1, 288, 3, 3, 1, 3, 3},  // 1.65 thin rounds to 1
                                           TPPICase{288, 0, 288, 3, 1, 1, 1.5f, 3},
                                           TPPICase{232, 1, 240, 2.5f, 2, 1, 2.5f, 2}));  // halves above 2

// At 120 the factor is 1.25. Taking off 0.49999997 and rounding to the nearest amounts to rounding
// down with a tiny tolerance: 3.75 becomes 3.25000003 and then 3, −1.25 becomes −1.74999997 and
// then −2.
TEST(DispMetrics, ScaledRoundsDownExceptJustBelowAWholeNumber) {
  TDispMetrics m;
  m.SetPPI(120, 96);
  EXPECT_EQ(m.Scaled(10), 12);  // 12.5 − 0.49999997
  EXPECT_EQ(m.Scaled(3), 3);    // 3.75
  EXPECT_EQ(m.Scaled(-1), -2);  // −1.25 goes down
  EXPECT_FLOAT_EQ(m.ScaledF(10), 12.5f);
  EXPECT_FLOAT_EQ(m.Unscaled(12.5f), 10);
  EXPECT_EQ(RoundDown(4), 4);
  // The argument has to stay a double. 3.99999999 less 0.49999997 is 3.50000002 and rounds to 4,
  // while 3.9999999 gives 3.49999993 and rounds to 3. As a float, 3.9999999 would already be 4 and
  // the next check would fail.
  EXPECT_EQ(RoundDown(3.99999999), 4);  // less than 0.00000003 below goes up
  EXPECT_EQ(RoundDown(3.9999999), 3);
  EXPECT_EQ(m.TrueScaled(10), 10);
}

// SetPPI writes the process-wide DragThreshold even when called on a local object, and the last
// call wins. The value is twice the true factor: 192 / 96 = 2 gives 4.
TEST(DispMetrics, DragThresholdFollowsTheLastTrueFactor) {
  TDispMetrics m;
  m.SetPPI(96, 192);
  EXPECT_EQ(DragThreshold, 4);
  m.SetPPI(96, 96);
  EXPECT_EQ(DragThreshold, 2);
}

// The process-wide state under a screen and a registry of the test's choosing; the
// module's own start is restored afterwards.
class DisplaySettingsTest : public ::testing::Test {
 protected:
  static TScreenFacts Screen;
  static TScreenFacts GetScreen() { return Screen; }
  static bool Raw(uint32_t& X, uint32_t& Y) {
    X = RawX;
    Y = RawY;
    return true;
  }
  static uint32_t RawX, RawY;
  static int32_t Cursors, Fonts, FadeModes, Margins, LastMargin;

  // DoneDisplayMetrics is needed because InitDisplayMetrics does nothing once the metrics exist;
  // without it a test would go on with the objects of the module's own start. The empty source
  // list gives each test a registry without settings until it calls UseSettings.
  void SetUp() override {
    SavedHooks = DisplayHooks;
    Screen = TScreenFacts{};
    Cursors = Fonts = FadeModes = Margins = 0;
    // −1 stands for no call yet, since 0 is a margin that animation level 1 really sets.
    LastMargin = -1;
    ScreenFactsSource = GetScreen;
    DoneDisplayMetrics();
    os::SetRegistrySources({});
  }
  // The order matters. The saved hooks return before InitDisplayMetrics, which calls StartFonts; a
  // test's own lambda there may point at a local variable that is gone. The screen source and the
  // setting globals are put back before that start as well.
  void TearDown() override {
    // The modules' own hooks come back.
    DisplayHooks = SavedHooks;
    DoneDisplayMetrics();
    os::SetRegistrySources({});
    ScreenFactsSource = ReadScreenFacts;
    InputDeviceType = 0;
    AnimationLevel = 2;
    SmoothingFactor = 128;
    MenuTransparency = true;
    PPIFlags = 1;
    InitDisplayMetrics();
  }
  // Makes a registry file with Values under the shared key the only source. Each entry in Values
  // needs its own line end, and dword digits are hexadecimal. Call it before InitDisplayMetrics,
  // which reads the settings.
  void UseSettings(const std::string& Values) {
    os::SetRegistrySources({{Files.Write("registry.reg",
                                         "Windows Registry Editor Version 5.00\n\n"
                                         "[HKEY_CURRENT_USER\\Software\\Lumenfold\\Shared\\General]\n" +
                                             Values),
                             os::rhBoth}});
  }
  // Call this after InitDisplayMetrics, so that only the setters' calls are counted. The lambdas
  // capture nothing and therefore count in the static members.
  static void CountHooks() {
    DisplayHooks.RebuildCursors = [] { ++Cursors; };
    DisplayHooks.ReloadPopupFonts = [] { ++Fonts; };
    DisplayHooks.UpdatePopupFadeMode = [] { ++FadeModes; };
    DisplayHooks.SetPopupMargins = [](int32_t M) {
      ++Margins;
      LastMargin = M;
    };
  }
  testing_files::TTempFolder Files;
  TDisplayHooks SavedHooks;
};

TScreenFacts DisplaySettingsTest::Screen;
uint32_t DisplaySettingsTest::RawX = 0, DisplaySettingsTest::RawY = 0;
int32_t DisplaySettingsTest::Cursors, DisplaySettingsTest::Fonts, DisplaySettingsTest::FadeModes,
    DisplaySettingsTest::Margins, DisplaySettingsTest::LastMargin;

TEST_F(DisplaySettingsTest, WithoutSettingsEveryObjectTakesTheScreen) {
  Screen.PixelsPerInch = 144;
  InitDisplayMetrics();
  for (TDispMetrics* m : {MainMetrics, PopupMetrics, ToolbarMetrics}) EXPECT_EQ(m->PPI, 144);
  EXPECT_EQ(RoundedMetrics->PPI, 192);  // (144 + 48) div 96 × 96
  EXPECT_EQ(DefaultMetrics->PPI, 96);
  EXPECT_EQ(MainMetrics->TruePPI, 144);
  EXPECT_TRUE(ScalingNotice.empty());
  EXPECT_EQ(InputDeviceType, 0);
  EXPECT_EQ(AnimationLevel, 2);
  EXPECT_EQ(SmoothingFactor, 128);
  EXPECT_TRUE(MenuTransparency);
  EXPECT_EQ(PPIFlags, 1);
}

// The densities read 120 for main, 192 for popups, 16 for toolbars, 0 for rounded and 288 for
// true. 16 is below 96 and 0 counts as not given, so toolbars and rounded are derived from the
// main 120.
TEST_F(DisplaySettingsTest, SettingsAreReadFromTheSharedKey) {
  UseSettings(
      "\"Main PPI\"=dword:00000078\n\"Popups PPI\"=dword:000000c0\n\"Toolbars PPI\"=dword:00000010\n"
      "\"Rounded PPI\"=dword:00000000\n\"True PPI\"=dword:00000120\n\"PPI flags\"=dword:00000000\n"
      "\"Cursors PPI\"=dword:00000090\n\"Input device type\"=dword:00000002\n\"Fancy animations\"=dword:00000003\n"
      "\"Smoothing factor\"=dword:00000000\n\"Menu transparency\"=dword:00000000\n");
  InitDisplayMetrics();
  EXPECT_EQ(MainMetrics->PPI, 120);
  EXPECT_EQ(PopupMetrics->PPI, 192);
  EXPECT_EQ(ToolbarMetrics->PPI, 120);  // below 96: as main
  EXPECT_EQ(RoundedMetrics->PPI, 96);   // 168 div 96 × 96
  EXPECT_EQ(MainMetrics->TruePPI, 288);
  EXPECT_EQ(PopupMetrics->BorderSize, 1);  // flags 0: half the factor
  EXPECT_EQ(CursorsPPI, 144);
  EXPECT_EQ(InputDeviceType, 2);
  EXPECT_EQ(AnimationLevel, 3);
  EXPECT_EQ(SmoothingCoef, 1.0f);
  EXPECT_FALSE(MenuTransparency);
}

struct TClipCase {
  int32_t Desktop;
  int32_t Main;
  int32_t WantMain;
  bool Notice;
};

class SafetyClipTest : public DisplaySettingsTest, public ::testing::WithParamInterface<TClipCase> {};

// The limit is height × 96 / 512, so 1080 lines allow 202. The 0 for the popups means as main. The
// toolbars ask for 400 in each row and can raise the notice alone, as they do with main at 144.
TEST_P(SafetyClipTest, KeepsFiveHundredTwelveLogicalPixels) {
  const TClipCase c = GetParam();
  Screen.DesktopHeight = c.Desktop;
  InitDisplayMetrics();
  // Scaling does not remove an earlier notice, so it is cleared by hand to see the effect of the
  // next call alone.
  ScalingNotice.clear();
  ApplyGuiScaling(c.Main, 0, 400, 0, 0);
  EXPECT_EQ(MainMetrics->PPI, c.WantMain);
  EXPECT_EQ(PopupMetrics->PPI, c.WantMain);
  EXPECT_LE(ToolbarMetrics->PPI, std::max(c.Desktop * 96 / 512, 96) + 48);
  EXPECT_EQ(ScalingNotice.empty(), !c.Notice);
  if (c.Notice) {
    EXPECT_EQ(ScalingNotice, SScalingClipped);
  }
}

// 2160 lines allow 405, so even the toolbars' 400 passes without a notice. 768 lines allow exactly
// 144, a whole step, which is kept.
INSTANTIATE_TEST_SUITE_P(Desktops, SafetyClipTest,
                         ::testing::Values(TClipCase{1080, 288, 192, true},  // 202 quantised to factor 2
                                           TClipCase{1080, 144, 144, true},  // toolbars 400 clipped
                                           TClipCase{2160, 288, 288, false}, TClipCase{768, 192, 144, true}));

TEST_F(DisplaySettingsTest, TheNoticeIsNeverClearedByALaterScaling) {
  Screen.DesktopHeight = 1080;
  InitDisplayMetrics();
  ApplyGuiScaling(288, 0, 0, 0, 0);
  ApplyGuiScaling(96, 0, 0, 0, 0);
  EXPECT_EQ(ScalingNotice, SScalingClipped);
  DoneDisplayMetrics();
  EXPECT_TRUE(ScalingNotice.empty());
}

// The two axes are averaged and the result is held to 400: 220 and 180 give 200, 100 and 93 give
// 96.5 and then 96.
TEST_F(DisplaySettingsTest, TruePPIComesFromTheMonitorsRawDensity) {
  struct TRaw {
    uint32_t X, Y;
    int32_t Want;
  };
  for (const TRaw r : {TRaw{220, 180, 200}, TRaw{100, 93, 96}, TRaw{500, 500, 400}}) {
    SCOPED_TRACE(r.X);
    // Without this the next InitDisplayMetrics would keep the previous row's density.
    DoneDisplayMetrics();
    RawX = r.X;
    RawY = r.Y;
    Screen.RawDpi = Raw;
    InitDisplayMetrics();
    EXPECT_EQ(MonitorRawPPI, r.Want);
    EXPECT_EQ(MainMetrics->TruePPI, r.Want);
  }
  DoneDisplayMetrics();
  // Raw is still installed and would answer 500, so the 0 below shows that it is not asked when
  // there is no monitor. The true density then falls back to the main 96.
  Screen.MonitorCount = 0;  // no monitor to ask
  InitDisplayMetrics();
  EXPECT_EQ(MonitorRawPPI, 0);
  EXPECT_EQ(MainMetrics->TruePPI, 96);
}

TEST_F(DisplaySettingsTest, InitRunsOnceAndStartsFontsAndCursors) {
  int32_t fonts = 0;
  static int32_t* counter = nullptr;
  counter = &fonts;
  DisplayHooks.StartFonts = [] { ++*counter; };
  InitDisplayMetrics();
  TDispMetrics* main = MainMetrics;
  InitDisplayMetrics();
  EXPECT_EQ(MainMetrics, main);
  EXPECT_EQ(fonts, 1);
}

// SetInputDeviceType reloads the fonts on each call, changed or not, hence 3 after three calls;
// the cursors need a changed type and a call that is not quiet. SetAnimationLevel acts only on a
// change.
TEST_F(DisplaySettingsTest, SettersRunTheirSideEffects) {
  InitDisplayMetrics();
  CountHooks();
  SetInputDeviceType(1, true);  // quiet: no cursors, but the menu fonts
  EXPECT_EQ(InputDeviceType, 1);
  EXPECT_EQ(Cursors, 0);
  EXPECT_EQ(Fonts, 1);
  SetInputDeviceType(2, false);
  EXPECT_EQ(Cursors, 1);
  SetInputDeviceType(2, false);  // unchanged: fonts only
  EXPECT_EQ(Cursors, 1);
  EXPECT_EQ(Fonts, 3);

  SetAnimationLevel(2);  // unchanged: nothing
  EXPECT_EQ(FadeModes, 0);
  SetAnimationLevel(3);
  EXPECT_EQ(FadeModes, 1);
  EXPECT_EQ(LastMargin, 2);
  SetAnimationLevel(1);
  EXPECT_EQ(LastMargin, 0);
  SetMenuTransparency(false);
  EXPECT_EQ(FadeModes, 3);

  // The menu properties gone, the fonts and margins are left alone.
  DisplayHooks.ReloadPopupFonts = nullptr;
  // SetPopupMargins is still installed, yet Margins stays at 2: a null ReloadPopupFonts holds back
  // the margins too.
  SetAnimationLevel(4);
  EXPECT_EQ(Margins, 2);
}

// A second request for the same bitmap and density returns the same object. That pointer is not
// used after ApplyGuiScaling, because the cache no longer holds the bitmap.
TEST_F(DisplaySettingsTest, ScalingEmptiesTheScaledBitmapCache) {
  InitDisplayMetrics();
  graphics::TDIB art(8, 8, 32, true);
  graphics::TDIB* scaled = graphics::ScaledBitmap(&art, 192);
  ASSERT_NE(scaled, nullptr);
  EXPECT_EQ(scaled->Width, 16);
  EXPECT_EQ(graphics::ScaledBitmap(&art, 192), scaled);
  EXPECT_EQ(graphics::ScaledBitmapCount(), 1);
  ApplyGuiScaling(144, 0, 0, 0, 0);
  EXPECT_EQ(graphics::ScaledBitmapCount(), 0);
}

struct TSmoothCase {
  int32_t Factor;
  int32_t Period;
  float Want;
};

class SmoothingTest : public ::testing::TestWithParam<TSmoothCase> {
 protected:
  void TearDown() override {
    SetFramePeriod(16);
    SetSmoothingFactor(128);
  }
};

// The coefficient is 1 − 0.01^(period / time), with a time of factor × 1.07421875 ms. For 128 that
// is 137.5 ms or 8.59375 frames of 16 ms, and 0.5851574^8.59375 leaves 0.01. A factor of 0 or less
// has no such time, and the coefficient 1 takes the whole step at once.
TEST_P(SmoothingTest, CoversNinetyNinePercentInTheSmoothingTime) {
  const TSmoothCase c = GetParam();
  SetFramePeriod(c.Period);
  SetSmoothingFactor(c.Factor);
  EXPECT_NEAR(SmoothingCoef, c.Want, 1e-6);
  if (c.Factor > 0) {
    // After the smoothing time, 1 % of a step is left.
    const double frames = c.Factor * 1.07421875 / c.Period;
    EXPECT_NEAR(std::pow(1.0 - SmoothingCoef, frames), 0.01, 1e-5);
  }
}

INSTANTIATE_TEST_SUITE_P(Factors, SmoothingTest,
                         ::testing::Values(TSmoothCase{128, 16, 0.4148426f}, TSmoothCase{256, 10, 0.1541902f},
                                           TSmoothCase{0, 16, 1}, TSmoothCase{-5, 16, 1}));

// The metrics started from the window system's own screen: a virtual screen of the test's
// choosing, read through the framework's screen object.
struct TMonitorCase {
  os::RECT Bounds;
  int32_t WidthMM, HeightMM;
};
struct TRealScreenCase {
  const char* Name;
  int32_t LogicalPPI;
  std::vector<TMonitorCase> Monitors;
  // WantRaw is 0 when the first monitor tells no physical size. WantTrue is then the main density
  // after clipping but before quantising: 131 where WantMain is 120.
  int32_t WantMain, WantRounded, WantTrue, WantRaw;
  bool Notice;
};

class RealScreenTest : public DisplaySettingsTest, public ::testing::WithParamInterface<TRealScreenCase> {
 protected:
  void SetUp() override {
    DisplaySettingsTest::SetUp();
    os::headless::TScreen screen = os::headless::DefaultScreen();
    screen.LogicalPPI = GetParam().LogicalPPI;
    screen.Monitors.clear();
    for (const TMonitorCase& m : GetParam().Monitors) {
      os::TMonitorDesc d;
      d.Bounds = d.Work = m.Bounds;
      d.WidthMM = m.WidthMM;
      d.HeightMM = m.HeightMM;
      d.Primary = screen.Monitors.empty();
      screen.Monitors.push_back(d);
    }
    if (!os::headless::SetScreen(screen)) GTEST_SKIP() << "needs the headless window system";
    // The framework reads the logical PPI when its screen is made.
    FSaved = vcl::Screen;
    vcl::Screen = new vcl::TScreen(nullptr);
    // The base SetUp pointed the source at GetScreen's fixed facts. ReadScreenFacts replaces it
    // only after the new vcl::Screen exists, since that object carries the logical PPI.
    ScreenFactsSource = ReadScreenFacts;
  }
  void TearDown() override {
    // Still null when SetUp skipped before the exchange; the framework's screen was not replaced
    // then and must not be deleted.
    if (FSaved) {
      delete vcl::Screen;
      vcl::Screen = FSaved;
    }
    // Has to come before the base TearDown, which starts the metrics again from the current
    // screen.
    os::headless::SetScreen(os::headless::DefaultScreen());
    DisplaySettingsTest::TearDown();
  }
  vcl::TScreen* FSaved = nullptr;
};

TEST_P(RealScreenTest, ScalesToTheScreensDensityDesktopAndFirstMonitor) {
  const TRealScreenCase& c = GetParam();
  const TScreenFacts facts = ReadScreenFacts();
  EXPECT_EQ(facts.PixelsPerInch, c.LogicalPPI);
  EXPECT_EQ(facts.MonitorCount, static_cast<int32_t>(c.Monitors.size()));
  InitDisplayMetrics();
  EXPECT_EQ(MonitorRawPPI, c.WantRaw);
  for (TDispMetrics* m : {MainMetrics, PopupMetrics, ToolbarMetrics}) EXPECT_EQ(m->PPI, c.WantMain);
  EXPECT_EQ(RoundedMetrics->PPI, c.WantRounded);
  EXPECT_EQ(MainMetrics->TruePPI, c.WantTrue);
  EXPECT_EQ(ScalingNotice.empty(), !c.Notice);
}

// The rounded object is not held to the desktop's limit: in the first row 144 + 48 = 192 stays 192
// although 900 lines allow 168, and no notice is raised. In the second, 1920 pixels over 406 mm
// make 120 raw, which sets the true density and leaves the main one at the logical 96.
INSTANTIATE_TEST_SUITE_P(
    Screens, RealScreenTest,
    ::testing::Values(
        // 1600 pixels over 282 mm and 900 over 159 mm: 144 raw; 900 × 96 / 512 = 168 leaves 144.
        TRealScreenCase{"Dense", 144, {{{0, 0, 1600, 900}, 282, 159}}, 144, 192, 144, 144, false},
        // Side by side: the desktop is as high as the taller; the raw density is the first monitor's.
        TRealScreenCase{
            "SideBySide", 96, {{{0, 0, 1920, 1080}, 406, 229}, {{1920, 0, 3200, 1024}, 0, 0}}, 96, 96, 120, 120, false},
        // Stacked 400 + 300 = 700: 131 is the limit, quantised to 120; no physical size, so the true
        // density is the clipped main one.
        TRealScreenCase{
            "Stacked", 192, {{{0, 0, 1024, 400}, 0, 0}, {{0, 400, 1024, 700}, 0, 0}}, 120, 96, 131, 0, true}),
    [](const ::testing::TestParamInfo<TRealScreenCase>& I) { return std::string(I.param.Name); });

}  // namespace
