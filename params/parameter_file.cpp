/*
 * Turns parameter files into PanelParameters and back, and checks them against a panel.
 * ReadParameterFile walks the text line by line and handles generation and version itself. It
 * hands every other key to TakeValue, which parses the value by key index into the file's
 * PanelParameters and returns a message on failure; the first failure ends the read.
 * WriteParameterFile uses ValueText and Quote to write values in the forms that TakeValue and
 * Unquote accept. CheckFileForPanel compares a read file with the panel's generation and pin set,
 * and DiffParameters compares file and panel through the same ValueText strings.
 */
#include "params/parameter_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <span>

#include "params/parameter_tables.h"

namespace params {

namespace {

// Positions in kParameterKeys. Each must name the key at that index, because TakeValue, ValueText
// and keyLine are all indexed by these constants.
constexpr std::size_t kKeyStepDuration = 0;
constexpr std::size_t kKeyDirDelay = 1;
constexpr std::size_t kKeyBraxo = 2;
constexpr std::size_t kKeyTimer = 3;
constexpr std::size_t kKeyFirstPin = 4;
constexpr std::size_t kKeyMotorOnPin = 12;
constexpr std::size_t kKeyActiveHigh = 13;
constexpr std::size_t kKeyStepMode = 14;

constexpr std::string_view kBlanks = " \t";

// Blanks are only spaces and tabs. An all-blank input gives an empty view, which the reader treats
// as a blank line.
std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

char Lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// The lengths must match first; then each byte is compared after tolower.
bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

// Takes plain decimal digits only: no sign, no blanks, and at most six of them, so the value
// cannot overflow an int before the max check. "007" reads as 7, and anything over max is refused
// rather than clamped.
std::optional<int> Digits(std::string_view s, int max) {
  if (s.empty() || s.size() > 6) return std::nullopt;
  int value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > max) return std::nullopt;
  return value;
}

// Words match whole and without case: "ON" and "Yes" are true, "Clear" is false, and "onn" is
// neither.
std::optional<bool> OnOff(std::string_view s) {
  for (auto on : {"on", "1", "yes", "true", "checked"}) {
    if (SameNoCase(s, on)) return true;
  }
  for (auto off : {"off", "0", "no", "false", "clear"}) {
    if (SameNoCase(s, off)) return false;
  }
  return std::nullopt;
}

// The first case-insensitive match wins. Callers store the entry's position as the value: a pin's
// data bit, or a motor-on or step-mode entry.
std::optional<int> EntryIndex(std::span<const std::string_view> entries, std::string_view s) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (SameNoCase(entries[i], s)) return static_cast<int>(i);
  }
  return std::nullopt;
}

std::string List(std::span<const std::string_view> entries) {
  std::string out;
  for (auto e : entries) out += (out.empty() ? "" : ", ") + std::string(e);
  return out;
}

