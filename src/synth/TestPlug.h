#pragma once
// The Ternion plug-in object: 21 parameters over three oscillators, the saved state,
// and the voices that render them.
#include <atomic>
#include <cstdint>

#include "graphics/QuickLists.h"
#include "plugin/VclKestrelPlug.h"
#include "synth/EditorLink.h"
#include "synth/Oscillators.h"
#include "synth/ParamTable.h"

namespace synth {

using kp::HostObject;

extern const kp::PluginInfo PlugInfo;

constexpr int32_t StateVersion = 12;
constexpr int32_t StateBlockSize = 88;  // params, then the invert flags and the AM flag
constexpr int32_t StateSize = 4 + StateBlockSize;
constexpr int32_t NoAMTarget = -1;
constexpr int32_t RandomnessShift = 18;
constexpr int32_t PhaseOffsetUnit = 33554431;

// Rendering reads these whole, without locks.
static_assert(sizeof(std::atomic<int32_t>) == 4 && std::atomic<int32_t>::is_always_lock_free);
static_assert(sizeof(std::atomic<uint32_t>) == 4 && std::atomic<uint32_t>::is_always_lock_free);
static_assert(sizeof(std::atomic<float>) == 4 && std::atomic<float>::is_always_lock_free);
static_assert(sizeof(std::atomic<uint8_t>) == 1 && std::atomic<uint8_t>::is_always_lock_free);
static_assert(sizeof(std::atomic<const float*>) == sizeof(const float*) &&
              std::atomic<const float*>::is_always_lock_free);

// Derived values of one oscillator. Parameter access writes them while voices render,
// so each is written whole and read whole.
struct TOscRecord {
  std::atomic<int32_t> Cents{0};
  std::atomic<float> Level{0.0f};  // negated when inverted; exactly +0 means silent
  std::atomic<float> LeftGain{0.0f};
  std::atomic<float> RightGain{0.0f};
  std::atomic<int32_t> PhaseOffset{0};  // added to the right channel's starting phase
  std::atomic<int32_t> Detune{0};       // cents added to the right channel's pitch
  std::atomic<const float*> Wave{nullptr};
  std::atomic<uint8_t> Noise{0};
  std::atomic<uint8_t> SupersampleCapable{0};
};

// What an oscillator does in a block.
enum TPassKind : uint8_t { pkSilent, pkModulate, pkSupersampled, pkPlain };

struct TVoicePhases {
  uint32_t Left;
  uint32_t Right;
};

// The increments of the last block, by channel and oscillator, with the pitch sums and
// the pitch factor they were made from: short blocks skip the exponentials while
// nothing they depend on changed. Only the render thread touches it.
struct TIncrementCache {
  uint32_t Factor[2] = {~0u, ~0u};  // bits of the pitch factor; no factor has these
  uint32_t Cents[2][NumOscs]{};     // bits of the pitch sum
  uint32_t Increment[2][NumOscs]{};
};

// What the voice's last block did with each oscillator, and what that depended on: a
// block with the same change count, pitch, pitch factor and stereo state renders
// with it again (noise draws its increments anew). Only the render thread touches it.
struct TVoicePlan {
  bool Valid = false;
  bool Fusable = false;
  uint8_t Stereo = 0;
  uint8_t Noise = 0;   // bit o: oscillator o plays noise
  uint8_t Silent = 0;  // bit o: oscillator o only advances
  uint32_t Changes = 0;
  uint32_t Pitch = 0;   // bits
  uint32_t Factor = 0;  // bits
  TPassKind Kinds[NumOscs]{};
  TOscPass Left[NumOscs]{}, Right[NumOscs]{};
  // The one-pass rendering: the oscillators that sound, in order, and their pass.
  int32_t FusedCount = 0;
  int32_t FusedIndex[NumOscs]{};  // of each sounding oscillator
  TOscPass FusedLeft[NumOscs]{}, FusedRight[NumOscs]{};
  TFusedPass Fused = nullptr;
};

// One per started voice; its address is the handle the host holds.
struct TVoiceRecord {
  int32_t VoiceTag;
  kp::VoiceParams* Params;
  TVoicePhases Phases[NumOscs];
  uint8_t Stereo;  // renders its right channel separately; once set it stays set
  TIncrementCache Increments;
  TVoicePlan Plan;
};

class TTestPlug : public kp::TVclKestrelPlug {
 public:
  TTestPlug(int32_t Tag, HostObject* AHost);
  ~TTestPlug() override;

