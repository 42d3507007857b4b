/*
 * Draws and measures text on device contexts: fontconfig picks a face, HarfBuzz places the glyphs,
 * FreeType renders them into a coverage mask, and BlendCoverage paints that mask. Fonts live in
 * one table by handle, and the font, colours, mode and alignment of a DC in another by DC;
 * TextLock guards both, and the FreeType library with them. Public calls work under that lock,
 * mostly through WithFont, and those that draw let go of it around calls into the DC code. A font
 * deleted while selected stays in its table until the last DC drops it.
 */
#include "os/GdiText.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "os/GdiObjects.h"
#include "os/Region.h"

namespace os {

namespace {

// ---- owning handles

struct TFtLibraryDone {
  // A unique_ptr runs its deleter only for a non-null pointer, so a failed FT_Init_FreeType leaves
  // nothing to undo here.
  void operator()(FT_Library L) const { FT_Done_FreeType(L); }
};
struct TFtFaceDone {
  void operator()(FT_Face F) const { FT_Done_Face(F); }
};
struct THbFontDone {
  void operator()(hb_font_t* F) const { hb_font_destroy(F); }
};
struct THbBufferDone {
  void operator()(hb_buffer_t* B) const { hb_buffer_destroy(B); }
};
struct TFcPatternDone {
  void operator()(FcPattern* P) const { FcPatternDestroy(P); }
};
struct TFcConfigDone {
  void operator()(FcConfig* C) const { FcConfigDestroy(C); }
};
using TFcConfig = std::unique_ptr<FcConfig, TFcConfigDone>;
using TFtLibrary = std::unique_ptr<std::remove_pointer_t<FT_Library>, TFtLibraryDone>;
using TFtFace = std::unique_ptr<std::remove_pointer_t<FT_Face>, TFtFaceDone>;
using THbFont = std::unique_ptr<hb_font_t, THbFontDone>;
using THbBuffer = std::unique_ptr<hb_buffer_t, THbBufferDone>;
using TFcPattern = std::unique_ptr<FcPattern, TFcPatternDone>;

// One lock for the FreeType library, the fonts and the DCs' text state.
std::mutex TextLock;

// Initialised once, on first use. After a failed start this stays null, and Realise then yields no
// font.
FT_Library Library() {
  static const TFtLibrary library = [] {
    FT_Library l = nullptr;
    return TFtLibrary(FT_Init_FreeType(&l) == 0 ? l : nullptr);
  }();
  return library.get();
}

// A logical font realised on one face at one pixel size.
struct TFont {
  // The request as the caller gave it: GetObjectA hands it back, and its underline and strike-out
  // flags make Rasterise draw the lines.
  LOGFONTA Logical{};
  TFtFace Face;
  // Built on Face after its size is set, since HarfBuzz takes its scale from the face at that
  // moment.
  THbFont Shaper;
  // Set when bold or italic was asked for but the matched face lacks it; the style is then made
  // from the plain outlines.
  bool Embolden = false;
  bool Shear = false;
  int32_t Ascent = 0, Descent = 0, PixelSize = 0;  // pixels
  int32_t AveWidth = 0, MaxWidth = 0;
  int32_t UnderlinePos = 0, UnderlineThickness = 1;  // below the baseline
  // Shared by all who ask for the stock font, so TextDeleteFont reports success but leaves it
  // alone.
  bool Stock = false;
  bool Doomed = false;  // deleted while selected: freed once no DC holds it
};

// The text attributes of one DC, with the values a DC has before anything is set.
struct TTextState {
  // 0 means nothing was selected yet; FontOf and TextSelectFont then put the system stock font in
  // its place.
  HFONT Font = 0;
  COLORREF Text = 0x000000;
  COLORREF Back = 0xFFFFFF;
  int32_t Mode = OPAQUE;
  UINT Align = TA_LEFT | TA_TOP;
};

// The table is allocated once and never destroyed, so no static destructor runs over the fonts at
// exit. Callers hold TextLock. Each font sits behind a unique_ptr, so its address stays the same
// when the table rehashes.
std::unordered_map<uint32_t, std::unique_ptr<TFont>>& Fonts() {
  static auto* fonts = new std::unordered_map<uint32_t, std::unique_ptr<TFont>>;
  return *fonts;
}
// Holds entries only for DCs whose text state was asked for: StateOf adds them and TextForgetDC
// removes them.
std::unordered_map<HDC, TTextState>& States() {
  static auto* states = new std::unordered_map<HDC, TTextState>;
  return *states;
}

// A configuration of our own (not fontconfig's process-wide one), freed at exit.
FcConfig* Config() {
  static const TFcConfig config(FcInitLoadConfigAndFonts());
  return config.get();
}

// Weights and slants of the logical font in fontconfig's terms.
int FcWeight(LONG Weight) { return FcWeightFromOpenType(Weight <= 0 ? FW_NORMAL : std::clamp<LONG>(Weight, 1, 1000)); }

// Finds the file of the best face for Logical; false when fontconfig knows none.
bool MatchFace(const LOGFONTA& Logical, std::string& File, int& Index, bool& Bold, bool& Italic) {
  // Bold and Italic describe the face that was found, not the one asked for; Realise compares the
  // two to decide what it must synthesise.
  FcConfig* config = Config();
  const TFcPattern pattern(FcPatternCreate());
  if (!pattern || !config) return false;
  // A face name that fills all LF_FACESIZE bytes has no terminator, so the length is bounded here.
  std::string name(Logical.lfFaceName, strnlen(Logical.lfFaceName, LF_FACESIZE));
  if (name.empty() || name == "MS Shell Dlg" || name == "MS Shell Dlg 2" || name == "MS Sans Serif")
    name = "sans-serif";
  // Order is preference: the requested family goes in first, and the generic one added after it
  // only counts when the first is not installed.
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  // Families the system's dialogs name fall back on sans faces, not on the default serif.
  if ((Logical.lfPitchAndFamily & 3) == FIXED_PITCH)
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("monospace"));
  else
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeight(Logical.lfWeight));
  FcPatternAddInteger(pattern.get(), FC_SLANT, Logical.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  // Both substitutions must run before FcFontMatch, which expects a pattern with the
  // configuration's rules and the defaults already filled in.
  FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  const TFcPattern match(FcFontMatch(config, pattern.get(), &result));
  FcChar8* file = nullptr;
  if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) return false;
  // The string belongs to the match pattern, which is freed on return, so it is copied out.
  File = reinterpret_cast<const char*>(file);
  Index = 0;
  FcPatternGetInteger(match.get(), FC_INDEX, 0, &Index);
  // These defaults stand when the match carries no weight or slant: the face then counts as
  // regular and upright.
  int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
  FcPatternGetInteger(match.get(), FC_WEIGHT, 0, &weight);
  FcPatternGetInteger(match.get(), FC_SLANT, 0, &slant);
  Bold = weight >= FC_WEIGHT_DEMIBOLD;
  Italic = slant != FC_SLANT_ROMAN;
  return true;
}

