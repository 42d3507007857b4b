// The custom wave the host hands over: any floats (NaN, infinities, huge and subnormal
// values) as its 16384 samples, for any oscillator shapes and pitches, with and without
// supersampling. Rendering never reads or writes out of bounds nor converts a value it
// cannot hold.
// Input: three shape bytes, a byte of flags (bit 0: supersampling, bit 1: AM), a pitch
// byte, then the wave's floats (repeated to fill the wave).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/lib/Host.h"
#include "plugin/Modules.h"
#include "synth/TestPlug.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  constexpr size_t Head = 5, WaveLength = 16384;
  if (Size < Head + sizeof(float)) return 0;
  static const bool started = (kp::StartModules(), true);
  (void)started;
  static host::THost h;  // its tables take a while to build
  static synth::TTestPlug* plug = [] {
    auto* p = new synth::TTestPlug(1, &h);
    p->HostCommand(kp::pcSetSampleRate, 0, 44100);
    return p;
  }();
  h.ClearCalls();
  static std::vector<float> wave(WaveLength);
  const size_t floats = (Size - Head) / sizeof(float);
  for (size_t i = 0; i < WaveLength; ++i)
    std::memcpy(&wave[i], Data + Head + (i % floats) * sizeof(float), sizeof(float));
  plug->HostCommand(kp::pcSetCustomWave, 0, reinterpret_cast<intptr_t>(wave.data()));
  for (int32_t o = 0; o < synth::NumOscs; ++o)
    plug->ParamAccess(synth::ParamOf(o, synth::prShape), Data[o] % 8, kp::pfStore);
  plug->HostCommand(kp::pcSetQuality, 0, (Data[3] & 1) ? kp::qfSupersampling : 0);
  plug->SetAM((Data[3] & 2) != 0);
  plug->ParamAccess(synth::ParamOf(0, synth::prCoarse), Data[4] % 49 - 24, kp::pfStore);

  auto params = host::NewVoiceParams(static_cast<float>(Data[4]) * 40 - 5000);
  const intptr_t voice = plug->StartVoice(params.get(), 1);
  kp::StereoFrame frames[256];
  int32_t length = 256;
  plug->RenderVoice(voice, frames, &length);
  plug->KillVoice(voice);
  // The next input's wave is another: none may point at this one meanwhile.
  plug->HostCommand(kp::pcSetCustomWave, 0, 0);
  return 0;
}
