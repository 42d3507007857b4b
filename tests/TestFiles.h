#pragma once
// A temporary folder for files a test writes; removed with everything in it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace testing_files {

class TTempFolder {
 public:
  TTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ternion-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    FPath = pattern;
  }
  ~TTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::string& Path() const { return FPath; }

  // Writes Name (folders are made) and returns its full path.
  std::string Write(const std::string& Name, const std::string& Text) const {
    const std::filesystem::path file = std::filesystem::path(FPath) / Name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << Text;
    return file.string();
  }

 private:
  std::string FPath;
};

}  // namespace testing_files
