/*
 * Simulates the ZBK firmware on the board side. Receive checks each output report's size and
 * report id, then either feeds it to a multi-report command in progress (cut data after 'c', a
 * program record after 'R') or dispatches on the command letter in byte 1. Commands that answer
 * push a reply of the input report length onto replies_, which the platform drains in order with
 * TakeReply. Protocol breaches never stop the board; they are appended to violations_ for tests to
 * read. The board also keeps the parameter blocks, a busy-until time that cuts extend, and a
 * simulated PIC's program, configuration and EEPROM words, with code protection applied on reads.
 */
#include "sim/zbk_board.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "base/text.h"

namespace sim {

namespace {

// An index past the end reads as 0, so a short report acts as if padded with zeros.
std::uint8_t At(std::span<const std::uint8_t> report, std::size_t index) {
  return index < report.size() ? report[index] : 0;
}

// Little-endian, so 0x1234 at index 1 puts 0x34 in byte 1 and 0x12 in byte 2. Bytes that fall past
// the reply's end are dropped.
void PutWord(std::vector<std::uint8_t>& reply, std::size_t index, std::uint16_t value) {
  if (index < reply.size()) reply[index] = static_cast<std::uint8_t>(value & 0xFFu);
  if (index + 1 < reply.size()) reply[index + 1] = static_cast<std::uint8_t>(value >> 8);
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

}  // namespace

// Both lengths are kept at least 1, so replies always have a byte 0 and a cut has at least one
// data byte per report. All PIC memory starts erased.
ZbkBoard::ZbkBoard(std::string versionText, std::size_t outputReportLength,
                   std::size_t inputReportLength)
    : versionText_(std::move(versionText)),
      outputLength_(std::max<std::size_t>(outputReportLength, 1)),
      inputLength_(std::max<std::size_t>(inputReportLength, 1)),
      program_(kProgramWords, kErasedWord),
      config_(kConfigWords, kErasedWord),
      eeprom_(kEepromWords, kErasedEepromWord) {
  // Factory settings as each firmware ships them.
  if (StartsWith(versionText_, "ZBK 2.") || StartsWith(versionText_, "ZBK 3.")) {
    params_.protocolV2 = 1;
  }
  if (StartsWith(versionText_, "BRAXO")) {
    params_.stepDurationHalf = 25;  // 50 us
    params_.dirDelayHalf = 7;       // 14 us
    params_.braxoMode = 1;
  }
}

// Drops queued replies and any half-received 'c' or 'R' command. A running cut ends now, while a
// cut that already ended keeps its end time. Parameters, PIC memory, counters and violations all
// survive.
void ZbkBoard::PowerCycle(std::int64_t nowUs) {
  replies_.clear();
  pendingCut_.reset();
  pendingRecord_.reset();
  busyUntilUs_ = std::min(busyUntilUs_, nowUs);
  motorOn_ = false;
}

void ZbkBoard::Violation(std::string text) {
  violations_.push_back(std::move(text));
}

std::vector<std::uint8_t> ZbkBoard::NewReply() const {
  return std::vector<std::uint8_t>(inputLength_, 0);
}

// On a short report, records which letter needed how many bytes. Callers then skip the command's
// effect, though 'I' and 'a' still send their reply.
bool ZbkBoard::Fits(std::span<const std::uint8_t> report, std::size_t need, char letter) {
  if (report.size() >= need) return true;
  Violation(base::Format("'%c' command needs more bytes than the report carries (%zu of %zu)",
                         letter, report.size(), need));
  return false;
}

std::optional<std::vector<std::uint8_t>> ZbkBoard::TakeReply() {
  if (replies_.empty()) return std::nullopt;
  std::vector<std::uint8_t> reply = std::move(replies_.front());
  replies_.pop_front();
  return reply;
}

void ZbkBoard::Receive(std::span<const std::uint8_t> report, std::int64_t nowUs) {
  ++reportsReceived_;
  // A size or report id breach is recorded, but the report is still handled.
  if (report.size() != outputLength_) {
    Violation(base::Format("report of %zu bytes, expected %zu", report.size(), outputLength_));
  }
  if (!report.empty() && report[0] != 0) {
    Violation(base::Format("report id %u, expected 0", static_cast<unsigned>(report[0])));
  }
  // The reports after a 'c' or an 'R' header carry data, whatever their first bytes look like.
  if (pendingCut_) {
    CutData(report, nowUs);
    return;
  }
  if (pendingRecord_) {
    ProgramData(report);
    return;
  }
  if (report.size() < 2) {
    Violation("report carries no command letter");
    return;
  }
  Command(report, nowUs);
  // Set after the command runs, so an 's' reply carries the letter of the command before it. Data
  // reports leave it unchanged.
  lastCommand_ = report[1];
}

// Only 's', 'v', 'I', 'a' and 'r' answer at once. 'R' answers after its data report, and the other
// letters queue no reply.
void ZbkBoard::Command(std::span<const std::uint8_t> report, std::int64_t nowUs) {
  switch (report[1]) {
    case 's':
      Status(nowUs);
      break;
    case 'v':
      Version();
      break;
    case 'I':
      ReadBlock(report);
      break;
    case 'a':
      WriteBlock(report);
      break;
    case 'o':
      if (Fits(report, 3, 'o')) motorOn_ = report[2] != 0;
      break;
    case 'T':
      if (Fits(report, 3, 'T')) {
        lastBufferTest_ = report[2];
        ++bufferTests_;
      }
      break;
    case 'c':
      Cut(report, nowUs);
      break;
    case 'q':
      QuickCut(report, nowUs);
      break;
    case 'r':
      ReadPic(report);
      break;
    case 'R':
      ProgramHeader(report);
      break;
    case 'w':
      ErasePic(report);
      break;
    default:
      Violation(base::Format("unknown command letter 0x%02X", static_cast<unsigned>(report[1])));
      break;
  }
}

// Remaining busy time in 2 ms units, rounded up and kept within 1 to 127. Remaining 500 us gives
// 1, 2001 us gives 2, and 1 s gives 500, clamped to 127.
int ZbkBoard::BusyCount(std::int64_t nowUs) const {
  const std::int64_t remaining = busyUntilUs_ - nowUs;
  if (remaining <= 0) return 0;
  return static_cast<int>(std::clamp<std::int64_t>((remaining + 1999) / 2000, 1, 127));
}

// Reply bytes 1 to 5: busy count, motor flag, low byte of the cut count, last command letter, and
// the violation count capped at 255. A shorter input report gets as many of them as fit.
void ZbkBoard::Status(std::int64_t nowUs) {
  std::vector<std::uint8_t> reply = NewReply();
  const std::uint8_t bytes[] = {
      static_cast<std::uint8_t>(BusyCount(nowUs)),
      static_cast<std::uint8_t>(motorOn_ ? 1 : 0),
      static_cast<std::uint8_t>(cutsRun_ & 0xFF),
      lastCommand_,
      static_cast<std::uint8_t>(std::min<std::size_t>(violations_.size(), 255)),
  };
  for (std::size_t i = 0; i < std::size(bytes) && i + 1 < reply.size(); ++i)
    reply[i + 1] = bytes[i];
  replies_.push_back(std::move(reply));
}

void ZbkBoard::Version() {
  std::vector<std::uint8_t> reply = NewReply();
  // Room for the text from byte 1 and its terminating zero.
  const std::size_t room = reply.size() >= 2 ? reply.size() - 2 : 0;
  // With 65-byte input reports the room is 63, so a longer text is cut and the last byte stays
  // zero.
  const std::size_t length = std::min(versionText_.size(), room);
  for (std::size_t i = 0; i < length; ++i)
    reply[i + 1] = static_cast<std::uint8_t>(versionText_[i]);
  replies_.push_back(std::move(reply));
}

// Block 0 reads back in a different byte order from the one WriteBlock takes it in, and includes
// protocolV2, which no write changes. Unknown blocks read as zeros.
std::array<std::uint8_t, 8> ZbkBoard::ReadLayout(int block) const {
  std::array<std::uint8_t, 8> bytes{};
  switch (block) {
    case 0:
      bytes = {params_.timerChoice,
               params_.protocolV2,
               params_.stepDurationHalf,
               params_.dirDelayHalf,
               params_.braxoMode,
               params_.stepMode,
               0,
               0};
      break;
    case 1:
      bytes = params_.pins;
      break;
    case 2:
      bytes[0] = params_.motorOnPin;
      bytes[1] = params_.activeHigh;
      break;
    default:
      break;
  }
  return bytes;
}

std::optional<std::array<std::uint8_t, 8>> ZbkBoard::LastBlockWrite(int block) const {
  if (block < 0 || block > 2) return std::nullopt;
  return lastWrites_[static_cast<std::size_t>(block)];
}

// An unknown block, or a report too short to name one, still gets an all-zero reply.
void ZbkBoard::ReadBlock(std::span<const std::uint8_t> report) {
  std::vector<std::uint8_t> reply = NewReply();
  if (Fits(report, 3, 'I')) {
    const int block = report[2];
    if (block > 2) Violation(base::Format("'I' of unknown block %d", block));
    const std::array<std::uint8_t, 8> bytes = ReadLayout(block);
    for (std::size_t i = 0; i < bytes.size() && i + 1 < reply.size(); ++i) reply[i + 1] = bytes[i];
  }
  // The host waits for an answer whatever it asked.
  replies_.push_back(std::move(reply));
}

// The reply echoes 'a' and the block number. Block 2 needs 5 bytes (id, letter, block, two
// values). Blocks 0 and 1 need 11, for eight data bytes.
void ZbkBoard::WriteBlock(std::span<const std::uint8_t> report) {
  std::vector<std::uint8_t> reply = NewReply();
  if (reply.size() > 1) reply[1] = 'a';
  if (Fits(report, 3, 'a')) {
    const int block = report[2];
    if (reply.size() > 2) reply[2] = report[2];
    if (block > 2) {
      Violation(base::Format("'a' of unknown block %d", block));
    } else if (Fits(report, block == 2 ? 5 : 11, 'a')) {
      std::array<std::uint8_t, 8> written{};
      // Takes bytes 3 to 10 for every block. For block 2, bytes past the report's end are stored
      // as zero.
      for (std::size_t i = 0; i < written.size(); ++i) written[i] = At(report, i + 3);
      lastWrites_[static_cast<std::size_t>(block)] = written;
      // Block 0 uses five of the eight bytes, and block 2 uses two.
      if (block == 0) {
        // Write order: dir delay, step duration, BRAXO mode, timer choice, step mode.
        params_.dirDelayHalf = report[3];
        params_.stepDurationHalf = report[4];
        params_.braxoMode = report[5];
        params_.timerChoice = report[6];
        params_.stepMode = report[7];
      } else if (block == 1) {
        params_.pins = written;
      } else {
        params_.motorOnPin = report[3];
        params_.activeHigh = report[4];
      }
    }
  }
  replies_.push_back(std::move(reply));
}

// Any timer choice other than 1 or 2 ticks at 100 us.
int ZbkBoard::TickUs() const {
  switch (params_.timerChoice) {
    case 1:
      return 50;
    case 2:
      return 20;
    default:
      return 100;
  }
}

// An 'R' record always takes exactly one data report.
std::size_t ZbkBoard::PendingDataReports() const {
  if (pendingCut_) return pendingCut_->reportsLeft;
  return pendingRecord_ ? 1 : 0;
}

void ZbkBoard::Cut(std::span<const std::uint8_t> report, std::int64_t nowUs) {
  if (!Fits(report, 3, 'c')) return;
  // The new cut still goes ahead. StartCut queues it after the running one.
  if (BusyCount(nowUs) > 0) Violation("'c' while a cut is still running");
  const int steps = report[2];
  // A step count of 0 starts nothing and expects no data reports.
  if (steps == 0) return;
  const std::size_t dataBytes = outputLength_ - 1;  // at least 2, as the 'c' itself fit
  PendingCut pending;
  pending.steps = steps;
  // Each step takes two bytes (period, pattern) and each data report carries outputLength_ - 1 of
  // them, rounded up. With 65-byte reports, 32 steps need 1 report and 40 steps need 2.
  pending.reportsLeft = (2 * static_cast<std::size_t>(steps) + dataBytes - 1) / dataBytes;
  pendingCut_ = std::move(pending);
}

void ZbkBoard::CutData(std::span<const std::uint8_t> report, std::int64_t nowUs) {
  PendingCut& pending = *pendingCut_;
  // Surplus bytes in the last report are collected too, but only the first 2 * steps are used.
  if (report.size() > 1) pending.data.insert(pending.data.end(), report.begin() + 1, report.end());
  // Every report counts towards reportsLeft, however short.
  if (--pending.reportsLeft > 0) return;

  CutRun cut;
  cut.command = 'c';
  cut.steps = pending.steps;
  // Short data reports (already recorded) leave their missing pairs at 0.
  pending.data.resize(std::max(pending.data.size(), 2 * static_cast<std::size_t>(cut.steps)), 0);
  for (int i = 0; i < cut.steps; ++i) {
    cut.periodTicks.push_back(pending.data[2 * static_cast<std::size_t>(i)]);
    cut.patterns.push_back(pending.data[2 * static_cast<std::size_t>(i) + 1]);
  }
  pendingCut_.reset();
  StartCut(std::move(cut), nowUs);
}

// Layout: byte 2 holds the byte count 2 * slots + 2, byte 3 the direction and byte 4 the slots,
// then zero bytes, then the period byte twice. With 3 slots: last is 10, bytes 5 to 8 must be 0,
// bytes 9 and 10 must match, and the report needs 11 bytes.
void ZbkBoard::QuickCut(std::span<const std::uint8_t> report, std::int64_t nowUs) {
  if (!Fits(report, 5, 'q')) return;
  const int slots = report[4];
  if (slots == 0) {
    Violation("'q' slot count 0");
    return;
  }
  const std::size_t last = 2 * static_cast<std::size_t>(slots) + 4;
  if (!Fits(report, last + 1, 'q')) return;

  bool sound = true;
  if (report[2] != 2 * slots + 2) {
    Violation(base::Format("'q' byte count %d, expected %d", report[2], 2 * slots + 2));
    sound = false;
  }
  for (std::size_t i = 5; i < last - 1; ++i) {
    if (report[i] != 0) {
      Violation(
          base::Format("'q' zero pair byte %zu is 0x%02X", i, static_cast<unsigned>(report[i])));
      sound = false;
    }
  }
  const std::uint8_t first = report[last - 1];
  const std::uint8_t second = report[last];
  if (first != second || (first >> 4) != (first & 0x0F)) {
    Violation(base::Format("'q' period bytes 0x%02X 0x%02X are not n * 0x11 twice",
                           static_cast<unsigned>(first), static_cast<unsigned>(second)));
    sound = false;
  }
  // Being busy is only recorded. The unsound checks above are what stop a quick cut.
  if (BusyCount(nowUs) > 0) Violation("'q' while a cut is still running");
  if (!sound) return;

  CutRun cut;
  cut.command = 'q';
  cut.steps = kQuickCutSteps;
  // Example: 3 slots with period bytes 0x22 give 16 * 2 + 2 = 34 ticks for every step.
  cut.periodTicks.assign(kQuickCutSteps, 16 * (slots - 1) + (first & 0x0F));
  cut.direction = report[3];
  StartCut(std::move(cut), nowUs);
}

// Starts at the later of now and the end of the running cut, so cuts queue rather than overlap.
// The tick length is read now, at the start. Example: 40 steps of 10 ticks with timer choice 1
// take 400 * 50 us = 20 ms. Only the latest cut is kept in lastCut_.
void ZbkBoard::StartCut(CutRun cut, std::int64_t nowUs) {
  cut.tickUs = TickUs();
  cut.startUs = std::max(nowUs, busyUntilUs_);
  std::int64_t ticks = 0;
  for (int period : cut.periodTicks) ticks += period;
  cut.endUs = cut.startUs + ticks * cut.tickUs;
  busyUntilUs_ = cut.endUs;
  ++cutsRun_;
  lastCut_ = std::move(cut);
}

// Maps an address to program, configuration or EEPROM storage. Addresses in gaps between them give
// null.
const std::uint16_t* ZbkBoard::Slot(std::uint32_t address) const {
  if (address < kProgramWords) return &program_[address];
  if (address >= kConfigStart && address < kConfigStart + kConfigWords) {
    return &config_[address - kConfigStart];
  }
  if (address >= kEepromStart && address < kEepromStart + kEepromWords) {
    return &eeprom_[address - kEepromStart];
  }
  return nullptr;
}

// The non-const form reuses the const lookup.
std::uint16_t* ZbkBoard::Slot(std::uint32_t address) {
  return const_cast<std::uint16_t*>(std::as_const(*this).Slot(address));
}

// Raw memory, without protection. Addresses outside all regions read as an erased word.
std::uint16_t ZbkBoard::PicWord(std::uint32_t address) const {
  const std::uint16_t* slot = Slot(address);
  return slot ? *slot : kErasedWord;
}

// Bits outside kPicWordMask are dropped. An address outside memory is refused.
bool ZbkBoard::SetPicWord(std::uint32_t address, std::uint16_t value) {
  std::uint16_t* slot = Slot(address);
  if (!slot) return false;
  *slot = value & kPicWordMask;
  return true;
}

// kNone shares the 16F877 id, but PicReadWord reads every word as erased for it. The cases other
// than kProtected leave the configuration word as it is.
void ZbkBoard::SetPic(SimPic pic) {
  pic_ = pic;
  switch (pic) {
    case SimPic::k16F877:
    case SimPic::kNone:
      deviceId_ = 0x09A6;  // PIC16F877, silicon revision 6
      picRevisionA_ = false;
      break;
    case SimPic::kProtected:
      deviceId_ = 0x09A6;
      picRevisionA_ = false;
      // CP1:CP0 = 00 in both copies: all of program memory.
      config_[7] = 0x0FCF;
      break;
    case SimPic::k16F877A:
      deviceId_ = 0x0E23;  // PIC16F877A, silicon revision 3
      picRevisionA_ = true;
      break;
    case SimPic::k16F876A:
      deviceId_ = 0x0E05;  // PIC16F876A, silicon revision 5
      picRevisionA_ = true;
      break;
  }
}

std::uint16_t ZbkBoard::PicReadWord(std::uint32_t address) const {
  if (pic_ == SimPic::kNone) return kErasedWord;
  // The device ID reads through any protection.
  if (address == kConfigStart + 6) return deviceId_;
  const std::uint16_t config = config_[7];
  if (address < kProgramWords) {
    // 'A' parts: CP bit 13 protects everything. The others: CP1:CP0 in bits 13-12 (and a copy
    // in 5-4) protect the last 256 words (10), the upper half (01) or everything (00).
    std::uint32_t protectedFrom = kProgramWords;
    if (picRevisionA_) {
      if ((config & 0x2000) == 0) protectedFrom = 0;
    } else {
      // ANDing the two copies means a bit cleared in either copy protects. Example: 0x3FFF gives
      // 3, so nothing is protected. 0x2FFF gives 2 & 3 = 2, so the last 0x100 words are protected.
      switch (((config >> 12) & (config >> 4)) & 3u) {
        case 2:
          protectedFrom = kProgramWords - 0x100;
          break;
        case 1:
          protectedFrom = kProgramWords / 2;
          break;
        case 0:
          protectedFrom = 0;
          break;
        default:
          break;
      }
    }
    // Protected program words read as zero. Configuration words are never hidden.
    if (address >= protectedFrom) return 0x0000;
  }
  // CPD, bit 8 = 0: the EEPROM reads as zeros.
  if (address >= kEepromStart && address < kEepromStart + kEepromWords && (config & 0x0100) == 0) {
    return 0x0000;
  }
  return PicWord(address);
}

// Reads four words from the little-endian address in bytes 2 and 3, and puts them little-endian
// into reply bytes 1 to 8.
void ZbkBoard::ReadPic(std::span<const std::uint8_t> report) {
  std::vector<std::uint8_t> reply = NewReply();
  if (Fits(report, 4, 'r')) {
    const std::uint32_t address = report[2] | (report[3] << 8);
    for (std::uint32_t i = 0; i < 4; ++i) {
      std::uint16_t word = PicReadWord(address + i);
      // With unmasked reads, the unused high bits read as ones: the whole high byte for EEPROM
      // words, the bits outside kPicWordMask elsewhere.
      if (unmaskedReads_) {
        const bool eeprom =
            address + i >= kEepromStart && address + i < kEepromStart + kEepromWords;
        word = static_cast<std::uint16_t>(
            word | (eeprom ? 0xFF00 : static_cast<std::uint16_t>(~kPicWordMask)));
      }
      PutWord(reply, 1 + 2 * i, word);
    }
  }
  replies_.push_back(std::move(reply));
}

// Byte 2 is the word count plus one, so 9 means 8 words, and the data report then needs 3 + 16 =
// 19 bytes. A 0 there ends a programming run, and no data report follows. Byte 3 equal to 1 marks
// a record for an 'A' revision chip.
void ZbkBoard::ProgramHeader(std::span<const std::uint8_t> report) {
  if (!Fits(report, 4, 'R')) return;
  if (report[2] == 0) {
    ++programmingRunsEnded_;
    return;
  }
  pendingRecord_ = PendingRecord{report[2] - 1, report[3] == 1};
}

void ZbkBoard::ProgramData(std::span<const std::uint8_t> report) {
  const PendingRecord record = *pendingRecord_;
  // Cleared first, so the next report is read as a command whatever this record's outcome.
  pendingRecord_.reset();
  const std::uint32_t address = At(report, 1) | (At(report, 2) << 8);
  const std::size_t need = 3 + 2 * static_cast<std::size_t>(record.words);

  std::uint16_t status = kProgramAccepted;
  // Checked in this order, so the first failing check names the status. A record whose words reach
  // outside memory is refused as a whole.
  if (report.size() < need) {
    Violation(
        base::Format("'R' data report of %d words needs more bytes than the report carries "
                     "(%zu of %zu)",
                     record.words, report.size(), need));
    status = kProgramTooLong;
  } else if (pic_ == SimPic::kNone) {
    status = kProgramNoChip;
  } else if (record.revisionA != picRevisionA_) {
    status = kProgramWrongRevision;
  } else {
    for (int i = 0; i < record.words; ++i) {
      if (!Slot(address + static_cast<std::uint32_t>(i))) status = kProgramOutsideMemory;
    }
  }
  // A record is written whole or not at all.
  if (status == kProgramAccepted) {
    for (int i = 0; i < record.words; ++i) {
      const std::size_t at = 3 + 2 * static_cast<std::size_t>(i);
      // The reserved words and the device ID take no programming.
      const std::uint32_t to = address + static_cast<std::uint32_t>(i);
      if (to >= kConfigStart + 4 && to < kConfigStart + 7) continue;
      auto value = static_cast<std::uint16_t>(report[at] | (report[at + 1] << 8));
      // Programming only clears bits of the configuration word: protection stays until an erase.
      if (to == kConfigStart + 7) value &= PicWord(to);
      SetPicWord(to, value);
    }
    ++picRecordsProgrammed_;
  } else {
    ++picRecordsRefused_;
  }

  // Reply bytes 1 and 2 hold the status, 3 and 4 the address, 5 and 6 the word count.
  std::vector<std::uint8_t> reply = NewReply();
  PutWord(reply, 1, status);
  PutWord(reply, 3, static_cast<std::uint16_t>(address));
  PutWord(reply, 5, static_cast<std::uint16_t>(record.words));
  replies_.push_back(std::move(reply));
}

// Sends no reply and records no violation. Byte 2 equal to 1 selects the 'A' revision's sequence.
// The erase also resets the configuration word, which lifts code protection.
void ZbkBoard::ErasePic(std::span<const std::uint8_t> report) {
  if (!Fits(report, 3, 'w')) return;
  if (pic_ == SimPic::kNone) return;
  // The erase sequence differs between revisions; the wrong one leaves the PIC as it was.
  if ((report[2] == 1) != picRevisionA_) return;
  std::fill(program_.begin(), program_.end(), kErasedWord);
  std::fill(config_.begin(), config_.end(), kErasedWord);
  std::fill(eeprom_.begin(), eeprom_.end(), kErasedEepromWord);
  ++picErases_;
}

}  // namespace sim
