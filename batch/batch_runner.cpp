#include "batch/batch_runner.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

#include "app/resource_ids.h"
#include "app/resources.h"
#include "app/stop_request.h"
#include "base/checked_writer.h"
#include "base/regular_file.h"
#include "base/text.h"
#include "base/utf8_path.h"
#include "batch/progress_line.h"
#include "batch/serial_file.h"
#include "batch/terminal_text.h"
#include "hidlink/hid_link.h"
#include "params/handlers/parameter_file_io.h"
#include "params/parameter_file.h"
#include "params/parameter_tables.h"
#include "params/wiring.h"
#include "params/wiring_drawing.h"
#include "pic/hex_file_reader.h"
#include "pic/hex_file_writer.h"
#include "pic/pic_reports.h"
#include "ui/resources.h"

namespace batch {

namespace {

using headless::ShownBox;

// The headless host is the program's host for the length of a run.
struct HostScope {
  explicit HostScope(ui::Host* host) { ui::SetHost(host); }
  ~HostScope() { ui::SetHost(nullptr); }
  HostScope(const HostScope&) = delete;
  HostScope& operator=(const HostScope&) = delete;
};

std::string Place(const Command& c) {
  return c.where + " " + base::Quoted(c.text);
}

std::string LoadString(int id) {
  return ui::GetResources().LoadString(id);
}

// What went wrong with the first write that failed, for each stream; empty while all went out.
struct StdioState {
  std::string failure;
};

void WriteLine(std::FILE* stream, const char* name, std::string_view line, StdioState& state) {
  base::CheckedWriter writer(stream, "write", name);
  if (!writer.Write(EscapeControls(line) + "\n") && state.failure.empty()) {
    state.failure = base::Describe(*writer.failure());
  }
}

}  // namespace

BatchOutput StdioOutput() {
  auto state = std::make_shared<StdioState>();
  const auto failure = [state] { return state->failure; };
  const auto to = [state](std::FILE* stream, const char* name) {
    return [state, stream, name](std::string_view line) { WriteLine(stream, name, line, *state); };
  };
  if (!IsTerminal(stderr)) {
    return {to(stdout, "standard output"), to(stderr, "standard error"), nullptr, failure};
  }
  // Every line steps round the progress line, which may share the terminal with standard output.
  auto progress = std::make_shared<ProgressLine>(stderr);
  const auto around = [progress](std::function<void(std::string_view)> write) {
    return [progress, write](std::string_view line) {
      progress->BeforeLine();
      write(line);
      progress->AfterLine();
    };
  };
  return {around(to(stdout, "standard output")), around(to(stderr, "standard error")),
          [progress](std::string_view label, std::uint32_t done, std::uint32_t total) {
            progress->Show(label, done, total);
          },
          failure};
}

namespace {
std::string AnswerName(int answer);
}  // namespace

std::string FormatBox(const ShownBox& box) {
  std::string out = "[" + box.caption + "] ";
  std::string_view text = box.text;
  bool first = true;
  while (true) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!first) out += line.empty() ? "\n" : "\n  ";
    out += line;
    first = false;
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  out += " -> ";
  out += AnswerName(box.answer);
  return out;
}

namespace {

std::string AnswerName(int answer) {
  return answer == ui::IDOK ? "OK" : answer == ui::IDCANCEL ? "Cancel" : std::to_string(answer);
}

std::string OutcomeName(app::Outcome kind) {
  switch (kind) {
    case app::Outcome::kDone:
      return "done";
    case app::Outcome::kRefused:
      return "refused";
    case app::Outcome::kFailed:
      return "failed";
    case app::Outcome::kLinkFailed:
      return "link-failed";
    case app::Outcome::kNotIdle:
      return "not-idle";
    case app::Outcome::kCancelled:
      return "cancelled";
    case app::Outcome::kNoBoard:
      return "no-board";
  }
  return "unknown";
}

// "0010: expected 2805, read 3FFF", as Verify PIC logs a difference.
std::optional<pic::WordDifference> ParseDifference(std::string_view line) {
  unsigned address = 0;
  unsigned expected = 0;
  unsigned read = 0;
  char tail = 0;
  const std::string text(line);
  if (std::sscanf(text.c_str(), "%4X: expected %4X, read %4X%c", &address, &expected, &read,
                  &tail) != 3) {
    return std::nullopt;
  }
  return pic::WordDifference{address, static_cast<std::uint16_t>(expected),
                             static_cast<std::uint16_t>(read)};
}

// What verify-pic's log lines say it found.
void ReadVerifyLog(CommandReport& report) {
  for (const std::string& line : report.log) {
    unsigned a = 0;
    unsigned b = 0;
    if (std::sscanf(line.c_str(), "Verify PIC: all %u words equal", &a) == 1) {
      report.pic.compared = a;
      report.pic.differing = 0;
    } else if (std::sscanf(line.c_str(), "Verify PIC: %u of %u words differ", &a, &b) == 2) {
      report.pic.differing = a;
      report.pic.compared = b;
    } else if (const auto d = ParseDifference(line)) {
      report.pic.differences.push_back(*d);
    }
  }
}

}  // namespace

