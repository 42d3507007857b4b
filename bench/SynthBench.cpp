// Voice rendering: nanoseconds per frame for one voice, and in the same run the same
// notes on the same tables through a three-oscillator voice on the Synthesis ToolKit's
// table oscillator. Prints the ratio and how many stereo voices one core renders in
// real time.
#include <benchmark/benchmark.h>
#include <stk/FileLoop.h>
#include <stk/FileWrite.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/lib/Host.h"
#include "plugin/Modules.h"
#include "synth/TestPlug.h"

namespace {

constexpr int32_t Rate = 44100;
constexpr int32_t Block = 512;
constexpr float VoicePitch = -300;  // A4
constexpr int32_t Saw = 3;

// Per oscillator: shape, coarse pitch, stereo detune, panning; mix levels 64 and 64.
struct TOscSetting {
  int32_t Shape, Coarse, Detune, Pan;
};
struct TVoiceSetting {
  const char* Name;
  int Oscillators;
  bool Stereo;
  bool Supersampled;
};

const TOscSetting Oscillators[3] = {{Saw, 0, 7, 0}, {2, 7, -7, 0}, {1, -12, 0, 20}};
// Supersampling acts on tones around 1 kHz (23 copies).
const TOscSetting SupersampledOscillators[3] = {{Saw, 8, 7, 0}, {2, 8, -7, 0}, {1, 8, 0, 20}};

const TVoiceSetting Voices[] = {
    {"Osc1Alone", 1, false, false},
    {"ThreeMono", 3, false, false},
    {"ThreeStereo", 3, true, false},
    {"ThreeStereoSupersampled1kHz", 3, true, true},
};

// The plug-in with one voice set up as Setting says.
class TPlugVoice {
 public:
  explicit TPlugVoice(const TVoiceSetting& Setting) : FPlug(new synth::TTestPlug(1, &FHost)) {
    FPlug->HostCommand(kp::pcSetSampleRate, 0, Rate);
    FPlug->HostCommand(kp::pcSetQuality, 0, Setting.Supersampled ? kp::qfSupersampling : 0);
    const TOscSetting* oscs = Setting.Supersampled ? SupersampledOscillators : Oscillators;
    for (int32_t o = 0; o < synth::NumOscs; ++o) {
      Set(synth::ParamOf(o, synth::prShape), oscs[o].Shape);
      Set(synth::ParamOf(o, synth::prCoarse), oscs[o].Coarse);
      if (Setting.Stereo) {
        Set(synth::ParamOf(o, synth::prDetune), oscs[o].Detune);
        Set(synth::ParamOf(o, synth::prPan), oscs[o].Pan);
      }
    }
    if (Setting.Oscillators == 3) {
      Set(6, 64);
      Set(13, 64);
    }
    FParams = host::NewVoiceParams(VoicePitch);
    FVoice = FPlug->StartVoice(FParams.get(), 1);
  }
  ~TPlugVoice() { FPlug->FreePlugin(); }

  void Render(kp::StereoFrame* Out) {
    int32_t length = Block;
    FPlug->RenderVoice(FVoice, Out, &length);
  }

 private:
  void Set(int32_t Index, int32_t Value) { FPlug->ParamAccess(Index, Value, kp::pfStore); }

