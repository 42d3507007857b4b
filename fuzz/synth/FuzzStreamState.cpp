// Any bytes as a saved state: restoring them never reads or writes out of bounds, a
// full current-format state comes back byte for byte, and the sound stays finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/lib/Host.h"
#include "plugin/Modules.h"
#include "synth/TestPlug.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (kp::StartModules(), true);
  (void)started;
  static host::THost h;  // its tables take a while to build
  h.ClearCalls();
  auto* plug = new synth::TTestPlug(1, &h);
  plug->HostCommand(kp::pcSetSampleRate, 0, 44100);
  host::TMemoryStream in;
  in.Data.assign(data, data + size);
  plug->StreamState(&in, 0);

  host::TMemoryStream out;
  plug->StreamState(&out, 1);
  if (out.Data.size() != 92) __builtin_trap();
  int32_t version = 0;
  std::memcpy(&version, data, size >= 4 ? 4 : 0);
  if (size >= 92 && version >= 12 && std::memcmp(out.Data.data() + 4, data + 4, 88) != 0) __builtin_trap();

  auto params = host::NewVoiceParams(0);
  const intptr_t voice = plug->StartVoice(params.get(), 1);
  kp::StereoFrame frames[64];
  int32_t length = 64;
  plug->RenderVoice(voice, frames, &length);
  for (const kp::StereoFrame& f : frames)
    if (!std::isfinite(f.L) || !std::isfinite(f.R)) __builtin_trap();
  plug->KillVoice(voice);
  plug->FreePlugin();
  return 0;
}
