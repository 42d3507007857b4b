/*
 * Redraws one line in place, and only when the whole percentage changes, so frequent calls to Show
 * stay cheap.
 */
#include "Progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace host {

namespace {
constexpr int BarWidth = 40;
}

TProgressBar::TProgressBar(std::string Label) : FLabel(std::move(Label)), FTerminal(isatty(STDERR_FILENO) != 0) {}

TProgressBar::~TProgressBar() {
  if (FTerminal && FShown >= 0) std::fputc('\n', stderr);
}

void TProgressBar::Show(double Fraction) {
  if (!FTerminal) return;
  const int percent = static_cast<int>(std::clamp(Fraction, 0.0, 1.0) * 100);
  if (percent == FShown) return;
  FShown = percent;
  // Integer division rounds down: 50 percent fills 20 of the 40 cells and 99 fills 39, so only 100
  // fills the bar.
  const int filled = percent * BarWidth / 100;
  std::fprintf(stderr, "\r%s [%s%s] %3d%%", FLabel.c_str(), std::string(static_cast<size_t>(filled), '#').c_str(),
               std::string(static_cast<size_t>(BarWidth - filled), '.').c_str(), percent);
  std::fflush(stderr);
}

}  // namespace host
