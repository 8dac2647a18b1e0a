// The state every command shares: the log, the jumper prompts, the board guard and the wait for
// the board with its connect prompt.

#include <gtest/gtest.h>

#include "hidlink/hid_link.h"
#include "kit/test_kit.h"

using namespace app;

namespace {

// Finds the connect prompt among the host's windows by its template id. A null result means no
// prompt has been created yet. Once created, the same window stays listed, so later checks compare
// pointers.
headless::HeadlessWindow* PromptOf(TestKit& kit) {
  for (auto* w : kit.host.Windows()) {
    if (w->Template().id == IDD_CONNECT_PROMPT) return w;
  }
  return nullptr;
}

// True when inner's top-left is exactly where centring inner on outer puts it, with integer
// division. For example, outer spanning 0 to 600 and inner 200 wide gives left (0 + 600 - 200) / 2
// = 200.
bool CentredOn(const ui::Rect& inner, const ui::Rect& outer) {
  return inner.left == (outer.left + outer.right - inner.Width()) / 2 &&
         inner.top == (outer.top + outer.bottom - inner.Height()) / 2;
}

}  // namespace

// The board is added and then unplugged, so Start finds nothing and shows no prompt. The explicit
// ConnectOrPrompt then returns false, creates the prompt hidden, starts a 500 ms timer and
// disables three controls until the board arrives.
TEST(ConnectPrompt, WaitsForTheBoardAndGoesWhenItArrives) {
  TestKit kit;
  const int board = kit.AddBoard();
  kit.bus.Unplug(board);
  auto& w = kit.Start();
  ASSERT_EQ(PromptOf(kit), nullptr);

  EXPECT_FALSE(kit.Dialog().ConnectOrPrompt());
  EXPECT_EQ(w.GetCheck(IDC_CHECK_CONNECTED), 0);
  auto* prompt = PromptOf(kit);
  ASSERT_NE(prompt, nullptr);
  EXPECT_FALSE(prompt->IsWindowVisible());  // shown from the first tick only
  EXPECT_TRUE(w.TimerRunning(kConnectTimerId));
  EXPECT_EQ(w.TimerPeriod(kConnectTimerId), 500u);
  // These three controls stay disabled for the whole wait; the same ids are re-enabled once the
  // board is taken.
  for (int id : {IDC_EDIT_STEP_DURATION, IDC_EDIT_DIR_DELAY, IDC_CHECK_BRAXO_MODE}) {
    EXPECT_FALSE(w.IsControlEnabled(id)) << id;
  }
  EXPECT_TRUE(kit.Log().empty());
  EXPECT_TRUE(kit.Sent().empty());

  // 499 ms is one short of the period, so the prompt appears only on the tick at 500 ms.
  kit.host.AdvanceTime(499);
  EXPECT_FALSE(prompt->IsWindowVisible());
  kit.host.AdvanceTime(1);
  EXPECT_TRUE(prompt->IsWindowVisible());
  EXPECT_TRUE(CentredOn(prompt->GetWindowRect(), w.GetWindowRect()));

  // The user moves the main window: within a tick the prompt is centred on it again.
  const auto r = w.GetWindowRect();
  // The odd offsets move the window so that the prompt's old place is no longer centred. Only a
  // recentring on the next tick can pass the check.
  w.MoveWindow({r.left + 301, r.top + 77, r.right + 301, r.bottom + 77}, true);
  kit.host.AdvanceTime(500);
  EXPECT_TRUE(CentredOn(prompt->GetWindowRect(), w.GetWindowRect()));
  EXPECT_TRUE(prompt->IsWindowVisible());

  // Escape or Enter only hides it; the next tick shows it again.
  prompt->PressEscape();
  EXPECT_FALSE(prompt->IsWindowVisible());
  EXPECT_FALSE(prompt->Destroyed());
  kit.host.AdvanceTime(500);
  ASSERT_TRUE(prompt->IsWindowVisible());
  prompt->PressEnter();
  EXPECT_FALSE(prompt->IsWindowVisible());
  EXPECT_FALSE(prompt->Destroyed());
  // Hiding the prompt by key leaves the timer running and keeps the same window, which is why the
  // next tick can show it again.
  EXPECT_TRUE(w.TimerRunning(kConnectTimerId));
  EXPECT_EQ(PromptOf(kit), prompt);
  kit.host.AdvanceTime(500);
  EXPECT_TRUE(prompt->IsWindowVisible());

  // With the board back, the next tick connects, stops the timer, re-enables the controls and
  // hides the prompt. The window is kept so that a later wait reuses it.
  kit.bus.Plug(board);
  kit.host.AdvanceTime(500);
  EXPECT_EQ(w.GetCheck(IDC_CHECK_CONNECTED), 1);
  EXPECT_EQ(kit.Dialog().m_bBoardPresent, 1);
  EXPECT_FALSE(w.TimerRunning(kConnectTimerId));
  for (int id : {IDC_EDIT_STEP_DURATION, IDC_EDIT_DIR_DELAY, IDC_CHECK_BRAXO_MODE}) {
    EXPECT_TRUE(w.IsControlEnabled(id)) << id;
  }
  EXPECT_FALSE(prompt->IsWindowVisible());
  EXPECT_FALSE(prompt->Destroyed());  // hidden, never destroyed
  EXPECT_EQ(PromptOf(kit), prompt);
}

