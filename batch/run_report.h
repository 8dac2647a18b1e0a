#pragma once
// What a batch run did, as values: the opening Connect, each command as it ends, the close. The
// JSON Lines output and the record of a board are written from it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pic/pic_memory.h"

namespace batch {

struct BoxReport {
  std::string caption;
  std::string text;
  std::string answer;  // "OK", "Cancel", or the number
};

// What a command read from the PIC or programmed into it.
struct PicReport {
  std::vector<std::pair<std::uint16_t, std::array<std::uint16_t, 4>>> reads;  // read-pic
  std::string file;                              // program-pic, verify-pic: as given
  std::uint32_t records = 0;                     // program-pic: data records of the file
  std::uint32_t words = 0;                       // program-pic: words of the file programmed
  std::optional<std::uint32_t> compared;         // verify-pic: words compared
  std::vector<pic::WordDifference> differences;  // verify-pic: the first listed
  std::optional<std::uint32_t> differing;        // verify-pic: how many differ
  std::optional<std::uint64_t> serial;           // the serial number stamped
  std::vector<std::string> eeprom;               // which EEPROM bytes came from where
  std::string chipPart;                          // identify-pic: the part named, if any
  std::string chipRevision;                      // identify-pic: its silicon revision
};

struct CommandReport {
  std::string command;  // as written
  std::string where;    // "command 2", "plan.txt:3"
  // "done", "refused", "failed", "link-failed", "not-idle", "cancelled", "no-board"
  std::string outcome;
  std::string reason;
  int status = 0;  // the exit status it gives
  std::vector<std::string> log;
  std::vector<BoxReport> boxes;
  std::vector<std::string> errors;       // the runner's own messages
  std::vector<std::int64_t> exchangeUs;  // each report sent and its reply, in microseconds
  std::int64_t durationUs = 0;
  PicReport pic;
};

struct StartReport {
  bool found = false;
  std::string device;   // the interface opened
  std::string version;  // the board's version text
  std::vector<std::string> log;
  std::vector<BoxReport> boxes;
};

struct RunReport {
  StartReport start;
  std::vector<CommandReport> commands;
  std::vector<BoxReport> closing;  // the boxes of the close (the jumper back)
  std::vector<std::string> closingLog;
  std::size_t commandsGiven = 0;
  int status = 0;
};

}  // namespace batch
