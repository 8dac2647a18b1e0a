/*
 * Keeps every window made for a dialog in an owning list, and marks windows destroyed instead of
 * erasing them, so a window pointer stays usable until the host goes. Create builds a window from
 * the dialog's template and attaches it. Open, RunModal and CreateModeless then run OnInitDialog.
 * A modal window that has ended is destroyed by Reap, which runs after each input and timer tick,
 * and Destroy also takes down owned windows. Message boxes and file dialogs are answered from
 * queues the test fills, each request is recorded, and AdvanceTime delivers timers in due order on
 * the shared clock.
 */
#include "headless/headless_host.h"

#include <algorithm>
#include <utility>

#include "ui/resources.h"

namespace headless {

using ui::Notification;

// Destroy has already detached destroyed windows, so only live ones are touched here.
HeadlessHost::~HeadlessHost() {
  // Dialog objects may already be gone; only forget the windows.
  for (auto& w : windows_) {
    if (!w->destroyed_) w->dialog_->AttachWindow(nullptr);
  }
}

// Destroyed entries are skipped, so a dialog that is shown again maps to its new window. A null
// dialog gives null, which Create passes on as no owner.
HeadlessWindow* HeadlessHost::WindowOf(ui::CDialog* dialog) {
  if (!dialog) return nullptr;
  for (auto& w : windows_) {
    if (!w->destroyed_ && w->dialog_ == dialog) return w.get();
  }
  return nullptr;
}

std::vector<HeadlessWindow*> HeadlessHost::Windows() {
  std::vector<HeadlessWindow*> live;
  for (auto& w : windows_) {
    if (!w->destroyed_) live.push_back(w.get());
  }
  return live;
}

// A dialog without a template gets the shared empty one, so tmpl_ is never null. The returned
// reference stays valid because entries are never erased.
HeadlessWindow& HeadlessHost::Create(ui::CDialog& dialog, ui::CDialog* owner, bool modal) {
  static const ui::DialogTemplate kEmpty{};
  const auto* tmpl = dialog.Template();
  windows_.push_back(std::make_unique<HeadlessWindow>(*this, dialog, tmpl ? *tmpl : kEmpty,
                                                      WindowOf(owner), modal));
  auto& window = *windows_.back();
  dialog.AttachWindow(&window);
  return window;
}

// Focus goes to the first tab-stop control, in template order, that is visible and enabled, and
// only when OnInitDialog returns true. If the dialog ended itself during init, the Reap destroys
// it before it is returned.
HeadlessWindow& HeadlessHost::Open(ui::CDialog& dialog) {
  auto& window = Create(dialog, nullptr, true);
  if (dialog.OnInitDialog()) {
    for (const auto& c : window.tmpl_->controls) {
      const auto* state = window.Find(c.id);
      if ((c.style & ui::kTabStop) && state && state->visible && state->enabled) {
        window.SetFocusTo(c.id, true);
        break;
      }
    }
  }
  Reap();
  return window;
}

// A driver's Click can end the dialog and Reap can destroy it. result_ is still readable then, and
// Destroy returns early. Example: the driver clicks Cancel, the handler calls EndDialog(IDCANCEL),
// and this returns IDCANCEL.
int HeadlessHost::RunModal(ui::CDialog& dialog, ui::CDialog* owner) {
  modals_.push_back(dialog.TemplateId());
  auto& window = Create(dialog, owner, true);
  dialog.OnInitDialog();
  if (modalDriver_ && !window.ended_) modalDriver_(window);
  if (!window.ended_) {
    window.ended_ = true;
    window.result_ = ui::IDOK;
  }
  const int result = window.result_;
  Destroy(window);
  return result;
}

// Unlike RunModal, a dialog without a template is refused, and nothing waits or reaps.
bool HeadlessHost::CreateModeless(ui::CDialog& dialog, ui::CDialog* owner) {
  if (!dialog.Template()) return false;
  Create(dialog, owner, false);
  dialog.OnInitDialog();
  return true;
}

// Timers are cleared first so AdvanceTime cannot tick a dying window. The Destroy message reaches
// the dialog while it is still attached, and owned windows go before the owner is marked
// destroyed.
void HeadlessHost::Destroy(HeadlessWindow& window) {
  if (window.destroyed_) return;
  window.timers_.clear();
  window.dialog_->Dispatch({ui::MsgKind::Destroy, 0, Notification::Clicked, 0});
  // Owned windows go with their owner.
  for (auto& w : windows_) {
    if (w->owner_ == &window && !w->destroyed_) Destroy(*w);
  }
  window.destroyed_ = true;
  window.visible_ = false;
  window.dialog_->AttachWindow(nullptr);
}

// The flag stops re-entry from handlers run by Destroy. An index is used instead of an iterator,
// so windows that handlers append during the loop are checked too.
void HeadlessHost::Reap() {
  if (reaping_) return;
  reaping_ = true;
  for (std::size_t i = 0; i < windows_.size(); ++i) {
    auto& w = *windows_[i];
    if (w.modal_ && w.ended_ && !w.destroyed_) Destroy(w);
  }
  reaping_ = false;
}

// Only top-level windows are closed here, and owned ones follow through Destroy.
void HeadlessHost::CloseAll() {
  for (std::size_t i = 0; i < windows_.size(); ++i) {
    auto& w = *windows_[i];
    if (!w.destroyed_ && w.owner_ == nullptr) {
      w.ended_ = true;
      Destroy(w);
    }
  }
}

// Each pass picks the live timer with the smallest due time not after end. Example: a 100 ms timer
// due at 100000 µs and AdvanceTime(250) from 0 tick at 100000 and 200000. The next due time,
// 300000, is past end, so the clock then sleeps to 250000.
void HeadlessHost::AdvanceTime(std::int64_t ms) {
  const std::int64_t end = clock_.NowUs() + ms * 1000;
  while (true) {
    // The earliest timer due by the end.
    HeadlessWindow* window = nullptr;
    int timerId = 0;
    std::int64_t due = end + 1;
    for (auto& w : windows_) {
      if (w->destroyed_) continue;
      for (const auto& [id, t] : w->timers_) {
        if (t.dueUs < due) {
          due = t.dueUs;
          window = w.get();
          timerId = id;
        }
      }
    }
    if (!window) break;
    const std::int64_t now = clock_.NowUs();
    if (due > now) clock_.SleepUs(due - now);
    auto& t = window->timers_[timerId];
    // A handler that ran long delays the next tick; ticks do not pile up.
    t.dueUs = std::max(t.dueUs + std::int64_t{t.periodMs} * 1000, clock_.NowUs() + 1);
    // The timer is rescheduled before dispatch, so a handler that resets or kills the timer keeps
    // its change.
    window->dialog_->Dispatch(
        {ui::MsgKind::Timer, 0, Notification::Clicked, static_cast<unsigned>(timerId)});
    Reap();
  }
  const std::int64_t now = clock_.NowUs();
  if (end > now) clock_.SleepUs(end - now);
}

// A queued answer comes first, then the answerer, then IDOK. An OK-only box still uses up a queued
// answer but reports IDOK. The callback sees the final answer, and the box is recorded after it
// runs.
int HeadlessHost::ShowBox(std::string_view text, std::string_view caption, unsigned type) {
  ShownBox box{std::string(text), std::string(caption), type, ui::IDOK};
  if (!answers_.empty()) {
    box.answer = answers_.front();
    answers_.pop_front();
  } else if (answerer_) {
    box.answer = answerer_(box);
  }
  if ((type & ui::MB_TYPEMASK) == ui::MB_OK) box.answer = ui::IDOK;
  if (whileBoxOpen_) whileBoxOpen_(box);
  boxes_.push_back(box);
  return box.answer;
}

void HeadlessHost::ItemInserted(HeadlessWindow& window, int id, int index, std::string_view text) {
  if (itemInserted_) itemInserted_(window, id, index, text);
}

int HeadlessHost::AppMessageBox(std::string_view text, unsigned type) {
  return ShowBox(text, ui::GetResources().appName, type);
}

// The request is counted and recorded even with nothing queued. An empty queue or a queued nullopt
// means cancelled. Example filter: "Text files" and "*.txt" give "Text files|*.txt".
std::optional<std::string> HeadlessHost::GetOpenFileName(std::string_view filterName,
                                                         std::string_view pattern,
                                                         std::string_view initial) {
  ++fileDialogs_;
  lastFilter_ = std::string(filterName) + "|" + std::string(pattern);
  lastInitial_ = std::string(initial);
  if (fileAnswers_.empty()) return std::nullopt;
  auto answer = std::move(fileAnswers_.front());
  fileAnswers_.pop_front();
  return answer;
}

std::optional<std::string> HeadlessHost::GetSaveFileName(std::string_view filterName,
                                                         std::string_view pattern, std::string_view,
                                                         std::string_view initial) {
  ++saveDialogs_;
  lastFilter_ = std::string(filterName) + "|" + std::string(pattern);
  lastInitial_ = std::string(initial);
  if (fileAnswers_.empty()) return std::nullopt;
  auto answer = std::move(fileAnswers_.front());
  fileAnswers_.pop_front();
  return answer;
}

ui::CursorToken HeadlessHost::SetWaitCursor() {
  ++waitCursors_;
  return cursors_.Push();
}

void HeadlessHost::RestoreCursor(ui::CursorToken token) {
  cursors_.Pop(token);
}

// Fails while locked or while already open, so nested opens fail until CloseClipboard.
bool HeadlessHost::OpenClipboard() {
  if (clipboardLocked_ || clipboardOpen_) return false;
  clipboardOpen_ = true;
  return true;
}

std::optional<std::string> HeadlessHost::GetClipboardText() const {
  return clipboard_;
}

bool HeadlessHost::SetClipboardText(std::string_view text) {
  clipboard_ = std::string(text);
  return true;
}

void HeadlessHost::RunStateChanged(bool running) {
  runStates_.push_back(running);
  if (running || !closeAfterRun_) return;
  // exchange clears the request, so a second end of a run does not queue the window twice.
  HeadlessWindow* window = std::exchange(closeAfterRun_, nullptr);
  // The run's handler is still on its way out: the close comes once it has returned, as a
  // posted message would.
  pendingClose_.push_back(window);
}

void HeadlessHost::DeliverPendingClose() {
  // The list is taken before the loop, so a close that queues another one does not change the list
  // being walked.
  const std::vector<HeadlessWindow*> closing = std::exchange(pendingClose_, {});
  for (HeadlessWindow* window : closing) {
    if (!window->Destroyed()) window->Close();
  }
}

}  // namespace headless
