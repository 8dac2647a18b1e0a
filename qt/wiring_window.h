#pragma once
// The wiring and timing window: paints the dialog's wiring picture and follows the panel as it
// changes. The picture itself is made once, without the toolkit, by the dialog.

#include <QImage>
#include <QWidget>

#include "params/wiring_drawing.h"

class QPainter;
class QTimer;

namespace app {
class Chid_testDlg;
}

namespace qthost {

// Paints the items of `drawing` in order, with (0, 0) at the painter's origin.
void PaintDrawing(QPainter& painter, const params::Drawing& drawing);
// The drawing as an image of its own size.
QImage RenderDrawing(const params::Drawing& drawing);

class WiringWindow : public QWidget {
 public:
  // A window of its own, owned by `owner` (the main window); it reads `dialog` while both live.
  WiringWindow(app::Chid_testDlg& dialog, QWidget* owner);

  const params::Drawing& Shown() const { return drawing_; }
  // Takes the panel as it shows now; repaints when the picture changed.
  void Refresh();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  app::Chid_testDlg& dialog_;
  params::Drawing drawing_;
  QTimer* timer_ = nullptr;
};

}  // namespace qthost
