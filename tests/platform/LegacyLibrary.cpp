// Exports ippsZero_8u only under the name older libraries gave it.
#include <cstring>

#include "signal/IppDefs.h"

using namespace ipp;

extern "C" const char* TestLibraryName() { return TEST_LIBRARY_NAME; }

extern "C" IppStatus IPP_STDCALL legacy90ippsZero_8u(Ipp8u* pDst, int len) {
  if (!pDst) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  std::memset(pDst, 0, static_cast<size_t>(len));
  return ippStsNoErr;
}
