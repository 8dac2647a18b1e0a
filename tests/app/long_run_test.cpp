// Long runs in the dialog: the progress ends with every run however it ends, input made during a
// run is dropped, and Stop, Escape and closing the window end the run at its stopping points.

#include "ui/long_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "kit/test_kit.h"
#include "pic/pic_dialog_support.h"

using namespace app;
using pictest::kEndRecord;
using pictest::TempDir;
using pictest::WordRecord;
using Progress = headless::HeadlessHost::Progress;

namespace {

constexpr std::uint8_t kMotorPowerLetter = 'o';

std::string FourRecordFile() {
  std::string text;
  for (std::uint16_t r = 0; r < 4; ++r) {
    text += WordRecord(static_cast<std::uint16_t>(0x10 * r), {0x3001, 0x3002}) + "\n";
  }
  return text + kEndRecord + "\n";
}

int CountLetter(const TestKit& kit, std::uint8_t letter) {
  const auto sent = kit.Sent();
  return static_cast<int>(std::count_if(
      sent.begin(), sent.end(), [&](const auto& r) { return r.size() > 1 && r[1] == letter; }));
}

bool LogHas(const TestKit& kit, const std::string& line) {
  const auto log = kit.Log();
  return std::find(log.begin(), log.end(), line) != log.end();
}

class LongRuns : public ::testing::Test {
 protected:
  LongRuns() {
    kit.AddBoard("ZBK 2.1");
    kit.Start();
    kit.bus.ClearTrace();
    kit.host.ClearBoxes();
  }
  // `act` runs once, when the progress first reaches `done` of a counted run.
  void At(std::uint32_t done, std::function<void()> act) {
    kit.host.SetProgressShown([this, done, act, fired = false](const Progress& p) mutable {
      if (!fired && p.total != 0 && p.done == done) {
        fired = true;
        act();
      }
    });
  }
  void Cuts(int count) {
    kit.Window().SetText(IDC_EDIT_CUT_REPEAT, std::to_string(count));
    kit.Window().Click(IDC_BUTTON_CUT_FORWARD);
  }
  void Verify(const std::string& file) {
    kit.host.QueueFileAnswer(file);
    kit.Window().MenuCommand(IDM_VERIFY_PIC);
  }
  void ProgramPic(const std::string& file) {
    kit.host.QueueFileAnswer(file);
    kit.Window().Click(IDC_BUTTON_PROGRAM_PIC);
  }
  // The strip and the busy state are gone, and nothing is left of the run.
  void ExpectRunOver() {
    EXPECT_FALSE(kit.host.ProgressStripShown());
    ASSERT_TRUE(kit.host.LastProgress());
    EXPECT_EQ(*kit.host.LastProgress(), (Progress{0, 0}));
    ASSERT_FALSE(kit.host.RunStates().empty());
    EXPECT_FALSE(kit.host.RunStates().back());
    EXPECT_FALSE(ui::RunActive());
    EXPECT_FALSE(ui::StopRequested());
  }

