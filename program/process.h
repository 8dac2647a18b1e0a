#pragma once
// The process the program runs in, set up once at start-up by both hosts' first call into the
// program.

#include <string>

namespace program {

// A reader that has gone (a closed pipe) or a file-size limit makes a write fail with a reason
// that the program reports, instead of ending the process in the middle of a run.
void PrepareProcess();

// Flushes standard output and standard error. False, with the first failure, when a write to
// either failed since the start.
bool FlushStdio(std::string& failure);

// SIGINT, SIGTERM and SIGHUP (Ctrl+C and Ctrl+Break in a Windows console) only ask the run to
// stop (app::RequestStop) at its next clean point; the handler does nothing else.
void InstallStopSignals();
// The stop signal that came, or 0.
int PendingStopSignal();
// After a run a stop signal ended: the default handler back and the signal raised again, so that
// whoever started the program (a shell loop) sees it end by that signal. Returns only when no
// signal came.
void EndByPendingSignal();

}  // namespace program
