// The host's render: envelopes, velocity, sample-accurate starts, automation, and
// voices killed once their release has faded.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "host/lib/Analysis.h"
#include "host/lib/Host.h"
#include "host/lib/PluginState.h"
#include "host/lib/Render.h"
#include "synth/TestPlug.h"

namespace {

using host::EnvelopeLevel;
using host::TEnvelope;

TEST(Envelope, SegmentsAndRelease) {
  // Attack, decay, sustain level and release, with times in seconds.
  const TEnvelope e{0.01, 0.1, 0.5, 0.2};
  struct Case {
    double Time, Held, Level;
  };
  // Time counts from the note's start and Held is when the key goes up. At 0.06 half the decay has
  // passed, so the level is midway between 1 and 0.5. With the key up at 0.005 the attack has
  // reached 0.5, and 0.1 s later, half the release, 0.25 is left.
  const Case cases[] = {
      {-1, 1, 0},
      {0, 1, 0},
      {0.005, 1, 0.5},
      {0.01, 1, 1},
      {0.06, 1, 0.75},
      {0.5, 1, 0.5},
      {1.1, 1, 0.25},
      {1.2, 1, 0},
      {5, 1, 0},
      {0.005, 0.005, 0.5},
      {0.105, 0.005, 0.25},
      {0.205, 0.005, 0},  // released in the attack: fades from there
      {0, 0, 0},          // a note of no length stays silent
  };
  for (const Case& c : cases)
    EXPECT_NEAR(EnvelopeLevel(e, c.Time, c.Held), c.Level, 1e-12) << c.Time << " held " << c.Held;
  // With no attack or decay the level is the sustain at once, without interpolation, so the
  // comparison can be exact.
  EXPECT_EQ(EnvelopeLevel({0, 0, 0.3, 0}, 0.1, 1), 0.3) << "zero-length segments divide by nothing";
  EXPECT_EQ(host::VelocityVolume(127), 1.0f);
  // The value fits a square law: 64 / 127 is about 0.504, and its square about 0.254.
  EXPECT_NEAR(host::VelocityVolume(64), 0.254f, 0.001f);
}

// The mix's ramps against the level formula frame by frame, over blocks that start
// anywhere in the note: segment ends inside blocks, notes let go in the attack or the
// decay, segments of no length.
TEST(Envelope, MixRampsFollowTheLevelOfEveryFrame) {
  const TEnvelope envelopes[] = {{0.005, 0.25, 0.6, 0.35}, {0.01, 0.1, 0.5, 0.2}, {0, 0, 0.3, 0}, {0.003, 0, 1, 0.001}};
  const double rate = 44100;
  const float volume = 0.37f;
  // At 44100 Hz the first two envelopes let go in the attack after 100 frames, in the decay after
  // 500 and 3000, and in the sustain after 20000. Blocks of 1 frame start everywhere, and those of
  // 37 and 512 put segment ends in their middle.
  for (const TEnvelope& e : envelopes)
    for (const int64_t held : {int64_t{0}, int64_t{100}, int64_t{500}, int64_t{3000}, int64_t{20000}})
      for (const int32_t block : {1, 37, 512}) {
        // The extra 700 frames run past the end of the release, so the silence after it is checked
        // as well.
        const int64_t total = held + static_cast<int64_t>(std::ceil(e.Release * rate)) + 700;
        for (int64_t since = 0; since < total; since += block) {
          const auto frames = static_cast<int32_t>(std::min<int64_t>(block, total - since));
          std::vector<kp::StereoFrame> voice(static_cast<size_t>(frames), kp::StereoFrame{1.0f, -0.5f});
          // Starts at 0.25 rather than 0 to prove that the mix adds to what is there. The voice's
          // channels differ in sign and size, so swapped channels would show.
          std::vector<float> out(2 * static_cast<size_t>(frames), 0.25f);
          host::MixEnveloped(e, rate, since, held, volume, voice.data(), frames, out.data());
          for (int32_t i = 0; i < frames; ++i) {
            const double level =
                EnvelopeLevel(e, static_cast<double>(since + i) / rate, static_cast<double>(held) / rate) * volume;
            ASSERT_NEAR(out[2 * static_cast<size_t>(i)], 0.25 + level, 1e-6)
                << "frame " << since + i << " held " << held;
            ASSERT_NEAR(out[2 * static_cast<size_t>(i) + 1], 0.25 - 0.5 * level, 1e-6)
                << "frame " << since + i << " held " << held;
          }
        }
      }
}

class Render : public ::testing::Test {
 protected:
  Render() : Plug(new synth::TTestPlug(1, &Host)) {}
  ~Render() override { Plug->FreePlugin(); }

