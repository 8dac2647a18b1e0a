#include "app/stop_request.h"

#include <atomic>

#include "ui/long_run.h"

namespace app {

namespace {

std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

}  // namespace

void RequestStop() {
  requested.store(true, std::memory_order_relaxed);
  // The run in hand stops as the window's Stop makes it stop.
  ui::RequestStop();
}

bool StopRequested() {
  // A signal's request lasts until it is cleared; the window's Stop counts only for the run it
  // was given in.
  return requested.load(std::memory_order_relaxed) || (ui::RunActive() && ui::StopRequested());
}

void ClearStopRequest() {
  requested.store(false, std::memory_order_relaxed);
}

}  // namespace app
