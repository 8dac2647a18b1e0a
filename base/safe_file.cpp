/*
 * Replaces a file whole. The text goes to a new temporary file, created exclusively in the same
 * folder; it is flushed to the disk and then renamed over the target. The target is checked first
 * without following links, and it must be a regular file or absent. A temporary name that already
 * exists is retried, up to kTries times.
 */
#include "base/safe_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <random>

#include "base/failure.h"
#include "base/text.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace base {

namespace {

// A name no one else is likely to pick, so that an exclusive create rarely has to try again.
std::string UniqueSuffix() {
  static std::atomic<std::uint64_t> counter{0};
  // Computed once per process from the random device and the steady clock, so separate runs start
  // from different values.
  static const std::uint64_t seed = [] {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device() ^
           static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }();
  // The counter grows on each call, so one seed gives a different value every time; the shift
  // folds high bits into low ones before the value is printed as 16 hex digits.
  std::uint64_t value = seed + 0x9E3779B97F4A7C15ULL * ++counter;
  value ^= value >> 31;
  return base::Format(".%016llx.tmp", static_cast<unsigned long long>(value));
}

// For "out/chip.hex" this gives "out/.chip.hex" plus the suffix: a dot-prefixed name in the same
// folder, so the final rename stays within that folder.
std::filesystem::path TempBeside(const std::filesystem::path& path) {
  std::filesystem::path temp = path.parent_path();
  std::filesystem::path name = ".";
  name += path.filename();
  name += UniqueSuffix();
  return temp / name;
}

constexpr int kTries = 100;

#if defined(_WIN32)

std::string WindowsReason(DWORD error) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  // A zero length or a missing buffer falls back to "write failed"; trailing line ends, dots and
  // blanks are trimmed off.
  std::string reason = length != 0 && text != nullptr ? std::string(text, length) : "write failed";
  if (text != nullptr) LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == '.' || reason.back() == ' ')) {
    reason.pop_back();
  }
  return reason;
}

ReplaceResult ReplaceFileImpl(const std::filesystem::path& path, std::string_view text) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return {false, "is a link, not a regular file"};
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {false, "is a folder"};
    // Opened with no access rights and without following a reparse point, only to ask the handle's
    // type; if the handle cannot be opened, this check is skipped.
    HANDLE probe = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
      const DWORD type = GetFileType(probe);
      CloseHandle(probe);
      if (type != FILE_TYPE_DISK) return {false, "is a device, not a regular file"};
    }
  }
  std::filesystem::path temp;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int i = 0; i < kTries && file == INVALID_HANDLE_VALUE; ++i) {
    temp = TempBeside(path);
    file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    // Only a name clash is retried; any other error ends the loop, and the last error gives the
    // reason.
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) return {false, WindowsReason(GetLastError())};
  auto fail = [&](DWORD error) {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    DeleteFileW(temp.c_str());
    return ReplaceResult{false, WindowsReason(error)};
  };
  std::size_t done = 0;
  while (done < text.size()) {
    // At most 1 MiB goes out per call, because WriteFile takes a DWORD length; a write of zero
    // bytes is treated as a full disk.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1u << 20));
    DWORD written = 0;
    if (!WriteFile(file, text.data() + done, chunk, &written, nullptr)) return fail(GetLastError());
    if (written == 0) return fail(ERROR_DISK_FULL);
    done += written;
  }
  if (!FlushFileBuffers(file)) return fail(GetLastError());
  // The handle is marked closed before fail runs, so that fail does not close it a second time.
  if (!CloseHandle(file)) {
    file = INVALID_HANDLE_VALUE;
    return fail(GetLastError());
  }
  file = INVALID_HANDLE_VALUE;
  if (!MoveFileExW(temp.c_str(), path.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return fail(GetLastError());
  }
  return {true, {}};
}

#else

std::string KindOf(mode_t mode) {
  if (S_ISLNK(mode)) return "is a symbolic link, not a regular file";
  if (S_ISDIR(mode)) return "is a folder";
  if (S_ISFIFO(mode)) return "is a named pipe, not a regular file";
  if (S_ISSOCK(mode)) return "is a socket, not a regular file";
  return "is a device, not a regular file";
}

ReplaceResult ReplaceFileImpl(const std::filesystem::path& path, std::string_view text) {
  struct stat old {};
  bool exists = true;
  // lstat does not follow links, so a symbolic link at the target reaches KindOf and is refused
  // rather than replaced.
  if (::lstat(path.c_str(), &old) != 0) {
    if (errno != ENOENT) return {false, base::SystemReason(errno)};
    exists = false;
  } else if (!S_ISREG(old.st_mode)) {
    return {false, KindOf(old.st_mode)};
  }

  std::filesystem::path temp;
  int fd = -1;
  for (int i = 0; i < kTries && fd < 0; ++i) {
    temp = TempBeside(path);
    fd =
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    // EEXIST means the name is taken, so a fresh suffix is tried; O_EXCL with O_NOFOLLOW never
    // opens an existing file or a link.
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return {false, base::SystemReason(errno)};
  auto fail = [&](int error) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return ReplaceResult{false, base::SystemReason(error, "write failed")};
  };

  if (exists) {
    // Root may give the file back to its owner; others keep their own, as an editor does.
    if (::geteuid() == 0 && ::fchown(fd, old.st_uid, old.st_gid) != 0) return fail(errno);
    if (::fchmod(fd, old.st_mode & 07777) != 0) return fail(errno);
  }
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      // An interrupted write is retried. A short write advances `done`, and the loop writes the
      // rest.
      if (errno == EINTR) continue;
      return fail(errno);
    }
    if (n == 0) return fail(ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return fail(errno);
  const int closed = ::close(fd);
  // Set before the result is checked, so that fail only unlinks the temporary file and never
  // closes fd twice.
  fd = -1;
  if (closed != 0) return fail(errno);
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail(errno);

  // The new name is on the disk only once the folder is; a file system that cannot sync a
  // folder is not a failure.
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    // EIO and ENOSPC from the folder's fsync fail the call; other errors pass, and a folder that
    // cannot be opened is skipped. Either way, the rename has already taken place.
    const bool synced = ::fsync(dir) == 0 || (errno != EIO && errno != ENOSPC);
    ::close(dir);
    if (!synced) return {false, base::SystemReason(EIO)};
  }
  return {true, {}};
}

#endif

}  // namespace

ReplaceResult SafeReplaceFile(const std::filesystem::path& path, std::string_view text) {
  return ReplaceFileImpl(path, text);
}

}  // namespace base