  // Renders a whole score into interleaved stereo. Voices must all be gone at the end, since
  // several tests render again on the same plugin.
  std::vector<float> RenderNotes(const std::vector<host::TNote>& Notes, host::TRenderSettings Settings = {},
                                 std::vector<host::TParamChange> Changes = {}) {
    host::TScoreRenderer renderer(Plug, Settings, Notes, std::move(Changes));
    std::vector<float> out(static_cast<size_t>(2 * renderer.TotalFrames()));
    // The renderer writes straight into out and returns the frames it made; 0 ends the loop. The
    // pointer moves two floats for each frame.
    for (float* at = out.data(); const int32_t frames = renderer.RenderBlock(at);) at += 2 * frames;
    EXPECT_EQ(renderer.LiveVoices(), 0);
    return out;
  }
  // From and To are seconds, converted at a fixed 44100 Hz, so this suits only renders at that
  // rate. To must not lie past the end of Out.
  static std::vector<float> Window(const std::vector<float>& Out, double From, double To, int Channel = 0) {
    const auto first = static_cast<size_t>(From * 44100), last = static_cast<size_t>(To * 44100);
    return host::Channel(Out.data() + 2 * first, last - first, 2, Channel);
  }

  // Declared before Plug, so it is constructed by the time its address goes to the plugin, and it
  // is destroyed only after the destructor body has called FreePlugin.
  host::THost Host;
  synth::TTestPlug* Plug;
};

TEST_F(Render, NotesStartOnTheirFrameAtTheirPitch) {
  host::TRenderSettings settings;
  // The note starts at 0.01 s, frame 441, inside the block of frames 400 to 499. A start rounded
  // to a block edge would fail below.
  settings.BlockFrames = 100;
  const std::vector<float> out = RenderNotes({{69, 0.01, 0.5, 127}}, settings);
  EXPECT_EQ(out.size(), 2u * static_cast<size_t>(std::llround((0.51 + settings.Envelope.Release) * 44100)));
  size_t first = 0;
  while (first < out.size() / 2 && out[2 * first] == 0) ++first;
  EXPECT_EQ(first, 442u) << "frame 441 is the sine's first sample, 0";
  // The window ends before the key goes up at 0.51 s, so the pitch is measured on a steady level.
  EXPECT_NEAR(host::ZeroCrossingFrequency(Window(out, 0.3, 0.5), 44100), 440.0, 0.01);
  EXPECT_EQ(Plug->Voices.Count, 0) << "every voice was killed";
  EXPECT_LT(std::fabs(out.back()), 1e-5f) << "the release has faded";
}

TEST_F(Render, VelocityAndEnvelopeShapeTheLevel) {
  const std::vector<float> loud = RenderNotes({{60, 0, 1, 127}}), soft = RenderNotes({{60, 0, 1, 64}});
  const double ratio = host::Rms(Window(soft, 0.4, 0.9)) / host::Rms(Window(loud, 0.4, 0.9));
  // Both renders share the waveform and the envelope, so these cancel in the quotient and the
  // velocity's volume remains.
  EXPECT_NEAR(ratio, host::VelocityVolume(64), 1e-4);
  const double sustain = host::Rms(Window(loud, 0.4, 0.9)), attack = host::Rms(Window(loud, 0.005, 0.02));
  EXPECT_GT(attack, sustain) << "the decay falls to the sustain level";
  EXPECT_LT(host::Rms(Window(loud, 1.3, 1.34)), 0.1 * sustain) << "the release fades";
}

TEST_F(Render, AutomationChangesParametersOnTime) {
  // Frame 22050 is 0.5 s; there parameter 2 goes to 12 semitones, which doubles the frequency. The
  // two windows stop at 0.45 and begin at 0.55 to keep clear of the change.
  const std::vector<float> out = RenderNotes({{72, 0, 1, 100}}, {}, {{22050, 2, 12}});
  EXPECT_NEAR(host::ZeroCrossingFrequency(Window(out, 0.1, 0.45), 44100), 523.2511, 0.01);
  EXPECT_NEAR(host::ZeroCrossingFrequency(Window(out, 0.55, 0.95), 44100), 2 * 523.2511, 0.02);
  EXPECT_EQ(Plug->Params[2].load(), 12);
}

// The render thread hands over block after block as they are made, the same samples the
// renderer makes; what the sink throws ends the render and comes back from Join.
TEST_F(Render, TheThreadStreamsBlocksAndStopsAtTheSinksFailure) {
  const std::vector<host::TNote> notes = {{60, 0, 0.2, 100}, {67, 0.05, 0.2, 90}};
  host::TRenderSettings settings;
  settings.BlockFrames = 300;
  // Rendered first on the same plugin, so the exact comparison below also needs a second render to
  // start from the same state.
  const std::vector<float> whole = RenderNotes(notes, settings);
  std::vector<float> streamed;
  std::vector<int32_t> sizes;
  {
    // The sink runs on the render thread and fills these vectors without a lock; they are read
    // only after Join.
    host::TRenderThread render(Plug, settings, notes, [&](const float* Block, int32_t Frames) {
      streamed.insert(streamed.end(), Block, Block + 2 * Frames);
      sizes.push_back(Frames);
    });
    render.Start();
    render.Join();
    EXPECT_EQ(render.Progress(), 1.0);
  }
  EXPECT_EQ(streamed, whole);
  ASSERT_GT(sizes.size(), 2u);
  // Only the last block may be shorter than the setting.
  for (size_t i = 0; i + 1 < sizes.size(); ++i) ASSERT_EQ(sizes[i], 300) << "block " << i;
  EXPECT_LE(sizes.back(), 300);

  int calls = 0;
  host::TRenderThread failing(Plug, settings, notes, [&](const float*, int32_t) {
    // Counts before it throws, so the failing call is included and calls ends at 3.
    if (++calls == 3) throw std::runtime_error("disk full");
  });
  failing.Start();
  try {
    // Rethrows the sink's exception on this thread, where the test can catch it.
    failing.Join();
    ADD_FAILURE() << "the sink's failure was lost";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "disk full");
  }
  EXPECT_TRUE(failing.Done());
  EXPECT_EQ(calls, 3) << "no block after the failure";
  // Three blocks are at most 900 frames, while the notes alone last 0.25 s, or 11025 frames.
  EXPECT_LT(failing.Progress(), 1.0);
}

