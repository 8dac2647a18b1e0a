/*
 * Sets up the main dialog and routes its messages. DoDataExchange binds controls and number fields
 * to members and range-checks two of the fields. A message map, built once, sends menu, button,
 * system-menu and timer messages to the handlers. OnInitDialog fills the system menu, writes the
 * default field values and fills the preset, motor-on-pin and step-mode lists. It then looks for
 * the board: if one is found, Connect runs at once; if access was refused, the connect prompt
 * waits instead. The application object only runs this dialog modally.
 */
#include "app/chid_test_dlg.h"

#include "app/resource_ids.h"
#include "hidlink/hid_link.h"
#include "params/parameter_tables.h"
#include "ui/resources.h"

namespace app {

using namespace ui;

namespace {

// The check of a number field, with the limits that batch mode also takes.
void DDV_Limits(CDataExchange& dx, std::uint32_t value, params::NumberField field) {
  // The range comes from the shared params table, so changing a limit there changes this check as
  // well.
  const params::NumberFieldLimits& limits = params::LimitsOf(field);
  DDV_MinMaxUInt(dx, value, limits.min, limits.max);
}

}  // namespace

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

Chid_testDlg::Chid_testDlg()
    : CDialog(IDD_HID_TEST_DIALOG), m_hIcon(IDR_MAINFRAME), m_connectPrompt(IDD_CONNECT_PROMPT) {}

// Each DDV_Limits call comes right after the DDX_Text of the value it checks. Motors, cut repeat,
// dir delay and step duration get no range check here. The dir-delay and step-duration edits are
// bound twice: once as controls, so they can be enabled, and once as numbers.
void Chid_testDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Control(dx, IDC_CHECK_CONNECTED, m_checkConnected);
  DDX_Control(dx, IDC_LIST_LOG, m_listLog);
  DDX_Control(dx, IDC_CHECK_PIC_REV_A, m_checkPicRevA);
  DDX_Control(dx, IDC_EDIT_ADDR, m_editAddr);
  DDX_Control(dx, IDC_EDIT_STEP_DURATION, m_editStepDuration);
  DDX_Control(dx, IDC_EDIT_DIR_DELAY, m_editDirDelay);
  DDX_Control(dx, IDC_CHECK_BRAXO_MODE, m_checkBraxoMode);
  DDX_Control(dx, IDC_RADIO_50K, m_radio50k);
  DDX_Text(dx, IDC_EDIT_STEPS, m_nSteps);
  DDV_Limits(dx, m_nSteps, params::NumberField::kSteps);
  DDX_Text(dx, IDC_EDIT_STEP_RATE, m_nStepRate);
  DDV_Limits(dx, m_nStepRate, params::NumberField::kStepRate);
  DDX_Text(dx, IDC_EDIT_MOTORS, m_nMotors);
  DDX_Text(dx, IDC_EDIT_CUT_REPEAT, m_nCutRepeat);
  DDX_Text(dx, IDC_EDIT_DIR_DELAY, m_nDirDelay);
  DDX_Text(dx, IDC_EDIT_STEP_DURATION, m_nStepDuration);
  DDX_Check(dx, IDC_CHECK_BRAXO_MODE, m_nBraxoMode);
  // IDC_RADIO_TIMER_10K is the radio that starts its group in the main template, followed by the
  // 20KHz and 50KHz radios.
  DDX_Radio(dx, IDC_RADIO_TIMER_10K, m_nTimerChoice);
  DDX_Control(dx, IDC_COMBO_STEP1, m_comboStep1);
  DDX_Control(dx, IDC_COMBO_STEP2, m_comboStep2);
  DDX_Control(dx, IDC_COMBO_STEP3, m_comboStep3);
  DDX_Control(dx, IDC_COMBO_STEP4, m_comboStep4);
  DDX_Control(dx, IDC_COMBO_DIR1, m_comboDir1);
  DDX_Control(dx, IDC_COMBO_DIR2, m_comboDir2);
  DDX_Control(dx, IDC_COMBO_DIR3, m_comboDir3);
  DDX_Control(dx, IDC_COMBO_DIR4, m_comboDir4);
  DDX_Control(dx, IDC_COMBO_PRESET, m_comboPreset);
  DDX_Control(dx, IDC_COMBO_MOTOR_ON_PIN, m_comboMotorOnPin);
  DDX_Control(dx, IDC_COMBO_STEP_MODE, m_comboStepMode);
  DDX_Control(dx, IDC_CHECK_ACTIVE_HIGH, m_checkActiveHigh);
}

