// The saved state: the current format, the three older ones, and short streams.
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/DSP_IPP.h"
#include "tests/synth/SynthFixture.h"

namespace {

using synth_test::SynthTest;

int ZeroCalls, ZeroLength;
// Is assigned to the signal library's function pointer, so it must keep that signature and calling
// convention. It really clears the bytes, because its test also expects an unsaved parameter to
// come out as 0.
ipp::IppStatus IPP_STDCALL SpyZero(ipp::Ipp8u* Dst, int Len) {
  ++ZeroCalls;
  ZeroLength = Len;
  std::memset(Dst, 0, static_cast<size_t>(Len));
  return ipp::ippStsNoErr;
}

// Writes each value low byte first, whatever the machine's own order: 12 becomes 0C 00 00 00 and
// -1 becomes FF FF FF FF.
std::vector<uint8_t> Int32s(const std::vector<int32_t>& Values) {
  std::vector<uint8_t> bytes;
  for (int32_t v : Values)
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  return bytes;
}

class State : public SynthTest {
 protected:
  std::vector<uint8_t> Save() {
    host::TMemoryStream stream;
    Plug->StreamState(&stream, 1);
    return stream.Data;
  }
  void Restore(const std::vector<uint8_t>& Bytes) {
    host::TMemoryStream stream;
    stream.Data = Bytes;
    Plug->StreamState(&stream, 0);
  }
  // Parameter p's value of SetAll: within every parameter's range for Base 0..4.
  static int32_t Value(int32_t Base, int32_t P) { return Base + P % 3; }
  // Every parameter p holds Value(Base, p), oscillators 2 and 3 inverted, AM on.
  void SetAll(int32_t Base) {
    for (int32_t p = 0; p < synth::NumParams; ++p) Set(p, Value(Base, p));
    Plug->SetInvert(1, true);
    Plug->SetInvert(2, true);
    Plug->SetAM(true);
  }
  std::vector<int32_t> Params() const {
    std::vector<int32_t> values;
    for (const auto& p : Plug->Params) values.push_back(p.load());
    return values;
  }
  // The order matches the four bytes that end a saved state: the three inversions, then AM.
  std::vector<int> Flags() const {
    return {Plug->InvertFlags[0].load(), Plug->InvertFlags[1].load(), Plug->InvertFlags[2].load(), Plug->AMFlag.load()};
  }
  // A stream of the given version: parameters 0..Count−1 hold Value(4, p), then the flags 1, 0, 1, 1.
  static std::vector<uint8_t> Versioned(int32_t Version, int32_t Count) {
    // A count of 20 gives 4 + 80 + 4 = 88 bytes.
    std::vector<int32_t> values = {Version};
    for (int32_t p = 0; p < Count; ++p) values.push_back(Value(4, p));
    std::vector<uint8_t> bytes = Int32s(values);
    bytes.insert(bytes.end(), {1, 0, 1, 1});
    return bytes;
  }
};

// Version and 21 parameters take 22 * 4 = 88 bytes, and the flags bring that to 92. The sizes are
// literals, so a changed parameter count fails here instead of altering the format unnoticed.
TEST_F(State, SavesVersion12AndTheBlock) {
  SetAll(3);
  const std::vector<uint8_t> bytes = Save();
  ASSERT_EQ(bytes.size(), 92u);
  std::vector<int32_t> expected = {12};
  for (int32_t p = 0; p < 21; ++p) expected.push_back(Value(3, p));
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 88), Int32s(expected));
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 88, bytes.end()), (std::vector<uint8_t>{0, 1, 1, 1}));
}

