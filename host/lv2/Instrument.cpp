#include "host/lv2/Instrument.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <span>

#include "host/lib/PluginState.h"
#include "host/lib/Score.h"
#include "host/lv2/Programs.h"

namespace lv2host {

namespace {

constexpr uint8_t NoteOffStatus = 0x80, NoteOnStatus = 0x90, ControlStatus = 0xB0, ProgramStatus = 0xC0;
constexpr uint8_t PitchBendStatus = 0xE0;
constexpr uint8_t Volume = 7, Pan = 10;
constexpr uint8_t SustainPedal = 64, AllSoundOff = 120, ResetControllers = 121, AllNotesOff = 123;
constexpr uint8_t LastModeMessage = 127;  // 124..127 change the mode and end every note
constexpr size_t FlagCount = 4;
constexpr int32_t LayoutVersion = 12;  // states from this version on have the layout of TSynthState
constexpr TFlagBits AllFlags = (1u << FlagCount) - 1;
constexpr uint32_t AllParams = (1u << ParamCount) - 1;
static_assert(ParamCount < 32, "a bit per parameter");

// Editors open in the process, and the thread they run on.
std::atomic<int32_t> OpenEditors{0};
std::atomic<std::thread::id> EditorThread{};

// A wish for switches: their values in bits 0..3, which of them in bits 4..7.
constexpr uint32_t Wish(TFlagBits Mask, TFlagBits Values) { return (Mask & AllFlags) << FlagCount | (Values & Mask); }
constexpr TFlagBits MaskOf(uint32_t Wish) { return Wish >> FlagCount & AllFlags; }
constexpr TFlagBits ValuesOf(uint32_t Wish) { return Wish & AllFlags; }

// The parameters' ranges, from the plug-in's table at build time.
struct TRange {
  int32_t Min, Max;
  bool ReadByStart;  // a new voice's phases depend on it
};
constexpr TRange Ranges[ParamCount] = {
#include TERNION_PARAM_RANGES
};

bool On(float Value) { return Value > 0.5f; }

// A 14-bit bend as a share of the range: the lowest value bends down by all of it, the
// highest up by all of it.
float BendOf(int32_t Value) {
  const int32_t from = Value - 8192;
  return static_cast<float>(from) / (from > 0 ? 8191.0f : 8192.0f);
}

// CC 7 as a gain: the square of the value, as MIDI's volume curve has it (100 is -4.2 dB).
float VolumeOf(int32_t Value) {
  const float share = static_cast<float>(Value) / 127.0f;
  return share * share;
}

// CC 10: 64 is the centre, 0 and 127 the sides.
float PanOf(int32_t Value) { return std::clamp(static_cast<float>(Value - 64) / 63.0f, -1.0f, 1.0f); }

// A port's value as the parameter takes it.
int32_t ParamValue(size_t Index, float Port) {
  return static_cast<int32_t>(
      std::lround(std::clamp(Port, static_cast<float>(Ranges[Index].Min), static_cast<float>(Ranges[Index].Max))));
}

void PutInt32(uint8_t* To, int32_t Value) {
  const auto v = static_cast<uint32_t>(Value);
  for (int b = 0; b < 4; ++b) To[b] = static_cast<uint8_t>(v >> (8 * b));
}

int32_t GetInt32(const uint8_t* From) {
  uint32_t v = 0;
  for (int b = 0; b < 4; ++b) v |= uint32_t{From[b]} << (8 * b);
  return static_cast<int32_t>(v);
}

}  // namespace

void KP_STDCALL TInstrument::TPlugHost::OnParamChanged(int32_t HostTag, int32_t Index, int32_t Value) {
  host::THost::OnParamChanged(HostTag, Index, Value);
  if (Listener) Listener->ParamChanged(Index, Value);
}

TInstrument::~TInstrument() {
  if (!FPlug) return;
  for (size_t k = 0; k < FKillCount; ++k) FPlug->KillVoice(FKills[k]);
  for (TVoice& voice : FVoices)
    if (voice.State == vsPlaying || voice.State == vsStocked) FPlug->KillVoice(voice.Handle);
  FPlug->FreePlugin();
}

bool TInstrument::Open(const std::string& PluginPath, double SampleRate, TWorkQueue* Queue, std::string& Error) {
  if (!(SampleRate >= 1 && SampleRate <= 1e7)) {
    Error = std::string("unusable sample rate ").append(std::to_string(SampleRate));
    return false;
  }
  FHost.SetLogging(false);
  if (!FLibrary.Load(PluginPath)) {
    Error = FLibrary.Error();
    return false;
  }
  FPlug = FLibrary.Create(&FHost, 1);
  if (!FPlug) {
    Error = std::string("the plug-in ").append(PluginPath).append(" made no object");
    return false;
  }
  FQueue = Queue;
  FRate = SampleRate;
  FFadeFrames = std::max<int64_t>(1, std::llround(FadeSeconds * SampleRate));
  FPlug->HostCommand(kp::pcSetSampleRate, 0, static_cast<intptr_t>(std::lround(SampleRate)));
  FPlug->HostCommand(kp::pcSetQuality, 0, 0);
  FStateStream.Data.reserve(StateCapacity);
  ReadBack();
  for (int32_t v = 0; v < 2 * FPolyphony; ++v) StartDirectly(FVoices[static_cast<size_t>(v)]);
  return true;
}

// What the plug-in holds: the values and the switches, read from a state saved into
// memory reserved beforehand. By the owner.
void TInstrument::ReadBack() {
  FStateStream.Data.clear();
  FStateStream.Position = 0;
  FPlug->StreamState(&FStateStream, 1);
  const std::vector<uint8_t>& state = FStateStream.Data;
  if (state.size() < host::TSynthState::Size) return;
  for (size_t p = 0; p < ParamCount; ++p) FPushed[p] = GetInt32(&state[host::TSynthState::ParamsOffset + 4 * p]);
  FFlags = 0;
  for (size_t f = 0; f < FlagCount; ++f)
    if (state[host::TSynthState::InvertOffset + f]) FFlags |= 1u << f;
}

// ---- ownership ----

bool TInstrument::TryOwn() {
  uint32_t none = owNone;
  return FOwner.compare_exchange_strong(none, owAudio, std::memory_order_acquire, std::memory_order_relaxed);
}

// The audio thread owns for the start of a block only.
void TInstrument::Own() {
  for (uint32_t none = owNone;
       !FOwner.compare_exchange_weak(none, owOther, std::memory_order_acquire, std::memory_order_relaxed);
       none = owNone)
    std::this_thread::yield();
}

void TInstrument::Disown() { FOwner.store(owNone, std::memory_order_release); }

void TInstrument::Settle() {
  Own();
  Disown();
}

void TInstrument::EditorOpened() {
  EditorThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
  OpenEditors.fetch_add(1, std::memory_order_relaxed);
}

void TInstrument::EditorClosed() { OpenEditors.fetch_sub(1, std::memory_order_relaxed); }

// Read by owners: an editor opening settles every instrument after counting itself.
bool TInstrument::EditorsOpen() { return OpenEditors.load(std::memory_order_relaxed) > 0; }

bool TInstrument::OnEditorThread() {
  return EditorsOpen() && EditorThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

// ---- controls ----

void TInstrument::BeginBlock(const TControls& Controls) {
  if (TryOwn()) {
    FStarted = true;
    TakeIn(Controls);
    Disown();
  }
  // A port counts when it moved: a program's envelope stays until the host moves a port.
  const auto value = [&](TExtraIndex Index, float Current) {
    const float v = Controls.Extra[Index];
    if (std::isnan(v) || v == FSeenExtra[Index]) return Current;
    FSeenExtra[Index] = v;
    return std::clamp(v, ExtraPorts[Index].Min, ExtraPorts[Index].Max);
  };
  FEnvelope.Attack = value(xAttack, static_cast<float>(FEnvelope.Attack));
  FEnvelope.Decay = value(xDecay, static_cast<float>(FEnvelope.Decay));
  FEnvelope.Sustain = value(xSustain, static_cast<float>(FEnvelope.Sustain));
  FEnvelope.Release = value(xRelease, static_cast<float>(FEnvelope.Release));
  FLevel = value(xLevel, FLevel);
  FPolyphony = static_cast<int32_t>(std::lround(value(xPolyphony, static_cast<float>(FPolyphony))));
  FBendRange = value(xBendRange, FBendRange);
  FChannel = static_cast<int32_t>(std::lround(value(xChannel, static_cast<float>(FChannel))));
  // Controller changes of a block whose output was not connected hold from now.
  FPlaying = FLatest;
  FChangeCount = 0;
  if (!FStarted) return;
  TakeProgram();
  ApplyVoiceLimit();
  // Notes that found no voice in the last block start now.
  const size_t pending = FPendingCount;
  FPendingCount = 0;
  for (size_t n = 0; n < pending; ++n)
    NoteOn(FNow, FPending[n].Key, FPending[n].Velocity, FPending[n].Channel, FPending[n].Sustained);
}

// Before the first block the ports are taken in here, and the voices started ahead with
// other phase settings are started again at once: no block runs and the worker has no job.
void TInstrument::Activate(const TControls& Ports) {
  Own();
  TakeIn(Ports);
  RenewStockBeforeFirstBlock();
  Disown();
}

// By the owner: a state that waited for the editors' thread (gone since), then the ports.
void TInstrument::TakeIn(const TControls& Controls) {
  if (FStateWaits && !EditorsOpen()) LoadHere(FWaiting.data(), FWaitingSize);
  ApplyParams(Controls, FAgain.exchange(0, std::memory_order_acquire));
  ApplyFlags(Controls);
  FFirstBlock = false;
}

// A port moved since the last block becomes a parameter store as host automation does
// it; the ports in Again are stored whatever they hold. The editor's control is left to
// the UI. While a value a voice's start reads changes, the generation is odd, so the
// worker can tell a voice it started meanwhile.
void TInstrument::ApplyParams(const TControls& Controls, uint32_t Again) {
  bool opened = false;
  for (size_t p = 0; p < ParamCount; ++p) {
    const float port = Controls.Params[p];
    const bool again = (Again >> p & 1) != 0;
    if (std::isnan(port) || (!again && !FFirstBlock && port == FSeen[p])) continue;
    FSeen[p] = port;
    const int32_t value = ParamValue(p, port);
    if (again || value != FPushed[p]) StoreParam(p, value, opened);
  }
  if (opened) FGeneration.fetch_add(1, std::memory_order_release);
}

void TInstrument::StoreParam(size_t Index, int32_t Value, bool& Opened) {
  if (Ranges[Index].ReadByStart && !Opened) {
    FGeneration.fetch_add(1, std::memory_order_acq_rel);  // odd before any value changes
    Opened = true;
  }
  FPlug->ParamAccess(static_cast<int32_t>(Index), Value, kp::pfStore);
  FPushed[Index] = Value;
}

// The invert and AM switches live only in the plug-in's state, and a state load moves
// the buttons: while editors are open the switches the ports moved are wished for the
// editors' thread, else set here.
void TInstrument::ApplyFlags(const TControls& Controls) {
  const bool editors = EditorsOpen();
  if (const uint32_t left = editors ? 0 : FWantedFlags.exchange(0, std::memory_order_acquire))
    SetFlagsHere(MaskOf(left), ValuesOf(left));
  TFlagBits mask = 0, values = 0;
  for (size_t f = 0; f < FlagCount; ++f) {
    const float port = Controls.Extra[xInvert1 + f];
    float& seen = FSeen[ParamCount + f];
    if (std::isnan(port) || (!FFirstBlock && port == seen)) continue;
    seen = port;
    mask |= 1u << f;
    if (On(port)) values |= 1u << f;
  }
  if (!mask) return;
  if (editors)
    WishFlags(mask, values);
  else
    SetFlagsHere(mask, values);
}

// Added to what the editors' thread has not taken yet.
void TInstrument::WishFlags(TFlagBits Mask, TFlagBits Values) {
  uint32_t old = FWantedFlags.load(std::memory_order_relaxed);
  for (;;) {
    const TFlagBits mask = MaskOf(old) | Mask;
    const TFlagBits values = (ValuesOf(old) & ~Mask) | (Values & Mask);
    if (FWantedFlags.compare_exchange_weak(old, Wish(mask, values), std::memory_order_release,
                                           std::memory_order_relaxed))
      return;
  }
}

// A change is a state saved, its flag bytes set, and restored, all in memory reserved
// beforehand; the values a voice's start reads are stored again unchanged. By the owner.
void TInstrument::SetFlagsHere(TFlagBits Mask, TFlagBits Values) {
  ReadBack();
  const TFlagBits flags = (FFlags & ~Mask) | (Values & Mask);
  if (flags == FFlags || FStateStream.Data.size() < host::TSynthState::Size) return;
  for (size_t f = 0; f < FlagCount; ++f)
    host::SetStateFlag(FStateStream.Data, host::TSynthState::InvertOffset + f, (flags >> f & 1) != 0);
  // The load moves every control to the value it stores: on the editors' thread, a port
  // value the audio thread has not stored yet is the one to show.
  if (OnEditorThread())
    for (size_t p = 0, moved = FAgain.load(std::memory_order_relaxed); p < ParamCount; ++p)
      if (moved >> p & 1) PutInt32(&FStateStream.Data[host::TSynthState::ParamsOffset + 4 * p], FMoved[p]);
  FStateStream.Position = 0;
  FPlug->StreamState(&FStateStream, 0);
  FFlags = flags;
}

// A lowered limit fades the oldest voices beyond it.
void TInstrument::ApplyVoiceLimit() {
  while (SoundingVoices() > FPolyphony) Oldest(false)->FadeStart = FNow;
}

// ---- MIDI ----

// Messages of channels other than the port's are ignored; channel pressure, key pressure
// and the modulation wheel have nothing to act on.
void TInstrument::Midi(uint32_t Frame, const uint8_t* Message, uint32_t Size) {
  if (Size < 2) return;
  const uint8_t status = Message[0] & 0xF0;
  const auto channel = static_cast<uint8_t>(Message[0] & 0x0F);
  if (status < NoteOffStatus || status > PitchBendStatus || (FChannel > 0 && channel != FChannel - 1)) return;
  const int32_t a = Message[1] & 0x7F;
  if (status == ProgramStatus) return SelectProgram(a);
  if (Size < 3) return;
  const int64_t at = FNow + Frame;
  const int32_t b = Message[2] & 0x7F;
  if (status == NoteOnStatus && b > 0) {
    NoteOn(at, a, b, channel);
  } else if (status == NoteOnStatus || status == NoteOffStatus) {
    NoteOff(at, a, channel);
  } else if (status == PitchBendStatus) {
    FLatest.Bend = BendOf(b << 7 | a);
    Perform(Frame);
  } else if (status == ControlStatus) {
    Controller(at, Frame, a, b);
  }
}

void TInstrument::Controller(int64_t At, uint32_t Frame, int32_t Number, int32_t Value) {
  if (Number == SustainPedal) {
    Pedal(At, Value >= 64);
  } else if (Number == Volume) {
    FLatest.Volume = VolumeOf(Value);
    Perform(Frame);
  } else if (Number == Pan) {
    FLatest.Pan = PanOf(Value);
    Perform(Frame);
  } else if (Number == AllSoundOff) {
    FadeAll(At);
  } else if (Number == ResetControllers) {
    // Volume and pan are kept, as MIDI's reset asks.
    Pedal(At, false);
    FLatest.Bend = 0;
    Perform(Frame);
  } else if (Number >= AllNotesOff && Number <= LastModeMessage) {
    ReleaseAll(At);
  }
}

// The controllers from Frame on. A block with more changes than the list holds plays the
// newest values from its last change on.
void TInstrument::Perform(uint32_t Frame) {
  if (FChangeCount == FChanges.size())
    FChanges[FChangeCount - 1].Now = FLatest;
  else
    FChanges[FChangeCount++] = {Frame, FLatest};
}

void TInstrument::NoteOn(int64_t At, int32_t Key, int32_t Velocity, uint8_t Channel, bool Sustained) {
  if (!FStarted) return Wait(Key, Velocity, Channel, Sustained);
  if (SoundingVoices() >= FPolyphony) Oldest(false)->FadeStart = At;
  TVoice* voice = TakeStocked();
  if (!voice) return Wait(Key, Velocity, Channel, Sustained);
  voice->Start = At;
  voice->Held = NotReleased;
  voice->FadeStart = NotFading;
  voice->Key = Key;
  voice->Channel = Channel;
  voice->Volume = host::VelocityVolume(Velocity);
  voice->Sustained = Sustained;
  voice->State = vsPlaying;
}

// A note that found no voice starts at the next block.
void TInstrument::Wait(int32_t Key, int32_t Velocity, uint8_t Channel, bool Sustained) {
  if (FPendingCount < FPending.size()) FPending[FPendingCount++] = {Key, Velocity, Channel, Sustained};
}

// ---- programs ----

// The program's envelope holds from now until the host moves an envelope port.
void TInstrument::SelectProgram(int32_t Program) {
  if (Program < 0 || static_cast<size_t>(Program) >= ProgramCount) return;
  const TProgram& program = Programs[Program];
  FEnvelope = {program.Attack, program.Decay, program.Sustain, program.Release};
  FProgramWaits = Program;
  TakeProgram();
}

// The worker restores the program's state as a host restores one on another thread (a
// block or so later; a full queue tries again at the next block). Without a worker the
// audio thread loads it when it owns what the plug-in holds (else at a later block), and
// leaves it for the editors' thread while an editor is open.
void TInstrument::TakeProgram() {
  if (FProgramWaits < 0 || !FStarted) return;
  if (FQueue) {
    TWork work;
    work.Kind = TWork::wkProgram;
    work.Count = static_cast<uint32_t>(FProgramWaits);
    if (FQueue->Schedule(work)) FProgramWaits = -1;
    return;
  }
  if (!TryOwn()) return;
  const TProgram& program = Programs[FProgramWaits];
  FProgramWaits = -1;
  if (EditorsOpen()) {
    FWaitingSize = sizeof program.State;
    std::copy_n(program.State, FWaitingSize, FWaiting.begin());
    FStateWaits = true;
  } else {
    LoadHere(program.State, sizeof program.State);
  }
  Disown();
}

// Before the first block that took the state in, the voices are not the audio thread's:
// only the notes waiting for one are looked at.
void TInstrument::NoteOff(int64_t At, int32_t Key, uint8_t Channel) {
  for (TVoice& voice : FStarted ? std::span<TVoice>(FVoices) : std::span<TVoice>()) {
    if (voice.State != vsPlaying || voice.Key != Key || voice.Channel != Channel || voice.Held != NotReleased ||
        voice.Sustained || voice.Start > At)
      continue;
    if (FPedal)
      voice.Sustained = true;
    else
      Release(voice, At);
  }
  // A note still waiting for a voice ends before it began, unless the pedal holds it.
  size_t kept = 0;
  for (size_t n = 0; n < FPendingCount; ++n) {
    TPendingNote& note = FPending[n];
    const bool ended = note.Key == Key && note.Channel == Channel;
    if (ended && !FPedal) continue;
    if (ended) note.Sustained = true;
    FPending[kept++] = note;
  }
  FPendingCount = kept;
}

void TInstrument::Release(TVoice& Voice, int64_t At) {
  Voice.Held = At - Voice.Start;
  Voice.Sustained = false;
  FPlug->ReleaseVoice(Voice.Handle);
}

void TInstrument::Pedal(int64_t At, bool Down) {
  FPedal = Down;
  if (Down) return;
  for (TVoice& voice : FStarted ? std::span<TVoice>(FVoices) : std::span<TVoice>())
    if (voice.State == vsPlaying && voice.Sustained) Release(voice, At);
  size_t kept = 0;
  for (size_t n = 0; n < FPendingCount; ++n)
    if (!FPending[n].Sustained) FPending[kept++] = FPending[n];
  FPendingCount = kept;
}

void TInstrument::ReleaseAll(int64_t At) {
  for (TVoice& voice : FStarted ? std::span<TVoice>(FVoices) : std::span<TVoice>())
    if (voice.State == vsPlaying && voice.Held == NotReleased && voice.Start <= At) Release(voice, At);
  FPendingCount = 0;
}

void TInstrument::FadeAll(int64_t At) {
  for (TVoice& voice : FStarted ? std::span<TVoice>(FVoices) : std::span<TVoice>())
    if (voice.State == vsPlaying && voice.FadeStart == NotFading) voice.FadeStart = std::max(At, voice.Start);
  FPendingCount = 0;
}

// A voice started with the settings of now. With a worker, else one started with older
// phase settings: it sounds on time, with the stereo phases of then. Without a worker
// the voice is started here.
TInstrument::TVoice* TInstrument::TakeStocked() {
  const uint32_t generation = FGeneration.load(std::memory_order_relaxed);
  TVoice* older = nullptr;
  TVoice* free = nullptr;
  for (TVoice& voice : FVoices) {
    if (voice.State == vsStocked && voice.Generation == generation) return &voice;
    if (voice.State == vsStocked && !older) older = &voice;
    if (voice.State == vsFree && !free) free = &voice;
  }
  if (FQueue) return older;
  if (older) {
    Kill(*older);
    free = older;
  }
  if (!free) {
    // Every slot is busy: the fading voice furthest along goes now.
    free = Oldest(true);
    if (!free) return nullptr;
    Kill(*free);
  }
  StartDirectly(*free);
  return free;
}

// The voice started first among the sounding ones, or the one whose fade began first.
TInstrument::TVoice* TInstrument::Oldest(bool Fading) {
  TVoice* oldest = nullptr;
  for (TVoice& voice : FVoices) {
    if (voice.State != vsPlaying || (voice.FadeStart != NotFading) != Fading) continue;
    const int64_t when = Fading ? voice.FadeStart : voice.Start;
    if (!oldest || when < (Fading ? oldest->FadeStart : oldest->Start)) oldest = &voice;
  }
  return oldest;
}

int32_t TInstrument::SoundingVoices() const {
  return static_cast<int32_t>(std::count_if(FVoices.begin(), FVoices.end(), [](const TVoice& v) {
    return v.State == vsPlaying && v.FadeStart == NotFading;
  }));
}

int32_t TInstrument::CountOf(TSlotState State) const {
  return static_cast<int32_t>(
      std::count_if(FVoices.begin(), FVoices.end(), [State](const TVoice& v) { return v.State == State; }));
}

int32_t TInstrument::LiveVoices() const { return CountOf(vsPlaying); }
int32_t TInstrument::StockedVoices() const { return CountOf(vsStocked); }

// ---- rendering ----

void TInstrument::Render(float* Left, float* Right, uint32_t Frames) {
  if (!FStarted) {
    std::fill(Left, Left + Frames, 0.0f);
    std::fill(Right, Right + Frames, 0.0f);
    FNow += Frames;
    return;
  }
  // In pieces that end where a controller changes: a bend moves the voices at its frame.
  size_t next = 0;
  for (uint32_t done = 0; done < Frames;) {
    for (; next < FChangeCount && FChanges[next].Frame <= done; ++next) FPlaying = FChanges[next].Now;
    uint32_t end = std::min<uint32_t>(Frames, done + ChunkFrames);
    if (next < FChangeCount) end = std::min(end, FChanges[next].Frame);
    const auto frames = static_cast<int32_t>(end - done);
    SetPitches();
    RenderChunk(FNow + done, frames);
    Output(Left + done, Right + done, frames);
    done = end;
  }
  FPlaying = FLatest;
  FChangeCount = 0;
  FNow += Frames;
}

// Every sounding voice, released or not, plays its key moved by the bend.
void TInstrument::SetPitches() {
  const float bend = FPlaying.Bend * FBendRange * 100.0f;
  for (TVoice& voice : FVoices)
    if (voice.State == vsPlaying) voice.Params.Pitch = host::KeyToCents(voice.Key) + bend;
}

// The mix times CC 7's gain, panned by CC 10 with the host's panning law made a balance:
// the centre passes the mix unchanged, a side keeps its own channel and takes the law's
// gain on the other. The gains move to a new setting within the fade time, so a
// controller does not click.
void TInstrument::Output(float* Left, float* Right, int32_t Frames) {
  float left = 0, right = 0, centreLeft = 0, centreRight = 0;
  FHost.ComputeLRGains(&left, &right, FPlaying.Pan, 1.0f);
  FHost.ComputeLRGains(&centreLeft, &centreRight, 0.0f, 1.0f);
  const float toLeft = FPlaying.Volume * std::min(1.0f, left / centreLeft);
  const float toRight = FPlaying.Volume * std::min(1.0f, right / centreRight);
  const float step = 1.0f / static_cast<float>(FFadeFrames);
  for (int32_t i = 0; i < Frames; ++i) {
    FGainLeft += std::clamp(toLeft - FGainLeft, -step, step);
    FGainRight += std::clamp(toRight - FGainRight, -step, step);
    Left[i] = FMix[static_cast<size_t>(2 * i)] * FGainLeft;
    Right[i] = FMix[static_cast<size_t>(2 * i + 1)] * FGainRight;
  }
}

void TInstrument::RenderChunk(int64_t From, int32_t Frames) {
  std::fill(FMix.begin(), FMix.begin() + 2 * Frames, 0.0f);
  const int64_t end = From + Frames;
  for (TVoice& voice : FVoices) {
    if (voice.State != vsPlaying || voice.Start >= end) continue;
    const int64_t first = std::max(voice.Start, From);
    int32_t length = static_cast<int32_t>(end - first);
    FPlug->RenderVoice(voice.Handle, FScratch.data(), &length);
    if (voice.FadeStart != NotFading) Fade(voice, first, length);
    host::MixEnveloped(FEnvelope, FRate, first - voice.Start, voice.Held, voice.Volume * FLevel, FScratch.data(),
                       length, FMix.data() + 2 * (first - From));
    if (EndOf(voice) <= end) Kill(voice);
  }
}

// A linear fade to silence from the voice's fade start, over the rendered frames.
void TInstrument::Fade(const TVoice& Voice, int64_t From, int32_t Frames) {
  const float step = 1.0f / static_cast<float>(FFadeFrames);
  for (int32_t i = 0; i < Frames; ++i) {
    const int64_t into = From + i - Voice.FadeStart + 1;
    if (into <= 0) continue;
    const float gain = into >= FFadeFrames ? 0.0f : 1.0f - static_cast<float>(into) * step;
    FScratch[static_cast<size_t>(i)].L *= gain;
    FScratch[static_cast<size_t>(i)].R *= gain;
  }
}

// The first frame after which the voice is silent for good.
int64_t TInstrument::EndOf(const TVoice& Voice) const {
  int64_t end = NotReleased;
  if (Voice.Held != NotReleased)
    end = Voice.Start + Voice.Held + static_cast<int64_t>(std::ceil(FEnvelope.Release * FRate));
  if (Voice.FadeStart != NotFading) end = std::min(end, Voice.FadeStart + FFadeFrames);
  return end;
}

// ---- starting and killing ----

intptr_t TInstrument::StartVoice(TVoice& Voice) {
  Voice.Params = {};
  return FPlug->StartVoice(&Voice.Params, FNextTag++);
}

void TInstrument::StartDirectly(TVoice& Voice) {
  Voice.Handle = StartVoice(Voice);
  Voice.Generation = FGeneration.load(std::memory_order_relaxed);
  Voice.State = vsStocked;
}

// With a worker, the handle waits for it. The list holds a handle per slot twice over,
// more than can wait while the host's queue refuses jobs (no voice is started then).
void TInstrument::Kill(TVoice& Voice) {
  if (!FQueue)
    FPlug->KillVoice(Voice.Handle);
  else if (FKillCount < FKills.size())
    FKills[FKillCount++] = Voice.Handle;
  Voice.State = vsFree;
  Voice.Handle = 0;
}

// After a block: the stock is topped up to twice the polyphony with voices of the
// settings of now; those started with older phase settings stay as a fallback until
// the new ones are there, and the worker is told.
void TInstrument::Flush() {
  if (!FStarted) return;
  const uint32_t generation = FGeneration.load(std::memory_order_relaxed);
  const int32_t target = 2 * FPolyphony;
  int32_t stocked = CountOf(vsStocked);
  int32_t fresh = static_cast<int32_t>(std::count_if(FVoices.begin(), FVoices.end(), [generation](const TVoice& v) {
    return v.State == vsStocked && v.Generation == generation;
  }));
  for (TVoice& voice : FVoices)
    if (stocked > std::max(target, fresh) && voice.State == vsStocked && voice.Generation != generation) {
      Kill(voice);
      --stocked;
    }
  SendKills();
  RequestStock(target - fresh - CountOf(vsStarting));
}

void TInstrument::SendKills() {
  while (FQueue && FKillCount > 0) {
    TWork work;
    work.Kind = TWork::wkKill;
    work.Count = static_cast<uint32_t>(std::min<size_t>(TWork::Batch, FKillCount));
    for (uint32_t k = 0; k < work.Count; ++k) work.Handles[k] = FKills[FKillCount - 1 - k];
    FToWorker.fetch_add(1, std::memory_order_release);
    if (!FQueue->Schedule(work)) return;  // the queue is full: the next block tries again
    FKillCount -= work.Count;
  }
}

void TInstrument::RequestStock(int32_t Missing) {
  int32_t missing = Missing;
  while (missing > 0) {
    TWork work;
    work.Kind = TWork::wkStart;
    for (size_t v = 0; v < FVoices.size() && work.Count < TWork::Batch && static_cast<int32_t>(work.Count) < missing;
         ++v)
      if (FVoices[v].State == vsFree) work.Slots[work.Count++] = static_cast<uint16_t>(v);
    if (work.Count == 0) return;
    if (!FQueue) {
      for (uint32_t i = 0; i < work.Count; ++i) StartDirectly(FVoices[work.Slots[i]]);
    } else {
      FToWorker.fetch_add(1, std::memory_order_release);
      if (!FQueue->Schedule(work)) return;
      for (uint32_t i = 0; i < work.Count; ++i) FVoices[work.Slots[i]].State = vsStarting;
    }
    missing -= static_cast<int32_t>(work.Count);
  }
}

// The worker starts into slots the audio thread has set aside and touches nothing else
// of them; a voice started while its settings changed is marked to be replaced.
bool TInstrument::Work(const TWork& Job, TWork& Answer) {
  FToWorker.load(std::memory_order_acquire);
  if (Job.Kind == TWork::wkKill) {
    for (uint32_t k = 0; k < Job.Count && k < TWork::Batch; ++k) FPlug->KillVoice(Job.Handles[k]);
    return false;
  }
  if (Job.Kind == TWork::wkProgram) {
    if (Job.Count < ProgramCount) {
      const TProgram& program = Programs[Job.Count];
      RestoreState(std::vector<uint8_t>(std::begin(program.State), std::end(program.State)));
    }
    return false;
  }
  if (Job.Kind != TWork::wkStart) return false;
  Answer = {};
  Answer.Kind = TWork::wkStarted;
  for (uint32_t i = 0; i < Job.Count && i < TWork::Batch; ++i) {
    const uint16_t slot = Job.Slots[i];
    if (slot >= FVoices.size()) continue;
    const uint32_t before = FGeneration.load(std::memory_order_acquire);
    const intptr_t handle = StartVoice(FVoices[slot]);
    const uint32_t after = FGeneration.fetch_add(0, std::memory_order_acq_rel);  // after every read of the start
    Answer.Slots[Answer.Count] = slot;
    Answer.Handles[Answer.Count] = handle;
    Answer.Generations[Answer.Count] = before == after && (before & 1) == 0 ? before : Unsettled;
    ++Answer.Count;
  }
  FFromWorker.fetch_add(1, std::memory_order_release);
  return true;
}

void TInstrument::Answer(const TWork& Work) {
  if (Work.Kind != TWork::wkStarted) return;
  FFromWorker.load(std::memory_order_acquire);
  for (uint32_t i = 0; i < Work.Count && i < TWork::Batch; ++i) {
    if (Work.Slots[i] >= FVoices.size()) continue;
    TVoice& voice = FVoices[Work.Slots[i]];
    voice.Handle = Work.Handles[i];
    voice.Generation = Work.Generations[i];
    voice.State = vsStocked;
  }
}

// ---- state ----

std::vector<uint8_t> TInstrument::SaveState(const TControls& Ports) {
  Own();
  std::vector<uint8_t> state =
      FStateWaits ? std::vector<uint8_t>(FWaiting.begin(), FWaiting.begin() + static_cast<ptrdiff_t>(FWaitingSize))
                  : host::SaveState(FPlug);
  Disown();
  if (state.size() < host::TSynthState::Size || GetInt32(&state[host::TSynthState::VersionOffset]) < LayoutVersion)
    return state;
  for (size_t p = 0; p < ParamCount; ++p)
    if (!std::isnan(Ports.Params[p]))
      PutInt32(&state[host::TSynthState::ParamsOffset + 4 * p], ParamValue(p, Ports.Params[p]));
  for (size_t f = 0; f < FlagCount; ++f)
    if (!std::isnan(Ports.Extra[xInvert1 + f]))
      state[host::TSynthState::InvertOffset + f] = On(Ports.Extra[xInvert1 + f]);
  return state;
}

// Taken in here unless an editor is open on another thread, which then takes it in.
bool TInstrument::RestoreState(const std::vector<uint8_t>& State) {
  host::TStoredParams stored;
  if (!host::StoredParams(State, stored)) return false;
  Own();
  if (!EditorsOpen() || OnEditorThread()) {
    LoadHere(State.data(), State.size());
  } else {
    FWaitingSize = std::min(State.size(), FWaiting.size());
    std::copy_n(State.begin(), FWaitingSize, FWaiting.begin());
    FStateWaits = true;
  }
  Disown();
  return true;
}

// By the owner. The plug-in reads no more than the first bytes of a state. The stock
// started with other phase settings is renewed as after a change of the ports.
void TInstrument::LoadHere(const uint8_t* State, size_t Size) {
  const size_t size = std::min(Size, StateCapacity);
  FStateStream.Data.assign(State, State + size);
  FStateStream.Position = 0;
  FGeneration.fetch_add(1, std::memory_order_acq_rel);
  FPlug->StreamState(&FStateStream, 0);
  FGeneration.fetch_add(1, std::memory_order_release);
  FStateWaits = false;
  ReadBack();
  RenewStockBeforeFirstBlock();
}

// Before the first block no voice is the audio thread's yet: by the owner on another thread.
void TInstrument::RenewStockBeforeFirstBlock() {
  if (FStarted) return;
  const uint32_t generation = FGeneration.load(std::memory_order_relaxed);
  for (TVoice& voice : FVoices)
    if (voice.State == vsStocked && voice.Generation != generation) {
      FPlug->KillVoice(voice.Handle);
      StartDirectly(voice);
    }
}

// ---- the editors' thread ----

void TInstrument::TakeInOnEditorThread() {
  if (!OnEditorThread()) return;
  Own();
  if (FStateWaits) LoadHere(FWaiting.data(), FWaitingSize);
  if (const uint32_t wish = FWantedFlags.exchange(0, std::memory_order_acquire))
    SetFlagsHere(MaskOf(wish), ValuesOf(wish));
  Disown();
}

void TInstrument::MoveControl(int32_t Index, float Value) {
  if (Index < 0 || Index >= ParamCount || std::isnan(Value)) return;
  const int32_t value = ParamValue(static_cast<size_t>(Index), Value);
  FPlug->ParamAccess(Index, value, kp::pfUpdateControl);
  FMoved[static_cast<size_t>(Index)] = value;
  FAgain.fetch_or(1u << Index, std::memory_order_release);
}

void TInstrument::SetFlags(TFlagBits Mask, TFlagBits Values) {
  Own();
  SetFlagsHere(Mask, Values);
  Disown();
}

// A fetch moves the control to the stored value; what the plug-in derives from it is
// stored again by the audio thread, in case it stored a newer value meanwhile.
void TInstrument::SyncControls() {
  for (int32_t p = 0; p < ParamCount; ++p)
    FMoved[static_cast<size_t>(p)] = FPlug->ParamAccess(p, 0, kp::pfFetch | kp::pfUpdateControl);
  FAgain.fetch_or(AllParams, std::memory_order_release);
}

TFlagBits TInstrument::Flags() const {
  const std::vector<uint8_t> state = host::SaveState(FPlug);
  TFlagBits flags = 0;
  for (size_t f = 0; f < FlagCount && state.size() >= host::TSynthState::Size; ++f)
    if (state[host::TSynthState::InvertOffset + f]) flags |= 1u << f;
  return flags;
}

}  // namespace lv2host
