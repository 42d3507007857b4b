// The toolkit's bases on the headless window system: a paint root paints its tree into one
// back buffer as the window's pixels show, hides what opaque controls cover, blends
// translucent ones, invalidates only what shows; hit tests, scaling, the fade, fonts and
// form resources.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "controls/QuickControls.h"
#include "os/Headless.h"
#include "os/Input.h"
#include "os/Region.h"
#include "signal/VectorEngine.h"
#include "vcl/FormRes.h"
#include "vcl/Forms.h"
#include "windows/QuickTimers.h"

namespace qctest {

using namespace controls;
using vcl::TComponent;

// In each word red sits in bits 16 to 23, green in bits 8 to 15 and blue in bits 0 to 7; the top
// byte is FF in all five, so an exact comparison also checks the alpha byte.
constexpr uint32_t kBlue = 0xFF0000FF, kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kWhite = 0xFFFFFFFF,
                   kYellow = 0xFFFFFF00;

// A pixel word as the framework's colour.
vcl::TColor ColorOf(uint32_t Pixel) {
  return static_cast<vcl::TColor>((Pixel >> 16 & 0xFF) | (Pixel & 0xFF00) | (Pixel & 0xFF) << 16);
}

// Fills what it covers with one colour and counts its paints.
class TTestQuickBox : public TQuickGraphicControl {
  VCL_DECLARE_CLASS

 public:
  using TQuickGraphicControl::TQuickGraphicControl;
  void Paint() override {
    // Counts calls, not finished frames. A control painted once per clip rectangle counts several
    // in one window paint, which the qfClipRects test relies on.
    ++Paints;
    // The state is kept because it holds only while the paint runs; after PaintTo the test finds
    // the control's own flag cleared again.
    PaintCopy = ControlState.Contains(vcl::csPaintCopy);
    // With HalfOnly the right half is left untouched, so whatever lay beneath a transparent box
    // must still show there. A box 20 wide fills columns 0 to 9.
    const TRect r = vcl::Rect(0, 0, HalfOnly ? Width() / 2 : Width(), Height());
    // The scale has to be read here, inside the paint, because the bitmap has lost the control's
    // metrics by the time PaintTo returns.
    if (MakeEngine && Canvas()->DIB && Canvas()->DIB->GetVector())
      EngineScale = Canvas()->DIB->Vector->ApproximationScale();
    // With a bitmap behind the canvas the full pixel word is written, alpha included. Without one
    // the brush takes a colour that has no alpha, which is why tests of that path compare the low
    // 24 bits.
    if (Canvas()->DIB) {
      Canvas()->DIB->FillRect(r, Pixel);
    } else {
      Canvas()->Brush()->SetColor(ColorOf(Pixel));
      Canvas()->FillRect(r);
    }
  }
  uint32_t Pixel = kRed;
  int Paints = 0;
  bool PaintCopy = false;
  bool HalfOnly = false;
  bool MakeEngine = false;
  double EngineScale = 0;
};

// Its background in one colour; in the overlay pass a line of another along the top.
class TTestQuickPanel : public TQuickCustomControl {
  VCL_DECLARE_CLASS

 public:
  using TQuickCustomControl::TQuickCustomControl;
  void Paint() override {
    graphics::TDIB* dib = Canvas()->DIB;
    // Without a bitmap the panel fills itself and returns, so such a paint neither adds to Paints
    // nor draws the overlay line.
    if (!dib) {
      Canvas()->Brush()->SetColor(ColorOf(Pixel));
      Canvas()->FillRect(vcl::Rect(0, 0, Width(), Height()));
      return;
    }
    // The overlay pass is a second call of Paint after the background pass. It leaves Paints
    // alone, so a panel with qfOverlay still counts one per window paint.
    if (Canvas()->PaintFlags & pfOverlayPass) {
      dib->FillRect(vcl::Rect(0, 0, Width(), 1), kWhite);
    } else {
      ++Paints;
      dib->FillRect(vcl::Rect(0, 0, Width(), Height()), Pixel);
    }
  }
  uint32_t Pixel = kBlue;
  int Paints = 0;
};

// An ordinary framework window that paints its colour.
class TPlainWindow : public vcl::TCustomControl {
 public:
  using vcl::TCustomControl::TCustomControl;
  // Black differs from every colour the toolkit controls use here, so a black pixel proves that
  // this window painted itself over the root's blue.
  void Paint() override {
    Canvas()->Brush()->SetColor(vcl::clBlack);
    Canvas()->FillRect(vcl::Rect(0, 0, Width(), Height()));
  }
};

class TQuickTestForm : public vcl::TForm {
  VCL_DECLARE_CLASS

 public:
  using vcl::TForm::TForm;
  // An empty handler. What matters is that StaticClass registers it under its name, so that it can
  // be found by that name.
  void KnobEnter(vcl::TObject*) {}
};

// The record is a local static, built on the first call and shared by later ones. That lets the
// registration below ask for it during static initialization without depending on the order of
// globals.
const vcl::TClassInfo& TTestQuickBox::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TTestQuickBox>("TTestQuickBox", &TQuickGraphicControl::StaticClass()).Done();
  return info;
}

const vcl::TClassInfo& TTestQuickPanel::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TTestQuickPanel>("TTestQuickPanel", &TQuickCustomControl::StaticClass()).Done();
  return info;
}

const vcl::TClassInfo& TQuickTestForm::StaticClass() {
  static const vcl::TClassInfo info = vcl::TClassBuilder<TQuickTestForm>("TQuickTestForm", &vcl::TForm::StaticClass())
                                          .Method("KnobEnter", &TQuickTestForm::KnobEnter)
                                          .Done();
  return info;
}

namespace {
// The comma operator runs the registration for its effect while statics are initialized, and the
// bool merely gives it a place to happen. The form class is not in the list because its test
// constructs it directly.
const bool Registered = (vcl::RegisterClasses({&TTestQuickBox::StaticClass(), &TTestQuickPanel::StaticClass()}), true);
}  // namespace

}  // namespace qctest