BatchRunner::BatchRunner(clk::Clock& clock, RunSettings settings, BatchOutput output)
    : clock_(clock), settings_(settings), output_(std::move(output)) {}

bool NeedsOperator(const Command& c) {
  switch (c.verb) {
    case Verb::kReadPic:
    case Verb::kProgramPic:
    case Verb::kErasePic:
    case Verb::kVerifyPic:
    case Verb::kSavePic:
      return true;
    default:
      return false;
  }
}

int BatchRunner::Answer(const ShownBox& box) const {
  // The erase's question is answered as the operator said, and so is Identify PIC's offer (set
  // pic-rev-a auto). Any other question is declined.
  if (box.text == LoadString(app::IDS_CONFIRM_ERASE)) {
    return settings_.yes || eraseConfirmed_ ? ui::IDOK : ui::IDCANCEL;
  }
  // A physical step waits for the operator; one who does not come (a stop, no more input) stops
  // the run before anything more is sent.
  const bool step = box.text == LoadString(app::IDS_JUMP_PROGRAMMATION) ||
                    box.text == LoadString(app::IDS_PRESS_RESET) ||
                    box.text == LoadString(app::IDS_JUMP_NORMAL);
  if (step && settings_.operatorStep && !app::StopRequested() &&
      !settings_.operatorStep(box.text)) {
    app::RequestStop();
  }
  // Identify PIC offers to set the "PIC 'A' revision" checkbox from the part.
  if ((box.type & ui::MB_TYPEMASK) == ui::MB_YESNO) return autoRevA_ ? ui::IDYES : ui::IDNO;
  return ui::IDCANCEL;
}

void BatchRunner::Log(std::string_view line) {
  if (current_) {
    current_->log.emplace_back(line);
  } else if (closing_) {
    report_.closingLog.emplace_back(line);
  } else {
    report_.start.log.emplace_back(line);
  }
  if (!reporting()) output_.out(line);
}

void BatchRunner::Box(const ShownBox& box) {
  BoxReport shown{box.caption, box.text, AnswerName(box.answer)};
  if (current_) {
    current_->boxes.push_back(std::move(shown));
  } else if (closing_) {
    report_.closing.push_back(std::move(shown));
  } else {
    report_.start.boxes.push_back(std::move(shown));
  }
  if (!reporting()) output_.err(FormatBox(box));
}

void BatchRunner::Error(const std::string& message) {
  if (current_) current_->errors.push_back(message);
  output_.err(message);
}

void BatchRunner::Notice(const std::string& message) {
  if (reporting()) {
    Log(message);
  } else {
    output_.err(message);
  }
}

