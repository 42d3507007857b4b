/*
 * Turns command-line texts into keys, notes, settings and automations, and keys into cents and
 * names. ParseNote splits at colons and hands the fields to ParseKey, ParseTime and ParseNumber;
 * ParseAutomation cuts off the time and leaves the rest to ParseSetting. A number must fill its
 * whole field once blanks are trimmed. ParseKey, ParseNote and ParseAutomation work on locals and
 * write the caller's result only on success.
 */
#include "host/lib/Score.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace host {

namespace {

// Semitones of the letters A..G above C.
constexpr int32_t LetterSemitones[] = {9, 11, 0, 2, 4, 5, 7};
constexpr const char* SharpNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// from_chars stores the digits it could read even when other text follows: "12x" puts 12 in Value
// and returns false, so Value counts only on true.
template <typename T>
bool ParseNumber(std::string_view Text, T& Value) {
  const char* end = Text.data() + Text.size();
  const auto [at, error] = std::from_chars(Text.data(), end, Value);
  return error == std::errc() && at == end;
}

std::string_view Trim(std::string_view Text) {
  while (!Text.empty() && std::isspace(static_cast<unsigned char>(Text.front()))) Text.remove_prefix(1);
  while (!Text.empty() && std::isspace(static_cast<unsigned char>(Text.back()))) Text.remove_suffix(1);
  return Text;
}

// "\"TEXT\": WHY", built by appending (GCC 12 warns falsely on a quote + string sum).
std::string Complaint(std::string_view Text, std::string_view Why) {
  std::string out = "\"";
  out.append(Text).append("\": ").append(Why);
  return out;
}

// Longer than this no render can hold in memory; later times are input errors.
constexpr double MaxSeconds = 3600;

bool ParseTime(std::string_view Text, double& Seconds) {
  // from_chars also reads "inf" and "nan", which are no usable times.
  return ParseNumber(Trim(Text), Seconds) && std::isfinite(Seconds) && Seconds >= 0 && Seconds <= MaxSeconds;
}

}  // namespace

float KeyToCents(int32_t Key) { return static_cast<float>((Key - ReferenceKey) * 100); }

bool ParseKey(std::string_view Text, int32_t& Key) {
  Text = Trim(Text);
  if (Text.empty()) return false;
  int32_t key = 0;
  // A leading digit means a key number; "-5" takes the letter branch and is refused there.
  if (std::isdigit(static_cast<unsigned char>(Text.front()))) {
    if (!ParseNumber(Text, key)) return false;
  } else {
    const int letter = std::toupper(static_cast<unsigned char>(Text.front()));
    if (letter < 'A' || letter > 'G') return false;
    int32_t semitone = LetterSemitones[letter - 'A'];
    Text.remove_prefix(1);
    // Accidentals add up, and only a lower-case b after the letter is a flat: "bb3" is B flat.
    for (; !Text.empty() && (Text.front() == '#' || Text.front() == 'b'); Text.remove_prefix(1))
      semitone += Text.front() == '#' ? 1 : -1;
    int32_t octave = 0;
    if (!ParseNumber(Text, octave) || octave < -1 || octave > 9) return false;
    // The semitone may leave 0..11 and still land right: "Cb4" gives 12 * 5 - 1 = 59. "G#9" gives
    // 128, which the range check refuses.
    key = 12 * (octave + 1) + semitone;
  }
  if (key < 0 || key > 127) return false;
  Key = key;
  return true;
}

std::string KeyName(int32_t Key) {
  // Division truncates toward zero, so negative keys are shifted first to round down: -1 gives
  // octave -2 and index 11, "B-2".
  const int32_t octave = (Key >= 0 ? Key / 12 : (Key - 11) / 12) - 1;
  return SharpNames[Key - 12 * (octave + 1)] + std::to_string(octave);
}

bool ParseNote(std::string_view Text, TNote& Note, std::string& Error) {
  std::vector<std::string_view> fields;
  for (size_t from = 0;;) {
    const size_t colon = Text.find(':', from);
    // Empty fields are kept, so "C4:0:" has three and fails on its length.
    fields.push_back(Text.substr(from, colon == std::string_view::npos ? std::string_view::npos : colon - from));
    if (colon == std::string_view::npos) break;
    from = colon + 1;
  }
  Error.clear();
  TNote note;
  if (fields.size() < 3 || fields.size() > 4) {
    Error = "a note is NOTE:START:LENGTH[:VELOCITY]";
  } else if (!ParseKey(fields[0], note.Key)) {
    Error = "no note name or key 0..127";
  } else if (!ParseTime(fields[1], note.Start) || !ParseTime(fields[2], note.Length)) {
    Error = "start and length are seconds, 0 to 3600";
  } else if (fields.size() == 4 &&
             (!ParseNumber(Trim(fields[3]), note.Velocity) || note.Velocity < 1 || note.Velocity > 127)) {
    Error = "velocity is 1..127";
  }
  if (!Error.empty()) {
    Error = Complaint(Text, Error);
    return false;
  }
  Note = note;
  return true;
}

bool ParseSetting(std::string_view Text, std::string& Name, int32_t& Value, std::string& Error) {
  // The last equals sign splits, so a name may contain one: "A=B=3" sets "A=B" to 3.
  const size_t equals = Text.rfind('=');
  const std::string_view name = equals == std::string_view::npos ? std::string_view() : Trim(Text.substr(0, equals));
  if (name.empty() || !ParseNumber(Trim(Text.substr(equals + 1)), Value)) {
    Error = Complaint(Text, "a setting is NAME=INTEGER");
    return false;
  }
  Name = name;
  return true;
}

bool ParseAutomation(std::string_view Text, TAutomation& Automation, std::string& Error) {
  const size_t colon = Text.find(':');
  TAutomation automation;
  if (colon == std::string_view::npos || !ParseTime(Text.substr(0, colon), automation.Time)) {
    Error = Complaint(Text, "an automation is SECONDS:NAME=INTEGER, SECONDS 0 to 3600");
    return false;
  }
  if (!ParseSetting(Text.substr(colon + 1), automation.Name, automation.Value, Error)) return false;
  Automation = automation;
  return true;
}

}  // namespace host
