// The configuration word decoder against words that gpasm assembles from __CONFIG lines written
// with the parts' own symbol names, so that the decoder and the assembler's headers must agree.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "pic/config_word.h"
#include "pic/hex_file_reader.h"
#include "pic/pic_dialog_support.h"

namespace {

using pictest::TempDir;

// processor names both the processor directive and the p<name>.inc header that gpasm includes.
// programWords is the program memory size the decoder scales protected ranges by, 0x2000 or 0x1000
// words.
struct ConfigCase {
  const char* processor;
  const char* config;  // the __CONFIG operand
  pic::ConfigLayout layout;
  uint32_t programWords;
  const char* decoded;  // the items, joined by ", "
};

constexpr auto kA = pic::ConfigLayout::kRevisionA;
constexpr auto kNotA = pic::ConfigLayout::kWithoutA;

// Options an operand leaves out decode as watchdog on, power-up timer off and brown-out reset on.
// One symbol gives ranges by memory size: _WRT_HALF is 0x0000-0x0FFF on 0x2000 words and
// 0x0000-0x07FF on 0x1000, and _CP_UPPER_256 is 0x1F00-0x1FFF or 0x0F00-0x0FFF.
const ConfigCase kCases[] = {
    {"16f877a",
     "_CP_OFF & _DEBUG_OFF & _WRT_OFF & _CPD_OFF & _LVP_OFF & _BOREN_OFF & _PWRTE_ON & _WDT_OFF "
     "& _HS_OSC",
     kA, 0x2000,
     "oscillator HS, watchdog off, power-up timer on, brown-out reset off, low-voltage "
     "programming off, EEPROM protection off, write protection off, debugger off, code "
     "protection off"},
    {"16f877a",
     "_CP_ALL & _DEBUG_ON & _WRT_HALF & _CPD_ON & _LVP_ON & _BOREN_ON & _PWRTE_OFF & _WDT_ON & "
     "_XT_OSC",
     kA, 0x2000,
     "oscillator XT, watchdog on, power-up timer off, brown-out reset on, low-voltage "
     "programming on, EEPROM protection on, write protection 0x0000-0x0FFF, debugger on, code "
     "protection on"},
    {"16f877a", "_WRT_256 & _LP_OSC", kA, 0x2000,
     "oscillator LP, watchdog on, power-up timer off, brown-out reset on, low-voltage "
     "programming on, EEPROM protection off, write protection 0x0000-0x00FF, debugger off, code "
     "protection off"},
    {"16f876a", "_WRT_1FOURTH & _RC_OSC & _LVP_OFF", kA, 0x2000,
     "oscillator RC, watchdog on, power-up timer off, brown-out reset on, low-voltage "
     "programming off, EEPROM protection off, write protection 0x0000-0x07FF, debugger off, code "
     "protection off"},
    // The small parts protect the same fractions of half the memory.
    {"16f873a", "_WRT_HALF & _CP_ALL & _HS_OSC", kA, 0x1000,
     "oscillator HS, watchdog on, power-up timer off, brown-out reset on, low-voltage "
     "programming on, EEPROM protection off, write protection 0x0000-0x07FF, debugger off, code "
     "protection on"},
    {"16f877", "_CP_ALL & _WRT_OFF & _HS_OSC & _WDT_OFF", kNotA, 0x2000,
     "oscillator HS, watchdog off, power-up timer off, brown-out reset on, low-voltage "
     "programming on, EEPROM protection off, write protection on, debugger off, code protection "
     "0x0000-0x1FFF"},
    {"16f877", "_CP_HALF & _WRT_ON & _CPD_ON & _DEBUG_ON & _PWRTE_ON", kNotA, 0x2000,
     "oscillator RC, watchdog on, power-up timer on, brown-out reset on, low-voltage "
     "programming on, EEPROM protection on, write protection off, debugger on, code protection "
     "0x1000-0x1FFF"},
    {"16f876", "_CP_UPPER_256 & _BODEN_OFF & _LVP_OFF & _XT_OSC", kNotA, 0x2000,
     "oscillator XT, watchdog on, power-up timer off, brown-out reset off, low-voltage "
     "programming off, EEPROM protection off, write protection off, debugger off, code "
     "protection 0x1F00-0x1FFF"},
    {"16f873", "_CP_HALF & _CP_UPPER_256 & _HS_OSC", kNotA, 0x1000,
     "oscillator HS, watchdog on, power-up timer off, brown-out reset on, low-voltage "
     "programming on, EEPROM protection off, write protection off, debugger off, code protection "
     "0x0000-0x0FFF"},
    {"16f874", "_CP_UPPER_256 & _LP_OSC", kNotA, 0x1000,
     "oscillator LP, watchdog on, power-up timer off, brown-out reset on, low-voltage "
     "programming on, EEPROM protection off, write protection off, debugger off, code protection "
     "0x0F00-0x0FFF"},
    // Copies that disagree: the chip protects by either.
    {"16f877", "0x3FCF", kNotA, 0x2000,
     "oscillator RC, watchdog on, power-up timer off, brown-out reset on, low-voltage "
     "programming on, EEPROM protection off, write protection off, debugger off, code protection "
     "0x0000-0x1FFF (bits 13-12 11 and 5-4 00 differ)"},
};

// Joins item texts with ", " and no separator before the first, the form the decoded strings in
// kCases use.
std::string Joined(const pic::ConfigWord& config) {
  std::string out;
  for (const auto& item : pic::ConfigItems(config)) out += (out.empty() ? "" : ", ") + item.Text();
  return out;
}

class ConfigWordToolchain : public ::testing::Test {
 protected:
  // Runs when gpasm is found. A CI environment variable turns a missing gpasm into a failure;
  // elsewhere the test is skipped. A fatal failure or skip in SetUp keeps the test body from
  // running.
  void SetUp() override {
    if (pictest::HaveTool("gpasm")) return;
    if (std::getenv("CI") != nullptr) FAIL() << "gpasm is missing: install gputils";
    GTEST_SKIP() << "gpasm is not installed (gputils); assembled configuration words skipped";
  }

