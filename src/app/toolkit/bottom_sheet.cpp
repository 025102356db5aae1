#include "app/toolkit/bottom_sheet.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// The dim layer behind an open sheet; a click on it closes the sheet.
class SheetScrim final : public QWidget {
 public:
  SheetScrim(QWidget* window, std::function<void()> onClick) : QWidget(window), onClick_(std::move(onClick)) {
    setObjectName(QStringLiteral("bottomSheetScrim"));
    setAutoFillBackground(true);
    QPalette shade = palette();
    shade.setColor(QPalette::Window, QColor(0, 0, 0, 82));
    setPalette(shade);
    hide();
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    event->accept();
    if (onClick_) onClick_();
  }

 private:
  std::function<void()> onClick_;
};

}  // namespace

BottomSheet::BottomSheet(QWidget* context, double heightFraction)
    : QDialog(context != nullptr ? context->window() : nullptr),
      heightFraction_(std::clamp(heightFraction, 0.0, 1.0)) {
  setObjectName(QStringLiteral("bottomSheet"));
  QWidget* window = parentWidget();
  if (window == nullptr) return;  // nothing to anchor to: an ordinary dialog
  // A child of the window rather than a window of its own.
  setWindowFlags(Qt::Widget);
  scrim_ = new SheetScrim(window, [this] { reject(); });
  window->installEventFilter(this);
  place();
}

BottomSheet::~BottomSheet() { delete scrim_.data(); }

void BottomSheet::setHeightFraction(double fraction) {
  heightFraction_ = std::clamp(fraction, 0.0, 1.0);
  place();
}

QRect BottomSheet::geometryIn(QSize window, double heightFraction) {
  const int width = std::min(window.width(), kMaxWidth);
  const int height = static_cast<int>(std::lround(window.height() * std::clamp(heightFraction, 0.0, 1.0)));
  return {(window.width() - width) / 2, window.height() - height, width, height};
}

bool BottomSheet::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) place();
  // Escape anywhere in the window closes the sheet on top, even when the focus sits on
  // a widget behind it (laid over the window, the sheet is not modal to it). The sheet
  // shown last filters first, so it alone closes.
  if (event->type() == QEvent::KeyPress && isVisible() && !isWindow()) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget != nullptr && widget->window() == window() &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel)) {
      reject();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void BottomSheet::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Only the top corners are round: the rectangle runs one radius below the bottom edge.
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, kCornerRadius), kCornerRadius, kCornerRadius);
  painter.fillPath(shape, palette().color(QPalette::Window));
}

void BottomSheet::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  place();  // after the dialog's own placement, which centres a dialog over its parent
  if (scrim_) {
    scrim_->show();
    scrim_->raise();
  }
  raise();
  setFocus(Qt::PopupFocusReason);
  if (!isWindow()) {
    // Again on every show, so the sheet shown last is the first to see a key.
    qApp->removeEventFilter(this);
    qApp->installEventFilter(this);
  }
}

void BottomSheet::hideEvent(QHideEvent* event) {
  qApp->removeEventFilter(this);
  if (scrim_) scrim_->hide();
  QDialog::hideEvent(event);
}

void BottomSheet::place() {
  const QWidget* window = parentWidget();
  if (window == nullptr || isWindow()) return;
  setGeometry(geometryIn(window->size(), heightFraction_));
  if (scrim_) scrim_->setGeometry(window->rect());
}
