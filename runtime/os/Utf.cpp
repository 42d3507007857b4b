/*
 * Converts text between UTF-8 and UTF-16LE one code point at a time. NextUtf8 and Unit read the
 * input, AppendUtf8 and PutUnit write the output, and the two converters loop over them. Malformed
 * input turns into U+FFFD while the position still moves on, so the loops end.
 */
#include "os/Utf.h"

namespace os {

namespace {

uint32_t Unit(std::string_view Bytes, size_t At) {
  return static_cast<uint32_t>(static_cast<uint8_t>(Bytes[At]) | (static_cast<uint8_t>(Bytes[At + 1]) << 8));
}

void PutUnit(std::string& Out, uint32_t Unit) {
  Out += static_cast<char>(Unit & 0xFF);
  Out += static_cast<char>(Unit >> 8);
}

}  // namespace

void AppendUtf8(std::string& Out, char32_t Code) {
  const auto put = [&](uint32_t Byte) { Out += static_cast<char>(Byte); };
  const auto code = static_cast<uint32_t>(Code);
  if (code < 0x80) {
    put(code);
  } else if (code < 0x800) {
    put(0xC0 | (code >> 6)), put(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    put(0xE0 | (code >> 12)), put(0x80 | ((code >> 6) & 0x3F)), put(0x80 | (code & 0x3F));
  } else if (code < 0x110000) {
    put(0xF0 | (code >> 18)), put(0x80 | ((code >> 12) & 0x3F)), put(0x80 | ((code >> 6) & 0x3F));
    put(0x80 | (code & 0x3F));
  }
}

std::string Utf8Of(char32_t Code) {
  std::string s;
  AppendUtf8(s, Code);
  return s;
}

char32_t NextUtf8(std::string_view Text, size_t& At) {
  // At must be below Text.size(), since the lead byte is read before the length test.
  const auto lead = static_cast<uint8_t>(Text[At]);
  // C0 and C1 could only start overlong forms; F5 and above lie past U+10FFFF.
  int extra = lead < 0x80 ? 0 : lead < 0xC2 ? -1 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : lead < 0xF5 ? 3 : -1;
  if (extra < 0 || At + static_cast<size_t>(extra) >= Text.size()) {
    ++At;
    return 0xFFFD;
  }
  // Two following bytes shift the mask to 0x0F, which leaves the four payload bits of an E-lead.
  uint32_t code = extra == 0 ? lead : lead & (0x3Fu >> extra);
  for (int i = 1; i <= extra; ++i) {
    const auto next = static_cast<uint8_t>(Text[At + static_cast<size_t>(i)]);
    if ((next & 0xC0) != 0x80) {
      // Stepping one byte lets the byte that broke the sequence be decoded by itself: E2 41 42
      // gives U+FFFD, A, B.
      ++At;
      return 0xFFFD;
    }
    code = (code << 6) | (next & 0x3F);
  }
  At += static_cast<size_t>(extra) + 1;
  constexpr uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
  // E0 80 80 decodes to 0, below the 0x800 that three bytes must reach, so it is refused as
  // overlong.
  if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return 0xFFFD;
  return code;
}

std::string Utf16LeToUtf8(std::string_view Bytes) {
  std::string out;
  for (size_t i = 0; i + 1 < Bytes.size(); i += 2) {
    uint32_t code = Unit(Bytes, i);
    if (code >= 0xD800 && code < 0xDC00 && i + 3 < Bytes.size() && Unit(Bytes, i + 2) >= 0xDC00 &&
        Unit(Bytes, i + 2) < 0xE000) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      code = 0x10000 + ((code - 0xD800) << 10) + (Unit(Bytes, i + 2) - 0xDC00);
      i += 2;
    } else if (code >= 0xD800 && code < 0xE000) {
      code = 0xFFFD;
    }
    AppendUtf8(out, code);
  }
  return out;
}

std::string_view Utf16LeUntilZero(std::string_view Bytes) {
  size_t end = 0;
  while (end + 1 < Bytes.size() && Unit(Bytes, end) != 0) end += 2;
  return Bytes.substr(0, end);
}

std::string Utf8ToUtf16Le(std::string_view Text) {
  std::string out;
  for (size_t at = 0; at < Text.size();) {
    const uint32_t code = NextUtf8(Text, at);
    if (code >= 0x10000) {
      PutUnit(out, 0xD800 + ((code - 0x10000) >> 10));
      PutUnit(out, 0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      // NextUtf8 returns no surrogates, so the value fits one unit.
      PutUnit(out, code);
    }
  }
  PutUnit(out, 0);
  return out;
}

}  // namespace os
