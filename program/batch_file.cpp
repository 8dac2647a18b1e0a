/*
 * Reads a batch file into a string and refuses anything over kMaxBatchFileBytes. A regular file is
 * opened, checked by size when its size can be had, and read with stdio. Outside Windows, a FIFO
 * or terminal is read with read() until end of file. Every failure puts a sentence naming the file
 * in `error` and returns false.
 */
#include "program/batch_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/failure.h"
#include "base/regular_file.h"
#include "base/utf8_path.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace program {

namespace {

std::string TooBig(const std::string& name) {
  return "the batch file " + name + " is larger than " + std::to_string(kMaxBatchFileBytes / 1024) +
         " KiB; a batch is a list of commands";
}

std::string CannotRead(const std::string& name, int error) {
  // An errno of 0 is reported as EIO, so the message always carries a reason.
  return base::Describe(
      {"read the batch file", name, base::SystemReason(error != 0 ? error : EIO)});
}

// Reads what `file` holds, at most one byte past the limit.
bool ReadAll(std::FILE* file, const std::string& name, std::string& contents, std::string& error) {
  char chunk[4096];
  for (;;) {
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
    contents.append(chunk, got);
    if (contents.size() > kMaxBatchFileBytes) {
      error = TooBig(name);
      return false;
    }
    // The size check runs before this test, so the last short chunk is counted too. A short read
    // means end of file or an error, and ferror tells the two apart.
    if (got < sizeof chunk) {
      if (std::ferror(file)) {
        error = CannotRead(name, errno);
        return false;
      }
      return true;
    }
  }
}

#if !defined(_WIN32)
// A pipe or a terminal: read as it comes, line by line for a terminal, up to the limit.
bool ReadStream(int fd, const std::string& name, std::string& contents, std::string& error) {
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0) {
      // A read interrupted by a signal is retried instead of being reported.
      if (errno == EINTR) continue;
      error = CannotRead(name, errno);
      return false;
    }
    if (got == 0) return true;
    contents.append(chunk, static_cast<std::size_t>(got));
    if (contents.size() > kMaxBatchFileBytes) {
      error = TooBig(name);
      return false;
    }
  }
}
#endif

}  // namespace

bool ReadBatchFile(const std::string& name, std::string& contents, std::string& error) {
  contents.clear();
  const auto path = base::PathFromUtf8(name);
  const base::FileCheck check = base::CheckRegularFile(path);
  if (check.ok()) {
    base::FileCheck opened;
    const base::FilePtr file = base::OpenRegularFile(path, opened);
    if (!file) {
      error = "the batch file " + name + " " + base::Describe(opened);
      return false;
    }
    std::error_code sizeError;
    const auto size = std::filesystem::file_size(path, sizeError);
    // A size that cannot be had is not a failure, because ReadAll still checks the limit as it
    // reads.
    if (!sizeError && size > kMaxBatchFileBytes) {
      error = TooBig(name);
      return false;
    }
    return ReadAll(file.get(), name, contents, error);
  }
  if (check.problem == base::FileProblem::kMissing) {
    error = "cannot read the batch file " + name + ": " + check.reason;
    return false;
  }
#if !defined(_WIN32)
  if (check.problem == base::FileProblem::kNotRegular) {
    // The kind is asked again of what the open gave, which does not wait for a pipe's writer
    // only when it is not a pipe.
    struct stat info {};
    // A FIFO is opened blocking, so the open waits for a writer. Anything else is opened
    // non-blocking, so that opening a device does not hang.
    const bool fifo = ::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | (fifo ? 0 : O_NONBLOCK));
    if (fd < 0) {
      error = CannotRead(name, errno);
      return false;
    }
    bool good = false;
    // For a FIFO or terminal, non-blocking mode is cleared here so that read() waits for input
    // instead of failing with EAGAIN.
    if (::fstat(fd, &info) == 0 && (S_ISFIFO(info.st_mode) || ::isatty(fd))) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      good = ReadStream(fd, name, contents, error);
    } else {
      // Anything else that opens, such as a directory, is refused. The descriptor is closed on
      // both paths.
      error = "the batch file " + name + " " + base::Describe(check) + ", a pipe or a terminal";
    }
    ::close(fd);
    return good;
  }
#endif
  error = "the batch file " + name + " " + base::Describe(check);
  return false;
}

}  // namespace program
