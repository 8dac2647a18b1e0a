#pragma once
// --record FILE: one line for each board, appended and flushed to the disk before the next
// board. JSON Lines, or CSV (RFC 4180, a header row first) when FILE ends in ".csv".

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "batch/run_report.h"

namespace batch {

struct BoardRecord {
  std::string timeUtc;  // ISO 8601, "2026-12-13T00:05:09Z"
  std::string device;
  // The chip an identify-pic of the batch named; unknown without one.
  std::optional<std::string> chipPart;
  std::optional<std::string> chipRevision;
  std::string hexFile;  // the name of the file programmed, without its folder
  std::string hexSha256;
  std::optional<std::uint64_t> serial;
  struct Step {
    std::string command;
    std::string outcome;
    std::int64_t durationUs = 0;
  };
  std::vector<Step> steps;
  std::int64_t durationUs = 0;
  int exitStatus = 0;
};

// The record of a run: its steps, the first program-pic's file and serial. The time, the
// device, and the file's digest are the caller's.
BoardRecord RecordOf(const RunReport& run, int exitStatus);

std::string RecordJson(const BoardRecord& record);
std::string RecordCsvHeader();
std::string RecordCsv(const BoardRecord& record);
// One CSV field as RFC 4180 writes it: quoted when it holds a comma, a quote or a line break.
std::string CsvField(std::string_view text);

// Appends the record to `path` (CSV when it ends in ".csv", with the header when the file is
// new or empty) and flushes it to the disk. False with a message otherwise.
bool AppendRecord(const std::string& path, const BoardRecord& record, std::string& error);

// The time now in UTC, ISO 8601 to the second.
std::string UtcNow();

}  // namespace batch
