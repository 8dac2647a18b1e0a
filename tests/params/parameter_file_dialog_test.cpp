// "Save parameters..." and "Load parameters..." on the dialog: a load fills the panel as a
// preset does and sends nothing; a refused file leaves every member, list and check as it was.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "app/resource_ids.h"
#include "panel_kit.h"
#include "pic/pic_dialog_support.h"

namespace {

using app::IDM_LOAD_PARAMS;
using app::IDM_SAVE_PARAMS;
using pictest::TempDir;

// Everything a load may change, as the window shows it and as the dialog holds it.
auto PanelState(TestKit& kit) {
  auto& w = kit.Window();
  auto& d = kit.Dialog();
  // Tuple operator== compares every element, so one snapshot before a load and one after catch a
  // change in any list selection, edit text, check, dialog member or disabled control listed here;
  // a member left out of the tuple would go unchecked.
  return std::make_tuple(panel::PinSelections(w), w.GetText(params::kIdStepDuration),
                         w.GetText(params::kIdDirDelay), w.GetCheck(params::kIdBraxoMode),
                         w.GetCheck(params::kIdTimer10k), w.GetCheck(params::kIdTimer50k),
                         w.GetCurSel(params::kIdMotorOnPin), w.GetCheck(params::kIdActiveHigh),
                         w.GetCurSel(params::kIdStepMode), d.m_nPinIndex, d.m_nStepDuration,
                         d.m_nDirDelay, d.m_nTimerChoice, d.m_nMotorOnPin, d.m_nStepMode,
                         panel::Disabled(w));
}

TEST(ParameterFileDialog, LoadFillsThePanelAndSendsNothing) {
  TestKit kit;
  panel::StartOn(kit, "ZBK V1.0", {});
  TempDir dir;
  const auto file = dir.Write("g1.zbk",
                              "generation = 1\nversion = \"ZBK V1.0\"\nstep-duration = 24\n"
                              "dir-delay = 6\ntimer = 20\nstep1 = Pin9(D7)\ndir4 = Pin2(D0)\n");
  // Counted before the load so that an equal count afterwards shows the load sent nothing to the
  // board.
  const auto sent = kit.Sent().size();
  kit.host.QueueFileAnswer(file.string());
  kit.Window().SysCommand(IDM_LOAD_PARAMS);
  EXPECT_EQ(kit.Dialog().m_outcome.kind, app::Outcome::kDone) << kit.Dialog().m_outcome.reason;
  EXPECT_EQ(kit.Sent().size(), sent);
  auto& w = kit.Window();
  EXPECT_EQ(w.GetText(params::kIdStepDuration), "24");
  EXPECT_EQ(w.GetText(params::kIdDirDelay), "6");
  EXPECT_EQ(w.GetCheck(params::kIdTimer20k), 1);
  // Generation 1's lists: "Pin9(D7)" is the Step set's entry 3, "Pin2(D0)" the Dir set's 0.
  EXPECT_EQ(panel::PinSelections(w)[0], 3);
  EXPECT_EQ(panel::PinSelections(w)[7], 0);
  // The dialog keeps the data bit rather than the list entry: step1 shows entry 3 in the window
  // but holds 7, the D7 of Pin9(D7).
  EXPECT_EQ(kit.Dialog().m_nPinIndex[0], 7);
  // The log names the file by its name alone, without the temporary directory's path.
  EXPECT_EQ(kit.Log().back(), "Parameters loaded from g1.zbk");
}

TEST(ParameterFileDialog, ARefusedFileChangesNothingOnThePanel) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ZBK 2.1", "generation = 2\nstep-duration = 40\ndir-delay = 6\nbraxo = on\nsetp1 = 3\n"},
      {"ZBK 2.1", "generation = 2\nstep-duration = 40\nstep-mode = 1/2\nmotor-on-pin = 3\n"},
      {"ZBK 2.1", "generation = 1\nstep-duration = 40\nstep1 = Pin3(D1)\n"},
      {"ZBK V1.0", "generation = 1\nstep-duration = 40\ndir1 = Pin3(D1)\n"},
      {"ZBK 2.1", "generation = 2\nstep-duration = 40\nversion = \"ZBK\n"},
  };
  for (const auto& [board, content] : cases) {
    // A fresh kit per case keeps one case's message box out of the next; the check for exactly one
    // box below depends on it.
    TestKit kit;
    panel::StartOn(kit, board, {});
    TempDir dir;
    const auto file = dir.Write("bad.zbk", content);
    // Taken after StartOn, so what connecting filled in is part of the state a refused load must
    // leave alone.
    const auto before = PanelState(kit);
    const auto sent = kit.Sent().size();
    kit.host.QueueFileAnswer(file.string());
    kit.Window().SysCommand(IDM_LOAD_PARAMS);
    EXPECT_EQ(kit.Dialog().m_outcome.kind, app::Outcome::kRefused) << content;
    EXPECT_TRUE(PanelState(kit) == before) << content;
    EXPECT_EQ(kit.Sent().size(), sent);
    ASSERT_EQ(kit.host.Boxes().size(), 1u) << content;
    // The box text carries the file name followed by ": " ahead of the reason.
    EXPECT_NE(kit.host.Boxes().back().text.find("bad.zbk: "), std::string::npos);
  }
}

TEST(ParameterFileDialog, SaveNeedsAnIdentifiedBoardAndWritesSafely) {
  TestKit kit;
  kit.Start();  // no board
  TempDir dir;
  const auto file = dir.path() / "p.zbk";
  kit.host.QueueFileAnswer(file.string());
  kit.Window().SysCommand(IDM_SAVE_PARAMS);
  EXPECT_EQ(kit.Dialog().m_outcome.kind, app::Outcome::kRefused);
  // A refused save must not leave even an empty file behind.
  EXPECT_FALSE(std::filesystem::exists(file));

  // The second kit saves to the same path that the first half showed is still absent.
  TestKit ready;
  panel::StartOn(ready, "ZBK 3.0", {});
  ready.host.QueueFileAnswer(file.string());
  ready.Window().SysCommand(IDM_SAVE_PARAMS);
  EXPECT_EQ(ready.Dialog().m_outcome.kind, app::Outcome::kDone) << ready.Dialog().m_outcome.reason;
  // The saved text holds generation 3 followed directly by the quoted board version on the next
  // line.
  EXPECT_NE(pictest::ReadText(file).find("generation = 3\nversion = \"ZBK 3.0\"\n"),
            std::string::npos);
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
