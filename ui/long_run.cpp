#include "ui/long_run.h"

#include <atomic>

#include "ui/window_port.h"

namespace ui {

namespace {

// Lock-free, so that a signal handler may set it.
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);
int runDepth = 0;

}  // namespace

void RequestStop() {
  stopRequested.store(true, std::memory_order_relaxed);
}

bool StopRequested() {
  return stopRequested.load(std::memory_order_relaxed);
}

bool RunActive() {
  return runDepth > 0;
}

LongRun::LongRun() : host_(nullptr) {
  // A stop asked for between runs belongs to none of them.
  if (runDepth++ == 0) {
    stopRequested.store(false, std::memory_order_relaxed);
    host_ = &CurrentHost();
    host_->RunStateChanged(true);
  }
}

LongRun::~LongRun() {
  if (shown_) CurrentHost().ShowProgress(0, 0);
  if (--runDepth == 0 && host_) {
    host_->RunStateChanged(false);
    stopRequested.store(false, std::memory_order_relaxed);
  }
}

void LongRun::Progress(std::uint32_t done, std::uint32_t total) {
  if (total == 0) return;
  CurrentHost().ShowProgress(done, total);
  shown_ = true;
}

InputDuringRun FilterRunInput(const RunInput& input) {
  switch (input.kind) {
    case InputKind::kNotInput:
      return InputDuringRun::kDeliver;
    case InputKind::kClose:
      return InputDuringRun::kStopThenClose;
    case InputKind::kKey:
      // Escape stops from anywhere in the window; its release and character go nowhere.
      if (input.key == VK_ESCAPE)
        return input.press ? InputDuringRun::kStop : InputDuringRun::kDrop;
      // Space or Enter on the focused Stop button presses it.
      return input.onStopButton ? InputDuringRun::kDeliver : InputDuringRun::kDrop;
    case InputKind::kPointer:
      return input.onStopButton ? InputDuringRun::kDeliver : InputDuringRun::kDrop;
    case InputKind::kMenu:
      return InputDuringRun::kDrop;
  }
  return InputDuringRun::kDrop;
}

}  // namespace ui
