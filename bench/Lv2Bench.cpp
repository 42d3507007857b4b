// 64 held voices through the LV2 wrapper's run() against the same voices through the
// host library's renderer, the plain way a host of the contract renders them. The
// difference is what the wrapper costs: MIDI, ports, voice slots, the output copy.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/lib/Host.h"
#include "host/lib/Render.h"

namespace {

// Both benchmarks hold the same 64 keys, 40 to 103, with the same patch, and time one 512-frame
// block per iteration after an untimed block has started the voices. RendererVoices sets the patch
// through ParamAccess and hands the notes to the renderer. WrapperVoices acts as a small LV2 host:
// it loads the bundle, maps URIs to numbers, connects a buffer to every port and sends the notes
// as an atom sequence. Both count frames as items, so their rates compare directly.
constexpr int32_t Rate = 44100;
constexpr uint32_t Block = 512;
constexpr int32_t VoiceCount = 64;
constexpr int32_t FirstKey = 40;
// Port 0 takes the events, 1 and 2 the audio. The 31 control ports from 3 to 33 are 21 patch
// parameters followed by ten settings.
constexpr uint32_t ParamPort = 3, PortCount = 34;
// Three oscillators mixed, a square a fifth up, osc 3 panned: a stereo voice.
const std::pair<int32_t, int32_t> Patch[] = {{6, 64}, {8, 2}, {9, 7}, {13, 64}, {14, 20}};

void RendererVoices(benchmark::State& State) {
  host::THost h;
  host::TPluginLibrary library;
  if (!library.Load(TERNION_PLUGIN_PATH)) {
    State.SkipWithError(library.Error().c_str());
    return;
  }
  kp::TKestrelPlug* plug = library.Create(&h, 1);
  for (const auto& [index, value] : Patch) plug->ParamAccess(index, value, kp::pfStore | kp::pfUpdateControl);
  std::vector<host::TNote> notes;
  for (int32_t v = 0; v < VoiceCount; ++v) notes.push_back({FirstKey + v, 0, 3600, 100});
  host::TRenderSettings settings;
  settings.BlockFrames = Block;
  {
    // The enclosing block destroys the renderer before FreePlugin ends the plug-in it was given.
    host::TScoreRenderer renderer(plug, settings, notes);
    std::vector<float> out(2 * Block);
    renderer.RenderBlock(out.data());
    for (auto _ : State) {
      renderer.RenderBlock(out.data());
      benchmark::DoNotOptimize(out.data());
    }
  }
  plug->FreePlugin();
  State.SetItemsProcessed(State.iterations() * Block);
}

struct TUrids {
  std::map<std::string, LV2_URID> Ids;
  static LV2_URID Map(LV2_URID_Map_Handle Handle, const char* Uri) {
    auto& ids = static_cast<TUrids*>(Handle)->Ids;
    // A known URI keeps its number, and a new one gets the map's size plus one. Numbering starts
    // at 1 because LV2 reserves 0 for no URID.
    return ids.emplace(Uri, static_cast<LV2_URID>(ids.size() + 1)).first->second;
  }
};

void WrapperVoices(benchmark::State& State) {
  // RTLD_NOW resolves every symbol here, so no lazy binding lands in the timed loop.
  void* library = dlopen(TERNION_LV2_BUNDLE "/ternion_lv2.so", RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    State.SkipWithError(dlerror());
    return;
  }
  auto entry = reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)>(dlsym(library, "lv2_descriptor"));
  const LV2_Descriptor* descriptor = entry(0);
  TUrids urids;
  LV2_URID_Map map{&urids, TUrids::Map};
  LV2_Feature mapFeature{LV2_URID__map, &map};
  const LV2_Feature* features[] = {&mapFeature, nullptr};
  LV2_Handle instance = descriptor->instantiate(descriptor, Rate, TERNION_LV2_BUNDLE "/", features);
  // Ports as the renderer starts: its envelope and level, every parameter 0 but the patch.
  const host::TRenderSettings settings;
  float controls[PortCount] = {};
  // Parameter i lives at port 3 + i, so the entry {6, 64} sets controls[9] to 64.
  for (const auto& [index, value] : Patch)
    controls[ParamPort + static_cast<uint32_t>(index)] = static_cast<float>(value);
  const float extra[] = {0,
                         0,
                         0,
                         0,
                         static_cast<float>(settings.Envelope.Attack),
                         static_cast<float>(settings.Envelope.Decay),
                         static_cast<float>(settings.Envelope.Sustain),
                         static_cast<float>(settings.Envelope.Release),
                         settings.Gain,
                         VoiceCount};
  // The ten values fill ports 24 to 33: four zeros, the envelope at 28 to 31, the gain at 32 and
  // the voice count at 33.
  std::memcpy(controls + ParamPort + 21, extra, sizeof extra);
  // 64-bit elements give the 8-byte alignment atoms need. The 32768 bytes easily hold the 1552
  // used below.
  std::vector<uint64_t> atoms(4096);
  std::vector<float> left(Block), right(Block);
  descriptor->connect_port(instance, 0, atoms.data());
  descriptor->connect_port(instance, 1, left.data());
  descriptor->connect_port(instance, 2, right.data());
  for (uint32_t p = ParamPort; p < PortCount; ++p) descriptor->connect_port(instance, p, &controls[p]);
  // The first block starts every voice; the measured blocks carry no events.
  auto* bytes = reinterpret_cast<uint8_t*>(atoms.data());
  const LV2_URID midi = TUrids::Map(&urids, LV2_MIDI__MidiEvent);
  size_t used = sizeof(LV2_Atom_Sequence);
  for (int32_t v = 0; v < VoiceCount; ++v) {
    LV2_Atom_Event event{};
    event.body = {3, midi};
    const uint8_t on[3] = {0x90, static_cast<uint8_t>(FirstKey + v), 100};
    std::memcpy(bytes + used, &event, sizeof event);
    std::memcpy(bytes + used + sizeof event, on, 3);
    // Event bodies are padded to 8 bytes, so a 3-byte note-on takes 16 + 8 = 24 bytes.
    used += sizeof event + 8;
  }
  LV2_Atom_Sequence head{};
  // An atom's size leaves out its own 8-byte header: 16 + 64 * 24 = 1552 bytes used gives 1544.
  head.atom = {static_cast<uint32_t>(used - sizeof(LV2_Atom)), TUrids::Map(&urids, LV2_ATOM__Sequence)};
  std::memcpy(bytes, &head, sizeof head);
  descriptor->run(instance, Block);
  // A size covering only the sequence body means no events. The old notes stay in the buffer but
  // lie past its end, so they aren't played again.
  head.atom.size = sizeof(LV2_Atom_Sequence_Body);
  std::memcpy(bytes, &head, sizeof head);
  for (auto _ : State) {
    descriptor->run(instance, Block);
    benchmark::DoNotOptimize(left.data());
    benchmark::DoNotOptimize(right.data());
  }
  // Must come before dlclose, since the cleanup code lives in the library.
  descriptor->cleanup(instance);
  dlclose(library);
  State.SetItemsProcessed(State.iterations() * Block);
}

BENCHMARK(RendererVoices)->Name("HeldVoices64/HostRenderer")->Unit(benchmark::kMicrosecond);
BENCHMARK(WrapperVoices)->Name("HeldVoices64/Lv2Run")->Unit(benchmark::kMicrosecond);

}  // namespace
