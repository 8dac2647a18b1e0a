// Board > the boards found: a check on the one in use; choosing another moves every command to
// it.

#include <string>
#include <vector>

#include "app/chid_test_dlg.h"
#include "app/resource_ids.h"
#include "hidlink/hid_link.h"
#include "ui/window_rules.h"

namespace app {

using hidlink::HidLink;

void Chid_testDlg::ShowBoardList() {
  auto* window = GetWindow();
  if (!window) return;
  m_boardPaths = HidLink::BoardPaths();
  if (m_boardPaths.size() > kMostBoardsListed) m_boardPaths.resize(kMostBoardsListed);
  std::vector<ui::MenuItem> items;
  int number = 0;
  for (const std::string& path : m_boardPaths) {
    items.push_back(ui::CommandItem(static_cast<int>(IDM_BOARD_FIRST) + number,
                                    ui::NumberedMenuText(number + 1, path), false,
                                    HidLink::connected && path == HidLink::connectedPath));
    ++number;
  }
  window->SetMenuList(static_cast<int>(IDM_BOARD_FIRST), items);
}

void Chid_testDlg::OnInitMenu() {
  ShowBoardList();
}

void Chid_testDlg::OnChooseBoard(int id) {
  const auto index = static_cast<std::size_t>(id - static_cast<int>(IDM_BOARD_FIRST));
  if (index >= m_boardPaths.size()) return;
  const std::string path = m_boardPaths[index];
  if (path != HidLink::connectedPath) {
    // The board in use is let go before another is taken: one program, one board.
    HidLink::CloseAll();
    HidLink::connected = false;
    m_checkConnected.SetCheck(0);
    m_bBoardPresent = 0;
  }
  HidLink::devicePath = path;
  AppendLog("Board in use: " + path);
  OnBnClickedConnect();
  ShowBoardList();
}

}  // namespace app
