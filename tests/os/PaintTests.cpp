// Painting: update regions, BeginPaint clipping, window DCs with the blits, WM_SETREDRAW,
// window regions, layered windows; the region API against a plain set of pixels.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "os/Gdi.h"
#include "os/Region.h"
#include "os/WindowFixture.h"

namespace {

using namespace wstest;

// Draws into headless windows through device contexts and compares the pixels they present, then
// checks region arithmetic against sets of points. Drawing goes to a window's surface, cut by its
// update or clip region, and shows up in headless::Presented once EndPaint or ReleaseDC has run.
// Tests on painting therefore Pump or release first and read pixels afterwards. Pixels are
// 0xAARRGGBB, while the COLORREF given to a brush is 0x00BBGGRR, so the same colour is written in
// two ways.
constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

// A 32-bit top-down memory bitmap filled with one colour.
struct TMemory {
  HDC DC = 0;
  HBITMAP Bitmap = 0;
  uint32_t* Bits = nullptr;
  TMemory(int32_t W, int32_t H, uint32_t Fill) {
    BITMAPINFO info{};
    // The negative height puts the top row first, so the pixel at x, y is Bits[y * W + x].
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), W, -H, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    Bitmap = CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, 0, 0);
    // The memory belongs to the bitmap and is gone once the bitmap is deleted.
    Bits = static_cast<uint32_t*>(bits);
    std::fill(Bits, Bits + W * H, Fill);
    DC = CreateCompatibleDC(0);
    SelectObject(DC, Bitmap);
  }
  ~TMemory() {
    // The context goes first, because a bitmap should not be deleted while it is selected into
    // one.
    DeleteDC(DC);
    DeleteObject(Bitmap);
  }
};

TEST_F(WindowSystem, BeginPaintDrawsOnlyInsideTheUpdateRegionAndPresentsIt) {
  const HBRUSH red = CreateSolidBrush(0x0000FF);
  Answers()[WM_PAINT] = [&](HWND W, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(W, &ps);
    // Far larger than the window on purpose: the clipping of BeginPaint has to cut it down.
    const RECT all{0, 0, 1000, 1000};
    FillRect(dc, &all, red);
    EndPaint(W, &ps);
    return 0;
  };
  const HWND w = Make({0, 0, 40, 30});
  Pump();
  headless::TPixels p;
  ASSERT_TRUE(headless::Presented(w, p));
  EXPECT_EQ(p.At(39, 29), kRed) << "shown: all of it painted";
  const HBRUSH blue = CreateSolidBrush(0xFF0000);
  Answers()[WM_PAINT] = [&](HWND W, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(W, &ps);
    // The paint rectangle is the box around both updates, from 5, 5 to 25, 20, and covers more
    // than the update region itself.
    EXPECT_EQ(ps.rcPaint.left, 5);
    EXPECT_EQ(ps.rcPaint.bottom, 20);
    const RECT all{0, 0, 1000, 1000};
    FillRect(dc, &all, blue);
    EndPaint(W, &ps);
    return 0;
  };
  const RECT a{5, 5, 10, 10}, b{20, 15, 25, 20};
  InvalidateRect(w, &a, FALSE);
  InvalidateRect(w, &b, FALSE);
  RECT box;
  ASSERT_TRUE(GetUpdateRect(w, &box, FALSE));
  EXPECT_EQ(box.right, 25);
  // Paints at once, without waiting for the queue to be pumped.
  UpdateWindow(w);
  EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));
  ASSERT_TRUE(headless::Presented(w, p));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      // Pixel (12, 12) lies in the box but in neither rectangle, so it must still be red; clipping
      // to the box alone would turn it blue.
      const bool updated = (x >= 5 && x < 10 && y >= 5 && y < 10) || (x >= 20 && x < 25 && y >= 15 && y < 20);
      ASSERT_EQ(p.At(x, y), updated ? kBlue : kRed) << x << "," << y;
    }
  DeleteObject(red);
  DeleteObject(blue);
}