// Turns font units into pixels, rounding up so that ink is not cut off. 905 units of 1000 at 12
// pixels give 10.86, so 11. The small subtraction keeps an exact result from being pushed up by
// floating-point error: 1000 units of 1000 at 16 pixels stay 16, not 17.
int32_t Scale(int32_t Units, int32_t Pixels, int32_t UnitsPerEm) {
  return static_cast<int32_t>(std::ceil(static_cast<double>(Units) * Pixels / UnitsPerEm - 1e-6));
}

// Called with TextLock held. Returns null when no face is found or any library step fails; the
// face already opened is then released by its owner.
std::unique_ptr<TFont> Realise(const LOGFONTA& Logical) {
  std::string file;
  int index = 0;
  bool bold = false, italic = false;
  if (!Library() || !MatchFace(Logical, file, index, bold, italic)) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(Library(), file.c_str(), index, &face) != 0) return nullptr;
  auto font = std::make_unique<TFont>();
  font->Face.reset(face);
  font->Logical = Logical;
  // Weights from 600 up count as bold, but outlines are thickened only if the matched face is not
  // already at least demibold.
  font->Embolden = Logical.lfWeight >= 600 && !bold;
  font->Shear = Logical.lfItalic && !italic;
  // A face without scalable outlines may report 0 units per em; 1 keeps the divisions below
  // defined.
  const int32_t upem = std::max<int32_t>(face->units_per_EM, 1);
  int32_t up = face->ascender, down = -face->descender;
  // The Windows ascent and descent of the OS/2 table win over the face's general ones when
  // present. The average width is still in font units here and is scaled further down.
  if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->usWinAscent) {
    up = os2->usWinAscent, down = os2->usWinDescent;
    font->AveWidth = os2->xAvgCharWidth;
  }
  // Negative heights name the em (character height), positive ones the whole cell.
  // Beyond this a single glyph would outgrow any surface.
  constexpr int32_t kLargest = 2048;
  // Height 0 stands for an em of 12 pixels. Clamping comes before the negation below, so even the
  // smallest 32-bit value can be negated without overflow.
  const int32_t height = Logical.lfHeight == 0 ? -12 : std::clamp<int32_t>(Logical.lfHeight, -kLargest, kLargest);
  const int32_t pixels =
      height < 0
          ? -height
          : std::max<int32_t>(
                1, static_cast<int32_t>(std::lround(static_cast<double>(height) * upem / std::max(up + down, 1))));
  font->PixelSize = pixels;
  // For example, with height 16, 2048 units per em, ascent 1950 and descent 508, the em is 16 *
  // 2048 / 2458, so 13 pixels. The ascent is 16 * 1950 / 2458, so 13, and the descent takes the
  // remaining 3. Taking it as the remainder keeps the sum at exactly 16, which rounding both apart
  // would not ensure.
  if (height > 0) {  // the cell is exactly what was asked for
    font->Ascent = static_cast<int32_t>(std::lround(static_cast<double>(height) * up / std::max(up + down, 1)));
    font->Descent = height - font->Ascent;
  } else {
    font->Ascent = Scale(up, pixels, upem);
    font->Descent = Scale(down, pixels, upem);
  }
  // Without an average width from the OS/2 table, half the em is taken.
  font->AveWidth = font->AveWidth ? Scale(font->AveWidth, pixels, upem) : pixels / 2;
  font->MaxWidth = Scale(static_cast<int32_t>(face->bbox.xMax - face->bbox.xMin), pixels, upem);
  // FreeType counts upwards, so a position below the baseline is negative and is turned round
  // here. At least 1 keeps the line off the baseline itself.
  font->UnderlinePos = std::max(1, Scale(-face->underline_position, pixels, upem));
  font->UnderlineThickness = std::max(1, Scale(face->underline_thickness, pixels, upem) - 1);
  // The size must be set before the HarfBuzz font is made below, or shaping would use the wrong
  // scale. Width 0 means the same as the height.
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0) return nullptr;
  if (font->Shear) {
    // The transform stays on the face and is applied by each later FT_Load_Glyph, so Rasterise
    // needs no step of its own for it.
    FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};  // about 12 degrees
    FT_Set_Transform(face, &shear, nullptr);
  }
  font->Shaper.reset(hb_ft_font_create_referenced(face));
  if (!font->Shaper) return nullptr;
  // The hinting mode matches the one Rasterise loads with, so that the advances measured belong to
  // the glyphs drawn.
  hb_ft_font_set_load_flags(font->Shaper.get(), FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT);
  return font;
}

