/*
 * Runs a dialog template as a Qt window: it builds the template's controls into a client area,
 * adds a menu bar when the template has one, and turns widget signals, keys, timer ticks and
 * paints into messages passed to the dialog through Send. The dialog drives the window back
 * through the control, edit, list and window methods below, which find a widget by template id and
 * convert between Qt character positions and UTF-8 byte offsets. Three pieces of state are shared:
 * `detached_` blocks every message once the window is torn down or destroyed; `quiet_` counts the
 * list changes made in code so they raise no selection notice; and `ended_`, `result_` and `loop_`
 * link EndDialog to RunModalLoop.
 */
#include "qt/dialog_window.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "base/failure.h"
#include "base/output_file.h"
#include "base/utf8_path.h"
#include "qt/control_widgets.h"
#include "qt/dialog_builder.h"
#include "qt/dialog_layout.h"
#include "qt/qt_host.h"
#include "ui/long_run.h"
#include "ui/window_rules.h"

namespace qthost {

using ui::ControlKind;
using ui::Notification;

namespace {

// The length is passed explicitly because a string_view need not end in a null.
QString FromView(std::string_view s) {
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
std::string ToStd(const QString& s) {
  return s.toUtf8().toStdString();
}

// Edit positions cross the port as byte offsets into the UTF-8 text.
int ByteOffset(const QString& text, int chars) {
  // Counts the UTF-8 bytes of the first `chars` UTF-16 units. For "éa" with chars 1, left(1) is
  // "é", which is 2 bytes; a count past the end is clamped to the whole text.
  return int(text.left(std::clamp(chars, 0, int(text.size()))).toUtf8().size());
}

// The right and bottom edges are exclusive (left + width), unlike QRect::right(). For left 10 and
// width 5 the right edge is 15.
ui::Rect ToRect(const QRect& r) {
  return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// Does the reverse of ByteOffset. An offset that falls inside a multi-byte character moves back to
// that character's start: for "é" (C3 A9) and bytes 1, A9 is a continuation byte (10xxxxxx), so
// the result is 0.
int CharOffset(const QString& text, int bytes) {
  const QByteArray utf8 = text.toUtf8();
  bytes = std::clamp(bytes, 0, int(utf8.size()));
  // Step back to the start of a character.
  while (bytes > 0 && bytes < utf8.size() && (uchar(utf8[bytes]) & 0xC0) == 0x80) --bytes;
  return int(QString::fromUtf8(utf8.left(bytes)).size());
}

}  // namespace

// Scoped counter. While any Quiet is alive, list selection changes made by code send no SelChange
// (see Connect). Because it counts, nested scopes work.
struct DialogWindow::Quiet {
  explicit Quiet(DialogWindow& w) : window(w) { ++window.quiet_; }
  ~Quiet() { --window.quiet_; }
  DialogWindow& window;
};

// `owner` picks the owned window flags. The window starts non-modal; RunModalLoop makes it
// application-modal only for a modal run.
DialogWindow::DialogWindow(QtHost& host, ui::CDialog& dialog, const ui::DialogTemplate& tmpl,
                           QWidget* owner, Mode mode)
    : QDialog(owner, WindowFlagsFor(tmpl, owner != nullptr)),
      host_(host),
      dialog_(dialog),
      tmpl_(tmpl),
      mode_(mode) {
  setWindowTitle(FromView(tmpl.caption));
  setSizeGripEnabled(false);
  setModal(false);
  // The font is set before Build because the controls are sized in the window's font, which the
  // client area inherits.
  setFont(TemplateFont(tmpl));
  Build();
  // F1 asks for the first item the program put in the system menu (its About item).
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(help, &QShortcut::activated, this, [this] {
    // Reads the system menu when the key is pressed, so items appended after construction count.
    // An empty menu does nothing.
    if (const auto about = ui::FirstCommand(systemMenu_)) {
      Send({ui::MsgKind::SysCommand, 0, Notification::Clicked, unsigned(*about)});
    }
  });
}

DialogWindow::~DialogWindow() {
  // The controls outlive this part of the object (QWidget deletes them later): nothing they do
  // while going, such as losing the focus, may call back into it.
  detached_ = true;
  for (const auto& e : entries_) {
    // Removes every connection from the control to this window. onFocusChange is a plain callback
    // rather than a signal, so it is cleared on its own.
    QObject::disconnect(e.widget, nullptr, this, nullptr);
    if (auto* edit = dynamic_cast<EditControl*>(e.widget)) edit->onFocusChange = nullptr;
  }
}

void DialogWindow::Build() {
  // The controls keep the template's rectangles in a client area of their own; a menu bar goes
  // above it and the window grows by its height.
  client_ = new QWidget(this);
  client_->setObjectName("client");
  // BuildControls gives client_ the template's size; the menu bar and the window size below both
  // use that size.
  entries_ = BuildControls(*client_, tmpl_);
  int top = 0;
  if (!tmpl_.menu.empty()) {
    menuBar_ = new QMenuBar(this);
    menuBar_->setNativeMenuBar(false);
    for (const ui::MenuEntry& entry : tmpl_.menu) {
      // Only command entries get actions, and only the first entry per command id does. A command
      // listed in several menus shares that one action (see FillMenu).
      if (entry.kind != ui::MenuEntryKind::kCommand || commandActions_.count(entry.command)) {
        continue;
      }
      auto* action = new QAction(FromView(entry.text), this);
      if (!entry.shortcut.empty()) {
        action->setShortcut(QKeySequence(FromView(entry.shortcut)));
        // The action is added to the window on the next line, so its shortcut works anywhere in
        // this window even when no menu is open.
        action->setShortcutContext(Qt::WindowShortcut);
      }
      addAction(action);
      const int id = entry.command;
      connect(action, &QAction::triggered, this,
              [this, id] { Command(id, Notification::Clicked); });
      commandActions_[id] = action;
    }
    for (const std::string_view name : ui::MenuNames(tmpl_.menu)) {
      QMenu* menu = menuBar_->addMenu(FromView(name));
      menus_[name] = menu;
      // The dialog brings its lists up to date (the boards found) as the menu opens.
      connect(menu, &QMenu::aboutToShow, this, [this, name] {
        Send({ui::MsgKind::InitMenu});
        FillMenu(name);
      });
      // Filled once now so the menu has items before it is first opened; aboutToShow refills it
      // each time it opens.
      FillMenu(name);
    }
    // The client area moves down by the bar's height and the window grows by the same amount.
    top = menuBar_->sizeHint().height();
    menuBar_->setGeometry(0, 0, client_->width(), top);
  }
  client_->move(0, top);
  const QSize size(client_->width(), client_->height() + top);
  // Modal-frame templates get a fixed size; all others stay resizable.
  if (tmpl_.style & ui::kDsModalFrame) {
    setFixedSize(size);
  } else {
    resize(size);
  }
  for (const Entry& e : entries_) {
    const int id = e.tmpl->id;
    // Controls with id -1 cannot be looked up. When two controls share an id, the first in
    // template order is the one Control() returns.
    if (id != -1 && !byId_.count(id)) byId_[id] = e.widget;
    Connect(e);
  }
  // Only the first DefPushButton in template order becomes the default.
  for (const auto& e : entries_) {
    if (e.tmpl->kind == ControlKind::DefPushButton) {
      SetDefaultButton(e.tmpl->id);
      break;
    }
  }
}

// Maps each control kind's Qt signal to the notification the dialog expects, tagged with the
// control's template id.
void DialogWindow::Connect(const Entry& e) {
  const int id = e.tmpl->id;
  switch (e.tmpl->kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
    case ControlKind::CheckBox:
    case ControlKind::AutoCheckBox:
    case ControlKind::AutoRadioButton:
      connect(static_cast<QAbstractButton*>(e.widget), &QAbstractButton::clicked, this,
              [this, id] { Command(id, Notification::Clicked); });
      break;
    case ControlKind::Edit: {
      auto* edit = static_cast<EditControl*>(e.widget);
      // textChanged also fires when code sets the text, for example through SetText or ReplaceSel,
      // so the dialog sees those changes too. The detached_ check covers text changes that happen
      // while the window goes.
      connect(edit, &QLineEdit::textChanged, this, [this, id, edit] {
        if (detached_) return;
        // An edit with a hook (see SubclassControl) reports to the hook, and the dialog gets no
        // Update or Change from it.
        if (ui::ControlHook* hook = edit->Hook()) {
          hook->OnReflectedNotify(Notification::Update);
        } else {
          Command(id, Notification::Update);
          Command(id, Notification::Change);
        }
      });
      edit->onFocusChange = [this, id](bool in) {
        Command(id, in ? Notification::SetFocus : Notification::KillFocus);
      };
      break;
    }
    case ControlKind::DropDownList:
      // activated fires only on a user's choice, so SetCurSel and SetText raise no SelChange for a
      // drop-down list.
      connect(static_cast<QComboBox*>(e.widget), &QComboBox::activated, this,
              [this, id] { Command(id, Notification::SelChange); });
      break;
    case ControlKind::ListBox: {
      // A list box tells the dialog about selection changes only if its template style has
      // kNotify.
      const bool notify = (e.tmpl->style & ui::kNotify) != 0;
      connect(static_cast<QListWidget*>(e.widget), &QListWidget::itemSelectionChanged, this,
              [this, id, notify] {
                if (notify && quiet_ == 0) Command(id, Notification::SelChange);
              });
      // Creates the list's state entry, so that showEvent visits every list box.
      lists_[id];
      break;
    }
    case ControlKind::Label:
    case ControlKind::GroupBox:
    case ControlKind::Icon:
      break;  // static: they tell the dialog nothing
  }
}

QWidget* DialogWindow::Control(int id) const {
  // -1 is never stored in byId_, so it is refused before the lookup.
  if (id == -1) return nullptr;
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second;
}

const ui::ControlTemplate* DialogWindow::TemplateOf(int id) const {
  return tmpl_.FindControl(id);
}

void DialogWindow::Send(const ui::Message& message) {
  // Once TearDown or the destructor has run, nothing reaches the dialog.
  if (detached_) return;
  dialog_.Dispatch(message);
}

void DialogWindow::Command(int id, Notification code) {
  Send({ui::MsgKind::Command, id, code, 0});
}

void DialogWindow::FocusFirstTabStop() {
  // Uses template order, not Qt's focus chain. Hidden or disabled controls and widgets that refuse
  // tab focus are skipped; if none qualifies, the focus stays where it is.
  for (const auto& e : entries_) {
    QWidget* w = e.widget;
    if ((e.tmpl->style & ui::kTabStop) && w->isVisibleTo(this) && w->isEnabled() &&
        (w->focusPolicy() & Qt::TabFocus)) {
      w->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

void DialogWindow::CentreOn(QWidget* owner) {
  // Centres on the owner's frame when the owner is visible; otherwise centres on the work area of
  // the owner's screen, or of the primary screen when there is no owner.
  QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect work = screen->availableGeometry();
  const QRect area = owner && owner->isVisible() ? owner->frameGeometry() : work;
  const auto toRect = [](const QRect& r) {
    return ui::Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  };
  // The title bar stays on the screen, even for a window larger than it.
  const ui::Rect placed =
      ui::PlaceOnWorkArea(ui::CentreIn(toRect(frameGeometry()), toRect(area)), toRect(work));
  move(placed.left, placed.top);
}

void DialogWindow::ScreenshotWhenShown(const QString& path) {
  screenshotPath_ = path;
}

void DialogWindow::Adopt(std::unique_ptr<DialogWindow> window) {
  // Adopted windows live as long as this one; TearDown takes them down in reverse order of
  // adoption.
  owned_.push_back(std::move(window));
}

void DialogWindow::TearDown() {
  // Repeated calls do nothing. Owned windows go first. Destroy must be sent before detached_ is
  // set, since Send drops every message after that.
  if (detached_) return;
  for (auto it = owned_.rbegin(); it != owned_.rend(); ++it) (*it)->TearDown();
  // No tick may reach a dialog that is on its way out.
  for (auto& [id, timer] : timers_) timer->stop();
  Send({ui::MsgKind::Destroy, 0, Notification::Clicked, 0});
  detached_ = true;
  dialog_.AttachWindow(nullptr);
}

QPushButton* DialogWindow::StopButton() const {
  // Returns null unless the progress strip is showing.
  return strip_ && strip_->isVisible() ? stop_ : nullptr;
}

// The strip is created once, on the first call, and then reused. The first call that shows it
// saves the title and size, and they are restored once ProgressEnds reports the end for `total`.
void DialogWindow::ShowProgress(std::uint32_t done, std::uint32_t total) {
  if (ui::ProgressEnds(total)) {
    if (strip_ && strip_->isVisible()) {
      strip_->hide();
      if (tmpl_.style & ui::kDsModalFrame) {
        setFixedSize(sizeBeforeProgress_);
      } else {
        resize(sizeBeforeProgress_);
      }
      setWindowTitle(titleBeforeProgress_);
    }
    return;
  }
  if (!strip_) {
    strip_ = new QWidget(this);
    strip_->setObjectName("progressStrip");
    progress_ = new QProgressBar(strip_);
    progress_->setTextVisible(true);
    stop_ = new QPushButton(QStringLiteral("Stop"), strip_);
    stop_->setCursor(Qt::ArrowCursor);
    connect(stop_, &QPushButton::clicked, this, [] { ui::RequestStop(); });
  }
  if (!strip_->isVisible()) {
    titleBeforeProgress_ = windowTitle();
    sizeBeforeProgress_ = size();
    const QFontMetrics metrics(font());
    // For a font 16 pixels high the gap is 4, so the strip is 8 pixels taller than the taller of
    // the bar and the button.
    const int gap = std::max(2, metrics.height() / 4);
    const int stripHeight =
        std::max(progress_->sizeHint().height(), stop_->sizeHint().height()) + 2 * gap;
    const int stopWidth =
        std::max(stop_->sizeHint().width(), metrics.horizontalAdvance("Stop") + 4 * gap);
    // The strip is placed using the size from before growing, so it sits below the old contents.
    const ui::Rect client{0, 0, width(), height()};
    const ui::ProgressStripPlace place =
        ui::PlaceProgressStrip(client, stripHeight, stopWidth, gap);
    const QSize grown(width(), height() + stripHeight);
    if (tmpl_.style & ui::kDsModalFrame) {
      setFixedSize(grown);
    } else {
      resize(grown);
    }
    // PlaceProgressStrip gives window coordinates; the bar and the button are children of the
    // strip, so they are shifted into its coordinates.
    const auto rel = [&](const ui::Rect& r) {
      return QRect(r.left - place.strip.left, r.top - place.strip.top, r.Width(), r.Height());
    };
    strip_->setGeometry(place.strip.left, place.strip.top, place.strip.Width(),
                        place.strip.Height());
    progress_->setGeometry(rel(place.bar));
    stop_->setGeometry(rel(place.stop));
    strip_->show();
  }
  const ui::ProgressRange range = ui::ProgressBarRange(done, total);
  progress_->setRange(0, range.maximum);
  progress_->setValue(range.value);
  progress_->setFormat(FromView(ui::ProgressText(done, total)));
  // The suffix goes onto the saved title, not the current one, so repeated calls do not pile
  // suffixes up.
  setWindowTitle(titleBeforeProgress_ + FromView(ui::ProgressTitleSuffix(done, total)));
}

void DialogWindow::ShowSystemMenu(const QPoint& screenPos) {
  const std::vector<ui::MenuItem> items = ui::TrimSeparators(systemMenu_);
  if (items.empty()) return;
  const int chosen = host_.TrackMenu(this, items, screenPos);
  // A result of 0 means nothing was chosen, and no message is sent.
  if (chosen != 0) Send({ui::MsgKind::SysCommand, 0, Notification::Clicked, unsigned(chosen)});
}

// ---------------------------------------------------------------------------------------------
// Events

void DialogWindow::keyPressEvent(QKeyEvent* event) {
  // The keypad flag is ignored, so Enter on the keypad counts the same as Return.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (mods == Qt::NoModifier) {
    switch (event->key()) {
      case Qt::Key_Escape:
        event->accept();
        Command(ui::IDCANCEL, Notification::Clicked);
        return;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        event->accept();
        PressDefaultButton();
        return;
      default:
        break;
    }
  }
  // Not QDialog's: Escape and Enter are ours above.
  QWidget::keyPressEvent(event);
}

void DialogWindow::PressDefaultButton() {
  // A focused push button that is a template control (it carries the id property) takes Enter
  // before the default button does; the Stop button lacks the property and is passed over.
  if (auto* focused = qobject_cast<QPushButton*>(focusWidget());
      focused && focused->isEnabled() && focused->property(kControlIdProperty).isValid()) {
    focused->click();
    return;
  }
  const int id = defaultId_;
  if (QWidget* w = Control(id)) {
    // A disabled default button swallows Enter without sending a command.
    if (!w->isEnabled()) return;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      b->click();
      return;
    }
  }
  // No such control: the command goes to the dialog all the same (IDOK for a dialog with none).
  Command(id, Notification::Clicked);
}

void DialogWindow::closeEvent(QCloseEvent* event) {
  // Closing from the window manager is a cancel; the dialog decides whether it ends.
  event->ignore();
  // During a host repaint the close request is dropped without a cancel.
  if (detached_ || host_.Repainting()) return;
  Command(ui::IDCANCEL, Notification::Clicked);
}

void DialogWindow::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  if (event->reason() == QContextMenuEvent::Mouse) {
    // Only the background offers the menu; labels and frames let the click through to it.
    if (QWidget* hit = childAt(event->pos()); hit != nullptr && hit != client_) return;
    ShowSystemMenu(event->globalPos());
    return;
  }
  // A menu opened from the keyboard appears at the window's top-left corner.
  ShowSystemMenu(mapToGlobal(QPoint(0, 0)));
}

void DialogWindow::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  // The dialog hears of the paint only after Qt has painted the window.
  Send({ui::MsgKind::Paint, 0, Notification::Clicked, 0});
}

void DialogWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  bool pending = false;
  for (const auto& [id, state] : lists_) pending = pending || state.pendingScroll >= 0;
  if (pending) {
    // Deferred until after the show, when the lists have a size to scroll in. Every pending scroll
    // is cleared, including any whose row no longer exists.
    QTimer::singleShot(0, this, [this] {
      for (auto& [id, state] : lists_) {
        auto* list = qobject_cast<QListWidget*>(Control(id));
        if (list && state.pendingScroll >= 0 && state.pendingScroll < list->count()) {
          list->scrollToItem(list->item(state.pendingScroll));
        }
        state.pendingScroll = -1;
      }
    });
  }
  // Deferred like the scrolls so the window is on screen before it is captured.
  if (!screenshotPath_.isEmpty()) QTimer::singleShot(0, this, [this] { TakeScreenshot(); });
}

void DialogWindow::TakeScreenshot() {
  // The path is cleared as it is taken, so the capture happens once per request.
  const QString path = std::exchange(screenshotPath_, QString());
  if (path.isEmpty()) return;
  // Let layouts and paints that are still queued happen first.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  const QPixmap shot = grab();
  std::string failure;
  QByteArray png;
  QBuffer buffer(&png);
  if (shot.isNull()) {
    failure = "the window could not be captured";
  } else if (!buffer.open(QIODevice::WriteOnly) || !shot.save(&buffer, "PNG")) {
    failure = "the picture could not be encoded as PNG";
  } else {
    // Written by our own open, which never waits on a named pipe that no one reads.
    const std::string name = path.toStdString();
    const std::string reason = base::WriteOutputFile(base::PathFromUtf8(name), png.constData(),
                                                     static_cast<std::size_t>(png.size()));
    if (!reason.empty()) failure = base::Describe({"write the screenshot", name, reason});
  }
  // The failure string is empty on success. The dialog then ends with IDCANCEL whether or not the
  // capture worked.
  host_.ScreenshotFinished(std::move(failure));
  EndDialog(ui::IDCANCEL);
}

void DialogWindow::OnTimerTick(int timerId) {
  // A long command that lets paints through does not get ticks in the middle of it.
  if (host_.Repainting()) return;
  Send({ui::MsgKind::Timer, 0, Notification::Clicked, unsigned(timerId)});
}

// ---------------------------------------------------------------------------------------------
// Controls

bool DialogWindow::HasControl(int id) const {
  return Control(id) != nullptr;
}

void DialogWindow::SetText(int id, std::string_view text) {
  QWidget* w = Control(id);
  if (!w) return;
  const QString s = FromView(text);
  // The caption property keeps the text exactly as given, '&' included; GetText returns it for
  // buttons and labels.
  w->setProperty(kCaptionProperty, s);
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    e->setText(s);
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    b->setText(s);
  } else if (auto* l = qobject_cast<QLabel*>(w)) {
    const auto* c = TemplateOf(id);
    // A label with a buddy keeps the '&', because Qt turns it into the buddy's mnemonic. A
    // kNoPrefix label shows it literally; any other label has it stripped.
    const bool literal = l->buddy() || (c && (c->style & ui::kNoPrefix));
    l->setText(literal ? s : StripMnemonic(s));
  } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
    g->setTitle(s);
  } else if (auto* box = qobject_cast<QComboBox*>(w)) {
    // A drop-down list shows only its entries: the text picks the matching one.
    const int at = box->findText(s, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // If no entry matches, the current selection is left unchanged.
    if (at >= 0) box->setCurrentIndex(at);
  }
}

