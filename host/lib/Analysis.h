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
