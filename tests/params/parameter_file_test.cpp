// Parameter files: what reading takes and refuses, and that writing gives it back.

#include "params/parameter_file.h"

#include <gtest/gtest.h>

#include <string>

#include "params/parameter_tables.h"

namespace {

using params::PanelPinSet;

// A generation-2 file with every value set. pinBit holds the data bit for step1 to step4 then dir1
// to dir4, so step1's bit 1 is written as Pin3(D1).
params::ParameterFile Sample() {
  params::ParameterFile f;
  f.generation = 2;
  f.version = "ZBK 2.1";
  auto& v = f.values;
  v.stepDurationUs = 10;
  v.dirDelayUs = 0;
  v.braxoMode = false;
  // Choice 2 is written as "timer = 50"; the reading test below turns "20kHz" into choice 1.
  v.timerChoice = 2;
  v.pinBit = {1, 3, 5, 7, 0, 2, 4, 6};
  v.motorOnPin = params::kMotorOnPin17;
  v.activeHigh = true;
  // Written as "1/2 step"; "full" reads back as 0.
  v.stepMode = 1;
  return f;
}

TEST(ParameterFile, WritesWhatItReadsBack) {
  const auto text = params::WriteParameterFile(Sample());
  EXPECT_NE(text.find("step1 = Pin3(D1)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("version = \"ZBK 2.1\"\n"), std::string::npos);
  EXPECT_NE(text.find("timer = 50\n"), std::string::npos);
  EXPECT_NE(text.find("step-mode = 1/2 step\n"), std::string::npos);
  const auto read = params::ReadParameterFile(text);
  ASSERT_TRUE(read.file) << read.error.line << ": " << read.error.reason;
  // Comparing the whole values struct checks every field at once, the optional ones included.
  EXPECT_EQ(read.file->values, Sample().values);
  EXPECT_EQ(read.file->generation, 2);
  EXPECT_EQ(read.file->version, "ZBK 2.1");
}

TEST(ParameterFile, VersionTextKeepsQuotesBackslashesAndControls) {
  auto f = Sample();
  // Holds a double quote, a backslash, a newline and a DEL byte, each needing its own escape.
  f.version = "ZBK \"2\\1\"\nx\x7f";
  const auto text = params::WriteParameterFile(f);
  // Quote and backslash each get a backslash before them; the newline and DEL are written as \x
  // with two upper-case hex digits, 0A and 7F.
  EXPECT_NE(text.find(R"(version = "ZBK \"2\\1\"\x0Ax\x7F")"), std::string::npos) << text;
  const auto read = params::ReadParameterFile(text);
  ASSERT_TRUE(read.file);
  EXPECT_EQ(read.file->version, f.version);
}

TEST(ParameterFile, TakesCommentsBlankLinesCrLfAndTheForms_setTakes) {
  const auto read = params::ReadParameterFile(
      "\xEF\xBB\xBF# saved at the bench\r\n\r\ngeneration = 2\r\n  step1=5 \r\ndir2 = pin4(d2)\r\n"
      "timer = 20kHz\r\nbraxo = yes\r\nmotor-on-pin = 1\r\nstep-mode = full\r\n");
  ASSERT_TRUE(read.file) << read.error.line << ": " << read.error.reason;
  const auto& v = read.file->values;
  // "step1=5" names pin 5, which is Pin5(D3), so the stored data bit is 3; likewise the lower-case
  // pin4(d2) gives bit 2 for dir2.
  EXPECT_EQ(v.pinBit[0], 3);
  EXPECT_EQ(v.pinBit[5], 2);
  EXPECT_EQ(v.timerChoice, 1);
  EXPECT_EQ(v.braxoMode, true);
  EXPECT_EQ(v.motorOnPin, params::kMotorOnPin1);
  EXPECT_EQ(v.stepMode, 0);
  // No step-duration line: the value stays unset rather than taking a default.
  EXPECT_FALSE(v.stepDurationUs);
  EXPECT_EQ(read.file->keyLine[4], 4);
}

TEST(ParameterFile, RefusalsNameTheLineAndTheReason) {
  struct Case {
    std::string text;
    int line;
    std::string reason;
  };
  const std::string g = "generation = 2\n";
  const std::vector<Case> cases = {
      {g + "speed = 3\n", 2, "unknown key \"speed\""},
      {g + "steps = 96\n", 2, "unknown key \"steps\""},
      {g + "step-duration = 512\n", 2,
       "step-duration: \"512\" is out of range: a number from 0 to 510 (\xC2\xB5s)"},
      {g + "dir-delay = -2\n", 2,
       "dir-delay: \"-2\" is out of range: a number from 0 to 510 (\xC2\xB5s)"},
      {g + "timer = 40\n", 2, "timer: \"40\" is out of range: 10, 20 or 50 (kHz)"},
      {g + "step3 = Pin10\n", 2,
       "step3: \"Pin10\" is not a pin; pins are Pin2(D0), Pin3(D1), Pin4(D2), Pin5(D3), "
       "Pin6(D4), Pin7(D5), Pin8(D6), Pin9(D7)"},
      {g + "active-high = maybe\n", 2, "active-high: \"maybe\" is neither on nor off"},
      {g + "motor-on-pin = Pin2\n", 2, "motor-on-pin: \"Pin2\" is not one of Pin1, Pin17"},
      {g + "step-mode = 1/32\n", 2,
       "step-mode: \"1/32\" is not one of Full step, 1/2 step, 1/4 step, 1/8 step, 1/16 step"},
      {"generation = 4\n", 1, "generation: \"4\" is out of range: 0 to 3"},
      {"step1 = Pin3(D1)\n", 0, "the file has no generation line"},
      {"", 0, "the file has no generation line"},
      {g + "step1 Pin3(D1)\n", 2, "not a \"key = value\" line"},
      {g + "= 3\n", 2, "the line has no key before '='"},
      {g + "step1 =\n", 2, "step1: no value after '='"},
      {g + "step1 = 3\n\nstep1 = 4\n", 4, "step1 is given twice (first on line 2)"},
      {g + "generation = 2\n", 2, "generation is given twice (first on line 1)"},
      {g + "version = ZBK\n", 2, "version: the text must be in double quotes"},
      {g + "version = \"a\"b\"\n", 2,
       "version: a double quote inside the text must be written \\\""},
      {g + "version = \"a\\q\"\n", 2, "version: unknown escape \\q"},
      {g + "version = \"a\\\"\n", 2, "version: the text ends in a lone backslash"},
      {g + std::string("step1 = 3\0\n", 11), 2, "NUL byte: not a text file"},
      {g + std::string(params::kMaxParameterFileBytes, '#'), 0,
       "the file is larger than 64 KiB: not a parameter file"},
  };
  // Each case must give no file, the exact line and the exact reason text.
  for (const auto& c : cases) {
    const auto read = params::ReadParameterFile(c.text);
    EXPECT_FALSE(read.file) << c.text;
    EXPECT_EQ(read.error.line, c.line) << c.text;
    EXPECT_EQ(read.error.reason, c.reason) << c.text;
  }
}

// A file that reads well can still be refused for the board it is loaded on; CheckFileForPanel
// returns no refusal when the file is taken.
TEST(ParameterFile, PanelRefusesAnotherPinSet) {
  struct Case {
    std::string text;
    int generation;
    PanelPinSet pins;
    int line;  // 0: taken
    std::string reason;
  };
  // A generation-2 file suits a generation-3 board since both boards' lists hold all pins.
  // Generation -1 with empty lists refuses the first pin line. A BRAXO board (generation 0)
  // refuses pin lines yet takes timings. A 50 kHz timer is refused on a generation-1 board, on the
  // timer line.
  const std::vector<Case> cases = {
      {"generation = 1\nstep1 = Pin3(D1)\n", 2, PanelPinSet::kAllPins, 1,
       "the file was saved for the pin set of generation 1; this board's lists hold all pins"},
      {"generation = 2\nstep1 = Pin3(D1)\n", 1, PanelPinSet::kGeneration1, 1,
       "the file was saved for the pin set of generation 2; this board's lists hold generation "
       "1's fixed sets"},
      {"generation = 2\nstep1 = Pin3(D1)\n", 3, PanelPinSet::kAllPins, 0, ""},
      {"generation = 1\nstep1 = Pin3(D1)\ndir1 = Pin3(D1)\n", 1, PanelPinSet::kGeneration1, 3,
       "dir1: Pin3(D1) is not in generation 1's Dir pin set"},
      {"generation = 2\nstep-duration = 4\nstep2 = 3\n", -1, PanelPinSet::kNone, 3,
       "the pin lists are empty: Connect ZBK fills them first"},
      {"generation = 0\nstep2 = 3\n", 0, PanelPinSet::kNone, 2,
       "this BRAXO board's pins are not set from here"},
      {"generation = 0\nstep-duration = 50\ndir-delay = 14\n", 0, PanelPinSet::kNone, 0, ""},
      {"generation = 2\ntimer = 50\n", 1, PanelPinSet::kGeneration1, 2,
       "timer: 50 kHz is out of range: only boards of generation 2 and 3 have it"},
  };
  for (const auto& c : cases) {
    const auto read = params::ReadParameterFile(c.text);
    ASSERT_TRUE(read.file) << c.text;
    const auto refused = params::CheckFileForPanel(*read.file, c.generation, c.pins);
    if (c.line == 0) {
      // gtest builds the streamed message only when the check fails, that is only when refused
      // holds a value, so refused->reason is read only then.
      EXPECT_FALSE(refused) << c.text << refused->reason;
      continue;
    }
    ASSERT_TRUE(refused) << c.text;
    EXPECT_EQ(refused->line, c.line) << c.text;
    EXPECT_EQ(refused->reason, c.reason) << c.text;
  }
}

TEST(ParameterFile, DiffListsTheValuesThatDiffer) {
  auto panel = Sample().values;
  auto file = panel;
  EXPECT_TRUE(params::DiffParameters(file, panel).empty());
  file.stepDurationUs = 12;
  file.pinBit[4] = 1;
  panel.stepMode.reset();
  file.activeHigh.reset();  // not in the file: not compared
  panel.activeHigh = false;
  // Differences come out in key order: step-duration, then dir1 (pinBit index 4), then step-mode;
  // activeHigh differs but the file lacks it, so it is left out.
  const auto diff = params::DiffParameters(file, panel);
  ASSERT_EQ(diff.size(), 3u);
  EXPECT_EQ(params::DifferenceText(diff[0]), "step-duration: file 12, panel 10");
  EXPECT_EQ(params::DifferenceText(diff[1]), "dir1: file Pin3(D1), panel Pin2(D0)");
  // A value missing on the panel side is shown as "(none)".
  EXPECT_EQ(params::DifferenceText(diff[2]), "step-mode: file 1/2 step, panel (none)");
}

}  // namespace
