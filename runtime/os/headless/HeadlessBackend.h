#pragma once
// The headless backend: native windows are records with their own pixels, the screen is
// what the caller sets, input is injected, and the clock runs or is stepped.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "os/Backend.h"
#include "os/Headless.h"
#include "os/PointerWarps.h"

namespace os::headless {

struct TNative {
  TNativeState State;
  std::vector<uint32_t> Pixels;  // Bounds-sized, as last presented
  // Lets a caller tell whether a present happened even when the pixels came out the same.
  uint32_t Presents = 0;
  // Rectangles relative to the window's top-left corner; empty means unshaped.
  std::vector<RECT> Shape;
};

class THeadlessBackend final : public TBackend {
 public:
  THeadlessBackend();
  const char* Name() const override { return "headless"; }

  TNativeWindow CreateWindow(const TNativeWindowDesc& Desc) override;
  void DestroyWindow(TNativeWindow Window) override;
  bool Reparent(TNativeWindow Window, TNativeWindow Parent, uint32_t Foreign, POINT Position) override;
  bool IsForeignWindow(uint32_t Id) override;
  bool ForeignWindowSize(uint32_t Id, SIZE& Size) override;
  bool ScreenPosition(TNativeWindow Window, POINT& Origin) override;
  void Show(TNativeWindow Window, bool Visible, bool Activate) override;
  void SetBounds(TNativeWindow Window, const RECT& Bounds) override;
  void Restack(TNativeWindow Window, TNativeWindow Sibling, bool Above) override;
  void SetTitle(TNativeWindow Window, const std::string& Title) override;
  void Present(TNativeWindow Window, const uint32_t* Pixels, int32_t Width, int32_t Height, int32_t Stride,
               const RECT& Rect) override;
  void SetShape(TNativeWindow Window, const RECT* Rects, size_t Count) override;
  void SetOpacity(TNativeWindow Window, uint8_t Alpha) override;
  void SetInputTransparent(TNativeWindow Window, bool Transparent) override;

  TNativeCursor CreateCursor(const uint32_t* Pixels, int32_t Width, int32_t Height, POINT HotSpot) override;
  TNativeCursor StandardCursor(uint32_t Id) override;
  void DestroyCursor(TNativeCursor Cursor) override;
  void SetCursor(TNativeWindow Window, TNativeCursor Cursor) override;
  bool GrabPointer(TNativeWindow Window) override;
  bool GrabKeyboard(TNativeWindow Window) override;
  bool NativeAlive(TNativeWindow Window) override;
  void WarpPointer(POINT Screen) override;
  bool PointerPosition(POINT& Screen) override;
  void SetFocus(TNativeWindow Window) override;
  void ConfinePointer(const RECT* Rect) override;

  std::vector<TMonitorDesc> Monitors() override;
  int32_t LogicalPPI() override;
  bool CompositionEnabled() override;
  int32_t Digitizer() override;
  int32_t MaximumTouches() override;

  int EventFd() override { return -1; }
  bool EventsWaiting() override;
  bool ProcessPending(std::vector<TBackendEvent>& Out) override;

  uint64_t NowNs() override;
  bool SteppedClock() override { return FStepped.load(std::memory_order_acquire); }

  // ---- control (Headless.h)
  void SetScreen(const TScreen& Screen);
  void SetStepped(bool Stepped);
  uint64_t Advance(uint64_t Ns);  // answers the new time
  void Inject(const TBackendEvent& Event);
  // The pointer as the user moves it (kept inside a confinement).
  void MoveDevice(POINT Screen);
  POINT Pointer();
  uint32_t ButtonMask();
  void SetButton(uint32_t Button, bool Down);
  // The modifier keys held (TModifier bits), which pointer events report.
  uint8_t Held();
  void SetHeld(uint8_t Modifiers);
  uint32_t AddForeign(const RECT& Bounds);
  void RemoveForeign(uint32_t Id);
  bool Native(TNativeWindow Window, TNative& Out);
  TNativeWindow Grabbed();
  TNativeWindow KeyboardGrabbed();
  // The native window under a screen point, topmost first (for injected pointer events).
  TNativeWindow WindowAt(POINT Screen, POINT& Local);
  POINT ScreenOrigin(TNativeWindow Window);
  void ResetState();

 private:
  TNativeWindow WindowAtLocked(TNativeWindow Parent, uint32_t Foreign, POINT Point, POINT& Local);
  POINT OriginLocked(TNativeWindow Window);
  POINT ConfinedLocked(POINT Screen) const;

  // An event waiting to be taken and the warps done when it was made.
  struct TPending {
    TBackendEvent Event;
    uint32_t Warps;
  };

  std::mutex FLock;
  std::map<TNativeWindow, TNative> FWindows;
  std::vector<TNativeWindow> FStack;  // creation / restack order, bottom first
  std::map<uint32_t, RECT> FForeign;
  uint32_t FNextId = 0x00400001;
  TScreen FScreen;
  std::vector<TPending> FPending;
  uint32_t FWarpCount = 0;  // the warps' request numbers
  TPointerWarps FWarps;
  POINT FPointer{0, 0};
  uint32_t FButtons = 0;
  uint8_t FHeld = 0;
  TNativeWindow FGrab = 0;
  TNativeWindow FKeyboardGrab = 0;
  bool FConfined = false;
  // Meaningful while FConfined is true; lifting the confinement leaves the old rectangle here.
  RECT FConfine{};
  std::atomic<bool> FStepped{false};
  // Atomic so that NowNs can be called from any thread without waiting for FLock.
  std::atomic<uint64_t> FSteppedNow{0};
  uintptr_t FNextCursor = 1;
};

THeadlessBackend* Current();

}  // namespace os::headless
