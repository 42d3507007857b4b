#include "synth/ParamTable.h"

namespace synth {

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

vcl::String PlainHintName(const vcl::String& LongHint) {
  vcl::String text = LongHint;
  while (text.size() > 1 && text[0] == '^') {
    const char code = text[1];
    text.erase(0, 2);
    // These codes carry an argument that runs up to and including the next "^".
    if (code == '^' || code == '_' || code == '`') {
      const size_t end = text.find('^');
      if (end != vcl::String::npos) text.erase(0, end + 1);
    }
  }
  return text;
}

}  // namespace synth
