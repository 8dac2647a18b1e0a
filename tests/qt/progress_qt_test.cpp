// Program PIC in the real Qt window on the simulated board: what the window itself shows while
// the records go out, and after. With ZBK_PROGRESS_SCREENSHOT set, the mid-run grab is saved there.
// Also the log as the real list shows it.

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/chid_test_dlg.h"
#include "app/resource_ids.h"
#include "clock/clock.h"
#include "kit/hex_text.h"
#include "program/session.h"
#include "qt/dialog_window.h"
#include "qt/qt_host.h"
#include "sim/sim_hid_platform.h"
#include "ui/long_run.h"

namespace {

constexpr int kRecords = 12;
constexpr int kGrabAt = 5;  // records accepted when the grab is taken

// Answers every box with its default button and the file dialog with `file`, for as long as it
// lives.
class Answerer {
 public:
  explicit Answerer(const QString& file) {
    QObject::connect(&poll_, &QTimer::timeout, [file] {
      QWidget* up = QApplication::activeModalWidget();
      if (!up || !up->isVisible()) return;
      if (auto* box = qobject_cast<QMessageBox*>(up)) {
        QTest::keyClick(box, Qt::Key_Return);
      } else if (auto* dialog = qobject_cast<QFileDialog*>(up)) {
        dialog->selectFile(file);
        static_cast<QDialog*>(dialog)->accept();
      }
    });
    poll_.start(10);
  }