// A second call 400 ms after the first reuses the prompt, so there are two windows: the main one
// and the prompt. It also restarts the timer, so the first tick lands 400 + 500 = 900 ms after the
// first call, not at 500 ms.
TEST(ConnectPrompt, ASecondOpeningReusesTheWindowAndRestartsTheTimer) {
  TestKit kit;
  kit.Start();
  kit.Dialog().ConnectOrPrompt();
  kit.host.AdvanceTime(400);
  kit.Dialog().ConnectOrPrompt();
  EXPECT_EQ(kit.host.Windows().size(), 2u);
  auto* prompt = PromptOf(kit);
  kit.host.AdvanceTime(499);  // 900 ms after the first opening: no tick yet
  EXPECT_FALSE(prompt->IsWindowVisible());
  kit.host.AdvanceTime(1);
  EXPECT_TRUE(prompt->IsWindowVisible());
}

TEST(ConnectPrompt, ATickDuringAnEarlierTicksBoxDoesNothing) {
  TestKit kit;
  // The existing comment notes that this device yields two boxes per discovery, which lets the box
  // count show how many ticks really ran.
  kit.bus.AddDevice(0x1234, 0x5678, /*openable=*/false);  // every discovery shows two boxes
  kit.Start();
  ASSERT_EQ(kit.Boxes().size(), 2u);
  kit.host.ClearBoxes();
  kit.Dialog().ConnectOrPrompt();
  ASSERT_EQ(kit.Boxes().size(), 2u);
  kit.host.ClearBoxes();
  bool once = false;
  // While a box from the next tick is open, time advances 1500 ms, three periods. The discovery
  // count stays the same, showing that ticks arriving during an open box are dropped, not queued.
  // The once flag limits this nested advance to the first box shown.
  kit.host.SetWhileBoxOpen([&](const headless::ShownBox&) {
    if (once) return;
    once = true;
    const int before = kit.bus.DiscoveryCount();
    kit.host.AdvanceTime(1500);  // three ticks while the box is open
    EXPECT_EQ(kit.bus.DiscoveryCount(), before);
  });
  kit.host.AdvanceTime(500);
  EXPECT_TRUE(once);
  EXPECT_EQ(kit.Boxes().size(), 2u);  // one tick's boxes, not four ticks'
}

