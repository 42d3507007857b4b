// The scroll bar's input: presses on the track and the knob, absolute, relative and
// selection drags, the arrows' auto-repeat, the wheel, keys, touch and the messages.
#include <algorithm>
#include <cmath>

#include "os/Display.h"
#include "os/Input.h"
#include "os/Messages.h"
#include "os/Window.h"
#include "windows/QuickScroller.h"
#include "windows/QuickScroller/Internal.h"
#include "windows/QuickTimers.h"
#include "windows/TouchTools.h"

namespace windows {

namespace {

using vcl::TShiftState;

constexpr int32_t kFirstRepeat = 240, kNextRepeat = 30;

// The tick sets the short interval, so the longer first delay from StartArrowRepeat holds just
// once per press. Without a timer the step is still made.
void RepeatTick(void* Object) {
  if (TQuickTimer* timer = RepeatTimer()) timer->SetInterval(kNextRepeat);
  static_cast<TQuickScroller*>(Object)->RepeatStep();
}

int32_t ButtonIndex(vcl::TMouseButton B) { return B == vcl::mbLeft ? 0 : B == vcl::mbRight ? 1 : 2; }

bool IsTouch(TShiftState Shift) { return Shift.Contains(vcl::ssTouch); }

}  // namespace

// ---- presses

void TQuickScroller::MouseDown(vcl::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  controls::TQuickBorderedControl::MouseDown(Button, Shift, X, Y);
  if (controls::MouseFromTouch()) return;
  if (FDragMode != sdNone || !FKnob || !FKnob->Visible()) return;
  const vcl::TPoint p{X, Y};
  // DragTo adds FGrab to the pointer's pixel before ValueAt. Here the sum hits the pixel of the
  // current value, so the knob doesn't jump: border 2, FKnobStart 100 and a press at 130 give -28,
  // and 130 - 28 = 102 is the knob's inner start. The other branch centres the knob on the
  // pointer.
  if (FOptions.Contains(nbSlideKnobOnly) && !Shift.Contains(vcl::ssCtrl))
    FGrab = Metrics()->BorderSize + (FKnobStart - Along(p));
  else
    FGrab = -(FKnobLength / 2);
  if (FOptions.Contains(nbReversed)) {
    FPressPoint = p;
    FRevAccum[0] = FRevAccum[1] = 0;
  }
  Press(ButtonIndex(Button), Shift, -1, p);
  if (IsTouch(Shift) && FKnob) FKnob->SetHotState(true);
}

// P is in the bar's coordinates. FKnobPressed stays set until ReleaseDrag or CancelDrag and keeps
// DragTo from turning the drag into arrow steps.
void TQuickScroller::KnobPress(int32_t Button, TShiftState Shift, vcl::TPoint P) {
  FKnobPressed = true;
  const int32_t within = Along(P) - FKnobStart;
  if (FDragMode == sdNone) {
    if (!FOptions.Contains(nbSlideKnob) || Shift.Contains(vcl::ssCtrl))
      FGrab = -(FKnobLength / 2);
    else
      FGrab = Metrics()->BorderSize - within;
  }
  int32_t part = 0;
  if (FOptions.Contains(nbCanSelect)) {
    const TDispMetrics* m = Metrics();
    // An edge zone is at most a third of the knob, which leaves a middle to drag: 12 pixels give
    // zones of 4 where the scaled size is 7. Tiny knobs still get 1.
    const int32_t d = std::min(std::max(1, FKnobPixels / 3), IsTouch(Shift) ? m->Scaled(24) : m->Scaled(7));
    if (within < d)
      part = 1;
    else if (FKnobPixels - within <= d)
      part = 2;
  }
  Press(Button, Shift, part, P);
}

void TQuickScroller::Press(int32_t Button, TShiftState Shift, int32_t Part, vcl::TPoint P) {
  if (Button == 1 && PopupMenu()) return;
  if (TabStop() && CanFocus()) SetFocus();
  // Buttons 3 and 4 press an arrow and start no drag. On a horizontal bar 3 is the first arrow; on
  // a vertical one it is the second.
  if (Button == 3 || Button == 4) {
    const bool first = (Button == 3) == (FOrientation == trHorizontal);
    ArrowPress(first ? 0 : 1, Shift);
    return;
  }
  controls::BeginCapture(this);
  // CancelDrag puts these back, so they are saved before DragTo below can move anything.
  FCancelPos = FPosition, FCancelLen = FSelLength;
  if (Button == 1 || Button == 2 || Shift.Contains(vcl::ssAlt)) {
    FDragMode = sdRelative;
    controls::StartMouseRelocation(this, P.X, P.Y, Shift);
    // Without a linked bar FDragStart holds the middle of the selection: position 20 and length 10
    // give 25. With one, both bars keep their plain positions.
    FDragStart = FPosition;
    if (FLinked) {
      FLinked->FDragStart = FLinked->FPosition;
    } else {
      FDragStartLen = FSelLength;
      FDragStart += FSelLength / 2;
      FCross = 0;
    }
  } else if (!FOptions.Contains(nbCanSelect) || (Part < 1 && !Shift.Contains(vcl::ssCtrl))) {
    FDragMode = sdTrack;
  } else if (Button == 1 && Shift.Contains(vcl::ssCtrl)) {
    SetSelection(FMoveMax, FMoveMin);
    controls::EndCapture(this);
    return;
  } else if (Shift.Contains(vcl::ssCtrl)) {
    // The pressed value becomes the fixed end. FGrab is 0 so the moving end sits under the
    // pointer, and SetSelection sorts the two when dragging backwards.
    FDragMode = sdNewSelection;
    FDragStart = ValueAt(Along(P));
    FGrab = 0;
  } else {
    // Parts 1 and 2 become modes 4 and 5, so this depends on the numbers of the sd constants.
    FDragMode = Part + 3;
    if (FDragMode == sdSelStart) {
      FSelAnchor = FPosition + FSelLength;
    } else {
      FSelAnchor = FPosition;
      // Adding the inner length moves a grab measured from the knob's start to its end. Border 2,
      // start 100, 60 pixels and a press at 157: -55 + 56 = 1, and 158 is the knob's inner end.
      FGrab += FKnobPixels - 2 * Metrics()->BorderSize;
    }
  }
  if (FDragMode != sdNone && !FOptions.Contains(nbNotPressed) && FKnob) {
    FKnob->SetHotState(true);
    FKnob->SetDownProp(true);
  }
  DragTo(Shift, P);
}

// ---- moves

void TQuickScroller::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  controls::TQuickBorderedControl::MouseMove(Shift, X, Y);
  if (controls::MouseFromTouch()) return;
  DragTo(Shift, {X, Y});
}