// The value of key `k`, or why it is not one.
std::string TakeValue(std::size_t k, std::string_view v, PanelParameters& p) {
  const std::string key(kParameterKeys[k]);
  const std::string shown = "\"" + std::string(v) + "\"";
  // On success the value is stored in p and an empty string is returned. On failure p is untouched
  // for that key, and the message names the key and the quoted value.
  if (k == kKeyStepDuration || k == kKeyDirDelay) {
    const auto n = Digits(v, kMaxDurationUs);
    if (!n) {
      return key + ": " + shown + " is out of range: a number from " +
             std::to_string(kMinDurationUs) + " to " + std::to_string(kMaxDurationUs) +
             " (\xC2\xB5s)";
    }
    (k == kKeyStepDuration ? p.stepDurationUs : p.dirDelayUs) = *n;
    return {};
  }
  if (k == kKeyBraxo || k == kKeyActiveHigh) {
    const auto on = OnOff(v);
    if (!on) return key + ": " + shown + " is neither on nor off";
    (k == kKeyBraxo ? p.braxoMode : p.activeHigh) = *on;
    return {};
  }
  if (k == kKeyTimer) {
    // The value must start with a choice's kilohertz digits, followed by nothing, "k" or "khz" in
    // any case. With 20 as a choice, "20", "20k" and "20KHz" all pick it, but "20 kHz" fails
    // because the inner space survives trimming.
    for (std::size_t i = 0; i < kTimerChoices.size(); ++i) {
      const std::string khz = std::to_string(kTimerChoices[i].kilohertz);
      if (v.substr(0, khz.size()) != khz) continue;
      const auto unit = v.substr(khz.size());
      if (unit.empty() || SameNoCase(unit, "k") || SameNoCase(unit, "khz")) {
        p.timerChoice = static_cast<int>(i);
        return {};
      }
    }
    return key + ": " + shown + " is out of range: 10, 20 or 50 (kHz)";
  }
  if (k >= kKeyFirstPin && k < kKeyFirstPin + kPinListCount) {
    // A pin may be named by an entry of the all-pins set, whose position is the data bit. Failing
    // that, a bare connector number from 2 to 9 maps to bit number minus 2, so "5" gives bit 3.
    const auto entries = GetPinSet(PinSetId::kAllPins).entries;
    auto bit = EntryIndex(entries, v);
    if (!bit) {
      if (const auto pin = Digits(v, 99); pin && *pin >= 2 && *pin <= 9) bit = *pin - 2;
    }
    if (!bit) return key + ": " + shown + " is not a pin; pins are " + List(entries);
    p.pinBit[k - kKeyFirstPin] = *bit;
    return {};
  }
  if (k == kKeyMotorOnPin) {
    // Besides the entry names, the bare numbers 1 and 17 are taken as the two motor-on pins.
    auto entry = EntryIndex(MotorOnPinEntries(), v);
    if (!entry && v == "1") entry = kMotorOnPin1;
    if (!entry && v == "17") entry = kMotorOnPin17;
    if (!entry) return key + ": " + shown + " is not one of " + List(MotorOnPinEntries());
    p.motorOnPin = *entry;
    return {};
  }
  // Any key index the branches above miss is read as step-mode. Whole entry names are tried before
  // the shortened forms.
  const auto modes = StepModeEntries();
  auto mode = EntryIndex(modes, v);
  for (std::size_t i = 0; !mode && i < modes.size(); ++i) {
    // "full", "1/2" ... "1/16": the entry without its " step".
    if (SameNoCase(modes[i].substr(0, modes[i].size() - 5), v)) mode = static_cast<int>(i);
  }
  if (!mode) return key + ": " + shown + " is not one of " + List(modes);
  p.stepMode = *mode;
  return {};
}

