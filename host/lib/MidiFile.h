#pragma once
// Reads the notes of a Standard MIDI File (formats 0, 1 and 2; the tracks of format 2
// play at once, as those of format 1 do). Every length and offset is checked against
// the data: a file that is cut short or malformed is rejected with a reason.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/lib/Score.h"

namespace host {

struct TMidiFile {
  int32_t Format = 0;
  int32_t TrackCount = 0;    // as the header says
  int32_t Division = 0;      // ticks per quarter note, or the SMPTE word
  std::vector<TNote> Notes;  // all channels, in start order
};

bool ReadMidiFile(const uint8_t* Data, size_t Size, TMidiFile& File, std::string& Error);

}  // namespace host
