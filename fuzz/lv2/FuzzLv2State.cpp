// The LV2 wrapper's restore and its control ports: any bytes as the saved state, any
// floats (NaN, infinities, huge values) in the ports, then a chord. A restore the wrapper
// takes plays finite sound within what its voices can add up to; one it refuses changes
// nothing.
// Input: one byte selecting which ports take the input's floats (bit 0: the parameters,
// bit 1: the wrapper's own controls), the floats, then the state's bytes.
#include <lv2/state/state.h>

#include <cmath>

#include "Lv2Fuzz.h"

namespace {

struct TBlob {
  const uint8_t* Bytes;
  size_t Size;
  uint32_t Type;
};

const void* Retrieve(LV2_State_Handle Handle, uint32_t, size_t* Size, uint32_t* Type, uint32_t* Flags) {
  const auto* blob = static_cast<const TBlob*>(Handle);
  *Size = blob->Size, *Type = blob->Type, *Flags = LV2_STATE_IS_POD;
  return blob->Size ? blob->Bytes : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1) return 0;
  static lv2fuzz::TInstance instance;
  static const auto* state =
      static_cast<const LV2_State_Interface*>(lv2fuzz::Descriptor()->extension_data(LV2_STATE__interface));
  if (!state) std::abort();
  instance.Reset();
  const uint8_t which = Data[0];
  ++Data, --Size;
  for (uint32_t p = lv2fuzz::FirstControlPort; p < lv2fuzz::PortCount && Size >= sizeof(float); ++p) {
    const bool param = p < lv2host::FirstExtraPort;
    if (!((which & 1) && param) && !((which & 2) && !param)) continue;
    std::memcpy(&instance.Controls[p], Data, sizeof(float));
    Data += sizeof(float), Size -= sizeof(float);
  }
  TBlob blob{Data, Size, instance.Map(LV2_ATOM__Chunk)};
  state->restore(instance.Handle, Retrieve, &blob, 0, nullptr);

  struct {
    LV2_Atom_Event Event;
    uint8_t Midi[8];
  } chord[3]{};
  for (int n = 0; n < 3; ++n) {
    chord[n].Event.body = {3, instance.Map(LV2_MIDI__MidiEvent)};
    const uint8_t on[3] = {0x90, static_cast<uint8_t>(60 + 4 * n), 127};
    std::memcpy(chord[n].Midi, on, 3);
  }
  instance.Run(256, reinterpret_cast<const uint8_t*>(chord), sizeof chord);
  instance.Run(256, nullptr, 0);
  // Three voices at full velocity, each oscillator's level at most 1, the level port at
  // most its top: far below this unless a value escaped its range.
  for (uint32_t i = 0; i < 256; ++i)
    if (!std::isfinite(instance.Left[i]) || !std::isfinite(instance.Right[i]) || std::fabs(instance.Left[i]) > 64 ||
        std::fabs(instance.Right[i]) > 64)
      __builtin_trap();
  return 0;
}
