/*
 * Writes through a stdio stream and flushes after each write. A failed write or flush keeps only
 * the first reason and clears the stream's error flag.
 */
#include "base/checked_writer.h"

#include <cerrno>

namespace base {

bool CheckedWriter::Write(std::string_view text) {
  // Zeroed so that a stale code is not blamed; a zero code gives "write error".
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stream_) == text.size() &&
      std::fflush(stream_) == 0) {
    return true;
  }
  return Fail();
}

bool CheckedWriter::Flush() {
  errno = 0;
  if (std::fflush(stream_) == 0 && !std::ferror(stream_)) return true;
  return Fail();
}

bool CheckedWriter::Fail() {
  const int code = errno;
  if (!failure_) failure_ = Failure{what_, name_, SystemReason(code, "write error")};
  std::clearerr(stream_);
  return false;
}

}  // namespace base