const MessageMap<Chid_testDlg>& Chid_testDlg::GetMessageMap() {
  // The lambda runs on the first call only; every later call returns the same map.
  static const MessageMap<Chid_testDlg> map = [] {
    MessageMap<Chid_testDlg> m;
    // Several commands are reachable twice: through OnClicked from the menu bar, and through
    // OnSysCommand from the system menu. The recent-file range stays clear of the boards' ids
    // (0x0110 to 0x0110 + 16 - 1 = 0x011F) only while RecentFiles::kMost is at most 16.
    m.OnSysCommand(&Chid_testDlg::OnSysCommand)
        .OnPaint(&Chid_testDlg::OnPaint)
        .OnTimer(&Chid_testDlg::OnTimer)
        .OnClicked(IDC_BUTTON_CONNECT, &Chid_testDlg::OnBnClickedConnect)
        .OnClicked(IDC_BUTTON_STATUS, &Chid_testDlg::OnBnClickedStatus)
        .OnClicked(IDC_BUTTON_CUT_FORWARD, &Chid_testDlg::OnBnClickedCutForward)
        .OnClicked(IDC_BUTTON_MOTOR_ON, &Chid_testDlg::OnBnClickedMotorOn)
        .OnClicked(IDC_BUTTON_MOTOR_OFF, &Chid_testDlg::OnBnClickedMotorOff)
        .OnClicked(IDC_BUTTON_CUT_BACK, &Chid_testDlg::OnBnClickedCutBack)
        .OnClicked(IDC_BUTTON_READ_PIC, &Chid_testDlg::OnBnClickedReadPic)
        .OnClicked(IDC_BUTTON_PROGRAM_PIC, &Chid_testDlg::OnBnClickedProgramPic)
        .OnClicked(IDC_BUTTON_ERASE_PIC, &Chid_testDlg::OnBnClickedErasePic)
        .OnDestroy(&Chid_testDlg::OnDestroy)
        .OnClicked(IDC_CHECK_BRAXO_MODE, &Chid_testDlg::OnBnClickedBraxoMode)
        .OnClicked(IDC_BUTTON_PROGRAM, &Chid_testDlg::OnBnClickedProgram)
        .OnCommand(IDC_EDIT_ADDR, Notification::SetFocus, &Chid_testDlg::OnEnSetfocusAddr)
        .OnClicked(IDC_BUTTON_TEST_BUFFER, &Chid_testDlg::OnBnClickedTestBuffer)
        .OnCommand(IDC_COMBO_PRESET, Notification::SelChange, &Chid_testDlg::OnCbnSelchangePreset)
        .OnClicked(IDM_IDENTIFY_PIC, &Chid_testDlg::OnIdentifyPic)
        .OnClicked(IDM_VERIFY_PIC, &Chid_testDlg::OnVerifyPic)
        .OnClicked(IDM_SAVE_PIC, &Chid_testDlg::OnSavePic)
        .OnClicked(IDM_CHECK_HEX, &Chid_testDlg::OnCheckHexFile)
        .OnClicked(IDM_WIRING, &Chid_testDlg::OnShowWiring)
        .OnClicked(IDM_SAVE_PARAMS, &Chid_testDlg::OnSaveParams)
        .OnClicked(IDM_LOAD_PARAMS, &Chid_testDlg::OnLoadParams)
        .OnClicked(IDM_LOG_COPY, &Chid_testDlg::OnLogCopy)
        .OnClicked(IDM_LOG_SAVE, &Chid_testDlg::OnLogSave)
        .OnClicked(IDM_LOG_CLEAR, &Chid_testDlg::OnLogClear)
        .OnClicked(IDM_ABOUTBOX, &Chid_testDlg::OnAbout)
        .OnClickedRange(IDM_RECENT_FILE_FIRST, IDM_RECENT_FILE_FIRST + ui::RecentFiles::kMost - 1,
                        &Chid_testDlg::OnRecentFile)
        .OnClickedRange(IDM_BOARD_FIRST, IDM_BOARD_FIRST + kMostBoardsListed - 1,
                        &Chid_testDlg::OnChooseBoard)
        .OnInitMenu(&Chid_testDlg::OnInitMenu);
    return m;
  }();
  return map;
}

bool Chid_testDlg::ProcessMessage(const Message& message) {
  // Returns whatever Dispatch reports for this message.
  return GetMessageMap().Dispatch(*this, message);
}

