/*
 * Keeps the hint, range and reset value of each parameter in index order and scales the host's
 * normalized values to a range with integers alone, so the result never depends on float rounding.
 */
#include "synth/ParamTable.h"

#include <algorithm>
#include <limits>

#include "plugin/KP_Def.h"

namespace synth {

// Oscillator 1 has no mix entry, so the order starts at its panning and the roles are shifted by
// one: index 6, the mix of oscillator 2, gives (6 + 1) / 7 = 1 and role 0.
const TParamInfo ParamTable[NumParams] = {
    {"^b^aOsc 1 panning", -64, 64, 0},
    {"^b^aOsc 1 shape", 0, 6, 0},
    {"^b^aOsc 1 coarse pitch", -24, 24, 0},
    {"^b^aOsc 1 fine pitch", -100, 100, 0},
    {"^b^aOsc 1 stereo phase offset", -64, 64, 0},
    {"^b^aOsc 1 stereo detune", -50, 50, 0},
    {"^b^aOsc 2 mix level", 0, 128, 64},
    {"^b^aOsc 2 panning", -64, 64, 0},
    {"^b^aOsc 2 shape", 0, 6, 0},
    {"^b^aOsc 2 coarse pitch", -24, 24, 0},
    {"^b^aOsc 2 fine pitch", -100, 100, 0},
    {"^b^aOsc 2 stereo phase offset", -64, 64, 0},
    {"^b^aOsc 2 stereo detune", -50, 50, 0},
    {"^b^aOsc 3 mix level", 0, 128, 64},
    {"^b^aOsc 3 panning", -64, 64, 0},
    {"^b^aOsc 3 shape", 0, 6, 0},
    {"^b^aOsc 3 coarse pitch", -24, 24, 0},
    {"^b^aOsc 3 fine pitch", -100, 100, 0},
    {"^b^aOsc 3 stereo phase offset", -64, 64, 0},
    {"^b^aOsc 3 stereo detune", -50, 50, 0},
    {"^b^aStereo phase randomness", 0, 64, 0},
};

int32_t MapNormalized(int32_t Value, TParamRange Range) {
  // Exact in 64 bits: |Value| <= 2^31 and the span < 2^32.
  const int64_t scaled = int64_t{Value} * (int64_t{Range.Max} - Range.Min);
  int64_t quotient = scaled / kp::NormalizedMax;
  int64_t remainder = scaled % kp::NormalizedMax;
  if (remainder < 0) remainder += kp::NormalizedMax, --quotient;  // floor division
  constexpr int64_t half = kp::NormalizedMax / 2;
  // Ties look at the quotient before Range.Min is added, so it is the distance from Min that
  // becomes even.
  if (remainder > half || (remainder == half && (quotient & 1) != 0)) ++quotient;
  return static_cast<int32_t>(std::clamp<int64_t>(quotient + Range.Min, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace synth
