#include "synth/TestPlug.h"

#include <cstring>

namespace synth {

using namespace kp;

const PluginInfo PlugInfo = {
    1,           // Version
    "Ternion",   // LongName
    "Ternion",   // ShortName
    0x0060041D,  // Flags
    21,          // NumParams
    {},
};

namespace {

// Reference pitch 523.2511306 Hz times 2^32.
constexpr double PitchFactorNumerator = 2247346493527.1659;

const char* const NoteParamShortNames[] = {"Note cutoff frequency", "Note resonance"};
const char* const NoteParamLongNames[] = {"Note filter cutoff frequency", "Note filter resonance (Q)"};

}  // namespace

TTestPlug::TTestPlug(int32_t Tag, HostObject* AHost) : TVclKestrelPlug(Tag, AHost) {
  Info = &PlugInfo;
  HostDispatch(hcFinishCreate, 0, FinishCreateValue);
}

intptr_t KP_STDCALL TTestPlug::HostCommand(int32_t ID, int32_t Index, intptr_t Value) {
  const intptr_t common = TVclKestrelPlug::HostCommand(ID, Index, Value);
  if (common != 0) return common;
  switch (ID) {
    case pcSetSampleRate:
      if (Value <= 0) return 0;  // no meaningful pitch factor; keep the current one
      SampleRateHolder->SampleRate = static_cast<int32_t>(Value);
      PitchFactor.store(static_cast<float>(PitchFactorNumerator / static_cast<double>(Value)),
                        std::memory_order_relaxed);
      return 0;
    case pcCommand7:
      return Command7Result;
    case pcCommand33:
      return Index == 0 ? Command33Result : 0;
    default:
      return 0;
  }
}

int32_t KP_STDCALL TTestPlug::HostEvent(int32_t, int32_t, int32_t) { return 0; }

void KP_STDCALL TTestPlug::NameQuery(int32_t Section, int32_t Index, int32_t, char* Dest) {
  const char* const* names = Section == nsNoteParamShort ? NoteParamShortNames
                             : Section == nsNoteParamLong ? NoteParamLongNames
                                                          : nullptr;
  if (names && (Index == 0 || Index == 1)) std::strcpy(Dest, names[Index]);
}

}  // namespace synth

KP_EXPORT kp::TKestrelPlug* KP_STDCALL CreatePlugInstance(kp::HostObject* Host, int32_t Tag) {
  return new synth::TTestPlug(Tag, Host);
}
