#include "host/lib/Render.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "host/lib/Host.h"

namespace host {

double EnvelopeLevel(const TEnvelope& E, double Time, double Held) {
  const auto held = [&E](double t) {
    if (t < E.Attack) return t / E.Attack;
    t -= E.Attack;
    if (t < E.Decay) return 1 - (1 - E.Sustain) * t / E.Decay;
    return E.Sustain;
  };
  if (Time < 0) return 0;
  if (Time < Held) return held(Time);
  const double released = Time - Held;
  return released < E.Release ? held(Held) * (1 - released / E.Release) : 0.0;
}

float VelocityVolume(int32_t Velocity) {
  const float v = static_cast<float>(std::clamp(Velocity, 0, 127)) / 127.0f;
  return v * v;
}

// ---- TScoreRenderer ----

TScoreRenderer::TScoreRenderer(kp::TKestrelPlug* Plug, const TRenderSettings& Settings,
                               const std::vector<TNote>& Notes, std::vector<TParamChange> Changes)
    : FPlug(Plug), FSettings(Settings), FChanges(std::move(Changes)) {
  FSettings.BlockFrames = std::max(FSettings.BlockFrames, 1);
  FPlug->HostCommand(kp::pcSetSampleRate, 0, FSettings.SampleRate);
  FPlug->HostCommand(kp::pcSetQuality, 0, FSettings.Supersampling ? kp::qfSupersampling : 0);
  const double rate = FSettings.SampleRate;
  for (const TNote& note : Notes) {
    const auto start = static_cast<int64_t>(std::llround(note.Start * rate));
    const auto release = start + static_cast<int64_t>(std::llround(note.Length * rate));
    const auto end = release + static_cast<int64_t>(std::ceil(FSettings.Envelope.Release * rate));
    FNotes.push_back({note, start, release, end});
    FTotal = std::max(FTotal, end);
  }
  std::stable_sort(FNotes.begin(), FNotes.end(), [](const TScheduled& a, const TScheduled& b) { return a.Start < b.Start; });
  std::stable_sort(FChanges.begin(), FChanges.end(), [](const TParamChange& a, const TParamChange& b) { return a.Frame < b.Frame; });
  FLive.reserve(FNotes.size());
  FScratch.resize(static_cast<size_t>(FSettings.BlockFrames));
}

TScoreRenderer::~TScoreRenderer() {
  for (TLive& voice : FLive) FPlug->KillVoice(voice.Handle);
}

int32_t TScoreRenderer::RenderBlock(float* Out) {
  const int64_t start = FDone;
  const auto frames = static_cast<int32_t>(std::min<int64_t>(FSettings.BlockFrames, FTotal - FDone));
  if (frames <= 0) return 0;
  const int64_t end = start + frames;
  for (; FNextChange < FChanges.size() && FChanges[FNextChange].Frame < end; ++FNextChange) {
    const TParamChange& change = FChanges[FNextChange];
    FPlug->ParamAccess(change.Index, change.Value, kp::pfStore | kp::pfUpdateControl);
  }
  for (; FNextNote < FNotes.size() && FNotes[FNextNote].Start < end; ++FNextNote) {
    const TScheduled& note = FNotes[FNextNote];
    TLive voice{&note, NewVoiceParams(KeyToCents(note.Note.Key)), 0, false};
    voice.Handle = FPlug->StartVoice(voice.Params.get(), FNextTag++);
    FLive.push_back(std::move(voice));
  }
  std::fill(Out, Out + 2 * frames, 0.0f);
  for (TLive& voice : FLive) MixVoice(voice, Out, start, frames);
  // Voices whose release has faded within this block are done.
  std::erase_if(FLive, [this, end](TLive& voice) {
    if (voice.Note->End > end) return false;
    FPlug->KillVoice(voice.Handle);
    return true;
  });
  FDone = end;
  return frames;
}

void TScoreRenderer::MixVoice(TLive& Voice, float* Out, int64_t BlockStart, int32_t Frames) {
  const TScheduled& note = *Voice.Note;
  const auto offset = static_cast<int32_t>(std::max<int64_t>(note.Start - BlockStart, 0));
  int32_t length = Frames - offset;
  if (length <= 0) return;
  FPlug->RenderVoice(Voice.Handle, FScratch.data(), &length);
  if (!Voice.Released && note.Release < BlockStart + Frames) {
    FPlug->ReleaseVoice(Voice.Handle);
    Voice.Released = true;
  }
  const double rate = FSettings.SampleRate;
  const double held = static_cast<double>(note.Release - note.Start) / rate;
  const float volume = VelocityVolume(note.Note.Velocity) * FSettings.Gain;
  const int64_t first = BlockStart + offset - note.Start;  // frames since the note started
  for (int32_t i = 0; i < Frames - offset; ++i) {
    const double t = static_cast<double>(first + i) / rate;
    const auto gain = static_cast<float>(EnvelopeLevel(FSettings.Envelope, t, held)) * volume;
    float* frame = Out + 2 * (offset + i);
    frame[0] += FScratch[static_cast<size_t>(i)].L * gain;
    frame[1] += FScratch[static_cast<size_t>(i)].R * gain;
  }
}

// ---- TRenderThread ----

TRenderThread::TRenderThread(kp::TKestrelPlug* Plug, const TRenderSettings& Settings, const std::vector<TNote>& Notes,
                             TBlockSink Sink, std::vector<TParamChange> Changes)
    : FRenderer(Plug, Settings, Notes, std::move(Changes)),
      FSink(std::move(Sink)),
      FBlock(2 * static_cast<size_t>(std::max(Settings.BlockFrames, 1))) {}

TRenderThread::~TRenderThread() {
  if (FThread.joinable()) FThread.join();
}

void TRenderThread::Start() { FThread = std::thread([this] { Run(); }); }

void TRenderThread::Run() {
  try {
    while (const int32_t frames = FRenderer.RenderBlock(FBlock.data())) {
      FSink(FBlock.data(), frames);
      FProgress.store(FRenderer.FramesDone(), std::memory_order_relaxed);
    }
  } catch (...) {
    FError = std::current_exception();
  }
  FFinished.store(true, std::memory_order_release);
}

double TRenderThread::Progress() const {
  const int64_t total = FRenderer.TotalFrames();
  return total > 0 ? static_cast<double>(FProgress.load(std::memory_order_relaxed)) / static_cast<double>(total) : 1.0;
}

void TRenderThread::Join() {
  if (FThread.joinable()) FThread.join();
  if (FError) std::rethrow_exception(std::exchange(FError, nullptr));
}

}  // namespace host
