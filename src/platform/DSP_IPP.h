#pragma once
// The signal library's entry points, bound by name at load time. A slot is null
// until bound; callers use a slot only when it is bound.
#include "signal/IppDefs.h"

namespace platform {

using namespace ipp;

#define DSP_DECLARE_SLOT(name, params) \
  using name##_fn = IppStatus(IPP_STDCALL*) params; \
  extern name##_fn name;
IPP_ROUTINES(DSP_DECLARE_SLOT)
#undef DSP_DECLARE_SLOT

}  // namespace platform
