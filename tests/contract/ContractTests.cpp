// The plug-in as a host sees it: loaded from its file, reached through the one
// exported function, its slot table and the fields at their documented offsets.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/lib/Host.h"
#include "tests/contract/PluginLibrary.h"
#include "os/Debug.h"

namespace {

using host::THostCall;

// Selects the row of Layout that applies, since the pointer width of the build moves most offsets.
constexpr bool Is32 = sizeof(void*) == 4;

// Byte offsets a host reads, written out per pointer width.
struct Offsets {
  // Offsets into the plug-in object itself. Reserved to ReservedEnd is a half-open range, so the
  // byte at ReservedEnd is not part of it.
  size_t HostTag, Info, EditorHandle, Reserved, ReservedEnd;
  // Offsets into the record that the pointer at Info leads to, not into the object.
  size_t InfoVersion, InfoLongName, InfoShortName, InfoFlags, InfoNumParams;
};
// Both rows begin after the table pointer, so HostTag is at 4 or 8. With 8-byte pointers the
// 4-byte tag is followed by 4 bytes of padding, which puts Info at 16. The reserved range is 132
// bytes long in both: 148 - 16 and 160 - 28.
constexpr Offsets Layout =
    Is32 ? Offsets{4, 8, 12, 16, 148, 0, 4, 8, 12, 16} : Offsets{8, 16, 24, 28, 160, 0, 8, 16, 24, 28};

// Copies the bytes out instead of casting the address, so the read depends neither on alignment
// nor on the declared type of the object. T has to be trivially copyable.
template <typename T>
T ReadAt(const void* base, size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const uint8_t*>(base) + offset, sizeof value);
  return value;
}

// Slot n of an object's table, as a host calls it: stdcall, object first.
template <typename Fn>
Fn Slot(const void* object, int n) {
  // The first pointer-sized word of the object is the address of its table.
  void* const* table = ReadAt<void* const*>(object, 0);
  // The index is not checked, and Fn must spell out the calling convention and take the object as
  // an explicit first argument, because no C++ member call supplies it here.
  return reinterpret_cast<Fn>(table[n]);
}

using contract_test::Library;

// Gives each test a new host and one instance with tag 7. The instance is freed in TearDown, while
// the Host member it was created with still exists.
class Contract : public ::testing::Test {
 protected:
  void SetUp() override {
    Plug = Library().Create(&Host, 7);
    ASSERT_NE(Plug, nullptr);
  }
  void TearDown() override {
    // Null when SetUp failed or when the test has freed the instance itself; a test that does so
    // must reset Plug, or it would be freed twice.
    if (Plug) Plug->FreePlugin();
  }

  host::THost Host;
  kp::TKestrelPlug* Plug = nullptr;
};

TEST(ContractLibrary, ExportsOnlyCreatePlugInstance) {
  // Lists the dynamic symbols the file defines, leaving out those it imports. The test needs nm on
  // the search path.
  const std::string command = std::string("nm -D --defined-only ") + TERNION_PLUGIN_PATH;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> names;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    char address[64], type[8], name[400];
    // The field widths are one less than the buffers, leaving room for the terminator. Lines
    // without all three fields are skipped.
    if (std::sscanf(line, "%63s %7s %399s", address, type, name) == 3) names.insert(name);
  }
  // popen can succeed even when the shell cannot run the command, so the exit status is what tells
  // a failed nm from a library without exports.
  ASSERT_EQ(pclose(pipe), 0) << command;
  EXPECT_EQ(names, std::set<std::string>{"CreatePlugInstance"});
}

