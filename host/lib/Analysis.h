#pragma once
// Measurements of rendered sound: level, stereo relation and pitch.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

// One channel of an interleaved buffer.
std::vector<float> Channel(const float* Interleaved, size_t Frames, int Channels, int Index);

// Peak and RMS of samples that arrive in pieces.
class TLevelMeter {
 public:
  void Add(float Sample);
  double Peak() const { return FPeak; }
  double Rms() const;

 private:
  double FPeak = 0;
  double FSquares = 0;
  size_t FCount = 0;
};

// Upward zero crossings of samples that arrive in pieces, placed by linear interpolation
// between samples.
class TCrossingMeter {
 public:
  void Add(float Sample);
  // (crossings − 1) periods between the first and the last; 0 when there are fewer than two.
  double Frequency(double SampleRate) const;
  double First() const { return FFirst; }  // in samples; −1 when there is none

 private:
  double FPrevious = 0;
  size_t FIndex = 0;
  size_t FCount = 0;
  double FFirst = -1, FLast = -1;
};

// Pearson correlation of two channels whose samples arrive in pieces.
class TCorrelationMeter {
 public:
  void Add(float A, float B);
  double Value() const;  // 0 when either channel is constant

 private:
  double FA = 0, FB = 0, FAB = 0, FAA = 0, FBB = 0;
  size_t FCount = 0;
};

double Peak(const std::vector<float>& Samples);
double Rms(const std::vector<float>& Samples);
// Pearson correlation of two channels: 1 for identical, −1 for opposite, about 0 for unrelated.
double Correlation(const std::vector<float>& A, const std::vector<float>& B);
double Decibels(double Level);  // 20 log10, −inf for 0

// The frequency of a periodic signal from its upward zero crossings, placed by linear
// interpolation between samples: (crossings − 1) periods between the first and the last.
// 0 when there are fewer than two.
double ZeroCrossingFrequency(const std::vector<float>& Samples, double SampleRate);
// Time in samples of the first upward zero crossing, with the same interpolation; −1 when none.
double FirstUpwardCrossing(const std::vector<float>& Samples);

// The frequency of the strongest sinusoid between Low and High Hz: a scan of the
// discrete-time Fourier transform (Hann window) in 1 Hz steps, refined to 0.01 Hz.
double StrongestFrequency(const std::vector<float>& Samples, double SampleRate, double Low, double High);

}  // namespace host
