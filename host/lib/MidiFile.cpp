/*
 * Turns the bytes of a MIDI file into notes timed in seconds. ReadMidiFile cuts the data into
 * chunks and hands each track chunk to a fresh TTrackReader; the readers all append to the same
 * two lists, notes in ticks and tempo changes. Ticks become seconds only after the last track,
 * because a tempo change in one track also times the notes of the others. TTempoMap does that
 * conversion, and the caller's result is replaced only once everything has succeeded.
 */
#include "host/lib/MidiFile.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <utility>

namespace host {

namespace {

constexpr uint32_t DefaultTempo = 500000;  // microseconds per quarter note: 120 beats per minute
constexpr uint8_t MetaEvent = 0xFF;
constexpr uint8_t MetaTempo = 0x51;
constexpr uint8_t MetaEndOfTrack = 0x2F;

// A bounded view of the file: every read checks what is left.
class TCursor {
 public:
  TCursor(const uint8_t* AData, size_t ASize) : FData(AData), FLeft(ASize) {}

  size_t Left() const { return FLeft; }
  const uint8_t* Here() const { return FData; }

  bool Byte(uint8_t& Value) {
    if (FLeft < 1) return false;
    Value = *FData;
    Skip(1);
    return true;
  }
  bool Peek(uint8_t& Value) const {
    if (FLeft < 1) return false;
    Value = *FData;
    return true;
  }
  // Bytes may be at most four, which is what Value can hold. The length is checked first, so a
  // failed call leaves both the cursor and Value as they were.
  bool BigEndian(uint32_t& Value, int Bytes) {
    if (FLeft < static_cast<size_t>(Bytes)) return false;
    Value = 0;
    for (int i = 0; i < Bytes; ++i) Value = Value << 8 | FData[i];
    Skip(static_cast<size_t>(Bytes));
    return true;
  }
  // A variable-length quantity: at most four bytes, seven bits each.
  bool VarLen(uint32_t& Value) {
    // A set top bit says that another byte follows: 0x81 0x48 is 1 × 128 + 72 = 200. A fourth byte
    // that still has it set makes the quantity invalid.
    Value = 0;
    for (int i = 0; i < 4; ++i) {
      uint8_t b;
      if (!Byte(b)) return false;
      Value = Value << 7 | (b & 0x7Fu);
      if (!(b & 0x80)) return true;
    }
    return false;
  }
  bool Skip(size_t Count) {
    if (FLeft < Count) return false;
    FData += Count;
    FLeft -= Count;
    return true;
  }

 private:
  const uint8_t* FData;
  size_t FLeft;
};

struct TTempoChange {
  uint64_t Tick;
  uint32_t MicrosecondsPerQuarter;
};

struct TNoteTicks {
  int32_t Key;
  int32_t Velocity;
  uint64_t On;
  uint64_t Off;
};

// Ticks to seconds through the tempo changes of all tracks.
class TTempoMap {
 public:
  TTempoMap(std::vector<TTempoChange> Changes, uint32_t Division) {
    // The stable sort keeps changes on the same tick in the order they were read, so the last one
    // read wins there.
    std::stable_sort(Changes.begin(), Changes.end(),
                     [](const TTempoChange& a, const TTempoChange& b) { return a.Tick < b.Tick; });
    if (Division & 0x8000) {
      // SMPTE: frames per second (29 stands for 29.97) times ticks per frame.
      const int fps = -static_cast<int8_t>(Division >> 8);
      const double rate = (fps == 29 ? 29.97 : fps) * (Division & 0xFF);
      FConstant = rate > 0 ? 1.0 / rate : 0.0;
      return;
    }
    FTicksPerQuarter = Division;
    FSegments.push_back({0, 0.0, DefaultTempo});
    for (const TTempoChange& change : Changes) {
      const TSegment& last = FSegments.back();
      // A change begins where the old tempo has led by its tick: at 480 ticks per quarter and
      // 500000 microseconds, tick 960 falls at 1.0 s. This is computed before pop_back, which
      // would leave last dangling.
      const double at = last.Seconds + SecondsPerTick(last.Tempo) * static_cast<double>(change.Tick - last.Tick);
      // A change on the segment's own tick replaces that segment, so ticks strictly increase and a
      // change at tick 0 takes over from the default tempo.
      if (change.Tick == last.Tick) FSegments.pop_back();
      FSegments.push_back({change.Tick, at, change.MicrosecondsPerQuarter});
    }
  }

