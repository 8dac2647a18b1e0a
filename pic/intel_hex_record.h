#pragma once

// Intel HEX records: a line ':' then pairs of hexadecimal digits, byte count, address (high,
// low), type, the data and a checksum that makes the bytes sum to 0. Each record is checked on
// its own: digits, length against its byte count, checksum, and the rules of its type. Type 00
// records are data; type 01 ends the file; types 02 and 04 set the upper address of the data
// records after them; types 03 and 05 (start addresses) are checked and skipped; other types are
// refused. Nothing here knows what the data is for.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "pic/hex_line_source.h"
#include "pic/hex_status.h"

namespace pic {

enum IntelHexType : uint8_t {
  kHexData = 0x00,
  kHexEndOfFile = 0x01,
  kHexExtendedSegmentAddress = 0x02,
  kHexStartSegmentAddress = 0x03,
  kHexExtendedLinearAddress = 0x04,
  kHexStartLinearAddress = 0x05,
};

struct IntelHexRecord {
  uint8_t byteCount = 0;
  uint16_t offset = 0;  // the address field
  uint8_t type = 0;
  // Every byte of the record as it stands in the line: count, address, type, data, checksum.
  std::array<uint8_t, kMaxLineLength / 2> bytes{};

  const uint8_t* data() const { return bytes.data() + 4; }
  // Whether the data goes past the end of the record's 64 KiB window.
  bool RunsPastWindow() const { return offset + byteCount > 0x10000u; }
};

// Parses one line that starts with ':' into a record whose digits, length and checksum are
// right; the fault, if they are not. Blanks after the record are allowed.
std::optional<HexFault> ParseIntelHexRecord(std::string_view line, IntelHexRecord& record);

// The rules of the record's type: the byte count each type other than data must have, and no
// type past 05.
std::optional<HexFault> CheckRecordType(const IntelHexRecord& record);

// Whether a line that does not start with ':' holds a whole record with a good checksum after
// its first character, or after junk before a ':'.
bool HoldsDamagedRecord(std::string_view line);

// The records of a file, pulled one at a time from its lines. Lines that do not start with ':',
// blanks and all, are no records and are skipped (compilers append comment lines); a record with
// blanks before its ':' is refused, and so is a line that is a whole record once its first
// character, or junk before its ':', is set aside: one damaged byte must not leave a hole.
class IntelHexRecordSource {
 public:
  enum class Result {
    kData,       // a data record; byteAddress() gives where its data starts
    kEndRecord,  // the end-of-file record
    kNoMore,     // the lines ended before an end-of-file record
    kFault,      // a line that is no good record, or the lines could not be read
  };

  explicit IntelHexRecordSource(HexLineSource& lines) : lines_(lines) {}

  // Address records are taken in here and not returned. `record` is set on kData and kEndRecord,
  // `fault` on kFault; after kFault the source is not usable further.
  Result Next(IntelHexRecord& record, HexFault& fault);

  // The byte address of a data record's first byte: the upper address set by the last address
  // record, plus the record's own.
  uint64_t byteAddress(const IntelHexRecord& record) const { return upper_ + record.offset; }
  // The line of the record last returned, or of the fault.
  HexLineNumber lineNumber() const { return lines_.lineNumber(); }
  // Lines skipped as no records (blank lines aside), and the first of them; 0 when none.
  uint64_t skippedLines() const { return skipped_; }
  HexLineNumber firstSkippedLine() const { return firstSkipped_; }

 private:
  HexLineSource& lines_;
  uint64_t upper_ = 0;
  uint64_t skipped_ = 0;
  HexLineNumber firstSkipped_ = 0;
};

}  // namespace pic