namespace {

using namespace controls;
using namespace qctest;
namespace headless = os::headless;
using vcl::Rect;
using vcl::TRect;

class QuickControls : public testing::Test {
 protected:
  void SetUp() override {
    // A skip leaves SetUp at once with Root still null. The test body does not run, but TearDown
    // may, and resetting an empty pointer there does no harm.
    if (!headless::SetScreen(headless::DefaultScreen())) GTEST_SKIP() << "needs the headless window system";
    headless::Reset();
    // With the stepped clock, time moves when a test calls Step, so the fade test can compute the
    // exact value it expects after each tick.
    headless::UseSteppedClock(true);
    Root = std::make_unique<TTestQuickPanel>(nullptr);
    // The flags are added to those the class starts with. A test that wants an ordinary container
    // replaces the whole set instead.
    Root->SetQuickFlags(Root->QuickFlags() | qfPaintRoot | qfBuffered);
    Root->SetBounds(0, 0, 120, 80);
  }
  void TearDown() override {
    // The root goes before the reset, so its windows are destroyed while the window system still
    // knows them.
    Root.reset();
    headless::Reset();
  }
  // Colour and bounds are set before the parent, so the control enters the tree complete. It has
  // no owner: from then on it belongs to its parent, unless a test deletes it or takes it out
  // itself.
  template <class T>
  static T* Child(vcl::TWinControl* Parent, const TRect& R, uint32_t Pixel) {
    auto* c = new T(nullptr);
    c->Pixel = Pixel;
    c->SetBoundsRect(R);
    c->SetParent(Parent);
    return c;
  }
  static TTestQuickBox* Box(vcl::TWinControl* Parent, const TRect& R, uint32_t Pixel = kRed) {
    return Child<TTestQuickBox>(Parent, R, Pixel);
  }
  // Shows the root and lets every pending paint run.
  void Paint() {
    // The handle must exist before anything can be painted or updated. Messages are pumped next,
    // and UpdateWindow then forces out a paint that is still pending.
    Root->HandleNeeded();
    vcl::Application->ProcessMessages();
    os::UpdateWindow(Root->Handle());
  }
  // Copies the whole window for one pixel and picks it row by row: (2, 2) in a root 120 wide is
  // index 2 * 120 + 2 = 242. The point must lie inside the root, as nothing checks it.
  uint32_t At(int32_t X, int32_t Y) const {
    std::vector<uint32_t> pixels(static_cast<size_t>(Root->Width() * Root->Height()));
    EXPECT_TRUE(os::ReadWindowPixels(Root->Handle(), pixels.data(), Root->Width(), Root->Height()));
    return pixels[static_cast<size_t>(Y * Root->Width() + X)];
  }
  TQuickPaintList* List() const { return Root->Canvas()->PaintList(); }
  // The window's update region as a set of rectangles, then validated.
  std::vector<TRect> TakeUpdate() const {
    // GetUpdateRgn fills a region that already exists, so an empty one is made first. It belongs
    // to this method and is deleted below.
    const os::HRGN r = os::CreateRectRgn(0, 0, 0, 0);
    os::GetUpdateRgn(Root->Handle(), r, 0);
    std::vector<TRect> out;
    // Asked with no buffer, the call returns the number of bytes needed; the second call fills a
    // buffer of that size. A size of zero skips the second call and gives an empty list.
    const os::DWORD size = os::GetRegionData(r, 0, nullptr);
    std::vector<char> data(size);
    auto* rd = reinterpret_cast<os::RGNDATA*>(data.data());
    if (size && os::GetRegionData(r, size, rd)) {
      const auto* rects = reinterpret_cast<const os::RECT*>(rd->Buffer);
      for (os::DWORD i = 0; i < rd->rdh.nCount; ++i)
        out.push_back({rects[i].left, rects[i].top, rects[i].right, rects[i].bottom});
    }
    os::DeleteObject(r);
    // Validating makes the next call report only what was invalidated since. Tests also call this
    // method just to discard what is pending before the step they measure.
    os::ValidateRect(Root->Handle(), nullptr);
    return out;
  }
  std::unique_ptr<TTestQuickPanel> Root;
};

uint32_t Channel(uint32_t Pixel, int Shift) { return Pixel >> Shift & 0xFF; }

TEST_F(QuickControls, PaintsTheWholeTreeIntoTheRootsWindow) {
  TTestQuickBox* low = Box(Root.get(), vcl::Bounds(10, 10, 30, 30), kRed);
  TTestQuickBox* high = Box(Root.get(), vcl::Bounds(20, 20, 30, 30), kGreen);
  // The colour is 0xFF0080FF, a blue with some green in it, so that the panel can be told from the
  // root's plain blue.
  auto* panel = Child<TTestQuickPanel>(Root.get(), vcl::Bounds(60, 10, 50, 50), kBlue | 0x8080);
  panel->SetQuickFlags(panel->QuickFlags() | qfOverlay);
  // In root coordinates this box covers 65 to 75 across and 15 to 25 down, so the sample at (67,
  // 17) falls inside it.
  TTestQuickBox* inner = Box(panel, vcl::Bounds(5, 5, 10, 10), kYellow);
  // Windowless children lie below windowed siblings whatever their order.
  TTestQuickBox* under = Box(Root.get(), vcl::Bounds(100, 40, 20, 10), kRed);
  Paint();
  ASSERT_TRUE(List()->Valid);
  // Taken after the first paint, when the pool has what this tree needs; the second paint must not
  // make it grow.
  const int32_t temps = graphics::TempDIBCount();
  const struct {
    int32_t X, Y;
    uint32_t Pixel;
  } cases[] = {
      {2, 2, kBlue},              // the root's background
      {12, 12, kRed},             // the lower box where the upper one leaves it
      {25, 25, kGreen},           // the upper box over the lower one
      {62, 20, kBlue | 0x8080},   // the windowed panel's background
      {67, 17, kYellow},          // the panel's windowless child, in the panel's coordinates
      {70, 10, kWhite},           // the panel's overlay line above its children
      {105, 45, kBlue | 0x8080},  // the panel hides the windowless box beneath it
      {112, 45, kRed},            // where it does not
  };
  for (const auto& c : cases) EXPECT_EQ(At(c.X, c.Y), c.Pixel) << c.X << "," << c.Y;
  EXPECT_EQ(low->Paints, 1);
  EXPECT_EQ(high->Paints, 1);
  EXPECT_EQ(inner->Paints, 1);
  EXPECT_EQ(under->Paints, 1);
  EXPECT_EQ(panel->Paints, 1) << "the nested window is painted by the root, not by its own paint message";
  // The next paint reuses the pooled buffers.
  Root->Invalidate();
  os::UpdateWindow(Root->Handle());
  EXPECT_EQ(graphics::TempDIBCount(), temps);
  EXPECT_EQ(high->Paints, 2);
}

TEST_F(QuickControls, AControlUnderAnOpaqueSiblingGetsNoEntryAndNoInvalidation) {
  // The green box added last covers 10 to 60 across and 10 to 50 down. This one, 20 to 40 each
  // way, lies wholly beneath it, while the yellow one, 50 to 70 across, keeps columns 60 to 69.
  TTestQuickBox* hidden = Box(Root.get(), vcl::Bounds(20, 20, 20, 20), kRed);
  TTestQuickBox* partly = Box(Root.get(), vcl::Bounds(50, 20, 20, 20), kYellow);
  Box(Root.get(), vcl::Bounds(10, 10, 50, 40), kGreen);  // covers all of one and half of the other
  Paint();
  EXPECT_EQ(List()->Find(hidden), nullptr);
  ASSERT_NE(List()->Find(partly), nullptr);
  EXPECT_EQ(List()->Find(partly)->Box, vcl::Bounds(60, 20, 10, 20));
  EXPECT_EQ(hidden->Paints, 0);
  // The update region is emptied first, so that what is read next comes from the Invalidate call
  // alone.
  TakeUpdate();

  hidden->Invalidate();
  EXPECT_TRUE(TakeUpdate().empty());
  partly->Invalidate();
  EXPECT_EQ(TakeUpdate(), (std::vector<TRect>{vcl::Bounds(60, 20, 10, 20)}));
  // A rectangle of the control's own coordinates is cut to what shows of it.
  InvalidateRect(partly, Rect(5, 5, 15, 15));
  // The rectangle becomes 55 to 65 across and 25 to 35 down in the root. The part left of column
  // 60 is under the green box and is cut off.
  EXPECT_EQ(TakeUpdate(), (std::vector<TRect>{Rect(60, 25, 65, 35)}));
}

TEST_F(QuickControls, AnInvalidatedAreaNextToAnOpaqueChildIsAComplexRegion) {
  TTestQuickBox* back = Box(Root.get(), vcl::Bounds(10, 10, 40, 40), kRed);
  Box(Root.get(), vcl::Bounds(20, 20, 10, 10), kGreen);  // a hole in the middle of the other
  Paint();
  TakeUpdate();
  ASSERT_NE(List()->Find(back), nullptr);
  // An entry holds a region handle when one rectangle cannot describe the visible part, as with
  // this frame around a hole.
  EXPECT_NE(List()->Find(back)->Region, 0u);
  back->Invalidate();
  const std::vector<TRect> update = TakeUpdate();
  int64_t area = 0;
  for (const TRect& r : update) {
    area += int64_t{r.Width()} * r.Height();
    EXPECT_TRUE(vcl::Intersect(r, vcl::Bounds(20, 20, 10, 10)).IsEmpty()) << "the covered middle is left alone";
  }
  // The sum is 1600 - 100 = 1500. Together with the check that no rectangle touches the hole, it
  // shows that the whole visible frame was invalidated and nothing was listed twice.
  EXPECT_EQ(area, 40 * 40 - 10 * 10);
}

TEST_F(QuickControls, WindowlessControlsOnAnOrdinaryContainerPaintThroughTheirOwnMessages) {
  // This assigns the whole set, so qfPaintRoot and qfBuffered from SetUp are gone before the
  // window is first painted.
  Root->SetQuickFlags(qfSolid);  // neither a paint root nor buffered
  TTestQuickBox* direct = Box(Root.get(), vcl::Bounds(10, 10, 20, 20), kRed);
  TTestQuickBox* buffered = Box(Root.get(), vcl::Bounds(40, 10, 20, 20), kGreen);
  buffered->SetNoFlicker(true);
  TTestQuickBox* glass = Box(Root.get(), vcl::Bounds(70, 10, 20, 20), kYellow);
  glass->SetQuickFlags(glass->QuickFlags() | qfBuffered | qfTransparent);
  glass->HalfOnly = true;
  Paint();
  EXPECT_EQ(Root->Canvas()->PaintListIfAny(), nullptr);
  const struct {
    int32_t X, Y;
    uint32_t Pixel;
  } cases[] = {
      {5, 5, kBlue},   {15, 15, kRed}, {45, 15, kGreen}, {72, 15, kYellow},  // the half the transparent control paints
      {85, 15, kBlue},                                                       // the other half shows the parent beneath
  };
  // The alpha byte is masked off, because a control that paints through a brush has no alpha to
  // give.
  for (const auto& c : cases) EXPECT_EQ(At(c.X, c.Y) & 0xFFFFFF, c.Pixel & 0xFFFFFF) << c.X << "," << c.Y;
  for (TTestQuickBox* b : {direct, buffered, glass}) EXPECT_EQ(b->Paints, 1);
}

TEST_F(QuickControls, AnOrdinaryWindowInsideARootPaintsItsOwnToolkitChildren) {
  auto* plain = new TPlainWindow(nullptr);
  plain->SetBounds(10, 10, 60, 40);
  plain->SetParent(Root.get());
  TTestQuickBox* box = Box(plain, vcl::Bounds(5, 5, 10, 10), kRed);
  Child<TTestQuickPanel>(plain, vcl::Bounds(30, 5, 20, 20), kGreen);
  Paint();
  // The ordinary window and the toolkit panel on it paint through messages of their own, so the
  // queue is pumped once more after the root has painted.
  vcl::Application->ProcessMessages();
  EXPECT_EQ(At(2, 2), kBlue);
  EXPECT_EQ(At(12, 12) & 0xFFFFFF, 0u) << "the ordinary window, not the root's background";
  EXPECT_EQ(At(17, 17) & 0xFFFFFF, kRed & 0xFFFFFF);
  EXPECT_EQ(At(45, 20) & 0xFFFFFF, kGreen & 0xFFFFFF) << "a toolkit window there paints itself";
  EXPECT_EQ(List()->Find(box), nullptr);
  TakeUpdate();
  // Both windows are validated, so the next checks can tell which of the two the box invalidates.
  os::ValidateRect(plain->Handle(), nullptr);
  box->Invalidate();
  os::RECT r{};
  EXPECT_TRUE(TakeUpdate().empty());
  // The invalidation lands in the window that hosts the box, and in that window's coordinates: (5,
  // 5), not (15, 15) as in the root.
  ASSERT_TRUE(os::GetUpdateRect(plain->Handle(), &r, 0));
  EXPECT_EQ(vcl::Rect(r.left, r.top, r.right, r.bottom), vcl::Bounds(5, 5, 10, 10));
}

TEST_F(QuickControls, PaintToAndPaintParentBackgroundDrawIntoABitmap) {
  Box(Root.get(), vcl::Bounds(10, 10, 30, 30), kRed);
  TTestQuickBox* top = Box(Root.get(), vcl::Bounds(20, 20, 30, 30), kGreen);
  top->SetTransparent(true);  // what an opaque control covers is culled from the list
  Paint();
  const int paints = top->Paints;
  graphics::TDIB beneath(40, 40, 32, false);
  // Cleared to zero so that a pixel nobody painted can be recognized.
  beneath.FillRect(beneath.ImageRect(), 0);
  // The control's corner, root (20, 20), is mapped to (5, 5) in the bitmap. Bitmap (34, 34) is
  // therefore root (49, 49), past the red box, which ends at 40, so the root's blue shows there.
  PaintParentBackground(top, &beneath, 5, 5);
  EXPECT_EQ(beneath.GetPixel(5, 5), kRed) << "the lower box under the control's corner";
  EXPECT_EQ(beneath.GetPixel(34, 34), kBlue) << "the root under its far corner";
  EXPECT_EQ(beneath.GetPixel(2, 2), 0u) << "nothing outside the control";
  EXPECT_EQ(top->Paints, paints) << "the control itself is not painted";
  graphics::TDIB alone(40, 40, 32, false);
  alone.FillRect(alone.ImageRect(), 0);
  PaintTo(top, &alone, 3, 3);
  EXPECT_EQ(alone.GetPixel(3, 3), kGreen);
  EXPECT_EQ(alone.GetPixel(2, 2), 0u);
  EXPECT_TRUE(top->PaintCopy);
  EXPECT_FALSE(top->ControlState.Contains(vcl::csPaintCopy));
  // The root with its tree, as its window shows it.
  graphics::TDIB whole(Root->Width(), Root->Height(), 32, false);
  PaintTo(Root.get(), &whole, 0, 0);
  // One point each on the bare root, on the red box and on the green box.
  for (const vcl::TPoint p : {vcl::TPoint{2, 2}, vcl::TPoint{12, 12}, vcl::TPoint{45, 45}})
    EXPECT_EQ(whole.GetPixel(p.X, p.Y), At(p.X, p.Y)) << p.X << "," << p.Y;
}

// The bitmap is painted for the painting control's metrics: the vector engine made there draws
// its curves as finely as their true PPI asks (288 / PPI above 144), and the bitmap does not
// keep the metrics after the paint.
TEST_F(QuickControls, AVectorEngineMadeInAPaintFollowsThePaintingControlsMetrics) {
  // Up to 144 the scale stays at 1. Above that it is 288 / PPI: 288 / 192 = 1.5, 288 / 288 = 1 and
  // 288 / 384 = 0.75.
  const struct {
    int32_t TruePPI;
    double Scale;
  } cases[] = {{96, 1}, {144, 1}, {192, 1.5}, {288, 1}, {384, 0.75}};
  TTestQuickBox* box = Box(Root.get(), vcl::Bounds(0, 0, 10, 10));
  box->MakeEngine = true;
  for (const auto& c : cases) {
    windows::TDispMetrics metrics;
    metrics.SetPPI(96, c.TruePPI);
    AssignMetrics(box, &metrics);
    graphics::TDIB surface(10, 10, 32, false);
    // Cleared in each round, so a paint that makes no engine cannot pass with the value of the
    // round before.
    box->EngineScale = 0;
    PaintTo(box, &surface, 0, 0);
    // The metrics object lives for one round of the loop, so the box is pointed back at the main
    // metrics before it goes. This stands ahead of the ASSERT, which would leave the test early.
    AssignMetrics(box, windows::MainMetrics);
    ASSERT_NE(surface.Vector, nullptr) << "needs the vector engine";
    EXPECT_DOUBLE_EQ(box->EngineScale, c.Scale) << c.TruePPI;
    EXPECT_EQ(surface.Metrics, nullptr) << c.TruePPI;
  }
}

// A panel of the root painted alone after its tree changed: a freed child is not painted, a
// new one is, whether the panel is still in the root or was taken out of it.
class PaintToAfterChanges : public QuickControls, public testing::WithParamInterface<bool> {};

TEST_P(PaintToAfterChanges, APanelPaintsItsTreeAsItIsNow) {
  const bool takenOut = GetParam();
  auto* panel = Child<TTestQuickPanel>(Root.get(), vcl::Bounds(10, 10, 60, 50), kYellow);
  // Once out of the root the panel has no parent to free it, so this pointer does. For a panel
  // that stays in the root it is empty, or the panel would be freed twice.
  std::unique_ptr<TTestQuickPanel> owner(takenOut ? panel : nullptr);
  TTestQuickBox* gone = Box(panel, vcl::Bounds(5, 5, 20, 20), kRed);
  // This paint builds the paint list while the first box is still there, so the later PaintTo has
  // an outdated list to cope with.
  Paint();
  if (takenOut) panel->SetParent(nullptr);
  Box(panel, vcl::Bounds(30, 20, 10, 10), kGreen);
  delete gone;
  graphics::TDIB alone(60, 50, 32, false);
  alone.FillRect(alone.ImageRect(), 0);
  PaintTo(panel, &alone, 0, 0);
  EXPECT_EQ(alone.GetPixel(10, 10), kYellow) << "the freed box is not painted";
  EXPECT_EQ(alone.GetPixel(35, 25), kGreen) << "the new box is";
}
INSTANTIATE_TEST_SUITE_P(InOrOutOfTheRoot, PaintToAfterChanges, testing::Bool());

TEST_F(QuickControls, ClipRectsPaintsOncePerRectangleOfAComplexArea) {
  TTestQuickBox* back = Box(Root.get(), vcl::Bounds(10, 10, 40, 40), kRed);
  back->SetQuickFlags(back->QuickFlags() | qfClipRects);
  Box(Root.get(), vcl::Bounds(20, 20, 10, 10), kGreen);
  Paint();
  // The box covers 10 to 50 each way with a hole from 20 to 30. That makes one band above, one on
  // each side of the hole and one below.
  EXPECT_EQ(back->Paints, 4) << "the bands around the covered middle";
  EXPECT_EQ(At(12, 12), kRed);
  EXPECT_EQ(At(35, 25), kRed);
  EXPECT_EQ(At(25, 25), kGreen);
}

// The weight runs from 0, nothing, to 256, opaque. Paints is how often the top control is expected
// to paint, and at weight 0 that is not at all.
struct TAlphaCase {
  int32_t Alpha;
  uint32_t Red, Green;  // the pixel where the control lies over its sibling
  int Paints;
};
class Translucency : public QuickControls, public testing::WithParamInterface<TAlphaCase> {};

TEST_P(Translucency, AControlIsBlendedOverWhatLiesBeneathByItsWeight) {
  TTestQuickBox* sibling = Box(Root.get(), vcl::Bounds(10, 10, 40, 40), kGreen);
  TTestQuickBox* top = Box(Root.get(), vcl::Bounds(20, 20, 40, 40), kRed);
  SetPaintAlpha(top, GetParam().Alpha);
  Paint();
  const uint32_t p = At(30, 30);
  // At weight 128 red is 255 * 128 / 256 = 127.5 and green gets the other half. The tolerance of 1
  // leaves the rounding open.
  EXPECT_NEAR(Channel(p, 16), GetParam().Red, 1);
  EXPECT_NEAR(Channel(p, 8), GetParam().Green, 1);
  EXPECT_EQ(Channel(p, 0), 0u);
  EXPECT_EQ(top->Paints, GetParam().Paints);
  EXPECT_EQ(sibling->Paints, 1) << "the sibling shows around the top box";
}
INSTANTIATE_TEST_SUITE_P(Weights, Translucency,
                         testing::Values(TAlphaCase{256, 255, 0, 1}, TAlphaCase{128, 128, 127, 1},
                                         TAlphaCase{0, 0, 255, 0}));

// Weights of 256 and more count as opaque and 0 as absent. A step is stale when it moves into or
// out of one of these states: 200 to 100 stays between them, and 300 to 256 stays opaque.
struct TThresholdCase {
  int32_t From, To;
  bool Stale;
};
class AlphaThresholds : public QuickControls, public testing::WithParamInterface<TThresholdCase> {};

TEST_P(AlphaThresholds, OnlyCrossingFullOpacityOrNothingRebuildsTheList) {
  TTestQuickBox* box = Box(Root.get(), vcl::Bounds(10, 10, 20, 20));
  // The field is written directly, so the starting weight is simply in place before the first list
  // is built.
  box->PaintAlpha = GetParam().From;
  Paint();
  ASSERT_TRUE(List()->Valid);
  // Locked, so that the control's own invalidation does not rebuild at once.
  LockPaintList(Root.get());
  SetPaintAlpha(box, GetParam().To);
  EXPECT_EQ(!List()->Valid, GetParam().Stale);
  UnlockPaintList(Root.get());
  EXPECT_EQ(box->PaintAlpha, GetParam().To);
}
INSTANTIATE_TEST_SUITE_P(Steps, AlphaThresholds,
                         testing::Values(TThresholdCase{256, 255, true}, TThresholdCase{200, 100, false},
                                         TThresholdCase{100, 256, true}, TThresholdCase{1, 0, true},
                                         TThresholdCase{0, 50, true}, TThresholdCase{300, 256, false}));

TEST_F(QuickControls, TreeChangesMarkTheListStale) {
  TTestQuickBox* box = Box(Root.get(), vcl::Bounds(10, 10, 20, 20));
  auto* panel = Child<TTestQuickPanel>(Root.get(), vcl::Bounds(40, 10, 40, 40), kBlue);
  TTestQuickBox* inner = Box(panel, vcl::Bounds(2, 2, 5, 5));
  Paint();
  // The changes run in this order on the same tree and are not undone. The box keeps the left edge
  // of 12 that the check after the loop expects, and it is hidden last.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"bounds", [&] { box->SetLeft(12); }},
      {"z-order", [&] { box->SendToBack(); }},
      {"a nested child", [&] { inner->SetTop(3); }},
      {"a new child", [&] { Box(panel, vcl::Bounds(8, 8, 4, 4)); }},
      {"flags", [&] { box->SetNoFlicker(true); }},
      {"a nested container's flags", [&] { panel->SetQuickFlags(panel->QuickFlags() | qfOverlay); }},
      {"visibility", [&] { box->Hide(); }},
  };
  // Locked, so that the invalidation each change makes does not rebuild at once.
  for (const auto& [name, change] : changes) {
    // Each round begins with a valid list, so a stale one afterwards is due to that round's change
    // alone.
    RebuildPaintList(Root.get());
    ASSERT_TRUE(List()->Valid);
    LockPaintList(Root.get());
    change();
    EXPECT_FALSE(List()->Valid) << name;
    UnlockPaintList(Root.get());
  }
  EXPECT_EQ(List()->LockCount, 0);
  // Unlocked, an invalidation rebuilds what is stale.
  box->Show();
  inner->Invalidate();
  EXPECT_TRUE(List()->Valid);
  EXPECT_EQ(List()->Find(box)->Box, vcl::Bounds(12, 10, 20, 20));
  // A freed child leaves no entry behind.
  delete inner;
  Paint();
  EXPECT_EQ(panel->Canvas()->PaintList()->Find(inner), nullptr);
}

