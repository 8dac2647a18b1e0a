#pragma once

// Intel HEX files for the PIC programmer, delivered record by record as 16-bit PIC words at PIC
// word addresses (byte address / 2, each word low byte first in the file).
//
// Open reads and checks the whole file before anything can be sent, so that a bad file never
// leaves half a program in the PIC. The lines (pic/hex_line_source.h) and the records
// (pic/intel_hex_record.h) are checked below; here the file is opened (a regular file only), the
// end-of-file record must be there, since without it a file cut short at a line end looks
// complete; after it, comment lines may follow but no data record (two files joined). Data
// records must hold whole words starting on a word, within their 64 KiB window, every word in one
// of the PIC's areas (pic/memory_map.h): a file for another chip is refused whole. A word given
// two different values is refused with both lines; the same value again is allowed and counted
// once. Errors come back
// as values naming the file and the line.
//
// Whether the records fit the board's reports is not the file's business: CheckBoardFit
// (pic/hex_fit.h) looks at that once the file has been read.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "pic/hex_line_source.h"
#include "pic/hex_status.h"
#include "pic/memory_map.h"

namespace pic {

class HexFileReader {
 public:
  // Reads and checks the whole file. On success the reader is open and delivers the file's data
  // records in file order; on failure it stays closed and the status says why.
  HexStatus Open(const std::filesystem::path& path);

  // Delivers the next data record: its word address and its words, which stay valid until the
  // next call or Close. Returns the word count (at least 1), or 0 when every record has been
  // delivered or the reader is closed; the out-parameters are left as they were then.
  uint32_t NextRecord(uint32_t& wordAddress, std::span<const uint16_t>& words);

  void Close();

  bool isOpen() const { return open_; }
  // Data records of the open file, and how many of them NextRecord has delivered: "k of total".
  uint32_t dataRecordCount() const { return static_cast<uint32_t>(records_.size()); }
  uint32_t recordsDelivered() const { return static_cast<uint32_t>(next_); }
  // The record last delivered; wordCount is 0 at the end.
  uint32_t wordAddress() const { return wordAddress_; }
  uint32_t wordCount() const { return wordCount_; }

  // Every data record of the open file, in file order, without delivering any: the line it stands
  // on, its word address (which may go past 16 bits here) and its word count.
  struct RecordInfo {
    HexLineNumber line;
    uint32_t wordAddress;
    uint32_t wordCount;
  };
  std::span<const RecordInfo> records() const { return records_; }
  // Word addresses the open file gives, each counted once however often it is given.
  uint32_t distinctWords() const { return distinctWords_; }
  // Lines skipped as no records (comments, blank lines aside), and the first of them (0: none).
  uint64_t skippedLines() const { return skippedLines_; }
  HexLineNumber firstSkippedLine() const { return firstSkippedLine_; }
  // The word the open file gives at `wordAddress` (the configuration word, say), if it gives one.
  std::optional<uint16_t> WordAt(uint32_t wordAddress) const;

 private:
  bool open_ = false;
  std::vector<RecordInfo> records_;
  std::vector<uint16_t> words_;  // every record's words, back to back
  size_t next_ = 0;
  size_t nextWord_ = 0;  // index into words_ of the next record's first word
  uint32_t wordAddress_ = 0;
  uint32_t wordCount_ = 0;
  uint32_t distinctWords_ = 0;
  uint64_t skippedLines_ = 0;
  HexLineNumber firstSkippedLine_ = 0;
};

}  // namespace pic
