// Fills, copies and moves of vectors.
#include <algorithm>
#include <cstring>

#include "signal/Arguments.h"
#include "signal/SignalExports.h"

namespace ipp {
namespace {

template <class T>
IppStatus setAll(T value, T* dst, int len) {
  if (IppStatus status = detail::checkVector({dst}, len)) return status;
  std::fill_n(dst, len, value);
  return ippStsNoErr;
}

// Copy and move share one path: moving gives the same result where the vectors
// do not overlap and keeps it well defined where they do.
template <class T>
IppStatus move(const T* src, T* dst, int len) {
  if (IppStatus status = detail::checkVector({src, dst}, len)) return status;
  std::memmove(dst, src, static_cast<size_t>(len) * sizeof(T));
  return ippStsNoErr;
}

}  // namespace

extern "C" {

IppStatus IPP_STDCALL ippsZero_8u(Ipp8u* pDst, int len) { return setAll<Ipp8u>(0, pDst, len); }
IppStatus IPP_STDCALL ippsZero_32s(Ipp32s* pDst, int len) { return setAll<Ipp32s>(0, pDst, len); }
IppStatus IPP_STDCALL ippsZero_32f(Ipp32f* pDst, int len) { return setAll<Ipp32f>(0.0f, pDst, len); }

IppStatus IPP_STDCALL ippsSet_8u(Ipp8u val, Ipp8u* pDst, int len) { return setAll(val, pDst, len); }
IppStatus IPP_STDCALL ippsSet_32s(Ipp32s val, Ipp32s* pDst, int len) { return setAll(val, pDst, len); }
IppStatus IPP_STDCALL ippsSet_32f(Ipp32f val, Ipp32f* pDst, int len) { return setAll(val, pDst, len); }

IppStatus IPP_STDCALL ippsCopy_8u(const Ipp8u* pSrc, Ipp8u* pDst, int len) { return move(pSrc, pDst, len); }
IppStatus IPP_STDCALL ippsCopy_32s(const Ipp32s* pSrc, Ipp32s* pDst, int len) { return move(pSrc, pDst, len); }
IppStatus IPP_STDCALL ippsCopy_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len) { return move(pSrc, pDst, len); }
IppStatus IPP_STDCALL ippsMove_8u(const Ipp8u* pSrc, Ipp8u* pDst, int len) { return move(pSrc, pDst, len); }
IppStatus IPP_STDCALL ippsMove_32s(const Ipp32s* pSrc, Ipp32s* pDst, int len) { return move(pSrc, pDst, len); }

}  // extern "C"

}  // namespace ipp
