#pragma once
// Calls from the host that the plug-in refuses (a handle it does not own, an index or a
// value outside the contract) return early as before, and say so: one line on the debug
// output naming the call and the value. What fails inside a call stops at the boundary the
// same way: every slot of the object a host gets runs under one guard.
#include <cxxabi.h>

#include <cstdint>
#include <exception>

#include "plugin/KP_PlugClass.h"

namespace kp {

// Writes "<Call>: <What> <Value>", the value in decimal, a handle in hexadecimal.
void ReportRefused(const char* Call, const char* What, int64_t Value);
void ReportRefusedHandle(const char* Call, const char* What, uintptr_t Handle);
// Writes "<Call>: failed: <Why>"; never throws.
void ReportFailed(const char* Call, const char* Why) noexcept;

// Runs Body; when it throws, says so and answers Failure instead. Only a thread's
// cancellation goes on through.
template <class TResult, class TBody>
TResult Guarded(const char* Call, TResult Failure, TBody&& Body) {
  try {
    return Body();
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (const std::exception& Error) {
    ReportFailed(Call, Error.what());
  } catch (...) {
    ReportFailed(Call, "an exception of unknown type");
  }
  return Failure;
}

template <class TBody>
void Guarded(const char* Call, TBody&& Body) {
  Guarded(Call, 0, [&] {
    Body();
    return 0;
  });
}

// The object a host gets: each slot of TPlug runs under the guard and answers the
// contract's result for nothing done (0, or the value a parameter call was given). It
// adds no data, so the host sees TPlug's layout.
template <class TPlug>
class TGuardedSlots final : public TPlug {
 public:
  using TPlug::TPlug;

#define KP_GUARDED_SLOT(Name)               \
  void KP_STDCALL Name() override {         \
    Guarded(#Name, [&] { TPlug::Name(); }); \
  }
  KP_GUARDED_SLOT(FreePlugin)
  KP_GUARDED_SLOT(HostIdle)
  KP_GUARDED_SLOT(Slot14)
  KP_GUARDED_SLOT(Slot15)
  KP_GUARDED_SLOT(Slot16)
  KP_GUARDED_SLOT(Slot17)
  KP_GUARDED_SLOT(Slot18)
  KP_GUARDED_SLOT(Slot19)
#undef KP_GUARDED_SLOT

  intptr_t KP_STDCALL HostCommand(int32_t ID, int32_t Index, intptr_t Value) override {
    return Guarded("HostCommand", intptr_t{0}, [&] { return TPlug::HostCommand(ID, Index, Value); });
  }
  void KP_STDCALL StreamState(IStream* Stream, int32_t Save) override {
    Guarded("StreamState", [&] { TPlug::StreamState(Stream, Save); });
  }
  void KP_STDCALL NameQuery(int32_t Section, int32_t Index, int32_t Value, char* Dest) override {
    Guarded("NameQuery", [&] { TPlug::NameQuery(Section, Index, Value, Dest); });
  }
  int32_t KP_STDCALL HostEvent(int32_t ID, int32_t Value, int32_t Flags) override {
    return Guarded("HostEvent", int32_t{0}, [&] { return TPlug::HostEvent(ID, Value, Flags); });
  }
  int32_t KP_STDCALL ParamAccess(int32_t Index, int32_t Value, int32_t Flags) override {
    return Guarded("ParamAccess", Value, [&] { return TPlug::ParamAccess(Index, Value, Flags); });
  }
  void KP_STDCALL RenderEffect(const StereoFrame* Source, StereoFrame* Dest, int32_t Length) override {
    Guarded("RenderEffect", [&] { TPlug::RenderEffect(Source, Dest, Length); });
  }
  void KP_STDCALL RenderGenerator(StereoFrame* Buffer, int32_t Length) override {
    Guarded("RenderGenerator", [&] { TPlug::RenderGenerator(Buffer, Length); });
  }
  intptr_t KP_STDCALL StartVoice(VoiceParams* Record, int32_t VoiceTag) override {
    return Guarded("StartVoice", intptr_t{0}, [&] { return TPlug::StartVoice(Record, VoiceTag); });
  }
  void KP_STDCALL ReleaseVoice(intptr_t Handle) override {
    Guarded("ReleaseVoice", [&] { TPlug::ReleaseVoice(Handle); });
  }
  void KP_STDCALL KillVoice(intptr_t Handle) override {
    Guarded("KillVoice", [&] { TPlug::KillVoice(Handle); });
  }
  int32_t KP_STDCALL VoiceEvent(intptr_t Handle, int32_t ID, int32_t Value, int32_t Flags) override {
    return Guarded("VoiceEvent", int32_t{0}, [&] { return TPlug::VoiceEvent(Handle, ID, Value, Flags); });
  }
  int32_t KP_STDCALL RenderVoice(intptr_t Handle, StereoFrame* Buffer, int32_t* Length) override {
    return Guarded("RenderVoice", int32_t{0}, [&] { return TPlug::RenderVoice(Handle, Buffer, Length); });
  }
};

}  // namespace kp

// Returns (with the value given after the first four, if any) unless Condition holds.
#define KP_REFUSE_UNLESS(Condition, Call, What, Value, ...)         \
  do {                                                              \
    if (!(Condition)) {                                             \
      ::kp::ReportRefused(Call, What, static_cast<int64_t>(Value)); \
      return __VA_ARGS__;                                           \
    }                                                               \
  } while (0)

#define KP_REFUSE_HANDLE_UNLESS(Condition, Call, What, Handle, ...)          \
  do {                                                                       \
    if (!(Condition)) {                                                      \
      ::kp::ReportRefusedHandle(Call, What, static_cast<uintptr_t>(Handle)); \
      return __VA_ARGS__;                                                    \
    }                                                                        \
  } while (0)