// Access is refused at start-up. There is no box and no log line, the timer runs, and the prompt
// shows from the first tick. The refusal box comes only 3 s into the wait.
TEST(ConnectPrompt, ABoardThatRefusesAccessAtStartUpIsWaitedForAndOneBoxComesAfter3s) {
  TestKit kit;
  const int board = kit.AddBoard();
  kit.bus.DenyAccess(board);
  auto& w = kit.Start();
  EXPECT_TRUE(kit.Boxes().empty());
  EXPECT_EQ(w.GetCheck(IDC_CHECK_CONNECTED), 0);
  EXPECT_EQ(kit.Dialog().m_bBoardPresent, 0);
  EXPECT_TRUE(kit.Log().empty());
  EXPECT_TRUE(w.TimerRunning(kConnectTimerId));

  // At 2999 ms there is still no box; one more millisecond reaches 3000 ms and brings it.
  kit.host.AdvanceTime(2999);
  EXPECT_TRUE(kit.Boxes().empty());
  ASSERT_NE(PromptOf(kit), nullptr);
  EXPECT_TRUE(PromptOf(kit)->IsWindowVisible());
  kit.host.AdvanceTime(1);
  EXPECT_EQ(kit.BoxTexts(), std::vector<std::string>{"CreateFile: Access is denied."});

  // Once a wait; the prompt keeps waiting and takes the board when access comes.
  kit.host.AdvanceTime(10'000);
  // Ten more seconds add no box, because a wait reports the refusal only once.
  EXPECT_EQ(kit.Boxes().size(), 1u);
  EXPECT_TRUE(w.TimerRunning(kConnectTimerId));
  EXPECT_EQ(w.GetCheck(IDC_CHECK_CONNECTED), 0);
  EXPECT_TRUE(kit.Sent().empty());
  // Once access is granted, the next tick connects, stops the timer and hides the prompt. The
  // first log line is the board's version.
  kit.bus.GrantAccess(board);
  kit.host.AdvanceTime(500);
  EXPECT_EQ(w.GetCheck(IDC_CHECK_CONNECTED), 1);
  EXPECT_FALSE(w.TimerRunning(kConnectTimerId));
  EXPECT_FALSE(PromptOf(kit)->IsWindowVisible());
  ASSERT_FALSE(kit.Log().empty());
  EXPECT_EQ(kit.Log().front(), "ZBK 2.1");
  EXPECT_EQ(kit.Boxes().size(), 1u);
}

// Access is refused until 1.2 s after the start, as the clock counts in microseconds. The ticks at
// 500 and 1000 ms are refused and the one at 1500 ms connects. The wait never reaches 3 s, so no
// box ever shows.
TEST(ConnectPrompt, AccessGrantedWithinTheWaitConnectsWithoutABox) {
  TestKit kit;
  const int board = kit.AddBoard();
  kit.bus.DenyAccess(board, kit.clock.NowUs() + 1'200'000);
  auto& w = kit.Start();
  kit.host.AdvanceTime(1000);
  EXPECT_EQ(w.GetCheck(IDC_CHECK_CONNECTED), 0);
  kit.host.AdvanceTime(500);
  EXPECT_EQ(w.GetCheck(IDC_CHECK_CONNECTED), 1);
  EXPECT_EQ(kit.Log().front(), "ZBK 2.1");
  kit.host.AdvanceTime(5000);
  EXPECT_TRUE(kit.Boxes().empty());
}

// A refusal at the Connect press gives the outcome kNoBoard with no box, and starts a wait. The
// tick at 2500 ms finds no board and restarts the three seconds there. So no box shows at 5000 ms,
// and it comes at 5500 ms, which is 2500 + 3000.
TEST(ConnectPrompt, ARefusalAtThePressWaitsToo) {
  TestKit kit;
  const int board = kit.AddBoard();
  kit.bus.Unplug(board);
  auto& w = kit.Start();
  kit.bus.Plug(board);
  kit.bus.DenyAccess(board);
  w.Click(IDC_BUTTON_CONNECT);
  EXPECT_TRUE(kit.Boxes().empty());
  EXPECT_EQ(kit.Dialog().m_outcome.kind, Outcome::kNoBoard);
  // Unplugged for a tick: the three seconds start again.
  kit.host.AdvanceTime(2000);
  kit.bus.Unplug(board);
  kit.host.AdvanceTime(500);
  kit.bus.Plug(board);
  kit.host.AdvanceTime(2500);
  EXPECT_TRUE(kit.Boxes().empty());
  kit.host.AdvanceTime(500);
  EXPECT_EQ(kit.BoxTexts(), std::vector<std::string>{"CreateFile: Access is denied."});
  // A second press is a new wait, with its own box.
  w.Click(IDC_BUTTON_CONNECT);
  kit.host.AdvanceTime(3000);
  EXPECT_EQ(kit.Boxes().size(), 2u);
}

// A board whose report lengths cannot be used is refused once a wait, as a board that refuses
// access is: not at every tick of the connect prompt. Held by another program, the same.
TEST(ConnectPrompt, AnUnusableOrHeldBoardShowsOneBoxAWait) {
  // Runs the same steps for an unusable board and for a board held by another program. Each case
  // builds its own kit, and each must give exactly one box per wait.
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "held by another program" : "unusable report lengths");
    TestKit kit;
    const int board = held ? kit.AddBoard("ZBK 2.1") : kit.AddBoard("ZBK 2.1", 2);
    if (held) kit.bus.SetHeldElsewhere(board, true);
    auto& w = kit.Start();
    w.Click(IDC_BUTTON_CONNECT);
    kit.host.AdvanceTime(5000);
    ASSERT_EQ(kit.Boxes().size(), 1u);
    EXPECT_NE(
        kit.BoxTexts()[0].find(held ? "is in use by another program" : "so the board is not used"),
        std::string::npos)
        << kit.BoxTexts()[0];
    // A second press starts a new wait, so a second box follows.
    w.Click(IDC_BUTTON_CONNECT);
    kit.host.AdvanceTime(5000);
    EXPECT_EQ(kit.Boxes().size(), 2u) << "a new wait, its own box";
  }
}