TEST_F(WindowSystem, WindowDCsTakeTheBlitsFromMemoryAndPresentOnRelease) {
  const HWND w = Make({0, 0, 20, 10});
  Pump();
  TMemory source(8, 4, 0xFF123456);
  source.Bits[0] = 0x80400000;  // premultiplied half-transparent red
  const HDC dc = GetDC(w);
  ASSERT_NE(dc, 0u);
  const uint32_t before = headless::PresentCount(w);
  EXPECT_TRUE(BitBlt(dc, 2, 3, 8, 4, source.DC, 0, 0, SRCCOPY));
  // Moves the origin for the calls that follow: their x 0 is window column 10, while the blit
  // above was not moved.
  SetViewportOrgEx(dc, 10, 0, nullptr);
  // Uses the alpha of each source pixel with a constant alpha of 255, which changes nothing. The
  // colour must already be multiplied by the alpha.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  EXPECT_TRUE(AlphaBlend(dc, 0, 0, 1, 1, source.DC, 0, 0, 1, 1, blend));
  const BITMAPINFO* info = nullptr;
  BITMAPINFO header{};
  header.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  info = &header;
  const uint32_t row[2] = {0xFF00FF00, 0xFF00FF00};
  // The result is the number of rows copied.
  EXPECT_EQ(SetDIBitsToDevice(dc, 0, 9, 2, 1, 0, 0, 0, 1, row, info, DIB_RGB_COLORS), 1);
  ReleaseDC(w, dc);
  // Three drawings, one present: it happens on release and not with each call.
  EXPECT_EQ(headless::PresentCount(w), before + 1);
  headless::TPixels p;
  ASSERT_TRUE(headless::Presented(w, p));
  EXPECT_EQ(p.At(3, 3), 0xFF123456u);
  // The last pixel of the blit: 2 + 8 - 1 across and 3 + 4 - 1 down.
  EXPECT_EQ(p.At(9, 6), 0xFF123456u);
  EXPECT_EQ(p.At(10, 7), 0xFF000000u) << "outside the blit";
  EXPECT_EQ(p.At(10, 0), 0xFF400000u) << "half red over black, at the moved origin";
  // Second pixel of the row, at 1 plus the moved origin of 10; column 9 next to it stays black.
  EXPECT_EQ(p.At(11, 9), 0xFF00FF00u);
  EXPECT_EQ(p.At(9, 9), 0xFF000000u);
  std::vector<uint32_t> read(20 * 10);
  ASSERT_TRUE(ReadWindowPixels(w, read.data(), 20, 10));
  EXPECT_EQ(read[3 * 20 + 3], 0xFF123456u);
}

TEST_F(WindowSystem, ClipRegionsOfADCCutEveryDrawing) {
  const HWND w = Make({0, 0, 20, 20});
  Pump();
  TMemory source(20, 20, kRed);
  const HDC dc = GetDC(w);
  const HRGN clip = CreateRectRgn(0, 0, 5, 5);
  const HRGN second = CreateRectRgn(15, 15, 20, 20);
  // Two opposite corners make a region that is no rectangle, while its box spans the whole window.
  CombineRgn(clip, clip, second, RGN_OR);
  SelectClipRgn(dc, clip);
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
  EXPECT_EQ(box.right, 20);
  // Takes the pixel at 0, 0 out of the clip already selected into the context.
  ExcludeClipRect(dc, 0, 0, 1, 1);
  BitBlt(dc, 0, 0, 20, 20, source.DC, 0, 0, SRCCOPY);
  ReleaseDC(w, dc);
  headless::TPixels p;
  ASSERT_TRUE(headless::Presented(w, p));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      // (4, 4) and (15, 15) are drawn; (0, 0) is excluded and (10, 10) lies between the corners.
      const bool in = ((x < 5 && y < 5) || (x >= 15 && y >= 15)) && !(x == 0 && y == 0);
      ASSERT_EQ(p.At(x, y) == kRed, in) << x << "," << y;
    }
  DeleteObject(clip);
  DeleteObject(second);
}

