// The menu bar's lists: the recent HEX files with the folder used last, kept in the settings,
// and the boards found with a check on the one in use.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/resource_ids.h"
#include "hidlink/hid_link.h"
#include "kit/test_kit.h"
#include "pic/pic_dialog_support.h"

using namespace app;
using pictest::TempDir;

namespace {

std::vector<std::string> Texts(const std::vector<ui::MenuItem>& items) {
  std::vector<std::string> texts;
  for (const auto& item : items) texts.push_back(item.separator ? "-" : item.text);
  return texts;
}

std::string Setting(const TestKit& kit, const std::string& key) {
  const auto& values = kit.host.KeptSettings().Values();
  const auto it = values.find(key);
  return it == values.end() ? "" : it->second;
}

std::string SmallHexFile() {
  return pictest::WordRecord(0x0000, {0x2800, 0x3FFF}) + "\n" + pictest::kEndRecord + "\n";
}

}  // namespace

TEST(RecentHexFiles, KeptOnesShowInFileAndAChoiceOnlyOffersTheFile) {
  TempDir dir;
  const std::string older = dir.Write("older.hex", SmallHexFile()).string();
  const std::string newer = dir.Write("R&D.hex", SmallHexFile()).string();
  TestKit kit;
  kit.AddBoard();
  kit.host.SetSetting("Recent File List", "File1", newer);
  kit.host.SetSetting("Recent File List", "File2", older);
  kit.host.SetSetting("Settings", "Hex folder", dir.path().string());
  auto& w = kit.Start();

  const std::string dirText = dir.path().string();
  std::string newerShown = newer;  // its '&' doubled, so that it shows
  newerShown.replace(newerShown.find("R&D"), 3, "R&&D");
  EXPECT_EQ(Texts(w.OpenMenu("&File")),
            (std::vector<std::string>{"&Program PIC...", "&Verify PIC...", "&Save PIC to file...",
                                      "&Check HEX file...", "-", "&1 " + newerShown, "&2 " + older,
                                      "-", "E&xit"}));

  // The second entry: Program PIC's file dialog opens on that file; cancelled, nothing is sent.
  kit.bus.ClearTrace();
  w.MenuCommand(IDM_RECENT_FILE_FIRST + 1);
  EXPECT_EQ(kit.host.FileDialogsShown(), 1);
  EXPECT_EQ(kit.host.LastFileInitial(), older);
  EXPECT_TRUE(kit.Sent().empty());
  EXPECT_EQ(kit.Dialog().m_outcome.kind, Outcome::kCancelled);

  // The next dialog opens in the folder again, not on the file.
  w.MenuCommand(IDM_CHECK_HEX);
  EXPECT_EQ(kit.host.LastFileInitial(), dirText);

  // Confirmed, the file is programmed and goes to the top of the list and of the settings.
  kit.host.QueueFileAnswer(older);
  w.MenuCommand(IDM_RECENT_FILE_FIRST + 1);
  EXPECT_EQ(kit.Dialog().m_outcome.kind, Outcome::kDone);
  EXPECT_FALSE(kit.Sent().empty());
  EXPECT_EQ(Setting(kit, "Recent File List\\File1"), older);
  EXPECT_EQ(Setting(kit, "Recent File List\\File2"), newer);
  EXPECT_EQ(Texts(w.OpenMenu("&File"))[5], "&1 " + older);
}

TEST(RecentHexFiles, FileDialogsOpenWhereTheLastHexFileWasChosen) {
  TempDir dir;
  const std::string file = dir.Write("a.hex", SmallHexFile()).string();
  TestKit kit;
  kit.AddBoard();
  auto& w = kit.Start();

  w.MenuCommand(IDM_CHECK_HEX);  // cancelled: nothing remembered
  EXPECT_EQ(kit.host.LastFileInitial(), "");
  EXPECT_EQ(Setting(kit, "Settings\\Hex folder"), "");

  kit.host.QueueFileAnswer(file);
  w.MenuCommand(IDM_CHECK_HEX);
  EXPECT_EQ(Setting(kit, "Settings\\Hex folder"), dir.path().string());
  EXPECT_EQ(Setting(kit, "Recent File List\\File1"), file);

  // Save PIC opens there too, and a file is listed only once it has been written.
  const std::string unwritable = (dir.path() / "no such folder" / "chip.hex").string();
  kit.host.QueueFileAnswer(unwritable);
  w.MenuCommand(IDM_SAVE_PIC);
  EXPECT_EQ(kit.host.LastFileInitial(), dir.path().string());
  EXPECT_EQ(kit.Dialog().m_outcome.kind, Outcome::kFailed);
  EXPECT_EQ(Setting(kit, "Recent File List\\File1"), file);

  const std::string saved = (dir.path() / "saved.hex").string();
  kit.host.QueueFileAnswer(saved);
  w.MenuCommand(IDM_SAVE_PIC);
  EXPECT_EQ(kit.Dialog().m_outcome.kind, Outcome::kDone);
  EXPECT_EQ(Setting(kit, "Recent File List\\File1"), saved);
  EXPECT_EQ(Setting(kit, "Recent File List\\File2"), file);
}

TEST(BoardMenu, ListsTheBoardsFoundWithACheckOnTheOneInUse) {
  {
    TestKit none;
    auto& w = none.Start();
    const auto items = w.OpenMenu("&Board");
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0].text, "No board found");
    EXPECT_TRUE(items[0].grayed);
    w.MenuCommand(IDM_BOARD_FIRST);  // the stand-in does nothing
    EXPECT_TRUE(none.Sent().empty());
  }

  TestKit kit;
  kit.AddBoard("ZBK 2.1");
  kit.AddBoard("ZBK 3.0");
  auto& w = kit.Start();
  auto items = w.OpenMenu("&Board");
  ASSERT_GE(items.size(), 3u);
  EXPECT_EQ(items[0].text, "&1 sim:hid#0");
  EXPECT_EQ(items[1].text, "&2 sim:hid#1");
  EXPECT_TRUE(items[0].checked);
  EXPECT_FALSE(items[1].checked);
  EXPECT_TRUE(items[2].separator);

  // The second board: the first is let go, Connect reads the second's version.
  w.MenuCommand(IDM_BOARD_FIRST + 1);
  EXPECT_EQ(hidlink::HidLink::connectedPath, "sim:hid#1");
  const auto log = kit.Log();
  ASSERT_GE(log.size(), 2u);
  EXPECT_NE(std::find(log.begin(), log.end(), "Board in use: sim:hid#1"), log.end());
  EXPECT_EQ(kit.Dialog().m_strBoardVersion, "ZBK 3.0");
  items = w.OpenMenu("&Board");
  EXPECT_FALSE(items[0].checked);
  EXPECT_TRUE(items[1].checked);

  // Every later command goes to it: Status on the second board.
  kit.bus.ClearTrace();
  w.Click(IDC_BUTTON_STATUS);
  EXPECT_FALSE(kit.Sent().empty());
  EXPECT_EQ(hidlink::HidLink::connectedPath, "sim:hid#1");
}
