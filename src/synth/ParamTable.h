#pragma once
// Names, hint texts, ranges and reset values of the 21 parameters. The editor's
// controls will carry these; until the editor exists they live here, in one place.
#include <cstdint>

#include "vcl/SysUtils.h"

namespace synth {

constexpr int32_t NumParams = 21;
constexpr int32_t NumOscs = 3;
constexpr int32_t ParamsPerOsc = 7;
constexpr int32_t RandomnessParam = 20;

// Role of a parameter within its oscillator: k = (p + 1) mod 7.
enum TParamRole : int32_t { prMix = 0, prPan, prShape, prCoarse, prFine, prPhase, prDetune };

struct TParamInfo {
  const char* Hint;  // the long hint text, codes included
  int32_t Min;
  int32_t Max;
  int32_t Default;  // the reset value; every parameter is 0 after construction
};

extern const TParamInfo ParamTable[NumParams];

struct TParamRange {
  int32_t Min;
  int32_t Max;
};

// A value of the host's automation range 0..NormalizedMax mapped onto Range, ties to
// even. Values outside 0..NormalizedMax map beyond the range's ends, as the host sent them;
// results past what an int32 holds stop at its ends.
int32_t MapNormalized(int32_t Value, TParamRange Range);

constexpr int32_t OscOfParam(int32_t Index) { return (Index + 1) / ParamsPerOsc; }
constexpr TParamRole RoleOfParam(int32_t Index) { return static_cast<TParamRole>((Index + 1) % ParamsPerOsc); }
constexpr int32_t ParamOf(int32_t Osc, TParamRole Role) { return ParamsPerOsc * Osc + Role - 1; }

}  // namespace synth
