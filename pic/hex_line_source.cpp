#include "pic/hex_line_source.h"

#include <cerrno>
#include <cstring>

namespace pic {

namespace {

constexpr size_t kBufferSize = 64 * 1024;
constexpr unsigned char kByteOrderMark[3] = {0xEF, 0xBB, 0xBF};

}  // namespace

HexLineSource::HexLineSource(std::FILE* file) : file_(file), buffer_(kBufferSize + 1) {}

HexLineSource::Result HexLineSource::Next(std::string_view& line) {
  for (;;) {
    const char* data = buffer_.data();
    // A NUL is kept after the block, so this one scan stops at a line end, at a NUL of the
    // file or at the end of the block.
    const size_t i = pos_ + std::strcspn(data + pos_, "\r\n");
    const size_t length = i - pos_;
    if (length > kMaxLineLength) {
      if (const std::optional<Result> result = SkipLongLine()) return *result;
      continue;
    }
    if (i < end_) {
      if (data[i] == '\0') {
        ++line_;
        return Result::kNul;
      }
      if (data[i] == '\r' && i + 1 == end_ && !atEnd_) {
        // Whether an LF follows is in the next block.
        if (!Fill()) return Failed();
        continue;
      }
      line = std::string_view(data + pos_, length);
      ++line_;
      pos_ = i + 1;
      if (data[i] == '\r' && pos_ < end_ && data[pos_] == '\n') ++pos_;
      return Result::kLine;
    }
    if (atEnd_) {
      if (length == 0) return Result::kEnd;
      // A last line without a line end.
      line = std::string_view(data + pos_, length);
      ++line_;
      pos_ = end_;
      return Result::kLine;
    }
    if (!Fill()) return Failed();
  }
}

void HexLineSource::SkipEmptyLines() {
  const char* data = buffer_.data();
  size_t i = pos_;
  while (i < end_ && data[i] == '\n') ++i;
  line_ += i - pos_;
  pos_ = i;
}

// Keeps the unread rest of the block and reads more after it.
bool HexLineSource::Fill() {
  if (pos_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  const size_t wanted = kBufferSize - end_;
  const size_t got = std::fread(buffer_.data() + end_, 1, wanted, file_);
  end_ += got;
  buffer_[end_] = '\0';
  if (got < wanted) {
    if (std::ferror(file_)) {
      readError_ = errno;
      return false;
    }
    atEnd_ = true;
  }
  if (atStart_) {
    atStart_ = false;
    if (end_ >= 3 && std::memcmp(buffer_.data(), kByteOrderMark, 3) == 0) pos_ = 3;
  }
  return true;
}

HexLineSource::Result HexLineSource::Failed() {
  ++line_;
  return Result::kReadError;
}

// A line over the limit, from its start at pos_: a record (first character other than blanks
// ':') is refused; any other line is read through block by block and dropped, so its length
// costs no memory. Empty when the line was dropped.
std::optional<HexLineSource::Result> HexLineSource::SkipLongLine() {
  bool looked = false;
  for (;;) {
    const char* data = buffer_.data();
    if (!looked) {
      const size_t first = pos_ + std::strspn(data + pos_, " \t");
      if (first < end_) {
        looked = true;
        if (data[first] == ':') {
          ++line_;
          return Result::kTooLong;
        }
      }
    }
    const size_t i = pos_ + std::strcspn(data + pos_, "\r\n");
    if (i < end_) {
      if (data[i] == '\0') {
        ++line_;
        return Result::kNul;
      }
      if (data[i] == '\r' && i + 1 == end_ && !atEnd_) {
        pos_ = i;
        if (!Fill()) return Failed();
        continue;
      }
      ++line_;
      pos_ = i + 1;
      if (data[i] == '\r' && pos_ < end_ && data[pos_] == '\n') ++pos_;
      return std::nullopt;
    }
    pos_ = end_;
    if (atEnd_) {
      ++line_;
      return std::nullopt;
    }
    if (!Fill()) return Failed();
  }
}

}  // namespace pic
