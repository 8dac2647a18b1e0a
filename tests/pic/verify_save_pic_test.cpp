// Verify PIC and Save PIC from the system menu, on the simulated board: the reads they send, the
// verdict in the log and the box, the outcome, and what a run that cannot finish leaves behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "hidlink/hid_link.h"
#include "kit/test_kit.h"
#include "pic/hex_file_reader.h"
#include "pic/memory_map.h"
#include "pic/pic_dialog_support.h"
#include "pic/pic_memory.h"

using namespace app;
using pictest::IsRead;
using pictest::kEndRecord;
using pictest::TempDir;
using pictest::WordRecord;

namespace {

namespace fs = std::filesystem;

// Ten words at word 0x10, one configuration word, two EEPROM bytes.
std::string SampleFile() {
  // WordRecord takes byte addresses, twice the word address: 0x20 is word 0x10, 0x30 is word 0x18,
  // 0x400E is the configuration word 0x2007 and 0x4200 is EEPROM word 0x2100. The ten program
  // words are split into records of eight and two, so the file has four data records and 13 words.
  return WordRecord(0x20, {0x3001, 0x3002, 0x3003, 0x3004, 0x3005, 0x3006, 0x3007, 0x3008}) + "\n" +
         WordRecord(0x30, {0x3009, 0x300A}) + "\n" + WordRecord(0x400E, {0x3F72}) + "\n" +
         WordRecord(0x4200, {0x0012, 0x0034}) + "\n" + kEndRecord + "\n";
}

// Puts on the board exactly the 13 words SampleFile holds, so that a Verify of that file finds
// every word equal. Every other word keeps what the board model starts with, which the "never
// written" case below reads as 0x3FFF.
void ProgramSample(sim::ZbkBoard& board) {
  // Writes 0x3001 through 0x300A at words 0x10 through 0x19, the same values as the file's two
  // program records.
  for (uint16_t i = 0; i < 10; ++i) board.SetPicWord(0x10 + i, static_cast<uint16_t>(0x3001 + i));
  board.SetPicWord(0x2007, 0x3F72);
  board.SetPicWord(0x2100, 0x0012);
  board.SetPicWord(0x2101, 0x0034);
}

// Picks the read requests out of everything sent: a report whose second byte is 'r' carries its
// word address little-endian in bytes 2 and 3. For example, bytes 0x10 and 0x00 give 0x0010. The
// size check keeps reports too short to hold an address out.
std::vector<uint16_t> ReadAddresses(const TestKit& kit) {
  std::vector<uint16_t> addresses;
  for (const auto& r : kit.Sent()) {
    if (r.size() > 3 && r[1] == 'r') addresses.push_back(static_cast<uint16_t>(r[2] | r[3] << 8));
  }
  return addresses;
}

// Matches whole log lines only, so a substring of a longer line does not count.
bool LogHas(const TestKit& kit, const std::string& line) {
  const auto log = kit.Log();
  return std::find(log.begin(), log.end(), line) != log.end();
}

// Each test gets a board that is already found and started, and a temporary folder for its files.
// Verify and Save queue the file dialog's answer before sending the system command, because the
// command opens the dialog and takes the queued answer.
class VerifySave : public ::testing::Test {
 protected:
  VerifySave() {
    kit.AddBoard();
    kit.Start();
  }
  void Verify(const fs::path& file) {
    kit.host.QueueFileAnswer(file.string());
    kit.Window().SysCommand(IDM_VERIFY_PIC);
  }
  void Save(const fs::path& file) {
    kit.host.QueueFileAnswer(file.string());
    kit.Window().SysCommand(IDM_SAVE_PIC);
  }

