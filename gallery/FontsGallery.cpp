// Contact sheet of the fonts: every preset with its measured box, every filter and
// hinting value, every glyph of both glyph fonts; and the measured sizes as text.
//   gallery_fonts OUTPUT_FOLDER   writes fonts.png and fonts.txt there
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/QuickFont.h"
#include "os/Module.h"
#include "plugin/Modules.h"
#include "tools/StagedStart.h"

namespace {

using namespace graphics;

constexpr uint32_t Background = 0x006E685D;  // the editor's form colour (VCL colour)
constexpr uint32_t Band = 0x003E382D;
constexpr uint32_t Light = 0x00E6E2DA;
constexpr uint32_t Caption = 0x009E988D;
constexpr int SheetWidth = 980;

// Swaps the red and blue bytes and sets full opacity, because FillRect and FrameRect are given
// ARGB pixels while the constants and DrawText use VCL order, with red in the low byte. Background
// 0x006E685D becomes 0xFF5D686E.
uint32_t Pixel(uint32_t Color) {
  return 0xFF000000u | ((Color & 0xFF) << 16) | (Color & 0xFF00) | ((Color >> 16) & 0xFF);
}

// The page being built. Each section draws at Y and moves it down, so the order of the calls is
// the order on the page.
struct TSheet {
  TDIB Surface{SheetWidth, 2200, 32, true};
  // Top of the next free row, in pixels. Sample and Caption leave it alone; their callers advance
  // it once the row's height is known.
  int Y = 0;
  TQuickFont Label;
  std::ofstream Sizes;

