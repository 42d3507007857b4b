// Knob interaction: drags with detents and a fine mode, the wheel, auto-repeat, touch,
// gestures, the smoothed display position and the highlight.
#include "controls/CommonQuickControls/Wheel.h"

#include <algorithm>
#include <cmath>

#include "os/Display.h"
#include "os/Input.h"
#include "os/Messages.h"
#include "os/Window.h"
#include "vcl/Forms.h"
#include "windows/QuickDispMetrics.h"
#include "windows/QuickTimers.h"
#include "windows/TouchTools.h"

namespace controls {

const vcl::TEnumInfo WheelOptionInfo{"TWheelOption",
                                     {"wwAutoSize",
                                      "wwCentered",
                                      "wwRight",
                                      "wwEndless",
                                      "wwPause",
                                      "wwRulerPauses",
                                      "wwRulerPauses_Small",
                                      "wwShowDisabled",
                                      "wwNoMouseRelocation",
                                      "wwSmoothing",
                                      "wwTweakSmoothing",
                                      "wwBorder",
                                      "wwNoPress",
                                      "wwIncMode",
                                      "wwSliderIncMode",
                                      "wwNeedRelease",
                                      "wwDelayedChange",
                                      "wwNoVisSmoothing",
                                      "wwInvalidateHandle",
                                      "wwKnobBeforeMask",
                                      "wwFixedMoveSpeed",
                                      "wwFlipOrientation",
                                      "wwNoRightClick",
                                      "wwBigLine",
                                      "wwShadow"}};
const vcl::TEnumInfo FXWhenInfo{"TFXWhen", {"FX_OnPress", "FX_OnOver", "FX_OnDemand"}};
const vcl::TEnumInfo FXBlinkInfo{"TFXBlink", {"FX_NoBlink", "FX_BlinkOnPress", "FX_BlinkOnOver"}};
const vcl::TEnumInfo TrackBarOrientationInfo{"TTrackBarOrientation", {"trHorizontal", "trVertical"}};

namespace {

using vcl::TShiftState;

// On the 0..1 display scale. SmoothStep covers a fraction of the remaining way per tick and would
// close in without arriving, so within this distance it stores the exact target instead.
constexpr double kSmoothSnap = 0.0005;
// The blink thresholds lie further from the ends than the rest thresholds. HighlightStep can
// therefore turn a blinking highlight round before it would come to rest and its animation be
// removed.
constexpr float kBlinkOn = 0.984375f, kRestOn = 0.99951171875f;
constexpr float kBlinkOff = 0.015625f, kRestOff = 0.00048828125f;
// The cursor stops at the screen edge, so the wrap has to happen some pixels before it, while the
// pointer can still travel outwards.
constexpr int32_t kWrapInset = 32;
constexpr int32_t kDelayedChangeMs = 60;

// One drag at a time for the whole process: the cursor is hidden and wraps at the edges of
// its monitor so that a long drag never runs into the screen edge.
struct TRelocation {
  bool Running = false;
  bool Mouse = true;
  // Screen coordinates. Last is the point the next travel is measured from, and End is where the
  // cursor goes when the drag is over.
  vcl::TPoint Press, Last, End;
  TShiftState Shift;
  int32_t Multiplier = 1;
  vcl::TRect Wrap;
  // Compared by address to tell whose drag is running; EndRelocation clears it so that no later
  // comparison matches.
  const vcl::TControl* Owner = nullptr;
};
TRelocation Relocation;

// Returns false and leaves the running drag untouched if there is one. Otherwise the whole record
// is reset, so End falls back to the press point.
bool StartRelocation(const vcl::TControl* Control, int32_t X, int32_t Y, TShiftState Shift) {
  if (Relocation.Running) return false;
  Relocation = {};
  Relocation.Running = true;
  Relocation.Owner = Control;
  Relocation.Press = Relocation.Last = Relocation.End = Control->ClientToScreen({X, Y});
  Relocation.Shift = Shift;
  // A finger or pen reports where it is and cannot be moved by the program, so its drags neither
  // wrap nor put the cursor back. As its travel ends at the screen edge, it counts threefold.
  Relocation.Mouse = !Shift.Contains(vcl::ssTouch) && !Shift.Contains(vcl::ssPen);
  Relocation.Multiplier = Relocation.Mouse ? 1 : 3;
  os::MONITORINFO info{};
  info.cbSize = sizeof info;
  // Stands in when the monitor can't be queried. The limits leave room for the inset below without
  // overflow.
  os::RECT area{-2147483647, -2147483647, 2147483647, 2147483647};
  if (os::GetMonitorInfo(os::MonitorFromPoint({Relocation.Press.X, Relocation.Press.Y}, 2), &info))
    area = info.rcMonitor;
  os::RECT clip{};
  // A cursor confined to a clip rectangle couldn't reach the monitor's edges, so the wrap area is
  // cut down to what both allow.
  if (os::GetClipCursor(&clip)) {
    area.left = std::max(area.left, clip.left), area.top = std::max(area.top, clip.top);
    area.right = std::min(area.right, clip.right), area.bottom = std::min(area.bottom, clip.bottom);
  }
  Relocation.Wrap = {area.left + kWrapInset, area.top + kWrapInset, area.right - kWrapInset, area.bottom - kWrapInset};
  // ShowCursor keeps a counter, so this call needs exactly one matching call in EndRelocation. The
  // Running checks in both functions keep the pair balanced.
  os::ShowCursor(0);
  return true;
}

// The travel since the last read, positive leftwards and upwards.
void ReadRelocation(const vcl::TControl* Control, int32_t X, int32_t Y, double& DX, double& DY) {
  DX = DY = 0;
  if (!Relocation.Running) return;
  vcl::TPoint p = Control->ClientToScreen({X, Y});
  // Measured before the wrap below, so the full movement counts. From Last.X = 500 to 490 gives DX
  // = 10, and the multiplier is applied afterwards.
  DX = static_cast<double>(Relocation.Last.X) - p.X, DY = static_cast<double>(Relocation.Last.Y) - p.Y;
  DX *= Relocation.Multiplier, DY *= Relocation.Multiplier;
  if (Relocation.Mouse && !Relocation.Wrap.IsEmpty()) {
    // A point past one edge comes back inside the opposite one with its overshoot kept. With Left
    // = 32 and Right = 1888, an X of 30 becomes 1886.
    const vcl::TRect& w = Relocation.Wrap;
    const vcl::TPoint before = p;
    if (p.X < w.Left)
      p.X = w.Right + p.X - w.Left;
    else if (p.X > w.Right)
      p.X = p.X + w.Left - w.Right;
    if (p.Y < w.Top)
      p.Y = w.Bottom + p.Y - w.Top;
    else if (p.Y > w.Bottom)
      p.Y = p.Y + w.Top - w.Bottom;
    if (p.X != before.X || p.Y != before.Y) os::SetCursorPos(p.X, p.Y);
  }
  // Stores the wrapped point, not the one that was read. Otherwise the next read would take the
  // cursor's jump for a movement across the whole screen.
  Relocation.Last = p;
}

void EndRelocation() {
  if (!Relocation.Running) return;
  Relocation.Running = false;
  if (Relocation.Mouse) os::SetCursorPos(Relocation.End.X, Relocation.End.Y);
  os::ShowCursor(1);
  Relocation.Owner = nullptr;
}

// The same constants go to AddAnimation and RemoveAnimation, so a removal names the very step that
// was added for this object.
constexpr auto SmoothStepOf = windows::AnimStepOf<TCustomWheel, &TCustomWheel::SmoothStep>;
constexpr auto HighlightStepOf = windows::AnimStepOf<TCustomWheel, &TCustomWheel::HighlightStep>;

// Starts from the plain interval on each tick and lets RepeatStep shorten it for the present
// depth. Carrying the last interval over would make the speed build up. The timer is fetched again
// after the step, as that may have run an OnChange handler.
void RepeatTick(void* Object) {
  auto* wheel = static_cast<TCustomWheel*>(Object);
  int32_t interval = wheel->RepeatDelay(0);
  wheel->RepeatStep(interval);
  if (windows::RepeatTimer()) windows::RepeatTimer()->SetInterval(std::max(interval, 1));
}

int32_t Sign(int64_t V) { return V > 0 ? 1 : V < 0 ? -1 : 0; }

}  // namespace

bool StartMouseRelocation(const vcl::TControl* Control, int32_t X, int32_t Y, vcl::TShiftState Shift) {
  return StartRelocation(Control, X, Y, Shift);
}

// A control that doesn't own the running drag reads zero travel and leaves Last alone, so it can't
// swallow movement meant for the owner.
void ReadMouseRelocation(const vcl::TControl* Control, int32_t X, int32_t Y, double& DX, double& DY) {
  if (Relocation.Owner != Control) {
    DX = DY = 0;
    return;
  }
  ReadRelocation(Control, X, Y, DX, DY);
}

void EndMouseRelocation(const vcl::TControl* Control) {
  if (Relocation.Owner == Control) EndRelocation();
}

// ---- TCustomWheel

const vcl::TClassInfo& TCustomWheel::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TCustomWheel>("TCustomWheel", &TCustomSelector::StaticClass()).Done();
  return info;
}

