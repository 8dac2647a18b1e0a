#pragma once
// A failure that crosses layers: what could not be done, to which file, and the system's reason.
// One function words it, so every layer says it the same way. Domain failures (a HEX file's
// line, a command's outcome) keep their own types.

#include <string>

namespace base {

// The system's text for an error code ("No space left on device"); `fallback` for code 0,
// which a failed call may leave when the library gave no reason.
std::string SystemReason(int code, const char* fallback = "unknown error");

struct Failure {
  std::string what;    // "write", "read the batch file", "write the trace file"
  std::string path;    // the file or stream named: "chip.hex", "standard output"; may be empty
  std::string reason;  // the system's reason
};

// "cannot write the trace file t.txt: No space left on device".
std::string Describe(const Failure& failure);

}  // namespace base
