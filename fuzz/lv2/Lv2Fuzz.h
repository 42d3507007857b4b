#pragma once
// What the LV2 fuzz targets share: the staged bundle loaded as a host loads it, and one
// instance of it kept for every input, its ports connected to buffers of its own.
#include <dlfcn.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/lv2/Ports.h"

namespace lv2fuzz {

using lv2host::PortCount;
constexpr uint32_t FirstControlPort = lv2host::FirstParamPort;
constexpr uint32_t MaxFrames = 1024;

struct TUrids {
  std::map<std::string, LV2_URID> Ids;
  static LV2_URID Map(LV2_URID_Map_Handle Handle, const char* Uri) {
    auto& ids = static_cast<TUrids*>(Handle)->Ids;
    return ids.emplace(Uri, static_cast<LV2_URID>(ids.size() + 1)).first->second;
  }
};

inline const LV2_Descriptor* Descriptor() {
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

// One instance for all inputs: making one per input costs most of the run.
class TInstance {
 public:
  TInstance() {
    const LV2_Feature* features[] = {&FMapFeature, nullptr};
    Handle = Descriptor()->instantiate(Descriptor(), 44100, TERNION_LV2_BUNDLE "/", features);
    if (!Handle) std::abort();
    Descriptor()->connect_port(Handle, lv2host::MidiPort, FAtoms.data());
    Descriptor()->connect_port(Handle, lv2host::OutLeftPort, Left.data());
    Descriptor()->connect_port(Handle, lv2host::OutRightPort, Right.data());
    for (uint32_t p = FirstControlPort; p < PortCount; ++p) Descriptor()->connect_port(Handle, p, &Controls[p]);
    Descriptor()->activate(Handle);
  }

  LV2_URID Map(const char* Uri) { return TUrids::Map(&FUrids, Uri); }
  LV2_URID_Map* UridMap() { return &FMap; }

  // A block of Frames (at most MaxFrames) with Events as the sequence's body.
  void Run(uint32_t Frames, const uint8_t* Events, size_t Size) {
    const size_t room = FAtoms.size() * sizeof(uint64_t) - sizeof(LV2_Atom_Sequence);
    Size = std::min(Size, room);
    LV2_Atom_Sequence head{};
    head.atom = {static_cast<uint32_t>(sizeof(LV2_Atom_Sequence_Body) + Size), Map(LV2_ATOM__Sequence)};
    auto* bytes = reinterpret_cast<uint8_t*>(FAtoms.data());
    std::memcpy(bytes, &head, sizeof head);
    if (Size) std::memcpy(bytes + sizeof head, Events, Size);
    Descriptor()->run(Handle, std::min(Frames, MaxFrames));
  }

  // Back to silence and the ports' zeros (with a small voice limit, so that steals
  // happen): every sound ends, the pedal and the controllers are reset, and the
  // fades run out.
  void Reset() {
    for (float& c : Controls) c = 0;
    Controls[lv2host::ExtraPort(lv2host::xPolyphony)] = 8;
    struct {
      LV2_Atom_Event Event;
      uint8_t Midi[8];
    } events[3]{};
    const uint8_t messages[3][3] = {{0xB0, 120, 0}, {0xB0, 121, 0}, {0xB0, 123, 0}};
    for (int e = 0; e < 3; ++e) {
      events[e].Event.body = {3, Map(LV2_MIDI__MidiEvent)};
      std::memcpy(events[e].Midi, messages[e], 3);
    }
    Run(MaxFrames, reinterpret_cast<const uint8_t*>(events), sizeof events);
    for (int b = 0; b < 4; ++b) Run(MaxFrames, nullptr, 0);
  }

  LV2_Handle Handle = nullptr;
  float Controls[PortCount] = {};
  std::vector<float> Left = std::vector<float>(MaxFrames), Right = std::vector<float>(MaxFrames);

 private:
  TUrids FUrids;
  LV2_URID_Map FMap{&FUrids, TUrids::Map};
  LV2_Feature FMapFeature{LV2_URID__map, &FMap};
  std::vector<uint64_t> FAtoms = std::vector<uint64_t>(8192);
};

}  // namespace lv2fuzz
