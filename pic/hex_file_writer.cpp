/*
 * Builds Intel HEX text from a WordMap and writes it out whole. FormatIntelHex leaves out erased
 * words, gathers runs of adjacent words into data records, and puts a type 04 record before any
 * record whose upper 16 address bits differ from the last one written; the flush lambda is the
 * only place records are emitted. WriteFileAtomically passes the text to base::SafeReplaceFile and
 * puts the file name before any failure reason.
 */
#include "pic/hex_file_writer.h"

#include <cstdint>
#include <vector>

#include "base/safe_file.h"

namespace pic {

namespace {

void AppendRecord(std::string& out, uint16_t address, uint8_t type,
                  const std::vector<uint8_t>& data) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(data.size()),
                                static_cast<uint8_t>(address >> 8),
                                static_cast<uint8_t>(address & 0xFF), type};
  bytes.insert(bytes.end(), data.begin(), data.end());
  uint8_t sum = 0;
  for (uint8_t b : bytes) sum = static_cast<uint8_t>(sum + b);
  // Two's complement of the byte sum, so that all the record's bytes sum to 0 modulo 256: for 02
  // 00 00 04 00 00 the sum is 0x06 and the checksum 0xFA; a sum of 0 gives 0x100, which the cast
  // turns to 0.
  bytes.push_back(static_cast<uint8_t>(0x100 - sum));
  out += ':';
  for (uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
  }
  out += '\n';
}

void AppendUpperAddress(std::string& out, uint32_t upper) {
  AppendRecord(out, 0, 0x04, {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)});
}

}  // namespace

std::string FormatIntelHex(const WordMap& words) {
  std::string out;
  // The upper 16 bits of the byte address of the records that follow.
  uint32_t upper = 0;
  AppendUpperAddress(out, upper);

  std::vector<uint8_t> data;
  uint32_t recordStart = 0;  // byte address of the record being filled
  auto flush = [&] {
    if (data.empty()) return;
    // Word 0x8000 is byte 0x10000, so a type 04 record for upper 0x0001 comes first and the data
    // record's offset is 0x0000.
    if ((recordStart >> 16) != upper) {
      upper = recordStart >> 16;
      AppendUpperAddress(out, upper);
    }
    AppendRecord(out, static_cast<uint16_t>(recordStart & 0xFFFF), 0x00, data);
    data.clear();
  };
  for (const auto& [address, word] : words) {
    if (IsErased(address, word)) continue;
    const uint32_t byteAddress = address * 2;
    // A record holds one run of words, never crosses a 64 KiB window, and keeps to 16 bytes.
    const bool follows = !data.empty() && byteAddress == recordStart + data.size();
    // With 16-byte records, words 0x0000 to 0x0009 give two records: eight words at byte 0x0000,
    // then two at byte 0x0010.
    if (!follows || data.size() >= kWrittenRecordBytes || (byteAddress & 0xFFFF) == 0) {
      flush();
      recordStart = byteAddress;
    }
    data.push_back(static_cast<uint8_t>(word & 0xFF));
    data.push_back(static_cast<uint8_t>(word >> 8));
  }
  flush();
  out += ":00000001FF\n";
  return out;
}

WriteResult WriteFileAtomically(const std::filesystem::path& path, std::string_view text) {
  std::string name = path.filename().string();
  if (name.empty()) name = path.string();
  const base::ReplaceResult replaced = base::SafeReplaceFile(path, text);
  if (!replaced.ok) return {false, name + ": " + replaced.reason};
  return {true, {}};
}

}  // namespace pic
