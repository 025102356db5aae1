#pragma once

#include <QBoxLayout>
#include <QResizeEvent>
#include <QWidget>

// A row of widgets that stands them one under the other while narrower than `width`,
// so each keeps the room it needs (a field its label, a select its longest choice) on a
// phone-sized window.
class BesideOrBelow final : public QWidget {
 public:
  BesideOrBelow(int width, QWidget* parent) : QWidget(parent), width_(width) {
    row_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    row_->setContentsMargins(0, 0, 0, 0);
  }
  QBoxLayout* row() const { return row_; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    row_->setDirection(width() >= width_ ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  }

 private:
  int width_;
  QBoxLayout* row_;
};
