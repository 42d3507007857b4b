#include "WavFile.h"

#include <fcntl.h>
#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace host {

namespace {

constexpr int FormatCodes[] = {SF_FORMAT_FLOAT, SF_FORMAT_PCM_16, SF_FORMAT_PCM_24};
constexpr int64_t SampleBytes[] = {4, 2, 3};
// Room the header and its chunks take in the file's 32-bit size.
constexpr int64_t HeaderRoom = 1024;
constexpr sf_count_t ReadChunkSamples = 1 << 17;

// The system's reason when the system failed (libsndfile's text for it only says so).
std::string WhyNot(SNDFILE* File, int SystemError) {
  return sf_error(File) == SF_ERR_SYSTEM && SystemError ? std::strerror(SystemError) : sf_strerror(File);
}

}  // namespace

int64_t MaxWavFrames(int32_t Channels, TSampleFormat Format) {
  // For stereo pcm24 this is 4294966271 / 6, rounded down to 715827711 frames.
  return (int64_t{0xFFFFFFFF} - HeaderRoom) / (SampleBytes[Format] * Channels);
}

TWavWriter::TWavWriter(int Descriptor, const std::string& Name, int32_t SampleRate, int32_t Channels,
                       TSampleFormat Format)
    : FName(Name) {
  SF_INFO info{};
  info.samplerate = SampleRate;
  info.channels = Channels;
  info.format = SF_FORMAT_WAV | FormatCodes[Format];
  errno = 0;
  FFile = sf_open_fd(Descriptor, SFM_WRITE, &info, SF_FALSE);
  if (!FFile) throw std::runtime_error("cannot write " + Name + ": " + WhyNot(nullptr, errno));
  // Integer formats clip rather than wrap around.
  sf_command(FFile, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

TWavWriter::~TWavWriter() {
  if (FFile) sf_close(FFile);
}

void TWavWriter::Write(const float* Interleaved, int64_t Frames) {
  errno = 0;
  if (sf_writef_float(FFile, Interleaved, Frames) != Frames)
    throw std::runtime_error("cannot write " + FName + ": " + WhyNot(FFile, errno));
}

void TWavWriter::Close() {
  // The header's sizes are written on closing; a failure there shows in the error state.
  errno = 0;
  sf_write_sync(FFile);
  const int error = sf_error(FFile);
  // The text is copied while the handle exists, as sf_close frees it.
  const std::string why = WhyNot(FFile, errno);
  const int closed = sf_close(FFile);
  FFile = nullptr;
  if (error != SF_ERR_NO_ERROR || closed != 0) throw std::runtime_error("cannot write " + FName + ": " + why);
}

bool ReadAudio(const std::string& Path, TAudioInfo& Info, const TAudioBlock& Block, std::string& Error) {
  // Opened without blocking, so a FIFO no one writes to ends at once; a pipe or FIFO
  // with a writer is then read as it comes.
  const int fd = open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    Error = "cannot read " + Path + ": " + std::strerror(errno);
    return false;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  SF_INFO info{};
  SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
  if (!file) {
    Error = "cannot read " + Path + ": " + sf_strerror(nullptr);
    return false;
  }
  Info.SampleRate = info.samplerate;
  Info.Channels = info.channels;
  // Pieces of a bounded number of samples, however many channels a frame has.
  const sf_count_t frames = std::max<sf_count_t>(1, ReadChunkSamples / info.channels);
  std::vector<float> chunk(static_cast<size_t>(frames * info.channels));
  for (;;) {
    const sf_count_t got = sf_readf_float(file, chunk.data(), frames);
    if (got > 0) Block(chunk.data(), static_cast<size_t>(got));
    if (got < frames) break;
  }
  sf_close(file);
  return true;
}

}  // namespace host
