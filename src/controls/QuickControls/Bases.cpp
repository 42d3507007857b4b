// The toolkit's base controls: flags, canvas extension, fonts linked to the parent, scaling,
// hot rectangles, hit testing, the disabled fade and the windowed controls' messages.
#include <cmath>

#include "controls/QuickControls.h"
#include "controls/QuickControls/Internal.h"
#include "os/FileDrop.h"
#include "os/Input.h"
#include "os/Window.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"
#include "windows/QuickTimers.h"
#include "windows/TouchTools.h"

namespace controls {

using vcl::TMessage;
using vcl::TPoint;

// Null means no popup-menu check is installed, so WM_GESTURENOTIFY tests the pointer before
// calling it and otherwise passes the message on.
TGestureNotifyAnswer (*QuickPopupGestureCheck)(TWinControl* Control) = nullptr;

namespace {

// The static is built on the first call and shared by every later caller. A PPI of zero counts as
// no metrics, so the result, and with it a canvas extension's Metrics, can be null.
windows::TDispMetrics* FallbackMetrics() {
  static windows::TDispMetrics metrics;
  return metrics.PPI ? &metrics : nullptr;
}

windows::TDispMetrics* InitialMetrics() {
  return windows::DefaultMetrics ? windows::DefaultMetrics : FallbackMetrics();
}

// Keeps csOpaque the exact inverse of qfTransparent. Whatever stores new flags has to call this
// too, or the framework and the paint list would disagree on whether the control covers what lies
// beneath it.
void ApplyOpacityStyle(TControl* Control, uint32_t Flags) {
  if (Flags & qfTransparent) {
    Control->ControlStyle.Exclude(vcl::csOpaque);
  } else {
    Control->ControlStyle.Include(vcl::csOpaque);
  }
}

// The parent's QuickFont, when the parent is a windowed toolkit control that has one.
graphics::TQuickFont* ParentQuickFont(const TControl* Control) {
  // HasQuickFont is asked first because QuickFont() creates the font on demand, and a mere query
  // would otherwise give the parent a font it never had.
  auto* parent = dynamic_cast<TQuickWinControl*>(Control->Parent());
  return parent && parent->HasQuickFont() ? parent->QuickFont() : nullptr;
}

// With ParentFont, the control takes the parent's QuickFont without losing ParentFont.
void TakeParentQuickFont(TControl* Control, graphics::TQuickFont* Font) {
  graphics::TQuickFont* parentFont = ParentQuickFont(Control);
  if (!Control->ParentFont() || !parentFont || !Font) return;
  // Assign fires the font's OnChange, which ends in QuickFontChangedOf. That clears ParentFont
  // unless the control seems to be reading, so csReadingState is raised around the copy and
  // lowered again even when Assign throws.
  Control->ControlState.Include(vcl::csReadingState);
  try {
    Font->Assign(parentFont);
  } catch (...) {
    Control->ControlState.Exclude(vcl::csReadingState);
    throw;
  }
  Control->ControlState.Exclude(vcl::csReadingState);
}

// A change made directly to the font ends the link to the parent, while one that arrives during
// streaming or from TakeParentQuickFont leaves ParentFont alone. CM_FONTCHANGED is sent in both
// cases so that the control can react to the new font.
void QuickFontChangedOf(TControl* Control) {
  const bool reading = Control->ControlState.Contains(vcl::csReadingState) ||
                       Control->ComponentState().Contains(vcl::csReading) ||
                       Control->ComponentState().Contains(vcl::csLoading);
  if (!reading) Control->SetParentFont(false);
  Control->Perform(vcl::CM_FONTCHANGED, 0, 0);
}

// The font's lengths by M / D, its height held to 1..1000, so that text keeps its look.
void ScaleQuickFont(TControl* Control, graphics::TQuickFont* Font, int32_t M, int32_t D) {
  // With ParentFont the font is a copy of the parent's and is refreshed through
  // CM_PARENTFONTCHANGED, so it is not scaled here on its own.
  if (Control->ParentFont() || !Font) return;
  Font->Scale(M, D);
}

// While another control holds the mouse capture, the cursor belongs to that control and a change
// here must not replace it.
void SetSystemCursor(TControl* Control) {
  TControl* holder = vcl::GetCaptureControl();
  if (holder && holder != Control) return;
  if (vcl::Screen) os::SetCursor(vcl::Screen->Cursors(Control->Cursor()));
}

// Paint entries hold plain pointers to their controls, so the parent's list has to be marked stale
// before the control's memory goes. The parent is kept in a local because it is still needed after
// RemoveControl.
void LeaveParent(TControl* Control) {
  if (TWinControl* parent = Control->Parent()) {
    parent->RemoveControl(Control);
    InvalidatePaintList(parent);
  }
}

// The fade toward the enabled state: disabling runs toward 1, enabling back to 0 from |p|.
template <class T>
void StartFade(T* Control, float& Amount) {
  const bool enabled = Control->Enabled();
  if (Control->ComponentState().Contains(vcl::csLoading)) {
    Amount = enabled ? 0.0f : 1.0f;
    SetPaintAlpha(Control, DisabledFadeAlpha(Amount));
    return;
  }
  Amount = enabled ? -std::fabs(Amount) : std::fabs(Amount);
  // The control already looks enabled, so there is nothing to animate.
  if (enabled && Amount == 0) return;
  if (!windows::AddAnimation(false, windows::AnimStepOf<T, &T::DisabledFadeStep>, Control)) {
    // Without the shared timer the fade ends at once.
    Amount = enabled ? 0.0f : 1.0f;
    SetPaintAlpha(Control, DisabledFadeAlpha(Amount));
  }
}

// The alpha is set before the animation is removed, so the exact end value that DisabledFadeFrame
// snaps to is also shown. The step removed here must be the same AnimStepOf instance and control
// that StartFade added.
template <class T>
bool FadeStep(T* Control, float& Amount) {
  const bool running = DisabledFadeFrame(Amount, windows::DecayFactor(300), windows::DecayFactor(600));
  SetPaintAlpha(Control, DisabledFadeAlpha(Amount));
  if (!running) windows::RemoveAnimation(windows::AnimStepOf<T, &T::DisabledFadeStep>, Control);
  return running;
}

}  // namespace

// ---- shared pieces

bool MouseFromTouch() { return os::IsTouchExtraInfo(os::GetMessageExtraInfo()); }

// The cast gives null for controls that do not implement the interface, and callers rely on that
// to tell toolkit controls from others. The const is dropped because the interface also has a
// setter.
IQuickControl* QuickOf(const TControl* Control) { return dynamic_cast<IQuickControl*>(const_cast<TControl*>(Control)); }

uint32_t QuickFlagsOf(const TControl* Control) {
  const IQuickControl* q = Control ? QuickOf(Control) : nullptr;
  return q ? q->QuickFlags() : 0;
}

TQuickControlCanvasEx* QuickCanvasOf(const TControl* Control) {
  const IQuickControl* q = Control ? QuickOf(Control) : nullptr;
  return q ? q->QuickCanvas() : nullptr;
}

// The walk starts at the control itself. A plain TQuickWinControl reports no canvas extension, so
// the search passes through it to its parent. The result can be null when neither DefaultMetrics
// nor the fallback is usable.
windows::TDispMetrics* MetricsOf(const TControl* Control) {
  for (const TControl* c = Control; c; c = c->Parent())
    if (TQuickControlCanvasEx* canvas = QuickCanvasOf(c)) return canvas->Metrics;
  return InitialMetrics();
}

// The recursion also goes through windowed controls that have no canvas extension, so toolkit
// controls nested inside them are reached as well.
void AssignMetrics(TControl* Control, windows::TDispMetrics* Metrics) {
  if (TQuickControlCanvasEx* canvas = QuickCanvasOf(Control)) canvas->Metrics = Metrics;
  if (auto* w = dynamic_cast<TWinControl*>(Control))
    for (int32_t i = 0; i < w->ControlCount(); ++i) AssignMetrics(w->Controls(i), Metrics);
}

// Each frame multiplies the distance to the target by a factor, so the fade slows toward its end.
// With a factor of 0.9, an amount of -0.5 becomes -0.45, and 0.5 becomes (0.5 - 1) × 0.9 + 1 =
// 0.55. Such a decay never quite arrives, so once less than kStep remains, which is one level of
// DisabledFadeAlpha, the amount snaps to 0 or 1 and the fade ends.
bool DisabledFadeFrame(float& Amount, double Factor300, double Factor600) {
  constexpr float kStep = 1.0f / 156;
  if (Amount < 0) {
    Amount = static_cast<float>(Amount * Factor300);
    if (Amount < -kStep) return true;
    Amount = 0;
    return false;
  }
  Amount = static_cast<float>((Amount - 1) * Factor600 + 1);
  if (Amount < 1 - kStep) return true;
  Amount = 1;
  return false;
}

// The sign is ignored, so both directions look alike at the same progress: 0 gives 256, 0.5 and
// -0.5 give 256 - 78 = 178, and 1 gives 100.
int32_t DisabledFadeAlpha(float Amount) {
  return 256 - static_cast<int32_t>(std::lrint(std::fabs(static_cast<double>(Amount)) * 156));
}

TQuickControlCanvasEx::TQuickControlCanvasEx(TControl* AControl)
    : vcl::TControlCanvas(AControl), Metrics(InitialMetrics()) {}

TQuickControlCanvasEx::~TQuickControlCanvasEx() { delete FPaintList; }

TQuickPaintList* TQuickControlCanvasEx::PaintList() {
  if (!FPaintList) FPaintList = new TQuickPaintList;
  return FPaintList;
}

// ---- TQuickGraphicControl

const vcl::TClassInfo& TQuickGraphicControl::StaticClass() {
  using C = TQuickGraphicControl;
  static const vcl::TClassInfo info = [] {
    vcl::TClassBuilder<C> b("TQuickGraphicControl", &vcl::TControl::StaticClass());
    PublishQuickFlags(b);
    // Reading the property creates the font, so Stored tests HasQuickFont without creating one. A
    // font that merely mirrors the parent's is not written; with ParentFont set but no QuickFont
    // on the parent, it still is.
    b.Object("QuickFont", [](C& c) -> vcl::TPersistent* { return c.QuickFont(); }).Stored([](const C& c) {
      return c.HasQuickFont() && !(c.ParentFont() && ParentQuickFont(&c));
    });
    return b.Done();
  }();
  return info;
}

TQuickGraphicControl::TQuickGraphicControl(vcl::TComponent* AOwner)
    : vcl::TControl(AOwner), FCanvas(new TQuickControlCanvasEx(this)) {
  FCanvas->QuickFlags = FQuickFlags;
  ApplyOpacityStyle(this, FQuickFlags);
  UpdateHotRect();
}

// The order matters. Animations go first so that the timer cannot step a dying control, then the
// parent and the module's own records let go of it. The canvas extension is freed last because
// QuickCanvas hands it out until then.
TQuickGraphicControl::~TQuickGraphicControl() {
  Destroying();
  windows::RemoveAllAnimations(this);
  LeaveParent(this);
  detail::ForgetControl(this);
  delete FQuickFont;
  delete FCanvas;
}

void TQuickGraphicControl::SetQuickFlags(uint32_t Value) {
  if (Value == FQuickFlags) return;
  const uint32_t old = FQuickFlags;
  // Invalidated once under the old flags and again below under the new ones, since the flags
  // decide how the control is painted and what it covers.
  Invalidate();
  FQuickFlags = Value;
  FCanvas->QuickFlags = Value;
  ApplyOpacityStyle(this, Value);
  if ((old ^ Value) & qfHotMargins) UpdateHotRect();
  InvalidatePaintList(Parent());
  Invalidate();
}

void TQuickGraphicControl::SetHotMargins(bool Value) { SetFlag(qfHotMargins, Value); }

// A control of 100 by 20 with margins of 3 gets {-3, -3, 103, 23}. GetClientRect returns this
// rectangle, so with qfHotMargins the client area can start at negative coordinates and is larger
// than Width and Height.
void TQuickGraphicControl::UpdateHotRect() {
  if (FQuickFlags & qfHotMargins) {
    const vcl::TMargins* m = Margins();
    FHotRect = {-m->Left(), -m->Top(), Width() + m->Right(), Height() + m->Bottom()};
  } else {
    FHotRect = vcl::Rect(0, 0, Width(), Height());
  }
}

void TQuickGraphicControl::SetQuickFont(graphics::TQuickFont* Font) {
  QuickFont()->Assign(Font);
  Invalidate();
}

bool TQuickGraphicControl::DisabledFadeStep() { return FadeStep(this, FDisabledFade); }

graphics::TQuickFont* TQuickGraphicControl::QuickFont() {
  if (!FQuickFont) {
    FQuickFont = new graphics::TQuickFont;
    FQuickFont->OnChange = vcl::TNotifyEvent(this, &TQuickGraphicControl::QuickFontChanged);
  }
  return FQuickFont;
}

void TQuickGraphicControl::QuickFontChanged(vcl::TObject*) { QuickFontChangedOf(this); }

void TQuickGraphicControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  // A refused size keeps the old one, but the move to the new position still goes ahead.
  if (!CheckNewSize(AWidth, AHeight)) AWidth = FWidth, AHeight = FHeight;
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  // This covers the area being left; the second call covers the new one. The fields and the hot
  // rectangle must be updated between the two.
  Invalidate();
  FLeft = ALeft, FTop = ATop, FWidth = AWidth, FHeight = AHeight;
  UpdateAnchorRules();
  UpdateHotRect();
  InvalidatePaintList(Parent());
  Invalidate();
  if (Parent() && Align() != vcl::alNone) Parent()->Realign();
  if (!ComponentState().Contains(vcl::csLoading)) Resize();
}

