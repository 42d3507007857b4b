/*
 * Hands each debug message to the innermost live capture, or to standard error when there is none
 * and the environment variable is set.
 */
#include "os/Debug.h"

#include <cstdio>
#include <cstdlib>

namespace os {

namespace {

std::mutex CaptureLock;
// Top of a stack linked through FOuter; captures must end in the reverse order of their creation.
TDebugCapture* Capture = nullptr;

}  // namespace

TDebugCapture::TDebugCapture() {
  std::lock_guard<std::mutex> guard(CaptureLock);
  FOuter = Capture;
  Capture = this;
}

TDebugCapture::~TDebugCapture() {
  std::lock_guard<std::mutex> guard(CaptureLock);
  Capture = FOuter;
}

std::vector<std::string> TDebugCapture::Messages() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FMessages;
}

void TDebugCapture::Clear() {
  std::lock_guard<std::mutex> guard(FLock);
  FMessages.clear();
}

void OutputDebugStringA(const char* Text) {
  const std::string message = Text ? Text : "";
  {
    // Held while storing, so the capture cannot finish its destructor midway. Lock order is
    // CaptureLock, then FLock.
    std::lock_guard<std::mutex> guard(CaptureLock);
    if (Capture) {
      std::lock_guard<std::mutex> inner(Capture->FLock);
      Capture->FMessages.push_back(message);
      return;
    }
  }
  if (!std::getenv("TERNION_DEBUG")) return;
  // One write per message, so lines from several threads do not interleave.
  const bool ends = !message.empty() && message.back() == '\n';
  std::fprintf(stderr, "%s%s", message.c_str(), ends ? "" : "\n");
}

}  // namespace os
