// The button frame painter on real surfaces: inner rectangles and side extents, what the
// amount and the flash change, borders at the metrics' width, staying inside the frame and
// the clip, agreement with the hit test, and the colours a button hands over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "graphics/DIBTestUtil.h"
#include "graphics/DIBmp.h"
#include "graphics/Primitives.h"
#include "windows/QuickDispMetrics.h"

namespace {

using namespace graphics;
using dibtest::At;
using dibtest::Byte;

constexpr uint32_t kBack = 0xFF5D686E;
constexpr TColor kFace = 0x004A443A, kCaption = 0x00BEB8AD, kLime = 0x0058E7B1, kDeep = 0x00221F1A;
constexpr uint8_t kSquare[4] = {BC_Square, BC_Square, BC_Square, BC_Square};
constexpr uint8_t kRound[4] = {BC_Rounded_Full, BC_Rounded_Full, BC_Rounded_Full, BC_Rounded_Full};
constexpr uint8_t kTab[4] = {BC_Square, BC_Arrow_Out_H, BC_Arrow_Out_H, BC_Square};
constexpr uint8_t kArrowIn[4] = {BC_Arrow_In_H, BC_Square, BC_Square, BC_Arrow_In_H};
constexpr uint8_t kNone[4] = {255, 255, 255, 255};

windows::TDispMetrics MetricsAt(int32_t PPI) {
  windows::TDispMetrics m;
  m.SetPPI(PPI, PPI);
  return m;
}

const windows::TDispMetrics& Factor1() {
  static const windows::TDispMetrics m = MetricsAt(96);
  return m;
}
const windows::TDispMetrics& Factor2() {
  static const windows::TDispMetrics m = MetricsAt(192);
  return m;
}

// A button's request: colours as a button of that style hands them over.
TFrameDesc Frame(uint8_t Style, TFloatRect R, const uint8_t (&Corners)[4], const windows::TDispMetrics& M,
                 float Amount = 0, float Flash = 0) {
  TFrameDesc f;
  f.Style = Style;
  f.Amount = Amount;
  f.Flash = Flash;
  f.Left = R.Left, f.Top = R.Top, f.Right = R.Right, f.Bottom = R.Bottom;
  std::copy(std::begin(Corners), std::end(Corners), f.CornerStyles);
  f.Metrics = &M;
  SetFrameColors(f, Style == FS_Sober || Style == FS_SoberFlat ? kFace : kLime, kCaption, kDeep, 0x006E685D,
                 Amount >= 0.5f);
  return f;
}

std::unique_ptr<TDIB> Canvas(int32_t W, int32_t H) {
  auto d = std::make_unique<TDIB>(W, H, 32, true);
  d->FillRect(d->ImageRect(), kBack);
  return d;
}

std::unique_ptr<TDIB> Painted(const TFrameDesc& F, int32_t W = 64, int32_t H = 48) {
  auto d = Canvas(W, H);
  PaintFrame(F, d.get());
  return d;
}

int Sum(uint32_t P) { return Byte(P, 0) + Byte(P, 1) + Byte(P, 2); }

bool Between(uint32_t Lo, uint32_t Mid, uint32_t Hi, int Slack) {
  for (int c = 0; c < 4; ++c) {
    const int lo = std::min(Byte(Lo, c), Byte(Hi, c)), hi = std::max(Byte(Lo, c), Byte(Hi, c));
    if (Byte(Mid, c) < lo - Slack || Byte(Mid, c) > hi + Slack) return false;
  }
  return true;
}

std::string StyleName(const ::testing::TestParamInfo<uint8_t>& Info) { return "Style" + std::to_string(Info.param); }

std::vector<uint8_t> VectorStyles() {
  std::vector<uint8_t> s;
  for (int i = FS_Sober; i <= FS_Pad2Color; ++i) s.push_back(static_cast<uint8_t>(i));
  return s;
}

// ---- inner rectangles

struct TInnerCase {
  uint8_t Style;
  int32_t PPI;
  const uint8_t (&Corners)[4];
  float Inset;       // in border units of the metrics
  float NarrowLeft;  // the outline's own left edge (inward corners)
};

class InnerRectTest : public ::testing::TestWithParam<TInnerCase> {};

TEST_P(InnerRectTest, LiesInsideTheOutlineShrunkByTheBorder) {
  const TInnerCase c = GetParam();
  const windows::TDispMetrics m = MetricsAt(c.PPI);
  const TFrameDesc f = Frame(c.Style, {4, 6, 60, 30}, c.Corners, m);
  const float b = c.Inset * m.BorderSizeF;
  auto d = Canvas(64, 40);
  const TFloatRect r = PaintFrame(f, d.get());
  EXPECT_FLOAT_EQ(r.Left, c.NarrowLeft + b);
  EXPECT_FLOAT_EQ(r.Top, 6 + b);
  EXPECT_FLOAT_EQ(r.Right, 60 - b);
  EXPECT_FLOAT_EQ(r.Bottom, 30 - b);
  const TFloatRect again = FrameInnerRect(f);
  EXPECT_EQ(std::vector<float>({again.Left, again.Top, again.Right, again.Bottom}),
            std::vector<float>({r.Left, r.Top, r.Right, r.Bottom}));
}

INSTANTIATE_TEST_SUITE_P(
    Families, InnerRectTest,
    ::testing::Values(TInnerCase{FS_Sober, 96, kSquare, 1, 4}, TInnerCase{FS_Sober, 192, kRound, 1, 4},
                      TInnerCase{FS_SoberOutlineSwitch, 192, kRound, 1, 4}, TInnerCase{FS_Pad, 96, kTab, 1, 4},
                      // the outline narrows from the left by 12 × 0.3709171875 rounded, less 0.15
                      TInnerCase{FS_SoberFlat, 96, kArrowIn, 1, 4 + 3.85f}, TInnerCase{FS_SoberPlain, 192, kTab, 0, 4},
                      TInnerCase{FS_TitleBar, 96, kSquare, 0, 4}, TInnerCase{FS_SoberPlainFadeIn, 192, kRound, 0, 4},
                      // classic frames: their bevel lines
                      TInnerCase{FS_Gol3D, 96, kSquare, 2, 4}, TInnerCase{FS_Raised, 96, kSquare, 1, 4}));

// Frames narrower or lower than their border lines, as layouts produce them.
TEST(InnerRect, OfAFrameTooSmallForItsBorderIsEmptyAtItsMiddle) {
  for (uint8_t style : {FS_Sober, FS_SoberOutlineSwitch, FS_Gol3D2})
    for (TFloatRect r : {TFloatRect{10, 10, 11, 30}, TFloatRect{10, 10, 40, 12}, TFloatRect{20, 10, 20, 30}}) {
      const TFrameDesc f = Frame(style, r, kRound, Factor2(), 1, 1);
      auto d = Canvas(48, 40);
      const TFloatRect in = PaintFrame(f, d.get());
      EXPECT_LE(in.Left, in.Right);
      EXPECT_LE(in.Top, in.Bottom);
      EXPECT_GE(in.Left, r.Left);
      EXPECT_LE(in.Right, r.Right);
      if (r.Right - r.Left < 4) {
        EXPECT_FLOAT_EQ(in.Left, (r.Left + r.Right) / 2) << int(style);
      }
      if (r.Bottom - r.Top < 4) {
        EXPECT_FLOAT_EQ(in.Top, (r.Top + r.Bottom) / 2) << int(style);
      }
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 48; ++x) {
          const float px = static_cast<float>(x), py = static_cast<float>(y);
          const bool in_frame = px >= r.Left && px < r.Right && py >= r.Top && py < r.Bottom + 2;
          if (!in_frame) {
            ASSERT_EQ(At(*d, x, y), kBack) << int(style) << " at " << x << "," << y;
          }
        }
    }
}