  TestKit kit;
  TempDir dir;
};

TEST_F(VerifySave, AnEqualChipReadsTheFilesWordsOnceAfterTheReset) {
  ProgramSample(kit.BoardModel());
  kit.bus.ClearTrace();
  Verify(dir.Write("sample.hex", SampleFile()));

  // An empty CommandOutcome is the success the command reports when every compared word is equal.
  EXPECT_EQ(kit.Dialog().m_outcome, CommandOutcome{});
  // The first read since start-up: three dummy reads, the prompt, then the file's words, then
  // the device ID and configuration word.
  EXPECT_EQ(ReadAddresses(kit),
            (std::vector<uint16_t>{0, 0, 0, 0x10, 0x14, 0x18, 0x2007, 0x2100, 0x2004}));
  // Each read returns four words, so the next address is the one after the last read's words:
  // 0x2004 + 4 = 0x2008.
  EXPECT_EQ(kit.Dialog().m_wPicNextAddr, 0x2008);
  EXPECT_TRUE(LogHas(kit, "Verify PIC: PIC16F877 revision 6, device ID 0x09A6"));
  EXPECT_TRUE(LogHas(kit, "Verify PIC: program memory: all 10 words equal"));
  EXPECT_TRUE(LogHas(kit, "Verify PIC: configuration: all 1 words equal"));
  EXPECT_TRUE(LogHas(kit, "Verify PIC: EEPROM: all 2 words equal"));
  // 13 = 10 program words + 1 configuration word + 2 EEPROM words. The per-area lines above add up
  // to this total.
  EXPECT_TRUE(LogHas(kit, "Verify PIC: all 13 words equal"));
  const auto texts = kit.BoxTexts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "The PIC holds sample.hex: all 13 words equal.");
  EXPECT_EQ(kit.Boxes().back().caption, "Verify PIC");
  EXPECT_EQ(kit.Dialog().m_bPicNeedsReset, 0);
}

// One program word and one EEPROM word are damaged. Each appears in the log with its address, the
// file's word and the chip's word, and the first also appears in the box.
TEST_F(VerifySave, ADamagedWordIsFoundWithItsAddress) {
  ProgramSample(kit.BoardModel());
  kit.BoardModel().SetPicWord(0x15, 0x1234);
  kit.BoardModel().SetPicWord(0x2101, 0x0035);
  Verify(dir.Write("sample.hex", SampleFile()));

  EXPECT_EQ(kit.Dialog().m_outcome, (CommandOutcome{Outcome::kFailed, std::string(kPicDiffers)}));
  EXPECT_TRUE(LogHas(kit, "Verify PIC: 2 of 13 words differ"));
  EXPECT_TRUE(LogHas(kit, "0015: expected 3006, read 1234"));
  EXPECT_TRUE(LogHas(kit, "2101: expected 0034, read 0035"));
  EXPECT_NE(kit.BoxTexts().back().find("0015: expected 3006, read 1234"), std::string::npos)
      << kit.BoxTexts().back();
}

TEST_F(VerifySave, ARefusedFileSendsNothing) {
  kit.bus.ClearTrace();
  Verify(dir.Write("bad.hex", ":0400000001020304F0\n" + kEndRecord + "\n"));
  EXPECT_EQ(kit.Dialog().m_outcome.kind, Outcome::kRefused);
  EXPECT_TRUE(kit.Sent().empty());
  EXPECT_NE(kit.BoxTexts().back().find("bad.hex: 1: "), std::string::npos);
}

// After four replies the link closes: three go to the dummy reads and one to the first of the six
// reads the file needs (0x10, 0x14, 0x18, 0x2007, 0x2100, 0x2004).
TEST_F(VerifySave, ALinkThatClosesIsNeverAVerdict) {
  ProgramSample(kit.BoardModel());
  kit.bus.DropReplyAfter(kit.board, 4);
  Verify(dir.Write("sample.hex", SampleFile()));
  EXPECT_EQ(kit.Dialog().m_outcome.kind, Outcome::kLinkFailed);
  EXPECT_TRUE(LogHas(kit, "Verify PIC: the link to the board closed after 1 of 6 reads"));
  // A comparison cut short must not be reported as equal, even for the words that were compared
  // before the link closed.
  for (const auto& line : kit.Log()) EXPECT_EQ(line.find("equal"), std::string::npos) << line;
}

// No file answer is queued, so both file dialogs come back cancelled. Verify's open dialog is not
// counted as a save dialog, so the single save dialog shown is Save's.
TEST_F(VerifySave, ACancelledDialogSendsNothing) {
  kit.bus.ClearTrace();
  kit.Window().SysCommand(IDM_VERIFY_PIC);
  EXPECT_EQ(kit.Dialog().m_outcome.kind, Outcome::kCancelled);
  kit.Window().SysCommand(IDM_SAVE_PIC);
  EXPECT_EQ(kit.Dialog().m_outcome.kind, Outcome::kCancelled);
  EXPECT_EQ(kit.host.SaveDialogsShown(), 1);
  EXPECT_TRUE(kit.Sent().empty());
}

