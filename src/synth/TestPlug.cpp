#include "synth/TestPlug.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

#include "controls/QuickHints.h"
#include "os/Debug.h"
#include "platform/DSP_IPP.h"
#include "plugin/Boundary.h"

namespace synth {

using namespace kp;

const PluginInfo PlugInfo = {
    1,           // Version
    "Ternion",   // LongName
    "Ternion",   // ShortName
    0x0060041D,  // Flags
    NumParams,   // NumParams
    {},
};

namespace {

constexpr auto Relaxed = std::memory_order_relaxed;

// Reference pitch 523.2511306 Hz times 2^32.
constexpr double PitchFactorNumerator = 2247346493527.1659;
constexpr float PanScale = 0.015625f;
constexpr float MixScale = 128.0f;
constexpr int32_t MixOsc2Param = ParamOf(1, prMix);
constexpr int32_t MixOsc3Param = ParamOf(2, prMix);
// The AM target by the AM flag: oscillator 3 modulates when the flag is set.
constexpr int32_t AMTargets[2] = {NoAMTarget, 2};

constexpr int32_t ParamBytes = 4 * NumParams;
constexpr int32_t FlagBytes = 4;
// Versions 10 and 11 stored 20 parameters and then the four flag bytes.
constexpr int32_t ShortParamBytes = ParamBytes - 4;
constexpr int32_t FlagsVersion = 11;
constexpr int32_t ShortVersion = 10;
// The unversioned format: the first value and ten more, for these parameters.
constexpr int32_t OldFormatParams[] = {1, 2, 3, 6, 8, 9, 10, 13, 15, 16, 17};
constexpr int32_t OldFormatCount = static_cast<int32_t>(std::size(OldFormatParams));

const char* const NoteParamShortNames[] = {"Note cutoff frequency", "Note resonance"};
const char* const NoteParamLongNames[] = {"Note filter cutoff frequency", "Note filter resonance (Q)"};

// Least significant byte first whatever the processor's byte order, so -2 is stored as FE FF FF
// FF.
void PutInt32(uint8_t* At, int32_t Value) {
  const auto v = static_cast<uint32_t>(Value);
  for (int i = 0; i < 4; ++i) At[i] = static_cast<uint8_t>(v >> (8 * i));
}

int32_t GetInt32(const uint8_t* At) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(At[i]) << (8 * i);
  return static_cast<int32_t>(v);
}

void ClearBytes(uint8_t* At, int32_t Count) {
  if (platform::ippsZero_8u) {
    platform::ippsZero_8u(At, Count);
  } else {
    std::memset(At, 0, static_cast<size_t>(Count));
  }
}

// 32-bit wrap-around arithmetic for values that may come from a stored state.
int32_t WrapMul(int32_t a, int32_t b) {
  // Multiplying as unsigned wraps modulo 2^32, where signed overflow would be undefined behaviour.
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t WrapShl(int32_t a, int32_t n) { return static_cast<int32_t>(static_cast<uint32_t>(a) << n); }

}  // namespace

// ---- construction ----

TTestPlug::TTestPlug(int32_t Tag, HostObject* AHost) : TVclKestrelPlug(Tag, AHost) {
  Info = &PlugInfo;
  // The editor comes before ReapplyParams, which updates its controls while it rebuilds gains,
  // waves and pitch from the initial zeros; the host is told last, when those values are in place.
  MakeEditor();
  ReapplyParams();
  HostDispatch(hcFinishCreate, 0, FinishCreateValue);
}

TEditorLink EditorLink;

// A plug-in whose editor cannot be made still plays: the host gets its object, and the
// debug output says why there is no editor.
void TTestPlug::MakeEditor() {
  if (!EditorLink.Make) return;
  try {
    Editor = EditorLink.Make(*this);
  } catch (const std::exception& Error) {
    os::OutputDebugStringA((std::string("Ternion: no editor: ") + Error.what()).c_str());
  }
}

// Voices the host did not kill go with the plug-in.
TTestPlug::~TTestPlug() {
  for (int32_t i = 0; i < Voices.Count; ++i) delete Voices[i];
}

// ---- commands ----

intptr_t KP_STDCALL TTestPlug::HostCommand(int32_t ID, int32_t Index, intptr_t Value) {
  const intptr_t common = TVclKestrelPlug::HostCommand(ID, Index, Value);
  if (common != 0) return common;
  switch (ID) {
    case pcShowEditor:
      if (IPlugEditor* view = View()) EditorHandle = view->ShowIn(EditorParent());
      return 0;
    case pcSetQuality:
      SupersamplingFlag.store((Value & qfSupersampling) != 0, Relaxed);
      Changed();
      return 0;
    case pcSetSampleRate:
      // No meaningful pitch factor: the current one stays.
      KP_REFUSE_UNLESS(Value > 0, "HostCommand(SetSampleRate)", "sample rate", Value, 0);
      SampleRateHolder->SampleRate = static_cast<int32_t>(Value);
      PitchFactor.store(static_cast<float>(PitchFactorNumerator / static_cast<double>(Value)), Relaxed);
      return 0;
    case pcCommand7: return Command7Result;
    case pcSetCustomWave:
      CustomWave.store(reinterpret_cast<const float*>(Value), Relaxed);
      for (int32_t o = 0; o < NumOscs; ++o) {
        const int32_t p = ParamOf(o, prShape);
        ParamAccess(p, Params[p].load(Relaxed), pfStore);
      }
      return 0;
    case pcCommand33: return Index == 0 ? Command33Result : 0;
    default: return 0;
  }
}

int32_t KP_STDCALL TTestPlug::HostEvent(int32_t, int32_t, int32_t) { return 0; }

void KP_STDCALL TTestPlug::NameQuery(int32_t Section, int32_t Index, int32_t, char* Dest) {
  KP_REFUSE_UNLESS(Index >= 0, "NameQuery", "index", Index);
  if (Section == nsParamName) {
    KP_REFUSE_UNLESS(Index < NumParams, "NameQuery", "parameter index", Index);
    std::strcpy(Dest, ParamTable[Index].Hint);
    return;
  }
  const char* const* names = Section == nsNoteParamShort  ? NoteParamShortNames
                             : Section == nsNoteParamLong ? NoteParamLongNames
                                                          : nullptr;
  if (names && Index < 2) std::strcpy(Dest, names[Index]);
}

// ---- parameters ----

int32_t KP_STDCALL TTestPlug::ParamAccess(int32_t Index, int32_t Value, int32_t Flags) {
  if (Index < 0 || Index >= NumParams) return Value;
  if (Flags & pfNormalized) Value = MapNormalized(Value, ParamRange(Index));
  if (Flags & pfStore) {
    Params[Index].store(Value, Relaxed);
  } else if (Flags & pfFetch) {
    Value = Params[Index].load(Relaxed);
  }
  const bool hint = (Flags & pfShowHint) != 0;
  const String prefix = hint ? controls::PlainHintName(ParamTable[Index].Hint) + ": " : String();

  if (Index == RandomnessParam) {
    Randomness.store(WrapShl(Value, RandomnessShift), Relaxed);
    if (hint) ShowPercent(Value, 64, prefix);
  } else {
    const int32_t o = OscOfParam(Index);
    TOscRecord& osc = Osc[o];
    switch (const TParamRole role = RoleOfParam(Index)) {
      case prMix:
        RecomputeLevels();
        if (hint) ShowPercent(Value, MixScale, prefix);
        break;
      case prPan:
        RecomputeGains(o);
        if (hint) ShowPan(Value, prefix);
        break;
      case prShape: ApplyShape(o, Value); break;
      case prCoarse:
      case prFine:
        osc.Cents.store(
            WrapAdd(WrapMul(Params[ParamOf(o, prCoarse)].load(Relaxed), 100), Params[ParamOf(o, prFine)].load(Relaxed)),
            Relaxed);
        if (hint) ShowWithUnit(Value, role - prCoarse, prefix);
        break;
      case prPhase:
        osc.PhaseOffset.store(WrapMul(Value, PhaseOffsetUnit), Relaxed);
        if (hint) ShowPercent(Value, 64, prefix);
        break;
      case prDetune:
        osc.Detune.store(Value, Relaxed);
        if (hint) ShowWithUnit(Value, kp::uCent, prefix);
        break;
    }
  }
  RecomputeStereoFlag();
  Changed();
  if (Flags & pfUpdateControl)
    if (IPlugEditor* view = View()) view->UpdateControl(Index, Value);
  return Value;
}

// The editor's control of the parameter holds its range; the table holds the same for
// the time before the editor exists.
TParamRange TTestPlug::ParamRange(int32_t Index) const {
  if (const IPlugEditor* view = View())
    if (const std::optional<TParamRange> range = view->ControlRange(Index)) return *range;
  return {ParamTable[Index].Min, ParamTable[Index].Max};
}

// Without AM the three levels add up to 1: oscillator 3 takes its mix level, oscillator 2
// its share of the rest, oscillator 1 the remainder. With AM oscillators 1 and 2 share 1
// and oscillator 3's level is its modulation depth.
void TTestPlug::RecomputeLevels() {
  // Mix 3 at 32 gives m3 = 0.25 and base = 0.75; with mix 2 at 64, oscillators 1 and 2 then get
  // 0.375 each. With AM the base stays 1 and both get 0.5.
  const float m3 = static_cast<float>(Params[MixOsc3Param].load(Relaxed)) / MixScale;
  const float base = AMFlag.load(Relaxed) ? 1.0f : 1.0f - m3;
  float level[NumOscs];
  level[2] = m3;
  level[1] = static_cast<float>(Params[MixOsc2Param].load(Relaxed)) * base / MixScale;
  level[0] = base - level[1];
  for (int32_t o = 0; o < NumOscs; ++o) {
    Osc[o].Level.store(InvertFlags[o].load(Relaxed) ? -level[o] : level[o], Relaxed);
    RecomputeGains(o);
  }
}

void TTestPlug::RecomputeGains(int32_t O) {
  float left = 0, right = 0;
  const float pan = static_cast<float>(Params[ParamOf(O, prPan)].load(Relaxed)) * PanScale;
  Host->ComputeLRGains(&left, &right, pan, Osc[O].Level.load(Relaxed));
  Osc[O].LeftGain.store(left, Relaxed);
  Osc[O].RightGain.store(right, Relaxed);
}

// Shapes 0..5 are the host's tables (5 is noise); anything else is the custom wave, or
// the host's table 3 while there is none.
void TTestPlug::ApplyShape(int32_t O, int32_t Shape) {
  const bool hostTable = Shape >= 0 && Shape < WaveTableCount;
  const float* custom = CustomWave.load(Relaxed);
  const float* wave = hostTable ? Host->WaveTables[Shape] : custom ? custom : Host->WaveTables[3];
  const bool noise = Shape == NoiseTable;
  Osc[O].Wave.store(wave, Relaxed);
  Osc[O].Noise.store(noise, Relaxed);
  Osc[O].SupersampleCapable.store(!noise && wave != Host->WaveTables[0], Relaxed);
}

void TTestPlug::RecomputeStereoFlag() {
  // One oscillator whose right channel can differ is enough. Levels are not looked at, so a silent
  // one counts too.
  bool stereo = false;
  for (int32_t o = 0; o < NumOscs && !stereo; ++o) {
    const TOscRecord& osc = Osc[o];
    stereo = Randomness.load(Relaxed) != 0 || osc.Wave.load(Relaxed) == Host->WaveTables[NoiseTable] ||
             osc.PhaseOffset.load(Relaxed) != 0 || osc.Detune.load(Relaxed) != 0 ||
             Params[ParamOf(o, prPan)].load(Relaxed) != 0;
  }
  StereoFlag.store(stereo, Relaxed);
}

void TTestPlug::SetInvert(int32_t O, bool Flag) {
  if (O < 0 || O >= NumOscs) return;
  InvertFlags[O].store(Flag, Relaxed);
  RecomputeLevels();
  Changed();
}

void TTestPlug::SetAM(bool Flag) {
  // The flag is stored first, as RecomputeLevels picks its base by it.
  AMFlag.store(Flag, Relaxed);
  SetAMTarget(Flag);
  RecomputeLevels();
  Changed();
}

void TTestPlug::SetAMTarget(bool Flag) { AMTarget.store(AMTargets[Flag], Relaxed); }

void TTestPlug::ReapplyParams() {
  // The inner call fetches the stored value and the outer one stores the same value back, so
  // Params is unchanged while the derived values and the controls are brought up to date.
  for (int32_t p = 0; p < NumParams; ++p) ParamAccess(p, ParamAccess(p, 0, pfFetch), pfStore | pfUpdateControl);
}

// ---- state ----

namespace {

// Bytes 0..83 are the parameters, 84..86 the invert flags and 87 the AM flag.
void EncodeBlock(const TTestPlug& Plug, uint8_t* Block) {
  for (int32_t p = 0; p < NumParams; ++p) PutInt32(Block + 4 * p, Plug.Params[p].load(Relaxed));
  for (int32_t o = 0; o < NumOscs; ++o) Block[ParamBytes + o] = Plug.InvertFlags[o].load(Relaxed);
  Block[ParamBytes + NumOscs] = Plug.AMFlag.load(Relaxed);
}

// Fills only the raw values; what is derived from them stays old until ReapplyParams has run.
void DecodeBlock(TTestPlug& Plug, const uint8_t* Block) {
  for (int32_t p = 0; p < NumParams; ++p) Plug.Params[p].store(GetInt32(Block + 4 * p), Relaxed);
  for (int32_t o = 0; o < NumOscs; ++o) Plug.InvertFlags[o].store(Block[ParamBytes + o], Relaxed);
  Plug.AMFlag.store(Block[ParamBytes + NumOscs], Relaxed);
}

void ReadBytes(IStream* Stream, uint8_t* To, int32_t Count) {
  // The number of bytes read is not asked for, so the caller has to fill the buffer beforehand.
  Stream->Read(To, static_cast<os::ULONG>(Count), nullptr);
}

}  // namespace

void KP_STDCALL TTestPlug::StreamState(IStream* Stream, int32_t Save) {
  if (!Save) {
    RestoreState(Stream);
    return;
  }
  uint8_t version[4];
  PutInt32(version, StateVersion);
  Stream->Write(version, sizeof version, nullptr);
  uint8_t block[StateBlockSize];
  EncodeBlock(*this, block);
  Stream->Write(block, sizeof block, nullptr);
}

// Bytes a short stream does not deliver keep their previous values: every read goes
// over an image of the current state.
void TTestPlug::RestoreState(IStream* Stream) {
  uint8_t head[4];
  PutInt32(head, StateVersion);  // an empty stream reads as the current version and changes nothing
  ReadBytes(Stream, head, sizeof head);
  const int32_t version = GetInt32(head);

  uint8_t block[StateBlockSize];
  EncodeBlock(*this, block);
  uint8_t* flags = block + ParamBytes;
  if (version >= StateVersion) {
    ReadBytes(Stream, block, StateBlockSize);
  } else if (version >= ShortVersion) {
    uint8_t stored[ShortParamBytes + FlagBytes];
    std::memcpy(stored, block, ShortParamBytes);
    std::memcpy(stored + ShortParamBytes, flags, FlagBytes);
    ReadBytes(Stream, stored, sizeof stored);
    std::memcpy(block, stored, ShortParamBytes);
    PutInt32(block + ShortParamBytes, 0);  // the randomness did not exist yet
    std::memcpy(flags, stored + ShortParamBytes, FlagBytes);
    if (version < FlagsVersion) std::memset(flags, 0, FlagBytes);
  } else {
    ClearBytes(block, ParamBytes);
    uint8_t values[4 * OldFormatCount] = {};
    PutInt32(values, version);  // the first value is no version but the first parameter
    ReadBytes(Stream, values + 4, sizeof values - 4);
    for (int32_t i = 0; i < OldFormatCount; ++i) std::memcpy(block + 4 * OldFormatParams[i], values + 4 * i, 4);
    std::memset(flags, 0, FlagBytes);
  }
  DecodeBlock(*this, block);
  ClampRestored();
  if (IPlugEditor* view = View()) {
    bool invert[NumOscs];
    for (int32_t o = 0; o < NumOscs; ++o) invert[o] = InvertFlags[o].load(Relaxed) != 0;
    view->ShowFlags(invert, AMFlag.load(Relaxed) != 0);
  }
  SetAMTarget(AMFlag.load(Relaxed) != 0);
  ReapplyParams();
}

// A stored state comes from outside: a corrupt or hostile one must not play louder or
// stranger than the controls allow. Values within range and flags of 0 or 1, as this
// system writes them, stay as they are.
void TTestPlug::ClampRestored() {
  for (int32_t p = 0; p < NumParams; ++p) {
    const TParamRange range = ParamRange(p);
    Params[p].store(std::clamp(Params[p].load(Relaxed), range.Min, range.Max), Relaxed);
  }
  for (int32_t o = 0; o < NumOscs; ++o) InvertFlags[o].store(InvertFlags[o].load(Relaxed) != 0, Relaxed);
  AMFlag.store(AMFlag.load(Relaxed) != 0, Relaxed);
}

}  // namespace synth

KP_EXPORT kp::TKestrelPlug* KP_STDCALL CreatePlugInstance(kp::HostObject* Host, int32_t Tag) {
  KP_REFUSE_HANDLE_UNLESS(Host, "CreatePlugInstance", "no host object:", 0, nullptr);
  return kp::Guarded("CreatePlugInstance", static_cast<kp::TKestrelPlug*>(nullptr),
                     [&] { return new kp::TGuardedSlots<synth::TTestPlug>(Tag, Host); });
}
