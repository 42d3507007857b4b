/*
 * Plays a display server in memory: windows with their pixels, foreign windows, pointer, grabs,
 * monitors and a clock. FWindows holds the records and FStack their order, bottom first, and both
 * have to name the same windows. Events gather in FPending through Inject until ProcessPending
 * hands them out. FLock guards this state, and the functions ending in Locked expect the caller to
 * hold it; the clock alone works with atomics.
 */
#include "os/headless/HeadlessBackend.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace os {

std::unique_ptr<TBackend> MakeHeadlessBackend() { return std::make_unique<headless::THeadlessBackend>(); }

namespace headless {

namespace {

uint64_t SystemNs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// Pixels kept per native window at most: tests look at small windows, a huge one keeps its
// top-left corner only.
constexpr LONG kKept = 4096;

// Negative sizes become 0, which also keeps the casts to size_t from turning them into huge
// numbers.
LONG Kept(LONG Size) { return std::clamp<LONG>(Size, 0, kKept); }

// Right and bottom edges lie outside: in 0..10 the last point is 9. Windows that touch therefore
// never share a point.
bool Inside(const RECT& R, POINT P) { return P.x >= R.left && P.x < R.right && P.y >= R.top && P.y < R.bottom; }

}  // namespace

TScreen DefaultScreen() {
  TScreen s;
  TMonitorDesc m;
  m.Bounds = {0, 0, 1920, 1080};
  // The work area ends 40 rows above the bottom of the monitor, so the two rectangles can be told
  // apart.
  m.Work = {0, 0, 1920, 1040};
  m.WidthMM = 527;
  m.HeightMM = 296;
  m.RefreshMilliHz = 60000;
  m.Primary = true;
  m.Name = "HEADLESS-1";
  s.Monitors.push_back(m);
  return s;
}

THeadlessBackend::THeadlessBackend() : FScreen(DefaultScreen()) {}

TNativeWindow THeadlessBackend::CreateWindow(const TNativeWindowDesc& Desc) {
  std::lock_guard guard(FLock);
  // Foreign windows draw from the same counter, so an id never stands for both kinds.
  const TNativeWindow id = FNextId++;
  TNative& n = FWindows[id];
  n.State.Id = id;
  n.State.Exists = true;
  n.State.Bounds = Desc.Bounds;
  n.State.Parent = Desc.Parent;
  n.State.Layered = Desc.Layered;
  n.State.InputTransparent = Desc.InputTransparent;
  const auto w = static_cast<size_t>(Kept(Desc.Bounds.right - Desc.Bounds.left));
  const auto h = static_cast<size_t>(Kept(Desc.Bounds.bottom - Desc.Bounds.top));
  n.Pixels.assign(w * h, 0);
  // A new window starts on top of the stack.
  FStack.push_back(id);
  return id;
}

void THeadlessBackend::DestroyWindow(TNativeWindow Window) {
  std::lock_guard guard(FLock);
  FWindows.erase(Window);
  std::erase(FStack, Window);
  // A grab ends with its window, so later events are not tied to an id that no longer exists.
  if (FGrab == Window) FGrab = 0;
  if (FKeyboardGrab == Window) FKeyboardGrab = 0;
}

bool THeadlessBackend::Reparent(TNativeWindow Window, TNativeWindow Parent, uint32_t Foreign, POINT Position) {
  std::lock_guard guard(FLock);
  const auto it = FWindows.find(Window);
  if (it == FWindows.end()) return false;
  // 0 means no foreign window. An id that is not registered fails before anything is changed.
  if (Foreign && !FForeign.count(Foreign)) return false;
  TNativeState& s = it->second.State;
  s.Parent = Parent;
  s.Foreign = Foreign;
  // Only the position changes: a 200 by 100 window put at (0, 0) gets the bounds 0, 0, 200, 100.
  // It also moves to the top of the stack.
  const LONG w = s.Bounds.right - s.Bounds.left, h = s.Bounds.bottom - s.Bounds.top;
  s.Bounds = {Position.x, Position.y, Position.x + w, Position.y + h};
  std::erase(FStack, Window);
  FStack.push_back(Window);
  return true;
}

bool THeadlessBackend::IsForeignWindow(uint32_t Id) {
  std::lock_guard guard(FLock);
  return FForeign.count(Id) != 0;
}

bool THeadlessBackend::ForeignWindowSize(uint32_t Id, SIZE& Size) {
  std::lock_guard guard(FLock);
  const auto it = FForeign.find(Id);
  if (it == FForeign.end()) return false;
  Size = {it->second.right - it->second.left, it->second.bottom - it->second.top};
  return true;
}

bool THeadlessBackend::ScreenPosition(TNativeWindow Window, POINT& Origin) {
  std::lock_guard guard(FLock);
  if (!FWindows.count(Window)) return false;
  Origin = OriginLocked(Window);
  return true;
}

// The last argument, whether to activate, has no effect here.
void THeadlessBackend::Show(TNativeWindow Window, bool Visible, bool) {
  std::lock_guard guard(FLock);
  if (const auto it = FWindows.find(Window); it != FWindows.end()) it->second.State.Visible = Visible;
}

void THeadlessBackend::SetBounds(TNativeWindow Window, const RECT& Bounds) {
  std::lock_guard guard(FLock);
  const auto it = FWindows.find(Window);
  if (it == FWindows.end()) return;
  TNative& n = it->second;
  const RECT old = n.State.Bounds;
  n.State.Bounds = Bounds;
  const LONG ow = Kept(old.right - old.left), oh = Kept(old.bottom - old.top);
  const LONG nw = Kept(Bounds.right - Bounds.left), nh = Kept(Bounds.bottom - Bounds.top);
  // The kept size is the same after a plain move, or while both sizes are beyond the limit, so the
  // pixels stay as they are.
  if (ow == nw && oh == nh) return;
  // What the server would keep: the old pixels at the top-left, the rest black.
  std::vector<uint32_t> pixels(static_cast<size_t>(std::max<LONG>(0, nw)) * static_cast<size_t>(std::max<LONG>(0, nh)),
                               0);
  // Pixels are copied one by one since the row length changes: going from 3 to 5 wide, the pixel
  // at (1, 1) moves from index 4 to index 6.
  for (LONG y = 0; y < std::min(oh, nh); ++y)
    for (LONG x = 0; x < std::min(ow, nw); ++x)
      pixels[static_cast<size_t>(y * nw + x)] = n.Pixels[static_cast<size_t>(y * ow + x)];
  n.Pixels = std::move(pixels);
}

void THeadlessBackend::Restack(TNativeWindow Window, TNativeWindow Sibling, bool Above) {
  std::lock_guard guard(FLock);
  if (!FWindows.count(Window)) return;
  // Taken out first, so the place of the sibling is looked up in the list that Window is put back
  // into.
  std::erase(FStack, Window);
  if (Sibling) {
    auto it = std::find(FStack.begin(), FStack.end(), Sibling);
    if (it != FStack.end()) {
      // The stack runs bottom first, so the place after the sibling is the one above it: with {1,
      // 2, 3}, putting 3 above 1 gives {1, 3, 2}.
      FStack.insert(Above ? it + 1 : it, Window);
      return;
    }
  }
  // Reached without a sibling or with an unknown one: then Above means the very top and otherwise
  // the very bottom.
  if (Above) {
    FStack.push_back(Window);
  } else {
    FStack.insert(FStack.begin(), Window);
  }
}

void THeadlessBackend::SetTitle(TNativeWindow, const std::string&) {}

void THeadlessBackend::Present(TNativeWindow Window, const uint32_t* Pixels, int32_t Width, int32_t Height,
                               int32_t Stride, const RECT& Rect) {
  std::lock_guard guard(FLock);
  const auto it = FWindows.find(Window);
  if (it == FWindows.end() || !Pixels) return;
  TNative& n = it->second;
  const LONG w = Kept(n.State.Bounds.right - n.State.Bounds.left), h = Kept(n.State.Bounds.bottom - n.State.Bounds.top);
  // The rectangle is cut to the source picture and to the kept pixels, so neither buffer is read
  // or written outside its size.
  const LONG x0 = std::max<LONG>(Rect.left, 0), y0 = std::max<LONG>(Rect.top, 0);
  const LONG x1 = std::min<LONG>({Rect.right, Width, w}), y1 = std::min<LONG>({Rect.bottom, Height, h});
  for (LONG y = y0; y < y1; ++y) {
    // Stride counts bytes, hence the step through a byte pointer. The offset is signed, so a
    // negative stride walks the rows the other way.
    const auto* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(Pixels) +
                                                        static_cast<ptrdiff_t>(y) * Stride);
    for (LONG x = x0; x < x1; ++x) {
      // Without per-pixel alpha the visual has none: the pixel shows opaque.
      const uint32_t p = row[x];
      // An opaque window turns 0x00123456 into 0xFF123456; a layered one keeps its alpha.
      n.Pixels[static_cast<size_t>(y * w + x)] = n.State.Layered ? p : (p | 0xFF000000u);
    }
  }
  // Counts calls, also those whose rectangle was cut down to nothing.
  ++n.Presents;
}

