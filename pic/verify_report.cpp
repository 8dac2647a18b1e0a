/*
 * Names memory areas, cuts word maps to an address range, and guesses why the words of an area
 * failed to verify. LikelyCause masks each expected word to its kept bits and runs three tests
 * over the differing words only. The first test that holds for all of them gives the message.
 */
#include "pic/verify_report.h"

#include "base/text.h"

namespace pic {

std::string_view AreaName(const MemoryArea& area) {
  // Areas are told apart by start address alone, so any area that starts at neither 0x0000 nor
  // 0x2000 is called EEPROM.
  if (area.start == kProgramArea.start) return "program memory";
  if (area.start == kConfigArea.start) return "configuration";
  return "EEPROM";
}

WordMap WordsIn(const WordMap& words, uint32_t first, uint32_t end) {
  return WordMap(words.lower_bound(first), words.lower_bound(end));
}

std::string LikelyCause(const WordMap& expected, const WordMap& read) {
  bool any = false;
  bool allErased = true;
  bool allZero = true;
  bool onlyCleared = true;
  uint16_t erased = 0;
  for (const auto& [address, want] : expected) {
    const uint16_t bits = KeptBits(address);
    const auto got = read.find(address);
    if (got == read.end()) return {};
    const uint16_t g = got->second & bits;
    const uint16_t w = want & bits;
    if (g == w) continue;
    const MemoryArea* area = AreaAt(address);
    const uint16_t areaErased = (area ? area->erased : kProgramArea.erased) & bits;
    if (!any) erased = areaErased;
    any = true;
    // The erased value compared against is taken from the first differing word. A later differing
    // word whose area has another erased value clears allErased, even if it reads erased.
    allErased = allErased && g == areaErased && areaErased == erased;
    allZero = allZero && g == 0;
    // Flash programming only clears bits: a word written over an old one without an erase
    // holds the bits both have.
    onlyCleared = onlyCleared && (g & ~w) == 0;
  }
  if (!any) return {};
  if (allErased) {
    return base::Format("all differing words read 0x%04X: not written",
                        static_cast<unsigned>(erased));
  }
  if (allZero) return "all read 0x0000: the chip is protected or did not answer";
  if (onlyCleared) return "only bits cleared: written over without an erase";
  return {};
}

}  // namespace pic
