// Contact sheets of the drawing primitives and the display metrics: shapes.png (every
// corner style on a wide, a tall and a square frame, filled and stroked, at factors 1,
// 1.5 and 2), primitives.png (lines, discs, rings, sectors, glows, radial fills, the
// spotlight, the gradient tables, every blend mode, the classic frames and borders) and
// metrics.txt (every quantised factor and the desktop safety clip).
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>

#include "graphics/DIBmp.h"
#include "graphics/Primitives.h"
#include "plugin/Modules.h"
#include "signal/VectorEngine.h"
#include "windows/QuickDispMetrics.h"

namespace {

using graphics::TDIB;
using graphics::TRect;

// Opaque pixels with the alpha in the top byte.
constexpr uint32_t kPaper = 0xFFF4F2EE, kInk = 0xFF202428, kBlue = 0xFF3A78C8, kOrange = 0xFFE07A28;

// Text straight onto the surface's pixels through cairo (image coordinates).
void Label(TDIB& D, double X, double Y, const std::string& Text, double Size = 11) {
  // The surface borrows D's pixels and is dropped again at the end. It knows nothing of D's moved
  // origin or clip, so callers pass sheet coordinates and call this outside InCell.
  cairo_surface_t* s =
      cairo_image_surface_create_for_data(D.Image->Bits, CAIRO_FORMAT_ARGB32, D.Width, D.Height, D.WidthBytes);
  cairo_t* c = cairo_create(s);
  cairo_select_font_face(c, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(c, Size);
  cairo_set_source_rgb(c, 0.12, 0.14, 0.16);
  cairo_move_to(c, X, Y);
  cairo_show_text(c, Text.c_str());
  cairo_destroy(c);
  cairo_surface_destroy(s);
}

// Draws into Cell through a moved origin and a clip, as a control would.
template <class F>
void InCell(TDIB& D, const TRect& Cell, F Draw) {
  // Draw works in coordinates that start at 0, 0 in the cell's corner. The clip is set after the
  // move because it is given in those coordinates too.
  D.MoveOrigin(Cell.Left, Cell.Top, graphics::CF_UpdateVector);
  D.SetClipRect({0, 0, Cell.Width(), Cell.Height()});
  Draw();
  // Moves are relative, so the opposite move must run after each Draw. A return inside the
  // callers' lambdas leaves just the lambda and still reaches this line.
  D.MoveOrigin(-Cell.Left, -Cell.Top, graphics::CF_UpdateVector);
  D.ResetClipRect();
}

// The corners a style is shown on: the pointed and skewed styles are made for pairs.
int CornerMask(int Style) {
  // Bit c stands for CornerStyles[c], clockwise from the top left: 1 top-left, 2 top-right, 4
  // bottom-right, 8 bottom-left. The default case relies on the skewed styles being numbered from
  // BC_Skew_H upwards; lower styles without a case get all four corners, 15.
  switch (Style) {
    case graphics::BC_Drop_In_H:
    case graphics::BC_Arrow_In_H: return 1 | 8;                 // left
    case graphics::BC_Arrow_In_V: return 1 | 2;                 // top
    case graphics::BC_Arrow_Out_H: return 2 | 4;                // right
    case graphics::BC_Arrow_Out_V: return 4 | 8;                // bottom
    default: return Style >= graphics::BC_Skew_H ? 1 | 4 : 15;  // skews: top-left, bottom-right
  }
}

std::string CornerMaskText(int Style) {
  // The cases are the sums of CornerMask's bits, such as 9 = 1 + 8 for the left pair. Shapes calls
  // this only for masks other than 15, so the default is left with the skews' 5.
  switch (CornerMask(Style)) {
    case 9: return "left corners";
    case 3: return "top corners";
    case 6: return "right corners";
    case 12: return "bottom corners";
    default: return "top-left, bottom-right";
  }
}

void Shapes(const std::string& Folder) {
  const float factors[3] = {1, 1.5f, 2};
  struct TSize {
    float W, H;
  };
  const TSize sizes[3] = {{44, 18}, {18, 36}, {26, 26}};
  // The tallest frame is 36 * 2 = 72 high and starts 4 down in its cell, ending at 76; the cell is
  // 92 - 8 = 84 high, so it fits.
  const int rowHeight = 92, labelWidth = 160;
  int width = labelWidth;
  // The surface needs its width up front, so this adds up the same truncated cell widths that the
  // drawing loop steps by, twice per size for the filled and the stroked frame. The two formulas
  // must stay alike, or frames run off the sheet.
  for (float f : factors)
    for (const TSize& s : sizes) width += 2 * static_cast<int>(s.W * f + 8);
  // Room for the gap of 8 that follows each of the three factors.
  width += 24;
  TDIB d(width, 40 + rowHeight * graphics::BC_Count, 32, true);
  d.FillRect(d.ImageRect(), kPaper);
  int x = labelWidth;
  for (float f : factors) {
    // Three characters are enough here: 1.500000 is cut to 1.5.
    Label(d, x + 4, 20, "factor " + std::to_string(f).substr(0, 3), 13);
    for (const TSize& s : sizes) x += 2 * static_cast<int>(s.W * f + 8);
    x += 8;
  }
  windows::TDispMetrics metrics;
  for (int style = 0; style < graphics::BC_Count; ++style) {
    const int top = 40 + style * rowHeight;
    if (style % 2) d.FillRect({0, top, width, top + rowHeight}, 0xFFEBE8E2);
    Label(d, 8, top + 24, std::to_string(style) + " " + graphics::CornerStyleNames[style]);
    if (CornerMask(style) != 15) Label(d, 8, top + 40, CornerMaskText(style), 10);
    x = labelWidth;
    for (float f : factors) {
      // 96 PPI is factor 1, so 1.5 asks for 144. The one metrics object is set again for each
      // factor, before the frames that point to it are drawn.
      metrics.SetPPI(static_cast<int32_t>(96 * f), static_cast<int32_t>(96 * f));
      for (const TSize& s : sizes) {
        for (int stroked = 0; stroked < 2; ++stroked) {
          const int cw = static_cast<int>(s.W * f + 8);
          InCell(d, {x, top + 4, x + cw, top + rowHeight - 4}, [&] {
            graphics::TFrameDesc frame;
            frame.Left = 4;
            frame.Top = 4;
            frame.Right = 4 + s.W * f;
            frame.Bottom = 4 + s.H * f;
            if (stroked) {  // a one-unit line inside the frame
              // A stroke is centred on its path, so the path moves in by half the line width and
              // the line's outer edge meets the edge of the filled frame beside it.
              const float half = 0.5f * metrics.BorderSizeF;
              frame.Left += half, frame.Top += half, frame.Right -= half, frame.Bottom -= half;
            }
            // Shifting the mask right by c tests corner c; corners outside the mask stay square.
            // For a style with mask 6, corners 1 and 2 take the style while 0 and 3 do not.
            for (int c = 0; c < 4; ++c)
              frame.CornerStyles[c] =
                  (CornerMask(style) >> c) & 1 ? static_cast<uint8_t>(style) : uint8_t{graphics::BC_Square};
            frame.Metrics = &metrics;
            // Builds the outline that the DrawPath calls below then stroke or fill. On failure the
            // cell stays empty, and x still advances outside the lambda.
            if (!graphics::DrawFrameShape(frame, &d)) return;
            agg::TVectorEngine* v = d.Vector;
            if (stroked) {
              // Turned off so that the cell shows the line alone.
              v->NoFill();
              v->LineColor(kInk);
              v->LineWidth(metrics.BorderSizeF);
              v->DrawPath(agg::dpStroke);
            } else {
              v->FillColor(kBlue);
              v->DrawPath(agg::dpFill);
            }
          });
          x += cw;
        }
      }
      x += 8;
    }
  }
  d.SaveToFile(Folder + "/shapes.png");
}

// Squares are counted from R's own corner, so the pattern starts grey there wherever R lies; odd
// sums of column and row are white. The right and bottom squares are cut to R when its size is no
// multiple of Size.
void Checkerboard(TDIB& D, const TRect& R, int Size) {
  for (int y = R.Top; y < R.Bottom; y += Size)
    for (int x = R.Left; x < R.Right; x += Size)
      D.FillRect({x, y, std::min(x + Size, R.Right), std::min(y + Size, R.Bottom)},
                 ((x - R.Left) / Size + (y - R.Top) / Size) % 2 ? 0xFFFFFFFF : 0xFFB8B8B8);
}

void Primitives(const std::string& Folder) {
  TDIB d(1280, 1500, 32, true);
  d.FillRect(d.ImageRect(), kPaper);
  constexpr double pi = std::numbers::pi;

  // Lines: widths by row, opacity by column group, then end shortenings.
  Label(d, 10, 20, "AALine: widths 1, 1.5, 2, 3, 4, 6 at opacities 1, 0.6, 0.3; shortened ends", 13);
  const float widths[6] = {1, 1.5f, 2, 3, 4, 6};
  const float opacities[3] = {1, 0.6f, 0.3f};
  // Each pair of width and opacity has its own clipped cell, with rows 24 and column groups 250
  // apart.
  for (int w = 0; w < 6; ++w)
    for (int o = 0; o < 3; ++o)
      InCell(d, {10 + o * 250, 30 + w * 24, 250 + o * 250, 52 + w * 24}, [&] {
        // Five slopes per cell: each line runs 36 to the right, and its rise shrinks from 14 at k
        // = 0 to 2 at k = 4.
        for (int k = 0; k < 5; ++k) {
          const float x = 10.0f + static_cast<float>(k) * 45;
          d.AALine(kInk, 0, x, 18, x + 36, 4 + static_cast<float>(k) * 3.0f, widths[w], opacities[o]);
        }
      });
  InCell(d, {770, 30, 1270, 174}, [&] {
    for (int k = 0; k < 8; ++k) {
      // Puts the same amount in the second and the top byte, one for each end. k = 7 gives 224 in
      // both, 0xE000E000; the cast to unsigned comes before the shift because 224 << 24 does not
      // fit a signed int.
      const uint32_t flags = static_cast<uint32_t>(k * 32) << 8 | static_cast<uint32_t>(k * 32) << 24;
      // The faint line has no shortening and the same width, so it shows through where the ink
      // line on top of it stops early.
      d.AALine(kOrange, 0, 10, 8.0f + static_cast<float>(k) * 17, 480, 8.0f + static_cast<float>(k) * 17, 4, 0.25f);
      d.AALine(kInk, flags, 10, 8.0f + static_cast<float>(k) * 17, 480, 8.0f + static_cast<float>(k) * 17, 4, 1);
    }
  });

  // Discs and rings, radius 1 to 40.
  Label(d, 10, 196, "AADisc: discs and rings (width 3), radius 1 to 40; DrawRing through the engine", 13);
  InCell(d, {10, 204, 1270, 300}, [&] {
    float x = 4;
    for (float r : {1.0f, 1.5f, 2.0f, 3.0f, 4.0f, 6.0f, 8.0f, 12.0f, 16.0f, 20.0f, 28.0f, 40.0f}) {
      // Centring at x + r puts the disc's left edge at x, and the step of 2 * r + 8 leaves the
      // same gap of 8 whatever the radius.
      d.AADisc(kBlue, x + r, 46, 0, r, 1);
      x += 2 * r + 8;
    }
  });
  InCell(d, {10, 300, 1270, 396}, [&] {
    float x = 4;
    for (float r : {1.0f, 1.5f, 2.0f, 3.0f, 4.0f, 6.0f, 8.0f, 12.0f, 16.0f, 20.0f, 28.0f, 40.0f}) {
      // The same call with 3 where the discs above pass 0 draws a ring instead.
      d.AADisc(kInk, x + r, 46, 3, r, 1);
      x += 2 * r + 8;
    }
  });
  InCell(d, {10, 396, 1270, 492}, [&] {
    // Null when there is no vector engine; the cell then stays blank and the sheet goes on.
    agg::TVectorEngine* v = d.GetVector();
    if (!v) return;
    v->LineColor(kInk);
    v->FillColor(0xFFD6E4F5);
    double x = 4;
    for (double r : {2.0, 3.0, 4.0, 6.0, 8.0, 12.0, 16.0, 20.0, 28.0, 40.0}) {
      d.DrawRing(x + r + 2, 48, r, 2);
      x += 2 * r + 12;
    }
  });

  // Sectors, glows, radial fills.
  Label(d, 10, 512, "AASector (plain, feathered, tail, clockwise); Glow; DitheredGlow; RadialFill", 13);
  InCell(d, {10, 520, 1270, 640}, [&] {
    d.FillRect({0, 0, 1260, 120}, 0xFF2A2E34);
    for (int k = 0; k < 5; ++k) {
      const float cx = 60.0f + static_cast<float>(k) * 110;
      // A ring of radius 44 and width 14 lies under each sector as its track: 44 - 14 = 30 is the
      // sector's inner radius.
      d.AADisc(0xFF404852, cx, 60, 14, 44, 1);
      // The first sector has hard edges and the others a feather of 4; the last two also get the
      // tail and run clockwise.
      d.AASector(kOrange, k >= 3 ? graphics::SF_Tail | graphics::SF_Clockwise : 0, cx, 60, 30, 44, 1, k == 0 ? 0 : 4,
                 static_cast<float>(pi / 2 - k * 0.6), static_cast<float>(1 + k * 0.9), 0.2f, 0);
    }
    d.Glow(0xFFFFD070, 640, 60, 50, 3, 1);
    d.DitheredGlow(0xFF70D0FF, 760, 60, 50, 3, 1);
    d.RadialFill(0xFFFFFFFF, 880, 60, 10, 50, 1, 0);
    d.RadialFill(0xFFE07A28, 1000, 60, 30, 50, 0.2f, 1);
    d.Glow(0xFFFFFFFF, 1140, 60, 8, 2, 1);
  });

  // Spotlight over a grey field, and the gradient tables through the engine.
  Label(d, 10, 660,
        "Spotlight with its dither (aspect 1 and 0.5); gradient tables: 2 colours, 3 colours, shade, mirror", 13);
  InCell(d, {10, 668, 530, 828}, [&] {
    d.FillRect({0, 0, 520, 160}, 0xFF606060);
    // Both spotlights fall on the same grey, each limited to its own rectangle with 10 of
    // untouched field between them.
    graphics::Spotlight(&d, {0, 0, 250, 160}, 0x40000000, 125, 60, 130, 1, 0.9f);
    graphics::Spotlight(&d, {260, 0, 520, 160}, 0x60000000, 390, 20, 120, 0.5f, 1);
  });
  InCell(d, {540, 668, 1270, 828}, [&] {
    agg::TVectorEngine* v = d.GetVector();
    if (!v) return;
    // The last argument is the table's slot: 0 to 3 are filled here before the loop below reads
    // them as t and the radial fills use 0 and 3.
    d.SetGradient2(0xFF1C3F70, 0xFFB8D8FF, 0, 0, 0);
    d.SetGradient3(0xFF802020, 0xFFFFE080, 0xFF208040, 128, 0, 0, 0, 1);
    d.SetGradientShade(0xFF808080, 0, -60, 60, 1, 2);
    d.SetGradient2(0xFF000000, 0xFFFFFFFF, 0, graphics::GF_Mirror, 3);
    for (int t = 0; t < 4; ++t) {
      v->LinearGradient(10, 0, 340, 0, t);
      v->NoLine();
      v->Rectangle(10, 6 + t * 38, 340, 38 + t * 38);
    }
    v->RadialGradient(450, 80, 70, 0);
    v->Ellipse(450, 80, 70, 70);
    // The focus is 30 left of and 30 above the centre, about 42 away, so it stays inside the
    // radius of 70.
    v->RadialGradientFocus(620, 80, 70, 590, 50, 3);
    v->Ellipse(620, 80, 70, 70);
    // Leaves the engine on a plain colour instead of a gradient.
    v->FillColor(kBlue);
  });

  // Blend modes over a checkerboard.
  Label(d, 10, 850,
        "Blend modes 0..28: an orange disc at 80 % over a checkerboard with a blue bar (cleared pixels show black)",
        13);
  for (int mode = 0; mode < agg::bmCount; ++mode) {
    const int col = mode % 10, row = mode / 10;
    // Ten modes to a row: mode 28 is column 8, row 2, at 1018, 1100. The board fills the upper 100
    // of the cell's 120, which leaves a strip for the caption.
    const TRect cell{10 + col * 126, 860 + row * 120, 130 + col * 126, 980 + row * 120};
    InCell(d, cell, [&] {
      Checkerboard(d, {0, 0, 120, 100}, 10);
      agg::TVectorEngine* v = d.GetVector();
      if (!v) return;
      v->NoLine();
      v->FillColor(0xB02A50C8);
      v->Rectangle(10, 30, 110, 60);
      // Set after the bar, so the bar is painted normally and only the disc uses the mode.
      v->SetBlendMode(mode);
      v->FillColor(0xCCE07A28);
      v->Ellipse(60, 50, 36, 36);
      // The mode stays in the engine, so without this the next cell's bar would be blended with
      // it.
      v->SetBlendMode(agg::bmNormal);
    });
    // Placed from the sheet's coordinates, outside InCell, because Label ignores the moved origin.
    Label(d, cell.Left + 2, cell.Bottom - 6, std::to_string(mode) + " " + agg::BlendModeNames[mode], 10);
  }

  // Classic frames up and down, and the borders.
  Label(d, 10, 1240, "DrawClassicFrame 2..13, up and down; DrawBorder styles", 13);
  const graphics::TBevelColors bevel = graphics::BevelColors(0x00A0A4A8, 86);
  // In the order of the style numbers from 2 on; the loop looks names up with style - 2, so the
  // array and its bounds must change together.
  static const char* const frameNames[12] = {"Gol3D",       "Gol3D2", "GolFlat",  "GolFlat2",
                                             "GolGradient", "Raised", "Engraved", "Plain",
                                             "FlatBorder",  "Glass",  "Glass2",   "GolFlatOld"};
  for (int style = 2; style <= 13; ++style) {
    const int x = 10 + (style - 2) * 104;
    Label(d, x, 1344, frameNames[style - 2], 10);
    for (int down = 0; down < 2; ++down)
      InCell(d, {x, 1250 + down * 44, x + 96, 1290 + down * 44}, [&] {
        graphics::DrawClassicFrame(static_cast<graphics::TBtnFrameStyle>(style), &d, {0, 0, 96, 40}, bevel, down);
      });
  }
  const graphics::TQuickBorderStyle borders[] = {graphics::bsRaised,     graphics::bsSingle,     graphics::bsDouble,
                                                 graphics::bsFlatSingle, graphics::bsFlatDouble, graphics::bsBlack};
  static const char* const borderNames[6] = {"bsRaised",     "bsSingle",     "bsDouble",
                                             "bsFlatSingle", "bsFlatDouble", "bsBlack"};
  for (int k = 0; k < 6; ++k) Label(d, 10 + k * 104, 1408, borderNames[k], 10);
  for (int k = 0; k < 6; ++k)
    InCell(d, {10 + k * 104, 1356, 106 + k * 104, 1396}, [&] {
      // The face colour goes down first, so the border is seen against the surface it belongs to
      // instead of the paper.
      d.FillRect({0, 0, 96, 40}, graphics::ColorToOpaquePixel(bevel.Face));
      graphics::DrawBorder(borders[k], &d, {0, 0, 96, 40}, bevel);
    });
  d.SaveToFile(Folder + "/primitives.png");
}

// ClipScreen takes no arguments, so the height to pretend reaches it through this variable.
int32_t Desktop = 1080;
windows::TScreenFacts ClipScreen() {
  windows::TScreenFacts s;
  s.DesktopHeight = Desktop;
  return s;
}

void Metrics(const std::string& Folder) {
  std::ofstream out(Folder + "/metrics.txt");
  char line[256];
  for (int flags = 1; flags >= 0; --flags) {
    // A global setting, put in place before SetPPI so that the factors below are worked out under
    // it.
    windows::PPIFlags = flags;
    out << "PPI flags " << flags << "\n";
    out << " PPI  Factor InvFactor Border Thin StrokeF HalfStrokeF IntFactor Scaled(10) Scaled(1)\n";
    for (int ppi : {96, 120, 144, 168, 192, 240, 288, 336, 384}) {
      windows::TDispMetrics m;
      m.SetPPI(ppi, ppi);
      std::snprintf(line, sizeof line, "%4d  %5.2f  %8.5f  %5d %4d  %6.3f  %10.3f  %8d  %9d  %9d\n", m.PPI, m.Factor,
                    m.InvFactor, m.BorderSize, m.ThinBorderSize, m.StrokeFactor, m.HalfStrokeFactor, m.IntFactor,
                    m.Scaled(10), m.Scaled(1));
      out << line;
    }
    out << "\n";
  }
  // The loop above ends with the flags at 0, so they are set back to 1 for the second table.
  windows::PPIFlags = 1;
  out << "Desktop safety clip (main = popups = toolbars = 288)\n";
  out << " desktop  limit  main PPI  popups PPI  rounded PPI  notice\n";
  // From here on the scaling code sees ClipScreen's desktop instead of the real one, which makes
  // the table the same on any machine.
  windows::ScreenFactsSource = ClipScreen;
  for (int32_t h : {600, 768, 1080, 1440, 2160}) {
    Desktop = h;
    // Emptied before each run, so a row shows just the notice its own height caused.
    windows::ScalingNotice.clear();
    windows::ApplyGuiScaling(288, 0, 0, 0, 0);
    // The limit column is worked out here in whole numbers: 1080 * 96 / 512 gives 202, and 2160
    // gives 405, above the 288 asked for.
    std::snprintf(line, sizeof line, " %7d  %5d  %8d  %10d  %11d  %s\n", h, h * 96 / 512, windows::MainMetrics->PPI,
                  windows::PopupMetrics->PPI, windows::RoundedMetrics->PPI, windows::ScalingNotice.c_str());
    out << line;
  }
  // Puts the real screen query back, so the pretended desktop ends with this method.
  windows::ScreenFactsSource = windows::ReadScreenFacts;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : ".";
  // Comes before the drawing, which needs the vector engine, and is matched by EndModules after
  // the last sheet, when the surfaces local to the methods are gone.
  kp::StartModules();
  if (!graphics::VectorFactory) std::fprintf(stderr, "gallery: the signal library's vector engine is missing\n");
  Shapes(folder);
  Primitives(folder);
  Metrics(folder);
  kp::EndModules();
  // Releases cairo's static caches, so it must stay after the last cairo call.
  cairo_debug_reset_static_data();
  return 0;
}
