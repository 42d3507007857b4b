// Fonts and text on device contexts: where ink lands against the measured extent, clipping,
// origins, colours and backgrounds, the height rule, faces, and DrawTextA's formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "os/Gdi.h"
#include "os/GdiText.h"
#include "os/Region.h"
#include "os/WindowFixture.h"

namespace {

using namespace os;

constexpr uint32_t kGuard = 0xFF102030;  // what no text colour here produces

// A 32-bit top-down memory bitmap full of the guard colour with a font selected.
struct TCanvasDC {
  static constexpr int32_t W = 240, H = 80;
  HDC DC = 0;
  HBITMAP Bitmap = 0;
  uint32_t* Bits = nullptr;
  HFONT Font = 0;

  explicit TCanvasDC(LONG Height = -16, const char* Face = "Arial", LONG Weight = FW_NORMAL) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), W, -H, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    Bitmap = CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, 0, 0);
    Bits = static_cast<uint32_t*>(bits);
    std::fill(Bits, Bits + W * H, kGuard);
    DC = CreateCompatibleDC(0);
    SelectObject(DC, Bitmap);
    Font = CreateFontA(Height, 0, 0, 0, Weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, Face);
    SelectObject(DC, Font);
    SetBkMode(DC, TRANSPARENT);
  }
  ~TCanvasDC() {
    DeleteDC(DC);
    DeleteObject(Bitmap);
    DeleteObject(Font);
  }
  uint32_t At(int32_t X, int32_t Y) const { return Bits[Y * W + X]; }
  // The box of every pixel that is no longer the guard; empty when none changed.
  RECT Ink() const {
    RECT r{W, H, 0, 0};
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x)
        if (At(x, y) != kGuard)
          r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1), std::max(r.bottom, y + 1)};
    return r;
  }
  SIZE Extent(const std::string& Text) const {
    SIZE s{};
    EXPECT_TRUE(GetTextExtentPoint32A(DC, Text.data(), static_cast<int32_t>(Text.size()), &s));
    return s;
  }
  TEXTMETRICA Metrics() const {
    TEXTMETRICA m{};
    EXPECT_TRUE(GetTextMetricsA(DC, &m));
    return m;
  }
};

bool Inside(const RECT& Inner, const RECT& Outer) {
  return Inner.left >= Outer.left && Inner.top >= Outer.top && Inner.right <= Outer.right &&
         Inner.bottom <= Outer.bottom;
}

TEST(Text, InkLandsInsideTheMeasuredExtentAndFollowsTheOrigin) {
  TCanvasDC c;
  const std::string text = "Hello, Ternion";
  const SIZE size = c.Extent(text);
  EXPECT_GT(size.cx, 60);
  EXPECT_EQ(size.cy, c.Metrics().tmHeight);
  ASSERT_TRUE(TextOutA(c.DC, 10, 5, text.data(), static_cast<int32_t>(text.size())));
  const RECT ink = c.Ink();
  EXPECT_TRUE(Inside(ink, RECT{10, 5, 10 + size.cx, 5 + size.cy}));
  EXPECT_GT(ink.right - ink.left, size.cx * 8 / 10);  // the text was drawn, not a speck
  EXPECT_LE(ink.left, 12);
  // The same text through a moved window origin lands moved by exactly as much.
  TCanvasDC moved;
  SetWindowOrgEx(moved.DC, -20, -3, nullptr);
  TextOutA(moved.DC, 10, 5, text.data(), static_cast<int32_t>(text.size()));
  for (int32_t y = 0; y + 3 < TCanvasDC::H; ++y)
    for (int32_t x = 0; x + 20 < TCanvasDC::W; ++x) ASSERT_EQ(moved.At(x + 20, y + 3), c.At(x, y)) << x << "," << y;
  // Baseline alignment puts the cell's top an ascent above Y; right alignment ends at X.
  TCanvasDC base;
  SetTextAlign(base.DC, TA_BASELINE | TA_RIGHT);
  TextOutA(base.DC, 200, 40, text.data(), static_cast<int32_t>(text.size()));
  const RECT b = base.Ink();
  EXPECT_TRUE(
      Inside(b, RECT{200 - size.cx, 40 - base.Metrics().tmAscent, 200, 40 - base.Metrics().tmAscent + size.cy}));
  EXPECT_GE(b.right, 197);
}

