/*
 * Turns a dialog template's edit, check box, radio button, list box and group box controls into Qt
 * widgets that keep the classic controls' behaviour. EditControl routes each way text enters or
 * leaves the field through the control hook before QLineEdit acts: key presses, input-method
 * commits, context-menu actions, middle-button selection paste and drops. With no hook set, only
 * the digits-only filter is applied. On every key press JudgeEditKey runs first, so key-scheme
 * bindings for editing actions are judged by what they do. Other keys fall through to VirtualKeyOf
 * and the typed-character checks. CheckControl and RadioControl share PaintSided for drawing, and
 * radio exclusivity comes from a group vector set from outside rather than from Qt's
 * auto-exclusive mechanism.
 */
#include "qt/control_widgets.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QTextLayout>
#include <algorithm>
#include <memory>

#include "qt/dialog_layout.h"
#include "ui/window_rules.h"

namespace qthost {

namespace {

// The key code handed to the hook for Insert, both from VirtualKeyOf and when judging Insert-based
// paste keys.
constexpr int VK_INSERT = 0x2D;

// UTF-8 bytes, the form ui::AcceptsInsertion is given here.
std::string ToStd(const QString& s) {
  return s.toUtf8().toStdString();
}

// `text` as ui::FilterTyped lets it through.
QString Filtered(ui::ControlHook* hook, const QString& text, bool ctrl, bool shift,
                 bool digitsOnly) {
  // Converted to UCS-4 so that characters outside the Basic Multilingual Plane reach the filter as
  // one code point each rather than as surrogate pairs.
  const QList<uint> typed = text.toUcs4();
  const std::u32string out =
      ui::FilterTyped(hook, std::u32string(typed.begin(), typed.end()), ctrl, shift, digitsOnly);
  return QString::fromUcs4(out.data(), qsizetype(out.size()));
}

// True only for non-empty text with no C0 control character and no DEL; key presses producing
// control characters take the other paths in keyPressEvent.
bool IsPrintable(const QString& text) {
  if (text.isEmpty()) return false;
  for (QChar c : text) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  }
  return true;
}

// Single-line flags for drawing a caption, with the mnemonic underline shown or hidden as the
// style's hint says.
int TextFlags(const QWidget& w, const QStyleOption& opt, Qt::Alignment align) {
  int flags = int(align) | Qt::AlignVCenter | Qt::TextSingleLine;
  flags |= w.style()->styleHint(QStyle::SH_UnderlineShortcut, &opt, &w) ? Qt::TextShowMnemonic
                                                                        : Qt::TextHideMnemonic;
  return flags;
}

// A check box or radio button drawn the classic way: the box on the left or on the right edge,
// the caption in the rest, centred vertically.
void PaintSided(QAbstractButton& b, const QStyleOptionButton& base, bool radio, bool textLeft,
                Qt::Alignment align) {
  QStylePainter p(&b);
  const CheckGeometry g = LayoutCheck(b.style(), b.rect(), radio, textLeft);
  QStyleOptionButton opt = base;
  opt.rect = g.indicator;
  p.drawPrimitive(radio ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox, opt);
  const int flags = TextFlags(b, base, align);
  p.drawItemText(g.text, flags, base.palette, b.isEnabled(), b.text(), QPalette::WindowText);
  if (base.state & QStyle::State_HasFocus) {
    QStyleOptionFocusRect focus;
    // Copies the shared state, palette and font fields of the button's option; the focus option's
    // rect is set below.
    focus.QStyleOption::operator=(base);
    // The focus frame hugs the caption's drawn text, widened by 2 px on each side and clipped to
    // the button, rather than framing the whole widget.
    const QRect text =
        b.style()->itemTextRect(base.fontMetrics, g.text, flags, b.isEnabled(), b.text());
    focus.rect = text.adjusted(-2, 0, 2, 0) & b.rect();
    p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
  }
}

}  // namespace

