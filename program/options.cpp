/*
 * Turns the command line into ProgramOptions and builds the help and version texts. ParseOptions
 * walks the arguments once: it refuses repeated options and options that would swallow another
 * option as their value, fills fields as it goes, and keeps only the first unknown option. It then
 * checks how the options combine, and each refusal also says that no window is needed to report
 * it. AsksForBatch and AsksForNoWindow run the same parse and fall back on its windowless flag
 * when parsing failed, so a caller can choose between window and console before any error is
 * shown.
 */
#include "program/options.h"

#include <algorithm>
#include <array>
#include <vector>

#include "app/resources.h"

namespace program {

// Maps a --simulate name to the version text the simulated board answers. A name not listed is
// taken as the version text itself, and "none" gives an empty text. "denied" and "granted-late"
// answer like zbk2 and differ only in access, which ParseOptions sets.
std::string SimulatedVersionFor(std::string_view name) {
  if (name == "braxo") return "BRAXO 1.0";
  if (name == "zbk1") return "ZBK V1.0";
  if (name == "zbk2") return "ZBK 2.1";
  if (name == "zbk3") return "ZBK 3.0";
  if (name == "none") return "";
  if (name == "denied" || name == "granted-late") return "ZBK 2.1";
  return std::string(name);
}

namespace {

// kOptionAsValue leaves the offending next argument in `value` so the refusal can name it.
// kMissingValue means the option was the last argument.
enum class Match { kNo, kYes, kMissingValue, kOptionAsValue };

// Option `name` at args[i], written "--name VALUE" or "--name=VALUE"; moves i past its value.
// "--trace --batch" is an option forgotten, not a file named "--batch": the value of the first
// spelling may not look like an option (the second spelling takes any value).
Match OptionValue(std::span<const std::string_view> args, std::size_t& i, std::string_view name,
                  std::string& value) {
  const std::string_view a = args[i];
  if (a == name) {
    if (i + 1 >= args.size()) return Match::kMissingValue;
    const std::string_view next = args[i + 1];
    // A lone "-" has size 1 and passes as a value, while "-x" or "--batch" does not. Example: args
    // {"--trace", "--batch"} give kOptionAsValue with value "--batch", and i is left unchanged.
    if (next.size() > 1 && next[0] == '-') {
      value = std::string(next);
      return Match::kOptionAsValue;
    }
    // Only a match advances i, so the caller's loop increment then lands past the value.
    value = std::string(args[++i]);
    return Match::kYes;
  }
  // Example: for name "--trace", "--trace=out.txt" gives "out.txt", and "--trace=" gives kYes with
  // an empty value that each caller judges itself. "--tracer" does not match, because the next
  // character must be '='.
  if (a.size() > name.size() && a.starts_with(name) && a[name.size()] == '=') {
    value = std::string(a.substr(name.size() + 1));
    return Match::kYes;
  }
  return Match::kNo;
}

// An argument counts for the twice-given check only when its name before any '=' is listed here.
constexpr std::array<std::string_view, 24> kOptionNames = {
    "--help",        "--version",     "--simulate",        "--yes",          "--screenshot",
    "--batch",       "--batch-file",  "--trace",           "--wait-board",   "--list-devices",
    "--check-hex",   "--device",      "--simulate-boards", "--json",         "--progress",
    "--keep-eeprom", "--serial-file", "--serial-at",       "--serial-bytes", "--record",
    "--loop",        "--wiring-png",  "--no-operator",     "--simulate-pic"};

// A number in decimal or 0x hexadecimal, at most `max`.
bool ParseNumber(std::string_view text, std::uint32_t max, std::uint32_t& number) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // At most 10 digits keeps the 64-bit accumulator from overflowing, since ten hex digits are
  // below 2^40. Example: "0x2100" gives 8448. "0x" alone keeps base 10, because its size is not
  // above 2, and then fails on the 'x'.
  if (text.empty() || text.size() > 10) return false;
  std::uint64_t n = 0;
  for (const char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return false;
    n = n * base + static_cast<std::uint64_t>(digit);
  }
  if (n > max) return false;
  number = static_cast<std::uint32_t>(n);
  return true;
}

}  // namespace

// The batch question, asked before any window exists. On a failed parse the answer is the parse's
// windowless flag, which is true for every refusal. For an unknown option it is true when the rest
// of the arguments asked for a windowless run.
bool AsksForBatch(std::span<const std::string_view> args) {
  const ParsedOptions parsed = ParseOptions(args);
  return parsed.options ? parsed.options->BatchMode() : parsed.windowless;
}

