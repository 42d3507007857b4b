#pragma once
// The debugger output: silent unless TERNION_DEBUG is set (then each message goes to
// standard error); tests capture it.
#include <mutex>
#include <string>
#include <vector>

namespace os {

void OutputDebugStringA(const char* Text);

// While one exists, every message is kept here instead of being printed; captures
// nest, the innermost one receives.
class TDebugCapture {
 public:
  TDebugCapture();
  ~TDebugCapture();
  TDebugCapture(const TDebugCapture&) = delete;
  TDebugCapture& operator=(const TDebugCapture&) = delete;

  std::vector<std::string> Messages() const;
  void Clear();

 private:
  friend void OutputDebugStringA(const char* Text);
  mutable std::mutex FLock;
  std::vector<std::string> FMessages;
  TDebugCapture* FOuter;
};

}  // namespace os
