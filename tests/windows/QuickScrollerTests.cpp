// The scroll bar on the headless window system: the value model (normalising, ranges,
// elastic display, bad input), the geometry, smoothing and inertia on the stepped clock
// against hand-computed values, the spring back, auto-repeat, keys, the wheel, drags, touch
// and the order of the events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "os/Headless.h"
#include "os/Input.h"
#include "vcl/FormRes.h"
#include "vcl/Forms.h"
#include "windows/QuickDispMetrics.h"
#include "windows/QuickScroller.h"
#include "windows/QuickTimers.h"
#include "windows/TouchTools.h"

namespace {

using namespace windows;
namespace headless = os::headless;

// The button numbers that headless::Press and headless::Release take; the fixture's helpers
// default to the left one.
constexpr uint32_t kLeft = 1, kRight = 3;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A plain parent for the bar. It fills its DIB with one opaque grey, so every pixel around the bar
// has a known value, and it paints nothing when the canvas has no DIB.
class TScrollerTestRoot : public controls::TQuickCustomControl {
 public:
  using TQuickCustomControl::TQuickCustomControl;
  void Paint() override {
    if (Canvas()->DIB) Canvas()->DIB->FillRect(vcl::Rect(0, 0, Width(), Height()), 0xFF303030);
  }
};

// A paint root away from the screen edges with one horizontal bar of 300 × 17 at (20, 20):
// no arrows, B = 1, so the track runs from 1 to 299 (T = 298).
class Scrollers : public testing::Test {
 protected:
  // The first SetScreen tells whether the headless window system is in use at all. The screen is
  // set a second time after Reset, so that the Touch choice holds whatever Reset does to it. The
  // clock, the frame period of 16 ms and the smoothing factor of 128 are set before the bar
  // exists, because the expected numbers in the tests are worked out from them.
  void SetUp() override {
    headless::TScreen screen = headless::DefaultScreen();
    screen.Touch = TouchScreen;
    if (!headless::SetScreen(screen)) GTEST_SKIP() << "needs the headless window system";
    headless::Reset();
    headless::SetScreen(screen);
    headless::UseSteppedClock(true);
    SetFramePeriod(16);
    SetSmoothingFactor(128);
    Root = std::make_unique<TScrollerTestRoot>(nullptr);
    Root->SetQuickFlags(Root->QuickFlags() | controls::qfPaintRoot | controls::qfBuffered);
    Root->SetBounds(400, 300, 400, 120);
    // Root owns the bar, so no test deletes it and TearDown frees only Root.
    Bar = new TQuickScroller(Root.get());
    Bar->SetParent(Root.get());
    Bar->SetBounds(20, 20, 300, 17);
    // The two handlers note different values: OnChange the position shown, OnRelease the position
    // aimed at. In an elastic zone or while smoothing runs they differ, for example "change
    // -49.7182" followed by "release -300".
    Bar->OnChange = [this](vcl::TObject*) { Events.push_back("change " + Num(Bar->DisplayPosition())); };
    Bar->OnRelease = [this](vcl::TObject*) { Events.push_back("release " + Num(Bar->Position())); };
    Root->HandleNeeded();
    os::ShowWindow(Root->Handle(), os::SW_SHOWNA);
    // Handles the messages left over from creating and showing the window, so they don't mix with
    // the input a test sends.
    vcl::Application->ProcessMessages();
  }
  // This also runs when SetUp has skipped the test; Root is then still null, which reset accepts.
  void TearDown() override {
    // AnimationLevel is a global that some tests set to 0, so it is put back here for the tests
    // that follow.
    AnimationLevel = 2;
    // The windows go before the window system is reset, not after it.
    Root.reset();
    headless::Reset();
  }
  // The %g format keeps six significant digits, so −49.71816 is noted as "-49.7182" and whole
  // numbers have no decimal point. The event strings in the tests rely on this.
  static std::string Num(double V) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", V);
    return text;
  }
  // Takes client coordinates of the bar and turns them into screen coordinates. Points outside the
  // bar are allowed; a drag that leaves the window uses (900, 300).
  void MoveTo(int32_t X, int32_t Y) {
    const vcl::TPoint p = Bar->ClientToScreen({X, Y});
    headless::MovePointer({p.X, p.Y});
    vcl::Application->ProcessMessages();
  }
  void Press(uint32_t Button = kLeft) {
    headless::Press(Button);
    vcl::Application->ProcessMessages();
  }
  void Release(uint32_t Button = kLeft) {
    headless::Release(Button);
    vcl::Application->ProcessMessages();
  }
  // Moves the stepped clock and then handles the messages that this made due. Nothing moves on
  // between two calls, so a test can stop one millisecond before a deadline.
  void Step(uint32_t Milliseconds) {
    headless::Step(Milliseconds);
    vcl::Application->ProcessMessages();
  }
  // One animation tick: 16 ms with the frame period from SetUp.
  void Frame() { Step(static_cast<uint32_t>(AnimTickLength())); }
  // Presses and lets go of a key with the messages handled in between, so the bar sees the key-up
  // as an event of its own and can end the key scroll there.
  void Key(uint32_t VirtualKey) {
    headless::KeyDown(VirtualKey);
    vcl::Application->ProcessMessages();
    headless::KeyUp(VirtualKey);
    vcl::Application->ProcessMessages();
  }

  std::unique_ptr<TScrollerTestRoot> Root;
  TQuickScroller* Bar = nullptr;
  std::vector<std::string> Events;
  // SetUp reads this, so a derived fixture has to set it in its constructor; later is too late.
  bool TouchScreen = false;
};

// ---- the value model

struct TNormaliseCase {
  const char* Name;
  TNumBarOptions Options;
  // Set is the position asked for, Want the one the bar must hold afterwards.
  double Set, Want;
};
class ScrollerNormalise : public Scrollers, public testing::WithParamInterface<TNormaliseCase> {};

TEST_P(ScrollerNormalise, KeepsPositionsInTheRange) {
  const TNormaliseCase& c = GetParam();
  Bar->SetOptions(c.Options);
  // Starts at 50, a value in the middle, so that a refused position can be told from one clamped
  // to 0 or 100.
  Bar->SetPosition(50);
  Bar->SetPositionEx(c.Set, 0);
  EXPECT_EQ(Bar->Position(), c.Want);
  EXPECT_GE(Bar->Position(), Bar->Min());
  EXPECT_LE(Bar->Position(), Bar->Max());
}
// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Infinities are clamped like any
// other value outside the range, while NaN leaves the earlier 50. The names become parts of the
// test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScrollerNormalise,
    testing::Values(TNormaliseCase{"IntegerHalfDown", {nbInteger}, 2.5, 2},
                    TNormaliseCase{"IntegerHalfUp", {nbInteger}, 3.5, 4}, TNormaliseCase{"Fraction", {}, 2.25, 2.25},
                    TNormaliseCase{"BelowMin", {}, -7, 0}, TNormaliseCase{"AboveMax", {}, 170, 100},
                    TNormaliseCase{"EndlessBelowWraps", {nbEndless}, -1, 100},
                    TNormaliseCase{"EndlessAboveWraps", {nbEndless}, 101, 0},
                    TNormaliseCase{"NaNIsRefused", {}, kNaN, 50}, TNormaliseCase{"InfinityClamps", {}, kInf, 100},
                    TNormaliseCase{"MinusInfinityClamps", {}, -kInf, 0}),
    [](const testing::TestParamInfo<TNormaliseCase>& I) { return std::string(I.param.Name); });

