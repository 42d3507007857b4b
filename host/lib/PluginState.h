#pragma once
// Parameters by name and saved states, through the contract: names from NameQuery,
// values through ParamAccess, states through StreamState on a memory stream.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/KP_PlugClass.h"

namespace host {

// The name a hint display shows: the text without its leading hint codes
// ("^b^aOsc 1 panning" gives "Osc 1 panning"). Codes "^^", "^_" and "^`" carry an
// argument up to and including the next "^".
std::string StripHintCodes(std::string_view Hint);

// Parameter names by index, as NameQuery gives them with their codes removed.
std::vector<std::string> ParamNames(kp::TKestrelPlug* Plug);
// Index of a name, ignoring case; −1 when there is none.
int32_t FindParam(const std::vector<std::string>& Names, std::string_view Name);

// A parameter's range as its normalised automation values show it: 0 maps onto the
// lowest value, the top of the host's range onto the highest. Asking leaves the stored
// value and what the plug-in derived from it as they were.
struct TParamRange {
  int32_t Min = 0;
  int32_t Max = 0;
  bool Contains(int32_t Value) const { return Value >= Min && Value <= Max; }
};
TParamRange ParamRange(kp::TKestrelPlug* Plug, int32_t Index);

std::vector<uint8_t> SaveState(kp::TKestrelPlug* Plug);
void LoadState(kp::TKestrelPlug* Plug, const std::vector<uint8_t>& State);

// The synthesizer's saved state: a version, then 21 parameters, three invert flags and
// the AM flag. Its flags are reachable only through a state.
struct TSynthState {
  static constexpr size_t VersionOffset = 0;
  static constexpr size_t ParamsOffset = 4;
  static constexpr size_t InvertOffset = 88;  // oscillators 1, 2, 3
  static constexpr size_t AMOffset = 91;
  static constexpr size_t Size = 92;
  static constexpr size_t ParamCount = 21;
};

// The parameter values a state stores, by the layout of its version: versions 12 and
// later 21 values (92 bytes), 10 and 11 the first 20 (88 bytes), and the unversioned
// format 11 values of oscillators' shapes, pitches and mixes (44 bytes). A parameter the
// layout does not hold is absent. False when the bytes are no state of any of these.
using TStoredParams = std::vector<std::optional<int32_t>>;
bool StoredParams(const std::vector<uint8_t>& State, TStoredParams& Values);

// Sets a flag byte of a state of the current layout; false when the state is shorter.
bool SetStateFlag(std::vector<uint8_t>& State, size_t Offset, bool On);
// The version and the four flag bytes as text, or why they cannot be read.
std::string DescribeStateFlags(const std::vector<uint8_t>& State);

}  // namespace host