void TQuickGraphicControl::SetParent(TWinControl* AParent) {
  TWinControl* old = Parent();
  if (old == AParent) return;
  vcl::TControl::SetParent(AParent);
  InvalidatePaintList(old);
  if (!AParent) return;
  InvalidatePaintList(AParent);
  Invalidate();
}

void TQuickGraphicControl::SetZOrder(bool TopMost) {
  Invalidate();
  InvalidatePaintList(Parent());
  vcl::TControl::SetZOrder(TopMost);
}

// The rectangle stands for everything and relies on InvalidateRect to cut it to the visible part.
// Its width does not fit in 32 bits, so it may be intersected but not measured.
void TQuickGraphicControl::Invalidate() {
  InvalidateRect(this, vcl::Rect(-2147483647, -2147483647, 2147483647, 2147483647));
}

void TQuickGraphicControl::ChangeScale(int32_t M, int32_t D) {
  if (M == D || D == 0) return;
  ScaleQuickFont(this, FQuickFont, M, D);
  // Saved first because the inherited scaling can change the bounds, and SetBounds recomputes
  // FHotRect. Only the part outside the bounds is scaled: at 3/2, a width of 100 with a hot right
  // edge of 104 has 4 extra, which becomes 6 beyond the new width of 150, so the edge lands at
  // 156.
  const TRect hot = FHotRect;
  const int32_t w = Width(), h = Height();
  vcl::TControl::ChangeScale(M, D);
  // Margins scale; the size follows the new bounds.
  FHotRect = {vcl::MulDiv(hot.Left, M, D), vcl::MulDiv(hot.Top, M, D), vcl::MulDiv(hot.Right - w, M, D) + Width(),
              vcl::MulDiv(hot.Bottom - h, M, D) + Height()};
}