  TSheet(const std::string& Folder) : Sizes(Folder + "/fonts.txt") {
    Surface.FillRect(Surface.ImageRect(), Pixel(Background), 256);
    Label.SetName("P_Small");
  }
  // Takes 44 pixels in all: a gap of 14, the band of 22 and 8 below it. On a new sheet the band
  // covers 14 to 36 and the content starts at 44.
  void Heading(const char* Title) {
    Y += 14;
    Surface.FillRect({0, Y, SheetWidth, Y + 22}, Pixel(Band), 256);
    TQuickFont font;
    font.SetName("P_NormalBold");
    TTextBox box{12, static_cast<double>(Y), SheetWidth, static_cast<double>(Y + 22)};
    DrawText(&Surface, &font, Title, 256, Light, 0x8000 | 0x18, box);
    Y += 30;
  }
  // Text at (X, Y) with its measured line box framed; returns the box.
  TTextBox Sample(TQuickFont& Font, const String& Sample, double X, double Top, uint32_t Color,
                  uint32_t Flags = 0x8000) {
    // Serves as the limits going in and holds the measured line box afterwards, which callers use
    // to place the next row.
    TTextBox box{X, Top, SheetWidth - 8.0, Top + 200};
    DrawText(&Surface, &Font, Sample, 256, Color, Flags | QTF_MeasureBox | QTF_MeasureOnly, box);
    // Rounds outwards and adds one pixel, so the frame stays clear of a fractional box: a Left of
    // 170.0 gives 169, a Bottom of 33.2 gives 35.
    const vcl::TRect frame{
        static_cast<int32_t>(std::floor(box.Left)) - 1, static_cast<int32_t>(std::floor(box.Top)) - 1,
        static_cast<int32_t>(std::ceil(box.Right)) + 1, static_cast<int32_t>(std::ceil(box.Bottom)) + 1};
    Surface.FrameRect(frame, Pixel(0x00A09A8F), 72, 1);
    // The measuring call has changed box, so the drawing call gets the original limits again. It
    // comes after FrameRect to keep the text on top of the frame.
    TTextBox draw{X, Top, SheetWidth - 8.0, Top + 200};
    DrawText(&Surface, &Font, Sample, 256, Color, Flags, draw);
    return box;
  }
  void Caption(const String& Text, double X, double Top) {
    TTextBox box{X, Top, X + 400, Top + 20};
    // The qualifier is needed: inside the class the plain name Caption means this method, not the
    // colour constant.
    DrawText(&Surface, &Label, Text, 256, ::Caption, 0x8000, box);
  }
};

const char* SampleFor(const String& Preset) {
  if (Preset == "P_LmfGlyphs") return "\uF063\uF064\uF065\uF410\uF0D0\uF0C2\uF44B \uF092\uF09F\uF014\uF0A0 abcdjl";
  if (Preset == "P_WebSymbols") return "Web symbols (no such file: fallback face)";
  if (Preset == "P_DigitWheel") return "-24 0 +12 100% 48";
  if (Preset == "P_Monospaced") return "0x006E685D  Osc 1 = 440.00 Hz";
  return "Osc 2 mix level: 75%  PHASE OFS  Ternion 0123456789";
}

void Presets(TSheet& Sheet) {
  Sheet.Heading("Presets: name, sample at its size, measured line box");
  // Qualified because the function being defined hides the name; unqualified, the lookup would
  // stop at this one, which takes a sheet.
  for (TQuickFont* preset : graphics::Presets()) {
    const String sample = SampleFor(preset->Name);
    Sheet.Caption(preset->Name + "  " + std::to_string(static_cast<int>(preset->Height())) + " px", 12, Sheet.Y);
    // A Color of -1 is not drawn as a colour; such a preset is shown in Light.
    const uint32_t color = preset->Color == -1 ? Light : static_cast<uint32_t>(preset->Color);
    const TTextBox box = Sheet.Sample(*preset, sample, 170, Sheet.Y, color);
    int32_t w = 0, h = 0;
    preset->Measure(sample, 0, w, h);
    Sheet.Sizes << preset->Name << '\t' << sample << '\t' << w << '\t' << h << '\n';
    // A row counts as at least 14 pixels high, which leaves room for its caption when the sample
    // is smaller. With Y at 44 and a box ending at 53.5, the bottom is taken as 58 and the next
    // row starts at 66.
    Sheet.Y = static_cast<int>(std::ceil(std::max(box.Bottom, Sheet.Y + 14.0))) + 8;
  }
  // The editor's own faces and sizes (labels, tabs, title).
  struct TEditor {
    const char* Name;
    const char* File;
    float Height, Weight, Italic;
    double XSpacing;
    uint32_t Color;
    const char* Text;
  };
  const TEditor editor[] = {{"label L1", "OpenSans-CondLight", 14, 0.5f, 0, 0.5, 0x008E887D, "COARSE  FINE  DETUNE"},
                            {"label L2", "OpenSans-CondLight", 12, 0.5f, 0, 0.5, 0x009E988D, "PHASE OFS  PHASE RAND"},
                            {"tab N1", "OpenSans-CondLight", 32, 0.2f, 0.5f, 0.2, 0x008E887D, "1 2 3"},
                            {"title T", "OpenSans-CondLight", 52, 0, 0, 0, 0x008E887D, "Ternion"}};
  for (const TEditor& e : editor) {
    // A new font for each entry, so no weight, slant or spacing carries over from the one before.
    TQuickFont font;
    font.SetName(e.File);
    font.SetHeight(e.Height), font.SetWeight(e.Weight), font.SetItalic(e.Italic), font.SetXSpacing(e.XSpacing);
    Sheet.Caption(String("editor ") + e.Name, 12, Sheet.Y);
    const TTextBox box = Sheet.Sample(font, e.Text, 170, Sheet.Y, e.Color);
    int32_t w = 0, h = 0;
    font.Measure(e.Text, 0, w, h);
    Sheet.Sizes << "editor " << e.Name << '\t' << e.Text << '\t' << w << '\t' << h << '\n';
    Sheet.Y = static_cast<int>(std::ceil(box.Bottom)) + 8;
  }
}

void Filters(TSheet& Sheet) {
  Sheet.Heading("Filter (rows) by hinting (columns): OpenSans-Regular 13 px");
  // The index into this list is cast to TQFFilter below, and the hinting index to TQFHinting. The
  // names are only captions, so both lists must follow the order of their enums.
  const char* filters[] = {"QFF_None", "QFF_Default",     "QFF_Sharper",      "QFF_Smoother", "QFF_Greyscale",
                           "QFF_Blur", "QFF_LightShadow", "QFF_StrongShadow", "QFF_Glow",     "QFF_OutGlow"};
  const char* hintings[] = {"QFH_None", "QFH_Default", "QFH_Light", "QFH_Internal", "QFH_LCD"};
  constexpr int column = 160, left = 130;
  for (int h = 0; h < 5; ++h) Sheet.Caption(hintings[h], left + h * column, Sheet.Y);
  Sheet.Y += 18;
  for (int f = 0; f < 10; ++f) {
    Sheet.Caption(filters[f], 12, Sheet.Y + 2);
    for (int h = 0; h < 5; ++h) {
      TQuickFont font;
      font.SetName("OpenSans-Regular");
      font.SetHeight(13);
      font.SetFilter(static_cast<TQFFilter>(f));
      font.SetHinting(static_cast<TQFHinting>(h));
      // Cells touch: column 0 spans 130 to 290 and column 4 spans 770 to 930, inside the sheet's
      // 980.
      TTextBox box{static_cast<double>(left + h * column), static_cast<double>(Sheet.Y), left + (h + 1.0) * column,
                   Sheet.Y + 20.0};
      DrawText(&Sheet.Surface, &font, "Osc 1 fine pitch", 256, Light, 0x8000, box);
    }
    Sheet.Y += 22;
  }
}

// Lists the character codes the font file maps to glyphs, in rising order. If FreeType can't start
// or the file can't be opened the list is empty, and Glyphs then draws just its heading.
std::vector<uint32_t> CodePoints(const String& File) {
  std::vector<uint32_t> codes;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0) return codes;
  if (FT_New_Face(library, File.c_str(), 0, &face) == 0) {
    FT_UInt index = 0;
    // The glyph index, not the code, ends the walk: FreeType sets it to 0 when no further
    // character is mapped.
    for (FT_ULong code = FT_Get_First_Char(face, &index); index != 0; code = FT_Get_Next_Char(face, code, &index))
      codes.push_back(static_cast<uint32_t>(code));
    FT_Done_Face(face);
  }
  // Also reached when the face did not open. An opened face has been released by now, as it must
  // be before its library.
  FT_Done_FreeType(library);
  return codes;
}

