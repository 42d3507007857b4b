// Floating-point settings of the calling thread: the SSE control and status register.
#include <xmmintrin.h>

#include <cstdint>
#include <cstring>

#include "signal/SignalExports.h"

namespace ipp {
namespace {

constexpr unsigned kDenormalsAreZero = 0x0040;
constexpr unsigned kUnderflowMask = 0x0800;
constexpr unsigned kFlushToZero = 0x8000;

// The processor reports which control bits it accepts in the register mask that
// FXSAVE stores; a zero there means the default mask, which lacks DAZ.
bool supportsDenormalsAreZero() {
  struct alignas(16) SaveArea {
    unsigned char bytes[512];
  } area{};
  __asm__ volatile("fxsave %0" : "=m"(area));
  uint32_t mask = 0;
  std::memcpy(&mask, area.bytes + 28, sizeof mask);
  return (mask & kDenormalsAreZero) != 0;
}

void setControl(unsigned bits, bool on) {
  const unsigned csr = _mm_getcsr();
  _mm_setcsr(on ? csr | bits : csr & ~bits);
}

}  // namespace

extern "C" {

// Flushing to zero works only with the underflow exception masked, so switching
// it on masks underflow; pUMask, when given, receives the previous mask bit (0 or
// 1) on the way in and gives it back on the way out, so a pair of calls restores
// the thread's state.
IppStatus IPP_STDCALL ippSetFlushToZero(int value, unsigned int* pUMask) {
  const bool masked = (_mm_getcsr() & kUnderflowMask) != 0;
  if (value != 0) {
    if (pUMask != nullptr) *pUMask = masked ? 1u : 0u;
    setControl(kFlushToZero | kUnderflowMask, true);
  } else {
    setControl(kFlushToZero, false);
    if (pUMask != nullptr) setControl(kUnderflowMask, *pUMask != 0);
  }
  return ippStsNoErr;
}

IppStatus IPP_STDCALL ippSetDenormAreZeros(int value) {
  if (!supportsDenormalsAreZero()) return ippStsCpuNotSupportedErr;
  setControl(kDenormalsAreZero, value != 0);
  return ippStsNoErr;
}

}  // extern "C"

}  // namespace ipp