TEST_F(Scrollers, RangesMoveRangesAndBadRanges) {
  // SetRange takes the maximum first, then the minimum.
  Bar->SetRange(100, 0);
  Bar->SetMoveMax(50);
  EXPECT_EQ(Bar->MoveMin(), 0);
  EXPECT_EQ(Bar->MoveMax(), 50);
  // Because this resets MoveMax from 50 to 100, code that sets both ends must set MoveMin first.
  Bar->SetMoveMin(10);
  EXPECT_EQ(Bar->MoveMin(), 10);
  EXPECT_EQ(Bar->MoveMax(), 100) << "setting MoveMin resets MoveMax to Max";
  EXPECT_TRUE(Bar->Enabled());

  Bar->SetPosition(40);
  // Min wins: Max is raised from 20 to 30, the range is the single value 30, and the position 40
  // is pulled into it.
  Bar->SetRange(20, 30);  // Max below Min
  EXPECT_EQ(Bar->Min(), 30);
  EXPECT_EQ(Bar->Max(), 30);
  EXPECT_FALSE(Bar->Enabled()) << "an empty range disables the bar";
  EXPECT_EQ(Bar->Position(), 30);

  Bar->SetRange(kNaN, 0);
  EXPECT_EQ(Bar->Max(), 30) << "NaN is refused";
  // Infinite bounds are brought to finite ones that still leave a range between them, so the bar
  // disabled above is enabled again.
  Bar->SetRange(kInf, -kInf);
  EXPECT_TRUE(std::isfinite(Bar->Max()));
  EXPECT_TRUE(std::isfinite(Bar->Min()));
  EXPECT_TRUE(Bar->Enabled());
  Bar->SetPositionEx(kInf, spSmooth);
  EXPECT_EQ(Bar->Position(), Bar->Max());
  EXPECT_TRUE(std::isfinite(Bar->DisplayPosition()));
  // Sizes that are not finite are refused, and both properties keep the values they had.
  Bar->SetLineSize(kNaN);
  Bar->SetPageSize(-kInf);
  EXPECT_EQ(Bar->LineSize(), 1);
  EXPECT_EQ(Bar->PageSize(), 10);
}

TEST_F(Scrollers, ElasticOvershootIsShownCompressed) {
  // The options come before SetRange, which is the call that adds the elastic margin to Min and
  // Max; the range passed in becomes the move range.
  Bar->SetOptions({nbElastic, nbAutoElastic, nbHideArrows});
  Bar->SetRange(100, 0);
  EXPECT_EQ(Bar->Min(), -300) << "an elastic margin of 300 on both sides";
  EXPECT_EQ(Bar->Max(), 400);
  EXPECT_EQ(Bar->MoveMin(), 0);
  EXPECT_EQ(Bar->MoveMax(), 100);
  // The overshoot d beyond the move range is shown as 300 × atan(4d / 300) / 8. A small overshoot
  // shows at about half its size, and the full 300 shows as about 50.
  Bar->SetPositionEx(-300, 0);
  // −300 × atan(4) / 8
  EXPECT_NEAR(Bar->DisplayPosition(), -49.71816, 1e-5);
  Bar->SetPositionEx(150, 0);
  // 100 + 300 × atan(4 × 50 / 300) / 8
  EXPECT_NEAR(Bar->DisplayPosition(), 122.05010, 1e-5);
  EXPECT_EQ(Bar->KnobPixelStart() + Bar->KnobPixelLength(), 300) << "the knob stays at the end of the move range";
  // Ending the interaction puts the position back to the nearer end of the move range within this
  // call, with no frame needed.
  Bar->EndInteraction();
  EXPECT_EQ(Bar->Position(), 100) << "it springs back";
  // Without animations there is no margin.
  AnimationLevel = 0;
  // The range is set again so that the margin is worked out under the new AnimationLevel.
  Bar->SetRange(100, 0);
  EXPECT_EQ(Bar->Min(), 0);
}

TEST_F(Scrollers, TheKnobLengthFollowsTheMoveRangeAndTheOwner) {
  ASSERT_EQ(Bar->TrackStart(), 1);
  ASSERT_EQ(Bar->TrackLength(), 298);
  Bar->SetRange(100, 0);
  // round(300 / 101) = 3 is below the minimum max(11, min(22, 200)) = 22.
  EXPECT_EQ(Bar->KnobPixelLength(), 22);
  // With a move range of 1 the proportional length, 150, is above the minimum of 22 and is used as
  // it is.
  Bar->SetMoveMax(1);
  EXPECT_EQ(Bar->KnobPixelLength(), 150) << "round(300 / 2)";
  // The popup menu's rule: a quarter of the track plus 2.
  Bar->SetBounds(20, 20, 402, 17);
  // K is passed by reference, and what the handler leaves in it becomes the knob length. The bar's
  // 402 pixels hold a track of 400, so the result is 400 / 4 + 2 = 102.
  Bar->OnSetKnobWidth = [](vcl::TObject*, int32_t& K) { K = K < 504 ? 400 / 4 + 2 : 128; };
  Bar->SetMoveMax(100);
  EXPECT_EQ(Bar->TrackLength(), 400);
  EXPECT_EQ(Bar->KnobPixelLength(), 102);
  EXPECT_EQ(Bar->KnobPixelStart(), 0);
  Bar->SetPositionEx(100, 0);
  EXPECT_EQ(Bar->KnobPixelStart() + Bar->KnobPixelLength(), 402);
  EXPECT_EQ(Bar->Knob()->Left(), Bar->KnobPixelStart());
  // Going from a value to a pixel and back loses up to the worth of one pixel. The knob of 102
  // travels 402 − 102 = 300 pixels for 100 units, hence the tolerance of 100 / 300.
  EXPECT_NEAR(Bar->ValueAt(Bar->KnobStartAt(37) + 0), 37, 100.0 / 300);
}