TCustomWheel::TCustomWheel(vcl::TComponent* AOwner) : TCustomSelector(AOwner) {
  SetBounds(Left(), Top(), 29, 29);
  FMax = 65536;
  // While this constructor runs, the virtual call reaches no override of a derived class. It ends
  // in the SetBound below, which also computes the display factor for the starting range.
  SetBound(1, 65536);
  SetParentColor(true);
  SetQuickFlags(QuickFlags() | qfBuffered);
  Touch()->InteractiveGestures = {vcl::igZoom, vcl::igRotate, vcl::igTwoFingerTap};
  Touch()->InteractiveGestureOptions = {vcl::igoParentPassthrough};
  Touch()->TabletOptions = {vcl::toPressAndHold};
  Touch()->ParentTabletOptions = false;
  UpdateFineMask();
}

// A gesture still running is ended first, so that its release is reported and its capture given
// up. Then the cursor comes back, and the repeat, the timer and the animations go, since they hold
// a plain pointer to this object.
TCustomWheel::~TCustomWheel() {
  Destroying();
  if (FGestureState > gsIdle) ButtonUp({}, false);
  if (Relocation.Owner == this) EndRelocation();
  windows::StopRepeat(RepeatTick, this);
  delete FDelayTimer;
  FDelayTimer = nullptr;
  windows::RemoveAllAnimations(this);
}

void TCustomWheel::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  TCustomSelector::Notification(AComponent, Operation);
  // Counterpart of the FreeNotification in SetLinkedWheel: without it the link would point to a
  // destroyed wheel.
  if (Operation == vcl::opRemove && AComponent == FLinkedWheel) FLinkedWheel = nullptr;
}

int32_t TCustomWheel::Saved(int64_t V) const {
  // Saturates instead of wrapping round, so a step beyond the 32-bit range ends at its limit and
  // keeps its direction.
  return static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX));
}

bool TCustomWheel::ShowingOnScreen() const {
  vcl::TWinControl* parent = Parent();
  // The parent's window is what gets asked about visibility. SyncDisplay uses the answer to skip
  // animating a knob that can't be seen.
  return !Reading() && parent && Visible() && parent->HandleAllocated() && os::IsWindowVisible(parent->Handle());
}

void TCustomWheel::UpdateDisplayFactor() {
  // An endless wheel counts one more step, the one from Max back to Min. For 0..99 a bounded wheel
  // shows 99 at 1.0, while an endless one shows it at 0.99 and leaves 1.0 to coincide with 0. An
  // empty range gives a factor of 0, which puts the display at 0 without a division by zero.
  const double span = static_cast<double>(FMax) + (FOptions.Contains(wwEndless) ? 1 : 0) - FMin;
  FDisplayFactor = span > 0 ? static_cast<float>(1 / span) : 0.0f;
}

void TCustomWheel::UpdateFineMask() {
  // Fine mode comes from Ctrl or from the button opposite to the dragging one. It must be rebuilt
  // when FMouseButton changes, and after a jump in ButtonDown has emptied it.
  FFineMask = {vcl::ssCtrl, FMouseButton == vcl::mbLeft ? vcl::ssRight : vcl::ssLeft};
}

