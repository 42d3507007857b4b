// The glass form and the menu window: layout and placement, painting, scrolling and the
// animations of one open menu level.
#include <algorithm>
#include <cmath>

#include "os/Display.h"
#include "os/Input.h"
#include "os/Utf.h"
#include "os/Window.h"
#include "vcl/Forms.h"
#include "windows/QuickDispMetrics.h"
#include "windows/QuickPopup.h"
#include "windows/QuickPopup/Internal.h"
#include "windows/QuickTimers.h"

namespace windows {

using graphics::TDIB;
using graphics::TQuickFont;
using graphics::TTextBox;
using vcl::TMenuItem;

namespace {

// Lays out, paints, scrolls and animates the window of one menu level. LayoutAndPlace has Measure
// size the items, breaks them into columns that fit the monitor and stores their rectangles in
// client coordinates without the scroll offset, so painting, hit testing and invalidation subtract
// FScroll themselves. Hover, click, opening and opacity changes advance in AnimationStep, which
// stays registered until everything has settled. MakeFadeSnapshot turns the window into a fading
// picture of one item that is cut off from its menu and releases itself at the end.
constexpr uint32_t kPrefix = 0x4, kVCenter = 0x18, kRight = 0x1, kCenter = 0x2, kSnap = 0x8000;
constexpr uint32_t kEndEllipsis = 0x40, kStartEllipsis = 0x80, kClip = 0x40000;
// 1/1024. Exponential decay never quite reaches its target, so values this close are set to it and
// the animation can end.
constexpr float kSettled = 0.0009765625f;
int32_t LiveWindows = 0;

int32_t Round(double X) { return static_cast<int32_t>(std::nearbyint(X)); }

// TColor has red in its lowest byte, the surface wants it above green and blue with alpha on top:
// 0x0000FF becomes 0xFFFF0000. TextColor keeps the TColor order without alpha, so the two are not
// interchangeable.
uint32_t Pixel(vcl::TColor C) {
  const auto c = static_cast<uint32_t>(vcl::ColorToRGB(C));
  return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

uint32_t TextColor(vcl::TColor C) { return static_cast<uint32_t>(vcl::ColorToRGB(C)) & 0xFFFFFF; }

// The ImageIndex glyph: the character of that code in the glyph font.
vcl::String ImageGlyph(int32_t Index) {
  // Control codes and -1, the value for no image, give an empty string, which callers take as
  // nothing to draw.
  return Index >= 0x20 && Index <= 0x10FFFF ? os::Utf8Of(static_cast<char32_t>(Index)) : vcl::String();
}

int32_t TextWidth(TQuickFont* Font, const vcl::String& Text, uint32_t Flags) {
  if (Text.empty()) return 0;
  int32_t w = 0, h = 0;
  Font->Measure(Text, Flags, w, h);
  return w;
}

bool IsSection(const TMenuItem* Item) {
  // A dash followed by text, such as "-Tools", is a section heading; the size test leaves the lone
  // dash to IsMenuLine. Item must not be null.
  return !ItemFlags(Item).Contains(qmfNormalCaption) && Item->Caption().size() > 1 && Item->Caption()[0] == '-';
}

void DrawGlyph(TDIB* Surface, TQuickFont* Font, const vcl::String& Glyph, int32_t Alpha, uint32_t Color, double CX,
               double Top, double Bottom) {
  // The box exists to centre the glyph on CX and is 128 wide whatever the gutter or column
  // measures.
  TTextBox box{CX - 64, Top, CX + 64, Bottom};
  graphics::DrawText(Surface, Font, Glyph, Alpha, Color, kCenter | kVCenter, box);
}

}  // namespace

// ---- the glass form

const vcl::TClassInfo& TBaseGlassForm::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TBaseGlassForm>("TBaseGlassForm", &TChildVectorForm::StaticClass()).Done();
  return info;
}

TBaseGlassForm::TBaseGlassForm(vcl::TComponent* AOwner) : TChildVectorForm(AOwner) {}

void TBaseGlassForm::SetOpacity(uint8_t Value) {
  // Before the window handle exists only the fields change; the call to the window system is
  // skipped.
  FOpacity = Value;
  FOpacityFactor = static_cast<float>(Value) / 255.0f;
  // The window system applies the factor to everything painted (per-pixel alpha with a
  // compositor); without a layered window the form stays opaque.
  if (HandleAllocated() && (static_cast<os::DWORD>(os::GetWindowLong(Handle(), os::GWL_EXSTYLE)) & os::WS_EX_LAYERED))
    os::SetLayeredWindowAttributes(Handle(), 0, Value, os::LWA_ALPHA);
  InvalidateAll();
}

void TBaseGlassForm::Paint() {
  if (TDIB* dib = QuickCanvas()->DIB) dib->FillRect(GetClientRect(), Pixel(BackgroundColor()));
  if (OnPaint) OnPaint(this);
}

// ---- the menu window

const vcl::TClassInfo& TQuickPopupMenuWindow::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TQuickPopupMenuWindow>("TQuickPopupMenuWindow", &TBaseGlassForm::StaticClass()).Done();
  return info;
}

