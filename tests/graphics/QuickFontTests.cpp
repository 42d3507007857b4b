// Quick fonts: presets, names and files, the installed-font table, the parameter
// setters, measuring, and the module's start without the font library.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "TestFiles.h"
#include "graphics/FontTestUtil.h"
#include "os/Debug.h"
#include "os/MessageBox.h"

namespace {

using namespace graphics;
using font_testing::TStagedFonts;

// Tests of the preset table and the staged folders. They look up the same shared table, so a test
// that replaces a preset has to restart the fonts before it ends.
class QuickFontPresets : public TStagedFonts {};

TEST_F(QuickFontPresets, EveryPresetResolvesToAnExistingFileOfItsBranch) {
  struct TRow {
    const char* Name;
    float Height;
    const char* File;
  };
  // This machine has no Segoe UI: every preset takes its other branch.
  const TRow rows[] = {{"P_SmallBold", 9, "OpenSans-Regular.ttf"},
                       {"P_Small", 9, "OpenSans-Regular.ttf"},
                       {"P_Tiny", 7, "tahoma.ttf"},
                       {"P_Tiny2", 7, "tahoma.ttf"},
                       {"P_Normal", 11, "OpenSans-Regular.ttf"},
                       {"P_NormalLight", 11, "OpenSans-Regular.ttf"},
                       {"P_NormalBold", 11, "OpenSans-Regular.ttf"},
                       {"P_Large", 13, "OpenSans-Regular.ttf"},
                       {"P_LargeBold", 13, "OpenSans-Regular.ttf"},
                       {"P_TitleBar", 11, "OpenSans-Regular.ttf"},
                       {"P_LargeTitleBar", 13, "OpenSans-Regular.ttf"},
                       {"P_DigitWheel", 18, "OpenSans-CondLight.ttf"},
                       {"P_Monospaced", 11, "lucon.ttf"},
                       {"P_LmfGlyphs", 16, "LmfGlyphsEx.lmffont"},
                       {"P_WebSymbols", 16, "WebSymbols-Regular.otf"}};
  // The table below is complete only while this count equals its number of rows: a preset added
  // without a row fails here, where the loop alone would pass it by.
  ASSERT_EQ(Presets().size(), 15u);
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TQuickFont* preset = FindPreset(row.Name);
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->Name, row.Name);
    EXPECT_EQ(preset->Height(), row.Height);
    EXPECT_EQ(vcl::ExtractFileName(preset->FileName), row.File);
    EXPECT_TRUE(vcl::FileExists(preset->FileName)) << preset->FileName;
    ASSERT_NE(preset->Object(), nullptr);
    // A non-null object proves little, as a font whose file is missing gets one too. FaceLoaded
    // tells whether the face came from the file (1) or is the fallback (0).
    EXPECT_EQ(preset->Object()->Entries->FaceLoaded(preset->Object()), 1);
  }
}

TEST_F(QuickFontPresets, TheStagedFoldersHoldTheWindowsFacesAndTheInstalledTable) {
  const String system = FontsFolders().front();
  // The first folder is the system one and ends in a slash, which is why file names are appended
  // to it directly here and in the tests below.
  EXPECT_EQ(system, SystemFontsFolder() + "/");
  for (const char* face : {"arial.ttf", "arialbd.ttf", "tahoma.ttf", "consola.ttf", "lucon.ttf", "cour.ttf"})
    EXPECT_TRUE(vcl::FileExists(system + face)) << face;
  EXPECT_FALSE(vcl::FileExists(system + "segoeui.ttf"));  // the presets take their other branch
  ASSERT_GT(InstalledFonts().size(), 3u);
  for (const TInstalledFont& record : InstalledFonts()) {
    EXPECT_FALSE(record.FaceName.empty());
    EXPECT_TRUE(vcl::FileExists(record.FileName)) << record.FileName;
  }
}