void TQuickScroller::DragTo(TShiftState Shift, vcl::TPoint P) {
  const int32_t g = Along(P);
  switch (FDragMode) {
    case sdTrack: {
      const bool incremental = FOptions.Contains(nbIncrementalScroll) != Shift.Contains(vcl::ssShift);
      if (incremental && !FKnobPressed && FArrows[0] && FArrows[0]->Visible()) {
        const int32_t knobEnd = FKnobStart + FKnobPixels;
        if (g < FKnobStart || g >= knobEnd) {
          // The mode is cleared before ArrowPress moves the capture, so a WM_CAPTURECHANGED finds
          // no drag to release.
          FDragMode = sdNone;
          if (FKnob) FKnob->SetDownProp(false);
          ArrowPress(g < FKnobStart ? 0 : 1, Shift);
          return;
        }
      }
      double target;
      if (FOptions.Contains(nbReversed)) {
        // One pixel is one unit here, with the sign turned: 5 pixels forward lower the position by
        // 5.
        FRevAccum[0] += g - Along(FPressPoint);
        FPressPoint = P;
        const double travel = std::nearbyint(FRevAccum[0]);
        FRevAccum[0] -= travel;
        target = FPosition - travel;
      } else {
        target = ValueAt(g + FGrab);
      }
      SetPositionEx(target, spSmooth | spDrag);
      return;
    }
    case sdRelative: {
      double dx = 0, dy = 0;
      controls::ReadMouseRelocation(this, P.X, P.Y, dx, dy);
      const double main = FOrientation == trHorizontal ? dx : dy, cross = FOrientation == trHorizontal ? dy : dx;
      if (FLinked) {
        FLinked->FDragStart -= cross * FLinked->FMoveSpeed;
        FLinked->SetPositionEx(FLinked->FDragStart, spSmooth | spDrag);
      }
      // FDragStart gathers the movement unclamped while the setter limits the position, so a
      // pointer taken 30 units past an end must come back as far before the bar leaves it.
      FDragStart -= main * FMoveSpeed;
      if (FOptions.Contains(nbCanSelect) && !FLinked) {
        // The cross axis widens or narrows the selection around its middle.
        FCross += static_cast<float>(cross * FMoveSpeed);
        // With FDragStart 25, a start length of 10 and FCross 6 the length is 16 and the selection
        // runs from 17 to 33.
        const double length = std::max(FSelMin, FDragStartLen + FCross);
        SetSelection(FDragStart + length / 2, FDragStart - length / 2);
        return;
      }
      SetPositionEx(FDragStart - (FLinked ? 0 : FDragStartLen / 2), spSmooth | spDrag);
      return;
    }
    case sdNewSelection: SetSelection(ValueAt(g + FGrab), FDragStart); return;
    // The start stops FSelMin short of the anchor instead of crossing it: anchor 50, FSelMin 5 and
    // a pointer value of 48 give 45.
    case sdSelStart: SetSelection(FSelAnchor, std::min(ValueAt(g + FGrab), FSelAnchor - FSelMin)); return;
    case sdSelEnd: SetSelection(std::max(ValueAt(g + FGrab), FSelAnchor + FSelMin), FSelAnchor); return;
    default: return;
  }
}

