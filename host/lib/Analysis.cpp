/*
 * Reduces float sample buffers to numbers for level, correlation and pitch. Peak and Rms push a
 * whole buffer through the same TLevelMeter that callers can feed piece by piece, so both routes
 * agree. Pitch comes either from the spacing of interpolated upward zero crossings or from a
 * windowed scan over candidate frequencies. Apart from a meter's running totals, nothing is kept
 * between calls.
 */
#include "host/lib/Analysis.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace host {

// Index must lie in 0..Channels - 1 and the buffer must hold Frames * Channels samples. With
// Channels 2 and Index 1 it picks elements 1, 3, 5.
std::vector<float> Channel(const float* Interleaved, size_t Frames, int Channels, int Index) {
  std::vector<float> out(Frames);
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

// Samples 0.5 and -0.5 sum to 0.5 in FSquares; 0.5 / 2 = 0.25, whose root is 0.5. An unused meter
// answers 0 instead of dividing by zero.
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

double Correlation(const std::vector<float>& A, const std::vector<float>& B) {
  const size_t n = std::min(A.size(), B.size());
  if (n == 0) return 0;
  double ma = 0, mb = 0;
  // The means are needed first: taking them out in the second pass keeps a constant offset from
  // counting as correlation.
  for (size_t i = 0; i < n; ++i) ma += A[i], mb += B[i];
  ma /= static_cast<double>(n);
  mb /= static_cast<double>(n);
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < n; ++i) {
    const double a = A[i] - ma, b = B[i] - mb;
    ab += a * b, aa += a * a, bb += b * b;
  }
  // A constant channel has no variance, so the quotient would be 0/0; it counts as uncorrelated.
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

double Decibels(double Level) { return Level > 0 ? 20 * std::log10(Level) : -std::numeric_limits<double>::infinity(); }

namespace {

// Upward crossings as fractional sample positions.
std::vector<double> UpwardCrossings(const std::vector<float>& Samples) {
  std::vector<double> at;
  for (size_t i = 1; i < Samples.size(); ++i) {
    const double a = Samples[i - 1], b = Samples[i];
    // The strict test on one side only makes -1, 0, 1 a single crossing and keeps a - b below
    // zero. For a = -0.25 and b = 0.75 the fraction is 0.25 of a sample after i - 1.
    if (a < 0 && b >= 0) at.push_back(static_cast<double>(i - 1) + a / (a - b));
  }
  return at;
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
  // This is the squared magnitude; without the root it still ranks frequencies correctly.
  return s1 * s1 + s2 * s2 - c * s1 * s2;
}

}  // namespace

double ZeroCrossingFrequency(const std::vector<float>& Samples, double SampleRate) {
  const std::vector<double> at = UpwardCrossings(Samples);
  if (at.size() < 2) return 0;
  // Crossings at 10, 110 and 210 at 48000 Hz give 2 * 48000 / 200 = 480 Hz.
  return static_cast<double>(at.size() - 1) * SampleRate / (at.back() - at.front());
}

double FirstUpwardCrossing(const std::vector<float>& Samples) {
  const std::vector<double> at = UpwardCrossings(Samples);
  return at.empty() ? -1 : at.front();
}

double StrongestFrequency(const std::vector<float>& Samples, double SampleRate, double Low, double High) {
  const size_t n = Samples.size();
  if (n < 2) return 0;
  std::vector<double> window(n);
  for (size_t i = 0; i < n; ++i)
    window[i] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n - 1));
  // Starting below any possible power lets the first candidate win, so silence answers Low.
  double best = Low, bestMagnitude = -1;
  for (double step : {1.0, 0.1, 0.01}) {
    // Each finer pass covers one coarser step to either side of the best so far: a peak at 440.37
    // is found as 440, then 440.4, then 440.37.
    const double from = step == 1.0 ? Low : best - 10 * step, to = step == 1.0 ? High : best + 10 * step;
    for (double f = from; f <= to; f += step) {
      const double m = Magnitude(Samples, window, f, SampleRate);
      if (m > bestMagnitude) bestMagnitude = m, best = f;
    }
  }
  return best;
}

}  // namespace host
