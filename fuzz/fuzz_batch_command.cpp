// Fuzz target: the batch command parser, quoting included, as --batch text and as a batch file.
//
// Input: byte 0 chooses --batch text (even) or a batch file (odd); the rest is the text.
//
// Checked for every input, besides the sanitizers:
//   - a batch is either refused with a message and no command, or taken with at least one command
//     and no message, never more than kMaxBatchCommands, each with its text and its place;
//   - parsing is deterministic;
//   - every file name taken (program-pic, verify-pic, save-pic) comes back the same when it is
//     written in double quotes with \" and \\, in --batch text and in a file (a name without a
//     NUL), whatever it holds (';', '#', quotes, backslashes, blanks at either end).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "batch/batch_command.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_batch_command: %s\n", what);
  std::abort();
}

void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

std::string Quoted(std::string_view name) {
  std::string q = "\"";
  for (char c : name) {
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  return q + "\"";
}

void CheckShape(const batch::ParseResult& r) {
  if (!r.ok()) {
    Check(!r.error.empty(), "a refused batch without a message");
    Check(r.commands.empty(), "a refused batch with commands");
    return;
  }
  Check(r.error.empty(), "a taken batch with a message");
  Check(!r.commands.empty(), "a taken batch without a command");
  Check(r.commands.size() <= batch::kMaxBatchCommands, "more commands than a batch may hold");
  for (const batch::Command& c : r.commands) {
    Check(!c.text.empty(), "a command without its text");
    Check(!c.where.empty(), "a command without its place");
  }
}

bool TakesFile(batch::Verb verb) {
  return verb == batch::Verb::kProgramPic || verb == batch::Verb::kVerifyPic ||
         verb == batch::Verb::kSavePic;
}

void CheckQuotedNames(const batch::ParseResult& r) {
  for (const batch::Command& c : r.commands) {
    if (!TakesFile(c.verb)) continue;
    Check(!c.value.empty(), "a file command without its file");
    // Line ends never reach a name: they end the command.
    if (c.value.find_first_of("\r\n") != std::string::npos) Fail("a line end in a file name");
    const std::string command = std::string(batch::VerbName(c.verb)) + " " + Quoted(c.value);
    const batch::ParseResult inline_ = batch::ParseBatch(command + "; status");
    Check(inline_.ok() && inline_.commands.size() == 2, "a quoted name not taken in --batch");
    Check(inline_.commands[0].value == c.value, "a quoted name changed in --batch");
    // A batch file is text: a NUL refuses it whole, so such a name only goes in --batch.
    if (c.value.find('\0') != std::string::npos) continue;
    const batch::ParseResult file = batch::ParseBatchFile(command + "  # a comment\n", "plan.txt");
    Check(file.ok() && file.commands.size() == 1, "a quoted name not taken in a file");
    Check(file.commands[0].value == c.value, "a quoted name changed in a file");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool asFile = (data[0] & 1) != 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const batch::ParseResult r =
      asFile ? batch::ParseBatchFile(text, "plan.txt") : batch::ParseBatch(text);
  CheckShape(r);
  const batch::ParseResult again =
      asFile ? batch::ParseBatchFile(text, "plan.txt") : batch::ParseBatch(text);
  Check(again.error == r.error && again.commands.size() == r.commands.size(),
        "the same text parsed twice differs");
  CheckQuotedNames(r);
  return 0;
}
