#include "os/MessageBox.h"

#include <cstdio>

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
  std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
  return IDOK;
}

}  // namespace os