TEST_F(State, RoundTripRestoresParamsFlagsAndWhatTheyDrive) {
  Set(6, 96);
  Set(13, 32);
  Set(3, -7);
  Set(11, 20);
  Plug->SetInvert(1, true);
  Plug->SetAM(true);
  const std::vector<uint8_t> saved = Save();
  const float level2 = Plug->Osc[1].Level.load();
  ASSERT_LT(level2, 0.0f);

  // SetAll also inverts oscillator 3, which the saved state has off, so the restore has to switch
  // flags both on and off.
  SetAll(0);
  Plug->SetInvert(1, false);
  Plug->SetAM(false);
  Restore(saved);
  EXPECT_EQ(Save(), saved);
  EXPECT_EQ(Plug->Osc[1].Level.load(), level2) << "levels follow the restored invert and AM flags";
  EXPECT_EQ(Plug->AMTarget.load(), 2);
  EXPECT_EQ(Plug->Osc[0].Cents.load(), -7);
  // One step is 2^25 - 1, so that even 64 steps, 2147483584, still fit in an int32_t.
  EXPECT_EQ(Plug->Osc[1].PhaseOffset.load(), 20 * 33554431);
}

TEST_F(State, OlderVersionsRestoreTwentyParams) {
  struct Case {
    int32_t Version;
    std::vector<int> Flags;
  };
  // Both streams carry the same flag bytes, but only version 11 takes them; version 10 ends with
  // all flags off. SetAll(1) leaves parameter 20 at 3, so the expected 0 proves that it is reset.
  for (const Case& c : {Case{11, {1, 0, 1, 1}}, Case{10, {0, 0, 0, 0}}}) {
    SetAll(1);
    Restore(Versioned(c.Version, 20));
    std::vector<int32_t> expected;
    for (int32_t p = 0; p < 20; ++p) expected.push_back(Value(4, p));
    expected.push_back(0);
    EXPECT_EQ(Params(), expected) << "version " << c.Version;
    EXPECT_EQ(Flags(), c.Flags) << "version " << c.Version;
    EXPECT_EQ(Plug->Randomness.load(), 0);
    EXPECT_EQ(Plug->AMTarget.load(), c.Flags[3] ? 2 : -1);
  }
}

