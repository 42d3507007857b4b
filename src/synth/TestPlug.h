#pragma once
// The Ternion plug-in object.
#include "plugin/VclKestrelPlug.h"

namespace synth {

using kp::HostObject;

extern const kp::PluginInfo PlugInfo;

class TTestPlug : public kp::TVclKestrelPlug {
 public:
  TTestPlug(int32_t Tag, HostObject* AHost);

  intptr_t KP_STDCALL HostCommand(int32_t ID, int32_t Index, intptr_t Value) override;
  int32_t KP_STDCALL HostEvent(int32_t ID, int32_t Value, int32_t Flags) override;
  void KP_STDCALL NameQuery(int32_t Section, int32_t Index, int32_t Value, char* Dest) override;
};

}  // namespace synth

KP_EXPORT kp::TKestrelPlug* KP_STDCALL CreatePlugInstance(kp::HostObject* Host, int32_t Tag);
