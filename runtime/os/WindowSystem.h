#pragma once
// The state of the window system shared by its sources (not for use above runtime/os).
//
// One lock guards it all; one condition wakes every waiter when anything changes (a post,
// a send, an event, a clock step). Window procedures, hooks and callbacks are always called
// with the lock released.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "os/Backend.h"
#include "os/GdiObjects.h"
#include "os/Input.h"
#include "os/Messages.h"
#include "os/Pixman.h"
#include "os/Time.h"
#include "os/Window.h"

// Internal to the library: not exported, called directly.
#pragma GCC visibility push(hidden)

namespace os::ws {

using TGuard = std::unique_lock<std::mutex>;
std::mutex& Lock();
// Wakes every waiter (and the host's loop when the display thread's queue changed).
void Changed();
// Waits on the lock until Ready() or the clock reaches DeadlineNs (UINT64_MAX: no limit);
// false on the deadline. On a stepped clock the deadline passes only by steps.
template <class F>
bool WaitUntil(TGuard& Guard, uint64_t DeadlineNs, F&& Ready);
uint64_t NowNs();
void WaitChange(TGuard& Guard, uint64_t DeadlineNs);
// The timer queues' threads wait only for what moves their timers: a timer or queue made,
// changed or deleted, or the clock stepped or switched. TimersChanged wakes them and every
// other waiter; Changed leaves them asleep.
void TimersChanged();
void WaitTimersChange(TGuard& Guard, uint64_t DeadlineNs);
// Under the lock: takes the first signalled event of Objects (all of them with WaitAll);
// WAIT_TIMEOUT when none is, WAIT_FAILED for a handle that is no event.
DWORD TakeSignalled(DWORD Count, const HANDLE* Objects, BOOL WaitAll);
constexpr uint64_t kNoDeadline = UINT64_MAX;
uint64_t DeadlineAfter(DWORD Milliseconds);

template <class F>
bool WaitUntil(TGuard& Guard, uint64_t DeadlineNs, F&& Ready) {
  while (!Ready()) {
    if (DeadlineNs != kNoDeadline && NowNs() >= DeadlineNs) return false;
    WaitChange(Guard, DeadlineNs);
  }
  return true;
}

// Internal flags of WINDOWPOS (as the system has them): the client area did not move / resize.
constexpr UINT SWP_NOCLIENTSIZE = 0x0800;
constexpr UINT SWP_NOCLIENTMOVE = 0x1000;

struct TClass {
  std::string Name;
  WNDCLASS Info{};
  std::string MenuName;
  int32_t Windows = 0;
};

struct TSent {
  HWND Window = 0;
  UINT Message = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
  bool Done = false;
  bool NoWait = false;     // SendNotifyMessage
  bool Abandoned = false;  // the sender gave up (timeout)
};

struct THook {
  HHOOK Handle = 0;
  int32_t Id = 0;
  HOOKPROC Proc = nullptr;
  bool Removed = false;
};

struct TTimer {
  HWND Window = 0;
  uintptr_t Id = 0;
  UINT Elapse = 0;
  TIMERPROC Proc = nullptr;
  uint64_t DueNs = 0;
};

// A key message and the text it produces (TranslateMessage reads it back).
struct TKeyText {
  UINT Message;
  WPARAM WParam;
  LPARAM LParam;
  std::string Text;
};

// An input message, the extra word GetMessageExtraInfo answers while it is handled, and the
// modifier keys its pointer event found held (TModifier bits).
struct TInputMessage : MSG {
  LPARAM ExtraInfo = 0;
  uint8_t Modifiers = 0;
};

struct TQueue {
  DWORD Thread = 0;
  std::deque<std::shared_ptr<TSent>> Sent;
  std::deque<MSG> Posted;
  std::deque<TInputMessage> Input;
  std::deque<TKeyText> KeyTexts;
  bool Quit = false;
  int32_t ExitCode = 0;
  std::vector<TTimer> Timers;
  uintptr_t NextTimerId = 1;
  std::vector<THook> Hooks;  // newest first
  int32_t HookDepth = 0;
  std::vector<std::shared_ptr<TSent>> Handling;  // sent messages being handled, innermost last
  DWORD NewBits = 0;                             // QS_ kinds added since GetQueueStatus looked
  MSG Last{};
  LPARAM LastExtraInfo = 0;
  HWND Active = 0;
  HWND Focus = 0;
  HWND Capture = 0;
  BYTE Keys[256] = {};
  int32_t CursorCount = 0;
  HCURSOR Cursor = 0;
  bool Polling = false;  // the display thread waits in poll()
  bool Ended = false;    // the thread has ended: its windows are gone, sends to it answer 0
};

// When a thread ends: its windows go without messages (their code may be gone already) and
// whatever waits on it is let go.
void EndThread(TQueue& Q);

// The calling thread's queue, made on first use.
extern thread_local constinit TQueue* OwnQueue __attribute__((tls_model("initial-exec")));
TQueue& MakeOwn();
inline TQueue& Own() { return OwnQueue ? *OwnQueue : MakeOwn(); }
TQueue* QueueOf(DWORD Thread);

struct TWindow {
  HWND Handle = 0;
  DWORD Thread = 0;
  std::shared_ptr<TClass> Class;
  WNDPROC Proc = nullptr;
  DWORD Style = 0, ExStyle = 0;
  HWND Parent = 0;       // a window of ours, 0 for top-level, HWND_MESSAGE for message-only
  uint32_t Foreign = 0;  // the foreign native window it lives in (Parent 0, WS_CHILD)
  HWND Owner = 0;
  std::vector<HWND> Children;  // topmost first
  RECT Rect{};                 // in the parent's client coordinates (the screen, or the foreign window)
  RECT Client{};               // the client area in window coordinates
  std::string Text;
  LONG_PTR UserData = 0;
  LONG_PTR Id = 0;
  uintptr_t Instance = 0;
  std::vector<uint8_t> Extra;
  std::map<std::string, HANDLE> Props;
  TRegion Update;  // client coordinates
  bool Erase = false;
  bool InternalPaint = false;
  bool FramePending = false;  // the non-client area wants WM_NCPAINT at the next BeginPaint
  bool Redraw = true;
  TRegion Dirty;  // window coordinates: drawn while redraw was off
  bool Destroying = false;
  bool Created = false;
  bool Maximized = false, Minimized = false;
  RECT Restore{};
  TNativeWindow Native = 0;
  std::shared_ptr<TPixelBuffer> Pixels;
  std::optional<TRegion> Shape;  // SetWindowRgn, window coordinates
  bool LayeredSet = false;
  BYTE LayeredAlpha = 255;
  DWORD LayeredFlags = 0;
  COLORREF LayeredKey = 0;
  ULONG TouchFlags = 0;
  bool Touch = false;
  bool AcceptFiles = false;  // DragAcceptFiles
  HCURSOR NativeCursor = 0;
};

// Windows by handle; Find answers null for unknown and destroyed ones.
TWindow* Find(HWND Window);
// As Find, and sets ERROR_INVALID_WINDOW_HANDLE when there is none.
TWindow* Need(HWND Window);
// Need, and owned by the calling thread (else ERROR_ACCESS_DENIED and nullptr).
TWindow* NeedOwn(HWND Window);
std::unordered_map<HWND, std::unique_ptr<TWindow>>& Windows();
// Top-level windows (and those in foreign windows), topmost first.
std::vector<HWND>& TopLevel();
// The list a window's siblings are kept in.
std::vector<HWND>& SiblingsOf(TWindow& W);

// Calls the window procedure (hooks of the calling thread included), the lock released.
LRESULT CallProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
// Sends on the own thread or across threads.
LRESULT Send(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
// Posts an input message to the queue of the window's thread (lock held).
void PostInput(const TWindow& W, UINT Message, WPARAM WParam, LPARAM LParam, POINT Screen, DWORD Time,
               LPARAM ExtraInfo = 0, uint8_t Modifiers = 0);
// Posts a message (lock held).
void PostLocked(TQueue& Q, HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
// Calls the hooks of Id on the calling thread until one answers non-zero.
LRESULT CallHooks(int32_t Id, int32_t Code, WPARAM WParam, LPARAM LParam);
bool HasHooks(int32_t Id);

// Geometry (lock held): the screen position of a window's top-left / client top-left.
POINT ScreenOrigin(const TWindow& W);
POINT ClientOrigin(const TWindow& W);
RECT ScreenRect(const TWindow& W);
bool IsVisible(const TWindow& W);  // with all its parents
HWND Root(HWND Window);

// SetWindowPos; FromNative: the change came from the display (nothing is sent back to it).
BOOL Position(HWND Window, HWND After, int32_t X, int32_t Y, int32_t Cx, int32_t Cy, UINT Flags, bool FromNative);
// The deepest window under a screen point among Start (0: every top-level window) and its
// descendants, with the hit-test code it answered.
HWND HitTest(POINT Screen, HWND Start, LRESULT& Code);
HWND WindowOfNative(TNativeWindow Native);
// A drop of files from the display: WM_DROPFILES to the window under it that takes files
// (lock released).
void DeliverFileDrop(const TBackendEvent& E);
void ResetFileDrops();

// The display thread pulls native events; 0 until a window or the loop asks for them.
DWORD DisplayThread();
void BecomeDisplayThread();
// Takes the backend's pending events and turns them into messages (lock released).
bool TakeNativeEvents();
bool DisplayLost();
// A native event waits that no descriptor announces (headless input): set under the lock.
void NoteNativePending();
bool TakeNativePending();

// Painting (lock held): invalidates a region in client coordinates.
void InvalidateLocked(TWindow& W, const TRegion& Region, bool Erase, bool Children);
// The client area is smaller than the window: there is a non-client frame to paint.
bool HasFrame(const TWindow& W);
// Presents Area (coordinates of the root's window) of the pixels W draws on.
void Present(TWindow& W, const TRegion& Area);
// The window whose native window and pixels W draws on (W itself for top-level windows and
// those embedded in foreign windows); null inside message-only windows.
TWindow* SurfaceRoot(const TWindow& W);
// Where W's window rectangle lies in its root's window coordinates.
POINT OffsetInRoot(const TWindow& W);
// A window whose update region waits, of the given thread and filter.
HWND PaintPending(DWORD Thread, HWND Filter);
// Makes (or remakes for a new size) the window's pixels and native window.
void ResizePixels(TWindow& W);
// What W may draw on, in its root's window coordinates: its client area (or its whole window),
// inside every parent's client area, without the siblings above it (WS_CLIPSIBLINGS) and
// without its children when asked.
TRegion VisibleArea(const TWindow& W, bool Client, bool ClipChildren);

// Timers (lock held)
void DropTimers(HWND Window);
std::optional<MSG> DueTimer(TQueue& Q, HWND Filter, UINT Min, UINT Max, bool Remove);
uint64_t NextTimerNs(const TQueue& Q);

// Timer queues on a stepped clock: all callbacks due by now have run; the next due time.
bool TimerQueuesIdle();
uint64_t NextQueueTimerNs();
// Fresh state for the next test (headless Reset).
void ResetInput();
void ResetTimerQueues();

// Input state
// Shift, Ctrl and Alt of a key state (the asynchronous one or a thread's) follow the modifier
// keys a pointer event reports (TModifier bits; nothing without ModKnown).
void FollowModifiers(BYTE* Keys, uint8_t Modifiers);
// The modifier (TModifier bit) a key gives, either side or the generic one; 0 for other keys.
uint8_t ModifierOfKey(UINT VirtualKey);
void DropInputState(HWND Window, bool Destroyed);
// When a hover being tracked falls due (kNoDeadline: none).
uint64_t HoverDueNs();  // capture, focus, tracking of a window that goes away
void SetCursorLocked(HCURSOR Cursor);
uint32_t NativeCursorOf(HCURSOR Cursor);

// Last error of the calling thread.
void Fail(DWORD Error);
// Handles of events, timer queues, timers, hooks and touch inputs.
HANDLE NewKernelHandle();
void DrainWakeFd();
// Handles one message sent from another thread to the calling one; false when none waits.
bool HandleSent(TGuard& Guard);
// Whether a message passes a window filter (lock held).
bool PassesWindow(HWND Message, HWND Filter);
POINT CursorScreen();
DWORD TickNow();

}  // namespace os::ws

#pragma GCC visibility pop
