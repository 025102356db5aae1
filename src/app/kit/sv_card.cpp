/*
 * Paints a bordered box around one child widget, with a soft shadow and a hover or press wash
 * where they apply. The constructor turns the options into layout margins, and boxRect() takes the
 * same shadow margins off again, so painting and hit testing agree on where the box lies. The
 * event handlers keep the hover and press flags that paintEvent() reads. Mouse and keyboard both
 * end in activate(), and only when a tap action is set.
 */
#include "app/kit/sv_card.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/kit/pos_theme.h"

SVCard::SVCard(QWidget* child, SVCardOptions options, QWidget* parent)
    : QWidget(parent), child_(child), options_(std::move(options)) {
  setAttribute(Qt::WA_Hover, isTappable());
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(0);
  // The child sits inside the shadow's room plus the padding: an elevated card with the default 16
  // gets 19 at the sides, 18 above and 20 below.
  layout->setContentsMargins(shadowMargins() + QMargins(padding(), padding(), padding(), padding()));
  if (child_ != nullptr) layout->addWidget(child_);
  // A fixed size covers the whole widget, shadow room included, so an elevated card 200 wide
  // paints a box 194 wide.
  if (options_.width) setFixedWidth(*options_.width);
  if (options_.height) setFixedHeight(*options_.height);
  if (isTappable()) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }
}

int SVCard::padding() const {
  if (options_.padding) return *options_.padding;
  return options_.variant == SVCardVariant::compact ? 12 : 16;
}

QMargins SVCard::shadowMargins() const {
  // One soft shadow 1 down with a blur of 3 needs that much room around the box.
  if (options_.variant != SVCardVariant::elevated) return {};
  // The widest ring reaches 2 past the box and is moved 1 down, so it takes 2 at the sides, 1
  // above and 3 below.
  return {3, 2, 3, 4};
}

QRect SVCard::boxRect() const { return rect().marginsRemoved(shadowMargins()); }

void SVCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal radius = cornerRadius();
  const QRectF box = QRectF(boxRect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (options_.variant == SVCardVariant::elevated) {
    // A blur of 3 approximated by three widening rings whose alphas add up to the shadow's.
    const QColor shadow = PosColors::color(PosColors::cardShadow);
    for (int spread = 3; spread >= 1; --spread) {
      QColor ring = shadow;
      ring.setAlphaF(shadow.alphaF() * (4 - spread) / 3.0);
      painter.setPen(Qt::NoPen);
      painter.setBrush(ring);
      painter.drawRoundedRect(box.translated(0, 1).adjusted(-spread + 1, -spread + 1, spread - 1, spread - 1),
                              radius + spread - 1, radius + spread - 1);
    }
  }
  QPainterPath path;
  path.addRoundedRect(box, radius, radius);
  painter.setPen(QPen(PosColors::color(PosColors::border), 1));
  painter.setBrush(PosColors::color(PosColors::surface));
  painter.drawPath(path);
  if (isTappable() && (pressed_ || hovered_)) {
    QColor wash = PosColors::color(PosColors::primary);
    wash.setAlphaF(pressed_ ? 0.10 : 0.04);
    painter.setClipPath(path);
    painter.fillPath(path, wash);
  }
}

void SVCard::activate() {
  emit clicked();
  if (options_.onTap) options_.onTap();
}

void SVCard::mousePressEvent(QMouseEvent* event) {
  if (!isTappable() || event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  pressed_ = true;
  update();
}

// A tap needs press and release both on the card. Letting go outside the box, even on the shadow's
// margin, cancels it.
void SVCard::mouseReleaseEvent(QMouseEvent* event) {
  if (!isTappable() || event->button() != Qt::LeftButton) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  const bool wasPressed = pressed_;
  pressed_ = false;
  update();
  if (wasPressed && boxRect().contains(event->position().toPoint())) activate();
}

void SVCard::keyPressEvent(QKeyEvent* event) {
  const bool activates =
      event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (isTappable() && activates) {
    activate();
    return;
  }
  QWidget::keyPressEvent(event);
}

void SVCard::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QWidget::enterEvent(event);
}

void SVCard::leaveEvent(QEvent* event) {
  hovered_ = false;
  pressed_ = false;
  update();
  QWidget::leaveEvent(event);
}
