/*
 * Gives controls something to draw on. A windowless control borrows its parent's DC, shifted and
 * clipped to its own rectangle, while a windowed one uses its own window. TControlCanvas fetches a
 * DC on demand and remembers the window it came from. During a paint message, the two control
 * bases instead bind the DC they are handed to their canvas and then call Paint.
 */
#include "vcl/Controls.h"

#include "vcl/TypInfo.h"

namespace vcl {

void TControlCanvas::SetControl(TControl* Value) {
  if (FControl == Value) return;
  // The old DC belongs to the old control's window, so it goes back before FControl changes.
  FreeHandle();
  FControl = Value;
}

void TControlCanvas::CreateHandle() {
  if (!FControl) return;
  auto* windowed = dynamic_cast<TWinControl*>(FControl);
  const HWND window = windowed ? windowed->Handle() : (FControl->Parent() ? FControl->Parent()->Handle() : 0);
  if (!window) return;
  const os::HDC dc = os::GetDC(window);
  if (!dc) return;
  if (!windowed) {
    // Moving the origin first makes the clip rectangle relative to the control. At (10, 20) with
    // size 30 by 40, the clip covers x 10 to 40 and y 20 to 60 of the parent's client area.
    os::SetViewportOrgEx(dc, FControl->Left(), FControl->Top(), nullptr);
    os::IntersectClipRect(dc, 0, 0, FControl->Width(), FControl->Height());
  }
  FWindow = window;
  SetHandle(dc);
}

void TControlCanvas::FreeHandle() {
  // FWindow is set only for a DC got from GetDC, so a DC set from outside is never released here.
  if (FWindow && HandleAllocated()) os::ReleaseDC(FWindow, Handle());
  FWindow = 0;
  SetHandle(0);
}

const TClassInfo& TGraphicControl::StaticClass() {
  static const TClassInfo info = TClassBuilder<TGraphicControl>("TGraphicControl", &TControl::StaticClass()).Done();
  return info;
}

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner), FCanvas(new TControlCanvas(this)) {}

TGraphicControl::~TGraphicControl() {
  Destroying();
  delete FCanvas;
}

void TGraphicControl::SetCanvas(TCanvas* Value) {
  // Without this test, passing the current canvas would delete it and keep the dangling pointer.
  if (Value == FCanvas) return;
  delete FCanvas;
  FCanvas = Value;
}

void TGraphicControl::Dispatch(TMessage& Message) {
  if (Message.Msg != os::WM_PAINT) return TControl::Dispatch(Message);
  // Painted by the parent into its DC; without one there is nothing to paint on.
  if (!Message.WParam) return;
  const TCanvasHandleScope bound(FCanvas, static_cast<os::HDC>(Message.WParam));
  Paint();
}

const TClassInfo& TCustomControl::StaticClass() {
  static const TClassInfo info = TClassBuilder<TCustomControl>("TCustomControl", &TWinControl::StaticClass()).Done();
  return info;
}

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner), FCanvas(new TControlCanvas(this)) {
  ControlStyle.Include(csAcceptsControls);
}

TCustomControl::~TCustomControl() {
  Destroying();
  // The window goes before the canvas, because a message sent during its destruction can still
  // reach PaintWindow, which draws through FCanvas.
  if (HandleAllocated()) DestroyHandle();
  delete FCanvas;
}

void TCustomControl::SetCanvas(TCanvas* Value) {
  if (Value == FCanvas) return;
  delete FCanvas;
  FCanvas = Value;
}

void TCustomControl::PaintWindow(os::HDC DC) {
  const TCanvasHandleScope bound(FCanvas, DC);
  Paint();
}

}  // namespace vcl