void TQuickGraphicControl::Loaded() {
  vcl::TControl::Loaded();
  if (!ParentFont() && FQuickFont) FQuickFont->SyncWithVCLFont(Font());
}

void TQuickGraphicControl::StartDisabledFade() { StartFade(this, FDisabledFade); }

void TQuickGraphicControl::Dispatch(TMessage& Message) {
  using namespace os;
  switch (Message.Msg) {
    case WM_PAINT: return PaintMessage(Message);
    case vcl::CM_HITTEST: Message.Result = (FQuickFlags & qfSolid) ? 1 : 0; return;
    case vcl::CM_VISIBLECHANGED: InvalidatePaintList(Parent()); return vcl::TControl::Dispatch(Message);
    case vcl::CM_ENABLEDCHANGED: StartDisabledFade(); return vcl::TControl::Dispatch(Message);
    case vcl::CM_PARENTFONTCHANGED:
      vcl::TControl::Dispatch(Message);
      // A font is created here only when the parent has one to copy. Otherwise null is passed and
      // TakeParentQuickFont does nothing.
      return TakeParentQuickFont(this, FQuickFont ? FQuickFont : (ParentQuickFont(this) ? QuickFont() : nullptr));
    case vcl::CM_CURSORCHANGED: return SetSystemCursor(this);
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      // A control that handles touch itself ignores right clicks the system makes from touch, so
      // they must not mark it as the control whose context menu may open.
      if (!(HandlesTouch() && MouseFromTouch())) detail::SetLastRightPressed(this);
      return vcl::TControl::Dispatch(Message);
    case WM_CONTEXTMENU:
      // Only the control the right button went down on opens its menu.
      if (LastRightPressed() != this) {
        Message.Result = 1;
        return;
      }
      return vcl::TControl::Dispatch(Message);
    default: return vcl::TControl::Dispatch(Message);
  }
}

