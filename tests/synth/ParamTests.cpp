// Parameter access: what each parameter becomes in the oscillator records, the hint
// texts, names, and the synthesizer's commands.
#include <cstring>

#include "controls/QuickHints.h"
#include "tests/synth/SynthFixture.h"

namespace {

using controls::PlainHintName;
using synth::ParamTable;
using synth_test::SynthTest;

using Params = SynthTest;

// With m2 = Mix2/128 and m3 = Mix3/128, the levels without AM are (1 - m3)(1 - m2), (1 - m3)m2 and
// m3, so mixes of 64 and 64 give 0.25, 0.25 and 0.5. With AM the third mix no longer takes
// anything from oscillators 1 and 2: 32 and 96 give 0.75, 0.25 and a depth of 0.75. The inversion
// half of the rule is tested separately below.
TEST_F(Params, LevelsFollowMixAMAndInversion) {
  struct Case {
    int32_t Mix2, Mix3;
    bool AM;
    float L1, L2, L3;
  };
  const Case cases[] = {
      {0, 0, false, 1, 0, 0},  // construction: oscillator 1 alone
      {64, 64, false, 0.25f, 0.25f, 0.5f},
      {0, 128, false, 0, 0, 1},  // oscillators 1 and 2 silent
      {128, 0, true, 0, 1, 0},
      {128, 128, true, 0, 1, 1},  // with AM oscillator 3's level is its depth
      {32, 96, true, 0.75f, 0.25f, 0.75f},
  };
  for (const Case& c : cases) {
    // AM and both mixes are set anew in each case, because the synthesizer carries them over from
    // the case before.
    Plug->SetAM(c.AM);
    Set(6, c.Mix2);
    Set(13, c.Mix3);
    const float expected[] = {c.L1, c.L2, c.L3};
    // Exact comparison works because these levels are fractions with a power of two below the
    // line, which a float holds without rounding.
    for (int o = 0; o < 3; ++o)
      EXPECT_EQ(Plug->Osc[o].Level.load(), expected[o])
          << "osc " << o + 1 << " mix " << c.Mix2 << "/" << c.Mix3 << " AM " << c.AM;
  }
}

// Inversion is a sign on the level that carries through to both gains. Mix 64 halves the sum, so
// oscillators 1 and 2 both stand at 0.5 before one of them is inverted.
TEST_F(Params, InversionNegatesLevelAndGains) {
  Set(6, 64);
  Set(7, -32);  // oscillator 2 panned left of centre
  const float level = Plug->Osc[1].Level.load(), left = Plug->Osc[1].LeftGain.load(),
              right = Plug->Osc[1].RightGain.load();
  // The two gains must differ here, or an inversion that swapped the channels would pass as well.
  ASSERT_GT(left, right);
  Plug->SetInvert(1, true);
  EXPECT_EQ(Plug->Osc[1].Level.load(), -level);
  EXPECT_EQ(Plug->Osc[1].LeftGain.load(), -left);
  EXPECT_EQ(Plug->Osc[1].RightGain.load(), -right);
  EXPECT_EQ(Plug->Osc[0].Level.load(), 0.5f) << "the others keep their levels";
  Plug->SetInvert(1, false);
  EXPECT_EQ(Plug->Osc[1].Level.load(), level);
}

// Oscillator 1 is alone at level 1 in a new synthesizer, so its gains equal the host's answer for
// volume 1 with nothing else multiplied in. The host takes the pan as -1 to 1, hence the division
// by 64: a pan of 40 is passed as 0.625.
TEST_F(Params, GainsComeFromTheHostsPanningLaw) {
  for (int32_t pan : {-64, -16, 0, 40, 64}) {
    Set(0, pan);
    float left, right;
    Host.ComputeLRGains(&left, &right, static_cast<float>(pan) / 64, 1.0f);
    EXPECT_EQ(Plug->Osc[0].LeftGain.load(), left) << "pan " << pan;
    EXPECT_EQ(Plug->Osc[0].RightGain.load(), right) << "pan " << pan;
  }
}

TEST_F(Params, ShapesSelectTablesNoiseAndTheCustomWave) {
  // The contents do not matter, since the test compares only the address that ends up in the
  // record.
  const float custom[kp::WaveTableLength] = {};
  struct Case {
    int32_t Shape;
    bool WithCustom;
    const float* Wave;
    bool Noise, Capable;
  };
  // Shape 5 sets the noise flag and is the one table besides the sine that is not supersampled.
  // Shape 6 without a custom wave and a negative shape both fall back to table 3.
  const Case cases[] = {
      {0, false, Host.WaveTable(0), false, false},  // the sine needs no supersampling
      {2, false, Host.WaveTable(2), false, true},
      {5, false, Host.WaveTable(5), true, false},
      {6, false, Host.WaveTable(3), false, true},  // no custom wave yet
      {6, true, custom, false, true},
      {9, true, custom, false, true},               // above 6 acts as 6
      {-1, false, Host.WaveTable(3), false, true},  // never outside the host's tables
  };
  for (const Case& c : cases) {
    // The custom wave is set or removed before the shape is stored, so that storing the shape
    // finds it in its final state. A value of 0 removes it, which keeps a case from inheriting the
    // wave of an earlier one.
    Plug->HostCommand(kp::pcSetCustomWave, 0, c.WithCustom ? reinterpret_cast<intptr_t>(custom) : 0);
    Set(8, c.Shape);
    const synth::TOscRecord& osc = Plug->Osc[1];
    EXPECT_EQ(osc.Wave.load(), c.Wave) << "shape " << c.Shape;
    EXPECT_EQ(osc.Noise.load(), c.Noise) << "shape " << c.Shape;
    EXPECT_EQ(osc.SupersampleCapable.load(), c.Capable) << "shape " << c.Shape;
  }
}

// No parameter is stored after the command, so the command itself must go through the oscillators
// again and resolve their stored shapes. Without that, an oscillator on shape 6 would keep
// pointing at a wave the host has withdrawn.
TEST_F(Params, SetCustomWaveReappliesEveryShape) {
  const float custom[kp::WaveTableLength] = {};
  Set(1, 6);
  Set(15, 6);
  Plug->HostCommand(kp::pcSetCustomWave, 0, reinterpret_cast<intptr_t>(custom));
  EXPECT_EQ(Plug->Osc[0].Wave.load(), custom);
  EXPECT_EQ(Plug->Osc[1].Wave.load(), Host.WaveTable(0)) << "shape 0 keeps the sine";
  EXPECT_EQ(Plug->Osc[2].Wave.load(), custom);
  Plug->HostCommand(kp::pcSetCustomWave, 0, 0);
  EXPECT_EQ(Plug->Osc[0].Wave.load(), Host.WaveTable(3)) << "removing the custom wave falls back to table 3";
}

// Coarse and fine pitch add up in cents: -12 * 100 + 35 = -1165. The phase offset is the parameter
// times 33554431, which is 2^25 - 1, so 64 gives 2^31 - 64 and still fits a signed 32-bit value,
// where a factor of 2^25 would overflow. Read as unsigned, -64 gives 2^31 + 64, the same distance
// on the other side of half a cycle.
TEST_F(Params, PitchPhaseOffsetDetuneAndRandomness) {
  Set(9, -12);
  Set(10, 35);
  EXPECT_EQ(Plug->Osc[1].Cents.load(), -1165);
  Set(2, -24);
  EXPECT_EQ(Plug->Osc[0].Cents.load(), -2400);
  Set(4, 64);
  EXPECT_EQ(static_cast<uint32_t>(Plug->Osc[0].PhaseOffset.load()), 2147483648u - 64);
  Set(4, -64);
  EXPECT_EQ(static_cast<uint32_t>(Plug->Osc[0].PhaseOffset.load()), 2147483648u + 64);
  Set(19, -50);
  EXPECT_EQ(Plug->Osc[2].Detune.load(), -50);
  Set(20, 64);
  EXPECT_EQ(Plug->Randomness.load(), 64 << 18);
}

// Each feature is switched on and then off again alone, so the flag must be worked out from all
// the parameters and be able to fall back to 0. Oscillators 2 and 3 are silent here and still
// raise it: their level plays no part.
TEST_F(Params, StereoFlagFollowsEveryStereoFeature) {
  struct Case {
    int32_t Index, Value;
  };
  // Pan, noise shape, phase offset, detune, randomness; for each oscillator where it has one.
  const Case cases[] = {{0, 5}, {7, -1}, {15, 5}, {1, 5}, {4, 1}, {18, -3}, {12, 2}, {5, -50}, {20, 1}};
  EXPECT_EQ(Plug->StereoFlag.load(), 0);
  for (const Case& c : cases) {
    Set(c.Index, c.Value);
    EXPECT_EQ(Plug->StereoFlag.load(), 1) << "param " << c.Index;
    Set(c.Index, 0);
    EXPECT_EQ(Plug->StereoFlag.load(), 0) << "param " << c.Index;
  }
  Set(8, 4);
  Set(6, 64);
  Set(3, 33);
  EXPECT_EQ(Plug->StereoFlag.load(), 0) << "shape, mix and pitch are no stereo features";
}

// A store answers with the value stored, and a fetch ignores the value passed in. An index outside
// 0 to 20 hands the value straight back and must not reach the host, not even for a hint.
TEST_F(Params, StoreFetchAndIndexesOutside) {
  EXPECT_EQ(Plug->ParamAccess(9, 7, kp::pfStore), 7);
  EXPECT_EQ(Plug->ParamAccess(9, 0, kp::pfFetch), 7);
  EXPECT_EQ(Plug->ParamAccess(9, 3, kp::pfStore | kp::pfFetch), 3) << "store wins";
  EXPECT_EQ(Plug->Params[9].load(), 3);
  Host.ClearCalls();
  EXPECT_EQ(Plug->ParamAccess(21, 55, kp::pfStore | kp::pfShowHint), 55);
  EXPECT_EQ(Plug->ParamAccess(-1, 56, kp::pfFetch), 56);
  EXPECT_TRUE(Host.Calls().empty());
}

TEST_F(Params, NormalizedValuesMapOntoTheRangeTiesToEven) {
  struct Case {
    int32_t Index, Value, Stored;
  };
  // The result is Min + Value * (Max - Min) / 65536, rounded to the nearest whole number. For
  // parameter 6 a value of 768 gives 768 * 128 / 65536 = 1.5, which becomes 2, while 256 gives
  // 0.5, which becomes 0. Nothing is clamped to the parameter's range: -512 gives -1 and is stored
  // as such.
  const Case cases[] = {
      {6, 32768, 64},                                   // half of 0..128
      {6, 0, 0},       {6, 65536, 128}, {6, 256, 0},    // 0.5 rounds to even
      {6, 768, 2},                                      // 1.5 rounds to even
      {6, 767, 1},     {6, 769, 2},     {0, 32768, 0},  // −64..64: the middle is centred
      {0, 256, -64},   {0, 768, -62},   {20, 1536, 2},  // 0..64
      {3, 65536, 100}, {3, 1, -100},                    // −100..100
      {1, 32768, 3},   {1, 65535, 6},                   // 0..6
      {6, -512, -1},                                    // outside the host's range: beyond the range, as sent
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Plug->ParamAccess(c.Index, c.Value, kp::pfNormalized | kp::pfStore), c.Stored)
        << "param " << c.Index << " value " << c.Value;
    EXPECT_EQ(Plug->Params[c.Index].load(), c.Stored) << "param " << c.Index << " value " << c.Value;
  }
  // The mapped value is what the engine and the hint see.
  Host.ClearCalls();
  // The order inside the call matters: mapping comes before storing and showing. Otherwise the
  // level and the hint would be worked out from 65536 instead of 128.
  Plug->ParamAccess(6, 65536, kp::pfNormalized | kp::pfStore | kp::pfShowHint);
  EXPECT_EQ(Plug->Osc[1].Level.load(), 1.0f);
  ASSERT_EQ(Host.HintTexts().size(), 1u);
  EXPECT_EQ(Host.HintTexts()[0], "Osc 2 mix level: 100%");
  // A fetch still answers the stored value.
  EXPECT_EQ(Plug->ParamAccess(6, 0, kp::pfNormalized | kp::pfFetch), 128);
}