int BatchRunner::Run(std::span<const Command> commands) {
  report_ = {};
  report_.commandsGiven = commands.size();
  current_ = nullptr;
  closing_ = false;
  headless::HeadlessHost host(clock_);
  HostScope scope(&host);
  host.SetAnswerer([this](const ShownBox& box) { return Answer(box); });
  host.SetWhileBoxOpen([this](const ShownBox& box) { Box(box); });
  // Each exchange's time, and the board's version text, from the reports on the wire; the
  // trace the session installed still hears every one.
  const hidlink::TraceSink previousTrace = hidlink::HidLink::traceSink;
  hidlink::HidLink::traceSink = [this, previousTrace](hidlink::TraceEvent event,
                                                      std::span<const std::uint8_t> bytes) {
    if (previousTrace) previousTrace(event, bytes);
    if (event == hidlink::TraceEvent::kSent) {
      sentUs_ = clock_.NowUs();
      sentLetter_ = bytes.size() > 1 ? bytes[1] : 0;
    } else if (event == hidlink::TraceEvent::kReceived ||
               event == hidlink::TraceEvent::kReadShort) {
      if (current_) current_->exchangeUs.push_back(clock_.NowUs() - sentUs_);
      if (sentLetter_ == 'v') report_.start.version = std::string(params::VersionText(bytes));
    }
  };
  host.SetProgressShown([this](const headless::HeadlessHost::Progress& p) {
    if (output_.progress && running_) output_.progress(running_->text, p.done, p.total);
  });
  app::Chid_testDlg dlg;
  host.SetItemInserted(
      [this, &dlg](headless::HeadlessWindow& window, int id, int, std::string_view text) {
        if (&window.Dialog() != &dlg || id != app::IDC_LIST_LOG) return;
        Log(text);
      });
  host_ = &host;
  dlg_ = &dlg;
  // The dialog opens as the window does: discovery, and Connect when the board is there.
  window_ = &host.Open(dlg);
  report_.start.found = dlg.m_bBoardPresent != 0;
  report_.start.device = hidlink::HidLink::connectedPath;
  if (output_.started) output_.started(report_.start);

  int status = batch::kExitOk;
  for (const Command& c : commands) {
    // A closed or full output loses every line from now on: the command that was running when
    // it failed has finished, and nothing more starts unseen.
    if (const std::string failure = output_.failure ? output_.failure() : std::string();
        !failure.empty()) {
      Error(Prefix() + failure + "; the batch stops before " + Place(c));
      status = batch::kExitFailure;
      break;
    }
    // A stop (a signal) ends the batch between commands too.
    if (app::StopRequested()) {
      Error(Prefix() + "stopped; the batch stops before " + Place(c));
      status = batch::kExitFailure;
      break;
    }
    // What a command does without a handler of its own (typing, a check box) comes to done.
    dlg.m_outcome = {};
    dlg.m_warnings.clear();
    running_ = &c;
    report_.commands.push_back({});
    CommandReport& report = report_.commands.back();
    report.command = c.text;
    report.where = c.where;
    current_ = &report;
    const std::int64_t startUs = clock_.NowUs();
    status = RunOne(c);
    report.durationUs = clock_.NowUs() - startUs;
    // A command's progress ends with it, whether or not its handler said so (Verify PIC and
    // Save PIC leave theirs at its last count).
    if (output_.progress) output_.progress(c.text, 0, 0);
    report.status = status;
    report.outcome = OutcomeName(dlg.m_outcome.kind);
    report.reason = dlg.m_outcome.reason;
    // The runner's own refusals leave the dialog's outcome as done.
    if (status != batch::kExitOk && dlg.m_outcome.kind == app::Outcome::kDone) {
      report.outcome = "refused";
    }
    if (c.verb == Verb::kVerifyPic) ReadVerifyLog(report);
    current_ = nullptr;
    running_ = nullptr;
    if (output_.commandEnded) output_.commandEnded(report);
    if (status != batch::kExitOk) break;
  }

  // Closing asks for the jumper back in normal position after a PIC command, as the window does.
  closing_ = true;
  window_->PressEscape();
  host.CloseAll();
  hidlink::HidLink::traceSink = previousTrace;
  RemoveMergedFiles();
  host.SetItemInserted(nullptr);
  host.SetProgressShown(nullptr);
  host.SetWhileBoxOpen(nullptr);
  host.SetAnswerer(nullptr);
  host_ = nullptr;
  window_ = nullptr;
  dlg_ = nullptr;
  return status;
}

int BatchRunner::RunOne(const Command& c) {
  switch (c.verb) {
    case Verb::kShow:
      if (c.value == "wiring") {
        ShowWiring();
      } else {
        Show();
      }
      return batch::kExitOk;
    case Verb::kWait:
      // Time passes as in the window: the connect prompt's timer ticks meanwhile.
      host_->AdvanceTime(c.number);
      return batch::kExitOk;
    case Verb::kSet:
      return Set(c);
    case Verb::kPreset:
      return Preset(c);
    default:
      return BoardCommand(c);
  }
}

int BatchRunner::Refuse(const Command& c, const std::string& why) {
  Error(Prefix() + Place(c) + ": " + why + "; the batch stops here");
  return batch::kExitFailure;
}