  host::THost FHost;
  synth::TTestPlug* FPlug;
  std::unique_ptr<kp::VoiceParams> FParams;
  intptr_t FVoice = 0;
};

// The host's tables as files, for STK's table oscillator to load.
std::string TableFile(const host::THost& Host, int Table) {
  const std::string path = (std::filesystem::temp_directory_path() / ("ternion-bench-table" + std::to_string(Table) + ".wav")).string();
  stk::StkFrames frames(kp::WaveTableLength, 1);
  for (int i = 0; i < kp::WaveTableLength; ++i) frames[static_cast<size_t>(i)] = Host.WaveTable(Table)[i];
  stk::FileWrite file(path, 1, stk::FileWrite::FILE_WAV, stk::Stk::STK_FLOAT32);
  file.write(frames);
  file.close();
  return path;
}

// Three table oscillators per channel, with the same pitches, levels and gains as the
// plug-in's voice (the test host's constant-power law).
class TStkVoice {
 public:
  TStkVoice() : FFrames(Block, 1) {
    stk::Stk::setSampleRate(Rate);
    host::THost h;
    const float levels[3] = {0.25f, 0.25f, 0.5f};
    for (int o = 0; o < 3; ++o) {
      const TOscSetting& s = Oscillators[o];
      const std::string path = TableFile(h, s.Shape);
      float gains[2];
      h.ComputeLRGains(&gains[0], &gains[1], static_cast<float>(s.Pan) / 64, levels[o]);
      for (int c = 0; c < 2; ++c) {
        auto loop = std::make_unique<stk::FileLoop>();
        loop->openFile(path, false, false);
        const double cents = VoicePitch + 100.0 * s.Coarse + (c == 1 ? s.Detune : 0);
        loop->setFrequency(523.2511306 * std::exp2(cents / 1200));
        FOscs.push_back({std::move(loop), gains[c], c});
      }
    }
  }

  void Render(float* Out) {
    for (int i = 0; i < 2 * Block; ++i) Out[i] = 0;
    for (TOsc& osc : FOscs) {
      osc.Loop->tick(FFrames);
      for (int i = 0; i < Block; ++i) Out[2 * i + osc.Channel] += osc.Gain * static_cast<float>(FFrames[static_cast<size_t>(i)]);
    }
  }

 private:
  struct TOsc {
    std::unique_ptr<stk::FileLoop> Loop;
    float Gain;
    int Channel;
  };
  std::vector<TOsc> FOscs;
  stk::StkFrames FFrames;
};

void SetFrameCounters(benchmark::State& State) { State.SetItemsProcessed(State.iterations() * Block); }

void BM_TernionVoice(benchmark::State& State, const TVoiceSetting& Setting) {
  TPlugVoice voice(Setting);
  std::vector<kp::StereoFrame> out(Block);
  for (auto _ : State) {
    voice.Render(out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  SetFrameCounters(State);
}

void BM_StkVoice(benchmark::State& State) {
  TStkVoice voice;
  std::vector<float> out(2 * Block);
  for (auto _ : State) {
    voice.Render(out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  SetFrameCounters(State);
}

// Keeps each benchmark's time per frame for the summary: the median when it is repeated.
class TSummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Runs) override {
    for (const Run& run : Runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type != Run::RT_Iteration && !median) continue;
      const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      NsPerFrame[run.run_name.function_name] = seconds * 1e9 / Block;
    }
    ConsoleReporter::ReportRuns(Runs);
  }
  std::map<std::string, double> NsPerFrame;
};

}  // namespace

int main(int argc, char** argv) {
  kp::StartModules();
  for (const TVoiceSetting& setting : Voices)
    benchmark::RegisterBenchmark((std::string("BM_TernionVoice/") + setting.Name).c_str(), BM_TernionVoice, setting);
  benchmark::RegisterBenchmark("BM_StkVoice/ThreeStereo", BM_StkVoice);
  benchmark::Initialize(&argc, argv);
  TSummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\nNanoseconds per frame for one voice (%d-frame blocks at %d Hz):\n", Block, Rate);
  for (const auto& [name, ns] : reporter.NsPerFrame) std::printf("  %-45s %8.3f ns\n", name.c_str(), ns);
  const auto ours = reporter.NsPerFrame.find("BM_TernionVoice/ThreeStereo");
  const auto stk = reporter.NsPerFrame.find("BM_StkVoice/ThreeStereo");
  if (ours != reporter.NsPerFrame.end()) {
    std::printf("Three-oscillator stereo voices one core renders in real time: %.0f\n", 1e9 / (ours->second * Rate));
    if (stk != reporter.NsPerFrame.end())
      std::printf("Speed against the STK table-oscillator voice: %.2fx\n", stk->second / ours->second);
  }
  benchmark::Shutdown();
  kp::EndModules();
  return 0;
}
