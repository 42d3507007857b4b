// A windowed toolkit control with a border in its non-client area. Under a paint root
// the root draws everything, so the frame messages keep their default handling there.
#include <iterator>

#include "controls/CommonQuickControls.h"
#include "os/Geometry.h"
#include "os/Region.h"
#include "os/Window.h"
#include "vcl/Graphics.h"
#include "vcl/TypInfo.h"

namespace controls {

// Gives a windowed control its own border by taking over the non-client messages. The style picks
// a width, which is cut from the client area when the frame is calculated and painted into when
// the frame is drawn, so both steps must use the same width. Bevel colours are derived from the
// parent's colour and the bevel depth, and are kept until one of these changes. When another
// control is the paint root, these messages fall through to the base class.
const vcl::TEnumInfo QuickBorderStyleInfo{
    "TQuickBorderStyle", {std::begin(graphics::BorderStyleNames), std::end(graphics::BorderStyleNames)}};

using graphics::TQuickBorderStyle;
using vcl::TMessage;

namespace {

// Border width in pixels, by style.
constexpr uint8_t BorderWidths[] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2};
// The style's value is the index, so a style added before bsOpaqueDoubleAlt needs its width at the
// same position in the table.
static_assert(sizeof BorderWidths == graphics::bsOpaqueDoubleAlt + 1);

}  // namespace

int32_t BorderStyleWidth(TQuickBorderStyle Style) { return Style < sizeof BorderWidths ? BorderWidths[Style] : 0; }

const vcl::TClassInfo& TQuickBorderedControl::StaticClass() {
  using C = TQuickBorderedControl;
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<C>("TQuickBorderedControl", &TExtraQuickCustomControl::StaticClass())
          .Enum("BorderStyle", &C::BorderStyle, &C::SetBorderStyle, QuickBorderStyleInfo, graphics::bsNone)
          .Int("BevelDepth", &C::BevelDepth, &C::SetBevelDepth, 86)
          .Done();
  return info;
}

TQuickBorderedControl::TQuickBorderedControl(vcl::TComponent* AOwner) : TExtraQuickCustomControl(AOwner) {
  UpdateBevel();
}

bool TQuickBorderedControl::PaintedByRoot() const {
  vcl::TPoint offset{};
  TControl* root = FindPaintRoot(const_cast<TQuickBorderedControl*>(this), offset);
  return root != this;
}

void TQuickBorderedControl::SetBorderStyle(TQuickBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  // The client area shrinks or grows with the frame.
  if (HandleAllocated())
    os::SetWindowPos(Handle(), 0, 0, 0, 0, 0,
                     os::SWP_FRAMECHANGED | os::SWP_NOMOVE | os::SWP_NOSIZE | os::SWP_NOZORDER | os::SWP_NOACTIVATE);
  Invalidate();
}

void TQuickBorderedControl::SetBevelDepth(int32_t Value) {
  if (FBevelDepth == Value) return;
  FBevelDepth = Value;
  UpdateBevel();
}

// Takes the face colour from the parent, or from the control itself while it has no parent, as
// during construction. The border lies outside the client area, so a window needs RDW_FRAME to
// have it redrawn.
void TQuickBorderedControl::UpdateBevel() {
  const TControl* parent = Parent();
  const graphics::TColor face = graphics::ColorOf(vcl::ColorToRGB(parent ? parent->Color() : Color())) & 0xFFFFFF;
  FBevel = graphics::BevelColors(face, static_cast<float>(FBevelDepth));
  if (HandleAllocated())
    os::RedrawWindow(Handle(), nullptr, 0, os::RDW_FRAME | os::RDW_INVALIDATE | os::RDW_NOCHILDREN);
  Invalidate();
}

void TQuickBorderedControl::PaintBorder(os::HRGN UpdateRegion) {
  const int32_t width = BorderStyleWidth(FBorderStyle);
  if (width == 0 || !HandleAllocated()) return;
  os::RECT window{};
  os::GetWindowRect(Handle(), &window);
  const TRect outer = vcl::Rect(0, 0, window.right - window.left, window.bottom - window.top);
  const TRect inner = vcl::Rect(width, width, outer.Right - width, outer.Bottom - width);
  // Nothing to do when what needs painting lies inside the client area.
  if (UpdateRegion) {
    os::RECT box{};
    if (os::GetRgnBox(UpdateRegion, &box) == os::NULLREGION) return;
    // The update region comes in screen coordinates, while inner counts from the window's corner.
    // With the window at (100, 50), a box starting at (110, 60) becomes (10, 10).
    os::OffsetRect(&box, -window.left, -window.top);
    if (box.left >= inner.Left && box.top >= inner.Top && box.right <= inner.Right && box.bottom <= inner.Bottom)
      return;
  }
  const os::HDC dc = os::GetWindowDC(Handle());
  if (!dc) return;
  // Keeps the border drawing off the client pixels, since the window DC covers both.
  os::ExcludeClipRect(dc, inner.Left, inner.Top, inner.Right, inner.Bottom);
  vcl::TCanvas canvas;
  canvas.SetHandle(dc);
  graphics::DrawBorder(FBorderStyle, &canvas, outer, FBevel);
  // Detaches the DC before it is released, so the canvas doesn't hold a dead handle.
  canvas.SetHandle(0);
  os::ReleaseDC(Handle(), dc);
}

void TQuickBorderedControl::Dispatch(TMessage& Message) {
  using namespace os;
  switch (Message.Msg) {
    case WM_NCCALCSIZE:
      if (PaintedByRoot()) break;
      if (const int32_t width = BorderStyleWidth(FBorderStyle)) {
        // Both forms of the message put the proposed rectangle first.
        RECT* r = Message.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0]
                                 : reinterpret_cast<RECT*>(Message.LParam);
        // A 100x50 window with a 2 pixel border is left a 96x46 client area. With width 0 the
        // client area fills the window.
        InflateRect(r, -width, -width);
      }
      Message.Result = 0;
      return;
    case WM_NCHITTEST:
      if (PaintedByRoot()) break;
      // The border counts as client area too, so mouse input over it arrives as ordinary client
      // messages.
      Message.Result = HTCLIENT;
      return;
    case WM_NCPAINT:
      if (PaintedByRoot()) break;
      // A WParam of 1 means the whole frame and is no region handle, so 0 is passed and the update
      // box test is skipped.
      PaintBorder(Message.WParam > 1 ? static_cast<HRGN>(Message.WParam) : 0);
      Message.Result = 0;
      return;
    case vcl::CM_PARENTCOLORCHANGED:
      // The base class handles the change first, so the bevel is computed from the colours it
      // leaves.
      TExtraQuickCustomControl::Dispatch(Message);
      UpdateBevel();
      return;
    default: break;
  }
  TExtraQuickCustomControl::Dispatch(Message);
}

}  // namespace controls
