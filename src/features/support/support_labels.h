#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

#include "app/kit/pos_theme.h"

// A word-wrapped label of the support pages in the theme's font; `selectable` lets the
// reader select and copy its text, as the policy and about texts allow.
inline QLabel* supportLabel(const QString& text, int pixelSize, QFont::Weight weight, const QColor& color,
                            bool selectable = true, QWidget* parent = nullptr) {
  auto* label = new QLabel(text, parent);
  label->setFont(posFont(pixelSize, weight));
  label->setWordWrap(true);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  if (selectable) label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}