int BatchRunner::NoBoard(const Command& c) {
  if (!hidlink::HidLink::refusal.empty()) {
    Error(Prefix() + Place(c) + ": the ZBK board was found but may not be opened" +
          (settings_.waitBoardSeconds > 0
               ? " within " + std::to_string(settings_.waitBoardSeconds) + " s"
               : std::string()));
    return batch::kExitNoBoard;
  }
  // A --device path that matches no interface is named: a typo there looks like no board.
  const std::string& asked = hidlink::HidLink::devicePath;
  Error(Prefix() + Place(c) + ": no ZBK board found" +
        (asked.empty() ? std::string() : " at " + asked) +
        (settings_.waitBoardSeconds > 0
             ? " within " + std::to_string(settings_.waitBoardSeconds) + " s"
             : std::string(" (--wait-board SECONDS waits for one)")));
  return batch::kExitNoBoard;
}

int BatchRunner::Result(const Command& c) {
  // The log has them on standard output; standard error keeps them beside the boxes.
  for (const std::string& warning : dlg_->m_warnings) output_.err(Prefix() + warning);
  const app::CommandOutcome& outcome = dlg_->m_outcome;
  switch (outcome.kind) {
    case app::Outcome::kDone:
      return batch::kExitOk;
    case app::Outcome::kRefused:
    case app::Outcome::kFailed:
      return Refuse(c, outcome.reason);
    case app::Outcome::kCancelled:
      // Only the erase asks, and the batch answers it from --yes.
      return Refuse(
          c, outcome.reason + (c.verb == Verb::kErasePic ? " (run with --yes to erase)" : ""));
    case app::Outcome::kNotIdle:
      return Refuse(c, "the board did not become idle");
    case app::Outcome::kLinkFailed:
      return Refuse(c,
                    "the link to the board closed: a report could not be written, or no reply "
                    "came within " +
                        std::to_string(hidlink::kReadTimeoutMs) + " ms");
    case app::Outcome::kNoBoard:
      return NoBoard(c);
    case app::Outcome::kWrongChip:
      Error(Prefix() + Place(c) + ": " + outcome.reason +
            (outcome.reason.starts_with("the \"PIC 'A' revision\" checkbox")
                 ? " (set pic-rev-a auto sets it from the part)"
                 : "") +
            "; the batch stops here");
      return batch::kExitWrongChip;
  }
  return Refuse(c, "the command ended in an unknown way");
}

BatchRunner::Board BatchRunner::EnsureBoard() {
  if (dlg_->m_bBoardPresent) return Board::kPresent;
  // As a user would: "Connect ZBK", then wait while the connect prompt polls for the board.
  window_->Click(app::IDC_BUTTON_CONNECT);
  if (!dlg_->m_bBoardPresent && settings_.waitBoardSeconds > 0) {
    Notice("Please connect the ZBK interface... (waiting up to " +
           std::to_string(settings_.waitBoardSeconds) + " s)");
    const std::int64_t endUs =
        clock_.NowUs() + std::int64_t{settings_.waitBoardSeconds} * 1'000'000;
    while (!dlg_->m_bBoardPresent) {
      const std::int64_t leftUs = endUs - clock_.NowUs();
      if (leftUs <= 0) break;
      host_->AdvanceTime(std::min<std::int64_t>((leftUs + 999) / 1000, 100));
    }
  }
  if (dlg_->m_bBoardPresent) return Board::kFoundNow;
  // The wait is over: a board that still refuses access says why, as the window says it after
  // its patience.
  dlg_->ReportAccessRefusal();
  return Board::kAbsent;
}

