/*
 * Opens the controlling terminal as two stdio streams, input first and then output, and uses them
 * between boards to ask whether to go on. NextBoard returns false until Open has succeeded.
 */
#include "program/operator_terminal.h"

#include <cerrno>

#include "base/failure.h"
#include "base/text.h"

namespace program {

namespace {

#if defined(_WIN32)
constexpr const char* kTerminalIn = "CONIN$";
constexpr const char* kTerminalOut = "CONOUT$";
#else
constexpr const char* kTerminalIn = "/dev/tty";
constexpr const char* kTerminalOut = "/dev/tty";
#endif

}  // namespace

bool OperatorTerminal::Open(std::string& error) {
  in_.reset(std::fopen(kTerminalIn, "r"));
  if (in_) out_.reset(std::fopen(kTerminalOut, "w"));
  // On any failure both streams are reset, so a half-opened pair never leaves NextBoard usable.
  if (!in_ || !out_) {
    error = "--loop asks the operator on the terminal, and " +
            base::Describe({"open", kTerminalIn, base::SystemReason(errno)});
    in_.reset();
    out_.reset();
    return false;
  }
  return true;
}

bool OperatorTerminal::NextBoard(int boardsDone) {
  if (!in_ || !out_) return false;
  std::fprintf(out_.get(),
               "%d %s done. Next QD5500 in place? Enter to program it, q and Enter to stop: ",
               boardsDone, boardsDone == 1 ? "board" : "boards");
  std::fflush(out_.get());
  std::string line;
  for (int c; (c = std::fgetc(in_.get())) != '\n';) {
    if (c == EOF) {
      // Ctrl+D: the prompt's line is ended for the shell that comes back.
      std::fputs("\n", out_.get());
      std::fflush(out_.get());
      return false;
    }
    // Only the first 64 characters are kept, but the rest of a long line is still read and
    // dropped, so the next prompt starts after it.
    if (line.size() < 64) line += static_cast<char>(c);
  }
  const std::string_view answer = base::Trim(line);
  return !(answer == "q" || answer == "Q");
}

}  // namespace program
