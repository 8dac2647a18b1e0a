#pragma once

// The lines of a HEX file, split once below the record parser: LF, CR LF and a lone CR each end a
// line, a UTF-8 byte-order mark at the start is dropped, and lines are numbered from 1. The file
// is read in large blocks; a line is handed out as a view into the block. A NUL byte ends the
// reading: the file is no text.

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "pic/hex_status.h"

namespace pic {

// Longest record line taken, line end excluded. A longer record is refused rather than split; a
// longer line that is no record is read through without being kept.
inline constexpr size_t kMaxLineLength = 511;

class HexLineSource {
 public:
  enum class Result {
    kLine,       // a line, of at most kMaxLineLength characters
    kEnd,        // no more lines
    kTooLong,    // a record line (first character other than blanks ':') over kMaxLineLength
    kNul,        // a NUL byte in the line
    kReadError,  // the system failed to read; readError() holds its errno
  };

  // `file` is read from where it stands, in binary mode, and stays the caller's.
  explicit HexLineSource(std::FILE* file);

  // kLine sets `line` (line end excluded), valid until the next call. After any other result
  // but kEnd the file is not usable further; lineNumber() is then the line at fault. Longer
  // lines that are no record are skipped, and counted.
  Result Next(std::string_view& line);

  HexLineNumber lineNumber() const { return line_; }
  // Counts and passes the empty LF-ended lines that the current block holds next, without
  // handing them out one by one: a file of millions of them is read at the speed of its bytes.
  void SkipEmptyLines();
  int readError() const { return readError_; }

 private:
  bool Fill();
  Result Failed();
  std::optional<Result> SkipLongLine();

  std::FILE* file_;
  std::vector<char> buffer_;  // the block, then a NUL
  size_t pos_ = 0;
  size_t end_ = 0;
  bool atStart_ = true;
  bool atEnd_ = false;
  int readError_ = 0;
  HexLineNumber line_ = 0;
};

}  // namespace pic