int BatchRunner::BoardCommand(const Command& c) {
  const Board board = EnsureBoard();
  if (board == Board::kAbsent) return NoBoard(c);

  auto& w = *window_;
  switch (c.verb) {
    case Verb::kConnect:
      // Finding the board has just run Connect.
      if (board != Board::kFoundNow) w.Click(app::IDC_BUTTON_CONNECT);
      break;
    case Verb::kStatus:
      w.Click(app::IDC_BUTTON_STATUS);
      break;
    case Verb::kMotorOn:
      w.Click(app::IDC_BUTTON_MOTOR_ON);
      break;
    case Verb::kMotorOff:
      w.Click(app::IDC_BUTTON_MOTOR_OFF);
      break;
    case Verb::kCutForward:
      w.Click(app::IDC_BUTTON_CUT_FORWARD);
      break;
    case Verb::kCutBack:
      w.Click(app::IDC_BUTTON_CUT_BACK);
      break;
    case Verb::kProgramZbk:
      w.Click(app::IDC_BUTTON_PROGRAM);
      break;
    case Verb::kReadPic: {
      // The move of the jumper into programming position clears the Addr field; the user is
      // told first, then types the address and reads.
      const std::string address = c.hasAddress ? c.value : w.GetText(app::IDC_EDIT_ADDR);
      if (dlg_->m_nJumperPos != 1) dlg_->RequireJumperPosition(1);
      if (w.GetText(app::IDC_EDIT_ADDR) != address && !TypeInto(app::IDC_EDIT_ADDR, address)) {
        return Refuse(c, "the Addr field does not take " + base::Quoted(address));
      }
      const auto read = static_cast<std::uint16_t>(dlg_->m_editAddr.GetValue() & 0xFFFF);
      w.Click(app::IDC_BUTTON_READ_PIC);
      if (current_ && dlg_->m_outcome.kind == app::Outcome::kDone) {
        current_->pic.reads.push_back({read, pic::DecodeReadReply(hidlink::HidLink::inReport)});
      }
      break;
    }
    case Verb::kProgramPic:
      if (settings_.production.active()) return ProductionProgram(c);
      host_->QueueFileAnswer(c.value);
      w.Click(app::IDC_BUTTON_PROGRAM_PIC);
      if (current_ && dlg_->m_outcome.kind == app::Outcome::kDone) {
        current_->pic.file = c.value;
        pic::WordMap words;
        std::string ignored;
        if (ReadHexWords(c.value, words, ignored)) {
          current_->pic.words = static_cast<std::uint32_t>(words.size());
          pic::HexFileReader reader;
          if (reader.Open(base::PathFromUtf8(c.value)).ok()) {
            current_->pic.records = reader.dataRecordCount();
          }
        }
      }
      break;
    case Verb::kErasePic:
      w.Click(app::IDC_BUTTON_ERASE_PIC);
      break;
    case Verb::kVerifyPic: {
      // After a production program-pic, the file's merged image is what the PIC should hold.
      std::string file = c.value;
      for (const auto& [given, image] : merged_) {
        if (given == c.value) file = image;
      }
      if (file != c.value) Log("verify-pic: the image programmed from " + c.value);
      if (current_) current_->pic.file = c.value;
      host_->QueueFileAnswer(file);
      w.SysCommand(app::IDM_VERIFY_PIC);
      break;
    }
    case Verb::kSavePic:
      host_->QueueFileAnswer(c.value);
      w.SysCommand(app::IDM_SAVE_PIC);
      break;
    case Verb::kSaveParams:
      host_->QueueFileAnswer(c.value);
      w.SysCommand(app::IDM_SAVE_PARAMS);
      break;
    case Verb::kLoadParams:
      host_->QueueFileAnswer(c.value);
      w.SysCommand(app::IDM_LOAD_PARAMS);
      break;
    case Verb::kDiffParams:
      return DiffParams(c);
    case Verb::kIdentifyPic:
      w.SysCommand(app::IDM_IDENTIFY_PIC);
      if (current_) {
        current_->pic.chipPart = dlg_->m_strChipPart;
        current_->pic.chipRevision = dlg_->m_strChipRevision;
      }
      break;
    default:
      break;
  }

  // The command's handler, or the Connect that found the board, left its outcome.
  return Result(c);
}

bool BatchRunner::TypeInto(int id, const std::string& text) {
  auto& w = *window_;
  w.SetSel(id, 0, -1);
  w.Type(id, text);
  return w.GetText(id) == text;
}

namespace {

// Why the window keeps a control disabled, as far as the batch can tell.
std::string DisabledHint(const app::Chid_testDlg& dlg, const FieldInfo& info, int id) {
  switch (info.field) {
    case Field::kStepDuration:
    case Field::kDirDelay:
    case Field::kTimer:
      if (dlg.m_nBraxoMode == 1) return " while BRAXO mode is on";
      if (id == app::IDC_RADIO_50K) return ": this board generation has no 50 kHz timer";
      if (!dlg.m_bBoardPresent) return " until the board is found";
      return {};
    case Field::kBraxo:
      return dlg.m_bBoardPresent ? std::string() : " until the board is found";
    case Field::kStepMode:
      return ": only the \"Atelier Norvex\" preset enables it";
    case Field::kMotorOnPin:
    case Field::kActiveHigh:
      return ": only boards of generation 2 and 3 have it";
    default:
      if (info.kind == FieldKind::kPinList) return " at this board generation";
      return {};
  }
}

}  // namespace

