// Identify PIC: one 'r' request at 0x2004 reads the device ID (0x2006) and the configuration word
// (0x2007). The part, its silicon revision and the decoded word go to the log, and a "PIC 'A'
// revision" checkbox that disagrees with the part is offered to be set right.

#include <cstdint>
#include <string>

#include "app/chid_test_dlg.h"
#include "base/text.h"
#include "hidlink/hid_link.h"
#include "pic/config_word.h"
#include "pic/pic_parts.h"
#include "pic/pic_reports.h"
#include "ui/window_port.h"

namespace app {

using hidlink::HidLink;

namespace {

constexpr std::string_view kIdentifyCaption = "Identify PIC";

int Box(Chid_testDlg& dlg, const std::string& text, unsigned type) {
  auto* window = dlg.GetWindow();
  // Without a window the answer is IDNO, so the checkbox question counts as declined.
  return window ? window->MessageBox(text, kIdentifyCaption, type) : ui::IDNO;
}

}  // namespace

void Chid_testDlg::OnIdentifyPic() {
  BeginCommand();
  // Cleared before the board check, so a missing board or a failed read leaves no stale part or
  // revision behind.
  m_strChipPart.clear();
  m_strChipRevision.clear();
  if (!BoardFound()) return;
  // Runs the jumper and reset steps that Read PIC uses before the 'r' request is encoded.
  PrepareReadFrom(pic::kIdentifyReadAddress);
  pic::EncodeReadRequest(HidLink::outReport, pic::kIdentifyReadAddress);
  HidLink::Exchange();
  // With the link closed there is no reply to decode, and m_wPicNextAddr keeps its old value.
  if (!HidLink::connected) {
    EndLinkCommand();
    return;
  }
  // The PIC now points past program memory: the next read below 0x2000 resets it first.
  m_wPicNextAddr = pic::NextReadAddress(pic::kIdentifyReadAddress);

  const auto words = pic::DecodeReadReply(HidLink::inReport);
  // Replies are indexed by offset from the read address: the device ID at 0x2006 is word 2 and the
  // configuration word at 0x2007 is word 3.
  const uint16_t deviceId = words[pic::kDeviceIdAddress - pic::kIdentifyReadAddress];
  const uint16_t configWord = words[pic::kConfigWordAddress - pic::kIdentifyReadAddress];
  const pic::Identification chip = pic::Identify(deviceId);

  if (chip.kind == pic::ChipKind::kNoChip) {
    AppendLog(base::Format("Identify PIC: no PIC answered (device ID 0x%04X).",
                           static_cast<unsigned>(deviceId)));
    AppendLog("Check the QD5500 jumper (program position), the RESET press and the cable.");
    Box(*this,
        "No PIC answered.\r\n\r\nCheck that the QD5500 jumper is in its program position, press "
        "the QD5500 RESET button when asked, and check the cable between the ZBK and the QD5500.",
        ui::MB_OK | ui::MB_ICONEXCLAMATION);
    SetOutcome(Outcome::kWrongChip, kNoChipAnswered);
    return;
  }
  if (chip.kind == pic::ChipKind::kUnknown) {
    AppendLog("Identify PIC: " + pic::DescribeChip(chip) + ": not a part this board programs");
    // With no known part there is no layout to decode it with, so only the raw word is logged.
    AppendLog(base::Format("Configuration word 0x%04X", static_cast<unsigned>(configWord)));
    SetOutcome(Outcome::kWrongChip,
               base::Format("the device ID 0x%04X names no part this board programs",
                            static_cast<unsigned>(deviceId)));
    return;
  }

  AppendLog("Identify PIC: " + pic::DescribeChip(chip));
  // Only a known part gets here, and ConfigOf is dereferenced on the reading that it gives a word
  // for one.
  const pic::ConfigWord config = *pic::ConfigOf(chip, configWord);
  for (const std::string& line : pic::FormatConfigWord(config)) AppendLog(line);
  if (config.CodeProtection()) {
    // The protected range's end is exclusive, so end - 1 is printed as the last protected address.
    AppendLog(
        base::Format("The PIC is code-protected: program memory 0x%04X-0x%04X reads as 0x0000.",
                     static_cast<unsigned>(config.codeProtected.first),
                     static_cast<unsigned>(config.codeProtected.end - 1)));
  }

  const std::string part(chip.part->name);
  m_strChipPart = part;
  m_strChipRevision = std::to_string(chip.revision);
  const bool checked = m_checkPicRevA.GetCheck() != 0;
  // When the checkbox already matches the part, the command ends with no box and no outcome set.
  if (checked == chip.part->revisionA) return;
  const std::string disagreement =
      chip.part->revisionA
          ? "The PIC is a " + part +
                ", an 'A' part, but the \"PIC 'A' revision\" checkbox is clear."
          : "The PIC is a " + part +
                ", not an 'A' part, but the \"PIC 'A' revision\" checkbox is checked.";
  AppendLog(disagreement);
  const int answer = Box(
      *this, disagreement + "\r\n\r\n" + (chip.part->revisionA ? "Check it now?" : "Clear it now?"),
      ui::MB_YESNO | ui::MB_ICONQUESTION);
  if (answer == ui::IDYES) {
    m_checkPicRevA.SetCheck(chip.part->revisionA ? 1 : 0);
    AppendLog(std::string("The \"PIC 'A' revision\" checkbox is now ") +
              (chip.part->revisionA ? "checked." : "clear."));
    return;
  }
  // The user declined, or there was no window to ask: the mismatch stays and is reported as the
  // wrong chip.
  SetOutcome(Outcome::kWrongChip, "the \"PIC 'A' revision\" checkbox disagrees with the " + part);
}

}  // namespace app