TQuickPopupMenuWindow::TQuickPopupMenuWindow(vcl::TComponent* AOwner) : TBaseGlassForm(AOwner) {
  SetBorderStyle(vcl::bsNone);
  Options = {wpPlainBackground};
  // Decay per tick: AnimationStep raises these to the number of elapsed ticks, so a late frame
  // makes up for the missed ones.
  FK750 = DecayFactor(750);
  FK300 = DecayFactor(300);
  FK200 = DecayFactor(200);
  // Runs from 1 down to 0 while the rows slide and fade in; starting at 0 shows them in place at
  // once.
  FOpening = AnimationLevel >= 3 ? 1.0f : 0.0f;
  // The bar as the window's resource sets it; the menu sizes and colours it when laid out.
  ScrollBar = new TNumBar(this);
  ScrollBar->SetOrientation(trHorizontal);
  ScrollBar->SetOptions(
      {nbInteger, nbElastic, nbAutoElastic, nbSlideKnob, nbUpdateOnChange, nbPaint_Arrows, nbPaint_Handle});
  ScrollBar->SetRange(100, 0);
  ScrollBar->SetMoveRange(5, 0);
  ScrollBar->SetLineSize(50);
  ScrollBar->SetPageSize(100);
  ScrollBar->SetMoveSpeed(32);
  ScrollBar->SetSmoothingTime(350);
  ScrollBar->SetInertiaTime(1500);
  ScrollBar->SetArrowsWidth(23);
  ScrollBar->SetBtnStyle(graphics::FS_VectorTransparent);
  ScrollBar->SetStyle(ssSimpleOpaque);
  ScrollBar->SetBorderStyle(graphics::bsNone);
  ScrollBar->SetParentColor(true);
  ScrollBar->SetVisible(false);
  ScrollBar->QuickFont()->AssignParams(graphics::FindPreset("P_Normal"));
  ScrollBar->OnChange = vcl::TNotifyEvent(this, &TQuickPopupMenuWindow::ScrollBarChange);
  ScrollBar->OnSetKnobWidth = TSetKnobWidthEvent(this, &TQuickPopupMenuWindow::SetKnobWidth);
  ScrollBar->SetParent(this);
  controls::AssignMetrics(this, PopupMetrics ? PopupMetrics : DefaultMetrics);
  ++LiveWindows;
}

TQuickPopupMenuWindow::~TQuickPopupMenuWindow() {
  Destroying();
  // Must name the same function and object as StartAnimation, or the timer would go on calling a
  // destroyed window.
  if (FRegistered) RemoveAnimation(AnimStepOf<TQuickPopupMenuWindow, &TQuickPopupMenuWindow::AnimationStep>, this);
  FRegistered = false;
  --LiveWindows;
}

int32_t LiveMenuWindows() { return LiveWindows; }

void TQuickPopupMenuWindow::CreateParams(vcl::TCreateParams& Params) {
  TBaseGlassForm::CreateParams(Params);
  Params.Style = os::WS_POPUP;
  // WS_EX_NOACTIVATE leaves the focus with the window the menu was opened from, and
  // WS_EX_TOOLWINDOW keeps the menu off the taskbar.
  Params.ExStyle = os::WS_EX_TOPMOST | os::WS_EX_TOOLWINDOW | os::WS_EX_WINDOWEDGE | os::WS_EX_NOACTIVATE;
  // SetOpacity looks for this style on the live window, so without it the opacity has no visible
  // effect.
  if (MenuFadingMode() == 2) Params.ExStyle |= os::WS_EX_LAYERED;
  Params.WndParent = 0;
}

void TQuickPopupMenuWindow::Dispatch(vcl::TMessage& Message) {
  if (Message.Msg == os::WM_MOUSEACTIVATE) {
    // Refuses activation but still lets the click itself through to the menu.
    Message.Result = os::MA_NOACTIVATE;
    return;
  }
  if (Message.Msg == vcl::CM_RELEASE) {
    // This call can destroy the object, so no member may be touched after it.
    TBaseGlassForm::Dispatch(Message);
    // The window is gone: what lies under the pointer now takes the hover.
    os::SynthesizeMouseMove();
    return;
  }
  TBaseGlassForm::Dispatch(Message);
}

TMenuItem* TQuickPopupMenuWindow::Item(int32_t Index) const {
  // Checks the menu's present count as well as the count of the last layout, so an index is
  // refused if either no longer covers it.
  if (!FRoot || Index < 0 || Index >= FRoot->Count() || Index >= ItemCount()) return nullptr;
  return FRoot->Items(Index);
}

TMenuItem* TQuickPopupMenuWindow::CurrentItem() const { return Item(FCurrent); }

// ---- layout