TEST_F(QuickControls, HitTestsFollowSolidAndTheHotRectangle) {
  TTestQuickBox* box = Box(Root.get(), vcl::Bounds(10, 10, 20, 20));
  auto* panel = Child<TTestQuickPanel>(Root.get(), vcl::Bounds(60, 10, 40, 40), kBlue);
  Paint();
  // Margins of 4 widen the box from 10..30 to 6..34 each way. The point (8, 15) is then inside,
  // while (34, 34) is outside because the right and bottom edges do not belong to it.
  box->Margins()->SetBounds(4, 4, 4, 4);
  const struct {
    uint32_t Flags;
    vcl::TPoint Point;
    bool Hit;
  } cases[] = {
      {qfSolid, {15, 15}, true},
      {0, {15, 15}, false},
      {qfSolid, {8, 15}, false},                // outside the bounds
      {qfSolid | qfHotMargins, {8, 15}, true},  // inside the margins
      {qfSolid | qfHotMargins, {34, 34}, false},
  };
  for (const auto& c : cases) {
    box->SetQuickFlags(c.Flags);
    EXPECT_EQ(Root->ControlAtPos(c.Point, false) == box, c.Hit) << c.Flags << " at " << c.Point.X;
  }
  EXPECT_EQ(os::SendMessage(panel->Handle(), os::WM_NCHITTEST, 0, 0), os::HTCLIENT);
  // HTTRANSPARENT tells the system to look for a window beneath this one, so a panel that is not
  // solid lets the pointer through.
  panel->SetSolid(false);
  EXPECT_EQ(os::SendMessage(panel->Handle(), os::WM_NCHITTEST, 0, 0), os::HTTRANSPARENT);
}

