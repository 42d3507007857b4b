#pragma once
// Run-time library basics: the exception classes, process-wide switches and
// formatting settings the plug-in's code relies on.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vcl {

// Strings are UTF-8 throughout; text arriving from outside is made valid first.
using String = std::string;

class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

class EInvalidOperation : public Exception {
 public:
  using Exception::Exception;
};

class EAbstractError : public Exception {
 public:
  EAbstractError();
};

// Raised by an abstract operation that was called anyway.
[[noreturn]] void AbstractError();

struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
};

extern TFormatSettings FormatSettings;
extern bool IsMultiThread;

// UTF-8 text from outside, with every invalid sequence replaced by U+FFFD.
String UTF8ToString(const char* text);
String UTF8ToString(std::string_view text);

// Text to integer: decimal, or hexadecimal after "$" or "0x"; Default when the whole
// text is not a number in the 32-bit range.
int StrToIntDef(const String& S, int Default);

// Raises EConvertError when S is not such a number.
int StrToInt(const String& S);
String IntToStr(int64_t Value);
// Upper-case hexadecimal with at least Digits digits.
String IntToHex(uint64_t Value, int Digits);
// Shortest text that reads back to the same double, with FormatSettings' separator.
String FloatToStr(double Value);

// ASCII case only, as the framework's plain comparisons.
String UpperCase(const String& S);
String LowerCase(const String& S);
// <0, 0, >0 comparing without regard to ASCII case.
int CompareText(const String& A, const String& B);
bool SameText(const String& A, const String& B);
// Without leading and trailing spaces and control characters.
String Trim(const String& S);
// Every occurrence of From replaced.
String StringReplaceAll(const String& S, const String& From, const String& To);

// Rounds to the nearest integer, ties to even (the system's rounding of floating point).
int64_t Round(double Value);
// Towards zero.
int64_t Trunc(double Value);
// Number × Numerator / Denominator through 64 bits, halves away from zero; -1 when Denominator is 0.
int32_t MulDiv(int32_t Number, int32_t Numerator, int32_t Denominator);
template <class T>
constexpr T EnsureRange(T Value, T Min, T Max) {
  return Value < Min ? Min : (Value > Max ? Max : Value);
}

// File names, with this system's path delimiter.
constexpr char PathDelim = '/';
// Up to and including the last delimiter; "" when there is none.
String ExtractFilePath(const String& FileName);
String ExtractFileName(const String& FileName);
// From the last dot of the file name on ("" when it has none).
String ExtractFileExt(const String& FileName);
String IncludeTrailingPathDelimiter(const String& S);
// True for an existing file that is not a folder.
bool FileExists(const String& FileName);

}  // namespace vcl
