// File > Check HEX file: the checks Program PIC makes of a file before the board hears of it,
// with nothing sent. The box gives the verdict.

#include <optional>
#include <string>

#include "app/chid_test_dlg.h"
#include "base/utf8_path.h"
#include "hidlink/hid_link.h"
#include "pic/hex_file_reader.h"
#include "pic/hex_fit.h"
#include "ui/window_port.h"

namespace app {

void Chid_testDlg::OnCheckHexFile() {
  BeginCommand();
  const std::optional<std::string> chosen = AskHexFileToOpen();
  if (!chosen) {
    SetOutcome(Outcome::kCancelled, kNoHexFileChosen);
    return;
  }
  // Without a board the report length of the one found last, or the usual 65 bytes.
  const std::size_t length =
      hidlink::HidLink::OutputLength() ? hidlink::HidLink::OutputLength() : 65;
  pic::HexFileReader reader;
  const pic::HexStatus checked =
      pic::CheckBoardFit(reader, reader.Open(base::PathFromUtf8(*chosen)), length);
  const std::string name = base::PathFromUtf8(*chosen).filename().string();
  if (!checked.ok()) {
    if (auto* window = GetWindow()) {
      window->MessageBox(checked.Message(), "Check HEX file", ui::MB_OK | ui::MB_ICONEXCLAMATION);
    }
    SetOutcome(Outcome::kRefused, kHexFileRefused);
    return;
  }
  const std::string text = name + ": " + std::to_string(reader.dataRecordCount()) +
                           " records; Program PIC would take it.";
  reader.Close();
  if (auto* window = GetWindow()) {
    window->MessageBox(text, "Check HEX file", ui::MB_OK | ui::MB_ICONINFORMATION);
  }
}

}  // namespace app