std::string DialogWindow::GetText(int id) const {
  QWidget* w = Control(id);
  if (!w) return {};
  if (auto* e = qobject_cast<QLineEdit*>(w)) return ToStd(e->text());
  if (auto* box = qobject_cast<QComboBox*>(w)) return ToStd(box->currentText());
  // List boxes have no text of their own, so they return empty.
  if (qobject_cast<QListWidget*>(w)) return {};
  if (auto* g = qobject_cast<QGroupBox*>(w)) return ToStd(g->title());
  return ToStd(w->property(kCaptionProperty).toString());
}

void DialogWindow::SetCheck(int id, int state) {
  if (auto* b = qobject_cast<QAbstractButton*>(Control(id)); b && b->isCheckable()) {
    // Any nonzero state checks the button. Controls that cannot be checked are left alone.
    b->setChecked(state != 0);
  }
}

int DialogWindow::GetCheck(int id) const {
  auto* b = qobject_cast<QAbstractButton*>(Control(id));
  return (b && b->isCheckable() && b->isChecked()) ? 1 : 0;
}

void DialogWindow::EnableControl(int id, bool enable) {
  if (QWidget* w = Control(id)) w->setEnabled(enable);
}

bool DialogWindow::IsControlEnabled(int id) const {
  QWidget* w = Control(id);
  // isEnabledTo is false if the control or any of its parents below the window is disabled,
  // whatever the window's own state.
  return w && w->isEnabledTo(this);
}

