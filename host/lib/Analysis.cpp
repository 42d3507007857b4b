/*
 * Measures level, stereo correlation and pitch of float samples. The meters take their input one
 * Add at a time and keep only running totals and positions, so a long render can be fed in pieces;
 * the functions over whole vectors pass the samples through a fresh meter. The search for the
 * strongest frequency needs the whole signal at once, because it runs over all samples again for
 * each candidate frequency.
 */
#include "host/lib/Analysis.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace host {

std::vector<float> Channel(const float* Interleaved, size_t Frames, int Channels, int Index) {
  std::vector<float> out(Frames);
  // With 2 channels, frame 3 of channel 1 is element 3 * 2 + 1 = 7. Index must be below Channels,
  // and the buffer must hold Frames * Channels values.
  for (size_t i = 0; i < Frames; ++i)
    out[i] = Interleaved[i * static_cast<size_t>(Channels) + static_cast<size_t>(Index)];
  return out;
}

void TLevelMeter::Add(float Sample) {
  const auto s = static_cast<double>(Sample);
  FPeak = std::max(FPeak, std::fabs(s));
  FSquares += s * s;
  ++FCount;
}

double TLevelMeter::Rms() const { return FCount ? std::sqrt(FSquares / static_cast<double>(FCount)) : 0.0; }

namespace {

TLevelMeter Measure(const std::vector<float>& Samples) {
  TLevelMeter meter;
  for (float s : Samples) meter.Add(s);
  return meter;
}

}  // namespace

double Peak(const std::vector<float>& Samples) { return Measure(Samples).Peak(); }

double Rms(const std::vector<float>& Samples) { return Measure(Samples).Rms(); }

void TCorrelationMeter::Add(float A, float B) {
  const auto a = static_cast<double>(A), b = static_cast<double>(B);
  FA += a, FB += b, FAB += a * b, FAA += a * a, FBB += b * b;
  ++FCount;
}

double TCorrelationMeter::Value() const {
  if (FCount == 0) return 0;
  const auto n = static_cast<double>(FCount);
  // Each is n times the covariance or variance, and n cancels in the quotient. A = 1, 2, 3 and B =
  // 2, 4, 6 give 28 - 24 = 4, 14 - 12 = 2 and 56 - 48 = 8, so 4 / sqrt(16) = 1.
  const double ab = FAB - FA * FB / n, aa = FAA - FA * FA / n, bb = FBB - FB * FB / n;
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

double Correlation(const std::vector<float>& A, const std::vector<float>& B) {
  TCorrelationMeter meter;
  // The longer channel's extra samples are ignored.
  for (size_t i = 0; i < std::min(A.size(), B.size()); ++i) meter.Add(A[i], B[i]);
  return meter.Value();
}

double Decibels(double Level) { return Level > 0 ? 20 * std::log10(Level) : -std::numeric_limits<double>::infinity(); }

namespace {

TCrossingMeter Crossings(const std::vector<float>& Samples) {
  TCrossingMeter meter;
  for (float s : Samples) meter.Add(s);
  return meter;
}

double Magnitude(const std::vector<float>& Samples, const std::vector<double>& Window, double Frequency,
                 double SampleRate) {
  // Goertzel's recurrence for one frequency.
  const double w = 2 * std::numbers::pi * Frequency / SampleRate;
  const double c = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (size_t i = 0; i < Samples.size(); ++i) {
    const double s0 = Samples[i] * Window[i] + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  // The squared magnitude, not scaled by length: good for ranking frequencies over the same
  // samples and window, not as a level.
  return s1 * s1 + s2 * s2 - c * s1 * s2;
}

}  // namespace

void TCrossingMeter::Add(float Sample) {
  const double a = FPrevious, b = Sample;
  // A sample of exactly 0 ends a crossing but cannot start one, so -1, 0, 1 counts once. It also
  // keeps a - b below zero in the division.
  if (FIndex > 0 && a < 0 && b >= 0) {
    // With -1 at index 4 and 3 at index 5 the crossing lies at 4 + (-1 / -4) = 4.25.
    const double at = static_cast<double>(FIndex - 1) + a / (a - b);
    if (FCount++ == 0) FFirst = at;
    FLast = at;
  }
  FPrevious = b;
  ++FIndex;
}

double TCrossingMeter::Frequency(double SampleRate) const {
  return FCount < 2 ? 0 : static_cast<double>(FCount - 1) * SampleRate / (FLast - FFirst);
}

double ZeroCrossingFrequency(const std::vector<float>& Samples, double SampleRate) {
  return Crossings(Samples).Frequency(SampleRate);
}

double FirstUpwardCrossing(const std::vector<float>& Samples) { return Crossings(Samples).First(); }

double StrongestFrequency(const std::vector<float>& Samples, double SampleRate, double Low, double High) {
  const size_t n = Samples.size();
  // The window divides by n - 1, so one sample is not enough.
  if (n < 2) return 0;
  std::vector<double> window(n);
  for (size_t i = 0; i < n; ++i)
    window[i] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n - 1));
  double best = Low, bestMagnitude = -1;
  // Each pass searches 10 steps either side of the best so far. A peak at 440.37 Hz is found as
  // 440, then 440.4, then 440.37.
  for (double step : {1.0, 0.1, 0.01}) {
    const double from = step == 1.0 ? Low : best - 10 * step, to = step == 1.0 ? High : best + 10 * step;
    for (double f = from; f <= to; f += step) {
      const double m = Magnitude(Samples, window, f, SampleRate);
      if (m > bestMagnitude) bestMagnitude = m, best = f;
    }
  }
  return best;
}

}  // namespace host
