/*
 * Exercises the simulated board through its two report interfaces: a test builds a full-length
 * output report, hands it to `Receive` with a time in microseconds, then takes at most one queued
 * reply. The helpers add the framing and decode little-endian words and byte ranges, so each test
 * only states the command bytes and the fields it expects. Timed tests rely on the board
 * scheduling a cut from the time of its last data report, and on status requests made at later
 * times. Problems with a report are logged in `Violations()` rather than thrown, and each test
 * builds its own board.
 */
#include "sim/zbk_board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using sim::ZbkBoard;
using Bytes = std::vector<std::uint8_t>;

// A full-length output report: report id 0, then `payload` from byte 1, the rest 0.
Bytes Report(const ZbkBoard& board, const Bytes& payload) {
  // The report is sized by the board and zero-filled, and `copy_n` stops at length - 1, so an
  // over-long payload is cut short rather than overrunning. For example, a 66-byte payload on a
  // 65-byte report keeps only its first 64 bytes.
  Bytes report(board.OutputReportLength(), 0);
  std::copy_n(payload.begin(), std::min(payload.size(), report.size() - 1), report.begin() + 1);
  return report;
}

// `nowUs` is the board time at which the report arrives; the default of 0 suits tests that ignore
// timing.
void Send(ZbkBoard& board, const Bytes& payload, std::int64_t nowUs = 0) {
  board.Receive(Report(board, payload), nowUs);
}

// Exactly one reply must follow. A missing reply becomes an empty vector, which `Slice` maps to an
// empty result instead of an out-of-range read.
Bytes Exchange(ZbkBoard& board, const Bytes& payload, std::int64_t nowUs = 0) {
  Send(board, payload, nowUs);
  std::optional<Bytes> reply = board.TakeReply();
  // `payload[0]` is the command letter, printed so a failure names the command.
  EXPECT_TRUE(reply.has_value()) << "no reply to '" << static_cast<char>(payload[0]) << "'";
  EXPECT_FALSE(board.HasReply());
  return reply.value_or(Bytes{});
}

// Reply bytes first..last (inclusive).
Bytes Slice(const Bytes& reply, std::size_t first, std::size_t last) {
  // A reply too short for the range yields an empty vector, so the comparison fails instead of
  // reading past the end. `Slice(r, 1, 6)` gives 6 bytes.
  if (reply.size() <= last) return {};
  return Bytes(reply.begin() + first, reply.begin() + last + 1);
}

// Little endian: bytes 0x34, 0x12 at `index` and `index + 1` give 0x1234. `at()` throws if the
// reply is shorter.
std::uint16_t Word(const Bytes& reply, std::size_t index) {
  return static_cast<std::uint16_t>(reply.at(index) | (reply.at(index + 1) << 8));
}

// A substring match, so tests can check the key phrase of a violation without its full wording.
bool AnyViolationContains(const ZbkBoard& board, const std::string& text) {
  return std::any_of(board.Violations().begin(), board.Violations().end(),
                     [&](const std::string& v) { return v.find(text) != std::string::npos; });
}

TEST(ZbkBoardTest, StatusReportsIdleStateAndRecentCommands) {
  ZbkBoard board("ZBK 2.1");
  Bytes reply = Exchange(board, {'s'});
  // The reply takes the board's default input report length; the version test changes it.
  ASSERT_EQ(reply.size(), 65u);
  EXPECT_EQ(Slice(reply, 0, 8), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0}));

  // Neither 'o' nor 'T' queues a reply, which is why `Send` is used here rather than `Exchange`.
  Send(board, {'o', 1});
  Send(board, {'T', 0xFF});
  Send(board, {'Z'});  // unknown: one violation
  reply = Exchange(board, {'s'});
  // busy 0, motor on, no cut, previous letter 'Z', one violation.
  EXPECT_EQ(Slice(reply, 1, 5), (Bytes{0, 1, 0, 'Z', 1}));
}

TEST(ZbkBoardTest, VersionTextIsZeroTerminatedAndCutToFit) {
  struct Case {
    std::string version;
    std::size_t inputLength;
    std::string expected;
  };
  // With an input length of 9, byte 0 is the id and bytes 1..8 hold 7 characters plus the
  // terminator, so "ZBK V1.0 long" comes back as "ZBK V1.".
  for (const Case& c : {Case{"ZBK 2.1", 65, "ZBK 2.1"}, Case{"BRAXO 1.2", 65, "BRAXO 1.2"},
                        Case{"ZBK V1.0 long", 9, "ZBK V1."}}) {
    // The arguments after the version are the output and input report lengths.
    ZbkBoard board(c.version, 65, c.inputLength);
    const Bytes reply = Exchange(board, {'v'});
    ASSERT_EQ(reply.size(), c.inputLength) << c.version;
    EXPECT_EQ(reply[0], 0);
    // The string stops at the first zero byte, so this also checks that the terminator sits right
    // after the expected text.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&reply[1])), c.expected);
  }
}

