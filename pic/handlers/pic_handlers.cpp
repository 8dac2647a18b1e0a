// The PIC programmer: Read PIC walks the QD5500's PIC memory four words at a time, Program PIC
// streams an Intel HEX file into it record by record, Erase PIC clears it. Each talks to the PIC
// through the ZBK with the QD5500's jumper in its program position.

#include <cctype>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "app/chid_test_dlg.h"
#include "app/resource_ids.h"
#include "app/stop_request.h"
#include "base/text.h"
#include "base/utf8_path.h"
#include "hidlink/hid_link.h"
#include "pic/config_word.h"
#include "pic/hex_file_reader.h"
#include "pic/hex_fit.h"
#include "pic/memory_map.h"
#include "pic/pic_parts.h"
#include "pic/pic_reports.h"
#include "ui/long_run.h"
#include "ui/resources.h"
#include "ui/window_port.h"

namespace app {

using hidlink::HidLink;

namespace {

// Reads of address 0 that bring the board's PIC access into a known state; the replies mean
// nothing. The log keeps no line highlighted after each.
void DummyReads(ui::CListBox& log, int count) {
  pic::EncodeReadRequest(HidLink::outReport, 0);
  for (int i = 0; i < count; ++i) {
    HidLink::Exchange();
    log.SetCurSel(-1);
  }
}

// After an operator's step: a stop asked for meanwhile ends the command before it sends.
bool StoppedAtStep(Chid_testDlg& dlg) {
  if (!StopRequested()) return false;
  dlg.SetOutcome(Outcome::kCancelled, kStopped);
  return true;
}

int ShowBox(ui::WindowPort* window, const std::string& text, const std::string& caption,
            unsigned type) {
  return window ? window->MessageBox(text, caption, type) : ui::IDCANCEL;
}

// How a run of Program PIC ended, and how far it got.
struct StreamEnd {
  enum Kind {
    kAccepted,    // every record taken and the end of the program heard
    kRefused,     // the board refused a record (its status word)
    kLinkLost,    // the link closed at a record: the PIC holds the records before it
    kEndNotSent,  // every record taken, but the closing header could not be sent
    kStopped      // a stop was asked for: the run ended after a whole record, nothing more sent
  } kind = kAccepted;
  std::uint32_t done = 0;  // records the board accepted
};

// Every record of the checked file, each header then its data, and the closing header.
StreamEnd StreamRecords(Chid_testDlg& dlg, pic::HexFileReader& reader, ui::LongRun& run) {
  const bool picRevA = dlg.m_checkPicRevA.GetCheck() != 0;
  const std::uint32_t total = reader.dataRecordCount();
  std::uint32_t done = 0;
  run.Progress(done, total);
  for (;;) {
    // Between records only: a header without its data would leave the board waiting for data;
    // once every record is in, the closing header still goes.
    if (StopRequested() && done < total) return {StreamEnd::kStopped, done};
    std::uint32_t address = 0;
    std::span<const std::uint16_t> words;
    const std::uint32_t count = reader.NextRecord(address, words);
    pic::EncodeProgramHeader(HidLink::outReport, count, picRevA);
    const bool headerSent = HidLink::Send();
    // Without the closing header the board never learns that the program is complete.
    if (count == 0) return {headerSent ? StreamEnd::kAccepted : StreamEnd::kEndNotSent, done};

    pic::EncodeProgramData(HidLink::outReport, static_cast<std::uint16_t>(address), words);
    // Only the board's status 0 accepts a record: a reply that never comes leaves this failure.
    HidLink::inReport[1] = 1;
    const std::int64_t us = dlg.Timed(HidLink::Exchange);
    const pic::ProgramReply reply = pic::DecodeProgramReply(HidLink::inReport);
    dlg.AppendLog(pic::FormatProgramLine(us, address, reply, count));
    if (!headerSent || !HidLink::connected) return {StreamEnd::kLinkLost, done};
    if (reply.status != 0) return {StreamEnd::kRefused, done};
    run.Progress(++done, total);
    // Paints go through between records; the user's input is dropped, but for Stop.
    if (auto* window = dlg.GetWindow()) window->RepaintNow();
  }
}

}  // namespace

void Chid_testDlg::OnBnClickedReadPic() {
  BeginCommand();
  if (!BoardFound()) return;
  RequireJumperPosition(1);
  if (StoppedAtStep(*this)) return;
  HidLink::outReport[1] = 'r';
  const auto addr = static_cast<std::uint16_t>(m_editAddr.GetValue() & 0xFFFF);

  // Coming back below the configuration area needs a fresh reset of the PIC.
  if (m_wPicNextAddr >= pic::kProgramMemoryEnd && addr < pic::kProgramMemoryEnd) {
    m_bPicNeedsReset = 1;
  }
  if (addr == 0 || m_bPicNeedsReset) {
    const bool fromProgramMemory = m_wPicNextAddr < pic::kProgramMemoryEnd;
    if (fromProgramMemory) DummyReads(m_listLog, 3);
    const auto& strings = ui::GetResources();
    ShowBox(GetWindow(), strings.LoadString(IDS_PRESS_RESET), strings.LoadString(IDS_READING_PIC),
            ui::MB_OK);
    if (StoppedAtStep(*this)) return;
    if (!fromProgramMemory) DummyReads(m_listLog, 1);
    m_bPicNeedsReset = 0;
  }

  pic::EncodeReadRequest(HidLink::outReport, addr);
  const std::int64_t us = Timed(HidLink::Exchange);
  AppendLog(pic::FormatDumpLine(addr, pic::DecodeReadReply(HidLink::inReport)));
  AppendLog(std::to_string(us));

  const std::uint16_t next = pic::NextReadAddress(addr);
  m_editAddr.SetValue(next);
  m_wPicNextAddr = next;
  EndLinkCommand();
}

void Chid_testDlg::OnEnSetfocusAddr() {
  // Enter in the address field reads the next four words.
  if (auto* window = GetWindow()) window->SetDefaultButton(IDC_BUTTON_READ_PIC);
}

void Chid_testDlg::OnBnClickedProgramPic() {
  BeginCommand();
  if (!BoardFound()) return;
  RequireJumperPosition(1);
  if (StoppedAtStep(*this)) return;
  m_bPicNeedsReset = 1;

  ui::Host& host = ui::CurrentHost();
  const std::optional<std::string> chosen = AskHexFileToOpen();
  if (!chosen) {
    SetOutcome(Outcome::kCancelled, kNoHexFileChosen);
    return;
  }

  const auto& strings = ui::GetResources();
  const std::string caption = strings.LoadString(IDS_PROGRAMMING_PIC);

  // The whole file is checked before the board hears of it: a bad file never leaves half a
  // program in the PIC.
  pic::HexFileReader reader;
  const pic::HexStatus opened =
      pic::CheckBoardFit(reader, reader.Open(base::PathFromUtf8(*chosen)), HidLink::OutputLength());
  if (!opened.ok()) {
    ShowBox(GetWindow(), opened.Message(), caption, ui::MB_OK | ui::MB_ICONEXCLAMATION);
    SetOutcome(Outcome::kRefused, kHexFileRefused);
    return;
  }

  // The file's configuration word as the checked revision reads it, before anything is sent.
  if (const std::optional<std::uint16_t> word = reader.WordAt(pic::kConfigWordAddress)) {
    const pic::ConfigWord config =
        pic::DecodeConfigWord(*word, m_checkPicRevA.GetCheck() ? pic::ConfigLayout::kRevisionA
                                                               : pic::ConfigLayout::kWithoutA);
    for (const std::string& line : pic::FormatConfigWord(config, "The file's configuration word")) {
      AppendLog(line);
    }
    if (config.CodeProtection()) {
      AppendLog(
          "The file turns code protection on: the PIC will read back as 0x0000 where it "
          "protects.");
    }
  }

  DummyReads(m_listLog, 3);
  ShowBox(GetWindow(), strings.LoadString(IDS_PRESS_RESET), caption, ui::MB_OK);

  const ui::CursorToken cursor = host.SetWaitCursor();
  const std::uint32_t total = reader.dataRecordCount();
  StreamEnd end;
  {
    ui::LongRun run;
    end = StreamRecords(*this, reader, run);
  }
  host.RestoreCursor(cursor);
  reader.Close();
  if (end.kind == StreamEnd::kStopped) {
    const std::string name = base::PathFromUtf8(*chosen).filename().string();
    const std::string of = " of " + std::to_string(total);
    const std::string holds = end.done == 0 ? "the PIC holds nothing of " + name
                                            : "the PIC holds part of " + name + ": the first " +
                                                  std::to_string(end.done) + of + " records";
    for (const std::string& line :
         base::WrapWords("Program PIC: stopped before record " + std::to_string(end.done + 1) + of +
                             "; " + holds,
                         99)) {
      AppendLog(line);
    }
    SetOutcome(Outcome::kCancelled, std::string(kStopped) + "; " + holds);
    EndLinkCommand();
    return;
  }
  if (end.kind == StreamEnd::kLinkLost || end.kind == StreamEnd::kEndNotSent) {
    // Not the PIC revision: the link went, and the user must know what the PIC holds now.
    const std::string name = base::PathFromUtf8(*chosen).filename().string();
    const std::string of = " of " + std::to_string(total);
    std::string what;
    std::string holds;
    if (end.kind == StreamEnd::kEndNotSent) {
      what = "the link to the board closed before the end of the program could be sent";
      holds = "the PIC holds every record of " + name + " (" + std::to_string(total) + ")" +
              ", without the end of the run";
    } else {
      what = "the link to the board closed at record " + std::to_string(end.done + 1) + of;
      holds = end.done == 0 ? "the PIC holds nothing of " + name
                            : "the PIC holds part of " + name + ": the first " +
                                  std::to_string(end.done) + of + " records";
    }
    for (const std::string& line : base::WrapWords("Program PIC: " + what + "; " + holds, 99)) {
      AppendLog(line);
    }
    std::string sentence = what + ".\r\n\r\n" + holds + ".";
    sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
    const std::size_t second = sentence.find("\r\n\r\n") + 4;
    sentence[second] =
        static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[second])));
    ShowBox(GetWindow(), sentence, "PIC", ui::MB_OK | ui::MB_ICONSTOP);
    SetOutcome(Outcome::kFailed, what + "; " + holds);
    return;
  }
  const bool accepted = end.kind == StreamEnd::kAccepted;
  // With the link still up, the board answered and refused a record: most often the "PIC 'A'
  // revision" checkbox does not match the chip.
  if (end.kind == StreamEnd::kRefused) {
    AppendLog(
        "The board refused a record: Identify PIC tells whether the \"PIC 'A' revision\" "
        "checkbox matches.");
  }
  ShowBox(GetWindow(),
          strings.LoadString(accepted ? IDS_PROGRAMMATION_SUCCESSFUL : IDS_PROGRAMMATION_FAILURE),
          "PIC", ui::MB_OK);
  if (!accepted) SetOutcome(Outcome::kFailed, kPicProgrammingFailed);
  EndLinkCommand();
}

void Chid_testDlg::OnBnClickedErasePic() {
  BeginCommand();
  if (!BoardFound()) return;
  RequireJumperPosition(1);
  if (StoppedAtStep(*this)) return;
  DummyReads(m_listLog, 3);

  const auto& strings = ui::GetResources();
  const int answer =
      ShowBox(GetWindow(), strings.LoadString(IDS_CONFIRM_ERASE),
              strings.LoadString(IDS_ERASING_PIC), ui::MB_OKCANCEL | ui::MB_ICONEXCLAMATION);
  // Only an explicit OK erases.
  if (answer != ui::IDOK) {
    SetOutcome(Outcome::kCancelled, kEraseNotConfirmed);
    return;
  }

  pic::EncodeEraseRequest(HidLink::outReport, m_checkPicRevA.GetCheck() != 0);
  AppendLog(std::to_string(Timed(HidLink::Send)));
  EndLinkCommand();
}

}  // namespace app
