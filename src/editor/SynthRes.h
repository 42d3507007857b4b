#pragma once
// The knob context menu: one per process, shared by every instance and every editor. It
// offers "&Reset" and, below it, the entries the host supplies for the parameter of the
// control it opens on; a host entry picked goes back to the instance that owns the control.
#include "vcl/Classes.h"
#include "windows/QuickPopup.h"

namespace editor {

class TSynthResModule : public vcl::TDataModule {
  VCL_DECLARE_CLASS

 public:
  explicit TSynthResModule(vcl::TComponent* AOwner);

  // Handlers the form resource names.
  void WheelMenuPopup(vcl::TObject* Sender);
  void ResetMenuClick(vcl::TObject* Sender);
  void EditEventsMenuClick(vcl::TObject* Sender);

  windows::TQuickPopupMenu* WheelMenu() const;
};

// The process's module, or null before the first plug-in made it.
TSynthResModule* SynthRes();
// Made by the first plug-in (before its editor, whose controls name the menu); freed when
// the library is unloaded.
void MakeSynthRes();
void FreeSynthRes();

}  // namespace editor