// The span here is 2^32 - 1, more than an int32_t can hold, so the difference of the two ends has
// to be taken in a wider type. Inputs beyond 0 to NormalizedMax would land outside int32_t and are
// held at its limits.
TEST(MapNormalized, SpansAsWideAsAnInt32HoldsStopAtItsEnds) {
  const synth::TParamRange full{INT32_MIN, INT32_MAX};
  EXPECT_EQ(synth::MapNormalized(0, full), INT32_MIN);
  EXPECT_EQ(synth::MapNormalized(kp::NormalizedMax, full), INT32_MAX);
  EXPECT_EQ(synth::MapNormalized(INT32_MAX, full), INT32_MAX);
  EXPECT_EQ(synth::MapNormalized(INT32_MIN, full), INT32_MIN);
  EXPECT_EQ(synth::MapNormalized(kp::NormalizedMax / 2, full), 0) << "(2^32 - 1) / 2 = 2147483647.5 rounds to even";
}

TEST_F(Params, HintTextsShowNameAndValue) {
  struct Case {
    int32_t Index, Value;
    const char* Text;
  };
  // Percentages are relative to the largest value: 96 of 128 is 75%, 32 of 64 is 50%. The cases
  // also cover the plus sign, the singular for one cent, and the word used in place of a pan of 0.
  const Case cases[] = {
      {6, 96, "Osc 2 mix level: 75%"},
      {0, -32, "Osc 1 panning: 50% left"},
      {14, 0, "Osc 3 panning: Centered"},
      {2, 12, "Osc 1 coarse pitch: +12 semitones"},
      {17, -1, "Osc 3 fine pitch: -1 cent"},
      {4, 32, "Osc 1 stereo phase offset: 50%"},
      {12, -50, "Osc 2 stereo detune: -50 cents"},
      {20, 16, "Stereo phase randomness: 25%"},
  };
  for (const Case& c : cases) {
    // Clearing first makes the size check mean one hint for each access.
    Host.ClearCalls();
    EXPECT_EQ(Plug->ParamAccess(c.Index, c.Value, kp::pfStore | kp::pfShowHint), c.Value);
    ASSERT_EQ(Host.HintTexts().size(), 1u) << "param " << c.Index;
    EXPECT_EQ(Host.HintTexts()[0], c.Text);
  }
  Host.ClearCalls();
  Plug->ParamAccess(1, 3, kp::pfStore | kp::pfShowHint);
  EXPECT_TRUE(Host.HintTexts().empty()) << "shapes have no hint text";
  // Hint only: the value given is shown, as the control under the mouse has it.
  Plug->ParamAccess(6, 32, kp::pfShowHint);
  // Parameter 6 still holds 96 from the table above, so 25% can only come from the 32 passed in
  // (32 / 128).
  EXPECT_EQ(Host.HintTexts().back(), "Osc 2 mix level: 25%");
}

