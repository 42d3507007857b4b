#pragma once
// What a render plays: notes with their start, length and velocity, and parameter
// changes at given times. Texts for them, as the command line takes them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// MIDI key whose pitch the plug-in calls 0 cents (523.2511306 Hz, C5).
constexpr int32_t ReferenceKey = 72;

struct TNote {
  int32_t Key = ReferenceKey;  // MIDI key 0..127, C4 = 60
  double Start = 0;            // seconds
  double Length = 0;           // seconds the key is held
  int32_t Velocity = 100;      // 1..127
};

struct TAutomation {
  double Time = 0;   // seconds
  std::string Name;  // parameter name, matched by the host
  int32_t Value = 0;
};

struct TScore {
  std::vector<TNote> Notes;
  std::vector<TAutomation> Automation;
};

// Pitch of a key in the plug-in's cents.
float KeyToCents(int32_t Key);

// "C4", "F#3", "Bb-1", "c5" or a key number "60". False when the text is none of these
// or the key is outside 0..127.
bool ParseKey(std::string_view Text, int32_t& Key);
std::string KeyName(int32_t Key);

// "NOTE:START:LENGTH[:VELOCITY]", times in seconds: "C4:0:0.5", "A4:1.5:1:90".
bool ParseNote(std::string_view Text, TNote& Note, std::string& Error);
// "Name=Value": "Osc 2 mix level=96".
bool ParseSetting(std::string_view Text, std::string& Name, int32_t& Value, std::string& Error);
// "TIME:Name=Value": "2.5:Osc 3 mix level=128".
bool ParseAutomation(std::string_view Text, TAutomation& Automation, std::string& Error);

}  // namespace host