TEST_F(Scrollers, TheNumBarSpeaksWholeNumbers) {
  TNumBar bar(nullptr);
  EXPECT_TRUE(bar.Options().Contains(nbInteger));
  // Options without nbInteger are set on purpose: TNumBar puts it back, while nbCanSelect is taken
  // as given.
  bar.SetOptions({nbCanSelect});
  EXPECT_TRUE(bar.Options().Contains(nbInteger));
  EXPECT_FALSE(bar.Options().Contains(nbCanSelect));
  bar.SetMaxInt(1000);
  bar.SetPositionInt(7);
  EXPECT_EQ(bar.PositionInt(), 7);
  EXPECT_EQ(TNumBar::Whole(2.5), 2);
  EXPECT_EQ(TNumBar::Whole(3.5), 4);
  // A value too large for a 32-bit integer is held at 2000000000 instead of overflowing in the
  // conversion.
  EXPECT_EQ(TNumBar::Whole(1e300), 2000000000);
}

TEST_F(Scrollers, ThePopupMenusFormResourceLoadsANumBarAndWritesItBack) {
  // The text names its classes, so the root's class has to be registered before the text is read.
  vcl::RegisterClasses({&controls::TQuickBorderedControl::StaticClass()});
  const vcl::String resource =
      "object Root: TQuickBorderedControl\n"
      "  Left = 0\n"
      "  Top = 0\n"
      "  Width = 300\n"
      "  Height = 200\n"
      "  object ScrollBar: TNumBar\n"
      "    Left = 1\n"
      "    Top = 180\n"
      "    Width = 298\n"
      "    Height = 19\n"
      "    Orientation = trHorizontal\n"
      "    Options = [nbInteger, nbElastic, nbAutoElastic, nbSlideKnob, nbUpdateOnChange, nbPaint_Arrows, "
      "nbPaint_Handle]\n"
      "    LineSize = 50\n"
      "    PageSize = 100\n"
      "    MoveMax = 5\n"
      "    MoveSpeed = 32.000000000000000000\n"
      "    SmoothingTime = 350\n"
      "    InertiaTime = 1500\n"
      "    BtnStyle = FS_VectorTransparent\n"
      "    Style = ssSimpleOpaque\n"
      "    BorderStyle = bsNone\n"
      "    ParentColor = True\n"
      "    Visible = False\n"
      "  end\n"
      "end\n";
  // Created without an owner, so the unique_ptr frees the root, and the root frees the bar it
  // owns.
  std::unique_ptr<vcl::TComponent> root(vcl::CreateComponentFromText("Root", resource, nullptr));
  auto* bar = dynamic_cast<TNumBar*>(root->FindComponent("ScrollBar"));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->Options(), (TNumBarOptions{nbInteger, nbElastic, nbAutoElastic, nbSlideKnob, nbUpdateOnChange,
                                            nbPaint_Arrows, nbPaint_Handle}));
  EXPECT_EQ(bar->LineSizeInt(), 50);
  EXPECT_EQ(bar->PageSizeInt(), 100);
  EXPECT_EQ(bar->MoveMaxInt(), 5);
  // Max does not occur in the resource; 100 is the default it keeps.
  EXPECT_EQ(bar->MaxInt(), 100);
  EXPECT_FLOAT_EQ(bar->MoveSpeed(), 32);
  EXPECT_EQ(bar->SmoothingTime(), 350);
  EXPECT_EQ(bar->InertiaTime(), 1500);
  EXPECT_EQ(bar->BtnStyle(), graphics::FS_VectorTransparent);
  EXPECT_EQ(bar->Style(), ssSimpleOpaque);
  EXPECT_FALSE(bar->Visible());
  ASSERT_NE(bar->Arrow(1), nullptr) << "options without nbHideArrows make the arrows";
  EXPECT_EQ(bar->Arrow(1)->Tag, 1);
  // The written text is read and written again and must not change. It is not compared with the
  // resource, since values equal to their defaults are left out.
  const vcl::String written = vcl::WriteComponentText(root.get());
  std::unique_ptr<vcl::TComponent> again(vcl::CreateComponentFromText("Root", written, nullptr));
  EXPECT_EQ(vcl::WriteComponentText(again.get()), written);
  // The search text also matches the end of "MoveMin = " and "SelMin = ", so none of these may be
  // written.
  EXPECT_EQ(written.find("Min = "), vcl::String::npos) << "defaults are not written: " << written;
  EXPECT_NE(written.find("MoveMax = 5\n"), vcl::String::npos) << written;
}

TEST_F(Scrollers, TheSmoothingCoefficientFollowsTheTimeInFrames) {
  Bar->SetSmoothingTime(350);
  Bar->SetPositionEx(60, spSmooth);
  // 350 × 128 / (16 × 256) = 10.9375 frames; h = 7.734, c = exp(ln 0.01 / h) = 0.5513
  EXPECT_DOUBLE_EQ(Bar->SmoothingFrames(), 10.9375);
  // The h in the figures above is the number of frames divided by the square root of 2: 10.9375 /
  // 1.4142 = 7.734. Since c to the power h is 0.01, one filter stage has a hundredth of the way
  // left after h frames.
  EXPECT_NEAR(Bar->SmoothingCoefficient(), 0.5513, 1e-4);
}

TEST_F(Scrollers, BadPageAndLineSizesKeepTheBarSound) {
  // Zero, negative and tiny pages are bad divisors: 1e-300 fits 1e302 times into the range of 100,
  // far more than an integer can count. The position must still be finite and in the range after
  // the wheel, the key and the release.
  for (const double page : {0.0, -10.0, 1e-300}) {
    Bar->SetOptions({nbPages, nbSnapToPage});
    Bar->SetPageSize(page);
    Bar->SetLineSize(0);
    Bar->SetPosition(37);
    Bar->WheelBy(-120);
    Key(os::VK_NEXT);
    Bar->EndInteraction();
    EXPECT_TRUE(std::isfinite(Bar->Position())) << page;
    EXPECT_GE(Bar->Position(), Bar->Min());
    EXPECT_LE(Bar->Position(), Bar->Max());
    EXPECT_GE(Bar->ArrowsWidth(), 0);
  }
}

TEST_F(Scrollers, TinyBarsHaveNoKnobAndStaySound) {
  // Two arrows of 23 pixels do not fit into any of these lengths, and at 0 there is no area at
  // all. The drag, the wheel and ValueAt must still give finite values where no travel is left to
  // divide by.
  for (const int32_t length : {0, 3, 30}) {
    Bar->SetOptions({nbSlideKnob});
    Bar->SetBounds(20, 20, length, 17);
    EXPECT_GE(Bar->KnobLength(), 0) << length;
    if (length < 30) {
      EXPECT_FALSE(Bar->Knob()->Visible()) << length;
    }
    MoveTo(1, 8);
    Press();
    MoveTo(200, 8);
    Release();
    Bar->WheelBy(-360);
    EXPECT_TRUE(std::isfinite(Bar->Position())) << length;
    EXPECT_GE(Bar->Position(), Bar->Min());
    EXPECT_LE(Bar->Position(), Bar->Max());
    EXPECT_TRUE(std::isfinite(Bar->ValueAt(10)));
  }
}

// ---- colours, painting and scaling

