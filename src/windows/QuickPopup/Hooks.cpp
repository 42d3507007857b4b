// How the toolkit's buttons and gesture handling reach the quick menus.
#include "controls/MyTransBtn.h"
#include "controls/QuickControls.h"
#include "windows/QuickPopup.h"
#include "windows/QuickPopup/Internal.h"

namespace windows {

namespace {

// A button's menu: aligned to the button, at least as wide when asked, its colours when asked.
bool ShowButtonMenu(const controls::TButtonPopupRequest& Request) {
  auto* menu = dynamic_cast<TQuickPopupMenu*>(Request.Menu);
  if (!menu) return false;
  vcl::TComponent holder(nullptr);
  vcl::TRef<TQuickPopupMenu> alive(&holder);
  alive = menu;
  vcl::TRef<controls::TCustomQuickBtn> button(&holder);
  button = Request.Button;
  const controls::TPopupAlign align = menu->PopupAlign;
  const bool track = menu->TrackLeft;
  const TQuickMenuWindowEvent hook = menu->OnOpenWindow;
  TQuickMenuProp* prop = QuickMenuProp();
  const int32_t minimum = prop ? prop->MinimumWidth : 0;
  menu->PopupAlign = Request.Align;
  menu->TrackLeft = Request.TrackLeft;
  if (prop && Request.MinWidth) prop->MinimumWidth = Request.MinWidth;
  if (Request.OwnColors) {
    menu->OnOpenWindow = [&button, hook](vcl::TObject* Sender, TQuickPopupMenuWindow* Window) {
      if (button.Get()) {
        const controls::TButtonPopupColors colors = controls::ButtonPopupColors(button.Get());
        TQuickMenuProp& p = Window->Prop();
        p.ItemText = colors.Text;
        p.Background = colors.Background;
        p.DeriveColors();
        if (colors.DisabledOpacity) p.DisabledOpacity = colors.DisabledOpacity;
      }
      if (hook) hook(Sender, Window);
    };
  }
  menu->PopupEx(Request.ScreenPos.X, Request.ScreenPos.Y, nullptr, Request.Button);
  if (prop == QuickMenuProp() && prop) prop->MinimumWidth = minimum;
  if (TQuickPopupMenu* m = alive.Get()) {
    m->PopupAlign = align;
    m->TrackLeft = track;
    m->OnOpenWindow = hook;
  }
  return true;
}

// Gestures go nowhere while a menu is open, unless clicks outside it go through.
controls::TGestureNotifyAnswer GestureCheck(vcl::TWinControl* Control) {
  if (!TQuickPopupMenu::IsMenuOpen() || dynamic_cast<TQuickPopupMenuWindow*>(Control)) return controls::gnPass;
  if (TQuickPopupMenu::CloseIfClickAnyOutside()) return controls::gnPass;
  return controls::gnBlock;
}

}  // namespace

void InstallMenuHooks(bool Install) {
  controls::QuickPopupShow = Install ? ShowButtonMenu : nullptr;
  controls::QuickPopupGestureCheck = Install ? GestureCheck : nullptr;
}

}  // namespace windows
