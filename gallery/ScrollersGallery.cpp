// Contact sheet of the scroll bar: scrollers.png shows horizontal and vertical bars in every
// track style (with the knob and arrow style that suits it, and the popup menu's own set-up)
// at rest, hovered, dragged, at both ends, in overshoot and disabled, at factors 1 and 2.
#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "SheetText.h"
#include "graphics/DIBmp.h"
#include "os/Module.h"
#include "plugin/Modules.h"
#include "tools/StagedStart.h"
#include "vcl/SysUtils.h"
#include "windows/QuickDispMetrics.h"
#include "windows/QuickScroller.h"

namespace {

using namespace windows;
using graphics::TDIB;

constexpr uint32_t kSheetBack = 0xFF3A4146;
// The same colour as kSheetBack in VCL byte order, red lowest, so the panel behind a bar matches
// the sheet around it.
constexpr vcl::TColor kPanelColor = 0x0046413A;

void Text(TDIB& D, double X, double Y, const std::string& S, double Size = 11, uint32_t Color = 0xFFE0E0E0) {
  SheetText(D, X, Y, S, Size, Color);
}

struct TLook {
  const char* Name;
  TQuickScrollerStyle Style;
  graphics::TBtnFrameStyle Buttons;
  vcl::TColor Color;
  TNumBarOptions Options;
};

// The menu's own bar first, then every track style.
const TLook Looks[] = {
    {"menu: ssSimpleOpaque + FS_VectorTransparent",
     ssSimpleOpaque,
     graphics::FS_VectorTransparent,
     0x00302B26,
     {nbInteger, nbElastic, nbAutoElastic, nbSlideKnob}},
    {"ssDefault + FS_GolFlat2", ssDefault, graphics::FS_GolFlat2, vcl::clSilver, {nbSlideKnob}},
    {"ssSimple + FS_Sober", ssSimple, graphics::FS_Sober, 0x00504840, {nbSlideKnob}},
    {"ssSimpleOpaque + FS_SoberFlat", ssSimpleOpaque, graphics::FS_SoberFlat, 0x00504840, {nbSlideKnob}},
    {"ssSimpleTransparent + FS_VectorTransparent",
     ssSimpleTransparent,
     graphics::FS_VectorTransparent,
     0x00504840,
     {nbSlideKnob}},
    {"ssSober + FS_SoberLight", ssSober, graphics::FS_SoberLight, 0x00504840, {nbSlideKnob}},
    {"ssSoberOpaque + FS_Sober", ssSoberOpaque, graphics::FS_Sober, 0x00383430, {nbSlideKnob}},
    {"ssArrowEnds + FS_Sober", ssArrowEnds, graphics::FS_Sober, 0x00504840, {nbSlideKnob}},
    {"ssRoundedEnds + FS_SoberFlat", ssRoundedEnds, graphics::FS_SoberFlat, 0x00504840, {nbSlideKnob}},
};

// A column of the sheet. Apply puts a finished bar into the state and runs last in Place, since
// some entries read MoveMin or MoveMax, which need the range to be set.
struct TState {
  const char* Name;
  std::function<void(TQuickScroller*)> Apply;
};

// The loops in main count to seven, so adding or removing a state means changing them and the
// group width too.
const TState States[] = {
    {"rest", [](TQuickScroller* B) { B->SetPositionEx(30, 0); }},
    {"hovered",
     [](TQuickScroller* B) {
       B->SetPositionEx(30, 0);
       // No real pointer is involved: the enter message is sent straight to the bar, then to one
       // arrow, so both show as hovered.
       B->Perform(vcl::CM_MOUSEENTER, 0, 0);
       // Arrow may return null, so it is tested before use.
       if (B->Arrow(1)) B->Arrow(1)->Perform(vcl::CM_MOUSEENTER, 0, 0);
     }},
    {"dragged",
     [](TQuickScroller* B) {
       B->SetPositionEx(55, 0);
       B->Perform(vcl::CM_MOUSEENTER, 0, 0);
       // Holds the knob down directly, without a mouse press or capture.
       B->Knob()->SetDownProp(true);
     }},
    {"at start", [](TQuickScroller* B) { B->SetPositionEx(B->MoveMin(), 0); }},
    {"at end", [](TQuickScroller* B) { B->SetPositionEx(B->MoveMax(), 0); }},
    {"overshoot (knob at the end)", [](TQuickScroller* B) { B->SetPositionEx(B->MoveMax() + 200, 0); }},
    {"disabled", [](TQuickScroller* B) { B->SetEnabled(false); }},
};

// Paints one bar of Look in State at (X, Y) of the sheet.
void Place(TDIB& Sheet, int X, int Y, int Factor, bool Vertical, const TLook& Look, const TState& State) {
  // Declared before panel so that it is destroyed after it; the panel is handed its address.
  TDispMetrics metrics;
  metrics.SetPPI(96 * Factor, 96 * Factor);
  controls::TQuickCustomControl panel(nullptr);
  panel.SetQuickFlags(panel.QuickFlags() | controls::qfPaintRoot);
  panel.SetColor(kPanelColor);
  panel.SetBounds(0, 0, 600, 600);
  controls::AssignMetrics(&panel, &metrics);
  // Not deleted here: the panel is its owner and frees it when Place returns.
  auto* bar = new TQuickScroller(&panel);
  bar->SetParent(&panel);
  bar->SetOrientation(Vertical ? trVertical : trHorizontal);
  // Sizes at factor 1. ChangeScale below enlarges them, so at factor 2 the bar is 300 by 34, the
  // size the spacing in main counts on.
  bar->SetBounds(0, 0, Vertical ? 17 : 150, Vertical ? 150 : 17);
  bar->SetColor(Look.Color);
  bar->QuickFont()->SetColor(0x00F0D8B0);
  bar->SetStyle(Look.Style);
  bar->SetBtnStyle(Look.Buttons);
  bar->SetOptions(Look.Options);
  // The menu's rule: a knob of a quarter of the track.
  bar->OnSetKnobWidth = [bar](vcl::TObject*, int32_t& K) { K = std::max(K, bar->TrackLength() / 4 + 2); };
  bar->SetRange(100, 0);
  panel.HandleNeeded();
  if (Factor != 1) bar->ChangeScale(Factor, 1);
  State.Apply(bar);
  controls::PaintTo(bar, &Sheet, X, Y);
  // Keeps a clip left over from painting this bar from cutting the captions and bars drawn next.
  Sheet.ResetClipRect();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : ".";
  // Set before the start-up call so that it is in place when the modules start; the last argument
  // replaces a value already in the environment.
  setenv("TERNION_DISPLAY", "headless", 1);
  StartWithStagedRegistry();
  if (!graphics::VectorFactory) std::fprintf(stderr, "gallery: the signal library's vector engine is missing\n");
  AnimationLevel = 0;  // effects at their ends

  constexpr int kWidth = 2380, kHeight = 1560;
  TDIB sheet(kWidth, kHeight, 32, true);
  sheet.FillRect({0, 0, kWidth, kHeight}, kSheetBack);
  int y = 24;
  for (int factor = 1; factor <= 2; ++factor) {
    Text(sheet, 12, y, factor == 1 ? "Horizontal, factor 1" : "Horizontal, factor 2", 13, 0xFFFFFFFF);
    y += 8;
    // The length of a bar plus a gap of 14: 164 at factor 1 and 314 at factor 2.
    const int step = 150 * factor + 14;
    for (int s = 0; s < 7; ++s) Text(sheet, 290 + s * step, y + 6, States[s].Name, 10, 0xFFC8D0D4);
    y += 12;
    for (const TLook& look : Looks) {
      Text(sheet, 12, y + 11 * factor, look.Name, 10);
      for (int s = 0; s < 7; ++s) Place(sheet, 290 + s * step, y, factor, false, look, States[s]);
      y += 17 * factor + 8;
    }
    y += 16;
  }
  // Vertical bars: a group of the seven states per look.
  for (int factor = 1; factor <= 2; ++factor) {
    Text(sheet, 12, y, factor == 1 ? "Vertical, factor 1" : "Vertical, factor 2", 13, 0xFFFFFFFF);
    y += 10;
    // Seven bars with a gap of 8 each, then 30 between groups: 205 pixels at factor 1, 324 at
    // factor 2.
    const int group = 7 * (17 * factor + 8) + 30;
    // With 12 pixels kept free on both sides, 2356 / 205 gives 11 groups to a row, and 2356 / 324
    // gives 7.
    const int perRow = (kWidth - 24) / group;
    int column = 0;
    for (const TLook& look : Looks) {
      const int x = 12 + column * group;
      // Cut to 24 characters at factor 1, where the groups are narrower; substr returns a shorter
      // name whole.
      Text(sheet, x, y + 10, std::string(look.Name).substr(0, factor == 1 ? 24 : 60), 9);
      // These bars carry no state captions; they stand in the order of the horizontal columns.
      for (int s = 0; s < 7; ++s) Place(sheet, x + s * (17 * factor + 8), y + 16, factor, true, look, States[s]);
      if (++column == perRow) {
        column = 0;
        // The height of a bar plus 34: 16 above it for the name and 18 below.
        y += 150 * factor + 34;
      }
    }
    // Closes a row left partly filled; a full one has already moved y. At factor 1 the nine looks
    // never fill a row of 11, so this is the only step down. At factor 2 seven looks wrap and the
    // other two are closed here.
    if (column) y += 150 * factor + 34;
  }

  TDIB out(kWidth, y, 32, true);
  sheet.CopyTo(&out, 0, 0, {0, 0, kWidth, y});
  out.SaveToFile(vcl::String(folder) + "/scrollers.png");
  kp::EndModules();
  return 0;
}