// There are three ways to paint: straight into a bitmap the sender supplies, straight onto the
// device context, or through a pooled bitmap when qfBuffered is set. The device context is
// expected to have its origin at the control's corner.
void TQuickGraphicControl::PaintMessage(TMessage& Message) {
  const auto dc = static_cast<os::HDC>(Message.WParam);
  if (!dc || ComponentState().Contains(vcl::csDestroying)) return;
  auto* given = reinterpret_cast<graphics::TDIB*>(Message.LParam);
  if (given) return detail::PaintEntryControl(this, given, 0, pkControl);
  if (!(FQuickFlags & qfBuffered)) {
    const vcl::TCanvasHandleScope bound(FCanvas, dc);
    Paint();
    return;
  }
  os::RECT box{};
  os::GetClipBox(dc, &box);
  const TRect area = vcl::Intersect({box.left, box.top, box.right, box.bottom}, detail::OutsideOf(this));
  if (area.IsEmpty()) return;
  graphics::TDIB* buffer = graphics::AcquireTempDIB(area.Width(), area.Height(), false);
  // Shifts the buffer so that painting keeps using control coordinates. For an area starting at
  // (10, 5), the origin moves to (-10, -5) and the control's point (10, 5) falls on the buffer's
  // first pixel.
  buffer->MoveOrigin(-area.Left, -area.Top, graphics::CF_UpdateVector);
  try {
    // The parent's picture has to be in the buffer before the control paints over it, because the
    // finished buffer is then copied out as a whole.
    if (FQuickFlags & qfTransparent) PaintParentBackground(this, buffer, 0, 0);
    detail::PaintEntryControl(this, buffer, 0, pkControl);
    buffer->DrawTo(dc, area.Left, area.Top, area);
  } catch (...) {
    // The buffer comes from a pool and has to go back on the failure path too.
    graphics::ReleaseTempDIB(buffer);
    throw;
  }
  graphics::ReleaseTempDIB(buffer);
}

