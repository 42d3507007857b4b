/*
 * Keeps the one menu module and answers its events. The control is found through the menu's
 * PopupComponent, and the plug-in through the form that owns that control. Opening the menu has
 * the plug-in add its entries, and picking one is dispatched back to that same plug-in.
 * MakeSynthRes must come before an editor form is built.
 */
#include "editor/SynthRes.h"

#include "controls/CommonQuickControls.h"
#include "editor/SynthForm.h"
#include "synth/TestPlug.h"

namespace editor {

namespace {

TSynthResModule* Module = nullptr;

// The entries the host adds come after "&Reset" and the separator.
constexpr int32_t DesignedItems = 2;

// The plug-in whose editor holds the control a menu opened on.
synth::TTestPlug* PlugOf(const vcl::TComponent* Control) {
  // Relies on the form being the control's direct owner; with another owner the result is null and
  // the callers leave the plug-in alone.
  const auto* form = Control ? dynamic_cast<const TSynthEditorForm*>(Control->Owner()) : nullptr;
  return form ? form->Plug : nullptr;
}

}  // namespace

const vcl::TClassInfo& TSynthResModule::StaticClass() {
  using C = TSynthResModule;
  static const vcl::TClassInfo info = vcl::TClassBuilder<C>("TSynthResModule", &TDataModule::StaticClass())
                                          .Method("WheelMenuPopup", &C::WheelMenuPopup)
                                          .Method("ResetMenuClick", &C::ResetMenuClick)
                                          .Method("EditEventsMenuClick", &C::EditEventsMenuClick)
                                          .Done();
  return info;
}

TSynthResModule::TSynthResModule(vcl::TComponent* AOwner) : TDataModule(AOwner) {}

windows::TQuickPopupMenu* TSynthResModule::WheelMenu() const {
  return dynamic_cast<windows::TQuickPopupMenu*>(FindComponent("WheelMenu"));
}

void TSynthResModule::WheelMenuPopup(vcl::TObject*) {
  windows::TQuickPopupMenu* menu = WheelMenu();
  vcl::TComponent* control = menu ? menu->PopupComponent.Get() : nullptr;
  if (!control) return;
  menu->Items()->Tag = control->Tag;
  if (synth::TTestPlug* plug = PlugOf(control))
    plug->BuildParamMenu(menu->Items(), static_cast<int32_t>(control->Tag),
                         vcl::TNotifyEvent(this, &TSynthResModule::EditEventsMenuClick), DesignedItems);
}

void TSynthResModule::ResetMenuClick(vcl::TObject*) {
  windows::TQuickPopupMenu* menu = WheelMenu();
  if (auto* selector = dynamic_cast<controls::TCustomSelector*>(menu ? menu->PopupComponent.Get() : nullptr))
    selector->ResetToDefault();
}

void TSynthResModule::EditEventsMenuClick(vcl::TObject* Sender) {
  const auto* item = dynamic_cast<const vcl::TMenuItem*>(Sender);
  const vcl::TMenuItem* parent = item ? item->Parent() : nullptr;
  // The way back runs from the picked item through its parent to the menu, whose PopupComponent is
  // the control it was opened on.
  const auto* menu = parent ? dynamic_cast<const vcl::TPopupMenu*>(parent->GetParentMenu()) : nullptr;
  const vcl::TComponent* control = menu ? menu->PopupComponent.Get() : nullptr;
  // A plug-in found here implies a non-null control, which the read of its Tag below depends on.
  // The item's own Tag tells which entry was picked.
  if (synth::TTestPlug* plug = PlugOf(control))
    plug->HostDispatch(kp::hcParamMenuPick, static_cast<int32_t>(control->Tag), item->Tag);
}

TSynthResModule* SynthRes() { return Module; }

void MakeSynthRes() {
  if (!Module) Module = vcl::Construct<TSynthResModule>(nullptr);
}

void FreeSynthRes() {
  TSynthResModule* module = Module;
  // Cleared before the module is destroyed, so SynthRes gives null meanwhile and a later
  // MakeSynthRes builds a new one.
  Module = nullptr;
  vcl::Free(module);
}

namespace {
const bool Registered = (vcl::RegisterClasses({&TSynthResModule::StaticClass()}), true);
}  // namespace

}  // namespace editor