TEST_F(Params, NameQueryGivesTheLongHintWithCodes) {
  char text[64];
  Plug->NameQuery(kp::nsParamName, 0, 0, text);
  EXPECT_STREQ(text, "^b^aOsc 1 panning");
  // The limit of 29 characters leaves out the terminator, so a name takes up to 30 bytes. The
  // leading codes count towards it.
  for (int32_t p = 0; p < synth::NumParams; ++p) {
    Plug->NameQuery(kp::nsParamName, p, 0, text);
    EXPECT_STREQ(text, ParamTable[p].Hint);
    EXPECT_LE(std::strlen(text), 29u) << "longer than the host's buffer is known to hold";
  }
  // The fill value makes any write visible, even a lone terminator: an index outside the table
  // must leave the caller's buffer untouched.
  std::memset(text, 0x7F, sizeof text);
  Plug->NameQuery(kp::nsParamName, 21, 0, text);
  Plug->NameQuery(kp::nsParamName, -1, 0, text);
  for (char c : text) ASSERT_EQ(c, 0x7F);
}

TEST_F(Params, TableMatchesTheOscillatorLayout) {
  const char* roles[] = {"mix level",           "panning",      "shape", "coarse pitch", "fine pitch",
                         "stereo phase offset", "stereo detune"};
  // Parameter 20 is left out because it belongs to no oscillator. Oscillator 1 has no mix level,
  // so its six parameters begin at role 1 and the others have seven each: the oscillator is (p +
  // 1) / 7 and the role (p + 1) % 7. Parameter 13, for instance, is oscillator 3's mix level.
  for (int32_t p = 0; p < 20; ++p) {
    const std::string name = PlainHintName(ParamTable[p].Hint);
    EXPECT_EQ(name.substr(0, 5), "Osc " + std::to_string(synth::OscOfParam(p) + 1)) << p;
    EXPECT_EQ(name.substr(6), roles[synth::RoleOfParam(p)]) << p;
  }
  EXPECT_EQ(ParamTable[6].Default, 64);
  EXPECT_EQ(ParamTable[13].Max, 128);
}

