// The HEX file dialogs' memory: the folder used last and File's recent files, kept in the
// user's settings.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "app/chid_test_dlg.h"
#include "app/resource_ids.h"
#include "base/utf8_path.h"
#include "ui/window_port.h"
#include "ui/window_rules.h"

namespace app {
namespace {

constexpr std::string_view kSettingsSection = "Settings";
constexpr std::string_view kHexFolderName = "Hex folder";
constexpr std::string_view kHexFilterName = "Fichier hex";
constexpr std::string_view kHexPattern = "*.hex";

// Gives the folder of a UTF-8 path as UTF-8; a bare file name has no parent, so the result is an
// empty string.
std::string FolderOf(const std::string& path) {
  return base::Utf8FromPath(base::PathFromUtf8(path).parent_path());
}

}  // namespace

void Chid_testDlg::LoadHexSettings() {
  const ui::Host& host = ui::CurrentHost();
  // Each recent entry is read by name from the recent-files section; the folder falls back to an
  // empty string when the setting is missing, and the menu is rebuilt to match.
  m_recentHex.Load(
      [&host](std::string_view name) { return host.ReadSetting(ui::RecentFiles::kSection, name); });
  m_strHexFolder = host.ReadSetting(kSettingsSection, kHexFolderName).value_or("");
  ShowRecentFiles();
}

void Chid_testDlg::ShowRecentFiles() {
  auto* window = GetWindow();
  if (!window) return;
  std::vector<ui::MenuItem> items;
  int number = 0;
  // Menu ids run from IDM_RECENT_FILE_FIRST in list order, with text numbered from 1: the third
  // path gets id IDM_RECENT_FILE_FIRST + 2 and the number 3.
  for (const std::string& path : m_recentHex.Paths()) {
    items.push_back(ui::CommandItem(static_cast<int>(IDM_RECENT_FILE_FIRST) + number,
                                    ui::NumberedMenuText(number + 1, path)));
    ++number;
  }
  // An empty list still goes through, so the menu shows no stale entries.
  window->SetMenuList(static_cast<int>(IDM_RECENT_FILE_FIRST), items);
}

void Chid_testDlg::RememberHexFile(const std::string& path) {
  ui::Host& host = ui::CurrentHost();
  // The folder is saved before the list, and the menu is rebuilt last, so it always shows the list
  // just saved.
  m_strHexFolder = FolderOf(path);
  host.WriteSetting(kSettingsSection, kHexFolderName, m_strHexFolder);
  m_recentHex.Add(path);
  m_recentHex.Save([&host](std::string_view name, std::string_view value) {
    host.WriteSetting(ui::RecentFiles::kSection, name, value);
  });
  ShowRecentFiles();
}

std::optional<std::string> Chid_testDlg::AskHexFileToOpen() {
  // A recent file is offered once: the next dialog opens in the folder again.
  const std::string initial =
      m_strOfferedHexFile.empty() ? m_strHexFolder : std::exchange(m_strOfferedHexFile, {});
  std::optional<std::string> chosen =
      ui::CurrentHost().GetOpenFileName(kHexFilterName, kHexPattern, initial);
  // Only a chosen file is remembered; a cancelled dialog leaves the folder and the list untouched.
  if (chosen) RememberHexFile(*chosen);
  return chosen;
}

std::optional<std::string> Chid_testDlg::AskHexFileToSave() {
  std::optional<std::string> chosen =
      ui::CurrentHost().GetSaveFileName(kHexFilterName, kHexPattern, "hex", m_strHexFolder);
  // Only the folder now: the file joins the recent ones once it is written.
  if (chosen) {
    m_strHexFolder = FolderOf(*chosen);
    ui::CurrentHost().WriteSetting(kSettingsSection, kHexFolderName, m_strHexFolder);
  }
  return chosen;
}

void Chid_testDlg::OnRecentFile(int id) {
  // An id below IDM_RECENT_FILE_FIRST turns negative and, cast to size_t, becomes huge, so the
  // bounds check below rejects it just as it rejects an id past the list.
  const auto index = static_cast<std::size_t>(id - static_cast<int>(IDM_RECENT_FILE_FIRST));
  if (index >= m_recentHex.Paths().size()) return;
  m_strOfferedHexFile = m_recentHex.Paths()[index];
  OnBnClickedProgramPic();
  // Program PIC returns before asking for a file when no board is found or a stop comes. Clearing
  // here keeps the offered file from reaching a later, unrelated dialog.
  m_strOfferedHexFile.clear();
}

}  // namespace app
