/*
 * Turns a finished batch run into one record for its board and appends that record to a record
 * file, as a JSON line or as a CSV row. RecordOf gathers the steps, the total time, the chip and
 * the first programmed file from the run's command reports. The caller fills in the time, the
 * device and the digest. AppendRecord then picks the format from the path's extension, writes the
 * CSV header only into an empty file, and syncs the file to the disk before returning. RecordCsv
 * and RecordCsvHeader must keep the same eleven columns in the same order.
 */
#include "batch/board_record.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "base/checked_writer.h"
#include "base/failure.h"
#include "base/regular_file.h"
#include "base/text.h"
#include "base/utf8_path.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace batch {

namespace {

using nlohmann::json;

// Joins the steps for the single CSV steps column, for example "erase-pic: done 12 ms;
// program-pic: done 840 ms". Microseconds are cut down to whole milliseconds, so 1999 us shows as
// 1 ms.
std::string Steps(const BoardRecord& r) {
  std::string text;
  for (const auto& s : r.steps) {
    if (!text.empty()) text += "; ";
    text += s.command + ": " + s.outcome + " " + std::to_string(s.durationUs / 1000) + " ms";
  }
  return text;
}

bool EndsWithCsv(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  // Lower-cases only ASCII letters, so "RUNS.CSV" is written as CSV. A path shorter than four
  // characters is never CSV.
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return tail == ".csv";
}

}  // namespace

BoardRecord RecordOf(const RunReport& run, int exitStatus) {
  BoardRecord r;
  r.exitStatus = exitStatus;
  r.device = run.start.device;
  for (const CommandReport& c : run.commands) {
    r.steps.push_back({c.command, c.outcome, c.durationUs});
    r.durationUs += c.durationUs;
    // A later command that names a part replaces an earlier one's part and revision, so the last
    // command naming a chip wins.
    if (!c.pic.chipPart.empty()) {
      r.chipPart = c.pic.chipPart;
      r.chipRevision = c.pic.chipRevision;
    }
    // Only the first program-pic command with a file sets the file and the serial. A non-empty
    // hexFile marks that the slot is taken, and the serial comes from that same command even when
    // it has none.
    if (r.hexFile.empty() && c.command.rfind("program-pic", 0) == 0 && !c.pic.file.empty()) {
      r.hexFile = c.pic.file;
      r.serial = c.pic.serial;
    }
  }
  return r;
}

std::string RecordJson(const BoardRecord& r) {
  json steps = json::array();
  for (const auto& s : r.steps) {
    steps.push_back(
        {{"command", s.command}, {"outcome", s.outcome}, {"duration_us", s.durationUs}});
  }
  const auto optional = [](const std::optional<std::string>& v) {
    // An absent part or revision becomes JSON null rather than an empty string. The hex file and
    // digest below map empty to null the same way.
    return v ? json(*v) : json(nullptr);
  };
  json object = {{"time", r.timeUtc},
                 {"device", r.device},
                 {"chip_part", optional(r.chipPart)},
                 {"chip_revision", optional(r.chipRevision)},
                 {"hex_file", r.hexFile.empty() ? json(nullptr) : json(r.hexFile)},
                 {"hex_sha256", r.hexSha256.empty() ? json(nullptr) : json(r.hexSha256)},
                 {"serial", r.serial ? json(*r.serial) : json(nullptr)},
                 {"outcome", r.exitStatus == 0 ? "passed" : "failed"},
                 {"exit", r.exitStatus},
                 {"steps", steps},
                 {"duration_us", r.durationUs}};
  // Compact and on one line, with non-ASCII escaped and invalid UTF-8 replaced by U+FFFD instead
  // of throwing, so each record is one JSON line.
  return object.dump(-1, ' ', true, json::error_handler_t::replace);
}

std::string CsvField(std::string_view text) {
  // Doubles every quote inside the surrounding quotes: a"b,c becomes "a""b,c". Text with none of
  // the four characters goes out unchanged.
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string RecordCsvHeader() {
  return "time,device,chip_part,chip_revision,hex_file,hex_sha256,serial,outcome,exit,steps,"
         "duration_us";
}

std::string RecordCsv(const BoardRecord& r) {
  // Absent optionals and a missing serial become empty fields here, where the JSON form writes
  // null.
  const std::string fields[] = {r.timeUtc,
                                r.device,
                                r.chipPart.value_or(""),
                                r.chipRevision.value_or(""),
                                r.hexFile,
                                r.hexSha256,
                                r.serial ? std::to_string(*r.serial) : std::string(),
                                r.exitStatus == 0 ? "passed" : "failed",
                                std::to_string(r.exitStatus),
                                Steps(r),
                                std::to_string(r.durationUs)};
  std::string line;
  for (const std::string& f : fields) {
    if (!line.empty()) line += ',';
    line += CsvField(f);
  }
  return line;
}

bool AppendRecord(const std::string& path, const BoardRecord& record, std::string& error) {
  const bool csv = EndsWithCsv(path);
  // A record file is a regular file; a new one is created.
  const auto fsPath = base::PathFromUtf8(path);
  const base::FileCheck check = base::CheckRegularFile(fsPath);
  // A missing file passes so that fopen can create it. Any other problem the check reports is
  // refused before the file is opened.
  if (!check.ok() && check.problem != base::FileProblem::kMissing) {
    error = "the record file " + path + " " + base::Describe(check);
    return false;
  }
#if defined(_WIN32)
  std::FILE* raw = _wfopen(fsPath.c_str(), L"ab");
#else
  std::FILE* raw = std::fopen(path.c_str(), "ab");
#endif
  if (!raw) {
    error = base::Describe({"open the record file", path, base::SystemReason(errno)});
    return false;
  }
  base::FilePtr file(raw);
  // Append mode may leave the position at 0 until the first write, so seeking to the end first
  // makes ftell give the real size. A file that exists but is empty also gets the header.
  std::fseek(file.get(), 0, SEEK_END);
  const bool empty = std::ftell(file.get()) == 0;
  std::string text;
  // RFC 4180 ends every line with CR LF.
  if (csv) {
    if (empty) text += RecordCsvHeader() + "\r\n";
    text += RecordCsv(record) + "\r\n";
  } else {
    text += RecordJson(record) + "\n";
  }
  base::CheckedWriter writer(file.get(), "write the record file", path);
  if (!writer.Write(text)) {
    error = base::Describe(*writer.failure());
    return false;
  }
  // On the disk before the next board.
#if defined(_WIN32)
  const int synced = _commit(_fileno(file.get()));
#else
  const int synced = fsync(fileno(file.get()));
#endif
  // A failed sync fails the record even though the text was written.
  if (synced != 0) {
    error = base::Describe({"write the record file", path, base::SystemReason(errno)});
    return false;
  }
  return true;
}

std::string UtcNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
#if defined(_WIN32)
  // The reentrant forms fill the caller's tm instead of a shared static one.
  gmtime_s(&utc, &now);
#else
  gmtime_r(&now, &utc);
#endif
  // The format yields 20 characters, so 32 leaves room for the terminating NUL.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace batch
