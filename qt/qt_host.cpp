/*
 * Runs dialogs from their templates as Qt windows and answers the dialogs' calls for boxes, menus,
 * file dialogs, settings, cursors and the clipboard. Modal windows are kept in `modal_` in nesting
 * order, and the innermost one is where progress, boxes and the long run's input filter go. While
 * a run is active, `RunStateChanged` installs a `RunInputFilter` on the whole application, which
 * passes each input of the run's window to `ui::FilterRunInput`. A close asked for during a run is
 * held back and carried out later by `CloseWhenFree`. While a screenshot or wiring PNG is pending,
 * message boxes are not shown: their text goes to standard error and they get the answer of a
 * dismissed box.
 */
#include "qt/qt_host.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "app/chid_test_dlg.h"
#include "app/resource_ids.h"
#include "qt/app_icon.h"
#include "qt/dialog_window.h"
#include "qt/wiring_window.h"
#include "ui/long_run.h"
#include "ui/resources.h"

namespace qthost {

namespace {

// The length is passed, so the view need not end in a null byte.
QString FromView(std::string_view s) {
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A file name as the program holds it (the file system's bytes, as QFile::encodeName gave them).
QString FromLocal(std::string_view path) {
  // This undoes the `QFile::encodeName` applied to the file dialogs' results below, so a path
  // makes the round trip through the program's `std::string` unchanged.
  return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

// Boxes, menus and the file dialog want the arrow, even while a command shows the wait cursor.
class ArrowWhileOpen {
 public:
  // The arrow is pushed only when some override cursor is already set. With none, the arrow
  // already shows, and the destructor pops only what the constructor pushed. Copying is deleted so
  // that one push is never popped twice.
  ArrowWhileOpen() : active_(QGuiApplication::overrideCursor() != nullptr) {
    if (active_) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
  }
  ~ArrowWhileOpen() {
    if (active_) QGuiApplication::restoreOverrideCursor();
  }
  ArrowWhileOpen(const ArrowWhileOpen&) = delete;
  ArrowWhileOpen& operator=(const ArrowWhileOpen&) = delete;

 private:
  bool active_;
};

// Null when the dialog is null, when it has no window, or when its window is not a `DialogWindow`.
DialogWindow* WindowOf(ui::CDialog* dialog) {
  return dialog ? dynamic_cast<DialogWindow*>(dialog->GetWindow()) : nullptr;
}

}  // namespace

// Carries out ui::FilterRunInput for the window a long run holds, while it runs.
class RunInputFilter : public QObject {
 public:
  explicit RunInputFilter(DialogWindow* window) : window_(window) {}
  // The window closes once the run has ended.
  bool ClosePending() const { return closePending_; }
  DialogWindow* Window() const { return window_; }

 protected:
  // The filter sits on the application, so it sees every object's events. Only events to widgets
  // inside the run's window are judged, and `window_` turns null if that window is destroyed
  // during the run. Only pointer, key, menu-shortcut and close events are sorted; any other event
  // passes untouched.
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || !window_ || widget->window() != window_.data()) return false;
    ui::RunInput input;
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
        input.kind = ui::InputKind::kPointer;
        input.onStopButton = OnStop(widget);
        break;
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride: {
        const auto* key = static_cast<QKeyEvent*>(event);
        input.kind = ui::InputKind::kKey;
        // Escape and Return/Enter become the virtual-key codes the run rules know. Any other key
        // keeps Qt's key code.
        input.key = key->key() == Qt::Key_Escape                                  ? ui::VK_ESCAPE
                    : key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ? ui::VK_RETURN
                                                                                  : key->key();
        input.press = event->type() == QEvent::KeyPress;
        // A key goes to the focused widget, not the one under the pointer, so a key counts as "on
        // Stop" when the Stop button holds the focus.
        input.onStopButton = OnStop(window_->focusWidget());
        break;
      }
      case QEvent::Shortcut:
        input.kind = ui::InputKind::kMenu;
        break;
      case QEvent::Close:
        // A close sent to a child widget is not the window's close, so it passes.
        if (widget != window_.data()) return false;
        input.kind = ui::InputKind::kClose;
        break;
      default:
        return false;
    }
    // `kDeliver` lets Qt deliver the event as usual. The other verdicts fall through to dropping
    // the event: `kStopThenClose` first records the close, and both stop verdicts ask the run to
    // stop.
    switch (ui::FilterRunInput(input)) {
      case ui::InputDuringRun::kDeliver:
        return false;
      case ui::InputDuringRun::kStopThenClose:
        closePending_ = true;
        [[fallthrough]];
      case ui::InputDuringRun::kStop:
        ui::RequestStop();
        [[fallthrough]];
      case ui::InputDuringRun::kDrop:
        // An accepted override keeps the key from becoming a shortcut; the key itself is then
        // dropped as well.
        event->accept();
        // An ignored close leaves the window open. It closes later, through `CloseWhenFree`, once
        // the run has ended.
        if (event->type() == QEvent::Close) event->ignore();
        return true;
    }
    return true;
  }

