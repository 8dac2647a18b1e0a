/*
 * Builds a simulated bus and a headless host on the caller's clock, with a session made over both.
 * Boards go on the bus before Start, which creates the dialog and opens its window on the host.
 * Log, Sent, Received and BoxTexts read results back from the log list, the bus trace and the
 * boxes shown.
 */
#include "kit/rig.h"

Rig::Rig(clk::Clock& clock, sim::Timing timing)
    : bus(clock), host(clock), session_(&host, &bus, &clock) {
  bus.SetTiming(timing);
}

Rig::~Rig() {
  // Closing the dialog can still show boxes (the jumper reminder) and move reports; the caller's
  // callbacks may refer to its locals, which are gone by now.
  host.SetWhileBoxOpen(nullptr);
  host.SetModalDriver(nullptr);
  bus.SetTraceSink(nullptr);
  // The host opened its window over *dialog_, so the windows close before the dialog is freed.
  host.CloseAll();
  dialog_.reset();
}

int Rig::AddBoard(std::string version, std::uint16_t outputLength, std::uint16_t inputLength) {
  board = bus.AddBoard(std::move(version), outputLength, inputLength);
  return board;
}

void Rig::AddOtherDevices() {
  bus.AddDevice(0x046D, 0xC31C);
  bus.AddDevice(0x046D, 0xC077);
}

headless::HeadlessWindow& Rig::Start() {
  dialog_ = std::make_unique<app::Chid_testDlg>();
  window_ = &host.Open(*dialog_);
  return *window_;
}

std::vector<std::string> Rig::Log() const {
  // Before Start there is no window, so the log reads as empty.
  return window_ ? window_->Items(app::IDC_LIST_LOG) : std::vector<std::string>{};
}

std::vector<std::vector<std::uint8_t>> Rig::Sent() const {
  std::vector<std::vector<std::uint8_t>> out;
  for (const auto& e : bus.Trace()) {
    // Sent and Received split the one trace by direction, each keeping the wire order.
    if (e.toBoard) out.push_back(e.bytes);
  }
  return out;
}

std::vector<std::vector<std::uint8_t>> Rig::Received() const {
  std::vector<std::vector<std::uint8_t>> out;
  for (const auto& e : bus.Trace()) {
    if (!e.toBoard) out.push_back(e.bytes);
  }
  return out;
}

std::vector<std::string> Rig::BoxTexts() const {
  std::vector<std::string> out;
  for (const auto& b : host.Boxes()) out.push_back(b.text);
  return out;
}
