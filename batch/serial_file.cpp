/*
 * Manages the serial number file that stamped boards draw from. It has four parts: a lock on a
 * companion ".lock" file that makes processes using the same serial file take turns, a reader that
 * accepts only a short decimal number, a writer that replaces the file atomically, and a width
 * check. Acquire blocks until it holds an exclusive lock and keeps it until Release or the next
 * Acquire. Release leaves the .lock file in place.
 */
#include "batch/serial_file.h"

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "base/failure.h"
#include "base/regular_file.h"
#include "base/text.h"
#include "base/utf8_path.h"
#include "pic/hex_file_writer.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace batch {

#if defined(_WIN32)

bool SerialLock::Acquire(const std::string& serialFile, std::string& error) {
  // Drops any lock already held, so calling Acquire twice never leaves the first lock open.
  Release();
  const auto path = base::PathFromUtf8(serialFile + ".lock");
  // OPEN_ALWAYS creates the lock file when it is missing. The share flags let other processes open
  // it too, so they wait on the lock instead of failing to open the file.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error = base::Describe(
        {"open", serialFile + ".lock", "system error " + std::to_string(GetLastError())});
    return false;
  }
  OVERLAPPED at{};
  // Without LOCKFILE_FAIL_IMMEDIATELY, this call waits until the one byte at offset 0 is free.
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
    CloseHandle(h);
    error = base::Describe(
        {"lock", serialFile + ".lock", "system error " + std::to_string(GetLastError())});
    return false;
  }
  handle_ = h;
  return true;
}

void SerialLock::Release() {
  if (!handle_) return;
  OVERLAPPED at{};
  // Unlocks the same one-byte range that Acquire locked, then closes the handle.
  UnlockFileEx(static_cast<HANDLE>(handle_), 0, 1, 0, &at);
  CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
}

bool SerialLock::held() const {
  return handle_ != nullptr;
}

#else

bool SerialLock::Acquire(const std::string& serialFile, std::string& error) {
  Release();
  const std::string path = serialFile + ".lock";
  // O_CLOEXEC keeps a child process from inheriting the descriptor, and with it the lock.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = base::Describe({"open", path, base::SystemReason(errno)});
    return false;
  }
  // Waits while the other station holds it; a signal does not end the wait.
  int locked = 0;
  while ((locked = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  if (locked != 0) {
    error = base::Describe({"lock", path, base::SystemReason(errno)});
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void SerialLock::Release() {
  if (fd_ < 0) return;
  flock(fd_, LOCK_UN);
  close(fd_);
  fd_ = -1;
}

bool SerialLock::held() const {
  return fd_ >= 0;
}

#endif

bool ReadSerial(const std::string& serialFile, std::uint64_t& number, std::string& error) {
  base::FileCheck check;
  base::FilePtr file = base::OpenRegularFile(base::PathFromUtf8(serialFile), check);
  if (!file) {
    error = "the serial file " + serialFile + " " + base::Describe(check);
    return false;
  }
  // A read that fills all 64 bytes is refused below, so a longer file is never read in part as a
  // number.
  char buffer[64];
  const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
  if (std::ferror(file.get())) {
    error = base::Describe({"read the serial file", serialFile, base::SystemReason(errno)});
    return false;
  }
  const std::string_view text = base::Trim(std::string_view(buffer, got));
  // At most ten digits keep n below 10^10, so the loop cannot overflow 64 bits. For example, "
  // 1234\n" reads as 1234, while "12a" is refused.
  bool good = got < sizeof buffer && !text.empty() && text.size() <= 10;
  std::uint64_t n = 0;
  for (const char c : text) {
    good = good && c >= '0' && c <= '9';
    if (good) n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (!good || n > kMaxSerial) {
    error = "the serial file " + serialFile + " does not hold a number from 0 to " +
            std::to_string(kMaxSerial) + " in decimal";
    return false;
  }
  number = n;
  return true;
}

bool WriteSerial(const std::string& serialFile, std::uint64_t number, std::string& error) {
  const pic::WriteResult written =
      pic::WriteFileAtomically(base::PathFromUtf8(serialFile), std::to_string(number) + "\n");
  // The number is written back followed by a newline, which ReadSerial's trim accepts.
  if (!written.ok) error = "cannot write the serial file: " + written.message;
  return written.ok;
}

bool SerialFits(std::uint64_t number, std::uint32_t bytes) {
  // Widths below 4 bytes need number < 256^bytes, so 65535 fits in 2 bytes and 65536 does not. A
  // 4-byte width is bounded by kMaxSerial, the same limit that ReadSerial applies.
  return bytes >= 1 && bytes <= 4 &&
         (bytes == 4 ? number <= kMaxSerial : number < (1ull << (8 * bytes)));
}

}  // namespace batch
