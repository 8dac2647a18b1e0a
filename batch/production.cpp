/*
 * Checks the production settings before a batch runs, and builds the image that program-pic writes
 * when the board's EEPROM is kept or a serial number is stamped. CheckProduction reads each
 * program-pic file through ReadHexWords and CheckStampPlace, then reads the serial file. At run
 * time MergeImage lays down the file's words first, then the board's EEPROM words in the gaps,
 * then the stamp over both. FormatMergedHex turns the result into Intel HEX and puts back the
 * erased words the writer would drop. Addresses are word addresses throughout; only the HEX
 * records use byte addresses.
 */
#include "batch/production.h"

#include <algorithm>

#include "base/text.h"
#include "base/utf8_path.h"
#include "batch/serial_file.h"
#include "pic/hex_file_reader.h"
#include "pic/hex_file_writer.h"

namespace batch {

namespace {

bool InEeprom(std::uint32_t address) {
  return address >= pic::kEepromArea.start &&
         address < pic::kEepromArea.start + pic::kEepromArea.words;
}

std::string Hex4(std::uint32_t value) {
  return base::Format("0x%04X", value);
}

// "0x2100-0x210F, 0x2120" for a sorted list of addresses.
std::string Ranges(const std::vector<std::uint32_t>& addresses) {
  std::string text;
  for (std::size_t i = 0; i < addresses.size();) {
    std::size_t j = i;
    while (j + 1 < addresses.size() && addresses[j + 1] == addresses[j] + 1) ++j;
    if (!text.empty()) text += ", ";
    text += Hex4(addresses[i]);
    if (j > i) text += "-" + Hex4(addresses[j]);
    i = j + 1;
  }
  return text;
}

std::string Bytes(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

// One data record of one word, at byte address 2 * address, low byte first.
std::string WordRecord(std::uint32_t address, std::uint16_t word) {
  // Intel HEX addresses count bytes and each word takes two, so word 0x2100 sits at byte 0x4200.
  const std::uint32_t byteAddress = address * 2;
  const std::uint8_t bytes[] = {
      2, static_cast<std::uint8_t>(byteAddress >> 8), static_cast<std::uint8_t>(byteAddress & 0xFF),
      0, static_cast<std::uint8_t>(word & 0xFF),      static_cast<std::uint8_t>(word >> 8)};
  std::uint8_t sum = 0;
  std::string line = ":";
  for (const std::uint8_t b : bytes) {
    line += base::Format("%02X", b);
    sum = static_cast<std::uint8_t>(sum + b);
  }
  // The checksum is the two's complement of the byte sum. Word 0x00FF at 0x2100 gives bytes 02 42
  // 00 00 FF 00, whose sum drops its carry to 0x43, so the check byte is 0xBD and the line is
  // :0242000000FF00BD.
  return line + base::Format("%02X", static_cast<std::uint8_t>(0x100 - sum)) + "\n";
}

}  // namespace

bool ReadHexWords(const std::string& file, pic::WordMap& words, std::string& error) {
  pic::HexFileReader reader;
  const pic::HexStatus status = reader.Open(base::PathFromUtf8(file));
  if (!status.ok()) {
    error = status.Message();
    return false;
  }
  std::uint32_t address = 0;
  std::span<const std::uint16_t> record;
  // NextRecord returns each data record's word count and returns 0 at the end. A word given twice
  // keeps the later value, and words already in the map stay unless they are overwritten.
  while (const std::uint32_t count = reader.NextRecord(address, record)) {
    for (std::uint32_t i = 0; i < count; ++i) words[address + i] = record[i];
  }
  return true;
}

std::string CheckStampPlace(const ProductionSettings& settings, const pic::WordMap& fileWords,
                            const std::string& fileName) {
  const std::uint32_t first = settings.serialAt;
  // serialAt 0x21FE with 4 bytes gives a last address of 0x2201, so a stamp that starts inside the
  // area but runs past its end is refused too.
  const std::uint32_t last = first + settings.serialBytes - 1;
  if (!InEeprom(first) || !InEeprom(last)) {
    return "--serial-at " + Hex4(first) + " with --serial-bytes " +
           std::to_string(settings.serialBytes) + " does not fit the EEPROM image (0x2100-0x21FF)";
  }
  for (std::uint32_t a = first; a <= last; ++a) {
    // Any of the file's own words in the stamp's place is refused, whatever its value, since the
    // stamp would replace it.
    if (fileWords.count(a)) {
      return "the serial number at " + Ranges({first, last}) + " overlaps " + fileName +
             "'s own EEPROM byte at " + Hex4(a);
    }
  }
  return {};
}

std::string CheckProduction(const ProductionSettings& settings, std::span<const Command> commands) {
  // The checks stop at the first message: a program-pic must be present; then, for a stamp only,
  // the byte count, each file's stamp place and the serial file's number are checked in that
  // order.
  if (!settings.active()) return {};
  const bool programs = std::any_of(commands.begin(), commands.end(),
                                    [](const Command& c) { return c.verb == Verb::kProgramPic; });
  if (!programs) {
    return std::string(settings.serialFile.empty() ? "--keep-eeprom" : "--serial-file") +
           " works on program-pic, and the batch has none";
  }
  if (settings.serialFile.empty()) return {};
  // The byte count is checked before CheckStampPlace uses it, because a count of 0 would put last
  // below first.
  if (settings.serialBytes < 1 || settings.serialBytes > 4) {
    return "--serial-bytes needs a number of bytes from 1 to 4";
  }
  for (const Command& c : commands) {
    if (c.verb != Verb::kProgramPic) continue;
    pic::WordMap words;
    std::string error;
    // A file the reader refuses is the handler's to report, as without a stamp.
    if (!ReadHexWords(c.value, words, error)) continue;
    const std::string name = base::PathFromUtf8(c.value).filename().string();
    if (const std::string bad = CheckStampPlace(settings, words, name); !bad.empty()) {
      return c.where + " " + base::Quoted(c.text) + ": " + bad;
    }
  }
  std::uint64_t number = 0;
  std::string error;
  if (!ReadSerial(settings.serialFile, number, error)) return error;
  // The number read must also fit the chosen width; for example, 300 in one byte is refused.
  if (!SerialFits(number, settings.serialBytes)) {
    return "the serial number " + std::to_string(number) + " in " + settings.serialFile +
           " does not fit in " + Bytes(settings.serialBytes);
  }
  return {};
}

std::vector<std::uint8_t> SerialBytes(std::uint64_t number, std::uint32_t bytes) {
  std::vector<std::uint8_t> out;
  // Low byte first: 0x01020304 in 4 bytes gives 04 03 02 01, and fewer bytes keep only the low
  // ones, so 3 bytes give 04 03 02.
  for (std::uint32_t i = 0; i < bytes; ++i) out.push_back((number >> (8 * i)) & 0xFF);
  return out;
}

MergedImage MergeImage(const pic::WordMap& fileWords, const std::string& fileName,
                       const std::optional<pic::WordMap>& boardEeprom, KeepEeprom keep,
                       std::optional<std::uint64_t> serial, std::uint32_t serialAt,
                       std::uint32_t serialBytes) {
  MergedImage image;
  std::vector<std::uint32_t> fromFile;
  std::vector<std::uint32_t> fromBoard;
  std::vector<std::uint32_t> overridden;  // the file's EEPROM bytes the board's replaced
  for (const auto& [address, word] : fileWords) {
    // With kBoardWins, a file EEPROM word is dropped wherever the board has one, leaving that slot
    // for the board's word below. With any other keep value, the file's word goes in.
    if (InEeprom(address) && boardEeprom && keep == KeepEeprom::kBoardWins &&
        boardEeprom->count(address)) {
      overridden.push_back(address);
      continue;
    }
    image.words[address] = word;
    // A file word equal to the erased value is still part of the file, so it is marked to be
    // written out.
    if (pic::IsErased(address, word)) image.forced.push_back(address);
    if (InEeprom(address)) fromFile.push_back(address);
  }
  if (boardEeprom) {
    for (const auto& [address, word] : *boardEeprom) {
      // Board words fill only the addresses still empty, which is how the file wins under
      // kFileWins. They are used whenever boardEeprom is given, whatever keep says.
      if (image.words.count(address)) continue;
      // Only the bits that keptBits allows are taken from the board's word.
      image.words[address] = word & pic::kEepromArea.keptBits;
      fromBoard.push_back(address);
    }
  }
  std::vector<std::uint32_t> stamped;
  if (serial) {
    const auto bytes = SerialBytes(*serial, serialBytes);
    for (std::uint32_t i = 0; i < serialBytes; ++i) {
      const std::uint32_t address = serialAt + i;
      image.words[address] = bytes[i];
      stamped.push_back(address);
      // Every stamped byte is forced, so a stamped byte that equals the erased value is still
      // written.
      image.forced.push_back(address);
      // The stamp wins over the board's old bytes.
      fromBoard.erase(std::remove(fromBoard.begin(), fromBoard.end(), address), fromBoard.end());
    }
  }
  if (boardEeprom) {
    // A kept image always gets a note, reading "0 bytes" when no board byte survived the file and
    // the stamp.
    image.notes.push_back("EEPROM " +
                          (fromBoard.empty()
                               ? std::string("0 bytes")
                               : Bytes(fromBoard.size()) + " at " + Ranges(fromBoard)) +
                          " kept from the board");
  }
  if (!fromFile.empty()) {
    image.notes.push_back("EEPROM " + Bytes(fromFile.size()) + " at " + Ranges(fromFile) +
                          " from " + fileName);
  }
  if (!overridden.empty()) {
    image.notes.push_back("EEPROM " + Bytes(overridden.size()) + " of " + fileName + " at " +
                          Ranges(overridden) + " left out: the board's own bytes win");
  }
  if (serial) {
    image.notes.push_back("serial number " + std::to_string(*serial) + " at " + Ranges(stamped) +
                          ", low byte first");
  }
  // An address can be pushed twice, once as an erased file word and once by the stamp, so forced
  // is sorted and deduplicated before FormatMergedHex walks it.
  std::sort(image.forced.begin(), image.forced.end());
  image.forced.erase(std::unique(image.forced.begin(), image.forced.end()), image.forced.end());
  return image;
}

std::string FormatMergedHex(const MergedImage& image) {
  std::string text = pic::FormatIntelHex(image.words);
  // The writer leaves erased words out; those given on purpose go in before the end record.
  const std::string end = ":00000001FF\n";
  // Only output that ends with exactly this end record is cut. The forced words are then added,
  // and the end record is put back last.
  if (text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0) {
    text.resize(text.size() - end.size());
  }
  for (const std::uint32_t address : image.forced) {
    const auto found = image.words.find(address);
    // Forced words that are not erased are already in the writer's text. The check uses each
    // word's final value in the image, so only the erased ones are added.
    if (found != image.words.end() && pic::IsErased(address, found->second)) {
      text += WordRecord(address, found->second);
    }
  }
  return text + end;
}

}  // namespace batch
