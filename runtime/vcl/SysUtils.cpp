/*
 * Converts between numbers and text, repairs UTF-8, compares and edits strings, takes file names
 * apart and rounds numbers. The functions keep no state between calls, but FloatToStr reads the
 * shared FormatSettings. StrToIntDef holds the integer parsing rules, and StrToInt adds an
 * exception for text it refuses. Case handling covers ASCII letters alone, so the bytes of
 * multibyte characters pass through unchanged.
 */
#include "vcl/SysUtils.h"

#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstdint>

namespace vcl {

TFormatSettings FormatSettings;
bool IsMultiThread = false;

EAbstractError::EAbstractError() : Exception("Abstract Error") {}

void AbstractError() { throw EAbstractError(); }

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not one.
size_t ValidSequenceLength(std::string_view s, size_t i) {
  const auto at = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t c = at(i);
  if (c < 0x80) return 1;
  size_t n;
  uint32_t minimum;
  uint32_t cp;
  // The lead byte fixes the length, its share of the code point, and the smallest code point that
  // needs this length.
  if ((c & 0xE0) == 0xC0) {
    n = 2, minimum = 0x80, cp = c & 0x1Fu;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3, minimum = 0x800, cp = c & 0x0Fu;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4, minimum = 0x10000, cp = c & 0x07u;
  } else {
    return 0;
  }
  // Checked before the continuation bytes are read, so a sequence cut off by the end of the text
  // is invalid.
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((at(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (at(i + k) & 0x3Fu);
  }
  // Refuses overlong forms (C0 80 decodes to 0, below 0x80), surrogates and values above the
  // Unicode range.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

String UTF8ToString(std::string_view text) {
  String out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t n = ValidSequenceLength(text, i);
    if (n == 0) {
      // Puts U+FFFD in place of one bad byte and resumes at the next, so a text ending in the
      // cut-off E2 82 gets two of them.
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

String UTF8ToString(const char* text) { return text ? UTF8ToString(std::string_view(text)) : String(); }

// Accepts leading blanks, one sign and a "$" or "0x" prefix: "-$10" gives -16. Trailing
// characters, even a blank, give Default.
int StrToIntDef(const String& S, int Default) {
  std::string_view text = S;
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // std::from_chars takes a minus sign itself, so without this test "--5" would pass as 5.
  if (text.starts_with('-') || text.starts_with('+')) return Default;
  int base = 10;
  if (text.starts_with('$')) {
    base = 16, text.remove_prefix(1);
  } else if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16, text.remove_prefix(2);
  }
  // Held in 64 bits so the range can be judged after parsing: "$FFFFFFFF" is first 4294967295,
  // then -1, and "-2147483648" still fits.
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return Default;
  if (negative) value = -value;
  // Hexadecimal texts may give the bit pattern of a negative number.
  if (base == 16 && !negative && value > INT32_MAX && value <= UINT32_MAX) value -= int64_t{1} << 32;
  if (value < INT32_MIN || value > INT32_MAX) return Default;
  return static_cast<int>(value);
}

int StrToInt(const String& S) {
  const int sentinel = StrToIntDef(S, 0);
  // Tells a real zero from a failure by a second default: "0" gives 0 both times, while bad text
  // gives 0 and then 1.
  if (sentinel == 0 && StrToIntDef(S, 1) == 1) throw EConvertError("'" + S + "' is not a valid integer value");
  return sentinel;
}

String IntToStr(int64_t Value) { return std::to_string(Value); }

String IntToHex(uint64_t Value, int Digits) {
  static const char digits[] = "0123456789ABCDEF";
  String text;
  // Runs at least once, so 0 still gets a digit. Digits is a minimum: 255 with 4 gives "00FF", and
  // longer results are not cut.
  do {
    text.insert(text.begin(), digits[Value & 15]);
    Value >>= 4;
  } while (Value);
  while (static_cast<int>(text.size()) < Digits) text.insert(text.begin(), '0');
  return text;
}

String FloatToStr(double Value) {
  char buffer[64];
  // Without a precision, std::to_chars gives the shortest text that reads back as the same double,
  // whatever the C locale, always with '.' as the decimal point.
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, Value);
  String text(buffer, error == std::errc() ? end : buffer);
  for (char& c : text)
    if (c == '.') c = FormatSettings.DecimalSeparator;
  return text;
}

namespace {
char UpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
}  // namespace

String UpperCase(const String& S) {
  String r = S;
  for (char& c : r) c = UpperChar(c);
  return r;
}

String LowerCase(const String& S) {
  String r = S;
  for (char& c : r) c = LowerChar(c);
  return r;
}

int CompareText(const String& A, const String& B) {
  const size_t n = std::min(A.size(), B.size());
  for (size_t i = 0; i < n; ++i) {
    // Compared as unsigned, so bytes from 0x80 up sort after ASCII. Folding to upper case puts '_'
    // after the letters. When one text is a prefix of the other, the shorter sorts first.
    const auto a = static_cast<unsigned char>(UpperChar(A[i]));
    const auto b = static_cast<unsigned char>(UpperChar(B[i]));
    if (a != b) return a < b ? -1 : 1;
  }
  return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

bool SameText(const String& A, const String& B) { return A.size() == B.size() && CompareText(A, B) == 0; }

// Removes control characters as well as blanks. The unsigned cast keeps UTF-8 bytes from looking
// negative and being cut.
String Trim(const String& S) {
  size_t first = 0;
  size_t last = S.size();
  while (first < last && static_cast<unsigned char>(S[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(S[last - 1]) <= ' ') --last;
  return S.substr(first, last - first);
}

String StringReplaceAll(const String& S, const String& From, const String& To) {
  // An empty From would match at every position without moving on, so the loop would never end.
  if (From.empty()) return S;
  String r;
  size_t start = 0;
  // The search runs on in S behind each match, so inserted text is not searched again: "a" to "aa"
  // turns "aba" into "aabaa".
  for (size_t at; (at = S.find(From, start)) != String::npos; start = at + From.size())
    r += S.substr(start, at - start) + To;
  return r + S.substr(start);
}

// Uses the current rounding mode, by default halves to even: 2.5 gives 2 and 3.5 gives 4.
int64_t Round(double Value) { return static_cast<int64_t>(std::nearbyint(Value)); }

int64_t Trunc(double Value) { return static_cast<int64_t>(std::trunc(Value)); }

int32_t MulDiv(int32_t Number, int32_t Numerator, int32_t Denominator) {
  if (Denominator == 0) return -1;
  // Two 32-bit factors cannot overflow a 64-bit product.
  const int64_t product = int64_t{Number} * Numerator;
  // Halves round away from zero, as the system's MulDiv does.
  int64_t q = product / Denominator;
  const int64_t r = product % Denominator;
  // Rounds away from zero when the remainder is at least half the divisor: 5 * 1 / 2 has q = 2, r
  // = 1 and becomes 3. The direction comes from the operands, since q may be 0: -1 * 1 / 2 gives
  // -1.
  if (2 * (r < 0 ? -r : r) >= (Denominator < 0 ? -int64_t{Denominator} : Denominator))
    q += ((product < 0) != (Denominator < 0)) ? -1 : 1;
  return static_cast<int32_t>(q);
}

// Keeps the trailing delimiter, so path and name together make up the input again; ExtractFileName
// relies on that length.
String ExtractFilePath(const String& FileName) {
  const size_t delimiter = FileName.rfind(PathDelim);
  return delimiter == String::npos ? String() : FileName.substr(0, delimiter + 1);
}

String ExtractFileName(const String& FileName) { return FileName.substr(ExtractFilePath(FileName).size()); }

String ExtractFileExt(const String& FileName) {
  const String name = ExtractFileName(FileName);
  // Searched in the bare name, so a dot in a directory does not count. The result includes the
  // dot: "x.tar.gz" gives ".gz".
  const size_t dot = name.rfind('.');
  return dot == String::npos ? String() : name.substr(dot);
}

String IncludeTrailingPathDelimiter(const String& S) {
  // An empty S becomes the delimiter alone.
  return (!S.empty() && S.back() == PathDelim) ? S : S + PathDelim;
}

bool FileExists(const String& FileName) {
  struct stat info {};
  // stat follows symbolic links, so a link to a regular file counts, while a directory does not.
  return stat(FileName.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace vcl