// ---- TQuickWinControl

const vcl::TClassInfo& TQuickWinControl::StaticClass() {
  using C = TQuickWinControl;
  static const vcl::TClassInfo info = [] {
    vcl::TClassBuilder<C> b("TQuickWinControl", &vcl::TWinControl::StaticClass());
    PublishQuickFlags(b);
    b.Object("QuickFont", [](C& c) -> vcl::TPersistent* { return c.QuickFont(); }).Stored([](const C& c) {
      return c.HasQuickFont() && !(c.ParentFont() && ParentQuickFont(&c));
    });
    return b.Done();
  }();
  return info;
}

TQuickWinControl::TQuickWinControl(vcl::TComponent* AOwner) : vcl::TWinControl(AOwner) {
  ApplyOpacityStyle(this, FQuickFlags);
}

TQuickWinControl::~TQuickWinControl() {
  Destroying();
  LeaveParent(this);
  detail::ForgetControl(this);
  delete FQuickFont;
}

// Changes the stored bits and csOpaque without repainting, marking a list stale or touching the
// window. SetQuickFlags adds those steps around it.
void TQuickWinControl::StoreQuickFlags(uint32_t Value) {
  FQuickFlags = Value;
  ApplyOpacityStyle(this, Value);
}

void TQuickWinControl::SetQuickFlags(uint32_t Value) {
  if (Value == FQuickFlags) return;
  Invalidate();
  StoreQuickFlags(Value);
  InvalidatePaintList(this);
  // Has to follow StoreQuickFlags, because the style is worked out from the stored flags.
  UpdateWindowStyle();
  Invalidate();
}

void TQuickWinControl::UpdateWindowStyle() {
  // Without a window there is nothing to adjust; CreateParams and CreateWnd apply the same flags
  // when one is made.
  if (!HandleAllocated()) return;
  const os::HWND window = Handle();
  const auto style = static_cast<os::DWORD>(os::GetWindowLongPtr(window, os::GWL_STYLE));
  // A paint root draws over its child windows itself.
  const os::DWORD wanted = (FQuickFlags & qfPaintRoot) ? style & ~os::WS_CLIPCHILDREN : style | os::WS_CLIPCHILDREN;
  if (wanted != style) os::SetWindowLongPtr(window, os::GWL_STYLE, static_cast<os::LONG_PTR>(wanted));
  // Containers are registered even without qfTouchTarget of their own, since their windowless
  // children have no window to receive the touch hit-test message.
  if ((FQuickFlags & qfTouchTarget) || ControlStyle.Contains(vcl::csAcceptsControls))
    os::RegisterTouchHitTestingWindow(window, os::TOUCH_HIT_TESTING_CLIENT);
}

