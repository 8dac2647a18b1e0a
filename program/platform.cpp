/*
 * Builds the HID platform the options ask for. With --simulate, it is a simulated bus with a
 * keyboard and a mouse, and then the requested number of boards, each with its PIC and access
 * rule. Otherwise it is the system's own platform on Linux or Windows, or null elsewhere, which
 * callers must check.
 */
#include "program/platform.h"

#include "clock/clock.h"
#include "sim/sim_hid_platform.h"

#if defined(__linux__)
#include "hidlink/linux/linux_hid_platform.h"
#endif
#if defined(_WIN32)
#include "hidlink/windows/windows_hid_platform.h"
#endif

namespace program {

namespace {

// Any name not matched here, both the default "16f877" and unknown text, gives the 16F877.
sim::SimPic SimulatedPic(const std::string& name) {
  if (name == "16f877a") return sim::SimPic::k16F877A;
  if (name == "16f876a") return sim::SimPic::k16F876A;
  if (name == "none") return sim::SimPic::kNone;
  if (name == "protected") return sim::SimPic::kProtected;
  return sim::SimPic::k16F877;
}

}  // namespace

std::unique_ptr<hidlink::HidPlatform> MakePlatform(const ProgramOptions& options) {
  if (options.simulate) {
    auto bus = std::make_unique<sim::SimHidPlatform>(clk::ProcessClock());
    bus->SetTiming(sim::Timing::UsbLike);
    // A keyboard and a mouse share the bus, as on a real machine.
    bus->AddDevice(0x046D, 0xC31C);
    bus->AddDevice(0x046D, 0xC077);
    // An empty version text is a bus without a board, so only the keyboard and the mouse are
    // found.
    if (!options.simulatedVersion.empty()) {
      for (std::uint32_t i = 0; i < options.simulatedBoards; ++i) {
        const int board = bus->AddBoard(options.simulatedVersion);
        bus->Board(board)->SetPic(SimulatedPic(options.simulatedPic));
        if (options.simulatedAccess == SimulatedAccess::kDenied) bus->DenyAccess(board);
        if (options.simulatedAccess == SimulatedAccess::kGrantedLate) {
          // Opens are refused until 1500 ms from now on the process clock, given in microseconds:
          // 1500 × 1000 = 1,500,000 µs later.
          bus->DenyAccess(
              board, clk::ProcessClock().NowUs() + std::int64_t{kSimulatedGrantDelayMs} * 1000);
        }
      }
    }
    return bus;
  }
#if defined(__linux__)
  return std::make_unique<hidlink::LinuxHidPlatform>();
#elif defined(_WIN32)
  return std::make_unique<hidlink::WindowsHidPlatform>();
#else
  return nullptr;
#endif
}

}  // namespace program
