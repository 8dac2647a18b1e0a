// "Save parameters..." and "Load parameters...": the panel's parameters to and from a text file.
// Loading fills the panel as a preset does and never programs the board.

#include <string>

#include "app/chid_test_dlg.h"
#include "base/utf8_path.h"
#include "params/handlers/parameter_file_io.h"
#include "params/parameter_file.h"
#include "params/parameter_tables.h"
#include "ui/window_port.h"

namespace app {

namespace {

constexpr std::string_view kSaveCaption = "Save parameters";
constexpr std::string_view kLoadCaption = "Load parameters";
constexpr std::string_view kFilterName = "ZBK parameters";
constexpr std::string_view kPattern = "*.zbk";
constexpr std::string_view kExtension = "zbk";

// Without a window nothing is shown; the log line and outcome set beside each box still record the
// result.
void Box(Chid_testDlg& dlg, const std::string& text, std::string_view caption, unsigned type) {
  if (auto* window = dlg.GetWindow()) window->MessageBox(text, caption, type);
}

// Log lines use the file name alone; if the chosen path has no file-name part, the whole chosen
// text stands in.
std::string NameOf(const std::string& chosen) {
  const std::string name = base::PathFromUtf8(chosen).filename().string();
  return name.empty() ? chosen : name;
}

// The refusal, told in the log (where the file's name is enough) and in a box, and kept as the
// outcome.
void Refuse(Chid_testDlg& dlg, std::string_view caption, const std::string& why,
            const std::string& shortWhy) {
  dlg.AppendLog(std::string(caption) + ": " + shortWhy);
  Box(dlg, why + ".\r\n\r\nNothing on the panel was changed.", caption,
      ui::MB_OK | ui::MB_ICONEXCLAMATION);
  dlg.SetOutcome(Outcome::kRefused, why);
}

}  // namespace

void Chid_testDlg::OnSaveParams() {
  BeginCommand();
  // The saved file records the generation, so saving waits until Connect has set one at least
  // kGenerationBraxo; any lower value is refused.
  if (m_nBoardGeneration < params::kGenerationBraxo) {
    const std::string why = "Connect ZBK first: the file records the board's generation";
    AppendLog(std::string(kSaveCaption) + ": " + why);
    Box(*this, why + ".", kSaveCaption, ui::MB_OK | ui::MB_ICONEXCLAMATION);
    SetOutcome(Outcome::kRefused, why);
    return;
  }
  params::ParameterFile file;
  file.generation = m_nBoardGeneration;
  file.version = m_strBoardVersion;
  file.values = PanelValues();
  // A file must load again: a duration a byte cannot carry is refused here as Program ZBK does.
  const auto bad = params::FirstDurationOutOfRange(file.values.stepDurationUs.value_or(0),
                                                   file.values.dirDelayUs.value_or(0));
  // A duration the panel leaves unset is checked as 0 and cannot cause a refusal. This refusal
  // shows a box and sets the outcome but adds no log line.
  if (bad != params::DurationField::kNone) {
    const std::string why = params::DurationRangeMessage(bad);
    Box(*this, why, kSaveCaption, ui::MB_OK | ui::MB_ICONEXCLAMATION);
    SetOutcome(Outcome::kRefused, why);
    return;
  }

  // No value means the user closed the dialog; that is recorded as cancelled rather than as a
  // failure.
  const auto chosen = ui::CurrentHost().GetSaveFileName(kFilterName, kPattern, kExtension);
  if (!chosen) {
    SetOutcome(Outcome::kCancelled, kNoParamsFileChosen);
    return;
  }
  // Any text back from SaveParameterText is its "x.zbk: reason", shown in both the log and the
  // box.
  if (const std::string failed = SaveParameterText(*chosen, params::WriteParameterFile(file));
      !failed.empty()) {
    AppendLog(std::string(kSaveCaption) + ": " + failed + "; nothing was written");
    Box(*this, "Could not write " + failed + ".", kSaveCaption, ui::MB_OK | ui::MB_ICONSTOP);
    SetOutcome(Outcome::kFailed, kSaveFailed);
    return;
  }
  AppendLog("Parameters saved to " + NameOf(*chosen));
}

void Chid_testDlg::OnLoadParams() {
  BeginCommand();
  const auto chosen = ui::CurrentHost().GetOpenFileName(kFilterName, kPattern);
  if (!chosen) {
    SetOutcome(Outcome::kCancelled, kNoParamsFileChosen);
    return;
  }
  // A missing, unopenable or unreadable file is refused before any parsing, so the panel stays as
  // it was.
  const FileText text = ReadParameterFileText(*chosen);
  if (!text.ok) {
    Refuse(*this, kLoadCaption, text.error, text.error);
    return;
  }
  const std::string name = NameOf(*chosen);
  const params::ParameterFileRead read = params::ReadParameterFile(text.text);
  // "file: line: reason", the file named as it was given.
  auto where = [&](const std::string& file, const params::ParameterFileError& e) {
    return file + ": " + (e.line > 0 ? std::to_string(e.line) + ": " : std::string()) + e.reason;
  };
  auto refuse = [&](const params::ParameterFileError& e) {
    // The box and the outcome name the path as chosen; the log names only the file.
    Refuse(*this, kLoadCaption, where(*chosen, e), where(name, e));
  };
  if (!read.file) {
    refuse(read.error);
    return;
  }
  // The pin set depends on the generation and on whether Connect has already filled the Step 1
  // list.
  const params::PanelPinSet pins =
      params::PinSetOfGeneration(m_nBoardGeneration, m_comboStep1.GetCount() > 0);
  // Every check runs before any member changes, so a refused file leaves the whole panel
  // untouched.
  if (const auto refused = params::CheckFileForPanel(*read.file, m_nBoardGeneration, pins)) {
    refuse(*refused);
    return;
  }

  // As a preset: members and list selections, then the enable rules and the data exchange.
  const params::PanelParameters& v = read.file->values;
  // Only values the file holds are taken; each absent one keeps the panel's current value.
  if (v.stepDurationUs) m_nStepDuration = *v.stepDurationUs;
  if (v.dirDelayUs) m_nDirDelay = *v.dirDelayUs;
  if (v.braxoMode) m_nBraxoMode = *v.braxoMode ? 1 : 0;
  if (v.timerChoice) m_nTimerChoice = *v.timerChoice;
  const auto lists = PinLists();
  for (std::size_t i = 0; i < lists.size(); ++i) {
    if (!v.pinBit[i]) continue;
    m_nPinIndex[i] = *v.pinBit[i];
    // The member keeps the file's byte, and the list shows the entry that byte has in this
    // generation's pin set.
    lists[i]->SetCurSel(params::PinEntryForByte(m_nBoardGeneration, *v.pinBit[i]));
  }
  if (v.motorOnPin) {
    m_nMotorOnPin = *v.motorOnPin;
    m_comboMotorOnPin.SetCurSel(m_nMotorOnPin);
  }
  if (v.activeHigh) m_checkActiveHigh.SetCheck(*v.activeHigh ? 1 : 0);
  if (v.stepMode) {
    m_nStepMode = *v.stepMode;
    m_comboStepMode.SetCurSel(m_nStepMode);
  }
  // The enable rules are reapplied only once a Connect has first set them, as ApplyPreset does.
  if (m_bRulesApplied) UpdateParameterControls();
  // Pushes the members into the edit fields and check boxes.
  UpdateData(false);
  AppendLog("Parameters loaded from " + name);
}

}  // namespace app
