#include "plugin/Modules.h"

#include "controls/CommonQuickControls.h"
#include "controls/QuickCursors.h"
#include "editor/SynthForm.h"
#include "editor/SynthRes.h"
#include "graphics/DIBmp.h"
#include "graphics/QuickFont.h"
#include "platform/DSP_IPP.h"
#include "plugin/VclKestrelPlug.h"
#include "windows/QuickDispMetrics.h"
#include "windows/QuickPopup.h"
#include "windows/QuickTimers.h"
#include "windows/TouchTools.h"
#include "windows/WPControl.h"
#include "vcl/Forms.h"

namespace kp {

namespace {

struct TModule {
  void (*Start)();
  void (*End)();
};

// Later modules depend on earlier ones; ends run in reverse.
const TModule ModuleTable[] = {
    {platform::StartSignalLibrary, platform::UnloadSignalLibrary},
    {vcl::StartApplication, vcl::EndApplication},
    {graphics::StartDIBmp, graphics::EndDIBmp},
    {graphics::StartQuickFonts, graphics::EndQuickFonts},
    // The popup menus start the display metrics.
    {windows::StartQuickPopup, windows::EndQuickPopup},
    {controls::StartQuickCursors, controls::EndQuickCursors},
    {windows::StartQuickTimers, windows::EndQuickTimers},
    {controls::StartSelectors, controls::EndSelectors},
    {windows::StartTouchTools, windows::EndTouchTools},
    {windows::StartWPControl, windows::EndWPControl},
    {StartPlugWrapper, EndPlugWrapper},
    // The first plug-in makes the editor's menu module; the unload frees it.
    {editor::StartSynthEditor, editor::FreeSynthRes},
};

bool Started = false;

}  // namespace

void StartModules() {
  if (Started) return;
  // Set before the loop, so a nested call made by a starting module returns at once instead of
  // running the table again.
  Started = true;
  for (const TModule& module : ModuleTable) module.Start();
}

void EndModules() {
  if (!Started) return;
  Started = false;
  // The signal library, first in the table, is thus freed last.
  for (auto it = std::rbegin(ModuleTable); it != std::rend(ModuleTable); ++it) it->End();
}

}  // namespace kp
