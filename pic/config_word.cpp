/*
 * Decodes a PIC configuration word into named fields under one of two bit layouts. ConfigItems
 * turns the fields into name and value items in a fixed order, showing protection as word ranges.
 * FormatConfigWord and FormatFileConfigWord both end in WrapItems; the second first decodes the
 * word under both layouts and merges the values that differ.
 */
#include "pic/config_word.h"

#include "base/text.h"

namespace pic {

namespace {

bool Bit(uint16_t word, int bit) {
  return ((word >> bit) & 1u) != 0;
}

// Without 'A', CP1:CP0 = 11 off, 10 the last 256 words, 01 the upper half, 00 everything.
WordRange CodeRangeWithoutA(unsigned cp, uint32_t programWords) {
  switch (cp & 3u) {
    case 2:
      // With 0x2000 program words: 10 gives 0x1F00 to 0x2000 and 01 gives 0x1000 to 0x2000. 11
      // gives an empty range, which reads as off.
      return {programWords - 0x100, programWords};
    case 1:
      return {programWords / 2, programWords};
    case 0:
      return {0, programWords};
    default:
      return {};
  }
}

// 'A' parts: WRT = 11 off, 10 the first 256 words, 01 the first quarter, 00 the first half.
WordRange WriteRangeA(unsigned wrt, uint32_t programWords) {
  switch (wrt & 3u) {
    case 2:
      return {0, 0x100};
    case 1:
      return {0, programWords / 4};
    case 0:
      return {0, programWords / 2};
    default:
      return {};
  }
}

const char* OnOff(bool on) {
  return on ? "on" : "off";
}

std::string Range(const WordRange& r) {
  // The text ends at end − 1, so {0x1F00, 0x2000} reads "0x1F00-0x1FFF"; both callers pass only
  // non-empty ranges.
  return base::Format("0x%04X-0x%04X", static_cast<unsigned>(r.first),
                      static_cast<unsigned>(r.end - 1));
}

std::string CodeProtectionValue(const ConfigWord& c) {
  if (c.codeProtected.empty()) return "off";
  // 'A' parts protect all of program memory or nothing, so they are shown as on or off.
  if (c.layout == ConfigLayout::kRevisionA) return "on";
  return Range(c.codeProtected);
}

std::string WriteProtectionValue(const ConfigWord& c) {
  // For parts without 'A', DecodeConfigWord never sets writeProtected, only the bit-9 flag.
  if (c.layout == ConfigLayout::kWithoutA) return c.selfWriteBlocked ? "on" : "off";
  return c.writeProtected.empty() ? "off" : Range(c.writeProtected);
}

}  // namespace

ConfigWord DecodeConfigWord(uint16_t word, ConfigLayout layout, uint32_t programWords) {
  ConfigWord c;
  c.word = word;
  c.layout = layout;
  static constexpr Oscillator kOscillators[] = {Oscillator::kLP, Oscillator::kXT, Oscillator::kHS,
                                                Oscillator::kRC};
  // FOSC indexes this table, whose order matches the Oscillator enum that ConfigItems later uses
  // as an index.
  c.oscillator = kOscillators[word & 3u];
  c.watchdog = Bit(word, 2);
  // PWRTEN, CPD, DEBUG and the protection bits are active when clear; watchdog, brown-out reset
  // and LVP are active when set.
  c.powerUpTimer = !Bit(word, 3);
  c.brownOutReset = Bit(word, 6);
  c.lowVoltageProgramming = Bit(word, 7);
  c.eepromProtected = !Bit(word, 8);
  c.debugger = !Bit(word, 11);
  if (layout == ConfigLayout::kRevisionA) {
    c.writeProtected = WriteRangeA((word >> 9) & 3u, programWords);
    if (!Bit(word, 13)) c.codeProtected = {0, programWords};
  } else {
    c.selfWriteBlocked = !Bit(word, 9);
    const unsigned high = (word >> 12) & 3u;
    const unsigned low = (word >> 4) & 3u;
    // In the AND of the two copies a clear bit protects more. So high 11 with low 10 gives 10, the
    // last 256 words, and high 10 with low 01 gives 00, all of memory.
    c.codeCopiesDiffer = high != low;
    // A chip whose copies disagree protects by either: take the wider range.
    c.codeProtected = CodeRangeWithoutA(high & low, programWords);
  }
  return c;
}

std::vector<ConfigItem> ConfigItems(const ConfigWord& c) {
  static constexpr const char* kOscillatorNames[] = {"LP", "XT", "HS", "RC"};
  std::vector<ConfigItem> items = {
      {"oscillator", kOscillatorNames[static_cast<int>(c.oscillator)]},
      {"watchdog", OnOff(c.watchdog)},
      {"power-up timer", OnOff(c.powerUpTimer)},
      {"brown-out reset", OnOff(c.brownOutReset)},
      {"low-voltage programming", OnOff(c.lowVoltageProgramming)},
      {"EEPROM protection", OnOff(c.eepromProtected)},
      {"write protection", WriteProtectionValue(c)},
      {"debugger", OnOff(c.debugger)},
      {"code protection", CodeProtectionValue(c)},
  };
  // Example: bits 13-12 = 01 and 5-4 = 11 append " (bits 13-12 01 and 5-4 11 differ)" to code
  // protection, the last item.
  if (c.codeCopiesDiffer) {
    // The chip protects by either copy; the wider range is shown above.
    items.back().value +=
        base::Format(" (bits 13-12 %u%u and 5-4 %u%u differ)", (c.word >> 13) & 1u,
                     (c.word >> 12) & 1u, (c.word >> 5) & 1u, (c.word >> 4) & 1u);
  }
  return items;
}

namespace {

std::vector<std::string> Texts(const std::vector<ConfigItem>& items) {
  std::vector<std::string> texts;
  for (const ConfigItem& item : items) texts.push_back(item.Text());
  return texts;
}

}  // namespace

std::vector<std::string> WrapItems(const std::string& lead, const std::vector<std::string>& items,
                                   size_t width) {
  std::vector<std::string> lines;
  std::string line = lead;
  // Appends `piece` to the line, or starts a continuation line with it when it does not fit.
  const auto place = [&](const std::string& piece) {
    // Reached only with an empty lead: the first piece then starts the first line with no leading
    // blank.
    if (line.empty()) {
      line = piece;
    } else if (line.size() + 1 + piece.size() <= width) {
      line += " " + piece;
    } else {
      lines.push_back(line);
      line = "  " + piece;
    }
  };
  for (size_t i = 0; i < items.size(); ++i) {
    // Every item except the last carries its comma, so the comma stays with its item when the line
    // wraps.
    const std::string piece = items[i] + (i + 1 < items.size() ? "," : "");
    // The + 2 counts a continuation line's indent, so an item that passes fits whole on any line
    // it starts.
    if (piece.size() + 2 <= width) {
      place(piece);
      continue;
    }
    // An item too long for any line goes word by word.
    size_t start = 0;
    while (start < piece.size()) {
      size_t end = piece.find(' ', start);
      if (end == std::string::npos) end = piece.size();
      place(piece.substr(start, end - start));
      start = end + 1;
    }
  }
  // The last line is pushed after the loop, so there is always at least one line, the bare lead
  // when there are no items.
  lines.push_back(line);
  return lines;
}

std::vector<std::string> FormatConfigWord(const ConfigWord& config, const std::string& lead,
                                          size_t width) {
  return WrapItems(lead + base::Format(" 0x%04X:", static_cast<unsigned>(config.word)),
                   Texts(ConfigItems(config)), width);
}

std::vector<std::string> FormatFileConfigWord(const std::string& lead, uint16_t word,
                                              bool& protects, size_t width) {
  // Both decodes use the default 0x2000 program words, since the part is not known.
  const ConfigWord a = DecodeConfigWord(word, ConfigLayout::kRevisionA);
  const ConfigWord other = DecodeConfigWord(word, ConfigLayout::kWithoutA);
  protects = a.CodeProtection() || other.CodeProtection();
  std::vector<ConfigItem> items = ConfigItems(a);
  const std::vector<ConfigItem> otherItems = ConfigItems(other);
  // The same fields in the same order; only protection reads differently by layout.
  for (size_t i = 0; i < items.size(); ++i) {
    // Example: for word 0x1FFF, 'A' parts read code protection "on" and the others read
    // 0x1000-0x1FFF with the note on the differing copies, so both values are kept. Fields that
    // agree stay single.
    if (items[i].value != otherItems[i].value) {
      items[i].value += " ('A' parts), " + otherItems[i].value + " (parts without 'A')";
    }
  }
  return WrapItems(lead, Texts(items), width);
}

}  // namespace pic
