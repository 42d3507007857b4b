#pragma once
// What a backend keeps of its pointer warps, so that pointer events made before a warp
// but read after it come out displaced as the warp displaced the pointer: a reader never
// measures a position from before the warp against the one after it.
//
// Requests are numbered by the backend (X: the request sequence; headless: a count of
// warps); an event carries the number of the last request done when it was made, and a
// warp was done for it when its number is not after the event's.
#include <cstdint>
#include <deque>

#include "os/Backend.h"
#include "os/Geometry.h"

namespace os {

class TPointerWarps {
 public:
  // How far a warp to Screen displaces the pointer from where the reader saw it last
  // (nothing when it has seen no position yet).
  POINT By(POINT Screen) const;
  // The warp by By was made as request Sequence; the reader sees the pointer at Screen.
  void Made(uint32_t Sequence, POINT By, POINT Screen);
  // How far an event made when request Sequence was the last one done is displaced: by
  // every warp after it. Warps done before it are forgotten (events come in order).
  POINT For(uint32_t Sequence);
  // A position the reader was given.
  void Given(POINT Screen);
  // An event about to be given, made when request Sequence was the last one done: a
  // pointer event is displaced (For) and its position given; any other only ages the warps.
  void Place(TBackendEvent& Event, uint32_t Sequence);

 private:
  struct TWarp {
    uint32_t Sequence;
    POINT By;
  };
  std::deque<TWarp> FWarps;
  POINT FLast{};
  bool FKnown = false;
};

}  // namespace os
