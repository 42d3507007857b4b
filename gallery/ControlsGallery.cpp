// A contact sheet of the toolkit's controls as a form shows them: controls.png, a dark
// panel with the light-spot gradient behind labels of every background style, alignment
// and look, at 1x and at 2x (the same panel scaled as a high-density display would).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "controls/CommonQuickControls.h"
#include "os/Headless.h"
#include "os/Module.h"
#include "os/Window.h"
#include "plugin/Modules.h"
#include "tools/StagedStart.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

namespace {

using namespace controls;

constexpr uint32_t kPanel = 0xFF1C2026;

// The root that the labels and gradient are painted over. It fills its whole area with an opaque
// colour, and paints nothing when the canvas has no bitmap behind it.
class TPanel : public TQuickCustomControl {
 public:
  using TQuickCustomControl::TQuickCustomControl;
  void Paint() override {
    if (graphics::TDIB* dib = Canvas()->DIB) dib->FillRect(vcl::Rect(0, 0, Width(), Height()), kPanel);
  }
};

// The panel owns the label, so callers may drop the returned pointer. Color is a TColor, with blue
// in the high byte: 0x00806040 is red 40, green 60, blue 80.
TQuickLabel* AddLabel(TPanel* Panel, const char* Caption, int32_t X, int32_t Y, int32_t W, int32_t H,
                      TQuickLabelOptions Options, vcl::TAlignment Alignment = vcl::taLeftJustify,
                      TQuickLabelStyle Style = QL_Square, vcl::TColor Color = 0x00403830, float Height = 13) {
  auto* label = new TQuickLabel(Panel);
  label->SetParent(Panel);
  label->SetOptions(Options);
  label->SetBounds(X, Y, W, H);
  label->QuickFont()->SetName("OpenSans-Regular");
  label->QuickFont()->SetHeight(Height);
  label->QuickFont()->SetColor(0x00E8E4E0);
  label->SetColor(Color);
  label->SetStyle(Style);
  label->SetAlignment(Alignment);
  label->SetCaption(Caption);
  return label;
}

void Populate(TPanel* Panel) {
  // Created before the labels so that it lies beneath them; added later, it would cover them. It
  // takes the panel's size at this moment, so the panel's bounds must already be set.
  auto* gradient = new TVectorGradient(Panel);
  gradient->SetParent(Panel);
  gradient->SetBounds(0, 0, Panel->Width(), Panel->Height());
  gradient->SetYOffset(-30);
  // Shared by the style samples; the + below forms the union of two option sets.
  const TQuickLabelOptions centred{loVCenter, loNoClicks};
  AddLabel(Panel, "TERNION", 20, 14, 200, 30, {loAutoSize, loTransparent}, vcl::taLeftJustify, QL_Square, 0, 22);
  AddLabel(Panel, "QL_Square", 20, 60, 130, 24, centred + TQuickLabelOptions{loHCenter});
  AddLabel(Panel, "QL_Rounded", 170, 60, 130, 24, centred + TQuickLabelOptions{loHCenter}, vcl::taCenter, QL_Rounded,
           0x00806040);
  AddLabel(Panel, "QL_RoundedTop", 320, 60, 140, 24, centred + TQuickLabelOptions{loHCenter}, vcl::taCenter,
           QL_RoundedTop, 0x00405080);
  AddLabel(Panel, "QL_RoundedBottom", 20, 100, 130, 24, centred + TQuickLabelOptions{loHCenter}, vcl::taCenter,
           QL_RoundedBottom, 0x00306030);
  AddLabel(Panel, "QL_RoundedSubtle", 170, 100, 130, 24, centred + TQuickLabelOptions{loHCenter}, vcl::taCenter,
           QL_RoundedSubtle, 0x00505050);
  AddLabel(Panel, "Engraved (disabled look)", 320, 100, 140, 24, {loVCenter, loShowDisabled, loEndEllipsis},
           vcl::taLeftJustify, QL_Rounded, 0x00909090);
  AddLabel(Panel, "left", 20, 150, 130, 20, {loVCenter, loTransparent});
  AddLabel(Panel, "centre", 170, 150, 130, 20, {loVCenter, loTransparent}, vcl::taCenter);
  AddLabel(Panel, "right", 320, 150, 140, 20, {loVCenter, loTransparent}, vcl::taRightJustify);
  AddLabel(Panel, "A caption too long for its label ends in an ellipsis", 20, 190, 200, 20,
           {loVCenter, loEndEllipsis, loTransparent});
  AddLabel(Panel, "Words wrap onto a second line when the label asks for it", 250, 180, 210, 40,
           {loWordWrap, loTransparent});
}

// The panel's window pixels.
std::vector<uint32_t> Render(TPanel* Panel) {
  // The order matters: the window must exist before messages can reach it, and its painting must
  // be finished by UpdateWindow before the pixels are read.
  Panel->HandleNeeded();
  vcl::Application->ProcessMessages();
  os::UpdateWindow(Panel->Handle());
  // Row by row without padding: 480 * 230 = 110400 pixels at 1x, four times that at 2x.
  std::vector<uint32_t> pixels(static_cast<size_t>(Panel->Width() * Panel->Height()));
  os::ReadWindowPixels(Panel->Handle(), pixels.data(), Panel->Width(), Panel->Height());
  return pixels;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gallery_controls OUTPUT_FOLDER\n");
    return 2;
  }
  // Set before the modules start and before any window is made, replacing a value already in the
  // environment, so the run needs no real display.
  setenv("TERNION_DISPLAY", "headless", 1);
  StartWithStagedRegistry();
  os::headless::SetScreen(os::headless::DefaultScreen());
  {
    const int32_t w = 480, h = 230;
    // Room for both panels side by side: 480 + 10 + 960 = 1450 wide, and 460 high for the doubled
    // one.
    graphics::TDIB sheet(w * 3 + 10, h * 2, 32, true);
    sheet.FillRect(sheet.ImageRect(), 0xFF101214);
    for (int32_t scale = 1; scale <= 2; ++scale) {
      // A new panel for each scale, since ScaleBy changes the controls in place. It has no owner,
      // so the unique_ptr frees it, and its children with it, at the end of the pass.
      auto panel = std::make_unique<TPanel>(nullptr);
      panel->SetQuickFlags(panel->QuickFlags() | qfPaintRoot | qfBuffered);
      panel->SetBounds(0, 0, w, h);
      Populate(panel.get());
      // Scaling follows Populate so that it reaches the children as well; controls added
      // afterwards would keep their 1x sizes.
      if (scale > 1) panel->ScaleBy(scale, 1);
      const std::vector<uint32_t> pixels = Render(panel.get());
      const int32_t left = scale == 1 ? 0 : w + 10;
      // The limits on both axes keep the copy inside the sheet even if the panel's size differs
      // from the one planned. The index uses the panel's width after scaling, which is the row
      // length Render used.
      for (int32_t y = 0; y < panel->Height() && y < sheet.Height; ++y)
        for (int32_t x = 0; x < panel->Width() && left + x < sheet.Width; ++x)
          sheet.SetPixel(left + x, y, pixels[static_cast<size_t>(y * panel->Width() + x)]);
    }
    sheet.SaveToFile(vcl::String(argv[1]) + "/controls.png");
  }
  // The block above has closed, so the panels and the sheet are already destroyed when the modules
  // end.
  kp::EndModules();
  return 0;
}
