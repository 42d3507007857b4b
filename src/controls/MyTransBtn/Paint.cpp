// Painting of buttons: frame, glyph, down arrow and caption, the caption colour rules, the
// arrow glyph and the vector checks.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "controls/MyTransBtn.h"
#include "windows/QuickDispMetrics.h"
#include "windows/QuickTimers.h"

namespace controls {

namespace {

using graphics::TFloatRect;
using vcl::TRect;

// Both tests rely on the order of the enumeration. FS_VectorTransparent itself is neither vector
// nor classic, so PaintFace draws no frame for it, gives it the classic arrow size and fades its
// disabled caption instead of embossing it.
bool IsVectorStyle(TBtnFrameStyle S) { return S > graphics::FS_VectorTransparent; }
bool IsClassicStyle(TBtnFrameStyle S) { return S < graphics::FS_VectorTransparent; }

int32_t Channel(vcl::TColor C, int32_t Shift) { return static_cast<int32_t>((C >> Shift) & 0xFF); }
// Red sits in the low byte. Each channel is clamped, so callers may pass sums outside 0 to 255:
// 300 is stored as 255 and -20 as 0.
vcl::TColor Pack(int32_t R, int32_t G, int32_t B) {
  return static_cast<vcl::TColor>(std::clamp(R, 0, 255) | std::clamp(G, 0, 255) << 8 | std::clamp(B, 0, 255) << 16);
}
// A VCL colour as an opaque pixel word.
uint32_t Pixel(vcl::TColor C) {
  // ColorToRGB comes first because a system colour index holds no channel bytes to rearrange.
  const graphics::TColor rgb = graphics::ColorOf(vcl::ColorToRGB(C));
  // Swaps the lowest and third bytes and sets full alpha: 0x112233 becomes 0xFF332211.
  return 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

}  // namespace

// W is the weight of A: 1 gives A and 0 gives B. A weight above 1 moves past A, away from B, and
// Pack clamps the result. With a = 100, b = 200 and W = 1.375 a channel becomes 62.5, rounded to
// 63.
vcl::TColor MixColor(vcl::TColor A, vcl::TColor B, float W) {
  const auto mix = [W](int32_t a, int32_t b) {
    return static_cast<int32_t>(std::lround(static_cast<float>(b) + static_cast<float>(a - b) * W));
  };
  return Pack(mix(Channel(A, 0), Channel(B, 0)), mix(Channel(A, 8), Channel(B, 8)),
              mix(Channel(A, 16), Channel(B, 16)));
}

// Adds N to each channel, so a negative N darkens. Clamping can shift the hue once one channel
// reaches its limit before the others.
vcl::TColor LightenColor(vcl::TColor C, int32_t N) {
  return Pack(Channel(C, 0) + N, Channel(C, 8) + N, Channel(C, 16) + N);
}

// ---- the look

float TCustomQuickBtn::EffectAmount() const {
  // Only FX_Blend follows the animation counter. The other effect types, FX_HRasterBlend included,
  // jump between 0 and 1 with the down state.
  if (FFXType == FX_Blend) return static_cast<float>(FFXAmount) / FXFull;
  return FDown ? 1.0f : 0.0f;
}

vcl::TColor TCustomQuickBtn::CaptionFontColor() const {
  auto* self = const_cast<TCustomQuickBtn*>(this);
  // A quick font colour of -1 means not set and falls through to the ordinary font. HasQuickFont
  // is tested first, so QuickFont is not called here without one. The const_cast above lets this
  // const method use those accessors.
  if (self->HasQuickFont() && self->QuickFont()->Color != -1) return vcl::ColorToRGB(self->QuickFont()->Color);
  return vcl::ColorToRGB(Font()->Color());
}

vcl::TColor TCustomQuickBtn::CaptionColor() const {
  using namespace graphics;
  const vcl::TColor color = vcl::ColorToRGB(Color());
  vcl::TColor caption = CaptionFontColor();
  // A pressed switch shows its caption in the face colour itself, and the animation amount plays
  // no part.
  if (FStyle == FS_SoberOutlineSwitch && FDown) {
    caption = color;
  } else {
    const bool outline =
        FStyle == FS_SoberOutlineColor || FStyle == FS_SoberOutlineTransparent || FStyle == FS_SoberOutlineFill;
    const bool pad = FStyle == FS_Pad || FStyle == FS_TitleBar || FStyle == FS_Pad2Color;
    if (outline || pad) {
      float amount = EffectAmount();
      // A latched button whose effect runs on hover keeps the full pressed look while it is down,
      // whatever the hover animation's current amount.
      if (outline && StayDown() && FFXWhen == FX_OnOver && FDown) amount = 1;
      // Outline styles use the face colour as it is; pad styles use it darkened by 68 per channel.
      const vcl::TColor style = outline ? color : LightenColor(color, -68);
      // With tbLightenCaption the font colour is ignored and up to 32 is added to the style
      // colour; an amount of 0.5 adds 16. Without it the caption goes from the font colour at
      // amount 0 to the style colour at amount 1.
      caption = FOptions.Contains(tbLightenCaption)
                    ? LightenColor(style, static_cast<int32_t>(std::nearbyint(amount * 32)))
                    : MixColor(style, caption, amount);
    }
  }
  const bool highlight = FOptions.Contains(tbHighlight) && (FDown || (FHot && FOptions.Contains(tbOnOver)));
  const bool arrow = FOptions.Contains(tbDownArrow) && FDown && FStyle != FS_Pad && FStyle != FS_Pad2Color;
  if (highlight || arrow) {
    // Both 0 and clNone count as no extra colour here, and the extra colour replaces the caption
    // colour on the two transparent styles alone.
    if (FExtraColor != 0 && FExtraColor != vcl::clNone && (FStyle == FS_Transparent || FStyle == FS_VectorTransparent))
      return vcl::ColorToRGB(FExtraColor);
    // The weight of 1.375 pushes the caption beyond its own colour, away from the face, which
    // raises the contrast.
    return MixColor(caption, color, 352.0f / 256.0f);
  }
  return caption;
}

graphics::TFrameDesc TCustomQuickBtn::FrameDesc(const TFloatRect& R) const {
  graphics::TFrameDesc f;
  f.Style = FStyle;
  f.Amount = EffectAmount();
  f.Flash = FFlash;
  f.Left = R.Left, f.Top = R.Top, f.Right = R.Right, f.Bottom = R.Bottom;
  for (int32_t i = 0; i < 4; ++i) f.CornerStyles[i] = FCorners[i];
  // Without tbBorder the frame gets no border bits, whatever BorderStyleEx holds.
  f.Border = FOptions.Contains(tbBorder) ? static_cast<uint16_t>(FBorderStyleEx.Bits()) : 0;
  f.Metrics = MetricsOf(this);
  const vcl::TColor parent = Parent() ? vcl::ColorToRGB(Parent()->Color()) : vcl::ColorToRGB(Color());
  // An extra colour of clNone is replaced by the parent's colour, and without a parent the
  // control's own colour stands in for that.
  const vcl::TColor extra = FExtraColor == vcl::clNone ? parent : vcl::ColorToRGB(FExtraColor);
  graphics::SetFrameColors(f, graphics::ColorOf(vcl::ColorToRGB(Color())), graphics::ColorOf(CaptionFontColor()),
                           graphics::ColorOf(extra), graphics::ColorOf(parent), FDown);
  return f;
}

vcl::TPoint TCustomQuickBtn::GlyphBoxSize() { return {FGlyphWidth, FGlyphHeight}; }

// ---- painting

void TCustomQuickBtn::Paint() {
  // Without a DIB the face is skipped, yet OnPaint still fires. It runs after the face, so a
  // handler draws on top of it.
  if (Canvas()->DIB) PaintFace();
  if (OnPaint) OnPaint(this);
}

void TCustomQuickBtn::PaintContent(const TRect& R) {
  graphics::TDIBmp* g = GlyphIfAny();
  graphics::TDIB* dib = Canvas()->DIB;
  if (!g || g->GetEmpty() || !dib || R.IsEmpty()) return;
  // The index is clamped, so an offset past the last cell shows the last cell. A cell count of 0
  // is treated as 1 to keep the clamp bounds in order.
  const auto cell = [&](int32_t Index) {
    const int32_t count = std::max(g->CellCount(), 1);
    return g->CellRect(std::clamp(Index, 0, count - 1));
  };
  const int32_t normal = FILIndex;
  const bool disabled = !Enabled() || FOptions.Contains(tbShowDisabled);
  // The disabled cell takes precedence over the down cell, but only when the glyph is marked as
  // having one.
  const int32_t other =
      disabled && FOptions.Contains(tbHasDisabledGlyph) ? FILIndex + FDisabledOffset : FILIndex + FDownOffset;
  const TRect src = cell(normal);
  if (FFXType == FX_Blend && other != normal) {
    g->AlphaDrawTo(dib, R.Left, R.Top, src);
    // Integer division: an amount of 480 gives alpha 10, and anything below 48 gives 0, in which
    // case the overlay is skipped. The normal cell is already drawn underneath.
    const int32_t alpha = FFXAmount / 48;
    if (alpha > 0) g->AlphaDrawTo(dib, R.Left, R.Top, cell(other), alpha);
    return;
  }
  if (FFXType == FX_HRasterBlend && other != normal) {
    g->AlphaDrawTo(dib, R.Left, R.Top, src);
    // A raised-cosine edge sweeping down the cell reveals the other cell line by line.
    const TRect down = cell(other);
    const int32_t h = down.Height();
    // The edge runs from -4 to h + 4, so its soft band lies wholly outside the cell at both ends:
    // nothing is revealed at amount 0 and each line is fully shown at FXFull.
    const double pos = static_cast<double>(FFXAmount) / FXFull * (h + 8) - 4;
    for (int32_t y = 0; y < h; ++y) {
      const double d = std::clamp((pos - y) / 4.0, -1.0, 1.0);
      // Alpha is 0 four or more lines below the edge, 128 at the edge and 256 four or more lines
      // above it.
      const int32_t alpha = static_cast<int32_t>(std::lround(128 * (1 + std::sin(d * std::numbers::pi / 2))));
      if (alpha > 0)
        g->AlphaDrawTo(dib, R.Left, R.Top + y, TRect{down.Left, down.Top + y, down.Right, down.Top + y + 1}, alpha);
    }
    return;
  }
  // Reached when there is no other cell to blend in, or when the effect type is not a blending
  // one.
  g->AlphaDrawTo(dib, R.Left, R.Top, cell(StateCell()));
}

void TCustomQuickBtn::PaintFace() {
  using namespace graphics;
  TDIB* dib = Canvas()->DIB;
  // The engine keeps the transform it was last given: this control's origin from here on.
  if (dib->GetVector()) dib->ApplyOrigin();
  const windows::TDispMetrics* m = MetricsOf(this);
  const int32_t bs = m ? m->BorderSize : 1;
  TRect r = vcl::Rect(0, 0, Width(), Height());
  const vcl::TColor color = vcl::ColorToRGB(Color());
  // 1. and 2. The frame.
  if (IsClassicStyle(FStyle)) {
    if (FOptions.Contains(tbBorder)) {
      const vcl::TColor parent = Parent() ? vcl::ColorToRGB(Parent()->Color()) : color;
      // The outer border takes its bevel colours from the parent, so that it suits the
      // surroundings; the frame inside it uses the control's own colour.
      DrawBorder(BorderStyle(), dib, r, BevelColors(graphics::ColorOf(parent), 86));
      const int32_t w = BorderWidthOf(FBorderStyleEx);
      r = {r.Left + w, r.Top + w, r.Right - w, r.Bottom - w};
    }
    DrawClassicFrame(FStyle, dib, r, BevelColors(graphics::ColorOf(color), 86), FDown);
    if (FStyle == FS_Bitmap) {
      const vcl::TPoint size = GlyphBoxSize();
      // FS_Bitmap ends here with a centred glyph. It gets no press offset, arrow or caption, and
      // OnPaintCaption is not fired.
      PaintContent(vcl::Bounds(r.Left + (r.Width() - size.X) / 2, r.Top + (r.Height() - size.Y) / 2, size.X, size.Y));
      return;
    }
  } else if (IsVectorStyle(FStyle)) {
    const TFloatRect inner = PaintFrame(FrameDesc({static_cast<float>(r.Left), static_cast<float>(r.Top),
                                                   static_cast<float>(r.Right), static_cast<float>(r.Bottom)}),
                                        dib);
    // PaintFrame returns the area inside the frame. It is rounded inwards, so 2.3 to 97.6 becomes
    // 3 to 97 and the content stays off partly covered frame pixels. With tbNoAutoMargins the
    // whole control area is kept.
    if (!FOptions.Contains(tbNoAutoMargins))
      r = {static_cast<int32_t>(std::ceil(inner.Left)), static_cast<int32_t>(std::ceil(inner.Top)),
           static_cast<int32_t>(std::floor(inner.Right)), static_cast<int32_t>(std::floor(inner.Bottom))};
  }
  // 3. The press offset.
  if (FDown && FOptions.Contains(tbShowPressed)) {
    const bool one =
        IsClassicStyle(FStyle) || FStyle == FS_DistinctArrow || FStyle == FS_ColorBtn || FStyle == FS_Pad2Color;
    // The vertical shift is half the border size rounded up: 1 for sizes 1 and 2, 2 for size 3.
    // The rectangle moves without shrinking, and the frame, already painted, stays where it is.
    const int32_t dx = one ? 1 : 0, dy = (bs + 1) / 2;
    r = {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
  }
  // 4. The glyph box by the alignment.
  const vcl::TPoint size = GlyphBoxSize();
  // The box starts out centred, and the two switches then override one axis each. TextAlign names
  // the side of the text, so the glyph goes to the opposite side; corner alignments move it
  // vertically and leave it centred across.
  int32_t gx = r.Left + (r.Width() - size.X) / 2, gy = r.Top + (r.Height() - size.Y) / 2;
  switch (FTextAlign) {
    case ttaBottomRight:
    case ttaBottom:
    case ttaBottomLeft:
    case ttaBitmapBottom: gy = r.Top + FSpacing; break;
    case ttaTopLeft:
    case ttaTop:
    case ttaTopRight:
    case ttaBitmapTop: gy = r.Bottom - FSpacing - size.Y; break;
    default: break;
  }
  switch (FTextAlign) {
    case ttaRight:
    case ttaBitmapRight: gx = r.Left + FSpacing; break;
    case ttaLeft:
    case ttaBitmapLeft: gx = r.Right - FSpacing - size.X; break;
    default: break;
  }
  const TRect glyph = vcl::Bounds(gx, gy, size.X, size.Y);
  if (size.X > 0 && size.Y > 0) PaintContent(glyph);
  // The caption rectangle: inset by Spacing, beside the glyph for the bitmap alignments.
  TRect text = {r.Left + FSpacing, r.Top + FSpacing, r.Right - FSpacing, r.Bottom - FSpacing};
  // Space is reserved beside the glyph for the four bitmap alignments; with the others the caption
  // may overlap it. With r starting at 0, Spacing 4 and a 16 pixel glyph, ttaBitmapRight places
  // the glyph at 4 to 20 and starts the text at 24.
  if (size.X > 0 && size.Y > 0) {
    switch (FTextAlign) {
      case ttaBitmapRight: text.Left = glyph.Right + FSpacing; break;
      case ttaBitmapLeft: text.Right = glyph.Left - FSpacing; break;
      case ttaBitmapTop: text.Bottom = glyph.Top - FSpacing; break;
      case ttaBitmapBottom: text.Top = glyph.Bottom + FSpacing; break;
      default: break;
    }
  }
  const vcl::TColor caption = CaptionColor();
  // 5. The down arrow.
  const float amount = static_cast<float>(FFXAmount) / FXFull;
  // The arrow is placed within the text rectangle and then narrows it, so this step must come
  // before the caption.
  if (FOptions.Contains(tbDownArrow) && Enabled()) {
    const float scaled16 = m ? m->ScaledF(16) : 16;
    float z;
    if (IsVectorStyle(FStyle)) {
      const float font = QuickFont()->Height();
      // The arrow follows the font height but is capped at 9 scaled units.
      z = std::nearbyint(std::min(font + 1, m ? m->ScaledF(9) : 9.0f));
    } else {
      // The larger size needs a face taller than 16 scaled units.
      const float small = static_cast<float>(r.Height()) > scaled16 ? 8.0f : 6.0f;
      z = m ? m->ScaledF(small) : small;
    }
    const float width = IsVectorStyle(FStyle) ? 1 - 0.1f * amount : 1;
    const bool turns = windows::AnimationLevel >= 1 && FTextAlign != ttaBitmapTop;
    const float sense = (FPopupAlign == Popup_Right || FPopupAlign == Popup_Top) ? -1.0f : 1.0f;
    const float pi = std::numbers::pi_v<float>;
    // 1.5 pi is the angle at which DrawArrowGlyph applies no rotation and the arrow points down.
    // As the amount grows to 1 it makes a quarter turn, its sense set by the popup side, unless
    // animations are off or the glyph is above.
    const float angle = 1.5f * pi + (turns ? sense * amount * pi / 2 : 0);
    // A triangle wave over FArrowBounce: 0 at both ends and half the scaled 3.3 in the middle,
    // which is 1.65 when there are no metrics.
    const float bounce = (m ? m->ScaledF(3.3f) : 3.3f) * (0.5f - std::fabs(FArrowBounce - 0.5f));
    const auto f = [](int32_t V) { return static_cast<float>(V); };
    // Normally the arrow sits at the right end, centred vertically; for ttaBitmapTop it goes to
    // the middle of the bottom edge.
    float cx = f(text.Right) - z / 2 - 1, cy = f(text.Top + text.Bottom) / 2.0f - 0.5f;
    if (FTextAlign == ttaBitmapTop) cx = f(text.Left + text.Right) / 2.0f, cy = f(text.Bottom) - z / 2;
    if (FPopupAlign == Popup_Right) {
      cx += bounce;
    } else if (FPopupAlign == Popup_Top) {
      cy -= bounce;
    } else {
      cy += bounce;
    }
    const int32_t alpha = static_cast<int32_t>(std::lround(112 + 132 * amount));
    // The 0.5 taken off here cancels the half pixel that DrawArrowGlyph adds, so cx and cy are the
    // exact centre.
    DrawArrowGlyph(dib, Pixel(caption), z, width, true, 0, cx - 0.5f, cy - 0.5f, angle, false, alpha);
    // Keeps the caption clear of the arrow: a size of 9 with Spacing 2 takes 11 pixels. Below a
    // ttaBitmapTop glyph the width stays whole.
    if (FTextAlign != ttaBitmapTop) text.Right -= static_cast<int32_t>(std::ceil(z)) + FSpacing;
  }
  // 6. and 7. The caption.
  if (OnPaintCaption) {
    OnPaintCaption(this);
    return;
  }
  if (Caption().empty() || text.IsEmpty()) return;
  const bool disabled = !Enabled() || FOptions.Contains(tbShowDisabled);
  if (disabled && IsClassicStyle(FStyle)) {
    // Embossed: a lighter copy a third of a pixel and half a border unit down, then the text.
    PaintCaption(text, LightenColor(color, 96), 256, 1.0 / 3 + bs * 0.5);
  }
  // Disabled text on the non-classic styles is faded to 100 of 256; classic styles keep full
  // strength here because the embossed copy already marks them.
  PaintCaption(text, caption, disabled && !IsClassicStyle(FStyle) ? 100 : 256);
}

void TCustomQuickBtn::PaintCaption(const TRect& R, vcl::TColor Color, int32_t Alpha, double Offset) {
  using namespace fontlib;
  uint32_t flags = 0;
  // ttaBitmapRight is left-aligned and ttaBitmapLeft right-aligned, so the text starts next to the
  // glyph. The default case covers the centred alignments, including glyph above or below.
  switch (FTextAlign) {
    case ttaTopLeft:
    case ttaLeft:
    case ttaBottomLeft:
    case ttaBitmapRight: break;
    case ttaTopRight:
    case ttaRight:
    case ttaBottomRight:
    case ttaBitmapLeft: flags |= lfRight; break;
    default: flags |= lfCenter; break;
  }
  // The two centring options override TextAlign vertically, with tbTextCenterGlyph winning over
  // tbTextCenterUpper. The three top alignments get no vertical flag.
  if (FOptions.Contains(tbTextCenterGlyph)) {
    flags |= lfVCenterInk;
  } else if (FOptions.Contains(tbTextCenterUpper)) {
    flags |= lfVCenter | lfVCenterUpper;
  } else if (FTextAlign == ttaBottomLeft || FTextAlign == ttaBottom || FTextAlign == ttaBottomRight) {
    flags |= lfBottom;
  } else if (FTextAlign != ttaTopLeft && FTextAlign != ttaTop && FTextAlign != ttaTopRight) {
    flags |= lfVCenter;
  }
  flags |= FOptions.Contains(tbTextMidEllipsis) ? lfPathEllipsis : lfEndEllipsis;
  if (FOptions.Contains(tbTextFillWidth)) flags |= lfFillWidth;
  // The offset is added to all four edges, so the embossed copy keeps the same box size and breaks
  // or shortens its text as the main copy does.
  graphics::TTextBox box{R.Left + Offset, R.Top + Offset, R.Right + Offset, R.Bottom + Offset};
  graphics::DrawText(Canvas()->DIB, QuickFont(), Caption(), Alpha, graphics::ColorOf(Color), flags, box);
}

// ---- the arrow glyph

void DrawArrowGlyph(graphics::TDIB* Surface, uint32_t Color, float Size, float WidthFactor, bool Filled, float Stroke,
                    float X, float Y, float Angle, bool Snapped, int32_t Alpha) {
  agg::TVectorEngine* v = Surface ? Surface->GetVector() : nullptr;
  if (!v || Size <= 0) return;
  float q, p;
  // Snapping puts the half-width and base on whole or half pixels. Size 9 gives q = 5 and p = -2.5
  // snapped, against q = 4.5 and p = -2.25 without.
  if (Snapped) {
    q = static_cast<float>(static_cast<int32_t>(std::nearbyint(Size + 1)) / 2);
    p = -0.5f - static_cast<float>((static_cast<int32_t>(std::nearbyint(q)) - 1) / 2);
  } else {
    q = Size / 2;
    p = -q / 2;
  }
  const float hw = q * WidthFactor;
  const double theta = Angle - 3 * std::numbers::pi / 2;
  const double c = std::cos(theta), s = std::sin(theta);
  // Turns local coordinates into surface ones: U runs across the arrow, V from base to tip, and
  // the added 0.5 moves to the pixel centre.
  const auto at = [&](float U, float V, double& OX, double& OY) {
    OX = X + 0.5 - U * c + V * s;
    OY = Y + 0.5 + U * s + V * c;
  };
  // The points are the tip (a), the two base ends (l, r), one control point per side close to the
  // tip (c1, c2) and the base notch (n).
  double ax, ay, lx, ly, rx, ry, c1x, c1y, c2x, c2y, nx, ny;
  at(0, p + q, ax, ay);
  at(-hw, p, lx, ly);
  at(hw, p, rx, ry);
  at(0.12f * hw, p + q, c1x, c1y);
  at(-0.12f * hw, p + q, c2x, c2y);
  at(0, p + q * Stroke, nx, ny);
  // Alpha multiplies the colour's own alpha in 256ths: 255 with Alpha 244 gives 243.
  const uint32_t a = static_cast<uint32_t>(
      std::clamp(((Color >> 24) * static_cast<uint32_t>(std::clamp(Alpha, 0, 256))) >> 8, 0u, 255u));
  const uint32_t color = (Color & 0xFFFFFF) | a << 24;
  v->ResetPath();
  v->MoveTo(rx, ry);
  v->CubicCurveTo(c1x, c1y, c1x, c1y, ax, ay);
  v->CubicCurveTo(c2x, c2y, c2x, c2y, lx, ly);
  // Stroke has two meanings: the line width of the open outline here, and the notch depth as a
  // fraction of q when filled.
  if (!Filled) {
    v->NoFill();
    v->LineColor(color);
    v->LineWidth(Stroke);
    v->DrawPath(agg::dpStroke);
    return;
  }
  if (Stroke != 0) {
    // The curve pulls the base towards the tip; a Stroke of 0 leaves it straight.
    v->QuadricCurveTo(nx, ny, rx, ry);
  } else {
    v->LineTo(rx, ry);
  }
  v->ClosePolygon();
  v->FillColor(color);
  v->NoLine();
  v->DrawPath(agg::dpFill);
}

// ---- the vector checks

int32_t TVectorCheckBox::EffectiveCheckSize() {
  // An explicit size is used as it is. The automatic one is the font height, at least a quarter of
  // the control's height and at most all of it: font 13 gives 15 in a height of 60, and 10 in a
  // height of 10.
  if (FCheckSize != 0) return FCheckSize;
  const int32_t font = static_cast<int32_t>(std::nearbyint(QuickFont()->Height()));
  return std::min(std::max(font, Height() / 4), Height());
}

vcl::TPoint TVectorCheckBox::GlyphBoxSize() {
  const int32_t size = EffectiveCheckSize();
  return {size, size};
}

void TVectorCheckBox::PaintContent(const TRect& R) {
  graphics::TDIB* dib = Canvas()->DIB;
  agg::TVectorEngine* v = dib ? dib->GetVector() : nullptr;
  if (!v || R.IsEmpty()) return;
  const windows::TDispMetrics* m = MetricsOf(this);
  const float border = m ? m->BorderSizeF : 1;
  const float amount = static_cast<float>(FXAmount()) / FXFull;
  // Without an effect the check follows the down state directly; otherwise it fades with the
  // animation amount, where 1 is the on colour.
  const float shown = FXType() == FX_None ? (Down() ? 1.0f : 0.0f) : amount;
  const vcl::TColor check = MixColor(vcl::ColorToRGB(FCheckOnColor), vcl::ColorToRGB(FCheckOffColor), shown);
  const bool ownRing = ExtraColor() == vcl::clNone;
  const vcl::TColor ring = ownRing ? LightenColor(check, -176) : vcl::ColorToRGB(ExtraColor());
  const double size = std::min(R.Width(), R.Height());
  const double cx = R.Left + R.Width() / 2.0, cy = R.Top + R.Height() / 2.0, radius = size / 2;
  // The ring is two sevenths of the radius, at least 2, then capped at three border units: a size
  // of 14 gives 2, and a size of 28 gives 4, cut to 3 when the border is 1.
  const double ringWidth = std::min<double>(std::max(2.0, std::nearbyint(radius * 2 / 7)), 3 * border);
  const uint32_t gloss = Pixel(FCheckGlossColor) & 0xFFFFFF;
  v->NoLine();
  const bool round = FCheckStyle == VCS_RoundLed || FCheckStyle == VCS_RoundLed2 || FCheckStyle == VCS_RoundLed3 ||
                     FCheckStyle == VCS_FlatRound;
  // Builds the path and nothing more; the caller sets the fill and draws. Inset shrinks each side,
  // and the corner radius shrinks with it down to 1, so nested shapes stay parallel.
  const auto shape = [&](double Inset, double DX, double DY) {
    v->ResetPath();
    if (round) {
      v->AddEllipse(cx + DX, cy + DY, radius - Inset, radius - Inset, 0);
    } else {
      double w = size / 2, h = size / 2;
      // The horizontal LED is two thirds as high as wide: a size of 24 gives 16. The vertical one
      // swaps the axes.
      if (FCheckStyle == VCS_RectangleLed) h = size / 3;
      if (FCheckStyle == VCS_RectangleLedVert) w = size / 3;
      v->RoundedRect(cx - w + Inset + DX, cy - h + Inset + DY, cx + w - Inset + DX, cy + h - Inset + DY,
                     std::max(1.0, size / 8 - Inset));
    }
  };
  const bool flat = FCheckStyle == VCS_Flat || FCheckStyle == VCS_FlatRound;
  if (ownRing && !flat) {
    // The drop shadow under the ring.
    shape(0, 0, border);
    v->FillColor(0x40000000);
    v->DrawPath(agg::dpFill);
  }
  // The ring is a full shape covered by the smaller check shape, so these two fills must keep
  // their order.
  shape(0, 0, 0);
  v->FillColor(Pixel(ring));
  v->DrawPath(agg::dpFill);
  shape(ringWidth, 0, 0);
  v->FillColor(Pixel(check));
  v->DrawPath(agg::dpFill);
  if (flat) return;
  // The glow of a lit LED, then the gloss on its upper half.
  if (shown > 0 && round) {
    const double r2 = radius - ringWidth;
    // The glow strength follows the amount shown, so it fades in together with the colour.
    dib->Glow(Pixel(LightenColor(check, 40)), static_cast<float>(cx - 0.5), static_cast<float>(cy - 0.5),
              static_cast<float>(r2), 2.5f, 0.6f * shown);
  }
  const double inner = radius - ringWidth;
  // The rectangular gloss is drawn one unit inside this area, so at 1 or less it would have no
  // width left.
  if (inner <= 1) return;
  v->ResetPath();
  if (round) {
    v->AddEllipse(cx, cy - inner * 0.35, inner * 0.62, inner * 0.45, 0);
  } else {
    v->RoundedRect(cx - inner + 1, cy - inner + 1, cx + inner - 1, cy - 0.5, 1);
  }
  // Both stops share the gloss colour and differ in alpha alone, so the highlight fades out from
  // the top of the inner area to its centre without a change of tint.
  dib->SetGradient2(0x70000000u | gloss, gloss, 1, 0, 0);
  v->LinearGradient(cx, cy - inner, cx, cy, 0);
  v->DrawPath(agg::dpFill);
}

}  // namespace controls
