/*
 * Paints a `params::Drawing`, a list of rectangles, ellipses, lines, polygons and text boxes, with
 * `QPainter`, both onto a window and into an image that can be saved as a PNG. The wiring window
 * follows the main dialog by polling its `WiringDrawing` on a timer. It resizes itself to the
 * drawing and repaints only when the drawing has changed, and it stops polling once the dialog has
 * lost its window.
 */
#include "qt/wiring_window.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QTimer>

#include "app/chid_test_dlg.h"

namespace qthost {

namespace {

// The panel is read this often: the lists and edits change without telling this window.
constexpr int kRefreshMs = 200;

QColor Colour(const params::Rgb& c) {
  return QColor(c.r, c.g, c.b);
}

// A width of 0 or less draws no outline. Flat caps make a line end exactly at its end point.
QPen PenOf(const params::DrawItem& item) {
  if (item.penWidth <= 0) return Qt::NoPen;
  QPen pen(Colour(item.stroke), item.penWidth);
  if (item.dashed) pen.setStyle(Qt::DashLine);
  pen.setCapStyle(Qt::FlatCap);
  return pen;
}

}  // namespace

// The background is filled over the drawing's size first. The items then follow in order, so a
// later item covers an earlier one. The pen and brush are reset for each item, so no item inherits
// the previous one's.
void PaintDrawing(QPainter& painter, const params::Drawing& drawing) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.fillRect(0, 0, drawing.width, drawing.height, Colour(drawing.background));
  for (const params::DrawItem& item : drawing.items) {
    painter.setPen(PenOf(item));
    painter.setBrush(item.filled ? QBrush(Colour(item.fill)) : QBrush(Qt::NoBrush));
    switch (item.shape) {
      case params::DrawShape::kRect:
        if (item.radius > 0) {
          painter.drawRoundedRect(QRectF(item.x, item.y, item.w, item.h), item.radius, item.radius);
        } else {
          painter.drawRect(item.x, item.y, item.w, item.h);
        }
        break;
      case params::DrawShape::kEllipse:
        painter.drawEllipse(item.x, item.y, item.w, item.h);
        break;
      case params::DrawShape::kLine:
        // `w` and `h` are offsets here: x=10, y=5, w=20, h=0 draws from (10,5) to (30,5).
        painter.drawLine(item.x, item.y, item.x + item.w, item.y + item.h);
        break;
      case params::DrawShape::kPolygon: {
        QPolygon polygon;
        for (const auto& p : item.points) polygon << QPoint(p.x, p.y);
        painter.drawPolygon(polygon);
        break;
      }
      case params::DrawShape::kText: {
        QFont font = painter.font();
        font.setPixelSize(item.textPx);
        font.setBold(item.bold);
        painter.setFont(font);
        // Text takes its colour from `stroke` even when `penWidth` is 0.
        painter.setPen(Colour(item.stroke));
        // Any alignment other than left or centre aligns right; the text is always centred
        // vertically in its box.
        const int align = (item.align == params::TextAlign::kLeft     ? Qt::AlignLeft
                           : item.align == params::TextAlign::kCentre ? Qt::AlignHCenter
                                                                      : Qt::AlignRight) |
                          Qt::AlignVCenter;
        painter.drawText(QRect(item.x, item.y, item.w, item.h), align,
                         QString::fromUtf8(item.text.data(), static_cast<int>(item.text.size())));
        break;
      }
    }
  }
}

QImage RenderDrawing(const params::Drawing& drawing) {
  QImage image(drawing.width, drawing.height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Colour(drawing.background));
  QPainter painter(&image);
  PaintDrawing(painter, drawing);
  return image;
}

// `Qt::Window` makes this a top-level window of its own, although the owner still deletes it.
// `WA_OpaquePaintEvent` holds because `PaintDrawing` fills the whole area. The first `Refresh`
// sizes the window before it shows.
WiringWindow::WiringWindow(app::Chid_testDlg& dialog, QWidget* owner)
    : QWidget(owner, Qt::Window), dialog_(dialog) {
  setWindowTitle(QStringLiteral("Wiring and timing"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, [this] { Refresh(); });
  timer_->start(kRefreshMs);
  Refresh();
}

void WiringWindow::Refresh() {
  // The dialog's window is gone once it has ended: nothing more to follow.
  if (!dialog_.GetWindow()) {
    timer_->stop();
    return;
  }
  params::Drawing next = dialog_.WiringDrawing();
  // An unchanged drawing causes no resize and no repaint, so each tick is cheap while the panel
  // stays the same.
  if (next == drawing_) return;
  drawing_ = std::move(next);
  setFixedSize(drawing_.width, drawing_.height);
  update();
}

void WiringWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintDrawing(painter, drawing_);
}

}  // namespace qthost
