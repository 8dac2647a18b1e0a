#pragma once

// The PIC's memory as the board's 'r' command reads it: program memory, the ID and configuration
// words, and the EEPROM image, each word kept in the bits the PIC holds. Read plans cover a set of
// words with 'r' requests of four words each; comparisons and images work on word maps.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "pic/memory_map.h"

namespace pic {

// Word address -> word.
using WordMap = std::map<uint32_t, uint16_t>;

// Everything Save PIC reads, in address order.
inline constexpr std::span<const MemoryArea> kSavedAreas = kPicAreas;

// The word addresses of the 'r' requests that read every word of `words`: each request reads the
// word it names and the three after it, so one request covers up to four of the words.
std::vector<uint16_t> ReadPlan(const WordMap& words);
// The requests that read every word of `areas`, four words a request.
std::vector<uint16_t> ReadPlan(std::span<const MemoryArea> areas);

struct WordDifference {
  uint32_t address;
  uint16_t expected;
  uint16_t read;
};

struct Comparison {
  uint32_t compared = 0;
  uint32_t differing = 0;
  std::vector<WordDifference> first;  // the first few differences, in address order
};

// Compares each word of `expected` with the word `read` holds at its address (a word missing from
// `read` differs), in the bits the PIC keeps. At most `keep` differences are listed.
Comparison CompareWords(const WordMap& expected, const WordMap& read, size_t keep = 8);

// "0010: expected 2805, read 3FFF".
std::string FormatDifference(const WordDifference& difference);

}  // namespace pic
