// The Qt window at a fractional scale (QT_SCALE_FACTOR=1.5, set before the application starts):
// the log keeps its whole border, and a window larger than the screen keeps its title bar on it.
// With ZBK_SHOTS_DIR set, the window is saved there as qt-scale150.png.

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>

#include "app/chid_test_dlg.h"
#include "app/resource_ids.h"
#include "clock/clock.h"
#include "program/session.h"
#include "qt/dialog_window.h"
#include "qt/qt_host.h"
#include "sim/sim_hid_platform.h"

namespace {

constexpr double kScale = 1.5;

// The main window on a simulated board, run modally; `look` runs once it is up.
void WithMainWindow(const std::function<void(qthost::DialogWindow&)>& look) {
  clk::VirtualClock clock;
  sim::SimHidPlatform bus{clock};
  bus.AddBoard("ZBK 2.1");
  qthost::QtHost host;
  program::Session session(&host, &bus, &clock);
  app::Chid_testDlg dlg;
  QTimer::singleShot(50, [&] {
    qthost::DialogWindow* window = host.TopModal();
    QVERIFY(window);
    look(*window);
    window->EndDialog(ui::IDCANCEL);
  });
  dlg.DoModal();
}

int Grey(QRgb c) {
  return (qRed(c) + qGreen(c) + qBlue(c)) / 3;
}

// How much of one side of `r` (device pixels) is drawn as a line darker than both the dialog's
// face and the list's white: the best of the device columns (or rows) the 1 px frame may fall on.
double SideCovered(const QImage& image, const QRect& r, char side, int face) {
  const bool vertical = side == 'l' || side == 'r';
  const int from = vertical ? r.top() + 3 : r.left() + 3;
  const int to = vertical ? r.bottom() - 3 : r.right() - 3;
  const int edge = side == 'l'   ? r.left()
                   : side == 'r' ? r.right()
                   : side == 't' ? r.top()
                                 : r.bottom();
  double best = 0;
  for (int d = -1; d <= 1; ++d) {
    int dark = 0, all = 0;
    for (int i = from; i <= to; ++i) {
      const QPoint p = vertical ? QPoint(edge + d, i) : QPoint(i, edge + d);
      if (!image.rect().contains(p)) continue;
      ++all;
      dark += Grey(image.pixel(p)) < face - 20;
    }
    if (all > 0) best = std::max(best, double(dark) / all);
  }
  return best;
}

}  // namespace

class HighDpiQtTest : public QObject {
  Q_OBJECT

 private slots:
  void theLogKeepsItsBorderOnEverySide() {
    WithMainWindow([](qthost::DialogWindow& window) {
      auto* log = qobject_cast<QListWidget*>(window.Control(app::IDC_LIST_LOG));
      QVERIFY(log);
      const QPixmap shot = window.grab();
      QCOMPARE(shot.devicePixelRatio(), kScale);
      const QImage image = shot.toImage();
      const QByteArray dir = qgetenv("ZBK_SHOTS_DIR");
      if (!dir.isEmpty()) QVERIFY(image.save(QString::fromLocal8Bit(dir) + "/qt-scale150.png"));
      // The log's outer rectangle in device pixels.
      const QRect logical(log->mapTo(&window, QPoint(0, 0)), log->size());
      const QRect device(
          int(std::floor(logical.left() * kScale)), int(std::floor(logical.top() * kScale)),
          int(std::round(logical.width() * kScale)), int(std::round(logical.height() * kScale)));
      // The dialog's face, just outside the log.
      const int face = Grey(image.pixel(device.left() - 4, device.center().y()));
      for (const char side : {'l', 't', 'r', 'b'}) {
        const double covered = SideCovered(image, device, side, face);
        QVERIFY2(covered > 0.95,
                 qPrintable(
                     QString("side %1 of the log: %2 of it drawn").arg(QChar(side)).arg(covered)));
      }
    });
  }

  void aWindowLargerThanTheScreenShowsItsTitleBar() {
    WithMainWindow([](qthost::DialogWindow& window) {
      const QRect area = window.screen()->availableGeometry();
      const QRect frame = window.frameGeometry();
      // The window at 1.5 is larger than the test screen at least one way.
      QVERIFY(frame.width() > area.width() || frame.height() > area.height());
      QVERIFY2(area.contains(frame.topLeft()),
               qPrintable(QString("window at %1,%2, screen area %3,%4 %5x%6")
                              .arg(frame.left())
                              .arg(frame.top())
                              .arg(area.left())
                              .arg(area.top())
                              .arg(area.width())
                              .arg(area.height())));
      if (frame.width() > area.width()) QCOMPARE(frame.left(), area.left());
      if (frame.height() > area.height()) QCOMPARE(frame.top(), area.top());
    });
  }
};

int main(int argc, char** argv) {
  // Before the application exists: the scale is read once, at its start.
  qputenv("QT_SCALE_FACTOR", QByteArray::number(kScale));
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  HighDpiQtTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "high_dpi_qt_test.moc"