TEST_F(Contract, ConstructionCallsTheHostInOrder) {
  // Parameter setup asks the host for panning gains in between; the commands come in this order.
  const std::vector<THostCall> calls = Host.CallsOf("HostDispatch");
  // CallsOf keeps the HostDispatch calls alone, so the gain requests made in between do not
  // disturb the comparison.
  const std::vector<int32_t> expected = {kp::hcAnnounce, kp::hcQueryMainWindow, kp::hcQueryPathManager,
                                         kp::hcQueryHostText, kp::hcFinishCreate};
  // Has to stop the test on a mismatch, because the loop indexes expected with positions from
  // calls.
  ASSERT_EQ(calls.size(), expected.size());
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].Slot, "HostDispatch");
    EXPECT_EQ(calls[i].ID, expected[i]) << "call " << i << ": " << host::DescribeCall(calls[i]);
    EXPECT_EQ(calls[i].Tag, 7);
  }
  EXPECT_EQ(calls.back().Value, 0x5D4E51);
}

TEST_F(Contract, ObjectAndPluginInfoAtDocumentedOffsets) {
  EXPECT_EQ(ReadAt<int32_t>(Plug, Layout.HostTag), 7);
  EXPECT_EQ(ReadAt<uint32_t>(Plug, Layout.EditorHandle), 0u);
  // ASSERT ends the test at the first byte that is not zero, instead of reporting up to 132
  // failures.
  for (size_t i = Layout.Reserved; i < Layout.ReservedEnd; ++i) ASSERT_EQ(ReadAt<uint8_t>(Plug, i), 0) << "byte " << i;

  const void* info = ReadAt<const void*>(Plug, Layout.Info);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(ReadAt<int32_t>(info, Layout.InfoVersion), 1);
  EXPECT_STREQ(ReadAt<const char*>(info, Layout.InfoLongName), "Ternion");
  EXPECT_STREQ(ReadAt<const char*>(info, Layout.InfoShortName), "Ternion");
  EXPECT_EQ(ReadAt<uint32_t>(info, Layout.InfoFlags), 0x0060041Du);
  EXPECT_EQ(ReadAt<int32_t>(info, Layout.InfoNumParams), 21);
  // Twelve 4-byte words after the parameter count must be zero: bytes 20 to 67 with 4-byte
  // pointers, 32 to 79 with 8-byte ones.
  for (size_t i = Layout.InfoNumParams + 4; i < Layout.InfoNumParams + 4 + 12 * 4; ++i)
    ASSERT_EQ(ReadAt<uint8_t>(info, i), 0) << "PluginInfo byte " << i;
}

// Goes through the table by number, so reordering the virtual methods fails here even though calls
// by name would still compile and work.
TEST_F(Contract, SlotsCalledByRawIndex) {
  using HostCommandFn = intptr_t(KP_STDCALL*)(void*, int32_t, int32_t, intptr_t);
  using NameQueryFn = void(KP_STDCALL*)(void*, int32_t, int32_t, int32_t, char*);
  using HostEventFn = int32_t(KP_STDCALL*)(void*, int32_t, int32_t, int32_t);
  EXPECT_EQ(Slot<HostCommandFn>(Plug, 1)(Plug, 7, 0, 0), 2);
  EXPECT_EQ(Slot<HostCommandFn>(Plug, 1)(Plug, 33, 0, 0), 0x2C281F);
  char text[64] = {};
  Slot<NameQueryFn>(Plug, 4)(Plug, 5, 1, 0, text);
  EXPECT_STREQ(text, "Note filter resonance (Q)");
  EXPECT_EQ(Slot<HostEventFn>(Plug, 5)(Plug, 1, 5, 0), 0);
  // Slot 0 destroys the object.
  using FreeFn = void(KP_STDCALL*)(void*);
  Slot<FreeFn>(Plug, 0)(Plug);
  // Keeps TearDown from freeing the destroyed object again.
  Plug = nullptr;
}

