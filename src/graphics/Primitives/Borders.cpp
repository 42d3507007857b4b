// The border primitive and the classic button frames, in one bevel language.
#include <algorithm>
#include <cmath>

#include "graphics/Primitives.h"
#include "os/Gdi.h"
#include "os/Window.h"
#include "vcl/Graphics.h"

namespace graphics {

namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr TColor kBlackColor = 0;

uint32_t Px(TColor C) { return ColorToOpaquePixel(C); }

TRect Inset(TRect R, int32_t N) { return {R.Left + N, R.Top + N, R.Right - N, R.Bottom - N}; }

void Bevel(TDIB* S, const TRect& R, TColor TopLeft, TColor BottomRight) { S->Frame3D(R, Px(TopLeft), Px(BottomRight)); }

int32_t Steps(const TBevelColors& B, float K) { return static_cast<int32_t>(std::nearbyint(B.Depth * K)); }

// A fill running from Top to Bottom colour, one band per row.
void VerticalRamp(TDIB* S, const TRect& R, TColor Top, TColor Bottom) {
  const int32_t h = R.Height();
  for (int32_t y = 0; y < h; ++y) {
    const int32_t w = h > 1 ? 256 - y * 256 / (h - 1) : 256;
    S->FillRect({R.Left, R.Top + y, R.Right, R.Top + y + 1}, Px(MixColors(Top, Bottom, w)));
  }
}

// Border is the width of the flat border's lines; the other looks draw lines of one pixel.
using TClassic = void (*)(TDIB*, const TRect&, const TBevelColors&, bool, int32_t Border);

// A black edge, a bevel that turns over when pressed, and the face.
void Gol3D(TDIB* S, const TRect& R, const TBevelColors& B, bool Down, int32_t) {
  S->FrameRect(R, kBlack);
  const TRect r = Inset(R, 1);
  Bevel(S, r, Down ? B.Shadow : B.Highlight, Down ? B.Highlight : B.Shadow);
  S->FillRect(Inset(r, 1), Px(B.Face));
}

// Two bevels, the inner one half as deep.
void Gol3D2(TDIB* S, const TRect& R, const TBevelColors& B, bool Down, int32_t) {
  S->FrameRect(R, kBlack);
  TRect r = Inset(R, 1);
  const TColor hi = B.Highlight, sh = B.Shadow;
  const TColor hi2 = BevelBrighten(B, 0.5f), sh2 = BevelBrighten(B, -0.5f);
  Bevel(S, r, Down ? sh : hi, Down ? hi : sh);
  r = Inset(r, 1);
  Bevel(S, r, Down ? sh2 : hi2, Down ? hi2 : sh2);
  S->FillRect(Inset(r, 1), Px(B.Face));
}

// A black edge round the face, darker when pressed.
void GolFlat(TDIB* S, const TRect& R, const TBevelColors& B, bool Down, int32_t) {
  S->FrameRect(R, kBlack);
  S->FillRect(Inset(R, 1), Px(Down ? B.Shadow : B.Face));
}

// A shadow edge and a light line along the top and left of the face while up.
void GolFlat2(TDIB* S, const TRect& R, const TBevelColors& B, bool Down, int32_t) {
  S->FrameRect(R, Px(Brighten(B.Shadow, -Steps(B, 1))));
  const TRect r = Inset(R, 1);
  if (Down) {
    S->FillRect(r, Px(BevelBrighten(B, -0.5f)));
    return;
  }
  Bevel(S, r, BevelBrighten(B, 0.7f), B.Face);
  S->FillRect(Inset(r, 1), Px(B.Face));
}

// A black edge round a ramp from light to dark, turned over when pressed.
void GolGradient(TDIB* S, const TRect& R, const TBevelColors& B, bool Down, int32_t) {
  S->FrameRect(R, kBlack);
  VerticalRamp(S, Inset(R, 1), Down ? B.Shadow : B.Highlight, Down ? B.Highlight : B.Shadow);
}

void Raised(TDIB* S, const TRect& R, const TBevelColors& B, bool Down, int32_t) {
  Bevel(S, R, Down ? B.Shadow : B.Highlight, Down ? B.Highlight : B.Shadow);
  S->FillRect(Inset(R, 1), Px(B.Face));
}

void Engraved(TDIB* S, const TRect& R, const TBevelColors& B, bool Down, int32_t) {
  Bevel(S, R, B.Shadow, B.Highlight);
  TRect r = Inset(R, 1);
  if (Down) {
    S->FillRect({r.Left, r.Top, r.Right, r.Top + 1}, kBlack);
    S->FillRect({r.Left, r.Top, r.Left + 1, r.Bottom}, kBlack);
    ++r.Left;
    ++r.Top;
  } else {
    Bevel(S, r, B.Highlight, B.Shadow);
    r = Inset(r, 1);
  }
  S->FillRect(r, Px(B.Face));
}

void Plain(TDIB* S, const TRect& R, const TBevelColors& B, bool, int32_t) { S->FillRect(R, Px(B.Face)); }

void FlatBorder(TDIB* S, const TRect& R, const TBevelColors& B, bool Down, int32_t Border) {
  const int32_t b = Border;
  S->FrameRect(R, kBlack, 256, b);
  const TRect r = Inset(R, b);
  if (!Down) {
    S->FrameRect(r, Px(BevelBrighten(B, 1.4f)), 256, b);
    S->FillRect(Inset(r, b), Px(B.Face));
    return;
  }
  S->FillRect({r.Left, r.Top, r.Right, r.Top + b}, Px(B.Shadow));
  S->FillRect({r.Left, r.Top + b, r.Left + b, r.Bottom}, Px(B.Shadow));
  S->FillRect({r.Left + b, r.Top + b, r.Right, r.Bottom}, Px(B.Face));
}

// A black edge round a face whose upper half catches the light.
void Glass(TDIB* S, const TRect& R, const TBevelColors& B, bool Down, int32_t) {
  S->FrameRect(R, kBlack);
  const TRect r = Inset(R, 1);
  const int32_t mid = r.Top + r.Height() / 2;
  const TColor upper = Down ? B.Shadow : BevelBrighten(B, 0.8f), lower = Down ? BevelBrighten(B, -0.5f) : B.Face;
  S->FillRect({r.Left, r.Top, r.Right, mid}, Px(upper));
  S->FillRect({r.Left, mid, r.Right, r.Bottom}, Px(lower));
  if (!Down) S->FillRect({r.Left, r.Top, r.Right, r.Top + 1}, Px(BevelBrighten(B, 1.6f)));
}

// The same with the lower half rising back towards the light.
void Glass2(TDIB* S, const TRect& R, const TBevelColors& B, bool Down, int32_t) {
  S->FrameRect(R, kBlack);
  const TRect r = Inset(R, 1);
  const int32_t mid = r.Top + r.Height() / 2;
  S->FillRect({r.Left, r.Top, r.Right, mid}, Px(Down ? B.Shadow : BevelBrighten(B, 0.8f)));
  VerticalRamp(S, {r.Left, mid, r.Right, r.Bottom}, Down ? BevelBrighten(B, -0.8f) : B.Face,
               Down ? B.Face : BevelBrighten(B, 0.5f));
}

// A bevel of one shade round the face: shadow while up, highlight when pressed.
void GolFlatOld(TDIB* S, const TRect& R, const TBevelColors& B, bool Down, int32_t) {
  const TColor edge = Down ? B.Highlight : B.Shadow;
  Bevel(S, R, edge, edge);
  S->FillRect(Inset(R, 1), Px(B.Face));
}

constexpr TClassic ClassicFrames[14] = {nullptr, nullptr,  Gol3D, Gol3D2,     GolFlat, GolFlat2, GolGradient,
                                        Raised,  Engraved, Plain, FlatBorder, Glass,   Glass2,   GolFlatOld};

}  // namespace