TEST_F(State, UnversionedFormatFillsElevenParamsAndNothingElse) {
  SetAll(2);
  // The first value is oscillator 1's shape.
  Restore(Int32s({3, -5, 40, 96, 2, 7, -60, 32, 4, -12, 99}));
  // The eleven values land in parameters 1, 2, 3, 6, 8, 9, 10, 13, 15, 16 and 17; the others
  // become 0.
  const std::vector<int32_t> expected = {0, 3, -5, 40, 0, 0, 96, 0, 2, 7, -60, 0, 0, 32, 0, 4, -12, 99, 0, 0, 0};
  EXPECT_EQ(Params(), expected);
  EXPECT_EQ(Flags(), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(Plug->Osc[0].Wave.load(), Host.WaveTable(3));
  // Coarse -5 and fine 40 combine to -5 * 100 + 40 cents.
  EXPECT_EQ(Plug->Osc[0].Cents.load(), -460);
  EXPECT_EQ(Plug->StereoFlag.load(), 0) << "no pan, phase offset, detune, noise or randomness";
}

TEST_F(State, OldFormatIsClearedThroughTheSignalLibraryWhenBound) {
  ZeroCalls = 0;
  const platform::ippsZero_8u_fn bound = platform::ippsZero_8u;
  // The pointer is shared by the whole process, so it is put back right after the restore, before
  // the checks.
  platform::ippsZero_8u = SpyZero;
  SetAll(2);
  Restore(Int32s({1, 2, 3}));
  platform::ippsZero_8u = bound;
  EXPECT_EQ(ZeroCalls, 1);
  // The whole block is cleared at once: 21 parameters of 4 bytes.
  EXPECT_EQ(ZeroLength, 84);
  EXPECT_EQ(Params()[0], 0);
  EXPECT_EQ(Params()[1], 1);
}

// A short versioned stream overwrites only the values that arrive and keeps the rest, flags
// included. An unversioned one clears everything first, so what is missing ends as 0.
TEST_F(State, ShortStreamsLeaveWhatWasNotDelivered) {
  SetAll(4);
  const std::vector<int32_t> before = Params();

  Restore({});  // nothing at all: nothing changes
  EXPECT_EQ(Params(), before);
  EXPECT_EQ(Flags(), (std::vector<int>{0, 1, 1, 1}));

  Restore(Int32s({12, -1, 2}));  // version 12, two params
  std::vector<int32_t> expected = before;
  expected[0] = -1;
  expected[1] = 2;
  EXPECT_EQ(Params(), expected);
  EXPECT_EQ(Flags(), (std::vector<int>{0, 1, 1, 1}));

  Restore(Int32s({2, 1}));  // unversioned: the rest is zero
  expected.assign(21, 0);
  expected[1] = 2;
  expected[2] = 1;
  EXPECT_EQ(Params(), expected);
  EXPECT_EQ(Flags(), (std::vector<int>{0, 0, 0, 0}));
}

// A corrupt or hostile state of any version plays no louder and no stranger than the
// controls allow: every value is brought into its parameter's range, every flag to 0 or 1.
TEST_F(State, ValuesOutsideTheirRangesAreBroughtIntoThem) {
  // The minimum is written as a difference because 2147483648 does not fit in an int.
  constexpr int32_t Huge = 2147483647, Least = -2147483647 - 1;
  struct Case {
    const char* Name;
    std::vector<uint8_t> Bytes;
    std::vector<std::pair<int32_t, int32_t>> Expected;  // parameter, value
  };
  std::vector<int32_t> v12(22, Huge);
  v12[0] = 12;
  std::vector<uint8_t> hostile = Int32s(v12);
  hostile.insert(hostile.end(), {255, 2, 0, 128});
  // A version and 20 parameters: parameter 20 is not in this format, so it is expected at 0 and
  // not at a clamped minimum.
  std::vector<int32_t> v11(21, Least);
  v11[0] = 11;
  std::vector<uint8_t> low = Int32s(v11);
  low.insert(low.end(), {0, 0, 0, 0});
  const Case cases[] = {
      {"version 12, every value INT32_MAX", hostile, {{0, 64}, {1, 6}, {2, 24}, {3, 100}, {6, 128}, {20, 64}}},
      {"version 11, every value INT32_MIN", low, {{0, -64}, {1, 0}, {2, -24}, {3, -100}, {6, 0}, {19, -50}, {20, 0}}},
      {"unversioned, a negative shape",
       Int32s({-9, 99, -999, 500, 7, 0, 0, 0, 0, 0, 0}),
       {{1, 0}, {2, 24}, {3, -100}, {6, 128}, {8, 6}}},
  };
  for (const Case& c : cases) {
    Restore(c.Bytes);
    for (const auto& [p, value] : c.Expected) EXPECT_EQ(Params()[static_cast<size_t>(p)], value) << c.Name << ", " << p;
    for (int32_t p = 0; p < synth::NumParams; ++p) {
      EXPECT_GE(Params()[static_cast<size_t>(p)], synth::ParamTable[p].Min) << c.Name << ", " << p;
      EXPECT_LE(Params()[static_cast<size_t>(p)], synth::ParamTable[p].Max) << c.Name << ", " << p;
    }
    for (int flag : Flags()) EXPECT_TRUE(flag == 0 || flag == 1) << c.Name;
    for (const auto& osc : Plug->Osc) EXPECT_LE(std::fabs(osc.Level.load()), 1.0f) << c.Name;
  }
  // The last case was unversioned and left the flags off. Restoring the version 12 bytes again
  // shows that a nonzero byte counts as on: 255, 2, 0, 128 become 1, 1, 0, 1.
  EXPECT_EQ(Flags(), (std::vector<int>{0, 0, 0, 0}));
  Restore(hostile);
  EXPECT_EQ(Flags(), (std::vector<int>{1, 1, 0, 1}));
}

}  // namespace
