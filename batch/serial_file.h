#pragma once
// The serial number file that stations share: decimal text, one number, the next to stamp. A
// station holds the lock on FILE.lock from reading the number until it has counted it as used or
// its board has failed, so that two stations never stamp one number twice; the number is written
// to a file beside FILE and renamed over it, so that FILE is never seen half written.

#include <cstdint>
#include <string>

namespace batch {

class SerialLock {
 public:
  SerialLock() = default;
  ~SerialLock() { Release(); }
  SerialLock(const SerialLock&) = delete;
  SerialLock& operator=(const SerialLock&) = delete;

  // Waits until this process holds the lock on `serialFile`.lock (created when missing). False,
  // with a message naming the lock file and the system's reason, when it cannot be had.
  bool Acquire(const std::string& serialFile, std::string& error);
  void Release();
  bool held() const;

 private:
#if defined(_WIN32)
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

// The most a serial number may be: what four bytes hold.
inline constexpr std::uint64_t kMaxSerial = 0xFFFFFFFFu;

// Reads the number in `serialFile`: decimal digits, blanks around them allowed. False with a
// message naming the file otherwise.
bool ReadSerial(const std::string& serialFile, std::uint64_t& number, std::string& error);
// Replaces `serialFile` with `number` and a line end, atomically.
bool WriteSerial(const std::string& serialFile, std::uint64_t number, std::string& error);

// Whether `number` fits in `bytes` bytes.
bool SerialFits(std::uint64_t number, std::uint32_t bytes);

}  // namespace batch