struct TExtentCase {
  const uint8_t (&Corners)[4];
  TFrameSide Side;
  float Start, Length;
};

class InnerExtentTest : public ::testing::TestWithParam<TExtentCase> {};

// Frame 0, 0, 60, 20 of FS_Sober at factor 1: the inner rectangle is 1, 1, 59, 19.
TEST_P(InnerExtentTest, IsTheStraightPartOfTheSideWithinTheBorder) {
  const TExtentCase c = GetParam();
  const TFrameExtent e = FrameInnerExtent(Frame(FS_Sober, {0, 0, 60, 20}, c.Corners, Factor1()), c.Side);
  EXPECT_FLOAT_EQ(e.Start, c.Start);
  EXPECT_FLOAT_EQ(e.Length, c.Length);
}

constexpr uint8_t kMedium[4] = {BC_Rounded_Medium, BC_Rounded_Medium, BC_Rounded_Medium, BC_Rounded_Medium};

INSTANTIATE_TEST_SUITE_P(Sides, InnerExtentTest,
                         ::testing::Values(TExtentCase{kSquare, sdRight, 1, 18}, TExtentCase{kSquare, sdBottom, 1, 58},
                                           TExtentCase{kMedium, sdRight, 3.5f, 13},
                                           TExtentCase{kMedium, sdBottom, 3.5f, 53},
                                           // curved all along: the middle, no length
                                           TExtentCase{kRound, sdRight, 10, 0},
                                           // the tab's point takes round(10 × 0.824) off the bottom side
                                           TExtentCase{kTab, sdBottom, 1, 51}, TExtentCase{kTab, sdLeft, 1, 18}));

