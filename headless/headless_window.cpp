/*
 * Keeps a dialog's window in memory. Each template control with an id becomes a Control record
 * holding its text, check, selection, items, enabled and visible state and an optional hook. Calls
 * the dialog makes as if on a native window (SetText, AddString, SetTimer, EndDialog) change that
 * state directly and notify only where a native edit would. Input calls a test makes (Click, Type,
 * KeyDown, PressEnter and the like) first pass TakesInput or the long-run input filter. They then
 * change state, dispatch a command to the dialog, and call host_.Reap so that a modal dialog the
 * handler ended is destroyed. Clipboard, boxes, menus and timers go through the host.
 */
#include "headless/headless_window.h"

#include <utility>

#include "headless/headless_host.h"
#include "ui/long_run.h"
#include "ui/window_rules.h"

namespace headless {

using ui::ControlKind;
using ui::Notification;

namespace {

// Base units of an 8 point dialog font on a typical screen.
constexpr int kBaseX = 6;
constexpr int kBaseY = 13;

// Converts dialog units to pixels: x in quarters of kBaseX, y in eighths of kBaseY, truncated.
// Example: {10,8,100,50} at 0,0 gives left 15, top 13, right 15+150=165, bottom 13+81=94.
ui::Rect PixelRect(const ui::DlgRect& r, int left, int top) {
  const int x = left + r.x * kBaseX / 4;
  const int y = top + r.y * kBaseY / 8;
  return {x, y, x + r.cx * kBaseX / 4, y + r.cy * kBaseY / 8};
}

bool IsList(ControlKind k) {
  return k == ControlKind::ListBox || k == ControlKind::DropDownList;
}

}  // namespace

// The window opens centred on its owner. Example: owner {0,0,400,300} and a 200×100 dialog give
// left (400−200)/2=100 and top (300−100)/2=100. A modal window is always visible, and a modeless
// one only with kDsVisible.
HeadlessWindow::HeadlessWindow(HeadlessHost& host, ui::CDialog& dialog,
                               const ui::DialogTemplate& tmpl, HeadlessWindow* owner, bool modal)
    : host_(host), dialog_(&dialog), tmpl_(&tmpl), owner_(owner), modal_(modal) {
  rect_ = PixelRect(tmpl.rect, 0, 0);
  // Dialogs open centred on their owner, or at a fixed place on the screen.
  const int w = rect_.Width(), h = rect_.Height();
  int left = 100, top = 100;
  if (owner) {
    const auto o = owner->GetWindowRect();
    left = (o.left + o.right - w) / 2;
    top = (o.top + o.bottom - h) / 2;
  }
  rect_ = {left, top, left + w, top + h};
  visible_ = modal || (tmpl.style & ui::kDsVisible);
  for (const auto& c : tmpl.controls) {
    // Controls with id -1 get no record, so every call on them is a no-op.
    if (c.id == -1) continue;
    Control state;
    state.tmpl = &c;
    state.enabled = !(c.style & ui::kDisabled);
    state.visible = (c.style & ui::kVisible) != 0;
    // Lists and edits start with empty text, and other kinds show their caption.
    if (!IsList(c.kind) && c.kind != ControlKind::Edit) state.text = std::string(c.caption);
    for (auto item : c.items) state.items.emplace_back(item);
    // If two controls share an id, the later one replaces the earlier.
    controls_[c.id] = std::move(state);
    // As the native dialog manager: the first default push button is the default.
    if (c.kind == ControlKind::DefPushButton && defaultButton_ == 0) defaultButton_ = c.id;
  }
}

HeadlessWindow::Control* HeadlessWindow::Find(int id) {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : &it->second;
}

const HeadlessWindow::Control* HeadlessWindow::Find(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : &it->second;
}

// Hidden, disabled, unknown or destroyed controls take no input. During a run, the filter decides
// for a pointer input.
bool HeadlessWindow::TakesInput(const Control* c) const {
  if (!c || !c->enabled || !c->visible || destroyed_) return false;
  // During a long run the user's input is dropped, not kept for later.
  return !ui::RunActive() ||
         ui::FilterRunInput({ui::InputKind::kPointer}) != ui::InputDuringRun::kDrop;
}

bool HeadlessWindow::IsEdit(const Control* c) const {
  return c && c->tmpl->kind == ControlKind::Edit;
}

// Commands stop once the window is destroyed, so handlers never hear from a dead window.
void HeadlessWindow::Notify(int id, Notification code) {
  if (destroyed_) return;
  dialog_->Dispatch({ui::MsgKind::Command, id, code, 0});
}

// A hooked control gets only the reflected Update. Otherwise the dialog hears Update, then Change.
void HeadlessWindow::TextChanged(int id) {
  auto* c = Find(id);
  if (!c) return;
  if (c->hook) {
    c->hook->OnReflectedNotify(Notification::Update);
  } else {
    Notify(id, Notification::Update);
    Notify(id, Notification::Change);
  }
}

bool HeadlessWindow::HasControl(int id) const {
  return Find(id) != nullptr;
}

// Non-edit controls store the text silently. Only edits reset the caret and undo and notify.
void HeadlessWindow::SetText(int id, std::string_view text) {
  auto* c = Find(id);
  if (!c) return;
  c->text = std::string(text);
  if (IsEdit(c)) {
    // As a native edit: new text puts the caret at the start and empties the undo.
    c->selStart = c->selEnd = 0;
    c->undoText.reset();
    TextChanged(id);
  }
}

std::string HeadlessWindow::GetText(int id) const {
  const auto* c = Find(id);
  if (!c) return {};
  // A drop-down list reports its selected item, or empty when curSel is -1. Stored text is
  // ignored.
  if (c->tmpl->kind == ControlKind::DropDownList) {
    return c->curSel >= 0 ? c->items[c->curSel] : std::string();
  }
  return c->text;
}

void HeadlessWindow::SetCheck(int id, int state) {
  if (auto* c = Find(id)) c->check = state;
}

int HeadlessWindow::GetCheck(int id) const {
  const auto* c = Find(id);
  return c ? c->check : 0;
}

void HeadlessWindow::EnableControl(int id, bool enable) {
  if (auto* c = Find(id)) c->enabled = enable;
}

bool HeadlessWindow::IsControlEnabled(int id) const {
  const auto* c = Find(id);
  return c && c->enabled;
}

void HeadlessWindow::ShowControl(int id, bool show) {
  if (auto* c = Find(id)) c->visible = show;
}

bool HeadlessWindow::IsControlVisible(int id) const {
  const auto* c = Find(id);
  return c && c->visible;
}

// Setting the same id again does nothing, so no notifications repeat. The old edit hears KillFocus
// before the new one hears SetFocus, and other kinds hear nothing.
void HeadlessWindow::SetFocusTo(int id, bool notify) {
  if (id == focus_) return;
  const int old = focus_;
  focus_ = id;
  const auto* oldControl = Find(old);
  if (notify && IsEdit(oldControl)) Notify(old, Notification::KillFocus);
  if (notify && IsEdit(Find(id))) Notify(id, Notification::SetFocus);
}

void HeadlessWindow::SetFocus(int id) {
  if (!Find(id)) return;
  SetFocusTo(id, true);
}

void HeadlessWindow::SubclassControl(int id, ui::ControlHook* hook) {
  if (auto* c = Find(id)) c->hook = hook;
}

// A sorted list places the text by ui::SortedPosition, and any other list appends. Example: three
// entries unsorted gives index 3. The host callback runs after the insert, so it sees the entry in
// place.
int HeadlessWindow::AddString(int id, std::string_view text) {
  auto* c = Find(id);
  if (!c || !IsList(c->tmpl->kind)) return ui::LB_ERR;
  const int count = static_cast<int>(c->items.size());
  const int index = (c->tmpl->style & ui::kSort)
                        ? ui::SortedPosition(
                              count, [c](int i) -> const std::string& { return c->items[i]; }, text)
                        : count;
  c->items.insert(c->items.begin() + index, std::string(text));
  c->curSel = ui::SelectionAfterInsertion(c->curSel, index);
  host_.ItemInserted(*this, id, index, text);
  return index;
}

// An LB_ERR from ui::InsertionIndex rejects the call with nothing changed.
int HeadlessWindow::InsertString(int id, int index, std::string_view text) {
  auto* c = Find(id);
  if (!c || !IsList(c->tmpl->kind)) return ui::LB_ERR;
  // No sorting here, whatever the style.
  index = ui::InsertionIndex(index, static_cast<int>(c->items.size()));
  if (index == ui::LB_ERR) return ui::LB_ERR;
  c->items.insert(c->items.begin() + index, std::string(text));
  c->curSel = ui::SelectionAfterInsertion(c->curSel, index);
  host_.ItemInserted(*this, id, index, text);
  return index;
}

// Returns the remaining count, not the index. Example: deleting one of three entries returns 2.
int HeadlessWindow::DeleteString(int id, int index) {
  auto* c = Find(id);
  if (!c || !IsList(c->tmpl->kind)) return ui::LB_ERR;
  if (!ui::IsEntryIndex(index, static_cast<int>(c->items.size()))) return ui::LB_ERR;
  c->items.erase(c->items.begin() + index);
  c->curSel = ui::SelectionAfterDeletion(c->curSel, index);
  return static_cast<int>(c->items.size());
}

int HeadlessWindow::GetCount(int id) const {
  const auto* c = Find(id);
  return c ? static_cast<int>(c->items.size()) : 0;
}

std::string HeadlessWindow::GetItemText(int id, int index) const {
  const auto* c = Find(id);
  if (!c || !ui::IsEntryIndex(index, static_cast<int>(c->items.size()))) return {};
  return c->items[index];
}

// There is no list check, so a control without items always clears its selection and returns
// LB_ERR.
int HeadlessWindow::SetCurSel(int id, int index) {
  auto* c = Find(id);
  if (!c) return ui::LB_ERR;
  // As natively: an index out of range clears the selection and is an error.
  if (!ui::IsEntryIndex(index, static_cast<int>(c->items.size()))) {
    c->curSel = -1;
    return ui::LB_ERR;
  }
  c->curSel = index;
  return index;
}

int HeadlessWindow::GetCurSel(int id) const {
  const auto* c = Find(id);
  return c ? c->curSel : ui::LB_ERR;
}

void HeadlessWindow::GetSel(int id, int& start, int& end) const {
  const auto* c = Find(id);
  start = c ? c->selStart : 0;
  end = c ? c->selEnd : 0;
}

void HeadlessWindow::SetSel(int id, int start, int end) {
  auto* c = Find(id);
  if (!c) return;
  // Without a caret apart from the selection, a removed selection leaves the caret at the start.
  const auto sel = ui::NormaliseSelection(start, end, static_cast<int>(c->text.size()));
  c->selStart = sel ? sel->Low() : 0;
  c->selEnd = sel ? sel->High() : 0;
}

// Replaces the characters from selStart up to selEnd, then puts the caret after the new text.
// Example: "hello" with selection 1..3 and "XY" gives "hXYlo" with the caret at 3. keepUndo saves
// the whole prior text.
void HeadlessWindow::EditReplace(int id, std::string_view text, bool keepUndo) {
  auto* c = Find(id);
  if (!IsEdit(c)) return;
  if (keepUndo) c->undoText = c->text;
  c->text.replace(c->selStart, c->selEnd - c->selStart, text);
  c->selStart = c->selEnd = c->selStart + static_cast<int>(text.size());
  TextChanged(id);
}

void HeadlessWindow::ReplaceSel(int id, std::string_view text) {
  EditReplace(id, text, true);
}

bool HeadlessWindow::CanUndo(int id) const {
  const auto* c = Find(id);
  return c && c->undoText.has_value();
}

bool HeadlessWindow::IsReadOnly(int id) const {
  const auto* c = Find(id);
  return c && (c->tmpl->style & ui::kReadOnly);
}

// Example: "ab" with undo "a" becomes "a" with undo "ab" and the caret at 1. Undo again restores
// "ab".
void HeadlessWindow::Undo(int id) {
  // A native edit keeps one level of undo, and undoing the undo redoes.
  auto* c = Find(id);
  if (!c || !c->undoText) return;
  std::string previous = std::move(*c->undoText);
  c->undoText = c->text;
  c->text = std::move(previous);
  c->selStart = c->selEnd = static_cast<int>(c->text.size());
  TextChanged(id);
}

// An empty selection or a clipboard that will not open (locked or already open) copies nothing,
// silently.
void HeadlessWindow::Copy(int id) {
  const auto* c = Find(id);
  if (!c || c->selStart == c->selEnd) return;
  if (host_.OpenClipboard()) {
    host_.SetClipboardText(c->text.substr(c->selStart, c->selEnd - c->selStart));
    host_.CloseClipboard();
  }
}

void HeadlessWindow::Cut(int id) {
  const auto* c = Find(id);
  // A read-only edit refuses the whole cut, so nothing is copied either.
  if (!c || c->selStart == c->selEnd || IsReadOnly(id)) return;
  Copy(id);
  EditReplace(id, "", true);
}

void HeadlessWindow::Paste(int id) {
  // The clipboard is closed before the edit, so handlers run by the replace can open it again.
  if (IsReadOnly(id) || !host_.OpenClipboard()) return;
  auto text = host_.GetClipboardText();
  host_.CloseClipboard();
  if (text) EditReplace(id, *text, true);
}

void HeadlessWindow::Clear(int id) {
  const auto* c = Find(id);
  if (!c || c->selStart == c->selEnd || IsReadOnly(id)) return;
  EditReplace(id, "", true);
}

void HeadlessWindow::SetTimer(int timerId, unsigned periodMs) {
  // Setting an existing id again restarts its countdown. Example: now 5000 µs with a 100 ms period
  // makes the first tick due at 105000.
  timers_[timerId] = Timer{periodMs, host_.clock_.NowUs() + std::int64_t{periodMs} * 1000};
}

unsigned HeadlessWindow::TimerPeriod(int timerId) const {
  auto it = timers_.find(timerId);
  return it == timers_.end() ? 0 : it->second.periodMs;
}

void HeadlessWindow::AppendSystemMenuSeparator() {
  systemMenu_.push_back(ui::SeparatorItem());
}

void HeadlessWindow::AppendSystemMenuItem(int command, std::string_view text) {
  systemMenu_.push_back(ui::CommandItem(command, std::string(text)));
}

int HeadlessWindow::MessageBox(std::string_view text, std::string_view caption, unsigned type) {
  return host_.ShowBox(text, caption, type);
}

// Records the items and uses up one queued choice even if it fails. The choice is returned only
// when it matches an enabled, non-separator item, and otherwise the result is 0.
int HeadlessWindow::TrackPopupMenu(std::span<const ui::MenuItem> items, ui::Point) {
  host_.lastMenu_.assign(items.begin(), items.end());
  if (host_.menuChoices_.empty()) return 0;
  const int choice = host_.menuChoices_.front();
  host_.menuChoices_.pop_front();
  for (const auto& item : items) {
    if (!item.separator && !item.grayed && item.id == choice) return choice;
  }
  return 0;
}

void HeadlessWindow::EndDialog(int result) {
  if (!modal_) {
    visible_ = false;  // a modeless dialog only hides
    return;
  }
  // The modal window is only marked here, and the host's next Reap destroys it.
  ended_ = true;
  result_ = result;
}

std::vector<std::string> HeadlessWindow::Items(int id) const {
  const auto* c = Find(id);
  return c ? c->items : std::vector<std::string>{};
}

void HeadlessWindow::Click(int id) {
  auto* c = Find(id);
  if (!TakesInput(c)) return;
  // As the native automatic buttons: a check box toggles, a radio button checks itself and clears
  // the others of its group.
  switch (c->tmpl->kind) {
    case ControlKind::AutoCheckBox:
      c->check = c->check ? 0 : 1;
      break;
    case ControlKind::AutoRadioButton: {
      // Find the group: back to the control that starts it, then forward.
      const auto& all = tmpl_->controls;
      std::size_t i = 0;
      while (i < all.size() && all[i].id != id) ++i;
      std::size_t first = i;
      while (first > 0 && !(all[first].style & ui::kGroup) &&
             all[first - 1].kind == ControlKind::AutoRadioButton) {
        --first;
      }
      for (const auto& radio : ui::RadioGroup(*tmpl_, all[first].id)) {
        if (auto* r = Find(radio.id)) r->check = radio.id == id ? 1 : 0;
      }
      break;
    }
    default:
      break;
  }
  // A plain CheckBox is not toggled but is still notified, so its handler sets the check.
  if (c->tmpl->kind == ControlKind::PushButton || c->tmpl->kind == ControlKind::DefPushButton ||
      c->tmpl->kind == ControlKind::CheckBox || c->tmpl->kind == ControlKind::AutoCheckBox ||
      c->tmpl->kind == ControlKind::AutoRadioButton) {
    Notify(id, Notification::Clicked);
  }
  host_.Reap();
  // A close deferred by a run that ended within this handler is delivered only now, once the
  // handler has returned.
  host_.DeliverPendingClose();
}

void HeadlessWindow::SelectItem(int id, int index) {
  auto* c = Find(id);
  if (!TakesInput(c) || !IsList(c->tmpl->kind)) return;
  // Unlike SetCurSel, an out-of-range index is ignored and the selection is kept.
  if (index < 0 || index >= static_cast<int>(c->items.size())) return;
  c->curSel = index;
  Notify(id, Notification::SelChange);
  host_.Reap();
}

void HeadlessWindow::Focus(int id) {
  if (!TakesInput(Find(id))) return;
  SetFocusTo(id, true);
  host_.Reap();
}

void HeadlessWindow::Type(int id, std::string_view text) {
  auto* c = Find(id);
  if (!TakesInput(c) || !IsEdit(c)) return;
  SetFocusTo(id, true);
  for (unsigned char raw : text) {
    c = Find(id);
    // Each byte passes the hook first, which may drop or change it.
    const std::optional<char32_t> typed = ui::ThroughHook(c->hook, raw, false, false);
    if (!typed) continue;
    const char32_t ch = *typed;
    // As a native edit: backspace deletes the selection or the character before the caret,
    // other control characters are dropped, and a number edit takes digits only.
    if (ch == 8) {
      // Example: "abc" with the caret at 3 moves selStart to 2, and the replace leaves "ab".
      if (c->selStart == c->selEnd && c->selStart > 0) c->selStart--;
      EditReplace(id, "", true);
      continue;
    }
    if (ch < 0x20 || IsReadOnly(id)) continue;
    if ((c->tmpl->style & ui::kNumber) && !ui::DigitsOnlyAccepts(ch)) continue;
    const char s[2] = {static_cast<char>(ch), 0};
    EditReplace(id, s, true);
  }
  host_.Reap();
}

// A hook may swallow the key. Each shortcut is tested on its own: Ctrl+Insert copies, Shift+Insert
// pastes, and Shift+Delete cuts.
void HeadlessWindow::KeyDown(int id, int key, bool ctrl, bool shift) {
  constexpr int kInsert = 0x2D;
  auto* c = Find(id);
  if (!TakesInput(c)) return;
  if (c->hook) {
    const auto d = c->hook->PreTranslateKey({ui::KeyMessage::KeyDown, key, 0, ctrl, shift});
    if (d.verdict == ui::KeyVerdict::Swallow) return;
  }
  if (IsEdit(c)) {
    if (ctrl && key == 'X') Cut(id);
    if (ctrl && key == 'C') Copy(id);
    if (ctrl && key == 'V') Paste(id);
    if (ctrl && key == 'Z') Undo(id);
    if (ctrl && !shift && key == kInsert) Copy(id);
    if (shift && !ctrl && key == kInsert) Paste(id);
    if (shift && !ctrl && key == ui::VK_DELETE) Cut(id);
    if (!ctrl && !shift && key == ui::VK_DELETE && !IsReadOnly(id)) {
      // A plain Delete widens an empty selection one character forward. Example: "abc" with the
      // caret at 1 loses "b".
      if (c->selStart == c->selEnd && c->selEnd < static_cast<int>(c->text.size())) c->selEnd++;
      EditReplace(id, "", true);
    }
  }
  host_.Reap();
}

void HeadlessWindow::PressEnter() {
  if (destroyed_) return;
  if (ui::RunActive() &&
      ui::FilterRunInput({ui::InputKind::kKey, ui::VK_RETURN, true}) == ui::InputDuringRun::kDrop) {
    return;
  }
  // Without a default push button, Enter clicks IDOK. A disabled default swallows it, and an id
  // with no control is still notified.
  const int id = defaultButton_ ? defaultButton_ : ui::IDOK;
  const auto* c = Find(id);
  if (c && !c->enabled) return;
  Notify(id, Notification::Clicked);
  host_.Reap();
}

void HeadlessWindow::PressEscape() {
  if (destroyed_) return;
  if (ui::RunActive()) {
    // It stops the run and nothing more: the dialog does not also hear it as Cancel.
    if (ui::FilterRunInput({ui::InputKind::kKey, ui::VK_ESCAPE, true}) ==
        ui::InputDuringRun::kStop) {
      ui::RequestStop();
    }
    return;
  }
  Notify(ui::IDCANCEL, Notification::Clicked);
  host_.Reap();
}

void HeadlessWindow::PressStop() {
  // Only while the progress strip shows, and only when the filter answers kDeliver, is a stop
  // requested.
  if (destroyed_ || !host_.ProgressStripShown()) return;
  if (ui::FilterRunInput({ui::InputKind::kPointer, 0, false, true}) ==
      ui::InputDuringRun::kDeliver) {
    ui::RequestStop();
  }
}

void HeadlessWindow::Close() {
  if (destroyed_) return;
  // During a run, only the stop-then-close verdict acts. It stops the run and leaves the close to
  // the host, which delivers it after the run ends and its handler returns.
  if (ui::RunActive()) {
    if (ui::FilterRunInput({ui::InputKind::kClose}) == ui::InputDuringRun::kStopThenClose) {
      ui::RequestStop();
      host_.CloseAfterRun(*this);
    }
    return;
  }
  Notify(ui::IDCANCEL, Notification::Clicked);
  host_.Reap();
}

void HeadlessWindow::MenuCommand(int command) {
  if (destroyed_) return;
  if (ui::RunActive() && ui::FilterRunInput({ui::InputKind::kMenu}) == ui::InputDuringRun::kDrop) {
    return;
  }
  Notify(command, Notification::Clicked);
  host_.Reap();
  host_.DeliverPendingClose();
}

std::vector<ui::MenuItem> HeadlessWindow::OpenMenu(std::string_view menu) {
  if (destroyed_) return {};
  // During a run the menu bar takes no clicks, so no menu opens.
  if (ui::RunActive() && ui::FilterRunInput({ui::InputKind::kMenu}) == ui::InputDuringRun::kDrop) {
    return {};
  }
  // InitMenu is dispatched first, so the dialog can update its menu state before the items are
  // built.
  dialog_->Dispatch({ui::MsgKind::InitMenu});
  return ui::MenuItems(tmpl_->menu, menu, menuLists_);
}

void HeadlessWindow::SysCommand(unsigned command) {
  if (destroyed_) return;
  if (ui::RunActive() && ui::FilterRunInput({ui::InputKind::kMenu}) == ui::InputDuringRun::kDrop) {
    return;
  }
  dialog_->Dispatch({ui::MsgKind::SysCommand, 0, Notification::Clicked, command});
  host_.Reap();
  host_.DeliverPendingClose();
}

}  // namespace headless
