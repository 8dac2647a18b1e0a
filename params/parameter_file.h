// Parameter files: a board's parameters as text, one `key = value` a line, with the keys and the
// values that batch mode's `set` takes, `#` comments, and the `generation` and `version` keys
// that say what the file was saved from. Reading checks every line and refuses the whole file
// at the first fault, naming its line; writing gives what reading takes back unchanged.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "params/parameter_ids.h"

namespace params {

// The panel's parameters; empty: not given (a list without a selection, a key not in the file).
struct PanelParameters {
  std::optional<int> stepDurationUs;
  std::optional<int> dirDelayUs;
  std::optional<bool> braxoMode;
  std::optional<int> timerChoice;  // 0, 1, 2
  // Data bits 0 to 7 in m_nPinIndex order.
  std::array<std::optional<int>, kPinListCount> pinBit{};
  std::optional<int> motorOnPin;  // kMotorOnPin1 or kMotorOnPin17
  std::optional<bool> activeHigh;
  std::optional<int> stepMode;  // 0 to 4

  friend bool operator==(const PanelParameters&, const PanelParameters&) = default;
};

struct ParameterFile {
  int generation = 0;
  std::string version;
  PanelParameters values;
  // Where each was read, for messages: the line of `generation` and of each key (0: not given).
  int generationLine = 0;
  std::array<int, 15> keyLine{};
};

// The largest file read: far more than any parameter file needs.
inline constexpr std::size_t kMaxParameterFileBytes = 64 * 1024;

// The keys in the order a file lists them.
inline constexpr std::array<std::string_view, 15> kParameterKeys = {
    "step-duration", "dir-delay", "braxo",        "timer",       "step1",
    "step2",         "step3",     "step4",        "dir1",        "dir2",
    "dir3",          "dir4",      "motor-on-pin", "active-high", "step-mode"};

struct ParameterFileError {
  int line = 0;  // 0: the file as a whole
  std::string reason;
};

struct ParameterFileRead {
  std::optional<ParameterFile> file;
  ParameterFileError error;  // when file is empty
};

ParameterFileRead ReadParameterFile(std::string_view text);

// The file's text, lines ending in "\n". The version text is quoted, with `\"`, `\\` and
// `\xHH` for control characters, so any reply of the board makes one line.
std::string WriteParameterFile(const ParameterFile& file);

// The pin set a panel's lists hold.
enum class PanelPinSet {
  kNone,         // the lists are empty (no Connect yet, or a BRAXO board)
  kGeneration1,  // the fixed odd and even sets
  kAllPins,
};
PanelPinSet PinSetOfGeneration(int generation, bool listsFilled);

// Whether the file may be loaded into a panel of `generation` whose lists hold `pinSet`: a file
// saved for another pin set, or with pins for empty lists, or the 50 kHz timer for a board
// without it, is refused with the line of its key.
std::optional<ParameterFileError> CheckFileForPanel(const ParameterFile& file, int generation,
                                                    PanelPinSet pinSet);

// A value as the file writes it ("Pin5(D3)", "on", "1/2 step", "50"); empty when not given.
std::string ValueText(const PanelParameters& values, std::size_t keyIndex);

struct ParameterDifference {
  std::string key;
  std::string fileValue;   // "(none)" when not given
  std::string panelValue;  // "(none)" when not given
};

// Each value that differs, in key order; keys the file does not give are not compared.
std::vector<ParameterDifference> DiffParameters(const PanelParameters& file,
                                                const PanelParameters& panel);

// "step-duration: file 10, panel 2".
std::string DifferenceText(const ParameterDifference& difference);

}  // namespace params
