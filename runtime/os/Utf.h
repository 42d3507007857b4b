#pragma once
// Unicode forms the system and its text formats use: UTF-8 for strings, UTF-16LE for the
// clipboard's and the registry's wide text. Malformed input never fails: it becomes U+FFFD.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace os {

// Appends the UTF-8 form of Code; a value past U+10FFFF appends nothing.
void AppendUtf8(std::string& Out, char32_t Code);
std::string Utf8Of(char32_t Code);

// Decodes the sequence at Text[At] and steps past it. A sequence of the right shape that
// encodes no scalar value (overlong, a surrogate, past U+10FFFF) gives U+FFFD and is stepped
// over whole; a bad lead byte or a sequence cut short gives U+FFFD and steps one byte.
char32_t NextUtf8(std::string_view Text, size_t& At);

// UTF-16LE units as UTF-8: all of them (an odd last byte is dropped); a surrogate without
// its pair becomes U+FFFD.
std::string Utf16LeToUtf8(std::string_view Bytes);
// The units before the first zero unit, as a C string of the clipboard holds them.
std::string_view Utf16LeUntilZero(std::string_view Bytes);
// UTF-8 as UTF-16LE units, with a zero unit at the end.
std::string Utf8ToUtf16Le(std::string_view Text);

}  // namespace os