void DialogWindow::ShowControl(int id, bool show) {
  if (QWidget* w = Control(id)) w->setVisible(show);
}

bool DialogWindow::IsControlVisible(int id) const {
  QWidget* w = Control(id);
  return w && w->isVisibleTo(this);
}

void DialogWindow::SetFocus(int id) {
  if (QWidget* w = Control(id)) w->setFocus(Qt::OtherFocusReason);
}

int DialogWindow::GetFocus() const {
  // Walks up from the focused widget, so a focused inner part of a control reports that control's
  // id. Returns 0 when no control has the focus.
  for (QWidget* w = focusWidget(); w && w != this; w = w->parentWidget()) {
    const QVariant v = w->property(kControlIdProperty);
    if (v.isValid()) return v.toInt();
  }
  return 0;
}

void DialogWindow::SetDefaultButton(int id) {
  // defaultId_ keeps the id even when it is no push button; PressDefaultButton then still sends
  // that command to the dialog.
  defaultId_ = id;
  if (auto* b = qobject_cast<QPushButton*>(Control(id))) {
    // Cleared first, so that a button that is default only by having the focus becomes the
    // dialog's own default.
    b->setDefault(false);
    b->setDefault(true);
  } else {
    for (const auto& e : entries_) {
      if (auto* pb = qobject_cast<QPushButton*>(e.widget)) pb->setDefault(false);
    }
  }
}