TEST(ZbkBoardTest, FactoryParametersFollowTheFirmware) {
  struct Case {
    std::string version;
    Bytes block0;  // bytes 1..6 of 'I' 0
  };
  for (const Case& c :
       {Case{"ZBK 2.1", {0, 1, 5, 0, 0, 0}}, Case{"ZBK 3.0", {0, 1, 5, 0, 0, 0}},
        Case{"ZBK V1.0", {0, 0, 5, 0, 0, 0}}, Case{"BRAXO 1.2", {0, 0, 25, 7, 1, 0}}}) {
    ZbkBoard board(c.version);
    // Only block 0 depends on the version; blocks 1 and 2 read the same for all four boards.
    EXPECT_EQ(Slice(Exchange(board, {'I', 0}), 1, 6), c.block0) << c.version;
    EXPECT_EQ(Slice(Exchange(board, {'I', 1}), 1, 8), (Bytes{1, 3, 5, 7, 0, 2, 4, 6}));
    EXPECT_EQ(Slice(Exchange(board, {'I', 2}), 1, 2), (Bytes{1, 1}));
  }
}

TEST(ZbkBoardTest, WrittenBlocksReadBackInTheReadLayout) {
  ZbkBoard board("ZBK 2.1");
  // Timing write: dir delay 14 us, step 50 us, BRAXO on, timer 50 kHz, step mode 3.
  Bytes reply = Exchange(board, {'a', 0, 7, 25, 1, 2, 3, 0, 0, 0});
  // The reply echoes the letter and the block. In the read that follows, the written fields come
  // back reordered: the dir delay written as byte 3 of the payload (value 7) reads back at byte 4.
  EXPECT_EQ(Slice(reply, 1, 2), (Bytes{'a', 0}));
  // Read: timer, ProtocolV2 (kept), step, dir, BRAXO, step mode.
  EXPECT_EQ(Slice(Exchange(board, {'I', 0}), 1, 8), (Bytes{2, 1, 25, 7, 1, 3, 0, 0}));

  // Block 1 has no reordering: the 8 bytes written come back in the same order.
  Exchange(board, {'a', 1, 7, 6, 5, 4, 3, 2, 1, 0});
  EXPECT_EQ(Slice(Exchange(board, {'I', 1}), 1, 8), (Bytes{7, 6, 5, 4, 3, 2, 1, 0}));

  // Bytes 5 on of a motor-on write are leftovers and change nothing.
  Exchange(board, {'a', 2, 0, 0, 9, 9, 9, 9, 9, 9});
  EXPECT_EQ(Slice(Exchange(board, {'I', 2}), 1, 8), (Bytes{0, 0, 0, 0, 0, 0, 0, 0}));
  // The block 2 write left the pins from block 1 untouched.
  EXPECT_EQ(board.Parameters().pins, (std::array<std::uint8_t, 8>{7, 6, 5, 4, 3, 2, 1, 0}));
  // `LastBlockWrite` keeps the raw bytes, leftovers included, even though the stored values ignore
  // them.
  EXPECT_EQ(board.LastBlockWrite(2), (std::array<std::uint8_t, 8>{0, 0, 9, 9, 9, 9, 9, 9}));
  // A well-formed write, including its leftover bytes, logs no violation.
  EXPECT_TRUE(board.Violations().empty());
}

TEST(ZbkBoardTest, UnknownBlocksAndShortWritesAreRecordedButAnswered) {
  ZbkBoard board("ZBK 2.1");
  const sim::StoredParameters before = board.Parameters();
  // A read of an unknown block is still answered, with 8 zero bytes.
  EXPECT_EQ(Slice(Exchange(board, {'I', 3}), 1, 8), Bytes(8, 0));
  Exchange(board, {'a', 5, 1, 1, 1, 1, 1, 1, 1, 1});
  EXPECT_EQ(board.Violations().size(), 2u);
  EXPECT_TRUE(AnyViolationContains(board, "'I' of unknown block 3"));
  EXPECT_TRUE(AnyViolationContains(board, "'a' of unknown block 5"));

  // With an output length of 8, `Report` keeps only 7 payload bytes, exactly the 7 given here, so
  // the board sees a timing write that is too short.
  ZbkBoard narrow("ZBK 2.1", 8, 65);  // a timing write needs 11 bytes
  Exchange(narrow, {'a', 0, 7, 25, 1, 2, 3});
  EXPECT_TRUE(AnyViolationContains(narrow, "command needs more bytes than the report carries"));
  // The refused write leaves the parameters at the defaults read from the other fresh board.
  EXPECT_EQ(narrow.Parameters(), before);
}

