// The wiring and timing window in the real Qt host on simulated boards: it opens from the
// window's menu command, follows the panel as it changes and paints the dialog's picture. With
// ZBK_WIRING_SHOTS set to a folder, each window is grabbed there as qt-<board>.png.

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <string>

#include "app/chid_test_dlg.h"
#include "app/resource_ids.h"
#include "clock/clock.h"
#include "program/session.h"
#include "qt/dialog_window.h"
#include "qt/qt_host.h"
#include "qt/wiring_window.h"
#include "sim/sim_hid_platform.h"

namespace {

bool Says(const params::Drawing& d, const std::string& part) {
  return std::any_of(d.items.begin(), d.items.end(), [&](const params::DrawItem& i) {
    return i.shape == params::DrawShape::kText && i.text.find(part) != std::string::npos;
  });
}

struct Seen {
  bool opened = false;
  params::Drawing first;
  params::Drawing after;
  QImage window;
};

// Starts the dialog on a board answering `version`, opens the wiring window from the menu and,
// when `step2` is not negative, chooses that entry in Motor2's Step list.
Seen Run(const std::string& version, int step2, const QString& shotName) {
  clk::VirtualClock clock;
  sim::SimHidPlatform bus{clock};
  qthost::QtHost host;
  program::Session session(&host, &bus, &clock);
  bus.AddBoard(version);
  app::Chid_testDlg dlg;
  Seen seen;
  QTimer::singleShot(50, [&] {
    qthost::DialogWindow* window = host.TopModal();
    if (!window) return;
    dlg.OnSysCommand(app::IDM_WIRING);
    qthost::WiringWindow* wiring = host.Wiring();
    seen.opened = wiring && wiring->isVisible();
    if (!seen.opened) return window->EndDialog(ui::IDCANCEL);
    seen.first = wiring->Shown();
    if (step2 >= 0) {
      auto* list = qobject_cast<QComboBox*>(window->Control(app::IDC_COMBO_STEP2));
      if (list) list->setCurrentIndex(step2);
    }
    // The window follows on its own timer; a slow machine (valgrind) may take a while.
    QTest::qWait(450);
    if (step2 >= 0) {
      for (int waited = 0; waited < 20000 && wiring->Shown() == seen.first; waited += 50) {
        QTest::qWait(50);
      }
    }
    seen.after = wiring->Shown();
    QApplication::processEvents();
    seen.window = wiring->grab().toImage();
    const QByteArray dir = qgetenv("ZBK_WIRING_SHOTS");
    if (!dir.isEmpty()) seen.window.save(QString::fromLocal8Bit(dir) + "/" + shotName, "PNG");
    window->EndDialog(ui::IDCANCEL);
  });
  dlg.DoModal();
  return seen;
}

}  // namespace

class WiringQtTest : public QObject {
  Q_OBJECT

 private slots:
  void followsThePanelAndNamesAConflict() {
    const Seen seen = Run("ZBK 2.1", 1, "qt-generation2-conflict.png");
    QVERIFY(seen.opened);
    QVERIFY(Says(seen.first, "ZBK board, generation 2: \"ZBK 2.1\""));
    QVERIFY(!Says(seen.first, "Conflict"));
    // Motor2's Step moved onto pin 3, which Motor1's Step has.
    QVERIFY(Says(seen.after, "Conflict: Pin3(D1) carries Motor1 (YL) Step and Motor2 (XL) Step"));
    QVERIFY(Says(seen.after, "Motor1 (YL) Step and Motor2 (XL) Step: conflict"));
    QCOMPARE(seen.window.size(), QSize(seen.after.width, seen.after.height));
  }

  void generationOneShowsItsFixedSets() {
    const Seen seen = Run("ZBK V1.0", -1, "qt-generation1.png");
    QVERIFY(seen.opened);
    QVERIFY(Says(seen.after,
                 "Generation 1, fixed sets: Step only on pins 3, 5, 7, 9 (odd bits), Dir only on "
                 "pins 2, 4, 6, 8 (even bits)"));
    QVERIFY(Says(seen.after, "Motor ON, active high"));
  }

  void braxoDrawsTheFixedValuesAndNoPins() {
    const Seen seen = Run("BRAXO 1.0", -1, "qt-braxo.png");
    QVERIFY(seen.opened);
    QVERIFY(Says(seen.after, "BRAXO board: its pins are not set from here"));
    QVERIFY(Says(seen.after, "BRAXO mode, fixed values"));
    QVERIFY(Says(seen.after, "Step 50 \xC2\xB5s"));
    QVERIFY(Says(seen.after, "Dir before Step 14 \xC2\xB5s"));
  }

  // The PNG is the drawing the window paints.
  void renderedImageIsTheDrawing() {
    params::PanelSnapshot panel;
    panel.stepRate = 20;
    const params::Drawing d = params::DrawWiring(panel, "No board connected");
    const QImage image = qthost::RenderDrawing(d);
    QCOMPARE(image.size(), QSize(d.width, d.height));
    // Not blank: the ground pins are drawn in their dark colour somewhere.
    bool dark = false;
    for (int y = 0; y < image.height() && !dark; y += 2) {
      for (int x = 0; x < image.width() && !dark; x += 2) dark = qGray(image.pixel(x, y)) < 90;
    }
    QVERIFY(dark);
  }
};

QTEST_MAIN(WiringQtTest)
#include "wiring_qt_test.moc"
