#include "platform/CPUFeatures.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#define PLATFORM_X86 1
#else
#define PLATFORM_X86 0
#endif

#include <cstring>

namespace platform {

namespace {

constexpr uint32_t CPUID_FXSR = 1u << 24;
constexpr uint32_t CPUID_SSE = 1u << 25;
constexpr uint32_t CPUID_SSE2 = 1u << 26;
constexpr uint32_t CPUID_FMA = 1u << 12;       // leaf 1, ECX
constexpr uint32_t CPUID_OSXSAVE = 1u << 27;   // leaf 1, ECX
constexpr uint32_t CPUID_AVX = 1u << 28;       // leaf 1, ECX
constexpr uint32_t CPUID_AVX2 = 1u << 5;       // leaf 7, EBX
constexpr uint64_t XCR0_SSE_YMM = 0x6;         // the system saves the XMM and YMM state
constexpr uint32_t DefaultMXCSRMask = 0xFFBF;  // what a zero mask field in the FXSAVE area stands for

#if PLATFORM_X86
// The MXCSR_MASK field of the FXSAVE area tells which control bits the processor accepts.
uint32_t MXCSRMask() {
  alignas(16) unsigned char area[512];
  std::memset(area, 0, sizeof area);
  asm volatile("fxsave %0" : "=m"(area));
  uint32_t mask;
  std::memcpy(&mask, area + 28, sizeof mask);
  return mask ? mask : DefaultMXCSRMask;
}

// The extended control register 0: which register states the system saves on a switch.
uint64_t XCR0() {
  uint32_t low = 0, high = 0;
  asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return static_cast<uint64_t>(high) << 32 | low;
}

bool SystemSavesYMM(uint32_t ECX1) {
  return (ECX1 & CPUID_OSXSAVE) && (ECX1 & CPUID_AVX) && (XCR0() & XCR0_SSE_YMM) == XCR0_SSE_YMM;
}
#endif

}  // namespace

TCPUFeatures DetectCPUFeatures() {
  TCPUFeatures features;
#if PLATFORM_X86
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return features;
  features.SSE = (edx & CPUID_SSE) != 0;
  features.DAZ = features.SSE && (edx & CPUID_FXSR) && (MXCSRMask() & MXCSR_DAZ);
  features.SSE2 = (edx & CPUID_SSE2) != 0;
  const bool ymm = SystemSavesYMM(ecx);
  features.FMA = ymm && (ecx & CPUID_FMA);
  unsigned eax7 = 0, ebx7 = 0, ecx7 = 0, edx7 = 0;
  if (ymm && __get_cpuid_count(7, 0, &eax7, &ebx7, &ecx7, &edx7)) features.AVX2 = (ebx7 & CPUID_AVX2) != 0;
#endif
  return features;
}

const TCPUFeatures& CPUFeatures() {
  static const TCPUFeatures features = DetectCPUFeatures();
  return features;
}

uint32_t GetMXCSR() {
  uint32_t value = 0;
#if PLATFORM_X86
  if (CPUFeatures().SSE) asm volatile("stmxcsr %0" : "=m"(value));
#endif
  return value;
}

void SetMXCSR(uint32_t Value) {
#if PLATFORM_X86
  if (CPUFeatures().SSE) asm volatile("ldmxcsr %0" : : "m"(Value));
#else
  (void)Value;
#endif
}

uint16_t GetX87ControlWord() {
  uint16_t value = 0;
#if PLATFORM_X86
  asm volatile("fnstcw %0" : "=m"(value));
#endif
  return value;
}

void SetX87ControlWord(uint16_t Value) {
#if PLATFORM_X86
  asm volatile("fnclex\n\tfldcw %0" : : "m"(Value));
#else
  (void)Value;
#endif
}

}  // namespace platform