void THeadlessBackend::SetShape(TNativeWindow Window, const RECT* Rects, size_t Count) {
  std::lock_guard guard(FLock);
  const auto it = FWindows.find(Window);
  if (it == FWindows.end()) return;
  // Null Rects give an empty list, and an empty list means no shape: WindowAtLocked then takes the
  // whole bounds.
  it->second.Shape.assign(Rects, Rects + (Rects ? Count : 0));
  it->second.State.ShapeRects = it->second.Shape.size();
}

void THeadlessBackend::SetOpacity(TNativeWindow Window, uint8_t Alpha) {
  std::lock_guard guard(FLock);
  if (const auto it = FWindows.find(Window); it != FWindows.end()) it->second.State.Opacity = Alpha;
}

void THeadlessBackend::SetInputTransparent(TNativeWindow Window, bool Transparent) {
  std::lock_guard guard(FLock);
  if (const auto it = FWindows.find(Window); it != FWindows.end()) it->second.State.InputTransparent = Transparent;
}

TNativeCursor THeadlessBackend::CreateCursor(const uint32_t* Pixels, int32_t Width, int32_t Height, POINT) {
  if (!Pixels || Width <= 0 || Height <= 0) return 0;
  std::lock_guard guard(FLock);
  // Only a number is given out; the picture is not kept.
  return FNextCursor++;
}

