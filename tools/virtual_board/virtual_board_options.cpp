/*
 * Parses the command line into VirtualBoardOptions, stopping at the first bad argument with a
 * message saying what the option needs, and builds the help text and the HID report descriptor the
 * board is created with. Each option may appear once, in the spaced or the = form; TakeValue picks
 * the value and ParseNumber checks it against the option's range. Options not given keep the
 * struct's defaults.
 */
#include "tools/virtual_board/virtual_board_options.h"

#include <charconv>

#include "program/options.h"

namespace vboard {

namespace {

bool ParseNumber(std::string_view text, std::uint32_t min, std::uint32_t max,
                 std::uint32_t& value) {
  std::uint32_t result = 0;
  // from_chars takes no sign, space or trailing text: "8x" stops before the x and is refused, and
  // a value past 32 bits comes back out of range.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || result < min ||
      result > max) {
    return false;
  }
  // value is written only on success.
  value = result;
  return true;
}

// "--name VALUE" or "--name=VALUE"; moves i past the value. False when args[i] is another option.
bool TakeValue(std::span<const std::string_view> args, std::size_t& i, std::string_view name,
               std::optional<std::string_view>& value) {
  const std::string_view a = args[i];
  if (a == name) {
    // The next argument is the value whatever it is, so "--boards --no-reply" is refused as a bad
    // number; at the end of args there is no value and the caller refuses.
    value = i + 1 < args.size() ? std::optional(args[++i]) : std::nullopt;
    return true;
  }
  // Needs '=' right after the name, so "--boardsX" matches no option and is refused as unknown.
  if (a.size() > name.size() && a.starts_with(name) && a[name.size()] == '=') {
    value = a.substr(name.size() + 1);
    return true;
  }
  return false;
}

void AppendItem(std::vector<std::uint8_t>& d, std::uint8_t tag, std::uint32_t value) {
  // A HID short item: tag | 1 carries one data byte, tag | 2 two bytes, low byte first; a count of
  // 64 gives 95 40, and 4095 gives 96 FF 0F.
  if (value <= 0xFF) {
    d.insert(d.end(), {static_cast<std::uint8_t>(tag | 1), static_cast<std::uint8_t>(value)});
  } else {
    d.insert(d.end(), {static_cast<std::uint8_t>(tag | 2), static_cast<std::uint8_t>(value),
                       static_cast<std::uint8_t>(value >> 8)});
  }
}

}  // namespace

ParsedVirtualBoardOptions ParseVirtualBoardOptions(std::span<const std::string_view> args) {
  VirtualBoardOptions o;
  // The default generation's version text holds when --generation is not given.
  o.versionText = program::SimulatedVersionFor(o.generation);
  const auto refuse = [](std::string error) {
    return ParsedVirtualBoardOptions{std::nullopt, std::move(error)};
  };
  std::vector<std::string_view> seen;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    // Duplicates are found by name, so "--boards 2 --boards=3" is refused; a spaced value is never
    // checked, since TakeValue moves i past it.
    const std::string_view name = a.substr(0, a.find('='));
    for (std::string_view s : seen) {
      if (s == name) return refuse(std::string(name) + " is given twice: give each option once");
    }
    seen.push_back(name);
    std::optional<std::string_view> value;
    std::uint32_t number = 0;
    // --help does not stop parsing: a later bad option still refuses.
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (TakeValue(args, i, "--generation", value)) {
      if (!value || value->empty() || *value == "none") {
        return refuse(
            "--generation needs braxo, zbk1, zbk2, zbk3, denied, granted-late or a version text");
      }
      o.generation = std::string(*value);
      o.versionText = program::SimulatedVersionFor(*value);
      // Only these two exact words set the mode flags; every value also goes to
      // SimulatedVersionFor.
      o.denied = *value == "denied";
      o.grantedLate = *value == "granted-late";
    } else if (TakeValue(args, i, "--boards", value)) {
      if (!value || !ParseNumber(*value, 1, 8, number)) {
        return refuse("--boards needs a number of boards from 1 to 8");
      }
      o.boards = number;
    } else if (TakeValue(args, i, "--unplug-after", value)) {
      if (!value || !ParseNumber(*value, 1, 1000000, number)) {
        return refuse("--unplug-after needs a number of reports from 1 to 1000000");
      }
      o.unplugAfter = number;
    } else if (TakeValue(args, i, "--reply-delay", value)) {
      if (!value || !ParseNumber(*value, 0, 60000, number)) {
        return refuse("--reply-delay needs milliseconds from 0 to 60000");
      }
      o.replyDelayMs = number;
    } else if (TakeValue(args, i, "--plug-after", value)) {
      if (!value || !ParseNumber(*value, 0, 600000, number)) {
        return refuse("--plug-after needs milliseconds from 0 to 600000");
      }
      o.plugAfterMs = number;
    } else if (a == "--no-reply") {
      o.noReply = true;
    } else if (TakeValue(args, i, "--report-lengths", value)) {
      // No value leaves comma at npos, so the check below refuses before value is dereferenced.
      const std::size_t comma = value ? value->find(',') : std::string_view::npos;
      std::uint32_t out = 0;
      std::uint32_t in = 0;
      // "65,65" gives 65 each; "65" lacks the comma and "65,65,1" fails on "65,1". The least
      // length is 2 so each report keeps at least one data byte.
      if (comma == std::string_view::npos || !ParseNumber(value->substr(0, comma), 2, 4096, out) ||
          !ParseNumber(value->substr(comma + 1), 2, 4096, in)) {
        return refuse(
            "--report-lengths needs OUT,IN: the output and input report lengths in bytes with "
            "the report id byte, each 2 to 4096");
      }
      o.outputLength = static_cast<std::uint16_t>(out);
      o.inputLength = static_cast<std::uint16_t>(in);
    } else {
      return refuse("unknown option " + std::string(a) + " (see --help)");
    }
  }
  return {o, {}};
}

