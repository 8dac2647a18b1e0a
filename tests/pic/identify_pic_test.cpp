// Identify PIC from the system menu on each simulated PIC: the one read it sends, the part and
// the configuration word in the log, the "PIC 'A' revision" offer and the reset rule after it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit/test_kit.h"
#include "pic/pic_dialog_support.h"

using namespace app;

namespace {

std::vector<uint16_t> ReadAddresses(const TestKit& kit) {
  std::vector<uint16_t> addresses;
  for (const auto& r : kit.Sent()) {
    if (r.size() > 3 && r[1] == 'r') addresses.push_back(static_cast<uint16_t>(r[2] | r[3] << 8));
  }
  return addresses;
}

bool LogHas(const TestKit& kit, const std::string& line) {
  const auto log = kit.Log();
  return std::find(log.begin(), log.end(), line) != log.end();
}

int QuestionsAsked(const TestKit& kit) {
  return static_cast<int>(std::count_if(kit.Boxes().begin(), kit.Boxes().end(), [](const auto& b) {
    return (b.type & ui::MB_TYPEMASK) == ui::MB_YESNO;
  }));
}

struct Case {
  sim::SimPic pic;
  int checkbox;            // the "PIC 'A' revision" checkbox before
  int answer;              // to the offer, when there is one
  const char* chipLine;    // the first log line
  const char* configLine;  // the first line of the decoded word; empty: none
  bool offered;
  CommandOutcome outcome;
  int checkboxAfter;
};

const Case kCases[] = {
    {sim::SimPic::k16F877,
     0,
     ui::IDYES,
     "Identify PIC: PIC16F877 revision 6, device ID 0x09A6",
     "Configuration word 0x3FFF: oscillator RC, watchdog on, power-up timer off, brown-out reset "
     "on,",
     false,
     {},
     0},
    {sim::SimPic::k16F877A,
     1,
     ui::IDYES,
     "Identify PIC: PIC16F877A revision 3, device ID 0x0E23",
     "Configuration word 0x3FFF: oscillator RC, watchdog on, power-up timer off, brown-out reset "
     "on,",
     false,
     {},
     1},
    // The checkbox disagrees: the offer sets it, or the disagreement is the outcome.
    {sim::SimPic::k16F877A,
     0,
     ui::IDYES,
     "Identify PIC: PIC16F877A revision 3, device ID 0x0E23",
     "",
     true,
     {},
     1},
    {sim::SimPic::k16F876A,
     0,
     ui::IDNO,
     "Identify PIC: PIC16F876A revision 5, device ID 0x0E05",
     "",
     true,
     {Outcome::kWrongChip, "the \"PIC 'A' revision\" checkbox disagrees with the PIC16F876A"},
     0},
    {sim::SimPic::k16F877,
     1,
     ui::IDYES,
     "Identify PIC: PIC16F877 revision 6, device ID 0x09A6",
     "",
     true,
     {},
     0},
    {sim::SimPic::kNone,
     0,
     ui::IDYES,
     "Identify PIC: no PIC answered (device ID 0x3FFF).",
     "",
     false,
     {Outcome::kWrongChip, std::string(kNoChipAnswered)},
     0},
    {sim::SimPic::kProtected,
     0,
     ui::IDYES,
     "Identify PIC: PIC16F877 revision 6, device ID 0x09A6",
     "Configuration word 0x0FCF: oscillator RC, watchdog on, power-up timer off, brown-out reset "
     "on,",
     false,
     {},
     0},
};

TEST(IdentifyPic, EachSimulatedPicIsNamedAndTheCheckboxFollowsTheOffer) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.chipLine);
    TestKit kit;
    kit.AddBoard();
    kit.BoardModel().SetPic(c.pic);
    auto& w = kit.Start();
    if (c.checkbox) w.Click(IDC_CHECK_PIC_REV_A);
    ASSERT_EQ(w.GetCheck(IDC_CHECK_PIC_REV_A), c.checkbox);
    kit.host.SetAnswerer([&](const headless::ShownBox& box) {
      return (box.type & ui::MB_TYPEMASK) == ui::MB_YESNO ? c.answer : ui::IDOK;
    });
    const size_t before = kit.Log().size();
    w.SysCommand(IDM_IDENTIFY_PIC);

    const auto all = kit.Log();
    const std::vector<std::string> log(all.begin() + static_cast<long>(before), all.end());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), c.chipLine);
    if (*c.configLine) {
      ASSERT_GE(log.size(), 2u);
      EXPECT_EQ(log[1], c.configLine);
    }
    for (const auto& line : log) EXPECT_LE(line.size(), 99u) << line;
    EXPECT_EQ(QuestionsAsked(kit), c.offered ? 1 : 0);
    EXPECT_EQ(kit.Dialog().m_outcome, c.outcome);
    EXPECT_EQ(w.GetCheck(IDC_CHECK_PIC_REV_A), c.checkboxAfter);
  }
}

