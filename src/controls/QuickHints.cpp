/*
 * Strips the leading codes from hint texts, and builds the hint of a single cell and passes it to
 * the application.
 */
#include "controls/QuickHints.h"

namespace controls {

namespace {

bool HasArgument(char Code) { return Code == '^' || Code == '_' || Code == '`'; }

}  // namespace

String PlainHintName(const String& Hint) {
  String text = GetLongHint(Hint);
  size_t start = 0;
  while (text.size() - start > 1 && text[start] == '^') {
    const char code = text[start + 1];
    start += 2;
    if (!HasArgument(code)) continue;
    // In "^_12^Osc" start is 2 here, the closing "^" is found at 4 and "Osc" remains from 5.
    const size_t end = text.find('^', start);
    if (end != String::npos) start = end + 1;
  }
  return text.substr(start);
}

String CellHintText(const String& Hint, const String& Entry) {
  const String text = GetLongHint(Hint);
  return text.empty() ? Entry : text + ": " + Entry;
}

void ShowCellHint(vcl::TControl* Control, const String& Entry) {
  if (!vcl::Application || !Control) return;
  vcl::Application->DirectHint(Control, CellHintText(Control->Hint(), Entry));
}

}  // namespace controls
