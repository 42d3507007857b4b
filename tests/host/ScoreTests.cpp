// The texts the command line takes for notes, settings and automation.
#include <gtest/gtest.h>

#include "host/lib/PluginState.h"
#include "host/lib/Score.h"

namespace {

TEST(Score, KeysByNameAndNumber) {
  struct Case {
    const char* Text;
    int32_t Key;  // −1: rejected
  };
  // Octave n starts at 12 * (n + 1), so F#3 is 48 + 6 = 54. In "bb2" the first b is the note and
  // the second the flat. Cb-1 comes to -1 and G#9 to 128, both just outside 0 to 127.
  const Case cases[] = {{"C4", 60}, {"c5", 72},  {"A4", 69},   {"F#3", 54}, {"Bb2", 46}, {"bb2", 46},
                        {"C-1", 0}, {"G9", 127}, {"Cb-1", -1}, {"G#9", -1}, {"60", 60},  {"128", -1},
                        {"H4", -1}, {"C", -1},   {"", -1},     {"C4x", -1}, {" E4 ", 64}};
  for (const Case& c : cases) {
    int32_t key = -1;
    EXPECT_EQ(host::ParseKey(c.Text, key), c.Key >= 0) << c.Text;
    if (c.Key >= 0) {
      EXPECT_EQ(key, c.Key) << c.Text;
    }
  }
  EXPECT_EQ(host::KeyName(61), "C#4");
  EXPECT_EQ(host::KeyName(0), "C-1");
  // Key -1 is the last semitone of the octave below C-1, so the division has to round down, not
  // towards zero.
  EXPECT_EQ(host::KeyName(-1), "B-2") << "below key 0 the names go on, without reading outside the table";
  // The reference C5 is key 72, and (69 - 72) * 100 is -300.
  EXPECT_EQ(host::KeyToCents(69), -300.0f) << "A4 is three semitones below the reference C5";
}

TEST(Score, Notes) {
  host::TNote note;
  std::string error;
  ASSERT_TRUE(host::ParseNote("A4:1.5:0.25:90", note, error)) << error;
  EXPECT_EQ(note.Key, 69);
  EXPECT_EQ(note.Start, 1.5);
  EXPECT_EQ(note.Length, 0.25);
  EXPECT_EQ(note.Velocity, 90);
  ASSERT_TRUE(host::ParseNote("60:0:1", note, error));
  // The note still held 90 from the parse before, so a missing velocity has to be set to 100, not
  // left alone.
  EXPECT_EQ(note.Velocity, 100);
  // Velocity 0 is refused although a MIDI note-on may carry it. Times must be finite and at most
  // 3600 seconds, for the length as well as the start.
  for (const char* bad : {"C4", "C4:0", "C4:0:1:100:5", "C4:-1:1", "C4:0:x", "X4:0:1", "C4:0:1:0", "C4:0:1:128",
                          "C4:nan:1", "C4:1e300:1", "C4:0:3600.5"}) {
    EXPECT_FALSE(host::ParseNote(bad, note, error)) << bad;
    EXPECT_NE(error.find(bad), std::string::npos) << "the error names the text: " << error;
  }
}

TEST(Score, SettingsAndAutomation) {
  std::string name, error;
  int32_t value = 0;
  ASSERT_TRUE(host::ParseSetting("Osc 2 mix level=96", name, value, error));
  EXPECT_EQ(name, "Osc 2 mix level");
  EXPECT_EQ(value, 96);
  // Spaces around the name and the value are dropped, while those within the name stay.
  ASSERT_TRUE(host::ParseSetting(" Osc 1 coarse pitch = -12 ", name, value, error));
  EXPECT_EQ(name, "Osc 1 coarse pitch");
  EXPECT_EQ(value, -12);
  for (const char* bad : {"Osc 2 mix level", "=5", "Osc 2 mix level=", "Osc 2 mix level=1.5"})
    EXPECT_FALSE(host::ParseSetting(bad, name, value, error)) << bad;

  host::TAutomation automation;
  // The colon ends the time, and the rest is read as a setting.
  ASSERT_TRUE(host::ParseAutomation("2.5:Osc 3 mix level=128", automation, error));
  EXPECT_EQ(automation.Time, 2.5);
  EXPECT_EQ(automation.Name, "Osc 3 mix level");
  EXPECT_EQ(automation.Value, 128);
  host::TNote late;
  // A length of 0 is accepted here too.
  ASSERT_TRUE(host::ParseNote("C4:3600:0", late, error)) << "an hour is the latest start";
  for (const char* bad : {"Osc 3 mix level=1", "x:Osc=1", "1:Osc", "1e300:Osc 3 mix level=1"})
    EXPECT_FALSE(host::ParseAutomation(bad, automation, error)) << bad;
}

TEST(Score, HintCodesAreStrippedForNames) {
  EXPECT_EQ(host::StripHintCodes("^b^aOsc 1 panning"), "Osc 1 panning");
  // A code with an argument runs to its closing caret, and all of it goes. A lone caret starts no
  // complete code and stays.
  EXPECT_EQ(host::StripHintCodes("^_arg^Name"), "Name");
  EXPECT_EQ(host::StripHintCodes("^"), "^");
  // Case is ignored but the whole name has to match, so a mere beginning gives -1. The result
  // counts from 0.
  EXPECT_EQ(host::FindParam({"Osc 1 panning", "Osc 2 mix level"}, "osc 2 MIX level"), 1);
  EXPECT_EQ(host::FindParam({"Osc 1 panning"}, "Osc 1 pan"), -1);
}

}  // namespace
