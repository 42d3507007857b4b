/*
 * Gives each test a new synthesizer connected to its own test host and already told a sample rate
 * of 44100. A test usually calls Set, then Start, then Render, and passes the frames through Left
 * or Right for measuring; Record reaches the state behind a voice handle. The synthesizer is ended
 * through FreePlugin in the destructor, while the host and the voice parameters still exist.
 */
#pragma once
// A synthesizer with the test host on the other side, and rendering helpers.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "host/lib/Analysis.h"
#include "host/lib/Host.h"
#include "synth/TestPlug.h"

namespace synth_test {

using synth::TTestPlug;

class SynthTest : public ::testing::Test {
 protected:
  static constexpr int32_t Rate = 44100;

  SynthTest() : Plug(new TTestPlug(1, &Host)) { Plug->HostCommand(kp::pcSetSampleRate, 0, Rate); }
  ~SynthTest() override { Plug->FreePlugin(); }  // frees the voices not killed

  void Set(int32_t Index, int32_t Value) { Plug->ParamAccess(Index, Value, kp::pfStore); }

  // Tags count up from 1 in the order the voices start.
  intptr_t Start(float PitchCents = 0) {
    FParams.push_back(host::NewVoiceParams(PitchCents));
    return Plug->StartVoice(FParams.back().get(), static_cast<int32_t>(FParams.size()));
  }
  static synth::TVoiceRecord& Record(intptr_t Voice) { return *reinterpret_cast<synth::TVoiceRecord*>(Voice); }

  // Frames rendered in blocks of Block frames.
  std::vector<kp::StereoFrame> Render(intptr_t Voice, int32_t Frames, int32_t Block = 512) {
    std::vector<kp::StereoFrame> out(static_cast<size_t>(Frames));
    for (int32_t at = 0; at < Frames; at += Block) {
      // The last block is cut to what remains: 1000 frames in blocks of 300 end with one of 100.
      int32_t length = std::min(Block, Frames - at);
      Plug->RenderVoice(Voice, out.data() + at, &length);
    }
    return out;
  }
  static std::vector<float> Left(const std::vector<kp::StereoFrame>& Frames) { return Side(Frames, 0); }
  static std::vector<float> Right(const std::vector<kp::StereoFrame>& Frames) { return Side(Frames, 1); }
  static std::vector<float> Side(const std::vector<kp::StereoFrame>& Frames, int Index) {
    // Needs at least one frame, since it takes the address of the first.
    return host::Channel(&Frames[0].L, Frames.size(), 2, Index);
  }

  // Declared before Plug so that it is constructed by the time the synthesizer receives its
  // address.
  host::THost Host;
  TTestPlug* Plug;

 private:
  // Held by pointer so that a voice's parameters keep their address when the vector grows.
  std::vector<std::unique_ptr<kp::VoiceParams>> FParams;
};

}  // namespace synth_test