// Encodes one code point in one to three bytes, with six bits in each trailing byte. 0xF063 gives
// EF 81 A3.
String Utf8(uint32_t Code) {
  String text;
  if (Code < 0x80) {
    text += static_cast<char>(Code);
  } else if (Code < 0x800) {
    text += static_cast<char>(0xC0 | (Code >> 6)), text += static_cast<char>(0x80 | (Code & 0x3F));
  } else {
    text += static_cast<char>(0xE0 | (Code >> 12)), text += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (Code & 0x3F));
  }
  return text;
}

// A glyph with its ink centred in Cell (cursor glyphs lie around their origin, the hot spot).
void InkCentred(TDIB& Surface, TQuickFont& Font, const String& Text, TTextBox Cell) {
  // First pass: finds where the ink lands if the text is drawn in the unshifted cell. Cell itself
  // must stay as it was for the sums below.
  TTextBox ink = Cell;
  DrawText(&Surface, &Font, Text, 256, Light, QTF_MeasureFromTop | QTF_MeasureOnly, ink);
  // Half the difference of the edge sums is the distance between the two centres. For a cell from
  // 0 to 16 with ink from 3 to 9 it is (16 - 12) / 2 = 2, which moves the ink to 5 to 11. Rounding
  // keeps the shift to whole pixels.
  const double dx = std::round((Cell.Left + Cell.Right - ink.Left - ink.Right) / 2);
  const double dy = std::round((Cell.Top + Cell.Bottom - ink.Top - ink.Bottom) / 2);
  TTextBox box{Cell.Left + dx, Cell.Top + dy, Cell.Right + dx, Cell.Bottom + dy};
  DrawText(&Surface, &Font, Text, 256, Light, 0, box);
}

void Glyphs(TSheet& Sheet, const char* File) {
  Sheet.Heading((String("Glyphs of ") + File + " at 16 and 32 px").c_str());
  TQuickFont small, large;
  small.SetName(File);
  small.SetHeight(16), small.SetFontFlags(0x20), small.SetFilter(QFF_Sharper), small.SetHinting(QFH_Internal);
  // Copies the settings made so far, so the two samples differ in height alone; later changes to
  // small would not reach large.
  large.Assign(&small);
  large.SetHeight(32);
  constexpr int cell = 74;
  int x = 12;
  for (uint32_t code : CodePoints(small.FileName)) {
    // Wraps before a cell would cross the right edge. Cells start at 12 and step by 74, so the
    // thirteenth ends at 974 and the next begins a new row.
    if (x + cell > SheetWidth) x = 12, Sheet.Y += 70;
    char label[16];
    // Only codes below 0x80 also show the character itself. For the others the format has no %c,
    // and printf ignores the surplus argument.
    std::snprintf(label, sizeof label, code < 0x80 ? "%04X %c" : "%04X", code, static_cast<char>(code));
    Sheet.Caption(label, x, Sheet.Y);
    Sheet.Surface.FillRect({x, Sheet.Y + 16, x + 16, Sheet.Y + 32}, Pixel(Band), 256);
    Sheet.Surface.FillRect({x + 22, Sheet.Y + 16, x + 54, Sheet.Y + 48}, Pixel(Band), 256);
    InkCentred(Sheet.Surface, small, Utf8(code), {static_cast<double>(x), Sheet.Y + 16.0, x + 16.0, Sheet.Y + 32.0});
    InkCentred(Sheet.Surface, large, Utf8(code), {x + 22.0, Sheet.Y + 16.0, x + 54.0, Sheet.Y + 48.0});
    x += cell;
  }
  // The loop moves Y only on a wrap, so it still marks the top of the last row. That row's boxes
  // end 48 below it, leaving 12 free.
  Sheet.Y += 60;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gallery_fonts OUTPUT_FOLDER\n");
    return 2;
  }
  // The staged registry beside the program names the fonts folders and installed fonts.
  StartWithStagedRegistry();
  {
    // The inner block ends the sheet's life, and with it its fonts and the text file, before
    // EndModules runs.
    TSheet sheet(argv[1]);
    Presets(sheet);
    Filters(sheet);
    Glyphs(sheet, "LmfGlyphsEx.lmffont");
    Glyphs(sheet, "LmfCursors.lmffont");
    // The working surface has a fixed height; the picture is cut 10 pixels below the last section.
    TDIB out(SheetWidth, sheet.Y + 10, 32, true);
    sheet.Surface.CopyTo(&out, 0, 0, {0, 0, SheetWidth, sheet.Y + 10});
    out.SaveToFile(String(argv[1]) + "/fonts.png");
  }
  kp::EndModules();
  return 0;
}
