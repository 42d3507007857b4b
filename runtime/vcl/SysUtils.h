#pragma once
// Run-time library basics: the exception classes, process-wide switches and
// formatting settings the plug-in's code relies on.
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
