#pragma once

// The memory areas of a QD5500's PIC, at PIC word addresses: program memory, the ID and
// configuration words, and the EEPROM image (a byte a word). Everything in the program that needs
// one of these facts takes it from here.

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace pic {

struct MemoryArea {
  uint32_t start;     // first word address
  uint32_t words;     // number of words
  uint16_t keptBits;  // the bits of a word the PIC holds
  uint16_t erased;    // what an erased word reads

  constexpr uint32_t end() const { return start + words; }  // one past the last word
  constexpr bool Holds(uint32_t wordAddress) const {
    return wordAddress >= start && wordAddress - start < words;
  }
};

// Every area, in address order.
inline constexpr MemoryArea kPicAreas[] = {
    {0x0000, 0x2000, 0x3FFF, 0x3FFF},  // program memory: 14 bits, erased 3FFF
    {0x2000, 8, 0x3FFF, 0x3FFF},       // ID and configuration words: 14 bits, erased 3FFF
    {0x2100, 0x100, 0x00FF, 0x00FF},   // EEPROM image, a byte a word: 8 bits, erased FF
};
inline constexpr const MemoryArea& kProgramArea = kPicAreas[0];
inline constexpr const MemoryArea& kConfigArea = kPicAreas[1];
inline constexpr const MemoryArea& kEepromArea = kPicAreas[2];

// Program memory below this word address is what the dump walks through; it wraps to 0.
inline constexpr uint16_t kProgramMemoryEnd = static_cast<uint16_t>(kProgramArea.end());

// One past the highest word address of any area.
inline constexpr uint32_t kPicAddressEnd = kPicAreas[std::size(kPicAreas) - 1].end();

// The words the PIC holds in all. A file that gives more rewrites the flash over and over.
inline constexpr uint32_t kPicWordCapacity = [] {
  uint32_t words = 0;
  for (const MemoryArea& area : kPicAreas) words += area.words;
  return words;
}();

static_assert(
    [] {
      for (size_t i = 1; i < std::size(kPicAreas); ++i) {
        if (kPicAreas[i].start < kPicAreas[i - 1].end()) return false;
      }
      return true;
    }(),
    "the areas are in address order and do not overlap");

// The area holding `wordAddress`, or nullptr outside every area.
constexpr const MemoryArea* AreaAt(uint32_t wordAddress) {
  for (const MemoryArea& area : kPicAreas) {
    if (area.Holds(wordAddress)) return &area;
  }
  return nullptr;
}

// The bits the PIC keeps at `wordAddress`. Addresses outside every area are taken as flash.
constexpr uint16_t KeptBits(uint32_t wordAddress) {
  const MemoryArea* area = AreaAt(wordAddress);
  return area ? area->keptBits : kProgramArea.keptBits;
}

// True when `word` is what the erased PIC holds at `wordAddress`, in the bits it keeps.
constexpr bool IsErased(uint32_t wordAddress, uint16_t word) {
  const MemoryArea* area = AreaAt(wordAddress);
  const MemoryArea& in = area ? *area : kProgramArea;
  return (word & in.keptBits) == (in.erased & in.keptBits);
}

}  // namespace pic