TEST_F(Contract, HostCommandResults) {
  struct Case {
    int32_t ID, Index;
    intptr_t Result;
  };
  const Case cases[] = {
      {2, 0, 0},          // unknown
      {1000, 0, 0},       // unknown
      {7, 0, 2},          //
      {33, 0, 0x2C281F},  //
      {33, 1, 0},         // any other index
      {23, 1, 0},         // menu navigation without a popup menu
      {4, 0, 0},          // sample rate
  };
  // Construction has already called the host; without this the check for an empty list at the end
  // would fail.
  Host.ClearCalls();
  for (const Case& c : cases) {
    const intptr_t value = c.ID == 4 ? 48000 : 0;
    EXPECT_EQ(Plug->HostCommand(c.ID, c.Index, value), c.Result) << "command " << c.ID << " index " << c.Index;
  }
  EXPECT_TRUE(Host.Calls().empty()) << "commands called back into the host";
}

TEST_F(Contract, EditorSnapshotWithoutEditorLeavesRecordUntouched) {
  // With 0 alone, a plug-in that cleared the field would look the same as one that left it
  // untouched; 5 tells them apart.
  for (const int32_t widthWritten : {0, 5}) {
    uint8_t pixels[16];
    std::memset(pixels, 0xAB, sizeof pixels);
    kp::SnapshotRecord record{pixels, 100, 100, 0x1234, widthWritten, 0x55};
    const kp::SnapshotRecord before = record;
    EXPECT_EQ(Plug->HostCommand(kp::pcEditorSnapshot, 0, reinterpret_cast<intptr_t>(&record)), 0);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
    for (uint8_t b : pixels) ASSERT_EQ(b, 0xAB);
  }
}

TEST_F(Contract, NameQueryNoteSections) {
  struct Case {
    int32_t Section, Index;
    const char* Text;  // null: nothing written
  };
  const Case cases[] = {
      {4, 0, "Note cutoff frequency"},     {4, 1, "Note resonance"}, {5, 0, "Note filter cutoff frequency"},
      {5, 1, "Note filter resonance (Q)"}, {2, 0, nullptr},          {4, 2, nullptr},
  };
  for (const Case& c : cases) {
    char dest[64];
    // The filler shows how far the slot wrote. "Note resonance" has 14 characters, so with its
    // terminator written is 15 and bytes 15 to 63 must still be 0x7F. For a null Text written is 0
    // and all 64 bytes are checked.
    std::memset(dest, 0x7F, sizeof dest);
    Plug->NameQuery(c.Section, c.Index, 0, dest);
    const size_t written = c.Text ? std::strlen(c.Text) + 1 : 0;
    if (c.Text) {
      EXPECT_STREQ(dest, c.Text);
    }
    for (size_t i = written; i < sizeof dest; ++i)
      ASSERT_EQ(dest[i], 0x7F) << "section " << c.Section << " index " << c.Index << " wrote byte " << i;
  }
}

// Nothing a slot throws crosses it: the abstract slots raise the abstract error inside, the
// host hears nothing of it, and the debug output names the slot.
TEST_F(Contract, AbstractSlotsRaiseTheAbstractErrorOnlyInside) {
  kp::StereoFrame frames[4] = {};
  // Must exist before the slots are called, since their messages are compared as a complete list
  // in call order.
  os::TDebugCapture capture;
  Plug->RenderGenerator(frames, 4);
  Plug->RenderEffect(frames, frames, 4);
  Plug->Slot19();
  EXPECT_EQ(capture.Messages(),
            (std::vector<std::string>{"RenderGenerator: failed: Abstract Error", "RenderEffect: failed: Abstract Error",
                                      "Slot19: failed: Abstract Error"}));
  EXPECT_EQ(Plug->HostCommand(7, 0, 0), 2) << "and the object goes on working";
}

// A host whose callbacks throw: HostDispatch of one command, and the hint texts when asked to.
class TThrowingHost : public host::THost {
 public:
  explicit TThrowingHost(int32_t Command, bool Hints = false) : FCommand(Command), FHints(Hints) {}
  intptr_t KP_STDCALL HostDispatch(int32_t HostTag, int32_t ID, int32_t Index, intptr_t Value) override {
    // Thrown before the base class is reached, so THost does not see the failing call.
    if (ID == FCommand) throw std::runtime_error("the host is closing");
    return THost::HostDispatch(HostTag, ID, Index, Value);
  }
  void KP_STDCALL OnHintText(int32_t HostTag, const char* Text) override {
    if (FHints) throw std::runtime_error("no hint bar");
    THost::OnHintText(HostTag, Text);
  }
  // Changeable, so that a test can stop the failures on a living host by setting a command that is
  // not sent, such as -1.
  int32_t FCommand;
  bool FHints;
};