 private:
  QTimer poll_;
};

// A click as the window system queues it: pressed and released at the widget's centre, both
// waiting in the event queue until someone lets input through.
void QueueClick(QWidget* widget) {
  const QPointF local = QRectF(widget->rect()).center();
  const QPointF global = widget->mapToGlobal(local);
  QCoreApplication::postEvent(
      widget, new QMouseEvent(QEvent::MouseButtonPress, local, global, Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(
      widget, new QMouseEvent(QEvent::MouseButtonRelease, local, global, Qt::LeftButton,
                              Qt::NoButton, Qt::NoModifier));
}

void QueueKey(QWidget* widget, Qt::Key key) {
  QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
  QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

// Saves `image` as NAME.png in ZBK_SHOTS_DIR when it is set.
void SaveShot(const QImage& image, const char* name) {
  const QByteArray dir = qgetenv("ZBK_SHOTS_DIR");
  if (dir.isEmpty() || image.isNull()) return;
  QVERIFY(image.save(QString::fromLocal8Bit(dir) + "/" + name + ".png", "PNG"));
}

QRect InWindow(QWidget* widget) {
  return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

// The main window on a ZBK 2.1 simulated board, run modally; `drive` runs once it is up.
struct MainWindow {
  clk::VirtualClock clock;
  sim::SimHidPlatform bus{clock};
  qthost::QtHost host;
  program::Session session{&host, &bus, &clock};
  std::vector<std::vector<std::uint8_t>> sent;

  MainWindow() {
    bus.AddBoard("ZBK 2.1");
    bus.SetTraceSink([this](const sim::TraceEntry& e) {
      if (e.toBoard) sent.push_back(e.bytes);
    });
  }
  int Count(std::uint8_t letter) const {
    int n = 0;
    for (const auto& r : sent) n += r.size() > 1 && r[1] == letter;
    return n;
  }
  void Run(app::Chid_testDlg& dlg, const std::function<void(qthost::DialogWindow&)>& drive) {
    QTimer::singleShot(50, [&] {
      qthost::DialogWindow* window = host.TopModal();
      QVERIFY(window);
      drive(*window);
      if (!window->EndRequested()) window->EndDialog(ui::IDCANCEL);
    });
    dlg.DoModal();
  }
};

// What the window shows of a run at one moment.
struct Seen {
  bool strip = false;
  bool stop = false;
  bool overlapsControls = true;
  QString text;
  QString title;
};

Seen Look(qthost::DialogWindow& window) {
  Seen seen;
  seen.title = window.windowTitle();
  QProgressBar* bar = window.ProgressBar();
  QPushButton* stop = window.StopButton();
  seen.strip = bar != nullptr;
  seen.stop = stop != nullptr && stop->isVisible() && stop->isEnabled();
  if (bar) {
    seen.text = bar->text();
    seen.overlapsControls = InWindow(bar).intersects(InWindow(window.Client())) ||
                            (stop && InWindow(stop).intersects(InWindow(window.Client())));
  }
  return seen;
}

}  // namespace

class ProgressQtTest : public QObject {
  Q_OBJECT

 private slots:
  void programPicShowsRecordsDoneOfTheTotal() {
    QTemporaryDir dir;
    const QString file = dir.filePath("blink.hex");
    {
      std::string text;
      for (int i = 0; i < kRecords; ++i) {
        text += testkit::WordRecord(std::uint16_t(0x20 * i), std::vector<std::uint16_t>(8, 0x3FFF));
        text += "\n";
      }
      text += testkit::kEndRecord + "\n";
      QFile f(file);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(text.data(), qint64(text.size()));
    }

    clk::VirtualClock clock;
    sim::SimHidPlatform bus{clock};
    qthost::QtHost host;
    program::Session session(&host, &bus, &clock);
    bus.AddBoard("ZBK 2.1");

    // Seen in the window while the header after record kGrabAt goes out.
    int headers = 0;
    bool grabbed = false;
    QString midTitle, midFormat;
    int midValue = -1, midMaximum = -1;
    QImage shot;
    bus.SetTraceSink([&](const sim::TraceEntry& e) {
      if (!e.toBoard || e.bytes.size() < 3 || e.bytes[1] != 'R') return;
      if (++headers != kGrabAt + 1) return;
      qthost::DialogWindow* window = host.TopModal();
      if (!window) return;
      grabbed = true;
      midTitle = window->windowTitle();
      if (QProgressBar* bar = window->ProgressBar()) {
        midFormat = bar->text();
        midValue = bar->value();
        midMaximum = bar->maximum();
      }
      shot = window->grab().toImage();
    });

    QString endTitle;
    bool barAfter = true;
    app::Chid_testDlg dlg;
    Answerer answerer(file);
    QTimer::singleShot(50, [&] {
      qthost::DialogWindow* window = host.TopModal();
      QVERIFY(window);
      auto* button = qobject_cast<QPushButton*>(window->Control(app::IDC_BUTTON_PROGRAM_PIC));
      QVERIFY(button);
      button->click();  // the whole run, boxes and all
      endTitle = window->windowTitle();
      barAfter = window->ProgressBar() != nullptr;
      window->EndDialog(ui::IDCANCEL);
    });
    dlg.DoModal();

    QVERIFY(grabbed);
    QCOMPARE(midValue, kGrabAt);
    QCOMPARE(midMaximum, kRecords);
    QCOMPARE(midFormat, QString("5 of 12"));
    QVERIFY2(midTitle.endsWith("5 of 12"), qPrintable(midTitle));
    QVERIFY(!shot.isNull());
    // Once the run is over the window no longer shows any progress.
    QVERIFY(!barAfter);
    QCOMPARE(endTitle, QString("ZBK Utility V2.5"));
    const QByteArray path = qgetenv("ZBK_PROGRESS_SCREENSHOT");
    if (!path.isEmpty()) QVERIFY(shot.save(QString::fromLocal8Bit(path), "PNG"));
  }

  // A run of 20 cuts: the strip below the controls with its count and Stop; a click queued during
  // the run is dropped; the strip goes with the run and the window gets its size back.
  void cutRunDropsQueuedClicksAndEndsItsStrip() {
    MainWindow m;
    app::Chid_testDlg dlg;
    Seen mid, after;
    QSize before, during;
    QStringList log;
    bool clickedAfter = false;
    int motorOnAfterRun = -1;
    m.Run(dlg, [&](qthost::DialogWindow& window) {
      before = window.size();
      window.SetText(app::IDC_EDIT_CUT_REPEAT, "20");
      int ticks = 0;
      m.bus.SetTraceSink([&](const sim::TraceEntry& e) {
        if (!e.toBoard) return;
        m.sent.push_back(e.bytes);
        if (e.bytes.size() < 2 || e.bytes[1] != 'q' || ++ticks != 5) return;
        mid = Look(window);
        during = window.size();
        QueueClick(window.Control(app::IDC_BUTTON_MOTOR_ON));
        SaveShot(window.grab().toImage(), "qt-cut-run");
      });
      qobject_cast<QPushButton*>(window.Control(app::IDC_BUTTON_CUT_FORWARD))->click();
      after = Look(window);
      motorOnAfterRun = m.Count('o');
      // Whatever is still queued now runs: the click must not be among it.
      QApplication::processEvents();
      clickedAfter = m.Count('o') != motorOnAfterRun;
      auto* list = qobject_cast<QListWidget*>(window.Control(app::IDC_LIST_LOG));
      for (int i = 0; i < list->count(); ++i) log << list->item(i)->text();
      QCOMPARE(window.size(), before);
    });
    QVERIFY(mid.strip);
    QVERIFY(mid.stop);
    QVERIFY(!mid.overlapsControls);
    QCOMPARE(mid.text, QString("4 of 20"));  // as the fifth cut goes out
    QVERIFY2(mid.title.endsWith("4 of 20"), qPrintable(mid.title));
    QCOMPARE(during.width(), before.width());
    QVERIFY(during.height() > before.height());
    QVERIFY(!after.strip);
    QCOMPARE(after.title, QString("ZBK Utility V2.5"));
    QCOMPARE(motorOnAfterRun, 0);
    QVERIFY(!clickedAfter);
    QVERIFY(log.last().startsWith("Done: "));
  }

  // Stop on the strip and Escape end the run before its next cut; the dialog stays open.
  void stopAndEscapeEndACutRun() {
    struct Case {
      const char* how;
      bool escape;
    };
    for (const Case c : {Case{"Stop", false}, Case{"Escape", true}}) {
      MainWindow m;
      app::Chid_testDlg dlg;
      Seen after;
      QString last;
      int cuts = 0;
      bool ended = true;
      m.Run(dlg, [&](qthost::DialogWindow& window) {
        window.SetText(app::IDC_EDIT_CUT_REPEAT, "20");
        int ticks = 0;
        m.bus.SetTraceSink([&](const sim::TraceEntry& e) {
          if (!e.toBoard) return;
          m.sent.push_back(e.bytes);
          if (e.bytes.size() < 2 || e.bytes[1] != 'q' || ++ticks != 3) return;
          if (c.escape) {
            QueueKey(window.focusWidget() ? window.focusWidget() : &window, Qt::Key_Escape);
          } else {
            QueueClick(window.StopButton());
          }
        });
        qobject_cast<QPushButton*>(window.Control(app::IDC_BUTTON_CUT_FORWARD))->click();
        QApplication::processEvents();
        after = Look(window);
        ended = window.EndRequested();
        auto* list = qobject_cast<QListWidget*>(window.Control(app::IDC_LIST_LOG));
        last = list->item(list->count() - 1)->text();
        cuts = m.Count('q');
      });
      QVERIFY2(!ended, c.how);
      QVERIFY2(!after.strip, c.how);
      QCOMPARE(after.title, QString("ZBK Utility V2.5"));
      QCOMPARE(cuts, 3);
      QCOMPARE(last, QString("Run stopped after 3 of 20 cuts: the last cut handed to the board "
                             "runs to its end there"));
      QCOMPARE(m.Count('o'), 0);
    }
  }

  // Closing the window during a run ends the run, then closes it.
  void closeDuringARunEndsTheRunThenCloses() {
    MainWindow m;
    app::Chid_testDlg dlg;
    QString last;
    m.Run(dlg, [&](qthost::DialogWindow& window) {
      window.SetText(app::IDC_EDIT_CUT_REPEAT, "20");
      int ticks = 0;
      m.bus.SetTraceSink([&](const sim::TraceEntry& e) {
        if (!e.toBoard) return;
        m.sent.push_back(e.bytes);
        if (e.bytes.size() > 1 && e.bytes[1] == 'q' && ++ticks == 2) {
          QCoreApplication::postEvent(&window, new QCloseEvent);
        }
      });
      qobject_cast<QPushButton*>(window.Control(app::IDC_BUTTON_CUT_FORWARD))->click();
      auto* list = qobject_cast<QListWidget*>(window.Control(app::IDC_LIST_LOG));
      last = list->item(list->count() - 1)->text();
      QVERIFY(!window.EndRequested());  // not during the handler
      QTRY_VERIFY(window.EndRequested());
    });
    QCOMPARE(m.Count('q'), 2);
    QVERIFY(last.startsWith("Run stopped after 2 of 20 cuts"));
  }

  // Verify PIC from the menu bar: the strip goes with the run, and the result line shows.
  void verifyPicEndsItsProgress() {
    QTemporaryDir dir;
    const QString file = dir.filePath("blank.hex");
    {
      std::string text;
      for (int i = 0; i < 30; ++i) {
        text += testkit::WordRecord(std::uint16_t(0x20 * i), std::vector<std::uint16_t>(8, 0x3FFF));
        text += "\n";
      }
      text += testkit::kEndRecord + "\n";
      QFile f(file);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(text.data(), qint64(text.size()));
    }
    MainWindow m;
    app::Chid_testDlg dlg;
    Seen after;
    QString last;
    QStringList menus;
    // Also the jumper box when the window goes.
    Answerer answerer(file);
    m.Run(dlg, [&](qthost::DialogWindow& window) {
      QVERIFY(window.MenuBar());
      QAction* verify = nullptr;
      for (QAction* top : window.MenuBar()->actions()) {
        menus << top->text();
        if (!top->menu()) continue;
        for (QAction* a : top->menu()->actions()) {
          if (a->text() == "&Verify PIC...") verify = a;
        }
      }
      QVERIFY(verify);
      verify->trigger();
      after = Look(window);
      auto* list = qobject_cast<QListWidget*>(window.Control(app::IDC_LIST_LOG));
      last = list->item(list->count() - 1)->text();
      SaveShot(window.grab().toImage(), "qt-after-verify");

      // The File menu opened, drawn over the window where it opens.
      QMenu* fileMenu = window.MenuBar()->actions().first()->menu();
      const QPoint at =
          window.MenuBar()->actionGeometry(window.MenuBar()->actions().first()).bottomLeft();
      window.MenuBar()->setActiveAction(window.MenuBar()->actions().first());
      QApplication::processEvents();
      QImage shot = window.grab().toImage();
      if (fileMenu->isVisible()) {
        QPainter painter(&shot);
        painter.drawImage(window.MenuBar()->mapTo(&window, at), fileMenu->grab().toImage());
      }
      SaveShot(shot, "qt-menu-file");
      fileMenu->hide();
    });
    QCOMPARE(menus, (QStringList{"&File", "&Board", "&Log", "&Help"}));
    QVERIFY(!after.strip);
    QCOMPARE(after.title, QString("ZBK Utility V2.5"));
    QCOMPARE(last, QString("Verify PIC: all 240 words equal"));
  }

  // The recent HEX files and the folder are kept in QSettings from one run to the next, but
  // only by a host told to keep them; the Board menu lists the boards as it opens.
  void menuListsAndTheUsersSettings() {
    QTemporaryDir config;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    const QString settingsFile = config.filePath("zbk-utility/zbk-utility.conf");
    QTemporaryDir dir;
    const QString file = dir.filePath("chip.hex");
    {
      QFile f(file);
      QVERIFY(f.open(QIODevice::WriteOnly));
      const std::string text = testkit::kEndRecord + "\n";
      f.write(text.data(), qint64(text.size()));
    }
    const auto menuTexts = [](qthost::DialogWindow& window, int index) {
      QMenu* menu = window.MenuBar()->actions().at(index)->menu();
      emit menu->aboutToShow();
      QStringList texts;
      for (QAction* a : menu->actions()) {
        texts << (a->isSeparator() ? QString("-")
                                   : a->text() + (a->isChecked() ? QString(" [x]") : QString()));
      }
      return texts;
    };
    const auto checkHex = [](qthost::DialogWindow& window) {
      for (QAction* a : window.MenuBar()->actions().first()->menu()->actions()) {
        if (a->text() != "&Check HEX file...") continue;
        a->trigger();
        return;
      }
    };

    Answerer answerer(file);
    {
      // Pictures and tests: nothing reaches the user's settings.
      MainWindow m;
      app::Chid_testDlg dlg;
      m.Run(dlg, checkHex);
      QVERIFY(!QFile::exists(settingsFile));
    }
    QStringList fileMenu, boardMenu;
    {
      MainWindow m;
      m.host.KeepUserSettings();
      app::Chid_testDlg dlg;
      m.Run(dlg, [&](qthost::DialogWindow& window) {
        checkHex(window);
        fileMenu = menuTexts(window, 0);
        boardMenu = menuTexts(window, 1);
      });
    }
    QVERIFY(fileMenu.contains("&1 " + file));
    QCOMPARE(boardMenu.mid(0, 2), (QStringList{"&1 sim:hid#0 [x]", "-"}));
    QSettings kept(settingsFile, QSettings::IniFormat);
    QCOMPARE(kept.value("Recent File List/File1").toString(), file);
    QCOMPARE(kept.value("Settings/Hex folder").toString(), dir.path());
    {
      // The next run lists it from the start, and choosing it programs it: the action chosen
      // outlives the list it is rebuilt into.
      MainWindow m;
      m.host.KeepUserSettings();
      app::Chid_testDlg dlg;
      std::size_t sentBefore = 0;
      m.Run(dlg, [&](qthost::DialogWindow& window) {
        fileMenu = menuTexts(window, 0);
        sentBefore = m.sent.size();
        for (QAction* a : window.MenuBar()->actions().first()->menu()->actions()) {
          if (a->text() != "&1 " + file) continue;
          a->trigger();
          break;
        }
        QApplication::processEvents();
      });
      QVERIFY(m.sent.size() > sentBefore);
      QCOMPARE(QString::fromStdString(dlg.m_outcome.reason), QString());
      QCOMPARE(dlg.m_outcome.kind, app::Outcome::kDone);
    }
    QVERIFY(fileMenu.contains("&1 " + file));
  }

  // Many more lines than the log shows: the newest one is always in view, and nothing is left
  // selected.
  void logKeepsItsNewestLineInView() {
    clk::VirtualClock clock;
    sim::SimHidPlatform bus{clock};
    qthost::QtHost host;
    program::Session session(&host, &bus, &clock);
    app::Chid_testDlg dlg;
    QStringList seen;
    QTimer::singleShot(50, [&] {
      qthost::DialogWindow* window = host.TopModal();
      QVERIFY(window);
      auto* list = qobject_cast<QListWidget*>(window->Control(app::IDC_LIST_LOG));
      QVERIFY(list);
      for (int i = 0; i < 80; ++i) {
        dlg.AppendLog("line " + std::to_string(i));
        QApplication::processEvents();
        const QRect shown = list->viewport()->rect();
        const QRect last = list->visualItemRect(list->item(list->count() - 1));
        if (!shown.contains(last)) seen << QString("line %1 out of view").arg(i);
      }
      if (list->viewport()->rect().intersects(list->visualItemRect(list->item(0)))) {
        seen << "the first line is still in view";
      }
      if (!list->selectedItems().isEmpty()) seen << "a line is selected";
      window->EndDialog(ui::IDCANCEL);
    });
    dlg.DoModal();
    QCOMPARE(seen, QStringList());
  }
};

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ProgressQtTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "progress_qt_test.moc"
