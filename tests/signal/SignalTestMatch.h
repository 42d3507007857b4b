#pragma once
// Comparison of whole test images, their padding included.
#include <gtest/gtest.h>

#include <cstdlib>

#include "SignalTestImage.h"

namespace signal_test {

// Equal bytes everywhere, the padding included, within a tolerance; names the
// first difference.
inline ::testing::AssertionResult sameImage(const Image& actual, const Image& expected, int tolerance = 0) {
  for (size_t i = 0; i < actual.bytes.size(); ++i) {
    const int difference = std::abs(actual.bytes[i] - expected.bytes[i]);
    if (difference > tolerance) {
      const auto y = static_cast<int>(i) / actual.step, offset = static_cast<int>(i) % actual.step;
      return ::testing::AssertionFailure()
             << "pixel (" << offset / actual.channels << ", " << y << ") channel " << offset % actual.channels << ": "
             << int{actual.bytes[i]} << " instead of " << int{expected.bytes[i]};
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace signal_test