TEST_F(QuickControls, TouchHitTestingPicksTheClosestTarget) {
  Box(Root.get(), vcl::Bounds(10, 10, 20, 20));
  TTestQuickBox* far = Box(Root.get(), vcl::Bounds(50, 10, 20, 20));
  // Assigning only qfSolid takes the touch flag away from this box, so it is passed over even
  // where it is the nearest one.
  Box(Root.get(), vcl::Bounds(35, 40, 10, 10))->SetQuickFlags(qfSolid);  // no touch target
  Paint();
  EXPECT_EQ(os::TouchHitTestingRegistration(Root->Handle()), os::TOUCH_HIT_TESTING_CLIENT);
  // Asks as the system would, with the contact point and a square of Reach around it in screen
  // coordinates. The answer is packed into the message result, and the adjusted point is brought
  // back to client coordinates.
  const auto ask = [&](vcl::TPoint P, int32_t Reach) {
    const vcl::TPoint s = Root->ClientToScreen(P);
    os::TOUCH_HIT_TESTING_INPUT input{1, {s.X, s.Y}, {s.X - Reach, s.Y - Reach, s.X + Reach, s.Y + Reach}, {}, 0};
    const os::LRESULT r =
        os::SendMessage(Root->Handle(), os::WM_TOUCHHITTESTING, 0, reinterpret_cast<os::LPARAM>(&input));
    os::TOUCH_HIT_TESTING_PROXIMITY_EVALUATION e = os::UnpackTouchHitTestingProximityEvaluation(input, r);
    e.adjustedPoint = {e.adjustedPoint.x - Root->ClientOrigin().X, e.adjustedPoint.y - Root->ClientOrigin().Y};
    return e;
  };
  // Between the two, nearer the second: the point moves onto its edge.
  os::TOUCH_HIT_TESTING_PROXIMITY_EVALUATION e = ask({44, 20}, 10);
  // The contact square is 34 to 54 across, so it reaches the second box at 50 but not the first,
  // whose last column is 29.
  EXPECT_EQ(e.adjustedPoint.x, 50);
  EXPECT_EQ(e.adjustedPoint.y, 20);
  EXPECT_GT(e.score, 0);
  EXPECT_LT(e.score, os::TOUCH_HIT_TESTING_PROXIMITY_FARTHEST);
  // A contact point inside a target scores 0, the best there is.
  EXPECT_EQ(ask({15, 15}, 10).score, 0);
  // Out of reach of every target; a disabled target does not count.
  EXPECT_EQ(ask({40, 60}, 3).score, os::TOUCH_HIT_TESTING_PROXIMITY_FARTHEST);
  far->SetEnabled(false);
  // With the second box disabled the first is next. The reach of 16 makes the square start at 28,
  // just far enough to touch the first box's last column, 10 + 20 - 1 = 29.
  EXPECT_EQ(ask({44, 20}, 16).adjustedPoint.x, 29);
}