// ---- what is drawn

TEST(PaintFrame, DrawsNothingWithoutAFrameOrAnOutline) {
  const TFrameDesc requests[] = {Frame(FS_VectorTransparent, {4, 4, 40, 30}, kSquare, Factor1(), 1, 1),
                                 Frame(FS_Transparent, {4, 4, 40, 30}, kSquare, Factor1(), 1),
                                 Frame(FS_Bitmap, {4, 4, 40, 30}, kRound, Factor1(), 1),
                                 Frame(FS_Sober, {4, 4, 40, 30}, kNone, Factor1(), 1, 1),
                                 Frame(FS_SoberOutlineFill, {4, 4, 40, 30}, kNone, Factor2(), 1)};
  for (const TFrameDesc& f : requests) {
    auto d = Canvas(48, 40);
    const TFloatRect r = PaintFrame(f, d.get());
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 48; ++x) ASSERT_EQ(At(*d, x, y), kBack) << int(f.Style) << " at " << x << "," << y;
    EXPECT_EQ(std::vector<float>({r.Left, r.Top, r.Right, r.Bottom}), std::vector<float>({4, 4, 40, 30}));
  }
}

TEST(PaintFrame, ClassicStylesTakeThePressedBevelFromHalfTheAmount) {
  for (float amount : {0.0f, 0.49f, 0.5f, 1.0f}) {
    const TFrameDesc f = Frame(FS_Raised, {2, 2, 30, 20}, kSquare, Factor1(), amount);
    auto painted = Painted(f, 32, 24);
    auto expected = Canvas(32, 24);
    DrawClassicFrame(FS_Raised, expected.get(), {2, 2, 30, 20}, BevelColors(f.FillColor, 86), amount >= 0.5f);
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 32; ++x)
        ASSERT_EQ(At(*painted, x, y), At(*expected, x, y)) << amount << ": " << x << "," << y;
  }
}

class EveryVectorStyle : public ::testing::TestWithParam<uint8_t> {};

// The face's centre and the middle of the left edge line.
uint32_t Probe(const TFrameDesc& F, int Which) {
  auto d = Painted(F);
  return Which == 0 ? At(*d, 32, 22) : At(*d, 4, 22);
}

TEST_P(EveryVectorStyle, TheAmountChangesTheLookContinuously) {
  const uint8_t style = GetParam();
  bool changed = false;
  for (int probe = 0; probe < 2; ++probe) {
    const uint32_t up = Probe(Frame(style, {4, 10, 60, 34}, kMedium, Factor1(), 0), probe);
    const uint32_t half = Probe(Frame(style, {4, 10, 60, 34}, kMedium, Factor1(), 0.5f), probe);
    const uint32_t down = Probe(Frame(style, {4, 10, 60, 34}, kMedium, Factor1(), 1), probe);
    changed = changed || up != down;
    // The outline switch turns its colour over with its state, from half the amount on.
    if (style != FS_SoberOutlineSwitch) {
      EXPECT_TRUE(Between(up, half, down, 2)) << std::hex << up << " " << half << " " << down << " probe " << probe;
    }
  }
  EXPECT_TRUE(changed);
}

