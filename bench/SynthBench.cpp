// Voice rendering: nanoseconds per frame for one voice, and in the same run the same
// notes on the same tables through the straightforward table oscillator (double phase,
// truncating lookup, a wrap branch), the same with linear interpolation, and a voice
// on the Synthesis ToolKit's table oscillator as a reference. Prints the ratios, the
// cost of short blocks and of supersampling, and how many stereo voices one core
// renders in real time.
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
#include "host/lib/Render.h"
#include "host/lib/Score.h"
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
  const TOscSetting* Settings;
  float Pitch = VoicePitch;
  int32_t Frames = Block;  // per block
};

const TOscSetting Oscillators[3] = {{Saw, 0, 7, 0}, {2, 7, -7, 0}, {1, -12, 0, 20}};
// Supersampling acts on tones around 1 kHz (23 copies).
const TOscSetting Oscillators1kHz[3] = {{Saw, 8, 7, 0}, {2, 8, -7, 0}, {1, 8, 0, 20}};
// The top key with oscillators an octave and a twelfth above: 290 to 872 copies.
const TOscSetting OscillatorsTop[3] = {{Saw, 12, 7, 0}, {2, 19, -7, 0}, {1, 0, 0, 20}};
const float TopKey = host::KeyToCents(127);

const TVoiceSetting Voices[] = {
    {"Osc1Alone", 1, false, false, Oscillators},
    {"ThreeMono", 3, false, false, Oscillators},
    {"ThreeStereo", 3, true, false, Oscillators},
    {"ThreeStereo16", 3, true, false, Oscillators, VoicePitch, 16},
    {"ThreeStereo1kHz", 3, true, false, Oscillators1kHz},
    {"ThreeStereoSupersampled1kHz", 3, true, true, Oscillators1kHz},
    {"ThreeStereoKey127", 3, true, false, OscillatorsTop, TopKey},
    {"ThreeStereoSupersampledKey127", 3, true, true, OscillatorsTop, TopKey},
};

// The plug-in with one voice set up as Setting says.
class TPlugVoice {
 public:
  explicit TPlugVoice(const TVoiceSetting& Setting) : FPlug(new synth::TTestPlug(1, &FHost)), FFrames(Setting.Frames) {
    FPlug->HostCommand(kp::pcSetSampleRate, 0, Rate);
    FPlug->HostCommand(kp::pcSetQuality, 0, Setting.Supersampled ? kp::qfSupersampling : 0);
    const TOscSetting* oscs = Setting.Settings;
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
    FParams = host::NewVoiceParams(Setting.Pitch);
    FVoice = FPlug->StartVoice(FParams.get(), 1);
  }
  ~TPlugVoice() { FPlug->FreePlugin(); }

  // Block frames, in blocks of the setting's length.
  void Render(kp::StereoFrame* Out) {
    for (int32_t at = 0; at < Block; at += FFrames) {
      int32_t length = FFrames;
      FPlug->RenderVoice(FVoice, Out + at, &length);
    }
  }

 private:
  void Set(int32_t Index, int32_t Value) { FPlug->ParamAccess(Index, Value, kp::pfStore); }

  host::THost FHost;
  synth::TTestPlug* FPlug;
  std::unique_ptr<kp::VoiceParams> FParams;
  intptr_t FVoice = 0;
  int32_t FFrames;
};

// The plain way to write a table oscillator: a double phase counted in table entries,
// the entry below it (or the two around it, interpolated), and a branch that wraps.
template <bool Interpolate>
class TTableOsc {
 public:
  TTableOsc(const float* Table, double Hz) : FTable(Table), FStep(Hz * kp::WaveTableLength / Rate) {}
  float Tick() {
    const auto i = static_cast<int32_t>(FPhase);
    float w = FTable[i];
    if constexpr (Interpolate) {
      const float next = FTable[(i + 1) & (kp::WaveTableLength - 1)];
      w += (next - w) * static_cast<float>(FPhase - i);
    }
    FPhase += FStep;
    if (FPhase >= kp::WaveTableLength) FPhase -= kp::WaveTableLength;
    return w;
  }

 private:
  const float* FTable;
  double FStep;
  double FPhase = 0;
};

// Pitch, level and gains of each oscillator on each channel, as the plug-in's voice has them.
struct TOscPlan {
  int Shape;
  double Hz[2];
  float Gain[2];
};