void DialogWindow::SubclassControl(int id, ui::ControlHook* hook) {
  // Only edit controls accept a hook; for any other id the call does nothing.
  if (auto* e = dynamic_cast<EditControl*>(Control(id))) e->SetHook(hook);
}

// Returns the index where the text went. A kSort style places it with SortedPosition; without it
// the text is appended. Controls that are neither combo nor list return LB_ERR.
int DialogWindow::AddString(int id, std::string_view text) {
  const auto* c = TemplateOf(id);
  const bool sorted = c && (c->style & ui::kSort);
  if (auto* box = qobject_cast<QComboBox*>(Control(id))) {
    const int at = sorted
                       ? ui::SortedPosition(
                             box->count(), [box](int i) { return ToStd(box->itemText(i)); }, text)
                       : box->count();
    box->insertItem(at, FromView(text));
    return at;
  }
  if (auto* list = qobject_cast<QListWidget*>(Control(id))) {
    // Inserting can move the list's selection; Quiet keeps that from reaching the dialog as a
    // SelChange.
    Quiet quiet(*this);
    const int at =
        sorted ? ui::SortedPosition(
                     list->count(), [list](int i) { return ToStd(list->item(i)->text()); }, text)
               : list->count();
    list->insertItem(at, FromView(text));
    return at;
  }
  return ui::LB_ERR;
}