// Eight narrow letters and eight wide ones are equally long only if both have the same advance.
// The face names go through SetName, so this also shows that they resolve without an extension.
TEST_F(QuickFontPresets, TheMonospacedFacesGiveEveryCharacterOneAdvance) {
  for (const char* face : {"lucon", "consola", "cour", "P_Monospaced"}) {
    SCOPED_TRACE(face);
    TQuickFont font;
    font.SetName(face);
    double narrow = 0, wide = 0, height = 0;
    font.MeasureF("iiiiiiii", 0, false, narrow, height);
    font.MeasureF("WWWWWWWW", 0, false, wide, height);
    // Needed beside the comparison: without the font library a text measures 0 wide, and two zeros
    // would pass as equal.
    EXPECT_GT(narrow, 0);
    EXPECT_DOUBLE_EQ(narrow, wide);
  }
}

TEST_F(QuickFontPresets, CopiesTakeTheirSourceAndTheirOwnChanges) {
  const TQuickFont* normal = FindPreset("P_Normal");
  const TQuickFont* large = FindPreset("P_Large");
  const TQuickFont* light = FindPreset("P_NormalLight");
  const TQuickFont* glyphs = FindPreset("P_LmfGlyphs");
  ASSERT_TRUE(normal && large && light && glyphs);
  // P_Large differs from P_Normal in height (13 against 11) but shares its file, aspect and
  // weight, so a change to the source preset has to carry over to the copy.
  EXPECT_EQ(large->FileName, normal->FileName);
  EXPECT_EQ(large->Params.Aspect, normal->Params.Aspect);
  EXPECT_EQ(large->Params.Weight, normal->Params.Weight);
  EXPECT_FLOAT_EQ(normal->Params.Weight, -0.075f);
  EXPECT_FLOAT_EQ(light->Params.Weight, -0.2f);
  // Compared with the stored weight and not with the literal -0.2: the weight is a float, and
  // widened to double it is about -0.200000003, which is too far from -0.2 for a double
  // comparison.
  EXPECT_DOUBLE_EQ(light->XSpacing, light->Params.Weight);
  // Tests the one bit through a mask, so the other flags of the preset may change without failing
  // this.
  EXPECT_EQ(glyphs->Params.FontFlags & 0x20, 0x20u);
  EXPECT_EQ(glyphs->Params.Filter, QFF_Sharper);
  EXPECT_EQ(glyphs->Params.Hinting, QFH_Internal);
}

TEST_F(QuickFontPresets, NamingAPresetInAnyCaseCopiesItWithItsStoredName) {
  for (const char* spelling : {"p_normal", "P_NORMAL", "P_Normal", "p_NoRmAl"}) {
    SCOPED_TRACE(spelling);
    TQuickFont font;
    int changes = 0;
    // Attached before SetName, so that the events of the naming itself are counted.
    font.OnChange = [&](vcl::TObject*) { ++changes; };
    font.SetName(spelling);
    const TQuickFont* preset = FindPreset("P_Normal");
    EXPECT_EQ(font.Name, "P_Normal");
    EXPECT_EQ(font.FileName, preset->FileName);
    // Compares the parameters as raw bytes, so a field added to the block later is covered without
    // a new line here. That works as long as the block holds plain values.
    EXPECT_EQ(0, std::memcmp(&font.Params, &preset->Params, sizeof font.Params));
    // Taking over name, file and parameters is one change to the listener, not one for every
    // field.
    EXPECT_EQ(changes, 1);
    // The height came with the preset's name, so it need not be stored. Names of faces and files
    // give the opposite answer in SetNameResolvesFacesFilesAndFolders.
    EXPECT_FALSE(font.IsHeightStored());
  }
}

TEST_F(QuickFontPresets, RegisteringAPresetOfTheSameNameReplacesIt) {
  auto* replacement = new TQuickFont;
  // Spelled in another case than the registered P_Tiny2: the match ignores case, so this takes the
  // old entry's place and the count stays at 15 instead of growing to 16.
  replacement->Name = "p_tiny2";
  replacement->SetHeight(30);
  // The table holds this very object, as the lookup below returns the same pointer. The test does
  // not delete it and does not touch it again after the restart.
  RegisterPreset(replacement);
  EXPECT_EQ(FindPreset("P_Tiny2"), replacement);
  EXPECT_EQ(Presets().size(), 15u);
  font_testing::RestartFonts();  // the real one back
  EXPECT_EQ(FindPreset("P_Tiny2")->Height(), 7);
}

