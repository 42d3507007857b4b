// Labels, the light-spot gradient and the bordered control on the headless window system
// with the staged fonts: auto sizing from the anchored side, painted extents and their
// invalidation, clicks passing through, the engraved look, banded gradient painting and
// the non-client border.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "controls/CommonQuickControls.h"
#include "os/Headless.h"
#include "os/Input.h"
#include "os/Region.h"
#include "os/Window.h"
#include "tests/graphics/FontTestUtil.h"
#include "vcl/FormRes.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"

namespace {

using namespace controls;
namespace headless = os::headless;
using vcl::TRect;

// Checks labels, the gradient and the bordered control by what they leave behind: bounds, flags,
// update rectangles and painted pixels. Most tests hang controls on the fixture's buffered paint
// root, let it paint, read its window back and look at single pixels or count them. The gradient's
// painting tests need no window: they paint into bitmaps and compare those with a reference lit in
// another way. The last tests cover the border on a real form and the trip through form resource
// text. A pixel read back with exactly this value is one where the root shows through.
constexpr uint32_t kRootPixel = 0xFF203040;

// A paint root with a plain background.
class TRootPanel : public TQuickCustomControl {
 public:
  using TQuickCustomControl::TQuickCustomControl;
  void Paint() override {
    // The whole area is filled, so what a control no longer covers goes back to kRootPixel.
    // Without a bitmap on the canvas nothing is painted.
    if (graphics::TDIB* dib = Canvas()->DIB) dib->FillRect(vcl::Rect(0, 0, Width(), Height()), kRootPixel);
  }
};

// Solid, counting the left presses it receives.
class TPressTarget : public TQuickGraphicControl {
 public:
  using TQuickGraphicControl::TQuickGraphicControl;
  // Counts first and then passes the message on, so the control still handles the press as usual.
  void Dispatch(vcl::TMessage& Message) override {
    if (Message.Msg == os::WM_LBUTTONDOWN) ++Presses;
    TQuickGraphicControl::Dispatch(Message);
  }
  int Presses = 0;
};

// Owns a 320 × 120 paint root, on which Label() places controls. They are created with the root as
// owner, so a test needs to delete one only when it must be gone before the test ends.
class CommonQuickControls : public font_testing::TStagedFonts {
 protected:
  void SetUp() override {
    // A skip here still runs TearDown, which therefore has to cope with a Root that was never
    // created.
    if (!headless::SetScreen(headless::DefaultScreen())) GTEST_SKIP() << "needs the headless window system";
    headless::Reset();
    headless::UseSteppedClock(true);
    Root = std::make_unique<TRootPanel>(nullptr);
    // The flags are added to those the constructor set, not put in their place.
    Root->SetQuickFlags(Root->QuickFlags() | qfPaintRoot | qfBuffered);
    Root->SetBounds(0, 0, 320, 120);
  }
  void TearDown() override {
    // The root and its controls go while the window system still has their windows; the reset
    // comes after.
    Root.reset();
    headless::Reset();
  }
  // Starts from a fixed rectangle, 100 to 164 across and 20 to 36 down, so the anchor is known:
  // 100 for left, 164 for right, 132 for centre. The caption comes last, when font, alignment and
  // options are in place to measure it with. The root owns the result.
  TQuickLabel* Label(const char* Caption, vcl::TAlignment Alignment, TQuickLabelOptions Options = {loAutoSize}) {
    auto* label = new TQuickLabel(Root.get());
    label->SetParent(Root.get());
    label->SetBounds(100, 20, 64, 16);
    label->SetAlignment(Alignment);
    label->QuickFont()->SetName("OpenSans-Regular");
    label->QuickFont()->SetHeight(16);
    label->QuickFont()->SetColor(0x00FFFFFF);
    label->SetColor(0x00604020);
    label->SetOptions(Options);
    label->SetCaption(Caption);
    return label;
  }
  // The window must exist before it can be updated. Waiting messages are handled first, and
  // UpdateWindow then paints at once what is still invalid, so that Pixels() reads a finished
  // picture.
  void Paint() {
    Root->HandleNeeded();
    vcl::Application->ProcessMessages();
    os::UpdateWindow(Root->Handle());
  }
  // A copy of the window as it is now, top row first; a test that paints again has to call this
  // again. A failed read is reported but does not stop the test, and the pixels then stay zero.
  std::vector<uint32_t> Pixels() const {
    std::vector<uint32_t> pixels(static_cast<size_t>(Root->Width() * Root->Height()));
    EXPECT_TRUE(os::ReadWindowPixels(Root->Handle(), pixels.data(), Root->Width(), Root->Height()));
    return pixels;
  }
  // X and Y count from the root's top left corner and are not checked against its size.
  uint32_t At(const std::vector<uint32_t>& Pixels, int32_t X, int32_t Y) const {
    return Pixels[static_cast<size_t>(Y * Root->Width() + X)];
  }
  std::unique_ptr<TRootPanel> Root;
};

TEST_F(CommonQuickControls, AnAutoSizedLabelGrowsAwayFromItsAnchoredSide) {
  const struct {
    vcl::TAlignment Alignment;
    const char* Name;
  } cases[] = {{vcl::taLeftJustify, "left"}, {vcl::taRightJustify, "right"}, {vcl::taCenter, "centre"}};
  for (const auto& c : cases) {
    TQuickLabel* label = Label("Osc", c.Alignment);
    // Already the auto-sized bounds of the short caption, not the 64 × 16 that Label() started
    // from.
    const TRect before = label->BoundsRect();
    ASSERT_GT(before.Width(), 0) << c.Name;
    ASSERT_GT(before.Height(), 10) << c.Name << ": the height follows the font";
    label->SetCaption("Osc 1 coarse pitch");
    const TRect after = label->BoundsRect();
    EXPECT_GT(after.Width(), before.Width() + 40) << c.Name;
    EXPECT_EQ(after.Height(), before.Height()) << c.Name;
    switch (c.Alignment) {
      case vcl::taLeftJustify: EXPECT_EQ(after.Left, before.Left) << c.Name; break;
      case vcl::taRightJustify: EXPECT_EQ(after.Right, before.Right) << c.Name; break;
      default:
        EXPECT_LT(after.Left, before.Left) << c.Name;
        // Whole-pixel edges cannot always keep the middle: a label from 100 to 164 has it at 132,
        // one 25 wide from 119 to 144 at 131.5. Hence the tolerance of one pixel.
        EXPECT_NEAR((after.Left + after.Right) / 2.0, (before.Left + before.Right) / 2.0, 1.0) << c.Name;
    }
    // Freed here so that the next alignment starts on an empty root.
    delete label;
  }
  // Width alone follows with loAutoWidth; the height is kept.
  TQuickLabel* label = Label("Osc", vcl::taLeftJustify, {loAutoWidth});
  // 40 is neither the starting height of 16 nor one the font would give, so a height that was
  // measured after all would show.
  label->SetHeight(40);
  label->SetCaption("Osc 1 coarse pitch");
  EXPECT_EQ(label->Height(), 40);
  EXPECT_GT(label->Width(), 64);
}

TEST_F(CommonQuickControls, TheLabelsOptionsGiveItsLayoutFlagsAndHitTest) {
  // Flags is the complete value, not a mask. 0x8000 is in each row; right alignment adds 1,
  // centring 2, and loKeepInside 0x2000000. loHCenter wins over the left alignment it is given
  // with, and loVCenterUpper turns the 0x18 of loVCenter into 0x20.
  const struct {
    TQuickLabelOptions Options;
    vcl::TAlignment Alignment;
    uint32_t Flags;
  } cases[] = {
      {{}, vcl::taLeftJustify, 0x8000},
      {{}, vcl::taRightJustify, 0x8001},
      {{loHCenter}, vcl::taLeftJustify, 0x8002},
      {{loKeepInside}, vcl::taLeftJustify, 0x2008000},
      {{loKeepInside}, vcl::taCenter, 0x8002},  // centred text is never kept inside
      {{loVCenter}, vcl::taLeftJustify, 0x8018},
      {{loVCenter, loVCenterUpper}, vcl::taLeftJustify, 0x8020},
      {{loWordWrap, loEndEllipsis, loPathEllipsis}, vcl::taLeftJustify, 0x8940},
  };
  for (const auto& c : cases) {
    TQuickLabel* label = Label("x", c.Alignment, c.Options);
    EXPECT_EQ(label->TextFlags(), c.Flags) << std::hex << c.Options.Bits();
    delete label;
  }
  TQuickLabel* label = Label("x", vcl::taLeftJustify, {loTransparent, loNoClicks});
  EXPECT_TRUE(label->QuickFlags() & qfTransparent);
  EXPECT_FALSE(label->QuickFlags() & qfSolid);
  // Setting the options again must also undo what the earlier ones did to the quick flags, not
  // just add to them.
  label->SetOptions({});
  EXPECT_FALSE(label->QuickFlags() & qfTransparent);
  EXPECT_TRUE(label->QuickFlags() & qfSolid);
}

TEST_F(CommonQuickControls, ALabelWithoutClicksLetsTheControlBeneathTakeThePress) {
  // Created before the label, so it lies beneath it. It covers 90 to 210 across and 10 to 50 down,
  // which includes the point pressed below.
  auto* target = new TPressTarget(Root.get());
  target->SetParent(Root.get());
  target->SetBounds(90, 10, 120, 40);
  TQuickLabel* label = Label("Through", vcl::taLeftJustify, {loAutoSize, loNoClicks});
  Paint();
  os::POINT p{label->Left() + 4, label->Top() + 4};
  // The pointer is moved in screen coordinates, while the label's position is relative to the
  // root.
  os::ClientToScreen(Root->Handle(), &p);
  headless::MovePointer(p);
  headless::Press(1);
  headless::Release(1);
  vcl::Application->ProcessMessages();
  EXPECT_EQ(target->Presses, 1);
  // Without loNoClicks the label is solid again. The pointer has not moved, so the second press
  // differs from the first in nothing but the label's options.
  label->SetOptions({loAutoSize});
  headless::Press(1);
  headless::Release(1);
  vcl::Application->ProcessMessages();
  EXPECT_EQ(target->Presses, 1) << "a solid label takes the press itself";
}

TEST_F(CommonQuickControls, ACaptionChangeInvalidatesTheOldAndTheNewExtent) {
  TQuickLabel* label = Label("A long caption here", vcl::taLeftJustify);
  Paint();
  const TRect longExtent = label->Extent();
  ASSERT_GT(longExtent.Width(), 60);
  // Empties the update region, so that what GetUpdateRect reports below comes from the caption
  // change alone.
  os::ValidateRect(Root->Handle(), nullptr);
  label->SetCaption("Ab");
  const TRect shortExtent = label->Extent();
  EXPECT_LT(shortExtent.Right, longExtent.Right);
  os::RECT update{};
  ASSERT_TRUE(os::GetUpdateRect(Root->Handle(), &update, 0));
  // The old text's right end must be repainted, as must the new extent.
  EXPECT_LE(update.left, label->Left() + shortExtent.Left);
  // Extents are relative to the label, the update rectangle to the root, so label->Left() is
  // added. The checks are one-sided, as a larger update would do no harm.
  EXPECT_GE(update.right, label->Left() + longExtent.Right);
  Paint();
  const auto pixels = Pixels();
  // Looks at the strip the old text covered and the new one does not, from two pixels past the new
  // extent. The auto-sized label has narrowed as well, so the root's colour must show there and
  // not the label's.
  for (int32_t x = label->Left() + shortExtent.Right + 2; x < label->Left() + longExtent.Right; ++x)
    for (int32_t y = label->Top(); y < label->Top() + label->Height(); ++y)
      ASSERT_EQ(At(pixels, x, y), kRootPixel) << "left-over text at " << x << "," << y;
}

TEST_F(CommonQuickControls, LabelsPaintTheirBackgroundShapeAndText) {
  const uint32_t face = graphics::ColorToOpaquePixel(0x00604020);
  TQuickLabel* square = Label("Square", vcl::taLeftJustify);
  square->SetBounds(10, 10, 80, 30);
  // Replaces loAutoSize, so the label keeps its 80 × 30 whatever its caption measures.
  square->SetOptions({loVCenter});
  TQuickLabel* rounded = Label("Round", vcl::taLeftJustify);
  rounded->SetBounds(110, 10, 80, 30);
  rounded->SetOptions({loVCenter});
  rounded->SetStyle(QL_Rounded);
  TQuickLabel* clear = Label("Clear", vcl::taLeftJustify);
  clear->SetBounds(210, 10, 80, 30);
  clear->SetOptions({loVCenter, loTransparent});
  Paint();
  const auto pixels = Pixels();
  EXPECT_EQ(At(pixels, 10, 10), face) << "a square label fills its corner";
  EXPECT_NE(At(pixels, 110, 10), face) << "a rounded label leaves its corner";
  // Near the bottom but halfway across, well away from the rounded corners.
  EXPECT_EQ(At(pixels, 150, 38), face);
  // The last pixel of the label, which ends before 290 across and 40 down.
  EXPECT_EQ(At(pixels, 289, 39), kRootPixel) << "a transparent label paints no background";
  // A later partial repaint of the rounded label (a neighbour moved off it) fills at the
  // same place: vector drawing follows the bitmap's origin for every entry.
  TQuickLabel* passing = Label("Passing by", vcl::taLeftJustify);
  // Placed over the right part of the rounded label, which reaches from 110 to 190. Moving it down
  // to 90 uncovers that part, and (180, 30) must then show the label's face again.
  passing->SetBounds(150, 20, 60, 16);
  Paint();
  passing->SetBounds(150, 90, 60, 16);
  Paint();
  EXPECT_EQ(At(Pixels(), 180, 30), face);
  // Each caption leaves light ink inside its label.
  for (const TQuickLabel* l : {square, rounded, clear}) {
    // Counts in the pixels read before the passing label came. The lowest byte is blue: 0x60 in
    // the face and 0x40 in the root, so nothing but the light text gets above 0xC0.
    int32_t light = 0;
    for (int32_t y = l->Top(); y < l->Top() + l->Height(); ++y)
      for (int32_t x = l->Left(); x < l->Left() + l->Width(); ++x) light += (At(pixels, x, y) & 0xFF) > 0xC0;
    EXPECT_GT(light, 20) << l->Caption();
  }
}

TEST_F(CommonQuickControls, TheEngravedLookDrawsALightCopyBelowADarkCaption) {
  TQuickLabel* label = Label("Engraved", vcl::taLeftJustify, {loAutoSize, loShowDisabled});
  // A middle grey leaves room on both sides: with 128 in the blue byte, a pixel above 138 counts
  // as lighter and one below 118 as darker. Label() made the font white, so dark ink cannot come
  // from the font's own colour.
  label->SetColor(0x00808080);
  Paint();
  const auto pixels = Pixels();
  const uint32_t face = graphics::ColorToOpaquePixel(0x00808080);
  int32_t lighter = 0, darker = 0;
  for (int32_t y = label->Top(); y < label->Top() + label->Height(); ++y)
    for (int32_t x = label->Left(); x < label->Left() + label->Width(); ++x) {
      const uint32_t p = At(pixels, x, y);
      lighter += (p & 0xFF) > (face & 0xFF) + 10;
      darker += (p & 0xFF) + 10 < (face & 0xFF);
    }
  EXPECT_GT(lighter, 5);
  EXPECT_GT(darker, 20);
}

TEST_F(CommonQuickControls, TheEngravedLookAddsOnePixelToAMeasuredHeightOnly) {
  const struct {
    TQuickLabelOptions Options;
    int32_t More;  // pixels the engraved label is taller
    const char* Name;
  } cases[] = {{{loAutoWidth}, 0, "kept height"}, {{loAutoSize}, 1, "measured height"}};
  for (const auto& c : cases) {
    TQuickLabel* plain = Label("Osc", vcl::taLeftJustify, c.Options);
    TQuickLabel* engraved = Label("Osc", vcl::taLeftJustify, c.Options + TQuickLabelOptions{loShowDisabled});
    // With loAutoWidth this height stays. With loAutoSize the next caption measures it anew.
    plain->SetHeight(20);
    engraved->SetHeight(20);
    // Several changes in a row show whether the extra pixel adds up: added to the current height
    // each time, it would come to six pixels after the six captions instead of one.
    for (const char* caption : {"Osc 1", "Osc 12", "Osc 1 fine", "Osc 1 coarse", "Osc 1 coarse pitch", "Osc"}) {
      plain->SetCaption(caption);
      engraved->SetCaption(caption);
      EXPECT_EQ(engraved->Height(), plain->Height() + c.More) << c.Name << ": " << caption;
    }
    plain->ScaleBy(2, 1);
    engraved->ScaleBy(2, 1);
    // The extra pixel is not scaled with the rest: after doubling, the engraved label is still one
    // pixel taller, not two.
    EXPECT_EQ(engraved->Height(), plain->Height() + c.More) << c.Name << " scaled";
    if (c.More == 0) {
      EXPECT_EQ(engraved->Height(), 40) << "the kept height scales";
    }
    delete plain;
    delete engraved;
  }
}

// The spotlight over a whole control of the given size, painted alone into a bitmap.
std::unique_ptr<graphics::TDIB> GradientPixels(int32_t W, int32_t H, int32_t* Bands) {
  // Needs neither owner nor parent, as PaintTo draws it straight into the bitmap. The offsets and
  // the lightness reappear as numbers in the reference of the test below.
  TVectorGradient gradient(nullptr);
  gradient.SetBounds(0, 0, W, H);
  gradient.SetXOffset(13);
  gradient.SetYOffset(-20);
  gradient.SetLightness(0.6f);
  auto dib = std::make_unique<graphics::TDIB>(W, H, 32, true);
  dib->FillRect(dib->ImageRect(), 0xFF406080);
  // The band count describes the latest painting, so it is read after this call.
  PaintTo(&gradient, dib.get(), 0, 0);
  *Bands = gradient.LastBandCount();
  return dib;
}

TEST_F(CommonQuickControls, ALargeGradientIsPaintedInBandsWithTheSamePixels) {
  int32_t bands = 0;
  const std::unique_ptr<graphics::TDIB> large = GradientPixels(558, 389, &bands);
  // With a single processor more than one band is not expected, but the pixels are compared all
  // the same.
  if (graphics::ProcessorCount() > 1) {
    EXPECT_GT(bands, 1) << "the worker bank paints large areas";
  }
  int32_t smallBands = 0;
  GradientPixels(150, 150, &smallBands);
  EXPECT_EQ(smallBands, 1);
  // The same area painted by one call of the primitive, as one thread would.
  graphics::TDIB reference(558, 389, 32, true);
  reference.FillRect(reference.ImageRect(), 0xFF406080);
  // The geometry the gradient must arrive at for 558 × 389: g is half the width, which puts the
  // spot at 13 + 279 = 292 across and 20 above the top edge. The radius is about 394.6 and the
  // vertical stretch 389 / 279, about 1.39.
  const float g = 279, radius = static_cast<float>(std::sqrt(2.0) * g), aspect = 389 / g;
  // Row 0 gets 1.175 times the lightness, 0.705 instead of 0.6. The rectangles exclude their
  // bottom edge, so the next call starts at row 1 and no row is lit twice.
  graphics::Spotlight(&reference, {0, 0, 558, 1}, 0xA0A0A0A0, 13 + g, -20, radius, aspect, 0.6f * 1.175f);
  graphics::Spotlight(&reference, {0, 1, 558, 389}, 0xA0A0A0A0, 13 + g, -20, radius, aspect, 0.6f);
  int32_t differing = 0;
  for (int32_t y = 0; y < 389; ++y)
    for (int32_t x = 0; x < 558; ++x) differing += large->GetPixel(x, y) != reference.GetPixel(x, y);
  EXPECT_EQ(differing, 0);
  // Lit: brighter near the spot than at the far corner, the top row brighter still.
  EXPECT_GT(large->GetPixel(292, 1) & 0xFF, large->GetPixel(557, 388) & 0xFF);
  // Column 292 is the one right below the spot.
  EXPECT_GT(large->GetPixel(292, 0) & 0xFF, large->GetPixel(292, 1) & 0xFF);
}

// A gradient lit again after a change shows what a fresh one lights over the same pixels.
struct TRelightCase {
  const char* Name;
  // Called once for the gradient painted before and once for the fresh one, each with its own
  // bitmap, so it must do the same both times.
  void (*Change)(TVectorGradient&, graphics::TDIB&);
};

class GradientRelight : public testing::TestWithParam<TRelightCase> {};

// One gradient is painted, changed and painted again; the other gets the same change before its
// first painting. Whatever the first one wrongly keeps from its earlier painting shows up as a
// differing pixel.
TEST_P(GradientRelight, EqualsAFreshLight) {
  const auto make = [] {
    auto g = std::make_unique<TVectorGradient>(nullptr);
    g->SetBounds(0, 0, 90, 60);
    g->SetXOffset(7);
    g->SetYOffset(-10);
    return g;
  };
  const auto ground = [] {
    auto d = std::make_unique<graphics::TDIB>(90, 60, 32, true);
    d->FillRect(d->ImageRect(), 0xFF406080);
    // A patch of 20 × 20 in another colour, so that the pixels to be lit are not uniform.
    d->FillRect({10, 5, 30, 25}, 0xFFC08040);
    return d;
  };
  auto kept = make(), fresh = make();
  auto first = ground();
  PaintTo(kept.get(), first.get(), 0, 0);
  // New ground for the second painting: lighting the first bitmap again would put light on light.
  auto again = ground(), reference = ground();
  GetParam().Change(*kept, *again);
  GetParam().Change(*fresh, *reference);
  PaintTo(kept.get(), again.get(), 0, 0);
  PaintTo(fresh.get(), reference.get(), 0, 0);
  // differing is the check itself; changed makes sure it means something, since a change without
  // effect would pass even if the gradient never noticed it.
  int32_t differing = 0, changed = 0;
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 90; ++x) {
      differing += again->GetPixel(x, y) != reference->GetPixel(x, y);
      changed += again->GetPixel(x, y) != first->GetPixel(x, y);
    }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(changed, 20) << "the change shows";
}