TEST(ZbkBoardTest, MotorPowerAndBufferTestHaveNoReply) {
  ZbkBoard board("ZBK 2.1");
  Send(board, {'o', 1});
  EXPECT_TRUE(board.MotorOn());
  Send(board, {'T', 0x2C});
  EXPECT_EQ(board.LastBufferTest(), 0x2C);
  Send(board, {'o', 0});
  EXPECT_FALSE(board.MotorOn());
  EXPECT_FALSE(board.HasReply());
  // Only 'T' adds to the count, so the two 'o' reports leave it at 1.
  EXPECT_EQ(board.BufferTests(), 1);
}

// Step data report of identical pairs, as the host sends them.
Bytes StepData(const ZbkBoard& board, std::uint8_t period, std::uint8_t pattern) {
  // Fills every payload byte with period/pattern pairs: at 65 bytes that is 64 bytes, or 32 steps
  // a report.
  Bytes payload(board.OutputReportLength() - 1);
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = (i % 2 == 0) ? period : pattern;
  return payload;
}

TEST(ZbkBoardTest, CutStartsAtItsLastDataReportAndBusyCountReachesZeroAtItsEnd) {
  ZbkBoard board("ZBK V1.0");  // timer 10 kHz: 100 us a tick
  // 96 steps at 32 pairs a report need 3 data reports.
  Send(board, {'c', 96}, 0);
  Send(board, StepData(board, 20, 0xFF), 1000);
  Send(board, StepData(board, 20, 0xFF), 2000);
  EXPECT_EQ(board.CutsRun(), 0);
  // After two of the three reports, one is still pending and nothing has run.
  EXPECT_EQ(board.PendingDataReports(), 1u);
  Send(board, StepData(board, 20, 0xFF), 3000);
  EXPECT_FALSE(board.HasReply());
  ASSERT_EQ(board.CutsRun(), 1);

  const sim::CutRun& cut = *board.LastCut();
  EXPECT_EQ(cut.steps, 96);
  EXPECT_EQ(cut.periodTicks, std::vector<int>(96, 20));
  EXPECT_EQ(cut.patterns, Bytes(96, 0xFF));
  EXPECT_EQ(cut.startUs, 3000);
  // 96 steps × 20 ticks × 100 µs = 192000 µs after the start at 3000.
  EXPECT_EQ(cut.endUs, 3000 + 96 * 20 * 100);

  // The host pauses 2 ms per count: one pause lands on the end of the cut.
  std::int64_t now = 3000;
  // Byte 1 of the status is the busy count. Read at the start of the cut it is 96, one count for
  // every 2000 µs of the 192000 µs left.
  const int count = Exchange(board, {'s'}, now)[1];
  EXPECT_EQ(count, 96);
  // With 1000 µs left, the count rounds up to 1 rather than down to 0.
  EXPECT_EQ(Exchange(board, {'s'}, cut.endUs - 1000)[1], 1);
  now += 2000 * count;
  // Waiting 96 × 2000 µs reaches exactly the end time of 195000 µs, where the count is 0.
  EXPECT_EQ(Exchange(board, {'s'}, now)[1], 0);
  EXPECT_EQ(Exchange(board, {'s'}, now)[3], 1);  // cuts run
}

TEST(ZbkBoardTest, StepDurationFollowsTheStoredTimerChoice) {
  struct Case {
    std::uint8_t timerChoice;
    int tickUs;
  };
  // Choices 0, 1 and 2 give ticks of 100, 50 and 20 µs. Choice 7 is outside those and still gives
  // 100.
  for (const Case& c : {Case{0, 100}, Case{1, 50}, Case{2, 20}, Case{7, 100}}) {
    ZbkBoard board("ZBK V1.0");
    sim::StoredParameters params = board.Parameters();
    params.timerChoice = c.timerChoice;
    board.SetParameters(params);
    Send(board, {'c', 10}, 500);
    Send(board, StepData(board, 3, 0x02), 700);  // 20 bytes fit one report
    // The cut starts at the data report, not at the 'c'. With choice 2: 700 + 10 × 3 × 20 = 1300.
    EXPECT_EQ(board.BusyUntilUs(), 700 + 10 * 3 * c.tickUs) << int{c.timerChoice};
  }
}

