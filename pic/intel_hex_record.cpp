/*
 * Decodes one HEX line into an IntelHexRecord and reads a file's records through
 * IntelHexRecordSource. Next takes lines from a HexLineSource, passes over blank and comment
 * lines, turns line and parse faults into HexFault values, and keeps the base from the last
 * extended address record, handing only data and end-of-file records to its caller.
 * ParseIntelHexRecord checks digits, length against the byte count and checksum; CheckRecordType
 * checks each type's data length; HoldsDamagedRecord tells a mangled record from a comment line.
 */
#include "pic/intel_hex_record.h"

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "base/text.h"

namespace pic {

namespace {

// Digits before the data: byte count, address high, address low, type. After it: checksum.
constexpr size_t kHeaderDigits = 8;
constexpr size_t kChecksumDigits = 2;

// Digit value of each byte, -1 for a non-digit; upper and lower case both count.
constexpr std::array<int8_t, 256> kHexValue = [] {
  std::array<int8_t, 256> table{};
  table.fill(-1);
  for (int i = 0; i < 10; ++i) table['0' + i] = static_cast<int8_t>(i);
  for (int i = 0; i < 6; ++i) {
    table['a' + i] = static_cast<int8_t>(10 + i);
    table['A' + i] = static_cast<int8_t>(10 + i);
  }
  return table;
}();

// Each pair of characters read as two hexadecimal digits: the byte, or kNotHexPair when either
// is no digit. One look-up a byte keeps the record loop short on large files. The index is the
// first character plus 256 times the second, which compilers read as one 16-bit load.
constexpr uint16_t kNotHexPair = 0x100;

const std::vector<uint16_t>& HexPairValues() {
  static const std::vector<uint16_t> table = [] {
    std::vector<uint16_t> values(256 * 256);
    for (int high = 0; high < 256; ++high) {
      for (int low = 0; low < 256; ++low) {
        const int h = kHexValue[high];
        const int l = kHexValue[low];
        // The first character is the low byte of the index: "1F" is '1' (0x31) then 'F' (0x46),
        // index 0x4631, value 0x1F; any pair with a non-digit gets kNotHexPair.
        values[(low << 8) | high] =
            h < 0 || l < 0 ? kNotHexPair : static_cast<uint16_t>((h << 4) | l);
      }
    }
    return values;
  }();
  return table;
}

std::string DescribeCharacter(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // Printable characters other than space are quoted; space, control bytes and bytes above 0x7E
  // are shown in hex.
  if (byte > 0x20 && byte < 0x7F) return base::Format("'%c'", c);
  return base::Format("byte 0x%02X", byte);
}

std::string LineTooLong() {
  return base::Format("line longer than %u characters", static_cast<unsigned>(kMaxLineLength));
}

// The data length each record type other than data must have.
std::optional<HexFault> CheckLength(const IntelHexRecord& record, const char* name,
                                    uint8_t expected) {
  if (record.byteCount == expected) return std::nullopt;
  return HexFault{HexError::kBadRecordLength, base::Format("%s with byte count %u, not %u", name,
                                                           static_cast<unsigned>(record.byteCount),
                                                           static_cast<unsigned>(expected))};
}

}  // namespace

std::optional<HexFault> ParseIntelHexRecord(std::string_view line, IntelHexRecord& record) {
  size_t end = line.size();
  while (end > 1 && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
  const std::string_view digits = line.substr(1, end - 1);

  // Each pair of digits is decoded once and summed as it goes; any pair that is not two digits
  // leaves its mark in `invalid`, which is looked at once, afterwards.
  std::array<uint8_t, kMaxLineLength / 2>& bytes = record.bytes;
  const size_t pairs = digits.size() / 2;
  // bytes holds at most 255 pairs, all a line of kMaxLineLength characters can carry after its
  // ':'.
  if (pairs > bytes.size()) return HexFault{HexError::kLineTooLong, LineTooLong()};
  const uint16_t* pairValues = HexPairValues().data();
  const auto* text = reinterpret_cast<const unsigned char*>(digits.data());
  unsigned invalid = 0;
  unsigned sum = 0;
  for (size_t i = 0; i < pairs; ++i) {
    const unsigned value = pairValues[text[2 * i] | (text[2 * i + 1] << 8)];
    // A real byte value is at most 0xFF, so the 0x100 bit in `invalid` can only come from a
    // non-digit pair; the sum is only looked at once every pair is known good.
    invalid |= value;
    bytes[i] = static_cast<uint8_t>(value);
    sum += value;
  }
  // An odd digit count leaves one character outside the pairs; it is checked alone so a bad last
  // character is named as a bad digit, not as a length fault.
  if (digits.size() % 2 != 0 && kHexValue[text[digits.size() - 1]] < 0) invalid |= kNotHexPair;
  if (invalid & kNotHexPair) {
    // The second pass only runs on a fault, to find its column: the ':' is column 1, so digits[i]
    // stands at column i + 2.
    for (size_t i = 0; i < digits.size(); ++i) {
      if (kHexValue[static_cast<unsigned char>(digits[i])] < 0) {
        return HexFault{
            HexError::kBadDigit,
            base::Format("%s at column %u is not a hexadecimal digit",
                         DescribeCharacter(digits[i]).c_str(), static_cast<unsigned>(i + 2))};
      }
    }
  }

  // The first pair is the byte count; a line of just ':' has none and falls to the truncated case.
  const size_t byteCount = pairs > 0 ? bytes[0] : 0;
  // Byte count 0x10 needs 8 + 32 + 2 = 42 digits.
  const size_t needed = kHeaderDigits + 2 * byteCount + kChecksumDigits;
  if (digits.size() < needed) {
    return HexFault{
        HexError::kTruncatedRecord,
        base::Format("truncated record: %u hex digits where %u are needed",
                     static_cast<unsigned>(digits.size()), static_cast<unsigned>(needed))};
  }
  if (digits.size() > needed) {
    return HexFault{
        HexError::kRecordTooLong,
        base::Format("record longer than its byte count: %u hex digits where %u are needed",
                     static_cast<unsigned>(digits.size()), static_cast<unsigned>(needed))};
  }
  // Every pair belongs to the record now, so the sum taken above is the record's.
  if ((sum & 0xFF) != 0) return HexFault{HexError::kChecksum, "checksum mismatch"};

  record.byteCount = static_cast<uint8_t>(byteCount);
  record.offset = static_cast<uint16_t>((bytes[1] << 8) | bytes[2]);
  record.type = bytes[3];
  return std::nullopt;
}

std::optional<HexFault> CheckRecordType(const IntelHexRecord& record) {
  // End-of-file takes 0 data bytes, both extended address types 2 and both start address types 4.
  switch (record.type) {
    case kHexData:
      return std::nullopt;
    case kHexEndOfFile:
      return CheckLength(record, "end-of-file record", 0);
    case kHexExtendedSegmentAddress:
      return CheckLength(record, "extended segment address record", 2);
    case kHexExtendedLinearAddress:
      return CheckLength(record, "extended linear address record", 2);
    case kHexStartSegmentAddress:
      return CheckLength(record, "start segment address record", 4);
    case kHexStartLinearAddress:
      return CheckLength(record, "start linear address record", 4);
    default:
      return HexFault{HexError::kUnknownType,
                      base::Format("unknown record type %02X", static_cast<unsigned>(record.type))};
  }
}

bool HoldsDamagedRecord(std::string_view line) {
  IntelHexRecord scratch;
  const auto whole = [&scratch](std::string_view digits) {
    // The candidate with its ':' stays within kMaxLineLength, as ParseIntelHexRecord needs.
    if (digits.empty() || digits.size() >= kMaxLineLength) return false;
    std::string candidate = ":";
    candidate += digits;
    return !ParseIntelHexRecord(candidate, scratch).has_value();
  };
  // The ':' itself damaged: ';', 'x', a form feed ...
  if (line.size() > 1 && whole(line.substr(1))) return true;
  // Junk before the ':' or before the digits: a byte-order mark, a non-breaking space ...
  size_t start = 0;
  // Skips everything up to a ':' or a hexadecimal digit; a ':' found is passed too, so "x:10..."
  // is tried from "10...".
  while (start < line.size() && line[start] != ':' &&
         !std::isxdigit(static_cast<unsigned char>(line[start]))) {
    ++start;
  }
  if (start < line.size() && line[start] == ':') ++start;
  // start > 0 keeps a line that already begins with a digit out of this second try; the first try
  // covered a replaced ':'.
  return start > 0 && whole(line.substr(start));
}

IntelHexRecordSource::Result IntelHexRecordSource::Next(IntelHexRecord& record, HexFault& fault) {
  const auto refuse = [&fault](HexFault found) {
    fault = std::move(found);
    return Result::kFault;
  };
  for (;;) {
    std::string_view line;
    // LF-only empty lines are counted in bulk before each line is taken.
    lines_.SkipEmptyLines();
    switch (lines_.Next(line)) {
      case HexLineSource::Result::kLine:
        break;
      case HexLineSource::Result::kEnd:
        return Result::kNoMore;
      case HexLineSource::Result::kTooLong:
        return refuse({HexError::kLineTooLong, LineTooLong()});
      case HexLineSource::Result::kNul:
        return refuse({HexError::kNotText, "NUL byte: not a text file"});
      case HexLineSource::Result::kReadError:
        return refuse(
            {HexError::kReadFailed, "read error: " + base::SystemReason(lines_.readError())});
    }
    // An empty line that Next still hands out, such as one ended by CR, is passed over.
    if (line.empty()) continue;
    if (line[0] != ':') {
      const size_t first = line.find_first_not_of(" \t");
      if (first == std::string_view::npos) continue;
      if (line[first] != ':') {
        if (HoldsDamagedRecord(line)) {
          return refuse(
              {HexError::kDamagedRecord,
               base::Format("record with a damaged start: byte 0x%02X where ':' should be",
                            static_cast<unsigned>(static_cast<unsigned char>(line[0])))});
        }
        // Comment lines are counted, and the first one's number kept; lineNumber() is the line
        // just read.
        if (skipped_++ == 0) firstSkipped_ = lines_.lineNumber();
        continue;
      }
      return refuse(
          {HexError::kIndentedRecord, base::Format("blanks before the record's ':' at column %u",
                                                   static_cast<unsigned>(first + 1))});
    }

    if (std::optional<HexFault> found = ParseIntelHexRecord(line, record)) {
      return refuse(std::move(*found));
    }
    if (std::optional<HexFault> found = CheckRecordType(record)) return refuse(std::move(*found));

    switch (record.type) {
      case kHexData:
        return Result::kData;
      case kHexEndOfFile:
        return Result::kEndRecord;
      case kHexExtendedSegmentAddress:
      case kHexExtendedLinearAddress: {
        const uint64_t value = (record.data()[0] << 8) | record.data()[1];
        // Data 10 00 in a type 02 record and 00 01 in a type 04 record both give 0x10000; each
        // address record replaces the earlier base, whichever type set it.
        upper_ = record.type == kHexExtendedSegmentAddress ? value * 16 : value << 16;
        continue;
      }
      default:
        // A start address places no data; only its form is checked.
        continue;
    }
  }
}

}  // namespace pic