// The offset sets these ids apart from the low numbers that CreateCursor counts through.
TNativeCursor THeadlessBackend::StandardCursor(uint32_t Id) { return 0x10000u + Id; }

void THeadlessBackend::DestroyCursor(TNativeCursor) {}

void THeadlessBackend::SetCursor(TNativeWindow Window, TNativeCursor Cursor) {
  std::lock_guard guard(FLock);
  if (const auto it = FWindows.find(Window); it != FWindows.end()) it->second.State.Cursor = Cursor;
}

bool THeadlessBackend::GrabPointer(TNativeWindow Window) {
  std::lock_guard guard(FLock);
  // Window 0 releases the grab. An unknown window fails and leaves the present grab in place.
  if (Window && !FWindows.count(Window)) return false;
  FGrab = Window;
  return true;
}

bool THeadlessBackend::NativeAlive(TNativeWindow Window) {
  std::lock_guard guard(FLock);
  return FWindows.count(Window) != 0;
}

bool THeadlessBackend::GrabKeyboard(TNativeWindow Window) {
  std::lock_guard guard(FLock);
  if (Window && !FWindows.count(Window)) return false;
  FKeyboardGrab = Window;
  return true;
}

TNativeWindow THeadlessBackend::KeyboardGrabbed() {
  std::lock_guard guard(FLock);
  return FWindows.count(FKeyboardGrab) ? FKeyboardGrab : 0;
}

POINT THeadlessBackend::ConfinedLocked(POINT Screen) const {
  if (!FConfined) return Screen;
  // The right and bottom edges are exclusive, so with 0..100 the pointer stops at 99. The
  // rectangle has to be at least one pixel wide and high, as std::clamp needs its limits in order.
  return {std::clamp<LONG>(Screen.x, FConfine.left, FConfine.right - 1),
          std::clamp<LONG>(Screen.y, FConfine.top, FConfine.bottom - 1)};
}

// As on X: while grabbed the pointer moves by the warp's displacement, so moves not yet
// taken keep their travel; otherwise it goes to Screen.
void THeadlessBackend::WarpPointer(POINT Screen) {
  std::lock_guard guard(FLock);
  // Worked out before the warp is recorded, as the displacement is measured against the state
  // before it.
  const POINT by = FWarps.By(Screen);
  FPointer = ConfinedLocked(FGrab ? POINT{FPointer.x + by.x, FPointer.y + by.y} : Screen);
  // Each warp gets the next number. Inject stores the current number with an event, which tells
  // later which warps came before it.
  FWarps.Made(++FWarpCount, by, Screen);
}

