// The LV2 wrapper's reading of what a host hands its run(): the events of the MIDI atom
// sequence (frames, sizes, types, MIDI bytes of any kind) and the messages they carry.
// Input: one byte for the block length (and the MIDI channel port: omni, 1 or 2), then the
// sequence's events as the host lays them.
#include <dlfcn.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint32_t PortCount = 36;
constexpr uint32_t PolyphonyPort = 33, BendRangePort = 34, ChannelPort = 35;

struct TUrids {
  std::map<std::string, LV2_URID> Ids;
  static LV2_URID Map(LV2_URID_Map_Handle Handle, const char* Uri) {
    auto& ids = static_cast<TUrids*>(Handle)->Ids;
    return ids.emplace(Uri, static_cast<LV2_URID>(ids.size() + 1)).first->second;
  }
};

const LV2_Descriptor* Descriptor() {
  static const LV2_Descriptor* descriptor = [] {
    void* library = dlopen(TERNION_LV2_BUNDLE "/ternion_lv2.so", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      std::fprintf(stderr, "%s\n", dlerror());
      std::abort();
    }
    // Each instance loads and closes the plug-in; held open here, its coverage counters
    // stay mapped for the fuzzer between inputs.
    if (!dlopen(TERNION_LV2_BUNDLE "/Ternion.so", RTLD_NOW | RTLD_LOCAL)) {
      std::fprintf(stderr, "%s\n", dlerror());
      std::abort();
    }
    auto entry = reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)>(dlsym(library, "lv2_descriptor"));
    return entry(0);
  }();
  return descriptor;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1) return 0;
  const LV2_Descriptor* descriptor = Descriptor();
  TUrids urids;
  LV2_URID_Map map{&urids, TUrids::Map};
  LV2_Feature mapFeature{LV2_URID__map, &map};
  const LV2_Feature* features[] = {&mapFeature, nullptr};
  LV2_Handle instance = descriptor->instantiate(descriptor, 44100, TERNION_LV2_BUNDLE "/", features);
  if (!instance) std::abort();

  const uint32_t frames = 1 + Data[0] * 4u;
  std::vector<uint64_t> atoms(8192);
  const size_t room = atoms.size() * sizeof(uint64_t) - sizeof(LV2_Atom_Sequence);
  const size_t events = std::min(Size - 1, room);
  LV2_Atom_Sequence head{};
  head.atom = {static_cast<uint32_t>(sizeof(LV2_Atom_Sequence_Body) + events), TUrids::Map(&urids, LV2_ATOM__Sequence)};
  auto* bytes = reinterpret_cast<uint8_t*>(atoms.data());
  std::memcpy(bytes, &head, sizeof head);
  std::memcpy(bytes + sizeof head, Data + 1, events);
  std::vector<float> left(frames), right(frames);
  float controls[PortCount] = {};
  descriptor->connect_port(instance, 0, atoms.data());
  descriptor->connect_port(instance, 1, left.data());
  descriptor->connect_port(instance, 2, right.data());
  for (uint32_t p = 3; p < PortCount; ++p) descriptor->connect_port(instance, p, &controls[p]);
  controls[PolyphonyPort] = 8;  // a small voice limit, so steals happen
  controls[BendRangePort] = 24;
  controls[ChannelPort] = static_cast<float>(Data[0] % 3);
  descriptor->run(instance, frames);
  // Then a block without events, so what the first one started renders on.
  head.atom.size = sizeof(LV2_Atom_Sequence_Body);
  std::memcpy(bytes, &head, sizeof head);
  descriptor->run(instance, frames);
  descriptor->cleanup(instance);
  return 0;
}
