/*
 * Opens a font file with FreeType, works out its pixel metrics, shapes text with HarfBuzz and
 * rasterises glyphs to 8-bit coverage for the layout code. The constructor limits the parameters,
 * opens and sizes the face, computes the metrics and builds the contrast curve, in that order.
 * After that, Shape turns a string into positioned glyph ids and Glyph turns an id into a bitmap,
 * both through caches kept in the font object. A file without a usable face is replaced by a
 * system fallback font.
 */
#include <hb-ft.h>

#include FT_OUTLINE_H
#include FT_LCD_FILTER_H

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>

#include "fontlib/Layout.h"
#include "os/Debug.h"
#include "os/OutsideFile.h"

namespace fontlib {

namespace {

constexpr size_t MaxShapes = 256;
constexpr size_t MaxGlyphs = 4096;
// A slant of 1 shears by this share of the height.
constexpr double ShearPerItalic = 0.3;

FT_F26Dot6 To26Dot6(double Value) { return static_cast<FT_F26Dot6>(std::lround(Value * 64.0)); }

// FT_LOAD_TARGET_LIGHT hints vertically only, which is why SetUpSize lets those modes sit between
// whole pixels. The default case serves qfhDefault; the constructor has already replaced numbers
// out of range.
int32_t LoadFlagsFor(uint16_t Hinting) {
  switch (Hinting) {
    case qfhNone: return FT_LOAD_NO_HINTING;
    case qfhLight: return FT_LOAD_TARGET_LIGHT;
    case qfhInternal: return FT_LOAD_TARGET_NORMAL | FT_LOAD_NO_AUTOHINT;
    case qfhLCD: return FT_LOAD_TARGET_LCD;
    default: return FT_LOAD_TARGET_LIGHT | FT_LOAD_FORCE_AUTOHINT;
  }
}

// Fonts larger than this are none the editor uses: the cap only keeps a file that grows
// or never ends from filling the memory.
constexpr size_t MaxFontBytes = 64 << 20;

// Each problem of a file is reported once per process.
void ReportOnce(const std::string& Key, const std::string& Text) {
  static std::mutex lock;
  static std::set<std::string> reported;
  std::lock_guard<std::mutex> guard(lock);
  if (reported.insert(Key).second) os::OutputDebugStringA(Text.c_str());
}

void ReportMissing(const std::string& FileName, const std::string& Why, const std::string& Fallback) {
  ReportOnce(FileName, "VedodArevIzori: cannot open font file \"" + FileName + "\"" +
                           (Why.empty() ? "" : " (" + Why + ")") + ", using \"" + Fallback + "\"");
}

}  // namespace

std::string FallbackFontFile() {
  static const std::string file = [] {
    std::string result;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return result;
    TFcPattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif")));
    if (pattern) {
      FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
      FcDefaultSubstitute(pattern.get());
      FcResult status = FcResultNoMatch;
      TFcPattern match(FcFontMatch(config, pattern.get(), &status));
      FcChar8* path = nullptr;
      if (match && FcPatternGetString(match.get(), FC_FILE, 0, &path) == FcResultMatch && path)
        result = reinterpret_cast<const char*>(path);
    }
    FcConfigDestroy(config);
    return result;
  }();
  return file;
}

TFont::TFont(const std::string& FileName, const TFontParams& Params) : FParams(Params), FBuffer(hb_buffer_create()) {
  // The sign is dropped, so -12 gives 12, and a NaN or infinite height becomes 16. It comes first
  // because the weight limits depend on it: at 16 pixels the weight stays within -4 and 4.
  FParams.Height = std::clamp(std::isfinite(Params.Height) ? std::fabs(Params.Height) : 16.0f, 1.0f, 1000.0f);
  const auto finite = [](float Value, float Default, float Low, float High) {
    return std::isfinite(Value) ? std::clamp(Value, Low, High) : Default;
  };
  FParams.Aspect = finite(Params.Aspect, 1, 0.05f, 20);
  FParams.Weight = finite(Params.Weight, 0, -FParams.Height / 4, FParams.Height / 4);
  FParams.WeightAspect = finite(Params.WeightAspect, 0, 0, 4);
  FParams.Italic = finite(Params.Italic, 0, -4, 4);
  FParams.Sharpness = finite(Params.Sharpness, 1, 0.1f, 10);
  if (FParams.Filter >= qffCount) FParams.Filter = qffDefault;
  if (FParams.Hinting >= qfhCount) FParams.Hinting = qfhDefault;
  FGlyphFont = (FParams.FontFlags & ffGlyphFont) != 0;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) == 0) FLibrary.reset(library);
  if (FLibrary) FT_Library_SetLcdFilter(FLibrary.get(), FT_LCD_FILTER_DEFAULT);
  // This comes before the metrics because it may switch to the fallback file and clear FGlyphFont,
  // which ComputeMetrics reads.
  OpenFace(FileName);
  if (FFace) SetUpSize();
  ComputeMetrics();
  BuildCurve();
}

