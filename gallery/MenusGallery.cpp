// Contact sheet of the quick popup menus: menus.png shows, at factors 1 and 2, a menu with
// section headers, separators, check and radio items, glyph icons, shortcuts, a disabled
// item and an open submenu, a menu of three columns (a bar break and a break) and one of
// three columns shown one at a time with the scroll bar. The
// menus run on the headless window system; the sheet is what their windows presented.
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "SheetText.h"
#include "graphics/DIBmp.h"
#include "os/Headless.h"
#include "os/Input.h"
#include "os/Module.h"
#include "plugin/Modules.h"
#include "tools/StagedStart.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"
#include "windows/QuickDispMetrics.h"
#include "windows/QuickPopup.h"

namespace {

using graphics::TDIB;
using vcl::String;
using vcl::TMenuItem;
using windows::TQuickMenuItem;
using windows::TQuickPopupMenu;

constexpr uint32_t kBack = 0xFF5D686E;

void Text(TDIB& D, double X, double Y, const std::string& S, double Size = 12, uint32_t Color = 0xFFFFFFFF) {
  SheetText(D, X, Y, S, Size, Color);
}

TMenuItem* Add(TQuickPopupMenu* Menu, TMenuItem* Parent, const char* Caption) {
  auto* item = new TQuickMenuItem(Menu);
  item->SetCaption(Caption);
  (Parent ? Parent : Menu->Items())->Add(item);
  return item;
}

void BuildRich(TQuickPopupMenu* M) {
  Add(M, nullptr, "-Oscillator");
  Add(M, nullptr, "&Reset")->ShortCut = vcl::TextToShortCut("Ctrl+R");
  Add(M, nullptr, "&Copy value")->ShortCut = vcl::TextToShortCut("Ctrl+C");
  TMenuItem* paste = Add(M, nullptr, "&Paste value");
  paste->ShortCut = vcl::TextToShortCut("Ctrl+V");
  paste->Enabled = false;
  Add(M, nullptr, "-");
  TMenuItem* snap = Add(M, nullptr, "&Snap to detents");
  snap->SetChecked(true);
  Add(M, nullptr, "&Fine steps")->AutoCheck = true;
  Add(M, nullptr, "-Wave shape");
  const char* shapes[] = {"S&ine", "&Triangle", "S&quare", "Sa&w"};
  const int32_t glyphs[] = {0xF063, 0xF064, 0xF065, 0xF410};
  for (int i = 0; i < 4; ++i) {
    TMenuItem* s = Add(M, nullptr, shapes[i]);
    s->SetRadioItem(true);
    s->ImageIndex = glyphs[i];
    if (i == 2) s->SetChecked(true);
  }
  Add(M, nullptr, "-");
  TMenuItem* link = Add(M, nullptr, "&Link to");
  for (const char* c : {"Osc &1 level", "Osc &2 level", "Osc &3 level"}) Add(M, link, c);
  link->Items(1)->Default = true;
  Add(M, nullptr, "&Edit events...");
}

void BuildColumns(TQuickPopupMenu* M) {
  Add(M, nullptr, "-Notes");
  const char* notes[] = {"C", "C#", "D", "D#", "E", "F", "G", "G#", "A", "A#", "B", "C'"};
  for (int i = 0; i < 12; ++i) {
    TMenuItem* n = Add(M, nullptr, notes[i]);
    windows::TQuickMenuItemFlags f{windows::qmfNormalCaption};
    static_cast<TQuickMenuItem*>(n)->Flags = f;
    if (i == 4) n->Break = vcl::mbBarBreak;
    if (i == 8) n->Break = vcl::mbBreak;
    if (i == 6) n->SetChecked(true);
  }
}

// Three columns of six in a window one column wide: the scroll bar reaches the others.
void BuildScrolled(TQuickPopupMenu* M) {
  M->Options.Include(windows::poSingleColumn);
  for (int i = 0; i < 18; ++i) {
    TMenuItem* n = Add(M, nullptr, ("Preset " + std::to_string(i + 1)).c_str());
    if (i > 0 && i % 6 == 0) n->Break = vcl::mbBarBreak;
  }
}

// Pops Menu up at (X, Y), lets Script run, then copies every window's pixels onto Sheet,
// moved by (DX, DY).
void Capture(TDIB& Sheet, TQuickPopupMenu* Menu, int X, int Y, int DX, int DY,
             const std::function<void(TQuickPopupMenu*)>& Script) {
  int turn = 0;
  vcl::Application->OnIdle = [&](vcl::TObject*, bool& Done) {
    Done = false;
    if (!TQuickPopupMenu::IsMenuOpen()) return;
    ++turn;
    if (turn == 2) Script(Menu);
    if (turn < 6) return;
    for (int i = 0; i < Menu->WindowCount(); ++i) {
      windows::TQuickPopupMenuWindow* w = Menu->Window(i);
      os::headless::TPixels px;
      if (!os::headless::Presented(w->Handle(), px)) continue;
      for (int y = 0; y < px.Height; ++y)
        for (int x = 0; x < px.Width; ++x) {
          const int sx = w->Left() + x - X + DX, sy = w->Top() + y - Y + DY;
          if (sx >= 0 && sy >= 0 && sx < Sheet.Width && sy < Sheet.Height)
            Sheet.FillRect({sx, sy, sx + 1, sy + 1}, px.At(x, y) | 0xFF000000u);
        }
    }
    TQuickPopupMenu::CloseOpenMenu();
  };
  Menu->Popup(X, Y);
  vcl::Application->OnIdle = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : ".";
  setenv("TERNION_DISPLAY", "headless", 1);
  StartWithStagedRegistry();
  os::headless::UseSteppedClock(true);
  windows::AnimationLevel = 0;  // the menus at rest: no slide, no hover fade
  TDIB sheet(1500, 900, 32, true);
  sheet.FillRect({0, 0, sheet.Width, sheet.Height}, kBack);
  for (int factor = 1; factor <= 2; ++factor) {
    windows::QuickMenuProp()->ApplyScale(static_cast<float>(factor));
    const int left = factor == 1 ? 16 : 520;
    Text(sheet, left, 24, "factor " + std::to_string(factor), 14);
    TQuickPopupMenu rich(nullptr);
    BuildRich(&rich);
    Capture(sheet, &rich, 200, 100, left, 40, [](TQuickPopupMenu* M) {
      // The submenu open, its default item current; the parent's item stays lit.
      windows::TQuickPopupMenuWindow* w = M->Window(0);
      for (int i = 0; i < w->ItemCount(); ++i)
        if (w->Item(i)->Count() > 0) M->Activate(w, i, true, 0);
    });
    TQuickPopupMenu columns(nullptr);
    BuildColumns(&columns);
    const int top = 600;
    Text(sheet, left, top - 8, "three columns: a bar break and a break", 12);
    Capture(sheet, &columns, 200, 100, left, top, [](TQuickPopupMenu* M) { M->KeyDown(os::VK_DOWN); });
    TQuickPopupMenu scrolled(nullptr);
    BuildScrolled(&scrolled);
    const int scrolledTop = factor == 1 ? 40 : 260;
    Text(sheet, 1040, scrolledTop - 8, "one column wide, scrolled to the last item", 12);
    Capture(sheet, &scrolled, 200, 100, 1040, scrolledTop, [](TQuickPopupMenu* M) { M->KeyDown(os::VK_END); });
  }
  sheet.SaveToFile(String(folder) + "/menus.png");
  kp::EndModules();
  return 0;
}