// Takes ownership and files the font under a fresh handle. A null font gives 0, so the result of
// Realise can be passed straight in. TextLock must be held.
HFONT Register(std::unique_ptr<TFont> Font) {
  if (!Font) return 0;
  const HFONT handle = NewGdiHandle();
  Fonts().emplace(handle, std::move(Font));
  return handle;
}

// The structure starts zeroed and at most LF_FACESIZE - 1 bytes are copied, so the name always
// ends in a terminator.
LOGFONTA DefaultLogical(const char* Face, LONG Height) {
  LOGFONTA l{};
  l.lfHeight = Height;
  l.lfWeight = FW_NORMAL;
  l.lfCharSet = DEFAULT_CHARSET;
  std::strncpy(l.lfFaceName, Face, LF_FACESIZE - 1);
  return l;
}

// Must be called without TextLock: the first call for a font takes it, and the mutex is not
// recursive. Each font is made once and its handle kept in a static; if making it failed, the 0 is
// kept as well.
HFONT StockFont(int32_t Which) {
  auto make = [](const char* face, LONG height) {
    std::lock_guard guard(TextLock);
    std::unique_ptr<TFont> f = Realise(DefaultLogical(face, height));
    if (f) f->Stock = true;
    return Register(std::move(f));
  };
  if (Which == DEFAULT_GUI_FONT) {
    static const HFONT gui = make("Tahoma", -11);
    return gui;
  }
  static const HFONT system = make("sans-serif", 16);
  return system;
}

// Creates the default state for a DC not seen before, so a lookup can add an entry. TextLock must
// be held.
TTextState& StateOf(HDC DC) { return States()[DC]; }

// Frees a deleted font that the last DC has just let go of.
void Collect(HFONT Font) {
  // Does nothing unless the font is marked as deleted. It then looks through the states of all DCs
  // and erases the font only if none still names it, so the caller must have cleared its own
  // reference first.
  const auto it = Fonts().find(Font);
  if (it == Fonts().end() || !it->second->Doomed) return;
  for (const auto& [dc, state] : States())
    if (state.Font == Font) return;
  Fonts().erase(it);
}

// Called with TextLock held and returns with it held, but lets go of it in between when the DC has
// no font yet. Null means that even the stock font could not be made.
TFont* FontOf(HDC DC) {
  HFONT handle = StateOf(DC).Font;
  if (!handle) {
    TextLock.unlock();  // the stock font takes the lock itself
    handle = StockFont(SYSTEM_FONT);
    TextLock.lock();
  }
  const auto it = Fonts().find(handle);
  return it == Fonts().end() ? nullptr : it->second.get();
}

// ---- UTF-8

// Code points of Text with their byte offsets; invalid bytes become U+FFFD.
struct TCodePoint {
  char32_t Code;
  uint32_t Offset, Length;
};

// The lead byte gives the length n, and each further byte adds six bits: C3 A9 gives n = 2, then 3
// << 6 | 0x29 = 0xE9. A bad sequence uses up just one byte, so decoding picks up again at the next
// one.
std::vector<TCodePoint> Decode(std::string_view Text) {
  std::vector<TCodePoint> out;
  for (size_t i = 0; i < Text.size();) {
    const auto b = static_cast<uint8_t>(Text[i]);
    const size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    char32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
    // A sequence cut off by the end of the text is invalid, which also keeps the loop below inside
    // the text.
    bool ok = n != 0 && i + n <= Text.size();
    for (size_t k = 1; ok && k < n; ++k) {
      const auto t = static_cast<uint8_t>(Text[i + k]);
      ok = (t & 0xC0) == 0x80;
      c = c << 6 | (t & 0x3F);
    }
    // The least code point that needs n bytes. Overlong forms fall below it: C0 80 decodes to 0,
    // less than 0x80, and becomes two replacement characters.
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    ok = ok && c >= kLeast[n] && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
    const size_t used = ok ? n : 1;
    out.push_back({ok ? c : U'\uFFFD', static_cast<uint32_t>(i), static_cast<uint32_t>(used)});
    i += used;
  }
  return out;
}

// A negative Count means the text ends at its NUL. Null gives an empty view.
std::string_view View(const char* Text, int64_t Count) {
  if (!Text) return {};
  return Count < 0 ? std::string_view(Text) : std::string_view(Text, static_cast<size_t>(Count));
}

// ---- layout and drawing

struct TGlyph {
  uint32_t Id;
  int32_t X;  // 26.6 from the run's origin
};

struct TRun {
  std::vector<TGlyph> Glyphs;
  int32_t Width = 0;  // pixels
};

