#pragma once

#include <QFrame>
#include <QList>

class ElidedLabel;

// The 56-high white bar above a desktop screen: the title on one line, then the actions.
class SVTopBar : public QFrame {
  Q_OBJECT

 public:
  static constexpr int kHeight = 56;

  SVTopBar(const QString& title, const QList<QWidget*>& actions = {}, QWidget* parent = nullptr);

  ElidedLabel* titleLabel() const { return title_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ElidedLabel* title_;
};
