// The Qt host on real widgets, on the offscreen platform.

#include "qt/qt_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/resource_ids.h"
#include "app/resources.h"
#include "qt/app_icon.h"
#include "qt/control_widgets.h"
#include "qt/dialog_layout.h"
#include "qt/dialog_window.h"
#include "ui/dialog.h"

using qthost::DialogWindow;
using ui::ControlKind;
using ui::MsgKind;
using ui::Notification;

namespace {

// Builds the QString from the view's pointer and explicit length, so the view need not end in a
// null character.
QString Q(std::string_view s) {
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Strips mnemonic ampersands and keeps a doubled one as a single literal "&". For example, "Cut
// For&ward" becomes "Cut Forward" and "A && B" becomes "A & B". The \x01 character holds the
// doubled pairs aside while the single ampersands are removed.
QString NoMnemonic(QString s) {
  s.replace(QLatin1String("&&"), QLatin1String("\x01"));
  s.remove(QLatin1Char('&'));
  s.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  return s;
}

// A dialog that records every message and otherwise behaves as the base does.
class Probe : public ui::CDialog {
 public:
  explicit Probe(int templateId) : ui::CDialog(templateId) {}
  // Every message the window hands the dialog, in arrival order, as recorded by ProcessMessage.
  std::vector<ui::Message> messages;
  // Set when the Destroy message arrives: whether a window was still attached at that moment.
  bool windowAtDestroy = false;
  // Runs after the base initialisation, so it acts on a dialog whose window and controls already
  // exist.
  std::function<void(Probe&)> onInit;
  std::function<void()> onDestroy;

  // The base initialisation runs first, then the hook. The result is true whatever the base
  // returned.
  bool OnInitDialog() override {
    ui::CDialog::OnInitDialog();
    if (onInit) onInit(*this);
    return true;
  }
  // Command messages must match both `id` and `code`; Timer and SysCommand messages must match
  // `param`; any other kind is counted by kind alone. For example, Count(MsgKind::Timer, 0,
  // Notification::Clicked, 7) counts the ticks of timer 7 and ignores every other timer.
  int Count(MsgKind kind, int id = 0, Notification code = Notification::Clicked,
            unsigned param = 0) const {
    int n = 0;
    for (const auto& m : messages) {
      if (m.kind != kind) continue;
      if (kind == MsgKind::Command && (m.id != id || m.code != code)) continue;
      if ((kind == MsgKind::Timer || kind == MsgKind::SysCommand) && m.param != param) continue;
      ++n;
    }
    return n;
  }
  int Commands(int id, Notification code) const { return Count(MsgKind::Command, id, code); }

 protected:
  // Records each message before anything else happens. It returns false for every message, so the
  // probe itself handles none of them.
  bool ProcessMessage(const ui::Message& m) override {
    messages.push_back(m);
    if (m.kind == MsgKind::Destroy) {
      // Read here rather than after the call returns, to show whether the window outlives the
      // Destroy notification.
      windowAtDestroy = GetWindow() != nullptr;
      if (onDestroy) onDestroy();
    }
    return false;
  }
};

// A subclassing hook with the shape of the hex edit's: it upper-cases 'a'..'f', drops other
// letters, can refuse Ctrl+V and takes only hexadecimal text from elsewhere.
class FakeHook : public ui::ControlHook {
 public:
  // Both key-downs and character messages land here, in the order the edit delivered them.
  std::vector<ui::KeyMessage> keys;
  std::vector<std::string> insertions;
  std::vector<ui::Point> menus;
  int updates = 0;
  // Starts out refusing, so a test that wants Ctrl+V to paste must clear this first.
  bool refusePaste = true;

  // On a key-down, only Ctrl+V is swallowed, and only while refusePaste is set; every other
  // key-down gets the default decision. On a character, 'a'..'f' is replaced by its capital ('c'
  // becomes 'c' - 'a' + 'A', which is 'C'). 'g'..'z' and '-' are swallowed. Digits, capitals and
  // control characters such as backspace pass with the default decision.
  ui::KeyDecision PreTranslateKey(const ui::KeyMessage& m) override {
    keys.push_back(m);
    if (m.kind == ui::KeyMessage::KeyDown) {
      if (m.key == 'V' && m.ctrl && refusePaste) return {ui::KeyVerdict::Swallow, 0};
      return {};
    }
    if (m.ch >= U'a' && m.ch <= U'f') return {ui::KeyVerdict::Replace, m.ch - U'a' + U'A'};
    if ((m.ch >= U'g' && m.ch <= U'z') || m.ch == U'-') return {ui::KeyVerdict::Swallow, 0};
    return {};
  }
  // Only Update notifications are counted; the test compares this count with how many text changes
  // reached the edit.
  void OnReflectedNotify(Notification code) override {
    if (code == Notification::Update) ++updates;
  }
  // Records the point and returns true, which claims the menu, so no popup of the edit's own
  // should appear.
  bool OnContextMenu(ui::Point p) override {
    menus.push_back(p);
    return true;
  }
  // Every offered text is recorded before it is judged, so refused offers are visible too. The
  // text is accepted only if each character is a hexadecimal digit; empty text is therefore
  // accepted. The cast to unsigned char keeps std::isxdigit defined for bytes above 0x7F.
  bool AcceptInsertion(std::string_view text) override {
    insertions.emplace_back(text);
    for (char c : text) {
      if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
  }
  // True if any recorded key-down matches both the key code and the Ctrl state.
  bool SawKeyDown(int key, bool ctrl) const {
    for (const auto& k : keys) {
      if (k.kind == ui::KeyMessage::KeyDown && k.key == key && k.ctrl == ctrl) return true;
    }
    return false;
  }
  bool SawChar(char32_t ch) const {
    for (const auto& k : keys) {
      if (k.kind == ui::KeyMessage::Char && k.ch == ch) return true;
    }
    return false;
  }
};

// A window for a template, shown, with its dialog; it goes the way the host lets windows go.
struct Opened {
  // The window is attached before OnInitDialog runs by hand, so the initialisation finds its
  // controls. It has no parent and is modeless, so the test keeps running while it is shown.
  // `exposed` records whether the offscreen platform actually exposed it.
  explicit Opened(int templateId) : dialog(templateId) {
    window = std::make_unique<DialogWindow>(Host(), dialog, *dialog.Template(), nullptr,
                                            DialogWindow::Mode::Modeless);
    dialog.AttachWindow(window.get());
    dialog.OnInitDialog();
    window->show();
    window->activateWindow();
    exposed = QTest::qWaitForWindowExposed(window.get());
  }
  // Ends through the window's TearDown before the unique_ptr frees it.
  ~Opened() { window->TearDown(); }

  // Valid only while a QtHost is installed as the current host; initTestCase installs one for the
  // whole run.
  static qthost::QtHost& Host() { return static_cast<qthost::QtHost&>(ui::CurrentHost()); }
  template <class W>
  W* Get(int id) const {
    return qobject_cast<W*>(window->Control(id));
  }

  // Declared before `window`, so the window is destroyed first and the dialog outlives it.
  Probe dialog;
  std::unique_ptr<DialogWindow> window;
  bool exposed = false;
};

// Runs `action` once the next modal window (dialog, box or menu) is up.
void WhenModalUp(std::function<void(QWidget*)> action) {
  // The heap timer polls every 5 ms. A popup is checked before a modal widget, so a menu opened
  // over a modal dialog is the one acted on. Once a visible one is found, the timer stops, is
  // deleted later, and `action` runs exactly once, inside the event loop of whatever call opened
  // the window.
  auto* poll = new QTimer;
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, [poll, action] {
    QWidget* up = QApplication::activePopupWidget();
    if (!up) up = QApplication::activeModalWidget();
    if (!up || !up->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    action(up);
  });
  poll->start();
}

}  // namespace

class QtHostTest : public QObject {
  Q_OBJECT

 private:
  // One host shared by every test slot; the screenshot tests install their own host for a while
  // and then put this one back.
  std::unique_ptr<qthost::QtHost> host_;

 private slots:
  // Resources are set before the host is created and installed, so the host can be built with the
  // program's resources already in place.
  void initTestCase() {
    ui::SetResources(&app::ProgramResources());
    host_ = std::make_unique<qthost::QtHost>();
    ui::SetHost(host_.get());
  }
  // The host is uninstalled before it is destroyed, so no current-host pointer ever refers to a
  // dead object.
  void cleanupTestCase() {
    ui::SetHost(nullptr);
    host_.reset();
  }

  void mainTemplateBuildsEveryControl() {
    Opened o(app::IDD_HID_TEST_DIALOG);
    QVERIFY(o.exposed);
    const auto& tmpl = app::MainDialogTemplate();
    QCOMPARE(o.window->Entries().size(), tmpl.controls.size());
    QCOMPARE(o.window->windowTitle(), QString("ZBK Utility V2.5"));

    // Dialog units from the window's own font.
    const QFontMetrics fm(o.window->font());
    // Base width unit: the average advance of the 52 letters, rounded and halved. For example, an
    // advance of 312 gives 312 / 26 = 12, then (12 + 1) / 2 = 6 pixels.
    const int bx =
        (fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
    const int by = fm.height();
    // Converts dialog units to pixels with rounding: x uses base / 4 and y uses base / 8. For
    // example, px(587, 6, 4) = (3522 + 2) / 4 = 881.
    auto px = [](int du, int base, int div) { return (du * base + div / 2) / div; };
    // The controls' area keeps the template's size; the window grows by the menu bar above it.
    QCOMPARE(o.window->Client()->size(), QSize(px(587, bx, 4), px(310, by, 8)));
    QVERIFY(o.window->MenuBar() != nullptr);
    // The controls' area starts right below the menu bar, so template y = 0 sits under the bar,
    // not behind it.
    QCOMPARE(o.window->Client()->pos(), QPoint(0, o.window->MenuBar()->height()));
    QCOMPARE(o.window->size(),
             QSize(px(587, bx, 4), px(310, by, 8) + o.window->MenuBar()->height()));

    // Entries()[i] is assumed to correspond to tmpl.controls[i]; the size check above guarantees
    // that the index stays in range.
    for (std::size_t i = 0; i < tmpl.controls.size(); ++i) {
      const auto& c = tmpl.controls[i];
      QWidget* w = o.window->Entries()[i].widget;
      const QString caption = NoMnemonic(Q(c.caption));
      // Failure label: the control's id and raw caption, so a failing loop step names its control.
      const QByteArray what = QByteArray::number(c.id) + " " + Q(c.caption).toUtf8();
      switch (c.kind) {
        case ControlKind::PushButton:
        case ControlKind::DefPushButton:
          QVERIFY2(qobject_cast<QPushButton*>(w), what);
          // Multi-line button text is compared with its line breaks turned into spaces.
          QCOMPARE(NoMnemonic(static_cast<QPushButton*>(w)->text()).replace('\n', ' '), caption);
          break;
        case ControlKind::CheckBox:
        case ControlKind::AutoCheckBox:
          QVERIFY2(qobject_cast<QCheckBox*>(w), what);
          QCOMPARE(NoMnemonic(static_cast<QCheckBox*>(w)->text()), caption);
          break;
        case ControlKind::AutoRadioButton:
          QVERIFY2(qobject_cast<QRadioButton*>(w), what);
          QCOMPARE(NoMnemonic(static_cast<QRadioButton*>(w)->text()), caption);
          break;
        case ControlKind::Edit:
          QVERIFY2(qobject_cast<QLineEdit*>(w), what);
          QCOMPARE(static_cast<QLineEdit*>(w)->hasFrame(), true);
          break;
        case ControlKind::DropDownList:
          QVERIFY2(qobject_cast<QComboBox*>(w), what);
          QVERIFY(!static_cast<QComboBox*>(w)->isEditable());
          // The closed combo, not the template's height with the dropped list.
          QVERIFY2(w->height() < px(c.rect.cy, by, 8), what);
          break;
        case ControlKind::ListBox:
          QVERIFY2(qobject_cast<QListWidget*>(w), what);
          break;
        case ControlKind::Label:
          QVERIFY2(qobject_cast<QLabel*>(w), what);
          QCOMPARE(static_cast<QLabel*>(w)->text(), caption);
          break;
        case ControlKind::GroupBox:
          QVERIFY2(qobject_cast<QGroupBox*>(w), what);
          QCOMPARE(static_cast<QGroupBox*>(w)->title(), caption);
          break;
        case ControlKind::Icon:
          break;
      }
      // Placed where the dialog units say.
      QCOMPARE(w->x(), px(c.rect.x, bx, 4));
      QCOMPARE(w->y(), px(c.rect.y, by, 8));
      // Width is taken as the difference of the rounded left and right edges, so each edge rounds
      // the same way as it would on its own.
      QCOMPARE(w->width(), px(c.rect.x + c.rect.cx, bx, 4) - px(c.rect.x, bx, 4));
      QVERIFY2(o.window->rect().contains(w->geometry()), what);

      // The test-buffer button is the only control expected hidden; all the others must be visible
      // and enabled.
      const bool hidden = c.id == app::IDC_BUTTON_TEST_BUFFER;
      QCOMPARE(w->isVisible(), !hidden);
      QVERIFY(w->isEnabled());
      // Controls with id -1 cannot be looked up by id, so they are checked only through their
      // widget.
      if (c.id != -1) {
        QCOMPARE(o.window->IsControlVisible(c.id), !hidden);
        QVERIFY(o.window->IsControlEnabled(c.id));
      }
    }

    // Ids lead to their controls, and the port reads their captions.
    QCOMPARE(o.window->GetText(app::IDC_BUTTON_CUT_FORWARD), std::string("Cut For&ward"));
    QCOMPARE(o.window->GetText(app::IDC_CHECK_CONNECTED), std::string("Connected"));
    // 4242 matches no template control, so HasControl must report false rather than find
    // something.
    QVERIFY(!o.window->HasControl(4242));
    // "Exit" is the default button; the dialog has no close box.
    QCOMPARE(o.window->GetDefaultButton(), ui::IDOK);
    // Checks that the Qt side agrees with the port's idea of the default button.
    QVERIFY(o.Get<QPushButton>(ui::IDOK)->isDefault());
    QVERIFY(!(o.window->windowFlags() & Qt::WindowCloseButtonHint));
    // The radio group's first button and the edits take Tab; the rest of the group does not.
    QVERIFY(o.Get<QRadioButton>(app::IDC_RADIO_TIMER_10K)->focusPolicy() & Qt::TabFocus);
    // Only the first radio of the group takes Tab focus; the arrows reach the rest.
    QVERIFY(!(o.Get<QRadioButton>(app::IDC_RADIO_20K)->focusPolicy() & Qt::TabFocus));
    // Tab visits the tab stops in template order, the hidden one left out.
    std::vector<int> expected, visited;
    // Expected visit order: every control with the tab-stop style, in template order, except the
    // hidden test-buffer button.
    for (const auto& c : tmpl.controls) {
      if ((c.style & ui::kTabStop) && c.id != app::IDC_BUTTON_TEST_BUFFER) expected.push_back(c.id);
    }
    // Each step records the focused id and then presses Tab, so n presses visit n controls,
    // starting at the first tab stop.
    o.window->FocusFirstTabStop();
    for (std::size_t i = 0; i < expected.size(); ++i) {
      visited.push_back(o.window->GetFocus());
      QTest::keyClick(o.window->focusWidget(), Qt::Key_Tab);
    }
    // A mismatch here shows whether the hidden button was entered or the template order was
    // broken.
    QCOMPARE(visited, expected);
    // The step mode list brings its blank entry from the template.
    QCOMPARE(o.window->GetCount(app::IDC_COMBO_STEP_MODE), 1);
  }

  void aboutBoxHasIconAndCloseBox() {
    Opened o(app::IDD_ABOUTBOX);
    QVERIFY(o.window->windowFlags() & Qt::WindowCloseButtonHint);
    // The about template's first control is expected to be a label holding the icon image.
    const QLabel* icon = qobject_cast<QLabel*>(o.window->Entries().front().widget);
    QVERIFY(icon);
    QVERIFY(!icon->pixmap().isNull());
    // Both icon sizes are checked for exact dimensions and a visible contrast between centre and
    // tile.
    for (int size : {16, 32}) {
      const QImage img = qthost::AppIconPixmap(size).toImage();
      QCOMPARE(img.size(), QSize(size, size));
      // Not a blank square: the pulses are white on the tile.
      QVERIFY(img.pixelColor(size / 2, size / 2) != img.pixelColor(size / 2, size * 3 / 10));
    }
  }

  void captionsFitTheirControls() {
    // Covers every dialog in the program's resources, not only the main one.
    for (const ui::DialogTemplate* tmpl : app::ProgramResources().dialogs) {
      Opened o(tmpl->id);
      for (const auto& e : o.window->Entries()) {
        const auto& c = *e.tmpl;
        if (c.caption.empty()) continue;
        QWidget* w = e.widget;
        const QFontMetrics fm(w->font());
        // With kNoPrefix, ampersands are drawn literally, so they count toward the width and are
        // not stripped.
        const QString text = (c.style & ui::kNoPrefix) ? Q(c.caption) : NoMnemonic(Q(c.caption));
        const QByteArray what = Q(c.caption).toUtf8();
        QStyle* style = w->style();
        // The button's usable room comes from the style's contents rectangle, with the
        // auto-default feature set so that room for the default frame is taken out.
        if (auto* b = qobject_cast<QPushButton*>(w)) {
          QStyleOptionButton opt;
          opt.initFrom(b);
          opt.features = QStyleOptionButton::AutoDefaultButton;
          const QRect room = style->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
          // Each line of a multi-line caption must fit the width, and all the lines together must
          // fit the height.
          const QStringList lines = NoMnemonic(b->text()).split('\n');
          for (const auto& line : lines) QVERIFY2(fm.horizontalAdvance(line) <= room.width(), what);
          QVERIFY2(lines.size() * fm.height() <= b->height(), what);
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
          const bool radio = qobject_cast<QRadioButton*>(w) != nullptr;
          const int box = style->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth
                                                   : QStyle::PM_IndicatorWidth);
          const int gap = style->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing
                                                   : QStyle::PM_CheckBoxLabelSpacing);
          QVERIFY2(fm.horizontalAdvance(text) + box + gap <= b->width(), what);
          QVERIFY2(fm.height() <= b->height(), what);
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
          // A wrapping label is measured in a box of its own width and an effectively unbounded
          // height, and the result must fit the label.
          if (l->wordWrap()) {
            const QRect need =
                fm.boundingRect(QRect(0, 0, l->width(), 10000), Qt::TextWordWrap, text);
            QVERIFY2(need.width() <= l->width(), what);
            QVERIFY2(need.height() <= l->height(), what);
          } else {
            QVERIFY2(fm.horizontalAdvance(text) <= l->width(), what);
            QVERIFY2(fm.height() <= l->height(), what);
          }
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
          // A group box title gets two average character widths of slack for the frame around it.
          QVERIFY2(fm.horizontalAdvance(text) + 2 * fm.averageCharWidth() <= g->width(), what);
        }
      }
    }
    // The labels that the template makes two lines tall do wrap.
    Opened o(app::IDD_HID_TEST_DIALOG);
    // A label counts as wrapped when its wrapped text needs more than one line's height.
    int wrapped = 0;
    for (const auto& e : o.window->Entries()) {
      auto* l = qobject_cast<QLabel*>(e.widget);
      if (!l || !l->wordWrap()) continue;
      const QFontMetrics fm(l->font());
      const QRect need =
          fm.boundingRect(QRect(0, 0, l->width(), 10000), Qt::TextWordWrap, l->text());
      if (need.height() > fm.height()) ++wrapped;
    }
    QVERIFY(wrapped >= 2);
  }

  // A manual check box sends Clicked when pressed, but its state moves only through SetCheck.
  void manualCheckBoxOnlyTheProgramTicks() {
    Opened o(app::IDD_HID_TEST_DIALOG);
    auto* connected = o.Get<QCheckBox>(app::IDC_CHECK_CONNECTED);
    QTest::mouseClick(connected, Qt::LeftButton);
    QVERIFY(!connected->isChecked());
    QCOMPARE(o.window->GetCheck(app::IDC_CHECK_CONNECTED), 0);
    // The first click was reported even though the box stayed unticked.
    QCOMPARE(o.dialog.Commands(app::IDC_CHECK_CONNECTED, Notification::Clicked), 1);
    o.window->SetCheck(app::IDC_CHECK_CONNECTED, 1);
    QTest::mouseClick(connected, Qt::LeftButton);
    QCOMPARE(o.window->GetCheck(app::IDC_CHECK_CONNECTED), 1);
    QCOMPARE(o.dialog.Commands(app::IDC_CHECK_CONNECTED, Notification::Clicked), 2);
    // The program's own tick is no click.
    o.window->SetCheck(app::IDC_CHECK_CONNECTED, 0);
    // SetCheck from the program adds no Clicked notification; the count stays at the two mouse
    // clicks.
    QCOMPARE(o.dialog.Commands(app::IDC_CHECK_CONNECTED, Notification::Clicked), 2);
    // Right-aligned as the system draws WS_EX_RIGHT: the text ends at the box, which is at the
    // right edge.
    auto* sided = static_cast<qthost::CheckControl*>(connected);
    // The connected box draws its text to the left of its indicator.
    QVERIFY(sided->TextLeft());
    const qthost::CheckGeometry g =
        qthost::LayoutCheck(connected->style(), connected->rect(), false, true);
    // The indicator reaches to within 2 pixels of the right edge, and the text ends before the
    // indicator starts.
    QVERIFY(g.indicator.right() >= connected->width() - 2);
    QVERIFY(g.text.right() <= g.indicator.left());

    // An automatic one toggles, with its text on the left and the box at the right edge.
    auto* braxo = o.Get<QCheckBox>(app::IDC_CHECK_BRAXO_MODE);
    // Clicked at x = 3, on the text side, to show that the text area toggles the box too.
    QTest::mouseClick(braxo, Qt::LeftButton, {}, QPoint(3, braxo->height() / 2));
    QCOMPARE(o.window->GetCheck(app::IDC_CHECK_BRAXO_MODE), 1);
    QTest::mouseClick(braxo, Qt::LeftButton);
    QCOMPARE(o.window->GetCheck(app::IDC_CHECK_BRAXO_MODE), 0);
    // Two clicks give two notifications, one for each toggle.
    QCOMPARE(o.dialog.Commands(app::IDC_CHECK_BRAXO_MODE, Notification::Clicked), 2);
  }

  void autoRadioGroupsAreExclusive() {
    Opened o(app::IDD_HID_TEST_DIALOG);
    const int ids[] = {app::IDC_RADIO_TIMER_10K, app::IDC_RADIO_20K, app::IDC_RADIO_50K};
    // Reads the three radios as a digit string; for example "010" means only the 20K button is
    // checked.
    auto checks = [&] {
      QString s;
      for (int id : ids) s += QString::number(o.window->GetCheck(id));
      return s;
    };
    // A check box outside the group is ticked first, to prove later that choosing in the group
    // leaves it alone.
    o.window->SetCheck(app::IDC_CHECK_ACTIVE_HIGH, 1);
    QTest::mouseClick(o.Get<QRadioButton>(app::IDC_RADIO_20K), Qt::LeftButton);
    QCOMPARE(checks(), QString("010"));
    QTest::mouseClick(o.Get<QRadioButton>(app::IDC_RADIO_50K), Qt::LeftButton);
    QCOMPARE(checks(), QString("001"));
    // Clicking the checked one keeps it checked, and the group leaves other controls alone.
    QTest::mouseClick(o.Get<QRadioButton>(app::IDC_RADIO_50K), Qt::LeftButton);
    QCOMPARE(checks(), QString("001"));
    QCOMPARE(o.window->GetCheck(app::IDC_CHECK_ACTIVE_HIGH), 1);
    // Both clicks on 50K were notified, including the click on the button that was already
    // checked.
    QCOMPARE(o.dialog.Commands(app::IDC_RADIO_50K, Notification::Clicked), 2);
    // Arrows move through the group and choose.
    o.Get<QRadioButton>(app::IDC_RADIO_50K)->setFocus();
    // Right from the last button of the group wraps to the first, which is both checked and
    // notified.
    QTest::keyClick(o.Get<QRadioButton>(app::IDC_RADIO_50K), Qt::Key_Right);
    QCOMPARE(checks(), QString("100"));
    QCOMPARE(o.dialog.Commands(app::IDC_RADIO_TIMER_10K, Notification::Clicked), 1);
    // The program sets each button on its own; none checked is possible.
    for (int id : ids) o.window->SetCheck(id, 0);
    // The group gives no exclusivity guarantee toward the program: clearing each button by hand
    // leaves none checked.
    QCOMPARE(checks(), QString("000"));
  }

  void enterPressesTheDefaultButton() {
    Opened o(app::IDD_HID_TEST_DIALOG);
    auto* steps = o.Get<QLineEdit>(app::IDC_EDIT_STEPS);
    steps->setFocus();
    // Return in an edit presses the default button, which at first is Exit (IDOK).
    QTest::keyClick(steps, Qt::Key_Return);
    QCOMPARE(o.dialog.Commands(ui::IDOK, Notification::Clicked), 1);

    // Moving the default changes both the port's answer and Qt's isDefault flags, in both
    // directions.
    o.window->SetDefaultButton(app::IDC_BUTTON_READ_PIC);
    QCOMPARE(o.window->GetDefaultButton(), app::IDC_BUTTON_READ_PIC);
    QVERIFY(o.Get<QPushButton>(app::IDC_BUTTON_READ_PIC)->isDefault());
    QVERIFY(!o.Get<QPushButton>(ui::IDOK)->isDefault());
    // Keypad Enter is treated like Return.
    QTest::keyClick(steps, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(o.dialog.Commands(app::IDC_BUTTON_READ_PIC, Notification::Clicked), 1);
    QCOMPARE(o.dialog.Commands(ui::IDOK, Notification::Clicked), 1);

    // A disabled default button is not pressed.
    o.window->EnableControl(app::IDC_BUTTON_READ_PIC, false);
    // With the default button disabled, Enter presses nothing at all and does not fall back to
    // IDOK.
    QTest::keyClick(steps, Qt::Key_Return);
    QCOMPARE(o.dialog.Commands(app::IDC_BUTTON_READ_PIC, Notification::Clicked), 1);

    // A focused push button is the one Enter presses.
    auto* status = o.Get<QPushButton>(app::IDC_BUTTON_STATUS);
    status->setFocus();
    // Focus on a push button overrides the default: Enter presses the focused button.
    QTest::keyClick(status, Qt::Key_Return);
    QCOMPARE(o.dialog.Commands(app::IDC_BUTTON_STATUS, Notification::Clicked), 1);
  }

  void escapeAndCloseCancel() {
    Opened o(app::IDD_HID_TEST_DIALOG);
    auto* motors = o.Get<QLineEdit>(app::IDC_EDIT_MOTORS);
    motors->setFocus();
    // Escape from an edit produces an IDCANCEL click.
    QTest::keyClick(motors, Qt::Key_Escape);
    QCOMPARE(o.dialog.Commands(ui::IDCANCEL, Notification::Clicked), 1);
    // A modeless window is only hidden by its end.
    QVERIFY(!o.window->isVisible());
    // Hiding is all the end does here; the dialog keeps its window, so it can be shown again.
    QVERIFY(o.dialog.HasWindow());
    o.window->show();
    // Closing the window also goes through IDCANCEL, so the count rises to 2.
    o.window->close();
    QCOMPARE(o.dialog.Commands(ui::IDCANCEL, Notification::Clicked), 2);
  }

  void editAndListNotifications() {
    Opened o(app::IDD_HID_TEST_DIALOG);
    auto* motors = o.Get<QLineEdit>(app::IDC_EDIT_MOTORS);
    motors->setFocus();
    QTRY_COMPARE(o.dialog.Commands(app::IDC_EDIT_MOTORS, Notification::SetFocus), 1);
    // The two digits give two updates and two changes; the dropped x gives neither.
    QTest::keyClicks(motors, "12x");  // digits only: the x is dropped
    QCOMPARE(motors->text(), QString("12"));
    QCOMPARE(o.dialog.Commands(app::IDC_EDIT_MOTORS, Notification::Update), 2);
    QCOMPARE(o.dialog.Commands(app::IDC_EDIT_MOTORS, Notification::Change), 2);
    // Setting the text from the program still produces a Change notification, which makes the
    // third.
    o.window->SetText(app::IDC_EDIT_MOTORS, "255");
    QCOMPARE(o.window->GetText(app::IDC_EDIT_MOTORS), std::string("255"));
    QCOMPARE(o.dialog.Commands(app::IDC_EDIT_MOTORS, Notification::Change), 3);
    // An end of -1 means to the end of the text; "255" has length 3, so the reported end is 3.
    o.window->SetSel(app::IDC_EDIT_MOTORS, 1, -1);
    int s = -1, e = -1;
    o.window->GetSel(app::IDC_EDIT_MOTORS, s, e);
    QCOMPARE(s, 1);
    QCOMPARE(e, 3);

    // Sorted combo: AddString keeps the entries in order; the program's selection is silent.
    const int pins = app::IDC_COMBO_STEP1;
    // Added out of order, they come back sorted: Pin3(D1), Pin5(D3), Pin9(D7).
    for (const char* pin : {"Pin9(D7)", "Pin3(D1)", "Pin5(D3)"}) o.window->AddString(pins, pin);
    QCOMPARE(o.window->GetItemText(pins, 0), std::string("Pin3(D1)"));
    QCOMPARE(o.window->GetItemText(pins, 2), std::string("Pin9(D7)"));
    QCOMPARE(o.window->SetCurSel(pins, 1), 1);
    QCOMPARE(o.window->GetText(pins), std::string("Pin5(D3)"));
    // Index 7 is past the three entries: the call returns CB_ERR and leaves no selection.
    QCOMPARE(o.window->SetCurSel(pins, 7), ui::CB_ERR);
    QCOMPARE(o.window->GetCurSel(pins), -1);
    // Selections made by the program are silent; only the keyboard Down below produces a
    // SelChange.
    QCOMPARE(o.dialog.Commands(pins, Notification::SelChange), 0);
    auto* combo = o.Get<QComboBox>(pins);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(o.dialog.Commands(pins, Notification::SelChange), 1);
    // The presets list is not sorted.
    o.window->AddString(app::IDC_COMBO_PRESET, "QD5500");
    // The preset combo keeps insertion order, so LORVEN stays second even though it sorts first.
    o.window->AddString(app::IDC_COMBO_PRESET, "LORVEN");
    QCOMPARE(o.window->GetItemText(app::IDC_COMBO_PRESET, 1), std::string("LORVEN"));

    // The sorted log: InsertString at -1 keeps arrival order, AddString sorts.
    const int log = app::IDC_LIST_LOG;
    // Inserting at -1 appends and returns the new index, even in a sorted list.
    QCOMPARE(o.window->InsertString(log, -1, "b second"), 0);
    QCOMPARE(o.window->InsertString(log, -1, "a third"), 1);
    // AddString sorts: "a first" goes to index 0 and pushes "a third" to index 2.
    QCOMPARE(o.window->AddString(log, "a first"), 0);
    QCOMPARE(o.window->GetItemText(log, 2), std::string("a third"));
    // Index 9 is beyond the three entries, so the insertion fails with LB_ERR.
    QCOMPARE(o.window->InsertString(log, 9, "nowhere"), ui::LB_ERR);
    QCOMPARE(o.window->SetCurSel(log, 2), 2);
    // SetCurSel(-1) clears the selection and itself returns LB_ERR.
    QCOMPARE(o.window->SetCurSel(log, -1), ui::LB_ERR);
    QCOMPARE(o.window->GetCurSel(log), ui::LB_ERR);
    QCOMPARE(o.dialog.Commands(log, Notification::SelChange), 0);
    auto* list = o.Get<QListWidget>(log);
    // A user click on the second row is the only thing that notifies SelChange.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(1)).center());
    QCOMPARE(o.window->GetCurSel(log), 1);
    QCOMPARE(o.dialog.Commands(log, Notification::SelChange), 1);
    // DeleteString returns the count that remains: 3 - 1 = 2.
    QCOMPARE(o.window->DeleteString(log, 0), 2);
  }

  void subclassedEditGoesThroughItsHook() {
    Opened o(app::IDD_HID_TEST_DIALOG);
    FakeHook hook;
    o.window->SubclassControl(app::IDC_EDIT_ADDR, &hook);
    auto* addr = o.Get<QLineEdit>(app::IDC_EDIT_ADDR);
    addr->setFocus();

    // Typed characters: replaced, swallowed or passed as the hook says.
    QTest::keyClicks(addr, "1ag-");
    // '1' passes, 'a' becomes 'A', 'g' and '-' are swallowed, which leaves "1A".
    QCOMPARE(addr->text(), QString("1A"));
    QVERIFY(hook.SawChar(U'g'));
    // Text changes reach the hook, not the dialog.
    QCOMPARE(hook.updates, 2);
    // The two accepted characters updated the hook twice, while the dialog got no Update at all.
    QCOMPARE(o.dialog.Commands(app::IDC_EDIT_ADDR, Notification::Update), 0);
    // A program SetText also reaches the hook as an update.
    o.window->SetText(app::IDC_EDIT_ADDR, "0x0000");
    QCOMPARE(hook.updates, 3);

    // Keys reach the hook as key-downs; a swallowed Ctrl+V pastes nothing.
    QGuiApplication::clipboard()->setText("12");
    // Position 6 is the end of "0x0000", so a paste appends there.
    addr->setCursorPosition(6);
    // The hook saw the Ctrl+V key-down and swallowed it, so the text is unchanged.
    QTest::keyClick(addr, Qt::Key_V, Qt::ControlModifier);
    QVERIFY(hook.SawKeyDown('V', true));
    QCOMPARE(addr->text(), QString("0x0000"));
    hook.refusePaste = false;
    QTest::keyClick(addr, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(addr->text(), QString("0x000012"));
    QTest::keyClick(addr, Qt::Key_Backspace);
    // Backspace reaches the hook as character 8, not as a key-down.
    QVERIFY(hook.SawChar(8));
    QTest::keyClick(addr, Qt::Key_Delete);
    // Delete arrives as a key-down with the port's VK_DELETE code.
    QVERIFY(hook.SawKeyDown(ui::VK_DELETE, false));
    QTest::keyClick(addr, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(hook.SawKeyDown('Z', true));

    // Qt's other paste key brings the clipboard through AcceptInsertion.
    o.window->SetText(app::IDC_EDIT_ADDR, "5");
    addr->setCursorPosition(1);
    QGuiApplication::clipboard()->setText("zz");
    // Shift+Insert reaches the hook first as the key-down 0x2D. Its clipboard text then goes
    // through AcceptInsertion, which refuses "zz".
    QTest::keyClick(addr, Qt::Key_Insert, Qt::ShiftModifier);
    QVERIFY(hook.SawKeyDown(0x2D, false));
    QCOMPARE(hook.insertions.back(), std::string("zz"));
    QCOMPARE(addr->text(), QString("5"));

    // A drop is judged where it lands, and refused text stays out.
    auto drop = [addr](const QString& text) {
      // Enter, then drop, both near the right edge, so accepted text lands at the end of the
      // current text.
      QMimeData data;
      data.setText(text);
      const QPoint at(addr->width() - 3, addr->height() / 2);
      QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(addr, &enter);
      QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(addr, &dropped);
    };
    // "q1" is offered and refused because of the 'q'. "BE" is all hex digits, so it is accepted
    // and appended to give "5BE".
    drop("q1");
    QCOMPARE(hook.insertions.back(), std::string("q1"));
    QCOMPARE(addr->text(), QString("5"));
    drop("BE");
    QCOMPARE(hook.insertions.back(), std::string("BE"));
    QCOMPARE(addr->text(), QString("5BE"));

    // Input method text: one character is typing, more is an insertion.
    QInputMethodEvent typed;
    // A single committed character is treated as typing, so the hook turns 'c' into 'C'.
    typed.setCommitString("c");
    QApplication::sendEvent(addr, &typed);
    QCOMPARE(addr->text(), QString("5BEC"));
    QInputMethodEvent word;
    // A longer commit is offered as an insertion; 'x', 'y' and 'z' are not hex digits, so it is
    // refused.
    word.setCommitString("xyz");
    QApplication::sendEvent(addr, &word);
    QCOMPARE(hook.insertions.back(), std::string("xyz"));
    QCOMPARE(addr->text(), QString("5BEC"));

    // The context menu is the hook's, at the screen point.
    const QPoint local(4, 4);
    // The hook must receive the global point, not the widget-local one.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, local, addr->mapToGlobal(local));
    QApplication::sendEvent(addr, &menu);
    QCOMPARE(hook.menus.size(), std::size_t(1));
    QCOMPARE(hook.menus[0].x, addr->mapToGlobal(local).x());
    QCOMPARE(hook.menus[0].y, addr->mapToGlobal(local).y());
    // Because the hook claimed the menu, no popup of the edit's own is open.
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
  }

  void timersDeliverTicks() {
    Opened o(app::IDD_CONNECT_PROMPT);
    // Timer 7 with a 5 interval; ticks are counted by param 7, and QTRY waits until at least two
    // have arrived.
    o.window->SetTimer(7, 5);
    QTRY_VERIFY(o.dialog.Count(MsgKind::Timer, 0, Notification::Clicked, 7) >= 2);
    o.window->KillTimer(7);
    const int ticks = o.dialog.Count(MsgKind::Timer, 0, Notification::Clicked, 7);
    // After the kill, a 50 wait must add no ticks.
    QTest::qWait(50);
    QCOMPARE(o.dialog.Count(MsgKind::Timer, 0, Notification::Clicked, 7), ticks);
    // Set again after a kill: it runs again.
    o.window->SetTimer(7, 5);
    // The same id set again after its kill ticks again.
    QTRY_VERIFY(o.dialog.Count(MsgKind::Timer, 0, Notification::Clicked, 7) > ticks);
    o.window->KillTimer(7);

    // RepaintNow paints what is pending but holds ticks back: a long command is not re-entered.
    o.window->SetTimer(3, 0);
    // A zero interval still ticks, which keeps the event queue busy with timer events.
    QTRY_VERIFY(o.dialog.Count(MsgKind::Timer, 0, Notification::Clicked, 3) > 0);
    const int before = o.dialog.Count(MsgKind::Timer, 0, Notification::Clicked, 3);
    const int paints = o.dialog.Count(MsgKind::Paint);
    // update() leaves a paint pending; RepaintNow must deliver it while holding this timer's ticks
    // back.
    o.window->update();
    o.window->RepaintNow();
    QVERIFY(o.dialog.Count(MsgKind::Paint) > paints);
    QCOMPARE(o.dialog.Count(MsgKind::Timer, 0, Notification::Clicked, 3), before);
    // The held-back ticks resume once normal event processing returns.
    QTRY_VERIFY(o.dialog.Count(MsgKind::Timer, 0, Notification::Clicked, 3) > before);
    o.window->KillTimer(3);
  }

  void systemMenuItems() {
    Opened o(app::IDD_HID_TEST_DIALOG);
    o.window->AppendSystemMenuSeparator();
    o.window->AppendSystemMenuItem(app::IDM_ABOUTBOX, "&About ZBK Utility...");
    // F1 asks for the first item.
    QTest::keyClick(o.Get<QLineEdit>(app::IDC_EDIT_STEPS), Qt::Key_F1);
    // F1 sends the first item's command as a SysCommand carrying its id.
    QCOMPARE(o.dialog.Count(MsgKind::SysCommand, 0, Notification::Clicked, app::IDM_ABOUTBOX), 1);

    // A right click on the background offers the items; the separator the program put first
    // is not shown.
    QStringList shown;
    // Records the menu, then Down and Return choose its first enabled item.
    WhenModalUp([&shown](QWidget* up) {
      auto* menu = qobject_cast<QMenu*>(up);
      if (!menu) return;
      for (QAction* a : menu->actions()) shown << (a->isSeparator() ? "-" : a->text());
      QTest::keyClick(menu, Qt::Key_Down);
      QTest::keyClick(menu, Qt::Key_Return);
    });
    // A point near the bottom-right corner that must hit the bare client area, not a control.
    const QPoint background(o.window->width() - 4, o.window->height() - 4);
    QVERIFY(o.window->childAt(background) == o.window->Client());
    QContextMenuEvent onBackground(QContextMenuEvent::Mouse, background,
                                   o.window->mapToGlobal(background));
    QApplication::sendEvent(o.window.get(), &onBackground);
    // The leading separator the program appended is dropped, so only the one item shows.
    QCOMPARE(shown, QStringList{"&About ZBK Utility..."});
    QCOMPARE(o.dialog.Count(MsgKind::SysCommand, 0, Notification::Clicked, app::IDM_ABOUTBOX), 2);

    // On a control there is no such menu.
    auto* status = o.Get<QPushButton>(app::IDC_BUTTON_STATUS);
    QContextMenuEvent onButton(QContextMenuEvent::Mouse, QPoint(3, 3),
                               status->mapToGlobal(QPoint(3, 3)));
    // A right click on a button opens no popup and sends no SysCommand.
    QApplication::sendEvent(status, &onButton);
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    QCOMPARE(o.dialog.Count(MsgKind::SysCommand, 0, Notification::Clicked, app::IDM_ABOUTBOX), 2);
  }

  void popupMenuReturnsTheChoice() {
    Opened o(app::IDD_HID_TEST_DIALOG);
    // The true argument greys Annuler, so the separator and the greyed item leave Couper as the
    // only choosable item.
    const std::vector<ui::MenuItem> items = {ui::CommandItem(199, "&Annuler", true),
                                             ui::SeparatorItem(), ui::CommandItem(768, "&Couper")};
    bool greyed = false;
    WhenModalUp([&greyed](QWidget* up) {
      auto* menu = qobject_cast<QMenu*>(up);
      if (!menu) return;
      // Checked while the menu is open: the first action is disabled and the second is a
      // separator.
      greyed = !menu->actions()[0]->isEnabled() && menu->actions()[1]->isSeparator();
      // Down lands on Couper, skipping the greyed item and the separator, so Return yields 768.
      QTest::keyClick(menu, Qt::Key_Down);
      QTest::keyClick(menu, Qt::Key_Return);
    });
    QCOMPARE(o.window->TrackPopupMenu(items, {50, 50}), 768);
    QVERIFY(greyed);
    // Escape dismisses the menu and TrackPopupMenu returns 0.
    WhenModalUp([](QWidget* up) { QTest::keyClick(up, Qt::Key_Escape); });
    QCOMPARE(o.window->TrackPopupMenu(items, {50, 50}), 0);
  }

  void messageBoxes() {
    struct Case {
      unsigned type;
      Qt::Key key;
      int answer;
      QMessageBox::Icon icon;
    };
    // Each case pairs a box type and a key with the answer and icon expected. Escape on an OK-only
    // box still yields IDOK.
    const Case cases[] = {
        {ui::MB_OK | ui::MB_ICONEXCLAMATION, Qt::Key_Escape, ui::IDOK, QMessageBox::Warning},
        {ui::MB_OKCANCEL | ui::MB_ICONEXCLAMATION, Qt::Key_Escape, ui::IDCANCEL,
         QMessageBox::Warning},
        {ui::MB_OKCANCEL | ui::MB_ICONINFORMATION, Qt::Key_Return, ui::IDOK,
         QMessageBox::Information},
        {ui::MB_OK | ui::MB_ICONSTOP, Qt::Key_Return, ui::IDOK, QMessageBox::Critical},
        // Identify PIC's offer: Yes by default, Escape says No.
        {ui::MB_YESNO | ui::MB_ICONQUESTION, Qt::Key_Return, ui::IDYES, QMessageBox::Question},
        {ui::MB_YESNO | ui::MB_ICONQUESTION, Qt::Key_Escape, ui::IDNO, QMessageBox::Question},
    };
    for (const auto& c : cases) {
      QString title, text;
      QMessageBox::Icon icon = QMessageBox::NoIcon;
      int buttons = 0;
      // The key is captured by value, while the other variables are captured by reference for the
      // checks that follow.
      WhenModalUp([&, key = c.key](QWidget* up) {
        auto* box = qobject_cast<QMessageBox*>(up);
        if (!box) return;
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = int(box->buttons().size());
        QTest::keyClick(box, key);
      });
      // The "\r\n" line ends reach the box as plain "\n".
      QCOMPARE(ui::AfxMessageBox("Programmation failure.\r\n\r\nVerify.", c.type), c.answer);
      QCOMPARE(title, Q(app::ProgramResources().appName));
      QCOMPARE(text, QString("Programmation failure.\n\nVerify."));
      QCOMPARE(icon, c.icon);
      // An OK-only box has one button; every other type here has two.
      QCOMPARE(buttons, (c.type & ui::MB_TYPEMASK) == ui::MB_OK ? 1 : 2);
    }
    // A window's own box carries the caption it is given.
    Opened o(app::IDD_HID_TEST_DIALOG);
    QString title;
    WhenModalUp([&title](QWidget* up) {
      title = up->windowTitle();
      QTest::keyClick(up, Qt::Key_Return);
    });
    // A window's own MessageBox uses the caption given to it, not the application name.
    QCOMPARE(o.window->MessageBox("Put the QD5500 jump into normal position", "QD5500 jump",
                                  ui::MB_OK | ui::MB_ICONEXCLAMATION),
             ui::IDOK);
    QCOMPARE(title, QString("QD5500 jump"));
  }

  void modalRunOwnsItsModelessWindows() {
    Probe main(app::IDD_HID_TEST_DIALOG);
    Probe prompt(app::IDD_CONNECT_PROMPT);
    int firstFocus = -1;
    bool promptHidden = false, promptKept = false, promptWentFirst = false;
    // Runs when main's Destroy arrives and records whether the prompt's window was already gone
    // then.
    main.onDestroy = [&] { promptWentFirst = !prompt.HasWindow(); };
    ui::Rect moved;
    main.onInit = [&](Probe& self) {
      // The main window is still hidden while initialisation runs.
      QVERIFY(!self.GetWindow()->IsWindowVisible());  // not shown before initialisation ends
      // The second Create returns true and still leaves one prompt window.
      QVERIFY(prompt.Create(app::IDD_CONNECT_PROMPT, &self));
      QVERIFY(prompt.Create(app::IDD_CONNECT_PROMPT, &self));  // still the one window
    };
    // A zero delay runs once DoModal's loop is turning, with the dialog fully up.
    QTimer::singleShot(0, [&] {
      auto* w = static_cast<DialogWindow*>(main.GetWindow());
      firstFocus = w->GetFocus();
      ui::WindowPort* p = prompt.GetWindow();
      promptHidden = !p->IsWindowVisible();
      p->ShowWindow(true);
      const ui::Rect r = p->GetWindowRect();
      p->MoveWindow({r.left + 10, r.top + 20, r.right + 10, r.bottom + 20}, true);
      moved = p->GetWindowRect();
      // The deltas of the move: left and top must be 10 and 20, and `right` holds the width
      // change, which must be 0.
      moved = {moved.left - r.left, moved.top - r.top, moved.Width() - r.Width(), 0};
      prompt.EndDialog(ui::IDOK);  // only hides it
      // Ending a modeless dialog only hides its window; the dialog keeps it.
      promptKept = prompt.HasWindow() && !p->IsWindowVisible();
      main.EndDialog(ui::IDOK);
    });
    QCOMPARE(main.DoModal(), ui::IDOK);
    QCOMPARE(firstFocus, app::IDC_BUTTON_CONNECT);  // the first tab stop
    QVERIFY(promptHidden);
    QVERIFY(promptKept);
    QCOMPARE(moved.left, 10);
    QCOMPARE(moved.top, 20);
    QCOMPARE(moved.right, 0);
    // Both windows went, the prompt first, each dialog told while its window still existed.
    QVERIFY(!main.HasWindow());
    QVERIFY(!prompt.HasWindow());
    // Both dialogs still had their windows when Destroy reached them, and main's last message is
    // Destroy.
    QVERIFY(main.windowAtDestroy);
    QVERIFY(prompt.windowAtDestroy);
    QVERIFY(promptWentFirst);
    QCOMPARE(main.messages.back().kind, MsgKind::Destroy);

    // Ending during initialisation returns at once.
    Probe quick(app::IDD_ABOUTBOX);
    // EndDialog inside OnInitDialog makes DoModal return at once, with exactly one Destroy.
    quick.onInit = [](Probe& self) { self.EndDialog(ui::IDOK); };
    QCOMPARE(quick.DoModal(), ui::IDOK);
    QCOMPARE(quick.Count(MsgKind::Destroy), 1);
    // Escape ends a modal dialog with IDCANCEL.
    Probe about(app::IDD_ABOUTBOX);
    // Escape ends the modal about box with IDCANCEL.
    WhenModalUp([](QWidget* up) { QTest::keyClick(up, Qt::Key_Escape); });
    QCOMPARE(about.DoModal(), ui::IDCANCEL);
  }

  void openFileDialog() {
    QTemporaryDir dir;
    const QString file = dir.filePath("blink.hex");
    {
      QFile f(file);
      QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QStringList filters;
    WhenModalUp([&](QWidget* up) {
      auto* dialog = qobject_cast<QFileDialog*>(up);
      if (!dialog) return;
      filters = dialog->nameFilters();
      dialog->selectFile(file);
      static_cast<QDialog*>(dialog)->accept();
    });
    // The accepted file comes back as a UTF-8 path. The filter shows as "title (pattern)".
    QCOMPARE(host_->GetOpenFileName("Fichier hex", "*.hex", "").value_or(""), file.toStdString());
    QCOMPARE(filters, QStringList{"Fichier hex (*.hex)"});
    WhenModalUp([](QWidget* up) {
      if (auto* dialog = qobject_cast<QFileDialog*>(up)) dialog->reject();
    });
    // A rejected dialog yields an empty optional, not an empty string.
    QVERIFY(!host_->GetOpenFileName("Fichier hex", "*.hex", "").has_value());
  }

  void clipboardAndWaitCursor() {
    // Text is set, then read back through the open/available/read sequence.
    QVERIFY(host_->SetClipboardText("0xAB"));
    QVERIFY(host_->OpenClipboard());
    QVERIFY(host_->IsClipboardTextAvailable());
    QCOMPARE(host_->GetClipboardText().value_or(""), std::string("0xAB"));
    host_->CloseClipboard();
    // Once the Qt clipboard is cleared, the host reports no text at all.
    QGuiApplication::clipboard()->clear();
    QVERIFY(!host_->GetClipboardText().has_value());

    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    // Two nested wait cursors; restoring with the outer token clears both, leaving no override.
    const ui::CursorToken outer = host_->SetWaitCursor();
    host_->SetWaitCursor();
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // The outer token takes the inner one with it.
    host_->RestoreCursor(outer);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  }

  // A screenshot that cannot be written says so, with the file and the reason.
  void screenshotThatCannotBeWrittenSaysWhy() {
    QTemporaryDir dir;
    // The "missing" folder is never created, so writing the screenshot must fail.
    const std::string path = dir.filePath("missing/main.png").toStdString();
    // A host of its own with the screenshot path set is swapped in, and the shared host is put
    // back afterwards.
    qthost::QtHost host;
    ui::SetHost(&host);
    host.SetScreenshotPath(path);
    Probe main(app::IDD_HID_TEST_DIALOG);
    // Nothing drives this dialog, yet DoModal returns, with IDCANCEL.
    QCOMPARE(main.DoModal(), ui::IDCANCEL);
    ui::SetHost(host_.get());
    QVERIFY(!host.ScreenshotWritten());
    // The failure names the path and the system's reason text.
    QCOMPARE(host.ScreenshotFailure(),
             "cannot write the screenshot " + path + ": No such file or directory");
  }

  // Last: the host writes one screenshot, of the first modal dialog it runs.
  void screenshotOfTheFirstModalDialog() {
    QTemporaryDir dir;
    const QString path = dir.filePath("main.png");
    qthost::QtHost host;
    ui::SetHost(&host);
    host.SetScreenshotPath(path.toStdString());
    Probe main(app::IDD_HID_TEST_DIALOG);
    int boxAnswer = 0;
    // A box on the way does not hold the run up.
    main.onInit = [&boxAnswer](Probe&) {
      // The box shown during initialisation is answered IDCANCEL without holding the run up.
      boxAnswer = ui::AfxMessageBox("Erase?", ui::MB_OKCANCEL | ui::MB_ICONEXCLAMATION);
    };
    QCOMPARE(main.DoModal(), ui::IDCANCEL);
    ui::SetHost(host_.get());
    QCOMPARE(boxAnswer, ui::IDCANCEL);
    QVERIFY(host.ScreenshotWritten());
    QImage shot(path);
    QVERIFY(!shot.isNull());
    // A freshly opened main window gives the expected size, scaled by its device pixel ratio.
    Opened sized(app::IDD_HID_TEST_DIALOG);
    QCOMPARE(shot.size(), sized.window->size() * sized.window->devicePixelRatio());
    // Not blank: the log's white field and the dialog's face both show.
    const QPoint inLog = sized.Get<QListWidget>(app::IDC_LIST_LOG)->geometry().center();
    // Compares a pixel at the log's centre with a pixel near the bottom-left corner, to show the
    // image is not uniform.
    QVERIFY(shot.pixelColor(inLog) != shot.pixelColor(2, shot.height() - 2));
  }
};

int main(int argc, char** argv) {
  // Defaults to the offscreen platform unless QT_QPA_PLATFORM is already set, so the tests run
  // without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QtHostTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "qt_host_test.moc"
