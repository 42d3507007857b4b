// Any bytes: the MIDI reader either rejects them with a reason or gives notes that
// make sense.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "host/lib/MidiFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  host::TMidiFile midi;
  std::string error;
  if (!host::ReadMidiFile(data, size, midi, error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  double last = 0;
  for (const host::TNote& note : midi.Notes) {
    if (note.Key < 0 || note.Key > 127 || note.Velocity < 1 || note.Velocity > 127) __builtin_trap();
    if (!std::isfinite(note.Start) || !std::isfinite(note.Length) || note.Start < 0 || note.Length < 0)
      __builtin_trap();
    if (note.Start < last) __builtin_trap();  // in start order
    last = note.Start;
  }
  return 0;
}