TEST_F(WindowSystem, RedrawOffHoldsPaintsAndPresentsUntilItIsOnAgain) {
  const HWND w = Make({0, 0, 10, 10});
  Pump();
  SendMessage(w, WM_SETREDRAW, FALSE, 0);
  Log().clear();
  // The invalidation is remembered while redraw is off and brings its WM_PAINT later.
  InvalidateRect(w, nullptr, TRUE);
  Pump();
  EXPECT_TRUE(Only({WM_PAINT}).empty());
  const uint32_t before = headless::PresentCount(w);
  TMemory source(10, 10, kBlue);
  const HDC dc = GetDC(w);
  BitBlt(dc, 0, 0, 10, 10, source.DC, 0, 0, SRCCOPY);
  ReleaseDC(w, dc);
  // The blit has reached the surface, but nothing is shown yet.
  EXPECT_EQ(headless::PresentCount(w), before);
  SendMessage(w, WM_SETREDRAW, TRUE, 0);
  // Switching redraw on presents the surface right away, before any message is pumped.
  EXPECT_EQ(headless::PresentCount(w), before + 1);
  Pump();
  EXPECT_EQ(Only({WM_PAINT}).size(), 1u);
  headless::TPixels p;
  headless::Presented(w, p);
  EXPECT_EQ(p.At(5, 5), kBlue);
}

TEST_F(WindowSystem, SystemColourBrushesPaintTheSystemColours) {
  const HWND w = Make({0, 0, 4, 4});
  Pump();
  const HDC dc = GetDC(w);
  const RECT all{0, 0, 4, 4};
  // A system colour serves as a brush when 1 is added to its index, which keeps colour 0 apart
  // from a null brush.
  FillRect(dc, &all, static_cast<HBRUSH>(COLOR_BTNFACE + 1));
  ReleaseDC(w, dc);
  headless::TPixels p;
  ASSERT_TRUE(headless::Presented(w, p));
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // Swaps red and blue between the two layouts: the low byte moves up by 16, the high one down by
  // 16, and green stays.
  EXPECT_EQ(p.At(1, 1), 0xFF000000u | (face & 0xFF) << 16 | (face & 0xFF00) | (face >> 16 & 0xFF));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), 0x00FFFFFFu);
}

TEST_F(WindowSystem, EraseBackgroundPaintsTheClassBrush) {
  WNDCLASS c{};
  c.lpszClassName = "TBrushed";
  c.lpfnWndProc = DefWindowProc;
  c.hbrBackground = CreateSolidBrush(0x00FF00);
  ASSERT_TRUE(RegisterClass(&c));
  const HWND w = CreateWindowEx(0, "TBrushed", "", WS_POPUP | WS_VISIBLE, 0, 0, 6, 6, 0, 0, 0, nullptr);
  Pump();
  headless::TPixels p;
  ASSERT_TRUE(headless::Presented(w, p));
  EXPECT_EQ(p.At(5, 5), 0xFF00FF00u);
  // The window goes before the brush and the class it still uses.
  DestroyWindow(w);
  DeleteObject(c.hbrBackground);
  UnregisterClass("TBrushed", 0);
}

TEST_F(WindowSystem, LayeredWindowsKeepTheirAlphaAndTheirShape) {
  const HWND w = Make({0, 0, 4, 4}, WS_POPUP | WS_VISIBLE, 0, WS_EX_LAYERED);
  TMemory source(4, 4, 0x80800000);
  // Entry 5 of a bitmap 4 wide is the pixel at (1, 1).
  source.Bits[5] = 0;
  const POINT from{0, 0};
  const SIZE size{4, 4};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(UpdateLayeredWindow(w, 0, nullptr, &size, source.DC, &from, 0, &blend, ULW_ALPHA));
  headless::TPixels p;
  ASSERT_TRUE(headless::Presented(w, p));
  EXPECT_TRUE(headless::NativeState(w).Layered);
  EXPECT_EQ(p.At(0, 0), 0x80800000u);
  EXPECT_EQ(p.At(1, 1), 0u);
  blend.SourceConstantAlpha = 128;
  UpdateLayeredWindow(w, 0, nullptr, nullptr, source.DC, &from, 0, &blend, ULW_ALPHA);
  headless::Presented(w, p);
  // Colour and alpha are both scaled, as premultiplied pixels need: 0x80 * 128 / 255 is about 64,
  // or 0x40.
  EXPECT_EQ(p.At(0, 0), 0x40400000u) << "scaled by the constant alpha";
  BYTE alpha;
  EXPECT_FALSE(GetLayeredWindowAttributes(w, nullptr, &alpha, nullptr)) << "updated, not attributed";
  ASSERT_TRUE(SetLayeredWindowAttributes(w, 0, 100, LWA_ALPHA));
  EXPECT_EQ(headless::NativeState(w).Opacity, 100);
  ASSERT_TRUE(GetLayeredWindowAttributes(w, nullptr, &alpha, nullptr));
  EXPECT_EQ(alpha, 100);
  const HWND plain = Make({0, 0, 4, 4});
  // This window lacks WS_EX_LAYERED, so the update is refused.
  EXPECT_FALSE(UpdateLayeredWindow(plain, 0, nullptr, nullptr, source.DC, &from, 0, &blend, ULW_ALPHA));
  // The window takes over the region, which is why the test does not delete it.
  EXPECT_TRUE(SetWindowRgn(w, CreateRectRgn(0, 0, 2, 4), TRUE));
  EXPECT_EQ(headless::NativeState(w).ShapeRects, 1u);
  EXPECT_EQ(WindowFromPoint({3, 1}), plain) << "outside its region the window is not hit";
}

