#pragma once

// What reading a HEX file came to: the fault, if any, with the file and the line it stands on.
// Every layer of the reader reports with these, so that a message reads the same wherever the
// fault was found.

#include <cstdint>
#include <string>

namespace pic {

// Line numbers of a HEX file, counted from 1.
using HexLineNumber = uint64_t;

enum class HexError {
  kNone,
  kOpenFailed,       // the system would not open the file; reason holds its text
  kReadFailed,       // reading failed part way
  kNotText,          // a NUL byte: not a text file
  kLineTooLong,      // a record line over kMaxLineLength characters
  kIndentedRecord,   // blanks before a record's ':'
  kBadDigit,         // a record character that is not a hexadecimal digit
  kTruncatedRecord,  // fewer digits than the byte count announces
  kRecordTooLong,    // more digits than the byte count announces
  kChecksum,         // the record's bytes do not sum to 0
  kUnknownType,      // a record type other than 00 to 05
  kBadRecordLength,  // an end or address record of the wrong length for its type
  kOddByteCount,     // a data record that does not hold whole words
  kOddAddress,       // a data record that does not start on a word
  kAddressRange,     // a data record past its 64 KiB window, or outside the 16-bit word
                     // addresses the board takes
  kTooManyWords,     // a data record of more than kMaxRecordWords words
  kReportTooSmall,   // a data record whose data report does not fit the output report
  kNoEndRecord,      // no end-of-file record: an empty file, one cut short, or no HEX file at all
  kConflictingWord,  // a word given two different values; the reason names the other line
  kPicFull,          // more words in all than the PIC holds (kPicWordCapacity)
  kOutsidePic,       // a word at an address in none of the PIC's areas: a file for another chip
  kDamagedRecord,    // a line that holds a whole record but does not start with ':'
  kAfterEndRecord,   // a data record after the end-of-file record: files joined
};

// A fault found in a line, before the file and the line are put to it.
struct HexFault {
  HexError error = HexError::kNone;
  std::string reason;
};

struct HexStatus {
  HexError error = HexError::kNone;
  std::string fileName;    // the file's name without its folder, as the user picked it
  HexLineNumber line = 0;  // 1-based line of the fault; 0 when no line is concerned
  std::string reason;      // what is wrong, e.g. "checksum mismatch"

  bool ok() const { return error == HexError::kNone; }
  // "blink.hex: 12: checksum mismatch"; without the line number when there is none.
  std::string Message() const;
};

}  // namespace pic
