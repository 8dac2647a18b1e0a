#pragma once
// The main dialog on the headless host and the simulated bus, on a clock of the caller's
// choosing: the virtual clock of the tests, or the system clock to run against the pace of the
// bus in a benchmark. Everything process-wide (host, clock, link, stopwatch probe) comes from the
// rig's session and is put back when it goes.

#include <memory>
#include <string>
#include <vector>

#include "app/chid_test_dlg.h"
#include "app/resource_ids.h"
#include "clock/clock.h"
#include "headless/headless_host.h"
#include "program/session.h"
#include "sim/sim_hid_platform.h"

class Rig {
 public:
  explicit Rig(clk::Clock& clock, sim::Timing timing = sim::Timing::Instant);
  ~Rig();
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  int AddBoard(std::string version = "ZBK 2.1", std::uint16_t outputLength = 65,
               std::uint16_t inputLength = 65);
  // A keyboard and a mouse on the bus, as on a real machine, before the board.
  void AddOtherDevices();
  // Constructs the dialog and runs OnInitDialog (which connects when a board is there).
  headless::HeadlessWindow& Start();
  app::Chid_testDlg& Dialog() { return *dialog_; }
  headless::HeadlessWindow& Window() { return *window_; }
  sim::ZbkBoard& BoardModel() { return *bus.Board(board); }

  std::vector<std::string> Log() const;
  // Reports written to the board, and replies it sent, in order.
  std::vector<std::vector<std::uint8_t>> Sent() const;
  std::vector<std::vector<std::uint8_t>> Received() const;
  const std::vector<headless::ShownBox>& Boxes() const { return host.Boxes(); }
  std::vector<std::string> BoxTexts() const;

  sim::SimHidPlatform bus;
  headless::HeadlessHost host;
  int board = -1;

 private:
  program::Session session_;
  std::unique_ptr<app::Chid_testDlg> dialog_;
  headless::HeadlessWindow* window_ = nullptr;
};