  // The word gpasm puts at 0x2007 for `config`.
  bool Assemble(const ConfigCase& c, uint16_t& word) {
    // Four lines: processor, the part's include file for its symbol names, the __config operand
    // and end.
    const std::string source = std::string("        processor ") + c.processor +
                               "\n        include \"p" + c.processor + ".inc\"\n" +
                               "        __config " + c.config + "\n        end\n";
    const auto asmFile = dir_.Write("config.asm", source);
    const auto hexFile = dir_.path() / "config.hex";
    const auto ran = dir_.Run("gpasm -o '" + hexFile.string() + "' '" + asmFile.string() + "'");
    EXPECT_TRUE(ran);
    // A failed run is already recorded by the expectation; returning false lets the caller go on
    // with the next case.
    if (!ran) return false;
    pic::HexFileReader reader;
    EXPECT_TRUE(reader.Open(hexFile).ok());
    uint32_t address = 0;
    std::span<const uint16_t> words;
    bool found = false;
    // The loop ends when NextRecord returns 0; otherwise the n words starting at address are
    // checked, so every record is scanned and a later word at 0x2007 overwrites an earlier one.
    while (const uint32_t n = reader.NextRecord(address, words)) {
      for (uint32_t i = 0; i < n; ++i) {
        if (address + i == 0x2007) {
          word = words[i];
          found = true;
        }
      }
    }
    EXPECT_TRUE(found) << "no configuration word in the assembled file";
    return found;
  }

  TempDir dir_;
};

TEST_F(ConfigWordToolchain, DecodesWhatTheAssemblerBuilds) {
  for (const ConfigCase& c : kCases) {
    SCOPED_TRACE(std::string(c.processor) + ": " + c.config);
    uint16_t word = 0;
    // A case that didn't assemble has its failure recorded already and is passed over.
    if (!Assemble(c, word)) continue;
    const pic::ConfigWord decoded = pic::DecodeConfigWord(word, c.layout, c.programWords);
    // std::hex makes the streamed word print in hex on failure.
    EXPECT_EQ(Joined(decoded), c.decoded) << std::hex << "word 0x" << word;
  }
}

TEST(ConfigWord, ProtectionNamesTheLayoutWhereTheyDiffer) {
  // CP1:CP0 = 10: the last 256 words without 'A'; bit 12 means nothing on an 'A' part.
  bool protects = false;
  // FormatFileConfigWord is given no layout: it reads the word for both, sets protects when either
  // reading protects code, and names the layout only where the readings differ.
  const auto lines =
      pic::FormatFileConfigWord("blink.hex: configuration word 0x2FEF:", 0x2FEF, protects);
  EXPECT_TRUE(protects);
  std::string all;
  for (const auto& line : lines) {
    EXPECT_LE(line.size(), 99u) << line;
    all += line + "\n";
  }
  EXPECT_NE(all.find("code protection off ('A' parts), 0x1F00-0x1FFF (parts without 'A')"),
            std::string::npos)
      << all;
  // What both layouts read alike is said once.
  EXPECT_NE(all.find("write protection off,"), std::string::npos) << all;
  // No "(" after "write protection off" means that item was not split by layout.
  EXPECT_EQ(all.find("write protection off ("), std::string::npos) << all;

  pic::FormatFileConfigWord("x", 0x3F72, protects);
  // 0x3F72 protects nothing under either layout.
  EXPECT_FALSE(protects);
  // Copies that disagree make the longest item: it still keeps to the width.
  for (const auto& line : pic::FormatFileConfigWord("x", 0x2FFF, protects)) {
    EXPECT_LE(line.size(), 99u) << line;
  }
  EXPECT_TRUE(protects);
  pic::FormatFileConfigWord("x", 0x1FFF, protects);
  EXPECT_TRUE(protects);  // bit 13: both layouts
}

TEST(ConfigWord, LinesStayWithinTheLogWidth) {
  // Both the 99-column log width and a narrower 70 must hold.
  for (const size_t width : {99u, 70u}) {
    const pic::ConfigWord c = pic::DecodeConfigWord(0x3FCF, pic::ConfigLayout::kWithoutA);
    const auto lines = pic::FormatConfigWord(c, "Configuration word", width);
    ASSERT_GE(lines.size(), 2u);
    // rfind with position 0 matches only at the start, so this checks the first line's prefix.
    EXPECT_EQ(lines.front().rfind("Configuration word 0x3FCF: oscillator RC,", 0), 0u);
    std::string rejoined;
    for (const auto& line : lines) {
      EXPECT_LE(line.size(), width) << line;
      // Continuation lines start with two spaces; stripping them and joining with single spaces
      // gives back the heading and all items, so nothing is lost or repeated at a cut.
      rejoined += (rejoined.empty() ? "" : " ") + line.substr(line.starts_with("  ") ? 2 : 0);
    }
    EXPECT_EQ(rejoined, "Configuration word 0x3FCF: " + Joined(c));
  }
}

}  // namespace