TEST_F(Scrollers, ColoursFollowTheLumaOfTheBar) {
  Bar->SetColor(0x00C0C0C0);
  Bar->QuickFont()->SetColor(0x00FFFFFF);
  // s = 86 × 192 / 256 = 64.5, rounded to even.
  EXPECT_FLOAT_EQ(Bar->ColorShift(), 64.5f);
  // 64.5 rounds to 64, which is 0x40, so each channel goes from 0xC0 down to 0x80. Rounding up to
  // 65 would give 0x7F.
  EXPECT_EQ(Bar->DarkColor(), 0x00808080);
  // 0xC0 + 0x40 is 0x100, one more than a channel can hold, so it stops at 0xFF.
  EXPECT_EQ(Bar->LightColor(), 0x00FFFFFF);
  // The base takes off trunc(luma / 2) = 96; F mixes toward the font colour, rounded down.
  const struct {
    float F;
    uint32_t Want;
  } cases[] = {{0, 0xFF606060}, {0.5f, 0xFFAFAFAF}, {1, 0xFFFFFFFF}, {0.25f, 0xFF878787}};
  // The base channel is 192 − 96 = 96, or 0x60. At F = 0.5 the mix is 96 + 159 / 2 = 175.5, cut to
  // 175 (0xAF); at 0.25 it is 135.75, cut to 135 (0x87).
  for (const auto& c : cases) EXPECT_EQ(Bar->ActiveColour(c.F), c.Want) << c.F;
}

TEST_F(Scrollers, TheOwnerPaintsThePartsItAsksFor) {
  std::vector<std::string> painted;
  // Notes each call as "What:State@Left-Right". The expected list shows −1 for the background, −2
  // for the knob, and 0 and 1 for the arrows.
  Bar->OnPaintKnob = [&](vcl::TObject*, graphics::TDIB* Canvas, const vcl::TRect& R, int32_t What, int32_t State) {
    ASSERT_NE(Canvas, nullptr);
    painted.push_back(std::to_string(What) + ":" + std::to_string(State) + "@" + std::to_string(R.Left) + "-" +
                      std::to_string(R.Right));
  };
  Bar->SetOptions({nbSlideKnob, nbPaint_Arrows, nbPaint_Handle, nbPaint_Background});
  // The pressed knob is what gives the state 1 in the expected "-2:1".
  Bar->Knob()->SetDownProp(true);
  Bar->Invalidate();
  os::UpdateWindow(Root->Handle());
  // Sorted because the order of painting is not under test. The number of calls still is: a part
  // painted twice would add an entry.
  std::sort(painted.begin(), painted.end());
  // The track from S − B to S + T + B; the knob and arrows in their own coordinates.
  EXPECT_EQ(painted, (std::vector<std::string>{"-1:0@22-278", "-2:1@0-22", "0:0@0-23", "1:0@0-23"}));
}

TEST_F(Scrollers, TheMenuLookPaintsItsTrackOpaqueAndItsKnobInTheActiveColour) {
  AnimationLevel = 0;  // the hover effect at its end at once
  Bar->SetOptions({nbInteger, nbSlideKnob, nbHideArrows});
  Bar->SetBtnStyle(graphics::FS_VectorTransparent);
  Bar->SetStyle(ssSimpleOpaque);
  Bar->SetColor(0x00302B26);
  Bar->QuickFont()->SetColor(0x00F0D8B0);
  // Repaints at once and reads the pixel back from the window; the added 20 is the bar's offset in
  // the root. It returns a value, so it can't use ASSERT macros, and it gives 0 for an empty image
  // rather than reading outside it.
  const auto presented = [&](int32_t X, int32_t Y) {
    Root->Invalidate();
    os::UpdateWindow(Root->Handle());
    headless::TPixels pixels;
    EXPECT_TRUE(headless::Presented(Root->Handle(), pixels));
    return pixels.Data.empty() ? 0u : pixels.At(20 + X, 20 + Y);
  };
  // Colours set on the bar have blue in the high byte, pixels have red there, so 0x00302B26 reads
  // back as 0xFF262B30.
  EXPECT_EQ(presented(150, 2), 0xFF262B30u) << "the track in Color";
  EXPECT_EQ(presented(11, 8), Bar->ActiveColour(0)) << "the knob at rest";
  EXPECT_EQ(presented(11, 2), 0xFF262B30u) << "the knob is a slim bar across";
  // The hover is sent as a message directly, so no pointer has to move.
  Bar->Perform(vcl::CM_MOUSEENTER, 0, 0);
  EXPECT_EQ(presented(11, 8), Bar->ActiveColour(1)) << "hovered, in the font colour";
  EXPECT_EQ(Bar->ActiveColour(1), 0xFFB0D8F0u);
}

TEST_F(Scrollers, ScalingWidensTheArrowsAroundOneBorder) {
  Bar->SetOptions({nbSlideKnob});
  Bar->ChangeScale(2, 1);
  // Only the 22 pixels inside the border are doubled; the border stays 1 pixel wide.
  EXPECT_EQ(Bar->ArrowsWidth(), 45) << "2 × (23 − 1) + 1";
  EXPECT_EQ(Bar->Arrow(1)->Width(), 45);
  EXPECT_EQ(Bar->Width(), 600);
  Bar->SetOptions({nbSlideKnob, nbArrowsOnly});
  EXPECT_EQ(Bar->ArrowsWidth(), 300) << "(L + B) div 2";
  Bar->ChangeScale(1, 2);
  // The two arrows share one border pixel, hence the − 1.
  EXPECT_EQ(Bar->Width(), 2 * Bar->ArrowsWidth() - 1) << "arrows only: the length follows the arrows";
}

TEST_F(Scrollers, TheOrientationRenumbersTheArrows) {
  Bar->SetOptions({nbSlideKnob});
  Bar->SetOrientation(trVertical);
  Bar->SetBounds(20, 20, 17, 200);
  // The tags carry the direction as well as the side: 0 and 1 for a horizontal bar, 2 and 3 for a
  // vertical one.
  EXPECT_EQ(Bar->Arrow(0)->Tag, 2);
  EXPECT_EQ(Bar->Arrow(1)->Tag, 3);
  EXPECT_EQ(Bar->Arrow(1)->Top(), 200 - 23);
  EXPECT_EQ(Bar->Knob()->Left(), 0);
  EXPECT_EQ(Bar->Knob()->Width(), 17);
  Bar->SetPositionEx(100, 0);
  EXPECT_EQ(Bar->Knob()->Top() + Bar->Knob()->Height(), 200 - 23 + 1) << "down to the second arrow's border";
}

// ---- smoothing and inertia on the stepped clock

