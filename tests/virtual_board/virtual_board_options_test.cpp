// zbk-virtual-board's command line, and the descriptor it hands the kernel as the utility's
// descriptor parser reads it.
#include "tools/virtual_board/virtual_board_options.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "hidlink/linux/report_descriptor.h"

namespace {

using vboard::ParseVirtualBoardOptions;

// Takes the arguments as a vector by value so each test can pass a braced list of literals. The
// list holds options only: an empty list yields the defaults.
vboard::ParsedVirtualBoardOptions Parse(std::vector<std::string_view> args) {
  return ParseVirtualBoardOptions(args);
}

// Each pair of lengths is built into a report descriptor and read back through hidlink's own
// parser. Both lengths must come back unchanged, with no report IDs and no feature report, so the
// descriptor is accepted the way the utility reads a real board.
TEST(VirtualBoardDescriptor, LengthsReadBackAsGiven) {
  struct Case {
    // Output and input report lengths in bytes, in the order BoardReportDescriptor takes them.
    std::uint16_t out, in;
  };
  // The board's own, lengths the utility refuses (too short, too long), the one-byte and
  // two-byte Report Count boundary, the extremes the option takes.
  for (const Case c :
       {Case{65, 65}, Case{9, 9}, Case{300, 300}, Case{256, 257}, Case{2, 4096}, Case{4096, 2}}) {
    // Names the failing pair in the test output, e.g. "256,257", since every pair runs in the same
    // loop.
    SCOPED_TRACE(std::to_string(c.out) + "," + std::to_string(c.in));
    const std::vector<std::uint8_t> d = vboard::BoardReportDescriptor(c.out, c.in);
    hidlink::ReportDescriptorInfo info;
    // ASSERT rather than EXPECT, so a descriptor the parser refuses ends this case before `info`
    // is read.
    ASSERT_EQ(hidlink::ParseReportDescriptor(d, info), hidlink::DescriptorError::None);
    EXPECT_FALSE(info.usesReportIds);
    EXPECT_EQ(info.outputReportByteLength, c.out);
    EXPECT_EQ(info.inputReportByteLength, c.in);
    EXPECT_EQ(info.featureReportByteLength, 0);
  }
}

// With no arguments, the board answers "ZBK 2.1", there is one board, no unplug (0), 65-byte
// reports both ways, and no denied, late or silent mode.
TEST(VirtualBoardOptions, Defaults) {
  const auto parsed = Parse({});
  ASSERT_TRUE(parsed.options);
  const auto& o = *parsed.options;
  EXPECT_EQ(o.versionText, "ZBK 2.1");
  EXPECT_EQ(o.boards, 1u);
  EXPECT_EQ(o.unplugAfter, 0u);
  EXPECT_EQ(o.outputLength, 65);
  EXPECT_EQ(o.inputLength, 65);
  EXPECT_FALSE(o.denied || o.grantedLate || o.noReply);
}

// Mixes both option forms, "--name=value" and "--name value", in one command line. "zbk3" is a
// keyword, so the version text moves off the default.
TEST(VirtualBoardOptions, Values) {
  const auto parsed =
      Parse({"--generation=zbk3", "--boards", "8", "--unplug-after", "21", "--reply-delay=250",
             "--plug-after", "2000", "--report-lengths", "9,300", "--no-reply"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  const auto& o = *parsed.options;
  EXPECT_EQ(o.boards, 8u);
  EXPECT_EQ(o.unplugAfter, 21u);
  EXPECT_EQ(o.replyDelayMs, 250u);
  EXPECT_EQ(o.plugAfterMs, 2000u);
  EXPECT_EQ(o.outputLength, 9);
  EXPECT_EQ(o.inputLength, 300);
  EXPECT_TRUE(o.noReply);
  EXPECT_NE(o.versionText, "ZBK 2.1");

  // "denied" and "granted-late" set flags instead of replacing the text. A denied board still
  // answers the default version.
  const auto denied = Parse({"--generation", "denied"});
  ASSERT_TRUE(denied.options);
  EXPECT_TRUE(denied.options->denied);
  EXPECT_EQ(denied.options->versionText, "ZBK 2.1");
  const auto late = Parse({"--generation", "granted-late"});
  ASSERT_TRUE(late.options);
  EXPECT_TRUE(late.options->grantedLate);
  // Any other text is the version the board answers.
  const auto text = Parse({"--generation", "ZBK 9.9 test"});
  ASSERT_TRUE(text.options);
  EXPECT_EQ(text.options->versionText, "ZBK 9.9 test");
}

// Every list must give no options and a non-empty error. The board count must be within 1..8 (0
// and 9 refused, 8 accepted above). A value may not be missing or trailed by letters. Unplug-after
// may not be 0 and the delay may not be negative. Report lengths need two numbers, each within
// 2..4096. Other refusals are an empty or "none" generation, an option given twice, and an unknown
// option.
TEST(VirtualBoardOptions, Refusals) {
  const std::vector<std::vector<std::string_view>> cases = {
      {"--boards", "0"},
      {"--boards", "9"},
      {"--boards"},
      {"--boards", "2x"},
      {"--unplug-after", "0"},
      {"--reply-delay", "-1"},
      {"--report-lengths", "65"},
      {"--report-lengths", "1,65"},
      {"--report-lengths", "65,4097"},
      {"--report-lengths", ",65"},
      {"--generation", "none"},
      {"--generation="},
      {"--boards", "2", "--boards", "3"},
      {"--simulate"},
  };
  for (const auto& args : cases) {
    std::string joined;
    // Joins the arguments with spaces so the trace shows which command line failed.
    for (auto a : args) joined += std::string(a) + " ";
    SCOPED_TRACE(joined);
    const auto parsed = Parse(args);
    EXPECT_FALSE(parsed.options);
    // A refusal must say why, so the user is never left with an empty message.
    EXPECT_FALSE(parsed.error.empty());
  }
}

}  // namespace