// The host learns a range from the normalised values' ends; asking changes nothing.
TEST_F(Render, ParamRangesFromNormalisedValuesLeaveTheParameter) {
  Plug->ParamAccess(1, 2, kp::pfStore);  // oscillator 1 plays the square
  // Kept as an address: the oscillator must end up on the very same table, not just on an equal
  // parameter value.
  const float* wave = Plug->Osc[0].Wave.load();
  for (int32_t p = 0; p < synth::NumParams; ++p) {
    const host::TParamRange range = host::ParamRange(Plug, p);
    EXPECT_EQ(range.Min, synth::ParamTable[p].Min) << p;
    EXPECT_EQ(range.Max, synth::ParamTable[p].Max) << p;
  }
  EXPECT_EQ(Plug->Params[1].load(), 2);
  EXPECT_EQ(Plug->Osc[0].Wave.load(), wave) << "the shape was set back";
  // The range includes its upper end: 6 is in and 7 is out.
  EXPECT_FALSE(host::ParamRange(Plug, 1).Contains(7));
  EXPECT_TRUE(host::ParamRange(Plug, 1).Contains(6));
}

TEST_F(Render, SettingsReachThePlugin) {
  host::TRenderSettings settings;
  settings.SampleRate = 48000;
  settings.Supersampling = true;
  // Making the renderer is enough to pass the settings on; no block has been rendered when they
  // are checked.
  host::TScoreRenderer renderer(Plug, settings, {});
  EXPECT_EQ(Plug->SampleRateHolder->SampleRate, 48000);
  EXPECT_EQ(Plug->SupersamplingFlag.load(), 1);
  // An empty score has no release tail either, so the total is 0 and the first call already
  // reports the end.
  EXPECT_EQ(renderer.TotalFrames(), 0);
  float block[2];
  EXPECT_EQ(renderer.RenderBlock(block), 0);
}

