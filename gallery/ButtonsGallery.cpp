// Contact sheet of the buttons and check boxes: buttons.png shows, on the editor's background
// at factors 1 and 2, the editor's oscillator tabs, invert buttons and AM check box in their
// states (up, hovered, mid-effect, down, disabled), the check styles off and on, and frame
// styles with captions, a popup arrow and a glyph strip.
#include <cairo.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "SheetText.h"
#include "controls/MyTransBtn.h"
#include "graphics/DIBmp.h"
#include "os/Module.h"
#include "plugin/Modules.h"
#include "tools/StagedStart.h"
#include "vcl/SysUtils.h"
#include "windows/QuickDispMetrics.h"

namespace {

using namespace controls;
using graphics::TDIB;
using vcl::String;

// This is opaque ARGB, while the next line holds the same colour as a TColor with red and blue
// swapped: 5D 68 6E here, 6E 68 5D there. Change both together, or the panels behind the buttons
// will show as patches on the sheet.
constexpr uint32_t kEditorBack = 0xFF5D686E;
constexpr vcl::TColor kEditorColor = 0x006E685D;
constexpr vcl::TColor kCaption = 0x008E887D, kTabFace = 0x003E382D, kLime = 0x0058E7B1;

void Text(TDIB& D, double X, double Y, const std::string& S, double Size = 11, uint32_t Color = 0xFFE0E0E0) {
  SheetText(D, X, Y, S, Size, Color);
}

void CondLight(graphics::TQuickFont* F, float Height, float Weight, float Italic, double XSpacing, vcl::TColor Color) {
  F->SetName("OpenSans-CondLight");
  F->SetHeight(Height);
  F->SetAspect(1);
  F->SetWeight(Weight);
  F->SetItalic(Italic);
  F->SetSharpness(1);
  F->SetXSpacing(XSpacing);
  F->SetColor(static_cast<int32_t>(Color));
}

void GlyphFont(graphics::TQuickFont* F, vcl::TColor Color) {
  F->SetName("LmfGlyphsEx.lmffont");
  F->SetHeight(32);
  F->SetAspect(1);
  F->SetSharpness(1);
  F->SetFontFlags(0x20);
  F->SetFilter(graphics::QFF_Sharper);
  F->SetHinting(graphics::QFH_Internal);
  F->SetColor(static_cast<int32_t>(Color));
}

// The editor's oscillator tab (N1, or N2 with tbShowPressed).
TQuickBtn* Tab(vcl::TWinControl* Parent, const char* Caption, bool Pressed) {
  // The parent is also the owner here, as in the other makers. Place deletes the button before its
  // panel goes, so a maker must return a heap object and keep no pointer to it.
  auto* b = new TQuickBtn(Parent);
  b->SetParent(Parent);
  b->SetBounds(0, 0, 36, 52);
  b->SetStyle(graphics::FS_SoberPlain);
  TTransBtnOptions o{tbBorder, tbTransparent, tbTextCenterUpper};
  if (Pressed) o.Include(tbShowPressed);
  b->SetOptions(o);
  b->SetColor(kTabFace);
  b->SetSolid(false);
  b->SetSpacing(0);
  b->SetTopRightCorner(graphics::BC_Arrow_Out_H);
  b->SetBottomRightCorner(graphics::BC_Arrow_Out_H);
  b->SetCaption(Caption);
  CondLight(b->QuickFont(), 32, 0.2f, 0.5f, 0.2, kCaption);
  return b;
}

TQuickBtn* Invert(vcl::TWinControl* Parent) {
  auto* b = new TQuickBtn(Parent);
  b->SetParent(Parent);
  b->SetBounds(0, 0, 34, 34);
  b->SetStyle(graphics::FS_SoberOutlineSwitch);
  b->SetOptions({tbDirectClick, tbHasDownGlyph, tbTransparent, tbTextCenterGlyph});
  b->SetColor(kLime);
  b->SetAllCorners(graphics::BC_Rounded_Full);
  b->SetFXType(FX_Blend);
  b->SetFXWhen(FX_OnOver);
  b->SetSpacing(0);
  b->SetCaption("\xEF\x82\x92");  // U+F092
  GlyphFont(b->QuickFont(), kCaption);
  return b;
}

TVectorCheckBox* AMBox(vcl::TWinControl* Parent) {
  auto* b = new TVectorCheckBox(Parent);
  b->SetParent(Parent);
  b->SetBounds(0, 0, 88, 31);
  b->SetOptions({tbDirectClick, tbHasDownGlyph, tbTransparent, tbTextCenterUpper});
  b->SetFXType(FX_Blend);
  b->SetParentColor(true);
  b->SetCheckSize(17);
  b->SetCheckOffColor(0x00434039);
  b->SetCaption("AM OSC 3");
  CondLight(b->QuickFont(), 14, 0.5f, 0, 0.5, kCaption);
  return b;
}

TQuickBtn* Plain(vcl::TWinControl* Parent, TBtnFrameStyle Style, const char* Caption, vcl::TColor Color,
                 TTransBtnOptions Options = {tbTransparent}) {
  auto* b = new TQuickBtn(Parent);
  b->SetParent(Parent);
  b->SetBounds(0, 0, 84, 26);
  b->SetStyle(Style);
  b->SetOptions(Options);
  b->SetColor(Color);
  b->SetAllCorners(graphics::BC_Rounded_Medium);
  b->SetFXType(FX_Blend);
  b->SetCaption(Caption);
  CondLight(b->QuickFont(), 15, 0.5f, 0, 0.3, 0x00D8D2C7);
  return b;
}

// A named way to bring a freshly made button into one visual state. Apply runs once, after the
// button has been given its options, caption and scale.
struct TState {
  const char* Name;
  std::function<void(TCustomQuickBtn*)> Apply;
};

// Rows pick states by index (0 up, 1 hovered, 2 mid-FX, 3 down, 4 down+hover, 5 disabled). Add new
// ones at the end, since inserting one shifts the meaning of every index list in main.
const TState States[] = {
    {"up", [](TCustomQuickBtn*) {}},
    {"hovered", [](TCustomQuickBtn* B) { B->Perform(vcl::CM_MOUSEENTER, 0, 0); }},
    {"mid-FX",
     [](TCustomQuickBtn* B) {
       B->SetDownNow(true);
       // Set after the down state, so that half of the full amount is the last value written
       // before painting.
       B->SetFXAmount(FXFull / 2);
     }},
    {"down", [](TCustomQuickBtn* B) { B->SetDownNow(true); }},
    {"down+hover",
     [](TCustomQuickBtn* B) {
       B->SetDownNow(true);
       B->Perform(vcl::CM_MOUSEENTER, 0, 0);
     }},
    {"disabled", [](TCustomQuickBtn* B) { B->SetEnabled(false); }},
};

class TSheet {
 public:
  // The fill comes first because a new bitmap has no defined pixels, and the gaps between buttons
  // are never painted otherwise.
  TSheet(int W, int H) : Surface(W, H, 32, true) { Surface.FillRect({0, 0, W, H}, kEditorBack); }
  TDIB Surface;
};

// Paints a button made by Make, in State, at (X, Y) of the sheet at Factor; returns its width.
int Place(TSheet& Sheet, int X, int Y, int Factor, const std::function<TCustomQuickBtn*(vcl::TWinControl*)>& Make,
          const TState& State) {
  // Declared before the panel, which is given a pointer to it: locals are destroyed in reverse
  // order, so the metrics outlive the panel.
  windows::TDispMetrics metrics;
  // 96 PPI stands for factor 1, so factor 2 gives 192.
  metrics.SetPPI(96 * Factor, 96 * Factor);
  TQuickCustomControl panel(nullptr);
  panel.SetColor(kEditorColor);
  panel.SetBounds(0, 0, 400, 200);
  AssignMetrics(&panel, &metrics);
  TCustomQuickBtn* b = Make(&panel);
  // Makers set bounds and font heights in factor 1 units, so scaling has to follow Make. A 36 by
  // 52 tab is then laid out by the rows as 72 by 104 at factor 2.
  if (Factor != 1) b->ChangeScale(Factor, 1);
  State.Apply(b);
  PaintTo(b, &Sheet.Surface, X, Y);
  // The sheet is shared by all the buttons and labels, so no clip rectangle may carry over from
  // this button to the next drawing.
  Sheet.Surface.ResetClipRect();
  // Read before the delete. It is the width after scaling; the rows in main ignore it and advance
  // by fixed steps.
  const int w = b->Width();
  delete b;
  return w;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : ".";
  StartWithStagedRegistry();
  // Only a warning: the sheet is still drawn and saved without the factory.
  if (!graphics::VectorFactory) std::fprintf(stderr, "gallery: the signal library's vector engine is missing\n");
  windows::AnimationLevel = 0;  // states are shown at their ends unless set

  TSheet sheet(1700, 1400);
  // The running top of the next row. Each section moves it on, and its final value becomes the
  // height of the saved picture.
  int y = 24;
  const auto heading = [&](const char* T) {
    Text(sheet.Surface, 12, y, T, 13, 0xFFFFFFFF);
    y += 12;
  };
  // Draws one button in the chosen states, factor 1 from x = 12 and factor 2 from x = 652. Step is
  // the distance between states at factor 1 and doubles with the factor: six invert buttons at 72
  // end before 444 on the left and before 1516 on the right, within the 1700 wide sheet.
  const auto stateRow = [&](const char* Title, const std::function<TCustomQuickBtn*(vcl::TWinControl*)>& Make,
                            int Height, int Step, std::initializer_list<int> Which) {
    heading(Title);
    for (int factor = 1; factor <= 2; ++factor) {
      int x = 12 + (factor - 1) * 640;
      for (int i : Which) {
        Text(sheet.Surface, x, y + 10, States[i].Name, 10, 0xFFC8D0D4);
        Place(sheet, x, y + 16, factor, Make, States[i]);
        x += Step * factor;
      }
    }
    // Both factors share the row, so the taller one sets its height. For tabs 52 high this is 16 +
    // 104 + 18 = 138, where the 16 holds the state names.
    y += 16 + Height * 2 + 18;
  };
  stateRow("Oscillator tabs (FS_SoberPlain, arrow-out right corners, no hit; N2 with tbShowPressed)",
           [](vcl::TWinControl* P) { return Tab(P, "1", false); }, 52, 56, {0, 3, 5});
  stateRow("Oscillator tab N2", [](vcl::TWinControl* P) { return Tab(P, "2", true); }, 52, 56, {0, 3});
  stateRow("Invert buttons (FS_SoberOutlineSwitch, glyph caption, FX_Blend on hover)",
           [](vcl::TWinControl* P) { return Invert(P); }, 34, 72, {0, 1, 2, 3, 4, 5});
  stateRow("AM check box (TVectorCheckBox, round LED)", [](vcl::TWinControl* P) { return AMBox(P); }, 31, 100,
           {0, 2, 3, 5});

  heading("Check styles, off and on");
  for (int factor = 1; factor <= 2; ++factor) {
    int x = 12 + (factor - 1) * 740;
    // Walks the enumeration by number, so a style added between these two appears without further
    // change. Each takes 2 * 22 + 8 = 52 pixels at factor 1 and 104 at factor 2.
    for (int style = VCS_RoundLed; style <= VCS_RoundLed3; ++style) {
      for (int on = 0; on < 2; ++on) {
        Place(
            sheet, x, y + 4, factor,
            [&](vcl::TWinControl* P) {
              TVectorCheckBox* b = AMBox(P);
              // Replaces the bounds, caption and check size that AMBox has just set, leaving the
              // check mark without text. The captures by reference are fine because Place calls
              // the maker before it returns.
              b->SetBounds(0, 0, 40, 26);
              b->SetCaption("");
              b->SetCheckSize(16);
              b->SetCheckStyle(static_cast<TVectorCheckBoxCheckStyle>(style));
              return b;
            },
            States[on ? 3 : 0]);
        x += 22 * factor;
      }
      x += 8 * factor;
    }
  }
  y += 4 + 26 * 2 + 18;

  struct TStyleRow {
    const char* Name;
    TBtnFrameStyle Style;
    vcl::TColor Color;
    TTransBtnOptions Options;
  };
  const TStyleRow rows[] = {
      {"FS_Sober", graphics::FS_Sober, 0x004A443A, {tbTransparent}},
      {"FS_SoberFlat", graphics::FS_SoberFlat, 0x004A443A, {tbTransparent}},
      {"FS_SoberOutline", graphics::FS_SoberOutline, kLime, {tbTransparent}},
      {"FS_SoberOutlineColor", graphics::FS_SoberOutlineColor, 0x0030A8FF, {tbTransparent}},
      {"FS_Pad", graphics::FS_Pad, 0x0030A8FF, {tbTransparent}},
      {"FS_ColorBtn", graphics::FS_ColorBtn, 0x004A443A, {tbTransparent, tbShowPressed}},
      {"FS_Sober + arrow", graphics::FS_Sober, 0x004A443A, {tbTransparent, tbDownArrow}},
      {"FS_Gol3D (classic)", graphics::FS_Gol3D, 0x00A0A0A0, {}},
  };
  heading("Frame styles with captions: up, mid-FX, down, disabled");
  for (const TStyleRow& r : rows) {
    Text(sheet.Surface, 12, y + 18, r.Name, 11);
    for (int factor = 1; factor <= 2; ++factor) {
      // The first 170 pixels are left for the style's name. Four buttons at a step of 94 end by
      // 546, before the factor 2 group starts at 730.
      int x = 170 + (factor - 1) * 560;
      for (int i : {0, 2, 3, 5}) {
        Place(
            sheet, x, y, factor,
            [&](vcl::TWinControl* P) {
              TQuickBtn* b = Plain(P, r.Style, "Preset", r.Color, r.Options);
              // This style has a light face, so the pale caption colour from Plain is replaced by
              // a dark one.
              if (r.Style == graphics::FS_Gol3D) b->QuickFont()->SetColor(0x00202020);
              return b;
            },
            States[i]);
        x += 94 * factor;
      }
    }
    // Each style takes 60 pixels: 52 for the factor 2 button of height 26, and 8 between rows.
    y += 26 * 2 + 8;
  }

  heading("Glyph strip buttons (normal / down / disabled cells): FS_Bitmap, then FS_VectorTransparent loaded");
  graphics::TDIBmp strip(72, 24, 32, true);
  strip.FillRect({0, 0, 72, 24}, 0);  // a new bitmap holds no defined pixels
  // One colour per cell, in the order normal, down, disabled, so the picture shows which cell a
  // state chose.
  const uint32_t cells[3] = {0xFF8E887D, 0xFFB1E758, 0xFF4A4A4A};
  for (int i = 0; i < 3; ++i) {
    // Each 24 pixel cell gets a 16 pixel square with a 6 pixel dark centre, and stays transparent
    // around it. For cell 1 the square spans x 28 to 44 and the centre 33 to 39.
    strip.FillRect({i * 24 + 4, 4, i * 24 + 20, 20}, cells[i]);
    strip.FillRect({i * 24 + 9, 9, i * 24 + 15, 15}, 0xFF202020);
  }
  // Divides the 72 pixel strip into three cells of 24.
  strip.ILCount = 3;
  int x = 12;
  for (const TBtnFrameStyle style : {graphics::FS_Bitmap, graphics::FS_VectorTransparent}) {
    for (int i : {0, 3, 5}) {
      Place(
          sheet, x, y + 4, 1,
          [&](vcl::TWinControl* P) {
            auto* b = new TQuickBtn(P);
            b->SetParent(P);
            b->SetStyle(style);
            b->SetOptions({tbHasDownGlyph, tbHasDisabledGlyph, tbAutoSize, tbTransparent});
            b->SetGlyph(&strip);
            // As a form resource leaves it: a frameless button shrinks to its glyph.
            if (style != graphics::FS_Bitmap) b->Loaded();
            return b;
          },
          States[i]);
      x += 40;
    }
    // An extra gap between the styles: the first group stands at 12, 52 and 92, the second starts
    // at 172.
    x += 40;
  }
  y += 40;

  // Crops the sheet to the rows used. With the present rows y ends at 1176, which leaves 224 of
  // the 1400 spare; rows beyond that need a taller sheet above.
  TDIB out(1700, y, 32, true);
  sheet.Surface.CopyTo(&out, 0, 0, {0, 0, 1700, y});
  out.SaveToFile(String(folder) + "/buttons.png");
  kp::EndModules();
  return 0;
}
