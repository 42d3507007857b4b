#pragma once
// What the program reads of the processor, detected once with CPUID, and the
// floating-point control registers it sets.
#include <cstdint>

namespace platform {

struct TCPUFeatures {
  bool SSE = false;
  // The SSE control register accepts denormals-are-zero (0x0040).
  bool DAZ = false;
  bool SSE2 = false;
  // AVX2 and FMA count only when the system also saves the YMM registers.
  bool AVX2 = false;
  bool FMA = false;
};

// Detected on first use.
const TCPUFeatures& CPUFeatures();
TCPUFeatures DetectCPUFeatures();

constexpr uint32_t MXCSR_DAZ = 0x0040;

// The SSE control register of the calling thread; 0 where there is none.
uint32_t GetMXCSR();
void SetMXCSR(uint32_t Value);
// The x87 control word of the calling thread (0 where there is no x87 unit);
// setting it first clears pending exceptions.
uint16_t GetX87ControlWord();
void SetX87ControlWord(uint16_t Value);

}  // namespace platform
