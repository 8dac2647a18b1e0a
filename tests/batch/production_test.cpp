// Production runs of program-pic on the simulated board: the board's EEPROM kept across the
// erase, the serial number stamped and counted, and the image merged from both.

#include "batch/production.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch_runner.h"
#include "batch/serial_file.h"
#include "clock/clock.h"
#include "kit/hex_text.h"
#include "pic/hex_file_reader.h"
#include "pic/pic_dialog_support.h"
#include "program/session.h"
#include "sim/sim_hid_platform.h"

namespace {

using pictest::ReadText;
using pictest::TempDir;
using testkit::kEndRecord;
using testkit::WordRecord;

// Two words of code at 0, and EEPROM bytes 0x11 0x22 at 0x2100.
std::string Firmware() {
  // The EEPROM record's address 0x4200 is the byte address of word 0x2100, twice its value; each
  // record's data are given as words.
  return WordRecord(0x0000, {0x3005, 0x2800}) + "\n" + WordRecord(0x4200, {0x0011, 0x0022}) + "\n" +
         kEndRecord + "\n";
}

class Production : public ::testing::Test {
 protected:
  // Before every test: one ZBK 2.1 board on the bus, the firmware file, and a serial file that
  // starts at 1000.
  Production() {
    clock.SetCounter(42);
    board = bus.AddBoard("ZBK 2.1");
    hex = dir.Write("fw.hex", Firmware()).string();
    serial = dir.Write("serial.txt", "1000\n").string();
  }

  // Production settings go into RunSettings for this runner only; the runner's report is copied
  // out before the runner is destroyed, so tests can check each command's results afterwards.
  int Run(const std::string& text, const batch::ProductionSettings& production) {
    const auto parsed = batch::ParseBatch(text);
    EXPECT_TRUE(parsed.ok()) << parsed.error;
    batch::RunSettings settings;
    settings.production = production;
    batch::BatchRunner runner(clock, settings,
                              {[this](std::string_view l) { out.emplace_back(l); },
                               [this](std::string_view l) { err.emplace_back(l); }});
    const int status = runner.Run(parsed.commands);
    report = runner.report();
    return status;
  }

  bool OutHas(const std::string& part) const {
    for (const auto& l : out) {
      if (l.find(part) != std::string::npos) return true;
    }
    return false;
  }
  std::string Err() const {
    std::string all;
    for (const auto& l : err) all += l + "\n";
    return all;
  }
  // The simulated board this fixture added, reached through the index AddBoard returned.
  sim::ZbkBoard& Board() { return *bus.Board(board); }