int DialogWindow::InsertString(int id, int index, std::string_view text) {
  if (auto* box = qobject_cast<QComboBox*>(Control(id))) {
    // The CB_ERR check treats a result from InsertionIndex equal to CB_ERR as a refused index.
    index = ui::InsertionIndex(index, box->count());
    if (index == ui::CB_ERR) return ui::CB_ERR;
    box->insertItem(index, FromView(text));
    return index;
  }
  if (auto* list = qobject_cast<QListWidget*>(Control(id))) {
    index = ui::InsertionIndex(index, list->count());
    if (index == ui::LB_ERR) return ui::LB_ERR;
    Quiet quiet(*this);
    list->insertItem(index, FromView(text));
    return index;
  }
  return ui::LB_ERR;
}

// Returns the number of entries left, or the error value for a bad index or a wrong control.
int DialogWindow::DeleteString(int id, int index) {
  if (auto* box = qobject_cast<QComboBox*>(Control(id))) {
    if (!ui::IsEntryIndex(index, box->count())) return ui::CB_ERR;
    const int selection = ui::SelectionAfterDeletion(box->currentIndex(), index);
    box->removeItem(index);
    // Qt moves the selection off a deleted entry to a neighbour; the native rule leaves none.
    if (box->currentIndex() != selection) box->setCurrentIndex(selection);
    return box->count();
  }
  if (auto* list = qobject_cast<QListWidget*>(Control(id))) {
    if (!ui::IsEntryIndex(index, list->count())) return ui::LB_ERR;
    Quiet quiet(*this);
    delete list->takeItem(index);
    return list->count();
  }
  return ui::LB_ERR;
}

