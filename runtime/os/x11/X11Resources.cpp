/*
 * Finds the Xft.dpi setting in resource text, line by line, skipping comments and lines without a
 * colon. The last matching line decides, so an unusable value there gives 0 even after a good one.
 */
#include "os/x11/X11Resources.h"

#include <charconv>
#include <cmath>

namespace os::x11 {

namespace {

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

int32_t DpiOfValue(std::string_view value) {
  double dpi = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), dpi);
  // The whole value must be a number: "96dpi" gives 0.
  if (error != std::errc() || end != value.data() + value.size()) return 0;
  // Written as a negation so that NaN, which fails every comparison, is rejected too.
  if (!(dpi >= 1 && dpi <= 10000)) return 0;
  return static_cast<int32_t>(std::nearbyint(dpi));
}

}  // namespace

int32_t XftDpiOf(std::string_view Resources) {
  int32_t dpi = 0;
  while (!Resources.empty()) {
    const auto newline = Resources.find('\n');
    const std::string_view line = Resources.substr(0, newline);
    Resources = newline == std::string_view::npos ? std::string_view() : Resources.substr(newline + 1);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || Trimmed(line).starts_with('!')) continue;
    if (Trimmed(line.substr(0, colon)) == "Xft.dpi") dpi = DpiOfValue(Trimmed(line.substr(colon + 1)));
  }
  return dpi;  // the last setting wins, as in the database
}

}  // namespace os::x11
