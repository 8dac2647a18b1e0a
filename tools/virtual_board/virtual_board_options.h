#pragma once
// zbk-virtual-board's command line, and the report descriptor it gives the kernel.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vboard {

struct VirtualBoardOptions {
  bool help = false;
  std::string generation = "zbk2";  // as --simulate=GEN names it
  std::string versionText;          // what the board answers to 'v'
  bool denied = false;              // the node stays root's only (mode 0600)
  bool grantedLate = false;         // the node opens to everybody (0666) 1.5 s after plugging
  std::uint32_t boards = 1;         // 1 to 8
  std::uint32_t unplugAfter = 0;    // unplug a board once it has taken this many reports; 0 never
  std::uint32_t replyDelayMs = 0;   // each reply leaves this long after its request
  std::uint32_t plugAfterMs = 0;    // wait this long before plugging the boards in
  bool noReply = false;             // the board takes reports and never answers
  // Report lengths as the utility counts them, with the report id byte.
  std::uint16_t outputLength = 65;
  std::uint16_t inputLength = 65;
};

inline constexpr std::uint32_t kGrantDelayMs = 1500;

struct ParsedVirtualBoardOptions {
  std::optional<VirtualBoardOptions> options;
  std::string error;
};

// `args` without the program name.
ParsedVirtualBoardOptions ParseVirtualBoardOptions(std::span<const std::string_view> args);
std::string VirtualBoardHelp(std::string_view programName);

// The board's descriptor: one vendor collection with one unnumbered input report and one
// unnumbered output report of the given lengths (report id byte counted, each 2 to 4096).
std::vector<std::uint8_t> BoardReportDescriptor(std::uint16_t outputLength,
                                                std::uint16_t inputLength);

}  // namespace vboard
