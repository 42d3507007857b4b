// The system's one UTF-8 and UTF-16LE codec: the boundaries of each encoded length, and what
// malformed input becomes.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "os/Utf.h"

namespace {

using namespace std::string_literals;

struct TCodeCase {
  char32_t Code;
  std::string Utf8;
};

class Utf8Encoding : public testing::TestWithParam<TCodeCase> {};

TEST_P(Utf8Encoding, EncodesAndDecodesBack) {
  const TCodeCase& c = GetParam();
  EXPECT_EQ(os::Utf8Of(c.Code), c.Utf8);
  if (c.Utf8.empty()) return;
  size_t at = 0;
  EXPECT_EQ(os::NextUtf8(c.Utf8, at), c.Code);
  EXPECT_EQ(at, c.Utf8.size());
}

INSTANTIATE_TEST_SUITE_P(Lengths, Utf8Encoding,
                         testing::Values(TCodeCase{U'\0', "\0"s}, TCodeCase{0x7F, "\x7F"}, TCodeCase{0x80, "\xC2\x80"},
                                         TCodeCase{0x7FF, "\xDF\xBF"}, TCodeCase{0x800, "\xE0\xA0\x80"},
                                         TCodeCase{0xFFFF, "\xEF\xBF\xBF"}, TCodeCase{0x10000, "\xF0\x90\x80\x80"},
                                         TCodeCase{0x10FFFF, "\xF4\x8F\xBF\xBF"}, TCodeCase{0x110000, ""}));

// Malformed input gives U+FFFD: a whole sequence of the right shape, else one byte, so what
// follows is still read.
TEST(Utf8Decoding, MalformedSequencesBecomeReplacement) {
  const std::pair<std::string, size_t> cases[] = {{"\xC0\x80", 1},     {"\xC1\xBF", 1},     {"\xF5", 1},
                                                  {"\x80", 1},         {"\xE2\x82", 1},     {"\xE2\x41", 1},
                                                  {"\xE0\x80\x80", 3}, {"\xED\xA0\x80", 3}, {"\xF4\x90\x80\x80", 4}};
  for (const auto& [bad, step] : cases) {
    SCOPED_TRACE(testing::PrintToString(bad));
    size_t at = 0;
    EXPECT_EQ(os::NextUtf8(bad, at), U'\uFFFD');
    EXPECT_EQ(at, step);
  }
}

TEST(Utf16, DecodesPairsAndReplacesLoneSurrogates) {
  // "A", U+1F600 as a pair, a lone low surrogate, a high one before "B", a high one at the end.
  const std::string units =
      "A\0\x3D\xD8\x00\xDE\x00\xDC\x00\xD8"
      "B\0\x00\xD8"s;
  EXPECT_EQ(os::Utf16LeToUtf8(units),
            "A\xF0\x9F\x98\x80\xEF\xBF\xBD\xEF\xBF\xBD"
            "B\xEF\xBF\xBD");
  EXPECT_EQ(os::Utf16LeToUtf8("A\0B"s), "A");  // the odd last byte is dropped
  EXPECT_EQ(os::Utf16LeUntilZero("A\0B\0\0\0C\0"s), "A\0B\0"s);
  EXPECT_EQ(os::Utf8ToUtf16Le("A\xF0\x9F\x98\x80\xFF"), "A\0\x3D\xD8\x00\xDE\xFD\xFF\0\0"s);
}

}  // namespace
