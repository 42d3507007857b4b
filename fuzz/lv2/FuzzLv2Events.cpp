// The LV2 wrapper's reading of what a host hands its run(): the events of the MIDI atom
// sequence (frames, sizes, types, MIDI bytes of any kind) and the messages they carry.
// Input: one byte for the block length (and the MIDI channel port: omni, 1 or 2), then the
// sequence's events as the host lays them.
#include "Lv2Fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1) return 0;
  static lv2fuzz::TInstance instance;
  instance.Reset();
  instance.Controls[lv2host::ExtraPort(lv2host::xBendRange)] = 24;
  instance.Controls[lv2host::ExtraPort(lv2host::xChannel)] = static_cast<float>(Data[0] % 3);
  const uint32_t frames = 1 + Data[0] * 4u;
  instance.Run(frames, Data + 1, Size - 1);
  // Then a block without events, so what the first one started renders on.
  instance.Run(frames, nullptr, 0);
  return 0;
}
