/*
 * Compiles the build's generated preset initialisers into a counted table.
 */
#include "host/lv2/Programs.h"

#include <iterator>

namespace lv2host {

const TProgram Programs[] = {
#include TERNION_PROGRAMS
};
const size_t ProgramCount = std::size(Programs);

}  // namespace lv2host