  TestKit kit;
  TempDir dir;
};

TEST_F(LongRuns, EveryKindOfRunEndsItsProgress) {
  Cuts(3);
  ExpectRunOver();

  const std::string file = dir.Write("four.hex", FourRecordFile()).string();
  ProgramPic(file);
  ExpectRunOver();

  // Verify and Save used to leave "N of N" showing after their box.
  Verify(file);
  EXPECT_TRUE(LogHas(kit, "Verify PIC: all 8 words equal"));
  ExpectRunOver();

  kit.host.QueueFileAnswer((dir.path() / "saved.hex").string());
  kit.Window().MenuCommand(IDM_SAVE_PIC);
  EXPECT_EQ(kit.Dialog().m_outcome, CommandOutcome{});
  ExpectRunOver();
  EXPECT_EQ(kit.host.RunStates(),
            (std::vector<bool>{true, false, true, false, true, false, true, false}));
}

TEST_F(LongRuns, InputDuringARunIsDroppedNotQueued) {
  At(1, [&] {
    EXPECT_TRUE(kit.host.ProgressStripShown());
    kit.Window().Click(IDC_BUTTON_MOTOR_ON);
    kit.Window().Click(IDC_BUTTON_STATUS);
    kit.Window().PressEnter();
    kit.Window().MenuCommand(IDM_VERIFY_PIC);
  });
  const std::size_t logBefore = kit.Log().size();
  Cuts(3);

  EXPECT_EQ(CountLetter(kit, kMotorPowerLetter), 0);
  EXPECT_EQ(kit.host.FileDialogsShown(), 0);
  EXPECT_EQ(kit.Dialog().m_outcome, CommandOutcome{});
  // The run's own lines only, closing with its time: nothing ran after it.
  const auto log = kit.Log();
  ASSERT_GT(log.size(), logBefore);
  EXPECT_EQ(log.back().rfind("Done: ", 0), 0u) << log.back();
  ExpectRunOver();

  // Once the run is over, the same click works.
  kit.Window().Click(IDC_BUTTON_MOTOR_ON);
  EXPECT_EQ(CountLetter(kit, kMotorPowerLetter), 1);
}

TEST_F(LongRuns, EscapeStopsACutRunBeforeItsNextCutAndSendsNothingOfItsOwn) {
  const int cutsBefore = CountLetter(kit, 'q');
  At(2, [&] { kit.Window().PressEscape(); });
  Cuts(5);

  EXPECT_EQ(CountLetter(kit, 'q') - cutsBefore, 2);
  EXPECT_EQ(CountLetter(kit, kMotorPowerLetter), 0);
  EXPECT_EQ(kit.Log().back(),
            "Run stopped after 2 of 5 cuts: the last cut handed to the board runs to its end "
            "there");
  EXPECT_EQ(kit.Dialog().m_outcome,
            (CommandOutcome{Outcome::kCancelled, std::string(kRunStopped)}));
  // The Escape stopped the run and did not also end the dialog.
  EXPECT_FALSE(kit.Window().Ended());
  ExpectRunOver();

  // The next run is not stopped by the last one's request.
  Cuts(2);
  EXPECT_EQ(kit.Dialog().m_outcome, CommandOutcome{});
  EXPECT_EQ(kit.Log().back().rfind("Done: ", 0), 0u);
}

TEST_F(LongRuns, StopEndsProgramPicAfterTheReportPairInFlight) {
  const std::string file = dir.Write("four.hex", FourRecordFile()).string();
  At(1, [&] { kit.Window().PressStop(); });
  ProgramPic(file);

  // The first record's header and data went whole; no other header, and no closing one.
  int headers = 0;
  for (const auto& r : kit.Sent()) {
    if (r.size() > 1 && r[1] == 'R') ++headers;
    EXPECT_FALSE(pictest::IsHeader(r, 0, 0));
  }
  EXPECT_EQ(headers, 1);
  EXPECT_EQ(kit.Log().back(),
            "Program PIC: stopped before record 2 of 4; the PIC holds part of four.hex: the "
            "first 1 of 4 records");
  EXPECT_EQ(kit.Dialog().m_outcome,
            (CommandOutcome{Outcome::kCancelled, std::string(kRunStopped) +
                                                     "; the PIC holds part of four.hex: the "
                                                     "first 1 of 4 records"}));
  // No box after the press-reset prompt: the log says where it ended.
  ASSERT_FALSE(kit.BoxTexts().empty());
  EXPECT_EQ(kit.BoxTexts().back(), "Press on the QD5500 RESET button then click Ok");
  EXPECT_EQ(kit.host.WaitCursorDepth(), 0);
  ExpectRunOver();
}

TEST_F(LongRuns, StopEndsVerifyAndSaveAfterTheReadInFlight) {
  std::string file = WordRecord(0, std::vector<std::uint16_t>(8, 0x3FFF));
  for (std::uint16_t r = 1; r < 40; ++r) {
    file += "\n" +
            WordRecord(static_cast<std::uint16_t>(0x10 * r), std::vector<std::uint16_t>(8, 0x3FFF));
  }
  const std::string path = dir.Write("long.hex", file + "\n" + kEndRecord + "\n").string();

  At(3, [&] { kit.Window().PressEscape(); });
  const int readsBefore = CountLetter(kit, 'r');
  Verify(path);
  EXPECT_EQ(kit.Log().back(), "Verify PIC stopped after 3 of 81 reads: nothing was compared");
  EXPECT_EQ(kit.Dialog().m_outcome,
            (CommandOutcome{Outcome::kCancelled, std::string(kRunStopped)}));
  // The dummy reads and the three planned ones: none after the stop.
  EXPECT_EQ(CountLetter(kit, 'r') - readsBefore, 3 + 3);
  ExpectRunOver();

  At(5, [&] { kit.Window().PressStop(); });
  const auto saved = (dir.path() / "saved.hex");
  kit.host.QueueFileAnswer(saved.string());
  kit.Window().MenuCommand(IDM_SAVE_PIC);
  EXPECT_NE(kit.Log().back().find("Save PIC stopped after 5 of "), std::string::npos)
      << kit.Log().back();
  EXPECT_NE(kit.Log().back().find("; nothing was written"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(saved));
  ExpectRunOver();
}

TEST_F(LongRuns, ClosingTheWindowEndsTheRunThenCloses) {
  At(1, [&] {
    kit.Window().Close();
    // Not at once: the run ends first.
    EXPECT_FALSE(kit.Window().Ended());
  });
  Cuts(4);
  EXPECT_EQ(kit.Log().back(),
            "Run stopped after 1 of 4 cuts: the last cut handed to the board runs to its end "
            "there");
  EXPECT_TRUE(kit.Window().Ended());
}

TEST_F(LongRuns, StopOutsideARunDoesNothing) {
  kit.Window().PressStop();
  ui::RequestStop();  // as a signal between runs would
  Cuts(2);
  EXPECT_EQ(kit.Dialog().m_outcome, CommandOutcome{});
  EXPECT_EQ(kit.Log().back().rfind("Done: ", 0), 0u);
}

}  // namespace