// Letters and digits map to their uppercase ASCII codes and F1..F24 to consecutive codes from
// ui::VK_F1, relying on Qt's key enums being contiguous in those ranges; e.g. Qt::Key_F3 gives
// ui::VK_F1 + 2.
int VirtualKeyOf(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return ui::VK_F1 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace:
      return ui::VK_BACK;
    // Tab and Shift+Tab give the same code; the shift state travels separately in the KeyMessage.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return ui::VK_RETURN;
    case Qt::Key_Shift:
      return 0x10;
    case Qt::Key_Control:
      return 0x11;
    case Qt::Key_Escape:
      return ui::VK_ESCAPE;
    case Qt::Key_Space:
      return 0x20;
    case Qt::Key_PageUp:
      return 0x21;
    case Qt::Key_PageDown:
      return 0x22;
    case Qt::Key_End:
      return 0x23;
    case Qt::Key_Home:
      return 0x24;
    case Qt::Key_Left:
      return 0x25;
    case Qt::Key_Up:
      return 0x26;
    case Qt::Key_Right:
      return 0x27;
    case Qt::Key_Down:
      return 0x28;
    case Qt::Key_Insert:
      return VK_INSERT;
    case Qt::Key_Delete:
      return ui::VK_DELETE;
    default:
      return 0;
  }
}

// ---------------------------------------------------------------------------------------------
// EditControl

EditControl::EditControl(QWidget* parent) : QLineEdit(parent) {
  // Text dragged out of the field would come back in as a move the filter cannot see whole.
  setDragEnabled(false);
}

QString EditControl::FilterTyped(const QString& text, bool ctrl, bool shift) const {
  return Filtered(hook_, text, ctrl, shift, digitsOnly_);
}

// Judges a whole piece of text arriving at once, as pasted, dropped or committed text; dropEvent
// moves the caret first so the hook judges where the text would land.
bool EditControl::Accepts(const QString& text) const {
  return ui::AcceptsInsertion(hook_, ToStd(text));
}

// Qt's key schemes bind more keys to the edit's actions than the filter's named keys (Ctrl+D for
// Delete and F20 for Cut under X11, Ctrl+K and Ctrl+U for the line deletions, ...). Each is
// judged by the action it stands for, tried in the order QLineEdit tries them, so no scheme has a
// way round the rules.
EditControl::EditKey EditControl::JudgeEditKey(const QKeyEvent& event) {
  // Called only with hook_ set: the lambdas below dereference it.
  const bool ctrl = event.modifiers() & Qt::ControlModifier;
  const bool shift = event.modifiers() & Qt::ShiftModifier;
  const int key = event.key();
  const auto verdict = [](bool allowed) { return allowed ? EditKey::kPass : EditKey::kRefuse; };
  // Asks the hook about a synthetic KeyDown for the key the action corresponds to; anything but
  // Swallow lets it pass, so Replace counts as allowed here.
  const auto keyDown = [&](int vk, bool withCtrl) {
    const ui::KeyMessage down{ui::KeyMessage::KeyDown, vk, 0, withCtrl, shift};
    return verdict(hook_->PreTranslateKey(down).verdict != ui::KeyVerdict::Swallow);
  };
  // An empty or reversed range removes nothing and passes without asking the hook; e.g.
  // DeleteEndOfLine with the caret at the end gives start == end == length.
  const auto removal = [&](int start, int end) {
    return verdict(start >= end || hook_->AcceptRemoval(std::size_t(start), std::size_t(end)));
  };
  // QLineEdit removes the selection when there is one, so the hook judges that range instead of
  // the caret-based one.
  const auto selectionOr = [&](int start, int end) {
    if (!hasSelectedText()) return removal(start, end);
    return removal(selectionStart(), selectionEnd());
  };
  // An empty clipboard pastes nothing, so it is allowed.
  const auto pasteable = [&](QClipboard::Mode mode) {
    const QString text = QGuiApplication::clipboard()->text(mode);
    return text.isEmpty() || Accepts(text);
  };
  // Positions and length are in QString's UTF-16 units, the same units QLineEdit uses for its
  // caret and selection, and these are what AcceptRemoval receives.
  const int caret = cursorPosition();
  const int length = int(text().size());

  // Undo and redo only step between texts the rules let in; like selecting and copying they go
  // the way of any other key.
  if (event.matches(QKeySequence::Undo) || event.matches(QKeySequence::Redo) ||
      event.matches(QKeySequence::SelectAll) || event.matches(QKeySequence::Copy)) {
    return EditKey::kNotAnEdit;
  }
  if (event.matches(QKeySequence::Paste)) {
    // Ctrl+V is judged with the clipboard by the filter; the others by the text they bring.
    if (key == Qt::Key_V && ctrl) return keyDown('V', true);
    // An Insert paste must pass both the synthetic Insert KeyDown and the clipboard text check; a
    // refusal on the key ends it without looking at the clipboard.
    if (key == Qt::Key_Insert && keyDown(VK_INSERT, ctrl) == EditKey::kRefuse) {
      return EditKey::kRefuse;
    }
    bool allowed = pasteable(QClipboard::Clipboard);
    // Ctrl+Shift+Insert pastes the selection under the X11 scheme, the clipboard elsewhere.
    if (key == Qt::Key_Insert && QGuiApplication::clipboard()->supportsSelection()) {
      allowed = allowed && pasteable(QClipboard::Selection);
    }
    return verdict(allowed);
  }
  if (event.matches(QKeySequence::Cut)) {
    // Cut must pass both the Ctrl+X KeyDown the filter knows and the removal it would make.
    if (keyDown('X', true) == EditKey::kRefuse) return EditKey::kRefuse;
    // Without a selection the edit deletes the character after the caret instead.
    return selectionOr(caret, std::min(caret + 1, length));
  }
  if (event.matches(QKeySequence::DeleteEndOfLine)) return removal(caret, length);
  // Delete is judged as the VK_DELETE KeyDown with the real Ctrl state, not as a removal range.
  if (event.matches(QKeySequence::Delete)) return keyDown(ui::VK_DELETE, ctrl);
  if (event.matches(QKeySequence::DeleteEndOfWord) ||
      event.matches(QKeySequence::DeleteStartOfWord)) {
    // QLineEdit takes the selection, or else the caret's run to the next word boundary.
    QTextLayout layout(text(), font());
    if (event.matches(QKeySequence::DeleteEndOfWord)) {
      return selectionOr(caret, layout.nextCursorPosition(caret, QTextLayout::SkipWords));
    }
    return selectionOr(layout.previousCursorPosition(caret, QTextLayout::SkipWords), caret);
  }
  // Removes the whole text, 0..length, whatever the caret or selection.
  if (event.matches(QKeySequence::DeleteCompleteLine)) return removal(0, length);
  if (event.matches(QKeySequence::Backspace)) {
    const ui::KeyMessage back{ui::KeyMessage::Char, 0, 8, ctrl, shift};
    // Only an exact Pass lets QLineEdit delete; Swallow and Replace both refuse the key here.
    return verdict(hook_->PreTranslateKey(back).verdict == ui::KeyVerdict::Pass);
  }
  // Keys bound to no editing action fall through to keyPressEvent's own filtering.
  return EditKey::kNotAnEdit;
}