void THeadlessBackend::MoveDevice(POINT Screen) {
  std::lock_guard guard(FLock);
  // Movement of the device itself goes straight to the point, grabbed or not, and is not counted
  // as a warp.
  FPointer = ConfinedLocked(Screen);
}

bool THeadlessBackend::PointerPosition(POINT& Screen) {
  std::lock_guard guard(FLock);
  Screen = FPointer;
  return true;
}

void THeadlessBackend::SetFocus(TNativeWindow) {}

void THeadlessBackend::ConfinePointer(const RECT* Rect) {
  std::lock_guard guard(FLock);
  // Null lifts the limit. The pointer itself stays put until its next move or warp, which then
  // obeys the new rectangle.
  FConfined = Rect != nullptr;
  if (Rect) FConfine = *Rect;
}

std::vector<TMonitorDesc> THeadlessBackend::Monitors() {
  std::lock_guard guard(FLock);
  return FScreen.Monitors;
}

int32_t THeadlessBackend::LogicalPPI() {
  std::lock_guard guard(FLock);
  return FScreen.LogicalPPI;
}

bool THeadlessBackend::CompositionEnabled() {
  std::lock_guard guard(FLock);
  return FScreen.Composition;
}

int32_t THeadlessBackend::Digitizer() {
  std::lock_guard guard(FLock);
  return FScreen.Touch ? 0x01 | 0x40 | 0x80 : 0;  // integrated, multi-input, ready
}

int32_t THeadlessBackend::MaximumTouches() {
  std::lock_guard guard(FLock);
  return FScreen.Touch ? 10 : 0;
}

bool THeadlessBackend::EventsWaiting() {
  std::lock_guard guard(FLock);
  return !FPending.empty();
}

bool THeadlessBackend::ProcessPending(std::vector<TBackendEvent>& Out) {
  std::lock_guard guard(FLock);
  for (TPending& p : FPending) {
    // Place gets the warp count from when the event was queued, so it can take later warps into
    // account before the event goes out.
    FWarps.Place(p.Event, p.Warps);
    Out.push_back(p.Event);
  }
  FPending.clear();
  // Reading never fails here; a lost connection arrives as an ordinary injected event.
  return true;
}

uint64_t THeadlessBackend::NowNs() {
  // The acquire load pairs with the release store in SetStepped: whoever sees the flag set also
  // sees the starting time.
  return FStepped.load(std::memory_order_acquire) ? FSteppedNow.load(std::memory_order_acquire) : SystemNs();
}

void THeadlessBackend::SetScreen(const TScreen& Screen) {
  {
    // Inject takes FLock as well, so it has to be released before the call below.
    std::lock_guard guard(FLock);
    FScreen = Screen;
  }
  TBackendEvent e;
  e.Kind = TBackendEvent::TKind::DisplayChange;
  Inject(e);
}

void THeadlessBackend::SetStepped(bool Stepped) {
  // Starts from the system time so the clock does not jump when switched, and must be stored
  // before the flag. Switching on a second time keeps the stepped time.
  if (Stepped && !FStepped.load()) FSteppedNow.store(SystemNs());
  FStepped.store(Stepped, std::memory_order_release);
}

// fetch_add returns the old value, so Ns is added once more to return the new time.
uint64_t THeadlessBackend::Advance(uint64_t Ns) { return FSteppedNow.fetch_add(Ns) + Ns; }

void THeadlessBackend::Inject(const TBackendEvent& Event) {
  std::lock_guard guard(FLock);
  FPending.push_back({Event, FWarpCount});
}

POINT THeadlessBackend::Pointer() {
  std::lock_guard guard(FLock);
  return FPointer;
}

uint32_t THeadlessBackend::ButtonMask() {
  std::lock_guard guard(FLock);
  return FButtons;
}

void THeadlessBackend::SetButton(uint32_t Button, bool Down) {
  std::lock_guard guard(FLock);
  if (Down) {
    // One bit for each button number: button 1 is mask 2, button 3 is mask 8. The number has to
    // stay below 32.
    FButtons |= 1u << Button;
  } else {
    FButtons &= ~(1u << Button);
  }
}

uint8_t THeadlessBackend::Held() {
  std::lock_guard guard(FLock);
  return FHeld;
}

void THeadlessBackend::SetHeld(uint8_t Modifiers) {
  std::lock_guard guard(FLock);
  // Other bits, such as ModKnown, are dropped here.
  FHeld = Modifiers & (ModShift | ModControl | ModAlt);
}

