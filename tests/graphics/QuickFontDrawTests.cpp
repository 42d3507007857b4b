// Text drawn through the font library: the layout flags against measured boxes, a
// string against FreeType's own rendering, guard bytes around targets, the alpha gain,
// and the shared worker bank.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "graphics/FontTestUtil.h"

namespace {

using namespace graphics;
using font_testing::ChangedBounds;
using font_testing::TStagedFonts;

// The top byte is zero and the surfaces are filled with 0, so any cover the tests read from a
// pixel's top byte was put there by drawing, not by this colour.
constexpr uint32_t White = 0x00FFFFFF;

// What Lay found for one text: Line is the box measured with QTF_MeasureBox, Ink the one measured
// with QTF_MeasureFromTop, and Drawn the whole-pixel bounds of what the real drawing call changed.
struct TBoxes {
  TTextBox Line, Ink;
  vcl::TRect Drawn;
};

class QuickFontLayout : public TStagedFonts {
 protected:
  void SetUp() override {
    Font.SetName("OpenSans-Regular");
    Font.SetHeight(16);
  }
  // Runs the same text and flags three times: two measure-only passes, then one real draw on the
  // same surface. Box comes by value, so whatever DrawText writes back into it is lost to the
  // caller and the next case starts from the same numbers.
  TBoxes Lay(const String& Text, uint32_t Flags, TTextBox Box) {
    TBoxes boxes;
    TDIB surface(240, 140, 32, true);
    surface.FillRect(surface.ImageRect(), 0, 256);
    // DrawText reads the layout box from its last argument and writes the measure back into it, so
    // each pass needs its own copy of the starting box.
    boxes.Line = boxes.Ink = Box;
    DrawText(&surface, &Font, Text, 256, White, Flags | QTF_MeasureBox | QTF_MeasureOnly, boxes.Line);
    DrawText(&surface, &Font, Text, 256, White, Flags | QTF_MeasureFromTop | QTF_MeasureOnly, boxes.Ink);
    // This has to come before the drawing call: both share the surface, and a pixel left by
    // measuring would otherwise count as part of Drawn.
    EXPECT_EQ(ChangedBounds(surface, 0), vcl::TRect{});  // measure-only draws nothing
    DrawText(&surface, &Font, Text, 256, White, Flags, Box);
    boxes.Drawn = ChangedBounds(surface, 0);
    return boxes;
  }