// Turns text into glyph ids with positions. Without Dx the advances come from HarfBuzz; with Dx
// they come from the caller, and the array must hold one entry for each decoded code point, not
// for each byte. Empty text gives no glyphs and width 0.
TRun Shape(TFont& Font, std::string_view Text, const int32_t* Dx = nullptr) {
  TRun run;
  const std::vector<TCodePoint> points = Decode(Text);
  if (points.empty()) return run;
  const THbBuffer buffer(hb_buffer_create());
  // The byte offset serves as the cluster number, which is how a glyph finds its way back to its
  // code point after shaping has merged or reordered them.
  for (const TCodePoint& p : points) hb_buffer_add(buffer.get(), p.Code, p.Offset);
  hb_buffer_set_content_type(buffer.get(), HB_BUFFER_CONTENT_TYPE_UNICODE);
  hb_buffer_guess_segment_properties(buffer.get());
  hb_shape(Font.Shaper.get(), buffer.get(), nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer.get(), &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer.get(), &count);
  int32_t pen = 0;
  // Extra advance for thickened outlines, in 1/64 pixel: one pixel at size 24, half a pixel at
  // size 12.
  const int32_t bold = Font.Embolden ? Font.PixelSize * 64 / 24 : 0;
  if (Dx) {
    // Each code point at the sum of the advances before it.
    std::unordered_map<uint32_t, int32_t> at;
    int32_t x = 0;
    // Advances of 7, 5 and 6 put the code points at 0, 7 and 12 and make the run 18 pixels wide.
    // Glyphs of one cluster share its start.
    for (size_t i = 0; i < points.size(); ++i) at[points[i].Offset] = x, x += Dx[i];
    for (unsigned i = 0; i < count; ++i)
      run.Glyphs.push_back({info[i].codepoint, at[info[i].cluster] * 64 + pos[i].x_offset});
    run.Width = x;
    return run;
  }
  for (unsigned i = 0; i < count; ++i) {
    run.Glyphs.push_back({info[i].codepoint, pen + pos[i].x_offset});
    // Glyphs without an advance, such as combining marks, get no extra width, or they would push
    // the following text away from their base.
    pen += pos[i].x_advance + (pos[i].x_advance ? bold : 0);
  }
  // Rounds to the nearest pixel: a pen at 415 is 6.48 pixels and gives 6.
  run.Width = (pen + 32) / 64;
  return run;
}

// An 8-bit coverage image of the run, its top-left relative to the run's origin on the baseline.
struct TMask {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  std::vector<uint8_t> Pixels;
};

// Renders all glyphs first, then sizes the mask to hold them together with the underline and
// strike-out, and merges them into it. A glyph that fails to load or render, or has no pixels, is
// left out while the rest are still drawn. The result is an empty mask when there is nothing to
// show.
TMask Rasterise(TFont& Font, const TRun& Run, int32_t OriginX) {
  struct TPiece {
    int32_t X, Y, W, H, Pitch;
    std::vector<uint8_t> Bits;
  };
  std::vector<TPiece> pieces;
  FT_Face face = Font.Face.get();
  for (const TGlyph& g : Run.Glyphs) {
    if (FT_Load_Glyph(face, g.Id, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0) continue;
    if (Font.Embolden) FT_GlyphSlot_Embolden(face->glyph);
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) continue;
    const FT_Bitmap& b = face->glyph->bitmap;
    if (!b.width || !b.rows || b.pixel_mode != FT_PIXEL_MODE_GRAY) continue;
    // The pen position is rounded to whole pixels. bitmap_top counts up from the baseline while
    // the mask counts down, hence the sign.
    TPiece p{OriginX + (g.X + 32) / 64 + face->glyph->bitmap_left,
             -face->glyph->bitmap_top,
             static_cast<int32_t>(b.width),
             static_cast<int32_t>(b.rows),
             b.pitch,
             {}};
    // The pixels are copied because the next FT_Load_Glyph reuses the face's one glyph slot. Rows
    // are stepped by pitch, which may be wider than the bitmap, and stored without padding.
    for (unsigned r = 0; r < b.rows; ++r) {
      const unsigned char* row = b.buffer + static_cast<ptrdiff_t>(b.pitch) * r;
      p.Bits.insert(p.Bits.end(), row, row + b.width);
    }
    pieces.push_back(std::move(p));
  }
  TMask m;
  const LOGFONTA& l = Font.Logical;
  // Lines under or through the text span the advance.
  int32_t x0 = OriginX, x1 = OriginX + std::max(Run.Width, 0), y0 = 0, y1 = 0;
  // The strike-out lies three tenths of the ascent above the baseline: an ascent of 15 gives row
  // -4.
  const int32_t underTop = Font.UnderlinePos, strikeTop = -Font.Ascent * 3 / 10, thick = Font.UnderlineThickness;
  // The extents must take in the lines, because the writes into the mask below are not checked
  // against its bounds.
  if (l.lfUnderline) y1 = std::max(y1, underTop + thick);
  if (l.lfStrikeOut) y0 = std::min(y0, strikeTop), y1 = std::max(y1, strikeTop + thick);
  if (pieces.empty() && !l.lfUnderline && !l.lfStrikeOut) return m;
  for (const TPiece& p : pieces)
    x0 = std::min(x0, p.X), x1 = std::max(x1, p.X + p.W), y0 = std::min(y0, p.Y), y1 = std::max(y1, p.Y + p.H);
  m.Left = x0, m.Top = y0, m.Width = x1 - x0, m.Height = y1 - y0;
  m.Pixels.assign(static_cast<size_t>(m.Width) * static_cast<size_t>(m.Height), 0);
  auto at = [&m](int32_t x, int32_t y) -> uint8_t& {
    return m.Pixels[static_cast<size_t>(y - m.Top) * static_cast<size_t>(m.Width) + static_cast<size_t>(x - m.Left)];
  };
  for (const TPiece& p : pieces)
    for (int32_t y = 0; y < p.H; ++y)
      for (int32_t x = 0; x < p.W; ++x) {
        uint8_t& d = at(p.X + x, p.Y + y);
        // Where glyphs overlap, the stronger coverage wins; adding them could run past 255.
        d = std::max(d, p.Bits[static_cast<size_t>(y * p.W + x)]);
      }
  auto line = [&](int32_t top) {
    for (int32_t y = top; y < top + thick; ++y)
      for (int32_t x = OriginX; x < OriginX + Run.Width; ++x) at(x, y) = 255;
  };
  if (l.lfUnderline) line(underTop);
  if (l.lfStrikeOut) line(strikeTop);
  return m;
}