bool TCustomWheel::FineMode(TShiftState Shift) const { return !(Shift * FFineMask).Empty(); }

double TCustomWheel::TargetPos() const { return (static_cast<double>(FValue) - FMin) * FDisplayFactor; }

// The binary search needs the ascending order that SetPauses establishes.
bool TCustomWheel::ValueIsPause(int32_t V) const { return std::binary_search(FPauses.begin(), FPauses.end(), V); }

// ---- properties

void TCustomWheel::SetOptions(TWheelOptions Value) {
  if (Value == FOptions) return;
  // Compared before FOptions is overwritten, since afterwards the change couldn't be seen.
  const bool pauseChanged = Value.Contains(wwPause) != FOptions.Contains(wwPause);
  FOptions = Value;
  if (pauseChanged) {
    // Switching wwPause on makes the default value the one pause. Switching it off removes the
    // list just when it holds exactly that value, so a list set by other means survives.
    if (FOptions.Contains(wwPause)) {
      SetDefaultValue(FDefaultValue);
    } else if (HasDefault() && FPauses == std::vector<int32_t>{FDefaultValue}) {
      SetPauses({});
    }
  }
  // wwEndless may have changed, and with it the divisor of the display position.
  UpdateDisplayFactor();
  if (!Reading()) SyncDisplay();
  Invalidate();
}

void TCustomWheel::SetDefaultValue(int32_t V) {
  TCustomSelector::SetDefaultValue(V);
  // Replaces the whole list of pauses, not just the former default.
  if (FOptions.Contains(wwPause) && HasDefault()) SetPauses({V});
}

void TCustomWheel::SetBound(int32_t Index, int32_t V) {
  TCustomSelector::SetBound(Index, V);
  UpdateDisplayFactor();
  // While properties are being read, Min, Max and the value may arrive in an order that is briefly
  // inconsistent. Clamping now could spoil the value, so Loaded does it once everything is in.
  if (Reading()) return;
  // The upper limit is raised to FMin if need be, because std::clamp is undefined when its limits
  // are crossed. The corrected value is stored here without an OnChange.
  const int32_t v = std::clamp(FValue, FMin, std::max(FMin, FMax));
  if (v != FValue) FValue = v;
  SyncDisplay();
  Invalidate();
}

void TCustomWheel::SetLinkedWheel(TCustomWheel* Value) {
  // A wheel can't be linked to itself, or the sideways part of a drag would move it a second time.
  if (Value == this) Value = nullptr;
  if (FLinkedWheel) FLinkedWheel->RemoveFreeNotification(this);
  FLinkedWheel = Value;
  if (Value) Value->FreeNotification(this);
}

void TCustomWheel::SetHotSideX(int32_t Value) {
  FHotSideX = Value;
  UpdateHotRect();
}

void TCustomWheel::SetHotSideY(int32_t Value) {
  FHotSideY = Value;
  UpdateHotRect();
}

// The lower limit matters most: MoveBy divides by this number.
void TCustomWheel::SetSlowMotionDiv(int32_t Value) { FSlowMotionDiv = std::clamp(Value, 1, 256); }

void TCustomWheel::SetMouseButton(vcl::TMouseButton Value) {
  FMouseButton = Value;
  UpdateFineMask();
}

void TCustomWheel::UpdateHotRect() {
  // The margins are added to the rectangle the inherited call sets up. Added to the widened one,
  // they would grow with each update.
  TQuickGraphicControl::UpdateHotRect();
  const TRect r = HotRect();
  SetHotRect({r.Left - FHotSideX, r.Top - FHotSideY, r.Right + FHotSideX, r.Bottom + FHotSideY});
}

void TCustomWheel::ChangeScale(int32_t M, int32_t D) {
  // The margins are scaled before the inherited call, and the hot rectangle is rebuilt afterwards
  // from the new size and the new margins.
  if (M != D && D != 0) {
    FHotSideX = vcl::MulDiv(FHotSideX, M, D);
    FHotSideY = vcl::MulDiv(FHotSideY, M, D);
  }
  TCustomSelector::ChangeScale(M, D);
  UpdateHotRect();
}

void TCustomWheel::Loaded() {
  TCustomSelector::Loaded();
  UpdateDisplayFactor();
  // A range of 33 steps or more turns smoothing on even if it wasn't set: 0..32 stays as it is,
  // 0..33 gets it. The subtraction is done in 64 bits because the two limits can lie further apart
  // than an int32_t holds.
  if (int64_t{FMax} - FMin >= 33) FOptions.Include(wwSmoothing);
  if (FOptions.Contains(wwPause) && HasDefault()) FPauses = {FDefaultValue};
  // Brings the loaded value into the range, silently and without a glide, now that both bounds are
  // known.
  SetWrapped(FValue, false, false);
  SyncDisplay();
}

void TCustomWheel::SetPauses(const std::vector<int32_t>& Values) {
  // The list is kept ascending and free of duplicates. The searches rely on the order, and a value
  // listed twice would make MoveBy hold for two pause widths at the same spot.
  FPauses = Values;
  std::sort(FPauses.begin(), FPauses.end());
  FPauses.erase(std::unique(FPauses.begin(), FPauses.end()), FPauses.end());
  Invalidate();
}

// ---- values and the display position

void TCustomWheel::SetValueEx(int32_t V, bool Notify) {
  const int32_t v = std::clamp(V, FMin, std::max(FMin, FMax));
  // An unchanged value raises no OnChange, but the display is still synchronised, since the range
  // may have changed or a glide may be under way.
  if (v == FValue) return SyncDisplay();
  FValue = v;
  // Done before the event, so a handler finds the display already at the new value or on its way
  // there.
  SyncDisplay();
  if (Notify && OnChange) OnChange(this);
}

void TCustomWheel::SetWrapped(int32_t V, bool Notify, bool Smooth) {
  int64_t v = V;
  const int64_t span = int64_t{FMax} - FMin + 1;
  // The remainder is taken twice because % keeps the sign in C++. For 0..99, −1 gives (−1 + 100) %
  // 100 = 99, and 100 gives 0. Without wwEndless the value is clamped in SetValueEx.
  if (FOptions.Contains(wwEndless) && span > 0) v = FMin + ((v - FMin) % span + span) % span;
  const bool smoothing = FOptions.Contains(wwSmoothing);
  // SyncDisplay looks at the option itself, so it is taken out for the length of this call and
  // then restored. An OnChange handler called in between sees it switched off.
  if (!Smooth) FOptions.Exclude(wwSmoothing);
  SetValueEx(Saved(v), Notify);
  if (smoothing) FOptions.Include(wwSmoothing);
}

