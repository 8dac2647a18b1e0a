/*
 * Derives two views from a PanelSnapshot: the connector's pin map (WiringOf) and the step timing
 * (TimingOf). It also turns them into text: WiringReport's lines, ConflictText and wrapped warning
 * lines. WiringOf marks each connector pin's role, then places each pin list's selected entry on
 * the data pin for its bit, so a pin can carry several signals. TimingOf picks the timer and the
 * durations, using fixed ones in BRAXO mode. It checks that delay and pulse fit in the step period
 * and adds notes on how each generation's cut commands treat that period.
 */
#include "params/wiring.h"

#include <algorithm>

#include "params/parameter_tables.h"

namespace params {

namespace {

// Indexed by pin list position: the four Step lists first, then the four Dir lists.
constexpr std::array<std::string_view, kPinListCount> kSignalNames = {
    "Motor1 (YL) Step", "Motor2 (XL) Step", "Motor3 (YR) Step", "Motor4 (XR) Step",
    "Motor1 (YL) Dir",  "Motor2 (XL) Dir",  "Motor3 (YR) Dir",  "Motor4 (XR) Dir"};

// The 'q' form carries at most this many timer ticks (generations 2 and 3).
constexpr std::int64_t kMaxQTicks = 480;

// A whole number of microseconds followed by its unit.
std::string Us(std::int64_t us) {
  return std::to_string(us) + " \xC2\xB5s";
}

// "A", "A and B", "A, B and C".
std::string JoinAnd(const std::vector<std::string_view>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
    out += names[i];
  }
  return out;
}

}  // namespace

// Positions outside the pin lists give an empty name.
std::string_view SignalName(int pinIndexPosition) {
  if (pinIndexPosition < 0 || pinIndexPosition >= kPinListCount) return {};
  return kSignalNames[static_cast<std::size_t>(pinIndexPosition)];
}

std::string_view DataPinName(int dataBit) {
  const auto entries = GetPinSet(PinSetId::kAllPins).entries;
  if (dataBit < 0 || dataBit >= static_cast<int>(entries.size())) return {};
  return entries[static_cast<std::size_t>(dataBit)];
}

// Generation 1 lists have four entries and the others eight. An entry outside that range, such as
// -1 for a list without a selection, gives -1, which callers skip.
int DataBitForEntry(int generation, int pinIndexPosition, int entry) {
  const PinListKind kind = PinListKindAt(pinIndexPosition);
  const int entries = generation == kGeneration1 ? 4 : 8;
  if (entry < 0 || entry >= entries) return -1;
  return PinByteForEntry(generation, kind, entry);
}

Wiring WiringOf(const PanelSnapshot& panel) {
  Wiring w;
  // Pins are numbered from 1 and stored at pin - 1. The eight pins from kFirstDataPin carry data
  // bits 0 to 7 in order, and pins from kFirstGroundPin on are ground.
  for (int pin = 1; pin <= kConnectorPins; ++pin) {
    PinUse& use = w.pins[static_cast<std::size_t>(pin - 1)];
    use.pin = pin;
    if (pin >= kFirstDataPin && pin < kFirstDataPin + 8) {
      use.role = PinRole::kData;
      use.dataBit = pin - kFirstDataPin;
    } else if (pin >= kFirstGroundPin) {
      use.role = PinRole::kGround;
    }
  }
  // A BRAXO board and empty lists both leave every data pin without signals. Only filled lists set
  // the state to kSet and fill carried.
  if (panel.generation == kGenerationBraxo) {
    w.state = PinsState::kBraxo;
    return w;
  }
  if (!panel.listsFilled) return w;
  w.state = PinsState::kSet;
  w.generation1Sets = panel.generation == kGeneration1;
  for (int i = 0; i < kPinListCount; ++i) {
    const int bit = DataBitForEntry(panel.generation, i, panel.pinEntry[static_cast<size_t>(i)]);
    if (bit < 0) continue;
    // Bit b sits on pin kFirstDataPin + b, hence the - 1 for the zero-based array. Two lists that
    // choose the same bit both land in that pin's carried list.
    w.pins[static_cast<std::size_t>(kFirstDataPin + bit - 1)].carried.push_back(i);
  }
  for (const PinUse& use : w.pins) {
    if (use.conflict()) w.conflictPins.push_back(use.pin);
  }
  // The motor-on role replaces the earlier role of pin 1 or 17. Any other motorOnPin value leaves
  // the pins' roles as they were.
  if (panel.motorOnPin == kMotorOnPin1 || panel.motorOnPin == kMotorOnPin17) {
    w.motorOnPin = panel.motorOnPin == kMotorOnPin1 ? 1 : 17;
    w.pins[static_cast<std::size_t>(w.motorOnPin - 1)].role = PinRole::kMotorOn;
  }
  w.activeHigh = panel.activeHigh;
  return w;
}

