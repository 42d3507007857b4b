#pragma once
// Calls from the host that the plug-in refuses (a handle it does not own, an index or a
// value outside the contract) return early as before, and say so: one line on the debug
// output naming the call and the value.
#include <cstdint>

namespace kp {

// Writes "<Call>: <What> <Value>", the value in decimal, a handle in hexadecimal.
void ReportRefused(const char* Call, const char* What, int64_t Value);
void ReportRefusedHandle(const char* Call, const char* What, uintptr_t Handle);

}  // namespace kp

// Returns (with the value given after the first four, if any) unless Condition holds.
#define KP_REFUSE_UNLESS(Condition, Call, What, Value, ...)         \
  do {                                                              \
    if (!(Condition)) {                                             \
      ::kp::ReportRefused(Call, What, static_cast<int64_t>(Value)); \
      return __VA_ARGS__;                                           \
    }                                                               \
  } while (0)

#define KP_REFUSE_HANDLE_UNLESS(Condition, Call, What, Handle, ...)          \
  do {                                                                       \
    if (!(Condition)) {                                                      \
      ::kp::ReportRefusedHandle(Call, What, static_cast<uintptr_t>(Handle)); \
      return __VA_ARGS__;                                                    \
    }                                                                        \
  } while (0)