int BatchRunner::Set(const Command& c) {
  const FieldInfo& info = InfoOf(c.field);
  auto& w = *window_;
  const int id =
      info.kind == FieldKind::kTimer ? TimerRadioId(static_cast<int>(c.number)) : info.controlId;
  const std::string control = base::Quoted(info.label);
  if (!w.IsControlEnabled(id)) {
    std::string what = control;
    if (info.kind == FieldKind::kTimer) what = "the " + c.value + " kHz radio of " + control;
    return Refuse(c, what + " is disabled" + DisabledHint(*dlg_, info, id));
  }

  switch (info.kind) {
    case FieldKind::kNumber:
      if (!TypeInto(id, c.value)) {
        return Refuse(c, control + " shows " + base::Quoted(w.GetText(id)) + " after typing");
      }
      break;
    case FieldKind::kAddress:
      if (!TypeInto(id, c.value) || dlg_->m_editAddr.GetValue() != c.number) {
        return Refuse(c, control + " shows " + base::Quoted(w.GetText(id)) + " after typing");
      }
      break;
    case FieldKind::kCheck:
      if (info.field == Field::kPicRevA) {
        autoRevA_ = c.number == kPicRevAAuto;
        if (autoRevA_) break;
      }
      if (w.GetCheck(id) != static_cast<int>(c.number)) w.Click(id);
      if (w.GetCheck(id) != static_cast<int>(c.number)) {
        return Refuse(c, control + " did not change");
      }
      break;
    case FieldKind::kTimer:
      w.Click(id);
      break;
    case FieldKind::kPinList:
    case FieldKind::kList: {
      const auto items = w.Items(id);
      const auto found = std::find(items.begin(), items.end(), c.value);
      if (found == items.end()) {
        if (items.empty()) {
          return Refuse(c, "the " + control +
                               " list is empty: a Connect to a ZBK board fills it (run connect)");
        }
        std::string entries;
        for (const auto& item : items) entries += (entries.empty() ? "" : ", ") + item;
        return Refuse(c, "the " + control + " list holds " + entries);
      }
      w.SelectItem(id, static_cast<int>(found - items.begin()));
      break;
    }
  }
  return Result(c);
}

int BatchRunner::Preset(const Command& c) {
  auto& w = *window_;
  if (!w.IsControlEnabled(app::IDC_COMBO_PRESET)) {
    return Refuse(c, "the presets list is disabled: only boards of generation 2 and 3 have it");
  }
  const auto items = w.Items(app::IDC_COMBO_PRESET);
  const auto found = std::find(items.begin(), items.end(), c.value);
  if (found == items.end()) return Refuse(c, "the presets list has no " + base::Quoted(c.value));
  w.SelectItem(app::IDC_COMBO_PRESET, static_cast<int>(found - items.begin()));
  return Result(c);
}

void BatchRunner::Show() {
  auto& w = *window_;
  auto selected = [&](int id) {
    const std::string text = w.GetText(id);
    return text.empty() ? std::string("(none)") : text;
  };
  Log("preset = " + selected(app::IDC_COMBO_PRESET));
  for (const FieldInfo& info : Fields()) {
    std::string value;
    switch (info.kind) {
      case FieldKind::kNumber:
      case FieldKind::kAddress:
        value = w.GetText(info.controlId);
        break;
      case FieldKind::kCheck:
        value = w.GetCheck(info.controlId) ? "on" : "off";
        break;
      case FieldKind::kTimer:
        value = "(none)";
        for (std::size_t choice = 0; choice < params::kTimerChoices.size(); ++choice) {
          if (w.GetCheck(TimerRadioId(static_cast<int>(choice)))) {
            value = std::to_string(params::kTimerChoices[choice].kilohertz);
          }
        }
        break;
      case FieldKind::kPinList:
      case FieldKind::kList:
        value = selected(info.controlId);
        break;
    }
    Log(std::string(info.name) + " = " + value);
  }
}

bool BatchRunner::Clicked(int id) {
  window_->Click(id);
  return dlg_->m_outcome.kind == app::Outcome::kDone;
}

