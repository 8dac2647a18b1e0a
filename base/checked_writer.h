#pragma once
// Writes to a stdio stream with every write and flush checked. The first failure is kept (a
// closed pipe, a full disk) and later writes are still tried, so that one failure neither ends
// the run nor hides the reason.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "base/failure.h"

namespace base {

class CheckedWriter {
 public:
  // `what` and `name` word the failure: "write" and "standard output".
  CheckedWriter(std::FILE* stream, std::string what, std::string name)
      : stream_(stream), what_(std::move(what)), name_(std::move(name)) {}

  // Writes `text` and flushes; false when either failed.
  bool Write(std::string_view text);
  // Flushes and checks the stream's error flag.
  bool Flush();

  std::FILE* stream() const { return stream_; }
  // The first failure, if any.
  const std::optional<Failure>& failure() const { return failure_; }
  void ClearFailure() { failure_.reset(); }

 private:
  bool Fail();

  std::FILE* stream_;
  std::string what_;
  std::string name_;
  std::optional<Failure> failure_;
};

}  // namespace base