void EditControl::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers();
  const bool ctrl = mods & Qt::ControlModifier;
  const bool shift = mods & Qt::ShiftModifier;
  const bool alt = mods & Qt::AltModifier;
  const int key = event->key();

  // The steps below run in order and each ends the event once it decides: the edit-action
  // judgement, the KeyDown verdict for keys with a code, the check on paste keys other than
  // Ctrl+V, Backspace, Ctrl combinations, and last the filtering of printable text.
  if (hook_) {
    switch (JudgeEditKey(*event)) {
      case EditKey::kNotAnEdit:
        break;
      case EditKey::kPass:
        QLineEdit::keyPressEvent(event);
        return;
      // Accepting the refused event keeps it from propagating to the parent, so the key is
      // consumed without effect.
      case EditKey::kRefuse:
        event->accept();
        return;
    }
  }

  if (hook_) {
    // A Swallow here ends the key before any character is filtered.
    const int vk = VirtualKeyOf(key);
    if (vk != 0) {
      const ui::KeyMessage down{ui::KeyMessage::KeyDown, vk, 0, ctrl, shift};
      if (hook_->PreTranslateKey(down).verdict == ui::KeyVerdict::Swallow) {
        event->accept();
        return;
      }
    }
    // Ctrl+V has been judged with the clipboard by the filter; Qt's other paste keys have not.
    if (event->matches(QKeySequence::Paste) && !(key == Qt::Key_V && ctrl)) {
      const QString clip = QGuiApplication::clipboard()->text();
      if (!clip.isEmpty() && !Accepts(clip)) {
        event->accept();
        return;
      }
    }
  }

  if (key == Qt::Key_Backspace) {
    if (hook_) {
      // Replace inserts the hook's replacement character instead of deleting; in a read-only edit
      // it falls through to QLineEdit.
      const ui::KeyDecision d = hook_->PreTranslateKey({ui::KeyMessage::Char, 0, 8, ctrl, shift});
      if (d.verdict == ui::KeyVerdict::Swallow) {
        event->accept();
        return;
      }
      if (d.verdict == ui::KeyVerdict::Replace && !isReadOnly()) {
        insert(QString::fromUcs4(&d.replacement, 1));
        event->accept();
        return;
      }
    }
    QLineEdit::keyPressEvent(event);
    return;
  }

  // Ctrl+Alt combinations skip this branch and are handled as typed text below.
  if (ctrl && !alt) {
    // Ctrl with a letter makes a control character, which the filter lets through or not.
    if (hook_ && key >= Qt::Key_A && key <= Qt::Key_Z) {
      // Ctrl+A gives 1, Ctrl+C gives 3; only Swallow blocks, while Pass and Replace both leave the
      // key to QLineEdit unchanged.
      const char32_t control = char32_t(key - Qt::Key_A + 1);
      const ui::KeyDecision d =
          hook_->PreTranslateKey({ui::KeyMessage::Char, 0, control, ctrl, shift});
      if (d.verdict == ui::KeyVerdict::Swallow) {
        event->accept();
        return;
      }
    }
    QLineEdit::keyPressEvent(event);
    return;
  }

  const QString text = event->text();
  // digitsOnly_ alone turns filtering on, so a digits-only edit without a hook still drops other
  // characters.
  if ((hook_ || digitsOnly_) && IsPrintable(text)) {
    const QString out = FilterTyped(text, ctrl, shift);
    // Unchanged text goes through with the original event.
    if (out == text) {
      QLineEdit::keyPressEvent(event);
      return;
    }
    event->accept();
    // Everything filtered out: the key is consumed and nothing is inserted.
    if (out.isEmpty()) return;
    // A changed result is retyped as a new event with the same key and modifiers but the filtered
    // text; e.g. if the filter turns 'a' into 'A', QLineEdit inserts 'A'.
    QKeyEvent replaced(event->type(), key, mods, out, event->isAutoRepeat(),
                       quint16(event->count()));
    QLineEdit::keyPressEvent(&replaced);
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void EditControl::inputMethodEvent(QInputMethodEvent* event) {
  const QString commit = event->commitString();
  // Only commits that would insert text are filtered; preedit-only events pass through unchanged.
  if ((hook_ || digitsOnly_) && !commit.isEmpty() && !isReadOnly()) {
    QString out;
    if (commit.toUcs4().size() == 1) {
      // One character: typed through the input method, filtered as typing is.
      out = FilterTyped(commit, false, false);
    } else {
      // Longer commits are treated like pastes: the digits rule filters them without the hook,
      // then the hook must accept the whole result or none of it is committed.
      out = digitsOnly_ ? Filtered(nullptr, commit, false, false, true) : commit;
      if (!Accepts(out)) out.clear();
    }
    if (out != commit) {
      // The preedit, attributes and replacement range are kept, so only the committed text differs
      // from the original event.
      QInputMethodEvent replaced(event->preeditString(), event->attributes());
      replaced.setCommitString(out, event->replacementStart(), event->replacementLength());
      QLineEdit::inputMethodEvent(&replaced);
      event->accept();
      return;
    }
  }
  QLineEdit::inputMethodEvent(event);
}

void EditControl::contextMenuEvent(QContextMenuEvent* event) {
  if (!hook_) {
    QLineEdit::contextMenuEvent(event);
    return;
  }
  // A keyboard-invoked menu opens at the caret instead of at a pointer position.
  const QPoint global = event->reason() == QContextMenuEvent::Mouse
                            ? event->globalPos()
                            : mapToGlobal(cursorRect().center());
  event->accept();
  // A true return means the hook showed its own menu and Qt's is not shown.
  if (hook_->OnContextMenu({global.x(), global.y()})) return;
  // The hook has no menu of its own: Qt's, with its edits held to the same rules.
  std::unique_ptr<QMenu> menu(createStandardContextMenu());
  for (QAction* action : menu->actions()) {
    // Actions Qt already disabled stay disabled; only enabled ones are judged again.
    if (!action->isEnabled()) continue;
    const QString name = action->objectName();
    // Actions are told apart by Qt's object names for them; Delete is judged by the same Ctrl+X
    // verdict as Cut.
    if (name == QLatin1String("edit-paste")) {
      action->setEnabled(Accepts(QGuiApplication::clipboard()->text()));
    } else if (name == QLatin1String("edit-cut") || name == QLatin1String("edit-delete")) {
      const ui::KeyMessage cut{ui::KeyMessage::KeyDown, 'X', 0, true, false};
      action->setEnabled(hook_->PreTranslateKey(cut).verdict != ui::KeyVerdict::Swallow);
    }
  }
  // exec blocks until the menu closes; the unique_ptr then deletes the menu.
  menu->exec(global);
}

void EditControl::mouseReleaseEvent(QMouseEvent* event) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (hook_ && event->button() == Qt::MiddleButton && !isReadOnly() &&
      clipboard->supportsSelection()) {
    // The selection paste lands at the caret the press put under the pointer.
    const QString text = clipboard->text(QClipboard::Selection);
    // Clearing the selection makes insert place the text at the caret instead of replacing
    // selected text.
    deselect();
    // A release dragged outside the field pastes nothing, though the event is still consumed.
    if (!text.isEmpty() && rect().contains(event->position().toPoint()) && Accepts(text)) {
      insert(text);
    }
    event->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

void EditControl::dropEvent(QDropEvent* event) {
  const QMimeData* data = event->mimeData();
  if (hook_ && !isReadOnly() && data && data->hasText()) {
    // The old selection and caret are saved so that a refused drop leaves the edit as it was.
    const int oldStart = selectionStart();
    const int oldLength = int(selectedText().size());
    const int oldCursor = cursorPosition();
    // The hook judges the text where it would land: at the caret under the drop point.
    setCursorPosition(cursorPositionAt(event->position().toPoint()));
    if (!Accepts(data->text())) {
      // selectionStart is -1 without a selection. When the caret sat at the selection's start, the
      // selection is rebuilt backwards with a negative length so the caret ends at the start
      // again; e.g. start 2, length 3, caret 2 gives setSelection(5, -3).
      if (oldStart < 0) {
        setCursorPosition(oldCursor);
      } else if (oldCursor == oldStart) {
        setSelection(oldStart + oldLength, -oldLength);
      } else {
        setSelection(oldStart, oldLength);
      }
      // Ignoring the event reports to the drag source that the drop did not happen.
      event->ignore();
      return;
    }
  }
  QLineEdit::dropEvent(event);
}

void EditControl::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // Popup focus changes, as when a context menu opens and closes, are not reported.
  if (event->reason() != Qt::PopupFocusReason && onFocusChange) onFocusChange(true);
}

void EditControl::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (event->reason() != Qt::PopupFocusReason && onFocusChange) onFocusChange(false);
}