TEST_F(VerifySave, SaveReadsEveryAreaAndWritesWhatTheChipHolds) {
  ProgramSample(kit.BoardModel());
  // Words that are set only by this line still count: the last program word is saved and read back
  // even though no other test file reaches it.
  kit.BoardModel().SetPicWord(0x1FFF, 0x0000);  // the last program word, not erased
  kit.bus.ClearTrace();
  const fs::path file = dir.path() / "chip.hex";
  Save(file);
  ASSERT_EQ(kit.Dialog().m_outcome, CommandOutcome{});

  const auto reads = ReadAddresses(kit);
  // 2048 reads × 4 words = 0x2000 program words, 2 reads cover 0x2000-0x2007 and 64 reads cover
  // 0x2100-0x21FF. With the three dummy reads this gives 2117 reads and 8192 + 8 + 256 = 8456
  // words.
  ASSERT_EQ(reads.size(), 3u + 2048 + 2 + 64);  // the dummy reads, then every area
  EXPECT_EQ(reads[3], 0x0000);
  // 0x21FC = 0x2100 + 63 × 4, the last EEPROM read.
  EXPECT_EQ(reads.back(), 0x21FC);
  // 14 = the ten sample words, 0x1FFF, the configuration word and the two EEPROM words, the same
  // words as the expected map below.
  EXPECT_TRUE(LogHas(kit, "Save PIC: 8456 words read, 14 not erased, written to chip.hex"));

  pic::HexFileReader reader;
  ASSERT_TRUE(reader.Open(file).ok());
  pic::WordMap back;
  uint32_t address = 0;
  std::span<const uint16_t> words;
  // NextRecord returns the word count of the next data record and sets its word address and words,
  // and returns 0 when none are left, which ends the loop.
  while (const uint32_t n = reader.NextRecord(address, words)) {
    for (uint32_t i = 0; i < n; ++i) back[address + i] = words[i];
  }
  pic::WordMap expected = {{0x1FFF, 0x0000}, {0x2007, 0x3F72}, {0x2100, 0x0012}, {0x2101, 0x0034}};
  for (uint16_t i = 0; i < 10; ++i) expected[0x10 + i] = static_cast<uint16_t>(0x3001 + i);
  EXPECT_EQ(back, expected);

  // What it wrote, Verify finds equal.
  Verify(file);
  // The file Save wrote must verify equal against the same chip it was read from.
  EXPECT_EQ(kit.Dialog().m_outcome, CommandOutcome{});
}

