#pragma once
// Multi-touch input: the system's touch messages become per-control touch records, which
// the controls read in groups from their DoTouch.
#include <cstdint>

#include "graphics/QuickLists.h"
#include "os/Input.h"
#include "os/Library.h"
#include "vcl/Controls.h"

namespace windows {

// Flags above the system's touch event flags (bits 0..28).
constexpr uint32_t tfSystemMask = 0x1FFFFFFF;
constexpr uint32_t tfOwner = 0x20000000;      // went down while the control had no other contact
constexpr uint32_t tfDelivered = 0x40000000;  // the control has seen it
constexpr uint32_t tfUnchanged = 0x80000000;  // nothing new since the last delivery

struct TTouchRecord {
  vcl::TControl* Control;
  float StartX, StartY;
  uint32_t DownTime, DownTimeCopy;
  uint32_t ContactID;
  uint32_t Time;
  uint32_t Flags;
  float X, Y;                         // client coordinates of Control, with the sub-pixel fraction
  float ContactWidth, ContactHeight;  // −1 when the system gives no contact area
  int32_t Slots[4];                   // the control's own, −1 when the record is made

  bool IsOwner() const { return (Flags & tfOwner) != 0; }
  bool IsDown() const { return (Flags & os::TOUCHEVENTF_DOWN) != 0; }
  bool IsUp() const { return (Flags & os::TOUCHEVENTF_UP) != 0; }
  void MarkDown();
  // For move, down and up events: the travel from the touch-down in unscaled pixels.
  bool Displacement(float& DX, float& DY) const;
};

// The system's touch functions, found at start-up; null where the system lacks one.
struct TTouchFunctions {
  decltype(&os::GetTouchInputInfo) GetTouchInputInfo = nullptr;
  decltype(&os::CloseTouchInputHandle) CloseTouchInputHandle = nullptr;
  decltype(&os::RegisterTouchWindow) RegisterTouchWindow = nullptr;
  decltype(&os::UnregisterTouchWindow) UnregisterTouchWindow = nullptr;
  decltype(&os::IsTouchWindow) IsTouchWindow = nullptr;
};
extern TTouchFunctions TouchFunctions;
// Where a function of a system library is looked up (tests take some away).
extern os::FARPROC (*SystemFunctionLookup)(const char* Library, const char* Name);
void DetectTouch();

class TTouchEngine : public vcl::TComponent {
 public:
  explicit TTouchEngine(vcl::TComponent* AOwner);

  // WM_TOUCH of Window; the caller goes on with the default handling.
  void HandleTouchMessage(vcl::TWinControl* Window, const vcl::TMessage& Message);
  // The group being delivered (inside DoTouch); null outside it.
  TTouchRecord* CurrentTouch(int32_t Index) const;
  int32_t CurrentCount() const { return FGroupCount; }

  int32_t Count() const { return FTouches.Count; }
  TTouchRecord* Records(int32_t Index) const { return FTouches[Index]; }
  vcl::TWinControl* Window() const { return FWindow; }

 protected:
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

 private:
  int32_t Find(uint32_t ContactID) const;
  int32_t InsertionPoint(const vcl::TControl* Control) const;
  bool HasRecordOf(const vcl::TControl* Control, int32_t Except) const;
  void Take(const os::TOUCHINPUT& Input, os::POINT Point, float FX, float FY);
  void Deliver();
  void CleanUp();

  vcl::TWinControl* FWindow = nullptr;
  graphics::TBufListOf<TTouchRecord> FTouches{true};
  int32_t FGroupStart = 0;
  int32_t FGroupCount = 0;
};

// Made at start-up, freed at shutdown.
extern TTouchEngine* TouchEngine;

void StartTouchTools();
void EndTouchTools();

}  // namespace windows