// ---------------------------------------------------------------------------------------------
// CheckControl and RadioControl

CheckControl::CheckControl(QWidget* parent, bool automatic, bool textLeft, Qt::Alignment align)
    : QCheckBox(parent), automatic_(automatic), textLeft_(textLeft), align_(align) {}

void CheckControl::paintEvent(QPaintEvent*) {
  QStyleOptionButton opt;
  initStyleOption(&opt);
  PaintSided(*this, opt, false, textLeft_, align_);
}

// The whole widget rect is clickable, caption and margins included.
bool CheckControl::hitButton(const QPoint& pos) const {
  return rect().contains(pos);
}

// A manual check box keeps its state on a click; the click is still delivered as a click, but only
// the program changes the check.
void CheckControl::nextCheckState() {
  if (automatic_) QCheckBox::nextCheckState();
}

RadioControl::RadioControl(QWidget* parent, bool textLeft, Qt::Alignment align)
    : QRadioButton(parent), textLeft_(textLeft), align_(align) {
  // Exclusivity follows the template's groups, not the parent widget.
  setAutoExclusive(false);
}

void RadioControl::paintEvent(QPaintEvent*) {
  QStyleOptionButton opt;
  initStyleOption(&opt);
  PaintSided(*this, opt, true, textLeft_, align_);
}