TEST(QuickFontSize, PointsBecomeClampedPixelHeights) {
  struct TCase {
    double Size;
    float Height;
  };
  // Pixels are points times 4/3, without the sign, kept within 1 to 1000. So 12 gives 16, -3 gives
  // 4, 7.5 gives 10, 0 is raised to 1, and 900 would be 1200 but stops at 1000.
  for (const TCase& c : {TCase{12, 16}, TCase{-3, 4}, TCase{0, 1}, TCase{900, 1000}, TCase{7.5, 10}}) {
    TQuickFont font;
    font.SetSize(c.Size);
    EXPECT_FLOAT_EQ(font.Height(), c.Height) << c.Size;
  }
  TQuickFont font;
  // A negative height loses its sign as a negative size does, and Size() converts back by 3/4: 24
  // pixels are 18 points.
  font.SetHeight(-24);
  EXPECT_FLOAT_EQ(font.Height(), 24);
  EXPECT_DOUBLE_EQ(font.Size(), 18);
  // The weight aspect is treated differently from the height: a negative value becomes 0, not its
  // magnitude.
  font.SetWeightAspect(-1);
  EXPECT_EQ(font.Params.WeightAspect, 0);
}

TEST(QuickFontReset, GivesTheDefaultDescription) {
  TQuickFont font;
  // Moves two values off their defaults first. On a fresh font the checks below would hold even if
  // Reset did nothing to them.
  font.SetWeight(2);
  font.SetColor(0x123456);
  font.Reset();
  EXPECT_EQ(font.Name, "arial");
  EXPECT_EQ(font.FileName, FontsFolders()[0] + "arial.ttf");
  EXPECT_EQ(font.Height(), 16);
  EXPECT_EQ(font.Params.Weight, 0);
  EXPECT_EQ(font.Params.Filter, QFF_Default);
  EXPECT_EQ(font.Params.Hinting, QFH_Default);
  EXPECT_EQ(font.YSpacing, 1);
  EXPECT_EQ(font.MaxXSpacing, 8);
  EXPECT_EQ(font.Color, -1);
  // Pins the layout of the parameter block, which is also compared byte by byte above. Adding or
  // widening a field shows up here.
  EXPECT_EQ(sizeof(TQuickFontParams), 36u);
}

// Tests of the library object behind a font: when Object() hands out the same one or a new one,
// what it measures, and what happens when its file is unusable.
class QuickFontObjects : public TStagedFonts {};

TEST_F(QuickFontObjects, AColourChangeKeepsTheObjectAndAParameterChangeReplacesIt) {
  TQuickFont font;
  font.SetName("P_Normal");
  int changes = 0;
  font.OnChange = [&](vcl::TObject*) { ++changes; };
  // Object() has to be called before the colour changes: it brings the font up to date, so Dirty
  // is false afterwards unless a setter sets it again.
  fontlib::TFontObject* first = font.Object();
  ASSERT_NE(first, nullptr);
  first->Entries->AddRef(first);  // kept, so a new object cannot take its address
  font.SetColor(0x00FF00);
  EXPECT_EQ(changes, 1);
  // Colour is not part of what the object is made from, so the listener hears of the change but
  // the object stays valid.
  EXPECT_FALSE(font.Dirty);
  EXPECT_EQ(font.Object(), first);
  font.SetColor(0x00FF00);
  EXPECT_EQ(changes, 1);  // unchanged: no event
  font.SetWeight(0.4f);
  EXPECT_EQ(changes, 2);
  // Read before the next Object() call. The setter just marks the font, and the new object is
  // fetched when somebody asks for it.
  EXPECT_TRUE(font.Dirty);
  EXPECT_NE(font.Object(), first);
  font.SetWeight(0.4f);
  EXPECT_EQ(changes, 2);
  // Balances the AddRef above. Without it the object would keep a reference that nobody gives
  // back.
  first->Entries->Release(first);
}

TEST_F(QuickFontObjects, EqualDescriptionsShareOneCachedObject) {
  TQuickFont a, b;
  a.SetName("P_Small");
  b.Assign(&a);
  EXPECT_EQ(a.Object(), b.Object());
  // Taken after both fonts have their object, so the difference below comes from the new height
  // alone.
  const int32_t cached = FontLibrary().GetStats();
  b.SetHeight(31);
  // The call is needed for its effect: SetHeight by itself fetches nothing, so the count would not
  // move. No other test here uses 31 pixels, so the description is not in the cache yet.
  b.Object();
  EXPECT_EQ(FontLibrary().GetStats(), cached + 1);
}

