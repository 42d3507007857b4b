// TCustomWPForm: the border of margins, hit testing of its bands, size limits, position
// clamping, snapping and the sizing grid, the paint root, wheel and touch routing.
#include <algorithm>
#include <cstdlib>

#include "os/Display.h"
#include "os/Input.h"
#include "vcl/SysUtils.h"
#include "windows/QuickTimers.h"
#include "windows/TouchTools.h"
#include "windows/WPControl.h"
#include "windows/WPControl/Internal.h"

namespace windows {

using vcl::TMessage;

namespace {

// The names stand in the order of the TWPControlOption enumerators, so a new option goes into both
// lists at the same position.
const vcl::TEnumInfo OptionInfo{
    "TWPControlOption",
    {"wpPlainBackground", "wpNoFlickerSizing", "wpWheelOnCapture", "wpSnapChildren", "wpNoBorderAnimOnShow",
     "wpNoFocusAnim", "wpNoGlass", "wpNoBlur", "wpNoMaximizedBorder", "wpSnapHResize", "wpSnapVResize", "wpMovable",
     "wpNoMoveFromClient"}};

// Filled by StartWPControl and emptied by EndWPControl. While it is empty, ClampPosition sets no
// limit for top-level forms.
TRect WorkArea;

// Returns true even when a monitor can't be read: false would end the enumeration and lose the
// monitors after it.
os::BOOL WINAPI AddWorkArea(os::HMONITOR Monitor, os::HDC, os::RECT*, os::LPARAM) {
  os::MONITORINFO info{sizeof(os::MONITORINFO), {}, {}, 0};
  if (!os::GetMonitorInfo(Monitor, &info)) return true;
  const TRect r{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
  // The first monitor replaces the empty rectangle instead of joining it. A union with (0, 0, 0,
  // 0) would pull the origin in: a lone area from 1920 to 3840 would become 0 to 3840.
  if (WorkArea.IsEmpty()) {
    WorkArea = r;
  } else {
    WorkArea = {std::min(WorkArea.Left, r.Left), std::min(WorkArea.Top, r.Top), std::max(WorkArea.Right, r.Right),
                std::max(WorkArea.Bottom, r.Bottom)};
  }
  return true;
}

TRect MonitorWorkArea(os::HMONITOR Monitor) {
  os::MONITORINFO info{sizeof(os::MONITORINFO), {}, {}, 0};
  if (!os::GetMonitorInfo(Monitor, &info)) return VirtualWorkArea();
  return {info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
}

os::RECT ToRECT(const TRect& R) { return {R.Left, R.Top, R.Right, R.Bottom}; }

// Snapping moves S by a whole amount; the buffer shrinks to the distance it covered.
bool SnapSide(TRect& S, int32_t Side, int32_t Reach, int32_t To, int32_t& Buffer, bool Horizontal) {
  // The distance counts from Reach, the side before any snapping, while the shift counts from
  // Side, where earlier snaps left it. With Buffer 8 and Reach 100, an obstacle at 105 moves S by
  // 5 and leaves Buffer 5; a later one at 98 is 2 away and moves S by 98 − 105 = −7.
  const int32_t distance = std::abs(Reach - To);
  // An equal distance is refused, so of two equally near obstacles the first one tried wins.
  if (distance >= Buffer) return false;
  if (Horizontal) {
    S.Offset(To - Side, 0);
  } else {
    S.Offset(0, To - Side);
  }
  Buffer = distance;
  return true;
}

}  // namespace

namespace detail {

// Edge must come without weCornerFlag: 8 % 3 is 2 (right), but 0x100 + 8 = 264 gives 0 and the
// right part is lost.
int32_t HorizontalPart(int32_t Edge) { return Edge % 3; }
int32_t VerticalPart(int32_t Edge) { return Edge - Edge % 3; }

}  // namespace detail

// ---- snapping pieces

void SnapRect(TRect& S, const TRect& R, const TRect& O, int32_t& BufX, int32_t& BufY) {
  // Both axes must be near, with the buffers as earlier snaps left them. With BufX 8 and O.Right
  // at 100, S.Left at 107 goes on and 108 returns.
  if (S.Left >= O.Right + BufX || S.Right <= O.Left - BufX || S.Top >= O.Bottom + BufY || S.Bottom <= O.Top - BufY)
    return;
  bool side = SnapSide(S, S.Left, R.Left, O.Right, BufX, true);
  // The call stands before "|| side" so that it runs even when the left side has snapped; a nearer
  // right side then takes over.
  side = SnapSide(S, S.Right, R.Right, O.Left, BufX, true) || side;
  // Once S sits beside the obstacle, its top and bottom may also line up with the obstacle's own
  // top and bottom.
  if (side) {
    SnapSide(S, S.Top, R.Top, O.Top, BufY, false);
    SnapSide(S, S.Bottom, R.Bottom, O.Bottom, BufY, false);
  }
  // The same for the other axis: S goes under or on top of the obstacle first, then its left and
  // right sides may line up. BufY may already be smaller from the alignment above.
  bool above = SnapSide(S, S.Top, R.Top, O.Bottom, BufY, false);
  above = SnapSide(S, S.Bottom, R.Bottom, O.Top, BufY, false) || above;
  if (above) {
    SnapSide(S, S.Left, R.Left, O.Left, BufX, true);
    SnapSide(S, S.Right, R.Right, O.Right, BufX, true);
  }
}

void ApplySizingGrid(TRect& R, int32_t Edge, TPoint Snap, TPoint Fixed) {
  const auto steps = [](int32_t Size, int32_t Step, int32_t Base) {
    // A step of 0 or less counts as 1, which keeps the remainder below from dividing by zero.
    Step = std::max(Step, 1);
    // Half a step is added before cutting down to a multiple. Size 437 with Base 20 and Step 50
    // gives 442, cut to 400, so the side ends at 420 in all. A size below Base ends at 0, which
    // leaves the fixed part.
    int32_t f = Size + Step / 2 - Base;
    f -= f % Step;
    return std::max(f, 0);
  };
  const int32_t h = detail::HorizontalPart(Edge), v = detail::VerticalPart(Edge);
  const int32_t f = steps(R.Height(), Snap.Y, Fixed.Y);
  // The side opposite the dragged one stays where it is. Without a vertical part in Edge the
  // height isn't touched.
  if (v == weBottom) R.Bottom = R.Top + Fixed.Y + f;
  if (v == weTop) R.Top = R.Bottom - Fixed.Y - f;
  const int32_t t = steps(R.Width(), Snap.X, Fixed.X);
  // The else branch also serves a plain top or bottom edge, where the right side takes the change.
  // With a step of 1 a width of at least Fixed.X stays as it is.
  if (h == weLeft) {
    R.Left = R.Right - Fixed.X - t;
  } else {
    R.Right = R.Left + Fixed.X + t;
  }
}

TRect VirtualWorkArea() { return WorkArea; }

// ---- TCustomWPForm

const vcl::TClassInfo& TCustomWPForm::StaticClass() {
  using C = TCustomWPForm;
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<C>("TCustomWPForm", &vcl::TForm::StaticClass())
          .SetOf("Options", &C::GetOptions, &C::SetOptions, OptionInfo, TWPControlOptions{wpPlainBackground})
          .Done();
  return info;
}

TCustomWPForm::TCustomWPForm(vcl::TComponent* AOwner)
    : vcl::TForm(AOwner), FQuickCanvas(new controls::TQuickControlCanvasEx(this)) {
  SetCanvas(FQuickCanvas);
  // The flags are held twice, in the form and in its canvas, and must stay equal; SetQuickFlags
  // writes both later on.
  FQuickFlags = controls::qfSolid | controls::qfBuffered | controls::qfPaintRoot;
  FQuickCanvas->QuickFlags = FQuickFlags;
  Touch()->InteractiveGestures = {vcl::igPressAndTap};
  Touch()->InteractiveGestureOptions = {vcl::igoParentPassthrough};
  // In pixels, and scaled by ChangeScale. SnapSide refuses a distance equal to the buffer, so 7
  // pixels snap and 8 don't.
  SnapBuffer = 8;
}

// Destroying the window here, not in the base destructor, lets the messages it causes still reach
// this class's Dispatch. Overrides in derived classes no longer run, as their destructors are done
// by then.
TCustomWPForm::~TCustomWPForm() {
  Destroying();
  RemoveAllAnimations(this);
  // The window goes while the canvas it paints with still stands.
  if (HandleAllocated()) DestroyHandle();
}

void TCustomWPForm::SetQuickFlags(uint32_t Value) {
  if (Value == FQuickFlags) return;
  // Both copies are set before UpdateWindowStyle, which reads FQuickFlags through IsSolid and for
  // the clipping style.
  FQuickFlags = Value;
  FQuickCanvas->QuickFlags = Value;
  controls::InvalidatePaintList(this);
  UpdateWindowStyle();
  InvalidateAll();
}

void TCustomWPForm::InvalidateAll() {
  // Nothing is painted at once: the area is marked and the system sends WM_PAINT later. Child
  // windows are left out of the marking.
  if (HandleAllocated()) os::RedrawWindow(Handle(), nullptr, 0, os::RDW_INVALIDATE | os::RDW_NOCHILDREN);
}

void TCustomWPForm::ApplyFrame() {
  // Without a window there is no frame to apply; until then GetClientRect works the border out
  // from the fields.
  if (!HandleAllocated()) return;
  os::SetWindowPos(Handle(), 0, 0, 0, 0, 0, 0x437);
  Realign();
}

// Chooses the margins that count, but doesn't touch the window. The caller must have the frame
// recomputed: SetWindowBorder uses ApplyFrame, WindowPosChanging sets SWP_FRAMECHANGED.
void TCustomWPForm::SetBorderActive(bool Value) {
  FBorderActive = Value;
  FNCBorder = Value ? FWindowBorder : FMaxBorder;
}

// Keeps the size of the inner area and lets the window grow or shrink around it. When margins of 4
// become 10 on both sides, an inner width of 100 drops to 88, so dx is 12: the window moves 6 to
// the left and becomes 12 wider.
void TCustomWPForm::SetWindowBorder(const TRect& R) {
  TRect before;
  GetInnerRect(before);
  StoreWindowBorder(R);
  // Called with the unchanged state to copy the new margins into FNCBorder, which ApplyFrame and
  // the second measurement depend on.
  SetBorderActive(FBorderActive);
  ApplyFrame();
  TRect after;
  GetInnerRect(after);
  const int32_t dx = before.Width() - after.Width(), dy = before.Height() - after.Height();
  // A maximized form fills its area whatever its border.
  if (!Maximized()) SetBounds(Left() - dx / 2, Top() - dy / 2, Width() + dx, Height() + dy);
}

void TCustomWPForm::GetInnerRect(TRect& R) { R = GetClientRect(); }

TRect TCustomWPForm::GetClientRect() const {
  if (HandleAllocated()) return vcl::TForm::GetClientRect();
  // Before the window exists, as its non-client size will make it.
  TRect r = vcl::Rect(0, 0, Width(), Height());
  // Takes off the same margins as NCCalcSize, so a layout made early still fits once the window
  // exists. Margins larger than the window give 0, not a negative size.
  if (FBorderActive && BorderShrinksClient())
    r = vcl::Rect(0, 0, std::max(0, Width() - FNCBorder.Left - FNCBorder.Right),
                  std::max(0, Height() - FNCBorder.Top - FNCBorder.Bottom));
  return r;
}

void TCustomWPForm::GetRect_Outside(TRect& R) { R = GetClientRect(); }

void TCustomWPForm::UpdateWindowStyle() {
  if (!HandleAllocated()) return;
  const os::HWND window = Handle();
  const auto ex = static_cast<os::DWORD>(os::GetWindowLongPtr(window, os::GWL_EXSTYLE));
  // A form that isn't solid gets WS_EX_TRANSPARENT, with which the system paints the sibling
  // windows beneath it first.
  const os::DWORD wantedEx = IsSolid() ? ex & ~os::WS_EX_TRANSPARENT : ex | os::WS_EX_TRANSPARENT;
  if (wantedEx != ex) os::SetWindowLongPtr(window, os::GWL_EXSTYLE, static_cast<os::LONG_PTR>(wantedEx));
  const auto style = static_cast<os::DWORD>(os::GetWindowLongPtr(window, os::GWL_STYLE));
  // A paint root draws over its child windows itself.
  const os::DWORD wanted =
      (FQuickFlags & controls::qfPaintRoot) ? style & ~os::WS_CLIPCHILDREN : style | os::WS_CLIPCHILDREN;
  if (wanted != style) os::SetWindowLongPtr(window, os::GWL_STYLE, static_cast<os::LONG_PTR>(wanted));
  // Makes the system send the WM_TOUCHHITTESTING that TouchHitTest answers. The registration
  // belongs to the window handle, so it is repeated for every new window through CreateWnd.
  os::RegisterTouchHitTestingWindow(window, os::TOUCH_HIT_TESTING_CLIENT);
}

bool TCustomWPForm::IsSolid() { return (FQuickFlags & controls::qfSolid) != 0; }

bool TCustomWPForm::IsShownNormally() { return Visible(); }

// Runs on every WM_WINDOWPOSCHANGED, so FRestoreSize follows the inner size. The collapsed size is
// skipped, or expanding the form would bring back the caption strip.
void TCustomWPForm::RememberRestoreSize() {
  if (Captionized()) return;
  TRect inner;
  GetInnerRect(inner);
  FRestoreSize = {inner.Width(), inner.Height()};
}

// Caps only the maximum: with a limit of 8192, a Right of 10000 becomes 8192. SetDirectMinMax
// stores its value without this cap.
void TCustomWPForm::SetMinMax(const TRect& Value) {
  const int32_t limit = Metrics() ? Metrics()->Scaled(8192) : 8192;
  FMinMax = {Value.Left, Value.Top, std::min(Value.Right, limit), std::min(Value.Bottom, limit)};
  // Resets the collapsed size to the minimum, which makes Captionized false. A smaller CaptionSize
  // therefore has to be set after this call.
  CaptionSize = {FMinMax.Left, FMinMax.Top};
}

bool TCustomWPForm::Captionized() {
  TRect inner;
  GetInnerRect(inner);
  // With a minimum height of 200 and CaptionSize.Y 24, an inner height of 24 counts as collapsed
  // and 300 doesn't. If CaptionSize.Y isn't below the minimum, the form can't be collapsed at all.
  return CaptionSize.Y < FMinMax.Top && inner.Height() <= CaptionSize.Y;
}

void TCustomWPForm::SetInnerBounds(int32_t X, int32_t Y, int32_t W, int32_t H) {
  TRect inner;
  GetInnerRect(inner);
  // The border is whatever the present bounds have beyond the inner area, so this also fits forms
  // that draw their frame inside the client area. A window 120 wide with an inner width of 100 has
  // 20, and W = 300 gives 320.
  const int32_t borderW = Width() - inner.Width(), borderH = Height() - inner.Height();
  SetBounds(X - inner.Left, Y - inner.Top, W + borderW, H + borderH);
}

void TCustomWPForm::SetCaptionized(bool Value, bool KeepRightEdge) {
  if (Captionized() == Value) return;
  // Leaves the maximized state before measuring, so that the inner area used below is the normal
  // one.
  SetMaximized(false);
  TRect inner;
  GetInnerRect(inner);
  TPoint size = FRestoreSize;
  if (Value) {
    // Stores the present inner size before it is lost; a later call with Value false takes it from
    // FRestoreSize.
    RememberRestoreSize();
    size = CaptionSize;
  }
  int32_t x = Left() + inner.Left;
  // Shifts by the difference in width: from 300 down to 120 the left side moves 180 to the right,
  // and expanding again moves it back by 180.
  if (KeepRightEdge) x += inner.Width() - size.X;
  SetInnerBounds(x, Top() + inner.Top, size.X, size.Y);
}

void TCustomWPForm::SetMaximized(bool Value) {
  if (Maximized() == Value) return;
  // The change of state sends WM_WINDOWPOSCHANGED, whose handler would store the maximized size as
  // the one to restore. The old value is kept here and put back at the end.
  const TPoint restore = FRestoreSize;
  const os::HWND parent = Parent() && Visible() && Parent()->HandleAllocated() ? Parent()->Handle() : 0;
  if (parent) os::SendMessage(parent, os::WM_SETREDRAW, 0, 0);
  SetWindowState(Value ? vcl::wsMaximized : vcl::wsNormal);
  if (parent) {
    os::SendMessage(parent, os::WM_SETREDRAW, 1, 0);
    // Switching redraw on again paints nothing by itself, so the parent and all its children are
    // invalidated for what changed meanwhile.
    os::RedrawWindow(parent, nullptr, 0, os::RDW_FRAME | os::RDW_ALLCHILDREN | os::RDW_ERASE | os::RDW_INVALIDATE);
  }
  FRestoreSize = restore;
}

// Returns false and leaves R alone for a top-level form. The result is in the parent's client
// coordinates, as are the bounds of a form living there.
bool TCustomWPForm::ParentClientRect(TRect& R) {
  if (Parent()) {
    R = Parent()->GetClientRect();
    return true;
  }
  if (!ParentWindow()) return false;
  os::RECT r{};
  if (!os::GetClientRect(ParentWindow(), &r)) return false;
  R = {r.left, r.top, r.right, r.bottom};
  return true;
}

void TCustomWPForm::ClampPosition(int32_t& X, int32_t& Y, int32_t AWidth, int32_t) {
  // The host decides where its own window shows the form, whatever size it has for now.
  if (!Parent() && ParentWindow()) return;
  // At least 32 pixels of the width and 16 of the height stay where the mouse reaches.
  if (TRect p; ParentClientRect(p)) {
    // In a parent 800 wide, a form of width 200 may have X from −168 to 768. The upper limit is
    // applied last and wins if the two cross.
    X = std::min(p.Width() - 32, std::max(X, 32 - AWidth));
    Y = std::min(p.Height() - 16, std::max(Y, -16));
    return;
  }
  const TRect w = VirtualWorkArea();
  // Without a known work area the position is left as asked.
  if (w.IsEmpty()) return;
  X = std::min(w.Right - 32, std::max(X, w.Left - AWidth + 32));
  Y = std::min(w.Bottom - 16, std::max(Y, w.Top - 16));
}

void TCustomWPForm::FocusSelf() {
  if ((Parent() || ParentWindow()) && Visible() && !(FQuickFlags & controls::qfNoFocusOnShow) && HandleAllocated())
    os::SetFocus(Handle());
}

bool TCustomWPForm::CanResize(int32_t& NewWidth, int32_t& NewHeight) {
  // With both directions fixed the sizes asked for pass unchanged.
  if (FixedWidth() && FixedHeight()) return true;
  const int32_t bw = FNCBorder.Left + FNCBorder.Right, bh = FNCBorder.Top + FNCBorder.Bottom;
  // The limits are client sizes, so the border is added: with 16 of border, CaptionSize.X 200 and
  // a maximum of 600, 1000 becomes 616 and 100 becomes 216. The lower bound is CaptionSize, not
  // the minimum, so that the form can collapse. Sizes are adjusted but never refused.
  NewWidth = std::max(bw + CaptionSize.X, std::min(NewWidth, bw + FMinMax.Right));
  NewHeight = std::max(bh + CaptionSize.Y, std::min(NewHeight, bh + FMinMax.Bottom));
  return true;
}

TRect TCustomWPForm::SnapContainer(const TRect& R) {
  if (TRect p; ParentClientRect(p)) return p;
  const os::RECT r = ToRECT(R);
  // Before the window exists, the monitor is found from the rectangle instead.
  const os::HMONITOR monitor = HandleAllocated() ? os::MonitorFromWindow(Handle(), os::MONITOR_DEFAULTTONEAREST)
                                                 : os::MonitorFromRect(&r, os::MONITOR_DEFAULTTONEAREST);
  return MonitorWorkArea(monitor);
}

void TCustomWPForm::Snap(int32_t Edge, TRect& R) {
  const int32_t h = detail::HorizontalPart(Edge), v = detail::VerticalPart(Edge);
  // Sizing applies the limits first, holding the side opposite the dragged one, so that snapping
  // starts from an allowed size.
  if (Edge != weNone) {
    int32_t w = R.Width(), ht = R.Height();
    CanResize(w, ht);
    if (h == weLeft) {
      R.Left = R.Right - w;
    } else {
      R.Right = R.Left + w;
    }
    if (v == weTop) {
      R.Top = R.Bottom - ht;
    } else {
      R.Bottom = R.Top + ht;
    }
  }
  // GetKeyState is negative while a key is down, so holding Alt switches snapping off.
  if (ScreenSnap && os::GetKeyState(static_cast<int32_t>(os::VK_MENU)) >= 0) {
    TRect reach = R;
    // While sizing, just the dragged sides may snap. kOutOfReach is half the int32_t range, so the
    // difference of two such values in SnapSide still fits.
    if (Edge != weNone) {
      if (h != weLeft) reach.Left = -kOutOfReach;
      if (h != weRight) reach.Right = kOutOfReach;
      if (v != weTop) reach.Top = -kOutOfReach;
      if (v != weBottom) reach.Bottom = kOutOfReach;
    }
    TRect s = R;
    int32_t bufX = SnapBuffer, bufY = SnapBuffer;
    if (vcl::Application)
      for (int32_t i = 0; i < vcl::Application->ComponentCount(); ++i) {
        auto* other = dynamic_cast<TCustomWPForm*>(vcl::Application->Components(i));
        // Forms with another parent are skipped, as their bounds are in other coordinates than R.
        if (!other || other == this || !other->Visible() || other->Parent() != Parent() ||
            other->ParentWindow() != ParentWindow() || other->Maximized() || !other->ScreenSnap)
          continue;
        // All obstacles share the two buffers, which is what lets the nearest one win whatever the
        // order of the forms.
        SnapRect(s, reach, other->BoundsRect(), bufX, bufY);
      }
    const TRect c = SnapContainer(R);
    // Four strips stand around the outside of the container, so its edges act like the sides of
    // neighbouring forms. With c.Left at 0 and a buffer of 8, a left side at 5 snaps to 0.
    const TRect strips[] = {{-kOutOfReach, c.Top, c.Left, c.Bottom},
                            {c.Left, -kOutOfReach, c.Right, c.Top},
                            {c.Right, c.Top, kOutOfReach, c.Bottom},
                            {c.Left, c.Bottom, c.Right, kOutOfReach}};
    for (const TRect& strip : strips) SnapRect(s, reach, strip, bufX, bufY);
    if (Edge == weNone) {
      // A move takes the whole shifted rectangle. Sizing takes the dragged sides alone, since s
      // was moved without changing its size.
      R = s;
    } else {
      // With a real grid the snapped side isn't taken over, because the grid step below decides
      // that side.
      if (SizingSnap.X <= 1) {
        if (h == weLeft) R.Left = s.Left;
        if (h == weRight) R.Right = s.Right;
      }
      if (SizingSnap.Y <= 1) {
        if (v == weTop) R.Top = s.Top;
        if (v == weBottom) R.Bottom = s.Bottom;
      }
    }
  }
  // Runs last and measures from FMinMax, not from CaptionSize as CanResize does, so the dragged
  // direction ends no smaller than the true minimum.
  if (Edge != weNone)
    ApplySizingGrid(R, Edge, SizingSnap,
                    {FNCBorder.Left + FNCBorder.Right + FMinMax.Left, FNCBorder.Top + FNCBorder.Bottom + FMinMax.Top});
}

void TCustomWPForm::SetZOrder(bool TopMost) {
  if (Parent() || !HandleAllocated()) return vcl::TForm::SetZOrder(TopMost);
  os::UINT flags = os::SWP_NOMOVE | os::SWP_NOSIZE;
  // SetWindowPos activates the window unless told otherwise.
  if (ShowNoActivate) flags |= os::SWP_NOACTIVATE;
  os::SetWindowPos(Handle(), TopMost ? os::HWND_TOP : os::HWND_BOTTOM, 0, 0, 0, 0, flags);
}

void TCustomWPForm::ChangeScale(int32_t M, int32_t D) {
  if (M == D || D == 0) return;
  // Multiplies in 64 bits so that large limits don't overflow, then cuts toward zero: 101 at
  // 144/96 gives 151.
  const auto scale = [&](int32_t V) { return static_cast<int32_t>(static_cast<int64_t>(V) * M / D); };
  const auto scaleRect = [&](const TRect& R) {
    return TRect{scale(R.Left), scale(R.Top), scale(R.Right), scale(R.Bottom)};
  };
  const int32_t left = Left(), top = Top();
  DisableAlign();
  FScaling = true;
  // A destructor undoes both settings, so alignment comes back on even if a step below throws.
  struct TDone {
    TCustomWPForm* F;
    ~TDone() {
      F->FScaling = false;
      F->EnableAlign();
    }
  } done{this};
  vcl::TForm::ChangeScale(M, D);
  SetBounds(left, top, Width(), Height());
  FMinMax = scaleRect(FMinMax);
  CaptionSize = {scale(CaptionSize.X), scale(CaptionSize.Y)};
  SnapBuffer = scale(SnapBuffer);
  SetBounds(left, top, Width(), Height());
  // SetWindowBorder resizes the window by the change in border, so it comes after the limits and
  // bounds have been scaled.
  SetWindowBorder(scaleRect(FWindowBorder));
}

void TCustomWPForm::CreateWnd() {
  vcl::TForm::CreateWnd();
  UpdateWindowStyle();
}

void TCustomWPForm::AlignControls(vcl::TControl* AControl, TRect& R) {
  vcl::TForm::AlignControls(AControl, R);
  // The controls may have moved, so the paint root has to collect them anew.
  controls::InvalidatePaintList(this);
}

// A nonzero Result means the wheel is used up. The control under the cursor is asked first, then
// the inherited handling. While the mouse is captured the wheel is swallowed, unless
// wpWheelOnCapture is set.
void TCustomWPForm::MouseWheelHandler(TMessage& Message) {
  if (!Message.Result) {
    if (Options.Contains(wpWheelOnCapture) || !os::GetCapture()) {
      const vcl::TPoint screen{os::GET_X_LPARAM(Message.LParam), os::GET_Y_LPARAM(Message.LParam)};
      vcl::TControl* target = vcl::FindDragTarget(screen, false);
      // Excluding the form itself keeps the message from coming back here.
      if (target && target != this)
        Message.Result = target->Perform(vcl::CM_MOUSEWHEEL, Message.WParam, Message.LParam);
    } else {
      Message.Result = 1;
    }
  }
  if (!Message.Result) vcl::TForm::MouseWheelHandler(Message);
}

// ---- messages

void TCustomWPForm::NCCalcSize(TMessage& Message) {
  Message.Result = 0;
  // Leaving the rectangle as it came makes the whole window client area.
  if (!FBorderActive || !BorderShrinksClient()) return;
  // With WParam set, LParam points to a larger structure whose first rectangle is the proposed
  // window; otherwise it points to a single rectangle.
  os::RECT* r = Message.WParam ? &reinterpret_cast<os::NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0]
                               : reinterpret_cast<os::RECT*>(Message.LParam);
  if (!r) return;
  r->left += FNCBorder.Left, r->top += FNCBorder.Top;
  // Margins wider than the window give an empty client area, not an inverted one.
  r->right = std::max(r->left, r->right - FNCBorder.Right);
  r->bottom = std::max(r->top, r->bottom - FNCBorder.Bottom);
}

void TCustomWPForm::NCHitTest(TMessage& Message) {
  using namespace os;
  Message.Result = HTCLIENT;
  if (!FBorderActive || Align() != vcl::alNone || !BorderShrinksClient()) return;
  const vcl::TPoint client = ScreenToClient({GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
  // Changes client coordinates to window coordinates: 5 pixels left of the client area with a
  // margin of 8 gives x = 3.
  const int32_t x = client.X + FNCBorder.Left, y = client.Y + FNCBorder.Top;
  const int32_t w = Width(), h = Height();
  LRESULT hit = HTCLIENT;
  if (!FixedHeight()) {
    if (y < FNCBorder.Top) {
      hit = HTTOP;
    } else if (y >= h - FNCBorder.Bottom) {
      hit = HTBOTTOM;
    }
  }
  if (!FixedWidth()) {
    if (hit == HTTOP || hit == HTBOTTOM) {
      // The corners reach 13 pixels along the edge, or a third of a narrow window. With a width of
      // 400 and margins of 8, x below 13 is the left corner and x from 387 on the right one.
      const int32_t e = std::min(w / 3, 13);
      if (x < e) {
        hit = hit == HTTOP ? HTTOPLEFT : HTBOTTOMLEFT;
      } else if (x >= w - FNCBorder.Right - e + FNCBorder.Left) {
        hit = hit == HTTOP ? HTTOPRIGHT : HTBOTTOMRIGHT;
      }
    } else {
      if (x < FNCBorder.Left) {
        hit = HTLEFT;
      } else if (x >= w - FNCBorder.Right) {
        hit = HTRIGHT;
      }
      // The side bands have corners too, but a corner sizes both directions, so a fixed height
      // leaves plain left and right.
      if ((hit == HTLEFT || hit == HTRIGHT) && !FixedHeight()) {
        const int32_t f = std::min(h / 3, 13);
        if (y < f) {
          hit = hit == HTLEFT ? HTTOPLEFT : HTTOPRIGHT;
        } else if (y >= h - FNCBorder.Bottom - f + FNCBorder.Top) {
          hit = hit == HTLEFT ? HTBOTTOMLEFT : HTBOTTOMRIGHT;
        }
      }
    }
  }
  Message.Result = hit;
}

void TCustomWPForm::GetMinMaxInfo(TMessage& Message) {
  // The inherited handling goes first, so that the track sizes set below are the ones that stay.
  vcl::TForm::Dispatch(Message);
  auto* info = reinterpret_cast<os::MINMAXINFO*>(Message.LParam);
  if (!info) return;
  const int32_t bw = FNCBorder.Left + FNCBorder.Right, bh = FNCBorder.Top + FNCBorder.Bottom;
  // Track sizes are for the whole window, hence the border on top, with the same bounds as in
  // CanResize.
  info->ptMinTrackSize = {bw + CaptionSize.X, bh + CaptionSize.Y};
  info->ptMaxTrackSize = {bw + FMinMax.Right, bh + FMinMax.Bottom};
  Message.Result = 0;
}

void TCustomWPForm::WindowPosChanging(TMessage& Message) {
  auto* wp = reinterpret_cast<os::WINDOWPOS*>(Message.LParam);
  if (!wp) return vcl::TForm::Dispatch(Message);
  // With these flags the caller's numbers don't count, so the present bounds fill in for the
  // clamping and comparisons below.
  if (wp->flags & os::SWP_NOMOVE) wp->x = Left(), wp->y = Top();
  if (wp->flags & os::SWP_NOSIZE) wp->cx = Width(), wp->cy = Height();
  const os::WINDOWPOS asked = *wp;
  ClampPosition(wp->x, wp->y, wp->cx, wp->cy);
  bool active = true;
  if (HandleAllocated() && os::IsIconic(Handle())) {
    // A maximized window is placed on its container exactly, which replaces the clamped position
    // and the size asked for.
    active = false;
  } else if (HandleAllocated() && os::IsZoomed(Handle())) {
    active = false;
    TRect area;
    if (!ParentClientRect(area)) {
      const os::RECT r{wp->x, wp->y, wp->x + wp->cx, wp->y + wp->cy};
      area = MonitorWorkArea(os::MonitorFromRect(&r, os::MONITOR_DEFAULTTONEAREST));
    }
    wp->x = area.Left, wp->y = area.Top, wp->cx = area.Width(), wp->cy = area.Height();
  }
  if (active != FBorderActive) {
    SetBorderActive(active);
    // The client area changes with the border.
    wp->flags |= os::SWP_NOCOPYBITS | os::SWP_FRAMECHANGED;
  }
  // Values changed here would be ignored while the flag says not to move or size. An unchanged
  // pair keeps its flag.
  if (wp->x != asked.x || wp->y != asked.y) wp->flags &= ~os::SWP_NOMOVE;
  if (wp->cx != asked.cx || wp->cy != asked.cy) wp->flags &= ~os::SWP_NOSIZE;
  // Snapping is done by the form, not on the way.
  const bool snap = ScreenSnap;
  // ScreenSnap is off just for the inherited call and gets its old value back afterwards.
  ScreenSnap = false;
  vcl::TForm::Dispatch(Message);
  ScreenSnap = snap;
}

void TCustomWPForm::Sizing(TMessage& Message) {
  auto* r = reinterpret_cast<os::RECT*>(Message.LParam);
  Message.Result = 1;
  if (!r) return;
  TRect rect{r->left, r->top, r->right, r->bottom};
  // The system's edge codes 1 to 8 for WM_SIZING equal weLeft to weBottomRight, so WParam serves
  // as Edge directly.
  Snap(static_cast<int32_t>(Message.WParam), rect);
  *r = ToRECT(rect);
  const bool resized = rect.Width() != Width() || rect.Height() != Height();
  const os::HWND parent = HandleAllocated() ? os::GetParent(Handle()) : 0;
  if (resized && Options.Contains(wpNoFlickerSizing) && parent && (Parent() || ParentWindow()) && !FUpdateLocked) {
    // Stops the parent's painting until the posted message arrives, which switches it on again.
    // The flag keeps further sizing steps from locking twice.
    FUpdateLocked = true;
    os::SendMessage(parent, os::WM_SETREDRAW, 0, 0);
    os::PostMessage(Handle(), WM_WPUNLOCKUPDATE, 0, 0);
  }
}

void TCustomWPForm::SetCursorMessage(TMessage& Message) {
  // HTERROR is negative while LOWORD gives an unsigned value, so without the cast to 16 signed
  // bits the two would never match.
  const bool error = static_cast<int16_t>(os::LOWORD(static_cast<uintptr_t>(Message.LParam))) == os::HTERROR;
  const bool here = HandleAllocated() && static_cast<os::HWND>(Message.WParam) == Handle();
  if (!error || !(here || (vcl::Application && vcl::Application->ModalLevel() > 0)))
    return vcl::TForm::Dispatch(Message);
  vcl::TForm::Dispatch(Message);
  // Comes after the inherited handling, so the default cursor replaces whatever that one set.
  if (vcl::Screen) os::SetCursor(vcl::Screen->Cursors(vcl::crDefault));
  Message.Result = 1;
}

void TCustomWPForm::TouchHitTest(TMessage& Message) {
  const auto* input = reinterpret_cast<const os::TOUCH_HIT_TESTING_INPUT*>(Message.LParam);
  if (!input) return vcl::TForm::Dispatch(Message);
  using controls::qfSolid;
  using controls::qfTouchTarget;
  // Starts at the farthest score with the touch point itself, so the point stays as it is when no
  // candidate comes nearer.
  os::TOUCH_HIT_TESTING_PROXIMITY_EVALUATION best{os::TOUCH_HIT_TESTING_PROXIMITY_FARTHEST, input->point};
  const auto consider = [&](const TRect& Screen) {
    const os::RECT r = ToRECT(Screen);
    os::TOUCH_HIT_TESTING_PROXIMITY_EVALUATION e{};
    // A lower score is nearer. On equal scores the earlier candidate stays, and the form's own
    // areas come before its controls.
    if (!Screen.IsEmpty() && os::EvaluateProximityToRect(&r, input, &e) && e.score < best.score) best = e;
  };
  const bool target = (FQuickFlags & (qfSolid | qfTouchTarget)) == (qfSolid | qfTouchTarget);
  const bool hasBorder = FNCBorder.Left || FNCBorder.Top || FNCBorder.Right || FNCBorder.Bottom;
  if (target || (!Maximized() && !(FixedWidth() && FixedHeight()) && hasBorder)) {
    os::RECT w{};
    os::GetWindowRect(Handle(), &w);
    const TRect window{w.left, w.top, w.right, w.bottom};
    if (target) {
      consider(window);
    } else {
      const TRect& b = FNCBorder;
      // Just the bands that can size the form attract touches; a fixed direction adds none.
      if (!FixedHeight()) {
        consider({window.Left, window.Top, window.Right, window.Top + b.Top});
        consider({window.Left, window.Bottom - b.Bottom, window.Right, window.Bottom});
      }
      if (!FixedWidth()) {
        consider({window.Left, window.Top, window.Left + b.Left, window.Bottom});
        consider({window.Right - b.Right, window.Top, window.Right, window.Bottom});
      }
    }
  }
  for (int32_t i = 0; i < ControlCount(); ++i) {
    vcl::TControl* c = Controls(i);
    if (dynamic_cast<vcl::TWinControl*>(c) ||
        (controls::QuickFlagsOf(c) & (qfSolid | qfTouchTarget)) != (qfSolid | qfTouchTarget) || !c->Visible() ||
        !c->Enabled())
      continue;
    TRect r = c->GetClientRect();
    // The touch data and the window rectangle are in screen coordinates, so the control's client
    // rectangle is moved there as well.
    const vcl::TPoint origin = c->ClientToScreen({0, 0});
    r.Offset(origin.X, origin.Y);
    consider(r);
  }
  Message.Result = os::PackTouchHitTestingProximityEvaluation(input, &best);
}

void TCustomWPForm::VisibleChanged(TMessage& Message) {
  // The main form's own minimize animation stays out of the way while it shows.
  os::ANIMATIONINFO animation{sizeof(os::ANIMATIONINFO), 0};
  // Applies if the main form has a border and the system animation is on; an animation already off
  // is neither changed nor restored.
  const bool quiet = BorderStyle() != vcl::bsNone && vcl::Application && vcl::Application->MainForm == this &&
                     os::SystemParametersInfo(os::SPI_GETANIMATION, animation.cbSize, &animation, 0) &&
                     animation.iMinAnimate;
  if (quiet) {
    animation.iMinAnimate = 0;
    os::SystemParametersInfo(os::SPI_SETANIMATION, animation.cbSize, &animation, 0);
  }
  // Restores the setting on both ways out of the method, and also if showing the form throws.
  struct TRestore {
    bool On;
    os::ANIMATIONINFO& A;
    ~TRestore() {
      if (!On) return;
      A.iMinAnimate = 1;
      os::SystemParametersInfo(os::SPI_SETANIMATION, A.cbSize, &A, 0);
    }
  } restore{quiet, animation};
  if (Visible() && ShowNoActivate && !ComponentState().Contains(vcl::csLoading)) {
    // This path skips the inherited handling, so DoShow is called here and the child windows are
    // shown by hand.
    DoShow();
    // Indexed by WindowState: normal, minimized, maximized.
    static constexpr int32_t commands[] = {os::SW_SHOWNOACTIVATE, os::SW_SHOWMINNOACTIVE, os::SW_SHOWMAXIMIZED};
    os::ShowWindow(Handle(), commands[WindowState()]);
    ShowChildWindows();
    return;
  }
  vcl::TForm::Dispatch(Message);
}

void TCustomWPForm::Dispatch(TMessage& Message) {
  using namespace os;
  switch (Message.Msg) {
    case WM_NCCALCSIZE: return NCCalcSize(Message);
    case WM_NCHITTEST: return NCHitTest(Message);
    case WM_GETMINMAXINFO: return GetMinMaxInfo(Message);
    case WM_WINDOWPOSCHANGING: return WindowPosChanging(Message);
    // The window already has its new size when this message comes, so the inner area can be
    // measured right away.
    case WM_WINDOWPOSCHANGED: RememberRestoreSize(); return vcl::TForm::Dispatch(Message);
    case WM_SIZING: return Sizing(Message);
    case WM_WPUNLOCKUPDATE:
      // Acts once per lock. The parent paints at once, since its painting was off during the
      // sizing step.
      if (FUpdateLocked) {
        FUpdateLocked = false;
        if (const HWND parent = HandleAllocated() ? GetParent(Handle()) : 0) {
          SendMessage(parent, WM_SETREDRAW, 1, 0);
          RedrawWindow(parent, nullptr, 0, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        }
      }
      return;
    // Reports the background as erased without drawing it, as the paint root covers the whole
    // client area; erasing first would flicker.
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_PAINT: return controls::PaintRootMessage(this, Message);
    case WM_SETCURSOR: return SetCursorMessage(Message);
    case WM_TOUCH:
      if (TouchEngine) TouchEngine->HandleTouchMessage(this, Message);
      return vcl::TForm::Dispatch(Message);
    case WM_GESTURENOTIFY:
      if (controls::QuickPopupGestureCheck && controls::QuickPopupGestureCheck(this) == controls::gnBlock) {
        // Nothing wanted and everything blocked: the window then gets no gestures from this
        // contact.
        GESTURECONFIG config{GID_ALL, 0, GC_ALLGESTURES};
        SetGestureConfig(Handle(), 0, 1, &config, sizeof config);
        Message.Result = 0;
        return;
      }
      return vcl::TForm::Dispatch(Message);
    case WM_TOUCHHITTESTING: return TouchHitTest(Message);
    case vcl::CM_CONTROLLISTCHANGE:
      if (Message.WParam) reinterpret_cast<vcl::TControl*>(Message.WParam)->Invalidate();
      controls::InvalidatePaintList(this);
      return vcl::TForm::Dispatch(Message);
    case vcl::CM_VISIBLECHANGED: return VisibleChanged(Message);
    default: return vcl::TForm::Dispatch(Message);
  }
}

// ---- module operations

void SetHostWindow(vcl::TCustomForm* Form, os::HWND HostWindow) {
  // Hides before leaving the host and shows after entering the new one, so the form isn't seen as
  // a loose window in between.
  if (!HostWindow) Form->Hide();
  Form->SetParentWindow(HostWindow);
  if (HostWindow) Form->Show();
}

void StartWPControl() {
  // AddWorkArea joins onto what is there, so a second start must begin empty or it would keep the
  // areas of monitors now gone.
  WorkArea = {};
  os::EnumDisplayMonitors(0, nullptr, AddWorkArea, 0);
  if (vcl::Application) vcl::Application->ModalPopupMode = vcl::pmAuto;
}

void EndWPControl() { WorkArea = {}; }

}  // namespace windows
