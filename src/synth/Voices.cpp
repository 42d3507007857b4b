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
void AdvanceSilent(const TOscPass& Pass, int32_t Length) {
  *Pass.Phase += static_cast<uint32_t>(Length) * Pass.Increment;
}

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

  const float factor = PitchFactor.load(Relaxed);

  TVoicePlan& plan = voice.Plan;
  const uint32_t changes = Changes.load(std::memory_order_acquire);
  if (plan.Valid && plan.Changes == changes && plan.Pitch == std::bit_cast<uint32_t>(pitch) &&
      plan.Factor == std::bit_cast<uint32_t>(factor) && plan.Stereo == voice.Stereo) {
    if (plan.Noise) RedrawNoise(plan);
  } else {
    MakePlan(voice, pitch, factor, stereo);
    plan.Changes = changes;
  }
  TOscPass* right = stereo ? plan.Right : nullptr;
  if (plan.Fusable) {
    RenderFused(plan, stereo, frames, length);
  } else {
    RenderChannels(plan.Kinds, plan.Left, right, frames, length);
  }
  if (!stereo) {
    for (TVoicePhases& phases : voice.Phases) phases.Right = phases.Left;
    if (!plan.Fusable) CopyLeftToRight(frames, length);
  }
  return 0;
}

void TTestPlug::MakePlan(TVoiceRecord& Voice, float Pitch, float Factor, bool Stereo) {
  TVoicePlan& plan = Voice.Plan;
  plan.Fusable = PlanKinds(plan.Kinds);
  plan.Noise = PlanPasses(Voice, Pitch, Factor, false, plan.Left);
  if (Stereo) PlanPasses(Voice, Pitch, Factor, true, plan.Right);
  plan.Pitch = std::bit_cast<uint32_t>(Pitch);
  plan.Factor = std::bit_cast<uint32_t>(Factor);
  plan.Stereo = Voice.Stereo;
  plan.Valid = true;
  if (plan.Fusable) PlanFused(plan);
}