TEST(ZbkBoardTest, LongCutClampsTheBusyCount) {
  ZbkBoard board("ZBK V1.0");
  // 255 steps need 8 reports of 32 pairs, which carry 256 pairs, so the last pair is not used.
  Send(board, {'c', 255});
  for (int i = 0; i < 8; ++i) Send(board, StepData(board, 255, 0xFF));
  // Starting at 0: 255 × 255 × 100 = 6502500 µs.
  ASSERT_EQ(board.BusyUntilUs(), 255 * 255 * 100);
  // The unclamped count would be about 3251 counts of 2 ms, but the reported value is capped at
  // 127.
  EXPECT_EQ(Exchange(board, {'s'}, 0)[1], 127);
  // 3000 µs left is 1.5 counts, which rounds up to 2.
  EXPECT_EQ(Exchange(board, {'s'}, board.BusyUntilUs() - 3000)[1], 2);
}

TEST(ZbkBoardTest, DataReportCountFollowsTheReportLength) {
  struct Case {
    int steps;
    std::size_t reports;
  };
  for (const Case& c : {Case{128, 32}, Case{5, 2}, Case{1, 1}, Case{0, 0}}) {
    // 8 data bytes make 4 pairs a report: 128 steps need 32 reports, 5 steps round up to 2, and 0
    // steps need none and run no cut.
    ZbkBoard board("ZBK V1.0", 9, 65);  // 8 data bytes a report
    Send(board, {'c', static_cast<std::uint8_t>(c.steps)});
    EXPECT_EQ(board.PendingDataReports(), c.reports) << c.steps;
    for (std::size_t i = 0; i < c.reports; ++i) Send(board, StepData(board, 1, 0x03));
    EXPECT_EQ(board.CutsRun(), c.steps > 0 ? 1 : 0);
    // The board takes commands again.
    Exchange(board, {'s'});
    EXPECT_TRUE(board.Violations().empty());
  }
}

// The first cut runs from 0 to 10 × 100 = 1000 µs, so a 'c' at 100 arrives while it is still
// running.
TEST(ZbkBoardTest, CutWhileRunningIsRecordedAndRunsAfterward) {
  ZbkBoard board("ZBK V1.0");
  Send(board, {'c', 1});
  Send(board, StepData(board, 10, 0x03));
  const std::int64_t firstEnd = board.BusyUntilUs();
  Send(board, {'c', 1}, 100);
  Send(board, StepData(board, 10, 0x03), 100);
  EXPECT_TRUE(AnyViolationContains(board, "'c' while a cut is still running"));
  // The second cut is queued behind the first: it starts at the first cut's end, not at 100.
  EXPECT_EQ(board.LastCut()->startUs, firstEnd);
}

// The 'q' command as the host lays it out.
Bytes QuickCut(int period, std::uint8_t direction) {
  // Encodes the period as `slots - 1` zero pairs plus a last pair of two equal nibbles, where
  // period = 16 × (slots - 1) + n. For 20: slots is 2 and n is 4, giving {'q', 6, dir, 2, 0, 0,
  // 0x44, 0x44}. Byte 1 counts the bytes after itself.
  const int slots = period / 16 + 1;
  const auto nibbles = static_cast<std::uint8_t>((period % 16) * 0x11);
  Bytes payload = {'q', static_cast<std::uint8_t>(2 * slots + 2), direction,
                   static_cast<std::uint8_t>(slots)};
  payload.resize(payload.size() + 2 * (slots - 1), 0);
  payload.push_back(nibbles);
  payload.push_back(nibbles);
  return payload;
}

TEST(ZbkBoardTest, QuickCutDecodesItsPeriod) {
  for (int period : {5, 16, 20, 480}) {
    // Period 480 needs 31 slots and 66 payload bytes. On the default 65-byte report, `Report`
    // would cut it, as the malformed case below relies on.
    ZbkBoard board("ZBK 2.1", 67, 65);  // P = 480 ends at byte 66
    Send(board, QuickCut(period, 0x0F), 1000);
    ASSERT_EQ(board.CutsRun(), 1) << period;
    const sim::CutRun& cut = *board.LastCut();
    EXPECT_EQ(cut.steps, sim::kQuickCutSteps);
    EXPECT_EQ(cut.periodTicks, std::vector<int>(sim::kQuickCutSteps, period));
    EXPECT_EQ(cut.direction, 0x0F);
    EXPECT_EQ(cut.endUs, 1000 + sim::kQuickCutSteps * period * 100);
    EXPECT_TRUE(board.Violations().empty()) << board.Violations().front();
  }
}

