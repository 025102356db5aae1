#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The kit's indeterminate progress ring: an arc of stroke 2 that turns with the angle.
namespace ProgressRing {

void paint(QPainter& painter, const QRectF& rect, const QColor& color, int angle, qreal stroke = 2);

}  // namespace ProgressRing
