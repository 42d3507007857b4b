// Font files, read from a folder the user controls, through the font library: any bytes
// as the file a font opens, as a text font or a glyph font, laid out and drawn into a
// target with guard pixels around it that must stay untouched. A damaged font gives what
// it can (or the fallback face) and never reads or writes out of bounds.
// Input: one byte of font flags (ffGlyphFont among them), then the file's bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fontlib/FontLibApi.h"

extern "C" fontlib::TFontObject* QF_CALL FontCache_AcquireFont(const char* FileName,
                                                               const fontlib::TFontParams* Params);

namespace {

constexpr int W = 96, H = 32, Guard = 8, Row = W + 2 * Guard;
constexpr uint32_t Pattern = 0x5AA5C33C;

// The file the font reads: rewritten for each input.
const std::string& FontFile() {
  static const std::string path = "/tmp/FuzzFontFile." + std::to_string(getpid()) + ".ttf";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1) return 0;
  FILE* file = std::fopen(FontFile().c_str(), "wb");
  if (!file) std::abort();
  if (Size > 1 && std::fwrite(Data + 1, 1, Size - 1, file) != Size - 1) std::abort();
  std::fclose(file);

  fontlib::TFontParams params;
  params.Height = 14;
  params.FontFlags = Data[0];
  params.Hinting = static_cast<uint16_t>(Data[0] & 7);
  // Released at the end, the font leaves the cache: the next input's file is read anew.
  fontlib::TFontObject* font = FontCache_AcquireFont(FontFile().c_str(), &params);
  std::vector<uint32_t> pixels(static_cast<size_t>(Row * (H + 2 * Guard)), Pattern);
  fontlib::TLayoutRequest request;
  request.Target = reinterpret_cast<uint8_t*>(pixels.data() + Guard * Row + Guard);
  request.Stride = Row * 4;
  request.Width = W;
  request.Height = H;
  request.Right = W;
  request.Bottom = H;
  request.Color = 0xFF000000;
  request.Text = u"Ternion 12 abc\u00e9\u00df \u2014fi AV";
  font->Entries->Layout(font, &request);
  request.Text = u" abcdefghijklmnopqrstuvwxyz";
  font->Entries->Layout(font, &request);
  float metrics[fontlib::fmCount];
  font->Entries->GetMetrics(font, metrics);
  font->Entries->Release(font);
  for (int y = 0; y < H + 2 * Guard; ++y)
    for (int x = 0; x < Row; ++x) {
      const bool inside = x >= Guard && x < Guard + W && y >= Guard && y < Guard + H;
      if (!inside && pixels[static_cast<size_t>(y * Row + x)] != Pattern) std::abort();
    }
  return 0;
}
