// The wiring and timing window's view of the panel, and the window itself, which each host
// draws from the same picture.

#include <optional>
#include <string>

#include "app/chid_test_dlg.h"
#include "app/resource_ids.h"
#include "params/parameter_tables.h"
#include "params/wiring.h"
#include "params/wiring_drawing.h"
#include "ui/window_port.h"

namespace app {

namespace {

// An edit's digits as a number; empty for anything else (an empty edit while typing).
std::optional<int> Digits(const std::string& text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

params::PanelSnapshot Chid_testDlg::WiringSnapshot() {
  params::PanelSnapshot p;
  p.generation = m_nBoardGeneration;
  p.listsFilled = m_comboStep1.GetCount() > 0;
  const auto lists = PinLists();
  for (std::size_t i = 0; i < lists.size(); ++i) p.pinEntry[i] = lists[i]->GetCurSel();
  p.motorOnPin = m_comboMotorOnPin.GetCurSel();
  p.activeHigh = m_checkActiveHigh.GetCheck() == 1;
  // What the edits show, typed text included; the member where an edit holds no number.
  p.stepDurationUs = Digits(m_editStepDuration.GetWindowText()).value_or(m_nStepDuration);
  p.dirDelayUs = Digits(m_editDirDelay.GetWindowText()).value_or(m_nDirDelay);
  p.braxoMode = m_checkBraxoMode.GetCheck() == 1 ? 1 : 0;
  p.timerChoice = m_nTimerChoice;
  p.stepRate = m_nStepRate;
  if (auto* window = GetWindow()) {
    for (int choice = 0; choice < static_cast<int>(params::kTimerChoices.size()); ++choice) {
      const int id = choice == 0   ? IDC_RADIO_TIMER_10K
                     : choice == 1 ? IDC_RADIO_20K
                                   : IDC_RADIO_50K;
      if (window->GetCheck(id) == 1) p.timerChoice = choice;
    }
    if (const auto rate = Digits(window->GetText(IDC_EDIT_STEP_RATE))) {
      p.stepRate = static_cast<std::uint32_t>(*rate);
    }
  }
  return p;
}

params::PanelParameters Chid_testDlg::PanelValues() {
  const params::PanelSnapshot p = WiringSnapshot();
  params::PanelParameters v;
  v.stepDurationUs = p.stepDurationUs;
  v.dirDelayUs = p.dirDelayUs;
  v.braxoMode = p.braxoMode == 1;
  if (params::TimerPeriodUs(p.timerChoice)) v.timerChoice = p.timerChoice;
  for (int i = 0; i < params::kPinListCount; ++i) {
    const int bit =
        params::DataBitForEntry(p.generation, i, p.pinEntry[static_cast<std::size_t>(i)]);
    if (p.listsFilled && bit >= 0) v.pinBit[static_cast<std::size_t>(i)] = bit;
  }
  if (p.motorOnPin == params::kMotorOnPin1 || p.motorOnPin == params::kMotorOnPin17) {
    v.motorOnPin = p.motorOnPin;
  }
  v.activeHigh = p.activeHigh;
  const int mode = m_comboStepMode.GetCurSel();
  if (mode >= 0 && mode < static_cast<int>(params::StepModeEntries().size())) v.stepMode = mode;
  return v;
}

params::Drawing Chid_testDlg::WiringDrawing() {
  return params::DrawWiring(
      WiringSnapshot(),
      params::BoardDescription(m_nBoardGeneration, m_bBoardPresent != 0, m_strBoardVersion));
}

void Chid_testDlg::OnShowWiring() {
  BeginCommand();
  // The hosts with a window system draw it; the headless host has none to open.
  ui::CurrentHost().OpenCompanionWindow(static_cast<int>(IDM_WIRING), *this);
}

}  // namespace app
