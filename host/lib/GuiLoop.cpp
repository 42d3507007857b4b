/*
 * Runs the message loop of the GUI thread and makes the host's top-level windows. Messages taken
 * by Run or PumpPending reach HostWindowProc, which fits the child to the window and turns a
 * window's destruction into a quit. Whether it does so is stored as a property on the window
 * itself, set by the THostWindow constructor and taken off by its destructor.
 */
#include "host/lib/GuiLoop.h"

#include <mutex>

namespace host {

namespace {

constexpr const char* kHostClass = "TernionHostWindow";
constexpr const char* kQuitProp = "TernionQuitOnClose";

os::LRESULT WINAPI HostWindowProc(os::HWND Window, os::UINT Message, os::WPARAM WParam, os::LPARAM LParam) {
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

// Every THostWindow constructor calls this; the once_flag keeps the class from being registered
// again for a second window.
void RegisterHostClass() {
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
    // GetMessage answers below zero on failure and zero for WM_QUIT, so neither may reach
    // DispatchMessage.
    if (r < 0) return -1;
    // A lost display also ends in zero, and then wParam holds no exit code worth returning.
    if (r == 0) return os::IsDisplayLost() ? -1 : static_cast<int>(m.wParam);
    os::TranslateMessage(&m);
    os::DispatchMessage(&m);
  }
}

bool TGuiLoop::PumpPending() { return os::PumpPending() != 0; }

uint32_t TGuiLoop::TimeoutMs() const { return os::NextTimerDue(); }

THostWindow::THostWindow(const std::string& Title, int32_t Width, int32_t Height, bool QuitOnClose) {
  RegisterHostClass();
  FHandle = os::CreateWindowEx(0, kHostClass, Title.c_str(), os::WS_OVERLAPPEDWINDOW, os::CW_USEDEFAULT, 0, Width,
                               Height, 0, 0, 0, nullptr);
  // A failed creation leaves FHandle at 0, which Handle passes on to the caller.
  if (!FHandle) return;
  if (QuitOnClose) os::SetProp(FHandle, kQuitProp, 1);
  os::ShowWindow(FHandle, os::SW_SHOW);
}

THostWindow::~THostWindow() {
  if (os::IsWindow(FHandle)) {
    // Must come before DestroyWindow: with the property gone, WM_DESTROY posts no quit, so only a
    // window closed from outside ends the loop.
    os::RemoveProp(FHandle, kQuitProp);
    os::DestroyWindow(FHandle);
  }
}

// Asked afresh each time, because the user can close the window while this object lives on.
os::HWND THostWindow::Handle() const { return os::IsWindow(FHandle) ? FHandle : 0; }

void THostWindow::SetClientSize(int32_t Width, int32_t Height) {
  os::SetWindowPos(FHandle, 0, 0, 0, Width, Height, os::SWP_NOMOVE | os::SWP_NOZORDER | os::SWP_NOACTIVATE);
}

}  // namespace host