// Fresh increments for the noise oscillators, drawn in the order PlanPasses draws them.
void TTestPlug::RedrawNoise(TVoicePlan& Plan) const {
  for (int32_t side = 0; side < (Plan.Stereo ? 2 : 1); ++side) {
    TOscPass* passes = side ? Plan.Right : Plan.Left;
    TOscPass* fused = side ? Plan.FusedRight : Plan.FusedLeft;
    for (int32_t o = 0; o < NumOscs; ++o) {
      if (!(Plan.Noise & (1 << o))) continue;
      passes[o].Increment = NoiseIncrementBase + RandomBelow(NoiseIncrementRange);
      if (Plan.Fusable && Plan.FusedIndex[o] >= 0) fused[Plan.FusedIndex[o]].Increment = passes[o].Increment;
    }
  }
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
// fresh increment; the right channel adds the detune. An increment is made anew only
// when its pitch sum or the pitch factor changed since the voice's last block.
// Returns which oscillators play noise.
uint8_t TTestPlug::PlanPasses(TVoiceRecord& Voice, float Pitch, float Factor, bool Right,
                              TOscPass (&Passes)[NumOscs]) const {
  uint8_t noise = 0;
  TIncrementCache& cache = Voice.Increments;
  const int32_t side = Right ? 1 : 0;
  const auto factorBits = std::bit_cast<uint32_t>(Factor);
  const bool sameFactor = cache.Factor[side] == factorBits;
  cache.Factor[side] = factorBits;
  for (int32_t o = 0; o < NumOscs; ++o) {
    const TOscRecord& osc = Osc[o];
    uint32_t increment;
    if (osc.Noise.load(Relaxed)) {
      increment = NoiseIncrementBase + RandomBelow(NoiseIncrementRange);
      noise = static_cast<uint8_t>(noise | 1 << o);
    } else {
      float cents = static_cast<float>(osc.Cents.load(Relaxed)) + Pitch;
      if (Right) cents = cents + static_cast<float>(osc.Detune.load(Relaxed));
      const auto centsBits = std::bit_cast<uint32_t>(cents);
      uint32_t& cached = cache.Increment[side][o];
      if (!sameFactor || cache.Cents[side][o] != centsBits) {
        cached = static_cast<uint32_t>(PitchToIncrement(cents, Factor));
        cache.Cents[side][o] = centsBits;
      }
      increment = cached;
    }
    TVoicePhases& phases = Voice.Phases[o];
    const float gain = Right ? osc.RightGain.load(Relaxed) : osc.LeftGain.load(Relaxed);
    Passes[o] = {osc.Wave.load(Relaxed), gain, increment, Right ? &phases.Right : &phases.Left};
  }
  return noise;
}

// The sounding oscillators in order for the one-pass rendering.
void TTestPlug::PlanFused(TVoicePlan& Plan) {
  int32_t count = 0;
  Plan.Silent = 0;
  for (int32_t o = 0; o < NumOscs; ++o) {
    Plan.FusedIndex[o] = -1;
    if (Plan.Kinds[o] == pkSilent) {
      Plan.Silent = static_cast<uint8_t>(Plan.Silent | 1 << o);
      continue;
    }
    Plan.FusedIndex[o] = count;
    Plan.FusedLeft[count] = Plan.Left[o];
    Plan.FusedRight[count] = Plan.Right[o];
    ++count;
  }
  Plan.FusedCount = count;
  Plan.Fused = count > 0 ? ChosenOscKernels().FusedPass(count, Plan.Kinds[NumOscs - 1] == pkModulate, Plan.Stereo != 0)
                         : nullptr;
}

void TTestPlug::RenderFused(TVoicePlan& Plan, bool Stereo, float* Frames, int32_t Length) {
  if (Plan.Silent)
    for (int32_t o = 0; o < NumOscs; ++o) {
      if (Plan.Kinds[o] != pkSilent) continue;
      AdvanceSilent(Plan.Left[o], Length);
      if (Stereo) AdvanceSilent(Plan.Right[o], Length);
    }
  if (Plan.Fused) {
    Plan.Fused(Plan.FusedLeft, Stereo ? Plan.FusedRight : nullptr, Frames, Length);
    return;
  }
  // Only while another thread is changing the levels can every oscillator read as silent.
  ClearChannel(Frames, Length);
  ClearChannel(Frames + 1, Length);
}

// One oscillator after another, each on both channels (Right null: the left only).
void TTestPlug::RenderChannels(const TPassKind (&Kinds)[NumOscs], TOscPass (&Left)[NumOscs], TOscPass* Right,
                               float* Frames, int32_t Length) {
  const int32_t channels = Right ? 2 : 1;
  TOscPass* passes[2] = {Left, Right};
  bool first = true;
  for (int32_t o = 0; o < NumOscs; ++o) {
    const TPassKind kind = Kinds[o];
    if (kind == pkSupersampled) {
      RunSupersampledPair(Left[o], Right ? &Right[o] : nullptr, Frames, Length, first);
      first = false;
      continue;
    }
    for (int32_t c = 0; c < channels; ++c) {
      TOscPass& pass = passes[c][o];
      float* out = Frames + c;
      switch (kind) {
        case pkSilent: AdvanceSilent(pass, Length); break;
        case pkModulate:
          if (first) ClearChannel(out, Length);  // nothing wrote the channel: it modulates silence
          *pass.Phase = RunKernel(kmModulate, pass.Wave, out, Length, pass.Gain, pass.Increment, *pass.Phase);
          break;
        case pkPlain:
        case pkSupersampled:  // not reached: rendered above
          *pass.Phase =
              RunKernel(first ? kmWrite : kmAdd, pass.Wave, out, Length, pass.Gain, pass.Increment, *pass.Phase);
          break;
      }
    }
    if (kind != pkSilent) first = false;
  }
  if (first)
    for (int32_t c = 0; c < channels; ++c) ClearChannel(Frames + c, Length);
}

}  // namespace synth
