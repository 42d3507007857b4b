#include "vcl/Forms.h"

namespace vcl {

TApplication* Application = nullptr;

HWND TApplication::MainFormHandle() const {
  HWND handle = 0;
  if (OnGetMainFormHandle) OnGetMainFormHandle(handle);
  return handle;
}

void TApplication::SetHint(const String& Value) {
  if (FHint == Value) return;
  FHint = Value;
  if (OnHint) OnHint(this);
}

bool TApplication::DoIdle() {
  bool done = true;
  if (OnIdle) OnIdle(this, done);
  return done;
}

String GetShortHint(const String& Hint) {
  const size_t bar = Hint.find('|');
  return bar == String::npos ? Hint : Hint.substr(0, bar);
}

String GetLongHint(const String& Hint) {
  const size_t bar = Hint.find('|');
  return bar == String::npos ? Hint : Hint.substr(bar + 1);
}

void StartApplication() {
  if (!Application) Application = new TApplication();
}

void EndApplication() {
  delete Application;
  Application = nullptr;
}

}  // namespace vcl