std::string ConflictText(const Wiring& wiring, int pin) {
  if (pin < 1 || pin > kConnectorPins) return {};
  const PinUse& use = wiring.pins[static_cast<std::size_t>(pin - 1)];
  std::vector<std::string_view> names;
  for (int s : use.carried) names.push_back(SignalName(s));
  return std::string(DataPinName(use.dataBit)) + " carries " + JoinAnd(names);
}

// Each conflict becomes one or more lines of at most maxChars bytes, wrapped at spaces.
// Continuation lines start with two spaces that count toward the limit, and a word longer than
// maxChars stays whole on its own line. With maxChars 20, "Warning: Pin5(D3) carries ..." gives
// "Warning: Pin5(D3)" (17) and then "  carries ...".
std::vector<std::string> ConflictWarningLines(const Wiring& wiring, std::size_t maxChars) {
  const std::string indent = "  ";
  std::vector<std::string> lines;
  for (int pin : wiring.conflictPins) {
    const std::string text = "Warning: " + ConflictText(wiring, pin);
    std::string line;
    std::size_t start = 0;
    // Whole words while they fit; later lines are indented.
    while (start < text.size()) {
      std::size_t end = text.find(' ', start);
      if (end == std::string::npos) end = text.size();
      const std::string word = text.substr(start, end - start);
      start = end + 1;
      const bool fresh = line.empty() || line == indent;
      if (!fresh && line.size() + 1 + word.size() > maxChars) {
        lines.push_back(line);
        line = indent;
      }
      if (!line.empty() && line != indent) line += ' ';
      line += word;
    }
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

StepTiming TimingOf(const PanelSnapshot& panel) {
  StepTiming t;
  t.braxo = panel.braxoMode == 1;
  // BRAXO mode ignores the panel's timer, delay and pulse and uses the fixed BRAXO values.
  const int choice = t.braxo ? kBraxoTimerChoice : panel.timerChoice;
  const bool known = choice >= 0 && choice < static_cast<int>(kTimerChoices.size());
  // No radio chosen: the cuts count it as 10 kHz.
  const TimerChoice timer = kTimerChoices[known ? static_cast<std::size_t>(choice) : 0];
  t.tickUs = timer.periodUs;
  t.timerKilohertz = timer.kilohertz;
  t.dirDelayUs = t.braxo ? kBraxoDirDelayUs : panel.dirDelayUs;
  t.stepDurationUs = t.braxo ? kBraxoStepDurationUs : panel.stepDurationUs;
  t.stepRate = panel.stepRate;
  // The period is R x 100 microseconds. fastestRate is the smallest R whose period covers delay
  // plus pulse, rounded up and at least 1: 30 + 90 = 120 gives 2.
  t.periodUs = std::int64_t{panel.stepRate} * 100;
  const std::int64_t busy = std::int64_t{t.dirDelayUs} + t.stepDurationUs;
  t.fits = busy <= t.periodUs;
  t.fastestRate = static_cast<std::uint32_t>(std::max<std::int64_t>(1, (busy + 99) / 100));

  const std::int64_t ticks = t.periodUs / t.tickUs;  // R × 100 is a whole number of ticks
  // Boards that IsLaterGeneration accepts get only the tick-limit note. For example, with a
  // 20-microsecond tick, R 100 gives 10000 / 20 = 500 ticks, which is over the limit.
  if (IsLaterGeneration(panel.generation)) {
    if (ticks > kMaxQTicks) {
      t.notes.push_back("Cut Forward and Cut Back send no cut: " + std::to_string(ticks) +
                        " ticks is more than the 480 a 'q' command carries");
    }
    return t;
  }
  // On other boards Cut Back sends R as a tick count, so any tick other than 100 microseconds
  // scales its period. R 10 with 50-microsecond ticks gives 500 microseconds, 2 times faster than
  // 1000.
  if (t.tickUs != 100) {
    const std::int64_t backUs = std::int64_t{panel.stepRate} * t.tickUs;
    t.notes.push_back("Cut Back sends R itself as the period: " + std::to_string(panel.stepRate) +
                      " ticks of " + Us(t.tickUs) + " = " + Us(backUs) + ", " +
                      std::to_string(100 / t.tickUs) + " times faster");
  }
  // Cut Forward sends the tick count in one byte. R 300 with 100-microsecond ticks is 300 ticks,
  // which goes out as 44, that is 4400 microseconds.
  if (ticks > 255) {
    const std::int64_t wrapped = ticks % 256;
    t.notes.push_back("Cut Forward's period byte wraps: " + std::to_string(ticks) +
                      " ticks go out as " + std::to_string(wrapped) + " = " +
                      Us(wrapped * t.tickUs));
  }
  return t;
}

std::vector<std::string> WiringReport(const PanelSnapshot& panel) {
  const Wiring w = WiringOf(panel);
  const StepTiming t = TimingOf(panel);
  std::vector<std::string> out;
  out.push_back("Connector: 25 pins, 1 to 13 over 14 to 25, seen from the cable side");
  // kSet adds a line only for generation 1's fixed sets.
  switch (w.state) {
    case PinsState::kBraxo:
      out.push_back("Pins: a BRAXO board; its pins are not set from here");
      break;
    case PinsState::kNotSet:
      out.push_back("Pins: not set yet; Connect ZBK fills the pin lists");
      break;
    case PinsState::kSet:
      if (w.generation1Sets) {
        out.push_back(
            "Pins: generation 1 fixed sets: Step on odd data bits (pins 3, 5, 7, 9), Dir on even "
            "data bits (pins 2, 4, 6, 8)");
      }
      break;
  }
  // One line per connector pin, in pin order. Data pins show their signals only once the lists are
  // set.
  for (const PinUse& use : w.pins) {
    std::string line = "pin " + std::to_string(use.pin);
    if (use.role == PinRole::kData) line += " (D" + std::to_string(use.dataBit) + ")";
    line += ": ";
    switch (use.role) {
      case PinRole::kGround:
        line += "ground";
        break;
      case PinRole::kMotorOn:
        line += std::string("Motor ON, ") + (w.activeHigh ? "active high" : "active low");
        break;
      case PinRole::kData: {
        if (w.state != PinsState::kSet) {
          line += "not set from here";
          break;
        }
        std::vector<std::string_view> names;
        for (int s : use.carried) names.push_back(SignalName(s));
        line += names.empty() ? std::string("unused") : JoinAnd(names);
        if (use.conflict()) line += " (conflict)";
        break;
      }
      case PinRole::kUnused:
        line += "unused";
        break;
    }
    out.push_back(line);
  }
  // The timing lines follow the pins, then come the notes and one line per conflict pin.
  out.push_back("Timer: " + std::to_string(t.timerKilohertz) + " kHz, tick " + Us(t.tickUs) +
                (t.braxo ? " (BRAXO mode: fixed values)" : ""));
  out.push_back("Dir before Step: " + Us(t.dirDelayUs) + "; Step pulse: " + Us(t.stepDurationUs));
  out.push_back("Step period: " + Us(t.periodUs) + " (Step rate " + std::to_string(t.stepRate) +
                " x 100 \xC2\xB5s)");
  const std::string sum = Us(std::int64_t{t.dirDelayUs} + t.stepDurationUs);
  if (t.fits) {
    out.push_back("Fits: delay and pulse take " + sum + " of the " + Us(t.periodUs));
  } else {
    out.push_back("Does not fit: delay and pulse take " + sum + ", more than the " +
                  Us(t.periodUs) + "; the fastest Step rate that fits is " +
                  std::to_string(t.fastestRate) + " (" + Us(std::int64_t{t.fastestRate} * 100) +
                  ")");
  }
  for (const auto& note : t.notes) out.push_back("Note: " + note);
  for (int pin : w.conflictPins) out.push_back("Conflict: " + ConflictText(w, pin));
  return out;
}

}  // namespace params