uint32_t THeadlessBackend::AddForeign(const RECT& Bounds) {
  std::lock_guard guard(FLock);
  const uint32_t id = FNextId++;
  FForeign[id] = Bounds;
  return id;
}

void THeadlessBackend::RemoveForeign(uint32_t Id) {
  std::lock_guard guard(FLock);
  FForeign.erase(Id);
}

bool THeadlessBackend::Native(TNativeWindow Window, TNative& Out) {
  std::lock_guard guard(FLock);
  const auto it = FWindows.find(Window);
  if (it == FWindows.end()) return false;
  // A copy of the whole record with its pixels, so the caller can read it without the lock while
  // the window goes on changing.
  Out = it->second;
  return true;
}

TNativeWindow THeadlessBackend::Grabbed() {
  std::lock_guard guard(FLock);
  return FGrab;
}

// Adds up the bounds on the way through the parents. A window at (10, 20) in a foreign one at
// (300, 200) gives (310, 220). An unknown window gives (0, 0).
POINT THeadlessBackend::OriginLocked(TNativeWindow Window) {
  POINT p{0, 0};
  for (TNativeWindow w = Window; w;) {
    const auto it = FWindows.find(w);
    if (it == FWindows.end()) break;
    p.x += it->second.State.Bounds.left;
    p.y += it->second.State.Bounds.top;
    if (it->second.State.Foreign) {
      if (const auto f = FForeign.find(it->second.State.Foreign); f != FForeign.end()) {
        p.x += f->second.left;
        p.y += f->second.top;
      }
      // A foreign window's bounds already count from the screen, so the climb ends there.
      break;
    }
    w = it->second.State.Parent;
  }
  return p;
}

POINT THeadlessBackend::ScreenOrigin(TNativeWindow Window) {
  std::lock_guard guard(FLock);
  return OriginLocked(Window);
}

// Point counts from the corner of Parent, or of the foreign window, or from the screen when both
// are 0. Local is written only on a hit.
TNativeWindow THeadlessBackend::WindowAtLocked(TNativeWindow Parent, uint32_t Foreign, POINT Point, POINT& Local) {
  // From the top of the stack down, so the first match is the window that is seen.
  for (auto it = FStack.rbegin(); it != FStack.rend(); ++it) {
    const TNative& n = FWindows[*it];
    if (n.State.Parent != Parent || n.State.Foreign != Foreign || !n.State.Visible || n.State.InputTransparent)
      continue;
    if (!Inside(n.State.Bounds, Point)) continue;
    const POINT inner{Point.x - n.State.Bounds.left, Point.y - n.State.Bounds.top};
    // Shape rectangles count from the window's corner. A point in none of them falls through to
    // the windows below.
    if (!n.Shape.empty() &&
        std::none_of(n.Shape.begin(), n.Shape.end(), [&](const RECT& r) { return Inside(r, inner); }))
      continue;
    // Children win over their parent, but are asked only within its bounds and shape, so a part
    // that sticks out is never hit.
    if (const TNativeWindow child = WindowAtLocked(*it, 0, inner, Local)) return child;
    Local = inner;
    return *it;
  }
  return 0;
}

TNativeWindow THeadlessBackend::WindowAt(POINT Screen, POINT& Local) {
  std::lock_guard guard(FLock);
  if (const TNativeWindow w = WindowAtLocked(0, 0, Screen, Local)) return w;
  // The windows inside foreign ones come after those on the desktop. A foreign window with nothing
  // of ours under the point does not end the search.
  for (auto it = FForeign.rbegin(); it != FForeign.rend(); ++it) {
    if (!Inside(it->second, Screen)) continue;
    const POINT inner{Screen.x - it->second.left, Screen.y - it->second.top};
    if (const TNativeWindow w = WindowAtLocked(0, it->first, inner, Local)) return w;
  }
  return 0;
}

// Puts screen, input and foreign windows back to the start but leaves FWindows and FStack alone,
// so the windows have to be destroyed by the caller.
void THeadlessBackend::ResetState() {
  std::lock_guard guard(FLock);
  FScreen = DefaultScreen();
  FPending.clear();
  // Cleared together with the pending events, which refer to the recorded warps.
  FWarps = {};
  FButtons = 0;
  FHeld = 0;
  FGrab = 0;
  FKeyboardGrab = 0;
  FConfined = false;
  FPointer = {0, 0};
  FForeign.clear();
}

}  // namespace headless
}  // namespace os