TEST(ZbkBoardTest, MalformedQuickCutRunsNothing) {
  struct Case {
    const char* name;
    Bytes payload;
    const char* violation;
  };
  // Byte count 5 against the 6 that the layout of period 20 carries.
  Bytes badCount = QuickCut(20, 0);
  badCount[1] = 5;
  // Byte 4 is the first byte of the zero filler pair for period 20.
  Bytes badPair = QuickCut(20, 0);
  badPair[4] = 1;
  // Byte 6 is the first nibble byte; 0x45 has two different nibbles.
  Bytes badNibbles = QuickCut(20, 0);
  badNibbles[6] = 0x45;
  const Case cases[] = {
      {"count", badCount, "byte count"},
      {"zero pair", badPair, "zero pair"},
      {"nibbles", badNibbles, "n * 0x11"},
      {"no slots", {'q', 2, 0, 0, 0, 0}, "slot count 0"},
      {"too long for 65 bytes", QuickCut(480, 0),
       "command needs more bytes than the report carries"},
  };
  for (const Case& c : cases) {
    ZbkBoard board("ZBK 3.0");
    Send(board, c.payload);
    EXPECT_EQ(board.CutsRun(), 0) << c.name;
    EXPECT_TRUE(AnyViolationContains(board, c.violation)) << c.name;
  }
}

// Header and data report of one record; the reply to the data report.
Bytes Program(ZbkBoard& board, std::uint16_t address, const std::vector<std::uint16_t>& words,
              std::uint8_t revisionFlag = 0) {
  // The header count includes the address word. The header gets no reply; the reply comes to the
  // data report that follows.
  Send(board, {'R', static_cast<std::uint8_t>(words.size() + 1), revisionFlag});
  EXPECT_FALSE(board.HasReply());
  // The data report is the address, low byte first, followed by each word, low byte first.
  Bytes data = {static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8)};
  for (std::uint16_t w : words) {
    data.push_back(static_cast<std::uint8_t>(w));
    data.push_back(static_cast<std::uint8_t>(w >> 8));
  }
  return Exchange(board, data);
}

std::vector<std::uint16_t> ReadWords(ZbkBoard& board, std::uint16_t address) {
  const Bytes reply = Exchange(
      board, {'r', static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8)});
  // An 'r' reply carries four consecutive words at bytes 1, 3, 5 and 7.
  return {Word(reply, 1), Word(reply, 3), Word(reply, 5), Word(reply, 7)};
}

TEST(ZbkBoardTest, ErasedPicReadsItsErasedValues) {
  ZbkBoard board("ZBK 2.1");
  EXPECT_EQ(ReadWords(board, 0x0000), (std::vector<std::uint16_t>(4, 0x3FFF)));
  // The device ID at 0x2006 (a PIC16F877, revision 6); from 0x2008 on: no memory.
  EXPECT_EQ(ReadWords(board, 0x2006), (std::vector<std::uint16_t>{0x09A6, 0x3FFF, 0x3FFF, 0x3FFF}));
  // The read runs from 0x20FE into 0x2100, where the third and fourth words switch to the erased
  // data EEPROM value of 0x00FF.
  EXPECT_EQ(ReadWords(board, 0x20FE), (std::vector<std::uint16_t>{0x3FFF, 0x3FFF, 0x00FF, 0x00FF}));
  EXPECT_EQ(ReadWords(board, 0xFFFE), (std::vector<std::uint16_t>(4, 0x3FFF)));
}

TEST(ZbkBoardTest, ProgrammedRecordReadsBackMaskedTo14Bits) {
  ZbkBoard board("ZBK 2.1");
  const Bytes reply = Program(board, 0x0010, {0x1234, 0xFFFF, 0x0000});
  // The reply to a record gives its status, its address and its word count.
  EXPECT_EQ(Word(reply, 1), sim::kProgramAccepted);
  EXPECT_EQ(Word(reply, 3), 0x0010);
  EXPECT_EQ(Word(reply, 5), 3);
  // 0xFFFF is masked to 0x3FFF; the fourth word at 0x0013 was not written and keeps its erased
  // value.
  EXPECT_EQ(ReadWords(board, 0x0010), (std::vector<std::uint16_t>{0x1234, 0x3FFF, 0x0000, 0x3FFF}));

  // A header with count 0 ends the run: the board expects no data report after it.
  Send(board, {'R', 0, 0});  // ends the run: no reply, no data report expected
  EXPECT_FALSE(board.HasReply());
  EXPECT_EQ(board.ProgrammingRunsEnded(), 1);
  EXPECT_EQ(board.PendingDataReports(), 0u);
  EXPECT_TRUE(board.Violations().empty());
}