// Swaps red and blue: a COLORREF has red in the low byte, BlendCoverage wants it in the high one.
// 0x0000FF becomes 0xFF0000.
uint32_t Rgb(COLORREF C) { return (C & 0xFF) << 16 | (C & 0xFF00) | (C >> 16 & 0xFF); }

// Called with TextLock released, as it goes through the DC's own drawing and deletes a brush.
void FillColor(HDC DC, const RECT& R, COLORREF Color) {
  const HBRUSH brush = CreateSolidBrush(Color);
  FillRect(DC, &R, brush);
  DeleteObject(brush);
}

// Draws Text with its top-left cell corner at (X, Top); called with TextLock held, which it
// releases around the DC's own drawing calls.
void DrawRun(HDC DC, TFont& Font, const TTextState& State, int32_t X, int32_t Top, const TRun& Run, const TMask& Mask,
             bool Opaque) {
  const COLORREF text = State.Text, back = State.Back;
  const int32_t baseline = Top + Font.Ascent, cell = Font.Ascent + Font.Descent;
  TextLock.unlock();
  // The background covers the text cell, that is the advance width by ascent plus descent. Ink
  // reaching beyond the cell gets no background.
  if (Opaque) FillColor(DC, RECT{X, Top, X + Run.Width, Top + cell}, back);
  BlendCoverage(DC, X + Mask.Left, baseline + Mask.Top, Mask.Width, Mask.Height, Mask.Pixels.data(), Rgb(text));
  TextLock.lock();
}

// Where a run of Width pixels starts (its cell's top-left) for a reference point and alignment.
POINT Aligned(const TFont& Font, UINT Align, int32_t X, int32_t Y, int32_t Width) {
  // The alignment values share bits: TA_CENTER (6) contains TA_RIGHT (2), and TA_BASELINE (24)
  // contains TA_BOTTOM (8). So the wider value is compared in full and tested first; a plain bit
  // test would take right-aligned text for centred.
  if ((Align & TA_CENTER) == TA_CENTER)
    X -= Width / 2;
  else if (Align & TA_RIGHT)
    X -= Width;
  if ((Align & TA_BASELINE) == TA_BASELINE)
    Y -= Font.Ascent;
  else if (Align & TA_BOTTOM)
    Y -= Font.Ascent + Font.Descent;
  return {X, Y};
}

// Runs Use with the DC's font and a copy of its state, under TextLock. Use may release the lock
// while it draws but must hold it again when it returns, since the guard unlocks it. For an
// unknown DC or without a font, the result is the zero value of Use's return type, which callers
// pass on as failure.
template <class F>
auto WithFont(HDC DC, F&& Use) -> decltype(Use(std::declval<TFont&>(), std::declval<TTextState&>())) {
  if (!IsDC(DC)) return {};
  std::unique_lock guard(TextLock);
  TFont* font = FontOf(DC);
  if (!font) return {};
  TTextState state = StateOf(DC);
  return Use(*font, state);
}

// Stores Value and answers the one before; Failure comes back when DC is no device context, and no
// state is created for it.
template <class T>
T SetState(HDC DC, T TTextState::*Field, T Value, T Failure) {
  if (!IsDC(DC)) return Failure;
  std::lock_guard guard(TextLock);
  T& f = StateOf(DC).*Field;
  return std::exchange(f, Value);
}

template <class T>
T GetState(HDC DC, T TTextState::*Field, T Failure) {
  if (!IsDC(DC)) return Failure;
  std::lock_guard guard(TextLock);
  return StateOf(DC).*Field;
}

}  // namespace

// A font already deleted cannot be selected again, even while another DC keeps it alive.
bool TextSelectFont(HDC DC, HGDIOBJ Font, HGDIOBJ& Previous) {
  std::lock_guard guard(TextLock);
  const auto it = Fonts().find(Font);
  if (it == Fonts().end() || it->second->Doomed) return false;
  TTextState& s = StateOf(DC);
  Previous = s.Font;
  // The caller gets a real handle even if nothing was selected before, so it can select it back
  // later. The lock is released because StockFont takes it.
  if (!Previous) {
    TextLock.unlock();
    Previous = StockFont(SYSTEM_FONT);
    TextLock.lock();
  }
  // The new font is stored before Collect runs; otherwise this DC would still count as a holder of
  // the old one and a deleted font would never go.
  s.Font = Font;
  Collect(Previous);
  return true;
}