TEST_F(QuickFontObjects, MeasuringWithoutReportBitsMeasuresTheLineBox) {
  TQuickFont font;
  font.SetName("P_Normal");
  double w0 = 0, h0 = 0, w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  font.MeasureF("Oscillator", 0, false, w0, h0);
  font.MeasureF("Oscillator", QTF_MeasureBox, false, w1, h1);
  // Measuring from the top reports the ink of the line, so its height is the one that may differ
  // from the line height. The default and the box mode agree in both directions.
  font.MeasureF("Oscillator", QTF_MeasureFromTop, false, w2, h2);
  EXPECT_GT(w0, 30);
  EXPECT_DOUBLE_EQ(w0, w1);
  EXPECT_DOUBLE_EQ(h0, h1);
  EXPECT_DOUBLE_EQ(h0, font.LineHeight());
  EXPECT_LT(h2, h1);  // the ink of one line is lower than its line box
  // Alignment and wrapping do not apply to measuring.
  double wCentre = 0, hCentre = 0;
  font.MeasureF("Oscillator", 0x802 | 0x18, false, wCentre, hCentre);
  EXPECT_DOUBLE_EQ(wCentre, w0);
  int32_t w = 0, h = 0;
  font.Measure("Oscillator", 0, w, h);
  // The whole-pixel width is rounded up so that the text fits. The 1e-9 keeps an edge a rounding
  // error above a whole number from costing a pixel more. The height is rounded to the nearest
  // pixel instead.
  EXPECT_EQ(w, static_cast<int32_t>(std::ceil(w0 - 1e-9)));
  EXPECT_EQ(h, static_cast<int32_t>(std::nearbyint(h0)));
}

TEST_F(QuickFontObjects, MeasuredWidthsAreTheCeilingOfTheMeasuredRightEdge) {
  struct TCase {
    const char* Text;
    double XSpacing;
    double Right;  // glyphs advance 16 pixels each
    int32_t Width;
  };
  // The right edge is 16 for every glyph plus the spacing between neighbours, with none after the
  // last. "abc" at 0.125 gives 48 + 2 * 0.125 = 48.25, so the width is 49; "ab" at -2.5 gives 32 -
  // 2.5 = 29.5, so 30. The spacings are exact binary fractions, which lets the edge be compared as
  // a double.
  const TCase cases[] = {{"a", 0, 16, 16},       {"ab", -1, 31, 31},      {"abc", -0.5, 47, 47},    {"ab", -3, 29, 29},
                         {"ab", -2.5, 29.5, 30}, {"ab", 0.25, 32.25, 33}, {"abc", 0.125, 48.25, 49}};
  TQuickFont font;
  font.SetName("P_LmfGlyphs");
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Text) + " " + std::to_string(c.XSpacing));
    font.SetXSpacing(c.XSpacing);
    double right = 0, height = 0;
    font.MeasureF(c.Text, 0, false, right, height);
    // The exact edge comes first: a wrong one would make the rounded width below meaningless.
    ASSERT_DOUBLE_EQ(right, c.Right);
    int32_t w = 0, h = 0;
    font.Measure(c.Text, 0, w, h);
    EXPECT_EQ(w, c.Width);
    EXPECT_EQ(h, 16);
  }
}

TEST_F(QuickFontObjects, OddSizeIsAnOddOffsetFromTheLineHeight) {
  TQuickFont font;
  font.SetName("P_Normal");
  const int32_t line = static_cast<int32_t>(std::nearbyint(font.LineHeight()));
  // OddSize starts from 2.5 line heights times the factor and moves by at most one pixel until its
  // distance from the line height is odd. With a line of 16 and a factor of 1 that is 40, whose
  // distance of 24 is even, so 39 or 41 is expected.
  for (double factor : {0.25, 0.5, 1.0, 1.7}) {
    const int32_t size = font.OddSize(factor);
    // Compared with 0 and not with 1, because small factors give sizes below the line height and
    // the remainder of a negative odd number is -1.
    EXPECT_NE((size - line) % 2, 0) << factor;
    EXPECT_LE(std::abs(size - static_cast<int32_t>(std::nearbyint(font.LineHeight() * 2.5 * factor))), 1);
  }
}

