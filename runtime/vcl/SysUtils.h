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

}  // namespace vcl
