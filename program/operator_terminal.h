#pragma once
// The operator's terminal of --loop: the controlling terminal (/dev/tty; the console on
// Windows), whatever standard input and output are redirected to, so that a loop whose output
// goes to a file or a pipe still asks the person at the bench.

#include <cstdio>
#include <string>

#include "base/regular_file.h"

namespace program {

class OperatorTerminal {
 public:
  // False with the system's reason when there is no terminal to ask.
  bool Open(std::string& error);
  // Asks whether the next QD5500 is in place: true on Enter, false on "q" and Enter, on Ctrl+D
  // (the end of input) or when the terminal fails.
  bool NextBoard(int boardsDone);

 private:
  base::FilePtr in_;
  base::FilePtr out_;
};

}  // namespace program