TEST(Text, NothingLandsOutsideTheClip) {
  TCanvasDC c;
  IntersectClipRect(c.DC, 30, 0, 60, 80);
  SetBkMode(c.DC, OPAQUE);  // the background is clipped as well
  TextOutA(c.DC, 10, 5, "WWWWWWWWWW", 10);
  const RECT ink = c.Ink();
  EXPECT_EQ(ink.left, 30);
  EXPECT_EQ(ink.right, 60);
  // ExtTextOutA clips to its own rectangle, which it fills first when asked.
  TCanvasDC e;
  SetBkColor(e.DC, RGB(0, 0, 255));
  const RECT r{5, 10, 40, 30};
  ExtTextOutA(e.DC, 8, 12, ETO_OPAQUE | ETO_CLIPPED, &r, "MMMMMMMM", 8, nullptr);
  EXPECT_TRUE(Inside(e.Ink(), r));
  EXPECT_EQ(e.Ink().right, 40);
  EXPECT_EQ(e.At(5, 10), 0xFF0000FFu);
  EXPECT_EQ(e.At(4, 10), kGuard);
}

TEST(Text, ColoursAndBackgroundModes) {
  TCanvasDC c(-24);
  SetTextColor(c.DC, RGB(200, 0, 0));
  SetBkColor(c.DC, RGB(0, 255, 0));
  EXPECT_EQ(GetBkMode(c.DC), TRANSPARENT);
  TextOutA(c.DC, 4, 4, "HH", 2);
  const SIZE s = c.Extent("HH");
  bool full = false;
  for (int32_t y = 0; y < TCanvasDC::H; ++y)
    for (int32_t x = 0; x < TCanvasDC::W; ++x) {
      const uint32_t p = c.At(x, y);
      if (p == kGuard) continue;
      full = full || p == 0xFFC80000;
      // Every touched pixel lies between the guard and the text colour: green stays low.
      EXPECT_LE(p >> 8 & 0xFF, 0x20u) << x << "," << y;
    }
  EXPECT_TRUE(full) << "the stems are painted in the text colour itself";
  EXPECT_EQ(c.At(4, 4), kGuard);  // the transparent cell's corner is left alone
  EXPECT_EQ(SetBkMode(c.DC, OPAQUE), TRANSPARENT);
  TextOutA(c.DC, 4, 4, "HH", 2);
  EXPECT_EQ(c.At(4, 4), 0xFF00FF00u);
  EXPECT_EQ(c.At(4 + s.cx - 1, 4 + s.cy - 1), 0xFF00FF00u);
  EXPECT_EQ(c.At(4 + s.cx, 4), kGuard);
  EXPECT_EQ(c.At(4, 4 + s.cy), kGuard);
  EXPECT_EQ(GetTextColor(c.DC), RGB(200, 0, 0));
}

TEST(Text, HeightRuleFacesAndStyles) {
  // Negative heights are the em in pixels, positive ones the whole cell.
  for (const LONG h : {-11, -16, -27}) {
    TCanvasDC c(h);
    const TEXTMETRICA m = c.Metrics();
    EXPECT_EQ(m.tmHeight - m.tmInternalLeading, -h);
    EXPECT_EQ(m.tmAscent + m.tmDescent, m.tmHeight);
  }
  for (const LONG h : {13, 20, 33}) {
    TCanvasDC c(h);
    EXPECT_EQ(c.Metrics().tmHeight, h);
    EXPECT_NEAR(c.Metrics().tmHeight - c.Metrics().tmInternalLeading, h * 0.87, 2.0);
  }
  // Faces the system lacks fall back on a sans face of the same height.
  for (const char* face : {"Tahoma", "Segoe UI", "Arial", "No Such Face", ""}) {
    TCanvasDC c(-14, face);
    EXPECT_EQ(c.Metrics().tmHeight - c.Metrics().tmInternalLeading, 14) << face;
    EXPECT_GT(c.Extent("abc").cx, 10) << face;
  }
  // Bold text is wider and darker than regular text.
  TCanvasDC regular(-16), bold(-16, "Arial", FW_BOLD);
  EXPECT_GT(bold.Extent("Bold text").cx, regular.Extent("Bold text").cx);
  TextOutA(regular.DC, 0, 0, "Bold text", 9);
  TextOutA(bold.DC, 0, 0, "Bold text", 9);
  auto inked = [](const TCanvasDC& c) {
    return std::count_if(c.Bits, c.Bits + TCanvasDC::W * TCanvasDC::H, [](uint32_t p) { return p != kGuard; });
  };
  EXPECT_GT(inked(bold), inked(regular) * 11 / 10);
  EXPECT_EQ(bold.Metrics().tmWeight, FW_BOLD);
  // The logical font reads back; a stock font is there and survives deletion.
  LOGFONTA l{};
  ASSERT_EQ(GetObjectA(bold.Font, sizeof l, &l), static_cast<int32_t>(sizeof l));
  EXPECT_EQ(l.lfWeight, FW_BOLD);
  EXPECT_STREQ(l.lfFaceName, "Arial");
  const HGDIOBJ gui = GetStockObject(DEFAULT_GUI_FONT);
  ASSERT_NE(gui, 0u);
  EXPECT_EQ(DeleteObject(gui), 1);
  EXPECT_EQ(GetObjectA(gui, sizeof l, &l), static_cast<int32_t>(sizeof l));
}

