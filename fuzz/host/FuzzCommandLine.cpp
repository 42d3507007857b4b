// The command line's texts for notes (--note), changes over time (--at) and settings
// (--set): any text is either refused with a reason or gives values that make sense.
// Input: one byte choosing the parser, then the text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/lib/Score.h"

namespace {

bool Seconds(double Value) { return std::isfinite(Value) && Value >= 0 && Value <= 3600; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1) return 0;
  const std::string_view text(reinterpret_cast<const char*>(Data + 1), Size - 1);
  std::string error;
  bool parsed = false;
  switch (Data[0] % 3) {
    case 0: {
      host::TNote note;
      parsed = host::ParseNote(text, note, error);
      if (parsed && (note.Key < 0 || note.Key > 127 || note.Velocity < 1 || note.Velocity > 127 ||
                     !Seconds(note.Start) || !Seconds(note.Length)))
        __builtin_trap();
      // A key's name names it again.
      int32_t again = -1;
      if (parsed && (!host::ParseKey(host::KeyName(note.Key), again) || again != note.Key)) __builtin_trap();
      break;
    }
    case 1: {
      host::TAutomation automation;
      parsed = host::ParseAutomation(text, automation, error);
      if (parsed && (!Seconds(automation.Time) || automation.Name.empty())) __builtin_trap();
      break;
    }
    default: {
      std::string name;
      int32_t value = 0;
      parsed = host::ParseSetting(text, name, value, error);
      if (parsed && name.empty()) __builtin_trap();
      break;
    }
  }
  if (!parsed && error.empty()) __builtin_trap();
  return 0;
}
