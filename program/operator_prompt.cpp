/*
 * Implements the operator prompt twice: with Windows console handles, and with a POSIX /dev/tty
 * descriptor. Open acquires the terminal and must succeed first, because Ask returns false while
 * no handle or descriptor is held. Ask writes the prompt text, then reads one byte at a time until
 * a line end. It checks the stop request before writing and after each read, so a stop signal ends
 * the wait. The destructor releases whatever Open acquired.
 */
#include "program/operator_prompt.h"

#include <cerrno>

#include "app/stop_request.h"
#include "base/failure.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace program {

namespace {

std::string PromptText(std::string_view step) {
  return "zbk-utility: " + std::string(step) + "; press Enter when done: ";
}

}  // namespace

#if defined(_WIN32)

OperatorPrompt::~OperatorPrompt() {
  if (in_) CloseHandle(static_cast<HANDLE>(in_));
  if (out_) CloseHandle(static_cast<HANDLE>(out_));
}

bool OperatorPrompt::Open(std::string& reason) {
  HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  // Both handles or neither: a half-opened pair is closed, so in_ and out_ stay null, which Ask
  // then treats as no console to ask on.
  if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE) {
    if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    reason = "there is no console to ask on";
    return false;
  }
  in_ = in;
  out_ = out;
  return true;
}

bool OperatorPrompt::Ask(std::string_view step) {
  if (!in_ || app::StopRequested()) return false;
  const std::string text = PromptText(step);
  DWORD written = 0;
  WriteFile(static_cast<HANDLE>(out_), text.data(), static_cast<DWORD>(text.size()), &written,
            nullptr);
  for (;;) {
    char c = 0;
    DWORD got = 0;
    if (!ReadFile(static_cast<HANDLE>(in_), &c, 1, &got, nullptr) || got == 0) return false;
    if (app::StopRequested()) return false;
    // Either '\r' or '\n' ends the wait, so Enter counts whichever line end the console delivers
    // first.
    if (c == '\n' || c == '\r') return true;
  }
}

#else

OperatorPrompt::~OperatorPrompt() {
  if (fd_ >= 0) ::close(fd_);
}

bool OperatorPrompt::Open(std::string& reason) {
  fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) {
    reason = "there is no terminal to ask on (/dev/tty: " + base::SystemReason(errno) + ")";
    return false;
  }
  return true;
}

bool OperatorPrompt::Ask(std::string_view step) {
  if (fd_ < 0 || app::StopRequested()) return false;
  const std::string text = PromptText(step);
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    // A write interrupted by a signal is retried unless that signal asked for a stop. A short
    // write goes on from `done` until the whole prompt is out.
    if (n < 0 && errno == EINTR && !app::StopRequested()) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  for (;;) {
    char c = 0;
    const ssize_t n = ::read(fd_, &c, 1);
    // A stop signal interrupts the read: the handlers do not restart it.
    if (app::StopRequested()) return false;
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (c == '\n') return true;
  }
}

#endif

}  // namespace program
