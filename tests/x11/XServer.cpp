/*
 * Starts Xvfb as a child process, learns over a pipe which display it took, and ends it with a
 * signal. An empty display string marks failure and keeps Run() from starting a command, while the
 * process id alone decides whether Kill() has anything to end.
 */
#include "XServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

extern char** environ;

namespace x11test {

namespace {

constexpr int StartTimeoutMs = 10000;

}  // namespace

bool TXServer::HasProgram(const char* Name) {
  return std::system(("command -v " + std::string(Name) + " >/dev/null 2>&1").c_str()) == 0;
}

TXServer::TXServer() {
  if (!HasProgram("Xvfb")) {
    FWhy = "Xvfb is not installed";
    return;
  }
  int fds[2];
  if (pipe(fds) != 0) {
    FWhy = "no pipe for the display number";
    return;
  }
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  // The server writes the display number it chose to the descriptor it is given.
  const std::string fd = std::to_string(fds[1]);
  std::vector<std::string> args{"Xvfb",        "-displayfd", fd,    "-screen", "0",
                                "1024x768x24", "-nolisten",  "tcp", "-noreset"};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawnp(&FPid, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With this copy of the write end left open, a server that dies early would never give end of
  // file, and the loop below would wait out its timeout.
  close(fds[1]);
  if (spawned != 0) {
    FPid = -1;
    close(fds[0]);
    FWhy = "Xvfb cannot be started";
    return;
  }
  std::string number;
  // The timeout holds for each byte, not for the whole number. "99\n" ends at the newline and
  // gives ":99".
  for (;;) {
    pollfd ready{fds[0], POLLIN, 0};
    if (poll(&ready, 1, StartTimeoutMs) <= 0) break;
    char c = 0;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    FWhy = "Xvfb did not report a display number";
    Kill();
    return;
  }
  FDisplay = ":" + number;
}

TXServer::~TXServer() { Kill(); }

void TXServer::Kill() {
  if (FPid <= 0) return;
  kill(FPid, SIGTERM);
  int status = 0;
  waitpid(FPid, &status, 0);
  // Makes a second call do nothing, such as the destructor's after a test has called Kill().
  FPid = -1;
}

bool TXServer::Run(const std::string& Command) const {
  return !FDisplay.empty() && std::system(("DISPLAY=" + FDisplay + " " + Command).c_str()) == 0;
}

}  // namespace x11test