// ---- releases

void TQuickScroller::MouseUp(vcl::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (!controls::MouseFromTouch()) ReleaseDrag(Shift);
  controls::TQuickBorderedControl::MouseUp(Button, Shift, X, Y);
}

// FDragMode is cleared before the capture is given up, because a WM_CAPTURECHANGED sent meanwhile
// would otherwise come back here. EndInteraction runs last, with the mode already sdNone, and is
// skipped when there was no drag.
void TQuickScroller::ReleaseDrag(TShiftState Shift) {
  const int32_t mode = FDragMode;
  FKnobPressed = false;
  if (mode != sdNone) {
    if (mode == sdRelative && FLinked) FLinked->EndInteraction();
    FDragMode = sdNone;
    if (FKnob) {
      FKnob->SetDownProp(false);
      if (IsTouch(Shift)) FKnob->SetHotState(false);
    }
    if (FOptions.Contains(nbUpdateOnChange)) Update();
  }
  controls::EndCapture(this);
  controls::EndMouseRelocation(this);
  if (mode != sdNone) EndInteraction();
}

// The mode goes first, as in ReleaseDrag: a capture change must not finish the drag at the dragged
// position.
void TQuickScroller::CancelDrag() {
  if (FDragMode == sdNone) return;
  const double pos = FCancelPos, len = FCancelLen;
  FDragMode = sdNone;
  FKnobPressed = false;
  if (FKnob) FKnob->SetDownProp(false);
  controls::EndCapture(this);
  controls::EndMouseRelocation(this);
  SetPositionLen(pos, len, spSmooth);
  // Without samples EndInteraction finds no velocity, so a cancelled drag doesn't coast away from
  // the restored position.
  FPrevSample = FLastSample = {};
  EndInteraction();
}

// ---- the parts' input

void TQuickScrollerHandle::MouseDown(vcl::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (controls::MouseFromTouch() && !Shift.Contains(vcl::ssTouch)) return;
  if (TQuickScroller* bar = Bar()) bar->KnobPress(ButtonIndex(Button), Shift, {Left() + X, Top() + Y});
}

void TQuickScrollerHandle::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  // Only touch arrives here during a drag: the mouse is the bar's from the press on.
  if (!Shift.Contains(vcl::ssTouch)) return controls::TQuickBtn::MouseMove(Shift, X, Y);
  if (TQuickScroller* bar = Bar()) bar->DragTo(Shift, {Left() + X, Top() + Y});
}

void TQuickScrollerHandle::MouseUp(vcl::TMouseButton, TShiftState Shift, int32_t, int32_t) {
  if (TQuickScroller* bar = Bar()) bar->ReleaseDrag(Shift);
}

void TQuickScrollerBtn::MouseDown(vcl::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TQuickScroller* bar = Bar();
  if (Button == vcl::mbLeft) {
    if (bar && bar->TabStop() && bar->CanFocus()) bar->SetFocus();
    return controls::TQuickBtn::MouseDown(Button, Shift, X, Y);
  }
  SetHot(false);
  if (bar) bar->Press(ButtonIndex(Button), Shift, -1, {Left() + X, Top() + Y});
}

void TQuickScrollerBtn::MouseUp(vcl::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TQuickScroller* bar = Bar();
  if (bar && bar->FDragMode != sdNone) {
    bar->ReleaseDrag(Shift);
    return;
  }
  if (Down() && bar) bar->EndInteraction();
  controls::TQuickBtn::MouseUp(Button, Shift, X, Y);
  if (bar) controls::EndCapture(bar);
}

