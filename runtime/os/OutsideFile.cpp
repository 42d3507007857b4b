/*
 * Opens a file, checks its type on the open descriptor, then reads it in chunks under a byte cap,
 * passing the reason for a failure out through Why.
 */
#include "os/OutsideFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace os {

int OpenOutsideFile(const std::string& Path, std::string& Why, bool* Missing) {
  if (Missing) *Missing = false;
  const int fd = open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (Missing) *Missing = errno == ENOENT;
    Why = std::string("cannot open: ") + std::strerror(errno);
    return -1;
  }
  // Testing the descriptor rather than the path means the file checked is the one later read.
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    Why = std::string("cannot read: ") + std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    Why = "not a regular file";
  } else {
    return fd;
  }
  close(fd);
  return -1;
}

bool ReadOutsideFile(const std::string& Path, size_t MaxBytes, std::string& Bytes, std::string& Why, bool* Missing) {
  Bytes.clear();
  // Must start empty, since the loop and the result both take an empty Why as success.
  Why.clear();
  const int fd = OpenOutsideFile(Path, Why, Missing);
  if (fd < 0) return false;
  struct stat info {};
  // If fstat fails, st_size stays 0 and the check inside the loop alone enforces the cap.
  if (fstat(fd, &info) == 0 && static_cast<unsigned long long>(info.st_size) > MaxBytes) {
    Why = "larger than " + SizeText(MaxBytes);
  } else {
    // It may grow while it is read: the cap holds for what is read too.
    Bytes.reserve(static_cast<size_t>(info.st_size));
    char chunk[16384];
    while (Why.empty()) {
      const ssize_t n = read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Why = std::string("cannot read: ") + std::strerror(errno);
      if (n <= 0) break;
      Bytes.append(chunk, static_cast<size_t>(n));
      // Bytes may pass the cap by up to one chunk before the loop stops; it is emptied below.
      if (Bytes.size() > MaxBytes) Why = "larger than " + SizeText(MaxBytes);
    }
  }
  close(fd);
  if (!Why.empty()) Bytes.clear();
  return Why.empty();
}

std::string SizeText(size_t Bytes) {
  // Only whole multiples of 1 MiB are shortened: 16777216 gives "16 MiB", 1000 gives "1000 bytes".
  return Bytes % (1 << 20) == 0 ? std::to_string(Bytes >> 20) + " MiB" : std::to_string(Bytes) + " bytes";
}

}  // namespace os