TEST_F(Params, Commands) {
  EXPECT_EQ(Plug->HostCommand(kp::pcSetQuality, 0, 2), 0);
  EXPECT_EQ(Plug->SupersamplingFlag.load(), 1);
  // In binary 5 is 101, which lacks the bit of value 2, so supersampling goes off although the
  // quality value is not 0.
  Plug->HostCommand(kp::pcSetQuality, 0, 5);
  EXPECT_EQ(Plug->SupersamplingFlag.load(), 0);
  EXPECT_EQ(Plug->HostCommand(kp::pcCommand7, 0, 0), 2);
  EXPECT_EQ(Plug->HostCommand(kp::pcCommand33, 0, 0), 0x2C281F);
  EXPECT_EQ(Plug->HostCommand(kp::pcCommand33, 1, 0), 0);
  EXPECT_EQ(Plug->HostEvent(1, 99, 0), 0);
  EXPECT_EQ(Plug->EventValue, 0) << "the synthesizer stores no event value";
  Plug->HostCommand(kp::pcSetSampleRate, 0, 48000);
  // The factor falls as the rate rises. The division is done in double and rounded to float once,
  // which the exact comparison depends on.
  EXPECT_EQ(Plug->PitchFactor.load(), static_cast<float>(2247346493527.1659 / 48000));
}

}  // namespace