TEST_F(Scrollers, SmoothingRunsTheTwoStageFilterAndSettles) {
  ASSERT_NE(AnimTimer(), nullptr);
  ASSERT_EQ(AnimTickLength(), 16);
  Bar->SetSmoothingTime(350);
  Bar->SetPositionEx(60, spSmooth);
  EXPECT_EQ(Bar->Position(), 60) << "the target moves at once";
  // c = 0.5513: after n ticks from 0 toward 60 the second stage holds these values.
  const double want[] = {12.079016, 25.397736, 36.411980, 44.508426};
  // SetPositionEx has run the first step itself, so the loop below starts at the second value and
  // the count of ticks at 4.
  EXPECT_NEAR(Bar->DisplayPosition(), want[0], 1e-5) << "one tick at once";
  for (int i = 1; i < 4; ++i) {
    Frame();
    EXPECT_NEAR(Bar->DisplayPosition(), want[i], 1e-5) << "tick " << i + 1;
  }
  EXPECT_EQ(Events.size(), 4u) << "OnChange after every step";
  int ticks = 4;
  while (Bar->SmoothingRunning() && ticks < 500) Frame(), ++ticks;
  EXPECT_EQ(ticks, 35) << "within 2^-20 of the target after 35 ticks";
  // Exactly equal, not just near: the last step puts the display on the target.
  EXPECT_EQ(Bar->DisplayPosition(), 60);
  EXPECT_FALSE(RemoveAllAnimations(Bar)) << "the step removed itself";
  // Without the smoothing flag the display jumps.
  Bar->SetPositionEx(10, 0);
  EXPECT_EQ(Bar->DisplayPosition(), 10);
  EXPECT_FALSE(Bar->SmoothingRunning());
}

struct TInertiaCase {
  const char* Name;
  uint32_t Pause;  // ms between the second sample and the release
  // The speed expected at the release, in units per 16 ms frame, before the first decay.
  double Velocity;
};
class ScrollerInertia : public Scrollers, public testing::WithParamInterface<TInertiaCase> {};

TEST_P(ScrollerInertia, AReleasedDragKeepsMovingAndDecays) {
  ASSERT_NE(AnimTimer(), nullptr);
  const TInertiaCase& c = GetParam();
  // The range must be wider than the run. At 12 units a frame the bar coasts about 238 units,
  // which would hit the end of a range of 100.
  Bar->SetRange(1000, 0);
  Bar->SetInertiaTime(1500);
  Bar->SetPositionEx(10, spSmooth | spDrag);
  Step(30);
  Bar->SetPositionEx(40, spSmooth | spDrag);
  Step(c.Pause);
  Bar->EndInteraction();
  // The release runs one step at once: the velocity times k(1500) = 0.95207 per 16 ms frame.
  const double k = 0.9520651465;
  EXPECT_TRUE(Bar->InertiaRunning());
  EXPECT_NEAR(Bar->Velocity(), c.Velocity * k, 1e-6);
  EXPECT_NEAR(Bar->Position(), 40 + c.Velocity * k, 1e-6);
  Frame();
  EXPECT_NEAR(Bar->Position(), 40 + c.Velocity * (k + k * k), 1e-6);
  // The limit of 1000 frames makes a motion that never dies fail the test instead of hanging it.
  for (int i = 0; i < 1000 && Bar->InertiaRunning(); ++i) Frame();
  EXPECT_FALSE(Bar->InertiaRunning());
  // The whole way is the geometric sum velocity × k / (1 − k).
  EXPECT_NEAR(Bar->Position(), 40 + c.Velocity * k / (1 - k), 1e-3);
}
// The speed is the distance of 30 over the time D, times 16: 30 / 40 × 16 = 12. After the longer
// pause the 80 ms count as 200, which gives 2.4 instead of 6.
INSTANTIATE_TEST_SUITE_P(Cases, ScrollerInertia,
                         testing::Values(TInertiaCase{"FastRelease", 10, 30.0 / 40 * 16},  // D = 40 ms
                                         TInertiaCase{"PauseReducesItQuadratically", 50,
                                                      30.0 / 200 * 16},  // 80 ms: D = 200
                                         TInertiaCase{"ReleaseAtTheSecondSample", 0, 30.0 / 30 * 16}),
                         [](const testing::TestParamInfo<TInertiaCase>& I) { return std::string(I.param.Name); });

TEST_F(Scrollers, ReleaseWithinTwentyFourMillisecondsOfTheFirstSampleGivesNoInertia) {
  Bar->SetInertiaTime(1500);
  Bar->SetPositionEx(10, spSmooth | spDrag);
  Step(20);
  Bar->SetPositionEx(40, spSmooth | spDrag);  // too young for a second sample
  // Only one sample exists, so there is no distance over time to take a speed from.
  Bar->EndInteraction();
  EXPECT_FALSE(Bar->InertiaRunning());
  EXPECT_EQ(Bar->Position(), 40);
}

TEST_F(Scrollers, InertiaIntoTheElasticZoneDecaysFasterAndSpringsBack) {
  ASSERT_NE(AnimTimer(), nullptr);
  Bar->SetOptions({nbElastic, nbAutoElastic, nbHideArrows});
  Bar->SetRange(100, 0);
  Bar->SetInertiaTime(1500);
  Bar->SetPositionEx(90, spSmooth | spDrag);
  Step(30);
  Bar->SetPositionEx(120, spSmooth | spDrag);
  Step(10);
  Bar->EndInteraction();
  ASSERT_TRUE(Bar->InertiaRunning());
  // The release has already run one step, so the speed and position are read here and the next
  // frame is checked against them.
  const double v = Bar->Velocity();
  const double before = Bar->Position();
  Frame();
  // The factor is 0.01 to the power 16 / 250, so the same rule applies as inside the range, only
  // with 250 ms in place of 1500.
  EXPECT_NEAR(Bar->Velocity(), v * 0.7447319739, 1e-6) << "k(250) beyond the move range";
  EXPECT_NEAR(Bar->Position(), before + v * 0.7447319739, 1e-6);
  for (int i = 0; i < 1000 && Bar->InertiaRunning(); ++i) Frame();
  EXPECT_EQ(Bar->Position(), 100) << "back at the end of the move range";
  EXPECT_EQ(Events.back(), "change 100");
}

TEST_F(Scrollers, EventsComeInOrderChangeReleaseSpringBack) {
  Bar->SetOptions({nbElastic, nbAutoElastic, nbHideArrows});
  Bar->SetRange(100, 0);
  // Setting the options and the range may have raised changes already; only what follows counts.
  Events.clear();
  Bar->SetPositionEx(-300, spSmooth | spEndInteraction);
  // The release reports the overshoot itself, before the spring back; the return to 0 comes after
  // it as a change of its own.
  EXPECT_EQ(Events, (std::vector<std::string>{"change -49.7182", "release -300", "change 0"}));
  // A change that changes nothing raises nothing but the release.
  Events.clear();
  Bar->SetPositionEx(0, spEndInteraction);
  EXPECT_EQ(Events, (std::vector<std::string>{"release 0"}));
}

