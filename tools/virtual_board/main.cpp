// zbk-virtual-board: simulated ZBK boards behind /dev/uhid, until interrupted.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tools/virtual_board/uhid_board.h"
#include "tools/virtual_board/virtual_board_options.h"

namespace {

// Set by the signal handler and by the main loop when stdout fails; every wait and loop below
// checks it, so the process ends promptly and unplugs its boards.
volatile sig_atomic_t stopRequested = 0;

void RequestStop(int) {
  stopRequested = 1;
}

// Steady clock in microseconds, so due times do not move when the wall clock is changed.
std::int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Every line is checked: whoever waits for "board N: ..." must not wait for nothing.
bool Say(const std::string& line) {
  return std::fputs((line + "\n").c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const vboard::ParsedVirtualBoardOptions parsed = vboard::ParseVirtualBoardOptions(args);
  if (!parsed.options) {
    std::fprintf(stderr, "zbk-virtual-board: %s\n", parsed.error.c_str());
    // Exit status 3 marks a bad command line; 1 marks a failure at run time.
    return 3;
  }
  const vboard::VirtualBoardOptions& options = *parsed.options;
  if (options.help) {
    const bool ok = Say(vboard::VirtualBoardHelp("zbk-virtual-board"));
    return ok ? 0 : 1;
  }

  // The handler only sets the flag; a poll under way returns early and the loop then sees the
  // flag.
  struct sigaction action {};
  action.sa_handler = RequestStop;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  // With SIGPIPE ignored, writing to a closed stdout fails instead of killing the process, so Say
  // returns false and the status becomes 1.
  signal(SIGPIPE, SIG_IGN);

  if (options.plugAfterMs != 0) {
    const std::int64_t until = NowUs() + std::int64_t{options.plugAfterMs} * 1000;
    // Sleeps in 10 ms steps so a signal ends the wait within one step.
    while (!stopRequested && NowUs() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  std::vector<std::unique_ptr<vboard::UhidBoard>> boards;
  for (std::uint32_t i = 1; i <= options.boards && !stopRequested; ++i) {
    auto board = std::make_unique<vboard::UhidBoard>(static_cast<int>(i), options);
    std::string error;
    // A failed plug ends the program; boards already plugged are unplugged by their destructors.
    if (!board->Plug(error)) {
      std::fprintf(stderr, "zbk-virtual-board: %s\n", error.c_str());
      return 1;
    }
    boards.push_back(std::move(board));
  }

  int status = 0;
  while (!stopRequested) {
    std::vector<pollfd> fds;
    std::vector<vboard::UhidBoard*> polled;
    std::int64_t now = NowUs();
    std::int64_t wakeUs = -1;
    bool waiting = false;  // for a node to appear or to be granted
    for (const auto& board : boards) {
      if (!board->Plugged()) continue;
      // FindNode is true only the first time a node is found, so each board's node is printed
      // once.
      if (board->FindNode() &&
          !Say("board " + std::to_string(board->Number()) + ": " + board->Node())) {
        status = 1;
        stopRequested = 1;
      }
      board->GrantWhenDue(now);
      // While a node is missing, or in granted-late mode, poll wakes every 20 ms so FindNode and
      // GrantWhenDue are retried.
      waiting = waiting || board->Node().empty() || options.grantedLate;
      const std::int64_t due = board->SendDueReplies(now);
      if (due >= 0 && (wakeUs < 0 || due < wakeUs)) wakeUs = due;
      // fds[i] and polled[i] always describe the same board.
      fds.push_back({board->Fd(), POLLIN, 0});
      polled.push_back(board.get());
    }
    if (polled.empty()) break;  // every board unplugged
    int timeoutMs = waiting ? 20 : -1;
    if (wakeUs >= 0) {
      // Rounded up so poll does not wake before the reply is due: 1500 µs to go gives 2 ms.
      const int untilDue = static_cast<int>((wakeUs - now + 999) / 1000);
      timeoutMs = timeoutMs < 0 ? untilDue : std::min(timeoutMs, untilDue);
    }
    if (::poll(fds.data(), fds.size(), timeoutMs) < 0) continue;  // a signal
    now = NowUs();
    for (std::size_t i = 0; i < fds.size(); ++i) {
      vboard::UhidBoard& board = *polled[i];
      if (fds[i].revents & POLLIN) {
        // A board whose device is gone is unplugged without a message; only an unplug by
        // --unplug-after is printed.
        if (!board.HandleEvent(now)) board.Unplug();
      } else if (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) {
        board.Unplug();
      }
      // Replies with zero delay leave at once, and with --unplug-after the reply to the last
      // report leaves before the board is unplugged: with 3, the third reply is sent, then the
      // board goes.
      board.SendDueReplies(now);
      if (board.UnplugDue() && board.Plugged()) {
        board.Unplug();
        if (!Say("board " + std::to_string(board.Number()) + ": unplugged")) status = 1;
      }
    }
  }
  // Unplug does nothing for a board already unplugged.
  for (auto& board : boards) board->Unplug();
  return status;
}