// False tells the caller that the handle is no font. The font is freed at once if no DC has it
// selected, otherwise when TextSelectFont or TextForgetDC drops the last use.
bool TextDeleteFont(HGDIOBJ Object) {
  std::lock_guard guard(TextLock);
  const auto it = Fonts().find(Object);
  if (it == Fonts().end()) return false;
  if (it->second->Stock) return true;
  // A font still selected into a DC stays until it is deselected, as the system keeps it.
  it->second->Doomed = true;
  Collect(Object);
  return true;
}

void TextForgetDC(HDC DC) {
  std::lock_guard guard(TextLock);
  const auto it = States().find(DC);
  if (it == States().end()) return;
  // The handle is read out first, since erasing the state destroys it, and the state must be gone
  // before Collect looks for holders.
  const HFONT font = it->second.Font;
  States().erase(it);
  Collect(font);
}

// Answers 0 when Font is null or no face could be realised.
HFONT CreateFontIndirectA(const LOGFONTA* Font) {
  if (!Font) return 0;
  std::lock_guard guard(TextLock);
  return Register(Realise(*Font));
}

HFONT CreateFontA(int32_t Height, int32_t Width, int32_t Escapement, int32_t Orientation, int32_t Weight, DWORD Italic,
                  DWORD Underline, DWORD StrikeOut, DWORD CharSet, DWORD OutPrecision, DWORD ClipPrecision,
                  DWORD Quality, DWORD PitchAndFamily, const char* FaceName) {
  LOGFONTA l = DefaultLogical(FaceName ? FaceName : "", Height);
  l.lfWidth = Width, l.lfEscapement = Escapement, l.lfOrientation = Orientation, l.lfWeight = Weight;
  l.lfItalic = static_cast<BYTE>(Italic != 0), l.lfUnderline = static_cast<BYTE>(Underline != 0);
  l.lfStrikeOut = static_cast<BYTE>(StrikeOut != 0), l.lfCharSet = static_cast<BYTE>(CharSet);
  l.lfOutPrecision = static_cast<BYTE>(OutPrecision), l.lfClipPrecision = static_cast<BYTE>(ClipPrecision);
  l.lfQuality = static_cast<BYTE>(Quality), l.lfPitchAndFamily = static_cast<BYTE>(PitchAndFamily);
  return CreateFontIndirectA(&l);
}

// Only these two stock fonts are served here; other objects give 0.
HGDIOBJ GetStockObject(int32_t Object) {
  return Object == SYSTEM_FONT || Object == DEFAULT_GUI_FONT ? StockFont(Object) : 0;
}

// Answers for fonts only. A null Out asks for the size needed; otherwise at most Size bytes are
// copied, so a short buffer gets the front part of the structure.
int32_t GetObjectA(HGDIOBJ Object, int32_t Size, void* Out) {
  std::lock_guard guard(TextLock);
  const auto it = Fonts().find(Object);
  if (it == Fonts().end()) return 0;
  if (!Out) return sizeof(LOGFONTA);
  const int32_t n = std::clamp<int32_t>(Size, 0, sizeof(LOGFONTA));
  std::memcpy(Out, &it->second->Logical, static_cast<size_t>(n));
  return n;
}

// The top byte is dropped, so a stored colour can never equal CLR_INVALID, the failure answer.
COLORREF SetTextColor(HDC DC, COLORREF Color) { return SetState(DC, &TTextState::Text, Color & 0xFFFFFF, CLR_INVALID); }
COLORREF GetTextColor(HDC DC) { return GetState(DC, &TTextState::Text, CLR_INVALID); }
COLORREF SetBkColor(HDC DC, COLORREF Color) { return SetState(DC, &TTextState::Back, Color & 0xFFFFFF, CLR_INVALID); }
COLORREF GetBkColor(HDC DC) { return GetState(DC, &TTextState::Back, CLR_INVALID); }
// Other modes are refused before the state is touched, and 0 can mean failure because neither mode
// has that value.
int32_t SetBkMode(HDC DC, int32_t Mode) {
  if (Mode != TRANSPARENT && Mode != OPAQUE) return 0;
  return SetState(DC, &TTextState::Mode, Mode, 0);
}
int32_t GetBkMode(HDC DC) { return GetState(DC, &TTextState::Mode, 0); }
UINT SetTextAlign(HDC DC, UINT Align) { return SetState(DC, &TTextState::Align, Align, GDI_ERROR); }
UINT GetTextAlign(HDC DC) { return GetState(DC, &TTextState::Align, GDI_ERROR); }

BOOL GetTextMetricsA(HDC DC, TEXTMETRICA* Metrics) {
  if (!Metrics) return 0;
  return WithFont(DC, [&](TFont& f, TTextState&) -> BOOL {
    TEXTMETRICA m{};
    m.tmAscent = f.Ascent, m.tmDescent = f.Descent, m.tmHeight = f.Ascent + f.Descent;
    // The part of the cell beyond the em: a cell of 16 with an em of 13 leaves 3. A cell smaller
    // than the em gives 0.
    m.tmInternalLeading = std::max(0, m.tmHeight - f.PixelSize);
    m.tmAveCharWidth = f.AveWidth, m.tmMaxCharWidth = f.MaxWidth;
    m.tmWeight = f.Logical.lfWeight ? f.Logical.lfWeight : FW_NORMAL;
    m.tmDigitizedAspectX = m.tmDigitizedAspectY = 96;
    m.tmFirstChar = 32, m.tmLastChar = 255, m.tmDefaultChar = '?', m.tmBreakChar = ' ';
    m.tmItalic = f.Logical.lfItalic, m.tmUnderlined = f.Logical.lfUnderline, m.tmStruckOut = f.Logical.lfStrikeOut;
    m.tmPitchAndFamily = FT_IS_FIXED_WIDTH(f.Face.get()) ? 0 : 1;  // the bit set means variable pitch
    m.tmCharSet = f.Logical.lfCharSet;
    *Metrics = m;
    return 1;
  });
}

