#pragma once
// What the scroll bar's source files share.
#include <cstdint>

namespace windows::scroller {

// Values beyond this are taken as this: far beyond any range a bar shows, far inside a double.
constexpr double kHugeValue = 1.0e15;
// Smoothing and inertia times are kept within a minute.
constexpr int32_t kMaxTime = 60000;

// V clamped to ±kHugeValue (NaN is the caller's to refuse).
double Sound(double V);
// Rounded half to even, kept inside 32 bits.
int32_t Nearest(double V);

}  // namespace windows::scroller
