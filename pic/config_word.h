#pragma once

// The configuration word at 0x2007, decoded into named fields. The 'A' parts and the parts
// without 'A' lay out code protection and write protection differently; the other fields share
// their bits.

#include <cstdint>
#include <string>
#include <vector>

namespace pic {

enum class ConfigLayout {
  kRevisionA,  // CP bit 13 (all of program memory), WRT bits 10-9
  kWithoutA,   // CP1:CP0 bits 13-12, copied in bits 5-4; WRT bit 9
};

enum class Oscillator { kLP, kXT, kHS, kRC };

struct WordRange {
  uint32_t first = 0;
  uint32_t end = 0;  // one past the last; equal to first: none
  bool empty() const { return end <= first; }
  friend bool operator==(const WordRange&, const WordRange&) = default;
};

struct ConfigWord {
  uint16_t word = 0x3FFF;
  ConfigLayout layout = ConfigLayout::kRevisionA;
  Oscillator oscillator = Oscillator::kRC;  // FOSC, bits 1-0
  bool watchdog = true;                     // WDTEN, bit 2 = 1
  bool powerUpTimer = false;                // PWRTEN, bit 3 = 0
  bool brownOutReset = true;                // BOREN, bit 6 = 1
  bool lowVoltageProgramming = true;        // LVP, bit 7 = 1
  bool eepromProtected = false;             // CPD, bit 8 = 0
  bool debugger = false;                    // DEBUG, bit 11 = 0
  WordRange writeProtected;                 // program memory the PIC may not write itself
  bool selfWriteBlocked = false;            // without 'A': WRT bit 9 = 0
  WordRange codeProtected;                  // program memory that reads back as 0x0000
  bool codeCopiesDiffer = false;            // without 'A': bits 13-12 and 5-4 disagree

  bool CodeProtection() const { return !codeProtected.empty(); }
};

// `programWords`: the part's program memory, which sets the protected ranges (0x2000 when the
// part is not known).
ConfigWord DecodeConfigWord(uint16_t word, ConfigLayout layout, uint32_t programWords = 0x2000);

struct ConfigItem {
  std::string name;   // "oscillator", "code protection"
  std::string value;  // "HS", "0x1000-0x1FFF"
  std::string Text() const { return name + " " + value; }
};

// The fields in a fixed order: oscillator, watchdog, power-up timer, brown-out reset,
// low-voltage programming, EEPROM protection, write protection, debugger, code protection.
std::vector<ConfigItem> ConfigItems(const ConfigWord& config);

// Items after `lead` (its first line starts with it), joined by ", " and wrapped into lines of at
// most `width` characters; continuation lines are indented by two blanks.
std::vector<std::string> WrapItems(const std::string& lead, const std::vector<std::string>& items,
                                   size_t width = 99);

// "Configuration word 0x3F72: oscillator HS, ..." over as many lines as it takes; `lead` names
// the word.
std::vector<std::string> FormatConfigWord(const ConfigWord& config,
                                          const std::string& lead = "Configuration word",
                                          size_t width = 99);

// A file's configuration word, for a part not known: the shared fields, and code and write
// protection for both layouts where they differ. `protects` is set when either layout turns
// code protection on.
std::vector<std::string> FormatFileConfigWord(const std::string& lead, uint16_t word,
                                              bool& protects, size_t width = 99);

}  // namespace pic
