#pragma once
// The instrument behind the LV2 ports: a host of the plug-in's contract that turns MIDI
// into voices at their frames, control values into parameter access, and renders the
// voices with the envelope, velocity and level of the host library's renderer. Pitch
// bend sets the pitch of the voices' records, which the plug-in reads at every render;
// CC 7 and CC 10 scale and pan the mix; a program change loads one of the bundle's presets.
//
// The audio thread allocates nothing and never waits. The plug-in allocates a record
// in StartVoice and frees it in KillVoice, so both happen on a worker thread: the worker
// keeps a stock of voices started ahead (sized by the polyphony), and a note takes one.
// A voice that has not rendered yet is what StartVoice made, so it sounds as one started
// at the note. A host without a worker gets both calls on the audio thread instead.
//
// What the plug-in holds (parameters, switches, a restored state) has one owner at a time:
// the audio thread takes port values in at the start of a block when no one else owns it
// (else the ports count a block later), other threads wait for its short turn. A state
// load or a switch moves the editor's controls, and the toolkit behind every editor of the
// process belongs to the thread the editors run on: while one is open, such work waits for
// that thread; otherwise it is done where it arrives. The audio thread only stores
// parameters; the editor's controls follow the host through the UI.
#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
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
  enum TKind : uint32_t { wkKill, wkStart, wkStarted, wkProgram };
  TKind Kind = wkKill;
  uint32_t Count = 0;  // of a program: its number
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

// Told on the editor's thread of every change the editor makes to a parameter.
class TEditorListener {
 public:
  virtual void ParamChanged(int32_t Index, int32_t Value) = 0;

 protected:
  ~TEditorListener() = default;
};

