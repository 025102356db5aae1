/*
 * Draws a faint full circle and over it a three-quarter arc whose start moves clockwise as the
 * angle grows. It keeps no state, so the caller animates the ring by repainting with a new angle.
 */
#include "app/kit/progress_ring.h"

#include <QPainter>
#include <QPen>

namespace ProgressRing {

void paint(QPainter& painter, const QRectF& rect, const QColor& color, int angle, qreal stroke) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // A pen covers half its width on either side of the path. With stroke 2, an 18 px square gives a
  // 16 px path, and the ring stays inside the square.
  const QRectF ring = rect.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
  QColor track = color;
  track.setAlphaF(color.alphaF() * 0.25);
  painter.setPen(QPen(track, stroke));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(ring);
  QPen arc(color, stroke);
  arc.setCapStyle(Qt::RoundCap);
  painter.setPen(arc);
  // Qt counts sixteenths of a degree, anticlockwise from three o'clock.
  painter.drawArc(ring, (90 - angle) * 16, -270 * 16);
  painter.restore();
}

}  // namespace ProgressRing