void TQuickWinControl::CreateParams(vcl::TCreateParams& Params) {
  vcl::TWinControl::CreateParams(Params);
  // Controls set their cursor themselves.
  Params.WindowClass.hCursor = 0;
  // This must follow the same rule as UpdateWindowStyle, which runs right after creation and would
  // otherwise change the style again.
  if (FQuickFlags & qfPaintRoot) {
    Params.Style &= ~os::WS_CLIPCHILDREN;
  } else {
    Params.Style |= os::WS_CLIPCHILDREN;
  }
}

void TQuickWinControl::CreateWnd() {
  vcl::TWinControl::CreateWnd();
  UpdateWindowStyle();
}

void TQuickWinControl::SetQuickFont(graphics::TQuickFont* Font) {
  QuickFont()->Assign(Font);
  Invalidate();
}

graphics::TQuickFont* TQuickWinControl::QuickFont() {
  if (!FQuickFont) {
    FQuickFont = new graphics::TQuickFont;
    FQuickFont->OnChange = vcl::TNotifyEvent(this, &TQuickWinControl::QuickFontChanged);
  }
  return FQuickFont;
}

void TQuickWinControl::QuickFontChanged(vcl::TObject*) { QuickFontChangedOf(this); }

void TQuickWinControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  if (!CheckNewSize(AWidth, AHeight)) AWidth = FWidth, AHeight = FHeight;
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  Invalidate();
  const bool resized = AWidth != FWidth || AHeight != FHeight;
  // The fields are stored before SetWindowPos because that call sends messages to the window while
  // it runs, and their handlers should find the new bounds.
  FLeft = ALeft, FTop = ATop, FWidth = AWidth, FHeight = AHeight;
  if (HandleAllocated()) {
    os::UINT flags = os::SWP_NOZORDER | os::SWP_NOACTIVATE;
    // A transparent control's old pixels include the background of its old place, so the system
    // must not copy them along to the new one.
    if (FQuickFlags & qfTransparent) flags |= os::SWP_NOCOPYBITS;
    if (!resized) flags |= os::SWP_NOSIZE;
    os::SetWindowPos(Handle(), 0, ALeft, ATop, AWidth, AHeight, flags);
  }
  UpdateAnchorRules();
  // A control without a parent, such as a top-level one, has no container to notify and marks its
  // own list instead.
  InvalidatePaintList(Parent() ? static_cast<TControl*>(Parent()) : this);
  Invalidate();
  if (Parent() && Align() != vcl::alNone) Parent()->Realign();
  if (resized) Realign();
  if (!ComponentState().Contains(vcl::csLoading)) Resize();
}

void TQuickWinControl::SetParent(TWinControl* AParent) {
  TWinControl* old = Parent();
  if (old == AParent) return;
  vcl::TWinControl::SetParent(AParent);
  InvalidatePaintList(old);
  if (!AParent) return;
  InvalidatePaintList(AParent);
  Invalidate();
}

void TQuickWinControl::SetZOrder(bool TopMost) {
  Invalidate();
  InvalidatePaintList(Parent());
  vcl::TWinControl::SetZOrder(TopMost);
}

void TQuickWinControl::Invalidate() {
  InvalidateRect(this, vcl::Rect(-2147483647, -2147483647, 2147483647, 2147483647));
}

// A control listed by a paint root is painted by that root, so the root's window is the one that
// must flush its pending paint. Without such a root the control updates its own window.
void TQuickWinControl::Update() {
  TPoint offset;
  TWinControl* root = detail::ListingRoot(this, offset);
  if (!root) root = this;
  if (root->HandleAllocated()) os::UpdateWindow(root->Handle());
}

void TQuickWinControl::ChangeScale(int32_t M, int32_t D) {
  if (M == D || D == 0) return;
  ScaleQuickFont(this, FQuickFont, M, D);
  vcl::TWinControl::ChangeScale(M, D);
}

void TQuickWinControl::Loaded() {
  vcl::TWinControl::Loaded();
  if (!ParentFont() && FQuickFont) FQuickFont->SyncWithVCLFont(Font());
}