// Scaling by 1.5 keeps the height between 1 and 1000: 0.5 gives 0.75 and is raised to 1, 800 gives
// 1200 and is cut to 1000, and 12 gives 18. A parent's font is left alone, so it is not scaled
// twice.
struct TScaleCase {
  float Height;
  bool ParentFont;
  float Scaled;
};
class FontScaling : public QuickControls, public testing::WithParamInterface<TScaleCase> {};

TEST_P(FontScaling, TheQuickFontScalesWithinItsLimitsUnlessItIsTheParents) {
  TTestQuickBox* box = Box(Root.get(), vcl::Bounds(10, 10, 20, 20));
  // Written straight into the field, since SetHeight would also turn ParentFont off.
  box->QuickFont()->Params.Height = GetParam().Height;
  box->SetParentFont(GetParam().ParentFont);
  box->ChangeScale(150, 100);
  EXPECT_FLOAT_EQ(box->QuickFont()->Height(), GetParam().Scaled);
  EXPECT_EQ(box->BoundsRect(), vcl::Bounds(15, 15, 30, 30));
}
INSTANTIATE_TEST_SUITE_P(Heights, FontScaling,
                         testing::Values(TScaleCase{0.5f, false, 1}, TScaleCase{800, false, 1000},
                                         TScaleCase{12, false, 18}, TScaleCase{12, true, 12}));

