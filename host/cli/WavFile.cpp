#include "WavFile.h"

#include <sndfile.h>

namespace host {

namespace {

constexpr int FormatCodes[] = {SF_FORMAT_FLOAT, SF_FORMAT_PCM_16, SF_FORMAT_PCM_24};

}  // namespace

bool WriteWav(const std::string& Path, const TAudio& Audio, TSampleFormat Format, std::string& Error) {
  SF_INFO info{};
  info.samplerate = Audio.SampleRate;
  info.channels = Audio.Channels;
  info.format = SF_FORMAT_WAV | FormatCodes[Format];
  SNDFILE* file = sf_open(Path.c_str(), SFM_WRITE, &info);
  if (!file) {
    Error = "cannot write " + Path + ": " + sf_strerror(nullptr);
    return false;
  }
  // Integer formats clip rather than wrap around.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  const auto frames = static_cast<sf_count_t>(Audio.Frames());
  const bool written = sf_writef_float(file, Audio.Samples.data(), frames) == frames;
  if (!written) Error = "cannot write " + Path + ": " + sf_strerror(file);
  sf_close(file);
  return written;
}

bool ReadAudio(const std::string& Path, TAudio& Audio, std::string& Error) {
  SF_INFO info{};
  SNDFILE* file = sf_open(Path.c_str(), SFM_READ, &info);
  if (!file) {
    Error = "cannot read " + Path + ": " + sf_strerror(nullptr);
    return false;
  }
  Audio.SampleRate = info.samplerate;
  Audio.Channels = info.channels;
  Audio.Samples.resize(static_cast<size_t>(info.frames * info.channels));
  const sf_count_t got = sf_readf_float(file, Audio.Samples.data(), info.frames);
  Audio.Samples.resize(static_cast<size_t>(got * info.channels));
  sf_close(file);
  return true;
}

}  // namespace host