void TQuickWinControl::Dispatch(TMessage& Message) {
  using namespace os;
  switch (Message.Msg) {
    case vcl::CM_CONTROLLISTCHANGE:
      InvalidatePaintList(this);
      // Both values are set when a child is being inserted. The child and its descendants may
      // carry metrics from an earlier parent or the defaults, so they take this container's before
      // they are next painted.
      if (Message.LParam && Message.WParam) {
        auto* child = reinterpret_cast<TControl*>(Message.WParam);
        AssignMetrics(child, MetricsOf(this));
        child->Invalidate();
      }
      return vcl::TWinControl::Dispatch(Message);
    case vcl::CM_VISIBLECHANGED:
      InvalidatePaintList(Parent() ? static_cast<TControl*>(Parent()) : this);
      return vcl::TWinControl::Dispatch(Message);
    case vcl::CM_PARENTFONTCHANGED:
      // Before the framework passes the notice on, so that children find the new font here.
      TakeParentQuickFont(this, FQuickFont ? FQuickFont : (ParentQuickFont(this) ? QuickFont() : nullptr));
      return vcl::TWinControl::Dispatch(Message);
    case vcl::CM_CURSORCHANGED: return SetSystemCursor(this);
    case WM_ERASEBKGND:
      if (FQuickFlags & qfEraseBackground) return vcl::TWinControl::Dispatch(Message);
      // Reports the background as erased, which keeps the system from filling it first and causing
      // flicker.
      Message.Result = 1;
      return;
    case WM_GESTURENOTIFY:
      if (QuickPopupGestureCheck && QuickPopupGestureCheck(this) == gnBlock) {
        // Wants no gestures and blocks them all for this window, so the touch that met the open
        // menu does not also start a pan or zoom here.
        GESTURECONFIG config{GID_ALL, 0, GC_ALLGESTURES};
        SetGestureConfig(Handle(), 0, 1, &config, sizeof config);
        Message.Result = 0;
        return;
      }
      return vcl::TWinControl::Dispatch(Message);
    case WM_TOUCH:
      if (windows::TouchEngine) windows::TouchEngine->HandleTouchMessage(this, Message);
      return vcl::TWinControl::Dispatch(Message);
    default: return vcl::TWinControl::Dispatch(Message);
  }
}

// ---- TQuickCustomControl

const vcl::TClassInfo& TQuickCustomControl::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TQuickCustomControl>("TQuickCustomControl", &TQuickWinControl::StaticClass()).Done();
  return info;
}

TQuickCustomControl::TQuickCustomControl(vcl::TComponent* AOwner)
    : TQuickWinControl(AOwner), FCanvas(new TQuickControlCanvasEx(this)) {
  ControlStyle.Include(vcl::csAcceptsControls);
  FCanvas->QuickFlags = QuickFlags();
}

TQuickCustomControl::~TQuickCustomControl() {
  Destroying();
  windows::RemoveAllAnimations(this);
  LeaveParent(this);
  // The window is destroyed while this class and its canvas extension still exist, because
  // messages sent during destruction still arrive at this Dispatch. In the base destructor,
  // virtual calls would no longer reach this class.
  if (HandleAllocated()) DestroyHandle();
  delete FCanvas;
  FCanvas = nullptr;
}

void TQuickCustomControl::SetQuickFlags(uint32_t Value) {
  // The canvas extension keeps its own copy of the flags. It is updated before the inherited call,
  // which invalidates and so must find both copies in agreement.
  FCanvas->QuickFlags = Value;
  TQuickWinControl::SetQuickFlags(Value);
}

bool TQuickCustomControl::DisabledFadeStep() { return FadeStep(this, FDisabledFade); }

void TQuickCustomControl::StartDisabledFade() { StartFade(this, FDisabledFade); }

void TQuickCustomControl::Dispatch(TMessage& Message) {
  using namespace os;
  switch (Message.Msg) {
    case WM_PAINT: return PaintRootMessage(this, Message);
    // HTTRANSPARENT makes the system offer the mouse to the window beneath in the same thread, so
    // a control without qfSolid lets clicks through.
    case WM_NCHITTEST: Message.Result = (QuickFlags() & qfSolid) ? HTCLIENT : HTTRANSPARENT; return;
    case WM_TOUCHHITTESTING: return TouchHitTest(Message);
    case vcl::CM_ENABLEDCHANGED: StartDisabledFade(); return TQuickWinControl::Dispatch(Message);
    default: return TQuickWinControl::Dispatch(Message);
  }
}

