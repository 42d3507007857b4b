// The voices of the Ternion plug-in: started, rendered block by block and killed on
// the host's render thread, while parameter access changes the oscillator records.
#include <algorithm>
#include <bit>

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

enum TPassKind : uint8_t { pkSilent, pkModulate, pkSupersampled, pkPlain };

struct TPlannedPass {
  TPassKind Kind;
  TOscPass Pass;
};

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
  const int32_t index = Voices.IndexOf(reinterpret_cast<void*>(Handle));
  if (index < 0) return;  // not a live voice: nothing to free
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
  float* out = reinterpret_cast<float*>(Buffer);
  const bool mono = voice.Stereo == 0;
  RenderChannel(voice, out, length, pitch, false, mono);
  if (mono) {
    for (TVoicePhases& phases : voice.Phases) phases.Right = phases.Left;
  } else {
    RenderChannel(voice, out + 1, length, pitch, true, false);
  }
  return 0;
}

// One channel: oscillator 1, 2, 3 in this order, so that oscillator 3, when it is the
// AM target, multiplies the sum of the other two. Mono renders the left channel and
// copies it to the right.
void TTestPlug::RenderChannel(TVoiceRecord& Voice, float* Out, int32_t Length, float Pitch, bool Right, bool Mono) {
  TPlannedPass plan[NumOscs];
  const int32_t amTarget = AMTarget.load(Relaxed);
  const bool supersampling = SupersamplingFlag.load(Relaxed) != 0;
  bool fusable = true;
  int32_t active = 0;
  for (int32_t o = 0; o < NumOscs; ++o) {
    const TOscRecord& osc = Osc[o];
    TPlannedPass& planned = plan[o];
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
    planned.Pass = {osc.Wave.load(Relaxed), gain, increment, Right ? &phases.Right : &phases.Left};
    if (std::bit_cast<uint32_t>(osc.Level.load(Relaxed)) == 0) {
      planned.Kind = pkSilent;
      continue;
    }
    if (amTarget == o) {
      planned.Kind = pkModulate;
      fusable = fusable && active > 0 && o == NumOscs - 1;
    } else if (supersampling && osc.SupersampleCapable.load(Relaxed)) {
      planned.Kind = pkSupersampled;
      fusable = false;
    } else {
      planned.Kind = pkPlain;
    }
    ++active;
  }

  TOscPass fused[NumOscs];
  int32_t count = 0;
  bool first = true;
  for (TPlannedPass& planned : plan) {
    TOscPass& pass = planned.Pass;
    switch (planned.Kind) {
      case pkSilent:
        *pass.Phase += static_cast<uint32_t>(Length) * pass.Increment;
        break;
      case pkModulate:
        if (fusable) {
          fused[count++] = pass;
          break;
        }
        // Nothing wrote the channel before it: it modulates silence.
        if (first) ClearChannel(Out, Length);
        *pass.Phase = RunKernel(kmModulate, pass.Wave, Out, Length, pass.Gain, pass.Increment, *pass.Phase);
        first = false;
        break;
      case pkSupersampled:
        *pass.Phase = RunSupersampled(pass.Wave, Out, Length, pass.Gain, pass.Increment, *pass.Phase, first);
        first = false;
        break;
      case pkPlain:
        if (fusable) {
          fused[count++] = pass;
          break;
        }
        *pass.Phase = RunKernel(first ? kmWrite : kmAdd, pass.Wave, Out, Length, pass.Gain, pass.Increment,
                                *pass.Phase);
        first = false;
        break;
    }
  }
  if (fusable && count > 0) {
    RunFused(fused, count, plan[NumOscs - 1].Kind == pkModulate, Mono, Out, Length);
    return;
  }
  // Only while another thread is changing the levels can every oscillator read as silent.
  if (first) ClearChannel(Out, Length);
  if (Mono) CopyLeftToRight(Out, Length);
}

}  // namespace synth
