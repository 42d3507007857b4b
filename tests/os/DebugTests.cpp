/*
 * Checks where debug messages go: to standard error when TERNION_DEBUG asks for it, or into the
 * innermost live capture instead. Printed sets the variable, collects standard error while it
 * sends the messages, then puts the variable back, so one test does not change the next.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "os/Debug.h"

namespace {

using os::OutputDebugStringA;
using os::TDebugCapture;

// What the messages print on standard error with TERNION_DEBUG as given (null: unset).
std::string Printed(const char* debug, const std::vector<const char*>& messages) {
  const char* outer = std::getenv("TERNION_DEBUG");
  // A copy, since setenv may overwrite the string getenv points at.
  const std::optional<std::string> saved = outer ? std::optional<std::string>(outer) : std::nullopt;
  debug ? setenv("TERNION_DEBUG", debug, 1) : unsetenv("TERNION_DEBUG");
  testing::internal::CaptureStderr();
  for (const char* message : messages) OutputDebugStringA(message);
  const std::string printed = testing::internal::GetCapturedStderr();
  saved ? setenv("TERNION_DEBUG", saved->c_str(), 1) : unsetenv("TERNION_DEBUG");
  return printed;
}

TEST(DebugOutput, SilentUnlessAskedFor) {
  EXPECT_EQ(Printed(nullptr, {"quiet"}), "");
  // A newline is added only where the message has none; null prints an empty line.
  EXPECT_EQ(Printed("1", {"one", "two\n", nullptr}), "one\ntwo\n\n") << "a line per message";
}

TEST(DebugOutput, CapturesNestAndTakeEveryMessage) {
  TDebugCapture outer;
  OutputDebugStringA("first");
  {
    TDebugCapture inner;
    OutputDebugStringA("second");
    EXPECT_EQ(inner.Messages(), std::vector<std::string>{"second"});
  }
  OutputDebugStringA("third");
  EXPECT_EQ(Printed("1", {"captured, not printed"}), "");
  EXPECT_EQ(outer.Messages(), (std::vector<std::string>{"first", "third", "captured, not printed"}));
  outer.Clear();
  EXPECT_TRUE(outer.Messages().empty());
}

}  // namespace
