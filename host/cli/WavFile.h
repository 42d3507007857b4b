#pragma once
// WAV files through libsndfile.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct sf_private_tag;

namespace host {

enum TSampleFormat { sfFloat32, sfPcm16, sfPcm24 };

struct TAudioInfo {
  int32_t SampleRate = 0;
  int32_t Channels = 0;
};
// Interleaved frames as they are read.
using TAudioBlock = std::function<void(const float* Frames, size_t Count)>;

// The most frames of Channels channels a WAV file holds: its sizes are 32-bit.
int64_t MaxWavFrames(int32_t Channels, TSampleFormat Format);

// A WAV file written block by block onto an open file descriptor (which stays open);
// Name is only for messages. Failures throw std::runtime_error naming the file.
class TWavWriter {
 public:
  TWavWriter(int Descriptor, const std::string& Name, int32_t SampleRate, int32_t Channels, TSampleFormat Format);
  ~TWavWriter();
  TWavWriter(const TWavWriter&) = delete;
  TWavWriter& operator=(const TWavWriter&) = delete;

  void Write(const float* Interleaved, int64_t Frames);
  // Completes the header; throws when anything could not be written.
  void Close();

 private:
  sf_private_tag* FFile;
  std::string FName;
};

// Reads any file or stream libsndfile knows, in pieces up to its real end, whatever
// length its header gives; Info is known before the first piece. False with Error set
// when it cannot be read.
bool ReadAudio(const std::string& Path, TAudioInfo& Info, const TAudioBlock& Block, std::string& Error);

}  // namespace host