TEST_F(Scrollers, HugeTimesNeverHang) {
  ASSERT_NE(AnimTimer(), nullptr);
  Bar->SetRange(1000, 0);
  Bar->SetInertiaTime(2147483647);
  EXPECT_EQ(Bar->InertiaTime(), 60000);
  Bar->SetPositionEx(10, spSmooth | spDrag);
  Step(30);
  Bar->SetPositionEx(400, spSmooth | spDrag);
  Step(10);
  // The speed is 390 / 40 × 16 = 156 with almost no decay, so the 600 units left to the end take
  // four steps, the first of them in this call.
  Bar->EndInteraction();
  for (int i = 0; i < 200 && Bar->InertiaRunning(); ++i) Frame();
  EXPECT_FALSE(Bar->InertiaRunning()) << "stopped at the end of the range";
  EXPECT_EQ(Bar->Position(), 1000);
  Bar->SetInertiaTime(-5);  // k = 0: no movement
  Bar->SetSmoothingTime(-2147483647);
  // The limit works on the size of the time and keeps its sign.
  EXPECT_EQ(Bar->SmoothingTime(), -60000);
  Bar->SetPositionEx(10, spSmooth);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_TRUE(std::isfinite(Bar->DisplayPosition()));
}

// ---- arrows, wheel and keys

TEST_F(Scrollers, HoldingAnArrowStepsAtOnceAfter240MsThenEvery30) {
  Bar->SetOptions({nbSlideKnob});
  ASSERT_NE(Bar->Arrow(1), nullptr);
  ASSERT_TRUE(Bar->Arrow(1)->Visible());
  EXPECT_EQ(Bar->Arrow(0)->Tag, 0);
  EXPECT_EQ(Bar->Arrow(1)->Tag, 1);
  EXPECT_EQ(Bar->TrackStart(), 23) << "ArrowsWidth: the knob's border meets the arrows";
  // The second arrow covers the last 23 pixels, from 277 on, so 290 lies on it.
  MoveTo(290, 8);
  Press();
  EXPECT_EQ(Bar->Position(), 1) << "one step at once";
  // One millisecond short of the first repeat; the next step of 1 ms reaches it. The 29 and 1
  // below do the same for the shorter interval.
  Step(239);
  EXPECT_EQ(Bar->Position(), 1);
  Step(1);
  EXPECT_EQ(Bar->Position(), 2);
  Step(29);
  EXPECT_EQ(Bar->Position(), 2);
  Step(1);
  EXPECT_EQ(Bar->Position(), 3);
  Step(30);
  EXPECT_EQ(Bar->Position(), 4);
  Events.clear();
  Release();
  EXPECT_EQ(Events, (std::vector<std::string>{"release 4"}));
  Step(300);
  EXPECT_EQ(Bar->Position(), 4) << "stopped with the button";
  EXPECT_EQ(Bar->RepeatDirection(), 0);
  MoveTo(5, 8);
  Press();
  EXPECT_EQ(Bar->Position(), 3) << "the first arrow steps back";
  Release();
}

struct TWheelCase {
  const char* Name;
  double Max, LineSize;
  TNumBarOptions Options;
  // Passed to headless::Wheel; a negative count moves toward Max.
  int32_t Notches;
  double Want;
};
class ScrollerWheel : public Scrollers, public testing::WithParamInterface<TWheelCase> {};

TEST_P(ScrollerWheel, StepsLinesPerNotch) {
  const TWheelCase& c = GetParam();
  Bar->SetOptions(c.Options);
  Bar->SetRange(c.Max, 0);
  Bar->SetLineSize(c.LineSize);
  Bar->SetPageSize(100);
  Bar->SetPosition(300);
  // The pointer is put on the bar because nothing here gives it the focus.
  MoveTo(150, 8);
  headless::Wheel(c.Notches);
  vcl::Application->ProcessMessages();
  EXPECT_EQ(Bar->Position(), c.Want);
  // Looks for an entry that starts with "release", wherever it stands among the changes.
  EXPECT_NE(std::find_if(Events.begin(), Events.end(), [](const std::string& E) { return E.rfind("release", 0) == 0; }),
            Events.end());
}
// A notch moves three lines if the line size is below Max / 16, else one. 900 / 16 = 56.25 is
// above 50, so 300 goes to 450; 800 / 16 = 50 is not, so it goes to 350. In the page case one line
// gives 330, which snaps back to the page at 300.
INSTANTIATE_TEST_SUITE_P(Cases, ScrollerWheel,
                         testing::Values(TWheelCase{"ThreeLinesAboveMaxOver16", 900, 50, {nbHideArrows}, -1, 450},
                                         TWheelCase{
                                             "OneLineWhenMaxOver16IsWithinALine", 800, 50, {nbHideArrows}, -1, 350},
                                         TWheelCase{"ForwardGoesBack", 900, 50, {nbHideArrows}, 1, 150},
                                         TWheelCase{"NegativeLineSizeOneLine", 900, -50, {nbHideArrows}, -2, 350},
                                         TWheelCase{"PagesOneLineAndSnap", 900, 30, {nbHideArrows, nbPages}, -1, 300}),
                         [](const testing::TestParamInfo<TWheelCase>& I) { return std::string(I.param.Name); });

struct TKeyCase {
  const char* Name;
  uint32_t Key;
  double Want;
};
class ScrollerKeys : public Scrollers, public testing::WithParamInterface<TKeyCase> {};

TEST_P(ScrollerKeys, StepAndReleaseOnKeyUp) {
  const TKeyCase& c = GetParam();
  // A negative line size still steps by its absolute value: Left and Right move by 5 from 40.
  Bar->SetLineSize(-5);
  Bar->SetPageSize(20);
  Bar->SetPosition(40);
  Bar->SetTabStop(true);
  Bar->SetFocus();
  ASSERT_TRUE(Bar->Focused());
  // With this answer a dialog leaves the arrow keys to the bar instead of moving the focus with
  // them.
  EXPECT_EQ(Bar->Perform(os::WM_GETDLGCODE, 0, 0), os::DLGC_WANTARROWS);
  Key(c.Key);
  EXPECT_EQ(Bar->Position(), c.Want);
  EXPECT_FALSE(Bar->KeyScrolling());
  // A Want equal to the starting 40 marks a key the bar ignores, so a handled key must not use 40
  // as its result.
  if (c.Want == 40) {
    EXPECT_TRUE(Events.empty()) << "not handled";
  } else {
    EXPECT_EQ(Events.back(), "release " + Num(c.Want));
  }
}
INSTANTIATE_TEST_SUITE_P(Cases, ScrollerKeys,
                         testing::Values(TKeyCase{"PageUp", os::VK_PRIOR, 20}, TKeyCase{"PageDown", os::VK_NEXT, 60},
                                         TKeyCase{"Home", os::VK_HOME, 0}, TKeyCase{"End", os::VK_END, 100},
                                         TKeyCase{"Left", os::VK_LEFT, 35}, TKeyCase{"Right", os::VK_RIGHT, 45},
                                         TKeyCase{"Insert", os::VK_INSERT, 50},
                                         TKeyCase{"UpIsNotHandled", os::VK_UP, 40},
                                         TKeyCase{"DownIsNotHandled", os::VK_DOWN, 40}),
                         [](const testing::TestParamInfo<TKeyCase>& I) { return std::string(I.param.Name); });

