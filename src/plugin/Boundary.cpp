#include "plugin/Boundary.h"

#include <cinttypes>
#include <cstdio>

#include "os/Debug.h"

namespace kp {

void ReportRefused(const char* Call, const char* What, int64_t Value) {
  char line[160];
  std::snprintf(line, sizeof line, "%s: %s %" PRId64, Call, What, Value);
  os::OutputDebugStringA(line);
}

void ReportRefusedHandle(const char* Call, const char* What, uintptr_t Handle) {
  char line[160];
  std::snprintf(line, sizeof line, "%s: %s 0x%" PRIxPTR, Call, What, Handle);
  os::OutputDebugStringA(line);
}

void ReportFailed(const char* Call, const char* Why) noexcept {
  char line[256];
  std::snprintf(line, sizeof line, "%s: failed: %s", Call, Why ? Why : "");
  try {
    os::OutputDebugStringA(line);
  } catch (...) {
    // Nothing is left to say it with.
  }
}

}  // namespace kp