TEST_F(QuickFontObjects, AMissingFontFileStillMeasuresAndSaysSoOnce) {
  // Has to exist before the object is fetched, or the message about the missing file would escape
  // the count.
  os::TDebugCapture debug;
  TQuickFont font;
  font.FileName = "/nonexistent/NoSuchFace.ttf";
  // FileName is a plain field, so writing it tells the font nothing. Changed() does what a setter
  // would do at its end.
  font.Changed();
  fontlib::TFontObject* object = font.Object();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->Entries->FaceLoaded(object), 0);
  double w = 0, h = 0;
  font.MeasureF("Fallback", 0, false, w, h);
  EXPECT_GT(w, 10);
  EXPECT_GT(h, 10);
  // Another height is another description and therefore another object on the same missing file.
  // The message must still not come a second time.
  font.SetHeight(40);
  font.MeasureF("Fallback", 0, false, w, h);
  const auto messages = debug.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("NoSuchFace.ttf"), std::string::npos);
}

// Font files come from folders a user controls. A FIFO or a file that is no font gives
// the fallback face and says why; a font whose outlines are damaged loads, draws what it
// can and says that its file is damaged.
TEST_F(QuickFontObjects, FontFilesThatAreNoGoodFontsSayWhy) {
  testing_files::TTempFolder folder;
  const std::string fifo = folder.Path() + "/pipe.ttf";
  // A pipe without a writer blocks whoever opens it for reading in the usual way, so a loader that
  // opened it before looking at its type would hang here.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::ifstream in(ResolveFontFile("arial.ttf"), std::ios::binary);
  std::string damaged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A TrueType file starts with a 12-byte header, followed by table records of 16 bytes. Anything
  // shorter has no record to search.
  ASSERT_GT(damaged.size(), 12u);
  // Every outline in the glyph table claims more contours than the table holds.
  const auto word = [&](size_t At) {
    uint32_t v = 0;
    // Numbers in the file are big-endian, highest byte first. The cast to uint8_t stops bytes from
    // 0x80 up from being sign-extended and spilling ones over the higher bytes.
    for (size_t b = 0; b < 4; ++b) v = v << 8 | static_cast<uint8_t>(damaged[At + b]);
    return v;
  };
  bool found = false;
  for (size_t entry = 12; entry + 16 <= damaged.size() && !found; entry += 16) {
    if (damaged.compare(entry, 4, "glyf") != 0) continue;
    // A record holds tag, checksum, offset and length, four bytes each, so the offset is at 8 and
    // the length at 12.
    const size_t offset = word(entry + 8), length = word(entry + 4 + 8);
    ASSERT_LE(offset + length, damaged.size());
    // The contour count of a glyph is a signed 16-bit number. Two bytes of 0x7F make it 32639,
    // which stays positive; a negative count would mean a composite glyph. The directory is left
    // alone, so the face still loads.
    std::fill_n(damaged.begin() + static_cast<ptrdiff_t>(offset), length, '\x7F');
    found = true;
  }
  ASSERT_TRUE(found) << "the face has outlines of TrueType";
  struct TCase {
    const char* Name;
    std::string File;
    const char* Says;
    int32_t Loaded;
  };
  const TCase cases[] = {
      {"a FIFO", fifo, "(not a regular file)", 0},
      {"a text", folder.Write("text.ttf", "no font at all"), "(not a font)", 0},
      {"damaged outlines", folder.Write("damaged.ttf", damaged), "is damaged", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // One capture for each case, so the message count starts at zero every time.
    os::TDebugCapture debug;
    TQuickFont font;
    font.FileName = c.File;
    font.Changed();
    fontlib::TFontObject* object = font.Object();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->Entries->FaceLoaded(object), c.Loaded);
    TDIB surface(120, 40, 32, true);
    vcl::TRect box{0, 0, 120, 40};
    // Damaged outlines do not stop the face from loading, so the glyphs have to be drawn for the
    // damage to matter. Four letters are drawn, and there must still be one message for loading
    // and drawing together.
    DrawTextRect(&surface, &font, "abcd", 256, 0xFFFFFF, 0, box);
    const auto messages = debug.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(c.File), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find(c.Says), std::string::npos) << messages[0];
  }
}