// A slot whose work throws answers as for nothing done: ParamAccess the value it was given
// (not the one mapped from the automation range), HostIdle nothing, and HostIdle runs again
// next time. (The application's idle goes to the first instance: this one alone.)
TEST(ContractGuard, ASlotWhoseWorkThrowsAnswersItsResultForNothingDone) {
  TThrowingHost throwing(kp::hcAppIdle, true);
  kp::TKestrelPlug* plug = Library().Create(&throwing, 11);
  ASSERT_NE(plug, nullptr);
  os::TDebugCapture capture;
  // Without pfShowHint no hint text is sent and nothing throws, so the result is the mapped value:
  // 65536 becomes 128. The next call adds the hint, which throws, and gets its own argument 65536
  // back.
  EXPECT_EQ(plug->ParamAccess(6, 65536, kp::pfStore | kp::pfNormalized), 128) << "mapped";
  EXPECT_EQ(plug->ParamAccess(6, 65536, kp::pfStore | kp::pfNormalized | kp::pfShowHint), 65536);
  plug->HostIdle();
  EXPECT_EQ(capture.Messages(),
            (std::vector<std::string>{"ParamAccess: failed: no hint bar", "HostIdle: failed: the host is closing"}));
  throwing.FCommand = -1;
  // Drops the earlier calls, so any hcAppIdle found below comes from the second HostIdle.
  throwing.ClearCalls();
  plug->HostIdle();
  const std::vector<THostCall> idles = throwing.CallsOf("HostDispatch");
  ASSERT_FALSE(idles.empty()) << "HostIdle does nothing any more";
  EXPECT_EQ(idles.back().ID, kp::hcAppIdle);
  plug->FreePlugin();
}

// The host gets no object and no exception, the debug output a line, and the instances made
// later work as if the failed one had never been (an instance left behind in the process's
// list would get the application's idle).
TEST(ContractGuard, AnObjectThatCannotBeMadeIsNull) {
  ASSERT_FALSE(Library().Path().empty()) << "loaded (and its start-up said what it says) first";
  // Fails construction at its first, fourth and last HostDispatch command, so the clean-up is
  // tried with different amounts of the object built.
  for (const int32_t command : {kp::hcAnnounce, kp::hcQueryHostText, kp::hcFinishCreate}) {
    TThrowingHost failing(command);
    os::TDebugCapture capture;
    EXPECT_EQ(Library().Create(&failing, 9), nullptr) << host::HostCommandName(command);
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{"CreatePlugInstance: failed: the host is closing"})
        << host::HostCommandName(command);
  }
  os::TDebugCapture capture;
  // A null host is turned down with a message of its own, not through a caught exception.
  EXPECT_EQ(Library().Create(nullptr, 9), nullptr);
  EXPECT_EQ(capture.Messages(), std::vector<std::string>{"CreatePlugInstance: no host object: 0x0"});

  host::THost working;
  kp::TKestrelPlug* plug = Library().Create(&working, 10);
  ASSERT_NE(plug, nullptr);
  working.ClearCalls();
  plug->HostIdle();
  const std::vector<THostCall> idles = working.CallsOf("HostDispatch");
  ASSERT_FALSE(idles.empty());
  EXPECT_EQ(idles.back().ID, kp::hcAppIdle);
  plug->FreePlugin();
}

