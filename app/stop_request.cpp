#include "app/stop_request.h"

#include <atomic>

namespace app {

namespace {

std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

}  // namespace

void RequestStop() {
  requested.store(true, std::memory_order_relaxed);
}

bool StopRequested() {
  return requested.load(std::memory_order_relaxed);
}

void ClearStopRequest() {
  requested.store(false, std::memory_order_relaxed);
}

}  // namespace app