TEST(ZbkBoardTest, RecordsOutsideTheMemoryAreasAreRefusedWhole) {
  struct Case {
    std::uint16_t address;
    int words;
    std::uint16_t status;
  };
  // 0x1FFC + 8 words reaches 0x2003 and is accepted. 0x2006 + 4 words reaches 0x2009, and 0x21FC +
  // 8 words runs past 0x21FF, so both are refused.
  const Case cases[] = {
      {0x0000, 8, sim::kProgramAccepted},      {0x1FFC, 8, sim::kProgramAccepted},
      {0x2100, 8, sim::kProgramAccepted},      {0x2006, 4, sim::kProgramOutsideMemory},
      {0x21FC, 8, sim::kProgramOutsideMemory}, {0x3000, 1, sim::kProgramOutsideMemory},
  };
  for (const Case& c : cases) {
    ZbkBoard board("ZBK 2.1");
    const std::vector<std::uint16_t> words(c.words, 0x0123);
    EXPECT_EQ(Word(Program(board, c.address, words), 1), c.status) << std::hex << c.address;
    const bool eeprom = c.address >= 0x2100 && c.address < 0x2200;
    const std::uint16_t expected = c.status == sim::kProgramAccepted ? 0x0123
                                   : eeprom                          ? 0x00FF
                                                                     : 0x3FFF;
    // A refused record writes nothing, so even its first address keeps the erased value for its
    // area.
    EXPECT_EQ(board.PicWord(c.address), expected) << std::hex << c.address;
  }
}

TEST(ZbkBoardTest, RecordForTheOtherRevisionIsRefused) {
  ZbkBoard board("ZBK 2.1");
  // A fresh board takes only flag 0, so a record with flag 1 is refused and leaves the word
  // erased.
  EXPECT_EQ(Word(Program(board, 0x0000, {0x0001}, 1), 1), sim::kProgramWrongRevision);
  EXPECT_EQ(board.PicWord(0x0000), 0x3FFF);

  // Switching to revision A flips which flag is accepted.
  board.SetPicRevisionA(true);
  EXPECT_EQ(Word(Program(board, 0x0000, {0x0001}, 0), 1), sim::kProgramWrongRevision);
  EXPECT_EQ(Word(Program(board, 0x0000, {0x0001}, 1), 1), sim::kProgramAccepted);
  EXPECT_EQ(board.PicWord(0x0000), 0x0001);
  EXPECT_TRUE(board.Violations().empty());
}

TEST(ZbkBoardTest, EachPicAnswersItsDeviceIdAndTakesItsOwnRevisionFlag) {
  struct Case {
    sim::SimPic pic;
    std::uint16_t deviceId;  // what 'r' reads at 0x2006
    std::uint8_t takesFlag;  // the header revision flag it accepts
    std::uint16_t refused;   // the status of a record with the other flag
  };
  const Case cases[] = {
      {sim::SimPic::k16F877, 0x09A6, 0, sim::kProgramWrongRevision},
      {sim::SimPic::k16F877A, 0x0E23, 1, sim::kProgramWrongRevision},
      {sim::SimPic::k16F876A, 0x0E05, 1, sim::kProgramWrongRevision},
      {sim::SimPic::kProtected, 0x09A6, 0, sim::kProgramWrongRevision},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.pic));
    ZbkBoard board("ZBK 2.1");
    board.SetPic(c.pic);
    // The third word of a read at 0x2004 is 0x2006, the device ID.
    EXPECT_EQ(ReadWords(board, 0x2004)[2], c.deviceId);
    const std::uint8_t other = c.takesFlag ? 0 : 1;
    EXPECT_EQ(Word(Program(board, 0x2100, {0x0042}, other), 1), c.refused);
    EXPECT_EQ(Word(Program(board, 0x2100, {0x0042}, c.takesFlag), 1), sim::kProgramAccepted);
    // The accepted EEPROM write is visible through 'r'.
    EXPECT_EQ(ReadWords(board, 0x2100)[0], 0x0042);
    // The erase for the other revision leaves the chip as it was.
    Send(board, {'w', other});
    EXPECT_EQ(board.PicErases(), 0);
    Send(board, {'w', c.takesFlag});
    EXPECT_EQ(board.PicErases(), 1);
    EXPECT_EQ(ReadWords(board, 0x2100)[0], 0x00FF);
    EXPECT_EQ(ReadWords(board, 0x2004)[2], c.deviceId);  // the erase keeps the device ID
  }
}

