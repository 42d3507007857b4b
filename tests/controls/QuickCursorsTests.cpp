// The toolkit cursor set: sizes, pictures and hot spots, the set in the screen's cursor
// table, its rebuild when the input device changes, and its release.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "controls/QuickCursors.h"
#include "os/Input.h"
#include "tests/graphics/FontTestUtil.h"
#include "vcl/Forms.h"
#include "windows/QuickDispMetrics.h"

namespace {

using controls::TCursorImage;
using graphics::TDIB;
using graphics::TQuickFont;

// The cases fit this rule: from 96 PPI up the height is PPI / 6, below that half the smaller side
// of the system cursor, and both are held to 16..64. So 144 gives 24, 500 gives 83 and is cut to
// 64, 95 ignores the PPI and takes 48 / 2 = 24, and 20 x 20 gives 10 and is raised to 16.
TEST(CursorSizes, GlyphHeightFromCursorsPPIAndTheSystemSize) {
  struct Case {
    int32_t CursorsPPI, SystemWidth, SystemHeight, GlyphHeight;
  };
  for (const Case& c :
       {Case{0, 32, 32, 16}, Case{95, 48, 48, 24}, Case{96, 48, 64, 16}, Case{144, 32, 32, 24}, Case{192, 32, 32, 32},
        Case{384, 32, 32, 64}, Case{500, 32, 32, 64}, Case{0, 20, 20, 16}, Case{0, 48, 64, 24}, Case{0, 200, 150, 64}})
    EXPECT_EQ(controls::CursorGlyphHeight(c.CursorsPPI, c.SystemWidth, c.SystemHeight), c.GlyphHeight)
        << c.CursorsPPI << " PPI, system " << c.SystemWidth << " x " << c.SystemHeight;
}

uint32_t Alpha(uint32_t Pixel) { return Pixel >> 24; }
// Fill and outline are white and black, so one channel is enough to tell them apart.
uint32_t Red(uint32_t Pixel) { return (Pixel >> 16) & 0xFF; }

// Bounds of the pixels of at least MinAlpha.
vcl::TRect InkOf(TDIB& Bitmap, uint32_t MinAlpha) {
  // Starts inside out, so the first pixel found sets all four sides. Right and Bottom are
  // exclusive. If no pixel qualifies, the box stays inside out and the size checks of the callers
  // fail.
  vcl::TRect r{Bitmap.Width, Bitmap.Height, 0, 0};
  for (int32_t y = 0; y < Bitmap.Height; ++y)
    for (int32_t x = 0; x < Bitmap.Width; ++x)
      if (Alpha(Bitmap.GetPixel(x, y)) >= MinAlpha)
        r = {std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x + 1), std::max(r.Bottom, y + 1)};
  return r;
}

// Every glyph the set draws.
std::set<char> AllGlyphs() {
  // The glyph of the default cursor depends on the input device and is asked for separately, for
  // devices 0 and 2; the others come from the table. A glyph used by several cursors is drawn
  // once.
  std::set<char> glyphs{controls::DefaultCursorGlyph(0), controls::DefaultCursorGlyph(2)};
  for (const controls::TCursorGlyph& g : controls::CursorGlyphs) glyphs.insert(g.Glyph);
  return glyphs;
}

// The built set is shared by all tests of a suite, so a test that changes the registry, the input
// device or the set must put it back before it ends.
class QuickCursors : public font_testing::TStagedFonts {
 protected:
  // The registry comes first, because the rebuild finds the cursor font through it.
  static void SetUpTestSuite() {
    font_testing::UseStagedRegistry();
    controls::RebuildCursors();
  }
  // Rebuilds once more after the switch, so that later suites don't meet cursors drawn from the
  // staged fonts.
  static void TearDownTestSuite() {
    font_testing::UseDefaultRegistry();
    controls::RebuildCursors();
  }
  // A missing bitmap is reported here but doesn't stop the test; callers must still assert on
  // Bitmap before they dereference it.
  TCursorImage Draw(char Glyph, int32_t Height, bool Shadow = false) {
    TQuickFont font;
    controls::UseCursorFont(font, Height);
    TCursorImage image = controls::DrawCursorGlyph(font, Glyph, Shadow);
    EXPECT_TRUE(image.Bitmap) << Glyph;
    return image;
  }
  // Looks in the built set, not in the screen's table, so 0 means that the toolkit drew no cursor
  // of this number, even if the screen answers with a system one.
  static os::HCURSOR Handle(vcl::TCursor Cursor) {
    for (const controls::TBuiltCursor& c : controls::BuiltCursors())
      if (c.Cursor == Cursor) return c.Handle;
    return 0;
  }
  static char Glyph(vcl::TCursor Cursor) {
    for (const controls::TBuiltCursor& c : controls::BuiltCursors())
      if (c.Cursor == Cursor) return c.Glyph;
    return 0;
  }
};