TEST_F(QuickControls, ScalingTakesEveryPixelLengthOfTheQuickFontAlongAndLeavesItsFactors) {
  TTestQuickBox* box = Box(Root.get(), vcl::Bounds(10, 10, 20, 20));
  graphics::TQuickFont* font = box->QuickFont();
  font->SetHeight(14);
  font->SetWeight(0.5f);
  font->SetXSpacing(0.5);
  font->SetMaxXSpacing(8);
  font->SetYOffset(-2);
  font->SetAspect(0.9f);
  font->SetItalic(0.5f);
  font->SetYSpacing(1.25);
  // At 150 to 100 the height, weight, x spacing, its maximum and the y offset grow by half.
  // Aspect, italic and y spacing are ratios, so scaling them would distort the text.
  box->ChangeScale(150, 100);
  EXPECT_FLOAT_EQ(font->Height(), 21);
  EXPECT_FLOAT_EQ(font->Params.Weight, 0.75f);
  EXPECT_DOUBLE_EQ(font->XSpacing, 0.75);
  EXPECT_DOUBLE_EQ(font->MaxXSpacing, 12);
  EXPECT_DOUBLE_EQ(font->YOffset, -3);
  EXPECT_FLOAT_EQ(font->Params.Aspect, 0.9f);
  EXPECT_FLOAT_EQ(font->Params.Italic, 0.5f);
  EXPECT_DOUBLE_EQ(font->YSpacing, 1.25);
}