TEST(IdentifyPic, TheProtectedChipAndTheMissingOneSaySo) {
  {
    TestKit kit;
    kit.AddBoard();
    kit.BoardModel().SetPic(sim::SimPic::kProtected);
    kit.Start().SysCommand(IDM_IDENTIFY_PIC);
    EXPECT_TRUE(LogHas(kit, "  code protection 0x0000-0x1FFF"))
        << ::testing::PrintToString(kit.Log());
    EXPECT_TRUE(LogHas(kit,
                       "The PIC is code-protected: program memory 0x0000-0x1FFF reads as "
                       "0x0000."));
  }
  TestKit kit;
  kit.AddBoard();
  kit.BoardModel().SetPic(sim::SimPic::kNone);
  kit.Start().SysCommand(IDM_IDENTIFY_PIC);
  EXPECT_TRUE(
      LogHas(kit, "Check the QD5500 jumper (program position), the RESET press and the cable."));
  const auto& box = kit.Boxes().back();
  EXPECT_EQ(box.caption, "Identify PIC");
  EXPECT_NE(box.text.find("No PIC answered."), std::string::npos) << box.text;
}

TEST(IdentifyPic, OneReadAt2004AfterTheResetAndTheNextReadBelowResetsAgain) {
  TestKit kit;
  kit.AddBoard();
  auto& w = kit.Start();
  kit.bus.ClearTrace();
  w.SysCommand(IDM_IDENTIFY_PIC);
  // The first read since start-up: three dummy reads, the prompt, then the one read.
  EXPECT_EQ(ReadAddresses(kit), (std::vector<uint16_t>{0, 0, 0, 0x2004}));
  EXPECT_EQ(kit.Boxes().back().text, "Press on the QD5500 RESET button then click Ok");
  EXPECT_EQ(kit.Dialog().m_wPicNextAddr, 0x2008);
  for (const auto& r : kit.Sent()) EXPECT_EQ(r[1], 'r');

  // Again: past program memory already, so no reset.
  kit.bus.ClearTrace();
  const size_t boxes = kit.Boxes().size();
  w.SysCommand(IDM_IDENTIFY_PIC);
  EXPECT_EQ(ReadAddresses(kit), (std::vector<uint16_t>{0x2004}));
  EXPECT_EQ(kit.Boxes().size(), boxes);

  // Read PIC below 0x2000 now resets, with its one dummy read after the prompt.
  kit.bus.ClearTrace();
  w.SetSel(IDC_EDIT_ADDR, 0, -1);
  w.Type(IDC_EDIT_ADDR, "0x0100");
  w.Click(IDC_BUTTON_READ_PIC);
  EXPECT_EQ(ReadAddresses(kit), (std::vector<uint16_t>{0, 0x0100}));
  EXPECT_EQ(kit.Boxes().back().text, "Press on the QD5500 RESET button then click Ok");
}

TEST(IdentifyPic, WithoutABoardNothingIsSent) {
  TestKit kit;
  auto& w = kit.Start();
  w.SysCommand(IDM_IDENTIFY_PIC);
  EXPECT_EQ(kit.Dialog().m_outcome.kind, Outcome::kNoBoard);
  EXPECT_TRUE(kit.Sent().empty());
}

TEST(IdentifyPic, ALinkThatClosesIsNoIdentification) {
  TestKit kit;
  kit.AddBoard();
  auto& w = kit.Start();
  kit.bus.SetNoReply(kit.board, true);
  w.SysCommand(IDM_IDENTIFY_PIC);
  EXPECT_EQ(kit.Dialog().m_outcome.kind, Outcome::kLinkFailed);
  for (const auto& line : kit.Log())
    EXPECT_EQ(line.find("Identify PIC"), std::string::npos) << line;
}

TEST(IdentifyPic, TheMenuOffersItBesideVerify) {
  TestKit kit;
  const auto& menu = kit.Start().SystemMenu();
  const auto verify = std::find_if(menu.begin(), menu.end(),
                                   [](const ui::MenuItem& m) { return m.id == IDM_VERIFY_PIC; });
  ASSERT_NE(verify, menu.end());
  ASSERT_NE(verify, menu.begin());
  EXPECT_EQ((verify - 1)->id, static_cast<int>(IDM_IDENTIFY_PIC));
  EXPECT_EQ((verify - 1)->text, "Identify PIC");
}

}  // namespace
