#pragma once
// Declarations of every routine the signal library exports, with C linkage and
// IPP's calling convention. The library's definitions must match them, and
// programs that link the library directly (its tests, its benchmark) call them.
#include "signal/IppDefs.h"

#define IPP_EXPORT __attribute__((visibility("default")))

namespace ipp {

extern "C" {
#define SIGNAL_DECLARE_ROUTINE(name, params) IPP_EXPORT IppStatus IPP_STDCALL name params;
IPP_ROUTINES(SIGNAL_DECLARE_ROUTINE)
#undef SIGNAL_DECLARE_ROUTINE
}

}  // namespace ipp
