#pragma once

// What Verify PIC says about the words it compared: the areas by name, and a likely cause when
// every differing word of an area points to one.

#include <string>
#include <string_view>

#include "pic/memory_map.h"
#include "pic/pic_memory.h"

namespace pic {

// "program memory", "configuration", "EEPROM".
std::string_view AreaName(const MemoryArea& area);

// The words of `words` at addresses from `first` up to `end`, not included.
WordMap WordsIn(const WordMap& words, uint32_t first, uint32_t end);

// Why the words of `expected` that `read` holds differently differ, when all of them agree:
// "all differing words read 0x3FFF: not written" (the area's erased value), "all read 0x0000: the
// chip is protected or did not answer", "only bits cleared: written over without an erase".
// Empty when nothing differs, a word was not read, or the words disagree.
std::string LikelyCause(const WordMap& expected, const WordMap& read);

}  // namespace pic
