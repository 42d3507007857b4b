#pragma once
// The host-visible plug-in object: its slot table comes first, then the four
// fields the host reads directly and the reserved bytes behind them.
#include <cstdint>

#include "plugin/KP_Def.h"

namespace kp {

constexpr int PlugSlotCount = 20;
constexpr int PlugHeaderSize = 148;  // on i386: the bytes the host sees before subclass fields

// Slots 1..19 are abstract: calling one that the concrete plug-in does not
// implement raises the abstract-method error. There is no virtual destructor here,
// so the slot table starts with FreePlugin.
class TKestrelPlug {
 public:
  virtual void KP_STDCALL FreePlugin() = 0;
  virtual intptr_t KP_STDCALL HostCommand(int32_t ID, int32_t Index, intptr_t Value);
  virtual void KP_STDCALL HostIdle();
  virtual void KP_STDCALL StreamState(IStream* Stream, int32_t Save);
  virtual void KP_STDCALL NameQuery(int32_t Section, int32_t Index, int32_t Value, char* Dest);
  virtual int32_t KP_STDCALL HostEvent(int32_t ID, int32_t Value, int32_t Flags);
  virtual int32_t KP_STDCALL ParamAccess(int32_t Index, int32_t Value, int32_t Flags);
  virtual void KP_STDCALL RenderEffect(const StereoFrame* Source, StereoFrame* Dest, int32_t Length);
  virtual void KP_STDCALL RenderGenerator(StereoFrame* Buffer, int32_t Length);
  virtual intptr_t KP_STDCALL StartVoice(VoiceParams* Params, int32_t VoiceTag);
  virtual void KP_STDCALL ReleaseVoice(intptr_t Handle);
  virtual void KP_STDCALL KillVoice(intptr_t Handle);
  virtual int32_t KP_STDCALL VoiceEvent(intptr_t Handle, int32_t ID, int32_t Value, int32_t Flags);
  virtual int32_t KP_STDCALL RenderVoice(intptr_t Handle, StereoFrame* Buffer, int32_t* Length);
  virtual void KP_STDCALL Slot14();
  virtual void KP_STDCALL Slot15();
  virtual void KP_STDCALL Slot16();
  virtual void KP_STDCALL Slot17();
  virtual void KP_STDCALL Slot18();
  virtual void KP_STDCALL Slot19();

  int32_t HostTag = 0;
  const PluginInfo* Info = nullptr;
  HWND EditorHandle = 0;
  uint8_t Reserved[PlugHeaderSize - 16] = {};

 protected:
  TKestrelPlug() = default;
  ~TKestrelPlug() = default;
  TKestrelPlug(const TKestrelPlug&) = delete;
  TKestrelPlug& operator=(const TKestrelPlug&) = delete;
};

}  // namespace kp
