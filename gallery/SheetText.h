// The sheets' own labels, drawn with cairo in opaque colours: the drawing under test is the
// plug-in's, the labels only name it.
#pragma once
#include <cairo.h>

#include <cstdint>
#include <string>

#include "graphics/DIBmp.h"

inline void SheetText(graphics::TDIB& D, double X, double Y, const std::string& S, double Size, uint32_t Color) {
  cairo_surface_t* s =
      cairo_image_surface_create_for_data(D.Image->Bits, CAIRO_FORMAT_ARGB32, D.Width, D.Height, D.WidthBytes);
  cairo_t* c = cairo_create(s);
  cairo_select_font_face(c, "Open Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(c, Size);
  cairo_set_source_rgba(c, ((Color >> 16) & 0xFF) / 255.0, ((Color >> 8) & 0xFF) / 255.0, (Color & 0xFF) / 255.0, 1);
  cairo_move_to(c, X, Y);
  cairo_show_text(c, S.c_str());
  cairo_destroy(c);
  cairo_surface_destroy(s);
}
