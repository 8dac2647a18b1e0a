/*
 * Sets up the process's signals. A stop signal's handler only records the signal in pendingSignal
 * and asks the run to stop. After the run, EndByPendingSignal raises it again with the default
 * action. InstallStopSignals goes before the run, since it clears both the recorded signal and any
 * earlier stop request.
 */
#include "program/process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#if !defined(_WIN32)
#include <signal.h>
#endif

#include "app/stop_request.h"
#include "base/checked_writer.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace program {

namespace {

// volatile sig_atomic_t lets the handler write it and the run read it.
volatile std::sig_atomic_t pendingSignal = 0;

#if defined(_WIN32)
BOOL WINAPI OnConsoleControl(DWORD event) {
  // Returning FALSE passes any other console event on to the next handler.
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  pendingSignal = event == CTRL_C_EVENT ? SIGINT : SIGBREAK;
  app::RequestStop();
  return TRUE;
}
#else
void OnStopSignal(int signal) {
  pendingSignal = signal;
  app::RequestStop();
}
#endif

}  // namespace

void InstallStopSignals() {
  pendingSignal = 0;
  app::ClearStopRequest();
#if defined(_WIN32)
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
#else
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait for the operator's Enter ends at once.
  action.sa_flags = 0;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
#endif
}

int PendingStopSignal() {
  return pendingSignal;
}

void EndByPendingSignal() {
  const int signal = pendingSignal;
  if (signal == 0) return;
  // Buffered output is flushed first, since the raised signal ends the process without flushing
  // it.
  std::fflush(nullptr);
#if defined(_WIN32)
  // What a console program ended by Ctrl+C reports.
  ExitProcess(0xC000013AU);
#else
  std::signal(signal, SIG_DFL);
  std::raise(signal);
#endif
}

void PrepareProcess() {
#if !defined(_WIN32)
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

bool FlushStdio(std::string& failure) {
  const struct {
    std::FILE* stream;
    const char* name;
  } streams[] = {{stdout, "standard output"}, {stderr, "standard error"}};
  for (const auto& s : streams) {
    base::CheckedWriter writer(s.stream, "write", s.name);
    if (!writer.Flush()) {
      failure = base::Describe(*writer.failure());
      return false;
    }
  }
  return true;
}

}  // namespace program
