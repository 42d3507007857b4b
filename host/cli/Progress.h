#pragma once
// A progress bar on standard error, drawn only when standard error is a terminal.
#include <string>

namespace host {

class TProgressBar {
 public:
  explicit TProgressBar(std::string Label);
  ~TProgressBar();  // ends the line
  TProgressBar(const TProgressBar&) = delete;
  TProgressBar& operator=(const TProgressBar&) = delete;

  void Show(double Fraction);  // 0..1

 private:
  std::string FLabel;
  bool FTerminal;
  int FShown = -1;  // the last percentage drawn
};

}  // namespace host
