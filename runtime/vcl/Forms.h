#pragma once
// The application object: what a plug-in living in a foreign process needs of it.
#include <functional>

#include "os/WinTypes.h"
#include "vcl/Classes.h"

namespace vcl {

using os::HWND;

using TGetHandleEvent = std::function<void(HWND& Handle)>;
using TIdleEvent = std::function<void(TObject* Sender, bool& Done)>;

class TApplication : public TComponent {
 public:
  TApplication() : TComponent(nullptr) {}

  HWND Handle = 0;
  bool MainFormOnTaskBar = false;
  // When off, the application does not look for the control under the mouse on
  // idle; the plug-in tracks hints itself.
  bool IdleHintSearch = true;
  TComponent* HintControl = nullptr;  // the control whose hint is shown

  TGetHandleEvent OnGetMainFormHandle;
  TNotifyEvent OnHint;
  TIdleEvent OnIdle;

  // The main form's window: whatever OnGetMainFormHandle answers, else 0.
  HWND MainFormHandle() const;
  const String& Hint() const { return FHint; }
  // A changed hint raises OnHint.
  void SetHint(const String& Value);

  // Runs the idle event once; Done tells whether the application may wait.
  bool DoIdle();

 private:
  String FHint;
};

// The parts of a hint "short|long"; without "|" both are the whole text.
String GetShortHint(const String& Hint);
String GetLongHint(const String& Hint);

// Created by StartApplication, freed by EndApplication (the framework's module start and end).
extern TApplication* Application;
void StartApplication();
void EndApplication();

}  // namespace vcl