bool BatchRunner::ReadBoardEeprom(const Command& c, pic::WordMap& eeprom) {
  // Read PIC over the EEPROM image, four words a click, as a user reads it from 0x2100.
  if (dlg_->m_nJumperPos != 1) dlg_->RequireJumperPosition(1);
  const std::string first = base::Format("0x%04X", pic::kEepromArea.start);
  if (!TypeInto(app::IDC_EDIT_ADDR, first)) {
    Refuse(c, "the Addr field does not take " + base::Quoted(first));
    return false;
  }
  for (std::uint32_t address = pic::kEepromArea.start;
       address < pic::kEepromArea.start + pic::kEepromArea.words; address += 4) {
    if (dlg_->m_editAddr.GetValue() != address) {
      Refuse(c, "Read PIC did not move on to " + base::Format("0x%04X", address));
      return false;
    }
    if (!Clicked(app::IDC_BUTTON_READ_PIC)) return false;
    const auto words = pic::DecodeReadReply(hidlink::HidLink::inReport);
    for (std::uint32_t i = 0; i < 4; ++i) eeprom[address + i] = words[i];
  }
  return true;
}

int BatchRunner::ProductionProgram(const Command& c) {
  const ProductionSettings& production = settings_.production;
  const std::string name = [&] {
    const std::string n = base::PathFromUtf8(c.value).filename().string();
    return n.empty() ? c.value : n;
  }();
  if (current_) current_->pic.file = c.value;

  // Everything about the file and the stamp is settled before the board hears of it.
  pic::WordMap fileWords;
  std::string error;
  if (!ReadHexWords(c.value, fileWords, error)) {
    // The handler refuses it in its own words, with its box.
    host_->QueueFileAnswer(c.value);
    window_->Click(app::IDC_BUTTON_PROGRAM_PIC);
    return Result(c);
  }
  SerialLock lock;
  std::optional<std::uint64_t> serial;
  if (!production.serialFile.empty()) {
    if (const std::string bad = CheckStampPlace(production, fileWords, name); !bad.empty()) {
      return Refuse(c, bad);
    }
    // Held until the number is counted as used, or the board has failed.
    if (!lock.Acquire(production.serialFile, error)) return Refuse(c, error);
    std::uint64_t number = 0;
    if (!ReadSerial(production.serialFile, number, error)) return Refuse(c, error);
    if (!SerialFits(number, production.serialBytes)) {
      return Refuse(c, "the serial number " + std::to_string(number) + " does not fit in " +
                           std::to_string(production.serialBytes) + " bytes");
    }
    serial = number;
  }

  std::optional<pic::WordMap> kept;
  if (production.keepEeprom != KeepEeprom::kNo) {
    Log("keep-eeprom: reading the EEPROM image 0x2100-0x21FF");
    pic::WordMap eeprom;
    if (!ReadBoardEeprom(c, eeprom)) return Result(c);
    kept = std::move(eeprom);
    Log("keep-eeprom: erasing the PIC");
    eraseConfirmed_ = true;
    const bool erased = Clicked(app::IDC_BUTTON_ERASE_PIC);
    eraseConfirmed_ = false;
    if (!erased) return Result(c);
  }

  const MergedImage image = MergeImage(fileWords, name, kept, production.keepEeprom, serial,
                                       production.serialAt, production.serialBytes);
  for (const std::string& note : image.notes) Log(note);
  if (current_) {
    current_->pic.eeprom = image.notes;
    current_->pic.serial = serial;
  }

  // The merged image goes to the handler as the file the user picked, under the file's name.
  std::error_code fsError;
  if (mergedFolder_.empty()) {
    // A folder no other run has: stations on one machine each make their own.
    const auto temp = std::filesystem::temp_directory_path(fsError);
    std::random_device random;
    for (int attempt = 0; !fsError && mergedFolder_.empty() && attempt < 100; ++attempt) {
      const auto folder = temp / ("zbk-merged-" + std::to_string(random()));
      if (std::filesystem::create_directory(folder, fsError)) mergedFolder_ = folder.string();
    }
    if (mergedFolder_.empty()) {
      return Refuse(c, "cannot make a folder for the merged image: " +
                           (fsError ? fsError.message() : std::string("every name was taken")));
    }
  }
  // A folder for each image, so that the handler's messages name the file as the user gave it.
  const auto mergedPath =
      base::PathFromUtf8(mergedFolder_) / std::to_string(merged_.size() + 1) / name;
  std::filesystem::create_directories(mergedPath.parent_path(), fsError);
  if (fsError) return Refuse(c, "cannot make a folder for the merged image: " + fsError.message());
  const pic::WriteResult written = pic::WriteFileAtomically(mergedPath, FormatMergedHex(image));
  if (!written.ok) return Refuse(c, "cannot write the merged image: " + written.message);
  const std::string mergedFile = mergedPath.string();
  merged_.emplace_back(c.value, mergedFile);

  host_->QueueFileAnswer(mergedFile);
  if (!Clicked(app::IDC_BUTTON_PROGRAM_PIC)) return Result(c);
  if (current_) {
    current_->pic.words = static_cast<std::uint32_t>(image.words.size());
    pic::HexFileReader reader;
    if (reader.Open(mergedPath).ok()) current_->pic.records = reader.dataRecordCount();
  }
  if (!serial) return Result(c);

  // A number counts as used only once the board is known to hold it.
  host_->QueueFileAnswer(mergedFile);
  window_->SysCommand(app::IDM_VERIFY_PIC);
  if (dlg_->m_outcome.kind != app::Outcome::kDone) return Result(c);
  if (!WriteSerial(production.serialFile, *serial + 1, error)) {
    return Refuse(c, "the board holds serial number " + std::to_string(*serial) + ", but " + error);
  }
  Log("serial number " + std::to_string(*serial) + " used; " + production.serialFile + " holds " +
      std::to_string(*serial + 1));
  return Result(c);
}

