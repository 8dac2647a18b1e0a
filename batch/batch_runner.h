#pragma once
// The batch runner: the main dialog on the headless host, driven as a user drives the window.
// Commands click the dialog's buttons (its own handlers run, through its message map), type into
// its edits and choose entries in its lists. Every log line goes out as it is appended; every
// message box goes out with the answer given. Boxes that only inform are answered OK; the erase
// confirmation is answered OK only when the settings say yes.
//
// The batch stops at the first command that fails: a handler whose outcome is not done (a
// refusal, a failure it reported, the link closed, a board that stayed busy, a question
// declined), a field that cannot be set as asked, or no board where one is needed.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "app/chid_test_dlg.h"
#include "batch/batch_command.h"
#include "batch/exit_status.h"
#include "batch/production.h"
#include "batch/run_report.h"
#include "clock/clock.h"
#include "headless/headless_host.h"

namespace batch {

// Where the runner's text goes; in the program, standard output and standard error.
struct BatchOutput {
  std::function<void(std::string_view line)> out;  // log lines, show
  std::function<void(std::string_view line)> err;  // message boxes and the runner's messages
  // How far a long command has got, `label` naming the command; a total of 0 ends it. Empty:
  // progress is not shown.
  std::function<void(std::string_view label, std::uint32_t done, std::uint32_t total)> progress =
      {};
  // Why lines are being lost (a write that failed), or empty; none: lines are never lost.
  std::function<std::string()> failure = {};
  // When set, the run is reported as values (the JSON Lines output): the opening Connect once
  // the dialog is open, each command as it ends. Log lines and boxes then go only there; `err`
  // keeps the runner's error messages.
  std::function<void(const StartReport&)> started = {};
  std::function<void(const CommandReport&)> commandEnded = {};
};

// Writes each line to standard output or standard error at once, its control characters
// escaped; a failed write is remembered, not retried. When standard error is a terminal, the
// progress of a long command too, as one line redrawn in place.
BatchOutput StdioOutput();

struct RunSettings {
  bool yes = false;  // erase-pic's confirmation is answered OK
  std::uint32_t waitBoardSeconds = 0;
  std::string programName = "zbk-utility";  // the runner's messages start with it
  ProductionSettings production;            // program-pic keeps the EEPROM, stamps a serial
  // Asks the operator for a physical step (the jumper, the RESET button) and waits until it is
  // done; false when the wait ended without it. Unset: the steps are done at once (the simulated
  // board, or --no-operator).
  std::function<bool(std::string_view step)> operatorStep;
};

// Whether a command asks the operator for a physical step on the board: the PIC commands move
// the jumper and ask for RESET.
bool NeedsOperator(const Command& c);

// A message box as the batch shows it: "[caption] text -> OK", continuation lines indented.
std::string FormatBox(const headless::ShownBox& box);

class BatchRunner {
 public:
  // The host's timers run on `clock`: the system clock in the program. The link must be
  // attached to its platform and the resources set.
  BatchRunner(clk::Clock& clock, RunSettings settings, BatchOutput output);

  // Opens the dialog, runs the commands in order and closes it. An exit status of
  // batch/exit_status.h.
  int Run(std::span<const Command> commands);

  // What the last run did.
  const RunReport& report() const { return report_; }

 private:
  enum class Board { kPresent, kFoundNow, kAbsent };

  int RunOne(const Command& c);
  Board EnsureBoard();
  int BoardCommand(const Command& c);
  int Set(const Command& c);
  int Preset(const Command& c);
  void Show();
  void ShowWiring();
  int DiffParams(const Command& c);
  bool TypeInto(int id, const std::string& text);
  int Refuse(const Command& c, const std::string& why);
  int NoBoard(const Command& c);
  // The exit status of the command's outcome, with its message when it failed.
  int Result(const Command& c);
  int Answer(const headless::ShownBox& box) const;
  // program-pic with --keep-eeprom or a serial stamp.
  int ProductionProgram(const Command& c);
  bool ReadBoardEeprom(const Command& c, pic::WordMap& eeprom);
  bool Clicked(int id);
  void Log(std::string_view line);
  void Box(const headless::ShownBox& box);
  void Error(const std::string& message);
  // A line for the operator that is no error: standard error in text, the log in reports.
  void Notice(const std::string& message);
  bool reporting() const { return static_cast<bool>(output_.commandEnded); }
  std::string Prefix() const { return settings_.programName + ": "; }
  void RemoveMergedFiles();

  clk::Clock& clock_;
  RunSettings settings_;
  BatchOutput output_;
  headless::HeadlessHost* host_ = nullptr;
  headless::HeadlessWindow* window_ = nullptr;
  app::Chid_testDlg* dlg_ = nullptr;
  const Command* running_ = nullptr;
  RunReport report_;
  CommandReport* current_ = nullptr;
  bool closing_ = false;
  bool eraseConfirmed_ = false;  // --keep-eeprom confirms the erase it runs
  std::int64_t sentUs_ = 0;
  std::uint8_t sentLetter_ = 0;
  // program-pic files and the merged images programmed in their place, which a later verify-pic
  // of the same file checks.
  std::vector<std::pair<std::string, std::string>> merged_;
  std::string mergedFolder_;
  // `set pic-rev-a auto`: identify-pic answers its offer to set the checkbox with Yes.
  bool autoRevA_ = false;
};

// The files that program-pic and verify-pic name must be readable, and the folders save-pic
// writes in must be there, before anything runs: the first that is not, as a message, or empty.
std::string CheckFiles(std::span<const Command> commands);

}  // namespace batch