// ---- regions against a plain set of pixels

using TPixelSet = std::set<std::pair<int, int>>;

// Right and bottom are exclusive, as in the region calls; an empty rectangle gives an empty set.
TPixelSet PixelsOf(const RECT& R) {
  TPixelSet s;
  for (int y = R.top; y < R.bottom; ++y)
    for (int x = R.left; x < R.right; ++x) s.emplace(x, y);
  return s;
}

// The plain model the regions are held against. The first loop decides which points of A stay, and
// the second adds points of B, which can add to the result in the OR and XOR modes alone.
TPixelSet Combine(const TPixelSet& A, const TPixelSet& B, int Mode) {
  TPixelSet out;
  for (const auto& p : A)
    if (Mode == RGN_COPY || (Mode == RGN_AND && B.count(p)) || (Mode == RGN_OR) || (Mode == RGN_DIFF && !B.count(p)) ||
        (Mode == RGN_XOR && !B.count(p)))
      out.insert(p);
  if (Mode == RGN_OR || Mode == RGN_XOR)
    for (const auto& p : B)
      if (Mode == RGN_OR || !A.count(p)) out.insert(p);
  return out;
}

class RegionModes : public ::testing::TestWithParam<int> {};

TEST_P(RegionModes, MatchAPerPixelSetOnRandomRectangles) {
  const int mode = GetParam();
  // The seed depends on the mode alone, so a failing round comes up again on the next run.
  std::mt19937 random(static_cast<unsigned>(mode) * 7919u);
  std::uniform_int_distribution<int> coord(-4, 28);
  auto randomRect = [&] {
    const int a = coord(random), b = coord(random), c = coord(random), d = coord(random);
    // Sorts the corners, since the model would see a swapped rectangle as empty. Equal coordinates
    // still give empty rectangles, which is a case worth having.
    return RECT{std::min(a, b), std::min(c, d), std::max(a, b), std::max(c, d)};
  };
  for (int round = 0; round < 40; ++round) {
    // Each side is a union of a few rectangles, so the results are complex.
    HRGN a = CreateRectRgn(0, 0, 0, 0), b = CreateRectRgn(0, 0, 0, 0), dest = CreateRectRgn(0, 0, 0, 0);
    TPixelSet sa, sb;
    for (int i = 0; i < 3; ++i) {
      const RECT ra = randomRect(), rb = randomRect();
      const HRGN pa = CreateRectRgnIndirect(&ra), pb = CreateRectRgnIndirect(&rb);
      // The destination is also a source here, so the call must not overwrite its input while
      // reading it.
      CombineRgn(a, a, pa, RGN_OR);
      CombineRgn(b, b, pb, RGN_OR);
      DeleteObject(pa);
      DeleteObject(pb);
      sa.merge(PixelsOf(ra));
      sb.merge(PixelsOf(rb));
    }
    const int complexity = CombineRgn(dest, a, b, mode);
    TPixelSet expected = Combine(sa, sb, mode);
    // Runs from -2 to 2. Round 0 moves the result by -2 across and 2 down, so both directions get
    // tested.
    const int dx = round % 5 - 2;
    OffsetRgn(dest, dx, -dx);
    TPixelSet moved;
    for (const auto& [x, y] : expected) moved.emplace(x + dx, y - dx);
    // Goes past every reachable point, -6 to 29 after the move, so stray pixels outside the result
    // are caught as well.
    for (int y = -8; y < 34; ++y)
      for (int x = -8; x < 34; ++x)
        ASSERT_EQ(PtInRegion(dest, x, y) != 0, moved.count({x, y}) != 0)
            << "round " << round << " at " << x << "," << y;
    // The rectangles the data gives cover the set exactly, without overlap.
    const DWORD size = GetRegionData(dest, 0, nullptr);
    std::vector<char> data(size);
    auto* r = reinterpret_cast<RGNDATA*>(data.data());
    ASSERT_EQ(GetRegionData(dest, size, r), size);
    TPixelSet fromData;
    size_t area = 0;
    const auto* rects = reinterpret_cast<const RECT*>(data.data() + sizeof(RGNDATAHEADER));
    for (DWORD i = 0; i < r->rdh.nCount; ++i) {
      fromData.merge(PixelsOf(rects[i]));
      // A set hides overlaps, so the areas are also added up: the sum equals the size of the set
      // just when no pixel is covered twice.
      area += PixelsOf(rects[i]).size();
    }
    EXPECT_EQ(fromData, moved);
    EXPECT_EQ(area, moved.size());
    // The returned kind must agree with the data: none for an empty result, simple for one
    // rectangle, complex for more.
    EXPECT_EQ(complexity, moved.empty() ? NULLREGION : r->rdh.nCount == 1 ? SIMPLEREGION : COMPLEXREGION);
    RECT box;
    GetRgnBox(dest, &box);
    if (!moved.empty()) {
      int minX = 1 << 20, maxX = -(1 << 20), minY = 1 << 20, maxY = -(1 << 20);
      for (const auto& [x, y] : moved)
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
      EXPECT_EQ(box.left, minX);
      EXPECT_EQ(box.top, minY);
      // One past the last column, as the box is exclusive on the right and at the bottom.
      EXPECT_EQ(box.right, maxX + 1);
      EXPECT_EQ(box.bottom, maxY + 1);
      // Builds a region back from its own data, which must give an equal one.
      const HRGN copy = ExtCreateRegion(nullptr, size, r);
      EXPECT_TRUE(EqualRgn(copy, dest));
      // The leftmost column of the box, which has to hold at least one pixel or the box would be
      // too wide.
      const RECT probe{box.left, box.top, box.left + 1, box.bottom};
      bool any = false;
      for (const auto& [x, y] : moved) any = any || (x == box.left);
      EXPECT_EQ(RectInRegion(dest, &probe) != 0, any);
      DeleteObject(copy);
    }
    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(dest);
  }
}

