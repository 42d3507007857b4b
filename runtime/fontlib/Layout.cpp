// Laying out, measuring and drawing text with a font object.
#include <algorithm>
#include <cmath>

#include "fontlib/Layout.h"
#include "fontlib/Mask.h"

namespace fontlib {

namespace {

// One output line. Width leaves out the extra spacing after the last glyph, though that glyph's
// Advance holds it. X and Baseline stay 0 until Place sets them.
struct TLine {
  std::vector<TShapedGlyph> Glyphs;  // Advance includes the extra spacing after the glyph
  double Width = 0;
  int Underline = -1;  // glyph index of the accelerator
  double X = 0, Baseline = 0;
};

// Bitmap points into the font's glyph cache, so a placement must not outlive the TFont::Layout
// call it was made in.
struct TPlaced {
  const TGlyphBitmap* Bitmap;
  int X, Y;  // top-left pixel
};

// A coordinate within reach of integer pixel arithmetic; what is no number counts as 0.
double Held(double Value) { return std::isnan(Value) ? 0 : std::clamp(Value, -1e9, 1e9); }
// The cast cuts towards zero, so callers floor, round or ceil first. The 1e9 limit leaves room to
// add bitmap offsets within an int.
int Pixel(double Value) { return static_cast<int>(Held(Value)); }

double LineWidth(const std::vector<TShapedGlyph>& Glyphs, double Spacing) {
  double width = 0;
  for (const TShapedGlyph& glyph : Glyphs) width += glyph.Advance;
  return Glyphs.empty() ? 0 : width - Spacing;
}

// UTF-16 to code points; a lone surrogate becomes U+FFFD.
std::u32string Decode(const char16_t* Text) {
  std::u32string result;
  if (!Text) return result;
  for (const char16_t* p = Text; *p; ++p) {
    const char32_t c = *p;
    // Reading p[1] stays within the text even at its last unit, where it is the terminating zero
    // and matches no surrogate. The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
      result.push_back(0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(p[1]) - 0xDC00));
      ++p;
    } else {
      result.push_back(c >= 0xD800 && c < 0xE000 ? U'\uFFFD' : c);
    }
  }
  return result;
}

// Removes the accelerator marks; Underline is the index of the marked character, or -1.
std::u32string StripPrefix(const std::u32string& Text, int& Underline) {
  std::u32string result;
  Underline = -1;
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != U'&') {
      result.push_back(Text[i]);
    } else if (i + 1 < Text.size() && Text[i + 1] == U'&') {
      result.push_back(U'&');
      ++i;
    } else if (i + 1 < Text.size() && Underline < 0) {
      // The index counts characters of the result, not of Text: "Save &As" gives 5. A later single
      // mark, or one at the very end, is dropped without an underline.
      Underline = static_cast<int>(result.size());
    }
  }
  return result;
}

// Handles a single layout call and writes its results back into the request. Run splits the text
// into lines, turns them into pixel positions, then reports the box and draws; Report and Draw
// work from what Place stored, not from the text.
class TLayouter {
 public:
  TLayouter(TFont& Font, TLayoutRequest& Request) : FFont(Font), FRequest(Request) {
    // The edges are corrected inside the request itself, so the later methods, which read them
    // from FRequest, start from finite numbers.
    for (double* edge : {&Request.Left, &Request.Top, &Request.Right, &Request.Bottom}) *edge = Held(*edge);
    FSpacing = std::isfinite(Request.XSpacing) ? std::clamp(Request.XSpacing, -1000.0, 1000.0) : 0;
    FMaxSpacing = std::isfinite(Request.MaxXSpacing) ? std::clamp(Request.MaxXSpacing, 0.0, 1000.0) : 8;
    const double ySpacing = std::isfinite(Request.YSpacing) ? std::clamp(Request.YSpacing, 0.1, 10.0) : 1;
    FLineHeight = Font.Metrics()[fmLineHeight] * ySpacing;
    // A reversed box counts as width 0, which turns wrapping off and leaves just the dots of a
    // line when an ellipsis is asked for.
    FBoxWidth = std::max(0.0, Request.Right - Request.Left);
  }

  void Run();