// The version text between double quotes, with its escapes; empty with `why` set when damaged.
std::optional<std::string> Unquote(std::string_view v, std::string& why) {
  if (v.size() < 2 || v.front() != '"' || v.back() != '"') {
    why = "version: the text must be in double quotes";
    return std::nullopt;
  }
  v = v.substr(1, v.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const char c = v[i];
    if (c == '"') {
      why = "version: a double quote inside the text must be written \\\"";
      return std::nullopt;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (i + 1 >= v.size()) {
      why = "version: the text ends in a lone backslash";
      return std::nullopt;
    }
    const char e = v[++i];
    if (e == '"' || e == '\\') {
      out += e;
    } else if (e == 'x' && i + 2 < v.size() &&
               std::isxdigit(static_cast<unsigned char>(v[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(v[i + 2]))) {
      // Hex digits may be in either case, so the upper-case digits that Quote writes read back.
      auto digit = [](char h) {
        return std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : Lower(h) - 'a' + 10;
      };
      out += static_cast<char>(digit(v[i + 1]) * 16 + digit(v[i + 2]));
      i += 2;
    } else {
      why = "version: unknown escape \\" + std::string(1, e);
      return std::nullopt;
    }
  }
  return out;
}

// Puts a backslash before each quote and backslash, and writes control bytes and 0x7F as \x with
// two upper-case hex digits. Every other byte, including those above 0x7F, is copied, so the
// result never holds a line break.
std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7F) {
      // Room for the four characters of \xHH plus the terminator.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// A failed read: no file, plus the line (0 for the file as a whole) and its reason.
ParameterFileRead Refuse(int line, std::string reason) {
  return {std::nullopt, {line, std::move(reason)}};
}

}  // namespace

ParameterFileRead ReadParameterFile(std::string_view text) {
  if (text.size() > kMaxParameterFileBytes) {
    return Refuse(0, "the file is larger than " + std::to_string(kMaxParameterFileBytes / 1024) +
                         " KiB: not a parameter file");
  }
  // A leading three-byte marker is dropped before the first line is counted.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  ParameterFile file;
  bool haveVersion = false;
  std::size_t start = 0;
  // A line ends at a CR, an LF, or a CR LF pair counted once, so "a\r\nb" is two lines and
  // "a\n\nb" is three with a blank middle one. A final line without an ending is still read.
  for (int line = 1; start < text.size(); ++line) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view body = text.substr(start, end - start);
    start = end + 1;
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++start;
    // This check runs before comments are skipped, so a NUL refuses the file even on a comment
    // line.
    if (body.find('\0') != std::string_view::npos) return Refuse(line, "NUL byte: not a text file");
    body = Trim(body);
    if (body.empty() || body.front() == '#') continue;
    // Only the first '=' splits the line, so a value may itself contain '='.
    const std::size_t eq = body.find('=');
    if (eq == std::string_view::npos) return Refuse(line, "not a \"key = value\" line");
    const std::string_view key = Trim(body.substr(0, eq));
    const std::string_view value = Trim(body.substr(eq + 1));
    if (key.empty()) return Refuse(line, "the line has no key before '='");
    if (value.empty()) return Refuse(line, std::string(key) + ": no value after '='");
    // generation and version are not in kParameterKeys, so they are handled here. Each may appear
    // once, tracked by generationLine and haveVersion.
    if (key == "generation") {
      if (file.generationLine) {
        return Refuse(line, "generation is given twice (first on line " +
                                std::to_string(file.generationLine) + ")");
      }
      const auto g = Digits(value, kGeneration3);
      if (!g)
        return Refuse(line, "generation: \"" + std::string(value) + "\" is out of range: 0 to 3");
      file.generation = *g;
      file.generationLine = line;
      continue;
    }
    if (key == "version") {
      if (haveVersion) return Refuse(line, "version is given twice");
      std::string why;
      const auto v = Unquote(value, why);
      if (!v) return Refuse(line, why);
      file.version = *v;
      haveVersion = true;
      continue;
    }
    // Keys match case-sensitively, unlike most values.
    const auto k = std::find(kParameterKeys.begin(), kParameterKeys.end(), key);
    if (k == kParameterKeys.end()) {
      return Refuse(line, "unknown key \"" + std::string(key) + "\"");
    }
    const auto index = static_cast<std::size_t>(k - kParameterKeys.begin());
    // keyLine doubles as the seen-marker: a nonzero line means the key was already taken. It is
    // set only after TakeValue succeeds.
    if (file.keyLine[index]) {
      return Refuse(line, std::string(key) + " is given twice (first on line " +
                              std::to_string(file.keyLine[index]) + ")");
    }
    if (std::string why = TakeValue(index, value, file.values); !why.empty()) {
      return Refuse(line, why);
    }
    file.keyLine[index] = line;
  }
  // Every other key is optional, but a file without a generation line is refused as a whole.
  if (!file.generationLine) return Refuse(0, "the file has no generation line");
  return {std::move(file), {}};
}

// Gives text that TakeValue reads back, or empty for an unset or out-of-range value.
// WriteParameterFile then omits the key, and DiffParameters skips it or shows "(none)".
std::string ValueText(const PanelParameters& v, std::size_t k) {
  auto number = [](const std::optional<int>& n) { return n ? std::to_string(*n) : std::string(); };
  auto check = [](const std::optional<bool>& b) {
    return b ? std::string(*b ? "on" : "off") : std::string();
  };
  switch (k) {
    case kKeyStepDuration:
      return number(v.stepDurationUs);
    case kKeyDirDelay:
      return number(v.dirDelayUs);
    case kKeyBraxo:
      return check(v.braxoMode);
    case kKeyTimer: {
      // The timer is written as its kilohertz number alone, which TakeValue reads with an empty
      // unit. A choice that TimerPeriodUs rejects counts as unset.
      const auto period = v.timerChoice ? TimerPeriodUs(*v.timerChoice) : std::nullopt;
      return period
                 ? std::to_string(kTimerChoices[static_cast<std::size_t>(*v.timerChoice)].kilohertz)
                 : std::string();
    }
    case kKeyMotorOnPin:
      if (v.motorOnPin == kMotorOnPin1 || v.motorOnPin == kMotorOnPin17)
        return std::string(MotorOnPinEntries()[static_cast<std::size_t>(*v.motorOnPin)]);
      return {};
    case kKeyActiveHigh:
      return check(v.activeHigh);
    case kKeyStepMode:
      if (v.stepMode && *v.stepMode >= 0 &&
          *v.stepMode < static_cast<int>(StepModeEntries().size()))
        return std::string(StepModeEntries()[static_cast<std::size_t>(*v.stepMode)]);
      return {};
    default:
      break;
  }
  // Pin keys reach this point through the switch's default, and a stored bit is written as its
  // all-pins entry name.
  if (k >= kKeyFirstPin && k < kKeyFirstPin + kPinListCount) {
    const auto& bit = v.pinBit[k - kKeyFirstPin];
    const auto entries = GetPinSet(PinSetId::kAllPins).entries;
    if (bit && *bit >= 0 && *bit < static_cast<int>(entries.size()))
      return std::string(entries[static_cast<std::size_t>(*bit)]);
  }
  return {};
}

std::string WriteParameterFile(const ParameterFile& file) {
  // generation and version are always written, then each key that has a value, in kParameterKeys
  // order.
  std::string out = "# ZBK Utility parameters\n";
  out += "generation = " + std::to_string(file.generation) + "\n";
  out += "version = " + Quote(file.version) + "\n";
  for (std::size_t k = 0; k < kParameterKeys.size(); ++k) {
    const std::string value = ValueText(file.values, k);
    if (!value.empty()) out += std::string(kParameterKeys[k]) + " = " + value + "\n";
  }
  return out;
}

PanelPinSet PinSetOfGeneration(int generation, bool listsFilled) {
  // BRAXO boards and empty lists hold no pin set. Generation 1 has its fixed sets, and any other
  // generation has the full set.
  if (!listsFilled || generation == kGenerationBraxo) return PanelPinSet::kNone;
  return generation == kGeneration1 ? PanelPinSet::kGeneration1 : PanelPinSet::kAllPins;
}

std::optional<ParameterFileError> CheckFileForPanel(const ParameterFile& file, int generation,
                                                    PanelPinSet pinSet) {
  // Finds the earliest line among the pin keys, or 0 if the file gives none; with 0 the pin-set
  // checks below are skipped.
  int firstPinLine = 0;
  for (std::size_t i = 0; i < kPinListCount; ++i) {
    const int line = file.keyLine[kKeyFirstPin + i];
    if (line && (!firstPinLine || line < firstPinLine)) firstPinLine = line;
  }
  // A file with pins must be for the pin set the lists hold.
  if (firstPinLine) {
    const PanelPinSet filePins = PinSetOfGeneration(file.generation, true);
    // Pins for empty lists are refused at the first pin line. A pin-set mismatch is refused at the
    // generation line, since the generation decides the set.
    if (pinSet == PanelPinSet::kNone) {
      return ParameterFileError{firstPinLine,
                                generation == kGenerationBraxo
                                    ? "this BRAXO board's pins are not set from here"
                                    : "the pin lists are empty: Connect ZBK fills them first"};
    }
    if (filePins != pinSet) {
      return ParameterFileError{
          file.generationLine,
          "the file was saved for the pin set of generation " + std::to_string(file.generation) +
              "; this board's lists hold " +
              (pinSet == PanelPinSet::kGeneration1 ? "generation 1's fixed sets" : "all pins")};
    }
  }
  // Generation 1's Step lists take only odd data bits and its Dir lists only even ones. A Step
  // list given bit 3 passes, while one given bit 4 is refused at that key's line.
  if (pinSet == PanelPinSet::kGeneration1) {
    for (std::size_t i = 0; i < kPinListCount; ++i) {
      const auto& bit = file.values.pinBit[i];
      const bool step = PinListKindAt(static_cast<int>(i)) == PinListKind::kStep;
      if (bit && (*bit % 2 == 1) != step) {
        return ParameterFileError{file.keyLine[kKeyFirstPin + i],
                                  std::string(kParameterKeys[kKeyFirstPin + i]) + ": " +
                                      std::string(GetPinSet(PinSetId::kAllPins).entries[*bit]) +
                                      " is not in generation 1's " + (step ? "Step" : "Dir") +
                                      " pin set"};
      }
    }
  }
  // Timer choice 2 is refused at the timer line for any generation that IsLaterGeneration does not
  // accept.
  if (file.values.timerChoice == 2 && !IsLaterGeneration(generation)) {
    return ParameterFileError{file.keyLine[kKeyTimer],
                              "timer: 50 kHz is out of range: only boards of generation 2 and 3 "
                              "have it"};
  }
  return std::nullopt;
}

std::vector<ParameterDifference> DiffParameters(const PanelParameters& file,
                                                const PanelParameters& panel) {
  // Values are compared as ValueText strings, so only keys the file gives count. A panel without
  // that value shows "(none)".
  std::vector<ParameterDifference> out;
  for (std::size_t k = 0; k < kParameterKeys.size(); ++k) {
    const std::string f = ValueText(file, k);
    if (f.empty()) continue;
    const std::string p = ValueText(panel, k);
    if (f != p) out.push_back({std::string(kParameterKeys[k]), f, p.empty() ? "(none)" : p});
  }
  return out;
}

std::string DifferenceText(const ParameterDifference& d) {
  return d.key + ": file " + d.fileValue + ", panel " + d.panelValue;
}

}  // namespace params
