#pragma once
// The operator's physical steps in a batch on a real board (the jumper into programming position,
// the RESET press, the jumper back): asked on the controlling terminal, so that a batch read from
// standard input still works, and waited for until Enter. A stop signal ends the wait.

#include <string>
#include <string_view>

namespace program {

class OperatorPrompt {
 public:
  OperatorPrompt() = default;
  ~OperatorPrompt();
  OperatorPrompt(const OperatorPrompt&) = delete;
  OperatorPrompt& operator=(const OperatorPrompt&) = delete;

  // Opens the controlling terminal (/dev/tty; the console on Windows). False, with the reason,
  // when there is none.
  bool Open(std::string& reason);
  // Shows `step` and waits for Enter. False when the wait ended otherwise: a stop signal, the
  // end of the terminal's input, a failed read.
  bool Ask(std::string_view step);

 private:
#if defined(_WIN32)
  void* in_ = nullptr;
  void* out_ = nullptr;
#else
  int fd_ = -1;
#endif
};

}  // namespace program
