#pragma once
// The instrument behind the LV2 ports: a host of the plug-in's contract that turns MIDI
// into voices at their frames, control values into parameter access, and renders the
// voices with the envelope, velocity and level of the host library's renderer.
// Everything the audio thread touches is made in Open: rendering allocates nothing of
// its own and takes no lock.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/lib/Host.h"
#include "host/lib/Render.h"
#include "host/lv2/Ports.h"

namespace lv2host {

// The control ports' values at the start of a block; NaN for a port not connected.
struct TControls {
  float Params[ParamCount];
  float Extra[ExtraCount];
};

class TInstrument {
 public:
  // Frames rendered at a time; longer blocks are rendered in pieces of this size.
  static constexpr int32_t ChunkFrames = 1024;
  // A stolen or silenced voice fades over this time rather than stopping at once.
  static constexpr double FadeSeconds = 0.005;
  // Each sounding voice may leave one fading voice behind.
  static constexpr int32_t SlotCount = 2 * MaxPolyphony;

  TInstrument() = default;
  ~TInstrument();
  TInstrument(const TInstrument&) = delete;
  TInstrument& operator=(const TInstrument&) = delete;

  // Loads and creates the plug-in, sets the sample rate. False with Error set.
  bool Open(const std::string& PluginPath, double SampleRate, std::string& Error);

  // ---- the audio thread ----
  // Control values first, then the block's MIDI messages in frame order, then Render.
  void BeginBlock(const TControls& Controls);
  void Midi(uint32_t Frame, const uint8_t* Message, uint32_t Size);
  void Render(float* Left, float* Right, uint32_t Frames);

  // ---- not with rendering ----
  std::vector<uint8_t> SaveState() const;
  // Any version the plug-in reads; control values seen after it apply only when they change.
  void RestoreState(const std::vector<uint8_t>& State);

  // Voices that still sound (held, released or fading).
  int32_t LiveVoices() const;
  kp::TKestrelPlug* Plug() const { return FPlug; }

 private:
  static constexpr int64_t NotReleased = int64_t{1} << 60;
  static constexpr int64_t NotFading = -1;

  struct TVoice {
    kp::VoiceParams Params{};  // the host's record; the plug-in reads the pitch from it
    intptr_t Handle = 0;
    int64_t Start = 0;              // frame of the note-on
    int64_t Held = NotReleased;     // frames the key was held, once released
    int64_t FadeStart = NotFading;  // frame a steal or silencing began to fade it
    int32_t Key = 0;
    float Volume = 0;
    bool Sustained = false;  // let go while the pedal was down
    bool Active = false;
  };

  void ApplyParams(const TControls& Controls);
  void ApplyFlags(const TControls& Controls);
  void ApplyVoiceLimit();
  void NoteOn(int64_t At, int32_t Key, int32_t Velocity);
  void NoteOff(int64_t At, int32_t Key);
  void Pedal(int64_t At, bool Down);
  void ReleaseAll(int64_t At);
  void FadeAll(int64_t At);
  TVoice* FreeSlot();
  TVoice* Oldest(bool Fading);
  int32_t SoundingVoices() const;  // not fading
  void RenderChunk(int64_t From, int32_t Frames);
  void Fade(const TVoice& Voice, int64_t From, int32_t Frames);
  int64_t EndOf(const TVoice& Voice) const;
  void Kill(TVoice& Voice);
  void ReadBack();

  host::TPluginLibrary FLibrary;
  host::THost FHost;
  kp::TKestrelPlug* FPlug = nullptr;
  double FRate = 0;
  int64_t FFadeFrames = 1;

  std::array<TVoice, SlotCount> FVoices{};
  std::array<kp::StereoFrame, ChunkFrames> FScratch{};
  std::array<float, 2 * ChunkFrames> FMix{};
  host::TMemoryStream FStateStream;  // reserved: a switch change goes through a state

  std::array<int32_t, ParamCount> FPushed{};  // what the plug-in holds
  std::array<bool, 4> FFlags{};               // the three invert switches and AM
  std::array<float, ParamCount + ExtraCount> FSeen{};
  bool FFirstBlock = true;
  bool FAdoptControls = false;  // after a restore: take the ports as they are

  host::TEnvelope FEnvelope;
  float FLevel = 0.5f;
  int32_t FPolyphony = 64;
  bool FPedal = false;
  int64_t FNow = 0;  // frame at the start of the current block
  int32_t FNextTag = 1;
};

}  // namespace lv2host
