#include "program/run.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/chid_test_dlg.h"
#include "app/resources.h"
#include "base/failure.h"
#include "base/output_file.h"
#include "base/sha256.h"
#include "base/text.h"
#include "base/utf8_path.h"
#include "batch/board_record.h"
#include "batch/json_lines.h"
#include "batch/terminal_text.h"
#include "hidlink/hid_link.h"
#include "program/batch_file.h"
#include "program/hex_check.h"
#include "program/operator_prompt.h"
#include "program/operator_terminal.h"
#include "program/platform.h"
#include "program/process.h"
#include "program/same_file.h"
#include "program/session.h"
#include "program/wire_trace.h"

namespace program {

namespace {

// The program's name in its messages: zbk-utility, or zbk for the console program.
std::string programName = "zbk-utility";

void Complain(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", programName.c_str(), batch::EscapeControls(message).c_str());
}

int BadUsage(const std::string& error) {
  Complain(error);
  std::fprintf(stderr, "Try '%s --help'.\n", programName.c_str());
  return kExitBadUsage;
}

// A run whose output was lost, or whose trace stopped part way, did not do all it was asked.
int Checked(int status, const std::string& traceFailure) {
  std::string failure;
  const bool stdio = FlushStdio(failure);
  if (!traceFailure.empty()) Complain(traceFailure);
  if (!stdio) Complain(failure);
  if ((!stdio || !traceFailure.empty()) && status == kExitOk) return kExitFailure;
  return status;
}

int RunParsed(const ProgramOptions& options, std::string_view hostHelp);

}  // namespace

std::optional<int> RunWithoutWindow(std::span<const std::string_view> args,
                                    std::string_view hostHelp) {
  PrepareProcess();
  // Anything else may carry the toolkit's own options, which only it can take out; the one parse
  // tells whether the window is wanted.
  const auto parsed = ParseOptions(args);
  if (!parsed.windowless) return std::nullopt;
  if (!parsed.options) return BadUsage(parsed.error);
  return RunParsed(*parsed.options, hostHelp);
}

int RunConsole(std::span<const std::string_view> args) {
  PrepareProcess();
  programName = "zbk";
  const auto parsed = ParseOptions(args);
  if (!parsed.options) return BadUsage(parsed.error);
  const auto& options = *parsed.options;
  if (!options.screenshotPath.empty()) {
    return BadUsage("--screenshot needs the window, which zbk does not have: use zbk-utility");
  }
  if (!parsed.windowless) {
    return BadUsage(
        "zbk has no window: give it --batch, --batch-file, --check-hex or --list-devices, or "
        "start zbk-utility for the window");
  }
  return RunParsed(options, {});
}

namespace {

int RunParsed(const ProgramOptions& options, std::string_view hostHelp) {
  if (options.help) {
    std::fputs(HelpText(programName).c_str(), stdout);
    std::fwrite(hostHelp.data(), 1, hostHelp.size(), stdout);
    return Checked(kExitOk, {});
  }
  if (options.version) {
    std::fputs(VersionText(programName).c_str(), stdout);
    return Checked(kExitOk, {});
  }
  const batch::BatchOutput output = batch::StdioOutput();
  int status = kExitOk;
  if (!options.checkHex.empty() || options.listDevices) {
    // Only a board that is asked for is looked for.
    const bool lookForBoard =
        options.listDevices || options.simulate || !options.devicePath.empty();
    const auto platform = lookForBoard ? MakePlatform(options) : nullptr;
    Session session(nullptr, platform.get());
    status = options.listDevices
                 ? ListDevices(platform.get(), output.out, output.err)
                 : CheckHexFiles(options.checkHex,
                                 CheckedOutputLength(platform.get(), options.devicePath),
                                 output.out, output.err);
  } else {
    status = RunBatch(options, output);
  }
  // Lines lost on the way out count as a failure, however the commands went; the batch runner
  // has said so already when it stopped for them.
  if (const std::string lost = output.failure(); !lost.empty() && status == kExitOk) {
    Complain(lost);
    return kExitFailure;
  }
  std::string failure;
  if (!FlushStdio(failure) && status == kExitOk) {
    Complain(failure);
    return kExitFailure;
  }
  return status;
}

}  // namespace

int RunWindowed(std::span<const std::string_view> args, WindowedHost& host) {
  const auto parsed = ParseOptions(args);
  if (!parsed.options) return BadUsage(parsed.error);
  return RunWindowed(*parsed.options, host);
}

namespace {

int RunWindowedSteps(const ProgramOptions& options, WindowedHost& host) {
  PrepareProcess();
  if (const std::string clash = OutputOverInput({{"the trace file", options.tracePath},
                                                 {"the screenshot", options.screenshotPath},
                                                 {"the wiring drawing", options.wiringPngPath}},
                                                {});
      !clash.empty()) {
    return BadUsage(clash);
  }
  WireTrace trace;
  if (!options.tracePath.empty()) {
    std::string error;
    if (!trace.Open(options.tracePath, error)) {
      Complain(error);
      return kExitBadUsage;
    }
  }
  // A screenshot into a named pipe that no one reads is refused now, not waited on at the end;
  // one that is read is kept open meanwhile, so that its reader waits for the picture.
  base::FilePtr screenshotHeld;
  if (!options.screenshotPath.empty()) {
    std::string reason;
    screenshotHeld = base::HoldSpecialOutput(base::PathFromUtf8(options.screenshotPath), reason);
    if (!reason.empty()) {
      Complain(base::Describe({"write the screenshot", options.screenshotPath, reason}));
      return kExitBadUsage;
    }
    host.SetScreenshotPath(options.screenshotPath);
  }
  if (!options.wiringPngPath.empty()) host.SetWiringPngPath(options.wiringPngPath);
  // Pictures show the window as it starts on any machine, not with this user's recent files.
  if (options.screenshotPath.empty() && options.wiringPngPath.empty()) host.KeepUserSettings();

  const auto platform = MakePlatform(options);
  {
    Session session(&host, platform.get());
    if (!options.tracePath.empty()) session.TraceTo(trace);
    hidlink::HidLink::devicePath = options.devicePath;
    app::Chid_testApp theApp;
    theApp.InitInstance();
  }
  if (!options.screenshotPath.empty() && !host.ScreenshotWritten()) {
    const std::string failure = host.ScreenshotFailure();
    Complain(failure.empty() ? "could not write " + options.screenshotPath : failure);
    return Checked(kExitFailure, trace.failure());
  }
  if (!options.wiringPngPath.empty() && !host.WiringPngWritten()) {
    Complain("could not write " + options.wiringPngPath);
    return Checked(kExitFailure, trace.failure());
  }
  return Checked(kExitOk, trace.failure());
}

}  // namespace

namespace {

// What a failed board came to, in a few words: its last command and why it stopped.
std::string WhyFailed(const batch::RunReport& report, int status) {
  if (status == kExitOk) return {};
  if (report.commands.empty()) return "exit " + std::to_string(status);
  const batch::CommandReport& last = report.commands.back();
  std::string why = last.where + " " + base::Quoted(last.command) + ": " + last.outcome;
  if (!last.reason.empty()) why += ", " + last.reason;
  return why;
}

}  // namespace

int RunBatch(const ProgramOptions& options, const batch::BatchOutput& givenOutput,
             const NextBoardPrompt& nextBoard) {
  batch::BatchOutput output = givenOutput;
  auto fail = [&](const std::string& message, int status = kExitBadUsage) {
    output.err(programName + ": " + message);
    // Even a batch that never ran ends its JSON with the summary.
    if (options.json) output.out(batch::SummaryJson({}, status));
    return status;
  };

  batch::ParseResult parsed;
  if (options.batch) {
    parsed = batch::ParseBatch(*options.batch);
  } else {
    std::string contents;
    std::string error;
    if (!ReadBatchFile(options.batchFile, contents, error)) return fail(error);
    parsed = batch::ParseBatchFile(contents, options.batchFile);
  }
  if (!parsed.ok()) return fail(parsed.error + "; nothing was run");
  if (const std::string bad = batch::CheckFiles(parsed.commands); !bad.empty()) {
    return fail(bad + "; nothing was run");
  }
  // Nothing is written over an input: the trace is created before the first command runs.
  std::vector<NamedFile> inputs = {{"the batch file", options.batchFile}};
  for (const batch::Command& c : parsed.commands) {
    if (c.verb == batch::Verb::kProgramPic || c.verb == batch::Verb::kVerifyPic) {
      inputs.push_back({"the HEX file", c.value});
    } else if (c.verb == batch::Verb::kLoadParams || c.verb == batch::Verb::kDiffParams) {
      inputs.push_back({"the parameter file", c.value});
    }
  }
  if (const std::string clash =
          OutputOverInput({{"the trace file", options.tracePath},
                           {"the record file", options.recordPath},
                           {"the serial file", options.production.serialFile}},
                          inputs);
      !clash.empty()) {
    return fail(clash + "; nothing was run");
  }
  // A saved file may be programmed or verified later in the batch, but it may not replace the
  // batch file, the trace or a HEX file that an earlier command read.
  std::vector<NamedFile> before = {{"the batch file", options.batchFile},
                                   {"the trace file", options.tracePath},
                                   {"the record file", options.recordPath},
                                   {"the serial file", options.production.serialFile}};
  for (const batch::Command& c : parsed.commands) {
    if (c.verb == batch::Verb::kSavePic || c.verb == batch::Verb::kSaveParams) {
      if (const std::string clash = OutputOverInput({{"the saved file", c.value}}, before);
          !clash.empty()) {
        return fail(c.where + ": " + clash + "; nothing was run");
      }
    } else if (c.verb == batch::Verb::kProgramPic || c.verb == batch::Verb::kVerifyPic) {
      before.push_back({"the HEX file", c.value});
    }
  }
  if (const std::string bad = batch::CheckProduction(options.production, parsed.commands);
      !bad.empty()) {
    return fail(bad + "; nothing was run");
  }

  WireTrace trace;
  if (!options.tracePath.empty()) {
    std::string error;
    if (!trace.Open(options.tracePath, error)) return fail(error);
  }

  const auto platform = MakePlatform(options);
  if (!platform) return fail("this system offers no HID access; try --simulate", kExitNoBoard);

  // In JSON, standard output carries only the objects and standard error only errors.
  if (options.json) {
    const auto out = output.out;
    output.started = [out](const batch::StartReport& start) {
      out(batch::StartJson(start, programName, app::kVersion));
    };
    output.commandEnded = [out](const batch::CommandReport& command) {
      out(batch::CommandJson(command));
    };
    output.progress = nullptr;
  }
  if (options.progressJson) {
    const auto err = output.err;
    output.progress = [err](std::string_view label, std::uint32_t done, std::uint32_t total) {
      if (total > 0) err(batch::ProgressJson(label, done, total));
    };
  }

  // The runner installs its headless host for the length of the run; the session the rest.
  Session session(nullptr, platform.get());
  if (!options.tracePath.empty()) session.TraceTo(trace);
  hidlink::HidLink::devicePath = options.devicePath;
  batch::RunSettings settings;
  settings.yes = options.yes;
  settings.waitBoardSeconds = options.waitBoardSeconds;
  settings.programName = programName;
  settings.production = options.production;
  // On a real board the jumper and RESET are the operator's to do: asked on the terminal, or the
  // batch is refused before anything is sent. The simulated board does them at once.
  OperatorPrompt prompt;
  const bool askOperator =
      !options.simulate && !options.noOperator &&
      std::any_of(parsed.commands.begin(), parsed.commands.end(), batch::NeedsOperator);
  if (askOperator) {
    std::string reason;
    if (!prompt.Open(reason)) {
      return fail("the batch needs the operator at the board (the QD5500 jumper and RESET), but " +
                  reason + "; give --no-operator when a fixture or the operator does the steps " +
                  "without being asked; nothing was run");
    }
    settings.operatorStep = [&prompt](std::string_view step) { return prompt.Ask(step); };
  }
  batch::BatchRunner runner(clk::ProcessClock(), settings, output);
  InstallStopSignals();

  std::vector<batch::BoardOutcome> boards;
  int status = kExitOk;
  for (;;) {
    const std::string startedAt = batch::UtcNow();
    status = runner.Run(parsed.commands);
    if (!trace.failure().empty()) {
      output.err(programName + ": " + trace.failure());
      if (status == kExitOk) status = kExitFailure;
    }
    bool recordLost = false;
    if (!options.recordPath.empty()) {
      batch::BoardRecord record = batch::RecordOf(runner.report(), status);
      record.timeUtc = startedAt;
      if (!record.hexFile.empty()) {
        base::Failure failure;
        const auto path = base::PathFromUtf8(record.hexFile);
        record.hexSha256 = base::Sha256OfFile(path, failure).value_or("");
        record.hexFile = path.filename().string();
      }
      std::string error;
      if (!batch::AppendRecord(options.recordPath, record, error)) {
        output.err(programName + ": " + error);
        if (status == kExitOk) status = kExitFailure;
        recordLost = true;
      }
    }
    if (options.json) output.out(batch::SummaryJson(runner.report(), status));
    if (!options.loop) return status;

    boards.push_back({status, WhyFailed(runner.report(), status)});
    if (recordLost) break;
    // A stop signal ends the loop too, after the board in hand.
    if (PendingStopSignal() != 0) break;
    // Nothing more runs unseen once the output is lost.
    if (output.failure && !output.failure().empty()) break;
    if (!nextBoard(static_cast<int>(boards.size()))) break;
  }

  const auto passed = static_cast<std::size_t>(
      std::count_if(boards.begin(), boards.end(), [](const auto& b) { return b.exitStatus == 0; }));
  status = passed == boards.size() ? kExitOk : kExitFailure;
  if (options.json) {
    output.out(batch::LoopSummaryJson(boards, status));
  } else {
    output.out(std::to_string(boards.size()) + (boards.size() == 1 ? " board: " : " boards: ") +
               std::to_string(passed) + " passed, " + std::to_string(boards.size() - passed) +
               " failed");
    for (std::size_t i = 0; i < boards.size(); ++i) {
      if (boards[i].exitStatus == 0) continue;
      output.out("board " + std::to_string(i + 1) + " failed (exit " +
                 std::to_string(boards[i].exitStatus) + "): " + boards[i].why);
    }
  }
  return status;
}

int RunWindowed(const ProgramOptions& options, WindowedHost& host) {
  const int status = RunWindowedSteps(options, host);
  EndByPendingSignal();
  return status;
}

int RunBatch(const ProgramOptions& options, const batch::BatchOutput& output) {
  OperatorTerminal terminal;
  if (options.loop) {
    if (std::string error; !terminal.Open(error)) {
      output.err(programName + ": " + error);
      if (options.json) output.out(batch::SummaryJson({}, kExitBadUsage));
      return kExitBadUsage;
    }
  }
  const int status = RunBatch(
      options, output, [&terminal](int boardsDone) { return terminal.NextBoard(boardsDone); });
  // The trace is flushed and closed, and the log has said where the run stopped, before a stop
  // signal ends the process.
  if (const int signal = PendingStopSignal(); signal != 0) {
    output.err(programName + ": stopped by signal " + std::to_string(signal));
  }
  EndByPendingSignal();
  return status;
}

}  // namespace program
