#pragma once
// The ports of the LV2 instrument, in index order: MIDI in, the stereo output, one
// control per plug-in parameter, then the controls the wrapper adds (the switches a
// state carries, the envelope and level the host applies, the voice limit, what MIDI
// plays). The Turtle description and the wrapper both read this table. New ports go
// last: a host's saved project names them by index too.
#include <cstdint>

namespace lv2host {

constexpr const char* PluginUri = "urn:ternion:lv2";
constexpr const char* StateKeyUri = "urn:ternion:lv2#state";
constexpr const char* UiUri = "urn:ternion:lv2#ui";
constexpr const char* WrapperBinary = "ternion_lv2.so";
constexpr const char* PluginBinary = "Ternion.so";

constexpr uint32_t MidiPort = 0;
constexpr uint32_t OutLeftPort = 1;
constexpr uint32_t OutRightPort = 2;
constexpr uint32_t FirstParamPort = 3;
constexpr int32_t ParamCount = 21;
constexpr uint32_t FirstExtraPort = FirstParamPort + ParamCount;

enum TExtraKind : uint8_t { ekToggle, ekSeconds, ekLevel, ekVoices, ekSemitones, ekChannel };

struct TExtraPort {
  const char* Symbol;
  const char* Name;
  TExtraKind Kind;
  float Min, Max, Default;
};

// The voice limit's largest value: the wrapper's voice slots are sized for it.
constexpr int32_t MaxPolyphony = 128;

// Defaults of the envelope and the level are those of the host library's renderer.
enum TExtraIndex : uint32_t {
  xInvert1,
  xInvert2,
  xInvert3,
  xAM,
  xAttack,
  xDecay,
  xSustain,
  xRelease,
  xLevel,
  xPolyphony,
  xBendRange,  // semitones a full pitch bend moves every voice
  xChannel,    // 0 plays every MIDI channel, 1..16 only that one
  ExtraCount
};
extern const TExtraPort ExtraPorts[ExtraCount];

constexpr uint32_t PortCount = FirstExtraPort + ExtraCount;
constexpr uint32_t ExtraPort(TExtraIndex Index) { return FirstExtraPort + Index; }

}  // namespace lv2host