void TCustomWheel::SyncDisplay() {
  const double target = TargetPos();
  // The exact comparison works because SmoothStep and FinishSmoothing end by storing the target
  // itself, not a value close to it.
  if (FDisplayPos == target) return;
  // If the animation can't be added, control falls through and the display jumps, so the knob
  // doesn't stay behind.
  if (FOptions.Contains(wwSmoothing) && windows::SmoothingFactor > 0 && ShowingOnScreen() &&
      windows::AddAnimation(false, SmoothStepOf, this))
    return;
  // A glide left over from an earlier change must not go on after the jump.
  windows::RemoveAnimation(SmoothStepOf, this);
  SetDisplayPos(target);
}

bool TCustomWheel::SmoothStep() {
  const double target = TargetPos();
  const double alpha = windows::SmoothingFactor <= 0 ? 1.0 : windows::SmoothingCoef;
  const bool endless = FOptions.Contains(wwEndless);
  double p = FDisplayPos;
  // Runs one round per elapsed tick, so the glide takes the same time when steps come late. There
  // is at least one round, or a call without an elapsed tick would make no progress.
  for (int32_t n = std::max(windows::AnimElapsedTicks(), 1); n > 0; --n) {
    double d = target - p;
    // Takes the shorter way round. From 0.95 to 0.05 the difference is −0.9; less its rounded
    // value of −1 it becomes +0.1, so the knob moves on through the seam.
    if (endless) d -= std::nearbyint(d);
    if (std::fabs(d) < kSmoothSnap) {
      windows::RemoveAnimation(SmoothStepOf, this);
      SetDisplayPos(target);
      return false;
    }
    p += d * alpha;
    p = endless ? p - std::floor(p) : std::clamp(p, 0.0, 1.0);
  }
  SetDisplayPos(p);
  return true;
}

void TCustomWheel::FinishSmoothing() {
  windows::RemoveAnimation(SmoothStepOf, this);
  SetDisplayPos(TargetPos());
}

void TCustomWheel::SetDisplayPos(double Position) {
  FDisplayPos = Position;
  RepaintKnob();
}

// Zero here keeps ButtonDown and ButtonUp from repainting for pause marks; a derived class that
// returns a positive state gets those repaints.
int32_t TCustomWheel::PauseMarkState() { return 0; }

void TCustomWheel::RepaintKnob() { Invalidate(); }

// ---- dragging

void TCustomWheel::BeginDrag() {
  TWheelDrag& d = RunningDrag();
  d.ValueAtPress = FValue;
  // Position is the value in drag units plus one pause width for each pause at or below it, the
  // scale on which MoveBy adds travel. Without pauses it is the value's own units.
  d.Position = DragUnits(FValue);
  d.AtPause = false;
  if (d.NoPauses) return;
  const double at = DragUnits(FValue);
  for (int32_t p : FPauses) {
    if (at < DragUnits(p)) break;
    d.Position += PauseWidth();
    // Standing on a pause, Position is now at the pause's upper end. AtPause lets the first move
    // decide which end to leave from.
    if (at == DragUnits(p)) d.AtPause = true;
  }
}

// A press joins the drag that runs already (a two-finger gesture's, or the one a linked
// wheel's press began here), else it makes one.
TWheelDrag& TCustomWheel::RunningDrag() { return FDrag ? *FDrag : FDrag.emplace(); }

// The drag ends: its record goes, and the linked wheel's unless that one is in a gesture of
// its own.
void TCustomWheel::DropDrag() {
  FDrag.reset();
  if (FLinkedWheel && FLinkedWheel->FGestureState == gsIdle && !FLinkedWheel->FPressed) FLinkedWheel->FDrag.reset();
}

void TCustomWheel::MoveBy(TShiftState Shift, double Delta) {
  if (Delta == 0) return;
  // A wheel can be moved without a BeginDrag before it; the drag then starts from the present
  // value.
  if (!FDrag) BeginDrag();
  TWheelDrag& d = *FDrag;
  // MoveBy divides by FSlowMotionDiv × 16 further down, so a normal move keeps finer units than it
  // needs and fine mode simply skips the factor. With a speed of 16 and a divisor of 8, a Delta of
  // 1 adds 128 units, which is one step, or 16 units in fine mode, which is an eighth.
  const double b = Delta * FMoveSpeed * (FineMode(Shift) ? 1 : FSlowMotionDiv);
  const double pause = PauseWidth();
  d.Position += b;
  if (FOptions.Contains(wwEndless)) {
    // One full turn in drag units, including the room taken by the pauses. Wrapping by it keeps
    // Position bounded however long the drag lasts, and floor makes it work for negative positions
    // too.
    double t = (static_cast<double>(FMax) - FMin + 1) * FSlowMotionDiv * 16;
    if (!d.NoPauses) t += static_cast<double>(FPauses.size()) * pause;
    if (t > 0) d.Position -= std::floor(d.Position / t) * t;
  }
  // A drag that starts on a pause leaves it at once either way: upwards from its upper end,
  // downwards from its lower end after this subtraction. A pause holds just when the drag runs
  // into it.
  if (d.AtPause) {
    if (b < 0) d.Position -= pause;
    d.AtPause = false;
  }
  double c = d.Position;
  if (!d.NoPauses) {
    // Turns Position back into a value by taking off the width of each pause already passed. With
    // a pause at 320 and a width of 100, positions from 320 up to 420 stay at 320, and 430 gives
    // 330.
    for (int32_t p : FPauses) {
      const double at = DragUnits(p);
      if (c < at + pause) {
        if (c >= at) c = at;
        break;
      }
      c -= pause;
    }
  }
  const double v = static_cast<double>(FMin) + std::nearbyint(c / (static_cast<double>(FSlowMotionDiv) * 16));
  const bool smooth = Shift.Contains(vcl::ssTouch) || FOptions.Contains(wwTweakSmoothing);
  // The clamp comes before the cast, as converting a double outside the int64_t range is
  // undefined. A mouse drag shows its value directly unless wwTweakSmoothing is set, while touch
  // glides.
  SetWrapped(Saved(static_cast<int64_t>(std::clamp(v, -9.0e18, 9.0e18))), true, smooth);
  if (FOptions.Contains(wwDelayedChange)) {
    if (!FDelayTimer) {
      FDelayTimer = new windows::TQuickTimer(nullptr);
      FDelayTimer->OnTimer = vcl::TNotifyEvent(this, &TCustomWheel::DelayedRelease);
    }
    // Restarted by each move, so the release is reported once the movement has rested for the
    // delay, and not in the middle of it.
    FDelayTimer->SetEnabled(false);
    FDelayTimer->SetInterval(kDelayedChangeMs);
    FDelayTimer->SetEnabled(true);
  }
}