// The likely cause of an area's differences, when all its differing words share one.
TEST_F(VerifySave, DifferencesAreCountedPerAreaWithTheirLikelyCause) {
  // Each case damages a fresh board in its own way, then names the area line Verify must log and
  // the cause line expected right after it.
  struct Case {
    const char* name;
    void (*damage)(sim::ZbkBoard&);
    const char* programLine;
    const char* cause;  // the line after it; nullptr: none
  };
  const Case cases[] = {
      {"never written", [](sim::ZbkBoard&) {}, "Verify PIC: program memory: 10 of 10 words differ",
       "  likely cause: all differing words read 0x3FFF: not written"},
      {"written over",
       [](sim::ZbkBoard& b) {
         ProgramSample(b);
         // 0x3001 & 0x2FF0 = 0x2000 clears bits 12 and 0 of the expected word without setting any,
         // the pattern of a write over a word that was not erased.
         b.SetPicWord(0x10, 0x3001 & 0x2FF0);
         // 0x3002 becomes 0x0002, which again only clears bits. Both differing words therefore
         // share the one cause.
         b.SetPicWord(0x11, 0x0002);
       },
       "Verify PIC: program memory: 2 of 10 words differ",
       "  likely cause: only bits cleared: written over without an erase"},
      {"zeros",
       [](sim::ZbkBoard& b) {
         ProgramSample(b);
         // A single word reading 0x0000 is enough for the zeros cause, since all the differing
         // words read it.
         b.SetPicWord(0x12, 0);
       },
       "Verify PIC: program memory: 1 of 10 words differ",
       "  likely cause: all read 0x0000: the chip is protected or did not answer"},
      {"no one cause",
       [](sim::ZbkBoard& b) {
         ProgramSample(b);
         b.SetPicWord(0x12, 0);
         // One word reads 0 and another reads 0x3FFF, so the differing words share no cause and no
         // cause line may follow.
         b.SetPicWord(0x13, 0x3FFF);
       },
       "Verify PIC: program memory: 2 of 10 words differ", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a newly found board of its own, so one case's damage and reset state
    // cannot carry into the next. The fixture's kit is not used here.
    TestKit fresh;
    fresh.AddBoard();
    fresh.Start();
    c.damage(fresh.BoardModel());
    fresh.host.QueueFileAnswer(dir.Write("sample.hex", SampleFile()).string());
    fresh.Window().SysCommand(IDM_VERIFY_PIC);
    EXPECT_EQ(fresh.Dialog().m_outcome.kind, Outcome::kFailed);
    const auto log = fresh.Log();
    const auto at = std::find(log.begin(), log.end(), c.programLine);
    ASSERT_NE(at, log.end()) << ::testing::PrintToString(log);
    // The line after the area line must exist, whether it is checked to be the cause or checked
    // not to be one.
    ASSERT_NE(at + 1, log.end());
    if (c.cause) {
      EXPECT_EQ(*(at + 1), c.cause);
    } else {
      EXPECT_EQ((at + 1)->find("likely cause"), std::string::npos) << *(at + 1);
    }
  }
}

TEST_F(VerifySave, AProtectedChipIsNamedAndNotComparedNorSaved) {
  ProgramSample(kit.BoardModel());
  kit.BoardModel().SetPic(sim::SimPic::kProtected);
  Verify(dir.Write("sample.hex", SampleFile()));
  // Code protection makes the verdict a failure even though the program words are never compared.
  EXPECT_EQ(kit.Dialog().m_outcome,
            (CommandOutcome{Outcome::kFailed, std::string(kChipProtected)}));
  EXPECT_TRUE(LogHas(kit,
                     "Verify PIC: PIC16F877 is code-protected: its program memory "
                     "0x0000-0x1FFF cannot be compared."));
  EXPECT_TRUE(LogHas(kit, "Verify PIC: program memory: 10 words protected, none compared"));
  // The configuration word the file gives is not the chip's: that much is still compared.
  EXPECT_TRUE(LogHas(kit, "Verify PIC: configuration: 1 of 1 words differ"));
  EXPECT_NE(kit.BoxTexts().back().find("cannot be compared"), std::string::npos);

  // The file already holds other text, so the check after Save shows that a refused save leaves it
  // untouched.
  const fs::path file = dir.Write("chip.hex", "the old file\n");
  Save(file);
  EXPECT_EQ(kit.Dialog().m_outcome,
            (CommandOutcome{Outcome::kFailed, std::string(kChipProtected)}));
  EXPECT_TRUE(LogHas(kit,
                     "Save PIC: the PIC16F877 is code-protected (0x0000-0x1FFF reads as "
                     "0x0000): nothing was written"));
  EXPECT_EQ(pictest::ReadText(file), "the old file\n");
}

TEST_F(VerifySave, AnEepromProtectedByCpdIsLeftOutOfTheFile) {
  ProgramSample(kit.BoardModel());
  // 0x3E72 differs from the sample's 0x3F72 only in bit 8 (0x0100).
  kit.BoardModel().SetPicWord(0x2007, 0x3E72);  // CPD on
  const fs::path file = dir.path() / "chip.hex";
  Save(file);
  // Save still writes the file, without the EEPROM, but reports a failure because part of the chip
  // could not be read.
  EXPECT_EQ(kit.Dialog().m_outcome.kind, Outcome::kFailed);
  EXPECT_TRUE(
      LogHas(kit, "Save PIC: the PIC16F877's EEPROM is protected (CPD): it reads as 0x0000"));
  EXPECT_TRUE(LogHas(kit, "Save PIC: the EEPROM was left out of chip.hex"));
  pic::HexFileReader reader;
  ASSERT_TRUE(reader.Open(file).ok());
  EXPECT_EQ(reader.WordAt(0x10), 0x3001);
  EXPECT_EQ(reader.WordAt(0x2007), 0x3E72);
  // Every record lies below word 0x2100, so no EEPROM word reached the file.
  for (const auto& r : reader.records()) EXPECT_LT(r.wordAddress, 0x2100u);

  Verify(dir.Write("sample.hex", SampleFile()));
  // Verify likewise skips the two EEPROM words of the file and compares none of them.
  EXPECT_TRUE(LogHas(kit, "Verify PIC: EEPROM: 2 words protected, none compared"));
}

TEST_F(VerifySave, WordsBeyondASmallPartsMemoryAreNamed) {
  // A PIC16F873A (4K words) answers; the file has a word at 0x1800.
  kit.host.SetWhileBoxOpen([&](const headless::ShownBox& box) {
    // The scripted replies are queued only once the reset prompt is open, so they answer the reads
    // that follow it and not the dummy reads before it.
    if (box.caption != "Reading PIC") return;
    kit.bus.ScriptReply(kit.board, {0, 0x05, 0x28, 0xFF, 0x3F, 0xFF, 0x3F, 0xFF, 0x3F});
    kit.bus.ScriptReply(kit.board, {0, 0xFF, 0x3F, 0xFF, 0x3F, 0x41, 0x0E, 0x72, 0x3F});
  });
  // Byte address 0x3000 is word 0x1800. The read list shows that this word is still read, and the
  // log names it as lying outside the smaller part's memory while the outcome stays a success.
  Verify(dir.Write("big.hex", WordRecord(0x3000, {0x2805}) + "\n" + kEndRecord + "\n"));
  EXPECT_EQ(ReadAddresses(kit), (std::vector<uint16_t>{0, 0, 0, 0x1800, 0x2004}));
  EXPECT_TRUE(LogHas(kit, "Verify PIC: PIC16F873A revision 1, device ID 0x0E41"));
  EXPECT_TRUE(LogHas(kit, "Verify PIC: 1 words of the file lie outside the PIC16F873A's memory"))
      << ::testing::PrintToString(kit.Log());
  EXPECT_EQ(kit.Dialog().m_outcome, CommandOutcome{});
}

TEST_F(VerifySave, NoChipSavesNothing) {
  kit.BoardModel().SetPic(sim::SimPic::kNone);
  const fs::path file = dir.Write("chip.hex", "the old file\n");
  // With no chip answering, Save leaves the existing file's text as it was.
  Save(file);
  EXPECT_EQ(kit.Dialog().m_outcome,
            (CommandOutcome{Outcome::kFailed, std::string(kNoChipAnswered)}));
  EXPECT_EQ(pictest::ReadText(file), "the old file\n");
  EXPECT_TRUE(LogHas(kit, "Save PIC: no PIC answered; nothing was written"));
}

// A board that reads the bits the PIC does not keep as 1s (0xFFFF for an erased program word):
// erased words are still told by the bits the PIC keeps, and left out of the file.
TEST_F(VerifySave, ErasedWordsAreToldByTheBitsThePicKeeps) {
  ProgramSample(kit.BoardModel());
  // Saves under `name` and reads the file back. Each word is masked with the bits the PIC keeps at
  // its address, so a word saved with 1s in the bits the chip does not keep compares equal to the
  // masked one.
  const auto saved = [this](const char* name) {
    Save(dir.path() / name);
    EXPECT_EQ(kit.Dialog().m_outcome, CommandOutcome{});
    pic::HexFileReader reader;
    EXPECT_TRUE(reader.Open(dir.path() / name).ok());
    pic::WordMap back;
    uint32_t address = 0;
    std::span<const uint16_t> words;
    while (const uint32_t n = reader.NextRecord(address, words)) {
      for (uint32_t i = 0; i < n; ++i) {
        back[address + i] = static_cast<uint16_t>(words[i] & pic::KeptBits(address + i));
      }
    }
    return back;
  };
  const pic::WordMap masked = saved("masked.hex");
  // From here on, the board reads 1s in the bits the PIC does not keep.
  kit.BoardModel().SetUnmaskedReads(true);
  const pic::WordMap unmasked = saved("unmasked.hex");
  // 13 = 10 program words + 1 configuration word + 2 EEPROM words. 0x1FFF is not set in this test,
  // unlike the count of 14 above.
  EXPECT_EQ(unmasked.size(), 13u);
  EXPECT_EQ(unmasked, masked);
  EXPECT_TRUE(LogHas(kit, "Save PIC: 8456 words read, 13 not erased, written to unmasked.hex"));
}

TEST_F(VerifySave, ASaveThatCannotFinishLeavesTheOldFileAndNoOther) {
  const fs::path file = dir.Write("chip.hex", "the old file\n");
  // After 500 replies the link closes. Three of them go to the dummy reads, which leaves 497 of
  // the 2048 + 2 + 64 = 2114 area reads.
  kit.bus.DropReplyAfter(kit.board, 500);
  Save(file);
  EXPECT_EQ(kit.Dialog().m_outcome.kind, Outcome::kLinkFailed);
  EXPECT_TRUE(LogHas(kit,
                     "Save PIC: the link to the board closed after 497 of 2114 reads; nothing "
                     "was written"));
  EXPECT_EQ(pictest::ReadText(file), "the old file\n");
  // The folder may hold only chip.hex afterwards: no partial or temporary file is left behind.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir.path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST_F(VerifySave, ASaveToAMissingFolderSaysWhyAndFails) {
  // The save fails because the folder does not exist. The box names the file and gives the reason
  // after the colon.
  Save(dir.path() / "missing" / "chip.hex");
  EXPECT_EQ(kit.Dialog().m_outcome, (CommandOutcome{Outcome::kFailed, std::string(kSaveFailed)}));
  EXPECT_NE(kit.BoxTexts().back().find("Could not write chip.hex: "), std::string::npos)
      << kit.BoxTexts().back();
}

}  // namespace
