#pragma once
// WAV files through libsndfile.
#include <cstdint>
#include <string>
#include <vector>

namespace host {

enum TSampleFormat { sfFloat32, sfPcm16, sfPcm24 };

struct TAudio {
  int32_t SampleRate = 0;
  int32_t Channels = 0;
  std::vector<float> Samples;  // interleaved
  size_t Frames() const { return Channels > 0 ? Samples.size() / static_cast<size_t>(Channels) : 0; }
};

// False with Error set when the file cannot be written or read.
bool WriteWav(const std::string& Path, const TAudio& Audio, TSampleFormat Format, std::string& Error);
bool ReadAudio(const std::string& Path, TAudio& Audio, std::string& Error);

}  // namespace host