 public:
  TQuickFont Font;
};

// 160 wide and 40 high with its centre at (100, 30), the numbers the checks below use. On the 240
// by 140 surface it leaves a margin on each side, so text that spills out of the box still shows
// up in Drawn.
const TTextBox Box{20, 10, 180, 50};
// Must stay wider than the 160 pixels of Box at height 16, or the ellipsis, wrap and keep-inside
// cases would have nothing to act on.
const char* const Long = "Oscillator three modulates the amplitude of the others";

struct TFlagCase {
  const char* Name;
  uint32_t Flags;
  const char* Text;
  // The fixture is passed in so that a check can measure more text with the same font; the
  // accelerator case does so, while the others look at the boxes alone.
  std::function<void(const TBoxes&, QuickFontLayout&)> Check;
};

TEST_F(QuickFontLayout, EveryFlagTheToolkitPassesPlacesTheText) {
  // Read before the table is built, because the word wrap check captures it by value.
  const double lineHeight = Font.LineHeight();
  // The two low bits choose the horizontal place: 0 left, 1 right, 2 centre. The vertical bits
  // combine, so 0x38 is 0x20 together with 0x18. Line boxes are compared almost exactly, while the
  // ink centring checks allow a pixel of difference.
  const TFlagCase cases[] = {
      {"left", 0, "COARSE", [](const TBoxes& b, auto&) { EXPECT_DOUBLE_EQ(b.Line.Left, Box.Left); }},
      {"right", 1, "COARSE", [](const TBoxes& b, auto&) { EXPECT_NEAR(b.Line.Right, Box.Right, 1e-9); }},
      {"centre", 2, "COARSE", [](const TBoxes& b, auto&) { EXPECT_NEAR((b.Line.Left + b.Line.Right) / 2, 100, 1e-9); }},
      {"top", 0, "COARSE", [](const TBoxes& b, auto&) { EXPECT_DOUBLE_EQ(b.Line.Top, Box.Top); }},
      {"bottom 0x08", 0x08, "COARSE", [](const TBoxes& b, auto&) { EXPECT_NEAR(b.Line.Bottom, Box.Bottom, 1e-9); }},
      {"centre of the line box 0x18", 0x18, "COARSE",
       [](const TBoxes& b, auto&) { EXPECT_NEAR((b.Line.Top + b.Line.Bottom) / 2, 30, 1e-9); }},
      {"centre of the ink 0x10", 0x10, "gyp",
       [](const TBoxes& b, auto&) { EXPECT_NEAR((b.Ink.Top + b.Ink.Bottom) / 2, 30, 1); }},
      {"centre on capitals 0x20", 0x20, "PHASE",
       [](const TBoxes& b, auto&) { EXPECT_NEAR((b.Ink.Top + b.Ink.Bottom) / 2, 30, 1); }},
      {"capitals win over 0x18", 0x38, "PHASE",
       [](const TBoxes& b, auto&) { EXPECT_NEAR((b.Ink.Top + b.Ink.Bottom) / 2, 30, 1); }},
      {"end ellipsis 0x40", 0x40, Long,
       [](const TBoxes& b, auto&) {
         // No clip flag is set here, so both the line box and the pixels can stay within 20 to 180
         // only if the text itself was shortened.
         EXPECT_LE(b.Line.Right, Box.Right);
         EXPECT_GE(b.Drawn.Left, 20);
         EXPECT_LE(b.Drawn.Right, 180);
       }},
      {"start ellipsis 0x80", 0x80 | 1, Long,
       [](const TBoxes& b, auto&) {
         // With right alignment the overflow goes to the left, as the case without keep inside
         // shows, so a left edge at 20 or more proves that the start was cut.
         EXPECT_GE(b.Line.Left, Box.Left);
         EXPECT_NEAR(b.Line.Right, Box.Right, 1e-9);
       }},
      {"path ellipsis 0x100", 0x100, Long,
       [](const TBoxes& b, auto&) {
         EXPECT_LE(b.Line.Right - b.Line.Left, 160);
         // The lower bound catches a cut that removes too much: the result has to fill more than
         // 120 of the 160 pixels.
         EXPECT_GT(b.Line.Right - b.Line.Left, 120);
       }},
      {"word wrap 0x800", 0x800, Long,
       [lineHeight](const TBoxes& b, auto&) {
         EXPECT_LE(b.Line.Right, Box.Right);
         // The height of the line box divided by the height of one line gives the number of lines,
         // which must be whole: a box three line heights tall gives 3.
         const double lines = (b.Line.Bottom - b.Line.Top) / lineHeight;
         EXPECT_GE(lines, 3);
         EXPECT_NEAR(lines, std::round(lines), 1e-9);
       }},
      {"keep inside 0x2000000", 0x2000000 | 1, Long,
       [](const TBoxes& b, auto&) { EXPECT_DOUBLE_EQ(b.Line.Left, Box.Left); }},
      {"without keep inside", 1, Long, [](const TBoxes& b, auto&) { EXPECT_LT(b.Line.Left, Box.Left); }},
      {"fill width 0x2000", 0x2000, "AMOS OSC SINE",
       [](const TBoxes& b, auto&) { EXPECT_NEAR(b.Line.Right, Box.Right, 1e-6); }},
      {"the label base 0x8000 with end ellipsis and vertical centre", 0x8000 | 0x40 | 0x18 | 2, "PHASE OFS",
       [](const TBoxes& b, auto&) {
         // Centring can give fractions: a text 61.5 wide centred on 100 would start at 69.25. With
         // 0x8000 the line box has to start on whole pixels in both directions.
         EXPECT_EQ(b.Line.Left, std::round(b.Line.Left));
         EXPECT_EQ(b.Line.Top, std::round(b.Line.Top));
       }},
      {"clip to the box 0x40000", 0x40000, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
       [](const TBoxes& b, auto&) {
         // The row of capitals is far wider than the box and the surface goes on to 240, so
         // without clipping there would be pixels to the right of 180.
         EXPECT_GE(b.Drawn.Left, 20);
         EXPECT_LE(b.Drawn.Right, 180);
         EXPECT_GE(b.Drawn.Top, 10);
         EXPECT_LE(b.Drawn.Bottom, 50);
       }},
      {"accelerator 0x4", 0x4, "&Reset",
       [](const TBoxes& b, QuickFontLayout& test) {
         double plainWidth = 0, plainHeight = 0;
         test.Font.MeasureF("Reset", 0, false, plainWidth, plainHeight);
         // The ampersand marks the next letter and takes no room itself, so the width has to equal
         // that of the word without it.
         EXPECT_NEAR(b.Line.Right - b.Line.Left, plainWidth, 1e-9);
         // Starts from the same box as the case, so the two ink bottoms can be compared directly.
         TTextBox plain = Box;
         TDIB surface(240, 80, 32, true);
         DrawText(&surface, &test.Font, "Reset", 256, White, QTF_MeasureFromTop | QTF_MeasureOnly, plain);
         EXPECT_GT(b.Ink.Bottom, plain.Bottom);  // the underline
       }},
  };
  for (const TFlagCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TBoxes boxes = Lay(c.Text, c.Flags, Box);
    c.Check(boxes, *this);
    // The ink box is where the pixels went (pixels of zero cover are not drawn).
    ASSERT_FALSE(boxes.Drawn.IsEmpty());
    // Ink that runs past the sides of the surface, or is clipped to the box, is cut off when
    // drawn, so the pixels need not reach the edges of the measured ink.
    if (boxes.Ink.Left < 0 || boxes.Ink.Right > 240 || (c.Flags & QTF_ClipToBox)) continue;
    EXPECT_LE(boxes.Ink.Left, boxes.Drawn.Left);
    EXPECT_LE(boxes.Ink.Top, boxes.Drawn.Top);
    EXPECT_GE(boxes.Ink.Right, boxes.Drawn.Right);
    EXPECT_GE(boxes.Ink.Bottom, boxes.Drawn.Bottom);
    // Ink edges may be fractions while pixels are whole: ink starting at 20.4 with its first pixel
    // at 21 differs by 0.6, which passes. A larger gap would mean that the measure is too
    // generous.
    EXPECT_LE(boxes.Drawn.Left - boxes.Ink.Left, 1);
    EXPECT_LE(boxes.Ink.Bottom - boxes.Drawn.Bottom, 1);
  }
}

// The word fits in the box on one line, so there is nothing to shorten, wrap or push back, and
// each flag must leave both the measure and the pixels as they are with no flags.
TEST_F(QuickFontLayout, AShortTextBehavesAsWithoutTheEllipsisAndWrapFlags) {
  for (uint32_t flags : {0x40u, 0x80u, 0x100u, 0x800u, 0x2000000u}) {
    const TBoxes with = Lay("FINE", flags, Box), without = Lay("FINE", 0, Box);
    EXPECT_DOUBLE_EQ(with.Line.Right, without.Line.Right) << flags;
    EXPECT_EQ(with.Drawn, without.Drawn) << flags;
  }
}

TEST_F(QuickFontLayout, ClippingToAnEmptyBoxDrawsNothingAndClearsTheMeasure) {
  TDIB surface(100, 40, 32, true);
  surface.FillRect(surface.ImageRect(), 0, 256);
  surface.SetClipRect({0, 0, 50, 40});
  // The box starts at 60 and the surface's clip ends at 50, so the two have no area in common.
  TTextBox box{60, 5, 90, 30};
  DrawText(&surface, &Font, "Hidden", 256, White, QTF_ClipToBox | QTF_MeasureBox, box);
  // The box went in with 90 and 30 here, so zeros show that the measure was written and not just
  // left alone.
  EXPECT_EQ(box.Right, 0);
  EXPECT_EQ(box.Bottom, 0);
  EXPECT_EQ(ChangedBounds(surface, 0), vcl::TRect{});
  EXPECT_EQ(surface.ClipRect, (vcl::TRect{0, 0, 50, 40}));  // restored
  // This box lies inside the restored clip, so the same flags now have to draw and measure as
  // usual.
  vcl::TRect rect{5, 5, 45, 35};
  DrawTextRect(&surface, &Font, "Shown", 256, White, QTF_ClipToBox | QTF_MeasureBox, rect);
  EXPECT_EQ(rect.Left, 5);
  EXPECT_GT(rect.Right, 20);
  // The integer box gets its bottom from the top plus the rounded line height. By default
  // nearbyint takes halves to the even number, so 20.5 would become 20 and 21.5 would become 22.
  EXPECT_EQ(rect.Bottom, 5 + static_cast<int32_t>(std::nearbyint(Font.LineHeight())));
  EXPECT_FALSE(ChangedBounds(surface, 0).IsEmpty());
}

TEST_F(QuickFontLayout, SurfacesOtherThan32BitAreMeasuredButNotDrawnInto) {
  TDIB surface(60, 20, 24, true);
  surface.FillRect(surface.ImageRect(), 0x123456, 256);
  TTextBox box{0, 0, 60, 20};
  DrawText(&surface, &Font, "Wave", 256, White, QTF_MeasureBox, box);
  EXPECT_GT(box.Right, 20);
  // The fill is read back from the surface instead of being written as a constant, so the
  // comparison does not depend on how GetPixel reports a 24-bit pixel.
  EXPECT_EQ(ChangedBounds(surface, surface.GetPixel(0, 0)), vcl::TRect{});
}

TEST_F(QuickFontLayout, YOffsetMovesTheDrawnTextButNotTheReportedLineBox) {
  // Has to be laid out before SetYOffset, since Lay uses the fixture's font and the offset stays
  // set on it.
  const TBoxes plain = Lay("Detune", 0, Box);
  Font.SetYOffset(3);
  const TBoxes moved = Lay("Detune", 0, Box);
  // Drawn pixels and ink move down by 3, while the line box stays put, so callers that stack lines
  // by it are not affected by the offset.
  EXPECT_EQ(moved.Drawn.Top, plain.Drawn.Top + 3);
  EXPECT_DOUBLE_EQ(moved.Line.Top, plain.Line.Top);
  EXPECT_DOUBLE_EQ(moved.Ink.Top, plain.Ink.Top + 3);
}

TEST_F(QuickFontLayout, AYOffsetThatIsNoFiniteNumberDrawsAndMeasuresAsNone) {
  const TBoxes plain = Lay("Detune", 0x18 | 2, Box);
  for (double offset : {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(offset);
    Font.SetYOffset(offset);
    // The setter has to replace the value with 0 rather than store it: a NaN kept here would
    // spread through every position computed from it.
    EXPECT_EQ(Font.YOffset, 0);
    const TBoxes kept = Lay("Detune", 0x18 | 2, Box);
    EXPECT_EQ(kept.Drawn, plain.Drawn);
    EXPECT_DOUBLE_EQ(kept.Line.Top, plain.Line.Top);
    EXPECT_DOUBLE_EQ(kept.Ink.Bottom, plain.Ink.Bottom);
  }
}

// The same face rendered by FreeType alone, glyph by glyph at its own advances.
std::vector<uint8_t> Reference(const std::string& File, const char* Text, int Height, int Width, int Rows, double PenX,
                               int Baseline) {
  // One byte of cover per pixel, row after row, with 0 for untouched; pixel (x, y) is at y * Width
  // + x.
  std::vector<uint8_t> cover(static_cast<size_t>(Width * Rows), 0);
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  EXPECT_EQ(FT_Init_FreeType(&library), 0);
  EXPECT_EQ(FT_New_Face(library, File.c_str(), 0, &face), 0);
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(Height));
  for (const char* p = Text; *p; ++p) {
    // Splits the pen position: the fraction becomes a shift in FreeType's units of 1/64 pixel, and
    // the whole part is added to the column below. A pen at 10.25 gives a shift of 16 and column
    // 10.
    FT_Vector shift{static_cast<FT_Pos>(std::lround((PenX - std::floor(PenX)) * 64)), 0};
    // Has to be set before the glyph is loaded, because FreeType applies the transform during
    // loading. The null matrix means no scaling or rotation.
    FT_Set_Transform(face, nullptr, &shift);
    // Each byte is taken as one character code, so the text has to be plain ASCII. Hinting is off
    // to match the QFH_None setting of the font it is compared with.
    EXPECT_EQ(FT_Load_Char(face, static_cast<FT_ULong>(*p), FT_LOAD_RENDER | FT_LOAD_NO_HINTING), 0);
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    const int left = static_cast<int>(std::floor(PenX)) + face->glyph->bitmap_left;
    // bitmap_top counts upwards from the baseline while rows count downwards: with the baseline at
    // 30 and a top of 13, the glyph starts in row 17.
    const int top = Baseline - face->glyph->bitmap_top;
    for (unsigned y = 0; y < bitmap.rows; ++y)
      for (unsigned x = 0; x < bitmap.width; ++x) {
        const int tx = left + static_cast<int>(x), ty = top + static_cast<int>(y);
        if (tx < 0 || ty < 0 || tx >= Width || ty >= Rows) continue;
        uint8_t& cell = cover[static_cast<size_t>(ty * Width + tx)];
        // Where neighbouring glyphs touch the same pixel the stronger cover wins, so the value
        // cannot pass 255. Rows are stepped by pitch, which may be larger than the width.
        cell = std::max(cell, bitmap.buffer[y * static_cast<unsigned>(bitmap.pitch) + x]);
      }
    // linearHoriAdvance is the unhinted advance in 16.16 fixed point, so 917504 is 14 pixels. The
    // fraction is kept in PenX, and rounding errors do not add up along the text.
    PenX += static_cast<double>(face->glyph->linearHoriAdvance) / 65536.0;
  }
  // The face belongs to the library, so it has to be released first.
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return cover;
}

TEST_F(QuickFontLayout, ADrawnStringMatchesFreeTypesOwnRendering) {
  Font.SetHeight(24);
  Font.SetFilter(QFF_None);
  Font.SetHinting(QFH_None);
  const char* text = "minimum";  // no kerning pairs: the advances are the glyphs' own
  TDIB surface(200, 40, 32, true);
  surface.FillRect(surface.ImageRect(), 0, 256);
  TTextBox box{10, 4, 190, 36};
  DrawText(&surface, &Font, text, 256, White, 0x8000, box);
  TTextBox line = box;
  DrawText(&surface, &Font, text, 256, White, 0x8000 | QTF_MeasureBox | QTF_MeasureOnly, line);
  float metrics[fontlib::fmCount] = {};
  Font.Object()->Entries->GetMetrics(Font.Object(), metrics);
  // The baseline lies one ascent below the top of the box at 4, rounded to a whole row: an ascent
  // of 25.6 would give row 30.
  const int baseline = static_cast<int>(std::lround(4 + metrics[fontlib::fmAscent]));
  const std::vector<uint8_t> reference = Reference(Font.FileName, text, 24, 200, 40, 10, baseline);
  double sumDrawn = 0, sumReference = 0, difference = 0, xDrawn = 0, xReference = 0, yDrawn = 0, yReference = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 200; ++x) {
      // The cover of a drawn pixel is its top byte, on the same scale of 0 to 255 as the
      // reference.
      const double a = surface.GetPixel(x, y) >> 24, r = reference[static_cast<size_t>(y * 200 + x)];
      sumDrawn += a, sumReference += r, difference += std::fabs(a - r);
      xDrawn += a * x, xReference += r * x, yDrawn += a * y, yReference += r * y;
    }
  // Stops here if the reference is nearly empty, since the ratios below divide by its sum.
  ASSERT_GT(sumReference, 1000);
  EXPECT_NEAR(sumDrawn / sumReference, 1, 0.02);
  // The sums could agree even with the text in the wrong place, so this adds up the differences
  // pixel by pixel and limits them to 8 percent of the reference.
  EXPECT_LT(difference / sumReference, 0.08);
  // Compares the cover-weighted mean positions. Text shifted by one whole pixel would move the
  // mean by 1, well over both limits.
  EXPECT_NEAR(xDrawn / sumDrawn, xReference / sumReference, 0.15);
  EXPECT_NEAR(yDrawn / sumDrawn, yReference / sumReference, 0.1);
}