// ---- drags

struct TDragCase {
  const char* Name;
  TNumBarOptions Options;
  int32_t PressX, ToX, ToY;
  // The position right after the press, and the one after the move.
  double AtPress, Want;
};
class ScrollerDrags : public Scrollers, public testing::WithParamInterface<TDragCase> {};

// The knob is 22 pixels at 0..22; ValueAt(p) = (p − 1) × 100 / 278.
TEST_P(ScrollerDrags, MoveTheKnobAsTheOptionsSay) {
  const TDragCase& c = GetParam();
  Bar->SetOptions(c.Options);
  // The expected values hold only for this knob length: the travel is 300 − 22 = 278 pixels.
  ASSERT_EQ(Bar->KnobPixelLength(), 22);
  MoveTo(c.PressX, 8);
  Press();
  EXPECT_EQ(Bar->Position(), c.AtPress);
  EXPECT_EQ(Bar->DragMode(), sdTrack);
  EXPECT_TRUE(Bar->Knob()->Down());
  MoveTo(c.ToX, c.ToY);
  EXPECT_EQ(Bar->Position(), c.Want);
  Events.clear();
  Release();
  EXPECT_EQ(Bar->DragMode(), sdNone);
  EXPECT_FALSE(Bar->Knob()->Down());
  EXPECT_EQ(Events, (std::vector<std::string>{"release " + Num(c.Want)}));
}
// Keeping the grab point, 105 − 4 = 101 gives 100 × 100 / 278 = 35.97, so 36. Centred, 105 − 10 =
// 95 gives 33.8, so 34. The relative drag counts only the travel: 50 × 100 / 278 = 17.99, so 18.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScrollerDrags,
    testing::Values(
        // Grab offset B − 5: the grab point stays under the pointer.
        TDragCase{"SlideKnobKeepsTheGrabPoint", {nbInteger, nbHideArrows, nbSlideKnob}, 5, 105, 8, 0, 36},
        // Grab offset −10: the knob centres on the pointer.
        TDragCase{"WithoutSlideKnobCentres", {nbInteger, nbHideArrows}, 5, 105, 8, 0, 34},
        TDragCase{"TrackPressJumps", {nbInteger, nbHideArrows, nbSlideKnob}, 200, 150, 8, 68, 50},
        // The knob keeps its place and follows the pointer's travel.
        TDragCase{"SlideKnobOnlyMovesRelatively", {nbInteger, nbHideArrows, nbSlideKnobOnly}, 200, 250, 8, 0, 18},
        TDragCase{"ADragLeavingTheWindowGoesOn", {nbInteger, nbHideArrows, nbSlideKnob}, 5, 900, 300, 0, 100},
        TDragCase{
            "EndlessStopsAtTheEndsDuringADrag", {nbInteger, nbHideArrows, nbSlideKnob, nbEndless}, 5, 900, 8, 0, 100}),
    [](const testing::TestParamInfo<TDragCase>& I) { return std::string(I.param.Name); });

TEST_F(Scrollers, IncrementalScrollTurnsATrackPressIntoAnArrowPress) {
  Bar->SetOptions({nbInteger, nbIncrementalScroll});
  MoveTo(200, 8);
  Press();
  EXPECT_EQ(Bar->Position(), 1) << "a step of the second arrow";
  EXPECT_EQ(Bar->RepeatDirection(), 1);
  EXPECT_FALSE(Bar->Knob()->Down());
  Step(240);
  EXPECT_EQ(Bar->Position(), 2);
  Release();
  EXPECT_EQ(Bar->RepeatDirection(), 0);
  EXPECT_EQ(Events.back(), "release 2");
  // Shift inverts the choice: the press jumps.
  headless::KeyDown(os::VK_SHIFT);
  // The pointer is still at 200, and Shift has to be down at the press itself; it is let go while
  // the button is held, and the drag stays on.
  Press();
  headless::KeyUp(os::VK_SHIFT);
  EXPECT_EQ(Bar->DragMode(), sdTrack);
  // The arrows are shown here and shorten the track, so the 68 of the drag cases doesn't apply. A
  // bound is enough to tell a jump from a single step.
  EXPECT_GT(Bar->Position(), 60);
  Release();
}

TEST_F(Scrollers, EscapeReturnsADragToWhereItStarted) {
  Bar->SetOptions({nbInteger, nbHideArrows, nbSlideKnob});
  // The press gives the bar the focus, which it needs to receive Escape during the drag.
  Bar->SetTabStop(true);
  MoveTo(5, 8);
  Press();
  ASSERT_TRUE(Bar->Focused());
  MoveTo(105, 8);
  ASSERT_EQ(Bar->Position(), 36);
  Events.clear();
  headless::KeyDown(os::VK_ESCAPE);
  vcl::Application->ProcessMessages();
  EXPECT_EQ(Bar->Position(), 0);
  EXPECT_EQ(Bar->DragMode(), sdNone);
  EXPECT_EQ(Events, (std::vector<std::string>{"change 0", "release 0"}));
  // The button is still down, so this move would scroll if the drag were still on.
  MoveTo(200, 8);
  EXPECT_EQ(Bar->Position(), 0) << "the drag is over";
  Release();
  headless::KeyUp(os::VK_ESCAPE);
}

TEST_F(Scrollers, ARightDragScrollsByRelativeMovement) {
  Bar->SetOptions({nbInteger, nbHideArrows});
  Bar->SetMoveSpeed(2);
  Bar->SetPosition(50);
  MoveTo(150, 8);
  Press(kRight);
  EXPECT_EQ(Bar->DragMode(), sdRelative);
  MoveTo(160, 8);
  EXPECT_EQ(Bar->Position(), 70) << "10 pixels right at 2 units a pixel";
  // Each move counts from the last pointer place: 160 to 140 is −20 pixels, so 70 − 40 = 30.
  MoveTo(140, 30);
  EXPECT_EQ(Bar->Position(), 30) << "the cross axis does nothing without a linked bar";
  Release(kRight);
  EXPECT_EQ(Bar->DragMode(), sdNone);
  EXPECT_EQ(Events.back(), "release 30");

  // A linked bar takes the cross axis at its own speed.
  auto* other = new TQuickScroller(Root.get());
  other->SetParent(Root.get());
  other->SetBounds(20, 60, 300, 17);
  other->SetMoveSpeed(3);
  Bar->SetLinkedScroller(other);
  MoveTo(150, 8);
  Press(kRight);
  MoveTo(150, 18);
  EXPECT_EQ(Bar->Position(), 30);
  EXPECT_EQ(other->Position(), 30) << "10 pixels down at 3 units a pixel";
  Release(kRight);
  // Freed while Bar still links to it; the link must be cleared, or the next right drag would use
  // a dead pointer.
  delete other;
  EXPECT_EQ(Bar->LinkedScroller(), nullptr) << "forgotten when freed";
}