// Stages a registry of its own for the whole suite. The tests share its records, so the expected
// results depend on the entries below and on their order.
class QuickFontNames : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Faces installed only in some styles, besides the staged table.
    Folder = new testing_files::TTempFolder;
    const std::string file = Folder->Write("fonts.reg", R"reg(Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\Fonts]
"Slanted Bold (TrueType)"="/fonts/slanted-b.ttf"
"Slanted Italic (TrueType)"="/fonts/slanted-i.ttf"
"Slanted Bold Italic (TrueType)"="/fonts/slanted-bi.ttf"
"Plain Bold Italic (OpenType)"="/fonts/plain-bi.otf"
"Plain (TrueType)"="/fonts/plain.ttf"
"Pair & Pair Bold (TrueType)"="/fonts/pair.ttc"
"Bitmap (TrueType)"="/fonts/bitmap.fon"
"Unmarked"="/fonts/unmarked.ttf"
)reg");
    font_testing::UseStagedRegistry(file);
  }
  static void TearDownTestSuite() {
    // The default registry comes back first, while the staged file still exists; the folder that
    // holds the file goes after it.
    font_testing::UseDefaultRegistry();
    delete Folder;
  }
  static testing_files::TTempFolder* Folder;
};
testing_files::TTempFolder* QuickFontNames::Folder = nullptr;

TEST_F(QuickFontNames, RegistryValuesBecomeFaceRecords) {
  struct TCase {
    const char* Name;
    const char* Data;
    std::vector<std::pair<std::string, int>> Records;
  };
  // The mark in brackets is dropped, " & " separates several faces of one file, and style words
  // are taken off the end of a name in whatever order they stand. An entry needs both the mark and
  // a fitting extension: "serif.fon" fails by its extension, "Serif" by its missing mark. The
  // extension may be in capitals.
  const TCase cases[] = {
      {"Pair & Pair Bold (TrueType)", "pair.ttc", {{"Pair", 0}, {"Pair", fsBold}}},
      {"Arial Bold Italic (TrueType)", "ARIALBI.TTF", {{"Arial", fsBold | fsItalic}}},
      {"Old Strikeout Underline (OpenType)", "old.otf", {{"Old", fsUnderline | fsStrikeout}}},
      {"Serif (TrueType)", "serif.fon", {}},
      {"Serif", "serif.ttf", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto records = ParseInstalledFont(c.Name, c.Data);
    // Has to stop the test on a mismatch, because the loop indexes both lists by the same counter.
    ASSERT_EQ(records.size(), c.Records.size());
    for (size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].FaceName, c.Records[i].first);
      EXPECT_EQ(records[i].Style, c.Records[i].second);
      // The file name is passed on as it was registered, with no folder put before it.
      EXPECT_EQ(records[i].FileName, c.Data);
    }
  }
}

TEST_F(QuickFontNames, FindFontFilePrefersExactThenRegularThenNearest) {
  struct TCase {
    const char* Face;
    uint8_t Style;
    int32_t Result;
    const char* File;
  };
  // The result is 1 for the exact style, 2 for a substitute and 0 for an unknown face. For "Plain"
  // in italic the regular and the bold italic record both differ by one bit, and the regular one
  // wins although the staged file lists it second. "Bitmap" has no record because of its
  // extension.
  const TCase cases[] = {
      {"Slanted", fsBold, 1, "/fonts/slanted-b.ttf"},
      {"Slanted", 0, 2, "/fonts/slanted-b.ttf"},   // nearest: one bit away, the first such
      {"Plain", fsItalic, 2, "/fonts/plain.ttf"},  // no record with one bit: the regular one
      {"Plain", fsBold | fsItalic, 1, "/fonts/plain-bi.otf"},
      {"Pair", fsBold, 1, "/fonts/pair.ttc"},
      {"Bitmap", 0, 0, ""},
      {"plain", 0, 0, ""},  // face names compare exactly
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Face) + " " + std::to_string(c.Style));
    String file;
    EXPECT_EQ(FindFontFile(c.Face, c.Style, file), c.Result);
    if (c.Result) {
      EXPECT_EQ(file, c.File);
    }
  }
}