void TCustomWheel::DelayedRelease(vcl::TObject*) {
  // Switched off first, which makes the repeating timer fire once per pause in the movement.
  FDelayTimer->SetEnabled(false);
  Release();
}

void TCustomWheel::Release() {
  if (OnRelease) OnRelease(this);
}

bool TCustomWheel::RelocationRunning() const { return Relocation.Running; }
// Has to come after the start of the drag, since StartRelocation resets the end to the press
// point.
void TCustomWheel::SetRelocationEnd(vcl::TPoint Screen) { Relocation.End = Screen; }

// ---- auto-repeat

int32_t TCustomWheel::RepeatDelay(int32_t Index) {
  // Small ranges wait longer before the second step and repeat more slowly, so single values can
  // be hit. Larger ones use the same interval throughout.
  if (int64_t{FMax} - FMin < 33) return Index == 1 ? 240 : 60;
  return 30;
}

void TCustomWheel::RepeatStep(int32_t& Interval) {
  const int32_t h = FHotSide;
  if (h == 0) return;
  // The deeper the pointer, the shorter the interval. Below 6 ms the timer could not keep up,
  // so the interval and this step are doubled together: the speed follows the depth alone (at
  // most a step a millisecond) and does not build up from tick to tick.
  int32_t multiplier = 1;
  if (std::abs(h) > 1) {
    const double tf = std::max(MetricsOf(this)->TrueFactor, 0.01f);
    // The interval halves with each 32 scaled units of depth. At a factor of 1, a depth of 33
    // turns 30 ms into 15, and a depth of 129 gives 2, which the loop below raises to 8 with a
    // multiplier of 4. The minimum of 1 matters, because doubling 0 would not end that loop.
    Interval = std::max(1, static_cast<int32_t>(std::nearbyint(Interval * std::exp2((1.0 - std::abs(h)) / (32 * tf)))));
    while (Interval < 6) {
      Interval *= 2;
      multiplier *= 2;
    }
  }
  int64_t step = Sign(h) * std::max<int64_t>(1, (int64_t{multiplier} * FMoveSpeed) / 16);
  int64_t target = int64_t{FValue} + step;
  // A repeat that would cross the value held at the press stops on it: from 10 with a step of 5
  // and a press value of 12 it lands on 12. The next step then moves on freely.
  if (ValueAtPress() != NoValueAtPress) {
    const int64_t vp = ValueAtPress();
    if ((FValue < vp && target > vp) || (FValue > vp && target < vp)) target = vp;
  }
  const bool tweak = FOptions.Contains(wwTweakSmoothing);
  SetWrapped(Saved(target), true, tweak);
  if (!tweak) FinishSmoothing();
}

void TCustomWheel::StartRepeat() {
  int32_t interval = RepeatDelay(1);
  RepeatStep(interval);
  // The first step has already run and may have called a handler that ended the press, so the
  // state is checked before the timer starts.
  if (FGestureState > gsDrag) windows::StartRepeat(std::max(interval, 1), RepeatTick, this);
}

int32_t TCustomWheel::HotSideAt(int32_t A) {
  // Moving the pointer during a press on a hot side gives up the stop at the press value that
  // RepeatStep keeps.
  if (FDrag) FDrag->ValueAtPress = NoValueAtPress;
  if (!FOptions.Contains(wwIncMode) || !VerticalAxis()) return 0;
  const windows::TDispMetrics* m = MetricsOf(this);
  const int32_t top = HotRect().Top, bottom = HotRect().Bottom;
  const int32_t four = static_cast<int32_t>(std::nearbyint(4 * m->Factor));
  // The zone is where a side counts as hot, and the margin is the depth at which a new press
  // begins to act. For a height of 96 at a factor of 1 they are 32 and 12: the top row gives 12,
  // while row 20 gives 0 when idle but 1 during a running repeat, which so goes on at its slowest.
  const int32_t zone = std::max((bottom - top) / 3, four), margin = std::max((bottom - top) / 8, four);
  const bool running = FGestureState >= gsHotSide;
  if (A < top + zone)
    return std::max(static_cast<int32_t>(std::nearbyint(static_cast<double>(top + margin - A) * m->InvFactor)),
                    running ? 1 : 0);
  if (A > bottom - zone - 1)
    return std::min(static_cast<int32_t>(std::nearbyint(static_cast<double>(bottom - margin - A - 1) * m->InvFactor)),
                    running ? -1 : 0);
  return 0;
}

void TCustomWheel::UpdateHotCursor() {
  if (FHotSide != 0) {
    // Saved once on entering a hot side. Going straight from one side to the other must not save
    // the arrow cursor as the original.
    if (!FCursorSaved) FSavedCursor = Cursor(), FCursorSaved = true;
    const bool vertical = VerticalAxis();
    SetCursor(FHotSide < 0 ? (vertical ? crHotSideDown : crHotSideLeft) : (vertical ? crHotSideUp : crHotSideRight));
  } else if (FCursorSaved) {
    FCursorSaved = false;
    SetCursor(FSavedCursor);
  }
}

// ---- the wheel

