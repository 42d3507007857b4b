/*
 * Applies one arithmetic step at a time to a whole row of floats. At each call a helper tests its
 * library function pointer, uses the routine if bound, and otherwise runs a loop. Many helpers
 * overwrite D, so a formula becomes a chain of calls over the same rows, with TScratch supplying
 * the buffers and ToInt or Truncate ending the chain in integers. Row lengths are not checked, so
 * N must fit every row passed.
 */
#pragma once
// Row arithmetic of the software primitives through the signal library's vector routines;
// a plain loop stands in where a routine is not bound.
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/DSP_IPP.h"

namespace graphics::rows {

// Scratch rows of one call, rounded up to a multiple of Multiple entries.
struct TScratch {
  // Size is rounded up: Length 13 with Multiple 8 gives (13 + 7) / 8 * 8 = 16. Multiple must be
  // above zero. Size has to stay declared before both vectors, because members initialise in
  // declaration order and the vectors are sized from it.
  TScratch(int32_t Count, int32_t Length, int32_t Multiple)
      : Size((Length + Multiple - 1) / Multiple * Multiple),
        Floats(static_cast<size_t>(Size) * static_cast<size_t>(Count)),
        Ints(static_cast<size_t>(Size)) {}
  float* Row(int32_t I) { return Floats.data() + static_cast<size_t>(I) * static_cast<size_t>(Size); }
  int32_t Size;
  std::vector<float> Floats;
  // A single row, whatever Count is.
  std::vector<int32_t> Ints;
};

inline void Slope(float* D, int N, double Offset, double Step) {
  if (platform::ippsVectorSlope_32f) {
    platform::ippsVectorSlope_32f(D, N, Offset, Step);
    return;
  }
  // Each entry is computed from its index in double, so rounding errors do not build up along the
  // row.
  for (int i = 0; i < N; ++i) D[i] = static_cast<float>(Offset + Step * i);
}
inline void Copy(const float* S, float* D, int N) {
  if (platform::ippsCopy_32f) {
    platform::ippsCopy_32f(S, D, N);
    return;
  }
  for (int i = 0; i < N; ++i) D[i] = S[i];
}
inline void Set(float V, float* D, int N) {
  if (platform::ippsSet_32f) {
    platform::ippsSet_32f(V, D, N);
    return;
  }
  for (int i = 0; i < N; ++i) D[i] = V;
}
inline void Sqr(float* D, int N) {
  if (platform::ippsSqr_32f_I) {
    platform::ippsSqr_32f_I(D, N);
    return;
  }
  for (int i = 0; i < N; ++i) D[i] *= D[i];
}
inline void Sqrt(float* D, int N) {
  if (platform::ippsSqrt_32f_I) {
    platform::ippsSqrt_32f_I(D, N);
    return;
  }
  // A negative entry becomes NaN here.
  for (int i = 0; i < N; ++i) D[i] = std::sqrt(D[i]);
}
inline void Abs(float* D, int N) {
  if (platform::ippsAbs_32f_I) {
    platform::ippsAbs_32f_I(D, N);
    return;
  }
  for (int i = 0; i < N; ++i) D[i] = std::fabs(D[i]);
}
// D = S × V
inline void MulC(const float* S, float V, float* D, int N) {
  if (platform::ippsMulC_32f) {
    platform::ippsMulC_32f(S, V, D, N);
    return;
  }
  for (int i = 0; i < N; ++i) D[i] = S[i] * V;
}
inline void Exp(float* D, int N) {
  if (platform::ippsExp_32f_I) {
    platform::ippsExp_32f_I(D, N);
    return;
  }
  for (int i = 0; i < N; ++i) D[i] = std::exp(D[i]);
}
inline void AddC(float V, float* D, int N) {
  if (platform::ippsAddC_32f_I) {
    platform::ippsAddC_32f_I(V, D, N);
    return;
  }
  for (int i = 0; i < N; ++i) D[i] += V;
}
inline void MulC(float V, float* D, int N) {
  if (platform::ippsMulC_32f_I) {
    platform::ippsMulC_32f_I(V, D, N);
    return;
  }
  for (int i = 0; i < N; ++i) D[i] *= V;
}
// D = V − D
inline void SubCRev(float V, float* D, int N) {
  if (platform::ippsSubCRev_32f_I) {
    platform::ippsSubCRev_32f_I(V, D, N);
    return;
  }
  for (int i = 0; i < N; ++i) D[i] = V - D[i];
}
inline void Add(const float* S, float* D, int N) {
  if (platform::ippsAdd_32f_I) {
    platform::ippsAdd_32f_I(S, D, N);
    return;
  }
  for (int i = 0; i < N; ++i) D[i] += S[i];
}
// D = D − S
inline void Sub(const float* S, float* D, int N) {
  if (platform::ippsSub_32f_I) {
    platform::ippsSub_32f_I(S, D, N);
    return;
  }
  for (int i = 0; i < N; ++i) D[i] -= S[i];
}
inline void Mul(const float* S, float* D, int N) {
  if (platform::ippsMul_32f_I) {
    platform::ippsMul_32f_I(S, D, N);
    return;
  }
  for (int i = 0; i < N; ++i) D[i] *= S[i];
}
// D = atan2(Y, X)
inline void Atan2(const float* Y, const float* X, float* D, int N) {
  if (platform::ippsAtan2_32f_A11) {
    platform::ippsAtan2_32f_A11(Y, X, D, N);
    return;
  }
  for (int i = 0; i < N; ++i) D[i] = std::atan2(Y[i], X[i]);
}
inline void Clamp(float* D, int N, float Lo, float Hi) {
  if (platform::ippsThreshold_LTValGTVal_32f_I) {
    // Each bound is passed twice, as threshold and as replacement value. Lo must not exceed Hi.
    platform::ippsThreshold_LTValGTVal_32f_I(D, N, Lo, Lo, Hi, Hi);
    return;
  }
  for (int i = 0; i < N; ++i) D[i] = D[i] < Lo ? Lo : D[i] > Hi ? Hi : D[i];
}
// Round to nearest, ties to even.
inline void ToInt(const float* S, int32_t* D, int N) {
  if (platform::ippsConvert_32f32s_Sfs) {
    platform::ippsConvert_32f32s_Sfs(S, D, N, ipp::ippRndNear, 0);
    return;
  }
  // 2.5 gives 2 and 3.5 gives 4, provided the default rounding mode is active. Values must fit
  // int32_t, since the cast is undefined beyond it.
  for (int i = 0; i < N; ++i) D[i] = static_cast<int32_t>(std::nearbyint(S[i]));
}
// Toward zero.
inline void Truncate(const float* S, int32_t* D, int N) {
  if (platform::ippsConvert_32f32s_Sfs) {
    platform::ippsConvert_32f32s_Sfs(S, D, N, ipp::ippRndZero, 0);
    return;
  }
  // -1.7 gives -1, not -2 as a floor would.
  for (int i = 0; i < N; ++i) D[i] = static_cast<int32_t>(S[i]);
}

}  // namespace graphics::rows