 private:
  void BuildLines(const std::u32string& Text, int Underline);
  void AddParagraph(const std::u32string& Text, size_t Start, int Underline);
  void PushLine(std::vector<TShapedGlyph> Glyphs, int Underline);
  void Ellipsis(TLine& Line);
  void Place(double Top);
  void Report();
  void Draw();
  bool InkBox(double& Left, double& Top, double& Right, double& Bottom) const;

  TFont& FFont;
  TLayoutRequest& FRequest;
  double FSpacing = 0, FMaxSpacing = 8, FLineHeight = 0, FBoxWidth = 0;
  double FTop = 0;
  std::vector<TLine> FLines;
  std::vector<TPlaced> FPlaced;
  std::vector<std::array<int, 4>> FUnderlines;  // left, top, right, bottom
};

void TLayouter::Run() {
  std::u32string text = Decode(FRequest.Text);
  int underline = -1;
  if (FRequest.Flags & lfPrefix) text = StripPrefix(text, underline);
  BuildLines(text, underline);
  const uint32_t flags = FRequest.Flags;
  const double blockHeight = FLineHeight * static_cast<double>(FLines.size());
  const double centre = (FRequest.Top + FRequest.Bottom) / 2;
  double top = FRequest.Top;
  if (flags & lfVCenterUpper) {
    // With centre 50, capital height 10 and one line the baseline is 55, so capitals span 45 to
    // 55. Each further line moves it up by half a line height. Text without lines counts as one,
    // which keeps the unsigned subtraction from wrapping round.
    const double lines = static_cast<double>(std::max<size_t>(FLines.size(), 1) - 1);
    const double firstBaseline = centre + FFont.Metrics()[fmCapHeight] / 2 - lines * FLineHeight / 2;
    top = firstBaseline - FFont.Metrics()[fmAscent];
  } else if ((flags & lfVMask) == lfVCenter) {
    top = centre - blockHeight / 2;
  } else if ((flags & lfVMask) == lfBottom) {
    top = FRequest.Bottom - blockHeight;
  }
  Place(top);
  if ((flags & lfVMask) == lfVCenterInk && !(flags & lfVCenterUpper)) {
    double l, t, r, b;
    // The ink is known only after a first placement. Ink from 12 to 24 with the centre at 20 moves
    // down by 2; the shift is whole, in step with the rounded baselines.
    if (InkBox(l, t, r, b)) Place(top + std::round(centre - (t + b) / 2));
  }
  if (flags & lfReportMask) Report();
  if (FRequest.Target && !(flags & lfMeasureOnly) && FRequest.Alpha > 0) Draw();
}

void TLayouter::BuildLines(const std::u32string& Text, int Underline) {
  size_t start = 0;
  // Running one step past the end closes the last paragraph, so text that ends in a line break
  // gets an empty line after it.
  for (size_t i = 0; i <= Text.size(); ++i) {
    if (i < Text.size() && Text[i] != U'\n' && Text[i] != U'\r') continue;
    const int mark = Underline >= static_cast<int>(start) && Underline < static_cast<int>(i)
                         ? Underline - static_cast<int>(start)
                         : -1;
    AddParagraph(Text.substr(start, i - start), start, mark);
    if (i + 1 < Text.size() && Text[i] == U'\r' && Text[i + 1] == U'\n') ++i;
    start = i + 1;
  }
  // Empty text has gone through the loop once and made a line; it is removed so that the block has
  // no height.
  if (Text.empty()) FLines.clear();
}

