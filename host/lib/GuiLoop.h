#pragma once
// The GUI thread of a host: the loop over the OS layer's message queue (run until quit, or
// pump what is pending from a foreign loop that polls a descriptor), the plug-in's share of a
// host's poll loop through the contract alone, and host windows an editor is parented into.
// Everything here runs on the GUI thread.
#include <cstdint>
#include <string>

#include "os/Messages.h"
#include "os/Window.h"
#include "plugin/KP_PlugClass.h"

namespace host {

class TGuiLoop {
 public:
  TGuiLoop();
  // Dispatches messages, waiting for them, until WM_QUIT; answers its exit code. When the
  // display goes away the loop ends with -1.
  int Run();
  // Dispatches what waits without blocking; false once a quit was asked for or the display
  // was lost (the quit stays queued, so Run would end at once too).
  bool PumpPending();
  // Readable when the GUI thread has something to do: native events, posted or sent
  // messages. Timers are not on it: poll for at most TimeoutMs.
  int FileDescriptor() const { return FFd; }
  // How long a foreign loop may sleep before pumping (INFINITE: until the descriptor says).
  uint32_t TimeoutMs() const;

 private:
  int FFd = -1;
};

// Where the plug-in's work waits (pcQueryEventLoop); when the plug-in does not answer, no
// descriptor and a timeout of 25 ms (HostIdle 40 times a second).
kp::EventLoopInfo QueryEventLoop(kp::TKestrelPlug* Plug);
// Waits until the descriptor is readable or the timeout has passed, at most MaxMs (-1: no
// bound); a poll loop then calls HostIdle. True when the descriptor is readable.
bool WaitForWork(const kp::EventLoopInfo& Loop, int32_t MaxMs = -1);

// A top-level window of the host, of the class "TernionHostWindow", sized to hold an editor.
// Closing it (by the user or the window manager) destroys it and, when QuitOnClose, posts
// WM_QUIT.
class THostWindow {
 public:
  THostWindow(const std::string& Title, int32_t Width, int32_t Height, bool QuitOnClose = true);
  ~THostWindow();
  THostWindow(const THostWindow&) = delete;
  THostWindow& operator=(const THostWindow&) = delete;

  // 0 when the window could not be made or is gone.
  os::HWND Handle() const;
  // Sizes the client area.
  void SetClientSize(int32_t Width, int32_t Height);
  // Shows or hides the window (it is made shown). Nothing in a hidden window is painted.
  void SetVisible(bool Visible);
  // From now on a request to close (the window manager's close button) only marks the window,
  // so the host can take its editor out before it destroys the window with Close.
  void HoldOnClose();
  bool CloseRequested() const;
  void Close();

 private:
  os::HWND FHandle = 0;
};

// The plug-in's editor shown in a host window (ShowEditor) while this lives, and hidden again,
// out of the window, before the window goes.
class TShownEditor {
 public:
  TShownEditor(kp::TKestrelPlug* Plug, os::HWND Parent);
  ~TShownEditor();
  TShownEditor(const TShownEditor&) = delete;
  TShownEditor& operator=(const TShownEditor&) = delete;

  // The editor window's size, as the plug-in made it.
  os::SIZE Size() const;

 private:
  kp::TKestrelPlug* FPlug;
};

}  // namespace host
