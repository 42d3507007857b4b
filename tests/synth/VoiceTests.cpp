// Voices as the host hears them: pitch, levels, stereo, noise, AM and supersampling,
// measured from rendered blocks.
#include <cmath>
#include <cstring>
#include <functional>

#include "synth/Oscillators.h"
#include "tests/synth/SynthFixture.h"

namespace {

using host::ZeroCrossingFrequency;
using synth::TTestPlug;
using synth_test::SynthTest;

// Renders voices through the plug-in and compares the samples with values worked out from the
// host's wave tables, or with measured frequencies and correlations. A phase is a 32-bit number
// whose full range is one cycle, so products of frame and increment wrap just as the running phase
// does. Many comparisons are exact, which works only while the expected value is computed with the
// same float operations in the same order as the renderer. Parameters are set before a voice
// starts unless the test is about a change to a running voice, since start phases are fixed at the
// start.
constexpr float Centre = 0.70710678f;  // the test host's gain at the centre

class Voices : public SynthTest {
 protected:
  // The shift keeps the top 14 bits, an index into 16384 table entries; phase 2^31, half a cycle,
  // reads entry 8192.
  float Wave(int Table, uint32_t Phase) const { return Host.WaveTable(Table)[Phase >> 18]; }
  // Phase advance per frame for a pitch in cents, at the plug-in's current sample rate. Coarse
  // steps count 100 each, so coarse 11 and fine 21 are 1121.
  uint32_t Increment(float Cents) const { return static_cast<uint32_t>(Plug->PitchToIncrement(Cents)); }
};

TEST_F(Voices, PitchOfZeroCentsAndOfCoarseSteps) {
  struct Case {
    int32_t Coarse, Fine;
    float VoicePitch;
    double Hz, Tolerance;
  };
  // Zero cents is the C at 523.25 Hz, so three semitones down is 440 Hz. In the last case 12
  // semitones less 100 cents leave 11 semitones.
  const Case cases[] = {
      {0, 0, 0, 523.2511306, 0.001},
      {-3, 0, 0, 440.0, 0.01},
      {0, 0, -300, 440.0, 0.01},  // the voice's own pitch adds to the oscillator's
      {12, -100, 0, 523.2511306 * std::exp2(11 / 12.0), 0.01},
  };
  for (const Case& c : cases) {
    Set(2, c.Coarse);
    Set(3, c.Fine);
    const std::vector<kp::StereoFrame> frames = Render(Start(c.VoicePitch), Rate);
    EXPECT_NEAR(ZeroCrossingFrequency(Left(frames), Rate), c.Hz, c.Tolerance)
        << c.Coarse << " semitones " << c.Fine << " cents";
  }
}

TEST_F(Voices, DefaultMixIsOscillatorOneAloneInBothChannels) {
  const intptr_t voice = Start();
  const std::vector<kp::StereoFrame> frames = Render(voice, 1000, 300);
  const uint32_t increment = Increment(0);
  for (uint32_t i = 0; i < frames.size(); ++i) {
    ASSERT_EQ(frames[i].L, Centre * Wave(0, i * increment)) << "frame " << i;
    ASSERT_EQ(frames[i].R, frames[i].L) << "frame " << i;
  }
  EXPECT_EQ(Record(voice).Stereo, 0);
  // Oscillator 2 is not heard here, yet its phase moves with every frame, so raising its level
  // later does not restart it.
  EXPECT_EQ(Record(voice).Phases[1].Left, 1000 * Increment(0)) << "silent oscillators advance";
}

TEST_F(Voices, DetuneRaisesTheRightChannel) {
  Set(5, 50);
  const std::vector<kp::StereoFrame> frames = Render(Start(), Rate);
  const double left = ZeroCrossingFrequency(Left(frames), Rate), right = ZeroCrossingFrequency(Right(frames), Rate);
  // The ratio of the two frequencies, turned into cents, must be the setting itself; the left
  // channel keeps its pitch.
  EXPECT_NEAR(1200 * std::log2(right / left), 50.0, 0.01);
  EXPECT_NEAR(left, 523.2511306, 0.001);
}

TEST_F(Voices, PhaseOffsetStartsTheRightChannelHalfACycleAway) {
  for (int32_t offset : {64, -64}) {
    Set(4, offset);
    const intptr_t voice = Start();
    const synth::TVoicePhases start = Record(voice).Phases[0];
    // The offset is 64 * (2^25 - 1) = 2^31 - 64, just short of half a cycle. The negative setting
    // wraps to 2^31 + 64 in unsigned arithmetic.
    EXPECT_EQ(start.Right - start.Left, offset > 0 ? 2147483648u - 64 : 2147483648u + 64);
    const std::vector<kp::StereoFrame> frames = Render(voice, 2000);
    for (const kp::StereoFrame& f : frames) ASSERT_NEAR(f.R, -f.L, 1e-3) << "a sine half a cycle away is its negative";
  }
}

// The increment is recovered from how far the phase moved over a block. The two bounds lie an
// octave apart, and 512 times the upper one is about 643 million, below 2^32, so the difference
// has not wrapped and the division is exact.
TEST_F(Voices, NoiseDrawsAnIncrementPerBlockAndChannel) {
  synth::SeedRandom(99);
  Set(1, 5);
  const intptr_t voice = Start();
  EXPECT_EQ(Record(voice).Stereo, 1) << "noise renders stereo";
  std::vector<uint32_t> increments;
  for (int block = 0; block < 4; ++block) {
    const synth::TVoicePhases before = Record(voice).Phases[0];
    const std::vector<kp::StereoFrame> frames = Render(voice, 512);
    const synth::TVoicePhases after = Record(voice).Phases[0];
    for (const uint32_t advance : {after.Left - before.Left, after.Right - before.Right}) {
      ASSERT_EQ(advance % 512, 0u);
      EXPECT_GE(advance / 512, 627494u);
      EXPECT_LE(advance / 512, 1254987u);
      increments.push_back(advance / 512);
    }
    EXPECT_LT(std::fabs(host::Correlation(Left(frames), Right(frames))), 0.5);
  }
  // Sorting puts equal values side by side, which std::unique needs in order to find them.
  std::sort(increments.begin(), increments.end());
  EXPECT_EQ(std::unique(increments.begin(), increments.end()), increments.end()) << "an increment came twice";
}

TEST_F(Voices, EmptyBlockWritesNothingAndMovesNoPhase) {
  Set(5, 10);
  Set(1, 5);
  const intptr_t voice = Start();
  Render(voice, 100);
  // Record gives access to the live voice, so a copy is taken to compare with after the empty
  // blocks.
  const synth::TVoiceRecord before = Record(voice);
  kp::StereoFrame sentinel[4];
  std::memset(sentinel, 0x5A, sizeof sentinel);
  for (int32_t length : {0, -3}) {
    Plug->RenderVoice(voice, sentinel, &length);
    for (const kp::StereoFrame& f : sentinel) ASSERT_EQ(std::memcmp(&f, &sentinel[3], sizeof f), 0);
    EXPECT_EQ(std::memcmp(Record(voice).Phases, before.Phases, sizeof before.Phases), 0) << "length " << length;
  }
}

// The expected sample is a - w * a, with a the sum of the first two oscillators and w the third
// one's wave. The factor 1 - w therefore runs from 0 at w = 1 to 2 at w = -1. The sum is rendered
// first with oscillator 3 at level 0, then again from a new voice with the same start phases.
TEST_F(Voices, AmplitudeModulationScalesTheSumOfOneAndTwo) {
  Plug->SetAM(true);
  Set(1, 3);   // oscillator 1: saw
  Set(6, 64);  // oscillators 1 and 2 share the sum
  Set(8, 1);   // oscillator 2: triangle a fifth up
  Set(9, 7);
  Set(15, 0);  // oscillator 3: sine an octave down, panned hard left: left gain 1
  Set(16, -12);
  Set(14, -64);
  const std::vector<kp::StereoFrame> sum = Render(Start(), 3000);  // oscillator 3 at level 0 only advances
  Set(13, 128);
  const std::vector<kp::StereoFrame> modulated = Render(Start(), 3000);
  ASSERT_EQ(Plug->Osc[2].LeftGain.load(), 1.0f);
  const uint32_t increment = Increment(-1200);
  int compared = 0;
  for (uint32_t i = 0; i < sum.size(); ++i) {
    const float a = sum[i].L, w = Wave(0, i * increment);
    ASSERT_EQ(modulated[i].L, a - 1.0f * w * a) << "frame " << i;
    // Near zero the division would magnify rounding errors, so small samples are skipped; the
    // count at the end makes sure that enough were left.
    if (std::fabs(a) > 0.05f) {
      const float factor = modulated[i].L / a;
      ASSERT_GE(factor, -1e-6f);
      ASSERT_LE(factor, 2.000001f);
      ++compared;
    }
  }
  EXPECT_GT(compared, 1000);
}

TEST_F(Voices, SupersamplingAveragesCopiesOverOneStep) {
  Plug->HostCommand(kp::pcSetQuality, 0, 2);
  Set(1, 3);  // saw, about 1 kHz
  Set(2, 11);
  Set(3, 21);
  // The average of n copies spread over one sample's phase advance.
  const auto average = [this](uint32_t Increment, uint32_t Frame) {
    // One copy for every 2^22 of phase advance, which is 16 table entries. The increment must be
    // at least 2^22, or n would be 0 and the division fail; the assertion below pins it to 23
    // copies.
    const uint32_t n = Increment >> 22, step = Increment / n;
    const float gain = Centre / static_cast<float>(n);
    float sum = gain * Wave(3, Frame * Increment);
    // Each copy is scaled before it is added, one after the other. Float addition depends on
    // order, so summing first and scaling once could miss the exact match.
    for (uint32_t k = 1; k < n; ++k) sum = sum + gain * Wave(3, Frame * Increment + k * step);
    return sum;
  };
  ASSERT_EQ(Increment(1121) >> 22, 23u);
  for (int32_t detune : {0, 10}) {  // mono, and stereo with the right channel rendered apart
    Set(5, detune);
    const intptr_t voice = Start();
    const std::vector<kp::StereoFrame> frames = Render(voice, 700, 256);
    for (uint32_t i = 0; i < frames.size(); ++i) {
      ASSERT_EQ(frames[i].L, average(Increment(1121), i)) << "frame " << i << " detune " << detune;
      ASSERT_EQ(frames[i].R, average(Increment(static_cast<float>(1121 + detune)), i))
          << "frame " << i << " detune " << detune;
    }
    // The copies are read within a frame's step and do not move the phase any further.
    EXPECT_EQ(Record(voice).Phases[0].Left, 700 * Increment(1121));
  }

  Set(1, 0);  // the sine is not supersampled
  const std::vector<kp::StereoFrame> sine = Render(Start(), 10);
  EXPECT_EQ(sine[3].L, Centre * Wave(0, 3 * Increment(1121)));
}

TEST_F(Voices, PanningSplitsTheLevelBetweenTheChannels) {
  const uint32_t increment = Increment(0);
  for (int32_t pan : {-64, 64}) {
    Set(0, pan);
    const std::vector<kp::StereoFrame> frames = Render(Start(), 300);
    for (uint32_t i = 0; i < frames.size(); ++i) {
      const float near = pan < 0 ? frames[i].L : frames[i].R, far = pan < 0 ? frames[i].R : frames[i].L;
      // At either end of the range one channel has gain 1 and the other 0. A small tolerance
      // allows for rounding in the gains.
      ASSERT_NEAR(near, Wave(0, i * increment), 1e-6f) << "pan " << pan;
      ASSERT_NEAR(far, 0.0f, 1e-6f) << "pan " << pan;
    }
  }
}

// Leaves out the fixture and sends no sample rate. The phase then stands still, and each channel
// repeats the one table value it started on.
TEST(VoicesBeforeSampleRate, EveryVoiceHoldsOneValue) {
  host::THost h;
  auto* plug = new synth::TTestPlug(1, &h);
  plug->ParamAccess(20, 40, kp::pfStore);  // random phases, so the value is not a zero crossing
  plug->ParamAccess(1, 3, kp::pfStore);
  // A voice reads its pitch from these parameters while it plays, so they must stay alive until
  // its last block is rendered.
  auto params = host::NewVoiceParams(700);
  const intptr_t voice = plug->StartVoice(params.get(), 1);
  kp::StereoFrame frames[300];
  int32_t length = 300;
  plug->RenderVoice(voice, frames, &length);
  for (const kp::StereoFrame& f : frames) {
    ASSERT_EQ(f.L, frames[0].L);
    ASSERT_EQ(f.R, frames[0].R);
  }
  plug->FreePlugin();
}

TEST_F(Voices, StereoOnlyTurnsOnAndARunningVoiceKeepsItsPhases) {
  const intptr_t mono = Start();
  Render(mono, 100);
  EXPECT_EQ(Record(mono).Stereo, 0);
  Set(4, 32);  // a phase offset: new voices start apart, the running one does not
  std::vector<kp::StereoFrame> frames = Render(mono, 500);
  // The flag follows the new setting at the next block, but the phases were set at the start. With
  // equal pitch and gain, both channels still match.
  EXPECT_EQ(Record(mono).Stereo, 1);
  for (const kp::StereoFrame& f : frames) ASSERT_EQ(f.R, f.L);
  // An offset of 32 is 32 * (2^25 - 1), almost exactly a quarter cycle. Two sines that far apart
  // have a correlation near 0.
  const std::vector<kp::StereoFrame> fresh = Render(Start(), 500);
  EXPECT_LT(host::Correlation(Left(fresh), Right(fresh)), 0.1);

  Set(4, 0);
  Set(5, 50);  // detune does reach the running voice
  frames = Render(mono, Rate);
  EXPECT_NEAR(1200 * std::log2(ZeroCrossingFrequency(Right(frames), Rate) / ZeroCrossingFrequency(Left(frames), Rate)),
              50, 0.01);
  Set(5, 0);
  Render(mono, 10);
  EXPECT_EQ(Record(mono).Stereo, 1) << "once stereo, always stereo";
}

TEST_F(Voices, RandomPhasesTakeTwoDrawsPerOscillatorInOrder) {
  Set(20, 64);
  Set(11, 10);
  // At the full setting r is 2^24. A draw of 0 gives -2^23 * 256 = -2^31, half a cycle back, and a
  // draw of 2^23 gives phase 0.
  const int32_t r = 64 << 18;
  synth::SeedRandom(1234);
  const intptr_t voice = Start();
  // The same seed replays the draws that the voice took: left then right for each oscillator,
  // including those that are not heard. An extra or reordered draw would shift all that follow.
  synth::SeedRandom(1234);
  for (int o = 0; o < 3; ++o) {
    const uint32_t r1 = synth::RandomBelow(r), r2 = synth::RandomBelow(r);
    EXPECT_EQ(Record(voice).Phases[o].Left, (r1 - r / 2) * 256u) << "osc " << o + 1;
    EXPECT_EQ(Record(voice).Phases[o].Right,
              static_cast<uint32_t>(Plug->Osc[o].PhaseOffset.load()) + (r2 - r / 2) * 256u)
        << "osc " << o + 1;
  }
  // The largest setting spreads the start over the whole cycle; a small one stays near 0.
  int quarters[4] = {};
  // The top two bits of the phase tell which quarter of the cycle it is in.
  for (int v = 0; v < 64; ++v) ++quarters[Record(Start()).Phases[0].Left >> 30];
  for (int q : quarters) EXPECT_GT(q, 0);
  Set(20, 8);
  // At setting 8 the range is 2^21, so the start lies at most 2^20 * 256 = 2^28 from zero, a
  // sixteenth of a cycle. The signed cast lets phases just below a full cycle count as small
  // negatives.
  for (int v = 0; v < 64; ++v) EXPECT_LE(std::abs(static_cast<int32_t>(Record(Start()).Phases[0].Left)), 1 << 28);
}

// A voice renders each block with what it finds at the block's start: after a change
// between two blocks the second is the block of a voice that had the change from its
// start and the same phases.
TEST_F(Voices, AChangeBetweenBlocksShowsInTheNextBlock) {
  using TChange = std::function<void(TTestPlug&, kp::VoiceParams&)>;
  const auto param = [](int32_t Index, int32_t Value) -> TChange {
    // Captures by value, because the index and value are gone by the time the change is applied.
    return [=](TTestPlug& P, kp::VoiceParams&) { P.ParamAccess(Index, Value, kp::pfStore); };
  };
  // The plug-ins receive a bare pointer to this table, so it is declared outside the loop and
  // outlives them all.
  const std::vector<float> custom = host::MakeWaveTable(host::wsPulse);
  const struct {
    const char* What;
    TChange Change;
  } cases[] = {
      {"coarse pitch", param(2, 5)},
      {"fine pitch", param(10, -20)},
      {"voice pitch", [](TTestPlug&, kp::VoiceParams& V) { V.Pitch += 100; }},
      {"mix level", param(6, 100)},
      {"shape", param(8, 2)},
      {"panning", param(0, 30)},
      {"detune", param(19, 9)},
      {"noise", param(15, 5)},
      {"inversion", [](TTestPlug& P, kp::VoiceParams&) { P.SetInvert(1, true); }},
      {"AM", [](TTestPlug& P, kp::VoiceParams&) { P.SetAM(true); }},
      {"supersampling",
       [](TTestPlug& P, kp::VoiceParams&) { P.HostCommand(kp::pcSetQuality, 0, kp::qfSupersampling); }},
      {"sample rate", [](TTestPlug& P, kp::VoiceParams&) { P.HostCommand(kp::pcSetSampleRate, 0, 22050); }},
      {"custom wave",
       [&](TTestPlug& P, kp::VoiceParams&) {
         P.ParamAccess(1, 6, kp::pfStore);
         P.HostCommand(kp::pcSetCustomWave, 0, reinterpret_cast<intptr_t>(custom.data()));
       }},
  };
  // Gives oscillators 1 and 3 different shapes and a share of the mix for all three, so that a
  // change to one of them can be heard.
  const auto setUp = [](TTestPlug& P) {
    P.HostCommand(kp::pcSetSampleRate, 0, Rate);
    for (const auto& [index, value] : {std::pair{1, 3}, {6, 64}, {13, 64}, {15, 2}, {2, 12}})
      P.ParamAccess(index, value, kp::pfStore);
  };
  for (const auto& c : cases) {
    auto* running = new TTestPlug(1, &Host);
    auto* fresh = new TTestPlug(1, &Host);
    setUp(*running);
    setUp(*fresh);
    const auto runningParams = host::NewVoiceParams(-500), freshParams = host::NewVoiceParams(-500);
    const intptr_t a = running->StartVoice(runningParams.get(), 1);
    std::vector<kp::StereoFrame> first(100), second(77), expected(77);
    int32_t length = 100;
    running->RenderVoice(a, first.data(), &length);
    c.Change(*running, *runningParams);
    c.Change(*fresh, *freshParams);
    const intptr_t b = fresh->StartVoice(freshParams.get(), 1);
    // The running voice is 100 frames ahead, so the fresh one takes over its phases.
    std::memcpy(Record(b).Phases, Record(a).Phases, sizeof Record(a).Phases);
    // Stereo stays on once set, and a change may make the fresh voice start with it. Both must
    // enter the compared block with the same flag.
    Record(b).Stereo = Record(a).Stereo;
    synth::SeedRandom(99);  // noise draws its increments: the same draws for both
    // The length goes in by pointer, so it is set anew for each call; the assignment yields the
    // variable itself, whose address is taken.
    running->RenderVoice(a, second.data(), &(length = 77));
    synth::SeedRandom(99);
    fresh->RenderVoice(b, expected.data(), &(length = 77));
    ASSERT_EQ(0, std::memcmp(second.data(), expected.data(), sizeof(kp::StereoFrame) * 77)) << c.What;
    running->FreePlugin();
    fresh->FreePlugin();
  }
}

// Voice ids are the list's pointers cast to integers. Killing the middle one closes the gap and
// keeps the order, so a stays at 0 and c moves from 2 to 1.
TEST_F(Voices, KillRemovesFromTheListInOrder) {
  const intptr_t a = Start(), b = Start(), c = Start();
  EXPECT_EQ(Plug->Voices.Count, 3);
  EXPECT_EQ(Record(b).VoiceTag, 2);
  Plug->ReleaseVoice(b);
  EXPECT_EQ(Plug->VoiceEvent(b, 1, 2, 3), 0);
  Plug->KillVoice(b);
  ASSERT_EQ(Plug->Voices.Count, 2);
  EXPECT_EQ(Plug->Voices[0], reinterpret_cast<void*>(a));
  EXPECT_EQ(Plug->Voices[1], reinterpret_cast<void*>(c));
  Plug->KillVoice(b);  // not live any more: nothing happens
  EXPECT_EQ(Plug->Voices.Count, 2);
}

}  // namespace
