#pragma once
// A private X server for one test: Xvfb on a display number it picks itself (several
// run at once on a shared machine), stopped when the object goes. Tools such as xdotool
// run against it through Run().
#include <sys/types.h>

#include <string>

namespace x11test {

class TXServer {
 public:
  TXServer();
  ~TXServer();
  TXServer(const TXServer&) = delete;
  TXServer& operator=(const TXServer&) = delete;

  // Empty when the server could not be started; Why() then says why.
  const std::string& Display() const { return FDisplay; }
  const std::string& Why() const { return FWhy; }
  // Runs a shell command with DISPLAY set to this server; true when it exits with 0.
  bool Run(const std::string& Command) const;
  // Ends the server at once (for tests of a lost connection).
  void Kill();

  static bool HasProgram(const char* Name);

 private:
  pid_t FPid = -1;
  std::string FDisplay;
  std::string FWhy;
};

}  // namespace x11test