// The names become part of the test names, so they have to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Changes, GradientRelight,
    testing::Values(TRelightCase{"PixelsBeneath",
                                 [](TVectorGradient&, graphics::TDIB& D) {
                                   // 400 pixels, far more than the 20 that must change.
                                   D.FillRect({50, 30, 70, 50}, 0xFF20A020);
                                 }},
                    TRelightCase{"PixelsOfTheTopRow",
                                 [](TVectorGradient&, graphics::TDIB& D) {
                                   // The top row is lit more strongly than the rest, so a change
                                   // to it alone has a case of its own.
                                   D.FillRect({0, 0, 90, 1}, 0xFFFFFFFF);
                                 }},
                    TRelightCase{"Radius", [](TVectorGradient& G, graphics::TDIB&) { G.SetRadius(0.6f); }},
                    TRelightCase{"Colour", [](TVectorGradient& G,
                                              graphics::TDIB&) { G.SetColor(static_cast<vcl::TColor>(0x80A0A0A0u)); }}),
    [](const testing::TestParamInfo<TRelightCase>& I) { return std::string(I.param.Name); });

TEST_F(CommonQuickControls, TheGradientNeverTakesTheMouse) {
  auto* gradient = new TVectorGradient(Root.get());
  gradient->SetParent(Root.get());
  gradient->SetBounds(0, 0, 320, 120);
  // The gradient covers the whole root, yet the search by position must find nothing there.
  EXPECT_EQ(Root->ControlAtPos({50, 50}, true), nullptr);
  EXPECT_EQ(gradient->Perform(vcl::CM_HITTEST, 0, 0), 0);
}

