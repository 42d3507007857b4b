/*
 * Answers a message box from one of three places, tried in order: the innermost capture, the
 * backend's box on a display, then standard error with IDOK. A capture records the box and gives
 * its fixed answer, so nothing is shown. The captures form a stack linked through FOuter and
 * guarded by CaptureLock, so they have to end in the reverse order of their creation.
 */
#include "os/MessageBox.h"

#include <cstdio>

#include "os/Backend.h"
#include "os/WindowSystem.h"

namespace os {

namespace {

std::mutex CaptureLock;
TMessageBoxCapture* Capture = nullptr;

}  // namespace

TMessageBoxCapture::TMessageBoxCapture(int AAnswer) : FAnswer(AAnswer) {
  std::lock_guard<std::mutex> guard(CaptureLock);
  FOuter = Capture;
  Capture = this;
}

TMessageBoxCapture::~TMessageBoxCapture() {
  std::lock_guard<std::mutex> guard(CaptureLock);
  Capture = FOuter;
}

std::vector<TMessageBoxCapture::TBox> TMessageBoxCapture::Boxes() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FBoxes;
}

int MessageBoxA(HWND Owner, const char* Text, const char* Caption, UINT Type) {
  const std::string text = Text ? Text : "";
  // A null caption is the system's "Error".
  const std::string caption = Caption ? Caption : "Error";
  {
    std::lock_guard<std::mutex> guard(CaptureLock);
    if (Capture) {
      std::lock_guard<std::mutex> inner(Capture->FLock);
      Capture->FBoxes.push_back({Owner, text, caption, Type});
      return Capture->FAnswer;
    }
  }
  // A display shows a box of its own, above the owner's window.
  if (!IsHeadless()) {
    TNativeWindow owner = 0;
    {
      ws::TGuard guard(ws::Lock());
      if (const ws::TWindow* w = ws::Find(Owner))
        if (const ws::TWindow* root = ws::SurfaceRoot(*w)) owner = root->Native;
    }
    // The window lock is released before this call. An answer of 0 falls through to standard
    // error.
    if (const int answer = Backend().MessageBox(owner, text.c_str(), caption.c_str(), Type)) return answer;
  }
  std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
  return IDOK;
}

}  // namespace os