  double Seconds(uint64_t Tick) const {
    if (FSegments.empty()) return FConstant * static_cast<double>(Tick);
    auto after = std::upper_bound(FSegments.begin(), FSegments.end(), Tick,
                                  [](uint64_t t, const TSegment& s) { return t < s.Tick; });
    // The first segment starts at tick 0, so upper_bound never returns begin and after - 1 exists.
    const TSegment& s = *(after - 1);
    return s.Seconds + SecondsPerTick(s.Tempo) * static_cast<double>(Tick - s.Tick);
  }

 private:
  struct TSegment {
    uint64_t Tick;
    double Seconds;
    uint32_t Tempo;
  };
  double SecondsPerTick(uint32_t Tempo) const { return FTicksPerQuarter ? Tempo * 1e-6 / FTicksPerQuarter : 0.0; }

  std::vector<TSegment> FSegments;
  uint32_t FTicksPerQuarter = 0;
  double FConstant = 0;
};

// Bytes of data that follow a channel status.
int DataBytes(uint8_t Status) {
  const uint8_t kind = Status & 0xF0;
  return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

// Pairs the note-ons and note-offs of one track. Held keys belong to the reader, so a note-off in
// one track cannot end a note of another. The two lists are the caller's and must outlive the
// reader.
class TTrackReader {
 public:
  TTrackReader(std::vector<TNoteTicks>& Notes, std::vector<TTempoChange>& Tempos) : FNotes(Notes), FTempos(Tempos) {}

  bool Read(TCursor Track, std::string& Error) {
    uint64_t tick = 0;
    uint8_t running = 0;
    while (Track.Left() > 0) {
      uint32_t delta;
      uint8_t status;
      // The status is only peeked at: under running status this byte is already data and must stay
      // in place for Channel to read.
      if (!Track.VarLen(delta) || !Track.Peek(status)) return Fail(Error, "an event is cut short");
      tick += delta;
      if (status & 0x80) {
        Track.Skip(1);
      } else if (running) {
        status = running;  // running status: the byte is the first data byte
      } else {
        return Fail(Error, "a data byte without a status");
      }
      if (status == MetaEvent) {
        // Meta and system exclusive events cancel running status, so a data byte straight after
        // one is rejected.
        running = 0;
        bool end = false;
        if (!Meta(Track, tick, end, Error)) return false;
        // Bytes that follow the end-of-track event within the chunk are ignored.
        if (end) break;
      } else if (status == 0xF0 || status == 0xF7) {
        running = 0;
        uint32_t length;
        if (!Track.VarLen(length) || !Track.Skip(length)) return Fail(Error, "a system exclusive event is cut short");
      } else if (status >= 0xF0) {
        return Fail(Error, "a system message inside a track");
      } else {
        running = status;
        if (!Channel(Track, status, tick, Error)) return false;
      }
    }
    // Keys still held when the track ends are let go there.
    for (auto& [key, open] : FOpen)
      for (TNoteTicks& note : open) {
        note.Off = tick;
        FNotes.push_back(note);
      }
    FOpen.clear();
    return true;
  }

 private:
  static bool Fail(std::string& Error, const char* Why) {
    Error = Why;
    return false;
  }

  bool Meta(TCursor& Track, uint64_t Tick, bool& End, std::string& Error) {
    uint8_t type;
    uint32_t length;
    if (!Track.Byte(type) || !Track.VarLen(length) || length > Track.Left())
      return Fail(Error, "a meta event is cut short");
    // The length has been checked against what is left, so data covers that many bytes and Skip
    // cannot fail. Skipping before looking at the type lets other meta events pass unread.
    const uint8_t* data = Track.Here();
    Track.Skip(length);
    if (type == MetaTempo) {
      if (length != 3) return Fail(Error, "a tempo event is not three bytes long");
      // High byte first: 07 A1 20 gives 500000.
      const uint32_t tempo = static_cast<uint32_t>(data[0]) << 16 | static_cast<uint32_t>(data[1]) << 8 | data[2];
      if (tempo == 0) return Fail(Error, "a tempo of zero");
      FTempos.push_back({Tick, tempo});
    }
    End = type == MetaEndOfTrack;
    return true;
  }

  bool Channel(TCursor& Track, uint8_t Status, uint64_t Tick, std::string& Error) {
    uint8_t data[2] = {};
    // A byte with its top bit set would be a status, so it is refused as data. After a one-byte
    // message data[1] stays 0.
    for (int i = 0; i < DataBytes(Status); ++i)
      if (!Track.Byte(data[i]) || (data[i] & 0x80)) return Fail(Error, "a channel message is cut short");
    const uint8_t kind = Status & 0xF0;
    // Channel 3 and key 60 give 3 × 256 + 60 = 828. Keys are below 128, so the slots of two
    // channels never coincide.
    const int32_t slot = (Status & 0x0F) << 8 | data[0];  // channel and key
    if (kind == 0x90 && data[1] > 0) {
      FOpen[slot].push_back({data[0], data[1], Tick, Tick});
    } else if (kind == 0x80 || kind == 0x90) {
      // A note-on with velocity 0 arrives here too and counts as a release. The oldest held note
      // of the key ends first; a release with nothing held is ignored.
      auto open = FOpen.find(slot);
      if (open != FOpen.end() && !open->second.empty()) {
        TNoteTicks note = open->second.front();
        open->second.pop_front();
        note.Off = Tick;
        FNotes.push_back(note);
      }
    }
    return true;
  }

  std::vector<TNoteTicks>& FNotes;
  std::vector<TTempoChange>& FTempos;
  std::map<int32_t, std::deque<TNoteTicks>> FOpen;  // held keys by channel and key, oldest first
};

// Cuts the next chunk off File: four type bytes, a four-byte length, then the data, which Body
// views without copying. Type gets a closing zero for strcmp. If the length runs past the end,
// File has already moved beyond those eight bytes.
bool ReadChunk(TCursor& File, char (&Type)[5], TCursor& Body) {
  uint32_t length;
  if (File.Left() < 8) return false;
  std::memcpy(Type, File.Here(), 4);
  Type[4] = 0;
  File.Skip(4);
  File.BigEndian(length, 4);
  if (length > File.Left()) return false;
  Body = TCursor(File.Here(), length);
  File.Skip(length);
  return true;
}

}  // namespace

// On failure Error holds the reason and File is unchanged. The header's track count is passed on
// without being compared with the chunks found.
bool ReadMidiFile(const uint8_t* Data, size_t Size, TMidiFile& File, std::string& Error) {
  TCursor file(Data, Size);
  TCursor header(nullptr, 0);
  char type[5];
  uint32_t format, tracks, division;
  if (!ReadChunk(file, type, header) || std::strcmp(type, "MThd") != 0 || !header.BigEndian(format, 2) ||
      !header.BigEndian(tracks, 2) || !header.BigEndian(division, 2)) {
    Error = "not a Standard MIDI File: no complete MThd header";
    return false;
  }
  if (format > 2) {
    Error = "unknown MIDI file format " + std::to_string(format);
    return false;
  }
  // Refuses 0 and 0x8000 as well as an SMPTE word whose low byte is zero, so ticks that reach the
  // tempo map have a length.
  if ((division & 0x7FFF) == 0 || ((division & 0x8000) && (division & 0xFF) == 0)) {
    Error = "a MIDI file with zero ticks per quarter note or per frame";
    return false;
  }
  std::vector<TNoteTicks> notes;
  std::vector<TTempoChange> tempos;
  TCursor track(nullptr, 0);
  // Counts the chunks after the header from 1, skipped ones included, so that an error can name
  // the place.
  for (int32_t n = 1; file.Left() > 0; ++n) {
    if (!ReadChunk(file, type, track)) {
      Error = "chunk " + std::to_string(n) + " is cut short";
      return false;
    }
    if (std::strcmp(type, "MTrk") != 0) continue;  // chunks of unknown types are skipped
    TTrackReader reader(notes, tempos);
    if (!reader.Read(track, Error)) {
      Error = "chunk " + std::to_string(n) + " (MTrk): " + Error;
      return false;
    }
  }
  const TTempoMap map(std::move(tempos), division);
  TMidiFile result;
  result.Format = static_cast<int32_t>(format);
  result.TrackCount = static_cast<int32_t>(tracks);
  result.Division = static_cast<int32_t>(division);
  for (const TNoteTicks& n : notes) {
    const double start = map.Seconds(n.On);
    // The length is the difference of two converted times, so tempo changes during the note are
    // counted in.
    result.Notes.push_back({n.Key, start, map.Seconds(n.Off) - start, n.Velocity});
  }
  std::stable_sort(result.Notes.begin(), result.Notes.end(),
                   [](const TNote& a, const TNote& b) { return a.Start < b.Start; });
  File = std::move(result);
  return true;
}

}  // namespace host