// The state is compared before and after, because the base may leave it as it was; a real change
// starts or stops the repeat.
void TQuickScrollerBtn::SetDown(bool Flag) {
  const bool was = Down();
  controls::TQuickBtn::SetDown(Flag);
  if (was == Down()) return;
  if (TQuickScroller* bar = Bar()) {
    if (Flag)
      bar->StartArrowRepeat(Direction());
    else
      bar->StopArrowRepeat(Direction());
  }
}

// The arrow takes the capture, so the release reaches it although the pointer may be elsewhere. A
// hidden or absent arrow ignores the call.
void TQuickScroller::ArrowPress(int32_t Index, TShiftState Shift) {
  TQuickScrollerBtn* arrow = FArrows[Index & 1];
  if (!arrow || !arrow->Visible()) return;
  controls::BeginCapture(arrow);
  arrow->PressFromBar(Shift);
}

void TQuickScrollerBtn::PressFromBar(TShiftState Shift) {
  // The base handler gets a fixed point near the arrow's corner, since the pointer may lie far
  // away, and this class's focus step is skipped.
  controls::TQuickBtn::MouseDown(vcl::mbLeft, TShiftState(Shift).Include(vcl::ssLeft), 1, 1);
}

// ---- auto-repeat

void TQuickScroller::StartArrowRepeat(int32_t Direction) {
  // Set first, because RepeatStep does nothing with direction 0. One step comes at once, the next
  // after kFirstRepeat.
  FRepeatDir = Direction;
  RepeatStep();
  StartRepeat(kFirstRepeat, RepeatTick, this);
}

void TQuickScroller::StopArrowRepeat(int32_t Direction) {
  // Only the running direction can stop the timer, so a late release of one arrow doesn't halt the
  // other.
  if (Direction == 0 || Direction != FRepeatDir) return;
  StopRepeat(RepeatTick, this);
  FRepeatDir = 0;
}

void TQuickScroller::RepeatStep() {
  if (FRepeatDir == 0) return;
  const double step = FRepeatDir * std::fabs(FLineSize);
  SetPositionEx(FPosition + (FOptions.Contains(nbReversed) ? -step : step), spSmooth);
}

// ---- the wheel

bool TQuickScroller::DoMouseWheel(TShiftState, int32_t WheelDelta, vcl::TPoint) {
  WheelBy(WheelDelta);
  return true;
}

void TQuickScroller::WheelBy(int32_t Delta) {
  if (Delta == 0) return;
  double n;
  // One line per message, whatever its delta, for paged bars, a negative line size or a line of at
  // least a sixteenth of FMax: with FMax 100 a size of 10 is enough, as 6.25 <= 10.
  if (FOptions.Contains(nbPages) || FMax / 16 <= FLineSize || FLineSize < 0) {
    n = Delta > 0 ? 1 : -1;
  } else {
    os::UINT lines = 3;
    if (!os::SystemParametersInfo(os::SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) lines = 3;
    // A delta of 120 is one notch: with 3 lines it gives 3, and a fine wheel's 40 gives 1. The cap
    // limits the huge value Windows uses for whole screens.
    n = static_cast<double>(Delta) * std::min<os::UINT>(lines, 1000) / 120;
  }
  SetPositionEx(FPosition - std::fabs(FLineSize) * n, spSmooth);
  if (TQuickScrollerBtn* arrow = FArrows[n > 0 ? 0 : 1]) arrow->StartFX(true, true);
  EndInteraction();
}

// ---- keys

void TQuickScroller::KeyTarget(uint16_t Key, double& Target, bool& Handled) const {
  Handled = true;
  const double line = std::fabs(FLineSize);
  switch (Key) {
    case os::VK_PRIOR: Target = FPosition - FPageSize; return;
    case os::VK_NEXT: Target = FPosition + FPageSize; return;
    case os::VK_HOME: Target = FMin; return;
    case os::VK_END: Target = FMax; return;
    case os::VK_LEFT: Target = FPosition - line; return;
    case os::VK_RIGHT: Target = FPosition + line; return;
    case os::VK_INSERT: Target = (FMin + FMax) / 2; return;
    default: Handled = false;
  }
}

void TQuickScroller::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (Key == os::VK_ESCAPE && FDragMode != sdNone) {
    CancelDrag();
    Key = 0;
    return;
  }
  double target = 0;
  bool handled = false;
  KeyTarget(Key, target, handled);
  if (!handled) return controls::TQuickBorderedControl::KeyDown(Key, Shift);
  SetPositionEx(target, spSmooth);
  // Auto-repeat can call KeyDown many times; the flag lets KeyUp, or the loss of focus, end the
  // interaction once.
  FKeyScroll = true;
  Key = 0;
}