void TQuickPopupMenuWindow::Measure() {
  TQuickMenuProp& p = FProp;
  const TQuickPopupOptions options = FMenu ? FMenu->Options : TQuickPopupOptions{};
  // 2.
  FGutterShown = !options.Contains(poHideGutter);
  FArrowsShown = !options.Contains(poHideSubArrows);
  p.ImageWidth = 0;
  const int32_t count = FRoot ? FRoot->Count() : 0;
  // Starts from fresh entries, which also drops old hover and flash values and makes indexes from
  // an earlier layout meaningless.
  FItems.assign(static_cast<size_t>(count), TMenuInfo{});
  FCurrent = -1;
  // 4.
  for (int32_t i = 0; i < count; ++i) {
    TMenuItem* item = FRoot->Items(i);
    TMenuInfo& info = FItems[static_cast<size_t>(i)];
    info.Flags = ItemFlags(item);
    // Writes to the menu item itself: it is shown at the top level and hidden in submenus.
    if (info.Flags.Contains(qmfHideIfChild)) item->Visible = FLevel == 0;
    info.Separator = IsMenuLine(item) ? 1 : IsSection(item) ? 2 : 0;
    info.Selectable = item->Visible && item->Enabled && info.Separator == 0;
    if (!item->Visible) continue;
    // One visible item that can carry a mark brings the gutter back despite poHideGutter; the next
    // line does the same for submenu arrows. Both must be final before widths are measured, hence
    // the second loop.
    if (!FGutterShown && (item->Checked() || item->RadioItem() || item->AutoCheck)) FGutterShown = true;
    if (!FArrowsShown && item->Count() > 0) FArrowsShown = true;
  }
  // 5.
  const int32_t gutter = FGutterShown ? p.GutterShown : p.GutterHidden;
  const int32_t arrow = FArrowsShown ? p.ArrowShown : p.ArrowHidden;
  for (int32_t i = 0; i < count; ++i) {
    TMenuItem* item = FRoot->Items(i);
    TMenuInfo& info = FItems[static_cast<size_t>(i)];
    if (!item->Visible) continue;
    int32_t w = 0, h = 0;
    if (info.Separator == 1) {
      h = p.SeparatorThickness + 2 * p.SeparatorMargin;
    } else if (info.Separator == 2) {
      h = p.SectionHeight;
      // Columns later gain gutter and arrow width, but a heading uses the whole row, so both are
      // taken off here. With text 100, TextInset 2, SectionInset 3 and 16 each for gutter and
      // arrow: 100 + 4 + 1 + 6 - 32 = 79, and the column ends up at least 111 wide. A heading with
      // an ellipsis flag asks for no width and is cut to fit instead.
      if (!info.Flags.Contains(qmfStartEllipsis) && !info.Flags.Contains(qmfEndEllipsis))
        w = std::max(0, TextWidth(p.SectionFont, item->Caption().substr(1), 0) + 2 * p.TextInset + 1 +
                            2 * p.SectionInset - gutter - arrow);
    } else {
      h = p.ItemHeight;
      const uint32_t flags = info.Flags.Contains(qmfNormalCaption) ? 0 : kPrefix;
      w = TextWidth(item->Default ? p.DefaultItemFont : p.ItemFont, item->Caption(), flags) + 2 * p.TextInset + 1;
      if (item->ShortCut) w += TextWidth(p.ShortcutFont, vcl::ShortCutToText(item->ShortCut), 0) + p.ShortcutGap;
      if (item->ImageIndex != -1) {
        const vcl::String glyph = ImageGlyph(item->ImageIndex);
        // The widest glyph sets one image width for the whole menu, so that captions line up;
        // LayoutAndPlace adds it to each column once.
        if (!glyph.empty()) p.ImageWidth = std::max(p.ImageWidth, TextWidth(p.ImageGlyphFont, glyph, 0) + p.ImageGap);
      }
    }
    // The handler may replace both sizes, for lines and headings too. It gets no canvas.
    if (item->OnMeasureItem) item->OnMeasureItem(item, nullptr, w, h);
    // Holds a bare size for now; LayoutAndPlace turns it into a position.
    info.Rect = {0, 0, w, h};
  }
}

// The first selectable default item wins. Otherwise the checked item is taken if every visible
// item apart from lines and headings is a radio item: three radios with the second checked give
// that one, but adding a plain command gives -1. Needs Measure to have run.
int32_t TQuickPopupMenuWindow::InitialItem() const {
  int32_t radios = 0, visible = 0, checked = -1;
  for (int32_t i = 0; i < ItemCount(); ++i) {
    const TMenuItem* item = Item(i);
    if (!item->Visible) continue;
    if (item->Default && FItems[static_cast<size_t>(i)].Selectable) return i;
    if (FItems[static_cast<size_t>(i)].Separator) continue;
    ++visible;
    if (item->RadioItem()) {
      ++radios;
      if (item->Checked()) checked = i;
    }
  }
  return visible > 0 && radios == visible ? checked : -1;
}