std::string VirtualBoardHelp(std::string_view programName) {
  return "Usage: " + std::string(programName) +
         " [OPTION]...\n"
         "Plugs simulated ZBK boards (USB HID 03eb:201d) into this machine through /dev/uhid,\n"
         "served by the kernel's HID drivers as /dev/hidrawN, until interrupted.\n"
         "Needs root or access to /dev/uhid (modprobe uhid where it is a module).\n"
         "\n"
         "  --generation GEN     braxo, zbk1, zbk2 (default), zbk3, denied (the node stays\n"
         "                       root's only), granted-late (it opens to everybody 1.5 s after\n"
         "                       plugging), or the version text the board answers\n"
         "  --boards N           plug in N boards (1 to 8)\n"
         "  --unplug-after N     unplug a board once it has taken N reports\n"
         "  --reply-delay MS     send each reply MS milliseconds after its request\n"
         "  --plug-after MS      wait MS milliseconds before plugging in\n"
         "  --no-reply           take every report and answer none\n"
         "  --report-lengths OUT,IN\n"
         "                       report lengths in bytes, report id byte counted (65,65)\n"
         "  --help               show this help\n"
         "\n"
         "Prints \"board N: /dev/hidrawM\" when the kernel has made a board's node, and\n"
         "\"board N: unplugged\" when it goes.\n";
}

std::vector<std::uint8_t> BoardReportDescriptor(std::uint16_t outputLength,
                                                std::uint16_t inputLength) {
  std::vector<std::uint8_t> d = {
      0x06, 0x00, 0xFF,  // Usage Page (vendor 0xFF00)
      0x09, 0x01,        // Usage 1
      0xA1, 0x01,        // Collection (Application)
  };
  // Each report: Usage, Logical Minimum 0, Logical Maximum 255, Report Size 8 bits, then its count
  // and main item.
  const auto report = [&d](std::uint8_t usage, std::uint8_t mainItem, std::uint16_t length) {
    d.insert(d.end(), {0x09, usage, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08});
    // A length of 65 gives 64 data bytes.
    AppendItem(d, 0x94, static_cast<std::uint32_t>(length - 1));  // Report Count, id byte out
    d.insert(d.end(), {mainItem, 0x02});                          // Data, Var, Abs
  };
  // 0x81 is Input and 0x91 is Output; no Report ID item appears, so both reports are unnumbered.
  report(0x02, 0x81, inputLength);
  report(0x03, 0x91, outputLength);
  d.push_back(0xC0);  // End Collection
  return d;
}

}  // namespace vboard