// The board was connected at start-up, then replugged and refused. Because it was found before,
// the press shows the box at once with no prompt, and the outcome is kLinkFailed rather than the
// kNoBoard of a board never found.
TEST(ConnectPrompt, ABoardFoundBeforeThatNowRefusesShowsTheBoxAtThePress) {
  TestKit kit;
  const int board = kit.AddBoard();
  auto& w = kit.Start();
  ASSERT_EQ(w.GetCheck(IDC_CHECK_CONNECTED), 1);
  kit.bus.Replug(board);
  kit.bus.DenyAccess(board);
  w.Click(IDC_BUTTON_CONNECT);
  EXPECT_EQ(kit.BoxTexts(), std::vector<std::string>{"CreateFile: Access is denied."});
  EXPECT_EQ(PromptOf(kit), nullptr);
  EXPECT_EQ(kit.Dialog().m_outcome.kind, Outcome::kLinkFailed);
}

// Before any board was ever found, each of these commands returns at once. There is no discovery,
// no box, no log line, no prompt and no file dialog.
TEST(BoardGuard, CommandsDoNothingBeforeTheBoardWasEverFound) {
  TestKit kit;
  auto& w = kit.Start();
  const int discoveries = kit.bus.DiscoveryCount();
  for (int id : {IDC_BUTTON_STATUS, IDC_BUTTON_CUT_FORWARD, IDC_BUTTON_CUT_BACK, IDC_BUTTON_PROGRAM,
                 IDC_BUTTON_READ_PIC, IDC_BUTTON_PROGRAM_PIC, IDC_BUTTON_ERASE_PIC}) {
    w.Click(id);
  }
  EXPECT_EQ(kit.bus.DiscoveryCount(), discoveries);
  EXPECT_TRUE(kit.Boxes().empty());
  EXPECT_TRUE(kit.Log().empty());
  EXPECT_EQ(PromptOf(kit), nullptr);
  EXPECT_EQ(kit.host.FileDialogsShown(), 0);
}