// Like AsksForBatch, except that a successful parse with --list-devices or --check-hex also counts
// as running without a window.
bool AsksForNoWindow(std::span<const std::string_view> args) {
  const ParsedOptions parsed = ParseOptions(args);
  return parsed.options ? parsed.options->BatchMode() || parsed.options->listDevices ||
                              !parsed.options->checkHex.empty()
                        : parsed.windowless;
}

ParsedOptions ParseOptions(std::span<const std::string_view> args) {
  ProgramOptions o;
  // These flags record whether an option was given at all, because its field holds a default
  // either way and the combination checks below must tell the two cases apart.
  bool waitBoardGiven = false;
  bool serialAtGiven = false;
  bool serialBytesGiven = false;
  bool simulatedBoardsGiven = false;
  bool simulatedPicGiven = false;
  // A fault no toolkit option can explain needs no window to be reported.
  const auto refuse = [](std::string error) {
    return ParsedOptions{std::nullopt, std::move(error), true};
  };
  // The first option this program does not know; the toolkit may know it, so the rest is read
  // on: whether a batch is asked for decides who reports it.
  std::string unknown;
  // Names already given, as views into args, which stay valid while args does.
  std::vector<std::string_view> seen;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    std::string value;
    // The name stops at the first '=', so "--trace=a" and "--trace a" count as the same option for
    // the twice-given check.
    std::string_view name = a.substr(0, a.find('='));
    // -h counts as --help, so "-h --help" is refused as given twice.
    if (name == "-h") name = "--help";
    if (std::find(kOptionNames.begin(), kOptionNames.end(), name) != kOptionNames.end()) {
      if (std::find(seen.begin(), seen.end(), name) != seen.end()) {
        return refuse(std::string(name) + " is given twice: give each option once");
      }
      seen.push_back(name);
    }
    // Each value-taking option is tried against this argument on a copy of i, so nothing is
    // consumed here. Only a kOptionAsValue result matters, and it refuses the whole parse before
    // dispatch.
    for (std::string_view option :
         {"--screenshot", "--wiring-png", "--batch", "--batch-file", "--trace", "--wait-board",
          "--serial-file", "--serial-at", "--serial-bytes", "--record", "--simulate-pic"}) {
      std::size_t at = i;
      if (OptionValue(args, at, option, value) == Match::kOptionAsValue) {
        return refuse(std::string(option) + " needs a value, but " + value +
                      " is an option (write " + std::string(option) +
                      "=VALUE for a value that starts with '-')");
      }
    }
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--simulate") {
      o.simulate = true;
      o.simulatedVersion = SimulatedVersionFor("zbk2");
    } else if (a.starts_with("--simulate=")) {
      o.simulate = true;
      // Example: "--simulate=zbk3" gives "ZBK 3.0", and "--simulate=denied" gives the zbk2 text
      // with kDenied access.
      const auto name = a.substr(11);
      if (name.empty()) return refuse("--simulate= needs a generation or a version text");
      o.simulatedVersion = SimulatedVersionFor(name);
      if (name == "denied") o.simulatedAccess = SimulatedAccess::kDenied;
      if (name == "granted-late") o.simulatedAccess = SimulatedAccess::kGrantedLate;
    } else if (a == "--yes") {
      o.yes = true;
    } else if (a == "--no-operator") {
      o.noOperator = true;
    } else if (a == "--list-devices") {
      o.listDevices = true;
    } else if (a == "--json") {
      o.json = true;
    } else if (a == "--progress=json") {
      o.progressJson = true;
    } else if (name == "--progress") {
      return refuse("--progress takes one form: --progress=json");
    } else if (a == "--keep-eeprom") {
      // The bare form selects kFileWins and "=board" selects kBoardWins. Any other --keep-eeprom
      // value falls to the name test and is refused.
      o.production.keepEeprom = batch::KeepEeprom::kFileWins;
    } else if (a == "--keep-eeprom=board") {
      o.production.keepEeprom = batch::KeepEeprom::kBoardWins;
    } else if (name == "--keep-eeprom") {
      return refuse("--keep-eeprom takes one value: --keep-eeprom=board");
    } else if (a == "--loop") {
      o.loop = true;
    } else if (const Match m = OptionValue(args, i, "--serial-file", value); m != Match::kNo) {
      if (m == Match::kMissingValue || value.empty()) {
        return refuse("--serial-file needs the file that holds the next serial number");
      }
      o.production.serialFile = value;
    } else if (const Match m = OptionValue(args, i, "--serial-at", value); m != Match::kNo) {
      // ParseNumber's 0xFFFF only bounds the parse, and the range test then narrows it. Example:
      // "0x2105" gives 8453 and is accepted, while "0x2200" parses but is refused.
      if (m == Match::kMissingValue || !ParseNumber(value, 0xFFFF, o.production.serialAt) ||
          o.production.serialAt < 0x2100 || o.production.serialAt > 0x21FF) {
        return refuse("--serial-at needs a word address of the EEPROM image, 0x2100 to 0x21FF");
      }
      serialAtGiven = true;
    } else if (const Match m = OptionValue(args, i, "--serial-bytes", value); m != Match::kNo) {
      // ParseNumber caps the value at 4 and the < 1 test refuses 0, which leaves 1 to 4 bytes.
      if (m == Match::kMissingValue || !ParseNumber(value, 4, o.production.serialBytes) ||
          o.production.serialBytes < 1) {
        return refuse("--serial-bytes needs a number of bytes from 1 to 4");
      }
      serialBytesGiven = true;
    } else if (const Match m = OptionValue(args, i, "--record", value); m != Match::kNo) {
      if (m == Match::kMissingValue || value.empty()) {
        return refuse("--record needs a file name");
      }
      o.recordPath = value;
    } else if (a == "--check-hex") {
      // Every argument after it up to the next option is a file.
      while (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
        o.checkHex.emplace_back(args[++i]);
      }
      if (o.checkHex.empty()) return refuse("--check-hex needs at least one HEX file");
    } else if (const Match m = OptionValue(args, i, "--device", value); m != Match::kNo) {
      if (m == Match::kMissingValue || value.empty()) {
        return refuse("--device needs the path of a HID interface (see --list-devices)");
      }
      o.devicePath = value;
    } else if (const Match m = OptionValue(args, i, "--simulate-boards", value); m != Match::kNo) {
      // A single digit from 1 to 8: "0", "9" and "10" are refused.
      if (m == Match::kMissingValue || value.size() != 1 || value[0] < '1' || value[0] > '8') {
        return refuse("--simulate-boards needs a number of boards from 1 to 8");
      }
      o.simulatedBoards = static_cast<std::uint32_t>(value[0] - '0');
      simulatedBoardsGiven = true;
    } else if (const Match m = OptionValue(args, i, "--simulate-pic", value); m != Match::kNo) {
      // The value must equal one of kSimulatedPics' entries exactly, case included.
      if (m == Match::kMissingValue ||
          std::find(std::begin(kSimulatedPics), std::end(kSimulatedPics), value) ==
              std::end(kSimulatedPics)) {
        return refuse(
            "--simulate-pic needs a PIC: 16f877 (the default), 16f877a, 16f876a, none or "
            "protected");
      }
      o.simulatedPic = value;
      simulatedPicGiven = true;
    } else if (const Match m = OptionValue(args, i, "--screenshot", value); m != Match::kNo) {
      if (m == Match::kMissingValue || value.empty()) {
        return refuse("--screenshot needs a file name");
      }
      o.screenshotPath = value;
    } else if (const Match m = OptionValue(args, i, "--wiring-png", value); m != Match::kNo) {
      if (m == Match::kMissingValue || value.empty()) {
        return refuse("--wiring-png needs a file name");
      }
      o.wiringPngPath = value;
    } else if (const Match m = OptionValue(args, i, "--batch", value); m != Match::kNo) {
      // Unlike the options that name files, --batch may be given an empty text; only a missing
      // value is refused.
      if (m == Match::kMissingValue) return refuse("--batch needs the commands to run");
      o.batch = value;
    } else if (const Match m = OptionValue(args, i, "--batch-file", value); m != Match::kNo) {
      if (m == Match::kMissingValue || value.empty()) {
        return refuse("--batch-file needs a file name");
      }
      o.batchFile = value;
    } else if (const Match m = OptionValue(args, i, "--trace", value); m != Match::kNo) {
      if (m == Match::kMissingValue || value.empty()) {
        return refuse("--trace needs a file name");
      }
      o.tracePath = value;
    } else if (const Match m = OptionValue(args, i, "--wait-board", value); m != Match::kNo) {
      // Whole seconds, at most a day.
      std::uint32_t seconds = 0;
      // Only kYes passes, because kMissingValue fails and kOptionAsValue was refused above. Five
      // digits at most keeps `seconds` below 100000 with no overflow. Example: "90000" passes the
      // digit test but fails the 86400 cap.
      bool good = m == Match::kYes && !value.empty() && value.size() <= 5;
      for (char c : value) {
        good = good && c >= '0' && c <= '9';
        if (good) seconds = seconds * 10 + static_cast<std::uint32_t>(c - '0');
      }
      if (!good || seconds > 86400) {
        return refuse("--wait-board needs a number of seconds from 0 to 86400");
      }
      o.waitBoardSeconds = seconds;
      waitBoardGiven = true;
    } else if (unknown.empty()) {
      unknown = "unknown option: " + std::string(a);
    }
  }
  // Help and version count as windowless here, so a refused parse that asked for them is still
  // reported without a window.
  const bool windowless =
      o.BatchMode() || o.help || o.version || o.listDevices || !o.checkHex.empty();
  if (!unknown.empty()) return {std::nullopt, unknown, windowless};
  // The three windowless runs exclude one another. Example: a batch with --list-devices gives
  // alone = 2 and is refused.
  const int alone =
      (o.BatchMode() ? 1 : 0) + (o.checkHex.empty() ? 0 : 1) + (o.listDevices ? 1 : 0);
  if (alone > 1) return refuse("a batch, --check-hex and --list-devices cannot be used together");
  // Here alone is 0 or 1, and without a batch a 1 means --list-devices or --check-hex, which the
  // message picks between.
  if (alone > 0 && !o.BatchMode() && !o.screenshotPath.empty()) {
    return refuse("--screenshot needs the window: it cannot be used with " +
                  std::string(o.listDevices ? "--list-devices" : "--check-hex"));
  }
  // Without --simulate the boards would be real ones, found on the bus.
  if (simulatedBoardsGiven && !o.simulate) {
    return refuse("--simulate-boards is for the simulated bus: it needs --simulate");
  }
  if (!o.wiringPngPath.empty()) {
    // The drawing is made by the window program: a batch has `show wiring` for the same facts.
    if (alone > 0) {
      return refuse("--wiring-png needs the window: it cannot be used with " +
                    std::string(o.BatchMode()   ? "a batch (show wiring prints the same facts)"
                                : o.listDevices ? "--list-devices"
                                                : "--check-hex"));
    }
    if (!o.screenshotPath.empty()) {
      return refuse("--wiring-png and --screenshot cannot be used together");
    }
  }
  if (simulatedPicGiven && !o.simulate) {
    return refuse("--simulate-pic names the simulated board's PIC: it needs --simulate");
  }
  // A --batch given with an empty text still counts as given, so it is refused together with
  // --batch-file.
  if (o.batch && !o.batchFile.empty()) {
    return refuse("--batch and --batch-file cannot be used together");
  }
  // --serial-file and --serial-at must come together. --serial-bytes has a default, so it is
  // refused only when --serial-file is missing.
  if (!o.production.serialFile.empty() && !serialAtGiven) {
    return refuse("--serial-file needs --serial-at ADDR: where the number goes");
  }
  if (o.production.serialFile.empty() && (serialAtGiven || serialBytesGiven)) {
    return refuse(std::string(serialAtGiven ? "--serial-at" : "--serial-bytes") +
                  " needs --serial-file FILE: the number to stamp");
  }
  // Options that only shape a batch are refused outside one. The loop checks its list in order and
  // names the first option it finds given.
  if (!o.BatchMode()) {
    if (o.yes) return refuse("--yes answers a batch's erase confirmation: it needs --batch");
    if (o.noOperator) {
      return refuse("--no-operator is for batch mode: it needs --batch");
    }
    if (waitBoardGiven) return refuse("--wait-board is for batch mode: it needs --batch");
    for (const auto& [given, option] :
         {std::pair{o.json, "--json"}, std::pair{o.progressJson, "--progress=json"},
          std::pair{o.production.keepEeprom != batch::KeepEeprom::kNo, "--keep-eeprom"},
          std::pair{!o.production.serialFile.empty(), "--serial-file"},
          std::pair{!o.recordPath.empty(), "--record"}, std::pair{o.loop, "--loop"}}) {
      if (given) return refuse(std::string(option) + " is for batch mode: it needs --batch");
    }
  } else if (!o.screenshotPath.empty()) {
    return refuse("--screenshot needs the window: it cannot be used with a batch");
  }
  // On success the error is empty and windowless is as computed above.
  return {o, {}, windowless};
}

