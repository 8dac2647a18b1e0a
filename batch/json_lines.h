#pragma once
// The JSON Lines output of --json: one object a line, each with its "type". The schema is in the
// README ("JSON output").

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "batch/run_report.h"

namespace batch {

// Each without its line end.
std::string StartJson(const StartReport& start, std::string_view program, std::string_view version);
std::string CommandJson(const CommandReport& command);
std::string SummaryJson(const RunReport& run, int exitStatus);
std::string ProgressJson(std::string_view command, std::uint32_t done, std::uint32_t total);

// One board of a --loop, for its summary.
struct BoardOutcome {
  int exitStatus = 0;
  std::string why;  // empty when it passed
};
std::string LoopSummaryJson(const std::vector<BoardOutcome>& boards, int exitStatus);

}  // namespace batch
