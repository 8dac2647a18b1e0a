#pragma once

// The PIC parts the board programs (the 14-bit mid-range 873/874/876/877, with and without 'A'),
// and how a device ID names one. The device ID word sits at 0x2006 and the configuration word at
// 0x2007: one 'r' request at 0x2004 reads both.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pic/config_word.h"
#include "pic/memory_map.h"

namespace pic {

inline constexpr uint16_t kIdentifyReadAddress = 0x2004;  // the 'r' request that reads both
inline constexpr uint32_t kDeviceIdAddress = 0x2006;
inline constexpr uint32_t kConfigWordAddress = 0x2007;
// 0x2004 and 0x2005 are reserved and 0x2006 is the device ID: no programming writes them, so
// nothing compares or saves them.
inline constexpr uint32_t kUnwrittenFirst = 0x2004;
inline constexpr uint32_t kUnwrittenEnd = 0x2007;  // one past the last
constexpr bool IsUnwritten(uint32_t wordAddress) {
  return wordAddress >= kUnwrittenFirst && wordAddress < kUnwrittenEnd;
}

struct PicPart {
  std::string_view name;  // "PIC16F877A"
  uint16_t deviceId;      // the device ID with its revision bits 4-0 clear
  bool revisionA;         // an 'A' part: what the "PIC 'A' revision" checkbox means
  uint32_t programWords;  // program memory from 0x0000
  uint32_t eepromBytes;   // EEPROM image from 0x2100, a byte a word

  // The part's areas, in the order of kPicAreas: program memory, ID and configuration, EEPROM.
  std::array<MemoryArea, 3> Areas() const;
};

inline constexpr PicPart kPicParts[] = {
    {"PIC16F873A", 0x0E40, true, 0x1000, 128}, {"PIC16F874A", 0x0E60, true, 0x1000, 128},
    {"PIC16F876A", 0x0E00, true, 0x2000, 256}, {"PIC16F877A", 0x0E20, true, 0x2000, 256},
    {"PIC16F873", 0x0960, false, 0x1000, 128}, {"PIC16F874", 0x0920, false, 0x1000, 128},
    {"PIC16F876", 0x09E0, false, 0x2000, 256}, {"PIC16F877", 0x09A0, false, 0x2000, 256},
};

inline constexpr uint16_t kDeviceIdPartMask = 0x3FE0;  // bits 13-5 name the part
inline constexpr uint16_t kDeviceIdRevisionMask = 0x001F;

enum class ChipKind {
  kKnown,    // one of kPicParts
  kNoChip,   // 0x3FFF or 0x0000: nothing answered
  kUnknown,  // a device ID of no part this board programs
};

struct Identification {
  ChipKind kind = ChipKind::kNoChip;
  const PicPart* part = nullptr;  // kKnown
  uint16_t deviceId = 0x3FFF;
  uint16_t revision = 0;  // the silicon revision, bits 4-0
};

Identification Identify(uint16_t deviceId);

// "PIC16F877A revision 3, device ID 0x0E23"; "no PIC answered (device ID 0x3FFF)"; "unknown PIC,
// device ID 0x1234".
std::string DescribeChip(const Identification& id);

// The configuration word as the identified part lays it out; none when no known part answered.
std::optional<ConfigWord> ConfigOf(const Identification& id, uint16_t word);

}  // namespace pic