TEST_F(QuickControls, ScalingKeepsTheHotMarginsInProportion) {
  TTestQuickBox* box = Box(Root.get(), vcl::Bounds(10, 10, 20, 20));
  // On a box of 20 by 20 this means margins of 4, 2, 6 and 2. Scaled they are 6, 3, 9 and 3 around
  // a box of 30 by 30, which gives -6, -3, 39 and 33.
  box->SetHotRect(Rect(-4, -2, 26, 22));
  box->ChangeScale(150, 100);
  EXPECT_EQ(box->HotRect(), Rect(-6, -3, 39, 33));
}

TEST_F(QuickControls, TheQuickFontFollowsTheParentsUntilItChangesItself) {
  auto* panel = Child<TTestQuickPanel>(Root.get(), vcl::Bounds(0, 0, 60, 60), kBlue);
  TTestQuickBox* box = Box(panel, vcl::Bounds(10, 10, 20, 20));
  panel->QuickFont()->SetHeight(21);
  EXPECT_TRUE(box->ParentFont());
  EXPECT_FLOAT_EQ(box->QuickFont()->Height(), 21);
  panel->QuickFont()->SetHeight(23);
  EXPECT_FLOAT_EQ(box->QuickFont()->Height(), 23);
  // Setting a height of its own cuts the box loose from the panel's font, so the panel's next
  // change passes it by.
  box->QuickFont()->SetHeight(9);
  EXPECT_FALSE(box->ParentFont());
  panel->QuickFont()->SetHeight(25);
  EXPECT_FLOAT_EQ(box->QuickFont()->Height(), 9);
}

TEST_F(QuickControls, ARightPressOnOneControlOpensNoMenuOnAnother) {
  vcl::TPopupMenu menu(nullptr);
  std::vector<vcl::TComponent*> popups;
  // The component is noted while the menu opens, so the list shows which control each popup was
  // meant for.
  menu.OnPopup = [&](vcl::TObject*) { popups.push_back(menu.PopupComponent.Get()); };
  TTestQuickBox* a = Box(Root.get(), vcl::Bounds(10, 10, 20, 20));
  TTestQuickBox* b = Box(Root.get(), vcl::Bounds(50, 10, 20, 20));
  for (TTestQuickBox* c : {a, b}) {
    c->SetPopupMenu(&menu);
    // Without capture the release goes to the control under the pointer, not to the one that was
    // pressed, and that is the case this test needs.
    c->ControlStyle.Exclude(vcl::csCaptureMouse);
  }
  Paint();
  const auto at = [&](TTestQuickBox* C) {
    const vcl::TPoint p = C->ClientToScreen({5, 5});
    headless::MovePointer({p.X, p.Y});
    vcl::Application->ProcessMessages();
  };
  at(a);
  headless::Press(3);
  vcl::Application->ProcessMessages();
  // The window's own capture is let go too, so that nothing ties the release to the first box.
  os::ReleaseCapture();
  at(b);
  headless::Release(3);
  vcl::Application->ProcessMessages();
  EXPECT_TRUE(popups.empty());
  EXPECT_EQ(LastRightPressed(), a);
  at(b);
  headless::Press(3);
  headless::Release(3);
  vcl::Application->ProcessMessages();
  EXPECT_EQ(popups, (std::vector<vcl::TComponent*>{b}));
  EXPECT_EQ(LastRightPressed(), b);
  delete b;
  // The remembered control is cleared when it is freed, so it cannot be left pointing at a dead
  // object.
  EXPECT_EQ(LastRightPressed(), nullptr);
}

TEST_F(QuickControls, TheDisabledFadeRunsOnTheAnimationTimerAndEndsAtAHundred) {
  ASSERT_NE(windows::AnimTimer(), nullptr);
  TTestQuickBox* box = Box(Root.get(), vcl::Bounds(10, 10, 20, 20));
  Paint();
  // Moves the clock by one animation tick and then pumps messages, so that the timer can run for
  // it.
  const auto frame = [] {
    headless::Step(static_cast<uint32_t>(windows::AnimTickLength()));
    vcl::Application->ProcessMessages();
  };
  const double dt = windows::AnimTickLength();
  // The factor by which the rest of the fade shrinks in one tick, chosen so that 1% is left after
  // 600 ms when disabling and after 300 ms when enabling.
  const double k600 = std::exp(dt * std::log(0.01) / 600), k300 = std::exp(dt * std::log(0.01) / 300);
  box->SetEnabled(false);
  for (int n = 1; n <= 3; ++n) {
    frame();
    // The weight falls from 256 towards 100, a span of 156. With half of the fade done it would be
    // 256 - 78 = 178.
    EXPECT_EQ(box->PaintAlpha, 256 - std::lrint((1 - std::pow(k600, n)) * 156)) << n;
  }
  for (int n = 0; n < 60; ++n) frame();
  // An exponential approach would not quite arrive, so the exact 1 shows that the fade is set to
  // its end value and then stopped.
  EXPECT_EQ(box->DisabledFade(), 1.0f);
  EXPECT_EQ(box->PaintAlpha, 100);
  EXPECT_FALSE(windows::RemoveAllAnimations(box)) << "the finished fade has left the timer";
  box->SetEnabled(true);
  frame();
  EXPECT_EQ(box->PaintAlpha, 256 - std::lrint(k300 * 156));
  // A negative fade marks the way back to the enabled look.
  EXPECT_LT(box->DisabledFade(), 0.0f);
  delete box;
  EXPECT_FALSE(windows::RemoveAllAnimations(box)) << "a freed control has left the timer";
  // One more tick after the delete: a callback still held for the box would now run on freed
  // memory.
  frame();
}