// Once a board was found, unplugging it leaves the Connected check set and Connect shows no
// prompt. Status finds the link closed yet still logs its two lines.
TEST(BoardGuard, UnpluggedAfterFoundStaysConnectedWithoutAPrompt) {
  TestKit kit;
  const int board = kit.AddBoard();
  auto& w = kit.Start();
  kit.bus.Unplug(board);
  w.Click(IDC_BUTTON_CONNECT);
  EXPECT_EQ(w.GetCheck(IDC_CHECK_CONNECTED), 1);
  EXPECT_EQ(PromptOf(kit), nullptr);
  const auto before = kit.Log().size();
  w.Click(IDC_BUTTON_STATUS);
  EXPECT_FALSE(hidlink::HidLink::connected);
  EXPECT_EQ(kit.Log().size(), before + 2);  // it still logs what the buffer holds
}

// Asking for position 1 shows one box and resets the address edit to 0x0000. Asking for the same
// position again shows nothing. Status needs the other position, so it asks once and resets the
// address again.
TEST(Jumper, AskedOncePerChangeAndTheAddrFieldResets) {
  TestKit kit;
  kit.AddBoard();
  auto& w = kit.Start();
  auto& d = kit.Dialog();
  w.SetText(IDC_EDIT_ADDR, "0x0123");
  d.RequireJumperPosition(1);
  ASSERT_EQ(kit.Boxes().size(), 1u);
  EXPECT_EQ(kit.Boxes()[0].text, "Put the QD5500 jump into programmation position");
  EXPECT_EQ(kit.Boxes()[0].caption, "QD5500 jump");
  EXPECT_EQ(kit.Boxes()[0].type, ui::MB_OK | ui::MB_ICONEXCLAMATION);
  EXPECT_EQ(w.GetText(IDC_EDIT_ADDR), "0x0000");
  d.RequireJumperPosition(1);
  EXPECT_EQ(kit.Boxes().size(), 1u);

  w.SetText(IDC_EDIT_ADDR, "0x0040");
  w.Click(IDC_BUTTON_STATUS);
  ASSERT_EQ(kit.Boxes().size(), 2u);
  EXPECT_EQ(kit.Boxes()[1].text, "Put the QD5500 jump into normal position");
  EXPECT_EQ(w.GetText(IDC_EDIT_ADDR), "0x0000");
  w.Click(IDC_BUTTON_STATUS);
  EXPECT_EQ(kit.Boxes().size(), 2u);

  // Closing in programming position asks once more.
  d.RequireJumperPosition(1);
  kit.host.ClearBoxes();
  // Escape closes the dialog. Because the jumper was last asked into programming position, closing
  // asks for the normal one.
  w.PressEscape();
  ASSERT_EQ(kit.Boxes().size(), 1u);
  EXPECT_EQ(kit.Boxes()[0].text, "Put the QD5500 jump into normal position");
}

// Lines go at the end in the order given, b before a, and no line is selected afterwards.
TEST(Log, LinesGoAtTheEndInArrivalOrderWithNothingSelected) {
  TestKit kit;
  auto& w = kit.Start();
  auto& d = kit.Dialog();
  d.AppendLog("b");
  d.AppendLog("a");
  // A 150-character line is logged as its first 99 characters.
  d.AppendLog(std::string(150, 'x'));
  const auto log = kit.Log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "b");
  EXPECT_EQ(log[1], "a");
  EXPECT_EQ(log[2], std::string(99, 'x'));
  EXPECT_EQ(w.GetCurSel(IDC_LIST_LOG), -1);
}

