/*
 * Runs a host's GUI thread on the OS layer's message queue and holds the windows that editors are
 * shown in. A host either gives its thread to the blocking loop, or polls a descriptor with a
 * timeout and pumps what is pending. Window state that the window procedure needs is kept as
 * properties on the window itself, set by the window object and read when messages arrive. An
 * editor is shown by passing a parent window to the plug-in and hidden by passing 0.
 */
#include "host/lib/GuiLoop.h"

#include <poll.h>

#include <algorithm>
#include <mutex>

namespace host {

namespace {

constexpr const char* kHostClass = "TernionHostWindow";
constexpr const char* kQuitProp = "TernionQuitOnClose";
// How often HostIdle is called when the plug-in does not say where its work waits: 40 times a
// second, as a host without a poll loop does.
constexpr int32_t UnaskedIdleMs = 25;
constexpr const char* kHoldProp = "TernionHoldOnClose";
constexpr const char* kRequestedProp = "TernionCloseRequested";

os::LRESULT WINAPI HostWindowProc(os::HWND Window, os::UINT Message, os::WPARAM WParam, os::LPARAM LParam) {
  // Returning here keeps the message from DefWindowProc, which would destroy the window. The mark
  // is what CloseRequested reads later.
  if (Message == os::WM_CLOSE && os::GetProp(Window, kHoldProp)) {
    os::SetProp(Window, kRequestedProp, 1);
    return 0;
  }
  if (Message == os::WM_DESTROY && os::GetProp(Window, kQuitProp)) os::PostQuitMessage(0);
  if (Message == os::WM_SIZE) {
    // The editor fills the window: its first child follows the client size.
    if (const os::HWND child = os::GetWindow(Window, os::GW_CHILD))
      os::SetWindowPos(child, 0, 0, 0, os::LOWORD(static_cast<uintptr_t>(LParam)),
                       os::HIWORD(static_cast<uintptr_t>(LParam)),
                       os::SWP_NOZORDER | os::SWP_NOACTIVATE | os::SWP_NOMOVE);
  }
  return os::DefWindowProc(Window, Message, WParam, LParam);
}

void RegisterHostClass() {
  // A window class is registered once per process, however many windows are made.
  static std::once_flag once;
  std::call_once(once, [] {
    os::WNDCLASS c{};
    c.lpfnWndProc = HostWindowProc;
    c.lpszClassName = kHostClass;
    c.hbrBackground = 16;  // the button face colour + 1
    os::RegisterClass(&c);
  });
}

}  // namespace

TGuiLoop::TGuiLoop() : FFd(os::EventLoopFd()) {}

int TGuiLoop::Run() {
  os::MSG m;
  for (;;) {
    const os::BOOL r = os::GetMessage(&m, 0, 0, 0);
    if (r < 0) return -1;
    // GetMessage answers 0 for WM_QUIT, whose wParam is the exit code; a lost display is told
    // apart here so that it is not taken for a normal quit.
    if (r == 0) return os::IsDisplayLost() ? -1 : static_cast<int>(m.wParam);
    os::TranslateMessage(&m);
    os::DispatchMessage(&m);
  }
}

bool TGuiLoop::PumpPending() { return os::PumpPending() != 0; }

uint32_t TGuiLoop::TimeoutMs() const { return os::NextTimerDue(); }

kp::EventLoopInfo QueryEventLoop(kp::TKestrelPlug* Plug) {
  kp::EventLoopInfo loop{-1, -1};
  // Whatever the plug-in wrote into loop counts only if it answered 1.
  if (Plug->HostCommand(kp::pcQueryEventLoop, 0, reinterpret_cast<intptr_t>(&loop)) != 1) return {-1, UnaskedIdleMs};
  return loop;
}

bool WaitForWork(const kp::EventLoopInfo& Loop, int32_t MaxMs) {
  int32_t wait = Loop.TimeoutMs;
  // A negative timeout means no bound, so it must not go through min: -1 with MaxMs 100 waits 100
  // ms, while 25 with MaxMs 100 waits 25 ms.
  if (MaxMs >= 0) wait = wait < 0 ? MaxMs : std::min(wait, MaxMs);
  pollfd ready{Loop.Fd, POLLIN, 0};
  // Without a descriptor poll gets a count of 0 and merely sleeps, so the result is false. A
  // failed or interrupted poll also gives false.
  return poll(&ready, Loop.Fd >= 0 ? 1 : 0, wait) > 0 && (ready.revents & POLLIN);
}

THostWindow::THostWindow(const std::string& Title, int32_t Width, int32_t Height, bool QuitOnClose) {
  RegisterHostClass();
  FHandle = os::CreateWindowEx(0, kHostClass, Title.c_str(), os::WS_OVERLAPPEDWINDOW, os::CW_USEDEFAULT, 0, Width,
                               Height, 0, 0, 0, nullptr);
  if (!FHandle) return;
  if (QuitOnClose) os::SetProp(FHandle, kQuitProp, 1);
  os::ShowWindow(FHandle, os::SW_SHOW);
}

THostWindow::~THostWindow() {
  if (os::IsWindow(FHandle)) {
    // Taking the property off first means that destroying this object posts no WM_QUIT; only a
    // close while it lives ends the loop.
    os::RemoveProp(FHandle, kQuitProp);
    Close();
  }
}

// The window can be destroyed behind this object's back, by the user for instance, so the stored
// handle is checked each time.
os::HWND THostWindow::Handle() const { return os::IsWindow(FHandle) ? FHandle : 0; }

void THostWindow::SetClientSize(int32_t Width, int32_t Height) {
  os::SetWindowPos(FHandle, 0, 0, 0, Width, Height, os::SWP_NOMOVE | os::SWP_NOZORDER | os::SWP_NOACTIVATE);
}

void THostWindow::SetVisible(bool Visible) {
  if (Handle()) os::ShowWindow(FHandle, Visible ? os::SW_SHOW : os::SW_HIDE);
}

void THostWindow::HoldOnClose() {
  if (Handle()) os::SetProp(FHandle, kHoldProp, 1);
}

// A window that is already gone counts as a close request, so a host waiting on this cannot wait
// for ever.
bool THostWindow::CloseRequested() const { return !Handle() || os::GetProp(FHandle, kRequestedProp); }

void THostWindow::Close() {
  if (os::IsWindow(FHandle)) os::DestroyWindow(FHandle);
}

TShownEditor::TShownEditor(kp::TKestrelPlug* Plug, os::HWND Parent) : FPlug(Plug) {
  FPlug->HostCommand(kp::pcShowEditor, 0, static_cast<intptr_t>(Parent));
}

TShownEditor::~TShownEditor() {
  // Parent 0 hides the editor. The plug-in is held by plain pointer and must still exist here; the
  // HostIdle after it gives the plug-in a turn for work it left to idle time.
  FPlug->HostCommand(kp::pcShowEditor, 0, 0);
  FPlug->HostIdle();
}

os::SIZE TShownEditor::Size() const {
  os::RECT r{};
  if (!FPlug->EditorHandle || !os::GetWindowRect(FPlug->EditorHandle, &r)) return {0, 0};
  return {r.right - r.left, r.bottom - r.top};
}

}  // namespace host