// Measures advances, not ink: slanted or overhanging strokes may reach past the width. The height
// is the full cell, even for empty text.
BOOL GetTextExtentPoint32A(HDC DC, const char* Text, int32_t Count, SIZE* Size) {
  if (!Size || Count < 0 || (!Text && Count)) return 0;
  return WithFont(DC, [&](TFont& f, TTextState&) -> BOOL {
    *Size = {Shape(f, View(Text, Count)).Width, f.Ascent + f.Descent};
    return 1;
  });
}

// Shapes and renders first, then clips, fills the rectangle and draws the text over it. With no
// text, an opaque rectangle is still filled.
BOOL ExtTextOutA(HDC DC, int32_t X, int32_t Y, UINT Options, const RECT* Rect, const char* Text, UINT Count,
                 const int32_t* Dx) {
  if (!Text && Count) return 0;
  return WithFont(DC, [&](TFont& f, TTextState& s) -> BOOL {
    const TRun run = Shape(f, View(Text, Count), Dx);
    const TMask mask = Rasterise(f, run, 0);
    const POINT at = Aligned(f, s.Align, X, Y, run.Width);
    TextLock.unlock();
    const bool clip = Rect && (Options & ETO_CLIPPED);
    // The clip is saved before it is narrowed, so that RestoreDC below can bring it back.
    const int32_t saved = clip ? SaveDC(DC) : 0;
    if (clip) IntersectClipRect(DC, Rect->left, Rect->top, Rect->right, Rect->bottom);
    if (Rect && (Options & ETO_OPAQUE)) FillColor(DC, *Rect, s.Back);
    TextLock.lock();
    DrawRun(DC, f, s, at.x, at.y, run, mask, s.Mode == OPAQUE);
    if (clip) {
      TextLock.unlock();
      RestoreDC(DC, saved);
      TextLock.lock();
    }
    return 1;
  });
}

BOOL TextOutA(HDC DC, int32_t X, int32_t Y, const char* Text, int32_t Count) {
  // Converting a negative count to unsigned would turn it into a huge length.
  if (Count < 0) return 0;
  return ExtTextOutA(DC, X, Y, 0, nullptr, Text, static_cast<UINT>(Count), nullptr);
}