// The face reads its file from memory the font holds: only a regular file is read, so a
// FIFO or a device in a fonts folder never blocks.
FT_Face TFont::LoadFace(const std::string& FileName, std::string& Why) {
  FT_Face face = nullptr;
  if (FileName.empty() || !os::ReadOutsideFile(FileName, MaxFontBytes, FFaceBytes, Why)) return nullptr;
  // FreeType does not copy this memory, so FFaceBytes must stay unchanged for as long as the face
  // is open. Index 0 takes the first face of a collection.
  if (FT_New_Memory_Face(FLibrary.get(), reinterpret_cast<const FT_Byte*>(FFaceBytes.data()),
                         static_cast<FT_Long>(FFaceBytes.size()), 0, &face) != 0) {
    Why = "not a font";
    return nullptr;
  }
  return face;
}

void TFont::OpenFace(const std::string& FileName) {
  if (!FLibrary) return;
  FFileName = FileName;
  std::string why;
  FT_Face face = LoadFace(FileName, why);
  if (face && face->num_glyphs > 0 && FT_IS_SCALABLE(face)) {
    FFace.reset(face);
    FFaceLoaded = true;
    return;
  }
  if (face) {
    // The rejected face must be closed before the fallback is loaded, as LoadFace reads the new
    // file into the same FFaceBytes.
    FT_Done_Face(face);
    why = "no scalable glyphs";
  }
  const std::string fallback = FallbackFontFile();
  ReportMissing(FileName, why, fallback);
  FFileName = fallback;
  FFace.reset(LoadFace(fallback, why));
  // The fallback is a text font, so it gets normal shaping and a measured capital height even
  // where a glyph font was asked for.
  FGlyphFont = false;
}

// A damaged font loads and loses the glyphs it cannot give; that is said once.
void TFont::ReportDamage(uint32_t Id) const {
  // The key leaves out the glyph, so just the first one that fails in a file is named.
  ReportOnce("damaged " + FFileName, "VedodArevIzori: font file \"" + FFileName + "\" is damaged: glyph " +
                                         std::to_string(Id) + " cannot be drawn and is left out");
}

void TFont::SetUpSize() {
  FT_Face face = FFace.get();
  if (face->charmap == nullptr || face->charmap->encoding != FT_ENCODING_UNICODE) {
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 && face->num_charmaps > 0)
      FT_Set_Charmap(face, face->charmaps[0]);
  }
  // At 72 dpi a point is a pixel: height 16 at aspect 0.5 gives 8 across and 16 up.
  FT_Set_Char_Size(face, To26Dot6(FParams.Height * FParams.Aspect), To26Dot6(FParams.Height), 72, 72);
  FLoadFlags = LoadFlagsFor(FParams.Hinting) | FT_LOAD_NO_BITMAP;
  // Hinted horizontally: glyphs sit on whole pixels; otherwise on quarter pixels.
  FSubPixel = FParams.Hinting == qfhNone || FParams.Hinting == qfhLight || FParams.Hinting == qfhDefault;
  // The size must be set by now because HarfBuzz takes its scale from the face. It gets the same
  // load flags as Glyph uses, so the advances agree with the hinted shapes that are drawn.
  FHBFont.reset(hb_ft_font_create_referenced(face));
  hb_ft_font_set_load_flags(FHBFont.get(), FLoadFlags);
}