void TLayouter::AddParagraph(const std::u32string& Text, size_t, int Underline) {
  // This is a copy: the spacing added next must not reach the font's cached shapes.
  std::vector<TShapedGlyph> glyphs = FFont.Shape(Text);
  for (TShapedGlyph& glyph : glyphs) glyph.Advance += FSpacing;
  if (!(FRequest.Flags & lfWordWrap) || FBoxWidth <= 0) {
    PushLine(std::move(glyphs), Underline);
    return;
  }
  // Greedy wrapping at spaces; a word wider than the box is broken where it overflows.
  size_t lineStart = 0;
  while (lineStart < glyphs.size()) {
    double width = 0;
    size_t end = lineStart, lastSpace = SIZE_MAX;
    for (; end < glyphs.size(); ++end) {
      const bool space = Text[std::min<size_t>(glyphs[end].Cluster, Text.size() - 1)] == U' ';
      // The first glyph of a line is taken however wide it is, so each round moves on, and spaces
      // may hang over the edge. The spacing after the last glyph is not counted.
      if (end > lineStart && !space && width + glyphs[end].Advance - FSpacing > FBoxWidth) break;
      if (space) lastSpace = end;
      width += glyphs[end].Advance;
    }
    size_t next = end;
    // Going back to the last space moves the cut word down whole. With glyphs of 10 and a box of
    // 50, "aaa bbb" overflows at the second b, so the line ends after "aaa" and the next starts at
    // index 4.
    if (end < glyphs.size() && lastSpace != SIZE_MAX && lastSpace > lineStart) end = lastSpace, next = lastSpace + 1;
    while (end > lineStart && Text[std::min<size_t>(glyphs[end - 1].Cluster, Text.size() - 1)] == U' ') --end;
    std::vector<TShapedGlyph> line(glyphs.begin() + static_cast<ptrdiff_t>(lineStart),
                                   glyphs.begin() + static_cast<ptrdiff_t>(end));
    int mark = -1;
    for (size_t i = 0; i < line.size(); ++i)
      if (static_cast<int>(line[i].Cluster) == Underline) mark = static_cast<int>(i);
    FLines.push_back({});
    FLines.back().Glyphs = std::move(line);
    FLines.back().Underline = mark;
    FLines.back().Width = LineWidth(FLines.back().Glyphs, FSpacing);
    Ellipsis(FLines.back());
    lineStart = std::max(next, lineStart + 1);
    while (lineStart < glyphs.size() && Text[std::min<size_t>(glyphs[lineStart].Cluster, Text.size() - 1)] == U' ')
      ++lineStart;
  }
  // An empty paragraph still takes up a line, so blank lines keep their height.
  if (glyphs.empty()) PushLine({}, -1);
}

void TLayouter::PushLine(std::vector<TShapedGlyph> Glyphs, int Underline) {
  TLine line;
  line.Glyphs = std::move(Glyphs);
  for (size_t i = 0; i < line.Glyphs.size(); ++i)
    if (static_cast<int>(line.Glyphs[i].Cluster) == Underline) line.Underline = static_cast<int>(i);
  line.Width = LineWidth(line.Glyphs, FSpacing);
  Ellipsis(line);
  FLines.push_back(std::move(line));
}

void TLayouter::Ellipsis(TLine& Line) {
  const uint32_t flags = FRequest.Flags;
  if (!(flags & (lfEndEllipsis | lfStartEllipsis | lfPathEllipsis)) || Line.Width <= FBoxWidth + 0.01) return;
  std::vector<TShapedGlyph> dots = FFont.Shape(U"\u2026");
  // Glyph 0 is the font's missing-glyph shape, so three full stops are used in place of the single
  // character.
  if (dots.empty() || dots[0].Id == 0) dots = FFont.Shape(U"...");
  for (TShapedGlyph& glyph : dots) glyph.Advance += FSpacing;
  // The spacing is put back because kept glyphs can follow the dots. The dots are counted first
  // and stay even when they alone are wider than the box.
  const double dotsWidth = LineWidth(dots, FSpacing) + FSpacing;
  const std::vector<TShapedGlyph>& glyphs = Line.Glyphs;
  size_t head = 0, tail = 0;  // glyphs kept at the start and at the end
  double width = dotsWidth;
  const auto fits = [&](size_t Index) { return width + glyphs[Index].Advance <= FBoxWidth; };
  if (flags & lfPathEllipsis) {
    // Glyphs are taken by turns from the end and the start, and a side whose next glyph is too
    // wide leaves the turn to the other. Eight glyphs of 10 with dots of 10 in a box of 50 keep
    // two on each side.
    bool fromEnd = true;
    for (bool grown = true; grown && head + tail < glyphs.size();) {
      grown = false;
      for (int side = 0; side < 2 && !grown; ++side, fromEnd = !fromEnd) {
        const size_t index = fromEnd ? glyphs.size() - 1 - tail : head;
        if (!fits(index)) continue;
        width += glyphs[index].Advance;
        (fromEnd ? tail : head) += 1;
        grown = true;
      }
    }
  } else if (flags & lfStartEllipsis) {
    while (tail < glyphs.size() && fits(glyphs.size() - 1 - tail)) width += glyphs[glyphs.size() - 1 - tail++].Advance;
  } else {
    while (head < glyphs.size() && fits(head)) width += glyphs[head++].Advance;
  }
  std::vector<TShapedGlyph> result(glyphs.begin(), glyphs.begin() + static_cast<ptrdiff_t>(head));
  int underline = Line.Underline < static_cast<int>(head) ? Line.Underline : -1;
  result.insert(result.end(), dots.begin(), dots.end());
  const size_t tailStart = glyphs.size() - tail;
  // A mark in the kept tail moves with it: with 8 glyphs, head 2, tail 2 and one dot glyph, index
  // 7 becomes 3 + 7 - 6 = 4. A mark in the part cut out is lost.
  if (Line.Underline >= static_cast<int>(tailStart))
    underline = static_cast<int>(result.size()) + Line.Underline - static_cast<int>(tailStart);
  result.insert(result.end(), glyphs.begin() + static_cast<ptrdiff_t>(tailStart), glyphs.end());
  // glyphs refers to Line.Glyphs, so this must wait until the tail has been copied.
  Line.Glyphs = std::move(result);
  Line.Underline = underline;
  Line.Width = LineWidth(Line.Glyphs, FSpacing);
}

