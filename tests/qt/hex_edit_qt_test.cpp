// The Addr field's real edit on the Qt host: what typing, pasting, dropping and the French
// context menu let into it.

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "app/resource_ids.h"
#include "app/resources.h"
#include "hexedit/control/hex_edit.h"
#include "qt/dialog_window.h"
#include "qt/qt_host.h"
#include "ui/data_exchange.h"

namespace {

// The main template with nothing but the Addr field bound, as the main dialog binds it.
class AddrDialog : public ui::CDialog {
 public:
  AddrDialog() : ui::CDialog(app::IDD_HID_TEST_DIALOG) {}
  void DoDataExchange(ui::CDataExchange& dx) override {
    // Binds the CHexEdit to the Addr control, so the Qt line edit behind it follows the hex rules
    // checked below.
    ui::DDX_Control(dx, app::IDC_EDIT_ADDR, edit);
  }
  hexedit::CHexEdit edit;
};

// Each test makes a fresh Field, so no text, caret or undo history carries over from one test to
// the next.
struct Field {
  Field() {
    // The static_cast needs the current host to be the QtHost that initTestCase installs.
    auto& host = static_cast<qthost::QtHost&>(ui::CurrentHost());
    window = std::make_unique<qthost::DialogWindow>(host, dialog, *dialog.Template(), nullptr,
                                                    qthost::DialogWindow::Mode::Modeless);
    // The window is attached before OnInitDialog, so the initialisation runs with the window in
    // place.
    dialog.AttachWindow(window.get());
    dialog.OnInitDialog();
    window->show();
    window->activateWindow();
    // Key clicks and focus need the window really shown before the test sends them.
    QTest::qWaitForWindowExposed(window.get());
    // qobject_cast yields null if the control is not a QLineEdit, and the later uses do not check
    // for that.
    edit = qobject_cast<QLineEdit*>(window->Control(app::IDC_EDIT_ADDR));
    edit->setFocus();
  }
  // TearDown runs first. Members are then destroyed in reverse order, so the window goes before
  // the dialog it was built from.
  ~Field() { window->TearDown(); }
  // The text goes through the CHexEdit, while the caret is set on the Qt edit directly.
  void Set(const char* text, int caret) {
    dialog.edit.SetWindowText(text);
    edit->setCursorPosition(caret);
  }

  AddrDialog dialog;
  std::unique_ptr<qthost::DialogWindow> window;
  QLineEdit* edit = nullptr;
};

// Runs `action` on the next popup menu once it is up.
void WhenMenuUp(std::function<void(QMenu*)> action) {
  // The timer has no parent; it deletes itself once the menu shows. It must be started before
  // OpenMenu, because the line edit's context menu runs its own event loop and sendEvent only
  // returns after the menu closes.
  auto* poll = new QTimer;
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, [poll, action] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // Until a visible popup appears, the timer keeps polling every 5 ms.
    if (!menu || !menu->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    action(menu);
  });
  poll->start();
}

void OpenMenu(QLineEdit* edit) {
  const QPoint local(4, 4);
  // A synthetic mouse-type context-menu event at (4,4) inside the edit, with its global position
  // mapped from that point.
  QContextMenuEvent event(QContextMenuEvent::Mouse, local, edit->mapToGlobal(local));
  QApplication::sendEvent(edit, &event);
}

// Each entry's text, or "-" for a separator, with "(grey)" after the greyed ones.
QStringList Entries(QMenu* menu) {
  QStringList out;
  for (auto* a : menu->actions()) {
    out << (a->isSeparator() ? QString("-") : a->text() + (a->isEnabled() ? "" : " (grey)"));
  }
  return out;
}

void Drop(QLineEdit* edit, const QString& text) {
  QMimeData data;
  data.setText(text);
  // The drop point sits 3 px from the right edge, so dropped text lands at the end: "12" plus "AB"
  // gives "12AB".
  const QPoint at(edit->width() - 3, edit->height() / 2);
  // The enter event goes first so the edit takes the drag before the drop arrives.
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(edit, &enter);
  QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(edit, &dropped);
}

}  // namespace

class HexEditQtTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<qthost::QtHost> host_;

 private slots:
  // Resources and host are set once for all slots, before any Field needs ui::CurrentHost.
  void initTestCase() {
    ui::SetResources(&app::ProgramResources());
    host_ = std::make_unique<qthost::QtHost>();
    ui::SetHost(host_.get());
  }
  void cleanupTestCase() {
    // The host is unset before it is destroyed, so ui never holds a pointer to a deleted host.
    ui::SetHost(nullptr);
    host_.reset();
  }

  void typing() {
    Field f;
    f.Set("", 0);
    QTest::keyClicks(f.edit, "a");
    QCOMPARE(f.edit->text(), QString("A"));
    f.Set("", 0);
    // 'X' becomes 'x', 'f' becomes 'F', and 'g' and '-' are dropped; 0x1F is 31.
    QTest::keyClicks(f.edit, "0X1fg-");
    QCOMPARE(f.edit->text(), QString("0x1F"));
    QVERIFY(f.dialog.edit.IsHex());
    QCOMPARE(f.dialog.edit.GetValue(), 31u);
    // 'x' only right behind a leading zero.
    f.Set("5", 1);
    QTest::keyClicks(f.edit, "x");
    QCOMPARE(f.edit->text(), QString("5"));
  }

  void thePrefixStays() {
    Field f;
    struct Case {
      int caret;
      Qt::Key key;
      const char* after;
    };
    // Typing at caret 0 or 1, Delete at 0 and Backspace at 1 would each split the "0x" prefix or
    // leave the '0' alone, so the text stays. Deleting the 'x' at caret 1 or 2 leaves "01F", and
    // typing at the end appends.
    const Case cases[] = {
        {0, Qt::Key_5, "0x1F"},     {1, Qt::Key_5, "0x1F"},         {0, Qt::Key_Delete, "0x1F"},
        {1, Qt::Key_Delete, "01F"}, {1, Qt::Key_Backspace, "0x1F"}, {2, Qt::Key_Backspace, "01F"},
        {4, Qt::Key_5, "0x1F5"},
    };
    for (const auto& c : cases) {
      f.Set("0x1F", c.caret);
      QTest::keyClick(f.edit, c.key);
      QCOMPARE(f.edit->text(), QString(c.after));
    }
    // Ctrl+X of exactly the leading zero is refused.
    f.Set("0x1F", 0);
    // The selection covers exactly the '0' of the prefix.
    f.edit->setSelection(0, 1);
    QTest::keyClick(f.edit, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(f.edit->text(), QString("0x1F"));
  }

  // Every binding the running key scheme gives to an editing action of the edit, judged as that
  // action: the '0' of a prefix never goes alone, and the action still works where it may.
  void everyStandardEditKeyKeepsTheRules() {
    struct Case {
      const char* text;
      int start;  // the selection; the caret alone when start == end
      int end;
      const char* after;
    };
    struct Row {
      QKeySequence::StandardKey key;
      const char* name;
      QString clipboard;
      std::vector<Case> cases;
    };
    // Each row gives a standard key, the clipboard text it runs with, and cases of text, selection
    // and expected result.
    const Row rows[] = {
        {QKeySequence::Delete,
         "Delete",
         "",
         {{"0x1F", 0, 0, "0x1F"},
          {"0x1F", 0, 1, "0x1F"},
          {"0x1F", 1, 1, "01F"},
          {"0x1F", 0, 2, "1F"}}},
        {QKeySequence::Cut,
         "Cut",
         "",
         {{"0x1F", 0, 1, "0x1F"}, {"0x1F", 0, 0, "0x1F"}, {"0x1F", 2, 4, "0x"}}},
        {QKeySequence::Paste, "Paste", "x5", {{"0x1F", 0, 0, "0x1F"}, {"0", 1, 1, "0x5"}}},
        {QKeySequence::Paste, "Paste", "g", {{"12", 2, 2, "12"}}},
        {QKeySequence::DeleteStartOfWord,
         "DeleteStartOfWord",
         "",
         {{"0x1F", 1, 1, "0x1F"}, {"0x1F", 0, 1, "0x1F"}, {"0x1F", 4, 4, ""}}},
        {QKeySequence::DeleteEndOfWord,
         "DeleteEndOfWord",
         "",
         {{"0x1F", 0, 1, "0x1F"}, {"0x1F", 0, 0, ""}}},
        {QKeySequence::DeleteEndOfLine,
         "DeleteEndOfLine",
         "",
         {{"0x1F", 1, 1, "0"}, {"0x1F", 0, 0, ""}}},
        {QKeySequence::DeleteCompleteLine, "DeleteCompleteLine", "", {{"0x1F", 2, 2, ""}}},
        {QKeySequence::Backspace, "Backspace", "", {{"0x1F", 1, 1, "0x1F"}, {"0x1F", 2, 2, "01F"}}},
    };
    Field f;
    auto* clipboard = QGuiApplication::clipboard();
    int tried = 0;
    for (const Row& row : rows) {
      // keyBindings depends on the running platform's key scheme, so the number of runs varies and
      // every binding is tried on every case.
      for (const QKeySequence& binding : QKeySequence::keyBindings(row.key)) {
        for (const Case& c : row.cases) {
          f.Set(c.text, c.end);
          // setSelection starting at `start` with length end − start leaves the caret at `end`.
          if (c.start != c.end) f.edit->setSelection(c.start, c.end - c.start);
          clipboard->setText(row.clipboard);
          // Where the platform has a selection clipboard, it gets the same text, so a binding that
          // pastes from it sees what the row expects.
          if (clipboard->supportsSelection())
            clipboard->setText(row.clipboard, QClipboard::Selection);
          QTest::keySequence(f.edit, binding);
          const QString where = QString("%1 %2 on \"%3\" [%4, %5)")
                                    .arg(row.name, binding.toString(), c.text)
                                    .arg(c.start)
                                    .arg(c.end);
          QVERIFY2(f.edit->text() == c.after,
                   qPrintable(where + " gave \"" + f.edit->text() + "\""));
          ++tried;
        }
      }
    }
    // Fails if no binding existed at all, which would otherwise let the loops pass without testing
    // anything.
    QVERIFY(tried > 0);
    // Undo and redo only step between texts the rules let in.
    for (const QKeySequence& binding : QKeySequence::keyBindings(QKeySequence::Undo)) {
      f.Set("0x1F", 4);
      QTest::keyClicks(f.edit, "5");
      QTest::keySequence(f.edit, binding);
      QCOMPARE(f.edit->text(), QString("0x1F"));
    }
    for (const QKeySequence& binding : QKeySequence::keyBindings(QKeySequence::Redo)) {
      f.Set("0x1F", 4);
      QTest::keyClicks(f.edit, "5");
      // Undo goes through the API, so only the redo binding is under test.
      f.edit->undo();
      QTest::keySequence(f.edit, binding);
      QCOMPARE(f.edit->text(), QString("0x1F5"));
    }
    if (QGuiApplication::platformName() == "xcb") {
      // The X11 scheme's own bindings are among those tried above.
      QVERIFY(QKeySequence::keyBindings(QKeySequence::Delete)
                  .contains(QKeySequence(Qt::CTRL | Qt::Key_D)));
      QVERIFY(QKeySequence::keyBindings(QKeySequence::Cut).contains(QKeySequence(Qt::Key_F20)));
      QVERIFY(QKeySequence::keyBindings(QKeySequence::DeleteCompleteLine)
                  .contains(QKeySequence(Qt::CTRL | Qt::Key_U)));
    }
  }

  // "0x12" is kept in an empty field. Pasted again after "0x5" it is refused, since "0x50x12"
  // breaks the number, and "x5" after a lone "0" completes the prefix.
  void pastesAndDrops() {
    Field f;
    auto* clipboard = QGuiApplication::clipboard();
    f.Set("", 0);
    clipboard->setText("0x12");
    QTest::keyClick(f.edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.edit->text(), QString("0x12"));
    f.Set("0x5", 3);
    QTest::keyClick(f.edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.edit->text(), QString("0x5"));
    f.Set("0", 1);
    clipboard->setText("x5");
    QTest::keyClick(f.edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.edit->text(), QString("0x5"));
    f.Set("", 0);
    clipboard->setText("1f");
    QTest::keyClick(f.edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.edit->text(), QString("1f"));  // pasted as it stands: decimal one
    QCOMPARE(f.dialog.edit.GetValue(), 1u);
    // Shift+Insert is a paste too.
    f.Set("12", 2);
    clipboard->setText("g");
    QTest::keyClick(f.edit, Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(f.edit->text(), QString("12"));
    // A drop that would break the number stays out; one that fits goes in.
    f.Set("12", 2);
    // "120x5" would break the number, so the drop is refused.
    Drop(f.edit, "0x5");
    QCOMPARE(f.edit->text(), QString("12"));
    Drop(f.edit, "AB");
    QCOMPARE(f.edit->text(), QString("12AB"));
  }

  void menuOnAnEmptyField() {
    Field f;
    f.Set("", 0);
    QGuiApplication::clipboard()->setText("12");
    QStringList seen;
    WhenMenuUp([&seen](QMenu* menu) {
      seen = Entries(menu);
      menu->close();
    });
    OpenMenu(f.edit);
    // In the French menu on an empty field only Coller is enabled, since the clipboard holds "12",
    // which fits.
    QCOMPARE(seen, (QStringList{"&Annuler (grey)", "-", "&Couper (grey)", "Copi&er (grey)",
                                "C&oller", "&Supprimer (grey)", "-",
                                QString::fromUtf8("S\xC3\xA9lectio&nner tout (grey)"), "-",
                                "Con&vertir (grey)"}));
  }

  void menuConvertsAndIsGreyOnAPrefixAlone() {
    Field f;
    f.Set("0x", 2);
    QStringList seen;
    WhenMenuUp([&seen](QMenu* menu) {
      seen = Entries(menu);
      menu->close();
    });
    OpenMenu(f.edit);
    // A prefix with no digits leaves nothing to convert.
    QVERIFY(seen.contains("Con&vertir (grey)"));

    f.Set("255", 3);
    WhenMenuUp([](QMenu* menu) {
      for (auto* a : menu->actions()) {
        // Entries are matched by their text with the '&' mnemonic included, and Return then
        // triggers the active one: 255 becomes 0xFF.
        if (a->text() == "Con&vertir") menu->setActiveAction(a);
      }
      QTest::keyClick(menu, Qt::Key_Return);
    });
    OpenMenu(f.edit);
    QCOMPARE(f.edit->text(), QString("0xFF"));
    QVERIFY(f.dialog.edit.IsHex());
  }

  void clipboardIsNormalisedBeforeAMenuCommand() {
    Field f;
    f.Set("12", 2);
    f.edit->setSelection(0, 2);
    QGuiApplication::clipboard()->setText("0Xab");
    WhenMenuUp([](QMenu* menu) {
      for (auto* a : menu->actions()) {
        if (a->text() == "&Annuler") menu->setActiveAction(a);
      }
      // Escape closes the menu without running the highlighted Annuler.
      QTest::keyClick(menu, Qt::Key_Escape);
    });
    OpenMenu(f.edit);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("0Xab"));  // dismissed: untouched
    WhenMenuUp([](QMenu* menu) {
      for (auto* a : menu->actions()) {
        if (a->text() == "&Supprimer") menu->setActiveAction(a);
      }
      QTest::keyClick(menu, Qt::Key_Return);
    });
    OpenMenu(f.edit);
    // Choosing Supprimer rewrites the clipboard from "0Xab" to "0xAB" and empties the fully
    // selected field.
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("0xAB"));
    QCOMPARE(f.edit->text(), QString(""));
  }
};

// QTEST_MAIN creates the QApplication and runs each private slot. The moc include is needed
// because Q_OBJECT is declared in this .cpp.
QTEST_MAIN(HexEditQtTest)
#include "hex_edit_qt_test.moc"
