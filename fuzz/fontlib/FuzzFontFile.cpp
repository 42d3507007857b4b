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

#include "GuardedTarget.h"

namespace {

// The file the font reads: written for each input, removed once the font has read it.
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
  std::remove(FontFile().c_str());
  fuzzfont::TGuardedTarget<96, 32> target;
  fontlib::TLayoutRequest request;
  target.Aim(request);
  request.Right = request.Width;
  request.Bottom = request.Height;
  request.Color = 0xFF000000;
  request.Text = u"Ternion 12 abc\u00e9\u00df \u2014fi AV";
  font->Entries->Layout(font, &request);
  request.Text = u" abcdefghijklmnopqrstuvwxyz";
  font->Entries->Layout(font, &request);
  float metrics[fontlib::fmCount];
  font->Entries->GetMetrics(font, metrics);
  font->Entries->Release(font);
  target.CheckGuards();
  return 0;
}