int DialogWindow::GetCount(int id) const {
  if (auto* box = qobject_cast<QComboBox*>(Control(id))) return box->count();
  if (auto* list = qobject_cast<QListWidget*>(Control(id))) return list->count();
  return 0;
}

std::string DialogWindow::GetItemText(int id, int index) const {
  if (auto* box = qobject_cast<QComboBox*>(Control(id))) {
    return ui::IsEntryIndex(index, box->count()) ? ToStd(box->itemText(index)) : std::string();
  }
  if (auto* list = qobject_cast<QListWidget*>(Control(id))) {
    return ui::IsEntryIndex(index, list->count()) ? ToStd(list->item(index)->text())
                                                  : std::string();
  }
  return {};
}

int DialogWindow::SetCurSel(int id, int index) {
  if (auto* box = qobject_cast<QComboBox*>(Control(id))) {
    // An index that is out of range clears the selection and still returns the error value.
    if (!ui::IsEntryIndex(index, box->count())) {
      box->setCurrentIndex(-1);
      return ui::CB_ERR;
    }
    box->setCurrentIndex(index);
    return index;
  }
  if (auto* list = qobject_cast<QListWidget*>(Control(id))) {
    // A selection set by code never notifies the dialog, whatever the list's style.
    Quiet quiet(*this);
    if (!ui::IsEntryIndex(index, list->count())) {
      list->clearSelection();
      list->setCurrentRow(-1);
      return ui::LB_ERR;
    }
    list->setCurrentRow(index);
    list->scrollToItem(list->item(index));
    // A list that has not been shown yet has no size to scroll in: do it again when it shows.
    if (!isVisible()) lists_[id].pendingScroll = index;
    return index;
  }
  return ui::LB_ERR;
}