TEST_F(QuickFontLayout, AlphaScalesCoverAndAbove256StrengthensOnlyEdges) {
  Font.SetHeight(30);
  // Each call draws on a fresh surface, so the four strengths can be compared pixel by pixel at
  // the same positions.
  const auto draw = [&](int32_t Alpha) {
    auto surface = std::make_unique<TDIB>(120, 40, 32, true);
    surface->FillRect(surface->ImageRect(), 0, 256);
    TTextBox box{4, 4, 116, 36};
    DrawText(surface.get(), &Font, "Lumen", Alpha, White, 0x8000, box);
    return surface;
  };
  const auto full = draw(256), half = draw(128), strong = draw(272), none = draw(0);
  EXPECT_EQ(ChangedBounds(*none, 0), vcl::TRect{});
  int solid = 0, strengthened = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) {
      const uint32_t a = full->GetPixel(x, y) >> 24, h = half->GetPixel(x, y) >> 24, s = strong->GetPixel(x, y) >> 24;
      // Allows for either rounding: a cover of 255 halves to 127.5, and both 127 and 128 pass.
      EXPECT_NEAR(h, a / 2.0, 1.01);
      EXPECT_GE(s, a);
      // An alpha of 272 is 256 plus a sixteenth, so cover may grow by a sixteenth plus 1 for
      // rounding: 160 may reach 171, while 255 stays at its ceiling.
      EXPECT_LE(s, std::min(255u, a + a / 16 + 1));
      if (a == 255) {
        ++solid;
        EXPECT_EQ(s, 255u);
      }
      if (s > a) ++strengthened;
    }
  // Without enough solid and strengthened pixels, the checks in the loop could pass on a surface
  // that holds hardly any text.
  EXPECT_GT(solid, 20);
  EXPECT_GT(strengthened, 20);
}

