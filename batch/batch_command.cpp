/*
 * Turns batch text into checked Command records without touching the board or the dialog.
 * ParseBatch splits on ';' and ParseBatchFile splits on lines and cuts '#' comments; each labels
 * its pieces with a place and passes them to Collect, which runs ParseCommand on every piece and
 * keeps nothing if one fails. Parse finds the verb in kVerbs, checks from its Takes whether a
 * value must follow, then parses that value per verb; `set` looks its field up in kFields and
 * SetValue reads the value by the field's FieldKind. The two constant tables are the only shared
 * state, and Fields, InfoOf and VerbName read them.
 */
#include "batch/batch_command.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <optional>

#include "app/resource_ids.h"
#include "base/text.h"
#include "params/parameter_tables.h"

namespace batch {

namespace {

// Digits refuses any value above this, so a count never wraps when stored as 32 bits.
constexpr std::uint32_t kU32Max = std::numeric_limits<std::uint32_t>::max();

// A number edit takes its label and limits from the table the dialog checks it with.
constexpr FieldInfo Number(Field field, std::string_view name, int controlId,
                           params::NumberField number) {
  const params::NumberFieldLimits& limits = params::LimitsOf(number);
  // Label, min and max all come from the same limits entry, so the range `set` accepts is the
  // range the dialog's own check takes.
  return {field, name, FieldKind::kNumber, controlId, limits.label, limits.min, limits.max};
}

// Names here are matched case-insensitively by `set`; InfoOf searches this array linearly, and
// entries that are not numbers keep min and max at their default 0.
constexpr std::array<FieldInfo, 21> kFields = {{
    Number(Field::kSteps, "steps", app::IDC_EDIT_STEPS, params::NumberField::kSteps),
    Number(Field::kRate, "rate", app::IDC_EDIT_STEP_RATE, params::NumberField::kStepRate),
    Number(Field::kMotors, "motors", app::IDC_EDIT_MOTORS, params::NumberField::kMotors),
    Number(Field::kRepeat, "repeat", app::IDC_EDIT_CUT_REPEAT, params::NumberField::kCutRepeat),
    Number(Field::kStepDuration, "step-duration", app::IDC_EDIT_STEP_DURATION,
           params::NumberField::kStepDuration),
    Number(Field::kDirDelay, "dir-delay", app::IDC_EDIT_DIR_DELAY, params::NumberField::kDirDelay),
    {Field::kBraxo, "braxo", FieldKind::kCheck, app::IDC_CHECK_BRAXO_MODE, "BRAXO mode"},
    {Field::kTimer, "timer", FieldKind::kTimer, app::IDC_RADIO_TIMER_10K, "Timer"},
    {Field::kStep1, "step1", FieldKind::kPinList, app::IDC_COMBO_STEP1, "Motor1 (YL) Step"},
    {Field::kStep2, "step2", FieldKind::kPinList, app::IDC_COMBO_STEP2, "Motor2 (XL) Step"},
    {Field::kStep3, "step3", FieldKind::kPinList, app::IDC_COMBO_STEP3, "Motor3 (YR) Step"},
    {Field::kStep4, "step4", FieldKind::kPinList, app::IDC_COMBO_STEP4, "Motor4 (XR) Step"},
    {Field::kDir1, "dir1", FieldKind::kPinList, app::IDC_COMBO_DIR1, "Motor1 (YL) Dir"},
    {Field::kDir2, "dir2", FieldKind::kPinList, app::IDC_COMBO_DIR2, "Motor2 (XL) Dir"},
    {Field::kDir3, "dir3", FieldKind::kPinList, app::IDC_COMBO_DIR3, "Motor3 (YR) Dir"},
    {Field::kDir4, "dir4", FieldKind::kPinList, app::IDC_COMBO_DIR4, "Motor4 (XR) Dir"},
    {Field::kMotorOnPin, "motor-on-pin", FieldKind::kList, app::IDC_COMBO_MOTOR_ON_PIN,
     "Motor ON Pin"},
    {Field::kActiveHigh, "active-high", FieldKind::kCheck, app::IDC_CHECK_ACTIVE_HIGH,
     "Active High"},
    {Field::kStepMode, "step-mode", FieldKind::kList, app::IDC_COMBO_STEP_MODE, "Step Mode"},
    {Field::kPicRevA, "pic-rev-a", FieldKind::kCheck, app::IDC_CHECK_PIC_REV_A, "PIC 'A' revision"},
    {Field::kAddr, "addr", FieldKind::kAddress, app::IDC_EDIT_ADDR, "Addr:"},
}};

// Parse's first switch uses this only to check whether text must, may or must not follow the verb;
// the value itself is read in the second switch.
enum class Takes { kNothing, kValue, kOptionalValue, kFieldAndValue };

struct VerbInfo {
  Verb verb;
  std::string_view name;
  Takes takes;
};

// The order here is the order VerbNames lists the commands in the unknown-command message.
constexpr std::array<VerbInfo, 20> kVerbs = {{
    {Verb::kConnect, "connect", Takes::kNothing},
    {Verb::kStatus, "status", Takes::kNothing},
    {Verb::kMotorOn, "motor-on", Takes::kNothing},
    {Verb::kMotorOff, "motor-off", Takes::kNothing},
    {Verb::kCutForward, "cut-forward", Takes::kNothing},
    {Verb::kCutBack, "cut-back", Takes::kNothing},
    {Verb::kProgramZbk, "program-zbk", Takes::kNothing},
    {Verb::kReadPic, "read-pic", Takes::kOptionalValue},
    {Verb::kProgramPic, "program-pic", Takes::kValue},
    {Verb::kErasePic, "erase-pic", Takes::kNothing},
    {Verb::kVerifyPic, "verify-pic", Takes::kValue},
    {Verb::kSavePic, "save-pic", Takes::kValue},
    {Verb::kIdentifyPic, "identify-pic", Takes::kNothing},
    {Verb::kPreset, "preset", Takes::kValue},
    {Verb::kSet, "set", Takes::kFieldAndValue},
    {Verb::kShow, "show", Takes::kOptionalValue},
    {Verb::kWait, "wait", Takes::kValue},
    {Verb::kSaveParams, "save-params", Takes::kValue},
    {Verb::kLoadParams, "load-params", Takes::kValue},
    {Verb::kDiffParams, "diff-params", Takes::kValue},
}};

char Lower(char c) {
  // The cast to unsigned char keeps std::tolower defined for bytes above 127.
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool SameNoCase(std::string_view a, std::string_view b) {
  // Texts of different lengths differ at once; otherwise each byte is compared after ASCII
  // lower-casing.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// Inner runs of blanks count as one blank: "Atelier   Norvex" names "Atelier Norvex".
std::string SquashBlanks(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (base::IsBlank(c)) {
      // Leading blanks are dropped because out is still empty, and any blank byte becomes a plain
      // ' '. A trailing run still leaves one blank: "a  b  " gives "a b ".
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

// The longest wait a batch may ask for: a day, as --wait-board.
constexpr std::uint32_t kMaxWaitMs = 86400u * 1000u;

// Where the command that starts at `start` ends: at the first of `ends` that is not inside
// double quotes (a file name may hold ';' or '#'), or at the end of the text. A line end always
// ends it.
std::size_t CommandEnd(std::string_view text, std::size_t start, std::string_view ends) {
  // quoted flips at each unescaped '"'. In `save-pic "a;b.hex"; status`, the ';' inside the quotes
  // is passed over and the command ends at the ';' after the closing quote.
  bool quoted = false;
  for (std::size_t i = start; i < text.size(); ++i) {
    const char ch = text[i];
    // Checked before the quote state, so an unclosed quote never carries a command past its line.
    if (ch == '\n' || ch == '\r') return i;
    if (quoted) {
      if (ch == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
        ++i;
      } else if (ch == '"') {
        quoted = false;
      }
    } else if (ch == '"') {
      quoted = true;
    } else if (ends.find(ch) != std::string_view::npos) {
      return i;
    }
  }
  // With no separator the end is the text's size; ParseBatch then sets start one past it, which
  // ends its loop.
  return text.size();
}

// Splits off the first word; `rest` is what follows, trimmed.
std::string_view FirstWord(std::string_view s, std::string_view& rest) {
  // With "set steps 96" the word is "set" and rest is "steps 96"; text that starts with a blank
  // gives an empty word.
  std::size_t end = 0;
  while (end < s.size() && !base::IsBlank(s[end])) ++end;
  rest = base::Trim(s.substr(end));
  return s.substr(0, end);
}

// Decimal digits only, as a digits-only edit takes them.
std::optional<std::uint32_t> Digits(std::string_view s) {
  // Signs, blanks and an empty text are all refused.
  if (s.empty()) return std::nullopt;
  // A 64-bit sum holds any value at most kU32Max times ten plus nine, so the check after each
  // digit catches "4294967296" before it can wrap.
  std::uint64_t value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > kU32Max) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::optional<std::uint32_t> OnOff(std::string_view s) {
  // Matched case-insensitively, so "ON", "Yes" and "Checked" also give 1.
  for (auto on : {"on", "1", "yes", "true", "checked"}) {
    if (SameNoCase(s, on)) return 1;
  }
  for (auto off : {"off", "0", "no", "false", "clear"}) {
    if (SameNoCase(s, off)) return 0;
  }
  return std::nullopt;
}

// A timer frequency in kHz ("10", "20" or "50"), with or without "k" or "kHz".
std::optional<std::uint32_t> TimerChoice(std::string_view s) {
  // Returns the index into kTimerChoices, not the kHz. "20kHz" matches the "20" prefix and then
  // its unit; "100" matches the "10" prefix, but its leftover "0" is no unit, so the loop goes on.
  for (std::uint32_t i = 0; i < params::kTimerChoices.size(); ++i) {
    const std::string k = std::to_string(params::kTimerChoices[i].kilohertz);
    if (s.substr(0, k.size()) != k) continue;
    const auto unit = s.substr(k.size());
    if (unit.empty() || SameNoCase(unit, "k") || SameNoCase(unit, "khz")) return i;
  }
  return std::nullopt;
}

// "10, 20 or 50".
std::string TimerFrequencies() {
  std::string out;
  for (std::size_t i = 0; i < params::kTimerChoices.size(); ++i) {
    // The last number is preceded by " or " and the others by ", ".
    if (i > 0) out += i + 1 == params::kTimerChoices.size() ? " or " : ", ";
    out += std::to_string(params::kTimerChoices[i].kilohertz);
  }
  return out;
}

// An entry of `entries` by its text in any case, or by what `alias` turns the text into.
template <class Alias>
std::optional<std::string> Entry(std::span<const std::string_view> entries, std::string_view s,
                                 Alias alias) {
  // An exact entry wins first; alias is tried only when no entry matches in any case.
  for (auto e : entries) {
    if (SameNoCase(e, s)) return std::string(e);
  }
  return alias(s);
}

std::optional<std::string> PinEntry(std::string_view s) {
  const auto entries = params::GetPinSet(params::PinSetId::kAllPins).entries;
  return Entry(entries, s, [&](std::string_view t) -> std::optional<std::string> {
    // The connector pin number alone: pins 2 to 9 carry data bits 0 to 7.
    const auto pin = Digits(t);
    if (!pin || *pin < 2 || *pin > 9) return std::nullopt;
    // The entries are indexed by pin minus 2: "5" picks entries[3].
    return std::string(entries[*pin - 2]);
  });
}

std::optional<std::string> MotorOnEntry(std::string_view s) {
  const auto entries = params::MotorOnPinEntries();
  return Entry(entries, s, [&](std::string_view t) -> std::optional<std::string> {
    // Only the connector numbers 1 and 17 are shorthand for the motor-on entries.
    if (t == "1") return std::string(entries[params::kMotorOnPin1]);
    if (t == "17") return std::string(entries[params::kMotorOnPin17]);
    return std::nullopt;
  });
}

std::optional<std::string> StepModeEntry(std::string_view s) {
  const auto entries = params::StepModeEntries();
  return Entry(entries, s, [&](std::string_view t) -> std::optional<std::string> {
    // "full", "1/2" ... "1/16": the entry without its " step".
    for (auto e : entries) {
      // Drops the last five characters, " step", so "1/2 step" can be picked with "1/2", in any
      // case.
      if (SameNoCase(e.substr(0, e.size() - 5), t)) return std::string(e);
    }
    return std::nullopt;
  });
}

// A word address as the Addr field takes it: decimal, or "0x" and hexadecimal digits. The
// text is what the field shows once typed: the field turns hexadecimal letters upper-case.
std::optional<std::uint32_t> Address(std::string_view s, std::string& typed) {
  std::uint64_t value = 0;
  // The hexadecimal branch needs at least one digit after "0x". "0x" alone falls through to Digits
  // and is refused.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    typed = "0x";
    for (char c : s.substr(2)) {
      const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                        : (Lower(c) >= 'a' && Lower(c) <= 'f')      ? Lower(c) - 'a' + 10
                                                                    : -1;
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<std::uint64_t>(digit);
      // Checked after each digit, so even a long run of digits can never overflow value.
      if (value > 0xFFFF) return std::nullopt;
      // typed keeps every digit as written, leading zeros included, but upper-cased: "0x1f" is
      // typed as "0x1F".
      typed += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return static_cast<std::uint32_t>(value);
  }
  const auto decimal = Digits(s);
  if (!decimal || *decimal > 0xFFFF) return std::nullopt;
  // A decimal address is typed exactly as given, for example "31".
  typed = std::string(s);
  return decimal;
}

std::string Join(std::span<const std::string_view> names) {
  std::string out;
  for (auto n : names) {
    if (!out.empty()) out += ", ";
    out += n;
  }
  return out;
}

// Both name lists keep table order and are used only in error messages.
std::string VerbNames() {
  std::vector<std::string_view> names;
  for (const auto& v : kVerbs) names.push_back(v.name);
  return Join(names);
}

std::string FieldNames() {
  std::vector<std::string_view> names;
  for (const auto& f : kFields) names.push_back(f.name);
  return Join(names);
}

// The value of `set`, checked and put as the window writes it. Empty on success, else why not.
std::string SetValue(const FieldInfo& info, std::string_view v, Command& c) {
  // Number, check, timer and address kinds fill c.number; c.value holds the text the runner types
  // or the entry it picks.
  const std::string name(info.name);
  switch (info.kind) {
    case FieldKind::kNumber: {
      const auto n = Digits(v);
      // Both bounds are inclusive.
      if (!n || *n < info.min || *n > info.max) {
        return "set " + name + ": " + base::Quoted(v) + " is not a number from " +
               std::to_string(info.min) + " to " + std::to_string(info.max);
      }
      c.number = *n;
      // The value is reformatted from the number, so "007" is typed as "7".
      c.value = std::to_string(*n);
      return {};
    }
    case FieldKind::kCheck: {
      // identify-pic then sets the checkbox from the part it finds.
      if (info.field == Field::kPicRevA && SameNoCase(v, "auto")) {
        // Only pic-rev-a takes "auto"; it is stored as 2, apart from the check states 0 and 1.
        c.number = kPicRevAAuto;
        c.value = "auto";
        return {};
      }
      const auto on = OnOff(v);
      if (!on) {
        return "set " + name + ": " + base::Quoted(v) + " is neither on nor off" +
               (info.field == Field::kPicRevA ? " nor auto" : "");
      }
      c.number = *on;
      c.value = *on ? "on" : "off";
      return {};
    }
    case FieldKind::kTimer: {
      const auto choice = TimerChoice(v);
      if (!choice)
        return "set timer: " + base::Quoted(v) + " is not " + TimerFrequencies() + " (kHz)";
      c.number = *choice;
      // number is the choice index and value is the kHz text: "50k" gives number 2 and value "50".
      c.value = std::to_string(params::kTimerChoices[*choice].kilohertz);
      return {};
    }
    case FieldKind::kPinList: {
      const auto entry = PinEntry(v);
      if (!entry) {
        return "set " + name + ": " + base::Quoted(v) + " is not a pin; pins are " +
               Join(params::GetPinSet(params::PinSetId::kAllPins).entries) +
               " or their numbers 2 to 9";
      }
      c.value = *entry;
      return {};
    }
    case FieldKind::kList: {
      // motor-on-pin is the only kList field with its own matcher; every other kList field is read
      // as a step mode.
      const bool motorOn = info.field == Field::kMotorOnPin;
      const auto entry = motorOn ? MotorOnEntry(v) : StepModeEntry(v);
      if (!entry) {
        return "set " + name + ": " + base::Quoted(v) + " is not one of " +
               Join(motorOn ? params::MotorOnPinEntries() : params::StepModeEntries());
      }
      c.value = *entry;
      return {};
    }
    case FieldKind::kAddress: {
      // Address writes the typed form straight into c.value.
      const auto a = Address(v, c.value);
      if (!a) {
        return "set addr: " + base::Quoted(v) +
               " is not a word address from 0 to 65535 (decimal, or hexadecimal after 0x)";
      }
      c.number = *a;
      return {};
    }
  }
  // Reached only for a kind outside the enumerators, since every case above returns.
  return "set " + name + ": cannot be set";
}

std::string Unquoted(std::string_view s) {
  // One pair of matching quotes is stripped, single or double; "'a" or "'a\"" is kept as it is.
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) {
    s = s.substr(1, s.size() - 2);
  }
  return std::string(s);
}

// A file name: as written, or in double quotes, where \" stands for a quote and \\ for a
// backslash (any other backslash is itself, as in a Windows path). Why it is not good, or empty.
std::string FileName(std::string_view s, std::string& name) {
  if (!s.starts_with('"')) {
    // An unquoted or single-quoted name takes no escapes: backslashes stay as written.
    name = Unquoted(s);
    return {};
  }
  name.clear();
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == '"' || s[i + 1] == '\\')) {
      name += s[++i];
    } else if (s[i] == '"') {
      // Only blanks may follow the closing quote; `"a.hex" x` is refused.
      if (!base::Trim(s.substr(i + 1)).empty()) {
        return "text after the closing quote: " + base::Quoted(base::Trim(s.substr(i + 1)));
      }
      return {};
    } else {
      name += s[i];
    }
  }
  // Reached when the text ends with the quote still open.
  return "the quote before the file name is not closed";
}

// Why the command is not good, or empty; fills `c`.
std::string Parse(std::string_view text, Command& c) {
  std::string_view rest;
  const std::string_view word = FirstWord(text, rest);
  const auto verb = std::find_if(kVerbs.begin(), kVerbs.end(),
                                 [&](const VerbInfo& v) { return SameNoCase(v.name, word); });
  if (verb == kVerbs.end()) {
    return "unknown command " + base::Quoted(word) + "; the commands are " + VerbNames();
  }
  c.verb = verb->verb;
  const std::string name(verb->name);
  // Verbs that take nothing end here. Verbs whose optional value is missing also end here with
  // their defaults: read-pic keeps hasAddress false, and show keeps an empty value.
  switch (verb->takes) {
    case Takes::kNothing:
      if (!rest.empty()) return name + " takes no value (found " + base::Quoted(rest) + ")";
      return {};
    case Takes::kOptionalValue:
    case Takes::kValue:
      if (rest.empty()) {
        if (verb->takes == Takes::kOptionalValue) return {};
        if (c.verb == Verb::kProgramPic) return "program-pic needs the HEX file to program";
        if (c.verb == Verb::kVerifyPic) return "verify-pic needs the HEX file to compare with";
        if (c.verb == Verb::kSavePic) return "save-pic needs the HEX file to write";
        if (c.verb == Verb::kWait) return "wait needs a time in milliseconds";
        if (c.verb == Verb::kSaveParams) return "save-params needs the parameter file to write";
        if (c.verb == Verb::kLoadParams) return "load-params needs the parameter file to read";
        if (c.verb == Verb::kDiffParams) {
          return "diff-params needs the parameter file to compare with";
        }
        // preset is the only verb that needs a value and has no message above, so the list of
        // presets serves as its message.
        std::vector<std::string_view> presets;
        for (const auto& row : params::Presets()) presets.push_back(row.entry);
        return "preset needs one of " + Join(presets);
      }
      break;
    case Takes::kFieldAndValue:
      break;
  }

  switch (c.verb) {
    case Verb::kReadPic: {
      // read-pic reaches this only with an address, because an empty rest has already returned.
      const auto a = Address(rest, c.value);
      if (!a) {
        return "read-pic: " + base::Quoted(rest) +
               " is not a word address from 0 to 65535 (decimal, or hexadecimal after 0x)";
      }
      c.number = *a;
      c.hasAddress = true;
      return {};
    }
    case Verb::kProgramPic:
      if (std::string why = FileName(rest, c.value); !why.empty()) return name + ": " + why;
      // A quoted empty name, "", gets past FileName but is refused here.
      if (c.value.empty()) return "program-pic needs the HEX file to program";
      return {};
    case Verb::kVerifyPic:
    case Verb::kSavePic:
      if (std::string why = FileName(rest, c.value); !why.empty()) return name + ": " + why;
      if (c.value.empty()) return name + " needs a HEX file";
      return {};
    case Verb::kSaveParams:
    case Verb::kLoadParams:
    case Verb::kDiffParams:
      // Parameter file names take no backslash escapes, unlike HEX file names.
      c.value = Unquoted(rest);
      if (c.value.empty()) return name + " needs a parameter file";
      return {};
    case Verb::kShow:
      if (!SameNoCase(rest, "wiring")) {
        return "show: " + base::Quoted(rest) +
               " is not something to show; write show or show wiring";
      }
      c.value = "wiring";
      return {};
    case Verb::kWait: {
      const auto ms = Digits(rest);
      if (!ms) return "wait: " + base::Quoted(rest) + " is not a time in milliseconds";
      // At most a day, as --wait-board.
      if (*ms > kMaxWaitMs) {
        return "wait: " + base::Quoted(rest) + " is more than a day (at most " +
               std::to_string(kMaxWaitMs) + " ms)";
      }
      c.number = *ms;
      return {};
    }
    case Verb::kPreset: {
      // The name is unquoted and its blanks squashed before the case-insensitive match, and the
      // stored value is the table's own spelling.
      const std::string wanted = SquashBlanks(Unquoted(rest));
      std::vector<std::string_view> presets;
      for (const auto& row : params::Presets()) {
        presets.push_back(row.entry);
        if (SameNoCase(row.entry, wanted)) {
          c.value = std::string(row.entry);
          return {};
        }
      }
      return "preset: " + base::Quoted(rest) + " is not one of " + Join(presets);
    }
    case Verb::kSet: {
      std::string_view value;
      // The value is everything after the field name. It is squashed before SetValue, so "1/2
      // step" matches "1/2 step".
      const std::string_view fieldName = FirstWord(rest, value);
      if (fieldName.empty()) {
        return "set needs a field and a value (\"set steps 96\"); the fields are " + FieldNames();
      }
      const auto field = std::find_if(kFields.begin(), kFields.end(), [&](const FieldInfo& f) {
        return SameNoCase(f.name, fieldName);
      });
      if (field == kFields.end()) {
        return "set: unknown field " + base::Quoted(fieldName) + "; the fields are " + FieldNames();
      }
      c.field = field->field;
      if (value.empty()) return "set " + std::string(field->name) + " needs a value";
      return SetValue(*field, SquashBlanks(value), c);
    }
    default:
      return {};
  }
}

// Stops the reading of a batch before its commands take more memory than a batch needs.
ParseResult TooManyCommands() {
  // The commands are left empty, so the caller keeps none of the batch.
  return {{}, "the batch holds more than " + std::to_string(kMaxBatchCommands) + " commands"};
}

// Each piece is parsed alone. The first bad piece returns only its error and discards every
// command already parsed.
ParseResult Collect(std::vector<std::pair<std::string, std::string>> pieces) {
  ParseResult result;
  for (auto& [text, where] : pieces) {
    ParseResult one = ParseCommand(text, where);
    if (!one.ok()) return {{}, one.error};
    result.commands.push_back(std::move(one.commands.front()));
  }
  // Happens for a text of only separators, blanks or comments.
  if (result.commands.empty()) result.error = "the batch holds no command";
  return result;
}

}  // namespace

std::span<const FieldInfo> Fields() {
  return kFields;
}

const FieldInfo& InfoOf(Field field) {
  for (const auto& f : kFields) {
    if (f.field == field) return f;
  }
  // A field missing from the table falls back to the first entry, steps.
  return kFields.front();
}

std::string_view VerbName(Verb verb) {
  for (const auto& v : kVerbs) {
    if (v.verb == verb) return v.name;
  }
  // An empty view for a verb not in the table.
  return {};
}

int TimerRadioId(int timerChoice) {
  // Choice 0 and any value out of range both map to the 10 kHz radio.
  switch (timerChoice) {
    case 1:
      return app::IDC_RADIO_20K;
    case 2:
      return app::IDC_RADIO_50K;
    default:
      return app::IDC_RADIO_TIMER_10K;
  }
}

ParseResult ParseCommand(std::string_view text, std::string_view where) {
  Command c;
  // The trimmed text is what Parse reads and what error messages quote.
  c.text = std::string(base::Trim(text));
  c.where = std::string(where);
  const std::string why = Parse(c.text, c);
  // The message leads with the place and the quoted command, such as "command 2" or "plan.txt:3".
  if (!why.empty()) return {{}, c.where + " " + base::Quoted(c.text) + ": " + why};
  return {{std::move(c)}, {}};
}

ParseResult ParseBatch(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> pieces;
  std::size_t start = 0;
  // The `<=` lets an empty text, or one ending in ';', run once more on an empty piece, which is
  // skipped. CommandEnd also stops at line breaks, so these split commands too. "connect;status"
  // gives the pieces [0,7) and [8,14).
  while (start <= text.size()) {
    const std::size_t end = CommandEnd(text, start, ";");
    const auto piece = base::Trim(text.substr(start, end - start));
    if (!piece.empty()) {
      // The check comes before adding, so the 10001st non-empty piece refuses the batch. Places
      // count only kept pieces.
      if (pieces.size() == kMaxBatchCommands) return TooManyCommands();
      pieces.emplace_back(std::string(piece), "command " + std::to_string(pieces.size() + 1));
    }
    start = end + 1;
  }
  return Collect(std::move(pieces));
}

ParseResult ParseBatchFile(std::string_view contents, std::string_view fileName) {
  std::vector<std::pair<std::string, std::string>> pieces;
  // As HEX files are read: a UTF-8 byte-order mark at the start is dropped, and LF, CR LF and a
  // lone CR each end a line.
  if (contents.starts_with("\xEF\xBB\xBF")) contents.remove_prefix(3);
  std::size_t start = 0;
  // line counts every line, blank and comment lines included, so messages name the line as the
  // file has it.
  for (int line = 1; start <= contents.size(); ++line) {
    std::size_t end = contents.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = contents.size();
    std::string_view text = contents.substr(start, end - start);
    start = end + 1;
    // A CR LF pair is stepped over as one break; a lone CR or LF counts as one line end each.
    if (end + 1 < contents.size() && contents[end] == '\r' && contents[end + 1] == '\n') ++start;
    // A NUL anywhere refuses the whole file, not just its line.
    if (text.find('\0') != std::string_view::npos) {
      return {{},
              std::string(fileName) + ":" + std::to_string(line) +
                  ": NUL byte: not a text file; nothing was read"};
    }
    // A '#' inside a word (a file name such as "run#2.hex") or inside double quotes is not a
    // comment.
    for (std::size_t i = 0; i < text.size();) {
      // In `program-pic run#2.hex # first`, the '#' after 'n' is passed over and the search goes
      // on after it; the '#' after the blank cuts the line.
      const std::size_t hash = CommandEnd(text, i, "#");
      if (hash >= text.size()) break;
      if (hash == 0 || base::IsBlank(text[hash - 1])) {
        text = text.substr(0, hash);
        break;
      }
      i = hash + 1;
    }
    text = base::Trim(text);
    if (!text.empty()) {
      // The same limit as for --batch, checked before the piece is kept.
      if (pieces.size() == kMaxBatchCommands) return TooManyCommands();
      pieces.emplace_back(std::string(text), std::string(fileName) + ":" + std::to_string(line));
    }
  }
  return Collect(std::move(pieces));
}

}  // namespace batch