void BatchRunner::RemoveMergedFiles() {
  if (mergedFolder_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(base::PathFromUtf8(mergedFolder_), ignored);
  mergedFolder_.clear();
  merged_.clear();
}

void BatchRunner::ShowWiring() {
  output_.out("Board: " + params::BoardDescription(dlg_->m_nBoardGeneration,
                                                   dlg_->m_bBoardPresent != 0,
                                                   dlg_->m_strBoardVersion));
  for (const std::string& line : params::WiringReport(dlg_->WiringSnapshot())) output_.out(line);
}

int BatchRunner::DiffParams(const Command& c) {
  const app::FileText text = app::ReadParameterFileText(c.value);
  if (!text.ok) return Refuse(c, text.error);
  const params::ParameterFileRead read = params::ReadParameterFile(text.text);
  if (!read.file) {
    return Refuse(c, c.value + ": " +
                         (read.error.line > 0 ? std::to_string(read.error.line) + ": " : "") +
                         read.error.reason);
  }
  const auto differences = params::DiffParameters(read.file->values, dlg_->PanelValues());
  for (const auto& d : differences) output_.out(params::DifferenceText(d));
  if (differences.empty()) {
    output_.out(c.value + ": the panel holds every value of the file");
    return batch::kExitOk;
  }
  output_.err(Prefix() + Place(c) + ": " + std::to_string(differences.size()) +
              (differences.size() == 1 ? " value differs" : " values differ"));
  return batch::kExitFailure;
}

namespace {

// save-pic writes beside its file: the folder must be there, and the name must not be one.
std::string CheckSaveTarget(const Command& c) {
  const auto path = base::PathFromUtf8(c.value);
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return Place(c) + ": " + c.value + " is a folder";
  const auto folder = path.parent_path();
  if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
    return Place(c) + ": there is no folder " + folder.string();
  }
  return {};
}

}  // namespace

std::string CheckFiles(std::span<const Command> commands) {
  // A file that an earlier save-pic of the batch writes is there by the time it is read.
  std::vector<std::string> saved;
  for (const Command& c : commands) {
    if (c.verb == Verb::kSavePic || c.verb == Verb::kSaveParams) {
      if (const std::string bad = CheckSaveTarget(c); !bad.empty()) return bad;
      saved.push_back(c.value);
      continue;
    }
    if (c.verb != Verb::kProgramPic && c.verb != Verb::kVerifyPic && c.verb != Verb::kLoadParams &&
        c.verb != Verb::kDiffParams) {
      continue;
    }
    if (std::find(saved.begin(), saved.end(), c.value) != saved.end()) continue;
    // Only a regular file is opened here: a named pipe would lose its writer to this look.
    base::FileCheck check;
    if (base::OpenRegularFile(base::PathFromUtf8(c.value), check)) continue;
    if (check.problem == base::FileProblem::kMissing) {
      return Place(c) + ": there is no file " + c.value;
    }
    return Place(c) + ": " + c.value + " " + base::Describe(check);
  }
  return {};
}

}  // namespace batch
