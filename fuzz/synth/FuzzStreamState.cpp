// Any bytes as a saved state, restored into a plug-in with its editor (on the headless
// screen), so the editor's side of a restore runs too: restoring never reads or writes out
// of bounds, every value lands within its parameter's range and its control shows it, a
// full current-format state of values within range comes back byte for byte, and the
// sound stays finite and within full scale.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "editor/SynthForm.h"
#include "host/lib/Host.h"
#include "os/Headless.h"
#include "plugin/Modules.h"
#include "synth/TestPlug.h"

namespace {

struct TFixture {
  TFixture() {
    kp::StartModules();
    if (!os::headless::SetScreen(os::headless::DefaultScreen())) __builtin_trap();
    Plug = new synth::TTestPlug(1, &Host);
    if (!editor::FormOf(Plug)) __builtin_trap();
    Plug->HostCommand(kp::pcSetSampleRate, 0, 44100);
    host::TMemoryStream out;
    Plug->StreamState(&out, 1);
    Initial = out.Data;
  }
  host::THost Host;  // its tables take a while to build
  synth::TTestPlug* Plug = nullptr;
  std::vector<uint8_t> Initial;
};

bool InRange(const uint8_t* State) {
  for (int32_t p = 0; p < synth::NumParams; ++p) {
    int32_t v = 0;
    std::memcpy(&v, State + 4 + 4 * p, 4);
    if (v < synth::ParamTable[p].Min || v > synth::ParamTable[p].Max) return false;
  }
  for (int f = 0; f < 4; ++f)
    if (State[88 + f] > 1) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TFixture fixture;
  synth::TTestPlug* plug = fixture.Plug;
  // Each input starts from the state after construction: short streams keep what was there.
  host::TMemoryStream reset;
  reset.Data = fixture.Initial;
  plug->StreamState(&reset, 0);
  fixture.Host.ClearCalls();

  host::TMemoryStream in;
  in.Data.assign(data, data + size);
  plug->StreamState(&in, 0);

  host::TMemoryStream out;
  plug->StreamState(&out, 1);
  if (out.Data.size() != 92 || !InRange(out.Data.data())) __builtin_trap();
  for (int32_t p = 0; p < synth::NumParams; ++p)
    if (editor::FormOf(plug)->ParamControl(p)->Value() != plug->Params[p].load()) __builtin_trap();
  int32_t version = 0;
  std::memcpy(&version, data, size >= 4 ? 4 : 0);
  if (size >= 92 && version >= 12 && InRange(data) && std::memcmp(out.Data.data() + 4, data + 4, 88) != 0)
    __builtin_trap();

  auto params = host::NewVoiceParams(0);
  const intptr_t voice = plug->StartVoice(params.get(), 1);
  kp::StereoFrame frames[64];
  int32_t length = 64;
  plug->RenderVoice(voice, frames, &length);
  // Levels within range keep a voice near full scale; an escaped value is far beyond.
  for (const kp::StereoFrame& f : frames)
    if (!std::isfinite(f.L) || !std::isfinite(f.R) || std::fabs(f.L) > 4 || std::fabs(f.R) > 4) __builtin_trap();
  plug->KillVoice(voice);
  return 0;
}
