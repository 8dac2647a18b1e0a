/*
 * Tests the Intel HEX record layer at two levels: one line parsed and type-checked on its own, and
 * the record source that reads lines from a file, applies address records and reports data, end,
 * no more, or a fault with its line number. Parsed and Records turn each result into one string,
 * so each case table compares plain text. A third test checks the 16-bit offset boundary that
 * RunsPastWindow judges.
 */
#include "pic/intel_hex_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/text.h"
#include "kit/hex_text.h"

namespace {

using pic::HexError;
using testkit::HexRecord;

// "type 00, 2 bytes at 0010: 01 02", or the fault's reason.
std::string Parsed(const std::string& line, HexError& error) {
  // Parsing comes first and the type rules run only on a record that parsed, so a bad digit or
  // checksum is reported before any byte-count rule of its type.
  pic::IntelHexRecord record;
  std::optional<pic::HexFault> fault = pic::ParseIntelHexRecord(line, record);
  if (!fault) fault = pic::CheckRecordType(record);
  if (fault) {
    error = fault->error;
    return fault->reason;
  }
  // Set on success too, so the caller can compare the error and the text together and a wrong
  // kNone is caught.
  error = HexError::kNone;
  std::string text =
      base::Format("type %02X, %u bytes at %04X:", record.type, record.byteCount, record.offset);
  // Only the first byteCount bytes of data() are printed, so an empty record ends at its colon.
  for (unsigned i = 0; i < record.byteCount; ++i) text += base::Format(" %02X", record.data()[i]);
  return text;
}

TEST(IntelHexRecord, ParsesAndChecksEachRecordOnItsOwn) {
  const struct {
    std::string line;
    HexError error;
    std::string expected;
  } cases[] = {
      {HexRecord(0, 0x0010, {0x01, 0x02}), HexError::kNone, "type 00, 2 bytes at 0010: 01 02"},
      {":02001000abcd76", HexError::kNone, "type 00, 2 bytes at 0010: AB CD"},
      {HexRecord(0, 0xFFFE, {0x01, 0x02}) + " \t", HexError::kNone,
       "type 00, 2 bytes at FFFE: 01 02"},
      {HexRecord(0, 0x0000, {}), HexError::kNone, "type 00, 0 bytes at 0000:"},
      {":00000001FF", HexError::kNone, "type 01, 0 bytes at 0000:"},
      {HexRecord(2, 0, {0x10, 0x00}), HexError::kNone, "type 02, 2 bytes at 0000: 10 00"},
      {HexRecord(3, 0, {0, 0, 1, 0}), HexError::kNone, "type 03, 4 bytes at 0000: 00 00 01 00"},
      {HexRecord(4, 0, {0x00, 0x01}), HexError::kNone, "type 04, 2 bytes at 0000: 00 01"},
      {HexRecord(5, 0, {0, 0, 1, 0}), HexError::kNone, "type 05, 4 bytes at 0000: 00 00 01 00"},
      // What a record's own text can get wrong.
      {":00000001FFG", HexError::kBadDigit, "'G' at column 12 is not a hexadecimal digit"},
      {":00\x01"
       "00001FF",
       HexError::kBadDigit, "byte 0x01 at column 4 is not a hexadecimal digit"},
      {":0200100001", HexError::kTruncatedRecord,
       "truncated record: 10 hex digits where 14 are needed"},
      {":00000001FF00", HexError::kRecordTooLong,
       "record longer than its byte count: 12 hex digits where 10 are needed"},
      {":00000001FE", HexError::kChecksum, "checksum mismatch"},
      // Bit 7 of one byte flipped: the sum is off by 0x80, which only a full byte compare sees.
      {":020010002BCD76", HexError::kChecksum, "checksum mismatch"},
      {":02001000ABCDF6", HexError::kChecksum, "checksum mismatch"},
      {":000000017F", HexError::kChecksum, "checksum mismatch"},
      // The rules of each type.
      {HexRecord(1, 0, {0x00}), HexError::kBadRecordLength,
       "end-of-file record with byte count 1, not 0"},
      {HexRecord(2, 0, {}), HexError::kBadRecordLength,
       "extended segment address record with byte count 0, not 2"},
      {HexRecord(3, 0, {0, 0}), HexError::kBadRecordLength,
       "start segment address record with byte count 2, not 4"},
      {HexRecord(4, 0, {0x00}), HexError::kBadRecordLength,
       "extended linear address record with byte count 1, not 2"},
      {HexRecord(5, 0, {0, 0, 0, 0, 0}), HexError::kBadRecordLength,
       "start linear address record with byte count 5, not 4"},
      {HexRecord(6, 0, {}), HexError::kUnknownType, "unknown record type 06"},
      {HexRecord(0xFF, 0, {}), HexError::kUnknownType, "unknown record type FF"},
  };
  // Each case checks both the text and the error: the right reason under the wrong HexError, or
  // the reverse, fails.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    HexError error = HexError::kNone;
    EXPECT_EQ(Parsed(c.line, error), c.expected);
    EXPECT_EQ(error, c.error);
  }
}