void TQuickPopupMenuWindow::LayoutAndPlace(int32_t X, int32_t Y, vcl::TPopupAlignment Align) {
  TQuickMenuProp& p = FProp;
  const float x = p.Scale;
  const TQuickPopupOptions options = FMenu ? FMenu->Options : TQuickPopupOptions{};
  // 1.
  const int32_t barHeight = Round(17 * x) | 1;
  // 3.
  os::MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  os::POINT at{X, Y};
  // A submenu looks up its monitor from the menu's FOpenCursor, since its own X, Y may already lie
  // beyond the edge of that monitor.
  if (FMenu && FLevel > 0) at = {FMenu->FOpenCursor.X, FMenu->FOpenCursor.Y};
  // Stands in when the monitor query fails.
  TRect work{0, 0, 1920, 1080};
  if (os::GetMonitorInfo(os::MonitorFromPoint(at, os::MONITOR_DEFAULTTONEAREST), &mi))
    work = {mi.rcWork.left, mi.rcWork.top, mi.rcWork.right, mi.rcWork.bottom};
  const int32_t b = p.BorderWidth;
  const int32_t usableWidth = work.Width() - 2;
  const int32_t usableHeight = work.Height() - 13 - 2 * b;
  const int32_t leftLimit = work.Left + 1, topLimit = work.Top + 1;
  // 4., 5.
  Measure();
  // 6.
  FColumns.clear();
  const int32_t vertical = p.Margins[1] + p.Margins[3];
  int32_t running = vertical, tallest = vertical;
  // Room for the scroll bar is set aside before it is known whether one is needed, because that
  // depends on the columns formed here.
  const int32_t limit = usableHeight - barHeight + 1;
  for (int32_t i = 0; i < ItemCount(); ++i) {
    TMenuInfo& info = FItems[static_cast<size_t>(i)];
    const TMenuItem* item = Item(i);
    if (!item->Visible) {
      // A hidden item keeps a valid column number and an empty rectangle; its Bottom of 0 marks it
      // further down.
      info.Column = FColumns.empty() ? 0 : static_cast<int32_t>(FColumns.size()) - 1;
      info.Rect = {};
      continue;
    }
    const int32_t h = info.Rect.Height();
    const bool breaks = item->Break != vcl::mbNone;
    // running starts at the two margins, so a larger value means the column already holds
    // something. An item taller than the limit is therefore still placed, and a break on the first
    // item opens no empty column.
    if (FColumns.empty() || (running > vertical && (running + h > limit || breaks))) {
      if (!FColumns.empty())
        FColumns.back().Gap = (item->Break == vcl::mbBreak ? b : p.BarBreakGap) + p.Margins[2] + p.Margins[0];
      FColumns.push_back({i, 0, 0});
      running = vertical;
    }
    // With border 2, margins of 2 and one 15 high item before it, running is 19 and the top is 2 +
    // 2 + 19 - 4 = 19.
    const int32_t top = b + p.Margins[1] + running - vertical;
    info.Column = static_cast<int32_t>(FColumns.size()) - 1;
    // Must read the measured width before the next line overwrites it with 0.
    FColumns.back().Width = std::max(FColumns.back().Width, info.Rect.Width());
    info.Rect = {0, top, 0, top + h};
    running += h;
    tallest = std::max(tallest, running);
  }
  // 7., 8.
  const int32_t extra =
      (FGutterShown ? p.GutterShown : p.GutterHidden) + (FArrowsShown ? p.ArrowShown : p.ArrowHidden) + p.ImageWidth;
  int32_t total = 2 * b + p.Margins[0] + p.Margins[2];
  int32_t widest = 0;
  for (size_t c = 0; c < FColumns.size(); ++c) {
    FColumns[c].Width += extra;
    total += FColumns[c].Width + (c + 1 < FColumns.size() ? FColumns[c].Gap : 0);
  }
  if (!FColumns.empty() && total < p.MinimumWidth) {
    // The last column takes up whatever is missing to the minimum width.
    FColumns.back().Width += p.MinimumWidth - total;
    total = p.MinimumWidth;
  }
  for (const TColumnInfo& c : FColumns) widest = std::max(widest, c.Width);
  FTotalWidth = total;
  // 9.
  std::vector<int32_t> lefts(FColumns.size());
  int32_t left = b + p.Margins[0];
  for (size_t c = 0; c < FColumns.size(); ++c) {
    lefts[c] = left;
    left += FColumns[c].Width + FColumns[c].Gap;
  }
  for (TMenuInfo& info : FItems) {
    // No rectangle has a width yet, so Bottom tells hidden items from placed ones. Skipping them
    // also avoids reading lefts when no column exists.
    if (info.Rect.IsEmpty() && info.Rect.Bottom == 0) continue;
    const auto c = static_cast<size_t>(info.Column);
    info.Rect.Left = lefts[c];
    info.Rect.Right = lefts[c] + FColumns[c].Width;
  }
  // 10.
  int32_t width =
      options.Contains(poSingleColumn) ? widest + 2 * b + p.Margins[0] + p.Margins[2] : std::min(usableWidth, total);
  int32_t height = tallest + 2 * b;
  // 11.
  FScrollShown = FColumns.size() > 1 && (width < total || options.Contains(poSingleColumn));
  FScroll = 0;
  if (FScrollShown) {
    // The bar overlaps the column area by one row. This matches the + 1 in limit: a column filled
    // to the limit plus the bar comes to exactly usableHeight inside the borders.
    height += barHeight - 1;
    FScrollRect = {b, height - b - barHeight, width - b, height - b};
    ScrollBar->SetColor(MenuMix(p.SectionBackground, p.Background, 128));
    ScrollBar->QuickFont()->SetColor(static_cast<int32_t>(p.HighlightBackground));
    ScrollBar->SetArrowsWidth(Round(23 * x) | 1);
    // The largest offset is the part of the columns that does not fit in the window.
    ScrollBar->SetRange(total - width, 0);
    ScrollBar->SetLineSize(50);
    ScrollBar->SetPageSize(4 * 50);
    ScrollBar->SetPositionEx(0, 0);
    ScrollBar->SetBounds(FScrollRect.Left, FScrollRect.Top, FScrollRect.Width(), FScrollRect.Height());
    ScrollBar->SetVisible(true);
    Touch()->InteractiveGestures = {vcl::igPan};
    Touch()->InteractiveGestureOptions = {vcl::igoPanSingleFingerHorizontal};
  } else {
    FScrollRect = {};
    ScrollBar->SetVisible(false);
    Touch()->InteractiveGestures = {};
    Touch()->InteractiveGestureOptions = {};
  }
  // 12.
  if (FLevel == 0 && FMenu) {
    // Only the top level moves to the other side of its point; submenus arrive with their position
    // already chosen.
    if (FMenu->PopupAlign == controls::Popup_Left) X -= width;
    if (FMenu->PopupAlign == controls::Popup_Top) Y -= height;
  }
  // Puts the last pixel column on X: for X 500 and width 200 the window covers 301 to 500.
  if (Align == vcl::paRight) X += 1 - width;
  if (Align == vcl::paCenter) X -= width / 2;
  // 13.
  X = std::max(leftLimit, std::min(X, leftLimit + usableWidth - width));
  Y = std::max(topLimit, std::min(Y, topLimit + usableHeight - height));
  SetBounds(X, Y, width, height);
}

