// The voices of the Ternion plug-in: started, rendered block by block and killed on
// the host's render thread, while parameter access changes the oscillator records.
#include <algorithm>
#include <bit>

#include "plugin/Boundary.h"
#include "synth/Oscillators.h"
#include "synth/TestPlug.h"

namespace synth {

using namespace kp;

namespace {

constexpr auto Relaxed = std::memory_order_relaxed;

// Noise plays its table at a random speed, drawn anew for every block and channel.
constexpr uint32_t NoiseIncrementBase = 627494;
constexpr uint32_t NoiseIncrementRange = 627494;

// Random start offsets: (r − R div 2) × 256 for a draw r over 0 .. R − 1.
uint32_t RandomOffset(int32_t R) {
  const uint32_t draw = RandomBelow(static_cast<uint32_t>(R));
  return (draw - static_cast<uint32_t>(R / 2)) * 256u;
}

void ClearChannel(float* Out, int32_t Length) {
  for (int32_t i = 0; i < Length; ++i) Out[i * FrameStride] = 0.0f;
}

void CopyLeftToRight(float* Out, int32_t Length) {
  for (int32_t i = 0; i < Length; ++i) Out[i * FrameStride + 1] = Out[i * FrameStride];
}

// Silent oscillators only advance.
void AdvanceSilent(const TOscPass& Pass, int32_t Length) { *Pass.Phase += static_cast<uint32_t>(Length) * Pass.Increment; }

}  // namespace

intptr_t KP_STDCALL TTestPlug::StartVoice(VoiceParams* AParams, int32_t VoiceTag) {
  auto* voice = new TVoiceRecord{};
  voice->VoiceTag = VoiceTag;
  voice->Params = AParams;
  const int32_t r = Randomness.load(Relaxed);
  for (int32_t o = 0; o < NumOscs; ++o) {
    TVoicePhases& phases = voice->Phases[o];
    phases.Left = 0;
    phases.Right = static_cast<uint32_t>(Osc[o].PhaseOffset.load(Relaxed));
    if (r != 0) {
      phases.Left += RandomOffset(r);
      phases.Right += RandomOffset(r);
    }
  }
  voice->Stereo = StereoFlag.load(Relaxed);
  Voices.Add(voice);
  return reinterpret_cast<intptr_t>(voice);
}

// The voice sounds on until the host kills it.
void KP_STDCALL TTestPlug::ReleaseVoice(intptr_t) {}

void KP_STDCALL TTestPlug::KillVoice(intptr_t Handle) {
  const int32_t index = Voices.IndexOf(reinterpret_cast<TVoiceRecord*>(Handle));
  KP_REFUSE_HANDLE_UNLESS(index >= 0, "KillVoice", "not a live voice:", Handle);  // nothing to free
  Voices.Delete(index);
  delete reinterpret_cast<TVoiceRecord*>(Handle);
}

int32_t KP_STDCALL TTestPlug::VoiceEvent(intptr_t, int32_t, int32_t, int32_t) { return 0; }

int32_t KP_STDCALL TTestPlug::RenderVoice(intptr_t Handle, StereoFrame* Buffer, int32_t* Length) {
  TVoiceRecord& voice = *reinterpret_cast<TVoiceRecord*>(Handle);
  const int32_t length = std::max(*Length, 0);
  // The host may change the pitch from another thread: read it whole, once per block.
  const float pitch = std::atomic_ref<float>(voice.Params->Pitch).load(Relaxed);
  if (StereoFlag.load(Relaxed)) voice.Stereo = 1;
  const bool stereo = voice.Stereo != 0;
  float* frames = reinterpret_cast<float*>(Buffer);

  TPassKind kinds[NumOscs];
  const bool fusable = PlanKinds(kinds);
  TOscPass left[NumOscs], right[NumOscs];
  PlanPasses(voice, pitch, false, left);
  if (stereo) PlanPasses(voice, pitch, true, right);
  if (fusable) {
    RenderFused(kinds, left, stereo ? right : nullptr, frames, length);
  } else {
    RenderChannel(kinds, left, frames, length);
    if (stereo) RenderChannel(kinds, right, frames + 1, length);
  }
  if (!stereo) {
    for (TVoicePhases& phases : voice.Phases) phases.Right = phases.Left;
    if (!fusable) CopyLeftToRight(frames, length);
  }
  return 0;
}

// What each oscillator does in this block: oscillator 3 is processed last, so when it
// is the AM target it multiplies the sum of the other two. True when the block can be
// rendered in one pass: nothing supersampled, and a modulator only after another.
bool TTestPlug::PlanKinds(TPassKind (&Kinds)[NumOscs]) const {
  const int32_t amTarget = AMTarget.load(Relaxed);
  const bool supersampling = SupersamplingFlag.load(Relaxed) != 0;
  bool fusable = true;
  int32_t active = 0;
  for (int32_t o = 0; o < NumOscs; ++o) {
    const TOscRecord& osc = Osc[o];
    if (std::bit_cast<uint32_t>(osc.Level.load(Relaxed)) == 0) {
      Kinds[o] = pkSilent;
      continue;
    }
    if (amTarget == o) {
      Kinds[o] = pkModulate;
      fusable = fusable && active > 0 && o == NumOscs - 1;
    } else if (supersampling && osc.SupersampleCapable.load(Relaxed)) {
      Kinds[o] = pkSupersampled;
      fusable = false;
    } else {
      Kinds[o] = pkPlain;
    }
    ++active;
  }
  return fusable;
}

// Table, gain, increment and phase of each oscillator on one channel. Noise draws a
// fresh increment; the right channel adds the detune.
void TTestPlug::PlanPasses(TVoiceRecord& Voice, float Pitch, bool Right, TOscPass (&Passes)[NumOscs]) const {
  for (int32_t o = 0; o < NumOscs; ++o) {
    const TOscRecord& osc = Osc[o];
    uint32_t increment;
    if (osc.Noise.load(Relaxed)) {
      increment = NoiseIncrementBase + RandomBelow(NoiseIncrementRange);
    } else {
      float cents = static_cast<float>(osc.Cents.load(Relaxed)) + Pitch;
      if (Right) cents = cents + static_cast<float>(osc.Detune.load(Relaxed));
      increment = static_cast<uint32_t>(PitchToIncrement(cents));
    }
    TVoicePhases& phases = Voice.Phases[o];
    const float gain = Right ? osc.RightGain.load(Relaxed) : osc.LeftGain.load(Relaxed);
    Passes[o] = {osc.Wave.load(Relaxed), gain, increment, Right ? &phases.Right : &phases.Left};
  }
}

void TTestPlug::RenderFused(const TPassKind (&Kinds)[NumOscs], TOscPass (&Left)[NumOscs], TOscPass* Right,
                            float* Frames, int32_t Length) {
  TOscPass left[NumOscs], right[NumOscs];
  int32_t count = 0;
  for (int32_t o = 0; o < NumOscs; ++o) {
    if (Kinds[o] == pkSilent) {
      AdvanceSilent(Left[o], Length);
      if (Right) AdvanceSilent(Right[o], Length);
      continue;
    }
    left[count] = Left[o];
    if (Right) right[count] = Right[o];
    ++count;
  }
  if (count > 0) {
    RunFused(left, Right ? right : nullptr, count, Kinds[NumOscs - 1] == pkModulate, Frames, Length);
    return;
  }
  // Only while another thread is changing the levels can every oscillator read as silent.
  ClearChannel(Frames, Length);
  ClearChannel(Frames + 1, Length);
}

// One channel, one oscillator after another.
void TTestPlug::RenderChannel(const TPassKind (&Kinds)[NumOscs], TOscPass (&Passes)[NumOscs], float* Out,
                              int32_t Length) {
  bool first = true;
  for (int32_t o = 0; o < NumOscs; ++o) {
    TOscPass& pass = Passes[o];
    switch (Kinds[o]) {
      case pkSilent:
        AdvanceSilent(pass, Length);
        break;
      case pkModulate:
        if (first) ClearChannel(Out, Length);  // nothing wrote the channel: it modulates silence
        *pass.Phase = RunKernel(kmModulate, pass.Wave, Out, Length, pass.Gain, pass.Increment, *pass.Phase);
        first = false;
        break;
      case pkSupersampled:
        *pass.Phase = RunSupersampled(pass.Wave, Out, Length, pass.Gain, pass.Increment, *pass.Phase, first);
        first = false;
        break;
      case pkPlain:
        *pass.Phase = RunKernel(first ? kmWrite : kmAdd, pass.Wave, Out, Length, pass.Gain, pass.Increment, *pass.Phase);
        first = false;
        break;
    }
  }
  if (first) ClearChannel(Out, Length);
}

}  // namespace synth
