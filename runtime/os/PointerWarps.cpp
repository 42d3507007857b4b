#include "os/PointerWarps.h"

namespace os {

namespace {

// Warps kept at most: events that never come (the pointer elsewhere) would keep them all.
constexpr size_t kKept = 64;

// Whether request A comes after request B (numbers wrap around).
bool After(uint32_t A, uint32_t B) { return static_cast<int32_t>(A - B) > 0; }

}  // namespace

POINT TPointerWarps::By(POINT Screen) const {
  return FKnown ? POINT{Screen.x - FLast.x, Screen.y - FLast.y} : POINT{0, 0};
}

void TPointerWarps::Made(uint32_t Sequence, POINT By, POINT Screen) {
  if (By.x || By.y) {
    FWarps.push_back({Sequence, By});
    if (FWarps.size() > kKept) FWarps.pop_front();
  }
  Given(Screen);
}

POINT TPointerWarps::For(uint32_t Sequence) {
  while (!FWarps.empty() && !After(FWarps.front().Sequence, Sequence)) FWarps.pop_front();
  POINT by{0, 0};
  for (const TWarp& w : FWarps) by.x += w.By.x, by.y += w.By.y;
  return by;
}

void TPointerWarps::Given(POINT Screen) {
  FLast = Screen;
  FKnown = true;
}

void TPointerWarps::Place(TBackendEvent& Event, uint32_t Sequence) {
  using K = TBackendEvent::TKind;
  const POINT by = For(Sequence);
  switch (Event.Kind) {
    case K::PointerMove:
    case K::ButtonDown:
    case K::ButtonUp:
    case K::Wheel:
    case K::PointerLeave: break;
    default: return;
  }
  Event.X += by.x, Event.Y += by.y;
  Event.ScreenX += by.x, Event.ScreenY += by.y;
  Given({Event.ScreenX, Event.ScreenY});
}

}  // namespace os
