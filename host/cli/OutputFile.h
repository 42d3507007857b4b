#pragma once
// A file the command writes. It is written under a temporary name beside its own and
// renamed to it only when complete, so a failed or cut-short write never leaves a file
// that looks finished, and an earlier file of that name stays as it was. A path that
// names a device or a FIFO (/dev/null, /dev/stdout) is written in place.
#include <cstddef>
#include <string>

namespace host {

class TOutputFile {
 public:
  // Opens the file now, so an unusable path is found before any work; throws
  // std::runtime_error naming the path.
  explicit TOutputFile(const std::string& Path);
  ~TOutputFile();  // without Commit, removes what was written
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  int Descriptor() const { return FDescriptor; }
  const std::string& Path() const { return FPath; }
  void Write(const void* Data, size_t Size);
  // Closes the file, checks that everything reached it, and gives it its name.
  void Commit();

 private:
  [[noreturn]] void Failed(const std::string& What) const;

  std::string FPath;
  std::string FTarget;     // the file renamed onto: the path, or what its link names
  std::string FTemporary;  // empty when written in place
  int FDescriptor = -1;
};

}  // namespace host