// The word is stored while a chip is present, to show that the chip's removal hides it without
// clearing it.
TEST(ZbkBoardTest, NoChipReadsAllOnesAndRefusesEveryRecord) {
  ZbkBoard board("ZBK 2.1");
  board.SetPicWord(0x0000, 0x2805);
  board.SetPic(sim::SimPic::kNone);
  EXPECT_EQ(ReadWords(board, 0x0000), (std::vector<std::uint16_t>(4, 0x3FFF)));
  EXPECT_EQ(ReadWords(board, 0x2004), (std::vector<std::uint16_t>(4, 0x3FFF)));
  EXPECT_EQ(ReadWords(board, 0x2100), (std::vector<std::uint16_t>(4, 0x3FFF)));
  for (std::uint8_t flag : {0, 1}) {
    // Both flags are tried; neither record is accepted and neither erase counts.
    EXPECT_NE(Word(Program(board, 0x0000, {0x0001}, flag), 1), sim::kProgramAccepted);
    Send(board, {'w', flag});
  }
  EXPECT_EQ(board.PicErases(), 0);
  // `PicWord` shows the stored contents, which outlast the chip's absence; `PicReadWord` and 'r'
  // show what the chip answers.
  EXPECT_EQ(board.PicWord(0x0000), 0x2805);
}