int DialogWindow::GetCurSel(int id) const {
  if (auto* box = qobject_cast<QComboBox*>(Control(id))) return box->currentIndex();
  if (auto* list = qobject_cast<QListWidget*>(Control(id))) {
    const auto selected = list->selectedItems();
    // Reports the row of the first selected item, or LB_ERR when nothing is selected.
    return selected.isEmpty() ? ui::LB_ERR : list->row(selected.front());
  }
  return ui::LB_ERR;
}

// ---------------------------------------------------------------------------------------------
// Edits

void DialogWindow::GetSel(int id, int& start, int& end) const {
  // With no selection, start and end both give the caret. Offsets are UTF-8 bytes: for "éa" with
  // the caret at the end (2 chars), both are 3.
  start = end = 0;
  auto* e = qobject_cast<QLineEdit*>(Control(id));
  if (!e) return;
  const QString text = e->text();
  int a = e->cursorPosition(), b = a;
  if (e->hasSelectedText()) {
    a = e->selectionStart();
    b = e->selectionEnd();
  }
  start = ByteOffset(text, a);
  end = ByteOffset(text, b);
}

void DialogWindow::SetSel(int id, int start, int end) {
  auto* e = qobject_cast<QLineEdit*>(Control(id));
  if (!e) return;
  const QString text = e->text();
  const auto sel = ui::NormaliseSelection(start, end, int(text.toUtf8().size()));
  // When NormaliseSelection returns nothing, any selection is removed and the caret stays put.
  if (!sel) {
    e->deselect();
    return;
  }
  const int a = CharOffset(text, sel->start), b = CharOffset(text, sel->end);
  // The caret ends at `end`, as the selection is given.
  if (a == b) {
    e->setCursorPosition(a);
  } else {
    e->setSelection(a, b - a);
  }
}

void DialogWindow::ReplaceSel(int id, std::string_view text) {
  // QLineEdit::insert replaces any selected text; the resulting textChanged still reaches the
  // dialog.
  if (auto* e = qobject_cast<QLineEdit*>(Control(id))) e->insert(FromView(text));
}

bool DialogWindow::CanUndo(int id) const {
  auto* e = qobject_cast<QLineEdit*>(Control(id));
  return e && e->isUndoAvailable();
}

bool DialogWindow::IsReadOnly(int id) const {
  auto* e = qobject_cast<QLineEdit*>(Control(id));
  return e && e->isReadOnly();
}

void DialogWindow::Undo(int id) {
  if (auto* e = qobject_cast<QLineEdit*>(Control(id)); e && !e->isReadOnly()) e->undo();
}

void DialogWindow::Cut(int id) {
  if (auto* e = qobject_cast<QLineEdit*>(Control(id)); e && !e->isReadOnly()) e->cut();
}

void DialogWindow::Copy(int id) {
  if (auto* e = qobject_cast<QLineEdit*>(Control(id))) e->copy();
}

void DialogWindow::Paste(int id) {
  if (auto* e = qobject_cast<QLineEdit*>(Control(id)); e && !e->isReadOnly()) e->paste();
}

void DialogWindow::Clear(int id) {
  auto* e = qobject_cast<QLineEdit*>(Control(id));
  // The selection check matters because del() with nothing selected would delete the character
  // after the caret.
  if (e && !e->isReadOnly() && e->hasSelectedText()) e->del();
}

// ---------------------------------------------------------------------------------------------
// The window

ui::Rect DialogWindow::GetWindowRect() const {
  return ToRect(frameGeometry());
}

// `rect` is the outer frame. The frame's extra size is taken off to get the client size: with a
// 410x330 frame around a 400x300 client, a 500x400 rect resizes the client to 490x370.
void DialogWindow::MoveWindow(const ui::Rect& rect, bool repaint) {
  const QRect frame = frameGeometry();
  const QSize client = size();
  const int dw = frame.width() - client.width(), dh = frame.height() - client.height();
  move(rect.left, rect.top);
  resize(std::max(0, rect.Width() - dw), std::max(0, rect.Height() - dh));
  if (repaint) update();
}

