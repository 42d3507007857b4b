#include <gtest/gtest.h>

#include "TestFiles.h"
#include "vcl/SysUtils.h"

namespace {

using namespace vcl;

TEST(SysUtils, StrToIntDef) {
  struct {
    const char* Text;
    int Expected;
  } const cases[] = {
      {"42", 42},          {"  -17", -17},       {"+8", 8},           {"$1F", 31},        {"0x10", 16},
      {"$FFFFFFFF", -1},   {"2147483647", 2147483647}, {"-2147483648", INT32_MIN}, {"2147483648", 99},
      {"", 99},            {"12a", 99},          {"--1", 99},         {"1 ", 99},         {"$", 99},
  };
  for (const auto& c : cases) EXPECT_EQ(StrToIntDef(c.Text, 99), c.Expected) << '"' << c.Text << '"';
}

TEST(SysUtils, FileNames) {
  struct {
    const char* Name;
    const char* Path;
    const char* File;
    const char* Ext;
  } const cases[] = {
      {"/opt/lib/viv_udar2.dll", "/opt/lib/", "viv_udar2.dll", ".dll"},
      {"viv_udar2", "", "viv_udar2", ""},
      {"/dir.d/name", "/dir.d/", "name", ""},
      {"/folder/", "/folder/", "", ""},
      {"a.b.c", "", "a.b.c", ".c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractFilePath(c.Name), c.Path) << c.Name;
    EXPECT_EQ(ExtractFileName(c.Name), c.File) << c.Name;
    EXPECT_EQ(ExtractFileExt(c.Name), c.Ext) << c.Name;
  }
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");

  testing_files::TTempFolder folder;
  const std::string file = folder.Write("f.txt", "x");
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(FileExists(folder.Path())) << "a folder is not a file";
  EXPECT_FALSE(FileExists(folder.Path() + "/none"));
}

}  // namespace
