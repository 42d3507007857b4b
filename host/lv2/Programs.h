#pragma once
// The bundle's presets in the order program changes select them, as the build writes
// them from the preset table: the plug-in's state and the envelope each sound plays with.
#include <cstddef>
#include <cstdint>

#include "host/lib/PluginState.h"

namespace lv2host {

struct TProgram {
  const char* Name;
  uint8_t State[host::TSynthState::Size];
  float Attack, Decay, Sustain, Release;
};

extern const TProgram Programs[];
extern const size_t ProgramCount;

}  // namespace lv2host