void TQuickPopupMenuWindow::ScrollIntoView(int32_t Index) {
  if (!FScrollShown || Index < 0) return;
  const TMenuInfo& info = Info(Index);
  const TQuickMenuProp& p = FProp;
  const int32_t inner = Width() - 2 * p.BorderWidth;
  const auto& column = FColumns[static_cast<size_t>(info.Column)];
  (void)column;
  // An item in full view leaves this at the present offset, and nothing moves.
  int32_t position = FScroll;
  if (info.Rect.Left - FScroll < p.BorderWidth + p.Margins[0]) {
    position = info.Rect.Left - p.Margins[0] - p.BorderWidth;
  } else if (info.Rect.Right - FScroll > Width() - p.BorderWidth - p.Margins[2]) {
    // Leaves a little space past the item. With border 2, margins of 2, window width 204 and a
    // right edge of 300, the offset is 300 + 4 - 2 - 200 = 102, which shows that edge at 198 where
    // 200 is the limit.
    position = info.Rect.Right + 2 * p.Margins[0] - p.BorderWidth - inner;
  }
  SetScrollOffset(position);
}

void TQuickPopupMenuWindow::SetScrollOffset(int32_t Value) {
  Value = std::clamp(Value, 0, std::max(0, ScrollRange()));
  ScrollBar->SetPosition(Value);
  // Sets the offset directly; a change event from the bar with the same value then ends at the
  // first test in ApplyScroll.
  ApplyScroll(Value);
}

void TQuickPopupMenuWindow::ApplyScroll(int32_t Value) {
  if (Value == FScroll) return;
  // Deeper levels were placed beside an item that is about to move, so they are closed first.
  if (FMenu) FMenu->CloseDeeper(this);
  FScroll = Value;
  InvalidateInner();
}

void TQuickPopupMenuWindow::ScrollBarChange(vcl::TObject*) {
  if (FScrollShown) ApplyScroll(ScrollBar->DisplayPositionInt());
}

void TQuickPopupMenuWindow::DoGesture(const vcl::TGestureEventInfo& EventInfo, bool& Handled) {
  if (EventInfo.GestureID != vcl::igiPan) return TBaseGlassForm::DoGesture(EventInfo, Handled);
  // Pans are claimed even when there is nothing to scroll, so the base form does not act on them.
  Handled = true;
  if (!FScrollShown) return;
  const int32_t x = EventInfo.Location.X;
  if (EventInfo.Flags.Contains(vcl::gfBegin)) {
    // Position plus finger, so that origin minus finger gives the new position and the content
    // follows the hand. Starting at offset 40 with the finger at 300 stores 340; moving to 280
    // asks for 60.
    FPanOrigin = static_cast<int32_t>(std::lrint(ScrollBar->Position())) + x;
    return;
  }
  const uint32_t flags = spSmooth | spDrag | (EventInfo.Flags.Contains(vcl::gfEnd) ? spEndInteraction : 0);
  ScrollBar->SetPositionEx(FPanOrigin - x, flags);
}

void TQuickPopupMenuWindow::SetKnobWidth(vcl::TObject*, int32_t& KnobWidth) {
  const int32_t track = ScrollBar->TrackLength();
  // Both branches meet at a track of 504, where a quarter plus 2 is 128; a track of 400 gives 102.
  KnobWidth = track < 504 ? track / 4 + 2 : 128;
}

// ---- geometry

int32_t TQuickPopupMenuWindow::ItemAt(TPoint Client) const {
  const int32_t b = FProp.BorderWidth;
  if (Client.X < b || Client.X >= Width() - b || Client.Y < b) return -1;
  if (FScrollShown && Client.Y >= FScrollRect.Top) return -1;
  int32_t column = -1;
  // Walks the right edges of the columns as they appear on screen. A point in a gap falls to the
  // column after it and is turned down by the Left test below.
  int32_t right = b + FProp.Margins[0] - FScroll;
  for (size_t c = 0; c < FColumns.size(); ++c) {
    right += FColumns[c].Width;
    if (right > Client.X) {
      column = static_cast<int32_t>(c);
      break;
    }
    right += FColumns[c].Gap;
  }
  if (column < 0) return -1;
  for (int32_t i = 0; i < ItemCount(); ++i) {
    const TMenuInfo& info = FItems[static_cast<size_t>(i)];
    if (info.Column != column || !Item(i)->Visible || info.Rect.Height() == 0) continue;
    if (Client.X < info.Rect.Left - FScroll) return -1;
    // Items run downwards, so the first one ending below the point decides. Lines, headings and
    // disabled items are returned as well; callers have to look at Selectable.
    if (info.Rect.Bottom > Client.Y) return Client.Y >= info.Rect.Top ? i : -1;
  }
  return -1;
}

TRect TQuickPopupMenuWindow::ItemScreenRect(int32_t Index) const {
  if (Index < 0 || Index >= ItemCount()) return {};
  TRect r = FItems[static_cast<size_t>(Index)].Rect;
  r.Left -= FScroll;
  r.Right -= FScroll;
  // The window is a bare popup without a frame, so its position can be added to client coordinates
  // directly.
  const TPoint o{Left(), Top()};
  return {r.Left + o.X, r.Top + o.Y, r.Right + o.X, r.Bottom + o.Y};
}

void TQuickPopupMenuWindow::InvalidateItem(int32_t Index) {
  if (!HandleAllocated() || Index < 0 || Index >= ItemCount()) return;
  TRect r = FItems[static_cast<size_t>(Index)].Rect;
  const os::RECT rect{r.Left - FScroll, r.Top, r.Right - FScroll, r.Bottom};
  os::InvalidateRect(Handle(), &rect, 0);
}

