// What the panel's values mean on the connector and in time: which pin carries which signal,
// pins given two signals, and one step's timing against the step period. Pure: the window's
// drawing, `show wiring` and Program ZBK's warning are all made from these.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "params/parameter_ids.h"

namespace params {

// The panel as the wiring reads it.
struct PanelSnapshot {
  int generation = -1;       // m_nBoardGeneration
  bool listsFilled = false;  // a Connect has given the pin lists a pin set
  // List selections in m_nPinIndex order (-1: none).
  std::array<int, kPinListCount> pinEntry{-1, -1, -1, -1, -1, -1, -1, -1};
  int motorOnPin = -1;  // Motor ON list selection: 0 = "Pin1", 1 = "Pin17"
  bool activeHigh = false;
  int stepDurationUs = 0;
  int dirDelayUs = 0;
  int braxoMode = 0;
  int timerChoice = 0;
  std::uint32_t stepRate = 0;  // the test panel's "Step rate" R, in 100 µs
};

// Connector pins of the 25-pin connector.
inline constexpr int kConnectorPins = 25;
inline constexpr int kFirstDataPin = 2;  // data bit k drives pin k + 2
inline constexpr int kFirstGroundPin = 18;

// "Motor1 (YL) Step" ... "Motor4 (XR) Dir", in m_nPinIndex order.
std::string_view SignalName(int pinIndexPosition);
// "Pin5(D3)" for data bit 3.
std::string_view DataPinName(int dataBit);

enum class PinsState {
  kNotSet,  // no Connect has filled the pin lists
  kBraxo,   // a BRAXO board: its pins are not set from here
  kSet,
};

enum class PinRole { kUnused, kData, kMotorOn, kGround };

struct PinUse {
  int pin = 0;  // 1 to 25
  PinRole role = PinRole::kUnused;
  int dataBit = -1;          // kData: 0 to 7
  std::vector<int> carried;  // kData: m_nPinIndex positions, in that order
  bool conflict() const { return carried.size() > 1; }
};

struct Wiring {
  PinsState state = PinsState::kNotSet;
  bool generation1Sets = false;  // the fixed odd (Step) and even (Dir) sets of generation 1
  int motorOnPin = 0;            // 1 or 17; 0 when the list has no selection
  bool activeHigh = false;
  std::array<PinUse, kConnectorPins> pins{};  // pin 1 first
  // The data pins given more than one signal, in pin order.
  std::vector<int> conflictPins;
};

// The data bit a list selection drives at `generation`; -1 for no selection or one outside the
// list's pin set.
int DataBitForEntry(int generation, int pinIndexPosition, int entry);

Wiring WiringOf(const PanelSnapshot& panel);

// "Pin5(D3) carries Motor1 (YL) Step and Motor2 (XL) Step".
std::string ConflictText(const Wiring& wiring, int pin);

// Program ZBK's warning for each conflict, cut into lines of at most `maxChars` characters
// (the log's 99), later lines indented.
std::vector<std::string> ConflictWarningLines(const Wiring& wiring, std::size_t maxChars = 99);

// ---- Timing ------------------------------------------------------------------------------

struct StepTiming {
  bool braxo = false;  // the fixed BRAXO values are drawn
  int tickUs = 100;
  int timerKilohertz = 10;
  int dirDelayUs = 0;
  int stepDurationUs = 0;
  std::uint32_t stepRate = 0;
  std::int64_t periodUs = 0;      // R × 100 µs, as Cut Forward means it
  bool fits = false;              // delay + pulse at most the period
  std::uint32_t fastestRate = 1;  // the smallest R at which they fit
  // Where the board gets another period than R × 100 µs.
  std::vector<std::string> notes;
};

StepTiming TimingOf(const PanelSnapshot& panel);

// The facts as text: one line per pin, then the timing figures and any conflict.
std::vector<std::string> WiringReport(const PanelSnapshot& panel);

}  // namespace params