TEST_F(Render, StatesAndNamesThroughTheContract) {
  const std::vector<std::string> names = host::ParamNames(Plug);
  ASSERT_EQ(names.size(), 21u);
  EXPECT_EQ(names[0], "Osc 1 panning");
  EXPECT_EQ(names[20], "Stereo phase randomness");
  Plug->ParamAccess(host::FindParam(names, "Osc 2 mix level"), 96, kp::pfStore);
  // Saved after the store above, so the bytes carry the 96. The flags are then edited in the bytes
  // alone and reach the plugin with LoadState.
  std::vector<uint8_t> state = host::SaveState(Plug);
  ASSERT_EQ(state.size(), host::TSynthState::Size);
  EXPECT_TRUE(host::SetStateFlag(state, host::TSynthState::AMOffset, true));
  // The offset counts oscillators from 0 and the description from 1, so + 2 reads as "inverted:
  // 3".
  EXPECT_TRUE(host::SetStateFlag(state, host::TSynthState::InvertOffset + 2, true));
  EXPECT_EQ(host::DescribeStateFlags(state), "version 12, inverted: 3, AM on");
  host::LoadState(Plug, state);
  EXPECT_EQ(Plug->AMFlag.load(), 1);
  EXPECT_EQ(Plug->InvertFlags[2].load(), 1);
  EXPECT_EQ(Plug->Params[6].load(), 96);
  // A state of the wrong size is refused.
  std::vector<uint8_t> shorter(state.begin(), state.begin() + 40);
  EXPECT_FALSE(host::SetStateFlag(shorter, host::TSynthState::AMOffset, true));
}

TEST(Analysis, MeasuresAKnownSine) {
  std::vector<float> sine(4410), negated(4410);
  for (size_t i = 0; i < sine.size(); ++i) {
    // The phase of 0.3 keeps the first sample off a zero crossing. The 4410 samples hold 123.45
    // periods, not a whole number, which is why the RMS below needs a looser tolerance.
    sine[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1234.5 * static_cast<double>(i) / 44100 + 0.3));
    negated[i] = -sine[i];
  }
  EXPECT_NEAR(host::ZeroCrossingFrequency(sine, 44100), 1234.5, 1e-3);
  EXPECT_NEAR(host::StrongestFrequency(sine, 44100, 100, 2000), 1234.5, 0.05);
  EXPECT_NEAR(host::Peak(sine), 0.5, 1e-3);
  EXPECT_NEAR(host::Rms(sine), 0.5 / std::sqrt(2), 2e-3);
  EXPECT_NEAR(host::Correlation(sine, negated), -1, 1e-9);
  // 20 * log10(0.5) is -6.0206.
  EXPECT_NEAR(host::Decibels(0.5), -6.0206, 1e-4);
  // A constant signal never crosses zero, and the answer is then 0.
  EXPECT_EQ(host::ZeroCrossingFrequency({1, 1, 1}, 44100), 0);
}

}  // namespace
