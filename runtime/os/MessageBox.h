#pragma once
// Message boxes. On a display a small window of the backend's own asks the user; without
// one the text and the caption go to standard error and the answer is IDOK; tests capture
// the boxes instead.
#include <mutex>
#include <string>
#include <vector>

#include "os/WinTypes.h"

namespace os {

// Buttons.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
// Icons.
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
// Default button and modality.
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_APPLMODAL = 0x0;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr UINT MB_SETFOREGROUND = 0x10000;
constexpr UINT MB_TOPMOST = 0x40000;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

int MessageBoxA(HWND Owner, const char* Text, const char* Caption, UINT Type);

// While one exists, boxes are recorded here (innermost capture) and answered with Answer.
class TMessageBoxCapture {
 public:
  struct TBox {
    HWND Owner;
    std::string Text;
    std::string Caption;
    UINT Type;
  };
  explicit TMessageBoxCapture(int AAnswer = IDOK);
  ~TMessageBoxCapture();
  TMessageBoxCapture(const TMessageBoxCapture&) = delete;
  TMessageBoxCapture& operator=(const TMessageBoxCapture&) = delete;

  std::vector<TBox> Boxes() const;

 private:
  friend int MessageBoxA(HWND, const char*, const char*, UINT);
  mutable std::mutex FLock;
  std::vector<TBox> FBoxes;
  int FAnswer;
  TMessageBoxCapture* FOuter;
};

}  // namespace os