void TCustomWheel::WheelStep(int32_t Delta) {
  if (Delta == 0) return;
  // A turn too small for a full step still moves by one. The magnitude is taken in 64 bits, so the
  // smallest int32_t has one as well.
  const int64_t step = Sign(Delta) * std::max<int64_t>(1, (std::abs(int64_t{Delta}) * FMoveSpeed) / 16);
  int64_t target = int64_t{FValue} + step;
  if (step > 0) {
    // Stops at the nearest pause strictly beyond the value: from 10 with a step of 5 and a pause
    // at 12 it goes to 12, and the next turn goes on to 17. Searching past the present value is
    // what lets the wheel leave a pause.
    auto it = std::upper_bound(FPauses.begin(), FPauses.end(), FValue);
    if (it != FPauses.end() && *it < target) target = *it;
  } else {
    auto it = std::lower_bound(FPauses.begin(), FPauses.end(), FValue);
    if (it != FPauses.begin() && *(it - 1) > target) target = *(it - 1);
  }
  SetWrapped(Saved(target), true, true);
}

void TCustomWheel::JumpToPause(int32_t Direction) {
  const bool endless = FOptions.Contains(wwEndless);
  // Keeps front() and back() below from being called on an empty list. A bounded wheel without
  // pauses goes to Max or Min instead.
  if (endless && FPauses.empty()) return;
  int32_t target;
  if (Direction > 0) {
    auto it = std::upper_bound(FPauses.begin(), FPauses.end(), FValue);
    target = it != FPauses.end() ? *it : endless ? FPauses.front() : FMax;
  } else {
    auto it = std::lower_bound(FPauses.begin(), FPauses.end(), FValue);
    target = it != FPauses.begin() ? *(it - 1) : endless ? FPauses.back() : FMin;
  }
  SetWrapped(target, true, true);
}

bool TCustomWheel::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, vcl::TPoint) {
  // During a gesture, or while a window holds the mouse, the turn is swallowed and changes
  // nothing.
  if (FGestureState != gsIdle || os::GetCapture()) return true;
  if (Shift.Contains(vcl::ssAlt)) {
    int32_t direction = WheelDelta >= 0 ? 1 : -1;
    if (FOrientation == trHorizontal) direction = -direction;
    JumpToPause(direction);
  } else {
    WheelStep(WheelDelta);
  }
  // A wheel turn has no button to let go, so the release is reported after each one.
  Release();
  return true;
}

// ---- buttons

uint32_t TCustomWheel::ValueAtPoint(int32_t, int32_t, int32_t&) { return 0; }

void TCustomWheel::SetPressed(bool On) {
  if (On == FPressed) return;
  FPressed = On;
  // With FX_OnOver and no blinking, the press leaves the highlight to the hover handling.
  if (FFXWhen != FX_OnDemand && (FFXWhen == FX_OnPress || FFXBlink != FX_NoBlink)) SetHighlight(On);
}

void TCustomWheel::ButtonDown(int32_t Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (FGestureState != gsIdle) return;
  if (Button == 1 && PopupMenu()) return;
  const bool touch = Shift.Contains(vcl::ssTouch);
  // The middle button, Alt or a double touch resets to the default value. Where there is none, the
  // middle button does nothing, while the others go on as an ordinary press.
  if (Button == 2 || Shift.Contains(vcl::ssAlt) || (Button == 0 && touch && Shift.Contains(vcl::ssDouble))) {
    if (HasDefault()) {
      ResetToDefault();
      ButtonUp(Shift, touch);
      SetMouseCapture(false);
      return;
    }
    if (Button == 2) return;
  }
  // Creates the record that the rest of the press uses through FDrag, so it must precede those
  // uses.
  RunningDrag().NoPauses = Shift.Contains(vcl::ssShift) || Shift.Contains(vcl::ssCtrl);
  const bool ctrlJump =
      Shift.Contains(vcl::ssCtrl) && (FHotSide != 0 || os::GetKeyState(static_cast<int32_t>(os::VK_RCONTROL)) < 0);
  bool jumped = false;
  if ((Button == 1 && !FOptions.Contains(wwNoRightClick)) || ctrlJump) {
    int32_t v = 0;
    const uint32_t flags = ValueAtPoint(X, Y, v);
    if (flags & vpSet) {
      SetValueEx(v, true);
      MouseMove(Shift, X, Y);  // the hot side and its cursor at the new value
      FDrag->NoPauses = false;
      Release();
      // A jump that can't be followed by a drag ends here and drops the record. Otherwise the hot
      // side is cleared, so that the press goes on as a drag and not as a repeat.
      if (!(flags & vpDrag)) return FDrag.reset();
      jumped = true;
      FHotSide = 0;
    }
  }
  if (Button != 0) BeginCapture(this);
  if (NoPauseMode() && PauseMarkState() > 0) RepaintKnob();
  SetPressed(true);
  FDrag->Sideways = 0;
  if (Button == 3 || Button == 4) {
    // The extra buttons act like a hot side pressed at depth 1. Shift deepens it by 32 scaled
    // units, which halves the interval in RepeatStep.
    FHotSide = Button == 3 ? -1 : 1;
    if (Shift.Contains(vcl::ssShift))
      FHotSide += static_cast<int32_t>(std::nearbyint(32 * MetricsOf(this)->TrueFactor)) * FHotSide;
    FGestureState = gsDrag;
  } else if (Shift.Contains(vcl::ssShift)) {
    FHotSide = 0;
  }
  if (FHotSide != 0) {
    FDrag->NoPauses = true;
    // Tells the two kinds of repeat apart: the addition starts from gsIdle for a press on a hot
    // side, and from the gsDrag set just above for an extra button.
    FGestureState += 2;
    // Without this style the VCL delivers the second press of a quick pair as a plain one, so fast
    // clicking on a hot side keeps stepping.
    ControlStyle.Exclude(vcl::csDoubleClicks);
    if (FGestureState == gsExtraButton) {
      StartRelocation(this, X, Y, Shift);
    } else {
      UpdateHotCursor();
    }
    StartRepeat();
  } else {
    if (!StartRelocation(this, X, Y, Shift)) return FDrag.reset();
    // Has to follow StartRelocation, which sets the threefold rate for touch and pen.
    if (FOptions.Contains(wwFixedMoveSpeed)) Relocation.Multiplier = 1;
    // The Ctrl key or button that asked for the jump is still down and would put the drag into
    // fine mode. ButtonUp restores the mask.
    if (jumped) FFineMask = {};
    FGestureState = gsDrag;
    ControlStyle.Include(vcl::csDoubleClicks);
    // Joins the record made above, so the NoPauses choice stays, and takes its start from the
    // value a jump may have just set.
    BeginDrag();
    if (FLinkedWheel) FLinkedWheel->BeginDrag();
  }
  if (FFXWhen == FX_OnOver) SetHighlight(true);
}

