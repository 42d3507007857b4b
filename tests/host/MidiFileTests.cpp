// Reading notes from Standard MIDI Files, and rejecting broken ones.
#include <gtest/gtest.h>

#include "host/lib/MidiFile.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Four type letters, the body's length as 32 bits with the high byte first, then the body. A body
// of 6 bytes gets the length bytes 0, 0, 0, 6.
Bytes Chunk(const char* Type, const Bytes& Body) {
  Bytes out(Type, Type + 4);
  const auto n = static_cast<uint32_t>(Body.size());
  for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<uint8_t>(n >> shift));
  out.insert(out.end(), Body.begin(), Body.end());
  return out;
}

// Format and Tracks fill only the low byte of their 16-bit fields, so they must stay below 256. A
// Division of 480 is 0x01E0 and becomes the bytes 01 and E0.
Bytes Header(int Format, int Tracks, uint16_t Division) {
  return Chunk("MThd", {0, static_cast<uint8_t>(Format), 0, static_cast<uint8_t>(Tracks),
                        static_cast<uint8_t>(Division >> 8), static_cast<uint8_t>(Division)});
}

Bytes Join(std::initializer_list<Bytes> Parts) {
  Bytes out;
  for (const Bytes& p : Parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The first byte is the delta time, so the track ends on the tick of the event before it. Has to
// stay above Format0, whose initialiser copies it; globals in one file are initialised in order of
// definition.
const Bytes EndOfTrack = {0x00, 0xFF, 0x2F, 0x00};

// A failed read is reported but still returns, so callers assert the number of notes before
// indexing them.
host::TMidiFile Read(const Bytes& File) {
  host::TMidiFile midi;
  std::string error;
  EXPECT_TRUE(host::ReadMidiFile(File.data(), File.size(), midi, error)) << error;
  return midi;
}

void ExpectNote(const host::TNote& Note, int32_t Key, double Start, double Length, int32_t Velocity) {
  EXPECT_EQ(Note.Key, Key);
  EXPECT_NEAR(Note.Start, Start, 1e-9) << "key " << Key;
  EXPECT_NEAR(Note.Length, Length, 1e-9) << "key " << Key;
  EXPECT_EQ(Note.Velocity, Velocity) << "key " << Key;
}

// 480 ticks per quarter at the default 120 beats per minute: a quarter is half a second.
const Bytes Format0 =
    Join({Header(0, 1, 480), Chunk("MTrk", Join({{0x00, 0x90, 60, 100},  // C4 on
                                                 {0x83, 0x60, 60, 0},    // 480 ticks later, off (running status)
                                                 {0x00, 64, 90},         // E4 on
                                                 {0x00, 0xF0, 0x02, 0x7E, 0xF7},  // system exclusive
                                                 {0x81, 0x70, 0x80, 64, 0},       // 240 ticks later, off
                                                 EndOfTrack}))});

TEST(MidiFile, Format0WithRunningStatus) {
  const host::TMidiFile midi = Read(Format0);
  EXPECT_EQ(midi.Format, 0);
  EXPECT_EQ(midi.Division, 480);
  ASSERT_EQ(midi.Notes.size(), 2u);
  // A note-on with velocity 0 counts as the release. The delta 83 60 is 3 * 128 + 96 = 480 ticks,
  // hence 0.5 s; 81 70 is 128 + 112 = 240 ticks, hence 0.25 s.
  ExpectNote(midi.Notes[0], 60, 0.0, 0.5, 100);
  ExpectNote(midi.Notes[1], 64, 0.5, 0.25, 90);
}

TEST(MidiFile, Format1TempoMapChannelsAndHeldKeys) {
  // These tempos must govern the notes of the other track too, so the reader has to merge the
  // tracks in time before it converts ticks to seconds.
  const Bytes tempoTrack = Chunk("MTrk", Join({{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20},        // 500000 µs
                                               {0x83, 0x60, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90},  // at 480: 250000 µs
                                               EndOfTrack}));
  // The same key sounds on two channels at once; a release matched by key alone would end the
  // wrong note.
  const Bytes notes = Chunk("MTrk", Join({{0x00, 0x90, 69, 80},        // A4, channel 1
                                          {0x00, 0x91, 69, 70},        // A4, channel 2
                                          {0x87, 0x40, 0x80, 69, 0},   // at 960: channel 1 off
                                          {0x83, 0x60, 0x81, 69, 0},   // at 1440: channel 2 off
                                          {0x00, 0x90, 72, 127},       // held to the end of the track
                                          {0x83, 0x60, 0xB0, 7, 100},  // at 1920: a controller
                                          EndOfTrack}));
  // The chunk of another type between the two tracks has to be skipped by its length and is not
  // counted in the header's 2.
  const host::TMidiFile midi = Read(Join({Header(1, 2, 480), tempoTrack, Chunk("XFIH", {1, 2, 3}), notes}));
  ASSERT_EQ(midi.Notes.size(), 3u);
  ExpectNote(midi.Notes[0], 69, 0.0, 0.75, 80);  // 480 ticks at 0.5 s, 480 at 0.25 s
  ExpectNote(midi.Notes[1], 69, 0.0, 1.0, 70);
  // No release arrives, so the end of the track at tick 1920 closes the note. It began at tick
  // 1440: 0.5 s for the first 480 ticks and 0.5 s for the next 960.
  ExpectNote(midi.Notes[2], 72, 1.0, 0.25, 127);
}

TEST(MidiFile, SmpteDivision) {
  // 25 frames per second, 40 ticks per frame: 1000 ticks per second.
  const Bytes track = Chunk("MTrk", Join({{0x87, 0x68, 0x90, 60, 64}, {0x83, 0x74, 0x80, 60, 0}, EndOfTrack}));
  // The high byte E7 is -25 as a signed byte and the low byte 28 is 40. The delta 87 68 is 7 * 128
  // + 104 = 1000 ticks, or 1 s, and 83 74 is 500 ticks, or 0.5 s.
  const host::TMidiFile midi = Read(Join({Header(0, 1, 0xE728), track}));
  ASSERT_EQ(midi.Notes.size(), 1u);
  ExpectNote(midi.Notes[0], 60, 1.0, 0.5, 64);
}

TEST(MidiFile, EveryCutInsideAChunkIsRejected) {
  const size_t headerEnd = 14;
  for (size_t n = 0; n < Format0.size(); ++n) {
    host::TMidiFile midi;
    std::string error;
    const bool read = host::ReadMidiFile(Format0.data(), n, midi, error);
    // A cut at 14 leaves a complete header chunk, which is accepted even though the track it
    // announces is absent. Every other shorter length, 0 included, ends inside a chunk.
    EXPECT_EQ(read, n == headerEnd) << "cut at " << n << ": " << error;
  }
}

TEST(MidiFile, MalformedFilesSayWhy) {
  struct Case {
    Bytes File;
    const char* Reason;
  };
  // Each file is meant to fail for one reason: a tempo event of 2 bytes instead of 3, a data byte
  // 0x80 with its top bit set, or a text event that claims 5 bytes and holds one.
  const Case cases[] = {
      {Chunk("RIFF", {0, 0, 0, 0, 0, 0}), "MThd"},
      {Join({Header(3, 1, 480)}), "format 3"},
      {Join({Header(0, 1, 0)}), "zero ticks"},
      {Join({Header(0, 1, 480), Chunk("MTrk", {0x00, 60, 100})}), "without a status"},
      {Join({Header(0, 1, 480), Chunk("MTrk", {0x00, 0xFF, 0x51, 0x02, 1, 2})}), "tempo"},
      {Join({Header(0, 1, 480), Chunk("MTrk", {0x00, 0xF2, 1, 2})}), "system message"},
      {Join({Header(0, 1, 480), Chunk("MTrk", {0x00, 0x90, 60, 0x80})}), "channel message"},
      {Join({Header(0, 1, 480), Chunk("MTrk", {0xFF, 0xFF, 0xFF, 0xFF, 0x7F})}), "cut short"},
      {Join({Header(0, 1, 480), Chunk("MTrk", {0x00, 0xFF, 0x01, 0x05, 'a'})}), "meta event"},
  };
  for (const Case& c : cases) {
    host::TMidiFile midi;
    std::string error;
    EXPECT_FALSE(host::ReadMidiFile(c.File.data(), c.File.size(), midi, error)) << c.Reason;
    // Only a fragment is looked for, so the rest of the message may be reworded.
    EXPECT_NE(error.find(c.Reason), std::string::npos) << error;
  }
}

}  // namespace