// Every filter, hinting and oversized or misplaced text writes inside its target only.
TEST_F(QuickFontLayout, WritesNeverLeaveTheTargetArea) {
  // Stride is in bytes: a row has 64 + 2 * 16 = 96 pixels of four bytes, which makes 384.
  constexpr int W = 64, H = 24, Guard = 16, Stride = (W + 2 * Guard) * 4;
  constexpr double NaN = std::numeric_limits<double>::quiet_NaN(), Inf = std::numeric_limits<double>::infinity();
  constexpr uint32_t Pattern = 0xA5C3E1F7;
  struct TCase {
    double Left, Top, Right, Bottom;
    float Height;
    uint16_t Filter;
    uint32_t Flags;
    // True demands at least one changed pixel inside the target. False demands nothing there; such
    // a case is only held to leaving the guard alone.
    bool Draws;
  };
  // Mixes boxes that hang over each edge, huge, reversed and non-finite ones with different
  // filters and flags, because positions derived from them must be limited before they become
  // pixel addresses.
  const TCase cases[] = {{-30, -10, 100, 40, 40, fontlib::qffOutGlow, 0, true},
                         {40, 10, 200, 30, 16, fontlib::qffStrongShadow, 0x800, true},
                         {-5, 18, 70, 30, 60, fontlib::qffBlur, 0x18 | 2, true},
                         {0, 0, 64, 24, 12, fontlib::qffGlow, 0x40000 | 0x40, true},
                         {-1e7, -1e7, 1e7, 1e7, 200, fontlib::qffLightShadow, 0x2000 | 0x18 | 2, false},
                         {1e300, -1e300, -1e300, 1e300, 16, fontlib::qffGreyscale, 0x18 | 2, false},
                         {10, 5, 8, 3, 16, fontlib::qffSmoother, 0x2000000 | 1, true},
                         // accelerator underlines beside the target, through both drawing paths
                         {-50, 4, 60, 24, 16, fontlib::qffGlow, 0x4, true},
                         {-50, 4, 60, 24, 16, fontlib::qffDefault, 0x4, true},
                         {30, -40, 200, -20, 16, fontlib::qffOutGlow, 0x4, false},
                         // edges that are no numbers, and open boxes centred on nothing
                         {NaN, 0, 64, 24, 16, fontlib::qffDefault, 0, true},
                         {0, NaN, 64, 24, 16, fontlib::qffGlow, 0x18 | 2, false},
                         {0, 0, NaN, NaN, 16, fontlib::qffDefault, 0x2000000 | 1 | 0x20, false},
                         {-Inf, -Inf, Inf, Inf, 16, fontlib::qffDefault, 0x18 | 2, false},
                         {-Inf, 0, Inf, 24, 16, fontlib::qffOutGlow, 0x40000 | 0x4 | 2, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Height);
    std::vector<uint32_t> memory(static_cast<size_t>((W + 2 * Guard) * (H + 2 * Guard)), Pattern);
    TQuickFont font;
    font.SetName("OpenSans-Regular");
    font.SetHeight(c.Height);
    font.SetFilter(static_cast<TQFFilter>(c.Filter));
    // Brings in a line break, descenders and two accelerator marks. The request keeps only a
    // pointer to this string, so it has to outlive the Layout call.
    const std::u16string text = ToUtf16("Wave &WWW\nshape gjy &x");
    TLayoutRequest request;
    // Points at the first pixel inside the guard, 16 * 96 + 16 = 1552 pixels into the block, so
    // there are pattern pixels before and after every target row.
    request.Target = reinterpret_cast<uint8_t*>(memory.data() + Guard * (W + 2 * Guard) + Guard);
    request.Stride = Stride;
    request.Width = W;
    request.Height = H;
    request.Left = c.Left, request.Top = c.Top, request.Right = c.Right, request.Bottom = c.Bottom;
    request.Text = text.c_str();
    request.Alpha = 272;
    request.Color = 0xFFFFFFFF;
    request.Flags = c.Flags;
    // Calls the library's entry directly instead of going through DrawText, so that the target can
    // be part of the test's own guarded memory.
    font.Object()->Entries->Layout(font.Object(), &request);
    size_t inside = 0;
    for (int y = 0; y < H + 2 * Guard; ++y)
      for (int x = 0; x < W + 2 * Guard; ++x) {
        const bool target = x >= Guard && x < Guard + W && y >= Guard && y < Guard + H;
        const uint32_t pixel = memory[static_cast<size_t>(y * (W + 2 * Guard) + x)];
        if (!target) {
          ASSERT_EQ(pixel, Pattern) << x << "," << y;
        } else {
          inside += pixel != Pattern;
        }
      }
    if (c.Draws) {
      EXPECT_GT(inside, 0u);
    }
  }
}

