#include <xmmintrin.h>

#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <set>
#include <vector>

#include "PlatformTest.h"
#include "os/Debug.h"
#include "platform/CPUFeatures.h"

namespace {

using namespace platform;
using platform_test::Libraries;
using platform_test::NameOf;

class SignalLibrary : public platform_test::PlatformTest {
 protected:
  // Loads the stand-in of that folder as the signal library; returns the debug output.
  std::vector<std::string> Load(const std::string& folder, bool expected) {
    UseRegistry("[HKEY_CURRENT_USER\\Software\\Lumenfold\\Shared\\Paths]\n\"Shared DLLs\"=\"" + Libraries(folder) +
                "\"\n");
    os::TDebugCapture capture;
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value. A false result still leaves the library loaded, so the handle is checked
    // either way.
    EXPECT_EQ(LoadSignalLibrary(), expected);
    EXPECT_EQ(NameOf(SignalLibraryHandle()), folder);
    return capture.Messages();
  }

  static int BoundCount() {
    int bound = 0;
    // The comparison yields a bool, so each filled slot adds 1.
    for (int i = 0; i < EntryPointCount; ++i) bound += EntryPoint(i) != nullptr;
    return bound;
  }

  static std::string Missing(const char* name) { return std::string("IPP function not found: ") + name; }
};

TEST_F(SignalLibrary, TableOfNames) {
  std::set<std::string> names;
  for (int i = 0; i < EntryPointCount; ++i) {
    names.insert(EntryPointName(i));
    // Going from index to name and back also catches duplicates: two entries with one name could
    // not both get their own index back.
    EXPECT_EQ(EntryPointIndex(EntryPointName(i)), i);
  }
  EXPECT_EQ(names.size(), size_t{EntryPointCount}) << "each name once";
  EXPECT_STREQ(EntryPointName(0), "ippMalloc");
  EXPECT_STREQ(EntryPointName(EntryPointCount - 1), "ippiRotateCenter_8u_C4R");
  // One past the last index gives null, and an unknown name gives -1 or a null address.
  EXPECT_EQ(EntryPointName(EntryPointCount), nullptr);
  EXPECT_EQ(EntryPointIndex("ippNoSuchRoutine"), -1);
  EXPECT_EQ(EntryPoint("ippNoSuchRoutine"), nullptr);
}

TEST_F(SignalLibrary, EveryEntryBoundFromACompleteLibrary) {
  EXPECT_TRUE(Load("full", true).empty());
  HMODULE library = SignalLibraryHandle();
  for (int i = 0; i < EntryPointCount; ++i)
    ASSERT_EQ(EntryPoint(i), os::GetProcAddress(library, EntryPointName(i))) << EntryPointName(i);
    // The typed slots hold the same addresses as the table.
#define CHECK_TYPED(name, params) EXPECT_EQ(AddressOf(platform::name), EntryPoint(#name)) << #name;
  // Expands to one check per routine, the typed slot against the table's entry found by the
  // routine's name as a string.
  IPP_ROUTINES(CHECK_TYPED)
#undef CHECK_TYPED
  EXPECT_NE(AddressOf(ippsZero_8u), os::GetProcAddress(library, "legacy90ippsZero_8u")) << "the plain name comes first";

  using TCallsFn = const char* (*)();
  // TestCalls is not in the binding table, so it is looked up by hand. Its text grows with each
  // settings call, which would make a second initialisation visible below.
  const auto calls = SlotCast<TCallsFn>(os::GetProcAddress(library, "TestCalls"));
  EXPECT_STREQ(calls(), "ippSetFlushToZero(1,null) ippSetDenormAreZeros(1) ");

  EXPECT_TRUE(LoadSignalLibrary()) << "already loaded";
  EXPECT_STREQ(calls(), "ippSetFlushToZero(1,null) ippSetDenormAreZeros(1) ") << "nothing done again";

  // From here on neither library nor calls may be used, as both refer to the unloaded module.
  UnloadSignalLibrary();
  EXPECT_EQ(SignalLibraryHandle(), nullptr);
  EXPECT_EQ(BoundCount(), 0) << "no slot points into the freed library";
  EXPECT_EQ(ippSetFlushToZero, nullptr);
}

TEST_F(SignalLibrary, LegacyNameBindsTheSlot) {
  const std::vector<std::string> messages = Load("legacy", false);
  EXPECT_EQ(AddressOf(ippsZero_8u), os::GetProcAddress(SignalLibraryHandle(), "legacy90ippsZero_8u"));
  EXPECT_EQ(BoundCount(), 1);
  Ipp8u bytes[84];
  // A nonzero fill, so that the zeros found below can only come from the routine.
  std::memset(bytes, 0x5A, sizeof bytes);
  ASSERT_NE(ippsZero_8u, nullptr);
  EXPECT_EQ(ippsZero_8u(bytes, 84), ippStsNoErr);
  for (Ipp8u b : bytes) ASSERT_EQ(b, 0);

  // Every other name is reported, exactly and in binding order.
  std::vector<std::string> expected;
  for (int i = 0; i < EntryPointCount; ++i)
    if (std::strcmp(EntryPointName(i), "ippsZero_8u") != 0) expected.push_back(Missing(EntryPointName(i)));
  EXPECT_EQ(messages, expected);
}

TEST_F(SignalLibrary, OneMissingEntry) {
  EXPECT_EQ(Load("gap", false), std::vector<std::string>{Missing("ippGetLibVersion")});
  // One missing name does not stop the binding: the other slots are still filled, although the
  // load as a whole reports false.
  EXPECT_EQ(BoundCount(), EntryPointCount - 1);
  EXPECT_EQ(EntryPoint("ippGetLibVersion"), nullptr);
  EXPECT_NE(ippSetFlushToZero, nullptr);

  // BindEntryPoint alone: the same rule for one slot.
  ippsZero_8u_fn slot = nullptr;
  // A fresh capture, so the message already given during Load is not counted again.
  os::TDebugCapture capture;
  EXPECT_TRUE(BindEntryPoint(slot, "ippsZero_8u"));
  EXPECT_EQ(AddressOf(slot), AddressOf(ippsZero_8u));
  // The slot holds a valid address from the call before, so this shows that a failed bind clears
  // it instead of leaving the old value.
  EXPECT_FALSE(BindEntryPoint(slot, "ippGetLibVersion"));
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(capture.Messages(), std::vector<std::string>{Missing("ippGetLibVersion")});
}

// On the SSE unit whatever the build's float code uses.
__attribute__((target("sse"))) float MultiplySSE(float a, float b) {
  // Only the lowest lane is multiplied. The x87 unit would not do here: it ignores MXCSR, and its
  // wider exponent range can hold 1e-40 as a normal number.
  return _mm_cvtss_f32(_mm_mul_ss(_mm_set_ss(a), _mm_set_ss(b)));
}

TEST_F(SignalLibrary, DenormalsFlushAfterLoading) {
  ASSERT_TRUE(CPUFeatures().SSE);
  // Loading in an earlier test may have left flushing on in this process, so the test starts from
  // a known state.
  SetMXCSR(0x1F80);  // the system's default: no flushing
#if defined(__i386__)
  SetX87ControlWord(0x0A7F);  // 53-bit precision, rounding up
#endif
  // Volatile keeps the compiler from working out the product itself, where the control register
  // would have no effect.
  volatile float tiny = 1e-20f;  // its square, 1e-40, is a denormal
  volatile float denormal = std::numeric_limits<float>::denorm_min() * 1000.0f;
  ASSERT_NE(MultiplySSE(tiny, tiny), 0.0f) << "gradual underflow before";

  Load("full", true);
  // DAZ is expected only where the processor has it, since writing an unsupported MXCSR bit raises
  // a fault.
  const uint32_t expected = DefaultMXCSR | (CPUFeatures().DAZ ? MXCSR_DAZ : 0);
  // The low six bits are sticky exception flags, which the multiplication before loading may
  // already have set.
  EXPECT_EQ(GetMXCSR() & ~0x3Fu, expected) << "the exception flags aside";
  EXPECT_EQ(MultiplySSE(tiny, tiny), 0.0f) << "a result below the normal range is flushed";
  if (CPUFeatures().DAZ) {
    EXPECT_EQ(MultiplySSE(denormal, 1.0f), 0.0f) << "a denormal operand counts as zero";
  }
#if defined(__i386__)
  // Bit 6 is reserved; processors read it back as set.
  EXPECT_EQ(GetX87ControlWord() & ~0x40u, X87ControlWord & ~0x40u);
  SetX87ControlWord(0x037F);
#endif
  // Put the default back, so that later tests don't run with flushing on.
  SetMXCSR(0x1F80);
}

TEST(CPUFeatures, DetectedOnce) {
  const TCPUFeatures detected = DetectCPUFeatures();
  EXPECT_EQ(detected.SSE, CPUFeatures().SSE);
  EXPECT_EQ(detected.DAZ, CPUFeatures().DAZ);
#if defined(__x86_64__)
  EXPECT_TRUE(detected.SSE) << "every 64-bit x86 processor has SSE";
#endif
  // DAZ implies SSE, because it is a bit of MXCSR, the register that came with SSE.
  EXPECT_TRUE(!detected.DAZ || detected.SSE);
  EXPECT_EQ(detected.SSE2, CPUFeatures().SSE2);
  EXPECT_EQ(detected.AVX2, CPUFeatures().AVX2);
  EXPECT_EQ(detected.FMA, CPUFeatures().FMA);
}

// The kernel lists a flag only when the processor has it and the kernel saves its
// registers: the same answer as CPUID together with XGETBV.
TEST(CPUFeatures, AgreeWithTheSystemsFlags) {
  std::ifstream info("/proc/cpuinfo");
  std::string line;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // loop stops at the first processor's flags.
  while (std::getline(info, line) && line.rfind("flags", 0) != 0) {
  }
  if (line.empty()) GTEST_SKIP() << "no processor flags to compare with";
  std::set<std::string> flags;
  std::istringstream words(line.substr(line.find(':') + 1));
  // Whole words go into the set, so "sse" is not found merely because "sse2" or "ssse3" is listed.
  for (std::string w; words >> w;) flags.insert(w);
  const TCPUFeatures& f = CPUFeatures();
  EXPECT_EQ(f.SSE, flags.count("sse") == 1);
  EXPECT_EQ(f.SSE2, flags.count("sse2") == 1);
  EXPECT_EQ(f.AVX2, flags.count("avx2") == 1);
  EXPECT_EQ(f.FMA, flags.count("fma") == 1);
}

}  // namespace