std::vector<TOscPlan> PlanOscillators(host::THost& Host) {
  const float levels[3] = {0.25f, 0.25f, 0.5f};
  std::vector<TOscPlan> plans;
  for (int o = 0; o < 3; ++o) {
    const TOscSetting& s = Oscillators[o];
    TOscPlan plan{s.Shape, {}, {}};
    Host.ComputeLRGains(&plan.Gain[0], &plan.Gain[1], static_cast<float>(s.Pan) / 64, levels[o]);
    for (int c = 0; c < 2; ++c)
      plan.Hz[c] = 523.2511306 * std::exp2((VoicePitch + 100.0 * s.Coarse + (c == 1 ? s.Detune : 0)) / 1200);
    plans.push_back(plan);
  }
  return plans;
}

// Three such oscillators per channel, each added over the block onto interleaved stereo
// (the oscillator in locals, so its phase stays in a register).
template <bool Interpolate>
class TPlainVoice {
 public:
  TPlainVoice() {
    for (const TOscPlan& plan : PlanOscillators(FHost))
      for (int c = 0; c < 2; ++c)
        FOscs[c].push_back({TTableOsc<Interpolate>(FHost.WaveTable(plan.Shape), plan.Hz[c]), plan.Gain[c]});
  }
  void Render(float* Out) {
    for (int i = 0; i < 2 * Block; ++i) Out[i] = 0;
    for (int c = 0; c < 2; ++c)
      for (TOsc& osc : FOscs[c]) {
        TTableOsc<Interpolate> local = osc.Osc;
        const float gain = osc.Gain;
        for (int i = 0; i < Block; ++i) Out[2 * i + c] += gain * local.Tick();
        osc.Osc = local;
      }
  }

 private:
  struct TOsc {
    TTableOsc<Interpolate> Osc;
    float Gain;
  };
  host::THost FHost;
  std::vector<TOsc> FOscs[2];
};