TEST_F(QuickCursors, PicturesAreSquaresOfSixteensJustLargeEnoughForTheGlyph) {
  for (int32_t height : {16, 24, 32, 64})
    for (char glyph : AllGlyphs()) {
      SCOPED_TRACE(testing::Message() << glyph << " at " << height);
      TCursorImage image = Draw(glyph, height);
      ASSERT_TRUE(image.Bitmap);
      TDIB& bitmap = *image.Bitmap;
      EXPECT_EQ(bitmap.Width, bitmap.Height);
      EXPECT_EQ(bitmap.Width % 16, 0);
      // A threshold of 1 counts even the faintest edge pixel, so the margins below hold for
      // everything drawn.
      const vcl::TRect ink = InkOf(bitmap, 1);
      const int32_t extent = std::max(ink.Width(), ink.Height());
      EXPECT_GE(extent, height / 2) << "drawn at the glyph height";
      EXPECT_LE(extent, height + 4);
      // Room for the blurred shadow on every side, no more than one step of 16 beyond.
      EXPECT_GE(ink.Left, 2);
      EXPECT_GE(ink.Top, 2);
      EXPECT_LE(ink.Right, bitmap.Width - 2);
      EXPECT_LE(ink.Bottom, bitmap.Height - 2);
      // With 2 pixels free on both sides the picture needs extent + 4. For an extent of 18 that is
      // 22, so 32 passes (16 < 24) and 48 fails (32 < 24 is false).
      EXPECT_LT(bitmap.Width - 16, extent + 6);
    }
}

// Where the hot spot must lie: at the tip the glyph points with (the ink reaches no more
// than a few pixels beyond it that way), or in the middle of a symmetric glyph.
struct THotSpotCase {
  char Glyph;
  int DX, DY;  // −1: the tip is at the left / top; 1: at the bottom; 0 / 0: centred
};

class CursorHotSpots : public QuickCursors, public testing::WithParamInterface<THotSpotCase> {};

