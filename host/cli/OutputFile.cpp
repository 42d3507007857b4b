#include "OutputFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace host {

namespace {

std::string Folder(const std::string& Path) {
  const size_t slash = Path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : Path.substr(0, slash);
}

std::string BaseName(const std::string& Path) {
  const size_t slash = Path.rfind('/');
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

// Through a link the file it names is replaced, not the link, also when that file is
// still to be made.
std::string LinkTarget(const std::string& Path) {
  struct stat info {};
  if (lstat(Path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return Path;
  if (char* real = realpath(Path.c_str(), nullptr)) {
    std::string target = real;
    std::free(real);
    return target;
  }
  // realpath needs the named file to exist. For a file still to be made the link's own text is
  // read, and a relative one counts from the link's folder: /a/link naming x.wav gives /a/x.wav.
  std::string link(PATH_MAX, '\0');
  const ssize_t n = readlink(Path.c_str(), link.data(), link.size());
  if (n <= 0 || static_cast<size_t>(n) >= link.size()) return Path;
  link.resize(static_cast<size_t>(n));
  return link.front() == '/' ? link : Folder(Path) + "/" + link;
}

// The temporary file a signal that ends the command removes: one at a time, its name
// copied where the handler can read it without allocating.
std::array<char, PATH_MAX + 1> PendingName{};
std::atomic<bool> Pending{false};
constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RemovePending(int Signal) {
  if (Pending.exchange(false)) unlink(PendingName.data());
  // The signal ends the command as it would have without the handler.
  signal(Signal, SIG_DFL);
  raise(Signal);
}

void Watch(const std::string& Temporary) {
  if (Temporary.size() >= PendingName.size()) return;
  Pending.store(false);
  Temporary.copy(PendingName.data(), Temporary.size());
  PendingName[Temporary.size()] = 0;
  Pending.store(true);
  struct sigaction action {};
  action.sa_handler = RemovePending;
  sigemptyset(&action.sa_mask);
  for (int ending : EndingSignals) sigaddset(&action.sa_mask, ending);
  for (int ending : EndingSignals) {
    struct sigaction old {};
    // A signal the caller ignores stays ignored (nohup).
    if (sigaction(ending, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) sigaction(ending, &action, nullptr);
  }
}

void Unwatch() { Pending.store(false); }

}  // namespace

TOutputFile::TOutputFile(const std::string& Path) : FPath(Path) {
  struct stat info {};
  if (Path.empty() || Path.back() == '/') Failed("not a file name");
  if (stat(Path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) Failed("it is a folder");
    if (!S_ISREG(info.st_mode)) {
      FDescriptor = open(Path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      if (FDescriptor < 0) Failed(std::strerror(errno));
      return;
    }
  }
  FTarget = LinkTarget(Path);
  FTemporary = Folder(FTarget) + "/." + BaseName(FTarget) + ".XXXXXX";
  FDescriptor = mkostemp(FTemporary.data(), O_CLOEXEC);
  if (FDescriptor < 0) {
    const int error = errno;
    FTemporary.clear();
    Failed(std::strerror(error));
  }
  Watch(FTemporary);
  // mkostemp makes the file private; the finished one gets the usual permissions.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(FDescriptor, 0666 & ~mask);
}

TOutputFile::~TOutputFile() {
  if (FDescriptor >= 0) close(FDescriptor);
  if (FTemporary.empty()) return;
  Unwatch();
  unlink(FTemporary.c_str());
}

void TOutputFile::Failed(const std::string& What) const {
  throw std::runtime_error("cannot write " + FPath + ": " + What);
}

void TOutputFile::Write(const void* Data, size_t Size) {
  const auto* at = static_cast<const char*>(Data);
  while (Size > 0) {
    // write may take only part of the data, so the loop goes on from there; 0 counts as a failure,
    // not as a reason to loop forever.
    const ssize_t n = write(FDescriptor, at, Size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Failed(n < 0 ? std::strerror(errno) : "nothing was written");
    at += n;
    Size -= static_cast<size_t>(n);
  }
}

void TOutputFile::Commit() {
  // A regular file is flushed to its disk before it takes the name; a device need not be.
  if (!FTemporary.empty() && fsync(FDescriptor) != 0) Failed(std::strerror(errno));
  const int closed = close(FDescriptor);
  FDescriptor = -1;
  if (closed != 0) Failed(std::strerror(errno));
  if (FTemporary.empty()) return;
  if (std::rename(FTemporary.c_str(), FTarget.c_str()) != 0) Failed(std::strerror(errno));
  Unwatch();
  FTemporary.clear();
}

}  // namespace host