  clk::VirtualClock clock;
  sim::SimHidPlatform bus{clock};
  program::Session session{nullptr, &bus, &clock};
  TempDir dir;
  int board = -1;
  std::string hex;
  std::string serial;
  std::vector<std::string> out;
  std::vector<std::string> err;
  // Report of the last Run, one entry per command in batch order.
  batch::RunReport report;
};

TEST_F(Production, KeepEepromErasesOldCodeAndKeepsTheBoardsBytes) {
  // Old code beyond the new file's, and the board's own data in its EEPROM.
  Board().SetPicWord(0x0100, 0x1234);
  Board().SetPicWord(0x2100, 0x0055);
  Board().SetPicWord(0x2140, 0x00A5);
  Board().SetPicWord(0x21FF, 0x0001);

  batch::ProductionSettings keep;
  keep.keepEeprom = batch::KeepEeprom::kFileWins;
  // kFileWins: where the file and the board both hold an EEPROM byte, the file's byte is written.
  ASSERT_EQ(Run("program-pic " + hex + "; verify-pic " + hex, keep), batch::kExitOk) << Err();

  EXPECT_EQ(Board().PicErases(), 1);
  // 0x3FFF is the value the board reads back at an erased word.
  EXPECT_EQ(Board().PicWord(0x0100), 0x3FFF) << "the old code is erased";
  EXPECT_EQ(Board().PicWord(0x0000), 0x3005);
  EXPECT_EQ(Board().PicWord(0x2100), 0x0011) << "the file's own byte wins";
  EXPECT_EQ(Board().PicWord(0x2101), 0x0022);
  EXPECT_EQ(Board().PicWord(0x2140), 0x00A5) << "the board's data is kept";
  EXPECT_EQ(Board().PicWord(0x21FF), 0x0001);
  EXPECT_TRUE(OutHas("EEPROM 2 bytes at 0x2100-0x2101 from fw.hex")) << Err();
  EXPECT_TRUE(OutHas("kept from the board"));
  // The later verify-pic checks the merged image, kept bytes included.
  ASSERT_EQ(report.commands.size(), 2u);
  ASSERT_TRUE(report.commands[1].pic.compared.has_value());
  // 6 = the file's two code words and two EEPROM bytes, plus the two board bytes kept at 0x2140
  // and 0x21FF.
  EXPECT_EQ(*report.commands[1].pic.compared, 6u);
  EXPECT_EQ(report.commands[1].pic.differing.value_or(99), 0u);
}

TEST_F(Production, KeepEepromBoardWinsOverTheFilesBytes) {
  Board().SetPicWord(0x2100, 0x0055);
  batch::ProductionSettings keep;
  // kBoardWins: the board's EEPROM bytes replace the file's bytes at the same addresses.
  keep.keepEeprom = batch::KeepEeprom::kBoardWins;
  ASSERT_EQ(Run("program-pic " + hex, keep), batch::kExitOk) << Err();
  EXPECT_EQ(Board().PicWord(0x2100), 0x0055);
  // 0x2101 was never set on the board, so it reads erased (0xFF), and that erased byte still wins
  // over the file's 0x22.
  EXPECT_EQ(Board().PicWord(0x2101), 0x00FF) << "the board's erased byte wins too";
  EXPECT_TRUE(
      OutHas("EEPROM 2 bytes of fw.hex at 0x2100-0x2101 left out: the board's own bytes win"))
      << Err();
}

TEST_F(Production, TheSerialIsStampedVerifiedAndCountedOnce) {
  batch::ProductionSettings stamp;
  stamp.serialFile = serial;
  stamp.serialAt = 0x2110;
  // 1000 is 0x0003E8, stamped lowest byte first: 0xE8 at 0x2110, 0x03 at 0x2111, 0x00 at 0x2112.
  stamp.serialBytes = 3;
  // 0x0003E8: the top byte is 0x00, and a stamp of 0xFF bytes must be programmed as well.
  ASSERT_EQ(Run("program-pic " + hex + "; read-pic 0x2110", stamp), batch::kExitOk) << Err();
  EXPECT_EQ(Board().PicWord(0x2110), 0x00E8);
  EXPECT_EQ(Board().PicWord(0x2111), 0x0003);
  EXPECT_EQ(Board().PicWord(0x2112), 0x0000);
  EXPECT_EQ(Board().PicWord(0x2113), 0x00FF) << "only N bytes are stamped";
  // The counter advances by one after a successful program.
  EXPECT_EQ(ReadText(serial), "1001\n");
  // Read back through Read PIC.
  ASSERT_EQ(report.commands[1].pic.reads.size(), 1u);
  // commands[1] is the read-pic; its first read's first word is the low byte of the serial.
  EXPECT_EQ(report.commands[1].pic.reads[0].second[0], 0x00E8);
  EXPECT_EQ(report.commands[0].pic.serial, 1000u);

  // A stamp of 0xFF bytes over an EEPROM that holds something else: written, not left out.
  Board().SetPicWord(0x2110, 0x0000);
  Board().SetPicWord(0x2111, 0x0000);
  pictest::TempDir other;
  // 0xFFFF is 65535: two bytes of 0xFF that differ from the zeros just set on the board, so they
  // must be written; the file holds no newline, and the advanced count 65536 is written back with
  // one.
  const std::string ffSerial = other.Write("s.txt", std::to_string(0xFFFF)).string();
  stamp.serialFile = ffSerial;
  stamp.serialBytes = 2;
  ASSERT_EQ(Run("program-pic " + hex, stamp), batch::kExitOk) << Err();
  EXPECT_EQ(Board().PicWord(0x2110), 0x00FF);
  EXPECT_EQ(Board().PicWord(0x2111), 0x00FF);
  EXPECT_EQ(ReadText(ffSerial), "65536\n");
}

TEST_F(Production, AFailedBoardDoesNotUseTheNumber) {
  batch::ProductionSettings stamp;
  stamp.serialFile = serial;
  stamp.serialAt = 0x2110;
  stamp.serialBytes = 2;
  // The board stops answering, so program-pic fails and the number is not used up.
  bus.SetNoReply(board, true);
  EXPECT_NE(Run("program-pic " + hex, stamp), batch::kExitOk);
  EXPECT_EQ(ReadText(serial), "1000\n");
  // The lock was given back: the next station gets it at once.
  batch::SerialLock lock;
  std::string error;
  EXPECT_TRUE(lock.Acquire(serial, error)) << error;
}

// CheckProduction compares settings and commands before a run and returns a message, empty when
// all is well.
TEST_F(Production, StampsThatCannotBeAreRefusedBeforeAnythingIsSent) {
  const auto parsed = batch::ParseBatch("connect; program-pic " + hex);
  ASSERT_TRUE(parsed.ok());
  struct Case {
    std::uint32_t at;
    std::uint32_t bytes;
    std::string number;
    std::string expected;
  } cases[] = {
      {0x2100, 2, "7", "overlaps fw.hex's own EEPROM byte at 0x2100"},
      {0x2101, 1, "7", "overlaps fw.hex's own EEPROM byte at 0x2101"},
      {0x21FE, 4, "7", "does not fit the EEPROM image (0x2100-0x21FF)"},
      {0x2110, 1, "256", "does not fit in 1 byte"},
      {0x2110, 2, "65536", "does not fit in 2 bytes"},
      {0x2110, 4, "4294967296", "does not hold a number from 0 to 4294967295"},
      {0x2110, 2, "12a", "does not hold a number"},
      {0x2110, 2, "", "does not hold a number"},
  };
  for (const Case& c : cases) {
    dir.Write("serial.txt", c.number);
    batch::ProductionSettings stamp;
    stamp.serialFile = serial;
    stamp.serialAt = c.at;
    stamp.serialBytes = c.bytes;
    const std::string message = batch::CheckProduction(stamp, parsed.commands);
    EXPECT_NE(message.find(c.expected), std::string::npos)
        << std::hex << c.at << " " << c.number << ": " << message;
  }
  // 255 in one byte at 0x21FF, the last EEPROM address, passes every check and gives an empty
  // message.
  dir.Write("serial.txt", "255");
  batch::ProductionSettings fits;
  fits.serialFile = serial;
  fits.serialAt = 0x21FF;
  fits.serialBytes = 1;
  EXPECT_EQ(batch::CheckProduction(fits, parsed.commands), "");
  // Nothing to stamp into without program-pic.
  const auto noProgram = batch::ParseBatch("connect");
  EXPECT_NE(batch::CheckProduction(fits, noProgram.commands).find("has none"), std::string::npos);
}

TEST(MergedHex, ErasedWordsGivenOnPurposeAreWrittenAndReadBack) {
  const pic::WordMap file = {{0x0000, 0x3FFF}, {0x0001, 0x2800}, {0x2100, 0x00FF}};
  // Serial 0x00FF01 in three bytes at 0x2120, with no board EEPROM (nullopt) and kNo. The erased
  // values 0x3FFF and 0x00FF in the file, and the stamp's 0xFF byte, must come back from the
  // written hex as given.
  const auto image =
      batch::MergeImage(file, "fw.hex", std::nullopt, batch::KeepEeprom::kNo, 0x00FF01, 0x2120, 3);
  pictest::TempDir dir;
  const auto path = dir.Write("merged.hex", batch::FormatMergedHex(image));
  pic::WordMap read;
  std::string error;
  ASSERT_TRUE(batch::ReadHexWords(path.string(), read, error)) << error;
  const pic::WordMap expected = {{0x0000, 0x3FFF}, {0x0001, 0x2800}, {0x2100, 0x00FF},
                                 {0x2120, 0x0001}, {0x2121, 0x00FF}, {0x2122, 0x0000}};
  EXPECT_EQ(read, expected);
}

TEST(SerialNumbers, FitInTheirBytes) {
  struct Case {
    std::uint64_t number;
    std::uint32_t bytes;
    bool fits;
  } cases[] = {{0, 1, true},          {255, 1, true},        {256, 1, false},
               {65535, 2, true},      {65536, 2, false},     {0xFFFFFF, 3, true},
               {0x1000000, 3, false}, {0xFFFFFFFF, 4, true}, {0x100000000, 4, false},
               {1, 0, false},         {1, 5, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(batch::SerialFits(c.number, c.bytes), c.fits) << c.number << " in " << c.bytes;
  }
  // Serial bytes come lowest first.
  EXPECT_EQ(batch::SerialBytes(0x12345678, 4), (std::vector<std::uint8_t>{0x78, 0x56, 0x34, 0x12}));
}

TEST(SerialLockTest, ASecondStationWaitsForTheFirst) {
  pictest::TempDir dir;
  const std::string serial = dir.Write("serial.txt", "5").string();
  batch::SerialLock first;
  std::string error;
  ASSERT_TRUE(first.Acquire(serial, error)) << error;
  std::atomic<bool> secondHasIt = false;
  // Acquire in the second thread is expected to block until the first lock is released; the 200 ms
  // wait gives it time to take the lock wrongly.
  std::thread station([&] {
    batch::SerialLock second;
    std::string e;
    if (second.Acquire(serial, e)) secondHasIt = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(secondHasIt) << "the lock is held";
  first.Release();
  station.join();
  EXPECT_TRUE(secondHasIt);
}

}  // namespace

namespace {

// On a terminal the progress line would stay under every later line.
TEST_F(Production, EveryCommandsProgressEndsWithIt) {
  // Collects each progress report's label (the command's text) and total; a total of 0 is what
  // ends a command's progress line.
  std::vector<std::pair<std::string, std::uint32_t>> totals;
  batch::BatchOutput output{[](std::string_view) {}, [](std::string_view) {},
                            [&](std::string_view label, std::uint32_t, std::uint32_t total) {
                              totals.emplace_back(label, total);
                            }};
  const auto parsed = batch::ParseBatch("program-pic " + hex + "; verify-pic " + hex + "; status");
  ASSERT_TRUE(parsed.ok());
  batch::BatchRunner runner(clock, {}, output);
  ASSERT_EQ(runner.Run(parsed.commands), batch::kExitOk);
  const std::string verify = "verify-pic " + hex;
  const auto lastOfVerify = std::find_if(totals.rbegin(), totals.rend(),
                                         [&](const auto& t) { return t.first == verify; });
  ASSERT_NE(lastOfVerify, totals.rend());
  EXPECT_EQ(lastOfVerify->second, 0u) << "verify-pic's progress is ended";
  // The batch's very last progress report must also be an end, so no progress line is left open
  // after status.
  EXPECT_EQ(totals.back().second, 0u);
}

}  // namespace