struct TGlyphFontCase {
  const char* Font;
  std::vector<const char*> Used;
};
class GlyphFonts : public QuickFontLayout, public testing::WithParamInterface<TGlyphFontCase> {};

TEST_P(GlyphFonts, DrawEveryGlyphThePartsUse) {
  TQuickFont glyphs;
  glyphs.SetName(GetParam().Font);
  for (const char* glyph : GetParam().Used) {
    TDIB surface(20, 20, 32, true);
    surface.FillRect(surface.ImageRect(), 0, 256);
    TTextBox box{0, 0, 20, 20};
    DrawText(&surface, &glyphs, glyph, 256, White, 0x18 | 2, box);
    const vcl::TRect drawn = ChangedBounds(surface, 0);
    // The limits are low because some glyphs are thin: a minus sign may be only one row high.
    EXPECT_GE(drawn.Width(), 3) << glyph;
    EXPECT_GE(drawn.Height(), 1) << glyph;
    double width = 0, height = 0;
    glyphs.MeasureF(glyph, 0, false, width, height);
    // No height is set on this font, so the 16 by 16 cell also checks its default height.
    EXPECT_DOUBLE_EQ(width, 16) << glyph;  // the glyphs' own advance
    EXPECT_DOUBLE_EQ(height, 16) << glyph;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, GlyphFonts,
    testing::Values(
        TGlyphFontCase{"P_LmfGlyphs", {"\uF063", "\uF064", "\uF065", "\uF410", "\uF0D0", "\uF0C2", "\uF44B", "\uF092",
                                       "\uF09F", "\uF014", "\uF0A0", "a",      "b",      "c",      "d",      "e",
                                       "f",      "g",      "h",      "i",      "j",      "k",      "l"}},
        // The symbol face: arrows, check, close, plus and minus.
        TGlyphFontCase{"P_WebSymbols", {"+", "\u2190", "\u2191", "\u2192", "\u2193", "\u2212", "\u2713", "\u2715"}}),
    [](const testing::TestParamInfo<TGlyphFontCase>& i) { return std::string(i.param.Font); });

TEST_F(QuickFontLayout, CursorGlyphsLieAroundTheirOrigin) {
  TQuickFont cursors;
  cursors.SetName("LmfCursors.lmffont");
  cursors.SetFontFlags(0x20);
  // Cursor glyphs lie around their origin, the cursor's hot spot: here at (16, 21).
  for (char letter : String("CDEFVmWQRPtuvZMUlsJIqnGOHNA")) {
    TDIB surface(48, 48, 32, true);
    surface.FillRect(surface.ImageRect(), 0, 256);
    // Starting at 16 and 8 leaves room for the parts of a glyph that lie to the left of its origin
    // or above it.
    TTextBox box{16, 8, 48, 48};
    DrawText(&surface, &cursors, String(1, letter), 256, White, 0, box);
    EXPECT_GE(ChangedBounds(surface, 0).Width(), 5) << letter;
  }
}

TEST_F(QuickFontLayout, TheGlyphFontsHaveABlankSpaceAQuarterOfTheirHeightWide) {
  for (const char* name : {"P_LmfGlyphs", "LmfCursors.lmffont"}) {
    SCOPED_TRACE(name);
    TQuickFont glyphs;
    glyphs.SetName(name);
    glyphs.SetHeight(16);
    TDIB surface(40, 20, 32, true);
    surface.FillRect(surface.ImageRect(), 0, 256);
    TTextBox box{0, 0, 40, 20};
    DrawText(&surface, &glyphs, "   ", 256, White, 0x18 | 2, box);
    EXPECT_EQ(ChangedBounds(surface, 0), vcl::TRect{}) << "no box for a missing glyph";
    double width = 0, height = 0;
    glyphs.MeasureF(" ", 0, false, width, height);
    // A quarter of the height of 16 is 4.
    EXPECT_DOUBLE_EQ(width, 4);
  }
}

// Counts the runs of each entry index in the job's context.
void QF_CALL CountRun(fontlib::TBankJobEntry* Entry) {
  // The context is the vector handed to the job's constructor. Its counters are atomic because
  // entries run on several threads at once.
  auto* runs = static_cast<std::vector<std::atomic<int>>*>(Entry->Job->Context);
  (*runs)[static_cast<size_t>(Entry->Index)].fetch_add(1);
}

TEST_F(QuickFontLayout, TheWorkerBankRunsEveryEntryOnItsOwnThreads) {
  // Sized once here, because atomics can be neither copied nor moved and the vector could not grow
  // later.
  std::vector<std::atomic<int>> runs(64);
  TQuickBankJob job(CountRun, &runs, 0, 3);
  ASSERT_TRUE(job.Valid());
  EXPECT_EQ(job.WorkerCount(), ProcessorCount());
  EXPECT_EQ(job.Record()->State, fontlib::bjIdle);
  // The counts are read straight after the loop, so Run may return only when all entries of its
  // round have finished.
  for (int round = 0; round < 3; ++round) job.Run();
  EXPECT_EQ(job.Record()->State, fontlib::bjIdle);
  for (int i = 0; i < 64; ++i) {
    // Entry indices start at the 3 given to the constructor, one for each worker: with four
    // workers, slots 3 to 6 hold 3 after the three rounds and the others stay at 0.
    const bool used = i >= 3 && i < 3 + job.WorkerCount();
    EXPECT_EQ(runs[static_cast<size_t>(i)].load(), used ? 3 : 0) << i;
  }
}

}  // namespace
