#include "pic/hex_file_reader.h"

#include <bit>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/failure.h"
#include "base/regular_file.h"
#include "base/text.h"
#include "pic/intel_hex_record.h"

namespace pic {

namespace {

// The first value each word address was given, and its line. The PIC's own addresses (program
// memory to the EEPROM image) sit in a flat table, so a whole file costs no allocation a word;
// any other address, which the fit pass refuses later, goes to a map.
class WordsGiven {
 public:
  struct Given {
    uint16_t value;
    HexLineNumber line;  // 0: not given before
  };

  WordsGiven() : flat_(kPicAddressEnd) {}

  // The first giving of `word`: this one when there was none before.
  Given Give(uint32_t word, uint16_t value, HexLineNumber line) {
    Given& slot = word < kPicAddressEnd ? flat_[word] : other_[word];
    if (slot.line == 0) {
      slot = {value, line};
      ++distinct_;
    }
    return slot;
  }

  // Word addresses given at least once.
  uint32_t distinct() const { return distinct_; }

 private:
  std::vector<Given> flat_;
  std::unordered_map<uint32_t, Given> other_;
  uint32_t distinct_ = 0;
};

// "program memory 0x0000-0x1FFF, configuration 0x2000-0x2007, EEPROM image 0x2100-0x21FF".
std::string AreaList() {
  static constexpr const char* kNames[] = {"program memory", "configuration", "EEPROM image"};
  static_assert(std::size(kNames) == std::size(kPicAreas));
  std::string out;
  for (size_t i = 0; i < std::size(kPicAreas); ++i) {
    if (!out.empty()) out += ", ";
    out += base::Format("%s 0x%04X-0x%04X", kNames[i], static_cast<unsigned>(kPicAreas[i].start),
                        static_cast<unsigned>(kPicAreas[i].end() - 1));
  }
  return out;
}

// Words delivered in all, repeats included: a file that gives the same words over and over
// would only wear the flash.
constexpr uint64_t kMaxWordsWritten = 4 * uint64_t{kPicWordCapacity};

}  // namespace

HexStatus HexFileReader::Open(const std::filesystem::path& path) {
  Close();
  HexStatus status;
  status.fileName = path.filename().string();
  if (status.fileName.empty()) status.fileName = path.string();

  // Binary mode: line ends are folded below, the same way on every system. Only a regular file
  // is opened: a named pipe or a device could block the open or never end.
  base::FileCheck check;
  const base::FilePtr file = base::OpenRegularFile(path, check);
  if (!file) {
    status.error = HexError::kOpenFailed;
    status.reason = check.problem == base::FileProblem::kFolder ||
                            check.problem == base::FileProblem::kNotRegular
                        ? base::Describe(check)
                        : "cannot open: " + check.reason;
    return status;
  }

  HexLineSource lines(file.get());
  IntelHexRecordSource source(lines);
  const auto refuse = [&](HexFault fault) {
    status.error = fault.error;
    status.line = source.lineNumber();
    status.reason = std::move(fault.reason);
    records_.clear();
    words_.clear();
    return status;
  };

  IntelHexRecord record;
  HexFault fault;
  // Every word given so far: its value and the line that gave it first.
  WordsGiven given;
  // The line of the end-of-file record once it has been read. Comment lines may follow it; a data
  // record may not: two files joined would otherwise lose the second without a word.
  HexLineNumber endLine = 0;
  for (;;) {
    const IntelHexRecordSource::Result next = source.Next(record, fault);
    if (next == IntelHexRecordSource::Result::kNoMore && endLine != 0) break;
    if (endLine != 0 && next == IntelHexRecordSource::Result::kFault &&
        fault.error == HexError::kNotText) {
      break;  // padding some tools leave after the end
    }
    if (next == IntelHexRecordSource::Result::kEndRecord) {
      if (endLine == 0) endLine = source.lineNumber();
      continue;
    }
    if (next == IntelHexRecordSource::Result::kNoMore) {
      // No line is at fault: the one that should be there is missing.
      const bool empty = lines.lineNumber() == 0;
      refuse({HexError::kNoEndRecord,
              empty ? "empty file"
                    : "no end-of-file record: the file is cut short or is not a HEX file"});
      status.line = 0;
      return status;
    }
    if (next == IntelHexRecordSource::Result::kFault) return refuse(std::move(fault));
    if (endLine != 0) {
      return refuse({HexError::kAfterEndRecord,
                     base::Format("data record after the end-of-file record on line %llu: two "
                                  "files joined?",
                                  static_cast<unsigned long long>(endLine))});
    }

    if (record.byteCount == 0) continue;  // nothing to program
    if (record.byteCount % 2 != 0) {
      return refuse(
          {HexError::kOddByteCount, base::Format("odd byte count %u: PIC words take two bytes",
                                                 static_cast<unsigned>(record.byteCount))});
    }
    const uint32_t count = record.byteCount / 2u;
    if (record.RunsPastWindow()) {
      // Whether such a record wraps or carries on is read differently by different tools.
      return refuse({HexError::kAddressRange, "record runs past the end of its 64 KiB window"});
    }
    const uint64_t byteAddress = source.byteAddress(record);
    if (byteAddress % 2 != 0) {
      return refuse({HexError::kOddAddress,
                     base::Format("odd byte address 0x%04llX: PIC words start at even addresses",
                                  static_cast<unsigned long long>(byteAddress))});
    }
    // A byte address is below 4 GiB whatever the base, so its word address fits 32 bits; whether
    // it fits the board's 16 is for CheckBoardFit.
    const auto firstWord = static_cast<uint32_t>(byteAddress / 2);

    for (uint32_t i = 0; i < count; ++i) {
      if (AreaAt(firstWord + i) == nullptr) {
        return refuse({HexError::kOutsidePic,
                       base::Format("word 0x%04X is outside the PIC's areas (%s): a file for "
                                    "another chip?",
                                    static_cast<unsigned>(firstWord + i), AreaList().c_str())});
      }
    }
    if (words_.size() + count > kMaxWordsWritten) {
      return refuse({HexError::kPicFull,
                     base::Format("more than %llu words written in all: the file gives the "
                                  "same words over and over",
                                  static_cast<unsigned long long>(kMaxWordsWritten))});
    }
    const uint8_t* data = record.data();
    for (uint32_t i = 0; i < count; ++i) {
      const auto value = static_cast<uint16_t>(data[2 * i] | (data[2 * i + 1] << 8));
      const WordsGiven::Given first = given.Give(firstWord + i, value, source.lineNumber());
      if (first.value != value) {
        return refuse(
            {HexError::kConflictingWord,
             base::Format("word 0x%04X is given 0x%04X here and 0x%04X on line %llu",
                          static_cast<unsigned>(firstWord + i), static_cast<unsigned>(value),
                          static_cast<unsigned>(first.value),
                          static_cast<unsigned long long>(first.line))});
      }
    }
    if (given.distinct() > kPicWordCapacity) {
      return refuse(
          {HexError::kPicFull, base::Format("more than %u words in all: more than the PIC holds",
                                            static_cast<unsigned>(kPicWordCapacity))});
    }

    const size_t at = words_.size();
    records_.push_back({source.lineNumber(), firstWord, count});
    words_.resize(at + count);
    if constexpr (std::endian::native == std::endian::little) {
      // The file holds each word low byte first, as memory does here.
      std::memcpy(words_.data() + at, data, 2 * size_t{count});
    } else {
      for (uint32_t i = 0; i < count; ++i) {
        words_[at + i] = static_cast<uint16_t>(data[2 * i] | (data[2 * i + 1] << 8));
      }
    }
  }

  distinctWords_ = given.distinct();
  skippedLines_ = source.skippedLines();
  firstSkippedLine_ = source.firstSkippedLine();
  open_ = true;
  return status;
}
uint32_t HexFileReader::NextRecord(uint32_t& wordAddress, std::span<const uint16_t>& words) {
  if (!open_ || next_ >= records_.size()) {
    wordCount_ = 0;
    return 0;
  }
  const RecordInfo& record = records_[next_++];
  wordAddress_ = record.wordAddress;
  wordCount_ = record.wordCount;
  wordAddress = wordAddress_;
  words = std::span<const uint16_t>(words_.data() + nextWord_, record.wordCount);
  nextWord_ += record.wordCount;
  return wordCount_;
}

void HexFileReader::Close() {
  open_ = false;
  records_.clear();
  records_.shrink_to_fit();
  words_.clear();
  words_.shrink_to_fit();
  next_ = 0;
  nextWord_ = 0;
  wordAddress_ = 0;
  wordCount_ = 0;
  distinctWords_ = 0;
  skippedLines_ = 0;
  firstSkippedLine_ = 0;
}

std::optional<uint16_t> HexFileReader::WordAt(uint32_t wordAddress) const {
  if (!open_) return std::nullopt;
  std::optional<uint16_t> word;
  size_t first = 0;
  for (const RecordInfo& r : records_) {
    if (wordAddress >= r.wordAddress && wordAddress - r.wordAddress < r.wordCount) {
      word = words_[first + (wordAddress - r.wordAddress)];
    }
    first += r.wordCount;
  }
  return word;
}

}  // namespace pic