TEST_P(EveryVectorStyle, AFlashBrightensTheFrame) {
  const uint8_t style = GetParam();
  bool brighter = false;
  for (int probe = 0; probe < 2; ++probe)
    brighter = brighter || Sum(Probe(Frame(style, {4, 10, 60, 34}, kMedium, Factor1(), 0, 1), probe)) >
                               Sum(Probe(Frame(style, {4, 10, 60, 34}, kMedium, Factor1(), 0, 0), probe)) + 12;
  EXPECT_TRUE(brighter);
}

// Everything drawn lies in the frame rectangle, grown downwards by the shadow margin.
TEST_P(EveryVectorStyle, StaysInsideTheFrameAndItsShadowMargin) {
  const uint8_t style = GetParam();
  for (const auto* corners : {&kSquare, &kRound, &kTab, &kArrowIn})
    for (const windows::TDispMetrics* m : {&Factor1(), &Factor2()}) {
      const TFrameDesc f = Frame(style, {10, 8, 50, 32}, *corners, *m, 1, 1);
      const float margin = FrameShadowMargin(f);
      EXPECT_LE(margin, m->BorderSizeF);
      auto d = Painted(f);
      const int bottom = 32 + static_cast<int>(std::ceil(margin));
      int inside = 0;
      for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
          const bool in = x >= 10 && x < 50 && y >= 8 && y < bottom;
          if (!in) {
            ASSERT_EQ(At(*d, x, y), kBack) << x << "," << y;
          }
          inside += in && At(*d, x, y) != kBack;
        }
      EXPECT_GT(inside, 0);
    }
}

// Through a moved origin, as a control paints: nothing leaves the clip rectangle, and what
// is inside it matches the unclipped painting.
TEST_P(EveryVectorStyle, StaysInsideTheClipRect) {
  const uint8_t style = GetParam();
  const TFrameDesc f = Frame(style, {2, 2, 42, 26}, kRound, Factor2(), 1, 0.5f);
  auto whole = Canvas(64, 48);
  whole->MoveOrigin(6, 4, CF_UpdateVector);
  PaintFrame(f, whole.get());
  auto clipped = Canvas(64, 48);
  clipped->MoveOrigin(6, 4, CF_UpdateVector);
  clipped->SetClipRect({10, 6, 30, 20});  // image pixels 16..36 × 10..24
  PaintFrame(f, clipped.get());
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool in = x >= 16 && x < 36 && y >= 10 && y < 24;
      ASSERT_EQ(At(*clipped, x, y), in ? At(*whole, x, y) : kBack) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Styles, EveryVectorStyle, ::testing::ValuesIn(VectorStyles()), StyleName);

struct TBorderCase {
  uint8_t Style;
  int32_t PPI;
  int32_t Width;  // the metrics' border size
};

class FrameBorderTest : public ::testing::TestWithParam<TBorderCase> {};

// The edge line covers exactly the metrics' width inside each side of a square frame.
TEST_P(FrameBorderTest, LinesTheFrameAtTheMetricsWidth) {
  const TBorderCase c = GetParam();
  const windows::TDispMetrics m = MetricsAt(c.PPI);
  ASSERT_EQ(m.BorderSize, c.Width);
  auto d = Painted(Frame(c.Style, {8, 6, 56, 40}, kSquare, m));
  const int y = 23, x = 32, w = c.Width;
  // Left and right: rows share one colour across the face.
  for (int i = 0; i < w; ++i) {
    EXPECT_EQ(At(*d, 8 + i, y), At(*d, 8, y)) << i;
    EXPECT_EQ(At(*d, 55 - i, y), At(*d, 8, y)) << i;
  }
  EXPECT_NE(At(*d, 8, y), At(*d, x, y));
  EXPECT_EQ(At(*d, 8 + w, y), At(*d, x, y));
  EXPECT_EQ(At(*d, 55 - w, y), At(*d, x, y));
  EXPECT_EQ(At(*d, 7, y), kBack);
  // Top: the line is one colour along its length, unlike the face below it.
  for (int i = 0; i < w; ++i) EXPECT_EQ(At(*d, 20, 6 + i), At(*d, 40, 6 + i)) << i;
  EXPECT_NE(At(*d, x, 6 + w - 1), At(*d, x, 6 + w));
  EXPECT_EQ(At(*d, x, 5), kBack);
}

