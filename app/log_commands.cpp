// The log's menu: Copy puts its lines on the clipboard, Save log writes them to a text file,
// Clear empties it.

#include <optional>
#include <string>

#include "app/chid_test_dlg.h"
#include "app/resource_ids.h"
#include "base/utf8_path.h"
#include "pic/hex_file_writer.h"
#include "ui/window_port.h"

namespace app {

namespace {

#ifdef _WIN32
constexpr std::string_view kLineEnd = "\r\n";
#else
constexpr std::string_view kLineEnd = "\n";
#endif

std::string LogText(const ui::CListBox& log) {
  std::string text;
  for (int i = 0; i < log.GetCount(); ++i) {
    text += log.GetText(i);
    text += kLineEnd;
  }
  return text;
}

}  // namespace

void Chid_testDlg::OnLogCopy() {
  ui::Host& host = ui::CurrentHost();
  if (!host.OpenClipboard()) return;
  host.SetClipboardText(LogText(m_listLog));
  host.CloseClipboard();
}

void Chid_testDlg::OnLogSave() {
  const std::optional<std::string> chosen =
      ui::CurrentHost().GetSaveFileName("Text file", "*.txt", "txt");
  if (!chosen) return;
  // Whole or not at all: a file that was there stays as it was when the write fails.
  const pic::WriteResult written =
      pic::WriteFileAtomically(base::PathFromUtf8(*chosen), LogText(m_listLog));
  if (written.ok) return;
  if (auto* window = GetWindow()) {
    window->MessageBox("Could not write " + written.message + ".", "Save log",
                       ui::MB_OK | ui::MB_ICONSTOP);
  }
}

void Chid_testDlg::OnLogClear() {
  for (int i = m_listLog.GetCount() - 1; i >= 0; --i) m_listLog.DeleteString(i);
}

}  // namespace app
