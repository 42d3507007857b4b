// One thread renders while another automates every parameter and flips the editor's
// switches; under ThreadSanitizer this must stay quiet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "host/lib/Host.h"
#include "host/lib/Render.h"
#include "synth/TestPlug.h"

namespace {

TEST(Concurrency, AutomationWhileRendering) {
  host::THost h;
  auto* plug = new synth::TTestPlug(1, &h);
  std::vector<host::TNote> notes;
  for (int i = 0; i < 12; ++i) notes.push_back({48 + 3 * i, 0.05 * i, 0.3, 100});
  host::TRenderSettings settings;
  settings.BlockFrames = 128;
  std::vector<float> out;
  int32_t largestBlock = 0;
  // The sink appends two floats per frame. This thread does not touch out or largestBlock between
  // Start and Join, so neither needs a lock.
  host::TRenderThread render(plug, settings, notes, [&](const float* Block, int32_t Frames) {
    out.insert(out.end(), Block, Block + 2 * Frames);
    largestBlock = std::max(largestBlock, Frames);
  });
  // Lives outside the loop because its raw address is handed to the plugin below and must stay
  // valid until the render has been joined.
  const std::vector<float> custom = host::MakeWaveTable(host::wsPulse);

  render.Start();
  int rounds = 0;
  for (uint32_t i = 0; !render.Done(); ++i, ++rounds) {
    const auto p = static_cast<int32_t>(i % synth::NumParams);
    const synth::TParamInfo& info = synth::ParamTable[p];
    // Stays within Min..Max inclusive while jumping about: for a range of 0..100, i = 1 gives 7919
    // % 101 = 41.
    const int32_t value = info.Min + static_cast<int32_t>((i * 7919u) % static_cast<uint32_t>(info.Max - info.Min + 1));
    plug->ParamAccess(p, value, kp::pfStore | kp::pfUpdateControl | (i % 5 == 0 ? kp::pfShowHint : 0));
    // Each switch comes up once in 64 rounds. Testing bits 128, 256 and 512 makes its on/off
    // argument change after several such cycles.
    switch (i % 64) {
      case 10: plug->SetInvert(static_cast<int32_t>(i % 3), (i & 128) != 0); break;
      case 20: plug->SetAM((i & 256) != 0); break;
      case 30: plug->HostCommand(kp::pcSetQuality, 0, i & 2); break;
      case 40:
        plug->HostCommand(kp::pcSetCustomWave, 0, (i & 512) ? reinterpret_cast<intptr_t>(custom.data()) : 0);
        break;
      case 63: h.ClearCalls(); break;
    }
  }
  // The results and the voice count are read after this point, once the render thread has ended.
  render.Join();
  EXPECT_GT(rounds, 100) << "the automation hardly overlapped the render";
  EXPECT_EQ(largestBlock, settings.BlockFrames) << "the sink takes the render block by block";
  ASSERT_EQ(out.size(), 2 * static_cast<size_t>(render.TotalFrames()));
  double energy = 0;
  for (float s : out) {
    ASSERT_TRUE(std::isfinite(s));
    ASSERT_LE(std::fabs(s), 12.0f);
    energy += static_cast<double>(s) * s;
  }
  EXPECT_GT(energy, 0);
  EXPECT_EQ(plug->Voices.Count, 0) << "the render thread killed every voice";
  plug->FreePlugin();
}

}  // namespace