namespace {

// The border's lines for either target: P offers Bevel(rect, top-left, bottom-right),
// Frame(rect, colour) and Pixel(x, y, colour).
template <class P>
void BorderLines(TQuickBorderStyle Style, P& Paint, const TRect& Rect, const TBevelColors& Bevel) {
  const TColor corner = Brighten(Bevel.Face, Steps(Bevel, 1.75f));
  switch (Style) {
    case bsRaised:
      Paint.Bevel(Rect, Bevel.Highlight, Bevel.Shadow);
      Paint.Pixel(Rect.Left, Rect.Top, corner);
      break;
    case bsSingle:
    case bsDouble:
      Paint.Bevel(Rect, Bevel.Shadow, Bevel.Highlight);
      Paint.Pixel(Rect.Right - 1, Rect.Bottom - 1, corner);
      break;
    case bsFlatSingle:
    case bsFlatDouble: Paint.Bevel(Rect, Bevel.Highlight, Bevel.Highlight); break;
    case bsBlack: Paint.Frame(Rect, kBlackColor); break;
    default: return;
  }
  if (Style == bsDouble || Style == bsFlatDouble) Paint.Frame(Inset(Rect, 1), kBlackColor);
}

struct TDIBLines {
  TDIB* Target;
  void Bevel(const TRect& R, TColor TopLeft, TColor BottomRight) { graphics::Bevel(Target, R, TopLeft, BottomRight); }
  void Frame(const TRect& R, TColor C) { Target->FrameRect(R, Px(C)); }
  void Pixel(int32_t X, int32_t Y, TColor C) { Target->PlotPixel(X, Y, Px(C)); }
};

// Solid fills through the device context; the split of the bevel is the surface's.
struct TCanvasLines {
  os::HDC DC;
  void Fill(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, TColor C) {
    if (Right <= Left || Bottom <= Top) return;
    const os::RECT r{Left, Top, Right, Bottom};
    const os::HBRUSH brush = os::CreateSolidBrush(C & 0xFFFFFFu);
    os::FillRect(DC, &r, brush);
    os::DeleteObject(brush);
  }
  void Bevel(const TRect& R, TColor TopLeft, TColor BottomRight) {
    if (R.IsEmpty()) return;
    Fill(R.Left, R.Top, R.Right - 1, R.Top + 1, TopLeft);
    Fill(R.Left, R.Top + 1, R.Left + 1, R.Bottom - 1, TopLeft);
    Fill(R.Right - 1, R.Top, R.Right, R.Bottom, BottomRight);
    Fill(R.Left, std::max(R.Bottom - 1, R.Top + 1), R.Right - 1, R.Bottom, BottomRight);
  }
  void Frame(const TRect& R, TColor C) { Bevel(R, C, C); }
  void Pixel(int32_t X, int32_t Y, TColor C) { Fill(X, Y, X + 1, Y + 1, C); }
};

}  // namespace

void DrawBorder(TQuickBorderStyle Style, TDIB* Target, const TRect& Rect, const TBevelColors& Bevel) {
  TDIBLines lines{Target};
  BorderLines(Style, lines, Rect, Bevel);
}

void DrawBorder(TQuickBorderStyle Style, vcl::TCanvas* Target, const TRect& Rect, const TBevelColors& Bevel) {
  if (!Target) return;
  TCanvasLines lines{Target->Handle()};
  BorderLines(Style, lines, Rect, Bevel);
}

void DrawClassicFrame(TBtnFrameStyle Style, TDIB* Surface, const TRect& Rect, const TBevelColors& Bevel, bool Down,
                      int32_t BorderSize) {
  if (Style >= std::size(ClassicFrames) || !ClassicFrames[Style] || Rect.IsEmpty()) return;
  ClassicFrames[Style](Surface, Rect, Bevel, Down, BorderSize);
}

}  // namespace graphics
