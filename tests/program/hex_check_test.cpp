// --check-hex and --list-devices, and the link's choice of one board among several.

#include "program/hex_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "batch/exit_status.h"
#include "hidlink/hid_link.h"
#include "kit/test_kit.h"
#include "pic/pic_dialog_support.h"

namespace {

using pictest::kEndRecord;
using pictest::TempDir;
using pictest::WordRecord;

// Collects the lines CheckHexFiles and ListDevices report through the out and err callbacks. The
// callbacks capture `this`, so a Lines must outlive every call it is passed to.
struct Lines {
  std::vector<std::string> out, err;
  program::LineOut Out() {
    return [this](std::string_view l) { out.emplace_back(l); };
  }
  program::LineOut Err() {
    return [this](std::string_view l) { err.emplace_back(l); };
  }
};

TEST(CheckHex, AFileThatTurnsCodeProtectionOnSaysSo) {
  TempDir dir;
  struct Case {
    std::uint16_t config;
    const char* protection;  // the decoded code protection; empty: the file protects nothing
  };
  // Each configuration word is compared with the text CheckHexFiles decodes from it. An empty
  // protection means the file turns no protection on.
  const Case cases[] = {
      {0x3F72, ""},
      {0x0F42, "code protection on ('A' parts), 0x0000-0x1FFF (parts without 'A')"},
      // Only the parts without 'A' read bits 12 and 5-4 as protection.
      {0x2F62, "code protection off ('A' parts), 0x1F00-0x1FFF (parts without 'A')"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    // Byte address 0x400E puts the case's word at the configuration word 0x2007.
    const auto file =
        dir.Write("cp.hex", WordRecord(0, {0x2805}) + "\n" + WordRecord(0x400E, {c.config}) + "\n" +
                                kEndRecord + "\n");
    Lines lines;
    const std::vector<std::string> files = {file.string()};
    // 65 is the report length in bytes, the length the later test treats as the standard one.
    EXPECT_EQ(program::CheckHexFiles(files, 65, lines.Out(), lines.Err()), batch::kExitOk);
    std::string all;
    for (const auto& line : lines.out) all += line + "\n";
    const std::string says = file.string() + ": turns code protection on";
    // When the file protects something, both the decoded protection and the warning line must
    // appear. Otherwise the warning must be absent and the decoded text must say protection is
    // off.
    if (*c.protection) {
      EXPECT_NE(all.find(c.protection), std::string::npos) << all;
      EXPECT_NE(all.find(says), std::string::npos) << all;
    } else {
      EXPECT_EQ(all.find(says), std::string::npos) << all;
      EXPECT_NE(all.find("code protection off"), std::string::npos) << all;
    }
  }
}

TEST(CheckHex, OneLineAFileAndOneWhenAnyIsRefused) {
  TempDir dir;
  // 8 + 2 + 1 = 11 words in 3 records: 0x0000-0x0009 and 0x2007. The end record has no newline
  // after it here, and the file must still be accepted.
  const auto good = dir.Write("good.hex", WordRecord(0, {1, 2, 3, 4, 5, 6, 7, 8}) + "\n" +
                                              WordRecord(0x10, {9, 10}) + "\n" +
                                              WordRecord(0x400E, {0x3F72}) + "\n" + kEndRecord);
  const auto empty = dir.Write("empty.hex", kEndRecord + "\n");
  const auto bad = dir.Write("bad.hex", ":0400000001020304F0\n" + kEndRecord + "\n");
  // 32 words in one record: a good HEX file, but too long for a 65-byte report.
  std::vector<std::uint16_t> many(32, 0x0001);
  const auto wide = dir.Write("wide.hex", WordRecord(0, many) + "\n" + kEndRecord + "\n");

  Lines lines;
  const std::vector<std::string> files = {good.string(), empty.string()};
  EXPECT_EQ(program::CheckHexFiles(files, 65, lines.Out(), lines.Err()), batch::kExitOk);
  // The file's configuration word follows its line, decoded over lines of at most 99
  // characters; where they break depends on the length of the path.
  ASSERT_GE(lines.out.size(), 4u);
  // The file's summary line is followed by its decoded configuration word on one or more lines,
  // and the empty file's line comes last.
  EXPECT_EQ(lines.out.front(), good.string() + ": 3 records, 11 words at 0x0000-0x0009, 0x2007");
  EXPECT_EQ(lines.out.back(), empty.string() + ": 0 records, 0 words");
  std::string decoded;
  for (size_t i = 1; i + 1 < lines.out.size(); ++i) {
    const std::string& line = lines.out[i];
    EXPECT_LE(line.size(), std::max<size_t>(99, good.string().size() + 30)) << line;
    // The decoded configuration lines after the first may be indented by two spaces. The loop
    // strips that indent and joins the lines with single spaces, so the text can be checked
    // whatever the breaks are.
    decoded += i == 1 ? line : " " + line.substr(line.rfind("  ", 0) == 0 ? 2 : 0);
  }
  EXPECT_EQ(decoded, good.string() +
                         ": configuration word 0x3F72: oscillator HS, watchdog off, power-up "
                         "timer on, brown-out reset on, low-voltage programming off, EEPROM "
                         "protection off, write protection off, debugger off, code protection "
                         "off");
  EXPECT_TRUE(lines.err.empty());

  Lines refused;
  const std::vector<std::string> mixed = {bad.string(), good.string(), wide.string()};
  // A single refused file makes the exit status a failure. Each refused file gets one error line,
  // naming its line number, while the good file is still reported on out.
  EXPECT_EQ(program::CheckHexFiles(mixed, 65, refused.Out(), refused.Err()), batch::kExitFailure);
  ASSERT_EQ(refused.err.size(), 2u);
  EXPECT_EQ(refused.err[0], bad.string() + ": 1: checksum mismatch");
  EXPECT_EQ(refused.err[1].rfind(wide.string() + ": 1: ", 0), 0u) << refused.err[1];
  ASSERT_FALSE(refused.out.empty());
  EXPECT_EQ(refused.out[0].rfind(good.string() + ": 3 records", 0), 0u);
  for (const auto& line : refused.out) {
    EXPECT_EQ(line.find(wide.string()), std::string::npos) << "a refused file has no line";
  }
  // A board with longer reports takes the wide record.
  Lines longer;
  const std::vector<std::string> one = {wide.string()};
  // A 129-byte report holds the 64 data bytes, so the same file passes.
  EXPECT_EQ(program::CheckHexFiles(one, 129, longer.Out(), longer.Err()), batch::kExitOk);
}

// A word given twice is one word; lines skipped as no records are counted and the first named;
// words outside the PIC, a damaged record start and data after the end are refused.
TEST(CheckHex, DistinctWordsSkippedLinesAndWhatIsRefused) {
  TempDir dir;
  const std::string eight = WordRecord(0, {1, 2, 3, 4, 5, 6, 7, 8});
  const auto twice =
      dir.Write("twice.hex", eight + "\n;note\n" + eight + "\n" + kEndRecord + "\n;PIC16F877\n");
  const auto chip = dir.Write(
      "chip.hex", ":020000040001F9\n" + WordRecord(0x000E, {0x3FE4}) + "\n" + kEndRecord + "\n");
  const auto damaged =
      dir.Write("damaged.hex", eight + "\n;" + WordRecord(0x10, {9}).substr(1) + "\n" + kEndRecord);
  const auto joined = dir.Write(
      "joined.hex", eight + "\n" + kEndRecord + "\n" + WordRecord(0x10, {9}) + "\n" + kEndRecord);
  Lines lines;
  const std::vector<std::string> files = {twice.string(), chip.string(), damaged.string(),
                                          joined.string()};
  // Only the file with the duplicate words passes. The other three each give one error line, in
  // the order the files were given.
  EXPECT_EQ(program::CheckHexFiles(files, 65, lines.Out(), lines.Err()), batch::kExitFailure);
  EXPECT_EQ(lines.out,
            (std::vector<std::string>{twice.string() +
                                      ": 2 records, 8 words at 0x0000-0x0007; 2 lines skipped "
                                      "as no record, the first on line 2"}));
  ASSERT_EQ(lines.err.size(), 3u);
  EXPECT_EQ(lines.err[0],
            chip.string() +
                ": 2: word 0x8007 is outside the PIC's areas (program memory 0x0000-0x1FFF, "
                "configuration 0x2000-0x2007, EEPROM image 0x2100-0x21FF): a file for another "
                "chip?");
  EXPECT_EQ(lines.err[1],
            damaged.string() + ": 2: record with a damaged start: byte 0x3B where ':' should be");
  EXPECT_EQ(lines.err[2], joined.string() +
                              ": 3: data record after the end-of-file record on line 2: two "
                              "files joined?");
}

TEST(CheckHex, TheLengthOfAnAttachedBoardElseTheStandardOne) {
  TestKit kit;  // for a session of its own
  // With no bus, or with a bus that holds no board, the length is the standard 65.
  EXPECT_EQ(program::CheckedOutputLength(nullptr, ""), 65u);
  EXPECT_EQ(program::CheckedOutputLength(&kit.bus, ""), 65u);  // an empty bus
  kit.bus.AddDevice(0x046D, 0xC31C);
  kit.bus.AddBoard("ZBK 2.1", 129, 65);
  // The device added first is not a board, so the 129-byte board's output length is chosen.
  EXPECT_EQ(program::CheckedOutputLength(&kit.bus, ""), 129u);
  // Naming the device added first, which is not the board, gives the standard 65 again.
  EXPECT_EQ(program::CheckedOutputLength(&kit.bus, "sim:hid#0"), 65u);  // not the board
}

TEST(Devices, ListsEveryBoardWithWhatItAnswers) {
  TestKit kit;
  kit.bus.AddDevice(0x046D, 0xC31C);
  kit.bus.AddBoard("ZBK 2.1");
  kit.bus.AddBoard("ZBK 3.0", 65, 33);
  Lines lines;
  // Only the two boards are listed. Their paths follow the order the devices were added, so the
  // first device added, which is not a board, holds hid#0.
  EXPECT_EQ(program::ListDevices(&kit.bus, lines.Out(), lines.Err()), batch::kExitOk);
  ASSERT_EQ(lines.out.size(), 2u);
  EXPECT_EQ(lines.out[0], "sim:hid#1  output 65 bytes, input 65 bytes, opens, version \"ZBK 2.1\"");
  EXPECT_EQ(lines.out[1], "sim:hid#2  output 65 bytes, input 33 bytes, opens, version \"ZBK 3.0\"");
  // Every handle ListDevices opened to ask a board for its version is closed again.
  EXPECT_EQ(kit.bus.OpenHandleCount(), 0);

  TestKit empty;
  Lines none;
  // A bus with no board yields kExitNoBoard and a single error line.
  EXPECT_EQ(program::ListDevices(&empty.bus, none.Out(), none.Err()), batch::kExitNoBoard);
  EXPECT_EQ(none.err.size(), 1u);
}

TEST(Devices, TheChosenInterfaceIsTheBoardTheDialogTalksTo) {
  TestKit kit;
  const int first = kit.AddBoard("ZBK 2.1");
  const int second = kit.AddBoard("ZBK 3.0");
  // The first board added is hid#0, so this path picks the second board, whose version then opens
  // the log.
  hidlink::HidLink::devicePath = "sim:hid#1";
  kit.Start();
  EXPECT_EQ(kit.Dialog().m_bBoardPresent, 1);
  EXPECT_EQ(kit.Log().front(), "ZBK 3.0");
  // Every traced exchange went to the chosen board, so none went to the other.
  for (const auto& e : kit.bus.Trace()) EXPECT_EQ(e.device, second);
  EXPECT_NE(first, second);
}

TEST(Devices, AChosenPathThatIsNotTheBoardFindsNone) {
  // hid#0 is a device that is not a board, and hid#7 does not exist. In both cases the dialog
  // finds no board, even though a board is attached.
  for (const char* path : {"sim:hid#0", "sim:hid#7"}) {
    TestKit kit;
    kit.bus.AddDevice(0x046D, 0xC31C);
    kit.AddBoard("ZBK 2.1");
    hidlink::HidLink::devicePath = path;
    kit.Start();
    EXPECT_EQ(kit.Dialog().m_bBoardPresent, 0) << path;
  }
}

}  // namespace