TEST_F(QuickFontNames, SetNameResolvesFacesFilesAndFolders) {
  struct TCase {
    const char* Name;
    std::string File;
  };
  // Front and back stand for all the folders because there are exactly two, which is asserted
  // before the loop.
  const std::string system = FontsFolders().front(), artwork = FontsFolders().back();
  const TCase cases[] = {
      {"Slanted", system + "slanted-b.ttf"},                       // installed face, nearest style, file gone
      {"OpenSans-CondLight", artwork + "OpenSans-CondLight.ttf"},  // found in the last folder
      {"tahoma", system + "tahoma.ttf"},                           // the system folder first
      {"LmfCursors.lmffont", artwork + "LmfCursors.lmffont"},
      {"NoSuchFace", system + "NoSuchFace.ttf"},  // the last tried path stays
      {"/some/where/face", system + "face.ttf"},  // a missing path is searched for by its name
      {"/gone/LmfCursors.lmffont", artwork + "LmfCursors.lmffont"},
  };
  const std::string existing = artwork + "OpenSans-CondLight.ttf";
  ASSERT_EQ(FontsFolders().size(), 2u);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TQuickFont font;
    font.SetName(c.Name);
    EXPECT_EQ(font.Name, c.Name);
    EXPECT_EQ(font.FileName, c.File);
    // None of these names is a preset, so no height came with the name and the font's own has to
    // be stored.
    EXPECT_TRUE(font.IsHeightStored());
  }
  TQuickFont font;
  font.SetName(existing);
  EXPECT_EQ(font.FileName, existing) << "a path to a file is kept";
  // Found with the staged fonts key: what fontconfig lists.
  String file;
  // Any result but 0 will do: which styles of the family are installed varies between machines, so
  // a substitute is as good as an exact match.
  EXPECT_NE(FindFontFile("Open Sans", 0, file), 0);
  EXPECT_TRUE(vcl::FileExists(file)) << file;
}

// A job needs a function to call. This one does no work, since the test just asks whether the job
// is valid.
void QF_CALL Nothing(fontlib::TBankJobEntry*) {}

TEST(QuickFontLibrary, AMissingLibraryShowsTheBoxAndStartUpGoesOn) {
  // The library is already loaded when the tests run, so it is shut down first; the start below
  // then really has to look for the missing one.
  graphics::EndQuickFonts();
  {
    // Caught from before the start, so the box is recorded. The block ends this capture, the font
    // and the job before the real library comes back.
    os::TMessageBoxCapture boxes;
    graphics::StartQuickFontsWith("NoSuchFontLibrary.dll");
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Text, "VedodArevIzori DLL not found!");
    EXPECT_EQ(shown[0].Caption, "Failed to load VedodArevIzori");
    EXPECT_EQ(shown[0].Type, os::MB_OK);
    EXPECT_EQ(FontLibrary().Handle, nullptr);
    EXPECT_EQ(FontLibrary().AcquireFont, nullptr);
    // Presets are descriptions and do not need the library: all of them are there and can be
    // named, though they cannot be drawn.
    EXPECT_EQ(Presets().size(), 15u);
    TQuickFont font;
    font.SetName("P_Normal");
    // Starts at 1 so that the 0 below proves MeasureF wrote a result, and did not just return
    // early and leave the variable alone.
    double w = 1, h = 1;
    font.MeasureF("text", 0, false, w, h);
    EXPECT_EQ(w, 0);
    TQuickBankJob job(Nothing, nullptr);
    EXPECT_FALSE(job.Valid());
  }
  os::TMessageBoxCapture none;
  // Brings the real library back for whatever runs next, and shows that a failed start does not
  // prevent a later good one.
  font_testing::RestartFonts();
  EXPECT_TRUE(none.Boxes().empty());
  ASSERT_NE(FontLibrary().Handle, nullptr);
  EXPECT_NE(FontLibrary().AcquireSharedThreadBank, nullptr);
  EXPECT_NE(FontLibrary().AcquireSharedAnimTimer, nullptr);
}

}  // namespace
