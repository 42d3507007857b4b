// Contact sheet of the button frame painter: frames.png shows every vector frame style in a
// row, on the editor's background, at factors 1 and 2. Per factor: amount 0, 0.5 and 1,
// a flash, the disabled opacity, then the corner styles square, full rounding, the tabs'
// pointed right corners and a round button. Each frame carries a caption in its inner
// rectangle, coloured as a button colours it. A last row shows the editor's oscillator tabs
// and invert buttons at their own sizes.
#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>
#include <string>

#include "graphics/DIBmp.h"
#include "graphics/Primitives.h"
#include "plugin/Modules.h"
#include "windows/QuickDispMetrics.h"

namespace {

using namespace graphics;

constexpr uint32_t kEditorBack = 0xFF5D686E;  // the editor form's colour
constexpr uint32_t kBand = 0xFF58636A;
constexpr TColor kFace = 0x004A443A, kCaption = 0x00BEB8AD, kLime = 0x0058E7B1, kOrange = 0x0030A8FF,
                 kDeep = 0x00221F1A;

// Text onto the surface's pixels through cairo, in image coordinates; Centre puts the
// text's middle at X.
void Text(TDIB& D, double X, double Y, const std::string& S, double Size, uint32_t Color, bool Centre = false) {
  cairo_surface_t* s =
      cairo_image_surface_create_for_data(D.Image->Bits, CAIRO_FORMAT_ARGB32, D.Width, D.Height, D.WidthBytes);
  cairo_t* c = cairo_create(s);
  cairo_select_font_face(c, "Open Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(c, Size);
  cairo_set_source_rgba(c, ((Color >> 16) & 0xFF) / 255.0, ((Color >> 8) & 0xFF) / 255.0, (Color & 0xFF) / 255.0,
                        (Color >> 24) / 255.0);
  if (Centre) {
    cairo_text_extents_t e;
    cairo_text_extents(c, S.c_str(), &e);
    X -= e.x_advance / 2;
  }
  cairo_move_to(c, X, Y);
  cairo_show_text(c, S.c_str());
  cairo_destroy(c);
  cairo_surface_destroy(s);
}

// What a button of Style hands the painter, with its colours.
TFrameDesc Button(int Style, float W, float H, const uint8_t (&Corners)[4], const windows::TDispMetrics& M,
                  float Amount, float Flash) {
  TFrameDesc f;
  f.Style = static_cast<uint8_t>(Style);
  f.Amount = Amount;
  f.Flash = Flash;
  f.Right = W;
  f.Bottom = H;
  for (int c = 0; c < 4; ++c) f.CornerStyles[c] = Corners[c];
  f.Metrics = &M;
  TColor color = kFace, extra = kDeep;
  switch (Style) {
    case FS_Pad:
    case FS_TitleBar:
    case FS_SoberOutlineColor:
    case FS_SoberOutlineSwitch:
    case FS_SoberOutlineFill: color = kLime; break;
    case FS_Pad2Color: color = kLime, extra = kOrange; break;
    case FS_ColorBtn: color = kOrange; break;
    case FS_Channel: extra = kLime; break;
    default: break;
  }
  // The switch is shown down from half the amount on, as a toggled invert button.
  SetFrameColors(f, color, kCaption, extra, 0x006E685D, Style == FS_SoberOutlineSwitch && Amount >= 0.5f);
  return f;
}

// The caption colour of a vector button (glyph-less, without highlight options).
TColor CaptionOf(const TFrameDesc& F, TColor Color) {
  switch (F.Style) {
    case FS_SoberOutlineSwitch: return F.Amount >= 0.5f ? Color : kCaption;
    case FS_Pad:
    case FS_TitleBar:
    case FS_Pad2Color: return MixColors(Brighten(Color, -68), kCaption, static_cast<int32_t>(F.Amount * 256));
    case FS_SoberOutlineColor:
    case FS_SoberOutlineTransparent:
    case FS_SoberOutlineFill: return MixColors(Color, kCaption, static_cast<int32_t>(F.Amount * 256));
    case FS_ColorBtn: return kDeep;  // a colour swatch takes a dark caption
    default: return kCaption;
  }
}

// Paints F at (X, Y) of D, through a scratch surface at Opacity (of 256) when below 256.
void Place(TDIB& D, int X, int Y, const TFrameDesc& F, int Opacity, const std::string& Caption,
           TColor CaptionColor = 0xFFFFFFFF) {
  const int w = static_cast<int>(F.Right) + 4, h = static_cast<int>(F.Bottom) + 6;
  TDIB layer(w, h, 32, true);
  layer.FillRect(layer.ImageRect(), 0);
  const TFloatRect inner = PaintFrame(F, &layer);
  const TColor color = F.FillColor;
  const TColor caption =
      CaptionColor != 0xFFFFFFFF ? CaptionColor : CaptionOf(F, F.Style == FS_SoberOutlineSwitch ? kLime : color);
  const float size = (inner.Bottom - inner.Top) * 0.5f;
  Text(layer, (inner.Left + inner.Right) / 2, (inner.Top + inner.Bottom) / 2 + size * 0.36, Caption, size,
       ColorToOpaquePixel(caption), true);
  layer.AlphaDrawTo(&D, X, Y, layer.ImageRect(), Opacity);
}

constexpr int kEditorRow = 150;

// The editor's own buttons at their sizes: an oscillator tab up and pressed, and an invert
// button up, hovered, down, and down and hovered; at factors 1 and 2.
void EditorButtons(TDIB& D, int Y) {
  Text(D, 10, Y + 24, "editor: oscillator tab (FS_SoberPlain, 36 x 52), invert button (FS_SoberOutlineSwitch, 34 x 34)",
       12, 0xFFE8E4DC);
  constexpr uint8_t tab[4] = {BC_Square, BC_Arrow_Out_H, BC_Arrow_Out_H, BC_Square};
  constexpr uint8_t round[4] = {BC_Rounded_Full, BC_Rounded_Full, BC_Rounded_Full, BC_Rounded_Full};
  int x = 190;
  for (int k = 1; k <= 2; ++k) {
    windows::TDispMetrics m;
    m.SetPPI(96 * k, 96 * k);
    const float f = static_cast<float>(k);
    for (float amount : {0.0f, 1.0f}) {
      TFrameDesc t;
      t.Style = FS_SoberPlain;
      t.Amount = amount;
      t.Right = 36 * f, t.Bottom = 52 * f;
      std::copy(std::begin(tab), std::end(tab), t.CornerStyles);
      t.Metrics = &m;
      SetFrameColors(t, 0x003E382D, 0x008E887D, 0, 0x006E685D, amount > 0);
      Place(D, x, Y + 36, t, 256, "1");
      x += static_cast<int>(t.Right) + 12;
    }
    for (auto [hover, down] : {std::pair{0.0f, false}, {1.0f, false}, {0.0f, true}, {1.0f, true}}) {
      TFrameDesc b;
      b.Style = FS_SoberOutlineSwitch;
      b.Amount = hover;
      b.Right = b.Bottom = 34 * f;
      std::copy(std::begin(round), std::end(round), b.CornerStyles);
      b.Metrics = &m;
      SetFrameColors(b, kLime, 0x008E887D, 0, 0x006E685D, down);
      Place(D, x, Y + 36, b, 256, down ? "/" : "-", down ? kLime : 0x008E887D);
      x += static_cast<int>(b.Right) + 12;
    }
    x += 30;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : ".";
  kp::StartModules();
  if (!VectorFactory) std::fprintf(stderr, "gallery: the signal library's vector engine is missing\n");

  constexpr uint8_t medium[4] = {BC_Rounded_Medium, BC_Rounded_Medium, BC_Rounded_Medium, BC_Rounded_Medium};
  constexpr uint8_t square[4] = {BC_Square, BC_Square, BC_Square, BC_Square};
  constexpr uint8_t full[4] = {BC_Rounded_Full, BC_Rounded_Full, BC_Rounded_Full, BC_Rounded_Full};
  constexpr uint8_t tab[4] = {BC_Square, BC_Arrow_Out_H, BC_Arrow_Out_H, BC_Square};
  struct TColumn {
    const char* Title;
    const uint8_t (&Corners)[4];
    float Amount, Flash;
    int Opacity;
    bool Round;
  };
  const TColumn columns[] = {{"amount 0", medium, 0, 0, 256, false}, {"0.5", medium, 0.5f, 0, 256, false},
                             {"1", medium, 1, 0, 256, false},        {"flash", medium, 0, 0.6f, 256, false},
                             {"disabled", medium, 0, 0, 100, false}, {"square", square, 0, 0, 256, false},
                             {"full", full, 0, 0, 256, false},       {"tab", tab, 1, 0, 256, false},
                             {"round", full, 0, 0, 256, true},       {"round 1", full, 1, 0, 256, true}};
  const int labelWidth = 190, gap = 10;
  const float factors[2] = {1, 2};
  int width = labelWidth;
  for (float f : factors)
    for (const TColumn& c : columns) width += static_cast<int>((c.Round ? 26 : 64) * f) + gap;
  width += 2 * gap;
  const int styles = FS_Pad2Color - FS_Sober + 1;
  int height = 44;
  for (int s = 0; s < styles; ++s) height += static_cast<int>(26 * 2) + 14;
  height += kEditorRow;

  TDIB d(width, height, 32, true);
  d.FillRect(d.ImageRect(), kEditorBack);
  windows::TDispMetrics metrics[2];
  int x = labelWidth;
  for (int k = 0; k < 2; ++k) {
    metrics[k].SetPPI(static_cast<int32_t>(96 * factors[k]), static_cast<int32_t>(96 * factors[k]));
    Text(d, x, 16, "factor " + std::to_string(static_cast<int>(factors[k])), 13, 0xFFE8E4DC);
    for (const TColumn& c : columns) {
      const int cw = static_cast<int>((c.Round ? 26 : 64) * factors[k]);
      Text(d, x + cw / 2.0, 36, c.Title, 10, 0xFFD0CCC4, true);
      x += cw + gap;
    }
    x += gap;
  }
  int y = 44;
  for (int s = 0; s < styles; ++s) {
    const int rowHeight = 26 * 2 + 14;
    if (s % 2) d.FillRect({0, y, width, y + rowHeight}, kBand);
    Text(d, 10, y + rowHeight / 2.0 + 4, std::to_string(FS_Sober + s) + " " + graphics::FrameStyleNames[FS_Sober + s],
         12, 0xFFE8E4DC);
    x = labelWidth;
    for (int k = 0; k < 2; ++k) {
      const float f = factors[k];
      for (const TColumn& c : columns) {
        const float w = (c.Round ? 26 : 64) * f, h = (c.Round ? 26 : 24) * f;
        const TFrameDesc frame = Button(FS_Sober + s, w, h, c.Corners, metrics[k], c.Amount, c.Flash);
        Place(d, x, y + (rowHeight - static_cast<int>(h)) / 2, frame, c.Opacity, c.Round ? "I" : "Osc");
        x += static_cast<int>(w) + gap;
      }
      x += gap;
    }
    y += rowHeight;
  }
  EditorButtons(d, y);
  d.SaveToFile(folder + "/frames.png");
  kp::EndModules();
  cairo_debug_reset_static_data();
  return 0;
}