void TQuickScroller::KeyUp(uint16_t& Key, TShiftState Shift) {
  double target = 0;
  bool handled = false;
  KeyTarget(Key, target, handled);
  if (!handled || !FKeyScroll) return controls::TQuickBorderedControl::KeyUp(Key, Shift);
  FKeyScroll = false;
  Key = 0;
  EndInteraction();
}

// ---- touch

void TQuickScroller::TouchContact(uint32_t Event, vcl::TPoint P) {
  TShiftState shift = vcl::KeyboardShiftState();
  shift.Include(vcl::ssTouch);
  if (Event & os::TOUCHEVENTF_DOWN) {
    MouseDown(vcl::mbLeft, TShiftState(shift).Include(vcl::ssLeft), P.X, P.Y);
  } else if (Event & os::TOUCHEVENTF_UP) {
    ReleaseDrag(shift);
  } else if (Event & os::TOUCHEVENTF_MOVE) {
    DragTo(TShiftState(shift).Include(vcl::ssLeft), P);
  }
}

void TQuickScroller::DoTouch() {
  controls::TQuickBorderedControl::DoTouch();
  const TTouchRecord* t = TouchEngine ? TouchEngine->CurrentTouch(0) : nullptr;
  if (!t || !t->IsOwner()) return;
  const uint32_t events = os::TOUCHEVENTF_DOWN | os::TOUCHEVENTF_UP | os::TOUCHEVENTF_MOVE;
  TouchContact(t->Flags & events, {scroller::Nearest(t->X), scroller::Nearest(t->Y)});
}

// ---- messages

void TQuickScroller::Dispatch(vcl::TMessage& Message) {
  switch (Message.Msg) {
    // Keeps a dialog from using the arrow keys to move the focus.
    case os::WM_GETDLGCODE: Message.Result = os::DLGC_WANTARROWS; return;
    case os::WM_XBUTTONDOWN:
    case os::WM_XBUTTONDBLCLK: {
      const int32_t button = (Message.WParam >> 16) == os::XBUTTON1 ? 3 : 4;
      // The 16-bit casts keep the sign, as client coordinates can be negative: 0xFFFE is -2.
      const vcl::TPoint p{static_cast<int16_t>(Message.LParam & 0xFFFF), static_cast<int16_t>(Message.LParam >> 16)};
      Press(button, vcl::MouseShiftState(Message.WParam & 0xFFFF), -1, p);
      Message.Result = 1;
      return;
    }
    case os::WM_XBUTTONUP:
      for (TQuickScrollerBtn* arrow : FArrows)
        if (arrow && arrow->Down()) {
          EndInteraction();
          arrow->SetDownProp(false);
          controls::EndCapture(arrow);
        }
      Message.Result = 1;
      return;
    case os::WM_CAPTURECHANGED:
      // LParam is the window gaining the capture; when that is the bar's own handle, the drag goes
      // on.
      controls::TQuickBorderedControl::Dispatch(Message);
      // Another window took the mouse: the drag ends where it is.
      if (FDragMode != sdNone && static_cast<os::HWND>(Message.LParam) != Handle()) ReleaseDrag({});
      return;
    case os::WM_KILLFOCUS:
      controls::TQuickBorderedControl::Dispatch(Message);
      // The key's release will go to another window, so the interaction ends here instead of in
      // KeyUp.
      if (FKeyScroll) {
        FKeyScroll = false;
        EndInteraction();
      }
      if (TabStop()) Invalidate();
      return;
    case os::WM_SETFOCUS:
      controls::TQuickBorderedControl::Dispatch(Message);
      if (TabStop()) Invalidate();
      return;
    case vcl::CM_MOUSEENTER:
    case vcl::CM_MOUSELEAVE:
      if (FKnob) FKnob->SetHotState(Message.Msg == vcl::CM_MOUSEENTER);
      return controls::TQuickBorderedControl::Dispatch(Message);
    case vcl::CM_COLORCHANGED:
      controls::TQuickBorderedControl::Dispatch(Message);
      UpdateColors();
      StyleParts();
      return;
    case vcl::CM_ENABLEDCHANGED:
      controls::TQuickBorderedControl::Dispatch(Message);
      Layout();
      return;
    default: return controls::TQuickBorderedControl::Dispatch(Message);
  }
}

}  // namespace windows