TEST_F(Contract, TwoInstancesKeepTheirOwnTags) {
  host::THost second;
  kp::TKestrelPlug* other = Library().Create(&second, 8);
  ASSERT_NE(other, Plug);
  EXPECT_EQ(other->HostTag, 8);
  EXPECT_EQ(Plug->HostTag, 7);
  for (const THostCall& call : second.CallsOf("HostDispatch")) EXPECT_EQ(call.Tag, 8);
  // Frees the older instance first, to show that the younger one still answers without it.
  Plug->FreePlugin();
  Plug = nullptr;
  EXPECT_EQ(other->HostCommand(7, 0, 0), 2);
  // The fixture knows nothing of this instance, so it is freed here, before second goes out of
  // scope.
  other->FreePlugin();
}

using HostDeathTest = Contract;

// EXPECT_DEATH runs the call in a child process and looks for the text in its error output, so the
// test program itself survives.
TEST_F(HostDeathTest, SlotsOutsideTheContractFailLoudly) { EXPECT_DEATH(Host.UnusedSlot5(), "host slot 5"); }

TEST(HostLibrary, WaveTablesAndPanningLaw) {
  host::THost h;
  for (int t = 0; t < kp::WaveTableCount; ++t) {
    // Starting from 0 means a table that stays on one side of zero fails one of the two checks.
    float lo = 0, hi = 0;
    for (int i = 0; i < kp::WaveTableLength; ++i)
      lo = std::min(lo, h.WaveTables[t][i]), hi = std::max(hi, h.WaveTables[t][i]);
    EXPECT_NEAR(lo, -1.0f, 0.01f) << "table " << t;
    EXPECT_NEAR(hi, 1.0f, 0.01f) << "table " << t;
  }
  // A quarter of the way through its period a sine is at its peak.
  EXPECT_NEAR(h.WaveTables[host::wsSine][kp::WaveTableLength / 4], 1.0f, 1e-6f);
  struct Case {
    float Pan, Left, Right;
  };
  // The centre gains are the square root of one half, so the squares of left and right add up to
  // 1, as they do at both ends.
  for (const Case& c : {Case{-1, 1, 0}, Case{0, 0.70710678f, 0.70710678f}, Case{1, 0, 1}}) {
    // A value no case expects, so a gain that is not written fails the comparison.
    float l = -9, r = -9;
    h.ComputeLRGains(&l, &r, c.Pan, 1.0f);
    EXPECT_NEAR(l, c.Left, 1e-6f) << "pan " << c.Pan;
    EXPECT_NEAR(r, c.Right, 1e-6f) << "pan " << c.Pan;
  }
}

TEST(HostLibrary, MemoryStreamDeliversWhatWasWritten) {
  host::TMemoryStream stream;
  const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
  os::ULONG done = 0;
  EXPECT_EQ(stream.Write(bytes, 6, &done), os::S_OK);
  EXPECT_EQ(done, 6u);
  // Reading starts at Position, so it goes back to the beginning of what was written.
  stream.Position = 0;
  uint8_t got[8] = {};
  EXPECT_EQ(stream.Read(got, 4, &done), os::S_OK);
  EXPECT_EQ(done, 4u);
  // Two of the six bytes are left for a request of four: they are delivered, the result is
  // S_FALSE, and the count pointer may be null. got[6] keeping its 0 shows that nothing is written
  // past them.
  EXPECT_EQ(stream.Read(got + 4, 4, nullptr), os::S_FALSE) << "short read";
  EXPECT_EQ(std::memcmp(got, bytes, 6), 0);
  EXPECT_EQ(got[6], 0);
  EXPECT_EQ(stream.Read(got, 1, &done), os::S_FALSE);
  EXPECT_EQ(done, 0u);
}

TEST(HostLibrary, LoadReportsAMissingFile) {
  host::TPluginLibrary library;
  EXPECT_FALSE(library.Load("/nonexistent/Ternion.so"));
  // The message has to name the path, so a user can tell which file was not found.
  EXPECT_NE(library.Error().find("/nonexistent/Ternion.so"), std::string::npos);
  EXPECT_EQ(library.Create(nullptr, 0), nullptr);
}

}  // namespace