  intptr_t KP_STDCALL HostCommand(int32_t ID, int32_t Index, intptr_t Value) override;
  void KP_STDCALL StreamState(kp::IStream* Stream, int32_t Save) override;
  void KP_STDCALL NameQuery(int32_t Section, int32_t Index, int32_t Value, char* Dest) override;
  int32_t KP_STDCALL HostEvent(int32_t ID, int32_t Value, int32_t Flags) override;
  int32_t KP_STDCALL ParamAccess(int32_t Index, int32_t Value, int32_t Flags) override;
  intptr_t KP_STDCALL StartVoice(kp::VoiceParams* Params, int32_t VoiceTag) override;
  void KP_STDCALL ReleaseVoice(intptr_t Handle) override;
  void KP_STDCALL KillVoice(intptr_t Handle) override;
  int32_t KP_STDCALL VoiceEvent(intptr_t Handle, int32_t ID, int32_t Value, int32_t Flags) override;
  int32_t KP_STDCALL RenderVoice(intptr_t Handle, kp::StereoFrame* Buffer, int32_t* Length) override;

  // Editor-side setters.
  void SetInvert(int32_t Osc, bool Flag);
  void SetAM(bool Flag);
  // The range of parameter Index, 0..NumParams - 1.
  TParamRange ParamRange(int32_t Index) const;

  std::atomic<int32_t> Params[NumParams]{};
  std::atomic<uint8_t> InvertFlags[NumOscs]{};
  std::atomic<uint8_t> AMFlag{0};
  std::atomic<const float*> CustomWave{nullptr};
  TOscRecord Osc[NumOscs];
  graphics::TQuickListOf<TVoiceRecord> Voices{true};  // in start order
  std::atomic<int32_t> AMTarget{NoAMTarget};
  std::atomic<int32_t> Randomness{0};
  std::atomic<uint8_t> StereoFlag{0};
  std::atomic<uint8_t> SupersamplingFlag{0};
  // Advanced after every change of a value rendering reads (released, so a voice that
  // sees the new count sees the new values).
  std::atomic<uint32_t> Changes{0};

 private:
  void MakeEditor();
  IPlugEditor* View() const { return dynamic_cast<IPlugEditor*>(Editor); }
  void Changed() { Changes.fetch_add(1, std::memory_order_release); }
  void MakePlan(TVoiceRecord& Voice, float Pitch, float Factor, bool Stereo);
  void RedrawNoise(TVoicePlan& Plan) const;
  void SetAMTarget(bool Flag);
  void RecomputeLevels();
  void RecomputeGains(int32_t Osc);
  void ApplyShape(int32_t Osc, int32_t Shape);
  void RecomputeStereoFlag();
  void RestoreState(kp::IStream* Stream);
  void ClampRestored();
  void ReapplyParams();
  bool PlanKinds(TPassKind (&Kinds)[NumOscs]) const;
  uint8_t PlanPasses(TVoiceRecord& Voice, float Pitch, float Factor, bool Right, TOscPass (&Passes)[NumOscs]) const;
  static void PlanFused(TVoicePlan& Plan);
  static void RenderFused(TVoicePlan& Plan, bool Stereo, float* Frames, int32_t Length);
  void RenderChannels(const TPassKind (&Kinds)[NumOscs], TOscPass (&Left)[NumOscs], TOscPass* Right, float* Frames,
                      int32_t Length);
};

}  // namespace synth

KP_EXPORT kp::TKestrelPlug* KP_STDCALL CreatePlugInstance(kp::HostObject* Host, int32_t Tag);
