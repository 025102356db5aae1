/*
 * A repeating timer advances one angle and asks for a repaint, and painting draws the ring at that
 * angle; showing starts the timer and hiding stops it.
 */
#include "app/toolkit/busy_indicator.h"

#include <QPainter>
#include <QTimer>

#include "app/kit/pos_theme.h"
#include "app/kit/progress_ring.h"

BusyIndicator::BusyIndicator(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
  setObjectName(QStringLiteral("busyIndicator"));
  setMinimumSize(sizeHint());
  timer_->setInterval(16);
  connect(timer_, &QTimer::timeout, this, [this] {
    // Wraps at a full turn: 354 + 6 is stored as 0, so a turn takes 60 ticks of 16 ms, about a
    // second.
    angle_ = (angle_ + 6) % 360;
    update();
  });
}

void BusyIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int side = 32;
  const QRectF ring((width() - side) / 2.0, (height() - side) / 2.0, side, side);
  ProgressRing::paint(painter, ring, PosColors::color(PosColors::primary), angle_, 3);
}

void BusyIndicator::showEvent(QShowEvent*) { timer_->start(); }

void BusyIndicator::hideEvent(QHideEvent*) { timer_->stop(); }