// The host's tables as files, for STK's table oscillator to load.
std::string TableFile(const host::THost& Host, int Table) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("ternion-bench-table" + std::to_string(Table) + ".wav")).string();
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
    for (const TOscPlan& plan : PlanOscillators(h)) {
      const std::string path = TableFile(h, plan.Shape);
      for (int c = 0; c < 2; ++c) {
        auto loop = std::make_unique<stk::FileLoop>();
        loop->openFile(path, false, false);
        loop->setFrequency(plan.Hz[c]);
        FOscs.push_back({std::move(loop), plan.Gain[c], c});
      }
    }
  }

  void Render(float* Out) {
    for (int i = 0; i < 2 * Block; ++i) Out[i] = 0;
    for (TOsc& osc : FOscs) {
      osc.Loop->tick(FFrames);
      for (int i = 0; i < Block; ++i)
        Out[2 * i + osc.Channel] += osc.Gain * static_cast<float>(FFrames[static_cast<size_t>(i)]);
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

template <typename TVoice>
void BM_PeerVoice(benchmark::State& State) {
  TVoice voice;
  std::vector<float> out(2 * Block);
  for (auto _ : State) {
    voice.Render(out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  SetFrameCounters(State);
}

// The host's render of 256 held notes, block by block: each voice rendered and mixed
// with its envelope and velocity. The peer mixes as the host did before, evaluating
// the level formula (with its divisions) for every sample.
constexpr int32_t HeldNotes = 256;

void MixPerSample(const host::TEnvelope& Envelope, double SampleRate, int64_t Since, int64_t Held, float Volume,
                  const kp::StereoFrame* Voice, int32_t Frames, float* Out) {
  const double held = static_cast<double>(Held) / SampleRate;
  for (int32_t i = 0; i < Frames; ++i) {
    const double t = static_cast<double>(Since + i) / SampleRate;
    const auto gain = static_cast<float>(host::EnvelopeLevel(Envelope, t, held)) * Volume;
    Out[2 * i] += Voice[i].L * gain;
    Out[2 * i + 1] += Voice[i].R * gain;
  }
}

template <bool Ramps>
void BM_HostRender(benchmark::State& State) {
  host::THost h;
  auto* plug = new synth::TTestPlug(1, &h);
  plug->HostCommand(kp::pcSetSampleRate, 0, Rate);
  std::vector<std::unique_ptr<kp::VoiceParams>> params;
  std::vector<intptr_t> voices;
  for (int32_t n = 0; n < HeldNotes; ++n) {
    params.push_back(host::NewVoiceParams(host::KeyToCents(36 + n % 60)));
    voices.push_back(plug->StartVoice(params.back().get(), n + 1));
  }
  const host::TEnvelope envelope;
  const int64_t held = 10 * Rate;  // held throughout: attack, decay, then sustain
  std::vector<kp::StereoFrame> scratch(Block);
  std::vector<float> out(2 * Block);
  int64_t since = 0;
  for (auto _ : State) {
    std::fill(out.begin(), out.end(), 0.0f);
    for (size_t v = 0; v < voices.size(); ++v) {
      int32_t length = Block;
      plug->RenderVoice(voices[v], scratch.data(), &length);
      const float volume = host::VelocityVolume(64 + static_cast<int32_t>(v % 64)) * 0.5f;
      (Ramps ? host::MixEnveloped : MixPerSample)(envelope, Rate, since, held, volume, scratch.data(), Block,
                                                  out.data());
    }
    since = (since + Block) % held;
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  SetFrameCounters(State);
  plug->FreePlugin();
}

// Keeps each benchmark's time per frame for the summary: the median when it is repeated.
class TSummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Runs) override {
    for (const Run& run : Runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type != Run::RT_Iteration && !median) continue;
      const auto rate = run.counters.find("items_per_second");
      if (rate != run.counters.end() && rate->second.value > 0)
        NsPerFrame[run.run_name.function_name] = 1e9 / rate->second.value;
    }
    ConsoleReporter::ReportRuns(Runs);
  }
  std::map<std::string, double> NsPerFrame;
};

}  // namespace

// Prints A's time over B's, when both ran.
void PrintRatio(const std::map<std::string, double>& Ns, const char* What, const std::string& A, const std::string& B) {
  const auto a = Ns.find(A), b = Ns.find(B);
  if (a != Ns.end() && b != Ns.end()) std::printf("  %-62s %7.2fx\n", What, a->second / b->second);
}

int main(int argc, char** argv) {
  kp::StartModules();
  for (const TVoiceSetting& setting : Voices)
    benchmark::RegisterBenchmark((std::string("BM_TernionVoice/") + setting.Name).c_str(), BM_TernionVoice, setting);
  benchmark::RegisterBenchmark("BM_PlainVoice/ThreeStereo", BM_PeerVoice<TPlainVoice<false>>);
  benchmark::RegisterBenchmark("BM_PlainVoiceInterpolated/ThreeStereo", BM_PeerVoice<TPlainVoice<true>>);
  benchmark::RegisterBenchmark("BM_StkVoice/ThreeStereo", BM_PeerVoice<TStkVoice>);
  benchmark::RegisterBenchmark("BM_HostRender/256Notes/PerSampleLevel", BM_HostRender<false>);
  benchmark::RegisterBenchmark("BM_HostRender/256Notes/Ramps", BM_HostRender<true>);
  benchmark::Initialize(&argc, argv);
  TSummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const std::map<std::string, double>& ns = reporter.NsPerFrame;
  std::printf("\nNanoseconds per frame for one voice (%d frames at %d Hz; oscillator passes: %s):\n", Block, Rate,
              synth::ChosenOscKernels().Name);
  for (const auto& [name, n] : ns) std::printf("  %-62s %8.3f ns\n", name.c_str(), n);
  const std::string ours = "BM_TernionVoice/ThreeStereo";
  std::printf("Time of the peer over Ternion's (higher: Ternion faster):\n");
  PrintRatio(ns, "straightforward table oscillator, truncating", "BM_PlainVoice/ThreeStereo", ours);
  PrintRatio(ns, "straightforward table oscillator, interpolating", "BM_PlainVoiceInterpolated/ThreeStereo", ours);
  PrintRatio(ns, "STK table oscillator (reference)", "BM_StkVoice/ThreeStereo", ours);
  std::printf("Ternion against itself (time over time):\n");
  PrintRatio(ns, "16-frame blocks over 512-frame blocks", "BM_TernionVoice/ThreeStereo16", ours);
  PrintRatio(ns, "supersampled over plain, 1 kHz", "BM_TernionVoice/ThreeStereoSupersampled1kHz",
             "BM_TernionVoice/ThreeStereo1kHz");
  PrintRatio(ns, "supersampled over plain, key 127", "BM_TernionVoice/ThreeStereoSupersampledKey127",
             "BM_TernionVoice/ThreeStereoKey127");
  std::printf("The host's render of %d held notes:\n", HeldNotes);
  PrintRatio(ns, "level per sample over ramps", "BM_HostRender/256Notes/PerSampleLevel",
             "BM_HostRender/256Notes/Ramps");
  const auto three = ns.find(ours);
  if (three != ns.end())
    std::printf("Three-oscillator stereo voices one core renders in real time: %.0f\n", 1e9 / (three->second * Rate));
  benchmark::Shutdown();
  kp::EndModules();
  return 0;
}