 private:
  // True for the Stop button itself or for any widget inside it. When `StopButton()` gives null,
  // nothing counts as Stop.
  bool OnStop(const QWidget* widget) const {
    const QWidget* stop = window_ ? window_->StopButton() : nullptr;
    return stop && widget && (widget == stop || stop->isAncestorOf(widget));
  }

  QPointer<DialogWindow> window_;
  bool closePending_ = false;
};

QtHost::QtHost() {
  // Windows come and go under the program's control; hiding the last one must not end the loop.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(AppIcon());
}

// Override cursors still set by this host, for example by a command that never restored them, are
// popped from Qt's stack one by one, as many as `cursors_` held.
QtHost::~QtHost() {
  // The dialogs of unowned windows may be gone by now: the windows go without telling them.
  unowned_.clear();
  for (int n = cursors_.Clear(); n > 0; --n) QGuiApplication::restoreOverrideCursor();
}

// A non-empty path arms `screenshotPending_`, which makes `ShowMessageBox` answer boxes without
// showing them. An empty path disarms it.
void QtHost::SetScreenshotPath(std::string path) {
  screenshotPath_ = std::move(path);
  screenshotPending_ = !screenshotPath_.empty();
}

void QtHost::SetWiringPngPath(std::string path) {
  wiringPngPath_ = std::move(path);
  screenshotPending_ = !wiringPngPath_.empty();
}

// Only `IDM_WIRING` from the main dialog is handled; anything else returns false. The window is
// made once and then reused. `wiring_` turns null when the owner deletes the window, and the next
// call then makes a new one.
bool QtHost::OpenCompanionWindow(int command, ui::CDialog& owner) {
  auto* main = dynamic_cast<app::Chid_testDlg*>(&owner);
  if (command != static_cast<int>(app::IDM_WIRING) || !main) return false;
  if (!wiring_) wiring_ = new WiringWindow(*main, WindowOf(&owner));
  wiring_->show();
  wiring_->raise();
  wiring_->activateWindow();
  return true;
}

WiringWindow* QtHost::Wiring() const {
  return wiring_.data();
}

// Clearing the pending flag lets boxes show again. An empty failure string counts as written.
void QtHost::ScreenshotFinished(std::string failure) {
  screenshotPending_ = false;
  screenshotWritten_ = failure.empty();
  screenshotFailure_ = std::move(failure);
}

DialogWindow* QtHost::TopModal() const {
  return modal_.empty() ? nullptr : modal_.back();
}

// Returns -1 without a template, or when the dialog already has a window. The window is pushed
// onto `modal_` before `OnInitDialog`, so boxes and progress raised during initialisation find it
// as `TopModal`. A true result from `OnInitDialog` leaves the focus to the host.
int QtHost::RunModal(ui::CDialog& dialog, ui::CDialog* owner) {
  const ui::DialogTemplate* tmpl = dialog.Template();
  if (!tmpl || dialog.HasWindow()) return -1;
  // Without an owner the dialog belongs to the innermost modal dialog, as the framework does.
  QWidget* parent = WindowOf(owner);
  if (!parent) parent = TopModal();
  auto window =
      std::make_unique<DialogWindow>(*this, dialog, *tmpl, parent, DialogWindow::Mode::Modal);
  window->CentreOn(parent);
  dialog.AttachWindow(window.get());
  modal_.push_back(window.get());

  if (dialog.OnInitDialog()) window->FocusFirstTabStop();
  // `std::exchange` empties the path, so only the first modal dialog that did not end during
  // initialisation takes the screenshot.
  if (!screenshotPath_.empty() && !window->EndRequested()) {
    window->ScreenshotWhenShown(QString::fromStdString(std::exchange(screenshotPath_, {})));
  }
  if (!wiringPngPath_.empty() && !window->EndRequested()) {
    // After OnInitDialog: the start-up's Connect has filled the panel the drawing shows.
    const QString path = QString::fromStdString(std::exchange(wiringPngPath_, {}));
    auto* main = dynamic_cast<app::Chid_testDlg*>(&dialog);
    // False when the dialog is not the main dialog, or when the save fails. The `EndDialog` that
    // follows comes before the loop, so `RunModalLoop` returns `IDCANCEL` without showing the
    // window.
    wiringPngWritten_ = main && RenderDrawing(main->WiringDrawing()).save(path, "PNG");
    screenshotPending_ = false;
    window->EndDialog(ui::IDCANCEL);
  }
  const int result = window->RunModalLoop();
  window->TearDown();
  modal_.erase(std::find(modal_.begin(), modal_.end(), window.get()));
  return result;
}

// Returns false without a template. The new window is handed to its owner's window, which deletes
// it when it goes, or else to `unowned_` until the host goes. It shows at once only when the
// template has `kDsVisible`; otherwise it stays hidden until `ShowWindow`.
bool QtHost::CreateModeless(ui::CDialog& dialog, ui::CDialog* owner) {
  const ui::DialogTemplate* tmpl = dialog.Template();
  if (!tmpl) return false;
  // One window for a dialog object: a second Create finds the first.
  if (dialog.HasWindow()) return WindowOf(&dialog) != nullptr;
  DialogWindow* ownerWindow = WindowOf(owner);
  auto created = std::make_unique<DialogWindow>(*this, dialog, *tmpl, ownerWindow,
                                                DialogWindow::Mode::Modeless);
  DialogWindow* window = created.get();
  window->CentreOn(ownerWindow);
  if (ownerWindow) {
    ownerWindow->Adopt(std::move(created));
  } else {
    unowned_.push_back(std::move(created));
  }
  dialog.AttachWindow(window);
  if (dialog.OnInitDialog()) window->FocusFirstTabStop();
  if (tmpl->style & ui::kDsVisible) window->show();
  return true;
}

// The order is: Qt's active modal widget (such as a box or file dialog already open), then the
// innermost modal dialog while it is visible, then the active window. The result can be null,
// which gives a box with no parent.
QWidget* QtHost::BoxOwner() const {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (DialogWindow* top = TopModal(); top && top->isVisible()) return top;
  return QApplication::activeWindow();
}

int QtHost::AppMessageBox(std::string_view text, unsigned type) {
  return ShowMessageBox(BoxOwner(), text, ui::GetResources().appName, type);
}

// Line ends are normalised, so "a\r\nb\rc" becomes "a\nb\nc". While a screenshot is pending, the
// text goes to standard error as "caption: text". The answer is then `IDCANCEL` for OK/Cancel,
// `IDNO` for Yes/No, and `IDOK` for anything else. An icon type outside the four below gives no
// icon.
int QtHost::ShowMessageBox(QWidget* owner, std::string_view text, std::string_view caption,
                           unsigned type) {
  const bool okCancel = (type & ui::MB_TYPEMASK) == ui::MB_OKCANCEL;
  const bool yesNo = (type & ui::MB_TYPEMASK) == ui::MB_YESNO;
  QString body = FromView(text);
  body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  if (screenshotPending_) {
    std::fprintf(stderr, "%s: %s\n", std::string(caption).c_str(), body.toLocal8Bit().constData());
    return okCancel ? ui::IDCANCEL : yesNo ? ui::IDNO : ui::IDOK;
  }
  QMessageBox box(owner);
  box.setWindowTitle(FromView(caption));
  box.setTextFormat(Qt::PlainText);
  box.setText(body);
  switch (type & ui::MB_ICONMASK) {
    case ui::MB_ICONSTOP:
      box.setIcon(QMessageBox::Critical);
      break;
    case ui::MB_ICONQUESTION:
      box.setIcon(QMessageBox::Question);
      break;
    case ui::MB_ICONEXCLAMATION:
      box.setIcon(QMessageBox::Warning);
      break;
    case ui::MB_ICONINFORMATION:
      box.setIcon(QMessageBox::Information);
      break;
    default:
      break;
  }
  // Escape and the close box pick No; any answer other than Yes gives `IDNO`.
  if (yesNo) {
    QPushButton* yes = box.addButton(QMessageBox::Yes);
    QPushButton* no = box.addButton(QMessageBox::No);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    ArrowWhileOpen arrow;
    box.exec();
    return box.clickedButton() == yes ? ui::IDYES : ui::IDNO;
  }
  QPushButton* ok = box.addButton(QMessageBox::Ok);
  QPushButton* cancel = okCancel ? box.addButton(QMessageBox::Cancel) : nullptr;
  box.setDefaultButton(ok);
  // Escape (and the close box) answer Cancel where there is one, OK otherwise.
  box.setEscapeButton(cancel ? cancel : ok);
  ArrowWhileOpen arrow;
  box.exec();
  return (cancel && box.clickedButton() == cancel) ? ui::IDCANCEL : ui::IDOK;
}

// Each item's id rides on its action as data and is returned when that item is chosen. A dismissed
// menu returns 0, and grayed items show but cannot be chosen.
int QtHost::TrackMenu(QWidget* owner, std::span<const ui::MenuItem> items,
                      const QPoint& screenPos) {
  QMenu menu(owner);
  for (const auto& item : items) {
    if (item.separator) {
      menu.addSeparator();
      continue;
    }
    QAction* action = menu.addAction(QString::fromStdString(item.text));
    action->setData(item.id);
    action->setEnabled(!item.grayed);
  }
  ArrowWhileOpen arrow;
  QAction* chosen = menu.exec(screenPos);
  return chosen ? chosen->data().toInt() : 0;
}

std::optional<std::string> QtHost::GetOpenFileName(std::string_view filterName,
                                                   std::string_view pattern,
                                                   std::string_view initial) {
  // A pattern of "*.txt;*.log" with a filter name of "Logs" becomes "Logs (*.txt *.log)", Qt's
  // filter form. A cancelled dialog gives `nullopt`. The chosen path comes back as file-system
  // bytes.
  QString patterns = FromView(pattern);
  patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
  QString filter = FromView(filterName);
  // A name that already carries its patterns is used as it stands.
  if (!filter.endsWith(QLatin1Char(')'))) {
    filter += QStringLiteral(" (") + patterns + QLatin1Char(')');
  }
  ArrowWhileOpen arrow;
  // A file given as `initial` is shown chosen in its folder.
  const QString path =
      QFileDialog::getOpenFileName(BoxOwner(), QString(), FromLocal(initial), filter);
  if (path.isEmpty()) return std::nullopt;
  return QFile::encodeName(path).toStdString();
}

std::optional<std::string> QtHost::GetSaveFileName(std::string_view filterName,
                                                   std::string_view pattern,
                                                   std::string_view defaultExtension,
                                                   std::string_view initial) {
  QString patterns = FromView(pattern);
  patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
  QString filter = FromView(filterName);
  if (!filter.endsWith(QLatin1Char(')'))) {
    filter += QStringLiteral(" (") + patterns + QLatin1Char(')');
  }
  ArrowWhileOpen arrow;
  // Qt's own dialog, so that the default suffix applies (and asks before replacing the file
  // the name ends up with).
  QFileDialog dialog(BoxOwner(), QString(), FromLocal(initial), filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(FromView(defaultExtension));
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QString path = dialog.selectedFiles().front();
  if (path.isEmpty()) return std::nullopt;
  return QFile::encodeName(path).toStdString();
}

std::optional<std::string> QtHost::ReadSetting(std::string_view section,
                                               std::string_view name) const {
  // Until `KeepUserSettings` is called, settings live only in memory for this run. The key
  // "section/name" is a `QSettings` group path. A key that is missing gives `nullopt`.
  if (!settings_) return runSettings_.Read(section, name);
  const QVariant value = settings_->value(FromView(section) + QLatin1Char('/') + FromView(name));
  if (!value.isValid()) return std::nullopt;
  return value.toString().toStdString();
}

void QtHost::WriteSetting(std::string_view section, std::string_view name, std::string_view value) {
  if (!settings_) {
    runSettings_.Write(section, name, value);
    return;
  }
  const QString key = FromView(section) + QLatin1Char('/') + FromView(name);
  // An empty value removes the key, so a later read gives `nullopt` rather than an empty string.
  if (value.empty()) {
    settings_->remove(key);
  } else {
    settings_->setValue(key, FromView(value));
  }
  // Written now: a program that dies later keeps what the user chose.
  settings_->sync();
}

void QtHost::KeepUserSettings() {
  settings_ =
      std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                  QStringLiteral("zbk-utility"), QStringLiteral("zbk-utility"));
}

// Each wait cursor pushes one Qt override and records it in `cursors_`. `RestoreCursor` pops as
// many Qt overrides as `cursors_.Pop` reports for the token, which keeps the two stacks in step.
ui::CursorToken QtHost::SetWaitCursor() {
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  return cursors_.Push();
}

void QtHost::RestoreCursor(ui::CursorToken token) {
  for (int n = cursors_.Pop(token); n > 0; --n) QGuiApplication::restoreOverrideCursor();
}

// `QClipboard` needs no opening, so opening and closing only set the flag, and opening always
// succeeds.
bool QtHost::OpenClipboard() {
  clipboardOpen_ = true;
  return true;
}

void QtHost::CloseClipboard() {
  clipboardOpen_ = false;
}

bool QtHost::IsClipboardTextAvailable() const {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data && data->hasText();
}

std::optional<std::string> QtHost::GetClipboardText() const {
  if (!IsClipboardTextAvailable()) return std::nullopt;
  return QGuiApplication::clipboard()->text().toUtf8().toStdString();
}

bool QtHost::SetClipboardText(std::string_view text) {
  QGuiApplication::clipboard()->setText(FromView(text));
  return true;
}

// Progress is dropped when no modal dialog runs.
void QtHost::ShowProgress(std::uint32_t done, std::uint32_t total) {
  if (DialogWindow* window = TopModal()) window->ShowProgress(done, total);
}

// At the start of a run, the filter is bound to the innermost modal window; with none, the run's
// input is not filtered. At the end, the filter is removed and destroyed first. The window is
// therefore kept in a `QPointer` taken beforehand, which is null if the window went during the
// run.
void QtHost::RunStateChanged(bool running) {
  if (running) {
    DialogWindow* window = TopModal();
    if (!window) return;
    runFilter_ = std::make_unique<RunInputFilter>(window);
    qApp->installEventFilter(runFilter_.get());
    window->setCursor(Qt::BusyCursor);
    return;
  }
  if (!runFilter_) return;
  qApp->removeEventFilter(runFilter_.get());
  QPointer<DialogWindow> window = runFilter_->Window();
  const bool close = runFilter_->ClosePending();
  runFilter_.reset();
  if (!window) return;
  window->unsetCursor();
  if (!close) return;
  // Closed once the handler that ran the run has returned to the loop.
  QTimer::singleShot(0, window.data(), [this, window] { CloseWhenFree(window); });
}

// While some other modal widget is active, such as a box the handler still shows, this tries again
// every 50 ms. It closes through `close()`, so `closeEvent` runs as it does when the user closes
// the window.
void QtHost::CloseWhenFree(QPointer<DialogWindow> window) {
  if (!window) return;
  // Not under a box the handler still shows: after it.
  QWidget* modal = QApplication::activeModalWidget();
  if (modal && modal != window.data()) {
    QTimer::singleShot(50, window.data(), [this, window] { CloseWhenFree(window); });
    return;
  }
  window->close();
}

// `repaintDepth_` counts nested calls, so `Repainting()` stays true through them. Outside a run,
// user input stays queued so that clicks cannot re-enter handlers. During a run, input is taken
// now so that the filter can act on Stop.
void QtHost::Repaint() {
  ++repaintDepth_;
  // In a run the input is taken now, through the run's filter, rather than kept for later.
  QCoreApplication::processEvents(ui::RunActive() ? QEventLoop::AllEvents
                                                  : QEventLoop::ExcludeUserInputEvents);
  --repaintDepth_;
}

}  // namespace qthost