TEST_F(Scrollers, ASelectionKeepsItsSmallestLengthAroundItsMiddle) {
  Bar->SetOptions({nbCanSelect, nbHideArrows});
  Bar->SetSelMin(10);
  EXPECT_EQ(Bar->SelMin(), 10);
  // Put in order, the ends are 50 and 52 with the middle at 51. The smallest length of 10 around
  // it gives 46 to 56.
  Bar->SetSelection(52, 50);
  EXPECT_EQ(Bar->Position(), 46);
  EXPECT_EQ(Bar->SelLength(), 10);
  Bar->SetSelection(20, 80);
  EXPECT_EQ(Bar->Position(), 20) << "the ends are put in order";
  EXPECT_EQ(Bar->SelLength(), 60);
  // In selection mode the knob's length comes from the pixels of the two ends, plus a border of 1
  // on each side.
  EXPECT_EQ(Bar->KnobPixelLength(), Bar->KnobStartAt(80) - Bar->KnobStartAt(20) + 2);
  Bar->SetSelection(500, 90);
  EXPECT_EQ(Bar->Position() + Bar->SelLength(), 100) << "inside the range";
  // Without selection mode there is no selection.
  Bar->SetOptions({nbHideArrows});
  EXPECT_EQ(Bar->SelLength(), 0);
  Bar->SetSelMin(10);
  EXPECT_EQ(Bar->SelMin(), 0);
}

// ---- touch

class ScrollerTouch : public Scrollers {
 protected:
  // The constructor runs before SetUp, which copies the flag into the screen.
  ScrollerTouch() { TouchScreen = true; }
  void Touch(uint32_t Flags, int32_t X, int32_t Y) {
    const vcl::TPoint p = Bar->ClientToScreen({X, Y});
    // Touch input counts in hundredths of a pixel, hence the factor 100. The contact number is the
    // same in each call, so down, move and up belong to one finger.
    headless::Touch(3, Flags | os::TOUCHEVENTF_PRIMARY, p.X * 100, p.Y * 100);
    vcl::Application->ProcessMessages();
  }
};

TEST_F(ScrollerTouch, APanOnTheKnobDragsItAndReleasesAtTheEnd) {
  ASSERT_NE(TouchEngine, nullptr);
  DetectTouch();
  // The touch functions are looked up at run time, so the pointer is checked before it is called.
  ASSERT_TRUE(TouchFunctions.RegisterTouchWindow);
  ASSERT_TRUE(TouchFunctions.RegisterTouchWindow(Root->Handle(), 0));
  ASSERT_TRUE(TouchFunctions.RegisterTouchWindow(Bar->Handle(), 0));
  Bar->SetOptions({nbInteger, nbHideArrows, nbSlideKnob});
  Touch(os::TOUCHEVENTF_DOWN | os::TOUCHEVENTF_INRANGE, 5, 8);
  EXPECT_EQ(Bar->DragMode(), sdTrack);
  EXPECT_TRUE(Bar->Knob()->Hot());
  // The finger moves in ten steps of 10 pixels, each handled before the next, and ends where the
  // mouse drag from 5 to 105 does, with the same result of 36.
  for (int32_t x = 15; x <= 105; x += 10) Touch(os::TOUCHEVENTF_MOVE | os::TOUCHEVENTF_INRANGE, x, 8);
  EXPECT_EQ(Bar->Position(), 36);
  Events.clear();
  Touch(os::TOUCHEVENTF_UP, 105, 8);
  EXPECT_EQ(Bar->DragMode(), sdNone);
  EXPECT_FALSE(Bar->Knob()->Hot()) << "a touch release clears the hot state";
  EXPECT_EQ(Events, (std::vector<std::string>{"release 36"}));
}

TEST_F(ScrollerTouch, ATouchOnTheTrackMovesTheKnobThere) {
  ASSERT_NE(TouchEngine, nullptr);
  DetectTouch();
  ASSERT_TRUE(TouchFunctions.RegisterTouchWindow(Bar->Handle(), 0));
  Bar->SetOptions({nbInteger, nbHideArrows, nbSlideKnob});
  Touch(os::TOUCHEVENTF_DOWN | os::TOUCHEVENTF_INRANGE, 200, 8);
  EXPECT_EQ(Bar->DragMode(), sdTrack);
  // The same rule as for a mouse press on the track: 200 − 10 = 190 gives 189 × 100 / 278 = 67.99,
  // so 68.
  EXPECT_EQ(Bar->Position(), 68) << "centred on the finger";
  EXPECT_TRUE(Bar->Knob()->Hot());
  Touch(os::TOUCHEVENTF_MOVE | os::TOUCHEVENTF_INRANGE, 150, 8);
  EXPECT_EQ(Bar->Position(), 50);
  Events.clear();
  Touch(os::TOUCHEVENTF_UP, 150, 8);
  EXPECT_EQ(Bar->DragMode(), sdNone);
  EXPECT_EQ(Events, (std::vector<std::string>{"release 50"}));
}

TEST_F(Scrollers, HoverLightsTheKnobAndLosingTheFocusEndsAKeyScroll) {
  Bar->SetOptions({nbSlideKnob});
  Bar->SetBtnStyle(graphics::FS_Sober);
  MoveTo(150, 8);
  EXPECT_TRUE(Bar->Knob()->Hot()) << "the pointer is over the bar";
  MoveTo(150, 60);
  EXPECT_FALSE(Bar->Knob()->Hot());
  Bar->SetTabStop(true);
  Bar->SetFocus();
  headless::KeyDown(os::VK_RIGHT);
  vcl::Application->ProcessMessages();
  EXPECT_TRUE(Bar->KeyScrolling());
  Events.clear();
  // Moving the focus away while the key is down ends the scroll at once with its release, since
  // the key-up will not reach the bar any more.
  Root->SetFocus();
  EXPECT_FALSE(Bar->KeyScrolling());
  EXPECT_EQ(Events, (std::vector<std::string>{"release 1"}));
  headless::KeyUp(os::VK_RIGHT);
  vcl::Application->ProcessMessages();
  EXPECT_EQ(Events.size(), 1u) << "the key-up after the focus left does nothing more";
}

TEST_F(Scrollers, AWheelNotchPulsesTheArrowOnItsSide) {
  Bar->SetOptions({nbSlideKnob});
  Bar->SetBtnStyle(graphics::FS_Sober);
  Bar->SetPosition(50);
  Bar->WheelBy(120);
  // Three lines of 1, as the line size is below 100 / 16 = 6.25; a positive wheel amount goes
  // back.
  EXPECT_EQ(Bar->Position(), 47);
  EXPECT_GT(Bar->Arrow(0)->FXAmount(), 0) << "the first arrow for a move back";
  EXPECT_EQ(Bar->Arrow(1)->FXAmount(), 0);
}

}  // namespace
