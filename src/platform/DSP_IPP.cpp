#include "platform/DSP_IPP.h"

namespace platform {

#define DSP_DEFINE_SLOT(name, params) name##_fn name = nullptr;
IPP_ROUTINES(DSP_DEFINE_SLOT)
#undef DSP_DEFINE_SLOT

}  // namespace platform