// Closing the FILE at scope end also removes the std::tmpfile file, as tmpfile files are deleted
// when closed.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// What the record source makes of a file: "3: data at 0x10010", "5: end", "no more", or
// "4: <fault>".
std::vector<std::string> Records(const std::string& content) {
  const std::unique_ptr<std::FILE, FileCloser> file(std::tmpfile());
  // A one-element vector that matches no expected list, so the case fails rather than passing on
  // an empty read.
  if (!file) return {"no temporary file"};
  std::fwrite(content.data(), 1, content.size(), file.get());
  // Without the rewind the line source would start at the end of what was just written and see an
  // empty file.
  std::rewind(file.get());

  pic::HexLineSource lines(file.get());
  pic::IntelHexRecordSource source(lines);
  std::vector<std::string> seen;
  pic::IntelHexRecord record;
  pic::HexFault fault;
  // Only data records keep the loop going; an end record, the end of input or a fault each ends
  // the list.
  for (;;) {
    switch (source.Next(record, fault)) {
      case pic::IntelHexRecordSource::Result::kData:
        seen.push_back(
            std::to_string(source.lineNumber()) + ": data at " +
            base::Format("0x%llX", static_cast<unsigned long long>(source.byteAddress(record))));
        continue;
      case pic::IntelHexRecordSource::Result::kEndRecord:
        seen.push_back(std::to_string(source.lineNumber()) + ": end");
        return seen;
      case pic::IntelHexRecordSource::Result::kNoMore:
        seen.push_back("no more");
        return seen;
      case pic::IntelHexRecordSource::Result::kFault:
        // On a fault lineNumber is the line that failed, so a fault after skipped lines names its
        // real line.
        seen.push_back(std::to_string(source.lineNumber()) + ": " + fault.reason);
        return seen;
    }
  }
}

// A record runs past when offset plus byteCount exceeds 0x10000: 0xFFFE + 2 and 0xFFF0 + 16 end
// exactly at 0x10000 and stay inside, while 0xFFFF + 2 and 0xFF02 + 255 both reach 0x10001.
TEST(IntelHexRecord, RunsPastItsWindowAtTheExactEnd) {
  const struct {
    uint16_t offset;
    uint8_t byteCount;
    bool past;
  } cases[] = {
      {0xFFFE, 2, false}, {0xFFFF, 1, false}, {0xFFF0, 16, false}, {0xFFFF, 2, true},
      {0xFFFE, 3, true},  {0xFFFE, 4, true},  {0xFF02, 255, true},
  };
  for (const auto& c : cases) {
    pic::IntelHexRecord record;
    record.offset = c.offset;
    record.byteCount = c.byteCount;
    // The unary plus prints byteCount as a number, not as a character.
    EXPECT_EQ(record.RunsPastWindow(), c.past) << std::hex << c.offset << " + " << +c.byteCount;
  }
}

// In the case where both address records appear, the type 02 record replaces the type 04 one, so
// data at 0x0010 lands at 0x20 * 16 + 0x10 = 0x210, not at 0x10210.
TEST(IntelHexRecordSource, TakesAddressRecordsAndSkipsOtherLines) {
  const std::string data = HexRecord(0, 0x0010, {0x01, 0x02});
  const std::string end = testkit::kEndRecord;
  const struct {
    const char* name;
    std::string content;
    std::vector<std::string> expected;
  } cases[] = {
      {"no upper address", data + "\n" + end, {"1: data at 0x10", "2: end"}},
      {"other lines skipped, counted",
       "; note\n\n   \n" + data + "\r\n" + end,
       {"4: data at 0x10", "5: end"}},
      {"segment address times 16",
       HexRecord(2, 0, {0x10, 0x00}) + "\n" + data + "\n" + end,
       {"2: data at 0x10010", "3: end"}},
      {"linear address",
       HexRecord(4, 0, {0x00, 0x01}) + "\n" + data + "\n" + end,
       {"2: data at 0x10010", "3: end"}},
      {"the last address record counts",
       HexRecord(4, 0, {0x00, 0x01}) + "\n" + HexRecord(2, 0, {0x00, 0x20}) + "\n" + data + "\n" +
           end,
       {"3: data at 0x210", "4: end"}},
      {"start addresses skipped",
       HexRecord(3, 0, {0, 0, 1, 0}) + "\n" + HexRecord(5, 0, {0, 0, 1, 0}) + "\n" + end,
       {"3: end"}},
      {"no end record", data + "\n", {"1: data at 0x10", "no more"}},
      {"indented record",
       data + "\n \t" + end,
       {"1: data at 0x10", "2: blanks before the record's ':' at column 3"}},
      {"long record", ":" + std::string(600, '0'), {"1: line longer than 511 characters"}},
      {"NUL", std::string("\n\0", 2), {"2: NUL byte: not a text file"}},
      {"fault of a record", "\n:00000001FE", {"2: checksum mismatch"}},
  };
  // Each case reads a fresh temporary file, so no address record carries over from the case
  // before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Records(c.content), c.expected);
  }
}

}  // namespace