void TLayouter::Place(double Top) {
  const uint32_t flags = FRequest.Flags;
  const bool snap = (flags & lfSnap) != 0;
  FTop = snap ? std::round(Top) : Top;
  FPlaced.clear();
  FUnderlines.clear();
  const float ascent = FFont.Metrics()[fmAscent];
  const int underlineSize = std::max(1, static_cast<int>(std::lround(FFont.Metrics()[fmLineHeight] / 16)));
  for (size_t i = 0; i < FLines.size(); ++i) {
    TLine& line = FLines[i];
    double width = line.Width;
    double gap = 0;
    if ((flags & lfFillWidth) && line.Glyphs.size() > 1 && width < FBoxWidth)
      gap = std::min((FBoxWidth - width) / static_cast<double>(line.Glyphs.size() - 1), FMaxSpacing);
    width += gap * static_cast<double>(line.Glyphs.empty() ? 0 : line.Glyphs.size() - 1);
    const uint32_t align = flags & lfAlignMask;
    double x = FRequest.Left;
    if (align == lfRight)
      x = FRequest.Right - width;
    else if (align == lfCenter)
      x = (FRequest.Left + FRequest.Right - width) / 2;
    if ((flags & lfKeepInside) && align != lfCenter && width > FBoxWidth) x = FRequest.Left;
    line.X = snap ? std::round(x) : x;
    // Baselines are rounded even without lfSnap, as glyph bitmaps are made with horizontal
    // sub-pixel steps only.
    line.Baseline = std::round(FTop + static_cast<double>(i) * FLineHeight + ascent);
    line.Width = width;
    double pen = line.X;
    for (size_t g = 0; g < line.Glyphs.size(); ++g) {
      const TShapedGlyph& glyph = line.Glyphs[g];
      const double gx = pen + glyph.XOffset;
      double whole = std::floor(gx);
      int sub = static_cast<int>(std::lround((gx - whole) * TFont::SubPixelSteps));
      // A fraction near 1 rounds up to a full step: with four steps, 12.9 becomes step 0 of pixel
      // 13.
      if (sub == TFont::SubPixelSteps) sub = 0, whole += 1;
      const TGlyphBitmap& bitmap = FFont.Glyph(glyph.Id, sub);
      const int px = Pixel(whole);
      const int py = Pixel(line.Baseline - std::round(glyph.YOffset));
      // bitmap.Top counts up from the baseline while rows count down, so it is subtracted. Glyphs
      // without ink, such as spaces, only move the pen.
      if (bitmap.Width > 0 && bitmap.Rows > 0) FPlaced.push_back({&bitmap, px + bitmap.Left, py - bitmap.Top});
      if (static_cast<int>(g) == line.Underline) {
        const int y = py + std::max(1, static_cast<int>(std::lround(FFont.Metrics()[fmDescent] / 2)));
        FUnderlines.push_back(
            {Pixel(std::floor(pen)), y, Pixel(std::ceil(pen + glyph.Advance - FSpacing)), y + underlineSize});
      }
      pen += glyph.Advance + gap;
    }
  }
}