bool RadioControl::hitButton(const QPoint& pos) const {
  return rect().contains(pos);
}

// Checks this button and clears every other member of the group; with an empty group the other
// buttons are left alone.
void RadioControl::nextCheckState() {
  setChecked(true);
  for (RadioControl* other : group_) {
    if (other != this) other->setChecked(false);
  }
}

void RadioControl::keyPressEvent(QKeyEvent* event) {
  int step = 0;
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
      step = -1;
      break;
    case Qt::Key_Down:
    case Qt::Key_Right:
      step = 1;
      break;
    default:
      break;
  }
  // Modified arrows, other keys and groups of fewer than two go to Qt's default handling.
  if (step == 0 || event->modifiers() != Qt::NoModifier || group_.size() < 2) {
    QRadioButton::keyPressEvent(event);
    return;
  }
  // Arrows move through the group and choose the button they land on.
  const int n = int(group_.size());
  int at = 0;
  while (at < n && group_[at] != this) ++at;
  for (int i = 1; i < n; ++i) {
    // Steps wrap both ways, and the double modulo keeps a negative offset in range; e.g. at 0,
    // step -1, n 3 gives ((-1 % 3) + 3) % 3 = 2.
    RadioControl* next = group_[((at + step * i) % n + n) % n];
    // Disabled or hidden buttons are skipped; if none qualifies, the key is still accepted and
    // nothing changes.
    if (next->isEnabled() && next->isVisibleTo(window())) {
      next->setFocus(Qt::TabFocusReason);
      // click() runs nextCheckState, so landing on a button checks it and clears the rest of its
      // group.
      next->click();
      break;
    }
  }
  event->accept();
}

