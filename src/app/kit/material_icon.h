#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

class QLabel;
class QPainter;
class QRectF;
class QWidget;

// Icons are glyphs of the "Material Icons" font. An icon is named by its ligature name
// ("home", "chevron_left") or given as a code point; the font turns the name into the
// glyph, so no table of code points is kept here.
namespace MaterialIcon {

inline const QString kFamily = QStringLiteral("Material Icons");

// The text to draw in the icon font for a name, or for a code point such as 0xE88A.
QString glyph(const QString& name);
QString glyph(char32_t codePoint);

QFont font(int pixelSize);

// Paints the icon centred in the rectangle at the given size; nothing for an empty name.
void paint(QPainter& painter, const QRectF& rect, const QString& name, int pixelSize, const QColor& color);

QIcon icon(const QString& name, int pixelSize, const QColor& color);

// A label showing the icon, sized to it.
QLabel* label(const QString& name, int pixelSize, const QColor& color, QWidget* parent = nullptr);

}  // namespace MaterialIcon
