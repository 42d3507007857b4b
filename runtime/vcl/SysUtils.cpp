#include "vcl/SysUtils.h"

#include <sys/stat.h>

#include <charconv>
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
  if ((c & 0xE0) == 0xC0) {
    n = 2, minimum = 0x80, cp = c & 0x1Fu;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3, minimum = 0x800, cp = c & 0x0Fu;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4, minimum = 0x10000, cp = c & 0x07u;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((at(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (at(i + k) & 0x3Fu);
  }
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

int StrToIntDef(const String& S, int Default) {
  std::string_view text = S;
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.starts_with('-') || text.starts_with('+')) return Default;
  int base = 10;
  if (text.starts_with('$')) {
    base = 16, text.remove_prefix(1);
  } else if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16, text.remove_prefix(2);
  }
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return Default;
  if (negative) value = -value;
  // Hexadecimal texts may give the bit pattern of a negative number.
  if (base == 16 && !negative && value > INT32_MAX && value <= UINT32_MAX) value -= int64_t{1} << 32;
  if (value < INT32_MIN || value > INT32_MAX) return Default;
  return static_cast<int>(value);
}

String ExtractFilePath(const String& FileName) {
  const size_t delimiter = FileName.rfind(PathDelim);
  return delimiter == String::npos ? String() : FileName.substr(0, delimiter + 1);
}

String ExtractFileName(const String& FileName) { return FileName.substr(ExtractFilePath(FileName).size()); }

String ExtractFileExt(const String& FileName) {
  const String name = ExtractFileName(FileName);
  const size_t dot = name.rfind('.');
  return dot == String::npos ? String() : name.substr(dot);
}

String IncludeTrailingPathDelimiter(const String& S) {
  return (!S.empty() && S.back() == PathDelim) ? S : S + PathDelim;
}

bool FileExists(const String& FileName) {
  struct stat info {};
  return stat(FileName.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace vcl