TEST_P(CursorHotSpots, SitOnTheTipOrTheMiddle) {
  const THotSpotCase& c = GetParam();
  for (int32_t height : {16, 32}) {
    SCOPED_TRACE(testing::Message() << c.Glyph << " at " << height);
    TCursorImage image = Draw(c.Glyph, height);
    ASSERT_TRUE(image.Bitmap);
    const os::POINT hot = image.HotSpot;
    // Counts only pixels at least half covered, so soft edges don't move the measured tip or
    // middle.
    const vcl::TRect ink = InkOf(*image.Bitmap, 128);
    if (c.DX == 0 && c.DY == 0) {
      // The hot spot names a pixel, and its middle lies half a pixel further on. Ink from 4 to 20
      // has its middle at 12; a hot spot at 11 stands for 11.5 and is off by 0.5.
      EXPECT_LE(std::fabs((ink.Left + ink.Right) / 2.0 - (hot.x + 0.5)), 2.0);
      EXPECT_LE(std::fabs((ink.Top + ink.Bottom) / 2.0 - (hot.y + 0.5)), 2.0);
      // A centred glyph need not have ink under its hot spot, so the tip checks are left out.
      continue;
    }
    // On the cursor, or at most a pixel off the edge of its tip.
    EXPECT_GE(std::max(Alpha(image.Bitmap->GetPixel(hot.x, hot.y)), Alpha(image.Bitmap->GetPixel(hot.x, hot.y + 1))),
              128u);
    // No case points right, so there is no check for a positive DX; with DX 0 the horizontal
    // position is left open.
    if (c.DX < 0) {
      EXPECT_GE(ink.Left, hot.x - 3);
    }
    if (c.DY < 0) {
      EXPECT_GE(ink.Top, hot.y - 3);
    } else if (c.DY > 0) {
      // Bottom is exclusive: the last inked row is Bottom - 1, so + 4 here allows the same three
      // pixels as - 3 does at the top.
      EXPECT_LE(ink.Bottom, hot.y + 4);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Glyphs, CursorHotSpots,
                         testing::Values(THotSpotCase{'Z', -1, -1}, THotSpotCase{'u', -1, -1},
                                         THotSpotCase{'R', -1, -1}, THotSpotCase{'n', -1, -1},
                                         THotSpotCase{'q', -1, -1}, THotSpotCase{'s', -1, -1}, THotSpotCase{'U', 0, -1},
                                         THotSpotCase{'P', 0, -1}, THotSpotCase{'Q', -1, 1}, THotSpotCase{'A', 0, 0},
                                         THotSpotCase{'C', 0, 0}, THotSpotCase{'D', 0, 0}, THotSpotCase{'E', 0, 0},
                                         THotSpotCase{'F', 0, 0}, THotSpotCase{'G', 0, 0}, THotSpotCase{'H', 0, 0},
                                         THotSpotCase{'I', 0, 0}, THotSpotCase{'J', 0, 0}, THotSpotCase{'M', 0, 0},
                                         THotSpotCase{'N', 0, 0}, THotSpotCase{'O', 0, 0}, THotSpotCase{'l', 0, 0},
                                         THotSpotCase{'m', 0, 0}, THotSpotCase{'t', 0, 0}, THotSpotCase{'v', 0, 0}),
                         [](const testing::TestParamInfo<THotSpotCase>& Info) {
                           // Test names must be unique. The suffix keeps 'U' and 'u' apart even
                           // where case is ignored, as U and u_small.
                           return std::string(1, Info.param.Glyph) + (std::islower(Info.param.Glyph) ? "_small" : "");
                         });

TEST_F(QuickCursors, ABlackOutlineEnclosesTheWhiteFill) {
  for (int32_t height : {16, 32})
    for (char glyph : AllGlyphs()) {
      SCOPED_TRACE(testing::Message() << glyph << " at " << height);
      TCursorImage image = Draw(glyph, height);
      ASSERT_TRUE(image.Bitmap);
      TDIB& bitmap = *image.Bitmap;
      int32_t white = 0, black = 0, light = 0, bare = 0;
      // The outermost pixels are left out, so the four neighbours read below always lie inside the
      // bitmap.
      for (int32_t y = 1; y + 1 < bitmap.Height; ++y)
        for (int32_t x = 1; x + 1 < bitmap.Width; ++x) {
          const uint32_t p = bitmap.GetPixel(x, y);
          if (Alpha(p) == 255 && Red(p) >= 0xF0) ++white;
          if (Alpha(p) >= 0x90 && Red(p) <= 0x20) ++black;  // more than half covered
          // A mostly white pixel borders on the outline, not on what lies beneath the cursor.
          if (Red(p) < 0xC0) continue;
          ++light;
          // Counts contacts, not pixels: one light pixel with two nearly transparent neighbours
          // adds 2 to bare.
          for (const os::POINT n : {os::POINT{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}})
            if (Alpha(bitmap.GetPixel(n.x, n.y)) < 0x60) ++bare;
        }
      EXPECT_GT(white, 0);
      EXPECT_GT(black, 0);
      // Where a corner is finer than a pixel the fill may touch the ground; nowhere else.
      EXPECT_LE(bare * 10, light) << bare << " of " << light << " light pixels are bare";
    }
}

TEST_F(QuickCursors, TheShadowLiesSoftBelowAndRightOfTheCursorOnly) {
  TCursorImage plain = Draw('Z', 16), shaded = Draw('Z', 16, true);
  ASSERT_TRUE(plain.Bitmap && shaded.Bitmap);
  // Equal size and hot spot mean that the shadow doesn't shift the cursor, and the pixel by pixel
  // comparison below relies on it.
  ASSERT_EQ(plain.Bitmap->Width, shaded.Bitmap->Width);
  EXPECT_EQ(plain.HotSpot.x, shaded.HotSpot.x);
  EXPECT_EQ(plain.HotSpot.y, shaded.HotSpot.y);
  double shadowX = 0, shadowY = 0, inkX = 0, inkY = 0;
  int32_t shadow = 0, ink = 0;
  for (int32_t y = 0; y < plain.Bitmap->Height; ++y)
    for (int32_t x = 0; x < plain.Bitmap->Width; ++x) {
      const uint32_t a = plain.Bitmap->GetPixel(x, y), b = shaded.Bitmap->GetPixel(x, y);
      // Only opaque pixels must stay equal; through a half covered edge pixel the shadow may show.
      if (Alpha(a) == 255) {
        EXPECT_EQ(b, a) << x << ", " << y << ": the cursor itself is unchanged";
      }
      if (Alpha(a) > 0) ++ink, inkX += x, inkY += y;
      // Shadow is what the shaded picture has where the plain one is empty. The part hidden
      // beneath the cursor isn't counted.
      if (Alpha(a) != 0 || Alpha(b) == 0) continue;
      ++shadow, shadowX += x, shadowY += y;
      EXPECT_LE(Alpha(b), 64u);
      EXPECT_EQ(b & 0xFFFFFF, 0u) << "black";
    }
  // Must stop the test on failure, since the averages below divide by this count.
  ASSERT_GT(shadow, 10);
  // Compares the centres of the two pixel sets; a larger x lies further right and a larger y
  // further down.
  EXPECT_GT(shadowX / shadow, inkX / ink);
  EXPECT_GT(shadowY / shadow, inkY / ink);
}

// The set is drawn while fonts at both weights are held, so one font object serves every
// glyph at a weight: what it draws after other glyphs is what a fresh one draws.
TEST_F(QuickCursors, AGlyphDrawnByHeldFontObjectsIsTheOneFreshObjectsDraw) {
  for (const bool shadow : {false, true}) {
    // Drawn before the two fonts below exist, as the picture to compare with.
    const TCursorImage fresh = Draw('Z', 24, shadow);
    TQuickFont held[2];
    for (int i = 0; i < 2; ++i) {
      controls::UseCursorFont(held[i], 24);
      held[i].SetWeight(i == 0 ? 1.25f : 0.0f);
      // Asking for the object makes sure that it exists before the other glyphs are drawn; the
      // array then holds both until the end of the loop body.
      ASSERT_NE(held[i].Object(), nullptr);
    }
    for (const char other : {'C', 'M', 'q'}) Draw(other, 24, shadow);
    const TCursorImage reused = Draw('Z', 24, shadow);
    ASSERT_TRUE(fresh.Bitmap && reused.Bitmap);
    // The loops below read both bitmaps at the same coordinates, so a difference in size has to
    // end the test first.
    ASSERT_EQ(reused.Bitmap->Width, fresh.Bitmap->Width);
    ASSERT_EQ(reused.Bitmap->Height, fresh.Bitmap->Height);
    int32_t differing = 0;
    for (int32_t y = 0; y < fresh.Bitmap->Height; ++y)
      for (int32_t x = 0; x < fresh.Bitmap->Width; ++x)
        differing += reused.Bitmap->GetPixel(x, y) != fresh.Bitmap->GetPixel(x, y);
    EXPECT_EQ(differing, 0) << shadow;
  }
}

TEST_F(QuickCursors, TheScreenHoldsADistinctCursorForEveryEntry) {
  ASSERT_NE(vcl::Screen, nullptr);
  const auto& built = controls::BuiltCursors();
  // One more than the table: the default cursor, whose glyph follows the input device, is built in
  // addition.
  ASSERT_EQ(built.size(), std::size(controls::CursorGlyphs) + 1);
  std::set<os::HCURSOR> handles;
  // System handles to compare with. A toolkit entry that had fallen back to a system cursor would
  // be found among them.
  const std::set<os::HCURSOR> standard{os::LoadCursor(0, os::IDC_ARROW), os::LoadCursor(0, os::IDC_HAND),
                                       os::LoadCursor(0, os::IDC_SIZEALL), os::LoadCursor(0, os::IDC_CROSS)};
  for (const controls::TBuiltCursor& c : built) {
    EXPECT_NE(c.Handle, 0u) << c.Cursor;
    EXPECT_EQ(vcl::Screen->Cursors(c.Cursor), c.Handle) << c.Cursor;
    EXPECT_FALSE(standard.count(c.Handle)) << c.Cursor;
    handles.insert(c.Handle);
  }
  // A set drops duplicates, so equal sizes prove that no two entries share a handle.
  EXPECT_EQ(handles.size(), built.size());
  EXPECT_EQ(Glyph(controls::crHotSideLeft), 'C');
  EXPECT_EQ(Glyph(vcl::crDefault), 'Z');
  EXPECT_EQ(Handle(204), 0u) << "204 has no glyph";
  EXPECT_EQ(vcl::Screen->Cursors(vcl::crIBeam), os::LoadCursor(0, os::IDC_IBEAM)) << "the system's stay";
  EXPECT_EQ(vcl::Screen->Cursors(vcl::crHourGlass), os::LoadCursor(0, os::IDC_WAIT));
}

TEST_F(QuickCursors, ChangingTheInputDeviceRebuildsTheSet) {
  // Taken before the change, because the rebuild replaces the list that Handle searches.
  const os::HCURSOR mouse = Handle(vcl::crDefault);
  windows::SetInputDeviceType(2, false);
  EXPECT_EQ(Glyph(vcl::crDefault), 'u');
  const os::HCURSOR touch = Handle(vcl::crDefault);
  EXPECT_NE(touch, mouse);
  EXPECT_EQ(vcl::Screen->Cursors(vcl::crDefault), touch);
  // Destroying a handle a second time fails, so false shows that the rebuild has already released
  // it.
  EXPECT_FALSE(os::DestroyCursor(mouse)) << "the previous set is gone";
  EXPECT_EQ(Glyph(vcl::crArrow), 'Z') << "the arrow stays an arrow";
  // Quietly (as when the settings are read at start-up): the set stays.
  windows::SetInputDeviceType(1, true);
  // An equal handle proves that no rebuild took place; a redrawn set would have brought a new one.
  EXPECT_EQ(Handle(vcl::crDefault), touch);
  // Back to device 0 with notification, which rebuilds the set with the arrow as default for the
  // tests that follow.
  windows::SetInputDeviceType(0, false);
  EXPECT_EQ(Glyph(vcl::crDefault), 'Z');
  EXPECT_EQ(windows::InputDeviceType, 0);
}

TEST_F(QuickCursors, UnloadGivesTheSystemCursorsBack) {
  // The handles are copied first, because EndQuickCursors empties the list they come from.
  std::vector<os::HCURSOR> handles;
  for (const controls::TBuiltCursor& c : controls::BuiltCursors()) handles.push_back(c.Handle);
  ASSERT_FALSE(handles.empty());
  controls::EndQuickCursors();
  EXPECT_TRUE(controls::BuiltCursors().empty());
  const os::HCURSOR arrow = os::LoadCursor(0, os::IDC_ARROW);
  EXPECT_EQ(vcl::Screen->Cursors(vcl::crDefault), arrow);
  EXPECT_EQ(vcl::Screen->Cursors(vcl::crArrow), arrow);
  EXPECT_EQ(vcl::Screen->Cursors(vcl::crHandPoint), os::LoadCursor(0, os::IDC_HAND));
  // A number of the toolkit's own has no system cursor to return to and gets the arrow.
  EXPECT_EQ(vcl::Screen->Cursors(controls::crHotSideLeft), arrow);
  for (os::HCURSOR h : handles) EXPECT_FALSE(os::DestroyCursor(h)) << "released";
  // No longer following the input device.
  windows::SetInputDeviceType(2, false);
  // This change notifies, so a set still following the device would have been rebuilt and the list
  // filled.
  EXPECT_TRUE(controls::BuiltCursors().empty());
  // The device goes back before the restart, so the new set is built with the arrow as its
  // default.
  windows::SetInputDeviceType(0, false);
  controls::StartQuickCursors();
  EXPECT_EQ(controls::BuiltCursors().size(), handles.size());
}

TEST_F(QuickCursors, WithoutTheCursorFontTheSystemCursorsStay) {
  font_testing::UseNoRegistry();
  if (vcl::FileExists(graphics::ResolveFontFile(controls::CursorFontName))) {
    // The skip leaves the test at once, so the staged registry has to be back before it.
    font_testing::UseStagedRegistry();
    GTEST_SKIP() << "the cursor font is found without a registry";
  }
  controls::RebuildCursors();
  EXPECT_TRUE(controls::BuiltCursors().empty());
  EXPECT_EQ(vcl::Screen->Cursors(vcl::crArrow), os::LoadCursor(0, os::IDC_ARROW));
  font_testing::UseStagedRegistry();
  // Without this second rebuild the later tests of the suite would find an empty set.
  controls::RebuildCursors();
  EXPECT_FALSE(controls::BuiltCursors().empty());
}

}  // namespace