void DialogWindow::ShowWindow(bool show) {
  if (show) {
    this->show();
  } else {
    hide();  // hiding a modal dialog does not end it
  }
}

bool DialogWindow::IsWindowVisible() const {
  return isVisible();
}

bool DialogWindow::IsIconic() const {
  return isMinimized();
}

void DialogWindow::SetTimer(int timerId, unsigned periodMs) {
  // One timer per id. Calling again for the same id restarts that timer with the new period.
  auto& timer = timers_[timerId];
  if (!timer) {
    timer = std::make_unique<QTimer>();
    connect(timer.get(), &QTimer::timeout, this, [this, timerId] { OnTimerTick(timerId); });
  }
  // The period is clamped so it fits in the int that QTimer::start takes.
  timer->start(int(std::min<unsigned>(periodMs, 0x7FFFFFFF)));
}

void DialogWindow::KillTimer(int timerId) {
  // Stopped, not deleted: the tick that asks for this may still be running.
  if (auto it = timers_.find(timerId); it != timers_.end()) it->second->stop();
}

void DialogWindow::FillMenu(std::string_view name) {
  const auto found = menus_.find(name);
  if (found == menus_.end()) return;
  QMenu* menu = found->second;
  // Actions of the table belong to the window and stay; a list's belong to the menu and go
  // later, since the one chosen may be the action whose signal runs this (a recent file's).
  for (QAction* action : menu->actions()) {
    menu->removeAction(action);
    if (action->parent() == menu) action->deleteLater();
  }
  // The items come from the template plus the lists stored by SetMenuList.
  for (const ui::MenuItem& item : ui::MenuItems(tmpl_.menu, name, menuLists_)) {
    if (item.separator) {
      menu->addSeparator();
      continue;
    }
    // Table commands reuse the window's action, so its shortcut and state are shared by every menu
    // that lists it.
    if (const auto command = commandActions_.find(item.id); command != commandActions_.end()) {
      menu->addAction(command->second);
      continue;
    }
    QAction* action = menu->addAction(FromView(item.text));
    action->setEnabled(!item.grayed);
    // Only items that are checked become checkable.
    action->setCheckable(item.checked);
    action->setChecked(item.checked);
    const int id = item.id;
    connect(action, &QAction::triggered, this, [this, id] { Command(id, Notification::Clicked); });
  }
}

void DialogWindow::SetMenuList(int firstCommand, std::span<const ui::MenuItem> items) {
  // Keeps a copy keyed by the list's first command, then refills each menu whose list entry starts
  // at that command.
  menuLists_[firstCommand].assign(items.begin(), items.end());
  for (const ui::MenuEntry& entry : tmpl_.menu) {
    if (entry.kind == ui::MenuEntryKind::kList && entry.command == firstCommand) {
      FillMenu(entry.menu);
    }
  }
}

void DialogWindow::AppendSystemMenuSeparator() {
  systemMenu_.push_back(ui::SeparatorItem());
}

void DialogWindow::AppendSystemMenuItem(int command, std::string_view text) {
  systemMenu_.push_back(ui::CommandItem(command, std::string(text)));
}

int DialogWindow::MessageBox(std::string_view text, std::string_view caption, unsigned type) {
  // A hidden window is not used as the message box's parent.
  return host_.ShowMessageBox(isVisible() ? this : nullptr, text, caption, type);
}

int DialogWindow::TrackPopupMenu(std::span<const ui::MenuItem> items, ui::Point screenPoint) {
  return host_.TrackMenu(this, items, QPoint(screenPoint.x, screenPoint.y));
}

void DialogWindow::RepaintNow() {
  host_.Repaint();
}

int DialogWindow::RunModalLoop() {
  // If EndDialog already ran, for example during construction, the window never shows and result_
  // is returned at once.
  if (!ended_) {
    setWindowModality(Qt::ApplicationModal);
    show();
    // The loop is ours rather than QDialog::exec's, so that an end asked for while the window
    // was still showing is not lost.
    if (!ended_) {
      QEventLoop loop;
      loop_ = &loop;
      loop.exec();
      loop_ = nullptr;
    }
  }
  hide();
  return result_;
}

// In a modeless dialog the result is dropped and only the window is hidden.
void DialogWindow::EndDialog(int result) {
  if (mode_ == Mode::Modeless) {
    hide();  // a modeless dialog is only hidden; it goes with its owner
    return;
  }
  result_ = result;
  ended_ = true;
  hide();
  // With no loop running, ended_ makes a later RunModalLoop return straight away.
  if (loop_) loop_->exit();
}

}  // namespace qthost
