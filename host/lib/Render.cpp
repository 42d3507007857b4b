/*
 * Schedules notes in frames, has the plug-in render each sounding voice, and mixes the voices
 * under an envelope computed here. TScoreRenderer does this one block per RenderBlock call, and
 * TRenderThread repeats the call on its own thread and passes each block to a sink. MixEnveloped
 * splits a block at the envelope's corners and uses one straight ramp per piece. SegmentAt must
 * therefore make the same comparisons as EnvelopeLevel, or ramp and level would disagree at a
 * corner.
 */
#include "host/lib/Render.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "host/lib/Host.h"

namespace host {

double EnvelopeLevel(const TEnvelope& E, double Time, double Held) {
  const auto held = [&E](double t) {
    // The strict comparisons also guard the divisions: a segment of length zero is never entered.
    if (t < E.Attack) return t / E.Attack;
    t -= E.Attack;
    if (t < E.Decay) return 1 - (1 - E.Sustain) * t / E.Decay;
    return E.Sustain;
  };
  if (Time < 0) return 0;
  if (Time < Held) return held(Time);
  const double released = Time - Held;
  // The release starts from the level reached at Held. With the default envelope and Held 0.1 s,
  // that is 1 - 0.4 × 0.095 / 0.25 = 0.848, and halfway through the release it is 0.424.
  return released < E.Release ? held(Held) * (1 - released / E.Release) : 0.0;
}

namespace {

enum TSegment { sgAttack, sgDecay, sgSustain, sgRelease, sgSilent };

// Which segment frame N is in, with the comparisons EnvelopeLevel makes.
TSegment SegmentAt(const TEnvelope& E, double Rate, double Held, int64_t N) {
  const double t = static_cast<double>(N) / Rate;
  if (t < Held) {
    if (t < E.Attack) return sgAttack;
    return t - E.Attack < E.Decay ? sgDecay : sgSustain;
  }
  return t - Held < E.Release ? sgRelease : sgSilent;
}

// The first frame after N that is not in N's segment; Limit when none comes before.
int64_t SegmentEnd(const TEnvelope& E, double Rate, double Held, int64_t N, int64_t Limit) {
  const TSegment kind = SegmentAt(E, Rate, Held, N);
  // A key let go early cuts attack and decay short, hence the minimum with Held.
  double end = kind == sgAttack    ? std::min(E.Attack, Held)
               : kind == sgDecay   ? std::min(E.Attack + E.Decay, Held)
               : kind == sgSustain ? Held
               : kind == sgRelease ? Held + E.Release
                                   : static_cast<double>(Limit) / Rate;
  // An attack of 0.005 s at 44100 Hz ends at 220.5, so frame 221 is the first of the decay.
  auto frame = static_cast<int64_t>(std::ceil(end * Rate));
  // N must be below Limit. The result is then at least N + 1, which keeps the loop in MixEnveloped
  // moving forward.
  frame = std::clamp<int64_t>(frame, N + 1, Limit);
  // The estimate may be a frame off the comparisons: step to where they change.
  while (frame > N + 1 && SegmentAt(E, Rate, Held, frame - 1) != kind) --frame;
  while (frame < Limit && SegmentAt(E, Rate, Held, frame) == kind) ++frame;
  return frame;
}

// The level over a segment as Base + Slope × frame.
struct TRamp {
  double Base, Slope;
};

// Rewrites EnvelopeLevel's formulas as lines over the frame number counted from the note's start.
// Kind must come from SegmentAt, which never names a segment of length zero, so the divisors are
// positive. The default decay has Base 1 + 0.4 × 0.005 / 0.25 = 1.008 and falls to 0.6 at 0.255 s.
TRamp RampOf(const TEnvelope& E, double Rate, double Held, TSegment Kind) {
  switch (Kind) {
    case sgAttack: return {0, 1 / (E.Attack * Rate)};
    case sgDecay: return {1 + (1 - E.Sustain) * E.Attack / E.Decay, -(1 - E.Sustain) / (E.Decay * Rate)};
    case sgSustain: return {E.Sustain, 0};
    case sgRelease: {
      // An infinite hold makes EnvelopeLevel answer from the held part of the curve, which is the
      // level at the moment of release.
      const double from = EnvelopeLevel(E, Held, std::numeric_limits<double>::infinity());
      return {from * (1 + Held / E.Release), -from / (E.Release * Rate)};
    }
    case sgSilent: break;
  }
  return {0, 0};
}

}  // namespace

void MixEnveloped(const TEnvelope& Envelope, double Rate, int64_t Since, int64_t Held, float Volume,
                  const kp::StereoFrame* Voice, int32_t Frames, float* Out) {
  const double held = static_cast<double>(Held) / Rate;
  const int64_t last = Since + Frames;
  for (int64_t n = Since; n < last;) {
    const TSegment kind = SegmentAt(Envelope, Rate, held, n);
    const int64_t end = SegmentEnd(Envelope, Rate, held, n, last);
    const TRamp ramp = RampOf(Envelope, Rate, held, kind);
    // Gain of the segment's first frame and its change per frame, in the mix's precision.
    const auto gain = static_cast<float>((ramp.Base + ramp.Slope * static_cast<double>(n)) * Volume);
    const auto step = static_cast<float>(ramp.Slope * Volume);
    const kp::StereoFrame* voice = Voice + (n - Since);
    float* out = Out + 2 * (n - Since);
    const auto count = static_cast<int32_t>(end - n);
    if (kind != sgSilent)
      for (int32_t i = 0; i < count; ++i) {
        const float g = gain + step * static_cast<float>(i);
        out[2 * i] += voice[i].L * g;
        out[2 * i + 1] += voice[i].R * g;
      }
    n = end;
  }
}

float VelocityVolume(int32_t Velocity) {
  // Velocity 64 gives (64 / 127)² ≈ 0.254; values outside 0 to 127 are clamped.
  const float v = static_cast<float>(std::clamp(Velocity, 0, 127)) / 127.0f;
  return v * v;
}

// ---- TScoreRenderer ----

TScoreRenderer::TScoreRenderer(kp::TKestrelPlug* Plug, const TRenderSettings& Settings, const std::vector<TNote>& Notes,
                               std::vector<TParamChange> Changes)
    : FPlug(Plug), FSettings(Settings), FChanges(std::move(Changes)) {
  FSettings.BlockFrames = std::max(FSettings.BlockFrames, 1);
  FPlug->HostCommand(kp::pcSetSampleRate, 0, FSettings.SampleRate);
  FPlug->HostCommand(kp::pcSetQuality, 0, FSettings.Supersampling ? kp::qfSupersampling : 0);
  const double rate = FSettings.SampleRate;
  for (const TNote& note : Notes) {
    // Start and length are rounded separately, so equal lengths last equally many frames wherever
    // they start. The fade is rounded up so that its last frame is still rendered.
    const auto start = static_cast<int64_t>(std::llround(note.Start * rate));
    const auto release = start + static_cast<int64_t>(std::llround(note.Length * rate));
    const auto end = release + static_cast<int64_t>(std::ceil(FSettings.Envelope.Release * rate));
    FNotes.push_back({note, start, release, end});
    // The render ends with the last note's fade; parameter changes at or after that frame are
    // never applied.
    FTotal = std::max(FTotal, end);
  }
  // Live voices point into FNotes, so it must not be changed or re-sorted after the constructor.
  std::stable_sort(FNotes.begin(), FNotes.end(),
                   [](const TScheduled& a, const TScheduled& b) { return a.Start < b.Start; });
  std::stable_sort(FChanges.begin(), FChanges.end(),
                   [](const TParamChange& a, const TParamChange& b) { return a.Frame < b.Frame; });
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
  // Changes go first, so notes that start in this block already begin with the new values.
  for (; FNextChange < FChanges.size() && FChanges[FNextChange].Frame < end; ++FNextChange) {
    const TParamChange& change = FChanges[FNextChange];
    FPlug->ParamAccess(change.Index, change.Value, kp::pfStore | kp::pfUpdateControl);
  }
  for (; FNextNote < FNotes.size() && FNotes[FNextNote].Start < end; ++FNextNote) {
    const TScheduled& note = FNotes[FNextNote];
    // The voice keeps its parameters on the heap and owns them until it has been killed, so the
    // pointer given to StartVoice stays valid when FLive moves its elements.
    TLive voice{&note, NewVoiceParams(KeyToCents(note.Note.Key)), 0, false};
    voice.Handle = FPlug->StartVoice(voice.Params.get(), FNextTag++);
    FLive.push_back(std::move(voice));
  }
  // MixEnveloped adds to Out, so the block must start from silence.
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
  // A note may start inside the block: with 512 frames from frame 512 and a start at 700, offset
  // is 188 and 324 frames are rendered. In the next block offset is 0 and first is 324.
  const auto offset = static_cast<int32_t>(std::max<int64_t>(note.Start - BlockStart, 0));
  int32_t length = Frames - offset;
  if (length <= 0) return;
  FPlug->RenderVoice(Voice.Handle, FScratch.data(), &length);
  if (!Voice.Released && note.Release < BlockStart + Frames) {
    // The plug-in hears of the release after rendering the block that contains it, while the
    // envelope fades from the exact frame.
    FPlug->ReleaseVoice(Voice.Handle);
    Voice.Released = true;
  }
  const float volume = VelocityVolume(note.Note.Velocity) * FSettings.Gain;
  const int64_t first = BlockStart + offset - note.Start;  // frames since the note started
  MixEnveloped(FSettings.Envelope, FSettings.SampleRate, first, note.Release - note.Start, volume, FScratch.data(),
               Frames - offset, Out + 2 * offset);
}

// ---- TRenderThread ----

TRenderThread::TRenderThread(kp::TKestrelPlug* Plug, const TRenderSettings& Settings, const std::vector<TNote>& Notes,
                             TBlockSink Sink, std::vector<TParamChange> Changes)
    : FRenderer(Plug, Settings, Notes, std::move(Changes)),
      FSink(std::move(Sink)),
      FBlock(2 * static_cast<size_t>(std::max(Settings.BlockFrames, 1))) {}

TRenderThread::~TRenderThread() {
  // Waits for the render to run to its end, since nothing here cancels it; an error not collected
  // through Join is dropped.
  if (FThread.joinable()) FThread.join();
}

void TRenderThread::Start() {
  // Call this once: assigning to a std::thread that is still joinable terminates the program.
  FThread = std::thread([this] { Run(); });
}

void TRenderThread::Run() {
  try {
    while (const int32_t frames = FRenderer.RenderBlock(FBlock.data())) {
      FSink(FBlock.data(), frames);
      FProgress.store(FRenderer.FramesDone(), std::memory_order_relaxed);
    }
  } catch (...) {
    // An exception leaving the thread function would terminate the program, so it is kept for
    // Join.
    FError = std::current_exception();
  }
  // Set last and with release order, so whoever sees Done return true also sees the final progress
  // and error.
  FFinished.store(true, std::memory_order_release);
}

double TRenderThread::Progress() const {
  const int64_t total = FRenderer.TotalFrames();
  // An empty score counts as complete. After an error the value stays where the render stopped, so
  // Done is what tells the end.
  return total > 0 ? static_cast<double>(FProgress.load(std::memory_order_relaxed)) / static_cast<double>(total) : 1.0;
}

void TRenderThread::Join() {
  if (FThread.joinable()) FThread.join();
  // The exchange clears the error, so a second Join returns without throwing.
  if (FError) std::rethrow_exception(std::exchange(FError, nullptr));
}

}  // namespace host
