#pragma once

#include <QFrame>
#include <QList>

#include "app/app_export.h"

class ElidedLabel;

// The 56-high white bar above a desktop screen: the title on one line, then the actions.
class STORVELLA_APP_EXPORT SVTopBar : public QFrame {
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