TEST(Text, AFontDeletedWhileSelectedLastsUntilItIsDeselected) {
  TCanvasDC c;
  const HFONT other = CreateFontA(-30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  EXPECT_EQ(SelectObject(c.DC, other), c.Font);
  EXPECT_EQ(DeleteObject(other), 1);
  EXPECT_EQ(c.Metrics().tmHeight - c.Metrics().tmInternalLeading, 30);
  EXPECT_EQ(SelectObject(c.DC, c.Font), other);
  LOGFONTA l{};
  EXPECT_EQ(GetObjectA(other, sizeof l, &l), 0);
  EXPECT_EQ(SelectObject(c.DC, other), 0u);
}

TEST(Text, DegenerateCallsFailOrDrawInsideTheirBounds) {
  TCanvasDC c(-12, "Arial");
  const HFONT lines = CreateFontA(-12, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, "Arial");
  SelectObject(c.DC, lines);
  // Advances that run backwards, an empty text with lines, rectangles with no width.
  const int32_t back[] = {-5, -5, -5};
  EXPECT_TRUE(ExtTextOutA(c.DC, 100, 10, 0, nullptr, "abc", 3, back));
  EXPECT_TRUE(ExtTextOutA(c.DC, 100, 30, 0, nullptr, "", 0, nullptr));
  RECT none{50, 50, 40, 60};
  EXPECT_GT(DrawTextA(c.DC, "ellipsis", -1, &none, DT_SINGLELINE | DT_END_ELLIPSIS), 0);
  RECT narrow{50, 50, 50, 60};
  EXPECT_GT(DrawTextA(c.DC, "many words here", -1, &narrow, DT_WORDBREAK | DT_CALCRECT), 0);
  EXPECT_EQ(DrawTextA(c.DC, "x", 1, nullptr, 0), 0);
  EXPECT_FALSE(TextOutA(c.DC, 0, 0, nullptr, 3));
  EXPECT_FALSE(TextOutA(0x7FFFFFF0, 0, 0, "x", 1));
  EXPECT_EQ(SetBkMode(c.DC, 7), 0);
  SelectObject(c.DC, c.Font);
  DeleteObject(lines);
  // Heights past any surface are held to a size that still draws.
  const HFONT huge = CreateFontA(-1000000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  ASSERT_NE(huge, 0u);
  SelectObject(c.DC, huge);
  EXPECT_LE(c.Metrics().tmHeight, 4096);
  EXPECT_TRUE(TextOutA(c.DC, 0, 0, "W", 1));
  SelectObject(c.DC, c.Font);
  DeleteObject(huge);
}

TEST(Text, InvalidBytesMeasureAsTheReplacementCharacter) {
  TCanvasDC c;
  EXPECT_EQ(c.Extent("a\xFF"
                     "b")
                .cx,
            c.Extent("a\xEF\xBF\xBD"
                     "b")
                .cx);
  EXPECT_EQ(c.Extent("a\xC3").cx, c.Extent("a\xEF\xBF\xBD").cx);  // cut off in the middle
  EXPECT_EQ(c.Extent("\xC3\xA9").cx, c.Extent("\xC3\xA9").cx);
  EXPECT_LT(c.Extent("\xC3\xA9").cx, c.Extent("\xC3\xA9\xC3\xA9").cx);
  EXPECT_EQ(c.Extent("").cx, 0);
}

using TextOnWindows = wstest::WindowSystem;

// On the headless backend's window surface: the same ink as on a memory bitmap.
TEST_F(TextOnWindows, WindowDCsDrawIntoTheWindowAtItsOrigin) {
  const HWND w = Make({0, 0, 120, 40});
  const HDC dc = GetDC(w);
  const HFONT f = CreateFontA(-16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  SelectObject(dc, f);
  SetBkColor(dc, RGB(255, 255, 0));
  SetViewportOrgEx(dc, 10, 2, nullptr);
  TextOutA(dc, 0, 0, "Hi", 2);
  SIZE s{};
  GetTextExtentPoint32A(dc, "Hi", 2, &s);
  ReleaseDC(w, dc);
  DeleteObject(f);
  headless::TPixels p;
  ASSERT_TRUE(headless::Presented(w, p));
  EXPECT_EQ(p.At(10, 2), 0xFFFFFF00u);  // opaque by default
  EXPECT_NE(p.At(9, 2), 0xFFFFFF00u);
  EXPECT_EQ(p.At(10 + s.cx - 1, 2 + s.cy - 1), 0xFFFFFF00u);
  EXPECT_NE(p.At(10 + s.cx, 2), 0xFFFFFF00u);
  int black = 0;
  for (int32_t y = 2; y < 2 + s.cy; ++y)
    for (int32_t x = 10; x < 10 + s.cx; ++x) black += p.At(x, y) == 0xFF000000u;
  EXPECT_GT(black, 10);
}

// DrawTextA's formats, each against what it must do to the box or the ink.
struct TFormatCase {
  const char* Name;
  const char* Text;
  UINT Format;
  RECT Rect;
  // Checks against the ink box, the rectangle answered by DT_CALCRECT (or the one given),
  // the answered height, one line's height and the DC.
  void (*Check)(const RECT& Ink, const RECT& Out, int32_t Height, int32_t Line, TCanvasDC& C);
};

int32_t Width(TCanvasDC& C, const char* Text) { return C.Extent(Text).cx; }

const TFormatCase kFormats[] = {
    {"LeftTop",
     "Left",
     DT_LEFT | DT_SINGLELINE,
     {20, 10, 220, 70},
     [](const RECT& i, const RECT&, int32_t h, int32_t line, TCanvasDC&) {
       EXPECT_LE(i.left, 23);
       EXPECT_GE(i.top, 10);
       EXPECT_LE(i.bottom, 10 + line);
       EXPECT_EQ(h, line);
     }},
    {"RightBottom",
     "Right",
     DT_RIGHT | DT_BOTTOM | DT_SINGLELINE,
     {20, 10, 220, 70},
     [](const RECT& i, const RECT&, int32_t, int32_t line, TCanvasDC&) {
       EXPECT_GE(i.right, 216);
       EXPECT_LE(i.right, 220);
       EXPECT_GE(i.top, 70 - line);
       EXPECT_LE(i.bottom, 70);
     }},
    {"CenterVCenter",
     "Centre",
     DT_CENTER | DT_VCENTER | DT_SINGLELINE,
     {20, 10, 220, 70},
     [](const RECT& i, const RECT&, int32_t, int32_t, TCanvasDC&) {
       EXPECT_NEAR(i.left - 20, 220 - i.right, 3);
       EXPECT_NEAR(i.top - 10, 70 - i.bottom, 4);
     }},
    {"CalcRectSingleLine",
     "Measure me",
     DT_CALCRECT | DT_SINGLELINE,
     {5, 7, 300, 300},
     [](const RECT& i, const RECT& o, int32_t h, int32_t line, TCanvasDC& c) {
       EXPECT_EQ(i.right, 0) << "nothing is drawn";
       EXPECT_EQ(o.left, 5);
       EXPECT_EQ(o.top, 7);
       EXPECT_EQ(o.right - o.left, Width(c, "Measure me"));
       EXPECT_EQ(o.bottom - o.top, line);
       EXPECT_EQ(h, line);
     }},
    {"WordBreakWraps",
     "alpha beta gamma delta",
     DT_CALCRECT | DT_WORDBREAK,
     {0, 0, 90, 0},
     [](const RECT&, const RECT& o, int32_t h, int32_t line, TCanvasDC& c) {
       EXPECT_GE(h, 2 * line);
       EXPECT_EQ(h % line, 0);
       EXPECT_LE(o.right, 90);
       EXPECT_GE(o.right, Width(c, "gamma"));
     }},
    {"WordBreakDraws",
     "alpha beta gamma delta",
     DT_WORDBREAK,
     {10, 2, 100, 78},
     [](const RECT& i, const RECT&, int32_t h, int32_t line, TCanvasDC&) {
       EXPECT_GE(h, 2 * line);
       EXPECT_GT(i.bottom - i.top, line);
       EXPECT_LE(i.right, 100);
     }},
    {"LinesSplitAtNewlines",
     "one\ntwo\r\nthree",
     DT_CALCRECT,
     {0, 0, 200, 0},
     [](const RECT&, const RECT& o, int32_t h, int32_t line, TCanvasDC& c) {
       EXPECT_EQ(h, 3 * line);
       EXPECT_EQ(o.right, Width(c, "three"));
     }},
    {"PrefixIsRemoved",
     "&File && more",
     DT_CALCRECT | DT_SINGLELINE,
     {0, 0, 300, 0},
     [](const RECT&, const RECT& o, int32_t, int32_t, TCanvasDC& c) { EXPECT_EQ(o.right, Width(c, "File & more")); }},
    {"NoPrefixKeepsIt",
     "&File",
     DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX,
     {0, 0, 300, 0},
     [](const RECT&, const RECT& o, int32_t, int32_t, TCanvasDC& c) { EXPECT_EQ(o.right, Width(c, "&File")); }},
    {"EllipsisFits",
     "A rather long caption that cannot fit",
     DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP,
     {10, 10, 90, 40},
     [](const RECT& i, const RECT&, int32_t, int32_t, TCanvasDC&) {
       EXPECT_LE(i.right, 90);
       EXPECT_GT(i.right, 70);
     }},
    {"EllipsisMeasured",
     "A rather long caption that cannot fit",
     DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS,
     {0, 0, 80, 0},
     [](const RECT&, const RECT& o, int32_t, int32_t, TCanvasDC& c) {
       EXPECT_LE(o.right, 80);
       EXPECT_GT(o.right, Width(c, "..."));
     }},
    {"ClippedToTheRectangle",
     "A rather long caption that cannot fit",
     DT_SINGLELINE,
     {10, 10, 60, 40},
     [](const RECT& i, const RECT&, int32_t, int32_t, TCanvasDC&) { EXPECT_LE(i.right, 60); }},
};

class DrawTextFormat : public ::testing::TestWithParam<TFormatCase> {};

TEST_P(DrawTextFormat, DoesWhatItsFlagsSay) {
  const TFormatCase& f = GetParam();
  TCanvasDC c;
  RECT r = f.Rect;
  const int32_t h = DrawTextA(c.DC, f.Text, -1, &r, f.Format);
  RECT ink = c.Ink();
  if (ink.right == 0) ink = {0, 0, 0, 0};
  f.Check(ink, r, h, c.Metrics().tmHeight, c);
}

INSTANTIATE_TEST_SUITE_P(Table, DrawTextFormat, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<TFormatCase>& i) { return std::string(i.param.Name); });

TEST(Text, AcceleratorsAreUnderlined) {
  TCanvasDC plain, accel;
  RECT r{10, 10, 200, 60};
  DrawTextA(plain.DC, "File", -1, &r, DT_SINGLELINE);
  DrawTextA(accel.DC, "&File", -1, &r, DT_SINGLELINE);
  const RECT p = plain.Ink(), a = accel.Ink();
  EXPECT_LE(a.left, p.left);  // the line spans the F's advance from the pen position
  EXPECT_GE(a.left, 10);
  EXPECT_GT(a.bottom, p.bottom);  // the line under the F
  // The underline runs under the first letter only.
  const int32_t row = a.bottom - 1;
  int32_t last = 0;
  for (int32_t x = 0; x < TCanvasDC::W; ++x)
    if (accel.At(x, row) != kGuard) last = x;
  EXPECT_LT(last, 10 + plain.Extent("F").cx + 1);
}

}  // namespace
