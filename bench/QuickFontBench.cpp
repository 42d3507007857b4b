// A 20-character label at 11 px: DrawText with a warm cache against cairo drawing the
// same string with the same FreeType face on the same surface; and the cold first draw
// against FreeType and HarfBuzz shaping and rendering with no cache.
#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>

#include <cstdlib>

#include "graphics/QuickFont.h"
#include "os/Module.h"
#include "plugin/Modules.h"
#include "tools/StagedStart.h"

namespace {

using namespace graphics;

constexpr const char* Label = "Osc 2 mix level: 75%";  // 20 characters
constexpr double Pixels = 11;

// The function-local static runs the lambda on the first call and never again. Each benchmark
// calls this first, so a run filtered down to any one of them still gets its start-up.
void StartOnce() {
  static const bool started = [] {
    StartWithStagedRegistry();
    return true;
  }();
  (void)started;
}

String FaceFile() { return ResolveFontFile("OpenSans-Regular"); }

// The surface is filled once, opaque dark grey, and not cleared between iterations, so each pass
// blends its text over the last one's.
struct TSurface {
  TDIB Dib{256, 32, 32, true};
  TSurface() { Dib.FillRect(Dib.ImageRect(), 0xFF202020, 256); }
};

void BM_DrawTextWarm(benchmark::State& state) {
  StartOnce();
  TSurface surface;
  TQuickFont font;
  font.SetName("OpenSans-Regular");
  font.SetHeight(static_cast<float>(Pixels));
  for (auto _ : state) {
    // Built anew each pass, so whatever a draw does with its box, the next starts from the same
    // 248 by 24 pixels.
    TTextBox box{4, 4, 252, 28};
    DrawText(&surface.Dib, &font, Label, 256, 0x00FFFFFF, 0x8000, box);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawTextWarm);

void BM_CairoShowTextWarm(benchmark::State& state) {
  StartOnce();
  TSurface surface;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  FT_Init_FreeType(&library);
  FT_New_Face(library, FaceFile().c_str(), 0, &face);
  cairo_font_face_t* fontFace = cairo_ft_font_face_create_for_ft_face(face, 0);
  // Cairo draws straight into the DIB's pixels with the DIB's own stride and owns neither, so the
  // DIB has to outlive this surface.
  cairo_surface_t* target = cairo_image_surface_create_for_data(surface.Dib.PixelPtr(0, 0), CAIRO_FORMAT_ARGB32, 256,
                                                                32, surface.Dib.WidthBytes);
  cairo_t* cr = cairo_create(target);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  // Slight hinting is the counterpart of FT_LOAD_TARGET_LIGHT in the FreeType benchmark below.
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_set_font_options(cr, options);
  cairo_set_font_face(cr, fontFace);
  cairo_set_font_size(cr, Pixels);
  cairo_set_source_rgb(cr, 1, 1, 1);
  for (auto _ : state) {
    // Showing text advances the current point; without this move each label would start where the
    // last one ended. 16 is the baseline, not the top.
    cairo_move_to(cr, 4, 16);
    cairo_show_text(cr, Label);
    cairo_surface_flush(target);
    benchmark::ClobberMemory();
  }
  cairo_font_options_destroy(options);
  cairo_destroy(cr);
  cairo_surface_destroy(target);
  cairo_font_face_destroy(fontFace);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}
BENCHMARK(BM_CairoShowTextWarm);

void BM_DrawTextCold(benchmark::State& state) {
  StartOnce();
  TSurface surface;
  // Converted once outside the loop, so the conversion is not timed; the request only points into
  // this string.
  const std::u16string text = ToUtf16(Label);
  const String file = FaceFile();
  TQuickFontParams params;
  params.Height = static_cast<float>(Pixels);
  for (auto _ : state) {
    // Nothing else holds this font: releasing it drops it from the cache.
    fontlib::TFontObject* font = FontLibrary().AcquireFont(file.c_str(), &params);
    TLayoutRequest request;
    request.Target = surface.Dib.PixelPtr(0, 0);
    request.Stride = surface.Dib.WidthBytes;
    request.Width = 256, request.Height = 32;
    request.Left = 4, request.Top = 4, request.Right = 252, request.Bottom = 28;
    request.Text = text.c_str();
    request.Color = 0xFFFFFFFF;
    request.Flags = 0x8000;
    font->Entries->Layout(font, &request);
    // Balances AcquireFont in the same pass. A reference left over would keep the font cached, and
    // later passes would no longer be cold.
    font->Entries->Release(font);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawTextCold);

// The plain way: open the face, shape with HarfBuzz, render each glyph and blend it.
void BM_FreeTypeHarfBuzzCold(benchmark::State& state) {
  StartOnce();
  TSurface surface;
  const String file = FaceFile();
  FT_Library library = nullptr;
  FT_Init_FreeType(&library);
  for (auto _ : state) {
    FT_Face face = nullptr;
    FT_New_Face(library, file.c_str(), 0, &face);
    // The size is in 1/64 points, and at 72 dpi a point is a pixel: 11 * 64 = 704 gives 11 px.
    // Width 0 means the same as the height.
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(Pixels * 64), 72, 72);
    hb_font_t* font = hb_ft_font_create_referenced(face);
    // The same load flags as FT_Load_Glyph below, so the advances used in shaping belong to the
    // glyphs rendered.
    hb_ft_font_set_load_flags(font, FT_LOAD_TARGET_LIGHT);
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, Label, -1, 0, -1);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    double pen = 4;
    for (unsigned i = 0; i < count; ++i) {
      // After hb_shape, codepoint holds a glyph index of the face, no longer a Unicode character.
      FT_Load_Glyph(face, info[i].codepoint, FT_LOAD_TARGET_LIGHT);
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
      const FT_Bitmap& bitmap = face->glyph->bitmap;
      // bitmap_top counts up from the baseline at 16 while rows count down: a bitmap_top of 8 puts
      // the first row at 8. The pen is cut to a whole pixel here but keeps its fraction for the
      // next glyph.
      const int left = static_cast<int>(pen) + face->glyph->bitmap_left, top = 16 - face->glyph->bitmap_top;
      for (unsigned y = 0; y < bitmap.rows; ++y)
        for (unsigned x = 0; x < bitmap.width; ++x) {
          const int tx = left + static_cast<int>(x), ty = top + static_cast<int>(y);
          if (tx < 0 || ty < 0 || tx >= 256 || ty >= 32) continue;
          const uint32_t a = bitmap.buffer[y * static_cast<unsigned>(bitmap.pitch) + x];
          auto* pixel = reinterpret_cast<uint32_t*>(surface.Dib.PixelPtr(tx, ty));
          const uint32_t d = *pixel, keep = 255 - a;
          uint32_t out = 0;
          // White at coverage a over each channel, alpha included. With a = 128 over 0x20: 128 +
          // 32 * 127 / 255 = 143. The sum never passes 255, so no channel spills into the next,
          // and an opaque pixel stays opaque.
          for (int shift = 0; shift < 32; shift += 8) out |= ((a + ((d >> shift) & 0xFF) * keep / 255) & 0xFF) << shift;
          *pixel = out;
        }
      // Advances come in 1/64 pixel: 400 moves the pen by 6.25.
      pen += pos[i].x_advance / 64.0;
    }
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    FT_Done_Face(face);
    benchmark::ClobberMemory();
  }
  FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeTypeHarfBuzzCold);

}  // namespace