// Covers the scroll bar as well, but leaves out the border, which does not change with scrolling
// or opening.
void TQuickPopupMenuWindow::InvalidateInner() {
  if (!HandleAllocated()) return;
  const int32_t b = FProp.BorderWidth;
  const os::RECT rect{b, b, Width() - b, Height() - b};
  os::InvalidateRect(Handle(), &rect, 0);
}

// ---- painting

void TQuickPopupMenuWindow::Paint() {
  TDIB* dib = QuickCanvas()->DIB;
  if (!dib) return;
  const TQuickMenuProp& p = FProp;
  // 1.
  if (FFadeSnapshot) {
    FFadeSnapshot->AlphaDrawTo(dib, 0, 0, {0, 0, FFadeSnapshot->Width, FFadeSnapshot->Height});
    return;
  }
  // 2.
  const TRect all = GetClientRect();
  // Fills everything with the border colour; the background then covers the inside and leaves the
  // frame standing.
  dib->FillRect(all, Pixel(p.BorderColor));
  const int32_t b = p.BorderWidth;
  TRect inner{b, b, Width() - b, FScrollShown ? FScrollRect.Top : Height() - b};
  const TRect clip = dib->GetClipRect();
  // Keeps partly scrolled columns from painting over the border and the scroll bar. The caller's
  // clip is put back at the end.
  dib->IntersectClipRect(inner);
  dib->FillRect(inner, Pixel(p.Background));
  // 3.
  int32_t column = -1;
  for (int32_t i = 0; i < ItemCount(); ++i) {
    const TMenuInfo& info = FItems[static_cast<size_t>(i)];
    if (!Item(i)->Visible || info.Rect.Height() == 0) continue;
    if (info.Column != column) {
      // Draws the divider when the column changes, which relies on items being stored column by
      // column. Its width is the Gap less the two margins, so a BarBreakGap of 1 gives a line one
      // pixel wide.
      if (column >= 0) {
        const TColumnInfo& c = FColumns[static_cast<size_t>(column)];
        const int32_t from = FItems[static_cast<size_t>(c.FirstItem)].Rect.Left + c.Width + p.Margins[2] - FScroll;
        const int32_t to = info.Rect.Left - p.Margins[0] - FScroll;
        if (to > from) dib->FillRect({from, inner.Top, to, inner.Bottom}, Pixel(p.BorderColor));
      }
      column = info.Column;
      // Columns run left to right, so nothing after this one can be visible. The test follows the
      // divider, which may still be in view.
      if (info.Rect.Left - FScroll >= inner.Right) break;
    }
    const TRect r{info.Rect.Left - FScroll, info.Rect.Top, info.Rect.Right - FScroll, info.Rect.Bottom};
    const TRect cl = dib->GetClipRect();
    if (r.Right > cl.Left && r.Left < cl.Right && r.Bottom > cl.Top && r.Top < cl.Bottom) PaintItem(dib, i);
  }
  dib->SetClipRect(clip);
}

