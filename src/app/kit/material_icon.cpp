/*
 * Draws icons as ordinary text in the icon font, whose ligatures replace the whole name by one
 * glyph. A caller can paint into its own painter, or ask for a QIcon or a QLabel; all of them
 * share font() and glyph(). icon() runs paint() on transparent pixmaps, while label() leaves the
 * drawing to QLabel.
 */
#include "app/kit/material_icon.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace MaterialIcon {

QString glyph(const QString& name) { return name; }

QString glyph(char32_t codePoint) { return QString::fromUcs4(&codePoint, 1); }

QFont font(int pixelSize) {
  QFont iconFont(kFamily);
  iconFont.setPixelSize(pixelSize);
  iconFont.setStyleStrategy(QFont::NoFontMerging);  // a missing glyph must not come from a text font
  return iconFont;
}

void paint(QPainter& painter, const QRectF& rect, const QString& name, int pixelSize, const QColor& color) {
  if (name.isEmpty()) return;
  painter.save();
  painter.setFont(font(pixelSize));
  painter.setPen(color);
  painter.drawText(rect, Qt::AlignCenter, glyph(name));
  painter.restore();
}

QIcon icon(const QString& name, int pixelSize, const QColor& color) {
  QIcon result;
  // One pixmap per ratio: at pixelSize 24 they hold 24 and 48 device pixels. Both are painted in
  // the same 24-unit square, because the device pixel ratio scales the painter.
  for (const qreal ratio : {1.0, 2.0}) {
    QPixmap pixmap(QSize(pixelSize, pixelSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paint(painter, QRectF(0, 0, pixelSize, pixelSize), name, pixelSize, color);
    // The painter has to let go of the pixmap before it is handed to the icon.
    painter.end();
    result.addPixmap(pixmap);
  }
  return result;
}

QLabel* label(const QString& name, int pixelSize, const QColor& color, QWidget* parent) {
  auto* iconLabel = new QLabel(glyph(name), parent);
  iconLabel->setFont(font(pixelSize));
  iconLabel->setFixedSize(pixelSize, pixelSize);
  iconLabel->setAlignment(Qt::AlignCenter);
  QPalette palette = iconLabel->palette();
  palette.setColor(QPalette::WindowText, color);
  iconLabel->setPalette(palette);
  // The stylesheet may colour labels; the icon keeps the colour it was given.
  iconLabel->setStyleSheet(
      QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
  return iconLabel;
}

}  // namespace MaterialIcon