// ---------------------------------------------------------------------------------------------
// ListControl

ListControl::ListControl(bool border, QWidget* parent) : QListWidget(parent), border_(border) {
  // The frame is painted in event() instead; the 1 px viewport margins keep the items off that
  // border.
  setFrameShape(QFrame::NoFrame);
  if (border_) setViewportMargins(1, 1, 1, 1);
}

bool ListControl::event(QEvent* event) {
  // The base class handles the event first, so the border lands on top of whatever it painted.
  const bool handled = QListWidget::event(event);
  if (event->type() == QEvent::Paint && border_) {
    QPainter p(this);
    // The colour the style gives a styled panel's outline.
    const QColor line = palette().window().color().darker(140).lighter(108);
    const int w = width(), h = height();
    // e.g. a 100×40 list gets bands along rows 0 and 39 and columns 0 and 99.
    p.fillRect(0, 0, w, 1, line);
    p.fillRect(0, h - 1, w, 1, line);
    p.fillRect(0, 0, 1, h, line);
    p.fillRect(w - 1, 0, 1, h, line);
  }
  return handled;
}

// ---------------------------------------------------------------------------------------------
// GroupFrame

GroupFrame::GroupFrame(const QString& title, QWidget* parent) : QGroupBox(title, parent) {
  // A group box is decoration only: it takes no focus and lets clicks through to the controls it
  // sits behind.
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

QRect GroupFrame::TitleRect() const {
  const QFontMetrics fm(font());
  // Widths are measured on the stripped caption; an empty one gives a null rect, so no gap is cut
  // in the frame.
  const QString shown = StripMnemonic(title());
  if (shown.isEmpty()) return QRect();
  const int width = fm.horizontalAdvance(shown);
  // A centred caption sits in the middle, e.g. a 200 px frame with a 60 px caption puts it at x =
  // 70; otherwise it is inset by one average character width.
  const int x =
      (alignment() & Qt::AlignHCenter) ? (this->width() - width) / 2 : fm.averageCharWidth();
  return QRect(x, 0, width, fm.height());
}

void GroupFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QFontMetrics fm(font());
  const QPalette& pal = palette();
  // The frame's top line runs through the middle of the caption's line height.
  const int top = fm.height() / 2;
  const QRect frame(0, top, width(), height() - top);
  // Etched: a dark line with a light one just inside and below it.
  p.setPen(pal.color(QPalette::Light));
  p.drawRect(frame.adjusted(1, 1, -1, -1));
  p.setPen(pal.color(QPalette::Mid));
  p.drawRect(frame.adjusted(0, 0, -2, -2));
  const QRect title = TitleRect();
  if (title.isNull()) return;
  // The window colour, 2 px wider on each side, erases the frame lines under the caption before
  // the caption is drawn.
  p.fillRect(title.adjusted(-2, 0, 2, 0), pal.window());
  QStyleOption opt;
  opt.initFrom(this);
  const int flags = TextFlags(*this, opt, Qt::AlignLeft);
  style()->drawItemText(&p, title, flags, pal, isEnabled(), this->title(), QPalette::WindowText);
}

}  // namespace qthost