void TCustomWheel::ButtonUp(TShiftState Shift, bool FromTouch) {
  if (FGestureState <= gsIdle) return;
  if (Relocation.Owner == this) EndRelocation();
  const int32_t state = FGestureState;
  if (state > gsDrag) {
    FHotSide = 0;
    UpdateHotCursor();
    windows::StopRepeat(RepeatTick, this);
  }
  // The release below covers the pending one, which would otherwise be reported again after the
  // button is up.
  if (FDelayTimer) FDelayTimer->SetEnabled(false);
  // Worked out while the drag record still holds the value at the press. A repeat reports its
  // release even if the value ended where it began.
  const bool release = state > gsDrag || FOptions.Contains(wwNeedRelease) || FValue != ValueAtPress();
  // Set before Release, so a handler finds the gesture over and a nested ButtonUp returns at once.
  FGestureState = gsIdle;
  if (release) Release();
  SetPressed(false);
  if (NoPauseMode() && PauseMarkState() > 0) RepaintKnob();
  DropDrag();
  UpdateFineMask();
  // After a touch no mouse-leave can be counted on to end the highlight; a mouse still over the
  // wheel keeps it.
  if (FFXWhen == FX_OnOver && (FromTouch || Shift.Contains(vcl::ssTouch) || !FHovered)) SetHighlight(false);
  EndCapture(this);
}

void TCustomWheel::MouseDown(vcl::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomSelector::MouseDown(Button, Shift, X, Y);
  // DoTouch handles the finger itself, so the mouse messages derived from it would move the value
  // twice.
  if (MouseFromTouch()) return;
  ButtonDown(static_cast<int32_t>(Button), Shift, X, Y);  // left, right, middle, X1, X2 in both
}

void TCustomWheel::MouseUp(vcl::TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (!MouseFromTouch()) ButtonUp(Shift, false);
  TCustomSelector::MouseUp(Button, Shift, X, Y);
}

void TCustomWheel::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TCustomSelector::MouseMove(Shift, X, Y);
  if (MouseFromTouch()) return;
  if (FGestureState == gsDrag) {
    double dx, dy;
    ReadRelocation(this, X, Y, dx, dy);
    const double s = std::max(MetricsOf(this)->TrueFactor, 0.01f);
    // Travel comes in positive leftwards and upwards, hence the sign change for the right.
    // Dividing by the scale factor gives the same feel on displays of different density.
    const double up = dy / s, right = -dx / s;
    double main = VerticalAxis() ? up : right;
    const double other = VerticalAxis() ? right : up;
    if (!Relocation.Mouse && !FLinkedWheel) {
      FDrag->Sideways += other;
      // Touch and pen drags slow down as they drift sideways, for finer control. The first 12
      // units are free, then the rate halves per 100: a drift of 112 gives half speed. With a
      // linked wheel the sideways part drives that one instead.
      const double t = std::fabs(FDrag->Sideways / Relocation.Multiplier) - 12;
      if (t > 0) main *= std::exp2(-t / 100);
    }
    MoveBy(Shift, main);
    if (FLinkedWheel) FLinkedWheel->MoveBy(Shift, other);
  } else if (FGestureState == gsIdle || FGestureState == gsHotSide) {
    // Also followed during a running repeat, so moving deeper into the hot side changes its speed.
    FHotSide = HotSideAt(HotSideCoordinate(X, Y));
    UpdateHotCursor();
  }
}

void TCustomWheel::Dispatch(vcl::TMessage& Message) {
  switch (Message.Msg) {
    case vcl::CM_MOUSEENTER:
      FHovered = Enabled();
      if (FFXWhen == FX_OnOver && (!vcl::GetCaptureControl() || vcl::GetCaptureControl() == this))
        SetHighlight(FHovered);
      return TCustomSelector::Dispatch(Message);
    case vcl::CM_MOUSELEAVE:
      FHovered = false;
      // A depth of 0 makes RepeatStep return early, so a repeat stands still while the pointer is
      // outside.
      FHotSide = 0;
      UpdateHotCursor();
      if (FFXWhen == FX_OnOver) {
        RepaintKnob();
        SetHighlight(FPressed);
      }
      return TCustomSelector::Dispatch(Message);
    default: return TCustomSelector::Dispatch(Message);
  }
}

// ---- touch and gestures

void TCustomWheel::ResetGesture() {
  FGestureState = gsIdle;
  SetPressed(false);
  DropDrag();
}

// A touch-down close to the last one in time and place is a double tap; it starts no new
// pair.
bool TCustomWheel::SecondTap(const windows::TTouchRecord& Touch) {
  const vcl::TPoint at = ClientToScreen({static_cast<int32_t>(Touch.X), static_cast<int32_t>(Touch.Y)});
  const bool second = FTapValid && Touch.Time - FTapTime <= os::GetDoubleClickTime() &&
                      std::abs(at.X - FTapAt.X) <= os::GetSystemMetrics(os::SM_CXDOUBLECLK) / 2 &&
                      std::abs(at.Y - FTapAt.Y) <= os::GetSystemMetrics(os::SM_CYDOUBLECLK) / 2;
  // The tap that completes a pair can't serve as the first of another, so a third quick tap starts
  // afresh.
  FTapValid = !second;
  FTapTime = Touch.Time, FTapAt = at;
  return second;
}

