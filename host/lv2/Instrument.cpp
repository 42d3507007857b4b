#include "host/lv2/Instrument.h"

#include <algorithm>
#include <cmath>

#include "host/lib/PluginState.h"
#include "host/lib/Score.h"

namespace lv2host {

namespace {

constexpr uint8_t NoteOffStatus = 0x80, NoteOnStatus = 0x90, ControlStatus = 0xB0;
constexpr uint8_t SustainPedal = 64, AllSoundOff = 120, ResetControllers = 121, AllNotesOff = 123;
constexpr uint8_t LastModeMessage = 127;  // 124..127 change the mode and end every note
constexpr size_t StateCapacity = 256;

// The parameters' ranges, from the plug-in's table at build time.
struct TRange {
  int32_t Min, Max;
};
constexpr TRange Ranges[ParamCount] = {
#include TERNION_PARAM_RANGES
};

bool On(float Value) { return Value > 0.5f; }

}  // namespace

TInstrument::~TInstrument() {
  if (!FPlug) return;
  for (TVoice& voice : FVoices)
    if (voice.Active) Kill(voice);
  FPlug->FreePlugin();
}

bool TInstrument::Open(const std::string& PluginPath, double SampleRate, std::string& Error) {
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
  FRate = SampleRate;
  FFadeFrames = std::max<int64_t>(1, std::llround(FadeSeconds * SampleRate));
  FPlug->HostCommand(kp::pcSetSampleRate, 0, static_cast<intptr_t>(std::lround(SampleRate)));
  FPlug->HostCommand(kp::pcSetQuality, 0, 0);
  FStateStream.Data.reserve(StateCapacity);
  ReadBack();
  return true;
}

// What the plug-in holds after construction or a restore: the values and the switches.
void TInstrument::ReadBack() {
  for (int32_t p = 0; p < ParamCount; ++p) FPushed[static_cast<size_t>(p)] = FPlug->ParamAccess(p, 0, kp::pfFetch);
  const std::vector<uint8_t> state = host::SaveState(FPlug);
  for (size_t f = 0; f < FFlags.size(); ++f)
    FFlags[f] = state.size() >= host::TSynthState::Size && state[host::TSynthState::InvertOffset + f] != 0;
}

// ---- controls ----

void TInstrument::BeginBlock(const TControls& Controls) {
  if (FAdoptControls) {
    // The state just restored wins over ports the host has not moved since.
    std::copy(std::begin(Controls.Params), std::end(Controls.Params), FSeen.begin());
    std::copy(std::begin(Controls.Extra), std::begin(Controls.Extra) + xAttack, FSeen.begin() + ParamCount);
    FAdoptControls = false;
    FFirstBlock = false;
  }
  ApplyParams(Controls);
  ApplyFlags(Controls);
  const auto value = [&](TExtraIndex Index, float Current) {
    const float v = Controls.Extra[Index];
    return std::isnan(v) ? Current : std::clamp(v, ExtraPorts[Index].Min, ExtraPorts[Index].Max);
  };
  FEnvelope.Attack = value(xAttack, static_cast<float>(FEnvelope.Attack));
  FEnvelope.Decay = value(xDecay, static_cast<float>(FEnvelope.Decay));
  FEnvelope.Sustain = value(xSustain, static_cast<float>(FEnvelope.Sustain));
  FEnvelope.Release = value(xRelease, static_cast<float>(FEnvelope.Release));
  FLevel = value(xLevel, FLevel);
  FPolyphony = static_cast<int32_t>(std::lround(value(xPolyphony, static_cast<float>(FPolyphony))));
  ApplyVoiceLimit();
  FFirstBlock = false;
}

// A changed port becomes a parameter access as host automation does it: store the value
// and move the editor's control.
void TInstrument::ApplyParams(const TControls& Controls) {
  for (size_t p = 0; p < ParamCount; ++p) {
    const float port = Controls.Params[p];
    if (std::isnan(port) || (!FFirstBlock && port == FSeen[p])) continue;
    FSeen[p] = port;
    const auto value = static_cast<int32_t>(std::lround(std::clamp(port, static_cast<float>(Ranges[p].Min), static_cast<float>(Ranges[p].Max))));
    if (value == FPushed[p]) continue;
    FPlug->ParamAccess(static_cast<int32_t>(p), value, kp::pfStore | kp::pfUpdateControl);
    FPushed[p] = value;
  }
}

// The invert and AM switches live only in the plug-in's state: a change is a state
// saved, its flag bytes set, and restored, all in memory reserved beforehand.
void TInstrument::ApplyFlags(const TControls& Controls) {
  bool changed = false;
  std::array<bool, 4> flags = FFlags;
  for (size_t f = 0; f < flags.size(); ++f) {
    const float port = Controls.Extra[xInvert1 + f];
    float& seen = FSeen[ParamCount + f];
    if (std::isnan(port) || (!FFirstBlock && port == seen)) continue;
    seen = port;
    flags[f] = On(port);
    changed = changed || flags[f] != FFlags[f];
  }
  if (!changed) return;
  FStateStream.Data.clear();
  FStateStream.Position = 0;
  FPlug->StreamState(&FStateStream, 1);
  for (size_t f = 0; f < flags.size(); ++f) host::SetStateFlag(FStateStream.Data, host::TSynthState::InvertOffset + f, flags[f]);
  FStateStream.Position = 0;
  FPlug->StreamState(&FStateStream, 0);
  FFlags = flags;
}

// A lowered limit fades the oldest voices beyond it.
void TInstrument::ApplyVoiceLimit() {
  while (SoundingVoices() > FPolyphony) Oldest(false)->FadeStart = FNow;
}

// ---- MIDI ----

void TInstrument::Midi(uint32_t Frame, const uint8_t* Message, uint32_t Size) {
  if (Size < 3) return;
  const int64_t at = FNow + Frame;
  const uint8_t status = Message[0] & 0xF0;
  const int32_t a = Message[1] & 0x7F, b = Message[2] & 0x7F;
  if (status == NoteOnStatus && b > 0) {
    NoteOn(at, a, b);
  } else if (status == NoteOnStatus || status == NoteOffStatus) {
    NoteOff(at, a);
  } else if (status == ControlStatus) {
    if (a == SustainPedal) Pedal(at, b >= 64);
    else if (a == AllSoundOff) FadeAll(at);
    else if (a == ResetControllers) Pedal(at, false);
    else if (a >= AllNotesOff && a <= LastModeMessage) ReleaseAll(at);
  }
}

void TInstrument::NoteOn(int64_t At, int32_t Key, int32_t Velocity) {
  if (SoundingVoices() >= FPolyphony) Oldest(false)->FadeStart = At;
  TVoice* voice = FreeSlot();
  if (!voice) {
    // Every slot fades: the one furthest along goes now.
    voice = Oldest(true);
    Kill(*voice);
  }
  voice->Params = {};
  voice->Params.Pitch = host::KeyToCents(Key);
  voice->Start = At;
  voice->Held = NotReleased;
  voice->FadeStart = NotFading;
  voice->Key = Key;
  voice->Volume = host::VelocityVolume(Velocity);
  voice->Sustained = false;
  voice->Active = true;
  voice->Handle = FPlug->StartVoice(&voice->Params, FNextTag++);
}

void TInstrument::NoteOff(int64_t At, int32_t Key) {
  for (TVoice& voice : FVoices) {
    if (!voice.Active || voice.Key != Key || voice.Held != NotReleased || voice.Sustained || voice.Start > At) continue;
    if (FPedal) voice.Sustained = true;
    else voice.Held = At - voice.Start;
  }
}

void TInstrument::Pedal(int64_t At, bool Down) {
  FPedal = Down;
  if (Down) return;
  for (TVoice& voice : FVoices)
    if (voice.Active && voice.Sustained) {
      voice.Held = At - voice.Start;
      voice.Sustained = false;
    }
}

void TInstrument::ReleaseAll(int64_t At) {
  for (TVoice& voice : FVoices)
    if (voice.Active && voice.Held == NotReleased && voice.Start <= At) {
      voice.Held = At - voice.Start;
      voice.Sustained = false;
    }
}

void TInstrument::FadeAll(int64_t At) {
  for (TVoice& voice : FVoices)
    if (voice.Active && voice.FadeStart == NotFading) voice.FadeStart = std::max(At, voice.Start);
}

TInstrument::TVoice* TInstrument::FreeSlot() {
  for (TVoice& voice : FVoices)
    if (!voice.Active) return &voice;
  return nullptr;
}

// The voice started first among the sounding ones, or the one whose fade began first.
TInstrument::TVoice* TInstrument::Oldest(bool Fading) {
  TVoice* oldest = nullptr;
  for (TVoice& voice : FVoices) {
    if (!voice.Active || (voice.FadeStart != NotFading) != Fading) continue;
    const int64_t when = Fading ? voice.FadeStart : voice.Start;
    if (!oldest || when < (Fading ? oldest->FadeStart : oldest->Start)) oldest = &voice;
  }
  return oldest;
}

int32_t TInstrument::SoundingVoices() const {
  return static_cast<int32_t>(
      std::count_if(FVoices.begin(), FVoices.end(), [](const TVoice& v) { return v.Active && v.FadeStart == NotFading; }));
}

int32_t TInstrument::LiveVoices() const {
  return static_cast<int32_t>(std::count_if(FVoices.begin(), FVoices.end(), [](const TVoice& v) { return v.Active; }));
}

// ---- rendering ----

void TInstrument::Render(float* Left, float* Right, uint32_t Frames) {
  for (uint32_t done = 0; done < Frames;) {
    const auto frames = static_cast<int32_t>(std::min<uint32_t>(ChunkFrames, Frames - done));
    RenderChunk(FNow + done, frames);
    for (int32_t i = 0; i < frames; ++i) {
      Left[done + static_cast<uint32_t>(i)] = FMix[static_cast<size_t>(2 * i)];
      Right[done + static_cast<uint32_t>(i)] = FMix[static_cast<size_t>(2 * i + 1)];
    }
    done += static_cast<uint32_t>(frames);
  }
  FNow += Frames;
}

void TInstrument::RenderChunk(int64_t From, int32_t Frames) {
  std::fill(FMix.begin(), FMix.begin() + 2 * Frames, 0.0f);
  const int64_t end = From + Frames;
  for (TVoice& voice : FVoices) {
    if (!voice.Active || voice.Start >= end) continue;
    const int64_t first = std::max(voice.Start, From);
    int32_t length = static_cast<int32_t>(end - first);
    FPlug->RenderVoice(voice.Handle, FScratch.data(), &length);
    if (voice.FadeStart != NotFading) Fade(voice, first, length);
    host::MixEnveloped(FEnvelope, FRate, first - voice.Start, voice.Held, voice.Volume * FLevel, FScratch.data(), length,
                       FMix.data() + 2 * (first - From));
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

void TInstrument::Kill(TVoice& Voice) {
  FPlug->KillVoice(Voice.Handle);
  Voice.Active = false;
  Voice.Handle = 0;
}

// ---- state ----

std::vector<uint8_t> TInstrument::SaveState() const { return host::SaveState(FPlug); }

void TInstrument::RestoreState(const std::vector<uint8_t>& State) {
  host::LoadState(FPlug, State);
  ReadBack();
  FAdoptControls = true;
}

}  // namespace lv2host