void TQuickPopupMenuWindow::PaintItem(TDIB* Surface, int32_t Index) {
  TQuickMenuProp& p = FProp;
  TMenuItem* item = Item(Index);
  TMenuInfo& info = FItems[static_cast<size_t>(Index)];
  const float x = p.Scale;
  const TRect r{info.Rect.Left - FScroll, info.Rect.Top, info.Rect.Right - FScroll, info.Rect.Bottom};
  // 1.
  vcl::TColor caption = p.ItemText, back = p.Background;
  const bool current = Index == FCurrent && info.Selectable;
  if (current) {
    caption = p.HighlightText;
    back = p.HighlightBackground;
    if (AnimationLevel >= 3)
      back = MenuMix(p.HighlightBackground, p.Background, Round(info.Hover * 80 / (1.75 * x)) + 176);
  }
  if (!item->Enabled) caption = p.DisabledText;
  if (info.Separator == 2) {
    caption = p.SectionText;
    back = p.SectionBackground;
  }
  if (back != p.Background) Surface->FillRect(r, Pixel(back));
  // 2.
  const int32_t gutter = FGutterShown ? p.GutterShown : p.GutterHidden;
  const int32_t arrow = FArrowsShown ? p.ArrowShown : p.ArrowHidden;
  TRect text{r.Left + gutter, r.Top, r.Right - arrow, r.Bottom};
  // 3.
  if (item->OnAdvancedDrawItem || item->OnDrawItem) {
    vcl::TOwnerDrawState state;
    if (Index == FCurrent) state.Include(vcl::odSelected);
    if (!item->Enabled) state.Include(vcl::odDisabled);
    if (item->Default) state.Include(vcl::odDefault);
    if (item->OnAdvancedDrawItem) {
      item->OnAdvancedDrawItem(item, nullptr, r, state);
    } else {
      item->OnDrawItem(item, nullptr, r, Index == FCurrent);
    }
    return;
  }
  // 4.
  if (info.Separator == 1) {
    const int32_t top = r.Top + p.SeparatorMargin;
    Surface->FillRect({r.Left, top, r.Right, top + p.SeparatorThickness}, Pixel(p.SectionBackground));
    return;
  }
  if (info.Separator == 2) {
    uint32_t flags = kVCenter | kSnap | kClip;
    if (info.Flags.Contains(qmfStartEllipsis)) flags |= kStartEllipsis;
    if (info.Flags.Contains(qmfEndEllipsis)) flags |= kEndEllipsis;
    TTextBox box{static_cast<double>(r.Left + p.SectionInset), static_cast<double>(r.Top),
                 static_cast<double>(r.Right - p.SectionInset), static_cast<double>(r.Bottom)};
    graphics::DrawText(Surface, p.SectionFont, item->Caption().substr(1), 256, TextColor(caption), flags, box);
    return;
  }
  // 5.
  const double windowHeight = std::max(static_cast<double>(Height()), 256.0 * x);
  const double q = 4.0 * r.Bottom / windowHeight;
  const double g = std::clamp(FOpening * 0.4 * q * q, 0.0, 1.0);
  const double shift = info.Hover - std::sqrt(g) * 5 * x;
  const double fade = (1 - g) * (1 - g);
  double left = text.Left + shift;
  if (p.ImageWidth > 0) {
    const vcl::String glyph = ImageGlyph(item->ImageIndex);
    if (!glyph.empty())
      DrawGlyph(Surface, p.ImageGlyphFont, glyph, Round(fade * 226), TextColor(caption),
                left + (p.ImageWidth - p.ImageGap) / 2.0, r.Top, r.Bottom);
    left += p.ImageWidth;
  }
  // The factor above 256 makes the caption fully opaque slightly before the fade is complete.
  int32_t alpha = std::min(256, Round(fade * 272));
  // With a DisabledOpacity set, a disabled caption is the normal text colour made fainter instead
  // of DisabledText.
  if (!item->Enabled && p.DisabledOpacity > 0) {
    caption = p.ItemText;
    alpha = alpha * p.DisabledOpacity / 256;
  }
  uint32_t flags = kVCenter | kSnap;
  if (!info.Flags.Contains(qmfNormalCaption)) flags |= kPrefix;
  // Only the left edge slides; the right one stays put, and kClip cuts what would run past it.
  TTextBox box{left + p.TextInset, static_cast<double>(r.Top), static_cast<double>(text.Right - p.TextInset),
               static_cast<double>(r.Bottom)};
  graphics::DrawText(Surface, item->Default ? p.DefaultItemFont : p.ItemFont, item->Caption(), alpha,
                     TextColor(caption), flags | kClip, box);
  if (item->ShortCut) {
    TTextBox sc{static_cast<double>(text.Left), static_cast<double>(r.Top),
                static_cast<double>(text.Right - p.TextInset), static_cast<double>(r.Bottom)};
    graphics::DrawText(Surface, p.ShortcutFont, vcl::ShortCutToText(item->ShortCut), 188, TextColor(caption),
                       kRight | kVCenter | kSnap, sc);
  }
  // 6.
  if (FGutterShown) PaintGutterMark(Surface, Index, r, static_cast<float>(std::sqrt(FOpening)));
  // 7.
  if (FArrowsShown && item->Count() > 0) {
    // The arrow swings 3 * x to the right and back: ClickFlash 1 and 0 both leave it centred, 0.5
    // puts it furthest out.
    const double move = std::abs(info.ClickFlash * 6 - 3) * x;
    DrawGlyph(Surface, p.ImageGlyphFont, "a", 256, TextColor(caption), r.Right - arrow / 2.0 - move + 3 * x, r.Top,
              r.Bottom);
  }
}

void TQuickPopupMenuWindow::PaintGutterMark(TDIB* Surface, int32_t Index, const TRect& R, float Opening) {
  TQuickMenuProp& p = FProp;
  TMenuItem* item = Item(Index);
  const TMenuInfo& info = FItems[static_cast<size_t>(Index)];
  const vcl::TColor colour = Index == FCurrent && info.Selectable ? p.HighlightText
                             : item->Enabled                      ? p.ItemText
                                                                  : p.DisabledText;
  // Uses GutterShown directly because PaintItem calls this only with the gutter visible. The mark
  // starts up to 1.5 * Scale to the left while the menu opens.
  const double cx = R.Left + p.GutterShown / 2.0 - 1.5 * p.Scale * Opening;
  const auto mark = [&](const char* Glyph, int32_t Alpha) {
    DrawGlyph(Surface, p.ImageGlyphFont, Glyph, Alpha, TextColor(colour), cx, R.Top, R.Bottom);
  };
  // A draggable item shows this mark in place of any check or radio state.
  if (info.Flags.Contains(qmfDraggable)) return mark("d", 256);
  if (item->RadioItem()) {
    // A disabled, unchecked radio item shows nothing; an enabled one shows a faint "j" as a hint
    // that it can be chosen, and a checked one gets "l" drawn on top.
    if (!item->Checked() && !item->Enabled) return;
    mark("j", item->Checked() ? 256 : 72);
    if (item->Checked()) mark("l", 256);
    return;
  }
  if (item->Checked()) return mark("b", 256);
  if (item->AutoCheck && item->Enabled) mark("c", 72);
}

// ---- animations

void TQuickPopupMenuWindow::StartAnimation() {
  // A second registration would run the step twice per tick. The result is stored, so a failed
  // attempt is tried again next time.
  if (FRegistered) return;
  FRegistered = AddAnimation(false, AnimStepOf<TQuickPopupMenuWindow, &TQuickPopupMenuWindow::AnimationStep>, this);
}

void TQuickPopupMenuWindow::Animate(int32_t Index) {
  if (Index < 0 || Index >= ItemCount()) return;
  // An index listed twice would decay twice in one step.
  if (std::find(FAnimated.begin(), FAnimated.end(), Index) == FAnimated.end()) FAnimated.push_back(Index);
  StartAnimation();
}

void TQuickPopupMenuWindow::SetWindowOpacity(int32_t Alpha) {
  FTargetOpacity = static_cast<float>(Alpha);
  // If the animation is already running, just the target changes and AnimationStep moves towards
  // it; otherwise the opacity jumps. Alpha has to lie within 0 to 255.
  if (MenuFadingMode() == 2 && FRegistered) {
    StartAnimation();
    return;
  }
  FOpacityValue = FTargetOpacity;
  SetOpacity(static_cast<uint8_t>(Alpha));
}