TEST_F(QuickControls, MoveChildrenLeavesScrollLockedAndAlignedChildren) {
  TTestQuickBox* moves = Box(Root.get(), vcl::Bounds(10, 10, 10, 10));
  TTestQuickBox* stays = Box(Root.get(), vcl::Bounds(30, 10, 10, 10));
  stays->SetNoScroll(true);
  auto* panel = Child<TTestQuickPanel>(Root.get(), vcl::Bounds(50, 10, 20, 20), kBlue);
  auto* bar = Child<TTestQuickPanel>(Root.get(), vcl::Bounds(0, 0, 10, 10), kBlue);
  bar->SetAlign(vcl::alBottom);
  // Read after the alignment, which has replaced the bounds the bar was created with.
  const TRect barBounds = bar->BoundsRect();
  Paint();
  TakeUpdate();
  MoveChildren(Root.get(), 5, -3, os::SWP_NOZORDER | os::SWP_NOSIZE | os::SWP_NOACTIVATE);
  EXPECT_EQ(moves->BoundsRect(), vcl::Bounds(15, 7, 10, 10));
  EXPECT_EQ(stays->BoundsRect(), vcl::Bounds(30, 10, 10, 10));
  EXPECT_EQ(panel->BoundsRect(), vcl::Bounds(55, 7, 20, 20));
  os::RECT w{};
  os::GetWindowRect(panel->Handle(), &w);
  // The real window is asked as well, since the bounds the control records could change without
  // the window following.
  EXPECT_EQ(w.left - Root->ClientOrigin().X, 55) << "the window moved";
  EXPECT_EQ(bar->BoundsRect(), barBounds);
  // The entries still hold the old positions, so the list must be rebuilt before it is used again.
  EXPECT_FALSE(List()->Valid);
  EXPECT_TRUE(TakeUpdate().empty()) << "nothing is repainted here";
}

TEST_F(QuickControls, AnOpenPopupMenuBlocksGesturesThroughItsHook) {
  auto* panel = Child<TTestQuickPanel>(Root.get(), vcl::Bounds(10, 10, 20, 20), kBlue);
  Paint();
  // Static, so that the hook below can reach them without capturing anything. They outlive the
  // test, which is why the list is cleared before use.
  static std::vector<vcl::TWinControl*> asked;
  static TGestureNotifyAnswer answer;
  asked.clear();
  QuickPopupGestureCheck = [](vcl::TWinControl* C) {
    asked.push_back(C);
    return answer;
  };
  const auto config = [&] {
    // The count goes in as the room in the array and comes back as the number of entries filled
    // in, which sizes the result.
    os::UINT count = 4;
    os::GESTURECONFIG c[4]{};
    return os::GetGestureConfig(panel->Handle(), 0, 0, &count, c, sizeof c[0])
               ? std::vector<os::GESTURECONFIG>(c, c + count)
               : std::vector<os::GESTURECONFIG>{};
  };
  answer = gnPass;
  os::SendMessage(panel->Handle(), os::WM_GESTURENOTIFY, 0, 0);
  // When the hook lets the gesture pass, no configuration is set on the window at all.
  EXPECT_TRUE(config().empty());
  answer = gnBlock;
  os::SendMessage(panel->Handle(), os::WM_GESTURENOTIFY, 0, 0);
  // The hook is removed before the ASSERT below can leave the test, so it does not stay set for
  // later ones.
  QuickPopupGestureCheck = nullptr;
  const std::vector<os::GESTURECONFIG> set = config();
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].dwID, os::GID_ALL);
  EXPECT_EQ(set[0].dwWant, 0u);
  EXPECT_EQ(set[0].dwBlock, os::GC_ALLGESTURES);
  EXPECT_EQ(asked, (std::vector<vcl::TWinControl*>{panel, panel}));
}

TEST_F(QuickControls, ApplyDisplayMetricsHandsMainMetricsDownAndScales) {
  ASSERT_NE(windows::MainMetrics, nullptr);
  windows::TDispMetrics* before = windows::MainMetrics;
  windows::TDispMetrics dense;
  dense.SetPPI(144, 144);
  // The global is swapped only around the call and put back before the first check, so a failure
  // cannot leave it pointing at a local object.
  windows::MainMetrics = &dense;
  TTestQuickBox* box = Box(Root.get(), vcl::Bounds(10, 10, 20, 20));
  ApplyDisplayMetrics(Root.get());
  windows::MainMetrics = before;
  EXPECT_EQ(Root->Metrics(), &dense);
  EXPECT_EQ(box->Metrics(), &dense);
  // 144 against 96 is a factor of 1.5, so 10 becomes 15 and 20 becomes 30.
  EXPECT_EQ(box->BoundsRect(), vcl::Bounds(15, 15, 30, 30));
  EXPECT_EQ(List()->LockCount, 0);
  // A child put in later takes its container's metrics.
  TTestQuickBox* later = Box(Root.get(), vcl::Bounds(0, 0, 5, 5));
  EXPECT_EQ(later->Metrics(), &dense);
}

// A form is released through the framework's own Free, so a plain unique_ptr, which would use
// delete, will not do.
struct TFormDeleter {
  void operator()(vcl::TCustomForm* F) const { vcl::Free(F); }
};

TEST_F(QuickControls, AFormResourceSetsTheFlagPropertiesAndWritesThemBack) {
  std::unique_ptr<TQuickTestForm, TFormDeleter> form(vcl::Construct<TQuickTestForm>(nullptr));
  auto* panel = dynamic_cast<TTestQuickPanel*>(form->FindComponent("Panel"));
  auto* knob = dynamic_cast<TTestQuickBox*>(form->FindComponent("Knob"));
  auto* tab = dynamic_cast<TTestQuickBox*>(form->FindComponent("Tab"));
  ASSERT_TRUE(panel && knob && tab);
  EXPECT_EQ(panel->QuickFlags(), qfSolid | qfNoScroll | qfBuffered);
  EXPECT_EQ(knob->QuickFlags(), qfSolid | qfTouchTarget | qfTransparent | qfPreciseHitTest | qfHotMargins);
  EXPECT_FALSE(knob->ControlStyle.Contains(vcl::csOpaque));
  // The box is 20 by 20, so margins of 3 give -3 to 23 each way.
  EXPECT_EQ(knob->HotRect(), Rect(-3, -3, 23, 23)) << "the default margins of 3";
  EXPECT_EQ(tab->QuickFlags(), qfTouchTarget);
  // The knob follows the panel's font, which it does not store; the tab keeps its own.
  EXPECT_TRUE(knob->ParentFont());
  EXPECT_FLOAT_EQ(knob->QuickFont()->Height(), 13);
  EXPECT_FALSE(tab->ParentFont());
  EXPECT_FLOAT_EQ(tab->QuickFont()->Height(), 20);
  const vcl::String written = vcl::WriteComponentText(form.get());
  // The text must match to the character. A property that is read but not written back, or one
  // written although it holds its default, shows up here.
  EXPECT_EQ(written, *vcl::FindFormResource("TQuickTestForm"));
}

}  // namespace