TEST(ZbkBoardTest, TheConfigurationWordProtectsWhatItSays) {
  struct Case {
    sim::SimPic pic;
    std::uint16_t config;
    std::uint16_t firstProtected;  // program memory from here reads 0x0000
    bool eepromProtected;
  };
  // Each row pairs a configuration word with the first protected address; 0x2000 means that no
  // program memory is protected.
  const Case cases[] = {
      {sim::SimPic::k16F877, 0x3FFF, 0x2000, false},
      {sim::SimPic::k16F877, 0x2FEF, 0x1F00, false},   // CP1:CP0 10
      {sim::SimPic::k16F877, 0x1FDF, 0x1000, false},   // 01
      {sim::SimPic::k16F877, 0x0FCF, 0x0000, false},   // 00
      {sim::SimPic::k16F877, 0x3EFF, 0x2000, true},    // CPD
      {sim::SimPic::k16F877A, 0x1FFF, 0x0000, false},  // CP, bit 13
      // Bit 12 is no protection bit on an 'A' part.
      {sim::SimPic::k16F877A, 0x2FFF, 0x2000, false},
      {sim::SimPic::k16F876A, 0x3EFF, 0x2000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    ZbkBoard board("ZBK 2.1");
    board.SetPic(c.pic);
    for (std::uint32_t a : {0x0000u, 0x0FFFu, 0x1000u, 0x1EFFu, 0x1F00u, 0x1FFFu}) {
      board.SetPicWord(a, 0x0123);
    }
    board.SetPicWord(0x2100, 0x0042);
    board.SetPicWord(0x2007, c.config);
    for (std::uint16_t a : {0x0000, 0x0FFF, 0x1000, 0x1EFF, 0x1F00, 0x1FFF}) {
      // A protected address reads 0x0000 while the stored 0x0123 stays, as the check on
      // `PicWord(0x0000)` below shows.
      EXPECT_EQ(board.PicReadWord(a), a >= c.firstProtected ? 0x0000 : 0x0123) << std::hex << a;
    }
    EXPECT_EQ(board.PicReadWord(0x2100), c.eepromProtected ? 0x0000 : 0x0042);
    EXPECT_EQ(board.PicReadWord(0x2007), c.config);  // the word itself stays readable
    EXPECT_EQ(board.PicWord(0x0000), 0x0123);        // what it holds is still there
  }
  // The protected part starts so; programming a configuration word cannot lift it, an erase
  // does, as on the chip.
  ZbkBoard board("ZBK 2.1");
  board.SetPic(sim::SimPic::kProtected);
  // The protected part starts with configuration 0x0FCF, which protects all program memory.
  EXPECT_EQ(board.PicReadWord(0x2007), 0x0FCF);
  ASSERT_EQ(Word(Program(board, 0x0000, {0x2805}), 1), sim::kProgramAccepted);
  ASSERT_EQ(Word(Program(board, 0x2007, {0x3F72}), 1), sim::kProgramAccepted);
  // Programming only clears bits: 0x3F72 AND 0x0FCF = 0x0F42, so the protection bits stay cleared.
  EXPECT_EQ(ReadWords(board, 0x2004)[3], 0x0F42);
  // The program write at 0x0000 was accepted but is hidden behind the protection.
  EXPECT_EQ(ReadWords(board, 0x0000)[0], 0x0000);
  Send(board, {'w', 0});
  // The erase sets the configuration word back to 0x3FFF, which lifts the protection.
  EXPECT_EQ(ReadWords(board, 0x2004)[3], 0x3FFF);
  ASSERT_EQ(Word(Program(board, 0x0000, {0x2805}), 1), sim::kProgramAccepted);
  EXPECT_EQ(ReadWords(board, 0x0000)[0], 0x2805);
}

TEST(ZbkBoardTest, ProgrammingSkipsTheReservedWordsAndTheDeviceId) {
  ZbkBoard board("ZBK 2.1");
  // The 8 words cover 0x2000..0x2007.
  ASSERT_EQ(Word(Program(board, 0x2000, {1, 2, 3, 4, 5, 6, 7, 0x3F72}), 1), sim::kProgramAccepted);
  EXPECT_EQ(ReadWords(board, 0x2000), (std::vector<std::uint16_t>{1, 2, 3, 4}));
  // 0x2004 and 0x2005 stay erased, 0x2006 keeps the device ID, and only 0x2007 takes the written
  // 0x3F72.
  EXPECT_EQ(ReadWords(board, 0x2004), (std::vector<std::uint16_t>{0x3FFF, 0x3FFF, 0x09A6, 0x3F72}));
}

TEST(ZbkBoardTest, RecordLongerThanTheReportIsAViolation) {
  // 8 payload bytes: 2 for the address plus 3 words. Four words need 10 bytes.
  ZbkBoard board("ZBK 2.1", 9, 65);  // room for 3 words after the address
  const Bytes reply = Program(board, 0x0000, {1, 2, 3, 4});
  EXPECT_EQ(Word(reply, 1), sim::kProgramTooLong);
  EXPECT_TRUE(AnyViolationContains(board, "needs more bytes than the report carries"));
  // A record that is too long writes none of its words.
  EXPECT_EQ(board.PicWord(0x0000), 0x3FFF);

  // A record with no words fits and is accepted.
  EXPECT_EQ(Word(Program(board, 0x0000, {}), 1), sim::kProgramAccepted);  // zero words
}

TEST(ZbkBoardTest, EraseNeedsTheMatchingRevision) {
  ZbkBoard board("ZBK 2.1");
  Program(board, 0x0000, {0x0001});
  Program(board, 0x2007, {0x3F72});
  Program(board, 0x2100, {0x0042});

  Send(board, {'w', 1});  // the PIC is not revision A
  EXPECT_EQ(board.PicErases(), 0);
  EXPECT_EQ(board.PicWord(0x0000), 0x0001);

  // Flag 0 matches the default part, so this erase runs.
  Send(board, {'w', 0});
  // An erase queues no reply.
  EXPECT_FALSE(board.HasReply());
  EXPECT_EQ(board.PicErases(), 1);
  EXPECT_EQ(board.PicWord(0x0000), 0x3FFF);
  EXPECT_EQ(board.PicWord(0x2007), 0x3FFF);
  // The erase resets program memory and the configuration word to 0x3FFF and the data EEPROM to
  // 0x00FF.
  EXPECT_EQ(board.PicWord(0x2100), 0x00FF);
}

TEST(ZbkBoardTest, MalformedReportsAreRecordedWithoutReply) {
  ZbkBoard board("ZBK 2.1");
  Send(board, {'Z', 1, 2});
  EXPECT_TRUE(AnyViolationContains(board, "unknown command letter 0x5A"));

  // The report id is the first byte; `Report` always sets it to 0.
  Bytes wrongId = Report(board, {'o', 1});
  wrongId[0] = 3;
  board.Receive(wrongId, 0);
  EXPECT_TRUE(AnyViolationContains(board, "report id 3, expected 0"));

  const Bytes shortReport = {0, 's'};
  // The short report is logged, but its 's' is still carried out.
  board.Receive(shortReport, 0);
  EXPECT_TRUE(AnyViolationContains(board, "report of 2 bytes, expected 65"));
  EXPECT_EQ(board.Violations().size(), 3u);

  // Neither the unknown letter nor the report with the wrong id queued a reply.
  ASSERT_TRUE(board.TakeReply().has_value());  // only the 's' is answered
  EXPECT_FALSE(board.HasReply());
}

}  // namespace