TEST_F(CommonQuickControls, ABorderedControlDrawsItsBorderOutsideAPaintRoot) {
  vcl::TForm form(nullptr);
  form.SetBounds(0, 0, 200, 150);
  auto* bordered = new TQuickBorderedControl(&form);
  bordered->SetParent(&form);
  bordered->SetBounds(20, 20, 60, 40);
  bordered->SetBorderStyle(graphics::bsFlatDouble);
  form.Show();
  vcl::Application->ProcessMessages();
  os::RECT client{};
  os::GetClientRect(bordered->Handle(), &client);
  // 60 - 2 × 2 = 56 across and 40 - 2 × 2 = 36 down.
  EXPECT_EQ(client.right, 56) << "two pixels of border on each side";
  EXPECT_EQ(client.bottom, 36);
  // The position passed is (0, 0), outside the control, and the answer is still the client area.
  EXPECT_EQ(bordered->Perform(os::WM_NCHITTEST, 0, 0), os::HTCLIENT);
  os::UpdateWindow(bordered->Handle());
  std::vector<uint32_t> pixels(200 * 150);
  ASSERT_TRUE(os::ReadWindowPixels(form.Handle(), pixels.data(), 200, 150));
  const uint32_t highlight = graphics::ColorToOpaquePixel(bordered->Bevel().Highlight);
  // Row 20 is the control's top edge, and column 40 lies between its sides at 20 and 80. The next
  // row down is the second line of the border.
  EXPECT_EQ(pixels[20 * 200 + 40], highlight) << "the outer line in the highlight colour";
  EXPECT_EQ(pixels[21 * 200 + 40] & 0xFFFFFF, 0u) << "a black line inside it";
  // Under a paint root the root draws everything: no frame of its own.
  auto* root = new TRootPanel(&form);
  root->SetQuickFlags(root->QuickFlags() | qfPaintRoot);
  root->SetParent(&form);
  root->SetBounds(100, 20, 90, 90);
  bordered->SetParent(root);
  // The handle is asked for again, as a change of parent may give the control a new window. Its
  // client area is now the full 60 pixels wide.
  os::GetClientRect(bordered->Handle(), &client);
  EXPECT_EQ(client.right, 60);
}