std::unique_ptr<TDIB> TQuickPopupMenuWindow::RenderItem(int32_t Index) {
  const TRect r = ItemScreenRect(Index);
  const TRect local{r.Left - Left(), r.Top - Top(), r.Right - Left(), r.Bottom - Top()};
  auto picture = std::make_unique<TDIB>();
  picture->SetSize(std::max(1, local.Width()), std::max(1, local.Height()), 32);
  picture->FillRect({0, 0, picture->Width, picture->Height}, Pixel(FProp.Background));
  // PaintItem draws at the item's place in the window, so the origin is shifted to bring that
  // place to the picture's corner, then restored.
  picture->MoveOrigin(-local.Left, -local.Top);
  PaintItem(picture.get(), Index);
  picture->MoveOrigin(local.Left, local.Top);
  return picture;
}

void TQuickPopupMenuWindow::MakeFadeSnapshot(int32_t Index) {
  // Position and picture must be taken before SetBounds, as both depend on where the window is
  // now.
  const TRect r = ItemScreenRect(Index);
  FFadeSnapshot = RenderItem(Index);
  FFadeRect = r;
  // The fade curve starts at 5000, so this factor makes it begin at the present opacity.
  FFadeScale = static_cast<float>(Opacity()) / 5000.0f;
  FFadeTicks = 0;
  FAnimated.clear();
  // Click-through, the item's size, no longer part of the menu.
  if (HandleAllocated()) {
    os::SetWindowLong(Handle(), os::GWL_EXSTYLE,
                      os::GetWindowLong(Handle(), os::GWL_EXSTYLE) | static_cast<int32_t>(os::WS_EX_TRANSPARENT));
  }
  SetBounds(r.Left, r.Top, r.Width(), r.Height());
  // Cuts the link so that the fading window can no longer act on the menu.
  FMenu = nullptr;
  StartAnimation();
  InvalidateAll();
}

bool TQuickPopupMenuWindow::AnimationStep() {
  // At least one tick, so that each call makes progress.
  const int32_t n = std::max(1, AnimElapsedTicks());
  // 1.
  if (FFadeSnapshot) {
    FFadeTicks += n;
    const double t = static_cast<double>(FFadeTicks) * FramePeriod;
    // Falls steeply, then trails off to exactly 0 at t = 1152. From 255, half that time leaves
    // 70.7 - 1 = 69.7, times 0.051, which is about 4.
    const int32_t opacity = Round((std::pow(5001.0, 1 - t / 1152) - 1) * FFadeScale);
    if (opacity <= 0) {
      // Cleared before Release so that the destructor does not remove an animation which the false
      // result is already ending.
      FRegistered = false;
      Release();
      return false;
    }
    SetOpacity(static_cast<uint8_t>(std::min(opacity, 255)));
    return true;
  }
  bool moving = false;
  // 2.
  const float h = 1.75f * FProp.Scale;
  const double k750n = std::pow(FK750, n);
  for (auto it = FAnimated.rbegin(); it != FAnimated.rend();) {
    const int32_t i = *it;
    TMenuInfo& info = FItems[static_cast<size_t>(i)];
    info.ClickFlash = static_cast<float>(info.ClickFlash * k750n);
    if (info.ClickFlash < kSettled) info.ClickFlash = 0;
    const TMenuItem* item = Item(i);
    if (i == FCurrent && item && item->Enabled) {
      // The current item moves towards h, the others back to 0 at a different rate.
      info.Hover = static_cast<float>(h + std::pow(FK750, n) * (info.Hover - h));
      if (std::abs(info.Hover - h) < kSettled) info.Hover = h;
    } else {
      info.Hover = static_cast<float>(info.Hover * std::pow(FK300, n));
      if (info.Hover < kSettled) info.Hover = 0;
    }
    InvalidateItem(i);
    if (info.ClickFlash == 0 && (info.Hover == 0 || info.Hover == h)) {
      // Erasing needs the forward iterator to this element, which is next(it).base(). Converting
      // the result back continues with the element before it, so none is skipped.
      it = decltype(it)(FAnimated.erase(std::next(it).base()));
    } else {
      ++it;
    }
  }
  moving = !FAnimated.empty();
  // 3.
  if (FOpening > 0) {
    FOpening = static_cast<float>(FOpening * std::pow(FK200, n));
    if (FOpening < 0.0000152587890625f) FOpening = 0;
    // Each row's shift and fade depend on FOpening, so the whole inside is repainted.
    InvalidateInner();
    moving = true;
  }
  // 4.
  if (std::lrint(FOpacityValue) != std::lrint(FTargetOpacity)) {
    const double k = DecayFactor(FTargetOpacity > FOpacityValue ? 400 : 1800);
    FOpacityValue = static_cast<float>(FTargetOpacity + (FOpacityValue - FTargetOpacity) * std::pow(k, n));
    SetOpacity(static_cast<uint8_t>(std::clamp<long>(std::lrint(FOpacityValue), 0, 255)));
    if (Opacity() == std::lrint(FTargetOpacity)) FOpacityValue = FTargetOpacity;
    moving = true;
  }
  // Must agree with the returned value: with the flag left set, StartAnimation would never
  // register again.
  if (!moving) FRegistered = false;
  return moving;
}

namespace {
const bool Registered =
    (vcl::RegisterClasses({&TBaseGlassForm::StaticClass(), &TQuickPopupMenuWindow::StaticClass()}), true);
}  // namespace

}  // namespace windows
