// The scroll bar's painting: the track in each style, the knob (a drop-ended bar, a button
// with grip marks, or the owner's drawing) and the arrows with their glyphs.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "windows/QuickScroller.h"
#include "windows/QuickScroller/Internal.h"

namespace windows {

using namespace graphics;

namespace {

// Draws the three parts of a scroll bar, each onto the DIB of its own canvas. Each part first
// gives way to the owner's OnPaintKnob when the handler and the matching option are both set, and
// only otherwise draws itself. The track is drawn according to FStyle. The knob and the arrow
// buttons let TQuickBtn paint their body, except for the drop-ended knob, and add grip lines or a
// glyph on top. Both take their colour from the bar's ActiveColour at their own FX level, so they
// change shade alike.
constexpr int32_t kSimpleAlpha = 224;
constexpr uint32_t kBlack = 0xFF000000;

// ColorToRGB must come first: a system colour is an index and has no channels until it is
// resolved.
uint32_t Pixel(vcl::TColor C) { return ColorToOpaquePixel(static_cast<graphics::TColor>(vcl::ColorToRGB(C))); }

// The parts' FX level, 0..1.
float Level(const controls::TCustomQuickBtn* B) { return static_cast<float>(B->FXAmount()) / controls::FXFull; }

// A black frame W pixels wide inside R.
void Frame(TDIB* S, const vcl::TRect& R, int32_t W) {
  S->FillRect({R.Left, R.Top, R.Right, R.Top + W}, kBlack);
  S->FillRect({R.Left, R.Bottom - W, R.Right, R.Bottom}, kBlack);
  // The side strips run only between the top and bottom strips, which already cover the corners.
  S->FillRect({R.Left, R.Top + W, R.Left + W, R.Bottom - W}, kBlack);
  S->FillRect({R.Right - W, R.Top + W, R.Right, R.Bottom - W}, kBlack);
}

}  // namespace

// Darkens the bar's colour by half its luma, then moves each channel towards the font colour by F.
// Grey 128 with a white font gives 64 at F = 0 and 159 at F = 0.5.
uint32_t TQuickScroller::ActiveColour(float F) {
  const uint32_t c = static_cast<uint32_t>(vcl::ColorToRGB(Color()));
  const uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  // The weights add up to 65536, so dividing by 131072 yields half the luma: 64 for grey 128.
  const int32_t d = static_cast<int32_t>((19595 * r + 38470 * g + 7471 * b) / 131072);
  // A QuickFont colour of -1 means none is set, and the control's own font decides.
  const vcl::TColor fontColor = QuickFont()->Color != -1 ? QuickFont()->Color : Font()->Color();
  const uint32_t font = static_cast<uint32_t>(vcl::ColorToRGB(fontColor));
  // The weight runs from 0 to 256, so a full level reaches the font colour exactly; levels outside
  // 0..1 are held at the ends.
  const int32_t w = F > 0 ? static_cast<int32_t>(std::nearbyint(256 * std::min(F, 1.0f))) : 0;
  uint32_t out = 0xFF000000;
  for (int32_t shift : {0, 8, 16}) {
    const int32_t base = std::max(0, static_cast<int32_t>((c >> shift) & 0xFF) - d);
    const int32_t target = static_cast<int32_t>((font >> shift) & 0xFF);
    // floor rounds down for a falling channel too, where integer division would round towards
    // zero: -100 at weight 1 gives -1, not 0.
    const int32_t v = base + static_cast<int32_t>(std::floor((target - base) * w / 256.0));
    // Pixel words hold red on top: the framework's red (low byte) goes to bits 16..23.
    out |= static_cast<uint32_t>(std::clamp(v, 0, 255)) << (16 - shift);
  }
  return out;
}

void TQuickScroller::PaintTrack(TDIB* Surface) {
  const int32_t b = Metrics()->BorderSize;
  const vcl::TRect client = vcl::Rect(0, 0, ClientWidth(), ClientHeight());
  // The track reaches one border width past each end: start 17, length 100 and border 1 give 16 to
  // 118.
  const int32_t from = FTrackStart - b, to = FTrackStart + FTrackLength + b;
  const vcl::TRect track =
      FOrientation == trHorizontal ? vcl::Rect(from, 0, to, client.Bottom) : vcl::Rect(0, from, client.Right, to);
  if (OnPaintKnob && FOptions.Contains(nbPaint_Background)) {
    OnPaintKnob(this, Surface, track, pkTrack, Focused() ? 1 : 0);
    return;
  }
  const uint32_t face = Pixel(Color());
  switch (FStyle) {
    // Nothing is drawn, so whatever the surface already holds stays visible.
    case ssSimpleTransparent: return;
    case ssSimple:
    case ssSimpleOpaque:
      Surface->FillRect(client, face, FStyle == ssSimple ? kSimpleAlpha : 256);
      if (BorderStyle() == bsBlack) Frame(Surface, client, b);
      return;
    case ssDefault:
      // A sunken channel: the darker shade of the pair with a bevel.
      Surface->FillRect(client, Pixel(FDark));
      DrawBorder(bsSingle, Surface, client, BevelColors(static_cast<graphics::TColor>(FPairColor), 86));
      return;
    case ssSober:
    case ssSoberOpaque: {
      // Only the opaque variant covers the background; plain ssSober blends just the groove over
      // it.
      if (FStyle == ssSoberOpaque) Surface->FillRect(client, face);
      // A slim groove along the middle of the track.
      const int32_t across = SizeAcross(), groove = std::max(b, across / 5);
      // The groove takes a fifth of the thickness but at least a border width. A bar 17 across
      // gets a groove of 3 starting at 7, with 7 left on either side.
      const int32_t at = (across - groove) / 2;
      const vcl::TRect r = FOrientation == trHorizontal ? vcl::Rect(track.Left, at, track.Right, at + groove)
                                                        : vcl::Rect(at, track.Top, at + groove, track.Bottom);
      Surface->FillRect(r, Pixel(FDark), FStyle == ssSober ? kSimpleAlpha : 256);
      return;
    }
    case ssArrowEnds:
    case ssRoundedEnds: {
      // The whole bar as one frame whose ends take the arrows' corner shape.
      TFrameDesc frame;
      frame.Style = FS_Sober;
      frame.Metrics = Metrics();
      frame.Left = 0, frame.Top = 0;
      frame.Right = static_cast<float>(client.Right), frame.Bottom = static_cast<float>(client.Bottom);
      const bool h = FOrientation == trHorizontal;
      const TBtnCornerStyle c =
          FStyle == ssArrowEnds ? (h ? BC_Arrow_Out_H : BC_Arrow_Out_V) : (h ? BC_Rounded_Full_H : BC_Rounded_Full_V);
      for (uint8_t& corner : frame.CornerStyles) corner = c;
      SetFrameColors(frame, static_cast<graphics::TColor>(FDark), static_cast<graphics::TColor>(FLight),
                     static_cast<graphics::TColor>(FDark), static_cast<graphics::TColor>(FPairColor), false);
      PaintFrame(frame, Surface);
      return;
    }
  }
}

void TQuickScroller::Paint() {
  TDIB* surface = Canvas()->DIB;
  // The overlay pass is skipped, so the track is not painted a second time over what the first
  // pass drew.
  if (!surface || Canvas()->PaintFlags & controls::pfOverlayPass) return;
  PaintTrack(surface);
}

// ---- the knob

void TQuickScrollerHandle::Paint() {
  TDIB* surface = Canvas()->DIB;
  TQuickScroller* bar = Bar();
  // The options, orientation and colour all come from the bar, so a knob without one draws
  // nothing.
  if (!surface || !bar) return;
  const vcl::TRect r = vcl::Rect(0, 0, Width(), Height());
  if (bar->OnPaintKnob && bar->Options().Contains(nbPaint_Handle)) {
    bar->OnPaintKnob(bar, surface, r, pkKnob, Down() ? 1 : 0);
    return;
  }
  const bool caption = !Caption().empty();
  // A caption needs a button body, so a captioned knob takes the ordinary path below even in this
  // style.
  if (Style() == FS_VectorTransparent && !caption) {
    const TDispMetrics* m = Metrics();
    const bool h = bar->Orientation() == trHorizontal;
    const float c = static_cast<float>(h ? Height() : Width());
    const float two = m->ScaledF(2);
    // The inset narrows the knob to a slim bar. At scale 1 a thickness of 20 gives an inset of 8.2
    // and a bar of 3.6; at 10 the second bound takes over with 3.75, which leaves 2.5.
    const float inset = 0.41f * c < two ? two : std::min(0.41f * c, (c - m->ScaledF(2.5f)) / 2);
    TFrameDesc frame;
    frame.Metrics = m;
    frame.Left = h ? 0 : inset, frame.Top = h ? inset : 0;
    frame.Right = static_cast<float>(Width()) - (h ? 0 : inset);
    frame.Bottom = static_cast<float>(Height()) - (h ? inset : 0);
    for (uint8_t& corner : frame.CornerStyles) corner = h ? BC_Drop_H : BC_Drop_V;
    // When no path could be made, the else branch fills the same bounds as a plain rectangle in
    // the same colour.
    if (DrawFrameShape(frame, surface)) {
      agg::TVectorEngine* engine = surface->Vector;
      engine->FillColor(bar->ActiveColour(Level(this)));
      engine->NoLine();
      engine->DrawPath(agg::dpFill);
    } else {
      surface->FillRectF({frame.Left, frame.Top, frame.Right, frame.Bottom}, bar->ActiveColour(Level(this)));
    }
    return;
  }
  controls::TQuickBtn::Paint();
  if (caption || bar->Options().Contains(nbNoGrip) || Style() == FS_VectorTransparent) return;
  // Three short grip lines across the middle of the knob.
  const bool h = bar->Orientation() == trHorizontal;
  const float along = static_cast<float>(h ? Width() : Height()), across = static_cast<float>(h ? Height() : Width());
  const float gap = Metrics()->ScaledF(3), half = across * 0.22f;
  // The three lines span two gaps, so a knob shorter than five has no room for them: below 15 at
  // scale 1.
  if (along < 5 * gap) return;
  const uint32_t color = bar->ActiveColour(Level(this));
  for (float i = -1; i <= 1; ++i) {
    // The half pixel centres each line on a pixel row or column. A knob 40 long with a gap of 3
    // gets lines at 17.5, 20.5 and 23.5.
    const float at = std::floor(along / 2 + i * gap) + 0.5f, mid = across / 2;
    if (h)
      surface->AALine(color, 0, at, mid - half, at, mid + half, Metrics()->BorderSizeF, 1);
    else
      surface->AALine(color, 0, mid - half, at, mid + half, at, Metrics()->BorderSizeF, 1);
  }
}

// ---- the arrows

void TQuickScrollerBtn::Paint() {
  TDIB* surface = Canvas()->DIB;
  TQuickScroller* bar = Bar();
  if (!surface || !bar) return;
  if (bar->OnPaintKnob && bar->Options().Contains(nbPaint_Arrows)) {
    // Tag does triple duty: it is the part kind handed to the owner, it selects the axis below
    // (under 2 is horizontal), and it indexes the glyph's angle.
    bar->OnPaintKnob(bar, surface, vcl::Rect(0, 0, Width(), Height()), static_cast<int32_t>(Tag), Down() ? 1 : 0);
    return;
  }
  controls::TQuickBtn::Paint();
  const TDispMetrics* m = Metrics();
  const float f = Level(this);
  const float w = static_cast<float>(Width() - 1), h = static_cast<float>(Height() - 1);
  // As the FX level rises, the glyph slides up to one border width towards its own end of the
  // axis.
  const float o = m->BorderSizeF * f;
  const bool second = Direction() > 0;
  float x, y;
  if (Tag < 2) {
    const float in = std::nearbyint(0.95f * w / 2) - o;
    x = second ? w - 1 - in : in;
    y = h / 2;
  } else {
    const float in = std::nearbyint(0.95f * h / 2) - o;
    y = second ? h - 1 - in : in;
    x = w / 2;
  }
  // A press shows in one of two ways: with tbShowPressed the glyph shifts diagonally, otherwise
  // its stroke thickens further down.
  if (Down() && Options().Contains(controls::tbShowPressed)) {
    const float press = static_cast<float>((m->BorderSize + 1) / 2);
    x += press, y += press;
  }
  // The glyph takes a third of the shorter side but at least 6 scaled units: 6 on a 17 pixel
  // button, 10 on one of 30.
  const float z = std::max(static_cast<float>(m->Scaled(6)), static_cast<float>(std::min(Width(), Height())) / 3);
  static constexpr float kAngles[4] = {std::numbers::pi_v<float>, 0, std::numbers::pi_v<float> / 2,
                                       3 * std::numbers::pi_v<float> / 2};
  const float angle = kAngles[Tag & 3];
  const uint32_t color = bar->ActiveColour(f);
  if (bar->BtnStyle() == FS_GolFlat2) {
    controls::DrawArrowGlyph(surface, color, z, 1, true, 0, x, y, angle, true);
    return;
  }
  float stroke = std::max(z * 0.15f, 1.1f);
  if (Down() && !Options().Contains(controls::tbShowPressed)) stroke *= 1.25f;
  stroke *= 1 + f / 4;
  if (bar->BtnStyle() == FS_Sober && m->BorderSize > 1) {
    // The white copy one pixel lower goes beneath the glyph, so it is drawn first. It fades from
    // 64 to 0 as the FX level rises to 1.
    const int32_t alpha = 64 - static_cast<int32_t>(std::nearbyint(64 * f));
    controls::DrawArrowGlyph(surface, 0xFFFFFFFF, z, 1, false, stroke, x, y + 1, angle, true, alpha * 256 / 255);
  }
  controls::DrawArrowGlyph(surface, color, z, 1, false, stroke, x, y, angle, true);
}

}  // namespace windows