bool Chid_testDlg::OnInitDialog() {
  CDialog::OnInitDialog();

  // The system menu is extended only when a window exists. The About item and its separator are
  // added only when IDS_ABOUTBOX loads as a non-empty string.
  if (auto* window = GetWindow()) {
    const std::string about = GetResources().LoadString(IDS_ABOUTBOX);
    if (!about.empty()) {
      window->AppendSystemMenuSeparator();
      window->AppendSystemMenuItem(static_cast<int>(IDM_ABOUTBOX), about);
    }
    // About stays the first item: Help (F1) asks for it.
    window->AppendSystemMenuSeparator();
    window->AppendSystemMenuItem(static_cast<int>(IDM_IDENTIFY_PIC),
                                 GetResources().LoadString(IDS_IDENTIFY_PIC));
    window->AppendSystemMenuItem(static_cast<int>(IDM_VERIFY_PIC),
                                 GetResources().LoadString(IDS_VERIFY_PIC));
    window->AppendSystemMenuItem(static_cast<int>(IDM_SAVE_PIC),
                                 GetResources().LoadString(IDS_SAVE_PIC));
    window->AppendSystemMenuSeparator();
    window->AppendSystemMenuItem(static_cast<int>(IDM_WIRING),
                                 GetResources().LoadString(IDS_WIRING));
    window->AppendSystemMenuItem(static_cast<int>(IDM_SAVE_PARAMS),
                                 GetResources().LoadString(IDS_SAVE_PARAMS));
    window->AppendSystemMenuItem(static_cast<int>(IDM_LOAD_PARAMS),
                                 GetResources().LoadString(IDS_LOAD_PARAMS));
  }
  // The hosts give every window of the program the application icon themselves.

  m_nSteps = 96;
  // Start-up field values. UpdateData(false) below writes them into the edits before any field is
  // read back.
  m_nStepRate = 20;
  m_editAddr.SetValue(0);
  m_nMotors = 255;
  UpdateData(false);

  // The preset combo is not sorted in the template, so list index 0 is table row 0, the same row
  // that ApplyPresetRow(0) applies.
  for (const auto& row : params::Presets()) m_comboPreset.AddString(row.entry);
  m_comboPreset.SetCurSel(0);

  // ApplyPresetRow sets members only, so a second UpdateData(false) is needed to show its values.
  ApplyPresetRow(0);
  UpdateData(false);

  // This combo is sorted, so selection 0 is the first entry in sorted order, not necessarily the
  // first entry of the table.
  for (auto entry : params::MotorOnPinEntries()) m_comboMotorOnPin.AddString(entry);
  m_comboMotorOnPin.SetCurSel(0);

  // The template seeds this combo with one blank entry. The combo is emptied from the end first,
  // so the remaining indexes stay valid and the blank entry is gone before the real entries
  // arrive.
  for (int i = m_comboStepMode.GetCount() - 1; i >= 0; --i) m_comboStepMode.DeleteString(i);
  for (auto entry : params::StepModeEntries()) m_comboStepMode.AddString(entry);
  m_comboStepMode.SetCurSel(0);

  if (hidlink::HidLink::FindDevice(hidlink::OnRefusal::kHold)) {
    m_checkConnected.SetCheck(1);
    m_bBoardPresent = 1;
  }
  // If there is no board and no refusal, nothing waits at start-up.
  if (m_bBoardPresent) {
    m_editStepDuration.EnableWindow(true);
    m_editDirDelay.EnableWindow(true);
    m_checkBraxoMode.EnableWindow(true);
    OnBnClickedConnect();
  } else if (!hidlink::HidLink::refusal.empty()) {
    // The board is plugged in but may not be opened: at start-up that is most often udev still
    // granting access. Wait for it as the connect prompt does; its box comes if access stays
    // refused.
    WaitForBoard();
  }

  // The boards are listed when the Board menu opens, so that start-up looks at the bus once.
  LoadHexSettings();

  // Resets the PIC reader's state: a reset is needed before reading, and the next address is 0.
  m_bPicNeedsReset = 1;
  m_wPicNextAddr = 0;
  return true;
}

std::array<ui::CComboBox*, params::kPinListCount> Chid_testDlg::PinLists() {
  return {&m_comboStep1, &m_comboStep2, &m_comboStep3, &m_comboStep4,
          &m_comboDir1,  &m_comboDir2,  &m_comboDir3,  &m_comboDir4};
}

void Chid_testDlg::OnSysCommand(unsigned nID) {
  // The low four bits are cleared before matching, so 0x0023 would still select IDM_VERIFY_PIC.
  // Every id matched here is a multiple of 0x10.
  switch (nID & 0xFFF0) {
    case IDM_ABOUTBOX:
      OnAbout();
      break;
    case IDM_IDENTIFY_PIC:
      OnIdentifyPic();
      break;
    case IDM_VERIFY_PIC:
      OnVerifyPic();
      break;
    case IDM_SAVE_PIC:
      OnSavePic();
      break;
    case IDM_WIRING:
      OnShowWiring();
      break;
    case IDM_SAVE_PARAMS:
      OnSaveParams();
      break;
    case IDM_LOAD_PARAMS:
      OnLoadParams();
      break;
    // Any other system command does nothing in this handler.
    default:
      break;
  }
}

void Chid_testDlg::OnAbout() {
  CAboutDlg about;
  about.DoModal(this);
}

// Minimised windows are drawn by the window system with the icon the host gave them.
void Chid_testDlg::OnPaint() {}

bool Chid_testApp::InitInstance() {
  // Returns false once the modal dialog closes; the result of DoModal is not used.
  Chid_testDlg dlg;
  dlg.DoModal();
  return false;
}

}  // namespace app
