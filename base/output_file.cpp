/*
 * Opens outputs with O_NONBLOCK on POSIX so that open() returns at once, then clears the flag so
 * that writes block as usual; Windows uses _wfopen. OpenOutputFile creates or empties the file.
 * HoldSpecialOutput opens only existing names that are neither regular files nor folders.
 * WriteOutputFile writes a buffer whole and returns the first failure as text.
 */
#include "base/output_file.h"

#include <cerrno>
#include <cstdio>

#include "base/failure.h"

#if defined(_WIN32)
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace base {

namespace {

constexpr const char* kNoReader = "is a named pipe that no one reads";

#if !defined(_WIN32)
// Opens without waiting, then lets writes wait as usual.
int OpenNow(const std::filesystem::path& path, int flags, std::string& reason) {
  const int fd = ::open(path.c_str(), flags | O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    // A non-blocking write-only open of a FIFO with no reader fails with ENXIO, which gets its own
    // wording.
    reason = errno == ENXIO ? kNoReader : SystemReason(errno);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

FilePtr Wrap(int fd, std::string& reason) {
  if (fd < 0) return nullptr;
  // When fdopen fails, no FILE owns the descriptor yet, so it is closed here.
  FilePtr file(::fdopen(fd, "wb"));
  if (!file) {
    reason = SystemReason(errno);
    ::close(fd);
  }
  return file;
}
#endif

}  // namespace

FilePtr OpenOutputFile(const std::filesystem::path& path, std::string& reason) {
  reason.clear();
#if defined(_WIN32)
  FilePtr file(_wfopen(path.c_str(), L"wb"));
  if (!file) reason = SystemReason(errno);
  return file;
#else
  return Wrap(OpenNow(path, O_CREAT | O_TRUNC, reason), reason);
#endif
}

FilePtr HoldSpecialOutput(const std::filesystem::path& path, std::string& reason) {
  reason.clear();
#if defined(_WIN32)
  (void)path;
  return nullptr;
#else
  struct stat info {};
  // A missing name or a regular file is left for OpenOutputFile later, with no reason set.
  if (::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return nullptr;
  if (S_ISDIR(info.st_mode)) {
    reason = "is a folder";
    return nullptr;
  }
  return Wrap(OpenNow(path, 0, reason), reason);
#endif
}

std::string WriteOutputFile(const std::filesystem::path& path, const void* bytes,
                            std::size_t size) {
  std::string reason;
  FilePtr file = OpenOutputFile(path, reason);
  if (!file) return reason;
  const bool written = std::fwrite(bytes, 1, size, file.get()) == size;
  const int error = errno;
  if (!written) return SystemReason(error, "write failed");
  if (std::fclose(file.release()) != 0) return SystemReason(errno, "write failed");
  return {};
}

}  // namespace base
