/*
 * Runs small tables of inputs and expected results through the conversion, file name, rounding and
 * text helpers. The cases sit mostly at the edges, where a rewrite would be likely to change
 * behaviour.
 */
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
      {"42", 42},
      {"  -17", -17},
      {"+8", 8},
      {"$1F", 31},
      {"0x10", 16},
      {"$FFFFFFFF", -1},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", 99},
      {"", 99},
      {"12a", 99},
      {"--1", 99},
      {"1 ", 99},
      {"$", 99},
  };
  // Leading blanks are accepted but trailing ones are not. Hexadecimal may use all 32 bits, so
  // $FFFFFFFF is -1, while decimal 2147483648 is one above the largest int and gives the default
  // 99.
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
  // Only a dot after the last slash starts an extension, so /dir.d/name has none.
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

namespace {

using namespace vcl;

TEST(SysUtils, RoundingIsHalfToEvenAndMulDivHalfAwayFromZero) {
  struct {
    double Value;
    int64_t Rounded;
  } const rounds[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.5001, 3}};
  for (const auto& c : rounds) EXPECT_EQ(Round(c.Value), c.Rounded) << c.Value;
  EXPECT_EQ(Trunc(-2.7), -2);
  struct {
    int32_t N, Num, Den, Expected;
  } const muldivs[] = {{43, 3, 2, 65}, {-11, 144, 96, -17},           {10, 144, 96, 15}, {7, 1, 2, 4}, {-7, 1, 2, -4},
                       {5, 2, 0, -1},  {2147483647, 2, 2, 2147483647}};
  // 43 * 3 / 2 is 64.5 and becomes 65; -11 * 144 / 96 is -16.5 and becomes -17. A zero divisor
  // gives -1, and 2147483647 * 2 needs an intermediate wider than 32 bits.
  for (const auto& c : muldivs) EXPECT_EQ(MulDiv(c.N, c.Num, c.Den), c.Expected) << c.N << '*' << c.Num << '/' << c.Den;
}

TEST(SysUtils, TextHelpers) {
  EXPECT_EQ(CompareText("abc", "ABD"), -1);
  EXPECT_TRUE(SameText("TForm", "tform"));
  EXPECT_FALSE(SameText("TForm", "TForms"));
  EXPECT_EQ(Trim(" \tx y\r\n"), "x y");
  EXPECT_EQ(UpperCase("aBc1"), "ABC1");
  // The replacement contains the searched text, so inserted text must not be searched again, or
  // the work would never end.
  EXPECT_EQ(StringReplaceAll("a-b-c", "-", "+-"), "a+-b+-c");
  EXPECT_EQ(IntToHex(0x6E685D, 8), "006E685D");
  EXPECT_EQ(StrToInt("$10"), 16);
  EXPECT_THROW(StrToInt("1x"), EConvertError);
  EXPECT_EQ(FloatToStr(0.1), "0.1");
}

}  // namespace