std::string ModeName(const ::testing::TestParamInfo<int>& Info) {
  // Indexed by the mode itself, which runs from 1 for RGN_AND to 5 for RGN_COPY, so entry 0 just
  // fills the gap.
  static const char* const kNames[] = {"", "And", "Or", "Xor", "Diff", "Copy"};
  return kNames[Info.param];
}

INSTANTIATE_TEST_SUITE_P(Regions, RegionModes, ::testing::Values(RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY),
                         ModeName);

TEST(Regions, BadHandlesAndModesAreErrors) {
  const HRGN r = CreateRectRgn(0, 0, 4, 4);
  EXPECT_EQ(CombineRgn(r, r, 0x7FFFFF, RGN_AND), RGN_ERROR);
  EXPECT_EQ(CombineRgn(r, r, r, 9), RGN_ERROR);
  // The second source may be 0 here because this mode does not use it.
  EXPECT_EQ(CombineRgn(r, r, 0, RGN_COPY), SIMPLEREGION) << "copy needs one source";
  EXPECT_TRUE(DeleteObject(r));
  EXPECT_FALSE(DeleteObject(r));
  // Each call on a deleted region has to report failure in its own way: an error code, false or a
  // size of 0.
  EXPECT_EQ(OffsetRgn(r, 1, 1), RGN_ERROR);
  EXPECT_FALSE(PtInRegion(r, 1, 1));
  EXPECT_EQ(GetRegionData(r, 0, nullptr), 0u);
  // Opposite corners given the wrong way round are sorted, so this is the rectangle from 2 to 10
  // and not an empty one.
  const HRGN swapped = CreateRectRgn(10, 10, 2, 2);
  RECT box;
  EXPECT_EQ(GetRgnBox(swapped, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 2);
  EXPECT_EQ(box.right, 10);
  DeleteObject(swapped);
}

}  // namespace

