/*
 * Builds each kind of object in the --json stream as one line of text: the opening connect, each
 * finished command, the run's summary, the progress of a long command, and a --loop's per-board
 * summary. Each function takes its values from the run report structures. Each passes through
 * Dump, which writes compact, ASCII-escaped JSON, so no object spans more than one line.
 */
#include "batch/json_lines.h"

#include <nlohmann/json.hpp>

#include "base/text.h"

namespace batch {

namespace {

using nlohmann::json;

// Text that is not UTF-8 (a board's version text) is shown with U+FFFD, never refused.
std::string Dump(const json& object) {
  return object.dump(-1, ' ', true, json::error_handler_t::replace);
}

json Boxes(const std::vector<BoxReport>& boxes) {
  json list = json::array();
  for (const BoxReport& b : boxes) {
    list.push_back({{"caption", b.caption}, {"text", b.text}, {"answer", b.answer}});
  }
  return list;
}

std::string Word(std::uint32_t value) {
  // Upper-case hex padded to at least four digits: 0x2A becomes "002A", and a value above 0xFFFF
  // keeps all its digits.
  return base::Format("%04X", value);
}

json Pic(const PicReport& pic) {
  // Keys appear only for what the command did, so a command that touched no PIC yields an empty
  // object, which CommandJson then leaves out.
  json out = json::object();
  if (!pic.reads.empty()) {
    json reads = json::array();
    // Each read is an address together with the four words read from it, all written as hex
    // strings.
    for (const auto& [address, words] : pic.reads) {
      reads.push_back(
          {{"address", Word(address)},
           {"words", {Word(words[0]), Word(words[1]), Word(words[2]), Word(words[3])}}});
    }
    out["reads"] = std::move(reads);
  }
  if (!pic.file.empty()) out["file"] = pic.file;
  // records and words are written together, and only when the file had data records.
  if (pic.records > 0) {
    out["records"] = pic.records;
    out["words"] = pic.words;
  }
  if (pic.compared) out["compared"] = *pic.compared;
  // The list of differences goes out only with a differing count, and it may hold fewer entries
  // than that count.
  if (pic.differing) {
    out["differing"] = *pic.differing;
    json differences = json::array();
    for (const auto& d : pic.differences) {
      differences.push_back(
          {{"address", Word(d.address)}, {"expected", Word(d.expected)}, {"read", Word(d.read)}});
    }
    out["differences"] = std::move(differences);
  }
  if (!pic.eeprom.empty()) out["eeprom"] = pic.eeprom;
  if (pic.serial) out["serial"] = *pic.serial;
  return out;
}

}  // namespace

std::string StartJson(const StartReport& start, std::string_view program,
                      std::string_view version) {
  // The board is null when Connect found none; the log and boxes are still given.
  json board = nullptr;
  if (start.found) board = {{"device", start.device}, {"version", start.version}};
  return Dump({{"type", "start"},
               {"program", program},
               {"program_version", version},
               {"board", board},
               {"log", start.log},
               {"boxes", Boxes(start.boxes)}});
}

std::string CommandJson(const CommandReport& c) {
  // An empty reason is written as null.
  json object = {{"type", "command"},
                 {"command", c.command},
                 {"where", c.where},
                 {"outcome", c.outcome},
                 {"reason", c.reason.empty() ? json(nullptr) : json(c.reason)},
                 {"exit", c.status},
                 {"log", c.log},
                 {"boxes", Boxes(c.boxes)},
                 {"errors", c.errors},
                 {"exchanges_us", c.exchangeUs},
                 {"duration_us", c.durationUs}};
  if (json pic = Pic(c.pic); !pic.empty()) object["pic"] = std::move(pic);
  return Dump(object);
}

std::string SummaryJson(const RunReport& run, int exitStatus) {
  return Dump({{"type", "summary"},
               {"commands_run", run.commands.size()},
               {"commands_given", run.commandsGiven},
               {"log", run.closingLog},
               {"boxes", Boxes(run.closing)},
               {"exit", exitStatus}});
}

std::string ProgressJson(std::string_view command, std::uint32_t done, std::uint32_t total) {
  return Dump({{"type", "progress"}, {"command", command}, {"done", done}, {"total", total}});
}

std::string LoopSummaryJson(const std::vector<BoardOutcome>& boards, int exitStatus) {
  json list = json::array();
  std::size_t passed = 0;
  for (std::size_t i = 0; i < boards.size(); ++i) {
    const BoardOutcome& b = boards[i];
    // A board passes only with exit status 0, and failed counts the rest, so passed plus failed
    // equals boards.
    if (b.exitStatus == 0) ++passed;
    // Boards are numbered from 1, in the order given.
    list.push_back({{"board", i + 1},
                    {"exit", b.exitStatus},
                    {"why", b.why.empty() ? json(nullptr) : json(b.why)}});
  }
  return Dump({{"type", "loop"},
               {"boards", boards.size()},
               {"passed", passed},
               {"failed", boards.size() - passed},
               {"results", std::move(list)},
               {"exit", exitStatus}});
}

}  // namespace batch