void TCustomWheel::DoTouch() {
  TCustomSelector::DoTouch();
  if (!windows::TouchEngine) return;
  windows::TTouchRecord* t = nullptr;
  for (int32_t i = 0; i < windows::TouchEngine->CurrentCount(); ++i) {
    windows::TTouchRecord* r = windows::TouchEngine->CurrentTouch(i);
    // Follows one finger, the first this wheel owns, and ignores others.
    if (r && r->Control == this && r->IsOwner()) {
      t = r;
      break;
    }
  }
  if (!t) return;
  if (t->IsDown()) {
    if (FGestureState != gsIdle) return;
    if (os::GetKeyState(static_cast<int32_t>(os::VK_MENU)) < 0 && HasDefault()) return ResetToDefault();
    // SecondTap comes first in the condition because it also records the tap, which is needed even
    // without a default value.
    if (SecondTap(*t) && HasDefault()) return ResetToDefault();
    TWheelDrag& d = RunningDrag();
    d.TouchX = t->X, d.TouchY = t->Y;
    SetPressed(true);
    FGestureState = gsTouch;
    BeginDrag();
    if (FLinkedWheel) FLinkedWheel->BeginDrag();
    if (FFXWhen == FX_OnOver) SetHighlight(true);
    return;
  }
  if (FGestureState != gsTouch) return;
  if (t->IsUp()) {
    // Must precede ResetGesture, which drops the record with the press value.
    if (FValue != ValueAtPress() || FOptions.Contains(wwNeedRelease)) Release();
    ResetGesture();
    if (FFXWhen == FX_OnOver) SetHighlight(false);
    return;
  }
  // Touch travel counts double, after removal of the display scale.
  const double g = 2 / std::max(MetricsOf(this)->TrueFactor, 0.01f);
  double up = (static_cast<double>(FDrag->TouchY) - t->Y) * g;
  double right = (static_cast<double>(t->X) - FDrag->TouchX) * g;
  FDrag->TouchX = t->X, FDrag->TouchY = t->Y;
  const bool vertical = VerticalAxis();
  double main = vertical ? up : right;
  const double other = vertical ? right : up;
  if (!FLinkedWheel) {
    // How far the point has gone sideways out of the control.
    const double across = vertical ? t->X : t->Y, extent = vertical ? Width() : Height();
    // Zero within the control. From 12 pixels outside on, the rate halves per 200 pixels, so 212
    // pixels out gives half speed.
    const double outside = across < 0 ? -across : across > extent ? across - extent : 0;
    const double m = outside - 12;
    if (m > 0) main *= std::exp2(-m / 200);
  }
  MoveBy({vcl::ssTouch}, main);
  if (FLinkedWheel) FLinkedWheel->MoveBy({vcl::ssTouch}, other);
}

void TCustomWheel::DoGesture(const vcl::TGestureEventInfo& EventInfo, bool& Handled) {
  TCustomSelector::DoGesture(EventInfo, Handled);
  const bool zoom = EventInfo.GestureID == vcl::igiZoom, rotate = EventInfo.GestureID == vcl::igiRotate;
  if (EventInfo.GestureID == vcl::igiTwoFingerTap) {
    ResetToDefault();
    Handled = true;
    return;
  }
  if (!zoom && !rotate) return;
  Handled = true;
  if (EventInfo.Flags.Contains(vcl::gfBegin)) {
    SetPressed(true);
    BeginDrag();
    FDrag->GestureLast = zoom ? EventInfo.Distance : 0;
    return;
  }
  if (!FDrag) return;  // no begin seen
  const double last = FDrag->GestureLast;
  FDrag->GestureLast = zoom ? EventInfo.Distance : EventInfo.Angle;
  // The events carry totals since the gesture began, so the difference to the last one is what
  // moves the wheel. A growing angle lowers the value.
  MoveBy({}, zoom ? (EventInfo.Distance - last) * 0.5 : (last - EventInfo.Angle) * 64);
  if (EventInfo.Flags.Contains(vcl::gfEnd)) {
    if (FValue != ValueAtPress() || FOptions.Contains(wwNeedRelease)) Release();
    SetPressed(false);
    // A mouse or touch drag that runs beside the gesture keeps its record.
    if (FGestureState == gsIdle) DropDrag();
  }
}

// ---- the highlight

void TCustomWheel::SetHighlight(bool On) {
  // A disabled look refuses to light up, but switching off still works, so a highlight already on
  // can fade.
  if (On && FOptions.Contains(wwShowDisabled)) return;
  FHighlightTarget = On;
  if (windows::AnimationLevel < 1) {
    windows::RemoveAnimation(HighlightStepOf, this);
    FHighlight = On ? 1.0f : 0.0f;
    RepaintKnob();
    return;
  }
  // Already at the wanted end, so no animation is needed. The target was stored before, so a fade
  // that is running also turns round.
  if (FHighlight == (On ? 1.0f : 0.0f)) return;
  if (!windows::AddAnimation(false, HighlightStepOf, this)) {
    FHighlight = On ? 1.0f : 0.0f;
    RepaintKnob();
  }
}

bool TCustomWheel::HighlightStep() {
  bool done = false;
  if (FHighlightTarget) {
    FHighlight = static_cast<float>(windows::DecayFactor(300) * (FHighlight - 1) + 1);
    // A press holds the light steady instead of blinking, except in on-demand mode. FBlinkPending
    // asks for a single flash and is cleared at its peak.
    const bool blink = (FFXBlink != FX_NoBlink && (!FPressed || FFXWhen == FX_OnDemand)) || FBlinkPending;
    if (FHighlight >= kBlinkOn && blink) {
      FBlinkPending = false;
      FHighlightTarget = false;
    } else if (FHighlight >= kRestOn) {
      FHighlight = 1;
      done = true;
    }
  } else {
    FHighlight = static_cast<float>(windows::DecayFactor(900) * FHighlight);
    // Decides whether the fading light rises again, for a hovered wheel that blinks or for one
    // still pressed. Otherwise it runs on down to rest, where the exact 0 is stored and the
    // animation removed.
    const bool again = !FOptions.Contains(wwShowDisabled) &&
                       ((FFXBlink == FX_BlinkOnOver && FHovered) || (FPressed && FFXWhen != FX_OnDemand));
    if (FHighlight <= kBlinkOff && again) {
      FHighlightTarget = true;
    } else if (FHighlight <= kRestOff) {
      FHighlight = 0;
      done = true;
    }
  }
  RepaintKnob();
  if (done) windows::RemoveAnimation(HighlightStepOf, this);
  return !done;
}

}  // namespace controls
