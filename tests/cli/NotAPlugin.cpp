// Plug-in files that are not what they claim: the export makes no object, or is data.
#include "plugin/KP_PlugClass.h"

#ifdef NOT_A_PLUGIN_DATA
KP_EXPORT const int32_t CreatePlugInstance[4] = {1, 2, 3, 4};
#else
KP_EXPORT kp::TKestrelPlug* KP_STDCALL CreatePlugInstance(kp::HostObject*, int32_t) { return nullptr; }
#endif
