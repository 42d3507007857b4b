// Contact sheet of the toolkit cursors: every glyph of the set at the glyph heights of
// 32, 48 and 64 pixel cursors, on white, on black and on the editor's colour, enlarged,
// with the hot spot framed in red; the sizes, hot spots and the time to build the set.
//   gallery_cursors OUTPUT_FOLDER   writes cursors.png and cursors.txt there
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "controls/QuickCursors.h"
#include "os/Module.h"
#include "plugin/Modules.h"
#include "tools/StagedStart.h"

namespace {

using namespace graphics;

constexpr int Cell = 104;
constexpr int Columns = 14;
constexpr uint32_t Backgrounds[] = {0xFFFFFFFFu, 0xFF000000u, 0xFF5D686Eu};

// Src over Dst, both premultiplied.
uint32_t Over(uint32_t Src, uint32_t Dst) {
  const uint32_t a = Src >> 24;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t s = (Src >> shift) & 0xFF, d = (Dst >> shift) & 0xFF;
    out |= std::min<uint32_t>(255, s + (d * (255 - a) + 127) / 255) << shift;
  }
  return out;
}

void Enlarged(TDIB& Sheet, const controls::TCursorImage& Image, int X, int Y, uint32_t Background) {
  TDIB& bitmap = *Image.Bitmap;
  const int scale = std::max(1, (Cell - 8) / bitmap.Width);
  for (int y = 0; y < bitmap.Height; ++y)
    for (int x = 0; x < bitmap.Width; ++x) {
      const uint32_t c = Over(bitmap.GetPixel(x, y), Background);
      Sheet.FillRect({X + x * scale, Y + y * scale, X + (x + 1) * scale, Y + (y + 1) * scale}, c, 256);
    }
  const int hx = X + Image.HotSpot.x * scale, hy = Y + Image.HotSpot.y * scale;
  Sheet.FrameRect({hx, hy, hx + scale, hy + scale}, 0xFFFF0000u, 256, 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gallery_cursors OUTPUT_FOLDER\n");
    return 2;
  }
  // The staged registry beside the program names the fonts folders.
  StartWithStagedRegistry();
  {
    std::set<char> glyphs{controls::DefaultCursorGlyph(0), controls::DefaultCursorGlyph(2)};
    for (const controls::TCursorGlyph& g : controls::CursorGlyphs) glyphs.insert(g.Glyph);
    const int rows = (static_cast<int>(glyphs.size()) + Columns - 1) / Columns;
    const int heights[] = {16, 24, 32};
    TDIB sheet(Columns * Cell, static_cast<int>(std::size(heights) * std::size(Backgrounds)) * rows * Cell, 32, true);
    sheet.FillRect(sheet.ImageRect(), 0xFF808080u, 256);
    std::ofstream sizes(std::string(argv[1]) + "/cursors.txt");
    // What building the whole set costs at start-up and on every input-device change.
    const auto start = std::chrono::steady_clock::now();
    controls::RebuildCursors();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    sizes << controls::BuiltCursors().size() << " cursors built in " << took.count() << " ms\n";
    int band = 0;
    for (int height : heights) {
      TQuickFont font;
      controls::UseCursorFont(font, height);
      for (uint32_t background : Backgrounds) {
        int i = 0;
        for (char glyph : glyphs) {
          const controls::TCursorImage image = controls::DrawCursorGlyph(font, glyph, true);
          if (background == Backgrounds[0])
            sizes << "glyph " << glyph << " height " << height << ": " << image.Bitmap->Width << " x "
                  << image.Bitmap->Height << ", hot spot " << image.HotSpot.x << ", " << image.HotSpot.y << "\n";
          const int x = (i % Columns) * Cell + 4, y = (band * rows + i / Columns) * Cell + 4;
          sheet.FillRect({x - 2, y - 2, x + Cell - 6, y + Cell - 6}, background, 256);
          Enlarged(sheet, image, x, y, background);
          ++i;
        }
        ++band;
      }
    }
    sheet.SaveToFile(String(argv[1]) + "/cursors.png");
  }
  kp::EndModules();
  return 0;
}
