#pragma once
// The test kit: the rig on a virtual clock of its own.
//
//   TestKit kit;
//   int board = kit.AddBoard("ZBK 2.1");          // devices before Start; none: no board
//   auto& w = kit.Start();                        // constructs the dialog, runs OnInitDialog
//   kit.host.QueueAnswer(ui::IDCANCEL);           // the next message box's answer
//   w.Click(app::IDC_BUTTON_STATUS);              // act as the user
//   EXPECT_EQ(kit.Log().back(), "1234");          // the log list's lines
//   EXPECT_EQ(kit.Sent().back()[1], 's');         // reports that reached the board
//   kit.host.AdvanceTime(500);                    // timer ticks on the virtual clock
//   kit.bus.SetNoReply(board, true);              // faults of the simulated bus
//
// Everything process-wide (host, clock, link, stopwatch probe) starts afresh with each kit: it
// runs in a session of its own.

#include "kit/rig.h"

// Built before the rig, which runs on it.
struct VirtualClockHolder {
  clk::VirtualClock clock;
};

class TestKit : public VirtualClockHolder, public Rig {
 public:
  TestKit();
};