namespace {

using namespace wstest;

// Each window of the test paints its whole client area in the colour its user data holds.
class SharedSurface : public WindowSystem {
 protected:
  void SetUp() override {
    WindowSystem::SetUp();
    Answers()[WM_PAINT] = [](HWND W, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
      PAINTSTRUCT ps;
      const HDC dc = BeginPaint(W, &ps);
      // The colour is read at each paint, so a test recolours a window by changing its user data
      // and invalidating it.
      const HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtr(W, GWL_USERDATA)));
      const RECT all{-1000, -1000, 1000, 1000};
      FillRect(dc, &all, brush);
      DeleteObject(brush);
      EndPaint(W, &ps);
      return 0;
    };
  }
  // Creates the window hidden, stores its colour and shows it last, so that it cannot be painted
  // before it has one. A child is shown without being activated.
  HWND Painted(RECT Bounds, COLORREF Color, DWORD Style, HWND Parent = 0) {
    const HWND w = Make(Bounds, Style & ~WS_VISIBLE, Parent);
    SetWindowLongPtr(w, GWL_USERDATA, static_cast<LONG_PTR>(Color));
    if (Style & WS_VISIBLE) ShowWindow(w, Parent ? SW_SHOWNA : SW_SHOW);
    return w;
  }
  // Takes coordinates of the top window, since its presented pixels include those of its children.
  uint32_t At(HWND Top, int X, int Y) {
    headless::TPixels p;
    EXPECT_TRUE(headless::Presented(Top, p));
    return p.At(X, Y);
  }
};

constexpr COLORREF kRedRef = 0x0000FF, kGreenRef = 0x00FF00, kBlueRef = 0xFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;

TEST_F(SharedSurface, ChildrenDrawOnTheirRootsPixelsClippedAsTheSystemClips) {
  const HWND top = Painted({0, 0, 60, 40}, kRedRef, WS_POPUP | WS_VISIBLE);
  const HWND low = Painted({10, 10, 30, 30}, kGreenRef, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, top);
  // Overlaps the other child from 20, 20 to 30, 30, which is why the checks look at (25, 25).
  const HWND high = Painted({20, 20, 40, 35}, kBlueRef, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, top);
  Pump();
  EXPECT_EQ(At(top, 5, 5), kRed);
  EXPECT_EQ(At(top, 15, 15), kGreen);
  EXPECT_EQ(At(top, 25, 25), kBlue) << "the upper sibling stays on top where they overlap";
  EXPECT_EQ(At(top, 35, 30), kBlue);
  EXPECT_EQ(headless::NativeState(low).Exists, false) << "children have no native window of their own";
  // The lower one paints again: it may not cover the upper one.
  InvalidateRect(low, nullptr, TRUE);
  Pump();
  EXPECT_EQ(At(top, 25, 25), kBlue);
  // The parent paints again without clipping its children, then the children paint over it.
  Log().clear();
  InvalidateRect(top, nullptr, TRUE);
  Pump();
  // The top window and both children: without WS_CLIPCHILDREN, invalidating the parent reaches
  // them too.
  EXPECT_EQ(Only({WM_PAINT}).size(), 3u);
  EXPECT_EQ(At(top, 15, 15), kGreen);
  // With WS_CLIPCHILDREN the parent alone paints and leaves them be.
  SetWindowLongPtr(top, GWL_STYLE, GetWindowLongPtr(top, GWL_STYLE) | WS_CLIPCHILDREN);
  // A new colour for the parent shows which pixels it painted this time.
  SetWindowLongPtr(top, GWL_USERDATA, static_cast<LONG_PTR>(kBlueRef));
  Log().clear();
  InvalidateRect(top, nullptr, TRUE);
  Pump();
  EXPECT_EQ(Only({WM_PAINT}).size(), 1u);
  EXPECT_EQ(At(top, 5, 5), kBlue);
  EXPECT_EQ(At(top, 15, 15), kGreen);
  // Moving a child uncovers the parent there, which paints again.
  SetWindowPos(low, 0, 40, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Pump();
  // The child used to cover this point; the parent's new colour proves that it painted the
  // uncovered part.
  EXPECT_EQ(At(top, 12, 12), kBlue);
  EXPECT_EQ(At(top, 45, 5), kGreen);
  std::vector<uint32_t> read(20 * 15);
  ASSERT_TRUE(ReadWindowPixels(high, read.data(), 20, 15));
  // The first pixel read is the child's own corner, not that of the top window.
  EXPECT_EQ(read[0], kBlue);
}

}  // namespace
