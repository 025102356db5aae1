/*
 * Lays out a bar of fixed height, with the title taking the free width and the given action
 * widgets at its right end, and paints its own background and bottom line.
 */
#include "app/kit/sv_top_bar.h"

#include <QHBoxLayout>
#include <QPainter>

#include "app/kit/elided_label.h"
#include "app/kit/pos_theme.h"

SVTopBar::SVTopBar(const QString& title, const QList<QWidget*>& actions, QWidget* parent) : QFrame(parent) {
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(this);
  // The bottom margin of 1 keeps the children off the line that paintEvent() draws in the last
  // pixel row.
  row->setContentsMargins(24, 0, 24, 1);
  row->setSpacing(0);
  title_ = new ElidedLabel(title, posFont(18, QFont::Medium), PosColors::color(PosColors::text), 1, this);
  title_->setObjectName(QStringLiteral("svTopBarTitle"));
  title_->setLineHeight(posLineHeight(PosTextStyle::titleMedium));
  // With its width hint ignored, a long title cannot widen the bar or push the actions out.
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(title_, 1);
  for (qsizetype i = 0; i < actions.size(); ++i) {
    // The layout's own spacing is 0, so each gap is set here.
    row->addSpacing(i == 0 ? 16 : 12);
    row->addWidget(actions[i], 0, Qt::AlignVCenter);
  }
}

void SVTopBar::paintEvent(QPaintEvent*) {
  // Painted rather than styled so the bar looks the same with or without the stylesheet.
  QPainter painter(this);
  painter.fillRect(rect(), PosColors::color(PosColors::surface));
  painter.fillRect(QRect(0, height() - 1, width(), 1), PosColors::color(PosColors::border));
}