// The four switches (three inverts, AM) as bits 0..3.
using TFlagBits = uint32_t;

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
  // then Flush, which hands the worker what it has to do. Until the audio thread has once
  // owned the state (a restore on another thread may still be starting the first voices),
  // blocks are silent and their notes wait.
  void BeginBlock(const TControls& Controls);
  void Midi(uint32_t Frame, const uint8_t* Message, uint32_t Size);
  void Render(float* Left, float* Right, uint32_t Frames);
  void Flush();
  void Answer(const TWork& Work);  // the worker's answer

  // ---- the worker thread ----
  // Returns the answer to send back, if any.
  bool Work(const TWork& Job, TWork& Answer);

  // ---- any thread but the audio thread ----
  // The host activates the instance before running it: its ports take effect here.
  void Activate(const TControls& Ports);
  // The plug-in's state with the values of the connected ports, which the host saves
  // beside it: a port moved while no block ran is saved as the port holds it.
  std::vector<uint8_t> SaveState(const TControls& Ports);
  // Any version the plug-in reads. Ports the host moves since the last block (every port
  // before the first) win over the state; ports left alone keep what it holds.
  // False, and nothing taken in, for bytes that are no state of any version the plug-in knows.
  bool RestoreState(const std::vector<uint8_t>& State);

  // ---- the thread the editors run on ----
  // The editor's changes to parameters go to Listener (null: to no one).
  void SetEditorListener(TEditorListener* Listener) { FHost.Listener = Listener; }
  // Takes in what waits for this thread: a state restored elsewhere, switches set by ports.
  // Elsewhere nothing: the audio thread takes it in once no editor is open.
  void TakeInOnEditorThread();
  // A port value from the host: the control moves without a change event; the audio
  // thread stores the port's value again at its next block.
  void MoveControl(int32_t Index, float Value);
  // Switches as the host sets them (the bits of Mask take their values from Values), and
  // the buttons with them.
  void SetFlags(TFlagBits Mask, TFlagBits Values);
  // The controls as the plug-in holds the values (the audio thread does not move them).
  void SyncControls();
  // The switches the plug-in holds.
  TFlagBits Flags() const;

  // Editors open in the process, counted on their thread. After EditorOpened the caller
  // settles every instrument (a holder of its state that decided before the editor opened
  // finishes); before EditorClosed it takes in what waits for the editors' thread.
  static void EditorOpened();
  static void EditorClosed();
  void Settle();

  // Voices that sound (held, released or fading), and those started ahead.
  int32_t LiveVoices() const;
  int32_t StockedVoices() const;
  kp::TKestrelPlug* Plug() const { return FPlug; }

 private:
  static constexpr int64_t NotReleased = int64_t{1} << 60;
  static constexpr int64_t NotFading = -1;
  static constexpr uint32_t Unsettled = 1;  // odd: never a settled generation
  static constexpr size_t StateCapacity = 256;
  static constexpr std::array<float, ExtraCount> Unseen() {
    std::array<float, ExtraCount> unseen{};
    unseen.fill(std::numeric_limits<float>::quiet_NaN());
    return unseen;
  }

  enum TSlotState : uint8_t { vsFree, vsStarting, vsStocked, vsPlaying };

  struct TVoice {
    kp::VoiceParams Params{};  // the host's record; the plug-in reads the pitch from it
    intptr_t Handle = 0;
    uint32_t Generation = 0;        // of the settings it was started with
    int64_t Start = 0;              // frame of the note-on
    int64_t Held = NotReleased;     // frames the key was held, once released
    int64_t FadeStart = NotFading;  // frame a steal or silencing began to fade it
    int32_t Key = 0;
    uint8_t Channel = 0;  // a note-off ends only the notes of its own channel
    float Volume = 0;
    bool Sustained = false;  // let go while the pedal was down
    TSlotState State = vsFree;
  };

  struct TPendingNote {
    int32_t Key, Velocity;
    uint8_t Channel;
    bool Sustained;
  };

  // What the controllers set: the bend (-1..1 of the range), CC 7's gain, CC 10's pan (-1..1).
  struct TPerformance {
    float Bend = 0, Volume = 1, Pan = 0;
  };
  // The controllers as they stand from a frame of the block on.
  struct TPerformanceChange {
    uint32_t Frame;
    TPerformance Now;
  };

  // The plug-in's host: the library's, with the editor's changes passed on.
  class TPlugHost : public host::THost {
   public:
    void KP_STDCALL OnParamChanged(int32_t HostTag, int32_t Index, int32_t Value) override;
    TEditorListener* Listener = nullptr;
  };

  // Ownership of what the plug-in holds.
  enum TOwner : uint32_t { owNone, owAudio, owOther };
  bool TryOwn();
  void Own();
  void Disown();
  static bool EditorsOpen();
  static bool OnEditorThread();

  void TakeIn(const TControls& Controls);
  void ApplyParams(const TControls& Controls, uint32_t Again);
  void StoreParam(size_t Index, int32_t Value, bool& Opened);
  void ApplyFlags(const TControls& Controls);
  void LoadHere(const uint8_t* State, size_t Size);
  void SetFlagsHere(TFlagBits Mask, TFlagBits Values);
  void WishFlags(TFlagBits Mask, TFlagBits Values);
  void ReadBack();
  void RenewStockBeforeFirstBlock();
  void ApplyVoiceLimit();
  void NoteOn(int64_t At, int32_t Key, int32_t Velocity, uint8_t Channel, bool Sustained = false);
  void Wait(int32_t Key, int32_t Velocity, uint8_t Channel, bool Sustained);
  void NoteOff(int64_t At, int32_t Key, uint8_t Channel);
  void Controller(int64_t At, uint32_t Frame, int32_t Number, int32_t Value);
  void Perform(uint32_t Frame);
  void SelectProgram(int32_t Program);
  void TakeProgram();
  void SetPitches();
  void Output(float* Left, float* Right, int32_t Frames);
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

  host::TPluginLibrary FLibrary;
  TPlugHost FHost;
  kp::TKestrelPlug* FPlug = nullptr;
  TWorkQueue* FQueue = nullptr;
  double FRate = 0;
  int64_t FFadeFrames = 1;

  std::array<TVoice, SlotCount> FVoices{};
  std::array<kp::StereoFrame, ChunkFrames> FScratch{};
  std::array<float, 2 * ChunkFrames> FMix{};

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

  // Held by the owner of what the plug-in holds.
  std::atomic<uint32_t> FOwner{owNone};
  host::TMemoryStream FStateStream;           // reserved: a switch change goes through a state
  std::array<int32_t, ParamCount> FPushed{};  // what the plug-in holds
  TFlagBits FFlags = 0;
  std::array<float, ParamCount + ExtraCount> FSeen{};  // ports at the last block that took them in
  bool FFirstBlock = true;
  bool FStarted = false;                          // the audio thread has taken the state in once
  std::array<uint8_t, StateCapacity> FWaiting{};  // restored elsewhere, for the editors' thread
  size_t FWaitingSize = 0;
  bool FStateWaits = false;
  // From the audio thread to the editors' thread: switches the ports set (values in bits
  // 0..3, which of them in bits 4..7).
  std::atomic<uint32_t> FWantedFlags{0};
  // From the editors' thread to the audio thread: parameters whose ports to store again;
  // the values the controls were moved to, on the editors' thread.
  std::atomic<uint32_t> FAgain{0};
  std::array<int32_t, ParamCount> FMoved{};

  host::TEnvelope FEnvelope;
  float FLevel = 0.5f;
  int32_t FPolyphony = 64;
  float FBendRange = 2;  // semitones
  int32_t FChannel = 0;  // 0: every channel
  // The wrapper's own ports at the last block that took them in; NaN before.
  std::array<float, ExtraCount> FSeenExtra = Unseen();
  // The controllers after the last message, as the block renders them, and where they change.
  TPerformance FLatest, FPlaying;
  std::array<TPerformanceChange, 64> FChanges{};
  size_t FChangeCount = 0;
  float FGainLeft = 1, FGainRight = 1;  // of the mix, moving towards what the controllers set
  int32_t FProgramWaits = -1;           // a program change that found the state owned elsewhere
  bool FPedal = false;
  int64_t FNow = 0;  // frame at the start of the current block
};

}  // namespace lv2host
