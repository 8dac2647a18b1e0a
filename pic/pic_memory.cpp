/*
 * Turns word maps and memory areas into lists of 'r' request addresses, and compares expected
 * words with read ones. Both plans rely on each request reading its own address and the three
 * after it. Comparisons mask both sides with KeptBits, so bits the PIC does not hold never count
 * as a difference.
 */
#include "pic/pic_memory.h"

#include <cstdio>

namespace pic {

std::vector<uint16_t> ReadPlan(const WordMap& words) {
  std::vector<uint16_t> plan;
  uint32_t coveredEnd = 0;  // the first address not read by the requests so far
  bool any = false;
  for (const auto& [address, word] : words) {
    // Words below coveredEnd are already read by the last request. For example, words at 0x10,
    // 0x12 and 0x15 give requests at 0x10 (which covers up to 0x13) and at 0x15. Because the map
    // is in ascending order, one pass is enough.
    if (any && address < coveredEnd) continue;
    // The board's requests carry 16-bit addresses; the HEX check has already refused others.
    if (address > 0xFFFF) break;
    plan.push_back(static_cast<uint16_t>(address));
    coveredEnd = address + 4;
    any = true;
  }
  return plan;
}

std::vector<uint16_t> ReadPlan(std::span<const MemoryArea> areas) {
  std::vector<uint16_t> plan;
  for (const MemoryArea& area : areas) {
    for (uint32_t a = area.start; a < area.end(); a += 4) {
      plan.push_back(static_cast<uint16_t>(a));
    }
  }
  return plan;
}

Comparison CompareWords(const WordMap& expected, const WordMap& read, size_t keep) {
  Comparison result;
  for (const auto& [address, want] : expected) {
    ++result.compared;
    const uint16_t bits = KeptBits(address);
    const auto got = read.find(address);
    // A word missing from `read` differs and is listed with a read value of 0. The listed expected
    // value is masked to the kept bits, while the listed read value is not.
    if (got != read.end() && (got->second & bits) == (want & bits)) continue;
    ++result.differing;
    if (result.first.size() < keep) {
      result.first.push_back({address, static_cast<uint16_t>(want & bits),
                              got == read.end() ? uint16_t{0} : got->second});
    }
  }
  return result;
}

std::string FormatDifference(const WordDifference& d) {
  char text[48];
  std::snprintf(text, sizeof text, "%04X: expected %04X, read %04X",
                static_cast<unsigned>(d.address), static_cast<unsigned>(d.expected),
                static_cast<unsigned>(d.read));
  return text;
}

}  // namespace pic