// Picks the target closest to the touch among this control and its windowless children. The best
// result starts at the farthest score with the touch point unchanged, and that is the answer when
// no candidate does better. Lower scores are closer, and on a tie the earlier candidate stays,
// which puts the container before its children.
void TQuickCustomControl::TouchHitTest(TMessage& Message) {
  const auto* input = reinterpret_cast<const os::TOUCH_HIT_TESTING_INPUT*>(Message.LParam);
  if (!input) return TQuickWinControl::Dispatch(Message);
  constexpr uint32_t both = qfSolid | qfTouchTarget;
  os::TOUCH_HIT_TESTING_PROXIMITY_EVALUATION best{os::TOUCH_HIT_TESTING_PROXIMITY_FARTHEST, input->point};
  const auto consider = [&](const TRect& Screen) {
    const os::RECT r{Screen.Left, Screen.Top, Screen.Right, Screen.Bottom};
    os::TOUCH_HIT_TESTING_PROXIMITY_EVALUATION e{};
    if (os::EvaluateProximityToRect(&r, input, &e) && e.score < best.score) best = e;
  };
  // Both flags are required, and the windowed defaults set only qfSolid, so a container does not
  // compete with its children unless qfTouchTarget is added.
  if ((QuickFlags() & both) == both) {
    const TPoint origin = ClientToScreen({0, 0});
    consider(vcl::Bounds(origin.X, origin.Y, Width(), Height()));
  }
  for (int32_t i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    // Windowed children are skipped because they have windows of their own that can answer for
    // themselves.
    if (dynamic_cast<TWinControl*>(c) || (QuickFlagsOf(c) & both) != both || !c->Visible() || !c->Enabled()) continue;
    // For toolkit graphic controls this is the hot rectangle, so margins made hot also attract
    // touches. It is relative to the control's origin, hence the shift to screen coordinates.
    TRect r = c->GetClientRect();
    const TPoint origin = c->ClientToScreen({0, 0});
    r.Offset(origin.X, origin.Y);
    consider(r);
  }
  Message.Result = os::PackTouchHitTestingProximityEvaluation(input, &best);
}

// ---- TExtraQuickCustomControl

const vcl::TClassInfo& TExtraQuickCustomControl::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TExtraQuickCustomControl>("TExtraQuickCustomControl", &TQuickCustomControl::StaticClass())
          .Done();
  return info;
}

bool TExtraQuickCustomControl::DoDropFiles(const std::vector<vcl::String>& Files, TPoint Point) {
  if (!FDropFiles || !OnDropFiles) return false;
  // The callback may free the control, so no member may be used after this call.
  OnDropFiles(DropFilesData, Files, Point);
  return true;
}

void TExtraQuickCustomControl::SetDropFiles(bool Value) {
  if (FDropFiles == Value) return;
  FDropFiles = Value;
  if (HandleAllocated()) os::DragAcceptFiles(Handle(), Value);
}

void TExtraQuickCustomControl::CreateWnd() {
  TQuickCustomControl::CreateWnd();
  // Acceptance belongs to the window handle, not the control, so it has to be repeated for each
  // window created. SetDropFiles relies on this when it is called before a window exists.
  if (FDropFiles) os::DragAcceptFiles(Handle(), 1);
}

void TExtraQuickCustomControl::Dispatch(vcl::TMessage& Message) {
  if (Message.Msg != os::WM_DROPFILES) return TQuickCustomControl::Dispatch(Message);
  // Everything is read and the drop finished before the callback, which may free the control.
  const auto drop = static_cast<os::HDROP>(Message.WParam);
  // An index of 0xFFFFFFFF asks for the number of files instead of a name.
  std::vector<vcl::String> files(os::DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0));
  for (size_t i = 0; i < files.size(); ++i) {
    // The first query returns the length without the terminator, so one more character is
    // reserved. For "a.txt" that is 5 + 1 = 6; the copy then returns 5, and the second resize
    // drops the terminator.
    files[i].resize(os::DragQueryFileA(drop, static_cast<os::UINT>(i), nullptr, 0) + size_t{1});
    files[i].resize(
        os::DragQueryFileA(drop, static_cast<os::UINT>(i), files[i].data(), static_cast<os::UINT>(files[i].size())));
  }
  os::POINT point{};
  os::DragQueryPoint(drop, &point);
  os::DragFinish(drop);
  Message.Result = 0;
  DoDropFiles(files, {point.x, point.y});
}

namespace {
// The constant exists for its initializer, which registers the classes during static
// initialization. Each StaticClass builds its table on first use, so the order in which base and
// derived classes are listed does not matter.
const bool Registered =
    (vcl::RegisterClasses({&TQuickGraphicControl::StaticClass(), &TQuickWinControl::StaticClass(),
                           &TQuickCustomControl::StaticClass(), &TExtraQuickCustomControl::StaticClass()}),
     true);
}  // namespace

}  // namespace controls
