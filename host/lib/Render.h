#pragma once
// Renders a score through the plug-in as a host does: sets the sample rate before the
// first render, starts a voice per note, renders every voice block by block, applies
// what the contract leaves to the host per voice (an envelope and the velocity's
// volume), mixes, and kills each voice when its release has faded.
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "host/lib/Score.h"
#include "plugin/KP_PlugClass.h"

namespace host {

// Linear attack and decay to the sustain level while the key is held; a linear
// release from wherever the envelope was when the key was let go.
struct TEnvelope {
  double Attack = 0.005;  // seconds
  double Decay = 0.25;
  double Sustain = 0.6;  // level 0..1
  double Release = 0.35;
};

// The envelope's level Time seconds after the note started, the key held for Held seconds.
double EnvelopeLevel(const TEnvelope& Envelope, double Time, double Held);
// Volume of a velocity 1..127: its square, so soft notes are clearly softer.
float VelocityVolume(int32_t Velocity);

// Adds Frames frames of Voice times the envelope's level and Volume onto the
// interleaved stereo Out. Since is the first frame's distance in frames from the
// note's start, Held the frames the key was held. The level is a ramp per envelope
// segment, so no sample divides.
void MixEnveloped(const TEnvelope& Envelope, double Rate, int64_t Since, int64_t Held, float Volume,
                  const kp::StereoFrame* Voice, int32_t Frames, float* Out);

struct TRenderSettings {
  int32_t SampleRate = 44100;
  int32_t BlockFrames = 512;
  bool Supersampling = false;
  TEnvelope Envelope;
  float Gain = 0.5f;  // of the mix
};

// A parameter change at a frame; applied at the start of the block that contains it.
struct TParamChange {
  int64_t Frame;
  int32_t Index;
  int32_t Value;
};

class TScoreRenderer {
 public:
  // Sends SetSampleRate and SetQuality: the plug-in renders nothing useful before.
  TScoreRenderer(kp::TKestrelPlug* Plug, const TRenderSettings& Settings, const std::vector<TNote>& Notes,
                 std::vector<TParamChange> Changes = {});
  ~TScoreRenderer();  // kills the voices still alive
  TScoreRenderer(const TScoreRenderer&) = delete;
  TScoreRenderer& operator=(const TScoreRenderer&) = delete;

  int64_t TotalFrames() const { return FTotal; }
  int64_t FramesDone() const { return FDone; }
  int32_t LiveVoices() const { return static_cast<int32_t>(FLive.size()); }
  // The next block, at most BlockFrames frames of interleaved stereo; returns the frames written.
  int32_t RenderBlock(float* Out);

 private:
  struct TScheduled {
    TNote Note;
    int64_t Start, Release, End;  // frames
  };
  struct TLive {
    const TScheduled* Note;
    std::unique_ptr<kp::VoiceParams> Params;
    intptr_t Handle;
    bool Released;
  };
  void MixVoice(TLive& Voice, float* Out, int64_t BlockStart, int32_t Frames);

  kp::TKestrelPlug* FPlug;
  TRenderSettings FSettings;
  std::vector<TScheduled> FNotes;      // in start order
  std::vector<TParamChange> FChanges;  // in time order
  std::vector<TLive> FLive;
  std::vector<kp::StereoFrame> FScratch;
  size_t FNextNote = 0, FNextChange = 0;
  int64_t FTotal = 0, FDone = 0;
  int32_t FNextTag = 1;
};

// Takes each rendered block, interleaved stereo, as it is made; what it throws ends the render.
using TBlockSink = std::function<void(const float* Interleaved, int32_t Frames)>;

// The whole score rendered on a thread of its own, as a host's render thread does, block by
// block into a sink: what a render holds does not grow with its length.
class TRenderThread {
 public:
  TRenderThread(kp::TKestrelPlug* Plug, const TRenderSettings& Settings, const std::vector<TNote>& Notes,
                TBlockSink Sink, std::vector<TParamChange> Changes = {});
  ~TRenderThread();
  TRenderThread(const TRenderThread&) = delete;
  TRenderThread& operator=(const TRenderThread&) = delete;

  void Start();
  double Progress() const;  // 0..1
  bool Done() const { return FFinished.load(std::memory_order_acquire); }
  // Waits for the end; throws what the render or the sink threw.
  void Join();
  int64_t TotalFrames() const { return FRenderer.TotalFrames(); }

 private:
  void Run();

  TScoreRenderer FRenderer;
  TBlockSink FSink;
  std::vector<float> FBlock;
  std::exception_ptr FError;
  std::atomic<int64_t> FProgress{0};
  std::atomic<bool> FFinished{false};
  std::thread FThread;
};

}  // namespace host