void TFont::ComputeMetrics() {
  const float h = FParams.Height;
  if (!FFace) {
    // No font could be opened: rough shares of the height, in the order of the fm constants, still
    // give lines a height.
    FMetrics = {0.8f * h, 0.2f * h, 0.7f * h, h, 0.5f * h, 0.5f * h, h};
    return;
  }
  FT_Face face = FFace.get();
  const double scaleY = h / face->units_per_EM, scaleX = scaleY * FParams.Aspect;
  double ascent = face->ascender * scaleY, descent = -face->descender * scaleY;
  double line = face->height * scaleY;
  if (ascent + descent <= 0) ascent = 0.8 * h, descent = 0.2 * h;
  if (line < ascent + descent) line = ascent + descent;
  const auto inkHeight = [&](char32_t Code, double Default) {
    const FT_UInt id = FT_Get_Char_Index(face, Code);
    // FT_LOAD_NO_SCALE gives font units whatever size is set, hence the factor scaleY. A font that
    // lacks the letter gets the default share of the height.
    if (!id || FT_Load_Glyph(face, id, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return Default;
    return static_cast<double>(face->glyph->metrics.horiBearingY) * scaleY;
  };
  FMetrics[fmAscent] = static_cast<float>(ascent);
  FMetrics[fmDescent] = static_cast<float>(descent);
  FMetrics[fmCapHeight] = static_cast<float>(FGlyphFont ? ascent : inkHeight('H', 0.7 * h));
  FMetrics[fmLineHeight] = static_cast<float>(FGlyphFont ? std::max(ascent + descent, 1.0) : line);
  FMetrics[fmXHeight] = static_cast<float>(FGlyphFont ? ascent : inkHeight('x', 0.5 * h));
  FMetrics[fmAverageWidth] = static_cast<float>(face->max_advance_width * scaleX * 0.5);
  FMetrics[fmMaxAdvance] = static_cast<float>(face->max_advance_width * scaleX);
}

// Coverage contrast: c^s / (c^s + (1 - c)^s) keeps 0, 1/2 and 1 and steepens with s.
void TFont::BuildCurve() {
  // QFF_None keeps the coverage as rasterised, whatever the sharpness.
  double s = FParams.Filter == qffNone ? 1.0 : FParams.Sharpness;
  if (FParams.Filter == qffSharper) s *= 1.6;
  if (s == 1 && FParams.Filter != qffGreyscale) {
    for (int i = 0; i < 256; ++i) FCurve[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    return;
  }
  for (int i = 0; i < 256; ++i) {
    const double c = i / 255.0;
    const double a = std::pow(c, s), b = std::pow(1 - c, s);
    // With s = 2 a coverage of 0.25 becomes 0.0625 / (0.0625 + 0.5625) = 0.1, and 0.75 becomes
    // 0.9.
    double v = a + b > 0 ? a / (a + b) : c;
    if (FParams.Filter == qffGreyscale) v = std::round(v * 15) / 15;
    FCurve[static_cast<size_t>(i)] = static_cast<uint8_t>(std::lround(v * 255));
  }
}

const std::vector<TShapedGlyph>& TFont::Shape(const std::u32string& Text) {
  auto found = FShapes.find(Text);
  if (found != FShapes.end()) {
    FShapeAges.splice(FShapeAges.begin(), FShapeAges, found->second.Age);
    return found->second.Glyphs;
  }
  if (FShapes.size() >= MaxShapes) {
    // The least recently used text goes. The map entry is erased first, since the list's last
    // element is the key to find it by.
    FShapes.erase(FShapeAges.back());
    FShapeAges.pop_back();
  }
  std::vector<TShapedGlyph> glyphs;
  if (FHBFont && !Text.empty()) {
    hb_buffer_t* buffer = FBuffer.get();
    // The buffer is reused, and the reset also forgets the direction and script guessed for the
    // previous text.
    hb_buffer_reset(buffer);
    // With the whole text added from offset 0, each cluster is an index into Text, which the
    // layout uses to find spaces and the accelerator.
    hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(Text.data()), static_cast<int>(Text.size()), 0,
                        static_cast<int>(Text.size()));
    hb_buffer_guess_segment_properties(buffer);
    // Glyph fonts map code points to glyphs one to one.
    static const hb_feature_t plain[] = {{HB_TAG('k', 'e', 'r', 'n'), 0, 0, ~0u},
                                         {HB_TAG('l', 'i', 'g', 'a'), 0, 0, ~0u},
                                         {HB_TAG('c', 'l', 'i', 'g'), 0, 0, ~0u},
                                         {HB_TAG('c', 'a', 'l', 't'), 0, 0, ~0u}};
    hb_shape(FHBFont.get(), buffer, FGlyphFont ? plain : nullptr, FGlyphFont ? 4 : 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    glyphs.reserve(count);
    for (unsigned i = 0; i < count; ++i)
      glyphs.push_back({info[i].codepoint, info[i].cluster, pos[i].x_advance / 64.0, pos[i].x_offset / 64.0,
                        pos[i].y_offset / 64.0});
  }
  FShapeAges.push_front(Text);
  auto& entry = FShapes[Text];
  entry.Glyphs = std::move(glyphs);
  entry.Age = FShapeAges.begin();
  // A later call can evict this entry, so the layout copies the glyphs and does not keep the
  // reference.
  return entry.Glyphs;
}

// A layout holds on to the glyphs it placed: the cache is trimmed only between layouts.
void TFont::TrimGlyphs() {
  if (FGlyphs.size() >= MaxGlyphs) FGlyphs.clear();
}

const TGlyphBitmap& TFont::Glyph(uint32_t Id, int SubPixel) {
  if (!FSubPixel) SubPixel = 0;
  // The low eight bits hold the sub-pixel step: glyph 5 at step 3 gives 1283.
  const uint64_t key = (static_cast<uint64_t>(Id) << 8) | static_cast<uint64_t>(SubPixel);
  auto found = FGlyphs.find(key);
  if (found != FGlyphs.end()) return found->second;
  // The empty entry is stored before anything can fail, so a glyph that cannot be drawn is cached
  // as blank and not tried again on each use.
  TGlyphBitmap& bitmap = FGlyphs[key];
  if (!FFace) return bitmap;
  if (FT_Load_Glyph(FFace.get(), Id, FLoadFlags) != 0) {
    ReportDamage(Id);
    return bitmap;
  }
  FT_GlyphSlot slot = FFace->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return bitmap;
  FT_Outline* outline = &slot->outline;
  if (FParams.Italic != 0) {
    // The shear moves x in proportion to y and leaves the baseline in place: at slant 1 a point 10
    // pixels up moves 3 pixels right.
    FT_Matrix shear{0x10000, static_cast<FT_Fixed>(std::lround(FParams.Italic * ShearPerItalic * 0x10000)), 0, 0x10000};
    FT_Outline_Transform(outline, &shear);
  }
  if (FParams.Weight != 0) {
    const FT_Pos x = To26Dot6(FParams.Weight), y = To26Dot6(FParams.Weight * FParams.WeightAspect);
    FT_Outline_EmboldenXY(outline, x, y);
    // Emboldening grows the outline up and right; keep it centred on the stem.
    FT_Outline_Translate(outline, -x / 2, -y / 2);
  }
  if (SubPixel) FT_Outline_Translate(outline, SubPixel * 64 / SubPixelSteps, 0);
  const bool lcd = FParams.Hinting == qfhLCD;
  if (FT_Render_Glyph(slot, lcd ? FT_RENDER_MODE_LCD : FT_RENDER_MODE_NORMAL) != 0) {
    ReportDamage(Id);
    return bitmap;
  }
  const FT_Bitmap& source = slot->bitmap;
  // LCD rendering gives three samples per pixel across, so the buffer is three times as wide as
  // the glyph.
  const int width = lcd ? static_cast<int>(source.width / 3) : static_cast<int>(source.width);
  bitmap.Left = slot->bitmap_left;
  bitmap.Top = slot->bitmap_top;
  bitmap.Width = width;
  bitmap.Rows = static_cast<int>(source.rows);
  bitmap.Coverage.resize(static_cast<size_t>(width) * source.rows);
  for (int y = 0; y < bitmap.Rows; ++y) {
    const uint8_t* row = source.buffer + static_cast<ptrdiff_t>(y) * source.pitch;
    uint8_t* out = bitmap.Coverage.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int x = 0; x < width; ++x) {
      // The three samples are averaged to one grey value. Adding 1 rounds to nearest: 100, 101,
      // 101 gives 101 instead of 100. Three times 255 still gives 255, the last entry of FCurve.
      const int c = lcd ? (row[3 * x] + row[3 * x + 1] + row[3 * x + 2] + 1) / 3 : row[x];
      out[x] = FCurve[static_cast<size_t>(c)];
    }
  }
  return bitmap;
}

}  // namespace fontlib
