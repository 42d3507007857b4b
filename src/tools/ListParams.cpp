// ternion-list-params FILE: the plug-in's parameter table as text, one parameter a line
// (index, role, minimum, maximum, reset value, name, tab-separated), for build steps
// that describe the plug-in to other hosts without linking it.
#include <cstdio>

#include "controls/QuickHints.h"
#include "synth/ParamTable.h"

namespace {

// By TParamRole.
constexpr const char* RoleNames[] = {"mix", "pan", "shape", "coarse", "fine", "phase", "detune"};

}  // namespace

int main(int argc, char** argv) {
  using namespace synth;
  if (argc != 2) {
    std::fprintf(stderr, "usage: ternion-list-params FILE\n");
    return 2;
  }
  FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  for (int32_t p = 0; p < NumParams; ++p) {
    const TParamInfo& info = ParamTable[p];
    const char* role = p == RandomnessParam ? "global" : RoleNames[RoleOfParam(p)];
    std::fprintf(out, "%d\t%s\t%d\t%d\t%d\t%s\n", p, role, info.Min, info.Max, info.Default,
                 controls::PlainHintName(info.Hint).c_str());
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
