#pragma once
// A fixture for the window system on the headless backend: a fresh state per test, one
// window class whose procedure records every message and answers as a test asks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "os/Headless.h"
#include "os/Input.h"
#include "os/Messages.h"
#include "os/Window.h"

namespace wstest {

using namespace os;

struct TLogged {
  HWND Window;
  UINT Message;
  WPARAM WParam;
  LPARAM LParam;
};

// What the recording procedure does: an answer of its own, or the default one.
using TAnswer = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

class WindowSystem : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  static LRESULT WINAPI Record(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);

  // A window of the recording class; Parent 0 makes it top-level.
  HWND Make(RECT Bounds, DWORD Style = WS_POPUP | WS_VISIBLE, HWND Parent = 0, DWORD ExStyle = 0);
  // Every message dispatched by GetMessage-style pumping until the queue is empty.
  void Pump();
  // Only the messages of the listed numbers, in order.
  std::vector<TLogged> Only(std::initializer_list<UINT> Messages) const;
  std::vector<UINT> Numbers(std::initializer_list<UINT> Messages) const;

  static std::vector<TLogged>& Log();
  static std::map<UINT, TAnswer>& Answers();
};

// The window tests run on the headless backend whatever display the machine has.
inline const bool kHeadless = (setenv("TERNION_DISPLAY", "headless", 1), true);
inline constexpr const char* kClass = "TRecorder";

inline std::vector<TLogged>& WindowSystem::Log() {
  static std::vector<TLogged> log;
  return log;
}

inline std::map<UINT, TAnswer>& WindowSystem::Answers() {
  static std::map<UINT, TAnswer> answers;
  return answers;
}

inline LRESULT WINAPI WindowSystem::Record(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  Log().push_back({Window, Message, WParam, LParam});
  if (const auto it = Answers().find(Message); it != Answers().end())
    if (const std::optional<LRESULT> r = it->second(Window, Message, WParam, LParam)) return *r;
  return DefWindowProc(Window, Message, WParam, LParam);
}

inline void WindowSystem::SetUp() {
  ASSERT_TRUE(kHeadless && os::IsHeadless());
  headless::Reset();
  Log().clear();
  Answers().clear();
  WNDCLASS c{};
  c.style = CS_DBLCLKS;
  c.lpfnWndProc = Record;
  c.lpszClassName = kClass;
  ASSERT_NE(RegisterClass(&c), 0);
}

inline void WindowSystem::TearDown() {
  headless::Reset();
  EXPECT_TRUE(UnregisterClass(kClass, 0)) << "every window of the test is gone";
  Answers().clear();
}

inline HWND WindowSystem::Make(RECT Bounds, DWORD Style, HWND Parent, DWORD ExStyle) {
  return CreateWindowEx(ExStyle, kClass, "", Style, Bounds.left, Bounds.top, Bounds.right - Bounds.left,
                        Bounds.bottom - Bounds.top, Parent, 0, 0, nullptr);
}

inline void WindowSystem::Pump() {
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

inline std::vector<TLogged> WindowSystem::Only(std::initializer_list<UINT> Messages) const {
  std::vector<TLogged> out;
  for (const TLogged& l : Log())
    for (const UINT m : Messages)
      if (l.Message == m) out.push_back(l);
  return out;
}

inline std::vector<UINT> WindowSystem::Numbers(std::initializer_list<UINT> Messages) const {
  std::vector<UINT> out;
  for (const TLogged& l : Only(Messages)) out.push_back(l.Message);
  return out;
}

}  // namespace wstest