namespace {

struct TLine {
  std::string Text;
  int32_t Accel = -1;  // byte offset of the underlined accelerator, -1 for none
};

// Removes & prefixes: "&&" is one ampersand, "&x" underlines x.
TLine StripPrefix(std::string_view Text, UINT Format) {
  TLine line;
  for (size_t i = 0; i < Text.size(); ++i) {
    if (!(Format & DT_NOPREFIX) && Text[i] == '&' && i + 1 < Text.size()) {
      ++i;
      if (Text[i] != '&' && line.Accel < 0 && !(Format & DT_HIDEPREFIX))
        line.Accel = static_cast<int32_t>(line.Text.size());
    }
    line.Text += Text[i];
  }
  return line;
}

int32_t Width(TFont& F, std::string_view Text) { return Shape(F, Text).Width; }

// Breaks one paragraph at spaces so that each line fits MaxWidth; a word wider than that
// gets a line of its own.
void Wrap(TFont& F, const TLine& Paragraph, int32_t MaxWidth, std::vector<TLine>& Out) {
  const std::string& t = Paragraph.Text;
  size_t start = 0;
  // Each round measures the whole line from start up to the next word's end, so kerning and spaces
  // count. With "aa bb cc" and room for "aa bb", best moves from 2 to 5, the third word is too
  // wide, and the next line starts at 6 after the space.
  while (true) {
    size_t end = start, best = std::string::npos;
    while (end <= t.size()) {
      const size_t next = t.find(' ', end);
      const size_t wordEnd = next == std::string::npos ? t.size() : next;
      // The first word is taken without measuring, which gives an overlong word its own line and
      // keeps the loop moving. An empty paragraph still yields one empty line.
      if (best != std::string::npos && Width(F, std::string_view(t).substr(start, wordEnd - start)) > MaxWidth) break;
      best = wordEnd;
      if (next == std::string::npos) break;
      end = next + 1;
    }
    TLine line{t.substr(start, best - start), -1};
    // The accelerator goes to the line that holds it, counted from that line's start.
    if (Paragraph.Accel >= static_cast<int32_t>(start) && Paragraph.Accel < static_cast<int32_t>(best))
      line.Accel = Paragraph.Accel - static_cast<int32_t>(start);
    Out.push_back(std::move(line));
    if (best >= t.size()) break;
    start = best;
    while (start < t.size() && t[start] == ' ') ++start;
    if (start >= t.size()) break;
  }
}

// Cuts whole code points off the end until the text with "..." fits MaxWidth.
void Ellipsis(TFont& F, TLine& Line, int32_t MaxWidth) {
  if (Line.Text.empty() || Width(F, Line.Text) <= MaxWidth) return;
  const std::vector<TCodePoint> points = Decode(Line.Text);
  size_t keep = points.size();
  std::string cut;
  // At least one code point goes, since the full text is known not to fit. If nothing fits, "..."
  // alone remains, even when it is wider than MaxWidth.
  do {
    --keep;
    cut = Line.Text.substr(0, keep ? points[keep - 1].Offset + points[keep - 1].Length : 0) + "...";
  } while (keep > 0 && Width(F, cut) > MaxWidth);
  // Less the three dots, the size is the number of bytes kept; an accelerator in the part cut off
  // is dropped.
  if (Line.Accel >= static_cast<int32_t>(cut.size()) - 3) Line.Accel = -1;
  Line.Text = std::move(cut);
}

// Splits the text into paragraphs, strips the prefixes, then wraps and shortens as Format asks.
// DT_SINGLELINE overrides DT_WORDBREAK.
std::vector<TLine> LayOut(TFont& F, std::string_view Text, UINT Format, int32_t MaxWidth) {
  std::vector<TLine> lines;
  std::vector<std::string> paragraphs;
  if (Format & DT_SINGLELINE) {
    // Every line break character becomes a space, so "\r\n" leaves two.
    std::string one(Text);
    std::replace_if(
        one.begin(), one.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    paragraphs.push_back(std::move(one));
  } else {
    size_t start = 0;
    // "a\r\nb\n" gives "a", "b" and an empty third line, which counts towards the height.
    while (true) {
      const size_t nl = Text.find('\n', start);
      std::string p(Text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
      if (!p.empty() && p.back() == '\r') p.pop_back();
      paragraphs.push_back(std::move(p));
      if (nl == std::string_view::npos) break;
      start = nl + 1;
    }
  }
  for (const std::string& p : paragraphs) {
    const TLine stripped = StripPrefix(p, Format);
    if ((Format & DT_WORDBREAK) && !(Format & DT_SINGLELINE))
      Wrap(F, stripped, MaxWidth, lines);
    else
      lines.push_back(stripped);
  }
  if (Format & DT_END_ELLIPSIS)
    for (TLine& l : lines) Ellipsis(F, l, MaxWidth);
  return lines;
}

}  // namespace

// Answers the height of all lines in pixels, or 0 on failure. A negative Count means
// NUL-terminated text.
int32_t DrawTextA(HDC DC, const char* Text, int32_t Count, RECT* Rect, UINT Format) {
  if (!Rect || (!Text && Count)) return 0;
  return WithFont(DC, [&](TFont& f, TTextState& s) -> int32_t {
    const int32_t lineHeight = f.Ascent + f.Descent;
    const std::vector<TLine> lines = LayOut(f, View(Text, Count), Format, Rect->right - Rect->left);
    std::vector<int32_t> widths;
    int32_t widest = 0;
    for (const TLine& l : lines) widths.push_back(Width(f, l.Text)), widest = std::max(widest, widths.back());
    const int32_t total = lineHeight * static_cast<int32_t>(lines.size());
    // Nothing is drawn: the rectangle's right and bottom are moved to fit the text. The width it
    // came in with has already served for wrapping.
    if (Format & DT_CALCRECT) {
      Rect->right = Rect->left + widest;
      Rect->bottom = Rect->top + total;
      return total;
    }
    int32_t top = Rect->top;
    // Vertical placement applies to single lines only. A cell of 16 in a rectangle from 0 to 30
    // starts at 7 when centred.
    if (Format & DT_SINGLELINE) {
      if (Format & DT_VCENTER)
        top = Rect->top + (Rect->bottom - Rect->top - lineHeight) / 2;
      else if (Format & DT_BOTTOM)
        top = Rect->bottom - lineHeight;
    }
    const bool clip = !(Format & DT_NOCLIP);
    TextLock.unlock();
    const int32_t saved = clip ? SaveDC(DC) : 0;
    if (clip) IntersectClipRect(DC, Rect->left, Rect->top, Rect->right, Rect->bottom);
    TextLock.lock();
    for (size_t i = 0; i < lines.size(); ++i, top += lineHeight) {
      const int32_t w = widths[i];
      const int32_t left = Format & DT_CENTER  ? Rect->left + (Rect->right - Rect->left - w) / 2
                           : Format & DT_RIGHT ? Rect->right - w
                                               : Rect->left;
      const TRun run = Shape(f, lines[i].Text);
      TMask mask = Rasterise(f, run, 0);
      DrawRun(DC, f, s, left, top, run, mask, s.Mode == OPAQUE);
      if (lines[i].Accel >= 0) {
        // Decoded to learn how many bytes the accelerator's character takes, as the underline must
        // span a whole character.
        const std::vector<TCodePoint> p =
            Decode(std::string_view(lines[i].Text).substr(static_cast<size_t>(lines[i].Accel)));
        // The underline starts after the width of the text before it: for "Save As" with offset 5,
        // that of "Save ". It then runs for the width of "A", measured alone.
        const int32_t x0 =
            left + Width(f, std::string_view(lines[i].Text).substr(0, static_cast<size_t>(lines[i].Accel)));
        const int32_t x1 =
            x0 +
            (p.empty()
                 ? 0
                 : Width(f, std::string_view(lines[i].Text).substr(static_cast<size_t>(lines[i].Accel), p[0].Length)));
        const int32_t y = top + f.Ascent + f.UnderlinePos;
        TextLock.unlock();
        FillColor(DC, RECT{x0, y, x1, y + f.UnderlineThickness}, s.Text);
        TextLock.lock();
      }
    }
    if (clip) {
      TextLock.unlock();
      RestoreDC(DC, saved);
      TextLock.lock();
    }
    return total;
  });
}

}  // namespace os
