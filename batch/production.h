#pragma once
// Production runs of program-pic: keep the board's EEPROM image across an erase, and stamp a
// serial number into it. The image programmed is built here, before the board hears of it; the
// dialog's own Read PIC, Erase PIC and Program PIC handlers then carry it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "batch/batch_command.h"
#include "pic/pic_memory.h"

namespace batch {

enum class KeepEeprom {
  kNo,
  kFileWins,   // --keep-eeprom: the file's own EEPROM bytes win over the board's
  kBoardWins,  // --keep-eeprom=board
};

struct ProductionSettings {
  KeepEeprom keepEeprom = KeepEeprom::kNo;
  std::string serialFile;  // empty: no serial stamp
  std::uint32_t serialAt = 0;
  std::uint32_t serialBytes = 4;

  bool active() const { return keepEeprom != KeepEeprom::kNo || !serialFile.empty(); }
};

// The words of a HEX file as Program PIC would send them; false with the reader's message.
bool ReadHexWords(const std::string& file, pic::WordMap& words, std::string& error);

// Whether the stamp fits the EEPROM image beside the file's own bytes: a message, or empty.
std::string CheckStampPlace(const ProductionSettings& settings, const pic::WordMap& fileWords,
                            const std::string& fileName);

// Before anything runs: the settings against the batch's program-pic files and the serial file.
// A message, or empty.
std::string CheckProduction(const ProductionSettings& settings, std::span<const Command> commands);

struct MergedImage {
  pic::WordMap words;
  // Words given on purpose whose value is the erased one: written to the file all the same, so
  // that they are programmed over what the chip holds.
  std::vector<std::uint32_t> forced;
  // For the log: which bytes came from where.
  std::vector<std::string> notes;
};

// The file's words, the board's EEPROM image (when kept) and the serial stamp (when given).
MergedImage MergeImage(const pic::WordMap& fileWords, const std::string& fileName,
                       const std::optional<pic::WordMap>& boardEeprom, KeepEeprom keep,
                       std::optional<std::uint64_t> serial, std::uint32_t serialAt,
                       std::uint32_t serialBytes);

// The merged image as an Intel HEX file: every word of `image.words`, erased ones included when
// they are in `image.forced`.
std::string FormatMergedHex(const MergedImage& image);

// The serial number's bytes as the EEPROM holds them, low byte first.
std::vector<std::uint8_t> SerialBytes(std::uint64_t number, std::uint32_t bytes);

}  // namespace batch