// A single line with its newline, ready to print as it is.
std::string VersionText(std::string_view programName) {
  return std::string(programName) + " " + app::kVersion + "\n";
}

// The option list in this text is written by hand, so it must be kept in step with kOptionNames
// and the checks in ParseOptions.
std::string HelpText(std::string_view programName) {
  std::string p(programName);
  return "Usage: " + p +
         " [OPTION]...\n"
         "Bench utility for the ZBK USB stepper-motor controller board.\n"
         "\n"
         "  --simulate[=GEN]     use a simulated board instead of the USB bus; GEN is braxo,\n"
         "                       zbk1, zbk2 (the default), zbk3, none (no board), or any\n"
         "                       version text the board should answer; denied: a zbk2\n"
         "                       board that may not be opened, granted-late: one that may\n"
         "                       be opened 1.5 s after the start, as udev allows it\n"
         "  --screenshot FILE    save a picture of the main window to FILE (PNG) and exit\n"
         "  --wiring-png FILE    save the wiring and timing drawing to FILE (PNG) and exit\n"
         "  --trace FILE         write every report sent to and received from the board to\n"
         "                       FILE, with the time in microseconds, in hexadecimal\n"
         "  --batch \"CMD; ...\"  run the dialog's commands without the window: log lines\n"
         "                       go to standard output, message boxes to standard error\n"
         "  --batch-file FILE    the same with the commands in FILE, one a line, # comments\n"
         "  --yes                in a batch, confirm erasing the PIC (erase-pic)\n"
         "  --wait-board SECONDS in a batch, wait up to SECONDS for the board to be plugged in\n"
         "  --device PATH        use the board's interface at PATH (a /dev/hidraw node, or a\n"
         "                       Windows device path) instead of the first one found\n"
         "  --list-devices       list the board's HID interfaces: path, report lengths,\n"
         "                       whether it opens, its version text; then exit\n"
         "  --check-hex FILE...  check HEX files as Program PIC would, without a board or a\n"
         "                       window: one line a file; exit 0 when all pass, else 1\n"
         "  --simulate-boards N  with --simulate, N boards on the simulated bus (1 to 8)\n"
         "  --json               in a batch, standard output is JSON Lines (see the README)\n"
         "  --progress=json      in a batch, progress as JSON objects on standard error\n"
         "  --keep-eeprom[=board] program-pic erases the PIC and programs the file with the\n"
         "                       board's EEPROM image kept (=board: over the file's own)\n"
         "  --serial-file FILE   program-pic stamps the number in FILE into the EEPROM and\n"
         "                       counts it as used once verified (FILE.lock is the lock)\n"
         "  --serial-at ADDR     where the number goes: 0x2100 to 0x21FF\n"
         "  --serial-bytes N     its bytes, 1 to 4 (default 4), low byte first\n"
         "  --record FILE        append one line a board to FILE (JSON Lines; CSV for .csv)\n"
         "  --loop               after each board, wait for Enter on the terminal and run the\n"
         "                       batch for the next (q or Ctrl+D stops); exit 0 when all passed\n"
         "  --no-operator        in a batch on a real board, the jumper and RESET steps are\n"
         "                       done by a fixture or the operator without being asked\n"
         "  --simulate-pic PART  with --simulate, the PIC behind the board: 16f877 (the\n"
         "                       default), 16f877a, 16f876a, none (no chip) or protected\n"
         "                       (a 16f877 with code protection on)\n"
         "  --version            print the version and exit\n"
         "  --help               print this help and exit\n"
         "\n"
         "Batch commands: connect, status, motor-on, motor-off, cut-forward, cut-back,\n"
         "program-zbk, read-pic [ADDR], program-pic FILE, verify-pic FILE, save-pic FILE,\n"
         "erase-pic, identify-pic, preset NAME, show, show wiring, save-params FILE,\n"
         "load-params FILE, diff-params FILE, wait MS, set FIELD VALUE. Fields: steps, rate,\n"
         "motors, repeat, step-duration, dir-delay,\n"
         "braxo on|off, timer 10|20|50, step1..step4 and dir1..dir4 (a pin such as\n"
         "Pin5(D3) or 5), motor-on-pin Pin1|Pin17, active-high on|off, step-mode (Full step,\n"
         "1/2 step ... 1/16 step), pic-rev-a on|off|auto (auto: identify-pic sets it\n"
         "from the part), addr (decimal or 0x hexadecimal).\n"
         "Every command is checked before any runs; the batch stops at the first failure.\n"
         "Example: " +
         p +
         " --simulate --batch \"connect; program-pic blink.hex; read-pic 0\"\n"
         "\n"
         "Exit status: 0 every command ran (--check-hex: every file passed); 1 a command\n"
         "reported a failure (verify-pic: a word differs; --check-hex: a file was refused);\n"
         "2 no board was found; 3 bad options or a bad batch (nothing was run); 4 identify-pic\n"
         "found no chip, or a part the \"PIC 'A' revision\" checkbox disagrees with.\n";
}

}  // namespace program
