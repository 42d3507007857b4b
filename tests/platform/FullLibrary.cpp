// Exports every entry point of the binding table. The two settings routines (called
// right after binding) are real and record their calls; every other export is a stub
// that is never called.
#include <string>

#include <cstdint>

#include "os/WinTypes.h"
#include "platform/DSP_IPPNames.h"

using IppStatus = int32_t;

namespace {
std::string Calls;
}

extern "C" const char* TestLibraryName() { return TEST_LIBRARY_NAME; }
extern "C" const char* TestCalls() { return Calls.c_str(); }

// The stubs of the two settings routines get other names, so the real ones below are the exports.
#define ippSetFlushToZero StubSetFlushToZero
#define ippSetDenormAreZeros StubSetDenormAreZeros
#define TEST_STUB(name) \
  extern "C" void name() {}
IPP_ENTRY_POINTS(TEST_STUB)
#undef TEST_STUB
#undef ippSetFlushToZero
#undef ippSetDenormAreZeros

extern "C" IppStatus WINAPI ippSetFlushToZero(int value, unsigned int* pUMask) {
  Calls += "ippSetFlushToZero(" + std::to_string(value) + (pUMask ? ",mask) " : ",null) ");
  return 0;
}

extern "C" IppStatus WINAPI ippSetDenormAreZeros(int value) {
  Calls += "ippSetDenormAreZeros(" + std::to_string(value) + ") ";
  return 0;
}

// Also under the legacy name: the plain name is the one bound.
extern "C" void legacy90ippsZero_8u() {}
