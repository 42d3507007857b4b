#pragma once
// A font object: one face at one parameter block, with its shaped runs and rendered
// glyphs cached, that measures and draws laid-out text (flags in FontLibApi.h).
#include <array>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "fontlib/FontLibApi.h"
#include "fontlib/Handles.h"

namespace fontlib {

// A rendered glyph: coverage rows, placed relative to the pen position.
struct TGlyphBitmap {
  int Left = 0, Top = 0, Width = 0, Rows = 0;  // Top: rows above the baseline
  std::vector<uint8_t> Coverage;
};

// One glyph of a shaped text: its id, the text index it came from, where it sits.
struct TShapedGlyph {
  uint32_t Id = 0;
  uint32_t Cluster = 0;
  double Advance = 0;
  double XOffset = 0, YOffset = 0;
};

class TFont {
 public:
  // Opens FileName; a file that cannot be opened gives the fallback face.
  TFont(const std::string& FileName, const TFontParams& Params);
  TFont(const TFont&) = delete;
  TFont& operator=(const TFont&) = delete;

  bool FaceLoaded() const { return FFaceLoaded; }
  uint16_t Filter() const { return FParams.Filter; }
  const std::array<float, fmCount>& Metrics() const { return FMetrics; }
  void Layout(TLayoutRequest& Request);

  // Shapes one line of code points (cached by text).
  const std::vector<TShapedGlyph>& Shape(const std::u32string& Text);
  // Stays valid until the next layout starts.
  const TGlyphBitmap& Glyph(uint32_t Id, int SubPixel);
  void TrimGlyphs();

  static constexpr int SubPixelSteps = 4;

 private:
  FT_Face LoadFace(const std::string& FileName, std::string& Why);
  void OpenFace(const std::string& FileName);
  void ReportDamage(uint32_t Id) const;
  void SetUpSize();
  void ComputeMetrics();
  void BuildCurve();

  TFontParams FParams;
  TFTLibrary FLibrary;
  std::string FFileName;
  std::string FFaceBytes;  // what the face reads, freed after it
  TFTFace FFace;
  THBFont FHBFont;
  THBBuffer FBuffer;
  bool FFaceLoaded = false;
  bool FGlyphFont = false;
  int32_t FLoadFlags = 0;
  bool FSubPixel = true;
  std::array<float, fmCount> FMetrics{};
  std::array<uint8_t, 256> FCurve{};

  // Shaped runs, least recently used dropped first.
  struct TShapeEntry {
    std::vector<TShapedGlyph> Glyphs;
    std::list<std::u32string>::iterator Age;
  };
  std::unordered_map<std::u32string, TShapeEntry> FShapes;
  std::list<std::u32string> FShapeAges;
  std::unordered_map<uint64_t, TGlyphBitmap> FGlyphs;
};

// The fallback face's file (what fontconfig matches for "sans-serif").
std::string FallbackFontFile();

}  // namespace fontlib
