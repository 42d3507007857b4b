// Calls the plug-in refuses at the host boundary say so on the debug output, once each,
// and the calls it accepts say nothing.
#include <functional>
#include <string>
#include <vector>

#include "os/Debug.h"
#include "tests/synth/SynthFixture.h"

namespace {

using synth_test::SynthTest;

class Boundary : public SynthTest {
 protected:
  // The capture lives only as long as one call, so messages from fixture setup or from an earlier
  // case never reach the returned lines.
  std::vector<std::string> LinesOf(const std::function<void()>& Call) {
    os::TDebugCapture capture;
    Call();
    return capture.Messages();
  }
};

TEST_F(Boundary, RefusedCallsNameTheCallAndTheValue) {
  char text[256] = "unchanged";
  struct Case {
    const char* What;
    std::function<void()> Call;
    const char* Line;  // nullptr: accepted, silent
  };
  // Indexes 20 and 21 sit on either side of the limit: the parameters run from 0 to 20, so 21 is
  // the first one refused. Voice handles are expected in hexadecimal, sample rates and indexes in
  // decimal.
  const Case cases[] = {
      {"a handle never given out", [&] { Plug->KillVoice(0x2a); }, "KillVoice: not a live voice: 0x2a"},
      {"a null handle", [&] { Plug->KillVoice(0); }, "KillVoice: not a live voice: 0x0"},
      {"a zero sample rate", [&] { Plug->HostCommand(kp::pcSetSampleRate, 0, 0); },
       "HostCommand(SetSampleRate): sample rate 0"},
      {"a negative sample rate", [&] { Plug->HostCommand(kp::pcSetSampleRate, 0, -48000); },
       "HostCommand(SetSampleRate): sample rate -48000"},
      {"a good sample rate", [&] { Plug->HostCommand(kp::pcSetSampleRate, 0, 48000); }, nullptr},
      {"a negative name index", [&] { Plug->NameQuery(kp::nsParamName, -1, 0, text); }, "NameQuery: index -1"},
      {"a parameter past the last", [&] { Plug->NameQuery(kp::nsParamName, 21, 0, text); },
       "NameQuery: parameter index 21"},
      {"the last parameter", [&] { Plug->NameQuery(kp::nsParamName, 20, 0, text); }, nullptr},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines = LinesOf(c.Call);
    if (c.Line) {
      // Comparing the whole list checks the count along with the text, so a refusal reported twice
      // fails too.
      EXPECT_EQ(lines, std::vector<std::string>{c.Line}) << c.What;
    } else {
      EXPECT_TRUE(lines.empty()) << c.What << ": " << (lines.empty() ? "" : lines[0]);
    }
  }
}

TEST_F(Boundary, AVoiceKilledTwiceIsRefusedTheSecondTime) {
  // The first kill ends a live voice silently; the handle is then stale and must be treated like
  // one never given out.
  const intptr_t voice = Start();
  EXPECT_TRUE(LinesOf([&] { Plug->KillVoice(voice); }).empty());
  const std::vector<std::string> lines = LinesOf([&] { Plug->KillVoice(voice); });
  ASSERT_EQ(lines.size(), 1u);
  char expected[64];
  // Going through uintptr_t first keeps a handle with its top bit set from being sign-extended to
  // 64 bits on a 32-bit build, which would print extra leading f digits.
  std::snprintf(expected, sizeof expected, "KillVoice: not a live voice: 0x%llx",
                static_cast<unsigned long long>(static_cast<uintptr_t>(voice)));
  EXPECT_EQ(lines[0], expected);
}

}  // namespace
