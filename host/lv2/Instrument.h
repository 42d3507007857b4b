#pragma once
// The instrument behind the LV2 ports: a host of the plug-in's contract that turns MIDI
// into voices at their frames, control values into parameter access, and renders the
// voices with the envelope, velocity and level of the host library's renderer.
//
// The audio thread allocates nothing and takes no lock. The plug-in allocates a record
// in StartVoice and frees it in KillVoice, so both happen on a worker thread: the worker
// keeps a stock of voices started ahead (sized by the polyphony), and a note takes one.
// A voice that has not rendered yet is what StartVoice made, so it sounds as one started
// at the note. A host without a worker gets both calls on the audio thread instead.
#include <array>
#include <atomic>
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

// A job for the worker thread, or its answer; copied whole through the host's queue.
struct TWork {
  static constexpr uint32_t Batch = 32;
  enum TKind : uint32_t { wkKill, wkStart, wkStarted };
  TKind Kind = wkKill;
  uint32_t Count = 0;
  intptr_t Handles[Batch] = {};
  uint32_t Generations[Batch] = {};
  uint16_t Slots[Batch] = {};
};

// How jobs reach the worker: false when the host's queue is full.
class TWorkQueue {
 public:
  virtual ~TWorkQueue() = default;
  virtual bool Schedule(const TWork& Work) = 0;
};

class TInstrument {
 public:
  // Frames rendered at a time; longer blocks are rendered in pieces of this size.
  static constexpr int32_t ChunkFrames = 1024;
  // A stolen or silenced voice fades over this time rather than stopping at once.
  static constexpr double FadeSeconds = 0.005;
  // Each sounding voice may leave one fading voice behind, and as many again wait started.
  static constexpr int32_t SlotCount = 4 * MaxPolyphony;

  TInstrument() = default;
  ~TInstrument();
  TInstrument(const TInstrument&) = delete;
  TInstrument& operator=(const TInstrument&) = delete;

  // Loads and creates the plug-in, sets the sample rate and starts the first stock of
  // voices. Queue is the host's worker, or null. False with Error set.
  bool Open(const std::string& PluginPath, double SampleRate, TWorkQueue* Queue, std::string& Error);

  // ---- the audio thread ----
  // Control values first, then the block's MIDI messages in frame order, then Render,
  // then Flush, which hands the worker what it has to do.
  void BeginBlock(const TControls& Controls);
  void Midi(uint32_t Frame, const uint8_t* Message, uint32_t Size);
  void Render(float* Left, float* Right, uint32_t Frames);
  void Flush();
  void Answer(const TWork& Work);  // the worker's answer

  // ---- the worker thread ----
  // Returns the answer to send back, if any.
  bool Work(const TWork& Job, TWork& Answer);

  // ---- not with rendering or working ----
  std::vector<uint8_t> SaveState() const;
  // Any version the plug-in reads; control values seen after it apply only when they change.
  void RestoreState(const std::vector<uint8_t>& State);

  // Voices that sound (held, released or fading), and those started ahead.
  int32_t LiveVoices() const;
  int32_t StockedVoices() const;
  kp::TKestrelPlug* Plug() const { return FPlug; }

 private:
  static constexpr int64_t NotReleased = int64_t{1} << 60;
  static constexpr int64_t NotFading = -1;
  static constexpr uint32_t Unsettled = 1;  // odd: never a settled generation

  enum TSlotState : uint8_t { vsFree, vsStarting, vsStocked, vsPlaying };

  struct TVoice {
    kp::VoiceParams Params{};  // the host's record; the plug-in reads the pitch from it
    intptr_t Handle = 0;
    uint32_t Generation = 0;        // of the settings it was started with
    int64_t Start = 0;              // frame of the note-on
    int64_t Held = NotReleased;     // frames the key was held, once released
    int64_t FadeStart = NotFading;  // frame a steal or silencing began to fade it
    int32_t Key = 0;
    float Volume = 0;
    bool Sustained = false;  // let go while the pedal was down
    TSlotState State = vsFree;
  };

  struct TPendingNote {
    int32_t Key, Velocity;
    bool Sustained;
  };

  void ApplyParams(const TControls& Controls);
  void ApplyFlags(const TControls& Controls);
  void ApplyVoiceLimit();
  void NoteOn(int64_t At, int32_t Key, int32_t Velocity, bool Sustained = false);
  void NoteOff(int64_t At, int32_t Key);
  void Release(TVoice& Voice, int64_t At);
  void Pedal(int64_t At, bool Down);
  void ReleaseAll(int64_t At);
  void FadeAll(int64_t At);
  TVoice* TakeStocked();
  TVoice* Oldest(bool Fading);
  int32_t SoundingVoices() const;  // not fading
  int32_t CountOf(TSlotState State) const;
  void RenderChunk(int64_t From, int32_t Frames);
  void Fade(const TVoice& Voice, int64_t From, int32_t Frames);
  int64_t EndOf(const TVoice& Voice) const;
  void Kill(TVoice& Voice);
  void SendKills();
  void RequestStock(int32_t Missing);
  void StartDirectly(TVoice& Voice);
  intptr_t StartVoice(TVoice& Voice);
  void ReadBack();

  host::TPluginLibrary FLibrary;
  host::THost FHost;
  kp::TKestrelPlug* FPlug = nullptr;
  TWorkQueue* FQueue = nullptr;
  double FRate = 0;
  int64_t FFadeFrames = 1;

  std::array<TVoice, SlotCount> FVoices{};
  std::array<kp::StereoFrame, ChunkFrames> FScratch{};
  std::array<float, 2 * ChunkFrames> FMix{};
  host::TMemoryStream FStateStream;  // reserved: a switch change goes through a state

  // Even while the settings a start reads are still; odd while they change.
  std::atomic<uint32_t> FGeneration{0};
  // The hand-over of slots and voice records in both directions, whatever the host's
  // queue does: a release before a job is sent or answered, an acquire on receiving it.
  std::atomic<uint32_t> FToWorker{0}, FFromWorker{0};
  std::array<intptr_t, 2 * SlotCount> FKills{};  // handles for the worker to kill
  size_t FKillCount = 0;
  std::array<TPendingNote, MaxPolyphony> FPending{};  // notes that found no voice started
  size_t FPendingCount = 0;
  int32_t FNextTag = 1;  // on the thread that starts voices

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
};

}  // namespace lv2host