TEST_F(CommonQuickControls, AFormResourceSetsThePassiveControlsAndWritesThemBack) {
  // The reader finds classes by the names in the text, so they are registered before anything is
  // created from it.
  vcl::RegisterClasses(
      {&TQuickLabel::StaticClass(), &TVectorGradient::StaticClass(), &TQuickBorderedControl::StaticClass()});
  const vcl::String resource =
      "object Root: TQuickBorderedControl\n"
      "  Left = 0\n"
      "  Top = 0\n"
      "  Width = 300\n"
      "  Height = 200\n"
      "  BorderStyle = bsSingle\n"
      "  BevelDepth = 40\n"
      "  object Back: TVectorGradient\n"
      "    Left = 0\n"
      "    Top = 0\n"
      "    Width = 300\n"
      "    Height = 200\n"
      "    XOffset = 12.5\n"
      "    Lightness = 0.5\n"
      "  end\n"
      "  object Title: TQuickLabel\n"
      "    Left = 10\n"
      "    Top = 10\n"
      "    Width = 64\n"
      "    Height = 16\n"
      "    Caption = 'Osc 1'\n"
      "    Alignment = taCenter\n"
      "    Options = [loTransparent, loNoClicks]\n"
      "    Style = QL_RoundedTop\n"
      "  end\n"
      "end\n";
  // Created without an owner, so the pointer here frees the root, and the components inside it go
  // with it.
  std::unique_ptr<vcl::TComponent> root(vcl::CreateComponentFromText("Root", resource, nullptr));
  auto* bordered = dynamic_cast<TQuickBorderedControl*>(root.get());
  ASSERT_NE(bordered, nullptr);
  EXPECT_EQ(bordered->BorderStyle(), graphics::bsSingle);
  auto* title = dynamic_cast<TQuickLabel*>(root->FindComponent("Title"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->Alignment(), vcl::taCenter);
  EXPECT_EQ(title->Style(), QL_RoundedTop);
  // loNoClicks read from the text must reach the quick flags just as it does through SetOptions.
  EXPECT_FALSE(title->QuickFlags() & qfSolid);
  auto* back = dynamic_cast<TVectorGradient*>(root->FindComponent("Back"));
  ASSERT_NE(back, nullptr);
  EXPECT_FLOAT_EQ(back->XOffset(), 12.5f);
  EXPECT_FLOAT_EQ(back->Lightness(), 0.5f);
  // The text does not mention a radius.
  EXPECT_FLOAT_EQ(back->Radius(), 1.0f) << "creation defaults stay";
  const vcl::String written = vcl::WriteComponentText(root.get());
  std::unique_ptr<vcl::TComponent> again(vcl::CreateComponentFromText("Root", written, nullptr));
  // Compared with the first written text, not with the resource above, whose layout the writer
  // need not repeat.
  EXPECT_EQ(vcl::WriteComponentText(again.get()), written);
  // A property lost in both writings would pass the comparison above, so one is looked for by its
  // text.
  EXPECT_NE(written.find("Options = [loTransparent, loNoClicks]"), vcl::String::npos) << written;
}

}  // namespace