TEST(Status, LogsTheReplyBytesAsSignedHexAndTheTime) {
  TestKit kit;
  const int board = kit.AddBoard();
  auto& w = kit.Start();
  // The scripted reply's byte 0 is not logged; bytes 1 to 8 are.
  kit.bus.ScriptReply(board, {0x00, 0x01, 0x00, 0x7F, 0x80, 0xFF, 0x00, 0x00, 0x10});
  kit.bus.ClearTrace();
  // Fills the out buffer with 0xC0 xor its index, for example byte 2 = 0xC2, so every byte Status
  // leaves untouched can be recognised in the sent report.
  for (std::size_t i = 0; i < hidlink::HidLink::outReport.size(); ++i) {
    hidlink::HidLink::outReport[i] = static_cast<std::uint8_t>(0xC0 ^ i);
  }
  w.Click(IDC_BUTTON_STATUS);
  const auto sent = kit.Sent();
  ASSERT_EQ(sent.size(), 1u);
  // 65 bytes are sent: byte 0 is the report number 0, then 64 data bytes, of which byte 1 holds
  // the command letter.
  ASSERT_EQ(sent[0].size(), 65u);
  EXPECT_EQ(sent[0][0], 0x00);
  EXPECT_EQ(sent[0][1], 's');
  // Only byte 1 is written: the rest is what the buffer held.
  for (std::size_t i = 2; i < sent[0].size(); ++i) EXPECT_EQ(sent[0][i], 0xC0 ^ i) << i;
  const auto log = kit.Log();
  ASSERT_GE(log.size(), 2u);
  // Each byte is printed as a signed char in hex. 0x7F stays 7f, while 0x80 and 0xFF are
  // sign-extended to ffffff80 and ffffffff.
  EXPECT_EQ(log[log.size() - 2], "1 0 7f ffffff80 ffffffff 0 0 10");
  // The last log line is the elapsed time in microseconds.
  EXPECT_EQ(log.back(), "0");  // an instant board on the virtual clock
}

// On USB-like timing the command takes one frame out and one in, so the logged time lies between
// 1000 and 2000 µs. A first logged byte of 0 means idle, and the board records no timing
// violations.
TEST(Status, OnAUsbLikeBusTakesOneFrameOutAndOneIn) {
  TestKit kit;
  kit.bus.SetTiming(sim::Timing::UsbLike);
  const int board = kit.AddBoard();
  auto& w = kit.Start();
  w.Click(IDC_BUTTON_STATUS);
  const auto us = std::stoll(kit.Log().back());
  EXPECT_GE(us, 1000);
  EXPECT_LE(us, 2000);
  EXPECT_EQ(kit.Log()[kit.Log().size() - 2].substr(0, 2), "0 ");  // idle
  EXPECT_TRUE(kit.bus.Board(board)->Violations().empty());
}

// A board that stops replying leaves the earlier reply in the buffer, so those bytes are logged
// again along with 6000000 µs of waiting. The link is closed after that wait.
TEST(Status, NoReplyShowsTheOldBufferAndAboutSixSeconds) {
  TestKit kit;
  const int board = kit.AddBoard();
  auto& w = kit.Start();
  kit.bus.ScriptReply(board, {0x00, 0x05, 0x00, 0x7F, 0x80, 0xFF, 0x00, 0x00, 0x10});
  w.Click(IDC_BUTTON_STATUS);
  ASSERT_EQ(kit.Log()[kit.Log().size() - 2], "5 0 7f ffffff80 ffffffff 0 0 10");
  kit.bus.SetNoReply(board, true);
  w.Click(IDC_BUTTON_STATUS);
  auto log = kit.Log();
  EXPECT_EQ(log[log.size() - 2], "5 0 7f ffffff80 ffffffff 0 0 10");  // the earlier reply
  EXPECT_EQ(log.back(), "6000000");
  EXPECT_FALSE(hidlink::HidLink::connected);
  // With the link closed nothing is sent, the old bytes are logged once more and the time is 0.
  w.Click(IDC_BUTTON_STATUS);  // the link is closed: nothing is sent, a time of nothing
  log = kit.Log();
  EXPECT_EQ(log[log.size() - 2], "5 0 7f ffffff80 ffffffff 0 0 10");
  EXPECT_EQ(log.back(), "0");
}