// Returns false and leaves the four values as they were when nothing was placed; Report relies on
// this and fills them beforehand.
bool TLayouter::InkBox(double& Left, double& Top, double& Right, double& Bottom) const {
  bool any = false;
  const auto add = [&](double l, double t, double r, double b) {
    if (!any) Left = l, Top = t, Right = r, Bottom = b, any = true;
    Left = std::min(Left, l), Top = std::min(Top, t), Right = std::max(Right, r), Bottom = std::max(Bottom, b);
  };
  for (const TPlaced& placed : FPlaced)
    add(placed.X, placed.Y, placed.X + placed.Bitmap->Width, placed.Y + placed.Bitmap->Rows);
  for (const auto& line : FUnderlines) add(line[0], line[1], line[2], line[3]);
  return any;
}

void TLayouter::Report() {
  const uint32_t mode = FRequest.Flags & lfReportMask;
  double left = FRequest.Left, top = FTop, right = FRequest.Left;
  const double bottom = FTop + FLineHeight * static_cast<double>(FLines.size());
  if (!FLines.empty()) {
    left = FLines[0].X;
    right = FLines[0].X + FLines[0].Width;
    for (const TLine& line : FLines) left = std::min(left, line.X), right = std::max(right, line.X + line.Width);
  }
  double inkLeft = left, inkTop = top, inkRight = left, inkBottom = top;
  const bool ink = InkBox(inkLeft, inkTop, inkRight, inkBottom);
  if (mode == lfReportInk) {
    if (!ink) inkBottom = inkTop;
    FRequest.Left = inkLeft, FRequest.Top = inkTop, FRequest.Right = inkRight, FRequest.Bottom = inkBottom;
    return;
  }
  // Both report bits set means the union; without ink the line box is reported.
  if (mode == lfReportMask && ink) {
    left = std::min(left, inkLeft), right = std::max(right, inkRight);
    FRequest.Top = std::min(top, inkTop), FRequest.Bottom = std::max(bottom, inkBottom);
  } else {
    FRequest.Top = top, FRequest.Bottom = bottom;
  }
  FRequest.Left = left, FRequest.Right = right;
}

void TLayouter::Draw() {
  TRectI clip{0, 0, FRequest.Width, FRequest.Height};
  if (FRequest.Flags & lfClipBox)
    clip = clip.Intersect({Pixel(std::round(FRequest.Left)), Pixel(std::round(FRequest.Top)),
                           Pixel(std::round(FRequest.Right)), Pixel(std::round(FRequest.Bottom))});
  if (clip.Empty()) return;
  const TTarget target{FRequest.Target, FRequest.Stride, clip};
  if (FilterIsPlain(FFont.Filter())) {
    for (const TPlaced& placed : FPlaced)
      CompositeGlyph(*placed.Bitmap, placed.X, placed.Y, target, FRequest.Color, FRequest.Alpha);
    for (const auto& line : FUnderlines) {
      const TRectI underline = TRectI{line[0], line[1], line[2], line[3]}.Intersect(clip);
      if (underline.Empty()) continue;
      TMask& mask = ScratchMask(underline);
      mask.Fill(underline);
      Composite(mask, target, FRequest.Color, FRequest.Alpha);
    }
    return;
  }
  double l, t, r, b;
  if (!InkBox(l, t, r, b)) return;
  const int margin = FilterMargin(FFont.Filter());
  // The clip is widened by the filter's margin too, because ink just outside it can still spread
  // into view.
  const TRectI area = TRectI{static_cast<int>(l) - margin, static_cast<int>(t) - margin, static_cast<int>(r) + margin,
                             static_cast<int>(b) + margin}
                          .Intersect(clip.Grow(margin));
  if (area.Empty()) return;
  TMask& mask = ScratchMask(area);
  // Glyphs and underlines are all gathered before the one filter call, so the filter works on the
  // text as a single shape.
  for (const TPlaced& placed : FPlaced) mask.Add(*placed.Bitmap, placed.X, placed.Y);
  for (const auto& line : FUnderlines) mask.Fill({line[0], line[1], line[2], line[3]});
  DrawFiltered(mask, FFont.Filter(), target, FRequest.Color, FRequest.Alpha);
}

}  // namespace

void TFont::Layout(TLayoutRequest& Request) {
  TrimGlyphs();
  TLayouter layouter(*this, Request);
  layouter.Run();
}

}  // namespace fontlib
