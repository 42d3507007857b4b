// The touch engine: one list of contact records for the process, grouped by the control that
// receives them, delivered to each control whose contacts changed.
#include "windows/TouchTools.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "windows/QuickDispMetrics.h"

namespace windows {

// Turns touch messages into contact records and hands them to the controls under the contacts.
// HandleTouchMessage reads a message's inputs, Take merges each into the record with its contact
// ID, and Deliver calls DoTouch on a control with a changed contact while CurrentTouch exposes its
// group. CleanUp then drops finished contacts and marks the rest as seen, which is how Take tells
// a waiting event from a delivered one. Controls may be freed in between, so the engine watches
// them through free notifications. StartTouchTools fills the function table and makes the engine.
TTouchFunctions TouchFunctions;
TTouchEngine* TouchEngine = nullptr;

namespace {

struct TSystemFunction {
  const char* Name;
  os::FARPROC Address;
};

template <class F>
os::FARPROC AsProc(F Function) {
  return reinterpret_cast<os::FARPROC>(reinterpret_cast<void (*)()>(Function));
}

// The window system links them in; a system without them would answer null.
os::FARPROC LookUpUser32(const char* Library, const char* Name) {
  static const TSystemFunction Table[] = {
      {"GetTouchInputInfo", AsProc(&os::GetTouchInputInfo)},
      {"CloseTouchInputHandle", AsProc(&os::CloseTouchInputHandle)},
      {"RegisterTouchWindow", AsProc(&os::RegisterTouchWindow)},
      {"UnregisterTouchWindow", AsProc(&os::UnregisterTouchWindow)},
      {"IsTouchWindow", AsProc(&os::IsTouchWindow)},
  };
  if (std::strcmp(Library, "user32") != 0) return nullptr;
  for (const TSystemFunction& f : Table)
    if (std::strcmp(f.Name, Name) == 0) return f.Address;
  return nullptr;
}

template <class F>
void Bind(F& Slot, const char* Name) {
  Slot = reinterpret_cast<F>(reinterpret_cast<void (*)()>(SystemFunctionLookup("user32", Name)));
}

constexpr uint32_t kEventMask = 0x1F;  // the event flags the unchanged test compares

// A hovering contact: in range, with none of the move, down and up bits set.
bool InRangeOnly(uint32_t Flags) { return (Flags & 0xF) == os::TOUCHEVENTF_INRANGE; }

}  // namespace

// Read when DetectTouch runs, so a replacement takes effect at the next DetectTouch.
os::FARPROC (*SystemFunctionLookup)(const char* Library, const char* Name) = LookUpUser32;

void DetectTouch() {
  TTouchFunctions f;
  Bind(f.GetTouchInputInfo, "GetTouchInputInfo");
  Bind(f.CloseTouchInputHandle, "CloseTouchInputHandle");
  Bind(f.RegisterTouchWindow, "RegisterTouchWindow");
  Bind(f.UnregisterTouchWindow, "UnregisterTouchWindow");
  Bind(f.IsTouchWindow, "IsTouchWindow");
  // One missing function disables registration too, so a non-null RegisterTouchWindow means the
  // whole set is there.
  if (!f.GetTouchInputInfo || !f.CloseTouchInputHandle || !f.UnregisterTouchWindow || !f.IsTouchWindow)
    f.RegisterTouchWindow = nullptr;
  TouchFunctions = f;
}

// ---- TTouchRecord

void TTouchRecord::MarkDown() {
  // Works only while the record still carries the down flag, that is during DoTouch: CleanUp turns
  // down into move. Until then the start fields of a new record are zero.
  if (!IsDown()) return;
  StartX = X, StartY = Y;
  DownTime = DownTimeCopy = Time;
}

bool TTouchRecord::Displacement(float& DX, float& DY) const {
  if ((Flags & (os::TOUCHEVENTF_MOVE | os::TOUCHEVENTF_DOWN | os::TOUCHEVENTF_UP)) == 0) return false;
  // A travel of 30 pixels at a factor of 1.5 gives 20; without metrics the factor is 1.
  const float factor = MainMetrics && MainMetrics->TrueFactor > 0 ? MainMetrics->TrueFactor : 1.0f;
  DX = (X - StartX) / factor;
  DY = (Y - StartY) / factor;
  return true;
}

// ---- TTouchEngine

TTouchEngine::TTouchEngine(vcl::TComponent* AOwner) : vcl::TComponent(AOwner) {}

TTouchRecord* TTouchEngine::CurrentTouch(int32_t Index) const {
  // The list can be emptied during DoTouch, hence the check against its count as well as the
  // group's.
  if (Index < 0 || Index >= FGroupCount || FGroupStart + Index >= FTouches.Count) return nullptr;
  return FTouches[FGroupStart + Index];
}

int32_t TTouchEngine::Find(uint32_t ContactID) const {
  for (int32_t i = 0; i < FTouches.Count; ++i)
    if (FTouches[i]->ContactID == ContactID) return i;
  return -1;
}

// Behind the control's last record, so its contacts stay adjacent for Deliver; a control without
// records starts a group at the front, where it splits no other.
int32_t TTouchEngine::InsertionPoint(const vcl::TControl* Control) const {
  for (int32_t i = FTouches.Count; i-- > 0;)
    if (FTouches[i]->Control == Control) return i + 1;
  return 0;
}

bool TTouchEngine::HasRecordOf(const vcl::TControl* Control, int32_t Except) const {
  for (int32_t i = 0; i < FTouches.Count; ++i)
    if (i != Except && FTouches[i]->Control == Control) return true;
  return false;
}

void TTouchEngine::HandleTouchMessage(vcl::TWinControl* Window, const vcl::TMessage& Message) {
  if (Window != FWindow) {
    // A record may still point at the old window, which then has to stay watched.
    if (FWindow && !HasRecordOf(FWindow, -1)) RemoveFreeNotification(FWindow);
    FWindow = Window;
    FreeNotification(Window);
  }
  const os::HTOUCHINPUT handle = static_cast<os::HTOUCHINPUT>(Message.LParam);
  // The handle is closed however the handling ends.
  struct TCloser {
    os::HTOUCHINPUT Handle;
    ~TCloser() {
      if (TouchFunctions.CloseTouchInputHandle) TouchFunctions.CloseTouchInputHandle(Handle);
    }
  } closer{handle};
  const os::UINT count = os::LOWORD(Message.WParam);
  if (count == 0 || !TouchFunctions.GetTouchInputInfo) return;
  std::vector<os::TOUCHINPUT> inputs(count);
  if (!TouchFunctions.GetTouchInputInfo(handle, count, inputs.data(), static_cast<int32_t>(sizeof(os::TOUCHINPUT))))
    return;
  std::vector<float> fx(count), fy(count);
  std::vector<os::POINT> points(count);
  for (os::UINT i = 0; i < count; ++i) {
    // Inputs come in hundredths of a pixel: 12345 becomes pixel 123 and fraction 0.45. Floor keeps
    // the fraction positive left of the origin too: -50 becomes pixel -1 and fraction 0.5.
    const float x = static_cast<float>(inputs[i].x) * 0.01f, y = static_cast<float>(inputs[i].y) * 0.01f;
    const float ix = std::floor(x), iy = std::floor(y);
    fx[i] = x - ix, fy[i] = y - iy;
    // Physical and logical pixels are one here: the window system scales nothing.
    points[i] = {static_cast<int32_t>(ix), static_cast<int32_t>(iy)};
  }
  for (os::UINT i = 0; i < count; ++i) Take(inputs[i], points[i], fx[i], fy[i]);
  Deliver();
}

void TTouchEngine::Take(const os::TOUCHINPUT& Input, os::POINT Point, float FX, float FY) {
  int32_t index = Find(Input.dwID);
  if (index >= 0 && !(FTouches[index]->Flags & tfDelivered)) {
    // No contact carries two undelivered events.
    Deliver();
    // The delivery may have deleted records, so the old index is stale. After an up and a new down
    // with the same ID the search finds nothing and a new record is made.
    index = Find(Input.dwID);
  }
  const bool down = (Input.dwFlags & os::TOUCHEVENTF_DOWN) != 0;
  // The target is chosen on touch-down or hover; a moving contact stays with its control even when
  // it leaves it.
  if (down || InRangeOnly(Input.dwFlags)) {
    vcl::TControl* control = vcl::FindDragTarget({Point.x, Point.y}, false);
    // Without a gesture control a new contact gets no record, and a known one loses its control
    // and goes at the next CleanUp.
    if (control && !control->ControlStyle.Contains(vcl::csGestures)) control = nullptr;
    const bool owner = down && control && !HasRecordOf(control, index);
    if (index < 0 && control) {
      index = InsertionPoint(control);
      TTouchRecord* r = FTouches.Insert(index);
      std::memset(r, 0, sizeof *r);
      for (int32_t& slot : r->Slots) slot = -1;
      r->ContactID = Input.dwID;
      r->Flags = owner ? tfOwner : 0;
    }
    if (index >= 0) {
      FTouches[index]->Control = control;
      // Every control a record points at is watched, so that it can go during a touch.
      if (control) FreeNotification(control);
    }
  }
  if (index < 0) return;
  TTouchRecord& r = *FTouches[index];
  if (!r.Control) return;
  const vcl::TPoint client = r.Control->ScreenToClient({Point.x, Point.y});
  const float x = static_cast<float>(client.X) + FX, y = static_cast<float>(client.Y) + FY;
  const bool area = (Input.dwMask & os::TOUCHINPUTMASKF_CONTACTAREA) != 0;
  const float w = area ? static_cast<float>(Input.cxContact) * 0.01f : -1.0f;
  const float h = area ? static_cast<float>(Input.cyContact) * 0.01f : -1.0f;
  // Compared before the fields are overwritten. As CleanUp has turned down into move, a first move
  // at the same spot counts as unchanged.
  const bool unchanged = (r.Flags & kEventMask) == (Input.dwFlags & kEventMask) && r.X == x && r.Y == y &&
                         r.ContactWidth == w && r.ContactHeight == h;
  r.Time = Input.dwTime;
  r.X = x, r.Y = y;
  r.ContactWidth = w, r.ContactHeight = h;
  // Leaving out tfDelivered marks the event as waiting; the owner mark lasts as long as the
  // record.
  r.Flags = (Input.dwFlags & tfSystemMask) | (r.Flags & tfOwner) | (unchanged ? tfUnchanged : 0);
}

void TTouchEngine::Deliver() {
  for (int32_t i = 0; i < FTouches.Count;) {
    vcl::TControl* control = FTouches[i]->Control;
    int32_t end = i;
    // One changed contact is enough to deliver the whole group, resting contacts included.
    bool changed = false;
    for (; end < FTouches.Count && FTouches[end]->Control == control; ++end)
      changed = changed || !(FTouches[end]->Flags & tfUnchanged);
    if (control && changed) {
      FGroupStart = i, FGroupCount = end - i;
      control->DoTouch();  // may free controls: the list keeps its records, they lose the control
    }
    i = end;
  }
  FGroupStart = 0, FGroupCount = 0;
  CleanUp();
}

void TTouchEngine::CleanUp() {
  // Backwards, so that a deletion does not shift the records still to be visited.
  for (int32_t i = FTouches.Count; i-- > 0;) {
    TTouchRecord& r = *FTouches[i];
    if (!r.Control) {
      FTouches.Delete(i);
    } else if ((r.Flags & os::TOUCHEVENTF_UP) || InRangeOnly(r.Flags)) {
      // Copied first, because the record is gone after Delete.
      vcl::TControl* control = r.Control;
      FTouches.Delete(i);
      if (!HasRecordOf(control, -1) && control != FWindow) RemoveFreeNotification(control);
    } else {
      // Until an input comes for it, the record has nothing new: its control is not called again.
      r.Flags |= tfDelivered | tfUnchanged;
      if (r.Flags & os::TOUCHEVENTF_DOWN) r.Flags = (r.Flags & ~os::TOUCHEVENTF_DOWN) | os::TOUCHEVENTF_MOVE;
    }
  }
}

void TTouchEngine::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  if (Operation == vcl::opRemove && AComponent) {
    // Emptying the list also ends a Deliver that is running, as its index is then past the count.
    // For other controls the records stay in place, so the group bounds hold until CleanUp.
    if (AComponent == FWindow) {
      FWindow = nullptr;
      FTouches.Clear();
      FGroupCount = 0;
    }
    for (int32_t i = 0; i < FTouches.Count; ++i)
      if (FTouches[i]->Control == AComponent) FTouches[i]->Control = nullptr;
  }
  vcl::TComponent::Notification(AComponent, Operation);
}

// ---- module start and end

void StartTouchTools() {
  DetectTouch();
  if (!TouchEngine) TouchEngine = new TTouchEngine(nullptr);
}

void EndTouchTools() {
  delete TouchEngine;
  // Lets a later StartTouchTools make a new engine.
  TouchEngine = nullptr;
}

}  // namespace windows
