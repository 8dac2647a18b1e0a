#pragma once
// What main() calls once its toolkit has started: the window on a real host, or a run that
// needs no window at all (a batch, the help, the version).

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "batch/batch_runner.h"
#include "program/options.h"
#include "program/windowed_host.h"

namespace program {

// Runs what `args` (without the program name) ask for when it needs no window system: the help
// (followed by `hostHelp`, the host's own options), the version, a batch, or a bad option that
// no toolkit option can explain. Its exit status; nullopt when the window is wanted.
std::optional<int> RunWithoutWindow(std::span<const std::string_view> args,
                                    std::string_view hostHelp = {});

// The console program zbk: what RunWithoutWindow runs, under zbk's name. What needs the window
// (no batch, --check-hex or --list-devices asked for; --screenshot) is refused with exit 3.
int RunConsole(std::span<const std::string_view> args);

// The main dialog on `host` until it closes, from arguments the toolkit has taken its own out of.
int RunWindowed(std::span<const std::string_view> args, WindowedHost& host);
int RunWindowed(const ProgramOptions& options, WindowedHost& host);

// Batch mode: reads and checks the batch, opens the trace, attaches the platform the options
// ask for and runs the commands. Its exit status.
// With --loop, the operator is asked on the terminal before each next board.
int RunBatch(const ProgramOptions& options, const batch::BatchOutput& output);

// Asked after each board of a --loop, with the number of boards done: true when the next board
// is in place, false to stop.
using NextBoardPrompt = std::function<bool(int boardsDone)>;
int RunBatch(const ProgramOptions& options, const batch::BatchOutput& output,
             const NextBoardPrompt& nextBoard);

}  // namespace program