INSTANTIATE_TEST_SUITE_P(Metrics, FrameBorderTest,
                         ::testing::Values(TBorderCase{FS_SoberFlat, 96, 1}, TBorderCase{FS_SoberFlat, 192, 2},
                                           TBorderCase{FS_Sober, 96, 1}, TBorderCase{FS_Sober, 192, 2},
                                           TBorderCase{FS_SoberOutline, 192, 2}));

TEST(PaintFrame, HitTestAgreesWithThePaintedShape) {
  struct TPoint {
    int X, Y;
    bool Inside;
  };
  const struct {
    const uint8_t (&Corners)[4];
    std::vector<TPoint> Points;
  } shapes[] = {
      {kRound, {{20, 20, true}, {8, 9, true}, {2, 2, false}, {37, 37, false}, {20, 1, true}}},
      // the tab's point: its tip at the right middle, the corners cut away
      {kTab, {{58, 10, true}, {58, 1, false}, {58, 18, false}, {2, 1, true}}},
  };
  for (const auto& s : shapes) {
    const bool round = &s.Corners == &kRound;
    const TFrameDesc f =
        Frame(FS_SoberFlat, {0, 0, round ? 40.0f : 60.0f, round ? 40.0f : 20.0f}, s.Corners, Factor1());
    auto d = Painted(f);
    auto probe = Canvas(64, 48);
    for (const TPoint& p : s.Points) {
      const float x = static_cast<float>(p.X) + 0.5f, y = static_cast<float>(p.Y) + 0.5f;
      EXPECT_EQ(FrameHitTest(f, probe.get(), x, y), p.Inside) << p.X << "," << p.Y;
      EXPECT_EQ(At(*d, p.X, p.Y) != kBack, p.Inside) << p.X << "," << p.Y;
    }
  }
}

// ---- the colours a button hands over

struct TColorCase {
  uint8_t Style;
  float Amount;
  bool Down;
  TColor Fill, Back, Extra;
};

class FrameColorsTest : public ::testing::TestWithParam<TColorCase> {};

TEST_P(FrameColorsTest, FollowTheStyleAndTheAmount) {
  const TColorCase c = GetParam();
  TFrameDesc f;
  f.Style = c.Style;
  f.Amount = c.Amount;
  // The caption colour darkened by 144 is 0x403010.
  SetFrameColors(f, 0x00204080, 0x00D0C0A0, 0x0010E0F0, 0x00505050, c.Down);
  EXPECT_EQ(f.FillColor, c.Fill) << std::hex << f.FillColor;
  EXPECT_EQ(f.BackColor, c.Back) << std::hex << f.BackColor;
  EXPECT_EQ(f.ExtraColor, c.Extra) << std::hex << f.ExtraColor;
}

INSTANTIATE_TEST_SUITE_P(
    Styles, FrameColorsTest,
    ::testing::Values(
        // plain styles: the colour, the parent's background, the extra colour
        TColorCase{FS_Sober, 0.7f, true, 0x00204080, 0x00505050, 0x0010E0F0},
        // the darkened caption at rest, the colour at the full amount, the mix between
        TColorCase{FS_Pad, 0, false, 0x00403010, 0x00505050, 0x0010E0F0},
        TColorCase{FS_TitleBar, 1, false, 0x00204080, 0x00505050, 0x0010E0F0},
        TColorCase{FS_SoberOutlineColor, 0.5f, false, 0x00303848, 0x0010E0F0, 0x0010E0F0},
        // two colours: the extra one runs the other way
        TColorCase{FS_Pad2Color, 0, false, 0x00403010, 0x00505050, 0x0010E0F0},
        TColorCase{FS_Pad2Color, 1, false, 0x00204080, 0x00505050, 0x00403010},
        TColorCase{FS_Pad2Color, 0.25f, false, 0x0038342C, 0x00505050, 0x001CB4B8},
        // outline styles take the extra colour as their background; the switch's fill follows its state
        TColorCase{FS_SoberOutlineSwitch, 0.3f, false, 0x00D0C0A0, 0x0010E0F0, 0x0010E0F0},
        TColorCase{FS_SoberOutlineSwitch, 0.3f, true, 0x00204080, 0x0010E0F0, 0x0010E0F0},
        TColorCase{FS_SoberOutlineFill, 1, true, 0x00204080, 0x0010E0F0, 0x0010E0F0},
        TColorCase{FS_SoberPlainFadeIn, 1, true, 0x00204080, 0x00505050, 0x0010E0F0}));

}  // namespace
